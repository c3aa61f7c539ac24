/*
 * Implements an 8-bit text over one std::string, m_str, which owns the characters and the closing
 * zero. Null text arguments act as empty text, and positions outside the text are clamped, ignored
 * or answered with -1 or 0 depending on the method. The formatting methods share one helper that
 * measures before it allocates. GetBuffer and ReleaseBuffer work as a pair: between them the
 * length is the buffer's and not the text's.
 */
#include "platform/mfc/MfcString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Only the ASCII letters change, whatever the locale; bytes from 0x80 up pass through as they are.
char MfcAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char MfcAsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool MfcIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Appends the formatted text to out; false (out unchanged) when the format fails.
bool MfcAppendFormatted(std::string& out, LPCSTR format, va_list args) {
  if (format == nullptr) return false;
  va_list copy;
  // vsnprintf uses up the list it is given, so both passes work on their own copy of args.
  va_copy(copy, args);
  char small[256];
  const int needed = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  if (needed < 0) return false;
  // The count leaves out the zero, so 255 characters still fit in small while 256 take the second
  // pass.
  if (static_cast<std::size_t>(needed) < sizeof(small)) {
    out.append(small, static_cast<std::size_t>(needed));
    return true;
  }
  // One byte more than the text, for the zero vsnprintf writes; the resize below drops it again,
  // so 300 characters use 301 bytes and end at 300.
  std::string big(static_cast<std::size_t>(needed) + 1, '\0');
  va_list again;
  va_copy(again, args);
  const int written = std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  if (written < 0) return false;
  big.resize(std::min<std::size_t>(static_cast<std::size_t>(written), static_cast<std::size_t>(needed)));
  out += big;
  return true;
}

}  // namespace

// Takes exactly length bytes, zeros included, so text must have that many to read. Null or a
// length below 1 gives an empty text.
CString::CString(const char* text, int length) {
  if (text != nullptr && length > 0) m_str.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char c, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<std::size_t>(repeat), c);
}

char CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_str[static_cast<std::size_t>(index)] : '\0';
}

// An index outside the text is ignored, the closing zero's place included, so this cannot lengthen
// the text.
void CString::SetAt(int index, char c) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<std::size_t>(index)] = c;
}

// The growth counts as length until ReleaseBuffer: "abc" with GetBuffer(10) reports 10, and
// ReleaseBuffer() brings it back to 3 if nothing was written. A smaller minLength does not shorten
// the text. The pointer holds only until the text is next changed.
LPSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<std::size_t>(minLength), '\0');
  return m_str.data();
}

LPSTR CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<std::size_t>(std::max(length, 0)), '\0');
  return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    m_str.resize(std::strlen(m_str.c_str()));
  } else {
    // Only shortens: a length above the buffer's keeps the buffer's size.
    m_str.resize(std::min(static_cast<std::size_t>(newLength), m_str.size()));
  }
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args) {
  // Built apart from m_str, so an argument may point into this same text, as in s.Format("%s!",
  // s.GetString()).
  std::string out;
  if (!MfcAppendFormatted(out, format, args)) out.clear();
  m_str = std::move(out);
}

void CString::AppendFormat(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  // Unlike Format, a failure here leaves the existing text as it was.
  MfcAppendFormatted(m_str, format, args);
  va_end(args);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Mid(int start) const { return Mid(start, GetLength()); }

CString CString::Mid(int start, int count) const {
  const int length = GetLength();
  // start is clamped first because the limit for count depends on it. For "abcdef", Mid(4, 10)
  // gives "ef"; Mid(-2, 3) starts at 0 and gives "abc", with count not reduced.
  start = std::clamp(start, 0, length);
  count = std::clamp(count, 0, length - start);
  return CString(m_str.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

int CString::Find(char c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const std::size_t at = m_str.find(c, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCSTR text, int start) const {
  // start may equal the length here, unlike in the search for a character, so an empty text is
  // found at the very end.
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  const std::size_t at = m_str.find(text, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
  const std::size_t at = m_str.rfind(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Stops at the first zero byte, whereas == between two CString objects compares the full length.
int CString::Compare(LPCSTR text) const { return std::strcmp(m_str.c_str(), text != nullptr ? text : ""); }

int CString::CompareNoCase(LPCSTR text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  for (;; ++a, ++b) {
    // Compared as unsigned bytes after lowering, so bytes from 0x80 up sort after ASCII and '_'
    // (95) sorts before 'A', taken as 'a' (97).
    const int ca = static_cast<unsigned char>(MfcAsciiLower(static_cast<char>(*a)));
    const int cb = static_cast<unsigned char>(MfcAsciiLower(static_cast<char>(*b)));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

CString& CString::MakeUpper() {
  for (char& c : m_str) c = MfcAsciiUpper(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_str) c = MfcAsciiLower(c);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
  std::size_t first = 0;
  while (first < m_str.size() && MfcIsBlank(m_str[first])) ++first;
  m_str.erase(0, first);
  return *this;
}

CString& CString::TrimRight() {
  while (!m_str.empty() && MfcIsBlank(m_str.back())) m_str.pop_back();
  return *this;
}

int CString::Replace(LPCSTR from, LPCSTR to) {
  // An empty needle would match at every position without moving on, and the loop below would not
  // end.
  if (from == nullptr || *from == '\0') return 0;
  const std::string needle(from);
  const std::string with(to != nullptr ? to : "");
  int count = 0;
  std::string out;
  std::size_t at = 0;
  // The search goes on behind each match in the old text, so inserted text is not searched again:
  // "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
  for (std::size_t hit; (hit = m_str.find(needle, at)) != std::string::npos; at = hit + needle.size()) {
    out.append(m_str, at, hit - at);
    out += with;
    ++count;
  }
  out.append(m_str, at, std::string::npos);
  m_str = std::move(out);
  return count;
}

int CString::Replace(char from, char to) {
  int count = 0;
  for (char& c : m_str) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int CString::Insert(int index, LPCSTR text) {
  // A negative index inserts at the front, one past the end appends; the answer is the new length.
  index = std::clamp(index, 0, GetLength());
  if (text != nullptr) m_str.insert(static_cast<std::size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // An index outside the text deletes nothing, while a count that is too large stops at the end:
  // "abcdef" with Delete(4, 10) leaves "abcd" and answers 4.
  if (index >= 0 && index < GetLength() && count > 0)
    m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  return GetLength();
}

CString& CString::operator=(LPCSTR text) {
  m_str = text != nullptr ? text : "";
  return *this;
}

CString& CString::operator+=(const CString& text) {
  m_str += text.m_str;
  return *this;
}

CString& CString::operator+=(LPCSTR text) {
  if (text != nullptr) m_str += text;
  return *this;
}

CString& CString::operator+=(char c) {
  m_str += c;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.m_str + (b != nullptr ? b : "")); }
CString operator+(LPCSTR a, const CString& b) { return CString((a != nullptr ? a : "") + b.m_str); }
CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
