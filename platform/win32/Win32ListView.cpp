/*
 * Implements the SysListView32 window class in its report layout: rows under a header child
 * window, with selection, check boxes, label editing, hot tracking and owner or custom drawing.
 * ListViewProc receives the messages and hands the item ones to ItemMessage and the column ones to
 * ColumnMessage, while each window's data sits in one SView record reached through With(). State
 * changes run through SetStates and stored texts through StoreItem; Changed() then invalidates the
 * window, and Paint redraws it from a copy of the record. Notes to the parent are sent outside
 * With(), because the parent may send messages back to the view while it answers. Code that
 * removes rows or resizes the view corrects the top row first and updates the scroll bar after it.
 */
#include "platform/win32/Win32ListView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32ControlStates.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace listview {

// Pixels the pointer must travel on one axis before a press turns into a drag: pressed at x 100,
// it is still a click at 103 and a drag at 104.
constexpr int kDragDistance = 4;
// Hit testing, drawing and LVM_GETITEMRECT all move the first column's content right by this same
// width, so a change here keeps the three in line.
constexpr int kCheckBoxWidth = 16;
// In chars, with the terminator. It bounds what a parent can write into the offered buffer, not
// the text's length, since the parent may answer with a pointer of its own.
constexpr int kTextBuffer = 260;
// The view's own timers (ids no program picks for its own).
constexpr UINT_PTR kHoverTimer = 0x4C560001u;
constexpr UINT_PTR kEditTimer = 0x4C560002u;

// One row of a regular view. texts and callbacks must grow, shift and shrink together, because
// ItemText tests an index against texts alone before it reads both.
struct SRow {
  std::vector<std::string> texts;    // per sub-item
  std::vector<bool> callbacks;       // per sub-item: the parent gives the text
  int image = 0;
  LPARAM data = 0;
  // LVIS_ bits. The check box is the state image index in bits 12 to 15: 1 is unchecked, 2 is
  // checked.
  UINT state = 0;
};

// One window's whole record. Depending on LVS_OWNERDATA the entries are in rows or in states;
// Count and StateRef choose between the two. Many functions take a copy of it as a snapshot, in
// which the handles still name the same windows, fonts and image lists.
struct SView {
  std::vector<SRow> rows;    // regular views
  std::vector<UINT> states;  // LVS_OWNERDATA views: one state a row
  HWND header = nullptr;
  // Index of the first row shown; vertical scrolling goes by whole rows.
  int top = 0;
  // Pixels by which the columns are shifted to the left, held at 0 or above. PlaceHeader moves the
  // header window by the same amount.
  LONG scrollX = 0;
  DWORD extended = 0;
  // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. Layout and drawing use the small list
  // alone.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  HFONT font = nullptr;
  int rowHeight = 0;  // 0: from the images
  // The fixed end of a Shift range, -1 for none. Inserting or deleting rows before it shifts it,
  // so that it stays with its row.
  int anchor = -1;
  COLORREF background = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  // Left at CLR_DEFAULT, the texts get no fill of their own and the view's background shows behind
  // them.
  COLORREF textBackground = CLR_DEFAULT;
  // A press waiting for its release or a drag.
  int pressed = -1;
  // Client coordinates of the press. A drag is reported from here, not from the point where the
  // pointer had moved far enough.
  POINT pressPoint{0, 0};
  // The press's wParam plus the bit of its button, so it is non-zero as long as a press is open;
  // the release sends a click only in that case.
  WPARAM pressKeys = 0;
  // Label editing.
  HWND edit = nullptr;
  // The row under edit, -1 for none. It is set before the edit window is created, so it can name a
  // row while edit is still null.
  int editing = -1;
  int editOnRelease = -1;  // a press on the selected row's label: edit it after its release
  int editPending = -1;    // the row whose edit waits for the double-click time
  // Hot tracking.
  int hot = -1;
  // HOVER_DEFAULT is kept as it is and replaced by XXX_LISTVIEW_HOVER_TIME only when a timer is
  // set, so LVM_GETHOVERTIME returns what was stored.
  DWORD hoverTime = HOVER_DEFAULT;
};

// Held by a pointer that is not deleted, so no destructor runs at process exit while windows may
// still need their records. Single records go through Forget in WM_NCDESTROY.
CXxxControlStates<SView>& States() {
  static auto* states = new CXxxControlStates<SView>;  // lives until the process ends
  return *states;
}

// Runs f on the window's record and passes on its result. The plain auto return type drops
// references, so a lambda that returns a member hands out a copy of it.
template <typename F>
auto With(HWND window, F f) {
  return States().With(window, f);
}

// Read from the window on each call, so a style changed later with SetWindowLong takes effect
// without any notice.
DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
bool OwnerData(HWND window) { return (Style(window) & LVS_OWNERDATA) != 0; }

// The flag comes from the caller because the record does not hold it; the wrong one would count
// the vector that is not in use.
int Count(const SView& v, bool ownerData) {
  return static_cast<int>(ownerData ? v.states.size() : v.rows.size());
}
// Does no range check: the caller tests the index against Count first. The reference points into a
// vector, so it must not be kept beyond the With() call or across a resize.
UINT& StateRef(SView& v, bool ownerData, int index) {
  return ownerData ? v.states[static_cast<size_t>(index)] : v.rows[static_cast<size_t>(index)].state;
}

// Invalidates the whole client area rather than single rows. InvalidateRect only marks the area
// and the drawing follows with WM_PAINT, so several calls in a row still lead to one repaint.
void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

// Also the y at which the rows start, so without column headings the first row begins at 0.
int HeaderHeight(HWND window) { return (Style(window) & LVS_NOCOLUMNHEADER) != 0 ? 0 : XXX_HEADER_HEIGHT; }

// A height taken from WM_MEASUREITEM wins. Otherwise the small images can only raise the default:
// were that 17, images of 16 would leave 17 and images of 32 would give 32. PerPage and HitTest
// divide by the result, so it has to stay above 0.
int RowHeight(const SView& v) {
  if (v.rowHeight > 0) return v.rowHeight;
  int width = 0, height = 0;
  if (v.images[LVSIL_SMALL] != nullptr && ImageList_GetIconSize(v.images[LVSIL_SMALL], &width, &height) != FALSE) {
    return std::max(XXX_LISTVIEW_ROW_HEIGHT, height);
  }
  return XXX_LISTVIEW_ROW_HEIGHT;
}

// Counts whole rows only: a client height of 200 with a header of 20 and rows of 17 gives 180 / 17
// = 10, and the cut row below is left out. It can be 0 in a very low window, which is why callers
// that step by pages raise it to 1.
int PerPage(HWND window, const SView& v) {
  RECT client{};
  GetClientRect(window, &client);
  return std::max<int>(0, (client.bottom - HeaderHeight(window)) / RowHeight(v));
}

// A missing header counts as no columns, so the layout code needs no null test of its own.
int ColumnCount(HWND header) { return header != nullptr ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0; }

// A column the header does not know gives 0.
int ColumnWidth(HWND header, int column) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  return SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)) != FALSE ? item.cxy : 0;
}

// Where the columns lie across the view, in the header's order: each
// column's left and right edge (by its index), and where the first and
// the last one end.
struct SColumns {
  // Ordered by column index, not by place: once columns have been dragged, cells[1] may lie to the
  // left of cells[0].
  std::vector<std::pair<LONG, LONG>> cells;
  LONG left = 0;
  LONG right = 0;
  // First means column 0, the one with check box, image and label, wherever it stands now. Without
  // columns the view's own edges take its place.
  LONG FirstLeft() const { return cells.empty() ? left : cells.front().first; }
  LONG FirstRight() const { return cells.empty() ? right : cells.front().second; }
};

// Moves the header's rectangles into the view: a column from 100 to 180 becomes 70 to 150 at a
// scrollX of 30. right is a running maximum because the column with the highest index need not be
// the rightmost. Without columns both edges are equal, so HitTest finds each point to the left or
// right of the rows.
SColumns Columns(HWND header, LONG scrollX) {
  SColumns columns;
  columns.left = columns.right = -scrollX;
  const int count = ColumnCount(header);
  for (int c = 0; c < count; ++c) {
    RECT rect{};
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&rect));
    columns.cells.emplace_back(rect.left - scrollX, rect.right - scrollX);
    columns.right = std::max(columns.right, rect.right - scrollX);
  }
  return columns;
}

// Does not test the index, and rows scrolled out of view get rectangles outside it. With a header
// of 20, rows of 17 and top 5, row 7 spans y 54 to 71, while row 4 would start at 3, behind the
// header.
RECT RowRect(HWND window, const SView& v, int index) {
  const SColumns columns = Columns(v.header, v.scrollX);
  const LONG top = HeaderHeight(window) + static_cast<LONG>(index - v.top) * RowHeight(v);
  return RECT{columns.left, top, columns.right, top + RowHeight(v)};
}

// Keeps the top index within the rows and tells the vertical bar.
void ClampTop(HWND window, SView& v, bool ownerData) {
  const int count = Count(v, ownerData);
  // With 100 rows and a page of 10 the top can reach 90. With 5 rows the inner max turns -5 into
  // 0, which std::clamp needs, as its upper bound must not be below the lower one. Only v.top
  // changes here; callers run UpdateScrollBar once With() has returned.
  v.top = std::clamp(v.top, 0, std::max(0, count - PerPage(window, v)));
}

