/*
 * Searches routes whose cost depends on the power grids of the lead unit's world, and can end a
 * search early where it meets an earlier path. FindThreatAwarePath fills one context, marks the
 * end part of the earlier path in the map cells, runs a leased query with the callbacks below and,
 * if flagged, straightens the result with SmoothPathSafely. During the run AIPathLevelCap limits
 * the node size per sector and AIPathNodeCallback adds the costs; while straightening,
 * AIPathStepCallback rejects steps into power. The context's tables are made on first use and
 * kept, so a context belongs to one search in one world.
 */
#include "ai/analysis/AIThreatPath.h"

#include <algorithm>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/system/Measure.h"
#include "core/thinkers/Thinker.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/LineWalk.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/pathfinder/Rejoin.h"
#include "world/entities/Entity.h"

// Gives the lowest index in first to last whose position is below the safe-node power. The range
// is cut to the array, and -1 stands for a null array, an empty range and a range without such a
// node alike.
LONG FindSafeNodeOnPath(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary) {
  if (nodes == nullptr) return -1;
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, count - 1);
  for (LONG i = first; i <= last; ++i)
    if (power.IsCellBelowPower(nodes[i], layer, avoidSecondary, kAISafeNodePower)) return i;
  return -1;
}

bool IsPathSafeAhead(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary) {
  if (nodes == nullptr) return true;
  // The end is taken from first as it was passed, before the loop raises it to 0: with first -2
  // and ahead 5 the nodes 0 to 3 are tested. An empty range counts as safe.
  const LONG last = std::min<LONG>(first + ahead, count - 1);
  for (LONG i = std::max<LONG>(first, 0); i <= last; ++i)
    if (!power.IsCellBelowPower(nodes[i], layer, avoidSecondary, kAISafeNodePower)) return false;
  return true;
}

// AIPathLevelCap takes the lowest of these values as a sector's cap. A block with a counted entry
// gives 2, the highest node level that PathCostThreat still charges for.
int PathCellClass(const CAIE_World& world, LONG blockX, LONG blockY) {
  return world.BlockCountAt(blockX, blockY) == 0 ? 3 : 2;
}

bool PathStepSafe(const CAIE_World* world, const CellPos& cell, DWORD flags, BYTE layer, bool avoidSecondary) {
  if (world == nullptr) return true;
  // With the power cost flag the cell must pass for ground and for air, whatever layer the unit
  // moves on. This test stands before the plain one, so a plain path with the flag still avoids
  // such cells.
  if ((flags & kAIPathCostPower) != 0 && (!world->IsCellBelowPower(cell, kAIPowerGround, false, 0.0f) ||
                                          !world->IsCellBelowPower(cell, kAIPowerAir, false, 0.0f)))
    return false;
  if ((flags & kAIPathPlain) != 0) return true;
  // Any other layer has no power of its own to ask for, so the step passes.
  if (layer != kAIPowerGround && layer != kAIPowerAir) return true;
  return world->IsCellBelowPower(cell, layer, avoidSecondary, 0.0f);
}

LONG FindSafeNodeOnPath(const CAIP_Power& power, const WaypointList& path, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary) {
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, path.m_iCount - 1);
  if (first > last) return -1;
  LONG i = first;
  // A transport node is accepted without asking for power at its position. The list is entered
  // once through NodeAt and then followed by its links, with i counting along so that the index
  // can be returned.
  for (const WaypointNode* node = path.NodeAt(first); node != nullptr && i <= last; node = node->next, ++i)
    if (WaypointList::IsTransport(node) ||
        power.IsCellBelowPower(WaypointPos(node), layer, avoidSecondary, kAISafeNodePower))
      return i;
  return -1;
}

bool IsPathSafeAhead(const CAIP_Power& power, const WaypointList& path, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary) {
  // Here first is raised to 0 before ahead is added, so -2 and 5 test the nodes 0 to 5, unlike in
  // the array form. Transport nodes are passed over and do not make the path unsafe.
  first = std::max<LONG>(first, 0);
  const LONG last = std::min<LONG>(first + ahead, path.m_iCount - 1);
  if (first > last) return true;
  LONG i = first;
  for (const WaypointNode* node = path.NodeAt(first); node != nullptr && i <= last; node = node->next, ++i)
    if (!WaypointList::IsTransport(node) &&
        !power.IsCellBelowPower(WaypointPos(node), layer, avoidSecondary, kAISafeNodePower))
      return false;
  return true;
}

