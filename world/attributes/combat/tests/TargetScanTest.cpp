// The targeting thinker's pass: when it looks for targets, the scan of the
// targeting cache's candidates, and the orders it gives.
#include <gtest/gtest.h>

#include <vector>

#include "gameserver/commands/CommandContainer.h"
#include "spells/damage/ManaActions.h"
#include "world/attributes/control/ActionChain.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/TargetScan.h"
#include "world/attributes/combat/TargetScoring.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/entities/EntityRefs.h"

namespace {

// The candidates a filter saw, in order.
std::vector<SEntity*>& TargetScanSeen() {
  // The filters are plain function pointers, so their lambdas cannot capture a local list and
  // reach this static one instead. It outlives a test, which is why the fixture clears it on both
  // sides.
  static std::vector<SEntity*> seen;
  return seen;
}

class TargetScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A frame other than 0 lets the tests tell a pass that looked for targets, which stores 100 in
    // m_dwLastTargetingFrame, from one that did not and left 0 there.
    g.w.SetFrame(100);
    TargetScanSeen().clear();
  }
  void TearDown() override { TargetScanSeen().clear(); }
  // The thinker hangs on the attack part and is used without a null check, so the entity's type
  // has to be armed before this is called.
  CTargetingThinker* Thinker(const SEntity* e) { return CAAttack::GetAttackPart(e)->m_pTargetingThinker; }
  // One scan of the entity's first weapon in the mode; the entity found or
  // null.
  SEntity* Scan(SEntity* e, BYTE mode = 2, STargetScanResult* result = nullptr) {
    // A caller that does not care about the scan's details may pass null; this local then takes
    // them.
    STargetScanResult local;
    Complexid out;
    Complexid second;
    Thinker(e)->ScanCandidates(CAAttack::GetPrimaryWeapon(e), e, mode, &out, result != nullptr ? result : &local,
                               &second, nullptr);
    // The result is resolved only when it names an entity, so a scan that leaves the target empty
    // comes back as null.
    return out.kind == Complexid::KIND_ENTITY ? out.eid.Resolve() : nullptr;
  }
  // Goes one level above Scan: this search also runs the walking search for melee units and falls
  // back to the last attacker, so the two helpers can differ on the same scene.
  SEntity* Search(SEntity* e, BYTE mode = 2) {
    Complexid out;
    Complexid second;
    Thinker(e)->SearchWeaponTarget(CAAttack::GetPrimaryWeapon(e), e, mode, &out, &second);
    return out.kind == Complexid::KIND_ENTITY ? out.eid.Resolve() : nullptr;
  }

  // A swordsman of player 1 with a moving melee weapon and an enemy four
  // cells away.
  SEntity* PlaceSwordsman(SEntity** enemy) {
    WeaponShell* sword = g.Shell(616, 0.75f);
    sword->cThreatType = kWeaponKindMelee;
    // The type is armed before a unit of it is placed, the order the tests keep throughout. Place
    // counts map cells, two of them to one unit of range, so the enemy four cells off is 2 away.
    g.Arm(TT_SOLDIER, {sword});
    SEntity* soldier = g.Place(TT_SOLDIER, 20, 20, 1);
    *enemy = g.Place(TT_SOLDIER, 24, 20, 2);
    return soldier;
  }

  // An archer of player 1 with a bow of the shell id (range 8) and an enemy
  // archer four cells away.
  SEntity* PlaceArcherWithEnemy(DWORD shellId) {
    // The bow reaches 8 and the enemy stands 2 away, so a target is there to be taken. A test that
    // sees no targeting can therefore put it down to the state it set up itself.
    g.Arm(TT_ARCHER, {g.Shell(shellId, 8.0f)});
    SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
    g.Place(TT_ARCHER, 24, 20, 2);
    return archer;
  }

  CAttackTestGame g;
};

