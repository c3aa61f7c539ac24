/*
 * Checks the keyboard language taken from the locale, the code page answers, the conversion of
 * bytes to UTF-16, wide key names, and the capture, cursor, Num Lock and paint state of a window
 * made without a display. The tests have no common fixture but act on state of the whole process.
 * Those that change LANG, the keyboard language or the capture therefore undo it themselves before
 * they end. Most work through tables, where a row holds an input and its expected result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The low word of a keyboard layout handle is its language identifier; thread 0 means the calling
// thread.
WORD Language() { return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)) & 0xFFFF); }

TEST(Win32InputTest, TheKeyboardLanguageIsTheLocalesUnlessATestSetsIt) {
  const char* saved = std::getenv("LANG");
  // A copy is needed because setenv may invalidate the pointer from getenv. After the loop that
  // pointer is only tested for null.
  const std::string old = saved != nullptr ? saved : "";
  struct Case {
    const char* lang;
    WORD language;
  };
  // An encoding suffix makes no difference, and a locale without an entry of its own falls back to
  // 1033, as en_GB, ja_JP and "C" do.
  const Case cases[] = {{"pl_PL.UTF-8", 1045}, {"fr_FR", 1036}, {"cs_CZ", 1029}, {"it_IT", 1040},
                        {"de_DE", 1031},       {"en_GB", 1033}, {"ja_JP", 1033}, {"C", 1033}};
  // With 0 the environment decides, and it is read again at each call, so the loop can change LANG
  // between the checks.
  XxxSetKeyboardLanguage(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(Language(), c.language);
  }
  // The set language wins over LANG, which is still "C" from the last row and would give 1033.
  XxxSetKeyboardLanguage(1045);
  EXPECT_EQ(Language(), 1045);
  XxxSetKeyboardLanguage(0);
  // An unset variable is removed again and not left as an empty one.
  if (saved != nullptr) {
    setenv("LANG", old.c_str(), 1);
  } else {
    unsetenv("LANG");
  }
}

TEST(Win32InputTest, LocaleInfoGivesTheAnsiCodePage) {
  char text[8] = "";
  // The returned length counts the terminator: four digits and a null make 5. With a size of 0 the
  // same length is returned and nothing is written.
  EXPECT_EQ(GetLocaleInfoA(1045, LOCALE_IDEFAULTANSICODEPAGE, text, 8), 5);
  EXPECT_STREQ(text, "1250");
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 5);
  // Exactly the size, and one short of it.
  EXPECT_EQ(GetLocaleInfoA(1036, LOCALE_IDEFAULTANSICODEPAGE, text, 5), 5);
  EXPECT_STREQ(text, "1252");
  EXPECT_EQ(GetLocaleInfoA(1036, LOCALE_IDEFAULTANSICODEPAGE, text, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(1034, LOCALE_IDEFAULTANSICODEPAGE, text, 8), 0);
  EXPECT_EQ(GetLocaleInfoA(1045, 0x2, text, 8), 0);
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(Win32InputTest, MultiByteToWideCharReadsTheThreeCodePages) {
  struct Case {
    UINT page;
    std::string bytes;
    std::u16string wide;  // empty: the conversion fails
    DWORD error;
  };
  const Case cases[] = {
      {1250, "\xB9\x9A\xE6", u"\u0105\u0161\u0107", 0},
      {1250, "\x80\xFF", u"\u20AC\u02D9", 0},
      {1250, "\x81", u"", ERROR_NO_UNICODE_TRANSLATION},
      {1252, "\xE9\x80\x9F", u"\u00E9\u20AC\u0178", 0},
      {1252, "\x8D", u"", ERROR_NO_UNICODE_TRANSLATION},
      {CP_UTF8, "\xC3\xA9\xF0\x9F\x98\x80", u"\u00E9\U0001F600", 0},
      {CP_UTF8, "\xC3", u"", ERROR_NO_UNICODE_TRANSLATION},         // cut short
      {CP_UTF8, "\xC0\x80", u"", ERROR_NO_UNICODE_TRANSLATION},     // overlong
      {CP_UTF8, "\xED\xA0\x80", u"", ERROR_NO_UNICODE_TRANSLATION}, // a surrogate
      {437, "a", u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    char16_t out[8] = {};
    // Cleared so that an error left by the previous row cannot pass for this one's.
    SetLastError(0);
    const int units = MultiByteToWideChar(c.page, MB_PRECOMPOSED, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                          out, 8);
    // The length is given without a terminator, so none is counted. In the first UTF-8 row two
    // bytes become one unit and four bytes a surrogate pair, three units in all. A failure returns
    // 0 and so matches the empty string.
    EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(units > 0 ? units : 0)), c.wide);
    if (c.wide.empty()) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // The size asked with 0; a buffer one unit short fails.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", 2, nullptr, 0), 2);
  char16_t one[1];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", 2, one, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Win32InputTest, WideKeyNamesAreTheNarrowOnes) {
  char16_t name[16] = {};
  // The scan code sits in bits 16-23 and the extended flag in bit 24, hence the shift.
  EXPECT_EQ(GetKeyNameTextW(0x1E << 16, name, 16), 1);
  EXPECT_EQ(std::u16string(name), u"A");
  EXPECT_EQ(GetKeyNameTextW(0x11D << 16, name, 6), 5);  // "Right Ctrl" cut to 5
  EXPECT_EQ(std::u16string(name), u"Right");
}

TEST(Win32InputTest, CaptureCursorNumLockAndPaintValidationWithoutSdl) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 10, 10}, [](HWND, UINT, WPARAM, LPARAM) {
    return LRESULT{0};
  });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SetCapture(window), nullptr);
  EXPECT_EQ(GetCapture(), window);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  XxxSetHeadlessCursorPos(3, 4);
  EXPECT_TRUE(SetCursorPos(30, 40));
  POINT at{};
  EXPECT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 40);
  XxxSetHeadlessNumLock(1);
  // The low bit of GetKeyState is the toggle state, not whether the key is held.
  EXPECT_EQ(GetKeyState(static_cast<int>(VK_NUMLOCK)) & 1, 1);
  XxxSetHeadlessNumLock(0);
  EXPECT_EQ(GetKeyState(static_cast<int>(VK_NUMLOCK)) & 1, 0);
  XxxSetHeadlessNumLock(-1);
  EXPECT_EQ(XxxPaintValidations(window), 0);
  EXPECT_TRUE(ValidateRect(window, nullptr));
  EXPECT_EQ(XxxPaintValidations(window), 1);
  DestroyWindow(window);
}

}  // namespace
