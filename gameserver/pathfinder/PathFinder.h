// The component through which the game asks its spatial questions: can an
// entity stand or be placed somewhere, is a straight line free, where is the
// nearest free spot, how open is the ground around a point, and the paths of
// one entity or of a group.
#pragma once

#include <memory>
#include <vector>

#include "gameserver/grid/WaypointList.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/math/WorldIds.h"

class CPlasmaPos;
class CmdBase;
class CGridShape;
struct SEntityType;

// The path object of an entity's movement: its waypoints and whether the
// path is complete and a straight line.
struct SMovePath {
  WaypointList path;
  BYTE bComplete = 0;
  BYTE bStraight = 0;

  SMovePath() { path.Init(kMovePathLimit); }
  void Reset() {
    path.Clear();
    bComplete = bStraight = 0;
  }
  static constexpr LONG kMovePathLimit = 2000;
};


inline constexpr int kGroupResultLimit = 200;

class IPathFinder : public GameServerComponent {
 public:
  explicit IPathFinder(GameServer* server);
  ~IPathFinder() override;
  void Think() override {}
  // Activation makes this the path finder the game asks.
  void MakeCurrent() override;
  void ContainerHook() override {}
  // The shared search object starts every frame afresh.
  void ResetSearchObject() { m_dwSearchWord = 0; }

  bool NextFoundPosition(MapPos* out);
  void ReleaseFoundQuery();
  bool CanStandAt(const SEntity* entity, const MapPos& pos);
  bool CanPlaceEntity(const SEntity* entity, const MapPos& pos, bool larger);
  bool CanPlaceEntityNear(const SEntity* entity, const MapPos& pos);
  // What MapPos::IsValid answers for the position, given the grid of its
  // map (GridOfPos): the cell lies inside the grid.
  static bool IsCellOnGrid(const CMapGrid* grid, const MapPos& pos);
  bool CanPlaceEntityPadded(const SEntity* entity, const MapPos& pos, bool exact);
  bool PlacementTest(CMapGrid* grid, const SEntity* entity, const CellPos& position, const CGridShape* shape, int layer,
                     int mode, int testNumber, int player, const SEntityType* type);
  bool LineFree(SEntity* entity, const MapPos& from, MapPos* to);
  bool LineFreeToTarget(WaypointList* path, SEntity* entity, const MapPos& from, const Complexid& target);
  float OpenRadius(SEntity* entity, const MapPos& pos, float limit);
  LONG FarthestReachableWaypoint(WaypointList* path, SEntity* entity, LONG first, LONG last, bool coarse);
  // The same search over count points that pointAt gives one at a time
  // (false: point index cannot be walked to), for routes kept in another
  // form than a waypoint list.
  using PFN_REACHPOINTAT = bool (*)(const void* points, LONG index, MapPos* pos);
  LONG FarthestReachablePoint(const void* points, PFN_REACHPOINTAT pointAt, LONG count, SEntity* entity, LONG first,
                              LONG last, bool coarse);
  bool FindFreeSpot(MapPos* out, SEntity* entity, const MapPos& pos);
  bool FindFreeSpotPadded(MapPos* out, SEntity* entity, const MapPos& pos);
  bool FindStandPosition(MapPos* out, const SEntityType* type, const MapPos& pos);
  void RequestPath(SMovePath* movePath, SEntity* entity, WaypointList* previousPath, const Complexid& target,
                   float maxDistance);
  void RequestGroupPaths(CmdBase* command);

  DWORD m_dwSearchWord = 0;
  CPlasmaPos* m_pFoundQuery = nullptr;

 private:
  bool FindSpot(MapPos* out, SEntity* entity, const MapPos& pos, bool padded);
};
extern IPathFinder* g_pPathFinder;
