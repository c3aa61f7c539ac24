/*
 * Takes the device through creation, mode changes, resets, frames and shutdown on the recording
 * Direct3D backend, then checks result codes, state and recorded calls. Tests shape the card or
 * queue failures before the call under test, because the backend answers from those settings.
 * Where a test makes several devices, it shuts down, deletes and nulls m_pDevice between rounds,
 * since the fixture's TearDown frees whatever that pointer still holds. The tests at the end check
 * error mapping, format tables and string copying without a device.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "engine/device/tests/W3DeviceFixture.h"

namespace {

using W3DeviceTest = W3DeviceFixture;

// A device resource that writes its calls into a shared log.
class CLoggingResource : public CW3DeviceResource {
 public:
  // The log is borrowed and has to outlive the resource. Several resources writing into one log is
  // what lets a test see their order relative to each other.
  CLoggingResource(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_pLog(log) {}
  DWORD ReleaseDeviceData() override {
    m_pLog->push_back("release " + m_name);
    return XXX_OK;
  }
  DWORD RestoreDeviceData() override {
    m_pLog->push_back("restore " + m_name);
    return m_dwRestoreResult;
  }
  // Public so that a test can make the next restore fail; the call is logged before the failure is
  // returned.
  DWORD m_dwRestoreResult = XXX_OK;

 private:
  std::string m_name;
  std::vector<std::string>* m_pLog;
};

TEST_F(W3DeviceTest, CardsBelowTheMinimumAreRefused) {
  // The table brackets each limit from both sides: 12 MiB of texture memory passes and one byte
  // less fails, 1024 texels pass and 1023 fail, two texture stages pass and one fails. Height is
  // also tried on its own, so checking the width alone would not do.
  struct SCase {
    const char* what;
    void (*change)(SXxxD3DNullConfig&);
    DWORD expected;
  } cases[] = {
      {"the default card", [](SXxxD3DNullConfig&) {}, XXX_OK},
      {"12 MiB of texture memory", [](SXxxD3DNullConfig& c) { c.availableTextureMem = 12u << 20; }, XXX_OK},
      {"11 MiB of texture memory", [](SXxxD3DNullConfig& c) { c.availableTextureMem = 11u << 20; }, W3_E_BELOWMINIMUM},
      {"one byte below 12 MiB", [](SXxxD3DNullConfig& c) { c.availableTextureMem = (12u << 20) - 1; },
       W3_E_BELOWMINIMUM},
      {"textures up to 1024", [](SXxxD3DNullConfig& c) { c.caps.MaxTextureWidth = c.caps.MaxTextureHeight = 1024; },
       XXX_OK},
      {"textures up to 512", [](SXxxD3DNullConfig& c) { c.caps.MaxTextureWidth = c.caps.MaxTextureHeight = 512; },
       W3_E_BELOWMINIMUM},
      {"textures 1023 high", [](SXxxD3DNullConfig& c) { c.caps.MaxTextureHeight = 1023; }, W3_E_BELOWMINIMUM},
      {"two stages", [](SXxxD3DNullConfig& c) { c.caps.MaxSimultaneousTextures = 2; }, XXX_OK},
      {"one stage", [](SXxxD3DNullConfig& c) { c.caps.MaxSimultaneousTextures = 1; }, W3_E_BELOWMINIMUM},
      {"no hardware T&L", [](SXxxD3DNullConfig& c) { c.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; },
       W3_E_BELOWMINIMUM},
      {"no hardware rasterisation", [](SXxxD3DNullConfig& c) { c.caps.DevCaps &= ~D3DDEVCAPS_HWRASTERIZATION; },
       W3_E_BELOWMINIMUM},
      {"no mipmaps", [](SXxxD3DNullConfig& c) { c.caps.TextureCaps &= ~D3DPTEXTURECAPS_MIPMAP; }, W3_E_BELOWMINIMUM},
  };
  for (const SCase& c : cases) {
    // Each round starts from the default card again, so a case changes one property and inherits
    // nothing from the case before.
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    c.change(config);
    XxxD3DNullConfigure(config);
    OpenDisplay();
    EXPECT_EQ(Create(), c.expected) << c.what;
    // A refusal still hands back the device object, so the caller has to shut it down and delete
    // it after an error as well.
    ASSERT_NE(m_pDevice, nullptr) << c.what;
    // The Direct3D device stays created for the owner to shut down.
    EXPECT_NE(m_pDevice->GetD3DDevice(), nullptr) << c.what;
    EXPECT_EQ(m_pDevice->GetMeasuredTextureMem(), config.availableTextureMem) << c.what;
    m_pDevice->Shutdown();
    delete m_pDevice;
    // Nulled because the fixture's TearDown would otherwise shut down and delete the same object
    // again after the last round.
    m_pDevice = nullptr;
  }
}

TEST_F(W3DeviceTest, InitCreatesTheCountersInOrder) {
  OpenAndCreate();
  std::vector<std::string> names;
  for (SW3Counter* counter = m_pDevice->GetFirstCounter(); counter != nullptr; counter = counter->pNext) {
    names.push_back(counter->name.GetText());
    EXPECT_EQ(counter->pDevice, m_pDevice);
  }
  // New counters go to the end of the list, so walking it from the first gives the order of
  // creation.
  EXPECT_THAT(names, ::testing::ElementsAre("faces", "DP", "DrawImage"));
  EXPECT_EQ(m_pDevice->GetFacesCounter(), m_pDevice->GetFirstCounter());
  EXPECT_EQ(m_pDevice->GetDrawImageCounter()->pPrev, m_pDevice->GetDPCounter());
}

TEST_F(W3DeviceTest, WindowedCreationFallsBackToD16AndThenRefuses) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // The card lists D24S8 but rejects it together with the desktop format. The display still picks
  // it, and the conflict shows up only when the device is created.
  config.depthMismatches = {{D3DFMT_X8R8G8B8, D3DFMT_D24S8}};
  XxxD3DNullConfigure(config);
  OpenDisplay();
  ASSERT_EQ(m_Settings.byDepthCode, W3_DEPTH_D24S8);
  ASSERT_EQ(Create(), XXX_OK);
  // Create writes the depth code it ended up with back into the caller's settings, so a later
  // Reset with the same settings asks for D16 from the start.
  EXPECT_EQ(m_Settings.byDepthCode, W3_DEPTH_D16);
  EXPECT_EQ(m_pDevice->GetDepthCode(), W3_DEPTH_D16);
  EXPECT_EQ(m_pDevice->GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D16);
  m_pDevice->Shutdown();
  delete m_pDevice;
  m_pDevice = nullptr;

  // With D16 rejected as well there is nothing left to fall back on, and the refusal comes before
  // CreateDevice is called.
  config.depthMismatches.push_back({D3DFMT_X8R8G8B8, D3DFMT_D16});
  XxxD3DNullConfigure(config);
  XxxD3DNullClearCalls();
  OpenDisplay();
  EXPECT_EQ(Create(), W3_E_DISPLAYMODE);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3D9::CreateDevice").empty());
}

TEST_F(W3DeviceTest, AnUnlistedFullScreenModeIsRefusedWithoutADeviceCall) {
  // 1000 x 700 is in no mode list of the card, and full-screen sizes have to be listed ones.
  OpenDisplay(TRUE, 1000, 700, FALSE, 32);
  XxxD3DNullClearCalls();
  EXPECT_EQ(Create(), W3_E_DISPLAYMODE);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3D9::CreateDevice").empty());
  m_pDevice->Shutdown();
  delete m_pDevice;
  m_pDevice = nullptr;

  OpenAndCreate();
  XxxD3DNullClearCalls();
  // The same unlisted mode, now on a running device. Reset must refuse it before touching
  // Direct3D, which leaves the device windowed at 640 x 480 and usable.
  SW3DisplaySettings fullScreen = m_Settings;
  fullScreen.bWindowed = 0;
  fullScreen.nWidth = 1000;
  fullScreen.nHeight = 700;
  EXPECT_EQ(m_pDevice->Reset(&fullScreen), W3_E_DISPLAYMODE);
  EXPECT_TRUE(CallsStartingWith("IDirect3DDevice9::").empty());
  EXPECT_TRUE(m_pDevice->IsWindowed());
  EXPECT_EQ(m_pDevice->GetWidth(), 640);
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 0);
}

TEST_F(W3DeviceTest, FullScreenSettingsWithoutBitDepthAreRefusedAtCreation) {
  OpenDisplay(TRUE, 800, 600, FALSE, 0);
  EXPECT_EQ(Create(), W3_E_INVALIDARG);
  // Here creation stops before there is a Direct3D device, unlike a card below the minimum, which
  // keeps its device until Shutdown.
  EXPECT_EQ(m_pDevice->GetD3DDevice(), nullptr);
}

TEST_F(W3DeviceTest, OnlyARealResolutionChangeCountsAndThenBlocksWindowedResizes) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Lets a full-screen mode change the reported screen size as a real display would. The mode
  // change count depends on that size differing, not on the switch to full screen.
  config.fullScreenSetsScreenSize = true;
  config.adapters[0].modes.push_back({1920, 1080, 60, D3DFMT_X8R8G8B8});
  XxxD3DNullConfigure(config);
  OpenAndCreate();
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 0);

  // Windowed at another size: the screen stays as it is.
  m_Settings.nWidth = 800;
  m_Settings.nHeight = 600;
  // m_Settings now asks for 800 x 600; the last reset in this test uses it again, which is why the
  // final width is 800 and not 720.
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 0);

  // A windowed resize works while nothing changed the screen.
  ASSERT_EQ(m_pDevice->ResizeWindowed(0, 720, 400), XXX_OK);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferWidth, 720u);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferHeight, 400u);

  // Full screen at 1920 x 1080 keeps the screen size; 800 x 600 changes it.
  SW3DisplaySettings fullScreen = m_Settings;
  fullScreen.bWindowed = 0;
  fullScreen.nWidth = 1920;
  fullScreen.nHeight = 1080;
  // Confirms that the mode added above is listed, so the reset below cannot fail merely for lack
  // of the mode.
  ASSERT_TRUE(m_Display.FindMode(1920, 1080, D3DFMT_X8R8G8B8));
  ASSERT_EQ(m_pDevice->Reset(&fullScreen), XXX_OK);
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 0);
  EXPECT_FALSE(m_pDevice->IsWindowed());
  fullScreen.nWidth = 800;
  fullScreen.nHeight = 600;
  ASSERT_EQ(m_pDevice->Reset(&fullScreen), XXX_OK);
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);

  // Back to windowed; later resizes are ignored.
  XxxSetHeadlessScreenSize(1920, 1080);
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  // Going back to a window does not take the count down, and the count is what blocks later
  // resizes.
  EXPECT_EQ(m_pDevice->GetModeChangeCount(), 1);
  EXPECT_TRUE(m_pDevice->IsWindowed());
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
  XxxD3DNullClearCalls();
  // The blocked resize reports success, so a caller has to read the parameters to learn that the
  // size did not change.
  EXPECT_EQ(m_pDevice->ResizeWindowed(0, 320, 200), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferWidth, 800u);
}

// Back from a full-screen mode in another format, the windowed device takes
// the desktop's format again.
TEST_F(W3DeviceTest, WindowedAfterFullScreenUsesTheDesktopFormat) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.adapters[0].modes.push_back({800, 600, 60, D3DFMT_X1R5G5B5});
  XxxD3DNullConfigure(config);
  OpenAndCreate();
  SW3DisplaySettings fullScreen = m_Settings;
  fullScreen.bWindowed = 0;
  fullScreen.nWidth = 800;
  fullScreen.nHeight = 600;
  // A depth of 15 selects X1R5G5B5, the format of the mode added above; 16 would ask for R5G6B5.
  fullScreen.dwBitDepth = 15;
  ASSERT_EQ(m_pDevice->Reset(&fullScreen), XXX_OK);
  EXPECT_EQ(m_pDevice->GetDisplayFormat(), D3DFMT_X1R5G5B5);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferFormat, D3DFMT_X1R5G5B5);
  // m_Settings still describes the 640 x 480 window the device was created with, so the format has
  // to come from the desktop and not from the mode just left.
  ASSERT_EQ(m_pDevice->Reset(&m_Settings), XXX_OK);
  EXPECT_EQ(m_pDevice->GetDisplayFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_TRUE(m_pDevice->IsWindowed());
}

TEST_F(W3DeviceTest, SwapChainFailuresMapToTheirCodes) {
  struct SCase {
    HRESULT failure;
    DWORD expected;
  } cases[] = {
      {E_OUTOFMEMORY, XXX_E_OUTOFMEMORY},
      {D3DERR_OUTOFVIDEOMEMORY, W3_E_OUTOFVIDEOMEMORY},
      {D3DERR_INVALIDCALL, W3_E_DISPLAYMODE},
  };
  OpenAndCreate();
  for (const SCase& c : cases) {
    XxxD3DNullFailCall("IDirect3DDevice9::CreateAdditionalSwapChain", 1, c.failure);
    // A non-null pointer that is never followed. It shows that a failed call writes null into the
    // caller's variable instead of leaving it alone.
    IDirect3DSwapChain9* chain = reinterpret_cast<IDirect3DSwapChain9*>(this);
    EXPECT_EQ(m_pDevice->CreateSwapChain(&chain, m_hWindow, 0, 0), c.expected) << std::hex << c.failure;
    EXPECT_EQ(chain, nullptr);
  }
  // Zero sizes keep the device's.
  IDirect3DSwapChain9* chain = nullptr;
  // Width and height are handled separately: the zero width becomes the device's 640, while the
  // given height of 100 is kept.
  ASSERT_EQ(m_pDevice->CreateSwapChain(&chain, m_hWindow, 0, 100), XXX_OK);
  D3DPRESENT_PARAMETERS parameters{};
  chain->GetPresentParameters(&parameters);
  EXPECT_EQ(parameters.BackBufferWidth, 640u);
  EXPECT_EQ(parameters.BackBufferHeight, 100u);
  EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
  // The caller owns the swap chain and has to release it before the device goes.
  chain->Release();
}

TEST_F(W3DeviceTest, AFailedResizeKeepsTheFormerParameters) {
  OpenAndCreate();
  // The new size is refused by Reset itself, so the parameters have to be put back afterwards;
  // otherwise they would describe a back buffer that does not exist.
  XxxD3DNullQueueReset(D3DERR_INVALIDCALL);
  EXPECT_EQ(m_pDevice->ResizeWindowed(0, 720, 400), W3_E_RESETFAILED);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferWidth, 640u);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferHeight, 480u);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(W3DeviceTest, WindowedPlacementIsCentredWithTheWindowedStyle) {
  // The client area is centred and the frame is then added around it. For 640 x 480 on 1920 x 1080
  // the client starts at 640, 300; taking off 3 on the left and 3 + 19 at the top gives 637, 278.
  // The far corner is 1280 + 3, 780 + 3. An odd remainder is cut off, so 1921 wide still gives
  // 640.
  struct SCase {
    int screenWidth, screenHeight;
    INT width, height;
    DWORD flags;
    RECT window;  // expected window rectangle
    bool popup;   // WS_POPUP kept
  } cases[] = {
      // Frame of the windowed style: 3 pixels, and 19 for the caption.
      {1920, 1080, 640, 480, 0, {637, 278, 1283, 783}, false},
      {1921, 1081, 640, 481, 0, {637, 278, 1283, 784}, false},
      // A window larger than the screen moves right and down to 0.
      {800, 600, 1024, 768, 0, {0, 0, 1030, 793}, false},
      // The style stays: WS_POPUP has no frame.
      {1920, 1080, 640, 480, W3_DISPLAY_KEEPSTYLE, {640, 300, 1280, 780}, true},
      // The window stays where it is.
      {1920, 1080, 640, 480, W3_DISPLAY_KEEPPLACE, {10, 20, 330, 260}, false},
  };
  for (const SCase& c : cases) {
    XxxSetHeadlessScreenSize(c.screenWidth, c.screenHeight);
    // Creation changes the style and place of the window, so both are reset in each round to the
    // popup window at 10, 20 that the cases start from.
    SetWindowLongA(m_hWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(m_hWindow, nullptr, 10, 20, 320, 240, SWP_NOZORDER);
    OpenDisplay(TRUE, c.width, c.height);
    // Added after the settings were filled and before creation, which reads the flags when it
    // places the window.
    m_Settings.dwFlags |= c.flags;
    ASSERT_EQ(Create(), XXX_OK);
    RECT window{};
    GetWindowRect(m_hWindow, &window);
    EXPECT_EQ(window.left, c.window.left) << c.width;
    EXPECT_EQ(window.top, c.window.top) << c.width;
    EXPECT_EQ(window.right, c.window.right) << c.width;
    EXPECT_EQ(window.bottom, c.window.bottom) << c.width;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWindow, GWL_STYLE));
    EXPECT_EQ((style & WS_POPUP) != 0, c.popup) << c.width;
    const DWORD windowed = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // With the style kept none of the caption bits may appear; otherwise all three must be there.
    EXPECT_EQ(style & windowed, c.popup ? 0u : windowed) << c.width;
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}

TEST_F(W3DeviceTest, FullScreenCreationTakesThePopupStyleAndTheModesFormat) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.adapters[0].modes.push_back({800, 600, 60, D3DFMT_X1R5G5B5});
  XxxD3DNullConfigure(config);
  OpenDisplay(TRUE, 800, 600, FALSE, 15);
  // Starts from the windowed style, so the popup style found below must have been set by creation.
  SetWindowLongA(m_hWindow, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  ASSERT_EQ(Create(), XXX_OK);
  EXPECT_FALSE(m_pDevice->IsWindowed());
  EXPECT_EQ(m_pDevice->GetDisplayFormat(), D3DFMT_X1R5G5B5);
  EXPECT_EQ(m_pDevice->GetPresentParameters().SwapEffect, D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(m_pDevice->GetPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_hWindow, GWL_STYLE)), WS_POPUP);
  RECT window{};
  GetWindowRect(m_hWindow, &window);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.right, 800);
  const auto created = XxxD3DNullCallsOf("IDirect3D9::CreateDevice");
  ASSERT_EQ(created.size(), 1u);
  // Argument 3 of CreateDevice is the behaviour flags. The comparison is exact, so any further
  // flag would fail it too.
  EXPECT_EQ(created[0].args[3], D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE);
}

TEST_F(W3DeviceTest, BeginFrameOnALostDeviceClearsNothing) {
  OpenAndCreate();
  XxxD3DNullClearCalls();
  // D3DERR_DEVICELOST means that the device cannot be reset yet, so BeginFrame has to give up
  // before it clears or opens a scene.
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  EXPECT_EQ(m_pDevice->BeginFrame(0xFF000000u, nullptr, nullptr), W3_E_DEVICELOST);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Clear").empty());
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::BeginScene").empty());
  // Queued a second time for CheckLost, which must not try a Reset either while the device is in
  // this state.
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  EXPECT_EQ(m_pDevice->CheckLost(), W3_E_DEVICELOST);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Reset").empty());
}

TEST_F(W3DeviceTest, BeginFrameOnAResettableDeviceResetsAndDraws) {
  OpenAndCreate();
  std::vector<std::string> log;
  CLoggingResource resource("a", &log);
  m_pDevice->AddResource(&resource);
  XxxD3DNullClearCalls();
  // D3DERR_DEVICENOTRESET means that the device is back and waits for a reset. BeginFrame does
  // that itself and goes on with the frame in the same call.
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  ASSERT_EQ(m_pDevice->BeginFrame(0xFF102030u, nullptr, nullptr), XXX_OK);
  // Only these three methods are kept, because a reset may also record state calls that do not
  // matter here. In the text of Clear, 7 is target 1, depth 2 and stencil 4, 4279246896 is
  // 0xFF102030, and 1065353216 is the bit pattern of the float 1.0.
  std::vector<std::string> order;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::Reset" || call.method == "IDirect3DDevice9::Clear" ||
        call.method == "IDirect3DDevice9::BeginScene") {
      order.push_back(call.Text());
    }
  }
  // Target, depth and stencil (D24S8), the colour, depth 1.0, stencil 0.
  EXPECT_THAT(order, ::testing::ElementsAre("IDirect3DDevice9::Reset(1) -> 0x00000000",
                                            "IDirect3DDevice9::Clear(0, 0, 7, 4279246896, 1065353216, 0) -> 0x00000000",
                                            "IDirect3DDevice9::BeginScene() -> 0x00000000"));
  EXPECT_THAT(log, ::testing::ElementsAre("release a", "restore a"));
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  // The resource lives on the stack, so it has to leave the list before the test returns and the
  // fixture shuts the device down.
  m_pDevice->RemoveResource(&resource);
}

TEST_F(W3DeviceTest, ResetReleasesHeadToTailAndRestoresTailToHead) {
  OpenAndCreate();
  std::vector<std::string> log;
  // Added as a, b, c, with new ones going to the head, so the list reads c, b, a. Release
  // therefore starts with the newest and restore with the oldest, which lets a resource rely on
  // those registered before it.
  CLoggingResource a("a", &log), b("b", &log), c("c", &log);
  m_pDevice->AddResource(&a);
  m_pDevice->AddResource(&b);
  m_pDevice->AddResource(&c);
  m_pDevice->AddResource(&b);  // listed already: nothing changes
  ASSERT_EQ(m_pDevice->GetFirstResource(), &c);
  EXPECT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  EXPECT_THAT(log,
              ::testing::ElementsAre("release c", "release b", "release a", "restore a", "restore b", "restore c"));

  // A failing restore stops the walk; the ones nearer the head stay released.
  log.clear();
  // b is second in the restore walk: a is restored, b fails and c is not reached. The code b
  // returned is passed on unchanged by ResetDevice.
  b.m_dwRestoreResult = W3_E_OUTOFVIDEOMEMORY;
  EXPECT_EQ(m_pDevice->ResetDevice(nullptr), W3_E_OUTOFVIDEOMEMORY);
  EXPECT_THAT(log, ::testing::ElementsAre("release c", "release b", "release a", "restore a", "restore b"));

  // A device still lost: success, everything released, nothing restored.
  log.clear();
  b.m_dwRestoreResult = XXX_OK;
  // Reset itself reports the device as lost. That is not treated as an error, as a later frame can
  // try again, but success here does not mean that the resources are back.
  XxxD3DNullQueueReset(D3DERR_DEVICELOST);
  EXPECT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  EXPECT_THAT(log, ::testing::ElementsAre("release c", "release b", "release a"));

  // Removing the head moves it on and clears the links; the device's own
  // resources, registered when it was made, stay behind.
  CW3DeviceResource* own = a.GetNextResource();
  ASSERT_NE(own, nullptr);
  m_pDevice->RemoveResource(&c);
  EXPECT_EQ(m_pDevice->GetFirstResource(), &b);
  EXPECT_EQ(c.GetNextResource(), nullptr);
  EXPECT_EQ(b.GetPrevResource(), nullptr);
  m_pDevice->RemoveResource(&a);
  // a sat between b and the device's own resource, so removing it has to join those two in both
  // directions.
  EXPECT_EQ(b.GetNextResource(), own);
  EXPECT_EQ(own->GetPrevResource(), &b);
  m_pDevice->RemoveResource(&b);
  EXPECT_EQ(m_pDevice->GetFirstResource(), own);
  EXPECT_EQ(own->GetPrevResource(), nullptr);
}

TEST_F(W3DeviceTest, ResetFailuresMapToTheirCodes) {
  struct SCase {
    HRESULT reset;
    DWORD expected;
  } cases[] = {
      {E_OUTOFMEMORY, XXX_E_OUTOFMEMORY},
      {D3DERR_DEVICENOTRESET, XXX_OK},
      {D3DERR_OUTOFVIDEOMEMORY, W3_E_OUTOFVIDEOMEMORY},
      {D3DERR_INVALIDCALL, W3_E_RESETFAILED},
  };
  OpenAndCreate();
  for (const SCase& c : cases) {
    XxxD3DNullQueueReset(c.reset);
    EXPECT_EQ(m_pDevice->ResetDevice(nullptr), c.expected) << std::hex << c.reset;
  }
  // The device type is checked before the reset. When that check fails, Reset is never called and
  // the result is the same code as for an invalid call.
  XxxD3DNullFailCall("IDirect3D9::CheckDeviceType", 1, D3DERR_NOTAVAILABLE);
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pDevice->ResetDevice(nullptr), W3_E_RESETFAILED);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Reset").empty());
}

TEST_F(W3DeviceTest, GammaRampFollowsTheGamma) {
  OpenAndCreate();
  struct SCase {
    // Gets the ramp index and its red value. At gamma 1 entry i is about 257 * i, so 255 gives
    // 65535, with one step allowed for rounding. At 2 the ramp is at its maximum throughout, and
    // at 0.5 the lower half is 0.
    float gamma;
    bool (*check)(int i, WORD value);
  } cases[] = {
      {1.0f, [](int i, WORD value) { return std::abs(static_cast<int>(value) - 257 * i) <= 1; }},
      {2.0f, [](int, WORD value) { return value == 65535; }},
      {0.5f, [](int i, WORD value) { return i < 128 ? value == 0 : value > 0; }},
  };
  for (const SCase& c : cases) {
    m_pDevice->SetGamma(c.gamma);
    m_pDevice->ApplyGammaRamp();
    D3DGAMMARAMP ramp{};
    m_pDevice->GetD3DDevice()->GetGammaRamp(0, &ramp);
    for (int i = 0; i < 256; ++i) {
      ASSERT_TRUE(c.check(i, ramp.red[i])) << c.gamma << " at " << i << ": " << ramp.red[i];
      // Green and blue must equal red, so checking the red curve covers the three channels.
      ASSERT_EQ(ramp.green[i], ramp.red[i]);
      ASSERT_EQ(ramp.blue[i], ramp.red[i]);
    }
  }
  // Only a changed gamma reaches the device, at the next frame.
  XxxD3DNullClearCalls();
  // 0.5 is the value the last case already applied, so setting it again must not lead to another
  // SetGammaRamp. 1.5 differs, and exactly one call follows although SetGamma itself sends
  // nothing.
  m_pDevice->SetGamma(0.5f);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetGammaRamp").empty());
  m_pDevice->SetGamma(1.5f);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  EXPECT_THAT(CallTexts("IDirect3DDevice9::SetGammaRamp"),
              ::testing::ElementsAre("IDirect3DDevice9::SetGammaRamp(0, 1, 1) -> 0x00000000"));
}

TEST_F(W3DeviceTest, ClearSendsOnlyWhatIsAsked) {
  struct SCase {
    BOOL colour, depth;
    BYTE depthCode;
    // The stencil flag depends on the depth format: D24S8 and D15S1 have stencil bits and get it,
    // D16 and D24X8 do not. Direct3D refuses a stencil clear on a buffer without stencil.
    int flags;  // -1: no call
  } cases[] = {
      {FALSE, FALSE, W3_DEPTH_D24S8, -1},
      {TRUE, FALSE, W3_DEPTH_D24S8, D3DCLEAR_TARGET},
      {FALSE, TRUE, W3_DEPTH_D24S8, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
      {TRUE, TRUE, W3_DEPTH_D15S1, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
      {TRUE, TRUE, W3_DEPTH_D16, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
      {FALSE, TRUE, W3_DEPTH_D24X8, D3DCLEAR_ZBUFFER},
  };
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Makes the card offer D15S1 as well, so that the case using it is not turned into another
  // format at creation.
  config.depthFormats.push_back(D3DFMT_D15S1);
  XxxD3DNullConfigure(config);
  for (const SCase& c : cases) {
    OpenDisplay();
    // Replaces the code the display chose, after filling and before creation. The check two lines
    // down makes sure that creation kept it.
    m_Settings.byDepthCode = c.depthCode;
    ASSERT_EQ(Create(), XXX_OK);
    ASSERT_EQ(m_pDevice->GetDepthCode(), c.depthCode);
    XxxD3DNullClearCalls();
    const RECT rect{1, 2, 3, 4};
    EXPECT_EQ(m_pDevice->Clear(&rect, c.colour, c.depth, 0x00123456u, 0.5f), XXX_OK);
    const auto calls = XxxD3DNullCallsOf("IDirect3DDevice9::Clear");
    if (c.flags < 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      // The arguments are the rectangle count, 1 for a rectangle pointer that is given, the flags,
      // the colour, 0x3F000000 for the float 0.5, and stencil 0.
      EXPECT_EQ(calls[0].args, (std::vector<DWORD>{1, 1, static_cast<DWORD>(c.flags), 0x00123456u, 0x3F000000u, 0}));
    }
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}

TEST_F(W3DeviceTest, LightsPassToTheDirect3DDeviceWithItsResult) {
  // Has no Direct3D device behind it, so the light calls have to refuse instead of passing
  // anything on.
  CW3Device unmade;
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = D3DVECTOR{0.0f, -1.0f, 1.0f};
  light.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(unmade.SetLight(0, &light), W3_E_INVALIDARG);
  EXPECT_EQ(unmade.LightEnable(0, 1), W3_E_INVALIDARG);
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  ASSERT_EQ(m_pDevice->SetLight(3, &light), XXX_OK);
  // 2 instead of 1, since the argument is taken as zero or non-zero; the device must then read
  // back plain TRUE.
  ASSERT_EQ(m_pDevice->LightEnable(3, 2), XXX_OK);
  D3DLIGHT9 got{};
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetLight(3, &got), D3D_OK);
  EXPECT_EQ(got.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(got.Direction.z, 1.0f);
  EXPECT_FLOAT_EQ(got.Ambient.g, 1.0f);
  BOOL on = FALSE;
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetLightEnable(3, &on), D3D_OK);
  EXPECT_EQ(on, TRUE) << "any non-zero byte switches it on";
  ASSERT_EQ(m_pDevice->LightEnable(3, 0), XXX_OK);
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetLightEnable(3, &on), D3D_OK);
  EXPECT_EQ(on, FALSE);
  // A refused light gives the device's error, as every pass-through does.
  XxxD3DNullFailCall("IDirect3DDevice9::SetLight", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(m_pDevice->SetLight(0, &light), W3ResultOf(D3DERR_INVALIDCALL));
  // Guards the line above: if the mapping turned an invalid call into success, both sides there
  // would agree and prove nothing.
  EXPECT_NE(W3ResultOf(D3DERR_INVALIDCALL), XXX_OK);
}

TEST_F(W3DeviceTest, EndFramePresentsThroughTheSwapChainOnlyWithASourceRectangle) {
  OpenAndCreate();
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(m_pDevice->CreateSwapChain(&chain, m_hWindow, 200, 100), XXX_OK);
  D3DPRESENT_PARAMETERS chainParameters{};
  chain->GetPresentParameters(&chainParameters);
  EXPECT_EQ(chainParameters.BackBufferWidth, 200u);
  // The chain has no depth buffer of its own.
  EXPECT_EQ(chainParameters.EnableAutoDepthStencil, FALSE);

  XxxD3DNullClearCalls();
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, chain), XXX_OK);
  // The chain is passed but the source rectangle is null, so the frame goes out through the
  // device's own Present.
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, chain, TRUE, nullptr), XXX_OK);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Present").size(), 1u);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DSwapChain9::Present").empty());

  XxxD3DNullClearCalls();
  const RECT source{0, 0, 200, 100};
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, chain), XXX_OK);
  ASSERT_EQ(m_pDevice->EndFrame(&source, nullptr, chain, TRUE, nullptr), XXX_OK);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Present").empty());
  // Now the source rectangle is set and the chain presents. EndFrame was given no destination, so
  // the rectangle recorded as argument 2 was filled in by the device.
  const auto presents = XxxD3DNullCallsOf("IDirect3DSwapChain9::Present");
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].args[2], 1u);  // a destination rectangle is given

  // A failing present is mapped and leaves the statistics alone.
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  XxxD3DNullFailCall("IDirect3DDevice9::Present", 1, D3DERR_DEVICELOST);
  s_dwTick += 40;
  EXPECT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), W3_E_DEVICELOST);
  // During a frame this value is the tick at its start; a successful EndFrame replaces it with the
  // elapsed time. After the failed present it still holds the start, 1000 with the clock now at
  // 1040.
  EXPECT_EQ(m_pDevice->GetFrameTick(), s_dwTick - 40);
  chain->Release();
}

TEST_F(W3DeviceTest, FrameRatesAndCountersAreSmoothed) {
  OpenAndCreate();
  struct SFrame {
    DWORD milliseconds;
    int faces;
    // Smoothing is the mean of the former value and the new one, starting from 0: (0 + 50) / 2 =
    // 25, (25 + 100) / 2 = 62.5, (62.5 + 1000) / 2 = 531.25. The faces go the same way: 4, 4, 2.
    float rate, smoothed, smoothedFaces;
  } frames[] = {
      {20, 8, 50.0f, 25.0f, 4.0f},
      {10, 4, 100.0f, 62.5f, 4.0f},
      {0, 0, 1000.0f, 531.25f, 2.0f},  // shorter than the clock's step
  };
  for (const SFrame& f : frames) {
    // A leftover that BeginFrame has to clear, so counting must start after BeginFrame and end
    // before EndFrame.
    m_pDevice->GetFacesCounter()->nFrameCount = 99;
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    EXPECT_EQ(m_pDevice->GetFacesCounter()->nFrameCount, 0);
    m_pDevice->GetFacesCounter()->nFrameCount += f.faces;
    s_dwTick += f.milliseconds;
    ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    // A frame of 0 ms keeps its true length here, while the rate is worked out as if it had lasted
    // 1 ms, which avoids a division by zero and gives 1000.
    EXPECT_EQ(m_pDevice->GetFrameTick(), f.milliseconds);
    EXPECT_FLOAT_EQ(m_pDevice->GetFrameRate(), f.rate);
    EXPECT_FLOAT_EQ(m_pDevice->GetSmoothedFrameRate(), f.smoothed);
    EXPECT_EQ(m_pDevice->GetFacesCounter()->nLastCount, f.faces);
    EXPECT_FLOAT_EQ(m_pDevice->GetFacesCounter()->fSmoothed, f.smoothedFaces);
  }
  // The clock wrapping between begin and end.
  s_dwTick = 0xFFFFFFF0u;
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  // The unsigned difference survives the wrap: 0x10 - 0xFFFFFFF0 is 0x20, so no special case is
  // needed as long as ticks are subtracted as DWORDs.
  s_dwTick = 0x10u;
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  EXPECT_EQ(m_pDevice->GetFrameTick(), 0x20u);
}

TEST_F(W3DeviceTest, RemovingCountersKeepsTheListLinked) {
  OpenAndCreate();
  SW3Counter* extra = m_pDevice->AddCounter("extra");
  EXPECT_EQ(extra->pPrev, m_pDevice->GetDrawImageCounter());
  // Removes from the middle first and from the head after that, the two cases in which different
  // links have to be mended.
  m_pDevice->RemoveCounter(m_pDevice->GetDPCounter());
  // The device's own pointer to a standard counter is cleared along with it, so code using these
  // getters must expect null after a removal.
  EXPECT_EQ(m_pDevice->GetDPCounter(), nullptr);
  EXPECT_EQ(m_pDevice->GetFacesCounter()->pNext, m_pDevice->GetDrawImageCounter());
  EXPECT_EQ(m_pDevice->GetDrawImageCounter()->pPrev, m_pDevice->GetFacesCounter());
  m_pDevice->RemoveCounter(m_pDevice->GetFacesCounter());
  EXPECT_EQ(m_pDevice->GetFirstCounter(), m_pDevice->GetDrawImageCounter());
  EXPECT_EQ(m_pDevice->GetDrawImageCounter()->pPrev, nullptr);
  m_pDevice->RemoveAllCounters();
  EXPECT_EQ(m_pDevice->GetFirstCounter(), nullptr);
}

TEST_F(W3DeviceTest, ShutdownUnbindsAndReleasesTheDevice) {
  OpenAndCreate();
  XxxD3DNullClearCalls();
  m_pDevice->Shutdown();
  EXPECT_EQ(m_pDevice->GetD3DDevice(), nullptr);
  EXPECT_EQ(m_pDevice->GetFirstCounter(), nullptr);
  // 2 is D3DFVF_XYZ. Setting a plain format and clearing the textures drops what was still bound,
  // and a Direct3D 9 device holds references to bound textures.
  EXPECT_THAT(CallTexts("IDirect3DDevice9::SetFVF"),
              ::testing::ElementsAre("IDirect3DDevice9::SetFVF(2) -> 0x00000000"));
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::SetTexture").size(), 2u);
  // The recording backend reports objects alive at the last release.
  EXPECT_TRUE(XxxD3DNullReports().empty());
}

TEST_F(W3DeviceTest, CapabilityQueries) {
  struct SCase {
    // The low word of a shader version is major and minor: 0x0101 is 1.1 and 0x0200 is 2.0.
    // Version 1.0 vertex shaders do not count as support, while 1.1 does. Gamma needs both
    // capability bits; either one alone gives false.
    DWORD vertexShaders, pixelShaders, caps2;
    bool vs, vs2, ps, ps2, gamma;
  } cases[] = {
      {0xFFFE0200u, 0xFFFF0200u, D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA, true, true, true, true, true},
      {0xFFFE0101u, 0xFFFF0104u, D3DCAPS2_FULLSCREENGAMMA, true, false, true, false, false},
      {0xFFFE0100u, 0xFFFF0000u, D3DCAPS2_CANCALIBRATEGAMMA, false, false, false, false, false},
  };
  for (const SCase& c : cases) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.VertexShaderVersion = c.vertexShaders;
    config.caps.PixelShaderVersion = c.pixelShaders;
    config.caps.Caps2 = c.caps2;
    XxxD3DNullConfigure(config);
    OpenAndCreate();
    EXPECT_EQ(m_pDevice->HasVertexShaders(), c.vs) << std::hex << c.vertexShaders;
    EXPECT_EQ(m_pDevice->HasVertexShaders2(), c.vs2) << std::hex << c.vertexShaders;
    EXPECT_EQ(m_pDevice->HasPixelShaders(), c.ps) << std::hex << c.pixelShaders;
    EXPECT_EQ(m_pDevice->HasPixelShaders2(), c.ps2) << std::hex << c.pixelShaders;
    EXPECT_EQ(m_pDevice->CanSetGamma(), c.gamma) << std::hex << c.caps2;
    // One reference means that creation left no extra one behind, so the release in Shutdown is
    // the last.
    EXPECT_EQ(m_pDevice->GetDeviceRefCount(), 1u);
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}

TEST(W3DeviceResultsTest, Direct3DResultsFoldIntoTheEnginesCodes) {
  // Values outside the known Direct3D errors come back unchanged, success codes and general ones
  // such as E_FAIL included. The literal values test the edges of the folded groups: 0x88760817
  // passes through and 0x88760818 folds. A lost device keeps a code of its own, because callers
  // react to it differently.
  struct SCase {
    DWORD in, out;
  } cases[] = {
      {0, 0},
      {0x00048000u, 0x00048000u},
      {static_cast<DWORD>(D3DERR_DEVICELOST), W3_E_DEVICELOST},
      {static_cast<DWORD>(D3DERR_OUTOFVIDEOMEMORY), W3_E_D3DCALL},
      {0x88760817u, 0x88760817u},
      {0x88760818u, W3_E_D3DCALL},
      {0x8876081Fu, W3_E_D3DCALL},
      {0x88760820u, 0x88760820u},
      {0x88760821u, W3_E_D3DCALL},
      {0x88760822u, W3_E_D3DCALL},
      {0x88760823u, 0x88760823u},
      {0x88760826u, W3_E_D3DCALL},
      {0x88760827u, W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_NOTFOUND), W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_MOREDATA), W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_DEVICENOTRESET), W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_NOTAVAILABLE), W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_INVALIDDEVICE), W3_E_D3DCALL},
      {static_cast<DWORD>(D3DERR_INVALIDCALL), W3_E_D3DCALL},
      {0x88760B53u, 0x88760B53u},
      {0x88760B54u, W3_E_D3DCALL},
      {0x88760B59u, W3_E_D3DCALL},
      {0x88760B5Au, 0x88760B5Au},
      {static_cast<DWORD>(E_OUTOFMEMORY), static_cast<DWORD>(E_OUTOFMEMORY)},
      {static_cast<DWORD>(E_FAIL), static_cast<DWORD>(E_FAIL)},
  };
  // Printed in hex on failure to match the table. This general mapping is coarser than those of
  // creating a swap chain or resetting, which keep running out of video memory apart.
  for (const SCase& c : cases) EXPECT_EQ(W3MapD3DError(static_cast<HRESULT>(c.in)), c.out) << std::hex << c.in;
}

TEST(W3DeviceResultsTest, BitDepthsFormatsAndPixelSizes) {
  struct SDepth {
    DWORD bits;
    D3DFORMAT format;
  } depths[] = {{15, D3DFMT_X1R5G5B5}, {16, D3DFMT_R5G6B5}, {24, D3DFMT_R8G8B8}, {32, D3DFMT_X8R8G8B8}};
  // Each pair is tried in both directions, since for these four formats the two functions undo
  // each other.
  for (const SDepth& d : depths) {
    EXPECT_EQ(W3FormatFromBitDepth(d.bits), d.format) << d.bits;
    EXPECT_EQ(W3BitDepthOfFormat(d.format), d.bits) << d.bits;
  }
  for (DWORD bits : {0u, 8u, 14u, 17u, 31u, 33u}) EXPECT_EQ(W3FormatFromBitDepth(bits), D3DFMT_UNKNOWN) << bits;
  // Formats with alpha have no bit depth here even where they are as wide as a listed one:
  // A8R8G8B8 gives 0, while X8R8G8B8 gives 32.
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_UNKNOWN, D3DFMT_D16}) {
    EXPECT_EQ(W3BitDepthOfFormat(format), 0u) << format;
  }
  // This is storage size and not colour depth: X1R5G5B5 takes 16 bits here but has a bit depth of
  // 15 above. Compressed, depth and unknown formats give 0, and so does A8, so a caller must
  // handle 0 before dividing or computing a pitch.
  struct SPixel {
    D3DFORMAT format;
    DWORD bits;
  } pixels[] = {
      {D3DFMT_R8G8B8, 24},   {D3DFMT_A8R8G8B8, 32}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_R5G6B5, 16},   {D3DFMT_X1R5G5B5, 16},
      {D3DFMT_A1R5G5B5, 16}, {D3DFMT_A4R4G4B4, 16}, {D3DFMT_A8R3G3B2, 16}, {D3DFMT_X4R4G4B4, 16}, {D3DFMT_R3G3B2, 8},
      {D3DFMT_A8, 0},        {D3DFMT_DXT1, 0},      {D3DFMT_D16, 0},       {D3DFMT_UNKNOWN, 0},
  };
  for (const SPixel& p : pixels) EXPECT_EQ(W3BitsPerPixel(p.format), p.bits) << p.format;
  // Each code is a single bit. A combination such as 3 names no format, and neither do 0 and 64,
  // the values just outside the range.
  struct SCode {
    DWORD code;
    D3DFORMAT format;
  } codes[] = {{1, D3DFMT_D32},      {2, D3DFMT_D24X8},   {4, D3DFMT_D16},     {8, D3DFMT_D15S1},   {16, D3DFMT_D24S8},
               {32, D3DFMT_D24X4S4}, {0, D3DFMT_UNKNOWN}, {3, D3DFMT_UNKNOWN}, {64, D3DFMT_UNKNOWN}};
  for (const SCode& c : codes) EXPECT_EQ(W3DepthFormatFromCode(c.code), c.format) << c.code;
}

TEST(W3DeviceResultsTest, StrDupCopiesIntoABlockOfItsOwn) {
  char text[] = "faces";
  char* copy = W3StrDup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  // Changing the source after the copy shows that the two share no memory.
  text[0] = 'F';
  EXPECT_STREQ(copy, "faces");
  // The copy belongs to the caller and is given back with XxxFree, not with delete or free.
  XxxFree(copy);
  EXPECT_EQ(W3StrDup(nullptr), nullptr);
}

}  // namespace
