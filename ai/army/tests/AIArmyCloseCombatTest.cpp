// The army's close combat and the upkeep of its formations: the surround
// search, the close target and its range, the close-combat range, merging
// and regrouping formations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIFormation.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/tests/AIArmyTestSupport.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

class AIArmyClose : public AIArmy {
 protected:
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.eidMap = game.w.World().MapEntity()->Id;
    pos.sp = CellPos{x, y, 0};
    pos.FloatFromCell();
    return pos;
  }
  CAIE_Army* Member(SAIEntity* record) { return AIArmyElementOf(record, false); }
  // An army of the manager; its members at the cells, each in a formation
  // of its own when apart is set, else all in one.
  CAIP_Army* Soldiers(const char* name, const std::vector<CellPos>& cells, bool apart) {
    CAIP_Army* army = AIGetMilitary(&Player())->CreateArmy(name);
    CAIP_Formation* formation = nullptr;
    for (const CellPos& cell : cells) {
      SAIEntity* unit = Unit(TT_SOLDIER, cell.x, cell.y);
      army->AddUnit(unit);
      if (apart || formation == nullptr) formation = army->NewFormation();
      formation->AddMember(Member(unit));
    }
    army->m_Center.Refresh(true);
    return army;
  }
  // The enemy soldiers carry type flag 1 of the player's type records.
  void FlagEnemySoldiers() {
    CAIP_TypeInfo* types = AIGetTypeInfoPart(&Player());
    ASSERT_NE(types, nullptr);
    for (int p = 0; p < kTestPlayerCount; ++p)
      if (SEntityType* type = GetPlayerEntityType(TT_SOLDIER, p)) types->GetTypeRecord(type, true)->ucTypeFlag1 = 1;
    types->GetTypeRecord(&game.w.World().Type(TT_SOLDIER), true)->ucTypeFlag1 = 1;
  }
};

TEST_F(AIArmyClose, WithNoEnemyNearTheSurroundPointsLieOnEverySideOfTheCentre) {
  CAIP_Army* army = Soldiers("Ring", {{30, 30, 0}, {32, 30, 0}, {30, 32, 0}, {32, 32, 0}, {31, 34, 0}, {34, 31, 0},
                                      {28, 30, 0}, {30, 28, 0}, {28, 28, 0}},
                              true);
  ASSERT_EQ(army->GetFormationCount(), 9u);
  CAIP_Formation* lead = army->m_Formations[0];
  lead->SetTargetPos(Cell(40, 30));
  army->m_pEngagedFormation = lead;
  army->m_bClose = 1;
  army->SurroundPoints();
  ASSERT_EQ(army->m_SurroundPoints.size(), 9u);
  MapPos centre;
  lead->GetMapPos(&centre);
  EXPECT_EQ(army->m_SurroundPoints[0].mpPos.sp.x, centre.sp.x);
  EXPECT_EQ(army->m_SurroundPoints[0].pFormation, lead);
  bool east = false, west = false, north = false, south = false;
  for (std::size_t i = 1; i < army->m_SurroundPoints.size(); ++i) {
    const SAISurroundPoint& point = army->m_SurroundPoints[i];
    EXPECT_EQ(point.pFormation, army->m_Formations[i]);
    EXPECT_EQ(point.mpPos.sp.x % 2, 0);
    EXPECT_EQ(point.mpPos.sp.y % 2, 0);
    const int dx = point.mpPos.sp.x - centre.sp.x;
    const int dy = point.mpPos.sp.y - centre.sp.y;
    east |= dx > 0;
    west |= dx < 0;
    north |= dy > 0;
    south |= dy < 0;
    // No two points within 4 (half the cell distance) of each other.
    for (std::size_t j = 1; j < i; ++j)
      EXPECT_GE(0.5f * CellDistanceRaw(point.mpPos.sp, army->m_SurroundPoints[j].mpPos.sp), 4.0f);
  }
  EXPECT_TRUE(east && west && north && south);
}

