// The terrain statistic dialog run modally on the headless records, the
// user's part played by a pump hook: the rows and their order, the
// candidates of a group, the walk through a type's vertices, Replace, and
// the replacing command's undo step around it.
#include "editor/dialogs/TerrainStatisticDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/terrain/Texturing.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Presenter.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace terrainstatistic {

// Drives the dialog from inside its own modal loop: a pump hook finds the running dialog and hands
// it once to the function in g_User, which clicks rows and buttons and must also end the dialog.
// Most tests open the dialog through the fixture's Run; the undo test goes through the replace
// tool instead. SetUp fills the map with grass, PaintMoss changes single vertices, and the tests
// compare the dialog's rows with the counts that follow and the vertex records with copies taken
// before.
std::function<void(CTerrainStatisticDlg&)> g_User;
// Lets the user act once per dialog, so it has to be cleared before each one is opened.
bool g_UserRan = false;
void PlayUser(void*) {
  HWND window = XxxRunningModalDialog();
  // The hook can be called before a dialog is up. Returning without setting the flag leaves the
  // next call to try again, and the same goes for a modal window of another class below.
  if (window == nullptr || g_UserRan) return;
  auto* dialog = dynamic_cast<CTerrainStatisticDlg*>(CWnd::FromHandlePermanent(window));
  if (dialog == nullptr) return;
  // Set before the call because the user's clicks may pump messages and enter this hook again.
  g_UserRan = true;
  g_User(*dialog);
}

// Types of the table: three of group 1, one of group 2.
enum : int { kGrass = 0, kMoss = 1, kRock = 2, kSnow = 3 };

