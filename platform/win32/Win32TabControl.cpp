/*
 * Runs a tab control as one window procedure over a record per window. TabProc reads or changes
 * the window's STabs through With, then calls Changed to report the change and request a repaint.
 * Tab rectangles are not stored: Rects works them out again for painting, hit testing and
 * rectangle queries. Clicks and arrow keys go through UserSelects, whose first notification can
 * refuse the change, while TCM_SETCURSEL selects without notifying. Drawing and notifications run
 * outside With, on copied values. WM_NCDESTROY drops the record.
 */
#include "platform/win32/Win32TabControl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win32/Win32ControlStates.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace tabs {

// Space above the row and left of the first tab; Paint uses it up when it enlarges the selected
// tab by 2.
constexpr LONG kRowInset = 2;
constexpr LONG kDisplayInset = 4;

struct STab {
  std::string text;
  // Index into the image list; a negative value means no image, and no room is kept for one.
  int image = -1;
  LPARAM data = 0;
  DWORD state = 0;
};

// current and focus are indexes into items, or -1 for none, so code that inserts or removes items
// must shift both. The image list and the font are borrowed: they are stored and handed back but
// not destroyed here, and must outlive their use by the control.
struct STabs {
  std::vector<STab> items;
  int current = -1;
  int focus = -1;
  int width = 0;  // the item size; 0: from the contents
  int height = 0;
  int padX = 6;
  int padY = 3;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
};

CXxxControlStates<STabs>& States() {
  static auto* states = new CXxxControlStates<STabs>;  // lives until the process ends
  return *states;
}