namespace {

// The cell a node is costed at: its own for a cell, the first of its block
// for a block; a region has none.
bool NodeCell(const CPathNode* node, CellPos* out) {
  if (node->kind == kNodeCell) {
    *out = {node->x, node->y, 0};
    return true;
  }
  // Block coordinates count in blocks of their own level: a level 2 block at x 3 starts at cell 3
  // << 2 = 12.
  if (node->kind == kNodeBlock) {
    *out = {static_cast<SHORT>(static_cast<LONG>(node->x) << node->level),
            static_cast<SHORT>(static_cast<LONG>(node->y) << node->level), 0};
    return true;
  }
  return false;
}

// The power cell of a node's cell (x / 2 and y / 2 towards zero); null
// outside the grid or without one.
const CAIE_World::SCell* NodePowerCell(const SAIPathContext& context, const CellPos& cell) {
  return context.pWorld != nullptr ? context.pWorld->CellAt(cell.x / kAIPowerCellCells, cell.y / kAIPowerCellCells)
                                   : nullptr;
}

// The power bits of the node's power cell (x / 2 and y / 2 towards zero)
// from the context's table, whose rows are made from the world's grid as
// the search first comes to them; false outside the grid or without one.
bool NodePowerBits(SAIPathContext& context, LONG cellX, LONG cellY, BYTE* bits) {
  const CAIE_World* world = context.pWorld;
  if (world == nullptr) return false;
  // The first call fixes the table's size from the world's grid and marks each row as not yet
  // read. A row is then read once and kept, so later changes of the grid do not reach a running
  // search.
  if (context.bPowerKnown == 0) {
    context.lPowerColumns = world->GetGridWidth();
    context.lPowerRows = world->GetGridHeight();
    context.PowerBits.assign(static_cast<std::size_t>(context.lPowerColumns) * context.lPowerRows, 0);
    context.PowerRowsKnown.assign(static_cast<std::size_t>(context.lPowerRows), 0);
    context.bPowerKnown = 1;
  }
  // Cell (7, 5) lies in power cell (3, 2); in a table of 64 columns its bits are at index 2 * 64 +
  // 3 = 131.
  const LONG x = cellX / kAIPowerCellCells;
  const LONG y = cellY / kAIPowerCellCells;
  if (x < 0 || y < 0 || x >= context.lPowerColumns || y >= context.lPowerRows) return false;
  BYTE* row = &context.PowerBits[static_cast<std::size_t>(y) * context.lPowerColumns];
  // The range check above has shown that y is a row of the grid and that there is at least one
  // column, so the walk from CellAt(0, y) stays within that row.
  if (context.PowerRowsKnown[static_cast<std::size_t>(y)] == 0) {
    // A row of the grid lies in one piece, in grid order.
    const CAIE_World::SCell* cells = world->CellAt(0, y);
    for (LONG i = 0; i < context.lPowerColumns; ++i)
      row[i] = static_cast<BYTE>((cells[i].llReachGround != 0 ? kAIPathBitReachGround : 0) |
                                 (cells[i].llReachAir != 0 ? kAIPathBitReachAir : 0) |
                                 (cells[i].llZoneGround != 0 ? kAIPathBitZoneGround : 0) |
                                 (cells[i].llZoneAir != 0 ? kAIPathBitZoneAir : 0));
    context.PowerRowsKnown[static_cast<std::size_t>(y)] = 1;
  }
  *bits = row[x];
  return true;
}

// A layer other than ground or air yields 0, so PathCostPower adds no reach power for it.
LONGLONG ReachPower(const CAIE_World::SCell& cell, BYTE layer) {
  return layer == kAIPowerGround ? cell.llReachGround : layer == kAIPowerAir ? cell.llReachAir : 0;
}

// A cell of the node (every cell of a block) carries the earlier path's
// flag bit.
bool NodeOnOldPath(const SAIPathContext& context, const CPathCore* core, const CPathNode* node) {
  // A mask of 0 means that no earlier path is marked. Region nodes never match, and for a block
  // one marked cell is enough. Blocks are read in the search's own layer, so the path has to be
  // marked in that layer to be found.
  const DWORD mask = context.dwOldPathMask;
  if (mask == 0) return false;
  if (node->kind == kNodeCell) return node->cell != nullptr && (node->cell->dwFlags & mask) != 0;
  if (node->kind != kNodeBlock || node->map == nullptr) return false;
  const LONG n = kPathBlockSize[node->level];
  const LONG x0 = static_cast<LONG>(node->x) << node->level;
  const LONG y0 = static_cast<LONG>(node->y) << node->level;
  for (LONG dy = 0; dy < n; ++dy)
    for (LONG dx = 0; dx < n; ++dx) {
      const SMapGridCell* cell = node->map->GetCell(core->m_ucLayer, x0 + dx, y0 + dy);
      if (cell != nullptr && (cell->dwFlags & mask) != 0) return true;
    }
  return false;
}

}  // namespace

