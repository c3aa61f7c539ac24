// The building-base editor panel on the headless records over the sample
// data's building types (two of them given a group for the test): the
// tree, a leaf's cells from the tool and its marks, "Save" into a folder of
// the test, the error box when the folder cannot take the file, and the
// table rebuilt when the panel closes without "Save".
#include "editor/dialogs/BuildingBaseDlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/BuildingBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/entities/EntityTypes.h"

namespace fs = std::filesystem;

namespace buildingbasedlg {

std::vector<std::string> g_Boxes;
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.emplace_back(text);
  return IDOK;
}

class BuildingBaseDlgTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
    kept = g_BuildingBases.SaveToMemory();
    g_BuildingBases.Clear();
    // The first two buildings of the sample data: one listed, one left out.
    for (int i = kBaseFirstType; i <= g_wEntityTypeCount && (listed == 0 || hidden == 0); ++i) {
      SEntityType& type = g_pEntityTypes[i];
      if (type.cType != 2) continue;
      saved.push_back({i, type.strGroupName.GetText() != nullptr ? type.strGroupName.GetText() : "",
                       type.bShowGroupInScenarioEditor, type.dwFlags});
      type.strGroupName = "Test\\Bases";
      type.bShowGroupInScenarioEditor = 1;
      if (listed == 0) {
        listed = i;
        type.dwFlags &= ~kBaseTypeNotListed;
      } else {
        hidden = i;
        type.dwFlags |= kBaseTypeNotListed;
      }
    }
    ASSERT_NE(listed, 0);
    folder = fs::temp_directory_path() / ("vorna-base-dialog-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The tool's grid: the map's vertices.
    grid = static_cast<int>(view->GetMap()->m_iWidth) + 1;
    ASSERT_EQ(view->GetMap()->m_iHeight + 1, grid);
    dialog = std::make_unique<CBuildingBaseDlg>(grid, grid, 0, nullptr);
    dialog->m_strDataFolder = folder.string() + "/";
    ASSERT_TRUE(dialog->Create());
  }
  void TearDown() override {
    dialog.reset();
    for (const SSaved& s : saved) {
      SEntityType& type = g_pEntityTypes[s.index];
      type.strGroupName = s.group.c_str();
      type.bShowGroupInScenarioEditor = s.show;
      type.dwFlags = s.flags;
    }
    g_BuildingBases.Clear();
    if (!kept.empty()) g_BuildingBases.LoadFromMemory(kept.data(), static_cast<DWORD>(kept.size()));
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    g_Boxes.clear();
    fs::remove_all(folder);
    ToolSessionTest::TearDown();
  }
  int Building(int type) {
    const std::vector<SBaseTreeItem>& items = dialog->m_Model.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].kind == kBaseItemBuilding && items[i].type == type) return static_cast<int>(i);
    return -1;
  }
  // Chooses a leaf in the tree and paints one vertex into it, (dx, dy)
  // from the placement cell, as the tool hands it over.
  int PaintLeaf(int season, int position, int dx, int dy) {
    const POINT origin = dialog->m_Model.Origin();
    const int x = origin.x + dx;
    const int y = origin.y + dy;
    const int leaf = dialog->m_Model.Leaf(Building(listed), season, position);
    EXPECT_GT(leaf, 0);
    dialog->m_Tree.SelectItem(dialog->TreeItemOf(leaf));
    EXPECT_EQ(dialog->SelectedRecord(), leaf);
    std::vector<BYTE> cells(static_cast<std::size_t>(grid * grid), 0);
    cells[static_cast<std::size_t>(x + y * grid)] = 0xFF;
    dialog->StoreBase(cells.data(), grid, grid);
    return leaf;
  }

  struct SSaved {
    int index;
    std::string group;
    BYTE show;
    DWORD flags;
  };
  std::vector<SSaved> saved;
  std::vector<BYTE> kept;
  int listed = 0;
  int hidden = 0;
  int grid = 0;
  fs::path folder;
  std::unique_ptr<CBuildingBaseDlg> dialog;
};

TEST_F(BuildingBaseDlgTest, TheTreeListsTheGroupedBuildingWithoutMarksAndLeavesTheFlaggedOneOut) {
  EXPECT_GT(Building(listed), 0);
  EXPECT_LT(Building(hidden), 0);
  EXPECT_EQ(dialog->StateOf(Building(listed)), 0);
  // Radio buttons only for a leaf.
  EXPECT_FALSE(dialog->m_Radios[0].IsWindowEnabled());
  const int leaf = PaintLeaf(0, 1, 1, 1);
  EXPECT_TRUE(dialog->m_Radios[0].IsWindowEnabled());
  EXPECT_EQ(dialog->StateOf(leaf), kBuildingBaseMarkedState);
  EXPECT_EQ(dialog->StateOf(dialog->m_Model.Item(leaf).parent), kBuildingBaseMarkedState);
  EXPECT_EQ(dialog->StateOf(Building(listed)), kBuildingBaseMarkedState);
  EXPECT_EQ(dialog->StateOf(dialog->m_Model.Leaf(Building(listed), 0, 0)), 0);
}

