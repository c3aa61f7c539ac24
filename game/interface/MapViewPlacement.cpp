// The building being placed in the map view: its site snapped to where it
// fits, its footprint cells coloured by whether they may be built on, and
// its translucent ghost.
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/PlacementSite.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/WallPlacement.h"

namespace {

// Within this squared cell distance of the first site, the second building
// of a pair may not stand.
constexpr LONG kPairedNearSquared = 400;
// The visual-set flag of types with a second model for some maps, and the
// map flags that choose it.
constexpr DWORD kVisualSetMapVariant = 0x4;
// Either flag is enough: the ghost tests the map's flags against this mask for a non-zero result.
constexpr DWORD kMapVariantFlags = 0x2 | 0x40;
constexpr DWORD kGridShapeTurned = 2;
constexpr float kTurnedAngle = -45.0f;

// An id whose two parts are both zero counts as no map; one non-zero part is enough.
bool SiteHasMap(const MapPos& pos) { return pos.eidMap.uqId != 0 || pos.eidMap.wId != 0; }

// "ui_PlaceBuildingOld", registered by the first placement check.
bool PlaceBuildingOld() {
  // Without a console the answer is false, so the new style of drawing is used. The same holds
  // when the variable can't be registered.
  if (g_pConsole == nullptr) return false;
  int index = g_pConsole->FindVariable("ui_PlaceBuildingOld");
  if (index <= 0) {
    if (XxxFailed(g_pConsole->RegisterVariable("ui_PlaceBuildingOld", "0", 0, nullptr, nullptr, &index))) return false;
    // The lookup is repeated after registering, so the value is read through the index that the
    // console itself reports. Only an index above 0 counts as found.
    index = g_pConsole->FindVariable("ui_PlaceBuildingOld");
  }
  return index > 0 && g_pConsole->GetVariableFloat(index) != 0.0f;
}

// Rounds to the nearest integer, with halves going to the even neighbour in the default rounding
// mode: 1.5 gives 2, but 2.5 also gives 2.
SHORT PlacementRoundedOffset(float v) { return static_cast<SHORT>(std::lrintf(v)); }

}  // namespace

// The type is kept as a pointer, so it must stay alive while the placement uses it. The model
// index starts again at 0 for each new building.
void CMapView::BeginPlacement(const SEntityType* type) {
  m_iMode = MAPVIEW_MARKING_TARGET;
  m_pPlacementType = type;
  m_pPairedType = nullptr;
  m_iPlacementModelIndex = 0;
}

// Shared first step of CheckPlacement and DrawPlacementGhost, so that cells and ghost come from
// the same snapped position. On false the three outputs are left unwritten.
bool CMapView::PreparePlacement(const MapPos& site, const SEntityType* type, MapPos* placed, float* centreX,
                                float* centreY) {
  const bool onShownMap = m_pShownMap != nullptr && site.eidMap.SameEntity(m_pShownMap->m_eidOwn);
  // The shown map is accepted even if its own id is all zero; any other site must name a map.
  if (type == nullptr || (!onShownMap && !SiteHasMap(site))) return false;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  PlacementOffset(type, &offsetX, &offsetY);
  MapPos pos = site;
  // The type's offset is taken off before the search and added back for the centre. The float and
  // the cell coordinates are both shifted, the latter by the rounded offset.
  pos.fp.x -= offsetX;
  pos.fp.y -= offsetY;
  pos.sp.x = static_cast<SHORT>(pos.sp.x - PlacementRoundedOffset(offsetX));
  pos.sp.y = static_cast<SHORT>(pos.sp.y - PlacementRoundedOffset(offsetY));
  const bool fog = ui::ConsoleNumber("gfx_Fogshader") != 0.0f;
  const BYTE local = static_cast<BYTE>(CPlayer::GetLocalPlayerId());
  // Wall pieces snap by the wall shape rules; other types go through the site search, which also
  // takes the fog setting.
  if ((type->dwFlags & kEntityTypeWallPiece) != 0) {
    CShapePlacement wall;
    wall.SnapMapPos(&pos, pos, local);
  } else {
    g_PlacementSite.Find(&pos, type, local, fog);
  }
  // The stored position is the snapped one without the offset. The centre adds the offset back and
  // converts cells to world units: x 40 with offset 2 gives 42 * 0.5 - 0.25 = 20.75.
  m_LastPlacementPos = pos;
  *placed = pos;
  *centreX = (pos.fp.x + offsetX) * 0.5f - 0.25f;
  *centreY = (pos.fp.y + offsetY) * 0.5f - 0.25f;
  return true;
}

