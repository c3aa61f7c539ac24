/*
 * Pins the two-part name key to fixed numbers, then checks which differences between names it
 * keeps and how a hash map uses it. Names that differ only in letter case share a key and
 * therefore one map entry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/containers/XxxHashMap.h"
#include "gamedata/tables/NameKey.h"

namespace {

struct SKeyCase {
  const char* text;
  int length;
  DWORD first;
  DWORD second;
};

TEST(NameKeyTest, KnownKeys) {
  // The first part agrees with h * 31 + character over lower-case letters: (97 * 31 + 98) * 31 +
  // 99 = 96354 = 0x17862 for "abc". Length 3 cuts "abcdef" to that same key, and a negative length
  // counts as empty.
  const SKeyCase cases[] = {
      {"abc", 3, 0x00017862u, 0x32F6F16Fu},
      {"ABC", 3, 0x00017862u, 0x32F6F16Fu},
      {"a", 1, 97u, 0x2939BFBFu},
      {"", 0, 0u, 0xA4D6CF31u},
      {"abcdef", 3, 0x00017862u, 0x32F6F16Fu},
      {"abc", -4, 0u, 0xA4D6CF31u},
  };
  for (const SKeyCase& c : cases) {
    const SNameKey key = SNameKey::Compute(c.text, c.length);
    EXPECT_EQ(key.dwFirst, c.first) << c.text << " " << c.length;
    EXPECT_EQ(key.dwSecond, c.second) << c.text << " " << c.length;
  }
}

TEST(NameKeyTest, KeyIsTakenOverExactlyTheGivenCharacters) {
  // Slashes are not unified and the extension counts; only letter case is folded.
  EXPECT_NE(ResourceNameKey("gui\\menu.xml"), ResourceNameKey("gui/menu.xml"));
  EXPECT_NE(ResourceNameKey("gui\\menu.xml"), ResourceNameKey("gui\\menu"));
  EXPECT_EQ(ResourceNameKey("Gui\\Menu.XML"), ResourceNameKey("gui\\menu.xml"));
  EXPECT_EQ(ResourceNameKey(nullptr), SNameKey());
}

TEST(NameKeyTest, HighBytesIndexTheTableAsUnsignedAndCountSigned) {
  // 0xE9: signed value -23, table entry of 233.
  const char text[] = {static_cast<char>(0xE9), 0};
  const SNameKey key = ResourceNameKey(text, 1);
  EXPECT_EQ(key.dwFirst, static_cast<DWORD>(-23));
  // Table entry 233 of the reflected CRC-32 polynomial.
  DWORD crc = 233;
  // Works the entry out bit by bit, so the expected value does not come from the table under test.
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  EXPECT_EQ(key.dwSecond, (0xA4D6CF31u ^ 1u) * 3u + crc + static_cast<DWORD>(-23));
  // Every byte value gives a key without reading outside the table.
  for (int b = 1; b < 256; ++b) {
    const char one[] = {static_cast<char>(b), 0};
    (void)ResourceNameKey(one, 1);
  }
}

TEST(NameKeyTest, MapHashesByXorAndTreatsEqualKeysAsOneEntry) {
  const SNameKey key = ResourceNameKey("abc");
  EXPECT_EQ(SNameKeyTraits::Hash(key), 0x00017862u ^ 0x32F6F16Fu);
  CXxxHashMap<SNameKey, int, SNameKeyTraits> map;
  map.Set(ResourceNameKey("Textures\\Grass"), 1);
  // The same key as the line before, so 2 replaces 1 and the count stays at one.
  map.Set(ResourceNameKey("textures\\grass"), 2);
  EXPECT_EQ(map.GetCount(), 1);
  ASSERT_TRUE(map.Find(ResourceNameKey("TEXTURES\\GRASS")));
  EXPECT_EQ(map.Find(ResourceNameKey("TEXTURES\\GRASS")).Value(), 2);
  EXPECT_FALSE(map.Find(ResourceNameKey("textures/grass")));
}

}  // namespace
