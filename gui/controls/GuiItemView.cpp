/*
 * Shows a tree of items as a list of rows with folding, scrolling, selection, type-ahead search
 * and drawing. SetRootItem flattens the tree into m_Rows, and the other methods work on row
 * indexes, using NextShownRow to step over folded branches. Folding goes through RecomputeTops,
 * which sets the row tops, the content size and the scroll position in that order. The rows hold
 * plain pointers to items the view does not own, so after a change to the tree SetRootItem must
 * run again before the rows are used. Keys and mouse events end in the selection methods, which
 * report through the broadcast lists.
 */
#include "gui/controls/GuiItemView.h"

#include <algorithm>
#include <cstring>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// Folds A to Z alone, so bytes of multi-byte text pass unchanged and a match keeps its length in
// bytes.
char ItemViewLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ItemViewPrefixMatch(const char* text, size_t length, const std::string& t) {
  if (length < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (ItemViewLower(text[i]) != ItemViewLower(t[i])) return false;
  }
  return true;
}

// The position of t inside the text ignoring ASCII case, or npos.
size_t ItemViewFind(const char* text, size_t length, const std::string& t) {
  if (t.size() > length) return std::string::npos;
  for (size_t at = 0; at + t.size() <= length; ++at) {
    if (ItemViewPrefixMatch(text + at, length - at, t)) return at;
  }
  return std::string::npos;
}

bool ItemViewEqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (ItemViewLower(*a) != ItemViewLower(*b)) return false;
    if (*a == 0) return true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Items

CGuiItem::~CGuiItem() {
  // An item owns its sub-items. It does not take itself out of its own parent's list, so it has to
  // be detached before it is deleted, as is done here for the children.
  while (!m_SubItems.empty()) {
    CGuiItem* last = m_SubItems.back();
    m_SubItems.pop_back();
    last->m_pParent = nullptr;
    delete last;
  }
}

SPoint CGuiItem::Measure() const {
  const SPoint text = GuiMeasureText(m_Layout.pFont, m_Layout.text.GetText(), -1, -5, 0);
  // The margin around an icon applies when there is text beside it and no stored size: an icon 16
  // pixels wide counts 18 with text and 16 without.
  const INT gap = text.x != 0 ? 1 : 0;
  INT iw = 0, ih = 0;
  if (m_Layout.pIcon != nullptr) {
    iw = m_Layout.nIconWidth != 0 ? m_Layout.nIconWidth : m_Layout.pIcon->GetWidth() + 2 * gap;
    ih = m_Layout.nIconHeight != 0 ? m_Layout.nIconHeight : m_Layout.pIcon->GetHeight() + 2 * gap;
  }
  return SPoint{iw + text.x, std::max(ih, text.y)};
}

void CGuiItem::SetText(const char* text) {
  m_Layout.text = text != nullptr ? text : "";
  SetHeight(Measure().y);
}

CGuiItem* CGuiItemView::AddItem(CGuiItem* parent, const char* text, CW3Texture* icon) {
  return AddSubItem(parent, -1, text, icon);
}

CGuiItem* CGuiItemView::AddSubItem(CGuiItem* parent, INT index, const char* text, CW3Texture* icon) {
  auto* item = new CGuiItem;
  item->m_Layout.eIconPlacement = GUI_ALIGN_ICONONLEFT;
  item->m_Layout.text = text != nullptr ? text : "";
  item->m_pParent = parent;
  SetItemIcon(item, icon);
  if (parent != nullptr) {
    std::vector<CGuiItem*>& subs = parent->m_SubItems;
    // A negative index, or one at or past the end, appends. With no parent the item is left
    // unattached for the caller to own. m_Rows is not touched, so the new item shows up after the
    // next SetRootItem.
    if (index < 0 || index >= static_cast<INT>(subs.size())) {
      subs.push_back(item);
    } else {
      subs.insert(subs.begin() + index, item);
    }
  }
  return item;
}

void CGuiItemView::SetItemIcon(CGuiItem* item, CW3Texture* icon) {
  if (item == nullptr) return;
  item->m_Layout.pIcon = icon;
  item->m_Layout.nIconWidth = 0;
  item->m_Layout.nIconHeight = 0;
  // Measure runs first with the stored size at 0, taking the texture's own size plus margins, and
  // again with the loaded size. The larger height is kept, so the second pass cannot shrink the
  // item.
  item->SetHeight(item->Measure().y);
  if (icon != nullptr) {
    const bool loaded = icon->EnsureLoaded() == XXX_OK;
    item->m_Layout.nIconWidth = loaded ? icon->GetWidth() : 0;
    item->m_Layout.nIconHeight = loaded ? icon->GetHeight() : 0;
    item->SetHeight(std::max(item->GetHeight(), item->Measure().y));
  }
}

