/*
 * Finds the expansion spots of the three races and answers look-ups on land maps and path points.
 * For the slot-12 player it floods the cells around the first gold source of a field, scores them
 * by their distance to the gold and by the gems near them, and appends the best one to the race's
 * shared table. The search asks the world through a replaceable set of function pointers, and its
 * running state travels through their context pointer. The tables are reset, begun and filled in
 * that order before views are taken, because a view fixes the count and generation it finds.
 */
#include "ai/analysis/AIMapPart.h"
#include "ai/expansion/AILandAnalysis.h"

#include <algorithm>
#include <optional>

#include "ai/analysis/AIFieldExpSpots.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/EntityManager.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The world's answers: the path finder's wave of reachable cells (mode 2,
// the placed-entity cell test, its radius in grid cells: twice the radius
// in map cells), its placement test, the shaped distance of the footprint
// query, the area query, the entity information's resource kinds and the
// entity table.
constexpr BYTE kSpotWaveMode = 2;
constexpr BYTE kSpotWaveTest = 15;

// Runs the visitor on each cell the wave yields, before returning. The radius is doubled for the
// path finder: 50 becomes 100. Without a wave object no cell is visited.
void GameFlood(const MapPos& start, LONG radius, LONG /*step: the wave's bands are one cell*/,
               void (*visit)(const MapPos&, void*), void* context) {
  CPlasmaPos* wave = CPlasmaPos::Init(__FILE__, __LINE__);
  if (wave == nullptr) return;
  try {
    const SMoveClass* walker = GetMoveClass(0);
    wave->Start(kSpotWaveMode, start, nullptr, nullptr, 0, walker != nullptr ? walker->ucLayer : 0, kSpotWaveTest,
                2.0f * static_cast<float>(radius), 1, nullptr);
    MapPos cell;
    while (wave->Next(&cell)) visit(cell, context);
  } catch (...) {
    // The visitor may throw, so the wave is released here as well before the exception goes on.
    CPlasmaPos::Release(wave);
    throw;
  }
  CPlasmaPos::Release(wave);
}

bool GameCanPlace(const SEntityType* type, const MapPos& pos) {
  CMapGrid* grid = pos.GetMapGrid();
  return type != nullptr && grid != nullptr && CanPlaceTypeAt(grid, pos, type, CAIP_Map::kSpotPlaceTest);
}

// Measures between footprints rather than positions. Shape 0 stands in for a missing shape on
// either side, and if that cannot be found either, the plain distance between the two cells is
// used.
float GameShapedDistance(const SEntity* entity, const SEntityType* type, const MapPos& pos) {
  if (entity == nullptr) return 0.0f;
  // A type without a shape of its own stands on one cell.
  CGridShape* shapeA = entity->pType != nullptr ? GetEntityTypeShape(entity->pType) : nullptr;
  CGridShape* shapeB = type != nullptr ? GetEntityTypeShape(type) : nullptr;
  if (shapeA == nullptr) shapeA = FindGridShape(0);
  if (shapeB == nullptr) shapeB = FindGridShape(0);
  if (shapeA == nullptr || shapeB == nullptr) return MapPos::CellDistance(entity->mpPos, pos);
  return GridShapeCellDistance(entity->mpPos.sp, shapeA, pos.sp, shapeB, 0);
}

void GameForEachNear(const MapPos& centre, LONG radius, void (*visit)(SEntity*, void*), void* context) {
  CWorldAttribute* world = GetMapPosWorld(centre);
  CMapGrid* grid = centre.GetMapGrid();
  if (world == nullptr || grid == nullptr) return;
  // The query takes world coordinates, so the grid's origin is added to the cell. It has to be
  // ended on both ways out, the normal one and the one through an exception.
  CAreaQuery* query = CAreaQuery::Begin(world, centre.sp.x + grid->m_sOriginX, centre.sp.y + grid->m_sOriginY,
                                        FindGridShape(0), radius, nullptr, true, 1, "AISpots", __LINE__);
  if (query == nullptr) return;
  try {
    while (SEntity* other = query->Next()) visit(other, context);
  } catch (...) {
    query->End();
    throw;
  }
  query->End();
}

bool GameHasResourceOfKind(const SEntity* entity, LONG kind) {
  return entity != nullptr && HasResourceOfKind(entity, kind);
}

void GameForEachEntity(void (*visit)(SEntity*, void*), void* context) {
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) visit(entity, context);
}

