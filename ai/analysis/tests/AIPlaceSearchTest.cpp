// The place searches of the computer player on small text maps: the free
// radius walk, the area test, the stand point, the side spot and the point
// past a line, and the ring walk beneath them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/analysis/AIPlaceSearch.h"
#include "core/system/FloatRounding.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/pathfinder/tests/PathTestSupport.h"
#include "world/shapes/RingIterator.h"

namespace {

// Open ground of 64 x 64 cells.
std::vector<std::string> Open(int size = 64) { return std::vector<std::string>(size, std::string(size, '.')); }

// Rows with walls: every (x, y) of the list is '#'.
std::vector<std::string> WithWalls(std::vector<std::string> rows, const std::vector<std::pair<int, int>>& walls) {
  for (const auto& [x, y] : walls) rows[y][x] = '#';
  return rows;
}

// A wall column at x over every row.
std::vector<std::string> WallColumn(std::vector<std::string> rows, int x) {
  for (auto& row : rows) row[x] = '#';
  return rows;
}

SAIPlaceContext Context() {
  SAIPlaceContext context;
  context.iPlayer = 1;
  return context;
}

TEST(AIRingIterator, WalksTheCoarseGridOutwardAndPassesOverCellsOffTheMap) {
  PathScene scene(Open(16));
  CRingIterator ring;
  // Radius 4 in steps of 2: two coarse steps, the centre first.
  ring.Start(scene.At(8, 8), 4, 0, 2);
  EXPECT_EQ(ring.GetSteps(), 2);
  CellPos cell;
  ASSERT_TRUE(ring.Next(&cell));
  EXPECT_EQ(cell.x, 8);
  EXPECT_EQ(cell.y, 8);
  EXPECT_EQ(ring.GetDistance(), 0.0f);
  // Ring by ring: the distances, rounded to whole steps, never fall; within
  // a ring the table's order holds (a diagonal of 1.41 belongs to ring 1).
  LONG previous = 0;
  int count = 1;
  while (ring.Next(&cell)) {
    EXPECT_EQ(cell.x % 2, 0);
    EXPECT_EQ(cell.y % 2, 0);
    const LONG rounded = XxxFloatToInt(ring.GetDistance());
    EXPECT_GE(rounded, previous);
    EXPECT_LE(rounded, 2);
    previous = rounded;
    ++count;
  }
  EXPECT_GT(count, 9);
  // At a corner the cells below 0 are passed over.
  ring.Start(scene.At(0, 0), 4, 0, 2);
  int corner = 0;
  while (ring.Next(&cell)) {
    EXPECT_GE(cell.x, 0);
    EXPECT_GE(cell.y, 0);
    ++corner;
  }
  EXPECT_LT(corner, count);
  EXPECT_GT(corner, 1);
  // The step count: radius ÷ step, 1 below the step, 0 for 0, at most 30.
  const struct {
    int radius;
    int steps;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {10, 5}, {60, 30}, {61, 30}, {100, 30}, {256 + 10, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    ring.Start(scene.At(8, 8), c.radius, 0, 2);
    EXPECT_EQ(ring.GetSteps(), c.steps);
  }
}

TEST(AIPlaceSearch, FreeRadiusEndsAtTheFirstRefusedCell) {
  // Distances in coarse steps of the offset table: ring r holds the
  // offsets whose length rounds to r, in the table's order (x-major), so a
  // ring's last offset may lie a little beyond r: (1, 1) at 1.414 closes
  // ring 1, (5, 2) at 5.385 ring 5, (30, 5) at 30.414 ring 30.
  const float diagonal = std::sqrt(2.0f);
  const struct {
    const char* name;
    std::vector<std::string> rows;
    float maxRadius;
    float expected;
  } cases[] = {
      // A wall cell two cells away: the first coarse ring meets it.
      {"wall at 2", WithWalls(Open(), {{34, 32}}), 10.0f, 2.0f},
      {"wall at 4", WithWalls(Open(), {{36, 32}}), 10.0f, 4.0f},
      {"wall at 2 behind", WithWalls(Open(), {{30, 32}}), 10.0f, 2.0f},
      // A wall column two cells away: the ring's first offset toward it is
      // the diagonal one.
      {"wall column at 2", WallColumn(Open(), 34), 10.0f, 2.0f * diagonal},
      // Open ground: twice the walk's last offset.
      {"open R 10", Open(), 10.0f, 2.0f * std::sqrt(29.0f)},
      {"open R 11", Open(), 11.0f, 2.0f * std::sqrt(29.0f)},
      // R 1 walks one coarse step.
      {"open R 1", Open(), 1.0f, 2.0f * diagonal},
      // Truncated first: R 0.9 walks only the position's cell.
      {"open R 0.9", Open(), 0.9f, 0.0f},
      // R 100 stops at 30 coarse steps, as R 60 does.
      {"open R 100", Open(), 100.0f, 2.0f * std::sqrt(925.0f)},
      {"open R 60", Open(), 60.0f, 2.0f * std::sqrt(925.0f)},
      {"open R 58", Open(), 58.0f, 2.0f * std::sqrt(29.0f * 29.0f + 25.0f)},
      // The position's own cell refused.
      {"own cell", WithWalls(Open(), {{32, 32}}), 10.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathScene scene(c.rows);
    const MapPos p = scene.At(32, 32);
    EXPECT_FLOAT_EQ(AIFreeRadius(Context(), p, c.maxRadius, 9), c.expected);
    float written = -1.0f;
    EXPECT_FALSE(AIFreeRadius(Context(), p, c.maxRadius, &written));
    EXPECT_FLOAT_EQ(written, c.expected);
  }
}

TEST(AIPlaceSearch, FreeRadiusSeesOnlyEverySecondCell) {
  // A wall on an odd column at distance 1 is stepped over; the walk meets
  // the map's edge cells only as far as they exist.
  PathScene scene(WallColumn(Open(), 33));
  // Ring 3 closes with (3, 1).
  EXPECT_FLOAT_EQ(AIFreeRadius(Context(), scene.At(32, 32), 6.0f, 9), 2.0f * std::sqrt(10.0f));
}

TEST(AIPlaceSearch, IsAreaFreeTestsEveryCellOfTheShapeRange) {
  // Radius 1.5: the cells within 3 of the position.
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> walls;
    bool free;
  } cases[] = {
      {"open", {}, true},
      {"centre", {{20, 20}}, false},
      {"next to it", {{21, 20}}, false},
      {"corner of 3 x 3", {{19, 19}}, false},
      {"at 3", {{23, 20}}, false},
      {"at 4", {{24, 20}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PathScene scene(WithWalls(Open(40), c.walls));
    EXPECT_EQ(AIIsAreaFree(Context(), scene.At(20, 20), 1.5f, 9), c.free);
  }
  // Radius 0.4: only the position's own cell.
  PathScene scene(WithWalls(Open(40), {{21, 20}}));
  EXPECT_TRUE(AIIsAreaFree(Context(), scene.At(20, 20), 0.4f, 9));
}

TEST(AIPlaceSearch, FindStandPointTakesTheFirstEvenCellWithTheWantedRoom) {
  // Walls near the start: the start's own ring is cramped; room opens
  // farther away.
  std::vector<std::string> rows = WallColumn(Open(), 36);
  PathScene scene(rows);
  const MapPos start = scene.At(34, 32);
  MapPos out;
  AIFindStandPoint(Context(), out, start, nullptr, 0.0f, 10.0f, 4.0f, nullptr, 0.0f);
  ASSERT_TRUE(out.IsOnGrid());
  EXPECT_EQ(out.sp.x % 2, 0);
  EXPECT_EQ(out.sp.y % 2, 0);
  EXPECT_GE(AIFreeRadius(Context(), out, 10.0f, 3), 4.0f);
  // A minimum distance keeps the cells near the start out.
  MapPos far;
  AIFindStandPoint(Context(), far, start, nullptr, 3.0f, 10.0f, 4.0f, nullptr, 0.0f);
  ASSERT_TRUE(far.IsOnGrid());
  EXPECT_GE(0.5f * MapPos::CellDistance(far, start), 3.0f);
}

TEST(AIPlaceSearch, FindStandPointWithAPreferredPointPassesCellsTooFarFromIt) {
  // A wall segment four cells east of the start cramps the start, which
  // still has the wanted room of 2; roomier ground lies farther out.
  std::vector<std::pair<int, int>> walls;
  for (int y = 26; y <= 38; ++y) walls.emplace_back(36, y);
  PathScene scene(WithWalls(Open(), walls));
  const MapPos start = scene.At(32, 32);
  const float atStart = AIFreeRadius(Context(), start, 10.0f, 3);
  ASSERT_GE(atStart, 2.0f);
  MapPos plain;
  AIFindStandPoint(Context(), plain, start, nullptr, 0.0f, 10.0f, 2.0f, nullptr, 0.0f);
  EXPECT_EQ(plain.sp.x, 32);
  EXPECT_EQ(plain.sp.y, 32);
  // A preferred point 14 cells east: the walk goes on until it meets a cell
  // near it, and the roomiest cell found on the way is the answer.
  const MapPos preferred = scene.At(46, 32);
  MapPos near;
  AIFindStandPoint(Context(), near, start, nullptr, 0.0f, 10.0f, 2.0f, &preferred, 3.0f);
  ASSERT_TRUE(near.IsOnGrid());
  EXPECT_GT(AIFreeRadius(Context(), near, 10.0f, 3), atStart);
  // Within the preferred radius already: the start answers at once.
  MapPos here;
  AIFindStandPoint(Context(), here, start, nullptr, 0.0f, 10.0f, 2.0f, &start, 3.0f);
  EXPECT_EQ(here.sp.x, 32);
  EXPECT_EQ(here.sp.y, 32);
}

TEST(AIPlaceSearch, FindStandPointCountsAPreferredPointOnAnotherLandAsFarAway) {
  // The start of the last test, and a preferred point at its very cell but
  // on a map of another world: 999 away, so the start does not end the
  // walk and the roomiest cell found is the answer.
  std::vector<std::pair<int, int>> walls;
  for (int y = 26; y <= 38; ++y) walls.emplace_back(36, y);
  PathScene scene(WithWalls(Open(), walls));
  SWorld otherWorld{};
  FakeEntity& otherMap = scene.world.Add(2, 0);
  otherMap.world = &otherWorld;
  const MapPos start = scene.At(32, 32);
  MapPos elsewhere = start;
  elsewhere.eidMap = otherMap.id;
  ASSERT_NE(elsewhere.GetWorld(), start.GetWorld());
  const float atStart = AIFreeRadius(Context(), start, 10.0f, 3);
  MapPos out;
  AIFindStandPoint(Context(), out, start, nullptr, 0.0f, 10.0f, 2.0f, &elsewhere, 3.0f);
  ASSERT_TRUE(out.IsOnGrid());
  EXPECT_FALSE(out.sp.x == 32 && out.sp.y == 32);
  EXPECT_GT(AIFreeRadius(Context(), out, 10.0f, 3), atStart);
  // The same point on the start's own map ends the walk at the start.
  MapPos here;
  AIFindStandPoint(Context(), here, start, nullptr, 0.0f, 10.0f, 2.0f, &start, 3.0f);
  EXPECT_EQ(here.sp.x, 32);
  EXPECT_EQ(here.sp.y, 32);
}

TEST(AIPlaceSearch, FindStandPointWithNothingFoundGivesAnEmptyPosition) {
  // The start is walled in on one odd cell: no even cell is reached.
  PathScene scene(WithWalls(Open(16), {{6, 7}, {8, 7}, {7, 6}, {7, 8}, {6, 6}, {8, 8}, {6, 8}, {8, 6}}));
  MapPos out = scene.At(3, 3);
  AIFindStandPoint(Context(), out, scene.At(7, 7), nullptr, 0.0f, 10.0f, 4.0f, nullptr, 0.0f);
  EXPECT_FALSE(out.IsOnGrid());
}

TEST(AIPlaceSearch, GridLineCellsWalkFromTheStartWithoutIt) {
  CellPos cells[100];
  EXPECT_EQ(AIGridLineCells(CellPos{5, 5, 0}, 0, 0, cells, 100), 0);
  ASSERT_EQ(AIGridLineCells(CellPos{5, 5, 0}, 3, 0, cells, 100), 3);
  EXPECT_EQ(cells[0].x, 6);
  EXPECT_EQ(cells[2].x, 8);
  EXPECT_EQ(cells[2].y, 5);
  ASSERT_EQ(AIGridLineCells(CellPos{5, 5, 0}, -2, -4, cells, 100), 4);
  EXPECT_EQ(cells[3].x, 3);
  EXPECT_EQ(cells[3].y, 1);
  // The limit holds.
  EXPECT_EQ(AIGridLineCells(CellPos{0, 0, 0}, 300, 10, cells, 100), 100);
}

TEST(AIPlaceSearch, FindSideSpotOnAOneNodePathReturnsTheNode) {
  PathScene scene(Open());
  const MapPos node = scene.At(20, 20);
  MapPos out;
  AIFindSideSpot(Context(), out, &node, 1, 0, 1.0f, 4.0f, 5.0f);
  EXPECT_EQ(out.sp.x, 20);
  EXPECT_EQ(out.sp.y, 20);
}

TEST(AIPlaceSearch, FindSideSpotTakesTheSideAwayFromTheWallFirst) {
  // A path along y with a wall two cells to its right (x + 2).
  std::vector<std::string> rows = WallColumn(Open(), 22);
  PathScene scene(rows);
  std::vector<MapPos> path;
  for (int y = 10; y < 30; ++y) path.push_back(scene.At(20, y));
  MapPos out;
  // Direction node k minus node k + 2: (0, -1); the side vector (dy, -dx)
  // x 2 x reach points to -x, away from the wall; it is the second list's
  // opposite, so the wall side is the first list.
  AIFindSideSpot(Context(), out, path.data(), static_cast<LONG>(path.size()), 5, 1.0f, 4.0f, 3.0f);
  EXPECT_LT(out.sp.x, 20);
  EXPECT_EQ(out.sp.y, 15);
  EXPECT_GE(AIFreeRadius(Context(), out, 4.0f, 9), 4.0f);
}

TEST(AIPlaceSearch, FindSideSpotVisitsTheSecondListFirst) {
  // Open on both sides: the second list (toward the position minus the
  // side vector) is visited first.
  PathScene open(Open());
  MapPos out;
  std::vector<MapPos> straight;
  for (int y = 10; y < 30; ++y) straight.push_back(open.At(20, y));
  AIFindSideSpot(Context(), out, straight.data(), static_cast<LONG>(straight.size()), 5, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(out.sp.x, 21);
  EXPECT_EQ(out.sp.y, 15);
  // A node index past the end is clamped so that the span fits.
  AIFindSideSpot(Context(), out, straight.data(), static_cast<LONG>(straight.size()), 99, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(out.sp.y, 27);
}

TEST(AIPlaceSearch, FindPointPastLineAcceptsOnlyTheWantedSide) {
  PathScene scene(Open(40));
  const MapPos start = scene.At(20, 20);
  const float line[3] = {20.0f, 20.0f, 0.0f};
  const float along[3] = {1.0f, 0.0f, 0.0f};
  MapPos out;
  // Side 1: behind the line point (x below 20), more than 2 x margin away,
  // with the smallest distance from the line plus distance from the start:
  // (17, 20) scores 3 + 3, its neighbours off the row more.
  AIFindPointPastLine(Context(), out, nullptr, &start, line, along, 1.0f, 1.0f, 8.0f);
  EXPECT_EQ(out.sp.x, 17);
  EXPECT_EQ(out.sp.y, 20);
  // Side -1: ahead of it.
  AIFindPointPastLine(Context(), out, nullptr, &start, line, along, -1.0f, 1.0f, 8.0f);
  EXPECT_GE(out.sp.x, 20);
  EXPECT_GT(static_cast<float>(out.sp.x) - 20.0f, 2.0f);
  // A margin wider than the search: nothing qualifies, the start answers.
  AIFindPointPastLine(Context(), out, nullptr, &start, line, along, 1.0f, 20.0f, 8.0f);
  EXPECT_EQ(out.sp.x, 20);
  EXPECT_EQ(out.sp.y, 20);
}

TEST(AIPlaceSearch, FindPointPastLineKeepsTheFirstFoundOfTwoEqualScores) {
  PathScene scene(Open(40));
  const MapPos start = scene.At(20, 20);
  const float line[3] = {20.0f, 20.0f, 0.0f};
  // Across the diagonal: (18, 19) and (19, 18) lie 3 / sqrt 2 behind the
  // line and sqrt 5 from the start, the smallest z + e of the side, the
  // same for both.
  const float diagonal[3] = {1.0f, 1.0f, 0.0f};
  // The order in which the search's position query finds the two.
  int firstFound = -1;
  {
    CPlasmaPos* query = CPlasmaPos::Init(__FILE__, __LINE__);
    query->Start(2, start, nullptr, nullptr, 0, 0, 0, 2.0f * (8.0f + 1.0f), 1, nullptr);
    MapPos q;
    while (firstFound < 0 && query->Next(&q))
      if ((q.sp.x == 18 && q.sp.y == 19) || (q.sp.x == 19 && q.sp.y == 18)) firstFound = q.sp.x;
    CPlasmaPos::Release(query);
  }
  ASSERT_GE(firstFound, 0);
  MapPos out;
  AIFindPointPastLine(Context(), out, nullptr, &start, line, diagonal, 1.0f, 1.0f, 8.0f);
  EXPECT_EQ(out.sp.x, firstFound);
  EXPECT_EQ(out.sp.y, firstFound == 18 ? 19 : 18);
}

TEST(AIPlaceSearch, FindPointPastLineWithTheWantedSideWalledOffReturnsTheStart) {
  PathScene walled(WallColumn(Open(40), 19));
  const MapPos start = walled.At(20, 20);
  const float line[3] = {20.0f, 20.0f, 0.0f};
  const float along[3] = {1.0f, 0.0f, 0.0f};
  MapPos out;
  AIFindPointPastLine(Context(), out, nullptr, &start, line, along, 1.0f, 1.0f, 8.0f);
  EXPECT_EQ(out.sp.x, 20);
  EXPECT_EQ(out.sp.y, 20);
}

}  // namespace
