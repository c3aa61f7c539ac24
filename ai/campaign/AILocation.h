// A campaign place as the computer player sees it: the centre and radius
// of a trigger place, and a walk over the entities inside its circle. The
// campaign tactics gather, defend and patrol at such places.
#pragma once

#include "ai/objects/AIMassObject.h"
#include "world/entities/EntityQuery.h"
#include "world/math/WorldIds.h"

class CAIMapDistance;
class CAIPlayer;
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

  // The walking distance from the position to the centre (cells) and
  // whether the position is reachable. The distance table is made on first
  // use for the player: range radius + 20, renewed every 240000 ms plus
  // the player's Random(120000). A table that cannot be made or asked
  // gives 999.0 (not reachable), counted in the player.
  float GetGroundDistance(CAIPlayer* player, const MapPos& pos, bool* reachable);

  // The centre as its 28 raw bytes, then the radius (4 bytes; negative or
  // not finite refused with 0x80048811), then a presence byte of the
  // distance table (above 1 refused) and, when 1, its renewal timer
  // (interval, last renewal, delay; 4 bytes each). A loaded table is made
  // again on first use with the saved timer, so that it renews when it
  // would have and draws no new random number. Read in the create-read
  // mode, the centre's map id is taken to the entity now in its slot.
  // (As an object of a chain it is saved behind its class id.)
  void SerializeState(CXxxMemStream& stream) override;

  const MapPos& GetCentre() const { return m_Centre; }
  float GetRadius() const { return m_fRadius; }
  void SetCentre(const MapPos& pos) { m_Centre = pos; }
  void SetRadius(float radius) { m_fRadius = radius; }

  float m_fRadius = 0.0f;
  MapPos m_Centre;
  // The ground-distance table, made on first use; owned.
  CAIMapDistance* m_pMapDistance = nullptr;

  static constexpr float kGroundRangeExtra = 20.0f;
  static constexpr DWORD kGroundRenewal = 240000;
  static constexpr DWORD kGroundRenewalSpread = 120000;
  static constexpr float kGroundUnknown = 999.0f;

 private:
  void DeleteMapDistance();

  CEntityRangeQuery m_Query;
  bool m_bQuerying = false;
  // A loaded table's timer, waiting for the table's first use.
  BYTE m_bLoadedTimer = 0;
  DWORD m_adwLoadedTimer[3] = {};
};
