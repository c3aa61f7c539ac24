// The checks of loaded entity types and their messages to the designers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/entities/EntityTypeChecks.h"
#include "world/entities/EntityTypes.h"

namespace {

// Holds one type under test, a tileset table with the ids 41 and 42, and the weapons that can be
// looked up. Check gathers the messages in a new string, so the expectations compare the whole
// output and an extra message fails as well.
class EntityTypeChecksTest : public ::testing::Test {
 protected:
  EntityTypeChecksTest() {
    m_Tilesets.SetNumTilesets(2);
    m_Tilesets.GetTileset(0)->dwId = 41;
    m_Tilesets.GetTileset(1)->dwId = 42;
    m_Data.pTilesets = &m_Tilesets;
    m_Data.pfnFindWeapon = &FindWeapon;
    // The lookup is a plain function pointer without an object, so the fixture passes itself as
    // the context and FindWeapon casts it back.
    m_Data.pWeaponContext = this;
    m_Type.szName = "Knight";
    m_Type.cType = 1;
  }

  // Returns null for an unknown id, which is how the checks learn that a weapon refers to one that
  // does not exist.
  static const WeaponShell* FindWeapon(DWORD id, void* context) {
    for (const auto& weapon : static_cast<EntityTypeChecksTest*>(context)->m_Weapons)
      if (weapon->dwUniqueId == id) return weapon.get();
    return nullptr;
  }
  // The fixture owns the weapon and the attack shell only points to it. Each weapon is allocated
  // by itself, so the pointer stays valid when m_Weapons grows. Ids are taken after the push: the
  // first weapon gets 501, the second 502.
  WeaponShell* AddWeapon(const char* name, DWORD flags, LONG icon, LONG position) {
    m_Weapons.push_back(std::make_unique<WeaponShell>());
    WeaponShell* weapon = m_Weapons.back().get();
    weapon->szName = name;
    weapon->dwUniqueId = 500 + static_cast<DWORD>(m_Weapons.size());
    weapon->dwFlags = flags;
    weapon->Client.EntityCommandButton.iImageIndexNormal = icon;
    weapon->Client.EntityCommandButton.iPosition = position;
    // The attack shell is made with the first weapon, so a type without weapons has none unless
    // the test adds it.
    if (!m_Type.AttackShell) m_Type.AttackShell = std::make_unique<AttackShell>();
    m_Type.AttackShell->weapons.emplace_back();
    m_Type.AttackShell->weapons.back().pWeapon = weapon;
    return weapon;
  }
  // A unit type that passes every rule.
  void MakeSound() {
    m_Type.SquareBaseShell = std::make_unique<SquareBaseShell>();
    m_Type.SightShell = std::make_unique<SightShell>();
  }
  std::string Check() {
    std::string text;
    CheckEntityTypes(m_Type, m_Data, text);
    return text;
  }

