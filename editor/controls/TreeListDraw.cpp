// The tree list's painting (double-buffered rows, tree lines, images, the
// owner-drawn header) and its mouse and keyboard handling.
#include <cstring>

#include "editor/controls/TreeListCtrl.h"
#include "editor/controls/TreeListEditors.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"

namespace {

// The last child of a parent gets no line running down to a next sibling. An item without a parent
// counts as last, and so does one whose parent has an empty child list, so index -1 is never read.
bool IsLastSibling(const TLitem* item) {
  const TLitem* parent = item->m_pParent;
  if (parent == nullptr) return true;
  const int count = parent->m_Children.GetCount();
  return count == 0 || parent->m_Children[count - 1] == item;
}

// GDI's LineTo leaves out the end pixel, so a line from x + 2 to x + 7 covers x + 2 to x + 6. The
// tree-line offsets below count on this.
void DrawLine(CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Messages

XXX_BEGIN_MESSAGE_TABLE(CTreeListCtrl, CListCtrl)
XXX_ON_WM_PAINT()
XXX_ON_WM_ERASEBKGND()
XXX_ON_WM_DRAWITEM_REFLECT()
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONDBLCLK()
XXX_ON_WM_RBUTTONDOWN()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
XXX_ON_WM_VSCROLL()
XXX_ON_WM_HSCROLL()
XXX_ON_WM_MOUSEWHEEL()
XXX_ON_WM_TIMER()
XXX_ON_WM_CHAR()
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_DESTROY()
XXX_ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
XXX_ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
XXX_ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
XXX_ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
XXX_END_MESSAGE_TABLE()

void CTreeListCtrl::DrawItem(DRAWITEMSTRUCT*) {
  // Every row is drawn by the paint handler.
}

// Returning TRUE tells Windows that the background is done. OnPaint covers the whole area below
// the header in one blit, so a separate erase would only flicker.
BOOL CTreeListCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Leaves the request unfilled, because painting takes its text from GetCellText and not from the
// list view.
void CTreeListCtrl::OnGetDispInfo(NMHDR*, LRESULT* result) { *result = 0; }

void CTreeListCtrl::TakeFocus() {
  if (CWnd::GetFocus() != this) SetFocus();
}

// Composes the visible rows in a memory bitmap and copies them to the window in one step. The
// bitmap has the full client size, so the rectangles from GetItemRect can be used in it without
// shifting.
void CTreeListCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.Width() <= 0 || client.Height() <= 0) return;
  // The header is a window of its own at the top of the client area. Both the fill and the blit
  // start below it, so they don't paint over it; with no visible header they start at 0.
  int top = 0;
  if (m_Header.GetSafeHwnd() != nullptr && m_Header.IsWindowVisible()) {
    CRect header;
    m_Header.GetWindowRect(&header);
    top = header.Height();
  }
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) return;
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, top, client.Width(), client.Height() - top, m_Colors[0]);
  CFont* oldFont = nullptr;
  if (CFont* font = GetFont()) oldFont = memory.SelectObject(font);
  PaintRows(&memory, client);
  dc.BitBlt(0, top, client.Width(), client.Height() - top, &memory, 0, top, SRCCOPY);
  // The old font and bitmap go back before the locals are destroyed. GDI doesn't delete a bitmap
  // that is still selected into a device context.
  if (oldFont != nullptr) memory.SelectObject(oldFont);
  memory.SelectObject(oldBitmap);
}

void CTreeListCtrl::PaintRows(CDC* dc, const CRect&) {
  const int count = m_Rows.GetCount();
  const int first = GetTopIndex();
  // One row beyond the full page is included to cover a row cut off at the bottom. With first = 10
  // and 5 rows per page, last is 16 and rows 10 to 15 are drawn. HitTest walks the same range with
  // an inclusive end.
  int last = first + GetCountPerPage() + 1;
  if (last > count) last = count;
  for (int row = first < 0 ? 0 : first; row < last; ++row) {
    CRect rowRect;
    if (!GetItemRect(row, &rowRect, LVIR_BOUNDS)) continue;
    const bool selected = GetItemState(row, LVIS_SELECTED) != 0;
    const bool dropped = GetItemState(row, LVIS_DROPHILITED) != 0;
    DrawRow(dc, row, rowRect, selected, dropped);
  }
}

