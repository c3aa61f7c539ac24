// Placing cliff levels: the seven propagation rules, each on a small grid of
// cliff vertices, the passes that carry a placed vertex across the map and
// the copy of every master into its siblings.
#include "editor/terrain/CliffPlacing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/data/CliffFootprintGrid.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/scenario/Scenario.h"

namespace {

class CliffPropagationTest : public ::testing::Test {
 protected:
  // A map whose cliff vertices are the grid's cells: cell (i, j) of the grid
  // is the master (2i + 1, 2j + 1). A cell ending in '*' is placed.
  CMap* VertexMap(const std::string& grid) {
    std::vector<std::vector<std::string>> rows = Cells(grid);
    columns = static_cast<LONG>(rows[0].size());
    lines = static_cast<LONG>(rows.size());
    auto* map = new CEditorMap(2 * columns + 1, 2 * lines + 1, &scenario);
    scenario.AppendMap(map);
    for (LONG j = 0; j < lines; ++j)
      for (LONG i = 0; i < columns; ++i) {
        std::string cell = rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
        bool placed = false;
        if (!cell.empty() && cell.back() == '*') {
          placed = true;
          cell.pop_back();
        }
        SCliffSquare square = levels.Square(cell.empty() ? "." : cell);
        square.flags = placed ? kCliffSquarePlaced : 0;
        *MapCliffSquare(map, 2 * i + 1, 2 * j + 1) = square;
        CopyMasterToSiblings(map, 2 * i + 1, 2 * j + 1);
      }
    return map;
  }
  // The masters written back in the grid's form (without the marks).
  std::string Stacks(CMap* map) {
    std::string out;
    for (LONG j = 0; j < lines; ++j) {
      if (j > 0) out += " / ";
      for (LONG i = 0; i < columns; ++i) {
        if (i > 0) out += ' ';
        out += Letters(*MapCliffSquare(map, 2 * i + 1, 2 * j + 1));
      }
    }
    return out;
  }
  std::string Letters(const SCliffSquare& square) {
    if (square.levelCount == 0) return ".";
    std::string out;
    for (int i = 0; i < square.levelCount; ++i) {
      const SLevel* level = square.LevelAt(i);
      char code = '?';
      for (char c : std::string("RWLSMPD"))
        if (levels.Level(c) == level) code = c;
      out += code;
    }
    return out;
  }
  BYTE Flags(CMap* map, LONG i, LONG j) const { return MapCliffSquare(map, 2 * i + 1, 2 * j + 1)->flags; }
  // Every master's three siblings hold its square.
  static void ExpectSiblingsEqual(CMap* map) {
    for (LONG y = 1; y < map->m_iHeight - 1; y += 2)
      for (LONG x = 1; x < map->m_iWidth - 1; x += 2) {
        const SCliffSquare* m = MapCliffSquare(map, x, y);
        for (const auto& at : {std::pair<LONG, LONG>{x + 1, y}, {x, y + 1}, {x + 1, y + 1}}) {
          const SCliffSquare* s = MapCliffSquare(map, at.first, at.second);
          EXPECT_EQ(0, std::memcmp(m, s, sizeof(SCliffSquare))) << "vertex (" << x << ", " << y << ")";
        }
      }
  }
  static std::vector<std::vector<std::string>> Cells(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    auto end = [&] {
      if (!cell.empty()) rows.back().push_back(cell);
      cell.clear();
    };
    for (char c : text) {
      if (c == ' ') {
        end();
      } else if (c == '/') {
        end();
        rows.emplace_back();
      } else {
        cell += c;
      }
    }
    end();
    return rows;
  }

