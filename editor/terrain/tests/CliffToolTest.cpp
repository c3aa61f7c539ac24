// The cliff tool: the stack a press prepares for each level mode, the
// "DRS" variable and the debug status line, and on the real view and
// document of a new scenario a stroke that is one undo step, its undo, redo
// and cancel, and a press with nothing selected.
#include "editor/terrain/CliffTool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "editor/tools/BrushAreas.h"
#include "files/Console.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffFootprints.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/data/EditorEntityTypes.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32Messages.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

class CliffToolStackTest : public ::testing::Test {
 protected:
  std::string Letters(const SCliffSquare& square) {
    std::string out;
    for (int i = 0; i < square.levelCount; ++i)
      for (char c : std::string("RWLSMDQB"))
        if (levels.Level(c) == square.LevelAt(i)) out += c;
    return out.empty() ? "." : out;
  }
  CCliffTestLevels levels{0, "DQB"};
};

struct SBrushCase {
  const char* name;
  const char* under;
  char selected;
  int mode;
  const char* stamped;
};

class CliffToolBrushSquares : public CliffToolStackTest, public ::testing::WithParamInterface<SBrushCase> {};

TEST_P(CliffToolBrushSquares, FollowTheLevelMode) {
  const SBrushCase& c = GetParam();
  const SCliffSquare square = PrepareCliffBrushSquare(levels.Square(c.under), levels.Level(c.selected), c.mode);
  EXPECT_EQ(c.stamped, Letters(square));
  EXPECT_EQ(kCliffSquarePlaced | kCliffSquareChanged, square.flags & (kCliffSquarePlaced | kCliffSquareChanged));
}

const SBrushCase kBrushCases[] = {
    {"DecreaseOnOneLevelEmpties", "S", 'R', kCliffDecreaseLevel, "."},
    {"DecreasePopsAndTakesTheLevel", "SMM", 'R', kCliffDecreaseLevel, "SR"},
    {"DecreaseTwiceForADoubleLevel", "SMMM", 'D', kCliffDecreaseLevel, "SR"},
    {"DecreaseTwiceEmptiesATwoLevelStack", "SM", 'D', kCliffDecreaseLevel, "."},
    {"IncreasePushesTheLevel", "S", 'R', kCliffIncreaseLevel, "SR"},
    {"IncreasePushesTwiceForADoubleLevel", "S", 'D', kCliffIncreaseLevel, "SRR"},
    {"IncreaseKeepsAtMostTwoWaters", "SW", 'Q', kCliffIncreaseLevel, "SWW"},
    {"SameLeavesTheStack", "SM", 'R', kCliffSameLevel, "SM"},
};

INSTANTIATE_TEST_SUITE_P(Modes, CliffToolBrushSquares, ::testing::ValuesIn(kBrushCases),
                         [](const ::testing::TestParamInfo<SBrushCase>& info) { return info.param.name; });

TEST_F(CliffToolStackTest, AFullStackTakesNoMoreLevels) {
  const SCliffSquare full = levels.Square("SSSSSSSSSSSSSSSS");
  EXPECT_EQ(16, PrepareCliffBrushSquare(full, levels.Level('R'), kCliffIncreaseLevel).levelCount);
}

TEST_F(CliffToolStackTest, TheAlternativeRockSetsTheAlternativeLook) {
  EXPECT_NE(0, PrepareCliffBrushSquare(levels.Square("S"), levels.Level('B'), kCliffIncreaseLevel).flags &
                   kCliffSquareAltLook);
  EXPECT_EQ(0, PrepareCliffBrushSquare(levels.Square("S"), levels.Level('R'), kCliffIncreaseLevel).flags &
                   kCliffSquareAltLook);
}

TEST(CliffDebugVariable, IsReadAsAWholeNumber) {
  EXPECT_EQ(1, CliffDebugValue("1"));
  EXPECT_EQ(0, CliffDebugValue("0"));
  EXPECT_EQ(12, CliffDebugValue("12"));
  EXPECT_EQ(0, CliffDebugValue("on"));
  EXPECT_EQ(0, CliffDebugValue("1x"));
  EXPECT_EQ(0, CliffDebugValue(""));
  EXPECT_EQ(0, CliffDebugValue(nullptr));
}

