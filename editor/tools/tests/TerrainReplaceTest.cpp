// The terrain statistic command with a scripted dialog: the replacing tool
// current while it runs, its texture marks, and the replacement recorded,
// cancelled or left out.
#include "editor/tools/TerrainReplace.h"

#include <cstring>
#include <functional>
#include <vector>

#include "editor/tools/tests/ToolSession.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"

namespace {

// The dialog as a script: what it does to the terrain and how it ends.
class CScriptedStatisticDialog final : public CTerrainStatisticDialog {
 public:
  // Notes which tool is current at this moment, so a test can check after Run returns that the
  // replacing tool was in place while the dialog was open.
  bool Run(CEditorView* view, CTerrainReplaceTool& tool) override {
    ++runs;
    currentWhileOpen = g_pCurrentEditTool;
    if (script) script(view, tool);
    return ok;
  }
  // May be left empty: Run tests it first, and the test that closes without a replacement relies
  // on that.
  std::function<void(CEditorView*, CTerrainReplaceTool&)> script;
  // What Run returns. False stands for a cancelled dialog, even when the script has already
  // changed the terrain.
  bool ok = true;
  int runs = 0;
  CEditTool* currentWhileOpen = nullptr;
};

// Lays grass over the whole terrain with a small patch of moss, so that a test can replace a
// texture used nearly everywhere or one used at a single vertex.
class TerrainReplaceTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    for (STerrain* type : {&grass, &rock, &moss}) type->ucLayer = 1;
    grass.dwId = 501;
    rock.dwId = 502;
    moss.dwId = 503;
    map = view->GetMap();
    terrain = map->m_pTerrain;
    ASSERT_NE(terrain, nullptr);
    terrain->FillWithTerrain(&grass);
    for (LONG i = 0; i < terrain->m_iColumns * terrain->m_iRows; ++i)
      terrain->UpdatePresenceFlags(&terrain->m_pVertices[i]);
    // A patch of moss beside the grass.
    terrain->SetUpdateRect(10, 10, 11, 11);
    std::vector<BYTE> mask(static_cast<std::size_t>(map->m_iWidth * map->m_iHeight), 0);
    // One byte per cell, row by row. Just cell (10, 10) is set, which is why the preview test
    // expects exactly one marked vertex.
    mask[10 + 10 * map->m_iWidth] = 255;
    terrain->PaintTexture(&moss, mask.data(), false);
    SetTerrainStatisticDialog(&dialog);
  }
  void TearDown() override {
    // The registered pointer leads to a member of this fixture, so it is taken back before the
    // fixture is destroyed.
    SetTerrainStatisticDialog(nullptr);
    TerrainReplaceTool().Shutdown();
    ToolSessionTest::TearDown();
  }
  // A copy of the whole vertex array by value, so later painting, undo or redo does not alter it.
  std::vector<TerrainVertex> Records() {
    return std::vector<TerrainVertex>(terrain->m_pVertices,
                                      terrain->m_pVertices + terrain->m_iColumns * terrain->m_iRows);
  }
  // Compares raw bytes, so a difference in any field of a vertex counts. The copy must come from
  // this terrain at its present size, since its own length sets how much is compared.
  bool SameRecords(const std::vector<TerrainVertex>& records) {
    return std::memcmp(records.data(), terrain->m_pVertices, records.size() * sizeof(TerrainVertex)) == 0;
  }

  // The terrain is handed the addresses of these three, so they must outlive its use. As fixture
  // members they are destroyed after TearDown has run.
  STerrain grass, rock, moss;
  CMap* map = nullptr;
  CTerrain* terrain = nullptr;
  CScriptedStatisticDialog dialog;
};

// Some other tool is selected first, so that there is one to return to. The unchanged action count
// shows that opening and closing the dialog leaves no empty undo step.
TEST_F(TerrainReplaceTest, ClosingWithoutAReplacementRecordsNothingAndGoesBack) {
  SelectEditTool(162);
  CEditTool* before = g_pCurrentEditTool;
  const std::uint32_t actions = document->actionCount;
  TerrainReplaceTool().Run(view);
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(dialog.currentWhileOpen, &TerrainReplaceTool());
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(g_pCurrentEditTool, before);
  EXPECT_FALSE(TerrainReplaceTool().IsAvailable(view));
}

TEST_F(TerrainReplaceTest, ThePreviewMarksTheVerticesThatUseTheTexture) {
  // These checks run inside the dialog's Run, while the preview exists. Once the command has
  // returned, the preview must be off again.
  dialog.script = [&](CEditorView* v, CTerrainReplaceTool& tool) {
    tool.SetPreview(v, &moss);
    EXPECT_TRUE(tool.PreviewOn());
    int marked = 0;
    // Both bounds are inclusive because there is one more vertex than cells in each direction.
    for (LONG y = 0; y <= map->m_iHeight; ++y)
      for (LONG x = 0; x <= map->m_iWidth; ++x) marked += tool.PreviewMap().At(x, y) == 255 ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(tool.PreviewMap().At(10, 10), 255);
    tool.SetPreview(v, nullptr);
    EXPECT_EQ(tool.PreviewMap().At(10, 10), 0);
  };
  TerrainReplaceTool().Run(view);
  EXPECT_FALSE(TerrainReplaceTool().PreviewOn());
}

TEST_F(TerrainReplaceTest, AReplacementIsUndoneAndRedoneOverTheWholeMap) {
  const std::vector<TerrainVertex> before = Records();
  dialog.script = [&](CEditorView*, CTerrainReplaceTool&) { terrain->ReplaceTexture(&grass, &rock); };
  const std::uint32_t actions = document->actionCount;
  TerrainReplaceTool().Run(view);
  ASSERT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain replacing");
  // The block holds 16 bytes and then every vertex record of the terrain, however few of them
  // changed.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize,
            static_cast<std::int32_t>(16 + terrain->m_iColumns * terrain->m_iRows * sizeof(TerrainVertex)));
  // Vertex (40, 40) lies far from the moss patch, so it was grass before and must now list rock.
  EXPECT_GE(terrain->GetVertex(40, 40)->Ground.Find(&rock), 0);
  const std::vector<TerrainVertex> after = Records();
  document->Undo();
  EXPECT_TRUE(SameRecords(before));
  document->Redo();
  EXPECT_TRUE(SameRecords(after));
}

TEST_F(TerrainReplaceTest, CancellingAfterAReplacementRestoresTheTextures) {
  const std::vector<TerrainVertex> before = Records();
  // The script really changes the terrain before the dialog reports a cancel, so matching records
  // afterwards mean that the command put the old ones back.
  dialog.script = [&](CEditorView*, CTerrainReplaceTool&) { terrain->ReplaceTexture(&moss, &rock); };
  dialog.ok = false;
  const std::uint32_t actions = document->actionCount;
  TerrainReplaceTool().Run(view);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_TRUE(SameRecords(before));
  // Without a dialog the command does nothing at all.
  SetTerrainStatisticDialog(nullptr);
  // The expected count of 1 comes from the first Run above.
  TerrainReplaceTool().Run(view);
  EXPECT_EQ(dialog.runs, 1);
}

}  // namespace
