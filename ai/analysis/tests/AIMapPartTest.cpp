// The map part: land-map words, the nearest point of a path, the AI's spot
// tables with their limit and the views the players take of them, and the
// spot search over fixture fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WaypointList.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/GameEntityGrid.h"

namespace {

class AIMapPart : public AITest {
 protected:
  void TearDown() override {
    g_AISpotTables.Reset();
    AITest::TearDown();
  }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  CAITestWorld world;
};

TEST_F(AIMapPart, TheLandMapWordIsZeroWithoutABufferOrAValidPosition) {
  CAIPlayer& player = NewPlayer(CAIP_Map::kSpotSlot);
  CAIP_Map* map = AIEnsureMapPart(&player);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(AIEnsureMapPart(&player), map);
  EXPECT_TRUE(map->HasPathWorkBuffer());
  // No element yet, then an element of a map without a land-map buffer.
  EXPECT_EQ(map->GetLandMapWord(Cell(5, 7)), 0u);
  SEntity* mapEntity = world.MapEntity();
  SAIEntity* record = player.GetEntityRecord(mapEntity);
  ASSERT_NE(record, nullptr);
  record->Bind(&player, mapEntity);
  auto* shelter = static_cast<CAIE_Shelter*>(AICreateShelterElement(player, *record, mapEntity));
  record->apElements[eAIElementShelter] = shelter;
  EXPECT_EQ(map->GetLandMapWord(Cell(5, 7)), 0u);
  // Invalid positions: off the grid, no map.
  EXPECT_EQ(map->GetLandMapWord(Cell(kTestMapSize, 7)), 0u);
  EXPECT_EQ(map->GetLandMapWord(Cell(-1, 7)), 0u);
  EXPECT_EQ(map->GetLandMapWord(MapPos()), 0u);
  record->apElements[eAIElementShelter] = nullptr;
  shelter->Delete();
  record->ReleaseRecord();
}

TEST_F(AIMapPart, APlayerHasItsMapPartAndTakesTheSpotsInItsFirstThink) {
  // The slot-12 player computes the tables once (a new generation), then
  // keeps them; another player's first think only takes its views.
  CAIPlayer& spots = NewPlayer(CAIP_Map::kSpotSlot);
  CAIPlayer& other = NewPlayer(kAITestSlot);
  ASSERT_NE(AIGetMapPart(&spots), nullptr);
  ASSERT_NE(AIGetMapPart(&other), nullptr);
  const DWORD before = g_AISpotTables.GetGeneration();
  ThinkAt(spots, 3, 99);
  EXPECT_EQ(g_AISpotTables.GetGeneration(), before + 1);
  // The human race's expansion type (the fixture's town hall).
  EXPECT_EQ(g_AISpotTables.Get(0)->dwUniqueId, 98u);
  ThinkAt(spots, 6, 198);
  ThinkAt(other, 6, 198);
  EXPECT_EQ(g_AISpotTables.GetGeneration(), before + 1);
  for (int race = 0; race < CAISpotTables::kRaceCount; ++race) {
    EXPECT_EQ(AIGetMapPart(&other)->GetSpotView(race).GetUniqueId(), g_AISpotTables.Get(race)->dwUniqueId) << race;
    EXPECT_EQ(AIGetMapPart(&other)->GetSpotView(race).GetCount(), 0u) << race;
  }
}

TEST_F(AIMapPart, OnlyTheSlotTwelvePlayerHasThePathWorkBuffer) {
  CAIPlayer& player = NewPlayer(1);
  EXPECT_FALSE(AIEnsureMapPart(&player)->HasPathWorkBuffer());
  EXPECT_EQ(AIEnsureMapPart(nullptr), nullptr);
}

class AIMapPartPath : public AIMapPart {
 protected:
  // The cell distances come from the fast square roots and the distance
  // table, made here rather than by whichever test of the program ran
  // first.
  void SetUp() override {
    AIMapPart::SetUp();
    InitFastMathTables();
    InitDistanceTable();
  }
  // A path along row 10 from cell 0 to cell n - 1.
  void Row(WaypointList& path, int n) {
    path.Init(1000);
    for (int i = 0; i < n; ++i) path.AppendPos(Cell(static_cast<SHORT>(i), 10));
  }
};

TEST_F(AIMapPartPath, TheStrideFollowsTheStep) {
  WaypointList path;
  Row(path, 20);
  // The target nearest cell 5: every point is visited at step 0.2 (and at
  // 0.25, a half rounded up to one point); every second at 0.75 (1.5 up)
  // and 1 (4 and 6 alike: the first); every sixth at step 3 (0, 6, ...).
  const struct {
    float step;
    LONG index;
  } cases[] = {{0.2f, 5}, {0.25f, 5}, {0.0f, 5}, {-2.0f, 5}, {0.75f, 4}, {1.0f, 4}, {3.0f, 6}};
  for (const auto& c : cases) EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(5, 12), c.step), c.index) << c.step;
  // Past the end: only the first point.
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(19, 10), 100.0f), 0);
}