// The type table is a member that global settings point to, so SetUp and TearDown have to stay in
// step.
class TerrainStatisticDlgTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base's SetUp returns only from that function, so it is checked here
    // before view is used.
    if (HasFatalFailure()) return;
    // The tool runs the program's statistic dialog (another test may have
    // left none installed).
    SetTerrainStatisticDialog(&TerrainStatisticRunner());
    struct SDef {
      const char* name;
      DWORD id;
      BYTE layer;
    };
    // The order has to match the enum above, since the tests use kGrass to kSnow as table indexes.
    // The last number is the group: Snow is alone in group 2.
    const SDef defs[] = {{"Grass", 501, 1}, {"Moss", 502, 1}, {"Rock", 503, 1}, {"Snow", 504, 2}};
    table.SetNumTerrains(4);
    table.SetNumTilesets(1);
    for (int i = 0; i < 4; ++i) {
      STerrain* type = table.GetTerrain(i);
      type->pszName = defs[i].name;
      type->dwId = defs[i].id;
      type->ucLayer = defs[i].layer;
      type->wIndex = static_cast<WORD>(i);
      table.GetTileset(0)->TerrainReferences.Add(type);
    }
    // Stores pointers to this fixture's table in a global place; TearDown clears them before the
    // table is destroyed.
    SetTexturingTerrainSource(table.GetTileset(0), &table);
    map = view->GetMap();
    terrain = map->m_pTerrain;
    ASSERT_NE(terrain, nullptr);
    // With grass everywhere at the start, the expected counts are simply Cells() less the vertices
    // painted afterwards.
    terrain->FillWithTerrain(table.GetTerrain(kGrass));
    for (LONG i = 0; i < terrain->m_iColumns * terrain->m_iRows; ++i)
      terrain->UpdatePresenceFlags(&terrain->m_pVertices[i]);
  }
  // The hook and g_User go first, as the function may refer to a finished test's locals. The base
  // goes last, after the tool and the terrain source have let go of this test.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    g_User = nullptr;
    SetTexturingTerrainSource(nullptr, nullptr);
    SetTerrainStatisticDialog(&TerrainStatisticRunner());
    TerrainReplaceTool().Shutdown();
    ToolSessionTest::TearDown();
  }
  // Moss alone in the ground list of the vertices given.
  void PaintMoss(const std::vector<std::pair<LONG, LONG>>& cells) {
    // Vertices are stored row by row, m_iColumns to a row. Clearing the list first leaves moss as
    // the only ground type, so painting a vertex twice does not add it twice.
    for (const auto& [x, y] : cells) {
      TerrainVertex& vertex = terrain->m_pVertices[x + y * terrain->m_iColumns];
      vertex.Ground.Clear();
      vertex.Ground.Add(table.GetTerrain(kMoss), 1.0f);
    }
  }
  // The user's function has to click OK or Cancel itself. The hook will not call it a second time,
  // so without that click DoModal would keep running.
  INT_PTR Run(std::function<void(CTerrainStatisticDlg&)> user) {
    g_User = std::move(user);
    g_UserRan = false;
    XxxSetPumpHook(PlayUser, nullptr);
    CTerrainStatisticDlg dialog(view, nullptr, &TerrainReplaceTool());
    const INT_PTR result = dialog.DoModal();
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(g_UserRan);
    return result;
  }
  // "name: count" of every row, top to bottom.
  static std::vector<std::string> Rows(CTerrainStatisticDlg& d) {
    std::vector<std::string> rows;
    for (int i = 0; i < d.m_List.GetRowCount(); ++i) {
      TLitem* item = d.m_List.GetItemAtRow(i);
      rows.push_back(std::string(item->GetText(0).GetString()) + ": " + item->GetText(1).GetString());
    }
    return rows;
  }
  // Walks only the top level of the tree, where the candidates stand. An empty tree has no root
  // item and gives an empty vector.
  static std::vector<std::string> Candidates(CTerrainStatisticDlg& d) {
    std::vector<std::string> names;
    for (HTREEITEM item = d.m_Tree.GetRootItem(); item != nullptr; item = d.m_Tree.GetNextSiblingItem(item))
      names.push_back(d.m_Tree.GetItemText(item).GetString());
    return names;
  }
  // A click on the type's row, as the user makes it.
  static void SelectRow(CTerrainStatisticDlg& d, int type) {
    const int row = d.m_List.GetRowOfItem(d.FindRow(type));
    ASSERT_GE(row, 0);
    // Aims 8 pixels below the row's top edge: row 1 gives the header height plus one row height
    // plus 8. This holds as long as the list is not scrolled.
    const int y = XXX_HEADER_HEIGHT + row * XXX_LISTVIEW_ROW_HEIGHT + 8;
    SendMessageA(d.m_List.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    SendMessageA(d.m_List.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, y));
  }
  // The selection stays as it was if no item has this name.
  static void ChooseCandidate(CTerrainStatisticDlg& d, const char* name) {
    for (HTREEITEM item = d.m_Tree.GetRootItem(); item != nullptr; item = d.m_Tree.GetNextSiblingItem(item))
      if (d.m_Tree.GetItemText(item) == name) d.m_Tree.SelectItem(item);
  }
  // BM_CLICK makes the button notify the dialog as a mouse click would, so the dialog's own
  // command handler runs.
  static void Click(CTerrainStatisticDlg& d, int id) {
    SendDlgItemMessageA(d.GetSafeHwnd(), id, BM_CLICK, 0, 0);
  }
  // A click on the selected row, as the user makes it.
  static void ClickSelectedRow(CTerrainStatisticDlg& d) {
    // Takes the row from the present selection, so the click cannot change it and the dialog sees
    // a repeated click, which moves on to the next vertex.
    const int row = d.m_List.GetRowOfItem(d.m_List.GetSelectedItem());
    const int y = XXX_HEADER_HEIGHT + row * XXX_LISTVIEW_ROW_HEIGHT + 8;
    SendMessageA(d.m_List.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    SendMessageA(d.m_List.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, y));
  }
  // The dialog's counts add up to width times height, whereas Records copies all m_iColumns by
  // m_iRows vertices.
  DWORD Cells() const { return static_cast<DWORD>(map->m_iWidth * map->m_iHeight); }
  std::vector<TerrainVertex> Records() {
    return std::vector<TerrainVertex>(terrain->m_pVertices,
                                      terrain->m_pVertices + terrain->m_iColumns * terrain->m_iRows);
  }

  CTilesetTable table;
  CMap* map = nullptr;
  CTerrain* terrain = nullptr;
};

