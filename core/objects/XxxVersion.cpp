/*
 * Turns a version record into text and back. Parse walks the text with a moving pointer, takes its
 * numbers through ReadNumber and copies its local result over the zeroed record once the whole
 * text has matched. "1.2b.345.6(d)" gives major 1, minor 2, letter b, build 345, revision 6 and
 * kind 2, and Format with the build prints the same text again.
 */
#include "core/objects/XxxVersion.h"

#include <cerrno>
#include <cstring>

#include "core/containers/TextUtilities.h"

namespace {

// Reads a decimal number of at most maxValue that starts at *p.
bool ReadNumber(const char*& p, DWORD maxValue, DWORD& value) {
  // Asking for a digit first keeps out signs, blanks and an empty text.
  if (*p < '0' || *p > '9') return false;
  const char* end = p;
  value = XxxStrToUL(p, &end, 10, -1);
  if (errno != 0 || end == p || value > maxValue) return false;
  p = end;
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int XxxVersion::Format(char* buffer, int size, bool withBuild) const {
  // Without a letter this is an empty string, so its %s prints nothing.
  char letter[2] = {m_chLetter, '\0'};
  const char* suffix = m_byKind == 2 ? "(d)" : (m_byKind == 1 ? "(rd)" : "");
  int result;
  if (withBuild && m_wRevision != 0) {
    result = XxxFormat(buffer, size, "%u.%u%s.%u.%u%s", unsigned{m_byMajor}, unsigned{m_byMinor}, letter,
                       unsigned{m_wBuild}, unsigned{m_wRevision}, suffix);
  } else if (withBuild) {
    result = XxxFormat(buffer, size, "%u.%u%s.%u%s", unsigned{m_byMajor}, unsigned{m_byMinor}, letter,
                       unsigned{m_wBuild}, suffix);
  } else {
    result = XxxFormat(buffer, size, "%u.%u%s%s", unsigned{m_byMajor}, unsigned{m_byMinor}, letter, suffix);
  }
  // A length equal to size counts as cut, since the terminator needs a place too.
  return (result < 0 || result >= size) ? -1 : result;
}

bool XxxVersion::Parse(const char* text) {
  std::memset(this, 0, sizeof(*this));
  if (text == nullptr) return false;
  XxxVersion v{};
  const char* p = text;
  DWORD number = 0;
  bool ok = ReadNumber(p, 0xFF, number);
  v.m_byMajor = static_cast<BYTE>(number);
  ok = ok && *p++ == '.' && ReadNumber(p, 0xFF, number);
  if (!ok) return false;
  v.m_byMinor = static_cast<BYTE>(number);
  if (IsLetter(*p)) {
    v.m_chLetter = *p++;
    // One letter at most: "1.2ab" fails here.
    if (*p != '.' && *p != '(' && *p != '\0') return false;
  }
  if (*p == '.') {
    ++p;
    if (!ReadNumber(p, 0xFFFF, number)) return false;
    v.m_wBuild = static_cast<WORD>(number);
    if (*p == '.') {
      ++p;
      if (!ReadNumber(p, 0xFFFF, number)) return false;
      v.m_wRevision = static_cast<WORD>(number);
    }
  }
  if (std::strcmp(p, "(d)") == 0) {
    v.m_byKind = 2;
  } else if (std::strcmp(p, "(rd)") == 0) {
    v.m_byKind = 1;
  } else if (*p != '\0') {
    return false;
  }
  *this = v;
  return true;
}