TEST_F(AIMapPartPath, EqualValuesGiveTheFirstAndAnEmptyPathGivesZero) {
  WaypointList path;
  path.Init(10);
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(3, 3), 1.0f), 0);
  for (SHORT x : {10, 2, 4, 2}) path.AppendPos(Cell(x, 0));
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(3, 0), 0.5f), 1);
}

// The nodes taken by index answer as the chain does, transport waypoints
// and all.
TEST_F(AIMapPartPath, TheNodesByIndexGiveTheChainsAnswer) {
  WaypointList row;
  Row(row, 20);
  WaypointList mixed;
  mixed.Init(100);
  mixed.AppendTransport(EntityId(), EntityId());
  for (SHORT x : {9, 7, 30, 5, 5, 2})
    if (x == 30)
      mixed.AppendTransport(EntityId(), EntityId());
    else
      mixed.AppendPos(Cell(x, 0));
  WaypointList empty;
  empty.Init(10);
  auto nodesOf = [](const WaypointList& path) {
    std::vector<WaypointNode*> nodes;
    for (WaypointNode* node = path.m_pFirst; node != nullptr; node = node->next) nodes.push_back(node);
    return nodes;
  };
  const struct {
    const WaypointList* path;
    MapPos target;
    float step;
    LONG index;
  } cases[] = {{&row, Cell(5, 12), 0.2f, 5},  {&row, Cell(5, 12), 1.0f, 4},  {&row, Cell(5, 12), 3.0f, 6},
               {&row, Cell(19, 10), 100.0f, 0}, {&mixed, Cell(4, 0), 0.5f, 4}, {&mixed, Cell(4, 0), 1.0f, 4},
               {&mixed, Cell(8, 0), 1.0f, 2},  {&empty, Cell(3, 3), 1.0f, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CAIP_Map::NearestPathPointIndex(*c.path, c.target, c.step), c.index) << c.step;
    EXPECT_EQ(CAIP_Map::NearestPathPointIndex(nodesOf(*c.path), c.target, c.step), c.index) << c.step;
  }
}

// A map's frame, looked up once, gives the cell distances the positions
// give themselves, on one map and across map groups (999).
TEST_F(AIMapPartPath, AMapsFrameGivesTheCellDistancesOfItsPositions) {
  InstallGameEntityGrid();
  SEntity* unit = world.SpawnOf(15, kAITestSlot, 4, 4);
  ASSERT_NE(unit, nullptr);
  MapPos elsewhere = Cell(3, 10);
  elsewhere.eidMap = unit->Id;
  const MapPos positions[] = {Cell(0, 0), Cell(5, 12), Cell(63, 63), Cell(-2, 7), elsewhere};
  for (const MapPos& a : positions)
    for (const MapPos& b : positions) {
      const SAIMapFrame fa(a.eidMap);
      const SAIMapFrame fb(b.eidMap);
      EXPECT_TRUE(fa.IsOf(a.eidMap));
      EXPECT_EQ(SAIMapFrame::CellDistance(fa, a.sp, fb, b.sp), MapPos::CellDistance(a, b))
          << a.sp.x << "," << a.sp.y << " " << b.sp.x << "," << b.sp.y;
    }
  EXPECT_FALSE(SAIMapFrame(Cell(0, 0).eidMap).IsOf(elsewhere.eidMap));
  const SAIMapFrame other(elsewhere.eidMap);
  const SAIMapFrame own(Cell(0, 0).eidMap);
  EXPECT_EQ(SAIMapFrame::CellDistance(other, elsewhere.sp, own, {3, 10, 0}), 999.0f);
  RemoveGameEntityGrid();
}

