/*
 * Keeps a map's heights as separate layers and sums them into its vertices. A rebuild copies the
 * base layer into the vertices, lets the entities flatten it under their footprints, adds offsets,
 * cliffs and levels, then renews the cell summaries and after them the lights. RebuildHeights does
 * the whole map, RebuildHeightsIn only what a changed box of cells can reach, and both have to
 * arrive at the same floats. Entities are reached through the shared site; without one, none takes
 * part. The rest handles the edge frame, the boundary mask and old cliffs after loading.
 */
#include "editor/data/EditorMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/system/FloatRounding.h"
#include "editor/data/EditorStatusText.h"
#include "editor/data/MapCellPass.h"
#include "editor/terrain/CliffFitter.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/map/W3Minimap.h"
#include "world/shapes/EntityAreaBox.h"

namespace {

// Shared by the maps and not owned: whoever sets it keeps it alive until another site or null is
// set. With null the walks find no entities.
IEditorMapSite* g_pEditorMapSite = nullptr;
bool g_bEditCameraHeight = false;

// The types of the old cliff pieces.
constexpr DWORD kLegacyCliffTypes[] = {137100036u, 137100037u, 137100065u, 137100066u, 145550201u};

// The frame's fade, from the edge inwards.
constexpr BYTE kFrameBlend[4] = {100, 66, 33, 0};

}  // namespace

void SetEditorMapSite(IEditorMapSite* site) { g_pEditorMapSite = site; }
IEditorMapSite* GetEditorMapSite() { return g_pEditorMapSite; }

void SetEditCameraHeight(bool on) { g_bEditCameraHeight = on; }
bool IsEditCameraHeightOn() { return g_bEditCameraHeight; }

bool IsCameraHeightEditing(const CMap* map) {
  return g_bEditCameraHeight && map != nullptr && (map->m_dwFlags & MAP_FLAG_CAMERA_HEIGHTMAP) != 0;
}

// ---------------------------------------------------------------- life

CEditorMap::CEditorMap(LONG width, LONG height, SMapChainOwner* scenario) : CMap(width, height, scenario) {
  // The members clean up after themselves when a later step throws; the
  // map's own parts are released by its destructor.
  m_pTerrainTool = std::make_unique<SEditorTerrainToolRecord>(SEditorTerrainToolRecord{width, height, this});
  ResetLayers();
  m_pFootprints = std::make_unique<CCliffFootprintGrid>(width, height);
  GetMinimap();
}

// This body runs before the base class's destructor, so the layers go while the map's own parts
// still stand. The terrain tool's record, which points back at this map, is the last of these to
// go.
CEditorMap::~CEditorMap() {
  m_pFootprints.reset();
  m_CliffToolA = {};
  m_CliffToolB = {};
  m_BaseLevels = {};
  m_BaseOffsets = {};
  m_CliffHeights = {};
  m_BaseHeights = {};
  m_pTerrainTool.reset();
}

// Vertex layers have an entry per grid corner, cell layers one per square: 64 by 64 cells need 65
// * 65 = 4225 of the first and 4096 of the second. Old contents are dropped, selections included.
void CEditorMap::ResetLayers() {
  const std::size_t count = m_dwVertexCount;
  m_BaseHeights.assign(count, 0.0f);
  m_CliffHeights.assign(count, 0.0f);
  m_BaseOffsets.assign(count, 0.0f);
  m_BaseLevels.assign(count, 0.0f);
  m_CliffToolA.assign(count, 0);
  m_CliffToolB.assign(count, 0);
  const std::size_t cells = m_dwCellCount;
  m_CliffSquares.assign(cells, SCliffSquare{});
  m_GeneralSelection.assign(cells, 0);
  m_CliffSelectionMask.assign(cells, 0);
}

// ---------------------------------------------------------------- entities

bool CEditorMap::WalkTakes(const SEntity* entity, IEditorMapSite* site) {
  if (entity == nullptr || entity->Id.kind < 1 || entity->Id.kind > 4) return false;
  const SEntityType* type = entity->pType;
  if (type == nullptr) return false;
  const bool hasBase = site != nullptr && site->HasBuildingBase(type);
  // The skip flags count only for types without a building base and for cliff pieces, so a
  // building with a base stays in the walk despite them. RebuildHeightsIn repeats this test; the
  // two must change together.
  const bool plainOrCliff = !hasBase || (type->dwFlags & kCliffPieceTypeFlag) != 0;
  return !(plainOrCliff && (type->dwFlags & kEditorWalkSkipMask) != 0);
}

// remove_if keeps the order of the entities that stay. That matters: where two footprints overlap,
// the flat height written last is the one that remains.
void CEditorMap::WalkEntities(std::vector<SEntity*>& out) {
  out.clear();
  IEditorMapSite* site = g_pEditorMapSite;
  if (site == nullptr) return;
  site->CollectEntities(*this, out);
  out.erase(std::remove_if(out.begin(), out.end(), [site](const SEntity* e) { return !WalkTakes(e, site); }),
            out.end());
}

// ---------------------------------------------------------------- heights

