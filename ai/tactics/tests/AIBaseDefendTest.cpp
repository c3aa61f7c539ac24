// The base defence: the defend army at its gathering point in peace, the
// pulling in of units near the base when enemies come, the choice between
// breaking out and holding at the withdrawal point, the release of the
// workers it took, its debug texts and its record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/tactics/AIBaseDefend.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "core/errors/ResultCodes.h"

namespace {

using CDefend = CAITactics_Army_BaseDefend1;

class AIBaseDefend : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player());
  }
  // A defence of a base at (20, 20) of radius 4 with a defend army of n
  // soldiers beside it.
  CDefend* Defence(int n, DWORD typeFlags = 0) {
    m_pBase = Base(20, 20, 4.0f, typeFlags, &m_pBuilding);
    CAIP_Army* army = AIGetMilitary(&Player())->CreateArmy("Defend");
    for (int i = 0; i < n; ++i) Join(Unit(TT_SOLDIER, static_cast<SHORT>(16 + i), 24), army);
    return Tactic<CDefend>(&Player(), army, m_pBase);
  }
  // Free soldiers of the player near the base, in order.
  std::vector<SAIEntity*> FreeUnits(int n, SHORT y = 26) {
    std::vector<SAIEntity*> units;
    for (int i = 0; i < n; ++i) units.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(14 + 2 * i), y));
    return units;
  }
  // A refresh due now.
  bool Refresh(CDefend* tactic) {
    tactic->m_ReinforceTimer.m_dwLast = 0;
    return tactic->RefreshDefense();
  }
  std::string Text(const CDefend* tactic, int size = 256) {
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1), 'x');
    tactic->GetDebugText(buffer.data(), size);
    return size > 0 ? std::string(buffer.data()) : std::string();
  }

  CAIP_Base* m_pBase = nullptr;
  SAIEntity* m_pBuilding = nullptr;
};

TEST_F(AIBaseDefend, MakingItSetsTheBaseAndArmyUp) {
  CDefend* tactic = Defence(2);
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(m_pBase->GetDefenceTactic(), tactic);
  EXPECT_EQ(tactic->GetDefendedBase(), m_pBase);
  EXPECT_EQ(army->m_dwArmyFlags2 & kAIArmy2RemoveEmpty, kAIArmy2RemoveEmpty);
  EXPECT_EQ(army->m_dwArmyFlags, 2u);
  EXPECT_EQ(army->m_dwMoveFlags, 1u);
  EXPECT_EQ(army->m_nFormation, kAIFormationDisabled);
  EXPECT_EQ(tactic->m_Timer.m_dwInterval, CDefend::kThinkInterval);
  EXPECT_EQ(tactic->m_ReinforceTimer.m_dwInterval, 2000u);
  EXPECT_EQ(tactic->m_GatheringTimer.m_dwInterval, 30000u);
  EXPECT_TRUE(tactic->CanReleaseUnits());
}

TEST_F(AIBaseDefend, ABaseWithoutMembersNeitherRefreshesNorMovesTheArmy) {
  CAIP_Base* base = m_pBases->CreateBase("Empty", Cell(20, 20), kAIBaseKeepEmpty);
  CAIP_Army* army = Army("Defend");
  Join(Unit(TT_SOLDIER, 16, 24), army);
  auto* tactic = Tactic<CDefend>(&Player(), army, base);
  army->m_bRole = 0;
  army->m_Target = SAIArmyRef();
  tactic->Think();
  EXPECT_EQ(tactic->m_ReinforceTimer.m_dwLast, 0u);
  EXPECT_EQ(army->m_bRole, 0);
  EXPECT_EQ(army->m_Target.ucKind, 0);
}

TEST_F(AIBaseDefend, InPeaceTheArmyGoesToTheGatheringPointAndNothingIsReleased) {
  CDefend* tactic = Defence(1);
  CAIP_Army* army = tactic->GetArmy();
  // A worker in the army: with the reinforcing flag clear it stays.
  SAIEntity* worker = Unit(TT_WORKER, 18, 24);
  Join(worker, army);
  tactic->Think();
  EXPECT_EQ(tactic->m_bDefending, 0);
  EXPECT_EQ(tactic->m_bEnemyPresent, 0);
  EXPECT_EQ(ArmyOfUnit(worker), army);
  EXPECT_TRUE(tactic->m_mpGathering.IsValid());
  EXPECT_EQ(army->m_bRole, CDefend::kDefendRole);
  EXPECT_EQ(army->m_Target.ucKind, kAIRefPosition);
  EXPECT_TRUE(army->m_Target.mpPos.Equals(tactic->m_mpGathering));
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPeace, EnemyDist 0.0");
}

