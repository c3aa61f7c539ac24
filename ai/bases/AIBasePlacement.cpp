#include "ai/bases/AIBasePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/BuildingPlacement.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/RangeCellWalk.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The player's entity type number of its workers.
constexpr int kAIBaseWorkerTypeNumber = 3;
// The walkers' cell test: a cell their class passes that holds nothing or
// a unit (which makes room); buildings and resources close it.
constexpr int kAIWalkableCellTest = 11;
// The searches' cell test of the same rule.
constexpr BYTE kAIReachCellTest = 16;
// The path's clear-first flag; its waypoints at most.
constexpr DWORD kAIPathClearFirst = 0x4;
constexpr LONG kAIFrontPathLimit = 1024;
// The reach query's window of world cells: half its range and this many
// more each way, for a range up to the most.
constexpr LONG kAIReachWindowMargin = 8;
constexpr float kAIReachWindowMost = 512.0f;
// The free cells between a member's footprint and a site beside it.
constexpr LONG kAISideLane = 3;
// The square base's size number of a generated box.
constexpr LONG kGeneratedBoxShape = 99;

bool GameCanPlace(const SEntityType* type, const MapPos& pos, BYTE slot) {
  return type != nullptr && CanPlaceEntityType(type, pos, slot, true);
}

// The footprint of a type; one cell for a type without a shape of its own.
CGridShape* ShapeOrCell(const SEntityType* type) {
  CGridShape* shape = type != nullptr ? GetEntityTypeShape(type) : nullptr;
  return shape != nullptr ? shape : FindGridShape(0);
}

// Every entity of the world grid within the radius (in cells) of the
// position's cell, each once.
template <typename F>
void ForEachNearCell(const MapPos& centre, LONG radius, F&& visit) {
  CWorldAttribute* world = GetMapPosWorld(centre);
  CMapGrid* grid = centre.GetMapGrid();
  CGridShape* cell = FindGridShape(0);
  if (world == nullptr || grid == nullptr || cell == nullptr) return;
  CAreaQuery* query = CAreaQuery::Begin(world, centre.sp.x + grid->m_sOriginX, centre.sp.y + grid->m_sOriginY, cell,
                                        radius, nullptr, true, 1, "AIBases", __LINE__);
  if (query == nullptr) return;
  try {
    while (SEntity* entity = query->Next()) visit(entity);
  } catch (...) {
    query->End();
    throw;
  }
  query->End();
}

// A reach and its context, as the around marks ask them.
struct SAroundReach {
  float (*pfnReach)(const SEntity* entity, void* context);
  void* pContext;
};

// Whether the entity can matter at any site: what the visitor's reach
// answers of it, before its distance.
bool AroundCouldMatter(const SEntity* entity, const void* context) {
  const auto& reach = *static_cast<const SAroundReach*>(context);
  return !IsMapEntity(entity) && reach.pfnReach(entity, reach.pContext) >= 0.0f;
}

// Whether an entity on the chains of the cells an area query of the radius
// around the position walks is one the test takes; the chains are walked
// directly, without the query's marks. Within a placement search and with a
// reach key, only the cells marked as holding an entity the reach takes are
// walked (the test takes no other).
template <typename F>
bool AnyAroundMatters(const MapPos& centre, LONG radius, F&& matters, SAroundReach* reach, std::uint64_t reachKey) {
  CWorldAttribute* world = GetMapPosWorld(centre);
  CMapGrid* grid = centre.GetMapGrid();
  // Without what the walk needs the query decides.
  if (world == nullptr || grid == nullptr) return true;
  float distance = 0.0f;
  auto pred = [&](SEntity* e) { return matters(e, &distance); };
  const LONG cx = centre.sp.x + grid->m_sOriginX;
  const LONG cy = centre.sp.y + grid->m_sOriginY;
  CPlacementSearch* search = reachKey != 0 ? CPlacementSearch::Current() : nullptr;
  if (search != nullptr) {
    const void* owner = reinterpret_cast<const void*>(reach->pfnReach);
    if (CRangeCellMarks* marks = search->Marks(world, &AroundCouldMatter, owner, reachKey, reach))
      return marks->Walk(cx, cy, radius, pred) != ERangeCellWalk::kNone;
  }
  return WalkRangeCellChains(*world, cx, cy, radius, pred) != ERangeCellWalk::kNone;
}

