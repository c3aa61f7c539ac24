/*
 * Turns lock bits into counted blocks on an entity's commands, attack, pausing and world
 * attribute, and takes them back later. SEntityLockState stores the entity's id and the bits, then
 * hands the bits one by one to the operations object in use, which acts on the controllers. The
 * counts are shared by the holders of locks on the same entity, so locks nest and one Unlock
 * belongs to one Lock. CToggleSpellAction_EntityModifier drives such a record from SwitchOn and
 * SwitchOff, and the builders make chains that carry one such toggle.
 */
#include "spells/toggles/EntityLocks.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"

namespace {

const CVirtualClassCreator s_EntityModifierCreator("CToggleSpellAction_EntityModifier",
                                                   &CToggleSpellAction_EntityModifier::Create);

// The parameter of the pause order that holds an entity in place.
constexpr BYTE kHoldPauseParam = 72;
// The command types that 0x100 and 0x200 block.
constexpr BYTE kLockBlockedTypeA = 2;
constexpr BYTE kLockBlockedTypeB = 9;
constexpr DWORD kEntityIdBytes = 8;

CEntityLockOperations s_DefaultLockOperations;
CEntityLockOperations* s_pLockOperations = &s_DefaultLockOperations;

bool LockServerHasStepped() { return g_pGameServer != nullptr && g_pGameServer->m_iServerFrame > 1; }

// Holds nest through PauseCount: the attack stop, the pause order and the anchor belong to the
// step from 0 to 1, and further holds only count. Until the server has passed frame 1 the count
// goes up without any of them, and a second hold does not make up for it.
void Hold(SEntity* entity) {
  if (entity->PauseCount == 0 && LockServerHasStepped()) {
    if (CAAttack::GetCurrentWeapon(entity) != nullptr) CAAttack::StopAttack(entity);
    if (CommandContainer* container = GetRunningCommandContainer())
      container->IssuePause(CommandContainer::Alone(entity), entity->Owner, kHoldPauseParam, 0);
    if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(entity, true);
  }
  ++entity->PauseCount;
}

void Release(SEntity* entity) {
  if (entity->PauseCount <= 0) return;
  // Only the last release frees the entity: from 2 to 1 nothing more happens, from 1 to 0 its
  // commands restart and the anchor is lifted.
  if (--entity->PauseCount != 0) return;
  if (g_pACommand != nullptr) g_pACommand->Restart(entity);
  if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(entity, false);
}

CommandChainList* LockQueue(const SEntity* entity) {
  return g_pACommand != nullptr ? g_pACommand->GetQueue(entity) : nullptr;
}

// The entities the locked one holds stop attacking, in list order, up to
// the first entry that no longer names a living entity.
void StopHeldAttacks(SEntity* entity) {
  for (const CEntityListNode* node = entity->ListA.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* held = node->m_Id.Resolve();
    if (held == nullptr || held->DeadTime != 0) break;
    CAAttack::StopAttack(held);
  }
}

}  // namespace

// ---- The operations of the bits

void CEntityLockOperations::Lock(SEntity* entity, DWORD bit) {
  if (entity == nullptr) return;
  // A loaded game attaches its locks again. The pause and freeze counts are
  // kept in the entity's own saved record and the entity was stopped when
  // the lock began: only the counts the save does not keep (commands,
  // blocked command types, attack) are raised again.
  if (g_bLoadingGameState && (bit == kLockHold || bit == kLockFreeze || bit == kLockStop)) return;
  switch (bit) {
    case kLockCommands:
      if (g_pACommand != nullptr) g_pACommand->LockCommands(entity);
      break;
    case kLockBlockType2:
      if (g_pACommand != nullptr) g_pACommand->BlockType(entity, kLockBlockedTypeA);
      break;
    case kLockBlockType9:
      if (g_pACommand != nullptr) g_pACommand->BlockType(entity, kLockBlockedTypeB);
      break;
    case kLockHold:
      Hold(entity);
      break;
    case kLockSecondHold:
      ++entity->SecondPauseCount;
      break;
    case kLockAttack:
      if (CAttackPart* part = CAAttack::GetAttackPart(entity)) ++part->m_ucLockCount;
      break;
    case kLockWorld:
      if (COnWorldAttribute* world = GetOnWorld(entity)) {
        ++world->m_lLockCount;
        // Stopped when the lock began; what they do since stays as loaded.
        if (!g_bLoadingGameState) StopHeldAttacks(entity);
      }
      break;
    case kLockSecondCommands:
      if (CommandChainList* queue = LockQueue(entity)) ++queue->m_iSecondLockCount;
      break;
    case kLockFreeze:
      // The old count is tested: going from 0 to 1 stops the entity, from 1 to 2 only counts.
      if (entity->FreezeCount++ == 0) StopEntityActivities(entity);
      break;
    case kLockDisableAttack:
      // Disabled: the attack stops and none starts while the count is up.
      if (CAttackPart* part = CAAttack::GetAttackPart(entity)) {
        // An entity without an attack part is neither stopped nor counted. kLockAttack raises the
        // same count, so flags 0x88 raise it by two and both bits must be unlocked to bring it
        // back.
        CAAttack::StopAttack(entity);
        ++part->m_ucLockCount;
      }
      break;
    case kLockStop:
      StopEntityActivities(entity);
      break;
    default:
      break;
  }
}

