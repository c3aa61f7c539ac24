#include "platform/win32/Win32SystemClasses.h"

#include <mutex>

void XxxEnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {});
}