// Scroll ranges include their end, hence the count less one: 100 rows give 0 to 99, and with a
// page of 10 the bar stops at 90, the same limit as in ClampTop. An empty view gets 0 to 0.
void UpdateScrollBar(HWND window) {
  const SView v = With(window, [](SView& s) { return s; });
  const bool ownerData = OwnerData(window);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(v, ownerData) - 1),
                  static_cast<UINT>(PerPage(window, v)), v.top, 0};
  SetScrollInfo(window, SB_VERT, &info, FALSE);
}

// Accepts any number, even a negative one or one past the end, and lets ClampTop bring it in. If
// the top stays where it was, nothing is repainted or recorded, so turning the wheel at either end
// has no effect.
void ScrollTo(HWND window, int top) {
  const bool ownerData = OwnerData(window);
  const bool moved = With(window, [&](SView& v) {
    const int before = v.top;
    v.top = top;
    ClampTop(window, v, ownerData);
    return v.top != before;
  });
  if (!moved) return;
  UpdateScrollBar(window);
  Changed(window);
}

// Scrolls no further than needed: with top 0 and a page of 10, row 12 gives top 3 and becomes the
// last whole row. Both tests use the top from before, and as page is at least 1 only one of them
// can hold. The result is false only for a row that does not exist.
bool EnsureVisible(HWND window, int index) {
  const SView v = With(window, [](SView& s) { return s; });
  if (index < 0 || index >= Count(v, OwnerData(window))) return false;
  const int page = std::max(1, PerPage(window, v));
  if (index < v.top) ScrollTo(window, index);
  if (index >= v.top + page) ScrollTo(window, index - page + 1);
  return true;
}

// ---------------------------------------------------------------------------
// Notes to the parent.

LRESULT NotifyItem(HWND window, UINT code, int item, int subItem = 0, UINT newState = 0, UINT oldState = 0,
                   UINT changed = 0, POINT at = POINT{0, 0}) {
  NMLISTVIEW note{};
  note.iItem = item;
  note.iSubItem = subItem;
  note.uNewState = newState;
  note.uOldState = oldState;
  note.uChanged = changed;
  note.ptAction = at;
  // lParam carries the row's data. It stays 0 for virtual views, for item -1, and for a row that
  // has gone meanwhile: the bound is tested here because the parent may delete rows while it
  // answers an earlier note.
  if (item >= 0 && !OwnerData(window)) {
    note.lParam = With(window, [&](SView& v) { return item < static_cast<int>(v.rows.size()) ? v.rows[static_cast<size_t>(item)].data : 0; });
  }
  // The parent's answer counts for LVN_HOTTRACK and LVN_DELETEALLITEMS; the other callers ignore
  // it.
  return XxxSendNotify(window, &note.hdr, code);
}

// GetKeyState is negative while a key is down. It tells the state that belongs to the message
// being handled, not that of the keyboard at this instant.
UINT KeyFlags() {
  UINT flags = 0;
  if (GetKeyState(VK_SHIFT) < 0) flags |= LVKF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) flags |= LVKF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) flags |= LVKF_ALT;
  return flags;
}

// For the click and double-click notes, whose structure has room for the modifier keys. item is -1
// for a click beside the rows.
void NotifyActivate(HWND window, UINT code, int item, int subItem, POINT at) {
  NMITEMACTIVATE note{};
  note.iItem = item;
  note.iSubItem = subItem;
  note.ptAction = at;
  note.uKeyFlags = KeyFlags();
  XxxSendNotify(window, &note.hdr, code);
}

// The text of a row's sub-item: stored, or asked of the parent.
std::string ItemText(HWND window, int item, int subItem) {
  const bool ownerData = OwnerData(window);
  // Virtual rows are asked for each time. A regular row asks only where the sub-item was stored as
  // a callback, and a sub-item beyond the stored texts gives an empty string without asking.
  bool ask = ownerData;
  LPARAM data = 0;
  std::string text;
  // Only copies are taken out here; the question goes to the parent after With() has returned.
  const bool exists = With(window, [&](SView& v) {
    if (item < 0 || item >= Count(v, ownerData)) return false;
    if (ownerData) return true;
    const SRow& row = v.rows[static_cast<size_t>(item)];
    data = row.data;
    if (subItem >= 0 && subItem < static_cast<int>(row.texts.size())) {
      ask = row.callbacks[static_cast<size_t>(subItem)];
      text = row.texts[static_cast<size_t>(subItem)];
    }
    return true;
  });
  if (!exists || !ask) return text;
  char buffer[kTextBuffer] = "";
  NMLVDISPINFOA info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = item;
  info.item.iSubItem = subItem;
  info.item.pszText = buffer;
  info.item.cchTextMax = kTextBuffer;
  // Lets the parent find its own object without going by the index; virtual rows send 0.
  info.item.lParam = data;
  XxxSendNotify(window, &info.hdr, LVN_GETDISPINFOA);
  // The parent may point the text at its own buffer.
  if (info.item.pszText == nullptr || info.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
  // strnlen stops at the buffer's end, in case the parent filled it without a terminator.
  if (info.item.pszText == buffer) return std::string(buffer, strnlen(buffer, sizeof buffer));
  // Copied at once, so the parent's own string has to last only until its answer has been read.
  return std::string(info.item.pszText);
}

// Changes the states of one row (or, -1, of all) and tells the parent of
// each change; single selection and the one focused row are kept.
void SetStates(HWND window, int item, UINT state, UINT mask, bool exclusive = false) {
  const bool ownerData = OwnerData(window);
  const bool single = (Style(window) & LVS_SINGLESEL) != 0;
  struct SNote {
    int item;
    UINT before;
    UINT after;
  };
  // Changes are collected first and sent once the record is complete, so a parent that asks for
  // states during the first note already sees the final ones.
  std::vector<SNote> notes;
  With(window, [&](SView& v) {
    const int count = Count(v, ownerData);
    if (item < -1 || item >= count) return;
    // Replaces the bits chosen by the mask and keeps the others: a row with LVIS_SELECTED and
    // LVIS_FOCUSED, changed with bits 0 and mask LVIS_SELECTED, keeps the focus. A value that
    // stays the same leaves no note, so setting a state twice tells the parent once.
    auto change = [&](int i, UINT bits, UINT bitsMask) {
      UINT& s = StateRef(v, ownerData, i);
      const UINT before = s;
      s = (s & ~bitsMask) | (bits & bitsMask);
      if (s != before) notes.push_back(SNote{i, before, s});
    };
    if (item >= 0) {
      // Another row loses the focus, and under single selection its selection.
      UINT others = 0;
      // mask & state picks the bits that are being switched on. Clearing a row's focus or
      // selection therefore leaves the other rows alone.
      if ((mask & state & LVIS_FOCUSED) != 0) others |= LVIS_FOCUSED;
      // exclusive asks for single selection in this one call; UserSelects uses it for a plain
      // click or key.
      if ((single || exclusive) && (mask & state & LVIS_SELECTED) != 0) others |= LVIS_SELECTED;
      if (others != 0) {
        for (int i = 0; i < count; ++i) {
          if (i != item) change(i, 0, others);
        }
      }
      change(item, state, mask);
    } else {
      // For all rows, some bits are taken out of the mask, but only if they would be set. Clearing
      // still works: state 0 with mask LVIS_SELECTED takes the selection from all rows, under
      // single selection too.
      UINT bits = mask;
      if ((state & LVIS_FOCUSED) != 0) bits &= ~LVIS_FOCUSED;  // never all focused
      if (single && (state & LVIS_SELECTED) != 0) bits &= ~LVIS_SELECTED;
      for (int i = 0; i < count; ++i) change(i, state, bits);
    }
  });
  if (notes.empty()) return;
  Changed(window);
  // A virtual view gets one note with item -1 for a change to several rows, since it may hold
  // millions of them. If just one row changed, the ordinary note below goes out.
  if (ownerData && item == -1 && notes.size() > 1) {
    NotifyItem(window, LVN_ITEMCHANGED, -1, 0, state & mask, 0, LVIF_STATE);
    return;
  }
  for (const SNote& n : notes) NotifyItem(window, LVN_ITEMCHANGED, n.item, 0, n.after, n.before, LVIF_STATE);
}

// The search starts beside start, so -1 begins at row 0 and LVNI_ABOVE runs backwards from start -
// 1. A row must have all the wanted states: asked for focused and selected, it passes over one
// that is only focused. Without state flags need is 0 and the direct neighbour is the answer. -1
// means none.
int NextItem(HWND window, int start, UINT flags) {
  const bool ownerData = OwnerData(window);
  return With(window, [&](SView& v) {
    const int count = Count(v, ownerData);
    UINT need = 0;
    if ((flags & LVNI_FOCUSED) != 0) need |= LVIS_FOCUSED;
    if ((flags & LVNI_SELECTED) != 0) need |= LVIS_SELECTED;
    if ((flags & LVNI_DROPHILITED) != 0) need |= LVIS_DROPHILITED;
    const int step = (flags & LVNI_ABOVE) != 0 ? -1 : 1;
    for (int i = start + step; i >= 0 && i < count; i += step) {
      if ((StateRef(v, ownerData, i) & need) == need) return i;
    }
    return -1;
  });
}

// -1 when no row has the focus; the key handler relies on that value.
int Focused(HWND window) { return NextItem(window, -1, LVNI_FOCUSED); }

// LVM_GETITEMSTATE answers 0 for a row that does not exist, so the index needs no test here.
UINT StateOf(HWND window, int index) {
  return static_cast<UINT>(SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED | LVIS_FOCUSED));
}

// ---------------------------------------------------------------------------
// Hit tests.

