/*
 * Keeps a header control's items, their left-to-right order and the state of the mouse gesture in
 * a record per window, and answers the control's messages from it. HeaderProc is the centre: HDM_
 * messages read or edit the record, mouse messages drive a press, a divider resize, an item drag
 * or hot tracking, and Paint draws a copy of the record. The parent is asked through Notify before
 * a change takes effect in a gesture or in HDM_SETITEMA, and its handler may send messages back to
 * this window, so indexes are checked again after some notifications.
 */
#include "platform/win32/Win32HeaderControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32ControlStates.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {
namespace header {

// Reach on each side of the edge: an item ending at x = 100 has its divider from 96 to 103.
constexpr LONG kDividerReach = 4;
constexpr LONG kDragDistance = 4;

struct SItem {
  std::string text;
  int width = 0;
  int format = HDF_LEFT | HDF_STRING;
  LPARAM data = 0;
  int image = 0;
  HBITMAP bitmap = nullptr;
};

// The order holds each index of items exactly once; inserting, deleting and HDM_SETORDERARRAY all
// keep it so, and the layout loops index items by it without a check. A value of -1 in pressed,
// tracking, dragging or hot means none.
struct SHeader {
  std::vector<SItem> items;
  std::vector<int> order;  // the items' indexes from the left
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  int pressed = -1;   // an item pressed and not yet released
  int tracking = -1;  // the item whose divider is dragged
  LONG trackFrom = 0;  // where the drag started
  int trackWidth = 0;  // the width when it started
  POINT pressPoint{0, 0};  // where the press on an item was
  int dragging = -1;       // the item dragged to another place
  bool dragRefused = false;  // the parent refused this press's drag
  int hot = -1;            // HDS_HOTTRACK: the item under the cursor
};

CXxxControlStates<SHeader>& States() {
  static auto* states = new CXxxControlStates<SHeader>;  // lives until the process ends
  return *states;
}

// Runs f on the window's record and returns its result. The callbacks in this code send no
// messages; notifications and repaints come after With has returned.
template <typename F>
auto With(HWND window, F f) {
  return States().With(window, f);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

// The inverse of reading the order: with order {2, 0, 1}, item 0 is at place 1. An index that is
// not there gives -1.
int PlaceOf(const SHeader& header, int index) {
  const auto at = std::find(header.order.begin(), header.order.end(), index);
  return at != header.order.end() ? static_cast<int>(at - header.order.begin()) : -1;
}

// Adds up the widths of the items before this one in the order. With widths 50, 30, 20 and order
// {2, 0, 1}, item 1 spans 70 to 100. The index must be valid, as it is used unchecked.
RECT ItemRect(const SHeader& header, int index, LONG height) {
  LONG left = 0;
  for (int i : header.order) {
    if (i == index) break;
    left += header.items[static_cast<size_t>(i)].width;
  }
  return RECT{left, 0, left + header.items[static_cast<size_t>(index)].width, height};
}

// Moves the item to the place in the order.
void MoveTo(SHeader& header, int index, int place) {
  const int from = PlaceOf(header, index);
  if (from < 0) return;
  // The limit is size - 1, which is the vector's size once the item is erased, so the insert below
  // can reach the very end. Moving item 0 to place 2 in {0, 1, 2} goes through {1, 2} to {1, 2,
  // 0}.
  place = std::clamp(place, 0, static_cast<int>(header.order.size()) - 1);
  header.order.erase(header.order.begin() + from);
  header.order.insert(header.order.begin() + place, index);
}

// The item under x and whether x lies on its divider (the item's right
// edge; at an edge shared by two items the left one's).
HDHITTESTINFO HitTest(const SHeader& header, POINT point, const RECT& client) {
  HDHITTESTINFO hit{point, HHT_NOWHERE, -1};
  if (point.y < 0) hit.flags = HHT_ABOVE;
  if (point.y >= client.bottom) hit.flags = HHT_BELOW;
  if (point.x < 0) hit.flags |= HHT_TOLEFT;
  if (hit.flags != HHT_NOWHERE) return hit;
  LONG left = 0;
  for (int i : header.order) {
    const LONG right = left + header.items[static_cast<size_t>(i)].width;
    // Tested before the item's body, so the divider wins where both match; an item no wider than 4
    // pixels is all divider.
    if (point.x >= right - kDividerReach && point.x < right + kDividerReach) {
      // A later item's left part wins only when this one has no width.
      hit.flags = HHT_ONDIVIDER;
      hit.iItem = i;
      return hit;
    }
    if (point.x >= left && point.x < right) {
      hit.flags = HHT_ONHEADER;
      hit.iItem = i;
      return hit;
    }
    left = right;
  }
  // The loop leaves left at the total width. A header without items therefore answers HHT_TORIGHT
  // for a point inside the client area.
  hit.flags = point.x >= left ? HHT_TORIGHT : HHT_NOWHERE;
  return hit;
}

// The place a dragged item takes when dropped at x: that of the item under
// x, the first left of them all, the last right of them all.
int DropPlace(const SHeader& header, LONG x) {
  // Only right edges are compared, so an x left of the header falls into place 0. With widths 50,
  // 30, 20 in order, x = 60 gives 1 and x = 150 gives 2. An empty header gives 0.
  LONG left = 0;
  for (size_t place = 0; place < header.order.size(); ++place) {
    const LONG right = left + header.items[static_cast<size_t>(header.order[place])].width;
    if (x < right) return static_cast<int>(place);
    left = right;
  }
  return std::max(0, static_cast<int>(header.order.size()) - 1);
}

// Takes the lParam of a mouse message: client coordinates as signed words, which can be negative
// while the mouse is captured.
HDHITTESTINFO HitAt(HWND window, LPARAM lParam) {
  RECT client{};
  GetClientRect(window, &client);
  return With(window, [&](SHeader& h) { return HitTest(h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, client); });
}

// Returns the parent's answer; for notifications that can be refused, callers take non-zero as a
// refusal. The record behind changed is passed by pointer, so callers that read it afterwards see
// what the parent wrote there.
LRESULT Notify(HWND window, UINT code, int item, int button = 0, HDITEMA* changed = nullptr) {
  NMHEADERA note{};
  note.iItem = item;
  note.iButton = button;
  note.pitem = changed;
  return XxxSendNotify(window, &note.hdr, code);
}

// Copies the fields the mask names into the item (from the caller's record).
void Store(SItem& item, const HDITEMA& from) {
  if ((from.mask & HDI_WIDTH) != 0) item.width = std::max(from.cxy, 0);
  if ((from.mask & HDI_TEXT) != 0) item.text = from.pszText != nullptr ? from.pszText : "";
  if ((from.mask & HDI_FORMAT) != 0) item.format = from.fmt;
  if ((from.mask & HDI_LPARAM) != 0) item.data = from.lParam;
  if ((from.mask & HDI_IMAGE) != 0) item.image = from.iImage;
  if ((from.mask & HDI_BITMAP) != 0) item.bitmap = from.hbm;
}

// A change of an item's fields, which the parent may refuse.
bool Change(HWND window, int index, HDITEMA change) {
  const bool exists = With(window, [&](SHeader& h) { return index >= 0 && index < static_cast<int>(h.items.size()); });
  if (!exists) return false;
  if (Notify(window, HDN_ITEMCHANGING, index, 0, &change) != 0) return false;
  With(window, [&](SHeader& h) {
    // The parent may have deleted items while it handled the notification, so the earlier check no
    // longer holds.
    if (index >= static_cast<int>(h.items.size())) return;
    Store(h.items[static_cast<size_t>(index)], change);
    if ((change.mask & HDI_ORDER) != 0) MoveTo(h, index, change.iOrder);
  });
  Changed(window);
  Notify(window, HDN_ITEMCHANGED, index, 0, &change);
  return true;
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // Draws from a copy, because an owner-draw parent gets WM_DRAWITEM inside the loop and may
  // change the header meanwhile; the vectors being walked must not move.
  const SHeader header = With(window, [](SHeader& h) { return h; });
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
  SelectObject(dc, header.font != nullptr ? header.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HWND parent = GetParent(window);
  for (int i : header.order) {
    const SItem& item = header.items[static_cast<size_t>(i)];
    RECT rect = ItemRect(header, i, client.bottom);
    // Items are walked from left to right, so once one starts past the client area the rest do
    // too.
    if (rect.left >= client.right) break;
    if ((item.format & HDF_OWNERDRAW) != 0 && parent != nullptr) {
      const UINT state = (header.pressed == i ? ODS_SELECTED : 0u) | (header.hot == i ? ODS_HOTLIGHT : 0u);
      DRAWITEMSTRUCT drawing{ODT_HEADER, static_cast<UINT>(GetDlgCtrlID(window)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                             state, window, dc, rect, static_cast<ULONG_PTR>(item.data)};
      SendMessageA(parent, WM_DRAWITEM, drawing.CtlID, reinterpret_cast<LPARAM>(&drawing));
      continue;
    }
    RECT edge = rect;
    // An item being dragged is drawn raised again, although it is still the pressed one.
    const bool sunken = header.pressed == i && header.dragging < 0 && (Style(window) & HDS_BUTTONS) != 0;
    DrawEdge(dc, &edge, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    RECT label{rect.left + 6, rect.top, rect.right - 6, rect.bottom};
    const UINT align = (item.format & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                       : (item.format & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                        : 0u;
    DrawTextA(dc, item.text.c_str(), -1, &label, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  EndPaint(window, &paint);
}

LRESULT HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Most HDM_ messages pass an index, place or count in wParam. The signed cast keeps a passed -1
  // negative, so the range checks below reject it.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (message) {
    case WM_NCDESTROY: {
      // The last message a window receives, so the record is dropped here.
      States().Forget(window);
      return 0;
    }
    case HDM_GETITEMCOUNT: return With(window, [](SHeader& h) { return static_cast<LRESULT>(h.items.size()); });
    case HDM_INSERTITEMA: {
      const auto* from = reinterpret_cast<const HDITEMA*>(lParam);
      if (from == nullptr || index < 0) return -1;
      const LRESULT at = With(window, [&](SHeader& h) {
        // An index past the end appends: 9 with three items becomes 3, which is also the value
        // returned.
        const int place = std::min(index, static_cast<int>(h.items.size()));
        SItem item;
        Store(item, *from);
        h.items.insert(h.items.begin() + place, item);
        // The later indexes move up one; the new item takes its index's
        // place in the order, or the one it asks for.
        for (int& i : h.order) i += i >= place ? 1 : 0;
        const int orderPlace = (from->mask & HDI_ORDER) != 0 ? from->iOrder : place;
        const int size = static_cast<int>(h.order.size());
        h.order.insert(h.order.begin() + std::clamp(orderPlace, 0, size), place);
        // Keeps the highlight on the same item now that its index has grown.
        if (h.hot >= place) ++h.hot;
        return static_cast<LRESULT>(place);
      });
      Changed(window);
      return at;
    }
    case HDM_DELETEITEM: {
      const bool ok = With(window, [&](SHeader& h) {
        if (index < 0 || index >= static_cast<int>(h.items.size())) return false;
        h.items.erase(h.items.begin() + index);
        // The find succeeds for every valid index because the order holds each one. Deleting item
        // 1 from {2, 1, 0} leaves {2, 0}, which the next line closes up to {1, 0}.
        h.order.erase(std::find(h.order.begin(), h.order.end(), index));
        for (int& i : h.order) i -= i > index ? 1 : 0;
        // These indexes could now name another item or none, so any gesture under way is dropped.
        h.pressed = h.tracking = h.dragging = h.hot = -1;
        return true;
      });
      if (ok) Changed(window);
      return ok ? TRUE : FALSE;
    }
    case HDM_GETITEMA: {
      auto* to = reinterpret_cast<HDITEMA*>(lParam);
      if (to == nullptr) return FALSE;
      return With(window, [&](SHeader& h) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(h.items.size())) return FALSE;
        const SItem& item = h.items[static_cast<size_t>(index)];
        if ((to->mask & HDI_WIDTH) != 0) to->cxy = item.width;
        if ((to->mask & HDI_FORMAT) != 0) to->fmt = item.format;
        if ((to->mask & HDI_LPARAM) != 0) to->lParam = item.data;
        if ((to->mask & HDI_IMAGE) != 0) to->iImage = item.image;
        if ((to->mask & HDI_BITMAP) != 0) to->hbm = item.bitmap;
        if ((to->mask & HDI_ORDER) != 0) to->iOrder = PlaceOf(h, index);
        if ((to->mask & HDI_TEXT) != 0 && to->pszText != nullptr && to->cchTextMax > 0) {
          // One byte is kept for the terminator: a buffer of 8 takes at most 7 characters.
          const size_t n = std::min(item.text.size(), static_cast<size_t>(to->cchTextMax) - 1);
          std::memcpy(to->pszText, item.text.data(), n);
          to->pszText[n] = '\0';
        }
        return TRUE;
      });
    }
    case HDM_SETITEMA: {
      const auto* from = reinterpret_cast<const HDITEMA*>(lParam);
      return from != nullptr && Change(window, index, *from) ? TRUE : FALSE;
    }
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return FALSE;
      RECT* area = layout->prc;
      // A hidden header gets height 0 and so takes nothing from the parent's area. Otherwise an
      // area from 0 to 200 leaves 20 to 200 for the content.
      const LONG height = (Style(window) & HDS_HIDDEN) != 0 ? 0 : XXX_HEADER_HEIGHT;
      *layout->pwpos = WINDOWPOS{window, nullptr, area->left, area->top, area->right - area->left, height, 0};
      area->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      RECT client{};
      GetClientRect(window, &client);
      *hit = With(window, [&](SHeader& h) { return HitTest(h, hit->pt, client); });
      return hit->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      RECT client{};
      GetClientRect(window, &client);
      return With(window, [&](SHeader& h) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(h.items.size())) return FALSE;
        *rect = ItemRect(h, index, client.bottom);
        return TRUE;
      });
    }
    case HDM_ORDERTOINDEX:
      return With(window, [&](SHeader& h) -> LRESULT {
        return index >= 0 && index < static_cast<int>(h.order.size()) ? h.order[static_cast<size_t>(index)] : -1;
      });
    case HDM_GETORDERARRAY: {
      auto* to = reinterpret_cast<int*>(lParam);
      return With(window, [&](SHeader& h) -> LRESULT {
        // The count must match exactly, otherwise nothing is written to the caller's array.
        if (to == nullptr || index != static_cast<int>(h.order.size())) return FALSE;
        std::copy(h.order.begin(), h.order.end(), to);
        return TRUE;
      });
    }
    case HDM_SETORDERARRAY: {
      const auto* from = reinterpret_cast<const int*>(lParam);
      const bool ok = With(window, [&](SHeader& h) {
        const int count = static_cast<int>(h.items.size());
        // Checked before the array is read, since count elements are copied from it next.
        if (from == nullptr || index != count) return false;
        // Each index once.
        std::vector<int> order(from, from + count);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // A valid order sorts to 0, 1, 2 and so on. {2, 0, 1} passes; {0, 0, 2} fails at i = 1,
        // where the sorted value is 0.
        for (int i = 0; i < count; ++i) {
          if (sorted[static_cast<size_t>(i)] != i) return false;
        }
        h.order = order;
        return true;
      });
      if (ok) {
        Changed(window);
      } else {
        SetLastError(ERROR_INVALID_PARAMETER);
      }
      return ok ? TRUE : FALSE;
    }
    case HDM_SETIMAGELIST:
      return reinterpret_cast<LRESULT>(With(window, [&](SHeader& h) { return std::exchange(h.images, reinterpret_cast<HIMAGELIST>(lParam)); }));
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(With(window, [](SHeader& h) { return h.images; }));
    case WM_SETFONT:
      With(window, [&](SHeader& h) { h.font = reinterpret_cast<HFONT>(wParam); });
      // The lParam of WM_SETFONT says whether to redraw at once.
      if (lParam != 0) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(With(window, [](SHeader& h) { return h.font; }));
    case WM_LBUTTONDOWN: {
      const HDHITTESTINFO hit = HitAt(window, lParam);
      // With HDS_NOSIZING a press on a divider falls through and does nothing, as the test for a
      // press below needs HHT_ONHEADER.
      if (hit.flags == HHT_ONDIVIDER && (Style(window) & HDS_NOSIZING) == 0) {
        if (Notify(window, HDN_BEGINTRACK, hit.iItem) != 0) return 0;
        With(window, [&](SHeader& h) {
          h.tracking = hit.iItem;
          // The start position and width stay fixed for the whole resize, so each move computes
          // the width afresh and no error adds up.
          h.trackFrom = GET_X_LPARAM(lParam);
          h.trackWidth = h.items[static_cast<size_t>(hit.iItem)].width;
        });
        // Capture brings in the moves and the release outside the header too, and WM_MOUSEMOVE
        // relies on it to tell a gesture from plain hovering.
        SetCapture(window);
        return 0;
      }
      const bool draggable = (Style(window) & HDS_DRAGDROP) != 0;
      if (hit.flags == HHT_ONHEADER && ((Style(window) & HDS_BUTTONS) != 0 || draggable)) {
        With(window, [&](SHeader& h) {
          h.pressed = hit.iItem;
          h.pressPoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          h.dragRefused = false;
        });
        SetCapture(window);
        Changed(window);
      }
      return 0;
    }
    case WM_MOUSELEAVE: {
      // Repaints only when an item was in fact hot.
      if (With(window, [](SHeader& h) { return std::exchange(h.hot, -1) >= 0; })) Changed(window);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // A snapshot for the decisions below; changes go to the live record s through With.
      const SHeader h = With(window, [](SHeader& s) { return s; });
      if (GetCapture() != window) {
        if ((Style(window) & HDS_HOTTRACK) == 0 || (wParam & (MK_LBUTTON | MK_RBUTTON)) != 0) return 0;
        const HDHITTESTINFO hit = HitAt(window, lParam);
        const int hot = hit.flags == HHT_ONHEADER ? hit.iItem : -1;
        if (hot == h.hot) return 0;
        With(window, [&](SHeader& s) { s.hot = hot; });
        if (hot >= 0) {
          // A leave request is used up once WM_MOUSELEAVE has been sent, so it is made again
          // whenever another item becomes hot.
          TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
          TrackMouseEvent(&track);
        }
        Changed(window);
        return 0;
      }
      if (h.pressed >= 0 && h.dragging < 0 && !h.dragRefused && (Style(window) & HDS_DRAGDROP) != 0) {
        const LONG dx = GET_X_LPARAM(lParam) - h.pressPoint.x, dy = GET_Y_LPARAM(lParam) - h.pressPoint.y;
        // Either axis alone can start the drag: a move of (3, 3) does not, (4, 0) does.
        if (std::abs(dx) < kDragDistance && std::abs(dy) < kDragDistance) return 0;
        if (Notify(window, HDN_BEGINDRAG, h.pressed) != 0) {
          // Refused: the press stays a press (a click only with buttons).
          const bool buttons = (Style(window) & HDS_BUTTONS) != 0;
          With(window, [buttons](SHeader& s) {
            // Keeps the later moves of this press from asking the parent again.
            s.dragRefused = true;
            if (!buttons) s.pressed = -1;
          });
          return 0;
        }
        // From here on moves change nothing, since tracking is -1; the order changes only at the
        // release.
        With(window, [&](SHeader& s) { s.dragging = h.pressed; });
        return 0;
      }
      if (h.tracking < 0) return 0;
      HDITEMA change{};
      change.mask = HDI_WIDTH;
      // An item 80 wide grabbed at x = 100 becomes 110 wide at x = 130; at x = 10 the sum is -10
      // and the width stops at 0.
      change.cxy = std::max(0, h.trackWidth + (GET_X_LPARAM(lParam) - static_cast<int>(h.trackFrom)));
      // Purely vertical moves, or moves beyond the point where the width has reached 0, send no
      // notifications.
      if (change.cxy == h.items[static_cast<size_t>(h.tracking)].width) return 0;
      if (Notify(window, HDN_TRACK, h.tracking, 0, &change) != 0) return 0;
      // Passes on the width as the parent left it in HDN_TRACK; HDN_ITEMCHANGING then gives a
      // second chance to refuse.
      Change(window, h.tracking, change);
      return 0;
    }
    case WM_LBUTTONUP: {
      const SHeader h = With(window, [](SHeader& s) {
        SHeader before = s;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then finds no
        // drag to cancel, and the work below goes on from the copy.
        s.pressed = s.tracking = s.dragging = -1;
        return before;
      });
      if (GetCapture() == window) ReleaseCapture();
      if (h.dragging >= 0) {
        HDITEMA drop{};
        drop.mask = HDI_ORDER;
        drop.iOrder = DropPlace(h, GET_X_LPARAM(lParam));
        // The parent may put another place into drop.iOrder; MoveTo clamps it. A drop on the
        // item's own place moves nothing.
        if (Notify(window, HDN_ENDDRAG, h.dragging, 0, &drop) == 0 && drop.iOrder != PlaceOf(h, h.dragging)) {
          With(window, [&](SHeader& s) {
            if (h.dragging < static_cast<int>(s.items.size())) MoveTo(s, h.dragging, drop.iOrder);
          });
        }
        Changed(window);
        return 0;
      }
      if (h.tracking >= 0) {
        HDITEMA end{};
        end.mask = HDI_WIDTH;
        // Reads the live width rather than working it out from the cursor, since the parent may
        // have refused or altered the last steps. An item deleted meanwhile reports 0.
        end.cxy = With(window, [&](SHeader& s) {
          return h.tracking < static_cast<int>(s.items.size()) ? s.items[static_cast<size_t>(h.tracking)].width : 0;
        });
        Notify(window, HDN_ENDTRACK, h.tracking, 0, &end);
        return 0;
      }
      if (h.pressed >= 0) {
        Changed(window);
        const HDHITTESTINFO hit = HitAt(window, lParam);
        // A click needs the release on the same item's body; letting go on a divider or on another
        // item sends nothing.
        if (hit.flags == HHT_ONHEADER && hit.iItem == h.pressed && (Style(window) & HDS_BUTTONS) != 0) {
          Notify(window, HDN_ITEMCLICK, h.pressed);
        }
      }
      return 0;
    }
    // Arrives in place of the second WM_LBUTTONDOWN, so that press starts no resize or drag and
    // its release sends no click.
    case WM_LBUTTONDBLCLK: {
      const HDHITTESTINFO hit = HitAt(window, lParam);
      if (hit.flags == HHT_ONDIVIDER) Notify(window, HDN_DIVIDERDBLCLICK, hit.iItem);
      if (hit.flags == HHT_ONHEADER) Notify(window, HDN_ITEMDBLCLICK, hit.iItem);
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR note{};
      XxxSendNotify(window, &note, NM_RCLICK);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (With(window, [](SHeader& h) {
            // Read before the reset, so that only an interrupted drag causes a repaint.
            const bool dragging = h.dragging >= 0;
            h.pressed = h.tracking = h.dragging = -1;
            return dragging;
          })) {
        Changed(window);
      }
      return 0;
    case WM_SETCURSOR: {
      POINT point{};
      GetCursorPos(&point);
      ScreenToClient(window, &point);
      // Packs the point the way a mouse message does so that HitAt can unpack it; x = -5 survives
      // the trip through WORD because HitAt reads signed words.
      if (HitAt(window, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))).flags == HHT_ONDIVIDER) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    }
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace header
}  // namespace

void XxxRegisterHeaderClass() {
  WNDCLASSA cls{};
  // Without this style the window would get a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK,
  // and the double click notifications would not be sent.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = header::HeaderProc;
  cls.lpszClassName = "SysHeader32";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
