/*
 * Draws the editor's minimap into three pixel layers of one size: entities, markers and the
 * terrain overlay. Each entity pass collects the map's entities anew through the site, filters
 * them by type and projects the survivors onto a layer. DrawEntityLayer clears and smooths the
 * entity layer, and DrawClassLayer then adds to it without clearing, so it has to come second. In
 * the same way DrawSpecialObjects clears the marker layer before DrawMarkers adds to it.
 * DrawMarkers works from the records RebuildMarkers last made, while the overlay is computed per
 * pixel from the cell summaries.
 */
#include "editor/data/EditorMinimap.h"

#include <algorithm>
#include <cmath>

#include "core/system/FloatRounding.h"
#include "editor/data/EditorMap.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// These bits belong to different words: the first two are read from the type's dwFlags2,
// kMinimapNeverDrawn from the type's dwFlags, and kEntityOffMinimap from the entity's own
// dwFlags2. The last two are tested in DrawClassLayer alone; the other passes ignore them.
constexpr DWORD kMinimapShown = 0x01;
constexpr DWORD kMinimapOwnerColor = 0x02;
constexpr DWORD kMinimapNeverDrawn = 0x400000;
constexpr DWORD kEntityOffMinimap = 0x80000000u;

// The entity's place on the minimap in cells: its centre plus its type's
// minimap offset.
void MinimapPlace(const SEntity* entity, float* x, float* y) {
  // Elements 1 and 2 of the offset shift x and y; element 0 is not used here. An entity without a
  // type keeps its bare centre.
  const float* offset = entity->pType != nullptr ? entity->pType->VisualObject.afCorrect : nullptr;
  *x = entity->fpCenterPos.x + (offset != nullptr ? offset[1] : 0.0f);
  *y = entity->fpCenterPos.y + (offset != nullptr ? offset[2] : 0.0f);
}

// Blits a picture of the image source onto the layer at the rectangle;
// false when there is no such picture.
bool BlitPicture(const SMinimapLayer& layer, const SMinimapRect& rect, LONG image, DWORD color) {
  IMinimapImageSource* source = GetMinimapImageSource();
  SMinimapTexels texels;
  // Image 0 means no picture. On false nothing has been drawn or left locked, so the caller can
  // still draw something else in the rectangle.
  if (image == 0 || source == nullptr || !source->LockImage(image, &texels)) return false;
  MinimapBlit(layer, rect, &texels, color);
  source->UnlockImage(image);
  return true;
}

// While no test is set, the overlay treats only the map's border cells as blocked. The context is
// handed back to the test as it was given, so it must stay valid as long as the test uses it.
PFNEDITORCELLBLOCKED g_pCellBlocked = nullptr;
void* g_pCellBlockedContext = nullptr;

}  // namespace

void SetEditorCellBlockedTest(PFNEDITORCELLBLOCKED test, void* context) {
  g_pCellBlocked = test;
  g_pCellBlockedContext = context;
}

// This value shares the types out among the passes: the entity kind goes to DrawEntityLayer, no
// picture to DrawClassLayer, the marker kind to the marker records, and the remaining kinds of
// special types to DrawSpecialObjects.
int GetEditorMinimapPictureKind(const SEntityType& type) {
  return type.OnHarvestShell ? static_cast<int>(type.OnHarvestShell->cResourceType) : kEditorMinimapNoPicture;
}

// Negative sizes become 0, which gives empty layers. The map is held by reference and must outlive
// this object; the projection is built from the map's size at this moment.
CEditorMinimapLayers::CEditorMinimapLayers(CEditorMap& map, LONG width, LONG height)
    : m_Map(map), m_iWidth(std::max<LONG>(width, 0)), m_iHeight(std::max<LONG>(height, 0)) {
  const std::size_t pixels = static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight);
  m_Entities.assign(pixels, 0);
  m_Markers.assign(pixels, 0);
  m_Overlay.assign(pixels, 0);
  BuildMinimapProjection(&map, {0, 0, map.m_iWidth, map.m_iHeight}, {0, 0, m_iWidth, m_iHeight}, &m_Projection);
}

