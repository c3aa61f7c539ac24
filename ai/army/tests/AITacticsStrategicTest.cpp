// The skirmish field army: the power around it and the decision to advance
// or retreat, the attack mode's phases, the force flag, the merge into a
// base's defence, the target choice, the walk along its path and the hold
// node, the team guide, the debug text and its record (by hand, with its
// refusals).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBase.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "gameserver/players/PlayerRecords.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "core/errors/ResultCodes.h"
#include "files/DebugCentre.h"
#include "world/math/FastMath.h"

namespace {

using CStrategic = CAITactics_Army_Strategic1;

class AITacticsStrategic : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    m_pMilitary = AIEnsureMilitary(&Player());
    m_pMilitary->m_bAttackMode = 0;
  }
  // The army of n soldiers at (x, y) and beside it, with its tactic.
  CStrategic* Field(int n, SHORT x = 40, SHORT y = 40) {
    m_pArmy = Army("1.StrategicArmy");
    for (int i = 0; i < n; ++i) Join(Unit(TT_SOLDIER, static_cast<SHORT>(x + i), y), m_pArmy);
    PlaceCentre(m_pArmy, x, y, 2.0f);
    return Tactic<CStrategic>(&Player(), m_pArmy);
  }
  // A path of n nodes along y = 40 from x = x0, one cell apart.
  static void Path(CStrategic& tactic, int n, SHORT x0, const MapPos& map) {
    tactic.EmptyPath();
    for (int i = 0; i < n; ++i) {
      MapPos node = map;
      node.sp = CellPos{static_cast<SHORT>(x0 + i), 40, 0};
      tactic.m_Path.AppendPos(node);
    }
  }
  CAIP_Military* m_pMilitary = nullptr;
  CAIP_Army* m_pArmy = nullptr;
};

// ---- The power and the decision.

TEST_F(AITacticsStrategic, ANewTacticWantsUnitsAndTakesItsThresholdsFromTheMilitary) {
  m_pMilitary->m_fAttackPower = 500.0f;
  CStrategic* tactic = Field(1);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(tactic->m_bArmyWanted, 1);
  EXPECT_EQ(tactic->m_dwLastEngagedTime, kArmyClock);
  EXPECT_EQ(tactic->m_fAttackValue, 500.0f);
  EXPECT_EQ(tactic->m_fAdvanceValue, 400.0f);
  EXPECT_EQ(tactic->m_fRetreatValue, 200.0f);
  EXPECT_EQ(tactic->m_HomeBaseTimer.m_dwInterval, 10000u);
  EXPECT_EQ(tactic->m_RetargetTimer.m_dwInterval, 3000u);
  EXPECT_EQ(tactic->m_Path.m_iLimit, 999);
  EXPECT_EQ(tactic->GetArmyRole(), 2u);
  EXPECT_EQ(m_pMilitary->GetStrategicArmy(), m_pArmy);
}

TEST_F(AITacticsStrategic, WithNoEnemyAroundTheRateIs100AndTheArmyAdvances) {
  CStrategic* tactic = Field(3);
  tactic->Think();
  EXPECT_EQ(tactic->m_fPowerRatio, 100.0f);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateAdvance);
  EXPECT_EQ(tactic->m_eMode, CStrategic::kModeStrategicMove);
  EXPECT_EQ(m_pArmy->m_nFormation, kAIFormationTight);
  EXPECT_EQ(tactic->m_nEnemyCount, 0);
  EXPECT_EQ(tactic->m_fSurround, 1.0f);
  EXPECT_EQ(tactic->m_fForward, 1.0f);
  // The report names the place, both sides and the rate.
  EXPECT_NE(tactic->m_szPowerReport.find("Enemy Power  Pos 40 40 ("), std::string::npos) << tactic->m_szPowerReport;
  EXPECT_NE(tactic->m_szPowerReport.find("Allied Power\n"), std::string::npos);
  EXPECT_NE(tactic->m_szPowerReport.find("Allied Rate 100.00\n"), std::string::npos);
  // Without home base and target the display says so.
  const std::string text = tactic->DebugText(1);
  EXPECT_NE(text.find("NoBaseNoTarget"), std::string::npos) << text;
  EXPECT_EQ(tactic->DebugText(0).find("NoBase"), std::string::npos);
}

TEST_F(AITacticsStrategic, AnEmptyOrLostArmyOnlyWantsUnits) {
  CStrategic* tactic = Field(0);
  tactic->m_bArmyWanted = 0;
  tactic->m_eDropPhase = 3;
  tactic->Think();
  EXPECT_EQ(tactic->m_bArmyWanted, 1);
  EXPECT_EQ(tactic->m_eDropPhase, 0);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateInvalid);
  EXPECT_EQ(tactic->DebugText(1).find("StrategicMove"), std::string::npos);
}

TEST_F(AITacticsStrategic, ARetreatingArmyBelowOneKeepsRetreatingAndAtOneDecidesAgain) {
  CStrategic* tactic = Field(2);
  tactic->Retreat(*m_pArmy);
  tactic->m_eMode = CStrategic::kModeAttack;
  tactic->Decide(*m_pArmy, 0.99f);
  // Nothing decided: the mode stays as it was.
  EXPECT_EQ(tactic->m_eMode, CStrategic::kModeAttack);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateRetreat);
  tactic->Decide(*m_pArmy, 1.0f);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateAdvance);
  EXPECT_EQ(tactic->m_eMode, CStrategic::kModeStrategicMove);
}