// A point of no map group of the target's (its map names no world) counts
// 999 + 150: farther than any point of the target's own map; alone it is
// the answer.
TEST_F(AIMapPartPath, APointOnAnotherMapGroupLosesToAnyPointOfTheTargets) {
  // The entity table answers the map's world (its own level); a unit's id
  // as a map names none.
  InstallGameEntityGrid();
  SEntity* unit = world.SpawnOf(15, kAITestSlot, 4, 4);
  ASSERT_NE(unit, nullptr);
  MapPos elsewhere = Cell(3, 10);
  elsewhere.eidMap = unit->Id;
  ASSERT_NE(Cell(3, 10).GetWorld(), nullptr);
  ASSERT_NE(elsewhere.GetWorld(), Cell(3, 10).GetWorld());
  WaypointList path;
  path.Init(10);
  path.AppendPos(elsewhere);
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(3, 10), 0.5f), 0);
  path.AppendPos(Cell(63, 63));
  path.AppendPos(elsewhere);
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(path, Cell(3, 10), 0.5f), 1);
  RemoveGameEntityGrid();
}

TEST_F(AIMapPartPath, ATransportWaypointIsNotAPoint) {
  WaypointList jump;
  jump.Init(10);
  jump.AppendTransport(world.MapEntity()->Id, world.MapEntity()->Id);
  jump.AppendPos(Cell(9, 9));
  EXPECT_EQ(CAIP_Map::NearestPathPointIndex(jump, Cell(3, 3), 0.5f), 1);
}

TEST(AISpotTables, ATableHoldsItsLimitAndDropsTheNextSpot) {
  g_AISpotTables.Reset();
  g_AISpotTables.Begin(1, 7, 50);
  for (DWORD i = 0; i < kAISpotLimit; ++i) ASSERT_TRUE(g_AISpotTables.Append(1, SAISpot{}));
  EXPECT_FALSE(g_AISpotTables.Append(1, SAISpot{}));
  const SAISpotTable* table = g_AISpotTables.Get(1);
  EXPECT_EQ(table->dwCount, kAISpotLimit);
  EXPECT_EQ(table->spots.size(), kAISpotLimit);
  EXPECT_EQ(table->spots.back().dwIndex, kAISpotLimit - 1);
  EXPECT_EQ(table->dwTypeIndex, 7u);
  EXPECT_EQ(table->dwUniqueId, 50u);
  EXPECT_FALSE(g_AISpotTables.Append(3, SAISpot{}));
  EXPECT_EQ(g_AISpotTables.Get(3), nullptr);
  // A reset frees the storage and ends the views of the old tables.
  CAISpotView view;
  view.Take(1);
  EXPECT_EQ(view.GetCount(), kAISpotLimit);
  g_AISpotTables.Reset();
  EXPECT_EQ(g_AISpotTables.Get(1)->spots.capacity(), 0u);
  EXPECT_EQ(view.GetCount(), 0u);
  EXPECT_EQ(view.GetSpot(0), nullptr);
}

// The world the spot search sees: the flood visits the listed cells in
// order; every cell takes the type; the shaped distance is the larger of
// the cell differences; the area query finds the listed entities within
// the radius; the kinds by entity.
struct SAISpotWorld {
  static inline std::vector<MapPos> flooded;
  static inline std::vector<SEntity*> entities;
  static inline std::map<const SEntity*, LONG> kinds;
  static inline LONG floodRadius = 0;
  static inline LONG floodStep = 0;
  static inline int nearQueries = 0;
  static LONG Chebyshev(const CellPos& a, const CellPos& b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
  }
  static const SAIExpansionFacts& Facts() {
    static const SAIExpansionFacts s_Facts = {
        .pfnFlood =
            [](const MapPos&, LONG radius, LONG step, void (*visit)(const MapPos&, void*), void* context) {
              floodRadius = radius;
              floodStep = step;
              for (const MapPos& cell : flooded) visit(cell, context);
            },
        .pfnCanPlace = [](const SEntityType*, const MapPos&) { return true; },
        .pfnShapedDistance =
            [](const SEntity* e, const SEntityType*, const MapPos& pos) {
              return static_cast<float>(Chebyshev(e->mpPos.sp, pos.sp));
            },
        .pfnForEachNear =
            [](const MapPos& centre, LONG radius, void (*visit)(SEntity*, void*), void* context) {
              ++nearQueries;
              for (SEntity* e : entities)
                if (Chebyshev(e->mpPos.sp, centre.sp) <= radius) visit(e, context);
            },
        .pfnHasResourceOfKind =
            [](const SEntity* e, LONG kind) {
              auto it = kinds.find(e);
              return it != kinds.end() && it->second == kind;
            },
    };
    return s_Facts;
  }
  // The same, with the entities listed: the search knows the gem sources
  // beforehand.
  static const SAIExpansionFacts& FactsWithEntities() {
    static const SAIExpansionFacts s_Facts = [] {
      SAIExpansionFacts facts = Facts();
      facts.pfnForEachEntity = [](void (*visit)(SEntity*, void*), void* context) {
        for (SEntity* e : entities) visit(e, context);
      };
      return facts;
    }();
    return s_Facts;
  }
};

class AIMapPartSpots : public AIMapPart {
 protected:
  void SetUp() override {
    AIMapPart::SetUp();
    SAISpotWorld::flooded.clear();
    SAISpotWorld::entities.clear();
    SAISpotWorld::kinds.clear();
    AISetExpansionFacts(&SAISpotWorld::Facts());
    // Two gold sources of one field and a gem mine below them.
    gold1 = Entity(10, 10, 1);
    gold2 = Entity(14, 10, 2);
    gem = Entity(12, 24, 3);
    SAISpotWorld::kinds = {{gold1, 0}, {gold2, 0}, {gem, 3}};
    field.goldSources = {gold1, gold2};
  }
  void TearDown() override {
    AISetExpansionFacts(nullptr);
    AIMapPart::TearDown();
  }
  SEntity* Entity(SHORT x, SHORT y, WORD id) {
    SEntity& e = m_Entities[id];
    e.Id.kind = 1;
    e.Id.wId = static_cast<WORD>(900 + id);
    e.Id.uqId = 5000 + id;
    e.mpPos = Cell(x, y);
    SAISpotWorld::entities.push_back(&e);
    return &e;
  }
  const SAISpot* OnlySpot(int race) {
    const SAISpotTable* table = g_AISpotTables.Get(race);
    return table != nullptr && table->dwCount == 1 ? &table->spots[0] : nullptr;
  }
  SEntity m_Entities[4];
  SEntity* gold1 = nullptr;
  SEntity* gold2 = nullptr;
  SEntity* gem = nullptr;
  SAIExpansionField field;
  SEntityType type;
};

