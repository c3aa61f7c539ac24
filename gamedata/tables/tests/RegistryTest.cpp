// The command-button and weapon-animation registries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/tables/WeaponAnimRegistry.h"

namespace {

// A weapon with its button and one animation item per given identifier.
std::unique_ptr<WeaponShell> MakeWeapon(const char* pszName, DWORD dwButtonId, std::vector<DWORD> animIds,
                                        DWORD dwFlags = 0) {
  // The button and animation values are derived from the identifiers, so that a mixed-up record
  // shows: button 101 gets position 5 and image 4, button 102 gets position 6 and image 5. The + 1
  // keeps the image index from being 0. Each item has two sub-items, of which only the second is
  // given an object index.
  auto weapon = std::make_unique<WeaponShell>();
  weapon->szName = pszName;
  weapon->dwFlags = dwFlags;
  weapon->Client.EntityCommandButton.dwUniqueId = dwButtonId;
  weapon->Client.EntityCommandButton.iPosition = static_cast<LONG>(dwButtonId % 16);
  weapon->Client.EntityCommandButton.iImageIndexNormal = static_cast<LONG>(dwButtonId % 7) + 1;
  for (DWORD id : animIds) {
    SVisualItem item;
    item.dwUniqueId = id;
    item.iAnimIndex = static_cast<LONG>(id % 5);
    item.strAnimName = "Swing";
    item.iW3ObjectIndex = 3;
    item.fChance = 0.5f;
    item.subItems.resize(2);
    item.subItems[1].iW3ObjectIndex = 9;
    weapon->Client.VisualShell.items.push_back(item);
  }
  return weapon;
}

struct RegistryTest : ::testing::Test {
  // Owns the weapon shells, while the knight's attack shell only points at them. It is declared
  // before the knight and so destroyed after it.
  std::vector<std::unique_ptr<WeaponShell>> weapons;
  SEntityType knight;
  CCommandButtonRegistry buttons;
  CWeaponAnimationRegistry anims;

  // Knight of Humans with Sword (two animations) and Bow (one), and a
  // select shell with icon 12.
  RegistryTest() {
    knight.szShowName = "Knight";
    knight.strGroupName = "Humans";
    knight.cType = 1;
    // The second number is the one the select button is registered under; the tests find it with
    // Find(500).
    knight.etiIndex = {5, 500};
    knight.AttackShell = std::make_unique<AttackShell>();
    knight.SelectShell = std::make_unique<SelectShell>();
    knight.SelectShell->iIcon = 12;
    AddWeapon(MakeWeapon("Sword", 101, {201, 202}));
    AddWeapon(MakeWeapon("Bow", 102, {203}));
  }
  void AddWeapon(std::unique_ptr<WeaponShell> weapon) {
    knight.AttackShell->weapons.emplace_back();
    // The address has to be taken before the move below, which leaves weapon null. Moving the
    // unique_ptr, or growing the vector, does not move the shell itself.
    knight.AttackShell->weapons.back().pWeapon = weapon.get();
    weapons.push_back(std::move(weapon));
  }
  void RegisterBoth(const SEntityType& type) {
    buttons.RegisterEntityType(type);
    anims.RegisterEntityType(type);
  }
  // Lists the names in the order of registration, which the tests compare as well. Works for both
  // registries, since their records share the two name fields.
  template <class Registry>
  static std::vector<std::string> Paths(const Registry& r, bool bShort) {
    std::vector<std::string> out;
    for (const auto* record : r.GetRecords()) out.emplace_back(bShort ? record->strShortName : record->strPath);
    return out;
  }
};

using Names = std::vector<std::string>;

// The two kinds of animation name count differently. The number in the path starts again with each
// weapon (Sword 1 and 2, Bow 1), while the one in the short name runs on through the type's
// weapons (1, 2, 3), because that name leaves the weapon out. Button names need no number.
TEST_F(RegistryTest, KnightNamesFollowGroupTypeKindAndWeapon) {
  RegisterBoth(knight);
  EXPECT_EQ(Paths(anims, false),
            (Names{"Humans\\Knight\\Attack\\Sword\\1", "Humans\\Knight\\Attack\\Sword\\2", "Humans\\Knight\\Attack\\Bow\\1"}));
  EXPECT_EQ(Paths(anims, true), (Names{"Knight\\Attack\\1", "Knight\\Attack\\2", "Knight\\Attack\\3"}));
  EXPECT_EQ(Paths(buttons, false),
            (Names{"Humans\\Knight\\Attack\\Sword", "Humans\\Knight\\Attack\\Bow", "Humans\\Knight\\Select"}));
  EXPECT_EQ(Paths(buttons, true), (Names{"Knight\\Sword", "Knight\\Bow", "Knight\\Select"}));
}

TEST_F(RegistryTest, EntriesCopyTheRecordsAndAreFoundByIdentifier) {
  RegisterBoth(knight);
  const SCommandButtonEntry* bow = buttons.Find(102);
  ASSERT_NE(bow, nullptr);
  const SEntityCommandButton& source = weapons[1]->Client.EntityCommandButton;
  EXPECT_EQ(bow->iPosition, source.iPosition);
  EXPECT_EQ(bow->iImageIndexNormal, source.iImageIndexNormal);
  EXPECT_EQ(bow->pImage, nullptr);

  // The select button has no record in a weapon: its image comes from SelectShell->iIcon, here 12,
  // and its position is 0.
  const SCommandButtonEntry* select = buttons.Find(500);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->iPosition, 0);
  EXPECT_EQ(select->iImageIndexNormal, 12);

