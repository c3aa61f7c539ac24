// The world renderer's switch that the map reads, and the local player's
// fog grid that line of sight keeps.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"

class CMap;

// Shading mode of the fog of war: 0 off, 1 soft, other values hard.
extern int g_iShadingMode;
// The map being drawn: the world renderer's frame writes it (it stays until
// the next frame), and a map drawing its signals holds it meanwhile; null
// before the first frame and after the renderer goes.
extern CMap* g_pRenderCurrentMap;

// The most cells around a terrain vertex: the count of a vertex stays
// between 0 and this.
inline constexpr BYTE kFogVertexMaxCount = 4;

// The fog grid of the local player on one map: per terrain vertex
// ((width + 1) x (height + 1) of them) how many of its cells the player sees
// now, and the vertex's current and previous state. A vertex's refresh
// takes its count as its current state; drawing the vertices comes with the
// terrain renderer.
class CLocalFogGrid {
 public:
  CLocalFogGrid(CMap* map, LONG width, LONG height);

  // Cell (x, y) became seen: each of its four corners counts one more
  // while below 4 and is refreshed. Nothing outside the map.
  void Reveal(LONG x, LONG y);
  // Cell (x, y) is no longer seen: each corner above 0 counts one less and
  // keeps its current state as its previous one.
  void Hide(LONG x, LONG y);

  CMap* GetMap() const { return m_pMap; }
  LONG GetWidth() const { return m_lWidth; }
  LONG GetHeight() const { return m_lHeight; }
  // The vertex's bytes; 0 outside.
  BYTE GetCount(LONG vx, LONG vy) const { return Get(m_Counts, vx, vy); }
  BYTE GetCurrent(LONG vx, LONG vy) const { return Get(m_Current, vx, vy); }
  BYTE GetPrevious(LONG vx, LONG vy) const { return Get(m_Previous, vx, vy); }

 private:
  bool IsVertex(LONG vx, LONG vy) const { return vx >= 0 && vy >= 0 && vx <= m_lWidth && vy <= m_lHeight; }
  std::size_t Index(LONG vx, LONG vy) const {
    return static_cast<std::size_t>(vy) * static_cast<std::size_t>(m_lWidth + 1) + static_cast<std::size_t>(vx);
  }
  BYTE Get(const std::vector<BYTE>& bytes, LONG vx, LONG vy) const {
    return IsVertex(vx, vy) ? bytes[Index(vx, vy)] : 0;
  }
  void RefreshVertex(LONG vx, LONG vy);

  CMap* m_pMap;
  LONG m_lWidth;
  LONG m_lHeight;
  std::vector<BYTE> m_Counts;
  std::vector<BYTE> m_Current;
  std::vector<BYTE> m_Previous;
};

// The local player's fog grid, when the map being played has one (the game
// start makes it through CreateLocalFogGrid; tests may set their own).
extern CLocalFogGrid* g_pLocalFogGrid;
// Makes the local player's fog grid of the map (width x height cells, all
// counts 0), which g_pLocalFogGrid then names; a grid made here before goes.
CLocalFogGrid* CreateLocalFogGrid(CMap* map, LONG width, LONG height);
// The grid CreateLocalFogGrid made goes (g_pLocalFogGrid is cleared when it
// named it); a grid set from elsewhere is left alone.
void ReleaseLocalFogGrid();
// The local fog grid when it belongs to the map, else null.
CLocalFogGrid* GetLocalFogGrid(const CMap* map);
