// The interface's saved-game entry against a fixture made by hand from its
// byte layout: what it reads into, the same bytes written back, a machine
// of another local player, and the counts and indices that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/gamefiles/UserInterfaceEntry.h"

namespace {

class CFixture {
 public:
  CFixture& Int(LONG v) { return Raw(&v, 4); }
  CFixture& Float(float v) { return Raw(&v, 4); }
  CFixture& Byte(BYTE v) { return Raw(&v, 1); }
  CFixture& Text(const char* text) { return Raw(text, std::strlen(text) + 1); }
  // kind, spare, slot, unique
  CFixture& Id(BYTE kind, WORD slot, DWORD unique) {
    Byte(kind).Byte(0);
    Raw(&slot, 2);
    return Raw(&unique, 4);
  }
  CFixture& EmptyGroup() {
    Int(0);
    for (int i = 0; i < 15; ++i) Id(0, 0, 0);
    return *this;
  }
  std::vector<BYTE> bytes;

 private:
  CFixture& Raw(const void* data, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
};

// The fields up to the player id: one quest with one objective, the
// message text, map 7, the camera and the played animation "Intro" twice.
CFixture Head(BYTE playerId) {
  CFixture f;
  f.Int(1).Text("q.main").Text("Hold the bridge").Text("Keep it until dawn").Int(1).Int(2);
  f.Int(1).Text("o.walls").Text("Repair the walls").Int(0);
  f.Text("Welcome\nto the north");
  f.Int(7).Float(1.5f).Float(-2.25f);
  f.Int(2).Text("Intro").Text("Intro");
  f.Byte(playerId);
  return f;
}

// The commander state: three selected units (current entry 1), the last
// twelve ids of the selection as they were in the group's storage, an
// active list of two, control group 2 with one unit, super group 0 of the
// control groups 2 and 5, super group 0 active.
void Commander(CFixture& f, LONG activeSuperGroup = 0, LONG superEntry = 5, LONG groupCount = 1, LONG current = 1) {
  f.Int(current);
  f.Int(3).Id(1, 10, 100).Id(1, 11, 101).Id(1, 12, 102);
  for (int i = 3; i < 15; ++i) f.Id(1, static_cast<WORD>(90 + i), 900u + i);
  f.EmptyGroup();
  f.Int(2).Id(1, 10, 100).Id(1, 11, 101);
  for (int g = 0; g < 10; ++g) {
    if (g != 2) {
      f.EmptyGroup();
      continue;
    }
    f.Int(groupCount).Id(1, 20, 200);
    for (int i = 1; i < 15; ++i) f.Id(0, 0, 0);
  }
  f.Int(2).Int(2).Int(superEntry);
  f.Int(0).Int(0).Int(0);
  f.Int(activeSuperGroup).Byte(activeSuperGroup != -1 ? 1 : 0);
}

TEST(UserInterfaceEntry, HandMadeFixtureReadsAndWritesBackTheSameBytes) {
  CFixture f = Head(3);
  Commander(f);
  SUiEntry entry;
  ASSERT_EQ(XxxReadUiEntry(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), 3, entry), 0u);
  ASSERT_EQ(entry.quests.size(), 1u);
  EXPECT_EQ(entry.quests[0].strKey, "q.main");
  EXPECT_EQ(entry.quests[0].strTitle, "Hold the bridge");
  EXPECT_EQ(entry.quests[0].strDescription, "Keep it until dawn");
  EXPECT_EQ(entry.quests[0].iState, 1);
  EXPECT_EQ(entry.quests[0].iType, 2);
  ASSERT_EQ(entry.quests[0].objectives.size(), 1u);
  EXPECT_EQ(entry.quests[0].objectives[0].strText, "Repair the walls");
  EXPECT_EQ(entry.strMessages, "Welcome\nto the north");
  EXPECT_EQ(entry.iMapId, 7);
  EXPECT_FLOAT_EQ(entry.fCameraX, 1.5f);
  EXPECT_FLOAT_EQ(entry.fCameraZ, -2.25f);
  EXPECT_EQ(entry.animations, (std::vector<std::string>{"Intro", "Intro"}));
  ASSERT_TRUE(entry.bHasCommander);
  const SUiEntryCommander& c = entry.commander;
  EXPECT_EQ(c.iCurrent, 1);
  EXPECT_EQ(c.selection.iCount, 3);
  EXPECT_EQ(c.selection.aIds[2].dwUnique, 102u);
  EXPECT_EQ(c.selection.aIds[14].wSlot, 104);
  EXPECT_EQ(c.activeList.size(), 2u);
  EXPECT_EQ(c.groups[2].iCount, 1);
  EXPECT_EQ(c.groups[2].aIds[0].wSlot, 20);
  EXPECT_EQ(c.superGroups[0], (std::vector<LONG>{2, 5}));
  EXPECT_EQ(c.iActiveSuperGroup, 0);
  EXPECT_EQ(c.ucSuperGroupActive, 1);
  EXPECT_EQ(XxxWriteUiEntry(entry), f.bytes);
  // A selection of three units takes its count and fifteen ids.
  const std::size_t selectionAt = Head(3).bytes.size() + 4;
  LONG count = 0;
  std::memcpy(&count, f.bytes.data() + selectionAt, 4);
  EXPECT_EQ(count, 3);
  const std::size_t groups = 12 * kUiEntryGroupBytes;
  EXPECT_EQ(f.bytes.size(), Head(3).bytes.size() + 4 + groups + 4 + 2 * 8 + (4 + 2 * 4) + 3 * 4 + 4 + 1);
}

TEST(UserInterfaceEntry, AnotherLocalPlayerRestoresAllButTheCommander) {
  CFixture f = Head(3);
  Commander(f);
  SUiEntry entry;
  ASSERT_EQ(XxxReadUiEntry(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), 4, entry), 0u);
  EXPECT_FALSE(entry.bHasCommander);
  EXPECT_EQ(entry.quests.size(), 1u);
  EXPECT_EQ(entry.iMapId, 7);
  EXPECT_EQ(entry.animations.size(), 2u);
  // Without the commander state a writer of another player stops there.
  const CFixture head = Head(4);
  ASSERT_EQ(XxxReadUiEntry(head.bytes.data(), static_cast<DWORD>(head.bytes.size()), 3, entry), 0u);
  EXPECT_EQ(XxxWriteUiEntry(entry), head.bytes);
}