TEST_F(BuildingBaseDlgTest, SaveWritesTheFileTheGameReadsWithOneItemPerPaintedBuilding) {
  PaintLeaf(2, 3, 2, -1);
  SendDlgItemMessageA(dialog->GetSafeHwnd(), kBuildingBaseSave, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_Boxes.empty());
  std::ifstream in(folder / kBuildingBaseFileName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBuildingBaseTable read;
  ASSERT_EQ(read.LoadFromMemory(text.data(), static_cast<DWORD>(text.size())), XXX_OK);
  ASSERT_EQ(read.GetCount(), 1);
  const SBuildingBaseItem* item = read.GetAt(0);
  EXPECT_EQ(item->dwEntityTypeUniqueId, g_pEntityTypes[listed].etiIndex.dwUniqueId);
  const SBuildingBaseList& list = item->aSeasons[2].aLists[3];
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Cells[0].x, 2);
  EXPECT_EQ(list.Cells[0].y, -1);
  EXPECT_EQ(list.TerrainType, static_cast<DWORD>(kBaseTerrainHuman));
  // The game's table was rebuilt as well.
  ASSERT_NE(g_BuildingBases.FindBuildingBase(item->dwEntityTypeUniqueId), nullptr);
}

// "Save" of two painted leaves of the sample data's first building (a cell
// off its placement cell in autumn, the placement cell itself in spring)
// writes the file editor/dialogs/tests/fixtures/BuildingBaseSaved.xml
// holds, byte for byte: the editor's output that the game's reader is
// fuzzed from (fuzz/targets/gamedata/BuildingBaseFuzz.cpp). Remade with
//   VORNA_EDITOR_GOLDEN_REMAKE=1 build/test/editor_tests --gtest_filter='BuildingBaseDlgTest.TheSaved*'
TEST_F(BuildingBaseDlgTest, TheSavedFileIsTheOneTheFuzzCorpusHolds) {
  PaintLeaf(2, 3, 2, -1);
  PaintLeaf(0, 0, 0, 0);
  SendDlgItemMessageA(dialog->GetSafeHwnd(), kBuildingBaseSave, BM_CLICK, 0, 0);
  EXPECT_TRUE(g_Boxes.empty());
  std::ifstream in(folder / kBuildingBaseFileName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBuildingBaseTable read;
  ASSERT_EQ(read.LoadFromMemory(text.data(), static_cast<DWORD>(text.size())), XXX_OK);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.GetAt(0)->aSeasons[0].aLists[0].GetCount(), 1);
  EXPECT_EQ(read.GetAt(0)->aSeasons[2].aLists[3].GetCount(), 1);
  const std::string fixture = VornaSourcePath("/editor/dialogs/tests/fixtures/BuildingBaseSaved.xml");
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") std::ofstream(fixture, std::ios::binary) << text;
  std::ifstream kept(fixture, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, expected) << "the editor's output differs from " << fixture;
}

TEST_F(BuildingBaseDlgTest, AFolderThatCannotTakeTheFileShowsTheErrorAndKeepsTheTable) {
  PaintLeaf(0, 0, 0, 0);
  std::ofstream(folder / "plain") << "x";
  dialog->m_strDataFolder = (folder / "plain").string() + "/";
  SendDlgItemMessageA(dialog->GetSafeHwnd(), kBuildingBaseSave, BM_CLICK, 0, 0);
  EXPECT_EQ(g_Boxes, std::vector<std::string>{kBuildingBaseSaveError});
  EXPECT_EQ(g_BuildingBases.GetCount(), 1);
  EXPECT_EQ(dialog->StateOf(Building(listed)), kBuildingBaseMarkedState);
}

TEST_F(BuildingBaseDlgTest, ClosingWithoutSaveStillRebuildsTheTable) {
  PaintLeaf(1, 0, -1, 0);
  EXPECT_EQ(g_BuildingBases.GetCount(), 0);
  SendDlgItemMessageA(dialog->GetSafeHwnd(), kBuildingBaseClose, BM_CLICK, 0, 0);
  EXPECT_EQ(dialog->GetSafeHwnd(), nullptr);
  ASSERT_EQ(g_BuildingBases.GetCount(), 1);
  const SBuildingBaseList& list = g_BuildingBases.GetAt(0)->aSeasons[1].aLists[0];
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Cells[0].x, -1);
  EXPECT_EQ(list.Cells[0].y, 0);
  EXPECT_FALSE(fs::exists(folder / kBuildingBaseFileName));
}

CEntityTreeDialog* g_pBasePanelMade = nullptr;
std::unique_ptr<CEntityTreeDialog> MakeWatchedBasePanel(LONG width, LONG height, int terrainSet) {
  std::unique_ptr<CEntityTreeDialog> made = MakeBuildingBaseDialog(width, height, terrainSet);
  g_pBasePanelMade = made.get();
  return made;
}

// The tool's panel at the main window's free client area stays on the
// screen when the main window reaches past the screen's corner.
TEST_F(BuildingBaseDlgTest, ThePanelOfAMainWindowPastTheScreensCornerStaysOnTheScreen) {
  dialog.reset();
  HWND main = EditorMainWindow();
  ASSERT_NE(main, nullptr);
  RECT before{};
  GetWindowRect(main, &before);
  const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
  MoveWindow(main, screenWidth - 60, screenHeight - 40, 800, 600, TRUE);
  g_pBasePanelMade = nullptr;
  SetEntityTreeDialogFactory(&MakeWatchedBasePanel);
  BuildingBaseTool().Activate(view, true);
  HWND panel = g_pBasePanelMade != nullptr ? g_pBasePanelMade->Window() : nullptr;
  RECT place{};
  const bool shown = panel != nullptr && GetWindowRect(panel, &place) != FALSE;
  BuildingBaseTool().Activate(view, false);
  SetEntityTreeDialogFactory(nullptr);
  MoveWindow(main, before.left, before.top, before.right - before.left, before.bottom - before.top, TRUE);
  ASSERT_TRUE(shown);
  EXPECT_GT(place.right - place.left, 0);
  EXPECT_GE(place.left, 0);
  EXPECT_GE(place.top, 0);
  EXPECT_LE(place.right, screenWidth);
  EXPECT_LE(place.bottom, screenHeight);
}

}  // namespace buildingbasedlg