void PathCostThreat(SAIPathContext& context, CPathCore* core, CPathNode* node) {
  if (core == nullptr || node == nullptr) return;
  CellTestContext& step = core->m_Context;
  // This comes before any costing: the node where the search meets the marked path ends the query
  // and is not charged. bReachedOldPath later becomes the return value of FindThreatAwarePath.
  if (context.bReuseOldPath != 0 && NodeOnOldPath(context, core, node)) {
    context.bReachedOldPath = 1;
    if (context.pRequest != nullptr) context.pRequest->EndAtNode(node);
    return;
  }
  // A node's cost flags are its own: those of the node it was reached from
  // do not count for it.
  step.dwStepFlags &= ~(kAIPathNodeUnderFire | kAIPathNodeCosted);
  const BYTE level = PathNodeLevel(node);
  if (level > 2) return;
  if (level == 2 && (node->x % 4 != 0 || node->y % 4 != 0)) return;
  if (level == 1 && (node->x % 2 != 0 || node->y % 2 != 0)) return;
  // The cell the node is costed at: its own, or the first of its block.
  if (node->kind != kNodeCell && node->kind != kNodeBlock) return;
  const BYTE shift = node->kind == kNodeBlock ? node->level : 0;
  const LONG cellX = static_cast<SHORT>(static_cast<LONG>(node->x) << shift);
  const LONG cellY = static_cast<SHORT>(static_cast<LONG>(node->y) << shift);
  BYTE power = 0;
  // Without a world or off its grid the node costs nothing and the escape test is not reached
  // either, so pWorld is not null from here on.
  if (!NodePowerBits(context, cellX, cellY, &power)) return;
  const BYTE reach = context.ucLayer == kAIPowerGround ? kAIPathBitReachGround
                     : context.ucLayer == kAIPowerAir  ? kAIPathBitReachAir
                                                       : 0;
  const BYTE zone = context.ucLayer == kAIPowerGround ? kAIPathBitZoneGround
                    : context.ucLayer == kAIPowerAir  ? kAIPathBitZoneAir
                                                      : 0;
  // Two bits of the request's options choose the alternative costs, 0x1 for reach power and 0x2
  // for zone power. Without a request the normal costs apply.
  const DWORD options = context.pRequest != nullptr ? context.pRequest->m_dwOptions : 0;
  // Reach power also sets the costed flag, which the zone test below checks. A cell with both
  // kinds of power therefore pays the fire cost alone, not the sum.
  if ((step.dwStepFlags & (kAIPathNodeUnderFire | kAIPathNodeCosted)) == 0 && (power & reach) != 0) {
    step.dwStepFlags |= kAIPathNodeUnderFire | kAIPathNodeCosted;
    step.fStepPenalty += (options & 0x1) != 0 ? kAIPathFireCostOption : kAIPathFireCost;
  }
  if (context.bAvoidSecondary != 0 && (step.dwStepFlags & kAIPathNodeCosted) == 0 && (power & zone) != 0) {
    step.dwStepFlags |= kAIPathNodeCosted;
    step.fStepPenalty += (options & 0x2) != 0 ? kAIPathSecondaryCostOption : kAIPathSecondaryCost;
  }
  // An escaping search ends at the first uncharged node whose surroundings are below the limit
  // too. The area test comes after the two cheap ones, so it is made just for nodes without a
  // penalty. The radius constant counts power cells and is multiplied into map cells.
  if (step.fStepPenalty == 0.0f && (context.dwFlags & kAIPathEscape) != 0 &&
      context.pWorld->IsAreaBelowPower(nullptr, CellPos{static_cast<SHORT>(cellX), static_cast<SHORT>(cellY), 0}, 0, kAIPathEscapeRadius * kAIPowerCellCells, context.ucLayer,
                                       context.bAvoidSecondary != 0, 0.0f) &&
      context.pRequest != nullptr)
    context.pRequest->EndAtNode(node);
}