int CEditorMap::RebuildHeights(bool recalcCells, const CellRect* rect, const float* previousHeights) {
  // Until the final sum the vertices hold the base layer alone, and footprints are flattened in
  // it. FlattenUnderFootprint averages m_BaseHeights, not the vertices, so its result does not
  // depend on what was flattened before.
  const DWORD count = m_dwVertexCount;
  IEditorMapSite* site = g_pEditorMapSite;
  // The bounded rebuild's knowledge of the types lasts until the next whole
  // rebuild (a placed entity or a changed type comes with one).
  ForgetFootprintExtents();
  // The walk only lists the entities; the layers are read after it.
  WalkEntities(m_WalkBuffer);
  const bool levels = m_pVertexValues != nullptr && m_dwVertexValueCount >= count;
  if (m_WalkBuffer.empty()) {
    // No entity flattens or lifts anything: the offset and level layers
    // stay 0 and every vertex is summed in one pass, with the same terms.
    std::fill(m_BaseOffsets.begin(), m_BaseOffsets.end(), 0.0f);
    std::fill(m_BaseLevels.begin(), m_BaseLevels.end(), 0.0f);
    const float* base = m_BaseHeights.data();
    const float* cliff = m_CliffHeights.data();
    for (DWORD i = 0; i < count; ++i) {
      // The added zeros stand for the offset and level terms: they turn a -0.0 into 0.0 just as
      // the sum in the other branch does.
      m_pVertices[i].fHeight = base[i] + 0.0f + cliff[i] + 0.0f;
      if (levels) m_pVertexValues[i] = cliff[i] + 0.0f;
    }
  } else {
    std::fill(m_BaseOffsets.begin(), m_BaseOffsets.end(), 0.0f);
    std::fill(m_BaseLevels.begin(), m_BaseLevels.end(), 0.0f);
    for (DWORD i = 0; i < count; ++i) m_pVertices[i].fHeight = m_BaseHeights[i];
    for (SEntity* entity : m_WalkBuffer) {
      if (CEntityAreaBox* box = site->GetShapePlacement(entity)) {
        // Shape centres count in half cells, so 7 means 3.5 cells. A shape only gets its height
        // and flattens nothing.
        box->fpCenter.z = GetLayeredGroundHeight(box->fpCenter.x * 0.5f, box->fpCenter.y * 0.5f);
        continue;
      }
      const SEntityType* type = entity->pType;
      const int direction = site->GetDirectionIndex(entity);
      float ground;
      if (site->HasBuildingBase(type))
        ground = site->ApplyBuildingBase(*this, entity, entity->spPos.x, entity->spPos.y, direction, entity->fpPos.z);
      else
        ground = FlattenUnderFootprint(type, entity->spPos.x, entity->spPos.y, direction);
      const SEditorEntityProps props = site->GetEditorProperties(entity);
      // An entity with kEditorEntityKeepsHeight stays where it is, though its footprint has been
      // flattened all the same. The others stand on the ground plus their offset: 4 and 0.5 give
      // 4.5.
      if ((props.dwFlags & kEditorEntityKeepsHeight) == 0) site->SetEntityHeight(entity, ground + props.fHeightOffset);
    }
    for (DWORD i = 0; i < count; ++i) {
      // Cliffs are added after the flattening, so they keep their shape under a footprint.
      // RebuildHeightsIn adds in the same order, because another order could round differently.
      m_pVertices[i].fHeight = m_pVertices[i].fHeight + m_BaseOffsets[i] + m_CliffHeights[i] + m_BaseLevels[i];
      if (levels) m_pVertexValues[i] = m_CliffHeights[i] + m_BaseLevels[i];
    }
  }

  if (recalcCells) {
    // Old heights win over a rectangle; with neither, the whole map is done. This has to come
    // before the lights, which take their height from the cell averages; with recalcCells false
    // they use the averages as they stand.
    if (previousHeights != nullptr) {
      RecalcChangedCells(previousHeights);
    } else if (rect != nullptr) {
      RecalcMapCellsIn(*this, SMapCellRect{rect->left, rect->top, rect->right, rect->bottom});
    } else {
      RecalcAllCells();
    }
  }

  const int lights = PlaceStaticLights();
  MarkChanged();
  return lights;
}

// Each height is worked out anew from the cell average and two stored floats, not added to the old
// height, so repeated calls do not make a light drift. Returns the number of lights, 0 without
// stored chunks.
int CEditorMap::PlaceStaticLights() {
  if (m_pStoredChunks == nullptr) return 0;
  for (MapLight& light : m_pStoredChunks->lights) {
    LONG column = static_cast<LONG>(light.afPos[0]);
    // Rows run along negative z: z = -5.7 is cut to -5 and gives row 5. The clamp below gives a
    // light beyond the edge the height of the nearest edge cell.
    LONG row = -static_cast<LONG>(light.afPos[2]);
    column = std::clamp<LONG>(column, 0, m_iWidth - 1);
    row = std::clamp<LONG>(row, 0, m_iHeight - 1);
    light.afPos[1] = GetCellSummary(column, row)->fAvgHeight + std::bit_cast<float>(light.adwStored[0]) +
                     std::bit_cast<float>(light.adwStored[1]);
  }
  return static_cast<int>(m_pStoredChunks->lights.size());
}

