/*
 * Turns entity types, their weapons and their products into console commands and bind groups, and
 * handles those commands mostly by pressing the matching special button of the interface. The
 * types come from a private table, which is swapped into the game data while it is walked and
 * swapped out again afterwards. RegisterBuildCommands finds its parent groups by name, so
 * InitHotkeyHierarchy comes before it. Build and find commands carry pointers to types as their
 * user data, and these types must outlive the registration; weapon and production commands carry
 * ids. The handlers here first check that the game runs unpaused.
 */
#include "game/interface/HotkeyCommands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiHooks.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// The weapon flag of a weapon the command card does not offer.
constexpr DWORD kHotkeyWeaponNotOffered = 0x100;
constexpr DWORD kHotkeyGeneratedFlags = CONSOLE_FLAG_HIDDEN;

// Owns the private table. During a walk the contents are exchanged, so this object then holds the
// game's own types.
std::unique_ptr<IGameDataSection> g_pHotkeyTypes;
bool g_bHotkeyLoading = false;

void* HotkeyUserData(intptr_t value) { return reinterpret_cast<void*>(value); }
intptr_t HotkeyUserValue(void* data) { return reinterpret_cast<intptr_t>(data); }

// Running is not enough: a pause by the user or by a message also stops the hotkeys.
bool HotkeyGameRuns() {
  const DWORD flags = g_GameControl.GetFlags();
  return (flags & GAMECONTROL_FLAG_RUNNING) != 0 &&
         (flags & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) == 0;
}

void HotkeySetGroup(const char* name, bool active, bool recurse) {
  if (g_pConsole == nullptr) return;
  if (CBindGroup* group = g_pConsole->FindBindGroup(name)) g_pConsole->SetBindGroupActive(group, active, recurse);
}

DWORD TypeUniqueId(const SEntityType& type) { return type.etiIndex.dwUniqueId; }
const char* TextOf(const CXxxString& text) { return text.GetText() != nullptr ? text.GetText() : ""; }

// The current entity of the selection while its handle is valid.
SEntity* HotkeySelectedUnit() {
  const EntityId current = g_UiCommander.GetCurrent();
  return current.IsValid() ? current.Resolve() : nullptr;
}

// The unit the unit handlers act for: the local player must be allowed to
// command it.
SEntity* HotkeyCommandedUnit() {
  if (g_UiCommander.GetSelection().iCount == 0) return nullptr;
  SEntity* unit = HotkeySelectedUnit();
  if (unit == nullptr || ui::UiRelationTo(unit->Owner) == 0) return nullptr;
  return unit;
}

void PressSpec(LONG index) {
  if (g_pGameUi != nullptr) g_pGameUi->PressSpecButton(static_cast<int>(index));
}

// Presses the special button of the unit's weapon with the id; false when
// the unit has no such weapon.
bool PressWeaponButton(SEntity* unit, DWORD id) {
  CWeapon* weapon = CAAttack::FindWeapon(unit, id);
  if (weapon == nullptr || weapon->m_pShell == nullptr) return false;
  PressSpec(weapon->m_pShell->Client.EntityCommandButton.iPosition);
  return true;
}

const char* KeptName(const std::string& name);

void RegisterGenerated(const CXxxString& name, PFNCONSOLECOMMAND handler, void* data) {
  // The name builders give an empty name for something that has no command; such a name registers
  // nothing.
  if (g_pConsole == nullptr || name.IsEmpty()) return;
  // A name taken already keeps its first registration.
  g_pConsole->RegisterCommand(KeptName(name.GetText()), handler, data, kHotkeyGeneratedFlags, nullptr);
}

CEntityTypeTable* HotkeyTable() { return dynamic_cast<CEntityTypeTable*>(g_pHotkeyTypes.get()); }

// The walk of every type of the private table, with the table swapped in
// as the game data's current one for its time.
template <class F>
void WalkHotkeyTypes(F&& visit) {
  if (HotkeyTable() == nullptr) return;
  ui::SwapHotkeyEntityTypes();
  if (auto* table = dynamic_cast<CEntityTypeTable*>(g_GameData.GetEntityTypes())) {
    for (int i = 0; i < table->GetCount(); ++i) visit(*table, *table->GetAt(i));
  }
  ui::SwapHotkeyEntityTypes();
}