TEST_F(AITacticsStrategic, TheRequiredRatioIs08Or06WhenEngagedOrForced) {
  CStrategic* tactic = Field(2);
  struct SCase {
    float w;
    BYTE engaged;
    BYTE force;
    BYTE state;
  } cases[] = {{0.79f, 0, 0, CStrategic::kStateRetreat}, {0.8f, 0, 0, CStrategic::kStateAdvance},
               {0.6f, 1, 0, CStrategic::kStateAdvance},  {0.59f, 1, 0, CStrategic::kStateRetreat},
               {0.6f, 0, 1, CStrategic::kStateAdvance},  {0.59f, 0, 1, CStrategic::kStateRetreat}};
  for (const SCase& c : cases) {
    tactic->m_eStrategicState = CStrategic::kStateAdvance;
    tactic->m_bEngaged = c.engaged;
    tactic->m_bForce = c.force;
    tactic->m_bMoveFreely = 0;
    tactic->Decide(*m_pArmy, c.w);
    EXPECT_EQ(tactic->m_eStrategicState, c.state) << c.w << " " << int(c.engaged) << int(c.force);
    // An engaged army that advances attacks; a retreat clears the force.
    const LONG mode = c.state == CStrategic::kStateAdvance && c.engaged != 0 ? CStrategic::kModeAttack
                                                                              : CStrategic::kModeStrategicMove;
    EXPECT_EQ(tactic->m_eMode, mode);
    if (c.state == CStrategic::kStateRetreat) {
      EXPECT_EQ(tactic->m_bForce, 0);
    }
    EXPECT_EQ(m_pArmy->m_nFormation, c.state == CStrategic::kStateAdvance ? kAIFormationTight : kAIFormationDisabled);
  }
  // Free to move, an engaged army keeps walking.
  tactic->m_bEngaged = 1;
  tactic->m_bMoveFreely = 1;
  tactic->Decide(*m_pArmy, 5.0f);
  EXPECT_EQ(tactic->m_eMode, CStrategic::kModeStrategicMove);
}

TEST_F(AITacticsStrategic, InTheAttackModeThePhaseFollowsTheArmysCostAndFallsOnlyThroughTheRetreat) {
  // Three soldiers at 100 each: R = 300.
  CStrategic* tactic = Field(3);
  ASSERT_EQ(CStrategic::SumCosts(*m_pArmy), 300.0f);
  m_pMilitary->m_bAttackMode = 1;
  auto values = [&](float attack, float advance, float retreat) {
    tactic->m_fAttackValue = attack;
    tactic->m_fAdvanceValue = advance;
    tactic->m_fRetreatValue = retreat;
  };
  struct SCase {
    float attack, advance;
    LONG before, after;
    BYTE state;
  } cases[] = {
      {299.0f, 200.0f, 0, 2, CStrategic::kStateAdvance},  // R above the attack value
      {300.0f, 299.0f, 2, 1, CStrategic::kStateAdvance},  // from 2 to 1
      {400.0f, 300.0f, 2, 2, CStrategic::kStateAdvance},  // R not above either: kept
      {400.0f, 300.0f, 1, 1, CStrategic::kStateAdvance},
      {400.0f, 300.0f, 0, 0, CStrategic::kStateRetreat},  // kept at 0: retreat
  };
  for (const SCase& c : cases) {
    values(c.attack, c.advance, 10.0f);
    tactic->m_iArcadePhase = c.before;
    tactic->m_eStrategicState = CStrategic::kStateAdvance;
    tactic->Decide(*m_pArmy, 0.1f);
    EXPECT_EQ(tactic->m_iArcadePhase, c.after) << c.attack << " " << c.before;
    EXPECT_EQ(tactic->m_eStrategicState, c.state) << c.attack << " " << c.before;
  }
  // The attack word holds the phase.
  m_pMilitary->m_dwAttackWord = 1;
  values(100.0f, 50.0f, 10.0f);
  tactic->m_iArcadePhase = 1;
  tactic->m_eStrategicState = CStrategic::kStateAdvance;
  tactic->Decide(*m_pArmy, 0.1f);
  EXPECT_EQ(tactic->m_iArcadePhase, 1);
  m_pMilitary->m_dwAttackWord = 0;
  // The retreat rule: R below the retreat value and W below 0.6.
  m_pMilitary->m_fAttackPower = 900.0f;
  m_pMilitary->m_fAttackPowerStep = 150.0f;
  m_pMilitary->m_fAttackPowerMax = 1000.0f;
  values(800.0f, 640.0f, 320.0f);
  tactic->m_iArcadePhase = 2;
  tactic->m_eStrategicState = CStrategic::kStateAdvance;
  tactic->m_RetargetTimer.m_dwLast = kArmyClock;
  tactic->Decide(*m_pArmy, 0.59f);
  EXPECT_EQ(tactic->m_iArcadePhase, 0);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateRetreat);
  EXPECT_EQ(tactic->m_RetargetTimer.m_dwLast, 0u);
  // Raised by one step (past the maximum), the values follow.
  EXPECT_EQ(m_pMilitary->m_fAttackPower, 1050.0f);
  EXPECT_EQ(tactic->m_fAttackValue, 1050.0f);
  EXPECT_EQ(tactic->m_fAdvanceValue, 0.8f * 1050.0f);
  EXPECT_EQ(tactic->m_fRetreatValue, 0.4f * 1050.0f);
  // At the maximum (and again at phase 0) nothing is raised further.
  tactic->m_iArcadePhase = 1;
  tactic->m_eStrategicState = CStrategic::kStateAdvance;
  tactic->Decide(*m_pArmy, 0.59f);
  EXPECT_EQ(m_pMilitary->m_fAttackPower, 1050.0f);
  EXPECT_EQ(tactic->m_iArcadePhase, 0);
  // W of 0.6 is no retreat: phase 0 is kept and the army retreats anyway.
  tactic->m_eStrategicState = CStrategic::kStateAdvance;
  values(800.0f, 200.0f, 320.0f);
  tactic->Decide(*m_pArmy, 0.6f);
  EXPECT_EQ(tactic->m_iArcadePhase, 1);
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateAdvance);
}

TEST_F(AITacticsStrategic, TheForceFlagComesAfterTwelveMinutesWhenFourPassedOrTheHeadroomIsNearlyFull) {
  CStrategic* tactic = Field(2);
  SPlayerRecord* record = Player().GetPlayerRecord();
  ASSERT_NE(record, nullptr);
  const BYTE race = Player().GetRace();
  ASSERT_LT(race, kHeadroomKindCount);
  const LONG usedBefore = record->aiHeadroomUsed[race];
  struct SCase {
    DWORD clock;
    DWORD engaged;
    LONG used;
    BYTE force;
  } cases[] = {{719999, 0, 0, 0},        {720000, 0, 0, 1},        {720000, 480000, 0, 0},
               {720001, 480000, 0, 1},   {720000, 480000, 190, 0}, {720000, 480000, 191, 1},
               {719999, 480000, 191, 0}};
  for (const SCase& c : cases) {
    tactic->m_bForce = 0;
    tactic->m_dwLastEngagedTime = c.engaged;
    record->aiHeadroomUsed[race] = c.used;
    Player().m_dwClock = c.clock;
    tactic->Think();
    // A forced army that advances stays forced.
    EXPECT_EQ(tactic->m_bForce, c.force) << c.clock << " " << c.engaged << " " << c.used;
  }
  record->aiHeadroomUsed[race] = usedBefore;
}

