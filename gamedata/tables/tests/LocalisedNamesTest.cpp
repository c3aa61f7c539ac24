/*
 * Checks how entity types and weapon shells get their displayed names and tooltips: from a text
 * table under a key built of kind, identifier and field, or else from their own data. SetUp fills
 * m_table anew for each test, the functions under test write the strLocalised fields, and the
 * tests read those back. One test passes an empty table instead, so that only the fallback can
 * supply the texts.
 */
#include <gtest/gtest.h>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/LocalisedNames.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"

namespace {

class LocalisedNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    Translate("EntityType.7.Name", "Knight");
    Translate("EntityType.7.Tooltip", "A knight");
    Translate("EntityType.8.Name", "Tower");
    Translate("EntityType.9.Name", "Wall");
    Translate("WeaponShell.3.Name", "Sword");
    Translate("WeaponShell.3.Tooltip", "Cuts");
    Translate("WeaponShell.4.Name", "Bow");
    Translate("EntityType.4294967295.Name", "Highest");
  }
  void Translate(const char* key, const char* text) {
    STextEntry entry;
    entry.text = text;
    // Both fields get the same text, so the tests hold whichever of the two a lookup reads.
    entry.translation = text;
    m_table.SetEntry(key, entry);
  }

  CTextTable m_table;
};

// The identifier must not pass through a signed type: 0x80000000 would then be written as
// -2147483648, and 0xFFFFFFFF as -1, which misses the "Highest" entry. Identifier 5 has no entry
// and gives the caller's default.
TEST_F(LocalisedNamesTest, KeysWriteTheIdentifierUnsigned) {
  EXPECT_STREQ(XxxLocalisedKey("EntityType", 7, "Name").GetText(), "EntityType.7.Name");
  EXPECT_STREQ(XxxLocalisedKey("EntityItemType", 0x80000000u, "Name").GetText(), "EntityItemType.2147483648.Name");
  EXPECT_STREQ(XxxLookupLocalised(m_table, "EntityType", 0xFFFFFFFFu, "Name", "x").GetText(), "Highest");
  EXPECT_STREQ(XxxLookupLocalised(m_table, "EntityType", 5, "Name", "own").GetText(), "own");
}

TEST_F(LocalisedNamesTest, EntityTypesAreLocalisedByTheirKind) {
  SEntityType types[4];
  types[0].etiIndex.dwUniqueId = 7;  // has a select shell
  types[0].SelectShell = std::make_unique<SelectShell>();
  types[0].szName = "knight";
  types[0].szShowName = "Sir";
  types[0].strTooltip = "own tip";
  types[1].etiIndex.dwUniqueId = 8;  // cType 8, empty tooltip
  types[1].cType = 8;
  types[1].szName = "tower";
  // Neither the table nor strTooltip has a tooltip for type 8, so the earlier value has to
  // survive. types[3] is not looked up, and there the empty strTooltip does overwrite "old".
  types[1].strLocalisedTooltip = "untouched";
  types[2].etiIndex.dwUniqueId = 9;  // buildable
  types[2].dwFlags2 = 0x200;
  types[2].szName = "wall";
  types[3].etiIndex.dwUniqueId = 7;  // none of the three: keeps its texts
  types[3].szName = "plain";
  types[3].strLocalisedTooltip = "old";
  XxxLocaliseEntityTypes(m_table, types, 4);
  EXPECT_STREQ(types[0].strLocalisedName.GetText(), "Knight");
  EXPECT_STREQ(types[0].strLocalisedTooltip.GetText(), "A knight");
  EXPECT_STREQ(types[1].strLocalisedName.GetText(), "Tower");
  EXPECT_STREQ(types[1].strLocalisedTooltip.GetText(), "untouched");
  EXPECT_STREQ(types[2].strLocalisedName.GetText(), "Wall");
  EXPECT_STREQ(types[3].strLocalisedName.GetText(), "plain");
  EXPECT_STREQ(types[3].strLocalisedTooltip.GetText(), "");
}

TEST_F(LocalisedNamesTest, EmptyTableGivesTheDataTextsShowNameFirst) {
  CTextTable empty;
  SEntityType type;
  type.etiIndex.dwUniqueId = 7;
  type.cType = 8;
  type.szName = "knight";
  type.szShowName = "Sir Knight";
  type.strTooltip = "tip";
  XxxLocaliseEntityTypes(empty, &type, 1);
  EXPECT_STREQ(type.strLocalisedName.GetText(), "Sir Knight");
  EXPECT_STREQ(type.strLocalisedTooltip.GetText(), "tip");
}

TEST_F(LocalisedNamesTest, WeaponShellsWithoutButtonImageKeepTheirNames) {
  WeaponShell sword;
  sword.dwUniqueId = 3;
  sword.szName = "sword";
  sword.strTooltip = "tip";
  // The image index is what lets the sword use the table. The bow sets none and keeps "bow",
  // although the table holds "Bow" for identifier 4.
  sword.Client.EntityCommandButton.iImageIndexNormal = 5;
  WeaponShell bow;
  bow.dwUniqueId = 4;
  bow.szName = "bow";
  bow.strTooltip = "bow tip";
  // The null in the middle must be stepped over without ending the loop: the bow behind it still
  // gets its texts.
  WeaponShell* shells[] = {&sword, nullptr, &bow};
  XxxLocaliseWeaponShells(m_table, shells, 3);
  EXPECT_STREQ(sword.strLocalisedName.GetText(), "Sword");
  EXPECT_STREQ(sword.strLocalisedTooltip.GetText(), "Cuts");
  EXPECT_STREQ(bow.strLocalisedName.GetText(), "bow");
  EXPECT_STREQ(bow.strLocalisedTooltip.GetText(), "bow tip");
}

}  // namespace