// The console keeps the names of groups and commands by their address:
// the generated names live for the program's life, each once.
const char* KeptName(const std::string& name) {
  // A set does not move its strings when others are inserted, so the pointer stays valid.
  // Inserting a name a second time returns the string already kept.
  static std::set<std::string> names;
  return names.insert(name).first->c_str();
}

CBindGroup* CreateGeneratedGroup(const std::string& name, CBindGroup* parent) {
  return g_pConsole->CreateBindGroup(KeptName(name), parent);
}

// The weapons whose keys are the unit commands cmd_NormalForm and
// cmd_LeakThrough: they register nothing of their own.
bool IsFixedWeapon(const WeaponShell* weapon) {
  const DWORD id = weapon->dwUniqueId;
  return id == ui::kWeaponNormalForm || id == ui::kWeaponNormalFormAlt || id == ui::kWeaponLeakThrough;
}

bool ShowsGroup(const SEntityType& type) { return type.SelectShell && type.bShowGroupInScenarioEditor != 0; }

}  // namespace

namespace ui {

// Without a console the name comes back unchanged, and null becomes an empty text.
CXxxString ValidName(const char* name) {
  if (g_pConsole == nullptr) return CXxxString(name != nullptr ? name : "");
  return g_pConsole->MakeValidName(name != nullptr ? name : "");
}

std::string ValidText(const char* name) {
  const CXxxString valid = ValidName(name);
  return valid.GetText() != nullptr ? valid.GetText() : "";
}

void InitHotkeyHierarchy() {
  if (g_pConsole == nullptr) return;
  for (const SHotkeyGroupRow& row : kHotkeyGroups) {
    // The parent is looked up among the groups that exist by now, so a parent's row has to stand
    // before the rows of its children.
    CBindGroup* parent = row.parent != nullptr ? g_pConsole->FindBindGroup(row.parent) : nullptr;
    g_pConsole->CreateBindGroup(row.name, parent);
  }
}

// A normal image index of 0 means that the weapon has no command button, and without a button
// there is nothing for a key to press. The build and production tests below follow the same rule.
bool WeaponHasKey(const WeaponShell* weapon) {
  return weapon != nullptr && (weapon->dwFlags & kHotkeyWeaponNotOffered) == 0 &&
         weapon->Client.EntityCommandButton.iImageIndexNormal != 0;
}
bool CanBuildByKey(const SEntityType* type) {
  return type != nullptr && type->OnBuildShell && type->OnBuildShell->EntityCommandButton.iImageIndexNormal != 0;
}
bool CanProduceByKey(const SEntityType* type) {
  return type != nullptr && type->OnProduceShell && type->OnProduceShell->EntityCommandButton.iImageIndexNormal != 0;
}

// A weapon cast together with another is commanded by the other's id: own id 9 with a partner 7
// gives 7, with partner 0 it gives 9.
DWORD WeaponCommandId(const WeaponShell* weapon) {
  if (weapon == nullptr) return 0;
  return weapon->Client.dwCastTogetherWith != 0 ? weapon->Client.dwCastTogetherWith : weapon->dwUniqueId;
}

void GetCommandName(const WeaponShell* weapon, CXxxString* out, const SEntityType* type) {
  *out = "";
  if (weapon == nullptr) return;
  if (weapon->dwUniqueId == kWeaponNormalForm || weapon->dwUniqueId == kWeaponNormalFormAlt) {
    *out = "cmd_NormalForm";
    return;
  }
  if (weapon->dwUniqueId == kWeaponLeakThrough) {
    *out = "cmd_LeakThrough";
    return;
  }
  // The type's name makes the command distinct for types that share a weapon. Weapon "Fire" of
  // type "Archer" gives "attack_Fire_Archer" if the console accepts both names as they are;
  // without a type the name ends in the underscore.
  std::string name = "attack_" + ValidText(weapon->szName.GetText()) + "_";
  if (type != nullptr) name += ValidText(type->szName.GetText());
  *out = name.c_str();
}

void GetProductionCommandName(const SEntityType* type, CXxxString* out) {
  *out = "";
  if (type == nullptr) return;
  const char* prefix = nullptr;
  // A type with both shells is named as a product, because the production shell is asked first.
  // With neither shell the name stays empty.
  if (type->OnProduceShell) {
    prefix = type->cType == kEntityClassResearch ? "research_" : "train_";
  } else if (type->OnBuildShell) {
    prefix = "build_";
  }
  if (prefix == nullptr) return;
  *out = (prefix + ValidText(type->szName.GetText())).c_str();
}

void GetFindCommandName(const SEntityType* type, CXxxString* out) {
  *out = "";
  if (type == nullptr) return;
  *out = ("find_" + ValidText(type->szName.GetText())).c_str();
}

bool IsSelectableType(const SEntityType& type) { return ShowsGroup(type); }

// One weapon, building or product with a button is enough. RegisterBuildCommands uses the answer
// to decide whether the type gets a group of its own.
bool HasHotkeyCommands(const SEntityType& type, CEntityTypeTable& table) {
  if (!ShowsGroup(type)) return false;
  if (type.AttackShell) {
    for (const SAttackWeapon& entry : type.AttackShell->weapons)
      if (WeaponHasKey(entry.pWeapon)) return true;
  }
  if (type.BuildShell) {
    for (const SBuildableType& entry : type.BuildShell->buildableTypes)
      if (CanBuildByKey(table.Resolve(entry.eti))) return true;
  }
  if (type.ProduceShell) {
    for (const SProduceableType& entry : type.ProduceShell->produceableTypes)
      if (CanProduceByKey(table.Resolve(entry.eti))) return true;
  }
  return false;
}

// Looks for the type along the family's level chain, first upwards and then downwards. With levels
// 10, 20 and 30 and a family of 20, type 30 is found on the way up and type 10 on the way down. A
// chain ends at id 0 or when it comes back to the family, and the step limit stops other loops.
bool IsSameFamily(const SEntityType& type, const SEntityType& family) {
  const DWORD id = TypeUniqueId(type);
  if (id == TypeUniqueId(family)) return true;
  // The chain is walked through the current table, at most once round.
  for (const bool forward : {true, false}) {
    const SEntityType* at = &family;
    for (int steps = 0; steps < 0xFFFF && at != nullptr; ++steps) {
      const SEntityTypeRef& next = forward ? at->etiLevelUp : at->etiLevelUpFrom;
      if (next.dwUniqueId == 0) break;
      if (next.dwUniqueId == id) return true;
      if (next.dwUniqueId == TypeUniqueId(family)) break;
      at = GetEntityTypeByUniqueId(next.dwUniqueId);
    }
  }
  return false;
}

void RegisterBuildCommands() {
  if (g_pConsole == nullptr) return;
  WalkHotkeyTypes([](CEntityTypeTable& table, SEntityType& type) {
    if (!ShowsGroup(type)) return;
    const std::string valid = ValidText(type.szName.GetText());
    CBindGroup* own = nullptr;
    if (HasHotkeyCommands(type, table)) {
      own = CreateGeneratedGroup(valid, g_pConsole->FindBindGroup("SpecCommands"));
    }
    CXxxString name;
    if (type.AttackShell) {
      for (const SAttackWeapon& entry : type.AttackShell->weapons) {
        // Weapons with fixed unit commands are left out, because RegisterUnitCommands covers their
        // keys.
        if (!WeaponHasKey(entry.pWeapon) || IsFixedWeapon(entry.pWeapon)) continue;
        GetCommandName(entry.pWeapon, &name, &type);
        RegisterGenerated(name, &OnAttackCommand, HotkeyUserData(WeaponCommandId(entry.pWeapon)));
      }
    }
    if (type.BuildShell) {
      for (const SBuildableType& entry : type.BuildShell->buildableTypes) {
        SEntityType* built = table.Resolve(entry.eti);
        if (!CanBuildByKey(built)) continue;
        GetProductionCommandName(built, &name);
        // The user data is the type itself, unlike the weapon and production commands, which pass
        // an id. OnBuildItemCommand casts it back to a type.
        RegisterGenerated(name, &OnBuildItemCommand, built);
      }
      // OnBuildCommandChanged puts the same name together to find this group, so the prefix and
      // the valid name must match in both places.
      const std::string group = "BuildCommands_" + valid;
      CreateGeneratedGroup(group, g_pConsole->FindBindGroup("BuildCommands"));
    }
    if (type.ProduceShell) {
      for (const SProduceableType& entry : type.ProduceShell->produceableTypes) {
        SEntityType* product = table.Resolve(entry.eti);
        if (product == nullptr) continue;
        if (CanProduceByKey(product)) {
          GetProductionCommandName(product, &name);
          RegisterGenerated(name, &OnProduceCommand, HotkeyUserData(TypeUniqueId(*product)));
        }
        // Every further level gets a group of its own under the type's.
        for (int steps = 0; steps < table.GetCount() && product->etiLevelUp.dwUniqueId != 0; ++steps) {
          SEntityType* level = table.Resolve(product->etiLevelUp);
          if (level == nullptr) break;
          product = level;
          char number[16];
          std::snprintf(number, sizeof(number), "%i", static_cast<int>(TypeUniqueId(*product)));
          // The level's unique id keeps the group names apart: type "Barracks" with a level of id
          // 42 gives "Barracks42".
          const std::string group = valid + number;
          CreateGeneratedGroup(group, own);
          GetProductionCommandName(product, &name);
          RegisterGenerated(name, &OnProduceCommand, HotkeyUserData(TypeUniqueId(*product)));
        }
      }
    }
  });
}

void RegisterUnitCommands() {
  if (g_pConsole == nullptr) return;
  for (const SUnitCommandRow& row : kUnitCommands) {
    g_pConsole->RegisterCommand(row.name, &OnUnitCommand, HotkeyUserData(row.code), 0, nullptr);
  }
}

void RegisterGroupCommands() { UiRegisterGroupCommandHandlers(); }

void RegisterFindCommands() {
  if (g_pConsole == nullptr) return;
  WalkHotkeyTypes([](CEntityTypeTable&, SEntityType& type) {
    if (!ShowsGroup(type) || type.dwRaceUniqueId == kRaceWithoutFindCommands) return;
    CXxxString name;
    GetFindCommandName(&type, &name);
    RegisterGenerated(name, &OnFindCommand, &type);
  });
}

void EnableIngameCommands() {
  if (g_pConsole == nullptr) return;
  for (const char* name : kIngameCommands) {
    // As in MapCmdSetConsoleValue for variables, a result of 0 or less counts as an unknown
    // command, which is skipped.
    const int index = g_pConsole->FindCommand(name);
    if (index > 0) g_pConsole->RemoveCommandFlags(index, CONSOLE_FLAG_INTERNAL);
  }
}

void DisableIngameCommands() {
  if (g_pConsole == nullptr) return;
  for (const char* name : kIngameCommands) {
    const int index = g_pConsole->FindCommand(name);
    if (index > 0) g_pConsole->AddCommandFlags(index, CONSOLE_FLAG_INTERNAL);
  }
}

void DeactivateIngameBindGroups() {
  // The last argument makes the switch recurse, so the groups below these, such as the
  // "BuildCommands_" ones, are included.
  for (const char* name : {"PrefixKeys", "BuildCommands", "FindCommands", "Game", "Pause", "IngameMovie"}) {
    HotkeySetGroup(name, false, true);
  }
}

// ---- the private table -------------------------------------------------------------

bool IsHotkeyTableLoading() { return g_bHotkeyLoading; }

namespace {
// Holds the synchronised random numbers still for its life.
struct SHotkeyLoadingScope {
  // The initialiser runs before the constructor's body, so this holds the earlier setting.
  // Restoring it, rather than clearing the flag, keeps nested scopes from switching the random
  // numbers back on too early.
  BYTE saved = CSyncRand::st_bDisabled;
  SHotkeyLoadingScope() {
    g_bHotkeyLoading = true;
    CSyncRand::st_bDisabled = 1;
  }
  ~SHotkeyLoadingScope() {
    CSyncRand::st_bDisabled = saved;
    g_bHotkeyLoading = false;
  }
};
}  // namespace

DWORD LoadHotkeyEntityTypes() {
  // The load renews the game data's action-tree builder and visual sets:
  // never while a game uses them.
  if (g_pGameServer != nullptr) return XXX_E_FAIL;
  SHotkeyLoadingScope loading;
  g_pHotkeyTypes.reset();
  // The table the game data holds now is kept aside and comes back.
  std::unique_ptr<IGameDataSection> kept;
  if (IGameDataSection* before = g_GameData.GetEntityTypes()) {
    // Swapping moves the contents out but leaves the game data's own section object in place, now
    // empty for the load to fill.
    kept = before->CreateEmpty();
    kept->Swap(*before);
  }
  const DWORD result = g_GameData.LoadEntityTypes(false);
  // Asked again after the load, because the game data may have had no section before it.
  IGameDataSection* current = g_GameData.GetEntityTypes();
  if (result == 0 || result == XXX_OK) {
    if (current != nullptr) {
      g_pHotkeyTypes = current->CreateEmpty();
      // The loaded types move into the private table and leave the game data's section empty,
      // ready to take the kept ones back.
      g_pHotkeyTypes->Swap(*current);
    }
  }
  g_GameData.DetachEntityTypes();
  // This runs before the result is judged, so a failed load also gives the game data its earlier
  // types back.
  if (kept != nullptr && current != nullptr) current->Swap(*kept);
  if (result != 0 && result != XXX_OK) return result;
  return g_pHotkeyTypes != nullptr ? 0 : XXX_E_FAIL;
}

// Exchanges the contents of the private table and the game data's table; a second call undoes the
// first. If the game data has no table, it first gets an empty one, since the swap needs two
// objects.
void SwapHotkeyEntityTypes() {
  if (g_pHotkeyTypes == nullptr) return;
  if (g_GameData.GetEntityTypes() == nullptr) g_GameData.SetEntityTypes(g_pHotkeyTypes->CreateEmpty());
  IGameDataSection* current = g_GameData.GetEntityTypes();
  if (current != nullptr && g_pHotkeyTypes != nullptr) g_pHotkeyTypes->Swap(*current);
}

void ReleaseHotkeyEntityTypes() {
  SHotkeyLoadingScope loading;
  if (g_pHotkeyTypes != nullptr) g_pHotkeyTypes->Release();
  g_pHotkeyTypes.reset();
}

CEntityTypeTable* GetHotkeyEntityTypes() { return HotkeyTable(); }

// Takes ownership of the table, after the one held so far has been released.
void AdoptHotkeyEntityTypes(std::unique_ptr<IGameDataSection> table) {
  ReleaseHotkeyEntityTypes();
  g_pHotkeyTypes = std::move(table);
}

// ---- the change callback and the handlers ---------------------------------------------

DWORD OnBuildCommandChanged(int argc, const char** argv, void*) {
  // The console refuses a change whose callback answers 0.
  if (!HotkeyGameRuns()) return 0;
  const char* text = argc >= 3 && argv[2] != nullptr ? argv[2] : "";
  // The new value is the third argument. It is cut to a whole number, so "1" switches on, while
  // "0", "0.5" or a missing text switches off.
  const bool on = static_cast<int>(std::strtod(text, nullptr)) != 0;
  CBindGroup* build = g_pConsole != nullptr ? g_pConsole->FindBindGroup("BuildCommands") : nullptr;
  // With no such group, or when it is already in the wanted state, the change is accepted with 1
  // and no group is touched.
  if (build == nullptr || g_pConsole->IsBindGroupActive(build) == on) return 1;
  // The prefix keys go off when the build keys are wanted and come back when they are not.
  HotkeySetGroup("PrefixKeys", !on, false);
  SEntity* unit = HotkeySelectedUnit();
  if (unit != nullptr && unit->pType != nullptr && unit->pType->BuildShell) {
    g_pConsole->SetBindGroupActive(build, on, false);
    const std::string group = "BuildCommands_" + ValidText(unit->pType->szName.GetText());
    HotkeySetGroup(group.c_str(), on, false);
  }
  return 1;
}

// Either the unit produces mobile units, or it has no move data itself and still has free garrison
// room.
bool CanHaveRallyPoint(const SEntity* unit) {
  if (unit == nullptr) return false;
  if (g_pCAProduce != nullptr && g_pCAProduce->ProducesMobileUnits(unit)) return true;
  return unit->apData[ED_MOVE] == nullptr && g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetFreeRoom(unit) > 0.0f;
}

DWORD OnUnitCommand(int, const char**, void* data) {
  if (!HotkeyGameRuns()) return 0;
  SEntity* unit = HotkeyCommandedUnit();
  if (unit == nullptr) return 0;
  const int code = static_cast<int>(HotkeyUserValue(data));
  // A refused rally point answers -1, unlike the other outcomes of this handler, which answer 0.
  if (code == kUnitCommandSetRally && !CanHaveRallyPoint(unit)) return static_cast<DWORD>(-1);
  if (code == kUnitCommandNormalForm) {
    // The alternative weapon is tried only when the unit lacks the first one.
    if (!PressWeaponButton(unit, kWeaponNormalForm)) PressWeaponButton(unit, kWeaponNormalFormAlt);
    return 0;
  }
  if (code == kUnitCommandLeakThrough) {
    PressWeaponButton(unit, kWeaponLeakThrough);
    return 0;
  }
  if (g_pGameUi != nullptr) g_pGameUi->StartBasicCommand(code);
  return 0;
}

DWORD OnAttackCommand(int, const char**, void* data) {
  if (!HotkeyGameRuns()) return 0;
  SEntity* unit = HotkeySelectedUnit();
  if (unit != nullptr) PressWeaponButton(unit, static_cast<DWORD>(HotkeyUserValue(data)));
  return 0;
}

DWORD OnBuildItemCommand(int, const char**, void* data) {
  if (!HotkeyGameRuns() || data == nullptr) return 0;
  SEntity* unit = HotkeySelectedUnit();
  const auto* built = static_cast<const SEntityType*>(data);
  if (unit == nullptr || unit->pType == nullptr || !unit->pType->BuildShell || g_pCABuild == nullptr) return 0;
  // The type pointer may come from the private table, so its index is looked up again by unique id
  // in the current one. An index of 0 means that the type is unknown there.
  const WORD key = GetEntityTypeIndexByUniqueId(TypeUniqueId(*built));
  if (key == 0 || !g_pCABuild->HasBuildItem(unit, key)) return 0;
  for (const SBuildableType& entry : unit->pType->BuildShell->buildableTypes) {
    if (entry.eti.dwUniqueId == TypeUniqueId(*built)) {
      PressSpec(entry.iIconPosition);
      break;
    }
  }
  return 0;
}

DWORD OnProduceCommand(int, const char**, void* data) {
  const auto fail = static_cast<DWORD>(-1);
  if (!HotkeyGameRuns()) return fail;
  const SEntityType* wanted = GetEntityTypeByUniqueId(static_cast<DWORD>(HotkeyUserValue(data)));
  SEntity* unit = HotkeySelectedUnit();
  if (wanted == nullptr || unit == nullptr || unit->pType == nullptr || !unit->pType->ProduceShell) return fail;
  for (const SProduceableType& entry : unit->pType->ProduceShell->produceableTypes) {
    // An entry without a unique id falls back to its stored index.
    const int index = entry.eti.dwUniqueId != 0 ? GetEntityTypeIndexByUniqueId(entry.eti.dwUniqueId) : entry.eti.index;
    const SEntityType* own = GetPlayerEntityType(index, unit->Owner);
    // Names are compared, not ids, so the version of the type that the owner currently has matches
    // as long as it bears the wanted name.
    if (own != nullptr && std::strcmp(TextOf(own->szName), TextOf(wanted->szName)) == 0) {
      PressSpec(entry.iIconPosition);
      return 1;
    }
  }
  return fail;
}

DWORD OnFindCommand(int, const char**, void* data) {
  if (!HotkeyGameRuns() || data == nullptr) return 0;
  const auto* family = static_cast<const SEntityType*>(data);
  // Prefers the current table's version of the type and falls back to the registered one.
  const SEntityType* current = GetEntityTypeByUniqueId(TypeUniqueId(*family));
  if (current == nullptr) current = family;
  SEntity* after = HotkeySelectedUnit();
  // A selected unit outside the family gives no starting point, so the search begins at the lowest
  // unique number.
  if (after != nullptr && (after->pType == nullptr || !IsSameFamily(*after->pType, *current))) after = nullptr;
  const BYTE player = ViewPlayer();
  // The next entity of the type by unique number after the selected one,
  // round to the first.
  SEntity* next = nullptr;
  SEntity* first = nullptr;
  const DWORD bound = after != nullptr ? after->Id.uqId : 0;
  SEntityOwnerIterator entities(player);
  for (SEntity* e = entities.Next(); e != nullptr; e = entities.Next()) {
    // The selected unit may be of any level of the family, but the entities searched must be of
    // exactly this type.
    if (e->Owner != player || e->pType == nullptr || TypeUniqueId(*e->pType) != TypeUniqueId(*current)) continue;
    if (first == nullptr || e->Id.uqId < first->Id.uqId) first = e;
    // With numbers 5, 9 and 12 and 9 selected, next becomes 12. With 12 selected nothing is
    // higher, next stays null, and the search goes round to first, which is 5.
    if (e->Id.uqId > bound && (next == nullptr || e->Id.uqId < next->Id.uqId)) next = e;
  }
  if (next == nullptr) next = first;
  if (next == nullptr) return 0;
  SEntityIdGroup group;
  group.aIds[0] = next->Id;
  group.iCount = 1;
  g_UiCommander.SetSelection(group);
  FocusEntity(next);
  return 0;
}

}  // namespace ui
