// The terrain texturing tool: the "Terrains" tree with its favourites, the
// brush strokes with their undo blocks, and the favourites read back from
// the settings.
#include "editor/terrain/Texturing.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/shell/EditorSettingsArchive.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32TreeView.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

TEST(TexturingFavourites, StoredWordsKeepEachIdOnceAndStopAtTheLimit) {
  // Zero is dropped and of equal ids the first one stays, so the order is that of first
  // appearance: 7, 3, 9.
  EXPECT_EQ(FavouriteTerrainsFromWords({7, 3, 7, 0, 3, 9}), (std::vector<DWORD>{7, 3, 9}));
  std::vector<std::uint32_t> many;
  // The ids run from 1 to one past the limit. The last one is cut off, so the list ends with the
  // id equal to the limit.
  for (std::uint32_t i = 1; i <= kFavouriteTerrainMax + 1; ++i) many.push_back(i);
  const std::vector<DWORD> cut = FavouriteTerrainsFromWords(many);
  ASSERT_EQ(cut.size(), kFavouriteTerrainMax);
  EXPECT_EQ(cut.back(), DWORD(kFavouriteTerrainMax));
  // At the limit nothing more goes in; one below, one does.
  std::vector<DWORD> list = cut;
  EXPECT_FALSE(AddFavouriteTerrain(list, 100000));
  list.pop_back();
  EXPECT_TRUE(AddFavouriteTerrain(list, 100000));
  // The list is full again and also holds this id already; either is a reason to refuse it.
  EXPECT_FALSE(AddFavouriteTerrain(list, 100000));
  EXPECT_EQ(list.size(), kFavouriteTerrainMax);
}

TEST(TexturingFavourites, BytesAreReadInFoursOrRefused) {
  std::vector<std::uint32_t> words;
  // The lowest byte comes first: 01 02 00 00 is read as 0x0201.
  const BYTE good[] = {0x01, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(FavouriteWordsFromBytes(good, sizeof(good), &words));
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x0201u, 0xFFFFFFFFu}));
  // Seven bytes do not divide into words of four. The refusal also empties the output, so the
  // words of the earlier call do not remain in it.
  EXPECT_FALSE(FavouriteWordsFromBytes(good, 7, &words));
  EXPECT_TRUE(words.empty());
  // A null pointer is accepted together with size 0, which is an empty list, and refused as soon
  // as a size is given.
  EXPECT_TRUE(FavouriteWordsFromBytes(nullptr, 0, &words));
  EXPECT_FALSE(FavouriteWordsFromBytes(nullptr, 4, &words));
}

TEST(TexturingFavourites, TheSettingsListIsCleanedWhenRead) {
  EditorSettingsDefaults();
  EditorSetting(20, 70, texturing_settings::kFavourites)->list = {5, 5, 0, 6};
  EditorSetting(20, 70, texturing_settings::kShowFavourites)->number = 1;
  LoadTexturingOptionsFromSettings();
  EXPECT_EQ(FavouriteTerrains(), (std::vector<DWORD>{5, 6}));
  EXPECT_TRUE(TexturingOptions().showFavourites);
  EXPECT_FALSE(TexturingOptions().keepUpperLayers);
  ResetTexturingOptions();
  // The reset reaches beyond the options in memory: the favourites stored in the settings are
  // emptied too.
  EXPECT_TRUE(EditorSetting(20, 70, texturing_settings::kFavourites)->list.empty());
  EditorSettingsDefaults();
}

