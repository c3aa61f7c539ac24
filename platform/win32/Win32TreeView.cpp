/*
 * Implements the tree view's window procedure over a process-wide map from window to STree. Items
 * are handles into a hash table of nodes, linked by parent handles and ordered child lists; rows
 * on screen are found by walking the expanded nodes from the roots. One mutex guards every tree,
 * and the parent is notified after it is released, so most operations read state, notify, then
 * look the items up again before changing them. Changes to the rows end in UpdateScrollBar, which
 * limits the top row, and Changed, which asks for a repaint. Painting works on a copy of the tree.
 */
#include "platform/win32/Win32TreeView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32GdiDraw.h"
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
namespace treeview {

constexpr int kDragDistance = 4;
constexpr int kCheckBoxWidth = 16;
constexpr int kTextBuffer = 260;
// The tree's own timer (an id no program picks for its own).
constexpr UINT_PTR kEditTimer = 0x54560002u;

// One item. Its links are handles to look up in STree::nodes, so a node and its entry in the
// parent's children (or in roots) have to be added and removed together.
struct SNode {
  std::string text;
  bool callback = false;
  int image = 0;
  int selectedImage = 0;
  LPARAM data = 0;
  // TVIS_ bits, with the state image's index in bits 12 to 15. In a check box tree index 1 is
  // unchecked and 2 is checked.
  UINT state = 0;
  // Null for a top-level item; TVI_ROOT is turned into null before it gets here.
  HTREEITEM parent = nullptr;
  std::vector<HTREEITEM> children;
};

struct STree {
  std::unordered_map<HTREEITEM, SNode> nodes;
  std::vector<HTREEITEM> roots;
  // Goes together with the TVIS_SELECTED bit of that node. Select changes both, while Insert and
  // SetItem mask the bit out of what the program passes.
  HTREEITEM selected = nullptr;
  HTREEITEM drop = nullptr;
  int top = 0;  // the first visible item's place among the visible items
  int itemHeight = XXX_TREEVIEW_ITEM_HEIGHT;
  int indent = XXX_TREEVIEW_INDENT;
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  HFONT font = nullptr;
  COLORREF background = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  HWND edit = nullptr;
  HTREEITEM editing = nullptr;
  // The item a drag may start from. Null when the press hit a button, a check box or empty space,
  // while pressKeys is set all the same, so the release still counts as a click.
  HTREEITEM pressed = nullptr;
  POINT pressPoint{0, 0};
  WPARAM pressKeys = 0;
  HTREEITEM editOnRelease = nullptr;  // a press on the selected item's label: edit it after its release
  HTREEITEM editPending = nullptr;    // the item whose edit waits for the double-click time
  HTREEITEM hot = nullptr;            // TVS_TRACKSELECT: the item under the cursor
  // The contents' stamp (XxxTreeViewContentStamp): this tree's number among
  // all trees, and how often its items changed.
  unsigned serial = 0;
  unsigned changes = 0;
  bool callbackTexts = false;  // some item ever took its text from the parent
  int visibleCount = -1;       // how many items are visible; -1: to be counted
};

struct SState {
  std::mutex lock;
  std::map<HWND, STree> trees;
  UINT_PTR nextHandle = 0x1000;  // handles are never reused, in any tree
  unsigned nextSerial = 1;
};

SState& State() {
  static auto* state = new SState;  // lives until the process ends
  return *state;
}

// Runs f on the window's tree under the lock and returns its result; the entry is made on first
// use. The mutex is not recursive: f must not call With again, nor send a message that could come
// back to this control. References into the tree must not outlive f.
template <typename F>
auto With(HWND window, F f) {
  SState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return f(state.trees[window]);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

// Calls out of the control, so use it after the lock has been released.
void Changed(HWND window) {
  XxxNotifyRecordChange(window, EXxxRecordChange::ControlState);
  InvalidateRect(window, nullptr, TRUE);
}

// An item inserted, deleted, given a text or data, or the order of some
// children changed (called with the lock held).
void ContentChanged(STree& t) { ++t.changes; }

bool IsRoot(HTREEITEM item) { return item == nullptr || item == TVI_ROOT; }

// Null for a null handle, for TVI_ROOT and for a deleted item. Callers lean on this as their test
// for existence, and look items up again after each note to the parent.
SNode* Find(STree& t, HTREEITEM item) {
  const auto found = t.nodes.find(item);
  return found != t.nodes.end() ? &found->second : nullptr;
}

// Check that parent exists before calling: the index operator would quietly add an empty node for
// an unknown handle.
std::vector<HTREEITEM>& Siblings(STree& t, HTREEITEM parent) {
  return IsRoot(parent) ? t.roots : t.nodes[parent].children;
}

// 0 for a top-level item, 1 for its children and so on.
int Level(STree& t, HTREEITEM item) {
  int level = 0;
  for (SNode* n = Find(t, item); n != nullptr && n->parent != nullptr; n = Find(t, n->parent)) ++level;
  return level;
}

// Appends the items in the order of their rows: an item, then its subtree if expanded, then its
// next sibling.
void CollectVisible(STree& t, const std::vector<HTREEITEM>& items, std::vector<HTREEITEM>* out) {
  for (HTREEITEM item : items) {
    out->push_back(item);
    const SNode& n = t.nodes[item];
    if ((n.state & TVIS_EXPANDED) != 0) CollectVisible(t, n.children, out);
  }
}

std::vector<HTREEITEM> Visible(STree& t) {
  std::vector<HTREEITEM> out;
  CollectVisible(t, t.roots, &out);
  return out;
}

int CountVisible(STree& t, const std::vector<HTREEITEM>& items) {
  int count = 0;
  for (HTREEITEM item : items) {
    ++count;
    const SNode& n = t.nodes[item];
    if ((n.state & TVIS_EXPANDED) != 0) count += CountVisible(t, n.children);
  }
  return count;
}

// The number of visible items, counted again only after a change that may
// show or hide items other than an insertion.
int VisibleCount(STree& t) {
  if (t.visibleCount < 0) t.visibleCount = CountVisible(t, t.roots);
  return t.visibleCount;
}

// Marks the cached count as unknown. Call it wherever rows may appear or vanish and the count is
// not adjusted on the spot, since scroll range and top row both depend on it.
void VisibilityChanged(STree& t) { t.visibleCount = -1; }

// The place among the visible items of an item whose ancestors are all
// expanded (counted without listing them), or -1 when it is not in the tree.
int ShownPlace(STree& t, HTREEITEM item) {
  if (Find(t, item) == nullptr) return -1;
  int place = 0;
  // Climbs from the item to the top level, adding at each step the earlier siblings with their
  // open subtrees, and one for the parent's own row. Take A, expanded with children c1 and c2,
  // followed by B: c2 gets 1 for c1 and 1 for A, so place 2; B gets 1 for A and 2 for its
  // children, so place 3.
  for (HTREEITEM at = item; at != nullptr;) {
    const HTREEITEM parent = Find(t, at)->parent;
    for (HTREEITEM before : Siblings(t, parent)) {
      if (before == at) break;
      ++place;
      const SNode& n = t.nodes[before];
      if ((n.state & TVIS_EXPANDED) != 0) place += CountVisible(t, n.children);
    }
    if (parent != nullptr) ++place;
    at = parent;
  }
  return place;
}

// Whether the children of parent (null: the top level) are visible.
bool ChildrenVisible(STree& t, HTREEITEM parent) {
  // Checks parent itself and everything above it. For null the loop does not run, so the top level
  // counts as visible.
  for (SNode* n = Find(t, parent); n != nullptr; n = Find(t, n->parent)) {
    if ((n->state & TVIS_EXPANDED) == 0) return false;
  }
  return true;
}

// An item with children opened or closed: the visible count changes by
// what shows below it when its own row shows, and not at all when it lies
// in a closed folder (counted from scratch only when unknown).
void OpenedOrClosed(STree& t, const SNode& n) {
  // Expects the node's expanded bit to hold its new value already. An unknown count is left for
  // VisibleCount to work out.
  if (t.visibleCount < 0 || !ChildrenVisible(t, n.parent)) return;
  // Counts open subtrees too: three children, one of them open with two of its own, add or remove
  // 5 rows.
  const int below = CountVisible(t, n.children);
  t.visibleCount += (n.state & TVIS_EXPANDED) != 0 ? below : -below;
}

// Whole rows only: a client area 100 high with items of 16 gives 6. It can be 0 for a very small
// window, so callers that step by pages raise it to 1.
int PerPage(HWND window, const STree& t) {
  RECT client{};
  GetClientRect(window, &client);
  return std::max<int>(0, client.bottom / std::max(1, t.itemHeight));
}

void ClampTop(HWND window, STree& t) {
  const int count = VisibleCount(t);
  // With 20 visible items and 8 a page the top row is at most 12, so no empty space is left below
  // the last item while there is more above.
  t.top = std::clamp(t.top, 0, std::max(0, count - PerPage(window, t)));
}

// Gathers the figures under the lock and sets the bar after it, because showing or hiding a scroll
// bar can resize the client area and bring WM_SIZE back here.
void UpdateScrollBar(HWND window) {
  const auto [count, top, page] = With(window, [&](STree& t) {
    ClampTop(window, t);
    return std::tuple<int, int, int>{VisibleCount(t), t.top, PerPage(window, t)};
  });
  // The range's end is inclusive, hence count - 1; an empty tree gets 0 to 0.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(page), top, 0};
  SetScrollInfo(window, SB_VERT, &info, FALSE);
  // The bar shows while the items are more than a page (its width taken
  // from the client area leaves the page's height as it is).
  if ((Style(window) & TVS_NOSCROLL) == 0) ShowScrollBar(window, SB_VERT, count > page ? TRUE : FALSE);
}

// Takes any row number, also one out of range, and clamps it. When the clamped top equals the old
// one nothing is redrawn, so wheel turns at either end cost no repaint.
void ScrollTo(HWND window, int top) {
  const bool moved = With(window, [&](STree& t) {
    const int before = t.top;
    t.top = top;
    ClampTop(window, t);
    return before != t.top;
  });
  if (!moved) return;
  UpdateScrollBar(window);
  Changed(window);
}

// Where an item's parts lie along its row.
struct SLayout {
  LONG button = 0;  // the button's left edge (the indent before the item)
  LONG check = 0;
  LONG image = 0;
  LONG label = 0;
  LONG labelRight = 0;
};

// Whether top-level items are set in by one indent to make room for their own lines or buttons.
bool RootLines(HWND window) { return (Style(window) & TVS_LINESATROOT) != 0 && (Style(window) & (TVS_HASLINES | TVS_HASBUTTONS)) != 0; }

// The item's state image: the index of its picture in the state list
// (TVIS_STATEIMAGEMASK; 0 shows none).
int StateImageIndex(const SNode& n) { return static_cast<int>((n.state & TVIS_STATEIMAGEMASK) >> 12); }

// The width of the item's state picture: one of the program's state images
// where it gave a list and the item names one, else a check box tree's
// own box.
LONG StateWidth(HWND window, STree& t, HTREEITEM item) {
  // A state image list takes the place of the check boxes altogether: an item with index 0 then
  // gets no width, even in a check box tree.
  if (t.stateImages != nullptr) {
    const SNode* n = Find(t, item);
    if (n == nullptr || StateImageIndex(*n) == 0) return 0;
    int width = 0, height = 0;
    ImageList_GetIconSize(t.stateImages, &width, &height);
    return width;
  }
  return (Style(window) & TVS_CHECKBOXES) != 0 ? kCheckBoxWidth : 0;
}

// The one place where columns are computed; hit tests, painting, item rectangles and the label
// edit all use it and so agree. It runs under the lock, so the caller passes the text in: fetching
// it with ItemText would lock again.
SLayout Layout(HWND window, STree& t, HTREEITEM item, const std::string& text) {
  SLayout l;
  const int level = Level(t, item) + (RootLines(window) ? 1 : 0);
  // Level 2 with root lines and an indent of 20 gives start 60: button at 40, check at 60. A check
  // box of 16 puts the image at 76, an image of 16 the label at 92, and a text 50 wide ends the
  // label at 146.
  const LONG start = static_cast<LONG>(level) * t.indent;
  // Negative for a top-level item without root lines: with an indent of 20 it is -20. Painting
  // skips lines and button in that case.
  l.button = start - t.indent;
  l.check = start;
  l.image = l.check + StateWidth(window, t, item);
  int width = 0, height = 0;
  if (t.images != nullptr) ImageList_GetIconSize(t.images, &width, &height);
  l.label = l.image + width;
  HDC dc = GetDC(window);
  SelectObject(dc, t.font != nullptr ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(window, dc);
  l.labelRight = l.label + size.cx + 4;
  return l;
}

// ---------------------------------------------------------------------------
// Notes to the parent.

TVITEMA Describe(STree& t, HTREEITEM item) {
  // For a null or unknown item just the mask and the handle are filled in, which is how the unused
  // side of a note goes out.
  TVITEMA out{};
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = item;
  if (SNode* n = Find(t, item)) {
    out.state = n->state;
    out.lParam = n->data;
    out.stateMask = 0xFFFFu;
    out.iImage = n->image;
    out.iSelectedImage = n->selectedImage;
  }
  return out;
}

LRESULT NotifyTree(HWND window, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem, POINT at = POINT{0, 0}) {
  NMTREEVIEWA note{};
  note.action = action;
  // Both items are described in one locked step and the note is sent after it, so the parent's
  // handler is free to send messages to the tree.
  With(window, [&](STree& t) {
    note.itemOld = Describe(t, oldItem);
    note.itemNew = Describe(t, newItem);
  });
  note.ptDrag = at;
  return XxxSendNotify(window, &note.hdr, code);
}

// May send TVN_GETDISPINFOA, so it must be called without the lock. An unknown item gives an empty
// string.
std::string ItemText(HWND window, HTREEITEM item) {
  bool callback = false;
  LPARAM data = 0;
  UINT state = 0;
  std::string text;
  const bool exists = With(window, [&](STree& t) {
    SNode* n = Find(t, item);
    if (n == nullptr) return false;
    callback = n->callback;
    text = n->text;
    data = n->data;
    state = n->state;
    return true;
  });
  if (!exists || !callback) return text;
  char buffer[kTextBuffer] = "";
  NMTVDISPINFOA info{};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = item;
  info.item.state = state;
  info.item.lParam = data;
  info.item.pszText = buffer;
  info.item.cchTextMax = kTextBuffer;
  XxxSendNotify(window, &info.hdr, TVN_GETDISPINFOA);
  // The parent may fill the buffer or point pszText at a string of its own. The buffer is read
  // with strnlen, as it may come back without a terminator; the other string is copied at once.
  // Null, or the callback marker left in place, counts as no text.
  if (info.item.pszText == nullptr || info.item.pszText == LPSTR_TEXTCALLBACKA) return std::string();
  if (info.item.pszText == buffer) return std::string(buffer, strnlen(buffer, sizeof buffer));
  return std::string(info.item.pszText);
}

// ---------------------------------------------------------------------------
// Selection and expanding.

void EnsureVisible(HWND window, HTREEITEM item) {
  // Opens every ancestor without notes to the parent, then finds the item's row. The count is
  // dropped only if some ancestor was really closed.
  const int place = With(window, [&](STree& t) {
    for (SNode* n = Find(t, item); n != nullptr && n->parent != nullptr; n = Find(t, n->parent)) {
      if (SNode* p = Find(t, n->parent)) {
        if ((p->state & TVIS_EXPANDED) == 0) VisibilityChanged(t);
        p->state |= TVIS_EXPANDED;
      }
    }
    return ShownPlace(t, item);
  });
  if (place < 0) return;
  const auto [top, page] = With(window, [&](STree& t) { return std::pair<int, int>{t.top, std::max(1, PerPage(window, t))}; });
  // Needed even if no scrolling follows: opening ancestors changes the range, and ScrollTo returns
  // early when the top stays.
  UpdateScrollBar(window);
  if (place < top) ScrollTo(window, place);
  // Scrolls just far enough to make the item the last full row: place 12 with 5 rows a page gives
  // top 8, showing 8 to 12.
  if (place >= top + page) ScrollTo(window, place - page + 1);
  Changed(window);
}

// Moves the selection, with null to clear it. The parent can refuse through TVN_SELCHANGINGA, and
// false then means that nothing changed. Choosing the item already selected sends no notes but
// still scrolls to it.
bool Select(HWND window, HTREEITEM item, UINT action) {
  const HTREEITEM before = With(window, [](STree& t) { return t.selected; });
  if (item != nullptr && With(window, [&](STree& t) { return Find(t, item) == nullptr; })) return false;
  if (before == item) {
    if (item != nullptr) EnsureVisible(window, item);
    return true;
  }
  if (NotifyTree(window, TVN_SELCHANGINGA, action, before, item) != 0) return false;
  With(window, [&](STree& t) {
    if (SNode* old = Find(t, t.selected)) old->state &= ~TVIS_SELECTED;
    // Looked up again, because the handler of the note just sent may have deleted the item; the
    // selection then becomes empty.
    t.selected = Find(t, item) != nullptr ? item : nullptr;
    if (SNode* now = Find(t, t.selected)) now->state |= TVIS_SELECTED;
  });
  if (item != nullptr) EnsureVisible(window, item);
  Changed(window);
  NotifyTree(window, TVN_SELCHANGEDA, action, before, item);
  return true;
}

// Expands, collapses or toggles; with notes when the user asked.
bool Expand(HWND window, HTREEITEM item, UINT code, bool byUser) {
  const auto [exists, expanded, hasChildren] = With(window, [&](STree& t) {
    SNode* n = Find(t, item);
    return std::tuple<bool, bool, bool>{n != nullptr, n != nullptr && (n->state & TVIS_EXPANDED) != 0, n != nullptr && !n->children.empty()};
  });
  if (!exists) return false;
  // The low two bits hold the action and TVE_COLLAPSERESET is a flag on top of it. Without an
  // action the call fails.
  const UINT action = code & 0x3u;
  const bool open = action == TVE_TOGGLE ? !expanded : action == TVE_EXPAND;
  if (action == 0) return false;
  // Already in the wanted state: success without notes. A reset goes on regardless, as it has
  // TVIS_EXPANDEDONCE to clear.
  if (open == expanded && (code & TVE_COLLAPSERESET) == 0) return true;
  // For the user an item without children does not open. A program's request goes through and sets
  // the bit, so children added later show at once.
  if (byUser && !hasChildren) return false;
  const UINT noted = open ? TVE_EXPAND : TVE_COLLAPSE;
  if (byUser && NotifyTree(window, TVN_ITEMEXPANDINGA, noted, nullptr, item) != 0) return false;
  With(window, [&](STree& t) {
    // Found again after the expanding note, during which the parent may have added children or
    // deleted the item.
    SNode* n = Find(t, item);
    if (n == nullptr) return;
    n->state = open ? (n->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (n->state & ~TVIS_EXPANDED);
    VisibilityChanged(t);
    if ((code & TVE_COLLAPSERESET) != 0) n->state &= ~TVIS_EXPANDEDONCE;
  });
  // A selection hidden by the collapse moves to the collapsed item.
  const HTREEITEM selected = With(window, [](STree& t) { return t.selected; });
  if (!open && selected != nullptr && selected != item) {
    const bool inside = With(window, [&](STree& t) {
      // Climbs from the selected item; meeting the collapsed item as a parent means the selection
      // lies below it, at whatever depth.
      for (SNode* n = Find(t, selected); n != nullptr; n = Find(t, n->parent)) {
        if (n->parent == item) return true;
      }
      return false;
    });
    if (inside) Select(window, item, TVC_UNKNOWN);
  }
  UpdateScrollBar(window);
  Changed(window);
  if (byUser) NotifyTree(window, TVN_ITEMEXPANDEDA, noted, nullptr, item);
  return true;
}

void ToggleCheck(HWND window, HTREEITEM item) {
  With(window, [&](STree& t) {
    if (SNode* n = Find(t, item)) {
      // Swaps the index between 1 and 2: 0x2000 becomes 0x1000, and anything else becomes 0x2000,
      // so an item without a box yet turns checked.
      const UINT index = (n->state >> 12) == 2 ? 1u : 2u;
      n->state = (n->state & ~TVIS_STATEIMAGEMASK) | (index << 12);
    }
  });
  Changed(window);
}

// ---------------------------------------------------------------------------
// Items.

HTREEITEM Insert(HWND window, const TVINSERTSTRUCTA* insert) {
  if (insert == nullptr) return nullptr;
  const bool checks = (Style(window) & TVS_CHECKBOXES) != 0;
  HTREEITEM made = nullptr;
  const bool ok = [&] {
    // Locked by hand instead of through With, since the new handle is drawn from SState, which
    // With does not pass on.
    SState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    STree& t = state.trees[window];
    const HTREEITEM parent = IsRoot(insert->hParent) ? nullptr : insert->hParent;
    // An unknown parent makes the insertion fail before anything has changed.
    if (parent != nullptr && Find(t, parent) == nullptr) return false;
    SNode node;
    const TVITEMA& item = insert->item;
    if ((item.mask & TVIF_TEXT) != 0) {
      node.callback = item.pszText == LPSTR_TEXTCALLBACKA;
      node.text = node.callback || item.pszText == nullptr ? std::string() : std::string(item.pszText);
      if (node.callback) t.callbackTexts = true;
    }
    if ((item.mask & TVIF_IMAGE) != 0) node.image = item.iImage;
    if ((item.mask & TVIF_SELECTEDIMAGE) != 0) node.selectedImage = item.iSelectedImage;
    if ((item.mask & TVIF_PARAM) != 0) node.data = item.lParam;
    // TVIS_SELECTED is dropped, as setting it here would leave a second item marked as selected
    // that the tree does not know of.
    if ((item.mask & TVIF_STATE) != 0) node.state = item.state & item.stateMask & ~TVIS_SELECTED;
    // A new item in a check box tree starts unchecked unless the program gave an index of its own.
    if (checks && (node.state & TVIS_STATEIMAGEMASK) == 0) node.state |= 1u << 12;
    node.parent = parent;
    std::vector<HTREEITEM>& siblings = Siblings(t, parent);
    size_t at = siblings.size();
    if (insert->hInsertAfter == TVI_FIRST) {
      at = 0;
    } else if (insert->hInsertAfter == TVI_SORT) {
      // Goes behind the items that compare equal, so equal texts keep the order of insertion. A
      // linear scan is used, which also ends at the first larger text when the siblings are not
      // sorted. Callback items compare as empty strings, because the parent is not asked here.
      at = 0;
      while (at < siblings.size() && strcasecmp(t.nodes[siblings[at]].text.c_str(), node.text.c_str()) <= 0) ++at;
    } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != nullptr) {
      const auto found = std::find(siblings.begin(), siblings.end(), insert->hInsertAfter);
      // An unknown hInsertAfter leaves at at the end, the same as TVI_LAST.
      if (found != siblings.end()) at = static_cast<size_t>(found - siblings.begin()) + 1;
    }
    made = reinterpret_cast<HTREEITEM>(state.nextHandle++);
    t.nodes.emplace(made, std::move(node));
    // Siblings may be a reference into the map: look it up again after the insertion.
    std::vector<HTREEITEM>& into = Siblings(t, parent);
    into.insert(into.begin() + static_cast<std::ptrdiff_t>(std::min(at, into.size())), made);
    // A new item has no children yet, so it adds exactly one row, and that only if its parent and
    // everything above are open. An unknown count stays unknown.
    if (t.visibleCount >= 0 && ChildrenVisible(t, parent)) ++t.visibleCount;
    ContentChanged(t);
    return true;
  }();
  if (!ok) return nullptr;
  UpdateScrollBar(window);
  Changed(window);
  return made;
}

// Lists children before their parent, so the delete notes go out from the leaves upward and the
// item itself comes last.
void CollectSubtree(STree& t, HTREEITEM item, std::vector<HTREEITEM>* out) {
  SNode* n = Find(t, item);
  if (n == nullptr) return;
  for (HTREEITEM child : n->children) CollectSubtree(t, child, out);
  out->push_back(item);
}

bool Delete(HWND window, HTREEITEM item) {
  if (IsRoot(item)) {
    // A copy, since each Delete below takes an item out of the tree's own list.
    const std::vector<HTREEITEM> roots = With(window, [](STree& t) { return t.roots; });
    for (HTREEITEM root : roots) Delete(window, root);
    return true;
  }
  std::vector<HTREEITEM> doomed;
  const HTREEITEM selected = With(window, [&](STree& t) {
    CollectSubtree(t, item, &doomed);
    return t.selected;
  });
  if (doomed.empty()) return false;
  // The selection leaves the subtree first: to the next sibling, else the
  // previous one, else the parent.
  if (selected != nullptr && std::find(doomed.begin(), doomed.end(), selected) != doomed.end()) {
    const HTREEITEM next = With(window, [&](STree& t) -> HTREEITEM {
      SNode* n = Find(t, item);
      std::vector<HTREEITEM>& siblings = Siblings(t, n->parent);
      const auto at = std::find(siblings.begin(), siblings.end(), item);
      // Of the siblings a, b, c, deleting b selects c and deleting c selects b. An only child
      // passes the selection to its parent, and a lone top-level item leaves null.
      if (at + 1 != siblings.end()) return *(at + 1);
      if (at != siblings.begin()) return *(at - 1);
      return n->parent;
    });
    // When the parent refuses the new item, an empty selection is tried; if that is refused too,
    // the step below clears it without asking.
    if (!Select(window, next, TVC_UNKNOWN)) Select(window, nullptr, TVC_UNKNOWN);
    // A refusal still has to let the item go.
    With(window, [&](STree& t) {
      if (std::find(doomed.begin(), doomed.end(), t.selected) != doomed.end()) t.selected = nullptr;
    });
  }
  // Sent while the nodes still exist, because Describe fills in lParam from them and the parent
  // commonly frees its own data by it.
  for (HTREEITEM gone : doomed) NotifyTree(window, TVN_DELETEITEMA, 0, gone, nullptr);
  With(window, [&](STree& t) {
    SNode* n = Find(t, item);
    if (n == nullptr) return;
    std::vector<HTREEITEM>& siblings = Siblings(t, n->parent);
    // Only the item itself is taken out of a child list; the lists further down vanish with their
    // nodes.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    for (HTREEITEM gone : doomed) t.nodes.erase(gone);
    VisibilityChanged(t);
    ContentChanged(t);
    // The drop target and the pressed item are handles too and must not go on naming an erased
    // node.
    if (std::find(doomed.begin(), doomed.end(), t.drop) != doomed.end()) t.drop = nullptr;
    if (std::find(doomed.begin(), doomed.end(), t.pressed) != doomed.end()) t.pressed = nullptr;
  });
  UpdateScrollBar(window);
  Changed(window);
  return true;
}

// Null stands for no such item. The codes answered before Find do not look at item, apart from
// TVGN_CHILD, where null or TVI_ROOT asks for the first top-level item.
HTREEITEM Next(HWND window, HTREEITEM item, UINT code) {
  return With(window, [&](STree& t) -> HTREEITEM {
    if (code == TVGN_ROOT) return t.roots.empty() ? nullptr : t.roots.front();
    if (code == TVGN_CARET) return t.selected;
    if (code == TVGN_DROPHILITE) return t.drop;
    // (The visible items are listed only for the codes that ask for them.)
    const bool byVisible = code == TVGN_FIRSTVISIBLE || code == TVGN_LASTVISIBLE || code == TVGN_NEXTVISIBLE ||
                           code == TVGN_PREVIOUSVISIBLE;
    const std::vector<HTREEITEM> visible = byVisible ? Visible(t) : std::vector<HTREEITEM>();
    if (code == TVGN_FIRSTVISIBLE) return t.top < static_cast<int>(visible.size()) ? visible[static_cast<size_t>(t.top)] : nullptr;
    if (code == TVGN_LASTVISIBLE) return visible.empty() ? nullptr : visible.back();
    if (code == TVGN_CHILD && IsRoot(item)) return t.roots.empty() ? nullptr : t.roots.front();
    SNode* n = Find(t, item);
    if (n == nullptr) return nullptr;
    switch (code) {
      case TVGN_PARENT: return n->parent;
      case TVGN_CHILD: return n->children.empty() ? nullptr : n->children.front();
      case TVGN_NEXT:
      case TVGN_PREVIOUS: {
        std::vector<HTREEITEM>& siblings = Siblings(t, n->parent);
        const auto at = std::find(siblings.begin(), siblings.end(), item);
        if (code == TVGN_NEXT) return at + 1 != siblings.end() ? *(at + 1) : nullptr;
        return at != siblings.begin() ? *(at - 1) : nullptr;
      }
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        const auto at = std::find(visible.begin(), visible.end(), item);
        // An item inside a closed folder has no row, so it has no visible neighbours either.
        if (at == visible.end()) return nullptr;
        if (code == TVGN_NEXTVISIBLE) return at + 1 != visible.end() ? *(at + 1) : nullptr;
        return at != visible.begin() ? *(at - 1) : nullptr;
      }
      default: return nullptr;
    }
  });
}

// ---------------------------------------------------------------------------
// Hit tests and rectangles.

// The item's row (its place among the visible items less the top), or -1.
int RowOf(STree& t, HTREEITEM item) {
  const std::vector<HTREEITEM> visible = Visible(t);
  const auto at = std::find(visible.begin(), visible.end(), item);
  return at != visible.end() ? static_cast<int>(at - visible.begin()) - t.top : -1;
}

TVHITTESTINFO HitTest(HWND window, POINT point) {
  TVHITTESTINFO hit{point, TVHT_NOWHERE, nullptr};
  RECT client{};
  GetClientRect(window, &client);
  if (point.y < 0) hit.flags = TVHT_ABOVE;
  if (point.y >= client.bottom) hit.flags = TVHT_BELOW;
  if (point.x < 0) hit.flags |= TVHT_TOLEFT;
  if (point.x >= client.right) hit.flags |= TVHT_TORIGHT;
  // Outside the client area there is no item to look for, and the flags say on which sides the
  // point lies.
  if (hit.flags != TVHT_NOWHERE) return hit;
  const auto found = With(window, [&](STree& t) {
    const std::vector<HTREEITEM> visible = Visible(t);
    // With top 3, items of 16 and y at 40 the index is 3 + 2 = 5.
    const int index = t.top + static_cast<int>(point.y / std::max(1, t.itemHeight));
    if (index >= static_cast<int>(visible.size())) return std::pair<HTREEITEM, bool>{nullptr, false};
    const HTREEITEM found = visible[static_cast<size_t>(index)];
    return std::pair<HTREEITEM, bool>{found, !t.nodes[found].children.empty()};
  });
  const HTREEITEM item = found.first;
  const bool hasChildren = found.second;
  if (item == nullptr) return hit;
  // Fetched between the two locked steps, as it may ask the parent. The label's width depends on
  // it.
  const std::string text = ItemText(window, item);
  const SLayout l = With(window, [&](STree& t) { return Layout(window, t, item, text); });
  hit.hItem = item;
  // The columns are tested from left to right against their right edges. In a row with button at
  // 40, check at 60, image at 76 and label at 92, an x of 50 is on the button and 80 on the image.
  // A column of no width can't be hit.
  if (point.x < l.button) {
    hit.flags = TVHT_ONITEMINDENT;
  } else if (point.x < l.check) {
    hit.flags = hasChildren && (Style(window) & TVS_HASBUTTONS) != 0 ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (point.x < l.image) {
    hit.flags = TVHT_ONITEMSTATEICON;
  } else if (point.x < l.label) {
    hit.flags = TVHT_ONITEMICON;
  } else if (point.x < l.labelRight) {
    hit.flags = TVHT_ONITEMLABEL;
  } else {
    hit.flags = TVHT_ONITEMRIGHT;
  }
  return hit;
}

// ---------------------------------------------------------------------------
// Label editing.

void EndLabelEdit(HWND window, bool accept);

// Forgets both stages of a click that would edit: the press still held and the release waiting for
// the timer. Just the second has a timer to kill.
void CancelPendingEdit(HWND window) {
  const HTREEITEM pending = With(window, [](STree& t) {
    t.editOnRelease = nullptr;
    return std::exchange(t.editPending, nullptr);
  });
  if (pending != nullptr) KillTimer(window, kEditTimer);
}

void SetHot(HWND window, HTREEITEM item) {
  // The exchange stores the new item and compares the old one in a single step, so moves within
  // one item cause neither a repaint nor a new tracking request.
  if (With(window, [&](STree& t) { return std::exchange(t.hot, item) == item; })) return;
  if (item != nullptr) {
    // A request to be told of the leaving ends with the WM_MOUSELEAVE it yields, so it is made
    // again for each new item. That message is what clears the highlight when the cursor goes.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
  }
  Changed(window);
}

HWND BeginLabelEdit(HWND window, HTREEITEM item) {
  // One edit at a time: an open one is accepted first, which may change texts or, through its
  // note, the items; hence the existence test after it.
  EndLabelEdit(window, true);
  if (With(window, [&](STree& t) { return Find(t, item) == nullptr; })) return nullptr;
  Select(window, item, TVC_UNKNOWN);
  const std::string text = ItemText(window, item);
  NMTVDISPINFOA info{};
  info.item = With(window, [&](STree& t) { return Describe(t, item); });
  info.item.mask |= TVIF_TEXT;
  info.item.pszText = const_cast<LPSTR>(text.c_str());
  // A nonzero answer from the parent forbids the edit, and nothing has been created so far.
  if (XxxSendNotify(window, &info.hdr, TVN_BEGINLABELEDITA) != 0) return nullptr;
  // Comes before the row is read, since opening ancestors and scrolling both move the item.
  EnsureVisible(window, item);
  const auto [row, layout, height, font] = With(window, [&](STree& t) {
    return std::tuple<int, SLayout, int, HFONT>{RowOf(t, item), Layout(window, t, item, text), t.itemHeight, t.font};
  });
  RECT client{};
  GetClientRect(window, &client);
  With(window, [&](STree& t) { t.editing = item; });
  // From the label's left edge to the right end of the client area: row 2 with items of 16 takes y
  // 32 to 48.
  const RECT place{layout.label, row * height, client.right, (row + 1) * height};
  HWND edit = XxxCreateLabelEdit(window, place, text.c_str(), font, EndLabelEdit);
  With(window, [&](STree& t) {
    t.edit = edit;
    // If no edit window could be made, no item may stay marked as being edited.
    if (edit == nullptr) t.editing = nullptr;
  });
  return edit;
}

void EndLabelEdit(HWND window, bool accept) {
  const auto taken = With(window, [](STree& t) {
    // Both fields are emptied before anything else happens. Moving the focus and destroying the
    // edit window further down may lead back here, and that inner call then finds no edit and
    // returns.
    return std::pair<HWND, HTREEITEM>{std::exchange(t.edit, nullptr), std::exchange(t.editing, nullptr)};
  });
  HWND edit = taken.first;
  const HTREEITEM item = taken.second;
  if (edit == nullptr) return;
  std::string text = XxxLabelEditText(edit);
  const int length = static_cast<int>(text.size());
  NMTVDISPINFOA info{};
  info.item = With(window, [&](STree& t) { return Describe(t, item); });
  info.item.mask |= TVIF_TEXT;
  // A null text tells the parent that the edit was cancelled. The new text is stored only if it
  // was accepted here and the parent answers nonzero.
  info.item.pszText = accept ? text.data() : nullptr;
  info.item.cchTextMax = accept ? length + 1 : 0;
  const LRESULT answer = XxxSendNotify(window, &info.hdr, TVN_ENDLABELEDITA);
  if (accept && answer != 0) {
    With(window, [&](STree& t) {
      if (SNode* n = Find(t, item)) {
        n->text = text;
        // From now on the item has a text of its own, so the parent is no longer asked for it.
        n->callback = false;
        ContentChanged(t);
      }
    });
  }
  // Focus goes back to the tree before the edit window that holds it is destroyed.
  if (GetFocus() == edit) SetFocus(window);
  DestroyWindow(edit);
  Changed(window);
}

// ---------------------------------------------------------------------------
// Painting.

COLORREF Or(COLORREF colour, int system) { return colour == CLR_DEFAULT ? GetSysColor(system) : colour; }

// Draws from left to right: lines, button, state picture, image, label. Everything but the text
// comes from the copy; ItemText locks the live tree, so the lock must not be held here.
void DrawItemDefault(HWND window, HDC dc, STree& copy, HTREEITEM item, const RECT& row, COLORREF textColour) {
  const SNode& n = copy.nodes[item];
  const std::string text = ItemText(window, item);
  const SLayout l = Layout(window, copy, item, text);
  const DWORD style = Style(window);
  const LONG middle = row.top + (row.bottom - row.top) / 2;
  if ((style & TVS_HASLINES) != 0 && l.button >= 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    const LONG x = l.button + copy.indent / 2;
    MoveToEx(dc, x, row.top, nullptr);
    LineTo(dc, x, middle);
    // The branch runs from the top of the row to its middle and then right to where the item's own
    // parts begin.
    LineTo(dc, l.check, middle);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if ((style & TVS_HASBUTTONS) != 0 && !n.children.empty() && l.button >= 0) {
    const LONG x = l.button + copy.indent / 2;
    // The box is 9 pixels square around (x, middle). LineTo leaves out its end point, so the
    // strokes from -2 to +3 are 5 pixels long and centred; the upright one turns the minus into a
    // plus on a closed item.
    RECT box{x - 4, middle - 4, x + 5, middle + 5};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_3DSHADOW));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x - 2, middle, nullptr);
    LineTo(dc, x + 3, middle);
    if ((n.state & TVIS_EXPANDED) == 0) {
      MoveToEx(dc, x, middle - 2, nullptr);
      LineTo(dc, x, middle + 3);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (copy.stateImages != nullptr) {
    // No width means that the item names no state image, so there is nothing to draw.
    if (l.image > l.check) ImageList_Draw(copy.stateImages, StateImageIndex(n), dc, l.check, row.top, ILD_TRANSPARENT);
  } else if ((style & TVS_CHECKBOXES) != 0) {
    RECT box{l.check, row.top, l.image, row.bottom};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | ((n.state >> 12) == 2 ? DFCS_CHECKED : 0u));
  }
  const bool selected = (n.state & TVIS_SELECTED) != 0;
  if (copy.images != nullptr) {
    ImageList_Draw(copy.images, selected ? n.selectedImage : n.image, dc, l.image, row.top, ILD_TRANSPARENT);
  }
  // The selection is lit only with the focus or TVS_SHOWSELALWAYS, while a drop target is lit
  // either way.
  const bool lit = (selected && (GetFocus() == window || (style & TVS_SHOWSELALWAYS) != 0)) || (n.state & TVIS_DROPHILITED) != 0;
  RECT label{l.label, row.top, (style & TVS_FULLROWSELECT) != 0 ? row.right : l.labelRight, row.bottom};
  if (lit) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetTextColor(dc, lit ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
  RECT textRect{label.left + 2, label.top, label.right, label.bottom};
  DrawTextA(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  // The notes below are sent without the lock, and their handlers may change the tree. The copy
  // keeps the rows, nodes and top consistent until the painting is done; changes made meanwhile
  // show at the next paint.
  STree copy = With(window, [](STree& t) { return t; });
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(Or(copy.background, COLOR_WINDOW));
  FillRect(dc, &client, background);
  DeleteObject(background);
  SelectObject(dc, copy.font != nullptr ? copy.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SetBkMode(dc, TRANSPARENT);
  NMTVCUSTOMDRAW custom{};
  custom.nmcd.dwDrawStage = CDDS_PREPAINT;
  custom.nmcd.hdc = dc;
  custom.nmcd.rc = client;
  const LRESULT asked = XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
  const std::vector<HTREEITEM> visible = Visible(copy);
  // Begins at the top row and stops at the first row that starts below the client area, so a row
  // cut off at the bottom is still drawn.
  for (int i = copy.top; i < static_cast<int>(visible.size()); ++i) {
    const RECT row{0, (i - copy.top) * copy.itemHeight, client.right, (i - copy.top + 1) * copy.itemHeight};
    if (row.top >= client.bottom) break;
    const HTREEITEM item = visible[static_cast<size_t>(i)];
    const SNode& n = copy.nodes[item];
    COLORREF textColour = Or(copy.text, COLOR_WINDOWTEXT);
    LRESULT answer = CDRF_DODEFAULT;
    // The parent hears of single items only if it asked for it in its answer to the first note.
    // Its answer to each item may skip the default drawing, and clrText, read back after the note,
    // sets the text's colour.
    if ((asked & CDRF_NOTIFYITEMDRAW) != 0) {
      custom = NMTVCUSTOMDRAW{};
      custom.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      custom.nmcd.hdc = dc;
      custom.nmcd.rc = row;
      custom.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
      custom.nmcd.uItemState = ((n.state & TVIS_SELECTED) != 0 ? CDIS_SELECTED : 0u) | (item == copy.hot ? CDIS_HOT : 0u);
      custom.nmcd.lItemlParam = n.data;
      custom.clrText = textColour;
      custom.clrTextBk = Or(copy.background, COLOR_WINDOW);
      custom.iLevel = Level(copy, item);
      answer = XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
      textColour = custom.clrText;
    }
    if ((answer & CDRF_SKIPDEFAULT) == 0) DrawItemDefault(window, dc, copy, item, row, textColour);
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
      // custom still describes this item from the note before, so just the stage changes.
      custom.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
    }
  }
  if ((asked & CDRF_NOTIFYPOSTPAINT) != 0) {
    custom = NMTVCUSTOMDRAW{};
    custom.nmcd.dwDrawStage = CDDS_POSTPAINT;
    custom.nmcd.hdc = dc;
    custom.nmcd.rc = client;
    XxxSendNotify(window, &custom.nmcd.hdr, NM_CUSTOMDRAW);
  }
  EndPaint(window, &paint);
}

// ---------------------------------------------------------------------------

LRESULT GetItem(HWND window, TVITEMA* item) {
  if (item == nullptr) return FALSE;
  const bool ok = With(window, [&](STree& t) {
    SNode* n = Find(t, item->hItem);
    if (n == nullptr) return false;
    if ((item->mask & TVIF_STATE) != 0) item->state = n->state & item->stateMask;
    if ((item->mask & TVIF_IMAGE) != 0) item->iImage = n->image;
    if ((item->mask & TVIF_SELECTEDIMAGE) != 0) item->iSelectedImage = n->selectedImage;
    if ((item->mask & TVIF_PARAM) != 0) item->lParam = n->data;
    if ((item->mask & TVIF_CHILDREN) != 0) item->cChildren = n->children.empty() ? 0 : 1;
    return true;
  });
  if (!ok) return FALSE;
  // Done after the locked step, as ItemText locks again and may call the parent.
  if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
    const std::string text = ItemText(window, item->hItem);
    // Leaves room for the terminator: "Folder" into a buffer of 4 gives "Fol".
    const size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax) - 1);
    std::memcpy(item->pszText, text.data(), n);
    item->pszText[n] = '\0';
  }
  return TRUE;
}

LRESULT SetItem(HWND window, const TVITEMA* item) {
  if (item == nullptr) return FALSE;
  // Selecting sends notes, so the locked step merely records what is wanted and Select runs after
  // it.
  HTREEITEM select = nullptr;
  bool unselect = false;
  const bool ok = With(window, [&](STree& t) {
    SNode* n = Find(t, item->hItem);
    if (n == nullptr) return false;
    if ((item->mask & TVIF_TEXT) != 0) {
      n->callback = item->pszText == LPSTR_TEXTCALLBACKA;
      n->text = n->callback || item->pszText == nullptr ? std::string() : std::string(item->pszText);
      if (n->callback) t.callbackTexts = true;
    }
    if ((item->mask & TVIF_IMAGE) != 0) n->image = item->iImage;
    if ((item->mask & TVIF_SELECTEDIMAGE) != 0) n->selectedImage = item->iSelectedImage;
    if ((item->mask & TVIF_PARAM) != 0) n->data = item->lParam;
    if ((item->mask & (TVIF_TEXT | TVIF_PARAM)) != 0) ContentChanged(t);
    if ((item->mask & TVIF_STATE) != 0) {
      // The selection and the drop highlight stay the tree's own: one item each.
      const UINT mask = item->stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
      const UINT before = n->state;
      n->state = (n->state & ~mask) | (item->state & mask);
      // Runs after the state has been stored, as OpenedOrClosed reads the new bit. Without
      // children no row appears or vanishes.
      if (((before ^ n->state) & TVIS_EXPANDED) != 0 && !n->children.empty()) OpenedOrClosed(t, *n);
      if ((item->stateMask & TVIS_SELECTED) != 0) {
        if ((item->state & TVIS_SELECTED) != 0) select = item->hItem;
        else unselect = t.selected == item->hItem;
      }
      if ((item->stateMask & TVIS_DROPHILITED) != 0) {
        if (SNode* old = Find(t, t.drop)) old->state &= ~TVIS_DROPHILITED;
        // Setting the bit moves the highlight to this item; clearing it ends the highlight only if
        // this item had it. If another item had it, that one stays in t.drop and the next line
        // gives it back the bit removed just above.
        t.drop = (item->state & TVIS_DROPHILITED) != 0 ? item->hItem : (t.drop == item->hItem ? nullptr : t.drop);
        if (SNode* now = Find(t, t.drop)) now->state |= TVIS_DROPHILITED;
      }
    }
    return true;
  });
  if (!ok) return FALSE;
  if (select != nullptr) Select(window, select, TVC_UNKNOWN);
  if (unselect) Select(window, nullptr, TVC_UNKNOWN);
  UpdateScrollBar(window);
  Changed(window);
  return TRUE;
}

// Most keys work out a target that is selected at the end as a keyboard action; keys that open,
// close, tick or edit return early. With nothing selected, the up, down and page keys start at the
// first item.
void UserKey(HWND window, WPARAM key) {
  const HTREEITEM selected = With(window, [](STree& t) { return t.selected; });
  const HTREEITEM first = Next(window, nullptr, TVGN_ROOT);
  HTREEITEM target = nullptr;
  const int page = std::max(1, With(window, [&](STree& t) { return PerPage(window, t); }));
  // Stops at the last item it can reach, so paging near an end lands on the end. A page of 10 rows
  // moves 9 steps, which keeps one row of the old page in view.
  auto stepVisible = [&](HTREEITEM from, UINT code, int steps) {
    HTREEITEM at = from;
    for (int i = 0; i < steps; ++i) {
      HTREEITEM next = Next(window, at, code);
      if (next == nullptr) break;
      at = next;
    }
    return at;
  };
  switch (key) {
    case VK_UP: target = selected != nullptr ? Next(window, selected, TVGN_PREVIOUSVISIBLE) : first; break;
    case VK_DOWN: target = selected != nullptr ? Next(window, selected, TVGN_NEXTVISIBLE) : first; break;
    case VK_PRIOR: target = stepVisible(selected != nullptr ? selected : first, TVGN_PREVIOUSVISIBLE, page - 1); break;
    case VK_NEXT: target = stepVisible(selected != nullptr ? selected : first, TVGN_NEXTVISIBLE, page - 1); break;
    case VK_HOME: target = first; break;
    case VK_END: target = Next(window, nullptr, TVGN_LASTVISIBLE); break;
    case VK_LEFT:
      if (selected == nullptr) return;
      // An open item with children is closed first; a closed or childless one passes the selection
      // to its parent. At the top level there is no parent, and nothing happens.
      if ((SendMessageA(window, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(selected), TVIS_EXPANDED) & TVIS_EXPANDED) != 0 &&
          Next(window, selected, TVGN_CHILD) != nullptr) {
        Expand(window, selected, TVE_COLLAPSE, true);
        return;
      }
      target = Next(window, selected, TVGN_PARENT);
      break;
    case VK_RIGHT:
      if (selected == nullptr) return;
      // A closed item is opened and the selection stays; pressed again, the key goes on to the
      // first child.
      if ((SendMessageA(window, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(selected), TVIS_EXPANDED) & TVIS_EXPANDED) == 0) {
        Expand(window, selected, TVE_EXPAND, true);
        return;
      }
      target = Next(window, selected, TVGN_CHILD);
      break;
    case VK_ADD:
      if (selected != nullptr) Expand(window, selected, TVE_EXPAND, true);
      return;
    case VK_SUBTRACT:
      if (selected != nullptr) Expand(window, selected, TVE_COLLAPSE, true);
      return;
    case VK_SPACE:
      if (selected != nullptr && (Style(window) & TVS_CHECKBOXES) != 0) ToggleCheck(window, selected);
      return;
    case VK_F2:
      if (selected != nullptr && (Style(window) & TVS_EDITLABELS) != 0) BeginLabelEdit(window, selected);
      return;
    default: return;
  }
  if (target != nullptr) Select(window, target, TVC_BYKEYBOARD);
}

LRESULT TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto item = reinterpret_cast<HTREEITEM>(lParam);
  switch (message) {
    case WM_CREATE: UpdateScrollBar(window); return 0;
    case WM_NCDESTROY: {
      SState& state = State();
      std::lock_guard<std::mutex> guard(state.lock);
      // Drops the window's whole state. A new window that gets the same handle must not find the
      // old items.
      state.trees.erase(window);
      return 0;
    }
    case WM_SIZE: UpdateScrollBar(window); Changed(window); return 0;
    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Insert(window, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM: return Delete(window, item) ? TRUE : FALSE;
    case TVM_EXPAND: return Expand(window, item, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      HTREEITEM which = nullptr;
      // On the way in the first bytes of the rectangle hold the item's handle; they are copied out
      // before the answer overwrites them.
      std::memcpy(&which, rect, sizeof which);
      const std::string text = ItemText(window, which);
      RECT client{};
      GetClientRect(window, &client);
      return With(window, [&](STree& t) -> LRESULT {
        if (Find(t, which) == nullptr) return FALSE;
        const int row = RowOf(t, which);
        // Items in closed folders and rows scrolled off above the top have no rectangle.
        if (row < 0) return FALSE;
        const SLayout l = Layout(window, t, which, text);
        *rect = RECT{wParam != 0 ? l.label : 0, row * t.itemHeight, wParam != 0 ? l.labelRight : client.right,
                     (row + 1) * t.itemHeight};
        return TRUE;
      });
    }
    case TVM_GETCOUNT: return With(window, [](STree& t) { return static_cast<LRESULT>(t.nodes.size()); });
    case TVM_GETINDENT: return With(window, [](STree& t) -> LRESULT { return t.indent; });
    case TVM_SETINDENT:
      With(window, [&](STree& t) { t.indent = std::clamp(static_cast<int>(wParam), 4, 1024); });
      Changed(window);
      return 0;
    case TVM_SETIMAGELIST: {
      if (wParam != TVSIL_NORMAL && wParam != TVSIL_STATE) return 0;
      const HIMAGELIST previous = With(window, [&](STree& t) {
        HIMAGELIST& slot = wParam == TVSIL_NORMAL ? t.images : t.stateImages;
        return std::exchange(slot, reinterpret_cast<HIMAGELIST>(lParam));
      });
      Changed(window);
      return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(With(window, [&](STree& t) { return wParam == TVSIL_NORMAL ? t.images : wParam == TVSIL_STATE ? t.stateImages : nullptr; }));
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(window, item, static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
      if (wParam == TVGN_CARET) return Select(window, item, TVC_UNKNOWN) ? TRUE : FALSE;
      if (wParam == TVGN_DROPHILITE) {
        const bool ok = With(window, [&](STree& t) {
          if (item != nullptr && Find(t, item) == nullptr) return false;
          if (SNode* old = Find(t, t.drop)) old->state &= ~TVIS_DROPHILITED;
          t.drop = item;
          if (SNode* now = Find(t, item)) now->state |= TVIS_DROPHILITED;
          return true;
        });
        if (ok) Changed(window);
        return ok ? TRUE : FALSE;
      }
      if (wParam == TVGN_FIRSTVISIBLE) {
        EnsureVisible(window, item);
        const int place = With(window, [&](STree& t) { return RowOf(t, item) + t.top; });
        if (place < 0) return FALSE;
        ScrollTo(window, place);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEMA: return GetItem(window, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA: return SetItem(window, reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETITEMSTATE:
      return With(window, [&](STree& t) -> LRESULT {
        SNode* n = Find(t, reinterpret_cast<HTREEITEM>(wParam));
        return n != nullptr ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
      });
    case TVM_EDITLABELA: return reinterpret_cast<LRESULT>(BeginLabelEdit(window, item));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(With(window, [](STree& t) { return t.edit; }));
    case TVM_ENDEDITLABELNOW: {
      const bool editing = With(window, [](STree& t) { return t.edit != nullptr; });
      EndLabelEdit(window, wParam == 0);
      return editing ? TRUE : FALSE;
    }
    case TVM_GETVISIBLECOUNT: return With(window, [&](STree& t) -> LRESULT { return PerPage(window, t); });
    case TVM_HITTEST: {
      auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (hit == nullptr) return 0;
      *hit = HitTest(window, hit->pt);
      // The flags tell where the point lies; the handle is returned for a hit on the item's parts,
      // its indent or the space to its right.
      return reinterpret_cast<LRESULT>(hit->flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT) ? hit->hItem : nullptr);
    }
    case TVM_SORTCHILDREN: {
      const bool ok = With(window, [&](STree& t) {
        if (!IsRoot(item) && Find(t, item) == nullptr) return false;
        std::vector<HTREEITEM>& children = Siblings(t, IsRoot(item) ? nullptr : item);
        // Sorts one level by the stored text without regard to case. Being stable it keeps equal
        // texts in their order, and callback items, whose stored text is empty, gather at the
        // front.
        std::stable_sort(children.begin(), children.end(), [&](HTREEITEM a, HTREEITEM b) {
          return strcasecmp(t.nodes[a].text.c_str(), t.nodes[b].text.c_str()) < 0;
        });
        ContentChanged(t);
        return true;
      });
      if (ok) Changed(window);
      return ok ? TRUE : FALSE;
    }
    case TVM_ENSUREVISIBLE: EnsureVisible(window, item); return TRUE;
    case TVM_SETITEMHEIGHT: {
      const int previous = With(window, [&](STree& t) {
        const int old = t.itemHeight;
        // Read as a signed 16-bit number: -1 restores the default height and 2000 is cut to 1024.
        const int wanted = static_cast<int>(static_cast<short>(LOWORD(wParam)));
        t.itemHeight = wanted <= 0 ? XXX_TREEVIEW_ITEM_HEIGHT : std::min(wanted, 1024);
        return old;
      });
      UpdateScrollBar(window);
      Changed(window);
      return previous;
    }
    case TVM_GETITEMHEIGHT: return With(window, [](STree& t) -> LRESULT { return t.itemHeight; });
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      const COLORREF previous = With(window, [&](STree& t) {
        return std::exchange(message == TVM_SETBKCOLOR ? t.background : t.text, static_cast<COLORREF>(lParam));
      });
      Changed(window);
      // The default colour is reported as -1 and not as the internal CLR_DEFAULT.
      return static_cast<LRESULT>(previous == CLR_DEFAULT ? static_cast<COLORREF>(-1) : previous);
    }
    case TVM_GETBKCOLOR: return With(window, [](STree& t) -> LRESULT { return t.background == CLR_DEFAULT ? -1 : static_cast<LRESULT>(t.background); });
    case TVM_GETTEXTCOLOR: return With(window, [](STree& t) -> LRESULT { return t.text == CLR_DEFAULT ? -1 : static_cast<LRESULT>(t.text); });
    case WM_SETFONT:
      With(window, [&](STree& t) { t.font = reinterpret_cast<HFONT>(wParam); });
      if (lParam != 0) Changed(window);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(With(window, [](STree& t) { return t.font; }));
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      Changed(window);
      NMHDR note{};
      XxxSendNotify(window, &note, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // An open edit is accepted before the hit test, since its note may change the items and
      // their labels.
      EndLabelEdit(window, true);
      CancelPendingEdit(window);
      // Noted before the focus is taken, so that the click which brings the focus to the tree does
      // not also begin an edit.
      const bool hadFocus = GetFocus() == window;
      if (!hadFocus) SetFocus(window);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const TVHITTESTINFO hit = HitTest(window, at);
      const bool right = message == WM_RBUTTONDOWN;
      // A plain press on the label of the item already selected may edit it
      // once released.
      const bool editLater = !right && hadFocus && (Style(window) & TVS_EDITLABELS) != 0 && hit.hItem != nullptr &&
                             hit.flags == TVHT_ONITEMLABEL && (wParam & (MK_SHIFT | MK_CONTROL)) == 0 &&
                             With(window, [&](STree& t) { return t.selected == hit.hItem; });
      HTREEITEM pressed = nullptr;
      if (!right && hit.flags == TVHT_ONITEMBUTTON) {
        Expand(window, hit.hItem, TVE_TOGGLE, true);
      } else if (!right && hit.flags == TVHT_ONITEMSTATEICON && (Style(window) & TVS_CHECKBOXES) != 0) {
        ToggleCheck(window, hit.hItem);
      } else if (hit.hItem != nullptr &&
                 ((hit.flags & TVHT_ONITEM) != 0 || ((Style(window) & TVS_FULLROWSELECT) != 0 && hit.flags != TVHT_NOWHERE))) {
        pressed = hit.hItem;
        // A right press leaves the selection alone, yet the item is remembered, as a right drag
        // can start from it.
        if (!right) Select(window, hit.hItem, TVC_BYMOUSE);
      }
      With(window, [&](STree& t) {
        t.pressed = pressed;
        t.pressPoint = at;
        t.pressKeys = right ? MK_RBUTTON : MK_LBUTTON;
        t.editOnRelease = editLater ? hit.hItem : nullptr;
      });
      // With the capture the moves and the release reach the tree even outside its window, which
      // the drag test and the click note depend on.
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const auto [pressed, from, keys] = With(window, [](STree& t) { return std::tuple<HTREEITEM, POINT, WPARAM>{t.pressed, t.pressPoint, t.pressKeys}; });
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (pressed == nullptr || GetCapture() != window) {
        // The hot item: the one whose image or label lies under the cursor.
        if ((Style(window) & TVS_TRACKSELECT) != 0 && GetCapture() != window && (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) {
          const TVHITTESTINFO hit = HitTest(window, at);
          SetHot(window, (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) != 0 ? hit.hItem : nullptr);
        }
        return 0;
      }
      // Pressed at (10, 10), a move to (13, 12) is still a click while (14, 10) starts a drag: one
      // axis reaching 4 is enough.
      if (std::abs(at.x - from.x) < kDragDistance && std::abs(at.y - from.y) < kDragDistance) return 0;
      // Ends the press before the capture is let go. With pressKeys at 0 the later release sends
      // no click note and begins no edit.
      With(window, [](STree& t) {
        t.pressed = nullptr;
        t.pressKeys = 0;
        t.editOnRelease = nullptr;
      });
      ReleaseCapture();
      if ((Style(window) & TVS_DISABLEDRAGDROP) == 0) {
        // Reports the point of the press, not the present one, so the parent gets a place on the
        // dragged item.
        NotifyTree(window, (keys & MK_RBUTTON) != 0 ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, pressed, from);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const auto [keys, editItem] = With(window, [](STree& t) {
        t.pressed = nullptr;
        // Taken out before ReleaseCapture, whose WM_CAPTURECHANGED would clear them. Zero keys
        // mean there was no press here or that it became a drag.
        return std::pair<WPARAM, HTREEITEM>{std::exchange(t.pressKeys, 0), std::exchange(t.editOnRelease, nullptr)};
      });
      if (GetCapture() == window) ReleaseCapture();
      if (keys == 0) return 0;
      NMHDR note{};
      const LRESULT answer = XxxSendNotify(window, &note, message == WM_RBUTTONUP ? NM_RCLICK : NM_CLICK);
      // The click's handler may have destroyed the window, in which case no edit is prepared.
      if (editItem != nullptr && message == WM_LBUTTONUP && IsWindow(window)) {
        const HTREEITEM item = editItem;
        With(window, [item](STree& t) { t.editPending = item; });
        // Waits for the double-click time, because a second click may follow; WM_LBUTTONDBLCLK
        // cancels the edit then.
        SetTimer(window, kEditTimer, GetDoubleClickTime(), nullptr);
      }
      // An answer of 0 leaves the right click to the default procedure, which can turn it into a
      // context menu request.
      if (message == WM_RBUTTONUP && answer == 0) return DefWindowProcA(window, message, wParam, lParam);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken away by another window ends the press without a click or a drag.
      With(window, [](STree& t) {
        t.pressed = nullptr;
        t.pressKeys = 0;
        t.editOnRelease = nullptr;
      });
      return 0;
    case WM_TIMER: {
      if (wParam != kEditTimer) return DefWindowProcA(window, message, wParam, lParam);
      // Window timers repeat, and this one is meant to fire once.
      KillTimer(window, kEditTimer);
      const HTREEITEM item = With(window, [](STree& t) {
        const HTREEITEM pending = std::exchange(t.editPending, nullptr);
        // During the wait the item may have been deleted or the selection moved; in either case no
        // edit begins.
        return pending != nullptr && Find(t, pending) != nullptr && t.selected == pending ? pending : nullptr;
      });
      if (item != nullptr) BeginLabelEdit(window, item);
      return 0;
    }
    case WM_MOUSELEAVE: SetHot(window, nullptr); return 0;
    case WM_LBUTTONDBLCLK: {
      CancelPendingEdit(window);  // a double click edits nothing
      const TVHITTESTINFO hit = HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      NMHDR note{};
      // A nonzero answer tells that the parent has dealt with the double click, and the item is
      // not toggled. A hit on the check box does not toggle it either.
      if (XxxSendNotify(window, &note, NM_DBLCLK) != 0) return 0;
      if (hit.hItem != nullptr && (hit.flags & TVHT_ONITEM) != 0 && hit.flags != TVHT_ONITEMSTATEICON) {
        Expand(window, hit.hItem, TVE_TOGGLE, true);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      CancelPendingEdit(window);
      NMTVKEYDOWN note{};
      note.wVKey = static_cast<WORD>(wParam);
      note.flags = static_cast<UINT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      XxxSendNotify(window, &note.hdr, TVN_KEYDOWN);
      // The parent hears of the key first and may close the window in response.
      if (IsWindow(window)) UserKey(window, wParam);
      return 0;
    }
    case WM_VSCROLL: {
      const auto [top, page, count] = With(window, [&](STree& t) {
        return std::tuple<int, int, int>{t.top, PerPage(window, t), VisibleCount(t)};
      });
      int next = top;
      if (XxxScrolledRow(wParam, top, page, count, &next)) ScrollTo(window, next);
      return 0;
    }
    case WM_MOUSEWHEEL: ScrollTo(window, With(window, [](STree& t) { return t.top; }) + XxxWheelRows(wParam)); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace treeview
}  // namespace

unsigned long long XxxTreeViewContentStamp(HWND window) {
  if (window == nullptr) return 0;
  treeview::SState& state = treeview::State();
  std::lock_guard<std::mutex> guard(state.lock);
  const auto found = state.trees.find(window);
  // 0 means that no stamp can be given: the window has no tree, or some text comes from the parent
  // and can change without the tree knowing. Looked up with find, so that asking does not create a
  // tree.
  if (found == state.trees.end() || found->second.callbackTexts) return 0;
  treeview::STree& t = found->second;
  // Numbers are given out at the first request and start at 1, so a real stamp is not 0. Serial 3
  // with 5 changes gives 0x0000000300000005.
  if (t.serial == 0) t.serial = state.nextSerial++;
  return (static_cast<unsigned long long>(t.serial) << 32) | t.changes;
}

bool XxxTreeViewVisitItems(HWND window, bool (*visit)(const SXxxTreeItemFacts& facts, void* context), void* context) {
  if (window == nullptr || visit == nullptr) return false;
  treeview::SState& state = treeview::State();
  // Held throughout the walk, so visit must not send messages to a tree view or call the functions
  // here. The text pointer in the facts belongs to the node; copy it if it has to last.
  std::lock_guard<std::mutex> guard(state.lock);
  const auto found = state.trees.find(window);
  if (found == state.trees.end() || found->second.callbackTexts) return false;
  treeview::STree& t = found->second;
  // (item, place among its siblings) from the top level down.
  std::vector<std::pair<const std::vector<HTREEITEM>*, size_t>> path{{&t.roots, 0}};
  while (!path.empty()) {
    auto& [siblings, at] = path.back();
    if (at >= siblings->size()) {
      path.pop_back();
      continue;
    }
    // Advances the entry before anything is pushed: growing path may move its entries and leave
    // siblings and at dangling, so neither is used after the emplace_back below.
    const HTREEITEM item = (*siblings)[at++];
    const treeview::SNode* n = treeview::Find(t, item);
    if (n == nullptr) continue;
    const SXxxTreeItemFacts facts{item, n->parent, n->text.c_str(), n->data, n->state, n->image, n->selectedImage};
    // A false answer ends the walk early, but the function still returns true; false is kept for a
    // tree that can't be listed.
    if (!visit(facts, context)) break;
    if (!n->children.empty()) path.emplace_back(&n->children, 0);
  }
  return true;
}

void XxxRegisterTreeViewClass() {
  WNDCLASSA cls{};
  // Without this style the second click would arrive as a plain WM_LBUTTONDOWN, and double clicks
  // would neither toggle items nor cancel a waiting edit as such.
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = treeview::TreeViewProc;
  cls.lpszClassName = "SysTreeView32";
  cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  XxxRegisterRecordClass(&cls);
}
