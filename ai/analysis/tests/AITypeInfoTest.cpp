// The entity-type information of a computer player: records made on
// demand, the stage chains, the equivalents, the spell lists, the rebuild
// type of each race and the cost record of a type.
#include <gtest/gtest.h>

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/tests/AITestWorld.h"

namespace {

class AITypeInfo : public AITest {
 protected:
  // The player's part, emptied: the player's spell set-up filled it.
  CAIP_TypeInfo& Info(CAIPlayer& player) {
    if (player.m_pTypeInfo != nullptr) player.m_pTypeInfo->Delete();
    player.m_pTypeInfo = AINew<CAIP_TypeInfo>(&player, &player);
    return *AIGetTypeInfoPart(&player);
  }
  const SEntityType* T(DWORD id) { return &world.TypeOf(id); }
  CAITestWorld world;
};

// A spell type of the tests: it counts its deletions.
class CAITestSpellType : public CAIP {
 public:
  explicit CAITestSpellType(int* deleted) : m_pDeleted(deleted) {}
  ~CAITestSpellType() override { ++*m_pDeleted; }
  AI_DECLARE_UNREGISTERED_CLASS(CAITestSpellType, "CAITestSpellType")
  int* m_pDeleted;
};

TEST_F(AITypeInfo, ARecordIsMadeOnceAndOnlyWhenAskedFor) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIP_TypeInfo& info = Info(player);
  EXPECT_EQ(info.GetTypeCount(), world.Types().size() - 1);
  EXPECT_EQ(info.GetTypeRecord(T(12), false), nullptr);
  SAITypeInfo* record = info.GetTypeRecord(T(12), true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pType, T(12));
  EXPECT_EQ(record->dwEquivalents, 0u);
  EXPECT_EQ(info.GetTypeRecord(T(12), true), record);
  EXPECT_EQ(info.GetTypeRecord(T(12), false), record);
  EXPECT_EQ(info.GetTypeInfo(T(12)), record);
  // A type whose index lies outside the table, and none, have no record.
  SEntityType stranger;
  stranger.etiIndex.index = static_cast<WORD>(world.Types().size());
  EXPECT_EQ(info.GetTypeRecord(&stranger, true), nullptr);
  stranger.etiIndex.index = 0;
  EXPECT_EQ(info.GetTypeRecord(&stranger, true), nullptr);
  EXPECT_EQ(info.GetTypeRecord(nullptr, true), nullptr);
  // Through an entity: the record of its type, never made there.
  SEntity* unit = world.SpawnOf(22, kAITestSlot, 5, 5);
  EXPECT_EQ(info.GetTypeRecordOfEntity(unit), nullptr);
  info.GetTypeInfo(T(22));
  EXPECT_EQ(info.GetTypeRecordOfEntity(unit), info.GetTypeRecord(T(22), false));
  EXPECT_EQ(info.GetTypeRecordOfEntity(nullptr), nullptr);
  EXPECT_EQ(info.GetTypeRecordOfRecord(nullptr), nullptr);
}

TEST_F(AITypeInfo, StageChainsReadInTheirOrder) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIP_TypeInfo& info = Info(player);
  const SEntityType *a = T(12), *b = T(15), *c = T(22);
  info.SetStageChain3(a, b, c);
  SAITypeInfo* ra = info.GetTypeRecord(a, false);
  SAITypeInfo* rb = info.GetTypeRecord(b, false);
  SAITypeInfo* rc = info.GetTypeRecord(c, false);
  for (SAITypeInfo* r : {ra, rb}) {
    ASSERT_EQ(r->dwEquivalents, 2u);
    EXPECT_EQ(r->apEquivalents[0], a);
    EXPECT_EQ(r->apEquivalents[1], b);
  }
  EXPECT_EQ(ra->pNextStage, c);
  EXPECT_EQ(ra->pPreviousStage, nullptr);
  EXPECT_EQ(rb->pPreviousStage, c);
  EXPECT_EQ(rb->pNextStage, nullptr);
  EXPECT_EQ(rc->pStageResult, b);

  const SEntityType *p = T(27), *q = T(42), *r = T(46), *s = T(74), *t = T(98);
  info.SetStageChain5(p, q, r, s, t);
  // p -> s -> q -> t -> r.
  SAITypeInfo* rp = info.GetTypeRecord(p, false);
  SAITypeInfo* rq = info.GetTypeRecord(q, false);
  SAITypeInfo* rr = info.GetTypeRecord(r, false);
  for (SAITypeInfo* x : {rp, rq, rr}) {
    ASSERT_EQ(x->dwEquivalents, 3u);
    EXPECT_EQ(x->apEquivalents[0], p);
    EXPECT_EQ(x->apEquivalents[1], q);
    EXPECT_EQ(x->apEquivalents[2], r);
  }
  EXPECT_EQ(rp->pNextStage, s);
  EXPECT_EQ(rp->pPreviousStage, nullptr);
  EXPECT_EQ(info.GetTypeRecord(s, false)->pStageResult, q);
  EXPECT_EQ(rq->pPreviousStage, s);
  EXPECT_EQ(rq->pNextStage, t);
  EXPECT_EQ(info.GetTypeRecord(t, false)->pStageResult, r);
  EXPECT_EQ(rr->pPreviousStage, t);
  EXPECT_EQ(rr->pNextStage, nullptr);

  // Each type of no chain lists itself; a chain keeps its members.
  info.FillMissingTypes();
  info.ListSelfAsEquivalent();
  SAITypeInfo* lone = info.GetTypeRecord(T(75881109), false);
  ASSERT_NE(lone, nullptr);
  ASSERT_EQ(lone->dwEquivalents, 1u);
  EXPECT_EQ(lone->apEquivalents[0], T(75881109));
  EXPECT_EQ(ra->dwEquivalents, 2u);
  EXPECT_EQ(rq->dwEquivalents, 3u);
  // The stage types of a chain are of no chain themselves.
  EXPECT_EQ(rc->dwEquivalents, 1u);
  EXPECT_EQ(rc->apEquivalents[0], c);
  for (WORD index = 1; index < world.Types().size(); ++index)
    EXPECT_NE(info.GetTypeRecord(&world.Type(index), false), nullptr) << index;
}

