// The render walks of a paint: which visual entities are updated and drawn
// and in what order; the place tests of a visual entity; the update of the
// remembered entities with the coverage of remnant images.
#include <cmath>
#include <cstdint>

#include "core/system/BuildVariant.h"
#include "core/system/FloatRounding.h"
#include "core/objects/VirtualStruct.h"
#include "engine/camera/W3Transform.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/lights/StaticLightControl.h"
#include "world/shapes/GridShape.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// A paint runs WalkVisible and then Sort: the walk picks a view, updates the visuals in the
// visible region and puts the visible ones into the sorter, and Sort turns the sorter's pairs into
// the draw list. Remembered visuals come from the static grid when a player's own view is painted,
// others from the map cells and the dying list. Temporary visuals must be added between the two
// calls, since the next walk deletes them. Outside the paint, the methods at the end refresh
// remembered images and drop remnants that a newly seen entity covers.
constexpr DWORD kW3wAllUpdates = 0xFFFFFFFFu;
constexpr DWORD kW3wStaticNewFrame = 0xBA6;
constexpr DWORD kW3wRefreshFlags = 0x89;
// The order matters: WalkVisible times with entries 0 and 1, Sort with entry 2.
constexpr const char* kW3wMeasureNames[3] = {"FirstWalk", "SightDepWalk", "Sort"};
// The self values of temporary visuals.
DWORD g_W3wTemporaryCounter = 0;

LONG W3wDown(float value) { return XxxFloatToInt(value - 0.4995f); }
LONG W3wUp(float value) { return XxxFloatToInt(value + 0.4995f); }

bool W3wSameId(const EntityId& a, const EntityId& b) { return a.wId == b.wId && a.uqId == b.uqId; }

CWorldAttribute* W3wWorldOf(const EntityId& map) {
  for (CWorldAttribute* world : GetWorldAttributes()) {
    const SEntity* entity = world->GetMapEntity();
    if (entity != nullptr && W3wSameId(entity->Id, map)) return world;
  }
  return nullptr;
}

// The footprint's integer half sizes of a footprint entity with a live
// server entity; false for every other entity.
bool W3wFootprintHalves(const CW3Entity& visual, LONG* hx, LONG* hy) {
  // A false result leaves hx and hy untouched, so callers preset them or fill in the radius
  // themselves. The halves are whole numbers: sizes 4 and 5 both give 2.
  if ((visual.m_Flags & kW3TypeFootprintExtent) == 0) return false;
  const SEntity* entity = visual.GetServerEntity();
  const COnWorldAttribute* onWorld = entity != nullptr ? GetOnWorld(entity) : nullptr;
  if (onWorld == nullptr || onWorld->m_pFootprint == nullptr) return false;
  *hx = onWorld->m_pFootprint->ucSizeX / 2;
  *hy = onWorld->m_pFootprint->ucSizeY / 2;
  return true;
}

class W3wTimer {
 public:
  explicit W3wTimer(CMeasure* measure) : m_pMeasure(measure) {
    if (m_pMeasure != nullptr) m_pMeasure->Start();
  }
  // Stopping in the destructor ties the measure to a scope, and copying is barred because a copy
  // would stop it a second time. A null measure makes the timer do nothing.
  ~W3wTimer() {
    if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
  }
  W3wTimer(const W3wTimer&) = delete;
  W3wTimer& operator=(const W3wTimer&) = delete;

 private:
  CMeasure* m_pMeasure;
};

}  // namespace

// ---------------------------------------------------------------- place tests

SW3CellRect CW3Entity::GetExtent() const {
  const float cx = m_Centre.x;
  // Map rows run against the z axis, so a centre at z = -20 lies in row 20.
  const float cy = -m_Centre.z;
  LONG hx = 0;
  LONG hy = 0;
  if (W3wFootprintHalves(*this, &hx, &hy)) {
    const float fx = static_cast<float>(hx);
    const float fy = static_cast<float>(hy);
    return {W3wDown(cx - fx), W3wDown(cy - fy), W3wUp(cx + fx), W3wUp(cy + fy)};
  }
  const float r = m_fRadius;
  return {W3wDown(cx - r), W3wDown(cy - r), W3wUp(cx + r), W3wUp(cy + r)};
}

