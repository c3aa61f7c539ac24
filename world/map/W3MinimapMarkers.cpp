// The passes of the minimap update that draw what stands on the map: unit
// and resource markers, resource clusters, the camera view outline, the
// objects layer and the start-location crosses.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/thinkers/Thinker.h"
#include "engine/world/PackedPixels.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"
#include "world/entities/MapRectQuery.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/shapes/GridShape.h"
#include "world/terrain/Terrain.h"

namespace {

// Not owned: the setter only swaps the pointer, so the installer keeps the source alive while it
// is installed. While it is null, markers with an image and cluster marks are not drawn; filled
// markers still are.
IMinimapImageSource* g_pMinimapImageSource = nullptr;
// Optional. Without it no remembered images are collected, and DrawUnit skips its test for a
// hidden host.
IMinimapMemorySource* g_pMinimapMemorySource = nullptr;

// The bits below belong to three different fields: the two kType values are tested in the type's
// dwFlags, the two kType2 values in its dwFlags2, and kEntityFlagOffMinimap in the entity's own
// dwFlags2.
constexpr DWORD kTypeMarksGround = 0x4000;
constexpr DWORD kTypeNeverOnMinimap = 0x400000;
constexpr DWORD kType2OnMinimap = 0x1;
constexpr DWORD kType2OwnerColor = 0x2;
constexpr DWORD kEntityFlagOffMinimap = 0x80000000u;
// Resources of these two kinds are left out of DrawResources: kind 0 is drawn as one mark per
// cluster by DrawClusters, kind 1 goes into the objects layer.
constexpr BYTE kHarvestKindCluster = 0;
constexpr BYTE kHarvestKindMine = 1;
constexpr DWORD kWaterCell = 0x80;

// The render flag that switches a type's class on. A result of 0 means the class has no unit
// marker, and both unit passes then drop the type whatever flags were asked for.
DWORD ClassFlag(BYTE type) {
  switch (type) {
    case 1: return MINIMAP_UNITS1;
    case 2: return MINIMAP_UNITS2;
    case 3: return MINIMAP_UNITS3;
    default: return 0;
  }
}

// A slot outside the records gives 0. Callers OR in the alpha afterwards, so such a marker comes
// out opaque black, not transparent.
DWORD PlayerColor(int slot) {
  return slot >= 0 && slot < kPlayerSlotCount ? g_aPlayerRecords[slot].dwDisplayColor : 0;
}

// Fog rules need a player to judge by. When this is false the marker passes behave as if
// MINIMAP_FOG were not set.
bool LocalPlayerKnown() { return g_ucLocalPlayerSlot < kPlayerSlotCount && g_ucLocalPlayerSlot != kNoPlayerSlot; }

bool OwnerSharesVision(int owner, int player) { return owner == player || PlayerGivesVision(owner, player); }

// Whether the cell (x, y) is seen now and explored by the player.
void CellSight(CMap& map, LONG x, LONG y, int player, bool* seen, bool* explored) {
  *seen = false;
  *explored = false;
  // A map without a grid, or a player without a view, leaves both results false, the same answer
  // as for a cell that was never seen.
  CPlayerVisibilityLayer* view = map.m_pMapGrid != nullptr ? map.m_pMapGrid->GetPlayerView(player) : nullptr;
  // Negative coordinates must be turned away before the casts below, where -1 would become column
  // 4294967295.
  if (view == nullptr || x < 0 || y < 0) return;
  const SVisibilityCell* cell = view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
  *seen = cell != nullptr && cell->ucLitCount != 0;
  *explored = view->IsExplored(x, y);
}

// Frames since the entity was last attacked; kMinimapBlinkFrames for an
// entity never attacked.
DWORD FramesSinceAttack(const SEntity* entity) {
  const CAttackPart* part = CAAttack::GetAttackPart(entity);
  // Frame 0 in the record stands for "no attack yet".
  if (part == nullptr || part->m_dwLastAttackerFrame == 0) return kMinimapBlinkFrames;
  const DWORD now = XxxGetGameServerFrame();
  // A stamp later than the current frame counts as no attack. The subtraction is unsigned, so
  // frame 100 with a stamp of 105 would otherwise give 4294967291.
  if (now < part->m_dwLastAttackerFrame) return kMinimapBlinkFrames;
  return now - part->m_dwLastAttackerFrame;
}

// The greying of a remembered image: x 0xFFA0A0A0 when it is remembered,
// x 0xFF808080 when it is out of sight with the explored map shown; class 1
// is not drawn greyed. False: not drawn.
bool GreyRememberedImage(const SMinimapRemembered& image, BYTE type, int visibility, DWORD* color) {
  // The factors leave alpha at full and scale the colour channels to roughly five eighths here and
  // one half below.
  if (image.bRemembered) {
    if (type == 1) return false;
    MmxMulColor(*color, kMinimapFogRemembered, color);
  }
  // Only visibility 1 needs handling here, because the callers have already dropped out-of-sight
  // images under the other settings.
  if (image.bOutOfSight && visibility == 1) {
    if (type == 1) return false;
    MmxMulColor(*color, kMinimapFogUnexplored, color);
  }
  return true;
}

}  // namespace

