#include "world/entities/EntitySave.h"

#include <cmath>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

bool g_bRecreatingEntity = false;

bool IsSavedEntity(const SEntity* entity) {
  if (entity == nullptr) return false;
  if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == kAlwaysSavedTypeUniqueId) return true;
  // Map levels come from the scenario.
  if (entity->apData[ED_WORLD] != nullptr) return false;
  const bool onMap = entity->mpPos.eidMap.GetRecord() != nullptr;
  const bool flying = entity->Id.kind == 4 && entity->apData[ED_WORLDMOVE] != nullptr;
  const bool triggered = entity->apData[ED_ONTRIGGER] != nullptr && entity->apData[ED_WORLDMOVE] == nullptr;
  if (!onMap && !flying && !triggered) return false;
  // A shelter that owns a level of its own (an interior map and its grid)
  // is the scenario's; one without a level is an ordinary building whose
  // record makes it again, and which a game may have built or changed (a
  // production, its hit points): it is saved.
  if (const SOnShelterData* shelter = entity->GetOnShelter();
      shelter != nullptr && (shelter->pShelterMap != nullptr || shelter->pMapGrid != nullptr))
    return false;
  return (entity->dwFlags2 & (0x80u | 0x4000u)) == 0;
}

namespace {

void EntitySaveVec3(CWorldStream& stream, Vec3& v) {
  stream.SerializeFloat(v.x);
  stream.SerializeFloat(v.y);
  stream.SerializeFloat(v.z);
}

// A byte that only 0 and 1 are allowed in.
void EntitySaveFlagByte(CWorldStream& stream, BYTE& value) {
  stream.SerializeU8(value);
  if (!stream.IsWriting() && value > 1) throw CXxxException(XXX_E_BADFORMAT);
}

// A read position must stand on some map: finite and within the range of
// the cells.
constexpr float kEntitySaveMaxCoordinate = 32767.0f;

void EntitySaveCheckFloat(const CWorldStream& stream, float value) {
  if (!stream.IsWriting() && !std::isfinite(value)) throw CXxxException(XXX_E_BADFORMAT);
}

void EntitySaveCheckPos(const CWorldStream& stream, const Vec3& v) {
  if (stream.IsWriting()) return;
  for (float c : {v.x, v.y, v.z})
    if (!std::isfinite(c) || std::fabs(c) > kEntitySaveMaxCoordinate) throw CXxxException(XXX_E_BADFORMAT);
}

// The share of a value in its maximum; 0 for a maximum of 0.
float EntitySaveRatio(float value, float max) { return max != 0.0f ? value / max : 0.0f; }

bool EntitySaveIsSite(const SEntity* entity) {
  if (entity->apData[ED_ONBUILD] == nullptr || g_pCAOnBuild == nullptr) return false;
  AttributeContainer* container = static_cast<AttributeContainer*>(entity->pContainer);
  if (container != nullptr) container->MakeCurrent();
  return !g_pCAOnBuild->IsBuilt(entity);
}

}  // namespace

void SEntityCreateRecord::FromEntity(const SEntity* entity) {
  *this = SEntityCreateRecord();
  if (entity == nullptr) return;
  ucCreateKind = entity->ucCreateKind;
  wTypeIndex = entity->wTypeIndex;
  Owner = entity->Owner;
  mpPos = entity->mpPos;
  if (const CWorldAttribute* world = GetEntityWorld(entity)) eidWorldMap = world->GetMapEntityId();
  fpPos = entity->fpPos;
  fpCenterPos = entity->fpCenterPos;
  if (const CEntityArea* area = GetEntityArea(entity)) {
    bHasArea = 1;
    fpAreaPos = area->position;
    fAreaAngle = area->angle;
    fAreaLength = area->length;
    lAreaKind = area->kind;
    fAreaSlope = area->slope;
    ucAreaStyle = area->style;
  }
  bSite = EntitySaveIsSite(entity) ? 1 : 0;
}

