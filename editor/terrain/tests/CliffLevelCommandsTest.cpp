// The "Levels" group's level buttons on the masters of the cliff selection:
// nothing selected or nothing to add changes and records nothing, a level
// added at the bottom or taken off the top or the bottom is one undo step,
// full stacks are skipped, and the outer ring is never a master.
#include <gtest/gtest.h>

#include <string>

#include "editor/shell/ToolPalette.h"
#include "editor/terrain/CliffTool.h"
#include "editor/tools/tests/SnapshotSession.h"

namespace {

// The fixture drives the tool that CliffTool() hands out by reference, so state left by one test
// could reach the next. Reset therefore runs before and after each test. Tests write the selection
// bytes through Mark instead of dragging a mouse.
class CliffLevelCommandsTest : public SnapshotSessionTest {
 protected:
  void SetUp() override {
    SnapshotSessionTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would go on with a half-built session.
    if (HasFatalFailure()) return;
    tool.Reset();
    // SelectLevel computes its index from this same table, so the tool and the tests must share
    // it.
    tool.SetLevelTable(&levels->Table());
    mask = CliffSelectionBytes(map);
    ASSERT_NE(mask, nullptr);
  }
  void TearDown() override {
    tool.Reset();
    SnapshotSessionTest::TearDown();
  }
  // The selection is one-based: the level at table index 0 is stored as 1. That leaves 0 and -1
  // free for selections that AddBottomLevel refuses.
  void SelectLevel(char code) { tool.selectedLevel = levels->Table().GetLevelIndex(levels->Level(code)) + 1; }
  void Mark(LONG x, LONG y) { mask[x + y * W()] = 255; }
  // Spells the stack from the bottom up, so "SR" is S with R on top. A level outside the six
  // letters adds nothing, which can make the text shorter than levelCount.
  std::string Letters(LONG x, LONG y) {
    std::string out;
    const SCliffSquare& square = Square(x, y);
    for (int i = 0; i < square.levelCount; ++i)
      for (char c : std::string("RWLSMD"))
        if (levels->Level(c) == square.LevelAt(i)) out += c;
    return out;
  }
  // A stack of the letters on the master, not propagated.
  void Stack(LONG x, LONG y, const std::string& letters) {
    Square(x, y) = levels->Square(letters);
    CopyMasterToSiblings(map, x, y);
  }

  CCliffTool& tool = CliffTool();
  BYTE* mask = nullptr;
};

TEST_F(CliffLevelCommandsTest, NothingSelectedChangesAndRecordsNothing) {
  Rock(21, 21);
  SelectLevel('R');
  // The snapshot shows changes to the map, while the undo count shows a step recorded without any
  // change. Neither check covers the other.
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  EXPECT_FALSE(tool.AddBottomLevel(view));
  EXPECT_FALSE(tool.RemoveBottomLevel(view));
  EXPECT_FALSE(tool.RemoveTopLevel(view));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
}

TEST_F(CliffLevelCommandsTest, AddWithTheRampOrNothingInTheTreeDoesNothing) {
  Mark(21, 21);
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  // A master is marked here, so the refusal comes from the selected level and not from an empty
  // selection.
  for (std::int32_t selected : {-1, 0}) {
    tool.selectedLevel = selected;
    EXPECT_FALSE(tool.AddBottomLevel(view)) << selected;
  }
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
}

TEST_F(CliffLevelCommandsTest, AddBottomLevelLiftsTheSelectedStackAndUndoesInOneStep) {
  Rock(21, 21);
  Mark(21, 21);
  SelectLevel('S');
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.AddBottomLevel(view));
  EXPECT_EQ(undo + 1, document->undoCount);
  EXPECT_EQ("SR", Letters(21, 21));
  // Masters sit on odd coordinates and own the cell after them, so (22, 22) belongs to the block
  // of (21, 21).
  EXPECT_EQ("SR", Letters(22, 22)) << "the siblings follow their master";
  const std::unique_ptr<CMapSnapshot> after = Now();
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  EXPECT_EQ("R", Letters(21, 21));
  document->Redo();
  EXPECT_TRUE(after->Equals(*Now()));
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
}

// The double level D goes in as two R levels. 14 + 2 = 16 just fits the limit, but 15 + 2 = 17
// does not, and that stack is skipped whole instead of receiving a single R.
TEST_F(CliffLevelCommandsTest, ADoubleLevelGoesInTwiceAndFullStacksAreSkipped) {
  SelectLevel('D');
  Stack(21, 21, "SSSSSSSSSSSSSS");   // 14: room for two
  Stack(41, 41, "SSSSSSSSSSSSSSS");  // 15: no room for two
  Mark(21, 21);
  Mark(41, 41);
  // One stack with room is enough for the command to succeed, even though the other marked stack
  // is passed over.
  ASSERT_TRUE(tool.AddBottomLevel(view));
  EXPECT_EQ(16, Square(21, 21).levelCount);
  EXPECT_EQ(levels->Level('R'), Square(21, 21).LevelAt(0));
  EXPECT_EQ(levels->Level('R'), Square(21, 21).LevelAt(1));
  EXPECT_EQ(levels->Level('S'), Square(21, 21).LevelAt(2));
  EXPECT_EQ(15, Square(41, 41).levelCount);
  EXPECT_EQ(levels->Level('S'), Square(41, 41).LevelAt(0)) << "the full stack kept its bottom";
}