TEST_F(AIBaseDefend, WithoutArmyTheTacticMakesItsNumberedDefendArmy) {
  m_pBase = Base(20, 20, 4.0f);
  auto* tactic = Tactic<CDefend>(&Player(), nullptr, m_pBase);
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, NoArmy\nPeace, EnemyDist 0.0");
  tactic->Think();
  CAIP_Army* army = tactic->GetArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), " Main  1.DefendArmy");
  EXPECT_EQ(army->m_dwArmyFlags, 2u);
  EXPECT_EQ(army->GetOrder(), tactic);
  Forget(army);
}

TEST_F(AIBaseDefend, TheSearchReachesAsFarAsTheBasesBuildingsSpread) {
  // A base of two buildings 10 apart: its radius reaches past the far one.
  m_pBase = m_pBases->CreateBase("Main", Cell(60, 60), 0);
  m_pBases->JoinBase(m_pBase, Building(TT_BUILDING, 60, 60));
  const float alone = m_pBase->xmGetRadius();
  EXPECT_GT(alone, 0.0f);
  SAIEntity* far = Building(TT_BUILDING, 80, 60);
  m_pBases->JoinBase(m_pBase, far);
  EXPECT_FLOAT_EQ(m_pBase->xmGetRadius(), 10.0f + alone);
  CAIP_Army* army = Army("Defend");
  Join(Unit(TT_SOLDIER, 60, 64), army);
  auto* tactic = Tactic<CDefend>(&Player(), army, m_pBase);
  // Enemies 15 from the base's position, on the side away from the far
  // building: outside 12, inside the radius and 12.
  EnemyBlock(30, 60, 2);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(tactic->m_bEnemyPresent, 1);
  // Without the far building the base shrinks and they are out of reach.
  m_pBase->RemoveMember(m_pBases->FindBuilding(far)->GetMember());
  EXPECT_FLOAT_EQ(m_pBase->xmGetRadius(), alone);
  EXPECT_FALSE(Refresh(tactic));
  EXPECT_EQ(tactic->m_bEnemyPresent, 0);
}

TEST_F(AIBaseDefend, AnEnemyBuildingAloneIsCloseAndUnitsJoinWithoutTheLimitsUpToThree) {
  CDefend* tactic = Defence(2);
  SAIEntity* enemy = Building(TT_BUILDING, 26, 20, kArmyEnemySlot);
  const std::vector<SAIEntity*> free = FreeUnits(4);
  EXPECT_EQ(tactic->FindEnemyBuildingNearBase(), enemy);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(tactic->m_bReinforcing, 1);
  EXPECT_EQ(tactic->m_bEnemyPresent, 1);
  EXPECT_FALSE(tactic->CanReleaseUnits());
  // The enemy holds no units: nothing more is taken once the limits apply.
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 3u);
  EXPECT_EQ(tactic->m_fPower, CDefend::kNoEnemyPower);
  // Stronger: an outburst at the building.
  EXPECT_EQ(tactic->m_bWithdraw, 0);
  EXPECT_TRUE(tactic->m_mpArmyTarget.Equals(enemy->pEntity->mpPos));
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPow,99.00 OutBurstDefense");
}

// The free units join nearest to the enemy building first; of two at the
// same distance the one listed first.
TEST_F(AIBaseDefend, TheNearestFreeUnitsJoinFirstAndOfEqualOnesTheEarlierListed) {
  CDefend* tactic = Defence(0);
  Building(TT_BUILDING, 26, 20, kArmyEnemySlot);
  // Listed in this order; from the building's column: 18, 4, 4, 8 and 8.
  SAIEntity* far = Unit(TT_SOLDIER, 8, 26);
  SAIEntity* east = Unit(TT_SOLDIER, 30, 26);
  SAIEntity* west = Unit(TT_SOLDIER, 22, 26);
  SAIEntity* fartherWest = Unit(TT_SOLDIER, 18, 26);
  SAIEntity* fartherEast = Unit(TT_SOLDIER, 34, 26);
  EXPECT_TRUE(Refresh(tactic));
  ASSERT_NE(tactic->GetArmy(), nullptr);
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 3u);
  EXPECT_EQ(ArmyOfUnit(east), tactic->GetArmy());
  EXPECT_EQ(ArmyOfUnit(west), tactic->GetArmy());
  EXPECT_EQ(ArmyOfUnit(fartherWest), tactic->GetArmy());
  EXPECT_EQ(ArmyOfUnit(fartherEast), nullptr);
  EXPECT_EQ(ArmyOfUnit(far), nullptr);
}

