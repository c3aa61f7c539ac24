#include "files/PropertyArchive.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

void IPropertyArchive::SkipRest() {
  while (ReadNextId() != 0) Skip();
}

void CBinPropertyArchive::WriteNumber(DWORD dwId, DWORD value, int iWidth) {
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)};
  m_Archive.WriteChunk(dwId, bytes, static_cast<DWORD>(iWidth));
}

DWORD CBinPropertyArchive::ReadNumber(int iWidth) {
  // A value whose chunk is not the type's width is not what the reader
  // expects here: it is refused rather than copied past the value.
  if (m_Archive.GetPendingSize() != static_cast<DWORD>(iWidth)) throw CVrnException(XXX_E_BADFORMAT);
  BYTE bytes[4] = {0, 0, 0, 0};
  m_Archive.ReadData(bytes);
  return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
         (static_cast<DWORD>(bytes[3]) << 24);
}

void CBinPropertyArchive::WriteFloat(DWORD dwId, const char* pszKey, float value) {
  DWORD bits;
  std::memcpy(&bits, &value, 4);
  WriteNumber(dwId, bits, 4);
}

float CBinPropertyArchive::ReadFloat() {
  DWORD bits = ReadNumber(4);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void CBinPropertyArchive::WriteString(DWORD dwId, const char* pszKey, const char* pszText) {
  if (pszText == nullptr) pszText = "";
  m_Archive.WriteChunk(dwId, pszText, static_cast<DWORD>(std::strlen(pszText)) + 1);
}

void CBinPropertyArchive::ReadText(char* pBuffer, int iBufferSize) {
  if (pBuffer == nullptr || iBufferSize <= 0) {
    m_Archive.SkipChunk();
    return;
  }
  DWORD n = m_Archive.ReadDataTo(pBuffer, static_cast<DWORD>(iBufferSize));
  // The text always ends inside the buffer, stored zero or not.
  pBuffer[n < static_cast<DWORD>(iBufferSize) ? n : static_cast<DWORD>(iBufferSize) - 1] = '\0';
}

DWORD CXmlPropertyArchive::ReadAllocated(void** ppData) {
  char* text = nullptr;
  int length = m_Archive.ReadAllocatedText(&text);
  *ppData = text;
  return static_cast<DWORD>(length) + 1;
}
