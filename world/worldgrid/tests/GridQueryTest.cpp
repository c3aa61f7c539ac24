#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/RangeCellWalk.h"
#include "world/worldgrid/tests/WorldGridFixture.h"

namespace {

class GridQuery : public WorldGridFixture {
 protected:
  // Every entity an area query (mode 1) returns.
  static std::vector<SEntity*> Drain(CAreaQuery* q) {
    std::vector<SEntity*> out;
    while (SEntity* e = q->Next()) out.push_back(e);
    return out;
  }
  static long CountOf(const std::vector<SEntity*>& v, SEntity* e) { return std::count(v.begin(), v.end(), e); }
};

TEST_F(GridQuery, AnEntityOverFourCellsComesOnceWithMarksAndFourTimesWithout) {
  SEntity* house = Place(TT_BUILDING, 20, 20);  // cells (10..11, 10..11)
  SEntity* soldier = Place(TT_SOLDIER, 24, 20);  // cell (12, 10)
  const struct {
    bool mark;
    long houses;
  } cases[] = {{true, 1}, {false, 4}};
  for (const auto& c : cases) {
    CAreaQuery* q = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 3, nullptr, c.mark, 1, "test", __LINE__);
    const std::vector<SEntity*> found = Drain(q);
    EXPECT_EQ(CountOf(found, house), c.houses) << c.mark;
    EXPECT_EQ(CountOf(found, soldier), 1) << c.mark;
    EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
  }
  // Nearest cells first: the centre cell's house comes before the soldier.
  CAreaQuery* q = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 3, nullptr, true, 1, "test", __LINE__);
  EXPECT_EQ(q->Next(), house);
  EXPECT_EQ(q->m_dwOffsetValue, 0u);  // distance 0.0
  EXPECT_EQ(q->Next(), soldier);
  EXPECT_EQ(q->Next(), nullptr);
}

// Sparse cells over a wide shape: the query meets the entities in the order
// of the shape's offset table, cell by cell in chain order, each once, with
// the offset value of the cell it was met in; bounded by a rectangle too.
TEST_F(GridQuery, ASparseWalkFollowsTheOffsetTableAndGivesEachCellsDistance) {
  const LONG cx = 20, cy = 20;
  const int size = 9;
  const LONG cells[][2] = {{20, 20}, {27, 22}, {14, 15}, {20, 29}, {11, 20}, {25, 13}, {21, 20}};
  for (const auto& cell : cells) Place(TT_SOLDIER, 2.0f * cell[0], 2.0f * cell[1]);
  Place(TT_SOLDIER, 2.0f * 27, 2.0f * 22);  // a second one in a cell
  Place(TT_BUILDING, 2.0f * 17, 2.0f * 24);  // over four cells
  const RangeVector* rv = FindGridShape(0)->pRangeVector;
  ASSERT_NE(rv, nullptr);
  ASSERT_LE(size, static_cast<int>(rv->iRange));
  const SCellRect rects[] = {{0, 0, kTestMapSize, kTestMapSize}, {15, 14, 26, 30}};
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    // The reference: the offset table walked cell by cell.
    std::vector<SEntity*> expected;
    std::vector<DWORD> expectedValues;
    for (LONG i = 0; i < rv->aiCount[size]; ++i) {
      const RangeCell& offset = rv->pRangeCells[i];
      const LONG x = cx + offset.dx, y = cy + offset.dy;
      if (x < rects[r].x0 || y < rects[r].y0 || x >= rects[r].x1 || y >= rects[r].y1) continue;
      for (SEntity* e : CellEntities(x, y)) {
        if (std::count(expected.begin(), expected.end(), e) != 0) continue;
        expected.push_back(e);
        DWORD bits = 0;
        std::memcpy(&bits, &offset.fDistance, sizeof bits);
        expectedValues.push_back(bits);
      }
    }
    ASSERT_GE(expected.size(), r == 0 ? 9u : 4u);
    CAreaQuery* q =
        CAreaQuery::Begin(grid, cx, cy, FindGridShape(0), size, r == 0 ? nullptr : &rects[r], true, 1, "test", __LINE__);
    std::vector<SEntity*> found;
    std::vector<DWORD> values;
    while (SEntity* e = q->Next()) {
      found.push_back(e);
      values.push_back(q->m_dwOffsetValue);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(values, expectedValues);
    EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
  }
}

