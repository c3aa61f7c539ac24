// Drag and drop of whole subtrees between tree lists of this process: the
// drag data block, the drop zones of a row, the permission bits of the
// items, the hover expand and collapse, and the drop itself.
//
// Drag data (little-endian): column count, record count, the token of the
// running drag, the dragged item's parent kind and user data, then the
// records in pre-order (unique number, flags, kind, user data, depth,
// expanded byte, image word, tooltip, per column text and two colours, and
// a value word that is always 0). The value of a dropped record is taken
// from its source item, found through the running drag and its unique
// number; no address travels in the block.
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "platform/mfc/MfcArchive.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The tree lists of this process, and the drag that runs from one of them.
struct STreeListDrag {
  // 0 stands for no running drag; NextTreeListToken never hands out that value, so a token can be
  // tested for it alone.
  DWORD token = 0;
  CTreeListCtrl* source = nullptr;
  TLitem* item = nullptr;
  // Size of the dragged subtree when the drag opened; ReadDragData refuses a block that claims
  // more records than this.
  int records = 0;
};

// The vector is built on the first call, so a control constructed during static initialisation
// also finds it ready.
std::vector<CTreeListCtrl*>& TreeListTable() {
  static std::vector<CTreeListCtrl*> table;
  return table;
}
STreeListDrag g_TreeListDrag;
DWORD g_TreeListNextToken = 1;

// Controls and drags draw from this one counter, so their tokens differ from each other until it
// wraps. After 0xFFFFFFFF the next token is 1, because 0 is reserved.
DWORD NextTreeListToken() {
  const DWORD token = g_TreeListNextToken++;
  if (g_TreeListNextToken == 0) g_TreeListNextToken = 1;
  return token;
}

// Counts the item itself too: a leaf gives 1, an item with two leaf children gives 3.
int CountSubtree(const TLitem* item) {
  int count = 1;
  for (int i = 0; i < item->GetChildCount(); ++i) count += CountSubtree(item->GetChild(i));
  return count;
}

// Writes the item, then its children recursively one level deeper. The order and width of the
// fields must stay in step with the extraction in ReadDragData, since the block carries no field
// tags.
void WriteDragRecords(CArchive& archive, const TLitem* item, int depth, int columns) {
  archive << static_cast<DWORD>(item->m_dwUniqueNumber) << static_cast<DWORD>(item->m_dwFlags)
          << static_cast<DWORD>(item->m_nKind) << static_cast<DWORD>(item->m_nUserData) << static_cast<DWORD>(depth)
          << static_cast<BYTE>(item->m_bExpanded) << static_cast<WORD>(item->m_wImage);
  archive << item->m_ToolTip;
  for (int column = 0; column < columns; ++column) {
    archive << item->GetText(column) << static_cast<DWORD>(item->GetTextColor(column))
            << static_cast<DWORD>(item->GetBackColor(column));
  }
  // ReadDragData extracts this word and ignores it. It still has to be written, or every following
  // record would be read four bytes off.
  archive << static_cast<DWORD>(0);
  for (int i = 0; i < item->GetChildCount(); ++i) WriteDragRecords(archive, item->GetChild(i), depth + 1, columns);
}

// The smallest a record can be in a block of the given column count.
constexpr ULONGLONG kDragRecordFixedBytes = 5 * 4 + 1 + 2 + 1 + 4;
// Texts count with the single length byte of an empty string. The fixed part is 28 bytes and each
// column adds 9, so a record of three columns takes at least 55 bytes.
constexpr ULONGLONG kDragColumnMinBytes = 1 + 4 + 4;

}  // namespace

// A new token on entry means that a control never shares one with a control that left earlier,
// even at the same address.
void CTreeListCtrl::EnterTable(CTreeListCtrl* control) {
  control->m_dwToken = NextTreeListToken();
  TreeListTable().push_back(control);
}