TEST_F(AITacticsStrategic, NearABaseWhoseDefenceHoldsItsUnitsTheArmyMergesIntoIt) {
  CAIP_Base* base = Base(44, 40, 2.0f);
  CAIP_Army* defended = Army("Defence");
  auto* defence = Tactic<CAITactics_Army_BaseDefend1>(&Player(), defended, base);
  base->SetDefenceTactic(defence->GetHandle());
  CStrategic* tactic = Field(3);
  // A defence that lets units go takes nothing.
  defence->m_bEnemyPresent = 0;
  tactic->Think();
  EXPECT_EQ(m_pArmy->GetMemberCount(), 3u);
  defence->m_bEnemyPresent = 1;
  ForgetTactic(tactic);
  tactic->Think();
  EXPECT_EQ(m_pArmy->GetMemberCount(), 0u);
  EXPECT_EQ(AIGetStrategicTactic(&Player()), nullptr);
  DWORD members = defended->GetMemberCount();
  for (const _VElement* node = defended->GetSupplyArmies().head; node != nullptr; node = node->next) ++members;
  EXPECT_GE(members, 1u);
}

TEST_F(AITacticsStrategic, TheCounterUnitDiscountRemovesTwoNPlusOneFlaggedEnemies) {
  CStrategic* tactic = Field(1);
  CAIP_MilitaryEB* block = EnemyBlock(60, 40, 8);
  (void)block;
  CAIEntityIdHeap all(&Player());
  m_pMilitary->ForBlocksNear(kRelationEnemy, all, Cell(60, 40), 5.0f, CStrategic::kEnemyBlockFilter);
  ASSERT_EQ(all.GetCount(), 8u);
  CAIP_TypeInfo* types = AIGetTypeInfoPart(&Player());
  ASSERT_NE(types, nullptr);
  SAITypeInfo* info = types->GetTypeRecord(all.Begin()->m_Handle.Resolve()->pEntity->pType, true);
  ASSERT_NE(info, nullptr);
  const BYTE kept = info->ucTypeFlag1;
  struct SCase {
    LONG n;
    BYTE flag;
    DWORD left;
  } cases[] = {{0, 1, 8}, {1, 1, 5}, {2, 1, 3}, {3, 1, 1}, {4, 1, 0}, {3, 0, 8}};
  for (const SCase& c : cases) {
    info->ucTypeFlag1 = c.flag;
    CAIEntityIdHeap enemies(&Player());
    m_pMilitary->ForBlocksNear(kRelationEnemy, enemies, Cell(60, 40), 5.0f, CStrategic::kEnemyBlockFilter);
    tactic->DiscountCounterUnits(enemies, c.n);
    EXPECT_EQ(enemies.GetCount(), c.left) << c.n << " " << int(c.flag);
  }
  info->ucTypeFlag1 = kept;
}

// ---- The target choice.

TEST_F(AITacticsStrategic, TheTargetIsTheClosestEnemyBaseAndTheWeakestSlotCopiesIt) {
  CStrategic* tactic = Field(2);
  tactic->ChooseTarget(*m_pArmy);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetNone);
  EXPECT_EQ(tactic->GetTarget(), nullptr);
  CAIP_BaseEnemy* far = m_pBases->CreateEnemyBase("Far", Cell(90, 40));
  CAIP_BaseEnemy* near = m_pBases->CreateEnemyBase("Near", Cell(60, 40));
  tactic->ChooseTarget(*m_pArmy);
  EXPECT_EQ(tactic->GetTarget(), near);
  EXPECT_EQ(tactic->SlotObject(CStrategic::kTargetClosest), near);
  EXPECT_EQ(tactic->SlotObject(CStrategic::kTargetWeakest), near);
  EXPECT_EQ(tactic->m_aTargets[1].fValue, tactic->m_aTargets[0].fValue);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetWeakest);
  EXPECT_EQ(tactic->m_aTargets[CStrategic::kTargetThreatened].fValue, 999999.0f);
  (void)far;
  // Forced: the closest.
  tactic->m_bForce = 1;
  tactic->ChooseTarget(*m_pArmy);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetClosest);
  tactic->m_bForce = 0;
  // The attack mode: threatened (the main base, here none) at phase 0,
  // else the closest.
  m_pMilitary->m_bAttackMode = 1;
  tactic->m_iArcadePhase = 0;
  tactic->ChooseTarget(*m_pArmy);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetThreatened);
  EXPECT_EQ(tactic->GetTarget(), nullptr);
  EXPECT_EQ(tactic->m_aTargets[CStrategic::kTargetThreatened].fValue, 0.0f);
  tactic->m_iArcadePhase = 2;
  tactic->ChooseTarget(*m_pArmy);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetClosest);
  EXPECT_EQ(tactic->GetTarget(), near);
}

// The threatened home base: the comparison of the sides near it answers
// the ratio given (below 1.1: an enemy block standing inside the base's
// radius tips it at arrival time 0); the army goes home only when it would
// arrive after that, else it keeps the weakest (here the closest) enemy
// base, and without any base it has no target.
float g_fStrategicTestRatio = 1.0f;
float StrategicTestCompare(const CAIMilitaryPower&, const CAIMilitaryPower&) { return g_fStrategicTestRatio; }

