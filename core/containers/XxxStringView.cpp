/*
 * Searches and compares text slices by their stored length, so the text needs no terminator. The
 * searches and the prefix test share XxxCharsEqual and thus one rule for case. Compare folds its
 * characters itself, because it needs the difference of a pair and not just equality.
 */
#include "core/containers/XxxStringView.h"

#include <cstring>

bool XxxCharsEqual(const char* a, const char* b, int n, bool caseSensitive) {
  // The test for n <= 0 comes first: a negative n cast to size_t would become a huge count for
  // memcmp.
  if (caseSensitive) return n <= 0 || std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
  for (int i = 0; i < n; ++i) {
    if (XxxFoldLower(a[i]) != XxxFoldLower(b[i])) return false;
  }
  return true;
}

CXxxStringView CXxxStringView::FromCStr(const char* text) {
  if (text == nullptr) return CXxxStringView("", 0);
  return CXxxStringView(text, static_cast<int>(std::strlen(text)));
}

int CXxxStringView::Find(const char* text, int count, int from, int to, bool caseSensitive) const {
  if (text == nullptr || count <= 0) return -1;
  if (from < 0) from = 0;
  if (to < 0 || to > m_nLength) to = m_nLength;
  // With length 5 and count 2 the last start is 3. A count larger than the range leaves the bound
  // below from, so the loop does not run.
  for (int p = from; p <= to - count; ++p) {
    if (XxxCharsEqual(m_pText + p, text, count, caseSensitive)) return p;
  }
  return -1;
}

int CXxxStringView::ReverseFind(const char* text, int count, int from, bool caseSensitive) const {
  if (text == nullptr || count <= 0 || count > m_nLength) return -1;
  if (from < 0 || from > m_nLength - count) from = m_nLength - count;
  for (int p = from; p >= 0; --p) {
    if (XxxCharsEqual(m_pText + p, text, count, caseSensitive)) return p;
  }
  return -1;
}

int CXxxStringView::ReverseFindChar(char c, int from, bool caseSensitive) const {
  // For an empty text this gives -1, and the loop ends before it reads anything.
  if (from < 0 || from >= m_nLength) from = m_nLength - 1;
  for (int p = from; p >= 0; --p) {
    if (XxxCharsEqual(m_pText + p, &c, 1, caseSensitive)) return p;
  }
  return -1;
}

int CXxxStringView::Compare(const CXxxStringView& other, bool caseSensitive) const {
  if (m_pText == other.m_pText && m_nLength == other.m_nLength) return 0;
  const int n = m_nLength < other.m_nLength ? m_nLength : other.m_nLength;
  for (int i = 0; i < n; ++i) {
    char a = m_pText[i];
    char b = other.m_pText[i];
    if (!caseSensitive) {
      a = XxxFoldLower(a);
      b = XxxFoldLower(b);
    }
    // Bytes from 0x80 up count as negative: 0xE4 is -28, so against 'a' (97) the result is -125.
    if (a != b) return static_cast<signed char>(a) - static_cast<signed char>(b);
  }
  return m_nLength - other.m_nLength;
}

bool CXxxStringView::StartsWith(const char* chars, int n, bool caseSensitive) const {
  if (chars == nullptr || n < 0) return false;
  if (m_nLength < n) return false;
  return XxxCharsEqual(m_pText, chars, n, caseSensitive);
}