TEST_F(AITypeInfo, AnEquivalentListHoldsAtMostFour) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIP_TypeInfo& info = Info(player);
  for (DWORD id : {12u, 15u, 22u, 27u, 42u}) info.AddEquivalent(T(98), T(id));
  SAITypeInfo* record = info.GetTypeRecord(T(98), false);
  ASSERT_EQ(record->dwEquivalents, 4u);
  EXPECT_EQ(record->apEquivalents[3], T(27));
}

TEST_F(AITypeInfo, SpellListsAreMadeOnceWithTheSlotsSpell) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIP_TypeInfo& info = Info(player);
  // The ranger's weapons: slot 0 casts spell 701 (its shell's identifier,
  // not the shell's type word), slot 1 is empty.
  WeaponShell spell;
  spell.dwUniqueId = 701;
  spell.wTypeUniqueId = 702;
  world.TypeOf(22).AttackShell->weapons.resize(2);
  world.TypeOf(22).AttackShell->weapons[0].pWeapon = &spell;

  SAISpellList* list = info.EnsureSpellList(22, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwHead, 0xFFFFFFFFu);
  EXPECT_EQ(info.EnsureSpellList(22, 0), list);
  EXPECT_EQ(list->dwHead, 0xFFFFFFFFu);
  EXPECT_EQ(info.EnsureSpellList(12, -1)->dwHead, 0xFFFFFFFFu);
  EXPECT_EQ(info.EnsureSpellList(777, 0), nullptr);

  // A type without a list gets one with the spell of slot 0.
  int deleted = 0;
  CAIWeaponShell* first = info.AddSpellType(12, 3, AINew<CAITestSpellType>(&player, &deleted), 5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(info.GetTypeRecord(T(12), false)->pSpellList->Entries.count, 1);
  world.TypeOf(15).AttackShell = std::make_unique<AttackShell>();
  world.TypeOf(15).AttackShell->weapons.resize(1);
  world.TypeOf(15).AttackShell->weapons[0].pWeapon = &spell;
  CAIWeaponShell* second = info.AddSpellType(15, 0, AINew<CAITestSpellType>(&player, &deleted), 9);
  SAISpellList* workerList = info.GetTypeRecord(T(15), false)->pSpellList;
  EXPECT_EQ(workerList->dwHead, 701u);
  CAIWeaponShell* third = info.AddSpellType(15, 1, AINew<CAITestSpellType>(&player, &deleted), 10);
  EXPECT_EQ(workerList->Entries.head, second);
  EXPECT_EQ(workerList->Entries.tail, third);
  EXPECT_EQ(third->m_dwFlags, 10u);
  // An unknown type keeps nothing: the spell type goes at once.
  EXPECT_EQ(info.AddSpellType(777, 0, AINew<CAITestSpellType>(&player, &deleted), 0), nullptr);
  EXPECT_EQ(deleted, 1);
  // The part takes the entries and their spell types with it.
  m_Players.clear();
  EXPECT_EQ(deleted, 4);
  world.TypeOf(22).AttackShell->weapons.clear();
  world.TypeOf(15).AttackShell.reset();
}

TEST_F(AITypeInfo, TheRebuildTypeFollowsTheRace) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const struct {
    BYTE race;
    DWORD id;
  } cases[] = {{0, 42}, {1, 55}, {2, 75880519}, {3, 0}};
  for (const auto& k : cases) {
    player.m_ucRace = k.race;
    const SEntityType* type = Info(player).GetRebuildType();
    if (k.id == 0) {
      EXPECT_EQ(type, nullptr);
      continue;
    }
    ASSERT_NE(type, nullptr) << int(k.race);
    EXPECT_EQ(type->etiIndex.dwUniqueId, k.id);
  }
}

TEST_F(AITypeInfo, TheCostRecordPrefersTheProduceShell) {
  SEntityType& hall = world.TypeOf(98);
  hall.OnBuildShell->resources.af[0] = 100;
  EXPECT_EQ(CAIP_TypeInfo::GetTypeCostRecord(&hall), &hall.OnBuildShell->resources);
  hall.OnProduceShell = std::make_unique<OnProduceShell>();
  EXPECT_EQ(CAIP_TypeInfo::GetTypeCostRecord(&hall), &hall.OnProduceShell->resources);
  EXPECT_EQ(CAIP_TypeInfo::GetTypeCostRecord(&world.TypeOf(12)), nullptr);
  EXPECT_EQ(CAIP_TypeInfo::GetTypeCostRecord(nullptr), nullptr);
  EXPECT_EQ(CAIP_TypeInfo::GetTypeById(98), &hall);
  EXPECT_EQ(CAIP_TypeInfo::GetTypeById(777), nullptr);
}

}  // namespace
