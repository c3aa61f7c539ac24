// The linker map reader: resolves code addresses (section and offset) to the
// nearest public symbol and the nearest source line in one pass over the map
// file that the build writes beside the program. The reader allocates
// nothing and uses only async-signal-safe calls (open, read, close), so the
// report of a hardware fault can use it from its signal handler.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

struct SXxxMapAddress {
  char sourceFile[256];
  char objectName[256];
  char functionName[2048];
  std::int32_t line;
  std::uint32_t offset;       // the address's offset in its section
  std::uint32_t lineOffset;   // section offset of the nearest line so far
  std::uint32_t section;      // 1-based
  std::uint32_t address;
  std::uint32_t publicOffset; // section offset of the nearest public symbol so far
};

// A count followed by the requests, as the crash report hands them over.
struct SXxxMapAddressList {
  std::uint32_t count;
  SXxxMapAddress* items;
};

class XxxMapFile {
 public:
  // Resolves the requests; the result of closing the file, or 0 when the
  // file cannot be opened (the requests then keep only their reset fields).
  int Load(const char* pszPath, SXxxMapAddressList& requests);

 private:
  bool ReadLine(char* buffer);
  int ReadChar();
  void ReadLineNumbers(const char* pszHeader);

  int m_nFile = -1;
  SXxxMapAddressList* m_pRequests = nullptr;
  char m_szPendingHeader[1024] = {};
  char m_aBuffer[4096] = {};
  int m_nBufferPos = 0;
  int m_nBufferEnd = 0;
};
