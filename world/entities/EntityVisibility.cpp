/*
 * Answers whether a player has explored, sees or detects an entity. Each question first goes
 * through tests that need no map lookup, such as the scenario flag, the visibility mode, shared
 * vision and reveal bits. When those do not settle it, the entity's cells are walked on a map grid
 * and matched with the player's view. The result goes into three masks with one bit per player,
 * where a set bit in the unexplored and unseen masks means "no". The masks are recomputed for the
 * asking player on every such lookup, so callers need no earlier update.
 */
#include "world/entities/EntityVisibility.h"

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// While this is null, IsEntityVisibleToViewer falls back to the per-player answer.
PFN_VisualSeenByAnyViewer g_pfnVisibilityVisualAnswer = nullptr;

// What the walk over an entity's cells has noted for one player.
struct SVisibilityWalk {
  int player;
  DWORD bit;
  // Points straight at the cache's mask, so a detection is recorded during the walk, whereas
  // explored and visible are applied by Update only after the walk has returned.
  DWORD* detected;
  bool explored = false;
  bool visible = false;

  bool Done() const { return explored && visible; }

  // One grid cell (x, y) of a map grid; cells outside the grid, and grids
  // without a view for the player, note nothing.
  void Visit(const CMapGrid* grid, LONG x, LONG y) {
    if (grid == nullptr || !grid->IsInside(x, y)) return;
    CPlayerVisibilityLayer* view = grid->GetPlayerView(player);
    if (view == nullptr) return;
    // The views keep one record and one exploration bit per map cell, two
    // grid cells wide.
    const DWORD mapX = static_cast<DWORD>(x) / 2;
    // Grid cells (6, 4), (7, 4), (6, 5) and (7, 5) all halve to map cell (3, 2).
    const DWORD mapY = static_cast<DWORD>(y) / 2;
    if (view->IsExplored(mapX, mapY)) explored = true;
    const SVisibilityCell* cell = view->GetCell(mapX, mapY);
    if (cell == nullptr) return;
    if (cell->ucLitCount != 0) visible = true;
    if (cell->GetDetectorCount() != 0) *detected |= bit;
  }
};

// The grid cell of a cell record of the grid's cells; false when the record
// does not belong to the grid.
bool VisibilityCellPlace(const CMapGrid* grid, const SMapGridCell* cell, LONG* x, LONG* y) {
  // The column count is a divisor below, so zero has to be refused here.
  if (grid == nullptr || cell == nullptr || grid->m_pCells == nullptr || grid->m_dwColumns == 0) return false;
  // The range covers all layers. With zero cells per layer the total is 0 and the next test
  // rejects every record before the modulo can divide by zero.
  const std::size_t total = static_cast<std::size_t>(grid->m_dwCellsPerLayer) * grid->m_ucLayerCount;
  if (cell < grid->m_pCells || cell >= grid->m_pCells + total) return false;
  // Drops the layer, so stacked cells share one place: with 100 cells per layer and 10 columns,
  // record 237 becomes 37, which is x 7, y 3.
  const std::size_t inLayer = static_cast<std::size_t>(cell - grid->m_pCells) % grid->m_dwCellsPerLayer;
  *x = static_cast<LONG>(inLayer % grid->m_dwColumns);
  *y = static_cast<LONG>(inLayer / grid->m_dwColumns);
  return true;
}

// The cells of the shape (or the single cell) placed at (x, y).
void VisitShapeCells(SVisibilityWalk& walk, const CMapGrid* grid, const CGridShape* shape, LONG x, LONG y) {
  if (shape == nullptr || shape->pCells == nullptr || shape->iNumCells <= 0) {
    walk.Visit(grid, x, y);
    return;
  }
  for (LONG i = 0; i < shape->iNumCells && !walk.Done(); ++i)
    walk.Visit(grid, x + shape->pCells[i].x, y + shape->pCells[i].y);
}

