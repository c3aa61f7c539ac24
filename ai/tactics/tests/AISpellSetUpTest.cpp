// The spell set-up on the fixture world's types: the stage chains and type
// flags, the rows handed to the spell-type maker in table order with the
// player's options, the entries registered with their flags, and every
// type with a record and an equivalent.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "ai/tactics/AISpellSetUp.h"

namespace {

struct SMade {
  const SAISpellRow* pRow;
  const SEntityType* pCaster;
  DWORD dwOptions;
};
std::vector<SMade> g_Made;
CAIP* RecordingMaker(CAIPlayer*, const SAISpellRow& row, const SEntityType* caster, DWORD options) {
  g_Made.push_back({&row, caster, options});
  return nullptr;
}

using AISpellSetUp = AIStrategyTest;

TEST_F(AISpellSetUp, StageChainsAndTypeFlags) {
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  ASSERT_NE(info, nullptr);
  // The player's constructor ran the set-up.
  const SAITypeInfo* drone = info->GetTypeRecord(T(74), false);
  ASSERT_NE(drone, nullptr);
  EXPECT_EQ(drone->pNextStage, T(15684192));
  EXPECT_EQ(info->GetTypeRecord(T(75880018), false)->pPreviousStage, T(15684192));
  EXPECT_EQ(info->GetTypeRecord(T(15684192), false)->pStageResult, T(75880018));
  ASSERT_EQ(drone->dwEquivalents, 2u);
  EXPECT_EQ(drone->apEquivalents[1], T(75880018));
  for (DWORD id : {42u, 75881109u, 75880519u, 55u}) {
    const SAITypeInfo* record = info->GetTypeRecord(T(id), false);
    ASSERT_NE(record, nullptr) << id;
    EXPECT_EQ(record->ucTypeFlag1, 1) << id;
    EXPECT_EQ(record->ucTypeFlag2, 0) << id;
  }
  EXPECT_EQ(info->GetTypeRecord(T(46), false)->ucTypeFlag2, 1);
  EXPECT_EQ(info->GetTypeRecord(T(46), false)->ucTypeFlag1, 0);
  // Every type has a record; one without a chain lists itself.
  const SAITypeInfo* swordsman = info->GetTypeRecord(T(kAIEcoSwordsman), false);
  ASSERT_NE(swordsman, nullptr);
  ASSERT_EQ(swordsman->dwEquivalents, 1u);
  EXPECT_EQ(swordsman->apEquivalents[0], T(kAIEcoSwordsman));
}

TEST_F(AISpellSetUp, TheRowsInTableOrderWithThePlayersOptions) {
  g_Made.clear();
  AISetSpellTypeMaker(&RecordingMaker);
  CAIP_TypeInfo* info = AINew<CAIP_TypeInfo>(player, player);
  AISetUpSpells(player, info);
  AISetSpellTypeMaker(nullptr);
  ASSERT_EQ(g_Made.size(), 23u);
  for (int row = 0; row < kAISpellRowCount; ++row) EXPECT_EQ(g_Made[row].pRow, &kAISpellRows[row]) << row;
  EXPECT_EQ(g_Made[10].pRow->dwCaster, 28u);
  EXPECT_EQ(g_Made[10].dwOptions, 12u);
  EXPECT_EQ(g_Made[15].dwOptions, 256u);
  EXPECT_STREQ(g_Made[16].pRow->pszElement, "CSpellRaiseSkeleton");
  // The caster of row 4 is the barracks of the world.
  EXPECT_EQ(g_Made[3].pCaster, T(kAIEcoBarracks));
  // Its entry holds the row's flags; no spell type was made.
  const SAITypeInfo* barracks = info->GetTypeRecord(T(kAIEcoBarracks), false);
  ASSERT_NE(barracks, nullptr);
  ASSERT_NE(barracks->pSpellList, nullptr);
  ASSERT_EQ(barracks->pSpellList->Entries.count, 1);
  const auto* entry = static_cast<const CAIWeaponShell*>(barracks->pSpellList->Entries.head);
  EXPECT_EQ(entry->m_dwFlags, 4u);
  EXPECT_EQ(entry->m_pSpellType, nullptr);
  info->Delete();
  // Row 11 takes 0 for the player of slot 12, 12 for every other.
  CAIPlayer& twelve = NewPlayer(12);
  EXPECT_EQ(AISpellRowOptions(&twelve, kAIPlayerOptionRow), 0u);
  EXPECT_EQ(AISpellRowOptions(player, kAIPlayerOptionRow), 12u);
  EXPECT_EQ(AISpellRowOptions(&twelve, 20), 3u);
  EXPECT_EQ(AISpellRowOptions(player, 23), 0u);
}

}  // namespace