bool CGuiItemView::ShowsItemOf(const CGuiItem* item) const {
  if (item == nullptr) return false;
  for (const SGuiItemRow& row : m_Rows) {
    // Climbing the parent links makes this true for an item with a row and also for its ancestors,
    // such as the root, which has no row itself.
    for (const CGuiItem* a = row.pItem; a != nullptr; a = a->m_pParent) {
      if (a == item) return true;
    }
  }
  return false;
}

void CGuiItemView::DeleteItem(CGuiItem* item) {
  if (item == nullptr) return;
  // Must be worked out before the children go, while the rows and parent links are still valid.
  // The item itself is detached but not freed; that is up to the caller. When it was shown, the
  // rebuild through SetRootItem also clears the selection.
  const bool shown = item == m_pRoot || ShowsItemOf(item);
  while (!item->m_SubItems.empty()) {
    CGuiItem* last = item->m_SubItems.back();
    item->m_SubItems.pop_back();
    last->m_pParent = nullptr;
    delete last;
  }
  if (CGuiItem* parent = item->m_pParent) {
    std::vector<CGuiItem*>& subs = parent->m_SubItems;
    subs.erase(std::remove(subs.begin(), subs.end(), item), subs.end());
    item->m_pParent = nullptr;
  }
  // No row may keep an item that is gone, nor the item taken out.
  if (shown) SetRootItem(item == m_pRoot ? item : m_pRoot);
}

CGuiItem* CGuiItemView::FindItemByData(CGuiItem* parent, DWORD data) {
  if (parent == nullptr) return nullptr;
  for (CGuiItem* item : parent->m_SubItems) {
    if (item->m_dwUserData == data) return item;
  }
  return nullptr;
}

CGuiItem* CGuiItemView::RemoveItemByData(CGuiItem* parent, DWORD data) {
  CGuiItem* item = FindItemByData(parent, data);
  if (item == nullptr) return nullptr;
  // The item passes to the caller, who must free it. Its row, if it has one, remains in m_Rows
  // until SetRootItem is called again.
  std::vector<CGuiItem*>& subs = parent->m_SubItems;
  subs.erase(std::find(subs.begin(), subs.end(), item));
  item->m_pParent = nullptr;
  return item;
}

INT CGuiItemView::CountSubItems(const CGuiItem* item) {
  if (item == nullptr) return 0;
  INT count = 0;
  // Counts the whole subtree without the item itself: an item with two children, one of which has
  // three, gives 5.
  for (const CGuiItem* sub : item->m_SubItems) count += 1 + CountSubItems(sub);
  return count;
}

// ---------------------------------------------------------------------------
// Construction

CGuiItemView::CGuiItemView(const char* name, const SRect& rect)
    : CGuiObject(name, rect), CGuiScrollArea(name, m_ClientRect) {
  m_nPropFont = RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  m_nPropFontColor = RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  m_nPropHighlightedFontColor = RegisterProperty(&m_dwHighlightedFontColor, "HighlightedFontColor", GUI_PROP_DWORD);
  m_nPropFocusedFontColor = RegisterProperty(&m_dwFocusedFontColor, "FocusedFontColor", GUI_PROP_DWORD);
  m_nPropItems = RegisterProperty(&m_Items, "Items", GUI_PROP_STRING);
  m_nPropLineSpacing = RegisterProperty(&m_nLineSpacing, "LineSpacing", GUI_PROP_INT);
  RegisterProperty(&m_nColumnSeparator, "ColumnSeparator", GUI_PROP_INT);
  RegisterProperty(&m_dwCaretColor, "CaretColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwHighlightedCaretColor, "HighlightedCaretColor", GUI_PROP_DWORD);
  m_nPropScrollbarInClientRect = RegisterProperty(&m_bScrollbarInClientRect, "ScrollbarInClientRect", GUI_PROP_BOOL);
  RegisterHScrollBarMode(this);
  RegisterVScrollBarMode(this);
  m_pBackground = GuiGetControlTexture(PIECE_BACKGROUND);
  m_byTransparency = 255;
  m_bTrackMouse = true;
  m_eFocusMode = static_cast<EGuiFocusMode>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK);
  m_eFrame = GUI_FRAME_SUNKEN;
  m_byFrameSize = 1;
  // For an object of 100 by 50 this is {3, 3, 97, 48}. The scroll area was constructed with the
  // earlier client rect, so it has to be given the new one.
  m_ClientRect = SRect{3, 3, m_ObjectRect.Width() - 3, m_ObjectRect.Height() - 2};
  CGuiScrollArea::SetRect(m_ClientRect);
  CollapseAll();
  ResetPropertyDefaults();
}

