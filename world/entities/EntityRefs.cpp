/*
 * Works on sets of entity ids in two forms: a fixed group with a count and fifteen slots, and
 * growable arrays of references. Neither form owns its entities. Ids are resolved to records when
 * an operation needs the entity, and an id that no longer resolves is skipped or dropped there.
 * The array functions convert a reference with ToId and resolve it through RecordAt, while
 * membership compares slot and unique number without resolving. The cluster picker builds on the
 * counting, collecting and nearest-entry functions, working on a copy until it knows its members.
 */
#include "world/entities/EntityRefs.h"

#include <cstdio>
#include <unordered_set>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// A dead entity can still have a record, so resolving an id does not prove that its entity lives.
bool IsDead(const SEntity* entity) { return entity->DeadTime != 0; }

// The index a type has in its table (the same in every table).
DWORD TypeIndexOf(const SEntityType& type) {
  // When the type is not located in a table, the index stored in the type itself is used.
  DWORD index = 0;
  DWORD owner = 0;
  if (LocateEntityType(&type, &index, &owner)) return index;
  return static_cast<DWORD>(type.etiIndex.index);
}

DWORD EntityTypeIndex(const SEntity* entity) { return entity->wTypeIndex; }

// Height is ignored and no root is taken: offsets of 3 and 4 give 25. Compare results only with
// other squared distances.
float GroundDistanceSq(const SEntity* a, const SEntity* b) {
  const float dx = a->fpCenterPos.x - b->fpCenterPos.x;
  const float dy = a->fpCenterPos.y - b->fpCenterPos.y;
  return dx * dx + dy * dy;
}

}  // namespace

// ---- SEntityIdGroup -------------------------------------------------------

SEntityIdGroup::SEntityIdGroup(const SEntity* entity) {
  if (entity != nullptr) {
    aIds[0] = entity->Id;
    iCount = 1;
  }
}

SEntityIdGroup::SEntityIdGroup(const EntityId& id) {
  if (id.IsValid()) {
    aIds[0] = id;
    iCount = 1;
  }
}

// Both bounds are tested because iCount is a public field; a count above the group size cannot
// lead the loop past the array.
int SEntityIdGroup::IndexOf(const EntityId& id) const {
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (aIds[i].SameEntity(id)) return i;
  return -1;
}

// Compares resolved records, so a stale entry never counts as a duplicate, but it still takes up a
// slot until DropStale runs.
void SEntityIdGroup::AddEntity(const SEntity* entity) {
  if (entity == nullptr || iCount >= kEntityIdGroupSize) return;
  for (int i = 0; i < iCount; ++i)
    if (aIds[i].GetRecord() == entity) return;
  aIds[iCount++] = entity->Id;
}

// Stores the id held by the record, not the one passed in, and ignores an id that does not
// resolve.
void SEntityIdGroup::AddId(const EntityId& id) {
  if (iCount >= kEntityIdGroupSize) return;
  if (SEntity* entity = id.GetRecord()) AddEntity(entity);
}

void SEntityIdGroup::InsertAt(int index, const SEntity* entity) {
  // A full group refuses the insertion; its last entry is not pushed out.
  if (entity == nullptr || iCount >= kEntityIdGroupSize || Contains(entity->Id)) return;
  if (index < 0) index = 0;
  if (index >= iCount) {
    aIds[iCount++] = entity->Id;
    return;
  }
  // Shifts from the back so that no entry is overwritten before it is copied. With three entries
  // and index 1, slot 2 goes to 3, slot 1 goes to 2, and slot 1 takes the new id.
  for (int i = iCount; i > index; --i) aIds[i] = aIds[i - 1];
  aIds[index] = entity->Id;
  ++iCount;
}

// Compacts even when the id is not found, so the count may stay the same or fall by more than one.
int SEntityIdGroup::Remove(const EntityId& id) {
  const int index = IndexOf(id);
  if (index >= 0) aIds[index] = EntityId();
  return DropStale();
}

// The count and the places of the other entries stay as they are; the gap lasts until DropStale
// closes it.
void SEntityIdGroup::ZeroAt(int index) {
  if (index >= 0 && index < kEntityIdGroupSize) aIds[index] = EntityId();
}

// Works in place: kept never passes i, so an unread entry is not overwritten. Valid, stale, valid
// becomes two entries, the third moved to slot 1.
int SEntityIdGroup::DropStale() {
  int kept = 0;
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (aIds[i].IsValid()) aIds[kept++] = aIds[i];
  iCount = kept;
  return kept;
}

