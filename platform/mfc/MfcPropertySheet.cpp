/*
 * Runs a modal sheet of pages: DoModal starts an empty frame built in memory, OnInitDialog fills
 * it with the tab strip, the start page and the buttons, and OnOK or OnCancel ends it. A tab and
 * its page share one index, and m_iActive holds the index of the page on display. SetActivePage is
 * the one place where a page's window is made. A page reports a change by its own flag and a
 * message, from which the sheet works out the Apply button anew. The sheet holds plain pointers
 * and deletes no page, so pages must outlive DoModal.
 */
#include "platform/mfc/MfcPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TabControl.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CPropertyPage, CDialog)
XXX_IMPLEMENT_RUNTIME_CLASS(CPropertySheet, CWnd)

XXX_BEGIN_MESSAGE_TABLE(CPropertySheet, CWnd)
XXX_ON_COMMAND(IDOK, OnOK)
XXX_ON_COMMAND(IDCANCEL, OnCancel)
XXX_ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
XXX_ON_COMMAND(ID_HELP, OnHelp)
XXX_ON_MESSAGE(PSM_CHANGED, OnChanged)
XXX_ON_MESSAGE(PSM_UNCHANGED, OnUnchanged)
XXX_ON_NOTIFY(TCN_SELCHANGE, XXX_SHEET_TAB_ID, OnTabChange)
XXX_END_MESSAGE_TABLE()

namespace {

// The sheet's buttons, in pixels.
constexpr int kMfcButtonWidth = 75;
constexpr int kMfcButtonHeight = 23;
// Also the border between the frame's edges, the tab strip and the button row.
constexpr int kMfcButtonGap = 6;

// The title of a dialog template (its third text after the menu and the
// class), read within the block that holds it; empty when it has none or
// the block cannot be found.
CString MfcTemplateTitle(const void* dialogTemplate) {
  const BYTE* start = nullptr;
  SIZE_T size = 0;
  DWORD resourceSize = 0;
  if (dialogTemplate == nullptr) return CString();
  // The template may lie in a global block or in a resource, and the pointer alone does not tell
  // which, so both lookups are tried. The bounds found here limit every read below.
  if (!XxxGlobalBlockBounds(dialogTemplate, &start, &size)) {
    if (!XxxResourceBounds(dialogTemplate, &start, &resourceSize)) return CString();
    size = resourceSize;
  }
  const auto* at = static_cast<const BYTE*>(dialogTemplate);
  const BYTE* end = start + size;
  // The pointer need not be the block's start, so the room is counted from it to the block's end.
  if (at < start || at > end || static_cast<size_t>(end - at) < sizeof(DLGTEMPLATE)) return CString();
  const BYTE* p = at + sizeof(DLGTEMPLATE);
  // Reads one 16-bit unit, low byte first, and steps past it; with fewer than two bytes left it
  // answers false and p stays.
  auto word = [&](WORD* value) {
    if (end - p < 2) return false;
    *value = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return true;
  };
  // The menu and the class: none, an ordinal, or a text.
  for (int skip = 0; skip < 2; ++skip) {
    WORD first = 0;
    if (!word(&first)) return CString();
    // 0xFFFF is followed by one word, the ordinal. Any other value is already the first unit of a
    // text, which is skipped through its zero; an absent entry is a single 0, so the loop body
    // does not run.
    if (first == 0xFFFF) {
      if (!word(&first)) return CString();
    } else {
      for (WORD unit = first; unit != 0;) {
        if (!word(&unit)) return CString();
      }
    }
  }
  CString title;
  for (WORD unit = 0;;) {
    // A title cut off before its zero gives an empty text, not the part read so far.
    if (!word(&unit)) return CString();
    if (unit == 0) break;
    // Each unit becomes one byte: 0x0041 gives 'A', while 0x20AC does not fit and gives '?'.
    title += static_cast<char>(unit < 0x100 ? unit : '?');
  }
  return title;
}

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

// Both do nothing by default because the sheet ends the dialog itself; a page overrides them to
// store or drop its data.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// The flag is set before the message goes out, since SendMessage returns only after UpdateApply
// has read the flags. Without a sheet window only the flag changes.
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

// Tabs are inserted only in OnInitDialog, so pages have to be added before DoModal. A null page is
// ignored.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

// Before the window exists the start page counts as the active one; null when that index has no
// page.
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

// Without a window this only records the start page. Otherwise the order matters: the current page
// may refuse first, then the next page's window is made if needed, and only then is the current
// one hidden. A refusal or a failed creation therefore leaves the old page on display and
// m_iActive unchanged.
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
    ::SetWindowPos(window, HWND_TOP, m_ptXxxPage.x, m_ptXxxPage.y, 0, 0, SWP_NOSIZE);
  }
  if (current != nullptr) current->ShowWindow(SW_HIDE);
  m_iActive = index;
  // Keeps the strip in step when the change did not come from a click. TCM_SETCURSEL sends no
  // TCN_SELCHANGE, so this does not call OnTabChange again.
  if (HWND tabs = XxxTabControl()) ::SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  next->ShowWindow(SW_SHOW);
  next->OnSetActive();
  return TRUE;
}

INT_PTR XxxMfcSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  return XxxMfcBindingDialogProc<CPropertySheet>(sheet, message, wParam, lParam);
}

HWND CPropertySheet::XxxTabControl() const {
  return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, XXX_SHEET_TAB_ID) : nullptr;
}