DWORD CEditorMinimapLayers::ColorOf(const SEntity* entity, const SEntityType& type) const {
  // An owner beyond the player slots gives 0, which the callers turn into opaque black by adding
  // the alpha bits.
  if ((type.dwFlags2 & kMinimapOwnerColor) != 0)
    return entity->Owner < kPlayerSlotCount ? g_aPlayerRecords[entity->Owner].dwDisplayColor : 0;
  return type.dwMinimapColor;
}

// All passes share m_Walk, so it must not be refilled inside a loop over it. Without a site it
// stays empty and the passes find no entities.
void CEditorMinimapLayers::CollectEntities() {
  m_Walk.clear();
  if (IEditorMapSite* site = GetEditorMapSite()) site->CollectEntities(m_Map, m_Walk);
}

void CEditorMinimapLayers::DrawEntity(std::vector<DWORD>& layer, const SEntity* entity, DWORD color, bool usePicture) {
  float x = 0.0f, y = 0.0f;
  MinimapPlace(entity, &x, &y);
  const SMinimapLayer target = {layer.data(), m_iWidth, m_iHeight};
  const SMinimapRect rect = MinimapEntityRect(m_Projection, 0.0f, 0.0f, x, y, true);
  // A type whose picture is missing or can't be locked still shows, as a blit without texels in
  // the same rectangle.
  if (usePicture && entity->pType != nullptr && BlitPicture(target, rect, entity->pType->iMinimapImage, color)) return;
  MinimapBlit(target, rect, nullptr, color);
}

void CEditorMinimapLayers::DrawEntityLayer(DWORD flags) {
  // A call that asks for neither kind returns with the dirty mark still set, so the redraw stays
  // due for the next call that does.
  if ((flags & (kEditorMinimapEntities | kEditorMinimapCliffs)) == 0 || !m_bDirty) return;
  std::fill(m_Entities.begin(), m_Entities.end(), 0u);
  CollectEntities();
  for (const SEntity* entity : m_Walk) {
    const SEntityType* type = entity->pType;
    if (type == nullptr) continue;
    if ((type->dwFlags & kEditorTypeCliffElement) != 0) {
      if ((flags & kEditorMinimapCliffs) == 0) continue;
      float x = 0.0f, y = 0.0f;
      MinimapPlace(entity, &x, &y);
      const LONG cx = static_cast<LONG>(std::floor(x));
      const LONG cy = static_cast<LONG>(std::floor(y));
      // The bounds are checked before GetCell is called. A cliff element whose place is off the
      // map skips the hidden-cell test and is still drawn.
      if (cx >= 0 && cy >= 0 && cx < m_Map.m_iWidth && cy < m_Map.m_iHeight &&
          (m_Map.GetCell(cx, cy)->ucFlags & kEditorMinimapHiddenCell) != 0)
        continue;
      DrawEntity(m_Entities, entity, m_Map.m_dwTilesetColor | 0xFF000000u, false);
      continue;
    }
    if ((flags & kEditorMinimapEntities) == 0 || (type->dwFlags2 & kMinimapShown) == 0 ||
        GetEditorMinimapPictureKind(*type) != kEditorMinimapEntityKind)
      continue;
    DrawEntity(m_Entities, entity, ColorOf(entity, *type) | 0xFF000000u, true);
  }
  // Smoothing runs before DrawClassLayer adds its rectangles, so those keep hard edges.
  MinimapSmoothLayer({m_Entities.data(), m_iWidth, m_iHeight});
  m_bDirty = false;
}

