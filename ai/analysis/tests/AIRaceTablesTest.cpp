// The race tables of a computer player: all three filled for any player,
// each from its own player's type table, an id missing from the game data
// leaving its entry empty; a data set without the basic unit's id gives
// that entry the first harvester its main building trains.
#include <gtest/gtest.h>

#include "ai/analysis/AIRaceTables.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/tests/AITestWorld.h"

namespace {

class AIRaceTables : public AITest {
 protected:
  CAITestWorld world;
};

TEST_F(AIRaceTables, EveryPlayerHoldsTheThreeTablesOfItsOwnTypes) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  player.m_ucRace = kAIRaceDaravezaz;
  const struct {
    int race, entry;
    DWORD id;
  } cases[] = {{kAIRaceHuman, 14, 12},     {kAIRaceHuman, 13, 15},       {kAIRaceHuman, 29, 98},
               {kAIRaceHuman, 24, 75881109}, {kAIRaceHorde, 46, 55},    {kAIRaceDaravezaz, 15, 74},
               {kAIRaceDaravezaz, 16, 75880018}, {kAIRaceDaravezaz, 50, 15684192}};
  for (const auto& k : cases) {
    const SEntityType* type = AIRaceType(&player, k.race, k.entry);
    ASSERT_NE(type, nullptr) << k.race << " " << k.entry;
    EXPECT_EQ(type->etiIndex.dwUniqueId, k.id);
    EXPECT_EQ(type, GetPlayerEntityType(CAITestWorld::IndexOf(k.id), kAITestSlot));
  }
}

TEST_F(AIRaceTables, AnIdTheDataLacksLeavesItsEntryEmpty) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  // Type 23 (Human entry 17) and every Horde id but 55 are not in the data.
  EXPECT_EQ(AIRaceType(&player, kAIRaceHuman, 17), nullptr);
  EXPECT_EQ(AIRaceType(&player, kAIRaceHorde, 13), nullptr);
  // The Daravezaz table leaves 14 unset and names no type at 46 and 47.
  for (int entry : {14, 46, 47, 66}) {
    EXPECT_EQ(CAIP_RaceTable::GetEntryId(kAIRaceDaravezaz, entry), 0u) << entry;
    EXPECT_EQ(AIRaceType(&player, kAIRaceDaravezaz, entry), nullptr) << entry;
  }
  // Outside 13-66, or a race outside 0-2: nothing.
  EXPECT_EQ(AIRaceType(&player, kAIRaceHuman, 12), nullptr);
  EXPECT_EQ(AIRaceType(&player, kAIRaceHuman, 67), nullptr);
  EXPECT_EQ(AIRaceType(&player, 3, 14), nullptr);
  EXPECT_EQ(CAIP_RaceTable::GetEntryId(kAIRaceHuman, 66), 208980089u);
  EXPECT_EQ(CAIP_RaceTable::GetEntryId(kAIRaceHorde, 66), 208980146u);
  EXPECT_EQ(CAIP_RaceTable::GetEntryId(kAIRaceDaravezaz, 65), 75880676u);
}

// The fixture's peasant under another id (the data set's own), and the
// town hall's list of trained types as the case gives it.
void RaceTablesWorkerElsewhere(std::vector<SEntityType>& types, std::initializer_list<DWORD> trained) {
  for (SEntityType& type : types) {
    if (type.etiIndex.dwUniqueId == 15) type.etiIndex.dwUniqueId = 7301;
    if (type.etiIndex.dwUniqueId != 98) continue;
    if (type.ProduceShell == nullptr) type.ProduceShell = std::make_unique<ProduceShell>();
    for (DWORD id : trained) {
      SProduceableType item;
      item.eti.dwUniqueId = id;
      type.ProduceShell->produceableTypes.push_back(item);
    }
  }
}

class AIRaceTablesWorker : public AITest {};

TEST_F(AIRaceTablesWorker, WithoutTheBasicUnitsIdTheHallsFirstTrainedHarvesterFillsItsEntry) {
  const struct {
    const char* name;
    std::initializer_list<DWORD> trained;
    DWORD expected;  // 0: the entry stays empty
  } cases[] = {
      {"swordsman first, then the peasant", {12, 7301}, 7301},
      {"only the peasant", {7301}, 7301},
      {"fighters only", {12, 22}, 0},
      {"an id the data lacks, then the peasant", {7777, 7301}, 7301},
      {"nothing trained", {}, 0},
  };
  for (const auto& c : cases) {
    CAITestWorld world(kTestMapSize,
                       [&](std::vector<SEntityType>& types) { RaceTablesWorkerElsewhere(types, c.trained); });
    CAIPlayer& player = NewPlayer(kAITestSlot);
    const SEntityType* basic = AIRaceType(&player, kAIRaceHuman, 13);
    if (c.expected == 0) {
      EXPECT_EQ(basic, nullptr) << c.name;
    } else {
      ASSERT_NE(basic, nullptr) << c.name;
      EXPECT_EQ(basic->etiIndex.dwUniqueId, c.expected) << c.name;
      EXPECT_EQ(basic, GetPlayerEntityType(CAITestWorld::IndexOf(c.expected), kAITestSlot)) << c.name;
    }
    // The Horde table has no main building in the fixture: its entry stays
    // empty whatever the Human hall trains.
    EXPECT_EQ(AIRaceType(&player, kAIRaceHorde, 13), nullptr) << c.name;
    DeleteAIPlayers();
    m_Players.clear();
  }
}

TEST_F(AIRaceTables, PlayersOfDifferentTablesHoldDifferentTypes) {
  // Slot 0 gets a table of its own; slot 1 reads the global one.
  std::vector<SEntityType> own(world.Types().size());
  SPlayerRecord& record = g_aPlayerRecords[kAITestEnemySlot];
  record.pEntityTypes = own.data();
  record.wEntityTypeCount = static_cast<WORD>(own.size() - 1);
  CAIPlayer& enemy = NewPlayer(kAITestEnemySlot);
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const SEntityType* mine = AIRaceType(&player, kAIRaceHuman, 14);
  const SEntityType* theirs = AIRaceType(&enemy, kAIRaceHuman, 14);
  EXPECT_EQ(mine, &world.TypeOf(12));
  EXPECT_EQ(theirs, &own[CAITestWorld::IndexOf(12)]);
  m_Players.clear();
  record.pEntityTypes = nullptr;
  record.wEntityTypeCount = 0;
}

}  // namespace
