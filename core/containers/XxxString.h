// The program's text type: one pointer to zero-terminated characters, with
// length, capacity and reference count stored in the 12 bytes in front of
// them. Copies share the buffer; a change to a shared buffer first makes a
// private copy. Every empty string points at one static, constant-initialised
// buffer, so static objects of any file can hold texts before the memory
// controls exist.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/containers/XxxStringView.h"

// The header in front of the characters of every string buffer.
struct SXxxStringHeader {
  std::int32_t nLength;    // characters, without the terminator
  std::int32_t nCapacity;  // character places, terminator included
  std::int32_t nRefs;      // strings that point at this buffer
};
inline constexpr int XXX_STRING_HEADER_SIZE = static_cast<int>(sizeof(SXxxStringHeader));
static_assert(XXX_STRING_HEADER_SIZE == 12);
// Spare places of a growth buffer.
inline constexpr int XXX_STRING_GROW_SPARE = 32;
// Allocation sites of the exact and the growth buffers.
inline constexpr int XXX_STRING_EXACT_LINE = 135;
inline constexpr int XXX_STRING_GROW_LINE = 150;

// The shared empty text: header (0, 0, 1) and a zero character.
extern unsigned char g_XxxEmptyStringBuffer[16];
inline char* XxxEmptyStringText() {
  return reinterpret_cast<char*>(g_XxxEmptyStringBuffer + XXX_STRING_HEADER_SIZE);
}

class CXxxString {
 public:
  CXxxString() noexcept { InitEmpty(); }
  CXxxString(const CXxxString& other) noexcept : m_pszData(other.m_pszData) { ++Header()->nRefs; }
  CXxxString(CXxxString&& other) noexcept : m_pszData(other.m_pszData) { other.InitEmpty(); }
  explicit CXxxString(const char* text) { InitFromCStr(text); }
  CXxxString(const char* chars, int n) { InitFromBuffer(chars, n); }
  ~CXxxString() { Release(); }

  CXxxString& operator=(const CXxxString& other) {
    AssignShared(other);
    return *this;
  }
  CXxxString& operator=(CXxxString&& other) noexcept {
    char* mine = m_pszData;
    m_pszData = other.m_pszData;
    other.m_pszData = mine;
    return *this;
  }
  CXxxString& operator=(const char* text) {
    AssignCStr(text);
    return *this;
  }

  // Construction and release.
  void InitEmpty() noexcept;
  void InitFromBuffer(const char* chars, int n);
  void InitFromCStr(const char* text);
  // A new exact (or growth) buffer of length n; the old one is not released.
  void AllocBuffer(int n);
  void AllocGrowBuffer(int n);
  // Drops one reference (freeing the buffer at 0) and leaves the pointer null.
  void Release() noexcept;
  void Reset() noexcept;
  void ResetCopy() noexcept;
  static void ReleaseData(char* chars) noexcept;

  // Assignment.
  void AssignShared(const CXxxString& other) noexcept;
  void Assign(const char* chars, int n);
  void AssignCStr(const char* text);
  void AssignChar(char c);
  // Empties the string: in place when unshared, else back to the empty text.
  void MakeEmpty();

  // Appending and inserting.
  void Append(const char* chars, int n);
  void AppendRepeat(char c, int n);
  void AppendInt(int value);
  void AppendUInt(unsigned value);
  void Insert(int position, const char* chars, int n);
  void InsertRepeat(int position, char c, int n);

  // Removing and replacing.
  void Delete(int from, int to);
  int TrimLeft(char c);
  int TrimRight(char c);
  void ReplaceRange(const char* chars, int n, int from, int to);
  bool ReplaceFirst(const char* text, int count, const char* replacement, int n, int from,
                    bool caseSensitive);
  int ReplaceAll(const char* text, int count, const char* replacement, int n, int from,
                 bool caseSensitive);
  int ReplaceChar(char oldChar, char newChar, int from, int to, bool caseSensitive);
  CXxxString Extract(int from, int to);

  // Buffer control.
  char* GetBuffer(int n);
  void UpdateLength();
  void Reserve(int n);
  void FreeExtra();
  void MakePrivate();
  void SetAt(int position, char c);
  void MakeLower();
  void MakeUpper();
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // Inspection.
  const char* GetText() const { return m_pszData; }
  operator const char*() const { return m_pszData; }
  int GetLength() const { return Header()->nLength; }
  int GetCapacity() const { return Header()->nCapacity; }
  int GetRefCount() const { return Header()->nRefs; }
  bool IsEmpty() const { return Header()->nLength == 0; }
  bool IsUnshared() const { return Header()->nRefs == 1; }
  bool IsSharedEmpty() const { return m_pszData == XxxEmptyStringText(); }
  CXxxStringView GetView() const { return CXxxStringView(m_pszData, Header()->nLength); }
  CXxxStringView GetRange(int from, int to) const;
  std::uint32_t Hash() const;
  bool EndsWith(const char* chars, int n, bool caseSensitive) const;

 private:
  SXxxStringHeader* Header() const {
    return reinterpret_cast<SXxxStringHeader*>(m_pszData - XXX_STRING_HEADER_SIZE);
  }
  static SXxxStringHeader* HeaderOf(char* chars) {
    return reinterpret_cast<SXxxStringHeader*>(chars - XXX_STRING_HEADER_SIZE);
  }
  static char* NewBuffer(int n, int spare, int line);
  bool Contains(const char* p) const;
  bool CanChangeInPlace(int newLength, const char* source) const;
  void SetLength(int n);
  int ReplaceOccurrences(const char* text, int count, const char* replacement, int n, int from,
                         bool caseSensitive, int limit);
  void Replace(char* fresh);
  // Makes room for n characters at position (clamped), in place or in a
  // growth buffer, and answers the gap. A replaced buffer is handed back in
  // pendingRelease (else null) for the caller to release after copying.
  char* OpenGap(int position, int n, const char* source, char*& pendingRelease);

  char* m_pszData;
};

// The text hash of the core: h = h * 5 + c over the characters, ASCII letters
// folded to lower case, characters taken as signed values.
std::uint32_t XxxHashText(const char* chars, int n);

void StringMakeEmpty(CXxxString& s);
CXxxString StringConcat(const CXxxString& s, const char* chars, int n);
void StringDropRight(CXxxString& s, int n);
bool StringEquals(const CXxxString& s, const CXxxString& other);
bool StringEqualsCStr(const CXxxString& s, const char* text);
bool StringEqualsN(const CXxxString& s, const char* chars, int n, bool caseSensitive);
int StringFind(const CXxxString& s, char c, int from, bool caseSensitive);