// The new id takes over the old one's place, so the order of the group is kept.
void SEntityIdGroup::Replace(const EntityId& oldId, const EntityId& newId) {
  if (!newId.IsValid()) return;
  const int index = IndexOf(oldId);
  if (index >= 0) aIds[index] = newId;
}

int SEntityIdGroup::CountValid() const {
  int valid = 0;
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (aIds[i].IsValid()) ++valid;
  return valid;
}

SEntity* SEntityIdGroup::FirstEntity() const {
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (SEntity* entity = aIds[i].GetRecord()) return entity;
  return nullptr;
}

// Const because the group stays the same; the flags changed are those of the entities.
void SEntityIdGroup::ClearFlags(DWORD mask) const {
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (SEntity* entity = aIds[i].GetRecord()) entity->dwFlags2 &= ~mask;
}

void SEntityIdGroup::SetFlags(DWORD mask) const {
  for (int i = 0; i < iCount && i < kEntityIdGroupSize; ++i)
    if (SEntity* entity = aIds[i].GetRecord()) entity->dwFlags2 |= mask;
}

void SEntityIdGroup::Serialize(CWorldStream& stream) {
  DWORD count = static_cast<DWORD>(iCount);
  stream.SerializeU32(count);
  if (!stream.IsWriting()) {
    // The count is compared unsigned, so a saved -1 reads as 0xFFFFFFFF and fails the same test as
    // 16. The throw comes before iCount is changed.
    if (count > static_cast<DWORD>(kEntityIdGroupSize)) throw CXxxException(XXX_E_BADFORMAT);
    iCount = static_cast<LONG>(count);
  }
  // Slots past the count are written and read too, which keeps the saved size independent of the
  // count.
  for (EntityId& id : aIds) id.Serialize(stream);
}

// ---- Arrays of entity references -----------------------------------------

