/*
 * Writes entity-type sections to memory and reads them back, checking the table, its records, its
 * registries and the result code for damaged input. A section comes either from a filled
 * CEntityTypeTable or from a lambda that writes the elements by hand, and both kinds go through
 * ReadSection, which turns exceptions into result codes. The fixture's SShellFixture serves writer
 * and reader alike, so names and load flags kept there are shared by both sides. The tests of the
 * level-up and buildable passes skip the archive and fill the records directly.
 */
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

constexpr int kDamageTypes = 2;

// Gives the offset of the first mismatch with up to 120 characters of both strings around it, for
// failure messages. If one string is a prefix of the other, the offset is the length of the
// shorter one.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The test keeps the unsigned subtraction from wrapping near the start. A mismatch at 75 shows
  // text from 15 on, one at 20 shows it from 0. The start never passes i, so substr stays within
  // both strings.
  const size_t from = i > 60 ? i - 60 : 0;
  return "at " + std::to_string(i) + ": ..." + a.substr(from, 120) + " / ..." + b.substr(from, 120);
}

class EntityTypeTableTest : public ::testing::Test {
 protected:
  SShellFixture f;

  // A table of two weapons and two full types (unique ids 100 and 200).
  void FillTable() {
    // Weapon ids 40 and 41 are the ones the two types below are filled with, one weapon for each
    // type.
    for (DWORD id : {40u, 41u}) {
      f.types.Weapons().push_back(std::make_unique<WeaponShell>());
      FillWeapon(f, *f.types.Weapons().back(), id);
    }
    f.types.Types().resize(kReservedEntityTypes + 2);
    FillEntityType(f, f.types.Types()[3], 100, 40);
    FillEntityType(f, f.types.Types()[4], 200, 41);
    // Editor values that are written but not read back; a test that compares bytes has to set 7
    // and 9 again on the copy.
    f.types.iTopIndex = 7;
    f.types.iCursorY = 9;
  }

  std::string WriteSection(EArchiveForm form, CEntityTypeTable& table) {
    return f.Write(form, [&](SShellArchive& ar) { table.WriteKeyed(ar, kEntityTypesSectionId, kDamageTypes); });
  }

  // Returns the table's own result code, or the code of an exception thrown on the way. A throw
  // after the table has returned replaces the table's code, so damage behind the section still
  // counts as a failure.
  DWORD ReadSection(EArchiveForm form, const std::string& data, CEntityTypeTable& table) {
    // This start value stays when the stream opens with another id, so a section that was never
    // read cannot pass for XXX_OK.
    DWORD result = 0xFFFFFFFFu;
    try {
      f.Read(form, data, [&](SShellArchive& ar) {
        if (ar.Ar().ReadNextId() != kEntityTypesSectionId) return;
        result = table.Read(ar, kDamageTypes);
      });
    } catch (CXxxException& e) {
      // The archive around the section is damaged too.
      result = e.GetCode();
    }
    return result;
  }

  // The body of a section written by hand.
  DWORD ReadBody(const std::function<void(SShellArchive&)>& body, CEntityTypeTable& table,
                 EArchiveForm form = EArchiveForm::kBinary) {
    // Only the block around the section is supplied here. The body writes the count and the
    // records itself, which lets a test leave them out, repeat them or put them in the wrong
    // order.
    const std::string data = f.Write(form, [&](SShellArchive& ar) {
      ar.Ar().BeginBlock(kEntityTypesSectionId, "EntityTypes");
      body(ar);
      ar.Ar().EndBlock();
    });
    return ReadSection(form, data, table);
  }

  // A section of one type with no general values and the given blocks.
  DWORD ReadOneType(CEntityTypeTable& table, const std::function<void(IPropertyArchive&)>& blocks) {
    return ReadBody(
        [&](SShellArchive& ar) {
          // The count leaves out the reserved records, so this single type lands at index 3.
          ar.Ar().WriteInt32(1000, "iNumEntityTypes", 1);
          WriteType(ar, [](IPropertyArchive&) {}, blocks);
        },
        table);
  }