// Returns the former source so that a caller can put it back later. Nothing is released here.
IMinimapMemorySource* SetMinimapMemorySource(IMinimapMemorySource* source) {
  IMinimapMemorySource* before = g_pMinimapMemorySource;
  g_pMinimapMemorySource = source;
  return before;
}

IMinimapImageSource* SetMinimapImageSource(IMinimapImageSource* source) {
  IMinimapImageSource* before = g_pMinimapImageSource;
  g_pMinimapImageSource = source;
  return before;
}

IMinimapImageSource* GetMinimapImageSource() { return g_pMinimapImageSource; }

void MinimapMarkerPosition(const SEntity* entity, float* x, float* y) {
  // Elements 1 and 2 of the correction are the x and y shifts, in the same half-cell units as the
  // centre, so they are added before halving. A centre x of 41 with a correction of -1 gives cell
  // 20.0. An entity without a type is placed uncorrected.
  const float* correct = entity->pType != nullptr ? entity->pType->VisualObject.afCorrect : nullptr;
  *x = (entity->fpCenterPos.x + (correct != nullptr ? correct[1] : 0.0f)) / 2.0f;
  *y = (entity->fpCenterPos.y + (correct != nullptr ? correct[2] : 0.0f)) / 2.0f;
}

void W3Minimap::SetStartLocations(const SMinimapStart* starts, int count) {
  // Every slot is rewritten: those past count, or all of them for a null pointer, return to iX =
  // -1, which drawing skips. Entries beyond kMinimapStartCount are ignored. The index matters,
  // since it later selects the player colour.
  for (int i = 0; i < kMinimapStartCount; ++i) m_aStarts[i] = starts != nullptr && i < count ? starts[i] : SMinimapStart();
}

// Copies all eight floats, so the caller must pass four complete corners.
void W3Minimap::SetViewCorners(const float corners[4][2]) { std::memcpy(m_afViewCorners, corners, sizeof(m_afViewCorners)); }

void W3Minimap::ViewCornerPixel(int i, LONG* px, LONG* py) const {
  // Far off corners (a camera looking at the horizon) and a minimap not yet
  // updated keep the pixel within a range the clipping can work with.
  const auto pixel = [](float at, float origin, float scale) {
    // The projection is all zeros until an update builds it; pixel 0 is returned instead of
    // dividing by zero.
    if (scale == 0.0f) return LONG{0};
    // Inverts map = origin + scale * pixel. Cell 50 with origin 10 and scale 0.5 cells per pixel
    // lands on pixel 80.
    const float p = (at - origin) / scale;
    // NaN is the one value unequal to itself, and a clamp would let it through, so it is turned
    // into 0 first. The clamp has to come before the conversion, as a huge float has no valid
    // integer result.
    return XxxFloatToInt(p != p ? 0.0f : std::clamp(p, -kMinimapFarPixel, kMinimapFarPixel));
  };
  *px = pixel(m_afViewCorners[i][0], m_Projection.Ox(), m_Projection.Sx());
  *py = pixel(m_afViewCorners[i][1], m_Projection.Oy(), m_Projection.Sy());
}