// The plain auto return type copies what f returns, so a caller whose f returns the whole record
// works on a snapshot.
template <typename F>
auto With(HWND window, F f) {
  return States().With(window, f);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

// Without a set height the row has a constant height; the font is not measured for it.
int RowHeight(const STabs& t) { return t.height > 0 ? t.height : XXX_TAB_HEIGHT; }

// Every tab's rectangle, in order.
std::vector<RECT> Rects(HWND window, const STabs& t) {
  std::vector<RECT> rects;
  // A set width counts only together with TCS_FIXEDWIDTH; otherwise each tab is measured.
  const bool fixed = (Style(window) & TCS_FIXEDWIDTH) != 0 && t.width > 0;
  int imageWidth = 0, imageHeight = 0;
  if (t.images != nullptr) ImageList_GetIconSize(t.images, &imageWidth, &imageHeight);
  HDC dc = fixed ? nullptr : GetDC(window);
  // The same font choice as in Paint, since the measured widths must fit the text drawn there.
  if (dc != nullptr) SelectObject(dc, t.font != nullptr ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  LONG left = kRowInset;
  for (const STab& tab : t.items) {
    LONG width = t.width;
    if (!fixed) {
      SIZE size{};
      if (!tab.text.empty()) GetTextExtentPoint32A(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
      // With text 40 wide, an image 16 wide and a padding of 6, the tab is 40 + 16 + 12 = 68 wide:
      // it spans 2 to 70 and the next one starts at 70. An empty text adds nothing.
      width = size.cx + (tab.image >= 0 ? imageWidth : 0) + 2 * t.padX;
    }
    rects.push_back(RECT{left, kRowInset, left + width, kRowInset + RowHeight(t)});
    left += width;
  }
  if (dc != nullptr) ReleaseDC(window, dc);
  return rects;
}

int HitTest(HWND window, POINT point, UINT* flags) {
  const STabs t = With(window, [](STabs& s) { return s; });
  const std::vector<RECT> rects = Rects(window, t);
  for (size_t i = 0; i < rects.size(); ++i) {
    // PtInRect leaves out the right and bottom edges, so a point on the border of two tabs belongs
    // to the right one.
    if (PtInRect(&rects[i], point) != FALSE) {
      if (flags != nullptr) *flags = TCHT_ONITEMLABEL;
      return static_cast<int>(i);
    }
  }
  if (flags != nullptr) *flags = TCHT_NOWHERE;
  return -1;
}

// A change asked for by the user: TCN_SELCHANGING may refuse it.
void UserSelects(HWND window, int index) {
  const auto [current, count] = With(window, [](STabs& t) { return std::pair<int, int>{t.current, static_cast<int>(t.items.size())}; });
  // Left on the first tab asks for -1 and Right on the last for count; both stop here without a
  // notification, as do a click beside the tabs and one on the current tab.
  if (index < 0 || index >= count || index == current) return;
  NMHDR note{};
  if (XxxSendNotify(window, &note, TCN_SELCHANGING) != 0) return;
  With(window, [&](STabs& t) {
    // Checked again because the handler of TCN_SELCHANGING may have removed tabs in the meantime.
    if (index < static_cast<int>(t.items.size())) t.current = t.focus = index;
  });
  Changed(window);
  // Sent after the update, so that a handler asking TCM_GETCURSEL gets the new tab.
  XxxSendNotify(window, &note, TCN_SELCHANGE);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // A snapshot keeps items and rectangles in step even if a WM_DRAWITEM handler changes the tabs
  // during the loop.
  const STabs t = With(window, [](STabs& s) { return s; });
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  RECT frame{client.left, kRowInset + RowHeight(t), client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  SelectObject(dc, t.font != nullptr ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const std::vector<RECT> rects = Rects(window, t);
  HWND parent = GetParent(window);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT rect = rects[i];
    const bool selected = static_cast<int>(i) == t.current;
    // The selected tab grows by 2 to the left, right and top: a tab from 2 to 70 with its top at 2
    // is drawn from 0 to 72 with its top at 0.
    if (selected) InflateRect(&rect, 2, 0), rect.top -= 2;
    if ((Style(window) & TCS_OWNERDRAWFIXED) != 0 && parent != nullptr) {
      // The parent draws the whole tab, edge and text included, and recognises it by its index and
      // the lParam stored with it. Without a parent the normal drawing below is used.
      DRAWITEMSTRUCT drawing{ODT_TAB, static_cast<UINT>(GetDlgCtrlID(window)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                             selected ? ODS_SELECTED : 0u, window, dc, rect, static_cast<ULONG_PTR>(t.items[i].data)};
      SendMessageA(parent, WM_DRAWITEM, drawing.CtlID, reinterpret_cast<LPARAM>(&drawing));
      continue;
    }
    RECT edge = rect;
    // The bottom edge is left out so that the tab opens onto the page frame drawn before;
    // BF_MIDDLE fills the inside.
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_MIDDLE);
    LONG x = rect.left + t.padX;
    if (t.images != nullptr && t.items[i].image >= 0) {
      int w = 0, h = 0;
      ImageList_GetIconSize(t.images, &w, &h);
      ImageList_Draw(t.images, t.items[i].image, dc, x, rect.top + (rect.bottom - rect.top - h) / 2, ILD_TRANSPARENT);
      x += w;
    }
    RECT label{x, rect.top, rect.right - t.padX, rect.bottom};
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    DrawTextA(dc, t.items[i].text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(window, &paint);
}

// Changes just the fields named in the mask, so TCM_SETITEMA can update one and keep the rest; a
// null text empties it. State bits merge: state 5 with state mask 3 and new state 2 becomes 4 | 2
// = 6.
void Store(STab& tab, const TCITEMA& item) {
  if ((item.mask & TCIF_TEXT) != 0) tab.text = item.pszText != nullptr ? item.pszText : "";
  if ((item.mask & TCIF_IMAGE) != 0) tab.image = item.iImage;
  if ((item.mask & TCIF_PARAM) != 0) tab.data = item.lParam;
  if ((item.mask & TCIF_STATE) != 0) tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A wParam of -1 becomes the int -1 and fails the range checks below. Messages that use wParam
  // for something else ignore this value.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case WM_NCDESTROY: {
      States().Forget(window);
      return 0;
    }
    case TCM_GETITEMCOUNT: return With(window, [](STabs& t) { return static_cast<LRESULT>(t.items.size()); });
    case TCM_INSERTITEMA: {
      const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (item == nullptr || index < 0) return -1;
      const LRESULT at = With(window, [&](STabs& t) {
        // An index past the end appends the tab; the place actually used is the answer.
        const int place = std::min(index, static_cast<int>(t.items.size()));
        STab tab;
        Store(tab, *item);
        t.items.insert(t.items.begin() + place, tab);
        // Keeps the same tab selected: with current 1, inserting at 0 or 1 moves it to 2, while
        // inserting at 2 leaves it at 1.
        if (t.current >= place) ++t.current;
        if (t.current < 0) t.current = 0;  // the first tab is the current one
        if (t.focus >= place) ++t.focus;
        return static_cast<LRESULT>(place);
      });
      Changed(window);
      return at;
    }
    case TCM_DELETEITEM: {
      const bool ok = With(window, [&](STabs& t) {
        if (index < 0 || index >= static_cast<int>(t.items.size())) return false;
        t.items.erase(t.items.begin() + index);
        // Deleting the current tab leaves none selected, and no neighbour takes over. Deleting an
        // earlier one shifts the index: current 2 becomes 1 when tab 0 goes. The -1 set here is
        // below any valid index, so the next line leaves it alone.
        if (t.current == index) t.current = -1;
        if (t.current > index) --t.current;
        if (t.focus == index) t.focus = -1;
        if (t.focus > index) --t.focus;
        return true;
      });
      if (ok) Changed(window);
      return ok ? TRUE : FALSE;
    }
    case TCM_DELETEALLITEMS:
      With(window, [](STabs& t) {
        t.items.clear();
        t.current = t.focus = -1;
      });
      Changed(window);
      return TRUE;
    case TCM_GETITEMA: {
      auto* item = reinterpret_cast<TCITEMA*>(lParam);
      if (item == nullptr) return FALSE;
      return With(window, [&](STabs& t) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(t.items.size())) return FALSE;
        const STab& tab = t.items[static_cast<size_t>(index)];
        if ((item->mask & TCIF_IMAGE) != 0) item->iImage = tab.image;
        if ((item->mask & TCIF_PARAM) != 0) item->lParam = tab.data;
        if ((item->mask & TCIF_STATE) != 0) item->dwState = tab.state & item->dwStateMask;
        if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
          // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and a 0.
          const size_t n = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax) - 1);
          std::memcpy(item->pszText, tab.text.data(), n);
          item->pszText[n] = '\0';
        }
        return TRUE;
      });
    }
    case TCM_SETITEMA: {
      const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
      if (item == nullptr) return FALSE;
      const bool ok = With(window, [&](STabs& t) {
        if (index < 0 || index >= static_cast<int>(t.items.size())) return false;
        Store(t.items[static_cast<size_t>(index)], *item);
        return true;
      });
      if (ok) Changed(window);
      return ok ? TRUE : FALSE;
    }
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      const STabs t = With(window, [](STabs& s) { return s; });
      const std::vector<RECT> rects = Rects(window, t);
      if (index < 0 || index >= static_cast<int>(rects.size())) return FALSE;
      *rect = rects[static_cast<size_t>(index)];
      return TRUE;
    }
    case TCM_GETCURSEL: return With(window, [](STabs& t) -> LRESULT { return t.current; });
    case TCM_SETCURSEL: {
      const LRESULT previous = With(window, [&](STabs& t) -> LRESULT {
        // An index out of range keeps the selection and answers -1, the same answer as when no tab
        // was current before.
        if (index < 0 || index >= static_cast<int>(t.items.size())) return -1;
        const int old = t.current;
        t.current = t.focus = index;
        return old;
      });
      if (previous >= -1 && index >= 0) Changed(window);
      return previous;
    }
    case TCM_GETCURFOCUS: return With(window, [](STabs& t) -> LRESULT { return t.focus; });
    case TCM_SETCURFOCUS:
      With(window, [&](STabs& t) {
        // Moves the focus index alone; the current tab stays selected.
        if (index >= 0 && index < static_cast<int>(t.items.size())) t.focus = index;
      });
      return 0;
    case TCM_HITTEST: {
      auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      return HitTest(window, hit->pt, &hit->flags);
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return 0;
      // With a row height of 20 this is 20 + 2 + 4 = 26. A wParam of 0 turns the window rectangle
      // 0, 0, 200, 100 into the display area 4, 26, 196, 96; any other value reverses the signs
      // and leads back from the area to the window.
      const LONG row = RowHeight(With(window, [](STabs& t) { return t; })) + kRowInset + kDisplayInset;
      const LONG sign = wParam != 0 ? -1 : 1;
      rect->left += sign * kDisplayInset;
      rect->right -= sign * kDisplayInset;
      rect->bottom -= sign * kDisplayInset;
      rect->top += sign * row;
      return 0;
    }
    case TCM_SETITEMSIZE: {
      const LRESULT previous = With(window, [&](STabs& t) {
        // Reports the height in effect, so a caller gets the default height even if none was set.
        const LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(t.width), static_cast<WORD>(RowHeight(t))));
        // The halves are read as signed 16-bit numbers: 0xFFFF is -1 and becomes 0, which returns
        // to measured widths. A height of 0 or less keeps the earlier one.
        t.width = std::max(0, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))));
        const int height = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        if (height > 0) t.height = height;
        return old;
      });
      Changed(window);
      return previous;
    }
    case TCM_SETPADDING:
      With(window, [&](STabs& t) {
        t.padX = std::max(0, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))));
        t.padY = std::max(0, static_cast<int>(static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))));
      });
      Changed(window);
      return 0;
    // Rects lays the tabs out side by side without wrapping, so there is just one row.
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETIMAGELIST: {
      const HIMAGELIST previous = With(window, [&](STabs& t) { return std::exchange(t.images, reinterpret_cast<HIMAGELIST>(lParam)); });
      Changed(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(With(window, [](STabs& t) { return t.images; }));
    case WM_SETFONT:
      With(window, [&](STabs& t) { t.font = reinterpret_cast<HFONT>(wParam); });
      // lParam says whether the caller wants a redraw at once; the font is kept either way.
      if (lParam != 0) Changed(window);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(With(window, [](STabs& t) { return t.font; }));
    // Keeps a dialog's keyboard navigation from taking the arrow keys, which WM_KEYDOWN below
    // needs to change tabs.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      // TCS_FOCUSNEVER stops a click from taking the keyboard focus, but the tab is selected all
      // the same.
      if ((Style(window) & TCS_FOCUSNEVER) == 0 && GetFocus() != window) SetFocus(window);
      UserSelects(window, HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr));
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR note{};
      // A result other than 0 means that the notification was handled, and default processing is
      // skipped.
      if (XxxSendNotify(window, &note, NM_RCLICK) == 0) return DefWindowProcA(window, message, wParam, lParam);
      return 0;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN note{};
      note.wVKey = static_cast<WORD>(wParam);
      note.flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      XxxSendNotify(window, &note.hdr, TCN_KEYDOWN);
      // Read after TCN_KEYDOWN went out, because its handler may have changed the selection.
      const int current = With(window, [](STabs& t) { return t.current; });
      if (wParam == VK_LEFT) UserSelects(window, current - 1);
      if (wParam == VK_RIGHT) UserSelects(window, current + 1);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Changed(window); return 0;
    // Paint fills the whole client area itself, so erasing it first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace tabs
}  // namespace

void XxxRegisterTabControlClass() {
  WNDCLASSA cls{};
  // With this style the second press of a double click arrives as WM_LBUTTONDBLCLK, which TabProc
  // passes to DefWindowProcA.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = tabs::TabProc;
  cls.lpszClassName = "SysTabControl32";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