TEST_F(AIMapPartSpots, TheCandidateNearTheGemWinsOverOneFartherFromIt) {
  // Both candidates lie 2 cells from each source (m = 10 x (1 + 1) = 20).
  // (12, 12) lies 12 from the gem, d = 6: h = -120 + (10 - 6) x 20 + 150 =
  // 110; (12, 8) lies past the area query's 12 cells: h = -120. Either
  // order.
  CAIPlayer& player = NewPlayer(CAIP_Map::kSpotSlot);
  CAIP_Map* map = AIEnsureMapPart(&player);
  for (bool nearFirst : {true, false}) {
    SAISpotWorld::flooded = nearFirst ? std::vector<MapPos>{Cell(12, 12), Cell(12, 8)}
                                      : std::vector<MapPos>{Cell(12, 8), Cell(12, 12)};
    g_AISpotTables.Begin(0, 3, 98);
    ASSERT_TRUE(map->EvaluateSpot(&type, 0, field)) << nearFirst;
    const SAISpot* spot = OnlySpot(0);
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->mpPos.Equals(Cell(12, 12))) << nearFirst;
    EXPECT_EQ(spot->eidSource.uqId, gold1->Id.uqId);
    EXPECT_EQ(spot->eidGem.uqId, gem->Id.uqId);
    EXPECT_EQ(spot->dwIndex, 0u);
    EXPECT_EQ(SAISpotWorld::floodRadius, CAIP_Map::kFloodRadius);
    EXPECT_EQ(SAISpotWorld::floodStep, 1);
  }
}

TEST_F(AIMapPartSpots, OddCellsAreNeverCandidatesAndEqualScoresTakeTheLater) {
  // The odd cell (12, 11) would score best (m 20, the gem 1 away: h =
  // -120 + 340); the two even ones score alike (the gem 2 away from each:
  // h = -120 + 330), the later of them wins.
  gem->mpPos = Cell(12, 10);
  SAISpotWorld::flooded = {Cell(12, 11), Cell(11, 10), Cell(13, 9), Cell(12, 12), Cell(12, 8)};
  CAIPlayer& player = NewPlayer(CAIP_Map::kSpotSlot);
  g_AISpotTables.Begin(2, 0, 63);
  ASSERT_TRUE(AIEnsureMapPart(&player)->EvaluateSpot(&type, 2, field));
  ASSERT_NE(OnlySpot(2), nullptr);
  EXPECT_TRUE(OnlySpot(2)->mpPos.Equals(Cell(12, 8)));
  // Only odd cells: no spot.
  SAISpotWorld::flooded = {Cell(11, 11), Cell(13, 12)};
  g_AISpotTables.Begin(2, 0, 63);
  EXPECT_FALSE(AIEnsureMapPart(&player)->EvaluateSpot(&type, 2, field));
  EXPECT_EQ(g_AISpotTables.Get(2)->dwCount, 0u);
}

TEST_F(AIMapPartSpots, ACandidateMoreThanTwoPastTheSmallestMIsDropped) {
  // One source at (10, 10): (12, 10) gives m = 10 and, the gem 8 away, h =
  // -60 + 270; (6, 10) gives m = 20, past 10 + 2, and would tie at -120 +
  // 330 (a tie takes the later candidate) but is dropped.
  field.goldSources = {gold1};
  gem->mpPos = Cell(4, 10);
  SAISpotWorld::flooded = {Cell(12, 10), Cell(6, 10)};
  CAIPlayer& player = NewPlayer(CAIP_Map::kSpotSlot);
  g_AISpotTables.Begin(1, 0, 50);
  ASSERT_TRUE(AIEnsureMapPart(&player)->EvaluateSpot(&type, 1, field));
  ASSERT_NE(OnlySpot(1), nullptr);
  EXPECT_TRUE(OnlySpot(1)->mpPos.Equals(Cell(12, 10)));
}