// Asks the site once per type and keeps the answer, since many entities can share a type. The
// answers belong to one site, so another site empties the store first. The site must not be null.
bool CEditorMap::TypeHasBase(IEditorMapSite* site, const SEntityType* type) {
  if (site != m_pExtentSite) {
    ForgetFootprintExtents();
    m_pExtentSite = site;
  }
  for (const auto& [known, hasBase] : m_TypeBases)
    if (known == type) return hasBase;
  const bool hasBase = site->HasBuildingBase(type);
  m_TypeBases.emplace_back(type, hasBase);
  return hasBase;
}

// Finds the box around a type's footprint offsets for one direction and keeps it. Offsets (0, 0),
// (1, 0) and (1, -1) give dx 0 to 1 and dy -1 to 0. The reference points into a list that the next
// call may grow, so use it before asking again.
const CEditorMap::SFootprintExtent& CEditorMap::FootprintExtent(IEditorMapSite* site, const SEntityType* type,
                                                                 int direction) {
  if (site != m_pExtentSite) {
    ForgetFootprintExtents();
    m_pExtentSite = site;
  }
  for (const SFootprintExtent& extent : m_FootprintExtents)
    if (extent.type == type && extent.direction == direction) return extent;
  // The upper bounds start below the lower ones: a type without footprint cells is kept as an
  // empty box, with any false, and is not asked for again.
  SFootprintExtent extent{type, direction, false, 0, 0, -1, -1};
  m_FootprintBuffer.clear();
  if (type != nullptr) site->GetFootprint(type, direction, m_FootprintBuffer);
  for (const CellPos& offset : m_FootprintBuffer) {
    if (!extent.any) {
      extent = {type, direction, true, offset.x, offset.y, offset.x, offset.y};
      continue;
    }
    extent.dx0 = std::min<LONG>(extent.dx0, offset.x);
    extent.dy0 = std::min<LONG>(extent.dy0, offset.y);
    extent.dx1 = std::max<LONG>(extent.dx1, offset.x);
    extent.dy1 = std::max<LONG>(extent.dy1, offset.y);
  }
  m_FootprintExtents.push_back(extent);
  return m_FootprintExtents.back();
}

