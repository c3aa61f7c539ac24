/*
 * Turns member calls of the two control classes into window messages and casts the answers back to
 * the declared types. Calls that take loose arguments fill a zeroed struct on the stack and send
 * its address, some of them by way of the overload that takes the struct. No row, column or state
 * is cached here, so a getter asks the control afresh each time. What the list object does keep is
 * a pair of wrapper objects, for the header and the label edit, which are pointed at the control's
 * own child windows on demand.
 */
#include "platform/mfc/MfcListCtrl.h"

// GetHeaderCtrl depends on this runtime class: it tests IsKindOf(RUNTIME_CLASS(CHeaderCtrl))
// before it casts a bound CWnd down.
XXX_IMPLEMENT_RUNTIME_CLASS(CHeaderCtrl, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CListCtrl, CWnd)

XXX_BEGIN_MESSAGE_TABLE(CHeaderCtrl, CWnd)
XXX_ON_WM_DRAWITEM_REFLECT()
XXX_END_MESSAGE_TABLE()

namespace {

// T may deduce to a const type, so const structs pass without a const_cast, but the receiver no
// longer sees that they were const. SendMessage returns only once the message is handled, which is
// why callers may pass the address of a local.
template <typename T>
LPARAM ListAddress(T* value) {
  return reinterpret_cast<LPARAM>(value);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_HEADER, nullptr, style, rect, parent, id);
}
int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
int CHeaderCtrl::InsertItem(int index, HDITEMA* item) {
  return static_cast<int>(SendMessage(HDM_INSERTITEMA, static_cast<WPARAM>(index), ListAddress(item)));
}
BOOL CHeaderCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
BOOL CHeaderCtrl::GetItem(int index, HDITEMA* item) const {
  return static_cast<BOOL>(SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), ListAddress(item)));
}
BOOL CHeaderCtrl::SetItem(int index, HDITEMA* item) {
  return static_cast<BOOL>(SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), ListAddress(item)));
}
BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const {
  return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), ListAddress(rect)));
}
BOOL CHeaderCtrl::Layout(HDLAYOUT* layout) { return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, ListAddress(layout))); }
int CHeaderCtrl::HitTest(HDHITTESTINFO* hit) const { return static_cast<int>(SendMessage(HDM_HITTEST, 0, ListAddress(hit))); }
// The message table's reflected WM_DRAWITEM entry points at this virtual member, so a derived
// header needs only to override DrawItem and no table entry of its own. Without an override an
// owner-drawn item gets no drawing from here.
void CHeaderCtrl::DrawItem(DRAWITEMSTRUCT* /*item*/) {}

// ---------------------------------------------------------------------------

CListCtrl::CListCtrl() = default;

// Runs before the unique_ptr members are destroyed, so both wrappers already have a null handle
// when their own destructors run. The windows behind them belong to the list view and go away with
// it.
CListCtrl::~CListCtrl() {
  // The stand-in objects never owned their windows.
  if (m_pXxxHeader != nullptr) m_pXxxHeader->m_hWnd = nullptr;
  if (m_pXxxEdit != nullptr) m_pXxxEdit->m_hWnd = nullptr;
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_LISTVIEW, nullptr, style, rect, parent, id);
}

int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
// SetItemCount comes through here with flags 0, whereas calling this directly defaults to
// LVSICF_NOINVALIDATEALL, so the two differ in how much gets repainted.
BOOL CListCtrl::SetItemCountEx(int count, DWORD flags) {
  return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), static_cast<LPARAM>(flags)));
}
int CListCtrl::InsertItem(const LVITEMA* item) {
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, ListAddress(item)));
}
// The mask names only the text, so the zeros for state, image and data are placeholders that the
// control does not read.
int CListCtrl::InsertItem(int index, LPCSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}
// The mask decides which of the filled fields count. A value passed without its LVIF_ bit is
// ignored, so a caller who gives an image or data must also set LVIF_IMAGE or LVIF_PARAM.
int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
  LVITEMA item{};
  item.mask = mask;
  item.iItem = index;
  // The struct's text pointer is not const because the same struct also serves to read text back;
  // an insertion only reads from it.
  item.pszText = const_cast<LPSTR>(text);
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = data;
  return InsertItem(&item);
}
BOOL CListCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
BOOL CListCtrl::GetItem(LVITEMA* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, ListAddress(item))); }
BOOL CListCtrl::SetItem(const LVITEMA* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, ListAddress(item))); }

// The row travels in wParam and the struct carries just the column and the buffer, so no mask is
// set. The answer is the number of characters copied, which the CString overload uses to detect a
// cut text.
int CListCtrl::GetItemText(int index, int subItem, LPSTR buffer, int size) const {
  LVITEMA item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  item.cchTextMax = size;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), ListAddress(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  // Grows the buffer until the text fits.
  CString text;
  // The sizes tried are 256, 1024, 4096 and so on up to 1048576. A text longer than the last
  // buffer comes back cut rather than failing.
  for (int size = 256; size <= (1 << 20); size *= 4) {
    char* buffer = text.GetBufferSetLength(size);
    const int length = GetItemText(index, subItem, buffer, size);
    // Sets the string's length to what was copied, so the unused rest of the buffer does not
    // become part of the text.
    text.ReleaseBuffer(length);
    // A length of size - 1 means the buffer is full and the text may have been cut. With 256, a
    // length of 254 ends the loop, while 255 is fetched again with 1024 even if it was complete.
    if (length < size - 1) break;
  }
  return text;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text) {
  LVITEMA item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), ListAddress(&item)));
}

