// The placement site finder on small hand-made grids: the nearest free site
// of the building placement, its short cache, and the fitting of wall sites.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "game/interface/PlacementSite.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MarkerGrids.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "platform/win32/Win32Time.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// Coordinates 0 to 31 lie on the grid; 32 is already off it.
constexpr LONG kGridSide = 32;

// A square grid of free cells with some blocked; everything outside it is
// blocked. Counts the build tests it answers.
class CFakePlacementCells : public IPlacementCells {
 public:
  // The call counts even when the cell is off the grid or blocked, so the tests can tell a fresh
  // search from a cached answer. Only x and y decide the result; type and level are ignored, and
  // owner and fog are just recorded.
  bool CanBuildAt(const MapPos& pos, const SEntityType*, BYTE owner, bool fog) override {
    ++calls;
    lastOwner = owner;
    lastFog = fog;
    if (pos.sp.x < 0 || pos.sp.y < 0 || pos.sp.x >= kGridSide || pos.sp.y >= kGridSide) return false;
    return blocked.count({pos.sp.x, pos.sp.y}) == 0;
  }
  const CGridShape* GetFootprint(const SEntityType*) override { return footprint; }
  // Walks the real shape iterator, so the site sees the search cells in the iterator's own order.
  // This adds nothing to calls, and the cells are appended without clearing out first.
  void GetSearchCells(const MapPos& pos, int argument, std::vector<CellPos>* out) override {
    lastArgument = argument;
    const LONG clip[4] = {0, 0, kGridSide, kGridSide};
    CShapeIterator it;
    it.Init(nullptr, pos.sp.x, pos.sp.y, pos.sp.level, GetGridShape(0), argument, clip);
    CellPos cell;
    while (it.Next(&cell)) out->push_back(cell);
  }
  // Blocks every cell of the square around (x, y) with the reach, but the
  // ones listed.
  void BlockSquare(int x, int y, int reach, const std::set<std::pair<int, int>>& keep) {
    // Cells are added to those already blocked. A reach of 0 blocks just (x, y), and coordinates
    // off the grid may go in too, since CanBuildAt refuses them anyway.
    for (int j = y - reach; j <= y + reach; ++j)
      for (int i = x - reach; i <= x + reach; ++i)
        if (keep.count({i, j}) == 0) blocked.insert({i, j});
  }

  std::set<std::pair<int, int>> blocked;
  const CGridShape* footprint = nullptr;
  int calls = 0;
  int lastArgument = -1;
  BYTE lastOwner = 0;
  bool lastFog = false;
};

// The clock of all tests here, in milliseconds. It moves only when a test sets it, and SetUp puts
// it back to 1000.
DWORD s_Now = 1000;
DWORD FakeTick() { return s_Now; }

// The cell and the float position are given separately, so a test can let them disagree, such as
// 10.3 with cell 11. The height 7 is there to show that a move leaves z alone.
MapPos Site(float fx, float fy, SHORT cx, SHORT cy) {
  MapPos pos;
  pos.sp = CellPos{cx, cy, 0};
  pos.fp = Vec3{fx, fy, 7.0f};
  return pos;
}

class PlacementSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    // A table made here goes again at the end (see the map view's tests).
    m_bMadeShapes = g_GridShapes == nullptr;
    // The shapes must exist before the footprint is looked up below. The flag lets TearDown free
    // the table only if this fixture made it, so one that was there before stays.
    if (m_bMadeShapes) InitGridShapes();
    InitDistanceTable();
    cells.footprint = GetGridShape(0);
    site.SetCells(&cells);
    s_Now = 1000;
    XxxSetTickCountSource(&FakeTick);
  }
  void TearDown() override {
    XxxSetTickCountSource(nullptr);
    if (m_bMadeShapes) FreeGridShapes();
  }

  bool m_bMadeShapes = false;
  // Declared before the site, which is handed its address, so it is destroyed after the site.
  CFakePlacementCells cells;
  CPlacementSite site;
  SEntityType type;
};

