/*
 * Cuts words, lines and keyed spans out of a text by scanning forward. Each reader copies its
 * piece into the destination and returns the position for the next call, so a caller loops until
 * -1, which leaves the destination unchanged. The returned position may lie past the end: reading
 * words from "a b" gives "a" and 2, then "b" and 4, then -1.
 */
#include "editor/triggereditor/NamedText.h"

#include <strings.h>

#include <string_view>

namespace {

bool NamedTextIsWordBreak(char c) { return c == ' ' || c == '\n'; }

}  // namespace

int NamedText::ReadWord(NamedText& destination, int position) const {
  const int length = text.GetLength();
  if (position < 0 || position >= length) return -1;
  const char* chars = text.GetText();
  int start = position;
  while (start < length && NamedTextIsWordBreak(chars[start])) ++start;
  if (start >= length) return -1;
  int end = start;
  while (end < length && !NamedTextIsWordBreak(chars[end])) ++end;
  destination.text.Assign(chars + start, end - start);
  return end + 1;
}

int NamedText::ReadLine(NamedText& destination, int position) const {
  const int length = text.GetLength();
  if (length == 0 || position < 0 || position >= length) return -1;
  const std::string_view view(text.GetText(), static_cast<std::size_t>(length));
  const std::size_t newline = view.find('\n', static_cast<std::size_t>(position));
  if (newline == std::string_view::npos) return -1;
  destination.text.Assign(view.data() + position, static_cast<int>(newline) - position);
  return static_cast<int>(newline) + 1;
}

int NamedText::ReadBetween(NamedText& destination, const char* startKey, const char* endKey, int position) const {
  const int length = text.GetLength();
  if (position < 0 || position > length || startKey == nullptr || endKey == nullptr || *startKey == '\0' ||
      *endKey == '\0')
    return -1;
  const std::string_view view(text.GetText(), static_cast<std::size_t>(length));
  const std::size_t start = view.find(startKey, static_cast<std::size_t>(position));
  if (start == std::string_view::npos) return -1;
  // The offset keeps a start key from being taken for its own end. With a double quote as both
  // keys, x "ab" y has start 2, from 3 and stop 5; the copy is "ab" with both quotes, and the
  // answer is 7.
  const std::size_t from = start + (endKey[0] == '"' ? 1 : 9);
  if (from > view.size()) return -1;
  const std::string_view end(endKey);
  const std::size_t stop = view.find(end, from);
  if (stop == std::string_view::npos) return -1;
  const std::size_t after = stop + end.size();
  destination.text.Assign(view.data() + start, static_cast<int>(after - start));
  return static_cast<int>(after) + 1;
}

int ClassifyBlockWord(const char* word) {
  if (word == nullptr) return -1;
  if (strcasecmp(word, "CONDITION") == 0) return 1;
  if (strcasecmp(word, "ACTION") == 0) return 0;
  return -1;
}

std::string ReplaceEveryOccurrence(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t position = 0;
  // The search resumes behind the hit in the source, so inserted text is never searched again and
  // a replacement that contains the searched text cannot loop. Replacing "aa" by "a" in "aaa"
  // gives "aa".
  for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, position)) {
    out.append(text.substr(position, hit - position));
    out.append(to);
    position = hit + from.size();
  }
  out.append(text.substr(position));
  return out;
}