CGuiItemView::~CGuiItemView() {
  // A capture left in place would keep pointing at a destroyed object. The item tree is not
  // deleted here; it belongs to whoever set the root.
  if (GuiGetCapture() == this) GuiSetCapture(nullptr, false);
  m_Rows.clear();
  m_OnSelect.Clear();
  m_OnClick.Clear();
  m_OnDoubleClick.Clear();
}

void CGuiItemView::UpdateClientRect() {
  CGuiObject::UpdateClientRect();
  m_ClientRect.left = GuiAdd(m_ClientRect.left, 1);
  m_ClientRect.right = GuiSub(m_ClientRect.right, 1);
}

void CGuiItemView::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  UpdateClientRect();
  const SRect client = m_ClientRect;
  // UpdateClientRect has to come first, since the content width and the scroll area take their
  // size from it. SetVertPos ends the sequence to clamp the position again: with 500 of content at
  // position 300, growing from 200 to 300 visible pulls it back to 200.
  SetContentSize(static_cast<DWORD>(std::max(0, client.Width())), static_cast<DWORD>(GetContentHeight()));
  const SRect bars{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  CGuiScrollArea::SetRect(client, m_bScrollbarInClientRect ? nullptr : &bars);
  UpdateScrollBars();
  SetVertPos(m_nVertPos);
}

void CGuiItemView::SetTransparency(BYTE transparency) {
  CGuiObject::SetTransparency(transparency);
  SetBarsTransparency(transparency);
}

bool CGuiItemView::LoadXml(_xmlNode* element) {
  const bool loaded = CGuiObject::LoadXml(element);
  UpdateScrollBars();
  return loaded;
}