LVHITTESTINFO HitTest(HWND window, POINT point, bool subItems) {
  // Starts as a miss; the early returns change at most the flags and leave iItem at -1.
  LVHITTESTINFO hit{point, LVHT_NOWHERE, -1, 0};
  const SView v = With(window, [](SView& s) { return s; });
  RECT client{};
  GetClientRect(window, &client);
  const int rowsTop = HeaderHeight(window);
  if (point.y < rowsTop) {
    hit.flags = LVHT_ABOVE;
    return hit;
  }
  if (point.y >= client.bottom) {
    hit.flags = LVHT_BELOW;
    return hit;
  }
  // With a header of 20, rows of 17 and top 5, y 60 gives 5 + 40 / 17 = 7. Points above the rows
  // must be gone by now, because the division rounds towards zero and would count those just above
  // as the top row.
  const int index = v.top + static_cast<int>((point.y - rowsTop) / RowHeight(v));
  if (index >= Count(v, OwnerData(window))) return hit;
  const SColumns columns = Columns(v.header, v.scrollX);
  if (point.x < columns.left) {
    hit.flags = LVHT_TOLEFT;
    return hit;
  }
  if (point.x >= columns.right) {
    hit.flags = LVHT_TORIGHT;
    return hit;
  }
  int column = 0;
  for (size_t c = 0; c < columns.cells.size(); ++c) {
    // The right edge is not part of a column, so a point on a border belongs to the column that
    // starts there.
    if (point.x >= columns.cells[c].first && point.x < columns.cells[c].second) column = static_cast<int>(c);
  }
  const bool wholeRow = (v.extended & LVS_EX_FULLROWSELECT) != 0 || (Style(window) & LVS_OWNERDRAWFIXED) != 0;
  // Without full row select or owner drawing, a press hits a row only in its first column.
  // LVM_SUBITEMHITTEST and the click notes pass subItems and learn the cell all the same.
  if (column > 0 && !wholeRow && !subItems) return hit;
  hit.iItem = index;
  hit.iSubItem = column;
  LONG x = columns.FirstLeft();
  hit.flags = LVHT_ONITEMLABEL;
  // The first column holds check box, small image and label, in the order DrawRowDefault paints
  // them. With the column at 0 and images 16 wide, x 10 is on the box, 20 on the image and 40 on
  // the label; without check boxes the image starts at 0.
  if (column == 0) {
    if ((v.extended & LVS_EX_CHECKBOXES) != 0) {
      if (point.x < x + kCheckBoxWidth) hit.flags = LVHT_ONITEMSTATEICON;
      x += kCheckBoxWidth;
    }
    int width = 0, height = 0;
    if (hit.flags == LVHT_ONITEMLABEL && v.images[LVSIL_SMALL] != nullptr &&
        ImageList_GetIconSize(v.images[LVSIL_SMALL], &width, &height) != FALSE && point.x < x + width) {
      hit.flags = LVHT_ONITEMICON;
    }
  }
  return hit;
}

// ---------------------------------------------------------------------------
// The user's selection.

