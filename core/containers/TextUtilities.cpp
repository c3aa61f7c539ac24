/*
 * Parses numbers, formats text, compares wildcards and converts dates and GUIDs, without keeping
 * state between calls. Both number functions share one parser that works in 64 bits and then
 * narrows to 32, reporting problems through errno as the C library does. The formatters end in one
 * bounded print routine, so their output is terminated and cut to the buffer.
 */
#include "core/containers/TextUtilities.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Converts with the run-time parser; base -1 chosen as documented. Answers
// false (result 0, end = text, EINVAL) when there is no digit to choose by.
bool ParseNumber(const char* text, const char** end, int base, int limit, bool isSigned,
                 std::int64_t& signedValue, std::uint64_t& unsignedValue) {
  signedValue = 0;
  unsignedValue = 0;
  if (end != nullptr) *end = text;
  if (text == nullptr) {
    errno = EINVAL;
    return false;
  }
  // The C parsers stop only at a character that does not fit, so the limit is applied by copying:
  // "1234" with limit 2 is parsed as "12". A negative limit takes the whole text.
  std::string bounded = limit >= 0 ? std::string(text, strnlen(text, static_cast<size_t>(limit)))
                                   : std::string(text);
  const char* p = bounded.c_str();
  if (base == -1) {
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!IsDigit(*p)) {
      errno = EINVAL;
      return false;
    }
    // A leading zero alone does not mean octal here: "010" gives 10, while "0x10" gives 16.
    base = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? 16 : 10;
  }
  // Base 0 passes and leaves the choice to the C parser, which does read a leading zero as octal.
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return false;
  }
  char* stop = nullptr;
  errno = 0;
  if (isSigned) {
    long long v = std::strtoll(bounded.c_str(), &stop, base);
    // Values outside 32 bits are clamped to the nearest limit: "3000000000" gives 2147483647 with
    // ERANGE.
    if (errno == 0 && (v > INT32_MAX || v < INT32_MIN)) errno = ERANGE;
    if (errno == ERANGE) v = v < 0 ? INT32_MIN : INT32_MAX;
    signedValue = v;
  } else {
    unsigned long long v = std::strtoull(bounded.c_str(), &stop, base);
    // A negative text wraps the way a 32-bit conversion does.
    if (errno == 0 && v > 0xFFFFFFFFull && v < 0xFFFFFFFF00000000ull) errno = ERANGE;
    if (errno == ERANGE) v = 0xFFFFFFFFull;
    unsignedValue = v & 0xFFFFFFFFull;
  }
  std::size_t consumed = static_cast<std::size_t>(stop - bounded.c_str());
  // stop points into the local copy, so the position is carried over to the caller's text as an
  // offset.
  if (end != nullptr) *end = text + consumed;
  bool zero = isSigned ? signedValue == 0 : unsignedValue == 0;
  // A zero may be a real "0" or the lack of a number. "0" consumes one character and clears errno,
  // while "abc" in base 10 consumes none and sets EINVAL.
  if (zero) {
    int err = consumed == 0 ? EINVAL : 0;
    for (std::size_t i = 0; i < consumed && err == 0; ++i) {
      unsigned char c = static_cast<unsigned char>(bounded[i]);
      bool allowed = c <= 32 || c == '+' || c == '-' || IsDigit(static_cast<char>(c)) || c == 'x' ||
                     c == 'X' || c >= 128;
      if (!allowed) err = EINVAL;
    }
    errno = err;
  }
  return true;
}

}  // namespace

LONG XxxStrToL(const char* text, const char** end, int base, int limit) {
  std::int64_t s;
  std::uint64_t u;
  // The answer can be ignored because the parser sets both results to 0 before anything can fail.
  ParseNumber(text, end, base, limit, true, s, u);
  return static_cast<LONG>(s);
}

DWORD XxxStrToUL(const char* text, const char** end, int base, int limit) {
  std::int64_t s;
  std::uint64_t u;
  ParseNumber(text, end, base, limit, false, s, u);
  return static_cast<DWORD>(u);
}

const char* XxxSkipBlanks(const char* text) {
  // Every byte from 1 to 32 counts as blank. The unsigned comparison in the loop keeps bytes above
  // 127 from looking negative and being skipped.
  if (text == nullptr) return nullptr;
  while (*text != '\0' && static_cast<unsigned char>(*text) <= 32) ++text;
  return text;
}

int XxxVFormat(char* buffer, int size, const char* format, va_list args) {
  if (buffer == nullptr || size <= 0) return -1;
  // The result is the length of the full text, so a value of size or more means it was cut:
  // "hello" in 4 bytes stores "hel" and returns 5.
  int result = std::vsnprintf(buffer, static_cast<size_t>(size), format != nullptr ? format : "", args);
  buffer[size - 1] = '\0';
  if (result < 0) buffer[0] = '\0';
  return result;
}

int XxxFormat(char* buffer, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = XxxVFormat(buffer, size, format, args);
  va_end(args);
  return result;
}

