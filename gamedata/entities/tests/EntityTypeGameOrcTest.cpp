// The entity-type section inside a whole "Game.orc", read and written
// through the game-data tables in both archive forms.
#include <gtest/gtest.h>

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/tests/GameOrcTestSupport.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

constexpr DWORD kAllLoadFlags = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES | GAMEDATA_LOAD_ACTION_TREES;

// Gives the game data an empty entity-type table plus two damage resistances and four resource
// entries with ids 1 to 4. The returned pointer is borrowed, since the game data owns the table;
// the cast would give null for a table of another class.
CEntityTypeTable* Install(CGameDataTables& tables) {
  tables.Reset(kAllLoadFlags);
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.m_DamageResistances.Resize(2);
  for (DWORD id = 1; id <= 4; ++id) tables.m_FirstRDrFpList.Add(SRDrFpItem{CXxxString("Resource"), id, id});
  return dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
}

TEST(EntityTypeGameOrc, SectionTravelsThroughBinaryAndXmlUnchanged) {
  CGameDataTables source;
  CEntityTypeTable* table = Install(source);
  CGameDataShellTables lists(&source, 4);
  SShellFixture f;
  f.pTables = &lists;
  f.pTypes = table;
  f.tables.m_dwLoadFlags = kAllLoadFlags;
  table->Weapons().push_back(std::make_unique<WeaponShell>());
  FillWeapon(f, *table->Weapons().back(), 40);
  // The first three records are reserved, so the first type of the table's own sits at index 3.
  table->Types().resize(kReservedEntityTypes + 1);
  FillEntityType(f, table->Types()[3], 100, 40);

  const Bytes binary = WriteTables(source);
  CGameDataTables fromBinary;
  Install(fromBinary);
  ASSERT_EQ(LoadImage(fromBinary, binary), 0u);
  // The XML is written from the copy that came out of the binary, so a loss in either form carries
  // on into the last comparison.
  const Bytes xml = WriteTables(fromBinary, true);
  EXPECT_NE(AsText(xml).find("<EntityTypes pid=\"17301504\">"), std::string::npos);
  EXPECT_NE(AsText(xml).find("<szName nid=\"2000\" value=\"Archer\"/>"), std::string::npos);
  CGameDataTables fromXml;
  Install(fromXml);
  ASSERT_EQ(LoadImage(fromXml, xml, true), 0u);
  EXPECT_TRUE(WriteTables(fromXml) == binary);

  auto* loaded = dynamic_cast<CEntityTypeTable*>(fromXml.GetEntityTypes());
  ASSERT_EQ(loaded->GetCount(), kReservedEntityTypes + 1);
  const SEntityType& t = loaded->Types()[3];
  EXPECT_STREQ(t.szName, "Archer");
  EXPECT_STREQ(fromXml.GetObjectPath(t.vsDefault.items[0].iW3ObjectIndex), "units\\knight.w3o");
  EXPECT_STREQ(fromXml.GetTexturePath(t.SelectShell->iIcon), "icons\\archer.tga");
  EXPECT_EQ(t.OnBuildShell->resources.af[1], 40.0f);
  // The attack entry must point at the weapon held by this same loaded table, not at a copy or at
  // one in the source.
  EXPECT_EQ(t.AttackShell->weapons[0].pWeapon, loaded->FindWeaponByUniqueId(40));
}

TEST(EntityTypeGameOrc, DamagedSectionLeavesTheInstalledTableAsItWas) {
  CGameDataTables source;
  CEntityTypeTable* table = Install(source);
  table->Types().resize(kReservedEntityTypes + 2);
  table->Types()[3].szName = "Kept";
  const Bytes good = WriteTables(source);

  CGameDataTables target;
  CEntityTypeTable* installed = Install(target);
  ASSERT_EQ(LoadImage(target, good), 0u);
  // The pointer is fetched again after each load, so the checks look at the table the game data
  // holds now.
  installed = dynamic_cast<CEntityTypeTable*>(target.GetEntityTypes());
  ASSERT_EQ(installed->GetCount(), kReservedEntityTypes + 2);

  // The same file with the entity-type count raised past its records.
  std::string text = AsText(good);
  Bytes damaged = good;
  // The pattern is the count element: its second and third bytes are 0x03E8, the id 1000, and its
  // last four are the count 2, low byte first. The length 8 is passed because a string built from
  // the literal alone would end at the first zero byte, after five characters.
  const std::string count = std::string("\x04\xE8\x03\x04\x02\x00\x00\x00", 8);
  const size_t at = text.find(count);
  ASSERT_NE(at, std::string::npos);
  // Bytes 4 to 7 become FF FF FF 7F, a count of 2147483647, while two records follow.
  damaged[at + 4] = 0xFF;
  damaged[at + 5] = 0xFF;
  damaged[at + 6] = 0xFF;
  damaged[at + 7] = 0x7F;
  EXPECT_EQ(LoadImage(target, damaged), XXX_E_BADFORMAT);
  installed = dynamic_cast<CEntityTypeTable*>(target.GetEntityTypes());
  EXPECT_EQ(installed->GetCount(), kReservedEntityTypes + 2);
  EXPECT_STREQ(installed->Types()[3].szName, "Kept");
}

}  // namespace
