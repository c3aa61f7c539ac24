// An 8-bit text with the members the editor's controls and dialogs use. The
// characters are bytes (Windows-1252 texts pass through unchanged); the
// text always ends in a zero that GetLength does not count. Format is
// bounded by vsnprintf and grows the text to fit, never past it.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/win32/Win32Types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_str(text != nullptr ? text : "") {}  // NOLINT(google-explicit-constructor)
  CString(const char* text, int length);
  CString(char c, int repeat = 1);  // NOLINT(google-explicit-constructor)
  CString(const std::string& text) : m_str(text) {}  // NOLINT(google-explicit-constructor)

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  // The character at index; 0 past the end.
  char GetAt(int index) const;
  void SetAt(int index, char c);
  char operator[](int index) const { return GetAt(index); }
  operator LPCSTR() const { return m_str.c_str(); }  // NOLINT(google-explicit-constructor)
  LPCSTR GetString() const { return m_str.c_str(); }
  const std::string& Str() const { return m_str; }

  // Room for at least minLength characters and the zero; the text keeps
  // its characters. ReleaseBuffer(-1) takes the length up to the first
  // zero, another value that many characters (at most the buffer's).
  LPSTR GetBuffer(int minLength = 0);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Formats as printf does; a failed format leaves the text empty.
  void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR format, va_list args);
  void AppendFormat(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

  // Parts of the text; counts and starts are clamped to the text.
  CString Left(int count) const;
  CString Mid(int start) const;
  CString Mid(int start, int count) const;
  CString Right(int count) const;
  // The index of the first match at or after start; -1 for none.
  int Find(char c, int start = 0) const;
  int Find(LPCSTR text, int start = 0) const;
  int ReverseFind(char c) const;

  // Byte order and order ignoring ASCII case: negative, 0 or positive.
  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;

  // ASCII case and blanks (space, tab, CR, LF, VT, FF).
  CString& MakeUpper();
  CString& MakeLower();
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  // Replaces every occurrence; answers how many.
  int Replace(LPCSTR from, LPCSTR to);
  int Replace(char from, char to);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);

  CString& operator=(LPCSTR text);
  CString& operator+=(const CString& text);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char c);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return a.m_str != b.m_str; }
  friend bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

 private:
  std::string m_str;
};
