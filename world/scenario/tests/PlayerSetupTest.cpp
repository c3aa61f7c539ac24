/*
 * Checks how player slots, forces and changed entity types are read from and written to a chunk
 * stream by ReadPlayerSetup and WritePlayerSetup. The base fixture works on the global player
 * records and a table over them; the flags passed to a read decide which parts are applied. Two
 * derived fixtures add a global type table, from which InitPlayerEntityTypes makes player 0's own
 * copy: one for type changes, one for weapons disabled through chain texts. Player blocks have no
 * slot number and are matched by position, and forces stand before the players that refer to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/RaceTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"

namespace {

using namespace scenario_bytes;

// Fresh player records (slots 0 .. 14) and a table over them.
class PlayerSetupTest : public ::testing::Test {
 protected:
  // The records are global, so they are reset before the test as well as after it. Races are
  // stored by id and kept by list position: id 100 is race 0, id 101 is race 1.
  void SetUp() override {
    ResetPlayerRecords();
    m_Races.Add(SRace{"Human", 100});
    m_Races.Add(SRace{"Beast", 101});
  }
  // The player's type tables hang on the records, so they are released before the records are
  // reset. The global table is detached here because a derived fixture's type list, which it
  // points to, is destroyed after TearDown.
  void TearDown() override {
    ReleasePlayerEntityTypes();
    ResetPlayerRecords();
    SetGlobalEntityTypes(nullptr, 0);
  }

  // The flags select what is applied: names and slot types, the set-up, or the type changes. The
  // option pointer may be left null when a test does not need the scenario option.
  DWORD Read(const ChunkBytes& bytes, DWORD flags, BYTE* option = nullptr) {
    return ReadPlayerSetup(option, bytes.data(), static_cast<DWORD>(bytes.size()), m_Table, flags);
  }

  SPlayerRecord* m_pRecords = g_aPlayerRecords;
  CRaceTable m_Races;
  // A fresh table already holds one force, which tests use as forces[0] without adding it.
  SPlayerSetupTable m_Table{g_aPlayerRecords};
};

// The ids of the top-level items and of the first player block's leaves.
struct SWrittenIds {
  std::vector<DWORD> top;
  std::vector<DWORD> firstPlayer;
};

// Lists the ids without looking at payloads. Only the first player block is entered; the later
// ones show up in the top list alone.
SWrittenIds SetupIdsOf(const std::vector<BYTE>& bytes) {
  SWrittenIds ids;
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  EXPECT_FALSE(ar.ReadHeader());
  DWORD size = 0;
  bool first = true;
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    ids.top.push_back(id);
    if (id == kPlayerSetupPlayer && first) {
      first = false;
      DWORD inner = 0;
      while (DWORD leaf = ar.ReadChunkHeader(&inner)) {
        ids.firstPlayer.push_back(leaf);
        ar.SkipChunk();
      }
      // The inner loop has read the block to its end, so the SkipChunk below must be bypassed for
      // it.
      continue;
    }
    ar.SkipChunk();
  }
  return ids;
}

std::size_t CountSetupIds(const std::vector<DWORD>& ids, DWORD id) {
  std::size_t n = 0;
  for (DWORD i : ids) n += i == id ? 1 : 0;
  return n;
}

TEST_F(PlayerSetupTest, HandMadeBlockFillsOptionsForceAndSlot) {
  m_Table.pRaces = &m_Races;
  m_Table.iColorCount = 8;
  // Leaf 5 is the scenario option and goes to the caller, 6 and 4 are the table's two options. The
  // force comes before the player, whose leaf 39 refers to it by position 0.
  const ChunkBytes bytes = ChunkStream({
      ChunkLeaf(5, {7}),
      ChunkLeaf(6, {1}),
      ChunkLeaf(4, {0}),
      ChunkBlock(7, {ChunkText(10, "Red"), ChunkValue<DWORD>(20, 2), ChunkValue<DWORD>(30, 0), ChunkValue<DWORD>(40, 9),
                     ChunkValue<DWORD>(50, 1), ChunkValue<DWORD>(60, 3)}),
      ChunkBlock(
          10, {ChunkText(10, "Ann"), ChunkValue<DWORD>(25, 3), ChunkValue<DWORD>(30, 101),
               ChunkValue<DWORD>(31, 0xFFFFFFFE), ChunkValue<DWORD>(32, 5), ChunkLeaf(33, {0}), ChunkLeaf(34, {0}),
               ChunkLeaf(29, {0}), ChunkLeaf(36, {9}), ChunkLeaf(37, {8}), ChunkLeaf(38, {7}), ChunkValue<DWORD>(39, 0),
               ChunkValue<DWORD>(35, 11), ChunkValue<DWORD>(35, 12)}),
  });
  BYTE option = 0;
  // Both flags are needed here: the names flag fills the display name and slot type of the record,
  // the set-up flag fills its setup part.
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyNames | kPlayerSetupApplySetup, &option), XXX_OK);
  EXPECT_EQ(option, 7);
  EXPECT_EQ(m_Table.ucFirstOption, 1);
  EXPECT_EQ(m_Table.ucSecondOption, 0);
  ASSERT_EQ(m_Table.forces.size(), 1u);
  const CScenarioForce& force = m_Table.forces[0];
  EXPECT_STREQ(force.m_strName, "Red");
  // Mode 2 turns value 0 into 3; mode 1 turns value 3 into 0.
  EXPECT_EQ(force.GetFirstMode(), 2u);
  EXPECT_EQ(force.GetFirstValue(), 3u);
  EXPECT_EQ(force.GetPlainValue(), 9u);
  EXPECT_EQ(force.GetSecondValue(), 0u);
  const SPlayerSetup& setup = m_pRecords[0].setup;
  EXPECT_STREQ(setup.szName, "Ann");
  EXPECT_STREQ(m_pRecords[0].strDisplayName, "Ann");
  EXPECT_EQ(setup.dwType, kPlayerTypeSkirmishAI);
  EXPECT_EQ(m_pRecords[0].dwSlotType, kPlayerTypeSkirmishAI);
  // Race id 101 was looked up in the list and became position 1.
  EXPECT_EQ(setup.iRace, 1);
  // The stored 0xFFFFFFFE is -2 when read as a signed number.
  EXPECT_EQ(setup.iAIScript, kPlayerAIScriptCustom);
  EXPECT_EQ(setup.iColor, 5);
  EXPECT_EQ(setup.ucFirstFlag, 0);
  EXPECT_EQ(setup.ucSecondFlag, 0);
  EXPECT_EQ(setup.aucAIParams[0], 9);
  EXPECT_EQ(setup.aucAIParams[2], 7);
  EXPECT_EQ(setup.iForce, 0);
  // Leaf 35 is repeated, and its values fill the array in stream order; entries without a leaf
  // stay 0.
  EXPECT_EQ(setup.adwSlotValues[0], 11u);
  EXPECT_EQ(setup.adwSlotValues[1], 12u);
  EXPECT_EQ(setup.adwSlotValues[2], 0u);
}

TEST_F(PlayerSetupTest, WriterWritesTwelvePlayersAfterOptionsAndForces) {
  m_Table.forces.resize(2);
  const SWrittenIds ids = SetupIdsOf(WritePlayerSetup(nullptr, m_Table, 0));
  // Three options, then one block 7 for each of the two forces, then the players: 3 + 2 + 12 = 17
  // items. Forces have to come first so that a reader can check a player's force position.
  const std::vector<DWORD> head(ids.top.begin(), ids.top.begin() + 5);
  EXPECT_EQ(head, (std::vector<DWORD>{5, 6, 4, 7, 7}));
  EXPECT_EQ(CountSetupIds(ids.top, kPlayerSetupPlayer), 12u);
  EXPECT_EQ(ids.top.size(), 17u);
}

TEST_F(PlayerSetupTest, ReadsFourteenPlayerBlocksAndSkipsTheFifteenth) {
  std::vector<ChunkBytes> items;
  // Slot n carries the value 100 + n, so a block that landed in the wrong slot would be noticed.
  for (DWORD slot = 0; slot < 15; ++slot) items.push_back(ChunkBlock(10, {ChunkValue<DWORD>(35, 100 + slot)}));
  // A marker value in the slot after the last one filled; if the fifteenth block were read, 114
  // would replace it.
  m_pRecords[14].setup.adwSlotValues[0] = 5;
  ASSERT_EQ(Read(ChunkStream(items), kPlayerSetupApplySetup), XXX_OK);
  EXPECT_EQ(m_pRecords[0].setup.adwSlotValues[0], 100u);
  EXPECT_EQ(m_pRecords[13].setup.adwSlotValues[0], 113u);
  EXPECT_EQ(m_pRecords[14].setup.adwSlotValues[0], 5u);
}

TEST_F(PlayerSetupTest, ThirteenthSlotValueIsSkipped) {
  ChunkBytes player = {};
  std::vector<ChunkBytes> leaves;
  ChunkBytes body;
  // One value more than the twelve the array holds. The thirteenth must be passed over and not
  // written behind the array.
  for (DWORD i = 0; i < 13; ++i) {
    const ChunkBytes leaf = ChunkValue<DWORD>(35, i + 1);
    body.insert(body.end(), leaf.begin(), leaf.end());
  }
  body.push_back(0x02);
  // The block is put together by hand: type byte 0x31, id 10 and a 4-byte size, low byte first.
  // The body is 13 leaves of 7 bytes and the end marker, 92 bytes, so one size byte is enough.
  ChunkBytes block{0x31, 10, static_cast<BYTE>(body.size()), 0, 0, 0};
  block.insert(block.end(), body.begin(), body.end());
  ASSERT_EQ(Read(ChunkStream({block}), kPlayerSetupApplySetup), XXX_OK);
  EXPECT_EQ(m_pRecords[0].setup.adwSlotValues[11], 12u);
}

TEST_F(PlayerSetupTest, HumanTypesOfTheNeutralSlotsBecomeComputerPlayers) {
  struct SCase {
    int slot;
    DWORD stored;
    DWORD expected;
  };
  // In slots 12 and 13 the types 2 and 7 turn into 3, while 3 and 6 stay as stored. Slot 11 is an
  // ordinary slot and keeps even 2 and 7.
  const SCase cases[] = {{11, 2, 2}, {12, 2, 3}, {13, 7, 3}, {12, 6, 6}, {13, 3, 3}, {11, 7, 7}};
  for (const SCase& c : cases) {
    ResetPlayerRecords();
    // The slot is the number of player blocks before this one, so empty blocks fill the places in
    // front. They must count even though they hold no leaf.
    std::vector<ChunkBytes> items(static_cast<std::size_t>(c.slot), ChunkBlock(10, {}));
    items.push_back(ChunkBlock(10, {ChunkValue<DWORD>(25, c.stored)}));
    ASSERT_EQ(Read(ChunkStream(items), kPlayerSetupApplyNames | kPlayerSetupApplySetup), XXX_OK);
    EXPECT_EQ(m_pRecords[c.slot].setup.dwType, c.expected) << "slot " << c.slot << " type " << c.stored;
    EXPECT_EQ(m_pRecords[c.slot].dwSlotType, c.expected) << "slot " << c.slot << " type " << c.stored;
  }
}

TEST_F(PlayerSetupTest, SlotTypeZeroMakesTheRecordInvalidAndCountsOnlyPlayers) {
  const ChunkBytes bytes =
      ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(25, 0)}), ChunkBlock(10, {ChunkValue<DWORD>(25, 6)})});
  // With the names flag alone, the slot type of the record changes and the type in its setup part
  // does not.
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyNames), XXX_OK);
  EXPECT_EQ(m_pRecords[0].dwSlotType, kPlayerTypeInvalid);
  EXPECT_EQ(m_pRecords[1].dwSlotType, kPlayerTypeCampaignAI);
  // Names only: the set-up is left alone.
  EXPECT_EQ(m_pRecords[1].setup.dwType, kPlayerTypeInvalid);
}

TEST_F(PlayerSetupTest, FirstForceOverwritesTheExistingForceAndLaterOnesAppend) {
  // The fresh table's one force gets values of its own, to show which of them survive the read.
  m_Table.forces[0].m_strName = "Old";
  m_Table.forces[0].SetPlainValue(4);
  const ChunkBytes one = ChunkStream({ChunkBlock(7, {ChunkText(10, "A")})});
  ASSERT_EQ(Read(one, kPlayerSetupApplySetup), XXX_OK);
  ASSERT_EQ(m_Table.forces.size(), 1u);
  EXPECT_STREQ(m_Table.forces[0].m_strName, "A");
  // The block has just a name leaf, so the other values of the force it overwrites stay as they
  // were.
  EXPECT_EQ(m_Table.forces[0].GetPlainValue(), 4u);

  // Back to a single force. Of the three blocks that follow, the first overwrites it and the other
  // two are appended, which gives three and not four.
  m_Table.ResetForces();
  const ChunkBytes three = ChunkStream(
      {ChunkBlock(7, {ChunkText(10, "A")}), ChunkBlock(7, {ChunkText(10, "B")}), ChunkBlock(7, {ChunkText(10, "C")})});
  ASSERT_EQ(Read(three, kPlayerSetupApplySetup), XXX_OK);
  ASSERT_EQ(m_Table.forces.size(), 3u);
  EXPECT_STREQ(m_Table.forces[2].m_strName, "C");
}

TEST_F(PlayerSetupTest, ForceRuleHoldsForEverySetter) {
  struct SCase {
    DWORD mode;
    DWORD value;
    DWORD expected;
  };
  // The mode limits the value: mode 0 turns 5 into 0, mode 1 turns 3 into 0, modes 2 and 3 turn 0
  // into 3, and mode 4 leaves 0 alone. Values that fit, such as 2 in mode 1, stay.
  const SCase cases[] = {{0, 5, 0}, {1, 3, 0}, {1, 2, 2}, {2, 0, 3}, {3, 0, 3}, {3, 1, 1}, {4, 0, 0}};
  for (const SCase& c : cases) {
    CScenarioForce force;
    force.SetSecondMode(c.mode);
    force.SetSecondValue(c.value);
    EXPECT_EQ(force.GetSecondValue(), c.expected) << "mode " << c.mode << " value " << c.value;
  }
  // Setting the mode after the value applies the rule too.
  CScenarioForce force;
  // The 7 is set first and must fall to 0 when mode 0 follows, so no order of calls can leave a
  // forbidden pair behind.
  force.SetFirstValue(7);
  force.SetFirstMode(0);
  EXPECT_EQ(force.GetFirstValue(), 0u);
}

TEST_F(PlayerSetupTest, TypesOnlyLeavesForcesAndSetupButTakesTheScenarioOption) {
  const ChunkBytes bytes =
      ChunkStream({ChunkLeaf(5, {3}), ChunkLeaf(6, {9}), ChunkBlock(7, {ChunkText(10, "New")}),
                   ChunkBlock(10, {ChunkText(10, "Bob"), ChunkValue<DWORD>(25, 2), ChunkValue<DWORD>(32, 1)})});
  m_Table.forces[0].m_strName = "Kept";
  BYTE option = 0;
  // With the types flag alone the scenario option is still handed out, but the table's first
  // option, the forces and the setup part of the slot keep what they had.
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes, &option), XXX_OK);
  EXPECT_EQ(option, 3);
  EXPECT_EQ(m_Table.ucFirstOption, 0);
  EXPECT_STREQ(m_Table.forces[0].m_strName, "Kept");
  EXPECT_EQ(m_pRecords[0].setup.dwType, kPlayerTypeInvalid);
  // -1 is what a reset record holds, so the stored colour 1 was not taken.
  EXPECT_EQ(m_pRecords[0].setup.iColor, -1);
  EXPECT_STREQ(m_pRecords[0].setup.szName, "");
}

TEST_F(PlayerSetupTest, ForcePositionOutsideTheListSkipsTheLeaf) {
  struct SCase {
    std::size_t forces;
    DWORD stored;
    LONG expected;
  };
  // A position is valid when it is below the number of forces: with three forces 2 is taken and 3
  // is not. A refused leaf leaves the -1 of the reset record, and 0xFFFFFFFF is refused in the
  // same way.
  const SCase cases[] = {{1, 0, 0}, {1, 1, -1}, {3, 2, 2}, {3, 3, -1}, {3, 0xFFFFFFFF, -1}};
  for (const SCase& c : cases) {
    ResetPlayerRecords();
    // The forces are made anew for the case, since the number in the list decides whether the
    // position is accepted.
    m_Table.forces.assign(c.forces, CScenarioForce());
    ASSERT_EQ(Read(ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(39, c.stored)})}), kPlayerSetupApplySetup), XXX_OK);
    EXPECT_EQ(m_pRecords[0].setup.iForce, c.expected) << c.forces << " forces, position " << c.stored;
  }
}

TEST_F(PlayerSetupTest, ColourAtTheColourCountBecomesNone) {
  m_Table.iColorCount = 8;
  const LONG stored[] = {7, 8, -3};
  const LONG expected[] = {7, -1, -1};
  // The records are not reset between the passes, so the 8 meets the 7 of the pass before and has
  // to replace it with -1. A leaf that was merely skipped would leave 7.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Read(ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(32, static_cast<DWORD>(stored[i]))})}),
                   kPlayerSetupApplySetup),
              XXX_OK);
    EXPECT_EQ(m_pRecords[0].setup.iColor, expected[i]) << stored[i];
  }
}

TEST_F(PlayerSetupTest, OnlyACustomScriptWritesItsThreeParameters) {
  const LONG scripts[] = {kPlayerAIScriptCustom, kPlayerAIScriptNone, 4};
  for (LONG script : scripts) {
    ResetPlayerRecords();
    m_pRecords[0].setup.dwType = kPlayerTypeSkirmishAI;
    m_pRecords[0].setup.iAIScript = script;
    const SWrittenIds ids = SetupIdsOf(WritePlayerSetup(nullptr, m_Table, 0));
    // Leaves 36 to 38 hold the three script parameters and appear once for a custom script, and
    // not at all for no script or for script 4.
    const std::size_t expected = script == kPlayerAIScriptCustom ? 1 : 0;
    for (DWORD leaf : {36u, 37u, 38u})
      EXPECT_EQ(CountSetupIds(ids.firstPlayer, leaf), expected) << script << " " << leaf;
    // The twelve slot values are written in any case, zeros included, since their place in the
    // array is known just from their order.
    EXPECT_EQ(CountSetupIds(ids.firstPlayer, 35), 12u);
  }
}

TEST_F(PlayerSetupTest, NameIsWrittenOnlyForComputerSlots) {
  const DWORD types[] = {2, 3, 6, 7};
  for (DWORD type : types) {
    ResetPlayerRecords();
    m_pRecords[0].setup.dwType = type;
    std::strcpy(m_pRecords[0].setup.szName, "Cora");
    const SWrittenIds ids = SetupIdsOf(WritePlayerSetup(nullptr, m_Table, 0));
    // Types 3 and 6 are the computer players; for 2 and 7 the name is left out although one is
    // set.
    EXPECT_EQ(CountSetupIds(ids.firstPlayer, 10), type == 3 || type == 6 ? 1u : 0u) << type;
  }
}

TEST_F(PlayerSetupTest, LongNameIsCutAtSixtyCharacters) {
  // A name longer than the field: 80 characters go in and 60 have to remain, with the terminator
  // behind them.
  const std::string longName(80, 'n');
  ASSERT_EQ(Read(ChunkStream({ChunkBlock(10, {ChunkText(10, longName.c_str())})}), kPlayerSetupApplySetup), XXX_OK);
  EXPECT_EQ(std::strlen(m_pRecords[0].setup.szName), 60u);
}

TEST_F(PlayerSetupTest, WriteThenReadGivesEqualSetups) {
  m_Table.pRaces = &m_Races;
  m_Table.ucFirstOption = 1;
  m_Table.ucSecondOption = 0;
  m_Table.forces.resize(2);
  m_Table.forces[1].m_strName = "Blue";
  // The mode is set before the value; with mode 2 the value 5 passes unchanged.
  m_Table.forces[1].SetFirstMode(2);
  m_Table.forces[1].SetFirstValue(5);
  // The values are chosen so that the writer has a leaf for them or a reset gives the same value
  // again. Anything else would be lost on the way and fail the comparison below.
  for (int slot = 0; slot < 12; ++slot) {
    SPlayerSetup& s = m_pRecords[slot].setup;
    s.dwType = slot % 2 == 0 ? kPlayerTypeSkirmishAI : kPlayerTypeHuman;
    // Only computer slots get a name, because the writer leaves out the name of a human slot.
    if (s.dwType == kPlayerTypeSkirmishAI) std::snprintf(s.szName, sizeof(s.szName), "Bot %d", slot);
    s.iRace = slot % 2;
    s.iAIScript = slot == 0 ? kPlayerAIScriptCustom : (slot % 2 == 0 ? 3 : kPlayerAIScriptNone);
    s.iColor = slot;
    s.ucFirstFlag = 0;
    s.ucSecondFlag = static_cast<BYTE>(slot & 1);
    // Slot 0 has the custom script and therefore writes its parameters. The other slots hold 50
    // and 0, which have to match the values of a reset record, as nothing is written for them.
    s.aucAIParams[0] = slot == 0 ? 70 : 50;
    s.aucAIParams[1] = slot == 0 ? 2 : 0;
    // Odd slots refer to force 1, which is valid on reading only because both forces stand earlier
    // in the stream.
    s.iForce = slot % 2;
    for (int v = 0; v < kPlayerSetupSlotValues; ++v) s.adwSlotValues[v] = static_cast<DWORD>(slot * 100 + v);
  }
  const std::vector<BYTE> bytes = WritePlayerSetup(nullptr, m_Table, 6);
  // The records are global and are about to be reset, so the set-ups and forces are copied first
  // to have something to compare with.
  SPlayerSetup written[12];
  for (int slot = 0; slot < 12; ++slot) written[slot] = m_pRecords[slot].setup;
  const std::vector<CScenarioForce> forces = m_Table.forces;

  ResetPlayerRecords();
  // A new table with one default force, so the second force can come only from the stream. It
  // needs the race list as well, because the stream names races by id.
  SPlayerSetupTable read(g_aPlayerRecords);
  read.pRaces = &m_Races;
  BYTE option = 0;
  ASSERT_EQ(ReadPlayerSetup(&option, bytes.data(), static_cast<DWORD>(bytes.size()), read,
                            kPlayerSetupApplyNames | kPlayerSetupApplySetup),
            XXX_OK);
  EXPECT_EQ(option, 6);
  EXPECT_EQ(read.ucFirstOption, 1);
  EXPECT_EQ(read.ucSecondOption, 0);
  EXPECT_EQ(read.forces, forces);
  for (int slot = 0; slot < 12; ++slot) {
    const SPlayerSetup& a = written[slot];
    const SPlayerSetup& b = m_pRecords[slot].setup;
    EXPECT_EQ(a.dwType, b.dwType) << slot;
    EXPECT_STREQ(a.szName, b.szName) << slot;
    EXPECT_EQ(a.iRace, b.iRace) << slot;
    EXPECT_EQ(a.iAIScript, b.iAIScript) << slot;
    EXPECT_EQ(a.iColor, b.iColor) << slot;
    EXPECT_EQ(a.ucFirstFlag, b.ucFirstFlag) << slot;
    EXPECT_EQ(a.ucHumanPlayable, b.ucHumanPlayable) << slot;
    EXPECT_EQ(a.ucSecondFlag, b.ucSecondFlag) << slot;
    EXPECT_EQ(std::memcmp(a.aucAIParams, b.aucAIParams, 3), 0) << slot;
    EXPECT_EQ(a.iForce, b.iForce) << slot;
    EXPECT_EQ(std::memcmp(a.adwSlotValues, b.adwSlotValues, sizeof(a.adwSlotValues)), 0) << slot;
  }
}

// A global table of four types (index 4: a unit with Hp 100 of 200) and
// player 0 with a table of his own.
class PlayerTypeChangeTest : public PlayerSetupTest {
 protected:
  void SetUp() override {
    PlayerSetupTest::SetUp();
    // Entry 0 is not a type: indices run from 1 to 4, which is why five entries are made and the
    // global table is given the count 4.
    m_Types.resize(5);
    for (WORD i = 1; i <= 4; ++i) m_Types[i].etiIndex = {i, 500u + i};
    m_Types[4].cType = 1;
    m_Types[4].fP = {100.0f, 200.0f, 10.0f, 40.0f};
    m_Types[4].OnProduceShell = std::make_unique<OnProduceShell>();
    m_Types[4].OnProduceShell->resources.af[1] = 60.0f;
    SetGlobalEntityTypes(m_Types.data(), 4);
    // The flags are set before the player's tables are made, and type changes are later applied
    // only to a player that has the existing flag.
    m_pRecords[0].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    InitPlayerEntityTypes();
    ASSERT_NE(m_pRecords[0].pEntityTypes, nullptr);
  }
  // Looks the copy up at the time of the call. Tests call InitPlayerEntityTypes again in between,
  // so a reference should not be held across that call.
  SEntityType& Own(int index) { return m_pRecords[0].pEntityTypes[index]; }

  std::vector<SEntityType> m_Types;
};

TEST_F(PlayerTypeChangeTest, MaxHpChangeRescalesHpFromTheGameType) {
  const ChunkBytes bytes =
      ChunkStream({ChunkBlock(10, {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<float>(30, 50.0f)})})});
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxHp, 50.0f);
  // Hit points keep the share they have in the game's type: 100 of 200 is a half, so a new maximum
  // of 50 gives 25.
  EXPECT_EQ(Own(4).fP.Hp, 25.0f);

  // Now the game's type is at full strength, 200 of 200. The copy is made again, and the same
  // change gives 50 of 50.
  m_Types[4].fP.Hp = 200.0f;
  InitPlayerEntityTypes();
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(Own(4).fP.Hp, 50.0f);
}

TEST_F(PlayerTypeChangeTest, ChangesNeedTheTypesFlagAndAnExistingPlayer) {
  const ChunkBytes bytes = ChunkStream({ChunkBlock(
      10, {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<float>(40, 20.0f), ChunkValue<float>(60, 75.0f)})})});
  // The set-up flag does not cover type changes, so the copy keeps its 40.
  ASSERT_EQ(Read(bytes, kPlayerSetupApplySetup), XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxMana, 40.0f);
  // Active alone is not enough: without the existing flag the change is passed over, and the read
  // still succeeds.
  m_pRecords[0].dwFlags = kPlayerFlagActive;
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxMana, 40.0f);
  m_pRecords[0].dwFlags |= kPlayerFlagExisting;
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxMana, 20.0f);
  // Mana is scaled like hit points: 10 of 40 with a new maximum of 20 gives 5.
  EXPECT_EQ(Own(4).fP.Mana, 5.0f);
  EXPECT_EQ(Own(4).OnProduceShell->resources.af[1], 75.0f);
}

TEST_F(PlayerTypeChangeTest, TypeIndexOutsideTheTableSelectsNothing) {
  struct SCase {
    DWORD first;
    float expected;
  };
  // A bad index after a good one must not let the change reach the type
  // selected before.
  const SCase cases[] = {{4, 50.0f}, {5, 200.0f}, {0, 200.0f}, {0xFFFFFFFF, 200.0f}};
  for (const SCase& c : cases) {
    // Makes the player's copy afresh, or the 50 of the first case would still be there in the
    // later ones.
    InitPlayerEntityTypes();
    const ChunkBytes bytes = ChunkStream({ChunkBlock(
        10,
        {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<DWORD>(10, c.first), ChunkValue<float>(30, 50.0f)})})});
    ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
    EXPECT_EQ(Own(4).fP.MaxHp, c.expected) << c.first;
  }
  // A change before any index is passed over.
  InitPlayerEntityTypes();
  ASSERT_EQ(
      Read(ChunkStream({ChunkBlock(10, {ChunkBlock(40, {ChunkValue<float>(30, 50.0f), ChunkValue<DWORD>(10, 4)})})}),
           kPlayerSetupApplyTypes),
      XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxHp, 200.0f);
}

constexpr DWORD kSetupTypeChangeBlock = 40;

// Filled by the hook in the next test, which is a plain function pointer and so cannot write to a
// local list.
std::vector<std::pair<SEntityType*, float>> g_SetupExtraAmounts;

// An extra amount goes to the OnBuild controller with the player's copy of
// type 87 (none in a table without it); one before any index is passed over.
TEST_F(PlayerTypeChangeTest, ExtraAmountGoesWithThePlayersType87) {
  g_SetupExtraAmounts.clear();
  m_Table.pfnExtraAmount = [](SPlayerRecord& record, SEntityType* type, float amount) {
    EXPECT_EQ(&record, &g_aPlayerRecords[0]);
    g_SetupExtraAmounts.emplace_back(type, amount);
  };
  // The 1.0 stands before the first index and must not arrive. The two amounts that do count are
  // given under types 4 and 2.
  const ChunkBytes bytes = ChunkStream({ChunkBlock(
      10, {ChunkBlock(40, {ChunkValue<float>(151, 1.0f), ChunkValue<DWORD>(10, 4), ChunkValue<float>(151, 12.5f)}),
           ChunkBlock(40, {ChunkValue<DWORD>(10, 2), ChunkValue<float>(151, 3.0f)})})});
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  using Taken = std::vector<std::pair<SEntityType*, float>>;
  // Without a type 87 the hook is still called for both amounts, with a null type, so a hook has
  // to be ready for null.
  EXPECT_EQ(g_SetupExtraAmounts, (Taken{{nullptr, 12.5f}, {nullptr, 3.0f}}));
  // Type 3 becomes type 87. The table is handed over and the player's copies are made again,
  // because the copies made earlier still have the old id.
  m_Types[3].etiIndex.dwUniqueId = kSetupExtraAmountType;
  SetGlobalEntityTypes(m_Types.data(), 4);
  InitPlayerEntityTypes();
  g_SetupExtraAmounts.clear();
  ASSERT_EQ(Read(bytes, kPlayerSetupApplyTypes), XXX_OK);
  // Both amounts go to the player's copy of type 3, whichever type the block had selected, and not
  // to the game's type.
  EXPECT_EQ(g_SetupExtraAmounts, (Taken{{&Own(3), 12.5f}, {&Own(3), 3.0f}}));
}

// Leaf 151 of a type change: written last when the player's copy carries an
// amount, read back into that copy, and cleared by a copy of the game's values.
TEST_F(PlayerTypeChangeTest, ExtraAmountIsWrittenAsLeaf151AndReadBack) {
  m_Types[3].etiIndex.dwUniqueId = kSetupExtraAmountType;
  SetGlobalEntityTypes(m_Types.data(), 4);
  InitPlayerEntityTypes();
  // Set in the player's copy alone, so that it differs from the game's type and the writer has a
  // reason for a block.
  Own(3).fExtraAmount = 12.0f;
  const std::vector<BYTE> written = WritePlayerSetup(nullptr, m_Table, 0);
  // Block 40 of 15 bytes: leaf 10 index 3, leaf 151 the float 12.0, the end.
  const std::vector<BYTE> change{0x31, 40,   0x0F, 0x00, 0x00, 0x00, 0x00, 10,   4,    3,    0,
                                 0,    0,    0x00, 151,  4,    0x00, 0x00, 0x40, 0x41, 0x02};
  EXPECT_NE(std::search(written.begin(), written.end(), change.begin(), change.end()), written.end());
  EXPECT_EQ(CountSetupIds(SetupIdsOf(written).firstPlayer, kSetupTypeChangeBlock), 1u);
  // Cleared so that the 12 below can come only from the stream. No hook is set in this test, so
  // the read itself has to put the amount into the copy.
  Own(3).fExtraAmount = 0.0f;
  ASSERT_EQ(Read(written, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(Own(3).fExtraAmount, 12.0f);
  CopyTypeChanges(m_pRecords[0], 3, Own(3), m_Types[3], 0);
  EXPECT_EQ(Own(3).fExtraAmount, 0.0f);
  // Without an amount the type is as the game's: no block at all.
  EXPECT_EQ(CountSetupIds(SetupIdsOf(WritePlayerSetup(nullptr, m_Table, 0)).firstPlayer, kSetupTypeChangeBlock), 0u);
}

TEST_F(PlayerTypeChangeTest, AvailabilityFlagsSetTheTypeState) {
  const DWORD stored[] = {1, 2, 3, 0};
  // The stored flags and the state use opposite numbers: 1 gives state 2, and 2 gives state 1.
  // When both bits are set, as in 3, the first one wins and the state is 2.
  const DWORD expected[] = {2, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    // The state is cleared for the case, so a result cannot be left over from the one before.
    m_pRecords[0].adwTypeState[4] = 0;
    ASSERT_EQ(Read(ChunkStream({ChunkBlock(
                       10, {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<DWORD>(20, stored[i])})})}),
                   kPlayerSetupApplyTypes),
              XXX_OK);
    EXPECT_EQ(m_pRecords[0].adwTypeState[4], expected[i]) << stored[i];
  }
}

TEST_F(PlayerTypeChangeTest, ChangedTypesGoRoundTheWriter) {
  Own(4).fP.SetMaxHp(150.0f);
  Own(4).OnProduceShell->resources.af[0] = 30.0f;
  // Three kinds of change (hit points, one resource, this value) and the type state below are set
  // on the same type, and they have to share a single block 40.
  Own(4).iRandomRotate_Delta = 7;
  m_pRecords[0].adwTypeState[4] = 2;
  EXPECT_TRUE(TypeDiffersFromDefault(m_pRecords[0], 4, Own(4), m_Types[4]));
  // Type 3 was not touched, so it counts as equal to the game's type and gets no block.
  EXPECT_FALSE(TypeDiffersFromDefault(m_pRecords[0], 3, Own(3), m_Types[3]));
  const std::vector<BYTE> bytes = WritePlayerSetup(nullptr, m_Table, 0);
  EXPECT_EQ(CountSetupIds(SetupIdsOf(bytes).firstPlayer, 40), 1u);

  // Brings the game's values back into the copy, so what is found below was read from the stream.
  InitPlayerEntityTypes();
  ASSERT_EQ(ReadPlayerSetup(nullptr, bytes.data(), static_cast<DWORD>(bytes.size()), m_Table, kPlayerSetupApplyTypes),
            XXX_OK);
  EXPECT_EQ(Own(4).fP.MaxHp, 150.0f);
  EXPECT_EQ(Own(4).OnProduceShell->resources.af[0], 30.0f);
  // This resource was not changed and must keep the 60 of the game's type, even though its
  // neighbour was read.
  EXPECT_EQ(Own(4).OnProduceShell->resources.af[1], 60.0f);
  EXPECT_EQ(Own(4).iRandomRotate_Delta, 7);
  EXPECT_EQ(m_pRecords[0].adwTypeState[4], 2u);
}

TEST_F(PlayerTypeChangeTest, ResetGivesFreshSlotsForcesAndTheSourceValues) {
  m_Table.forces.resize(3);
  m_Table.ucFirstOption = 5;
  m_pRecords[0].setup.dwType = kPlayerTypeSkirmishAI;
  m_pRecords[0].setup.iColor = 4;
  // Slot 1 starts as invalid, next to slot 0, which the reset is to turn from a computer player
  // into a human one.
  m_pRecords[1].setup.dwType = kPlayerTypeInvalid;
  Own(4).fP.SetMaxHp(20.0f);
  m_pRecords[0].adwTypeState[4] = 2;
  // Puts slots, forces and options back to their start values and copies the given types over the
  // player's changed ones. One force remains, not none.
  ResetPlayerSetup(m_Table, m_Types.data(), 4, true, true);
  EXPECT_EQ(m_Table.forces.size(), 1u);
  EXPECT_EQ(m_Table.ucFirstOption, 0);
  EXPECT_EQ(m_Table.ucSecondOption, 1);
  EXPECT_EQ(m_pRecords[0].setup.dwType, kPlayerTypeHuman);
  EXPECT_EQ(m_pRecords[0].setup.iColor, -1);
  EXPECT_EQ(m_pRecords[0].setup.iForce, 0);
  EXPECT_EQ(m_pRecords[1].setup.dwType, kPlayerTypeInvalid);
  EXPECT_EQ(Own(4).fP.MaxHp, 200.0f);
  // The hit points come from the source as well: 100 of 200, and not a value scaled from the 20
  // set above.
  EXPECT_EQ(Own(4).fP.Hp, 100.0f);
  EXPECT_EQ(m_pRecords[0].adwTypeState[4], 0u);
  EXPECT_FALSE(TypeDiffersFromDefault(m_pRecords[0], 4, Own(4), m_Types[4]));
  // Without the forces and types flags, forces and slot types stay out.
  m_Table.forces.resize(2);
  m_pRecords[0].setup.dwType = kPlayerTypeSkirmishAI;
  // No types are passed this time, which is allowed. The two forces stay, and slot 0 ends as
  // invalid instead of human.
  ResetPlayerSetup(m_Table, nullptr, 0, false, false);
  EXPECT_EQ(m_Table.forces.size(), 2u);
  EXPECT_EQ(m_pRecords[0].setup.dwType, kPlayerTypeInvalid);
}

// Type 3 (unique id 503) carries two weapons of one shared weapon shell;
// type 4 (504) is a producer of cType 8 whose finish chain is text 7.
class PlayerActionMarkTest : public PlayerSetupTest {
 protected:
  void SetUp() override {
    PlayerSetupTest::SetUp();
    m_Types.resize(5);
    for (WORD i = 1; i <= 4; ++i) m_Types[i].etiIndex = {i, 500u + i};
    m_Types[3].cType = 1;
    m_Types[3].AttackShell = std::make_unique<AttackShell>();
    m_Types[3].AttackShell->weapons.resize(2);
    // Both weapons point to the same shell. A mark written through that pointer would hit both
    // weapons and the game's own type, so the tests check that just one weapon of the player's
    // copy changes.
    for (SAttackWeapon& weapon : m_Types[3].AttackShell->weapons) weapon.pWeapon = &m_Weapon;
    m_Types[4].cType = 8;
    m_Types[4].OnProduceShell = std::make_unique<OnProduceShell>();
    // The producer refers to its chain by number; MarkTestChainText below supplies the text for 7.
    m_Types[4].OnProduceShell->OnFinish.pTgAction.iIndex = 7;
    SetGlobalEntityTypes(m_Types.data(), 4);
    m_pRecords[0].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    InitPlayerEntityTypes();
    ASSERT_NE(m_pRecords[0].pEntityTypes, nullptr);
  }
  DWORD FlagsOf(int weapon) { return m_pRecords[0].pEntityTypes[3].AttackShell->weapons[weapon].pWeapon->dwFlags; }

  // Declared before m_Types and so destroyed after it, which keeps the weapons' pointers valid as
  // long as the types exist.
  WeaponShell m_Weapon;
  std::vector<SEntityType> m_Types;
};

// Serves as the table's text lookup. Any number but 7 has no text and gives null.
const char* MarkTestChainText(LONG index) {
  return index == 7 ? "#1000000 1 #10070 1 {0,1} {0,2} {0,3} #10079 2 {3,503} 1 " : nullptr;
}

TEST_F(PlayerActionMarkTest, WeaponNamedInsideASwitchIsMarkedInThePlayersCopy) {
  struct SCase {
    const char* text;
    bool parsed;
    DWORD first;
    DWORD second;
  };
  // In these texts an element is # with its number, a count and that many values, and a value may
  // be another element. {3,503} with 1 names the second weapon of the type with unique id 503. It
  // is marked only inside an element 10070; weapon 2 and type 999 do not exist, which is no parse
  // error.
  const SCase cases[] = {
      {"#10070 1 {0,1} {0,2} {0,3} #10079 2 {3,503} 1 ", true, 0, kWeaponDisabledByScenario},
      {"#10079 2 {3,503} 1 ", true, 0, 0},
      {"#5 3 alpha #10070 1 {0,1} {0,2} {0,3} #10079 2 {3,503} 0 beta ", true, kWeaponDisabledByScenario, 0},
      {"#10070 1 {0,1} {0,2} {0,3} #10079 2 {3,503} 2 ", true, 0, 0},
      {"#10070 1 {0,1} {0,2} {0,3} #10079 2 {3,999} 0 ", true, 0, 0},
      {"#10070 1 {0,1} {0,2}", false, 0, 0},
      {"#7 2 word", false, 0, 0},
      {"no element", false, 0, 0},
  };
  for (const SCase& c : cases) {
    // New copies for the case, so that marks of the previous text are gone.
    InitPlayerEntityTypes();
    EXPECT_EQ(MarkActionsOfChainText(m_pRecords[0], c.text), c.parsed) << c.text;
    EXPECT_EQ(FlagsOf(0), c.first) << c.text;
    EXPECT_EQ(FlagsOf(1), c.second) << c.text;
    // The shell that both weapons share in the game's type must stay unmarked.
    EXPECT_EQ(m_Weapon.dwFlags, 0u) << c.text;
  }
}

TEST_F(PlayerActionMarkTest, NestingBeyondSixtyFourLevelsIsRefused) {
  std::string deep;
  // Seventy nested elements around a switch that would mark weapon 0 if it were reached. The text
  // is refused as too deep, and the weapon stays unmarked.
  for (int i = 0; i < 70; ++i) deep += "#1000000 1 ";
  deep += "#10070 1 {0,1} {0,2} {0,3} #10079 2 {3,503} 0 ";
  EXPECT_FALSE(MarkActionsOfChainText(m_pRecords[0], deep.c_str()));
  EXPECT_EQ(FlagsOf(0), 0u);
}

TEST_F(PlayerActionMarkTest, SwitchedOffProductionMarksItsWeaponAfterTheRecord) {
  m_Table.pfnChainText = &MarkTestChainText;
  // Leaf 20 with 2 leaves production on, and the weapon named in the chain is not touched.
  const ChunkBytes on =
      ChunkStream({ChunkBlock(10, {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<DWORD>(20, 2)})})});
  ASSERT_EQ(Read(on, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(FlagsOf(1), 0u);
  // Leaf 20 with 1 switches the producer off. The way then leads from type 4 to chain 7, to its
  // text, and to weapon 1 of type 3; weapon 0 and the shared shell stay as they are.
  const ChunkBytes off =
      ChunkStream({ChunkBlock(10, {ChunkBlock(40, {ChunkValue<DWORD>(10, 4), ChunkValue<DWORD>(20, 1)})})});
  ASSERT_EQ(Read(off, kPlayerSetupApplyTypes), XXX_OK);
  EXPECT_EQ(FlagsOf(1), kWeaponDisabledByScenario);
  EXPECT_EQ(FlagsOf(0), 0u);
  EXPECT_EQ(m_Weapon.dwFlags, 0u);
}

TEST_F(PlayerSetupTest, BytesThatAreNoArchiveAreRefused) {
  const ChunkBytes shortBytes = {0xCF, 0x70, 0xFE};
  EXPECT_EQ(Read(shortBytes, kPlayerSetupApplySetup), XXX_E_BADFORMAT);
  ChunkBytes wrongMagic = ChunkStream({ChunkLeaf(5, {1})});
  // The right length with a wrong first byte, so the header's content is checked and not just its
  // size.
  wrongMagic[0] = 0xCE;
  EXPECT_EQ(Read(wrongMagic, kPlayerSetupApplySetup), XXX_E_BADFORMAT);
  EXPECT_EQ(ReadPlayerSetup(nullptr, nullptr, 0, m_Table, kPlayerSetupApplySetup), XXX_E_BADFORMAT);
}

TEST_F(PlayerSetupTest, MalformedItemGivesBadFormatAndKeepsWhatCameBefore) {
  // A chunk header of type 3 is no item any writer makes.
  ChunkBytes bytes =
      ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(35, 1)}), ChunkBlock(10, {ChunkValue<DWORD>(35, 2)})});
  // The one-player stream without its end marker is as long as everything before the second block,
  // so this is the offset of that block's header.
  const std::size_t second = ChunkStream({ChunkBlock(10, {ChunkValue<DWORD>(35, 1)})}).size() - 1;
  bytes[second] = 0x03;
  EXPECT_EQ(Read(bytes, kPlayerSetupApplySetup), XXX_E_BADFORMAT);
  // The first player was applied before the bad header was met and is not taken back.
  EXPECT_EQ(m_pRecords[0].setup.adwSlotValues[0], 1u);
  EXPECT_EQ(m_pRecords[1].setup.adwSlotValues[0], 0u);
}

TEST_F(PlayerSetupTest, TruncationsGiveTheirCodes) {
  // Header, leaf 5, force "Red" with its five values, one player.
  const ChunkBytes bytes =
      ChunkStream({ChunkLeaf(5, {1}), ChunkBlock(7, {ChunkText(10, "Red"), ChunkValue<DWORD>(20, 2)}),
                   ChunkBlock(10, {ChunkValue<DWORD>(25, 3), ChunkValue<DWORD>(35, 9)})});
  struct SCase {
    std::size_t size;
    DWORD expected;
    const char* where;
  };
  // The header takes 8 bytes and leaf 5 the next 4, so 11 ends just before its payload. A cut
  // usually gives XXX_E_FAIL; a name whose size exceeds the bytes left is refused earlier with
  // XXX_E_BADFORMAT.
  const SCase cases[] = {
      {0, XXX_E_BADFORMAT, "nothing"},
      {7, XXX_E_BADFORMAT, "inside the archive header"},
      {8, XXX_E_FAIL, "after the archive header"},
      {10, XXX_E_FAIL, "inside a chunk header"},
      {11, XXX_E_FAIL, "before the option's payload"},
      {22, XXX_E_BADFORMAT, "inside the force's name (its size is checked first)"},
      {30, XXX_E_FAIL, "inside a 4-byte value"},
      {bytes.size() - 1, XXX_E_FAIL, "before the last end marker"},
  };
  for (const SCase& c : cases) {
    // Records and forces are reset because a cut stream may already have changed them before it
    // failed.
    ResetPlayerRecords();
    m_Table.ResetForces();
    const ChunkBytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.size));
    EXPECT_EQ(Read(cut, kPlayerSetupApplySetup), c.expected) << c.where;
  }
  // The uncut stream must pass, or the failures above would prove nothing about the cuts.
  ASSERT_EQ(Read(bytes, kPlayerSetupApplySetup), XXX_OK);
  // Every shorter prefix of a written block fails.
  for (int slot = 0; slot < 12; ++slot) m_pRecords[slot].setup.dwType = kPlayerTypeSkirmishAI;
  const std::vector<BYTE> written = WritePlayerSetup(nullptr, m_Table, 1);
  for (std::size_t n = 0; n < written.size(); ++n) {
    ResetPlayerRecords();
    const ChunkBytes cut(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(n));
    const DWORD result = Read(cut, kPlayerSetupApplySetup);
    // Either code is accepted, because it depends on whether the cut falls into the header, a name
    // or another item. Success would be wrong for any prefix, even the one that lacks just the
    // last marker.
    EXPECT_TRUE(result == XXX_E_FAIL || result == XXX_E_BADFORMAT) << n << " " << std::hex << result;
  }
}

}  // namespace
