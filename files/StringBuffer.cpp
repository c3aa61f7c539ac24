#include "files/StringBuffer.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "files/FileMemory.h"
#include "files/FileUtils.h"

namespace {

int TextLength(const char* p) { return p != nullptr ? static_cast<int>(std::strlen(p)) : 0; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

CStringBuffer::CStringBuffer(int iCapacity, int iGrow) : m_iGrow(iGrow) {
  m_pText = EmptyText();
  if (iCapacity > 0) {
    m_pText = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(iCapacity), "char[m_iSize]"));
    m_iSize = iCapacity;
  }
}

CStringBuffer::CStringBuffer(const char* pszText) {
  m_pText = EmptyText();
  Assign(pszText, TextLength(pszText));
}

CStringBuffer::CStringBuffer(const char* pszText, int iLength) {
  m_pText = EmptyText();
  if (iLength <= 0) return;
  m_pText = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(iLength) + 1, "char[m_iSize]"));
  m_iSize = iLength + 1;
  if (pszText != nullptr) std::strncpy(m_pText, pszText, static_cast<size_t>(iLength));
  m_pText[iLength] = '\0';
  m_iLength = iLength;
}

CStringBuffer::CStringBuffer(const char* pszFirst, const char* pszSecond) {
  m_pText = EmptyText();
  Append(pszFirst);
  Append(pszSecond);
}

CStringBuffer::CStringBuffer(const CStringBuffer& other) : m_iGrow(other.m_iGrow) {
  m_pText = EmptyText();
  Assign(other.m_pText, other.m_iLength);
}

CStringBuffer& CStringBuffer::operator=(const CStringBuffer& other) {
  if (this != &other) Assign(other);
  return *this;
}

CStringBuffer& CStringBuffer::operator=(const char* pszText) {
  Assign(pszText);
  return *this;
}

CStringBuffer::~CStringBuffer() { Release(); }

void CStringBuffer::Release() {
  if (m_iSize > 0) XxxFileFree(m_pText);
  m_iSize = 0;
  m_iLength = 0;
  m_pText = EmptyText();
}

void CStringBuffer::Empty() {
  m_iLength = 0;
  if (m_iSize > 0) {
    m_pText[0] = '\0';
  } else {
    m_pText = EmptyText();
  }
}

void CStringBuffer::Assign(const char* pszText, int iLength) {
  // The text is measured rather than trusted: a length beyond the text's
  // own zero would copy bytes that do not belong to it.
  int real = TextLength(pszText);
  if (iLength > real) iLength = real;
  if (iLength <= 0) {
    Empty();
    return;
  }
  if (pszText >= m_pText && pszText <= m_pText + m_iLength) {
    CStringBuffer copy(pszText, iLength);
    Assign(copy.m_pText, iLength);
    return;
  }
  if (m_iSize < iLength + 1) {
    Release();
    m_pText = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(iLength) + 1, "char[m_iSize]"));
    m_iSize = iLength + 1;
  }
  std::memcpy(m_pText, pszText, static_cast<size_t>(iLength));
  m_pText[iLength] = '\0';
  m_iLength = iLength;
}

void CStringBuffer::Assign(const char* pszText) { Assign(pszText, TextLength(pszText)); }

void CStringBuffer::Assign(const CStringBuffer& other) {
  if (this == &other) return;
  Assign(other.m_pText, other.m_iLength);
  m_iGrow = other.m_iGrow;
}

void CStringBuffer::Attach(const char* pszText) {
  Release();
  if (pszText == nullptr) return;
  m_pText = const_cast<char*>(pszText);
  m_iLength = TextLength(pszText);
}

char* CStringBuffer::Duplicate() const {
  char* p = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(m_iLength) + 1, "char[m_iLength+1]"));
  std::memcpy(p, m_pText, static_cast<size_t>(m_iLength));
  return p;
}

void CStringBuffer::Reserve(int iSize) {
  if (m_iSize >= iSize) return;
  long long newSize = iSize;
  if (m_iGrow < 0) {
    newSize = static_cast<long long>(iSize) - m_iGrow;
  } else if (m_iGrow > 0) {
    newSize = iSize + static_cast<long long>(m_iSize) * (m_iGrow + 100) / 100 - m_iSize;
  }
  char* p = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(newSize), "char[iNewSize]"));
  std::memcpy(p, m_pText, static_cast<size_t>(m_iLength) + 1);
  if (m_iSize > 0) XxxFileFree(m_pText);
  m_pText = p;
  m_iSize = static_cast<int>(newSize);
}

