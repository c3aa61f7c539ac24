// The shortcuts of the step test and of the cell chain question against
// what they stand for: a step without a cell callback (a one-cell footprint
// then needs no record) against the records the footprint expansions lay, a
// registered searcher's own cells against a walk of every cell's chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/tests/GridFixture.h"

namespace {

// Whether the searcher has a link of its own in the cell's chain.
bool CellStepWalkFindsSearcher(const SEntity* searcher, const SMapGridCell* cell) {
  for (const SGridEntityLink* l = static_cast<const SGridEntityLink*>(cell->pEntities); l != nullptr; l = l->pNext)
    if (l->pEntity == searcher) return true;
  return false;
}

// Compares IsInCellChain with the walk on every cell of both layers and
// returns on how many cells the searcher was found.
int CellStepCompareChains(const TextGrid& g, const SEntity* searcher, const char* when) {
  int found = 0;
  for (int layer = 0; layer < 2; ++layer)
    for (LONG y = 0; y < static_cast<LONG>(g.grid->m_dwRows); ++y)
      for (LONG x = 0; x < static_cast<LONG>(g.grid->m_dwColumns); ++x) {
        const SMapGridCell* cell = g.Cell(x, y, layer);
        const bool walked = CellStepWalkFindsSearcher(searcher, cell);
        EXPECT_EQ(IsInCellChain(searcher, cell), walked) << when << " at " << x << "," << y << " layer " << layer;
        found += walked ? 1 : 0;
      }
  return found;
}

TEST(CellStepPaths, RegisteredSearcherIsInExactlyTheChainsOfItsFootprint) {
  SetCellTestQueries(nullptr);
  // Footprints of 1, 4 and 9 cells, and a square of 100 cells (past the
  // number of own cells compared one by one), each with two others standing
  // over part of its cells.
  for (const int shape : {0, 1, 2, 9}) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    TextGrid g(std::vector<std::string>(24, std::string(24, '.')));
    TestEntity searcher(shape);
    TestEntity overlapping(1);
    TestEntity beside(2);
    const int cells = FindGridShape(shape)->iNumCells;
    ASSERT_EQ(AddEntityToGrid(g.grid, &overlapping.entity, GridPos(6, 6)), 4);
    ASSERT_EQ(AddEntityToGrid(g.grid, &beside.entity, GridPos(12, 12)), 9);
    ASSERT_EQ(AddEntityToGrid(g.grid, &searcher.entity, GridPos(12, 11)), cells);
    EXPECT_EQ(CellStepCompareChains(g, &searcher.entity, "placed"), cells);
    // Moved: the cells it left (where another still stands) no longer hold
    // it, the new ones do.
    RemoveEntityFromGrid(&searcher.entity);
    ASSERT_EQ(AddEntityToGrid(g.grid, &searcher.entity, GridPos(6, 6)), cells);
    EXPECT_EQ(CellStepCompareChains(g, &searcher.entity, "moved"), cells);
    // Taken off the grid: in no chain, though its record keeps the cells.
    RemoveEntityFromGrid(&searcher.entity);
    EXPECT_EQ(CellStepCompareChains(g, &searcher.entity, "removed"), 0);
    RemoveEntityFromGrid(&overlapping.entity);
    RemoveEntityFromGrid(&beside.entity);
  }
}

TEST(CellStepPaths, A9ReportsTheOccupantWithMoveDataToTheCallback) {
  SetCellTestQueries(nullptr);
  TextGrid g({"....", "....", "....", "...."});
  TestEntity searcher;
  TestEntity occupant;
  int moveData = 0;
  searcher.entity.Owner = 1;
  searcher.entity.apData[ED_MOVE] = &moveData;
  const struct {
    const char* name;
    bool isSearcher;
    bool withMove;
    BYTE owner;
    bool strict;
    bool passes;
    bool reported;
  } cases[] = {
      {"stranger with move data", false, true, 2, false, true, true},
      {"stranger with move data, strict", false, true, 2, true, false, true},
      {"stranger without move data", false, false, 2, false, true, false},
      {"own building", false, false, 1, false, false, false},
      {"the searcher itself", true, true, 1, true, true, true},
  };
  for (const auto& c : cases) {
    SMapGridCell* cell = g.Cell(1, 1);
    occupant.entity.Owner = c.owner;
    occupant.entity.apData[ED_MOVE] = c.withMove ? &moveData : nullptr;
    cell->pOccupant = c.isSearcher ? &searcher.entity : &occupant.entity;
    std::vector<SEntity*> reported;
    CellTestContext ctx(nullptr, 0, FindGridShape(0), &searcher.entity, GetMoveClass(0), nullptr, 1, false, 0,
                        nullptr, &reported, 0);
    ctx.bStrict = c.strict ? 1 : 0;
    ctx.pOccupantCallback = [](void* list, SEntity* e) { static_cast<std::vector<SEntity*>*>(list)->push_back(e); };
    EXPECT_EQ(CellTestTableA[9](&ctx, cell, 0), c.passes) << c.name;
    EXPECT_EQ(reported, c.reported ? std::vector<SEntity*>{cell->pOccupant} : std::vector<SEntity*>{}) << c.name;
    cell->pOccupant = nullptr;
  }
}

