/*
 * Checks how production, deaths and kills move a player's statistics and score. The first tests
 * feed hand-made type facts straight into CPlayer::OnEntityEvent and OnEntityKilled and read the
 * global player records back. The later fixture registers real entity types and goes through the
 * server's counting calls, which update a row per type and pass the event on to the same category
 * counters. One test in between covers the resource checks by player index.
 */
#include <cstring>
#include <memory>

#include "game/players/tests/PlayerTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

// Hit points are fixed at 100 and the value defaults to 1, so a test names only what it varies.
SStatisticsTypeFacts Type(int category, float value = 1.0f, bool morph = false, int typeClass = 0) {
  SStatisticsTypeFacts t;
  t.iCategory = category;
  t.fHitPoints = 100.0f;
  t.fValue = value;
  t.bMorph = morph;
  t.iTypeClass = typeClass;
  return t;
}

// The row is the category and the column selects the counter; row 0 gathers the kills and losses
// of the other categories.
WORD Cat(int player, int category, int column) { return g_aPlayerRecords[player].aawCategoryCounters[category][column]; }

// Compares the statistics, the category counters and the score and nothing else of the record. The
// first two are compared byte by byte.
bool SameRecords(const SPlayerRecord& a, const SPlayerRecord& b) {
  return std::memcmp(&a.statistics, &b.statistics, sizeof(a.statistics)) == 0 &&
         std::memcmp(a.aawCategoryCounters, b.aawCategoryCounters, sizeof(a.aawCategoryCounters)) == 0 &&
         a.fPoint == b.fPoint;
}

TEST_F(PlayerTableTest, ProductionEventsMoveTheCategoryCountersAndTheScore) {
  struct SCase {
    const char* name;
    int event;
    bool morph;
    int inProduction, alive, highest, produced;
    float point;
  };
  // Each case starts from 2 in production, 5 alive (highest 5), 0 produced.
  const SCase cases[] = {
      {"queued", 0, false, 3, 5, 5, 0, 0.0f},
      {"cancelled", 1, false, 1, 5, 5, 0, 0.0f},
      {"cancelled too", 5, false, 1, 5, 5, 0, 0.0f},
      {"produced", 2, false, 1, 6, 6, 1, 1.5f * 4.0f},
      {"morphed", 2, true, 1, 5, 5, 0, 1.5f * 4.0f},
      {"created", 3, false, 2, 6, 6, 1, 1.5f * 4.0f},
      {"destroyed", 4, false, 2, 4, 5, 0, -4.0f},
      {"unknown event", 6, false, 2, 5, 5, 0, 0.0f},
  };
  for (const SCase& c : cases) {
    // The events add to what the record holds, so without a reset one case would leak into the
    // next.
    ResetPlayerRecords();
    WORD* row = g_aPlayerRecords[1].aawCategoryCounters[2];
    // Column 1 holds what is in production, column 0 what is alive and column 2 the highest alive
    // count. For "produced" the row goes from 2, 5, 5 to 1, 6, 6 and the score gains 1.5 * 4 = 6.
    // For "destroyed" alive falls to 4, the highest stays 5 and the score loses the plain value 4.
    row[1] = 2;
    row[0] = 5;
    row[2] = 5;
    CPlayer::OnEntityEvent(1, Type(2, 4.0f, c.morph), c.event);
    EXPECT_EQ(Cat(1, 2, 1), c.inProduction) << c.name;
    EXPECT_EQ(Cat(1, 2, 0), c.alive) << c.name;
    EXPECT_EQ(Cat(1, 2, 2), c.highest) << c.name;
    EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumTotalEntityProduced[2], static_cast<DWORD>(c.produced)) << c.name;
    EXPECT_FLOAT_EQ(g_aPlayerRecords[1].fPoint, c.point) << c.name;
  }
}

TEST_F(PlayerTableTest, ATypeWithoutCostsIsWorthOne) {
  CPlayer::OnEntityEvent(3, Type(1), 2);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[3].fPoint, 1.5f);
  // Making the entity brought 1.5 times its value of 1 and losing it takes the value once, so 1.5
  // - 1 = 0.5 remains.
  CPlayer::OnEntityEvent(3, Type(1), 4);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[3].fPoint, 0.5f);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[3].statistics.afProducedValue[1], 98.0f);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[3].statistics.afTotalHitpointValueOnEntity[1], 100.0f);
}

