// A level placed in a world for the tests: its link grid of side x side
// cells points at the world, and every cell corner from the given column on
// carries the mark 2, so that the cells from that column on open onto the
// world (their four marks sum to 8) and the column before it does not.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"
#include "world/map/Map.h"

inline void OpenLevelOntoWorld(CMap& level, CMap* world, LONG side, LONG fromColumn) {
  level.m_LinkGrid.lWidth = side;
  level.m_LinkGrid.lHeight = side;
  level.m_LinkGrid.pLinked = world;
  const LONG row = level.m_iWidth + 1;
  level.m_LinkGrid.marks.assign(static_cast<std::size_t>(row * (level.m_iHeight + 1)), 0);
  for (LONG y = 0; y <= level.m_iHeight; ++y)
    for (LONG x = fromColumn; x < row; ++x) level.m_LinkGrid.marks[static_cast<std::size_t>(x + y * row)] = 2;
}
