#include "gameserver/rules/SuperWeapons.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

// The player's own version of a type (index 1 to the player's count; the
// global table for a player that reads it).
SEntityType* SuperWeaponPlayerType(BYTE player, LONG index) {
  if (player >= kPlayerSlotCount || index < 1 || index > 0xFFFF) return nullptr;
  return GetPlayerEntityType(static_cast<int>(index), player);
}

// An item type by unique id; null for id 0 or a type without item record.
const SEntityType* SuperWeaponItemType(LONG uniqueId) {
  if (uniqueId == 0) return nullptr;
  const SEntityType* type = GetEntityTypeByUniqueId(static_cast<DWORD>(uniqueId));
  return type != nullptr && type->EntityItemType != nullptr ? type : nullptr;
}

// The item's trigger for an entity; with onlyOnce, not when the entity
// holds one already (the weapon's own item: a building that had it when the
// game was saved has it again from its record).
void SuperWeaponGiveTrigger(SEntity* entity, LONG itemTypeId, bool onlyOnce) {
  const SEntityType* item = SuperWeaponItemType(itemTypeId);
  if (item == nullptr || entity == nullptr || g_pCAOnTrigger == nullptr) return;
  if (onlyOnce && g_pCAOnTrigger->FindEntityTrigger(entity, item->etiIndex.dwUniqueId) != nullptr) return;
  g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, nullptr, nullptr);
}

// The item's trigger for the player's weapon type, once: a reloaded weapon,
// or a second weapon of the same type, finds it there already.
void SuperWeaponGiveTypeTrigger(BYTE player, const SSuperWeaponParams& params) {
  const SEntityType* item = SuperWeaponItemType(params.iItemTypeId);
  SEntityType* type = SuperWeaponPlayerType(player, params.iWeaponTypeIndex);
  if (item == nullptr || type == nullptr || g_pCAOnTrigger == nullptr) return;
  if (CAOnTrigger::FindTypeTrigger(type, item->etiIndex.dwUniqueId) != nullptr) return;
  g_pCAOnTrigger->AddItemTypeTrigger(type, item);
}

// The picture of the weapon type's build button, which the super-weapon
// panel shows; 0 without one.
LONG SuperWeaponIcon(BYTE player, LONG typeIndex) {
  const SEntityType* type = SuperWeaponPlayerType(player, typeIndex);
  if (type == nullptr || type->OnBuildShell == nullptr) return 0;
  return type->OnBuildShell->EntityCommandButton.iImageIndexNormal;
}

void SuperWeaponSerializeLong(CXxxMemStream& stream, LONG& value) {
  if (stream.IsSaving())
    stream.Write(&value, 4);
  else
    stream.Read(&value, 4);
}

// An id in the saved form of the entity table (zeros when not valid; a
// read id goes through the load remap).
void SuperWeaponSerializeSavedId(CXxxMemStream& stream, EntityId& id) {
  BYTE bytes[8] = {};
  if (stream.IsSaving()) {
    CWorldStream writer(1);
    id.Serialize(writer);
    stream.Write(writer.GetBuffer().data(), 8);
    return;
  }
  stream.Read(bytes, 8);
  CWorldStream reader(3, bytes, sizeof bytes);
  id.Serialize(reader);
  // An id that designates no record is no id: it would be saved as none.
  if (!id.IsValid()) id = EntityId();
}

// An id as held in memory: kind, a zero byte, slot, unique number.
void SuperWeaponSerializeRawId(CXxxMemStream& stream, EntityId& id) {
  BYTE bytes[8] = {};
  if (stream.IsSaving()) {
    bytes[0] = static_cast<BYTE>(id.kind);
    std::memcpy(bytes + 2, &id.wId, 2);
    std::memcpy(bytes + 4, &id.uqId, 4);
    stream.Write(bytes, 8);
    return;
  }
  stream.Read(bytes, 8);
  id.kind = static_cast<signed char>(bytes[0]);
  std::memcpy(&id.wId, bytes + 2, 2);
  std::memcpy(&id.uqId, bytes + 4, 4);
}

// Seconds as milliseconds, held between 0 and the largest timer value.
LONG SuperWeaponMs(LONG seconds) {
  const LONGLONG ms = static_cast<LONGLONG>(seconds) * 1000;
  if (ms < 0) return 0;
  return ms > kSuperWeaponMaxTimer ? kSuperWeaponMaxTimer : static_cast<LONG>(ms);
}

}  // namespace

// ---- One weapon.

