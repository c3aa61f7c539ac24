// Dialog templates for tests, written byte by byte as the layout gives them
// (docs/formats.md): the header's fields and each item's, little-endian.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

// The template's bytes, little-endian, in the order of the layout.
class CTemplateBytes {
 public:
  CTemplateBytes& Dword(DWORD value) { return Word(static_cast<WORD>(value)).Word(static_cast<WORD>(value >> 16)); }
  CTemplateBytes& Word(WORD value) {
    m_bytes.push_back(static_cast<BYTE>(value));
    m_bytes.push_back(static_cast<BYTE>(value >> 8));
    return *this;
  }
  CTemplateBytes& Text(const char* text) {
    for (const char* at = text; *at != '\0'; ++at) Word(static_cast<BYTE>(*at));
    return Word(0);
  }
  CTemplateBytes& Align() {
    while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
    return *this;
  }
  // An item: style, extended style 0, the rectangle, the id, the class's
  // ordinal, the text, no creation bytes.
  CTemplateBytes& Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal, const char* text) {
    Align().Dword(style).Dword(0).Word(static_cast<WORD>(x)).Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx)).Word(static_cast<WORD>(cy)).Word(id).Word(0xFFFF).Word(classOrdinal);
    return Text(text).Word(0);
  }
  std::vector<BYTE>& Bytes() { return m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
};