TEST_F(GridQuery, TheRectangleAndTheWorldBoundTheShape) {
  SEntity* west = Place(TT_SOLDIER, 0, 20);   // cell (0, 10)
  SEntity* east = Place(TT_SOLDIER, 6, 20);   // cell (3, 10)
  const SCellRect onlyWest{0, 0, 2, 64};
  CAreaQuery* q = CAreaQuery::Begin(grid, 1, 10, FindGridShape(0), 3, &onlyWest, true, 1, "test", __LINE__);
  EXPECT_EQ(Drain(q), (std::vector<SEntity*>{west}));
  // Centred outside the world: cells beyond the edge are skipped.
  q = CAreaQuery::Begin(grid, -2, 10, FindGridShape(0), 3, nullptr, true, 1, "test", __LINE__);
  EXPECT_EQ(Drain(q), (std::vector<SEntity*>{west}));
  // The shape iterator walk (modes above 1) finds the same.
  q = CAreaQuery::Begin(grid, 1, 10, FindGridShape(0), 3, nullptr, true, 2, "test", __LINE__);
  std::vector<SEntity*> found;
  while (SEntity* e = q->NextInShape()) found.push_back(e);
  EXPECT_EQ(found, (std::vector<SEntity*>{west, east}));
}

TEST_F(GridQuery, NestedQueriesUseTwoBuffersAndSeeTheSameEntities) {
  SEntity* a = Place(TT_SOLDIER, 20, 20);
  SEntity* b = Place(TT_SOLDIER, 22, 20);
  CAreaQuery* outer = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 2, nullptr, true, 1, "outer", 1);
  std::vector<SEntity*> outerFound;
  std::vector<SEntity*> innerFound;
  while (SEntity* e = outer->Next()) {
    outerFound.push_back(e);
    CAreaQuery* inner = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 2, nullptr, true, 1, "inner", 2);
    EXPECT_NE(inner, outer);
    EXPECT_NE(inner->GetMarkBuffer(), outer->GetMarkBuffer());
    EXPECT_EQ(CAreaQuery::GetOpenCount(), 2);
    while (SEntity* f = inner->Next()) innerFound.push_back(f);
  }
  EXPECT_EQ(outerFound, (std::vector<SEntity*>{a, b}));
  EXPECT_EQ(innerFound, (std::vector<SEntity*>{a, b, a, b}));
  // Two objects served every nesting.
  EXPECT_EQ(CAreaQuery::GetPoolSize(), 2);
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
}

TEST_F(GridQuery, ANinthOpenQueryAnswersNothing) {
  Place(TT_SOLDIER, 20, 20);
  CAreaQuery* open[8];
  for (int i = 0; i < 8; ++i) {
    open[i] = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "deep", i);
    ASSERT_NE(open[i]->GetMarkBuffer(), nullptr) << i;
  }
  EXPECT_EQ(AcquireQueryMarkBuffer("more", 0), nullptr);
  CAreaQuery* ninth = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "ninth", 9);
  EXPECT_EQ(ninth->GetMarkBuffer(), nullptr);
  EXPECT_EQ(ninth->Next(), nullptr);
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 8);
  CShapeQuery* shape = CShapeQuery::Begin(grid, 0, 0, 64, 64, "shape", 10);
  EXPECT_EQ(shape->Next(), nullptr);
  EXPECT_EQ(CShapeQuery::GetOpenCount(), 0);
  for (int i = 7; i >= 0; --i) open[i]->End();
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
  // The buffers are free again: a query now runs.
  CAreaQuery* q = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "after", 11);
  EXPECT_NE(q->Next(), nullptr);
  q->End();
}

