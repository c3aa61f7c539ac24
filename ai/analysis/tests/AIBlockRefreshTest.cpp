// The military part's block refresh: which units join which block list,
// the join distance and the names of new blocks, the clean-up that may
// empty and delete a block, and when the refresh runs at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/analysis/AIBlockRefresh.h"
#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

constexpr WORD kRefreshFighterId = TT_SOLDIER;
constexpr WORD kRefreshWorkerId = TT_WORKER;
constexpr DWORD kRefreshClock = 10000;
constexpr BYTE kRefreshAISlot = 1;
constexpr BYTE kRefreshEnemySlot = 2;
constexpr BYTE kRefreshNeutralSlot = 0;

class AIBlockRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    InitDistanceTable();
    // Slot 0 is neutral to the computer player.
    g_aPlayerRecords[kRefreshAISlot].aucRelations[kRefreshNeutralSlot] = kRelationNeutral;
    g_aPlayerRecords[kRefreshNeutralSlot].aucRelations[kRefreshAISlot] = kRelationNeutral;
    m_pPlayer = std::make_unique<CAIPlayer>(kRefreshAISlot, nullptr, nullptr);
    m_pPlayer->m_dwClock = kRefreshClock;
    m_pPlayer->m_bThinking = 1;
    m_pMilitary = AIEnsureMilitary(m_pPlayer.get());
    m_Timer.Init(m_pPlayer.get(), 1000);
  }
  void TearDown() override {
    for (SEntity* entity : m_Bound) m_pPlayer->GetEntityRecord(entity)->Unbind();
    m_pPlayer.reset();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  CAIP_Military& Military() { return *m_pMilitary; }
  // A unit placed at the cell with its mover element in the military part.
  CAIE_Mover* Unit(WORD type, BYTE owner, SHORT x, SHORT y) {
    SEntity* entity = game.Place(type, x, y, owner);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    SAIEntity* record = Player().GetEntityRecord(entity);
    record->Bind(&Player(), entity);
    record->SetUpElements();
    m_Bound.push_back(entity);
    CAIE_Mover* mover = AIMoverOf(record);
    EXPECT_NE(mover, nullptr);
    if (mover != nullptr && mover->GetPart() == nullptr) Military().AddElement(mover);
    return mover;
  }
  void Refresh() { RefreshBlocks(Military(), m_Timer, m_Counters); }
  static std::vector<std::string> Names(const CAILinkChain& list) {
    std::vector<std::string> names;
    for (_VElement* node = list.head; node != nullptr; node = node->next)
      names.emplace_back(CAIP_MilitaryEB::OfListElement(node)->GetName());
    return names;
  }
  static CAIP_MilitaryEB* BlockOf(const CAIE_Mover* unit) { return dynamic_cast<CAIP_MilitaryEB*>(unit->m_pBlock); }

  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> m_pPlayer;
  CAIP_Military* m_pMilitary = nullptr;
  CAITimer m_Timer;
  SAIBlockCounters m_Counters;
  std::vector<SEntity*> m_Bound;
};

TEST_F(AIBlockRefresh, UnitsSixApartShareABlockAndSevenApartGetASecondOne) {
  const struct {
    SHORT apart;
    std::vector<std::string> names;
  } cases[] = {{6, {"1Th MEB"}}, {7, {"1Th MEB", "2Th MEB"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apart);
    CAIE_Mover* a = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 10);
    CAIE_Mover* b = Unit(kRefreshFighterId, kRefreshEnemySlot, static_cast<SHORT>(10 + c.apart), 10);
    m_Counters = SAIBlockCounters{};
    m_Timer.Init(&Player(), 1000);
    Refresh();
    EXPECT_EQ(Names(Military().GetEnemyBlocks()), c.names);
    EXPECT_EQ(Military().GetAlliedBlocks().head, nullptr);
    ASSERT_NE(BlockOf(a), nullptr);
    ASSERT_NE(BlockOf(b), nullptr);
    EXPECT_EQ(BlockOf(a) == BlockOf(b), c.apart == 6);
    EXPECT_EQ(m_Counters.adwCount[kAIEnemyBlockCounter], c.names.size());
    // The next case starts with no units and no blocks.
    for (SEntity* entity : m_Bound) Player().GetEntityRecord(entity)->Unbind();
    m_Bound.clear();
    while (_VElement* node = Military().GetEnemyBlocks().head) CAIP_MilitaryEB::OfListElement(node)->Delete();
  }
}

TEST_F(AIBlockRefresh, AUnitJoinsTheNearestBlockTheLaterOnATie) {
  // Two enemy blocks whose first members stand 4 cells either side of
  // x 20; a unit at x 20 is as near to both: the later one wins.
  CAIE_Mover* west = Unit(kRefreshFighterId, kRefreshEnemySlot, 16, 10);
  CAIE_Mover* east = Unit(kRefreshFighterId, kRefreshEnemySlot, 24, 10);
  CAILinkChain& list = Military().GetEnemyBlocks();
  CAIP_MilitaryEB* first = AssignToBlock(Military(), west, list, kAIEnemyBlockCounter, m_Counters);
  CAIP_MilitaryEB* second = AssignToBlock(Military(), east, list, kAIEnemyBlockCounter, m_Counters);
  ASSERT_NE(first, second);
  CAIE_Mover* middle = Unit(kRefreshFighterId, kRefreshEnemySlot, 20, 10);
  EXPECT_EQ(AssignToBlock(Military(), middle, list, kAIEnemyBlockCounter, m_Counters), second);
  // One cell nearer the first block: the first.
  CAIE_Mover* nearer = Unit(kRefreshFighterId, kRefreshEnemySlot, 19, 12);
  EXPECT_EQ(AssignToBlock(Military(), nearer, list, kAIEnemyBlockCounter, m_Counters), first);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"1Th MEB", "2Th MEB"}));
}

