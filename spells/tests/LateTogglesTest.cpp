// The strike-back and attack-action toggles' saved forms against hand-made
// bytes, and the entity-type elements on a type.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "spells/AttackAction.h"
#include "spells/MentalStrike.h"
#include "spells/ManaActions.h"
#include "spells/TypeElements.h"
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

// The expected image is 68 bytes: four for the class id, sixteen for the fields and four empty
// sets of twelve. It is put together by hand, so a change in field order or width shows up even
// when saving and loading still agree with each other.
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
    // The first cut keeps the class id, the mode and the value (4 + 4 + 4 bytes) and loses the
    // damage type; the second, at 67 bytes, lacks the last byte of the fourth set.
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
  // Seven words are the 28 bytes of kAttackActionImageBytes.
  for (int i = 0; i < 7; ++i) PutDword(expected, 0);  // the image up to the visual set
  PutDword(expected, 0);                              // no action
  PutEmptyVisualSet(expected);
  EXPECT_EQ(SaveElement(&empty), expected);

  // The toggle owns the new action and deletes it in its destructor, so the test must not.
  CToggleSpellAction_AddActionToAttack full(XxxNewStruct<CSpellAction_HpChange>(0, -4.0f));
  ElementPtr loaded(LoadElement(SaveElement(&full)));
  auto* back = dynamic_cast<CToggleSpellAction_AddActionToAttack*>(loaded.get());
  ASSERT_NE(back, nullptr);
  // A bare action was handed in, yet a chain comes back, so the amount is checked on the chain's
  // first element.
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
  // The element writes into this shell, so the test makes one and takes it away again at the end.
  type->OnBuildShell = std::make_unique<OnBuildShell>();
  SActionContext context{};
  context.dwMode = 1;
  context.dwKind = 2;
  context.dwTarget = MakeEntityTypeItemHandle(TT_SOLDIER, 255);
  // Checked first, so that a handle resolving to another copy of the type can't be mistaken for a
  // failure of the element.
  ASSERT_EQ(ResolveActionEntityType(context.dwTarget), type);
  CEntityType_SetBlade blade(7, 8, 9);
  blade.Apply(&context);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[0], 7u);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[1], 8u);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[2], 9u);
  // An entity as the target: nothing.
  context.dwKind = 1;
  // The values differ from 7, 8 and 9, so a write would show.
  CEntityType_SetBlade other(1, 1, 1);
  other.Apply(&context);
  EXPECT_EQ(type->OnBuildShell->adwRunTime[0], 7u);
  type->OnBuildShell.reset();
  ResetActionViews();
}

}  // namespace late_toggles_test
