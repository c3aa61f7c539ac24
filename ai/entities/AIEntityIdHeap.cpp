#include "ai/entities/AIEntityIdHeap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "ai/objects/AIChainElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"

namespace {

// One saved entry: the entity id and the value.
constexpr DWORD kHeapEntryBytes = kAIEntityIdBytes + 4;

// The record while the handle is valid, the record still holds the entity
// it was taken of and the entity lives; null otherwise (the unit set's
// refresh asks it of every entry, so it is inlined there).
inline SAIEntity* AILivingRecord(SAIEntity* record, DWORD unique) {
  if (record == nullptr || unique == 0 || record->eid.uqId != unique) return nullptr;
  const SEntity* entity = record->pEntity;
  if (entity == nullptr || !entity->Id.SameEntity(record->eid)) return nullptr;
  return entity->DeadTime == 0 ? record : nullptr;
}

// The straight distance between two cells.
inline float AIStraightCellDistance(const CellPos& a, const CellPos& b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

namespace {

// The distance between the shape placed at the cell (the single cell for
// none) and the single cell at the target; the straight distance without
// the shape table. Inlined: the unit set's refresh asks it of every unit.
[[gnu::always_inline]] inline float AIShapeCellDistance(CGridShape* shape, const CellPos& cell, const CellPos& target,
                                                       CGridShape* single) {
  if (shape == nullptr) shape = single;
  if (shape == nullptr || single == nullptr) return AIStraightCellDistance(cell, target);
  return GridShapeCellDistance(cell, shape, target, single, 0);
}

// A square the footprint queries treat as a square (not as a disc): its
// nearest cell to a target is the target clamped to its cells.
inline bool AIIsPlainSquare(const CGridShape* shape) {
  return shape->iKind == GRIDSHAPE_SQUARE && !shape->IsRound();
}

// The nearest cell of a plain square placed at the cell to the target, as
// the footprint queries give it; inside when the target is one of its cells.
[[gnu::always_inline]] inline CellPos AIPlainSquareNearest(const CGridShape* shape, const CellPos& placement,
                                                           const CellPos& target, bool* inside) {
  const CellPos relative{static_cast<SHORT>(target.x - placement.x), static_cast<SHORT>(target.y - placement.y), 0};
  const int last = shape->ucSizeX - 1;
  const int x = std::min(std::max(static_cast<int>(relative.x), 0), last);
  const int y = std::min(std::max(static_cast<int>(relative.y), 0), last);
  *inside = x == relative.x && y == relative.y;
  return {static_cast<SHORT>(placement.x + x), static_cast<SHORT>(placement.y + y), placement.level};
}

// GridShapeCellDistance of two plain squares (no flags), without the calls:
// the nearest cell of each to the other's centre, 0 when one holds the
// other's centre, else the table distance of the two nearest cells.
[[gnu::always_inline]] inline float AIPlainSquaresCellDistance(const CGridShape* shapeA, const CellPos& placementA,
                                                               const CGridShape* shapeB, const CellPos& placementB) {
  const CellPos centreA{static_cast<SHORT>(placementA.x + shapeA->spCenter.x),
                        static_cast<SHORT>(placementA.y + shapeA->spCenter.y), placementA.level};
  const CellPos centreB{static_cast<SHORT>(placementB.x + shapeB->spCenter.x),
                        static_cast<SHORT>(placementB.y + shapeB->spCenter.y), placementB.level};
  bool inside = false;
  const CellPos nearA = AIPlainSquareNearest(shapeA, placementA, centreB, &inside);
  if (inside) return 0.0f;
  const CellPos nearB = AIPlainSquareNearest(shapeB, placementB, centreA, &inside);
  if (inside) return 0.0f;
  return CellDistanceLookup(nearA.x - nearB.x, nearA.y - nearB.y);
}

}  // namespace

float AICellDistanceToFootprint(const SAIEntity* record, const CellPos& cell, const CellPos& target,
                                CGridShape* single) {
  return AIShapeCellDistance(AIRecordFootprintShape(record), cell, target, single);
}

float AICellDistanceToFootprint(const SAIEntity* record, const CellPos& cell, const CellPos& target) {
  return AICellDistanceToFootprint(record, cell, target, FindGridShape(0));
}

void CAIEntityHandle::SetFrom(SAIEntity* record) {
  m_pRecord = record;
  m_dwUnique = record != nullptr ? record->eid.uqId : 0;
}

SAIEntity* CAIEntityHandle::Resolve() const { return AILivingRecord(m_pRecord, m_dwUnique); }

void CAIEntityHandle::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    const SAIEntity* record = Resolve();
    EntityId id = record != nullptr ? record->pEntity->Id : EntityId();
    AISerializeEntityId(stream, id);
    return;
  }
  EntityId id;
  AISerializeEntityId(stream, id);
  Clear();
  // A slot past the table names no record: the handle stays stale.
  if (id.wId == 0 || id.wId >= kEntityTableSize || id.wId >= kAIEntityRecordCount) return;
  RemapEntityId(g_pLoadRemap, &id);
  CAIPlayer* player = AIStreamPlayer(stream);
  if (player == nullptr || player->GetEntityRecords() == nullptr || id.wId >= kAIEntityRecordCount) return;
  m_pRecord = &player->GetEntityRecords()[id.wId];
  m_dwUnique = id.uqId;
}