void CTreeListCtrl::LeaveTable(CTreeListCtrl* control) {
  auto& table = TreeListTable();
  for (auto at = table.begin(); at != table.end(); ++at) {
    if (*at == control) {
      table.erase(at);
      break;
    }
  }
  // A source that goes away during its own drag ends that drag here. Otherwise the global state
  // would keep pointers to a dead control and its item, and ReadDragData would follow them.
  if (g_TreeListDrag.source == control) g_TreeListDrag = STreeListDrag{};
}

DWORD CTreeListCtrl::GetRunningDragToken() { return g_TreeListDrag.token; }

bool CTreeListCtrl::DraggingWithin() const { return g_TreeListDrag.token != 0 && g_TreeListDrag.source == this; }

// ---------------------------------------------------------------------------
// The source

void CTreeListCtrl::OnBeginDrag(NMHDR* header, LRESULT* result) {
  *result = 0;
  m_bHandled = true;
  const auto* info = reinterpret_cast<const NMLISTVIEW*>(header);
  TLitem* item = GetItemAtRow(info->iItem);
  if (m_wClipFormat == 0 || item == nullptr || !CanDrag(item)) return;
  BeginDrag(item);
}

// Has to run before any drag data is read, because ReadDragData rejects everything while no token
// is set. FinishDrag is the counterpart that clears both the global state and m_pDragItem.
DWORD CTreeListCtrl::OpenDrag(TLitem* item) {
  g_TreeListDrag.token = NextTreeListToken();
  g_TreeListDrag.source = this;
  g_TreeListDrag.item = item;
  g_TreeListDrag.records = CountSubtree(item);
  m_pDragItem = item;
  return g_TreeListDrag.token;
}

// The header is five DWORDs, 20 bytes, which puts the token at byte offset 8, where ReadDragData
// picks it out before it parses anything. The parent's kind and user data let CanDrop recognise a
// target that resembles the parent the item came from.
void CTreeListCtrl::WriteDragData(TLitem* item, DWORD token, CArchive& archive) {
  const TLitem* parent = item->m_pParent != nullptr ? item->m_pParent : &m_Root;
  archive << static_cast<DWORD>(m_iNumColumns) << static_cast<DWORD>(CountSubtree(item)) << token
          << static_cast<DWORD>(parent->m_nKind) << static_cast<DWORD>(parent->m_nUserData);
  WriteDragRecords(archive, item, 0, m_iNumColumns);
}

// Blocks in DoDragDrop until the drop or cancel. Meanwhile the drop target methods may run on this
// same control, so they can find m_pDragItem and the running drag set.
DROPEFFECT CTreeListCtrl::BeginDrag(TLitem* item) {
  if (item == nullptr || m_wClipFormat == 0) return DROPEFFECT_NONE;
  const DWORD token = OpenDrag(item);
  CSharedFile file(GMEM_MOVEABLE | GMEM_SHARE, 4096);
  {
    CArchive archive(&file, CArchive::store, 4096);
    WriteDragData(item, token, archive);
    // Closing flushes the archive's buffer into the shared file; only then is the memory complete
    // and ready to be detached.
    archive.Close();
  }
  DROPEFFECT effect = DROPEFFECT_NONE;
  {
    COleDataSource source;
    // Detach gives up the file's memory handle and the data source takes it over, so neither the
    // file nor this method frees it.
    source.CacheGlobalData(m_wClipFormat, file.Detach());
    effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  }
  FinishDrag(effect);
  return effect;
}

void CTreeListCtrl::FinishDrag(DROPEFFECT effect) {
  // A drop may have deleted the dragged item (a replace of its parent's
  // content); then there is nothing left to end.
  TLitem* item = m_pDragItem;
  // Read before the reset below. A successful DropAt leaves the drop state set, while DragLeave
  // clears it, so 0 means that the drop did not land on this control; a cancelled drag looks the
  // same.
  const bool elsewhere = m_bDropState == 0;
  if (g_TreeListDrag.source == this) g_TreeListDrag = STreeListDrag{};
  if (item != nullptr) EndDrag(item, elsewhere, effect);
  m_bDropState = 0;
  m_pDragItem = nullptr;
}