  // Writes one record: general runs inside the GeneralShell block, rest after it but still inside
  // the record. It is static so that lambdas that capture nothing can call it.
  static void WriteType(SShellArchive& ar, const std::function<void(IPropertyArchive&)>& general,
                        const std::function<void(IPropertyArchive&)>& rest = nullptr) {
    IPropertyArchive& a = ar.Ar();
    a.BeginBlock(5000, "EntityType");
    a.BeginBlock(1000, "GeneralShell");
    general(a);
    a.EndBlock();
    if (rest) rest(a);
    a.EndBlock();
  }
};

// The output of one cycle is the input of the next, so a value that shifts a little with each pass
// would show up as well as one that is lost at once.
TEST_F(EntityTypeTableTest, AnyNumberOfWriteReadCyclesKeepsTheTable) {
  FillTable();
  for (EArchiveForm form : {EArchiveForm::kBinary, EArchiveForm::kXml}) {
    std::string data = WriteSection(form, f.types);
    for (int cycle = 0; cycle < 3; ++cycle) {
      CEntityTypeTable copy;
      ASSERT_EQ(ReadSection(form, data, copy), XXX_OK) << FormName(form);
      ASSERT_EQ(copy.GetCount(), kReservedEntityTypes + 2) << FormName(form) << " cycle " << cycle;
      EXPECT_EQ(copy.Weapons().size(), 2u);
      EXPECT_EQ(copy.iTopIndex, 0) << "the editor values are not read back";
      // The copy starts with 0 in both fields. Without these two lines its section would differ
      // from the first one even if all types were kept.
      copy.iTopIndex = 7;
      copy.iCursorY = 9;
      const std::string again = WriteSection(form, copy);
      EXPECT_TRUE(again == data) << FormName(form) << " cycle " << cycle << ": " << FirstDifference(again, data);
      data = again;
    }
  }
}

// Looks at the values behind the byte comparison: a field that both the writer and the reader
// forgot would still give equal bytes.
TEST_F(EntityTypeTableTest, ReadTypesKeepEveryShellAndResolveTheirWeapons) {
  FillTable();
  CEntityTypeTable copy;
  ASSERT_EQ(ReadSection(EArchiveForm::kBinary, WriteSection(EArchiveForm::kBinary, f.types), copy), XXX_OK);
  for (int i = 0; i < kReservedEntityTypes; ++i) {
    // The reserved records are not in the section. The reader makes them with their defaults, such
    // as a night light radius of 4.
    const SEntityType& reserved = copy.Types()[static_cast<size_t>(i)];
    EXPECT_TRUE(reserved.szName.IsEmpty());
    EXPECT_EQ(reserved.AttackShell, nullptr);
    EXPECT_EQ(reserved.fNightLightRadius, 4.0f);
  }
  const SEntityType& t = copy.Types()[3];
  EXPECT_STREQ(t.szName, "Archer");
  // The general shell stores just the unique id of etiIndex. The index comes from the place of the
  // record in the table, 3 for the first type read and 4 for the second.
  EXPECT_EQ(t.etiIndex, (SEntityTypeRef{3, 100}));
  EXPECT_EQ(copy.Types()[4].etiIndex, (SEntityTypeRef{4, 200}));
  EXPECT_EQ(t.fP.Hp, 50.0f);
  EXPECT_EQ(t.VisualObject.afScale[1], 3.0f);
  EXPECT_EQ(t.VisualObject.afCorrect[2], 0.125f);
  EXPECT_STREQ(f.tables.GetImageName(t.iHeadImage), "heads\\h.tga");
  EXPECT_EQ(t.dwMinimapColor, 0u) << "a colour of 0 survives";
  EXPECT_EQ(t.adwInTileset, (std::vector<DWORD>{6611390, 2}));
  EXPECT_EQ(t.bDwFlagsBit25, 1);
  EXPECT_STREQ(t.strShowNameCopy, "Bow Archer");
  ASSERT_EQ(t.onDamage.resistances.size(), 2u);
  EXPECT_EQ(t.onDamage.resistances[1].fArmour, 2.0f);
  ASSERT_NE(t.AttackShell, nullptr);
  ASSERT_EQ(t.AttackShell->weapons.size(), 1u);
  // The file names the weapon by id and the reader turns that into a pointer into the table's
  // weapon list. The entry does not own it, so the weapon must outlive the entry.
  EXPECT_EQ(t.AttackShell->weapons[0].pWeapon, copy.FindWeaponByUniqueId(40));
  EXPECT_FALSE(t.AttackShell->weapons[0].OwnsWeapon());
  EXPECT_EQ(copy.Types()[4].AttackShell->weapons[0].pWeapon, copy.FindWeaponByUniqueId(41));
  EXPECT_NE(t.SquareBaseShell, nullptr);
  EXPECT_NE(t.EntityItemType, nullptr);
  EXPECT_EQ(t.RandomEntityTypeShell, nullptr);
  EXPECT_STREQ(copy.GetActionChainText(t.pTgActionChain.iIndex), "#1000000 10");
  // The result points at the record inside the table, not at a copy, and an unknown id gives null.
  EXPECT_EQ(copy.FindByUniqueId(200), &copy.Types()[4]);
  EXPECT_EQ(copy.FindByUniqueId(300), nullptr);
}

