// Automatic target scoring: classes, the three modes, the walking search's
// routine and the weakest neighbour.
#include <gtest/gtest.h>

#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/combat/TargetScoring.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/entities/EntityQuery.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// A walking search that stands at a given step and remembers the stop.
class CScoringTestQuery : public IAutoTargetQuery {
 public:
  // The step is whatever the test last wrote, so a test can place a candidate early or late in the
  // search without walking any cells.
  float GetStep() const override { return step; }
  void Stop() override { stopped = true; }
  bool IsStopped() const override { return stopped; }
  float step = 0.0f;
  bool stopped = false;
};

// Fixture with one armed archer of player 1 at (10, 20), facing enemies of player 2 that each test
// places itself. The search fixture and the reach table below build on it.
class TargetScoringTest : public ::testing::Test {
 protected:
  // Arming comes before placing, because a unit keeps the weapons its type had when it was placed.
  // The archer therefore has the primary weapon that Bow() reads.
  void SetUp() override {
    bow = g.Shell(601, 4.0f);  // range 8
    healer = g.Shell(602, 4.0f, 0x1 | kAttackWeaponFriendly);
    g.Arm(TT_ARCHER, {bow});
    g.Arm(TT_SOLDIER, {bow});
    g.Arm(TT_TOWER, {bow});
    archer = g.Place(TT_ARCHER, 10, 20, 1);
    ASSERT_NE(archer, nullptr);
    // The primary and secondary records are globals that outlive a single test, so they are reset
    // before each one.
    ResetAutoTargetRecords();
  }
  // Places a soldier of player 2, armed as TT_SOLDIER is at that moment, then overwrites its hit
  // points. By default nothing is missing, so only tests that pass their own values create a weak
  // target.
  SEntity* Enemy(SHORT x, SHORT y, float hp = 80.0f, float maxHp = 80.0f) {
    SEntity* e = g.Place(TT_SOLDIER, x, y, 2);
    e->fHp = hp;
    e->fMaxHp = maxHp;
    return e;
  }
  CWeapon* Bow() { return CAAttack::GetPrimaryWeapon(archer); }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  WeaponShell* healer = nullptr;
  SEntity* archer = nullptr;
};

TEST_F(TargetScoringTest, ClassesRankArmedUnitsAboveTheRest) {
  SEntity* soldier = Enemy(14, 20);
  SEntity* worker = g.Place(TT_WORKER, 14, 24, 2);
  SEntity* tree = g.Place(TT_TREE, 20, 30, 2);
  EXPECT_EQ(TargetClass(archer, soldier, 1, Bow()), 3);
  EXPECT_EQ(TargetClass(archer, worker, 1, Bow()), 0);
  EXPECT_EQ(TargetClass(archer, tree, 1, Bow()), 0);
  // The top class depends on the attacker and its weapon, with no candidate involved. It gives the
  // walking search a fixed bar for deciding whether a find is good enough to stop.
  EXPECT_EQ(TopTargetClass(archer, Bow()), 3);
  EXPECT_TRUE(IsNonCombatant(worker));
  EXPECT_FALSE(IsNonCombatant(soldier));
  // Harvesters first: the worker becomes the top class.
  Bow()->m_ucHarvesterFirst = 1;
  EXPECT_EQ(TargetClass(archer, worker, 1, Bow()), 4);
  EXPECT_EQ(TopTargetClass(archer, Bow()), 4);
}

TEST_F(TargetScoringTest, AnUnarmedFighterIsClassTwoAndAHealingTowerClassZero) {
  // An empty weapon list still leaves the soldier its attack part, as the assertion below checks.
  // That part without a weapon is what separates class 2 from class 0.
  g.Arm(TT_SOLDIER, {});
  g.Arm(TT_TOWER, {healer});
  SEntity* unarmed = Enemy(14, 20);
  SEntity* tower = g.Place(TT_TOWER, 20, 30, 2);
  ASSERT_NE(CAAttack::GetAttackPart(unarmed), nullptr);
  EXPECT_EQ(TargetClass(archer, unarmed, 1, Bow()), 2);
  EXPECT_EQ(TargetClass(archer, tower, 1, Bow()), 0);
  EXPECT_TRUE(IsNonCombatant(tower));
  EXPECT_FALSE(IsNonCombatant(unarmed));
}