// A move is carried out as an insertion at the target followed by this deletion of the original.
// For a copy or a cancelled drag the effect differs from DROPEFFECT_MOVE and the item stays.
void CTreeListCtrl::EndDrag(TLitem* item, bool, DWORD effect) {
  if (item == nullptr || effect != DROPEFFECT_MOVE) return;
  DeleteItem(item, false);
  Refresh(true, false);
  m_pReportedSelection = nullptr;
}

// ---------------------------------------------------------------------------
// Reading the drag data

void CTreeListCtrl::FreeDroppedRecords() {
  // The records form a flat list: their nesting is held in m_nDepth only, not in child arrays, so
  // each one is freed singly.
  for (TLitem* record : m_DroppedRecords) FreeItem(record);
  m_DroppedRecords.DestroyAll();
}

// The old records go first, whatever the new block holds, so a call with null and 0 simply empties
// the list. New records are collected in a local array and handed over only after the whole block
// was read; a failure halfway frees them and leaves the drop parent values as they were.
bool CTreeListCtrl::ReadDragData(const BYTE* data, SIZE_T size) {
  FreeDroppedRecords();
  m_dwDropSource = 0;
  // 20 bytes is the header alone; the token bytes read next lie within it.
  if (data == nullptr || size < 20 || g_TreeListDrag.token == 0) return false;
  // Only the running drag is read: its token comes third in the header.
  const DWORD token = static_cast<DWORD>(data[8]) | static_cast<DWORD>(data[9]) << 8 |
                      static_cast<DWORD>(data[10]) << 16 | static_cast<DWORD>(data[11]) << 24;
  if (token != g_TreeListDrag.token) return false;
  CTreeListCtrl* source = g_TreeListDrag.source;
  // The file works directly on the caller's buffer, which must stay locked until this method
  // returns. The const_cast is only for the constructor, as the archive just loads.
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size), 0);
  TLitemArray records;
  records.SetGrowStep(32);
  try {
    CArchive archive(&file, CArchive::load, 4096);
    DWORD columns = 0;
    DWORD count = 0;
    DWORD parentKind = 0;
    DWORD parentData = 0;
    DWORD identity = 0;
    archive >> columns >> count >> identity >> parentKind >> parentData;
    // A block with fewer columns than this control is accepted and the remaining columns stay as
    // NewItem left them. More columns would not fit the records' arrays.
    if (columns > static_cast<DWORD>(m_iNumColumns)) throw CArchiveException(CArchiveException::badIndex);
    // Bounds the count before any record is allocated. With two columns a record needs at least 28
    // + 18 = 46 bytes, so 100 bytes left allow a count of at most 2. Dividing the bytes left,
    // rather than multiplying the count, avoids an overflow.
    const ULONGLONG least = kDragRecordFixedBytes + kDragColumnMinBytes * columns;
    if (count == 0 || count > static_cast<DWORD>(g_TreeListDrag.records) || count > archive.BytesLeft() / least) {
      throw CArchiveException(CArchiveException::badIndex);
    }
    int previousDepth = -1;
    for (DWORD n = 0; n < count; ++n) {
      TLitem* record = NewItem();
      // Added before its fields are read, so that the handler below also frees a record whose
      // extraction threw.
      records.Add(record);
      DWORD unique = 0, flags = 0, kind = 0, userData = 0, depth = 0;
      BYTE expanded = 0;
      WORD image = 0;
      archive >> unique >> flags >> kind >> userData >> depth >> expanded >> image;
      // The first record is the dragged item; every further one lies below
      // it, at most one level under the record before.
      const bool depthFits = n == 0 ? depth == 0 : depth >= 1 && static_cast<int>(depth) <= previousDepth + 1;
      if (!depthFits) throw CArchiveException(CArchiveException::badIndex);
      previousDepth = static_cast<int>(depth);
      record->m_dwUniqueNumber = unique;
      record->m_dwFlags = flags;
      record->m_nKind = static_cast<int>(kind);
      record->m_nUserData = static_cast<int>(userData);
      record->m_nDepth = static_cast<int>(depth);
      record->m_bExpanded = expanded == 1 ? 1 : 0;
      record->m_wImage = image;
      archive >> record->m_ToolTip;
      for (DWORD column = 0; column < columns; ++column) {
        CString text;
        DWORD textColour = 0;
        DWORD backColour = 0;
        archive >> text >> textColour >> backColour;
        record->SetText(static_cast<int>(column), text);
        record->SetTextColor(static_cast<int>(column), textColour);
        record->SetBackColor(static_cast<int>(column), backColour);
      }
      DWORD value = 0;
      archive >> value;
      // The value comes from the source item itself, never from the block.
      if (source != nullptr && g_TreeListDrag.item != nullptr) {
        const TLitem* original = g_TreeListDrag.item->m_dwUniqueNumber == unique
                                     ? g_TreeListDrag.item
                                     : source->FindItemByNumber(unique, g_TreeListDrag.item);
        if (original != nullptr) {
          record->m_pValue = original->m_pValue;
          record->m_nTextCapacity = original->m_nTextCapacity;
        }
      }
    }
    m_nDropParentKind = static_cast<int>(parentKind);
    m_nDropParentData = static_cast<int>(parentData);
  } catch (const CArchiveException&) {
    for (TLitem* record : records) FreeItem(record);
    return false;
  }
  for (TLitem* record : records) m_DroppedRecords.Add(record);
  // This is the token of the drag, not of the source control. DragOverAt and DropRecords compare
  // it with the running drag to make sure that the records belong to it.
  m_dwDropSource = token;
  return true;
}