float GameFootprintDistance(const SEntityType* type, const MapPos& pos, const SEntity* entity) {
  if (entity == nullptr) return 0.0f;
  CGridShape* site = ShapeOrCell(type);
  CGridShape* other = ShapeOrCell(entity->pType);
  if (site == nullptr || other == nullptr) return MapPos::CellDistance(entity->mpPos, pos);
  return GridShapeCellDistance(pos.sp, site, entity->mpPos.sp, other, 0);
}

void GameForEachAround(const SEntityType* type, const MapPos& pos, float (*reach)(const SEntity* entity, void* context),
                       void (*visit)(SEntity* entity, float distance, void* context), void* context,
                       std::uint64_t reachKey) {
  if (type == nullptr || visit == nullptr) return;
  // The query reaches the footprint's farthest cell and the reach beyond.
  CGridShape* site = ShapeOrCell(type);
  LONG extent = 0;
  if (site != nullptr)
    extent = std::max({std::abs(site->iMinX), std::abs(site->iMaxX), std::abs(site->iMinY), std::abs(site->iMaxY)});
  const LONG radius = std::min<LONG>(extent + static_cast<LONG>(kAISiteAroundReach) + 1, kAISiteAroundQuery);
  // The visitor's own reach comes first: most entities around a site
  // cannot matter to it, and their footprints are not measured.
  auto matters = [&](SEntity* entity, float* distance) {
    if (IsMapEntity(entity)) return false;
    const float wanted = reach != nullptr ? reach(entity, context) : kAISiteAroundReach;
    if (wanted < 0.0f) return false;
    *distance = GameFootprintDistance(type, pos, entity);
    return *distance <= kAISiteAroundReach && *distance <= wanted;
  };
  // At nearly every site nothing around matters: a plain walk over the
  // chains of the query's cells tells so without the query's book-keeping.
  // It sees every entity the query would give (some twice, which changes
  // nothing: the reach only reads), so when it finds none the query would
  // find none either; when it finds one, the query visits as before.
  SAroundReach asked{reach, context};
  if (reach != nullptr && !AnyAroundMatters(pos, radius, matters, &asked, reachKey)) return;
  ForEachNearCell(pos, radius, [&](SEntity* entity) {
    float distance = 0.0f;
    if (matters(entity, &distance)) visit(entity, distance, context);
  });
}

// The two nearest distances of one walk around a candidate, kept for the
// second question about the same candidate (the point update asks both).
struct SNearCache {
  MapPos pos;
  LONG cells = -1;
  float fResource = 0.0f;
  float fImmobile = 0.0f;
};
SNearCache g_NearCache;

const SNearCache& NearestAround(const MapPos& pos, LONG cells) {
  if (g_NearCache.cells == cells && g_NearCache.pos.Equals(pos) && g_NearCache.pos.eidMap.wId == pos.eidMap.wId)
    return g_NearCache;
  SNearCache found;
  found.pos = pos;
  found.cells = cells;
  found.fResource = kAIPointNothingNear;
  found.fImmobile = kAIPointNothingNear;
  ForEachNearCell(pos, cells, [&](SEntity* entity) {
    if (IsMapEntity(entity) || entity->DeadTime != 0) return;
    const bool resource = HasResourceOfKind(entity, kAnyResourceKind);
    const bool immobile = entity->apData[ED_MOVE] == nullptr;
    if (!resource && !immobile) return;
    CGridShape* shape = ShapeOrCell(entity->pType);
    const float d = shape != nullptr ? CellToShapeDistance(pos.sp, entity->mpPos.sp, shape)
                                     : MapPos::CellDistance(entity->mpPos, pos);
    if (d > static_cast<float>(cells)) return;
    if (resource) found.fResource = std::min(found.fResource, d);
    if (immobile) found.fImmobile = std::min(found.fImmobile, d);
  });
  g_NearCache = found;
  return g_NearCache;
}

