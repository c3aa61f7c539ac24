// The settings archive from hand-made bytes of the chunk layout, and the
// registry value that holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "platform/tests/TempFolderEnvironment.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A data item with a 1- or 2-byte identifier and a 1- or 2-byte size.
Bytes Item(unsigned id, const Bytes& data) {
  // The low two bits of the first byte give the kind: 0 here, 1 for a block, 2 for an end marker.
  // Bits 2 and 3 give the identifier width and bits 4 and 5 the size width, so 0x04 means a 2-byte
  // identifier and 0x10 a 2-byte size. Multi-byte fields go low byte first.
  Bytes out;
  // Identifier 400 becomes 0x90, 0x01. This form has a single size byte, so its data must stay
  // below 256 bytes.
  if (id > 255) {
    out = {0x04, static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
           static_cast<unsigned char>(data.size())};
  } else if (data.size() < 256) {
    out = {0x00, static_cast<unsigned char>(id), static_cast<unsigned char>(data.size())};
  } else {
    out = {0x10, static_cast<unsigned char>(id), static_cast<unsigned char>(data.size()),
           static_cast<unsigned char>(data.size() >> 8)};
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
Bytes Block(unsigned id, const Bytes& content) {
  // The size counts the end marker pushed after the content. Item(10, {25}) is 4 bytes, so the
  // block around it states 5. The size field is 4 bytes wide with its upper two fixed at zero, so
  // content must stay below 65535 bytes.
  std::size_t size = content.size() + 1;
  Bytes out = {0x31, static_cast<unsigned char>(id), static_cast<unsigned char>(size),
               static_cast<unsigned char>(size >> 8), 0, 0};
  out.insert(out.end(), content.begin(), content.end());
  out.push_back(0x02);
  return out;
}
Bytes Archive(std::initializer_list<Bytes> items) {
  // Eight header bytes come first, then the items, then one end marker for the top level. Unlike a
  // block, the top level states no size.
  Bytes out = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
  out.push_back(0x02);
  return out;
}
// Joins items in reading order, which matters for repeated identifiers. The left side is taken by
// value, so the operands of a chain stay unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test a registry and home of its own and settings at their defaults, since the
// settings are globals shared by the whole process.
class EditorSettingsArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: both variables below are built from the folder it makes.
    environment_.Start("vorna-edarc", {"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", (environment_.Folder() + "/config").c_str(), 1);
    setenv("HOME", environment_.Folder().c_str(), 1);
    RegSetMachineWritable(FALSE);
    EditorSettingsDefaults();
  }
  void TearDown() override {
    // Reading an archive also changes the undo limits (one test leaves 25 there), so they are put
    // back here.
    g_UndoLimits = SUndoLimits{};
    environment_.Finish();
  }
  void StoreSettings(DWORD type, const Bytes& bytes) {
    HKEY key = nullptr;
    // A failed ASSERT leaves this helper but not the calling test, which then goes on without a
    // stored value.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              LSTATUS(ERROR_SUCCESS));
    RegSetValueExA(key, "Settings", 0, type, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(key);
  }
  CTempFolderEnvironment environment_;
};

TEST_F(EditorSettingsArchiveTest, NoRegistryGivesTheDefaults) {
  EditorLoadSettings();
  EXPECT_EQ(g_EditorPlacement.rcNormalPosition.right - g_EditorPlacement.rcNormalPosition.left, 620);
  EXPECT_EQ(g_EditorPlacement.rcNormalPosition.bottom - g_EditorPlacement.rcNormalPosition.top, 450);
  // A setting is addressed by its path of identifiers: two for an item directly in a top-level
  // block, three for one in a nested block.
  for (std::uint32_t bar : {10u, 20u, 30u, 40u}) EXPECT_EQ(EditorSetting(10, 20, bar)->number, 1u);
  EXPECT_EQ(EditorSetting(30, 10)->number, 100u);
  EXPECT_EQ(g_UndoLimits.maxActions, 100u);
  EXPECT_EQ(EditorSetting(30, 41)->number, 3u);
  EXPECT_EQ(EditorSetting(10, 190)->number, 101567u);
  EXPECT_FLOAT_EQ(EditorSettingFloat(EditorSetting(20, 60, 160)), 0.6f);
  EXPECT_EQ(EditorSetting(40, 10, 5)->number, 1u);
}

TEST_F(EditorSettingsArchiveTest, HandWrittenBlobReadsItsTags) {
  // Item 99 and block 77 are not looked up below. Item 99 stands before block 20, so the reader
  // has to step over it by its size to reach the values there.
  Bytes blob = Archive({Block(30, Item(10, {25}) + Item(41, {1}) + Item(99, {7, 7})),
                        Block(20, Block(110, Item(20, {12}) + Item(25, {1}))), Block(77, Item(1, {1}))});
  StoreSettings(REG_NONE, blob);
  EditorLoadSettings();
  EXPECT_EQ(EditorSetting(30, 10)->number, 25u);
  EXPECT_EQ(g_UndoLimits.maxActions, 25u);
  EXPECT_EQ(EditorSetting(30, 41)->number, 1u);
  EXPECT_EQ(EditorSetting(20, 110, 20)->number, 0u);  // above 11 reads as 0
  EXPECT_EQ(EditorSetting(20, 110, 25)->number, 1u);
  // The blob has no item 30 in block 30, so that row keeps its default.
  EXPECT_EQ(EditorSetting(30, 30)->number, 60000u);
}

TEST_F(EditorSettingsArchiveTest, WidthsThatDoNotFitTheirRows) {
  // One byte short of the 44 that a WINDOWPLACEMENT takes.
  Bytes placement(43, 0);
  std::string longText(200, 'k');
  Bytes text(longText.begin(), longText.end());
  text.push_back(0);
  // A wrong width costs just that item and the read still succeeds. The 4-byte 1 for item 40 and
  // the 1-byte 5 for item 30 are not taken, while item 10, last in its block, still arrives as 9.
  Bytes blob = Archive({Block(10, Item(10, placement) + Item(40, {1, 0, 0, 0})),
                        Block(30, Item(30, {5}) + Item(70, text) + Item(10, {9}))});
  ASSERT_TRUE(EditorReadSettingsArchive(blob.data(), blob.size()));
  EXPECT_EQ(g_EditorPlacement.showCmd, 3u);  // the default placement
  EXPECT_EQ(EditorSetting(10, 40)->number, 0u);
  EXPECT_EQ(EditorSetting(30, 30)->number, 60000u);
  // Text that is too long is cut rather than refused: 200 characters come back as 127.
  EXPECT_EQ(EditorSetting(30, 70)->text, std::string(127, 'k'));
  EXPECT_EQ(EditorSetting(30, 10)->number, 9u);
}

TEST_F(EditorSettingsArchiveTest, StoredPlacementMinimisedAndSmallComesBackNormal) {
  WINDOWPLACEMENT stored = {};
  stored.length = 44;
  stored.showCmd = SW_SHOWMINIMIZED;
  // 200 by 100 is below the smallest window of 620 by 450. The top left corner stays at 100, 100,
  // so right becomes 100 + 620 = 720 and bottom 100 + 450 = 550.
  stored.rcNormalPosition = {100, 100, 300, 200};
  const auto* raw = reinterpret_cast<const unsigned char*>(&stored);
  Bytes blob = Archive({Block(10, Item(10, Bytes(raw, raw + sizeof(stored))))});
  ASSERT_TRUE(EditorReadSettingsArchive(blob.data(), blob.size()));
  EXPECT_EQ(g_EditorPlacement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(g_EditorPlacement.rcNormalPosition.right, 720);
  EXPECT_EQ(g_EditorPlacement.rcNormalPosition.bottom, 550);
}

TEST_F(EditorSettingsArchiveTest, StoredPlacementAtTheCoordinateLimitMovesBackToFitTheSmallestWindow) {
  // Widening to 620 by 450 must not overflow a LONG. From a left of kMax - 619 the right edge
  // would be kMax + 1, so left has to move back to kMax - 620 before the width is added.
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  struct SCase {
    LONG left, top;
    LONG wantLeft, wantTop;
  } cases[] = {
      {kMax, kMax, kMax - 620, kMax - 450},
      {kMax - 620, kMax - 450, kMax - 620, kMax - 450},  // at the limit: kept
      {kMax - 619, kMax - 449, kMax - 620, kMax - 450},  // one past it
  };
  for (const SCase& c : cases) {
    WINDOWPLACEMENT stored = {};
    stored.length = 44;
    stored.showCmd = SW_SHOWNORMAL;
    // An empty rectangle, so the smallest size applies in every case and right and bottom end
    // exactly at kMax.
    stored.rcNormalPosition = {c.left, c.top, c.left, c.top};
    const auto* raw = reinterpret_cast<const unsigned char*>(&stored);
    Bytes blob = Archive({Block(10, Item(10, Bytes(raw, raw + sizeof(stored))))});
    ASSERT_TRUE(EditorReadSettingsArchive(blob.data(), blob.size()));
    const RECT& rect = g_EditorPlacement.rcNormalPosition;
    EXPECT_EQ(rect.left, c.wantLeft) << c.left;
    EXPECT_EQ(rect.top, c.wantTop) << c.top;
    EXPECT_EQ(rect.right, kMax) << c.left;
    EXPECT_EQ(rect.bottom, kMax) << c.top;
  }
}

TEST_F(EditorSettingsArchiveTest, DamagedBlobLeavesTheDefaults) {
  // This is 20 bytes long. Cutting 4 removes both end markers and the item's size and value,
  // leaving 2 bytes where the block states 5.
  Bytes good = Archive({Block(30, Item(10, {25}))});
  struct SCase {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"cut short", Bytes(good.begin(), good.end() - 4)},
      {"not an archive", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"block size past the end", Archive({Bytes{0x31, 30, 0xFF, 0xFF, 0, 0}})},
      {"header type 3", Archive({Bytes{0x03, 1, 1, 1}})},
  };
  for (const SCase& c : cases) {
    // Set to neither the default nor the stored 25, so the 100 expected below shows that a failed
    // read puts the defaults back instead of keeping the earlier value.
    EditorSetting(30, 10)->number = 5;
    EXPECT_FALSE(EditorReadSettingsArchive(c.bytes.data(), c.bytes.size())) << c.name;
    EXPECT_EQ(EditorSetting(30, 10)->number, 100u) << c.name;
  }
}

TEST_F(EditorSettingsArchiveTest, ListsRepeatedAndPacked) {
  // Two list forms: item 75 repeats with one 4-byte element each time, while item 410 packs two
  // elements into 8 bytes. Item 400 has no data, and the 3 bytes of item 420 do not make up an
  // element, so both lists end up empty.
  Bytes blob = Archive({Block(20, Block(70, Item(75, {1, 0, 0, 0}) + Item(75, {2, 0, 0, 0}) + Item(75, {3, 0}))),
                        Block(30, Item(400, {}) + Item(410, {5, 0, 0, 0, 6, 0, 0, 0}) + Item(420, {1, 2, 3}))});
  ASSERT_TRUE(EditorReadSettingsArchive(blob.data(), blob.size()));
  EXPECT_EQ(EditorSetting(20, 70, 75)->list, (std::vector<std::uint32_t>{1, 2}));  // the 2-byte element skipped
  EXPECT_EQ(EditorSetting(30, 410)->list, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_TRUE(EditorSetting(30, 420)->list.empty());
  Bytes written = EditorWriteSettingsArchive();
  // Clears the lists before the second read, so what is found afterwards comes from the written
  // bytes.
  EditorSettingsDefaults();
  ASSERT_TRUE(EditorReadSettingsArchive(written.data(), written.size()));
  EXPECT_EQ(EditorSetting(30, 410)->list, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(EditorSetting(20, 70, 75)->list, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(EditorSetting(30, 400)->list.empty());
}

// The terminating zero is part of the data, so "Pan" is stored as 4 bytes.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text) + 1); }

TEST_F(EditorSettingsArchiveTest, StoredKeyBindings) {
  SEditorKeyBinding table[] = {{"Zoom", 0, 'Z', 9, 9}, {"Pan", 4, 'P', 9, 9}, {"Rotate", 0, 'R', 9, 9}};
  EditorSetKeyBindingTable(table, 3);
  // With nothing stored yet, the load leaves the table's own bindings in place.
  EditorLoadSettings();
  EXPECT_EQ(table[1].modifiers, 4);
  EXPECT_EQ(table[1].key, unsigned('P'));
  // Pan asks for plain Z, which Zoom in an earlier row already holds, so Pan ends up unbound. Gone
  // matches no row and changes nothing. Rotate moves to T, which is free.
  Bytes blob = Archive({Block(30, Block(80, Item(10, Text("Pan")) + Item(20, {0}) + Item(30, {'Z', 0, 0, 0})) +
                                      Block(80, Item(10, Text("Gone")) + Item(30, {'Q', 0, 0, 0})) +
                                      Block(80, Item(10, Text("Rotate")) + Item(30, {'T', 0, 0, 0})))});
  StoreSettings(REG_NONE, blob);
  EditorLoadSettings();
  EXPECT_EQ(table[0].key, unsigned('Z'));
  EXPECT_EQ(table[1].key, 0u);  // collides with the earlier binding and loses
  EXPECT_EQ(table[1].modifiers, 0);
  EXPECT_EQ(table[2].key, unsigned('T'));
  Bytes written = EditorWriteSettingsArchive();
  EditorSettingsDefaults();
  ASSERT_TRUE(EditorReadSettingsArchive(written.data(), written.size()));
  EXPECT_EQ(table[2].key, unsigned('T'));
  // Loads write through to the rows of this local array, so the table is withdrawn before the
  // array goes out of scope.
  EditorSetKeyBindingTable(nullptr, 0);
}

TEST_F(EditorSettingsArchiveTest, SettingsOfAnotherTypeAreIgnored) {
  // The bytes are a valid archive and would give 25; the registry type alone makes the load pass
  // them over.
  StoreSettings(REG_SZ, Archive({Block(30, Item(10, {25}))}));
  EditorLoadSettings();
  EXPECT_EQ(EditorSetting(30, 10)->number, 100u);
}

TEST_F(EditorSettingsArchiveTest, SaveAndLoadRoundTripWithoutTheMachineKey) {
  EditorSetting(30, 10)->number = 42;
  EditorSetting(30, 195)->text = "C:\\maps\\import.map";
  // The row holds the bits of a float: 0x3F000000 is 0.5.
  EditorSetting(40, 20, 80)->number = 0x3F000000u;
  g_RecentFiles[0][0] = '\0';
  AddRecentFile("last.scn", "maps");
  // Taken before the save, then compared byte for byte with an archive written after the load,
  // which also covers settings not checked one by one.
  Bytes first = EditorWriteSettingsArchive();
  EditorSaveSettings();
  EditorSettingsDefaults();
  EditorLoadSettings();
  EXPECT_EQ(EditorSetting(30, 10)->number, 42u);
  EXPECT_EQ(EditorSetting(30, 195)->text, "C:\\maps\\import.map");
  EXPECT_FLOAT_EQ(EditorSettingFloat(EditorSetting(40, 20, 80)), 0.5f);
  EXPECT_STREQ(g_RecentFiles[0], "maps\\last.scn");
  EXPECT_EQ(EditorWriteSettingsArchive(), first);
  // SetUp turned machine-wide writes off, so the save must succeed for the user without this key
  // coming into being.
  HKEY machine = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEditorGameRegistryKey, 0, KEY_READ, &machine), LSTATUS(ERROR_SUCCESS));
}

}  // namespace