INT CGuiItemView::SetProperty(INT index, const SGuiPropertyValue& value) {
  const INT result = CGuiObject::SetProperty(index, value);
  if (index == m_nPropLineSpacing) {
    // The spacing is part of each nTop, so a change makes the stored tops out of date.
    RecomputeTops();
  } else if (index == m_nPropHScrollBarMode || index == m_nPropVScrollBarMode) {
    UpdateScrollBars();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Rows

void CGuiItemView::AddRows(CGuiItem* parent, DWORD depth, INT parentIndex) {
  const size_t count = parent->m_SubItems.size();
  for (size_t i = 0; i < count; ++i) {
    // Rows are stored depth first, with an item's descendants right behind it. NextShownRow and
    // Collapse depend on this when they skip or test nDescendants rows.
    CGuiItem* item = parent->m_SubItems[i];
    SGuiItemRow row;
    row.pItem = item;
    row.dwDepth = depth;
    row.nDescendants = CountSubItems(item);
    // Subtracting this from a row's index gives the parent's index: a child in row 6 of a parent
    // in row 3 stores 3. Top-level rows have the parent index -1, so row 0 stores 1 and a walk
    // upwards ends below 0.
    row.nParentDistance = static_cast<INT>(m_Rows.size()) - parentIndex;
    row.pConnector = GuiGetControlTexture(i + 1 == count ? PIECE_LAST_CONNECTOR : PIECE_CONNECTOR);
    if (!m_Rows.empty()) {
      const SGuiItemRow& previous = m_Rows.back();
      row.nTop = GuiAdd(GuiAdd(previous.nTop, previous.pItem->m_nHeight), m_nLineSpacing);
    }
    m_Rows.push_back(row);
    if (!item->m_SubItems.empty()) {
      m_bHasSubLevels = true;
      AddRows(item, depth + 1, static_cast<INT>(m_Rows.size()) - 1);
    }
  }
}

void CGuiItemView::SetRootItem(CGuiItem* root) {
  m_SearchText.clear();
  m_bHasSubLevels = false;
  m_Rows.clear();
  m_pRoot = root;
  if (root != nullptr) AddRows(root, 0, -1);
  // The selection has to be made anew after this call, even when the same root is passed, since
  // the item it pointed at may be gone. A null root just empties the view.
  m_pSelected = nullptr;
  m_nHoverRow = -1;
  m_nFirstVisibleRow = 0;
  if (m_Rows.empty()) m_nVertPos = 0;
  CollapseAll();
}

INT CGuiItemView::NextShownRow(INT row) const {
  const SGuiItemRow& r = m_Rows[static_cast<size_t>(row)];
  // A collapsed row 2 with four descendants leads to row 7, an open one to row 3. The result may
  // equal the row count, which ends the loops built on it.
  return row + 1 + (r.bCollapsed ? r.nDescendants : 0);
}

bool CGuiItemView::IsRowShown(INT row) const {
  if (row < 0 || row >= GetRowCount()) return false;
  for (INT i = row; m_Rows[static_cast<size_t>(i)].dwDepth > 0;) {
    // The row's own collapsed flag does not count, just those of its ancestors, so a folded row is
    // itself shown.
    i -= m_Rows[static_cast<size_t>(i)].nParentDistance;
    if (i < 0) break;
    if (m_Rows[static_cast<size_t>(i)].bCollapsed) return false;
  }
  return true;
}

void CGuiItemView::RecomputeTops() {
  INT top = 0;
  for (INT i = 0; i < GetRowCount(); i = NextShownRow(i)) {
    SGuiItemRow& row = m_Rows[static_cast<size_t>(i)];
    // With heights of 16 and a spacing of 2 the tops are 0, 18 and 36. Rows in a collapsed branch
    // are skipped and keep their earlier nTop.
    row.nTop = top;
    top = GuiAdd(GuiAdd(top, row.pItem->m_nHeight), m_nLineSpacing);
  }
  UpdateContent();
}

INT CGuiItemView::GetContentHeight() const {
  INT last = -1;
  for (INT i = 0; i < GetRowCount(); i = NextShownRow(i)) last = i;
  if (last < 0) return 0;
  const SGuiItemRow& row = m_Rows[static_cast<size_t>(last)];
  // Relies on current tops, so RecomputeTops sets them before UpdateContent asks for the height.
  // The spacing after the last row is included: three rows of 16 with a spacing of 2 take 54.
  return GuiAdd(GuiAdd(row.nTop, row.pItem->m_nHeight), m_nLineSpacing);
}

void CGuiItemView::UpdateContent() {
  SetContentSize(static_cast<DWORD>(std::max(0, m_ClientRect.Width())), static_cast<DWORD>(GetContentHeight()));
  UpdateScrollBars();
  // Folding may have left the scroll position past the end of the shorter content; setting the
  // same position again clamps it and finds the first visible row.
  SetVertPos(m_nVertPos);
}

void CGuiItemView::Collapse(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  SGuiItemRow& r = m_Rows[static_cast<size_t>(row)];
  if (r.nDescendants == 0 || r.bCollapsed) return;
  r.bCollapsed = true;
  // The rows being hidden are row + 1 to row + nDescendants, and the hover index must not stay
  // among them. The selection is left alone, even if it is in there.
  if (m_nHoverRow > row && m_nHoverRow <= row + r.nDescendants) m_nHoverRow = -1;
  RecomputeTops();
}

void CGuiItemView::Expand(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  SGuiItemRow& r = m_Rows[static_cast<size_t>(row)];
  if (r.nDescendants == 0 || !r.bCollapsed) return;
  r.bCollapsed = false;
  RecomputeTops();
}

void CGuiItemView::CollapseAll() {
  // Reset before RecomputeTops, which reads m_nVertPos on its way through UpdateContent.
  m_nVertPos = 0;
  m_nFirstVisibleRow = 0;
  for (SGuiItemRow& row : m_Rows) row.bCollapsed = row.nDescendants > 0;
  m_nHoverRow = -1;
  RecomputeTops();
}

void CGuiItemView::ExpandAll() {
  for (SGuiItemRow& row : m_Rows) row.bCollapsed = false;
  RecomputeTops();
}

INT CGuiItemView::ShownRowOf(INT row) const {
  if (m_Rows.empty()) return -1;
  if (row >= GetRowCount()) row = GetRowCount() - 1;
  if (row < 0) row = 0;
  INT result = row;
  for (INT i = row; i >= 0; i -= m_Rows[static_cast<size_t>(i)].nParentDistance) {
    const SGuiItemRow& r = m_Rows[static_cast<size_t>(i)];
    // Overwritten while climbing, so the outermost collapsed ancestor wins, which is the one still
    // shown.
    if (r.bCollapsed && r.nDescendants > 0) result = i;
    if (r.dwDepth == 0) break;
  }
  return result;
}

void CGuiItemView::SetVertPos(INT y) {
  const INT most = std::max(0, static_cast<INT>(GetContentHeight()) - (m_ClientRect.bottom - m_ClientRect.top));
  m_nVertPos = std::clamp(y, 0, most);
  m_nFirstVisibleRow = 0;
  for (INT i = 0; i < GetRowCount(); i = NextShownRow(i)) {
    const SGuiItemRow& row = m_Rows[static_cast<size_t>(i)];
    // Finds the first shown row whose bottom edge reaches the position. With rows of 18 and
    // position 40 the bottoms are 18, 36 and 54, so row 2 is first. Draw and OnMouseEvent start
    // there rather than at row 0.
    if (GuiAdd(GuiAdd(row.nTop, row.pItem->m_nHeight), m_nLineSpacing) >= m_nVertPos) {
      m_nFirstVisibleRow = i;
      break;
    }
  }
  UpdateScrollBars();
}

void CGuiItemView::ScrollToRow(INT row) {
  // Runs even for an invalid row. Because selecting a row comes through here, type-ahead must
  // store its text after the selection, not before.
  m_SearchText.clear();
  if (row < 0 || row >= GetRowCount()) return;
  const SGuiItemRow& r = m_Rows[static_cast<size_t>(row)];
  const INT visible = m_ClientRect.bottom - m_ClientRect.top;
  const INT bottom = GuiAdd(GuiAdd(r.nTop, m_nLineSpacing), r.pItem->m_nHeight);
  if (r.nTop < m_nVertPos) {
    SetVertPos(r.nTop);
  } else if (visible >= 1 && bottom > GuiAdd(m_nVertPos, visible)) {
    // Scrolls no further than needed: with 100 visible at position 0, a row ending at 126 moves
    // the position to 26.
    SetVertPos(GuiSub(bottom, visible));
  }
  UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Selection

INT CGuiItemView::FindRow(const CGuiItem* item) const {
  if (item == nullptr) return -1;
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    if (m_Rows[i].pItem == item) return static_cast<INT>(i);
  }
  return -1;
}

bool CGuiItemView::SelectItem(CGuiItem* item) {
  const INT row = FindRow(item);
  if (row < 0) return false;
  // True means the item was found; a disabled one leaves the selection as it was. Unlike
  // SelectRow, this method does not broadcast m_OnSelect.
  if (item->m_bDisabled) return true;
  m_pSelected = item;
  ScrollToRow(row);
  return true;
}

bool CGuiItemView::SelectItemByData(DWORD data) {
  for (const SGuiItemRow& row : m_Rows) {
    if (row.pItem->m_dwUserData == data) return SelectItem(row.pItem);
  }
  return false;
}

bool CGuiItemView::SelectItemByText(const char* text) {
  const char* wanted = text != nullptr ? text : "";
  for (const SGuiItemRow& row : m_Rows) {
    if (ItemViewEqualNoCase(row.pItem->m_Layout.text.GetText(), wanted)) return SelectItem(row.pItem);
  }
  return false;
}

CGuiString CGuiItemView::GetSelectedItemText() const {
  return m_pSelected != nullptr ? m_pSelected->m_Layout.text : CGuiString();
}

void CGuiItemView::SelectRow(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  ScrollToRow(row);
  CGuiItem* item = m_Rows[static_cast<size_t>(row)].pItem;
  if (item->m_bDisabled) return;
  // Set before the broadcast, so the sinks see the new selection. A disabled row has been scrolled
  // to by now but is not selected.
  m_pSelected = item;
  m_OnSelect.Broadcast<CCollectAll<INT>>(this, item);
}

void CGuiItemView::ClickRow(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  CGuiItem* item = m_Rows[static_cast<size_t>(row)].pItem;
  if (item == nullptr || item->m_bDisabled) return;
  m_pSelected = item;
  m_OnClick.Broadcast<CCollectAll<INT>>(this, item);
}

void CGuiItemView::DoubleClickRow(INT row) {
  if (row < 0 || row >= GetRowCount()) return;
  CGuiItem* item = m_Rows[static_cast<size_t>(row)].pItem;
  if (item == nullptr || item->m_bDisabled) return;
  m_pSelected = item;
  m_OnDoubleClick.Broadcast<CCollectAll<INT>>(this, item);
}

void CGuiItemView::MoveSelection(INT n) {
  const INT s = FindRow(m_pSelected);
  const INT count = GetRowCount();
  if (s >= 1 && n < 0) {
    // Large steps stop at the ends: from row 5 of 8, n = 999999 gives 7 and -999999 gives 0. With
    // nothing selected s is -1, so n = 1 selects row 0.
    SelectRow(std::max(GuiAdd(s, n), 0));
  } else if (s + 1 < count && n >= 1) {
    SelectRow(std::min(GuiAdd(s, n), count - 1));
  }
}

bool CGuiItemView::TypeAheadSearch(std::string& t) {
  const INT count = GetRowCount();
  const INT selected = FindRow(m_pSelected);
  INT start = 0;
  // A changed text may still fit the selected row, so the search begins there; an unchanged one
  // asks for the next match and begins a row later.
  if (m_pSelected != nullptr && selected >= 0) start = t != m_SearchText ? selected : selected + 1;
  if (start > count) start = count;
  INT contained = -1;
  size_t containedAt = 0;
  const auto scan = [&](INT from, INT to) -> INT {
    for (INT r = from; r < to; ++r) {
      const CGuiString& text = m_Rows[static_cast<size_t>(r)].pItem->m_Layout.text;
      const size_t length = static_cast<size_t>(text.GetLength());
      // A prefix match ends the scan at once, even if an earlier row contains the text further in;
      // the first such row is remembered as second choice.
      if (ItemViewPrefixMatch(text.GetText(), length, t)) return r;
      if (contained < 0) {
        const size_t at = ItemViewFind(text.GetText(), length, t);
        if (at != std::string::npos) {
          contained = r;
          containedAt = at;
        }
      }
    }
    return -1;
  };
  const auto take = [&](INT row, size_t at) {
    const CGuiString& text = m_Rows[static_cast<size_t>(row)].pItem->m_Layout.text;
    // Copied before SelectRow, whose sinks could change the rows. t takes the row's own spelling,
    // which RowDrawText needs for its case-sensitive find: typing "ma" with "[Maps]" as the match
    // stores "Ma".
    const std::string matched(text.GetText() + at, t.size());
    SelectRow(row);
    t = matched;
    return true;
  };
  INT prefix = scan(start, count);
  if (prefix >= 0) return take(prefix, 0);
  if (contained >= 0) return take(contained, containedAt);
  // Wraps round to the rows before the start. When the same text is searched again, that range
  // includes the selected row, which is thus tried last.
  prefix = scan(0, start);
  if (prefix >= 0) return take(prefix, 0);
  if (contained >= 0) return take(contained, containedAt);
  return false;
}

// ---------------------------------------------------------------------------
// Input

INT CGuiItemView::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0 || m_pSelected == nullptr) return 0;
  if (m_bTypeAhead) {
    // With no search text left, Backspace falls through and the method returns 0, so a derived
    // class can use the key.
    if (event.dwVirtualKey == VK_BACK && !m_SearchText.empty()) {
      if (event.bCtrl != 0) {
        m_SearchText.clear();
      } else {
        m_SearchText.pop_back();
      }
      return 1;
    }
    const signed char character = static_cast<signed char>(event.chCharacter);
    // As signed values, bytes from 0x80 up are negative and fail this test, so 32 to 127 can be
    // typed. The key counts as handled even when nothing matches, and the old search text then
    // stays.
    if (event.dwVirtualKey == 0 && character >= 32) {
      std::string candidate = m_SearchText + static_cast<char>(character);
      if (TypeAheadSearch(candidate)) m_SearchText = candidate;
      return 1;
    }
    if (event.dwVirtualKey == VK_RIGHT) {
      // Repeating the same text moves to the next match; an empty text matches any row, so it
      // steps down by one.
      std::string again = m_SearchText;
      if (TypeAheadSearch(again)) m_SearchText = again;
      return 1;
    }
  }
  // The movement keys work on flat lists alone: MoveSelection counts indexes in m_Rows, where
  // hidden rows are included.
  if (m_bHasSubLevels) return 0;
  INT n = 0;
  switch (event.dwVirtualKey) {
    case VK_PRIOR: n = -PAGE_ROWS; break;
    case VK_NEXT: n = PAGE_ROWS; break;
    case VK_END: n = 999999; break;
    case VK_HOME: n = -999999; break;
    case VK_UP: n = -1; break;
    case VK_DOWN: n = 1; break;
    default: return 0;
  }
  MoveSelection(n);
  m_SearchText.clear();
  return 1;
}