// The site fits as it stands, so the float stays at 10.3 instead of going to the whole cell, and
// the four build tests leave no room for a search.
TEST_F(PlacementSiteTest, FindLeavesAFittingSiteAndKeepsItAsTheResult) {
  cells.footprint = GetGridShape(1);  // 2 x 2
  MapPos pos = Site(10.3f, 11.6f, 10, 11);
  site.Find(&pos, &type, 3, true);
  EXPECT_EQ(pos.sp.x, 10);
  EXPECT_EQ(pos.sp.y, 11);
  EXPECT_FLOAT_EQ(pos.fp.x, 10.3f);
  EXPECT_EQ(cells.calls, 4) << "every cell of the 2 x 2 footprint";
  EXPECT_EQ(cells.lastOwner, 3);
  EXPECT_TRUE(cells.lastFog);
  EXPECT_TRUE(site.GetLastResult().Equals(pos));
}

// Cells beyond the blocked square are at least 5 away, so they cannot win over 2.24 however far
// the search reaches.
TEST_F(PlacementSiteTest, FindSnapsToTheNearestFreeCellByTableDistance) {
  // Around (10, 10) only (13, 10) at distance 3 and (12, 11) at distance
  // about 2.24 are free: the nearer wins whatever the iterator's order.
  cells.BlockSquare(10, 10, 4, {{13, 10}, {12, 11}});
  MapPos pos = Site(10.4f, 10.4f, 10, 10);
  site.Find(&pos, &type, 1, false);
  EXPECT_EQ(cells.lastArgument, CPlacementSite::kFindArgument);
  EXPECT_EQ(pos.sp.x, 12);
  EXPECT_EQ(pos.sp.y, 11);
  EXPECT_FLOAT_EQ(pos.fp.x, 12.0f) << "the float position comes from the cell";
  EXPECT_FLOAT_EQ(pos.fp.y, 11.0f);
  EXPECT_FLOAT_EQ(pos.fp.z, 7.0f);
}

// All three free cells are at distance 2. The expected winner is read from the same search order
// and not written down, so the test holds for whatever order the iterator has.
TEST_F(PlacementSiteTest, FindTakesTheFirstFoundOnTies) {
  cells.BlockSquare(10, 10, 4, {{8, 10}, {12, 10}, {10, 8}});
  std::vector<CellPos> order;
  cells.GetSearchCells(Site(10, 10, 10, 10), CPlacementSite::kFindArgument, &order);
  // If the order held no free cell this pair would remain and the comparison would fail, as no
  // position here is negative.
  std::pair<int, int> first{-1, -1};
  for (const CellPos& c : order) {
    if (cells.blocked.count({c.x, c.y}) == 0) {
      first = {c.x, c.y};
      break;
    }
  }
  MapPos pos = Site(10.4f, 10.4f, 10, 10);
  site.Find(&pos, &type, 1, false);
  const std::pair<int, int> got{pos.sp.x, pos.sp.y};
  EXPECT_EQ(got, first);
}

TEST_F(PlacementSiteTest, FindWithNoFreeCellLeavesThePositionUnderTheMouse) {
  // Covers -4 to 36 both ways, which is the whole grid, so no reach of the search can find a free
  // cell.
  cells.BlockSquare(16, 16, 20, {});
  MapPos pos = Site(10.4f, 10.6f, 10, 10);
  site.Find(&pos, &type, 1, false);
  EXPECT_EQ(pos.sp.x, 10);
  EXPECT_EQ(pos.sp.y, 10);
  EXPECT_FLOAT_EQ(pos.fp.x, 10.4f);
  EXPECT_FLOAT_EQ(pos.fp.y, 10.6f);
}

TEST_F(PlacementSiteTest, FindAnswersFromTheCacheFor150Milliseconds) {
  cells.BlockSquare(10, 10, 1, {{11, 10}});
  MapPos first = Site(10.4f, 10.4f, 10, 10);
  site.Find(&first, &type, 1, false);
  const int work = cells.calls;
  // More than one call proves that the blocked centre led to a search; otherwise the counts below
  // would say little about the cache.
  ASSERT_GT(work, 1);

  // Exactly 150 ms after the search still counts as fresh.
  s_Now = 1150;
  MapPos again = Site(10.9f, 10.1f, 10, 10);  // same cell: same input
  site.Find(&again, &type, 1, false);
  EXPECT_EQ(cells.calls, work) << "no cell test within 150 ms";
  EXPECT_EQ(again.sp.x, 11);
  EXPECT_EQ(again.sp.y, 10);

  // The search is now 151 ms old, but the cached answer was used only 1 ms ago. That the search
  // runs again shows that a hit does not extend the cache's life.
  s_Now = 1151;
  MapPos later = Site(10.4f, 10.4f, 10, 10);
  site.Find(&later, &type, 1, false);
  EXPECT_EQ(cells.calls, 2 * work) << "the search runs again after 150 ms";
  EXPECT_EQ(later.sp.x, 11);
}