TEST_F(TargetScanTest, ATowerTakesOnlyCandidatesWithinHalfItsRangeInsideItsTurnLimit) {
  WeaponShell* cannon = g.Shell(610, 5.0f);  // range 10
  cannon->fShotAngle = 45.0f;
  g.Arm(TT_TOWER, {cannon});
  SEntity* tower = g.Place(TT_TOWER, 20, 20, 1);
  tower->Dir = 0.0f;
  SEntity* behind = g.Place(TT_SOLDIER, 20, 14, 2);   // 3 behind
  SEntity* side = g.Place(TT_SOLDIER, 28, 20, 2);     // 4 to the side
  SEntity* farAhead = g.Place(TT_SOLDIER, 20, 34, 2); // 7 ahead
  SEntity* ahead = g.Place(TT_SOLDIER, 20, 28, 2);    // 4 ahead
  ASSERT_NE(behind, nullptr);
  ASSERT_NE(side, nullptr);
  ASSERT_NE(farAhead, nullptr);
  // The soldier behind is the nearest at 3 but outside the 45 degree limit, as is the one at the
  // side. The one at 7 lies within the range of 10 but past its half, 5, which leaves the one at 4
  // ahead.
  EXPECT_EQ(Scan(tower), ahead);
  ahead->DeadTime = 1;
  // With that candidate dead nothing takes its place: the tower neither turns for the others nor
  // reaches out to the far one.
  EXPECT_EQ(Scan(tower), nullptr);
  // Turned towards the side, it takes the one there.
  tower->Dir = 90.0f;
  EXPECT_EQ(Scan(tower), side);
  ahead->DeadTime = 0;
}

// The hit time is a moment on the game clock, not an age; the test sets the clock to 5000 and the
// age follows from that.
struct STargetScanAnimalRow {
  DWORD hitTime;
  bool found;
};

class TargetScanAnimalRows : public TargetScanTest, public ::testing::WithParamInterface<STargetScanAnimalRow> {};

TEST_P(TargetScanAnimalRows, AnAnimalSearchesFarOnlyShortlyAfterAHit) {
  const STargetScanAnimalRow& row = GetParam();
  // The relation is entered in both directions, because each player record holds only its own view
  // of the other.
  g_aPlayerRecords[13].aucRelations[2] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[13] = kRelationEnemy;
  // The prey at 10 lies between the two limits, so it is found exactly when the half range of 12
  // is used and missed when the reach of 8 is.
  WeaponShell* claws = g.Shell(611, 12.0f);  // half range 12, reach 8
  g.Arm(TT_SOLDIER, {claws});
  SEntity* animal = g.Place(TT_SOLDIER, 10, 20, 13);
  SEntity* prey = g.Place(TT_SOLDIER, 10, 40, 2);  // 10 away
  ASSERT_NE(animal, nullptr);
  ASSERT_NE(prey, nullptr);
  // With the clock at 5000 a hit at 2500 is 2500 ms old and still counts, while one at 2499 is
  // 2501 ms old and does not.
  g.w.Server()->m_iGameTime = 5000;
  CAAttack::GetAttackPart(animal)->m_dwLastHitTime = row.hitTime;
  // Mode 0 is passed on purpose: owner 13 still scans in it, whereas the next test shows that
  // player 1 does not.
  EXPECT_EQ(Scan(animal, 0) == prey, row.found);
  // The player records are global, so the enmity is taken out again before other tests use them.
  g_aPlayerRecords[13].aucRelations[2] = 0;
  g_aPlayerRecords[2].aucRelations[13] = 0;
}

// Hit 2 s ago: the larger of reach and half range; 2.5 s is still inside;
// 3 s after, or never hit: the reach only.
INSTANTIATE_TEST_SUITE_P(Table, TargetScanAnimalRows,
                         ::testing::Values(STargetScanAnimalRow{3000, true}, STargetScanAnimalRow{2500, true}, STargetScanAnimalRow{2499, false},
                                           STargetScanAnimalRow{2000, false}, STargetScanAnimalRow{0, false}));