// Adds the reach power itself to the penalty, on top of what PathCostThreat charged, so that
// stronger power costs more. A block is charged for its first cell alone, and a region not at all.
void PathCostPower(SAIPathContext& context, CPathCore* core, CPathNode* node) {
  if (core == nullptr || node == nullptr) return;
  CellPos cell;
  if (!NodeCell(node, &cell)) return;
  const CAIE_World::SCell* power = NodePowerCell(context, cell);
  if (power == nullptr) return;
  core->m_Context.fStepPenalty += AIPowerValue(ReachPower(*power, context.ucLayer));
}

namespace {

// The failure guard around one node cost; the search's own callback calls
// the costs directly, so that they are compiled into it.
template <typename Evaluate>
void GuardNodeCost(SAIPathContext& context, CPathCore* core, Evaluate&& evaluate) {
  // After one failure the remaining node costs of this search are skipped, and the search goes on
  // without them.
  if (context.bFailed != 0 || core == nullptr) return;
  const DWORD flags = core->m_Context.dwStepFlags;
  const float penalty = core->m_Context.fStepPenalty;
  try {
    evaluate();
  } catch (...) {
    // Building the power table can throw for lack of memory. The exception stops here instead of
    // passing through the search, and the restored flags and penalty leave no half-charged node
    // behind.
    context.bFailed = 1;
    core->m_Context.dwStepFlags = flags;
    core->m_Context.fStepPenalty = penalty;
  }
}

}  // namespace

void AIGuardPathNode(SAIPathContext& context, CPathCore* core, CPathNode* node, AIPathNodeCost evaluate) {
  GuardNodeCost(context, core, [&] { evaluate(context, core, node); });
}

void AIPathNodeCallback(void* data, CPathCore* core, CPathNode* node) {
  SAIPathContext& context = *static_cast<SAIPathContext*>(data);
  // The threat cost has to run first: its escape test asks for a penalty of exactly 0, which the
  // power added by PathCostPower for the same node would spoil. If it fails, the guard skips the
  // second cost as well.
  if ((context.dwFlags & kAIPathPlain) == 0) GuardNodeCost(context, core, [&] { PathCostThreat(context, core, node); });
  if ((context.dwFlags & kAIPathCostPower) != 0)
    GuardNodeCost(context, core, [&] { PathCostPower(context, core, node); });
}

BYTE AIPathLevelCap(void* data, CMapGrid*, LONG sectorX, LONG sectorY) {
  SAIPathContext& context = *static_cast<SAIPathContext*>(data);
  const CAIE_World* world = context.pWorld;
  if (world == nullptr) return 3;
  // A sector of 16 cells holds 2 x 2 blocks: the lowest class of them.
  constexpr LONG kBlocks = 16 / kAIPowerBlockCells;
  if (context.bCapsKnown == 0) {
    // The division rounds up so that an odd last block still gets a sector: 9 blocks at 2 per
    // sector make (9 + 1) / 2 = 5 columns.
    context.lSectorColumns = (world->GetBlockWidth() + kBlocks - 1) / kBlocks;
    context.lSectorRows = (world->GetBlockHeight() + kBlocks - 1) / kBlocks;
    context.SectorCaps.assign(static_cast<std::size_t>(context.lSectorColumns) * context.lSectorRows, 3);
    for (LONG sy = 0; sy < context.lSectorRows; ++sy)
      for (LONG sx = 0; sx < context.lSectorColumns; ++sx) {
        // One counted block is enough to lower the whole sector: classes 3, 3, 2 and 3 give a cap
        // of 2.
        int level = 3;
        for (LONG j = 0; j < kBlocks; ++j)
          for (LONG i = 0; i < kBlocks; ++i)
            level = std::min(level, PathCellClass(*world, sx * kBlocks + i, sy * kBlocks + j));
        context.SectorCaps[static_cast<std::size_t>(sy) * context.lSectorColumns + sx] = static_cast<BYTE>(level);
      }
    context.bCapsKnown = 1;
  }
  // Sectors off the grid hold no counted block.
  if (sectorX < 0 || sectorY < 0 || sectorX >= context.lSectorColumns || sectorY >= context.lSectorRows) return 3;
  return context.SectorCaps[static_cast<std::size_t>(sectorY) * context.lSectorColumns + sectorX];
}