TEST_F(TargetScoringTest, TheNearestOfTheHighestClassWinsAndTiesDoNotReplace) {
  // Archers are disarmed just long enough to place one unarmed enemy. The attacker was placed
  // earlier and keeps its bow, and re-arming the type afterwards does not change the unarmed one.
  g.Arm(TT_ARCHER, {});
  SEntity* unarmed = g.Place(TT_ARCHER, 12, 24, 2);
  g.Arm(TT_ARCHER, {bow});
  SEntity* a = Enemy(14, 20);
  SEntity* b = Enemy(16, 20);
  SEntity* c = Enemy(18, 20);
  SAutoTargetRecord record;
  // The score is (class + 1) x 1000 minus the distance passed in: class 3 at 8 gives 4000 - 8 =
  // 3992, and at 5 gives 3995. The distance is the argument, not one measured from the positions.
  EXPECT_TRUE(ScoreNearest(&record, archer, b, Bow(), 8.0f));
  EXPECT_FLOAT_EQ(record.fScore, 3992.0f);
  EXPECT_TRUE(ScoreNearest(&record, archer, a, Bow(), 5.0f));
  EXPECT_FLOAT_EQ(record.fScore, 3995.0f);
  EXPECT_TRUE(record.candidate.SameEntity(a->Id));
  EXPECT_EQ(record.lClass, 3);
  EXPECT_FLOAT_EQ(record.fDistance, 5.0f);
  // Equal score: the first stays.
  EXPECT_FALSE(ScoreNearest(&record, archer, c, Bow(), 5.0f));
  EXPECT_TRUE(record.candidate.SameEntity(a->Id));
  // Class 2 right beside the archer: 3000.
  EXPECT_FALSE(ScoreNearest(&record, archer, unarmed, Bow(), 0.0f));
  EXPECT_TRUE(record.candidate.SameEntity(a->Id));
}

TEST_F(TargetScoringTest, AHealerPrefersAFightingWoundedOneOverACalmWeakerOne) {
  g.Arm(TT_ARCHER, {healer});
  SEntity* medic = g.Place(TT_ARCHER, 30, 30, 1);
  CWeapon* heal = CAAttack::GetPrimaryWeapon(medic);
  SEntity* fighting = g.Place(TT_SOLDIER, 34, 30, 1);
  SEntity* calm = g.Place(TT_SOLDIER, 34, 34, 1);
  fighting->fMaxHp = 100.0f;
  fighting->fHp = 50.0f;
  calm->fMaxHp = 100.0f;
  calm->fHp = 10.0f;
  // A recorded shot is enough for the unit to count as fighting; no attack has to be started. The
  // soldier has a primary weapon here because the fixture armed its type with the bow.
  CAAttack::GetPrimaryWeapon(fighting)->m_dwLastShotFrame = 1;
  ASSERT_TRUE(CAAttack::IsInCombat(fighting));
  ASSERT_FALSE(CAAttack::IsInCombat(calm));
  SAutoTargetRecord record;
  EXPECT_TRUE(ScoreWeakest(&record, medic, calm, heal, 2.0f, nullptr));
  // For a healer the score is the missing share of hit points: (100 - 10) / 100 = 0.9.
  EXPECT_FLOAT_EQ(record.fScore, 0.9f);
  EXPECT_TRUE(ScoreWeakest(&record, medic, fighting, heal, 2.0f, nullptr));
  // The missing share is only 0.5, but being in combat makes it count ten times, giving 5.0. That
  // beats the calm unit's 0.9 although the calm one is closer to death.
  EXPECT_FLOAT_EQ(record.fScore, 5.0f);
  EXPECT_FALSE(ScoreWeakest(&record, medic, calm, heal, 2.0f, nullptr));
  EXPECT_TRUE(record.candidate.SameEntity(fighting->Id));
}