  CCliffTestLevels levels{0, "D"};
  CScenario scenario{false};
  LONG columns = 0;
  LONG lines = 0;
};

struct SPropagationCase {
  const char* name;
  const char* before;
  const char* after;
};

class CliffPropagationRules : public CliffPropagationTest,
                              public ::testing::WithParamInterface<SPropagationCase> {};

TEST_P(CliffPropagationRules, GivesTheStacks) {
  const SPropagationCase& c = GetParam();
  levels.Mutable('R')->bHaveRamp = true;
  CMap* map = VertexMap(c.before);
  PropagateLevels(map);
  EXPECT_EQ(c.after, Stacks(map));
  ExpectSiblingsEqual(map);
}

const SPropagationCase kPropagationCases[] = {
    // 4: a single water level beside a double rock step stays.
    {"RockAboveWaterKeepsOneWater", "SRR* SW", "SRR SW"},
    {"RockAboveWaterKeepsTwoWaters", "SRR* SWW", "SRR SWW"},
    // Without the water the same stack loses its top from the difference.
    {"RockBesideSandIsCut", "SRR* SM", "SRR S"},
    // 3: rock more than two levels above the water's base goes.
    {"WaterCutsHighRock", "SW* SRRRR", "SW SRR"},
    {"DoubleWaterCutsFromItsBase", "SWW* SRRRR", "SWW SRR"},
    // 2: a ramp beside a ramp level of the same count stays.
    {"RampBesideRampLevelStays", "SR* SP", "SR SP"},
    {"RampBesideTallerRockIsCut", "SRR* SP", "SRR S"},
    // 1: the diagonal between two double rock masters does not count.
    {"DiagonalBetweenDoubleRocksIsFree", "RR RR* / RR* S*", "RR RR / RR S"},
    // 5 and 6: from the first difference up, then raised from the neighbour.
    {"DifferenceCutsThenRaises", "SSSS* SMS", "SSSS SSS"},
    {"RaiseStopsTwoBelowADoubleStep", "SRR* .", "SRR S"},
    {"RaiseStopsOneBelowAPlainStep", "SMM* .", "SMM SM"},
    // 7: lowered to one step above, two for a double step.
    {"LowerToOneStepAbove", "S* SMMMM", "S SM"},
    {"LowerKeepsADoubleRockStep", "S* SRRRR", "S SRR"},
    // Carried across the row: one pass from the left, several from the right.
    {"SpreadsRightInOnePass", "SSSS* . . .", "SSSS SSS SS S"},
    {"SpreadsLeftOverPasses", ". . . SSSS*", "S SS SSS SSSS"},
    // Unplaced masters with no placed neighbour keep their stacks.
    {"NothingPlacedChangesNothing", "SSSS . M", "SSSS . M"},
};

INSTANTIATE_TEST_SUITE_P(Rules, CliffPropagationRules, ::testing::ValuesIn(kPropagationCases),
                         [](const ::testing::TestParamInfo<SPropagationCase>& info) { return info.param.name; });

TEST_F(CliffPropagationTest, AChangedMasterGetsTheChangedAndPlacedBits) {
  CMap* map = VertexMap("SSS* S M");
  PropagateLevels(map);
  EXPECT_EQ("SSS SS S", Stacks(map));
  EXPECT_EQ(kCliffSquarePlaced | kCliffSquareChanged, Flags(map, 1, 0));
  // The third master follows the second once that is placed.
  EXPECT_EQ(kCliffSquarePlaced | kCliffSquareChanged, Flags(map, 2, 0));
  EXPECT_EQ(kCliffSquarePlaced, Flags(map, 0, 0));
}

TEST_F(CliffPropagationTest, AnUnchangedMasterKeepsItsFlags) {
  CMap* map = VertexMap("SSS* SS");
  PropagateLevels(map);
  EXPECT_EQ("SSS SS", Stacks(map));
  EXPECT_EQ(0, Flags(map, 1, 0));
}

TEST_F(CliffPropagationTest, ThePassesRunUntilNothingChanges) {
  CMap* map = VertexMap(". . . SSSS*");
  // Three passes change one master each, the fourth finds nothing.
  EXPECT_EQ(4, PropagateLevels(map));
  CMap* right = VertexMap("SSSS* . . .");
  EXPECT_EQ(2, PropagateLevels(right));
}

// ---------------------------------------------------------------- resize

class CShiftDocument : public IEditorMapDocument {
 public:
  CEditorDocument* GetUndoBuffer() override { return &undo; }
  std::vector<SMapLocation>* GetMapLocations() override { return &locations; }
  SStartLocation* GetStartLocations() override { return starts; }
  void CheckStartLocations(bool /*ask*/) override {}
  void ReserveCursorCells(DWORD /*count*/) override {}
  void GetFirstTerrain(CEditorMap&, const STextureTileSet** tiles, const STerrain** terrain) override {
    *tiles = &tileSet;
    *terrain = nullptr;
  }
  CEditorDocument undo;
  std::vector<SMapLocation> locations;
  SStartLocation starts[kScenarioPlayerSlots];
  STextureTileSet tileSet{0.0f, 0.0f, 1.0f, 1.0f, 4, 4, nullptr};
};

TEST(CliffResize, GrowingToTheLeftShiftsTheStacksAndRebuildsTheirHeights) {
  CCliffTestLevels levels;
  ICliffPlacement* kept = GetCliffPlacement();
  SetCliffPlacement(&CliffPlacementLink());
  SMapChainOwner owner;
  CEditorMap map(24, 24, &owner);
  // Sand everywhere, a rock plateau on the masters 9..13 of rows 9..13.
  for (LONG y = 0; y < 24; ++y)
    for (LONG x = 0; x < 24; ++x)
      *MapCliffSquare(&map, x, y) =
          levels.Square(x >= 9 && x <= 14 && y >= 9 && y <= 14 ? "SR" : "S");
  RebuildCliffHeights(&map);
  EXPECT_FLOAT_EQ(2.0f, map.m_CliffHeights[std::size_t(12 + 12 * 25)]);
  CShiftDocument document;
  map.Resize(document, 28, 24, 4, 0);
  SetCliffPlacement(kept);
  ASSERT_EQ(28, map.m_iWidth);
  // The stacks moved four cells to the right; the new column starts empty.
  EXPECT_EQ(2, MapCliffSquare(&map, 13, 10)->levelCount);
  EXPECT_EQ(1, MapCliffSquare(&map, 11, 10)->levelCount);
  EXPECT_EQ(0, MapCliffSquare(&map, 2, 10)->levelCount);
  // The heights follow them: rock over sand at the plateau's middle, sand
  // where the plateau stood before.
  EXPECT_FLOAT_EQ(2.0f, map.m_CliffHeights[std::size_t(16 + 12 * 29)]);
  EXPECT_FLOAT_EQ(0.5f, map.m_CliffHeights[std::size_t(10 + 12 * 29)]);
  // The fitter follows the new size.
  EXPECT_EQ(28, CliffFitterOf(&map)->Width());
}

}  // namespace