TEST_F(TargetScanTest, OtherOwnersWithFireSettingZeroDoNotScan) {
  WeaponShell* bow = g.Shell(612, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  g.Place(TT_ARCHER, 24, 20, 2);
  EXPECT_EQ(Scan(archer, 0), nullptr);
  // The same archer and the same enemy give a target in mode 2, so the empty result before it
  // comes from the mode and not from distance or relation.
  EXPECT_NE(Scan(archer, 2), nullptr);
}

TEST_F(TargetScanTest, MergedListsGiveTheEnemyFirstAtEqualDistance) {
  WeaponShell* bow = g.Shell(613, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  g.Arm(TT_SOLDIER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  // Both candidates stand 8 cells from the archer, one on each side. The friendly one is placed
  // first, so the enemy's lead in the list cannot come from the order of creation.
  SEntity* friendly = g.Place(TT_SOLDIER, 12, 20, 1);
  SEntity* enemy = g.Place(TT_SOLDIER, 28, 20, 2);
  const PFN_TargetingKindWord saved = g_pfnTargetingKindWord;
  // Every type is reported as the merging kind while this stands in. The hook is global, so it is
  // put back right after the scan and before the checks.
  g_pfnTargetingKindWord = [](const SEntityType*) { return kTargetScanMergeKind; };
  // The filter notes each candidate and accepts it, so the list shows the whole walk in order; the
  // target the scan picks does not matter here.
  CAAttack::GetAttackPart(archer)->m_pfnTargetFilter = [](SEntity*, SEntity* candidate) {
    TargetScanSeen().push_back(candidate);
    return true;
  };
  Scan(archer);
  g_pfnTargetingKindWord = saved;
  EXPECT_EQ(TargetScanSeen(), (std::vector<SEntity*>{enemy, friendly}));
  // Without the merge only the enemy list is walked.
  TargetScanSeen().clear();
  Scan(archer);
  // With the hook back in place the friendly soldier is not even offered to the filter, so he is
  // left out before it and not refused by it.
  EXPECT_EQ(TargetScanSeen(), (std::vector<SEntity*>{enemy}));
}

TEST_F(TargetScanTest, AFilterRefusalEndsTheWholeScan) {
  WeaponShell* bow = g.Shell(614, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  SEntity* first = g.Place(TT_ARCHER, 24, 20, 2);
  SEntity* second = g.Place(TT_ARCHER, 28, 20, 2);
  EXPECT_EQ(Scan(archer), first);
  // 13 hit points serve as a mark that the filter below recognises; the unit is otherwise as good
  // a target as before.
  first->fHp = 13.0f;
  CAAttack::GetAttackPart(archer)->m_pfnTargetFilter = [](SEntity*, SEntity* candidate) {
    return candidate->fHp != 13.0f;
  };
  // The second archer is within range and would pass the filter, so an empty result means the scan
  // did not go on to it.
  EXPECT_EQ(Scan(archer), nullptr);
  // Refusing the second one drops the first too: the scan ends at once.
  first->fHp = 50.0f;
  second->fHp = 13.0f;
  EXPECT_EQ(Scan(archer), nullptr);
  second->fHp = 50.0f;
  // With nobody marked the nearer one is chosen again, 2 away against 4, so the two empty scans
  // left nothing behind.
  EXPECT_EQ(Scan(archer), first);
}

TEST_F(TargetScanTest, AHealerWithNobodyToServeServesItsOwnWoundedHolder) {
  WeaponShell* salve = g.Shell(615, 4.0f, 0x1 | kAttackWeaponFriendly | kWeaponSharedTarget);
  g.Arm(TT_ARCHER, {salve});
  SEntity* medic = g.Place(TT_ARCHER, 40, 40, 1);
  // The second healer stands 34 cells off on both axes, far past the range of 4, so it is no
  // candidate itself and matters only once it is entered as serving the medic.
  SEntity* other = g.Place(TT_ARCHER, 6, 6, 1);
  // An unhurt medic is no target for its own salve; ten missing hit points are enough to change
  // that.
  EXPECT_EQ(Scan(medic), nullptr);
  medic->fHp = medic->fMaxHp - 10.0f;
  EXPECT_EQ(Scan(medic), medic);
  // Another healer of the kind already serves it.
  CAttackPart* otherPart = CAAttack::GetAttackPart(other);
  otherPart->m_pCurrentWeapon = CAAttack::GetPrimaryWeapon(other);
  // The other healer is listed on the medic while holding a weapon of the same shell, and the scan
  // takes this as the medic being served already.
  medic->ListB.AddEntity(other);
  EXPECT_EQ(Scan(medic), nullptr);
  // Both links were set by hand, so they are undone by hand and neither unit is left pointing at
  // the other.
  otherPart->m_pCurrentWeapon = nullptr;
  medic->ListB.Clear();
}

TEST_F(TargetScanTest, AMeleeUnitLeavesTheChoiceToTheWalkingSearch) {
  SEntity* enemy = nullptr;
  SEntity* soldier = PlaceSwordsman(&enemy);
  ASSERT_TRUE(CAAttack::GetPrimaryWeapon(soldier)->IsMovingMelee());
  STargetScanResult result;
  EXPECT_EQ(Scan(soldier, 2, &result), nullptr);
  // The scan does not fail here but passes the task on: it sets the walk flag and leaves the
  // weapon and the distance in the result for the search that calls it.
  EXPECT_EQ(result.dwFlags & kTargetScanWalk, kTargetScanWalk);
  EXPECT_EQ(result.pWeapon, CAAttack::GetPrimaryWeapon(soldier));
  // Twice the larger of the reach (8) and half the melee range.
  EXPECT_FLOAT_EQ(result.fDistance, 16.0f);
  // The counter is global and keeps running, so only its growth is checked. One more call shows
  // that the enemy came from the walking search and that it ran once.
  const DWORD calls = g_dwFindAutoTargetCalls;
  EXPECT_EQ(Search(soldier), enemy);
  EXPECT_EQ(g_dwFindAutoTargetCalls, calls + 1);
}

TEST_F(TargetScanTest, TheWalkingSearchHandsItsFindToTheAttackPartAndBothStretchesAreTimed) {
  SEntity* enemy = nullptr;
  SEntity* soldier = PlaceSwordsman(&enemy);
  CAttackPart* part = CAAttack::GetAttackPart(soldier);
  ASSERT_NE(part, nullptr);
  // The id has to be empty beforehand, or the check after the search could pass on an older find.
  EXPECT_FALSE(part->m_SearchFoundId.IsValid());
  // Both timers are shared by all thinkers, so the counts are taken as a starting point and
  // compared by difference.
  const LONG scans = g_TargetScanTimer.GetCalls();
  const LONG searches = g_TargetSearchTimer.GetCalls();
  ASSERT_EQ(Search(soldier), enemy);
  EXPECT_TRUE(part->m_SearchFoundId.SameEntity(enemy->Id));
  // The path query met the enemy some steps out from the soldier.
  EXPECT_GT(part->m_lSearchFoundStep, 0);
  EXPECT_EQ(g_TargetScanTimer.GetCalls(), scans + 1);
  EXPECT_EQ(g_TargetSearchTimer.GetCalls(), searches + 1);
  // A scan that needs no walking search does not time one.
  g.Arm(TT_ARCHER, {g.Shell(501, 5.0f)});
  SEntity* bowman = g.Place(TT_ARCHER, 60, 60, 1);
  // The result is ignored because only the timers matter: the scan count rises to two, while the
  // walking search stays at one since a bow needs no walk.
  Search(bowman);
  EXPECT_EQ(g_TargetScanTimer.GetCalls(), scans + 2);
  EXPECT_EQ(g_TargetSearchTimer.GetCalls(), searches + 1);
}

TEST_F(TargetScanTest, TheLastAttackerIsTheFallbackUnlessTheResultIsKept) {
  WeaponShell* bow = g.Shell(617, 3.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 10, 10, 1);
  // The attacker stands 40 cells off on both axes, far outside the bow's 3. The scan alone finds
  // nobody, so whatever comes back is the fallback.
  SEntity* attacker = g.Place(TT_ARCHER, 50, 50, 2);
  CAttackPart* part = CAAttack::GetAttackPart(archer);
  part->m_LastAttackerId = attacker->Id;
  EXPECT_EQ(Search(archer, 2), attacker);
  // Mode 1 (hold fire unless attacked in reach) takes no fallback.
  EXPECT_EQ(Search(archer, 1), nullptr);
  // A nonzero word means that the result is to be kept, and then the search gives no attacker
  // although the same call in mode 2 gave one above.
  part->m_adwWords[kAttackKeepResultWord] = 1;
  EXPECT_EQ(Search(archer, 2), nullptr);
  part->m_adwWords[kAttackKeepResultWord] = 0;
  // The global switch blocks the fallback as well. It is turned on again at the end because the
  // other tests count on it.
  g_bAutoTargeting = false;
  EXPECT_EQ(Search(archer, 2), nullptr);
  g_bAutoTargeting = true;
}

// ---- The thinker's pass.

enum class ETargetScanBusy { Pause, Hold, Engaged, NoTargeting };

class TargetScanBusyRows : public TargetScanTest, public ::testing::WithParamInterface<ETargetScanBusy> {};

TEST_P(TargetScanBusyRows, ABusyEntitySleepsThirtyFramesWithoutTargeting) {
  SEntity* archer = PlaceArcherWithEnemy(618);
  CAttackPart* part = CAAttack::GetAttackPart(archer);
  // Each row sets a single cause on an otherwise idle archer, so every one of the four has to stop
  // the pass by itself.
  switch (GetParam()) {
    case ETargetScanBusy::Pause: archer->PauseCount = 1; break;
    case ETargetScanBusy::Hold: part->m_adwWords[kAttackHoldWord] = 1; break;
    case ETargetScanBusy::Engaged: part->m_ucEngaged = 1; break;
    case ETargetScanBusy::NoTargeting: archer->dwFlags2 |= 0x8000; break;
  }
  Thinker(archer)->Think();
  // The frame is 100 in this fixture, so a 0 here means the thinker turned back before it looked,
  // although an enemy stood in reach.
  EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, 0u);
  EXPECT_EQ(Thinker(archer)->GetSleepFrames(), 30);
  archer->PauseCount = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, TargetScanBusyRows,
                         ::testing::Values(ETargetScanBusy::Pause, ETargetScanBusy::Hold, ETargetScanBusy::Engaged, ETargetScanBusy::NoTargeting));

TEST_F(TargetScanTest, AFoundTargetIsAttackedThroughOrdersOfTheCommandContainer) {
  CTargetingServices services;
  WeaponShell* bow = g.Shell(619, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  SEntity* enemy = g.Place(TT_ARCHER, 26, 20, 2);
  // The pass only hands its orders to the command container. The attack starts when the server
  // thinks below, so the checks on the attack must come after that.
  Thinker(archer)->Think();
  EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, 100u);
  // After a pass that did look, the thinker sleeps for its own interval and not for the fixed
  // thirty frames of a busy entity.
  EXPECT_EQ(Thinker(archer)->GetSleepFrames(), Thinker(archer)->m_dwInterval);
  g.w.Server()->Think();
  ASSERT_FALSE(services.starts.empty());
  EXPECT_EQ(services.starts.front(), std::make_pair(archer, enemy));
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), enemy);
  EXPECT_TRUE(CAAttack::IsAutomaticAttack(archer));
}

TEST_F(TargetScanTest, NothingFoundStopsARunningAutomaticAttack) {
  WeaponShell* bow = g.Shell(620, 3.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 10, 10, 1);
  SEntity* far = g.Place(TT_ARCHER, 50, 50, 2);
  // The attack is started by hand as an automatic one, on a target far outside the bow's 3 that no
  // scan would have chosen.
  ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(far), nullptr, kAttackAutomatic, 0, nullptr, nullptr));
  ASSERT_EQ(CAAttack::GetTargetEntity(archer), far);
  Thinker(archer)->Think();
  // No server step lies between the pass and this check: the stop takes effect inside Think,
  // unlike a new attack, which goes through orders.
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), nullptr);
}

