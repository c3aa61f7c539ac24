#include "platform/win32/Win32Process.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/Win32Error.h"

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0 || module != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  path[n] = '\0';
  DWORD len = static_cast<DWORD>(n);
  if (len >= size) {
    std::memcpy(buffer, path, size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path, len + 1);
  SetLastError(ERROR_SUCCESS);
  return len;
}