TEST_F(AIArmyClose, WithAnEnemyToTheEastNoSurroundPointLiesEastOfTheCentre) {
  CAIP_Army* army = Soldiers("Half", {{30, 30, 0}, {32, 30, 0}, {30, 32, 0}, {32, 32, 0}, {31, 34, 0}, {28, 30, 0}},
                              true);
  CAIP_Formation* lead = army->m_Formations[0];
  lead->SetTargetPos(Cell(40, 30));
  SAIEntity* enemy = Unit(TT_SOLDIER, 60, 30, kArmyEnemySlot);
  army->m_hNearEnemy.SetFrom(enemy);
  army->m_pEngagedFormation = lead;
  army->m_bClose = 1;
  army->SurroundPoints();
  MapPos centre;
  lead->GetMapPos(&centre);
  ASSERT_EQ(army->m_SurroundPoints.size(), 6u);
  bool north = false, south = false;
  for (const SAISurroundPoint& point : army->m_SurroundPoints) {
    EXPECT_LE(point.mpPos.sp.x, centre.sp.x);
    north |= point.mpPos.sp.y > centre.sp.y;
    south |= point.mpPos.sp.y < centre.sp.y;
  }
  EXPECT_TRUE(north && south);
  // An enemy in the near set keeps the points 15 away from it.
  SAIEntity* near = Unit(TT_SOLDIER, 26, 30, kArmyEnemySlot);
  army->m_NearEnemies.Add(near, 0);
  army->SurroundPoints();
  for (std::size_t i = 1; i < army->m_SurroundPoints.size(); ++i)
    EXPECT_GT(CellDistanceRaw(army->m_SurroundPoints[i].mpPos.sp, near->pEntity->mpPos.sp), 15.0f);
}

TEST_F(AIArmyClose, AFormationMoreThanHalfFullNeverMergesAndEngagedMergeOnlyIntoEngaged) {
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  // Eight in one formation, two in another, three more apart.
  std::vector<CellPos> cells;
  for (SHORT i = 0; i < 8; ++i) cells.push_back(CellPos{static_cast<SHORT>(10 + 2 * i), 10, 0});
  CAIP_Army* army = Soldiers("Merge", cells, false);
  CAIP_Formation* big = army->m_Formations[0];
  CAIP_Formation* small = army->NewFormation();
  std::vector<SAIEntity*> smallUnits;
  for (SHORT i = 0; i < 2; ++i) {
    SAIEntity* unit = Unit(TT_SOLDIER, static_cast<SHORT>(14 + 2 * i), 14);
    army->AddUnit(unit);
    small->AddMember(Member(unit));
    smallUnits.push_back(unit);
  }
  // The big one may not move into the small one.
  EXPECT_FALSE(army->MergeFormation(big, kAIFormationMergeDistance));
  EXPECT_EQ(big->GetMemberCount(), 8u);
  // An engaged small formation does not merge into the free big one.
  SAIEntity* foe = Unit(TT_SOLDIER, 50, 50, kArmyEnemySlot);
  Engage(smallUnits[0], foe);
  ASSERT_TRUE(small->IsReadyToEngage(nullptr));
  EXPECT_FALSE(army->MergeFormation(small, kAIFormationMergeDistance));
  EXPECT_EQ(army->GetFormationCount(), 2u);
  // Free again: it merges and is dropped.
  Disengage(smallUnits[0]);
  EXPECT_FALSE(army->MergeFormation(small, 1.0f));  // too far for that distance
  EXPECT_TRUE(army->MergeFormation(small, kAIFormationMergeDistance));
  EXPECT_EQ(army->GetFormationCount(), 1u);
  EXPECT_EQ(big->GetMemberCount(), 10u);
  EXPECT_EQ(Member(smallUnits[1])->GetFormation(), big);
}

TEST_F(AIArmyClose, AMergeStopsAtTheFirstRefusedMember) {
  std::vector<CellPos> cells;
  for (SHORT i = 0; i < 13; ++i) cells.push_back(CellPos{static_cast<SHORT>(10 + 2 * i), 10, 0});
  CAIP_Army* army = Soldiers("Stop", cells, false);
  CAIP_Formation* big = army->m_Formations[0];
  CAIP_Formation* small = army->NewFormation();
  for (SHORT i = 0; i < 4; ++i) {
    SAIEntity* unit = Unit(TT_SOLDIER, static_cast<SHORT>(20 + 2 * i), 14);
    army->AddUnit(unit);
    small->AddMember(Member(unit));
  }
  // Two places left: two move, the third is refused.
  EXPECT_FALSE(army->MergeFormation(small, kAIFormationMergeDistance));
  EXPECT_EQ(big->GetMemberCount(), 15u);
  EXPECT_EQ(small->GetMemberCount(), 2u);
  EXPECT_EQ(army->GetFormationCount(), 2u);
}

