#include "core/containers/XxxString.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/memory/XxxContainerAlloc.h"
#include "core/containers/XxxFormat.h"

// Length 0, capacity 0, one reference (held for the program's lifetime), and
// the zero character. Built at compile time: usable before any initialiser.
alignas(16) constinit unsigned char g_XxxEmptyStringBuffer[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                 1, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Largest formatting buffer tried: the doubling stops below 4 MB.
constexpr int kFormatStart = 1024;
constexpr int kFormatLimit = 0x400000;

// Negative counts and null sources count as nothing.
int SafeCount(const char* chars, int n) { return (chars == nullptr || n < 0) ? 0 : n; }

void ClampRange(int length, int& from, int& to) {
  if (from < 0) from = 0;
  if (to < 0 || to > length) to = length;
}

}  // namespace

// ---- buffers -------------------------------------------------------------

char* CXxxString::NewBuffer(int n, int spare, int line) {
  if (n < 0 || n > INT_MAX - XXX_STRING_HEADER_SIZE - spare - 1) {
    throw CXxxException(XXX_E_OUTOFMEMORY);
  }
  const int capacity = n + spare + 1;
  auto* block = static_cast<unsigned char*>(XxxContainerAlloc(
      static_cast<std::size_t>(capacity) + XXX_STRING_HEADER_SIZE, XXX_ALLOC_ZEROFILL, line, false));
  auto* header = reinterpret_cast<SXxxStringHeader*>(block);
  header->nLength = n;
  header->nCapacity = capacity;
  header->nRefs = 1;
  char* chars = reinterpret_cast<char*>(block + XXX_STRING_HEADER_SIZE);
  chars[n] = '\0';
  return chars;
}

void CXxxString::ReleaseData(char* chars) noexcept {
  if (chars == nullptr) return;
  SXxxStringHeader* header = HeaderOf(chars);
  // The shared empty text is never freed, whatever its count says.
  if (--header->nRefs <= 0 && chars != XxxEmptyStringText()) XxxFree(header, TRUE);
}

void CXxxString::InitEmpty() noexcept {
  m_pszData = XxxEmptyStringText();
  ++Header()->nRefs;
}

void CXxxString::InitFromBuffer(const char* chars, int n) {
  n = SafeCount(chars, n);
  if (n == 0) {
    InitEmpty();
    return;
  }
  char* fresh = NewBuffer(n, 0, XXX_STRING_EXACT_LINE);
  std::memcpy(fresh, chars, static_cast<std::size_t>(n));
  m_pszData = fresh;
}

