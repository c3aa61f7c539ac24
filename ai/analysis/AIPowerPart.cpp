#include "ai/analysis/AIPowerPart.h"

#include <cmath>
#include <vector>

#include "ai/entities/AIEntity.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/Crc32.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatRounding.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/Prefetch.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

void Unlink(CAIElementLink& link) {
  if (link.m_pChain == nullptr) return;
  link.m_pChain->Remove(&link);
  link.m_pChain = nullptr;
}

void Append(CAILinkChain& chain, CAIElementLink& link) {
  chain.AddTail(&link);
  link.m_pChain = &chain;
}

// An entity id of the stream; read, it is mapped through the load's remap
// table (a slot past the table stays as it is and resolves to nothing).
void SerializeSavedId(CXxxMemStream& stream, EntityId& eid) {
  AISerializeEntityId(stream, eid);
  if (!stream.IsSaving() && eid.wId != 0 && eid.wId < kEntityTableSize) RemapEntityId(g_pLoadRemap, &eid);
}

// The world-unit element of the record that a saved (and remapped) entity
// id names; a slot without such an element refuses the save.
CAIE_WorldUnit* SavedUnitOf(const EntityId& eid, CAIPlayer* player) {
  SEntity* entity = eid.wId != 0 && eid.wId < kEntityTableSize ? eid.Resolve() : nullptr;
  SAIEntity* record = entity != nullptr && player != nullptr ? player->GetEntityRecord(entity) : nullptr;
  CAIE_WorldUnit* unit = record != nullptr && record->pEntity == entity ? AIWorldUnitOf(record) : nullptr;
  if (unit == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  return unit;
}

CAIE_WorldUnit* ReadSavedUnit(CXxxMemStream& stream, CAIPlayer* player) {
  EntityId eid;
  SerializeSavedId(stream, eid);
  return SavedUnitOf(eid, player);
}

// A unit that a loaded game gives its element again, so that its saved
// id resolves: its record holds its entity, which is still in the game and
// which the records' set-up gives a world-unit element. A unit whose
// entity died or left the game since the player's last think is not saved
// (its id would name nothing in the loaded game); the next think drops it
// from the lists before any power is read.
bool IsSavedUnitOf(SEntity* entity, const SAIEntity* record, const CAIPlayer* player) {
  if (entity == nullptr || record == nullptr || player == nullptr) return false;
  if (record->pEntity != entity || !record->IsCurrent() || player->GetEntityRecord(entity) != record) return false;
  if (entity->Id.wId == 0 || entity->Id.wId >= kEntityTableSize || entity->Id.Resolve() != entity) return false;
  return AISetUpGivesElement(entity, eAIElementWorldUnit);
}

bool IsSavedUnit(const CAIE_WorldUnit* unit, const CAIPlayer* player) {
  return IsSavedUnitOf(unit->GetEntity(), unit->GetRecord(), player);
}

// The units of a list that are saved, in its order.
std::vector<CAIE_WorldUnit*> SavedUnits(const CAILinkChain& chain, const CAIPlayer* player) {
  std::vector<CAIE_WorldUnit*> units;
  for (_VElement* at = chain.head; at != nullptr; at = at->next) {
    auto* unit = static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement);
    if (IsSavedUnit(unit, player)) units.push_back(unit);
  }
  return units;
}

void WriteUnitId(CXxxMemStream& stream, const CAIE_WorldUnit* unit) {
  EntityId eid = unit->GetEntity() != nullptr ? unit->GetEntity()->Id : EntityId();
  AISerializeEntityId(stream, eid);
}

// A count whose entries take at least entryBytes each: one past the bytes
// left stops the read.
DWORD SerializeCount(CXxxMemStream& stream, DWORD count, DWORD entryBytes) {
  return AISerializeCount(stream, count, 0xFFFFFFFFu, entryBytes, XXX_E_STREAMREAD);
}

void SerializeShort(CXxxMemStream& stream, SHORT& value) {
  WORD word = static_cast<WORD>(value);
  SerializeValue(stream, word);
  value = static_cast<SHORT>(word);
}