const SAIExpansionFacts g_DefaultExpansionFacts{&GameFlood,       &GameCanPlace,          &GameShapedDistance,
                                                &GameForEachNear, &GameHasResourceOfKind, &GameForEachEntity};

// What the spot search reads through AIExpansionFacts; it never becomes null, since
// AISetExpansionFacts puts the default set in place of null.
const SAIExpansionFacts* g_pExpansionFacts = &g_DefaultExpansionFacts;

// A position's cell plus its grid's origin.
void GlobalCellOf(const MapPos& pos, LONG* x, LONG* y) {
  const CMapGrid* grid = pos.GetMapGrid();
  *x = pos.sp.x + (grid != nullptr ? grid->m_sOriginX : 0);
  *y = pos.sp.y + (grid != nullptr ? grid->m_sOriginY : 0);
}

// The race table entries that hold the expansion types.
constexpr int kExpansionEntries[CAISpotTables::kRaceCount] = {29, 30, 31};

}  // namespace

// Keeps the pointer and makes no copy, so the caller's structure has to outlive its use here.
void AISetExpansionFacts(const SAIExpansionFacts* facts) {
  g_pExpansionFacts = facts != nullptr ? facts : &g_DefaultExpansionFacts;
}

const SAIExpansionFacts& AIExpansionFacts() { return *g_pExpansionFacts; }

// A race without a table gives a view with count, type index and unique id 0, which GetSpotTable
// never matches.
void CAISpotView::Take(int race) {
  const SAISpotTable* table = g_AISpotTables.Get(race);
  m_nRace = race;
  m_dwGeneration = g_AISpotTables.GetGeneration();
  m_dwCount = table != nullptr ? table->dwCount : 0;
  m_dwTypeIndex = table != nullptr ? table->dwTypeIndex : 0;
  m_dwUniqueId = table != nullptr ? table->dwUniqueId : 0;
}

// The saved values are tied to the generation current at this call, so the tables must already be
// in their final generation; if it changes later, the view counts 0 spots.
void CAISpotView::Restore(int race, DWORD count, DWORD typeIndex, DWORD uniqueId) {
  m_nRace = race;
  m_dwGeneration = g_AISpotTables.GetGeneration();
  m_dwCount = count;
  m_dwTypeIndex = typeIndex;
  m_dwUniqueId = uniqueId;
}

// A view of another generation is empty. Otherwise the smaller count holds: a view taken at 5
// spots still gives 5 when the table has 7, and gives 3 when the table has 3.
DWORD CAISpotView::GetCount() const {
  const SAISpotTable* table = g_AISpotTables.Get(m_nRace);
  if (table == nullptr || m_dwGeneration != g_AISpotTables.GetGeneration()) return 0;
  return m_dwCount < table->dwCount ? m_dwCount : table->dwCount;
}

const SAISpot* CAISpotView::GetSpot(DWORD index) const {
  // GetCount is 0 when the race has no table, so this test also guards the dereference below.
  if (index >= GetCount()) return nullptr;
  return &g_AISpotTables.Get(m_nRace)->spots[index];
}

CAIP_Map::CAIP_Map(CAIPlayer* player) {
  m_pAIPlayer = player;
  // Only the slot-12 player pays for this buffer of 1900544 zeroed bytes; HasPathWorkBuffer tells
  // the parts apart by it.
  if (player != nullptr && player->GetSlot() == kSpotSlot) m_PathWork.assign(kPathWorkBytes, 0);
  m_PathSettings.iPathCapacity = kAIPathCapacity;
  m_PathSettings.dwOptions = kPathOptions;
  m_PathSettings.ucTypeLevel = kTypePathLevel;
  m_PathSettings.ucRecordTest = kRecordPathTest;
  m_PathSettings.iRecordStraightenFirst = kRecordStraightenFirst;
  m_PathSettings.iStraightenEvery = kStraightenEvery;
  // The slot-12 player's lands are every computer player's.
  if (player != nullptr && player->GetPlayerKind() == kAIPlayerKindMeasures) AIRegisterLandOwner(this);
}

void CAIP_Map::InitPath(WaypointList& path) const {
  path.Clear();
  path.Init(m_PathSettings.iPathCapacity);
}

CAIP_Map::~CAIP_Map() {
  AIForgetLandOwner(this);
  // The member is cleared before the object is deleted, so GetFieldExpSpots gives null to whatever
  // asks during the deletion.
  CAIFieldExpSpots* fields = m_pFieldExpSpots;
  m_pFieldExpSpots = nullptr;
  if (fields != nullptr) fields->Delete();
}

