// How a message box of the records (MessageBoxA's type) is shown as a wx
// message dialog, and how the dialog's answer becomes the box's.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct SXxxWxMessageBoxForm {
  int buttons = 0;       // how many buttons the box has; 0: an unknown set
  long style = 0;        // wxMessageDialog's style: buttons, default, icon
  std::string labels[3];  // replaced button labels (UTF-8), empty: wx's own
  // The box's answer for the dialog's wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL.
  int onOk = 0;
  int onYes = 0;
  int onNo = 0;
  int onCancel = 0;
};

SXxxWxMessageBoxForm XxxWxMessageBoxForm(UINT type);
// The box's answer for the dialog's result; 0 (the records then take the
// default button) for a result the box has no button for.
int XxxWxMessageBoxAnswer(const SXxxWxMessageBoxForm& form, int result);
