// An 8-byte version number: kind, letter, revision, build, minor, major.
#pragma once

#include "platform/win32/Win32Types.h"

struct XxxVersion {
  // 0 none, 1 "(rd)", 2 "(d)".
  BYTE m_byKind;
  // A letter behind the minor number, 0 for none.
  char m_chLetter;
  WORD m_wRevision;
  WORD m_wBuild;
  BYTE m_byMinor;
  BYTE m_byMajor;

  // "%u.%u%s.%u.%u%s" with the build and a revision other than 0,
  // "%u.%u%s.%u%s" with the build, else "%u.%u%s%s". Returns the length, or
  // a negative value when it did not fit (the text is cut).
  int Format(char* buffer, int size, bool withBuild) const;
  // major "." minor [letter] ["." build ["." revision]] ["(d)" | "(rd)"], the
  // whole text. Numbers above their fields fail. On failure the record is
  // zeroed and the result is false.
  bool Parse(const char* text);
};
static_assert(sizeof(XxxVersion) == 8);