INT CGuiItemView::OnMouseEvent(const SGuiMouseEvent& event) {
  const bool wheel = event.bWheelUp != 0 || event.bWheelDown != 0;
  // RouteMouse is skipped while this view holds the capture, so a drag in progress stays with the
  // rows. Wheel events carry on even when routed, so the hover row is worked out again.
  if (GuiGetCapture() != this && RouteMouse(event) && !wheel) return 1;
  if (m_Rows.empty()) return 0;
  // Turns the pointer into content coordinates: y 30 with top 3 and position 36 gives 63, which
  // with rows of 18 falls in row 3.
  const INT contentY = GuiSub(GuiAdd(event.y, m_nVertPos), m_ClientRect.top);
  m_nHoverRow = -1;
  for (INT i = m_nFirstVisibleRow; i < GetRowCount(); i = NextShownRow(i)) {
    const SGuiItemRow& row = m_Rows[static_cast<size_t>(i)];
    if (contentY < GuiAdd(GuiAdd(row.nTop, row.pItem->m_nHeight), m_nLineSpacing)) {
      m_nHoverRow = i;
      break;
    }
  }
  if (m_nHoverRow < 0) {
    if (GuiGetCapture() != this) return 0;
    // A drag below the last row holds on to the last shown row.
    m_nHoverRow = ShownRowOf(GetRowCount() - 1);
  }
  const INT hover = m_nHoverRow;
  if (event.bLeftPressed != 0) {
    if (event.bDoubleClick != 0) {
      DoubleClickRow(hover);
    } else {
      GuiSetCapture(this, false);
    }
  }
  if (event.bRightPressed != 0 && event.bDoubleClick == 0) GuiSetCapture(this, false);
  if (GuiGetCapture() == this) {
    if (event.bLeftHeld != 0 || event.bRightHeld != 0) {
      // The count is checked again since DoubleClickRow or a sink may have rebuilt the rows.
      // Comparing with m_pSelected keeps mouse moves within the selected row from broadcasting
      // again.
      if (hover < GetRowCount() && m_Rows[static_cast<size_t>(hover)].pItem != m_pSelected) SelectRow(hover);
    } else {
      GuiSetCapture(nullptr, false);
      // Releasing the button outside the view ends the drag without a click.
      if (GuiGetObjectUnderMouse() == this) ClickRow(hover);
    }
  }
  if (m_bMouseFolding && hover < GetRowCount()) {
    if (event.bRightPressed != 0) {
      if (m_Rows[static_cast<size_t>(hover)].bCollapsed) {
        Expand(hover);
      } else {
        Collapse(hover);
      }
    }
    if (event.bMiddlePressed != 0) {
      if (event.abModifiers[1] != 0) {
        CollapseAll();
      } else {
        ExpandAll();
      }
    }
  }
  return CGuiObject::OnMouseEvent(event);
}