  const SWeaponAnimationEntry* second = anims.Find(202);
  ASSERT_NE(second, nullptr);
  const SVisualItem& item = weapons[0]->Client.VisualShell.items[1];
  EXPECT_EQ(second->iAnimIndex, item.iAnimIndex);
  EXPECT_STREQ(second->strAnimName, "Swing");
  EXPECT_EQ(second->fChance, 0.5f);
  ASSERT_EQ(second->subItems.size(), 2u);
  EXPECT_EQ(second->subItems[1].iW3ObjectIndex, 9);
  // A copy: changing the source leaves the entry.
  weapons[0]->Client.VisualShell.items[1].subItems.clear();
  EXPECT_EQ(anims.Find(202)->subItems.size(), 2u);

  EXPECT_EQ(buttons.Find(999), nullptr);
  // 101 is the Sword's button, so it is known to the other registry only; the two do not share
  // their identifiers.
  EXPECT_EQ(anims.Find(101), nullptr);
}

// The knight keeps its weapons and select shell here, so cType alone must stop the registration.
// Entries and record array are both checked, as they are counted apart.
TEST_F(RegistryTest, TypesOfKindThreeRegisterNothing) {
  knight.cType = 3;
  RegisterBoth(knight);
  EXPECT_EQ(buttons.GetCount(), 0);
  EXPECT_EQ(anims.GetCount(), 0);
  EXPECT_EQ(buttons.GetRecords().GetCount(), 0);
}

// Locking the Sword drops its button and both its animations, yet the Bow and the select button
// still register. The Bow's animation is then number 1 in the short name, where it is 3 with the
// Sword unlocked.
TEST_F(RegistryTest, LockedWeaponRegistersNeitherButtonNorAnimations) {
  weapons[0]->dwFlags = kWeaponLocked;
  RegisterBoth(knight);
  EXPECT_EQ(buttons.Find(101), nullptr);
  EXPECT_EQ(anims.Find(201), nullptr);
  EXPECT_EQ(anims.Find(202), nullptr);
  // The counter of short names counts registered items only.
  EXPECT_EQ(Paths(anims, true), (Names{"Knight\\Attack\\1"}));
  EXPECT_EQ(Paths(buttons, false), (Names{"Humans\\Knight\\Attack\\Bow", "Humans\\Knight\\Select"}));
}

TEST_F(RegistryTest, UnnamedWeaponButtonIsNamedByItsKind) {
  // Without a weapon name the path ends at the kind, with no trailing backslash, and the short
  // name takes the kind in the weapon's place.
  weapons[1]->szName = "";
  RegisterBoth(knight);
  EXPECT_STREQ(buttons.Find(102)->strShortName, "Knight\\Attack");
  EXPECT_STREQ(buttons.Find(102)->strPath, "Humans\\Knight\\Attack");
}

TEST_F(RegistryTest, TypeWithoutShellsRegistersOnlyWhatItHas) {
  // The attack shell is now null, so registering must pass over it and still reach the select
  // shell.
  knight.AttackShell.reset();
  RegisterBoth(knight);
  EXPECT_EQ(anims.GetCount(), 0);
  EXPECT_EQ(Paths(buttons, false), (Names{"Humans\\Knight\\Select"}));
}

// Entries are unique by identifier, but the array gains an element with each registration. The
// knight brings buttons 101, 102 and 500, and the archer, who has no select shell, brings 102
// again: three entries, four elements. Elements 1 and 3 are the same pointer, so both show the
// archer's data.
TEST_F(RegistryTest, RepeatedIdentifierReplacesRecordAndStandsTwiceInArray) {
  RegisterBoth(knight);
  SEntityType archer;
  archer.szShowName = "Archer";
  archer.strGroupName = "Elves";
  archer.etiIndex = {6, 600};
  archer.AttackShell = std::make_unique<AttackShell>();
  archer.AttackShell->weapons.emplace_back();
  auto bow = MakeWeapon("Longbow", 102, {203});
  // Differs from the 6 that MakeWeapon derives from 102, so the later check can tell the replaced
  // entry from the knight's.
  bow->Client.EntityCommandButton.iPosition = 9;
  archer.AttackShell->weapons.back().pWeapon = bow.get();
  RegisterBoth(archer);

  EXPECT_EQ(buttons.GetCount(), 3);
  ASSERT_EQ(buttons.GetRecords().GetCount(), 4);
  EXPECT_EQ(buttons.GetRecords()[1], buttons.GetRecords()[3]);
  EXPECT_STREQ(buttons.Find(102)->strPath, "Elves\\Archer\\Attack\\Longbow");
  EXPECT_EQ(buttons.Find(102)->iPosition, 9);

  ASSERT_EQ(anims.GetRecords().GetCount(), 4);
  EXPECT_EQ(anims.GetRecords()[2], anims.GetRecords()[3]);
  // The number in the short name starts again at 1 for each entity type.
  EXPECT_STREQ(anims.Find(203)->strShortName, "Archer\\Attack\\1");
}

TEST_F(RegistryTest, ClearEmptiesEntriesAndArrayAndAllowsRefill) {
  RegisterBoth(knight);
  buttons.Clear();
  anims.Clear();
  EXPECT_EQ(buttons.Find(101), nullptr);
  EXPECT_EQ(anims.GetRecords().GetCount(), 0);
  RegisterBoth(knight);
  // Three and not six: the array starts again from empty after Clear, and the identifiers seen
  // before are accepted once more.
  EXPECT_EQ(buttons.GetRecords().GetCount(), 3);
  EXPECT_EQ(anims.GetCount(), 3);
}

}  // namespace
