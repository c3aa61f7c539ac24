// The unit lists of a world area: growable arrays of area records held by
// value. Every entity's pAreaEntity points into one of them, so every move
// of a record re-points its entity.
#pragma once

#include <memory>

#include "world/areas/AreaEntity.h"

class CWorldArea;
struct SEntity;
struct SEntityType;

class AreaEntityList {
 public:
  static constexpr int kGrowthStep = 5;

  AreaEntityList() = default;
  AreaEntityList(const AreaEntityList&) = delete;
  AreaEntityList& operator=(const AreaEntityList&) = delete;

  // A new record of the entity set up in slot count.
  AreaEntity* Add(SEntity* entity, const SEntityType* type, BYTE kind);
  // A copy of a record of another area, owned by this list's area.
  AreaEntity* AddCopy(const AreaEntity& record);
  // The last record moves into the slot; the array shrinks by a step once
  // two steps are free.
  void RemoveAt(int index);
  // Removes the record when it is one of this list's; false otherwise.
  bool Remove(const AreaEntity* record);
  // Removes every record of the entity; answers how many went.
  int RemoveEntity(const SEntity* entity);
  // Reallocates (records of the constructor), keeps the records in use and
  // re-points their entities.
  void Resize(int capacity);
  // The moving record against the records of this list that it touches
  // and that are not below it.
  void CollideGround(AreaEntity& moving);
  // Each resting body of this list (a physics list) that the moving record
  // touches runs its collision response against the mover.
  void CollideResting(AreaEntity& moving);
  // The records that have a step this frame, walked from the last (see the
  // source); answers how many counted.
  int Think();

  int GetCount() const { return m_iCount; }
  int GetCapacity() const { return m_iCapacity; }
  AreaEntity* GetAt(int index) { return &m_pItems[index]; }
  const AreaEntity* GetAt(int index) const { return &m_pItems[index]; }

  CWorldArea* m_pOwner = nullptr;

 private:
  AreaEntity* Grow();
  static void Relocate(AreaEntity* record);

  int m_iCount = 0;
  int m_iCapacity = 0;
  int m_iGrowthStep = kGrowthStep;
  std::unique_ptr<AreaEntity[]> m_pItems;
  int m_iCursor = -1;
};