// Matches a whole rebuild as long as only base or cliff heights at the given cells' corners
// changed since the last one. It notes what each entity reads and writes, widens the region to the
// footprints affected, then rebuilds that region alone.
int CEditorMap::RebuildHeightsIn(const CellRect& cells) {
  const DWORD count = m_dwVertexCount;
  // The vertices whose layers changed: the corners of the cells.
  const SVertexBox changed{std::max<LONG>(cells.left, 0), std::max<LONG>(cells.top, 0),
                           std::min<LONG>(cells.right + 1, m_iWidth), std::min<LONG>(cells.bottom + 1, m_iHeight)};
  // Both ends of a box count: cells 3 to 5 have vertices 3 to 6, which in turn belong to cells 2
  // to 6. A box that misses the map is left to the whole rebuild.
  if (changed.Empty() || m_iWidth <= 0 || m_iHeight <= 0) return RebuildHeights(true, &cells, nullptr);
  if (m_BaseHeights.size() < count || m_CliffHeights.size() < count || m_BaseOffsets.size() < count ||
      m_BaseLevels.size() < count)
    return RebuildHeights(true, &cells, nullptr);
  // The cells of those vertices.
  const CellRect box{std::max<LONG>(changed.x0 - 1, 0), std::max<LONG>(changed.y0 - 1, 0),
                     std::min<LONG>(changed.x1, m_iWidth - 1), std::min<LONG>(changed.y1, m_iHeight - 1)};
  IEditorMapSite* site = g_pEditorMapSite;
  // Grows by each footprint that meets the change, because a footprint's flat height is one
  // average: a change at one corner moves all its vertices.
  SVertexBox region = changed;
  m_ReachBuffer.clear();
  if (site != nullptr) {
    m_WalkBuffer.clear();
    site->CollectEntities(*this, m_WalkBuffer);
    for (SEntity* entity : m_WalkBuffer) {
      // The walk's choice (WalkTakes) with the type's base asked once.
      if (entity == nullptr || entity->Id.kind < 1 || entity->Id.kind > 4 || entity->pType == nullptr) continue;
      const SEntityType* type = entity->pType;
      // The whole rebuild that a base leads to refills m_WalkBuffer, the very list this loop runs
      // over, so the loop must end there, as the return below makes it.
      const bool hasBase = TypeHasBase(site, type);
      if ((!hasBase || (type->dwFlags & kCliffPieceTypeFlag) != 0) && (type->dwFlags & kEditorWalkSkipMask) != 0)
        continue;
      // What a building base writes is the site's own: the whole map then.
      if (hasBase) return RebuildHeights(true, &box, nullptr);
      SEntityReach reach{entity, site->GetShapePlacement(entity), {0, 0, -1, -1}, {0, 0, -1, -1}};
      if (reach.shape != nullptr) {
        // The bilinear ground at the piece's centre.
        const float x = reach.shape->fpCenter.x * 0.5f;
        const float y = reach.shape->fpCenter.y * 0.5f;
        const LONG i = XxxFloatToIntDown(x);
        const LONG j = XxxFloatToIntDown(y);
        // These are the four vertices GetLayeredGroundHeight will blend, clamped the same way. If
        // the two differed, a shape could miss a change beneath it.
        reach.reads = {std::clamp<LONG>(i, 0, m_iWidth), std::clamp<LONG>(j, 0, m_iHeight),
                       std::clamp<LONG>(i + 1, 0, m_iWidth), std::clamp<LONG>(j + 1, 0, m_iHeight)};
      } else {
        const LONG column = entity->spPos.x;
        const LONG row = entity->spPos.y;
        // With no footprint cell on the map the ground is the placement
        // vertex's.
        const LONG px = std::clamp<LONG>(column, 0, m_iWidth);
        const LONG py = std::clamp<LONG>(row, 0, m_iHeight);
        const SFootprintExtent& extent = FootprintExtent(site, type, site->GetDirectionIndex(entity));
        // The footprint's cells are clipped to the map, then one is added for their far corners:
        // column 10 with offsets -1 to 1 covers cells 9 to 11 and vertices 9 to 12.
        const SVertexBox footprint{std::max<LONG>(column + extent.dx0, 0), std::max<LONG>(row + extent.dy0, 0),
                                   std::min<LONG>(column + extent.dx1, m_iWidth - 1) + 1,
                                   std::min<LONG>(row + extent.dy1, m_iHeight - 1) + 1};
        reach.reads = {px, py, px, py};
        if (extent.any && footprint.x0 < footprint.x1 && footprint.y0 < footprint.y1) {
          reach.reads = {std::min(px, footprint.x0), std::min(py, footprint.y0), std::max(px, footprint.x1),
                         std::max(py, footprint.y1)};
          if ((type->dwFlags & kEditorTypeFlatBase) == 0) reach.writes = footprint;
        }
      }
      if (!reach.reads.Meets(changed) && !reach.writes.Meets(changed)) {
        // Kept for the second look: it may still write into the region.
        if (!reach.writes.Empty()) m_ReachBuffer.push_back(reach);
        continue;
      }
      if (!reach.writes.Empty()) {
        region.x0 = std::min(region.x0, reach.writes.x0);
        region.y0 = std::min(region.y0, reach.writes.y0);
        region.x1 = std::max(region.x1, reach.writes.x1);
        region.y1 = std::max(region.y1, reach.writes.y1);
      }
      m_ReachBuffer.push_back(reach);
    }
  }

  // The region's vertices from the base layer, then every entity that
  // writes into it or reads the changed layers, in slot order, writing
  // only inside the region (outside it every footprint's value is as it
  // was: its layers did not change).
  const LONG vrow = m_iWidth + 1;
  const bool levels = m_pVertexValues != nullptr && m_dwVertexValueCount >= count;
  for (LONG y = region.y0; y <= region.y1; ++y) {
    const std::size_t at = static_cast<std::size_t>(region.x0) + static_cast<std::size_t>(y) * vrow;
    const std::size_t n = static_cast<std::size_t>(region.x1 - region.x0 + 1);
    std::fill_n(m_BaseOffsets.begin() + static_cast<std::ptrdiff_t>(at), n, 0.0f);
    std::fill_n(m_BaseLevels.begin() + static_cast<std::ptrdiff_t>(at), n, 0.0f);
    for (std::size_t i = at; i < at + n; ++i) m_pVertices[i].fHeight = m_BaseHeights[i];
  }
  for (const SEntityReach& reach : m_ReachBuffer) {
    const bool reads = reach.reads.Meets(changed);
    // An entity kept for the second look counts only if the region has grown into its footprint.
    // It must then run again, since resetting the region wiped its flat height there.
    if (!reads && !reach.writes.Meets(region)) continue;
    SEntity* entity = reach.entity;
    if (reach.shape != nullptr) {
      reach.shape->fpCenter.z = GetLayeredGroundHeight(reach.shape->fpCenter.x * 0.5f, reach.shape->fpCenter.y * 0.5f);
      continue;
    }
    // The average still covers the whole footprint; only the writing is held to the region. A
    // vertex outside was not reset and may carry the flat height of a later entity, which an
    // unclipped write would destroy.
    const float ground =
        FlattenClipped(entity->pType, entity->spPos.x, entity->spPos.y, site->GetDirectionIndex(entity), &region);
    const SEditorEntityProps props = site->GetEditorProperties(entity);
    if ((props.dwFlags & kEditorEntityKeepsHeight) == 0) site->SetEntityHeight(entity, ground + props.fHeightOffset);
  }
  for (LONG y = region.y0; y <= region.y1; ++y) {
    const std::size_t at = static_cast<std::size_t>(region.x0) + static_cast<std::size_t>(y) * vrow;
    const std::size_t end = at + static_cast<std::size_t>(region.x1 - region.x0 + 1);
    for (std::size_t i = at; i < end; ++i) {
      m_pVertices[i].fHeight = m_pVertices[i].fHeight + m_BaseOffsets[i] + m_CliffHeights[i] + m_BaseLevels[i];
      if (levels) m_pVertexValues[i] = m_CliffHeights[i] + m_BaseLevels[i];
    }
  }

  // The cells of the given box and those with a corner in the region.
  const SMapCellRect recalc{std::max<LONG>(std::min(box.left, region.x0 - 1), 0),
                            std::max<LONG>(std::min(box.top, region.y0 - 1), 0),
                            std::min<LONG>(std::max(box.right, region.x1), m_iWidth - 1),
                            std::min<LONG>(std::max(box.bottom, region.y1), m_iHeight - 1)};
  // A vertex belongs to the cells on both sides of it, hence the extra cell at the left and top:
  // region vertices 9 to 12 touch cells 8 to 12.
  RecalcMapCellsIn(*this, recalc);
  const int lights = PlaceStaticLights();
  MarkChanged();
  return lights;
}

