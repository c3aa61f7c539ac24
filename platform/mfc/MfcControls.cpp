#include "platform/mfc/MfcControls.h"

#include "platform/win32/Win32Resources.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CEdit, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CButton, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CStatic, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CComboBox, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CListBox, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CSpinButtonCtrl, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CSliderCtrl, CWnd)
XXX_IMPLEMENT_RUNTIME_CLASS(CTabCtrl, CWnd)

XXX_BEGIN_MESSAGE_TABLE(CButton, CWnd)
XXX_ON_WM_DRAWITEM_REFLECT()
XXX_END_MESSAGE_TABLE()

XXX_BEGIN_MESSAGE_TABLE(CTabCtrl, CWnd)
XXX_ON_WM_DRAWITEM_REFLECT()
XXX_END_MESSAGE_TABLE()

namespace {

LPARAM MfcText(LPCSTR text) { return reinterpret_cast<LPARAM>(text); }

int MfcAnswer(LRESULT result) { return static_cast<int>(result); }

// The text of an item: its length from lengthMessage, then the text.
void MfcItemText(const CWnd& control, UINT lengthMessage, UINT textMessage, int index, CString& text) {
  const int length = MfcAnswer(control.SendMessage(lengthMessage, static_cast<WPARAM>(index)));
  if (length < 0) {
    text.Empty();
    return;
  }
  char* buffer = text.GetBufferSetLength(length + 1);
  const int copied = MfcAnswer(control.SendMessage(textMessage, static_cast<WPARAM>(index), MfcText(buffer)));
  text.ReleaseBuffer(copied >= 0 ? copied : 0);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_EDIT, nullptr, style, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL noScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::GetSel(int& start, int& end) const {
  const DWORD selection = GetSel();
  start = LOWORD(selection);
  end = HIWORD(selection);
}
void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo) { SendMessage(EM_REPLACESEL, canUndo, MfcText(text)); }
void CEdit::LimitText(int maxChars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars)); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, modified); }
int CEdit::GetLineCount() const { return MfcAnswer(SendMessage(EM_GETLINECOUNT)); }

// ---------------------------------------------------------------------------

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_BUTTON, caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return MfcAnswer(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFFu; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
void CButton::DrawItem(DRAWITEMSTRUCT* /*item*/) {}

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_STATIC, text, style, rect, parent, id);
}