void CStringBuffer::ReserveExact(int iLength) {
  if (iLength < 0) iLength = 0;
  if (m_iSize >= iLength + 1) return;
  int grow = m_iGrow;
  m_iGrow = 0;
  Reserve(iLength + 1);
  m_iGrow = grow;
}

char* CStringBuffer::GetBuffer(int iLength) {
  if (iLength < 0) iLength = 0;
  ReserveExact(iLength);
  m_iLength = iLength;
  m_pText[iLength] = '\0';
  return m_pText;
}

void CStringBuffer::Shrink() {
  if (m_iLength == 0) {
    Release();
    return;
  }
  if (m_iSize > m_iLength + 1) {
    char* p = static_cast<char*>(XxxFileAlloc(static_cast<size_t>(m_iLength) + 1, "char[iNewSize]"));
    std::memcpy(p, m_pText, static_cast<size_t>(m_iLength));
    XxxFileFree(m_pText);
    m_pText = p;
    m_iSize = m_iLength + 1;
  }
}

void CStringBuffer::SetLength(int iPosition) {
  if (iPosition < 0 || iPosition >= m_iLength) return;
  if (m_iSize == 0) Reserve(m_iLength + 1);  // a borrowed text is copied first
  m_iLength = iPosition;
  m_pText[iPosition] = '\0';
}

void CStringBuffer::AppendN(const char* pszText, int iLength) {
  if (pszText == nullptr) return;
  if (iLength < 0) iLength = TextLength(pszText);
  if (iLength == 0) return;
  if (pszText >= m_pText && pszText <= m_pText + m_iLength) {
    CStringBuffer copy(pszText, iLength);
    AppendN(copy.m_pText, copy.m_iLength);
    return;
  }
  if (m_iSize == 0 || m_iSize < m_iLength + iLength + 1) Reserve(m_iLength + iLength + 1);
  std::memcpy(m_pText + m_iLength, pszText, static_cast<size_t>(iLength));
  m_iLength += iLength;
  m_pText[m_iLength] = '\0';
}

void CStringBuffer::Append(const char* pszText) { AppendN(pszText, -1); }

void CStringBuffer::AppendChar(char c) { AppendN(&c, 1); }

void CStringBuffer::AppendFormat(const char* pszFormat, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pszFormat);
  int n = std::vsnprintf(buffer, sizeof(buffer), pszFormat, args);
  va_end(args);
  if (n < 0) return;
  if (n < static_cast<int>(sizeof(buffer))) {
    AppendN(buffer, n);
    return;
  }
  CStringBuffer big(n + 1, 0);
  va_start(args, pszFormat);
  std::vsnprintf(big.m_pText, static_cast<size_t>(n) + 1, pszFormat, args);
  va_end(args);
  AppendN(big.m_pText, n);
}

void CStringBuffer::AppendInt(int value) { AppendFormat("%d", value); }
void CStringBuffer::AppendUInt(unsigned value) { AppendFormat("%u", value); }
void CStringBuffer::AppendFloat(double value) { AppendFormat("%g", value); }
void CStringBuffer::AppendHex(unsigned value) { AppendFormat("0x%x", value); }

void CStringBuffer::AppendRepeated(char c, int iCount) {
  for (int i = 0; i < iCount; ++i) AppendChar(c);
}

void CStringBuffer::AppendReversed(const char* pszText) {
  for (int i = TextLength(pszText) - 1; i >= 0; --i) AppendChar(pszText[i]);
}

void CStringBuffer::AppendBinary(DWORD value, int iDigits, bool bSuffix) {
  if (iDigits == 0) {
    bool started = false;
    for (int bit = 31; bit >= 0; --bit) {
      bool one = ((value >> bit) & 1u) != 0;
      if (one) started = true;
      if (started) AppendChar(one ? '1' : '0');
    }
    // No one bit at all: the value is written as a single 0.
    if (!started) AppendChar('0');
  } else {
    iDigits = Clamp(iDigits, 1, 32);
    for (int bit = iDigits - 1; bit >= 0; --bit) AppendChar(((value >> bit) & 1u) != 0 ? '1' : '0');
  }
  if (bSuffix) AppendChar('b');
}

void CStringBuffer::Prepend(const char* pszText, int iLength) {
  if (pszText == nullptr) return;
  if (iLength < 0) iLength = TextLength(pszText);
  CStringBuffer joined;
  joined.AppendN(pszText, iLength);
  joined.AppendN(m_pText, m_iLength);
  Assign(joined.m_pText, joined.m_iLength);
}

