#include "platform/win32/Win32Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Malformed sequences each become one U+FFFD: a byte that cannot start a
// sequence, or a started sequence up to the byte that breaks it.
TEST(Win32Unicode, Utf8BecomesValidUtf16) {
  struct SCase {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", u"Gr\u00fc\u00dfe \u2713"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xFF", u"\uFFFD"},
      {"\x80x", u"\uFFFDx"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},       // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE2\x9C", u"\uFFFD"},                       // cut at the end
      {"\xE2\x9C" "a", u"\uFFFDa"},                  // cut in the middle
      {"\xF0\x9F\x98" "\xC3\xBC", u"\uFFFD\u00fc"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(XxxUtf8ToUtf16Replacing(c.utf8.data(), c.utf8.size()), c.utf16) << c.utf8;
  }
  EXPECT_EQ(XxxUtf8ToUtf16Replacing(nullptr), u"");
  EXPECT_EQ(XxxUtf8ToUtf16Replacing("stops\0here"), u"stops");
}

TEST(Win32Unicode, Utf16BecomesValidUtf8) {
  struct SCase {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"V\u00f6rna \u2713", "V\xC3\xB6rna \xE2\x9C\x93"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\xD800", "a\xEF\xBF\xBD"},                          // high surrogate at the end
      {u"\xDC00" "b", "\xEF\xBF\xBD" "b"},                    // lone low surrogate
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // a pair the wrong way round
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // a high one before a pair
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(XxxUtf16ToUtf8Replacing(c.utf16.data(), c.utf16.size()), c.utf8) << c.utf8;
    // Valid text goes back unchanged; the replaced text stays as it is.
    const std::u16string back = XxxUtf8ToUtf16Replacing(c.utf8.data(), c.utf8.size());
    EXPECT_EQ(XxxUtf16ToUtf8Replacing(back.data(), back.size()), c.utf8) << c.utf8;
  }
  EXPECT_EQ(XxxUtf16ToUtf8Replacing(nullptr), "");
  EXPECT_EQ(XxxUtf16Length(u"four"), 4u);
  EXPECT_EQ(XxxUtf16Length(nullptr), 0u);
}

}  // namespace