CSuperWeapon::CSuperWeapon(CSuperWeaponControl* control, BYTE player, const SSuperWeaponParams& params)
    : m_pControl(control), m_Params(params), m_ucPlayer(player) {
  m_iCharges = params.iInitialCharges;
  m_iChargeTimer = SuperWeaponMs(params.iInitialChargeTime);
  RestoreDisplay();
}

void CSuperWeapon::RestoreDisplay() {
  if (m_pControl != nullptr) {
    SSuperWeaponShell& shell = m_pControl->TakeShell(m_ucPlayer, m_Params.iWeaponTypeIndex);
    shell.iMaxCharges = m_Params.iMaxCharges;
    shell.iCharges = m_iCharges;
    shell.iKind = m_Params.iKind;
    shell.iIcon = SuperWeaponIcon(m_ucPlayer, m_Params.iWeaponTypeIndex);
  }
  SuperWeaponGiveTypeTrigger(m_ucPlayer, m_Params);
  if (SEntity* building = m_Building.Resolve()) {
    SetUpBuilding(building);
    return;
  }
  m_Building = EntityId();
  (void)FindBuilding();
}

void CSuperWeapon::SetUpBuilding(SEntity* building) {
  if (m_pControl != nullptr) {
    SSuperWeaponBuildingCharges& counts = m_pControl->TakeBuildingCharges(building->Id);
    counts.iMaxCharges = m_Params.iMaxCharges;
    counts.iCharges = m_iCharges;
  }
  SuperWeaponGiveTrigger(building, m_Params.iItemTypeId, true);
}

SEntity* CSuperWeapon::FindBuilding() {
  if (SEntity* cached = m_Building.Resolve()) return cached;
  m_Building = EntityId();
  if (m_ucPlayer >= kEntityOwnerCount) return nullptr;
  SEntityOwnerIterator walk(m_ucPlayer);
  while (SEntity* entity = walk.Next()) {
    if (entity->pType == nullptr || entity->pType->etiIndex.dwUniqueId != static_cast<DWORD>(m_Params.iWeaponTypeId))
      continue;
    if (g_pCADie != nullptr && g_pCADie->IsDying(entity)) continue;
    if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) continue;
    m_Building = entity->Id;
    SetUpBuilding(entity);
    return entity;
  }
  return nullptr;
}

void CSuperWeapon::ChangeCounts(SEntity* building, LONG change) {
  if (m_pControl == nullptr) return;
  if (building != nullptr) m_pControl->TakeBuildingCharges(building->Id).iCharges += change;
  m_pControl->TakeShell(m_ucPlayer, m_Params.iWeaponTypeIndex).iCharges += change;
}

void CSuperWeapon::Think() {
  SEntity* building = FindBuilding();
  if (m_Params.dwTracking != 0) {
    if (SEntity* target = m_Target.Resolve()) {
      if (static_cast<LONG>(CAAttack::GetAttackCounter(target)) != m_iTargetNumber) m_Target = EntityId();
      if (building == nullptr) {
        StopEntityActivities(target);
        m_Target = EntityId();
      }
    }
  }
  if (m_iCharges >= m_Params.iMaxCharges || building == nullptr) return;
  m_iChargeTimer += kSuperWeaponFrameMs;
  if (m_iChargeTimer < SuperWeaponMs(m_Params.iChargeTime)) return;
  ++m_iCharges;
  // At the maximum the timer stays full until a charge is spent.
  if (m_iCharges < m_Params.iMaxCharges) m_iChargeTimer = 0;
  ChangeCounts(building, 1);
}

bool CSuperWeapon::Fire(SEntity* target, LONG targetNumber) {
  // Without a charge there is nothing to spend.
  if (m_iCharges <= 0) return false;
  m_Target = target != nullptr ? target->Id : EntityId();
  m_iTargetNumber = targetNumber;
  if (m_iCharges >= m_Params.iMaxCharges) m_iChargeTimer = 0;
  --m_iCharges;
  SEntity* building = FindBuilding();
  ChangeCounts(building, -1);
  if (building != nullptr) SuperWeaponGiveTrigger(building, m_Params.iFireItemTypeId, false);
  return true;
}

LONG CSuperWeapon::GetIcon() const {
  const SSuperWeaponShell* shell = m_pControl != nullptr ? m_pControl->GetShell(m_ucPlayer, m_Params.iWeaponTypeIndex) : nullptr;
  return shell != nullptr ? shell->iIcon : SuperWeaponIcon(m_ucPlayer, m_Params.iWeaponTypeIndex);
}

float CSuperWeapon::GetProgress() const {
  if (m_Params.iChargeTime == 0) return 1.0f;
  return static_cast<float>(m_iChargeTimer) / (static_cast<float>(m_Params.iChargeTime) * 1000.0f);
}