TEST_F(CliffToolStackTest, TheStatusLineNamesTheTileAndItsClass) {
  BuildPieceTables(&levels.Table());
  CScenario scenario{false};
  CMap* map = levels.MapWith(scenario, 12, 12, "SR SR / SR SR", 6, 6);
  EXPECT_EQ("(4,4)  cLevel: 0   totalbaseheight: 0.00  [empty]", CliffDebugStatusLine(map, 5, 5));
  EXPECT_EQ("(6,6)  cLevel: 2   totalbaseheight: 0.50  [full]", CliffDebugStatusLine(map, 7, 6));
  EXPECT_EQ("", CliffDebugStatusLine(map, 12, 3));
  CliffPieceTables().Clear();
}

// ---------------------------------------------------------------- on the view

class CliffToolSessionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    tool.Reset();
    map = dynamic_cast<CEditorMap*>(view->GetMap());
    ASSERT_NE(map, nullptr);
    // The stacks name the test levels, bound for the map's squares.
    levels = std::make_unique<CCliffTestLevels>();
    BuildPieceTables(&levels->Table());
    BuildFootprints();
    tool.SetLevelTable(&levels->Table());
    rockIndex = levels->Table().GetLevelIndex(levels->Level('R'));
    ASSERT_GE(rockIndex, 0);
    BrushOptions().textureSize = 4;
    BrushOptions().textureType = kBrushSquare;
    CliffBrushState() = SCliffBrushState();
    CliffBrushState().levelMode = kCliffIncreaseLevel;
    tool.Activate(view, true);
  }
  void TearDown() override {
    tool.Activate(view, false);
    tool.Reset();
    CliffBrushState() = SCliffBrushState();
    ResetBrushOptions();
    ClearFootprints();
    CliffPieceTables().Clear();
    levels.reset();
    ToolSessionTest::TearDown();
  }
  struct SState {
    std::vector<SCliffSquare> squares;
    std::vector<float> heights;
  };
  SState State() const {
    SState s;
    s.squares = map->m_CliffSquares;
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) s.heights.push_back(map->m_pVertices[i].fHeight);
    return s;
  }
  static bool Same(const SState& a, const SState& b) {
    return a.squares.size() == b.squares.size() && a.heights.size() == b.heights.size() &&
           std::memcmp(a.squares.data(), b.squares.data(), a.squares.size() * sizeof(SCliffSquare)) == 0 &&
           std::memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(float)) == 0;
  }
  // The same, the squares' working marks (placed, changed) aside: a replay
  // clears them, a stroke leaves them for the debug overlay.
  static bool SameButMarks(SState a, SState b) {
    for (auto* state : {&a, &b})
      for (SCliffSquare& square : state->squares) square.flags &= kCliffSquareKeptFlags;
    return Same(a, b);
  }
  int RockCells() const {
    int n = 0;
    for (const SCliffSquare& s : map->m_CliffSquares)
      if (s.levelCount == 1 && s.Top() == levels->Level('R')) ++n;
    return n;
  }

  CCliffTool& tool = CliffTool();
  std::unique_ptr<CCliffTestLevels> levels;
  CEditorMap* map = nullptr;
  int rockIndex = -1;
};

TEST_F(CliffToolSessionTest, WithNothingSelectedAPressDoesNothingAndRecordsNothing) {
  const SState before = State();
  const std::uint32_t undo = document->undoCount;
  EXPECT_FALSE(tool.OnLButtonDown(view, 20, 20, 0));
  tool.OnLButtonUp(view, 20, 20, 0, true);
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(Same(before, State()));
}

// The level mode starts at "Increase Level"; its radio buttons set it, and
// "Same Level" on the ramp keeps "Increase Level".
TEST_F(CliffToolSessionTest, TheLevelModeButtonsSetTheMode) {
  EXPECT_EQ(SCliffBrushState().levelMode, kCliffIncreaseLevel);
  const struct {
    std::int32_t level;
    int button;
    int mode;
  } cases[] = {{rockIndex + 1, kCliffDecreaseButton, kCliffDecreaseLevel},
               {rockIndex + 1, kCliffSameButton, kCliffSameLevel},
               {rockIndex + 1, kCliffIncreaseButton, kCliffIncreaseLevel},
               {0, kCliffDecreaseButton, kCliffDecreaseLevel},
               {0, kCliffSameButton, kCliffIncreaseLevel}};
  for (const auto& c : cases) {
    tool.selectedLevel = c.level;
    LRESULT result = 0;
    EXPECT_TRUE(tool.OnCommand(WM_COMMAND, static_cast<WPARAM>(c.button), 0, view, &result)) << c.button;
    EXPECT_EQ(CliffBrushState().levelMode, c.mode) << c.level << " " << c.button;
  }
  // Back on "Increase Level" by its button, a stroke raises rock again.
  tool.selectedLevel = rockIndex + 1;
  LRESULT result = 0;
  tool.OnCommand(WM_COMMAND, static_cast<WPARAM>(kCliffIncreaseButton), 0, view, &result);
  const SState before = State();
  ASSERT_TRUE(tool.OnLButtonDown(view, 21, 21, 0));
  tool.OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_GT(RockCells(), 0);
  document->Undo();
  EXPECT_TRUE(Same(before, State()));
}

