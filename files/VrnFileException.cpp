/*
 * Builds the text of a file failure in the base class's buffer: the code's message comes first,
 * then AppendPath adds the path, at construction and again when UpdateText rebuilds the text.
 */
#include "files/VrnFileException.h"

#include <cerrno>
#include <cstring>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

DWORD XxxFileWriteErrorFromErrno(int err) {
  DWORD win32 = XxxWin32ErrorFromErrno(err);
  SetLastError(win32);
  return win32 == ERROR_ACCESS_DENIED ? VRN_E_FILE_ACCESS : VRN_E_FILE_WRITE;
}

CVrnFileException::CVrnFileException(DWORD code, const char* path)
    : CXxxException(code), m_dwCode(code), m_strFileName(path != nullptr ? path : "") {
  // A virtual call from the base constructor cannot reach this class's UpdateText, so the path is
  // added here.
  AppendPath();
}

void CVrnFileException::Set(DWORD newCode, const char* path) {
  code = newCode;
  m_dwCode = newCode;
  m_strFileName = path != nullptr ? path : "";
  UpdateText();
}

void CVrnFileException::UpdateText() {
  CXxxException::UpdateText();
  AppendPath();
}

void CVrnFileException::AppendPath() {
  if (m_strFileName.empty()) return;
  size_t used = std::strlen(text);
  const char* parts[2] = {": ", m_strFileName.c_str()};
  for (const char* part : parts) {
    size_t n = std::strlen(part);
    // Leaves the last byte for the zero; used stays below sizeof(text), so the subtraction cannot
    // wrap.
    if (used + n >= sizeof(text)) n = sizeof(text) - 1 - used;
    std::memcpy(text + used, part, n);
    used += n;
  }
  text[used] = '\0';
}