TEST_F(AITacticsStrategic, TheThreatenedHomeBaseIsChosenWhenTheArmyWouldArriveAfterTheThreat) {
  g_pfnAIThreatCompare = &StrategicTestCompare;
  CAIP_Base* home = Base(30, 40, 4.0f, kAIMainBuildingFlag);
  EnemyBlock(31, 40);
  struct SCase {
    SHORT armyX;
    float ratio;
    bool enemyBase;
    BYTE kind;
  };
  const SCase cases[] = {
      {60, 0.5f, true, CStrategic::kTargetThreatened},  // 26 cells off, the threat is there at once
      {30, 0.5f, true, CStrategic::kTargetWeakest},     // at the base: arrival 0 is not after 0
      {60, 1.1f, true, CStrategic::kTargetWeakest},     // the limit itself tips nothing
      {60, 0.5f, false, CStrategic::kTargetThreatened},
      {30, 5.0f, false, CStrategic::kTargetNone},
  };
  CStrategic* tactic = Field(2, 60, 40);
  CAIP_BaseEnemy* enemy = nullptr;
  for (const SCase& c : cases) {
    if (c.enemyBase && enemy == nullptr) enemy = m_pBases->CreateEnemyBase("E", Cell(90, 40));
    if (!c.enemyBase && enemy != nullptr) {
      m_pBases->RemoveEnemyBase(enemy);
      enemy = nullptr;
    }
    g_fStrategicTestRatio = c.ratio;
    PlaceCentre(m_pArmy, c.armyX, 40, 2.0f);
    tactic->ChooseTarget(*m_pArmy);
    EXPECT_EQ(tactic->m_eTargetKind, c.kind) << c.armyX << " " << c.ratio << " " << c.enemyBase;
    if (c.kind == CStrategic::kTargetThreatened) {
      EXPECT_EQ(tactic->GetTarget(), home);
      EXPECT_EQ(tactic->m_aTargets[CStrategic::kTargetThreatened].fValue, 0.0f);
      EXPECT_GT(tactic->m_aTargets[CStrategic::kTargetThreatened].fExtra, 0.0f);
    } else if (c.kind == CStrategic::kTargetWeakest) {
      EXPECT_EQ(tactic->GetTarget(), enemy);
    } else {
      EXPECT_EQ(tactic->GetTarget(), nullptr);
    }
  }
  g_pfnAIThreatCompare = nullptr;
}

TEST_F(AITacticsStrategic, ADeadTargetIsChosenAgainAtOnceAndCountsAsAFailedChoice) {
  CAIP_Base* home = Base(30, 40, 2.0f);
  CStrategic* tactic = Field(2);
  CAIP_BaseEnemy* enemy = m_pBases->CreateEnemyBase("E", Cell(80, 40));
  tactic->StrategicStep(*m_pArmy);
  EXPECT_EQ(tactic->GetTarget(), enemy);
  EXPECT_EQ(tactic->GetHomeBase(), home);
  EXPECT_EQ(tactic->m_nFailedRetargets, 0);
  m_pBases->RemoveEnemyBase(enemy);
  Advance(500);
  tactic->StrategicStep(*m_pArmy);
  EXPECT_EQ(tactic->GetTarget(), nullptr);
  EXPECT_EQ(tactic->m_nFailedRetargets, 1);
  EXPECT_EQ(tactic->m_eTargetKind, CStrategic::kTargetNone);
}

// ---- The strategic move.

TEST_F(AITacticsStrategic, TheHoldNodeIsTheLastNodeWhenEveryProbePassesAnd30BeforeAFailingOne) {
  CStrategic* tactic = Field(3);
  MapPos map = Cell(0, 0);
  Path(*tactic, 100, 40, map);
  tactic->m_iArmyNode = 0;
  tactic->m_AlliedPower.Reset();
  float ratio = 0.0f;
  bool forward = false;
  bool end = false;
  EXPECT_EQ(tactic->FindHoldNode(0.8f, &ratio, &forward, &end), 99);
  EXPECT_TRUE(forward);
  EXPECT_TRUE(end);
  // Probes at 0, 4, 8, ... 96 and the last node.
  EXPECT_EQ(tactic->m_dwProbes, 26u);
  // Without power of its own the army fails every probe near an enemy: one
  // at node 62 fails them from about 25 before it on.
  EnemyBlock(102, 40, 12);
  tactic->m_dwProbes = 0;
  const LONG k = tactic->FindHoldNode(0.8f, &ratio, &forward, &end);
  EXPECT_TRUE(forward);
  EXPECT_FALSE(end);
  EXPECT_LT(ratio, 0.8f);
  // The first stopping node whose probe fails (the one before it passed).
  EXPECT_GT(k, 4);
  EXPECT_EQ(k % 4, 0);
  EXPECT_FALSE(tactic->ProbePower(tactic->NodePos(k), 0.8f));
  EXPECT_TRUE(tactic->ProbePower(tactic->NodePos(k - 4), 0.8f));
}

// A hold-node search keeps the ratio of its last probe for the next probes
// that meet the same enemy blocks; its answers must be those of the search
// that makes every probe's estimate, also after the blocks' members, their
// places and the army's own power change between searches.
TEST_F(AITacticsStrategic, TheHoldNodeSearchAnswersAsWithoutItsProbeMemo) {
  CStrategic* tactic = Field(3);
  Path(*tactic, 200, 0, Cell(0, 0));
  std::vector<SAIEntity*> own;
  for (int i = 0; i < 3; ++i) own.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(40 + i), 44));
  auto ownPower = [&](int n) {
    tactic->m_AlliedPower.Reset();
    for (int i = 0; i < n; ++i) tactic->m_AlliedPower.AddUnit(*own[static_cast<std::size_t>(i % 3)], 1.0f);
  };
  ownPower(3);
  // Probes near 60 meet A, near 80 A and B, near 110 B alone.
  CAIP_MilitaryEB* a = EnemyBlock(60, 40, 1);
  CAIP_MilitaryEB* b = EnemyBlock(100, 40, 6);
  struct SAnswer {
    LONG node = 0;
    float ratio = 0.0f;
    bool forward = false;
    bool end = false;
    DWORD probes = 0;
  };
  auto search = [&](bool memo, LONG from, float threshold) {
    CStrategic::s_bProbeMemo = memo;
    tactic->m_iArmyNode = from;
    tactic->m_dwProbes = 0;
    SAnswer answer;
    answer.node = tactic->FindHoldNode(threshold, &answer.ratio, &answer.forward, &answer.end);
    answer.probes = tactic->m_dwProbes;
    CStrategic::s_bProbeMemo = true;
    return answer;
  };
  std::vector<SAnswer> answers;
  auto compare = [&](const char* state) {
    for (LONG from : {0, 64, 150, 199}) {
      for (float threshold : {0.5f, 1.0f, 3.0f}) {
        const SAnswer with = search(true, from, threshold);
        const SAnswer without = search(false, from, threshold);
        EXPECT_EQ(with.node, without.node) << state << " from " << from << " at " << threshold;
        EXPECT_EQ(with.ratio, without.ratio) << state << " from " << from << " at " << threshold;
        EXPECT_EQ(with.forward, without.forward) << state << " from " << from << " at " << threshold;
        EXPECT_EQ(with.end, without.end) << state << " from " << from << " at " << threshold;
        EXPECT_EQ(with.probes, without.probes) << state << " from " << from << " at " << threshold;
        answers.push_back(with);
      }
    }
  };
  compare("first");
  // The same blocks in reach, one of them stronger.
  for (int i = 0; i < 4; ++i)
    if (CAIE_Mover* mover = AIMoverOf(Unit(TT_SOLDIER, static_cast<SHORT>(60 + i), 42, kArmyEnemySlot))) a->AddMember(mover);
  compare("members added");
  // The strong block moved next to the weak one.
  b->m_Center.m_Center = CellPos{52, 40, 0};
  b->m_Center.m_NearestPos.sp = CellPos{52, 40, 0};
  compare("block moved");
  // The army stronger.
  ownPower(12);
  compare("own power");
  // The changes moved the answers: the memo met different blocks.
  bool moved = false;
  for (std::size_t i = 12; i < answers.size(); ++i)
    moved = moved || answers[i].node != answers[i % 12].node || answers[i].ratio != answers[i % 12].ratio;
  EXPECT_TRUE(moved);
}

