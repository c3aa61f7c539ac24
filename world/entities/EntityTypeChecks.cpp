/*
 * Looks for combinations of shells, flags, tilesets and weapons in entity types that contradict
 * each other, and puts a message into one shared string for each finding. CheckGameEntityTypes
 * supplies the lookups from the game data, CheckLoadedEntityTypes walks the table and passes each
 * type to CheckEntityTypes, and the helpers append to the same text. There is no separate error
 * flag: a text that is still empty at the end means that nothing was found. The types are only
 * read, so a type with a message stays in the table unchanged.
 */
#include "world/entities/EntityTypeChecks.h"

#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/errors/XxxMessageBox.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/entities/EntityTypes.h"

namespace {

// Weapon flags the checks read: an instant hit (no bullet flies) and an aim
// at a map position (the attack code's map-target flag). An instant weapon
// hits only a live target entity, so one that may aim at the ground needs a
// bullet to carry its hit there.
constexpr DWORD kTypeCheckWeaponInstant = 0x8;
constexpr DWORD kTypeCheckWeaponGround = 0x40;
// One weapon of a pair carrying this flag is enough to leave the pair out of the icon position
// comparison.
constexpr DWORD kTypeCheckWeaponNoIcon = 0x100;
// Type flags: a cliff and a cliff element.
constexpr DWORD kTypeCheckCliff = 0x4000;
constexpr DWORD kTypeCheckCliffElement = 0x40000;
constexpr BYTE kTypeCheckObjectClass = 3;

void TypeCheckDefaultReport(const char* message) { XxxMessageBox(nullptr, message, nullptr, MB_OK); }

// Null is allowed and silences the report alone: the text still goes to the log and the check
// still answers true.
PFN_EntityTypeCheckReport g_pfnTypeCheckReport = &TypeCheckDefaultReport;

void TypeCheckAppendId(std::string& text, DWORD id) { text += std::to_string(id); }

// Turns a null text into an empty string, because both strpbrk and appending to a std::string need
// a valid pointer. The result points into the name, so it must not be kept longer than the name.
const char* TypeCheckName(const CXxxString& name) { return name.GetText() != nullptr ? name.GetText() : ""; }

void CheckTilesets(const SEntityType& type, const SEntityTypeCheckData& data, std::string& text) {
  // For the other classes a filled list is itself the mistake, so its ids are not looked up.
  if (type.cType != kTypeCheckObjectClass) {
    if (!type.adwInTileset.empty())
      text += "Csak ENTITY_OBJECT tipusu entity typenak lehet megadva, hogy melyik tilesetekben szerepel.\n";
    return;
  }
  for (DWORD id : type.adwInTileset) {
    if (id == 0) {
      text += "Nem lehet \"Nothing\"-t megadni a tileset listaban.\n";
      continue;
    }
    // Without a tileset table each nonzero id ends up here. The continue keeps an unknown id out
    // of the duplicate count below.
    if (data.pTilesets == nullptr || data.pTilesets->FindTileset(id) == nullptr) {
      text += "Invalid tileset hivatkozas, a kovetkezo unique id-vel: ";
      TypeCheckAppendId(text, id);
      text += "\n";
      continue;
    }
    // Counts the id over the whole list, itself included, so 1 is normal. The message comes once
    // per appearance: in the list 5, 5, 7 the id 5 counts 2 and is reported twice.
    int occurrences = 0;
    for (DWORD other : type.adwInTileset) occurrences += other == id ? 1 : 0;
    if (occurrences > 1) {
      text += "Egy tileset csak egyszer lehet benne a tileset listaban. Unique id: ";
      TypeCheckAppendId(text, id);
      text += "\n";
    }
  }
}

// A missing lookup function gives the same answer as an unknown id, so each reference to another
// weapon is then reported as not found.
const WeaponShell* TypeCheckFindWeapon(const SEntityTypeCheckData& data, DWORD id) {
  return data.pfnFindWeapon != nullptr ? data.pfnFindWeapon(id, data.pWeaponContext) : nullptr;
}

// Image index 0 counts as no icon, and such a weapon cannot collide with another one.
bool TypeCheckHasIcon(const WeaponShell& weapon) { return weapon.Client.EntityCommandButton.iImageIndexNormal != 0; }

// The caller must have made sure that the type has an AttackShell; it is dereferenced here without
// a test.
void CheckWeapons(const SEntityType& type, const SEntityTypeCheckData& data, std::string& text) {
  const char* name = TypeCheckName(type.szName);
  const auto& weapons = type.AttackShell->weapons;
  if (weapons.empty()) {
    text += "Van attackshell-je, de nincs benne weapon shell a ";
    text += name;
    text += "-nek !\n";
    return;
  }
  for (std::size_t n = 0; n < weapons.size(); ++n) {
    const WeaponShell* weapon = weapons[n].pWeapon;
    if (weapon == nullptr) {
      text += "A weapon shell itemnek mindenfelekepp mutatnia kell egy weaponra!\n";
      continue;
    }
    // 0 means that the weapon is not tied to another one.
    const DWORD referenced = weapon->Client.dwCastTogetherWith;
    if (referenced != 0 && TypeCheckFindWeapon(data, referenced) == nullptr) {
      text += "Can't find referenced weapon shell(id: ";
      TypeCheckAppendId(text, referenced);
      text += "). Referenced from weapon shell: ";
      text += TypeCheckName(weapon->szName);
      text += "\n";
    }
    // Both bits must be set: flags of 0x48 give the message, 0x40 or 0x8 alone do not.
    if ((weapon->dwFlags & kTypeCheckWeaponGround) != 0 && (weapon->dwFlags & kTypeCheckWeaponInstant) != 0) {
      text += "CanAttackGround-s fegyvernek kell bullet! ";
      text += name;
    }
    // Stands after the reference and bullet rules so that the exempt type skips nothing but the
    // icon comparison.
    if (type.etiIndex.dwUniqueId == kSharedWeaponIconTypeUniqueId) continue;
    // Starting at n + 1 compares each pair once. Three weapons on one position give the pairs 0-1,
    // 0-2 and 1-2, so three messages.
    for (std::size_t m = n + 1; m < weapons.size(); ++m) {
      const WeaponShell* later = weapons[m].pWeapon;
      // An empty later item is passed over silently, as it gets its own message when the outer
      // loop reaches it.
      if (later == nullptr) continue;
      if ((weapon->dwFlags & kTypeCheckWeaponNoIcon) != 0 || (later->dwFlags & kTypeCheckWeaponNoIcon) != 0) continue;
      if (!TypeCheckHasIcon(*weapon) || !TypeCheckHasIcon(*later)) continue;
      if (weapon->Client.EntityCommandButton.iPosition != later->Client.EntityCommandButton.iPosition) continue;
      text += "Ket weapon ikonja ugyanoda esik: ";
      text += name;
      text += " - ";
      text += TypeCheckName(weapon->szName);
      text += " <-> ";
      text += TypeCheckName(later->szName);
      text += "\n";
    }
  }
}

// The context must be the CEntityTypeTable pointer itself, as CheckGameEntityTypes stores it; a
// pointer to one of its bases, passed through void*, would not be converted back correctly.
const WeaponShell* TypeCheckGameWeapon(DWORD id, void* context) {
  return static_cast<CEntityTypeTable*>(context)->FindWeaponByUniqueId(id);
}

}  // namespace