void W3Minimap::DrawMarker(DWORD* layer, const SEntityType& type, float x, float y, DWORD color, bool useImage) {
  const SMinimapLayer target = {layer, m_iPicWidth, m_iPicHeight};
  // Image numbers start at 1, so 0 serves both for "type has no image" and "caller wants a plain
  // fill".
  const LONG image = useImage ? type.iMinimapImage : 0;
  float sizeX = 0.0f, sizeY = 0.0f;
  // A type without a footprint keeps size 0 and leaves the extent of its marker to
  // MinimapEntityRect. Footprint sizes are halved into cells like positions are: a size of 3
  // becomes 1.5.
  if (type.SquareBaseShell) {
    if (const CGridShape* shape = type.SquareBaseShell->GetFootprintShape(0.0f)) {
      sizeX = static_cast<float>(shape->ucSizeX) / 2.0f;
      sizeY = static_cast<float>(shape->ucSizeY) / 2.0f;
    }
  }
  const SMinimapRect rect = MinimapEntityRect(m_Projection, sizeX, sizeY, x, y, image != 0);
  // Null texels make the blit fill the rectangle with the colour; with an image, the colour is
  // passed along as its tint.
  if (image == 0) {
    MinimapBlit(target, rect, nullptr, color);
    return;
  }
  SMinimapTexels texels;
  // An image that cannot be locked leaves no mark.
  if (g_pMinimapImageSource == nullptr || !g_pMinimapImageSource->LockImage(image, &texels)) return;
  MinimapBlit(target, rect, &texels, color);
  g_pMinimapImageSource->UnlockImage(image);
}

// ---------------------------------------------------------------- units

bool W3Minimap::DrawUnit(SEntity* entity, const SEntityType& type, DWORD flags) {
  // Types turned away here include those that other passes handle: ground-marking types and mines
  // belong to BuildObjectsLayer, the remaining harvest types to DrawResources and DrawClusters.
  if ((type.dwFlags2 & kType2OnMinimap) == 0 || (type.dwFlags & kTypeNeverOnMinimap) != 0 || NEntityType::IsMinimapSpecial(type) ||
      (type.dwFlags & kTypeMarksGround) != 0 || type.OnHarvestShell)
    return false;
  if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr)) return false;
  if ((entity->dwFlags2 & kEntityFlagOffMinimap) != 0) return false;
  const DWORD classFlag = ClassFlag(type.cType);
  if (classFlag == 0 || (flags & classFlag) == 0) return false;
  // Units and buildings held by a host are drawn with it.
  if ((type.cType == 1 || type.cType == 2) && g_pCAGarrison != nullptr && g_pCAGarrison->GetHost(entity) != nullptr)
    return false;
  if (type.cType == 3 && entity->Id.kind >= 4) return false;

  // The colour comes either from the current owner's player record or from the type itself, so a
  // change of owner shows at the next drawing.
  DWORD color = (type.dwFlags2 & kType2OwnerColor) != 0 ? PlayerColor(entity->Owner) : type.dwMinimapColor;
  float x = 0.0f, y = 0.0f;
  MinimapMarkerPosition(entity, &x, &y);
  const int local = g_ucLocalPlayerSlot;
  // Entities of the local player, and of owners who share vision with that player, skip the whole
  // block and keep their full colour.
  if ((flags & MINIMAP_FOG) != 0 && LocalPlayerKnown() && !OwnerSharesVision(entity->Owner, local)) {
    const int visibility = g_TerrainGameState.iVisibility;
    // Held by a host whose image the local player does not see.
    if (g_pCAGarrison != nullptr && g_pMinimapMemorySource != nullptr) {
      // Only class 3 can still have a host at this point, since hosted entities of classes 1 and 2
      // returned above.
      const SEntity* host = g_pCAGarrison->GetHost(entity);
      if (host != nullptr && g_pMinimapMemorySource->IsHiddenFor(host, local)) return false;
    }
    // An undetected entity is dropped, except that with visibility 1 those of owners 12 and 13 go
    // on to the cell test below.
    if (!IsEntityDetectedByPlayer(entity, local) &&
        !(visibility == 1 && (entity->Owner == 12 || entity->Owner == 13)))
      return false;
    bool seen = false, explored = false;
    CellSight(*m_pMap, XxxFloatToInt(x), XxxFloatToInt(y), local, &seen, &explored);
    // The result is either one of two special values, skip or keep, or a colour to multiply by.
    // Both special values must be tested before it is used as a multiplier.
    const DWORD factor = MinimapFogFactor(visibility, seen, explored, type.cType);
    if (factor == kMinimapFogSkip) return false;
    if (factor != kMinimapFogKeep) MmxMulColor(color, factor, &color);
  }
  const bool mayBlink = GetPlayerRelation(entity->Owner, local) == 0;
  // Blinking is worked out after the fog dimming, so it starts from the colour that would actually
  // be shown.
  color = MinimapBlinkColor(color, FramesSinceAttack(entity), mayBlink);
  // Alpha is forced to full because neither a type colour nor a player colour is sure to carry it,
  // and the layer was cleared to 0.
  DrawMarker(m_pMarkers, type, x, y, color | 0xFF000000u, true);
  return true;
}

