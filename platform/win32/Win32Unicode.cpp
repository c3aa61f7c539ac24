/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and writing it in the
 * other form. XxxUtf8ToUtf16Into decodes in one direction and XxxUtf16ToUtf8Replacing in the
 * other, with AppendUtf8 as its encoder; the overloads without a length count up to the zero and
 * call these. The string versions size their buffer for the worst case first, so the loops can
 * write through a bare pointer without checking for room.
 */
#include "platform/win32/Win32Unicode.h"

namespace {

// Writes one to four bytes and returns the position after them. It checks neither room nor range:
// the caller leaves space and has already replaced lone surrogates. U+20AC takes the three-byte
// branch and gives E2 82 AC.
char* AppendUtf8(char* out, char32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

std::size_t XxxUtf8ToUtf16Into(const char* text, std::size_t length, char16_t* out) {
  if (text == nullptr || length == 0) return 0;
  char16_t* write = out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      *write++ = lead;
      ++i;
      continue;
    }
    // The second byte's allowed range rules out overlong forms, surrogates
    // and code points past U+10FFFF; a sequence that breaks off counts as
    // one malformed sequence up to the byte that broke it.
    int count = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      *write++ = static_cast<char16_t>(XXX_REPLACEMENT_CHARACTER);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool good = true;
    for (int k = 0; k < count; ++k, ++j) {
      const unsigned char min = k == 0 ? low : 0x80;
      const unsigned char max = k == 0 ? high : 0xBF;
      // On a failure j stays on the offending byte, which is then read as a new lead: E2 82 41
      // gives one U+FFFD and then 'A'.
      if (j >= length || p[j] < min || p[j] > max) {
        good = false;
        break;
      }
      code = (code << 6) | (p[j] & 0x3F);
    }
    if (!good) {
      *write++ = static_cast<char16_t>(XXX_REPLACEMENT_CHARACTER);
    } else if (code < 0x10000) {
      *write++ = static_cast<char16_t>(code);
    } else {
      // For U+1F600 this leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      code -= 0x10000;
      *write++ = static_cast<char16_t>(0xD800 + (code >> 10));
      *write++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    i = j;
  }
  return static_cast<std::size_t>(write - out);
}

std::u16string XxxUtf8ToUtf16Replacing(const char* text, std::size_t length) {
  std::u16string out;
  if (text == nullptr || length == 0) return out;
  // Never more units than bytes: written in place, cut to size at the end.
  out.resize(length);
  // The conversion runs while the string still has its full size; only then does resize cut it.
  out.resize(XxxUtf8ToUtf16Into(text, length, out.data()));
  return out;
}

std::string XxxUtf16ToUtf8Replacing(const char16_t* text, std::size_t length) {
  std::string out;
  if (text == nullptr || length == 0) return out;
  // At most three bytes a unit (a pair of two units makes four).
  out.resize(length * 3);
  char* write = out.data();
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = text[i];
    char32_t code = unit;
    // Testing i + 1 first keeps a high half at the very end from reading past the input. D83D DE00
    // joins to 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      code = XXX_REPLACEMENT_CHARACTER;
    }
    write = AppendUtf8(write, code);
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return out;
}

std::size_t XxxUtf16Length(const char16_t* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return length;
}

std::u16string XxxUtf8ToUtf16Replacing(const char* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) ++length;
  }
  return XxxUtf8ToUtf16Replacing(text, length);
}

std::string XxxUtf16ToUtf8Replacing(const char16_t* text) {
  return XxxUtf16ToUtf8Replacing(text, XxxUtf16Length(text));
}