TEST_F(GridQuery, AShapeQueryIsClampedAndReturnsEverythingInside) {
  SEntity* edge = Place(TT_BUILDING, -2, 20);    // cells (0, 10..11) inside
  SEntity* corner = Place(TT_BUILDING, 126, 126);  // cell (63, 63) inside
  SEntity* house = Place(TT_BUILDING, 20, 20);
  CShapeQuery* q = CShapeQuery::Begin(grid, -10, -10, 200, 200, "all", 1);
  std::vector<SEntity*> found;
  while (SEntity* e = q->Next()) found.push_back(e);
  // Rows in order, columns in order: house (row 10, column 10) after edge
  // (row 10, column 0); corner last.
  EXPECT_EQ(found, (std::vector<SEntity*>{edge, house, corner}));
  EXPECT_EQ(CShapeQuery::GetOpenCount(), 0);
  // A rectangle wholly outside the world returns nothing.
  q = CShapeQuery::Begin(grid, 64, 0, 80, 10, "outside", 2);
  EXPECT_EQ(q->Next(), nullptr);
  EXPECT_EQ(CShapeQuery::GetOpenCount(), 0);
}

TEST_F(GridQuery, AnEarlyEndReleasesTheBufferAndTheMarksClearOnItsNextUse) {
  SEntity* a = Place(TT_SOLDIER, 20, 20);
  CAreaQuery* q = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "early", 1);
  const SQueryMarkBuffer* buffer = q->GetMarkBuffer();
  EXPECT_EQ(q->Next(), a);
  q->End();
  EXPECT_EQ(buffer->bInUse, 0);
  EXPECT_FALSE(q->IsRegistered());
  EXPECT_NE(a->ucQueryMarks & buffer->ucBit, 0);
  // The next query takes the same object and buffer and clears the bit.
  CAreaQuery* again = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "again", 2);
  EXPECT_EQ(again, q);
  EXPECT_EQ(again->GetMarkBuffer(), buffer);
  EXPECT_EQ(a->ucQueryMarks & buffer->ucBit, 0);
  EXPECT_EQ(again->Next(), a);
  again->End();
}

TEST_F(GridQuery, EndAllAndResetRestoreACleanStateAfterAnException) {
  Place(TT_SOLDIER, 20, 20);
  CAreaQuery* first = nullptr;
  try {
    first = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "a", 1);
    CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "b", 2)->Next();
    CShapeQuery::Begin(grid, 0, 0, 64, 64, "c", 3)->Next();
    throw 1;
  } catch (int) {
    CAreaQuery::EndAll();
    CShapeQuery::EndAll();
    ResetQueryMarkBuffers();
  }
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
  EXPECT_EQ(CShapeQuery::GetOpenCount(), 0);
  EXPECT_EQ(CountCellWalkers(), 0);
  for (int i = 0; i < kQueryMarkBufferCount; ++i) {
    SQueryMarkBuffer* b = AcquireQueryMarkBuffer("check", i);
    ASSERT_NE(b, nullptr) << i;
  }
  ResetQueryMarkBuffers();
  EXPECT_EQ(CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "d", 4), first);
  CAreaQuery::EndAll();
}

TEST_F(GridQuery, RescanSurvivesChangesOfTheChainItWalks) {
  SEntity* a = Place(TT_SOLDIER, 20, 20);
  SEntity* b = Place(TT_SOLDIER, 20, 20);
  SEntity* c = Place(TT_SOLDIER, 20, 20);
  CAreaQuery* q = CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 0, nullptr, true, 1, "rescan", 1);
  EXPECT_EQ(q->NextRescan(), a);
  // a moves away and back: it is behind c now, but already marked.
  CAOnWorld::PlaceEntity(a, {40, 40, 0}, false, nullptr);
  CAOnWorld::PlaceEntity(a, {20, 20, 0}, false, nullptr);
  EXPECT_EQ(q->NextRescan(), b);
  CAOnWorld::RemoveFromCells(b);
  EXPECT_EQ(q->NextWithGarrison(), c);
  EXPECT_EQ(q->NextRescan(), nullptr);
}

