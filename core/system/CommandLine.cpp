/*
 * Splits the command line in one pass over the caller's text, then answers word and option queries
 * from the recorded starts and lengths. The text must outlive the object, because the words point
 * into it.
 */
#include "core/system/CommandLine.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

XxxCommandLine::XxxCommandLine(const char* text) : m_pszText(text != nullptr ? text : "") {
  const char* p = m_pszText;
  bool inWord = false;
  bool quoted = false;
  const char* start = nullptr;
  for (;; ++p) {
    char c = *p;
    if (!inWord) {
      if (c == '\0') break;
      if (IsBlank(c)) continue;
      // Words beyond the limit are dropped without an error.
      if (m_nWords == XXX_COMMANDLINE_MAX_WORDS) break;
      inWord = true;
      quoted = c == '"';
      start = quoted ? p + 1 : p;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '\0' || (IsBlank(c) && !quoted)) {
      SWord& word = m_Words[m_nWords++];
      word.pStart = start;
      word.nLength = static_cast<int>(p - start);
      // The p > start test keeps a lone opening quote at the end of the text from being counted as
      // a closing one, which would give length -1.
      word.bQuoted = p > start && p[-1] == '"';
      if (word.bQuoted) --word.nLength;
      inWord = false;
      if (c == '\0') break;
    }
  }
}

const char* XxxCommandLine::GetWord(int n) const {
  return (n >= 0 && n < m_nWords) ? m_Words[n].pStart : nullptr;
}

int XxxCommandLine::GetWordLength(int n) const {
  return (n >= 0 && n < m_nWords) ? m_Words[n].nLength : 0;
}

bool XxxCommandLine::GetWordQuoted(int n) const {
  return n >= 0 && n < m_nWords && m_Words[n].bQuoted;
}

const char* XxxCommandLine::FindOption(const char* name, int* length, int firstWord, int* index) const {
  if (name == nullptr) return nullptr;
  int nameLength = static_cast<int>(std::strlen(name));
  for (int n = firstWord < 0 ? 0 : firstWord; n < m_nWords; ++n) {
    const SWord& word = m_Words[n];
    // Checked first so that the comparison cannot run on into the next word. With name "log", the
    // word "-log5" returns "5" and length 1; passing index + 1 as firstWord finds the next match.
    if (word.nLength < 1 + nameLength) continue;
    if (word.pStart[0] != '-' && word.pStart[0] != '/') continue;
    if (std::strncmp(word.pStart + 1, name, static_cast<size_t>(nameLength)) != 0) continue;
    if (length != nullptr) *length = word.nLength - 1 - nameLength;
    if (index != nullptr) *index = n;
    return word.pStart + 1 + nameLength;
  }
  return nullptr;
}
