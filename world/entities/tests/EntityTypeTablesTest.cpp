/*
 * Checks the life of the entity type tables: lookup by unique id, the set-up that fills in derived
 * values, the per-player counters, and the saved form of tables and finished researches. The
 * fixtures own the type vectors and lend them to the global table and the player records, which
 * are process-wide state, so each test has to put them back. The stream tests read bytes laid out
 * by hand and write them again, which pins the format independently of the writer. The last tests
 * cover the bits of item types and a load that fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"

namespace {

// A global table of `count` types with unique ids 1000 + index, cleared
// player records; everything is taken down again at the end.
struct STypeTableFixture : ::testing::Test {
  // Owns the types while the global table merely points at them, so it may not be resized after
  // MakeGlobal without handing it over again.
  std::vector<SEntityType> global;

  void MakeGlobal(WORD count) {
    // One slot more than `count`, because types are numbered from 1 and index 0 means no type.
    global = std::vector<SEntityType>(static_cast<std::size_t>(count) + 1);
    for (WORD i = 1; i <= count; ++i) global[i].etiIndex.dwUniqueId = 1000u + i;
    // The ids have to be in place before this call: lookups by unique id are expected to work
    // straight after it.
    SetGlobalEntityTypes(global.data(), count);
  }
  void SetUp() override { ResetPlayerRecords(); }
  void TearDown() override {
    ResetPlayerRecords();
    // Drops the global pointer while the vector still exists; the fixture's members are destroyed
    // after TearDown.
    SetGlobalEntityTypes(nullptr, 0);
  }
};

TEST(EntityTypeHashTest, GrowsTo255BucketsAtThe128thKey) {
  CEntityTypeHash hash;
  for (DWORD key = 1; key <= 127; ++key) hash.Insert(key * 7, static_cast<WORD>(key));
  EXPECT_EQ(hash.GetBucketCount(), 127u);
  // With 127 buckets, 127 keys still fit without growth. The next one takes the count to 2 * 127 +
  // 1 = 255, and the loop below shows that the older keys are still found after the move.
  hash.Insert(128 * 7, 128);
  EXPECT_EQ(hash.GetBucketCount(), 255u);
  for (DWORD key = 1; key <= 128; ++key) EXPECT_EQ(hash.Find(key * 7), key) << key;
  // 5 is no multiple of 7, so it was never inserted. A missing key answers 0, which is why 0
  // cannot serve as a type index.
  EXPECT_EQ(hash.Find(5), 0);
}

TEST(EntityTypeHashTest, AnExistingKeyTakesTheNewValueWithoutANewEntry) {
  CEntityTypeHash hash;
  // 3 and 130 share bucket 3 of 127.
  hash.Insert(3, 1);
  hash.Insert(130, 2);
  // The key is found behind or before its neighbour in the shared bucket, and its value is
  // replaced there without disturbing 130.
  hash.Insert(3, 9);
  EXPECT_EQ(hash.GetEntryCount(), 2u);
  EXPECT_EQ(hash.Find(3), 9);
  EXPECT_EQ(hash.Find(130), 2);
}

TEST_F(STypeTableFixture, LookupsByUniqueIdAndPlayer) {
  // 130 types push the hash past its growth at 128 keys, so these lookups run on the enlarged
  // table.
  MakeGlobal(130);
  EXPECT_EQ(GetEntityTypeHash().GetBucketCount(), 255u);
  EXPECT_EQ(GetEntityTypeIndexByUniqueId(1130), 130);
  EXPECT_EQ(GetEntityTypeByUniqueId(1001), &global[1]);
  EXPECT_EQ(GetEntityTypeByUniqueId(999), nullptr);
  EXPECT_EQ(GetEntityTypeIndexByUniqueId(0), 0);
  std::vector<SEntityType> own(131);
  g_aPlayerRecords[3].pEntityTypes = own.data();
  g_aPlayerRecords[3].wEntityTypeCount = 130;
  EXPECT_EQ(GetPlayerEntityType(5, 3), &own[5]);
  EXPECT_EQ(GetPlayerEntityType(5, kGlobalTypePlayer), &global[5]);
  // Player 4 has no table of his own after the reset, so the global type answers.
  EXPECT_EQ(GetPlayerEntityType(5, 4), &global[5]);
}

TEST_F(STypeTableFixture, SetupGivesBuiltInsIndicesAndDefaultArmours) {
  MakeGlobal(6);
  // Set-up picks the default armour by harvest resource: cResourceType 1 gets "Tree Armour", while
  // 2, and type 5 without any harvest shell, get "Invincible Armour".
  global[3].OnHarvestShell = std::make_unique<OnHarvestShell>();
  global[3].OnHarvestShell->cResourceType = 1;
  global[4].OnHarvestShell = std::make_unique<OnHarvestShell>();
  global[4].OnHarvestShell->cResourceType = 2;
  global[6].onDamage.strName = "Plate";
  global[6].onDamage.SizeResistances(4);
  global[6].onDamage.resistances[0].fArmour = 7.0f;
  // The argument is the number of resistance entries a default armour gets, hence the four entries
  // in both expected lists below.
  SetupWorldEntityTypes(4);

  EXPECT_STREQ(global[1].szName.GetText(), "World");
  EXPECT_STREQ(global[2].szName.GetText(), "Ground Dimension");
  ASSERT_NE(global[1].OnShelterShell, nullptr);
  ASSERT_NE(global[2].OnShelterShell, nullptr);
  EXPECT_EQ(global[1].OnShelterShell->wType, 2);
  EXPECT_EQ(global[2].OnShelterShell->cMode, 1);
  // MakeGlobal sets only the unique ids, so these indices come from the set-up.
  for (WORD i = 1; i <= 6; ++i) EXPECT_EQ(global[i].etiIndex.index, i);

  const std::vector<SDamageResistance> tree = {{100.0f, 0, 1.0f}, {100.0f, 0, 1.0f}, {100.0f, 1.0f, 0}, {0, 0, 0}};
  const std::vector<SDamageResistance> none(4);
  struct Case {
    int index;
    const char* name;
    const std::vector<SDamageResistance>* entries;
  } cases[] = {{3, "Tree Armour", &tree}, {4, "Invincible Armour", &none}, {5, "Invincible Armour", &none}};
  for (const Case& c : cases) {
    EXPECT_STREQ(global[c.index].onDamage.strName.GetText(), c.name) << c.index;
    EXPECT_EQ(global[c.index].onDamage.resistances, *c.entries) << c.index;
  }
  // A type with its own armour keeps it.
  EXPECT_STREQ(global[6].onDamage.strName.GetText(), "Plate");
  EXPECT_EQ(global[6].onDamage.resistances[0].fArmour, 7.0f);
}

TEST_F(STypeTableFixture, SetupMakesMoveRatesAndProductionMilliseconds) {
  MakeGlobal(3);
  struct Case {
    // A rate is 33.333332 divided by the time: a move time of 0.5 gives about 66.67, a turn time
    // of 2 about 16.67. A time of 0 gives a rate of 0 instead of a division by zero.
    float moveTime, turnTime, moveRate, turnRate;
  } cases[] = {{1.0f, 2.0f, 33.333332f, 33.333332f / 2.0f}, {0.5f, 0.0f, 33.333332f / 0.5f, 0.0f}};
  for (int i = 0; i < 2; ++i) {
    global[i + 1].MoveShell = std::make_unique<MoveShell>();
    global[i + 1].MoveShell->fMoveTime = cases[i].moveTime;
    global[i + 1].MoveShell->fTurnTime = cases[i].turnTime;
  }
  global[3].OnProduceShell = std::make_unique<OnProduceShell>();
  global[3].OnProduceShell->fBuildTime = 2.5f;
  SetupWorldEntityTypes(1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(global[i + 1].MoveShell->fPathUnitPerFrame, cases[i].moveRate) << i;
    EXPECT_FLOAT_EQ(global[i + 1].MoveShell->fTurnRate, cases[i].turnRate) << i;
  }
  // The result replaces the input in the same field, so what fBuildTime means depends on whether
  // set-up has run: 2.5 before, 2500 after.
  EXPECT_FLOAT_EQ(global[3].OnProduceShell->fBuildTime, 2500.0f);
}

TEST(TypeModifierListTest, HighestItemAndItsCount) {
  struct Case {
    std::vector<STypeModifier> items;
    int top;
    DWORD count;
  } cases[] = {
      {{}, -1, 0},
      {{{1, 0, 2.0f}}, 0, 1},
      // Walked from the end: 3.0 of id 2 replaces 1.0 of id 1, count restarts.
      {{{2, 0, 3.0f}, {1, 0, 1.0f}}, 0, 1},
      // Items of the highest item's id count, whatever their value.
      {{{1, 0, 0.5f}, {2, 0, 1.0f}, {1, 0, 4.0f}}, 2, 2},
      // Equal values do not replace.
      {{{3, 0, 4.0f}, {1, 0, 4.0f}}, 1, 1},
  };
  for (const Case& c : cases) {
    // In the fourth case the walk starts at the last item, 4.0 of id 1, which stays the highest.
    // The item of id 2 is skipped and the first item, again id 1, raises the count to 2, although
    // its value is just 0.5.
    STypeModifierList list;
    for (const STypeModifier& item : c.items) list.Add(item);
    EXPECT_EQ(list.iTop, c.top) << c.items.size();
    EXPECT_EQ(list.dwTopCount, c.count) << c.items.size();
    // An empty list has nothing allocated; the first item sets 40, and it is still 40 with three
    // items.
    EXPECT_EQ(list.dwAllocated, c.items.empty() ? 0u : 40u);
  }
}

TEST(PlayerTypeCountersTest, CountsInsideTheArrayOnly) {
  SPlayerRecord record;
  PreparePlayerTypeTable(record, 2);
  // Two types need three rows, since row 0 exists too: 3 * 15 counters = 45.
  ASSERT_EQ(record.awTypeCounters.size(), 45u);
  CountEntityType(record, 2, kTypeEventCreated);
  // This call and the three after it must change nothing: a type past the table, a negative type,
  // an event past the last and a negative event.
  CountEntityType(record, 3, kTypeEventCreated);
  CountEntityType(record, -1, kTypeEventCreated);
  CountEntityType(record, 1, kTypeEventCancelled + 1);
  CountEntityType(record, 1, -1);
  EXPECT_EQ(GetEntityTypeCount(record, 2, kTypeCounterAlive), 1);
  EXPECT_EQ(GetEntityTypeCount(record, 3, kTypeCounterAlive), 0);
  // A counter index one past the row would, for the last type, read beyond the end of the array;
  // it answers 0.
  EXPECT_EQ(GetEntityTypeCount(record, 2, kTypeCounterCount), 0);
  // Summing the whole array also catches a stray write into a row that the checks above do not
  // look at.
  int total = 0;
  for (WORD c : record.awTypeCounters) total += c;
  EXPECT_EQ(total, 3) << "alive, total and highest of type 2";
}

// The events move entities between under way and standing; standing counts
// only what is finished, and no count falls below zero.
TEST(PlayerTypeCountersTest, EventsMoveCountsBetweenUnderWayAndStanding) {
  struct SCase {
    const char* name;
    std::vector<int> events;
    WORD standing;
    WORD underWay;
    WORD highest;
    WORD total;
  };
  const SCase cases[] = {
      {"a site begun", {kTypeEventQueued}, 0, 1, 0, 0},
      {"a site finished", {kTypeEventQueued, kTypeEventProduced}, 1, 0, 1, 1},
      {"a unit trained", {kTypeEventQueued, kTypeEventUnqueued, kTypeEventCreated}, 1, 0, 1, 1},
      {"an order given up", {kTypeEventQueued, kTypeEventQueued, kTypeEventCancelled}, 0, 1, 0, 0},
      {"made whole, then lost", {kTypeEventCreated, kTypeEventCreated, kTypeEventDestroyed}, 1, 0, 2, 2},
      {"lost, never counted", {kTypeEventDestroyed}, 0, 0, 0, 0},
      {"given up, never begun", {kTypeEventCancelled, kTypeEventUnqueued}, 0, 0, 0, 0},
      {"finished, never begun", {kTypeEventProduced}, 1, 0, 1, 1},
      {"an unknown event", {6, 14}, 0, 0, 0, 0},
  };
  for (const SCase& c : cases) {
    SPlayerRecord record;
    PreparePlayerTypeTable(record, 2);
    // In "made whole, then lost" two creations take standing, highest and total to 2, and the loss
    // lowers standing alone to 1. In "finished, never begun" the under-way count is already 0 and
    // stays there while standing still rises.
    for (int event : c.events) CountEntityType(record, 1, event);
    EXPECT_EQ(GetEntityTypeCount(record, 1, kTypeCounterAlive), c.standing) << c.name;
    EXPECT_EQ(GetEntityTypeCount(record, 1, kTypeCounterInProduction), c.underWay) << c.name;
    EXPECT_EQ(GetEntityTypeCount(record, 1, kTypeCounterHighestAlive), c.highest) << c.name;
    EXPECT_EQ(GetEntityTypeCount(record, 1, kTypeCounterTotal), c.total) << c.name;
  }
}

// A kill by a player: the owner's type stands once less and counts a loss,
// the killer counts a kill of the type; without a killer only the standing
// count falls.
TEST(PlayerTypeCountersTest, ADeathCountsTheLossAndTheKill) {
  // Kinds 1 and 3 count, kinds 0 and 4 do not. The flag kTypeFlagNotCounted excludes a type of
  // kind 2, and a null type is answered with false.
  SEntityType unit;
  EXPECT_FALSE(KillCountsInStatistics(&unit));  // kind 0
  unit.cType = 1;
  EXPECT_TRUE(KillCountsInStatistics(&unit));
  unit.cType = 3;
  EXPECT_TRUE(KillCountsInStatistics(&unit));
  unit.cType = 4;
  EXPECT_FALSE(KillCountsInStatistics(&unit));
  unit.cType = 2;
  unit.dwTypeFlags = kTypeFlagNotCounted;
  EXPECT_FALSE(KillCountsInStatistics(&unit));
  EXPECT_FALSE(KillCountsInStatistics(nullptr));
  // This test has no fixture to reset the shared records, so it keeps what it changes and puts it
  // back at the end.
  const std::vector<WORD> kept[2] = {g_aPlayerRecords[1].awTypeCounters, g_aPlayerRecords[2].awTypeCounters};
  const DWORD keptKills = g_aPlayerRecords[2].dwKills;
  for (BYTE slot : {BYTE{1}, BYTE{2}}) PreparePlayerTypeTable(g_aPlayerRecords[slot], 2);
  CountEntityType(g_aPlayerRecords[1], 2, kTypeEventCreated);
  CountEntityType(g_aPlayerRecords[1], 2, kTypeEventCreated);
  const DWORD kills = g_aPlayerRecords[2].dwKills;
  // Owner 1 loses one of his two entities of type 2 to player 2: standing goes from 2 to 1, and
  // loss, kill row and dwKills each rise by one.
  CountEntityDeath(1, 2, 2, false);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterAlive), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterLost), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[2], 2, kTypeCounterKilled), 1);
  EXPECT_EQ(g_aPlayerRecords[2].dwKills, kills + 1);
  CountEntityDeath(1, kNoPlayerSlot, 2, false);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterAlive), 0);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterLost), 1);
  // A kill outside the statistics: the standing count falls and the killer
  // counts the kill, the loss and kill rows stay.
  CountEntityType(g_aPlayerRecords[1], 2, kTypeEventCreated);
  // The last argument takes the kill out of the statistics. dwKills still rises, to two above the
  // start, so it can differ from the sum of the kill rows.
  CountEntityDeath(1, 2, 2, false, 0, false);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterAlive), 0);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterLost), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[2], 2, kTypeCounterKilled), 1);
  EXPECT_EQ(g_aPlayerRecords[2].dwKills, kills + 2);
  g_aPlayerRecords[1].awTypeCounters = kept[0];
  g_aPlayerRecords[2].awTypeCounters = kept[1];
  g_aPlayerRecords[2].dwKills = keptKills;
}

// The loss and the kill count by the owner's relation towards the killer,
// in the type's rows and in those of type 0 (the totals); a player that
// kills its own entity counts both and the own-player counters.
TEST(PlayerTypeCountersTest, ADeathCountsByRelationInTheTypesRowsAndTheTotals) {
  struct SCase {
    const char* name;
    int killer;
    BYTE relation;  // of the owner 1 towards the killer
    // Offset of the relation's counter from kTypeCounterLostByRelation and
    // kTypeCounterKilledByRelation, which both begin runs of three in the order ally, neutral,
    // enemy.
    int index;
  };
  const SCase cases[] = {
      {"ally", 2, kRelationAlly, 0},
      {"neutral", 2, kRelationNeutral, 1},
      {"enemy", 2, kRelationEnemy, 2},
      {"own entity", 1, kRelationAlly, 0},
  };
  // Whole records are kept here, since the test changes the relations as well as the counters.
  const SPlayerRecord kept[2] = {g_aPlayerRecords[1], g_aPlayerRecords[2]};
  for (const SCase& c : cases) {
    // Preparing the table again clears the counters, so every case can expect exactly 1.
    for (int slot : {1, 2}) PreparePlayerTypeTable(g_aPlayerRecords[slot], 2);
    // The relation is read from the owner's record, indexed by the killer's slot, not the other
    // way round.
    g_aPlayerRecords[1].aucRelations[c.killer] = c.relation;
    CountEntityDeath(1, c.killer, 2, false);
    const bool self = c.killer == 1;
    for (int row : {2, 0}) {
      const SPlayerRecord& owner = g_aPlayerRecords[1];
      // For "own entity" this is the same record as the owner's, so loss and kill both land in it,
      // in separate counters.
      const SPlayerRecord& killer = g_aPlayerRecords[c.killer];
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetEntityTypeCount(owner, row, kTypeCounterLostByRelation + i), i == c.index ? 1 : 0) << c.name << row;
        EXPECT_EQ(GetEntityTypeCount(killer, row, kTypeCounterKilledByRelation + i), i == c.index ? 1 : 0)
            << c.name << row;
      }
      EXPECT_EQ(GetEntityTypeCount(owner, row, kTypeCounterLost), 1) << c.name << row;
      EXPECT_EQ(GetEntityTypeCount(killer, row, kTypeCounterKilled), 1) << c.name << row;
      EXPECT_EQ(GetEntityTypeCount(owner, row, kTypeCounterLostOwn), self ? 1 : 0) << c.name << row;
      EXPECT_EQ(GetEntityTypeCount(killer, row, kTypeCounterKilledOwn), self ? 1 : 0) << c.name << row;
    }
    // Type 1 saw nothing.
    for (int counter = 0; counter < kTypeCounterCount; ++counter) {
      EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 1, counter), 0) << c.name << counter;
      EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[2], 1, counter), 0) << c.name << counter;
    }
  }
  // A kill of type 0 itself counts once.
  for (int slot : {1, 2}) PreparePlayerTypeTable(g_aPlayerRecords[slot], 2);
  // For type 0 the type's row and the totals row are one and the same; counting both without a
  // check would give 2.
  CountEntityDeath(1, 2, 0, false);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 0, kTypeCounterLost), 1);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[2], 0, kTypeCounterKilled), 1);
  g_aPlayerRecords[1] = kept[0];
  g_aPlayerRecords[2] = kept[1];
}

// Player 0 has a table of his own of two types (type 2 moves, type 1 has
// an OnBuildShell, type 2 an AttackShell); player 13 reads the global one.
struct SSavedTablesFixture : STypeTableFixture {
  // Slot 0 plus two types. The shells given to them below decide which extra words follow in the
  // saved layout.
  std::vector<SEntityType> own = std::vector<SEntityType>(3);

  void SetUp() override {
    // Has to come first, because it resets the player records that the lines below fill in.
    STypeTableFixture::SetUp();
    MakeGlobal(2);
    own[1].OnBuildShell = std::make_unique<OnBuildShell>();
    own[2].AttackShell = std::make_unique<AttackShell>();
    own[2].MoveShell = std::make_unique<MoveShell>();
    SPlayerRecord& p0 = g_aPlayerRecords[0];
    // The active flag brings a player into the saved data: records without it have no bytes in the
    // hand-made layouts.
    p0.dwFlags = kPlayerFlagActive;
    p0.pEntityTypes = own.data();
    p0.wEntityTypeCount = 2;
    PreparePlayerTypeTable(p0, 2);
    g_aPlayerRecords[13].dwFlags = kPlayerFlagActive;
    PreparePlayerTypeTable(g_aPlayerRecords[13], 2);
  }
};

// The layout, made by hand: per type 0 .. 2 of player 0, then of player 13.
std::vector<BYTE> HandMadeTables(DWORD modifierCount) {
  // `modifierCount` changes just the count word; two items are written whatever it says, so a test
  // can make the count disagree with the data. The whole is 56 bytes long.
  std::vector<BYTE> b;
  PutU32(b, 0);            // p0 type 0: state
  PutU32(b, 5);            // p0 type 1: state
  PutU32(b, 0xAABB);       // p0 type 1: OnBuildShell word
  PutU32(b, modifierCount);  // p0 type 2: modifier items
  PutU32(b, 40);           // allocated
  // An item takes 8 bytes: the id, three zero bytes and a float. The two are id 1 with 1.5 and id
  // 2 with 3.0.
  for (DWORD k = 0; k < 2; ++k) {
    b.push_back(static_cast<BYTE>(k + 1));
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    float value = 1.5f * static_cast<float>(k + 1);
    BYTE raw[4];
    std::memcpy(raw, &value, 4);
    b.insert(b.end(), raw, raw + 4);
  }
  // For a type with modifiers the list comes before the state, and the shell's word comes after
  // it.
  PutU32(b, 1);       // p0 type 2: state (the last type: researched)
  PutU32(b, 0x77);    // p0 type 2: AttackShell word
  PutU32(b, 0);       // p13 types 0 .. 2: states only
  PutU32(b, 0);
  PutU32(b, 1);
  return b;
}

TEST_F(SSavedTablesFixture, ReadsTheHandMadeLayoutIncludingTheLastType) {
  const std::vector<BYTE> bytes = HandMadeTables(2);
  CWorldStream in(0, bytes.data(), bytes.size());
  ASSERT_EQ(SerializePlayerEntityTypeTables(in), XXX_OK);
  // Nothing may be left over: a type skipped at the end of either table would leave its words
  // unread.
  EXPECT_EQ(in.GetRemaining(), 0u);
  const SPlayerRecord& p0 = g_aPlayerRecords[0];
  EXPECT_EQ(p0.adwTypeState[1], 5u);
  EXPECT_EQ(p0.adwTypeState[2], 1u);
  EXPECT_EQ(g_aPlayerRecords[13].adwTypeState[2], 1u);
  EXPECT_EQ(own[1].OnBuildShell->adwRunTime[0], 0xAABBu);
  EXPECT_EQ(own[2].AttackShell->dwRunTime, 0x77u);
  ASSERT_EQ(p0.aTypeModifiers[2].items.size(), 2u);
  // The highest item is not in the stream but worked out on reading: 3.0 at index 1 beats 1.5 at
  // index 0.
  EXPECT_EQ(p0.aTypeModifiers[2].iTop, 1);
  EXPECT_FLOAT_EQ(p0.aTypeModifiers[2].items[1].fValue, 3.0f);

  // Written again, the bytes are the same.
  CWorldStream out(1);
  ASSERT_EQ(SerializePlayerEntityTypeTables(out), XXX_OK);
  EXPECT_EQ(out.GetBuffer(), bytes);
}

TEST_F(SSavedTablesFixture, ModeThreeAppendsModifiersOtherModesReplaceThem) {
  const std::vector<BYTE> bytes = HandMadeTables(2);
  // With 10.0 this item outranks both saved ones, so after appending, the list has 1 + 2 = 3 items
  // and the top is still index 0.
  g_aPlayerRecords[0].aTypeModifiers[2].Add({9, 0, 10.0f});
  CWorldStream append(3, bytes.data(), bytes.size());
  ASSERT_EQ(SerializePlayerEntityTypeTables(append), XXX_OK);
  EXPECT_EQ(g_aPlayerRecords[0].aTypeModifiers[2].items.size(), 3u);
  EXPECT_EQ(g_aPlayerRecords[0].aTypeModifiers[2].iTop, 0);
  // Mode 0 starts from the three items left by the append and ends with the two from the stream.
  CWorldStream replace(0, bytes.data(), bytes.size());
  ASSERT_EQ(SerializePlayerEntityTypeTables(replace), XXX_OK);
  EXPECT_EQ(g_aPlayerRecords[0].aTypeModifiers[2].items.size(), 2u);
}

TEST_F(SSavedTablesFixture, AModifierCountPastTheBytesLeftIsRefused) {
  // After the list header 36 bytes are left: 4 items at most. A count of 4
  // passes the check and then runs the stream short (thrown); 5 and more
  // are refused before anything is read.
  struct Case {
    DWORD count;
    // Four items need 32 of the 36 bytes, so the check lets them pass. The 4 bytes left then feed
    // the state, and the AttackShell word finds none. Five items would need 40 bytes.
    bool thrown;
    std::size_t itemsAfter;
  } cases[] = {{4, true, 4}, {5, false, 0}, {0xFFFFFFFF, false, 0}};
  for (const Case& c : cases) {
    const std::vector<BYTE> bytes = HandMadeTables(c.count);
    // Cleared for each case, as the thrown case leaves its four items in the record.
    g_aPlayerRecords[0].aTypeModifiers[2] = STypeModifierList{};
    CWorldStream in(0, bytes.data(), bytes.size());
    DWORD result = 0;
    bool thrown = false;
    // The same code arrives by two routes, returned by the check or carried by the exception;
    // `thrown` tells them apart.
    try {
      result = SerializePlayerEntityTypeTables(in);
    } catch (CXxxException& e) {
      thrown = true;
      result = e.GetCode();
    }
    EXPECT_EQ(result, XXX_E_STREAMREAD) << c.count;
    EXPECT_EQ(thrown, c.thrown) << c.count;
    EXPECT_EQ(g_aPlayerRecords[0].aTypeModifiers[2].items.size(), c.itemsAfter) << c.count;
  }
}

// The finished researches, made by hand: player 0 finished type 1 three
// times in a row, then type 2 once; player 13 nothing.
std::vector<BYTE> HandMadeGrants(DWORD firstType, DWORD firstCount, DWORD entries = 2) {
  // `entries` is written as given while exactly two pairs follow, so a larger number promises more
  // than the 20 bytes after it hold.
  std::vector<BYTE> b;
  PutU32(b, entries);  // p0: entries
  PutU32(b, firstType);
  PutU32(b, firstCount);
  PutU32(b, 2);  // type 2, once
  PutU32(b, 1);
  PutU32(b, 0);  // p13: no entry
  return b;
}

TEST_F(SSavedTablesFixture, ReadsTheHandMadeResearchListAndWritesTheSameBytes) {
  const std::vector<BYTE> bytes = HandMadeGrants(1, 3);
  CWorldStream in(0, bytes.data(), bytes.size());
  ASSERT_EQ(SerializePlayerResearchGrants(in), XXX_OK);
  EXPECT_EQ(in.GetRemaining(), 0u);
  const SPlayerRecord& p0 = g_aPlayerRecords[0];
  ASSERT_EQ(p0.aResearchGrants.size(), 2u);
  EXPECT_EQ(p0.aResearchGrants[0].dwTypeIndex, 1u);
  EXPECT_EQ(p0.aResearchGrants[0].dwCount, 3u);
  EXPECT_EQ(p0.aResearchGrants[1].dwTypeIndex, 2u);
  // The count adds up the finishes, 3 + 1 = 4, not the two entries.
  EXPECT_EQ(CountResearchGrants(p0), 4u);
  EXPECT_TRUE(p0.bResearchGrantsLoaded);
  EXPECT_TRUE(g_aPlayerRecords[13].aResearchGrants.empty());
  // The flag is set for an empty list too, which tells a player who finished nothing from one
  // whose list was never read.
  EXPECT_TRUE(g_aPlayerRecords[13].bResearchGrantsLoaded);
  EXPECT_FALSE(g_aPlayerRecords[1].bResearchGrantsLoaded);  // not in the game
  CWorldStream out(1);
  ASSERT_EQ(SerializePlayerResearchGrants(out), XXX_OK);
  EXPECT_EQ(out.GetBuffer(), bytes);
}

TEST_F(SSavedTablesFixture, AResearchListThatDoesNotFitIsRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  const Case cases[] = {
      {"type index 0", HandMadeGrants(0, 1), XXX_E_BADFORMAT},
      {"type index past the table", HandMadeGrants(3, 1), XXX_E_BADFORMAT},
      {"no finish", HandMadeGrants(1, 0), XXX_E_BADFORMAT},
      {"one past the limit with the second entry", HandMadeGrants(1, kResearchGrantLimit), XXX_E_BADFORMAT},
      {"more entries than the bytes hold", HandMadeGrants(1, 1, 3), XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier list that has to survive the refusal: entries are not put into the record until
    // the whole list has been accepted, and the loaded flag stays false.
    g_aPlayerRecords[0].aResearchGrants = {{2, 5}};
    g_aPlayerRecords[0].bResearchGrantsLoaded = false;
    CWorldStream in(0, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(SerializePlayerResearchGrants(in), c.code);
    ASSERT_EQ(g_aPlayerRecords[0].aResearchGrants.size(), 1u);
    EXPECT_EQ(g_aPlayerRecords[0].aResearchGrants[0].dwCount, 5u);
    EXPECT_FALSE(g_aPlayerRecords[0].bResearchGrantsLoaded);
  }
  // At the limit the list is taken.
  const std::vector<BYTE> full = HandMadeGrants(1, kResearchGrantLimit - 1);
  CWorldStream in(0, full.data(), full.size());
  EXPECT_EQ(SerializePlayerResearchGrants(in), XXX_OK);
  EXPECT_EQ(CountResearchGrants(g_aPlayerRecords[0]), kResearchGrantLimit);
}

}  // namespace

namespace {

TEST_F(STypeTableFixture, ItemTypesGetTheirBitsInTypeOrderEightToAByte) {
  MakeGlobal(12);
  // Types 3 to 12 are items; 5 is not.
  for (WORD i = 3; i <= 12; ++i)
    if (i != 5) global[i].EntityItemType = std::make_unique<EntityItemType>();
  // Bits go by position among the item types, not by type index. Type 5 is passed over, so type 6
  // is third and gets mask 4; type 11 is eighth and gets 128; type 12 is ninth and opens byte 1.
  SetupWorldEntityTypes(1);
  const CEntityItemRegistry& registry = GetEntityItemRegistry();
  EXPECT_EQ(registry.GetCount(), 9u);
  const struct {
    WORD type;
    DWORD byteIndex;
    BYTE mask;
  } cases[] = {{3, 0, 1}, {4, 0, 2}, {6, 0, 4}, {11, 0, 128}, {12, 1, 1}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so GetBit has to write it.
    DWORD byteIndex = 99;
    BYTE mask = 0;
    ASSERT_TRUE(registry.GetBit(global[c.type].EntityItemType.get(), &byteIndex, &mask)) << c.type;
    EXPECT_EQ(byteIndex, c.byteIndex) << c.type;
    EXPECT_EQ(mask, c.mask) << c.type;
  }
  // Setting the table up again starts the bits afresh.
  global[3].EntityItemType.reset();
  // Without type 3, type 4 moves up to the first bit and the count drops from 9 to 8. A bit is
  // therefore valid only for the set-up that gave it out.
  SetupWorldEntityTypes(1);
  DWORD byteIndex = 0;
  BYTE mask = 0;
  ASSERT_TRUE(registry.GetBit(global[4].EntityItemType.get(), &byteIndex, &mask));
  EXPECT_EQ(mask, 1);
  EXPECT_EQ(registry.GetCount(), 8u);
}

}  // namespace

namespace {

TEST_F(STypeTableFixture, AFailedLoadPublishesNoTableAndAnswersTheLoadersCode) {
  CGameData data;  // never mounted: "Game.orc" cannot be read
  // The failure comes back as a non-zero code, and the table pointer, the count and the lookup by
  // id all read as empty afterwards.
  const DWORD result = StartGameEntityTypes(data);
  EXPECT_NE(result, 0u);
  EXPECT_EQ(g_pEntityTypes, nullptr);
  EXPECT_EQ(g_wEntityTypeCount, 0);
  EXPECT_EQ(GetEntityTypeByUniqueId(1001), nullptr);
  // Ending a game that never started leaves nothing to release.
  ReleaseEntityTypes();
  EXPECT_EQ(g_pEntityTypes, nullptr);
}

}  // namespace