// An empty table has nothing to store, so its count is 0, yet reading it back still yields the
// three reserved records. Writing that copy gives the same bytes, so the reserved records are not
// counted as types.
TEST_F(EntityTypeTableTest, EmptyTableAndZeroCountGiveTheThreeReservedRecords) {
  CEntityTypeTable empty;
  const std::string data = WriteSection(EArchiveForm::kBinary, empty);
  CEntityTypeTable copy;
  ASSERT_EQ(ReadSection(EArchiveForm::kBinary, data, copy), XXX_OK);
  EXPECT_EQ(copy.GetCount(), kReservedEntityTypes);
  EXPECT_EQ(WriteSection(EArchiveForm::kBinary, copy), data);
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { empty.WriteKeyed(ar, kEntityTypesSectionId, 0); }),
            "EntityTypes{iNumEntityTypes EditorAfter{iTopIndex iCursorY}}");
}

// Three records check rules that depend on which elements are present and in what order they come.
// They land at index 3, 4 and 5.
TEST_F(EntityTypeTableTest, GeneralValuesFollowTheirReadingRules) {
  CEntityTypeTable table;
  ASSERT_EQ(ReadBody(
                [&](SShellArchive& ar) {
                  ar.Ar().WriteInt32(1000, "iNumEntityTypes", 3);
                  WriteType(ar, [](IPropertyArchive& a) {
                    a.WriteString(2000, "szName", "Plain");
                    a.WriteUInt32(13000, "dwRaceUniqueId", 5);
                    a.BeginBlock(9000, "fP");
                    // Hp comes before MaxHp here: reading MaxHp caps the value already held, so
                    // 100 becomes 80.
                    a.WriteFloat(1000, "Hp", 100);
                    a.WriteFloat(2000, "MaxHp", 80);
                    a.EndBlock();
                  });
                  WriteType(ar, [](IPropertyArchive& a) {
                    a.BeginBlock(9000, "fP");
                    // With MaxHp first there is no later cap, and Hp stays at 100 above its
                    // maximum. Mana again comes before its maximum, so 9 is cut to 4.
                    a.WriteFloat(2000, "MaxHp", 80);
                    a.WriteFloat(1000, "Hp", 100);
                    a.WriteFloat(3000, "Mana", 9);
                    a.WriteFloat(4000, "MaxMana", 4);
                    a.EndBlock();
                    // A drawing race given in the file is kept. The first record gives only
                    // dwRaceUniqueId 5, and its drawing race takes that value.
                    a.WriteUInt32(13010, "dwDrawRaceUniqueId", 6);
                  });
                  // A select shell that names no type refers to its own.
                  WriteType(
                      ar,
                      [](IPropertyArchive& a) {
                        // The id 77 is read before the select shell, and the empty shell then ends
                        // up referring to index 5 and id 77.
                        a.BeginBlock(5000, "etiIndex");
                        a.WriteUInt32(1000, "dwUniqueId", 77);
                        a.EndBlock();
                      },
                      [](IPropertyArchive& a) {
                        a.BeginBlock(21000, "SelectShell");
                        a.EndBlock();
                      });
                },
                table),
            XXX_OK);
  const SEntityType& a = table.Types()[3];
  // No szShowName was written, so the name stands in for it.
  EXPECT_STREQ(a.szShowName, "Plain");
  EXPECT_EQ(a.fP.Hp, 80.0f);
  EXPECT_EQ(a.fP.MaxHp, 80.0f);
  EXPECT_EQ(a.dwDrawRaceUniqueId, 5u);
  const SEntityType& b = table.Types()[4];
  EXPECT_EQ(b.fP.Hp, 100.0f);
  EXPECT_EQ(b.fP.Mana, 4.0f);
  EXPECT_EQ(b.dwDrawRaceUniqueId, 6u);
  ASSERT_NE(table.Types()[5].SelectShell, nullptr);
  EXPECT_EQ(table.Types()[5].SelectShell->etiSelect, (SEntityTypeRef{5, 77}));
}

