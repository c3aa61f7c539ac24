// The registered spell classes: each name once in the fixed name table, its
// saved class id that name's position, and a creator that rebuilds it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/objects/VirtualClassType.h"
#include "spells/damage/ManaActions.h"
#include "spells/researches/NamedEffects.h"
#include "spells/context/SpellBases.h"
#include "spells/tests/SpellTestWorld.h"

namespace spell_class_registry_test {

using namespace spell_test;

// The registered classes of the spell system.
const char* const kRegisteredClasses[] = {
    "CSpellAction", "CSpellAction_HpChange", "CSpellAction_ManaChange", "CSpellAction_ManaCheck",
    "CSpellAction_HasMaxMana", "_TAE_KillEntity", "_TAE_EradicateEntity", "CSpellEntity", "CSpell_SummonEntity",
    "_TAE_StandardHpModify", "CSpellAction_Demolition", "CSpellAction_LifeLink", "CSpellAction_DieOnTouch",
    "CSpellAction_PercentDamage", "CSpellAction_Kill", "CSpellAction_Infest", "CSpellAction_ToggleStoneForm",
    "CSpellAction_CorrosiveBreath", "CSpellAction_CurseTree", "CSpellAction_ClientShapeShiftBack",
    "CSpellAction_Grasp", "CSpellAction_SpellSteal", "CSpellAction_GiveResource", "CSpellAction_IncreaseBlade",
    "CSpellAction_BrutalTempest", "CSpellAction_PickUpBlade", "CSpellAction_LaunchSuperWeapon",
    "CSpellAction_BeaconDimensionGate", "CSpellAction_AttackMe", "CSpellAction_ShapeShift",
    "CSpellAction_ShapeShiftBack", "CSpellAction_WormDig", "CSpellAction_WormDiging", "CSpellAction_StartTrap",
    "CSpellAction_BoulderRoll", "CSpellAction_VerticalSight", "CSpellAction_TargetMapDepend",
    "CSpellAction_ConditionExecute", "CToggleSpellAction", "CToggleSpellAction_DamageModify",
    "CToggleSpellAction_DamageResistance", "CToggleSpellAction_HitPoint", "CToggleSpellAction_AttackSpeed",
    "CToggleSpellAction_MoveSpeed", "CToggleSpellAction_SightRange", "CToggleSpellAction_KillCarrier",
    "CToggleSpellAction_MoveTerrain", "CToggleSpellAction_AttackModifier", "CToggleSpellAction_ShareEntityVision",
    "CToggleSpellAction_Heal", "CToggleSpellAction_Invisibility", "CToggleSpellAction_Detector",
    "CToggleSpellAction_AddHp", "CToggleSpellAction_AddMana", "CToggleSpellAction_SettleItem",
    "CToggleSpellAction_EntityModifier", "CToggleSpellAction_Grasped", "CToggleSpellAction_RemoveItemOn",
    "CToggleSpellAction_TrapDoorDeath", "CToggleSpellAction_MentalStrike", "CToggleSpellAction_AddActionToAttack",
    "CToggleSpellAction_DEMAmulett", "CSpellAction_BoroGoblin", "CSpellAction_BoroGoblinForm",
    "CToggleSpellAction_BoroGoblined", "CSpellAction_Resurrect", "CSpellAction_Scavenge", "CSpellHolder",
    "CSpell_SettleItem", "CSpell_ExtSettleItem", "CSpell_SettleEffect", "CSpellResurrection", "CSpell_Sacrifice",
    "CSpellRaiseSkeleton", "CSpellGasForm", "CSpellManaBurn", "CSpellWorkerToWarrior",
    "CSpell_ProtectionShield_Action", "CSpell_SpellAura", "CSpellDarkElfCurseAttack", "CSpellDimensionGate",
    "CSpellMeteorShower", "CSpellOgreBumm", "CSpellGuardianRune", "CSpellAction_AddResource",
    "CSpellAction_AntiMagic", "CSpellAction_Enchant", "CSpellAction_Landing", "CSpellAction_MultiCaster",
};

TEST(SpellClassRegistry, EachClassIsRegisteredOnceUnderItsNameAtItsTablePosition) {
  // Guards the list itself: a name added or dropped without a matching change of this number stops
  // the test before any class is looked up.
  ASSERT_EQ(std::size(kRegisteredClasses), 89u);
  // Sorted before the first Find and before GetIndex is read, so the loop sees the types in their
  // sorted state.
  g_VirtualClassTypes.Sort();
  for (const char* name : kRegisteredClasses) {
    // The scan goes on after a match and counts through the whole table. A name entered twice
    // gives found 2 and fails, and position then holds the later of the two.
    int found = 0;
    DWORD position = 0;
    for (int i = 0; i < kXxxVirtualClassNameCount; ++i) {
      if (std::strcmp(g_apszVirtualClassNames[i], name) != 0) continue;
      ++found;
      position = static_cast<DWORD>(i);
    }
    // A failure here does not end the loop. For a name missing from the table position stays 0, so
    // the index check below may fail as well for the same cause.
    EXPECT_EQ(found, 1) << name;
    CVirtualClassType* type = g_VirtualClassTypes.Find(name);
    // Has to stop the test, because the next two lines read through the pointer; the names after a
    // missing type then go unchecked.
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->GetIndex(), position) << name;
    EXPECT_NE(type->creator, nullptr) << name;
  }
}

TEST(SpellClassRegistry, SavedAndLoadedElementsComeBackAsTheirRegistryMakesThem) {
  // -12.5 has an exact binary form, so the loaded amount can be compared for equality, without a
  // tolerance.
  CSpellAction_HpChange change(-12.5f);
  ElementPtr loaded(LoadElement(SaveElement(&change)));
  // The cast fails if the creator made only a plain element, so it proves the class before the
  // amount is read.
  auto* back = dynamic_cast<CSpellAction_HpChange*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fAmount, -12.5f);

  // Not registered: written under the plain element's class, read as an
  // inert plain element.
  _TAE_Bless bless;
  std::vector<BYTE> blessBytes = SaveElement(&bless);
  // std::equal below takes its length from plainId and reads that many bytes from blessBytes
  // unchecked, so a shorter record must stop the test first.
  ASSERT_GE(blessBytes.size(), 4u);
  std::vector<BYTE> plainId;
  PutDword(plainId, ClassId("_TgActElement"));
  EXPECT_TRUE(std::equal(plainId.begin(), plainId.end(), blessBytes.begin()));
  ElementPtr inert(LoadElement(blessBytes));
  ASSERT_NE(inert, nullptr);
  // Compares the name because a cast to _TgActElement would succeed for derived classes too; only
  // the name shows that the element came back as the plain one.
  EXPECT_STREQ(static_cast<_TgActElement*>(inert.get())->GetClassName(), "_TgActElement");

  // The plain spell action: its class id and nothing more.
  CSpellAction action;
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CSpellAction"));
  // Compares the whole record, so even one extra byte after the class id fails, whereas the check
  // of bless looks at the leading bytes only.
  EXPECT_EQ(SaveElement(&action), expected);
  // Loads the bytes built by hand and not the saved ones, so reading is tested apart from writing.
  ElementPtr plain(LoadElement(expected));
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(static_cast<_TgActElement*>(plain.get())->GetClassName(), "CSpellAction");
}

}  // namespace spell_class_registry_test