// Draws the connecting lines and the expand box for one row and returns the x where the image or
// text may begin. HitTest repeats these offsets, so a change to 14, 5 or 19 must be made there
// too. At depth 1 with rect.left = 0, the box starts at x = 19, the vertical line runs at 23 and
// the returned value is 33.
int CTreeListCtrl::DrawTreeLines(CDC* dc, TLitem* item, const CRect& rect) {
  const int depth = GetDepth(item);
  const int x = rect.left + 14 * depth + 5;
  const int m = rect.top + (rect.bottom - rect.top) / 2;
  const bool last = IsLastSibling(item);
  CPen pen(PS_SOLID, 1, m_Colors[1]);
  CPen* oldPen = dc->SelectObject(&pen);
  if (!item->HasChildren()) {
    // A leaf's vertical line stops at the middle when no sibling follows, which makes a corner.
    // Otherwise it runs through to the next row.
    DrawLine(dc, x + 4, rect.top, x + 4, last ? m : rect.bottom);
    DrawLine(dc, x + 4, m, x + 12, m);
  } else {
    // An item with children gets a box 8 pixels across, centred on m. The line from above stops at
    // its top edge, so it doesn't run through the box.
    DrawLine(dc, x + 4, rect.top, x + 4, m - 4);
    dc->MoveTo(x, m - 4);
    dc->LineTo(x + 8, m - 4);
    dc->LineTo(x + 8, m + 4);
    dc->LineTo(x, m + 4);
    dc->LineTo(x, m - 4);
    DrawLine(dc, x + 8, m, x + 13, m);
    // This bar is the minus sign. A collapsed item also gets the upright stroke below, which turns
    // it into a plus; both strokes are 5 pixels long.
    DrawLine(dc, x + 2, m, x + 7, m);
    if (!last) DrawLine(dc, x + 4, m + 5, x + 4, rect.bottom);
    if (!item->m_bExpanded) DrawLine(dc, x + 4, m - 2, x + 4, m + 3);
  }
  // The item's own level (no children) and every ancestor level above it.
  if (!item->HasChildren() && !last) DrawLine(dc, x + 4, rect.top, x + 4, rect.bottom);
  int levelX = x;
  // Walks up one level per step, moving 14 pixels left each time. The walk stops at the item that
  // has no parent, as that one has no line of its own. A level is drawn only if its ancestor has a
  // later sibling, since only then does the line continue below this row.
  for (const TLitem* up = item->m_pParent; up != nullptr && up->m_pParent != nullptr; up = up->m_pParent) {
    levelX -= 14;
    if (!IsLastSibling(up)) DrawLine(dc, levelX + 4, rect.top, levelX + 4, rect.bottom);
  }
  dc->SelectObject(oldPen);
  return rect.left + 14 * depth + 19;
}

