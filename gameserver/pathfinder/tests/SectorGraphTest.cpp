#include <gtest/gtest.h>

#include <tuple>

#include "gameserver/pathfinder/RegionLinks.h"
#include "gameserver/pathfinder/SectorGraph.h"
#include "gameserver/pathfinder/tests/SectorScene.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"

namespace {

// 6 x 2 sectors of open ground.
std::vector<std::string> OpenRows() { return std::vector<std::string>(32, std::string(96, '.')); }

// The link list of a region as (cell x, y, neighbour x, y, direction).
using Link = std::tuple<int, int, int, int, int>;
std::vector<Link> Links(const SSectorRegion& r, DWORD from, DWORD to) {
  std::vector<Link> out;
  for (DWORD at = from; at + 3 <= to;) {
    const int cx = static_cast<signed char>(r.pLinkList[at]);
    const int cy = static_cast<signed char>(r.pLinkList[at + 1]);
    const int n = r.pLinkList[at + 2];
    at += 3;
    for (int k = 0; k < n; ++k, at += 3)
      out.emplace_back(cx, cy, static_cast<signed char>(r.pLinkList[at]), static_cast<signed char>(r.pLinkList[at + 1]),
                       r.pLinkList[at + 2]);
  }
  return out;
}

// The border runs of a region as (side, opposite, n) and their records.
struct BorderRun {
  int side, opposite, n;
  std::vector<std::tuple<int, int, int, int>> cells;  // x, y, zero byte, position
};
std::vector<BorderRun> Runs(const SSectorRegion& r) {
  std::vector<BorderRun> out;
  for (DWORD at = 0; at + 3 <= r.dwBorderBytes;) {
    BorderRun run{r.pBorderList[at], r.pBorderList[at + 1], r.pBorderList[at + 2], {}};
    at += 3;
    for (int k = 0; k < run.n; ++k, at += 6)
      run.cells.emplace_back(static_cast<SHORT>(r.pBorderList[at] | (r.pBorderList[at + 1] << 8)),
                             static_cast<SHORT>(r.pBorderList[at + 2] | (r.pBorderList[at + 3] << 8)),
                             r.pBorderList[at + 4], r.pBorderList[at + 5]);
    out.push_back(std::move(run));
  }
  return out;
}

TEST(SectorGraph, FirstUpdateRebuildsEverySectorAndLeavesTheControlList) {
  SectorScene scene(OpenRows());
  SectorGraph* g = scene.graph();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->m_iSectorsAcross, 6);
  EXPECT_EQ(g->m_iSectorsDown, 2);
  EXPECT_EQ(g->m_bChained, 1);
  EXPECT_TRUE(g->IsSectorDirty(3, 1));
  scene.UpdateAt(500);
  // Three classes with a sector layer, 12 sectors each.
  EXPECT_EQ(g->m_iRebuilds, 36);
  EXPECT_TRUE(g->m_Dirty.empty());
  EXPECT_EQ(g->m_bChained, 0);
  EXPECT_FALSE(g->IsSectorDirty(3, 1));
  const SSectorRecord* r = scene.Record(0, 2, 1);
  ASSERT_EQ(r->iRegionCount, 1);
  EXPECT_EQ(r->regions[0].iCellCount, 256);
  EXPECT_FLOAT_EQ(r->regions[0].fCost, 16.0f);
  EXPECT_EQ(g->RegionByte(0, 40, 20), 0);
}

TEST(SectorGraph, ChangeInTheFirstColumnMarksTheLeftSectorOnlyForWideShapes) {
  SectorScene scene(OpenRows());
  scene.UpdateAt(10);
  ASSERT_EQ(FindGridShape(GetMoveClass(0)->ucShape)->ucSizeX, 1);
  ASSERT_GE(FindGridShape(GetMoveClass(1)->ucShape)->ucSizeX, 2);
  SetCellCode(scene.text->grid, 16, 20, 1, 0);
  EXPECT_EQ(scene.Record(0, 1, 1)->bDirty, 1);
  EXPECT_EQ(scene.Record(0, 0, 1)->bDirty, 0) << "a one-cell footprint never reaches x = 16 from the left";
  EXPECT_EQ(scene.Record(1, 1, 1)->bDirty, 1);
  EXPECT_EQ(scene.Record(1, 0, 1)->bDirty, 1);
  EXPECT_EQ(scene.Record(1, 1, 0)->bDirty, 0) << "y = 20 lies beyond the reach of footprints in the row above";
  EXPECT_EQ(scene.Record(2, 1, 1)->bDirty, 0) << "fliers live on the other layer";
  EXPECT_EQ(scene.graph()->m_bChained, 1);
}