void CStringBuffer::Prepend(const char* pszText) { Prepend(pszText, -1); }

int CStringBuffer::Find(const char* pszText, int iStart) const {
  int n = TextLength(pszText);
  if (iStart < 0) iStart = 0;
  if (iStart >= m_iLength || n == 0 || m_iLength == 0 || m_iLength - iStart < n) return -1;
  for (int i = iStart; i + n <= m_iLength; ++i) {
    if (std::memcmp(m_pText + i, pszText, static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

int CStringBuffer::FindChar(char c, int iStart) const {
  for (int i = iStart < 0 ? 0 : iStart; i < m_iLength; ++i) {
    if (m_pText[i] == c) return i;
  }
  return -1;
}

int CStringBuffer::FindLast(const char* pszText, bool bCaseSensitive) const {
  int n = TextLength(pszText);
  if (n == 0 || n > m_iLength) return -1;
  for (int i = m_iLength - n; i >= 0; --i) {
    int j = 0;
    while (j < n && (bCaseSensitive ? m_pText[i + j] == pszText[j]
                                    : XxxFoldAscii(m_pText[i + j]) == XxxFoldAscii(pszText[j])))
      ++j;
    if (j == n) return i;
  }
  return -1;
}

int CStringBuffer::FindLastChar(char c) const { return FindLastChar(c, m_iLength - 1); }

int CStringBuffer::FindLastChar(char c, int iFrom) const {
  if (iFrom >= m_iLength) iFrom = m_iLength - 1;
  for (int i = iFrom; i >= 0; --i) {
    if (m_pText[i] == c) return i;
  }
  return -1;
}

bool CStringBuffer::EndsWith(const char* pszText, bool bCaseSensitive) const {
  int n = TextLength(pszText);
  if (n > m_iLength) return false;
  const char* tail = m_pText + m_iLength - n;
  return bCaseSensitive ? std::memcmp(tail, pszText, static_cast<size_t>(n)) == 0
                        : strncasecmp(tail, pszText, static_cast<size_t>(n)) == 0;
}

int CStringBuffer::FindNonAlnum(int iStart) const {
  for (int i = iStart < 0 ? 0 : iStart; i < m_iLength; ++i) {
    char c = m_pText[i];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return i;
  }
  return -1;
}

int CStringBuffer::SkipSpaces(int iStart) const {
  for (int i = iStart < 0 ? 0 : iStart; i < m_iLength; ++i) {
    char c = m_pText[i];
    if (c != ' ' && c != '\r' && c != '\n') return i;
  }
  return -1;
}

int CStringBuffer::MatchCharAfterSpaces(char c, int iStart) const {
  int i = SkipSpaces(iStart);
  return (i >= 0 && m_pText[i] == c) ? i + 1 : -1;
}

int CStringBuffer::MatchTextAfterSpaces(const char* pszText, int iStart) const {
  int i = SkipSpaces(iStart);
  int n = TextLength(pszText);
  if (i < 0 || n == 0 || m_iLength - i < n) return -1;
  return std::memcmp(m_pText + i, pszText, static_cast<size_t>(n)) == 0 ? i + n : -1;
}

bool CStringBuffer::EqualsPath(const char* pszText) const {
  return PathsEqual(m_pText, m_iLength, pszText, TextLength(pszText));
}

int CStringBuffer::CompareNoCase(const char* pszText) const {
  return strcasecmp(m_pText, pszText != nullptr ? pszText : "");
}

bool CStringBuffer::MatchesWildcard(const char* pszPattern) const {
  return WildcardMatch(m_pText, m_iLength, pszPattern, TextLength(pszPattern), true);
}

bool CStringBuffer::MatchesWildcardNoCase(const char* pszPattern) const {
  return WildcardMatch(m_pText, m_iLength, pszPattern, TextLength(pszPattern), false);
}

int CStringBuffer::LineNumberAt(int iPosition) const {
  if (iPosition > m_iLength - 1) iPosition = m_iLength - 1;
  int line = 1;
  for (int i = 0; i < iPosition; ++i) {
    if (m_pText[i] == '\n') ++line;
  }
  return line;
}

int CStringBuffer::ColumnAt(int iPosition) const {
  if (iPosition < 0 || m_iLength == 0) return 0;
  if (iPosition > m_iLength - 1) iPosition = m_iLength - 1;
  int i = iPosition;
  while (i >= 0 && m_pText[i] != '\n') --i;
  return iPosition - i;
}

CStringBuffer CStringBuffer::Substring(int iStart, int iCount) const {
  iStart = Clamp(iStart, 0, m_iLength);
  iCount = Clamp(iCount, 0, m_iLength - iStart);
  CStringBuffer result;
  result.AppendN(m_pText + iStart, iCount);
  return result;
}

CStringBuffer CStringBuffer::Left(int iCount) const { return Substring(0, iCount); }
CStringBuffer CStringBuffer::Right(int iCount) const {
  iCount = Clamp(iCount, 0, m_iLength);
  return Substring(m_iLength - iCount, iCount);
}
CStringBuffer CStringBuffer::MidFrom(int iStart) const { return Substring(iStart, m_iLength); }
CStringBuffer CStringBuffer::Mid(int iStart, int iEnd) const { return Substring(iStart, iEnd - iStart); }
void CStringBuffer::SetMidFrom(int iStart) { Assign(MidFrom(iStart)); }
void CStringBuffer::SetSubstring(int iStart, int iCount) { Assign(Substring(iStart, iCount)); }
void CStringBuffer::SetMid(int iStart, int iEnd) { Assign(Mid(iStart, iEnd)); }

void CStringBuffer::DeleteLeft(int iCount) { Delete(0, Clamp(iCount, 0, m_iLength)); }

void CStringBuffer::KeepRight(int iCount) {
  iCount = Clamp(iCount, 0, m_iLength);
  Delete(0, m_iLength - iCount);
}

void CStringBuffer::Delete(int iStart, int iEnd) { Replace(iStart, iEnd == -1 ? m_iLength : iEnd, "", 0); }

void CStringBuffer::Replace(int iStart, int iEnd, const char* pszText, int iLength) {
  if (pszText == nullptr) pszText = "";
  if (iLength < 0) iLength = TextLength(pszText);
  iStart = Clamp(iStart, 0, m_iLength);
  if (iEnd == -1) iEnd = iStart + iLength;
  iEnd = Clamp(iEnd, iStart, m_iLength);
  CStringBuffer result(m_iLength - (iEnd - iStart) + iLength + 1, m_iGrow);
  result.AppendN(m_pText, iStart);
  result.AppendN(pszText, iLength);
  result.AppendN(m_pText + iEnd, m_iLength - iEnd);
  int grow = m_iGrow;
  Assign(result.m_pText, result.m_iLength);
  m_iGrow = grow;
}

bool CStringBuffer::ReplaceFirst(const char* pszFind, const char* pszWith, int iStart) {
  int at = Find(pszFind, iStart);
  if (at < 0) return false;
  Replace(at, at + TextLength(pszFind), pszWith, -1);
  return true;
}

int CStringBuffer::ReplaceAll(const char* pszFind, const char* pszWith, int iStart) {
  int count = 0;
  int n = TextLength(pszFind);
  int w = TextLength(pszWith);
  int at = Find(pszFind, iStart);
  while (at >= 0) {
    Replace(at, at + n, pszWith, w);
    ++count;
    at = Find(pszFind, at + w);
  }
  return count;
}

int CStringBuffer::TrimLeft(char c) {
  int n = 0;
  while (n < m_iLength && m_pText[n] == c) ++n;
  if (n > 0) Delete(0, n);
  return n;
}

int CStringBuffer::TrimRight(char c) {
  int end = m_iLength;
  while (end > 0 && m_pText[end - 1] == c) --end;
  int change = end - m_iLength;
  if (change != 0) SetLength(end);
  return change;
}

void CStringBuffer::Trim(char c) {
  TrimRight(c);
  TrimLeft(c);
}

bool CStringBuffer::ChopNewline() {
  int removed = 0;
  while (removed < 2 && m_iLength > 0 && (m_pText[m_iLength - 1] == '\r' || m_pText[m_iLength - 1] == '\n')) {
    SetLength(m_iLength - 1);
    ++removed;
  }
  return removed > 0;
}

void CStringBuffer::ReverseFrom(int iStart) {
  iStart = Clamp(iStart, 0, m_iLength);
  if (m_iLength - iStart < 2) return;
  if (m_iSize == 0) Reserve(m_iLength + 1);
  for (int i = iStart, j = m_iLength - 1; i < j; ++i, --j) {
    char t = m_pText[i];
    m_pText[i] = m_pText[j];
    m_pText[j] = t;
  }
}

void CStringBuffer::MakeLower() {
  if (m_iLength == 0) return;
  if (m_iSize == 0) Reserve(m_iLength + 1);
  for (int i = 0; i < m_iLength; ++i)
    m_pText[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_pText[i])));
}

void CStringBuffer::Arg(const char* pszText) {
  // The placeholder with the lowest digit; a text without any stays as it is.
  int lowest = -1;
  int first = -1;
  for (int i = 0; i + 1 < m_iLength; ++i) {
    if (m_pText[i] == '%' && m_pText[i + 1] >= '0' && m_pText[i + 1] <= '9') {
      int digit = m_pText[i + 1] - '0';
      if (lowest < 0 || digit < lowest) {
        lowest = digit;
        first = i;
      }
    }
  }
  if (first < 0) return;
  int n = TextLength(pszText);
  char placeholder[3] = {'%', static_cast<char>('0' + lowest), '\0'};
  Replace(first, first + 2, pszText, n);
  ReplaceAll(placeholder, pszText, first + n);
}

void CStringBuffer::ArgFormatted(const char* pszFormat, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pszFormat);
  std::vsnprintf(buffer, sizeof(buffer), pszFormat, args);
  va_end(args);
  Arg(buffer);
}

namespace {
void BuildIntFormat(char* format, size_t size, bool zero, int width, char conversion) {
  std::snprintf(format, size, "%%%s%d%c", zero ? "0" : "", Clamp(width, 0, 99), conversion);
}
}  // namespace

void CStringBuffer::Arg(int value, int iWidth, bool bZeroPad) {
  char format[32];
  BuildIntFormat(format, sizeof(format), bZeroPad, iWidth, 'd');
  ArgFormatted(format, value);
}

void CStringBuffer::Arg(unsigned value, int iWidth, bool bZeroPad) {
  char format[32];
  BuildIntFormat(format, sizeof(format), bZeroPad, iWidth, 'u');
  ArgFormatted(format, value);
}

void CStringBuffer::ArgHex(unsigned value, int iWidth, bool bZeroPad) {
  char format[32];
  BuildIntFormat(format, sizeof(format), bZeroPad, iWidth, 'x');
  ArgFormatted(format, value);
}

void CStringBuffer::Arg(double value, int iWidth, int iPrecision, bool bZeroPad) {
  char format[32];
  if (iPrecision < 0) {
    std::snprintf(format, sizeof(format), "%%%s%df", bZeroPad ? "0" : "", Clamp(iWidth, 0, 99));
  } else {
    std::snprintf(format, sizeof(format), "%%%s%d.%df", bZeroPad ? "0" : "", Clamp(iWidth, 0, 99),
                  iPrecision > 32 ? 32 : iPrecision);
  }
  ArgFormatted(format, value);
}

unsigned CStringBuffer::ParseUIntAt(int iOffset) const {
  unsigned v = 0;
  if (iOffset >= 0 && iOffset <= m_iLength) std::sscanf(m_pText + iOffset, "%u", &v);
  return v;
}

unsigned CStringBuffer::ParseHexAt(int iOffset) const {
  unsigned v = 0;
  if (iOffset >= 0 && iOffset <= m_iLength) std::sscanf(m_pText + iOffset, "%x", &v);
  return v;
}

int CStringBuffer::ParseIntAt(int iOffset) const {
  int v = 0;
  if (iOffset >= 0 && iOffset <= m_iLength) std::sscanf(m_pText + iOffset, "%d", &v);
  return v;
}

float CStringBuffer::ParseFloatAt(int iOffset) const {
  float v = 0;
  if (iOffset >= 0 && iOffset <= m_iLength) std::sscanf(m_pText + iOffset, "%f", &v);
  return v;
}

void CStringBufferList::Split(const char* pszText, const char* pszSeparator) {
  CStringBuffer rest(pszText != nullptr ? pszText : "");
  int n = TextLength(pszSeparator);
  if (n == 0) {
    Add(rest);
    return;
  }
  int at;
  while ((at = rest.Find(pszSeparator, 0)) >= 0) {
    Add(rest.Left(at));
    rest.SetMidFrom(at + n);
  }
  Add(rest);
}

void CStringBufferList::SetFromCommaList(const char* pszText) {
  CStringBuffer lower(pszText != nullptr ? pszText : "");
  lower.MakeLower();
  CStringBufferList parts;
  parts.Split(lower, ",");
  for (const CStringBuffer& part : parts.m_items) {
    CStringBuffer trimmed(part);
    trimmed.Trim(' ');
    if (!trimmed.IsEmpty()) Add(trimmed);
  }
}

bool CStringBufferList::MatchesAny(const char* pszText) const {
  CStringBuffer text(pszText != nullptr ? pszText : "");
  for (const CStringBuffer& pattern : m_items) {
    if (text.MatchesWildcardNoCase(pattern)) return true;
  }
  return false;
}