TEST_F(TerrainStatisticDlgTest, AMapOfOneTypeShowsOneRowAndMoreVerticesComeFirst) {
  Run([&](CTerrainStatisticDlg& d) {
    EXPECT_EQ(Rows(d), std::vector<std::string>{"Grass: " + std::to_string(Cells())});
    Click(d, IDCANCEL);
  });
  PaintMoss({{3, 3}, {4, 3}, {5, 9}});
  Run([&](CTerrainStatisticDlg& d) {
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Grass: " + std::to_string(Cells() - 3), "Moss: 3"}));
    Click(d, IDCANCEL);
  });
  // More moss than grass turns the order round.
  std::vector<std::pair<LONG, LONG>> most;
  // Leaves out vertex (0, 0), which remains the one grass vertex. The three painted before come up
  // again and still count once each.
  for (LONG y = 0; y < map->m_iHeight; ++y)
    for (LONG x = 0; x < map->m_iWidth; ++x)
      if (x != 0 || y != 0) most.emplace_back(x, y);
  PaintMoss(most);
  Run([&](CTerrainStatisticDlg& d) {
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Moss: " + std::to_string(Cells() - 1), "Grass: 1"}));
    Click(d, IDCANCEL);
  });
}

TEST_F(TerrainStatisticDlgTest, TheTreeListsTheTypesOfTheSelectedRowsGroup) {
  PaintMoss({{1, 1}});
  Run([&](CTerrainStatisticDlg& d) {
    // The tree has no candidates until a row is selected.
    EXPECT_TRUE(Candidates(d).empty());
    SelectRow(d, kMoss);
    // Moss is of group 1, so the tree holds that group in table order, with Moss itself and with
    // Rock, which the map does not use. Snow, of group 2, is missing.
    EXPECT_EQ(Candidates(d), (std::vector<std::string>{"Grass", "Moss", "Rock"}));
    EXPECT_EQ(d.m_iShownGroup, 1);
    Click(d, IDCANCEL);
  });
}

