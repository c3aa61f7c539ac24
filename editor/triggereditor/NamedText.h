// The labelled text the trigger editor reads its trigger texts through: a
// word, a line or a span at a time. Positions are character offsets into
// the text; -1 means "none" (nothing was read, or nothing is left).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/containers/XxxString.h"

struct NamedText {
  NamedText() = default;
  explicit NamedText(const char* name) : label(name) {}

  // From the position on: skips blanks and newlines; the word runs to the
  // next blank or newline (or to the end). Copies it into destination's
  // text and answers the position after its terminator (end + 1); -1 for
  // position -1 or when no word is left.
  int ReadWord(NamedText& destination, int position) const;
  // The characters from the position up to the next newline into
  // destination; the position after that newline. -1 for an empty text or
  // when no newline follows: a last line without a newline is never read.
  int ReadLine(NamedText& destination, int position) const;
  // The span from startKey (at or after the position) through endKey, which
  // is looked for from startKey's place plus 1 when it begins with a double
  // quote, else plus 9 (a key that is its own end marker finds its next
  // occurrence). The answer is the position after the end key and one
  // separator; -1 when either key is missing.
  int ReadBetween(NamedText& destination, const char* startKey, const char* endKey, int position) const;

  // For debugging only; never read.
  const char* label = "";
  CXxxString text;
  // On the catalogue copy: whether the last command found is a condition.
  std::uint8_t flag = 0;
};

// 1 for "CONDITION", 0 for "ACTION", -1 for anything else (case ignored).
int ClassifyBlockWord(const char* word);

// The text with every occurrence of from replaced by to, left to right
// (an empty from changes nothing).
std::string ReplaceEveryOccurrence(std::string_view text, std::string_view from, std::string_view to);
