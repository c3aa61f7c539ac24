// A route that the path finder computed for one entity: its points from where
// the entity stood to its target, the request that produced it and the
// entity's progress along it (the break point it heads for next). Attack,
// move, garrison and formation targets share it; a route can be asked again
// cheaply, handed to another entity and name the entity that blocks the way.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CMapGrid;
class IShapePageCanvas;
struct SEntity;

// x of a point where the route is blocked: its id names the blocking entity.
inline constexpr SHORT kPathBlockerCell = -999;
// The point limit of an entity's route.
inline constexpr LONG kAttackPathLimit = 150;
inline constexpr DWORD kAttackPathBreakColour = 0xFFFF4400u;
inline constexpr DWORD kAttackPathPointColour = 0xFF0044FFu;

struct SPathPoint {
  EntityId id;   // the map entity whose grid holds the cell, or the blocker
  SHORT x = 0;
  SHORT y = 0;

  bool IsBlocker() const { return x == kPathBlockerCell; }
};

// The point's map id and cell, level 0, float position zero.
MapPos MapPosFromPathPoint(const SPathPoint& point);
// The map layer grid of the point's map entity; none when that entity is
// gone or holds no map layer.
CMapGrid* PathPointGrid(const SPathPoint& point);

class CWorldStream;
class WaypointList;

class CAttackPath {
 public:
  // A route for the entity (or none) with the usual point limit.
  explicit CAttackPath(SEntity* entity = nullptr);
  // A route without an entity and with its own point limit.
  explicit CAttackPath(LONG pointLimit);
  ~CAttackPath();
  CAttackPath(const CAttackPath&) = delete;
  CAttackPath& operator=(const CAttackPath&) = delete;

  // Drops the points; index -1, no final break point, start and target
  // cleared. Range, ask frame, entity, flags and size stay.
  void Reset();
  // Asks for a route to the target unless the same request from the same
  // cell already holds one; the range used is returned.
  float Request(SEntity* entity, const Complexid& target, const CAttackPath* shared, float maxRange);
  // The route's record: the point count, each point (entity id, cell x
  // and y), the break-point index, the final-break, success, straight and
  // received bytes, size, ask frame, range, target, start and break point.
  // A record that is cut, holds more than kAttackPathLimit points or a
  // break-point index outside the points throws its CXxxException and
  // leaves the route as it was; a loaded route keeps its entity and limit.
  void Serialize(CWorldStream& stream);
  // Appends a path-finder waypoint list's points up to the point limit: a
  // transport waypoint becomes a blocker point naming the entity that
  // carries the way.
  void AppendWaypoints(const WaypointList& list);
  // The other route's points, start, target and flags; marked received.
  void CopyFrom(const CAttackPath& source);
  // Every field into the destination, which gets its own points.
  void Clone(CAttackPath& destination) const;
  // The break point moves to the first standable point from index on.
  void AdvanceTo(LONG index);
  void NextBreakpoint();
  // Steps back or on by mode, then to the farthest point reachable straight.
  void Replan(SEntity* entity, BYTE mode);
  // Loads the points a Replan in the mode would try first (their memory
  // only: nothing changes), so that a caller with other work before the
  // Replan gives them time to arrive.
  void PrefetchReplan(BYTE mode) const;
  // The live blocker named before the last point, or none.
  SEntity* GetBlocker() const;
  // Moves the points before the first blocker into before and drops the
  // blocker; what remains here is copied into after.
  void SplitAtBlocker(CAttackPath& before, CAttackPath& after);
  void Dump(std::string& text) const;
  // A marker for every point on the canvas's element: the break point in
  // orange, the others in blue, a blocker as a large one at its entity.
  // Points whose entity is gone draw nothing.
  void Draw(IShapePageCanvas* canvas, int element) const;

  LONG GetPointCount() const { return static_cast<LONG>(m_Points.size()); }
  const std::vector<SPathPoint>& GetPoints() const { return m_Points; }
  // Adds a point unless the limit is reached; false then.
  bool AppendPoint(const SPathPoint& point);
  LONG GetLimit() const { return m_iLimit; }

  Complexid m_cidTarget;
  float m_fMaxRange = 0.0f;
  MapPos m_FromPos;
  LONG m_iBreakpointIndex = 0;
  MapPos m_Breakpoint;
  BYTE m_bFinalBreakpoint = 0;
  DWORD m_dwPathAskTime = 0;
  SEntity* m_pEntity = nullptr;
  BYTE m_bSuccess = 0;
  BYTE m_bStraight = 0;
  BYTE m_bReceived = 0;
  float m_fSize = 0.0f;

 private:
  // The break-point index a Replan in the mode searches from: 0 for modes
  // 1 and 4, one on for 2, five back (0 below 6) for 3, else unchanged.
  LONG ReplanStart(BYTE mode) const;
  // The points before the break point first that the straight-reach search
  // leaves out: all of them for a route of two points or more, else none.
  LONG ReplanSkipped(LONG first) const {
    const LONG count = GetPointCount();
    return count >= 2 && first > 0 && first < count ? first : 0;
  }

  void FillFromPathFinder(SEntity* entity, const Complexid& target, float maxRange);

  std::vector<SPathPoint> m_Points;
  LONG m_iLimit = kAttackPathLimit;
};