bool CW3Entity::OverlapsRect(LONG left, LONG top, LONG right, LONG bottom) const {
  const LONG cx = XxxFloatToInt(m_Centre.x);
  const LONG cy = XxxFloatToInt(-m_Centre.z);
  LONG hx = 0;
  LONG hy = 0;
  // A footprint that misses the rectangle does not settle the matter, as the box around the radius
  // is tried next. Edges count as overlap in both tests.
  if (W3wFootprintHalves(*this, &hx, &hy) && top <= cy + hy && bottom >= cy - hy && left <= cx + hx &&
      right >= cx - hx) {
    return true;
  }
  const LONG r = W3wUp(m_fRadius);
  return top <= cy + r && bottom >= cy - r && left <= cx + r && right >= cx - r;
}

bool CW3Entity::IsInViewRegion(const SW3ViewRegion& region) const {
  const LONG cx = XxxFloatToInt(m_Centre.x);
  const LONG cy = XxxFloatToInt(-m_Centre.z);
  LONG hx = 0;
  LONG hy = 0;
  if (!W3wFootprintHalves(*this, &hx, &hy)) hx = hy = W3wUp(m_fRadius);
  // One corner of the box inside the region is enough. Centre (10, 20) with halves of 2 tests (8,
  // 18), (12, 18), (8, 22) and (12, 22).
  return region.Contains(cx - hx, cy - hy) || region.Contains(cx + hx, cy - hy) || region.Contains(cx - hx, cy + hy) ||
         region.Contains(cx + hx, cy + hy);
}

// ---------------------------------------------------------------- walks

void W3EntityControl::CreateMeasures(CMeasure* parent) {
  // A repeated call replaces the old measures. The walks take a measure only when the array holds
  // exactly three.
  for (CMeasure* measure : m_Measures) delete measure;
  if (m_Measures.size() != 3) m_Measures.assign(3, nullptr);
  for (int i = 0; i < 3; ++i) m_Measures[static_cast<std::size_t>(i)] = new CMeasure(kW3wMeasureNames[i], parent, 0);
}

void W3EntityControl::WalkVisible(const SW3ViewRegion& region, const EntityId& map, int fog) {
  // The shown map's static lights and environment step once a paint.
  StepShownMapLights(map, W3GameTime());
  SWalk walk;
  walk.region = &region;
  walk.map = map;
  walk.fog = fog;
  const LONG frame = W3ServerFrame();
  // (The editor runs no server frames: each of its walks is a new frame.)
  walk.sameFrame = !kXxxEditorBuild && m_bWalked && fog == static_cast<int>(m_bLastWalkSharedView) &&
                   m_iLastWalkFrame == frame;
  walk.newFrame = !walk.sameFrame;
  // The frame and fog value are kept for the next call: a second paint in the same server frame
  // with the same fog only copies colours, while a change of fog counts as a new frame.
  if (walk.newFrame) m_iLastWalkFrame = frame;
  m_bLastWalkSharedView = static_cast<BYTE>(fog);
  m_bWalked = true;
  if (fog == 1) {
    SelectLocalView(&walk.viewPlayer, &walk.viewIndex);
  } else {
    walk.viewPlayer = g_ucLocalVisionSlot;
    walk.viewIndex = kW3SharedView;
  }
  // The sorter and draw list hold plain pointers, some to temporary visuals, so both are emptied
  // before DeleteAll frees those.
  m_Sorter.Clear();
  m_DrawList.clear();
  {
    W3wTimer timer(m_Measures.size() == 3 ? m_Measures[0] : nullptr);
    WalkMobile(walk);
  }
  m_TemporaryList.DeleteAll();
  W3wTimer timer(m_Measures.size() == 3 ? m_Measures[1] : nullptr);
  // This overwrites the flag, so a temporary visual added later has to set it again, and does.
  m_bResort = WalkStatic(walk) ? 1 : 0;
}

// True means the selected view exists and was updated. After false the visual may have been
// removed, so callers must not touch it.
bool W3EntityControl::UpdateForWalk(CW3Entity* visual, const SWalk& walk, DWORD flags) {
  // In a player's own view the remembered visuals belong to WalkStatic; taking them here as well
  // would add them twice.
  if (walk.fog == 1 && walk.viewIndex != kW3SharedView && visual->IsRemembered()) return false;
  visual->SelectView(walk.viewIndex, walk.viewPlayer);
  if (visual->m_pView == nullptr) return false;
  if (visual->m_pView->bGone == 0) {
    visual->UpdateView(flags, walk.fog);
    return true;
  }
  if (visual->MayBeDeleted()) RemoveVisual(visual);
  return false;
}

