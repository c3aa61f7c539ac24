#include "platform/mfc/MfcTreeCtrl.h"

#include <cstring>

XXX_IMPLEMENT_RUNTIME_CLASS(CTreeCtrl, CWnd)

namespace {

template <typename T>
LPARAM TreeAddress(T* value) {
  return reinterpret_cast<LPARAM>(value);
}

LPARAM TreeHandle(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }

}  // namespace

CTreeCtrl::CTreeCtrl() = default;

CTreeCtrl::~CTreeCtrl() {
  if (m_pXxxEdit != nullptr) m_pXxxEdit->m_hWnd = nullptr;  // never owned its window
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_TREEVIEW, nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTA* insert) {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, TreeAddress(insert)));
}
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<LPSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = data;
  return InsertItem(&insert);
}
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, TreeHandle(item))); }
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }

BOOL CTreeCtrl::GetItem(TVITEMA* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEMA, 0, TreeAddress(item))); }
BOOL CTreeCtrl::SetItem(TVITEMA* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, TreeAddress(item))); }

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  CString text;
  for (int size = 256; size <= (1 << 20); size *= 4) {
    TVITEMA read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = text.GetBufferSetLength(size);
    read.cchTextMax = size;
    const bool ok = GetItem(&read) != FALSE;
    text.ReleaseBuffer(ok ? -1 : 0);
    if (!ok || text.GetLength() < size - 1) break;
  }
  return text;
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  TVITEMA change{};
  change.mask = TVIF_TEXT;
  change.hItem = item;
  change.pszText = const_cast<LPSTR>(text);
  return SetItem(&change);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA read{};
  read.mask = TVIF_PARAM;
  read.hItem = item;
  return GetItem(&read) != FALSE ? static_cast<DWORD_PTR>(read.lParam) : 0;
}
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA change{};
  change.mask = TVIF_PARAM;
  change.hItem = item;
  change.lParam = static_cast<LPARAM>(data);
  return SetItem(&change);
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA read{};
  read.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  read.hItem = item;
  if (GetItem(&read) == FALSE) return FALSE;
  image = read.iImage;
  selectedImage = read.iSelectedImage;
  return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMA change{};
  change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  change.hItem = item;
  change.iImage = image;
  change.iSelectedImage = selectedImage;
  return SetItem(&change);
}
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMA change{};
  change.mask = TVIF_STATE;
  change.hItem = item;
  change.state = state;
  change.stateMask = mask;
  return SetItem(&change);
}
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE; }
BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
  return SetItemState(item, (check != FALSE ? 2u : 1u) << 12, TVIS_STATEIMAGEMASK);
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, TreeHandle(item)));
}
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, TreeHandle(item))); }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, TreeHandle(item))); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, TreeHandle(item))); }
BOOL CTreeCtrl::SortChildren(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, TreeHandle(item))); }

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* hit) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, TreeAddress(hit)));
}
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO hit{point, 0, nullptr};
  HTREEITEM item = HitTest(&hit);
  if (flags != nullptr) *flags = hit.flags;
  return item;
}
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
  if (rect == nullptr) return FALSE;
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, TreeAddress(rect)));
}
HIMAGELIST CTreeCtrl::SetImageList(CImageList* list, int kind) {
  return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                  reinterpret_cast<LPARAM>(list != nullptr ? list->GetSafeHandle() : nullptr)));
}
HIMAGELIST CTreeCtrl::GetImageList(int kind) const {
  return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
}
SHORT CTreeCtrl::SetItemHeight(SHORT height) {
  return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(static_cast<WORD>(height))));
}
SHORT CTreeCtrl::GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
UINT CTreeCtrl::GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
COLORREF CTreeCtrl::SetBkColor(COLORREF colour) {
  return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour)));
}
COLORREF CTreeCtrl::SetTextColor(COLORREF colour) {
  return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour)));
}

CEdit* CTreeCtrl::XxxEditFor(HWND edit) { return XxxMfcEditObject(edit, &m_pXxxEdit); }
CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
  return XxxEditFor(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELA, 0, TreeHandle(item))));
}
CEdit* CTreeCtrl::GetEditControl() { return XxxEditFor(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))); }
BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }
