// A small frame of the desktop programs under a display: a menu bar, a row
// of record-drawn tool buttons and an OpenGL view, on the screen as its
// reference picture (platform/wx/tests/fixtures/, made once and looked at;
// VORNA_EDITOR_GOLDEN_REMAKE=1 writes it again instead of comparing).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxGlCanvas.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr const char* kViewFrameClass = "DesktopViewFrame";
constexpr const char* kToolClass = "DesktopToolButton";
constexpr const char* kViewClass = "DesktopViewCanvas";

// A tool button drawn by the records: a face of its own colour (its
// identifier's) inside a raised edge.
LRESULT ToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT rect{};
    GetClientRect(window, &rect);
    const int id = GetDlgCtrlID(window);
    HBRUSH face = CreateSolidBrush(RGB(60 * id, 120, 255 - 50 * id));
    FillRect(dc, &rect, face);
    DeleteObject(face);
    DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The view: its frame, cleared to a dark green, presented whenever it is
// to be painted (as the device presents a view).
int g_ViewFrames = 0;
LRESULT ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    auto clearColor = reinterpret_cast<void (*)(float, float, float, float)>(dlsym(RTLD_DEFAULT, "glClearColor"));
    auto clear = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_DEFAULT, "glClear"));
    if (clearColor != nullptr && clear != nullptr && XxxWxGlMakeCurrent(window)) {
      clearColor(0.0f, 0.4f, 0.2f, 1.0f);
      clear(0x4000);
      if (XxxWxGlSwap(window)) ++g_ViewFrames;
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(DesktopViewFrameTest, AFrameWithAMenuBarToolButtonsAndAViewMatchesItsReferencePicture) {
  XXX_SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(XxxStartDesktop(0, nullptr));
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  cls.lpszClassName = kViewFrameClass;
  RegisterClassA(&cls);
  cls.lpfnWndProc = ToolProc;
  cls.lpszClassName = kToolClass;
  RegisterClassA(&cls);
  cls.lpfnWndProc = ViewProc;
  cls.lpszClassName = kViewClass;
  RegisterClassA(&cls);
  XxxMarkGlSurfaceClass(kViewClass, true);
  HWND frame = CreateWindowExA(0, kViewFrameClass, "Editor", WS_OVERLAPPEDWINDOW, 60, 60, 300, 220, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 1, "&Open");
  HMENU view = CreatePopupMenu();
  AppendMenuA(view, MF_STRING, 2, "&Grid");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
  SetMenu(frame, bar);
  for (int i = 0; i < 4; ++i) {
    CreateWindowExA(0, kToolClass, "", WS_CHILD | WS_VISIBLE, 4 + 28 * i, 4, 24, 24, frame,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(1 + i)), nullptr, nullptr);
  }
  HWND canvas = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE, 4, 32, 200, 100, frame, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(canvas, nullptr);
  g_ViewFrames = 0;
  ShowWindow(frame, SW_SHOW);
  // The canvas on the screen asks its record for a frame (WM_PAINT).
  for (int round = 0; round < 100 && g_ViewFrames == 0; ++round) XxxDesktopSettle(1);
  ASSERT_GT(g_ViewFrames, 0);
  XxxDesktopSettle(10);
  const int frames = g_ViewFrames;
  XxxDesktopSettle(10);
  EXPECT_LE(g_ViewFrames - frames, 1);  // (no frames asked for while nothing changes)
  const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-view-frame." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(frame, shot.c_str()));
  SGoldenPicture shown;
  ASSERT_TRUE(GoldenReadTga(shot, &shown));
  std::remove(shot.c_str());
  DestroyWindow(frame);
  DestroyMenu(bar);
  XxxMarkGlSurfaceClass(kViewClass, false);
  XxxDesktopSettle(2);
  XxxStopDesktop();
  ASSERT_GT(shown.height, 0);
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/platform/wx/tests/fixtures/DesktopViewFrame.tga";
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure =
      GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", "DesktopViewFrame");
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
