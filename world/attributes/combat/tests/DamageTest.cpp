// Damage, resistance and the reaction to damage.
#include <gtest/gtest.h>

#include <cstring>

#include "spells/context/ActionContext.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Checks how damage travels from its source to the victim's hit points: the source's modifiers,
// the resistance of the victim's type, the change of hit points, then the reaction or the death.
// Parameter rows feed the resistance formula directly. The other tests share a fixture with a
// soldier of player 1 and an enemy archer of player 2 six cells apart, and act on them through
// DealDamage, an action chain or ReactToDamage. Tests that expect a changed amount set the
// resistance first, since their numbers depend on it.
struct SDamageResistRow {
  float amount;
  Vec3 resistance;
  float expected;
};

class DamageResistRows : public ::testing::TestWithParam<SDamageResistRow> {};

// The result is amount x z - y, raised to 0.5 if it falls below that. A scaled amount of 0 is the
// exception and stays 0.
TEST_P(DamageResistRows, TheAmountIsScaledReducedAndHeldAtAHalf) {
  const SDamageResistRow& row = GetParam();
  float amount = row.amount;
  ResistDamage(&amount, row.resistance);
  EXPECT_FLOAT_EQ(amount, row.expected);
}

// Worked rows: 10 x 0.5 - 2 = 3, while 4 x 1 - 10 = -6 and 1 x 1 - 0.7 = 0.3 both rise to 0.5. A
// factor of 0 gives 0 even with a reduction of 20. The row with x = 9 gives 3 x 2 = 6, so x takes
// no part.
INSTANTIATE_TEST_SUITE_P(Table, DamageResistRows,
                         ::testing::Values(SDamageResistRow{7.0f, {0.0f, 0.0f, 0.0f}, 0.0f},
                                           SDamageResistRow{4.0f, {0.0f, 10.0f, 1.0f}, 0.5f},
                                           SDamageResistRow{10.0f, {0.0f, 2.0f, 0.5f}, 3.0f},
                                           SDamageResistRow{3.0f, {9.0f, 0.0f, 2.0f}, 6.0f},
                                           SDamageResistRow{1.0f, {0.0f, 0.7f, 1.0f}, 0.5f},
                                           SDamageResistRow{5.0f, {0.0f, 20.0f, 0.0f}, 0.0f}));

class DamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One shell serves both types. The game owns it, so bow is a plain pointer that must not be
    // deleted here.
    bow = g.Shell(701, 6.0f);
    g.Arm(TT_SOLDIER, {bow});
    g.Arm(TT_ARCHER, {bow});
    victim = g.Place(TT_SOLDIER, 10, 20, 1);
    source = g.Place(TT_ARCHER, 16, 20, 2);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(source, nullptr);
    victim->fMaxHp = 100.0f;
    victim->fHp = 100.0f;
  }
  // The victim's resistance to every kind.
  void Resist(float reduction, float factor) {
    // The resistances sit on the type, so a change reaches the victim already placed, and with it
    // any other unit of that type. Four entries match the fixture's four kinds, 0 to 3.
    auto& points = const_cast<SEntityType*>(victim->pType)->onDamage.resistances;
    points.assign(4, SDamageResistance{0.0f, reduction, factor});
  }
  // Mode 1 carries the damage out, mode 2 only evaluates it. The rest starts at zero, so totals
  // and result flags read later come from the call under test.
  SActionContext Context(DWORD mode) {
    SActionContext context;
    std::memset(&context, 0, sizeof context);
    context.dwMode = mode;
    return context;
  }

  // Declared before the game because members are built in order and destroyed in reverse: the
  // number of kinds is set before the world exists and holds until it is gone.
  DamageKindsScope kinds{4};
  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  SEntity* victim = nullptr;
  SEntity* source = nullptr;
};