TEST_F(AIBlockRefresh, OwnUnitsGoToTheAlliedListNeutralAndUnarmedOnesNowhere) {
  CAIE_Mover* own = Unit(kRefreshFighterId, kRefreshAISlot, 10, 10);
  CAIE_Mover* neutral = Unit(kRefreshFighterId, kRefreshNeutralSlot, 20, 20);
  CAIE_Mover* worker = Unit(kRefreshWorkerId, kRefreshEnemySlot, 30, 30);
  ASSERT_EQ(GetPlayerRelation(kRefreshNeutralSlot, kRefreshAISlot), kRelationNeutral);
  Refresh();
  EXPECT_EQ(Names(Military().GetAlliedBlocks()), std::vector<std::string>{"1Th MEB"});
  EXPECT_EQ(BlockOf(own), CAIP_MilitaryEB::OfListElement(Military().GetAlliedBlocks().head));
  EXPECT_EQ(BlockOf(neutral), nullptr);
  EXPECT_EQ(BlockOf(worker), nullptr);
  EXPECT_EQ(Military().GetEnemyBlocks().head, nullptr);
  EXPECT_EQ(m_Counters.adwCount[kAIAlliedBlockCounter], 1u);
  EXPECT_EQ(m_Counters.adwCount[kAIEnemyBlockCounter], 0u);
}

TEST_F(AIBlockRefresh, AnEntityOfKindThirteenJoinsNoBlock) {
  CAIE_Mover* unit = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 10);
  SEntity* entity = unit->GetEntity();
  const BYTE kind = entity->Id.kind;
  entity->Id.kind = kAINoBlockKind;
  Refresh();
  entity->Id.kind = kind;
  EXPECT_EQ(BlockOf(unit), nullptr);
  EXPECT_EQ(Military().GetEnemyBlocks().head, nullptr);
}

TEST_F(AIBlockRefresh, ADeadUnitJoinsNoBlockAndOneThatDiesInItsBlockStaysThere) {
  CAIE_Mover* member = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 10);
  CAIE_Mover* dead = Unit(kRefreshFighterId, kRefreshEnemySlot, 40, 40);
  dead->GetEntity()->DeadTime = 5;
  Refresh();
  EXPECT_EQ(BlockOf(dead), nullptr);
  CAIP_MilitaryEB* block = BlockOf(member);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Names(Military().GetEnemyBlocks()), std::vector<std::string>{"1Th MEB"});
  // The member dies: the refresh leaves it in its block, the block's first
  // member (it leaves when its record's set-up drops its elements).
  member->GetEntity()->DeadTime = 7;
  Player().m_dwClock = kRefreshClock + 1000;
  Refresh();
  EXPECT_EQ(BlockOf(member), block);
  EXPECT_EQ(block->GetFirstMember(), member);
  EXPECT_EQ(BlockOf(dead), nullptr);
  member->GetEntity()->DeadTime = 0;
  dead->GetEntity()->DeadTime = 0;
}

TEST_F(AIBlockRefresh, NothingHappensOutsideTheThinkOrBeforeTheTimerIsDue) {
  CAIE_Mover* unit = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 10);
  Player().m_bThinking = 0;
  Refresh();
  EXPECT_EQ(BlockOf(unit), nullptr);
  Player().m_bThinking = 1;
  Refresh();
  ASSERT_NE(BlockOf(unit), nullptr);
  // Fired at the clock: a unit that comes 999 ms later waits.
  CAIE_Mover* later = Unit(kRefreshFighterId, kRefreshEnemySlot, 40, 40);
  Player().m_dwClock = kRefreshClock + 999;
  Refresh();
  EXPECT_EQ(BlockOf(later), nullptr);
  Player().m_dwClock = kRefreshClock + 1000;
  Refresh();
  EXPECT_NE(BlockOf(later), nullptr);
}

TEST_F(AIBlockRefresh, ABlockEmptiedByItsCleanUpIsDeletedAndTheRefreshGoesOn) {
  // A block whose two members stand 40 apart: both are 20 cells from its
  // centre (10 as the clean-up measures) and leave it; the block is deleted on the way, the block after it is
  // cleaned up all the same and the two units get blocks of their own.
  CAIE_Mover* a = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 10);
  CAIE_Mover* b = Unit(kRefreshFighterId, kRefreshEnemySlot, 50, 10);
  CAIE_Mover* c = Unit(kRefreshFighterId, kRefreshEnemySlot, 10, 40);
  CAIE_Mover* far = Unit(kRefreshFighterId, kRefreshEnemySlot, 50, 40);
  CAILinkChain& list = Military().GetEnemyBlocks();
  CAIP_MilitaryEB* wide = AssignToBlock(Military(), a, list, kAIEnemyBlockCounter, m_Counters);
  wide->AddMember(b);
  CAIP_MilitaryEB* other = AssignToBlock(Military(), c, list, kAIEnemyBlockCounter, m_Counters);
  other->AddMember(far);
  const CAIHandle<CAIP_MilitaryEB> wideHandle(wide);
  const CAIHandle<CAIP_MilitaryEB> otherHandle(other);
  Refresh();
  EXPECT_FALSE(wideHandle.IsValid());
  EXPECT_FALSE(otherHandle.IsValid());
  for (CAIE_Mover* unit : {a, b, c, far}) EXPECT_NE(BlockOf(unit), nullptr);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"3Th MEB", "4Th MEB", "5Th MEB", "6Th MEB"}));
}

}  // namespace
