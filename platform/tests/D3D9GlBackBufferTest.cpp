// The OpenGL backend's back buffer drawn straight into the window (rows
// stored bottom first) against the same back buffer kept offscreen (top row
// first): clears of odd rectangles, viewports, winding, depth, read-backs,
// render-target passes in between, Present and what the back buffer holds
// after it.
#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/gl/D3D9Gl.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

constexpr D3DCOLOR kBackBufferDark = 0xFF102030u;

struct SBackBufferVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};
constexpr DWORD kBackBufferFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The fixture's device again, in a borderless window of the back buffer's
// size (so that the window can hold the back buffer), drawing its back
// buffer in the window or offscreen.
class D3D9GlWindowSizedTest : public D3D9GlTest {
 protected:
  void SetUp() override {
    D3D9GlTest::SetUp();
    if (m_device == nullptr) return;
    RemakeDevice(true);
  }

  void TearDown() override {
    D3D9GlTest::TearDown();
    XxxGlSetWindowDrawing(true);
  }

  void RemakeDevice(bool window, UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) {
    if (m_device != nullptr) m_device->Release();
    m_device = nullptr;
    if (m_window != nullptr) DestroyWindow(m_window);
    m_window = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 64, 32},
                                       vorna_gl_test::IgnoreGlWindowMessages);
    ASSERT_NE(m_window, nullptr);
    XxxGlSetWindowDrawing(window);
    D3DPRESENT_PARAMETERS p = Windowed(64, 32);
    p.PresentationInterval = interval;
    const HRESULT made =
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device);
    XxxGlSetWindowDrawing(true);
    ASSERT_EQ(made, D3D_OK);
    ASSERT_EQ(XxxGlBackBufferInWindow(m_device), window);
  }
};