// Compares key lists instead of values, so both the set of elements and their order are fixed. The
// fP block is written even when it is empty.
TEST_F(EntityTypeTableTest, WriterLeavesDefaultsOutButAlwaysWritesNameIdentityAndHitPoints) {
  SEntityType t;
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { t.WriteGeneralShellKeyed(ar); }),
            "szName etiIndex{dwUniqueId} fP{} etiLevelUp{dwUniqueId}");
  // A level-up id of 0 is not the mark for "no type" and is written, as the first key list shows.
  // This constant is the mark, and it makes the block disappear from the second list.
  t.etiLevelUp.dwUniqueId = kNoEntityTypeId;
  t.fEntityHeight = 2.5f;
  t.szShowName = "Shown";
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { t.WriteGeneralShellKeyed(ar); }),
            "fEntityHeight szName szShowName etiIndex{dwUniqueId} fP{}");
  // A whole record also keeps the blocks of its visual sets when they are empty, while shells that
  // are null leave no key.
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { f.types.WriteEntityTypeKeyed(ar, t, 0); }),
            "GeneralShell{fEntityHeight szName szShowName etiIndex{dwUniqueId} fP{}} VisualObject{Correct{}} "
            "vsDefault{} vsHead{} vsSummon{} vsLiving{}");
}

// One body is read three times, with a different reader setting or load flag each time. The
// skipped blocks must be passed over cleanly, or the elements behind them would be lost and the
// result would not be XXX_OK.
TEST_F(EntityTypeTableTest, GameReaderSkipsRandomTypeShellsAndEditorReaderSkipsGameShells) {
  auto body = [&](SShellArchive& ar) {
    ar.Ar().WriteInt32(1000, "iNumEntityTypes", 1);
    WriteType(
        ar, [](IPropertyArchive& a) { a.WriteString(2000, "szName", "Random"); },
        [](IPropertyArchive& a) {
          a.BeginBlock(28000, "RandomEntityTypeShell");
          // The count alone makes the item: no item block follows, and the editor reader still
          // ends up with one entry.
          a.WriteUInt16(1000, "wNumItems", 1);
          a.EndBlock();
          a.BeginBlock(17000, "MoveShell");
          a.EndBlock();
          a.WriteString(33000, "pTgActionChain", "#1000000 0");
        });
  };
  CEntityTypeTable game;
  ASSERT_EQ(ReadBody(body, game), XXX_OK);
  EXPECT_EQ(game.Types()[3].RandomEntityTypeShell, nullptr);
  EXPECT_NE(game.Types()[3].MoveShell, nullptr);
  EXPECT_NE(game.Types()[3].pTgActionChain.iIndex, 0);
  CEntityTypeTable editor;
  // This must be set before the read, since it decides which shells are created. The editor reader
  // also leaves the action chain at index 0.
  editor.m_bEditorReader = true;
  ASSERT_EQ(ReadBody(body, editor), XXX_OK);
  ASSERT_NE(editor.Types()[3].RandomEntityTypeShell, nullptr);
  EXPECT_EQ(editor.Types()[3].RandomEntityTypeShell->items.size(), 1u);
  EXPECT_EQ(editor.Types()[3].MoveShell, nullptr);
  EXPECT_EQ(editor.Types()[3].pTgActionChain.iIndex, 0);
  // Without the chain flag the chain is skipped.
  f.tables.m_dwLoadFlags = kLoadEntityTypes;
  // The load flags belong to the fixture's tables, not to the entity-type table, so a new table is
  // enough to see their effect.
  CEntityTypeTable plain;
  ASSERT_EQ(ReadBody(body, plain), XXX_OK);
  EXPECT_EQ(plain.Types()[3].pTgActionChain.iIndex, 0);
}

