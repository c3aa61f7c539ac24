#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Unicode.h"

namespace {

// Puts a zero-terminated text of a text format on the clipboard as the GUI
// does: a moveable block of length + 1 characters.
template <typename Char>
bool PutClipboardText(UINT format, const std::basic_string<Char>& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(Char));
  bool done = block != nullptr;
  if (done) {
    Char* chars = static_cast<Char*>(GlobalLock(block));
    std::memcpy(chars, text.c_str(), (text.size() + 1) * sizeof(Char));
    GlobalUnlock(block);
    done = SetClipboardData(format, block) == block;
  }
  CloseClipboard();
  return done;
}

// The clipboard's text in a format; "<none>" when it has none.
template <typename Char>
std::basic_string<Char> TakeClipboardText(UINT format, const std::basic_string<Char>& none) {
  if (!OpenClipboard(nullptr)) return none;
  const Char* data = static_cast<const Char*>(GetClipboardData(format));
  std::basic_string<Char> text = data != nullptr ? std::basic_string<Char>(data) : none;
  CloseClipboard();
  return text;
}

std::u16string TakeWide() { return TakeClipboardText<char16_t>(CF_UNICODETEXT, u"<none>"); }
std::string TakeNarrow() { return TakeClipboardText<char>(CF_TEXT, "<none>"); }

class Win32ClipboardUnicodeTest : public ::testing::Test {
 protected:
  void SetUp() override { XxxUseSystemClipboard(false); }
  void TearDown() override {
    XxxUseSystemClipboard(false);
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

TEST_F(Win32ClipboardUnicodeTest, AnEmptyClipboardHasNoText) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(CloseClipboard());
}

// Each text format reads back what was set in it, and the other format
// reads the same text converted (CF_TEXT is Windows-1252).
TEST_F(Win32ClipboardUnicodeTest, EachTextFormatStandsForTheOther) {
  struct SCase {
    UINT setIn;
    std::u16string wide;   // set when setIn is CF_UNICODETEXT
    std::string narrow;    // set when setIn is CF_TEXT
    std::u16string wideOut;
    std::string narrowOut;
  } cases[] = {
      {CF_UNICODETEXT, u"Gr\u00fc\u00dfe \u2713", "", u"Gr\u00fc\u00dfe \u2713", "Gr\xFC\xDF" "e ?"},
      {CF_UNICODETEXT, u"a\xD800" "b", "", u"a\xD800" "b", "a?b"},
      {CF_UNICODETEXT, u"", "", u"", ""},
      {CF_TEXT, u"", "Gr\xFC\xDF" "e \x80", u"Gr\u00fc\u00dfe \u20ac", "Gr\xFC\xDF" "e \x80"},
  };
  for (const SCase& c : cases) {
    const std::string trace = c.narrowOut;
    if (c.setIn == CF_UNICODETEXT) {
      ASSERT_TRUE(PutClipboardText(CF_UNICODETEXT, c.wide)) << trace;
    } else {
      ASSERT_TRUE(PutClipboardText(CF_TEXT, c.narrow)) << trace;
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << trace;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << trace;
    EXPECT_EQ(TakeWide(), c.wideOut) << trace;
    EXPECT_EQ(TakeNarrow(), c.narrowOut) << trace;
  }
}

// A text made from the other format is made once and follows the next set.
TEST_F(Win32ClipboardUnicodeTest, AConvertedTextIsMadeOnceAndFollowsTheNextSet) {
  ASSERT_TRUE(PutClipboardText<char>(CF_TEXT, "first"));
  const unsigned long long before = XxxClipboardConversionCount();
  EXPECT_EQ(TakeWide(), u"first");
  EXPECT_EQ(TakeWide(), u"first");
  EXPECT_EQ(XxxClipboardConversionCount(), before + 1);
  // Setting CF_TEXT alone again: the wide text is made anew from it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 7);
  std::memcpy(block, "second", 7);
  ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(TakeWide(), u"second");
}

// Fifty megabytes of text cross once, in one pass.
TEST_F(Win32ClipboardUnicodeTest, AHugeTextIsConvertedOnce) {
  std::string huge(50u * 1024u * 1024u, 'x');
  huge[0] = '\xE9';
  huge[huge.size() - 1] = '\x80';
  ASSERT_TRUE(PutClipboardText(CF_TEXT, huge));
  huge.clear();
  const unsigned long long before = XxxClipboardConversionCount();
  ASSERT_TRUE(OpenClipboard(nullptr));
  const auto* wide = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
  ASSERT_NE(wide, nullptr);
  const std::size_t length = XxxUtf16Length(wide);
  EXPECT_EQ(length, 50u * 1024u * 1024u);
  EXPECT_EQ(wide[0], u'\u00e9');
  EXPECT_EQ(wide[1], u'x');
  EXPECT_EQ(wide[length - 1], u'\u20ac');
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(XxxClipboardConversionCount(), before + 1);
}

// With a display the text formats are the desktop's clipboard, which holds
// UTF-8: the program's text reaches it, and what other programs put there
// (malformed bytes included) comes back as valid text.
TEST_F(Win32ClipboardUnicodeTest, TheDesktopClipboardHoldsUtf8) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    GTEST_SKIP() << "no display: DISPLAY is not set (scripts/test.sh starts Xvfb when it is installed)";
  }
  // SDL's video stays up once started, as the OpenGL backend keeps it.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
  XxxUseSystemClipboard(true);
  ASSERT_TRUE(PutClipboardText<char16_t>(CF_UNICODETEXT, u"Gr\u00fc\u00dfe \u2713"));
  char* desktop = SDL_GetClipboardText();
  ASSERT_NE(desktop, nullptr);
  EXPECT_STREQ(desktop, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
  SDL_free(desktop);
  EXPECT_EQ(TakeWide(), u"Gr\u00fc\u00dfe \u2713");

  ASSERT_EQ(SDL_SetClipboardText("V\xC3\xB6rna \xFF\xE2\x9C"), 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(TakeWide(), u"V\u00f6rna \uFFFD\uFFFD");
  EXPECT_EQ(TakeNarrow(), "V\xF6rna ??");

  // An unpaired surrogate set by the program reaches the desktop replaced.
  ASSERT_TRUE(PutClipboardText<char16_t>(CF_UNICODETEXT, u"x\xDC00"));
  desktop = SDL_GetClipboardText();
  ASSERT_NE(desktop, nullptr);
  EXPECT_STREQ(desktop, "x\xEF\xBF\xBD");
  SDL_free(desktop);

  // Emptying empties the desktop's text too.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(TakeWide(), u"<none>");
}

}  // namespace