float GameNearestResource(const MapPos& pos, LONG cells) {
  // A new question about a candidate walks again.
  g_NearCache.cells = -1;
  return NearestAround(pos, cells).fResource;
}

float GameNearestImmobile(const MapPos& pos, LONG cells) { return NearestAround(pos, cells).fImmobile; }

bool GameTouchesFlagged(const SEntityType* type, const MapPos& pos) {
  return type != nullptr && ShapeTouchesFlaggedCell(type, pos, true);
}

void* GameSearchOpen(const MapPos& centre, SEntity* building, CAIPlayer* player, LONG margin) {
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->m_iNodeLimit = kAIPlaceSearchLimit;
  search->Start(2, centre, building, player, 0, 0, static_cast<BYTE>(margin), kAIPlaceSearchRadius, 1, nullptr);
  return search;
}

void* GamePointSearchOpen(SEntity* centre, CAIPlayer* player) {
  if (centre == nullptr) return nullptr;
  CPlasmaPos* search = nullptr;
  try {
    search = CPlasmaPos::Init(__FILE__, __LINE__);
  } catch (...) {
    return nullptr;
  }
  if (search == nullptr) return nullptr;
  search->Start(2, centre->mpPos, centre, player, 0, 0, static_cast<BYTE>(kAIPointSearchMargin), kAIPointSearchRadius,
                1, nullptr);
  return search;
}

bool GameSearchNext(void* search, MapPos* out) { return static_cast<CPlasmaPos*>(search)->Next(out); }

void GameSearchRelease(void* search) { CPlasmaPos::Release(static_cast<CPlasmaPos*>(search)); }

// ---- The walkers' answers: the ring around a site, the sides of a
// member, the reach of a path query and the path towards a target.

// The walking class of the player's workers (its entity type number 3);
// the first class for a player without one.
BYTE WalkerClass(const CAIPlayer* player) {
  const SEntityType* worker = player != nullptr ? GetPlayerEntityType(kAIBaseWorkerTypeNumber, player->GetSlot()) : nullptr;
  if (worker == nullptr) return 0;
  const BYTE moveClass =
      worker->MoveShell != nullptr ? worker->MoveShell->cMoveType : static_cast<BYTE>(worker->cTerrainIndex);
  return GetMoveClass(moveClass) != nullptr ? moveClass : 0;
}

bool GameRingPassable(const SEntityType* type, const MapPos& pos, float reach, const std::vector<MapPos>* excluded) {
  CMapGrid* grid = pos.GetMapGrid();
  CGridShape* site = ShapeOrCell(type);
  const SMoveClass* walker = GetMoveClass(0);
  if (grid == nullptr || site == nullptr || walker == nullptr) return false;
  CShapeIterator ring;
  ring.InitAtMapPos(pos, static_cast<int>(std::ceil(reach)), site);
  CellPos cell;
  while (ring.Next(&cell)) {
    // The footprint's own cells are the placement test's.
    if (ring.fDistance <= 0.0f || ring.fDistance > reach) continue;
    bool skip = false;
    if (excluded != nullptr)
      for (const MapPos& other : *excluded)
        if (other.sp.x == cell.x && other.sp.y == cell.y) {
          skip = true;
          break;
        }
    if (skip) continue;
    const SMapGridCell* at = grid->GetCell(walker->ucLayer, cell.x, cell.y);
    if (at == nullptr || !CellTestTableB[kAIWalkableCellTest](const_cast<SMapGridCell*>(at), nullptr, 0, 0))
      return false;
  }
  return true;
}