TEST_F(TargetScoringTest, TheWeakestPickWeighsTheDamageOnItsWay) {
  SEntity* a = Enemy(14, 20, 50.0f, 80.0f);
  SEntity* b = Enemy(16, 20, 70.0f, 80.0f);
  SAutoTargetRecord record;
  SActionChainResult effect;
  effect.fB = -5.0f;
  // A negative fB is the damage the hit is expected to do. It does not enter the score, which
  // stays at the 80 - 70 = 10 missing hit points; unlike healing, this is an absolute amount and
  // not a share.
  EXPECT_TRUE(ScoreWeakest(&record, archer, b, Bow(), 2.0f, &effect));
  EXPECT_FLOAT_EQ(record.fScore, 10.0f);
  // Pending 5 adds to the missing hit points: 30 + 4.
  a->afMotion[4] = 4.0f;
  EXPECT_TRUE(ScoreWeakest(&record, archer, a, Bow(), 2.0f, &effect));
  EXPECT_FLOAT_EQ(record.fScore, 34.0f);
  // Damage on its way (pending 2) beyond the hit points refuses.
  b->afMotion[1] = 71.0f;
  EXPECT_FALSE(ScoreWeakest(&record, archer, b, Bow(), 2.0f, &effect));
  // So does an expected hit larger than what is left.
  b->afMotion[1] = 0.0f;
  effect.fB = -80.0f;
  EXPECT_FALSE(ScoreWeakest(&record, archer, b, Bow(), 2.0f, &effect));
}

TEST_F(TargetScoringTest, AGarrisonedCandidateIsRefusedInEveryMode) {
  SEntity* inside = Enemy(14, 20);
  SEntity* host = g.Place(TT_BUILDING, 20, 30, 2);
  // Constructing the double installs it as the global garrison controller and its destructor
  // restores the previous one, so the table applies only within this test.
  CTargetingGarrison garrison;
  garrison.hosts[inside] = host;
  for (BYTE mode : {BYTE{0}, BYTE{1}, BYTE{2}, BYTE{3}}) {
    // A fresh record for each mode, so that an id of 0 afterwards shows the refusal left it
    // unwritten.
    SAutoTargetRecord record;
    EXPECT_FALSE(EvaluateAutoTarget(&record, archer, inside, Bow(), 2.0f, 0, nullptr, 1, mode)) << int(mode);
    EXPECT_EQ(record.candidate.wId, 0) << int(mode);
  }
}

// One row: the attacker's layer, the distance handed to the evaluation, and whether the weakest
// pick should consider the candidate at that distance.
struct SScoringWeakestReachRow {
  BYTE layer;
  float distance;
  bool weighed;
};

class ScoringWeakestReachRows : public TargetScoringTest, public ::testing::WithParamInterface<SScoringWeakestReachRow> {};

TEST_P(ScoringWeakestReachRows, TheWeakestPickIsWeighedOnlyNearTheAttacker) {
  const SScoringWeakestReachRow& row = GetParam();
  SEntity* weak = Enemy(14, 20, 20.0f, 80.0f);
  archer->ucLayer = row.layer;
  SAutoTargetRecord record;
  // This succeeds in every row, since the candidate is still taken as the nearest. Only the
  // secondary record shows whether it was also weighed as the weakest, and the limit itself is
  // already too far.
  EXPECT_TRUE(EvaluateAutoTarget(&record, archer, weak, Bow(), row.distance, 0, nullptr, 1, kAutoTargetWeakest));
  EXPECT_EQ(g_AutoTargetSecondary.candidate.SameEntity(weak->Id), row.weighed);
  archer->ucLayer = 0;
}

// Half the range is 4; a flier looks 3 farther.
INSTANTIATE_TEST_SUITE_P(Table, ScoringWeakestReachRows,
                         ::testing::Values(SScoringWeakestReachRow{0, 3.9f, true}, SScoringWeakestReachRow{0, 4.0f, false},
                                           SScoringWeakestReachRow{1, 6.9f, true}, SScoringWeakestReachRow{1, 7.0f, false}));

TEST_F(TargetScoringTest, ModeTwoTakesTheWeakestOfTheTopClassOverTheNearest) {
  SEntity* near = Enemy(14, 20, 80.0f, 80.0f);
  SEntity* weak = Enemy(16, 20, 10.0f, 80.0f);
  SAutoTargetRecord record;
  // Both distances, 1 and 3, lie below half the bow's range of 8, so both candidates are weighed.
  // The primary record keeps the nearest across the two calls while the caller's record ends with
  // the weakest.
  EvaluateAutoTarget(&record, archer, near, Bow(), 1.0f, 0, nullptr, 1, kAutoTargetWeakest);
  EvaluateAutoTarget(&record, archer, weak, Bow(), 3.0f, 0, nullptr, 1, kAutoTargetWeakest);
  EXPECT_TRUE(g_AutoTargetPrimary.candidate.SameEntity(near->Id));
  EXPECT_TRUE(record.candidate.SameEntity(weak->Id));
}

