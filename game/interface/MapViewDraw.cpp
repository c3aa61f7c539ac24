// The map view's frame: the camera's steps, the world through the world
// renderer, the order markers of the selected units, the aimed spell's
// area, the box being dragged, the building being placed and the paused
// overlay, and the hover pick kept fresh.
#include <algorithm>

#include "core/system/FloatRounding.h"
#include "core/system/Measure.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/WallPlacement.h"

namespace {

// The map flag that keeps the fog off.
constexpr DWORD kMapNoFogFlag = 0x4;
// Spell areas: the object's scale per unit of radius, and the radius of a
// line area.
constexpr float kSpellAreaScale = 0.5555556f;
constexpr float kLineAreaRadius = 3.0f;
// The garrison shell flag of types that show no rally markers.
constexpr BYTE kGarrisonNoRallyMarkers = 0x8;

bool DrawVarSet(const char* name) { return ui::ConsoleNumber(name) != 0.0f; }

// A map position the view picked (an empty one has no map).
bool MarkerPosKnown(const MapPos& pos) { return pos.eidMap.uqId != 0 || pos.eidMap.wId != 0; }

// Times what it lives through on a measure node (none: nothing).
class CDrawMeasure {
 public:
  // Starts the node here and stops it in the destructor, so every way out of the enclosing block
  // ends the measurement.
  explicit CDrawMeasure(CMeasure* measure) : m_pMeasure(measure) {
    if (m_pMeasure != nullptr) m_pMeasure->Start();
  }
  ~CDrawMeasure() {
    if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
  }
  // A copy would stop the same node a second time.
  CDrawMeasure(const CDrawMeasure&) = delete;
  CDrawMeasure& operator=(const CDrawMeasure&) = delete;

 private:
  CMeasure* m_pMeasure;
};

// A unit without a type, or of any other race id, gets the general marker.
DWORD MarkerTypeOf(const SEntityType* type) {
  if (type == nullptr) return kMarkerTypeOther;
  if (type->dwRaceUniqueId == kMarkerKindA) return kMarkerTypeA;
  if (type->dwRaceUniqueId == kMarkerKindB) return kMarkerTypeB;
  return kMarkerTypeOther;
}

bool MarkerSameTarget(const Complexid& a, const Complexid& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Complexid::KIND_ENTITY) return a.eid.SameEntity(b.eid);
  // The level is compared as well, so equal positions on different levels stay two targets.
  return a.mpPos.Equals(b.mpPos) && a.mpPos.sp.level == b.mpPos.sp.level;
}

bool MarkerTargetValid(const Complexid& target) {
  if (target.kind == Complexid::KIND_MAPPOS) return MarkerPosKnown(target.mpPos);
  // An entity target counts only while its id still resolves, so queued orders on vanished
  // entities show no marker.
  if (target.kind == Complexid::KIND_ENTITY) return target.eid.Resolve() != nullptr;
  return false;
}

}  // namespace

IMapViewScene& CMapView::Scene() { return m_pScene != nullptr ? *m_pScene : GameMapViewScene(); }

IMapViewMarkerFacts& CMapView::MarkerFacts() {
  return m_pMarkerFacts != nullptr ? *m_pMarkerFacts : GameMapViewMarkerFacts();
}

bool CMapView::IsCellVisible(LONG x, LONG y) const {
  // Spans are stored from the first visible row on: with a first row of 10, y = 12 reads entry 2.
  // The row is checked against the table's size before it is used as an index.
  const LONG row = y - m_VisibleArea.iFirstRow;
  if (row < 0 || y > m_VisibleArea.iLastRow || row >= kVisibleAreaMaxRows) return false;
  const LONG* span = m_VisibleArea.aiSpans[row];
  // A span of 0 to 0 marks a row with nothing in view. Otherwise both ends belong to the span, so
  // 5 to 9 covers five cells.
  if (span[0] == 0 && span[1] == 0) return false;
  return x >= span[0] && x <= span[1];
}

// ---------------------------------------------------------------- frame