TEST_F(CliffLevelCommandsTest, RemovingTheBottomOfAOneLevelStackEmptiesIt) {
  Rock(21, 21);
  Mark(21, 21);
  // Nothing is chosen in the tree beforehand: removal takes whatever lies at the bottom.
  ASSERT_TRUE(tool.RemoveBottomLevel(view));
  EXPECT_EQ(0, Square(21, 21).levelCount);
  EXPECT_EQ(0, Square(22, 22).levelCount);
}

TEST_F(CliffLevelCommandsTest, RemoveTopLevelTakesTheTopStep) {
  Stack(21, 21, "SR");
  PropagateAndRebuild(map);
  Mark(21, 21);
  ASSERT_TRUE(tool.RemoveTopLevel(view));
  EXPECT_EQ("S", Letters(21, 21));
}

TEST_F(CliffLevelCommandsTest, TheOuterRingIsNeverAMaster) {
  // With an even map size, W() - 1 and H() - 1 are odd and satisfy the parity rule for masters, so
  // only a check for the edge can exclude them.
  Stack(W() - 1, 1, "S");
  Stack(1, H() - 1, "S");
  Mark(W() - 1, 1);
  Mark(1, H() - 1);
  Mark(0, 0);
  PropagateAndRebuild(map);
  const std::unique_ptr<CMapSnapshot> before = Now();
  const std::uint32_t undo = document->undoCount;
  // A valid level is selected so that the refusal can only come from where the marks lie.
  SelectLevel('R');
  EXPECT_FALSE(tool.AddBottomLevel(view));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
}

TEST_F(CliffLevelCommandsTest, WaterGivenWithoutALevelStays) {
  // The bit is set straight on a cell far from the edited block, with no level behind it.
  // Recomputing it from the stacks alone would lose it, either in the command or in its undo.
  map->GetCell(50, 50)->ucFlags |= 0x80;
  Rock(21, 21);
  Mark(21, 21);
  SelectLevel('R');
  ASSERT_TRUE(tool.AddBottomLevel(view));
  EXPECT_NE(0, map->GetCell(50, 50)->ucFlags & 0x80);
  document->Undo();
  EXPECT_NE(0, map->GetCell(50, 50)->ucFlags & 0x80);
}

TEST_F(CliffLevelCommandsTest, ThePagesButtonsRunTheCommands) {
  Rock(21, 21);
  Mark(21, 21);
  SelectLevel('S');
  const std::uint32_t undo = document->undoCount;
  ASSERT_NE(tool.window, nullptr);
  for (int id : {kAddBottomLevelButton, kRemoveBottomLevelButton, kRemoveTopLevelButton}) {
    HWND button = FindPaletteControl(tool.window, id);
    ASSERT_NE(button, nullptr) << id;
  }
  // SendMessageA returns only after the click has been handled, so the result can be checked on
  // the next line.
  SendMessageA(FindPaletteControl(tool.window, kAddBottomLevelButton), BM_CLICK, 0, 0);
  EXPECT_EQ(undo + 1, document->undoCount);
  EXPECT_EQ("SR", Letters(21, 21));
  SendMessageA(FindPaletteControl(tool.window, kRemoveBottomLevelButton), BM_CLICK, 0, 0);
  EXPECT_EQ("R", Letters(21, 21));
  SendMessageA(FindPaletteControl(tool.window, kRemoveTopLevelButton), BM_CLICK, 0, 0);
  EXPECT_EQ(undo + 3, document->undoCount);
  EXPECT_EQ("", Letters(21, 21));
}

TEST_F(CliffLevelCommandsTest, TheGroupsButtonsReachTheCommands) {
  Rock(21, 21);
  Mark(21, 21);
  const std::uint32_t undo = document->undoCount;
  LRESULT result = 0;
  // A high word of 0 is BN_CLICKED. The handler is called directly here, without a button window
  // taking part.
  EXPECT_TRUE(tool.OnCommand(WM_COMMAND, MAKEWPARAM(kRemoveTopLevelButton, 0), 0, view, &result));
  EXPECT_EQ(undo + 1, document->undoCount);
  EXPECT_EQ(0, Square(21, 21).levelCount);
}

}  // namespace
