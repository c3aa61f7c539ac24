// Records of a class marked as an OpenGL surface shown as wxGLCanvas
// windows under a display (Mesa's software renderer): two canvases share
// one context, each shows the frame drawn into it, and the user's clicks
// on a canvas reach its record.
#include "platform/wx/WxGlCanvas.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/glcanvas.h>
#include <wx/uiaction.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/gl/D3D9GlHost.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxControls.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxScreen.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kGlViewClass = "DesktopGlView";
constexpr const char* kGlFrameClass = "DesktopGlFrame";
std::vector<std::string> g_GlClicks;

LRESULT GlViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    g_GlClicks.push_back(std::to_string(GetDlgCtrlID(window)) + " " + std::to_string(GET_X_LPARAM(lParam)) + " " +
                         std::to_string(GET_Y_LPARAM(lParam)));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// OpenGL's own calls, from the library the canvas loaded (the tests build
// with wx's headers only).
struct SGl {
  void (*clearColor)(float, float, float, float) = nullptr;
  void (*clear)(unsigned) = nullptr;
  void (*viewport)(int, int, int, int) = nullptr;
  void (*finish)() = nullptr;
  void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
  bool Load() {
    clearColor = reinterpret_cast<decltype(clearColor)>(dlsym(RTLD_DEFAULT, "glClearColor"));
    clear = reinterpret_cast<decltype(clear)>(dlsym(RTLD_DEFAULT, "glClear"));
    viewport = reinterpret_cast<decltype(viewport)>(dlsym(RTLD_DEFAULT, "glViewport"));
    finish = reinterpret_cast<decltype(finish)>(dlsym(RTLD_DEFAULT, "glFinish"));
    readPixels = reinterpret_cast<decltype(readPixels)>(dlsym(RTLD_DEFAULT, "glReadPixels"));
    return clearColor != nullptr && clear != nullptr && viewport != nullptr && finish != nullptr &&
           readPixels != nullptr;
  }
};
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kRgba = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;

TEST(DesktopGlCanvasKinds, OnlyAMarkedClassIsAnOpenGlSurface) {
  XxxSetDesktopHeadless(true);
  WNDCLASSA cls{};
  cls.lpfnWndProc = GlViewProc;
  cls.lpszClassName = kGlViewClass;
  RegisterClassA(&cls);
  HWND view = CreateWindowExA(0, kGlViewClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(XxxWxControlKindOf(view), EXxxWxControlKind::None);
  XxxMarkGlSurfaceClass("desktopglview", true);  // (any case)
  EXPECT_TRUE(XxxIsGlSurfaceWindow(view));
  EXPECT_EQ(XxxWxControlKindOf(view), EXxxWxControlKind::GlCanvas);
  XxxMarkGlSurfaceClass(kGlViewClass, false);
  EXPECT_FALSE(XxxIsGlSurfaceWindow(view));
  EXPECT_FALSE(XxxIsGlSurfaceWindow(nullptr));
  XxxMarkGlSurfaceClass(nullptr, true);  // (nothing)
  DestroyWindow(view);
  XxxSetDesktopHeadless(false);
}

// A device made while no canvas is on the screen draws its frames
// offscreen with the shared context (on a canvas of the presenter's own
// that is never shown), and reads them back.
TEST(DesktopGlDevice, ADeviceMadeBeforeAnyCanvasDrawsOffscreen) {
  XXX_SKIP_WITHOUT_DISPLAY();
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) GTEST_SKIP() << "the OpenGL backend is not in this build";
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = kGlFrameClass;
  RegisterClassA(&cls);
  HWND hidden = CreateWindowExA(0, kGlFrameClass, "", WS_POPUP, 0, 0, 64, 32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hidden, nullptr);
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p;
  std::memset(&p, 0, sizeof p);
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 32;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hidden, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  EXPECT_EQ(XxxWxGlContexts(), 1);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  DWORD pixel = 0;
  std::memcpy(&pixel, static_cast<const BYTE*>(locked.pBits) + 5 * locked.Pitch + 4 * 7, sizeof pixel);
  copy->UnlockRect();
  EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00336699u);
  copy->Release();
  back->Release();
  // A reset to another size makes the offscreen back buffer again.
  p.BackBufferWidth = 32;
  p.BackBufferHeight = 16;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF884422u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::memcpy(&pixel, static_cast<const BYTE*>(locked.pBits) + 15 * locked.Pitch + 4 * 31, sizeof pixel);
  copy->UnlockRect();
  EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00884422u);
  copy->Release();
  back->Release();
  device->Release();
  d3d->Release();
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  DestroyWindow(hidden);
  XxxDesktopSettle(2);
  XxxStopDesktop();
}