// ---------------------------------------------------------------------------
// The target

DROPEFFECT CTreeListDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) {
  if (m_pOwner == nullptr) return DROPEFFECT_NONE;
  // The block is read once per entry and the records are kept for the drag-over calls that follow.
  // The effect is left to DragOverAt, so each path here answers DROPEFFECT_NONE.
  m_pOwner->SetHoverItem(nullptr);
  const CLIPFORMAT format = m_pOwner->m_wClipFormat;
  if (format == 0 || data == nullptr || !data->IsDataAvailable(format)) {
    // Clears records left from an earlier drag, which DragOverAt would otherwise judge and DropAt
    // could insert.
    m_pOwner->ReadDragData(nullptr, 0);
    return DROPEFFECT_NONE;
  }
  HGLOBAL block = data->GetGlobalData(format);
  if (block == nullptr) {
    m_pOwner->ReadDragData(nullptr, 0);
    return DROPEFFECT_NONE;
  }
  // GlobalSize can report more than was written, so the size serves only as an upper limit and
  // trailing bytes are ignored. A failed lock passes null, which ReadDragData turns into an empty
  // list.
  m_pOwner->ReadDragData(static_cast<const BYTE*>(GlobalLock(block)), GlobalSize(block));
  GlobalUnlock(block);
  // GetGlobalData hands the block to the caller, who has to free it.
  GlobalFree(block);
  return DROPEFFECT_NONE;
}

DROPEFFECT CTreeListDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  if (m_pOwner == nullptr || data == nullptr || m_pOwner->m_wClipFormat == 0 ||
      !data->IsDataAvailable(m_pOwner->m_wClipFormat)) {
    return DROPEFFECT_NONE;
  }
  return m_pOwner->DragOverAt(point, (keyState & MK_CONTROL) != 0);
}

void CTreeListDropTarget::OnDragLeave(CWnd*) {
  if (m_pOwner != nullptr) m_pOwner->DragLeave();
}