// Paints column 0 from left to right: background, tree lines, image, highlight, text. The variable
// left moves along with each part, so the highlight starts after the lines and the image. The
// other columns and the grid follow.
void CTreeListCtrl::DrawRow(CDC* dc, int row, const CRect& rowRect, bool selected, bool dropHighlighted) {
  TLitem* item = m_Rows[row];
  const int width0 = GetColumnWidth(0);
  CRect cell(rowRect.left, rowRect.top, rowRect.left + width0, rowRect.bottom);
  dc->FillSolidRect(&cell, item->GetBackColor(0));
  COLORREF textColour = item->GetTextColor(0);
  int left = cell.left;
  if ((m_wStyle & TLS_FLAT) == 0) left = DrawTreeLines(dc, item, cell);
  // m_wImage counts from 1 and 0 means no image, hence the - 1 when drawing.
  if (item->m_wImage != 0 && m_ImageList.GetSafeHandle() != nullptr) {
    const int space = cell.right - left;
    const int rowHeight = cell.Height();
    // The direct draw needs a row of exactly the image's height and room for its full width plus a
    // 2-pixel gap.
    if (rowHeight == m_nImageHeight && space >= m_nImageWidth + 2) {
      m_ImageList.Draw(dc, item->m_wImage - 1, CPoint(left + 2, cell.top), ILD_TRANSPARENT);
      left += m_nImageWidth + 2;
    } else if (space > 2 && m_nImageWidth > 0 && m_nImageHeight > 0) {
      // Otherwise the image is drawn at its own size into a small bitmap and stretched to the row
      // height. The bitmap is first filled with the cell's background colour, because SRCCOPY
      // copies the pixels around the image as well.
      CDC imageDC;
      CBitmap imageBitmap;
      if (imageDC.CreateCompatibleDC(dc) && imageBitmap.CreateCompatibleBitmap(dc, m_nImageWidth, m_nImageHeight)) {
        CBitmap* old = imageDC.SelectObject(&imageBitmap);
        imageDC.FillSolidRect(0, 0, m_nImageWidth, m_nImageHeight, item->GetBackColor(0));
        m_ImageList.Draw(&imageDC, item->m_wImage - 1, CPoint(0, 0), ILD_TRANSPARENT);
        // In a narrow column the whole image is squeezed, not cut off. With a 16-pixel image and
        // 12 pixels of space, drawn is 10, and the 2 pixels left over are then used as the gap.
        const int drawn = m_nImageWidth < space - 2 ? m_nImageWidth : space - 2;
        dc->StretchBlt(left + 2, cell.top, drawn, rowHeight, &imageDC, 0, 0, m_nImageWidth, m_nImageHeight, SRCCOPY);
        imageDC.SelectObject(old);
        left += drawn;
        if (cell.right - left >= 2) left += 2;
      }
    }
  }
  COLORREF highlight = m_Colors[2];
  bool highlighted = false;
  // A drop mark takes precedence over the selection. A row that is both gets the drop colour and
  // keeps its item's text colour.
  if (selected && !dropHighlighted) {
    CRect area(left, cell.top, cell.right, cell.bottom);
    if (area.Width() > 0) dc->FillSolidRect(&area, highlight);
    textColour = m_Colors[3];
    highlighted = true;
  } else if (dropHighlighted) {
    // The low three bits choose which part of the cell is marked: 0x01 the upper half, 0x02 the
    // lower half, 0x04 the right half, and none of them the full area. The next three choose the
    // colour, and the first one set wins. For a row from 40 to 56, middle is 48, so 0x01 fills 40
    // to 48.
    const BYTE flags = GetDropMarkFlags();
    highlight = (flags & 0x08) != 0 ? m_Colors[6] : (flags & 0x10) != 0 ? m_Colors[7] : (flags & 0x20) != 0 ? m_Colors[8]
                                                                                                    : m_Colors[5];
    CRect area(left, cell.top, cell.right, cell.bottom);
    const int middle = cell.top + (cell.bottom - cell.top) / 2;
    if ((flags & 0x01) != 0) area.bottom = middle;
    else if ((flags & 0x02) != 0) area.top = middle;
    else if ((flags & 0x04) != 0) area.left = left + (cell.right - left) / 2;
    if (area.Width() > 0 && area.Height() > 0) dc->FillSolidRect(&area, highlight);
    highlighted = true;
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(highlighted ? highlight : item->GetBackColor(0));
  dc->SetTextColor(textColour);
  left += 2;
  CString text;
  GetCellText(text, item, 0);
  CRect textRect(left, cell.top, cell.right, cell.bottom);
  if (textRect.Width() > 0) dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);

  // The header's own count is used while its window exists; m_iNumColumns stands in otherwise.
  // HitTest makes the same choice, so drawn and clickable columns agree.
  const int columns = m_Header.GetSafeHwnd() != nullptr ? m_Header.GetItemCount() : m_iNumColumns;
  int x = cell.right;
  for (int column = 1; column < columns; ++column) {
    const int width = GetColumnWidth(column);
    CRect area(x, rowRect.top, x + width, rowRect.bottom);
    x += width;
    // The highlight reaches the other columns only for a selected row in full-row mode. A drop
    // target that isn't selected is marked in column 0 alone. Here highlight may hold the drop
    // colour chosen above, in which case the item's text colour stays.
    if (selected && (m_wStyle & TLS_FULLROWSELECT) != 0) {
      dc->FillSolidRect(&area, highlight);
      dc->SetTextColor(dropHighlighted ? item->GetTextColor(column) : m_Colors[3]);
    } else {
      dc->FillSolidRect(&area, item->GetBackColor(column));
      dc->SetTextColor(item->GetTextColor(column));
    }
    CRect inner = area;
    inner.left += 2;
    DrawCell(dc, inner, item, column);
  }
  if ((m_wStyle & TLS_GRID) != 0) {
    CPen pen(PS_SOLID, 1, m_Colors[4]);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rowRect.left, rowRect.top);
    dc->LineTo(rowRect.right - 1, rowRect.top);
    dc->LineTo(rowRect.right - 1, rowRect.bottom);
    dc->LineTo(rowRect.left - 1, rowRect.bottom);
    int columnRight = rowRect.left;
    // The last column gets no divider, because the outline drawn above already closes the row on
    // the right.
    for (int column = 0; column + 1 < columns; ++column) {
      columnRight += GetColumnWidth(column);
      DrawLine(dc, columnRight - 1, rowRect.top, columnRight - 1, rowRect.bottom);
    }
    dc->SelectObject(oldPen);
  }
}

