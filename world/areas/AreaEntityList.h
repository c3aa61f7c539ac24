// The unit lists of a world area: growable arrays of area records held by
// value. Every entity's pAreaEntity points into one of them, so every move
// of a record re-points its entity.
#pragma once

#include "world/areas/AreaArray.h"
#include "world/areas/AreaEntity.h"
#include "world/math/Vectors.h"

class CWorldArea;
struct SEntity;
struct SEntityType;

class AreaEntityList : public CAreaArray<AreaEntity> {
 public:
  // The relocation re-points the record's entity.
  AreaEntityList() { m_pfnRelocate = Relocate; }

  // A new record of the entity set up in slot count.
  AreaEntity* Add(SEntity* entity, const SEntityType* type, BYTE kind);
  // A copy of a record of another area, owned by this list's area.
  AreaEntity* AddCopy(const AreaEntity& record);
  // Removes every record of the entity; answers how many went.
  int RemoveEntity(const SEntity* entity);
  // The moving record against the records of this list that it touches
  // and that are not below it.
  void CollideGround(AreaEntity& moving);
  // Each resting body of this list (a physics list) that the moving record
  // touches runs its collision response against the mover.
  void CollideResting(AreaEntity& moving);
  // The records that have a step this frame, walked from the last (see the
  // source); answers how many counted.
  int Think();
  // The push of the ground units of this list on the record (see the
  // source); also counts the record's evades and avoidance calls.
  Vec2 SumUnitAvoidance(AreaEntity& me);
  // The push of the air units of this list on a passively moving record.
  Vec2 AirUnitAvoidance(AreaEntity& me);

  CWorldArea* m_pOwner = nullptr;
  // Whether the push walk passes over the pairs too far apart for any push
  // without asking more (off, every pair goes through the full rules: the
  // tests compare the two walks).
  static inline bool s_bSkipFarPairs = true;

 private:
  static void Relocate(AreaEntity* record);
  // The push walk's first part: from index i down, the first record that
  // may push me (p my next position, s my speed limit), skipping the pairs
  // that are too far apart for any push; -1 when none is left.
  int SkipFarPairs(const AreaEntity& me, int i, Vec2 p, float s, bool myBit13, bool myStandAside,
                   BYTE myPlayer) const;
};
