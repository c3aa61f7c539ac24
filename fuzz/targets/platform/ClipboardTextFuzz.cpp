// Text from other programs: the clipboard's and the window titles'
// conversions between UTF-8 and UTF-16. The first byte chooses: bit 0
// clear, the rest is UTF-8; set, it is UTF-16 (pairs of bytes, low byte
// first). Whatever comes in, the result must be valid (no malformed
// sequence, no unpaired surrogate), no longer than the input allows, and go
// back and forth unchanged.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/win32/Win32Unicode.h"

namespace {

// Whether the UTF-16 text holds no unpaired surrogate.
bool ClipboardFuzzValidUtf16(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool ClipboardFuzzFromUtf8(const char* text, std::size_t size) {
  const std::u16string wide = XxxUtf8ToUtf16Replacing(text, size);
  if (wide.size() > size || !ClipboardFuzzValidUtf16(wide)) std::abort();
  // Valid UTF-8 out, which decodes to the same text again.
  const std::string narrow = XxxUtf16ToUtf8Replacing(wide.data(), wide.size());
  if (XxxUtf8ToUtf16Replacing(narrow.data(), narrow.size()) != wide) std::abort();
  return true;
}

bool ClipboardFuzzFromUtf16(const std::uint8_t* bytes, std::size_t size) {
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  const std::string narrow = XxxUtf16ToUtf8Replacing(wide.data(), wide.size());
  if (narrow.size() > wide.size() * 3) std::abort();
  const std::u16string back = XxxUtf8ToUtf16Replacing(narrow.data(), narrow.size());
  if (!ClipboardFuzzValidUtf16(back) || back.size() > wide.size()) std::abort();
  if (XxxUtf16ToUtf8Replacing(back.data(), back.size()) != narrow) std::abort();
  // A valid text comes back as it went.
  if (ClipboardFuzzValidUtf16(wide) && back != wide) std::abort();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(clipboard_text) {
  if (size < 1) return 0;
  FuzzRunReader([&] {
    return (data[0] & 1) == 0 ? ClipboardFuzzFromUtf8(reinterpret_cast<const char*>(data + 1), size - 1)
                              : ClipboardFuzzFromUtf16(data + 1, size - 1);
  });
  return 0;
}

VORNA_FUZZ_SEEDS(clipboard_text) {
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80 \xFF\xC0\xAF\xED\xA0\x80\xE2\x9C";
  const std::u16string utf16 = u"V\u00f6rna \U0001F600 \xD800 \xDC00";
  FuzzBytes wide;
  for (const char16_t unit : utf16) {
    wide.push_back(static_cast<std::uint8_t>(unit));
    wide.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return {FuzzWithSelector(0, FuzzBytesOf(utf8)), FuzzWithSelector(1, wide)};
}
