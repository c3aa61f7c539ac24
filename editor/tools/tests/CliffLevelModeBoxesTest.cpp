// The selection groups' option boxes on the palette as the user meets them:
// "Cliff level select mode" of the height page, of the "Levels" group and of
// the "General selection" group with the copy's layer boxes; their texts and
// states, and what a click on one does to its tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/CliffSelection.h"
#include "editor/terrain/HeightDrag.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/TerrainSelection.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32TestInput.h"

namespace {

// Runs the tests on the real palette window. The options behind the boxes are globals that outlast
// a test, so they are reset both before and after each one, and the boxes are brought back in step
// with them at the end.
class CliffLevelModeBoxesTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base leaves only the base's own SetUp, so it has to be asked about
    // here before the windows are used.
    if (HasFatalFailure()) return;
    // The height page's selection tool hands its boxes to the terrain
    // selection through its stroke, as the program installs it.
    SetTerrainSelectStroke(&TerrainSelectToolStroke());
    ResetSelectionOptions();
    palette = &EditorPalette();
    // The clicks go through the mouse input, which a hidden or disabled window does not get, so
    // the palette is shown and enabled first.
    ShowWindow(palette->m_hWnd, SW_SHOW);
    palette->Enable(true);
  }
  void TearDown() override {
    // The reset changes the variables behind the boxes; the loop after it makes the boxes of each
    // existing sheet show them again. Both come before the base closes the session.
    ResetSelectionOptions();
    for (HWND sheet : palette->m_ahSheets)
      if (sheet != nullptr) WXShowBoundValues(sheet);
    palette->SelectSheet(0);
    ToolSessionTest::TearDown();
  }
  static void ResetSelectionOptions() {
    TerrainSelectTool().ResetOptions();
    GeneralSelectionTool().ResetOptions();
    CliffSelectionTool().ResetOptions();
  }
  // Brings the sheet to the front before the control is looked up, so a caller may click the
  // result right away. The sheet stays in front, and a later call for another sheet hides this one
  // again.
  HWND Box(int sheet, int id) {
    palette->SelectSheet(sheet);
    return FindPaletteControl(palette->m_ahSheets[sheet], id);
  }
  static std::string TextOf(HWND window) {
    // Room for 63 characters; a longer text would be cut. The longest one compared here, "Cliff
    // level select mode", has 23.
    char text[64] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
  }
  // Works because a box is a child window of its group, not a sibling drawn inside the group's
  // frame.
  static int GroupOf(HWND control) { return GetDlgCtrlID(GetParent(control)); }
  static bool Checked(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Clicks 4 pixels from the left edge at half height, where a check box has its square; a push
  // button takes the same point. The ASSERT ends only this helper, so the calling test goes on
  // after a failed click.
  static void Click(HWND control) {
    RECT rect{};
    GetClientRect(control, &rect);
    ASSERT_TRUE(XxxTestClick(control, 4, rect.bottom / 2));
  }
  // Counts the cells whose selection byte is 255. A view whose map is not an editor map counts as
  // nothing selected.
  std::size_t GeneralSelected() {
    const auto* editorMap = dynamic_cast<CEditorMap*>(view->GetMap());
    if (editorMap == nullptr) return 0;
    return static_cast<std::size_t>(
        std::count(editorMap->m_GeneralSelection.begin(), editorMap->m_GeneralSelection.end(), BYTE{255}));
  }

  CPaletteWnd* palette = nullptr;
};