// ---------------------------------------------------------------------------
// Drawing

std::string CGuiItemView::RowDrawText(INT row) const {
  const CGuiItem* item = m_Rows[static_cast<size_t>(row)].pItem;
  std::string text(item->m_Layout.text.GetText(), static_cast<size_t>(item->m_Layout.text.GetLength()));
  if (item == m_pSelected && !m_SearchText.empty()) {
    const size_t at = text.find(m_SearchText);
    if (at != std::string::npos) {
      // The end mark goes in first, so the position in at still holds for the start mark.
      text.insert(at + m_SearchText.size(), SEARCH_MARK_END);
      text.insert(at, SEARCH_MARK);
    }
  }
  return text;
}

CGuiItemView::STextPlace CGuiItemView::PlaceRowText(const std::string& text, INT x0) const {
  STextPlace place;
  place.leftX = x0 + 1;
  const size_t tab = m_bTabColumns ? text.find('\t') : std::string::npos;
  if (tab == std::string::npos) {
    place.leftLength = static_cast<INT>(text.size());
    return place;
  }
  place.leftLength = static_cast<INT>(tab);
  // "ab", a tab and "cd" give leftLength 2 and rightStart 3. As rightStart is at least 1 here,
  // Draw can test it against 0 to see whether there is a right column.
  place.rightStart = static_cast<INT>(tab + 1);
  CW3Font* font = m_pFont != nullptr ? m_pFont : GuiGetDefaultFont();
  const SPoint size = GuiMeasureText(font, text.c_str() + tab + 1, -1, m_nColumnSeparator, 0);
  place.rightX = m_ClientRect.Width() - RIGHT_COLUMN_MARGIN - size.x;
  return place;
}