float CEditorMap::FlattenUnderFootprint(const SEntityType* type, LONG column, LONG row, int direction) {
  return FlattenClipped(type, column, row, direction, nullptr);
}

float CEditorMap::FlattenClipped(const SEntityType* type, LONG column, LONG row, int direction,
                                 const SVertexBox* clip) {
  // Corners are summed cell by cell, so a shared one counts twice: two cells side by side give 8
  // readings from 6 vertices. Base and cliff are summed apart because only the base gets levelled.
  // Cells off the map are left out of both the average and the writing.
  m_FootprintBuffer.clear();
  if (g_pEditorMapSite != nullptr && type != nullptr) g_pEditorMapSite->GetFootprint(type, direction, m_FootprintBuffer);
  const LONG vrow = m_iWidth + 1;
  float base = 0.0f;
  float cliff = 0.0f;
  int cells = 0;
  for (const CellPos& offset : m_FootprintBuffer) {
    const LONG x = column + offset.x;
    const LONG y = row + offset.y;
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) continue;
    const LONG at = x + y * vrow;
    for (LONG v : {at, at + 1, at + vrow, at + vrow + 1}) {
      base += m_BaseHeights[static_cast<std::size_t>(v)];
      cliff += m_CliffHeights[static_cast<std::size_t>(v)];
    }
    ++cells;
  }
  if (cells == 0) {
    // Nothing to flatten: the ground as it is at the placement vertex.
    const LONG x = std::clamp<LONG>(column, 0, m_iWidth);
    const LONG y = std::clamp<LONG>(row, 0, m_iHeight);
    return GetVertexGroundHeight(static_cast<DWORD>(x + y * vrow));
  }
  // At least one cell was counted here, so the division is sound, and type is not null, since a
  // null type leaves the footprint empty and returns above.
  const float corners = static_cast<float>(4 * cells);
  if ((type->dwFlags & kEditorTypeFlatBase) == 0) {
    // For one cell with base corners 1, 1, 3, 3 and a cliff height of 2 at each, the vertices
    // become 8 / 4 = 2. The returned ground is 16 / 4 = 4, which the vertices reach once the cliff
    // layer is added.
    const float flat = base / corners;
    for (const CellPos& offset : m_FootprintBuffer) {
      const LONG x = column + offset.x;
      const LONG y = row + offset.y;
      if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) continue;
      const LONG at = x + y * vrow;
      if (clip == nullptr) {
        for (LONG v : {at, at + 1, at + vrow, at + vrow + 1}) m_pVertices[v].fHeight = flat;
        continue;
      }
      for (LONG cy = y; cy <= y + 1; ++cy)
        for (LONG cx = x; cx <= x + 1; ++cx)
          if (clip->Holds(cx, cy)) m_pVertices[cx + cy * vrow].fHeight = flat;
    }
  }
  return (base + cliff) / corners;
}

float CEditorMap::GetLayeredGroundHeight(float x, float y) const {
  const LONG i = XxxFloatToIntDown(x);
  const LONG j = XxxFloatToIntDown(y);
  const float fx = x - static_cast<float>(i);
  const float fy = y - static_cast<float>(j);
  const LONG row = m_iWidth + 1;
  auto v = [&](LONG c, LONG r) {
    c = std::clamp<LONG>(c, 0, m_iWidth);
    r = std::clamp<LONG>(r, 0, m_iHeight);
    return GetVertexGroundHeight(static_cast<DWORD>(c + r * row));
  };
  return (1.0f - fy) * (1.0f - fx) * v(i, j) + fy * (1.0f - fx) * v(i, j + 1) + (1.0f - fy) * fx * v(i + 1, j) +
         fy * fx * v(i + 1, j + 1);
}

// Leaves out offsets, levels and flattening, so it can be asked in the middle of a rebuild.
// ResetLayers gives both layers the same size, so one test serves for both; an index past the end
// gives 0.
float CEditorMap::GetVertexGroundHeight(DWORD vertex) const {
  if (vertex >= m_BaseHeights.size()) return 0.0f;
  return m_BaseHeights[vertex] + m_CliffHeights[vertex];
}

// The edges are cell numbers with both ends included: on a map 64 cells wide, x is held within 2
// and 62.
void CEditorMap::ClampBoundaries() {
  m_PlayRect.x0 = std::max<LONG>(m_PlayRect.x0, 2);
  m_PlayRect.y0 = std::max<LONG>(m_PlayRect.y0, 2);
  m_PlayRect.x1 = std::min<LONG>(m_PlayRect.x1, m_iWidth - 2);
  m_PlayRect.y1 = std::min<LONG>(m_PlayRect.y1, m_iHeight - 2);
}

void CEditorMap::RegisterWithCliffPlacement() {
  if (ICliffPlacement* placement = GetCliffPlacement()) placement->RegisterMap(*this);
}

// ---------------------------------------------------------------- frame