void SEntityCreateRecord::Serialize(CWorldStream& stream) {
  stream.SerializeU8(ucCreateKind);
  stream.SerializeU16(wTypeIndex);
  stream.SerializeU8(Owner);
  EntitySaveVec3(stream, fpPos);
  EntitySaveVec3(stream, fpCenterPos);
  EntitySaveCheckPos(stream, fpPos);
  EntitySaveCheckPos(stream, fpCenterPos);
  EntitySaveFlagByte(stream, bSite);
  SerializeMapPos(stream, mpPos);
  EntitySaveCheckPos(stream, mpPos.fp);
  eidWorldMap.Serialize(stream);
  EntitySaveFlagByte(stream, bHasArea);
  if (bHasArea == 0) return;
  EntitySaveVec3(stream, fpAreaPos);
  stream.SerializeFloat(fAreaAngle);
  stream.SerializeFloat(fAreaLength);
  DWORD kind = static_cast<DWORD>(lAreaKind);
  stream.SerializeU32(kind);
  lAreaKind = static_cast<LONG>(kind);
  stream.SerializeFloat(fAreaSlope);
  stream.SerializeU8(ucAreaStyle);
  EntitySaveCheckPos(stream, fpAreaPos);
  for (float value : {fAreaAngle, fAreaLength, fAreaSlope}) EntitySaveCheckFloat(stream, value);
  if (!stream.IsWriting() && std::fabs(fAreaLength) > kEntitySaveMaxCoordinate) throw CXxxException(XXX_E_BADFORMAT);
  // A wall segment, a post or a gate.
  if (!stream.IsWriting() && (lAreaKind < kEntityAreaWall || lAreaKind > kEntityAreaGate))
    throw CXxxException(XXX_E_BADFORMAT);
}

void SerializeEntityVitals(SEntity& entity, CWorldStream& stream) {
  if (stream.IsWriting()) {
    float hp = EntitySaveRatio(entity.fHp, entity.fMaxHp);
    float mana = EntitySaveRatio(entity.fMana, entity.fMaxMana);
    stream.SerializeU8(entity.Owner);
    stream.SerializeFloat(hp);
    stream.SerializeFloat(mana);
    stream.SerializeFloat(entity.fHp);
    stream.SerializeFloat(entity.fMaxHp);
    stream.SerializeFloat(entity.fMana);
    stream.SerializeFloat(entity.fMaxMana);
    return;
  }
  BYTE owner = 0;
  float hp = 0.0f;
  float mana = 0.0f;
  // The values themselves and the maxima they were kept under.
  float exact[4] = {};
  stream.SerializeU8(owner);
  stream.SerializeFloat(hp);
  stream.SerializeFloat(mana);
  for (float& value : exact) stream.SerializeFloat(value);
  bool finite = std::isfinite(hp) && std::isfinite(mana);
  for (float value : exact) finite = finite && std::isfinite(value);
  if (owner >= kEntityOwnerCount || !finite) throw CXxxException(XXX_E_BADFORMAT);
  if (owner != entity.Owner) {
    if (g_pEntityManager != nullptr) g_pEntityManager->MoveToOwnerList(&entity, owner);
    entity.Owner = owner;
  }
  // The maxima come from the entity's type as it is now: under the same
  // maximum the value comes back exactly (the share times the maximum may
  // round to a neighbouring float), under another one as its share.
  if (entity.fMaxHp != 0.0f) entity.fHp = entity.fMaxHp == exact[1] ? exact[0] : entity.fMaxHp * hp;
  if (entity.fMaxMana != 0.0f) entity.fMana = entity.fMaxMana == exact[3] ? exact[2] : entity.fMaxMana * mana;
}