TEST_F(CliffToolSessionTest, AStrokeIsOneUndoStepThatUndoAndRedoReplay) {
  tool.selectedLevel = rockIndex + 1;
  const SState before = State();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 21, 21, 0));
  tool.OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_EQ(undo + 1, document->undoCount);
  const SState after = State();
  // The size-4 square brush raises the cliff vertices under it.
  EXPECT_GT(RockCells(), 0);
  EXPECT_FALSE(Same(before, after));
  document->Undo();
  EXPECT_TRUE(Same(before, State()));
  EXPECT_EQ(0, RockCells());
  document->Redo();
  EXPECT_TRUE(SameButMarks(after, State()));
  // Undo again gives the first state once more.
  document->Undo();
  EXPECT_TRUE(Same(before, State()));
}

TEST_F(CliffToolSessionTest, TheRightButtonCancelsTheStrokeAndLeavesNoEntry) {
  tool.selectedLevel = rockIndex + 1;
  const SState before = State();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 21, 21, 0));
  EXPECT_GT(RockCells(), 0);
  EXPECT_EQ(kEditRightReleaseLeft, tool.OnRButtonDown(view, 21, 21, 0, true));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(Same(before, State()));
  EXPECT_EQ(0, tool.leftBusy);
}

TEST_F(CliffToolSessionTest, AStrokeThatChangesNothingRecordsNothing) {
  tool.selectedLevel = rockIndex + 1;
  CliffBrushState().levelMode = kCliffSameLevel;
  const SState before = State();
  const std::uint32_t undo = document->undoCount;
  ASSERT_TRUE(tool.OnLButtonDown(view, 21, 21, 0));
  tool.OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_FALSE(tool.Recorded());
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(Same(before, State()));
}

struct SStatusTexts {
  std::vector<std::string> texts;
  static void Hook(void* context, DWORD /*duration*/, const char* text) {
    static_cast<SStatusTexts*>(context)->texts.push_back(text);
  }
};

TEST_F(CliffToolSessionTest, TheDebugStatusLineFollowsTheVariable) {
  ASSERT_NE(g_pConsole, nullptr);
  tool.RegisterVariables();
  const int index = g_pConsole->FindVariable(kCliffDebugVariable);
  ASSERT_GT(index, 0);
  EXPECT_STREQ("0", g_pConsole->GetVariableString(index));
  PFNEDITORSTATUSTEXT keptHook = nullptr;
  void* keptContext = nullptr;
  GetEditorStatusTextHook(&keptHook, &keptContext);
  SStatusTexts status;
  SetEditorStatusTextHook(&SStatusTexts::Hook, &status);
  for (LONG y = 20; y < 22; ++y)
    for (LONG x = 20; x < 22; ++x) *MapCliffSquare(map, x, y) = levels->Square("SR");
  // "DRS" 0: no status line and no overlay.
  tool.GetStatusText(view, 21, 21);
  EXPECT_TRUE(status.texts.empty());
  EXPECT_TRUE(CellOverlayList().empty());
  // 1: the line of the tile under the cursor. The variable is a
  // developer's: it reads its value in developer mode only.
  const int developer = g_pConsole->FindVariable("con_DeveloperMode");
  ASSERT_GT(developer, 0);
  g_pConsole->SetVariableText(developer, "1");
  g_pConsole->SetVariableText(index, "1");
  tool.GetStatusText(view, 21, 21);
  ASSERT_EQ(1u, status.texts.size());
  EXPECT_EQ("(20,20)  cLevel: 2   totalbaseheight: 0.50  [full]", status.texts[0]);
  // Text that is not a number counts as 0.
  g_pConsole->SetVariableText(index, "yes");
  tool.GetStatusText(view, 21, 21);
  EXPECT_EQ(1u, status.texts.size());
  g_pConsole->SetVariableText(index, "0");
  g_pConsole->SetVariableText(developer, "0");
  SetEditorStatusTextHook(keptHook, keptContext);
  ResetOverlay();
}