class DesktopGlCanvasTest : public testing::Test {
 protected:
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    WNDCLASSA cls{};
    cls.lpfnWndProc = GlViewProc;
    cls.lpszClassName = kGlViewClass;
    RegisterClassA(&cls);
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = kGlFrameClass;
    RegisterClassA(&cls);
    XxxMarkGlSurfaceClass(kGlViewClass, true);
    g_GlClicks.clear();
    m_hFrame = CreateWindowExA(0, kGlFrameClass, "Views", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 80, 340, 180,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_hFrame, nullptr);
    for (int i = 0; i < 2; ++i) {
      m_hViews[i] = CreateWindowExA(0, kGlViewClass, "", WS_CHILD | WS_VISIBLE, 10 + 170 * i, 10, 150, 150, m_hFrame,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(1 + i)), nullptr, nullptr);
      ASSERT_NE(m_hViews[i], nullptr);
    }
  }
  void TearDown() override {
    if (m_hFrame != nullptr) DestroyWindow(m_hFrame);
    XxxMarkGlSurfaceClass(kGlViewClass, false);
    XxxDesktopSettle(2);
    XxxStopDesktop();
  }

  bool CanvasesShown() const {
    for (HWND view : m_hViews) {
      wxWindow* canvas = XxxWxWidgetOf(view);
      if (canvas == nullptr || !canvas->IsShownOnScreen()) return false;
    }
    return true;
  }

  HWND m_hFrame = nullptr;
  HWND m_hViews[2] = {};
};

TEST_F(DesktopGlCanvasTest, TwoCanvasesShareOneContextAndEachShowsItsFrame) {
  for (HWND view : m_hViews) ASSERT_NE(dynamic_cast<wxGLCanvas*>(XxxWxWidgetOf(view)), nullptr);
  for (int round = 0; round < 100 && !CanvasesShown(); ++round) XxxDesktopSettle(1);
  ASSERT_TRUE(CanvasesShown());
  XxxDesktopSettle(5);
  SGl gl;
  ASSERT_TRUE(gl.Load());
  EXPECT_EQ(XxxWxGlContexts(), 0);
  const float colours[2][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  unsigned char drawn[2][4] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(XxxWxGlMakeCurrent(m_hViews[i]));
    gl.viewport(0, 0, 150, 150);
    gl.clearColor(colours[i][0], colours[i][1], colours[i][2], 1.0f);
    gl.clear(kColorBufferBit);
    gl.finish();
    gl.readPixels(75, 75, 1, 1, kRgba, kUnsignedByte, drawn[i]);
    ASSERT_TRUE(XxxWxGlSwap(m_hViews[i]));
  }
  EXPECT_EQ(XxxWxGlContexts(), 1);
  EXPECT_EQ(drawn[0][0], 255);
  EXPECT_EQ(drawn[0][2], 0);
  EXPECT_EQ(drawn[1][0], 0);
  EXPECT_EQ(drawn[1][2], 255);
  // On the screen: each canvas shows its own colour.
  XxxDesktopSettle(5);
  const DWORD wanted[2] = {0x00FF0000u, 0x000000FFu};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const wxPoint centre = XxxWxWidgetOf(m_hViews[i])->ClientToScreen(wxPoint(75, 75));
    std::vector<DWORD> pixels;
    ASSERT_TRUE(XxxWxReadScreen(centre.x, centre.y, 1, 1, &pixels));
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, wanted[i]);
  }
  // Without a canvas (the frame itself) nothing is made current.
  EXPECT_FALSE(XxxWxGlMakeCurrent(m_hFrame));
  EXPECT_FALSE(XxxWxGlSwap(m_hFrame));
}

