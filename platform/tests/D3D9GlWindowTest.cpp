#include <SDL.h>

#include "platform/tests/D3D9GlFixture.h"
#include "platform/win32/Win32WindowClass.h"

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

// The record's title is the window's: the one it had when the device came,
// and every later one, as UTF-8.
TEST_F(D3D9GlWindowTest, TheWindowShowsTheRecordsTitle) {
  m_device->Release();
  m_device = nullptr;
  ASSERT_TRUE(SetWindowTextW(m_window, u"V\u00f6rna"));
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
            D3D_OK);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(Shown()), "V\xC3\xB6rna");
  ASSERT_TRUE(SetWindowTextW(m_window, u"Gr\u00fc\u00dfe \u2713"));
  EXPECT_STREQ(SDL_GetWindowTitle(Shown()), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
}

// Reset resizes the target; the window keeps showing the record's client area.
TEST_F(D3D9GlWindowTest, ResetKeepsTheRecordsClientSize) {
  D3DPRESENT_PARAMETERS p = Windowed(32, 16);
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);
  ExpectSize(192, 173);
}

// WS_VISIBLE of the record, however it changes, shows or hides the window.
TEST_F(D3D9GlWindowTest, VisibilityFollowsTheRecord) {
  // The fixture's device was made while windows were kept hidden.
  m_device->Release();
  m_device = nullptr;
  XxxSetD3DWindowsHidden(false);
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
            D3D_OK);
  const auto shown = [&] { return (SDL_GetWindowFlags(Shown()) & SDL_WINDOW_SHOWN) != 0; };
  // The record was made without WS_VISIBLE.
  EXPECT_FALSE(shown());

  enum class EAction { Show, SetPos, SetStyle };
  struct SVisibilityCase {
    EAction action;
    int command;  // ShowWindow's command or SetWindowPos's flags
    bool visible;
    BOOL wasVisible;  // what ShowWindow answers
  };
  const SVisibilityCase cases[] = {
      {EAction::Show, SW_SHOWNORMAL, true, FALSE},
      {EAction::Show, SW_SHOW, true, TRUE},
      {EAction::Show, SW_HIDE, false, TRUE},
      {EAction::Show, SW_HIDE, false, FALSE},
      {EAction::Show, SW_SHOWNA, true, FALSE},
      {EAction::SetPos, SWP_HIDEWINDOW, false, FALSE},
      {EAction::SetPos, SWP_SHOWWINDOW, true, FALSE},
      {EAction::SetPos, 0, true, FALSE},
      {EAction::SetStyle, 0, false, FALSE},
      {EAction::SetStyle, static_cast<int>(WS_VISIBLE), true, FALSE},
  };
  int row = 0;
  for (const SVisibilityCase& c : cases) {
    switch (c.action) {
      case EAction::Show:
        EXPECT_EQ(ShowWindow(m_window, c.command), c.wasVisible) << "row " << row;
        break;
      case EAction::SetPos:
        ASSERT_TRUE(SetWindowPos(m_window, nullptr, 0, 0, 0, 0,
                                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | static_cast<UINT>(c.command)));
        break;
      case EAction::SetStyle:
        SetWindowLongA(m_window, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW | static_cast<DWORD>(c.command)));
        break;
    }
    EXPECT_EQ(shown(), c.visible) << "row " << row;
    EXPECT_EQ((static_cast<DWORD>(GetWindowLongA(m_window, GWL_STYLE)) & WS_VISIBLE) != 0, c.visible) << "row " << row;
    ++row;
  }
  // While the backend keeps windows hidden, a visible record shows nothing.
  XxxSetD3DWindowsHidden(true);
  ShowWindow(m_window, SW_HIDE);
  ShowWindow(m_window, SW_SHOWNORMAL);
  EXPECT_FALSE(shown());
  // A device made for a visible record shows its window at once.
  m_device->Release();
  m_device = nullptr;
  XxxSetD3DWindowsHidden(false);
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
            D3D_OK);
  EXPECT_TRUE(shown());
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The device window's events are its record's messages.
TEST_F(D3D9GlWindowTest, DeviceWindowEventsReachTheRecordAsMessages) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = XxxD3DDeviceWindowId(m_device);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = 7;
  e.button.y = 9;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, m_window);
  EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
  EXPECT_EQ(msg.lParam, 0x00090007);
  e.type = SDL_MOUSEBUTTONUP;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONUP);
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
