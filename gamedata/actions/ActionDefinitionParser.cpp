/*
 * Cuts one quoted entry into its name, number and text by searching for the quotes in turn, and
 * converts between the question marks of the quoted form and spaces.
 */
#include "gamedata/actions/ActionDefinitionParser.h"

#include <cstdlib>
#include <cstring>

namespace {

// The position n characters on, but not beyond the terminator.
const char* Advance(const char* p, int n) {
  while (n-- > 0 && *p != '\0') ++p;
  return p;
}

}  // namespace

CXxxString ParseQuoted(const char* pszText, int iLength) {
  CXxxString text(pszText, iLength > 0 ? iLength : 0);
  if (!text.IsEmpty()) text.ReplaceChar('?', ' ', 0, text.GetLength(), true);
  return text;
}

CXxxString EscapeSpaces(const CXxxString& text) {
  CXxxString copy(text.GetText(), text.GetLength());
  if (!copy.IsEmpty()) copy.ReplaceChar(' ', '?', 0, copy.GetLength(), true);
  return copy;
}

const char* SActionDefEntry::Parse(const char* pszText) {
  if (pszText == nullptr) return nullptr;
  const char* p = pszText;
  while (*p == ' ') ++p;
  // Steps over the opening parenthesis and quote.
  const char* name = Advance(p, 2);
  const char* nameEnd = std::strchr(name, '"');
  if (nameEnd == nullptr) return name + std::strlen(name);
  strName = ParseQuoted(name, static_cast<int>(nameEnd - name));
  if (nameEnd[1] != ',') return Advance(nameEnd, 3);
  iId = static_cast<LONG>(std::strtol(nameEnd + 2, nullptr, 10));
  const char* open = std::strchr(nameEnd + 2, '"');
  if (open == nullptr) return nameEnd + std::strlen(nameEnd);
  const char* close = std::strchr(open + 1, '"');
  if (close == nullptr) return open + std::strlen(open);
  strText = ParseQuoted(open + 1, static_cast<int>(close - open - 1));
  // Steps over the closing quote, the parenthesis and one separator: in ("A",12,"x?y"),("B") this
  // lands on the second opening parenthesis, with iId 12 and strText "x y".
  return Advance(close, 3);
}