TEST_F(AIBaseDefend, EnemiesNearTheDropOffBreakOutEvenWhenWeakerAndFartherHoldBack) {
  CDefend* tactic = Defence(1, kAIDropOffTypeFlag | kAIMainBuildingFlag);
  // Strong enemies 14 cells from the drop-off: its edge lies at 6.9 or
  // nearer.
  CAIP_MilitaryEB* group = EnemyBlock(34, 20, 4);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_LT(tactic->m_fEnemyDistance, 7.0f);
  EXPECT_LT(tactic->m_fPower, 1.0f);
  EXPECT_EQ(tactic->m_bWithdraw, 0);
  EXPECT_EQ(tactic->GetArmy()->m_bRole, CDefend::kDefendRole);
  EXPECT_FALSE(tactic->GetArmy()->IsHeldBack());
  // Farther away (at 8 or so) and weaker: the withdraw defence.
  group->m_Center.m_Center = CellPos{37, 20, 0};
  group->m_Center.m_NearestPos.sp = CellPos{37, 20, 0};
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_GE(tactic->m_fEnemyDistance, 7.0f);
  EXPECT_LT(tactic->m_fEnemyDistance, 12.0f);
  EXPECT_LT(tactic->m_fPower, 1.0f);
  EXPECT_EQ(tactic->m_bWithdraw, 1);
  EXPECT_EQ(Text(tactic).rfind("CAITactics_Army_BaseDefend1, Defend\nPow,", 0), 0u);
  EXPECT_NE(Text(tactic).find(" WithdrawDefense Out,"), std::string::npos);
  (void)group;
}

TEST_F(AIBaseDefend, TheArmyNeverGrowsPastElevenThroughTheReinforcement) {
  // A Horde player: a Human one would not pull units into an army of more
  // than three fighters.
  Player().m_ucRace = 1;
  CDefend* tactic = Defence(10, kAIDropOffTypeFlag);
  FreeUnits(5);
  EnemyBlock(26, 20, 8);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(tactic->m_bReinforcing, 1);
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 11u);
  // At eleven nothing joins any more.
  FreeUnits(2, 28);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 11u);
}

// The nearest candidate lowers what the enemy keeps and joins; the next
// lowers it no further and the pulling in ends without it (the limits
// apply: no enemy building).
TEST_F(AIBaseDefend, AUnitThatLowersNothingOfTheEnemyEndsThePullingIn) {
  Player().m_ucRace = 1;
  CDefend* tactic = Defence(7, kAIDropOffTypeFlag);
  const std::vector<SAIEntity*> free = FreeUnits(6);
  EnemyBlock(26, 20, 8);
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 8u);
  int joined = 0;
  for (SAIEntity* unit : free) joined += ArmyOfUnit(unit) == tactic->GetArmy() ? 1 : 0;
  EXPECT_EQ(joined, 1);
  // The candidates go by their distance to the group: the last placed
  // stands nearest to it.
  EXPECT_EQ(ArmyOfUnit(free.back()), tactic->GetArmy());
}

