#include <SDL.h>

#include "platform/tests/D3D9GlFixture.h"

namespace {

using vorna_gl_test::D3D9GlTest;

// A full-screen device at the desktop size beside the fixture's windowed one.
class D3D9GlLostTest : public D3D9GlTest {
 protected:
  void SetUp() override {
    D3D9GlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    m_full = Windowed(desktop.Width, desktop.Height);
    m_full.Windowed = FALSE;
    m_full.SwapEffect = D3DSWAPEFFECT_FLIP;
    m_full.FullScreen_RefreshRateInHz = desktop.RefreshRate;
    m_fullWindow =
        XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 64, 64}, vorna_gl_test::IgnoreGlWindowMessages);
    ASSERT_NE(m_fullWindow, nullptr);
    D3DPRESENT_PARAMETERS p = m_full;
    ASSERT_EQ(
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_fullWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_fullDevice),
        D3D_OK);
    ASSERT_NE(XxxD3DDeviceWindowId(m_fullDevice), 0u);
    // Whatever the display server said about the new window is seen first.
    SDL_PumpEvents();
    Send(m_fullDevice, SDL_WINDOWEVENT_FOCUS_GAINED);
    Send(m_fullDevice, SDL_WINDOWEVENT_RESTORED);
    if (m_fullDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
      D3DPRESENT_PARAMETERS again = m_full;
      ASSERT_EQ(m_fullDevice->Reset(&again), D3D_OK);
    }
    ASSERT_EQ(m_fullDevice->TestCooperativeLevel(), D3D_OK);
  }

  void TearDown() override {
    if (m_fullDevice != nullptr) m_fullDevice->Release();
    if (m_fullWindow != nullptr) DestroyWindow(m_fullWindow);
    D3D9GlTest::TearDown();
  }

  static void SendTo(Uint32 windowId, Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  static void Send(IDirect3DDevice9* device, Uint8 what) { SendTo(XxxD3DDeviceWindowId(device), what); }

  HRESULT PresentFull() { return m_fullDevice->Present(nullptr, nullptr, nullptr, nullptr); }

  D3DPRESENT_PARAMETERS m_full{};
  HWND m_fullWindow = nullptr;
  IDirect3DDevice9* m_fullDevice = nullptr;
};

struct SLossCase {
  const char* name;
  Uint8 away[2];   // events that take the window away (0: none)
  Uint8 back[2];   // events that bring it back, in order
};

const SLossCase kLossCases[] = {
    {"minimised then restored", {SDL_WINDOWEVENT_MINIMIZED, 0}, {SDL_WINDOWEVENT_RESTORED, 0}},
    {"minimised then maximised", {SDL_WINDOWEVENT_MINIMIZED, 0}, {SDL_WINDOWEVENT_MAXIMIZED, 0}},
    {"focus lost then gained", {SDL_WINDOWEVENT_FOCUS_LOST, 0}, {SDL_WINDOWEVENT_FOCUS_GAINED, 0}},
    {"both, focus back first",
     {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST},
     {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED}},
    {"both, restored first",
     {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED},
     {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}},
};

// Lost while the window is away (every return), not reset once it is back
// (Present still reports lost), usable again after a Reset.
TEST_F(D3D9GlLostTest, FullScreenDeviceIsLostWhileItsWindowIsAwayAndNeedsReset) {
  for (const SLossCase& c : kLossCases) {
    SCOPED_TRACE(c.name);
    for (const Uint8 what : c.away) {
      if (what != 0) Send(m_fullDevice, what);
    }
    EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(PresentFull(), D3DERR_DEVICELOST);
    // The device's own swap chain presents as the device does.
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(m_fullDevice->GetSwapChain(0, &chain), D3D_OK);
    EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_DEVICELOST);
    chain->Release();
    D3DPRESENT_PARAMETERS p = m_full;
    EXPECT_EQ(m_fullDevice->Reset(&p), D3DERR_DEVICELOST);
    // Only the last event that brings it back ends the loss.
    const Uint8 last = c.back[1] != 0 ? c.back[1] : c.back[0];
    if (c.back[1] != 0) {
      Send(m_fullDevice, c.back[0]);
      EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    }
    Send(m_fullDevice, last);
    EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(PresentFull(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    p = m_full;
    ASSERT_EQ(m_fullDevice->Reset(&p), D3D_OK);
    EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(PresentFull(), D3D_OK);
  }
}

// The frame drawn after the reset reads back as drawn.
TEST_F(D3D9GlLostTest, DeviceDrawsAgainAfterTheReset) {
  Send(m_fullDevice, SDL_WINDOWEVENT_MINIMIZED);
  Send(m_fullDevice, SDL_WINDOWEVENT_RESTORED);
  D3DPRESENT_PARAMETERS p = m_full;
  ASSERT_EQ(m_fullDevice->Reset(&p), D3D_OK);
  const D3DRECT rect{2, 3, 6, 5};
  ASSERT_EQ(m_fullDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_fullDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF406080u, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(m_fullDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto pixel = [&locked](int x, int y) {
    DWORD value;
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    return value & 0x00FFFFFFu;
  };
  EXPECT_EQ(pixel(2, 3), 0x406080u);
  EXPECT_EQ(pixel(5, 4), 0x406080u);
  EXPECT_EQ(pixel(6, 4), 0u);
  EXPECT_EQ(pixel(2, 5), 0u);
  back->UnlockRect();
  back->Release();
}

// A windowed device keeps its frame; events of other windows change nothing.
TEST_F(D3D9GlLostTest, WindowedDeviceAndOtherWindowsEventsDoNotLose) {
  for (const Uint8 what : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST}) {
    Send(m_device, what);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  const Uint32 other = XxxD3DDeviceWindowId(m_fullDevice) + 1000;
  SendTo(other, SDL_WINDOWEVENT_MINIMIZED);
  SendTo(other, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(PresentFull(), D3D_OK);
  // The windowed device's own window being away counts only for itself.
  EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3D_OK);
  Send(m_device, SDL_WINDOWEVENT_RESTORED);
  Send(m_device, SDL_WINDOWEVENT_FOCUS_GAINED);
}

// A lost full-screen device reset into a window once it is back stays
// usable when that window is minimised later.
TEST_F(D3D9GlLostTest, ResetIntoAWindowEndsFullScreenLoss) {
  Send(m_fullDevice, SDL_WINDOWEVENT_FOCUS_LOST);
  Send(m_fullDevice, SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(m_fullDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  ASSERT_EQ(m_fullDevice->Reset(&p), D3D_OK);
  Send(m_fullDevice, SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(m_fullDevice->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(PresentFull(), D3D_OK);
}

}  // namespace