// Takes back what Lock raised, with no exception for loading: the hold and freeze bits that Lock
// skips then have their counts in the entity's saved record. The counts lowered here stop at zero.
// Ending a freeze restarts nothing, while the last release of a hold restarts the commands.
void CEntityLockOperations::Unlock(SEntity* entity, DWORD bit) {
  if (entity == nullptr) return;
  switch (bit) {
    case kLockCommands:
      if (g_pACommand == nullptr) break;
      g_pACommand->UnlockCommands(entity);
      // Asked after the lowering, so while another lock still blocks the commands the entity is
      // left as it is; the unlock that lifts the block stops its activities.
      if (!g_pACommand->IsCommandBlocked(entity, 0)) StopEntityActivities(entity);
      break;
    case kLockBlockType2:
      if (g_pACommand != nullptr) g_pACommand->UnblockType(entity, kLockBlockedTypeA);
      break;
    case kLockBlockType9:
      if (g_pACommand != nullptr) g_pACommand->UnblockType(entity, kLockBlockedTypeB);
      break;
    case kLockHold:
      Release(entity);
      break;
    case kLockSecondHold:
      if (entity->SecondPauseCount > 0) --entity->SecondPauseCount;
      break;
    case kLockAttack:
      if (CAttackPart* part = CAAttack::GetAttackPart(entity))
        if (part->m_ucLockCount > 0) --part->m_ucLockCount;
      break;
    case kLockWorld:
      if (COnWorldAttribute* world = GetOnWorld(entity))
        if (world->m_lLockCount > 0) --world->m_lLockCount;
      break;
    case kLockSecondCommands:
      if (CommandChainList* queue = LockQueue(entity))
        if (queue->m_iSecondLockCount > 0) --queue->m_iSecondLockCount;
      break;
    case kLockFreeze:
      if (entity->FreezeCount > 0) --entity->FreezeCount;
      break;
    case kLockDisableAttack:
      if (CAttackPart* part = CAAttack::GetAttackPart(entity))
        if (part->m_ucLockCount > 0) --part->m_ucLockCount;
      break;
    default:
      break;
  }
}

CEntityLockOperations* SetEntityLockOperations(CEntityLockOperations* operations) {
  // The default object is reported as null, so handing the answer back to this function restores
  // the earlier choice in either case.
  CEntityLockOperations* previous = s_pLockOperations == &s_DefaultLockOperations ? nullptr : s_pLockOperations;
  s_pLockOperations = operations != nullptr ? operations : &s_DefaultLockOperations;
  return previous;
}

// ---- SEntityLockState

void SEntityLockState::Lock(SEntity* entity, DWORD flags) {
  if (entity == nullptr) return;
  // The record is overwritten. In a running game a record that still holds a lock must be unlocked
  // first, or its earlier bits can no longer be taken back.
  m_Entity = entity->Id;
  m_dwFlags = flags;
  // The table decides the order, not the bit values: flags 0x21 lock 0x20 first and then 0x01.
  for (DWORD bit : kEntityLockOrder)
    if ((flags & bit) != 0) s_pLockOperations->Lock(entity, bit);
}

// Works from the stored id and flags alone, in the same order as locking. The record is not
// cleared, so a second call would lower counts that other holders raised.
void SEntityLockState::Unlock() {
  SEntity* entity = m_Entity.Resolve();
  // A slot that holds another entity now, or a dead one, is left alone.
  if (entity == nullptr || !entity->Id.SameEntity(m_Entity)) return;
  for (DWORD bit : kEntityLockOrder)
    if (bit != kLockStop && (m_dwFlags & bit) != 0) s_pLockOperations->Unlock(entity, bit);
}

void SEntityLockState::Save(CXxxMemStream& stream) const {
  XxxWriteDword(stream, m_dwFlags);
  SaveImageEntityId(stream, m_Entity);
}

void SEntityLockState::Load(CXxxMemStream& stream) {
  // The 4 bytes of flags and the 8 of the id are checked together, before either field is changed.
  stream.EnsureReadable(4 + kEntityIdBytes);
  m_dwFlags = XxxReadDword(stream);
  m_Entity = LoadImageEntityId(stream);
}

