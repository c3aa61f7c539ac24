/*
 * Steps through text one UTF-8 character at a time, so that a chat line is shortened without
 * splitting one. CutUtf8 only shortens; FilterChatLine also drops mark bytes and replaces
 * malformed ones. Both rest on SequenceLength.
 */
#include "game/dialogs/ChatText.h"

namespace {

// The byte count of the well-formed UTF-8 sequence at text[i], 0 when the
// bytes there are not one.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte has a narrower range after some leads, which shuts out overlong forms (E0 80
  // 80), surrogates (ED A0 80) and values above U+10FFFF (F4 90 80 80).
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  const unsigned char second = byte(i + 1);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The colour, half-line and tab-stop marks, and zero bytes that would end
// the line early.
bool IsMarkByte(char c) { return c == 0 || c == 8 || c == 11 || c == 12; }

}  // namespace

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t length = SequenceLength(text, end);
    // A malformed byte counts as one and is kept, which also keeps the loop moving.
    if (length == 0) length = 1;
    if (end + length > maxBytes) break;
    end += length;
  }
  return std::string(text.substr(0, end));
}

std::string FilterChatLine(std::string_view text) {
  std::string out;
  out.reserve(text.size() < kChatLineMax ? text.size() : kChatLineMax);
  std::size_t i = 0;
  while (i < text.size() && out.size() < kChatLineMax) {
    if (IsMarkByte(text[i])) {
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    // With 254 bytes out, a two-byte character ends the line rather than being cut in half.
    if (out.size() + length > kChatLineMax) break;
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}