// A gathering worker's key grows by 15: a soldier farther from the group
// goes first. The worker adds nothing to the own force (it has no weapon),
// so taken first it would end the pulling in with nobody taken.
TEST_F(AIBaseDefend, AGatheringWorkersKeyGrowsByFifteen) {
  static SEntity* s_pGathering = nullptr;
  static const SAIEconomyFacts* s_pBefore = nullptr;
  s_pBefore = &AIGetEconomyFacts();
  SAIEconomyFacts facts = *s_pBefore;
  facts.pfnCanHarvestKind = [](const SEntity* e, LONG kind) { return e == s_pGathering && kind == 1; };
  facts.pfnHarvestingKind = [](const SEntity* e) { return e == s_pGathering ? LONG{1} : LONG{-1}; };
  Player().m_ucRace = 1;
  CDefend* tactic = Defence(7, kAIDropOffTypeFlag);
  EnemyBlock(26, 20, 8);
  // The worker stands 3 cells from the group's centre, the soldier 10.
  SAIEntity* worker = Unit(TT_WORKER, 26, 23);
  SAIEntity* soldier = Unit(TT_SOLDIER, 26, 30);
  // Not gathering: the worker comes first and nobody joins.
  EXPECT_TRUE(Refresh(tactic));
  EXPECT_EQ(ArmyOfUnit(soldier), nullptr);
  EXPECT_EQ(ArmyOfUnit(worker), nullptr);
  // Gathering: the soldier comes first and joins.
  s_pGathering = worker->pEntity;
  AISetEconomyFacts(&facts);
  EXPECT_TRUE(Refresh(tactic));
  AISetEconomyFacts(s_pBefore);
  s_pGathering = nullptr;
  EXPECT_EQ(ArmyOfUnit(soldier), tactic->GetArmy());
  EXPECT_EQ(ArmyOfUnit(worker), nullptr);
}

TEST_F(AIBaseDefend, WhenTheEnemiesLeaveTheWorkersLeaveAndTheFightersStay) {
  CDefend* tactic = Defence(1);
  SAIEntity* fighter = tactic->GetArmy()->FirstMember()->GetRecord();
  SAIEntity* worker = Unit(TT_WORKER, 18, 24);
  Join(worker, tactic->GetArmy());
  tactic->m_bReinforcing = 1;
  tactic->m_bDefending = 1;
  EXPECT_FALSE(Refresh(tactic));
  EXPECT_EQ(tactic->m_bReinforcing, 0);
  EXPECT_EQ(tactic->m_bDefending, 0);
  EXPECT_EQ(ArmyOfUnit(worker), nullptr);
  EXPECT_EQ(ArmyOfUnit(fighter), tactic->GetArmy());
}

TEST_F(AIBaseDefend, AHumanBaseIsNotCloseToEnemiesThatFly) {
  CDefend* tactic = Defence(1, kAIDropOffTypeFlag);
  ASSERT_EQ(Player().GetRace(), 0);
  FreeUnits(2);
  EnemyBlock(26, 20, 1, TT_FLYER);
  tactic->m_bReinforcing = 1;
  EXPECT_TRUE(Refresh(tactic));
  // Not close: the reinforcements are released and nobody joined.
  EXPECT_EQ(tactic->m_bReinforcing, 0);
  EXPECT_EQ(tactic->GetArmy()->GetMemberCount(), 1u);
}

TEST_F(AIBaseDefend, ATeamMatesSignalEndsTheDefence) {
  CDefend* tactic = Defence(1);
  EnemyBlock(26, 20, 2);
  tactic->m_bReinforcing = 1;
  tactic->m_bDefending = 1;
  tactic->m_bWithdraw = 1;
  SAIEntity* worker = Unit(TT_WORKER, 18, 24);
  Join(worker, tactic->GetArmy());
  for (int signal = 0; signal < 2; ++signal) {
    CAIP_Team* team = AIGetTeam(&Player());
    ASSERT_NE(team, nullptr);
    team->m_bAttackSignal = signal == 0 ? 1 : 0;
    team->m_bDefendSignal = signal == 1 ? 1 : 0;
    EXPECT_FALSE(Refresh(tactic)) << signal;
    EXPECT_EQ(tactic->m_bDefending, 0);
    EXPECT_EQ(tactic->m_bWithdraw, 0);
    EXPECT_EQ(tactic->m_bReinforcing, 0);
    EXPECT_EQ(ArmyOfUnit(worker), nullptr);
    team->m_bAttackSignal = team->m_bDefendSignal = 0;
  }
}

