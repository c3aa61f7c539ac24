// Small text services: number parsing with an automatic base, bounded
// formatting, the wildcard comparison of command and variable names, and the
// texts of dates and GUIDs.
#pragma once

#include <cstdarg>

#include "platform/win32/Win32Types.h"

// The length of a GUID text without braces, and the buffer it needs.
inline constexpr int XXX_GUID_TEXT_LENGTH = 36;
inline constexpr int XXX_GUID_TEXT_SIZE = 37;

// Parses a number. base -1 chooses it: after blanks and an optional sign,
// "0x"/"0X" means 16, any other digit 10 (a leading 0 is not octal); with no
// digit the result is 0, *end is text and errno EINVAL. A result of 0 leaves
// errno 0 only when the text up to the end of the conversion holds nothing
// but blanks, signs, digits, 'x' and 'X'; otherwise EINVAL. limit: the most
// characters read, -1 for no limit. Values beyond 32 bits give ERANGE.
LONG XxxStrToL(const char* text, const char** end, int base, int limit);
DWORD XxxStrToUL(const char* text, const char** end, int base, int limit);

// The first character above 32, or the terminator; null for null.
const char* XxxSkipBlanks(const char* text);

// Formats into buffer and always terminates it: a result that does not fit
// (or fills the buffer exactly) is cut at size - 1. Returns what the
// run-time formatter returned.
int XxxFormat(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int XxxVFormat(char* buffer, int size, const char* format, va_list args);

// Compares text with pattern: letters without case, '*' any run, '?' any one
// character, '#' a decimal digit. 0 for a match (also when length characters,
// -1 for no limit, have matched), otherwise the difference of the first
// differing characters. *matched (may be null) gets the characters matched.
int XxxWildcardCompare(const char* text, const char* pattern, int length, int* matched);

// "%04d-%02d-%02d", then unless dateOnly " %02d:%02d:%02d", or " %02d-%02d-%02d"
// for a file name. Nothing for a null time or buffer.
void XxxFormatDate(const SYSTEMTIME* time, char* buffer, int size, bool fileName, bool dateOnly);

// "%08x-%04x-%04x-%04x-%04x%08x" into a buffer of size bytes (at least
// XXX_GUID_TEXT_SIZE for the whole text).
void XxxFormatGuid(const GUID& guid, char* buffer, int size);
// True when text is exactly that form (either case of hex digits); otherwise
// the GUID becomes zeros and the result is false. Null gives the zero GUID.
bool XxxParseGuid(GUID* guid, const char* text);
// A new random GUID (version 4, variant 1).
GUID XxxNewGuid();