void CAIP_Map::InitExpansionSpots() {
  if (m_pAIPlayer == nullptr) return;
  // The field object doubles as the mark that the slot-12 player has already computed, so a second
  // call there only renews the views.
  if (m_pAIPlayer->GetSlot() != kSpotSlot || m_pFieldExpSpots != nullptr) {
    // Only the views: the tables are computed once per game.
    for (int race = 0; race < CAISpotTables::kRaceCount; ++race) m_aViews[race].Take(race);
    return;
  }
  m_pFieldExpSpots = AINew<CAIFieldExpSpots>(m_pAIPlayer, m_pAIPlayer);
  // Update has to run before the fields are read in the next line, as the spots are computed over
  // what it grouped.
  m_pFieldExpSpots->Update();
  InitExpansionSpots(m_pFieldExpSpots->GetExpansionFields());
}

// Goes from the map entity to this player's record of it, then to the record's shelter element and
// its land map. A missing link at any stage gives 0, the same answer as a cell without a land.
DWORD CAIP_Map::GetLandMapWord(const MapPos& pos) const {
  if (m_pAIPlayer == nullptr || !pos.IsValid()) return 0;
  SEntity* map = pos.eidMap.Resolve();
  const SAIEntity* record = map != nullptr ? m_pAIPlayer->GetEntityRecord(map) : nullptr;
  const auto* shelter =
      record != nullptr ? dynamic_cast<const CAIE_Shelter*>(record->apElements[eAIElementShelter]) : nullptr;
  const DWORD* land = shelter != nullptr ? shelter->GetLandMap() : nullptr;
  if (land == nullptr || pos.sp.x < 0 || pos.sp.y < 0 || pos.sp.x >= shelter->GetWidth() ||
      pos.sp.y >= shelter->GetDepth())
    return 0;
  // The map is stored row after row: with a width of 64, cell (3, 2) is word 64 x 2 + 3 = 131.
  return land[static_cast<std::size_t>(shelter->GetWidth()) * pos.sp.y + pos.sp.x];
}

// A position holding just the map id is enough to look up the world and grid. Without grid
// information the origins keep their 0.
SAIMapFrame::SAIMapFrame(const EntityId& map) : eidMap(map) {
  MapPos pos;
  pos.eidMap = map;
  pWorld = pos.GetWorld();
  IWorldAccess* access = GetWorldAccess();
  const CMapGrid* grid = pos.GetMapGrid();
  SMapGridInfo info;
  if (access != nullptr && grid != nullptr && access->GetMapGridInfo(grid, &info)) {
    originX = info.originX;
    originY = info.originY;
  }
}

// Cells of different grids are compared in world coordinates: x 10 on origin 100 and x 5 on origin
// 90 are 110 - 95 = 15 apart. Maps in different worlds have no common coordinates and give 999.
float SAIMapFrame::CellDistance(const SAIMapFrame& fa, const CellPos& a, const SAIMapFrame& fb, const CellPos& b) {
  if (fa.pWorld != fb.pWorld) return 999.0f;
  return CellDistanceLookup(a.x + fa.originX - (b.x + fb.originX), a.y + fa.originY - (b.y + fb.originY));
}

namespace {

// Halves up; a stride below one point is one point.
LONG PathPointStride(float step) {
  // Rounds by adding a half and truncating: a step of 0.75 gives 1.5 + 0.5 = 2 points, a step of
  // 0.2 gives 0.9 and so the minimum of 1. The upper bound of 1000000 keeps the conversion to an
  // integer in range.
  const float doubled = 2.0f * step + 0.5f;
  return doubled >= 1.0f ? (doubled < 1.0e6f ? static_cast<LONG>(doubled) : 1000000) : 1;
}

// The nearest of the points visited, the first of equals: the points come
// from next(index) (null past the last), every stride-th from the first.
template <typename NodeAt>
LONG NearestVisitedPoint(const MapPos& target, LONG stride, NodeAt&& nodeAt) {
  // Index 0 is also the answer when no point was visited or none was usable, so a caller cannot
  // tell these cases from a nearest first point.
  LONG best = 0;
  float bestValue = 0.0f;
  bool found = false;
  // The maps' worlds and origins looked up once: a path mostly runs on one.
  const SAIMapFrame targetFrame(target.eidMap);
  SWorld* const targetWorld = targetFrame.pWorld;
  std::optional<SAIMapFrame> frame;
  LONG index = 0;
  // The callback gets the new index and the node visited last, so a list can step on from that
  // node while an array uses the index alone.
  for (const WaypointNode* node = nodeAt(0, nullptr); node != nullptr; node = nodeAt(index += stride, node)) {
    // A skipped node still counts in the index, so the result remains a position in the whole
    // path.
    if (!WaypointList::IsUsable(node)) continue;
    // The frame is looked up again only when the map changes from one usable point to the next.
    if (!frame || !frame->IsOf(node->map)) frame.emplace(node->map);
    const CellPos cell{node->x, node->y, 0};
    const float value = frame->pWorld == targetWorld
                            ? 0.5f * SAIMapFrame::CellDistance(*frame, cell, targetFrame, target.sp)
                            : CAIP_Map::kOtherGroupValue;
    // The strict comparison keeps the earliest of equally near points.
    if (!found || value < bestValue) {
      best = index;
      bestValue = value;
      found = true;
    }
  }
  return best;
}

}  // namespace