// The effect passed in is not used: DropAt goes by the drop state that the last DragOverAt left.
BOOL CTreeListDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint point) {
  return m_pOwner != nullptr ? m_pOwner->DropAt(point) : FALSE;
}

// Splits the text area of column 0 into quarters. With left 40 and right 200, w is 40: x from 120
// up is INTO for a move and a copy alike. Below that a move gives BEFORE or AFTER by the row's
// upper or lower half; a copy does so only from 80 to 119 and gives REPLACE from 40 to 79. In an
// area under four pixels wide w is 0 and every point is INTO.
BYTE CTreeListCtrl::DropZoneAt(int row, CPoint point, bool copy) {
  TLitem* item = GetItemAtRow(row);
  CRect rowRect;
  if (item == nullptr || !GetItemRect(row, &rowRect, LVIR_BOUNDS)) return 0;
  int left = rowRect.left;
  // Skips the tree part left of the text, 14 pixels per level plus 19; a flat list has none.
  if ((m_wStyle & TLS_FLAT) == 0) left += 14 * GetDepth(item) + 19;
  if (item->m_wImage != 0 && m_ImageList.GetSafeHandle() != nullptr) left += m_nImageWidth + 2;
  const int right = rowRect.left + GetColumnWidth(0);
  if (point.x < left || point.x >= right || point.y < rowRect.top || point.y >= rowRect.bottom) return 0;
  const int w = (right - left) / 4;
  const bool upper = point.y < rowRect.top + rowRect.Height() / 2;
  if (point.x >= left + 2 * w) return TLDROP_INTO;
  if (!copy) return upper ? TLDROP_BEFORE : TLDROP_AFTER;
  if (point.x >= left + w) return upper ? TLDROP_BEFORE : TLDROP_AFTER;
  return TLDROP_REPLACE;
}

DROPEFFECT CTreeListCtrl::DragOverAt(CPoint point, bool copy) {
  // Holds back painting while highlight and scroll position change. Each way out has to turn it on
  // again, or the control would stay frozen.
  SetRedraw(FALSE);
  int row = -1;
  HitTest(point, &row, nullptr);
  TLitem* target = GetItemAtRow(row);
  if (target == nullptr) {
    SetDropHighlightRow(-1);
    m_pHoverItem = nullptr;
    if (m_nHoverTimer != 0) KillTimer(1);
    m_nHoverTimer = 0;
    m_bDropState = 0;
    SetRedraw(TRUE);
    return DROPEFFECT_NONE;
  }
  DROPEFFECT effect = copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  BYTE state = copy ? TLDROP_COPY : TLDROP_MOVE;
  const BYTE zone = DropZoneAt(row, point, copy);
  // REPLACE stands alone, without the COPY bit, though the effect reported is still a copy.
  // CanDrop and PlaceFirstRecord test for it first.
  if (zone == TLDROP_REPLACE) state = TLDROP_REPLACE;
  else state |= zone;
  // The rules read the drop state they decide on.
  m_bDropState = state;
  // Only the first record, the dragged item itself, is put to CanDrop; its descendants follow
  // without a check of their own.
  if (zone == 0 || m_DroppedRecords.GetCount() == 0 || !CanDrop(m_DroppedRecords[0], target)) {
    state = 0;
  } else if (DraggingWithin() && m_dwDropSource == g_TreeListDrag.token) {
    TLitem* dragged = g_TreeListDrag.item;
    if (target == dragged) {
      // Dropped on itself, an item can only be copied to a place beside itself; moving it,
      // replacing it or putting it into itself is refused.
      if ((state & TLDROP_COPY) == 0 || (state & (TLDROP_BEFORE | TLDROP_AFTER)) == 0) state = 0;
    } else if (IsAncestor(target, dragged)) {
      state = 0;
    }
  }
  m_bDropState = state;
  if (state == 0) effect = DROPEFFECT_NONE;
  // Only a change of row restarts the timer; restarting it on every mouse move would keep it from
  // ever running out.
  if (row != m_iDropRow) {
    SetDropHighlightRow(row);
    m_pHoverItem = target;
    if (m_nHoverTimer != 0) KillTimer(1);
    m_nHoverTimer = 0;
    // An expanded item waits 2000 ms and a collapsed one 500 ms; a leaf gets no timer, having
    // nothing to open or close.
    if (target->HasChildren()) m_nHoverTimer = SetTimer(1, target->m_bExpanded ? 2000 : 500, nullptr);
  }
  // Auto-scroll near the top and bottom edges.
  CPoint cursor;
  GetCursorPos(&cursor);
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // Scrolls one row per call, so the speed follows the rate of drag-over calls. With a client area
  // from y 100 to 300 on the screen, 100 to 109 scrolls up and 291 to 299 scrolls down.
  if (cursor.y >= client.top && cursor.y < client.top + 10) {
    if (GetTopIndex() > 0) EnsureVisible(GetTopIndex() - 1, FALSE);
  } else if (cursor.y < client.bottom && cursor.y > client.bottom - 10) {
    const int below = GetTopIndex() + GetCountPerPage();
    if (below < GetRowCount()) EnsureVisible(below, FALSE);
  }
  SetRedraw(TRUE);
  Invalidate(FALSE);
  return effect;
}