TEST_F(GridQuery, TheVisibleAreaQueryWalksTheVisibleCellsRowByRow) {
  SEntity* house = Place(TT_BUILDING, 20, 20);  // (10..11, 10..11)
  SEntity* left = Place(TT_SOLDIER, 16, 22);    // (8, 11): outside row 11's span
  SEntity* low = Place(TT_SOLDIER, 18, 24);     // (9, 12)
  const LONG spans[3][2] = {{10, 12}, {9, 11}, {9, 9}};
  SVisibleCellList list;
  list.iFirstRow = 10;
  list.iRowCount = 3;
  list.iCellCount = 3 + 3 + 1;
  list.pSpans = spans;
  CVisibleAreaQuery q;
  q.Begin(grid, &list);
  std::vector<SEntity*> found;
  while (SEntity* e = q.Next()) found.push_back(e);
  EXPECT_EQ(found, (std::vector<SEntity*>{house, low}));
  (void)left;
  q.End();
  // The cursor alone: visited count and positions.
  CVisibleCellCursor cursor;
  cursor.Start(&list);
  std::vector<std::pair<LONG, LONG>> cells;
  while (!cursor.AtEnd()) {
    cells.emplace_back(cursor.Column(), cursor.Row());
    cursor.Step();
  }
  EXPECT_EQ(cells, (std::vector<std::pair<LONG, LONG>>{{10, 10}, {11, 10}, {12, 10}, {9, 11}, {10, 11}, {11, 11},
                                                        {9, 12}}));
}

}  // namespace

