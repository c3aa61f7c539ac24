// One quoted entry of an action-tree definition text:
//   ("ClassName",12,"parameter?text")
// Inside the quotes a space is written as "?".
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

// A copy of length characters of the text with every "?" turned into a
// space, and the reverse.
CXxxString ParseQuoted(const char* pszText, int iLength);
CXxxString EscapeSpaces(const CXxxString& text);

struct SActionDefEntry {
  SActionDefEntry() = default;
  explicit SActionDefEntry(const char* pszText) { Parse(pszText); }

  LONG iId = 0;
  CXxxString strText;
  void* apBuilt[2] = {nullptr, nullptr};  // filled by the tree builder
  CXxxString strName;

  // Parses one entry and answers the position after it (never beyond the
  // text's terminator). An entry that lacks its quotes ends the parse there;
  // the members not reached keep their values.
  const char* Parse(const char* pszText);
};
