// Fixed groups and growable arrays of entity ids: selections, control
// groups, order messages, spells and the computer players. Every look-up
// compares slot and unique number only, never the kind.
#pragma once

#include <string>

#include "core/containers/XxxDArray.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;
class CWorldStream;

inline constexpr int kEntityIdGroupSize = 15;
// count (4 bytes) and 15 ids of 8 bytes.
inline constexpr std::size_t kEntityIdGroupSavedSize = 4 + kEntityIdGroupSize * 8;

struct SEntityIdGroup {
  LONG iCount = 0;
  EntityId aIds[kEntityIdGroupSize];

  SEntityIdGroup() = default;
  explicit SEntityIdGroup(const SEntity* entity);
  explicit SEntityIdGroup(const EntityId& id);

  // Only the count on a live group.
  void Clear() { iCount = 0; }
  bool Contains(const EntityId& id) const { return IndexOf(id) >= 0; }
  int IndexOf(const EntityId& id) const;
  // Nothing when full or when an entry already resolves to the entity.
  void AddEntity(const SEntity* entity);
  void AddId(const EntityId& id);
  void InsertAt(int index, const SEntity* entity);
  // Zeroes the entry, then drops the stale ones; the new count.
  int Remove(const EntityId& id);
  void ZeroAt(int index);
  // Compacts the group to its valid entries in order; the new count.
  int DropStale();
  void Replace(const EntityId& oldId, const EntityId& newId);
  int CountValid() const;
  SEntity* FirstEntity() const;
  void ClearFlags(DWORD mask) const;
  void SetFlags(DWORD mask) const;
  // Always 124 bytes. A read count outside 0 .. 15 throws CXxxException
  // 0x80048811; a short stream 0x80048005.
  void Serialize(CWorldStream& stream);
};

// The entity-table operations on an array of entity references.
namespace NEntityRefs {

EntityId ToId(const SXxxEntityRef& ref);
SXxxEntityRef ToRef(const EntityId& id);

int CountValid(const CEntityRefArray& array);
// Valid entries whose entity has the type's index; every valid entry for
// the type of index 1.
int CountOfType(const CEntityRefArray& array, const SEntityType& type);
SEntity* FirstValid(const CEntityRefArray& array);
SEntity* FirstAlive(const CEntityRefArray& array);
// Removes entries that are not valid or whose entity is dead (from the last
// to the first; the order of the rest is kept).
void RemoveDead(CEntityRefArray& array);
void RemoveNotMoving(CEntityRefArray& array);
void ClearFlags(const CEntityRefArray& array, DWORD mask);
void SetFlags(const CEntityRefArray& array, DWORD mask);
void Swap(CEntityRefArray& array, int i, int j);
ULONGLONG Checksum(const CEntityRefArray& array);
void AddMissing(CEntityRefArray& array, const CEntityRefArray& other);
void FromIdGroup(CEntityRefArray& array, const SEntityIdGroup& group);
SEntityIdGroup ToIdGroup(const CEntityRefArray& array);
// Appends each valid entry of exactly the type to out unless out holds it;
// with take the entry also leaves the array. Stops when out's count reaches
// a non-zero limit.
void CollectOfType(CEntityRefArray& array, const SEntityType& type, CEntityRefArray& out, int limit, bool take);
// The smallest squared ground distance from the entity to a valid entry and
// its index; 999,999 and -1 without one.
float NearestTo(const CEntityRefArray& array, const SEntity* entity, int* index, bool allowSelf);
// Picks count entities of the type that stand close together into out.
void PickClusterOfType(CEntityRefArray& array, const SEntityType& type, CEntityRefArray& out, int count, bool take);
// The count and the ids; reading adds no id twice. A count that the bytes
// left cannot hold throws CXxxException 0x80048005 before anything is added.
void Serialize(CEntityRefArray& array, CWorldStream& stream);
// "EntityIdSet dump - num entities: " and one line per entry.
void DumpIdSet(const CEntityRefArray& array, std::string& text);

}  // namespace NEntityRefs
