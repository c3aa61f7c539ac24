/*
 * Chains entity ids rather than pointers, so a node can outlive its entity. Operations that
 * compare ids never touch a record, while the distance searches and RemoveDead resolve each id
 * first and handle a null record. Stale nodes stay until RemoveStale, RemoveDead or a successful
 * AddUnique drops them.
 */
#include "world/entities/EntityList.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

namespace {

bool IsDeadRecord(const SEntity* entity) { return entity->DeadTime != 0; }

}  // namespace

CEntityList::CEntityList(const char* name) { m_Chain.SetName(name); }

void CEntityList::Clear() {
  m_Chain.DeleteAll();
  m_dwExtra = 0;
}

void CEntityList::AddId(const EntityId& id) { m_Chain.AddTail(new CEntityListNode(id)); }

void CEntityList::AddEntity(const SEntity* entity) { AddId(entity != nullptr ? entity->Id : EntityId()); }

bool CEntityList::Contains(const SEntity* entity) const {
  if (entity == nullptr) return false;
  for (CEntityListNode* node = GetHead(); node != nullptr; node = NextOf(node))
    if (node->m_Id.SameEntity(entity->Id)) return true;
  return false;
}

void CEntityList::AddUnique(const SEntity* entity) {
  // When the entity is already listed, the return comes before the sweep, so stale nodes remain in
  // that case.
  if (entity == nullptr || Contains(entity)) return;
  AddEntity(entity);
  RemoveStale();
}

void CEntityList::RemoveId(const EntityId& id) {
  for (CEntityListNode* node = GetHead(); node != nullptr; node = NextOf(node)) {
    if (node->m_Id.SameEntity(id)) {
      m_Chain.Delete(node);
      return;
    }
  }
}

void CEntityList::RemoveEntity(const SEntity* entity) {
  if (entity != nullptr) RemoveId(entity->Id);
}

void CEntityList::RemoveStale() {
  CEntityListNode* node = GetHead();
  while (node != nullptr) {
    // The successor is read first because the node may be gone after the next line.
    CEntityListNode* next = NextOf(node);
    if (!node->m_Id.IsValid()) m_Chain.Delete(node);
    node = next;
  }
}

void CEntityList::RemoveDead() {
  CEntityListNode* node = GetHead();
  while (node != nullptr) {
    CEntityListNode* next = NextOf(node);
    SEntity* entity = node->m_Id.GetRecord();
    // A released entity counts as dead here, so this also drops what RemoveStale would.
    if (entity == nullptr || IsDeadRecord(entity)) m_Chain.Delete(node);
    node = next;
  }
}

SEntity* CEntityList::FindExtreme(float x, float y, bool take, bool farthest) {
  CEntityListNode* best = nullptr;
  float bestDistance = farthest ? -99999.0f : 999999.0f;
  for (CEntityListNode* node = GetHead(); node != nullptr; node = NextOf(node)) {
    SEntity* entity = node->m_Id.GetRecord();
    if (entity == nullptr) continue;
    const Vec3 pos = entity->mpPos.GetWorldPos();
    const float dx = pos.x - x;
    const float dy = pos.y - y;
    // Squared distances are compared, which gives the same order without a root: an offset of (3,
    // 4) counts as 25. The comparison is strict, so of equally distant entities the one earlier in
    // the chain wins.
    const float distance = dx * dx + dy * dy;
    if (farthest ? distance > bestDistance : distance < bestDistance) {
      bestDistance = distance;
      best = node;
    }
  }
  if (best == nullptr) return nullptr;
  // The record is resolved before the take, since the node holding the id is deleted there.
  SEntity* entity = best->m_Id.GetRecord();
  if (take) m_Chain.Delete(best);
  return entity;
}

SEntity* CEntityList::FindNearest(float x, float y, bool take) { return FindExtreme(x, y, take, false); }
SEntity* CEntityList::FindFarthest(float x, float y, bool take) { return FindExtreme(x, y, take, true); }

void CEntityList::Serialize(CWorldStream& stream) {
  if (stream.IsWriting()) {
    // Every valid id is kept; a stale one in the middle must not cut off
    // the entities after it.
    DWORD count = 0;
    // The count comes first in the stream, so this pass must use the same validity test as the
    // writing pass below.
    for (CEntityListNode* node = GetHead(); node != nullptr; node = NextOf(node))
      if (node->m_Id.IsValid()) ++count;
    stream.SerializeU32(count);
    for (CEntityListNode* node = GetHead(); node != nullptr; node = NextOf(node)) {
      if (!node->m_Id.IsValid()) continue;
      EntityId id = node->m_Id;
      id.Serialize(stream);
    }
    return;
  }
  const DWORD count = ReadSavedIdCount(stream);
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    id.Serialize(stream);
    AddId(id);
  }
}

void CEntityList::CopyFrom(const CEntityList& other) {
  // The other list must not be this one: clearing first would leave nothing to copy.
  Clear();
  for (CEntityListNode* node = other.GetHead(); node != nullptr; node = NextOf(node)) {
    if (!node->m_Id.IsValid()) break;
    AddId(node->m_Id);
  }
}