void CSuperWeapon::Serialize(CXxxMemStream& stream) {
  // The whole record is read into a copy and checked before it is taken.
  CSuperWeapon copy(m_pControl);
  CSuperWeapon& w = stream.IsSaving() ? *this : copy;
  BYTE base[12] = {};
  if (stream.IsSaving())
    stream.Write(base, sizeof base);
  else
    stream.Read(base, sizeof base);
  LONG* words = reinterpret_cast<LONG*>(&w.m_Params);
  for (std::size_t i = 0; i < sizeof(SSuperWeaponParams) / 4; ++i) SuperWeaponSerializeLong(stream, words[i]);
  BYTE player[4] = {w.m_ucPlayer, 0, 0, 0};
  if (stream.IsSaving())
    stream.Write(player, 4);
  else
    stream.Read(player, 4);
  w.m_ucPlayer = player[0];
  SuperWeaponSerializeLong(stream, w.m_iCharges);
  SuperWeaponSerializeLong(stream, w.m_iChargeTimer);
  SuperWeaponSerializeLong(stream, w.m_iTargetNumber);
  SuperWeaponSerializeRawId(stream, w.m_Building);
  SuperWeaponSerializeRawId(stream, w.m_Target);
  SuperWeaponSerializeSavedId(stream, w.m_Building);
  SuperWeaponSerializeSavedId(stream, w.m_Target);
  if (stream.IsSaving()) return;
  const SSuperWeaponParams& p = w.m_Params;
  // A timer never runs past the longer of the two charge times by more
  // than a frame.
  const LONG longest = p.iChargeTime > p.iInitialChargeTime ? p.iChargeTime : p.iInitialChargeTime;
  if (w.m_ucPlayer >= kPlayerSlotCount || p.iChargeTime > kSuperWeaponMaxChargeTime ||
      p.iInitialChargeTime > kSuperWeaponMaxChargeTime || w.m_iChargeTimer < 0 ||
      w.m_iChargeTimer > SuperWeaponMs(longest) + kSuperWeaponFrameMs)
    throw CXxxException(XXX_E_BADFORMAT);
  // Charges run from the initial ones up to the maximum and are spent down
  // to 0: never below 0 nor above the larger of the two.
  const LONG mostCharges = p.iMaxCharges > p.iInitialCharges ? p.iMaxCharges : p.iInitialCharges;
  if (p.iMaxCharges < 0 || p.iMaxCharges > kSuperWeaponMaxCharges || p.iInitialCharges < 0 ||
      p.iInitialCharges > kSuperWeaponMaxCharges || w.m_iCharges < 0 || w.m_iCharges > mostCharges)
    throw CXxxException(XXX_E_BADFORMAT);
  m_Params = w.m_Params;
  m_ucPlayer = w.m_ucPlayer;
  m_iCharges = w.m_iCharges;
  m_iChargeTimer = w.m_iChargeTimer;
  m_iTargetNumber = w.m_iTargetNumber;
  m_Building = w.m_Building;
  m_Target = w.m_Target;
}

// ---- The list.

CSuperWeapon* CSuperWeaponControl::Add(BYTE player, const SSuperWeaponParams& params) {
  m_Weapons.push_back(std::make_unique<CSuperWeapon>(this, player, params));
  return m_Weapons.back().get();
}

CSuperWeapon* CSuperWeaponControl::Find(BYTE player, LONG kind) const {
  for (const auto& weapon : m_Weapons)
    if (weapon->GetPlayer() == player && weapon->GetParams().iKind == kind) return weapon.get();
  return nullptr;
}

CSuperWeapon* CSuperWeaponControl::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_Weapons[static_cast<std::size_t>(index)].get() : nullptr;
}

void CSuperWeaponControl::Think() {
  // A weapon's step adds no weapon; the list is walked by position anyway.
  for (std::size_t i = 0; i < m_Weapons.size(); ++i) m_Weapons[i]->Think();
}