// A failed read answers 0, the same as a row whose stored value is 0, so callers cannot tell the
// two apart.
DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  return GetItem(&item) != FALSE ? static_cast<DWORD_PTR>(item.lParam) : 0;
}
BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEMA item{};
  // With LVIF_PARAM alone, the zeroed text, image and state fields are not applied and the row
  // keeps its own.
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(&item);
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
}
// The mask picks the bits to change and the state gives their new values. Bits outside the mask
// stay as they are; a bit in the mask but not in the state is cleared.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMA item{};
  item.state = state;
  item.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), ListAddress(&item)));
}
// An index of -1 starts the search before the first row; otherwise it goes on after the given row,
// so a loop feeds each answer back in until it gets -1.
int CListCtrl::GetNextItem(int index, int flags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(index), static_cast<LPARAM>(flags)));
}
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
// The check box is a state image whose number sits in bits 12 to 15: 1 is unchecked, 2 is checked.
// A state of 0x2000 shifts down to 2 and answers TRUE; 0x1000 gives 1, and a row without a box
// gives 0, both FALSE.
BOOL CListCtrl::GetCheck(int index) const { return (GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE; }
BOOL CListCtrl::SetCheck(int index, BOOL check) {
  // Any nonzero check selects image 2 (0x2000), zero selects image 1 (0x1000). The mask keeps
  // selection and focus bits untouched.
  return SetItemState(index, INDEXTOSTATEIMAGEMASK(check != FALSE ? 2u : 1u), LVIS_STATEIMAGEMASK);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMNA* info) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), ListAddress(info)));
}
int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA info{};
  info.mask = LVCF_TEXT | LVCF_FMT;
  info.fmt = format;
  info.pszText = const_cast<LPSTR>(heading);
  // A width or subItem of -1 means not given: its mask bit stays off and the control applies its
  // own default instead of taking -1 as a value.
  if (width != -1) {
    info.mask |= LVCF_WIDTH;
    info.cx = width;
  }
  if (subItem != -1) {
    info.mask |= LVCF_SUBITEM;
    info.iSubItem = subItem;
  }
  return InsertColumn(column, &info);
}
BOOL CListCtrl::DeleteColumn(int column) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column))); }
BOOL CListCtrl::GetColumn(int column, LVCOLUMNA* info) const {
  return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(column), ListAddress(info)));
}
BOOL CListCtrl::SetColumn(int column, const LVCOLUMNA* info) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNA, static_cast<WPARAM>(column), ListAddress(info)));
}
int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}
BOOL CListCtrl::SetColumnWidth(int column, int width) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0)));
}

// The pointer stays owned by the list or by whoever bound the header, so the caller must not
// delete it. It is null when the control has no header.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (header == nullptr) return nullptr;
  // An object the program bound itself comes first, so that its overrides and its own state are
  // the ones the caller reaches.
  CWnd* bound = FromHandlePermanent(header);
  if (bound != nullptr && bound->IsKindOf(RUNTIME_CLASS(CHeaderCtrl))) return static_cast<CHeaderCtrl*>(bound);
  if (m_pXxxHeader == nullptr) m_pXxxHeader = std::make_unique<CHeaderCtrl>();
  // Set on each call because the wrapper is reused and must follow the handle the control reports
  // now.
  m_pXxxHeader->m_hWnd = header;
  return m_pXxxHeader.get();
}

int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
  if (rect == nullptr) return FALSE;
  // The message reads its input from the rectangle it will overwrite: left says which part of the
  // row is wanted.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), ListAddress(rect)));
}
BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const {
  // Here two inputs share the output rectangle, the part in left and the column in top, so what
  // the caller had in it is lost.
  rect.left = code;
  rect.top = subItem;
  RECT* plain = &rect;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), ListAddress(plain)));
}
BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
}
BOOL CListCtrl::Scroll(CSize size) {
  // The cast through INT_PTR keeps the sign, so a cx of -10 still reads as -10 when the receiver
  // takes wParam as signed.
  return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(static_cast<INT_PTR>(size.cx)), size.cy));
}
int CListCtrl::HitTest(LVHITTESTINFO* hit) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, ListAddress(hit))); }
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  // The item starts as -1, the value for no row; the control fills in the flags, copied out only
  // if the caller asked for them.
  LVHITTESTINFO hit{point, 0, -1, 0};
  const int item = HitTest(&hit);
  if (flags != nullptr) *flags = hit.flags;
  return item;
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* hit) {
  return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, ListAddress(hit)));
}
BOOL CListCtrl::Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }
BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), static_cast<LPARAM>(last)));
}

DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
// The mask in wParam is 0, which makes the control replace the whole extended style. To add one
// bit, combine it with GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}
// A null list sends a null handle, which takes the image list of that kind away. The answer is the
// previous list's raw handle, not a CImageList.
HIMAGELIST CListCtrl::SetImageList(CImageList* list, int kind) {
  return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                                                  reinterpret_cast<LPARAM>(list != nullptr ? list->GetSafeHandle() : nullptr)));
}
HIMAGELIST CListCtrl::GetImageList(int kind) const {
  return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
}
BOOL CListCtrl::SetBkColor(COLORREF colour) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour))); }
COLORREF CListCtrl::GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
BOOL CListCtrl::SetTextColor(COLORREF colour) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour))); }
COLORREF CListCtrl::GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
BOOL CListCtrl::SetTextBkColor(COLORREF colour) {
  return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour)));
}

// Passes the address of the unique_ptr, so an object put there stays owned by this list and has
// its handle cleared in the destructor.
CEdit* CListCtrl::XxxEditFor(HWND edit) { return XxxMfcEditObject(edit, &m_pXxxEdit); }
CEdit* CListCtrl::EditLabel(int index) {
  return XxxEditFor(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(index))));
}
CEdit* CListCtrl::GetEditControl() { return XxxEditFor(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL))); }