void CEditorMap::ApplyEdgeFrame() {
  if ((m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) != 0 || m_pVertexColors == nullptr) return;
  const LONG columns = m_iWidth + 1;
  const LONG rows = m_iHeight + 1;
  auto at = [&](LONG c, LONG r) -> SMapVertexColor& { return m_pVertexColors[c + r * columns]; };
  for (LONG c = 0; c < columns; ++c)
    for (LONG k = 0; k < 4 && k < rows; ++k)
      for (LONG r : {k, rows - 1 - k}) {
        SMapVertexColor& color = at(c, r);
        color.dwColor = kEditorFrameColor;
        color.ucIntensity = kEditorFrameIntensity;
        color.ucBlend = kFrameBlend[k];
      }
  for (LONG r = 0; r < rows; ++r)
    for (LONG k = 0; k < 4 && k < columns; ++k)
      for (LONG c : {k, columns - 1 - k}) {
        SMapVertexColor& color = at(c, r);
        color.dwColor = kEditorFrameColor;
        color.ucIntensity = kEditorFrameIntensity;
        // Near the map's corners both passes meet, and the stronger blend must win: column 3, row
        // 0 has 100 from the first pass, and plain assignment would replace it with 0.
        color.ucBlend = std::max(color.ucBlend, kFrameBlend[k]);
      }
}

// Works on the array it is given, sized in vertices, which need not be the map's own. Records in
// the four outer rings are zeroed whole, not put back to an earlier colour; force does this even
// on a map flagged to have no frame.
void CEditorMap::ClearEdgeFrame(SMapVertexColor* colors, LONG columns, LONG rows, bool force) const {
  if (colors == nullptr || columns <= 0 || rows <= 0) return;
  if ((m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) != 0 && !force) return;
  const SMapVertexColor none{0, 0, 0};
  for (LONG c = 0; c < columns; ++c)
    for (LONG k = 0; k < 4 && k < rows; ++k) {
      colors[c + k * columns] = none;
      colors[c + (rows - 1 - k) * columns] = none;
    }
  for (LONG r = 0; r < rows; ++r)
    for (LONG k = 0; k < 4 && k < columns; ++k) {
      colors[k + r * columns] = none;
      colors[columns - 1 - k + r * columns] = none;
    }
}

// The mask holds a byte per cell of the rectangle, packed by the rectangle's width. With 64
// columns only 3 to 61 can stay set, and rows follow the same rule; cells off the map are cleared
// by the same test.
void CEditorMap::ClipToFrame(const CellRect& rect, BYTE* mask) const {
  if ((m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) != 0 || mask == nullptr) return;
  const LONG width = rect.right - rect.left + 1;
  if (width <= 0) return;
  for (LONG row = rect.top; row <= rect.bottom; ++row)
    for (LONG column = rect.left; column <= rect.right; ++column) {
      BYTE& m = mask[(column - rect.left) + (row - rect.top) * width];
      if (m == 0) continue;
      if (row < 3 || row >= m_iHeight - 2 || column < 3 || column >= m_iWidth - 2) m = 0;
    }
}

void CEditorMap::RenderBoundaryMask(const CellRect& source, BYTE* image, LONG pitch, LONG imageHeight,
                                    const PixelRect& target) const {
  if (image == nullptr || target.left < 0 || target.top < 0) return;
  if (target.right >= pitch || target.bottom >= imageHeight) return;
  const LONG targetWidth = target.right - target.left + 1;
  const LONG targetHeight = target.bottom - target.top + 1;
  if (targetWidth <= 0 || targetHeight <= 0) return;
  // Cells per pixel: 8 cells over 16 pixels give 0.5, so pixel 5 shows cell source.left + 2.
  const float sx = static_cast<float>(source.right - source.left + 1) / static_cast<float>(targetWidth);
  const float sy = static_cast<float>(source.bottom - source.top + 1) / static_cast<float>(targetHeight);
  for (LONG r = 0; r < targetHeight; ++r) {
    // A plain cast would turn -0.5 into 0 and show a place off the map as its first row; floor
    // gives -1.
    const LONG cellY = static_cast<LONG>(std::floor(static_cast<float>(source.top) + static_cast<float>(r) * sy));
    BYTE* line = image + static_cast<std::ptrdiff_t>(target.top + r) * pitch + target.left;
    for (LONG k = 0; k < targetWidth; ++k) {
      const LONG cellX = static_cast<LONG>(std::floor(static_cast<float>(source.left) + static_cast<float>(k) * sx));
      BYTE value;
      if (cellX < 0 || cellY < 0 || cellX >= m_iWidth || cellY >= m_iHeight)
        value = kBoundaryMaskOutside;
      else if (cellX >= m_PlayRect.x0 && cellX <= m_PlayRect.x1 && cellY >= m_PlayRect.y0 && cellY <= m_PlayRect.y1)
        value = kBoundaryMaskInside;
      else
        value = kBoundaryMaskBand;
      line[k] = value;
    }
  }
}

// ---------------------------------------------------------------- loading