TEST_F(DamageTest, AFullResistanceTurnsEveryAmountIntoNothingAndKillsNobody) {
  Resist(0.0f, 0.0f);
  // If the minimum of a half applied here, 0.3 hit points would remain. An unchanged 0.8 shows
  // that a factor of 0 removes the minimum too.
  victim->fHp = 0.8f;
  SActionContext context = Context(1);
  EXPECT_EQ(DealDamage(source, victim, 1, 50.0f, kDamageHurt, &context, 0, 0, 1), 0.0f);
  EXPECT_EQ(victim->fHp, 0.8f);
  EXPECT_EQ(victim->DeadTime, 0u);
  EXPECT_EQ(context.fTotalA, 0.0f);
  // The AOnDamage frame is not stamped for nothing.
  EXPECT_EQ(AOnDamage::GetValue(victim), 0u);
}

TEST_F(DamageTest, AReductionAboveTheAmountStillHurtsByAHalf) {
  Resist(10.0f, 1.0f);
  // 4 x 1 - 10 is negative, so the minimum of 0.5 is dealt. Without a context the amount is
  // reported by the return value alone.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 2, 4.0f, kDamageHurt, nullptr, 0, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(victim->fHp, 99.5f);
}

TEST_F(DamageTest, AKindOutsideTheGameDataIsNotResisted) {
  Resist(0.0f, 0.0f);
  // Kind 4 is the first one past the fixture's four. With a resistance looked up, the factor 0
  // would have turned the 6 into 0.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 4, 6.0f, kDamageHurt, nullptr, 0, 0, 0), 6.0f);
  EXPECT_FLOAT_EQ(victim->fHp, 94.0f);
}

TEST_F(DamageTest, AHealFillsOnlyTheRoomLeft) {
  Resist(0.0f, 1.0f);
  victim->fHp = 90.0f;
  SActionContext context = Context(1);
  // 50 is offered but only 100 - 90 = 10 fits. The return value and both totals report what was
  // healed, not what was offered.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 1, 50.0f, kDamageHeal, &context, 0, 0, 0), 10.0f);
  EXPECT_FLOAT_EQ(victim->fHp, 100.0f);
  EXPECT_FLOAT_EQ(context.fTotalA, 10.0f);
  EXPECT_FLOAT_EQ(context.fTotalB, 10.0f);
  // At full health a heal does nothing.
  EXPECT_EQ(DealDamage(source, victim, 1, 50.0f, kDamageHeal, nullptr, 0, 0, 0), 0.0f);
}

TEST_F(DamageTest, AnEvaluatingRunSeesTheAmountAndChangesNothingUnlessForced) {
  Resist(1.0f, 2.0f);
  SActionContext context = Context(2);
  // The evaluated amount is already resisted, 5 x 2 - 1 = 9, yet hit points, frame stamp and last
  // hit time stay as they were.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 0, 5.0f, kDamageHurt, &context, 0, 0, 1), 9.0f);
  EXPECT_FLOAT_EQ(context.fTotalA, 9.0f);
  EXPECT_EQ(victim->fHp, 100.0f);
  EXPECT_EQ(AOnDamage::GetValue(victim), 0u);
  EXPECT_EQ(CAAttack::GetAttackPart(victim)->m_dwLastHitTime, 0u);
  // The context is still in mode 2; the second of the three last arguments forces the change, so
  // 100 - 9 = 91 remain.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 0, 5.0f, kDamageHurt, &context, 0, 1, 1), 9.0f);
  EXPECT_FLOAT_EQ(victim->fHp, 91.0f);
}

TEST_F(DamageTest, DamageToAnAllyComesBackNegated) {
  Resist(0.0f, 1.0f);
  SEntity* friendOfVictim = g.Place(TT_ARCHER, 12, 24, 1);
  SActionContext context = Context(1);
  // Only the reported amount changes its sign, in the return value and in both totals. The victim
  // still loses the 6 hit points.
  EXPECT_FLOAT_EQ(DealDamage(friendOfVictim, victim, 0, 6.0f, kDamageHurt, &context, 0, 0, 0), -6.0f);
  EXPECT_FLOAT_EQ(context.fTotalA, -6.0f);
  EXPECT_FLOAT_EQ(context.fTotalB, -6.0f);
  EXPECT_FLOAT_EQ(victim->fHp, 94.0f);
  // An enemy's damage stays positive.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 0, 6.0f, kDamageHurt, &context, 0, 0, 0), 6.0f);
}

