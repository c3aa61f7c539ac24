// Bytes and 32-bit floats as texts of binary digits, most significant
// first: the trainer's form does its float arithmetic on the game's bytes
// through these texts. A single text is the IEEE 754 single layout: the
// sign, 8 exponent digits, 23 fraction digits.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace modIEEE {

inline constexpr char kByteTextError[] = "error Binary_To_Byte";
inline constexpr char kSingleTextError[] = "error in Binary_To_Single";

// 8 digits.
std::string Byte_To_Binary(BYTE value);
// A text that is not 8 digits of "0" and "1" shows "error Binary_To_Byte"
// (a box with an OK button) and gives 0.
BYTE Binary_To_Byte(const std::string& text);
// 32 digits of the float's bit pattern (0 gives 32 zeros).
std::string Single_To_Binary(float value);
// The float of a 32-digit text. An exponent of all ones (an infinity or
// not-a-number) shows "error in Binary_To_Single" and gives 0; so does a
// text that is not 32 digits of "0" and "1". An exponent of zeros gives 0
// or the denormal the pattern holds.
float Binary_To_Single(const std::string& text);

}  // namespace modIEEE