namespace {

// What the record keeps of the entity after its vitals: items 4 to 19 (its
// place and the fields beside it) and the state of the running game after
// them. Read into this record first; the entity takes it only when the
// whole of it was read, so that a cut or damaged record leaves the entity
// as it was (no entity stands at a place that is none).
struct SEntitySaveState {
  float fFlyHeight = 0.0f;
  CellPos spPos;
  Vec3 fpPos;
  Vec3 fpCenterPos;
  float Dir = 0.0f;
  float HDir = 0.0f;
  float fRandomPhase = 0.0f;
  BYTE ucLayer = 0;
  BYTE cSizeType = 0;
  DWORD dwFlags2 = 0;
  DWORD dwFlagsExtra = 0;
  DWORD BoreTime = 0;
  DWORD DeadTime = 0;
  DWORD dwScenarioId = 0;
  DWORD dwSavedWord = 0;
  // Item 19, the second motion word.
  float fMotion = 0.0f;
  // The other motion words: see kEntitySaveMotionWords.
  float afMotion[3] = {0.0f, 0.0f, 0.0f};
  LONG PauseCount = 0;
  LONG FreezeCount = 0;
  signed char cColorIndex = 0;
  EntityId LastId;
  std::vector<EntityId> lists[2];
};

// The motion words of the pending damage and healing and of the weapons'
// pressure (the second word is item 19).
constexpr int kEntitySaveMotionWords[3] = {0, 2, 3};

void EntitySaveStateOf(const SEntity& entity, SEntitySaveState& state) {
  state.fFlyHeight = entity.fFlyHeight;
  state.spPos = entity.spPos;
  state.fpPos = entity.fpPos;
  state.fpCenterPos = entity.fpCenterPos;
  state.Dir = entity.Dir;
  state.HDir = entity.HDir;
  state.fRandomPhase = entity.fRandomPhase;
  state.ucLayer = entity.ucLayer;
  state.cSizeType = entity.cSizeType;
  state.dwFlags2 = entity.dwFlags2;
  state.dwFlagsExtra = entity.dwFlagsExtra;
  state.BoreTime = entity.BoreTime;
  state.DeadTime = entity.DeadTime;
  state.dwScenarioId = entity.dwScenarioId;
  state.dwSavedWord = entity.dwSavedWord;
  state.fMotion = entity.afMotion[1];
  for (int i = 0; i < 3; ++i) state.afMotion[i] = entity.afMotion[kEntitySaveMotionWords[i]];
  state.PauseCount = entity.PauseCount;
  state.FreezeCount = entity.FreezeCount;
  state.cColorIndex = entity.cColorIndex;
  state.LastId = entity.LastId;
}

// Items 4 to 19 of the entity's fields.
void EntitySaveFields(CWorldStream& stream, SEntitySaveState& state) {
  stream.SerializeFloat(state.fFlyHeight);
  stream.SerializeI16(state.spPos.x);
  stream.SerializeI16(state.spPos.y);
  stream.SerializeI16(state.spPos.level);
  EntitySaveVec3(stream, state.fpPos);
  EntitySaveVec3(stream, state.fpCenterPos);
  stream.SerializeFloat(state.Dir);
  stream.SerializeFloat(state.HDir);
  stream.SerializeFloat(state.fRandomPhase);
  stream.SerializeU8(state.ucLayer);
  stream.SerializeU8(state.cSizeType);
  stream.SerializeU32(state.dwFlags2);
  stream.SerializeU32(state.dwFlagsExtra);
  stream.SerializeU32(state.BoreTime);
  stream.SerializeU32(state.DeadTime);
  stream.SerializeU32(state.dwScenarioId);
  stream.SerializeU32(state.dwSavedWord);
  stream.SerializeFloat(state.fMotion);
  EntitySaveCheckPos(stream, state.fpPos);
  EntitySaveCheckPos(stream, state.fpCenterPos);
  for (float value : {state.fFlyHeight, state.Dir, state.HDir, state.fRandomPhase, state.fMotion})
    EntitySaveCheckFloat(stream, value);
}

// The ids of a list that name an entity, stale ones left out; read raw:
// the whole section's entities exist only once it is read, so the ids are
// remapped then (RemapSavedEntityIds).
void EntitySaveList(CWorldStream& stream, CEntityList* list, std::vector<EntityId>& read) {
  if (stream.IsWriting()) {
    list->Serialize(stream);
    return;
  }
  read.resize(ReadSavedCount(stream, 8, kSavedEntityListLimit));
  for (EntityId& id : read) SerializeEntityIdRaw(stream, id);
}

// The fields after item 19.
void EntitySaveState(SEntity& entity, CWorldStream& stream, SEntitySaveState& state) {
  for (float& word : state.afMotion) stream.SerializeFloat(word);
  DWORD pause = static_cast<DWORD>(state.PauseCount);
  DWORD freeze = static_cast<DWORD>(state.FreezeCount);
  stream.SerializeU32(pause);
  stream.SerializeU32(freeze);
  stream.SerializeI8(state.cColorIndex);
  SerializeEntityIdRaw(stream, state.LastId);
  EntitySaveList(stream, &entity.ListA, state.lists[0]);
  EntitySaveList(stream, &entity.ListB, state.lists[1]);
  if (stream.IsWriting()) return;
  state.PauseCount = static_cast<LONG>(pause);
  state.FreezeCount = static_cast<LONG>(freeze);
  for (float word : state.afMotion) EntitySaveCheckFloat(stream, word);
  // Counts of holding and freezing effects: never below 0.
  if (state.PauseCount < 0 || state.FreezeCount < 0) throw CXxxException(XXX_E_BADFORMAT);
}

void EntitySaveTakeState(SEntity& entity, const SEntitySaveState& state) {
  entity.fFlyHeight = state.fFlyHeight;
  entity.spPos = state.spPos;
  entity.fpPos = state.fpPos;
  entity.fpCenterPos = state.fpCenterPos;
  entity.Dir = state.Dir;
  entity.HDir = state.HDir;
  entity.fRandomPhase = state.fRandomPhase;
  entity.ucLayer = state.ucLayer;
  entity.cSizeType = state.cSizeType;
  entity.dwFlags2 = state.dwFlags2;
  entity.dwFlagsExtra = state.dwFlagsExtra;
  entity.BoreTime = state.BoreTime;
  entity.DeadTime = state.DeadTime;
  entity.dwScenarioId = state.dwScenarioId;
  entity.dwSavedWord = state.dwSavedWord;
  entity.afMotion[1] = state.fMotion;
  for (int i = 0; i < 3; ++i) entity.afMotion[kEntitySaveMotionWords[i]] = state.afMotion[i];
  entity.PauseCount = state.PauseCount;
  entity.FreezeCount = state.FreezeCount;
  entity.cColorIndex = state.cColorIndex;
  entity.LastId = state.LastId;
  CEntityList* lists[2] = {&entity.ListA, &entity.ListB};
  for (int k = 0; k < 2; ++k) {
    lists[k]->Clear();
    for (const EntityId& id : state.lists[k]) lists[k]->AddId(id);
  }
}

}  // namespace