TEST(UserInterfaceEntry, PlayedAnimationsAreRestoredOnce) {
  std::vector<std::string> played = {"Outro"};
  XxxMergePlayedAnimations(played, {"Intro", "Intro", "Outro", "intro"});
  EXPECT_EQ(played, (std::vector<std::string>{"Outro", "Intro", "intro"}));
}

TEST(UserInterfaceEntry, CountsAndIndicesOutOfRangeAreRefusedAndNothingChanges) {
  struct SCase {
    const char* name;
    LONG active;
    LONG superEntry;
    LONG groupCount;
    LONG current;
    DWORD code;
  };
  const SCase cases[] = {
      {"as made", 0, 5, 1, 1, 0},
      {"no active super group", -1, 5, 1, 1, 0},
      {"active super group 3", 3, 5, 1, 1, 0},
      {"active super group 4", 4, 5, 1, 1, 0x80048811u},
      {"active super group -2", -2, 5, 1, 1, 0x80048811u},
      {"super-group entry 9", 0, 9, 1, 1, 0},
      {"super-group entry 10", 0, 10, 1, 1, 0x80048811u},
      {"super-group entry -1", 0, -1, 1, 1, 0x80048811u},
      {"group of 15", 0, 5, 15, 1, 0},
      {"group of 16", 0, 5, 16, 1, 0x80048811u},
      {"current entry 2 of 3", 0, 5, 1, 2, 0},
      {"current entry 3 of 3", 0, 5, 1, 3, 0x80048811u},
      {"current entry -1", 0, 5, 1, -1, 0x80048811u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFixture f = Head(0);
    Commander(f, c.active, c.superEntry, c.groupCount, c.current);
    SUiEntry entry;
    entry.iMapId = 99;
    EXPECT_EQ(XxxReadUiEntry(f.bytes.data(), static_cast<DWORD>(f.bytes.size()), 0, entry), c.code);
    if (c.code != 0) { EXPECT_EQ(entry.iMapId, 99); }
  }
}

TEST(UserInterfaceEntry, ListsLongerThanTheBytesAndCutEntriesAreRefused) {
  CFixture f = Head(0);
  Commander(f);
  // Every cut of the whole entry ends early.
  for (std::size_t cut = 0; cut < f.bytes.size(); ++cut) {
    SUiEntry entry;
    const DWORD code = XxxReadUiEntry(f.bytes.data(), static_cast<DWORD>(cut), 0, entry);
    EXPECT_TRUE(code == 0x80048005u || code == 0x80048811u) << cut << " " << std::hex << code;
  }
  struct SCase {
    const char* name;
    CFixture bytes;
  };
  const SCase cases[] = {
      {"a quest count past the bytes", CFixture().Int(1000000)},
      {"a negative quest count", CFixture().Int(-1)},
      {"an animation count past the bytes", CFixture().Int(0).Text("").Int(0).Float(0).Float(0).Int(0x7FFFFFFF)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SUiEntry entry;
    EXPECT_EQ(XxxReadUiEntry(c.bytes.bytes.data(), static_cast<DWORD>(c.bytes.bytes.size()), 0, entry), 0x80048811u);
  }
}

}  // namespace