TEST_F(AIMapPartSpots, APlayerBeforeSlotTwelveSeesEmptyTablesAndOneAfterSeesTheSpots) {
  SAISpotWorld::flooded = {Cell(12, 12)};
  type.etiIndex = {4, 98};
  CAIPlayer& early = NewPlayer(1);
  CAIP_Map* earlyMap = AIEnsureMapPart(&early);
  earlyMap->InitExpansionSpots({field});
  EXPECT_EQ(earlyMap->GetSpotView(0).GetCount(), 0u);
  EXPECT_EQ(earlyMap->GetSpotTable(&type), nullptr);
  // Slot 12 computes into the AI's tables (its race tables name no type
  // here: each table keeps a field's spot all the same).
  CAIPlayer& spots = NewPlayer(CAIP_Map::kSpotSlot);
  CAIP_Map* spotMap = AIEnsureMapPart(&spots);
  spotMap->InitExpansionSpots({field, field});
  for (int race = 0; race < CAISpotTables::kRaceCount; ++race)
    EXPECT_EQ(spotMap->GetSpotView(race).GetCount(), 2u) << race;
  EXPECT_EQ(earlyMap->GetSpotView(0).GetCount(), 0u);
  CAIPlayer& late = NewPlayer(2);
  CAIP_Map* lateMap = AIEnsureMapPart(&late);
  lateMap->InitExpansionSpots({});
  EXPECT_EQ(lateMap->GetSpotView(1).GetCount(), 2u);
  ASSERT_NE(lateMap->GetSpotView(1).GetSpot(1), nullptr);
  EXPECT_EQ(lateMap->GetSpotView(1).GetSpot(1)->dwIndex, 1u);
  EXPECT_EQ(lateMap->GetSpotView(1).GetSpot(2), nullptr);
  // The view outlives the slot-12 player: the tables are the AI's.
  m_Players.erase(m_Players.begin() + 1);
  EXPECT_EQ(lateMap->GetSpotView(1).GetCount(), 2u);
  EXPECT_TRUE(lateMap->GetSpotView(1).GetSpot(0)->mpPos.Equals(Cell(12, 12)));
}

TEST_F(AIMapPartSpots, KnownGemSourcesSpareTheAreaQueriesOfCellsFarFromAllOfThem) {
  // The spot of a race's computation is the same whether the search knows
  // the gem sources beforehand or asks the area query at every kept cell;
  // with the gem far away, knowing them asks no area query at all. (12,
  // 14) is dropped by its m (40 past 20 + 2); the gem 6 and 10 away from
  // the two others gives 290 and 250, 12 and 16 away 230 and nothing; with
  // no gem the equal scores take the later.
  CAIPlayer& player = NewPlayer(CAIP_Map::kSpotSlot);
  CAIP_Map* map = AIEnsureMapPart(&player);
  SAISpotWorld::flooded = {Cell(12, 8), Cell(12, 12), Cell(12, 14)};
  const struct {
    SHORT gemX;
    SHORT gemY;
    SHORT spotY;
    bool gem;
  } cases[] = {{12, 24, 12, true}, {12, 18, 12, true}, {200, 200, 12, false}};
  for (const auto& c : cases) {
    gem->mpPos = Cell(c.gemX, c.gemY);
    for (bool known : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.gemY << " " << known);
      AISetExpansionFacts(known ? &SAISpotWorld::FactsWithEntities() : &SAISpotWorld::Facts());
      SAISpotWorld::nearQueries = 0;
      map->ComputeSpots(&type, 0, {field});
      const SAISpot* spot = OnlySpot(0);
      ASSERT_NE(spot, nullptr);
      EXPECT_TRUE(spot->mpPos.Equals(Cell(12, c.spotY)));
      EXPECT_EQ(spot->eidGem.uqId, c.gem ? gem->Id.uqId : 0u);
      if (known && !c.gem) EXPECT_EQ(SAISpotWorld::nearQueries, 0);
      else EXPECT_GT(SAISpotWorld::nearQueries, 0);
    }
  }
}

TEST_F(AIMapPartSpots, TheSpotSourceIsThePlayersBoundRecordOfTheSource) {
  CAIPlayer& player = NewPlayer(1);
  CAIP_Map* map = AIEnsureMapPart(&player);
  SAISpot spot;
  spot.eidSource = world.MapEntity()->Id;
  EXPECT_EQ(map->GetSpotSource(spot), nullptr);
  SAIEntity* record = player.GetEntityRecord(world.MapEntity());
  record->Bind(&player, world.MapEntity());
  EXPECT_EQ(map->GetSpotSource(spot), record);
  record->ReleaseRecord();
  EXPECT_EQ(map->GetSpotSource(spot), nullptr);
}

}  // namespace
