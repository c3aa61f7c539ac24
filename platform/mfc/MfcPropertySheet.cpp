#include "platform/mfc/MfcPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Resources.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CPropertyPage, CDialog)
XXX_IMPLEMENT_RUNTIME_CLASS(CPropertySheet, CWnd)

XXX_BEGIN_MESSAGE_TABLE(CPropertySheet, CWnd)
XXX_ON_COMMAND(IDOK, OnOK)
XXX_ON_COMMAND(IDCANCEL, OnCancel)
XXX_ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_ON_MESSAGE(PSM_CHANGED, OnChanged)
XXX_ON_MESSAGE(PSM_UNCHANGED, OnUnchanged)
XXX_END_MESSAGE_TABLE()

namespace {

// The sheet's buttons, in pixels.
constexpr int kMfcButtonWidth = 75;
constexpr int kMfcButtonHeight = 23;
constexpr int kMfcButtonGap = 6;

}  // namespace

// ---------------------------------------------------------------------------
// Pages

CPropertyPage::CPropertyPage(UINT templateId, UINT /*captionId*/) : CDialog(templateId) {}

CPropertyPage::CPropertyPage(const DLGTEMPLATE* dialogTemplate, LPCSTR caption) : m_strCaption(caption) {
  m_lpDialogTemplate = dialogTemplate;
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed != FALSE;
  if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr)
    m_pSheet->SendMessage(changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// The sheet

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent) {
  m_psh.nStartPage = selectPage;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  return GetPage(m_hWnd != nullptr ? m_iActive : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  const auto found = std::find(m_pages.begin(), m_pages.end(), page);
  return found != m_pages.end() ? static_cast<int>(found - m_pages.begin()) : -1;
}

BOOL CPropertySheet::XxxIsPageMade(int index) const {
  const CPropertyPage* page = GetPage(index);
  return page != nullptr && page->m_hWnd != nullptr ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* next = GetPage(index);
  if (next == nullptr) return FALSE;
  if (m_hWnd == nullptr) {
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == m_iActive) return TRUE;
  CPropertyPage* current = GetPage(m_iActive);
  if (current != nullptr && !current->OnKillActive()) return FALSE;
  if (next->m_hWnd == nullptr) {
    const LPARAM self = reinterpret_cast<LPARAM>(next);
    HWND window = next->m_lpDialogTemplate != nullptr
                      ? CreateDialogIndirectParamA(AfxGetResourceHandle(), next->m_lpDialogTemplate, m_hWnd,
                                                   XxxMfcDialogProc, self)
                      : CreateDialogParamA(AfxGetResourceHandle(), next->m_lpszTemplateName, m_hWnd,
                                           XxxMfcDialogProc, self);
    if (window == nullptr) return FALSE;
    ::SetWindowPos(window, nullptr, kMfcButtonGap, kMfcButtonGap, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (current != nullptr) current->ShowWindow(SW_HIDE);
  m_iActive = index;
  next->ShowWindow(SW_SHOW);
  next->OnSetActive();
  return TRUE;
}

INT_PTR XxxMfcSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  return XxxMfcBindingDialogProc<CPropertySheet>(sheet, message, wParam, lParam);
}

BOOL CPropertySheet::OnInitDialog() {
  // The start page first: the sheet takes its size.
  const int start = std::min<int>(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
  if (start < 0 || !SetActivePage(start)) {
    ::EndDialog(m_hWnd, -1);
    return FALSE;
  }
  CRect page;
  GetActivePage()->GetWindowRect(&page);
  const int width = std::max(page.Width(), 3 * kMfcButtonWidth + 2 * kMfcButtonGap) + 2 * kMfcButtonGap;
  const int buttonsTop = kMfcButtonGap + page.Height() + kMfcButtonGap;
  // OK, Cancel and Apply from the right; no help button (no help exists).
  struct SButton {
    int iId;
    const char* pszText;
    DWORD dwStyle;
  };
  const bool apply = (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0;
  const SButton buttons[] = {{IDOK, "OK", BS_DEFPUSHBUTTON}, {IDCANCEL, "Cancel", BS_PUSHBUTTON},
                             {ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON}};
  const int right = width - kMfcButtonGap;
  for (int i = 0, count = apply ? 3 : 2; i < count; ++i) {
    const SButton& b = buttons[i];
    const int x = right - (count - i) * kMfcButtonWidth - (count - 1 - i) * kMfcButtonGap;
    HWND button = CreateWindowExA(0, "Button", b.pszText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.dwStyle, x, buttonsTop,
                                  kMfcButtonWidth, kMfcButtonHeight, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.iId)), nullptr, nullptr);
    if (b.iId == ID_APPLY_NOW) ::EnableWindow(button, FALSE);
  }
  RECT frame{0, 0, width, buttonsTop + kMfcButtonHeight + kMfcButtonGap};
  AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  SetWindowText(m_strCaption);
  return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
  XxxSetModalMessageFilter(&XxxMfcPreTranslateMessage);
  // The frame's template: a captioned pop-up without controls; the pages
  // and buttons are made in OnInitDialog.
  const WORD words[] = {0, 0, 0};  // no menu, the dialog class, no title
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DLGTEMPLATE) + sizeof(words));
  if (block == nullptr) return -1;
  DLGTEMPLATE frame{};
  frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  frame.cx = 200;
  frame.cy = 100;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(bytes, &frame, sizeof(frame));
  std::memcpy(bytes + sizeof(frame), words, sizeof(words));
  HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : GetActiveWindow();
  const INT_PTR result = DialogBoxIndirectParamA(AfxGetResourceHandle(), static_cast<const DLGTEMPLATE*>(GlobalLock(block)),
                                                 owner, XxxMfcSheetProc, reinterpret_cast<LPARAM>(this));
  GlobalFree(block);
  m_iActive = -1;
  for (CPropertyPage* page : m_pages) page->m_bModified = false;
  XxxMfcFreeTemporaryObjects();
  return result;
}

bool CPropertySheet::ApplyPages() {
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    if (page->m_hWnd == nullptr) continue;
    if (!page->OnApply()) {
      SetActivePage(i);
      return false;
    }
    page->m_bModified = false;
  }
  return true;
}

void CPropertySheet::OnOK() {
  CPropertyPage* active = GetActivePage();
  if (active != nullptr && !active->OnKillActive()) return;
  if (!ApplyPages()) return;
  ::EndDialog(m_hWnd, IDOK);
}

void CPropertySheet::OnApplyNow() {
  CPropertyPage* active = GetActivePage();
  if (active != nullptr && !active->OnKillActive()) return;
  ApplyPages();
  UpdateApply();
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages) {
    if (page->m_hWnd != nullptr) page->OnCancel();
  }
  ::EndDialog(m_hWnd, IDCANCEL);
}

LRESULT CPropertySheet::OnChanged(WPARAM /*page*/, LPARAM) {
  UpdateApply();
  return 0;
}

LRESULT CPropertySheet::OnUnchanged(WPARAM /*page*/, LPARAM) {
  UpdateApply();
  return 0;
}

void CPropertySheet::UpdateApply() {
  bool modified = false;
  for (const CPropertyPage* page : m_pages) modified = modified || page->m_bModified;
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, modified ? TRUE : FALSE);
}