void CPropertySheet::OnTabChange(NMHDR* /*header*/, LRESULT* result) {
  *result = 0;
  // The strip has already moved its selection when this notification arrives, so a failed change
  // has to be undone from m_iActive.
  HWND tabs = XxxTabControl();
  const int chosen = static_cast<int>(::SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  // A page that refuses to be left keeps its tab.
  if (!SetActivePage(chosen)) ::SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(m_iActive), 0);
}

BOOL CPropertySheet::OnInitDialog() {
  // The tab strip first, one tab a page; the pages go into its display area.
  HWND tabs = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP,
                              kMfcButtonGap, kMfcButtonGap, 100, 100, m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(XXX_SHEET_TAB_ID)), nullptr, nullptr);
  if (tabs == nullptr) {
    ::EndDialog(m_hWnd, -1);
    return FALSE;
  }
  ::SendMessageA(tabs, WM_SETFONT, ::SendMessageA(m_hWnd, WM_GETFONT, 0, 0), FALSE);
  // The tabs go in before the display area is measured and before SetActivePage selects one of
  // them.
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = GetPage(i);
    CString caption = page->GetCaption();
    if (caption.IsEmpty()) {
      const void* pageTemplate = page->m_lpDialogTemplate;
      if (pageTemplate == nullptr) {
        HRSRC found = FindResourceA(AfxGetResourceHandle(), page->m_lpszTemplateName, RT_DIALOG);
        if (found != nullptr) pageTemplate = LockResource(LoadResource(AfxGetResourceHandle(), found));
      }
      caption = MfcTemplateTitle(pageTemplate);
    }
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(caption));
    ::SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  // The strip's provisional 100 by 100 size serves to find the offset of its display area.
  // SetActivePage places pages at m_ptXxxPage, so this must be known before the first page is
  // made.
  RECT display{0, 0, 100, 100};
  ::SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  m_ptXxxPage = POINT{kMfcButtonGap + display.left, kMfcButtonGap + display.top};
  // The start page next: the tab strip and the sheet take its size.
  const int start = std::min<int>(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
  // A start index past the end becomes the last page. With no pages start is -1, and DoModal
  // answers -1.
  if (start < 0 || !SetActivePage(start)) {
    ::EndDialog(m_hWnd, -1);
    return FALSE;
  }
  CRect page;
  // The reverse of the step above: from the page's size TCM_ADJUSTRECT with TRUE gives the strip's
  // outer size. HWND_BOTTOM keeps the strip behind the page it surrounds. Only the start page is
  // measured; pages made later do not resize the sheet.
  GetActivePage()->GetWindowRect(&page);
  RECT strip{0, 0, page.Width(), page.Height()};
  ::SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&strip));
  ::SetWindowPos(tabs, HWND_BOTTOM, kMfcButtonGap, kMfcButtonGap, strip.right - strip.left, strip.bottom - strip.top, 0);
  // A narrow page still leaves room for three buttons: 3 * 75 + 2 * 6 = 237, plus a border of 6 on
  // both sides, makes 249.
  const int width = std::max<int>(strip.right - strip.left, 3 * kMfcButtonWidth + 2 * kMfcButtonGap) + 2 * kMfcButtonGap;
  const int buttonsTop = kMfcButtonGap + (strip.bottom - strip.top) + kMfcButtonGap;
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
    // Counts back from the right edge. At width 249, right is 243 and three buttons start at 6, 87
    // and 168; without Apply the two start at 87 and 168.
    const int x = right - (count - i) * kMfcButtonWidth - (count - 1 - i) * kMfcButtonGap;
    HWND button = CreateWindowExA(0, "Button", b.pszText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.dwStyle, x, buttonsTop,
                                  kMfcButtonWidth, kMfcButtonHeight, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.iId)), nullptr, nullptr);
    if (b.iId == ID_APPLY_NOW) ::EnableWindow(button, FALSE);
  }
  // The rectangle so far is the client area; AdjustWindowRectEx adds the caption and border for
  // the window's styles.
  RECT frame{0, 0, width, buttonsTop + kMfcButtonHeight + kMfcButtonGap};
  AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  SetWindowText(m_strCaption);
  return TRUE;
}

// Answers IDOK or IDCANCEL from the handlers, or -1 when the frame or its contents could not be
// made.
INT_PTR CPropertySheet::DoModal() {
  XxxSetModalMessageFilter(&XxxMfcPreTranslateMessage);
  // The frame's template: a captioned pop-up without controls; the pages
  // and buttons are made in OnInitDialog.
  const WORD words[] = {0, 0, 0};  // no menu, the dialog class, no title
  // The three zero words must directly follow the 18 bytes of DLGTEMPLATE, 24 bytes in all,
  // because the dialog manager reads menu, class and title from there.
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
  // Needed for a second DoModal: with the old index left in place SetActivePage would take the
  // start page as already shown and return before making its window.
  m_iActive = -1;
  for (CPropertyPage* page : m_pages) page->m_bModified = false;
  XxxMfcFreeTemporaryObjects();
  return result;
}

// Pages are applied in index order and a refusal stops the loop, so the pages before it stay
// stored with their flags cleared. Pages never shown have no window and are skipped.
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

// Only the active page is asked, since SetActivePage already asked the others when they were left.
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
  // Runs after a refusal too, because some flags may have been cleared by then; Apply stays
  // enabled while any page is still modified.
  UpdateApply();
}

// OnKillActive is not asked, so input a page would refuse cannot hold the sheet open.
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

// Looks at all pages, so one page reporting itself unmodified does not disable Apply while another
// still has changes.
void CPropertySheet::UpdateApply() {
  bool modified = false;
  for (const CPropertyPage* page : m_pages) modified = modified || page->m_bModified;
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, modified ? TRUE : FALSE);
}