TEST_F(PlacementSiteTest, FindSearchesAgainWhenAnInputChanges) {
  cells.BlockSquare(10, 10, 1, {{11, 10}});
  MapPos pos = Site(10.4f, 10.4f, 10, 10);
  site.Find(&pos, &type, 1, false);
  const int work = cells.calls;
  SEntityType other;
  // Each row differs from the first inputs in one value only. The clock stands still, so the
  // changed value alone must cause the new search.
  const struct {
    const SEntityType* type;
    BYTE owner;
    bool fog;
    SHORT level;
  } cases[] = {{&other, 1, false, 0}, {&type, 2, false, 0}, {&type, 1, true, 0}, {&type, 1, false, 1}};
  int expected = work;
  for (const auto& c : cases) {
    // Back to the first inputs, then one of them changed.
    MapPos base = Site(10.4f, 10.4f, 10, 10);
    // Without this the first round would be answered from the cache, as the same inputs were
    // searched just before at the same tick, and the expected count would be too high.
    site.Reset();
    site.Find(&base, &type, 1, false);
    expected += work;
    MapPos changed = Site(10.4f, 10.4f, 10, 10);
    changed.sp.level = c.level;
    site.Find(&changed, c.type, c.owner, c.fog);
    expected += work;
    EXPECT_EQ(cells.calls, expected);
  }
}

TEST_F(PlacementSiteTest, CheckOfARoundFootprintTestsOnlyItsDiscCells) {
  const CGridShape* disc = GetGridShape(4);  // 5 x 5, round
  ASSERT_TRUE(disc->IsRound());
  cells.footprint = disc;
  int inside = 0;
  // The disc's own cell test gives the expected count, which must stay below the 25 cells of the
  // square for the test to mean anything.
  for (int i = 0; i < disc->iNumCells; ++i) inside += disc->IsOwnCellInside(i) ? 1 : 0;
  ASSERT_LT(inside, disc->iNumCells);
  EXPECT_TRUE(site.Check(Site(10, 10, 10, 10), &type, true));
  EXPECT_EQ(cells.calls, inside);
  // A corner cell outside the disc may be blocked.
  cells.blocked.insert({10, 10});
  // The position names the corner of the footprint's square, not its centre, so the blocked (10,
  // 10) is the corner cell that the disc leaves out.
  EXPECT_TRUE(site.Check(Site(10, 10, 10, 10), &type, true));
  EXPECT_FALSE(site.Check(Site(10, 10, 10, 10), &type, false)) << "the single cell";
}

// The tolerance is about 0.00049: 10.0004 rounds to 10 both ways, while 10.0006 goes up to 11.
// Negative values round by floor and ceiling, so -1.3 gives -2 and -1, not a cut towards zero.
TEST(PlacementSiteRounding, AValueWithin1Of2046OfAWholeNumberCountsAsIt) {
  const struct {
    float v;
    LONG down;
    LONG up;
  } cases[] = {{10.0f, 10, 10},    {10.0004f, 10, 10}, {10.0006f, 10, 11}, {9.9996f, 10, 10},
               {9.9994f, 9, 10},   {10.3f, 10, 11},    {10.5f, 10, 11},    {-1.3f, -2, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CPlacementSite::RoundDown(c.v), c.down) << c.v;
    EXPECT_EQ(CPlacementSite::RoundUp(c.v), c.up) << c.v;
  }
}

// One row of the Fit tables: the starting floats and cell, the blocked cells, and the floats and
// cell expected afterwards.
struct SFitCase {
  const char* name;
  float fx, fy;
  SHORT cx, cy;
  std::vector<std::pair<int, int>> blocked;
  float wantX, wantY;
  SHORT wantCx, wantCy;
};