// Compares without regard to ASCII case, where '*' takes any run, '?' one character and '#' one
// digit. Returns 0 for a match, otherwise the difference of the first characters that could not be
// matched. matched receives the number of text characters passed.
int XxxWildcardCompare(const char* text, const char* pattern, int length, int* matched) {
  if (text == nullptr) text = "";
  if (pattern == nullptr) pattern = "";
  const char* t = text;
  const char* p = pattern;
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  int result = 0;
  for (;;) {
    // Reaching the length counts as equal, whatever is left of the pattern: "abc" and "abd" match
    // with length 2.
    if (length >= 0 && t - text >= length) break;
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') {
        // A final '*' takes the rest of the text.
        while (*t != '\0' && (length < 0 || t - text < length)) ++t;
        break;
      }
      // Remembers where to resume if the text after the star fails to match. Only the latest star
      // is kept, as giving an earlier one more text cannot help.
      starPattern = p;
      starText = t;
      continue;
    }
    char tc = Lower(*t);
    char pc = Lower(*p);
    if (tc == '\0' && pc == '\0') break;
    if (tc != '\0' && (pc == '?' || (pc == '#' && IsDigit(tc)) || (pc != '\0' && pc == tc))) {
      ++t;
      ++p;
      continue;
    }
    // The star takes one more character and the rest is tried again. For "abcbd" and "a*bd", the
    // tries at 'b' and 'c' fail and the one at the second 'b' succeeds. At the end of the text
    // there is nothing more to take.
    if (starPattern != nullptr && *starText != '\0') {
      t = ++starText;
      p = starPattern;
      continue;
    }
    result = static_cast<unsigned char>(tc) - static_cast<unsigned char>(pc);
    break;
  }
  if (matched != nullptr) *matched = static_cast<int>(t - text);
  return result;
}

void XxxFormatDate(const SYSTEMTIME* time, char* buffer, int size, bool fileName, bool dateOnly) {
  if (time == nullptr || buffer == nullptr || size <= 0) return;
  if (dateOnly) {
    XxxFormat(buffer, size, "%04d-%02d-%02d", time->wYear, time->wMonth, time->wDay);
  } else {
    // A Windows file name cannot contain colons, so 14:07:09 is written as 14-07-09 for one.
    XxxFormat(buffer, size, fileName ? "%04d-%02d-%02d %02d-%02d-%02d" : "%04d-%02d-%02d %02d:%02d:%02d",
              time->wYear, time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond);
  }
}

void XxxFormatGuid(const GUID& guid, char* buffer, int size) {
  const BYTE* d = guid.Data4;
  // Data4 is put together byte by byte, which gives the same text on any byte order. The last
  // group of 12 digits is printed in two pieces, 4 and 8 digits, and the full text needs 37 bytes
  // with its terminator.
  unsigned part4 = (static_cast<unsigned>(d[0]) << 8) | d[1];
  unsigned part5 = (static_cast<unsigned>(d[2]) << 8) | d[3];
  unsigned part6 = (static_cast<unsigned>(d[4]) << 24) | (static_cast<unsigned>(d[5]) << 16) |
                   (static_cast<unsigned>(d[6]) << 8) | d[7];
  XxxFormat(buffer, size, "%08x-%04x-%04x-%04x-%04x%08x", static_cast<unsigned>(guid.Data1),
            static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3), part4, part5, part6);
}

bool XxxParseGuid(GUID* guid, const char* text) {
  if (guid == nullptr) return false;
  // Cleared first and filled only after the whole text has passed, so a failed parse leaves a zero
  // GUID and no partial one.
  std::memset(guid, 0, sizeof(*guid));
  if (text == nullptr || std::strlen(text) != static_cast<size_t>(XXX_GUID_TEXT_LENGTH)) return false;
  BYTE bytes[16];
  int n = 0;
  for (int i = 0; i < XXX_GUID_TEXT_LENGTH; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Hyphens stand between groups of even length, so a pair of digits never straddles one. "4f"
    // gives 4 * 16 + 15 = 79, and the extra step below moves past the second digit.
    int hi = hex(text[i]);
    int lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
    ++i;
  }
  guid->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
  guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return true;
}

GUID XxxNewGuid() {
  std::random_device device;
  GUID guid{};
  BYTE* bytes = reinterpret_cast<BYTE*>(&guid);
  for (int i = 0; i < 16; i += 4) {
    const unsigned value = device();
    // Each random value supplies four bytes, so four draws fill the 16 bytes.
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<BYTE>(value >> (8 * k));
  }
  // Sets the version and variant bits of a random (version 4) GUID: Data3 0xABCD becomes 0x4BCD,
  // and a first Data4 byte of 0xFF becomes 0xBF. The other 122 bits stay random.
  guid.Data3 = static_cast<WORD>((guid.Data3 & 0x0FFF) | 0x4000);
  guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}