TEST_F(DamageTest, TheSourcesModifiersChangeTheAmountBeforeTheResistance) {
  Resist(1.0f, 1.0f);
  CAAttack::GetAttackPart(source)->m_DamageModify.Add(2, 0.0f, 3.0f, 1.0f);
  // (5 + 3) x 2 - 1.
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 2, 5.0f, kDamageHurt, nullptr, 0, 0, 0), 15.0f);
  // A projectile with the archer as its last id hits with the archer's modifiers.
  SEntity* bolt = g.Place(TT_WORKER, 30, 40, 2);
  bolt->LastId = source->Id;
  // The worker standing in for the projectile is given no modifiers of its own. Without the way
  // back through LastId the result would be 5 - 1 = 4.
  EXPECT_FLOAT_EQ(DealDamage(bolt, victim, 2, 5.0f, kDamageHurt, nullptr, 0, 0, 0), 15.0f);
}

TEST_F(DamageTest, KeptHitPointsStillReactAndStamp) {
  Resist(0.0f, 1.0f);
  g.w.SetFrame(77);
  victim->dwFlagsExtra |= kDamageKeepsHp;
  EXPECT_FLOAT_EQ(DealDamage(source, victim, 0, 30.0f, kDamageHurt, nullptr, 0, 0, 1), 30.0f);
  EXPECT_EQ(victim->fHp, 100.0f);
  EXPECT_EQ(AOnDamage::GetValue(victim), 77u);
  // Two clocks are in play: the last hit is kept in game time, 5000 from the game's constructor,
  // while the other stamps hold the frame, 77.
  EXPECT_EQ(CAAttack::GetAttackPart(victim)->m_dwLastHitTime, 5000u);
  EXPECT_EQ(GetOnWorld(victim)->m_dwLastDamageFrame, 77u);
}

TEST_F(DamageTest, ALethalHitWithKeepAliveOnlyMarksTheContext) {
  Resist(0.0f, 1.0f);
  SActionContext context = Context(1);
  // The first of the three last arguments is keep-alive. 150 against 100 hit points is lethal, but
  // the kill is only flagged in the context and carrying it out is left to the caller.
  DealDamage(source, victim, 0, 150.0f, kDamageHurt, &context, 1, 0, 0);
  EXPECT_EQ(context.dwResultFlags & kActionResultKill, kActionResultKill);
  EXPECT_EQ(victim->DeadTime, 0u);
  EXPECT_FALSE(g_pCADie->IsDead(victim));
}

TEST_F(DamageTest, ALethalHitWithoutKeepAliveKillsWithTheSourceAsKiller) {
  Resist(0.0f, 1.0f);
  SActionContext context = Context(1);
  DealDamage(source, victim, 0, 150.0f, kDamageHurt, &context, 0, 0, 0);
  // The flag and the kill exclude each other here: since the routine killed the victim itself, the
  // context reports nothing left to do.
  EXPECT_EQ(context.dwResultFlags, 0u);
  EXPECT_TRUE(g_pCADie->IsDead(victim));
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->GetKillerEntity(), source);
  // The kill carries flags 0x08; with a killer given, its owner is the
  // killer player (the player 255 passed along is used only without one).
  ASSERT_NE(g_pCADie->GetDiePart(victim)->m_pTarget, nullptr);
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->m_pTarget->flags, 0x08u);
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->m_ucKillerPlayer, source->Owner);
}