void RemapSavedEntityIds(SEntity& entity) {
  IWorldAccess* access = GetWorldAccess();
  if (access == nullptr) return;
  if (entity.LastId.wId != 0) access->RemapLoadedId(&entity.LastId);
  for (CEntityList* list : {&entity.ListA, &entity.ListB})
    for (CEntityListNode* node = list->GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      if (node->m_Id.wId != 0) access->RemapLoadedId(&node->m_Id);
}

void SerializeEntity(SEntity& entity, CWorldStream& stream, bool withControllerData) {
  SerializeEntityVitals(entity, stream);
  SEntitySaveState state;
  if (stream.IsWriting()) EntitySaveStateOf(entity, state);
  EntitySaveFields(stream, state);
  EntitySaveState(entity, stream, state);
  if (!stream.IsWriting()) EntitySaveTakeState(entity, state);
  if (!withControllerData) return;
  if (AttributeContainer* container = static_cast<AttributeContainer*>(entity.pContainer))
    container->SerializeEntity(&entity, stream);
}

// ---- The entity section of the saved game ---------------------------------

namespace {

// The type table a player's state words follow: his own or the global one.
WORD EntitySaveTypeCount(const SPlayerRecord& record) {
  return record.pEntityTypes != nullptr ? record.wEntityTypeCount : g_wEntityTypeCount;
}

// Every active player's state words of the types 1 to count (the last one
// included, so that no type's research or availability state is lost).
void EntitySaveStateWords(CWorldStream& stream) {
  if (stream.IsWriting()) {
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
      SPlayerRecord& record = g_aPlayerRecords[slot];
      if (!record.IsActive()) continue;
      const std::size_t count = EntitySaveTypeCount(record);
      if (record.adwTypeState.size() < count + 1) record.adwTypeState.resize(count + 1, 0);
      for (std::size_t i = 1; i <= count; ++i) stream.SerializeU32(record.adwTypeState[i]);
    }
    return;
  }
  // Read whole before any player takes his words.
  std::vector<std::vector<DWORD>> words(kPlayerSlotCount);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    const std::size_t count = EntitySaveTypeCount(record);
    if (count > stream.GetRemaining() / 4) throw CXxxException(XXX_E_STREAMREAD);
    words[slot].resize(count + 1, 0);
    for (std::size_t i = 1; i <= count; ++i) stream.SerializeU32(words[slot][i]);
  }
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    SPlayerRecord& record = g_aPlayerRecords[slot];
    if (!record.IsActive()) continue;
    if (record.adwTypeState.size() < words[slot].size()) record.adwTypeState.resize(words[slot].size(), 0);
    for (std::size_t i = 1; i < words[slot].size(); ++i) record.adwTypeState[i] = words[slot][i];
  }
}

// The entities the save replaces leave: the saved kind goes through the
// Die controller's removal (a record it leaves in place is freed), every
// other one leaves its world's block lists (the server enters them again).
void EntitySaveClearForLoad(CEntityManager& manager) {
  std::vector<SEntity*> saved;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    if (IsSavedEntity(e)) {
      saved.push_back(e);
    } else if (CWorldAttribute* world = GetEntityWorld(e)) {
      world->RemoveFromBlockLists(e);
    }
  }
  for (SEntity* e : saved) {
    const EntityId id = e->Id;
    if (g_pCADie != nullptr && e->pContainer != nullptr) {
      static_cast<AttributeContainer*>(e->pContainer)->MakeCurrent();
      g_pCADie->Remove(e, 0);
    }
    if (e->Id.SameEntity(id) && id.uqId != 0) manager.ReleaseEntitySlot(e);
  }
}

