// The cliff pieces a stroke places from the sample game data: objects that
// the cliff code counts as its own and that the live view draws, one on
// every tile whose ground the view leaves out for it, and the types the
// sample tileset's cliff lists name carry that kind and flag.
#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffCellBits.h"
#include "editor/terrain/CliffFitter.h"
#include "editor/terrain/CliffFootprints.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffTool.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/tests/ToolSession.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"

namespace {

// The sample tileset's level that the ramp climbs onto ("Crag").
constexpr DWORD kCliffVisualsCragLevel = 170918;
constexpr DWORD kCliffVisualsTileset = 700;
// Entity kind of objects placed on the map by the tileset.
constexpr BYTE kCliffVisualsObjectKind = 3;

std::vector<SEntity*> CliffVisualsMapEntities(CMap* map) {
  std::vector<SEntity*> out;
  DimensionGrid* grid = EditorMapGrid(map, false);
  if (grid == nullptr) return out;
  std::unordered_set<const SEntity*> seen;
  for (LONG y = 0; y < grid->GetHeight(); ++y)
    for (LONG x = 0; x < grid->GetWidth(); ++x)
      for (SCellNode* node = grid->GetCellHead(x, y); node != nullptr; node = node->pNext)
        if (node->pEntity != nullptr && seen.insert(node->pEntity).second) out.push_back(node->pEntity);
  return out;
}

class CliffPieceVisualsTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    tool.Reset();
    map = dynamic_cast<CEditorMap*>(view->GetMap());
    ASSERT_NE(map, nullptr);
    tool.SetLevelTable(nullptr);
    // The sample's one tile set, whose levels the cliff tool offers; then,
    // as for a loaded document, its levels bound and the tables built.
    map->m_pTileset = &tileset;
    CliffPieceTables().OnDocumentLoaded();
    BuildFootprints();
    SLevel* crag = g_GameData.m_Tilesets.FindLevel(kCliffVisualsCragLevel);
    ASSERT_NE(crag, nullptr);
    cragIndex = g_GameData.m_Tilesets.GetLevelIndex(crag);
    ASSERT_GE(cragIndex, 0);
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
    UnbindCliffTileset();
    if (map != nullptr) map->m_pTileset = nullptr;
    ToolSessionTest::TearDown();
  }

  CCliffTool& tool = CliffTool();
  const STilesetRecord tileset{kCliffVisualsTileset, 0};
  CEditorMap* map = nullptr;
  int cragIndex = -1;
};

// Every type a level's cliff lists name is a map object with the cliff
// object flag: the cliff code finds, verifies and clears its pieces by that
// flag, and the view draws objects.
TEST_F(CliffPieceVisualsTest, TheSampleCliffListsNameCliffObjects) {
  int named = 0;
  for (int l = 0; l < g_GameData.m_Tilesets.GetNumLevels(); ++l) {
    SLevel* level = g_GameData.m_Tilesets.GetLevel(l);
    ASSERT_NE(level, nullptr);
    // Lists 0 to 3 serve the four tile shapes (one raised corner, two
    // adjacent, three, two diagonal): none may be empty.
    for (int n = 0; n < 4; ++n) EXPECT_GT(level->CliffLists[n].GetCount(), 0) << level->dwId << " list " << n;
    for (const SCliffList& list : level->CliffLists)
      for (int i = 0; i < list.GetCount(); ++i) {
        const DWORD id = list.Items[i].Eti.dwUniqueId;
        const SEntityType* type = GetEntityTypeByUniqueId(id);
        ASSERT_NE(type, nullptr) << id;
        EXPECT_EQ(type->cType, kCliffVisualsObjectKind) << type->szName.GetText();
        EXPECT_NE(type->dwFlags & kCliffObjectTypeFlag, 0u) << type->szName.GetText();
        EXPECT_EQ(type->dwFlags & kRampPieceTypeFlag, 0u) << type->szName.GetText();
        ++named;
      }
  }
  EXPECT_GT(named, 0);
}

TEST_F(CliffPieceVisualsTest, AStrokePlacesCliffPiecesThatTheViewDraws) {
  EXPECT_TRUE(CliffVisualsMapEntities(map).empty());
  tool.selectedLevel = cragIndex + 1;
  ASSERT_TRUE(tool.OnLButtonDown(view, 21, 21, 0));
  tool.OnLButtonUp(view, 21, 21, 0, true);
  std::vector<SEntity*> pieces;
  MapEntitiesWithTypeFlags(map, kCliffObjectTypeFlag, &pieces);
  ASSERT_FALSE(pieces.empty());
  // Each piece is counted once in its cell: a second rebuild keeps them.
  const std::vector<SEntity*> all = CliffVisualsMapEntities(map);
  EXPECT_EQ(all.size(), pieces.size());
  for (SEntity* piece : all) {
    EXPECT_EQ(piece->Id.kind, kCliffVisualsObjectKind);
    EXPECT_NE(piece->pVisual, nullptr) << piece->pType->szName.GetText();
  }
  // The ground is not drawn on the cells a piece stands in for: each such
  // cell's tile holds a piece, whatever the tile's shape.
  int marked = 0;
  for (LONG y = 0; y < map->m_iHeight; ++y)
    for (LONG x = 0; x < map->m_iWidth; ++x) {
      if ((map->GetCell(x, y)->ucFlags & kCellCliffMarkA) == 0) continue;
      ++marked;
      SEntity* piece = nullptr;
      EXPECT_EQ(CountCliffObjects(map, x & ~1L, y & ~1L, &piece), 1) << x << " " << y;
      if (piece != nullptr) EXPECT_NE(piece->pVisual, nullptr) << x << " " << y;
    }
  EXPECT_GT(marked, 0);
  // Undone, the pieces and their visuals go.
  document->Undo();
  EXPECT_TRUE(CliffVisualsMapEntities(map).empty());
  document->Redo();
  const std::vector<SEntity*> again = CliffVisualsMapEntities(map);
  EXPECT_EQ(again.size(), all.size());
  for (SEntity* piece : again) EXPECT_NE(piece->pVisual, nullptr);
}

}  // namespace
