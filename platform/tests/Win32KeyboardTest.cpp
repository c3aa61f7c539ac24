/*
 * Pins the keyboard calls to literal results: scan codes to key names, characters to a key with
 * its shift state, and virtual keys to scan codes and back. The tests share no state; KeyName
 * wraps the name call and checks its returned length on every use.
 */
#include "platform/win32/Win32Keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The key code moves up 16 bits, to where a key message's lParam carries the scan code; 256 lands
// on bit 24, the extended flag. size must not exceed the 64 bytes of the buffer, whose starting
// text makes the length check fail if nothing is written.
std::string KeyName(UINT keyCode, int size = 32) {
  char buffer[64] = "unchanged";
  const int n = GetKeyNameTextA(static_cast<LONG>(keyCode << 16), buffer, size);
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

}  // namespace

TEST(Win32Keyboard, KeyNamesByScanCodeAndExtendedFlag) {
  struct Case {
    UINT keyCode;
    const char* name;
  } cases[] = {
      {1, "Esc"},           {16, "Q"},           {29, "Ctrl"},        {42, "Shift"},
      {54, "Right Shift"},  {57, "Space"},       {88, "F12"},         {256 + 29, "Right Ctrl"},
      {256 + 28, "Num Enter"}, {256 + 72, "Up"}, {256 + 83, "Delete"}, {0, ""},
      {0x55, ""},           {0x7F, ""},
      // An extended code without a name of its own answers the plain key's.
      {256 + 16, "Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.keyCode), c.name) << c.keyCode;
}

TEST(Win32Keyboard, KeyNameIsCutToTheBuffer) {
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(KeyName(54, 6), "Right");
  EXPECT_EQ(KeyName(54, 1), "");
  EXPECT_EQ(GetKeyNameTextA(54 << 16, nullptr, 10), 0);
}

TEST(Win32Keyboard, VkKeyScanGivesKeyAndShiftState) {
  EXPECT_EQ(VkKeyScanA('q'), 'Q');
  // The high byte is the shift state, 1 for Shift, and the low byte the virtual key.
  EXPECT_EQ(VkKeyScanA('Q'), 0x100 | 'Q');
  EXPECT_EQ(VkKeyScanA('1'), '1');
  EXPECT_EQ(VkKeyScanA('!'), 0x100 | '1');
  EXPECT_EQ(VkKeyScanA(' '), static_cast<SHORT>(VK_SPACE));
  EXPECT_EQ(VkKeyScanA('~'), 0x100 | 0xC0);
  EXPECT_EQ(VkKeyScanA('\0'), -1);
  EXPECT_EQ(VkKeyScanA(static_cast<CHAR>(0xE9)), -1);
}

TEST(Win32Keyboard, MapVirtualKeyBetweenKeysScanCodesAndCharacters) {
  EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_VSC), 16u);
  EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC), 42u);
  EXPECT_EQ(MapVirtualKeyA(VK_RSHIFT, MAPVK_VK_TO_VSC), 54u);
  EXPECT_EQ(MapVirtualKeyA(VK_UP, MAPVK_VK_TO_VSC), 72u);
  EXPECT_EQ(MapVirtualKeyA(0xFF, MAPVK_VK_TO_VSC), 0u);
  EXPECT_EQ(MapVirtualKeyA(54, MAPVK_VSC_TO_VK), VK_SHIFT);
  // The _EX form tells left from right; the plain one above gives the common key.
  EXPECT_EQ(MapVirtualKeyA(54, MAPVK_VSC_TO_VK_EX), VK_RSHIFT);
  EXPECT_EQ(MapVirtualKeyA(0xE01D, MAPVK_VSC_TO_VK_EX), VK_RCONTROL);
  EXPECT_EQ(MapVirtualKeyA(0x1234, MAPVK_VSC_TO_VK), 0u);
  EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_CHAR), static_cast<UINT>('Q'));
  EXPECT_EQ(MapVirtualKeyA(0xBD, MAPVK_VK_TO_CHAR), static_cast<UINT>('-'));
  EXPECT_EQ(MapVirtualKeyA('Q', 9), 0u);
  // Every key the scan-code map knows maps back to its own scan code.
  for (UINT scan = 1; scan < 0x59; ++scan) {
    const UINT vk = MapVirtualKeyA(scan, MAPVK_VSC_TO_VK_EX);
    // Zero means no key has this scan code, so there is nothing to map back.
    if (vk == 0 || vk == VK_SNAPSHOT) continue;
    EXPECT_EQ(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC), scan) << scan;
  }
}