INT CMapView::Draw() {
  IMapViewScene& scene = Scene();
  // Nothing has been pushed yet, so this return needs no clean-up. The camera steps are skipped
  // too, so movies and level changes are not advanced by such a call.
  if (!scene.IsReady()) return 0;
  const SRect& rect = GetObjectRect();
  // The same size as the control's rectangle, but starting at (0, 0); the clip takes the original
  // rectangle and the drawing below takes this one.
  const SRect view{0, 0, rect.Width(), rect.Height()};
  scene.PushClip(rect);
  scene.FillRect(view, GetBackgroundColor());
  scene.BeginFrame(CPlayer::GetLocalPlayerId());
  scene.Clear(view, 0xFF000000u, 1.0f);

  // The camera moves before the visible area is found, because entities, markers and the world are
  // all chosen by that area in this frame.
  StepCamera();
  // Limits that were switched off come back only in a frame where the camera has no change of
  // position, rotation or projection pending.
  if (m_pCamera != nullptr && !m_pCamera->m_bLimitsEnabled && !m_pCamera->m_bPositionDirty &&
      !m_pCamera->m_bRotationDirty && !m_pCamera->m_bProjectionDirty)
    m_pCamera->m_bLimitsEnabled = 1;
  UpdateVisibleArea();
  {
    const CDrawMeasure timing(m_apMeasures[kMeasureEntityControlInit]);
    // Fog needs the console variable and a map without the flag. Map flags of 0x6 contain 0x4 and
    // keep the fog off; with no map shown the variable alone decides.
    const bool fog =
        DrawVarSet("gfx_Fogshader") && (m_pShownMap == nullptr || (m_pShownMap->m_dwFlags & kMapNoFogFlag) == 0);
    scene.PrepareEntities(m_VisibleArea, m_pShownMap, fog);
    UpdateMarkers();
    scene.SecondPass();
  }
  if (m_iMode != MAPVIEW_PLAYING_MOVIE) {
    // While a box is being dragged the mouse may leave the view without the hover being cleared.
    if (GuiGetObjectUnderMouse() != this && m_iMode != MAPVIEW_SELECTING) {
      // The entity's tip goes with the mouse: back on the view, the next
      // pick shows what lies under it then.
      ClearHover();
      SetToolTip("");
    } else if (GetTickCount() - m_dwLastHoverPick >= static_cast<DWORD>(m_iHoverInterval) &&
               m_iMode != MAPVIEW_PAUSED && m_iMode != MAPVIEW_DISABLED) {
      UpdateSelection();
      m_dwLastHoverPick = GetTickCount();
    }
  }
  scene.SetupWorld(m_pCamera, m_pShownMap, m_VisibleArea, view, DynCameraGameNow());
  // The sound's listener stands above the middle of the ground in view.
  if (m_pCamera != nullptr && m_pShownMap != nullptr) se::g_Interface.SetListener(m_pCamera, m_pCamera->m_aiGroundCorners);
  {
    const CDrawMeasure timing(m_apMeasures[kMeasureW3Main]);
    scene.DrawLayer(m_pShownMap, m_VisibleArea);
  }
  DrawSpellArea();

  switch (m_iMode) {
    case MAPVIEW_SELECTING: {
      const SRect box{m_DragRect.left, m_DragRect.top, m_DragRect.right, m_DragRect.bottom};
      scene.DrawFrame(box, 0u, 0xFF);
      // A second frame one pixel up and to the left gives the box its coloured line beside the
      // first one.
      scene.DrawFrame(SRect{box.left - 1, box.top - 1, box.right - 1, box.bottom - 1}, 0xFF00u, 0xFF);
      break;
    }
    case MAPVIEW_MARKING_TARGET:
      if (m_pPlacementType != nullptr || m_pPairedType != nullptr) {
        const CDrawMeasure timing(m_apMeasures[kMeasurePlaceBuilding]);
        // The first of two paired sites is already fixed and is checked again each frame. Its
        // result is not kept: m_bPlacementValid speaks only for the site under the mouse.
        if (m_PairedSite.kind == Complexid::KIND_MAPPOS && m_pShownMap != nullptr &&
            m_PairedSite.mpPos.eidMap.SameEntity(m_pShownMap->m_eidOwn))
          CheckPlacement(m_PairedSite.mpPos, m_pPairedType, false);
        MapPos mouse;
        const bool over = GetMouseMapPos(&mouse);
        // A mouse that is off the map makes the placement invalid. With no placement type set, the
        // paired type is the one being placed.
        m_bPlacementValid =
            over && CheckPlacement(mouse, m_pPlacementType != nullptr ? m_pPlacementType : m_pPairedType, true);
      }
      break;
    case MAPVIEW_PAUSED:
      scene.DrawControlTexture(kPausedOverlayTexture, view, kPausedOverlayColour);
      break;
    case MAPVIEW_PLACING_WALL:
      if (m_pWallBuilder != nullptr) {
        MapPos mouse;
        if (GetMouseMapPos(&mouse)) {
          // The cast is unchecked, so in this mode the wall builder has to be a CShapePlacement.
          // Its end follows the mouse and the wall is computed anew in each frame.
          auto* wall = static_cast<CShapePlacement*>(m_pWallBuilder);
          wall->SetEnd(mouse.fp.x, mouse.fp.y, mouse.fp.z);
          wall->Recompute();
        }
      }
      break;
    default:
      break;
  }
  // Closes BeginFrame and PushClip from above. No case of the switch may return early, or the clip
  // would stay pushed; the children are drawn after it is gone.
  scene.EndFrame();
  scene.PopClip();
  DrawChildren();
  return 1;
}