bool AIPathStepCallback(void* data, const SFootprintRecord2* record) {
  const SAIPathContext& context = *static_cast<const SAIPathContext*>(data);
  // Without a footprint record there is no cell to ask about, so the step is allowed.
  if (record == nullptr) return true;
  return PathStepSafe(context.pWorld, CellPos{record->x, record->y, 0}, context.dwFlags, context.ucLayer,
                      context.bAvoidSecondary != 0);
}

namespace {

// The lead entity's request fields: movement class, layer and footprint.
CPathRequest LeadRequest(SAIEntity* lead) {
  CPathRequest request;
  // A null lead, or one whose entity is missing or has no type, still yields a usable request of
  // movement class 0. Callers may therefore pass a null lead here.
  SEntity* entity = lead != nullptr ? lead->pEntity : nullptr;
  if (entity != nullptr && entity->pType != nullptr) request.SetFromEntity(entity);
  else request.SetClass(0);
  request.entity = entity;
  return request;
}

// The earlier path's cells from the rejoin node to its end carry a flag bit
// of the pool while the query runs; they lose it and the bit goes back on
// every way out.
struct SOldPathMark {
  WaypointList* pPath = nullptr;
  LONG lFirst = 0;
  LONG lLast = -1;
  int iLayer = 0;
  DWORD dwBit = 0;
  SOldPathMark() = default;
  SOldPathMark(const SOldPathMark&) = delete;
  SOldPathMark& operator=(const SOldPathMark&) = delete;
  ~SOldPathMark() { Release(); }
  void Release() {
    // A bit of 0 means that nothing is held, so the destructor does nothing after an explicit
    // release.
    if (dwBit == 0) return;
    // The cells are cleared before the bit goes back to the pool. In the other order a new holder
    // of the bit could find these marks and take them for its own.
    ClearWaypointCells(pPath, lFirst, lLast, iLayer, dwBit);
    g_QueryStackPool.Release(dwBit);
    dwBit = 0;
  }
};

// The query's time on every way out.
struct SPathQueryTimer {
  // The start time lies in the map's shared state and not in this object, so timed queries on the
  // same map must not be nested.
  explicit SPathQueryTimer(SAIPathQueryState& state) : m_State(state) { m_State.qwTimerStart = MeasureReadClock(); }
  SPathQueryTimer(const SPathQueryTimer&) = delete;
  SPathQueryTimer& operator=(const SPathQueryTimer&) = delete;
  ~SPathQueryTimer() {
    ++m_State.dwTimerCalls;
    m_State.qwTimerTotal += MeasureReadClock() - m_State.qwTimerStart;
  }
  SAIPathQueryState& m_State;
};

// An entity whose id no longer resolves to itself has left the game, even if a map cell still
// points to it.
bool IsRemovedEntity(const SEntity* entity) { return entity->Id.Resolve() != entity; }

}  // namespace

SAIPathQueryState& AIPathQueryStateOf(CAIP_Map& map) { return map.GetPathState(); }