TEST_F(PlayerTableTest, EventsOutsideTheTablesCountNothing) {
  SStatisticsTypeFacts notCounted = Type(1);
  notCounted.bNotCounted = true;
  const SPlayerRecord before = g_aPlayerRecords[2];
  // Categories run from 0 to 8 for production events, so 9 and -1 are the first values outside.
  CPlayer::OnEntityEvent(2, Type(9), 3);
  CPlayer::OnEntityEvent(2, Type(-1), 3);
  CPlayer::OnEntityEvent(2, notCounted, 3);
  // Player slots end at 14; 15 has no record to count in.
  CPlayer::OnEntityEvent(15, Type(1), 3);
  // Threat types run from 0 to 3. Column 4 of the threat tables is their total, so a 4 let through
  // would add to the total as if it were a type.
  CPlayer::OnEntityKilled(2, 4, Type(1), 4);
  CPlayer::OnEntityKilled(2, 4, Type(1), -1);
  // Kills accept fewer categories than production events do: 0 is the total row, and 4 is refused
  // here although it lies within the tables.
  CPlayer::OnEntityKilled(2, 4, Type(0), 0);
  CPlayer::OnEntityKilled(2, 4, Type(4), 0);
  CPlayer::OnEntityKilled(2, 4, Type(9), 0);
  CPlayer::OnEntityKilled(2, 4, notCounted, 0);
  CPlayer::OnEntityKilled(15, 2, Type(1), 0);
  EXPECT_TRUE(SameRecords(g_aPlayerRecords[2], before));
  // Record 4 is held against record 2's snapshot, which works because both start out equal.
  EXPECT_TRUE(SameRecords(g_aPlayerRecords[4], before));
  // At the limits: category 8 and threat type 3 count.
  CPlayer::OnEntityEvent(2, Type(8), 3);
  EXPECT_EQ(Cat(2, 8, 0), 1);
  CPlayer::OnEntityKilled(2, 4, Type(3), 3);
  EXPECT_EQ(g_aPlayerRecords[2].statistics.adwNumEntityLostByThreat[3][3], 1u);
}

TEST_F(PlayerTableTest, KillsCountByRelationWithTheScore) {
  struct SCase {
    const char* name;
    BYTE relation;  // of the victim 2 towards the killer 4
    int relationIndex;
    float killerPoint;
  };
  const SCase cases[] = {
      {"ally", kRelationAlly, 0, -1.5f * 2.0f},
      {"neutral", kRelationNeutral, 1, 0.0f},
      {"enemy", kRelationEnemy, 2, 1.5f * 2.0f},
  };
  for (const SCase& c : cases) {
    // The records and the relations are separate state, and both have to start fresh for each
    // relation.
    ResetPlayerRecords();
    CPlayer::InitGame();
    CPlayer::SetRelation(2, 4, c.relation, false, false);
    CPlayer::OnEntityKilled(2, 4, Type(3, 2.0f, false, 1), 1);
    const SPlayerStatisticsRecord& v = g_aPlayerRecords[2].statistics;
    const SPlayerStatisticsRecord& k = g_aPlayerRecords[4].statistics;
    // A death counts twice in the threat table: under its own threat type, here 1, and in the
    // total column 4.
    EXPECT_EQ(v.adwNumEntityLostByThreat[3][1], 1u) << c.name;
    EXPECT_EQ(v.adwNumEntityLostByThreat[3][4], 1u) << c.name;
    EXPECT_FLOAT_EQ(v.afLostValue[3][4], 98.0f) << c.name;
    EXPECT_EQ(k.adwNumEntityKilledByThreat[3][1], 1u) << c.name;
    EXPECT_EQ(k.adwNumEntityKilledByThreat[3][4], 1u) << c.name;
    // The same columns must move in the row of category 3 and in the total row 0.
    for (int row : {3, 0}) {
      // General blocks, then the class-1 blocks.
      EXPECT_EQ(Cat(2, row, 3 + c.relationIndex), 1) << c.name << row;
      EXPECT_EQ(Cat(2, row, 7), 1) << c.name << row;
      EXPECT_EQ(Cat(4, row, 8 + c.relationIndex), 1) << c.name << row;
      EXPECT_EQ(Cat(4, row, 12), 1) << c.name << row;
      EXPECT_EQ(Cat(4, row, 13 + c.relationIndex), 1) << c.name << row;
      EXPECT_EQ(Cat(2, row, 23 + c.relationIndex), 1) << c.name << row;
      EXPECT_EQ(Cat(4, row, 18 + c.relationIndex), 0) << c.name << row;
      EXPECT_EQ(Cat(2, row, 6), 0) << c.name << row;
    }
    EXPECT_FLOAT_EQ(g_aPlayerRecords[4].fPoint, c.killerPoint) << c.name;
    // A kill moves the killer's score only; the victim's loss of value comes with the destroyed
    // event, which is not sent here.
    EXPECT_FLOAT_EQ(g_aPlayerRecords[2].fPoint, 0.0f) << c.name;
  }
}