bool GameMemberSide(const SEntity* member, const SEntityType* type, int side, MapPos* out) {
  if (member == nullptr || type == nullptr || out == nullptr || side < 0 || side > 3) return false;
  const CGridShape* own = ShapeOrCell(member->pType);
  const CGridShape* site = ShapeOrCell(type);
  if (own == nullptr || site == nullptr) return false;
  LONG x = member->mpPos.sp.x;
  LONG y = member->mpPos.sp.y;
  // Side 0 above the member, then clockwise; the two footprints keep a
  // walkable lane between them.
  switch (side) {
    case 0: y += own->iMaxY + kAISideLane + 1 - site->iMinY; break;
    case 1: x += own->iMaxX + kAISideLane + 1 - site->iMinX; break;
    case 2: y += own->iMinY - kAISideLane - 1 - site->iMaxY; break;
    default: x += own->iMinX - kAISideLane - 1 - site->iMaxX; break;
  }
  if (x < 0 || y < 0 || x > 0x7FFF || y > 0x7FFF) return false;
  MapPos pos = member->mpPos;
  pos.sp.x = static_cast<SHORT>(x);
  pos.sp.y = static_cast<SHORT>(y);
  pos.FloatFromCell();
  *out = pos;
  return true;
}

LONG GameFoundationKind(const SEntityType* type) {
  const ::SquareBaseShell* shell = type != nullptr ? type->SquareBaseShell.get() : nullptr;
  if (shell == nullptr) return -1;
  // A generated box is its size.
  if (shell->cSizeId == kGeneratedBoxShape)
    return 0x10000 | ((shell->iWidth & 0xFF) << 8) | (shell->iHeight & 0xFF);
  return shell->cSizeId;
}

int GameBuildingGroup(const SEntity* building) {
  const ::SquareBaseShell* shell =
      building != nullptr && building->pType != nullptr ? building->pType->SquareBaseShell.get() : nullptr;
  if (shell == nullptr || shell->cPlaceType > 3) return -1;
  return shell->cPlaceType;
}

const SAITypeInfo* TypeRecordOf(const CAIPlayer* player, const SEntityType* type) {
  CAIP_TypeInfo* part = AIGetTypeInfoPart(player);
  return part != nullptr && type != nullptr ? part->GetTypeRecord(type, false) : nullptr;
}

bool GameIsAdmitted(const CAIPlayer* player, const SEntityType* type) {
  const SAITypeInfo* record = TypeRecordOf(player, type);
  return record != nullptr && record->ucAdmitted != 0;
}

bool GameIsExcluded(const CAIPlayer* player, const SEntityType* type) {
  const SAITypeInfo* record = TypeRecordOf(player, type);
  return record != nullptr && record->ucExcluded != 0;
}

// A reach query under way: each world cell it shows once, its visit, and
// whether the visit ended it.
struct SBaseReachQuery {
  CWorldAttribute* pWorld = nullptr;
  bool (*pfnVisit)(SEntity* entity, float value, void* context) = nullptr;
  void* pContext = nullptr;
  bool bStopped = false;
  // The world cells shown: a mark per cell of the square the range can
  // reach around the start, and a sorted list for any cell outside it.
  LONG lWindowX = 0;
  LONG lWindowY = 0;
  LONG lWindowSide = 0;
  std::vector<BYTE> Window;
  std::vector<DWORD> Shown;
  std::vector<SEntity*> Standing;

  // Whether the cell was shown already (it is from now on).
  bool WasShown(LONG x, LONG y) {
    const LONG wx = x - lWindowX;
    const LONG wy = y - lWindowY;
    if (wx >= 0 && wy >= 0 && wx < lWindowSide && wy < lWindowSide) {
      BYTE& mark = Window[static_cast<size_t>(wy) * static_cast<size_t>(lWindowSide) + static_cast<size_t>(wx)];
      if (mark != 0) return true;
      mark = 1;
      return false;
    }
    const DWORD key = (static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x);
    const auto at = std::lower_bound(Shown.begin(), Shown.end(), key);
    if (at != Shown.end() && *at == key) return true;
    Shown.insert(at, key);
    return false;
  }
};