TEST_F(TerrainStatisticDlgTest, ReplaceTakesTheOldRowAwayAndSelectsTheNewOne) {
  PaintMoss({{2, 2}, {7, 5}});
  const INT_PTR result = Run([&](CTerrainStatisticDlg& d) {
    SelectRow(d, kMoss);
    ChooseCandidate(d, "Rock");
    Click(d, kTerrainStatisticReplace);
    // Both moss vertices turn to rock and the grass count stays at Cells() less 2. The selection
    // moves to the new row, since the old one is gone.
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Grass: " + std::to_string(Cells() - 2), "Rock: 2"}));
    EXPECT_EQ(CTerrainStatisticDlg::RowType(d.m_List.GetSelectedItem()), kRock);
    Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // Find gives the position in the vertex's ground list, or a negative number when the type is not
  // in it.
  EXPECT_GE(terrain->GetVertex(2, 2)->Ground.Find(table.GetTerrain(kRock)), 0);
  EXPECT_LT(terrain->GetVertex(2, 2)->Ground.Find(table.GetTerrain(kMoss)), 0);
}

TEST_F(TerrainStatisticDlgTest, ReplaceWithATypeOfAnotherGroupOrWithoutAChoiceChangesNothing) {
  PaintMoss({{2, 2}});
  // A copy of every vertex, so that a change anywhere on the terrain would be noticed, not only at
  // the painted one.
  const std::vector<TerrainVertex> before = Records();
  Run([&](CTerrainStatisticDlg& d) {
    // Nothing chosen in the tree.
    SelectRow(d, kMoss);
    Click(d, kTerrainStatisticReplace);
    // A snow item (group 2) in the tree of group 1.
    HTREEITEM snow = d.m_Tree.InsertItem("Snow", TVI_ROOT, TVI_LAST);
    // The tree would not offer Snow here, so the item is put in by hand. Its data is the type
    // index, like that of the dialog's own items.
    d.m_Tree.SetItemData(snow, kSnow);
    d.m_Tree.SelectItem(snow);
    Click(d, kTerrainStatisticReplace);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Grass: " + std::to_string(Cells() - 1), "Moss: 1"}));
    Click(d, IDCANCEL);
  });
  const std::vector<TerrainVertex> after = Records();
  // The sizes have to agree first, because memcmp reads as many bytes from both arrays.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(TerrainVertex)), 0);
  // The rule itself.
  EXPECT_FALSE(ReplaceTerrainType(*terrain, table.GetTerrain(kMoss), table.GetTerrain(kSnow)));
  // A type is not replaced by itself, and a missing type is refused as well; both give false.
  EXPECT_FALSE(ReplaceTerrainType(*terrain, table.GetTerrain(kMoss), table.GetTerrain(kMoss)));
  EXPECT_FALSE(ReplaceTerrainType(*terrain, nullptr, table.GetTerrain(kRock)));
}

TEST_F(TerrainStatisticDlgTest, ClicksOnTheSelectedRowVisitTheVerticesInRowOrderAndStartOver) {
  // Painted out of order on purpose: the walk goes by row and then by column, so (3, 2) and (5, 2)
  // come before (9, 4).
  PaintMoss({{9, 4}, {3, 2}, {5, 2}});
  std::vector<std::pair<int, int>> visited;
  Run([&](CTerrainStatisticDlg& d) {
    // This click only selects the row; the walk starts with the first click after it, which goes
    // to (3, 2).
    SelectRow(d, kMoss);
    for (int i = 0; i < 5; ++i) {
      ClickSelectedRow(d);
      float x = 0.0f, y = 0.0f, z = 0.0f;
      view->GetCameraPosition(&x, &y, &z);
      // The camera's x is the column and its z the row; y is not compared.
      visited.emplace_back(static_cast<int>(x), static_cast<int>(z));
    }
    // The visited type's vertices are marked while it is visited.
    EXPECT_TRUE(TerrainReplaceTool().PreviewOn());
    // (5, 2) is a moss vertex and carries the full mark, although the camera has moved on from it.
    EXPECT_EQ(TerrainReplaceTool().PreviewMap().At(5, 2), 255);
    Click(d, IDCANCEL);
  });
  // After the last, one click finds none and the next starts over.
  const std::vector<std::pair<int, int>> expected = {{3, 2}, {5, 2}, {9, 4}, {9, 4}, {3, 2}};
  EXPECT_EQ(visited, expected);
}

TEST_F(TerrainStatisticDlgTest, CancelAfterReplaceRestoresTheMapAndOkKeepsOneUndoStep) {
  PaintMoss({{6, 6}});
  const std::vector<TerrainVertex> before = Records();
  auto replace = [&](int end) {
    // end is captured by value because it is a parameter of the outer function and is gone by the
    // time the dialog runs.
    return [&, end](CTerrainStatisticDlg& d) {
      SelectRow(d, kMoss);
      ChooseCandidate(d, "Rock");
      Click(d, kTerrainStatisticReplace);
      Click(d, end);
    };
  };
  const std::uint32_t actions = document->actionCount;
  g_User = replace(IDCANCEL);
  g_UserRan = false;
  XxxSetPumpHook(PlayUser, nullptr);
  // Goes through the tool, not the fixture's Run, because the undo step belongs to the command
  // around the dialog.
  TerrainReplaceTool().Run(view);
  EXPECT_TRUE(g_UserRan);
  // A cancelled dialog adds no action to the document, even though Replace had already changed the
  // map.
  EXPECT_EQ(document->actionCount, actions);
  std::vector<TerrainVertex> now = Records();
  EXPECT_EQ(std::memcmp(now.data(), before.data(), before.size() * sizeof(TerrainVertex)), 0);

  g_User = replace(IDOK);
  // The hook is still installed from the first round, so clearing the flag is enough to let the
  // user act again.
  g_UserRan = false;
  TerrainReplaceTool().Run(view);
  XxxSetPumpHook(nullptr, nullptr);
  EXPECT_TRUE(g_UserRan);
  // One action exactly, as the undo below takes back a single step and must bring back every
  // vertex.
  ASSERT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain replacing");
  EXPECT_GE(terrain->GetVertex(6, 6)->Ground.Find(table.GetTerrain(kRock)), 0);
  document->Undo();
  now = Records();
  EXPECT_EQ(std::memcmp(now.data(), before.data(), before.size() * sizeof(TerrainVertex)), 0);
}

}  // namespace terrainstatistic