void CEditorMap::CheckLegacyCliffs(DWORD fileVersion) {
  // Takes the site's unfiltered list, because WalkTakes drops cliff pieces with a skip flag and
  // those count here. One old piece is enough, so the search stops at the first.
  if (fileVersion < kScenarioVersionCurrentCliffs && g_pEditorMapSite != nullptr) {
    m_WalkBuffer.clear();
    g_pEditorMapSite->CollectEntities(*this, m_WalkBuffer);
    for (const SEntity* entity : m_WalkBuffer) {
      const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
      if (type == nullptr) continue;
      const bool legacy = (type->dwFlags & kCliffPieceTypeFlag) != 0 ||
                          std::find(std::begin(kLegacyCliffTypes), std::end(kLegacyCliffTypes),
                                    type->etiIndex.dwUniqueId) != std::end(kLegacyCliffTypes);
      if (legacy) {
        m_bLegacyCliffs = true;
        break;
      }
    }
    if (m_bLegacyCliffs) {
      // The load goes on: the user is told, the pieces stay as they are.
      SetStatusTextF(0, kLegacyCliffsText, m_szName);
      XxxLog(kLegacyCliffsText, m_szName);
    }
  }
  // Runs whatever the file's version is and whatever was found above.
  m_pFootprints->Rebuild(*this);
}

// ---------------------------------------------------------------- cells
//
// The same summaries and normals as the map's own passes, in fewer steps.
// Every float is worked out with the operations of those passes, in their
// order, so the bytes are the same.

