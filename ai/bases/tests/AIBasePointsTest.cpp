// The front and rear points of an own base: none without members, one
// point for both without an enemy, the front towards and the rear away
// from the nearest enemy block, the 16-second period, and the move rules
// (5 cells, 10 near the enemy or without one).
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"

namespace {

struct SPointWorld {
  static inline std::vector<MapPos> candidates;
  // The resource distance of a candidate by its cell (6 when unset).
  static inline std::map<std::pair<SHORT, SHORT>, float> resource;
  static inline size_t next = 0;
  static inline int opened = 0;
  static inline int released = 0;
  // The candidates whose resource distance was asked.
  static inline std::vector<std::pair<SHORT, SHORT>> asked;
  static void Clear() {
    candidates.clear();
    resource.clear();
    asked.clear();
    next = 0;
    opened = released = 0;
  }
  static const SAIBaseFacts& Facts() {
    static const SAIBaseFacts s_Facts = {
        .pfnSearchNext =
            [](void*, MapPos* out) {
              if (next >= candidates.size()) return false;
              *out = candidates[next++];
              return true;
            },
        .pfnSearchRelease = [](void*) { ++released; },
        .pfnPointSearchOpen =
            [](SEntity*, CAIPlayer*) -> void* {
              ++opened;
              next = 0;
              return &next;
            },
        .pfnNearestResource =
            [](const MapPos& pos, LONG cells) {
              asked.emplace_back(pos.sp.x, pos.sp.y);
              auto it = resource.find({pos.sp.x, pos.sp.y});
              return cells == kAIPointNearCells && it != resource.end() ? it->second : kAIPointNothingNear;
            },
        .pfnNearestImmobile = [](const MapPos&, LONG) { return kAIPointNothingNear; },
    };
    return s_Facts;
  }
};

class AIBasePoints : public AIEconomy {
 protected:
  void SetUp() override {
    InitFastMathTables();
    AIEconomy::SetUp();
    SPointWorld::Clear();
    AISetBaseFacts(&SPointWorld::Facts());
    player->m_dwClock = 100000;
    player->m_bThinking = 1;
    base = bases->CreateBase("P", Cell(40, 40), 0);
  }
  void TearDown() override {
    player->m_bThinking = 0;
    AISetBaseFacts(nullptr);
    AIEconomy::TearDown();
  }
  // The town hall joins; its lobby army took its gather point then, so the
  // points are due again for the test's own candidates.
  void Member() {
    SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 40, 40);
    base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
    base->m_PointTimer.m_dwLast = 0;
    base->m_PointTimer.m_dwDelay = 0;
    SPointWorld::Clear();
  }
  CAIP_Army* Lobby() const { return dynamic_cast<CAIP_Army*>(base->GetLobbyArmy()); }
  void EnemyAt(SHORT x, SHORT y) {
    CAILinkChain& list = AIGetMilitary(player)->GetEnemyBlocks();
    auto* block = AINew<CAIP_MilitaryEB>(player, player, &list, "E", kAIBlockGround | kAIBlockMoving);
    list.AddTail(block->GetListElement());
    block->m_Center.m_Center = CellPos{x, y, 0};
    block->m_Center.m_NearestPos = Cell(x, y);
    block->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    blocks.push_back(block);
  }
  // The next update after the period with only this candidate open.
  void NextRun(SHORT x, SHORT y) {
    player->m_dwClock += kAIBasePointPeriod;
    // The enemy's centre stays where it was placed.
    for (CAIP_MilitaryEB* block : blocks) block->m_Center.m_Timer.m_dwLast = player->m_dwClock;
    SPointWorld::candidates = {Cell(40, 40), Cell(x, y)};
    SPointWorld::resource = {{{40, 40}, 0.0f}};
  }

  CAIP_Base* base = nullptr;
  std::vector<CAIP_MilitaryEB*> blocks;
};

