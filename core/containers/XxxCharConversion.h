// UTF-16 (little-endian units, as the clipboard and wide-character calls
// hold them) to UTF-8 in a CXxxString, and back.
//
// Both results keep the length of the text without its terminator; the
// terminator (one zero byte, or two for UTF-16) always follows it, so a
// caller that hands the text on with its terminator passes length + 1 or
// length + 2 bytes.
#pragma once

#include "core/containers/XxxString.h"

// Converts byteCount bytes of UTF-16 text into UTF-8. A byte count of 0 (or
// below) gives the empty string; a final odd byte is ignored; a high
// surrogate without a following unit is dropped.
void XxxWideToUtf8(CXxxString& out, const char16_t* text, int byteCount);

// Converts byteCount bytes of UTF-8 into UTF-16 little-endian units held as
// the bytes of out. A byte count of 0 (or below) leaves out as it was. Stray
// continuation bytes, 0xFE and 0xFF are skipped, a sequence cut short by the
// end is dropped, and values beyond U+10FFFF, which UTF-16 cannot hold, are
// dropped.
void XxxUtf8ToWide(const char* bytes, int byteCount, CXxxString& out);

// Bytes of the UTF-16 text of out with its two-byte terminator.
inline int XxxWideByteCountWithTerminator(const CXxxString& wide) { return wide.GetLength() + 2; }