namespace NEntityRefs {

EntityId ToId(const SXxxEntityRef& ref) {
  EntityId id;
  // Only the low byte carries the kind, read as signed: 0x00FF becomes -1.
  id.kind = static_cast<signed char>(ref.wKind & 0xFF);
  id.wId = ref.wSlot;
  id.uqId = ref.dwUnique;
  return id;
}

SXxxEntityRef ToRef(const EntityId& id) {
  // Going through BYTE stops sign extension: kind -1 is stored as 0x00FF, not 0xFFFF, and ToId
  // turns it back into -1.
  return {static_cast<WORD>(static_cast<BYTE>(id.kind)), id.wId, id.uqId};
}

namespace {

SEntity* RecordAt(const CEntityRefArray& array, int i) { return ToId(array[i]).GetRecord(); }

// Compares the raw numbers without resolving them, so a stale reference can match as well.
bool Holds(const CEntityRefArray& array, const SXxxEntityRef& ref) {
  for (const SXxxEntityRef& item : array)
    if (item.wSlot == ref.wSlot && item.dwUnique == ref.dwUnique) return true;
  return false;
}

void RemoveEntity(CEntityRefArray& array, const SEntity* entity) {
  for (int i = 0; i < array.GetCount(); ++i) {
    if (array[i].wSlot == entity->Id.wId && array[i].dwUnique == entity->Id.uqId) {
      // Later entries move down on removal, so the loop ends here; only the first match is
      // removed.
      array.RemoveAt(i);
      return;
    }
  }
}

}  // namespace

int CountValid(const CEntityRefArray& array) {
  int valid = 0;
  for (int i = 0; i < array.GetCount(); ++i)
    if (RecordAt(array, i) != nullptr) ++valid;
  return valid;
}

// Matches by type index, while CollectOfType matches by type pointer; the two can give different
// numbers for the same array.
int CountOfType(const CEntityRefArray& array, const SEntityType& type) {
  const DWORD index = TypeIndexOf(type);
  int matched = 0;
  for (int i = 0; i < array.GetCount(); ++i) {
    const SEntity* entity = RecordAt(array, i);
    if (entity != nullptr && (index == 1 || EntityTypeIndex(entity) == index)) ++matched;
  }
  return matched;
}

SEntity* FirstValid(const CEntityRefArray& array) {
  for (int i = 0; i < array.GetCount(); ++i)
    if (SEntity* entity = RecordAt(array, i)) return entity;
  return nullptr;
}

SEntity* FirstAlive(const CEntityRefArray& array) {
  for (int i = 0; i < array.GetCount(); ++i) {
    SEntity* entity = RecordAt(array, i);
    if (entity != nullptr && !IsDead(entity)) return entity;
  }
  return nullptr;
}

void RemoveDead(CEntityRefArray& array) {
  // Going backwards, a removal shifts only entries that were already examined.
  for (int i = array.GetCount() - 1; i >= 0; --i) {
    const SEntity* entity = RecordAt(array, i);
    if (entity == nullptr || IsDead(entity)) array.RemoveAt(i);
  }
}

// Tests for movement data, not for current motion: an entity that stands still but has such data
// stays. Dead entities are removed as well.
void RemoveNotMoving(CEntityRefArray& array) {
  for (int i = array.GetCount() - 1; i >= 0; --i) {
    const SEntity* entity = RecordAt(array, i);
    if (entity == nullptr || entity->apData[ED_MOVE] == nullptr) array.RemoveAt(i);
  }
  RemoveDead(array);
}

void ClearFlags(const CEntityRefArray& array, DWORD mask) {
  for (int i = 0; i < array.GetCount(); ++i)
    if (SEntity* entity = RecordAt(array, i)) entity->dwFlags2 &= ~mask;
}

void SetFlags(const CEntityRefArray& array, DWORD mask) {
  for (int i = 0; i < array.GetCount(); ++i)
    if (SEntity* entity = RecordAt(array, i)) entity->dwFlags2 |= mask;
}

void Swap(CEntityRefArray& array, int i, int j) {
  if (i < 0 || j < 0 || i >= array.GetCount() || j >= array.GetCount()) return;
  const SXxxEntityRef kept = array[i];
  array[i] = array[j];
  array[j] = kept;
}

ULONGLONG Checksum(const CEntityRefArray& array) {
  ULONGLONG sum = 0;
  for (int i = 0; i < array.GetCount(); ++i) {
    // The index factor makes the sum depend on order: unique numbers 5 and 7 add 0 * 5 + 1 * 7 = 7
    // here, and 5 when swapped. The cast widens the product to 64 bits.
    sum += static_cast<ULONGLONG>(i) * array[i].dwUnique;
    sum += ToId(array[i]).GetSum();
  }
  return sum;
}

// Stale references in other are not copied; those already in array stay.
void AddMissing(CEntityRefArray& array, const CEntityRefArray& other) {
  for (int i = 0; i < other.GetCount(); ++i)
    if (RecordAt(other, i) != nullptr && !Holds(array, other[i])) array.Add(other[i]);
}

void FromIdGroup(CEntityRefArray& array, const SEntityIdGroup& group) {
  for (int i = 0; i < group.iCount && i < kEntityIdGroupSize; ++i) {
    if (!group.aIds[i].IsValid()) continue;
    const SXxxEntityRef ref = ToRef(group.aIds[i]);
    if (!Holds(array, ref)) array.Add(ref);
  }
}

SEntityIdGroup ToIdGroup(const CEntityRefArray& array) {
  SEntityIdGroup group;
  // An array too long for a group gives an empty group, not its first fifteen entries.
  if (array.GetCount() < 1 || array.GetCount() > kEntityIdGroupSize) return group;
  for (const SXxxEntityRef& ref : array) group.AddId(ToId(ref));
  return group;
}

void CollectOfType(CEntityRefArray& array, const SEntityType& type, CEntityRefArray& out, int limit, bool take) {
  for (int i = 0; i < array.GetCount(); ++i) {
    // The limit applies to the whole of out, including what it held on entry: with three entries
    // there and a limit of 5, two more are added.
    if (limit != 0 && out.GetCount() == limit) return;
    const SEntity* entity = RecordAt(array, i);
    if (entity == nullptr || entity->pType != &type) continue;
    // The reference is copied before the removal below, after which array[i] would be another
    // entry.
    if (!Holds(out, array[i])) out.Add(array[i]);
    // The entry that moves into the taken one's place is not examined in
    // this pass.
    if (take) array.RemoveAt(i);
    if (limit != 0 && out.GetCount() == limit) return;
  }
}

// Ties keep the earlier entry. An entry at a squared distance of 999,999 or more, about 1,000
// units, counts as none. With allowSelf, finding the entity itself ends the search at 0.
float NearestTo(const CEntityRefArray& array, const SEntity* entity, int* index, bool allowSelf) {
  float best = 999999.0f;
  int bestIndex = -1;
  for (int i = 0; i < array.GetCount(); ++i) {
    const SEntity* other = RecordAt(array, i);
    if (other == nullptr) continue;
    if (other == entity) {
      if (!allowSelf) continue;
      if (index != nullptr) *index = i;
      return 0.0f;
    }
    const float distance = GroundDistanceSq(entity, other);
    if (distance < best) {
      best = distance;
      bestIndex = i;
    }
  }
  if (index != nullptr) *index = bestIndex;
  return best;
}

void PickClusterOfType(CEntityRefArray& array, const SEntityType& type, CEntityRefArray& out, int count, bool take) {
  // This count includes dead entities, which leave the working copy below, so the cluster can end
  // up smaller than count.
  if (CountOfType(array, type) < count) return;
  CEntityRefArray work;
  CollectOfType(array, type, work, 0, false);
  RemoveDead(work);
  // The closest pair starts the cluster.
  float best = 9999999.0f;
  SEntity* first = nullptr;
  SEntity* second = nullptr;
  for (int i = 0; i < work.GetCount(); ++i) {
    SEntity* entity = RecordAt(work, i);
    int nearest = -1;
    const float distance = NearestTo(work, entity, &nearest, false);
    // An entity with no other entry in reach reports index -1 and cannot start a pair.
    if (nearest >= 0 && distance < best) {
      best = distance;
      first = entity;
      second = RecordAt(work, nearest);
    }
  }
  // Without a pair, both array and out are left unchanged.
  if (first == nullptr || second == nullptr) return;
  CEntityRefArray result;
  for (SEntity* member : {first, second}) {
    result.Add(ToRef(member->Id));
    if (take) RemoveEntity(array, member);
    // Members leave the working copy so that they cannot be picked again.
    RemoveEntity(work, member);
  }
  // Then the entity nearest to any member, one at a time; ties go to the
  // earlier entry.
  while (result.GetCount() < count && work.GetCount() > 0) {
    float closest = 0.0f;
    int pick = -1;
    for (int i = 0; i < work.GetCount(); ++i) {
      const float distance = NearestTo(result, RecordAt(work, i), nullptr, false);
      // The first entry is accepted at any distance, so pick is a valid index even when NearestTo
      // finds nothing in reach.
      if (pick < 0 || distance < closest) {
        closest = distance;
        pick = i;
      }
    }
    // Fetched before work.RemoveAt, which puts another entry at this index.
    SEntity* member = RecordAt(work, pick);
    result.Add(work[pick]);
    if (take) RemoveEntity(array, member);
    work.RemoveAt(pick);
  }
  for (const SXxxEntityRef& ref : result)
    if (!Holds(out, ref)) out.Add(ref);
}

void Serialize(CEntityRefArray& array, CWorldStream& stream) {
  if (stream.IsWriting()) {
    DWORD count = static_cast<DWORD>(array.GetCount());
    stream.SerializeU32(count);
    for (SXxxEntityRef& ref : array) {
      EntityId id = ToId(ref);
      id.Serialize(stream);
    }
    return;
  }
  // Reading adds to what the array already holds; it is not cleared first.
  const DWORD count = ReadSavedIdCount(stream);
  // The references held, by slot and unique id: a long list is read in
  // time linear in its length (a search of the array per reference would
  // take the square of it).
  std::unordered_set<ULONGLONG> held;
  // Slot in the high half, unique number in the low: slot 2 with unique number 5 gives
  // 0x0000000200000005. The kind is left out, as in Holds.
  const auto key = [](const SXxxEntityRef& ref) { return (static_cast<ULONGLONG>(ref.wSlot) << 32) | ref.dwUnique; };
  for (const SXxxEntityRef& ref : array) held.insert(key(ref));
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    id.Serialize(stream);
    const SXxxEntityRef ref = ToRef(id);
    // The insert tests and records the key in one step, so a repeat within the stream is skipped
    // as well.
    if (held.insert(key(ref)).second) array.Add(ref);
  }
}

void DumpIdSet(const CEntityRefArray& array, std::string& text) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "EntityIdSet dump - num entities: %d \n", array.GetCount());
  text += buffer;
  for (int i = 0; i < array.GetCount(); ++i) {
    const SEntity* entity = RecordAt(array, i);
    if (entity == nullptr) {
      text += "  Invalid entity in heap!! \n";
      continue;
    }
    std::snprintf(buffer, sizeof buffer, "  id: %u  uid: %u  name: ", static_cast<unsigned>(entity->Id.wId),
                  static_cast<unsigned>(entity->Id.uqId));
    text += buffer;
    // The name is appended directly to the string, so its length is not bound by the buffer.
    text += entity->strName.GetText();
    text += " \n";
  }
}

}  // namespace NEntityRefs
