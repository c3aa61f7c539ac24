// The straight-line walk from a start cell to a target cell, the shortcuts it
// makes in paths, and the indexed cursor over a waypoint list.
#pragma once

#include "gameserver/pathfinder/PathCore.h"

class WaypointList;
struct WaypointNode;

// flags: bit 0 the start is the path's first waypoint, bit 1 not strict.
bool LineWalk(CPathCore* core, CPathRequest& request, BYTE cellTestPolicy, WaypointList* path, MapPos* out,
              DWORD flags, PathCellCallback perCellCallback, void* userData, LONG contextOption);
MapPos LineReach(MapPos* out, SEntity* entity, const MapPos& start, const MapPos& target);
bool ShortcutPath(CPathCore* core, CPathRequest& request, WaypointList* path, BYTE cellTestPolicy, LONG first,
                  LONG firstLimit, LONG last, LONG* outIndex, const MapPos* startPosition);

// A cursor over a waypoint list; moving it outside the list is a programming
// error that stops the program.
class ChainCursor {
 public:
  void Seek(WaypointList* list, LONG index);
  void Seek(LONG index) { Seek(m_pList, index); }
  void Forward(LONG n);
  void Back(LONG n);
  void Move(LONG n) {
    if (n >= 0) Forward(n);
    else Back(-n);
  }
  bool ForwardClamped(LONG n);
  bool BackClamped(LONG n);
  bool SeekUsable();
  LONG ForwardUsable(LONG n);
  LONG BackUsable(LONG n);
  void Reseek() {
    const LONG index = m_iIndex;
    m_pCurrent = nullptr;
    Seek(m_pList, index);
  }

  LONG m_iIndex = 0;
  WaypointNode* m_pCurrent = nullptr;
  WaypointList* m_pList = nullptr;
  // Steps taken by the last seek (for the seek-direction check).
  LONG m_iLastSeekSteps = 0;
  bool m_bLastSeekFromTail = false;
};
