// The strike-back toggle reached through its carrier's strike pointer: the
// trigger that holds it switches it on and off, and an enemy's hit comes
// back to the enemies round the carrier.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "spells/toggles/MentalStrike.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/attributes/control/Controllers.h"
#include "world/worldgrid/OnWorld.h"

namespace mental_strike_test {

using namespace spell_test;

// A carrier of player 1 with two enemies beside it, an ally beside it and
// an enemy out of reach; everyone at 100 hit points.
class MentalStrikeTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    // The players' own relations (the damage code's) as the spells' table.
    for (int a : {1, 2, 3})
      for (int b : {1, 2, 3}) g_aPlayerRecords[a].aucRelations[b] = static_cast<BYTE>(Relation(a, b));
    carrier = Unit(10.0f, 10.0f, 1);
    near1 = Unit(11.0f, 10.0f, 2);
    near2 = Unit(10.0f, 11.0f, 2);
    ally = Unit(9.0f, 10.0f, 3);
    far = Unit(20.0f, 20.0f, 2);
  }
  // A unit at 100 hit points with its OnWorld data (the strike pointer's
  // home).
  SEntity* Unit(float x, float y, BYTE owner) {
    SEntity* e = At(x, y, owner);
    CWorldAttribute* world = GetEntityWorld(w.World().MapEntity());
    EXPECT_NE(world, nullptr);
    CAOnWorld::CreateOnWorldData(e, world);
    e->fMaxHp = e->fHp = 100.0f;
    return e;
  }
  // A trigger whose chain holds one strike toggle of the mode.
  _EntityTriggerElement* GiveStrike(SEntity* entity, int mode) {
    auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
    const std::string text = "#10332 7 " + std::to_string(mode) + " 0.5 {9999,9999} {\"\"} {\"\"} {\"\"} {\"\"}";
    trigger->m_pActionChain = BuildChainOf(text.c_str());
    EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(entity, trigger, false));
    return trigger;
  }
  static CToggleSpellAction_MentalStrike* StrikeOf(_EntityTriggerElement* trigger) {
    return dynamic_cast<CToggleSpellAction_MentalStrike*>(trigger->m_pActionChain->GetElementAt(0));
  }

  SEntity* carrier = nullptr;
  SEntity* near1 = nullptr;
  SEntity* near2 = nullptr;
  SEntity* ally = nullptr;
  SEntity* far = nullptr;
};

TEST_F(MentalStrikeTest, TheTriggersToggleAnswersAnEnemysHitUntilTheTriggerGoes) {
  _EntityTriggerElement* trigger = GiveStrike(carrier, 2);
  ASSERT_NE(StrikeOf(trigger), nullptr);
  EXPECT_EQ(GetMentalStrike(carrier), StrikeOf(trigger));

  // An enemy's hit through the damage code: its amount, halved over the
  // two enemies in reach and doubled, comes back to each of them.
  const float dealt = DealDamage(near1, carrier, 0, 6.0f, kDamageHurt, nullptr, 0, 0, 1);
  ASSERT_EQ(dealt, 6.0f);
  EXPECT_EQ(carrier->fHp, 94.0f);
  EXPECT_EQ(near1->fHp, 94.0f);
  EXPECT_EQ(near2->fHp, 94.0f);
  EXPECT_EQ(ally->fHp, 100.0f);
  EXPECT_EQ(far->fHp, 100.0f);
  EXPECT_EQ(carrier->fHp, 94.0f);
  // An ally's hit is not answered.
  TriggerDamageReaction(carrier, ally, 6.0f);
  EXPECT_EQ(near1->fHp, 94.0f);

  g_pCAOnTrigger->RemoveEntityTrigger(carrier, trigger);
  EXPECT_EQ(GetMentalStrike(carrier), nullptr);
  TriggerDamageReaction(carrier, near1, 6.0f);
  EXPECT_EQ(near1->fHp, 94.0f);
}