TEST_F(AITacticsStrategic, AFailingOwnNodeWalksBackToTheFirstSafeNodeOrToIndexZero) {
  CStrategic* tactic = Field(3);
  Path(*tactic, 120, 0, Cell(0, 0));
  tactic->m_AlliedPower.Reset();
  EnemyBlock(100, 40, 12);
  bool forward = true;
  bool end = true;
  float ratio = 0.0f;
  // From node 60 back: 56, 52, ... the first node that passes.
  tactic->m_iArmyNode = 60;
  const LONG n = tactic->FindHoldNode(0.8f, &ratio, &forward, &end);
  EXPECT_FALSE(forward);
  EXPECT_FALSE(end);
  EXPECT_GT(n, 0);
  EXPECT_EQ((60 - n) % 4, 0);
  EXPECT_TRUE(tactic->ProbePower(tactic->NodePos(n), 0.8f));
  EXPECT_FALSE(tactic->ProbePower(tactic->NodePos(n + 4), 0.8f));
  // Enemies all along: back to index 0.
  EnemyBlock(5, 40, 12);
  EnemyBlock(50, 40, 12);
  tactic->m_iArmyNode = 30;
  EXPECT_EQ(tactic->FindHoldNode(0.8f, &ratio, &forward, &end), 0);
  EXPECT_FALSE(forward);
}

TEST_F(AITacticsStrategic, NodesWithoutCellsAreSkippedAndTheWalkReachesTheLastNodeAfterFourSteps) {
  CStrategic* tactic = Field(1);
  Path(*tactic, 3, 40, Cell(0, 0));
  for (int i = 0; i < 6; ++i) tactic->m_Path.AppendTransport(EntityId(), EntityId());
  tactic->m_AlliedPower.Reset();
  tactic->m_iArmyNode = 2;
  bool forward = false;
  bool end = false;
  float ratio = 0.0f;
  // Node 2 passes, then straight on to the last node (8).
  EXPECT_EQ(tactic->FindHoldNode(0.5f, &ratio, &forward, &end), 8);
  EXPECT_TRUE(end);
  // Settling: forward past nodes without cells, backward from the end.
  EXPECT_EQ(tactic->Settle(1), 1);
  EXPECT_EQ(tactic->Settle(5), 2);
}

TEST_F(AITacticsStrategic, TheStrategicMoveHoldsTheArmyAndKnowsWhenItIsStuck) {
  CAIP_Base* home = Base(10, 40, 2.0f);
  CStrategic* tactic = Field(3, 40, 40);
  MapPos map = Cell(0, 0);
  // The home base at node 0, the army at node 30, the target at the last.
  struct SCase {
    int count;
    BYTE stuck;
  } cases[] = {{41, 0}, {40, 0}};
  for (const SCase& c : cases) {
    CAIP_BaseEnemy* enemy = m_pBases->CreateEnemyBase("E", Cell(static_cast<SHORT>(10 + c.count - 1), 40));
    Path(*tactic, c.count, 10, map);
    tactic->m_hHomeBase = home->GetHandle();
    tactic->m_hTarget = enemy->GetHandle();
    tactic->m_eStrategicState = CStrategic::kStateAdvance;
    tactic->m_LastMovePos = MapPos();
    tactic->MeasurePower(*m_pArmy, Cell(40, 40), 2.0f);
    tactic->StrategicMove(*m_pArmy);
    // The path was kept and every probe passed: the last node is held.
    EXPECT_EQ(tactic->m_Path.m_iCount, c.count);
    EXPECT_EQ(tactic->m_iHoldNode, c.count - 1);
    EXPECT_EQ(tactic->m_bThreatStuck, c.stuck);
    EXPECT_EQ(tactic->m_fHoldDistance, 999.0f);
    EXPECT_EQ(tactic->m_StrategicPos.sp.x, 10 + c.count - 1);
    EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 10 + c.count - 1);
    EXPECT_EQ(m_pArmy->m_bRole, 2);
    EXPECT_FALSE(m_pArmy->IsHeldBack());
    EXPECT_NE(m_pArmy->m_dwArmyFlags & 2u, 0u);
    m_pBases->RemoveEnemyBase(enemy);
  }
}