TEST_F(CliffToolSessionTest, ARefusedBlockPutsTheSquaresBackAndRecordsNothing) {
  tool.selectedLevel = rockIndex + 1;
  const SState before = State();
  const std::uint32_t undo = document->undoCount;
  {
    CRefusingMemoryScope scope;
    scope.Control().failing = true;
    EXPECT_FALSE(tool.OnLButtonDown(view, 21, 21, 0));
  }
  tool.OnLButtonUp(view, 21, 21, 0, true);
  EXPECT_EQ(0, tool.leftBusy);
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(SameButMarks(before, State()));
  EXPECT_EQ(0, RockCells());
}

}  // namespace

namespace {

// A footprint entity on the real world: the door template attached to a
// plain object type of the sample data, a cliff object in its way.
class CliffFootprintEntityTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    map = view->GetMap();
    levels = std::make_unique<CCliffTestLevels>(0, "F");
    BuildFootprints();
    for (WORD i = 3; i <= g_wEntityTypeCount; ++i) {
      SEntityType* type = GetEditorPlayerEntityType(12, i);
      if (type == nullptr || type->cType != 3 || (type->dwFlags & 0x6C000) != 0) continue;
      if (door == 0) {
        door = i;
      } else {
        piece = i;
        break;
      }
    }
    ASSERT_NE(door, 0);
    ASSERT_NE(piece, 0);
    for (int owner : {0, 12}) {
      SEntityType* type = GetEditorPlayerEntityType(owner, piece);
      if (type == nullptr) continue;
      kept.push_back({type, type->dwFlags});
      type->dwFlags |= kCliffObjectTypeFlag;
    }
    AttachFootprint(GetEntityType(door)->etiIndex.dwUniqueId, FindFootprint("Dwarf big door"));
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x)
        *MapCliffSquare(map, x, y) = levels->Square((y == 21 || y == 22) && x >= 19 && x < 33 ? "SF" : "S");
  }
  void TearDown() override {
    for (auto& k : kept) k.first->dwFlags = k.second;
    ClearFootprints();
    levels.reset();
    ToolSessionTest::TearDown();
  }
  CMap* map = nullptr;
  std::unique_ptr<CCliffTestLevels> levels;
  WORD door = 0, piece = 0;
  std::vector<std::pair<SEntityType*, DWORD>> kept;
};

TEST_F(CliffFootprintEntityTest, ThePiecesUnderTheClearingCellsGoAndComeBackWithUndo) {
  // The piece stands before the action (nothing records it).
  ASSERT_NE(nullptr, CreateCliffObject(map, 22, 22, 0.0f, piece, 0, 180.0f));
  ASSERT_EQ(1, CountCliffObjects(map, 22, 22, nullptr));
  ASSERT_TRUE(document->BeginUndoAction(&CliffObjectChangeAction(), 0, false, "Door"));
  // The grid at (21, 21): the door's cell is (25, 23).
  float height = 0.0f;
  ASSERT_TRUE(FitFootprint(map, 25, 23, GetEntityType(door)->etiIndex.dwUniqueId, 0.0f, &height, nullptr, true));
  SEntity* entity = CreateFootprintEntity(map, 25, 23, door, 0.0f);
  ASSERT_NE(nullptr, entity);
  EXPECT_EQ(0, CountCliffObjects(map, 22, 22, nullptr));
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  EXPECT_NE(nullptr, editorMap->m_pFootprints->GetMark(22, 22));
  EXPECT_EQ(nullptr, editorMap->m_pFootprints->GetMark(20, 22));
  // Now the tile is claimed: a second door there does not fit.
  EXPECT_FALSE(FitFootprint(map, 25, 23, GetEntityType(door)->etiIndex.dwUniqueId, 0.0f, &height, nullptr, true));
  document->EndUndoAction();
  // The undo takes the recorded removal back: the piece stands again.
  document->Undo();
  EXPECT_EQ(1, CountCliffObjects(map, 22, 22, nullptr));
}

}  // namespace
