// The spell set-up on the fixture world's types: the stage chains and type
// flags, the rows handed to the spell-type maker in table order with the
// player's options, the entries registered with their flags, and every
// type with a record and an equivalent.
#include <gtest/gtest.h>

#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "ai/tactics/AISpellSetUp.h"
#include "ai/spells/AISpellType.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/TestWorld.h"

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
  AISetSpellTypeMaker(&AINewSpellTypeOfRow);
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

// A world with the casters of the spell table: types 28, 70, 34 and 35.
class AISpellCasters : public AITest {
 protected:
  static void AddCasters(std::vector<SEntityType>& types) {
    for (DWORD id : {28u, 70u, 34u, 35u}) {
      SEntityType& type = types.emplace_back();
      type.etiIndex.index = static_cast<WORD>(types.size() - 1);
      type.etiIndex.dwUniqueId = id;
      type.cType = 1;
    }
  }
  const SEntityType* Type(DWORD id) { return GetEntityTypeByUniqueId(id); }
  CTestWorld world{{0, 1, 13}, kTestMapSize, &AISpellCasters::AddCasters};
};

CAIP_TypeInfo* g_pCasterInfo = nullptr;
// Per row made: whether the lists of 28 and 70 stood then, with their heads.
std::vector<std::pair<DWORD, DWORD>> g_ListsAtRow;
CAIP* ListWatchingMaker(CAIPlayer*, const SAISpellRow&, const SEntityType*, DWORD) {
  auto head = [](DWORD id) {
    const SAITypeInfo* record = g_pCasterInfo->GetTypeRecord(GetEntityTypeByUniqueId(id), false);
    return record != nullptr && record->pSpellList != nullptr ? record->pSpellList->dwHead : 7u;
  };
  g_ListsAtRow.push_back({head(28), head(70)});
  return nullptr;
}

TEST_F(AISpellCasters, TheListsOf28And70ComeBeforeTheirRowsWithHeadMinusOne) {
  CAIPlayer& player = NewPlayer(1);
  g_pCasterInfo = AINew<CAIP_TypeInfo>(&player, &player);
  g_ListsAtRow.clear();
  AISetSpellTypeMaker(&ListWatchingMaker);
  AISetUpSpells(&player, g_pCasterInfo);
  AISetSpellTypeMaker(&AINewSpellTypeOfRow);
  ASSERT_EQ(g_ListsAtRow.size(), 23u);
  // Row 10 (index 9) finds the list of 28 with the head of slot -1; rows
  // before it find none. The list of 70 comes before row 12 (index 11).
  EXPECT_EQ(g_ListsAtRow[8].first, 7u);
  EXPECT_EQ(g_ListsAtRow[9].first, 0xFFFFFFFFu);
  EXPECT_EQ(g_ListsAtRow[10].second, 7u);
  EXPECT_EQ(g_ListsAtRow[11].second, 0xFFFFFFFFu);
  // The entries in table order with their flags: 28 rows 10 and 11, 34
  // rows 5 and 6.
  auto flags = [&](DWORD id) {
    std::vector<DWORD> out;
    const SAITypeInfo* record = g_pCasterInfo->GetTypeRecord(Type(id), false);
    if (record == nullptr || record->pSpellList == nullptr) return out;
    for (const _VElement* e = record->pSpellList->Entries.head; e != nullptr; e = e->next)
      out.push_back(static_cast<const CAIWeaponShell*>(e)->m_dwFlags);
    return out;
  };
  EXPECT_EQ(flags(28), (std::vector<DWORD>{32, 1}));
  EXPECT_EQ(flags(70), (std::vector<DWORD>{3, 32}));
  EXPECT_EQ(flags(34), (std::vector<DWORD>{3, 3}));
  EXPECT_EQ(flags(35), (std::vector<DWORD>{3, 3}));
  // 34 and 35 carry type flag 3.
  for (DWORD id : {34u, 35u}) EXPECT_EQ(g_pCasterInfo->GetTypeRecord(Type(id), false)->ucTypeFlag3, 1) << id;
  g_pCasterInfo->Delete();
  g_pCasterInfo = nullptr;
}

}  // namespace
