#include "world/map/WorldRenderGlobals.h"

#include <memory>

// Hard by default: land never seen is black and explored land clearly
// darker than land in sight (the soft mode gives the first two 0.5 and
// 0.6, which look alike on the ground).
int g_iShadingMode = 2;
CMap* g_pRenderCurrentMap = nullptr;
CLocalFogGrid* g_pLocalFogGrid = nullptr;

namespace {

// The fog grid the game made (the one CreateLocalFogGrid hands out).
std::unique_ptr<CLocalFogGrid>& OwnedLocalFogGrid() {
  static std::unique_ptr<CLocalFogGrid> owned;
  return owned;
}

}  // namespace

CLocalFogGrid::CLocalFogGrid(CMap* map, LONG width, LONG height)
    : m_pMap(map), m_lWidth(width > 0 ? width : 0), m_lHeight(height > 0 ? height : 0) {
  const std::size_t vertices = static_cast<std::size_t>(m_lWidth + 1) * static_cast<std::size_t>(m_lHeight + 1);
  m_Counts.assign(vertices, 0);
  m_Current.assign(vertices, 0);
  m_Previous.assign(vertices, 0);
}

void CLocalFogGrid::RefreshVertex(LONG vx, LONG vy) { m_Current[Index(vx, vy)] = m_Counts[Index(vx, vy)]; }

void CLocalFogGrid::Reveal(LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= m_lWidth || y >= m_lHeight) return;
  for (LONG dy = 0; dy <= 1; ++dy)
    for (LONG dx = 0; dx <= 1; ++dx) {
      BYTE& count = m_Counts[Index(x + dx, y + dy)];
      if (count < kFogVertexMaxCount) ++count;
      RefreshVertex(x + dx, y + dy);
    }
}

void CLocalFogGrid::Hide(LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= m_lWidth || y >= m_lHeight) return;
  for (LONG dy = 0; dy <= 1; ++dy)
    for (LONG dx = 0; dx <= 1; ++dx) {
      const std::size_t at = Index(x + dx, y + dy);
      if (m_Counts[at] > 0) --m_Counts[at];
      m_Previous[at] = m_Current[at];
    }
}

CLocalFogGrid* GetLocalFogGrid(const CMap* map) {
  return g_pLocalFogGrid != nullptr && map != nullptr && g_pLocalFogGrid->GetMap() == map ? g_pLocalFogGrid
                                                                                             : nullptr;
}

CLocalFogGrid* CreateLocalFogGrid(CMap* map, LONG width, LONG height) {
  ReleaseLocalFogGrid();
  OwnedLocalFogGrid() = std::make_unique<CLocalFogGrid>(map, width, height);
  g_pLocalFogGrid = OwnedLocalFogGrid().get();
  return g_pLocalFogGrid;
}

void ReleaseLocalFogGrid() {
  std::unique_ptr<CLocalFogGrid>& owned = OwnedLocalFogGrid();
  if (owned != nullptr && g_pLocalFogGrid == owned.get()) g_pLocalFogGrid = nullptr;
  owned.reset();
}