TEST(SectorGraph, SectorMarkedAgainWaitsNinetyFrames) {
  SectorScene scene(OpenRows());
  scene.UpdateAt(10);
  scene.server->m_iServerFrame = 100;
  SetCellCode(scene.text->grid, 40, 4, 2, 0);
  const LONG before = scene.graph()->m_iRebuilds;
  scene.UpdateAt(189);
  EXPECT_EQ(scene.graph()->m_iRebuilds, before);
  EXPECT_EQ(scene.Record(0, 2, 0)->bDirty, 1);
  EXPECT_EQ(scene.graph()->RegionByte(0, 40, 4), 0) << "the old regions stay until the rebuild";
  scene.UpdateAt(190);
  EXPECT_EQ(scene.Record(0, 2, 0)->bDirty, 0);
  EXPECT_GT(scene.graph()->m_iRebuilds, before);
  EXPECT_EQ(scene.graph()->RegionByte(0, 40, 4), kNoRegion);
  EXPECT_EQ(scene.Record(0, 2, 0)->regions[0].iCellCount, 255);
}

TEST(SectorGraph, ClosedSectorHasNoRegions) {
  std::vector<std::string> rows = OpenRows();
  for (int y = 0; y < 16; ++y) rows[static_cast<size_t>(y)].replace(32, 16, std::string(16, '#'));
  SectorScene scene(rows);
  scene.UpdateAt(10);
  const SSectorRecord* r = scene.Record(0, 2, 0);
  EXPECT_EQ(r->iRegionCount, 0);
  EXPECT_TRUE(r->regions.empty());
  int notNone = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 32; x < 48; ++x) notNone += scene.graph()->RegionByte(0, x, y) != kNoRegion;
  EXPECT_EQ(notNone, 0);
  EXPECT_EQ(scene.graph()->RegionAt(0, 40, 8), nullptr);
}

TEST(SectorGraph, WallSplitsASectorIntoRegionsWithBorderRunTables) {
  std::vector<std::string> rows = OpenRows();
  for (int y = 16; y < 32; ++y) rows[static_cast<size_t>(y)][16 + 6] = '#';
  SectorScene scene(rows);
  scene.UpdateAt(10);
  const SSectorRecord* r = scene.Record(0, 1, 1);
  ASSERT_EQ(r->iRegionCount, 2);
  EXPECT_EQ(r->regions[0].iCellCount, 6 * 16);
  EXPECT_EQ(r->regions[1].iCellCount, 9 * 16);
  // Top side of region 0: runs 6, 5, ... 1 then nothing; left side full.
  EXPECT_EQ(r->regions[0].aBorderRuns[0][0], 6);
  EXPECT_EQ(r->regions[0].aBorderRuns[0][5], 1);
  EXPECT_EQ(r->regions[0].aBorderRuns[0][6], 0);
  EXPECT_EQ(r->regions[0].aBorderRuns[1][3], 13);
  EXPECT_EQ(r->regions[1].aBorderRuns[3][0], 16);
  EXPECT_EQ(r->regions[1].aBorderRuns[0][7], 9);
  float d = ClosestRegionCell(&r->regions[1], r, 16, 20, nullptr);
  EXPECT_FLOAT_EQ(d, 7.0f);
}