// Low word first.
void SerializeCount64(CXxxMemStream& stream, LONGLONG& value) {
  const auto bits = static_cast<unsigned long long>(value);
  DWORD low = static_cast<DWORD>(bits);
  DWORD high = static_cast<DWORD>(bits >> 32);
  SerializeValue(stream, low);
  SerializeValue(stream, high);
  value = static_cast<LONGLONG>((static_cast<unsigned long long>(high) << 32) | low);
}

void SerializeUnitPower(CXxxMemStream& stream, SAIUnitPower& power) {
  SerializeShort(stream, power.sX);
  SerializeShort(stream, power.sY);
  SerializeSavedId(stream, power.eidWorld);
  SerializeValue(stream, power.ucShape);
  SerializeValue(stream, power.lInner);
  SerializeValue(stream, power.lOuter);
  SerializeCount64(stream, power.Weights.llGround);
  SerializeCount64(stream, power.Weights.llAir);
}

}  // namespace

CAIP_Power::CAIP_Power(CAIPlayer* player) {
  // A part of the player, never named by a handle: it takes no id.
  m_pAIPlayer = player;
  m_Timer.Init(player, kAIPowerInterval);
}

CAIP_Power::~CAIP_Power() {
  for (CAILinkChain* chain : {&m_TrackedUnits, &m_WatchList}) {
    while (chain->head != nullptr) {
      auto* link = static_cast<CAIElementLink*>(chain->head);
      chain->Remove(link);
      link->m_pChain = nullptr;
      if (auto* unit = static_cast<CAIE_WorldUnit*>(link->m_pElement)) {
        if (link == &unit->m_TrackLink) unit->m_bTracked = 0;
        if (link == &unit->m_WatchLink) unit->m_bWatched = 0;
      }
    }
  }
  m_TrackedIndex.clear();
  // The world elements leave with the part base (they stay).
}

void CAIP_Power::TrackPower(CAIE_WorldUnit* unit) {
  if (unit == nullptr || unit->m_bTracked != 0) return;
  unit->m_bTracked = 1;
  Append(m_TrackedUnits, unit->m_TrackLink);
  unit->m_dwTrackIndex = static_cast<DWORD>(m_TrackedIndex.size());
  m_TrackedIndex.push_back({unit, unit->GetEntity(), unit->GetRecord()});
}

void CAIP_Power::UntrackPower(CAIE_WorldUnit* unit) {
  if (unit == nullptr || unit->m_bTracked == 0) return;
  if (unit->m_bRegistered != 0)
    if (CAIE_World* world = AIGetWorldElementOfMap(m_pAIPlayer, unit->m_Applied.eidWorld)) world->RemoveUnitPower(unit);
  unit->m_bTracked = 0;
  Unlink(unit->m_TrackLink);
  // The last unit of the array takes the place of the one that leaves.
  const DWORD index = unit->m_dwTrackIndex;
  if (index < m_TrackedIndex.size() && m_TrackedIndex[index].pUnit == unit) {
    const STrackedUnit last = m_TrackedIndex.back();
    m_TrackedIndex[index] = last;
    last.pUnit->m_dwTrackIndex = index;
    m_TrackedIndex.pop_back();
  }
  unit->m_dwTrackIndex = 0;
}

void CAIP_Power::Watch(CAIE_WorldUnit* unit) {
  if (unit == nullptr || m_pAIPlayer == nullptr || !m_pAIPlayer->IsRunning() || unit->m_bWatched != 0) return;
  unit->m_bWatched = 1;
  Append(m_WatchList, unit->m_WatchLink);
}

void CAIP_Power::Unwatch(CAIE_WorldUnit* unit) {
  if (unit == nullptr || unit->m_bWatched == 0) return;
  unit->m_bWatched = 0;
  Unlink(unit->m_WatchLink);
}