TEST_F(PlayerTableTest, ASelfKillCountsInTheOwnColumnsOnly) {
  // The player is its own ally here, yet the kill must land in the own columns and not in the ally
  // columns.
  CPlayer::SetRelation(5, 5, kRelationAlly, false, false);
  CPlayer::OnEntityKilled(5, 5, Type(2, 1.0f, false, 0), 0);
  const SPlayerStatisticsRecord& s = g_aPlayerRecords[5].statistics;
  EXPECT_EQ(s.adwNumEntityLostByThreat[2][0], 1u);
  EXPECT_EQ(s.adwNumEntityKilledByThreat[2][0], 0u);
  EXPECT_EQ(s.adwNumEntityKilledByThreat[2][4], 0u);
  EXPECT_EQ(Cat(5, 2, 6), 1);   // lost to its own player
  EXPECT_EQ(Cat(5, 2, 11), 1);  // killed of its own player
  EXPECT_EQ(Cat(5, 2, 31), 1);  // class-0 lost, own
  EXPECT_EQ(Cat(5, 2, 21), 1);  // class-0 killed, own
  EXPECT_EQ(Cat(5, 0, 6), 1);
  // Killing one's own entity costs as much as killing an ally's: 1.5 times the value of 1.
  EXPECT_FLOAT_EQ(g_aPlayerRecords[5].fPoint, -1.5f);
}

// The resource checks by player index pass the player's record on: the
// build cost and the production cost, each naming the first resource that
// falls short; an index outside 0-14 can afford nothing.
TEST_F(PlayerTableTest, CanAffordByPlayerIndex) {
  // The build cost and the production cost sit in separate shells, so each type here carries one
  // of them and lacks the other.
  SEntityType built;
  built.OnBuildShell = std::make_unique<OnBuildShell>();
  built.OnBuildShell->resources.af[1] = 30;
  SEntityType produced;
  produced.OnProduceShell = std::make_unique<OnProduceShell>();
  produced.OnProduceShell->resources.af[2] = 5;
  g_aPlayerRecords[3].afResources[1] = 30;
  g_aPlayerRecords[3].afResources[2] = 4;
  struct SCase {
    const char* name;
    int player;
    bool production;
    bool affordable;
    BYTE index;
  };
  const SCase cases[] = {
      {"build cost covered", 3, false, true, 99},
      {"production cost short of resource 2", 3, true, false, 2},
      {"another player's build cost", 4, false, false, 1},
      {"below the table", -1, false, false, 99},
      {"past the slots", 15, true, false, 99},
  };
  for (const SCase& c : cases) {
    // 99 is no resource index. If it is still there after the call, the check named no missing
    // resource, as for a covered cost or a player outside the table.
    BYTE index = 99;
    const bool affordable = c.production ? CPlayer::CanAffordProduction(c.player, &produced, &index)
                                         : CPlayer::CanAffordEntityType(c.player, &built, &index);
    EXPECT_EQ(affordable, c.affordable) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  // A stock equal to the cost is enough. The index pointer may be null when the caller does not
  // need the resource.
  g_aPlayerRecords[3].afResources[2] = 5;
  EXPECT_TRUE(CPlayer::CanAffordProduction(3, &produced, nullptr));
  // The player could pay for this type, but it has no production shell and so cannot be produced.
  EXPECT_FALSE(CPlayer::CanAffordProduction(3, &built, nullptr));
}

}  // namespace

