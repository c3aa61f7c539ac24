// The ring walk of the map grid: the cells around a cell in rings of growing
// distance, read from a grid shape's table of offsets (sorted by distance,
// with the number of offsets within each whole radius), on a grid coarser
// by a step. Each search keeps its own walk, so searches may nest.
#pragma once

#include "world/math/WorldIds.h"

struct RangeCell;

class CRingIterator {
 public:
  // At most this many steps out from the centre.
  static constexpr int kMaxSteps = 30;

  // The walk around the position's cell, in units of step: radius ÷ step
  // steps (its low byte; 1 step when it is below the step but not 0; at
  // most kMaxSteps), over the offset table of grid shape tableIndex.
  // Cells off the position's map grid are passed over.
  void Start(const MapPos& pos, int radius, int tableIndex, int step);
  // The next cell: the table's offset added to the centre, multiplied back
  // by the step; false at the end.
  bool Next(CellPos* out);
  // The distance (in steps) of the last offset taken, passed-over ones
  // included; 0 before the first.
  float GetDistance() const { return m_fDistance; }
  int GetSteps() const { return m_iSteps; }

 private:
  const RangeCell* m_pCells = nullptr;
  LONG m_iIndex = 0;
  LONG m_iEnd = 0;
  LONG m_iCentreX = 0;
  LONG m_iCentreY = 0;
  SHORT m_sLevel = 0;
  LONG m_iStep = 1;
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  int m_iSteps = 0;
  float m_fDistance = 0.0f;
};