// The same on the path the parameter names (true: the window).
class D3D9GlBackBufferTest : public D3D9GlWindowSizedTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    D3D9GlTest::SetUp();
    if (m_device == nullptr) return;
    RemakeDevice(GetParam());
  }

  // Two triangles in clip space (identity transforms): the left one runs
  // clockwise on the screen, the right one counter-clockwise.
  void DrawWoundTriangles() {
    const SBackBufferVertex triangles[6] = {
        {-1.0f, -1.0f, 0.5f, 0xFF00FF00u}, {-1.0f, 1.0f, 0.5f, 0xFF00FF00u}, {0.0f, 1.0f, 0.5f, 0xFF00FF00u},
        {0.1f, -1.0f, 0.5f, 0xFF0000FFu},  {1.0f, -1.0f, 0.5f, 0xFF0000FFu}, {1.0f, 1.0f, 0.5f, 0xFF0000FFu},
    };
    ASSERT_EQ(m_device->SetFVF(kBackBufferFvf), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(SBackBufferVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
  }

  // A frame of everything that turns over with the rows: a clear of the
  // whole, one of an odd rectangle, culled triangles in an odd viewport,
  // and quads behind one another in the automatic depth buffer.
  void DrawScene() {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
    const D3DRECT odd{3, 5, 17, 12};
    ASSERT_EQ(m_device->Clear(1, &odd, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    const D3DVIEWPORT9 viewport{33, 3, 27, 21, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    DrawWoundTriangles();
    const D3DVIEWPORT9 whole{0, 0, 64, 32, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&whole), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    DrawRhwRectangle(2, 20, 20, 30, 0xFFFFFF00u, 0.25f);
    DrawRhwRectangle(10, 22, 28, 31, 0xFF00FFFFu, 0.75f);
  }
};

// The scene's pixels where the rows turn over: the odd clear, the viewport's
// corner, the kept and the culled triangle, the nearer quad in front.
TEST_P(D3D9GlBackBufferTest, TheSceneLandsWhereDirect3DPutsIt) {
  DrawScene();
  const std::vector<DWORD> pixels = CopiedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  const auto at = [&pixels](UINT x, UINT y) { return pixels[y * 64 + x]; };
  EXPECT_EQ(at(3, 5), 0xFF0000u);
  EXPECT_EQ(at(16, 11), 0xFF0000u);
  EXPECT_EQ(at(2, 5), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(3, 4), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(17, 11), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(16, 12), kBackBufferDark & 0xFFFFFFu);
  // The clockwise triangle fills the viewport's left half from its top row
  // to its bottom row; the counter-clockwise one is culled.
  EXPECT_EQ(at(33, 3), 0x00FF00u);
  EXPECT_EQ(at(33, 23), 0x00FF00u);
  EXPECT_EQ(at(32, 3), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(33, 2), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(33, 24), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(58, 22), kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(at(2, 20), 0xFFFF00u);
  EXPECT_EQ(at(19, 29), 0xFFFF00u);
  EXPECT_EQ(at(20, 29), 0x00FFFFu);
  EXPECT_EQ(at(27, 30), 0x00FFFFu);
  EXPECT_EQ(at(10, 30), 0x00FFFFu);
  EXPECT_EQ(LockedBackBuffer(64, 32), pixels);
}

// With the COPY swap effect the back buffer holds after Present what it held
// before: read back, locked, presented twice, and under a later clear of an
// odd rectangle.
TEST_P(D3D9GlBackBufferTest, PresentKeepsTheBackBufferOfTheCopySwapEffect) {
  DrawScene();
  const std::vector<DWORD> before = CopiedBackBuffer(64, 32);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(CopiedBackBuffer(64, 32), before);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(LockedBackBuffer(64, 32), before);
  EXPECT_EQ(XxxGlBackBufferInWindow(m_device), GetParam());

  const D3DRECT odd{41, 7, 50, 30};
  ASSERT_EQ(m_device->Clear(1, &odd, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
  std::vector<DWORD> expected = before;
  for (UINT y = 7; y < 30; ++y) {
    for (UINT x = 41; x < 50; ++x) expected[y * 64 + x] = 0x808080u;
  }
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  // A draw after Present lands on what was there.
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(60, 0, 64, 2, 0xFFFFFFFFu);
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 60; x < 64; ++x) expected[y * 64 + x] = 0xFFFFFFu;
  }
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
}

// Pixels written through a lock of the back buffer are what the next read
// sees, before and after Present, and draws land on them.
TEST_P(D3D9GlBackBufferTest, ALockedBackBufferTakesItsPixels) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackBufferDark, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  std::vector<DWORD> expected(64u * 32u);
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 64; ++x) {
      const DWORD value = (x * 4u) << 16 | (y * 8u) << 8 | ((x + y) & 1u ? 0xFFu : 0u);
      std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch + x * 4, &value, 4);
      expected[y * 64 + x] = value;
    }
  }
  ASSERT_EQ(back->UnlockRect(), D3D_OK);
  back->Release();
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(0, 31, 3, 32, 0xFFFFFFFFu);
  for (UINT x = 0; x < 3; ++x) expected[31 * 64 + x] = 0xFFFFFFu;
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
}

// A render-target texture drawn with the automatic depth buffer between two
// back-buffer passes sees the depth the first pass left, row for row, and
// the second pass sees the depth the texture's pass left.
TEST_P(D3D9GlBackBufferTest, ARenderTargetPassSharesTheAutomaticDepthBuffer) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(
      m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
      D3D_OK);
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 8, 8, 0xFFFF0000u, 0.25f);

  ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 16, 16, 0xFF00FF00u, 0.5f);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(level, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const std::vector<DWORD> texels = vorna_gl_test::GlLockedRows(locked, 16, 16);
  copy->UnlockRect();
  copy->Release();
  EXPECT_EQ(texels[0], 0x0000FFu);
  EXPECT_EQ(texels[7 * 16 + 7], 0x0000FFu);
  EXPECT_EQ(texels[8 * 16 + 0], 0x00FF00u);
  EXPECT_EQ(texels[0 * 16 + 8], 0x00FF00u);
  EXPECT_EQ(texels[15 * 16 + 15], 0x00FF00u);

  ASSERT_EQ(m_device->SetRenderTarget(0, back), D3D_OK);
  DrawRhwRectangle(0, 0, 20, 20, 0xFFFFFFFFu, 0.4f);
  const std::vector<DWORD> pixels = CopiedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[7 * 64 + 7], 0xFF0000u);
  EXPECT_EQ(pixels[8 * 64 + 0], 0xFFFFFFu);
  EXPECT_EQ(pixels[0 * 64 + 8], 0xFFFFFFu);
  EXPECT_EQ(pixels[19 * 64 + 19], 0xFFFFFFu);
  EXPECT_EQ(pixels[20 * 64 + 20], kBackBufferDark & 0xFFFFFFu);
  EXPECT_EQ(XxxGlBackBufferInWindow(m_device), GetParam());
  level->Release();
  back->Release();
  texture->Release();
}