// What a step's cell test saw.
struct CellStepSeen {
  std::vector<SMapGridCell*> tested;
  const SMapGridCell* refused = nullptr;
};

bool CellStepRecordingTest(CellTestContext* ctx, SMapGridCell* cell, LONG) {
  auto* seen = static_cast<CellStepSeen*>(ctx->pOwner);
  seen->tested.push_back(cell);
  return cell != seen->refused;
}

TEST(CellStepPaths, StepWithoutRecordsTestsTheCellsTheExpansionLays) {
  SetCellTestQueries(nullptr);
  // Hand-made shapes: one cell off the anchor; a generated disc (number 5)
  // of one cell outside it. The generated discs lay their squares from the
  // anchor at a corner, which they cut: their first cell is not the anchor.
  CellPos offsetCell{1, 0, 0};
  CGridShape offset = OneCellShape(&offsetCell);
  CellPos farCell{4, 4, 0};
  CGridShape cutToNothing = OneCellShape(&farCell, 5);
  enum Refusal { kNone, kFirst, kSecond };
  const struct {
    const char* name;
    CGridShape* shape;
    LONG x, y;
    bool classBit;  // the candidate carries the class's bridge bit
    bool marked;    // the footprint's first cell is marked already
    Refusal refuse;
    bool occupantCallback;
  } cases[] = {
      {"anchor cell", FindGridShape(0), 5, 5, false, false, kNone, false},
      {"anchor cell refused", FindGridShape(0), 5, 5, false, false, kFirst, false},
      {"anchor cell with the bridge bit", FindGridShape(0), 5, 5, true, false, kNone, false},
      {"anchor cell with the bridge bit, marked", FindGridShape(0), 5, 5, true, true, kNone, false},
      {"cell off the anchor", &offset, 5, 5, false, false, kNone, false},
      {"cell off the anchor, marked", &offset, 5, 5, false, true, kNone, false},
      {"cell off the anchor, past the edge", &offset, 15, 5, false, false, kNone, false},
      {"square of 4", FindGridShape(1), 5, 5, false, false, kNone, false},
      {"square of 4, second refused", FindGridShape(1), 5, 5, false, false, kSecond, false},
      {"square of 4, second refused, occupants reported", FindGridShape(1), 5, 5, false, false, kSecond, true},
      {"square of 4, first marked", FindGridShape(1), 5, 5, false, true, kNone, false},
      {"square of 9 across the edge", FindGridShape(2), 15, 15, false, false, kNone, false},
      {"generated disc", FindGridShape(5), 8, 8, false, false, kNone, false},
      {"generated disc, second refused", FindGridShape(5), 8, 8, false, false, kSecond, false},
      {"generated disc with the bridge bit", FindGridShape(3), 8, 8, true, false, kNone, false},
      {"generated disc, first cell marked", FindGridShape(5), 8, 8, false, true, kNone, false},
      {"generated disc across the edge", FindGridShape(5), 12, 3, false, false, kNone, false},
      {"disc cut to nothing", &cutToNothing, 5, 5, false, false, kNone, false},
  };
  std::vector<SFootprintRecord2> laid(kFootprintBufferSize);
  for (const auto& c : cases) {
    // The same step three times: without a cell callback (no records), with
    // one that passes every record (the records' path), and without one as
    // the searches ask it, the quick answer first.
    std::vector<std::string> results;
    for (const int way : {0, 1, 2}) {
      const bool records = way == 1;
      SCOPED_TRACE(std::string(c.name) + (records ? ", records" : way == 2 ? ", quick first" : ", no records"));
      TextGrid g(std::vector<std::string>(16, std::string(16, '.')));
      // Every anchor's footprint counts as blocked: the quick answer leaves
      // each step to the footprint.
      for (DWORD i = 0; i < g.grid->m_dwCellsPerLayer; ++i)
        for (BYTE& counter : g.grid->CellAtIndex(0, i)->aFootprintBlocked) counter = 1;
      // A blocked cell inside every disc makes the small discs walk the
      // whole square when the class's bridge bit asks for the walk.
      if (SMapGridCell* inside = g.Cell(c.x + 1, c.y + 1)) inside->dwFlags |= kCellBlocked;
      CellStepSeen seen;
      const CellCallbackFn passAll = [](void*, const SFootprintRecord2*) { return true; };
      CellTestContext ctx(&seen, 0, c.shape, nullptr, GetMoveClass(0), nullptr, 0x4, false, 0,
                          records ? passAll : nullptr, nullptr, 0);
      ctx.pCellTest = CellStepRecordingTest;
      if (c.occupantCallback) ctx.pOccupantCallback = [](void*, SEntity*) {};
      if (c.classBit) g.Cell(c.x, c.y)->ucClassBits |= ctx.ucClassMask;
      int count = 0;
      const bool expands = ExpandFootprintForClass(&ctx, g.grid, {static_cast<SHORT>(c.x), static_cast<SHORT>(c.y), 0},
                                                   c.shape, 0, laid.data(), &count) &&
                           count > 0;
      SMapGridCell* first = expands ? laid[0].cell : nullptr;
      if (c.marked && first != nullptr) first->dwFlags |= 0x4;
      if (c.refuse != kNone) seen.refused = laid[c.refuse == kFirst ? 0 : 1].cell;
      ctx.pCell = nullptr;
      bool passed;
      if (way == 2) {
        SMapGridCell* candidate = g.Cell(c.x, c.y);
        const int quick = TestStepQuick(&ctx, candidate);
        passed = quick >= 0 ? quick != 0
                            : TestStepAfterQuick(&ctx, g.grid, candidate, c.x, c.y, nullptr, 0, nullptr);
      } else {
        passed = TestStep(&ctx, g.grid, c.x, c.y, nullptr, 0, nullptr);
      }
      // The cells tested: the expansion's records in order, up to a refusal
      // unless occupants are reported; none when the step ends before.
      std::vector<SMapGridCell*> expected;
      if (expands && !c.marked)
        for (int i = 0; i < count; ++i) {
          expected.push_back(laid[i].cell);
          if (laid[i].cell == seen.refused && !c.occupantCallback) break;
        }
      EXPECT_EQ(seen.tested, expected);
      EXPECT_EQ(passed, expands && !c.marked && c.refuse == kNone);
      if (expands) {
        EXPECT_EQ(ctx.pCell, first);
      }
      EXPECT_EQ(ctx.iHits, c.marked && expands ? 1 : 0);
      if (first != nullptr) {
        EXPECT_EQ((first->dwFlags & 0x4) != 0, passed || c.marked);
      }
      if (expands && !c.marked) {
        EXPECT_EQ(ctx.spStepOrigin.x, laid[0].x);
        EXPECT_EQ(ctx.spStepOrigin.y, laid[0].y);
      }
      results.push_back(std::to_string(passed) + " " + std::to_string(seen.tested.size()));
    }
    EXPECT_EQ(results[0], results[1]) << c.name;
    EXPECT_EQ(results[0], results[2]) << c.name;
  }
}