TEST_F(MentalStrikeTest, OnlyModesOneAndTwoStrikeAndModeTwoNeedsAnEnemyInReach) {
  struct Case {
    int mode;
    SEntity* attacker;
  };
  // Mode 1 answers a moving melee blow only: a soldier without weapons
  // strikes with none.
  for (const Case& c : {Case{0, far}, Case{3, near1}, Case{1, near1}}) {
    _EntityTriggerElement* trigger = GiveStrike(carrier, c.mode);
    TriggerDamageReaction(carrier, c.attacker, 6.0f);
    for (SEntity* e : {near1, near2, far}) EXPECT_EQ(e->fHp, 100.0f) << c.mode;
    g_pCAOnTrigger->RemoveEntityTrigger(carrier, trigger);
  }
  // Mode 2 with no enemy within reach of the carrier: nobody is hurt.
  SEntity* alone = Unit(40.0f, 40.0f, 1);
  GiveStrike(alone, 2);
  TriggerDamageReaction(alone, far, 6.0f);
  for (SEntity* e : {near1, near2, far, alone}) EXPECT_EQ(e->fHp, 100.0f);
}

// Mode 1 answers a blow of a moving melee weapon: the amount comes back to
// the attacker in full and to no one else, and the attacker's own strike
// toggle does not answer the blow it gets back. A ranged weapon's blow is
// not answered.
TEST_F(MentalStrikeTest, ModeOneSendsAMovingMeleeBlowBackToTheAttackerAlone) {
  CAttackPart* part = CAAttack::GetAttackPart(near1);
  ASSERT_NE(part, nullptr);
  WeaponShell melee;
  melee.cThreatType = kWeaponKindMelee;
  WeaponShell ranged;
  ranged.cThreatType = 1;
  CWeapon* sword = CAAttack::AddWeapon(near1, &melee);
  CWeapon* bow = CAAttack::AddWeapon(near1, &ranged);
  ASSERT_NE(sword, nullptr);
  ASSERT_NE(bow, nullptr);
  ASSERT_TRUE(sword->IsMovingMelee());
  ASSERT_FALSE(bow->IsMovingMelee());
  GiveStrike(carrier, 1);
  GiveStrike(near1, 2);

  part->m_pCurrentWeapon = bow;
  TriggerDamageReaction(carrier, near1, 6.0f);
  for (SEntity* e : {carrier, near1, near2, ally, far}) EXPECT_EQ(e->fHp, 100.0f);

  part->m_pCurrentWeapon = sword;
  TriggerDamageReaction(carrier, near1, 6.0f);
  EXPECT_EQ(near1->fHp, 94.0f);
  for (SEntity* e : {carrier, near2, ally, far}) EXPECT_EQ(e->fHp, 100.0f);
  // An ally's melee blow is not answered.
  TriggerDamageReaction(carrier, ally, 6.0f);
  EXPECT_EQ(ally->fHp, 100.0f);
  // The attacker's toggle is live: a blow it takes through the damage code
  // is answered on the carrier beside it.
  part->m_pCurrentWeapon = nullptr;
  ASSERT_EQ(DealDamage(carrier, near1, 0, 6.0f, kDamageHurt, nullptr, 0, 0, 1), 6.0f);
  EXPECT_EQ(near1->fHp, 88.0f);
  EXPECT_LT(carrier->fHp, 100.0f);
}

TEST_F(MentalStrikeTest, ALaterToggleTakesThePointerAndTheEarliersEndLeavesIt) {
  _EntityTriggerElement* first = GiveStrike(carrier, 2);
  _EntityTriggerElement* second = GiveStrike(carrier, 2);
  CToggleSpellAction_MentalStrike* later = StrikeOf(second);
  EXPECT_EQ(GetMentalStrike(carrier), later);
  g_pCAOnTrigger->RemoveEntityTrigger(carrier, first);
  EXPECT_EQ(GetMentalStrike(carrier), later);
  g_pCAOnTrigger->RemoveEntityTrigger(carrier, second);
  EXPECT_EQ(GetMentalStrike(carrier), nullptr);

  // A switched-on toggle that is deleted without being switched off takes
  // the pointer with it; a copy of it never held the pointer.
  auto* strike = XxxNewStruct<CToggleSpellAction_MentalStrike>(0, 2, 0.5f, SActionRef{});
  strike->SwitchOn(carrier);
  EXPECT_EQ(GetMentalStrike(carrier), strike);
  _VirtualStruct* copy = strike->Clone();
  copy->Delete();
  EXPECT_EQ(GetMentalStrike(carrier), strike);
  strike->Delete();
  EXPECT_EQ(GetOnWorld(carrier)->m_pDamageReaction, nullptr);
}

}  // namespace mental_strike_test