// While the back buffer is not drawn, its clears, draws and presents
// change nothing of it, and a render-target pass still draws its texture;
// drawn again, the same scene gives the same pixels.
TEST_P(D3D9GlBackBufferTest, AnUndrawnBackBufferKeepsItsPixelsWhileRenderTargetsDraw) {
  struct SDrawnAgain {
    ~SDrawnAgain() { XxxSetD3DBackBufferDrawn(true); }
  } drawnAgain;
  DWORD depthTest = 0;
  ASSERT_EQ(m_device->GetRenderState(D3DRS_ZENABLE, &depthTest), D3D_OK);
  DrawScene();
  const std::vector<DWORD> before = CopiedBackBuffer(64, 32);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  XxxSetD3DBackBufferDrawn(false);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 64, 32, 0xFFFFFFFFu);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(
      m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
      D3D_OK);
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTarget(0, &back), D3D_OK);
  ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 8, 16, 0xFF00FF00u);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(level, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const std::vector<DWORD> texels = vorna_gl_test::GlLockedRows(locked, 16, 16);
  copy->UnlockRect();
  copy->Release();
  EXPECT_EQ(texels[0], 0x00FF00u);
  EXPECT_EQ(texels[15 * 16 + 7], 0x00FF00u);
  EXPECT_EQ(texels[8], 0x0000FFu);
  EXPECT_EQ(texels[15 * 16 + 15], 0x0000FFu);
  ASSERT_EQ(m_device->SetRenderTarget(0, back), D3D_OK);
  level->Release();
  back->Release();
  texture->Release();
  DrawRhwRectangle(0, 0, 32, 32, 0xFFFF0000u);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  XxxSetD3DBackBufferDrawn(true);
  EXPECT_EQ(CopiedBackBuffer(64, 32), before);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, depthTest), D3D_OK);
  DrawScene();
  EXPECT_EQ(CopiedBackBuffer(64, 32), before);
  EXPECT_EQ(XxxGlBackBufferInWindow(m_device), GetParam());
}

INSTANTIATE_TEST_SUITE_P(WindowAndOffscreen, D3D9GlBackBufferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Window" : "Offscreen");
                         });