  CTilesetTable m_Tilesets;
  SEntityTypeCheckData m_Data;
  SEntityType m_Type;
  std::vector<std::unique_ptr<WeaponShell>> m_Weapons;
};

TEST_F(EntityTypeChecksTest, ASoundTypeGetsNoMessage) {
  MakeSound();
  AddWeapon("Sword", 0, 0, 0);
  EXPECT_EQ(Check(), "");
}

TEST_F(EntityTypeChecksTest, EachShellRuleGivesItsText) {
  struct SCase {
    const char* what;
    void (*setup)(SEntityType& type);
    const char* text;
  };
  const SCase cases[] = {
      {"select shell without square base",
       [](SEntityType& t) {
         t.SelectShell = std::make_unique<SelectShell>();
         // MakeSound has already given the type a square base, so cases about a missing one must
         // remove it.
         t.SquareBaseShell.reset();
       },
       "Van select shell, de nincs squarebase shell.\n"},
      {"cliff and cliff element", [](SEntityType& t) { t.dwFlags = 0x4000 | 0x40000; },
       "Nem lehet beallitva a Cliff es a Cliff Element egyszerre.\n"},
      {"world move with square base", [](SEntityType& t) { t.WorldMoveShell = std::make_unique<WorldMoveShell>(); },
       "Van SquareBaseShell-je: Knight !  (Nem lehet, mivel van WorldmoveShell-je (valszeg bullet))\n"},
      {"move without square base",
       [](SEntityType& t) {
         t.MoveShell = std::make_unique<MoveShell>();
         t.SquareBaseShell.reset();
       },
       "Szukseges SquareBaseShell-t megadni: Knight-nek !\n"},
      {"square base of radii 0",
       [](SEntityType& t) {
         t.MoveShell = std::make_unique<MoveShell>();
         t.SquareBaseShell->fGroundRadius = 0.0f;
         t.SquareBaseShell->fAirRadius = 0.0f;
       },
       "Nincs sem ground sem air radius-a a kovetkezo entitytipusnak: Knight ! (squarebase shell-je van)\n"},
      {"attack without sight",
       [](SEntityType& t) {
         t.SightShell.reset();
         // Two rules fire here: the sight shell is missing, and the new attack shell has no
         // weapons. The expected text holds both messages in that order.
         t.AttackShell = std::make_unique<AttackShell>();
       },
       "Szukseges SightShell-t megadni: Knight-nek !\nVan attackshell-je, de nincs benne weapon shell a Knight-nek !\n"},
      {"a tileset list on a unit", [](SEntityType& t) { t.adwInTileset = {41}; },
       "Csak ENTITY_OBJECT tipusu entity typenak lehet megadva, hogy melyik tilesetekben szerepel.\n"},
  };
  for (const SCase& c : cases) {
    // Starts each case from a new type; otherwise shells and flags of the previous case would add
    // their own messages.
    m_Type = SEntityType();
    m_Type.szName = "Knight";
    m_Type.cType = 1;
    MakeSound();
    c.setup(m_Type);
    EXPECT_EQ(Check(), c.text) << c.what;
  }
}

TEST_F(EntityTypeChecksTest, AForbiddenCharacterInTheNameIsReported) {
  MakeSound();
  const std::string message = "Nem megengedett karakter van a neveben. Valamelyik ezek kozul: ( ) { } < > \"";
  // The first name holds two forbidden characters and still gives the message once.
  for (const char* name : {"Knight (old)", "K{", "K}", "<K", "K>", "K\"", "K)"}) {
    m_Type.szName = name;
    EXPECT_EQ(Check(), message) << name;
  }
  m_Type.szName = "Knight old";
  EXPECT_EQ(Check(), "");
}

TEST_F(EntityTypeChecksTest, TheTilesetListOfAnObject) {
  m_Type.cType = 3;
  // Each entry is judged by itself, in list order. Both entries of 41 find their twin, so that
  // message comes twice; 0 and 99 give one message each, and 42 passes.
  m_Type.adwInTileset = {41, 0, 41, 99, 42};
  EXPECT_EQ(Check(),
            "Egy tileset csak egyszer lehet benne a tileset listaban. Unique id: 41\n"
            "Nem lehet \"Nothing\"-t megadni a tileset listaban.\n"
            "Egy tileset csak egyszer lehet benne a tileset listaban. Unique id: 41\n"
            "Invalid tileset hivatkozas, a kovetkezo unique id-vel: 99\n");
  m_Type.adwInTileset = {41, 42};
  EXPECT_EQ(Check(), "");
}

// The weapons are checked in order, and each is compared for its icon place with those after it.
// Bow, Spear and Axe share position 5, which gives the pairs Bow-Spear, Bow-Axe and Spear-Axe.
TEST_F(EntityTypeChecksTest, TheWeaponsOfAnAttackShell) {
  MakeSound();
  WeaponShell* bow = AddWeapon("Bow", 0, 3, 5);
  bow->Client.dwCastTogetherWith = 777;
  // This weapon has a position of its own, so it brings no icon message; its flags without a
  // bullet bring the ground attack message, which ends without a line break.
  AddWeapon("Catapult", 0x8 | 0x40, 4, 6);
  AddWeapon("Spear", 0, 7, 5);
  // Club, by its flag 0x100, and Fist, by its icon 0, stand at position 5 as well but take no part
  // in the icon comparison.
  AddWeapon("Club", 0x100, 8, 5);
  AddWeapon("Fist", 0, 0, 5);
  // An item that points to no weapon gets its own message and does not stop the check: the Axe
  // behind it is still compared with the earlier weapons.
  m_Type.AttackShell->weapons.emplace_back();
  AddWeapon("Axe", 0, 9, 5);
  EXPECT_EQ(Check(),
            "Can't find referenced weapon shell(id: 777). Referenced from weapon shell: Bow\n"
            "Ket weapon ikonja ugyanoda esik: Knight - Bow <-> Spear\n"
            "Ket weapon ikonja ugyanoda esik: Knight - Bow <-> Axe\n"
            "CanAttackGround-s fegyvernek kell bullet! Knight"
            "Ket weapon ikonja ugyanoda esik: Knight - Spear <-> Axe\n"
            "A weapon shell itemnek mindenfelekepp mutatnia kell egy weaponra!\n");
  // A referenced weapon that exists, and the one type that may share icons.
  bow->Client.dwCastTogetherWith = m_Weapons[1]->dwUniqueId;
  m_Type.etiIndex.dwUniqueId = kSharedWeaponIconTypeUniqueId;
  EXPECT_EQ(Check(),
            "CanAttackGround-s fegyvernek kell bullet! Knight"
            "A weapon shell itemnek mindenfelekepp mutatnia kell egy weaponra!\n");
}

std::string g_strTypeCheckReported;
// Appends instead of assigning, so a report made twice would show up as doubled text.
void TypeCheckRecordReport(const char* message) { g_strTypeCheckReported += message; }

TEST_F(EntityTypeChecksTest, TheMessagesAreReportedOutsideTheSpecialScenarios) {
  // The report function is global. The previous one is kept and put back at the end, so that later
  // tests do not report into this recorder.
  PFN_EntityTypeCheckReport old = SetEntityTypeCheckReport(&TypeCheckRecordReport);
  std::vector<SEntityType> types(3);
  types[1].szName = "Good";
  types[2].szName = "Bad(";
  std::string text;
  g_strTypeCheckReported.clear();
  // Entry 0 is the empty one, so a count of 2 covers entries 1 and 2.
  EXPECT_TRUE(CheckLoadedEntityTypes(types.data(), 2, m_Data, text));
  EXPECT_EQ(g_strTypeCheckReported, "Error(s) in Game.orc, check log file!");
  EXPECT_NE(text.find("Nem megengedett"), std::string::npos);
  // With this flag set the messages are still written to the text, but nothing is reported and the
  // result is false.
  g_bSpecialScenario = 1;
  text.clear();
  g_strTypeCheckReported.clear();
  EXPECT_FALSE(CheckLoadedEntityTypes(types.data(), 2, m_Data, text));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(g_strTypeCheckReported, "");
  g_bSpecialScenario = 0;
  text.clear();
  // A count of 1 stops before the bad name in entry 2, so the text stays empty.
  EXPECT_FALSE(CheckLoadedEntityTypes(types.data(), 1, m_Data, text));
  EXPECT_EQ(text, "");
  SetEntityTypeCheckReport(old);
}

TEST_F(EntityTypeChecksTest, TheGamesTypesAreCheckedAgainstTheGameData) {
  PFN_EntityTypeCheckReport old = SetEntityTypeCheckReport(&TypeCheckRecordReport);
  std::vector<SEntityType> types(3);
  types[1].szName = "Tree";
  types[1].cType = 3;
  types[1].adwInTileset = {123456};
  types[2].szName = "Rock";
  SetGlobalEntityTypes(types.data(), 2);
  g_strTypeCheckReported.clear();
  // Takes no arguments: it reads the global type table set above and the loaded game data, not
  // m_Data. Tileset 123456 is not found there, which gives the error.
  EXPECT_TRUE(CheckGameEntityTypes());
  EXPECT_EQ(g_strTypeCheckReported, kEntityTypeCheckReport);
  types[1].adwInTileset.clear();
  g_strTypeCheckReported.clear();
  EXPECT_FALSE(CheckGameEntityTypes());
  EXPECT_EQ(g_strTypeCheckReported, "");
  // The global table points into the local vector and must be cleared before that vector is
  // destroyed.
  SetGlobalEntityTypes(nullptr, 0);
  SetEntityTypeCheckReport(old);
}

}  // namespace