TEST_F(AIBasePoints, ABaseWithoutMembersHasNoPoints) {
  SPointWorld::candidates = {Cell(40, 40)};
  EXPECT_FALSE(base->GetFrontPoint().eidMap.wId != 0);
  EXPECT_FALSE(base->GetRearPoint().eidMap.wId != 0);
  EXPECT_EQ(SPointWorld::opened, 0);
  // Its lobby army keeps no gather point.
  ASSERT_NE(Lobby(), nullptr);
  EXPECT_EQ(Lobby()->m_Home.mpPos.eidMap.wId, 0);
}

TEST_F(AIBasePoints, TheLobbyArmyIsNamedAfterTheBaseWithItsModesAndMark) {
  CAIP_Army* lobby = Lobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_STREQ(lobby->m_Name.GetText(), "P  1.LobbyArmy");
  EXPECT_EQ(lobby->m_dwArmyFlags, kAILobbyArmyMode);
  EXPECT_EQ(lobby->m_dwMoveFlags, kAILobbyArmyMode);
  EXPECT_EQ(lobby->m_bMoveSaved, 1);
  EXPECT_EQ(base->m_dwArmyCounter, 1u);
}

TEST_F(AIBasePoints, TheFirstMemberGivesTheLobbyArmyTheRearPointToGatherAt) {
  SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 40, 40);
  EnemyAt(8, 40);
  SPointWorld::candidates = {Cell(24, 40), Cell(56, 40)};
  base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
  CAIP_Army* lobby = Lobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->m_Home.mpPos.Equals(Cell(56, 40)));
  EXPECT_EQ(lobby->m_Home.ucKind, kAIRefPosition);
  EXPECT_TRUE(lobby->m_Target.mpPos.Equals(Cell(56, 40)));
  // One query: the second update within the period does not run.
  EXPECT_EQ(SPointWorld::opened, 1);
  // A second member changes nothing: the army has its gather point.
  SPointWorld::candidates = {Cell(60, 40)};
  base->m_PointTimer.m_dwLast = 0;
  SEntity* farm = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 44, 40);
  base->AddMember(bases->RegisterBuilding(&Bind(farm), false)->GetMember());
  EXPECT_TRUE(lobby->m_Home.mpPos.Equals(Cell(56, 40)));
  EXPECT_EQ(SPointWorld::opened, 1);
}

TEST_F(AIBasePoints, WithoutARearPointTheLobbyArmyGathersAtTheNewBuilding) {
  // No candidate: no points.
  SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 40, 40);
  base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
  CAIP_Army* lobby = Lobby();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->m_Home.mpPos.Equals(hall->mpPos));
  EXPECT_EQ(lobby->m_Target.mpPos.eidMap.wId, 0);
}

TEST_F(AIBasePoints, ABusyLobbyArmyTakesNoGatherPoint) {
  Lobby()->m_dwClearedWord = 1;
  SEntity* hall = world.SpawnOf(kAIEcoTownHall, kAITestSlot, 40, 40);
  SPointWorld::candidates = {Cell(56, 40)};
  base->AddMember(bases->RegisterBuilding(&Bind(hall), false)->GetMember());
  EXPECT_EQ(Lobby()->m_Home.mpPos.eidMap.wId, 0);
  EXPECT_EQ(SPointWorld::opened, 0);
}

TEST_F(AIBasePoints, WithoutAnEnemyFrontAndRearAreTheMostOpenCandidate) {
  Member();
  // Odd coarse cells ((42 / 2) = 21) are never scored.
  SPointWorld::candidates = {Cell(40, 40), Cell(42, 40), Cell(44, 44), Cell(48, 40)};
  SPointWorld::resource = {{{40, 40}, 1.0f}, {{44, 44}, 3.0f}, {{48, 40}, 3.0f}};
  const MapPos front = base->GetFrontPoint();
  const MapPos rear = base->GetRearPoint();
  ASSERT_TRUE(front.eidMap.wId != 0);
  // The first of equal scores stays: (44, 44).
  EXPECT_TRUE(front.Equals(Cell(44, 44)));
  EXPECT_TRUE(rear.Equals(front));
  EXPECT_EQ(SPointWorld::opened, 1);
  EXPECT_EQ(SPointWorld::released, 1);
}