TEST_F(AIBaseDefend, TheWithdrawalPointLiesAtTheAnchorOrBehindItAwayFromTheEnemy) {
  CDefend* tactic = Defence(1, kAIMainBuildingFlag);
  // No enemy block within 40 of the anchor: the anchor's position.
  SAIEntity* enemy = Building(TT_BUILDING, 50, 20, kArmyEnemySlot);
  tactic->WithdrawDefense(nullptr, enemy);
  EXPECT_TRUE(tactic->GetWithdrawPoint().Equals(m_pBuilding->pEntity->mpPos));
  // Neither target: nothing but the flag.
  tactic->m_mpWithdraw = MapPos();
  tactic->m_bWithdraw = 0;
  tactic->WithdrawDefense(nullptr, nullptr);
  EXPECT_EQ(tactic->m_bWithdraw, 1);
  EXPECT_FALSE(tactic->GetWithdrawPoint().IsValid());
  // With the enemy east of the anchor the point lies west of it.
  CAIP_MilitaryEB* group = EnemyBlock(40, 20, 1);
  tactic->WithdrawDefense(group, nullptr);
  EXPECT_LE(tactic->GetWithdrawPoint().sp.x, m_pBuilding->pEntity->mpPos.sp.x);
  EXPECT_EQ(tactic->m_bWithdraw, 1);
}

TEST_F(AIBaseDefend, TheOutFlagAndTheHeldBackBitFollowTheAnchor) {
  CDefend* tactic = Defence(1, kAIMainBuildingFlag);
  CAIP_Army* army = tactic->GetArmy();
  CAIP_MilitaryEB* group = EnemyBlock(60, 60, 1);
  // A building that does not fight and an army farther than 12 from the
  // point: held back at the point.
  PlaceCentre(army, 50, 50, 1.0f);
  tactic->WithdrawDefense(group, nullptr);
  EXPECT_EQ(tactic->m_bOut, 0);
  EXPECT_TRUE(army->IsHeldBack());
  EXPECT_TRUE(army->m_Target.mpPos.Equals(tactic->GetWithdrawPoint()));
  EXPECT_EQ(Text(tactic, 256).find("Out,false"), std::string::npos);  // not defending yet: peace text
  // Near the point: out against the group.
  PlaceCentre(army, 20, 22, 1.0f);
  tactic->WithdrawDefense(group, nullptr);
  EXPECT_EQ(tactic->m_bOut, 1);
  EXPECT_FALSE(army->IsHeldBack());
  MapPos groupPos;
  group->GetMapPos(&groupPos);
  EXPECT_TRUE(army->m_Target.mpPos.Equals(groupPos));
  // A fighting anchor (a tower) that is not engaged: held back.
  CAIP_Base* towerBase = m_pBases->CreateBase("Tower", Cell(40, 40), 0);
  game.w.World().Type(TT_TOWER).dwFlags |= kAIMainBuildingFlag;
  SAIEntity* tower = Building(TT_TOWER, 40, 40);
  m_pBases->JoinBase(towerBase, tower);
  CAIP_Army* second = Army("Second");
  Join(Unit(TT_SOLDIER, 41, 42), second);
  auto* towerDefence = Tactic<CDefend>(&Player(), second, towerBase);
  if (AIMoverOf(tower) != nullptr && AIMoverOf(tower)->IsFightingUnit()) {
    PlaceCentre(second, 40, 42, 1.0f);
    towerDefence->WithdrawDefense(group, nullptr);
    EXPECT_EQ(towerDefence->m_bOut, 0);
    EXPECT_TRUE(second->IsHeldBack());
  }
  // Without an anchor the army is never far.
  CAIP_Base* bare = m_pBases->CreateBase("Bare", Cell(10, 50), kAIBaseKeepEmpty);
  CAIP_Army* third = Army("Third");
  Join(Unit(TT_SOLDIER, 12, 50), third);
  auto* bareDefence = Tactic<CDefend>(&Player(), third, bare);
  PlaceCentre(third, 60, 10, 1.0f);
  bareDefence->WithdrawDefense(group, nullptr);
  EXPECT_EQ(bareDefence->m_bOut, 1);
  EXPECT_FALSE(third->IsHeldBack());
}

TEST_F(AIBaseDefend, TheTacticGoesAtTheFirstThinkAfterItsBase) {
  CDefend* tactic = Defence(1);
  const CXxxObjectHandle handle = tactic->GetHandle();
  m_pBases->RemoveBase(m_pBase);
  m_pBases->CreateBase("Other", Cell(50, 50), 0);  // the removed base is deleted now
  ForgetTactic(tactic);
  tactic->Think();
  EXPECT_EQ(handle.GetObject(), nullptr);
}