TEST(RegionLinks, OpenAreaHasNoLinksAndBorderRunsOnlyInsideTheMap) {
  SectorScene scene(OpenRows());
  scene.UpdateAt(10);
  const SSectorRegion& corner = scene.Record(0, 0, 0)->regions[0];
  EXPECT_EQ(corner.ucLinkEntryCount, 0);
  EXPECT_EQ(corner.ucLinkEntriesFirst, 0);
  EXPECT_EQ(corner.ucLinkEntriesBoth, 0);
  EXPECT_EQ(corner.dwLinkBytes, 0u);
  for (const BorderRun& run : Runs(corner)) EXPECT_TRUE(run.side == 2 || run.side == 3) << run.side;
  EXPECT_EQ(corner.ucBorderRunCount, 2);

  const SSectorRegion& inner = scene.Record(0, 1, 1)->regions[0];
  const std::vector<BorderRun> runs = Runs(inner);
  ASSERT_EQ(runs.size(), 3u);  // the bottom row lies on the map's edge
  EXPECT_EQ(runs[0].side, 0);
  EXPECT_EQ(runs[0].opposite, 2);
  ASSERT_EQ(runs[0].n, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(runs[0].cells[static_cast<size_t>(i)], std::make_tuple(16 + i, 15, 0, i));
  EXPECT_EQ(runs[1].side, 1);
  EXPECT_EQ(runs[2].side, 3);
}

// A byte-exact border list: the area of a sector whose top row alternates
// with walls gets one run of one cell per open cell.
TEST(RegionLinks, AlternatingTopRowGivesRunsOfOneEachWithAHeader) {
  std::vector<std::string> rows = OpenRows();
  for (int x = 16; x < 32; x += 2) rows[16][static_cast<size_t>(x) + 1] = '#';
  SectorScene scene(rows);
  scene.UpdateAt(10);
  const SSectorRecord* s = scene.Record(0, 1, 1);
  ASSERT_EQ(s->iRegionCount, 1);
  const std::vector<BorderRun> runs = Runs(s->regions[0]);
  std::vector<BYTE> top(s->regions[0].pBorderList, s->regions[0].pBorderList + 8 * 9);
  std::vector<BYTE> expect;
  for (int i = 0; i < 16; i += 2) {
    const std::vector<BYTE> piece = {0, 2, 1, static_cast<BYTE>(16 + i), 0, 15, 0, 0, static_cast<BYTE>(i)};
    expect.insert(expect.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(top, expect);
  EXPECT_EQ(runs.size(), 8u + 2u);
}

TEST(RegionLinks, CellTouchedByTwoAreaCellsIsLinkedOnceUnderTheEarlier) {
  std::vector<std::string> rows = OpenRows();
  rows[5][5] = 'x';  // not a place to stand, but the class's shape fits there
  SectorScene scene(rows);
  scene.UpdateAt(10);
  const SSectorRecord* s = scene.Record(0, 0, 0);
  ASSERT_EQ(s->iRegionCount, 1);
  ASSERT_EQ(scene.graph()->RegionByte(0, 5, 5), kNoRegion);
  const SSectorRegion& a = s->regions[0];
  const std::vector<Link> links = Links(a, 0, a.dwLinkBytes);
  ASSERT_EQ(links.size(), 1u);
  // The first cell of the area's cell list next to (5, 5).
  int first = -1;
  for (LONG i = 0; i < a.iCellCount && first < 0; ++i) {
    const int x = a.pCellOffsets[2 * i];
    const int y = a.pCellOffsets[2 * i + 1];
    if (std::abs(x - 5) + std::abs(y - 5) == 1) first = static_cast<int>(i);
  }
  ASSERT_GE(first, 0);
  const int fx = a.pCellOffsets[2 * first];
  const int fy = a.pCellOffsets[2 * first + 1];
  const int direction = fx == 5 ? (fy < 5 ? 0 : 2) : (fx < 5 ? 1 : 3);
  EXPECT_EQ(links[0], std::make_tuple(fx, fy, 5, 5, direction));
  EXPECT_EQ(a.ucLinkEntriesFirst, 1);
  EXPECT_EQ(a.ucLinkEntriesBoth, 1);
  // Nothing of the link marks is left on the cells.
  ExpectNoMarksLeft(scene.text->grid);
}

DWORD g_PassageValue = 0;
DWORD PassageOf(const SEntity*) { return g_PassageValue; }

TEST(RegionLinks, GateOccupantIsLinkedInTheSecondPassOnlyWhenItLetsUnitsThrough) {
  for (DWORD passage : {DWORD{0}, DWORD{7}}) {
    SCOPED_TRACE(passage);
    g_PassageValue = passage;
    g_pfnOccupantPassage = &PassageOf;
    SectorScene scene(OpenRows());
    TestEntity gate;
    gate.type.cType = kPassageOccupantKind;
    scene.text->Cell(8, 8)->pOccupant = &gate.entity;
    scene.UpdateAt(10);
    const SSectorRegion& a = scene.Record(0, 0, 0)->regions[0];
    ASSERT_EQ(scene.graph()->RegionByte(0, 8, 8), kNoRegion);
    EXPECT_EQ(a.ucLinkEntriesFirst, 0);
    EXPECT_TRUE(Links(a, 0, a.dwFirstPassBytes).empty());
    const std::vector<Link> second = Links(a, a.dwFirstPassBytes, a.dwLinkBytes);
    if (passage == 0) {
      EXPECT_TRUE(second.empty());
      EXPECT_EQ(a.ucLinkEntriesBoth, 0);
    } else {
      ASSERT_EQ(second.size(), 1u);
      EXPECT_EQ(std::get<2>(second[0]), 8);
      EXPECT_EQ(std::get<3>(second[0]), 8);
      EXPECT_EQ(a.ucLinkEntriesBoth, 1);
    }
    scene.text->Cell(8, 8)->pOccupant = nullptr;
    g_pfnOccupantPassage = nullptr;
  }
}

TEST(RegionLinks, BlockListInRowOrder) {
  SSectorRegion region;
  const BYTE cells[] = {13, 14, 1, 2, 14, 12};
  region.iCellCount = 3;
  region.pCellOffsets = cells;
  BuildBlockList(&region);
  ASSERT_EQ(region.ucBlockCount, 2);
  EXPECT_EQ(std::vector<BYTE>(region.aBlockList, region.aBlockList + 4), (std::vector<BYTE>{0, 0, 12, 12}));
  const BYTE more[] = {13, 14, 5, 1, 1, 2};
  region.pCellOffsets = more;
  BuildBlockList(&region);
  EXPECT_EQ(std::vector<BYTE>(region.aBlockList, region.aBlockList + 6), (std::vector<BYTE>{0, 0, 4, 0, 12, 12}));
}

TEST(RegionLinks, ShapeOutsideTheGridDoesNotFit) {
  SectorScene scene(OpenRows());
  const int wide = 1;  // the 2 x 2 ground class
  const BYTE shape = GetMoveClass(wide)->ucShape;
  EXPECT_TRUE(ShapeFitsAt(scene.text->grid, 10, 10, shape, wide, 0, 0));
  EXPECT_FALSE(ShapeFitsAt(scene.text->grid, 95, 31, shape, wide, 0, 0));
  EXPECT_FALSE(ShapeFitsAt(scene.text->grid, -1, 3, shape, wide, 0, 0));
  EXPECT_FALSE(ShapeFitsAt(scene.text->grid, 10, 10, shape, wide, 0, 2)) << "unknown mode";
}

// A search across the sectors steps through region nodes, finds a path
// round the wall and leaves no mark behind.
TEST(SectorGraph, SearchAcrossSectorsUsesRegionNodes) {
  std::vector<std::string> rows = OpenRows();
  for (int y = 0; y < 26; ++y) rows[static_cast<size_t>(y)][50] = '#';
  SectorScene scene(rows);
  scene.UpdateAt(10);
  CPathRequest request;
  request.SetClass(0);
  request.start = PosOnGrid(scene.text->grid, 2, 2);
  request.target = PosOnGrid(scene.text->grid, 92, 3);
  request.mode = kRequestUnitPath;
  WaypointList path;
  path.Init(4000);
  g_pPathCore->FindPath(request, &path, 0, 4, 3, 0.0f);
  EXPECT_GT(g_pPathCore->m_iRegionNodes, 0);
  EXPECT_EQ(g_pPathCore->m_dwFlags & kPathPartial, 0u);
  const CellList cells = Cells(path);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back(), std::make_pair(92, 3));
  ExpectWalkable(cells, {2, 2}, rows);
  ExpectNoMarksLeft(scene.text->grid);
  EXPECT_EQ(scene.server->m_pPathFinderControl->m_dwSearchBits, 0u);
  for (const SSectorRecord& r : scene.graph()->m_Records)
    for (const SSectorRegion& region : r.regions) EXPECT_EQ(region.dwMark, 0u);
}

// A search leaves nothing of its region and block marks to the next: the
// same request after another gives the same nodes and path.
TEST(SectorGraph, SearchAfterAnotherStepsThroughTheSameRegions) {
  std::vector<std::string> rows = OpenRows();
  for (int y = 0; y < 26; ++y) rows[static_cast<size_t>(y)][50] = '#';
  SectorScene scene(rows);
  scene.UpdateAt(10);
  auto search = [&](LONG sx, LONG sy, LONG tx, LONG ty) {
    CPathRequest request;
    request.SetClass(0);
    request.start = PosOnGrid(scene.text->grid, sx, sy);
    request.target = PosOnGrid(scene.text->grid, tx, ty);
    request.mode = kRequestUnitPath;
    WaypointList path;
    path.Init(4000);
    // The region node count runs on over unit paths: this search's share.
    const LONG regionNodes = g_pPathCore->m_iRegionNodes;
    g_pPathCore->FindPath(request, &path, 0, 4, 3, 0.0f);
    return std::make_tuple(g_pPathCore->m_iLastNodeCount, g_pPathCore->m_iRegionNodes - regionNodes, Cells(path));
  };
  const auto first = search(2, 2, 92, 3);
  EXPECT_GT(std::get<1>(first), 0);
  const auto other = search(90, 28, 4, 30);
  EXPECT_GT(std::get<1>(other), 0);
  EXPECT_EQ(search(2, 2, 92, 3), first);
  ExpectNoMarksLeft(scene.text->grid);
}

}  // namespace

namespace {

// The segment ends a border run must have: from each step, the first later
// step that leads into another region number of the grid's region bytes (or
// from a cell of none, or that has a skip of its own), else the run's end.
std::vector<int> SegmentEndsFromBytes(const SectorGraph* g, LONG layer, const SPathRegionRun& run) {
  std::vector<int> ends(static_cast<size_t>(run.count), 0);
  for (LONG k = 0; k < run.count; ++k) {
    const BYTE number = g->RegionByte(layer, run.steps[k].x, run.steps[k].y);
    LONG j = k + 1;
    while (number != kNoRegion && j < run.count && run.steps[j].skip <= 1 &&
           g->RegionByte(layer, run.steps[j].x, run.steps[j].y) == number)
      ++j;
    ends[static_cast<size_t>(k)] = static_cast<int>(j);
  }
  return ends;
}

// Every border run of every region of a layer: its segment ends agree with
// the region bytes; the number of runs that have them.
int ExpectSegmentEndsAgree(SectorGraph* g, LONG layer) {
  int checked = 0;
  for (LONG sy = 0; sy < g->m_iSectorsDown; ++sy)
    for (LONG sx = 0; sx < g->m_iSectorsAcross; ++sx) {
      SSectorRecord* r = g->GetRecordOfLayer(layer, sx, sy);
      for (const SSectorRegion& region : r->regions)
        for (LONG l = 0; l < region.iLinkCount; ++l) {
          const BYTE* ends = g->BorderSegmentEnds(layer, &region, l);
          if (ends == nullptr) continue;
          ++checked;
          const SPathRegionRun& run = region.pLinks[l];
          EXPECT_EQ(std::vector<int>(ends, ends + run.count), SegmentEndsFromBytes(g, layer, run))
              << "sector " << sx << "," << sy << " region " << int(region.ucNumber) << " run " << l;
        }
    }
  return checked;
}

// Every cell of a layer: the region the searches look up is the record's
// region of the cell's region byte (none for 255).
void ExpectRegionLookupsAgree(SectorGraph* g, LONG layer) {
  for (LONG y = 0; y < static_cast<LONG>(g->m_pGrid->m_dwRows); ++y)
    for (LONG x = 0; x < static_cast<LONG>(g->m_pGrid->m_dwColumns); ++x) {
      const BYTE number = g->RegionByte(layer, x, y);
      SSectorRecord* r = g->GetRecordOfLayer(layer, x / kSectorSize, y / kSectorSize);
      const SPathRegionEntry* expected =
          number == kNoRegion || r == nullptr || number >= r->regions.size() ? nullptr : &r->regions[number];
      ASSERT_EQ(g->RegionAt(layer, x, y), expected) << x << "," << y;
    }
}

const SPathRegionRun* RunInto(const SSectorRegion& region, LONG x, LONG y) {
  for (LONG l = 0; l < region.iLinkCount; ++l)
    if (region.pLinks[l].count > 0 && region.pLinks[l].steps[0].x == x && region.pLinks[l].steps[0].y == y)
      return &region.pLinks[l];
  return nullptr;
}

}  // namespace

TEST(SectorGraph, BorderSegmentEndsAgreeWithTheRegionBytesOfAWalledMap) {
  std::vector<std::string> rows = OpenRows();
  for (int y = 16; y < 32; ++y) rows[static_cast<size_t>(y)][16 + 6] = '#';
  for (int x = 40; x < 60; ++x) rows[10][static_cast<size_t>(x)] = '#';
  rows[16][70] = '#';
  SectorScene scene(rows);
  scene.UpdateAt(10);
  const LONG layer = GetMoveClass(0)->iLayerB;
  EXPECT_GT(ExpectSegmentEndsAgree(scene.graph(), layer), 20);
  ExpectRegionLookupsAgree(scene.graph(), layer);
  // The open sector above the walled one: its run into the top row of the
  // sector below leads into one region, so the first step's segment ends
  // at the run's end.
  const SSectorRecord* above = scene.Record(0, 2, 0);
  ASSERT_FALSE(above->regions.empty());
  const LONG link = RunInto(above->regions[0], 32, 16) - above->regions[0].pLinks;
  ASSERT_GE(link, 0);
  const BYTE* ends = scene.graph()->BorderSegmentEnds(layer, &above->regions[0], link);
  ASSERT_NE(ends, nullptr);
  EXPECT_EQ(ends[0], above->regions[0].pLinks[link].count);
}

TEST(SectorGraph, BorderSegmentEndsAreReadAgainWhenTheSectorLedIntoIsRebuilt) {
  SectorScene scene(OpenRows());
  scene.UpdateAt(10);
  SectorGraph* g = scene.graph();
  const LONG layer = GetMoveClass(0)->iLayerB;
  const SSectorRegion& region = scene.Record(0, 1, 0)->regions[0];
  const SPathRegionRun* run = RunInto(region, 16, 16);
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->count, 16);
  const LONG link = run - region.pLinks;
  const BYTE* ends = g->BorderSegmentEnds(layer, &region, link);
  ASSERT_NE(ends, nullptr);
  EXPECT_EQ(std::vector<int>(ends, ends + 16), std::vector<int>(16, 16));

  // A wall on the top row of the sector below: only that sector is rebuilt
  // for the one-cell class, the run above stays as it was, and its ends
  // follow the new region bytes (the wall's cell leads into none).
  scene.server->m_iServerFrame = 200;
  SetCellCode(scene.text->grid, 24, 16, 1, 0);
  EXPECT_EQ(scene.Record(0, 1, 0)->bDirty, 0);
  EXPECT_EQ(scene.Record(0, 1, 1)->bDirty, 1);
  EXPECT_EQ(g->BorderSegmentEnds(layer, &region, link), ends) << "a dirty sector keeps its old bytes and ends";
  EXPECT_EQ(ends[0], 16);
  scene.UpdateAt(300);
  ASSERT_EQ(scene.Record(0, 1, 1)->bDirty, 0);
  ASSERT_EQ(g->RegionByte(layer, 24, 16), kNoRegion);
  EXPECT_EQ(g->BorderSegmentEnds(layer, &region, link), ends);
  std::vector<int> expected(16, 16);
  for (int k = 0; k < 8; ++k) expected[static_cast<size_t>(k)] = 8;
  expected[8] = 9;
  EXPECT_EQ(std::vector<int>(ends, ends + 16), expected);
  EXPECT_GT(ExpectSegmentEndsAgree(g, layer), 20);
  ExpectRegionLookupsAgree(g, layer);
  EXPECT_EQ(g->RegionAt(layer, 24, 16), nullptr);
  EXPECT_EQ(g->RegionAt(layer, 25, 16), &scene.Record(0, 1, 1)->regions[0]);
}