bool AIRecordIsDead(const SAIEntity* record) {
  return record == nullptr || !record->IsCurrent() || record->pEntity->DeadTime != 0;
}

CGridShape* AIRecordFootprintShape(const SAIEntity* record) {
  const SEntityType* type = record != nullptr && record->pEntity != nullptr ? record->pEntity->pType : nullptr;
  if (type == nullptr) return nullptr;
  if (type->SquareBaseShell != nullptr) return type->SquareBaseShell->GetFootprintShape(0.0f);
  if (type->OnWorldShell != nullptr) return type->OnWorldShell->GetFootprintShape(0.0f);
  return nullptr;
}

DWORD CAIEntityIdHeapEntry::CopyTo(void* destination) const {
  new (destination) CAIEntityIdHeapEntry(*this);
  return GetSize();
}

void CAIEntityIdHeapEntry::Delete() {
  this->~CAIEntityIdHeapEntry();
  AIFreeObject(this);
}

CAIEntityIdHeap::CAIEntityIdHeap(SAIEntity* record) : m_pPlayer(record != nullptr ? record->pAIPlayer : nullptr) {
  Add(record, 0);
}

CAIEntityIdHeap::CAIEntityIdHeap(CXxxMemStream& stream) : m_pPlayer(AIStreamPlayer(stream)) { Serialize(stream); }

void CAIEntityIdHeap::AddHandle(const CAIEntityHandle& handle, DWORD value) {
  auto* entry = AINew<CAIEntityIdHeapEntry>(m_pPlayer);
  entry->m_Handle = handle;
  entry->m_dwValue = value;
  m_Entries.AddTail(entry);
  m_Handles.push_back(handle);
  m_dwStamp = 0;
}

void CAIEntityIdHeap::Add(SAIEntity* record, DWORD value) {
  if (record == nullptr) return;
  AddHandle(CAIEntityHandle(record), value);
}

bool CAIEntityIdHeap::Remove(SAIEntity* record) {
  if (record == nullptr) return false;
  std::size_t index = 0;
  for (CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry), ++index) {
    const SAIEntity* at = entry->m_Handle.GetRecord();
    if (at == nullptr || !at->eid.SameEntity(record->eid)) continue;
    m_Entries.RemoveAndDelete(entry);
    if (index < m_Handles.size()) m_Handles.erase(m_Handles.begin() + static_cast<std::ptrdiff_t>(index));
    m_dwStamp = 0;
    return true;
  }
  return false;
}

bool CAIEntityIdHeap::Contains(const SAIEntity* record) const {
  if (record == nullptr) return false;
  for (const CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry)) {
    const SAIEntity* at = entry->m_Handle.GetRecord();
    if (at != nullptr && at->eid.SameEntity(record->eid)) return true;
  }
  return false;
}

DWORD CAIEntityIdHeap::CountOfType(const SEntityType* type) const {
  DWORD count = 0;
  for (const CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry)) {
    const SAIEntity* record = entry->m_Handle.Resolve();
    if (record != nullptr && type != nullptr && record->pEntity->pType != nullptr &&
        record->pEntity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)
      ++count;
  }
  return count;
}

DWORD CAIEntityIdHeap::SumValues() const {
  DWORD sum = 0;
  for (const CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry)) sum += entry->m_dwValue;
  return sum;
}

void CAIEntityIdHeap::CopyFrom(const CAIEntityIdHeap& other) {
  if (&other == this) return;
  Clear();
  for (const CAIEntityIdHeapEntry* entry = other.Begin(); entry != nullptr; entry = Next(entry))
    AddHandle(entry->m_Handle, entry->m_dwValue);
}

void CAIEntityIdHeap::PurgeDead() {
  std::size_t kept = 0;
  for (CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr;) {
    CAIEntityIdHeapEntry* next = Next(entry);
    if (entry->m_Handle.Resolve() == nullptr) {
      m_Entries.RemoveAndDelete(entry);
      m_dwStamp = 0;
    } else if (kept < m_Handles.size()) {
      m_Handles[kept++] = entry->m_Handle;
    }
    entry = next;
  }
  m_Handles.resize(kept);
}

void CAIEntityIdHeap::Clear() {
  m_Entries.DeleteAll();
  m_Handles.clear();
  m_dwStamp = 0;
}

void CAIEntityIdHeap::RefreshIfStale() {
  const DWORD stamp = m_pPlayer != nullptr ? m_pPlayer->GetPassStamp() : 0;
  if (m_dwStamp != 0 && m_dwStamp == stamp) return;
  Refresh();
  m_dwStamp = stamp;
}

void CAIEntityIdHeap::SyncHandles() {
  m_Handles.clear();
  for (const CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry))
    m_Handles.push_back(entry->m_Handle);
}