TEST_F(AIArmyClose, FarMembersLeaveWhenTheTimerFiresAndJoinANearFormationOrANewOne) {
  CAIP_Army* army = Soldiers("Upkeep", {{10, 10, 0}, {12, 10, 0}, {40, 10, 0}}, false);
  CAIP_Formation* first = army->m_Formations[0];
  first->SetName("0. Formation");
  CAIE_Army* straggler = CAIP_Army::MemberOf(army->GetElements().head->next->next);
  // The timer not due: it stays.
  army->m_FormationTimer.m_dwLast = Player().m_dwClock;
  army->FormationUpkeep();
  EXPECT_EQ(straggler->GetFormation(), first);
  // Due: it leaves and, no formation within 15, founds "1. Formation".
  Player().m_dwClock += kAIArmyFormationInterval;
  army->FormationUpkeep();
  ASSERT_EQ(army->GetFormationCount(), 2u);
  CAIP_Formation* second = army->m_Formations[1];
  EXPECT_STREQ(second->GetName(), "1. Formation");
  EXPECT_EQ(straggler->GetFormation(), second);
  EXPECT_EQ(first->GetMemberCount(), 2u);
  // A free member joins the first accepting formation within 15.
  SAIEntity* late = Unit(TT_SOLDIER, 44, 10);
  army->AddUnit(late);
  army->FormationUpkeep();
  EXPECT_EQ(Member(late)->GetFormation(), second);
  SAIEntity* between = Unit(TT_SOLDIER, 20, 10);
  army->AddUnit(between);
  army->FormationUpkeep();
  EXPECT_EQ(Member(between)->GetFormation(), first);
}

TEST_F(AIArmyClose, TheCloseCombatRangeWidensOnceTheArmyIsClose) {
  FlagEnemySoldiers();
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  CAIP_Army* army = Soldiers("Close", {{20, 20, 0}, {22, 20, 0}}, false);
  SAIEntity* foe = Unit(TT_SOLDIER, 60, 60, kArmyEnemySlot);
  Engage(army->FirstMember()->GetRecord(), foe);
  // Without the recall flag nothing happens.
  army->CheckCloseCombat();
  EXPECT_EQ(army->m_pEngagedFormation, nullptr);
  EXPECT_EQ(army->m_bClose, 0);
  army->SetRecallAggression(true);
  SAIEntity* enemy = Unit(TT_SOLDIER, 40, 20, kArmyEnemySlot);
  struct SCase {
    SHORT x;
    BYTE closeBefore;
    BYTE closeAfter;
  };
  // The distance from the army: its centre to the enemy, less both radii.
  std::vector<SCase> cases;
  for (SHORT x = 30; x <= 62; x += 2) {
    enemy->pEntity->mpPos.sp.x = x;
    enemy->pEntity->spPos.x = x;
    const float d = army->xmGetDistFromAnother(*AIMoverOf(enemy));
    for (BYTE before : {BYTE{0}, BYTE{1}}) {
      const float range = before != 0 ? kAICloseRangeOn : kAICloseRange;
      cases.push_back({x, before, static_cast<BYTE>(d <= range ? 1 : 0)});
    }
  }
  bool between = false;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.x);
    enemy->pEntity->mpPos.sp.x = c.x;
    enemy->pEntity->spPos.x = c.x;
    army->m_bClose = c.closeBefore;
    army->CheckCloseCombat();
    EXPECT_EQ(army->m_bClose, c.closeAfter);
    EXPECT_EQ(army->m_pEngagedFormation, army->m_Formations[0]);
    between |= c.closeBefore == 1 && c.closeAfter == 1 && army->m_fNearEnemyDist > kAICloseRange;
  }
  // Some distance lay between 16 and 21: close only when close before.
  EXPECT_TRUE(between);
  Disengage(army->FirstMember()->GetRecord());
}

