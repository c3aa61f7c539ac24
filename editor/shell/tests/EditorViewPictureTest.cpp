// The editor's 3-D view drawn through OpenGL under a display (Mesa's
// software renderer): a new 64 x 64 map with a small hill, the grid, the
// buildability marks and a placement preview at the map's left border, as
// the view presents it (its viewport of the swap chain's back buffer),
// against its reference picture in editor/shell/tests/fixtures/
// (VORNA_EDITOR_GOLDEN_REMAKE=1 writes it again instead of comparing).
// Without a display or the OpenGL backend the case is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/Texturing.h"
#include "editor/shell/tests/EditorSession.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/EntityChange.h"
#include "engine/device/W3Device.h"
#include "engine/tests/GoldenPicture.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// A tool that draws the placement preview of one type at a fixed place of
// the map whenever the view draws its overlays, as the placing tools do
// under the cursor.
class CPreviewTool final : public CEditTool {
 public:
  void GetStatusTextEx(CEditorView* view, const POINT*, int, int) override {
    allowed = view->DrawEntityPlacement(x, z, type, 1, 0, 0.0f);
    ++drawn;
  }
  float x = 0.0f;
  float z = 0.0f;
  int type = 0;
  bool allowed = true;
  int drawn = 0;
};

// The rectangle v of a swap chain's back buffer, opaque; empty when it
// cannot be read.
SGoldenPicture ReadChainPicture(IDirect3DSwapChain9* chain, const RECT& v) {
  SGoldenPicture picture;
  IDirect3DDevice9* device = CEditorView::Device()->GetD3DDevice();
  if (device == nullptr || chain == nullptr) return picture;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc{};
  if (chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK && back->GetDesc(&desc) == D3D_OK &&
      device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                          nullptr) == D3D_OK &&
      device->GetRenderTargetData(back, copy) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      const std::vector<DWORD> pixels = vorna_gl_test::GlLockedRows(locked, desc.Width, desc.Height);
      copy->UnlockRect();
      const LONG left = std::max<LONG>(v.left, 0), top = std::max<LONG>(v.top, 0);
      const LONG right = std::min<LONG>(v.right, static_cast<LONG>(desc.Width));
      const LONG bottom = std::min<LONG>(v.bottom, static_cast<LONG>(desc.Height));
      if (right > left && bottom > top) {
        picture.width = static_cast<int>(right - left);
        picture.height = static_cast<int>(bottom - top);
        for (LONG y = top; y < bottom; ++y) {
          for (LONG x = left; x < right; ++x) {
            const DWORD p = pixels[static_cast<std::size_t>(y) * desc.Width + static_cast<std::size_t>(x)];
            picture.bgra.push_back(static_cast<unsigned char>(p & 0xFF));
            picture.bgra.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
            picture.bgra.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
            picture.bgra.push_back(255);
          }
        }
      }
    }
  }
  if (copy != nullptr) copy->Release();
  if (back != nullptr) back->Release();
  return picture;
}

// The view's viewport of its swap chain's back buffer.
SGoldenPicture ReadViewPicture(CEditorView* view) { return ReadChainPicture(view->GetSwapChain(), view->Viewport()); }

// Makes the editor's device on OpenGL for one test (the session chose the
// recording device), its windows hidden and the records' screen small (under
// a display the back buffer takes the display's size); undone at the end.
class CGlEditorSession {
 public:
  CGlEditorSession() : width_(GetSystemMetrics(SM_CXSCREEN)), height_(GetSystemMetrics(SM_CYSCREEN)) {
    XxxSetHeadlessScreenSize(640, 480);
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
  }
  ~CGlEditorSession() {
    g_pCurrentEditTool = nullptr;
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(width_, height_);
  }
  CEditorSession session;

 private:
  int width_, height_;
};

