#include "core/containers/Utf8Decode.h"

int DecodeUtf8Sequence(const char* text, int available, DWORD& code) {
  code = 0;
  if (text == nullptr || available <= 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = p[0];
  code = lead;
  if (lead < 0x80) return 1;
  int length = 0;
  DWORD value = 0, least = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  } else {
    return 1;
  }
  if (length > available) return 1;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0u) != 0x80u) return 1;
    value = value << 6 | (p[i] & 0x3Fu);
  }
  if (value < least || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)) return 1;
  code = value;
  return length;
}
