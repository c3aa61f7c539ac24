// Property sheets: a dialog record with OK, Cancel and "&Apply" (hidden
// with PSH_NOAPPLYNOW) whose pages are child dialogs made from their
// templates when first shown. OK asks the active page's OnKillActive, then
// every page that was made its OnApply (whose default is OnOK) and ends
// with IDOK; Apply does the same without ending and disables the button
// again; Cancel calls the made pages' OnCancel and ends with IDCANCEL, so
// what an Apply stored stays. A page's SetModified sends PSM_CHANGED (or
// PSM_UNCHANGED) to its sheet, which enables Apply while a page is
// modified. PSH_HASHELP and PSP_HASHELP are accepted and show no help
// button: no help exists. A tab control (XXX_SHEET_TAB_ID) above the pages
// holds one tab per page (its caption: the one given, else its template's
// title); the pages lie in its display area, and a click on a tab shows
// that page (the active page's OnKillActive may refuse, which keeps the
// tab where it was).
#pragma once

#include <vector>

#include "platform/mfc/MfcDialog.h"

inline constexpr DWORD PSH_HASHELP = 0x00000200u;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080u;
inline constexpr DWORD PSP_HASHELP = 0x00000020u;
inline constexpr DWORD PSP_USETITLE = 0x00000008u;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int ID_HELP = 0xE146;
inline constexpr int XXX_SHEET_TAB_ID = 0x3020;
// The page area's place in the sheet (dialog units from the top left).
inline constexpr int XXX_SHEET_MARGIN = 7;
inline constexpr int XXX_SHEET_BUTTONS_HEIGHT = 22;

struct SXxxPropSheetHeader {
  DWORD dwFlags = 0;
  UINT nStartPage = 0;
};

struct SXxxPropSheetPage {
  DWORD dwFlags = PSP_HASHELP;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
  XXX_DECLARE_RUNTIME_CLASS(CPropertyPage)

 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  // A page from a template in memory with its tab caption.
  CPropertyPage(const DLGTEMPLATE* dialogTemplate, LPCSTR caption);

  virtual BOOL OnSetActive();
  // Saves the page's data (UpdateData); FALSE keeps the page active.
  virtual BOOL OnKillActive();
  // Default: OnOK; TRUE. FALSE keeps the sheet open on this page.
  virtual BOOL OnApply();
  void OnOK() override;
  void OnCancel() override;
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_bModified ? TRUE : FALSE; }
  CPropertySheet* GetSheet() const { return m_pSheet; }
  const CString& GetCaption() const { return m_strCaption; }

  SXxxPropSheetPage m_psp;

 protected:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet = nullptr;
  CString m_strCaption;
  bool m_bModified = false;
};

class CPropertySheet : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CPropertySheet)
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  explicit CPropertySheet(LPCSTR caption = "", CWnd* parent = nullptr, UINT selectPage = 0);
  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_iActive; }
  int GetPageIndex(const CPropertyPage* page) const;
  // Leaves the active page (its OnKillActive may refuse) and shows the
  // other, making it first; FALSE when refused or out of range.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetTitle(LPCSTR title) { m_strCaption = title; }
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  // Whether the page's window was made.
  BOOL XxxIsPageMade(int index) const;

  SXxxPropSheetHeader m_psh;

 protected:
  void OnOK();
  void OnCancel();
  void OnApplyNow();
  void OnHelp() {}
  LRESULT OnChanged(WPARAM page, LPARAM);
  LRESULT OnUnchanged(WPARAM page, LPARAM);
  void OnTabChange(NMHDR* header, LRESULT* result);
  // The tab control, when the sheet's window exists.
  HWND XxxTabControl() const;
  // Saves every made page; FALSE (and that page shown) when one refuses.
  bool ApplyPages();
  void UpdateApply();

  CString m_strCaption;
  CWnd* m_pParentWnd;
  std::vector<CPropertyPage*> m_pages;
  int m_iActive = -1;
  std::vector<BYTE> m_template;
  // Where the pages go in the sheet.
  POINT m_ptXxxPage{0, 0};
};

INT_PTR XxxMfcSheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