TEST_F(AIBaseDefend, TheDebugTextsAreBoundedAndInTheCLocale) {
  CDefend* tactic = Defence(1);
  EXPECT_EQ(Text(tactic, 0), "");
  char one[1] = {'x'};
  EXPECT_EQ(tactic->GetDebugText(one, 1), 0);
  EXPECT_EQ(one[0], '\0');
  tactic->m_bDefending = 1;
  tactic->m_fPower = 0.5f;
  tactic->m_bWithdraw = 1;
  tactic->m_bOut = 1;
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPow,0.50 WithdrawDefense Out,true");
  tactic->m_bOut = 0;
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPow,0.50 WithdrawDefense Out,false");
  tactic->m_bWithdraw = 0;
  tactic->m_fPower = 1.25f;
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPow,1.25 OutBurstDefense");
  // Cut to the buffer.
  EXPECT_EQ(Text(tactic, 12), "CAITactics_");
  tactic->m_bDefending = 0;
  tactic->m_fEnemyDistance = 7.25f;
  EXPECT_EQ(Text(tactic), "CAITactics_Army_BaseDefend1, Defend\nPeace, EnemyDist 7.2");
}

// The record after the army tactic's part (47 bytes): the reinforcement
// timer, the army target, the defending flag, the spare position, the
// withdraw flag, the spare word, the gathering point, the gathering timer,
// three flags, the power, the enemy distance and the base's id.
TEST_F(AIBaseDefend, TheRecordReadsBackToTheSameBytesAndRefusesBadFlags) {
  CDefend* tactic = Defence(1);
  tactic->m_bDefending = 1;
  tactic->m_bWithdraw = 1;
  tactic->m_bOut = 1;
  tactic->m_fPower = 0.75f;
  tactic->m_fEnemyDistance = 9.5f;
  tactic->m_mpGathering = Cell(22, 26);
  tactic->m_mpArmyTarget = Cell(30, 20);
  tactic->m_ReinforceTimer.m_dwLast = 7000;
  const std::vector<BYTE> bytes = SaveState(*tactic);
  const std::size_t own = 12 + 28 + 1 + 28 + 1 + 4 + 28 + 12 + 3 + 4 + 4 + 4;
  ASSERT_GT(bytes.size(), own);
  const std::size_t start = bytes.size() - own;
  ForgetTactic(tactic);
  const CXxxObjectHandle baseHandle = m_pBase->GetHandle();
  tactic->Delete();
  CDefend* loaded = nullptr;
  ASSERT_EQ(LoadState(bytes, &loaded), 0u);
  EXPECT_EQ(loaded->GetBase(), m_pBase);
  EXPECT_EQ(loaded->m_fPower, 0.75f);
  EXPECT_EQ(loaded->m_ReinforceTimer.m_dwLast, 7000u);
  EXPECT_TRUE(loaded->m_mpGathering.Equals(Cell(22, 26)));
  EXPECT_EQ(SaveState(*loaded), bytes);
  ForgetTactic(loaded);
  loaded->Delete();
  // Each flag byte above 1 is refused.
  const std::size_t flags[] = {start + 12 + 28, start + 12 + 28 + 1 + 28, start + own - 12 - 3,
                               start + own - 12 - 2, start + own - 12 - 1};
  for (std::size_t at : flags) {
    std::vector<BYTE> bad = bytes;
    ASSERT_LE(bad[at], 1) << at;
    bad[at] = 2;
    CDefend* refused = nullptr;
    EXPECT_EQ(LoadState(bad, &refused), XXX_E_BADFORMAT) << at;
  }
  // Cut short.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 2);
  CDefend* refused = nullptr;
  EXPECT_EQ(LoadState(cut, &refused), 0x80048005u);
  // An id that names nothing loads as no base: the tactic goes at its
  // think.
  std::vector<BYTE> stale = bytes;
  for (int i = 0; i < 4; ++i) stale[stale.size() - 4 + static_cast<std::size_t>(i)] = i == 0 ? 0xF0 : 0;
  ASSERT_EQ(LoadState(stale, &loaded), 0u);
  EXPECT_EQ(loaded->GetBase(), nullptr);
  ForgetTactic(loaded);
  loaded->Think();
  (void)baseHandle;
}

}  // namespace
