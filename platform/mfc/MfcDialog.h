// Dialogs and their data exchange. DoModal runs the record layer's modal
// loop over the template (a resource id, or a template in memory); the
// dialog window is subclassed into its object at WM_INITDIALOG, so the
// object's tables see every later message, and the loop offers each
// message to XxxMfcPreTranslateMessage before the dialog's keyboard
// interface. UpdateData runs DoDataExchange in either direction; a value
// that does not convert or validate shows its refusal box (through
// AfxMessageBox, answered headless by the message-box answerer), leaves the
// focus on its control and answers FALSE, so OK keeps the dialog open.
// Numbers are read and written in the "C" form whatever the locale.
#pragma once

#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // The control of the id, remembered as the one a failure puts the focus
  // on; null (and a failure) for no such control.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last prepared control and ends the exchange.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  bool m_bEditLastControl = false;
};

// Ends an exchange that failed (caught by UpdateData).
struct SXxxMfcExchangeFailed {};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// Saving: a longer text is refused; loading: the edit's limit is set.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);

// The refusal texts.
inline constexpr const char* XXX_DDX_NOT_INTEGER = "Please enter a whole number.";
inline constexpr const char* XXX_DDX_NOT_UNSIGNED = "Please enter a whole number of 0 or more.";
inline constexpr const char* XXX_DDX_NOT_NUMBER = "Please enter a number.";

// MessageBoxA over the active window; the answer.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);

// The number texts of the exchange, in the "C" form: "%d", "%u", "%g".
CString XxxDdxFormatInt(int value);
CString XxxDdxFormatUInt(UINT value);
CString XxxDdxFormatDouble(double value);
// Whole text (blanks around it allowed); false when it is no such number.
bool XxxDdxParseInt(const CString& text, int* value);
bool XxxDdxParseUInt(const CString& text, UINT* value);
bool XxxDdxParseDouble(const CString& text, double* value);

class CDialog : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CDialog)
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  // A template in memory instead of a resource.
  BOOL InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);

  // IDOK, IDCANCEL or EndDialog's value; -1 when the dialog cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  using CWnd::Create;
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  LPCSTR m_lpszTemplateName = nullptr;
  const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
};

// The dialog procedure of a window object of class T: at WM_INITDIALOG the
// window is subclassed into the object (lParam) and its OnInitDialog
// answers; the object's tables take every later message.
template <class T>
INT_PTR XxxMfcBindingDialogProc(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  T* object = reinterpret_cast<T*>(lParam);
  if (object == nullptr || !object->SubclassWindow(dialog)) return FALSE;
  return object->OnInitDialog();
}

// The dialog procedure of every CDialog.
INT_PTR XxxMfcDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