// The result tells whether the search ended on the earlier path, not whether a path was found:
// false is also the answer of an ordinary search that reached its destination. The caller has to
// look at the path itself for success.
bool FindThreatAwarePath(CAIP_Map& map, const MapPos& start, const MapPos* destination, SAIEntity* lead,
                         WaypointList* path, DWORD flags, WaypointList* earlier, LONG earlierIndex, LONG lookAhead,
                         CAIDebugGfx* debug) {
  SAIPathQueryState& state = AIPathQueryStateOf(map);
  SPathQueryTimer timer(state);
  state.bCrossedOldPath = 0;
  CPFQueryLease lease;
  CPFQuery* query = lease.query();

  const CPathRequest lead0 = LeadRequest(lead);
  SEntity* entity = lead0.entity;
  // The escape flag is dropped below just when there is a destination. Without one it stays, since
  // the target handed to the query is then merely the start.
  const CAIE_World* world = GetWorldElement(lead);
  // A group that stands out of reach already goes to its destination.
  if ((flags & kAIPathEscape) != 0 && destination != nullptr && entity != nullptr &&
      (world == nullptr || world->IsCellBelowPower(entity->mpPos.sp, lead0.layer, false, 0.0f)))
    flags &= ~kAIPathEscape;

  SAIPathContext context;
  context.pOwner = &map;
  context.pRequest = query;
  context.dwFlags = flags;
  context.pShape = lead0.gridView;
  context.ucLayer = lead0.layer;
  context.bAvoidSecondary = (flags & kAIPathAvoidSecondary) != 0 ? 1 : 0;
  context.pWorld = world;

  // The result may be the earlier path itself: the search reads a copy,
  // so that the marked cells are the ones cleared again.
  WaypointList earlierCopy;
  if (earlier != nullptr && earlier == path) {
    earlierCopy.Init(*earlier);
    earlier->CopyTo(earlierCopy);
    earlier = &earlierCopy;
  }
  // Declared after earlierCopy and so destroyed before it: on an early exit the cells are still
  // cleared through the nodes of the copy. The copy is needed because path->Clear() further down
  // would empty a list that is both result and earlier path.
  SOldPathMark mark;
  const CAIP_Power* power = AIGetPowerPart(map.GetAIPlayer());
  if (earlier != nullptr && earlier->m_iCount > 0 && power != nullptr) {
    const LONG last = earlier->m_iCount - 1;
    // The search may rejoin no sooner than lookAhead nodes past the current one. With 20 nodes,
    // index 4 and lookAhead 10 it looks from node 14 on; with 10 nodes it looks at the last one,
    // 9. Power is tested just to find the rejoin node, and the nodes after it are marked whatever
    // power they carry.
    const LONG from = std::min<LONG>(earlierIndex + lookAhead, last);
    const LONG rejoin = FindSafeNodeOnPath(*power, *earlier, from, last, context.ucLayer, context.bAvoidSecondary != 0);
    if (rejoin >= 0) {
      // The range is filled in before the bit is acquired, so that a failure during the marking
      // still clears the cells and returns the bit.
      mark.pPath = earlier;
      mark.lFirst = rejoin;
      mark.lLast = last;
      mark.iLayer = context.ucLayer;
      mark.dwBit = g_QueryStackPool.Acquire(__FILE__, __LINE__);
      MarkWaypointCells(earlier, rejoin, last, context.ucLayer, mark.dwBit);
      if (debug != nullptr) {
        LONG i = rejoin;
        for (const WaypointNode* node = earlier->NodeAt(rejoin); node != nullptr && i <= last; node = node->next, ++i)
          if (WaypointList::IsUsable(node))
            debug->DrawCircle(WaypointPos(node), kAIPathMarkRadius, kAIPathMarkColour, false);
      }
      context.bReuseOldPath = 1;
      context.dwOldPathMask = mark.dwBit;
    }
  }

  SEntity* occupant = nullptr;
  // The occupant is looked up just when no earlier path is marked; otherwise the goal kind stays
  // 0.0.
  if (context.bReuseOldPath == 0 && destination != nullptr) {
    if (CMapGrid* grid = GridOfPos(*destination)) {
      const SMapGridCell* cell = grid->GetCell(context.ucLayer, destination->sp.x, destination->sp.y);
      if (cell != nullptr && cell->pOccupant != nullptr && !IsRemovedEntity(cell->pOccupant))
        occupant = cell->pOccupant;
    }
  }
  // The parameter chain of a destination: the goal kind (1.0 with an
  // occupant, the nearest cell of its shape) and the occupant.
  float goalKind = occupant != nullptr ? 1.0f : 0.0f;
  CPFParam_float goalParam(1, &goalKind);
  CPFParam_pointer occupantParam(3, occupant);
  // Both entries are handed over even without an occupant, then as kind 0.0 and a null pointer.
  const SPathOption items[2] = {{static_cast<LONG>(goalParam.m_dwValue), *goalParam.m_pValue, nullptr},
                                {static_cast<LONG>(occupantParam.m_dwValue), 0.0f, occupantParam.m_pPointer}};
  const SPathOptions options{2, items};

  state.dwFrameStamp = XxxGetGameServerFrame() + 1;
  const bool plain = (flags & kAIPathPlain) != 0;
  const bool costPower = (flags & kAIPathCostPower) != 0;
  // A plain query gets no level cap, and a node callback just for the power cost. It never ends on
  // an earlier path, because PathCostThreat, which detects that, is not called for it.
  PathNodeCallback perNode = !plain || costPower ? &AIPathNodeCallback : nullptr;
  PathLevelCapCallback levelCap = !plain ? &AIPathLevelCap : nullptr;
  if (path != nullptr) path->Clear();
  query->Run(start, lead0.movementClass, nullptr, nullptr, nullptr, levelCap, perNode, &context, kAIPathWalkMode, 3,
             0.0f, 0, entity, 0, path, destination != nullptr ? destination : &start, -1, 0,
             destination != nullptr ? &options : nullptr);
  // The marks serve the node costs of the run alone, so cells and bit are given back before the
  // straightening leases a query of its own.
  mark.Release();

  if (path != nullptr && (flags & kAIPathShortcutFirst) != 0)
    SmoothPathSafely(lead, path, kAIPathWalkMode, flags, 1, -1);
  if (path != nullptr && (flags & kAIPathShortcutEvery10) != 0)
    for (LONG from = 1; from < path->m_iCount - 1; from += 10)
      SmoothPathSafely(lead, path, kAIPathWalkMode, flags, from, -1);

  state.bCrossedOldPath = context.bReachedOldPath;
  return state.bCrossedOldPath != 0;
}