// ---------------------------------------------------------------------------
// Hit test and mouse

int CTreeListCtrl::HitTest(CPoint point, int* rowOut, int* columnOut) {
  // Both outputs are set to -1 first, so a miss leaves no stale values behind. Either pointer may
  // be null.
  if (rowOut != nullptr) *rowOut = -1;
  if (columnOut != nullptr) *columnOut = -1;
  if (m_hWnd == nullptr) return TLHIT_NONE;
  const int count = m_Rows.GetCount();
  const int first = GetTopIndex();
  int last = first + GetCountPerPage();
  if (last > count - 1) last = count - 1;
  const int columns = m_Header.GetSafeHwnd() != nullptr ? m_Header.GetItemCount() : m_iNumColumns;
  for (int row = first < 0 ? 0 : first; row <= last; ++row) {
    CRect rowRect;
    if (!GetItemRect(row, &rowRect, LVIR_BOUNDS)) continue;
    if (point.y < rowRect.top || point.y >= rowRect.bottom) continue;
    // Columns are laid out from the row's own left edge, as in DrawRow, so the result follows
    // horizontal scrolling.
    int x = rowRect.left;
    for (int column = 0; column < columns; ++column) {
      const int width = GetColumnWidth(column);
      if (point.x >= x && point.x < x + width) {
        if (rowOut != nullptr) *rowOut = row;
        if (columnOut != nullptr) *columnOut = column;
        if (column != 0) return TLHIT_CELL;
        TLitem* item = m_Rows[row];
        const int L = rowRect.left;
        if ((m_wStyle & TLS_FLAT) == 0) {
          const int d = GetDepth(item);
          // These limits mirror DrawTreeLines and the 2-pixel image gap in DrawRow. At depth 1
          // with L = 0 and a 16-pixel image, x from 19 to 33 is the button, 34 is plain cell, 35
          // to 51 is the image and the rest is cell again.
          if (point.x >= L + 14 * d + 5 && point.x <= L + 14 * d + 19) return TLHIT_BUTTON;
          if (item->m_wImage == 0 || point.x < L + 14 * d + 21) return TLHIT_CELL;
          if (point.x <= L + 14 * d + 21 + m_nImageWidth) return TLHIT_IMAGE;
          return TLHIT_CELL;
        }
        if (item->m_wImage == 0 || point.x < L + 2) return TLHIT_CELL;
        if (point.x <= L + m_nImageWidth + 2) return TLHIT_IMAGE;
        return TLHIT_CELL;
      }
      x += width;
    }
  }
  return TLHIT_NONE;
}

void CTreeListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  TakeFocus();
  // The selection is noted before Default, which may move it to the clicked row. The comparison
  // further down needs to know whether the item was already selected.
  TLitem* before = GetSelectedItem();
  // Cleared here and tested after Default, so that code running inside Default can set it to stop
  // the rest of the click. The window may also be gone by then, hence the m_hWnd test.
  m_bHandled = false;
  Default();
  if (m_bHandled || m_hWnd == nullptr) return;
  int row = -1;
  int column = -1;
  int zone = HitTest(point, &row, &column);
  TLitem* item = GetItemAtRow(row);
  if (zone == TLHIT_NONE || item == nullptr) {
    OnEmptyClick(flags, point.x, point.y);
    return;
  }
  if (zone == TLHIT_IMAGE) {
    // A true result ends the click here, without the selection check at the end. With false the
    // click goes on as one on the cell.
    if (OnImageClick(item, row, column)) return;
    zone = TLHIT_CELL;
  }
  if (zone == TLHIT_CELL) {
    // With TLS_CLICKEDIT the first click on a cell already reaches OnCellClick. Without it, the
    // first click only selects the row and a second click on the same item reaches OnCellClick.
    if ((m_wStyle & TLS_CLICKEDIT) != 0) {
      if (CanSelectColumn(column)) m_iCurColumn = column;
      SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      OnCellClick(item, row, column, false);
    } else if (item == before) {
      SelectRow(row, column, false);
      OnCellClick(item, row, column, false);
    } else {
      SelectRow(row, 0, false);
    }
  } else {
    // This branch is the expand button: a plain click flips the one item, a click with Shift goes
    // to the whole subtree.
    SelectRow(row, 0, false);
    if ((flags & MK_SHIFT) != 0) SetSubtreeExpanded(item);
    else ToggleExpand(item);
  }
  CheckSelectionChange();
}

void CTreeListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  TakeFocus();
  int row = -1;
  int column = -1;
  const int zone = HitTest(point, &row, &column);
  TLitem* item = GetItemAtRow(row);
  if (item == nullptr) return;
  // In tree mode, a double click in column 0 outside the button flips the item. All other cells go
  // to OnCellClick with true as the last argument. A double click on the button does nothing here,
  // and neither does one on the image in flat mode.
  if ((m_wStyle & TLS_FLAT) != 0 || column != 0 || zone == TLHIT_BUTTON) {
    if (zone != TLHIT_CELL) return;
    if (CanSelectColumn(column)) m_iCurColumn = column;
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    OnCellClick(item, row, column, true);
  } else {
    SelectRow(row, column, false);
    ToggleExpand(item);
  }
  CheckSelectionChange();
}

void CTreeListCtrl::OnRButtonDown(UINT, CPoint point) {
  TakeFocus();
  int row = -1;
  int column = -1;
  HitTest(point, &row, &column);
  TLitem* item = GetItemAtRow(row);
  // The item under the pointer is selected before the menu opens, so the menu and the selection
  // refer to the same item. Over empty space the selection stays.
  if (item != nullptr && item != GetSelectedItem()) {
    SelectItem(item, (m_wStyle & TLS_SCROLLSELECT) != 0);
    CheckSelectionChange();
  }
  CPoint screen = point;
  ClientToScreen(&screen);
  OnContextMenu(item, screen.x, screen.y);
}

void CTreeListCtrl::OnMouseMove(UINT, CPoint point) {
  // While a cell is being edited the tooltip is left alone and the move only goes to Default.
  if (!m_bEditing) {
    int row = -1;
    int column = -1;
    HitTest(point, &row, &column);
    TLitem* item = GetItemAtRow(row);
    if (item != nullptr && column >= 0) {
      // TrackMouseEvent reports one leave per request. The flag avoids asking again on every move,
      // and OnMouseLeave clears it so that the next entry makes a new request.
      if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bTrackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      const char* text = GetToolTipText(item, column);
      // A null or empty text means the cell has no tooltip, so one still showing from another cell
      // is hidden.
      if (text != nullptr && text[0] != '\0') {
        m_pToolTipItem = item;
        m_ShownToolTip = text;
        m_ToolTip.ShowFor(text, nullptr, item);
      } else {
        m_pToolTipItem = nullptr;
        m_ShownToolTip.Empty();
        m_ToolTip.Hide(true, false);
      }
    } else {
      m_pToolTipItem = nullptr;
      m_ShownToolTip.Empty();
      m_ToolTip.Hide(true, false);
    }
  }
  Default();
}

LRESULT CTreeListCtrl::OnMouseLeave(WPARAM, LPARAM) {
  m_bTrackingLeave = false;
  m_pToolTipItem = nullptr;
  m_ShownToolTip.Empty();
  m_ToolTip.Hide(true, true);
  return Default();
}

void CTreeListCtrl::OnVScroll(UINT, UINT, CWnd*) {
  // Taking the focus first means that a child window holding it, such as a cell editor, loses it
  // before the rows move.
  TakeFocus();
  Default();
}

void CTreeListCtrl::OnHScroll(UINT, UINT, CWnd*) {
  TakeFocus();
  Default();
}

BOOL CTreeListCtrl::OnMouseWheel(UINT, short, CPoint) {
  TakeFocus();
  return static_cast<BOOL>(Default());
}