void CEditorMinimapLayers::DrawClassLayer(DWORD flags) {
  if ((flags & (kEditorMinimapUnits1 | kEditorMinimapUnits2 | kEditorMinimapUnits3)) == 0) return;
  CollectEntities();
  for (const SEntity* entity : m_Walk) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || (type->dwFlags2 & kMinimapShown) == 0 || NEntityType::IsMinimapSpecial(*type)) continue;
    if (GetEditorMinimapPictureKind(*type) != kEditorMinimapNoPicture ||
        (type->dwFlags & kEditorTypeCliffElement) != 0)
      continue;
    if ((type->dwFlags & kMinimapNeverDrawn) != 0 || (entity->dwFlags2 & kEntityOffMinimap) != 0) continue;
    DWORD classFlag = 0;
    switch (type->cType) {
      case 1: classFlag = kEditorMinimapUnits1; break;
      case 2: classFlag = kEditorMinimapUnits2; break;
      case 3: classFlag = kEditorMinimapUnits3; break;
      default: break;
    }
    // Types of any other class leave classFlag at 0 and are dropped here too.
    if ((flags & classFlag) == 0) continue;
    if (type->cType == 3 && entity->Id.kind >= 4) continue;
    DrawEntity(m_Entities, entity, ColorOf(entity, *type) | 0xFF000000u, false);
  }
}

void CEditorMinimapLayers::DrawSpecialObjects(DWORD flags) {
  if ((flags & kEditorMinimapSpecial) == 0) return;
  std::fill(m_Markers.begin(), m_Markers.end(), 0u);
  CollectEntities();
  for (const SEntity* entity : m_Walk) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || !NEntityType::IsMinimapSpecial(*type)) continue;
    const int kind = GetEditorMinimapPictureKind(*type);
    if (kind == kEditorMinimapNoPicture || kind == kEditorMinimapMarkerKind || kind == kEditorMinimapEntityKind)
      continue;
    // Special objects take their type's colour even when the type asks for the owner's.
    DrawEntity(m_Markers, entity, type->dwMinimapColor | 0xFF000000u, true);
  }
}

namespace {

bool IsMarkerObject(const SEntity* entity) {
  const SEntityType* type = entity->pType;
  return type != nullptr && NEntityType::IsMinimapSpecial(*type) &&
         GetEditorMinimapPictureKind(*type) == kEditorMinimapMarkerKind;
}

// The rounded place of the entity on the minimap, in cells.
void RoundedPlace(const SEntity* entity, LONG* x, LONG* y) {
  float fx = 0.0f, fy = 0.0f;
  MinimapPlace(entity, &fx, &fy);
  *x = XxxFloatToInt(fx);
  *y = XxxFloatToInt(fy);
}

}  // namespace

// Each record is an inclusive box of cells, always for direction 0. An entity at (10, 20) with
// offsets from (-1, 0) to (2, 1) gives x 9 to 12 and y 20 to 21. Without a footprint the box is
// the one cell of its rounded place.
void CEditorMinimapLayers::RebuildMarkers() {
  m_MarkerRecords.clear();
  CollectEntities();
  IEditorMapSite* site = GetEditorMapSite();
  std::vector<CellPos> footprint;
  for (const SEntity* entity : m_Walk) {
    if (!IsMarkerObject(entity)) continue;
    SEditorMinimapMarker marker;
    // Emptied each round so that cells of the previous entity can't widen this box.
    footprint.clear();
    if (site != nullptr && site->GetFootprint(entity->pType, 0, footprint) && !footprint.empty()) {
      marker.x0 = marker.x1 = entity->spPos.x + footprint[0].x;
      marker.y0 = marker.y1 = entity->spPos.y + footprint[0].y;
      for (const CellPos& offset : footprint) {
        marker.x0 = std::min<LONG>(marker.x0, entity->spPos.x + offset.x);
        marker.x1 = std::max<LONG>(marker.x1, entity->spPos.x + offset.x);
        marker.y0 = std::min<LONG>(marker.y0, entity->spPos.y + offset.y);
        marker.y1 = std::max<LONG>(marker.y1, entity->spPos.y + offset.y);
      }
    } else {
      RoundedPlace(entity, &marker.x0, &marker.y0);
      marker.x1 = marker.x0;
      marker.y1 = marker.y0;
    }
    m_MarkerRecords.push_back(marker);
  }
}