// Draws the cell decals as a side effect of the check. The result is true if the cells are not to
// be checked or the type has no footprint cells, and false if no site could be prepared.
bool CMapView::CheckPlacement(const MapPos& site, const SEntityType* type, bool checkCells) {
  MapPos placed;
  float centreX = 0.0f;
  float centreY = 0.0f;
  if (!PreparePlacement(site, type, &placed, &centreX, &centreY)) return false;
  IMapViewScene& scene = Scene();
  IPlacementCells& cells = g_PlacementSite.Cells();
  const CGridShape* shape = cells.GetFootprint(type);
  const bool oldStyle = PlaceBuildingOld();
  // The old style lays one decal over the whole footprint, and the loop below then adds only the
  // cells that fail.
  if (oldStyle && shape != nullptr) {
    const float angle = static_cast<DWORD>(shape->iKind) == kGridShapeTurned ? kTurnedAngle : 0.0f;
    scene.DrawGroundDecal(centreX, centreY, static_cast<float>(shape->ucSizeX), static_cast<float>(shape->ucSizeY),
                          angle, kPlacementOldStyleColour);
  }
  bool answer = true;
  if (!checkCells || shape == nullptr || shape->pCells == nullptr) return answer;
  const bool fog = ui::ConsoleNumber("gfx_Fogshader") != 0.0f;
  const BYTE local = static_cast<BYTE>(CPlayer::GetLocalPlayerId());
  const bool paired = m_PairedSite.kind == Complexid::KIND_MAPPOS && m_pPlacementType != nullptr;
  MapPos cell = placed;
  // The loop doesn't stop at the first bad cell, since the remaining cells still need their
  // decals.
  for (int i = 0; i < shape->iNumCells; ++i) {
    if (!shape->IsOwnCellInside(i)) continue;
    cell.sp.x = static_cast<SHORT>(placed.sp.x + shape->pCells[i].x);
    cell.sp.y = static_cast<SHORT>(placed.sp.y + shape->pCells[i].y);
    const bool ok = cells.CanBuildAt(cell, type, local, fog);
    // This stays true while the cell keeps its distance from the first site. With dx 12 and dy 16
    // the sum is 144 + 256 = 400, which is still too close; dx 20 and dy 1 give 401 and pass.
    // Another map or level is not restricted.
    bool near = true;
    if (paired) {
      const MapPos& first = m_PairedSite.mpPos;
      const LONG dx = cell.sp.x - first.sp.x;
      const LONG dy = cell.sp.y - first.sp.y;
      if (first.eidMap.SameEntity(cell.eidMap) && first.sp.level == cell.sp.level &&
          dx * dx + dy * dy <= kPairedNearSquared)
        near = false;
    }
    const bool valid = ok && near;
    if (!valid) answer = false;
    if (oldStyle && valid) continue;
    scene.DrawGroundDecal(static_cast<float>(cell.sp.x) * 0.5f, static_cast<float>(cell.sp.y) * 0.5f, 1.0f, 1.0f,
                          0.0f, valid ? kPlacementValidColour : kPlacementInvalidColour);
  }
  return answer;
}

void CMapView::DrawPlacementGhost(const MapPos& site, const SEntityType* type, bool atCursor) {
  (void)atCursor;  // the paired site comes as the site itself
  MapPos placed;
  float centreX = 0.0f;
  float centreY = 0.0f;
  if (!PreparePlacement(site, type, &placed, &centreX, &centreY)) return;
  if (m_pShownMap == nullptr) return;
  // The centre's terrain cell (world units) must lie on the shown map.
  const LONG cellX = XxxFloatToIntDown(centreX);
  const LONG cellY = XxxFloatToIntDown(centreY);
  // Must come before the height lookup, which reads the shown map at this same centre.
  if (cellX < 0 || cellY < 0 || cellX >= m_pShownMap->m_iWidth || cellY >= m_pShownMap->m_iHeight) return;
  int index = m_iPlacementModelIndex;
  // For types with this flag the map alone picks the model, 0 or 1, and m_iPlacementModelIndex is
  // ignored.
  if ((type->vsDefault.dwFlags & kVisualSetMapVariant) != 0) index = (m_pShownMap->m_dwFlags & kMapVariantFlags) != 0 ? 1 : 0;
  if (index < 0 || index >= type->vsDefault.GetCount()) return;
  const float height = m_pShownMap->m_pVertices != nullptr ? m_pShownMap->GetHeightAt(centreX, centreY, 0) : 0.0f;
  // Map y runs along negative z in the scene. CGameMapViewScene turns it back into cells: centreY
  // 20.75 goes in as z -20.75 and is recorded as 41.5.
  Scene().DrawTypeModel(type, index, Vec3{centreX, height, -centreY}, kPlacementGhostColour, kPlacementGhostOpacity,
                        DynCameraGameNow());
}
