/*
 * Checks how the cells of one cliff level are found and handed on, first with the flood fill alone
 * on small written grids, then with clicks and the hover on a real view. A recording handler
 * stands at the end of both ways and keeps the cells, the number of marks and the begins. The fill
 * only marks; the click first calls Begin, with the choice to clear or not, and then lets the fill
 * run. The click tests set key states that outlast them, so their fixture releases the keys again.
 */
#include "editor/tools/CliffLevelSelection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/terrain/tests/CliffStackFixture.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "world/map/Map.h"

namespace {

// Keeps what the fill hands over.
class CRecordingHandler final : public CCliffLevelHandler {
 public:
  void Begin(CEditorView* /*view*/, bool clear) override { begins.push_back(clear); }
  // The set swallows a cell marked twice while the counter does not, so the tests can ask which
  // cells were reached without demanding a single mark for each.
  void Mark(CEditorView* /*view*/, LONG x, LONG y, bool deselect) override {
    cells.insert({x, y});
    ++marks;
    deselects += deselect ? 1 : 0;
  }
  std::vector<bool> begins;
  std::set<std::pair<LONG, LONG>> cells;
  int marks = 0;
  int deselects = 0;
};

// In a grid, blanks part the squares and '/' parts the rows. A square may have several letters, as
// "RW" does, from the bottom of its stack up, and '.' is an empty one.
struct SFillCase {
  const char* name;
  const char* grid;
  LONG x, y;
  // The cells that must be marked, as a grid of 'x' and '.'.
  const char* expected;
};

// Turns a pattern into the cells marked 'x'; blanks are skipped and do not count as a column. ". x
// / x ." gives (1, 0) and (0, 1).
std::set<std::pair<LONG, LONG>> CellsOf(const char* pattern) {
  std::set<std::pair<LONG, LONG>> cells;
  LONG x = 0, y = 0;
  for (const char* c = pattern; *c != 0; ++c) {
    if (*c == '/') {
      ++y;
      x = 0;
    } else if (*c == 'x') {
      cells.insert({x++, y});
    } else if (*c == '.') {
      ++x;
    }
  }
  return cells;
}

TEST(CliffLevelFill, RegionsByTable) {
  // Cells join over their edges only. In the second case the empty cell at (0, 2) stays out: its
  // neighbours above and to the right are both R.
  const SFillCase cases[] = {
      {"corner contact keeps regions apart", "R . / . R", 0, 0, "x . / . ."},
      {"an empty cell takes every connected empty cell", "R . . / R R . / . R .", 1, 0, ". x x / . . x / . . x"},
      {"a region reaching the border stops there", "S S R / S R R / R R R", 2, 2, ". . x / . x x / x x x"},
      {"equal letters in another order are another level", "RW WR RW / RW RW RW", 0, 0, "x . x / x x x"},
      {"a taller stack of the same bottom is another level", "R RW R / R R R", 0, 0, "x . x / x x x"},
      {"a ring encloses a different inside", "S S S / S R S / S S S", 0, 0, "x x x / x . x / x x x"},
  };
  for (const SFillCase& c : cases) {
    CCliffTestLevels levels;
    LONG width = 0, height = 0;
    const std::vector<SCliffSquare> squares = levels.Grid(c.grid, &width, &height);
    CRecordingHandler handler;
    FloodFillCliffLevel(squares.data(), width, height, c.x, c.y, false, handler, nullptr);
    EXPECT_EQ(handler.cells, CellsOf(c.expected)) << c.name;
    EXPECT_TRUE(handler.begins.empty()) << c.name;  // Begin is the click's, not the fill's
  }
}

TEST(CliffLevelFill, FlagsDoNotSplitARegionAndDeselectReachesEveryMark) {
  CCliffTestLevels levels;
  LONG width = 0, height = 0;
  std::vector<SCliffSquare> squares = levels.Grid("R R / R S", &width, &height);
  // Index 1 is the cell (1, 0). It keeps its level and gets other flags, and must still belong to
  // the region.
  squares[1].flags = kCliffSquareAltLook | kCliffSquarePlaced;
  CRecordingHandler handler;
  FloodFillCliffLevel(squares.data(), width, height, 0, 0, true, handler, nullptr);
  EXPECT_EQ(handler.cells, CellsOf("x x / x ."));
  // Equal counts show that not one mark lost the flag on its way through the fill.
  EXPECT_EQ(handler.deselects, handler.marks);
}

TEST(CliffLevelFill, AStartOffTheSquaresMarksNothing) {
  CCliffTestLevels levels;
  LONG width = 0, height = 0;
  const std::vector<SCliffSquare> squares = levels.Grid("R R / R R", &width, &height);
  // One step past each side of the 2 x 2 grid. The start (2, 0) needs the check on x itself: as a
  // plain index, 0 * 2 + 2 would land on the first cell of the second row.
  const std::pair<LONG, LONG> starts[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}};
  for (const auto& start : starts) {
    CRecordingHandler handler;
    FloodFillCliffLevel(squares.data(), width, height, start.first, start.second, false, handler, nullptr);
    EXPECT_EQ(handler.marks, 0) << start.first << ", " << start.second;
  }
  CRecordingHandler handler;
  FloodFillCliffLevel(nullptr, width, height, 0, 0, false, handler, nullptr);
  EXPECT_EQ(handler.marks, 0);
}

