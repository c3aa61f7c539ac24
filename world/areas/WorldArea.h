// The world areas: every map of a running game cut into squares of 8 x 8
// world units, each holding the static obstacles of its square that units
// steer around, and the neighbour lists that limit every unit test to the
// own square and the squares touching the quarter a unit stands in.
#pragma once

#include <memory>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "platform/win32/Win32Types.h"
#include "world/areas/AreaArray.h"
#include "world/areas/AreaEntity.h"
#include "world/areas/AreaEntityList.h"
#include "world/math/Vectors.h"

class CMap;
class CMeasure;
class CWorldArea;
class ThinkerControl;
struct SEntity;
struct SEntityType;
struct SquareBaseShell;
struct PhysicsShell;

// Area types.
inline constexpr BYTE kAreaTypeMap = 0;
inline constexpr BYTE kAreaTypeBridge = 1;
// Obstacle kinds: point obstacles (terrain, border, portal, footprint cells)
// have none.
inline constexpr BYTE kObstacleKindNone = 0;
inline constexpr BYTE kObstacleKindGround = 1;
inline constexpr BYTE kObstacleKindAir = 2;

inline constexpr float kAreaHalfSize = 4.0f;
inline constexpr int kAreaQuadrants = 4;
inline constexpr int kAreaQuadrantSlots = 8;
inline constexpr int kAreaNeighbourSlots = 32;
inline constexpr int kAreaListGrowthStep = CAreaArray<CAreaObstacle>::kGrowthStep;
// Bit of the entity's second flag word that gives its ground obstacle the
// fixed radius kAreaWideGroundRadius.
inline constexpr DWORD kAreaWideGroundFlag = 0x4000;
inline constexpr float kAreaWideGroundRadius = 2.0f;
inline constexpr float kAreaPointRadius = 0.5f;
inline constexpr float kAreaPortalRadius = 0.75f;

// The Area controller's measure group: the nodes the unit lists time
// themselves under, in this order.
inline constexpr int kAreaMeasureGroundUnit = 0;
inline constexpr int kAreaMeasurePhysicsUnit = 1;
inline constexpr int kAreaMeasureAirUnit = 2;
inline constexpr int kAreaMeasureThinkMapGroundUnit = 3;
inline constexpr int kAreaMeasureThinkEffectGroundUnit = 4;
inline constexpr int kAreaMeasureCount = 5;
// The group of the current Area controller (null: nothing is timed).
extern CMeasure* const* g_pAreaMeasureGroup;

// Whole cells from a float position: round to nearest of (v - 0.49951124).
LONG AreaFloor(float value);

// One static obstacle circle.
struct CAreaObstacle {
  float x = 0;
  float y = 0;
  float radius = 0;
  SEntity* pEntity = nullptr;
  BYTE ucKind = kObstacleKindNone;
  CWorldArea* pOwner = nullptr;
  CWorldArea* pPortal = nullptr;
};

// Growable array of obstacles held by value. The entity records point into
// it (pAreaObstacle), so every move of an obstacle runs the relocation
// callback.
class CAreaObstacleList : public CAreaArray<CAreaObstacle> {
 public:
  // A point obstacle of the radius.
  CAreaObstacle* Add(Vec2 point, float radius);
  // The obstacle of a static entity at a position: kind 1 takes the
  // shell's ground radius (kAreaWideGroundRadius with kAreaWideGroundFlag),
  // kind 2 its air radius.
  CAreaObstacle* AddEntity(SEntity* entity, const SquareBaseShell* shell, BYTE kind, Vec2 position);
  // Removes every obstacle of the entity; answers how many went.
  int RemoveEntity(const SEntity* entity);
  // Every ground obstacle whose centre lies closer to the point than half
  // its radius leads into the area.
  void LinkPortals(CWorldArea* area, Vec2 point);
  // The push of the obstacles on a moving record (see the source).
  Vec2 ObstaclePush(AreaEntity& record);
  // The record's obstacle response against every obstacle of a live entity
  // that it touches and that is not below it.
  void CollideUnit(AreaEntity& record);

  CWorldArea* m_pOwner = nullptr;
};

