// A growable, zero-terminated 8-bit text that owns its characters (or
// borrows a text explicitly through Attach), with a growth policy.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CStringBuffer {
 public:
  CStringBuffer() { m_pText = EmptyText(); }
  CStringBuffer(int iCapacity, int iGrow);
  CStringBuffer(const char* pszText);  // NOLINT: texts convert as they do for CXxxString
  CStringBuffer(const char* pszText, int iLength);
  CStringBuffer(const char* pszFirst, const char* pszSecond);
  CStringBuffer(const CStringBuffer& other);
  CStringBuffer& operator=(const CStringBuffer& other);
  CStringBuffer& operator=(const char* pszText);
  ~CStringBuffer();

  const char* GetText() const { return m_pText; }
  const char* c_str() const { return m_pText; }
  operator const char*() const { return m_pText; }  // NOLINT
  int GetLength() const { return m_iLength; }
  int GetSize() const { return m_iSize; }
  int GetGrow() const { return m_iGrow; }
  void SetGrow(int iGrow) { m_iGrow = iGrow; }
  bool IsEmpty() const { return m_iLength == 0; }
  char operator[](int i) const { return m_pText[i]; }

  // Takes a zero-terminated text of the given length (copied through its zero).
  void Assign(const char* pszText, int iLength);
  void Assign(const char* pszText);
  void Assign(const CStringBuffer& other);
  // Points at the text without copying it; the first growth copies it.
  void Attach(const char* pszText);
  // A new zero-filled block (XxxFileFree) holding a copy of the text.
  char* Duplicate() const;
  void Empty();

  void Reserve(int iSize);
  void ReserveExact(int iLength);
  char* GetBuffer(int iLength);
  void Shrink();
  void SetLength(int iPosition);

  void Append(const char* pszText);
  void Append(const CStringBuffer& other) { AppendN(other.m_pText, other.m_iLength); }
  void AppendChar(char c);
  void AppendN(const char* pszText, int iLength);
  void AppendInt(int value);
  void AppendUInt(unsigned value);
  void AppendFloat(double value);
  void AppendHex(unsigned value);
  void AppendRepeated(char c, int iCount);
  void AppendReversed(const char* pszText);
  void AppendReversed(const CStringBuffer& other) { AppendReversed(other.m_pText); }
  void AppendBinary(DWORD value, int iDigits, bool bSuffix);
  void AppendFormat(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void Prepend(const char* pszText);
  void Prepend(const char* pszText, int iLength);

  int Find(const char* pszText, int iStart = 0) const;
  int FindChar(char c, int iStart = 0) const;
  int FindLast(const char* pszText, bool bCaseSensitive = true) const;
  int FindLastChar(char c) const;
  int FindLastChar(char c, int iFrom) const;
  bool EndsWith(const char* pszText, bool bCaseSensitive = true) const;
  int FindNonAlnum(int iStart) const;
  int SkipSpaces(int iStart) const;
  int MatchCharAfterSpaces(char c, int iStart) const;
  int MatchTextAfterSpaces(const char* pszText, int iStart) const;
  bool EqualsPath(const char* pszText) const;
  int CompareNoCase(const char* pszText) const;
  int CompareNoCase(const CStringBuffer& other) const { return CompareNoCase(other.m_pText); }
  bool MatchesWildcard(const char* pszPattern) const;
  bool MatchesWildcardNoCase(const char* pszPattern) const;
  int LineNumberAt(int iPosition) const;
  int ColumnAt(int iPosition) const;

  CStringBuffer Left(int iCount) const;
  CStringBuffer Right(int iCount) const;
  CStringBuffer MidFrom(int iStart) const;
  CStringBuffer Substring(int iStart, int iCount) const;
  CStringBuffer Mid(int iStart, int iEnd) const;
  void SetMidFrom(int iStart);
  void SetSubstring(int iStart, int iCount);
  void SetMid(int iStart, int iEnd);

  void DeleteLeft(int iCount);
  void KeepRight(int iCount);
  void Delete(int iStart, int iEnd);
  void Replace(int iStart, int iEnd, const char* pszText, int iLength = -1);
  void Replace(int iStart, int iEnd, const CStringBuffer& text) { Replace(iStart, iEnd, text.m_pText, text.m_iLength); }
  bool ReplaceFirst(const char* pszFind, const char* pszWith, int iStart = 0);
  int ReplaceAll(const char* pszFind, const char* pszWith, int iStart = 0);
  int TrimLeft(char c = ' ');
  int TrimRight(char c = ' ');
  void Trim(char c = ' ');
  bool ChopNewline();
  void Reverse() { ReverseFrom(0); }
  void ReverseFrom(int iStart);
  void MakeLower();

  void Arg(const char* pszText);
  void Arg(int value, int iWidth = 0, bool bZeroPad = false);
  void Arg(unsigned value, int iWidth = 0, bool bZeroPad = false);
  void ArgHex(unsigned value, int iWidth = 0, bool bZeroPad = false);
  void Arg(double value, int iWidth = 0, int iPrecision = -1, bool bZeroPad = false);

  unsigned ParseUIntAt(int iOffset) const;
  unsigned ParseHexAt(int iOffset) const;
  int ParseIntAt(int iOffset) const;
  float ParseFloatAt(int iOffset) const;

 private:
  char* EmptyText() { return reinterpret_cast<char*>(&m_iSize); }
  void Release();
  void ArgFormatted(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

  char* m_pText;
  int m_iLength = 0;
  int m_iSize = 0;
  int m_iGrow = 0;
};

// Two characters equal with A-Z folded to a-z.
inline char XxxFoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A position into a text held elsewhere.
class CTextCursor {
 public:
  explicit CTextCursor(const char* pszText, int iPosition = 0) : m_pszText(pszText), m_iPosition(iPosition) {}
  char Get() const { return m_pszText[m_iPosition]; }
  bool IsDigit() const { return Get() >= '0' && Get() <= '9'; }
  void Advance() { ++m_iPosition; }
  int GetPosition() const { return m_iPosition; }
  static bool EqualNoCase(char a, char b) { return XxxFoldAscii(a) == XxxFoldAscii(b); }

 private:
  const char* m_pszText;
  int m_iPosition;
};

class CStringBufferList {
 public:
  void Add(const CStringBuffer& buffer) { m_items.push_back(buffer); }
  void Clear() { m_items.clear(); }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  const CStringBuffer& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
  void Split(const char* pszText, const char* pszSeparator);
  void SetFromCommaList(const char* pszText);
  bool MatchesAny(const char* pszText) const;
  bool MatchesNone(const char* pszText) const { return !MatchesAny(pszText); }

 private:
  std::vector<CStringBuffer> m_items;
};