TEST(EditorViewPicture, AGridBuildabilityAndAPlacementPreviewAtTheBorderMatchTheirReferencePicture) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  // (The picture is the view's viewport of the back buffer, wherever it is
  // centred.)
  CGlEditorSession gl;
  CPreviewTool tool;
  ASSERT_TRUE(gl.session.Start());
  ASSERT_EQ(EditorNewScenario(64, 64, 0, 0, 0), XXX_OK);
  ASSERT_NE(g_pActiveDocument, nullptr);
  CEditorView* view = g_pActiveDocument->GetView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetSwapChain(), nullptr);
  MoveWindow(view->GetWindow(), 0, 0, 256, 192, TRUE);
  view->SetStateFlags(view->StateFlags() | kViewActive);

  // A hill of two raised vertices near the left border: its slopes are
  // marked by the buildability overlay.
  CMap* map = view->GetMap();
  ASSERT_NE(map, nullptr);
  for (LONG y = 30; y <= 33; ++y)
    for (LONG x = 6; x <= 8; ++x) map->GetVertex(x, y)->fHeight = (x == 7 && (y == 31 || y == 32)) ? 1.2f : 0.4f;
  view->Settings().modeWord = kViewSquareMode;
  view->Settings().displayFlags = kViewShowGrid;
  view->Settings().buildabilityMode = 3;
  // The game camera (its angles, zoom and perspective as it starts) over
  // the map's left edge, its limits off so that the border shows.
  view->SetCameraMode(false, false);
  view->Camera().m_bLimitsEnabled = FALSE;
  view->Camera().SetGroundPosition(5.0f, 32.0f);
  view->UpdateViewport();

  // A placeable object type whose preview stands on the border column.
  for (WORD i = 3; i <= g_wEntityTypeCount && tool.type == 0; ++i) {
    const SEntityType* type = GetEditorPlayerEntityType(1, i);
    if (type != nullptr && type->cType == 3 && type->cTerrainIndex == 0 &&
        (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
      tool.type = i;
  }
  ASSERT_NE(tool.type, 0);
  tool.x = 1.0f;
  tool.z = 34.0f;
  g_pCurrentEditTool = &tool;

  // Two frames: the first makes the textures and programs on first use.
  ASSERT_EQ(view->Render(true), XXX_OK);
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_GT(tool.drawn, 0);
  EXPECT_FALSE(tool.allowed);  // at the border: red
  const SGoldenPicture picture = ReadViewPicture(view);
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 192);

  const std::string reference = VornaSourcePath("/editor/shell/tests/fixtures/EditorViewBorder.tga");
  if (const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE"); remake != nullptr && *remake == '1') {
    ASSERT_TRUE(GoldenWriteTga(reference, picture, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string why =
      GoldenCompare(picture, reference, std::string(VORNA_BUILD_DIR) + "/golden", "EditorViewBorder");
  EXPECT_TRUE(why.empty()) << why;
}

// The minimap's texture preview draws the terrain tool's texture into its
// own square through the device's shared context (the texture was made
// for the view's ground): the square shows the texture's colours where the
// cleared square is black.
TEST(EditorViewPicture, TheMinimapsTexturePreviewDrawsTheChosenTextureInItsOwnSquare) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  CGlEditorSession gl;
  CTerrainTexturingTool& texturing = TerrainTexturingTool();
  struct SRestore {
    int terrain;
    ~SRestore() {
      EditorMinimap().SetPreviewMode(0, false);
      TerrainTexturingTool().SetTerrainIndex(terrain);
    }
  } restore{texturing.TerrainIndex()};
  ASSERT_TRUE(gl.session.Start());
  ASSERT_EQ(EditorNewScenario(64, 64, 0, 0, 0), XXX_OK);
  ASSERT_NE(g_pActiveDocument, nullptr);
  CEditorView* view = g_pActiveDocument->GetView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Render(true), XXX_OK);
  CMinimapWnd& minimap = EditorMinimap();
  ASSERT_NE(minimap.PreviewSwapChain(), nullptr);
  const RECT square{0, 0, minimap.m_nSide, minimap.m_nSide};
  auto previewPixels = [&](int terrain) {
    texturing.SetTerrainIndex(terrain);
    minimap.SetPreviewMode(1, false);
    minimap.DrawPreview(true);
    return ReadChainPicture(minimap.PreviewSwapChain(), square);
  };
  // The share of pixels of the square that are not black, and the mean of
  // each channel.
  auto measure = [](const SGoldenPicture& picture, double mean[3]) {
    long lit = 0;
    double sum[3] = {0, 0, 0};
    const long count = static_cast<long>(picture.width) * picture.height;
    for (long i = 0; i < count; ++i) {
      const unsigned char* p = &picture.bgra[static_cast<std::size_t>(i) * 4];
      if (p[0] + p[1] + p[2] > 24) ++lit;
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
    }
    for (int c = 0; c < 3; ++c) mean[c] = count > 0 ? sum[c] / count : 0.0;
    return count > 0 ? static_cast<double>(lit) / count : 0.0;
  };
  double none[3], first[3], second[3];
  const SGoldenPicture empty = previewPixels(-1);
  ASSERT_EQ(empty.width, minimap.m_nSide);
  EXPECT_LT(measure(empty, none), 0.01);
  const SGoldenPicture one = previewPixels(0);
  ASSERT_EQ(one.width, minimap.m_nSide);
  EXPECT_GT(measure(one, first), 0.95);
  ASSERT_GE(TexturingTerrainTable().GetNumTerrains(), 2);
  const SGoldenPicture two = previewPixels(1);
  EXPECT_GT(measure(two, second), 0.95);
  // Two terrains, two pictures (the sample's grass and sand).
  double apart = 0.0;
  for (int c = 0; c < 3; ++c) apart += std::fabs(first[c] - second[c]);
  EXPECT_GT(apart, 30.0) << first[2] << "," << first[1] << "," << first[0] << " against " << second[2] << ","
                         << second[1] << "," << second[0];
}

}  // namespace