// A repeated block adds to the shell that the first one created. The two slot groups are both
// kept, and the attributes 1 and 4 are combined into 5; replacing the shell would leave one group
// and the value 4.
TEST_F(EntityTypeTableTest, TwoSlotShellBlocksFillOneShell) {
  CEntityTypeTable table;
  ASSERT_EQ(ReadOneType(table,
                        [](IPropertyArchive& a) {
                          for (DWORD list : {5u, 6u}) {
                            a.BeginBlock(22500, "SlotShell");
                            a.BeginBlock(20, "SlotGroup");
                            a.WriteUInt32(20, "dwSlotObjectListUniqueId", list);
                            a.EndBlock();
                            a.EndBlock();
                            a.BeginBlock(23000, "SquareBaseShell");
                            a.WriteUInt32(40, "flAttribs", list == 5 ? 1 : 4);
                            a.EndBlock();
                          }
                        }),
            XXX_OK);
  ASSERT_NE(table.Types()[3].SlotShell, nullptr);
  EXPECT_EQ(table.Types()[3].SlotShell->slotGroups.size(), 2u);
  EXPECT_EQ(table.Types()[3].SquareBaseShell->flAttribs, 5u);
}

// LinkLevelUps must come to an end although records 4 and 5 level up into each other. Record 4 is
// named by both 3 and 5 and keeps the link from 5.
TEST_F(EntityTypeTableTest, LevelUpPassLinksPredecessorsAndSurvivesLoops) {
  CEntityTypeTable table;
  table.Types().resize(kReservedEntityTypes + 4);
  auto& t = table.Types();
  // Records 3 to 6 get the ids 10 to 13, so index and id can be told apart in the checks below.
  for (DWORD i = 0; i < 4; ++i) t[3 + i].etiIndex = {static_cast<LONG>(3 + i), 10 + i};
  t[3].etiLevelUp = {4, 11};  // by index and id
  t[4].etiLevelUp = {0, 12};  // by id only, as a file gives it
  t[5].etiLevelUp = {0, 11};  // back to record 4: a loop
  t[6].etiLevelUp = {2000, 999};  // a wild index and an unknown id
  table.LinkLevelUps();
  EXPECT_EQ(t[4].etiLevelUpFrom.dwUniqueId, 12u) << "last written along the loop";
  EXPECT_EQ(t[5].etiLevelUpFrom, t[4].etiIndex);
  EXPECT_EQ(t[6].etiLevelUpFrom, SEntityTypeRef{});
  // Index 2000 lies outside the seven records and must not be used to reach one; the lookup by id
  // 999 then finds nothing either.
  EXPECT_EQ(table.Resolve({2000, 999}), nullptr);
  // The reserved records hold id 0 themselves, so a reference of zeros has to be turned down
  // before it could match one of them.
  EXPECT_EQ(table.Resolve({0, 0}), nullptr);
  // Index 4 holds id 11, not 10. The id decides, and the search for 10 ends at record 3.
  EXPECT_EQ(table.Resolve({4, 10}), &t[3]) << "an index that disagrees with the id is not trusted";
}

// The plain case without a loop: 3 leads to 4 and 4 to 5. The links run backwards along the chain,
// and record 3, which no type names, keeps an empty one.
TEST_F(EntityTypeTableTest, LevelUpChainGivesEachTypeItsPredecessor) {
  CEntityTypeTable table;
  table.Types().resize(kReservedEntityTypes + 3);
  auto& t = table.Types();
  for (DWORD i = 0; i < 3; ++i) t[3 + i].etiIndex = {static_cast<LONG>(3 + i), 10 + i};
  t[3].etiLevelUp = {4, 11};
  t[4].etiLevelUp = {5, 12};
  table.LinkLevelUps();
  EXPECT_EQ(t[4].etiLevelUpFrom, t[3].etiIndex);
  EXPECT_EQ(t[5].etiLevelUpFrom, t[4].etiIndex);
  EXPECT_EQ(t[3].etiLevelUpFrom, SEntityTypeRef{});
}