// Tries three sources in order: the cells recorded in the entity's map data, the footprint at its
// grid position, then the footprint at its centre. A recorded list with cells is final, even if
// none of them can be placed on the grid.
void WalkEntityCells(SVisibilityWalk& walk, const SEntity* entity, const COnWorldAttribute* onWorld) {
  const auto* footprint = static_cast<const SOnMapData*>(entity->apData[ED_ONMAP]);
  if (footprint != nullptr && footprint->iCellCount > 0 && footprint->ppCells != nullptr) {
    for (LONG i = 0; i < footprint->iCellCount && !walk.Done(); ++i) {
      LONG x = 0;
      LONG y = 0;
      if (VisibilityCellPlace(footprint->pGrid, footprint->ppCells[i], &x, &y)) walk.Visit(footprint->pGrid, x, y);
    }
    return;
  }
  const CMapGrid* grid = entity->mpPos.GetMapGrid();
  if (grid != nullptr && grid->IsInside(entity->mpPos.sp.x, entity->mpPos.sp.y)) {
    VisitShapeCells(walk, grid, onWorld->m_pFootprint, entity->mpPos.sp.x, entity->mpPos.sp.y);
    return;
  }
  // The cell of the centre on the map grid of the entity's world.
  CWorldAttribute* world = GetEntityWorld(entity);
  if (world == nullptr) world = onWorld->m_pWorld;
  const SEntity* mapEntity = world != nullptr ? world->GetMapEntity() : nullptr;
  const SOnShelterData* layer = mapEntity != nullptr ? mapEntity->GetOnShelter() : nullptr;
  const CMapGrid* centreGrid = layer != nullptr ? layer->pMapGrid : nullptr;
  // With no grid nothing is noted, and the player's bits stay unexplored and unseen.
  if (centreGrid == nullptr) return;
  CellPos cell;
  CellPosFromVec3Floor(&cell, entity->fpCenterPos);
  // Makes the cell relative to the grid's origin: cell 130 on a grid starting at 128 is column 2.
  VisitShapeCells(walk, centreGrid, onWorld->m_pFootprint, cell.x - centreGrid->m_sOriginX,
                  cell.y - centreGrid->m_sOriginY);
}

bool VisibilityOwnerShares(const SEntity* entity, int player) {
  return PlayerGivesVision(entity->Owner, player) && entity->DeadTime == 0;
}

bool VisibilityRevealedToAll(const SEntity* entity) {
  return g_pCASight != nullptr && g_pCASight->HasRevealBits(entity, kSightRevealToAll);
}

bool VisibilitySiteNotStarted(const SEntity* entity) {
  return g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(entity);
}

bool VisibilityIsDead(const SEntity* entity) {
  // Without the die attribute, a nonzero DeadTime decides.
  return g_pCADie != nullptr ? g_pCADie->IsDead(entity) : entity->DeadTime != 0;
}

// The tests the unexplored and the fog answers share: true when they answer
// "no" without looking at the cache.
bool VisibilityNeedsNoCache(const SEntity* entity, int player) {
  if (g_bSpecialScenario != 0 || g_lVisibilityMode == kVisibilityModeAllVisible) return true;
  if (VisibilityRevealedToAll(entity)) return true;
  // Shared sight stops counting once the entity is dead; from then on the cells decide.
  return g_pCASight != nullptr && g_pCASight->IsSharedWith(entity, player) && !VisibilityIsDead(entity);
}

// The player's bits after an update: in the entity's cache, or, for a
// record without one, in a scratch cache that is not kept.
DWORD UpdatedVisibilityBits(SEntity* entity, int player, DWORD SEntityVisibility::*mask) {
  // The mask argument picks which of the three masks is returned, cut down to this player's bit,
  // so callers only compare with zero.
  SEntityVisibility scratch;
  SEntityVisibility* cache = GetEntityVisibilityCache(entity);
  if (cache == nullptr) {
    scratch.pEntity = entity;
    cache = &scratch;
  }
  cache->Update(player);
  return cache->*mask & SEntityVisibility::PlayerBit(player);
}

}  // namespace

void SEntityVisibility::Update(int player) {
  const DWORD bit = PlayerBit(player);
  const COnWorldAttribute* onWorld = pEntity != nullptr ? GetOnWorld(pEntity) : nullptr;
  if (onWorld == nullptr) {
    // An entity that is not on a world is unexplored and unseen for all players, not just the
    // asking one.
    dwUnexplored = 0xFFFFFFFFu;
    dwUnseen = 0xFFFFFFFFu;
    return;
  }
  // Starts from the "no" answer and lets the walk clear it. Other players' bits keep the values of
  // their own last update.
  dwUnexplored |= bit;
  dwUnseen |= bit;
  dwDetected &= ~bit;
  try {
    SVisibilityWalk walk{player, bit, &dwDetected};
    WalkEntityCells(walk, pEntity, onWorld);
    if (walk.explored) dwUnexplored &= ~bit;
    if (walk.visible) dwUnseen &= ~bit;
  } catch (...) {
    // The masks stay as the walk left them.
  }
}

// Calling this again returns the existing cache. The entity's pVisibility holds it until
// DeleteEntityVisibility frees it together with its zero-filled buffer.
SEntityVisibility* NewEntityVisibility(SEntity* entity) {
  if (entity == nullptr) return nullptr;
  if (entity->pVisibility != nullptr) return static_cast<SEntityVisibility*>(entity->pVisibility);
  auto* cache = new SEntityVisibility;
  cache->pBuffer = new DWORD[SEntityVisibility::kBufferWords]();
  cache->pEntity = entity;
  entity->pVisibility = cache;
  return cache;
}