TEST_F(TargetScanTest, AUnitWalkingUnderAMoveOrPatrolStillTargets) {
  WeaponShell* bow = g.Shell(621, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  CommandContainer* container = g.w.Server()->GetCommandContainer();
  CEntityRefArray ids;
  ids.Add(NEntityRefs::ToRef(archer->Id));
  container->IssueMove(ids, 1, g.w.World().CellTarget(40, 40), 0, 0, 0, 0.0f, 0.0f);
  // An issued order becomes the unit's current command only when the server runs, so without this
  // step the thinker would see an idle archer.
  g.w.Server()->Think();
  ASSERT_NE(g_pACommand->GetCurrentCommand(archer), nullptr);
  ASSERT_EQ(g_pACommand->GetCurrentCommand(archer)->GetType(), eCmdMove);
  // The frame is read after the server step because that step moves it on; the fixture's 100 would
  // no longer be right.
  const DWORD frame = static_cast<DWORD>(g.w.Server()->m_iServerFrame);
  Thinker(archer)->Think();
  EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, frame);
  // Under a patrol it looks too.
  container->IssuePatrol(ids, 1, 0, 0, g.w.World().CellTarget(10, 40));
  g.w.Server()->Think();
  ASSERT_NE(g_pACommand->GetCurrentCommand(archer), nullptr);
  ASSERT_EQ(g_pACommand->GetCurrentCommand(archer)->GetType(), eCmdPatrol);
  Thinker(archer)->Think();
  // One more server step was needed to start the patrol, so the second pass is stamped one frame
  // later. That also proves it was a new look and not the old stamp.
  EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, frame + 1);
}