// The rules don't stop at the first hit, so one type can collect several messages.
void CheckEntityTypes(const SEntityType& type, const SEntityTypeCheckData& data, std::string& text) {
  const char* name = TypeCheckName(type.szName);
  if (type.SelectShell && !type.SquareBaseShell) text += "Van select shell, de nincs squarebase shell.\n";
  if ((type.dwFlags & kTypeCheckCliff) != 0 && (type.dwFlags & kTypeCheckCliffElement) != 0)
    text += "Nem lehet beallitva a Cliff es a Cliff Element egyszerre.\n";
  if (std::strpbrk(name, "(){}<>\"") != nullptr)
    text += "Nem megengedett karakter van a neveben. Valamelyik ezek kozul: ( ) { } < > \"";
  CheckTilesets(type, data, text);
  // One nonzero radius is enough; the message needs both to be exactly 0.
  if (type.SquareBaseShell && type.SquareBaseShell->fGroundRadius == 0.0f && type.SquareBaseShell->fAirRadius == 0.0f) {
    text += "Nincs sem ground sem air radius-a a kovetkezo entitytipusnak: ";
    text += name;
    text += " ! (squarebase shell-je van)\n";
  }
  if (type.WorldMoveShell && type.SquareBaseShell) {
    text += "Van SquareBaseShell-je: ";
    text += name;
    text += " !  (Nem lehet, mivel van WorldmoveShell-je (valszeg bullet))\n";
  }
  // Together with the rule above, a type with both a WorldMoveShell and a MoveShell gets a message
  // either way: there for having a SquareBaseShell, here for lacking one.
  if (!type.SquareBaseShell && (type.BuildShell || type.GarrisonShell || type.HarvestShell || type.MoveShell ||
                                type.OnBuildShell || type.OnGarrisonShell)) {
    text += "Szukseges SquareBaseShell-t megadni: ";
    text += name;
    text += "-nek !\n";
  }
  if (type.AttackShell && !type.SightShell) {
    text += "Szukseges SightShell-t megadni: ";
    text += name;
    text += "-nek !\n";
  }
  if (type.AttackShell) CheckWeapons(type, data, text);
}

// Entry 0 is skipped and entry count is read, so the table needs count + 1 elements. The text
// should come in empty, since anything already in it counts as a finding.
bool CheckLoadedEntityTypes(const SEntityType* types, int count, const SEntityTypeCheckData& data, std::string& text) {
  if (types != nullptr)
    for (int i = 1; i <= count; ++i) CheckEntityTypes(types[i], data, text);
  if (text.empty() || g_bSpecialScenario != 0) return false;
  // The text goes in as an argument, not as the format, because type names in it may contain
  // percent signs.
  XxxLog("%s", text.c_str());
  if (g_pfnTypeCheckReport != nullptr) g_pfnTypeCheckReport(kEntityTypeCheckReport);
  return true;
}

// The old report is handed back so that a caller can put it in again afterwards.
PFN_EntityTypeCheckReport SetEntityTypeCheckReport(PFN_EntityTypeCheckReport report) {
  PFN_EntityTypeCheckReport old = g_pfnTypeCheckReport;
  g_pfnTypeCheckReport = report;
  return old;
}

bool CheckGameEntityTypes() {
  SEntityTypeCheckData data;
  data.pTilesets = &g_GameData.m_Tilesets;
  // When the cast gives null, the lookup stays unset and TypeCheckFindWeapon finds nothing.
  if (auto* table = dynamic_cast<CEntityTypeTable*>(g_GameData.GetEntityTypes())) {
    data.pfnFindWeapon = &TypeCheckGameWeapon;
    data.pWeaponContext = table;
  }
  std::string text;
  return CheckLoadedEntityTypes(g_pEntityTypes, g_wEntityTypeCount, data, text);
}
