/*
 * Applies trigger lines that change a player's entity types and weapons. TrigActionTypeSwitch
 * parses a line and turns its type id into an index at once; Execute later hands the stored
 * numbers to one of the free functions, chosen at compile time by the id. Those functions make
 * their change for the players that ForEachSwitchPlayer picks from the owner code. The lasting
 * state sits in g_aPlayerRecords, as one word per type and one per weapon. A weapon switch writes
 * the record first and then the entities the player already has, so the two stay in step.
 */
#include "triggers/TriggerTypeSwitches.h"

#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/ParamCursor.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/production/Research.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// The slots a code acts for: every slot 0 to 11 in the game for 0xFE and
// 0xFB, else the resolved player when in the game.
template <class Step>
void ForEachSwitchPlayer(BYTE code, Step step) {
  if (IsTriggerEveryPlayer(code)) {
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (TriggerPlayerExists(slot)) step(slot);
    return;
  }
  // The resolved value may lie outside the record slots, so the range is tested before the slot is
  // asked for.
  const BYTE player = ResolveTriggerOwner(code);
  if (player < kTriggerRecordSlots && TriggerPlayerExists(player)) step(player);
}

// The player's state word of the type; null for a type that is not one of
// the player's table (or names no type).
DWORD* TypeState(int player, LONG typeIndex) {
  // The index is signed, so this also turns away negative values before they become a size_t.
  if (typeIndex <= 1 || GetEntityType(static_cast<int>(typeIndex)) == nullptr) return nullptr;
  // A reference, so the pointer given back writes straight into the player's record. It holds
  // until that vector is resized.
  std::vector<DWORD>& states = g_aPlayerRecords[player].adwTypeState;
  return static_cast<std::size_t>(typeIndex) < states.size() ? &states[static_cast<std::size_t>(typeIndex)] : nullptr;
}

// The weapon entry in the global type, or null when the type, its attack shell or the weapon
// number does not exist. Callers use it as the check that must come before PlayerWeaponWord.
const SAttackWeapon* TypeWeapon(LONG typeIndex, LONG weaponNumber) {
  const SEntityType* type = typeIndex > 1 ? GetEntityType(static_cast<int>(typeIndex)) : nullptr;
  if (type == nullptr || !type->AttackShell || weaponNumber < 0 ||
      static_cast<std::size_t>(weaponNumber) >= type->AttackShell->weapons.size())
    return nullptr;
  return &type->AttackShell->weapons[static_cast<std::size_t>(weaponNumber)];
}

// The word of a weapon nobody has switched: enabled, plus the automatic casting bit copied from
// the shell's own flags by the same mask. An entry without a shell is just enabled.
DWORD ShellSwitches(const SAttackWeapon& weapon) {
  const DWORD shell = weapon.pWeapon != nullptr ? weapon.pWeapon->dwFlags : 0;
  return kPlayerWeaponEnabled | (shell & kPlayerWeaponAutoCast);
}

// The player's flags word of the weapon, made from the shell when missing.
DWORD* PlayerWeaponWord(int player, LONG typeIndex, LONG weaponNumber) {
  // Nothing is checked here: TypeWeapon must already have accepted the type index and the weapon
  // number, or the lookups below go through null or past the end.
  auto& perType = g_aPlayerRecords[player].aadwWeaponSwitches;
  if (perType.size() <= static_cast<std::size_t>(typeIndex)) perType.resize(static_cast<std::size_t>(typeIndex) + 1);
  std::vector<DWORD>& words = perType[static_cast<std::size_t>(typeIndex)];
  const std::size_t count = GetEntityType(static_cast<int>(typeIndex))->AttackShell->weapons.size();
  // Only the missing words are filled, so switches made earlier survive. With 1 word kept and 3
  // weapons in the shell, from is 1 and words 1 and 2 get their defaults.
  if (words.size() < count) {
    const std::size_t from = words.size();
    words.resize(count);
    for (std::size_t i = from; i < count; ++i)
      words[i] = ShellSwitches(GetEntityType(static_cast<int>(typeIndex))->AttackShell->weapons[i]);
  }
  return &words[static_cast<std::size_t>(weaponNumber)];
}

// Shared by both weapon switches. The flag picks the bit in the player's record and also the way
// the entities are changed.
void SwitchWeapon(BYTE owner, LONG typeIndex, LONG weaponNumber, bool on, DWORD flag) {
  const SAttackWeapon* weapon = TypeWeapon(typeIndex, weaponNumber);
  // Entities are matched by the shell's unique id, so an entry without a shell is left before any
  // record is touched.
  if (weapon == nullptr || weapon->pWeapon == nullptr) return;
  const DWORD shellId = weapon->pWeapon->dwUniqueId;
  ForEachSwitchPlayer(owner, [&](int player) {
    // The record is written even when the player owns no entity of the type, so later reads of the
    // switches still see the change.
    DWORD* word = PlayerWeaponWord(player, typeIndex, weaponNumber);
    *word = on ? (*word | flag) : (*word & ~flag);
    SEntityOwnerIterator entities(player);
    while (SEntity* entity = entities.Next()) {
      // Entities with a death time set are passed over, as are other types of the same owner.
      if (static_cast<LONG>(entity->wTypeIndex) != typeIndex || entity->DeadTime != 0) continue;
      if (flag == kPlayerWeaponAutoCast) {
        CAAttack::SetWeaponSwitch(entity, shellId, on ? 1 : 0);
        continue;
      }
      // The entity's bit is the reverse of the record's: on sets kPlayerWeaponEnabled there but
      // clears kWeaponBlocked here. An entity that does not hold the weapon is skipped.
      if (CWeapon* held = CAAttack::FindWeapon(entity, shellId))
        held->m_dwFlags = on ? (held->m_dwFlags & ~kWeaponBlocked) : (held->m_dwFlags | kWeaponBlocked);
    }
  });
}

}  // namespace

