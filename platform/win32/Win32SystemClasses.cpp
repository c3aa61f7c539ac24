/*
 * Registers the window classes of the standard, list and common controls and of the dialogs, by
 * running one registration function per group behind a single once flag.
 */
#include "platform/win32/Win32SystemClasses.h"

#include <mutex>

#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32HeaderControl.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32ScrollBar.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32ToolTips.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32ListControls.h"

void XxxEnsureSystemClasses() {
  static std::once_flag once;
  // std::call_once holds back threads that arrive during the first run until it ends, so they do
  // not go on with half the classes registered.
  std::call_once(once, [] {
    XxxRegisterStandardControlClasses();
    XxxRegisterListControlClasses();
    XxxRegisterCommonControlClasses();
    XxxRegisterScrollBarClass();
    XxxRegisterHeaderClass();
    XxxRegisterListViewClass();
    XxxRegisterTreeViewClass();
    XxxRegisterTabControlClass();
    XxxRegisterToolTipClass();
    XxxRegisterDialogClass();
  });
}