TEST_F(AIArmyClose, TheSurroundPictureIsClearedByEveryCheckAndWhenCloseCombatEnds) {
  FlagEnemySoldiers();
  game.Arm(TT_SOLDIER, {game.Shell(901, 4.0f)});
  CAIP_Army* army = Soldiers("Drawn", {{20, 20, 0}, {22, 20, 0}, {20, 24, 0}}, true);
  CAIDebugGfx gfx;
  gfx.GetElement().alwaysVisible = 1;
  army->m_pDebugDraw = &gfx;
  SAIEntity* foe = Unit(TT_SOLDIER, 30, 20, kArmyEnemySlot);
  army->SetRecallAggression(true);
  Engage(army->FirstMember()->GetRecord(), foe);
  // In close combat: the search draws its region and points.
  army->CheckCloseCombat();
  ASSERT_EQ(army->m_bClose, 1);
  army->m_Formations[0]->SetTargetPos(Cell(30, 20));
  army->SurroundPoints();
  const std::size_t drawn = gfx.GetElement().GetDrawables().size();
  ASSERT_GT(drawn, 0u);
  // The next check starts a new picture.
  army->CheckCloseCombat();
  EXPECT_EQ(army->m_bClose, 1);
  EXPECT_TRUE(gfx.GetElement().GetDrawables().empty());
  army->SurroundPoints();
  EXPECT_EQ(gfx.GetElement().GetDrawables().size(), drawn);
  // The fight ends: no formation is engaged, close combat ends and the
  // picture goes with it.
  Disengage(army->FirstMember()->GetRecord());
  army->CheckCloseCombat();
  EXPECT_EQ(army->m_bClose, 0);
  EXPECT_TRUE(gfx.GetElement().GetDrawables().empty());
  // Outside close combat another picture in the element stays.
  army->SurroundPoints();
  ASSERT_FALSE(gfx.GetElement().GetDrawables().empty());
  army->CheckCloseCombat();
  EXPECT_FALSE(gfx.GetElement().GetDrawables().empty());
  army->m_pDebugDraw = nullptr;
}

TEST_F(AIArmyClose, TheCloseTargetKeepsItsMarkBetweenTheRangeAndTheRangePlusOne) {
  WeaponShell* melee = game.Shell(902, 0.0f);
  melee->cThreatType = kWeaponKindMelee;
  game.Arm(TT_SOLDIER, {melee});
  game.Arm(TT_ARCHER, {game.Shell(903, 0.0f)});
  CAIP_Army* army = Soldiers("Target", {{20, 20, 0}}, false);
  army->m_SurroundPoints.assign(1, SAISurroundPoint());
  army->m_SurroundPoints[0].mpPos = Cell(20, 20);
  SAIEntity* enemy = Unit(TT_SOLDIER, 40, 20, kArmyEnemySlot);
  // The distance at each x, from near to far and back.
  std::vector<SHORT> xs;
  for (SHORT x = 21; x <= 30; ++x) xs.push_back(x);
  for (SHORT x = 30; x >= 21; --x) xs.push_back(x);
  BYTE mark = 0;
  bool held = false;
  for (SHORT x : xs) {
    SCOPED_TRACE(x);
    enemy->pEntity->mpPos.sp.x = x;
    enemy->pEntity->spPos.x = x;
    enemy->pEntity->mpPos.FloatFromCell();
    army->ChooseCloseTarget();
    const float d = army->m_fCloseTargetDist;
    EXPECT_EQ(army->m_fCloseRange, kAICloseRangeMelee);
    EXPECT_EQ(army->m_hCloseTarget.Resolve(), enemy);
    EXPECT_EQ(army->m_CloseTargetPos.sp.x, x);
    if (kAICloseRangeMelee + 1.0f < d)
      mark = 0;
    else if (d < kAICloseRangeMelee)
      mark = 1;
    else
      held = true;
    EXPECT_EQ(army->m_bCloseTarget, mark);
  }
  EXPECT_TRUE(held);
  // A ranged close target: 2.0.
  enemy->pEntity->mpPos.sp.x = 60;
  enemy->pEntity->spPos.x = 60;
  SAIEntity* archer = Unit(TT_ARCHER, 21, 20, kArmyEnemySlot);
  army->ChooseCloseTarget();
  EXPECT_EQ(army->m_hCloseTarget.Resolve(), archer);
  EXPECT_EQ(army->m_fCloseRange, kAICloseRangeRanged);
  // With the mark, every formation but the engaged goes to the target.
  CAIP_Formation* other = army->NewFormation();
  army->m_pEngagedFormation = army->m_Formations[0];
  army->m_Formations[0]->SetTargetPos(Cell(5, 5));
  army->ChooseCloseTarget();
  ASSERT_EQ(army->m_bCloseTarget, 1);
  EXPECT_EQ(other->GetTarget().mpPos.sp.x, 21);
  EXPECT_EQ(army->m_Formations[0]->GetTarget().mpPos.sp.x, 5);
  // The stance follows the mark.
  army->ApplyCloseStance();
  EXPECT_FALSE(army->IsHeldBack());
  EXPECT_EQ(army->m_bAggression, kAIArmyDefaultAggression);
  army->m_bCloseTarget = 0;
  army->ApplyCloseStance();
  EXPECT_TRUE(army->IsHeldBack());
  EXPECT_EQ(army->m_bAggression, 1);
}

}  // namespace