TEST_F(TargetScoringTest, ModeThreeDrawsFromTheSynchronisedStream) {
  SEntity* a = Enemy(14, 20);
  ASSERT_TRUE(CSyncRand::st_Global.HasTable());
  const DWORD before = CSyncRand::st_Global.m_dwPointer;
  SAutoTargetRecord record;
  EXPECT_TRUE(EvaluateAutoTarget(&record, archer, a, Bow(), 2.0f, 0, nullptr, 1, kAutoTargetRandom));
  // The draw must advance the shared synchronised stream. A pick from any other random source
  // would leave this pointer where it was.
  EXPECT_NE(CSyncRand::st_Global.m_dwPointer, before);
  EXPECT_TRUE(g_AutoTargetPrimary.candidate.SameEntity(a->Id));
  EXPECT_TRUE(record.candidate.SameEntity(a->Id));
  EXPECT_EQ(g_AutoTargetPrimary.lClass, 3);
  // In this mode the score is the draw itself, from 0 up to but not including 100. Scoring by
  // distance would have given 4000 - 2 = 3998.
  EXPECT_GE(g_AutoTargetPrimary.fScore, 0.0f);
  EXPECT_LT(g_AutoTargetPrimary.fScore, 100.0f);
}

// ---- The walking search.

class AutoTargetSearchTest : public TargetScoringTest {
 protected:
  // The base setup has to run first, because the search takes its weapon and attacker from the
  // archer placed there. The mark buffer is borrowed and cleared, so no entity starts out as
  // already visited.
  void SetUp() override {
    TargetScoringTest::SetUp();
    search.pWeapon = Bow();
    search.pAttacker = archer;
    search.ucMode = 1;
    search.pMarks = AcquireQueryMarkBuffer("AutoTargetSearchTest", __LINE__);
    ASSERT_NE(search.pMarks, nullptr);
    search.pMarks->ClearMarks();
  }
  // Uses the mark buffer without a null check, so a test that gives the buffer back must acquire
  // another before it ends.
  void TearDown() override {
    search.pMarks->ClearMarks();
    ReleaseQueryMarkBuffer(search.pMarks);
  }
  SAutoTargetSearch search;
  CScoringTestQuery query;
};

TEST_F(AutoTargetSearchTest, EachEntityCountsOnceAndATopClassFindStopsFromStepFour) {
  SEntity* far = Enemy(30, 20);
  SEntity* near = Enemy(14, 20);
  query.step = 2.0f;
  VisitAutoTargetCandidate(search, query, far);
  EXPECT_EQ(search.best.pEntity, far);
  EXPECT_EQ(search.best.lStep, 2);
  // The find is of the top class, but step 2 is too early to stop: a nearer one may still turn up,
  // as happens next.
  EXPECT_FALSE(query.stopped);
  query.step = 4.0f;
  VisitAutoTargetCandidate(search, query, near);
  EXPECT_EQ(search.best.pEntity, near);
  EXPECT_TRUE(query.stopped);
  // Met again: the mark keeps it from counting twice.
  search.best.pEntity = far;
  VisitAutoTargetCandidate(search, query, near);
  EXPECT_EQ(search.best.pEntity, far);
}

TEST_F(AutoTargetSearchTest, ALowerClassFindDoesNotStopTheSearch) {
  g.Arm(TT_SOLDIER, {});
  SEntity* unarmed = Enemy(14, 20);
  // Step 6 is late enough to stop, so only the class can keep the search going: the find is class
  // 2 and the archer's top class is 3.
  query.step = 6.0f;
  VisitAutoTargetCandidate(search, query, unarmed);
  EXPECT_EQ(search.best.pEntity, unarmed);
  EXPECT_EQ(search.best.lClass, 2);
  EXPECT_FALSE(query.stopped);
}