LONG CAIP_Map::NearestPathPointIndex(const WaypointList& path, const MapPos& target, float step) {
  const LONG stride = PathPointStride(step);
  return NearestVisitedPoint(target, stride, [&](LONG index, const WaypointNode* last) -> const WaypointNode* {
    // The first call has no previous node and starts at the head. Later calls walk on by the
    // stride, so the whole search passes each list node at most once.
    if (last == nullptr) return index == 0 ? path.m_pFirst : nullptr;
    for (LONG i = 0; i < stride && last != nullptr; ++i) last = last->next;
    return last;
  });
}

LONG CAIP_Map::NearestPathPointIndex(const std::vector<WaypointNode*>& nodes, const MapPos& target, float step) {
  const LONG stride = PathPointStride(step);
  const LONG count = static_cast<LONG>(nodes.size());
  return NearestVisitedPoint(target, stride, [&](LONG index, const WaypointNode*) -> const WaypointNode* {
    // The index runs past the end by up to one stride; null then ends the search.
    return index >= 0 && index < count ? nodes[static_cast<std::size_t>(index)] : nullptr;
  });
}

void CAIP_Map::InitExpansionSpots(const std::vector<SAIExpansionField>& fields) {
  if (m_pAIPlayer == nullptr) return;
  // Other players skip the computation and just take views, so the slot-12 player has to come
  // first for them to see its spots.
  if (m_pAIPlayer->GetSlot() == kSpotSlot) {
    g_AISpotTables.Reset();
    for (int race = 0; race < CAISpotTables::kRaceCount; ++race)
      ComputeSpots(AIRaceType(m_pAIPlayer, race, kExpansionEntries[race]), race, fields);
  }
  // Taken after all races are computed, because a view keeps the count and generation of this
  // moment.
  for (int race = 0; race < CAISpotTables::kRaceCount; ++race) m_aViews[race].Take(race);
}

// Begins the race's table even without a type; index and unique id are then 0. The gems are
// gathered once for the race, and each field afterwards picks the ones near it from m_Gems.
void CAIP_Map::ComputeSpots(const SEntityType* type, int race, const std::vector<SAIExpansionField>& fields) {
  const DWORD index = type != nullptr ? static_cast<DWORD>(type->etiIndex.index) : 0;
  const DWORD uniqueId = type != nullptr ? type->etiIndex.dwUniqueId : 0;
  g_AISpotTables.Begin(race, index, uniqueId);
  // The gem sources, once for all fields.
  const SAIExpansionFacts& facts = AIExpansionFacts();
  m_Gems.clear();
  // Without both functions the gem list cannot be built, and each kept cell then asks the area
  // query instead.
  m_bGemsKnown = facts.pfnForEachEntity != nullptr && facts.pfnHasResourceOfKind != nullptr;
  if (m_bGemsKnown) {
    struct SCollect {
      const SAIExpansionFacts* facts;
      std::vector<SGemAt>* gems;
    } collect{&facts, &m_Gems};
    // The callback is a plain function pointer, so the lambda captures nothing and gets the facts
    // and the list through the context.
    facts.pfnForEachEntity(
        [](SEntity* entity, void* context) {
          auto& c = *static_cast<SCollect*>(context);
          if (entity == nullptr || !c.facts->pfnHasResourceOfKind(entity, CAIP_Map::kGemKind)) return;
          SGemAt at{entity->mpPos.GetWorld(), 0, 0};
          GlobalCellOf(entity->mpPos, &at.x, &at.y);
          c.gems->push_back(at);
        },
        &collect);
  }
  // The result is dropped on purpose: a field without a usable cell adds no spot, and the others
  // are still evaluated.
  for (const SAIExpansionField& field : fields) (void)EvaluateSpot(type, race, field);
  // The flag goes down together with the list; left up, a direct call of EvaluateSpot would take
  // the empty list to mean that there are no gems anywhere.
  m_bGemsKnown = false;
  m_Gems.clear();
}