void W3Minimap::DrawRememberedUnit(const SMinimapRemembered& image, DWORD flags) {
  const SEntityType* type = image.pType;
  const int visibility = g_TerrainGameState.iVisibility;
  // Cells that were never seen may show their images only with visibility 1.
  if (type == nullptr || (visibility != 1 && image.bOutOfSight)) return;
  if ((type->dwFlags2 & kType2OnMinimap) == 0 || (type->dwFlags & kTypeNeverOnMinimap) != 0 ||
      NEntityType::IsMinimapSpecial(*type))
    return;
  const DWORD classFlag = ClassFlag(type->cType);
  if (classFlag == 0 || (flags & classFlag) == 0) return;
  // Units and buildings the server side shows now are drawn from the
  // server's entities.
  if ((type->cType == 1 || type->cType == 2) && image.bSeenNow) return;
  // Uses the owner the player last saw, not the present one, so that a capture out of sight is not
  // given away. The position below is the stored one for the same reason.
  DWORD color = (type->dwFlags2 & kType2OwnerColor) != 0 ? PlayerColor(image.ucOwner) : type->dwMinimapColor;
  if (!GreyRememberedImage(image, type->cType, visibility, &color)) return;
  const bool mayBlink = GetPlayerRelation(image.ucOwner, g_ucLocalPlayerSlot) == 0;
  // The attack time is read from the live entity even though place and owner are remembered.
  // Without a live entity the marker counts as not attacked.
  color = MinimapBlinkColor(color, image.pEntity != nullptr ? FramesSinceAttack(image.pEntity) : kMinimapBlinkFrames,
                            mayBlink);
  DrawMarker(m_pMarkers, *type, image.x, image.y, color | 0xFF000000u, true);
}

void W3Minimap::DrawUnits(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                          DWORD flags) {
  // Live entities come first and remembered images second. The bSeenNow test in DrawRememberedUnit
  // keeps units and buildings of classes 1 and 2 from being drawn by both loops.
  for (SEntity* entity : entities)
    if (entity->pType != nullptr) DrawUnit(entity, *entity->pType, flags);
  for (const SMinimapRemembered& image : remembered) DrawRememberedUnit(image, flags);
}

void W3Minimap::DrawMarkers(DWORD flags) {
  // Does nothing before Create has supplied a map and a layer. The passes called below rely on
  // this check and do not repeat it.
  if (m_pMap == nullptr || m_pMarkers == nullptr) return;
  // The layer is wiped even when no marker flag is set, so that switching a flag off removes its
  // old markers. Each pixel takes 4 bytes, and the sides are widened before multiplying.
  std::memset(m_pMarkers, 0, static_cast<std::size_t>(m_iPicWidth) * static_cast<std::size_t>(m_iPicHeight) * 4);
  std::vector<SEntity*> entities;
  const bool units = (flags & (MINIMAP_UNITS1 | MINIMAP_UNITS2 | MINIMAP_UNITS3)) != 0;
  const bool resources = (flags & MINIMAP_RESOURCES) != 0;
  // Under the fog, what the local player remembers is drawn too.
  std::vector<SMinimapRemembered> remembered;
  if (units || resources) {
    const SMapCellRect rect = {m_QueryRect.x0, m_QueryRect.y0, m_QueryRect.x1, m_QueryRect.y1};
    // One query serves the unit, resource and cluster passes. It covers the rectangle left by the
    // last update, so the update must set m_QueryRect before markers are drawn.
    entities = MapRectQuery(*m_pMap, &rect);
    if ((flags & MINIMAP_FOG) != 0 && LocalPlayerKnown() && g_pMinimapMemorySource != nullptr)
      g_pMinimapMemorySource->Collect(*m_pMap, m_QueryRect, g_ucLocalPlayerSlot, &remembered);
  }
  if (units) DrawUnits(entities, remembered, flags);
  if (resources) {
    DrawResources(entities, remembered, flags);
    DrawClusters(entities, remembered, flags);
  }
  // The outline and the crosses come last so that they lie over the unit and resource markers.
  if ((flags & MINIMAP_VIEW) != 0) DrawViewOutline();
  if ((flags & MINIMAP_STARTS) != 0) DrawStartLocations();
}

