// A non-owning slice of text: pointer and length.
#pragma once

#include <cstdint>

class CXxxStringView {
 public:
  constexpr CXxxStringView() = default;
  constexpr CXxxStringView(const char* text, int length) : m_pText(text), m_nLength(length) {}

  // Pointer and strlen; a null text gives ("", 0).
  static CXxxStringView FromCStr(const char* text);

  const char* GetText() const { return m_pText; }
  int GetLength() const { return m_nLength; }

  // First start p with from <= p <= to - count where the count characters
  // match; from below 0 counts as 0, to below 0 or beyond the length as the
  // length; -1 when count is 0 or nothing matches.
  int Find(const char* text, int count, int from, int to, bool caseSensitive) const;
  // Last start at or before from (from below 0 or beyond length - count counts
  // as length - count); -1 when count is 0 or nothing matches.
  int ReverseFind(const char* text, int count, int from, bool caseSensitive) const;
  // Last position of c at or before from (from below 0 or at or beyond the
  // length counts as length - 1); -1 when absent.
  int ReverseFindChar(char c, int from, bool caseSensitive) const;
  // 0 for the same slice; else the difference of the first differing pair of
  // signed characters, or the difference of the lengths.
  int Compare(const CXxxStringView& other, bool caseSensitive) const;
  // The first n characters compare equal (false when the text is shorter).
  bool StartsWith(const char* chars, int n, bool caseSensitive) const;

 private:
  const char* m_pText = "";
  int m_nLength = 0;
};

// ASCII-only lower-case folding of the core's comparisons.
inline char XxxFoldLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
// Equality of n characters, with or without ASCII case.
bool XxxCharsEqual(const char* a, const char* b, int n, bool caseSensitive);
