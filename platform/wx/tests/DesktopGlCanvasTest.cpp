// Records of a class marked as an OpenGL surface shown as wxGLCanvas
// windows under a display (Mesa's software renderer): two canvases share
// one context, each shows the frame drawn into it, and the user's clicks
// on a canvas reach its record.
#include "platform/wx/WxGlCanvas.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/glcanvas.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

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