TEST_F(AITacticsStrategic, TheThreatStuckFlagTurnsOnWithTheHoldNodeFiveBeforeTheLast) {
  CAIP_Base* home = Base(10, 40, 2.0f);
  CStrategic* tactic = Field(3, 40, 40);
  // An enemy beyond the path's end: the probes near it fail. With 70
  // nodes (10 to 79) and the enemy at 100 the walk fails at node 76 or
  // later and holds 30 before it.
  CAIP_BaseEnemy* enemy = m_pBases->CreateEnemyBase("E", Cell(79, 40));
  Path(*tactic, 70, 10, Cell(0, 0));
  tactic->m_hHomeBase = home->GetHandle();
  tactic->m_hTarget = enemy->GetHandle();
  tactic->m_eStrategicState = CStrategic::kStateAdvance;
  tactic->MeasurePower(*m_pArmy, Cell(40, 40), 2.0f);
  EnemyBlock(100, 40, 12);
  tactic->StrategicMove(*m_pArmy);
  const LONG n = tactic->m_iHoldNode;
  EXPECT_LT(n, 70 - 5);
  EXPECT_EQ(tactic->m_bThreatStuck, 1);
  EXPECT_LT(tactic->m_fHoldDistance, 999.0f);
  // A destination less than 15 from the last one is not sent again.
  m_pArmy->SetTarget(Cell(1, 1));
  tactic->StrategicMove(*m_pArmy);
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 1);
  // A failing walk holds the army back and sends it home, even when home
  // is where it was sent last.
  EnemyBlock(40, 42, 12);
  tactic->m_LastMovePos = Cell(10, 40);
  tactic->StrategicMove(*m_pArmy);
  EXPECT_TRUE(m_pArmy->IsHeldBack());
  EXPECT_EQ(tactic->m_eStrategicState, CStrategic::kStateRetreat);
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 10);
}

TEST_F(AITacticsStrategic, TheHoldNodeFourBeforeTheLastIsNoThreatStuckAndFiveBeforeIs) {
  struct SCase {
    LONG hold, count;
    bool stuck;
  } cases[] = {{95, 100, false}, {94, 100, true}, {99, 100, false}, {0, 5, false}, {0, 6, true}};
  for (const SCase& c : cases) EXPECT_EQ(CStrategic::IsThreatStuck(c.hold, c.count), c.stuck) << c.hold << " " << c.count;
}

TEST_F(AITacticsStrategic, ARetreatingArmyIsSentHomeHeldBack) {
  CAIP_Base* home = Base(10, 40, 2.0f);
  CStrategic* tactic = Field(2);
  CAIP_BaseEnemy* enemy = m_pBases->CreateEnemyBase("E", Cell(80, 40));
  tactic->m_hHomeBase = home->GetHandle();
  tactic->m_hTarget = enemy->GetHandle();
  tactic->m_eStrategicState = CStrategic::kStateRetreat;
  m_pArmy->m_dwArmyFlags |= 2;
  tactic->StrategicMove(*m_pArmy);
  EXPECT_TRUE(m_pArmy->IsHeldBack());
  EXPECT_EQ(m_pArmy->m_dwArmyFlags & 2u, 0u);
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 10);
  EXPECT_EQ(tactic->m_LastMovePos.sp.x, 10);
}

TEST_F(AITacticsStrategic, WithoutAThreatCloseByTheAttackOrderGoesToThePathsNodeNearestTheArmy) {
  CStrategic* tactic = Field(2);
  Path(*tactic, 30, 30, Cell(0, 0));
  tactic->m_LastMovePos = Cell(5, 5);
  m_pArmy->SetHeldBack(true);
  EnemyBlock(110, 40, 1);
  tactic->AttackOrder(*m_pArmy);
  MapPos at;
  m_pArmy->GetMapPos(&at);
  const LONG index = CAIP_Map::NearestPathPointIndex(tactic->m_Path, at, 3.0f);
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 30 + index);
  EXPECT_NEAR(static_cast<float>(m_pArmy->GetTargetMapPos().sp.x), 40.0f, 3.0f);
  EXPECT_FALSE(m_pArmy->IsHeldBack());
  EXPECT_EQ(m_pArmy->m_bRole, 2);
  EXPECT_FALSE(tactic->m_LastMovePos.IsOnGrid());
}

// The path's nodes by index follow every change of the path: a new path of
// the same length, a node appended to the chain, an emptied path.
TEST_F(AITacticsStrategic, ThePathsNodesByIndexFollowThePathsChanges) {
  CStrategic* tactic = Field(2);
  Path(*tactic, 10, 30, Cell(0, 0));
  EXPECT_EQ(tactic->NodePos(9).sp.x, 39);
  Path(*tactic, 10, 50, Cell(0, 0));
  EXPECT_EQ(tactic->NodePos(0).sp.x, 50);
  EXPECT_EQ(tactic->NodePos(9).sp.x, 59);
  MapPos node = Cell(70, 40);
  tactic->m_Path.AppendPos(node);
  EXPECT_EQ(tactic->NodePos(10).sp.x, 70);
  EXPECT_EQ(tactic->Settle(12), 10);
  EXPECT_FALSE(tactic->NodePos(11).IsValid());
  EXPECT_FALSE(tactic->NodePos(-1).IsValid());
  tactic->EmptyPath();
  EXPECT_FALSE(tactic->NodePos(0).IsValid());
  EXPECT_EQ(tactic->Settle(3), 0);
}

TEST_F(AITacticsStrategic, ThePowerFactorFallsWithTheResourceValue) {
  struct SCase {
    float x, factor;
  } cases[] = {{1000.0f, 1.15f}, {2600.0f, 1.05f}, {4200.0f, 0.95f}};
  for (const SCase& c : cases) EXPECT_NEAR(CAIP_Military::PowerFactor(c.x), c.factor, 1e-6f) << c.x;
}

// ---- The team guide.

TEST_F(AITacticsStrategic, TheTeamGuideFollowsTheLeadOnlyInRoleThreeOrOnASignal) {
  CStrategic* tactic = Field(2);
  CAIP_Team* team = AIGetTeam(&Player());
  if (team == nullptr) GTEST_SKIP() << "no team part";
  team->m_nRole = 0;
  EXPECT_FALSE(tactic->TeamGuide(*m_pArmy));
  // Role 3 without a block: in the mode, nothing done.
  team->m_nRole = 3;
  m_pArmy->SetTarget(Cell(5, 5));
  EXPECT_TRUE(tactic->TeamGuide(*m_pArmy));
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 5);
  team->m_nRole = 0;
  // A defend signal drops a block farther than the radius + 30.
  team->m_bDefendSignal = 1;
  team->m_SignalPos = Cell(40, 40);
  EnemyBlock(90, 40, 1);
  EXPECT_TRUE(tactic->TeamGuide(*m_pArmy));
  EXPECT_EQ(m_pArmy->GetTargetMapPos().sp.x, 40);
  team->m_bDefendSignal = 0;
  team->m_SignalPos = MapPos();
}

