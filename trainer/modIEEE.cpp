/*
 * Converts bytes and floats to texts of binary digits and back. The two readers check a text with
 * Digits first; on a bad one they show a box and give 0, so a caller cannot tell that 0 from a
 * real one.
 */
#include "trainer/modIEEE.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/Win32MessageBox.h"

namespace modIEEE {

namespace {

bool Digits(const std::string& text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (c != '0' && c != '1') return false;
  return true;
}

void ShowError(const char* text) { MessageBoxA(nullptr, text, "Vorna_Trainer", MB_OK); }

}  // namespace

std::string Byte_To_Binary(BYTE value) {
  std::string text(8, '0');
  // Position 0 holds the highest bit: 5 gives "00000101".
  for (int bit = 0; bit < 8; ++bit)
    if ((value >> (7 - bit)) & 1) text[static_cast<std::size_t>(bit)] = '1';
  return text;
}

BYTE Binary_To_Byte(const std::string& text) {
  if (!Digits(text, 8)) {
    ShowError(kByteTextError);
    return 0;
  }
  unsigned value = 0;
  for (char c : text) value = (value << 1) | static_cast<unsigned>(c - '0');
  return static_cast<BYTE>(value);
}

std::string Single_To_Binary(float value) {
  std::uint32_t bits = 0;
  // Copying the bytes takes the bit pattern itself, not a converted number: 1.0 is 0x3F800000, a 0
  // sign, "01111111" and 23 zeros.
  std::memcpy(&bits, &value, sizeof(bits));
  std::string text(32, '0');
  for (int bit = 0; bit < 32; ++bit)
    if ((bits >> (31 - bit)) & 1u) text[static_cast<std::size_t>(bit)] = '1';
  return text;
}

float Binary_To_Single(const std::string& text) {
  if (!Digits(text, 32)) {
    ShowError(kSingleTextError);
    return 0.0f;
  }
  std::uint32_t bits = 0;
  for (char c : text) bits = (bits << 1) | static_cast<std::uint32_t>(c - '0');
  // The shift drops the 23 fraction digits and the mask drops the sign.
  if (((bits >> 23) & 0xFFu) == 0xFFu) {
    ShowError(kSingleTextError);
    return 0.0f;
  }
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace modIEEE