TEST_F(PlacementSiteTest, FitTable) {
  // With x at 10.3 and a footprint one cell wide, rounding gives 10 or 11. The left neighbours are
  // then columns 9 and 10, the right ones 11 and 12. Blocking 12 alone therefore pulls x up to
  // 11.0, while blocking 9 pulls it down to 10.0. In the undone case (10, 10) would pull x to 11,
  // but (11, 10) is blocked itself.
  const SFitCase cases[] = {
      {"fits with no blocked neighbour", 10.3f, 10.3f, 10, 10, {}, 10.3f, 10.3f, 10, 10},
      {"blocked column left of the rounded-up origin", 10.3f, 10.3f, 11, 10, {{10, 10}}, 11.0f, 10.3f, 11, 10},
      {"left side, rounded up before rounded down", 10.3f, 10.3f, 11, 10, {{10, 10}, {9, 10}}, 11.0f, 10.3f, 11, 10},
      {"left decides over right", 10.3f, 10.3f, 10, 10, {{9, 10}, {12, 10}}, 10.0f, 10.3f, 10, 10},
      {"right side, rounded down before rounded up", 10.3f, 10.3f, 10, 10, {{11, 10}, {12, 10}}, 10.0f, 10.3f, 10,
       10},
      {"right side rounded up", 10.3f, 10.3f, 10, 10, {{12, 10}}, 11.0f, 10.3f, 11, 10},
      {"blocked row above", 10.3f, 10.3f, 10, 10, {{10, 9}}, 10.3f, 10.0f, 10, 10},
      {"column and row", 10.3f, 10.3f, 10, 10, {{9, 10}, {10, 12}}, 10.0f, 11.0f, 10, 11},
      {"a colliding snap is undone", 10.3f, 10.3f, 9, 10, {{10, 10}, {11, 10}, {11, 11}}, 10.3f, 10.3f, 9, 10},
      {"within the rounding tolerance", 10.0004f, 10.3f, 10, 10, {{9, 10}}, 10.0f, 10.3f, 10, 10},
  };
  for (const SFitCase& c : cases) {
    // One site serves all rows. Several start from the same position at the same tick yet expect
    // different results, so Fit has to look at the cells anew each time.
    cells.blocked.clear();
    for (const auto& b : c.blocked) cells.blocked.insert(b);
    MapPos pos = Site(c.fx, c.fy, c.cx, c.cy);
    site.Fit(&pos, &type, 2, true);
    EXPECT_FLOAT_EQ(pos.fp.x, c.wantX) << c.name;
    EXPECT_FLOAT_EQ(pos.fp.y, c.wantY) << c.name;
    EXPECT_EQ(pos.sp.x, c.wantCx) << c.name;
    EXPECT_EQ(pos.sp.y, c.wantCy) << c.name;
    EXPECT_FLOAT_EQ(pos.fp.z, 7.0f) << c.name;
    EXPECT_TRUE(site.GetLastResult().Equals(pos)) << c.name;
    EXPECT_EQ(site.GetOwner(), 2) << c.name;
    EXPECT_TRUE(site.GetFog()) << c.name;
  }
}

TEST_F(PlacementSiteTest, FitMovesAFootprintThatDoesNotFitToTheFirstSearchCellThatDoes) {
  // Around (10, 10) only (11, 11) is free within the search; the floats
  // move with the cell, then the site is pulled flush against its blocked
  // left column and top row.
  cells.BlockSquare(10, 10, 3, {{11, 11}});
  MapPos pos = Site(10.3f, 10.3f, 10, 10);
  site.Fit(&pos, &type, 0, false);
  EXPECT_EQ(cells.lastArgument, CPlacementSite::kFitArgument);
  EXPECT_EQ(pos.sp.x, 11);
  EXPECT_EQ(pos.sp.y, 11);
  EXPECT_FLOAT_EQ(pos.fp.x, 11.0f);
  EXPECT_FLOAT_EQ(pos.fp.y, 11.0f);
}