// ---- The record.

class AITacticsStrategicRecord : public AITacticsStrategic {
 protected:
  // The record by hand after the army-tactic part (tactic id 70, army id
  // armyId), with the padding bytes of both blocks as given.
  std::vector<BYTE> Hand(DWORD armyId, BYTE padding, std::size_t cut = 0,
                         const std::function<void(std::vector<BYTE>&)>& mend = nullptr, DWORD id = 70) {
    CArmyBytes b;
    b.Check();
    b.U32(id);
    b.Check();
    b.U32(7000);
    b.U32(3);
    b.U32(0);
    b.U16(0);
    b.U8(1);
    b.Timer(1000, 9000);
    b.U32(8500);
    b.U32(armyId);
    // Timers.
    b.Timer(10000, 4000);
    b.Timer(3000, 9000);
    // Home base, target, ratio, reserved, enemy count, kind.
    b.U32(0);
    b.U32(0);
    b.F32(1.5f);
    b.U32(0);
    b.U32(4);
    b.U8(1);
    // Slots 0-3: id, extra, value.
    for (int i = 0; i < 4; ++i) {
      b.U32(0);
      b.F32(i == 2 ? 12.5f : 0.0f);
      b.F32(static_cast<float>(10 * i));
    }
    // The path: position, limit, count and two nodes.
    m_nPathAt = b.Size();
    b.U32(0);
    b.U32(999);
    b.U32(2);
    for (SHORT x : {SHORT(20), SHORT(21)}) {
      b.U16(static_cast<WORD>(x));
      b.U16(40);
      b.Zeros(24);
    }
    b.Pos(20, 40, 20.0f, 40.0f);
    b.Pos(21, 40, 21.0f, 40.0f);
    // The allied side: an empty record (class indexes 0, 1, 2).
    std::vector<BYTE> power(kAIMilitaryPowerBytes, 0);
    for (int i = 0; i < 3; ++i) power[40 + 960 * static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
    b.m_Bytes.insert(b.m_Bytes.end(), power.begin(), power.end());
    // Block A.
    m_nBlockA = b.Size();
    b.U8(padding);  // reserved
    b.U8(2);        // retreat
    b.U8(padding);
    b.U8(padding);
    b.F32(999.0f);
    b.F32(0.7f);
    b.F32(0.8f);
    b.F32(3.0f);
    b.F32(44.0f);
    b.U32(1);  // hold node
    b.U32(0);  // army node
    b.F32(20.0f);
    b.F32(2.0f);
    b.U8(1);
    b.U8(padding);
    b.U8(padding);
    b.U8(padding);
    b.U32(0);
    // The drop block, failures, special move, no transport.
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U32(2);
    b.U8(0);
    m_nPresence = b.Size();
    b.U32(0);
    // Block B.
    m_nBlockB = b.Size();
    b.U32(padding != 0 ? 0x01010101u : 0u);
    b.F32(1.0f);
    b.F32(1.0f);
    b.U8(1);
    b.U8(padding);
    b.U8(padding);
    b.U8(padding);
    b.U32(1);  // mode
    b.U8(0);
    b.U8(padding);
    b.U8(padding);
    b.U8(padding);
    b.U32(5000);
    b.U8(1);  // force
    b.U8(1);  // army wanted
    b.U8(padding);
    b.U8(padding);
    b.F32(400.0f);
    b.F32(500.0f);
    b.F32(200.0f);
    b.U32(1);  // phase
    if (mend) mend(b.m_Bytes);
    b.m_Bytes.resize(b.Size() - cut);
    return b.m_Bytes;
  }
  static void PutU32(std::vector<BYTE>& bytes, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  }
  std::size_t m_nPathAt = 0;
  std::size_t m_nBlockA = 0;
  std::size_t m_nPresence = 0;
  std::size_t m_nBlockB = 0;
};

TEST_F(AITacticsStrategicRecord, ARecordByHandLoadsAndSavesTheSameBytesWithPaddingWrittenAsZeros) {
  CAIP_Army* army = Army("Saved");
  Player().GetObjectIdTable().nextId = 80;
  CStrategic* loaded = nullptr;
  ASSERT_EQ(LoadState(Hand(army->GetHandle().id, 0xAB), &loaded), 0u);
  EXPECT_EQ(loaded->GetArmy(), army);
  EXPECT_EQ(loaded->m_fPowerRatio, 1.5f);
  EXPECT_EQ(loaded->m_nEnemyCount, 4);
  EXPECT_EQ(loaded->m_eTargetKind, 1);
  EXPECT_EQ(loaded->m_aTargets[2].fExtra, 12.5f);
  EXPECT_EQ(loaded->m_aTargets[3].fValue, 30.0f);
  EXPECT_EQ(loaded->m_Path.m_iCount, 2);
  EXPECT_EQ(loaded->NodePos(1).sp.x, 21);
  EXPECT_EQ(loaded->m_StrategicPos.sp.x, 21);
  EXPECT_EQ(loaded->m_eStrategicState, CStrategic::kStateRetreat);
  EXPECT_EQ(loaded->m_fProbeRatio, 0.7f);
  EXPECT_EQ(loaded->m_iHoldNode, 1);
  EXPECT_EQ(loaded->m_bThreatStuck, 1);
  EXPECT_EQ(loaded->m_nFailedRetargets, 2);
  EXPECT_EQ(loaded->m_pDropTransport, nullptr);
  EXPECT_EQ(loaded->m_bMoveFreely, 1);
  EXPECT_EQ(loaded->m_eMode, CStrategic::kModeStrategicMove);
  EXPECT_EQ(loaded->m_dwLastEngagedTime, 5000u);
  EXPECT_EQ(loaded->m_bForce, 1);
  EXPECT_EQ(loaded->m_bArmyWanted, 1);
  EXPECT_EQ(loaded->m_fAttackValue, 500.0f);
  EXPECT_EQ(loaded->m_iArcadePhase, 1);
  EXPECT_EQ(loaded->m_RetargetTimer.m_dwLast, 9000u);
  // The unsaved parts start empty.
  EXPECT_TRUE(loaded->m_szPowerReport.empty());
  EXPECT_EQ(loaded->m_bTeamGuide, 0);
  EXPECT_EQ(SaveState(*loaded), Hand(army->GetHandle().id, 0));
  // Save, load, save: the same bytes.
  const std::vector<BYTE> saved = SaveState(*loaded);
  ForgetTactic(loaded);
  loaded->Delete();
  CStrategic* again = nullptr;
  ASSERT_EQ(LoadState(saved, &again), 0u);
  EXPECT_EQ(SaveState(*again), saved);
}

TEST_F(AITacticsStrategicRecord, TheRecordsRefusalsAreExact) {
  Player().GetObjectIdTable().nextId = 200;
  struct SCase {
    const char* what;
    std::function<void(std::vector<BYTE>&)> mend;
    std::size_t cut;
    DWORD code;
  };
  const std::vector<SCase> cases = {
      {"kind 7", [&](std::vector<BYTE>& b) { b[m_nPathAt - 4 * 12 - 1] = 7; }, 0, XXX_E_BADFORMAT},
      {"kind 6", [&](std::vector<BYTE>& b) { b[m_nPathAt - 4 * 12 - 1] = 6; }, 0, 0},
      {"state 3", [&](std::vector<BYTE>& b) { b[m_nBlockA + 1] = 3; }, 0, XXX_E_BADFORMAT},
      // Mode 0: a tactic saved before its first think.
      {"mode 0", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 16, 0); }, 0, 0},
      {"mode -1", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 16, 0xFFFFFFFFu); }, 0, XXX_E_BADFORMAT},
      {"mode 2", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 16, 2); }, 0, 0},
      {"mode 3", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 16, 3); }, 0, XXX_E_BADFORMAT},
      {"phase 2", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 44, 2); }, 0, 0},
      {"phase 3", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockB + 44, 3); }, 0, XXX_E_BADFORMAT},
      {"hold node 2", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockA + 24, 2); }, 0, XXX_E_BADFORMAT},
      {"army node -1", [&](std::vector<BYTE>& b) { PutU32(b, m_nBlockA + 28, 0xFFFFFFFFu); }, 0, XXX_E_BADFORMAT},
      {"presence 2", [&](std::vector<BYTE>& b) { PutU32(b, m_nPresence, 2); }, 0, XXX_E_BADFORMAT},
      {"path count 1000", [&](std::vector<BYTE>& b) { PutU32(b, m_nPathAt + 8, 1000); }, 0, XXX_E_BADFORMAT},
      {"path count past the bytes", [&](std::vector<BYTE>& b) { PutU32(b, m_nPathAt + 8, 999); }, 0,
       XXX_E_STREAMREAD},
      {"cut by one", nullptr, 1, XXX_E_STREAMREAD},
      {"cut in block A", nullptr, 200, XXX_E_STREAMREAD},
  };
  Hand(0, 0);
  DWORD id = 100;
  for (const SCase& c : cases) {
    CStrategic* loaded = nullptr;
    EXPECT_EQ(LoadState(Hand(0, 0, c.cut, c.mend, ++id), &loaded), c.code) << c.what;
    EXPECT_EQ(loaded == nullptr, c.code != 0) << c.what;
  }
}

