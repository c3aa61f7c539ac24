// The minimap window's picture of water after edits that change the whole
// map: the editor on the OpenGL device (the minimap samples the view's
// ground textures), a new 64 x 64 scenario with a river of water cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/tests/EditorSession.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/SelectionCopy.h"
#include "editor/tools/SelectionPaste.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/TerrainLayers.h"

namespace {

constexpr LONG kRiverTop = 30;
constexpr LONG kRiverBottom = 33;

class MinimapWaterTest : public ::testing::Test {
 protected:
  // The editor started with the command line on the OpenGL device; the
  // first view's map.
  void Start(const char* commandLine) {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    // (The session picks the recording device: the OpenGL one is chosen
    // after it.)
    session_ = std::make_unique<CEditorSession>();
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    XxxSetHeadlessScreenSize(640, 480);
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    switched_ = true;
    ASSERT_TRUE(session_->Start(commandLine));
    if (*commandLine != '\0') TakeView();
  }
  void TakeView() {
    ASSERT_NE(g_pActiveDocument, nullptr);
    view = g_pActiveDocument->GetView();
    ASSERT_NE(view, nullptr);
    view->SetStateFlags(view->StateFlags() | kViewActive);
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
  }
  // A new 64 x 64 scenario with a river of water cells across it.
  void StartWithRiver() {
    Start("");
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_EQ(EditorNewScenario(64, 64, 0, 0, 0), XXX_OK);
    TakeView();
    if (HasFatalFailure()) return;
    for (LONG y = kRiverTop; y <= kRiverBottom; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) {
        SMapCellRecord* cell = map->GetCell(x, y);
        cell->ucFlags = static_cast<BYTE>(cell->ucFlags | kTerrainCellWater);
        cell->fValue = 0.25f;
      }
  }
  // Every cell copied with the general selection's layers and pasted back
  // where it came from, as one undo step.
  void PasteWholeMap() {
    std::vector<BYTE> all(static_cast<std::size_t>(map->m_iWidth * map->m_iHeight), 255);
    std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(view, all.data());
    ASSERT_NE(copy, nullptr);
    LONG x = map->m_iWidth / 2, y = map->m_iHeight / 2;
    copy->map = map;
    copy->footprint = nullptr;
    copy->AlignAnchor(&x, &y);
    CSelectionPasteTool& recorder = SelectionPasteTool();
    ASSERT_TRUE(recorder.BeginMapSnapshot(view));
    copy->Paste(x, y);
    recorder.FinishMapSnapshot(view, kSelectionPasteActionName, false);
  }
  void TearDown() override {
    if (g_pActiveDocument != nullptr) g_pActiveDocument->ClearUndo();
    g_pCurrentEditTool = nullptr;
    session_.reset();
    if (switched_) {
      XxxSetD3DWindowsHidden(false);
      XxxSetHeadlessScreenSize(width_, height_);
    }
  }
  // A full refresh asked for and a frame drawn, then the minimap window's
  // updates that the following frames would make, until its scan of the
  // ground has ended (the view's software-rendered frames between them
  // change nothing the minimap reads).
  void RefreshMinimap() {
    g_pActiveDocument->RedrawViews(true);
    ASSERT_EQ(view->Render(true), XXX_OK);
    for (int i = 1; i < 200 && map->GetMinimap().IsScanActive(); ++i) EditorMinimap().Update(view, false);
    ASSERT_FALSE(map->GetMinimap().IsScanActive());
  }
  // The mean of blue less red over the minimap rows of the map's cell rows
  // y0..y1, away from the left and right edges.
  double BlueOverRed(LONG y0, LONG y1) {
    CMinimapWnd& minimap = EditorMinimap();
    EXPECT_NE(minimap.m_pPixels, nullptr);
    if (minimap.m_pPixels == nullptr) return 0.0;
    const int side = minimap.m_nSide;
    const int p0 = static_cast<int>((y0 * side + side / 2) / map->m_iHeight);
    const int p1 = static_cast<int>(((y1 + 1) * side - side / 2) / map->m_iHeight);
    double sum = 0.0;
    long count = 0;
    for (int py = p0; py < p1; ++py)
      for (int px = side / 8; px < side - side / 8; ++px) {
        const DWORD p = minimap.m_pPixels[px + py * side];
        sum += static_cast<double>(p & 0xFF) - static_cast<double>((p >> 16) & 0xFF);
        ++count;
      }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  }

  CEditorView* view = nullptr;
  CMap* map = nullptr;

 private:
  std::unique_ptr<CEditorSession> session_;
  int width_ = 0, height_ = 0;
  bool switched_ = false;
};

TEST_F(MinimapWaterTest, TheRiverStaysBlueAfterAWholeMapPaste) {
  StartWithRiver();
  if (HasFatalFailure() || IsSkipped()) return;
  RefreshMinimap();
  const double dry = BlueOverRed(10, 13);
  const double river = BlueOverRed(kRiverTop, kRiverBottom);
  ASSERT_GT(river, dry + 40.0) << "the river is tinted before the paste";
  PasteWholeMap();
  for (LONG cy = kRiverTop; cy <= kRiverBottom; ++cy)
    ASSERT_NE(map->GetCell(20, cy)->ucFlags & kTerrainCellWater, 0) << "the water flags stay";
  RefreshMinimap();
  EXPECT_NEAR(BlueOverRed(10, 13), dry, 5.0);
  EXPECT_GT(BlueOverRed(kRiverTop, kRiverBottom), dry + 40.0) << "the river is tinted after the paste";
}

// The sample scenario's river (cell rows 22 to 25, flooded by its
// description) after a whole-map paste as the user makes it ("Select all"
// with the general selection, "&Copy", "&Paste" and a click at the middle),
// its undo and its redo.
TEST_F(MinimapWaterTest, TheSampleRiverStaysBlueAfterAWholeMapPasteAndItsUndo) {
  const std::string file = std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/CinderFord.scn";
  Start(file.c_str());
  if (HasFatalFailure() || IsSkipped()) return;
  RefreshMinimap();
  const double dry = BlueOverRed(10, 13);
  ASSERT_GT(BlueOverRed(22, 25), dry + 40.0) << "the river is tinted before the paste";
  GeneralSelectionTool().SelectAll(view);
  ASSERT_TRUE(CopySelectionToClipboard(view, false));
  ASSERT_EQ(XXX_OK, PasteSelectionFromClipboard(view));
  CSelectionPasteTool& tool = SelectionPasteTool();
  ASSERT_TRUE(tool.OnLButtonDown(view, map->m_iWidth / 2, map->m_iHeight / 2, 0));
  tool.OnLButtonUp(view, map->m_iWidth / 2, map->m_iHeight / 2, 0, true);
  for (LONG cy = 22; cy <= 25; ++cy)
    ASSERT_NE(map->GetCell(10, cy)->ucFlags & kTerrainCellWater, 0) << "the water flags stay";
  const char* steps[] = {"after the paste", "after its undo", "after its redo"};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(steps[step]);
    if (step == 1) g_pActiveDocument->Undo();
    if (step == 2) g_pActiveDocument->Redo();
    RefreshMinimap();
    EXPECT_NEAR(BlueOverRed(10, 13), dry, 5.0);
    EXPECT_GT(BlueOverRed(22, 25), dry + 40.0) << "the river is tinted";
  }
}

}  // namespace