void TriggerSetEntityAvailable(BYTE owner, LONG typeIndex, bool available) {
  ForEachSwitchPlayer(owner, [&](int player) {
    // The whole word is replaced, so a type that was researched loses that state whichever way it
    // is switched.
    if (DWORD* state = TypeState(player, typeIndex)) *state = available ? kTypeStateAvailable : kTypeStateUnavailable;
  });
}

void TriggerSetResearch(BYTE owner, LONG typeIndex, LONG value) {
  if (value < 0 || value > 2) return;
  ForEachSwitchPlayer(owner, [&](int player) {
    DWORD* state = TypeState(player, typeIndex);
    if (state == nullptr) return;
    if (value == 0) *state = kTypeStateUnavailable;
    if (value == 1) *state = kTypeStateAvailable;
    // Values 0 and 1 are finished once the state is written; just a completed research goes on to
    // its chain.
    if (value != 2) return;
    *state = kTypeStateResearched;
    const SEntityType* type = GetPlayerEntityType(static_cast<int>(typeIndex), player);
    // The cast makes one comparison cover both ends, since a negative player would become a huge
    // DWORD.
    SEntity* holder = static_cast<DWORD>(player) < kEntityOwnerCount ? g_aPlayerEntity[player] : nullptr;
    _TgActionChain* chain =
        type != nullptr && type->OnProduceShell ? type->OnProduceShell->OnFinish.pTgAction.pChain : nullptr;
    // The researched state is already stored at this point, so a type without a chain still counts
    // as researched; it is just not noted as a grant.
    if (chain == nullptr || holder == nullptr) return;
    SActionChainResult result;
    RunActionChain(&result, holder, holder, 1, chain, 1, 0, 0, static_cast<BYTE>(player), 0, nullptr, nullptr);
    // Each grant changed the player's types once more: a loaded game makes
    // every one again.
    NoteResearchFinished(player, static_cast<DWORD>(typeIndex));
  });
}

void TriggerSetWeapon(BYTE owner, LONG typeIndex, LONG weaponNumber, bool on) {
  SwitchWeapon(owner, typeIndex, weaponNumber, on, kPlayerWeaponEnabled);
}

void TriggerSetAutoCast(BYTE owner, LONG typeIndex, LONG weaponNumber, bool on) {
  SwitchWeapon(owner, typeIndex, weaponNumber, on, kPlayerWeaponAutoCast);
}

DWORD GetPlayerWeaponSwitches(int player, LONG typeIndex, LONG weaponNumber) {
  const SAttackWeapon* weapon = TypeWeapon(typeIndex, weaponNumber);
  // 0 means no such weapon or player. An existing weapon that was switched off can read as 0 too,
  // so the answer does not tell the two apart.
  if (weapon == nullptr || player < 0 || player >= kPlayerSlotCount) return 0;
  const auto& perType = g_aPlayerRecords[player].aadwWeaponSwitches;
  // Reading does not grow the table. A missing entry falls through to the shell's defaults, the
  // same ones PlayerWeaponWord fills in, so the answer stays the same when another weapon of the
  // type is switched first.
  if (static_cast<std::size_t>(typeIndex) < perType.size()) {
    const std::vector<DWORD>& words = perType[static_cast<std::size_t>(typeIndex)];
    if (static_cast<std::size_t>(weaponNumber) < words.size()) return words[static_cast<std::size_t>(weaponNumber)];
  }
  return ShellSwitches(*weapon);
}

// ---- Elements.

template <LONG Id>
void TrigActionTypeSwitch<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  if constexpr (Id == 113 || Id == 114) cursor.Expect("WeaponId:").ReadInt(m_iWeapon);
  cursor.ReadInt(m_iValue);
  // Execute works with the index, not the id, so this must follow the reading of the type id.
  m_iTypeIndex = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iTypeId));
}

template <LONG Id>
void TrigActionTypeSwitch<Id>::Execute() {
  // The low byte is the owner code: 254 becomes 0xFE, and so does -2.
  const BYTE owner = static_cast<BYTE>(m_iOwner & 0xFF);
  if constexpr (Id == 112) TriggerSetEntityAvailable(owner, m_iTypeIndex, m_iValue != 0);
  if constexpr (Id == 113) TriggerSetAutoCast(owner, m_iTypeIndex, m_iWeapon, m_iValue != 0);
  if constexpr (Id == 114) TriggerSetWeapon(owner, m_iTypeIndex, m_iWeapon, m_iValue != 0);
  if constexpr (Id == 115) TriggerSetResearch(owner, m_iTypeIndex, m_iValue);
}

template <LONG Id>
const char* TrigActionTypeSwitch<Id>::GetName() const {
  return Id == 112 ? "EntityAvailable" : Id == 113 ? "AutoCast" : Id == 114 ? "Weapon" : "Research";
}

template <LONG Id>
void TrigActionTypeSwitch<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // Five 32-bit words, the 20 bytes GetSize adds to the base record. Changing the fields or their
  // order changes the saved form. The index is saved beside the id, and Execute uses it without a
  // new lookup.
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iWeapon, &m_iValue}) SerializeTriggerLong(stream, *field);
}

// The member bodies are in this source file, so other sources can link only to the ids
// instantiated here. A new id needs a line here and a branch in Execute and GetName.
template class TrigActionTypeSwitch<112>;
template class TrigActionTypeSwitch<113>;
template class TrigActionTypeSwitch<114>;
template class TrigActionTypeSwitch<115>;