namespace {

class GridRangeWalk : public WorldGridFixture {};

// The plain chain walk the placement tests ask first visits the entities
// of the same cells as an area query of the range without marks (once per
// cell an entity covers), inside the world, at its edges and beyond them.
TEST_F(GridRangeWalk, TheChainWalkMeetsWhatTheAreaQueryMeets) {
  for (SHORT i = 0; i < 9; ++i)
    Place(i % 3 == 0 ? TT_BUILDING : TT_SOLDIER, static_cast<float>(2 + 14 * i), static_cast<float>(4 + 11 * i));
  Place(TT_SOLDIER, 0, 0);
  const LONG side = grid->GetWidth();
  const LONG centres[] = {-3, 0, 1, 4, 7, 8, 20, side - 9, side - 8, side - 1, side, side + 2};
  for (const LONG range : {3L, 7L})
    for (const LONG cy : centres)
      for (const LONG cx : centres) {
        std::vector<SEntity*> walked;
        const ERangeCellWalk result = WalkRangeCellChains(*grid, cx, cy, range, [&](SEntity* e) {
          walked.push_back(e);
          return false;
        });
        ASSERT_EQ(result, ERangeCellWalk::kNone);
        CAreaQuery* q = CAreaQuery::Begin(grid, cx, cy, FindGridShape(0), range, nullptr, false, 1, "test", __LINE__);
        std::vector<SEntity*> queried;
        while (SEntity* e = q->Next()) queried.push_back(e);
        std::sort(walked.begin(), walked.end());
        std::sort(queried.begin(), queried.end());
        EXPECT_EQ(walked, queried) << "centre " << cx << " " << cy << " range " << range;
      }
  // The walk stops at the first entity its test takes.
  int asked = 0;
  EXPECT_EQ(WalkRangeCellChains(*grid, 1, 2, 7,
                                [&](SEntity*) {
                                  ++asked;
                                  return true;
                                }),
            ERangeCellWalk::kFound);
  EXPECT_EQ(asked, 1);
}

// The marks walk meets, of the entities its mark test takes (buildings),
// those the plain walk meets around every centre given, for ranges up to
// the largest; it finds each of them as the plain walk does.
void ExpectMarksWalkAsPlain(CWorldAttribute* world, const std::vector<LONG>& centres, const SEntityType* building) {
  auto isBuilding = [](const SEntity* e, const void* type) { return e->pType == type; };
  CRangeCellMarks marks;
  marks.Reset(world, isBuilding, building);
  int met = 0;
  for (const LONG range : {0L, 3L, 7L, 12L, 200L})
    for (const LONG cy : centres)
      for (const LONG cx : centres) {
        auto meet = [building](std::vector<SEntity*>* into) {
          return [into, building](SEntity* e) {
            if (e->pType == building) into->push_back(e);
            return false;
          };
        };
        std::vector<SEntity*> walked, plain;
        ASSERT_EQ(marks.Walk(cx, cy, range, meet(&walked)), ERangeCellWalk::kNone);
        ASSERT_EQ(WalkRangeCellChains(*world, cx, cy, range, meet(&plain)), ERangeCellWalk::kNone);
        std::sort(walked.begin(), walked.end());
        walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
        std::sort(plain.begin(), plain.end());
        plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
        EXPECT_EQ(walked, plain) << "centre " << cx << " " << cy << " range " << range;
        met += static_cast<int>(plain.size());
        for (SEntity* wanted : plain) {
          auto take = [wanted](SEntity* e) { return e == wanted; };
          EXPECT_EQ(marks.Walk(cx, cy, range, take), ERangeCellWalk::kFound);
        }
      }
  EXPECT_GT(met, 100);
}

TEST_F(GridRangeWalk, TheMarksWalkMeetsTheMarkedEntitiesThePlainWalkMeets) {
  for (SHORT i = 0; i < 9; ++i)
    Place(i % 3 == 0 ? TT_BUILDING : TT_SOLDIER, static_cast<float>(2 + 14 * i), static_cast<float>(4 + 11 * i));
  Place(TT_BUILDING, 0, 0);
  Place(TT_BUILDING, 124, 60);
  Place(TT_BUILDING, 40, 124);
  SEntity* soldier = Place(TT_SOLDIER, 60, 60);
  const LONG side = grid->GetWidth();
  ExpectMarksWalkAsPlain(grid, {-9, -3, 0, 1, 4, 7, 8, 20, 31, side - 9, side - 1, side, side + 2},
                         &world.Type(TT_BUILDING));
  // A soldier is never marked: a walk for it alone finds nothing.
  CRangeCellMarks marks;
  marks.Reset(grid, [](const SEntity* e, const void* type) { return e->pType == type; }, &world.Type(TT_BUILDING));
  EXPECT_EQ(marks.Walk(30, 30, 3, [&](SEntity* e) { return e == soldier; }), ERangeCellWalk::kNone);
  EXPECT_EQ(WalkRangeCellChains(*grid, 30, 30, 3, [&](SEntity* e) { return e == soldier; }), ERangeCellWalk::kFound);
  EXPECT_EQ(marks.Walk(10, 10, -1, [](SEntity*) { return true; }), ERangeCellWalk::kNoShapes);
}

// A world of 160 cells a row: rows of three words of marks, ranges across
// the words' edges.
TEST_F(GridRangeWalk, TheMarksWalkMeetsWhatThePlainWalkMeetsAcrossTheWordsOfARow) {
  CTestWorld wide({0}, 160);
  CWorldAttribute* cells = AWorld::CreateWorld(wide.MapEntity(), 160, 160);
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->GetWidth(), 160);
  auto shell = std::make_unique<OnWorldShell>();
  shell->cSizeId = 1;
  shell->fRadius = 2.5f;
  wide.Type(TT_BUILDING).OnWorldShell = std::move(shell);
  std::vector<SEntity*> made;
  auto place = [&](WORD type, float x, float y) {
    SEntity* e = wide.Spawn(type, 0, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2));
    CAOnWorld::CreateOnWorldData(e, cells);
    CAOnWorld::PlaceEntity(e, {x, y, 0.0f}, false, cells);
    made.push_back(e);
  };
  // Buildings on both sides of columns 64 and 128, soldiers between.
  for (const float x : {120.0f, 126.0f, 130.0f, 252.0f, 258.0f, 300.0f})
    for (const float y : {10.0f, 130.0f, 250.0f}) {
      place(TT_BUILDING, x, y);
      place(TT_SOLDIER, x + 4, y + 2);
    }
  ExpectMarksWalkAsPlain(cells, {0, 55, 60, 62, 63, 64, 65, 70, 120, 126, 127, 128, 129, 150, 159, 161},
                         &wide.Type(TT_BUILDING));
  for (SEntity* e : made) CAOnWorld::DeleteOnWorldData(e);
  AWorld::DeleteWorld(wide.MapEntity());
}

}  // namespace