void CTreeListCtrl::OnTimer(UINT_PTR id) {
  if (id != 1) {
    Default();
    return;
  }
  // The hover-expand timer of a drag: flips the item the drag rests on.
  KillTimer(1);
  m_nHoverTimer = 0;
  if (m_pHoverItem == nullptr) return;
  // The selected item is remembered as a pointer, not a row number, since flipping an item changes
  // the rows below it. It is selected again after the refresh.
  TLitem* selected = GetSelectedItem();
  m_pHoverItem->m_bExpanded = m_pHoverItem->m_bExpanded ? 0 : 1;
  Refresh(true, false);
  if (selected != nullptr) SelectItem(selected, (m_wStyle & TLS_SCROLLSELECT) != 0);
  CheckSelectionChange();
}

// ---------------------------------------------------------------------------
// Keys

void CTreeListCtrl::OnChar(UINT character, UINT, UINT) {
  if ((m_wStyle & TLS_TYPETOEDIT) != 0 && !m_bEditing) {
    int row = -1;
    TLitem* item = GetSelectedItem(&row);
    if (item != nullptr) {
      // AcceptChar returns 0 if the character can't start an edit of this kind of item; it then
      // goes to Default. Any other value is the kind of editor to create.
      const int kind = AcceptChar(character, item->m_nKind);
      if (kind != 0) {
        if (CWnd* editor = CreateEditor(row, m_iCurColumn, item, kind, 0)) {
          // The character that opened the editor is posted to it, so the first key typed isn't
          // lost.
          editor->PostMessage(WM_CHAR, character, 0);
        }
        return;
      }
    }
  }
  Default();
}

void CTreeListCtrl::OnKeyDown(UINT key, UINT, UINT) {
  // The list view moves the selection inside Default, so the check for a change has to come after
  // it.
  Default();
  if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN) {
    CheckSelectionChange();
  }
}

// Left on an open item closes it; on a closed or childless one it moves to the parent. Right on an
// open item moves to its first child, otherwise it flips the item. The other keys passed in, plus
// and minus on the number pad, both flip whatever the current state. Shift replaces all of this
// with the subtree call.
void CTreeListCtrl::KeyExpand(UINT key, bool shift) {
  TLitem* item = GetSelectedItem();
  if (item == nullptr) return;
  const bool scroll = (m_wStyle & TLS_SCROLLSELECT) != 0;
  if (shift) {
    SetSubtreeExpanded(item);
    return;
  }
  if (key == VK_LEFT) {
    if (!item->HasChildren() || !item->m_bExpanded) {
      // m_Root is not a row, so Left on a top-level item stops here instead of selecting it.
      if (item->m_pParent != nullptr && item->m_pParent != &m_Root) {
        SelectItem(item->m_pParent, scroll);
        CheckSelectionChange();
      }
    } else {
      ToggleExpand(item);
    }
  } else if (key == VK_RIGHT) {
    if (item->m_bExpanded && item->HasChildren()) {
      SelectItem(item->m_Children[0], scroll);
      CheckSelectionChange();
    } else {
      ToggleExpand(item);
    }
  } else {
    ToggleExpand(item);
  }
}

BOOL CTreeListCtrl::PreTranslateMessage(MSG* message) {
  if (message->hwnd == m_hWnd) m_ToolTip.RelayEvent(message);
  // Only keys sent to the list itself are taken. Those for a child window such as a cell editor
  // have another hwnd and pass through.
  if (message->hwnd == m_hWnd && message->message == WM_KEYDOWN && !m_bEditing) {
    int row = -1;
    TLitem* item = GetSelectedItem(&row);
    if (item != nullptr) {
      const UINT key = static_cast<UINT>(message->wParam);
      if (key == VK_RETURN) {
        OnEnterKey(item, row);
        // TRUE keeps the message from being translated or dispatched. Enter therefore produces no
        // WM_CHAR for OnChar, and the arrow keys don't reach the list view's own scrolling.
        return TRUE;
      }
      if (key == VK_LEFT || key == VK_RIGHT || key == VK_ADD || key == VK_SUBTRACT) {
        KeyExpand(key, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return TRUE;
      }
    }
  }
  return CListCtrl::PreTranslateMessage(message);
}

void CTreeListCtrl::OnDestroy() {
  // The widths are stored and the drop target revoked while the window still exists, before
  // Default handles the destruction.
  StoreColumnWidths();
  m_DropTarget.Revoke();
  Default();
  m_bFrozen = true;
}

void CTreeListCtrl::OnColumnClick(NMHDR* header, LRESULT* result) {
  const auto* info = reinterpret_cast<const NMLISTVIEW*>(header);
  SortByColumn(info->iSubItem);
  *result = 0;
}

void CTreeListCtrl::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
  TLitem* item = GetItemAtRow(info->item.iItem);
  // The list view passes a null text when the edit was cancelled; the cell then keeps its value.
  // Editing mode ends in both cases.
  if (info->item.pszText != nullptr && item != nullptr) SetCellText(item, info->item.iSubItem, info->item.pszText);
  m_bEditing = false;
  *result = 0;
}

