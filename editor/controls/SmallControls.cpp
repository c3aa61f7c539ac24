/*
 * Implements four controls that share no state. The path tree finds or builds items from
 * backslash-separated text and puts its own edit class onto the label editor while a label is
 * being edited. The list moves selected rows by deleting and reinserting them, with their texts,
 * data, selection and focus. The combo box searches by item data, and the button draws a centred
 * bitmap on a push-button frame.
 */
#include "editor/controls/SmallControls.h"

#include <cstring>
#include <vector>

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32TreeView.h"

// ---------------------------------------------------------------------------
// Path tree

namespace {
// Posted when a label edit starts whose window the tree makes only after
// announcing it.
constexpr UINT kPathTreeBindLabelEdit = WM_APP + 0x270;
}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CPathTreeLabelEdit, CEdit)
XXX_ON_WM_GETDLGCODE()
XXX_END_MESSAGE_TABLE()

UINT CPathTreeLabelEdit::OnGetDlgCode() { return static_cast<UINT>(DLGC_WANTALLKEYS); }

XXX_BEGIN_MESSAGE_TABLE(CPathTreeCtrl, CTreeCtrl)
XXX_ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITA, OnBeginLabelEdit)
XXX_ON_NOTIFY_REFLECT(TVN_ENDLABELEDITA, OnEndLabelEdit)
XXX_ON_MESSAGE(kPathTreeBindLabelEdit, OnBindLabelEdit)
XXX_END_MESSAGE_TABLE()

CPathTreeCtrl::CPathTreeCtrl() : m_pLabelEdit(new CPathTreeLabelEdit()) {}

// One edit object serves all label edits, so it may still be attached to a window here. It is
// detached first, or that window would go on calling into a deleted object.
CPathTreeCtrl::~CPathTreeCtrl() {
  if (m_pLabelEdit->GetSafeHwnd() != nullptr) m_pLabelEdit->UnsubclassWindow();
  delete m_pLabelEdit;
}

namespace {

char FoldPathLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Whole labels are compared: the length test keeps "ab" from matching "abc", and text needs no
// terminating zero after length characters.
HTREEITEM CPathTreeCtrl::FindChild(HTREEITEM parent, const char* text, int length, bool caseSensitive) {
  HTREEITEM child = parent == nullptr || parent == TVI_ROOT ? GetRootItem() : GetChildItem(parent);
  for (; child != nullptr; child = GetNextSiblingItem(child)) {
    const CString label = GetItemText(child);
    if (label.GetLength() != length) continue;
    const char* chars = label.GetString();
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      same = caseSensitive ? chars[i] == text[i] : FoldPathLetter(chars[i]) == FoldPathLetter(text[i]);
    }
    if (same) return child;
  }
  return nullptr;
}

// Climbs to the top, putting each label in front of the path so far: c, then b\c, then a\b\c. A
// null item gives an empty string.
CString CPathTreeCtrl::GetItemPath(HTREEITEM item) {
  CString path;
  for (HTREEITEM up = item; up != nullptr; up = GetParentItem(up)) {
    if (path.IsEmpty()) path = GetItemText(up);
    else path = GetItemText(up) + "\\" + path;
  }
  return path;
}

// Takes the path piece by piece, with level as the item reached so far. Empty pieces are skipped,
// so "\a\\b\" leads to the same item as "a\b". When an insertion fails the result is null, but
// items made for earlier pieces stay.
HTREEITEM CPathTreeCtrl::FindOrInsertPath(HTREEITEM parent, const char* path, bool caseSensitive) {
  HTREEITEM level = parent;
  if (path == nullptr) return parent;
  const char* piece = path;
  while (*piece != '\0') {
    const char* end = std::strchr(piece, '\\');
    const int length = end != nullptr ? static_cast<int>(end - piece) : static_cast<int>(std::strlen(piece));
    if (length > 0) {
      HTREEITEM found = FindChild(level, piece, length, caseSensitive);
      if (found == nullptr) {
        const CString label(piece, length);
        found = InsertItem(TVIF_TEXT | TVIF_PARAM, label, 0, 0, 0, 0, 0, level == nullptr ? TVI_ROOT : level,
                           TVI_LAST);
      }
      if (found == nullptr) return nullptr;
      level = found;
    }
    if (end == nullptr) break;
    piece = end + 1;
  }
  return level;
}

int CPathTreeCtrl::GetLevel(HTREEITEM item) {
  int level = 0;
  for (HTREEITEM up = GetParentItem(item); up != nullptr; up = GetParentItem(up)) ++level;
  return level;
}

void CPathTreeCtrl::OnBeginLabelEdit(NMHDR*, LRESULT* result) {
  *result = 0;
  CEdit* edit = GetEditControl();
  if (edit == nullptr) {
    // Posted, not sent: the message is then handled only after this notification has returned and
    // the tree could make the edit window.
    PostMessage(kPathTreeBindLabelEdit, 0, 0);
    return;
  }
  if (m_pLabelEdit->GetSafeHwnd() == nullptr) m_pLabelEdit->SubclassWindow(edit->GetSafeHwnd());
}

LRESULT CPathTreeCtrl::OnBindLabelEdit(WPARAM, LPARAM) {
  CEdit* edit = GetEditControl();
  // The edit may be over by the time the posted message arrives, and an object that is already
  // bound must not be bound twice.
  if (edit != nullptr && m_pLabelEdit->GetSafeHwnd() == nullptr) m_pLabelEdit->SubclassWindow(edit->GetSafeHwnd());
  return 0;
}