void CAIP_Power::DropLeftUnits() {
  // Whether a unit left reads its own entity and record alone, and letting
  // a unit go changes no other unit's answer; the grids' cells and counts
  // are sums, which come out the same whichever unit leaves them first. So
  // the tracked units are asked over the array first, their entities' and
  // records' memory asked for eight units ahead, and those that left go
  // after.
  std::vector<CAIE_WorldUnit*>& left = m_LeftUnits;
  left.clear();
  const std::size_t count = m_TrackedIndex.size();
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const STrackedUnit& ahead = m_TrackedIndex[i + kAhead];
      if (const SEntity* entity = ahead.pEntity) {
        PrefetchForRead(&entity->Id);
        PrefetchForRead(&entity->DeadTime);
        PrefetchForRead(&entity->apData[ED_ONWORLD]);
      }
      PrefetchForRead(ahead.pRecord);
    }
    const STrackedUnit& entry = m_TrackedIndex[i];
    if (!IsSavedUnitOf(entry.pEntity, entry.pRecord, m_pAIPlayer)) left.push_back(entry.pUnit);
  }
  for (CAIE_WorldUnit* unit : left) UntrackPower(unit);
  for (_VElement* at = m_WatchList.head; at != nullptr;) {
    auto* unit = static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement);
    at = at->next;
    if (!IsSavedUnit(unit, m_pAIPlayer)) Unwatch(unit);
  }
}

void CAIP_Power::MarkAroundWatched(CAIE_WorldUnit* unit) {
  SEntity* entity = unit->GetEntity();
  if (entity == nullptr) return;
  CAIE_World* world = AIGetWorldElement(m_pAIPlayer, entity->mpPos);
  if (world == nullptr || world->GetBlockWidth() <= 0 || world->GetBlockHeight() <= 0) return;
  const LONG sight = g_pCASight != nullptr ? g_pCASight->GetSightRange(entity) : 0;
  const LONG radius = (sight > 0 ? sight : 0) / kAIPowerBlockCells + 1;
  const CellPos cell = entity->mpPos.GetCell();
  const LONG clip[4] = {0, 0, world->GetBlockWidth(), world->GetBlockHeight()};
  CShapeIterator blocks;
  // A cell left of or above the grid stands at block -1, never at block 0.
  const SHORT bx = static_cast<SHORT>(cell.x >= 0 ? cell.x / kAIPowerBlockCells : -1);
  const SHORT by = static_cast<SHORT>(cell.y >= 0 ? cell.y / kAIPowerBlockCells : -1);
  blocks.Init(nullptr, bx, by, 0, FindGridShape(kAIPowerShape), radius, clip);
  CellPos at;
  while (blocks.Next(&at)) world->MarkBlockDirty(at.x, at.y);
}

void CAIP_Power::ProcessUpdates() {
  if (!m_Timer.Check()) return;
  {
    CAIMeasureScope eye(eAIMeasureEye1);
    for (_VElement* at = m_WatchList.head; at != nullptr; at = at->next)
      MarkAroundWatched(static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement));
  }
  {
    CAIMeasureScope eye(eAIMeasureEye2);
    for (_VElement* at = m_Elements.head; at != nullptr; at = at->next)
      if (auto* world = dynamic_cast<CAIE_World*>(static_cast<CAIElementLink*>(at)->m_pElement))
        world->ProcessDirtyBlocks();
  }
  {
    CAIMeasureScope eye(eAIMeasureEye3);
    for (_VElement* at = m_TrackedUnits.head; at != nullptr; at = at->next)
      static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement)->Update();
  }
}

bool CAIP_Power::IsCellBelowPower(const MapPos& pos, BYTE kind, bool alsoZone, float limit) const {
  const CAIE_World* world = AIGetWorldElement(m_pAIPlayer, pos);
  return world == nullptr || world->IsCellBelowPower(pos.GetCell(), kind, alsoZone, limit);
}

bool CAIP_Power::IsAreaFreeOfPower(const MapPos& pos, BYTE kind, float radius, bool alsoZone) const {
  const CAIE_World* world = AIGetWorldElement(m_pAIPlayer, pos);
  if (world == nullptr) return true;
  return world->IsAreaBelowPower(nullptr, pos.GetCell(), 0, static_cast<LONG>(std::lrintf(radius + kXxxRoundDownBias)), kind, alsoZone,
                                 0.0f);
}

CAIE_World::CPowersInRange::SEntry* CAIP_Power::NodesAt(const MapPos& pos) const {
  CAIE_World* world = AIGetWorldElement(m_pAIPlayer, pos);
  return world != nullptr ? world->GetPowersInRange().NodesAt(pos) : nullptr;
}