// ---------------------------------------------------------------- resources

void W3Minimap::DrawResources(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                              DWORD flags) {
  const bool fog = (flags & MINIMAP_FOG) != 0 && LocalPlayerKnown();
  const int local = g_ucLocalPlayerSlot;
  for (SEntity* entity : entities) {
    const SEntityType* type = entity->pType;
    // The harvest shell is tested before its resource type is read. DrawUnit refuses any type that
    // passes here, so no live entity is drawn by both passes.
    if (type == nullptr || (type->dwFlags2 & kType2OnMinimap) == 0 || !NEntityType::IsMinimapSpecial(*type) ||
        !type->OnHarvestShell)
      continue;
    const BYTE kind = type->OnHarvestShell->cResourceType;
    if (kind == kHarvestKindCluster || kind == kHarvestKindMine) continue;
    DWORD color = type->dwMinimapColor;
    float x = 0.0f, y = 0.0f;
    MinimapMarkerPosition(entity, &x, &y);
    if (fog) {
      // Rejects by entity first; the cell test that follows then decides between skipping, dimming
      // and full colour, as it does for units.
      if (IsEntityUnexploredForPlayer(entity, local)) continue;
      bool seen = false, explored = false;
      CellSight(*m_pMap, XxxFloatToInt(x), XxxFloatToInt(y), local, &seen, &explored);
      const DWORD factor = MinimapFogFactor(g_TerrainGameState.iVisibility, seen, explored, type->cType);
      if (factor == kMinimapFogSkip) continue;
      if (factor != kMinimapFogKeep) MmxMulColor(color, factor, &color);
    }
    DrawMarker(m_pMarkers, *type, x, y, color | 0xFF000000u, true);
  }
  // The remembered resources (those seen now are drawn above).
  for (const SMinimapRemembered& image : remembered) {
    const SEntityType* type = image.pType;
    if (type == nullptr || image.bSeenNow || (type->dwFlags2 & kType2OnMinimap) == 0 ||
        !NEntityType::IsMinimapSpecial(*type) || !type->OnHarvestShell)
      continue;
    const BYTE kind = type->OnHarvestShell->cResourceType;
    if (kind == kHarvestKindCluster || kind == kHarvestKindMine) continue;
    const int visibility = g_TerrainGameState.iVisibility;
    // Same rule as for remembered units: never-seen images need visibility 1.
    if (visibility != 1 && image.bOutOfSight) continue;
    DWORD color = type->dwMinimapColor;
    if (!GreyRememberedImage(image, type->cType, visibility, &color)) continue;
    DrawMarker(m_pMarkers, *type, image.x, image.y, color | 0xFF000000u, true);
  }
}

void W3Minimap::MarkCluster(LONG x, LONG y) {
  // Boxes are tried in list order and the search stops at the first hit, so a cell inside two
  // overlapping boxes marks the earlier one only. A cell in no box changes nothing.
  for (SMinimapCluster& cluster : m_Clusters) {
    if (!cluster.Contains(x, y)) continue;
    cluster.bMarked = 1;
    return;
  }
}

void W3Minimap::SetResourceClusters(const std::vector<SMinimapPoint>& points) {
  m_Clusters = BuildMinimapClusters(points);
}

void W3Minimap::BuildResourceClusters() {
  // Cleared before the map test, so a minimap without a map ends up with no clusters instead of
  // old ones.
  m_Clusters.clear();
  if (m_pMap == nullptr) return;
  std::vector<SMinimapPoint> points;
  // The null rectangle asks for the whole map, not the current view, so the clusters stay usable
  // when the view moves.
  for (SEntity* entity : MapRectQuery(*m_pMap, nullptr)) {
    const SEntityType* type = entity->pType;
    // Unlike DrawClusters, this does not ask for kType2OnMinimap. A resource without that flag can
    // widen a cluster's box but cannot mark it.
    if (type == nullptr || !NEntityType::IsMinimapSpecial(*type) || !type->OnHarvestShell ||
        type->OnHarvestShell->cResourceType != kHarvestKindCluster)
      continue;
    float x = 0.0f, y = 0.0f;
    MinimapMarkerPosition(entity, &x, &y);
    // Must convert positions to cells just as DrawClusters does, or a resource at the edge could
    // miss its own box.
    points.push_back({XxxFloatToInt(x), XxxFloatToInt(y)});
  }
  SetResourceClusters(points);
}