namespace {

// Two global types: 1 a unit of kind 2 and size class 1 with 100 hit points
// and a cost of 100 gold (weighted 11), 2 the same kind kept out of the
// statistics by its flags.
class ServerStatisticsEventsTest : public PlayerTableTest {
 protected:
  void SetUp() override {
    PlayerTableTest::SetUp();
    // Types are numbered from 1, so the vector has an unused element 0 and the registered count is
    // 2, not 3.
    m_Types = std::vector<SEntityType>(3);
    for (int i = 1; i <= 2; ++i) {
      SEntityType& type = m_Types[static_cast<std::size_t>(i)];
      type.etiIndex.dwUniqueId = 5000u + static_cast<DWORD>(i);
      type.cType = 2;
      type.cSizeType = 1;
      type.fP.Hp = 100.0f;
      type.OnProduceShell = std::make_unique<OnProduceShell>();
      type.OnProduceShell->resources.af[0] = 100.0f;
    }
    m_Types[2].dwTypeFlags = 0x1;
    SetGlobalEntityTypes(m_Types.data(), 2);
    // The per-type rows need their table before an event can be counted; only players 1 and 4 get
    // one.
    for (int player : {1, 4}) PreparePlayerTypeTable(g_aPlayerRecords[player], 2);
  }
  void TearDown() override {
    // The global table points into m_Types, which dies with the fixture, so it is unregistered
    // first.
    SetGlobalEntityTypes(nullptr, 0);
    PlayerTableTest::TearDown();
  }
  std::vector<SEntityType> m_Types;
};

TEST_F(ServerStatisticsEventsTest, TheFactsOfATypeComeFromItsRecord) {
  const SStatisticsTypeFacts facts = CPlayer::GetStatisticsTypeFacts(&m_Types[1]);
  EXPECT_FALSE(facts.bNotCounted);
  EXPECT_EQ(facts.iCategory, 2);
  EXPECT_EQ(facts.iTypeClass, 1);
  EXPECT_FLOAT_EQ(facts.fHitPoints, 100.0f);
  EXPECT_FLOAT_EQ(facts.fValue, 11.0f);
  EXPECT_FALSE(facts.bMorph);
  EXPECT_TRUE(CPlayer::GetStatisticsTypeFacts(&m_Types[2]).bNotCounted);
  // A null type gives facts marked as not counted, so a caller may pass the result on without a
  // check of its own.
  EXPECT_TRUE(CPlayer::GetStatisticsTypeFacts(nullptr).bNotCounted);
}

TEST_F(ServerStatisticsEventsTest, TheServersCountsReachTheCategoriesAndTheScore) {
  CountPlayerEntityEvent(g_aPlayerRecords[1], 1, kTypeEventCreated);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 1, kTypeCounterAlive), 1);
  EXPECT_EQ(Cat(1, 2, 0), 1);
  EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumTotalEntityProduced[2], 1u);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[1].fPoint, 1.5f * 11.0f);

  // A type kept out of the statistics still counts in its type rows.
  CountPlayerEntityEvent(g_aPlayerRecords[1], 2, kTypeEventCreated);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 2, kTypeCounterAlive), 1);
  EXPECT_EQ(Cat(1, 2, 0), 1);

  // An entity made again in a new type is no new entity for the table.
  {
    // While this object lives, events reach the type rows alone. The alive count of type 1 goes
    // from 1 to 2, but the category and the score stay.
    const CTypeRowsOnlyScope sameEntity;
    CountPlayerEntityEvent(g_aPlayerRecords[1], 1, kTypeEventCreated);
  }
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 1, kTypeCounterAlive), 2);
  EXPECT_EQ(Cat(1, 2, 0), 1);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[1].fPoint, 1.5f * 11.0f);

  // A record that is no player's slot reaches no player.
  SPlayerRecord loose;
  // This record lies outside the global table, so no player index can be found for it and only its
  // own type rows change.
  PreparePlayerTypeTable(loose, 2);
  CountPlayerEntityEvent(loose, 1, kTypeEventCreated);
  EXPECT_EQ(GetEntityTypeCount(loose, 1, kTypeCounterAlive), 1);
  EXPECT_EQ(Cat(1, 2, 0), 1);
}

TEST_F(ServerStatisticsEventsTest, ADeathCountsTheLossAndTheKillUnderItsThreatType) {
  // The relation is the victim's towards the killer, in that order, as in the kill tests above.
  CPlayer::SetRelation(1, 4, kRelationEnemy, false, false);
  CountPlayerEntityEvent(g_aPlayerRecords[1], 1, kTypeEventCreated);
  CountEntityDeath(1, 4, 1, false, 3);
  EXPECT_EQ(GetEntityTypeCount(g_aPlayerRecords[1], 1, kTypeCounterAlive), 0);
  EXPECT_EQ(Cat(1, 2, 0), 0);
  EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumEntityLostByThreat[2][3], 1u);
  EXPECT_EQ(g_aPlayerRecords[4].statistics.adwNumEntityKilledByThreat[2][3], 1u);
  // The creation gave 16.5 and the death takes 11, which leaves 5.5; the killer gains 16.5.
  EXPECT_FLOAT_EQ(g_aPlayerRecords[1].fPoint, 1.5f * 11.0f - 11.0f);
  EXPECT_FLOAT_EQ(g_aPlayerRecords[4].fPoint, 1.5f * 11.0f);
  // Without a killer the loss still counts; the kill goes to no one.
  CountEntityDeath(1, kNoPlayerSlot, 1, false, 0);
  EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumEntityLostByThreat[2][0], 1u);
  // The second death falls under threat type 0, while the total column holds both deaths.
  EXPECT_EQ(g_aPlayerRecords[1].statistics.adwNumEntityLostByThreat[2][4], 2u);
}

}  // namespace