// ---------------------------------------------------------------- markers

void CMapView::AddMarker(SEntity* unit, const Complexid& target, float opacity) {
  if (m_pShownMap == nullptr) return;
  SMapViewMarker marker;
  LONG cellX = 0;
  LONG cellY = 0;
  if (target.kind == Complexid::KIND_ENTITY) {
    SEntity* entity = target.eid.Resolve();
    if (entity == nullptr || !entity->mpPos.eidMap.SameEntity(m_pShownMap->m_eidOwn)) return;
    const Vec3& c = entity->fpCenterPos;
    // World points are half the map position with the y negated, and the marker floats 1 above the
    // centre: (40, 60, 5) gives (20, 6, -30). The cell keeps the positive y and is (20, 30).
    marker.vPoint = Vec3{c.x * 0.5f, c.z + 1.0f, -c.y * 0.5f};
    cellX = XxxFloatToIntDown(c.x * 0.5f);
    cellY = XxxFloatToIntDown(c.y * 0.5f);
  } else if (target.kind == Complexid::KIND_MAPPOS) {
    const MapPos& pos = target.mpPos;
    if (!pos.eidMap.SameEntity(m_pShownMap->m_eidOwn)) return;
    // A map without vertices has no ground to measure, so the marker lies at height 0.
    const float height =
        m_pShownMap->m_pVertices != nullptr ? m_pShownMap->GetHeightAt(pos.fp.x * 0.5f, pos.fp.y * 0.5f, 0) : 0.0f;
    marker.vPoint = Vec3{pos.fp.x * 0.5f, height, -pos.fp.y * 0.5f};
    cellX = XxxFloatToIntDown(pos.fp.x * 0.5f);
    cellY = XxxFloatToIntDown(pos.fp.y * 0.5f);
  } else {
    return;
  }
  // The visible area's cells are the terrain's: the point halved.
  if (!IsCellVisible(cellX, cellY)) return;
  const SEntityType* type = unit != nullptr ? unit->pType : nullptr;
  marker.dwMarkerType = MarkerTypeOf(type);
  // The colour comes from the type itself if flag 0x1 is set and 0x2 is not, and otherwise from
  // the unit. The alpha is forced to full in each case, as the opacity is passed separately.
  if (type == nullptr)
    marker.dwColour = 0xFF000000u;
  else if ((type->dwFlags & 0x1u) != 0 && (type->dwFlags & 0x2u) == 0)
    marker.dwColour = type->VisualObject.dwColor | 0xFF000000u;
  else
    marker.dwColour = MarkerFacts().GetUnitColour(unit) | 0xFF000000u;
  marker.target = target;
  marker.fOpacity = opacity;
  // The first marker of a kind on a target wins and keeps its colour and opacity. Several units
  // sent to one place therefore show a single marker.
  for (const SMapViewMarker& listed : m_Markers)
    if (listed.dwMarkerType == marker.dwMarkerType && MarkerSameTarget(listed.target, target)) return;
  m_Markers.push_back(marker);
}

// Builds the list anew in each frame. Rally targets go in first at full opacity, so a queued
// target on the same spot with the same marker kind can't replace one with its half opacity.
void CMapView::UpdateMarkers() {
  m_Markers.clear();
  IMapViewMarkerFacts& facts = MarkerFacts();
  const std::vector<SEntity*> units = facts.GetSelectedUnits();
  std::vector<Complexid> targets;
  for (SEntity* unit : units) {
    if (unit == nullptr || !facts.IsFriendOfLocalPlayer(unit)) continue;
    const SEntityType* type = unit->pType;
    if (type == nullptr || !type->GarrisonShell || (type->GarrisonShell->cFlags & kGarrisonNoRallyMarkers) != 0)
      continue;
    targets.clear();
    facts.GetRallyTargets(unit, &targets);
    for (const Complexid& target : targets) AddMarker(unit, target, 1.0f);
  }
  for (SEntity* unit : units) {
    if (unit == nullptr || !facts.IsFriendOfLocalPlayer(unit)) continue;
    targets.clear();
    facts.GetQueuedTargets(unit, &targets);
    // A single queued target gets no marker; only a chain of two or more is shown.
    if (targets.size() <= 1) continue;
    for (const Complexid& target : targets)
      if (MarkerTargetValid(target)) AddMarker(unit, target, 0.5f);
  }
  IMapViewScene& scene = Scene();
  for (const SMapViewMarker& marker : m_Markers)
    scene.DrawMarker(marker.dwMarkerType, marker.vPoint, marker.dwColour, marker.fOpacity);
  // Draws the ghosts for the same sites that Draw checks later in the frame: the fixed one of a
  // pair, then the one under the mouse.
  if (m_iMode == MAPVIEW_MARKING_TARGET && (m_pPlacementType != nullptr || m_pPairedType != nullptr)) {
    if (m_PairedSite.kind == Complexid::KIND_MAPPOS && m_pShownMap != nullptr &&
        m_PairedSite.mpPos.eidMap.SameEntity(m_pShownMap->m_eidOwn))
      DrawPlacementGhost(m_PairedSite.mpPos, m_pPairedType, false);
    MapPos mouse;
    if (GetMouseMapPos(&mouse))
      DrawPlacementGhost(mouse, m_pPlacementType != nullptr ? m_pPlacementType : m_pPairedType, true);
  }
}