// A re-created entity with an area record is placed again in the world
// areas for its type.
void EntitySaveReplaceInAreas(SEntity* e) {
  if (e->pAreaEntity == nullptr || e->pContainer == nullptr) return;
  static_cast<AttributeContainer*>(e->pContainer)->MakeCurrent();
  if (g_pAArea == nullptr) return;
  g_pAArea->ReleaseEntityData(e);
  g_pAArea->PlaceEntity(e, e->pType);
}

}  // namespace

void CEntityManager::SetLoadRemap(const EntityId& oldId, const SEntity* entity) {
  if (m_LoadRemap.empty()) m_LoadRemap.assign(kLoadRemapSize, 0);
  g_pLoadRemap = m_LoadRemap.data();
  if (oldId.wId == 0 || oldId.wId >= kLoadRemapSize || entity == nullptr) return;
  m_LoadRemap[oldId.wId] = entity->Id.wId;
}

void CEntityManager::Serialize(CWorldStream& stream) {
  if (stream.IsWriting()) {
    EntitySaveStateWords(stream);
    auto write = [&stream](SEntity* e) {
      SEntityCreateRecord record;
      record.FromEntity(e);
      EntityId id = e->Id;
      SerializeEntityIdRaw(stream, id);
      record.Serialize(stream);
      SerializeEntity(*e, stream, false);
    };
    // The entities of the think chain first, in its order, then the others
    // in slot order: a load makes them again in the order written, so that
    // they think, and the owners' lists give them, in the saved game's
    // order (a slot freed and taken again puts a later entity before an
    // earlier one).
    for (SEntityLink* link = m_ThinkChain.pHead; link != nullptr; link = link->pNext)
      if (IsSavedEntity(link->pEntity)) write(link->pEntity);
    SEntitySlotIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (e->bInThinkChain == 0 && IsSavedEntity(e)) write(e);
    stream.SerializePadding(8);
    return;
  }
  EntitySaveStateWords(stream);
  EntitySaveClearForLoad(*this);
  if (m_LoadRemap.empty()) m_LoadRemap.assign(kLoadRemapSize, 0);
  g_pLoadRemap = m_LoadRemap.data();
  std::vector<SEntity*> made;
  for (;;) {
    EntityId oldId;
    SerializeEntityIdRaw(stream, oldId);
    if (oldId.wId == 0) break;
    SEntityCreateRecord record;
    record.Serialize(stream);
    // The entity takes back its slot and unique number when the slot is
    // free: what the game does by slot (the targeting thinkers' first wake
    // is spread by it) and the slots later entities take then go on as in
    // the game that was saved.
    SetReservedId(oldId);
    SEntity* e = RecreateEntity(record);
    m_ReservedId = EntityId();
    // No entity to read the fields into: the whole load fails here, before
    // any controller reads its block.
    if (e == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    if (e->Id.uqId > m_dwUniqueCounter) m_dwUniqueCounter = e->Id.uqId;
    SerializeEntity(*e, stream, false);
    EntitySaveReplaceInAreas(e);
    SetLoadRemap(oldId, e);
    made.push_back(e);
  }
  // Every saved entity exists again: the ids the records hold name them.
  for (SEntity* e : made) RemapSavedEntityIds(*e);
}

void CEntityManager::SaveEntity(SEntity* entity, CWorldStream& stream, bool withControllerData) {
  if (entity == nullptr || !stream.IsWriting()) return;
  SEntityCreateRecord record;
  record.FromEntity(entity);
  EntityId id = entity->Id;
  SerializeEntityIdRaw(stream, id);
  record.Serialize(stream);
  SerializeEntity(*entity, stream, withControllerData);
}

SEntity* CEntityManager::LoadEntityAt(CWorldStream& stream, const MapPos& pos) {
  EntityId oldId;
  SerializeEntityIdRaw(stream, oldId);
  SEntityCreateRecord record;
  record.Serialize(stream);
  record.mpPos = pos;
  record.fpPos = pos.GetWorldPos();
  const CWorldAttribute* world = GetMapPosWorld(pos);
  record.eidWorldMap = world != nullptr ? world->GetMapEntityId() : EntityId();
  SEntity* e = RecreateEntity(record);
  if (e == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  // The stored fields carry the place the entity was stored from: it keeps
  // the place it was made at.
  const Vec3 place = e->fpPos;
  const CellPos cell = e->spPos;
  SerializeEntity(*e, stream, true);
  RemapSavedEntityIds(*e);
  e->spPos = cell;
  if (GetOnWorld(e) != nullptr)
    CAOnWorld::PlaceEntity(e, place, false, nullptr);
  else
    e->fpPos = e->fpCenterPos = place;
  SetLoadRemap(oldId, e);
  return e;
}