void W3Minimap::DrawClusters(const std::vector<SEntity*>& entities, const std::vector<SMinimapRemembered>& remembered,
                             DWORD flags) {
  const SEntityType* marker = GetEntityTypeByUniqueId(kMinimapClusterTypeId);
  // Clusters share the image of one marker type; without that type or its image there is nothing
  // to draw.
  if (marker == nullptr || marker->iMinimapImage == 0) return;
  // Marks hold for a single drawing. A cluster is shown only if some resource in the queried area
  // marks it again, so one whose resources are all gone disappears without the boxes being
  // rebuilt.
  for (SMinimapCluster& cluster : m_Clusters) cluster.bMarked = 0;
  const bool fog = (flags & MINIMAP_FOG) != 0 && LocalPlayerKnown();
  const int local = g_ucLocalPlayerSlot;
  for (SEntity* entity : entities) {
    const SEntityType* type = entity->pType;
    if (type == nullptr || (type->dwFlags2 & kType2OnMinimap) == 0 || !NEntityType::IsMinimapSpecial(*type) ||
        !type->OnHarvestShell || type->OnHarvestShell->cResourceType != kHarvestKindCluster)
      continue;
    float x = 0.0f, y = 0.0f;
    MinimapMarkerPosition(entity, &x, &y);
    const LONG cx = XxxFloatToInt(x), cy = XxxFloatToInt(y);
    if (fog) {
      if (IsEntityUnexploredForPlayer(entity, local)) continue;
      bool seen = false, explored = false;
      CellSight(*m_pMap, cx, cy, local, &seen, &explored);
      // With visibility 1 an unexplored cell still counts; otherwise the cell must have been
      // explored.
      if (g_TerrainGameState.iVisibility != 1 && !explored) continue;
    }
    MarkCluster(cx, cy);
  }
  // The remembered cluster resources mark their clusters too.
  for (const SMinimapRemembered& image : remembered) {
    const SEntityType* type = image.pType;
    if (type == nullptr || (type->dwFlags2 & kType2OnMinimap) == 0 || !NEntityType::IsMinimapSpecial(*type) ||
        !type->OnHarvestShell || type->OnHarvestShell->cResourceType != kHarvestKindCluster)
      continue;
    if (g_TerrainGameState.iVisibility != 1 && image.bOutOfSight) continue;
    MarkCluster(XxxFloatToInt(image.x), XxxFloatToInt(image.y));
  }
  SMinimapTexels texels;
  const LONG image = marker->iMinimapImage;
  // Locked once for all clusters and released after the loop. A failed lock returns without the
  // unlock, as the source requires.
  if (g_pMinimapImageSource == nullptr || !g_pMinimapImageSource->LockImage(image, &texels)) return;
  const SMinimapLayer layer = {m_pMarkers, m_iPicWidth, m_iPicHeight};
  for (const SMinimapCluster& cluster : m_Clusters) {
    if (cluster.bMarked == 0) continue;
    // The mark sits in the middle of the box, rounded by integer division: x from 10 to 15 gives
    // 12. This cell need not hold a resource itself.
    const LONG mx = (cluster.x0 + cluster.x1) / 2, my = (cluster.y0 + cluster.y1) / 2;
    DWORD tint = 0xFFFFFFFFu;
    if (fog) {
      // Fog dims the mark by the shade at the box's middle cell. The shade is copied into red,
      // green and blue, so it has to fit in 8 bits: 0x80 gives the tint 0xFF808080.
      const DWORD shade = m_pMap->GetFogShade(mx, my, local);
      tint = 0xFF000000u | shade << 16 | shade << 8 | shade;
    }
    // Size 0 is passed, so the mark does not grow with the extent of the cluster.
    const SMinimapRect at = MinimapEntityRect(m_Projection, 0.0f, 0.0f, static_cast<float>(mx),
                                              static_cast<float>(my), true);
    MinimapBlit(layer, at, &texels, tint);
  }
  g_pMinimapImageSource->UnlockImage(image);
}

// ---------------------------------------------------------------- outline, objects, starts