// ---------------------------------------------------------------- spells

void CMapView::BeginSpellTargeting(const SMapViewSpell& spell) {
  m_Spell = spell;
  m_bSpellTargeting = true;
  m_bSpellAreaActive = true;
  // Forgets the radius kept from the last spell, which GetSpellRadius would otherwise return again
  // on the same map.
  m_pSpellRadiusMap = nullptr;
  m_fSpellRadius = 0.0f;
}

void CMapView::EndSpellTargeting() {
  // The flag has to fall first. GetSpellRadius then gives 0, so the DrawSpellArea call only
  // removes the marks and empties the list, and can't come back here.
  m_bSpellTargeting = false;
  DrawSpellArea();
  Scene().SetCircleDecal(MapPos(), 0.0f, kSpellAreaColour);
  Scene().HideRectangleDecal(kSpellAreaColour);
}

float CMapView::ComputeSpellArea(std::vector<SEntity*>*, const MapPos&) { return 0.0f; }

// Asked without a list, it answers from the radius kept for the shown map; asked with one, it
// skips that shortcut.
float CMapView::GetSpellRadius(std::vector<SEntity*>* list) {
  if (!m_bSpellTargeting) return 0.0f;
  if (list == nullptr && m_pSpellRadiusMap != nullptr && m_pSpellRadiusMap == m_pShownMap) return m_fSpellRadius;
  // A fixed radius of -1 means that the spell has none and that the area is computed at the mouse.
  if (m_Spell.fFixedRadius != -1.0f) {
    m_fSpellRadius = m_Spell.fFixedRadius;
    m_pSpellRadiusMap = m_pShownMap;
    return m_fSpellRadius;
  }
  MapPos mouse;
  if (!GetMouseMapPos(&mouse)) return 0.0f;
  const float area = ComputeSpellArea(list != nullptr ? list : &m_SpellAreaList, mouse);
  // The kept radius is twice the computed area, and a negative area counts as 0.
  m_fSpellRadius = 2.0f * std::max(area, 0.0f);
  m_pSpellRadiusMap = m_pShownMap;
  return m_fSpellRadius;
}

void CMapView::DrawSpellArea() {
  m_bSpellAreaActive = true;
  // The marks of the last frame come off before the list is emptied, since afterwards nothing
  // would know which entities carry them.
  PickMark(m_SpellAreaList, false);
  m_SpellAreaList.clear();
  IMapViewScene& scene = Scene();
  // Hidden before any of the returns below, so a frame without an area shows no old rectangle.
  scene.HideRectangleDecal(kSpellAreaColour);
  const float radius = GetSpellRadius(nullptr);
  MapPos mouse;
  const bool over = GetMouseMapPos(&mouse);
  if (radius == 0.0f || !over) return;
  if (!m_Spell.bHasSpellObject || (m_Spell.dwCasterUiFlags & 0x1u) != 0) {
    scene.SetCircleDecal(mouse, m_Spell.fFixedRadius, kSpellAreaColour);
    return;
  }
  // The caster is gone, so the targeting ends. The nested DrawSpellArea call stops at a radius of
  // 0.
  if (m_pSelection == nullptr || m_pSelection->GetCurrent() == nullptr) {
    EndSpellTargeting();
    return;
  }
  const float listed = GetSpellRadius(&m_SpellAreaList);
  PickMark(m_SpellAreaList, true);
  if (m_SpellAreaList.empty()) m_bSpellAreaActive = false;
  const float used = m_Spell.bLineArea ? kLineAreaRadius : listed;
  // The scale follows the radius: 9 gives about 5, and a line area with its radius of 3 about
  // 1.67.
  scene.DrawSpellAreaObject(mouse, used * kSpellAreaScale, GetTickCount());
}
