// The interface's small utilities: heights of the GUI widths, rescaled
// child rectangles and UTF-8 decoding by RFC 3629.
#include <gtest/gtest.h>

#include <vector>

#include "game/interface/UiTextUtils.h"
#include "gui/GuiWindow.h"

namespace {

TEST(UiTextUtils, HeightForWidth) {
  const int cases[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1152, 0}, {0, 0}, {-800, 0}, {1281, 0}};
  for (const auto& c : cases) EXPECT_EQ(ui::GetHeightForWidth(c[0]), c[1]) << c[0];
}

TEST(UiTextUtils, RescaleChildrenCutsEachScaledEdgeAndKeepsTheWindow) {
  CGuiCustomWindow top("Top", SRect{0, 0, 1280, 1024});
  CGuiCustomWindow child("Child", SRect{3, 5, 9, 11});
  CGuiCustomWindow grandchild("Grandchild", SRect{1, 1, 3, 3});
  child.AddChild(&grandchild);
  top.AddChild(&child);
  ui::RescaleChildren(&top, 0.5f, 0.75f);
  EXPECT_EQ(top.GetObjectRect(), (SRect{0, 0, 1280, 1024}));
  EXPECT_EQ(child.GetObjectRect(), (SRect{1, 3, 4, 8}));      // 1.5, 3.75, 4.5, 8.25
  EXPECT_EQ(grandchild.GetObjectRect(), (SRect{0, 0, 1, 2}));  // 0.5, 0.75, 1.5, 2.25
  ui::RescaleChildren(nullptr, 2.0f, 2.0f);
  child.RemoveChild(&grandchild);
  top.RemoveChild(&child);
}

TEST(UiTextUtils, DecodeUtf8Char) {
  struct SCase {
    std::vector<unsigned char> bytes;  // a zero is added
    DWORD code;
    int length;
  };
  const SCase cases[] = {
      {{0x41}, 0x41, 1},
      {{0x7F}, 0x7F, 1},
      {{0xC3, 0xA9}, 0xE9, 2},
      {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},    // the last code point
      {{0xC3, 0x28}, 0, 0},                       // a second byte that continues nothing
      {{0xE2, 0x82}, 0, 0},                       // cut by the end of the text
      {{0x80}, 0, 0},                             // a continuation byte as lead
      {{0xFE}, 0, 0},
      {{0xFF}, 0, 0},
      {{0xC0, 0xAF}, 0, 0},                       // overlong "/"
      {{0xE0, 0x80, 0xAF}, 0, 0},                 // overlong
      {{0xF0, 0x80, 0x80, 0xAF}, 0, 0},           // overlong
      {{0xED, 0xA0, 0x80}, 0, 0},                 // a surrogate
      {{0xF4, 0x90, 0x80, 0x80}, 0, 0},           // one past U+10FFFF
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0, 0},     // the old 5-byte form
      {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 0, 0},  // the old 6-byte form
  };
  for (const SCase& c : cases) {
    std::vector<unsigned char> text = c.bytes;
    text.push_back(0);
    int length = -1;
    EXPECT_EQ(DecodeUtf8Char(text.data(), &length), c.code) << static_cast<int>(c.bytes[0]);
    EXPECT_EQ(length, c.length) << static_cast<int>(c.bytes[0]);
    EXPECT_EQ(IsUtf8CharStart(text.data()), c.length > 0);
  }
  int length = -1;
  EXPECT_EQ(DecodeUtf8Char(nullptr, &length), 0u);
  EXPECT_EQ(length, 0);
}

TEST(UiTextUtils, CacheKeepsTheCharacterOfItsPosition) {
  const unsigned char text[] = {0xE2, 0x82, 0xAC, 0x41, 0};
  CUtf8CharCache cache;
  int length = 0;
  EXPECT_EQ(cache.Get(text, &length), 0x20AC);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(cache.Get(text + 3, &length), 0x41);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(cache.Get(text + 1, &length), 0u);
  EXPECT_EQ(length, 0);
}

}  // namespace