// Keeps an entity's pAreaObstacle on its obstacle after the obstacle moved,
// except for the air obstacle of an entity that also has a ground one.
void RelocateAreaObstacle(CAreaObstacle* obstacle);

// A thinker of the Area controller: active while one of its unit lists has
// work, idle otherwise.
class CWorldArea : public CThinker {
 public:
  // The square with the low corner (x0, y0); mapOwner is the entity whose
  // map this is (none for the main map), offset its position. The area
  // starts idle in the control (none: a free-standing area).
  CWorldArea(BYTE areaType, CMap* map, SEntity* mapOwner, float x0, float y0, float halfSize,
             ThinkerControl* control = nullptr);
  CWorldArea(const CWorldArea&) = delete;
  CWorldArea& operator=(const CWorldArea&) = delete;

  // centre - h <= x < centre + h on both axes.
  bool Contains(Vec2 point) const;
  // The four ground obstacles of every blocking terrain cell and the air
  // obstacle of every cell air units cannot cross, for the cells under the
  // square; offset is the map entity's position.
  void BuildTerrainObstacles(Vec2 offset);

  // Links the other area into the quadrant lists its corners fall in and
  // into the all-neighbours list: the slot index there, -1 for none or a
  // full list. A full quadrant list is logged and left as it is.
  int AddNeighbour(CWorldArea* other);
  // Sets the neighbour cursor at the start of the quadrant the point is in.
  void SelectQuadrant(Vec2 point);
  // The neighbour under the cursor (advancing it); none at the list's end.
  CWorldArea* NextNeighbour();
  bool IsNeighbour(const CWorldArea* other) const;
  int QuadrantOf(Vec2 point) const;
  // The neighbours of a quadrant up to the first empty slot.
  int CountQuadrant(int quadrant) const;
  CWorldArea* GetQuadrantSlot(int quadrant, int slot) const { return m_apQuadrants[quadrant][slot]; }
  CWorldArea* GetNeighbourSlot(int slot) const { return m_apNeighbours[slot]; }

  // Puts the entity into the area's lists: a physics or unit record (the
  // answer), or for a static entity its air and ground obstacles (none).
  AreaEntity* AddEntity(SEntity* entity, const SEntityType* type);
  // A copy of a record of another area in the list of its kind; the area
  // wakes up.
  AreaEntity* AddUnit(const AreaEntity& record);
  // Takes the record out of the list of its kind.
  void RemoveUnit(const AreaEntity* record);
  // Moves the record into target, or without one into the neighbour of its
  // quarter that contains it (never a bridge area for an air unit); answers
  // the record's new place, none when it stayed where it was.
  AreaEntity* Relocate(AreaEntity* record, CWorldArea* target);
  // The collision sweeps of a moving record (see the source).
  void CollideUnit(AreaEntity& record);
  void CollidePhysics(AreaEntity& record);
  // Every resting body of this area's physics list that the mover touches.
  void CollideResting(AreaEntity& moving) { m_PhysicsUnits.CollideResting(moving); }
  // The unit lists' steps; idle when none of them had work.
  void Think();

  // Removes every obstacle and every record of the entity.
  void RemoveEntity(const SEntity* entity);
  // Removes one obstacle of this area (ground list for kind 1, air list for
  // kind 2); false when it is not there.
  bool RemoveObstacle(const CAreaObstacle* obstacle);

  // The obstacle push on a record of this area's map: air units from the
  // air list, ground units from the ground list, (0, 0) otherwise.
  Vec2 ObstaclePush(AreaEntity& record);
  // The push of other units: the air sum for air records, the ground sum
  // for all others.
  Vec2 UnitPush(AreaEntity& record);
  // The velocity the record may take this step.
  Vec2 ComputeSteering(AreaEntity& record);
  // Debris bursts out of a point (AreaDebris.cpp): n pieces of the shell's
  // debris type, n drawn between count - spread and count + spread; each
  // piece becomes a pushed physics body. Answers the pieces made.
  int ThrowExplosionDebris(const Vec3& origin, const Vec3& direction, const PhysicsShell& shell, float speed);
  int ThrowHitDebris(const Vec3& origin, const Vec3& direction, const PhysicsShell& shell);
  // Height of the entity that carries the area's map (0 without one).
  float MapOwnerHeight() const;