// The engine's way of showing its views: one OpenGL device whose own back
// buffer is a hidden screen-sized target, and an additional swap chain of
// the screen's size for each view, its frame drawn in the middle and that
// rectangle presented into the view's canvas.
TEST_F(DesktopGlCanvasTest, OneDevicePresentsTwoSwapChainsIntoTheirCanvases) {
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) GTEST_SKIP() << "the OpenGL backend is not in this build";
  ASSERT_NE(XxxGetGlHost(), nullptr);
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  constexpr UINT kScreenWidth = 1280, kScreenHeight = 1024, kView = 150;
  D3DPRESENT_PARAMETERS p;
  std::memset(&p, 0, sizeof p);
  p.BackBufferWidth = kScreenWidth;
  p.BackBufferHeight = kScreenHeight;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  // (Made before the canvases are on the screen: the device draws offscreen
  // with the shared context meanwhile.)
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hFrame, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  EXPECT_EQ(XxxWxGlContexts(), 1);
  IDirect3DSwapChain9* chains[2] = {};
  for (int i = 0; i < 2; ++i) {
    D3DPRESENT_PARAMETERS chain = p;
    chain.hDeviceWindow = m_hViews[i];
    chain.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&chain, &chains[i]), D3D_OK);
  }
  for (int round = 0; round < 100 && !CanvasesShown(); ++round) XxxDesktopSettle(1);
  ASSERT_TRUE(CanvasesShown());
  XxxDesktopSettle(5);
  // The device's own frame: drawn and presented, shown nowhere.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const D3DCOLOR colours[2] = {0xFFFF0000u, 0xFF0000FFu};
  const LONG left = (kScreenWidth - kView) / 2, top = (kScreenHeight - kView) / 2;
  const RECT source{left, top, left + static_cast<LONG>(kView), top + static_cast<LONG>(kView)};
  const auto presentViews = [&]() {
    for (int i = 0; i < 2; ++i) {
      IDirect3DSurface9* back = nullptr;
      ASSERT_EQ(chains[i]->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
      ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
      back->Release();
      // Green around the view's rectangle: a canvas showing more than its
      // source rectangle would show it at its edges.
      ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
      const D3DRECT middle{source.left, source.top, source.right, source.bottom};
      ASSERT_EQ(device->Clear(1, &middle, D3DCLEAR_TARGET, colours[i], 1.0f, 0), D3D_OK);
      const RECT whole{0, 0, static_cast<LONG>(kView), static_cast<LONG>(kView)};
      EXPECT_EQ(chains[i]->Present(&source, &whole, nullptr, nullptr, 0), D3D_OK);
    }
  };
  // (The frame's client area ends a little above the canvases' last rows.)
  const wxPoint places[] = {wxPoint(75, 75), wxPoint(1, 1), wxPoint(148, 130), wxPoint(1, 130)};
  const DWORD wanted[2] = {0x00FF0000u, 0x000000FFu};
  const auto shown = [&](int view, const wxPoint& at) {
    const wxPoint screen = XxxWxWidgetOf(m_hViews[view])->ClientToScreen(at);
    std::vector<DWORD> pixels;
    return XxxWxReadScreen(screen.x, screen.y, 1, 1, &pixels) ? pixels[0] & 0x00FFFFFFu : 0xFFFFFFFFu;
  };
  const auto allShown = [&]() {
    for (int i = 0; i < 2; ++i) {
      for (const wxPoint& at : places) {
        if (shown(i, at) != wanted[i]) return false;
      }
    }
    return true;
  };
  // A canvas the toolkit maps or uncovers after a frame was presented asks
  // for another (as a view presents again on WM_PAINT).
  for (int round = 0; round < 20; ++round) {
    presentViews();
    XxxDesktopSettle(3);
    if (allShown()) break;
  }
  EXPECT_EQ(XxxWxGlContexts(), 1);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    for (const wxPoint& at : places) {
      SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
      EXPECT_EQ(shown(i, at), wanted[i]);
    }
  }
  // The presenter's stop removes it as the devices' host; a device that
  // outlives it draws nowhere and goes quietly.
  XxxStopDesktop();
  EXPECT_EQ(XxxGetGlHost(), nullptr);
  EXPECT_EQ(chains[0]->Present(&source, nullptr, nullptr, nullptr, 0), D3D_OK);
  for (IDirect3DSwapChain9* chain : chains) chain->Release();
  device->Release();
  d3d->Release();
  XxxSetD3DBackend(EXxxD3DBackend::Null);
}

TEST_F(DesktopGlCanvasTest, AClickOnACanvasReachesItsRecord) {
  for (int round = 0; round < 100 && !CanvasesShown(); ++round) XxxDesktopSettle(1);
  ASSERT_TRUE(CanvasesShown());
  XxxDesktopSettle(5);
  ASSERT_TRUE(XxxDesktopClick(m_hViews[1], 40, 30));
  EXPECT_EQ(g_GlClicks, std::vector<std::string>{"2 40 30"});
  // A canvas follows its record's place.
  SetWindowPos(m_hViews[1], nullptr, 190, 20, 120, 100, SWP_NOZORDER);
  EXPECT_EQ(XxxWxWidgetOf(m_hViews[1])->GetRect(), wxRect(190, 20, 120, 100));
}

}  // namespace