namespace {

// The running state of one field's search.
struct SAISpotSearch {
  const SAIExpansionFacts* facts = nullptr;
  const SEntityType* type = nullptr;
  const SAIExpansionField* field = nullptr;
  float smallestM = 9999.0f;
  float bestScore = -9999.0f;
  bool haveBest = false;
  MapPos best;
  EntityId bestGem;
  EntityId currentGem;
  MapPos candidate;
  float score = 0.0f;
  // With the gem sources known, those of the field's reach (global cells
  // and worlds): a cell asks the area query only when one of them may lie
  // within its radius.
  bool bGemsKnown = false;
  std::vector<const CAIP_Map::SGemAt*> nearGems;
};

// A gem source may be met by the area query around the cell: in another
// world (a bridge's), or within the query's radius and the largest
// footprint's reach.
bool AIGemMayBeNear(const CAIP_Map::SGemAt& gem, const SWorld* world, LONG x, LONG y, LONG reach) {
  // Compares squares, formed in 64 bits so that far cells cannot overflow. With a reach of 28 the
  // limit is 784: a gem 20 and 19 cells away gives 761 and may be near, one 20 and 20 away gives
  // 800 and is not. A gem in another world counts as near, since its coordinates cannot be
  // compared.
  const long long dx = gem.x - x;
  const long long dy = gem.y - y;
  return gem.pWorld != world || dx * dx + dy * dy <= static_cast<long long>(reach) * reach;
}

// Called for each entity around the candidate cell; the bonuses of several gems add up in the
// score.
void AIScoreGem(SEntity* entity, void* context) {
  auto& search = *static_cast<SAISpotSearch*>(context);
  if (entity == nullptr || search.facts->pfnHasResourceOfKind == nullptr ||
      !search.facts->pfnHasResourceOfKind(entity, CAIP_Map::kGemKind))
    return;
  search.currentGem = entity->Id;
  const float d = search.facts->pfnShapedDistance != nullptr
                      ? 0.5f * search.facts->pfnShapedDistance(entity, search.type, search.candidate)
                      : 0.0f;
  // The bonus falls from 350 at distance 0 to 150 at distance 10 and then stops: at 4 it is 6 x 20
  // + 150 = 270. The distance is half the shaped one, so 10 here is 20 grid cells.
  if (d <= 10.0f) search.score += (10.0f - d) * 20.0f + 150.0f;
}

// Judges one cell of the flood: cheap distance test first, then placement, then gems. The cutoff
// uses the smallest m found so far, so the outcome depends on the order in which the flood hands
// over cells.
void AIVisitSpotCell(const MapPos& cell, void* context) {
  auto& search = *static_cast<SAISpotSearch*>(context);
  const SAIExpansionFacts& facts = *search.facts;
  // Only cells with both coordinates even are candidates, one in four.
  if ((cell.sp.x & 1) != 0 || (cell.sp.y & 1) != 0) return;
  float s = 0.0f;
  for (const SEntity* source : search.field->goldSources)
    if (source != nullptr && facts.pfnShapedDistance != nullptr)
      s += 0.5f * facts.pfnShapedDistance(source, search.type, cell);
  // Ten times the summed half distances to the gold sources. One source at shaped distance 6 gives
  // m = 30 and a base score of -180; a gem worth 270 lifts that to 90. The cutoff margin of 2
  // equals 0.4 of shaped distance in the sum.
  const float m = 10.0f * s;
  // Only a cell where the type can be placed lowers the smallest m; one
  // that its m drops needs no placement test.
  if (m > search.smallestM + 2.0f) return;
  if (facts.pfnCanPlace == nullptr || !facts.pfnCanPlace(search.type, cell)) return;
  if (m < search.smallestM) search.smallestM = m;
  // Candidate and score must be set before the area query, as AIScoreGem measures from the one and
  // adds to the other.
  search.candidate = cell;
  search.score = -6.0f * m;
  bool ask = facts.pfnForEachNear != nullptr;
  if (ask && search.bGemsKnown) {
    LONG x = 0;
    LONG y = 0;
    GlobalCellOf(cell, &x, &y);
    const SWorld* world = cell.GetWorld();
    // Spares the area query when no gem can be within its radius of 12 plus a footprint reach of
    // 16; the query would find nothing to score.
    ask = std::any_of(search.nearGems.begin(), search.nearGems.end(), [&](const CAIP_Map::SGemAt* gem) {
      return AIGemMayBeNear(*gem, world, x, y, CAIP_Map::kGemRadius + CAIP_Map::kGemFootprintReach);
    });
  }
  if (ask) facts.pfnForEachNear(cell, CAIP_Map::kGemRadius, &AIScoreGem, &search);
  // With equal scores the later cell wins.
  if (search.score >= search.bestScore) {
    search.bestScore = search.score;
    search.best = cell;
    search.bestGem = search.currentGem;
    search.haveBest = true;
  }
}

}  // namespace