namespace {


Vec3 NormalizeLikeMap(const Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

// The packed normal of a vertex whose triangles all face straight up.
constexpr BYTE kUpNormal[4] = {128, 255, 128, 0};

// Whether triangle t of a cell holds the corner numbered as the map's own
// normal pass numbers them.
bool TriangleHolds(BYTE flags, int t, int corner) {
  // Corners are numbered clockwise from the top left, with rows running down. MAP_CELL_DIAGONAL
  // splits the cell from corner 0 to 2, so 1 and 3 each lie in one triangle only; without it the
  // split runs from 1 to 3, and that holds for 0 and 2.
  return (flags & MAP_CELL_DIAGONAL) != 0 ? !((t == 1 && corner == 1) || (t == 0 && corner == 3))
                                          : !((t == 1 && corner == 2) || (t == 0 && corner == 0));
}

BYTE SlopeOf(float high, float low, float* lastRise, BYTE* lastSlope) {
  // The slope is the angle of the rise over one cell, in whole degrees: a rise of 2 gives 63.4,
  // stored as 63. It cannot pass 90, so it fits the byte.
  if (high == low) return 0;
  const float rise = high - low;
  // The same rise gives the same angle: the last one is kept.
  if (rise == *lastRise) return *lastSlope;
  const BYTE slope = static_cast<BYTE>(static_cast<float>(std::atan2(rise, 1.0f)) * 57.29578f);
  *lastRise = rise;
  *lastSlope = slope;
  return slope;
}

}  // namespace

void CEditorMap::RecalcAllCells() {
  // Works in three passes: triangle normals per cell, packed normals per vertex, then averages,
  // extremes and slopes per cell. The first must be complete before the second, since a vertex
  // draws on two rows of cells. Without cell records only the last pass runs.
  const LONG w = m_iWidth, h = m_iHeight;
  if (m_pVertices == nullptr || m_pCellSummaries == nullptr || w <= 0 || h <= 0) {
    m_bChanged = 1;
    return;
  }
  const LONG row = w + 1;
  if (m_pCells != nullptr) {
    const std::size_t cellCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Old contents survive between calls, and a cell facing up writes no normals. Its entry in
    // m_CellNormals may therefore be stale and must not be read before kCellFacesUp is tested.
    m_CellKinds.resize(cellCount);
    m_CellNormals.resize(cellCount);
    for (LONG y = 0; y < h; ++y) {
      const SMapVertex* v = m_pVertices + y * row;
      const SMapCellRecord* cells = m_pCells + y * w;
      BYTE* kinds = m_CellKinds.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      SCellNormals* out = m_CellNormals.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      for (LONG x = 0; x < w; ++x, ++v) {
        const BYTE flags = cells[x].ucFlags;
        const BYTE kind = static_cast<BYTE>(flags & (MAP_CELL_DIAGONAL | MAP_CELL_FLAT));
        if ((flags & (MAP_CELL_FLAT | MAP_CELL_FIXED_DIAGONAL)) != 0) {
          kinds[x] = static_cast<BYTE>(kind | kCellFacesUp);
          continue;
        }
        const float h00 = v[0].fHeight, h10 = v[1].fHeight, h01 = v[row].fHeight, h11 = v[row + 1].fHeight;
        // These are the height steps along the four edges; with 1 for y, two of them make a
        // triangle's normal. With h00 = 1, the rest 0 and the diagonal flag set, a = 1 and b = 0
        // give (1, 1, 0), scaled to about (0.71, 0.71, 0).
        const float a = h00 - h10, b = h11 - h10, d = h01 - h11, e = h01 - h00;
        if (a == 0.0f && b == 0.0f && d == 0.0f && e == 0.0f) {
          kinds[x] = static_cast<BYTE>(kind | kCellFacesUp);
          continue;
        }
        kinds[x] = kind;
        SCellNormals& c = out[x];
        if ((flags & MAP_CELL_DIAGONAL) != 0) {
          c.n[0] = NormalizeLikeMap(Vec3{a, 1.0f, b});
          c.n[1] = NormalizeLikeMap(Vec3{d, 1.0f, e});
        } else {
          c.n[0] = NormalizeLikeMap(Vec3{d, 1.0f, b});
          c.n[1] = NormalizeLikeMap(Vec3{a, 1.0f, e});
        }
      }
    }
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const BYTE* kinds = m_CellKinds.data();
    for (LONG vy = 0; vy <= h; ++vy)
      for (LONG vx = 0; vx <= w; ++vx) {
        // The cells around the vertex in the map's order, with the vertex's
        // corner number in each; -1 off the map.
        const LONG around[4] = {vy > 0 && vx > 0 ? (vx - 1) + (vy - 1) * w : -1, vy > 0 && vx < w ? vx + (vy - 1) * w : -1,
                                vy < h && vx > 0 ? (vx - 1) + vy * w : -1, vy < h && vx < w ? vx + vy * w : -1};
        BYTE* packed = m_pVertices[vx + vy * row].aNormal;
        bool allUp = true, level = false;
        for (const LONG i : around) {
          if (i < 0) continue;
          allUp = allUp && (kinds[i] & kCellFacesUp) != 0;
          level = level || (kinds[i] & MAP_CELL_FLAT) != 0;
        }
        // Every contribution (0, 1, 0), or a flat cell beside it: the
        // average and both normalisations give (0, 1, 0) exactly.
        if (allUp || level) {
          std::memcpy(packed, kUpNormal, sizeof(kUpNormal));
          continue;
        }
        // Follows the order of around: the vertex is the bottom right corner, 2, of the cell above
        // left, and the top left corner, 0, of the one below right.
        constexpr int kCorner[4] = {2, 3, 1, 0};
        Vec3 sum{0.0f, 0.0f, 0.0f};
        int count = 0;
        for (int i = 0; i < 4; ++i) {
          if (around[i] < 0) continue;
          const BYTE kind = kinds[around[i]];
          for (int t = 0; t < 2; ++t) {
            // Each triangle counts once in the average, so a cell can weigh double. An inner
            // vertex whose four cells are split the same way gets six: two cells give both
            // triangles, two give one.
            if (!TriangleHolds(kind, t, kCorner[i])) continue;
            const Vec3& n = (kind & kCellFacesUp) != 0 ? up : m_CellNormals[static_cast<std::size_t>(around[i])].n[t];
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
            ++count;
          }
        }
        Vec3 n{0.0f, 0.0f, 0.0f};
        if (count != 0) {
          const float k = static_cast<float>(count);
          n = NormalizeLikeMap({sum.x / k, sum.y / k, sum.z / k});
        }
        PackNormal(NormalizeLikeMap(n), packed);
      }
  }
  // SlopeOf looks up only rises above 0, so -1 cannot match before a first angle has been stored.
  float lastRise = -1.0f;
  BYTE lastSlope = 0;
  for (LONG y = 0; y < h; ++y) {
    const SMapVertex* v = m_pVertices + y * row;
    SMapCellSummary* summary = m_pCellSummaries + y * w;
    for (LONG x = 0; x < w; ++x, ++v) {
      const float c[4] = {v[0].fHeight, v[1].fHeight, v[row].fHeight, v[row + 1].fHeight};
      float low = c[0], high = c[0];
      for (float f : c) {
        low = f < low ? f : low;
        high = f > high ? f : high;
      }
      summary[x].fAvgHeight = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
      // The extremes are only widened here, not reset, so they still cover heights from before
      // this call.
      if (low < m_fLowestHeight) m_fLowestHeight = low;
      if (high > m_fHighestHeight) m_fHighestHeight = high;
      summary[x].ucSlope = SlopeOf(high, low, &lastRise, &lastSlope);
    }
  }
  m_bChanged = 1;
}

// previousHeights needs a float per vertex in the vertices' own order. One moved inner vertex
// brings in the four cells around it.
void CEditorMap::RecalcChangedCells(const float* previousHeights) {
  const LONG w = m_iWidth, h = m_iHeight, row = w + 1;
  if (m_pVertices == nullptr || previousHeights == nullptr || w <= 0 || h <= 0) return;
  // Which vertices moved, and per vertex row whether any did.
  const std::size_t vertices = static_cast<std::size_t>(row) * static_cast<std::size_t>(h + 1);
  // One buffer holds two tables, a byte per vertex and then a byte per vertex row: 4225 + 65 for
  // 64 by 64 cells. The second lets whole rows of cells be skipped.
  m_VertexMoved.resize(vertices + static_cast<std::size_t>(h + 1));
  BYTE* moved = m_VertexMoved.data();
  BYTE* rowMoved = moved + vertices;
  for (LONG y = 0; y <= h; ++y) {
    BYTE any = 0;
    const SMapVertex* v = m_pVertices + y * row;
    const float* before = previousHeights + y * row;
    BYTE* m = moved + y * row;
    for (LONG x = 0; x < row; ++x) {
      // A comparison with a NaN fails: such a corner counts as changed.
      const BYTE changed = !(v[x].fHeight == before[x]) ? 1 : 0;
      m[x] = changed;
      any |= changed;
    }
    rowMoved[y] = any;
  }
  for (LONG y = 0; y < h; ++y) {
    if (rowMoved[y] == 0 && rowMoved[y + 1] == 0) continue;
    const BYTE* top = moved + y * row;
    const BYTE* bottom = top + row;
    for (LONG x = 0; x < w; ++x)
      if ((top[x] | top[x + 1] | bottom[x] | bottom[x + 1]) != 0)
        RecalcCell(GetVertex(x, y), &GetCellSummary(x, y)->fAvgHeight, x, y);
  }
}