INT CGuiItemView::Draw() {
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    // A push that returned false is popped as well, which keeps the clip stack balanced on the
    // early exits.
    GuiPopClipRect();
    return 0;
  }
  DrawBackground();
  DrawFrame();
  // Drawn before clipping to the client rect, as the bars may lie outside it.
  DrawBars();
  if (!GuiPushClipRect(m_ClientRect, true)) {
    GuiPopClipRect();
    GuiPopClipRect();
    return 0;
  }
  const DWORD alpha = static_cast<DWORD>(m_byTransparency) << 24;
  const INT startX = (m_bTopLevelTreeLines ? 16 : 0) - m_nHorzPos;
  const INT clientWidth = m_ClientRect.Width();
  const INT visibleBottom = GuiAdd(m_ClientRect.bottom - m_ClientRect.top, m_nVertPos);
  CW3Font* font = m_pFont != nullptr ? m_pFont : GuiGetDefaultFont();
  const INT fontHeight = GuiGetFontHeight(font);
  const bool underMouse = GuiGetObjectUnderMouse() == this;
  CW3Texture* light = GuiGetControlTexture(GUI_PIECE_LIGHT);
  for (INT i = m_nFirstVisibleRow; i < GetRowCount(); i = NextShownRow(i)) {
    const SGuiItemRow& row = m_Rows[static_cast<size_t>(i)];
    if (row.nTop > visibleBottom) break;
    CGuiItem* item = row.pItem;
    const INT y = row.nTop - m_nVertPos;
    const INT pitch = std::max(item->m_nHeight, CGuiItem::MIN_HEIGHT) + m_nLineSpacing;
    const SRect rowRect{0, y, clientWidth - 1, y + pitch};
    DWORD colour = m_dwFontColor;
    if (item == m_pSelected && m_bShowSelection) {
      if (item->m_bDisabled) {
        // An item disabled after it was selected loses the selection here, without a broadcast.
        m_pSelected = nullptr;
      } else if (m_dwFocusedFontColor != 0) {
        colour = m_dwFocusedFontColor;
        GuiDrawImage(light, &rowRect, nullptr, nullptr, m_dwCaretColor, 0, 0, 1, nullptr, 0);
      } else {
        GuiDrawFrameStyle(rowRect, GUI_FRAME_PLAIN, 1, 255, 0xFFFFFF);
      }
    }
    if (i == m_nHoverRow && underMouse && !item->m_bDisabled) {
      GuiDrawImage(light, &rowRect, nullptr, nullptr, m_dwHighlightedCaretColor, 0, 0, 1, nullptr, 0);
      if (m_dwHighlightedFontColor != 0) colour = m_dwHighlightedFontColor;
    }
    INT x0 = startX;
    if (m_bTopLevelTreeLines || row.dwDepth > 0) {
      // The cell lies left of x0 and moves right along with it. At depth 2 with startX 0 its left
      // edge goes from -16 to 16 and x0 ends at 32; the connector and the folding mark share that
      // last cell.
      SRect cell{x0 - 16, y, x0, y + pitch};
      for (DWORD d = 0; d < row.dwDepth; ++d) {
        GuiDrawImage(GuiGetControlTexture(PIECE_TREE_LINE), &cell, nullptr, nullptr, 0xFF000000u, 0, 0, 1, nullptr,
                     0);
        cell.Offset(16, 0);
        x0 += 16;
      }
      GuiDrawImage(row.pConnector, &cell, nullptr, nullptr, 0xFF000000u, 0, 0, 1, nullptr, 0);
      if (row.nDescendants > 0) {
        GuiDrawImage(GuiGetControlTexture(row.bCollapsed ? PIECE_FOLDED : PIECE_UNFOLDED), &cell, nullptr, nullptr, 0,
                     0, 0, 1, nullptr, 0);
      }
    }
    if (item->m_Layout.pIcon != nullptr) {
      const SRect iconRect{x0, y + m_nLineSpacing / 2, x0 + item->m_Layout.nIconWidth,
                           y + m_nLineSpacing / 2 + item->m_Layout.nIconHeight};
      GuiDrawImage(item->m_Layout.pIcon, &iconRect, nullptr, nullptr, alpha | 0xFFFFFFu, 0, 0, 1, nullptr, 0);
      x0 += item->m_Layout.nIconWidth;
    }
    // The colour's own top byte is masked off, so the alpha comes from m_byTransparency alone.
    const DWORD textColour = alpha + (colour & 0xFFFFFFu);
    const INT textY = y + (pitch - fontHeight) / 2;
    const std::string text = RowDrawText(i);
    const STextPlace place = PlaceRowText(text, x0);
    if (place.leftLength > 0) {
      GuiDrawTextEx(place.leftX, textY, text.c_str(), place.leftLength, textColour, font, m_nColumnSeparator);
    }
    if (place.rightStart > 0) {
      const char* right = text.c_str() + place.rightStart;
      GuiDrawTextEx(place.rightX, textY, right, static_cast<INT>(std::strlen(right)), textColour, font,
                    m_nColumnSeparator);
    }
  }
  GuiPopClipRect();
  GuiPopClipRect();
  return 1;
}