  BYTE GetType() const { return m_ucType; }
  CMap* GetMap() const { return m_pMap; }
  SEntity* GetMapOwner() const { return m_pMapOwner; }
  Vec2 GetCentre() const { return {m_fCentreX, m_fCentreY}; }
  Vec2 GetCorner(int i) const { return {m_afCorners[i][0], m_afCorners[i][1]}; }
  float GetHalfSize() const { return m_fHalfSize; }

  AreaEntityList& GetUnitList(BYTE kind) {
    return kind == kAreaRecordAir ? m_AirUnits : kind == kAreaRecordPhysics ? m_PhysicsUnits : m_GroundUnits;
  }

  CAreaObstacleList m_GroundObstacles;
  AreaEntityList m_GroundUnits;
  CAreaObstacleList m_AirObstacles;
  AreaEntityList m_AirUnits;
  AreaEntityList m_PhysicsUnits;

 private:
  CMap* m_pMap = nullptr;
  SEntity* m_pMapOwner = nullptr;
  float m_fCentreX = 0;
  float m_fCentreY = 0;
  float m_fExtent = 0;
  float m_fHalfSize = 0;
  CWorldArea* m_apQuadrants[kAreaQuadrants][kAreaQuadrantSlots] = {};
  CWorldArea* m_apNeighbours[kAreaNeighbourSlots] = {};
  BYTE m_ucType = kAreaTypeMap;
  float m_afCorners[4][2] = {};
  CWorldArea** m_ppCursor = nullptr;
  int ThrowDebris(const Vec3& origin, const Vec3& direction, const void* burst);
  CWorldArea** m_ppCursorEnd = nullptr;
};

// The walk kinds of a bridge map's walk grid, one byte per world-unit cell.
inline constexpr BYTE kWalkOpen = 0;
inline constexpr BYTE kWalkBlocked = 1;
inline constexpr BYTE kWalkRamp = 2;

// The areas of every map of a game, in the order they were built, with the
// last-found cache of FindArea.
class CWorldAreaSet {
 public:
  // Areas built later become thinkers of the control (none: free-standing).
  explicit CWorldAreaSet(ThinkerControl* control = nullptr) : m_pControl(control) {}
  CWorldAreaSet(const CWorldAreaSet&) = delete;
  CWorldAreaSet& operator=(const CWorldAreaSet&) = delete;

  // The grid of a map of W x H terrain cells: W / 4 + 1 columns, H / 4 + 1
  // rows from the map entity's position (none: the main map at 0, 0). A
  // bridge map (type 1) is linked with the areas of groundMap under its
  // corners and takes its obstacles and portals from walkGrid (2W x 2H
  // bytes, row by row); a terrain map gets its border obstacles.
  void BuildAreas(SEntity* mapEntity, CMap* map, BYTE areaType, CMap* groundMap = nullptr,
                  const BYTE* walkGrid = nullptr);
  CWorldArea* FindArea(const CMap* map, Vec2 point);
  // Radius 0.5 at the point in the ground and the air list (or one of them)
  // of the area containing it; nothing where no area is.
  void AddObstaclePoint(const CMap* map, Vec2 point);
  void AddGroundObstaclePoint(const CMap* map, Vec2 point);
  void AddAirObstaclePoint(const CMap* map, Vec2 point);
  void LinkPortals(const CMap* mapA, const CMap* mapB, Vec2 point);
  void AddPortal(const CMap* mapA, const CMap* mapB, Vec2 point);
  // Forgets the cache and deletes every area of the map.
  void RemoveMapAreas(const CMap* map);
  // Every obstacle and record of the entity, in every area.
  void RemoveEntityEverywhere(const SEntity* entity);

  int GetCount() const { return static_cast<int>(m_Areas.size()); }
  CWorldArea* GetAt(int index) const { return m_Areas[index].get(); }
  CWorldArea* GetLastFound() const { return m_pLastFound; }

 private:
  ThinkerControl* m_pControl = nullptr;
  std::vector<std::unique_ptr<CWorldArea>> m_Areas;
  CWorldArea* m_pLastFound = nullptr;
};