namespace {

// The stroke block written by hand: count 1, then cell 5's index, its
// 68-byte square (one level, handle 2, count 1) and its cell byte 0x08.
TEST(CliffStrokeBlock, AnEntrySwapsItsSquareAndCellByteWithTheMap) {
  CCliffTestLevels levels;
  SMapChainOwner owner;
  CEditorMap map(4, 4, &owner);
  *MapCliffSquare(&map, 1, 1) = levels.Square("SS");
  map.m_pCellBytes[5] = 0x01;
  std::vector<BYTE> block(kCliffStrokeHeaderSize + kCliffStrokeEntrySize, 0);
  const BYTE head[8] = {1, 0, 0, 0, 5, 0, 0, 0};
  std::memcpy(block.data(), head, sizeof(head));
  block[8] = 2;          // levels[0], little-endian
  block[8 + 64] = 1;     // levelCount
  block[8 + 65] = 0x04;  // flags: the alternative look
  block[76] = 0x08;      // the cell byte
  ExchangeCliffStrokeBlock(&map, block.data(), false);
  const SCliffSquare* square = MapCliffSquare(&map, 1, 1);
  EXPECT_EQ(1, square->levelCount);
  EXPECT_EQ(levels.Level('W'), square->LevelAt(0));
  EXPECT_EQ(kCliffSquareAltLook, square->flags);
  EXPECT_EQ(0x08, map.m_pCellBytes[5]);
  // The block now holds what the map held: a replay the other way puts it
  // back.
  EXPECT_EQ(2, static_cast<int>(block[8 + 64]));
  EXPECT_EQ(0x01, block[76]);
  ExchangeCliffStrokeBlock(&map, block.data(), true);
  EXPECT_EQ(2, MapCliffSquare(&map, 1, 1)->levelCount);
  EXPECT_EQ(0x01, map.m_pCellBytes[5]);
  // An index past the map's cells is passed over.
  block[4] = 99;
  ExchangeCliffStrokeBlock(&map, block.data(), false);
  EXPECT_EQ(2, MapCliffSquare(&map, 1, 1)->levelCount);
}

}  // namespace