TEST_F(DamageTest, AVictimThatIsNotLiveTakesNothing) {
  victim->DeadTime = 3000;
  EXPECT_EQ(DealDamage(source, victim, 0, 5.0f, kDamageHurt, nullptr, 0, 0, 0), 0.0f);
  EXPECT_EQ(victim->fHp, 100.0f);
  victim->DeadTime = 0;
  // A record that its id no longer names.
  const DWORD unique = victim->Id.uqId;
  victim->Id.uqId = 0;
  EXPECT_EQ(DealDamage(source, victim, 0, 5.0f, kDamageHurt, nullptr, 0, 0, 0), 0.0f);
  // The id is put back before the world is torn down, so the entity is a valid record again when
  // the test ends.
  victim->Id.uqId = unique;
  EXPECT_EQ(victim->fHp, 100.0f);
}

TEST_F(DamageTest, KindsFourAndFiveStampTheDiePartsTimes) {
  // Both kinds lie past the fixture's four, so six are needed here. This inner scope ends with the
  // test body, before the fixture's own scope.
  DamageKindsScope six{6};
  g.w.Server()->m_iGameTime = 7000;
  DealDamage(source, victim, kDamageKindSavedTime, 1.0f, kDamageHurt, nullptr, 0, 0, 0);
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->m_dwSavedWord, 7000u);
  // Each kind writes its own field: the first hit leaves the other time at 0, and the different
  // game times would expose a mix-up.
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->m_dwTimeStamp, 0u);
  g.w.Server()->m_iGameTime = 7033;
  DealDamage(source, victim, kDamageKindStampTime, 1.0f, kDamageHurt, nullptr, 0, 0, 0);
  EXPECT_EQ(g_pCADie->GetDiePart(victim)->m_dwTimeStamp, 7033u);
}

