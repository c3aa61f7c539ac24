/*
 * Checks the names shown for keys and the conversion of typed characters to Unicode, both of which
 * depend on the keyboard language. A test first makes a Unicode GUI with Init(true) or a narrow
 * one with Init(false), then sets the language. The language may change from row to row without a
 * new Init, because the lookups follow the current one.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiInput.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/win32/Win32Input.h"

namespace gui_test {
namespace {

class GuiKeyNameTest : public GuiSystemFixture {
 protected:
  void TearDown() override {
    GuiSystemFixture::TearDown();
    // The language set by a test would otherwise carry over into the next one.
    XxxSetKeyboardLanguage(0);
  }
  static std::string Name(INT key) { return GuiGetKeyName(key).GetText(); }
};

TEST_F(GuiKeyNameTest, BuiltInNamesFollowTheKeyboardLanguage) {
  Init(true);
  struct Case {
    WORD language;
    INT key;
    const char* name;
  };
  // Extended keys count from 256: 331 is 0x14B, scan code 0x4B plus 0x100. The names are expected
  // as UTF-8. Mouse buttons and the wheel, from 512 up, keep their English names under the other
  // languages too.
  const Case cases[] = {
      {1045, 331, "W lewo"},
      {1045, 333, "W prawo"},
      {1045, 328, "W g\xC3\xB3r\xC4\x99"},
      {1045, 336, "W d\xC3\xB3\xC5\x82"},
      {1033, 331, "Left"},  // the system's name elsewhere
      {1036, 325, "VERR. NUM"},
      {1036, 14, "RET. ARRIERE"},
      {1040, 69, "PAUSA"},
      {1029, 13, "\xC2\xB4"},
      {1045, 515, "XButton 1"},
      {1033, 516, "XButton 2"},
      {1036, 520, "Wheel Up"},
      {1029, 521, "Wheel Down"},
      {1033, 512, "Left Button"},
      {1033, 523, "Wheel Right"},
      {1033, 0x1E, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    XxxSetKeyboardLanguage(c.language);
    EXPECT_EQ(GuiGetKeyboardLanguage(), c.language);
    EXPECT_EQ(Name(c.key), c.name);
  }
}

TEST_F(GuiKeyNameTest, ANarrowGuiConvertsNamesThroughTheInputCodePage) {
  Init(false);
  XxxSetKeyboardLanguage(1033);
  EXPECT_EQ(Name(0x1E), "A");
  EXPECT_EQ(Name(0x11D), "Right Ctrl");
  XxxSetKeyboardLanguage(1045);
  // The same UTF-8 text as in a Unicode GUI: the Polish letters survive the way through the code
  // page.
  EXPECT_EQ(Name(328), "W g\xC3\xB3r\xC4\x99");
}

TEST_F(GuiKeyNameTest, ComboNamesPutCtrlAltShiftFirstButNotBeforeTheirOwnKey) {
  Init(true);
  XxxSetKeyboardLanguage(1033);
  struct Case {
    INT key;
    bool ctrl, alt, shift;
    const char* name;
  };
  // A modifier is left out when the key is that modifier itself, on either side: 0x1D with Ctrl
  // gives "Ctrl", not "Ctrl+Ctrl". The others stay, so 0x36 with Ctrl and Shift gives "Ctrl+Right
  // Shift".
  const Case cases[] = {
      {0x1D, true, false, false, "Ctrl"},
      {0x11D, true, false, false, "Right Ctrl"},
      {0x10, true, true, true, "Ctrl+Alt+Shift+Q"},
      {0x10, false, false, true, "Shift+Q"},
      {0x36, true, false, true, "Ctrl+Right Shift"},
      {0x138, false, true, false, "Right Alt"},
      {520, false, true, false, "Alt+Wheel Up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(GuiGetKeyComboName(c.key, c.ctrl, c.alt, c.shift).GetText(), c.name);
  }
}

TEST_F(GuiKeyNameTest, TheInputCodePageFollowsTheLanguageAndTurnsBytesIntoCharacters) {
  Init(false);
  struct Case {
    WORD language;
    UINT page;
    DWORD character;
    DWORD wide;
  };
  const Case cases[] = {
      {1045, 1250, 0xB9, 0x0105},  // a with ogonek
      {1029, 1250, 0x9A, 0x0161},
      {1033, 1252, 0xE9, 0x00E9},
      {1033, 1252, 0x80, 0x20AC},
      {1033, 1252, 0x81, 0x0081},  // no character: the byte itself
      {1045, 1250, 0x98, 0x0098},
      {1036, 1252, 'a', 'a'},
      {1034, 1252, 0xE9, 0x00E9},  // a language without a locale entry: the process's page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    XxxSetKeyboardLanguage(c.language);
    EXPECT_EQ(GuiGetInputCodePage(), c.page);
    EXPECT_EQ(GuiCharToWide(c.character), c.wide);
  }
}

TEST_F(GuiKeyNameTest, AUnicodeGuiTakesCharactersAsTheyCome) {
  Init(true);
  XxxSetKeyboardLanguage(1045);
  // In a narrow GUI the same character under the same language becomes 0x0105.
  EXPECT_EQ(GuiCharToWide(0xB9), 0xB9u);
  EXPECT_EQ(GuiCharToWide(0x1F600), 0x1F600u);
}

}  // namespace
}  // namespace gui_test
