// A campaign place as the computer player sees it: the centre and radius
// of a trigger place, and a walk over the entities inside its circle. The
// campaign tactics gather, defend and patrol at such places.
#pragma once

#include "ai/objects/AIMassObject.h"
#include "world/entities/EntityQuery.h"
#include "world/math/WorldIds.h"

class CAIMapDistance;
class CXxxMemStream;
struct SAILocationEntry;
struct SEntity;

class CAILocation : public CAIMassObject {
 public:
  CAILocation() = default;
  // The place's centre; its size halved in integers, then made a float
  // (a size of 5 gives 2.0).
  explicit CAILocation(const SAILocationEntry& entry);
  // A copy of the centre and radius; no query running.
  CAILocation(const CAILocation& other);
  CAILocation& operator=(const CAILocation& other);
  // Reads Serialize's record.
  CAILocation(SAILoad, CXxxMemStream& stream);
  // Ends the query.
  ~CAILocation() override;

  AI_DECLARE_CLASS(CAILocation, "CAILocation")

  MapPos* GetMapPos(MapPos* out) const override;
  MapPos* GetAltMapPos(MapPos* out) const override { return GetMapPos(out); }
  MapPos* GetLeadMapPos(MapPos* out) const override { return GetMapPos(out); }
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override { return m_fRadius; }

  // The walk over the entities within radius - 0.5 of the centre (a
  // radius of 0 walks nothing).
  void StartQuery();
  SEntity* NextInQuery();
  void EndQuery();

  // The centre as its 28 raw bytes, then the radius (4 bytes). Read in the
  // create-read mode, the centre's map id is taken to the entity now in
  // its slot.
  // (As an object of a chain it is saved behind its class id.)
  void SerializeState(CXxxMemStream& stream) override;

  const MapPos& GetCentre() const { return m_Centre; }
  float GetRadius() const { return m_fRadius; }
  void SetCentre(const MapPos& pos) { m_Centre = pos; }
  void SetRadius(float radius) { m_fRadius = radius; }

  float m_fRadius = 0.0f;
  MapPos m_Centre;
  // The ground-distance field (made on first use by its own owner; none
  // here).
  CAIMapDistance* m_pMapDistance = nullptr;

 private:
  CEntityRangeQuery m_Query;
  bool m_bQuerying = false;
};