// ---------------------------------------------------------------------------
// The header

XXX_BEGIN_MESSAGE_TABLE(CTreeListHeader, CHeaderCtrl)
XXX_ON_WM_LBUTTONDBLCLK()
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_RBUTTONDOWN()
XXX_END_MESSAGE_TABLE()

void CTreeListHeader::OnLButtonDblClk(UINT, CPoint) {
  // A double click on a divider sizes nothing.
}

void CTreeListHeader::OnLButtonDown(UINT, CPoint) {
  if (m_pOwner != nullptr) m_pOwner->TakeFocus();
  Default();
}

void CTreeListHeader::OnRButtonDown(UINT, CPoint point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kTreeListResetWidthsCommand, kTreeListResetWidthsText);
  CPoint screen = point;
  ClientToScreen(&screen);
  // With TPM_RETURNCMD the call returns the chosen command directly, or 0 if the menu was
  // dismissed, so no WM_COMMAND handler is needed.
  const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, this));
  if (command == kTreeListResetWidthsCommand && m_pOwner != nullptr) m_pOwner->ResetColumnWidths();
}

void CTreeListHeader::DrawItem(DRAWITEMSTRUCT* draw) {
  CDC dc;
  // The device context belongs to the caller. It is only attached here and must be detached at the
  // end, or the CDC destructor would delete it.
  dc.Attach(draw->hDC);
  CRect rect = draw->rcItem;
  dc.FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
  char text[256] = {};
  HDITEMA item{};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  // One byte less than the buffer is offered, and the last byte is set to zero after the call, so
  // the text always ends inside the array.
  item.cchTextMax = 255;
  GetItem(static_cast<int>(draw->itemID), &item);
  text[255] = '\0';
  // A pressed header shifts by 2 pixels. The text and the arrow are both placed from rect, so they
  // move together.
  if ((draw->itemState & ODS_SELECTED) != 0) rect.OffsetRect(2, 2);
  const int h = rect.Height();
  CRect textRect = rect;
  textRect.left += h / 4;
  textRect.right -= h / 4;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) format |= DT_RIGHT;
  else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) format |= DT_CENTER;
  if (textRect.Width() > 0) dc.DrawText(text, -1, &textRect, format);
  if (static_cast<int>(draw->itemID) == m_iSortColumn) {
    // The sort arrow scales with the header height. For h = 20 it spans right - 20 to right - 10
    // and top + 6 to bottom - 6, with its tip at right - 15.
    const int x0 = rect.right - 2 * (h / 2);
    const int x1 = rect.right - h / 2;
    const int y0 = rect.top + h / 3;
    const int y1 = rect.bottom - h / 3;
    const int xm = x0 + (x1 - x0) / 2;
    // The outline is drawn twice, first in the highlight colour and then in the shadow colour one
    // pixel right and down, for a raised look. Descending has the flat edge on top and the tip
    // below; ascending is the reverse.
    for (int pass = 0; pass < 2; ++pass) {
      CPen pen(PS_SOLID, 1, GetSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
      CPen* old = dc.SelectObject(&pen);
      const int o = pass;
      if (m_bDescending) {
        dc.MoveTo(x0 + o, y0 + o);
        dc.LineTo(x1 + o, y0 + o);
        dc.LineTo(xm + o, y1 + o);
        dc.LineTo(x0 + o, y0 + o);
      } else {
        dc.MoveTo(x0 + o, y1 + o);
        dc.LineTo(x1 + o, y1 + o);
        dc.LineTo(xm + o, y0 + o);
        dc.LineTo(x0 + o, y1 + o);
      }
      dc.SelectObject(old);
    }
  }
  dc.Detach();
}