// The first gold source is the seed and must exist; null entries after it are passed over in the
// scoring. Nothing is appended when no cell qualifies.
bool CAIP_Map::EvaluateSpot(const SEntityType* type, int race, const SAIExpansionField& field) {
  if (field.goldSources.empty() || field.goldSources.front() == nullptr) return false;
  const SAIExpansionFacts& facts = AIExpansionFacts();
  if (facts.pfnFlood == nullptr) return false;
  SAISpotSearch search;
  search.facts = &facts;
  search.type = type;
  search.field = &field;
  const SEntity* seed = field.goldSources.front();
  search.bGemsKnown = m_bGemsKnown;
  if (m_bGemsKnown) {
    // The wave's reach (its radius counts in cells), the area query's and
    // the largest footprint's: a gem source farther from the seed is met
    // by no cell's query.
    const LONG reach = 2 * kFloodRadius + kGemRadius + kGemFootprintReach;
    // With the present constants the reach is 2 x 50 + 12 + 16 = 128 cells.
    const SWorld* world = seed->mpPos.GetWorld();
    LONG sx = 0;
    LONG sy = 0;
    GlobalCellOf(seed->mpPos, &sx, &sy);
    // Holds pointers into m_Gems, so that list must not change until the flood is done.
    for (const SGemAt& gem : m_Gems)
      if (AIGemMayBeNear(gem, world, sx, sy, reach)) search.nearGems.push_back(&gem);
  }
  // The search state lives on this stack frame, so a replacement flood has to make its visits
  // before it returns.
  facts.pfnFlood(seed->mpPos, kFloodRadius, 1, &AIVisitSpotCell, &search);
  if (!search.haveBest) return false;
  SAISpot spot;
  spot.mpPos = search.best;
  spot.eidSource = seed->Id;
  spot.eidGem = search.bestGem;
  // The table can still refuse the spot, and the caller then gets false as if none had been found.
  return g_AISpotTables.Append(race, spot);
}

const CAISpotView* CAIP_Map::GetSpotTable(const SEntityType* type) const {
  // Unique id 0 is turned away first, because views without a type carry 0 and would match it.
  if (type == nullptr || type->etiIndex.dwUniqueId == 0) return nullptr;
  for (const CAISpotView& view : m_aViews)
    if (view.GetUniqueId() == type->etiIndex.dwUniqueId) return &view;
  return nullptr;
}

SAIEntity* CAIP_Map::GetSpotSource(const SAISpot& spot) const {
  if (m_pAIPlayer == nullptr) return nullptr;
  SEntity* entity = spot.eidSource.Resolve();
  SAIEntity* record = entity != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
  // The record has to belong to this player and still match the id kept in the spot; otherwise the
  // spot counts as having no source.
  if (record == nullptr || record->pAIPlayer != m_pAIPlayer || !record->Matches(spot.eidSource)) return nullptr;
  return record;
}

CAIP_Map* AIGetMapPart(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Map>(player->m_pExpansion) : nullptr;
}

CAIP_Map* AIEnsureMapPart(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_Map* part = AIGetMapPart(player)) return part;
  // The player's expansion member already holds a part of another kind. It is left in place and
  // the caller gets null, so a null result is possible for a valid player too.
  if (player->m_pExpansion != nullptr) return nullptr;
  auto* part = AINew<CAIP_Map>(player, player);
  // Stored only once the constructor has finished; until then AIGetMapPart does not find the part.
  player->m_pExpansion = part;
  return part;
}