void SaveImageEntityId(CXxxMemStream& stream, const EntityId& id) {
  CWorldStream world(1);
  // Serialize works in both directions and may change its object, so the const id is copied first.
  EntityId copy = id;
  copy.Serialize(world);
  stream.Write(world.GetBuffer().data(), static_cast<DWORD>(world.GetBuffer().size()));
}

EntityId LoadImageEntityId(CXxxMemStream& stream) {
  BYTE bytes[kEntityIdBytes];
  stream.Read(bytes, kEntityIdBytes);
  CWorldStream world(3, bytes, kEntityIdBytes);
  EntityId id;
  id.Serialize(world);
  return id;
}

void SaveImageMapPos(CXxxMemStream& stream, const MapPos& pos) {
  CWorldStream world(1);
  MapPos copy = pos;
  SerializeMapPos(world, copy);
  stream.Write(world.GetBuffer().data(), static_cast<DWORD>(world.GetBuffer().size()));
}

MapPos LoadImageMapPos(CXxxMemStream& stream) {
  // Must match the size SerializeMapPos produces in SaveImageMapPos: the loader takes exactly this
  // many bytes, and a difference would shift whatever is read next.
  constexpr DWORD kMapPosBytes = 26;
  BYTE bytes[kMapPosBytes];
  stream.Read(bytes, kMapPosBytes);
  CWorldStream world(3, bytes, kMapPosBytes);
  MapPos pos;
  SerializeMapPos(world, pos);
  return pos;
}

// ---- CToggleSpellAction_EntityModifier

_VirtualStruct* CToggleSpellAction_EntityModifier::Create(CXxxMemStream& stream) { return CreateToggle<CToggleSpellAction_EntityModifier>(stream); }

// Replaces a loaded lock record with the given entity and m_dwLockFlags, which raises again the
// counts that a saved game does not keep.
void CToggleSpellAction_EntityModifier::SwitchOn(SEntity* pEntity) { m_Lock.Lock(pEntity, m_dwLockFlags); }

// The entity passed in is not used: the id in the record decides who is unlocked.
void CToggleSpellAction_EntityModifier::SwitchOff(SEntity*) { m_Lock.Unlock(); }

void CToggleSpellAction_EntityModifier::SaveFields(CXxxMemStream& stream) const {
  // The image in memory order: the lock flags, then the lock record's id
  // and flags.
  XxxWriteDword(stream, m_dwLockFlags);
  // The id comes before the flags here, the reverse of SEntityLockState::Save, so that method
  // cannot stand in without changing the saved layout. LoadFields reads in this same order.
  SaveImageEntityId(stream, m_Lock.m_Entity);
  XxxWriteDword(stream, m_Lock.m_dwFlags);
}

void CToggleSpellAction_EntityModifier::LoadFields(CXxxMemStream& stream) {
  m_dwLockFlags = XxxReadDword(stream);
  m_Lock.m_Entity = LoadImageEntityId(stream);
  m_Lock.m_dwFlags = XxxReadDword(stream);
}

// ---- Builders

namespace {

// Makes a chain with one toggle. When creating or adding the toggle throws, the chain is deleted
// before the exception goes on, so the caller gets a complete chain or none.
_TgActionChain* ModifierChain(DWORD flags) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    auto* toggle = XxxNewStruct<CToggleSpellAction_EntityModifier>(0);
    toggle->m_dwLockFlags = flags;
    chain->AddElement(toggle);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

_TgActionChain* BuildPresetModifier(const SActionElementInfo& info, CActionParamList&) {
  switch (info.iId) {
    case 10311: return ModifierChain(kLockCommands);
    case 10312: return ModifierChain(kLockHold);
    case 10315: return ModifierChain(kLockSecondHold);
    // 10331 arrives here. Its stop happens once and has no count, so switching the toggle off
    // takes nothing back.
    default: return ModifierChain(kLockStop);
  }
}

_TgActionChain* BuildModifier(const SActionElementInfo&, CActionParamList& params) {
  // Without an integer as first parameter the flags are 0 and the toggle locks nothing. A value of
  // 3 sets 0x01 and 0x02, commands and hold.
  const int flags = params.GetCount() > 0 && params[0].cKind == kActionParamInteger ? params[0].iValue : 0;
  return ModifierChain(static_cast<DWORD>(flags));
}

}  // namespace

void XxxRegisterLockBuilders() {
  SetActionElementCreator(10311, &BuildPresetModifier);
  SetActionElementCreator(10312, &BuildPresetModifier);
  SetActionElementCreator(10315, &BuildPresetModifier);
  SetActionElementCreator(10331, &BuildPresetModifier);
  SetActionElementCreator(10328, &BuildModifier);
}