DWORD CAIP_Power::GetGridsChecksum() const {
  DWORD crc = 0;
  for (_VElement* at = m_Elements.head; at != nullptr; at = at->next)
    if (const auto* world = dynamic_cast<const CAIE_World*>(static_cast<CAIElementLink*>(at)->m_pElement)) {
      const DWORD grid = world->GetGridChecksum();
      crc = XxxCrc32(&grid, sizeof grid, &crc);
    }
  return crc;
}

void CAIP_Power::SerializeState(CXxxMemStream& stream) {
  m_Timer.Serialize(stream);
  // Entity id, registered flag and applied copy per entry.
  constexpr DWORD kTrackedEntryBytes = kAIEntityIdBytes + 1 + kAIUnitPowerBytes;
  if (stream.IsSaving()) {
    const std::vector<CAIE_WorldUnit*> tracked = SavedUnits(m_TrackedUnits, m_pAIPlayer);
    SerializeCount(stream, static_cast<DWORD>(tracked.size()), kTrackedEntryBytes);
    for (CAIE_WorldUnit* unit : tracked) {
      WriteUnitId(stream, unit);
      SerializeValue(stream, unit->m_bRegistered);
      SerializeUnitPower(stream, unit->m_Applied);
    }
    const std::vector<CAIE_WorldUnit*> watched = SavedUnits(m_WatchList, m_pAIPlayer);
    SerializeCount(stream, static_cast<DWORD>(watched.size()), kAIEntityIdBytes);
    for (CAIE_WorldUnit* unit : watched) WriteUnitId(stream, unit);
    return;
  }
  // The records set up while loading tracked and watched in their own
  // order: the saved lists replace them, and no unit keeps a power.
  std::vector<CAIE_WorldUnit*> present;
  for (_VElement* at = m_TrackedUnits.head; at != nullptr; at = at->next)
    present.push_back(static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(at)->m_pElement));
  for (CAIE_WorldUnit* unit : present) UntrackPower(unit);
  while (m_WatchList.head != nullptr)
    Unwatch(static_cast<CAIE_WorldUnit*>(static_cast<CAIElementLink*>(m_WatchList.head)->m_pElement));
  const DWORD tracked = SerializeCount(stream, 0, kTrackedEntryBytes);
  std::vector<CAIE_WorldUnit*> registered;
  for (DWORD i = 0; i < tracked; ++i) {
    // The whole entry first, then the unit it names.
    EntityId eid;
    SerializeSavedId(stream, eid);
    BYTE flag = 0;
    SerializeValue(stream, flag);
    SAIUnitPower applied;
    SerializeUnitPower(stream, applied);
    CAIE_WorldUnit* unit = SavedUnitOf(eid, m_pAIPlayer);
    if (flag > 1 || unit->m_bTracked != 0) throw CXxxException(XXX_E_BADFORMAT);
    TrackPower(unit);
    unit->m_Applied = applied;
    if (flag != 0) registered.push_back(unit);
  }
  const DWORD watched = SerializeCount(stream, 0, kAIEntityIdBytes);
  for (DWORD i = 0; i < watched; ++i) {
    CAIE_WorldUnit* unit = ReadSavedUnit(stream, m_pAIPlayer);
    if (unit->m_bWatched != 0) throw CXxxException(XXX_E_BADFORMAT);
    unit->m_bWatched = 1;
    Append(m_WatchList, unit->m_WatchLink);
  }
  // The grids as the saved game had them: the applied copies added in
  // tracked order.
  for (CAIE_WorldUnit* unit : registered) {
    CAIE_World* world = AIGetWorldElementOfMap(m_pAIPlayer, unit->m_Applied.eidWorld);
    if (world == nullptr) continue;
    const SAIUnitPower wanted = unit->m_Wanted;
    unit->m_Wanted = unit->m_Applied;
    world->AddUnitPower(unit);
    unit->m_Wanted = wanted;
  }
}

CAIP_Power* AIGetPowerPart(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Power>(player->m_pPower) : nullptr;
}

CAIP_WorldUnits* AIGetWorldUnitsPart(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_WorldUnits*>(player->m_pWorldUnits) : nullptr;
}