TEST_F(AITacticsStrategicRecord, APowerReportOfManyTypesKeepsItsWholeLinesWithinTheLimit) {
  CStrategic* tactic = Field(1);
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "0123456789 line of the report\n";
  tactic->m_szPowerReport.clear();
  AppendWholeLines(tactic->m_szPowerReport, lines, CStrategic::kReportLimit);
  EXPECT_LE(tactic->m_szPowerReport.size(), 4095u);
  EXPECT_EQ(tactic->m_szPowerReport.back(), '\n');
  const std::string text = tactic->DebugText(1);
  EXPECT_LE(text.size(), 4095u);
  char small[64];
  EXPECT_LT(tactic->GetDebugText(small, sizeof small), 64);
}

}  // namespace

// The probes pass over an enemy block by its axis distance before its table
// distance: the bound holds for every entry of the distance table and for
// the roots computed beyond it, so a block passed over is never one the
// table distance would bring within reach.
TEST(AIStrategicProbeBound, TheTableDistanceIsNeverBelowTheBoundsShareOfTheAxisDistance) {
  InitDistanceTable();
  int below = 0;
  for (int ay = 0; ay < kDistanceTableSide; ++ay)
    for (int ax = 0; ax < kDistanceTableSide; ++ax)
      if (0.5f * CellDistanceLookup(ax, ay) < CStrategic::kProbeAxisShare * static_cast<float>(ax > ay ? ax : ay))
        ++below;
  EXPECT_EQ(below, 0);
  // Beyond the table, up to the largest difference of two cells.
  for (int ax = kDistanceTableSide - 3; ax <= 65535; ax += 37)
    for (int ay : {0, 1, 5, 700, kDistanceTableSide, ax / 3, ax - 1, ax, 65535})
      if (0.5f * CellDistanceLookup(ax, ay) < CStrategic::kProbeAxisShare * static_cast<float>(ax > ay ? ax : ay))
        ++below;
  EXPECT_EQ(below, 0);
}

TEST_F(AITacticsStrategic, AProbePassesOverOnlyBlocksBeyondItsReach) {
  CAIP_MilitaryEB* block = EnemyBlock(60, 40, 3);
  const SAIMassPlace place(*block);
  MapPos pos;
  ASSERT_NE(block->GetMapPos(&pos), nullptr);
  int passed = 0;
  int near = 0;
  for (float radius : {0.0f, 3.0f, CStrategic::kProbeReach, 40.0f})
    for (SHORT y = 0; y < 120; y = static_cast<SHORT>(y + 3))
      for (SHORT x = 0; x < 160; ++x) {
        pos.sp.x = x;
        pos.sp.y = y;
        const SAIMassTarget target(pos);
        const bool beyond = CStrategic::IsPlaceBeyondReach(place, target.cell, radius);
        const bool within = place.xmGetDistFromPos(target) <= radius;
        EXPECT_FALSE(beyond && within) << x << " " << y << " within " << radius;
        passed += beyond ? 1 : 0;
        near += within ? 1 : 0;
      }
  // Most cells far from the block are passed over; some are near.
  EXPECT_GT(passed, 10000);
  EXPECT_GT(near, 100);
}