void CXxxString::InitFromCStr(const char* text) {
  InitFromBuffer(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

void CXxxString::AllocBuffer(int n) {
  if (n < 1) {
    InitEmpty();
    return;
  }
  m_pszData = NewBuffer(n, 0, XXX_STRING_EXACT_LINE);
}

void CXxxString::AllocGrowBuffer(int n) {
  if (n < 1) {
    InitEmpty();
    return;
  }
  m_pszData = NewBuffer(n, XXX_STRING_GROW_SPARE, XXX_STRING_GROW_LINE);
}

void CXxxString::Release() noexcept {
  ReleaseData(m_pszData);
  m_pszData = nullptr;
}

void CXxxString::Reset() noexcept { Release(); }
void CXxxString::ResetCopy() noexcept { Release(); }

bool CXxxString::Contains(const char* p) const {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto first = reinterpret_cast<std::uintptr_t>(m_pszData);
  return address >= first && address <= first + static_cast<std::uintptr_t>(GetLength());
}

bool CXxxString::CanChangeInPlace(int newLength, const char* source) const {
  const SXxxStringHeader* header = Header();
  return header->nRefs == 1 && newLength < header->nCapacity &&
         (source == nullptr || !Contains(source));
}

void CXxxString::SetLength(int n) {
  Header()->nLength = n;
  m_pszData[n] = '\0';
}

// The fresh buffer takes the place of the old one, which loses a reference.
void CXxxString::Replace(char* fresh) {
  char* old = m_pszData;
  m_pszData = fresh;
  ReleaseData(old);
}

// ---- assignment ------------------------------------------------------------

void CXxxString::AssignShared(const CXxxString& other) noexcept {
  char* theirs = other.m_pszData;
  ++HeaderOf(theirs)->nRefs;
  ReleaseData(m_pszData);
  m_pszData = theirs;
}

void CXxxString::Assign(const char* chars, int n) {
  n = SafeCount(chars, n);
  if (n == 0) {
    MakeEmpty();
    return;
  }
  if (CanChangeInPlace(n, chars)) {
    std::memmove(m_pszData, chars, static_cast<std::size_t>(n));
    SetLength(n);
    return;
  }
  char* fresh = NewBuffer(n, 0, XXX_STRING_EXACT_LINE);
  std::memcpy(fresh, chars, static_cast<std::size_t>(n));
  Replace(fresh);
}

void CXxxString::AssignCStr(const char* text) {
  if (text != nullptr && Contains(text)) {
    // The text lies in this buffer: emptying it first would lose it.
    Assign(text, static_cast<int>(std::strlen(text)));
    return;
  }
  MakeEmpty();
  if (text != nullptr) Assign(text, static_cast<int>(std::strlen(text)));
}

void CXxxString::AssignChar(char c) {
  if (IsUnshared() && GetCapacity() > 1) {
    m_pszData[0] = c;
    SetLength(1);
    return;
  }
  char* fresh = NewBuffer(1, 0, XXX_STRING_EXACT_LINE);
  fresh[0] = c;
  Replace(fresh);
}

void CXxxString::MakeEmpty() {
  if (IsSharedEmpty()) return;
  if (IsUnshared()) {
    SetLength(0);
    return;
  }
  ReleaseData(m_pszData);
  InitEmpty();
}

void StringMakeEmpty(CXxxString& s) { s.MakeEmpty(); }

// ---- appending and inserting ---------------------------------------------

char* CXxxString::OpenGap(int position, int n, const char* source, char*& pendingRelease) {
  pendingRelease = nullptr;
  const int length = GetLength();
  if (n > INT_MAX - length) throw CXxxException(XXX_E_OUTOFMEMORY);
  if (position < 0) position = 0;
  if (position > length) position = length;
  const auto tail = static_cast<std::size_t>(length - position);
  if (CanChangeInPlace(length + n, source)) {
    std::memmove(m_pszData + position + n, m_pszData + position, tail);
    SetLength(length + n);
    return m_pszData + position;
  }
  char* fresh = NewBuffer(length + n, XXX_STRING_GROW_SPARE, XXX_STRING_GROW_LINE);
  std::memcpy(fresh, m_pszData, static_cast<std::size_t>(position));
  std::memcpy(fresh + position + n, m_pszData + position, tail);
  // The old buffer stays alive while the caller copies a source that lies
  // inside it; the caller releases it afterwards.
  pendingRelease = m_pszData;
  m_pszData = fresh;
  return fresh + position;
}

void CXxxString::Append(const char* chars, int n) {
  Insert(GetLength(), chars, n);
}

void CXxxString::AppendRepeat(char c, int n) {
  InsertRepeat(GetLength(), c, n);
}

void CXxxString::AppendInt(int value) {
  char text[16];
  const int n = XxxSnprintf(text, sizeof(text), "%i", value);
  Append(text, n);
}

void CXxxString::AppendUInt(unsigned value) {
  char text[16];
  const int n = XxxSnprintf(text, sizeof(text), "%u", value);
  Append(text, n);
}

void CXxxString::Insert(int position, const char* chars, int n) {
  n = SafeCount(chars, n);
  if (n == 0) return;
  char* old;
  char* gap = OpenGap(position, n, chars, old);
  std::memcpy(gap, chars, static_cast<std::size_t>(n));
  ReleaseData(old);
}

void CXxxString::InsertRepeat(int position, char c, int n) {
  if (n <= 0) return;
  char* old;
  char* gap = OpenGap(position, n, nullptr, old);
  std::memset(gap, c, static_cast<std::size_t>(n));
  ReleaseData(old);
}

CXxxString StringConcat(const CXxxString& s, const char* chars, int n) {
  CXxxString result(s);
  result.Append(chars, n);
  return result;
}

// ---- removing and replacing ----------------------------------------------

void CXxxString::Delete(int from, int to) {
  ReplaceRange(nullptr, 0, from, to);
}

void StringDropRight(CXxxString& s, int n) {
  if (n <= 0) return;
  const int length = s.GetLength();
  s.Delete(n >= length ? 0 : length - n, length);
}

int CXxxString::TrimLeft(char c) {
  const int length = GetLength();
  int k = 0;
  while (k < length && m_pszData[k] == c) ++k;
  Delete(0, k);
  return k;
}

int CXxxString::TrimRight(char c) {
  const int length = GetLength();
  int k = length;
  while (k > 0 && m_pszData[k - 1] == c) --k;
  Delete(k, length);
  return GetLength();
}

void CXxxString::ReplaceRange(const char* chars, int n, int from, int to) {
  n = SafeCount(chars, n);
  const int length = GetLength();
  ClampRange(length, from, to);
  if (from >= to) return;
  const int removed = to - from;
  if (n > INT_MAX - (length - removed)) throw CXxxException(XXX_E_OUTOFMEMORY);
  const int newLength = length - removed + n;
  const auto tail = static_cast<std::size_t>(length - to);
  if (CanChangeInPlace(newLength, n > 0 ? chars : nullptr)) {
    std::memmove(m_pszData + from + n, m_pszData + to, tail);
    if (n > 0) std::memcpy(m_pszData + from, chars, static_cast<std::size_t>(n));
    SetLength(newLength);
    return;
  }
  // Pure removals from a shared buffer take an exact buffer, everything else
  // a growth buffer.
  char* fresh = (n == 0) ? NewBuffer(newLength, 0, XXX_STRING_EXACT_LINE)
                         : NewBuffer(newLength, XXX_STRING_GROW_SPARE, XXX_STRING_GROW_LINE);
  std::memcpy(fresh, m_pszData, static_cast<std::size_t>(from));
  if (n > 0) std::memcpy(fresh + from, chars, static_cast<std::size_t>(n));
  std::memcpy(fresh + from + n, m_pszData + to, tail);
  Replace(fresh);
}

bool CXxxString::ReplaceFirst(const char* text, int count, const char* replacement, int n,
                              int from, bool caseSensitive) {
  return ReplaceOccurrences(text, count, replacement, n, from, caseSensitive, 1) > 0;
}

int CXxxString::ReplaceAll(const char* text, int count, const char* replacement, int n, int from,
                           bool caseSensitive) {
  return ReplaceOccurrences(text, count, replacement, n, from, caseSensitive, INT_MAX);
}

int CXxxString::ReplaceOccurrences(const char* text, int count, const char* replacement, int n,
                                   int from, bool caseSensitive, int limit) {
  count = SafeCount(text, count);
  n = SafeCount(replacement, n);
  if (count == 0) return 0;
  // Texts inside this buffer move when it changes: work on copies of them.
  CXxxString textCopy, replacementCopy;
  if (Contains(text)) {
    textCopy.Assign(text, count);
    text = textCopy.GetText();
  }
  if (n > 0 && Contains(replacement)) {
    replacementCopy.Assign(replacement, n);
    replacement = replacementCopy.GetText();
  }
  int replaced = 0;
  int position = from;
  while (replaced < limit) {
    const int found = GetView().Find(text, count, position, -1, caseSensitive);
    if (found < 0) break;
    ReplaceRange(replacement, n, found, found + count);
    ++replaced;
    position = found + n;
  }
  return replaced;
}

int CXxxString::ReplaceChar(char oldChar, char newChar, int from, int to, bool caseSensitive) {
  ClampRange(GetLength(), from, to);
  const char wanted = caseSensitive ? oldChar : XxxFoldLower(oldChar);
  int changed = 0;
  for (int i = from; i < to; ++i) {
    const char c = caseSensitive ? m_pszData[i] : XxxFoldLower(m_pszData[i]);
    if (c != wanted) continue;
    MakePrivate();
    m_pszData[i] = newChar;
    ++changed;
  }
  return changed;
}

CXxxString CXxxString::Extract(int from, int to) {
  ClampRange(GetLength(), from, to);
  if (from >= to) return CXxxString();
  CXxxString part(m_pszData + from, to - from);
  Delete(from, to);
  return part;
}

// ---- buffer control --------------------------------------------------------

char* CXxxString::GetBuffer(int n) {
  MakeEmpty();
  if (n < 0) return nullptr;
  if (n == 0) return m_pszData;
  Reserve(n);
  SetLength(n);
  return m_pszData;
}

void CXxxString::UpdateLength() {
  const int places = GetCapacity() - 1;
  if (places <= 0) return;
  const void* zero = std::memchr(m_pszData, 0, static_cast<std::size_t>(places));
  if (zero != nullptr) Header()->nLength = static_cast<int>(static_cast<const char*>(zero) - m_pszData);
}

void CXxxString::Reserve(int n) {
  const int length = GetLength();
  if (n <= length) return;
  char* fresh = NewBuffer(n, 0, XXX_STRING_EXACT_LINE);
  std::memcpy(fresh, m_pszData, static_cast<std::size_t>(length));
  HeaderOf(fresh)->nLength = length;
  fresh[length] = '\0';
  Replace(fresh);
}

void CXxxString::FreeExtra() {
  const int length = GetLength();
  if (GetCapacity() <= length + 1) return;
  if (length == 0) {
    ReleaseData(m_pszData);
    InitEmpty();
    return;
  }
  char* fresh = NewBuffer(length, 0, XXX_STRING_EXACT_LINE);
  std::memcpy(fresh, m_pszData, static_cast<std::size_t>(length));
  Replace(fresh);
}

void CXxxString::MakePrivate() {
  if (IsUnshared()) return;
  const int length = GetLength();
  char* fresh = NewBuffer(length, 0, XXX_STRING_EXACT_LINE);
  std::memcpy(fresh, m_pszData, static_cast<std::size_t>(length));
  Replace(fresh);
}

void CXxxString::SetAt(int position, char c) {
  // Only places of the text can change; others are ignored.
  if (position < 0 || position >= GetLength()) return;
  MakePrivate();
  m_pszData[position] = c;
}

void CXxxString::MakeLower() {
  if (IsEmpty()) return;
  MakePrivate();
  for (int i = 0, n = GetLength(); i < n; ++i) m_pszData[i] = XxxFoldLower(m_pszData[i]);
}

void CXxxString::MakeUpper() {
  if (IsEmpty()) return;
  MakePrivate();
  for (int i = 0, n = GetLength(); i < n; ++i) {
    const char c = m_pszData[i];
    if (c >= 'a' && c <= 'z') m_pszData[i] = static_cast<char>(c - ('a' - 'A'));
  }
}

void CXxxString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  try {
    FormatV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void CXxxString::FormatV(const char* format, va_list args) {
  for (int size = kFormatStart; size < kFormatLimit; size *= 2) {
    MakeEmpty();
    if (GetLength() < size) Reserve(size);
    SetLength(size);
    // The buffer holds size characters and the terminator.
    const int result = XxxVsnprintf(m_pszData, static_cast<std::size_t>(size) + 1, format, args);
    if (result != XXX_FORMAT_OVERFLOW) break;
  }
  UpdateLength();
}

// ---- inspection -------------------------------------------------------------

CXxxStringView CXxxString::GetRange(int from, int to) const {
  ClampRange(GetLength(), from, to);
  if (from >= to) return CXxxStringView("", 0);
  return CXxxStringView(m_pszData + from, to - from);
}

namespace {

// One character of the hash: ASCII capitals folded, then taken as signed.
inline std::uint32_t HashChar(char c) {
  auto u = static_cast<unsigned char>(c);
  u = static_cast<unsigned char>(u + ((static_cast<unsigned>(u - 'A') < 26u) << 5));
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(u)));
}

// h = h * 5 + c over eight ASCII characters at once: the capitals are
// folded, then the run is weighted in one 64-bit word (pairs, quadruples, the
// whole run), each lane wide enough for its sums. Character k sits in byte k;
// zero bytes in front of a shorter run weigh nothing.
inline std::uint32_t HashAsciiRun(std::uint64_t x) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t fromA = x + kOnes * (0x80 - 'A');
  const std::uint64_t pastZ = x + kOnes * (0x80 - 'Z' - 1);
  x += ((fromA & ~pastZ) & kHigh) >> 2;
  const std::uint64_t pairs = (x & 0x00FF00FF00FF00FFull) * 5u + ((x >> 8) & 0x00FF00FF00FF00FFull);
  const std::uint64_t quads = (pairs & 0x0000FFFF0000FFFFull) * 25u + ((pairs >> 16) & 0x0000FFFF0000FFFFull);
  return static_cast<std::uint32_t>((quads & 0xFFFFFFFFull) * 625u + (quads >> 32));
}

inline std::uint32_t Load32(const char* chars) {
  std::uint32_t x;
  std::memcpy(&x, chars, sizeof(x));
  return x;
}

// The r (4 to 7) characters at chars in bytes 8 - r to 7 of a word, zeros
// in front, from two overlapping loads that stay within the text.
inline std::uint64_t LoadTail(const char* chars, int r) {
  const std::uint64_t x = Load32(chars) | (static_cast<std::uint64_t>(Load32(chars + r - 4)) << (8 * (r - 4)));
  return x << (8 * (8 - r));
}

constexpr std::uint32_t kPow5[9] = {1u, 5u, 25u, 125u, 625u, 3125u, 15625u, 78125u, 390625u};

}  // namespace