// TRUE makes the tree keep the typed text. Detaching here leaves the edit object free for the next
// label edit.
void CPathTreeCtrl::OnEndLabelEdit(NMHDR*, LRESULT* result) {
  *result = TRUE;
  if (m_pLabelEdit->GetSafeHwnd() != nullptr) m_pLabelEdit->UnsubclassWindow();
}

// ---------------------------------------------------------------------------
// Movable list

void CMovableListCtrl::SetRowSelected(int row, bool selected) {
  SetItemState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void CMovableListCtrl::SetRowFocused(int row, bool focused) { SetItemState(row, focused ? LVIS_FOCUSED : 0, LVIS_FOCUSED); }

bool CMovableListCtrl::IsRowSelected(int row) const { return (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0; }

bool CMovableListCtrl::IsRowFocused(int row) const { return (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0; }

int CMovableListCtrl::GetLastSelectedRow() const {
  int last = -1;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) last = row;
  return last;
}

int CMovableListCtrl::GetColumnCount() {
  CHeaderCtrl* header = GetHeaderCtrl();
  return header != nullptr ? header->GetItemCount() : 0;
}

// All that the row keeps is read before DeleteItem. The target is the row's final index, counted
// after the removal: in A B C D, moving row 2 to 3 gives A B D C.
void CMovableListCtrl::MoveRow(int from, int to) {
  if (from == to) return;
  if (to < 0) to = 0;
  const bool selected = IsRowSelected(from);
  const bool focused = IsRowFocused(from);
  const DWORD_PTR data = GetItemData(from);
  const int columns = GetColumnCount();
  std::vector<CString> texts;
  for (int column = 0; column < (columns > 0 ? columns : 1); ++column) texts.push_back(GetItemText(from, column));
  DeleteItem(from);
  const int row = InsertItem(to, texts[0]);
  if (row < 0) return;
  for (int column = 1; column < columns; ++column) SetItemText(row, column, texts[static_cast<std::size_t>(column)]);
  SetItemData(row, data);
  SetRowSelected(row, selected);
  SetRowFocused(row, focused);
}

// Shifts the selected rows by one. A selected block already at the edge it moves towards is
// unmarked and stays: with rows 0, 1 and 3 selected, moving up leaves 0 and 1 and brings 3 to 2.
void CMovableListCtrl::MoveSelectedRows(bool up) {
  const int count = GetItemCount();
  std::vector<bool> marked(static_cast<std::size_t>(count > 0 ? count : 0), false);
  bool any = false;
  for (int row = 0; row < count; ++row) {
    marked[static_cast<std::size_t>(row)] = IsRowSelected(row);
    any = any || marked[static_cast<std::size_t>(row)];
  }
  if (!any) return;
  if (up) {
    for (int row = 0; row < count && marked[static_cast<std::size_t>(row)]; ++row) marked[static_cast<std::size_t>(row)] = false;
    // Moving up must go from top to bottom. With 2 and 3 selected, 2 goes to 1, then 3 to 2; in
    // the other order the second step would pick up the row just moved. Moving down runs bottom to
    // top for the same reason.
    for (int row = 0; row < count; ++row) {
      if (marked[static_cast<std::size_t>(row)]) MoveRow(row, row - 1);
    }
    const int first = GetNextItem(-1, LVNI_SELECTED);
    if (first >= 0) EnsureVisible(first, TRUE);
  } else {
    for (int row = count - 1; row >= 0 && marked[static_cast<std::size_t>(row)]; --row) {
      marked[static_cast<std::size_t>(row)] = false;
    }
    for (int row = count - 1; row >= 0; --row) {
      if (marked[static_cast<std::size_t>(row)]) MoveRow(row, row + 1);
    }
    const int last = GetLastSelectedRow();
    if (last >= 0) EnsureVisible(last, TRUE);
  }
}

// ---------------------------------------------------------------------------
// Data combo box

int CDataComboBox::FindItemData(DWORD_PTR value) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    if (GetItemData(i) == value) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Bitmap push button

BOOL CBitmapPushButton::SetBitmap(UINT bitmapId, COLORREF transparent) {
  // The old picture is freed before the member takes a new one.
  m_Bitmap.DeleteObject();
  m_crTransparent = transparent;
  return m_Bitmap.LoadBitmap(bitmapId);
}

void CBitmapPushButton::DrawItem(DRAWITEMSTRUCT* item) {
  RECT frame = item->rcItem;
  const bool pushed = (item->itemState & ODS_SELECTED) != 0;
  DrawFrameControl(item->hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  HBITMAP bitmap = m_Bitmap;
  SXxxGdiPixels pixels;
  if (bitmap == nullptr || !XxxGdiBitmapPixels(bitmap, &pixels)) return;
  const int width = static_cast<int>(pixels.width);
  const int height = static_cast<int>(pixels.height);
  // Centres the bitmap: in a button from 0 to 100, a width of 16 starts at 50 - 8 = 42.
  const int left = (item->rcItem.left + item->rcItem.right) / 2 - width / 2;
  const int top = (item->rcItem.top + item->rcItem.bottom) / 2 - height / 2;
  HDC source = CreateCompatibleDC(item->hDC);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  TransparentBlt(item->hDC, left, top, width, height, source, 0, 0, width, height, m_crTransparent);
  // The bitmap leaves the memory DC before the DC is deleted; m_Bitmap still owns it.
  SelectObject(source, old);
  DeleteDC(source);
}