// ---------------------------------------------------------------------------

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_COMBOBOX, nullptr, style, rect, parent, id);
}
int CComboBox::AddString(LPCSTR text) { return MfcAnswer(SendMessage(CB_ADDSTRING, 0, MfcText(text))); }
int CComboBox::InsertString(int index, LPCSTR text) {
  return MfcAnswer(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), MfcText(text)));
}
int CComboBox::DeleteString(UINT index) { return MfcAnswer(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return MfcAnswer(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return MfcAnswer(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return MfcAnswer(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
int CComboBox::FindString(int startAfter, LPCSTR text) const {
  return MfcAnswer(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter), MfcText(text)));
}
int CComboBox::FindStringExact(int startAfter, LPCSTR text) const {
  return MfcAnswer(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), MfcText(text)));
}
int CComboBox::SelectString(int startAfter, LPCSTR text) {
  return MfcAnswer(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), MfcText(text)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return MfcAnswer(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CComboBox::GetLBText(int index, LPSTR buffer) const {
  return MfcAnswer(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), MfcText(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
  MfcItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index, text);
}
int CComboBox::GetLBTextLen(int index) const {
  return MfcAnswer(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
int CComboBox::SetExtendedUI(BOOL extended) { return MfcAnswer(SendMessage(CB_SETEXTENDEDUI, extended)); }
void CComboBox::LimitText(int maxChars) { SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(maxChars)); }
int CComboBox::SetItemHeight(int index, UINT height) {
  return MfcAnswer(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}

// ---------------------------------------------------------------------------

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_LISTBOX, nullptr, style, rect, parent, id);
}
int CListBox::AddString(LPCSTR text) { return MfcAnswer(SendMessage(LB_ADDSTRING, 0, MfcText(text))); }
int CListBox::InsertString(int index, LPCSTR text) {
  return MfcAnswer(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), MfcText(text)));
}
int CListBox::DeleteString(UINT index) { return MfcAnswer(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return MfcAnswer(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return MfcAnswer(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return MfcAnswer(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
int CListBox::GetSel(int index) const { return MfcAnswer(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
int CListBox::SetSel(int index, BOOL select) {
  return MfcAnswer(SendMessage(LB_SETSEL, select, static_cast<LPARAM>(index)));
}
int CListBox::GetSelCount() const { return MfcAnswer(SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSelItems(int maxItems, int* items) const {
  return MfcAnswer(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(maxItems), reinterpret_cast<LPARAM>(items)));
}
int CListBox::GetText(int index, LPSTR buffer) const {
  return MfcAnswer(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), MfcText(buffer)));
}
void CListBox::GetText(int index, CString& text) const { MfcItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index, text); }
int CListBox::GetTextLen(int index) const { return MfcAnswer(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
int CListBox::FindString(int startAfter, LPCSTR text) const {
  return MfcAnswer(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), MfcText(text)));
}
int CListBox::FindStringExact(int startAfter, LPCSTR text) const {
  return MfcAnswer(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), MfcText(text)));
}
int CListBox::SelectString(int startAfter, LPCSTR text) {
  return MfcAnswer(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), MfcText(text)));
}
DWORD_PTR CListBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  return MfcAnswer(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CListBox::GetTopIndex() const { return MfcAnswer(SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return MfcAnswer(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::GetItemRect(int index, RECT* rect) const {
  return MfcAnswer(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
int CListBox::SetItemHeight(int index, UINT height) {
  return MfcAnswer(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}
int CListBox::GetItemHeight(int index) const {
  return MfcAnswer(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
UINT CListBox::ItemFromPoint(POINT point, BOOL& outside) const {
  const DWORD answer = static_cast<DWORD>(
      SendMessage(LB_ITEMFROMPOINT, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y)))));
  outside = HIWORD(answer) != 0 ? TRUE : FALSE;
  return LOWORD(answer);
}

// ---------------------------------------------------------------------------

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_UPDOWN, nullptr, style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
int CSpinButtonCtrl::SetPos32(int position) {
  return MfcAnswer(SendMessage(UDM_SETPOS32, 0, static_cast<LPARAM>(position)));
}
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
  return MfcAnswer(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  return FromHandle(reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy != nullptr ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_TRACKBAR, nullptr, style, rect, parent, id);
}
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
  SetRangeMin(minimum, FALSE);
  SetRangeMax(maximum, redraw);
}
void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
  SendMessage(TBM_SETRANGEMIN, redraw, static_cast<LPARAM>(minimum));
}
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
  SendMessage(TBM_SETRANGEMAX, redraw, static_cast<LPARAM>(maximum));
}
int CSliderCtrl::GetRangeMin() const { return MfcAnswer(SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return MfcAnswer(SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
  minimum = GetRangeMin();
  maximum = GetRangeMax();
}
void CSliderCtrl::SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(position)); }
int CSliderCtrl::GetPos() const { return MfcAnswer(SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }

// ---------------------------------------------------------------------------

BOOL CMenu::LoadMenu(UINT id) {
  return Attach(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(static_cast<WORD>(id))));
}

BOOL CMenu::Attach(HMENU menu) {
  if (menu == nullptr || m_hMenu != nullptr) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::DestroyMenu() {
  if (m_hMenu == nullptr) return FALSE;
  const BOOL destroyed = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  return destroyed;
}

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner != nullptr ? owner->m_hWnd : nullptr, rect);
}

// ---------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(XXX_WC_TABCONTROL, nullptr, style, rect, parent, id);
}
LONG CTabCtrl::InsertItem(int index, TCITEMA* item) {
  return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
LONG CTabCtrl::InsertItem(int index, LPCSTR text) { return InsertItem(TCIF_TEXT, index, text, -1, 0); }
LONG CTabCtrl::InsertItem(int index, LPCSTR text, int image) { return InsertItem(TCIF_TEXT | TCIF_IMAGE, index, text, image, 0); }
LONG CTabCtrl::InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM data) {
  TCITEMA item{};
  item.mask = mask;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  item.lParam = data;
  return InsertItem(index, &item);
}
BOOL CTabCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
int CTabCtrl::GetItemCount() const { return MfcAnswer(SendMessage(TCM_GETITEMCOUNT)); }
BOOL CTabCtrl::GetItem(int index, TCITEMA* item) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::SetItem(int index, TCITEMA* item) {
  return static_cast<BOOL>(SendMessage(TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
int CTabCtrl::GetCurSel() const { return MfcAnswer(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int index) { return MfcAnswer(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
int CTabCtrl::GetCurFocus() const { return MfcAnswer(SendMessage(TCM_GETCURFOCUS)); }
void CTabCtrl::SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(index)); }
BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
int CTabCtrl::HitTest(TCHITTESTINFO* hit) const { return MfcAnswer(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(hit))); }
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
SIZE CTabCtrl::SetItemSize(SIZE size) {
  const auto previous = static_cast<DWORD>(
      SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy))));
  return SIZE{LOWORD(previous), HIWORD(previous)};
}
void CTabCtrl::SetPadding(SIZE size) {
  SendMessage(TCM_SETPADDING, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
}
int CTabCtrl::GetRowCount() const { return MfcAnswer(SendMessage(TCM_GETROWCOUNT)); }
HIMAGELIST CTabCtrl::SetImageList(HIMAGELIST list) {
  return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
}
HIMAGELIST CTabCtrl::GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)); }
void CTabCtrl::DrawItem(DRAWITEMSTRUCT* /*item*/) {}

CEdit* XxxMfcEditObject(HWND edit, std::unique_ptr<CEdit>* standIn) {
  if (edit == nullptr) return nullptr;
  CWnd* bound = CWnd::FromHandlePermanent(edit);
  if (bound != nullptr && bound->IsKindOf(RUNTIME_CLASS(CEdit))) return static_cast<CEdit*>(bound);
  if (*standIn == nullptr) *standIn = std::make_unique<CEdit>();
  (*standIn)->m_hWnd = edit;
  return standIn->get();
}