// The scene drawn in the window and offscreen gives the same pixels.
TEST_F(D3D9GlWindowSizedTest, TheWindowAndTheOffscreenBackBufferDrawAlike) {
  ASSERT_TRUE(XxxGlBackBufferInWindow(m_device));
  const auto scene = [this] {
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
    const D3DRECT odd{5, 1, 29, 19};
    EXPECT_EQ(m_device->Clear(1, &odd, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
    const SBackBufferVertex fan[4] = {{-0.9f, -0.7f, 0.3f, 0xFFFF0000u},
                                      {-0.2f, 0.95f, 0.6f, 0xFF00FF00u},
                                      {0.85f, 0.4f, 0.2f, 0xFF0000FFu},
                                      {0.5f, -0.9f, 0.9f, 0xFFFFFFFFu}};
    const D3DVIEWPORT9 viewport{7, 2, 51, 27, 0.0f, 1.0f};
    EXPECT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    EXPECT_EQ(m_device->SetFVF(kBackBufferFvf), D3D_OK);
    EXPECT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    EXPECT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(SBackBufferVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    return CopiedBackBuffer(64, 32);
  };
  const std::vector<DWORD> window = scene();
  RemakeDevice(false);
  const std::vector<DWORD> offscreen = scene();
  ASSERT_EQ(window.size(), 64u * 32u);
  EXPECT_EQ(window, offscreen);
}

// The frame the keeping tests present: a dark clear and a red corner.
std::vector<DWORD> BackBufferKeptFrame() {
  std::vector<DWORD> frame(64u * 32u, kBackBufferDark & 0xFFFFFFu);
  for (UINT y = 0; y < 3; ++y) {
    for (UINT x = 0; x < 5; ++x) frame[y * 64 + x] = 0xFF0000u;
  }
  return frame;
}

// Presented at once, a COPY back buffer in the window is copied to the
// screen and stays: nothing is read into memory at Present or put back
// after it, and a read or a draw after Present without a clear finds the
// frame presented.
TEST_F(D3D9GlWindowSizedTest, AnImmediateCopyPresentKeepsTheWindowWithoutACopyInMemory) {
  ASSERT_TRUE(XxxGlBackBufferInWindow(m_device));
  if (!XxxGlPresentsByCopy(m_device)) GTEST_SKIP() << "this display's GL cannot copy a back buffer to its window";
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(0, 0, 5, 3, 0xFFFF0000u);
  std::vector<DWORD> expected = BackBufferKeptFrame();
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  DrawRhwRectangle(60, 30, 64, 32, 0xFF00FF00u);
  for (UINT y = 30; y < 32; ++y) {
    for (UINT x = 60; x < 64; ++x) expected[y * 64 + x] = 0x00FF00u;
  }
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  EXPECT_TRUE(XxxGlBackBufferInWindow(m_device));
  const SXxxGlWindowKeeping keeping = XxxGlWindowKeeping(m_device);
  EXPECT_EQ(keeping.uSaves, 0u);
  EXPECT_EQ(keeping.uRestores, 0u);
}

// Presented on the vertical blank, a COPY back buffer in the window is
// swapped: each Present keeps a copy, which a read after Present without a
// clear sees and a draw without a clear puts back first; a frame that
// starts with a colour clear of the whole back buffer needs no copy back.
TEST_F(D3D9GlWindowSizedTest, ASwappedCopyBackBufferComesBackOnlyWhenNotClearedFirst) {
  RemakeDevice(true, D3DPRESENT_INTERVAL_ONE);
  EXPECT_FALSE(XxxGlPresentsByCopy(m_device));
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(0, 0, 5, 3, 0xFFFF0000u);
  std::vector<DWORD> expected = BackBufferKeptFrame();
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(XxxGlWindowKeeping(m_device).uSaves, 1u);
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  EXPECT_EQ(XxxGlWindowKeeping(m_device).uRestores, 0u);
  DrawRhwRectangle(60, 30, 64, 32, 0xFF00FF00u);
  for (UINT y = 30; y < 32; ++y) {
    for (UINT x = 60; x < 64; ++x) expected[y * 64 + x] = 0x00FF00u;
  }
  EXPECT_EQ(CopiedBackBuffer(64, 32), expected);
  EXPECT_EQ(XxxGlWindowKeeping(m_device).uRestores, 1u);

  // The next frame starts with a clear of the whole back buffer.
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackBufferDark, 1.0f, 0), D3D_OK);
  DrawRhwRectangle(0, 0, 5, 3, 0xFFFF0000u);
  EXPECT_EQ(CopiedBackBuffer(64, 32), BackBufferKeptFrame());
  const SXxxGlWindowKeeping keeping = XxxGlWindowKeeping(m_device);
  EXPECT_EQ(keeping.uSaves, 2u);
  EXPECT_EQ(keeping.uRestores, 1u);
  EXPECT_TRUE(XxxGlBackBufferInWindow(m_device));
}

// A back buffer drawn with a depth surface of its own leaves the window
// with what it holds, and stays out of it after Present.
TEST_F(D3D9GlWindowSizedTest, ABackBufferWithItsOwnDepthSurfaceLeavesTheWindow) {
  ASSERT_TRUE(XxxGlBackBufferInWindow(m_device));
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackBufferDark, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  DrawRhwRectangle(0, 0, 5, 3, 0xFFFF0000u);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(m_device->CreateDepthStencilSurface(64, 32, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
  DrawRhwRectangle(59, 29, 64, 32, 0xFF00FF00u);
  EXPECT_FALSE(XxxGlBackBufferInWindow(m_device));
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(XxxGlBackBufferInWindow(m_device));
  const std::vector<DWORD> pixels = CopiedBackBuffer(64, 32);
  ASSERT_EQ(pixels.size(), 64u * 32u);
  EXPECT_EQ(pixels[0], 0xFF0000u);
  EXPECT_EQ(pixels[2 * 64 + 4], 0xFF0000u);
  EXPECT_EQ(pixels[31 * 64 + 63], 0x00FF00u);
  EXPECT_EQ(pixels[29 * 64 + 59], 0x00FF00u);
  EXPECT_EQ(pixels[16 * 64 + 32], kBackBufferDark & 0xFFFFFFu);
  depth->Release();
}

// A gamma ramp is drawn from the backend's own target: Present moves the
// back buffer out of the window, with what it holds, and back once the
// ramp is the identity again.
TEST_F(D3D9GlWindowSizedTest, AGammaRampTakesTheBackBufferOutOfTheWindowUntilItGoes) {
  ASSERT_TRUE(XxxGlBackBufferInWindow(m_device));
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackBufferDark, 1.0f, 0), D3D_OK);
  const D3DRECT odd{9, 13, 21, 31};
  ASSERT_EQ(m_device->Clear(1, &odd, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0), D3D_OK);
  const std::vector<DWORD> before = CopiedBackBuffer(64, 32);
  D3DGAMMARAMP ramp{};
  for (UINT i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(65535 - i * 257);
  m_device->SetGammaRamp(0, 0, &ramp);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_FALSE(XxxGlBackBufferInWindow(m_device));
  EXPECT_EQ(CopiedBackBuffer(64, 32), before);
  for (UINT i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 257);
  m_device->SetGammaRamp(0, 0, &ramp);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(XxxGlBackBufferInWindow(m_device));
  EXPECT_EQ(CopiedBackBuffer(64, 32), before);
}

}  // namespace