void CEditorMinimapLayers::DrawMarkers(DWORD flags) {
  if ((flags & kEditorMinimapSpecial) == 0) return;
  // Flags are worked out afresh on each call: a record shows only while some marker object's
  // rounded place lies in it. One whose object has gone stays in the list undrawn until the next
  // rebuild.
  for (SEditorMinimapMarker& marker : m_MarkerRecords) marker.bFlagged = false;
  CollectEntities();
  for (const SEntity* entity : m_Walk) {
    if (!IsMarkerObject(entity)) continue;
    LONG x = 0, y = 0;
    RoundedPlace(entity, &x, &y);
    for (SEditorMinimapMarker& marker : m_MarkerRecords)
      if (marker.Contains(x, y)) marker.bFlagged = true;
  }
  const SEntityType* markerType = GetEntityTypeByUniqueId(kMinimapClusterTypeId);
  if (markerType == nullptr) return;
  const SMinimapLayer target = {m_Markers.data(), m_iWidth, m_iHeight};
  for (const SEditorMinimapMarker& marker : m_MarkerRecords) {
    if (!marker.bFlagged) continue;
    // The sum is halved as a float to keep half cells: x 9 to 12 centres on 10.5.
    const float cx = static_cast<float>(marker.x0 + marker.x1) / 2.0f;
    const float cy = static_cast<float>(marker.y0 + marker.y1) / 2.0f;
    const SMinimapRect rect = MinimapEntityRect(m_Projection, 0.0f, 0.0f, cx, cy, true);
    // The result is ignored, so without a picture the marker is simply not drawn.
    BlitPicture(target, rect, markerType->iMinimapImage, 0xFFFFFFFFu);
  }
}

void CEditorMinimapLayers::DrawTerrainOverlay(DWORD flags) {
  if ((flags & kEditorMinimapOverlay) == 0 || m_Map.m_pCellSummaries == nullptr) return;
  for (LONG py = 0; py < m_iHeight; ++py)
    for (LONG px = 0; px < m_iWidth; ++px) {
      const float mx = m_Projection.Ox() + m_Projection.Sx() * static_cast<float>(px);
      const float my = m_Projection.Oy() + m_Projection.Sy() * static_cast<float>(py);
      // Floor rather than a plain cast: -0.5 must become -1 and be skipped, not land in cell 0.
      const LONG cx = static_cast<LONG>(std::floor(mx));
      const LONG cy = static_cast<LONG>(std::floor(my));
      if (cx < 0 || cy < 0 || cx >= m_Map.m_iWidth || cy >= m_Map.m_iHeight) continue;
      DWORD& pixel = m_Overlay[static_cast<std::size_t>(px + py * m_iWidth)];
      const SMapCellSummary* summary = m_Map.GetCellSummary(cx, cy);
      // Height is tested first, so a high cell shows as high even on the border or when blocked.
      if (summary->fAvgHeight >= kEditorOverlayHighHeight) {
        pixel = kEditorOverlayHigh;
        continue;
      }
      // The two outermost cells on each side count as blocked: on a map 64 cells wide, columns 2
      // to 61 are inside.
      const bool inside = cx >= 2 && cy >= 2 && cx < m_Map.m_iWidth - 2 && cy < m_Map.m_iHeight - 2;
      const bool blocked = g_pCellBlocked != nullptr && g_pCellBlocked(g_pCellBlockedContext, m_Map, cx, cy);
      if (inside && !blocked) {
        // A slope equal to the limit is not steep. Steepness is judged only for open inside cells;
        // blocked ones get the blocked colour whatever their slope.
        if (summary->ucSlope > kEditorOverlayMaxSlope) pixel = kEditorOverlaySteep;
        continue;
      }
      pixel = kEditorOverlayBlocked;
    }
}