void CSuperWeaponControl::Serialize(CXxxMemStream& stream) {
  DWORD count = static_cast<DWORD>(m_Weapons.size());
  if (stream.IsSaving()) {
    stream.Write(&count, 4);
    for (const auto& weapon : m_Weapons) weapon->Serialize(stream);
    return;
  }
  stream.Read(&count, 4);
  if (count > kSavedEntityListLimit) throw CXxxException(XXX_E_BADFORMAT);
  if (static_cast<ULONGLONG>(count) * kSuperWeaponSavedSize > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  std::vector<std::unique_ptr<CSuperWeapon>> read;
  for (DWORD i = 0; i < count; ++i) {
    auto weapon = std::unique_ptr<CSuperWeapon>(new CSuperWeapon(this));
    weapon->Serialize(stream);
    read.push_back(std::move(weapon));
  }
  m_Weapons = std::move(read);
  m_Shells.clear();
  m_Buildings.clear();
  for (const auto& weapon : m_Weapons) weapon->RestoreDisplay();
}

void CSuperWeaponControl::SerializeBladeStores(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    std::vector<SSuperWeaponBuildingCharges> kept;
    for (const SSuperWeaponBuildingCharges& store : m_Buildings)
      if (store.building.IsValid()) kept.push_back(store);
    DWORD count = static_cast<DWORD>(kept.size());
    stream.Write(&count, 4);
    for (SSuperWeaponBuildingCharges& store : kept) {
      SuperWeaponSerializeSavedId(stream, store.building);
      SuperWeaponSerializeLong(stream, store.iMaxCharges);
      SuperWeaponSerializeLong(stream, store.iCharges);
    }
    return;
  }
  DWORD count = 0;
  stream.Read(&count, 4);
  if (count > kSavedEntityListLimit) throw CXxxException(XXX_E_BADFORMAT);
  if (static_cast<ULONGLONG>(count) * kBladeStoreSavedSize > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  std::vector<SSuperWeaponBuildingCharges> read(count);
  for (SSuperWeaponBuildingCharges& store : read) {
    SuperWeaponSerializeSavedId(stream, store.building);
    SuperWeaponSerializeLong(stream, store.iMaxCharges);
    SuperWeaponSerializeLong(stream, store.iCharges);
    if (store.iMaxCharges < 0 || store.iMaxCharges > kSuperWeaponMaxCharges || store.iCharges < 0 ||
        store.iCharges > kSuperWeaponMaxCharges)
      throw CXxxException(XXX_E_BADFORMAT);
  }
  for (const SSuperWeaponBuildingCharges& store : read) {
    if (!store.building.IsValid()) continue;
    SSuperWeaponBuildingCharges& held = TakeBuildingCharges(store.building);
    held.iMaxCharges = store.iMaxCharges;
    held.iCharges = store.iCharges;
  }
}

const SSuperWeaponShell* CSuperWeaponControl::GetShell(BYTE player, LONG typeIndex) const {
  for (const SSuperWeaponShell& shell : m_Shells)
    if (shell.ucPlayer == player && shell.iTypeIndex == typeIndex) return &shell;
  return nullptr;
}

const SSuperWeaponBuildingCharges* CSuperWeaponControl::GetBuildingCharges(const EntityId& building) const {
  for (const SSuperWeaponBuildingCharges& counts : m_Buildings)
    if (counts.building.SameEntity(building)) return &counts;
  return nullptr;
}

SSuperWeaponShell& CSuperWeaponControl::TakeShell(BYTE player, LONG typeIndex) {
  for (SSuperWeaponShell& shell : m_Shells)
    if (shell.ucPlayer == player && shell.iTypeIndex == typeIndex) return shell;
  SSuperWeaponShell& shell = m_Shells.emplace_back();
  shell.ucPlayer = player;
  shell.iTypeIndex = typeIndex;
  return shell;
}

SSuperWeaponBuildingCharges& CSuperWeaponControl::TakeBuildingCharges(const EntityId& building) {
  for (SSuperWeaponBuildingCharges& counts : m_Buildings)
    if (counts.building.SameEntity(building)) return counts;
  SSuperWeaponBuildingCharges& counts = m_Buildings.emplace_back();
  counts.building = building;
  return counts;
}

// ---- What the research and the spell call.

CSuperWeapon* SuperWeaponResearchComplete(BYTE player, const SSuperWeaponParams& params) {
  // A loaded game has its weapons from the saved list.
  if (g_bLoadingGameState) return nullptr;
  if (g_pGameServer == nullptr || g_pGameServer->m_pSuperWeaponControl == nullptr || player >= kPlayerSlotCount)
    return nullptr;
  return g_pGameServer->m_pSuperWeaponControl->Add(player, params);
}

bool LaunchSuperWeapon(SEntity* caster, LONG kind, LONG aim) {
  if (caster == nullptr || g_pGameServer == nullptr || g_pGameServer->m_pSuperWeaponControl == nullptr) return false;
  CSuperWeapon* weapon = g_pGameServer->m_pSuperWeaponControl->Find(caster->Owner, kind);
  return weapon != nullptr && weapon->Fire(caster, aim);
}