TEST_F(PlacementSiteTest, FitThatFitsNowhereReturnsThePositionAsGiven) {
  cells.footprint = GetGridShape(1);
  cells.BlockSquare(10, 10, 4, {});
  MapPos pos = Site(10.3f, 10.7f, 10, 10);
  const MapPos given = pos;
  site.Fit(&pos, &type, 0, false);
  // Compares the whole struct, so a change to a field that the other tests never read would show
  // as well.
  EXPECT_EQ(std::memcmp(&pos, &given, sizeof(MapPos)), 0);
  EXPECT_TRUE(site.GetLastResult().Equals(given));
}

TEST_F(PlacementSiteTest, FitOfATwoByTwoFootprintUsesItsExtent) {
  // Two cells wide, the footprint has its right neighbour at 12 when 10.3 is rounded down and at
  // 13 when rounded up, so blocking (13, 11) gives 11.0. The cells in row 11 show that the side is
  // tested along the full height.
  cells.footprint = GetGridShape(1);
  // Footprint at 10..11: the right column rounded down is 12.
  const SFitCase cases[] = {
      {"right column", 10.3f, 10.3f, 10, 10, {{12, 10}}, 10.0f, 10.3f, 10, 10},
      {"right column, second row", 10.3f, 10.3f, 10, 10, {{12, 11}}, 10.0f, 10.3f, 10, 10},
      {"below the footprint", 10.3f, 10.3f, 10, 10, {{11, 12}}, 10.3f, 10.0f, 10, 10},
      {"far right column", 10.3f, 10.3f, 10, 10, {{13, 11}}, 11.0f, 10.3f, 11, 10},
  };
  for (const SFitCase& c : cases) {
    cells.blocked.clear();
    for (const auto& b : c.blocked) cells.blocked.insert(b);
    MapPos pos = Site(c.fx, c.fy, c.cx, c.cy);
    site.Fit(&pos, &type, 0, false);
    EXPECT_FLOAT_EQ(pos.fp.x, c.wantX) << c.name;
    EXPECT_FLOAT_EQ(pos.fp.y, c.wantY) << c.name;
    EXPECT_EQ(pos.sp.x, c.wantCx) << c.name;
    EXPECT_EQ(pos.sp.y, c.wantCy) << c.name;
  }
}

}  // namespace

namespace {

// The ghost's cells on the ground's marker grid: the test world's map
// entity carries the main grid.
TEST_F(PlacementSiteTest, FindMarksTheCellsTheSiteWouldCoverOnTheGroundsMarkerGrid) {
  CAttributeTestWorld world;
  SMarkerGrid* grid = GetEntityMarkerGrid(world.World().MapEntity());
  ASSERT_NE(grid, nullptr);
  ASSERT_FALSE(grid->IsEmpty());
  // An older placement mark and another user's mark.
  *grid->At(3, 3) = kPlacementMarkBit | 0x04;
  cells.footprint = GetGridShape(1);  // 2 x 2
  // Only the corner cell of the 2 x 2 site is blocked, enough to force Find to move it.
  cells.BlockSquare(10, 10, 0, {});
  MapPos pos = Site(10.0f, 10.0f, 10, 10);
  // Ties the position to the map entity whose marker grid is checked below.
  pos.eidMap = world.World().MapEntity()->Id;
  site.Find(&pos, &type, 1, false);
  ASSERT_FALSE(pos.sp.x == 10 && pos.sp.y == 10) << "the blocked cell is left";
  int marked = 0;
  // The whole grid is walked, so the old mark at (3, 3) would be caught if Find left it. Every
  // mark inside the site and a count equal to the footprint's cells together mean that exactly
  // those cells are marked.
  for (DWORD y = 0; y < grid->dwHeight; ++y)
    for (DWORD x = 0; x < grid->dwWidth; ++x)
      if ((*grid->At(x, y) & kPlacementMarkBit) != 0) {
        ++marked;
        EXPECT_TRUE(GetGridShape(1)->IsCellInside(pos.sp, CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), 0}))
            << x << ", " << y;
      }
  EXPECT_EQ(marked, GetGridShape(1)->iNumCells);
  EXPECT_EQ(*grid->At(3, 3), 0x04) << "the other user's bit stays";
}

}  // namespace