// ---- The commands under which the thinker looks.

struct STargetScanCommandRow {
  BYTE type;
  bool looks;
};

class TargetScanCommandRows : public TargetScanTest, public ::testing::WithParamInterface<STargetScanCommandRow> {};

TEST_P(TargetScanCommandRows, OnlyMoveFormationAndPatrolCommandsLeaveTheThinkerLooking) {
  SEntity* archer = PlaceArcherWithEnemy(622);
  // The command goes straight into the unit's queue and skips the container, so it is current at
  // once and the frame stays at 100.
  g_pACommand->QueueCommand(archer, new CTestCmd(GetParam().type), 0);
  ASSERT_NE(g_pACommand->GetCurrentCommand(archer), nullptr);
  ASSERT_EQ(g_pACommand->GetCurrentCommand(archer)->GetType(), GetParam().type);
  Thinker(archer)->Think();
  if (GetParam().looks) {
    EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, 100u);
    EXPECT_EQ(Thinker(archer)->GetSleepFrames(), Thinker(archer)->m_dwInterval);
  } else {
    // The enemy is in reach in these rows too, so the untouched frame and the sleep of thirty come
    // from the command's type alone.
    EXPECT_EQ(Thinker(archer)->m_dwLastTargetingFrame, 0u);
    EXPECT_EQ(Thinker(archer)->GetSleepFrames(), 30);
  }
}