void W3EntityControl::WalkMobile(const SWalk& walk) {
  const DWORD flags = walk.sameFrame ? kW3UpdCopyColour : kW3wAllUpdates;
  if (CWorldAttribute* world = W3wWorldOf(walk.map); world != nullptr && m_pStaticGrid != nullptr) {
    // An entity standing in several visible cells is taken once.
    const DWORD stamp = ++m_pStaticGrid->m_WalkCounter;
    for (LONG y = walk.region->firstRow; y <= walk.region->lastRow; ++y) {
      // The column tables start at firstRow: with firstRow 30, row 32 uses entry 2. Rows beyond
      // either table end the walk.
      const std::size_t row = static_cast<std::size_t>(y - walk.region->firstRow);
      if (row >= walk.region->firstColumn.size() || row >= walk.region->lastColumn.size()) break;
      for (LONG x = walk.region->firstColumn[row]; x <= walk.region->lastColumn[row]; ++x) {
        if (!world->IsInside(x, y)) continue;
        CCellQuery query;
        if (!query.Begin(world, x, y)) continue;
        while (SEntity* entity = query.Next()) {
          CW3Entity* visual = static_cast<CW3Entity*>(entity->pVisual);
          if (visual == nullptr || visual->m_WalkStamp == stamp) continue;
          // Stamped before the update, because the update may remove the visual.
          visual->m_WalkStamp = stamp;
          // The short circuit matters: m_pView is read only when UpdateForWalk has returned true.
          if (UpdateForWalk(visual, walk, flags) && visual->m_pView->bVisible != 0) m_Sorter.Add(visual);
        }
      }
    }
  }
  if constexpr (kXxxEditorBuild) {
    // The editor's entities stand in its own map grids, not in a world of
    // the server: every visual of the shown map is taken whose footprint
    // meets the visible cells.
    _VElement* m = m_MobileList.head;
    while (m != nullptr) {
      CW3Entity* visual = static_cast<CW3Entity*>(m);
      m = m->next;  // (a gone visual is removed by its update)
      if (!W3wSameId(visual->m_MapId, walk.map) || !visual->IsInViewRegion(*walk.region)) continue;
      if (UpdateForWalk(visual, walk, flags) && visual->m_pView->bVisible != 0) m_Sorter.Add(visual);
    }
  }
  _VElement* e = m_DyingList.head;
  while (e != nullptr) {
    CW3Entity* visual = static_cast<CW3Entity*>(e);
    // The next link is read first, because the visual may be removed below.
    e = e->next;
    if (walk.fog == 1 && walk.viewIndex != kW3SharedView && visual->IsRemembered()) continue;
    visual->SelectView(walk.viewIndex, walk.viewPlayer);
    if (visual->m_pView == nullptr) continue;
    if (visual->m_pView->bGone == 0) {
      // Dying visuals are updated even outside the region; the region only decides whether they
      // are drawn.
      visual->UpdateView(flags, walk.fog);
      if (visual->IsInViewRegion(*walk.region) && visual->m_pView->bVisible != 0) m_Sorter.Add(visual);
    } else if (visual->MayBeDeleted()) {
      if (visual->IsRemembered() && m_pStaticGrid != nullptr) m_pStaticGrid->Remove(visual);
      RemoveVisual(visual);
    }
  }
}

bool W3EntityControl::WalkStatic(const SWalk& walk) {
  // The shared view and walks without fog get nothing from here, since for them the other walk
  // does not skip remembered visuals.
  if (walk.fog != 1 || walk.viewIndex == kW3SharedView || m_pStaticGrid == nullptr) return false;
  bool added = false;
  const DWORD flags = walk.sameFrame ? kW3UpdCopyColour : kW3wStaticNewFrame;
  W3StaticGrid::Walk grid(*m_pStaticGrid, walk.map, walk.region->Bounds());
  while (CW3Entity* visual = grid.Next()) {
    // The view must be selected before the gone test, which otherwise would read the record of
    // another player.
    visual->SelectView(walk.viewIndex, walk.viewPlayer);
    if (visual->m_pView == nullptr || visual->m_pView->bGone != 0) continue;
    // The grid is searched by the region's bounding rectangle, so each find is checked again
    // against the map and the region itself.
    if (!W3wSameId(visual->m_MapId, walk.map) || !visual->IsInViewRegion(*walk.region)) continue;
    visual->UpdateView(flags, walk.fog);
    if (visual->m_pView->bVisible != 0) {
      m_Sorter.Add(visual);
      added = true;
    }
  }
  return added;
}