void UserSelects(HWND window, int index, bool shift, bool control, bool moveSelection) {
  // Shift extends a range from the anchor, Control changes one row and leaves the rest, and in
  // other cases the row becomes the only selected one. Under LVS_SINGLESEL both keys count for
  // nothing. moveSelection is false for keyboard moves, so Control with an arrow key moves the
  // focus alone.
  const bool single = (Style(window) & LVS_SINGLESEL) != 0;
  const int anchor = With(window, [](SView& v) { return v.anchor; });
  if (!single && shift && anchor >= 0) {
    // The anchor stays where it is, so later ranges start from the same row: with anchor 3, Shift
    // on row 7 selects 3 to 7, and then Shift on row 1 selects 1 to 3.
    const int from = std::min(anchor, index), to = std::max(anchor, index);
    const int count = With(window, [&](SView& v) { return Count(v, OwnerData(window)); });
    // With Control held as well, rows selected outside the range stay selected.
    if (!control) {
      for (int i = 0; i < count; ++i) {
        if (i < from || i > to) SetStates(window, i, 0, LVIS_SELECTED);
      }
    }
    for (int i = from; i <= to; ++i) SetStates(window, i, LVIS_SELECTED, LVIS_SELECTED);
    SetStates(window, index, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (!single && control) {
    if (moveSelection) {
      const UINT state = static_cast<UINT>(SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED));
      // The exclusive or flips the selection, and the mask covers both bits, so the focus arrives
      // in the same change: a selected row without focus becomes focused and not selected.
      SetStates(window, index, (state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      SetStates(window, index, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    With(window, [&](SView& v) { v.anchor = index; });
  } else {
    // Clears the selection of all other rows in the same call. A Shift click without an anchor
    // also ends up here and sets the anchor for the next one.
    SetStates(window, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
    With(window, [&](SView& v) { v.anchor = index; });
  }
}

void ToggleCheck(HWND window, int index) {
  const UINT state = static_cast<UINT>(SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK));
  // Shifted by 12, the state shows the image index: 2 (checked) goes to 1, and any other, also the
  // 0 of a row without a box, goes to 2.
  const UINT next = (state >> 12) == 2 ? INDEXTOSTATEIMAGEMASK(1) : INDEXTOSTATEIMAGEMASK(2);
  SetStates(window, index, next, LVIS_STATEIMAGEMASK);
}

// ---------------------------------------------------------------------------
// Label editing.

void EndLabelEdit(HWND window, bool accept);

// An edit already open is ended first, with its text accepted. A non-zero answer to
// LVN_BEGINLABELEDIT refuses the new one. The result is null on refusal, for a row that does not
// exist, or when the edit window cannot be made.
HWND BeginLabelEdit(HWND window, int index) {
  EndLabelEdit(window, true);
  const bool ownerData = OwnerData(window);
  if (index < 0 || index >= With(window, [&](SView& v) { return Count(v, ownerData); })) return nullptr;
  const std::string text = ItemText(window, index, 0);
  NMLVDISPINFOA info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.pszText = const_cast<LPSTR>(text.c_str());
  if (XxxSendNotify(window, &info.hdr, LVN_BEGINLABELEDITA) != 0) return nullptr;
  // Comes before the rectangle is asked for, since scrolling moves the row.
  EnsureVisible(window, index);
  // LVM_GETITEMRECT reads the wanted part from left and then writes the rectangle over it.
  RECT label{LVIR_LABEL, 0, 0, 0};
  SendMessageA(window, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&label));
  // Marked first: the focus moving into the edit may end nothing else.
  With(window, [&](SView& v) { v.editing = index; });
  HWND edit = XxxCreateLabelEdit(window, label, text.c_str(), With(window, [](SView& v) { return v.font; }), EndLabelEdit);
  // EndLabelEdit sends no note as long as the stored handle is null. If creation failed, the mark
  // set above is taken back.
  With(window, [&](SView& v) {
    v.edit = edit;
    if (edit == nullptr) v.editing = -1;
  });
  return edit;
}

// Reports the end of an edit with the text, or with null if it was cancelled. A non-zero answer to
// an accepted text has it stored in a regular row; in a virtual view the text is the parent's to
// keep. Without an open edit the call returns early, so handlers need not test for one.
void EndLabelEdit(HWND window, bool accept) {
  // Taken first, so that the focus leaving the edit ends nothing twice.
  const auto [edit, index] = With(window, [](SView& v) {
    return std::pair<HWND, int>{std::exchange(v.edit, nullptr), std::exchange(v.editing, -1)};
  });
  if (edit == nullptr) return;
  std::string text = XxxLabelEditText(edit);
  const int length = static_cast<int>(text.size());
  NMLVDISPINFOA info{};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = index;
  info.item.pszText = accept ? text.data() : nullptr;
  // The size counts the terminator: a text of 5 chars gives 6.
  info.item.cchTextMax = accept ? length + 1 : 0;
  const LRESULT answer = XxxSendNotify(window, &info.hdr, LVN_ENDLABELEDITA);
  if (accept && answer != 0 && !OwnerData(window)) {
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    SendMessageA(window, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  // The focus returns to the view before the edit goes away. If it has already moved to some other
  // window it is left there.
  if (GetFocus() == edit) SetFocus(window);
  DestroyWindow(edit);
  Changed(window);
}

// ---------------------------------------------------------------------------
// Hot tracking and the edit that waits for the double-click time.

void CancelPendingEdit(HWND window) {
  const int pending = With(window, [](SView& v) {
    // Covers both stages of a delayed edit: the press that waits for its release, and the released
    // one that waits for the timer. Only the second has a timer, so only editPending decides about
    // KillTimer.
    v.editOnRelease = -1;
    return std::exchange(v.editPending, -1);
  });
  if (pending >= 0) KillTimer(window, kEditTimer);
}

// Makes the row hot (-1: none) unless the parent keeps the old one.
void SetHot(HWND window, int row, POINT at, bool notify) {
  const int before = With(window, [](SView& v) { return v.hot; });
  // Staying on the same row sends no note and leaves the timer alone; WM_MOUSEMOVE restarts the
  // hover itself.
  if (row == before) return;
  // Asked before the record changes, so a non-zero answer keeps the old row hot and its timer
  // running. Calls with notify false do not ask.
  if (notify && NotifyItem(window, LVN_HOTTRACK, row, 0, 0, 0, 0, at) != 0) return;
  const DWORD hover = With(window, [&](SView& v) {
    v.hot = row;
    return v.hoverTime == HOVER_DEFAULT ? XXX_LISTVIEW_HOVER_TIME : v.hoverTime;
  });
  // The old row's hover must not fire for the new one. A new timer starts only for a real row
  // reached by the mouse, not for one set through LVM_SETHOTITEM.
  KillTimer(window, kHoverTimer);
  if (row >= 0 && notify) {
    // A TME_LEAVE request serves for one WM_MOUSELEAVE only, so it is made again for each new hot
    // row. Without it the last row would stay hot after the pointer had left.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    SetTimer(window, kHoverTimer, hover, nullptr);
  }
  Changed(window);
}

// ---------------------------------------------------------------------------
// Painting.

COLORREF Or(COLORREF colour, int system) { return colour == CLR_DEFAULT ? GetSysColor(system) : colour; }

// Works from the snapshot: check box and small image, then background and text column by column,
// and the grid lines last so that no cell's fill covers them. left moves along past the box and
// the image, and what remains of the first column is the label.
void DrawRowDefault(HWND window, HDC dc, const SView& v, int index, const RECT& row, UINT state, COLORREF textColour,
                    COLORREF textBackground) {
  const SColumns columns = Columns(v.header, v.scrollX);
  const bool wholeRow = (v.extended & LVS_EX_FULLROWSELECT) != 0;
  // A selected row is highlighted only while the view has the focus, unless LVS_SHOWSELALWAYS is
  // set. A drop target is highlighted in either case.
  const bool shown = (state & LVIS_SELECTED) != 0 && (GetFocus() == window || (Style(window) & LVS_SHOWSELALWAYS) != 0);
  const bool drop = (state & LVIS_DROPHILITED) != 0;
  LONG left = columns.FirstLeft();
  if ((v.extended & LVS_EX_CHECKBOXES) != 0) {
    RECT box{left, row.top, left + kCheckBoxWidth, row.bottom};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | ((state >> 12) == 2 ? DFCS_CHECKED : 0u));
    left += kCheckBoxWidth;
  }
  int imageWidth = 0, imageHeight = 0;
  if (v.images[LVSIL_SMALL] != nullptr && ImageList_GetIconSize(v.images[LVSIL_SMALL], &imageWidth, &imageHeight) != FALSE) {
    // v.rows is empty in a virtual view, so it must not be indexed there; image 0 is drawn.
    const int image = OwnerData(window) ? 0 : v.rows[static_cast<size_t>(index)].image;
    ImageList_Draw(v.images[LVSIL_SMALL], image, dc, left, row.top, ILD_TRANSPARENT);
    left += imageWidth;
  }
  // Runs once even without columns. cells is empty then, which is why the first pass takes its
  // left edge from left and its right edge from the row.
  const int count = std::max(1, static_cast<int>(columns.cells.size()));
  for (int c = 0; c < count; ++c) {
    const LONG cellLeft = c == 0 ? left : columns.cells[static_cast<size_t>(c)].first;
    const LONG cellRight = columns.cells.empty() ? row.right : columns.cells[static_cast<size_t>(c)].second;
    RECT cell{cellLeft, row.top, cellRight, row.bottom};
    // Without full row select only the label part of the first column lights up, not its box or
    // image.
    const bool lit = (shown || drop) && (c == 0 || wholeRow);
    if (lit) {
      FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else if (textBackground != CLR_NONE) {
      // Reached only with a colour of the cell's own; under CLR_NONE the fill made by Paint stays
      // visible.
      HBRUSH brush = CreateSolidBrush(textBackground);
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
    SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
    RECT label{cell.left + 2, cell.top, cell.right - 2, cell.bottom};
    // May send LVN_GETDISPINFO, so a view with callbacks or virtual rows asks its parent for each
    // cell drawn, on each repaint.
    const std::string text = ItemText(window, index, c);
    // DT_NOPREFIX prints an ampersand as it is, where DrawText would otherwise underline the next
    // letter.
    DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if ((v.extended & LVS_EX_GRIDLINES) != 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);
    for (const auto& cell : columns.cells) {
      // The right edge is exclusive: a column from 0 to 100 gets its line at x 99, its own last
      // pixel.
      MoveToEx(dc, cell.second - 1, row.top, nullptr);
      LineTo(dc, cell.second - 1, row.bottom);
    }
    // A pen cannot be deleted while it is selected, so the old one goes back into the DC first.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Loops over a snapshot, so a parent that adds or deletes rows while it answers does not disturb
// the loop. Only the texts come from the live record, through ItemText, which tests the row again.
// An owner-drawn view sends WM_DRAWITEM for each row; otherwise custom draw notes frame the
// default drawing.
void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  const SView v = With(window, [](SView& s) { return s; });
  const bool ownerData = OwnerData(window);
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(Or(v.background, COLOR_WINDOW));
  // Fills the whole client area, because WM_ERASEBKGND paints nothing and the rows cover only
  // their own cells.
  FillRect(dc, &client, background);
  DeleteObject(background);
  SelectObject(dc, v.font != nullptr ? v.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  // Text is drawn without a background, so the cell's fill or highlight stays visible between the
  // letters.
  SetBkMode(dc, TRANSPARENT);
  const int count = Count(v, ownerData);
  // One row beyond the whole ones, for the cut row at the bottom: top 5 with a page of 10 draws
  // rows 5 to 15, or fewer if the rows end sooner.
  const int last = std::min(count, v.top + PerPage(window, v) + 1);
  HWND parent = GetParent(window);
  const auto id = static_cast<UINT>(GetDlgCtrlID(window));
  if ((Style(window) & LVS_OWNERDRAWFIXED) != 0) {
    for (int i = v.top; i < last && parent != nullptr; ++i) {
      const UINT state = ownerData ? v.states[static_cast<size_t>(i)] : v.rows[static_cast<size_t>(i)].state;
      UINT itemState = 0;
      if ((state & LVIS_SELECTED) != 0) itemState |= ODS_SELECTED;
      if ((state & LVIS_FOCUSED) != 0 && GetFocus() == window) itemState |= ODS_FOCUS;
      DRAWITEMSTRUCT drawing{ODT_LISTVIEW, id, static_cast<UINT>(i), ODA_DRAWENTIRE, itemState, window, dc,
                             RowRect(window, v, i), ownerData ? 0 : static_cast<ULONG_PTR>(v.rows[static_cast<size_t>(i)].data)};
      SendMessageA(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&drawing));
    }
    EndPaint(window, &paint);
    return;
  }
  NMLVCUSTOMDRAW custom{};
  custom.nmcd.dwDrawStage = CDDS_PREPAINT;
  custom.nmcd.hdc = dc;
  custom.nmcd.rc = client;
  // The answer settles the rest: CDRF_NOTIFYITEMDRAW asks for a note before each row,
  // CDRF_NOTIFYPOSTPAINT for a last one after all rows.
  const LRESULT asked = XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
  for (int i = v.top; i < last; ++i) {
    const UINT state = ownerData ? v.states[static_cast<size_t>(i)] : v.rows[static_cast<size_t>(i)].state;
    const RECT row = RowRect(window, v, i);
    COLORREF textColour = Or(v.text, COLOR_WINDOWTEXT);
    COLORREF textBackground = v.textBackground == CLR_DEFAULT ? CLR_NONE : v.textBackground;
    LRESULT answer = CDRF_DODEFAULT;
    if ((asked & CDRF_NOTIFYITEMDRAW) != 0) {
      // Started afresh for each row, so that a colour the parent set for one row does not carry
      // over to the next.
      custom = NMLVCUSTOMDRAW{};
      custom.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      custom.nmcd.hdc = dc;
      custom.nmcd.rc = row;
      custom.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
      custom.nmcd.uItemState = ((state & LVIS_SELECTED) != 0 ? CDIS_SELECTED : 0u) |
                               ((state & LVIS_FOCUSED) != 0 && GetFocus() == window ? CDIS_FOCUS : 0u) |
                               (i == v.hot ? CDIS_HOT : 0u);
      custom.nmcd.lItemlParam = ownerData ? 0 : v.rows[static_cast<size_t>(i)].data;
      custom.clrText = textColour;
      custom.clrTextBk = textBackground;
      answer = XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
      // The colours went out filled with the view's own and are read back afterwards, so a parent
      // that leaves them alone gets the usual look.
      textColour = custom.clrText;
      textBackground = custom.clrTextBk;
    }
    if ((answer & CDRF_SKIPDEFAULT) == 0) DrawRowDefault(window, dc, v, i, row, state, textColour, textBackground);
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
      // Reuses the structure of this row's first note, so hdc, rectangle and item are still filled
      // in. It is reached only after such a note, as answer otherwise stays CDRF_DODEFAULT, which
      // is 0.
      custom.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
    }
  }
  if ((asked & CDRF_NOTIFYPOSTPAINT) != 0) {
    custom = NMLVCUSTOMDRAW{};
    custom.nmcd.dwDrawStage = CDDS_POSTPAINT;
    custom.nmcd.hdc = dc;
    custom.nmcd.rc = client;
    XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
  }
  EndPaint(window, &paint);
}

// ---------------------------------------------------------------------------
// Items and columns.

void StoreItem(SRow& row, const LVITEMA& item, int columns) {
  const int sub = std::max(item.iSubItem, 0);
  // Makes room for all columns and for the written sub-item, with at least one entry: 3 columns
  // and sub-item 4 give 5. Entries are only added here; deleting a column is what removes them.
  const auto size = static_cast<size_t>(std::max({columns, sub + 1, 1}));
  if (row.texts.size() < size) {
    row.texts.resize(size);
    row.callbacks.resize(size, false);
  }
  if ((item.mask & LVIF_TEXT) != 0) {
    // LPSTR_TEXTCALLBACKA is a marker and not a readable pointer, so it has to be recognised
    // before a string is made from it. The stored text stays empty, as does that of a null
    // pointer.
    const bool callback = item.pszText == LPSTR_TEXTCALLBACKA;
    row.callbacks[static_cast<size_t>(sub)] = callback;
    row.texts[static_cast<size_t>(sub)] = callback || item.pszText == nullptr ? std::string() : std::string(item.pszText);
  }
  // Image and data belong to the row as a whole and are taken only along with sub-item 0.
  if (sub == 0) {
    if ((item.mask & LVIF_IMAGE) != 0) row.image = item.iImage;
    if ((item.mask & LVIF_PARAM) != 0) row.data = item.lParam;
  }
}

// Cuts the text to fit and ends it with a null: "Report" in a buffer of 4 becomes "Rep". Without a
// buffer or a positive size nothing is written.
void CopyText(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Returns the new row's index, or -1 for a null item, a negative index, a sub-item or a virtual
// view. An index past the end appends: with 5 rows, 100 gives 5.
LRESULT InsertItem(HWND window, const LVITEMA* item) {
  if (item == nullptr || item->iItem < 0 || item->iSubItem != 0 || OwnerData(window)) return -1;
  const int columns = ColumnCount(With(window, [](SView& v) { return v.header; }));
  const bool checks = (With(window, [](SView& v) { return v.extended; }) & LVS_EX_CHECKBOXES) != 0;
  const int at = With(window, [&](SView& v) {
    const int place = std::min(item->iItem, static_cast<int>(v.rows.size()));
    SRow row;
    StoreItem(row, *item, columns);
    v.rows.insert(v.rows.begin() + place, row);
    // A row inserted at or before the anchor pushes the anchor's row down by one.
    if (v.anchor >= place) ++v.anchor;
    return place;
  });
  UpdateScrollBar(window);
  Changed(window);
  // Sent before the states are set, so the parent hears of the row before its first
  // LVN_ITEMCHANGED.
  NotifyItem(window, LVN_INSERTITEM, at);
  UINT state = (item->mask & LVIF_STATE) != 0 ? (item->state & item->stateMask) : 0u;
  // With check boxes on, a row that brings no state image of its own gets the unchecked box.
  if (checks && (state & LVIS_STATEIMAGEMASK) == 0) state |= INDEXTOSTATEIMAGEMASK(1);
  // The mask must include the state image bits, or the box added above would be filtered out
  // again: a caller's mask of LVIS_SELECTED becomes LVIS_SELECTED | LVIS_STATEIMAGEMASK. Going
  // through SetStates also takes the focus from another row if the new one claims it.
  if (state != 0) SetStates(window, at, state, (item->mask & LVIF_STATE) != 0 ? (item->stateMask | (checks ? LVIS_STATEIMAGEMASK : 0u)) : LVIS_STATEIMAGEMASK);
  return at;
}

bool DeleteItem(HWND window, int index) {
  const bool exists = With(window, [&](SView& v) { return !OwnerData(window) && index >= 0 && index < static_cast<int>(v.rows.size()); });
  if (!exists) return false;
  // Goes out while the row is still stored, so the note carries its lParam and the parent can free
  // what belongs to it.
  NotifyItem(window, LVN_DELETEITEM, index);
  With(window, [&](SView& v) {
    // Tested again, because the parent may have deleted rows while it answered.
    if (index >= static_cast<int>(v.rows.size())) return;
    v.rows.erase(v.rows.begin() + index);
    // If the anchor's own row goes, the anchor becomes -1, which the next test leaves alone since
    // index is at least 0.
    if (v.anchor == index) v.anchor = -1;
    if (v.anchor > index) --v.anchor;
    ClampTop(window, v, false);
  });
  UpdateScrollBar(window);
  Changed(window);
  return true;
}

// Asks the header for its usual place, then moves it left by scrollX and widens it by as much, so
// that it still reaches the view's right edge: x 0 and width 300 become -40 and 340 at a scrollX
// of 40.
void PlaceHeader(HWND window) {
  HWND header = With(window, [](SView& v) { return v.header; });
  if (header == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  RECT area = client;
  WINDOWPOS place{};
  HDLAYOUT layout{&area, &place};
  SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  const LONG scrollX = With(window, [](SView& v) { return v.scrollX; });
  SetWindowPos(header, nullptr, place.x - scrollX, place.y, place.cx + scrollX, HeaderHeight(window),
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(header, HeaderHeight(window) > 0 ? SW_SHOWNA : SW_HIDE);
}

LRESULT ColumnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND header = With(window, [](SView& v) { return v.header; });
  // The cast through INT_PTR keeps the sign, so a column of -1 stays negative and can be refused.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  if (header == nullptr) return message == LVM_INSERTCOLUMNA ? -1 : FALSE;
  switch (message) {
    case LVM_INSERTCOLUMNA:
    case LVM_SETCOLUMNA: {
      const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (column == nullptr || index < 0) return message == LVM_INSERTCOLUMNA ? -1 : FALSE;
      HDITEMA item{};
      if ((column->mask & LVCF_WIDTH) != 0) {
        item.mask |= HDI_WIDTH;
        // A negative width is stored as 0.
        item.cxy = std::max(column->cx, 0);
      }
      if ((column->mask & LVCF_TEXT) != 0) {
        item.mask |= HDI_TEXT;
        item.pszText = column->pszText;
      }
      if ((column->mask & LVCF_FMT) != 0) {
        item.mask |= HDI_FORMAT;
        // The values for left, right and centred are the same in LVCFMT_ and HDF_, so those bits
        // are taken over and the rest dropped. HDF_STRING makes the header show the text.
        item.fmt = (column->fmt & HDF_JUSTIFYMASK) | HDF_STRING;
      }
      Changed(window);
      if (message == LVM_SETCOLUMNA) return SendMessageA(header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      const LRESULT at = SendMessageA(header, HDM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      // A column inserted before others moves their texts along.
      if (at >= 0) {
        With(window, [&](SView& v) {
          for (SRow& row : v.rows) {
            // Rows whose texts end before the new column need no shift: inserting at 1 turns {a,
            // b} into {a, empty, b}, while at 2 the row stays as it is and ItemText gives an empty
            // string for the new column.
            if (static_cast<size_t>(at) < row.texts.size()) {
              row.texts.insert(row.texts.begin() + at, std::string());
              row.callbacks.insert(row.callbacks.begin() + at, false);
            }
          }
        });
      }
      return at;
    }
    case LVM_GETCOLUMNA: {
      auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (column == nullptr) return FALSE;
      HDITEMA item{};
      // Text is asked for only if the caller wants it, since its buffer fields need not be filled
      // in otherwise.
      item.mask = HDI_WIDTH | HDI_FORMAT | ((column->mask & LVCF_TEXT) != 0 ? HDI_TEXT : 0u);
      item.pszText = column->pszText;
      item.cchTextMax = column->cchTextMax;
      if (SendMessageA(header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item)) == FALSE) return FALSE;
      if ((column->mask & LVCF_WIDTH) != 0) column->cx = item.cxy;
      if ((column->mask & LVCF_FMT) != 0) column->fmt = item.fmt & HDF_JUSTIFYMASK;
      if ((column->mask & LVCF_SUBITEM) != 0) column->iSubItem = index;
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      // The header goes first: if it does not know the column, the rows must keep their texts.
      if (SendMessageA(header, HDM_DELETEITEM, wParam, 0) == FALSE) return FALSE;
      With(window, [&](SView& v) {
        for (SRow& row : v.rows) {
          if (static_cast<size_t>(index) < row.texts.size()) {
            row.texts.erase(row.texts.begin() + index);
            row.callbacks.erase(row.callbacks.begin() + index);
          }
        }
      });
      Changed(window);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return index >= 0 && index < ColumnCount(header) ? ColumnWidth(header, index) : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= ColumnCount(header)) return FALSE;
      // The width is the low word read as signed. LVSCW_AUTOSIZE is -1 and can arrive as 0xFFFF;
      // without the cast to short it would be taken for 65535 pixels.
      int width = static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // As wide as the widest text (with the heading's for USEHEADER) and a margin.
        HDC dc = GetDC(window);
        SelectObject(dc, With(window, [](SView& v) { return v.font; }) != nullptr
                             ? With(window, [](SView& v) { return v.font; })
                             : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        auto measure = [&](const std::string& text) {
          SIZE size{};
          GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
          return static_cast<int>(size.cx) + 12;
        };
        width = 0;
        const int count = With(window, [&](SView& v) { return Count(v, OwnerData(window)); });
        // Measures all rows, not just the visible ones, and each callback or virtual text costs a
        // note to the parent.
        for (int i = 0; i < count; ++i) width = std::max(width, measure(ItemText(window, i, index)));
        // measure adds 12 even to an empty text, so a width of 0 means that there are no rows. The
        // heading then sets the width for LVSCW_AUTOSIZE too.
        if (width == 0 || static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))) == LVSCW_AUTOSIZE_USEHEADER) {
          char text[kTextBuffer] = "";
          HDITEMA item{};
          item.mask = HDI_TEXT;
          item.pszText = text;
          item.cchTextMax = sizeof text;
          SendMessageA(header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
          width = std::max(width, measure(text));
        }
        ReleaseDC(window, dc);
      }
      HDITEMA item{};
      item.mask = HDI_WIDTH;
      item.cxy = std::max(width, 0);
      Changed(window);
      return SendMessageA(header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
    }
    default: return 0;
  }
}

LRESULT ItemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const bool ownerData = OwnerData(window);
  switch (message) {
    case LVM_GETITEMCOUNT: return With(window, [&](SView& v) { return static_cast<LRESULT>(Count(v, ownerData)); });
    case LVM_SETITEMCOUNT: {
      if (!ownerData) {
        // In a regular view the count only reserves memory; no row appears and LVM_GETITEMCOUNT
        // does not change.
        With(window, [&](SView& v) { v.rows.reserve(static_cast<size_t>(std::max<INT_PTR>(0, static_cast<INT_PTR>(wParam)))); });
        return TRUE;
      }
      const auto count = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Bounds the allocation: at 4 bytes a state, the limit stands for 400 MB.
      if (count < 0 || count > 100000000) return FALSE;
      With(window, [&](SView& v) {
        // Rows that remain keep their states, added ones start with none, and states past a
        // smaller count are lost.
        v.states.resize(static_cast<size_t>(count), 0u);
        if (v.anchor >= count) v.anchor = -1;
        if ((lParam & LVSICF_NOSCROLL) != 0) {
          // Keeps the view still as long as its top row exists, even with blank space below the
          // last row: with 55 rows and a page of 10, top 50 stays, where ClampTop would go back to
          // 45.
          v.top = std::clamp(v.top, 0, std::max(0, count - 1));
        } else {
          ClampTop(window, v, true);
        }
      });
      UpdateScrollBar(window);
      Changed(window);
      return TRUE;
    }
    case LVM_INSERTITEMA: return InsertItem(window, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(window, index) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS: {
      if (ownerData) {
        With(window, [](SView& v) { v.states.clear(); v.top = 0; v.anchor = -1; });
      } else {
        // A non-zero answer spares the parent the notes for the single rows.
        const bool quiet = NotifyItem(window, LVN_DELETEALLITEMS, -1) != 0;
        const int count = With(window, [](SView& v) { return static_cast<int>(v.rows.size()); });
        // The rows are cleared only after this loop, so each note can still carry its row's
        // lParam.
        for (int i = 0; i < count && !quiet; ++i) NotifyItem(window, LVN_DELETEITEM, i);
        With(window, [](SView& v) { v.rows.clear(); v.top = 0; v.anchor = -1; });
      }
      UpdateScrollBar(window);
      Changed(window);
      return TRUE;
    }
    case LVM_GETITEMA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (item == nullptr) return FALSE;
      const bool ok = With(window, [&](SView& v) {
        if (item->iItem < 0 || item->iItem >= Count(v, ownerData)) return false;
        const UINT state = StateRef(v, ownerData, item->iItem);
        if ((item->mask & LVIF_STATE) != 0) item->state = state & item->stateMask;
        // For a sub-item or a virtual row the caller's iImage and lParam stay as they were.
        if (!ownerData && item->iSubItem == 0) {
          const SRow& row = v.rows[static_cast<size_t>(item->iItem)];
          if ((item->mask & LVIF_IMAGE) != 0) item->iImage = row.image;
          if ((item->mask & LVIF_PARAM) != 0) item->lParam = row.data;
        }
        return true;
      });
      if (!ok) return FALSE;
      // Fetched outside With(), as it may mean asking the parent.
      if ((item->mask & LVIF_TEXT) != 0) CopyText(ItemText(window, item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
      return TRUE;
    }
    case LVM_SETITEMA:
    case LVM_SETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (item == nullptr) return FALSE;
      // A copy, so the mask and index filled in for LVM_SETITEMTEXTA do not show up in the
      // caller's structure.
      LVITEMA change = *item;
      if (message == LVM_SETITEMTEXTA) {
        change.mask = LVIF_TEXT;
        change.iItem = index;
      }
      if (ownerData) {
        // A virtual view stores nothing but states, so a change without one is refused; that
        // includes each LVM_SETITEMTEXTA.
        if ((change.mask & LVIF_STATE) == 0) return FALSE;
      } else {
        const int columns = ColumnCount(With(window, [](SView& v) { return v.header; }));
        const bool ok = With(window, [&](SView& v) {
          if (change.iItem < 0 || change.iItem >= static_cast<int>(v.rows.size()) || change.iSubItem < 0) return false;
          StoreItem(v.rows[static_cast<size_t>(change.iItem)], change, columns);
          return true;
        });
        if (!ok) return FALSE;
        Changed(window);
      }
      if ((change.mask & LVIF_STATE) != 0) SetStates(window, change.iItem, change.state, change.stateMask);
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (item == nullptr) return 0;
      const std::string text = ItemText(window, index, item->iSubItem);
      CopyText(text, item->pszText, item->cchTextMax);
      // The length of what fitted into the buffer, not that of the whole text.
      return item->pszText != nullptr && item->cchTextMax > 0 ? static_cast<LRESULT>(strlen(item->pszText)) : 0;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (item == nullptr) return FALSE;
      // -1 is let through: SetStates takes it as all rows.
      if (index < -1 || index >= With(window, [&](SView& v) { return Count(v, ownerData); })) return FALSE;
      SetStates(window, index, item->state, item->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return With(window, [&](SView& v) -> LRESULT {
        if (index < 0 || index >= Count(v, ownerData)) return 0;
        return static_cast<LRESULT>(StateRef(v, ownerData, index) & static_cast<UINT>(lParam));
      });
    case LVM_GETNEXTITEM: return NextItem(window, index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
      return With(window, [&](SView& v) {
        LRESULT n = 0;
        // Counted anew by a walk over all rows on each call; no running total is kept.
        for (int i = 0; i < Count(v, ownerData); ++i) n += (StateRef(v, ownerData, i) & LVIS_SELECTED) != 0 ? 1 : 0;
        return n;
      });
    default: return 0;
  }
}

LRESULT ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read as a signed row index by the messages that carry one, where -1 can mean all rows or none.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const bool ownerData = OwnerData(window);
  // The item messages are named one by one because others within this range, such as LVM_HITTEST
  // and LVM_GETITEMRECT, are handled further down.
  if (message >= LVM_GETITEMCOUNT && message <= LVM_SETITEMCOUNT &&
      (message == LVM_GETITEMCOUNT || message == LVM_SETITEMCOUNT || message == LVM_INSERTITEMA ||
       message == LVM_DELETEITEM || message == LVM_DELETEALLITEMS || message == LVM_GETITEMA ||
       message == LVM_SETITEMA || message == LVM_SETITEMTEXTA || message == LVM_GETITEMTEXTA ||
       message == LVM_SETITEMSTATE || message == LVM_GETITEMSTATE || message == LVM_GETNEXTITEM)) {
    return ItemMessage(window, message, wParam, lParam);
  }
  // Its number lies above LVM_SETITEMCOUNT, so the range test above does not catch it.
  if (message == LVM_GETSELECTEDCOUNT) {
    return ItemMessage(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: {
      const DWORD style = Style(window);
      DWORD headerStyle = WS_CHILD | HDS_HORZ | ((style & LVS_NOSORTHEADER) != 0 ? 0u : HDS_BUTTONS);
      if ((style & LVS_NOCOLUMNHEADER) == 0) headerStyle |= WS_VISIBLE;
      // Created with no size; PlaceHeader gives it one below. If creation fails the handle stays
      // null and the view acts as one without columns.
      HWND header = CreateWindowExA(0, "SysHeader32", "", headerStyle, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
      With(window, [&](SView& v) { v.header = header; });
      if ((style & LVS_OWNERDRAWFIXED) != 0 && GetParent(window) != nullptr) {
        MEASUREITEMSTRUCT measure{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(window)), 0, 0,
                                  static_cast<UINT>(XXX_LISTVIEW_ROW_HEIGHT), 0};
        SendMessageA(GetParent(window), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        // Asked only once, at creation, with the default height filled in for a parent that does
        // not answer. The lower bound matters: a stored 0 would mean "from the images".
        With(window, [&](SView& v) { v.rowHeight = std::clamp(static_cast<int>(measure.itemHeight), 1, 1024); });
      }
      PlaceHeader(window);
      UpdateScrollBar(window);
      return 0;
    }
    case WM_NCDESTROY: {
      // WM_NCDESTROY is the last message a window gets, so the record is kept until here for those
      // that arrive during destruction.
      States().Forget(window);
      return 0;
    }
    case WM_SIZE: {
      PlaceHeader(window);
      // A taller window shows more rows, so the top may have to move back: with 100 rows and top
      // 90, a page that grows from 10 to 20 gives top 80.
      With(window, [&](SView& v) { ClampTop(window, v, ownerData); });
      UpdateScrollBar(window);
      Changed(window);
      return 0;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(With(window, [](SView& v) { return v.header; }));
    case LVM_INSERTCOLUMNA:
    case LVM_SETCOLUMNA:
    case LVM_GETCOLUMNA:
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH: return ColumnMessage(window, message, wParam, lParam);
    case LVM_GETTOPINDEX: return With(window, [](SView& v) -> LRESULT { return v.top; });
    case LVM_GETCOUNTPERPAGE: return With(window, [&](SView& v) -> LRESULT { return PerPage(window, v); });
    case LVM_ENSUREVISIBLE: return EnsureVisible(window, index) ? TRUE : FALSE;
    case LVM_SCROLL: {
      // The vertical distance comes in pixels and the remainder is dropped: at a row height of 17,
      // 40 scrolls by 2 rows and -10 by none.
      const int rows = static_cast<int>(lParam) / std::max(1, With(window, [](SView& v) { return RowHeight(v); }));
      ScrollTo(window, With(window, [](SView& v) { return v.top; }) + rows);
      if (wParam != 0) {
        With(window, [&](SView& v) { v.scrollX = std::max<LONG>(0, v.scrollX + static_cast<LONG>(static_cast<INT_PTR>(wParam))); });
        PlaceHeader(window);
        Changed(window);
      }
      return TRUE;
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      const SView v = With(window, [](SView& s) { return s; });
      if (index < 0 || index >= Count(v, ownerData)) return FALSE;
      // The caller's questions sit in the same structure as the answer, left holding the wanted
      // part and top the sub-item, so both are read before anything is written.
      const int code = rect->left;
      const int sub = message == LVM_GETSUBITEMRECT ? rect->top : 0;
      RECT row = RowRect(window, v, index);
      const SColumns columns = Columns(v.header, v.scrollX);
      // Columns after the first have neither box nor image, so their whole cell is the answer
      // whatever part was asked for.
      if (message == LVM_GETSUBITEMRECT && sub > 0) {
        if (sub >= static_cast<int>(columns.cells.size())) return FALSE;
        row.left = columns.cells[static_cast<size_t>(sub)].first;
        row.right = columns.cells[static_cast<size_t>(sub)].second;
        *rect = row;
        return TRUE;
      }
      LONG left = columns.FirstLeft() + ((v.extended & LVS_EX_CHECKBOXES) != 0 ? kCheckBoxWidth : 0);
      int imageWidth = 0, imageHeight = 0;
      if (v.images[LVSIL_SMALL] != nullptr) ImageList_GetIconSize(v.images[LVSIL_SMALL], &imageWidth, &imageHeight);
      const LONG firstRight = columns.FirstRight();
      // With the first column from 0 to 200, check boxes on and images 16 wide, the icon spans 16
      // to 32 and the label 32 to 200. Without images the icon is empty and the label starts right
      // after the box.
      switch (code) {
        case LVIR_ICON: row.left = left; row.right = left + imageWidth; break;
        case LVIR_LABEL: row.left = left + imageWidth; row.right = firstRight; break;
        case LVIR_SELECTBOUNDS:
          row.left = left;
          // Under full row select the right edge stays at the end of the last column, as RowRect
          // set it.
          if ((v.extended & LVS_EX_FULLROWSELECT) == 0) row.right = firstRight;
          break;
        case LVIR_BOUNDS:
          if (message == LVM_GETSUBITEMRECT) break;
          break;
        default: return FALSE;
      }
      *rect = row;
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      *hit = HitTest(window, hit->pt, message == LVM_SUBITEMHITTEST);
      return hit->iItem;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: Changed(window); return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 stands for all bits, so the given style then replaces the old one entirely.
      const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      const DWORD previous = With(window, [&](SView& v) {
        const DWORD old = v.extended;
        v.extended = (v.extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
      });
      // Check boxes switched on give every row an unchecked box.
      if ((previous & LVS_EX_CHECKBOXES) == 0 && (static_cast<DWORD>(lParam) & mask & LVS_EX_CHECKBOXES) != 0) {
        const int count = With(window, [&](SView& v) { return Count(v, ownerData); });
        for (int i = 0; i < count; ++i) {
          // Rows that already have a state image keep it, such as those checked before the boxes
          // were switched off and on again.
          if ((SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK)) == 0) {
            SetStates(window, i, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
          }
        }
      }
      // Columns dragged to other places: the header's own drag.
      if (HWND header = With(window, [](SView& v) { return v.header; })) {
        const DWORD now = With(window, [](SView& v) { return v.extended; });
        const DWORD headerStyle = static_cast<DWORD>(GetWindowLongA(header, GWL_STYLE));
        // Dragging columns is a style of the header window, so the view's extended bit is copied
        // over to it.
        const DWORD wanted = (now & LVS_EX_HEADERDRAGDROP) != 0 ? headerStyle | HDS_DRAGDROP : headerStyle & ~HDS_DRAGDROP;
        if (wanted != headerStyle) SetWindowLongA(header, GWL_STYLE, static_cast<LONG>(wanted));
      }
      Changed(window);
      return previous;
    }
    case LVM_SETCOLUMNORDERARRAY:
    case LVM_GETCOLUMNORDERARRAY: {
      HWND header = With(window, [](SView& v) { return v.header; });
      if (header == nullptr) return FALSE;
      const LRESULT done = SendMessageA(header, message == LVM_SETCOLUMNORDERARRAY ? HDM_SETORDERARRAY : HDM_GETORDERARRAY,
                                        wParam, lParam);
      // Only the places of the columns change; the rows' texts stay under their column index.
      if (message == LVM_SETCOLUMNORDERARRAY && done != FALSE) Changed(window);
      return done;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return With(window, [](SView& v) -> LRESULT { return v.extended; });
    case LVM_SETIMAGELIST: {
      // Guards the array access: index comes straight from wParam.
      if (index < LVSIL_NORMAL || index > LVSIL_STATE) return 0;
      const HIMAGELIST previous = With(window, [&](SView& v) {
        return std::exchange(v.images[index], reinterpret_cast<HIMAGELIST>(lParam));
      });
      // Images of another height can change the row height, and with it the page and the highest
      // top.
      With(window, [&](SView& v) { ClampTop(window, v, ownerData); });
      UpdateScrollBar(window);
      Changed(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETIMAGELIST:
      if (index < LVSIL_NORMAL || index > LVSIL_STATE) return 0;
      return reinterpret_cast<LRESULT>(With(window, [&](SView& v) { return v.images[index]; }));
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR:
      With(window, [&](SView& v) {
        (message == LVM_SETBKCOLOR ? v.background : message == LVM_SETTEXTCOLOR ? v.text : v.textBackground) =
            static_cast<COLORREF>(lParam);
      });
      Changed(window);
      return TRUE;
    case LVM_GETBKCOLOR: return With(window, [](SView& v) -> LRESULT { return Or(v.background, COLOR_WINDOW); });
    case LVM_GETTEXTCOLOR: return With(window, [](SView& v) -> LRESULT { return Or(v.text, COLOR_WINDOWTEXT); });
    // Returned as stored, so a colour that was not set comes back as CLR_DEFAULT, while the two
    // above resolve it to a system colour.
    case LVM_GETTEXTBKCOLOR: return With(window, [](SView& v) -> LRESULT { return v.textBackground; });
    // A negative index cancels the open edit and gives null through the comma operator.
    case LVM_EDITLABELA: return reinterpret_cast<LRESULT>(index < 0 ? (EndLabelEdit(window, false), nullptr) : BeginLabelEdit(window, index));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(With(window, [](SView& v) { return v.edit; }));
    case LVM_SETHOTITEM: {
      const int before = With(window, [](SView& v) { return v.hot; });
      const int count = With(window, [&](SView& v) { return Count(v, ownerData); });
      // An index outside the rows clears the hot row. With notify false the parent is not asked
      // and no hover starts.
      SetHot(window, index >= 0 && index < count ? index : -1, POINT{0, 0}, false);
      return before;
    }
    case LVM_GETHOTITEM: return With(window, [](SView& v) { return v.hot; });
    case LVM_SETHOVERTIME:
      // Gives back the old value. A timer that is already running keeps the time it was set with.
      return static_cast<LRESULT>(With(window, [&](SView& v) { return std::exchange(v.hoverTime, static_cast<DWORD>(lParam)); }));
    case LVM_GETHOVERTIME: return static_cast<LRESULT>(With(window, [](SView& v) { return v.hoverTime; }));
    case WM_TIMER: {
      if (wParam == kHoverTimer) {
        // A Windows timer repeats until it is killed, and one hover selects once.
        KillTimer(window, kHoverTimer);
        // Rows may have been deleted since the timer was set.
        const int hot = With(window, [&](SView& v) { return v.hot < Count(v, ownerData) ? v.hot : -1; });
        // While a button is down or the mouse is captured, a selection made by hovering would get
        // in the way of the click or drag.
        const bool held = GetCapture() == window || GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
        if (hot >= 0 && !held) {
          UserSelects(window, hot, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, true);
        }
        return 0;
      }
      if (wParam == kEditTimer) {
        KillTimer(window, kEditTimer);
        const int row = With(window, [](SView& v) { return std::exchange(v.editPending, -1); });
        // The row may have lost its selection or been deleted during the wait; the state is then 0
        // and no edit opens.
        if (row >= 0 && (SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0) {
          BeginLabelEdit(window, row);
        }
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_MOUSELEAVE:
      KillTimer(window, kHoverTimer);
      SetHot(window, -1, POINT{0, 0}, false);
      return 0;
    case WM_SETFONT:
      With(window, [&](SView& v) { v.font = reinterpret_cast<HFONT>(wParam); });
      SendMessageA(With(window, [](SView& v) { return v.header; }), WM_SETFONT, wParam, lParam);
      if (lParam != 0) Changed(window);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(With(window, [](SView& v) { return v.font; }));
    case WM_NOTIFY: {
      const auto* head = reinterpret_cast<const NMHDR*>(lParam);
      // Notes from other child windows are not passed on.
      if (head == nullptr || head->hwndFrom != With(window, [](SView& v) { return v.header; })) return 0;
      if (head->code == HDN_ITEMCHANGED || head->code == HDN_ENDDRAG) {
        Changed(window);  // (the order changes once the header has its answer)
      }
      HWND parent = GetParent(window);
      // The header's parent is this view, so the program hears of its notes only if they are
      // passed up, and the program's answer has to go back to the header.
      const LRESULT answer = parent != nullptr ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
      if (head->code == HDN_ITEMCLICK) {
        // The program gets a heading click twice, as the header's own note above and as
        // LVN_COLUMNCLICK with the column in iSubItem.
        NotifyItem(window, LVN_COLUMNCLICK, -1, reinterpret_cast<const NMHEADERA*>(lParam)->iItem);
      }
      return answer;
    }
    // Keeps a dialog from using the arrow keys to move the focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: {
      // The highlight and the focus state depend on having the focus, so the rows must be redrawn.
      Changed(window);
      NMHDR note{};
      XxxSendNotify(window, &note, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      Changed(window);
      NMHDR note{};
      XxxSendNotify(window, &note, NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // An open edit is accepted before the hit test, because the parent may change the rows while
      // it answers and the press has to be judged by the result.
      EndLabelEdit(window, true);
      CancelPendingEdit(window);
      // Read before SetFocus, so that a click which only brings the focus back does not also start
      // an edit.
      const bool hadFocus = GetFocus() == window;
      if (!hadFocus) SetFocus(window);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const LVHITTESTINFO hit = HitTest(window, at, false);
      const bool right = message == WM_RBUTTONDOWN;
      // A plain press on the label of the row already selected and focused
      // may edit it once released.
      const UINT before = hit.iItem >= 0 ? StateOf(window, hit.iItem) : 0u;
      // before holds the state ahead of this press. Tested after UserSelects, a row just selected
      // by it would pass as well.
      const bool editLater = !right && hadFocus && (Style(window) & LVS_EDITLABELS) != 0 &&
                             hit.flags == LVHT_ONITEMLABEL && hit.iSubItem == 0 &&
                             (before & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED) &&
                             (wParam & (MK_SHIFT | MK_CONTROL)) == 0;
      if (hit.iItem < 0) {
        // A press beside the rows clears the selection but not the focus. A right press with Shift
        // or Control leaves both.
        if (!right || (wParam & (MK_SHIFT | MK_CONTROL)) == 0) SetStates(window, -1, 0, LVIS_SELECTED);
      } else if (hit.flags == LVHT_ONITEMSTATEICON && !right && (With(window, [](SView& v) { return v.extended; }) & LVS_EX_CHECKBOXES) != 0) {
        // Pressing the box changes the check alone; selection and focus stay as they are.
        ToggleCheck(window, hit.iItem);
      } else if (right) {
        // A right press on a selected row keeps the whole selection, so that a context menu can
        // apply to all of it. An unselected row becomes the only selected one.
        if ((SendMessageA(window, LVM_GETITEMSTATE, static_cast<WPARAM>(hit.iItem), LVIS_SELECTED) & LVIS_SELECTED) == 0) {
          UserSelects(window, hit.iItem, false, false, true);
        } else {
          SetStates(window, hit.iItem, LVIS_FOCUSED, LVIS_FOCUSED);
        }
      } else {
        UserSelects(window, hit.iItem, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      }
      With(window, [&](SView& v) {
        v.pressed = hit.iItem;
        v.pressPoint = at;
        v.pressKeys = wParam | (right ? MK_RBUTTON : MK_LBUTTON);
        v.editOnRelease = editLater ? hit.iItem : -1;
      });
      // With the capture, the moves and the release arrive even outside the window. If another
      // window takes it, WM_CAPTURECHANGED forgets the press.
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const SView v = With(window, [](SView& s) { return s; });
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (v.pressed < 0 || GetCapture() != window) {
        // Hot tracking runs only with LVS_EX_TRACKSELECT, no button down and the mouse not
        // captured by this view.
        if ((v.extended & LVS_EX_TRACKSELECT) != 0 && GetCapture() != window && (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) {
          const int row = HitTest(window, at, false).iItem;
          SetHot(window, row, at, true);
          // (The cursor moved within the hot row: the hover starts again.)
          if (row >= 0 && row == With(window, [](SView& s) { return s.hot; })) {
            const DWORD hover = v.hoverTime == HOVER_DEFAULT ? XXX_LISTVIEW_HOVER_TIME : v.hoverTime;
            SetTimer(window, kHoverTimer, hover, nullptr);
          }
        }
        return 0;
      }
      if (std::abs(at.x - v.pressPoint.x) < kDragDistance && std::abs(at.y - v.pressPoint.y) < kDragDistance) return 0;
      // Cleared ahead of the release of the capture and the note. The button-up that follows finds
      // pressKeys at 0 and sends no click, and the note takes its row, keys and point from the
      // copy.
      With(window, [](SView& s) { s.pressed = -1; s.pressKeys = 0; s.editOnRelease = -1; });
      ReleaseCapture();
      NotifyItem(window, (v.pressKeys & MK_RBUTTON) != 0 ? LVN_BEGINRDRAG : LVN_BEGINDRAG, v.pressed, 0, 0, 0, 0, v.pressPoint);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // Taken before ReleaseCapture, whose WM_CAPTURECHANGED would wipe the same fields.
      const auto [keys, editRow] = With(window, [](SView& v) {
        v.pressed = -1;
        return std::pair<WPARAM, int>{std::exchange(v.pressKeys, 0), std::exchange(v.editOnRelease, -1)};
      });
      if (GetCapture() == window) ReleaseCapture();
      if (keys == 0) return 0;  // the press became a drag or was another's
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Tested with subItems, so the click note names row and column even where the press, without
      // full row select, hit no row.
      const LVHITTESTINFO hit = HitTest(window, at, true);
      NotifyActivate(window, message == WM_RBUTTONUP ? NM_RCLICK : NM_CLICK, hit.iItem, hit.iSubItem, at);
      // The parent may have destroyed the window while it answered the click.
      if (editRow >= 0 && message == WM_LBUTTONUP && IsWindow(window)) {
        const int row = editRow;
        With(window, [row](SView& v) { v.editPending = row; });
        // Waits for the double-click time, so that a second press can still call the edit off
        // through CancelPendingEdit.
        SetTimer(window, kEditTimer, GetDoubleClickTime(), nullptr);
      }
      // DefWindowProc turns the released right button into WM_CONTEXTMENU.
      if (message == WM_RBUTTONUP) return DefWindowProcA(window, message, wParam, lParam);
      return 0;
    }
    case WM_CAPTURECHANGED:
      With(window, [](SView& v) { v.pressed = -1; v.pressKeys = 0; v.editOnRelease = -1; });
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      CancelPendingEdit(window);  // a double click edits nothing
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const LVHITTESTINFO hit = HitTest(window, at, true);
      NotifyActivate(window, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, hit.iItem, hit.iSubItem, at);
      return 0;
    }
    case WM_KEYDOWN: {
      CancelPendingEdit(window);
      NMLVKEYDOWN note{};
      note.wVKey = static_cast<WORD>(wParam);
      note.flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      XxxSendNotify(window, &note.hdr, LVN_KEYDOWN);
      // The parent may have closed the window in answer to the key.
      if (!IsWindow(window)) return 0;
      // Taken after the note, so it includes whatever the parent changed in its answer.
      const SView v = With(window, [](SView& s) { return s; });
      const int count = Count(v, ownerData);
      const int focus = Focused(window);
      const int page = std::max(1, PerPage(window, v));
      int next = focus;
      switch (wParam) {
        // Without a focused row focus is -1, and both VK_UP and VK_DOWN lead to row 0.
        case VK_UP: next = std::max(0, focus - 1); break;
        case VK_DOWN: next = std::min(count - 1, focus + 1); break;
        // A page step keeps one row in common: with a page of 10, row 20 goes up to 11 and down to
        // 29.
        case VK_PRIOR: next = std::max(0, focus - page + 1); break;
        case VK_NEXT: next = std::min(count - 1, std::max(focus, 0) + page - 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_SPACE:
          if (focus >= 0 && (v.extended & LVS_EX_CHECKBOXES) != 0) ToggleCheck(window, focus);
          return 0;
        case VK_F2:
          if (focus >= 0 && (Style(window) & LVS_EDITLABELS) != 0) BeginLabelEdit(window, focus);
          return 0;
        case VK_RETURN: {
          NMHDR enter{};
          XxxSendNotify(window, &enter, NM_RETURN);
          return 0;
        }
        default: return 0;
      }
      // The count needs a test of its own, as VK_HOME gives row 0 even in an empty view.
      if (count == 0 || next < 0) return 0;
      // With Shift the range grows from the anchor, and with Control only the focus moves, since
      // moveSelection is false.
      UserSelects(window, next, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, false);
      EnsureVisible(window, next);
      return 0;
    }
    case WM_VSCROLL: {
      const SView v = With(window, [](SView& s) { return s; });
      int top = v.top;
      if (XxxScrolledRow(wParam, v.top, PerPage(window, v), Count(v, ownerData), &top)) ScrollTo(window, top);
      return 0;
    }
    case WM_MOUSEWHEEL: ScrollTo(window, With(window, [](SView& v) { return v.top; }) + XxxWheelRows(wParam)); return 0;
    // Reports the background as done although nothing was drawn; Paint fills it itself, which
    // avoids a flash between erasing and drawing.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace listview
}  // namespace

// Has to run before a window of this class is created.
void XxxRegisterListViewClass() {
  WNDCLASSA cls{};
  // Without CS_DBLCLKS the second press would arrive as a plain button-down: no double-click note
  // would be sent.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = listview::ListViewProc;
  cls.lpszClassName = "SysListView32";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