// The flag goes to the types that are named in a list, not to the type that owns the list. Record
// 3 produces others but stays without the flag.
TEST_F(EntityTypeTableTest, BuildablePassFlagsTypesNamedInBuildAndProductionLists) {
  CEntityTypeTable table;
  table.Types().resize(kReservedEntityTypes + 4);
  auto& t = table.Types();
  for (DWORD i = 0; i < 4; ++i) t[3 + i].etiIndex = {static_cast<LONG>(3 + i), 10 + i};
  t[3].ProduceShell = std::make_unique<ProduceShell>();
  // Id 11 is record 4; id 555 belongs to no record and is passed over.
  t[3].ProduceShell->produceableTypes = {{Ref(11)}, {Ref(555)}};
  t[4].BuildShell = std::make_unique<BuildShell>();
  // Id 12 is record 5, so a build list and a production list set the same flag.
  t[4].BuildShell->buildableTypes = {{Ref(12)}};
  table.FlagBuildableTypes();
  EXPECT_EQ(t[3].dwFlags2 & kEntityTypeBuildable, 0u);
  EXPECT_NE(t[4].dwFlags2 & kEntityTypeBuildable, 0u);
  EXPECT_NE(t[5].dwFlags2 & kEntityTypeBuildable, 0u);
  EXPECT_EQ(t[6].dwFlags2 & kEntityTypeBuildable, 0u);
}

// The read itself fills both registries, so no further call is needed before Find. Weapon 40 shows
// up under animation id 400 and button id 405, while the locked weapon 41 must leave 410 and 415
// empty.
TEST_F(EntityTypeTableTest, ReadFillsTheRegistriesFromCarriedUnlockedWeaponsAndSelectShells) {
  FillTable();
  f.types.Weapons()[1]->dwFlags |= kWeaponLocked;
  f.types.Types()[4].cType = 0;
  CEntityTypeTable copy;
  ASSERT_EQ(ReadSection(EArchiveForm::kBinary, WriteSection(EArchiveForm::kBinary, f.types), copy), XXX_OK);
  const WeaponShell* open = copy.FindWeaponByUniqueId(40);
  ASSERT_NE(open, nullptr);

  const SWeaponAnimationEntry* anim = copy.WeaponAnimations().Find(400);
  ASSERT_NE(anim, nullptr);
  const SVisualItem& item = open->Client.VisualShell.items[0];
  EXPECT_EQ(anim->iAnimIndex, item.iAnimIndex);
  EXPECT_STREQ(anim->strAnimName, item.strAnimName);
  EXPECT_EQ(anim->subItems.size(), item.subItems.size());
  // The path is put together from the type's shown name, the weapon's name and the number of the
  // animation. The short name leaves out the weapon.
  EXPECT_STREQ(anim->strPath, "Units\\Bow Archer\\Attack\\Longbow\\1");
  EXPECT_STREQ(anim->strShortName, "Bow Archer\\Attack\\1");
  EXPECT_NE(copy.WeaponAnimations().Find(401), nullptr);

  const SCommandButtonEntry* attack = copy.CommandButtons().Find(405);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->iPosition, open->Client.EntityCommandButton.iPosition);
  EXPECT_EQ(attack->iImageIndexNormal, open->Client.EntityCommandButton.iImageIndexNormal);
  EXPECT_STREQ(attack->strPath, "Units\\Bow Archer\\Attack\\Longbow");
  const SCommandButtonEntry* select = copy.CommandButtons().Find(100);
  ASSERT_NE(select, nullptr) << "the select shell registers under the type's own id";
  EXPECT_EQ(select->iImageIndexNormal, copy.Types()[3].SelectShell->iIcon);
  EXPECT_STREQ(select->strShortName, "Bow Archer\\Select");

  EXPECT_EQ(copy.WeaponAnimations().Find(410), nullptr) << "locked weapon";
  EXPECT_EQ(copy.CommandButtons().Find(415), nullptr) << "locked weapon";

  // The registries hold copies: the records handed over leave them intact.
  std::vector<SEntityType> taken = copy.Forget();
  taken.clear();
  EXPECT_STREQ(copy.CommandButtons().Find(405)->strShortName, "Bow Archer\\Longbow");

  // A second read empties them first: types of kind 3 register nothing.
  f.types.Types()[3].cType = 3;
  // Reads into the table that was used before. Type 3 was the one that carried weapon 40, so 400,
  // 405 and its own id 100 must be gone, while type 4 still registers its select button under 200.
  ASSERT_EQ(ReadSection(EArchiveForm::kBinary, WriteSection(EArchiveForm::kBinary, f.types), copy), XXX_OK);
  EXPECT_EQ(copy.WeaponAnimations().Find(400), nullptr);
  EXPECT_EQ(copy.CommandButtons().Find(405), nullptr);
  EXPECT_EQ(copy.CommandButtons().Find(100), nullptr);
  EXPECT_NE(copy.CommandButtons().Find(200), nullptr);
}