std::uint32_t XxxHashText(const char* chars, int n) {
  // Same value as h = h * 5 + HashChar(c) step by step; text with bytes
  // above 0x7F takes that slow path for the run that holds them.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint32_t h = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, chars + i, sizeof(x));
    if (x & kHigh) {
      for (int k = 0; k < 8; ++k) h = h * 5u + HashChar(chars[i + k]);
    } else {
      h = h * kPow5[8] + HashAsciiRun(x);
    }
  }
  // Four to seven characters left take one more run; fewer go one by one.
  const int r = n - i;
  if (r >= 4) {
    const std::uint64_t x = LoadTail(chars + i, r);
    if ((x & kHigh) == 0) return h * kPow5[r] + HashAsciiRun(x);
  }
  for (; i < n; ++i) h = h * 5u + HashChar(chars[i]);
  return h;
}

std::uint32_t CXxxString::Hash() const { return XxxHashText(m_pszData, GetLength()); }

bool CXxxString::EndsWith(const char* chars, int n, bool caseSensitive) const {
  n = SafeCount(chars, n);
  const int length = GetLength();
  if (n > length) return false;
  return XxxCharsEqual(m_pszData + length - n, chars, n, caseSensitive);
}

bool StringEqualsN(const CXxxString& s, const char* chars, int n, bool caseSensitive) {
  n = SafeCount(chars, n);
  return s.GetLength() == n && s.GetView().Compare(CXxxStringView(chars != nullptr ? chars : "", n),
                                                   caseSensitive) == 0;
}

bool StringEquals(const CXxxString& s, const CXxxString& other) {
  return StringEqualsN(s, other.GetText(), other.GetLength(), true);
}

bool StringEqualsCStr(const CXxxString& s, const char* text) {
  const CXxxStringView view = CXxxStringView::FromCStr(text);
  return StringEqualsN(s, view.GetText(), view.GetLength(), true);
}

int StringFind(const CXxxString& s, char c, int from, bool caseSensitive) {
  if (from < 0) from = 0;
  const char wanted = caseSensitive ? c : XxxFoldLower(c);
  const char* text = s.GetText();
  for (int i = from, n = s.GetLength(); i < n; ++i) {
    if ((caseSensitive ? text[i] : XxxFoldLower(text[i])) == wanted) return i;
  }
  return -1;
}