// Builds a small tileset of four terrains, gives it to the texturing tool as its source and covers
// the session's map with Grass. Tests then act on the tree or paint strokes, and compare raw
// copies of the vertex records before and after undo and redo.
class TexturingTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetTexturingOptions();
    struct SDef {
      const char* name;
      DWORD id;
      BYTE layer;
    };
    // Table order differs from name order; "Hidden" has no id.
    const SDef defs[] = {{"Snow", 301, 1}, {"Grass", 302, 1}, {"Hidden", 0, 1}, {"Moss", 304, 3}};
    table.SetNumTerrains(4);
    table.SetNumTilesets(1);
    for (int i = 0; i < 4; ++i) {
      STerrain* terrain = table.GetTerrain(i);
      terrain->pszName = defs[i].name;
      terrain->dwId = defs[i].id;
      terrain->ucLayer = defs[i].layer;
      // wIndex is one higher than the table index, so the two must not be mixed up.
      terrain->wIndex = WORD(i + 1);
      table.GetTileset(0)->TerrainReferences.Add(terrain);
    }
    SetTexturingTerrainSource(table.GetTileset(0), &table);
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    terrain = map->m_pTerrain;
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(terrain->m_pVertices, nullptr);
    // With Grass everywhere, a stroke of Snow is sure to change records, and the tests can tell
    // painted vertices from the rest.
    terrain->FillWithTerrain(table.GetTerrain(1));
    // The presence flags as every change leaves them.
    for (LONG i = 0; i < terrain->m_iColumns * terrain->m_iRows; ++i)
      terrain->UpdatePresenceFlags(&terrain->m_pVertices[i]);
    tool = &TerrainTexturingTool();
    tree = tool->Tree();
    ASSERT_NE(tree, nullptr);
    // Size 3 and transition 1 decide how far a press reaches; the rectangle and the block size
    // expected further down depend on both.
    BrushOptions().textureSize = 3;
    BrushOptions().transition = 1;
  }
  // The table is a member of this fixture, while the tool and the terrain source live on after it.
  // The choice, the tree and the source are therefore emptied before the table is destroyed, and
  // the base class comes last because the view is still needed here.
  void TearDown() override {
    ClearBrushWeights(view, true);
    tool->SetTerrainIndex(-1);
    tool->FillTree(nullptr);
    SetTexturingTerrainSource(nullptr, nullptr);
    ResetTexturingOptions();
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }

  // Follows the siblings from the root item and returns their texts in the order shown. Children
  // are not visited, so the tree is taken to be a flat list.
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    for (HTREEITEM item = Next(TVGN_ROOT, nullptr); item != nullptr; item = Next(TVGN_NEXT, item)) {
      char text[64] = "";
      TVITEMA data{};
      data.mask = TVIF_TEXT | TVIF_HANDLE;
      data.hItem = item;
      data.pszText = text;
      data.cchTextMax = sizeof(text);
      SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
      texts.emplace_back(text);
    }
    return texts;
  }
  HTREEITEM Next(UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  // Walks the tree a second time in step with the texts, so the handle and the text at one
  // position belong together. Returns null when no item has the name.
  HTREEITEM ItemNamed(const char* name) {
    const std::vector<std::string> texts = TreeTexts();
    HTREEITEM item = Next(TVGN_ROOT, nullptr);
    for (const std::string& text : texts) {
      if (text == name) return item;
      item = Next(TVGN_NEXT, item);
    }
    return nullptr;
  }
  // A client point on the item's text.
  POINT PointOf(HTREEITEM item) {
    RECT rect{};
    // TVM_GETITEMRECT expects the item's handle at the start of the rectangle it is going to fill.
    // The TRUE sent with it asks for the bounds of the text, not of the whole row.
    std::memcpy(&rect, &item, sizeof(item));
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  // The blocks of the newest action the tool wrote (the diagonals write
  // their own beside them).
  std::vector<const UndoDataBlock*> OwnBlocks() {
    // The blocks come newest first, and they stay the property of the document, so the pointers
    // must not be used once the action is gone. There must be a newest action when this is called.
    std::vector<const UndoDataBlock*> blocks;
    for (const UndoDataBlock* b = document->newestAction->newestBlock; b != nullptr; b = b->older)
      if (b->owner == tool) blocks.push_back(b);
    return blocks;
  }
  std::vector<TerrainVertex> Records() {
    return std::vector<TerrainVertex>(terrain->m_pVertices,
                                      terrain->m_pVertices + terrain->m_iColumns * terrain->m_iRows);
  }
  // Compares the records byte for byte, so a difference in any field counts, the presence flags
  // included. The terrain must still have the size it had when the copy was made.
  bool SameRecords(const std::vector<TerrainVertex>& records) {
    return std::memcmp(records.data(), terrain->m_pVertices, records.size() * sizeof(TerrainVertex)) == 0;
  }
  // The first point is the press, the others are moves with their real distance from the point
  // before, and the last is also the release. A single point gives a press and a release without a
  // move.
  void Stroke(const std::vector<POINT>& points) {
    tool->OnLButtonDown(view, points[0].x, points[0].y, kEditKeyLeftButton);
    for (std::size_t i = 1; i < points.size(); ++i)
      tool->OnMouseMove(view, points[i].x, points[i].y, points[i].x - points[i - 1].x, points[i].y - points[i - 1].y,
                        kEditKeyLeftButton, true);
    tool->OnLButtonUp(view, points.back().x, points.back().y, 0, true);
  }

  CTilesetTable table;
  CMap* map = nullptr;
  CTerrain* terrain = nullptr;
  CTerrainTexturingTool* tool = nullptr;
  HWND tree = nullptr;
};

TEST_F(TexturingTest, TheTreeListsTheUsableTerrainsByNameWithTheirTableIndex) {
  tool->FillTree(view);
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Grass", "Moss", "Snow"}));
  TVITEMA data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = ItemNamed("Snow");
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  // Snow is last by name but first in the table; the item carries the table index 0, not its place
  // in the tree.
  EXPECT_EQ(data.lParam, 0);
  tool->OnTilesetChanged(view);
  char caption[64] = "";
  GetWindowTextA(FindPaletteControl(tool->window, kTexturingCaption), caption, sizeof(caption));
  // The tileset has no name yet, so the caption is the plain word; with a name, the name goes in
  // front and the word turns to lower case.
  EXPECT_STREQ(caption, "Terrains:");
  table.GetTileset(0)->pszName = "Summer";
  tool->OnTilesetChanged(view);
  GetWindowTextA(FindPaletteControl(tool->window, kTexturingCaption), caption, sizeof(caption));
  EXPECT_STREQ(caption, "Summer terrains:");
}

TEST_F(TexturingTest, SelectingAnItemChoosesItsTerrainAndMakesTheToolCurrent) {
  tool->FillTree(view);
  SelectEditTool(kDefaultToolId);
  ASSERT_NE(g_pCurrentEditTool, tool);
  // Moving the caret makes the tree report the new selection, and that report chooses table index
  // 3, makes the tool current and switches the minimap's preview mode to 1.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemNamed("Moss")));
  EXPECT_EQ(tool->TerrainIndex(), 3);
  EXPECT_EQ(g_pCurrentEditTool, tool);
  EXPECT_EQ(EditorMinimap().m_nPreviewMode, 1);
  // The choice stays over a change of tools and a refill.
  SelectEditTool(kDefaultToolId);
  tool->FillTree(view);
  EXPECT_EQ(tool->TerrainIndex(), 3);
  // A click on the item already selected (the refill selects it without a
  // notice) brings the tool back.
  ASSERT_EQ(Next(TVGN_CARET, nullptr), ItemNamed("Moss"));
  ASSERT_NE(g_pCurrentEditTool, tool);
  POINT at = PointOf(ItemNamed("Moss"));
  ClientToScreen(tree, &at);
  // The click notice carries no position, so the cursor has to be placed over the item beforehand,
  // in screen coordinates.
  XxxSetHeadlessCursorPos(at.x, at.y);
  NMHDR click{tree, static_cast<UINT_PTR>(kTexturingToolButton), NM_CLICK};
  LRESULT result = 0;
  // The tool becomes current, yet the notice is reported as not handled.
  EXPECT_FALSE(tool->OnCommand(WM_NOTIFY, kTexturingToolButton, reinterpret_cast<LPARAM>(&click), view, &result));
  EXPECT_EQ(g_pCurrentEditTool, tool);
  // When the tree loses the focus, the minimap's preview mode goes back to 0.
  NMHDR leave{tree, static_cast<UINT_PTR>(kTexturingToolButton), NM_KILLFOCUS};
  tool->OnCommand(WM_NOTIFY, kTexturingToolButton, reinterpret_cast<LPARAM>(&leave), view, &result);
  EXPECT_EQ(EditorMinimap().m_nPreviewMode, 0);
  SelectEditTool(kDefaultToolId);
}

TEST_F(TexturingTest, ARightClickAddsAFavouriteOnceAndTheFavouriteListRemovesIt) {
  tool->FillTree(view);
  tool->ToggleFavouriteAt(PointOf(ItemNamed("Snow")));
  // While the full list is shown, a second click on the same item neither adds it again nor
  // removes it. Removal belongs to the favourites view, tested below.
  tool->ToggleFavouriteAt(PointOf(ItemNamed("Snow")));
  tool->ToggleFavouriteAt(PointOf(ItemNamed("Moss")));
  EXPECT_EQ(FavouriteTerrains(), (std::vector<DWORD>{301, 304}));
  // A click beside every item adds nothing.
  tool->ToggleFavouriteAt(POINT{5, 2000});
  EXPECT_EQ(FavouriteTerrains().size(), 2u);
  // An id the tileset does not hold stays out of the tree.
  FavouriteTerrains().push_back(999);
  TexturingOptions().showFavourites = true;
  tool->FillTree(view);
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Moss", "Snow"}));
  tool->ToggleFavouriteAt(PointOf(ItemNamed("Snow")));
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Moss"}));
  // Removing Snow leaves 999 in the list although the tree does not show it. DropUnknownFavourites
  // is what removes such ids, and here it works on a copy.
  EXPECT_EQ(FavouriteTerrains(), (std::vector<DWORD>{304, 999}));
  std::vector<DWORD> known = FavouriteTerrains();
  DropUnknownFavourites(known, table.GetTileset(0));
  EXPECT_EQ(known, (std::vector<DWORD>{304}));
}

TEST_F(TexturingTest, TheFavouritesBoxRefillsTheTree) {
  tool->FillTree(view);
  FavouriteTerrains() = {302};
  HWND box = FindPaletteControl(tool->window, kTexturingFavouritesBox);
  ASSERT_NE(box, nullptr);
  // BM_SETCHECK changes the tick without sending BN_CLICKED, so the command follows as a message
  // of its own.
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  SelectEditTool(kDefaultToolId);
  // Through the page: the water panel's button of the same id in another
  // group is not pressed by it.
  SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(kTexturingFavouritesBox, BN_CLICKED),
               reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(GetCurrentToolId(), kDefaultToolId);
  EXPECT_TRUE(TexturingOptions().showFavourites);
  EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Grass"}));
  LRESULT result = 0;
  SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
  tool->OnCommand(WM_COMMAND, MAKEWPARAM(kTexturingFavouritesBox, BN_CLICKED), reinterpret_cast<LPARAM>(box), view,
                  &result);
  EXPECT_EQ(TreeTexts().size(), 3u);
}

TEST_F(TexturingTest, BrushSizeOneGivesTheToolVertexPositions) {
  // Activation and the resize command must both bring the picking flag in line with the size. For
  // size 2 the flag is off after Activate and comes on when the size becomes 1; for size 1 it goes
  // the other way. The repeated 1 shows that nothing is left over from the earlier rounds.
  for (const int size : {1, 2, 1}) {
    BrushOptions().textureSize = size;
    tool->Activate(view, true);
    EXPECT_EQ((tool->flags & kEditToolVertexPicking) != 0, size == 1) << size;
    BrushOptions().textureSize = size == 1 ? 5 : 1;
    LRESULT result = 0;
    EXPECT_TRUE(tool->OnCommand(WM_COMMAND, kBrushResizeCommand, 0, view, &result));
    EXPECT_EQ((tool->flags & kEditToolVertexPicking) != 0, size != 1) << size;
    tool->Activate(view, false);
  }
  // Apart from the picking flag, the tool's flags must be the ones it began with.
  EXPECT_EQ(tool->flags & ~kEditToolVertexPicking, kTexturingToolFlags);
}

TEST_F(TexturingTest, APressWithoutMovingPaintsOnceAndItsUndoRestoresTheRecords) {
  tool->SetTerrainIndex(0);  // Snow over the grass
  const std::vector<TerrainVertex> before = Records();
  const std::uint32_t actions = document->actionCount;
  Stroke({POINT{20, 20}});
  ASSERT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain texturing");
  ASSERT_EQ(OwnBlocks().size(), 1u);
  // The rectangle around the weighted vertices, one vertex wider at the low
  // corner, and its records.
  const UndoDataBlock* block = OwnBlocks()[0];
  std::int32_t rect[4];
  std::memcpy(rect, const_cast<UndoDataBlock*>(block)->Data(), sizeof(rect));
  EXPECT_EQ(rect[0], 18);
  EXPECT_EQ(rect[1], 18);
  EXPECT_EQ(rect[2], 22);
  EXPECT_EQ(rect[3], 22);
  // The four rectangle numbers take 16 bytes. From 18 to 22 are five positions, but the records
  // are 6 by 6, one more along each axis than the rectangle counts.
  EXPECT_EQ(block->dataSize, static_cast<std::int32_t>(16 + 6 * 6 * sizeof(TerrainVertex)));
  const TerrainVertex& centre = *terrain->GetVertex(20, 20);
  EXPECT_GE(centre.Ground.Find(table.GetTerrain(0)), 0);
  const std::vector<TerrainVertex> after = Records();
  EXPECT_FALSE(SameRecords(before));
  document->Undo();
  EXPECT_TRUE(SameRecords(before));
  document->Redo();
  EXPECT_TRUE(SameRecords(after));
}

TEST_F(TexturingTest, OverlappingStepsUndoNewestFirstAndRedoToTheSameState) {
  tool->SetTerrainIndex(0);
  const std::vector<TerrainVertex> before = Records();
  Stroke({POINT{20, 20}, POINT{21, 20}, POINT{22, 21}, POINT{22, 22}});
  // One press and three moves give four blocks. Their areas overlap, so a later block already
  // holds paint of an earlier step as its old state. If the oldest were put back first, the later
  // ones would bring that paint back.
  EXPECT_EQ(OwnBlocks().size(), 4u);
  tool->SetTerrainIndex(1);
  Stroke({POINT{21, 21}, POINT{23, 21}});
  const std::vector<TerrainVertex> after = Records();
  // The first Undo takes off the Grass stroke and the second the Snow stroke beneath it.
  document->Undo();
  document->Undo();
  EXPECT_TRUE(SameRecords(before));
  document->Redo();
  document->Redo();
  EXPECT_TRUE(SameRecords(after));
}

TEST_F(TexturingTest, AnUpperTerrainPaintsTheUpperListAndLeavesTheGround) {
  // This has to be a copy: a reference would show the painted vertex, and the comparison of the
  // ground lists would always hold.
  const TerrainVertex old = *terrain->GetVertex(30, 30);
  tool->SetTerrainIndex(3);  // Moss: layer kind 3
  Stroke({POINT{30, 30}});
  const TerrainVertex& now = *terrain->GetVertex(30, 30);
  EXPECT_TRUE(now.Ground.Equal(old.Ground));
  EXPECT_GE(now.Upper.Find(table.GetTerrain(3)), 0);
  // A ground stroke empties the upper list unless the upper layers are kept.
  TexturingOptions().keepUpperLayers = true;
  tool->SetTerrainIndex(0);
  Stroke({POINT{30, 30}});
  EXPECT_GE(terrain->GetVertex(30, 30)->Upper.Find(table.GetTerrain(3)), 0);
  TexturingOptions().keepUpperLayers = false;
  Stroke({POINT{30, 30}});
  EXPECT_EQ(terrain->GetVertex(30, 30)->Upper.Count(), 0);
}

TEST_F(TexturingTest, ARightPressCancelsTheDragAndAPressOffTheMapRecordsNothing) {
  tool->SetTerrainIndex(0);
  const std::vector<TerrainVertex> before = Records();
  const std::uint32_t actions = document->actionCount;
  tool->OnLButtonDown(view, 20, 20, kEditKeyLeftButton);
  tool->OnMouseMove(view, 22, 20, 2, 0, kEditKeyLeftButton, true);
  EXPECT_EQ(tool->OnRButtonDown(view, 22, 20, kEditKeyRightButton, true), kEditRightReleaseLeft);
  EXPECT_TRUE(SameRecords(before));
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(tool->leftBusy, 0);
  EXPECT_EQ(tool->OnRButtonDown(view, 22, 20, kEditKeyRightButton, true), kEditRightNotHandled);
  // A press off the map is still accepted and starts a drag, so the tool is busy until the
  // release. As nothing was painted, no action may appear in the document.
  EXPECT_TRUE(tool->OnLButtonDown(view, -1, -1, kEditKeyLeftButton));
  EXPECT_EQ(tool->leftBusy, 1);
  tool->OnLButtonUp(view, -1, -1, 0, false);
  EXPECT_EQ(document->actionCount, actions);
  // No terrain chosen: a stroke paints nothing.
  tool->SetTerrainIndex(-1);
  Stroke({POINT{20, 20}, POINT{21, 20}});
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_TRUE(SameRecords(before));
}

}  // namespace