// Holding a position is among the commands that stop the thinker, so standing still is not enough
// to be seen as free.
INSTANTIATE_TEST_SUITE_P(Table, TargetScanCommandRows,
                         ::testing::Values(STargetScanCommandRow{eCmdMove, true}, STargetScanCommandRow{eCmdFormation, true},
                                           STargetScanCommandRow{eCmdPatrol, true},
                                           STargetScanCommandRow{eCmdHarvest, false},
                                           STargetScanCommandRow{eCmdBuild, false},
                                           STargetScanCommandRow{eCmdHoldPosition, false},
                                           STargetScanCommandRow{eCmdGarrison, false}));

// A unit with no order left is first sent back to where it stood, then
// paused and set on the target; one that still has an order is not sent
// back.
TEST_F(TargetScanTest, AFoundTargetSendsAUnitWithoutOrdersBackToItsSavedPositionFirst) {
  WeaponShell* bow = g.Shell(623, 8.0f);
  g.Arm(TT_ARCHER, {bow});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  g.Place(TT_ARCHER, 26, 20, 2);
  MapPos saved;
  g_pCAMove->GetSavedMapPos(&saved, archer);
  // The move sends the unit back to this position, so without a valid one the first count below
  // would mean nothing.
  ASSERT_TRUE(saved.IsValid());
  CommandControl* control = GetCommandControl();
  ASSERT_NE(control, nullptr);
  // The counters belong to the whole command control and may already be above zero, so the test
  // compares them with their values before the pass.
  auto queued = [&](BYTE type) { return control->GetQueuedCount(type); };
  const DWORD moves = queued(eCmdMove);
  const DWORD pauses = queued(eCmdPause);
  const DWORD attacks = queued(eCmdAttack);
  Thinker(archer)->Think();
  EXPECT_EQ(queued(eCmdMove), moves + 1);
  EXPECT_EQ(queued(eCmdPause), pauses + 1);
  EXPECT_EQ(queued(eCmdAttack), attacks + 1);
  // With a player's order in its queue: pause and attack only.
  SEntity* walker = g.Place(TT_ARCHER, 20, 24, 1);
  g_pACommand->QueueCommand(walker, new CTestCmd(eCmdMove), 0);
  // One order must really be in the queue, since that count is what separates this walker from the
  // archer above.
  ASSERT_EQ(g_pACommand->CountOrderCommands(walker), 1u);
  Thinker(walker)->Think();
  // The walker's own move went directly into its queue and does not show in this counter, so an
  // unchanged value means that the thinker sent no move back.
  EXPECT_EQ(queued(eCmdMove), moves + 1);
  EXPECT_EQ(queued(eCmdPause), pauses + 2);
  EXPECT_EQ(queued(eCmdAttack), attacks + 2);
}