bool FindThreatAwarePath(CAIP& caller, const MapPos& start, const MapPos* destination, SAIEntity* lead,
                         WaypointList* path, DWORD flags, WaypointList* earlier, LONG earlierIndex, LONG lookAhead,
                         CAIDebugGfx* debug) {
  CAIP_Map* map = AIGetMapPart(caller.GetAIPlayer());
  // A player without a map part gets false, and the path keeps its old content, as it is not
  // cleared here.
  if (map == nullptr) return false;
  return FindThreatAwarePath(*map, start, destination, lead, path, flags, earlier, earlierIndex, lookAhead, debug);
}

void SmoothPathSafely(SAIEntity* lead, WaypointList* path, BYTE walkMode, DWORD flags, LONG first, LONG last) {
  if (path == nullptr || path->m_iCount < 2) return;
  const LONG lastIndex = path->m_iCount - 1;
  // A first or last of -1 stands for node 1 and the last node. A path of two nodes then gives 1 >=
  // 1 and is left alone, so by default at least three nodes are needed.
  if (first == -1) first = 1;
  if (last == -1 || last > lastIndex) last = lastIndex;
  if (first < 0 || first >= last) return;
  CPathRequest request = LeadRequest(lead);
  SAIPathContext context;
  context.pOwner = lead;
  context.dwFlags = flags;
  context.pShape = request.gridView;
  context.ucLayer = request.layer;
  context.bAvoidSecondary = (flags & kAIPathAvoidSecondary) != 0 ? 1 : 0;
  context.pWorld = GetWorldElement(lead);
  CPFQueryLease lease;
  context.pRequest = lease.query();
  // Each step is judged by PathStepSafe through this context. Without a world element, or with the
  // plain flag and no power cost, it allows each step, so power does not limit the shortcuts.
  ShortcutPath(lease.core(), request, path, walkMode, first, first + 1, last, nullptr, nullptr, &AIPathStepCallback,
               &context);
}
