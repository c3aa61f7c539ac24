#include <SDL.h>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

// The fixture's device window is a record of 200 x 200 at (0, 0) with an
// overlapped style: a client area of 192 x 173 at (4, 23).
class D3D9GlWindowTest : public D3D9GlTest {
 protected:
  SDL_Window* Shown() const { return SDL_GetWindowFromID(XxxD3DDeviceWindowId(m_device)); }

  void ExpectSize(int width, int height) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(Shown(), &w, &h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }

  bool Bordered() const { return (SDL_GetWindowFlags(Shown()) & SDL_WINDOW_BORDERLESS) == 0; }
};

TEST_F(D3D9GlWindowTest, DeviceWindowShowsItsRecordsClientAreaAndStyle) {
  ASSERT_NE(Shown(), nullptr);
  EXPECT_TRUE(Bordered());
  ExpectSize(192, 173);

  struct SStyleCase {
    DWORD style;
    bool bordered;
    int width, height;  // client area of a 120 x 90 window
  };
  const SStyleCase cases[] = {
      {WS_POPUP, false, 120, 90},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, true, 114, 65},
      {WS_POPUP | WS_THICKFRAME, true, 112, 82},
      {WS_OVERLAPPEDWINDOW, true, 112, 63},
  };
  for (const SStyleCase& c : cases) {
    SetWindowLongA(m_window, GWL_STYLE, static_cast<LONG>(c.style));
    EXPECT_EQ(Bordered(), c.bordered) << std::hex << c.style;
    ASSERT_TRUE(SetWindowPos(m_window, nullptr, 100, 60, 120, 90, SWP_NOZORDER));
    ExpectSize(c.width, c.height);
  }
  // Frames are still drawn into the back buffer's own target.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(LockedBackBuffer(64, 32).at(31 * 64 + 63), 0x204060u);
}

TEST_F(D3D9GlWindowTest, WindowIsPlacedAtItsRecordsClientOrigin) {
  SetWindowLongA(m_window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  ASSERT_TRUE(SetWindowPos(m_window, nullptr, 150, 70, 96, 64, SWP_NOZORDER));
  int x = 0, y = 0;
  SDL_GetWindowPosition(Shown(), &x, &y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 70);
  // A move alone keeps the size.
  ASSERT_TRUE(SetWindowPos(m_window, nullptr, 40, 30, 0, 0, SWP_NOZORDER | SWP_NOSIZE));
  SDL_GetWindowPosition(Shown(), &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  ExpectSize(96, 64);
}

// Reset resizes the target; the window keeps showing the record's client area.
TEST_F(D3D9GlWindowTest, ResetKeepsTheRecordsClientSize) {
  D3DPRESENT_PARAMETERS p = Windowed(32, 16);
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);
  ExpectSize(192, 173);
}

TEST_F(D3D9GlWindowTest, ScreenSizeIsTheDesktopsAndReleasedDeviceStopsFollowing) {
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.h);
  const Uint32 id = XxxD3DDeviceWindowId(m_device);
  m_device->Release();
  m_device = nullptr;
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
  // The record lives on without its SDL window.
  EXPECT_TRUE(SetWindowPos(m_window, nullptr, 10, 10, 50, 50, SWP_NOZORDER));
  EXPECT_EQ(SetWindowLongA(m_window, GWL_STYLE, static_cast<LONG>(WS_POPUP)), static_cast<LONG>(WS_OVERLAPPEDWINDOW));
}

}  // namespace
