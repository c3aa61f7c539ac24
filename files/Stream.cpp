#include "files/Stream.h"

#include "files/AtomicFile.h"
#include "files/StringBuffer.h"

BYTE CStream::ReadByte() {
  BYTE value = 0;
  Read(&value, 1);
  return value;
}

DWORD CStream::ReadDword() {
  BYTE bytes[4];
  Read(bytes, 4);
  return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
         (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void CStream::WriteDword(DWORD value) {
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                   static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  Write(bytes, 4);
}

void CStream::WriteText(const char* pszText) {
  if (pszText == nullptr) pszText = "";
  int n = 0;
  while (pszText[n] != '\0') ++n;
  Write(pszText, n + 1);
}

void CStream::ReadText(CStringBuffer& buffer) {
  for (;;) {
    BYTE c = ReadByte();
    if (c == 0) return;
    buffer.AppendChar(static_cast<char>(c));
  }
}

void CStream::SaveToFile(const char* pszPath) {
  Open(STREAM_READ);
  // The file is replaced in one step: a failure leaves the old one whole.
  CAtomicFile target(pszPath);
  try {
    target.Open();
    CopyTo(target.GetStream(), -1);
    target.Commit();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}
