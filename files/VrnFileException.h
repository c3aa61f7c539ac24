// File failures: a result code of the 0x800488xx range and the path
// concerned. The text is the code's message followed by ": <path>".
#pragma once

#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

// Result codes of the file layer.
inline constexpr DWORD VRN_E_FILE_LISTFAILED = 0x80048803u;   // a folder listing cannot start
inline constexpr DWORD VRN_E_FILE_CREATE = 0x80048805u;       // a file cannot be created
inline constexpr DWORD VRN_E_FILE_OPEN = 0x80048806u;         // a file cannot be opened
inline constexpr DWORD VRN_E_FILE_CLOSE = 0x80048807u;
inline constexpr DWORD VRN_E_FILE_SETSIZE = 0x80048808u;
inline constexpr DWORD VRN_E_FILE_DELETE = 0x80048809u;
inline constexpr DWORD VRN_E_FILE_COPY = 0x8004880Au;
inline constexpr DWORD VRN_E_FILE_READ = 0x8004880Cu;         // fewer bytes than asked for
inline constexpr DWORD VRN_E_FILE_ACCESS = 0x8004880Du;       // write refused for access
inline constexpr DWORD VRN_E_FILE_SEEK = 0x8004880Eu;
inline constexpr DWORD VRN_E_FILE_TELL = 0x8004880Fu;         // also a folder listing that fails
inline constexpr DWORD VRN_E_FILE_FORMAT = 0x80048811u;       // not a file of the expected kind
inline constexpr DWORD VRN_E_FILE_VERSION = 0x80048812u;      // unreadable version or identifier
inline constexpr DWORD VRN_E_FILE_PACKER = 0x80048818u;       // unknown packer identifier
inline constexpr DWORD VRN_E_FILE_WRITE = 0x8004881Bu;

// The code of a failed file write for the C runtime's errno: access
// refusals give VRN_E_FILE_ACCESS, everything else VRN_E_FILE_WRITE. Also
// stores the matching Win32 error as the thread's last error.
DWORD XxxFileWriteErrorFromErrno(int err);

class CVrnFileException : public CXxxException {
 public:
  CVrnFileException(DWORD code, const char* path);
  // An empty record for CFileStream::TryOpen to fill.
  CVrnFileException() : CXxxException(), m_dwCode(code) {}
  CVrnFileException(const CVrnFileException& other) = default;
  CVrnFileException& operator=(const CVrnFileException& other) = default;
  virtual ~CVrnFileException() = default;
  virtual const char* GetMessageText() { return GetText(); }

  void UpdateText() override;
  // Refills the record with a code and a path.
  void Set(DWORD newCode, const char* path);
  const char* GetFileName() const { return m_strFileName.c_str(); }

  DWORD m_dwCode;  // a copy of the code

 private:
  void AppendPath();

  std::string m_strFileName;
};
