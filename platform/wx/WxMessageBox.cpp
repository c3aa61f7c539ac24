/*
 * Turns a MessageBoxA type into the style, labels and answers of a wx message dialog, and the
 * dialog's result back into a button ID. XxxWxMessageBoxForm fills the form before the dialog is
 * shown; XxxWxMessageBoxAnswer needs that same form afterwards, since one wx result means
 * different buttons in different sets.
 */
#include "platform/wx/WxMessageBox.h"

#include <wx/defs.h>
#include <wx/msgdlg.h>

#include "platform/win32/Win32MessageBox.h"

SXxxWxMessageBoxForm XxxWxMessageBoxForm(UINT type) {
  SXxxWxMessageBoxForm form;
  int order[3] = {0, 0, 0};
  form.buttons = XxxMessageBoxButtons(type, order);
  if (form.buttons == 0) return form;
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      form.style = wxOK;
      form.onOk = IDOK;
      break;
    case MB_OKCANCEL:
      form.style = wxOK | wxCANCEL;
      form.onOk = IDOK;
      form.onCancel = IDCANCEL;
      break;
    case MB_RETRYCANCEL:
      form.style = wxOK | wxCANCEL;
      form.labels[0] = "&Retry";
      form.labels[1] = "Cancel";
      form.onOk = IDRETRY;
      form.onCancel = IDCANCEL;
      break;
    case MB_YESNO:
      form.style = wxYES_NO;
      form.onYes = IDYES;
      form.onNo = IDNO;
      break;
    case MB_YESNOCANCEL:
      form.style = wxYES_NO | wxCANCEL;
      form.onYes = IDYES;
      form.onNo = IDNO;
      form.onCancel = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE:
      // Three buttons of our own labels on the yes, no and cancel places.
      form.style = wxYES_NO | wxCANCEL;
      form.labels[0] = "&Abort";
      form.labels[1] = "&Retry";
      form.labels[2] = "&Ignore";
      form.onYes = IDABORT;
      form.onNo = IDRETRY;
      form.onCancel = IDIGNORE;
      break;
    default:
      form.buttons = 0;
      return form;
  }
  // The default button: the first unless the type names a later one.
  const int defaultButton = XxxMessageBoxDefaultButton(type);
  // wx makes the first button the default by itself, so only a later one needs a flag. For abort,
  // retry, ignore with IDRETRY as the default, onNo matches and wxNO_DEFAULT is added.
  if (defaultButton != order[0]) {
    if (defaultButton == form.onNo) form.style |= wxNO_DEFAULT;
    if (defaultButton == form.onCancel) form.style |= wxCANCEL_DEFAULT;
  }
  // The mask keeps the icon bits alone. Without wxICON_NONE wx would choose an icon by itself.
  switch (type & 0xF0u) {
    case MB_ICONHAND: form.style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: form.style |= wxICON_QUESTION; break;
    case MB_ICONEXCLAMATION: form.style |= wxICON_WARNING; break;
    case MB_ICONASTERISK: form.style |= wxICON_INFORMATION; break;
    default: form.style |= wxICON_NONE; break;
  }
  return form;
}

// Answers that the set lacks stay 0 in the form: wxID_CANCEL gives IDIGNORE for abort, retry,
// ignore, but 0 for MB_YESNO.
int XxxWxMessageBoxAnswer(const SXxxWxMessageBoxForm& form, int result) {
  switch (result) {
    case wxID_OK: return form.onOk;
    case wxID_YES: return form.onYes;
    case wxID_NO: return form.onNo;
    case wxID_CANCEL: return form.onCancel;
    default: return 0;
  }
}