// A unit building something does not look for targets.
TEST_F(TargetScanTest, AUnitThatIsBuildingSleepsThirtyFramesWithoutTargeting) {
  WeaponShell* bow = g.Shell(624, 8.0f);
  // An armed builder of towers: the test's workers carry no attack shell of
  // their own.
  for (int player = 0; player < kTestPlayerCount; ++player)
    for (SEntityType* t : {GetPlayerEntityType(TT_WORKER, player), &g.w.World().Type(TT_WORKER)})
      if (t != nullptr) {
        // A shell is created only where the type has none, so that one already present keeps its
        // data. It has to be there before Arm gives the type its bow.
        if (t->AttackShell == nullptr) t->AttackShell = std::make_unique<AttackShell>();
        // Both the player's copy of the type and the world's own get the tower, so it does not
        // matter which of them the placed worker uses.
        t->BuildShell->buildableTypes = {SBuildableType{g.w.World().Type(TT_TOWER).etiIndex, 0}};
      }
  g.Arm(TT_WORKER, {bow});
  SEntity* worker = g.Place(TT_WORKER, 20, 20, 1);
  g.Place(TT_ARCHER, 24, 20, 2);
  SEntity* site = g.Place(TT_TOWER, 16, 20, 1);
  ASSERT_NE(CAAttack::GetAttackPart(worker), nullptr);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  // The site is made unfinished by hand, with some progress and the completed bit cleared, so that
  // there is work left for the builder to start on.
  part->Progress = 10.0f;
  part->Flags = static_cast<BYTE>(part->Flags & ~kOnBuildCompleted);
  ASSERT_TRUE(g_pCABuild->StartBuild(worker, site, kBuildTargetBuild, 0, 0));
  // The worker must really be at work before the pass, or the thirty frames of sleep would prove
  // nothing about building.
  ASSERT_EQ(g_pCABuild->GetTargetEntity(worker), site);
  Thinker(worker)->Think();
  EXPECT_EQ(Thinker(worker)->m_dwLastTargetingFrame, 0u);
  EXPECT_EQ(Thinker(worker)->GetSleepFrames(), 30);
  // Its work stopped, it looks again.
  g_pCABuild->StopBuild(worker);
  ASSERT_EQ(g_pCABuild->GetTargetEntity(worker), nullptr);
  Thinker(worker)->Think();
  // The server has not run in between, so the frame is still 100, and the stamp shows that the
  // building work was the only thing in the way.
  EXPECT_EQ(Thinker(worker)->m_dwLastTargetingFrame, 100u);
}

// A spell weapon whose hit takes 12 hit points: the scans evaluate it on the
// enemy in reach again and again, and none of them hurts the enemy, nor
// kills one that has a single hit point left.
TEST_F(TargetScanTest, ScansOfAHitPointSpellLeaveTheCandidatesHitPoints) {
  // The weapon's action takes 12 hit points from its target, so one evaluation that really applied
  // it would show at once in the exact comparisons below.
  WeaponShell* bolt = g.Shell(618, 8.0f, 0x1, XxxNewStruct<CSpellAction_HpChange>(0, -12.0f));
  g.Arm(TT_ARCHER, {bolt});
  SEntity* mage = g.Place(TT_ARCHER, 20, 20, 1);
  SEntity* enemy = g.Place(TT_SOLDIER, 24, 20, 2);
  ASSERT_NE(enemy, nullptr);
  enemy->fHp = 30.0f;
  // Five applied hits would take 60, twice what the enemy has, so even damage that was partly
  // undone would be noticed.
  for (int scan = 0; scan < 5; ++scan) Scan(mage);
  Search(mage);
  EXPECT_EQ(enemy->fHp, 30.0f);
  // With one hit point left a single applied hit would kill, so DeadTime is checked along with the
  // hit points.
  enemy->fHp = 1.0f;
  for (int scan = 0; scan < 3; ++scan) Scan(mage);
  EXPECT_EQ(enemy->fHp, 1.0f);
  EXPECT_EQ(enemy->DeadTime, 0u);
  // The same chain carried out does hurt.
  SActionChainResult hit;
  enemy->fHp = 30.0f;
  // The chain is taken from the weapon itself and run as a hit: 30 - 12 = 18. This shows that the
  // action does work, and that the unchanged values above come from the scans not applying it.
  RunActionChain(&hit, mage, enemy, kActionKindHit, bolt->Shot.pTgAC_TargetAction.pChain, 1, 0, 0, 0, 0, nullptr,
                 nullptr);
  EXPECT_EQ(enemy->fHp, 18.0f);
}

}  // namespace