TEST_F(CliffLevelModeBoxesTest, EachGroupHoldsItsBoxesWithTheirTextsAndStates) {
  struct SRow {
    int sheet;
    int id;
    int group;
    const char* text;
    bool checked;
  };
  // By default just the cliff level modes and "Keep cliff variations" are off; the other boxes
  // start ticked.
  const SRow rows[] = {
      {0, 222, 22, "Cliff level select mode", false},      {1, 1373, 1203, "Cliff level select mode", false},
      {2, 1995, 1355, "Cliff level select mode", false},   {2, 1838, 1355, "Textures", true},
      {2, 1845, 1355, "Custom colors", true},              {2, 1839, 1355, "Heights", true},
      {2, 1840, 1355, "Cliffs", true},                     {2, 1854, 1355, "Weather zones", true},
      {2, 1846, 1355, "Lights", true},                     {2, 1841, 1355, "Buildings", true},
      {2, 1842, 1355, "Ground units", true},               {2, 1843, 1355, "Air units", true},
      {2, 1844, 1355, "Objects", true},                    {2, 2019, 1355, "Ambient sounds", true},
      {2, 1849, 1355, "Rotate facing", true},              {2, 1856, 1355, "Keep cliff variations", false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.id);
    HWND box = Box(row.sheet, row.id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(TextOf(box), row.text);
    EXPECT_EQ(GroupOf(box), row.group);
    EXPECT_EQ(Checked(box), row.checked);
    EXPECT_TRUE(IsWindowEnabled(box));
  }
}

TEST_F(CliffLevelModeBoxesTest, TheGeneralBoxSwitchesTheToolBetweenPaintingAndChoosingARegion) {
  SelectEditTool(kGeneralSelectionButton);
  ASSERT_EQ(g_pCurrentEditTool, &GeneralSelectionTool());
  // The active brush shows the mode: the cell brush while painting, none while choosing a region.
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
  HWND box = Box(2, kGeneralCliffLevelCheck);
  ASSERT_NE(box, nullptr);

  // Painting: a press marks the brush's footprint only.
  Press(WM_LBUTTONDOWN, 320, 240, MK_LBUTTON);
  Press(WM_LBUTTONUP, 320, 240);
  const std::size_t painted = GeneralSelected();
  // The bounds are loose because the footprint depends on the brush's size and shape. The upper
  // one stays well below the 3,844 cells that choosing selects further down, so the two modes
  // cannot be confused.
  EXPECT_GT(painted, 0u);
  EXPECT_LT(painted, 1000u);

  Click(box);
  EXPECT_TRUE(Checked(box));
  EXPECT_TRUE(g_bGeneralCliffLevelSelect);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  // Choosing: the new map is one region of empty stacks, so a click selects
  // every odd-aligned block off the outer ring: 31 x 31 blocks of 2 x 2.
  Press(WM_LBUTTONDOWN, 320, 240, MK_LBUTTON);
  Press(WM_LBUTTONUP, 320, 240);
  // 31 blocks of 2 cells make 62 cells a side, 3,844 in all. The cells painted before cannot raise
  // the count, since it must come out exact.
  EXPECT_EQ(GeneralSelected(), 62u * 62u);

  Click(box);
  EXPECT_FALSE(Checked(box));
  EXPECT_FALSE(g_bGeneralCliffLevelSelect);
  // The brush comes back with the click itself; the tool is not selected again.
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
}

TEST_F(CliffLevelModeBoxesTest, TheLevelsBoxSwitchesTheCliffSelectionsBrush) {
  SelectEditTool(kCliffSelectionButton);
  ASSERT_EQ(g_pCurrentEditTool, &CliffSelectionTool());
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
  HWND box = Box(1, kCliffSelectionCliffLevelCheck);
  ASSERT_NE(box, nullptr);
  Click(box);
  EXPECT_TRUE(g_bCliffSelectionCliffLevel);
  // The box must act on the tool already in use, so the brush is checked right after the click,
  // with no new selection between.
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  Click(box);
  EXPECT_FALSE(g_bCliffSelectionCliffLevel);
  EXPECT_EQ(ActiveEditBrush(), &CellBrush());
}

TEST_F(CliffLevelModeBoxesTest, TheHeightPagesBoxSwitchesTheSelectionToolsBrush) {
  SelectEditTool(kHeightSelectionButton);
  ASSERT_EQ(g_pCurrentEditTool->commandId, kHeightSelectionButton);
  // This tool paints with the terrain brush, not with the cell brush of the other two selections,
  // and must get that same one back.
  EXPECT_EQ(ActiveEditBrush(), &TerrainBrush());
  HWND box = Box(0, kTerrainCliffLevelCheck);
  ASSERT_NE(box, nullptr);
  Click(box);
  EXPECT_TRUE(g_bTerrainCliffLevelSelect);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  Click(box);
  EXPECT_FALSE(g_bTerrainCliffLevelSelect);
  EXPECT_EQ(ActiveEditBrush(), &TerrainBrush());
}

// The options and the active brush are separate: a click always sets the option, but changes the
// brush only if the box belongs to the current tool.
TEST_F(CliffLevelModeBoxesTest, ABoxTickedUnderAnotherToolLeavesThatToolsBrushAndCountsWhenItsToolComes) {
  SelectEditTool(kRaiseToolButton);
  CEditBrush* raiseBrush = ActiveEditBrush();
  ASSERT_NE(raiseBrush, nullptr);
  for (const auto& [sheet, id] : {std::pair{0, kTerrainCliffLevelCheck}, std::pair{1, kCliffSelectionCliffLevelCheck},
                                  std::pair{2, kGeneralCliffLevelCheck}}) {
    SCOPED_TRACE(id);
    HWND box = Box(sheet, id);
    ASSERT_NE(box, nullptr);
    Click(box);
    EXPECT_EQ(ActiveEditBrush(), raiseBrush);
  }
  EXPECT_TRUE(g_bTerrainCliffLevelSelect);
  EXPECT_TRUE(g_bCliffSelectionCliffLevel);
  EXPECT_TRUE(g_bGeneralCliffLevelSelect);
  SelectEditTool(kGeneralSelectionButton);
  // Selecting the tool reads the option set earlier, so it starts without a brush although its box
  // was ticked under the raise tool.
  EXPECT_EQ(ActiveEditBrush(), nullptr);
}

TEST_F(CliffLevelModeBoxesTest, TheLayerBoxesSetTheCopysLayers) {
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu);
  SelectEditTool(kGeneralSelectionButton);
  Click(Box(2, 1846));  // "Lights"
  Click(Box(2, 1838));  // "Textures"
  // Each box takes its own bit out of the mask and leaves the others as they were.
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu & ~(kCopyLights | kCopyTextures));
  Click(Box(2, 1856));  // "Keep cliff variations"
  EXPECT_TRUE(g_bKeepCliffVariations);
  Click(Box(2, 1846));
  // Ticking "Lights" again gives its bit back, so only the textures bit is missing. "Keep cliff
  // variations" is still on and does not show in the mask: it is a flag of its own, not a layer.
  EXPECT_EQ(GeneralCopyLayers(), 0xFDFu & ~kCopyTextures);
}