// A weapon id that is not in the table is no error. The entry stays in the list with a null
// pWeapon, so code that walks the weapons must check the pointer.
TEST_F(EntityTypeTableTest, UnknownWeaponIdGivesAnEntryWithoutWeapon) {
  CEntityTypeTable table;
  ASSERT_EQ(ReadOneType(table,
                        [](IPropertyArchive& a) {
                          a.BeginBlock(6000, "AttackShell");
                          a.WriteUInt8(2000, "cNumWeapons", 1);
                          a.BeginBlock(30, "WeaponShellItem");
                          a.WriteUInt32(10, "dwWeaponShellUniqueId", 1234);
                          a.EndBlock();
                          a.EndBlock();
                        }),
            XXX_OK);
  ASSERT_EQ(table.Types()[3].AttackShell->weapons.size(), 1u);
  EXPECT_EQ(table.Types()[3].AttackShell->weapons[0].pWeapon, nullptr);
}

TEST_F(EntityTypeTableTest, DamagedSectionsGiveAResultCode) {
  struct Case {
    const char* name;
    std::function<void(SShellArchive&)> body;
  };
  // The count has to come first, exactly once, as a 32-bit value that is not negative and fits the
  // data, and no more types may follow than it promises. A second count is turned down even when
  // it repeats the first.
  const Case cases[] = {
      {"negative count", [](SShellArchive& ar) { ar.Ar().WriteInt32(1000, "iNumEntityTypes", -1); }},
      {"huge count", [](SShellArchive& ar) { ar.Ar().WriteInt32(1000, "iNumEntityTypes", 0x7FFFFFFF); }},
      {"type before the count", [](SShellArchive& ar) { WriteType(ar, [](IPropertyArchive&) {}); }},
      {"more types than the count",
       [](SShellArchive& ar) {
         ar.Ar().WriteInt32(1000, "iNumEntityTypes", 1);
         WriteType(ar, [](IPropertyArchive&) {});
         WriteType(ar, [](IPropertyArchive&) {});
       }},
      {"second count",
       [](SShellArchive& ar) {
         ar.Ar().WriteInt32(1000, "iNumEntityTypes", 1);
         ar.Ar().WriteInt32(1000, "iNumEntityTypes", 1);
       }},
      {"count of the wrong width", [](SShellArchive& ar) { ar.Ar().WriteUInt8(1000, "iNumEntityTypes", 1); }},
  };
  for (const Case& c : cases) {
    CEntityTypeTable table;
    EXPECT_EQ(ReadBody(c.body, table), XXX_E_BADFORMAT) << c.name;
    // A failed read may leave the one valid record behind, but the table must not have grown to
    // the size a bad count asked for.
    EXPECT_LE(table.GetCount(), kReservedEntityTypes + 1) << c.name;
  }
}

// Cuts the section at 8, 15, 22 and so on, always short of the full length. Steps of 7 shift the
// cut against 4-byte values, so it also falls inside them. Whether the table returns a code or the
// archive throws, ReadSection reports a failure.
TEST_F(EntityTypeTableTest, TruncatedSectionGivesAResultCodeAtEveryCut) {
  FillTable();
  const std::string data = WriteSection(EArchiveForm::kBinary, f.types);
  for (size_t cut = 8; cut < data.size(); cut += 7) {
    CEntityTypeTable copy;
    const DWORD result = ReadSection(EArchiveForm::kBinary, data.substr(0, cut), copy);
    EXPECT_TRUE(XxxFailed(result)) << cut;
  }
}

}  // namespace