// Also serves DropAt when nothing can be dropped. The records are kept; the next ReadDragData
// frees them. The window checks allow a call when the control has no window.
void CTreeListCtrl::DragLeave() {
  if (m_nHoverTimer != 0 && m_hWnd != nullptr) KillTimer(1);
  m_nHoverTimer = 0;
  SetDropHighlightRow(-1);
  m_bDropState = 0;
  m_pHoverItem = nullptr;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

BOOL CTreeListCtrl::DropAt(CPoint point) {
  if (m_nHoverTimer != 0) KillTimer(1);
  m_nHoverTimer = 0;
  int row = -1;
  HitTest(point, &row, nullptr);
  TLitem* target = GetItemAtRow(row);
  // The state was set by the last DragOverAt, so a drop that was refused there is refused here
  // too.
  if (target == nullptr || m_bDropState == 0 || m_DroppedRecords.GetCount() == 0) {
    DragLeave();
    return FALSE;
  }
  TLitem* first = DropRecords(m_DroppedRecords[0], target);
  // Not done through DragLeave, because that would clear the drop state, which FinishDrag still
  // needs to see that the drop landed in this control.
  SetDropHighlightRow(-1);
  m_pHoverItem = nullptr;
  Refresh(true, false);
  if (first != nullptr) SelectItem(first, (m_wStyle & TLS_SCROLLSELECT) != 0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The rules

bool CTreeListCtrl::CanDrop(TLitem* record, TLitem* target) {
  // The permissions come from the dragged record's flags, the zone and mode from m_bDropState,
  // which must be set before the call.
  if (record == nullptr || target == nullptr) return false;
  const DWORD flags = record->m_dwFlags;
  if ((m_bDropState & TLDROP_REPLACE) != 0) {
    // Replacing has its own bits: 16 permits it, 17 demands the same kind and 18 the same user
    // data.
    if ((flags & (1u << 16)) == 0) return false;
    if ((flags & (1u << 17)) != 0 && record->m_nKind != target->m_nKind) return false;
    if ((flags & (1u << 18)) != 0 && record->m_nUserData != target->m_nUserData) return false;
    return true;
  }
  const bool into = (m_bDropState & TLDROP_INTO) != 0;
  if (into) {
    // Going into a target like the item's former parent, by kind (bit 24) or user data (bit 26),
    // is allowed at once, whatever the permission byte below says.
    if ((flags & (1u << 24)) != 0 && m_nDropParentKind == target->m_nKind) return true;
    if ((flags & (1u << 26)) != 0 && m_nDropParentData == target->m_nUserData) return true;
  }
  // Bits 0 to 7 hold the rules for a move, bits 8 to 15 the same layout for a copy. Bit 0 is the
  // general permission, 0x06 allows before, 0x18 after and 0x60 into; 0x2A then demands equal
  // kinds and 0x54 equal user data. With flags 0x0B00 a copy has p = 0x0B: before and after are
  // allowed for a target of the same kind, into is not. A move has p = 0 and is refused.
  const DWORD p = (m_bDropState & TLDROP_COPY) != 0 ? (flags >> 8) & 0xFFu : flags & 0xFFu;
  if ((p & 0x01u) == 0) return false;
  if ((m_bDropState & TLDROP_BEFORE) != 0 && (p & 0x06u) == 0) return false;
  if ((m_bDropState & TLDROP_AFTER) != 0 && (p & 0x18u) == 0) return false;
  if (into && (p & 0x60u) == 0) return false;
  if ((p & 0x2Au) != 0 && record->m_nKind != target->m_nKind) return false;
  if ((p & 0x54u) != 0 && record->m_nUserData != target->m_nUserData) return false;
  return true;
}

// Inserts one record without its descendants; DropRecords adds those. InsertItemEx sets the text
// of column 0, the loop the others. The value pointer is passed on as it is, so the new item
// refers to the same value as the source item.
TLitem* CTreeListCtrl::InsertDropped(TLitem* anchor, int mode, TLitem* record, TLitem* parent) {
  TLitem* item = InsertItemEx(anchor, mode, nullptr, record->GetText(0), parent, record->m_bExpanded != 0,
                              record->m_nKind, record->m_wImage, record->m_pValue);
  for (int column = 1; column < m_iNumColumns; ++column) item->SetText(column, record->GetText(column));
  for (int column = 0; column < m_iNumColumns; ++column) {
    item->SetTextColor(column, record->GetTextColor(column));
    item->SetBackColor(column, record->GetBackColor(column));
  }
  item->m_nUserData = record->m_nUserData;
  item->m_dwFlags = record->m_dwFlags;
  item->m_nKind = record->m_nKind;
  item->m_ToolTip = record->m_ToolTip;
  item->m_pValue = record->m_pValue;
  item->m_nTextCapacity = record->m_nTextCapacity;
  return item;
}

// Used for a replace, where the target item itself survives: its unique number, user data and
// expanded state are left alone. Bit 19 of the record's flags also preserves the target's name in
// column 0.
void CTreeListCtrl::CopyItemData(TLitem* record, TLitem* target) {
  target->m_dwFlags = record->m_dwFlags;
  target->m_nKind = record->m_nKind;
  target->m_wImage = record->m_wImage;
  target->m_ToolTip = record->m_ToolTip;
  target->m_pValue = record->m_pValue;
  target->m_nTextCapacity = record->m_nTextCapacity;
  const bool keepName = (record->m_dwFlags & (1u << 19)) != 0;
  for (int column = 0; column < m_iNumColumns; ++column) {
    if (column != 0 || !keepName) target->SetText(column, record->GetText(column));
    target->SetTextColor(column, record->GetTextColor(column));
    target->SetBackColor(column, record->GetBackColor(column));
  }
}

TLitem* CTreeListCtrl::PlaceFirstRecord(TLitem* record, TLitem* target) {
  if ((m_bDropState & TLDROP_REPLACE) != 0) {
    // The old children go before the data is copied, so that the record's descendants, added
    // afterwards by DropRecords, become the target's only content.
    DeleteChildren(target, false);
    Refresh(true, true);
    CopyItemData(record, target);
    return target;
  }
  // For a sibling position the target's parent receives the item; a target without a parent
  // pointer counts as a child of the root.
  TLitem* parent = target->m_pParent != nullptr ? target->m_pParent : &m_Root;
  if ((m_bDropState & TLDROP_BEFORE) != 0) return InsertDropped(target, TLINSERT_BEFORE, record, parent);
  if ((m_bDropState & TLDROP_AFTER) != 0) return InsertDropped(target, TLINSERT_AFTER, record, parent);
  const DWORD flags = record->m_dwFlags;
  const bool first = (flags & (1u << 27)) != 0;
  // Selects the place among the target's children: 1 before the first with equal user data, 2
  // before the first of equal kind, 3 after the last with equal user data, 4 after the last of
  // equal kind. With flags 0x30000000 the placement is 3; for user data 7 and children holding 5,
  // 7, 7, 9 the record goes after the third child.
  const DWORD placement = (flags >> 28) & 7u;
  if (placement == 0) return InsertDropped(nullptr, first ? TLINSERT_FIRST : 0, record, target);
  if (placement > 4) return nullptr;
  const bool byData = placement == 1 || placement == 3;
  auto matches = [&](const TLitem* child) {
    return byData ? child->m_nUserData == record->m_nUserData : child->m_nKind == record->m_nKind;
  };
  TLitem* anchor = nullptr;
  if (placement <= 2) {
    for (int i = 0; i < target->GetChildCount() && anchor == nullptr; ++i) {
      if (matches(target->GetChild(i))) anchor = target->GetChild(i);
    }
  } else {
    for (int i = target->GetChildCount() - 1; i >= 0 && anchor == nullptr; --i) {
      if (matches(target->GetChild(i))) anchor = target->GetChild(i);
    }
  }
  // Without a matching child the placement falls back to that of 0, where bit 27 decides.
  if (anchor == nullptr) return InsertDropped(nullptr, first ? TLINSERT_FIRST : 0, record, target);
  return InsertDropped(anchor, placement <= 2 ? TLINSERT_BEFORE : TLINSERT_AFTER, record, target);
}

// Rebuilds the subtree from the flat pre-order list and returns the item of the first record,
// which DropAt selects.
TLitem* CTreeListCtrl::DropRecords(TLitem* first, TLitem* target) {
  if (first == nullptr || target == nullptr || m_DroppedRecords.GetCount() == 0) return nullptr;
  // Moving within this control keeps the items' unique numbers.
  const bool keepNumbers = DraggingWithin() && m_dwDropSource == g_TreeListDrag.token &&
                           (m_bDropState & TLDROP_MOVE) != 0 && (m_bDropState & TLDROP_REPLACE) == 0;
  // parents[d] is the item that a record of depth d goes under, beginning with the target for
  // depth 0.
  std::vector<TLitem*> parents{target};
  TLitem* result = nullptr;
  const int count = m_DroppedRecords.GetCount();
  for (int n = 0; n < count; ++n) {
    TLitem* record = m_DroppedRecords[n];
    const DWORD next = m_dwNextUnique;
    TLitem* inserted = nullptr;
    if (n == 0) {
      inserted = PlaceFirstRecord(record, target);
      result = inserted;
      if (inserted == nullptr) return nullptr;
    } else {
      const int depth = record->m_nDepth;
      if (depth < 1 || depth >= static_cast<int>(parents.size())) continue;
      inserted = InsertDropped(nullptr, 0, record, parents[depth]);
    }
    // The new item takes over its old number and the counter goes back, so a move uses up no
    // numbers. Until EndDrag deletes the original, two items carry the same number.
    if (keepNumbers && inserted != target) {
      inserted->m_dwUniqueNumber = record->m_dwUniqueNumber;
      m_dwNextUnique = next;
    }
    // Cuts off the branches deeper than this record, then adds the new item as parent for the next
    // level. For depths 0, 1, 2, 1 with items A, B, C, D the list grows to target, A, B, C; D
    // finds A at index 1, and the list becomes target, A, D.
    parents.resize(static_cast<std::size_t>(record->m_nDepth) + 1);
    parents.push_back(inserted);
  }
  return result;
}
