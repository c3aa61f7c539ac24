// Getting back onto an existing path: the trail walker steps onto the next
// few waypoints within a handful of cells; when it cannot, the rejoin search
// floods from the unit until it meets one of the next 20 waypoints.
#pragma once

#include "gameserver/pathfinder/PathCore.h"

class WaypointList;

inline constexpr int kTrailStepCount = 5;
inline constexpr int kTrailCellCount = 6;
inline constexpr LONG kRejoinWaypointSpan = 20;
inline constexpr LONG kRejoinNodeLimit = 1000;
inline constexpr float kRejoinMaxThreshold = 14.0f;

// Walker states.
inline constexpr BYTE kTrailHeading = 1;
inline constexpr BYTE kTrailFollowing = 2;
inline constexpr BYTE kTrailBadDirection = 5;
inline constexpr BYTE kTrailNoStepLeft = 7;
inline constexpr BYTE kTrailStepRefused = 8;

struct STrailStep {
  STrailStep* link;
  LONG x;
  LONG y;
  LONG z;
  CMapGrid* grid;
};

// A trail cell: its cell record and the direction index towards the next
// trail waypoint (0 for the last one). The walk keeps the trail in this small
// table instead of in the cells' flags, whose low bits searches and waves own.
struct STrailCell {
  const SMapGridCell* cell;
  BYTE direction;
};

class CTrailWalker {
 public:
  bool TrailWalk(const CPathRequest& request, WaypointList* path, WaypointList* oldPath, LONG index);
  void MarkTrail(WaypointList* oldPath, LONG index);
  void ClearTrail() { m_iTrailCount = 0; }
  // The trail entry of a cell, or null.
  const STrailCell* TrailAt(const SMapGridCell* cell) const;

  STrailStep m_aSteps[kTrailStepCount] = {};
  LONG m_iStepsTaken = 0;
  STrailStep* m_pFirst = nullptr;
  STrailStep* m_pLast = nullptr;
  BYTE m_ucState = 0;
  LONG m_iWalked = 0;
  BYTE m_bStayedOnTrail = 0;
  STrailCell m_aTrail[kTrailCellCount] = {};
  LONG m_iTrailCount = 0;
  BYTE m_ucLayer = 0;
};
extern CTrailWalker g_TrailWalker;

// Sets (or clears) bit in the cells of the waypoints first to last on the
// layer; the set variant returns the position of waypoint last.
MapPos MarkWaypointCells(WaypointList* path, LONG first, LONG last, int layer, DWORD bit);
void ClearWaypointCells(WaypointList* path, LONG first, LONG last, int layer, DWORD bit);

void RejoinSearch(CPathCore* core, const CPathRequest& request, WaypointList* path, WaypointList* oldPath, LONG index);
// The trail walk, then the rejoin search; the rejoin dispatcher of the
// repath requests.
bool RejoinPath(CPathRequest& request, WaypointList* path, WaypointList* oldPath, LONG index, float maxDistance);
