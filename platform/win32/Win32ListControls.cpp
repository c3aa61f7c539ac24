/*
 * Implements the list box, the combo box and the combo's open list as window procedures over one
 * shared map from window to SList. ItemMessage first takes the messages that both boxes answer
 * alike; the rest go to the procedure of the window's class. The open list keeps no items of its
 * own: it finds its combo through the window's user data and works on the combo's record. Records
 * are reached through With under one lock, so notifications, repaints and window creation happen
 * after it returns. A record appears at the first message that needs it and goes with
 * WM_NCDESTROY.
 */
#include "platform/win32/Win32ListControls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"

namespace {
namespace lists {

constexpr int kDefaultItemHeight = 16;
constexpr int kFieldHeight = 21;  // a combo box's field

struct SEntry {
  std::string text;
  // The caller's own value, stored and given back untouched; it is also handed to the parent when
  // the parent draws the item.
  ULONG_PTR data = 0;
  bool selected = false;  // multiple-selection boxes
};

// One record type serves both boxes; a list box leaves the combo fields at their defaults.
struct SList {
  std::vector<SEntry> items;
  int current = -1;  // the selection (single) or the caret (multiple)
  // The fixed end of a Shift selection in an extended-selection box; -1 until a click or key sets
  // it.
  int anchor = -1;
  // The index of the first item shown, from which both painting and hit testing count.
  int top = 0;
  int itemHeight = kDefaultItemHeight;
  // Borrowed from whoever sent WM_SETFONT and not deleted here; null means the default GUI font.
  HFONT font = nullptr;
  // Combo boxes.
  bool dropped = false;
  int droppedFrom = -1;  // the selection when the list opened
  bool extendedUi = false;
  LONG droppedHeight = 0;  // the height given when it was made
  HWND dropList = nullptr;  // the open list's pop-up ("ComboLBox")
  size_t limit = 0;  // 0: none
};

// One lock guards the records of all windows.
struct SListState {
  std::mutex lock;
  std::map<HWND, SList> lists;
};

SListState& State() {
  static auto* state = new SListState;  // lives until the process ends
  return *state;
}

// Runs f on the window's record under the lock and returns its result by value. The mutex is not
// recursive, so f must not call With or anything that sends a message to one of these boxes, or
// the thread would wait for itself. A window without a record gets one with the default values.
template <typename F>
auto With(HWND window, F f) {
  SListState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.lists[window]);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

bool Sorted(HWND window, bool combo) { return (Style(window) & (combo ? CBS_SORT : LBS_SORT)) != 0; }

bool Multiple(HWND window) { return (Style(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Folds only A to Z; other bytes are compared as they are, independent of the locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Where an item goes: at, or (-1) at the end; sorted boxes by text.
int Insert(SList& list, int at, const std::string& text, bool sorted) {
  if (sorted) {
    // The position passed in is ignored. The search needs the items to be in folded order already,
    // and upper_bound puts an equal text after the ones present: "b" added to a, B, c goes to
    // index 2.
    const std::string key = Lower(text);
    at = static_cast<int>(std::upper_bound(list.items.begin(), list.items.end(), key,
                                           [](const std::string& k, const SEntry& e) { return k < Lower(e.text); }) -
                          list.items.begin());
  } else if (at < 0 || at > static_cast<int>(list.items.size())) {
    // An index equal to the count is valid and appends; only one beyond it is refused.
    if (at > static_cast<int>(list.items.size())) return -1;
    at = static_cast<int>(list.items.size());
  }
  list.items.insert(list.items.begin() + at, SEntry{text, 0, false});
  // Keeps the selection on the same item: with item 2 selected, an insertion at 1 makes it 3. A
  // selection of -1 stays, as at is never negative here.
  if (list.current >= at) ++list.current;
  return at;
}

// The first item after start (wrapping; -1: from the first) whose text
// starts with the prefix (or, exact, equals it), without regard to case.
int Find(const SList& list, int start, const std::string& text, bool exact) {
  const int count = static_cast<int>(list.items.size());
  if (count == 0) return -1;
  const std::string key = Lower(text);
  for (int n = 1; n <= count; ++n) {
    // Makes one full round and tries the start item last: with 3 items and start 1 the order is 2,
    // 0, 1. A start of -1 or beyond the end gives 0, 1, 2.
    const int i = ((start < 0 || start >= count ? -1 : start) + n) % count;
    const std::string item = Lower(list.items[static_cast<size_t>(i)].text);
    // An empty prefix matches the first item tried.
    if (exact ? item == key : item.compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

// Callers use it after With has returned, never inside it.
void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

HFONT FontOf(const SList& list) {
  return list.font != nullptr ? list.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The messages both controls answer alike: items and their data.
bool ItemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool combo, LRESULT* result) {
  // The two controls use different numbers for the same requests. The right set is chosen once
  // here, and the rest of the function serves both.
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, insert = combo ? CB_INSERTSTRING : LB_INSERTSTRING;
  const UINT remove = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, getData = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  const UINT setData = combo ? CB_SETITEMDATA : LB_SETITEMDATA, getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const UINT getTextLength = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, find = combo ? CB_FINDSTRING : LB_FINDSTRING;
  const UINT findExact = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
  // Passing through the signed type turns a wParam of all ones back into -1, which stands for "at
  // the end" or "from the first".
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  // lParam is read as a string only for these four messages, since in others it is a value or an
  // output buffer. A null pointer counts as an empty text.
  const std::string text = (message == add || message == insert || message == find || message == findExact) && lParam != 0
                               ? std::string(reinterpret_cast<LPCSTR>(lParam))
                               : std::string();
  if (message == add || message == insert) {
    // Only the add message sorts; an insertion goes where the caller says, even in a sorted box.
    const bool sorted = message == add && Sorted(window, combo);
    *result = With(window, [&](SList& list) { return static_cast<LRESULT>(Insert(list, message == add ? -1 : index, text, sorted)); });
    if (*result < 0) *result = err;
    Changed(window);
    return true;
  }
  if (message == remove) {
    *result = With(window, [&](SList& list) -> LRESULT {
      if (index < 0 || index >= static_cast<int>(list.items.size())) return err;
      list.items.erase(list.items.begin() + index);
      // The order of these two tests matters. Removing the selected item leaves -1, which the
      // second test then passes over; removing one before it shifts the selection: with 4
      // selected, removing 2 leaves 3.
      if (list.current == index) list.current = -1;
      if (list.current > index) --list.current;
      // The answer to a removal is the number of items left.
      return static_cast<LRESULT>(list.items.size());
    });
    Changed(window);
    return true;
  }
  if (message == reset) {
    With(window, [](SList& list) {
      list.items.clear();
      list.current = list.anchor = -1;
      list.top = 0;
    });
    // A combo's field shows the selected item's text, which is gone now.
    if (combo) XxxStoreWindowText(window, "");
    Changed(window);
    *result = 0;
    return true;
  }
  if (message == count) {
    *result = With(window, [](SList& list) { return static_cast<LRESULT>(list.items.size()); });
    return true;
  }
  if (message == getData || message == setData || message == getText || message == getTextLength) {
    *result = With(window, [&](SList& list) -> LRESULT {
      // This one check covers all four messages, so the item access below is always in range.
      if (index < 0 || index >= static_cast<int>(list.items.size())) return err;
      SEntry& entry = list.items[static_cast<size_t>(index)];
      if (message == getData) return static_cast<LRESULT>(entry.data);
      if (message == setData) {
        entry.data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
      }
      if (message == getText && lParam != 0) {
        // Copies the terminator too. The buffer's size is not passed in this message, so the
        // caller needs room for the text length plus one.
        std::memcpy(reinterpret_cast<char*>(lParam), entry.text.c_str(), entry.text.size() + 1);
      }
      return static_cast<LRESULT>(entry.text.size());
    });
    return true;
  }
  if (message == find || message == findExact) {
    *result = With(window, [&](SList& list) { return static_cast<LRESULT>(Find(list, index, text, message == findExact)); });
    if (*result < 0) *result = err;
    return true;
  }
  if (message == WM_SETFONT) {
    With(window, [&](SList& list) { list.font = reinterpret_cast<HFONT>(wParam); });
    if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (message == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(With(window, [](SList& list) { return list.font; }));
    return true;
  }
  if (message == WM_NCDESTROY) {
    // The handle is taken out under the lock, but the pop-up is destroyed outside it, because
    // destroying a window sends messages whose handlers may need the lock.
    HWND popup = With(window, [](SList& list) { return std::exchange(list.dropList, nullptr); });
    if (popup != nullptr && IsWindow(popup)) DestroyWindow(popup);
    SListState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The record goes last, as any later With for this window would create an empty one again.
    state.lists.erase(window);
    *result = 0;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// List boxes.

void ListNotify(HWND window, WORD code) {
  // A list box speaks to its parent only if it was made with LBS_NOTIFY.
  if ((Style(window) & LBS_NOTIFY) != 0) XxxNotifyParent(window, code);
}

// Selects index (single), answers whether the selection changed.
bool SelectOne(SList& list, int index) {
  // -1 is valid and clears the selection. An index out of range leaves it as it was and counts as
  // no change.
  if (index < -1 || index >= static_cast<int>(list.items.size())) return false;
  const bool changed = list.current != index;
  list.current = index;
  return changed;
}

void PaintList(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // Painting works on a copy, so the lock is free while the parent handles the messages sent
  // below; its handlers may well ask this box for its items.
  const SList list = With(window, [](SList& l) { return l; });
  const bool multiple = Multiple(window);
  RECT client{};
  GetClientRect(window, &client);
  HWND parent = GetParent(window);
  // The parent may choose the background by returning a brush; without a parent or a brush the
  // window colour is used.
  HBRUSH brush = parent != nullptr ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORLISTBOX,
                                                                          reinterpret_cast<WPARAM>(dc),
                                                                          reinterpret_cast<LPARAM>(window)))
                                   : nullptr;
  if (brush == nullptr) brush = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &client, brush);
  SelectObject(dc, FontOf(list));
  SetBkMode(dc, TRANSPARENT);
  for (int i = list.top; i < static_cast<int>(list.items.size()); ++i) {
    // Rows count from the first visible item: with top 3 and a height of 16, item 5 covers 32 to
    // 48.
    RECT row{0, (i - list.top) * list.itemHeight, client.right, (i - list.top + 1) * list.itemHeight};
    if (row.top >= client.bottom) break;
    // In a multiple-selection box current is only the caret, so each item's own mark decides.
    const bool selected = multiple ? list.items[static_cast<size_t>(i)].selected : i == list.current;
    // An owner-drawn item is left wholly to the parent, which gets the row, the state and the
    // item's data; no highlight or text is drawn here.
    if ((Style(window) & LBS_OWNERDRAWFIXED) != 0 && parent != nullptr) {
      DRAWITEMSTRUCT drawing{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(window)), static_cast<UINT>(i),
                             ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0u, window, dc, row,
                             list.items[static_cast<size_t>(i)].data};
      SendMessageA(parent, WM_DRAWITEM, drawing.CtlID, reinterpret_cast<LPARAM>(&drawing));
      continue;
    }
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT label = row;
    label.left += 2;
    DrawTextA(dc, list.items[static_cast<size_t>(i)].text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(window, &paint);
}

// A click or key on item index with the modifiers (MK_ bits).
void UserSelects(HWND window, int index, WPARAM keys) {
  // The style is read once before the lock is taken and then used inside.
  const DWORD style = Style(window);
  const bool changed = With(window, [&](SList& list) {
    // ItemAt gives -1 for a click outside the items, which ends here without a change.
    if (index < 0 || index >= static_cast<int>(list.items.size())) return false;
    if ((style & LBS_NOSEL) != 0) return false;
    // Each click flips one item, whatever the modifiers, so this always counts as a change.
    if ((style & LBS_MULTIPLESEL) != 0) {
      list.items[static_cast<size_t>(index)].selected = !list.items[static_cast<size_t>(index)].selected;
      list.current = index;
      return true;
    }
    if ((style & LBS_EXTENDEDSEL) != 0) {
      // The marks are remembered because a click may leave them as they were, for instance on the
      // only selected item, and the parent is told only of real changes.
      std::vector<bool> before;
      for (const SEntry& e : list.items) before.push_back(e.selected);
      // Shift selects from the anchor to the item and leaves the anchor in place. With anchor 2,
      // Shift on 5 selects 2 to 5, and Shift on 1 afterwards selects 1 to 2.
      if ((keys & MK_SHIFT) != 0 && list.anchor >= 0) {
        const int from = std::min(list.anchor, index), to = std::max(list.anchor, index);
        // With Ctrl held as well, the range is added to what is already selected.
        if ((keys & MK_CONTROL) == 0) {
          for (SEntry& e : list.items) e.selected = false;
        }
        for (int i = from; i <= to; ++i) list.items[static_cast<size_t>(i)].selected = true;
      } else if ((keys & MK_CONTROL) != 0) {
        // Ctrl alone flips one item, leaves the others and makes this item the new anchor.
        list.items[static_cast<size_t>(index)].selected = !list.items[static_cast<size_t>(index)].selected;
        list.anchor = index;
      } else {
        // A plain click leaves only this item selected and starts a new anchor.
        for (SEntry& e : list.items) e.selected = false;
        list.items[static_cast<size_t>(index)].selected = true;
        list.anchor = index;
      }
      list.current = index;
      bool differs = false;
      for (size_t i = 0; i < before.size(); ++i) differs = differs || before[i] != list.items[i].selected;
      return differs;
    }
    return SelectOne(list, index);
  });
  Changed(window);
  // Sent with the lock released, since a parent often answers this by asking for the selection.
  if (changed) ListNotify(window, LBN_SELCHANGE);
}

int ItemAt(HWND window, LONG y) {
  return With(window, [&](SList& list) {
    if (y < 0) return -1;
    // With top 3 and a height of 16, y = 40 falls on item 5. The division relies on
    // LB_SETITEMHEIGHT refusing heights below 1.
    const int index = list.top + static_cast<int>(y / list.itemHeight);
    return index < static_cast<int>(list.items.size()) ? index : -1;
  });
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The shared messages come first; only what they leave over reaches the switch.
  if (ItemMessage(window, message, wParam, lParam, false, &result)) return result;
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    // Tells a dialog to leave the arrow keys and characters to the box instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_SETCURSEL:
      // Refused in multiple-selection boxes, where current is the caret and not a selection.
      if (Multiple(window)) return LB_ERR;
      With(window, [&](SList& list) { SelectOne(list, index); });
      Changed(window);
      return index < 0 ? LB_ERR : index;
    case LB_GETCURSEL:
      return With(window, [&](SList& list) -> LRESULT { return list.current; });
    case LB_SETSEL: {
      // wParam: select or not; lParam: the item, -1 for all.
      const auto item = static_cast<int>(lParam);
      const LRESULT answer = With(window, [&](SList& list) -> LRESULT {
        if (item < -1 || item >= static_cast<int>(list.items.size())) return LB_ERR;
        for (int i = 0; i < static_cast<int>(list.items.size()); ++i) {
          // With -1 every item takes the same state. The parent is not told of changes the program
          // makes itself.
          if (item == -1 || i == item) list.items[static_cast<size_t>(i)].selected = wParam != 0;
        }
        return 0;
      });
      Changed(window);
      return answer;
    }
    case LB_GETSEL:
      return With(window, [&](SList& list) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(list.items.size())) return LB_ERR;
        // Multiple-selection boxes look at the item's own mark, single ones compare with current.
        return Multiple(window) ? (list.items[static_cast<size_t>(index)].selected ? 1 : 0) : (index == list.current ? 1 : 0);
      });
    case LB_GETSELCOUNT:
      if (!Multiple(window)) return LB_ERR;
      return With(window, [](SList& list) {
        return static_cast<LRESULT>(std::count_if(list.items.begin(), list.items.end(), [](const SEntry& e) { return e.selected; }));
      });
    case LB_GETSELITEMS: {
      if (!Multiple(window) || lParam == 0) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      return With(window, [&](SList& list) {
        LRESULT n = 0;
        // wParam is the number of entries the caller's array can hold; the loop stops there even
        // if more items are selected.
        for (int i = 0; i < static_cast<int>(list.items.size()) && n < static_cast<LRESULT>(wParam); ++i) {
          if (list.items[static_cast<size_t>(i)].selected) out[n++] = i;
        }
        return n;
      });
    }
    case LB_SELECTSTRING: {
      const std::string text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
      const LRESULT found = With(window, [&](SList& list) -> LRESULT {
        // The search starts after the given index and wraps, so -1 searches from the first item.
        const int at = Find(list, index, text, false);
        if (at >= 0 && !Multiple(window)) list.current = at;
        return at;
      });
      Changed(window);
      return found;
    }
    case LB_GETTOPINDEX: return With(window, [](SList& list) -> LRESULT { return list.top; });
    case LB_SETTOPINDEX: {
      const bool ok = With(window, [&](SList& list) {
        // The maximum with 1 lets index 0 pass on an empty list, so a caller can always go back to
        // the top.
        if (index < 0 || index >= std::max<int>(1, static_cast<int>(list.items.size()))) return false;
        list.top = index;
        return true;
      });
      if (ok) Changed(window);
      return ok ? LB_OKAY : LB_ERR;
    }
    case LB_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return LB_ERR;
      RECT client{};
      GetClientRect(window, &client);
      return With(window, [&](SList& list) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(list.items.size())) return LB_ERR;
        *rect = RECT{0, (index - list.top) * list.itemHeight, client.right, (index - list.top + 1) * list.itemHeight};
        return 1;
      });
    }
    case LB_SETITEMHEIGHT:
      // Zero must stay out because the height is used as a divisor when a point is turned into an
      // item.
      if (lParam <= 0 || lParam > 255) return LB_ERR;
      With(window, [&](SList& list) { list.itemHeight = static_cast<int>(lParam); });
      Changed(window);
      return 0;
    case LB_GETITEMHEIGHT: return With(window, [](SList& list) -> LRESULT { return list.itemHeight; });
    case LB_SETCARETINDEX:
      With(window, [&](SList& list) { list.current = index; });
      return 0;
    case LB_GETCARETINDEX: return With(window, [](SList& list) -> LRESULT { return list.current; });
    case LB_ITEMFROMPOINT: {
      // The item nearest the point (low word) and 1 in the high word when
      // the point lies outside the items.
      const LONG y = GET_Y_LPARAM(lParam);
      RECT client{};
      GetClientRect(window, &client);
      return With(window, [&](SList& list) -> LRESULT {
        const int count = static_cast<int>(list.items.size());
        if (count == 0) return MAKELONG(0, 1);
        // A point above the window counts as the first visible row.
        int item = list.top + static_cast<int>(std::max<LONG>(y, 0) / list.itemHeight);
        bool outside = y < 0 || y >= client.bottom || GET_X_LPARAM(lParam) < 0 || GET_X_LPARAM(lParam) >= client.right;
        // Below the last item the last one is given: with 4 items of height 16, top 0 and y = 100
        // the row would be 6, so the answer is item 3 with the high word set.
        if (item >= count) {
          item = count - 1;
          outside = true;
        }
        return MAKELONG(static_cast<WORD>(item), outside ? 1 : 0);
      });
    }
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      // wParam of a mouse message already holds the MK_SHIFT and MK_CONTROL bits that UserSelects
      // expects.
      UserSelects(window, ItemAt(window, GET_Y_LPARAM(lParam)), wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      // A double click below the last item says nothing to the parent.
      if (ItemAt(window, GET_Y_LPARAM(lParam)) >= 0) ListNotify(window, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      const int current = With(window, [](SList& list) { return list.current; });
      const int count = With(window, [](SList& list) { return static_cast<int>(list.items.size()); });
      int next = current;
      // Without a selection current is -1, and both Up and Down lead to item 0. The limits keep
      // the ends from wrapping around.
      if (wParam == VK_UP) next = std::max(0, current - 1);
      if (wParam == VK_DOWN) next = std::min(count - 1, current + 1);
      if (wParam == VK_HOME) next = 0;
      if (wParam == VK_END) next = count - 1;
      // On an empty list Down and End give -1 and stop here; Home gives 0, which UserSelects
      // refuses.
      if (next != current && next >= 0) {
        WPARAM keys = 0;
        if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
        UserSelects(window, next, keys);
      }
      return 0;
    }
    case WM_SETFOCUS: ListNotify(window, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: ListNotify(window, LBN_KILLFOCUS); return 0;
    // PaintList fills the whole client area itself, so erasing is reported as done, which avoids
    // flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: PaintList(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Combo boxes.

// Shows the selected item's text as the window text.
void ShowSelection(HWND window) {
  // Without a valid selection the field becomes empty. The text is copied out under the lock,
  // since the list may change once it is released.
  const std::string text = With(window, [](SList& list) {
    return list.current >= 0 && list.current < static_cast<int>(list.items.size())
               ? list.items[static_cast<size_t>(list.current)].text
               : std::string();
  });
  XxxStoreWindowText(window, text.c_str());
  Changed(window);
}

// The open list: a pop-up below the field as wide as the box, as high as
// its items (at most the height the box was made with, less the field).
void OpenDropList(HWND window) {
  // The field on the screen.
  RECT field{};
  GetWindowRect(window, &field);
  const auto [count, itemHeight, room] = With(window, [](SList& list) {
    return std::tuple<int, int, LONG>{static_cast<int>(list.items.size()), list.itemHeight, list.droppedHeight - kFieldHeight};
  });
  // At least one row, at most the room left below the field. A box made 100 high has 79 left, so
  // five items of 16 (80) are cut to 79; a box made 21 high still shows one row.
  const LONG height = std::max<LONG>(itemHeight, std::min<LONG>(static_cast<LONG>(std::max(count, 1)) * itemHeight,
                                                                 std::max<LONG>(room, itemHeight)));
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | WS_BORDER, field.left,
                               field.bottom, field.right - field.left, height, window, nullptr, nullptr, nullptr);
  if (popup == nullptr) return;
  // Set only after creation, so the pop-up sees no combo during the messages of its creation;
  // DropListProc checks for that.
  SetWindowLongPtrA(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  With(window, [&](SList& list) {
    list.dropList = popup;
    // The selection in view.
    const int visible = std::max<int>(1, static_cast<int>(height / std::max(1, list.itemHeight)));
    // Scrolls so that the selection is the last visible row, but not past either end: with item 9
    // of 10 selected and 5 rows visible, top becomes 5. Without a selection it is 0.
    list.top = std::clamp(list.current - visible + 1, 0, std::max(0, static_cast<int>(list.items.size()) - visible));
  });
  // Shown without activation, so the focus stays on the combo; losing it would close the list
  // again.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
}

// Opens or closes the list with all its notifications. accept matters only when closing: false
// puts back the selection from before the list was opened.
void Drop(HWND window, bool open, bool accept) {
  const bool was = With(window, [](SList& list) { return list.dropped; });
  // A repeated request does nothing, so losing the focus with a closed list sends no closing
  // notifications.
  if (was == open) return;
  if (open) {
    // Comes before the list is built, so a parent that fills the box in answer to it gets the
    // right number of rows.
    XxxNotifyParent(window, CBN_DROPDOWN);
    With(window, [](SList& list) {
      list.dropped = true;
      list.droppedFrom = list.current;
    });
    OpenDropList(window);
  } else {
    // The handle is cleared before the window is destroyed, so the record never points to a dead
    // pop-up.
    HWND popup = With(window, [](SList& list) { return std::exchange(list.dropList, nullptr); });
    if (popup != nullptr) DestroyWindow(popup);
    const bool changed = With(window, [&](SList& list) {
      list.dropped = false;
      // Escape after moving from item 2 to 5 returns to 2, and ShowSelection then puts the old
      // text back in the field.
      if (!accept && list.current != list.droppedFrom) {
        list.current = list.droppedFrom;
        return true;
      }
      return false;
    });
    if (changed) ShowSelection(window);
    XxxNotifyParent(window, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    XxxNotifyParent(window, CBN_CLOSEUP);
  }
  Changed(window);
}

void PaintCombo(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  const SList list = With(window, [](SList& l) { return l; });
  RECT client{};
  GetClientRect(window, &client);
  RECT field{client.left, client.top, client.right - 16, client.bottom};
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  RECT button{client.right - 18, client.top + 2, client.right - 2, client.bottom - 2};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN | (list.dropped ? DFCS_PUSHED : 0));
  // The field shows the window text and not the selected item, because a CBS_DROPDOWN box may hold
  // text the user typed.
  const int length = GetWindowTextLengthA(window);
  // One character more for the terminator that GetWindowTextA writes; the resize below takes it
  // off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  SelectObject(dc, FontOf(list));
  SetBkMode(dc, TRANSPARENT);
  const bool focused = GetFocus() == window;
  RECT label{field.left + 3, field.top + 2, field.right, field.bottom - 2};
  // The two low style bits hold the kind of combo box. Only the kind without typing shows the
  // focus by highlighting its field.
  if (focused && (Style(window) & 0x3u) == CBS_DROPDOWNLIST) {
    FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  DrawTextA(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  EndPaint(window, &paint);
}

// Up and Down by the user: CBN_SELCHANGE when the selection moved.
void ComboStep(HWND window, int step) {
  const bool changed = With(window, [&](SList& list) {
    const int count = static_cast<int>(list.items.size());
    if (count == 0) return false;
    // From no selection (-1) a step either way gives item 0. At the ends the clamp gives the same
    // item again, so nothing is reported.
    const int next = std::clamp(list.current + step, 0, count - 1);
    return SelectOne(list, next);
  });
  if (!changed) return;
  ShowSelection(window);
  XxxNotifyParent(window, CBN_SELCHANGE);
}

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ItemMessage(window, message, wParam, lParam, true, &result)) return result;
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  const bool dropDown = (Style(window) & 0x3u) == CBS_DROPDOWN;
  switch (message) {
    case WM_CREATE: {
      // The window's height is the field's; the height given is the open
      // list's.
      RECT rect{};
      GetClientRect(window, &rect);
      // Must be stored before the window is shrunk below, as the original height is known only
      // here. A box made 100 high keeps 100 for its list and becomes a field of 21.
      With(window, [&](SList& list) { list.droppedHeight = rect.bottom; });
      if ((Style(window) & 0x3u) != CBS_SIMPLE && rect.bottom > kFieldHeight) {
        SetWindowPos(window, nullptr, 0, 0, rect.right, kFieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // While the list is open it takes Enter and Escape.
      if (With(window, [](SList& list) { return list.dropped; })) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case CB_SETCURSEL: {
      const bool ok = With(window, [&](SList& list) {
        // An invalid index clears the selection instead of keeping the old one. A valid request
        // for -1 clears it too and also answers CB_ERR.
        if (index >= static_cast<int>(list.items.size()) || index < -1) {
          list.current = -1;
          return false;
        }
        list.current = index;
        return true;
      });
      ShowSelection(window);
      return ok && index >= 0 ? index : CB_ERR;
    }
    case CB_GETCURSEL: return With(window, [](SList& list) -> LRESULT { return list.current; });
    case CB_SELECTSTRING: {
      const std::string text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
      const LRESULT found = With(window, [&](SList& list) -> LRESULT {
        const int at = Find(list, index, text, false);
        if (at >= 0) list.current = at;
        return at;
      });
      if (found >= 0) ShowSelection(window);
      return found >= 0 ? found : CB_ERR;
    }
    case CB_SHOWDROPDOWN: Drop(window, wParam != 0, true); return TRUE;
    case CB_GETDROPPEDSTATE: return With(window, [](SList& list) { return list.dropped; }) ? TRUE : FALSE;
    case CB_SETEXTENDEDUI:
      With(window, [&](SList& list) { list.extendedUi = wParam != 0; });
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return With(window, [](SList& list) { return list.extendedUi; }) ? TRUE : FALSE;
    case CB_SETITEMHEIGHT:
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      With(window, [&](SList& list) { list.itemHeight = static_cast<int>(lParam); });
      return 0;
    case CB_GETITEMHEIGHT: return With(window, [](SList& list) -> LRESULT { return list.itemHeight; });
    case CB_LIMITTEXT:
      With(window, [&](SList& list) { list.limit = static_cast<size_t>(wParam); });
      return TRUE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return CB_ERR;
      GetWindowRect(window, rect);
      // The rectangle covers the field and the open list together, whether or not the list is
      // open, and is never lower than the field.
      rect->bottom = rect->top + std::max<LONG>(With(window, [](SList& list) { return list.droppedHeight; }), kFieldHeight);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      // A click on the field toggles the list; closing it this way keeps the selection.
      Drop(window, !With(window, [](SList& list) { return list.dropped; }), true);
      return 0;
    case WM_LBUTTONDBLCLK: XxxNotifyParent(window, CBN_DBLCLK); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool dropped = With(window, [](SList& list) { return list.dropped; });
      const bool extended = With(window, [](SList& list) { return list.extendedUi; });
      const bool alt = GetKeyState(VK_MENU) < 0;
      // F4 and Alt+Down toggle the list. With the extended interface plain Down opens it too, but
      // once it is open Down moves the selection as usual.
      if (wParam == VK_F4 || (wParam == VK_DOWN && (alt || (extended && !dropped)))) {
        Drop(window, !dropped, true);
        return 0;
      }
      if (wParam == VK_UP && alt && dropped) {
        Drop(window, false, true);
        return 0;
      }
      if (wParam == VK_RETURN && dropped) {
        Drop(window, false, true);
        return 0;
      }
      // The only key that closes the list without accepting, which restores the earlier selection.
      if (wParam == VK_ESCAPE && dropped) {
        Drop(window, false, false);
        return 0;
      }
      // Works with the list open or closed; the parent hears of each step at once, not only when
      // the list closes.
      if (wParam == VK_UP) ComboStep(window, -1);
      if (wParam == VK_DOWN) ComboStep(window, 1);
      // Other Alt combinations still need the default handling, such as opening a menu.
      if (message == WM_SYSKEYDOWN) return DefWindowProcA(window, message, wParam, lParam);
      return 0;
    }
    case WM_CHAR: {
      // Only CBS_DROPDOWN takes typed text here; the other kinds swallow the character.
      if (!dropDown) return 0;
      const auto character = static_cast<unsigned char>(wParam);
      int length = GetWindowTextLengthA(window);
      std::string text(static_cast<size_t>(length) + 1, '\0');
      GetWindowTextA(window, text.data(), length + 1);
      text.resize(static_cast<size_t>(length));
      if (character == 8) {
        // Backspace in an empty field changes nothing, so no notification is sent.
        if (text.empty()) return 0;
        text.pop_back();
      } else if (character >= 0x20 && character != 0x7F) {
        const size_t limit = With(window, [](SList& list) { return list.limit; });
        // The limit applies to typing alone: a selected item's longer text stays whole, but
        // nothing can be added to it.
        if (limit != 0 && text.size() >= limit) return 0;
        text += static_cast<char>(character);
      } else {
        return 0;
      }
      XxxStoreWindowText(window, text.c_str());
      // The parent hears once before the repaint is requested and once after it; both come after
      // the new text is stored.
      XxxNotifyParent(window, CBN_EDITUPDATE);
      Changed(window);
      XxxNotifyParent(window, CBN_EDITCHANGE);
      return 0;
    }
    case WM_SETFOCUS: Changed(window); XxxNotifyParent(window, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // The list must not stay open without the focus. It closes before the parent hears that the
      // focus is gone, and the selection is kept.
      Drop(window, false, true);
      Changed(window);
      XxxNotifyParent(window, CBN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: PaintCombo(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The open list of a combo box: it shows the box's items from the box's
// top index and takes the user's choice; the state stays the box's.
LRESULT DropListProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until OpenDropList has stored it, and the combo may be gone later, so it is checked
  // before each use.
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrA(popup, GWLP_USERDATA));
  switch (message) {
    // A click must not activate the pop-up: the combo would lose the focus and destroy the list
    // before the button is released.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
      if (combo == nullptr || !IsWindow(combo)) return 0;
      const int index = With(combo, [&](SList& list) {
        const LONG y = GET_Y_LPARAM(lParam);
        // Hit testing uses the combo's top and height, the same values the painting below uses, so
        // the item chosen is the one seen.
        const int at = y < 0 ? -1 : list.top + static_cast<int>(y / std::max(1, list.itemHeight));
        return at < static_cast<int>(list.items.size()) ? at : -1;
      });
      // A release outside the items leaves the list open.
      if (index < 0) return 0;
      const bool changed = With(combo, [&](SList& list) { return SelectOne(list, index); });
      // The text and CBN_SELCHANGE come first, so a parent sees the new selection before the list
      // reports that it closed. Choosing the item already selected only closes the list.
      if (changed) {
        ShowSelection(combo);
        XxxNotifyParent(combo, CBN_SELCHANGE);
      }
      // This destroys the pop-up whose message is being handled, so nothing after it may use the
      // window.
      Drop(combo, false, true);
      return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(popup, &paint);
      if (dc == nullptr) return 0;
      RECT client{};
      GetClientRect(popup, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      if (combo != nullptr && IsWindow(combo)) {
        // A copy again, so that the drawing calls run without the lock.
        const SList list = With(combo, [](SList& l) { return l; });
        SelectObject(dc, FontOf(list));
        SetBkMode(dc, TRANSPARENT);
        for (int i = list.top; i < static_cast<int>(list.items.size()); ++i) {
          RECT row{0, (i - list.top) * list.itemHeight, client.right, (i - list.top + 1) * list.itemHeight};
          if (row.top >= client.bottom) break;
          const bool selected = i == list.current;
          if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
          RECT label{row.left + 2, row.top, row.right, row.bottom};
          DrawTextA(dc, list.items[static_cast<size_t>(i)].text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
      }
      // Reached even when the combo is gone; ending the paint marks the area as drawn, and without
      // it WM_PAINT would keep coming.
      EndPaint(popup, &paint);
      return 0;
    }
    default: return DefWindowProcA(popup, message, wParam, lParam);
  }
}

void RegisterOne(const char* name, WNDPROC proc) {
  WNDCLASSA cls{};
  // Without CS_DBLCLKS a window gets no WM_LBUTTONDBLCLK, on which the double-click notifications
  // of both boxes depend.
  cls.style = CS_DBLCLKS | CS_PARENTDC;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = name;
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}

}  // namespace lists
}  // namespace

// Must run before the first such window is made. "ComboLBox" is needed as well, since OpenDropList
// creates its pop-up by that name.
void XxxRegisterListControlClasses() {
  lists::RegisterOne("ListBox", lists::ListBoxProc);
  lists::RegisterOne("ComboBox", lists::ComboBoxProc);
  lists::RegisterOne("ComboLBox", lists::DropListProc);
}
