// One character of UTF-8 text at a time, for code that walks texts byte by
// byte (the GUI's text functions).
#pragma once

#include "platform/win32/Win32Types.h"

// Decodes the character that starts at text, of which available bytes may
// be read. Returns how many bytes it takes (1 to 4) and sets code. A
// well-formed sequence of two to four bytes gives its character; anything
// else (a stray continuation byte, a lead byte 0xF8 or above, a sequence
// cut short by the end or by a byte that is not a continuation, an
// overlong form, a surrogate or a value above U+10FFFF) takes one byte and
// gives that byte's value as the code, so a text in a single-byte code page
// still shows. 0 (and code 0) when available is 0 or below or text is null.
int DecodeUtf8Sequence(const char* text, int available, DWORD& code);