void W3EntityControl::Sort() {
  W3wTimer timer(m_Measures.size() == 3 ? m_Measures[2] : nullptr);
  // Radix sorting is needed only when WalkStatic or AddTemporaryVisual has added something to the
  // sorter.
  if (m_bResort != 0) m_Sorter.RadixSort();
  m_DrawList.clear();
  for (const W3EntitySorter::SPair& pair : m_Sorter.Pairs()) m_DrawList.push_back(pair.visual);
}

CW3Entity* W3EntityControl::AddTemporaryVisual(CW3ObjectInstance* object, float animPos, DWORD time,
                                               const D3DXVECTOR3& pos, const D3DXVECTOR3& scale,
                                               const D3DXVECTOR3& rotation, DWORD colour, float alpha,
                                               bool colourMode, bool highlight) {
  CW3Entity* visual = XxxNewStruct<CW3Entity>(0);
  visual->m_Views.assign(1, SW3EntityView{});
  visual->m_ViewIndex = 0;
  // The single view is selected by hand, and its fields are filled in directly below instead of by
  // an update.
  visual->m_pView = &visual->m_Views[0];
  visual->m_Flags = colourMode ? 0x1C04 : 0x1404;
  SW3EntityView& view = visual->m_Views[0];
  view.bVisible = 1;
  view.bSeen = 1;
  view.pAnim = object;
  view.fAnimPos = animPos;
  view.LastUpdate = time;
  view.Age = time;
  view.Colour = colour;
  view.fAlpha = alpha;
  // Full shade, as no fog is ever worked out for this view here.
  view.fShade = 1.0f;
  view.fHealth = 1.0f;
  view.pType = nullptr;
  view.DrawFlags = highlight ? 5 : 1;
  // Slots below 12 go through the impersonation table; higher ones are used as they are and never
  // index it.
  view.Owner = g_ucLocalPlayerSlot < 12 ? g_W3GameView.aucImpersonated[g_ucLocalPlayerSlot] : g_ucLocalPlayerSlot;
  visual->m_Colour = colour;
  visual->m_Pos = {pos.x, pos.y, pos.z};
  visual->m_Centre = {pos.x, pos.y, pos.z};
  visual->m_Scale = {scale.x, scale.y, scale.z};
  W3MakeTransform(&visual->m_World, &rotation, &pos, &scale);
  // The counter only serves as a distinct self value and must not be followed as a pointer. It is
  // raised first, so the first visual gets 1 and not null.
  visual->m_Self = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(++g_W3wTemporaryCounter));
  m_Sorter.Add(visual);
  Link(visual, &m_TemporaryList);
  m_bResort = 1;
  return visual;
}

// ---------------------------------------------------------------- remembered entities

bool W3EntityControl::UpdateStatic(CW3Entity* visual) {
  // The last view is the shared one and has no player, so 9 views give 8 rounds at most.
  const int players = visual->GetViewCount() - 1;
  const BYTE impersonated =
      g_ucLocalPlayerSlot < 12 ? g_W3GameView.aucImpersonated[g_ucLocalPlayerSlot] : g_ucLocalPlayerSlot;
  bool lightsTold = false;
  for (int i = 0; i < players && static_cast<std::size_t>(i) < m_ViewPlayers.size(); ++i) {
    const BYTE player = m_ViewPlayers[static_cast<std::size_t>(i)];
    visual->SelectView(static_cast<BYTE>(i), player);
    SW3EntityView& view = *visual->m_pView;
    if (view.bGone != 0) continue;
    // Visibility is refreshed alone first, because the choices below depend on it: whether the
    // image goes, stays as it was or is brought up to date.
    visual->UpdateView(kW3UpdVisibility, 1);
    // With the server entity gone, the image is dropped once the player sees its place, or at once
    // if the player never saw the entity. Otherwise the remnant stays.
    if (visual->GetServerEntity() == nullptr && ((view.Vis & kW3VisNow) != 0 || view.bSeen == 0)) {
      view.bGone = 1;
      continue;
    }
    if ((view.Vis & kW3VisNow) == 0) continue;
    if ((view.Vis & kW3VisNewlySeen) != 0) {
      // The lights hook is told at most once per call, and only for the player whom the local slot
      // stands for.
      if (!lightsTold && player == impersonated) {
        lightsTold = true;
        if (g_W3ServerHooks.pfnStaticLights != nullptr) g_W3ServerHooks.pfnStaticLights(2, visual, true);
      }
      HideCoveredRemnants(visual, static_cast<BYTE>(i));
    }
    // Visibility is masked out, since a second refresh would clear the newly-seen bit.
    visual->UpdateView(~static_cast<DWORD>(kW3UpdVisibility), 1);
  }
  // m_pView is the last view selected in the loop. A true result tells the caller that the visual
  // has been removed.
  if (visual->m_pView != nullptr && visual->m_pView->bGone != 0 && visual->MayBeDeleted()) {
    RemoveVisual(visual);
    return true;
  }
  return false;
}

