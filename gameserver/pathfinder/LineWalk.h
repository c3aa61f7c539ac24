// The straight-line walk from a start cell to a target cell, the shortcuts it
// makes in paths, and the indexed cursor over a waypoint list.
#pragma once

#include "gameserver/pathfinder/PathCore.h"

class WaypointList;
struct WaypointNode;

// The answers of the step test by cell and direction, for line walks that
// share everything but their target (the same entity, policy and flags, no
// per-cell callback) while nothing on the grids and maps changes: a step
// another of these walks took already is answered from here, and the walk's
// context is left as the test would have left it; the start's grid is
// looked up once. Start() forgets every answer.
class CLineStepMemo {
 public:
  struct SEntry {
    DWORD dwGeneration;
    const CMapGrid* pGrid;
    SHORT x;
    SHORT y;
    BYTE ucDirection;
    BYTE ucPassed;
    // Which context fields the test wrote: 1 the cell, 2 the last cell,
    // 4 the step origin.
    BYTE ucWrote;
    LONG iHits;
    SMapGridCell* pCell;
    SMapGridCell* pLastCell;
    CellPos spStepOrigin;
  };
  static constexpr int kSize = 512;
  static constexpr int kProbes = 8;

  void Start() {
    m_bStartGridKnown = false;
    if (++m_dwGeneration == 0) {
      for (SEntry& e : m_aEntries) e.dwGeneration = 0;
      m_dwGeneration = 1;
    }
  }
  // The grid of the start's map: looked up for the first walk and again
  // only when a walk starts on another map.
  CMapGrid* StartGrid(const MapPos& start);
  // The remembered step, or null.
  const SEntry* Find(const CMapGrid* grid, LONG x, LONG y, BYTE direction) const;
  // A slot for the step (null when its probes are all taken).
  SEntry* Slot(const CMapGrid* grid, LONG x, LONG y, BYTE direction);
  // The first slot a step is looked for in (the grid does not count).
  static int Home(LONG x, LONG y, BYTE direction) {
    return static_cast<int>((static_cast<DWORD>(x) * 73856093u ^ static_cast<DWORD>(y) * 19349663u ^
                             static_cast<DWORD>(direction) * 83492791u) %
                            static_cast<DWORD>(kSize));
  }

 private:
  DWORD m_dwGeneration = 0;
  bool m_bStartGridKnown = false;
  EntityId m_StartMap;
  CMapGrid* m_pStartGrid = nullptr;
  SEntry m_aEntries[kSize] = {};
};

// flags: bit 0 the start is the path's first waypoint, bit 1 not strict.
// With a memo, steps it knows are not tested again (see CLineStepMemo).
bool LineWalk(CPathCore* core, CPathRequest& request, BYTE cellTestPolicy, WaypointList* path, MapPos* out,
              DWORD flags, PathCellCallback perCellCallback, void* userData, LONG contextOption,
              CLineStepMemo* memo = nullptr);
MapPos LineReach(MapPos* out, SEntity* entity, const MapPos& start, const MapPos& target);
// Asked before a shortcut from one position to another replaces the
// stretch between them; false refuses it.
using PFN_SHORTCUTTEST = bool (*)(void* data, const MapPos& from, const MapPos& to);
// cellTest (with its data) is asked for every footprint cell of each
// shortcut's line, test (with its data) once for each shortcut before its
// line is walked; a false answer of either refuses the shortcut.
bool ShortcutPath(CPathCore* core, CPathRequest& request, WaypointList* path, BYTE cellTestPolicy, LONG first,
                  LONG firstLimit, LONG last, LONG* outIndex, const MapPos* startPosition,
                  PathCellCallback cellTest = nullptr, void* cellTestData = nullptr, PFN_SHORTCUTTEST test = nullptr,
                  void* testData = nullptr);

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