TEST_F(DamageTest, TheHitElementDealsItsAmountThroughTheDamageRoutine) {
  Resist(2.0f, 1.0f);
  _TgActionChain chain;
  chain.AddElement(NewTestElement<_TAE_StandardHpModify>(1, 10.0f, 10.0f));
  _TgActElement* element = &chain;
  SActionChainResult result;
  // Mode 2 comes first: it reports 10 x 1 - 2 = 8 without touching the victim, and the same chain
  // in mode 1 then takes exactly those 8.
  RunActionChain(&result, source, victim, kActionKindHit, element, 2, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(result.fA, 8.0f);
  EXPECT_EQ(victim->fHp, 100.0f);
  RunActionChain(&result, source, victim, kActionKindHit, element, 1, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(result.fA, 8.0f);
  EXPECT_FLOAT_EQ(victim->fHp, 92.0f);
  // The reaction ran: the victim remembers the archer.
  EXPECT_TRUE(CAAttack::GetAttackPart(victim)->m_LastAttackerId.SameEntity(source->Id));
  // The resisted 8 exceeds the 5 hit points left, so the element's way through the damage routine
  // also ends in a death.
  victim->fHp = 5.0f;
  RunActionChain(&result, source, victim, kActionKindHit, element, 1, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_TRUE(g_pCADie->IsDead(victim));
}

// ---- The reaction to damage.

TEST_F(DamageTest, ANearEnemyFillsTheLastAttackerRecord) {
  g.w.SetFrame(40);
  ReactToDamage(victim, source, 5.0f);
  const CAttackPart* part = CAAttack::GetAttackPart(victim);
  EXPECT_TRUE(part->m_LastAttackerId.SameEntity(source->Id));
  EXPECT_EQ(part->m_dwLastAttackerFrame, 40u);
  EXPECT_TRUE(part->m_LastAttackerPos.Equals(source->mpPos));
  EXPECT_NE(g_pCAMove->GetMoveType(victim), kDamageRunAwayMoveType);
}

TEST_F(DamageTest, NothingHappensForNoDamageOrADeadSource) {
  // The last hit time is the witness: it would become 5000 if the reaction had gone ahead for
  // either call.
  ReactToDamage(victim, source, 0.0f);
  EXPECT_EQ(CAAttack::GetAttackPart(victim)->m_dwLastHitTime, 0u);
  source->DeadTime = 100;
  ReactToDamage(victim, source, 5.0f);
  EXPECT_EQ(CAAttack::GetAttackPart(victim)->m_dwLastHitTime, 0u);
  source->DeadTime = 0;
}

TEST_F(DamageTest, AFarEnemyMakesAUnitWithoutOccupantsRunAway) {
  SEntity* far = g.Place(TT_ARCHER, 62, 20, 2);
  // The choice between remembering an attacker and running away depends on distance, so the test
  // first makes sure that 52 cells really count as far.
  ASSERT_GT(EntityFootprintDistance(victim, far), kDamageFightBackDistance);
  ReactToDamage(victim, far, 5.0f);
  EXPECT_EQ(g_pCAMove->GetMoveType(victim), kDamageRunAwayMoveType);
  EXPECT_FALSE(CAAttack::GetAttackPart(victim)->m_LastAttackerId.SameEntity(far->Id));
  const Complexid* target = g_pCAMove->GetTarget(victim);
  ASSERT_NE(target, nullptr);
  MapPos goal;
  ASSERT_TRUE(target->GetMapPos(&goal));
  // The goal lies farther from the attacker than the victim stood.
  EXPECT_GT(EntityToMapPosShapeDistance(far, goal), EntityToMapPosShapeDistance(far, victim->mpPos));
}

TEST_F(DamageTest, OccupantsThatMayShootAnswerForTheirHost) {
  SEntity* far = g.Place(TT_ARCHER, 62, 20, 2);
  SEntity* inside = g.Place(TT_ARCHER, 30, 40, 1);
  CTargetingOccupants occupants;
  occupants.occupants[victim] = {inside};
  // Being inside is not enough; the occupant must also be listed as a shooter. Clearing that list
  // below is the only change between the two reactions, so it alone decides whether the host runs.
  occupants.shooters.insert(inside);
  ReactToDamage(victim, far, 5.0f);
  EXPECT_NE(g_pCAMove->GetMoveType(victim), kDamageRunAwayMoveType);
  // One that may not shoot from inside does not: the host runs.
  occupants.shooters.clear();
  ReactToDamage(victim, far, 5.0f);
  EXPECT_EQ(g_pCAMove->GetMoveType(victim), kDamageRunAwayMoveType);
}

TEST_F(DamageTest, TheDamageReactionActionAnswersAnEnemyOnly) {
  CTestDamageReaction reaction;
  GetOnWorld(victim)->m_pDamageReaction = &reaction;
  ReactToDamage(victim, source, 4.0f);
  EXPECT_EQ(reaction.calls, 1);
  EXPECT_EQ(reaction.lastSource, source);
  EXPECT_FLOAT_EQ(reaction.lastAmount, 4.0f);
  SEntity* ally = g.Place(TT_ARCHER, 12, 24, 1);
  ReactToDamage(victim, ally, 4.0f);
  EXPECT_EQ(reaction.calls, 1);
  // An ally's hit fills no last-attacker record either.
  EXPECT_TRUE(CAAttack::GetAttackPart(victim)->m_LastAttackerId.SameEntity(source->Id));
  // The reaction is a local object and the victim outlives it, so the pointer must be cleared
  // before the test body ends.
  GetOnWorld(victim)->m_pDamageReaction = nullptr;
}

TEST_F(DamageTest, AnOrderedUnitOrOneWithATargetDoesNotTurnAround) {
  SEntity* other = g.Place(TT_ARCHER, 10, 26, 2);
  // The attack on the other archer must have started, or the victim would be free and would record
  // the source, as it does for a near enemy.
  ASSERT_TRUE(g_pCAAttack->StartAttack(victim, g.Target(other), nullptr, kAttackOrdered, 0, nullptr, nullptr));
  ReactToDamage(victim, source, 5.0f);
  EXPECT_FALSE(CAAttack::GetAttackPart(victim)->m_LastAttackerId.SameEntity(source->Id));
  EXPECT_NE(g_pCAMove->GetMoveType(victim), kDamageRunAwayMoveType);
}

}  // namespace
