#include "platform/mfc/MfcDialog.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Resources.h"

XXX_IMPLEMENT_RUNTIME_CLASS(CDialog, CWnd)
XXX_BEGIN_MESSAGE_TABLE(CDialog, CWnd)
XXX_ON_COMMAND(IDOK, OnOK)
XXX_ON_COMMAND(IDCANCEL, OnCancel)
XXX_END_MESSAGE_TABLE()

namespace {

std::string MfcTrimmed(const CString& text) {
  CString copy(text);
  copy.Trim();
  return copy.Str();
}

template <typename T>
bool MfcParseWhole(const CString& text, T* value) {
  const std::string s = MfcTrimmed(text);
  if (s.empty()) return false;
  const char* first = s.data();
  if (*first == '+') ++first;
  const auto [end, error] = std::from_chars(first, s.data() + s.size(), *value);
  return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

// ---------------------------------------------------------------------------
// The numbers

CString XxxDdxFormatInt(int value) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return CString(text, static_cast<int>(result.ptr - text));
}

CString XxxDdxFormatUInt(UINT value) {
  char text[16];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return CString(text, static_cast<int>(result.ptr - text));
}

CString XxxDdxFormatDouble(double value) {
  // "%g": six significant digits, in the "C" form whatever the locale.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
  return CString(text, static_cast<int>(result.ptr - text));
}

bool XxxDdxParseInt(const CString& text, int* value) { return MfcParseWhole(text, value); }

bool XxxDdxParseUInt(const CString& text, UINT* value) {
  const std::string s = MfcTrimmed(text);
  return !s.empty() && s[0] != '-' && MfcParseWhole(text, value);
}

bool XxxDdxParseDouble(const CString& text, double* value) { return MfcParseWhole(text, value); }

int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/) {
  HWND owner = GetActiveWindow();
  return MessageBoxA(owner, text, nullptr, type == MB_OK ? MB_OK | MB_ICONEXCLAMATION : type);
}

// ---------------------------------------------------------------------------
// The exchange

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (control == nullptr) throw SXxxMfcExchangeFailed{};
  m_hWndLastControl = control;
  m_bEditLastControl = false;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  m_bEditLastControl = true;
  return control;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl != nullptr) {
    SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  throw SXxxMfcExchangeFailed{};
}

namespace {

CString MfcControlText(HWND control) {
  CString text;
  const int length = GetWindowTextLengthA(control);
  char* buffer = text.GetBufferSetLength(length);
  const int copied = GetWindowTextA(control, buffer, length + 1);
  text.ReleaseBuffer(copied);
  return text;
}

template <typename T, typename Parse, typename Format>
void MfcExchangeNumber(CDataExchange* dx, int id, T& value, Parse parse, Format format, LPCSTR refusal) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    SetWindowTextA(control, format(value));
    return;
  }
  T read{};
  if (!parse(MfcControlText(control), &read)) {
    AfxMessageBox(refusal);
    dx->Fail();
  }
  value = read;
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  HWND window = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(window)) throw SXxxMfcExchangeFailed{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = MfcControlText(control);
  else SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  MfcExchangeNumber(dx, id, value, XxxDdxParseInt, XxxDdxFormatInt, XXX_DDX_NOT_INTEGER);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  MfcExchangeNumber(dx, id, value, XxxDdxParseUInt, XxxDdxFormatUInt, XXX_DDX_NOT_UNSIGNED);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  MfcExchangeNumber(dx, id, value, XxxDdxParseDouble, XxxDdxFormatDouble, XXX_DDX_NOT_NUMBER);
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  double wide = value;
  DDX_Text(dx, id, wide);
  value = static_cast<float>(wide);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  else SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_hWndLastControl != nullptr && dx->m_bEditLastControl)
      SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    return;
  }
  if (value.GetLength() > maxChars) {
    CString text;
    text.Format("Please enter no more than %d characters.", maxChars);
    AfxMessageBox(text);
    dx->Fail();
  }
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  CString text;
  text.Format("Please enter a whole number from %u to %u.", minValue, maxValue);
  AfxMessageBox(text);
  dx->Fail();
}

// ---------------------------------------------------------------------------
// CDialog

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA(static_cast<WORD>(templateId))), m_pParentWnd(parent) {}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  if (parent != nullptr) m_pParentWnd = parent;
  return dialogTemplate != nullptr ? TRUE : FALSE;
}

INT_PTR XxxMfcDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return XxxMfcBindingDialogProc<CDialog>(dialog, message, wParam, lParam);
}

INT_PTR CDialog::DoModal() {
  XxxSetModalMessageFilter(&XxxMfcPreTranslateMessage);
  HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : GetActiveWindow();
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  const INT_PTR result =
      m_lpDialogTemplate != nullptr
          ? DialogBoxIndirectParamA(AfxGetResourceHandle(), m_lpDialogTemplate, owner, XxxMfcDialogProc, self)
          : DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, owner, XxxMfcDialogProc, self);
  XxxMfcFreeTemporaryObjects();
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (parent != nullptr) m_pParentWnd = parent;
  HWND window = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(static_cast<WORD>(templateId)),
                                   m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, XxxMfcDialogProc,
                                   reinterpret_cast<LPARAM>(this));
  return window != nullptr ? TRUE : FALSE;
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
  if (parent != nullptr) m_pParentWnd = parent;
  HWND window = CreateDialogIndirectParamA(AfxGetResourceHandle(), dialogTemplate,
                                           m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr,
                                           XxxMfcDialogProc, reinterpret_cast<LPARAM>(this));
  return window != nullptr ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }
void CDialog::NextDlgCtrl() const { SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control != nullptr) SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange* /*dx*/) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const SXxxMfcExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}