// A whole map of one region: the explicit stack carries it (a recursive
// fill of 65,536 cells would overflow the sanitizers' call stack).
TEST(CliffLevelFill, AWholeMapOf256By256IsOneRegion) {
  CCliffTestLevels levels;
  const LONG side = 256;
  std::vector<SCliffSquare> squares(static_cast<std::size_t>(side * side), levels.Square("R"));
  CRecordingHandler handler;
  FloodFillCliffLevel(squares.data(), side, side, 128, 77, false, handler, nullptr);
  EXPECT_EQ(handler.cells.size(), static_cast<std::size_t>(side * side));
  // The fill may mark a cell more than once, so only the lower bound is fixed; the set above shows
  // that no cell was missed.
  EXPECT_GE(handler.marks, side * side);
}

// The click through a real view: the key state decides replace, add or
// remove.
class CliffLevelClickTest : public ToolSessionTest {
 protected:
  // The last row of the table leaves Ctrl and Alt both down, and the key states would reach the
  // next test.
  void TearDown() override {
    XxxSetKeyDown(VK_CONTROL, false);
    XxxSetKeyDown(VK_MENU, false);
    ToolSessionTest::TearDown();
  }
};

TEST_F(CliffLevelClickTest, CtrlAddsAltRemovesCtrlAltAddsNeitherReplaces) {
  struct SRow {
    bool ctrl, alt;
    bool clear, deselect;
  };
  // Only a click without keys clears the old selection, and only Alt alone removes. With both keys
  // down Ctrl wins, and the click adds.
  const SRow rows[] = {{false, false, true, false},
                       {true, false, false, false},
                       {false, true, false, true},
                       {true, true, false, false}};
  for (const SRow& row : rows) {
    XxxSetKeyDown(VK_CONTROL, row.ctrl);
    XxxSetKeyDown(VK_MENU, row.alt);
    CRecordingHandler handler;
    SelectCliffLevel(&handler, view, POINT{320, 240});
    ASSERT_EQ(handler.begins.size(), 1u) << row.ctrl << row.alt;
    EXPECT_EQ(handler.begins[0], row.clear);
    // A new map has no levels anywhere: one region of the whole map.
    EXPECT_EQ(handler.cells.size(), static_cast<std::size_t>(view->GetMap()->m_iWidth * view->GetMap()->m_iHeight));
    // One deselect mark is enough here, because the fill hands the same flag to each mark.
    EXPECT_EQ(handler.deselects > 0, row.deselect);
  }
}

TEST_F(CliffLevelClickTest, AClickOutsideTheClientCallsNoHandlerButStillRenders) {
  CRecordingHandler handler;
  const unsigned frames = view->FullFrames();
  // The two points lie left of the client area and beyond its right edge. Nothing is picked, so
  // even Begin must not come: with no keys down it would clear the user's selection.
  SelectCliffLevel(&handler, view, POINT{-4, 10});
  SelectCliffLevel(&handler, view, POINT{2000, 240});
  EXPECT_TRUE(handler.begins.empty());
  EXPECT_EQ(handler.marks, 0);
  EXPECT_GT(view->FullFrames(), frames);
}

TEST_F(CliffLevelClickTest, TheHoverMarksOnlyOnAPickedCell) {
  // Only while the view is editable: the cursor over it.
  PutCursor(320, 240);
  EXPECT_TRUE(DrawCliffLevelHover(view, POINT{320, 240}));
  EXPECT_FALSE(DrawCliffLevelHover(view, POINT{-4, 10}));
  EXPECT_FALSE(DrawCliffLevelHover(nullptr, POINT{320, 240}));
  // The same point worked above; only the real cursor has moved away. The hover thus depends on
  // both the cursor's place and the point passed in.
  PutCursor(-40, -40);
  EXPECT_FALSE(DrawCliffLevelHover(view, POINT{320, 240}));
}

}  // namespace