TEST_F(AIBasePoints, ACandidateThatCannotWinEvenWithNothingNearIsNotAsked) {
  Member();
  // Without an enemy every candidate scores -180 at best: after the open
  // one at (44, 40) no other is asked, not even an open one.
  using Cells = std::vector<std::pair<SHORT, SHORT>>;
  SPointWorld::candidates = {Cell(40, 40), Cell(44, 40), Cell(48, 40), Cell(52, 40)};
  SPointWorld::resource = {{{40, 40}, 1.0f}, {{52, 40}, 0.0f}};
  EXPECT_TRUE(base->GetFrontPoint().Equals(Cell(44, 40)));
  EXPECT_EQ(SPointWorld::asked, (Cells{{40, 40}, {44, 40}}));
  // With an enemy to the west, the front's and the rear's bests bound the
  // candidates: one beyond both is passed over, one that may still win the
  // rear is asked.
  player->m_dwClock += kAIBasePointPeriod;
  EnemyAt(8, 40);
  SPointWorld::Clear();
  SPointWorld::candidates = {Cell(24, 40), Cell(56, 40), Cell(40, 40), Cell(60, 40)};
  (void)base->GetFrontPoint();
  EXPECT_EQ(SPointWorld::asked, (Cells{{24, 40}, {56, 40}, {60, 40}}));
}

TEST_F(AIBasePoints, TheFrontLeansTowardsTheEnemyAndTheRearAway) {
  Member();
  EnemyAt(8, 40);
  SPointWorld::candidates = {Cell(24, 40), Cell(56, 40)};
  EXPECT_TRUE(base->GetFrontPoint().Equals(Cell(24, 40)));
  EXPECT_TRUE(base->GetRearPoint().Equals(Cell(56, 40)));
}

TEST_F(AIBasePoints, ThePointsAreMadeAgainOnlyAfterThePeriod) {
  Member();
  SPointWorld::candidates = {Cell(40, 40)};
  (void)base->GetFrontPoint();
  player->m_dwClock += kAIBasePointPeriod - 1;
  (void)base->GetFrontPoint();
  EXPECT_EQ(SPointWorld::opened, 1);
  player->m_dwClock += 1;
  (void)base->GetFrontPoint();
  EXPECT_EQ(SPointWorld::opened, 2);
  // Nothing while the player does not think.
  player->m_bThinking = 0;
  player->m_dwClock += 5 * kAIBasePointPeriod;
  (void)base->GetFrontPoint();
  EXPECT_EQ(SPointWorld::opened, 2);
}

TEST_F(AIBasePoints, ANewBestPointMovesThePointFrom5CellsOr10NearTheEnemyOrWithoutOne) {
  struct SCase {
    bool enemy;  // far away (beyond 20 of the new points)
    SHORT x;
    bool moves;
  };
  const SCase cases[] = {
      {true, 44, false},   // 4 cells
      {true, 45, true},    // 5 cells
      {false, 45, false},  // 5 cells without an enemy
      {false, 52, true},   // 12 cells without an enemy
  };
  for (const SCase& c : cases) {
    TearDown();
    blocks.clear();
    SetUp();
    Member();
    if (c.enemy) EnemyAt(0, 0);
    SPointWorld::candidates = {Cell(40, 40)};
    ASSERT_TRUE(base->GetFrontPoint().Equals(Cell(40, 40)));
    NextRun(c.x, 40);
    const MapPos front = base->GetFrontPoint();
    EXPECT_EQ(front.Equals(Cell(c.x, 40)), c.moves) << c.enemy << " " << c.x;
    EXPECT_EQ(front.Equals(Cell(40, 40)), !c.moves);
  }
}

TEST_F(AIBasePoints, NearTheEnemyAPointNeeds10CellsToMove) {
  Member();
  EnemyAt(60, 40);
  SPointWorld::candidates = {Cell(40, 40)};
  ASSERT_TRUE(base->GetRearPoint().Equals(Cell(40, 40)));
  // 45 lies 15 from the enemy: 5 cells are not enough.
  NextRun(45, 40);
  EXPECT_TRUE(base->GetFrontPoint().Equals(Cell(40, 40)));
}

}  // namespace
