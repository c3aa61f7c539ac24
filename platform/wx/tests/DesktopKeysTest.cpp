/*
 * Checks, through tables of inputs and expected results, the conversions between the toolkit's key
 * events and what the records receive: XxxWxKeyOf for a key's virtual key and scan code,
 * XxxWxTypedText for the characters typed, XxxWxControlCharacter for Ctrl held with a key. Each
 * test calls its function directly and shares no state with the others, so they can run in any
 * order.
 */
#include "platform/wx/WxKeys.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// GDK's key values of the modifier keys.
constexpr unsigned kShiftLeft = 0xFFE1;
constexpr unsigned kShiftRight = 0xFFE2;
constexpr unsigned kControlLeft = 0xFFE3;
constexpr unsigned kControlRight = 0xFFE4;
constexpr unsigned kAltLeft = 0xFFE9;
// Paired with WXK_ALT below, it must come out as the right Alt: VK_MENU with scan code 0xE038.
constexpr unsigned kAltGr = 0xFE03;

TEST(DesktopKeysTest, TheToolkitsKeysBecomeTheVirtualKeysAndScanCodesOfTheKeyboardTable) {
  struct Case {
    int wx;
    unsigned raw;
    UINT vk;
    UINT scan;
  };
  // A high byte of 0xE0 in the scan code marks an extended key, which tells keys with one virtual
  // key apart: Return is 0x1C, the keypad's Enter 0xE01C. WXK_SHIFT is the same for both sides, so
  // only the raw value can choose 0x2A or 0x36.
  const Case cases[] = {
      {'A', 0, 0x41, 0x1E},
      {'a', 0, 0x41, 0x1E},
      {'Z', 0, 0x5A, 0x2C},
      {'0', 0, 0x30, 0x0B},
      {'7', 0, 0x37, 0x08},
      {WXK_F1, 0, 0x70, 0x3B},
      {WXK_F4, 0, 0x73, 0x3E},
      {WXK_F12, 0, 0x7B, 0x58},
      {WXK_F13, 0, 0x7C, 0x64},
      {WXK_F24, 0, 0x87, 0x76},
      {WXK_NUMPAD5, 0, 0x65, 0x4C},
      {WXK_NUMPAD0, 0, 0x60, 0x52},
      {WXK_NUMPAD_LEFT, 0, VK_LEFT, 0x4B},  // Num Lock off: the keypad's arrow
      {WXK_LEFT, 0, VK_LEFT, 0xE04B},
      {WXK_NUMPAD_ENTER, 0, VK_RETURN, 0xE01C},
      {WXK_RETURN, 0, VK_RETURN, 0x1C},
      {WXK_NUMPAD_DIVIDE, 0, VK_DIVIDE, 0xE035},
      {WXK_DELETE, 0, 0x2E, 0xE053},
      {WXK_NUMPAD_DELETE, 0, 0x2E, 0x53},
      {WXK_ESCAPE, 0, VK_ESCAPE, 0x01},
      {WXK_SHIFT, kShiftLeft, VK_SHIFT, 0x2A},
      {WXK_SHIFT, kShiftRight, VK_SHIFT, 0x36},
      {WXK_CONTROL, kControlLeft, VK_CONTROL, 0x1D},
      {WXK_CONTROL, kControlRight, VK_CONTROL, 0xE01D},
      {WXK_ALT, kAltLeft, VK_MENU, 0x38},
      {WXK_ALT, kAltGr, VK_MENU, 0xE038},
      {';', 0, 0xBA, 0x27},
      {'\'', 0, 0xDE, 0x28},
      {WXK_HELP, 0, 0, 0},  // no key the records know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wx);
    const SXxxWxKey key = XxxWxKeyOf(c.wx, c.raw);
    EXPECT_EQ(key.vk, c.vk);
    EXPECT_EQ(key.scan, c.scan);
  }
}

TEST(DesktopKeysTest, TheScanCodesAreTheKeyboardTablesOwn) {
  // Every key the table knows reads back as its virtual key through the
  // keyboard table (the one that key names and MapVirtualKeyA read).
  for (const int wx : {int{'A'}, int{'M'}, int{'5'}, int{WXK_F4}, int{WXK_F10}, int{WXK_SPACE}, int{WXK_TAB},
                       int{WXK_BACK}}) {
    SCOPED_TRACE(wx);
    const SXxxWxKey key = XxxWxKeyOf(wx, 0);
    // For 'A' the scan code 0x1E must lead back to 0x41; a scan code at odds with the keyboard
    // table fails here.
    EXPECT_EQ(MapVirtualKeyA(key.scan, MAPVK_VSC_TO_VK), key.vk);
  }
}

TEST(DesktopKeysTest, TypedCharactersBecomeWindows1252BytesAndOthersAQuestionMark) {
  struct Case {
    unsigned code;
    const char* text;
  };
  // An empty text means nothing is typed, unlike "?", which stands for a real character without a
  // byte. 0xD800 is a lone surrogate and 0x110000 lies one past Unicode's last code point.
  const Case cases[] = {{'a', "a"},          {0xE9, "\xE9"},   {0x20AC, "\x80"},  // the euro sign
                        {0x201C, "\x93"},    {0x4E2D, "?"},    {0x1F600, "?"},    // outside the code page
                        {0x0D, ""},          {0x08, ""},       {0x7F, ""},        // typed by the keys themselves
                        {0xD800, ""},        {0x110000, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(XxxWxTypedText(c.code), std::string(c.text));
  }
  // "aé" types WM_CHAR 0x61, then 0xE9.
  const std::string typed = XxxWxTypedText(U'a') + XxxWxTypedText(U'\u00E9');
  // Stops the test here on a wrong length, since the lines below index both bytes.
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(typed[0]), 0x61);
  // Where char is signed, 0xE9 would read as -23 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(typed[1]), 0xE9);
}

TEST(DesktopKeysTest, CtrlWithALetterTypesItsControlCharacter) {
  struct Case {
    int wx;
    unsigned char typed;
  };
  // A letter gives its place in the alphabet in either case, so 'z' is 26, 0x1A. Zero means no
  // control character: 27 is refused although '[' gives that value, and '@', '`' and '{' are
  // direct neighbours of the letter ranges.
  const Case cases[] = {{'a', 0x01}, {'A', 0x01}, {'z', 0x1A}, {'Z', 0x1A}, {'m', 0x0D}, {1, 0x01},
                        {26, 0x1A},  // the toolkit's own control code
                        {'[', 0x1B}, {'\\', 0x1C}, {']', 0x1D},
                        {'1', 0},    {' ', 0},    {27, 0},     {0, 0},      {'@', 0},  {'`', 0},  {'{', 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wx);
    EXPECT_EQ(XxxWxControlCharacter(c.wx), c.typed);
  }
}

}  // namespace