// The rows of the groups these boxes share lie inside their groups, and the
// general selection's flip, rotate and mirroring buttons are there: a click
// on each hands its transform on (the mirroring button its sheet).
TEST_F(CliffLevelModeBoxesTest, TheGroupsRowsLieInsideThemAndTheFlipButtonsAnswerAClick) {
  struct SRow {
    int sheet;
    int id;
    int group;
    const char* text;
  };
  const SRow rows[] = {
      {0, 222, 22, "Cliff level select mode"},  {1, 1373, 1203, "Cliff level select mode"},
      {1, 1267, 1265, "Square"},                {1, 1268, 1265, "Circle"},
      {2, 1995, 1355, "Cliff level select mode"}, {2, 1856, 1355, "Keep cliff variations"},
      {2, 1440, 1355, "Horizontal flip"},       {2, 1441, 1355, "Vertical flip"},
      {2, 1442, 1355, "Rotate left"},           {2, 1122, 1355, "Rotate right"},
      {2, 1443, 1355, "More mirroring..."},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.id);
    HWND control = Box(row.sheet, row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(TextOf(control), row.text);
    EXPECT_EQ(GroupOf(control), row.group);
    RECT inner{}, outer{};
    // Both rectangles are in screen coordinates, so they can be compared directly, whatever the
    // sheet's position.
    GetWindowRect(control, &inner);
    GetWindowRect(GetParent(control), &outer);
    EXPECT_GE(inner.left, outer.left);
    EXPECT_GE(inner.top, outer.top);
    EXPECT_LE(inner.right, outer.right);
    EXPECT_LE(inner.bottom, outer.bottom);
  }

  // Static, so that the lambdas below can reach them without a capture. They keep their contents
  // if the test runs again in the same process, hence the clearing.
  static std::vector<int> transforms;
  static int mirrorings = 0;
  transforms.clear();
  mirrorings = 0;
  SetGeneralSelectionReceivers([](CEditorView*, int t) { transforms.push_back(t); }, [](CEditorView*) { ++mirrorings; });
  SelectEditTool(kGeneralSelectionButton);
  // The order gives the expected numbers: the two flips are 0 and 1, rotate left is 2 and rotate
  // right 3, although its id 1122 is out of line. 1443 must reach the other receiver only.
  for (int id : {1440, 1441, 1442, 1122, 1443}) Click(Box(2, id));
  // Removed before the results are checked, so that no later click ends up in this test's lambdas.
  SetGeneralSelectionReceivers(nullptr, nullptr);
  EXPECT_EQ(transforms, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mirrorings, 1);
}

}  // namespace