void BaseReachShowCell(SBaseReachQuery& query, LONG x, LONG y, float value) {
  if (query.WasShown(x, y)) return;
  CCellQuery cell;
  if (!cell.Begin(query.pWorld, x, y)) return;
  query.Standing.clear();
  while (SEntity* entity = cell.Next()) query.Standing.push_back(entity);
  cell.End();
  // Visited after the walk: a visit may change what stands there.
  for (SEntity* entity : query.Standing) {
    if (query.bStopped) return;
    if (IsMapEntity(entity)) continue;
    if (query.pfnVisit(entity, value, query.pContext)) {
      query.bStopped = true;
      if (g_pPathCore != nullptr) g_pPathCore->StopAt(nullptr, g_pPathCore->m_pCurrent);
    }
  }
}

void BaseReachOnCell(void* data, CMapGrid* /*grid*/, LONG x, LONG y) {
  auto& query = *static_cast<SBaseReachQuery*>(data);
  if (query.bStopped) return;
  // A map cell shows the world cell it lies in and the four beside it (a
  // building is met from the cells around its footprint).
  static constexpr LONG kAround[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  const float value = GetPathQueryResult();
  for (const auto& d : kAround) {
    BaseReachShowCell(query, (x >> 1) + d[0], (y >> 1) + d[1], value);
    if (query.bStopped) return;
  }
}

void GameReachQuery(const MapPos& from, SEntity* fromEntity, CAIPlayer* player, float range, BYTE mode,
                    bool (*visit)(SEntity* entity, float value, void* context), void* context) {
  if (visit == nullptr || g_pPathCore == nullptr) return;
  const MapPos start = fromEntity != nullptr ? fromEntity->mpPos : from;
  SBaseReachQuery query;
  query.pWorld = GetMapPosWorld(start);
  query.pfnVisit = visit;
  query.pContext = context;
  if (query.pWorld == nullptr || start.GetMapGrid() == nullptr) return;
  // A step costs a map cell at least, two to a world cell; the cells
  // around a footprint and beside a reached cell lie a few more out.
  const LONG reach = static_cast<LONG>(std::min(std::max(range, 0.0f), kAIReachWindowMost)) / 2 + kAIReachWindowMargin;
  query.lWindowSide = 2 * reach + 1;
  query.lWindowX = (start.sp.x >> 1) - reach;
  query.lWindowY = (start.sp.y >> 1) - reach;
  query.Window.assign(static_cast<size_t>(query.lWindowSide) * static_cast<size_t>(query.lWindowSide), 0);
  const BYTE moveClass = WalkerClass(player);
  const SMoveClass* walker = GetMoveClass(moveClass);
  // The entity is the query's searcher: the cells it stands on do not stop
  // the walk out of them.
  StartPathQuery(fromEntity, nullptr, nullptr, nullptr, &BaseReachOnCell, &query, kAIReachCellTest,
                 std::min<BYTE>(mode, 3), range, 0, moveClass, walker != nullptr ? walker->ucLayer : 0, 0, 0, 0,
                 &start, nullptr);
}

bool GamePathNodes(const MapPos& from, const MapPos& to, SEntity* target, CAIPlayer* player,
                   std::vector<MapPos>* nodes) {
  if (nodes == nullptr) return false;
  nodes->clear();
  if (g_pPathCore == nullptr || from.GetMapGrid() == nullptr || to.GetMapGrid() == nullptr) return false;
  CPathRequest request;
  request.SetClass(WalkerClass(player));
  request.mode = kRequestUnitPath;
  request.start = from;
  request.target = to;
  request.targetObject = target;
  WaypointList path;
  path.Init(kAIFrontPathLimit);
  g_pPathCore->FindPath(request, &path, kAIReachCellTest, kAIPathClearFirst, 3, 0.0f);
  // A path that ends short of the target is none.
  if (g_pPathCore->m_bFound == 0) return false;
  for (const WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next)
    if (WaypointList::IsUsable(node)) nodes->push_back(WaypointPos(node));
  return !nodes->empty();
}

// ---- A unit's power and distance, through its army element.

// The unit's power figures: the whole, against the ground, against the
// air, and as an airborne unit.
struct SUnitPower {
  float afKind[kAIReachKinds] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The block's attackers of the mode do damage.
bool ModeDoesDamage(const CAIMilitaryPower::CUnitClass& block, int mode) {
  if (block.afDps[mode] > 0.0f || block.afMaxDps[mode] > 0.0f) return true;
  for (int kind = 0; kind < kAIPowerKinds; ++kind)
    if (block.aafDps[mode][kind] > 0.0f || block.aafMaxDps[mode][kind] > 0.0f) return true;
  return false;
}

SUnitPower UnitPowerOf(const SAIEntity& unit) {
  SUnitPower figures;
  CAIMilitaryPower power;
  power.Reset();
  power.AddUnit(unit, 1.0f);
  const float whole = power.GetPower();
  if (whole <= 0.0f) return figures;
  bool ground = false;
  bool air = false;
  for (const CAIMilitaryPower::CUnitClass& block : power.m_aClasses) {
    // Mode 0 hits both, 1 the ground, 2 the air.
    const bool both = ModeDoesDamage(block, 0);
    ground = ground || both || ModeDoesDamage(block, 1);
    air = air || both || ModeDoesDamage(block, 2);
  }
  figures.afKind[0] = whole;
  figures.afKind[1] = ground ? whole : 0.0f;
  figures.afKind[2] = air ? whole : 0.0f;
  figures.afKind[3] = power.m_aClasses[kAIPowerAirClass].iCount > 0 ? whole : 0.0f;
  return figures;
}

float GameUnitPower(const SAIEntity* unit, int kind) {
  if (unit == nullptr || kind < 0 || kind >= kAIReachKinds || unit->GetArmyElement() == nullptr) return 0.0f;
  return UnitPowerOf(*unit).afKind[kind];
}

void GameUnitPowers(const SAIEntity* unit, float* out) {
  if (out == nullptr) return;
  const SUnitPower figures =
      unit != nullptr && unit->GetArmyElement() != nullptr ? UnitPowerOf(*unit) : SUnitPower{};
  std::copy(std::begin(figures.afKind), std::end(figures.afKind), out);
}

float GameUnitDistance(const SAIEntity* unit, const MapPos& pos) {
  const CAIE* element = unit != nullptr ? unit->GetArmyElement() : nullptr;
  if (element == nullptr) return unit != nullptr && unit->pEntity != nullptr ? xmCellDistance(unit->pEntity->mpPos.sp, pos.sp) : 9999.0f;
  return element->xmGetDistFromPos(pos);
}

const SAIBaseFacts kGameFacts = {
    .pfnCanPlace = &GameCanPlace,
    .pfnForEachAround = &GameForEachAround,
    .pfnRingPassable = &GameRingPassable,
    .pfnTouchesFlagged = &GameTouchesFlagged,
    .pfnFootprintDistance = &GameFootprintDistance,
    .pfnSearchOpen = &GameSearchOpen,
    .pfnSearchNext = &GameSearchNext,
    .pfnSearchRelease = &GameSearchRelease,
    .pfnMemberSide = &GameMemberSide,
    .pfnFoundationKind = &GameFoundationKind,
    .pfnIsAdmitted = &GameIsAdmitted,
    .pfnIsExcluded = &GameIsExcluded,
    .pfnBuildingGroup = &GameBuildingGroup,
    .pfnPointSearchOpen = &GamePointSearchOpen,
    .pfnNearestResource = &GameNearestResource,
    .pfnNearestImmobile = &GameNearestImmobile,
    .pfnReachQuery = &GameReachQuery,
    .pfnUnitPower = &GameUnitPower,
    .pfnUnitPowers = &GameUnitPowers,
    .pfnPathNodes = &GamePathNodes,
    .pfnUnitDistance = &GameUnitDistance,
};

const SAIBaseFacts* g_pBaseFacts = &kGameFacts;

}  // namespace

const SAIBaseFacts& AIGetBaseFacts() { return *g_pBaseFacts; }

const SAIBaseFacts& AIGetGameBaseFacts() { return kGameFacts; }

void AISetBaseFacts(const SAIBaseFacts* facts) { g_pBaseFacts = facts != nullptr ? facts : &kGameFacts; }
