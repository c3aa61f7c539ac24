// The race tables of a computer player: all three filled for any player,
// each from its own player's type table, an id missing from the game data
// leaving its entry empty.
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
