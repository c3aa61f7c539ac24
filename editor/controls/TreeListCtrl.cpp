// The tree list's item model: items, the visible rows, selection, sorting
// and searches.
#include "editor/controls/TreeListCtrl.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/MemoryPoison.h"
#include "editor/controls/TreeListMemory.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32SystemInfo.h"

namespace {

// Gives GetText one long-lived empty string to refer to, since it returns a reference and has no
// text of its own to hand out for a column that is out of range.
const CString& TreeListEmptyText() {
  static const CString empty;
  return empty;
}

// Inserts a pointer at index of an array of pointers.
void InsertPointerAt(TLitemArray& array, int index, TLitem* item) {
  // Appending (most insertions) moves nothing.
  if (index >= array.GetCount()) {
    array.Add(item);
    return;
  }
  // The null entry only makes room and is overwritten below. The data pointer is taken after the
  // Add, because growing the array may move its storage. Inserting at index 1 of A, B, C makes the
  // count 4, moves 4 - 1 - 1 = 2 pointers (B and C) up one place and puts the new item in slot 1.
  array.Add(nullptr);
  TLitem** data = array.GetData();
  const int count = array.GetCount();
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  std::memmove(data + index + 1, data + index, static_cast<std::size_t>(count - 1 - index) * sizeof(TLitem*));
  data[index] = item;
}

// Compares pointers, not contents, and answers -1 for an item that is not a direct child. LinkItem
// and the insertions use that answer to recognise an anchor that belongs to another parent.
int IndexOfChild(const TLitem* parent, const TLitem* child) {
  for (int i = 0; i < parent->m_Children.GetCount(); ++i) {
    if (parent->m_Children[i] == child) return i;
  }
  return -1;
}


}  // namespace

// ---------------------------------------------------------------------------
// TLitem

const CString& TLitem::GetText(int column) const {
  // Callers may ask for any column: a negative one, one past the item's own count or an item
  // without texts reads as empty. The count is the item's, so items made before a change of the
  // column count stay within their own block.
  if (column < 0 || column >= m_nNumTexts || m_pTexts == nullptr) return TreeListEmptyText();
  return m_pTexts[column];
}

// A column the item does not have is ignored, so InsertItemEx can set the name in column 0 even
// when the list was set up with no columns.
void TLitem::SetText(int column, const char* text) {
  if (column < 0 || column >= m_nNumTexts || m_pTexts == nullptr) return;
  m_pTexts[column] = text;
}

COLORREF TLitem::GetTextColor(int column) const {
  // Black is the answer for a column the item does not have; GetBackColor answers white in the
  // same case.
  return column >= 0 && column < m_nNumTexts && m_pTextColors != nullptr ? m_pTextColors[column] : 0;
}

COLORREF TLitem::GetBackColor(int column) const {
  return column >= 0 && column < m_nNumTexts && m_pBackColors != nullptr ? m_pBackColors[column] : 0xFFFFFF;
}

void TLitem::SetTextColor(int column, COLORREF colour) {
  if (column >= 0 && column < m_nNumTexts && m_pTextColors != nullptr) m_pTextColors[column] = colour;
}

void TLitem::SetBackColor(int column, COLORREF colour) {
  if (column >= 0 && column < m_nNumTexts && m_pBackColors != nullptr) m_pBackColors[column] = colour;
}

// ---------------------------------------------------------------------------
// Construction and set-up

CTreeListCtrl::CTreeListCtrl() {
  // The root is a member of the control and never gets a row. It must stay expanded, because
  // InsertItemEx adds a row only under an expanded parent and HasVisibleRow counts the root as
  // shown.
  m_Root.m_bExpanded = 1;
  m_Root.m_dwUniqueNumber = 0;
  m_Root.m_dwFlags = 0x00010101u;
  m_Root.m_Children.SetGrowStep(32);
  m_Rows.SetGrowStep(32);
  m_Header.m_pOwner = this;
  m_Colors[0] = GetSysColor(COLOR_WINDOW);
  m_Colors[1] = GetSysColor(COLOR_WINDOWTEXT);
  m_Colors[2] = GetSysColor(COLOR_HIGHLIGHT);
  m_Colors[3] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_Colors[4] = 0x804020;
  m_Colors[5] = 0x0000C0;
  m_Colors[6] = 0xFFC000;
  m_Colors[7] = 0x00FF00;
  m_Colors[8] = 0x00FFFF;
  m_DropTarget.m_pOwner = this;
  m_DroppedRecords.SetGrowStep(32);
  m_SpareItems.SetGrowStep(256);
  EnterTable(this);
}

CTreeListCtrl::~CTreeListCtrl() {
  // The order matters here. Deleting the items moves many of them to the spare list, so the spares
  // are freed after DeleteAllItems and not before. The frozen flag turns any Refresh into a no-op
  // meanwhile, and the header is released from its subclass before the list window, its parent, is
  // destroyed.
  LeaveTable(this);
  m_DropTarget.Revoke();
  FreeDroppedRecords();
  m_DroppedRecords.DestroyAndFree();
  m_bFrozen = true;
  DeleteAllItems();
  FreeSpareItems();
  m_SpareItems.DestroyAndFree();
  m_Rows.DestroyAndFree();
  if (m_Header.GetSafeHwnd() != nullptr) m_Header.UnsubclassWindow();
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CTreeListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CListCtrl::Create(style | kTreeListCreateStyles, rect, parent, id);
}