// The bridge bit of the class at the anchor decides which expansion a step
// lays: the small disc walks its whole square across a blocked cell, the
// plain expansion keeps the disc's cells.
TEST(CellStepPaths, BridgeBitMakesTheStepWalkTheSquare) {
  SetCellTestQueries(nullptr);
  // The shape table comes with the grid tables.
  EnsureGridTables();
  const CGridShape* shape = FindGridShape(3);
  ASSERT_NE(shape, nullptr);
  int discCells = 0;
  for (int i = 0; i < shape->iNumCells; ++i) discCells += shape->IsOwnCellInside(i) ? 1 : 0;
  ASSERT_LT(discCells, shape->iNumCells);
  for (const bool bridgeBit : {false, true}) {
    TextGrid g(std::vector<std::string>(16, std::string(16, '.')));
    for (DWORD i = 0; i < g.grid->m_dwCellsPerLayer; ++i)
      for (BYTE& counter : g.grid->CellAtIndex(0, i)->aFootprintBlocked) counter = 1;
    g.Cell(9, 9)->dwFlags |= kCellBlocked;
    CellStepSeen seen;
    CellTestContext ctx(&seen, 0, FindGridShape(3), nullptr, GetMoveClass(0), nullptr, 0x4, false, 0, nullptr,
                        nullptr, 0);
    ctx.pCellTest = CellStepRecordingTest;
    if (bridgeBit) g.Cell(8, 8)->ucClassBits |= ctx.ucClassMask;
    EXPECT_TRUE(TestStep(&ctx, g.grid, 8, 8, nullptr, 0, nullptr));
    EXPECT_EQ(static_cast<int>(seen.tested.size()), bridgeBit ? shape->iNumCells : discCells);
  }
}

}  // namespace