void W3Minimap::DrawViewOutline() {
  const SMinimapLayer layer = {m_pMarkers, m_iPicWidth, m_iPicHeight};
  for (int i = 0; i < 4; ++i) {
    LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewCornerPixel(i, &x0, &y0);
    // The modulo closes the outline: the fourth side runs from corner 3 back to corner 0.
    ViewCornerPixel((i + 1) % 4, &x1, &y1);
    MinimapDrawLine(layer, x0, y0, x1, y1, kMinimapViewLineColor);
  }
}

void W3Minimap::BuildObjectsLayer(DWORD flags) {
  // There is no null check here as in DrawMarkers: the map and this layer must exist before the
  // call. Fog is not consulted for this layer either.
  std::memset(m_pObjects, 0, static_cast<std::size_t>(m_iPicWidth) * static_cast<std::size_t>(m_iPicHeight) * 4);
  const SMapCellRect rect = {m_QueryRect.x0, m_QueryRect.y0, m_QueryRect.x1, m_QueryRect.y1};
  for (SEntity* entity : MapRectQuery(*m_pMap, &rect)) {
    const SEntityType* type = entity->pType;
    if (type == nullptr) continue;
    float x = 0.0f, y = 0.0f;
    MinimapMarkerPosition(entity, &x, &y);
    if ((type->dwFlags & kTypeMarksGround) != 0) {
      // Both ways out of this branch continue the loop, so a ground-marking type is not considered
      // as a mine, whichever flags are set.
      if ((flags & MINIMAP_TILESET_OBJECTS) == 0) continue;
      const LONG cx = XxxFloatToInt(x), cy = XxxFloatToInt(y);
      // The bounds test must come first because it guards GetCell. Markers on water cells are left
      // out, while a position outside the map is not tested for water and goes on to be drawn.
      if (cx >= 0 && cy >= 0 && cx < m_iMapWidth && cy < m_iMapHeight &&
          (m_pMap->GetCell(cx, cy)->ucFlags & kWaterCell) != 0)
        continue;
      // The tileset colour is used with its own alpha, unlike the other markers, and as a plain
      // fill without the type's image.
      DrawMarker(m_pObjects, *type, x, y, m_pMap->m_dwTilesetColor, false);
      continue;
    }
    if ((flags & MINIMAP_OBJECTS) == 0 || (type->dwFlags2 & kType2OnMinimap) == 0 || !type->OnHarvestShell ||
        type->OnHarvestShell->cResourceType != kHarvestKindMine)
      continue;
    const bool ownerColor = (type->dwFlags2 & kType2OwnerColor) != 0;
    const DWORD color = ownerColor ? PlayerColor(entity->Owner) : type->dwMinimapColor;
    // A mine in its owner's colour is a filled footprint; one in its type's colour uses the type's
    // image if it has one.
    DrawMarker(m_pObjects, *type, x, y, color | 0xFF000000u, !ownerColor);
  }
  // Smoothing runs once, after every object is in, so that neighbouring footprints blend into each
  // other. The markers layer gets no such pass.
  MinimapSmoothLayer({m_pObjects, m_iPicWidth, m_iPicHeight});
  m_bObjectsDirty = 0;
}

void W3Minimap::DrawStartLocations() {
  const SMinimapLayer layer = {m_pMarkers, m_iPicWidth, m_iPicHeight};
  for (int i = 0; i < kMinimapStartCount; ++i) {
    const SMinimapStart& start = m_aStarts[i];
    // Start locations may belong to several maps; only those carrying this map's id are drawn.
    if (start.iX == -1 || start.dwMapId != m_pMap->m_dwMapId) continue;
    // A projection that is not built yet would divide by zero below, and it is the same for every
    // start, so the whole pass ends.
    if (m_Projection.Sx() == 0.0f || m_Projection.Sy() == 0.0f) return;
    // Moves from the projected point to the upper left corner of the cross, 5 pixels up and left.
    // A start at cell 60 with origin 10 and scale 0.5 projects to pixel 100, so left is 95.
    const LONG left = MinimapTruncPixel((static_cast<float>(start.iX) - m_Projection.Ox()) / m_Projection.Sx()) - 5;
    const LONG top = MinimapTruncPixel((static_cast<float>(start.iY) - m_Projection.Oy()) / m_Projection.Sy()) - 5;
    // The slot number of the start doubles as the player slot whose colour the cross takes.
    MinimapDrawStartCross(layer, left, top, PlayerColor(i) | 0xFF000000u);
  }
}
