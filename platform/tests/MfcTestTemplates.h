// Dialog templates for the class library's tests, written field by field
// in the in-memory layout (little-endian: style, extended style, item
// count, rectangle in dialog units, no menu, the default class, the title;
// then each item on a 4-byte boundary with its style, rectangle, id, class
// ordinal and text) into a movable global block, as programs pass them.
#pragma once

#include <cstring>
#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Memory.h"

inline constexpr WORD kMfcButtonClass = 0x80;
inline constexpr WORD kMfcEditClass = 0x81;

struct SMfcTestItem {
  DWORD dwStyle;
  short x, y, cx, cy;
  WORD wId;
  WORD wClass;
  const char* pszText;
};

class CMfcTestTemplate {
 public:
  CMfcTestTemplate(DWORD style, short cx, short cy, const char* title, const std::vector<SMfcTestItem>& items) {
    Dword(style).Dword(0).Word(static_cast<WORD>(items.size()));
    for (short v : {short{0}, short{0}, cx, cy}) Word(static_cast<WORD>(v));
    Word(0).Word(0).Text(title);
    for (const SMfcTestItem& item : items) {
      while (m_bytes.size() % 4 != 0) m_bytes.push_back(0);
      Dword(WS_CHILD | WS_VISIBLE | item.dwStyle).Dword(0);
      for (short v : {item.x, item.y, item.cx, item.cy}) Word(static_cast<WORD>(v));
      Word(item.wId).Word(0xFFFF).Word(item.wClass).Text(item.pszText).Word(0);
    }
    m_hBlock = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
    std::memcpy(GlobalLock(m_hBlock), m_bytes.data(), m_bytes.size());
  }
  ~CMfcTestTemplate() { GlobalFree(m_hBlock); }
  CMfcTestTemplate(const CMfcTestTemplate&) = delete;
  CMfcTestTemplate& operator=(const CMfcTestTemplate&) = delete;
  const DLGTEMPLATE* Template() const { return static_cast<const DLGTEMPLATE*>(GlobalLock(m_hBlock)); }

 private:
  CMfcTestTemplate& Word(WORD value) {
    m_bytes.push_back(static_cast<BYTE>(value));
    m_bytes.push_back(static_cast<BYTE>(value >> 8));
    return *this;
  }
  CMfcTestTemplate& Dword(DWORD value) { return Word(static_cast<WORD>(value)).Word(static_cast<WORD>(value >> 16)); }
  CMfcTestTemplate& Text(const char* text) {
    for (; *text != '\0'; ++text) Word(static_cast<BYTE>(*text));
    return Word(0);
  }
  std::vector<BYTE> m_bytes;
  HGLOBAL m_hBlock = nullptr;
};