TEST_F(AutoTargetSearchTest, FriendsUntargetableOnesAndFilteredOnesAreSkipped) {
  SEntity* ally = g.Place(TT_SOLDIER, 14, 20, 1);
  SEntity* hidden = Enemy(16, 20);
  SEntity* refused = Enemy(18, 20);
  GetOnWorld(hidden)->m_dwNoTargetCount = 1;
  // The filter recognises its victim by a hit point value of 13, which no other candidate here
  // has. The lambda captures nothing and so converts to the plain function pointer.
  CAAttack::GetAttackPart(archer)->m_pfnTargetFilter = [](SEntity*, SEntity* candidate) {
    return candidate->fHp != 13.0f;
  };
  refused->fHp = 13.0f;
  for (SEntity* e : {ally, hidden, refused}) VisitAutoTargetCandidate(search, query, e);
  EXPECT_EQ(search.best.pEntity, nullptr);
  CAAttack::GetAttackPart(archer)->m_pfnTargetFilter = nullptr;
}

TEST_F(AutoTargetSearchTest, TheHigherClassBeatsANearerLowerOneAndTheNearerWinsWithinAClass) {
  g.Arm(TT_SOLDIER, {});
  SEntity* unarmed = Enemy(12, 20);
  g.Arm(TT_SOLDIER, {bow});
  SEntity* armedFar = Enemy(30, 20);
  SEntity* armedNear = Enemy(20, 20);
  // The third argument is the same in every call, so it cannot decide the order. The distances
  // come from the positions: the unarmed soldier is 2 cells from the archer, the armed ones 20 and
  // 10.
  UpdateSearchBest(search, unarmed, 1.0f, 1.0f);
  UpdateSearchBest(search, armedFar, 1.0f, 2.0f);
  EXPECT_EQ(search.best.pEntity, armedFar);
  UpdateSearchBest(search, unarmed, 1.0f, 3.0f);
  EXPECT_EQ(search.best.pEntity, armedFar);
  UpdateSearchBest(search, armedNear, 1.0f, 3.0f);
  EXPECT_EQ(search.best.pEntity, armedNear);
  // The same distance again: the first one found stays.
  UpdateSearchBest(search, armedFar, 1.0f, 4.0f);
  UpdateSearchBest(search, armedNear, 1.0f, 4.0f);
  EXPECT_EQ(search.best.pEntity, armedNear);
  // The step is still that of the first find, so meeting the same entity at step 4 did not rewrite
  // the record.
  EXPECT_EQ(search.best.lStep, 3);
}

TEST_F(AutoTargetSearchTest, ModeTwoFinishesTheWeakestEnemyBesideTheAttacker) {
  SEntity* sturdy = Enemy(12, 20, 80.0f, 80.0f);
  SEntity* weak = Enemy(10, 22, 20.0f, 80.0f);
  // With 75 hit points missing against 60 this one would win on weakness alone, but at 8 cells it
  // lies outside half the bow's range.
  SEntity* weakFar = Enemy(10, 28, 5.0f, 80.0f);
  search.ucMode = kAutoTargetWeakest;
  search.pMarks->ClearMarks();
  // The fixture's buffer is handed back and the pointer nulled, so FindAutoTarget receives a
  // search that carries no marks of its own.
  ReleaseQueryMarkBuffer(search.pMarks);
  search.pMarks = nullptr;
  Complexid out;
  FindAutoTarget(archer, sturdy, &out, search);
  // The weaker one beside it, not the weakest one farther away.
  EXPECT_EQ(out.GetEntity(), weak);
  EXPECT_NE(out.GetEntity(), weakFar);
  // TearDown clears and releases a buffer, so it needs a valid one again.
  search.pMarks = AcquireQueryMarkBuffer("AutoTargetSearchTest", __LINE__);
}

TEST(DamageScoreTest, TheWeakestScoresHighestAndAKillOnItsWayScoresNothing) {
  // Value initialisation zeroes the pending amounts, so the first score is simply 200 - 50 / 100 x
  // 100 = 150.
  SEntity e{};
  e.fMaxHp = 100.0f;
  e.fHp = 50.0f;
  EXPECT_FLOAT_EQ(DamageScore(&e), 150.0f);
  e.afMotion[0] = 20.0f;
  e.afMotion[1] = 10.0f;
  e.afMotion[3] = 5.0f;
  // 200 - (50 - 30 - 5) / 100 x 100.
  EXPECT_FLOAT_EQ(DamageScore(&e), 185.0f);
  // Slots 0 and 1 now add up to 20 + 31 = 51, more than the 50 hit points left. Without the cut to
  // 0 the formula would give 206, the highest score of all, to a target that is already about to
  // die.
  e.afMotion[1] = 31.0f;
  EXPECT_FLOAT_EQ(DamageScore(&e), 0.0f);
}

}  // namespace