BOOL CTreeListCtrl::SubclassControl(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

void CTreeListCtrl::PreSubclassWindow() {
  // The test compares the whole set of styles, so a window that has only some of them gets the
  // missing ones and one that has them all is left alone.
  CListCtrl::PreSubclassWindow();
  // A window a dialog made gets the list-view styles (report aside).
  if ((GetStyle() & kTreeListSubclassStyles) != kTreeListSubclassStyles) ModifyStyle(0, kTreeListSubclassStyles);
}

void CTreeListCtrl::Init(int numColumns, WORD style, UINT bitmapResource, int imageWidth, int imageHeight,
                         bool acceptDrops, const char* clipboardFormat) {
  // A negative count becomes 0. NewItem sizes each item's block by this number, so items inserted
  // before a change keep their old count, and FreeItem destroys them instead of keeping them as
  // spares.
  m_iNumColumns = numColumns < 0 ? 0 : numColumns;
  m_DefaultWidths.DestroyAll();
  for (int i = 0; i < m_iNumColumns; ++i) m_DefaultWidths.Add(0);
  m_RememberedWidths.Assign(m_DefaultWidths);
  m_wStyle = style;
  m_nImageWidth = imageWidth;
  m_nImageHeight = imageHeight;
  if (bitmapResource != 0) {
    // White is the mask colour, so white pixels of the strip are drawn transparent. The image list
    // keeps its own copy of the pixels, which lets the bitmap go at the end of this block.
    CBitmap bitmap;
    if (bitmap.LoadBitmap(bitmapResource) && m_ImageList.Create(imageWidth, imageHeight, ILC_COLOR24 | ILC_MASK, 0, 1)) {
      m_ImageList.Add(&bitmap, RGB(255, 255, 255));
    }
  }
  // The palette is set again here, so colours given through SetColors before Init are lost;
  // SetColors has to come after it.
  m_Colors[0] = GetSysColor(COLOR_WINDOW);
  m_Colors[1] = GetSysColor(COLOR_WINDOWTEXT);
  m_Colors[2] = GetSysColor(COLOR_HIGHLIGHT);
  m_Colors[3] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_Colors[4] = 0x804020;
  m_Colors[5] = 0x0000C0;
  m_Colors[6] = 0xFFC000;
  m_Colors[7] = 0x00FF00;
  m_Colors[8] = 0x00FFFF;
  // Windows hands out the same number for the same format name to every program, so windows that
  // register one name can exchange data. Without a name the stored format number is left as it
  // was.
  if (clipboardFormat != nullptr && clipboardFormat[0] != '\0') {
    m_wClipFormat = static_cast<WORD>(RegisterClipboardFormatA(clipboardFormat));
  }
  // The checks here and below let Init run before the window exists or more than once: the drop
  // target, the tooltip and the header subclass are each set up only when there is a window and it
  // has not been done yet.
  if (acceptDrops && m_hWnd != nullptr && m_DropTarget.m_pWnd == nullptr) m_DropTarget.Register(this);
  if (m_hWnd != nullptr && m_ToolTip.GetSafeHwnd() == nullptr) m_ToolTip.Create(this);
  CHeaderCtrl* header = CListCtrl::GetHeaderCtrl();
  if (header != nullptr && header != &m_Header && m_Header.GetSafeHwnd() == nullptr) {
    m_Header.SubclassWindow(header->GetSafeHwnd());
  }
}

void CTreeListCtrl::SetImageSize(int width, int height) {
  m_nImageWidth = width;
  m_nImageHeight = height;
}

int CTreeListCtrl::InsertColumn(const CXxxDArray<int>* remembered, int index, const char* heading, int defaultWidth,
                                int format) {
  // Only the low 16 bits of the default are the width, while the value is stored whole in
  // m_DefaultWidths. A default of 0x10050 gives a column 0x50 = 80 pixels wide, and
  // ResetColumnWidths applies the same mask. A remembered width, when there is one for this index,
  // wins and is used unmasked.
  int width = defaultWidth & 0xFFFF;
  if (remembered != nullptr && index >= 0 && index < remembered->GetCount()) width = (*remembered)[index];
  if (index >= 0) {
    while (m_DefaultWidths.GetCount() <= index) m_DefaultWidths.Add(0);
    m_DefaultWidths[index] = defaultWidth;
  }
  const int column = CListCtrl::InsertColumn(index, heading, format, width);
  if (column >= 0 && m_Header.GetSafeHwnd() != nullptr) {
    // The format is read first and written back with one bit added, so the alignment given to
    // InsertColumn survives. Without the owner-draw bit the system would paint the heading itself.
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    m_Header.GetItem(column, &item);
    item.fmt |= HDF_OWNERDRAW;
    m_Header.SetItem(column, &item);
  }
  return column;
}

void CTreeListCtrl::ResetColumnWidths() {
  // Goes back to the defaults given to InsertColumn, not to the remembered widths, which stay as
  // they are.
  for (int i = 0; i < m_DefaultWidths.GetCount(); ++i) SetColumnWidth(i, m_DefaultWidths[i] & 0xFFFF);
  Invalidate(FALSE);
}

void CTreeListCtrl::StoreColumnWidths() {
  for (int i = 0; i < m_iNumColumns; ++i) {
    while (m_RememberedWidths.GetCount() <= i) m_RememberedWidths.Add(0);
    m_RememberedWidths[i] = GetColumnWidth(i);
  }
}

void CTreeListCtrl::SetColors(COLORREF back, COLORREF text, COLORREF selBack, COLORREF selText, COLORREF grid,
                              COLORREF drop1, COLORREF drop2, COLORREF drop3, COLORREF drop4) {
  // The order is that of m_Colors: NewItem takes entry 0 as the back colour and entry 1 as the
  // text colour. It copies them into the item, so items that already exist keep their colours
  // after this call.
  const COLORREF colours[9] = {back, text, selBack, selText, grid, drop1, drop2, drop3, drop4};
  for (int i = 0; i < 9; ++i) m_Colors[i] = colours[i];
}

// ---------------------------------------------------------------------------
// Items

namespace {

// Where the texts and the colours lie in an item's block.
constexpr std::size_t AlignUp(std::size_t size, std::size_t alignment) {
  // Rounds up to the next multiple: size 13 with alignment 8 gives (13 + 7) / 8 = 2, times 8 = 16,
  // and 16 stays 16.
  return (size + alignment - 1) / alignment * alignment;
}
constexpr std::size_t kItemTextsOffset = AlignUp(sizeof(TLitem), alignof(CString));

// The block holds the TLitem, then one CString per column, then the text colours, then the back
// colours. NewItem, FreeItem and FreeSpareItems all rely on this layout and must agree on the
// column count it was computed with.
std::size_t ItemColoursOffset(int columns) {
  return AlignUp(kItemTextsOffset + sizeof(CString) * static_cast<std::size_t>(columns), alignof(COLORREF));
}

// Freed items kept for the next ones, at most this many (a page that shows
// one record after another makes about as many rows each time).
constexpr int kMaxSpareItems = 4096;

std::size_t ItemBlockSize(int columns) {
  return ItemColoursOffset(columns) + 2 * sizeof(COLORREF) * static_cast<std::size_t>(columns);
}

}  // namespace

// Takes the spare that was freed last, or allocates a new block when there is none. The item comes
// back unlinked, with empty texts and no children; InsertItemEx fills in the rest.
TLitem* CTreeListCtrl::NewItem() {
  const int n = m_iNumColumns;
  // Spare blocks were sized for the column count they were freed with. After a change of that
  // count they would be too small or too large, so they all go before one is handed out.
  if (m_SpareItems.GetCount() > 0 && m_nSpareColumns != n) FreeSpareItems();
  TLitem* item = nullptr;
  if (m_SpareItems.GetCount() > 0) {
    item = m_SpareItems[m_SpareItems.GetCount() - 1];
    m_SpareItems.RemoveAt(m_SpareItems.GetCount() - 1);
    // The block was poisoned when it was put aside and has to be opened up before the first write
    // to it.
    XxxUnpoisonBytes(item, ItemBlockSize(n));
  } else {
    // The item, its texts and its two colour arrays in one block.
    void* block = TreeListAlloc(ItemBlockSize(n), "TLitem");
    // The strings lie in raw memory behind the item, so each is constructed by hand. DestroyItem
    // has to destroy them by hand too, as the destructor of TLitem is not what ends them.
    item = new (block) TLitem();
    auto* bytes = static_cast<unsigned char*>(block);
    item->m_nNumTexts = n;
    if (n > 0) {
      item->m_pTexts = reinterpret_cast<CString*>(bytes + kItemTextsOffset);
      for (int i = 0; i < n; ++i) new (item->m_pTexts + i) CString();
      item->m_pTextColors = reinterpret_cast<COLORREF*>(bytes + ItemColoursOffset(n));
      item->m_pBackColors = item->m_pTextColors + n;
    }
    item->m_Children.SetGrowStep(32);
  }
  // Done for new and reused items alike, since FreeItem leaves the old colours in place.
  for (int i = 0; i < n; ++i) {
    item->m_pTextColors[i] = m_Colors[1];
    item->m_pBackColors[i] = m_Colors[0];
  }
  item->m_dwFlags = 0x00010101u;
  return item;
}

// Retires one item alone: it neither unlinks it from its parent nor frees its children.
// FreeSubtree has dealt with the children by then, and its callers with the parent's array.
void CTreeListCtrl::FreeItem(TLitem* item) {
  const int n = item->m_nNumTexts;
  // An item made under another column count could not be reused, and a full spare list takes no
  // more; both go back to the allocator.
  if (n != m_iNumColumns || m_SpareItems.GetCount() >= kMaxSpareItems) {
    DestroyItem(item);
    return;
  }
  // All spares must share one column count, because m_nSpareColumns alone tells FreeSpareItems how
  // large their blocks are.
  if (m_SpareItems.GetCount() > 0 && m_nSpareColumns != n) FreeSpareItems();
  // Back to the state NewItem hands out (the colours are set there); the
  // texts and the child array keep their storage.
  for (int i = 0; i < n; ++i) item->m_pTexts[i].Empty();
  item->m_ToolTip.Empty();
  item->m_wImage = 0;
  item->m_bExpanded = 0;
  item->m_nUserData = 0;
  item->m_nKind = 0;
  item->m_pValue = nullptr;
  item->m_dwUniqueNumber = 0;
  item->m_nDepth = 0;
  item->m_dwFlags = 0;
  item->m_Children.DestroyAll();
  item->m_pParent = nullptr;
  item->m_nTextCapacity = 0;
  m_SpareItems.Add(item);
  m_nSpareColumns = n;
  // A read of a deleted item still shows in a checked build.
  XxxPoisonBytes(item, ItemBlockSize(n));
}

// The texts go first, while the item that holds their pointer and count is still alive. The memory
// is released last and as a whole, since texts and colours are part of the same block.
void CTreeListCtrl::DestroyItem(TLitem* item) {
  if (item->m_pTexts != nullptr) {
    for (int i = 0; i < item->m_nNumTexts; ++i) item->m_pTexts[i].~CString();
  }
  item->~TLitem();
  TreeListFree(item);
}

void CTreeListCtrl::FreeSpareItems() {
  for (TLitem* item : m_SpareItems) {
    // Destroying an item reads and writes its block, so the poison has to come off first, over the
    // same size FreeItem put it on.
    XxxUnpoisonBytes(item, ItemBlockSize(m_nSpareColumns));
    DestroyItem(item);
  }
  m_SpareItems.DestroyAll();
}

// Changes only the parent's child array and the item's parent pointer; rows and counts are left to
// the caller. Among children A, B, C with anchor B, the item goes to index 1 for before and 2
// otherwise. With no anchor, or one under another parent, it goes to the end, index 3, and
// TLINSERT_FIRST always gives 0.
void CTreeListCtrl::LinkItem(TLitem* anchor, int mode, TLitem* item, TLitem* parent) {
  if (parent == nullptr) parent = &m_Root;
  int index = parent->m_Children.GetCount();
  const int anchorIndex = anchor != nullptr ? IndexOfChild(parent, anchor) : -1;
  if (mode == TLINSERT_FIRST) {
    index = 0;
  } else if (anchorIndex >= 0) {
    index = mode == TLINSERT_BEFORE ? anchorIndex : anchorIndex + 1;
  }
  InsertPointerAt(parent->m_Children, index, item);
  item->m_pParent = parent;
}

bool CTreeListCtrl::HasVisibleRow(TLitem* item) const { return item == &m_Root || GetRowOfItem(item) >= 0; }

int CTreeListCtrl::LastVisibleRowOf(TLitem* item) const {
  // The row of the last shown item of the subtree (the item's own row when
  // nothing below it shows).
  TLitem* last = item;
  // Follows the last child down through expanded items. If A has row 3 and its children B and C
  // have rows 4 and 5, the answer for A is 5, and a sibling appended after A belongs in row 6.
  while (last->m_bExpanded && last->m_Children.GetCount() > 0) {
    TLitem* candidate = last->m_Children[last->m_Children.GetCount() - 1];
    last = candidate;
  }
  if (last == &m_Root) return -1;
  // Walk up until something with a row is found.
  while (last != nullptr && last != item && GetRowOfItem(last) < 0) last = last->m_pParent;
  return last == &m_Root || last == nullptr ? -1 : GetRowOfItem(last);
}

void CTreeListCtrl::InsertRow(int row, TLitem* item) { InsertPointerAt(m_Rows, row, item); }

void CTreeListCtrl::SetRowCount() {
  // The list view holds no items of its own, only this count. The two flags keep the scroll
  // position and avoid repainting every row, so a caller that shifts rows has to invalidate them
  // itself.
  if (m_hWnd != nullptr) SetItemCountEx(m_Rows.GetCount(), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
}

TLitem* CTreeListCtrl::InsertItem(TLitem* item, const char* name, TLitem* parent, bool expanded, int kind, int image,
                                  void* value) {
  return InsertItemEx(nullptr, 0, item, name, parent, expanded, kind, image, value);
}

TLitem* CTreeListCtrl::InsertItemEx(TLitem* anchor, int mode, TLitem* item, const char* name, TLitem* parent,
                                    bool expanded, int kind, int image, void* value) {
  // A caller may pass an item it got from NewItem and filled in; otherwise one is made here. Name,
  // kind, image, value and number are written in both cases.
  if (item == nullptr) item = NewItem();
  item->SetText(0, name);
  item->m_bExpanded = expanded ? 1 : 0;
  item->m_nKind = kind;
  item->m_wImage = static_cast<WORD>(image);
  item->m_pValue = value;
  item->m_dwUniqueNumber = m_dwNextUnique;
  TLitem* home = parent != nullptr ? parent : &m_Root;
  const bool wasOnly = home->m_Children.GetCount() == 0;
  // Read before the item is linked, because linking at the front moves this child to index 1. Its
  // row is where a new first child has to appear.
  TLitem* formerFirst = wasOnly ? nullptr : home->m_Children[0];
  // With a null parent the item goes under the root and the caller's anchor and mode are dropped.
  if (parent == nullptr) {
    LinkItem(nullptr, 0, item, nullptr);
    mode = 0;
    anchor = nullptr;
  } else {
    // An anchor under another parent counts as none. Its row lies in another branch, so a position
    // computed from it would put the new row there.
    if (anchor != nullptr && IndexOfChild(home, anchor) < 0) anchor = nullptr;
    LinkItem(anchor, mode, item, home);
  }
  const bool first = m_Rows.GetCount() == 0 && m_nItemCount == 0;
  // Under a collapsed or hidden parent the item is linked without a row; it gets one from
  // RebuildRows once its ancestors are open.
  if (home->m_bExpanded && HasVisibleRow(home)) {
    int row;
    if (m_Rows.GetCount() == 0) {
      row = 0;
    } else if (mode == TLINSERT_FIRST) {
      if (formerFirst != nullptr && GetRowOfItem(formerFirst) >= 0) {
        row = GetRowOfItem(formerFirst);
      } else {
        row = home == &m_Root ? 0 : GetRowOfItem(home) + 1;
      }
    } else if (anchor != nullptr) {
      const int anchorRow = GetRowOfItem(anchor);
      row = mode == TLINSERT_BEFORE ? anchorRow : anchorRow + 1;
    } else {
      // Appended as last child: after the parent's last visible
      // descendant (the new item itself excluded).
      TLitem* previous = home->m_Children.GetCount() >= 2 ? home->m_Children[home->m_Children.GetCount() - 2] : nullptr;
      // No earlier sibling means the new row comes directly below the parent, or at the end of the
      // rows for a top-level item.
      if (previous == nullptr) {
        row = home == &m_Root ? m_Rows.GetCount() : GetRowOfItem(home) + 1;
      } else {
        // An earlier sibling may itself be expanded, so the new row has to follow the last row of
        // that sibling's subtree and not the sibling's own row.
        const int last = LastVisibleRowOf(previous);
        row = last >= 0 ? last + 1 : (home == &m_Root ? m_Rows.GetCount() : GetRowOfItem(home) + 1);
      }
    }
    InsertRow(row, item);
    // In a bulk insertion the list view learns the count at its end (the
    // first row, which is selected below, at once).
    if (m_nBulkInserts == 0 || m_Rows.GetCount() == 1) SetRowCount();
  }
  ++m_nItemCount;
  // The first item of an empty list becomes the selection. It comes after SetRowCount, since the
  // list view can only select a row it knows of.
  if (first && m_nItemCount == 1 && m_Rows.GetCount() > 0 && m_hWnd != nullptr) {
    if (CanSelectColumn(0)) m_iCurColumn = 0;
    SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // The number advances with every insertion, so an item that reuses a freed block still gets a
  // number different from that block's last one.
  ++m_dwNextUnique;
  m_pLastInserted = item;
  return item;
}

// Calls may nest, and only the outermost EndBulkInsert passes the row count to the list view. An
// end without a begin is ignored.
void CTreeListCtrl::BeginBulkInsert() { ++m_nBulkInserts; }

void CTreeListCtrl::EndBulkInsert() {
  if (m_nBulkInserts == 0) return;
  if (--m_nBulkInserts == 0) SetRowCount();
}

void CTreeListCtrl::DropRowsOf(TLitem* item) {
  // Takes the item's subtree out of the visible rows, the hover, drop and
  // tooltip references with it, so that nothing reads it once freed.
  const int row = GetRowOfItem(item);
  if (row >= 0) {
    // Rows are listed parent first, so a subtree fills one unbroken run and the first row outside
    // it ends the search. With rows A, A1, A2, B, dropping A gives row 0, end 3 and removed 3.
    int end = row + 1;
    while (end < m_Rows.GetCount() && IsAncestor(m_Rows[end], item)) ++end;
    const int removed = end - row;
    TLitem** data = m_Rows.GetData();
    std::memmove(data + row, data + end, static_cast<std::size_t>(m_Rows.GetCount() - end) * sizeof(TLitem*));
    for (int i = 0; i < removed; ++i) m_Rows.RemoveAt(m_Rows.GetCount() - 1);
    if (m_hWnd != nullptr) {
      // Asked before the count shrinks, as the list view keeps its selection by row number. A
      // selection inside the run is cleared and one below it moves up: B, selected in row 3 of the
      // example above, is selected again in row 0.
      const int selected = GetNextItem(-1, LVNI_SELECTED);
      SetRowCount();
      if (selected >= row && selected < end) {
        SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      } else if (selected >= end) {
        SetItemState(selected - removed, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
      if (m_iDropRow >= row) SetDropHighlightRow(-1);
      Invalidate(FALSE);
    }
  }
  // Tested outside the row check, because an item under a collapsed parent has no row and may
  // still be referred to by one of these pointers.
  auto inside = [item](const TLitem* other) { return other != nullptr && (other == item || IsAncestor(other, item)); };
  if (inside(m_pHoverItem)) {
    m_pHoverItem = nullptr;
    if (m_nHoverTimer != 0 && m_hWnd != nullptr) KillTimer(1);
    m_nHoverTimer = 0;
  }
  if (inside(m_pToolTipItem)) {
    m_pToolTipItem = nullptr;
    m_ShownToolTip.Empty();
    m_ToolTip.Hide(true, false);
  }
  // Freed blocks are reused by NewItem, so a pointer left here could later equal a new item, and
  // CheckSelectionChange would then miss the change.
  if (inside(m_pReportedSelection)) m_pReportedSelection = nullptr;
  if (inside(m_pLastInserted)) m_pLastInserted = nullptr;
  if (inside(m_pDragItem)) m_pDragItem = nullptr;
}

void CTreeListCtrl::FreeSubtree(TLitem* item) {
  // Last child first, each subtree before its root; nothing is unlinked,
  // the whole subtree goes.
  for (int i = item->m_Children.GetCount() - 1; i >= 0; --i) FreeSubtree(item->m_Children[i]);
  // The array now points to freed items, so it is emptied before FreeItem and never walked again.
  item->m_Children.DestroyAll();
  --m_nItemCount;
  FreeItem(item);
}

// Only the top item is taken out of its parent's array; everything below goes with it through
// FreeSubtree.
void CTreeListCtrl::DeleteSubtree(TLitem* item) {
  if (item->m_pParent != nullptr) {
    const int index = IndexOfChild(item->m_pParent, item);
    if (index >= 0) item->m_pParent->m_Children.RemoveAt(index);
  }
  FreeSubtree(item);
}

void CTreeListCtrl::DeleteItem(TLitem* item, bool refresh, bool invalidate, bool clearSelection) {
  // The root is part of the control and not an allocated block, so it can never be freed.
  if (item == nullptr || item == &m_Root) return;
  DropRowsOf(item);
  DeleteSubtree(item);
  if (refresh) Refresh(invalidate, clearSelection);
}

void CTreeListCtrl::DeleteChildren(TLitem* item, bool refresh, bool invalidate, bool clearSelection) {
  if (item == nullptr) item = &m_Root;
  // Works from the back, so that RemoveAt has no later children to move. Each child's rows go
  // before it is unlinked and freed.
  while (item->m_Children.GetCount() > 0) {
    const int last = item->m_Children.GetCount() - 1;
    TLitem* child = item->m_Children[last];
    DropRowsOf(child);
    item->m_Children.RemoveAt(last);
    FreeSubtree(child);
  }
  if (refresh) Refresh(invalidate, clearSelection);
}

void CTreeListCtrl::DeleteAllItems() {
  if (m_Root.m_Children.GetCount() == 0) return;
  // What DropRowsOf does for each top-level item, for all rows at once.
  if (m_Rows.GetCount() > 0) {
    // Emptying the rows in one step spares the row search that DropRowsOf would make for each
    // top-level item. Every item goes, so the references below are cleared without asking where
    // they point.
    m_Rows.DestroyAll();
    if (m_hWnd != nullptr) {
      const int selected = GetNextItem(-1, LVNI_SELECTED);
      SetRowCount();
      if (selected >= 0) SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      if (m_iDropRow >= 0) SetDropHighlightRow(-1);
      Invalidate(FALSE);
    }
  }
  if (m_pHoverItem != nullptr) {
    m_pHoverItem = nullptr;
    if (m_nHoverTimer != 0 && m_hWnd != nullptr) KillTimer(1);
    m_nHoverTimer = 0;
  }
  if (m_pToolTipItem != nullptr) {
    m_pToolTipItem = nullptr;
    m_ShownToolTip.Empty();
    m_ToolTip.Hide(true, false);
  }
  m_pReportedSelection = nullptr;
  m_pLastInserted = nullptr;
  m_pDragItem = nullptr;
  while (m_Root.m_Children.GetCount() > 0) {
    const int last = m_Root.m_Children.GetCount() - 1;
    TLitem* child = m_Root.m_Children[last];
    // Unlinked before it is freed, so the root does not hold a pointer to a freed item at any
    // moment.
    m_Root.m_Children.RemoveAt(last);
    FreeSubtree(child);
  }
}

// Lists a child before its own descendants. DropRowsOf relies on this order when it treats a
// subtree as one run of rows, and so does the search for the last row of a subtree. The starting
// item itself is not listed.
void CTreeListCtrl::AppendVisible(TLitem* item) {
  for (int i = 0; i < item->m_Children.GetCount(); ++i) {
    TLitem* child = item->m_Children[i];
    m_Rows.Add(child);
    if (child->m_bExpanded) AppendVisible(child);
  }
}

namespace {
// The rows under the item that a rebuild lists: its children and, below an
// expanded child, that child's rows.
int CountVisibleRows(const TLitem* item) {
  // Must follow the same rule as AppendVisible for the reserved size to be exact. Three children,
  // one of them expanded with two of its own, give 3 + 2 = 5.
  int rows = item->m_Children.GetCount();
  for (int i = 0; i < item->m_Children.GetCount(); ++i) {
    if (item->m_Children[i]->m_bExpanded) rows += CountVisibleRows(item->m_Children[i]);
  }
  return rows;
}
}  // namespace

void CTreeListCtrl::RebuildRows() {
  m_Rows.DestroyAll();
  // The storage at once: grown step by step, a large expanded tree would
  // copy its rows once for every step.
  m_Rows.Reserve(CountVisibleRows(&m_Root));
  AppendVisible(&m_Root);
}

void CTreeListCtrl::Refresh(bool invalidate, bool clearSelection) {
  // While frozen, neither the rows nor the list view's count are brought up to date.
  if (m_bFrozen) return;
  // The list view's selection stays on its row number while the items may move under it. Callers
  // that must keep the selected item therefore remember it before Refresh and select it again
  // afterwards.
  RebuildRows();
  SetRowCount();
  if (m_hWnd == nullptr) return;
  // The row no longer exists, so the number is simply forgotten; SetDropHighlightRow would have
  // nothing to clear.
  if (m_iDropRow >= m_Rows.GetCount()) m_iDropRow = -1;
  if (clearSelection) {
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
      SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
      // Without a full repaint only the row that lost the selection is redrawn.
      if (!invalidate) {
        Update(selected);
        return;
      }
    }
  }
  if (invalidate) {
    CRect client;
    GetClientRect(&client);
    // The header strip is left out of the invalid area, so a refresh does not repaint it.
    client.top = m_Header.GetSafeHwnd() != nullptr ? XXX_HEADER_HEIGHT : 0;
    InvalidateRect(&client, FALSE);
  }
}

// ---------------------------------------------------------------------------
// Selection

TLitem* CTreeListCtrl::GetSelectedItem(int* row, int* column) {
  // Without a window or a selection the row is -1 and the item null, but the column is still
  // reported, since it is kept apart from the row.
  const int selected = m_hWnd != nullptr ? GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row != nullptr) *row = selected;
  if (column != nullptr) *column = m_iCurColumn;
  return GetItemAtRow(selected);
}

TLitem* CTreeListCtrl::GetItemAtRow(int row) const {
  if (row < 0 || row >= m_Rows.GetCount()) return nullptr;
  return m_Rows[row];
}

// Searches all rows from the top, so its cost grows with the number of rows. The answer -1 covers
// null, the root and any item hidden under a collapsed ancestor.
int CTreeListCtrl::GetRowOfItem(const TLitem* item) const {
  if (item == nullptr) return -1;
  for (int i = 0; i < m_Rows.GetCount(); ++i) {
    if (m_Rows[i] == item) return i;
  }
  return -1;
}

TLitem* CTreeListCtrl::SelectRow(int row, int column, bool scroll) {
  TLitem* item = GetItemAtRow(row);
  if (item == nullptr || m_hWnd == nullptr) return nullptr;
  // A column that may not be selected leaves the current one in place; the row is selected all the
  // same.
  if (CanSelectColumn(column)) m_iCurColumn = column;
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if (scroll) {
    // Going to the last row first makes the second call scroll upwards, which leaves the wanted
    // row at the top of the view unless it already shows on the last page.
    EnsureVisible(m_Rows.GetCount() - 1, FALSE);
    EnsureVisible(row, FALSE);
  }
  return item;
}

TLitem* CTreeListCtrl::SelectItem(TLitem* item, bool scroll) {
  const int row = GetRowOfItem(item);
  if (row < 0) {
    m_pReportedSelection = nullptr;
    return nullptr;
  }
  // Recorded before the row is selected, so CheckSelectionChange sees no difference and a
  // selection made by the program does not reach OnSelectionChanged.
  m_pReportedSelection = item;
  return SelectRow(row, m_iCurColumn, scroll);
}

TLitem* CTreeListCtrl::SelectItemByNumber(DWORD number, bool scroll) {
  // Looks through the visible rows only; an item under a collapsed parent is not found here,
  // though FindItemByNumber would find it.
  for (int i = 0; i < m_Rows.GetCount(); ++i) {
    if (m_Rows[i]->m_dwUniqueNumber == number) return SelectItem(m_Rows[i], scroll);
  }
  return nullptr;
}

void CTreeListCtrl::CheckSelectionChange() {
  TLitem* selected = GetSelectedItem();
  if (selected != m_pReportedSelection) {
    // Stored before the call, so that a handler that ends up here again does not report the same
    // change twice.
    m_pReportedSelection = selected;
    OnSelectionChanged(selected);
  }
}

void CTreeListCtrl::EnsureItemVisible(TLitem* item, bool select) {
  if (item == nullptr) return;
  TLitem* before = GetSelectedItem();
  // Opens the ancestors only; the item's own expanded state stays as it is.
  for (TLitem* up = item->m_pParent; up != nullptr && up != &m_Root; up = up->m_pParent) up->m_bExpanded = 1;
  Refresh(true, false);
  if (select) {
    SelectItem(item, true);
  } else if (before != nullptr) {
    SelectItem(before, false);
  }
}

void CTreeListCtrl::MoveItem(TLitem* anchor, int mode, TLitem* item, TLitem* newParent, bool keepSelection,
                             bool selectVisibleAncestor, TLitem* toSelect) {
  if (item == nullptr || item == &m_Root) return;
  TLitem* home = newParent != nullptr ? newParent : &m_Root;
  // Moving an item under itself or one of its descendants would close a loop of parent pointers
  // and cut the branch off from the root, so it is refused before anything changes.
  if (home == item || IsAncestor(home, item)) return;
  // Read first, because taking the rows out may clear the list view's selection.
  TLitem* selectedBefore = GetSelectedItem();
  // The rows of the subtree go now; the rebuild below puts them back.
  DropRowsOf(item);
  if (item->m_pParent != nullptr) {
    const int index = IndexOfChild(item->m_pParent, item);
    if (index >= 0) item->m_pParent->m_Children.RemoveAt(index);
  }
  if (newParent == nullptr) {
    LinkItem(nullptr, 0, item, nullptr);
  } else {
    // The anchor is looked up after the item has been unlinked, so an item given as its own anchor
    // counts as no anchor.
    LinkItem(anchor != nullptr && IndexOfChild(home, anchor) >= 0 ? anchor : nullptr, mode, item, home);
  }
  Refresh(true, false);
  if (keepSelection) {
    if (selectedBefore != nullptr) SelectItem(selectedBefore, false);
    return;
  }
  TLitem* target = toSelect;
  // The choice runs from the item the caller named, to the moved item if it has a row, to a
  // collapsed ancestor if that was asked for. When none applies, GetRowOfItem answers -1 for null
  // and nothing is selected.
  if (target == nullptr && GetRowOfItem(item) >= 0) target = item;
  if (target == nullptr && selectVisibleAncestor) {
    TLitem* highest = nullptr;
    for (TLitem* up = item->m_pParent; up != nullptr && up != &m_Root; up = up->m_pParent) {
      // The last one stored is the one nearest the root. With A and B both collapsed, B under A
      // and the item under B, the result is A, since B has no row of its own.
      if (!up->m_bExpanded) highest = up;
    }
    target = highest;
  }
  const int row = GetRowOfItem(target);
  if (row >= 0) SelectRow(row, 0, (m_wStyle & TLS_SCROLLSELECT) != 0);
}

void CTreeListCtrl::ToggleExpand(TLitem* item) {
  if (item == nullptr || !item->HasChildren()) return;
  TLitem* selected = GetSelectedItem();
  item->m_bExpanded = item->m_bExpanded ? 0 : 1;
  Refresh(true, false);
  if (selected != nullptr && m_hWnd != nullptr) {
    // The selected item may have moved to another row, or lost its row when the toggled branch
    // closed over it; in the latter case nothing stays selected.
    const int row = GetRowOfItem(selected);
    if (row >= 0) {
      SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
}

void CTreeListCtrl::SetSubtreeExpanded(TLitem* item) {
  if (item == nullptr) return;
  // The new state is taken from the top item alone and given to the whole subtree, so branches
  // that were in mixed states end up alike. CollectSubtree also writes each item's m_nDepth on the
  // way.
  const BYTE flag = item->m_bExpanded ? 0 : 1;
  TLitemArray all;
  CollectSubtree(item, all);
  for (TLitem* each : all) each->m_bExpanded = flag;
  TLitem* selected = GetSelectedItem();
  Refresh(true, false);
  if (selected != nullptr && m_hWnd != nullptr) {
    const int row = GetRowOfItem(selected);
    if (row >= 0) SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    else SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void CTreeListCtrl::Sort(int column, bool descending) {
  // The header shows the new column and direction even when the code below finds nothing to sort.
  m_Header.m_iSortColumn = column;
  m_Header.m_bDescending = descending;
  if (m_Header.GetSafeHwnd() != nullptr) m_Header.Invalidate(FALSE);
  TLitem* selected = GetSelectedItem();
  TLitem* level = nullptr;
  // A flat list sorts its top level. A tree sorts only the direct children of the selected item,
  // so without a selection nothing moves.
  if ((m_wStyle & TLS_FLAT) != 0) {
    level = &m_Root;
  } else {
    level = selected;
  }
  if (level == nullptr || level->m_Children.GetCount() < 2) return;
  TLitemArray& items = level->m_Children;
  const int count = items.GetCount();
  // Each outer pass leaves the item that belongs in place i there: 3, 1, 2 becomes 1, 3, 2 and
  // then 1, 2, 3. Only pointers are exchanged, so an item's subtree moves with it. The number of
  // comparisons grows with the square of the count, and items that compare equal may change their
  // order.
  for (int i = 0; i < count; ++i) {
    for (int j = i; j < count; ++j) {
      const int order = CompareItems(items[i], items[j], column);
      if (descending ? order < 0 : order > 0) std::swap(items[i], items[j]);
    }
  }
  Refresh(true, false);
  if (selected != nullptr) SelectItem(selected, true);
}

bool CTreeListCtrl::GetCellRect(int row, int column, CRect* rect) {
  TLitem* item = GetItemAtRow(row);
  if (item == nullptr || rect == nullptr || m_hWnd == nullptr) return false;
  CRect rowRect;
  if (!GetItemRect(row, &rowRect, LVIR_BOUNDS)) return false;
  int left = rowRect.left;
  for (int i = 0; i < column; ++i) left += GetColumnWidth(i);
  const int width = GetColumnWidth(column);
  *rect = CRect(left, rowRect.top, left + width, rowRect.bottom);
  if (column == 0) {
    const int depth = GetDepth(item);
    int textLeft = rowRect.left;
    // Only the text of column 0 is indented; the right edge stays at the column's end. At depth 2
    // with an image 16 wide, the text begins at 14 * 2 + 19 = 47, plus 18 for the image, plus 2,
    // so 67 pixels from the row's left edge. A flat list without an image starts at 2.
    if ((m_wStyle & TLS_FLAT) == 0) textLeft += 14 * depth + 19;
    if (item->m_wImage != 0) textLeft += m_nImageWidth + 2;
    rect->left = textLeft + 2;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Searches

TLitem* CTreeListCtrl::FindItemByNumber(DWORD number, TLitem* start) {
  // Searches the whole tree below the start, collapsed branches included. The start itself is not
  // tested, unlike in FindItemByData.
  TLitem* from = start != nullptr ? start : &m_Root;
  for (int i = 0; i < from->m_Children.GetCount(); ++i) {
    TLitem* child = from->m_Children[i];
    if (child->m_dwUniqueNumber == number) return child;
    if (TLitem* found = FindItemByNumber(number, child)) return found;
  }
  return nullptr;
}

TLitem* CTreeListCtrl::FindItemByData(TLitem* start, int data) {
  if (start == nullptr) start = &m_Root;
  // The start counts as a match too, except for the root, which is no item of the list and would
  // otherwise match whenever its own data happened to be equal.
  if (start != &m_Root && start->m_nUserData == data) return start;
  for (int i = 0; i < start->m_Children.GetCount(); ++i) {
    if (TLitem* found = FindItemByData(start->m_Children[i], data)) return found;
  }
  return nullptr;
}

TLitem* CTreeListCtrl::FindChildByKind(TLitem* parent, int kind) {
  if (parent == nullptr) parent = &m_Root;
  // Only direct children are looked at, and the first match in child order wins; the two text
  // searches below work the same way.
  for (TLitem* child : parent->m_Children) {
    if (child->m_nKind == kind) return child;
  }
  return nullptr;
}

TLitem* CTreeListCtrl::FindChildByText(TLitem* parent, const char* text, int column) {
  if (parent == nullptr) parent = &m_Root;
  if (text == nullptr) return nullptr;
  for (TLitem* child : parent->m_Children) {
    if (std::strcmp(child->GetText(column), text) == 0) return child;
  }
  return nullptr;
}

TLitem* CTreeListCtrl::FindChildByTextEx(TLitem* parent, const char* text, int length, bool caseSensitive, int column) {
  if (parent == nullptr) parent = &m_Root;
  if (text == nullptr || length < 0) return nullptr;
  for (TLitem* child : parent->m_Children) {
    const CString& own = child->GetText(column);
    // Equal lengths are required first, so the loop stays inside the child's text. The caller's
    // text needs only length characters and no terminating zero, which allows a search for part of
    // a longer string.
    if (own.GetLength() != length) continue;
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      char a = own.GetAt(i);
      char b = text[i];
      if (!caseSensitive) {
        // Folds only the letters A to Z; any other character has to match exactly, even when case
        // does not matter.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
      }
      same = a == b;
    }
    if (same) return child;
  }
  return nullptr;
}

namespace {

// Adds the item before its children and stores the depth relative to the starting item, which gets
// 0. The result is appended to whatever the array already holds.
void CollectInto(TLitem* item, TLitemArray& out, int depth) {
  item->m_nDepth = depth;
  out.Add(item);
  for (TLitem* child : item->m_Children) CollectInto(child, out, depth + 1);
}

template <class Test>
void CollectMatching(TLitem* item, TLitemArray& out, Test test) {
  // The starting item is not tested, only what lies below it. A match does not end the descent, so
  // matches inside other matches are collected too.
  for (TLitem* child : item->m_Children) {
    if (test(child)) out.Add(child);
    CollectMatching(child, out, test);
  }
}

}  // namespace

void CTreeListCtrl::CollectSubtree(TLitem* item, TLitemArray& out) {
  if (item == nullptr) return;
  CollectInto(item, out, 0);
}

void CTreeListCtrl::CollectByData(TLitem* item, TLitemArray& out, int data) {
  if (item == nullptr) item = &m_Root;
  CollectMatching(item, out, [data](const TLitem* each) { return each->m_nUserData == data; });
}

void CTreeListCtrl::CollectByKind(TLitem* item, TLitemArray& out, int kind) {
  if (item == nullptr) item = &m_Root;
  CollectMatching(item, out, [kind](const TLitem* each) { return each->m_nKind == kind; });
}

int CTreeListCtrl::GetDepth(const TLitem* item) {
  int depth = 0;
  if (item == nullptr || item->m_pParent == nullptr) return 0;
  // Counts the ancestors below the root: a top-level item has depth 0 and its child depth 1. The
  // root and an unlinked item also give 0.
  for (const TLitem* up = item->m_pParent; up != nullptr && up->m_pParent != nullptr; up = up->m_pParent) ++depth;
  return depth;
}

bool CTreeListCtrl::IsAncestor(const TLitem* item, const TLitem* candidate) {
  if (item == nullptr || candidate == nullptr) return false;
  // An item is not its own ancestor, so callers that mean the whole subtree test for equality as
  // well. The root is an ancestor of every linked item.
  for (const TLitem* up = item->m_pParent; up != nullptr; up = up->m_pParent) {
    if (up == candidate) return true;
  }
  return false;
}

TLitem* CTreeListCtrl::CommonAncestor(TLitem* a, TLitem* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  // Climbs from a's parent, so the nearest match is found first. Neither item can be the answer
  // for itself: when b is a child of a, the result is a's parent.
  for (TLitem* up = a->m_pParent; up != nullptr; up = up->m_pParent) {
    if (IsAncestor(b, up)) return up;
  }
  return nullptr;
}

void CTreeListCtrl::SwapSiblings(TLitem* a, TLitem* b) {
  if (a == nullptr || b == nullptr || a == b || a->m_pParent == nullptr || a->m_pParent != b->m_pParent) return;
  TLitem* parent = a->m_pParent;
  const int ia = IndexOfChild(parent, a);
  const int ib = IndexOfChild(parent, b);
  if (ia < 0 || ib < 0) return;
  // Changes the child order only; the rows keep the old order until the next Refresh.
  std::swap(parent->m_Children[ia], parent->m_Children[ib]);
}

int CTreeListCtrl::SplitNameAndNumber(CString& text) {
  // The last colon divides the text, so "a:b:3" becomes "a:b" and gives 3. Without a colon the
  // whole text is read as the number and the name is left empty. Text that does not start with a
  // number gives 0.
  const int colon = text.ReverseFind(':');
  if (colon < 0) {
    const int number = std::atoi(text.GetString());
    text.Empty();
    return number;
  }
  // Read before the text is cut, because the digits are in the part that goes.
  const int number = std::atoi(text.GetString() + colon + 1);
  text = text.Left(colon);
  return number;
}

void CTreeListCtrl::SetDropHighlightRow(int row) {
  // The old mark is taken off only if its row still exists. Any row outside the list then means no
  // mark at all, which is how callers clear it with -1.
  if (m_hWnd != nullptr && m_iDropRow >= 0 && m_iDropRow < m_Rows.GetCount()) {
    SetItemState(m_iDropRow, 0, LVIS_DROPHILITED);
  }
  m_iDropRow = row >= 0 && row < m_Rows.GetCount() ? row : -1;
  if (m_hWnd != nullptr && m_iDropRow >= 0) SetItemState(m_iDropRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

// ---------------------------------------------------------------------------
// Default customisation points (the value ones are in TreeListValues.cpp)

void CTreeListCtrl::GetCellText(CString& text, TLitem* item, int column) { text = item->GetText(column); }

void CTreeListCtrl::DrawCell(CDC* dc, const CRect& rect, TLitem* item, int column) {
  CString text;
  // The text is asked for through GetCellText, so drawing shows what that method supplies and not
  // necessarily the stored text. Without DT_NOPREFIX an ampersand in it would be drawn as an
  // underline.
  GetCellText(text, item, column);
  CRect area = rect;
  dc->DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

BYTE CTreeListCtrl::GetDropMarkFlags() { return m_bDropState; }

void CTreeListCtrl::OnSelectionChanged(TLitem*) {}

void CTreeListCtrl::SortByColumn(int column) {
  // Opposite to the header's current direction: descending first, then
  // alternating whichever column is clicked.
  const bool descending = !(m_Header.m_iSortColumn >= 0 && m_Header.m_bDescending);
  Sort(column, descending);
}

int CTreeListCtrl::CompareItems(TLitem* a, TLitem* b, int column) {
  // Compares bytes, so capitals sort before small letters and "10" before "9".
  return std::strcmp(a->GetText(column), b->GetText(column));
}

// While no columns are set up, any column that is not negative is accepted.
bool CTreeListCtrl::CanSelectColumn(int column) { return column >= 0 && (m_iNumColumns == 0 || column < m_iNumColumns); }

void CTreeListCtrl::OnEnterKey(TLitem* item, int row) {
  UINT modifiers = 0;
  // The top bit of GetKeyState tells that the key is down. Both modifiers can be set together, and
  // the editor opens in column 1 whatever the current column is. The item must not be null, as its
  // kind is read here.
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) modifiers |= TLMOD_SHIFT;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) modifiers |= TLMOD_CTRL;
  CreateEditor(row, 1, item, item->m_nKind, modifiers);
}

bool CTreeListCtrl::OnCellClick(TLitem* item, int row, int column, bool doubleClick) {
  const bool wantsDouble = (m_wStyle & TLS_DOUBLECLICKEDIT) != 0;
  // The style decides which click opens the editor: with it only the double click does, without it
  // only the single one.
  if (doubleClick == wantsDouble) CreateEditor(row, column, item, item->m_nKind, 0);
  return false;
}

bool CTreeListCtrl::OnImageClick(TLitem*, int, int) { return true; }

void CTreeListCtrl::OnEmptyClick(UINT, int, int) {
  if ((m_wStyle & TLS_EMPTYCLICK) == 0) return;
  TLitem* selected = GetSelectedItem();
  // Selects the current item again and records it as reported, so the check below stays silent.
  // With nothing selected, the check reports the loss of an earlier selection.
  if (selected != nullptr) SelectItem(selected, false);
  CheckSelectionChange();
}

void CTreeListCtrl::OnContextMenu(TLitem*, int, int) {}

// Null means there is no item; an item without a tooltip gives an empty string instead.
const char* CTreeListCtrl::GetToolTipText(TLitem* item, int) { return item != nullptr ? item->m_ToolTip.GetString() : nullptr; }

// One of these bits is enough. NewItem sets them all, so an item can be dragged until they have
// all been cleared.
bool CTreeListCtrl::CanDrag(TLitem* item) { return item != nullptr && (item->m_dwFlags & 0x00010101u) != 0; }
