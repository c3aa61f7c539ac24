// The strike-back and attack-action toggles' saved forms against hand-made
// bytes, and the entity-type elements on a type.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualStruct.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "spells/toggles/AttackAction.h"
#include "spells/toggles/MentalStrike.h"
#include "spells/damage/ManaActions.h"
#include "spells/elements/TypeElements.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityTypes.h"
#include "spells/tests/SpellTestWorld.h"

namespace late_toggles_test {

using namespace spell_test;

void PutEmptyVisualSet(std::vector<BYTE>& out) {
  PutDword(out, 0);  // light source
  PutDword(out, 0);  // flags
  PutDword(out, 0);  // no items
}

TEST(LateToggles, TheStrikeBackImageMatchesTheHandMadeBytesAndComesBack) {
  CToggleSpellAction_MentalStrike strike(2, 0.75f, SActionRef{3, 40});
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CToggleSpellAction_MentalStrike"));
  PutDword(expected, 2);
  PutFloat(expected, 0.75f);
  PutDword(expected, 3);
  PutDword(expected, 40);
  for (int i = 0; i < 4; ++i) PutEmptyVisualSet(expected);
  EXPECT_EQ(SaveElement(&strike), expected);
  ElementPtr loaded(LoadElement(expected));
  auto* back = dynamic_cast<CToggleSpellAction_MentalStrike*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_dwMode, 2u);
  EXPECT_EQ(back->m_fValue, 0.75f);
  EXPECT_EQ(back->m_dwDamageType, 3u);
  EXPECT_EQ(back->m_dwDamageTypeUid, 40u);
  // Cut inside the fields and inside the last set: refused, nothing made.
  for (std::size_t cut : {std::size_t{12}, expected.size() - 1}) {
    DWORD code = 0;
    ElementPtr none(LoadElement(std::vector<BYTE>(expected.begin(), expected.begin() + static_cast<long>(cut)), &code));
    EXPECT_EQ(none, nullptr) << cut;
    EXPECT_EQ(code, XXX_E_STREAMREAD) << cut;
  }
}

TEST(LateToggles, TheAttackActionImageMatchesTheHandMadeBytesAndKeepsItsAction) {
  CToggleSpellAction_AddActionToAttack empty;
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CToggleSpellAction_AddActionToAttack"));
  for (int i = 0; i < 7; ++i) PutDword(expected, 0);  // the image up to the visual set
  PutDword(expected, 0);                              // no action
  PutEmptyVisualSet(expected);
  EXPECT_EQ(SaveElement(&empty), expected);

  CToggleSpellAction_AddActionToAttack full(XxxNewStruct<CSpellAction_HpChange>(0, -4.0f));
  ElementPtr loaded(LoadElement(SaveElement(&full)));
  auto* back = dynamic_cast<CToggleSpellAction_AddActionToAttack*>(loaded.get());
  ASSERT_NE(back, nullptr);
  auto* chain = dynamic_cast<_TgActionChain*>(back->m_pAction);
  ASSERT_NE(chain, nullptr);
  auto* change = dynamic_cast<CSpellAction_HpChange*>(chain->GetElementAt(0));
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->fAmount, -4.0f);
}

TEST(LateToggles, TheBladeElementSetsTheThreeValuesOfTheTargetType) {
  CAttributeTestWorld world;
  SEntityType* type = GetPlayerEntityType(TT_SOLDIER, 255);
  ASSERT_NE(type, nullptr);
  type->OnBuildShell = std::make_unique<OnBuildShell>();
  SActionContext context{};
  context.dwMode = 1;
  context.dwKind = 2;
  context.dwTarget = MakeEntityTypeItemHandle(TT_SOLDIER, 255);
  ASSERT_EQ(ResolveActionEntityType(context.dwTarget), type);
  CEntityType_SetBlade blade(7, 8, 9);
  blade.Apply(&context);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[0], 7u);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[1], 8u);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[2], 9u);
  // An entity as the target: nothing.
  context.dwKind = 1;
  CEntityType_SetBlade other(1, 1, 1);
  other.Apply(&context);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[0], 7u);
  type->OnBuildShell.reset();
  ResetActionViews();
}

class AttackActionWorldTest : public SpellWorldTest {
 protected:
  // A weapon of its own shell whose hit chain holds one element, serving
  // the layers of the flags.
  CWeapon* Weapon(SEntity* unit, DWORD layers) {
    shells.push_back(std::make_unique<WeaponShell>());
    _TgActionChain* hit = XxxNewStruct<_TgActionChain>(0);
    hit->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, -1.0f));
    shells.back()->Shot.pTgAC_TargetAction.pChain = hit;
    CWeapon* weapon = CAAttack::AddWeapon(unit, shells.back().get());
    EXPECT_NE(weapon, nullptr);
    if (weapon != nullptr) weapon->m_dwFlags = layers;
    return weapon;
  }
  static int HitElements(const CWeapon* weapon) { return weapon->m_pShell->Shot.pTgAC_TargetAction.pChain->GetCount(); }
  std::vector<std::unique_ptr<WeaponShell>> shells;
};

// The toggle gives its action to the weapon for units and to the one for
// the ground: once when one weapon serves both, to each when two do, and
// to none that takes no action.
TEST_F(AttackActionWorldTest, TheActionGoesOnceToEachWeaponThatServesALayer) {
  CToggleSpellAction_AddActionToAttack toggle(XxxNewStruct<CSpellAction_HpChange>(0, -4.0f));
  SEntity* single = At(10.0f, 10.0f, 1);
  CWeapon* both = Weapon(single, kAttackWeaponGround | kAttackWeaponAir);
  toggle.SwitchOn(single);
  EXPECT_EQ(HitElements(both), 2);

  SEntity* pair = At(14.0f, 10.0f, 1);
  CWeapon* ground = Weapon(pair, kAttackWeaponGround);
  CWeapon* air = Weapon(pair, kAttackWeaponAir);
  toggle.SwitchOn(pair);
  EXPECT_EQ(HitElements(ground), 2);
  EXPECT_EQ(HitElements(air), 2);

  SEntity* closed = At(18.0f, 10.0f, 1);
  CWeapon* none = Weapon(closed, kAttackWeaponGround | kAttackWeaponAir | kWeaponTakesNoAction);
  toggle.SwitchOn(closed);
  EXPECT_EQ(HitElements(none), 1);
  // Switched off, the added actions stay for the weapons' life.
  toggle.SwitchOff(single);
  EXPECT_EQ(HitElements(both), 2);
}

}  // namespace late_toggles_test