void W3EntityControl::HideCoveredRemnants(CW3Entity* visual, BYTE viewIndex) {
  if (visual == nullptr || m_pStaticGrid == nullptr) return;
  const SW3EntityView* own = visual->GetView(viewIndex);
  if (own == nullptr) return;
  W3StaticGrid::Walk grid(*m_pStaticGrid, visual->m_MapId, visual->GetExtent());
  while (CW3Entity* other = grid.Next()) {
    // Only visuals without a server entity are remnants; live neighbours are never hidden.
    if (other == visual || other->GetServerEntity() != nullptr) continue;
    if (!W3wSameId(other->m_MapId, visual->m_MapId) || other->m_fRadius < 0.01f) continue;
    SW3EntityView* view = other->GetView(viewIndex);
    if (view == nullptr || view->Layer != own->Layer) continue;
    const float dx = other->m_Centre.x - visual->m_Centre.x;
    const float dz = other->m_Centre.z - visual->m_Centre.z;
    // Two circles are compared: radii 2 and 1.5 at distance 3 overlap since 3.5 > 3, while at
    // exactly 3.5 they do not. Only this viewer's record is marked gone, so other players keep
    // their image.
    if (other->m_fRadius + visual->m_fRadius > std::sqrt(dx * dx + dz * dz)) view->bGone = 1;
  }
}

void W3EntityControl::RefreshAround(const EntityId& map) {
  if (m_pStaticGrid == nullptr) return;
  CWorldAttribute* world = W3wWorldOf(map);
  if (world == nullptr) return;
  BYTE player = 0;
  BYTE index = 0;
  SelectLocalView(&player, &index);
  // The entities are gathered first: the coverage test walks the grid too.
  std::vector<CW3Entity*> found;
  W3StaticGrid::Walk grid(*m_pStaticGrid, map, {1, 1, world->GetWidth() - 1, world->GetHeight() - 1});
  while (CW3Entity* visual = grid.Next()) found.push_back(visual);
  for (CW3Entity* visual : found) {
    // The current selection is saved and put back, so the refresh does not change which view the
    // visual stands on.
    const BYTE previousIndex = visual->m_ViewIndex;
    const BYTE previousPlayer = visual->m_ViewPlayer;
    visual->SelectView(index, player);
    if (visual->m_pView == nullptr) continue;
    visual->UpdateView(kW3wRefreshFlags, 1);
    // Read before the old selection returns, because m_pView then points to another record.
    const bool newlySeen = visual->m_pView->bVisible != 0 && (visual->m_pView->Vis & kW3VisNewlySeen) != 0;
    visual->SelectView(previousIndex, previousPlayer);
    if (!newlySeen) continue;
    if (g_W3ServerHooks.pfnStaticLights != nullptr) g_W3ServerHooks.pfnStaticLights(2, visual, true);
    HideCoveredRemnants(visual, index);
  }
}

void W3EntityControl::RefreshVisual(CW3Entity* visual) {
  // Without a local vision slot there is no view to refresh.
  if (visual == nullptr || g_ucLocalVisionSlot == kNoPlayerSlot) return;
  SWalk walk;
  walk.fog = 1;
  SelectLocalView(&walk.viewPlayer, &walk.viewIndex);
  // The region and map of this walk are not set, which works because UpdateForWalk uses only the
  // fog and view fields. The visual may be removed here, so the caller must not rely on its
  // pointer afterwards.
  UpdateForWalk(visual, walk, kW3wAllUpdates);
}