void DeleteEntityVisibility(SEntity* entity) {
  if (entity == nullptr || entity->pVisibility == nullptr) return;
  auto* cache = static_cast<SEntityVisibility*>(entity->pVisibility);
  delete[] cache->pBuffer;
  delete cache;
  // Clearing the pointer makes a second call harmless and sends later questions to the scratch
  // cache.
  entity->pVisibility = nullptr;
}

SEntityVisibility* GetEntityVisibilityCache(const SEntity* entity) {
  return entity != nullptr ? static_cast<SEntityVisibility*>(entity->pVisibility) : nullptr;
}

bool IsEntityUnexploredForPlayer(SEntity* entity, int player) {
  if (entity == nullptr || VisibilityNeedsNoCache(entity, player)) return false;
  return UpdatedVisibilityBits(entity, player, &SEntityVisibility::dwUnexplored) != 0;
}

bool IsEntityInFogForPlayer(SEntity* entity, int player) {
  if (entity == nullptr || VisibilityNeedsNoCache(entity, player)) return false;
  return UpdatedVisibilityBits(entity, player, &SEntityVisibility::dwUnseen) != 0;
}

bool IsEntityDetectedByPlayer(SEntity* entity, int player) {
  if (entity == nullptr) return false;
  if (UpdatedVisibilityBits(entity, player, &SEntityVisibility::dwDetected) != 0) return true;
  return VisibilityRevealedToAll(entity);
}

bool IsEntityConcealedFromPlayer(SEntity* entity, int player) {
  if (entity == nullptr) return false;
  if (VisibilityOwnerShares(entity, player)) return false;
  if (g_pCASight == nullptr || !g_pCASight->IsRevealing(entity) || g_bSpecialScenario != 0) return false;
  // Below a fraction of 1 the entity counts as concealed whatever detectors cover it; from 1 on, a
  // detector's coverage ends the concealment.
  if (g_pCASight->GetRevealFraction(entity) < 1.0f) return true;
  if (VisibilitySiteNotStarted(entity)) return false;
  return UpdatedVisibilityBits(entity, player, &SEntityVisibility::dwDetected) == 0;
}

bool IsEntityVisibleToPlayer(SEntity* entity, int player) {
  if (entity == nullptr) return false;
  if (g_bSpecialScenario != 0) return true;
  if (VisibilityOwnerShares(entity, player)) return true;
  if (VisibilityRevealedToAll(entity)) return true;
  const bool siteNotStarted = VisibilitySiteNotStarted(entity);
  // Stands before the all-visible mode test, so even in that mode a fully concealing entity shows
  // only where it is detected.
  if (g_EntityInfo.IsFullyConcealing(entity) && !siteNotStarted) {
    return UpdatedVisibilityBits(entity, player, &SEntityVisibility::dwDetected) != 0;
  }
  if (g_lVisibilityMode == kVisibilityModeAllVisible) return true;
  if (IsEntityUnexploredForPlayer(entity, player)) return false;
  // A site not yet started and without shelter data skips the fog test: being in view is not
  // enough, the owner must give the player vision.
  if (!siteNotStarted || entity->apData[ED_ONSHELTER] != nullptr) return !IsEntityInFogForPlayer(entity, player);
  return PlayerGivesVision(entity->Owner, player);
}

void SetVisualSeenByAnyViewer(PFN_VisualSeenByAnyViewer answer) { g_pfnVisibilityVisualAnswer = answer; }

bool IsEntityVisibleToViewer(SEntity* entity, int player) {
  if (entity != nullptr && entity->pVisual != nullptr && g_pfnVisibilityVisualAnswer != nullptr) {
    const int seen = g_pfnVisibilityVisualAnswer(entity->pVisual, player);
    // A negative answer means undecided: -1 falls through to the player test, 0 is not seen, 1 is
    // seen.
    if (seen >= 0) return seen != 0;
  }
  return IsEntityVisibleToPlayer(entity, player);
}

// Each requested answer may walk the cells again, so pass null for those not needed. A null entity
// gives false for all three.
void GetEntityVisibility(SEntity* entity, int player, bool* visible, bool* unexplored, bool* inFog) {
  if (visible != nullptr) *visible = IsEntityVisibleToPlayer(entity, player);
  if (unexplored != nullptr) *unexplored = IsEntityUnexploredForPlayer(entity, player);
  if (inFog != nullptr) *inFog = IsEntityInFogForPlayer(entity, player);
}

// A relation that is neither enemy nor ally, or a null entity, makes both this and
// AreEntitiesFriends false, so one is not the negation of the other.
bool AreEntitiesEnemies(const SEntity* a, const SEntity* b) {
  return a != nullptr && b != nullptr && GetPlayerRelation(a->Owner, b->Owner) == kRelationEnemy;
}

bool AreEntitiesFriends(const SEntity* a, const SEntity* b) {
  return a != nullptr && b != nullptr && GetPlayerRelation(a->Owner, b->Owner) == kRelationAlly;
}
