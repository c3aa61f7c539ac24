// Conversions between UTF-8 and UTF-16 for texts that cross into or out of
// the program (window titles, the clipboard). Whatever arrives, the result
// is valid: every malformed sequence (a stray or missing continuation
// byte, an overlong form, a surrogate or a code point past U+10FFFF in
// UTF-8; an unpaired surrogate in UTF-16) becomes one U+FFFD. Both run in
// one pass over their input.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/Win32Types.h"

inline constexpr char32_t XXX_REPLACEMENT_CHARACTER = 0xFFFD;

std::u16string XxxUtf8ToUtf16Replacing(const char* text, std::size_t length);
std::string XxxUtf16ToUtf8Replacing(const char16_t* text, std::size_t length);

// Writes the UTF-16 of length bytes of UTF-8 to out, which has room for
// length units (never more are needed), and returns the units written.
std::size_t XxxUtf8ToUtf16Into(const char* text, std::size_t length, char16_t* out);

// The same for zero-terminated texts; null reads as "".
std::u16string XxxUtf8ToUtf16Replacing(const char* text);
std::string XxxUtf16ToUtf8Replacing(const char16_t* text);

// The length of a zero-terminated UTF-16 text (0 for null).
std::size_t XxxUtf16Length(const char16_t* text);
