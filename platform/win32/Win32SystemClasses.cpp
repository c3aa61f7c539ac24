#include "platform/win32/Win32SystemClasses.h"

#include <mutex>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"

void XxxEnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    XxxRegisterStandardControlClasses();
    XxxRegisterListControlClasses();
    XxxRegisterCommonControlClasses();
    XxxRegisterDialogClass();
  });
}