void CAIEntityIdHeap::Refresh() {
  m_lMeanX = m_lMeanY = 0;
  m_Pos = MapPos();
  m_fSpread = 0;
  m_bHasPosition = 0;
  // The absolute cells of the living units, once each (the origin of a
  // map's grid is looked up once per run of units on the same map); their
  // mean by integer division.
  // Room for every entry (kept from one refresh to the next).
  const std::size_t entries = static_cast<std::size_t>(m_Entries.count);
  if (m_Scratch.size() < entries) m_Scratch.resize(entries);
  SScratch* const units = m_Scratch.data();
  std::size_t valid = 0;
  long long sumX = 0, sumY = 0;
  EntityId lastMap;
  SHORT originX = 0, originY = 0;
  const SEntityType* lastType = nullptr;
  CGridShape* lastShape = nullptr;
  if (m_Handles.size() != entries) SyncHandles();
  const CAIEntityHandle* const handles = m_Handles.data();
  const std::size_t count = m_Handles.size();
  for (std::size_t i = 0; i < count; ++i) {
    const CAIEntityHandle& handle = handles[i];
    const SAIEntity* record = AILivingRecord(handle.GetRecord(), handle.GetUnique());
    if (record == nullptr) continue;
    const MapPos& pos = record->pEntity->mpPos;
    if (valid == 0 || !pos.eidMap.SameEntity(lastMap)) {
      const CellPos cell = pos.GetCell();
      originX = static_cast<SHORT>(cell.x - pos.sp.x);
      originY = static_cast<SHORT>(cell.y - pos.sp.y);
      lastMap = pos.eidMap;
    }
    const CellPos cell = {static_cast<SHORT>(originX + pos.sp.x), static_cast<SHORT>(originY + pos.sp.y), 0};
    // The footprint once per run of units of one type.
    const SEntityType* type = record->pEntity->pType;
    if (valid == 0 || type != lastType) {
      lastShape = AIRecordFootprintShape(record);
      lastType = type;
    }
    units[valid++] = {record, cell, lastShape};
    sumX += cell.x;
    sumY += cell.y;
  }
  if (valid == 0) return;
  m_lMeanX = static_cast<LONG>(sumX / static_cast<long long>(valid));
  m_lMeanY = static_cast<LONG>(sumY / static_cast<long long>(valid));
  const CellPos mean = {static_cast<SHORT>(m_lMeanX), static_cast<SHORT>(m_lMeanY), 0};
  float nearest = std::numeric_limits<float>::max();
  CGridShape* single = FindGridShape(0);
  const SScratch* nearestUnit = nullptr;
  // The common case of square footprints and a square single cell is
  // measured here; any other shape by the footprint queries.
  const bool singleSquare = single != nullptr && AIIsPlainSquare(single);
  // The spread in a register until the end.
  float spread = 0;
  for (std::size_t i = 0; i < valid; ++i) {
    const SScratch& unit = units[i];
    CGridShape* shape = unit.pShape != nullptr ? unit.pShape : single;
    const float d = 0.5f * (singleSquare && AIIsPlainSquare(shape)
                                ? AIPlainSquaresCellDistance(shape, unit.Cell, single, mean)
                                : AIShapeCellDistance(unit.pShape, unit.Cell, mean, single));
    if (d < nearest) {
      nearest = d;
      nearestUnit = &unit;
    }
    if (d > spread) spread = d;
  }
  m_fSpread = spread;
  if (nearestUnit != nullptr) {
    m_Pos = nearestUnit->pRecord->pEntity->mpPos;
    m_bHasPosition = 1;
  }
}

SWorld* CAIEntityIdHeap::GetWorldOn() {
  RefreshIfStale();
  return m_bHasPosition != 0 ? m_Pos.GetWorld() : nullptr;
}

MapPos CAIEntityIdHeap::GetMapPos() {
  RefreshIfStale();
  return m_Pos;
}

float CAIEntityIdHeap::GetRadius() {
  RefreshIfStale();
  return m_fSpread + 1.0f;
}

void CAIEntityIdHeap::CollectIds(std::vector<EntityId>& out) const {
  for (const CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry))
    if (entry->m_Handle.IsValid()) out.push_back(entry->m_Handle.GetRecord()->eid);
}

void CAIEntityIdHeap::Serialize(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  if (stream.IsSaving()) {
    PurgeDead();
    XxxWriteDword(stream, GetCount());
    for (CAIEntityIdHeapEntry* entry = Begin(); entry != nullptr; entry = Next(entry)) {
      entry->m_Handle.Serialize(stream);
      SerializeValue(stream, entry->m_dwValue);
    }
    WriteCheckWord(stream);
    return;
  }
  const DWORD count = XxxReadDword(stream);
  if (static_cast<unsigned long long>(count) * kHeapEntryBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    CAIEntityHandle handle;
    handle.Serialize(stream);
    DWORD value = 0;
    SerializeValue(stream, value);
    AddHandle(handle, value);
  }
  WriteCheckWord(stream);
}
