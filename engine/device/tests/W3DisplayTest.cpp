/*
 * Runs display enumeration, settings and device creation against a null Direct3D 9 whose adapters,
 * modes, caps and failures come from a config struct. All tests but the last edit a copy of the
 * default config and pass it to XxxD3DNullConfigure before the display is initialised, because
 * enumeration reads what was configured by then. Results are read back through the fixture's
 * m_Display, m_Settings and m_pDevice, and two tests also check the log of Direct3D calls.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "engine/device/tests/W3DeviceFixture.h"

namespace {

using W3AdapterListTest = W3DeviceFixture;
using W3DisplayTest = W3DeviceFixture;

struct SModeRow {
  UINT width, height, refresh;
  D3DFORMAT format;
};

// Keeps the list's own order, so an ElementsAre check on the result covers sorting as well as
// content. Depth and multisample masks are not copied; tests read those from the mode entry
// itself.
std::vector<SModeRow> ListedModes(CW3Display& display, int adapter) {
  std::vector<SModeRow> rows;
  for (int i = 0; i < display.GetModeCount(adapter); ++i) {
    const D3DDISPLAYMODE& mode = display.GetMode(adapter, i)->mode;
    rows.push_back({mode.Width, mode.Height, mode.RefreshRate, mode.Format});
  }
  return rows;
}

// The casts let tests pass plain int literals without a signed/unsigned comparison against the
// UINT fields.
MATCHER_P4(IsMode, width, height, refresh, format, "") {
  return arg.width == static_cast<UINT>(width) && arg.height == static_cast<UINT>(height) &&
         arg.refresh == static_cast<UINT>(refresh) && arg.format == format;
}

TEST_F(W3AdapterListTest, DesktopModeComesFirstThenTheFullScreenModesSorted) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.adapters[0].desktopMode = {1280, 1024, 75, D3DFMT_R5G6B5};
  // Deliberately unsorted. The expected order puts X8R8G8B8 before X1R5G5B5, then goes by size,
  // then by refresh rate, so 1024x768 at 60 comes before 85. The 640x480 R5G6B5 entry must vanish
  // although the desktop uses that same format.
  config.adapters[0].modes = {
      {1024, 768, 85, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X1R5G5B5}, {1024, 768, 60, D3DFMT_X8R8G8B8},
      {640, 480, 60, D3DFMT_R5G6B5},    {800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X1R5G5B5},
  };
  XxxD3DNullConfigure(config);
  OpenDisplay();
  using ::testing::ElementsAre;
  // R5G6B5 full-screen modes are not asked for; the desktop stays first.
  EXPECT_THAT(ListedModes(m_Display, 0),
              ElementsAre(IsMode(1280, 1024, 75, D3DFMT_R5G6B5), IsMode(800, 600, 60, D3DFMT_X8R8G8B8),
                          IsMode(1024, 768, 60, D3DFMT_X8R8G8B8), IsMode(1024, 768, 85, D3DFMT_X8R8G8B8),
                          IsMode(640, 480, 60, D3DFMT_X1R5G5B5), IsMode(800, 600, 60, D3DFMT_X1R5G5B5)));
  SW3AdapterInfo* adapter = m_Display.GetAdapter(0);
  EXPECT_EQ(adapter->hal.bDesktop, 1);
  EXPECT_EQ(adapter->hal.deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(adapter->ref.deviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(adapter->ref.modes.GetCount(), 0);
  EXPECT_EQ(adapter->hal.caps.MaxTextureWidth, config.caps.MaxTextureWidth);
  // The default knobs: D32, D24X8, D16 and D24S8; multisample types 2 and 4.
  EXPECT_EQ(adapter->hal.modes[0].dwDepthFormats, W3_DEPTH_D32 | W3_DEPTH_D24X8 | W3_DEPTH_D16 | W3_DEPTH_D24S8);
  // Multisample type n is stored as bit n - 1: type 2 gives 1 << 1 and type 4 gives 1 << 3, so the
  // mask is 10.
  EXPECT_EQ(adapter->hal.modes[0].dwMultiSample, (1u << 1) | (1u << 3));
}

TEST_F(W3AdapterListTest, ModesWithoutAWorkingDepthFormatAreLeftOut) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.adapters[0].desktopMode = {1024, 768, 60, D3DFMT_X1R5G5B5};
  config.adapters[0].modes = {
      {800, 600, 60, D3DFMT_X1R5G5B5}, {1024, 768, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}};
  // Every depth format works but none matches X1R5G5B5; X8R8G8B8 keeps D16.
  for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) {
    // Seven pairs in all: four rule out X1R5G5B5, three leave X8R8G8B8 with D16 alone. The desktop
    // mode is X1R5G5B5 too, so it drops out along with the 800x600 entry and bDesktop stays 0.
    config.depthMismatches.push_back({D3DFMT_X1R5G5B5, depth});
    if (depth != D3DFMT_D16) config.depthMismatches.push_back({D3DFMT_X8R8G8B8, depth});
  }
  XxxD3DNullConfigure(config);
  OpenDisplay();
  using ::testing::ElementsAre;
  // Without a desktop mode the sort starts at the first entry.
  EXPECT_THAT(ListedModes(m_Display, 0),
              ElementsAre(IsMode(640, 480, 60, D3DFMT_X8R8G8B8), IsMode(1024, 768, 60, D3DFMT_X8R8G8B8)));
  EXPECT_EQ(m_Display.GetAdapter(0)->hal.bDesktop, 0);
  EXPECT_EQ(m_Display.GetMode(0, 0)->dwDepthFormats, W3_DEPTH_D16);
}

TEST_F(W3AdapterListTest, AnAdapterWhoseIdentifierFailsIsSkipped) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.adapters.push_back(config.adapters[0]);
  std::strcpy(config.adapters[1].identifier.Description, "Second");
  XxxD3DNullConfigure(config);
  XxxD3DNullFailCall("IDirect3D9::GetAdapterIdentifier", 1, D3DERR_NOTAVAILABLE);
  OpenDisplay();
  ASSERT_EQ(m_Display.GetAdapterCount(), 1);
  // The ordinal stays Direct3D's adapter number and is not the list index: the entry at index 0
  // has ordinal 1 once adapter 0 is skipped.
  EXPECT_EQ(m_Display.GetAdapter(0)->nOrdinal, 1);
  EXPECT_STREQ(m_Display.GetAdapter(0)->identifier.Description, "Second");
  // Settings name the first adapter left in the list.
  EXPECT_EQ(m_Settings.pAdapter, m_Display.GetAdapter(0));
  EXPECT_EQ(m_Settings.pDeviceType, &m_Display.GetAdapter(0)->hal);
}

TEST_F(W3AdapterListTest, AnAdapterWithoutModesEndsTheListAndKeepsTheOnesBefore) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  SXxxD3DNullAdapter empty = config.adapters[0];
  empty.desktopMode.Format = D3DFMT_A8R8G8B8;  // not a display format
  empty.modes.clear();
  config.adapters.push_back(empty);
  // A usable adapter after the empty one. The count of 1 below shows that enumeration stops at the
  // empty adapter, unlike a failed identifier, which is merely skipped.
  config.adapters.push_back(config.adapters[0]);
  XxxD3DNullConfigure(config);
  m_Display.Init(TRUE);
  EXPECT_EQ(m_Display.GetAdapterCount(), 1);

  // The list is also driven directly, to see the failure code that Enumerate returns for the same
  // config.
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  {
    // The inner scope destroys the list before the Direct3D object it was given is released.
    CW3AdapterList list;
    EXPECT_EQ(list.Init(d3d), XXX_OK);
    EXPECT_EQ(list.Enumerate(), static_cast<DWORD>(E_FAIL));
  }
  d3d->Release();
}

// Init refuses a machine where no adapter can be used instead of leaving the
// settings to read a missing first adapter.
TEST_F(W3DisplayTest, InitWithoutDirect3DOrWithoutAdaptersAnswersNotAvailable) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.available = false;
  XxxD3DNullConfigure(config);
  EXPECT_EQ(m_Display.Init(TRUE), W3_E_NOD3D9);
  EXPECT_EQ(m_Display.GetAdapterCount(), 0);

  config = XxxD3DNullDefaultConfig();
  config.adapters.clear();
  XxxD3DNullConfigure(config);
  EXPECT_EQ(m_Display.Init(TRUE), W3_E_NOD3D9);
  // Filling still succeeds with an empty adapter list and leaves pAdapter null. Create then has to
  // reject those settings itself, before any CreateDevice call reaches Direct3D.
  ASSERT_EQ(m_Display.FillPresentParams(640, 480, 32, TRUE, m_hWindow, &m_Settings), XXX_OK);
  EXPECT_EQ(m_Settings.pAdapter, nullptr);
  EXPECT_EQ(Create(), W3_E_INVALIDARG);
  EXPECT_EQ(m_pDevice, nullptr);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3D9::CreateDevice").empty());
}

TEST_F(W3DisplayTest, FilledSettingsCarryTheDefaultsOfTheFirstAdapter) {
  // Behaviour 0x40 needs both hardware T&L and vertex shaders of at least 1.1; lacking either
  // gives 0x20. The stencil flag alone moves the depth code between 16 and 4.
  struct SCase {
    const char* what;
    BOOL stencil;
    DWORD devCaps;
    DWORD vertexShaders;
    BYTE depthCode;
    DWORD behaviour;
  } cases[] = {
      {"stencil, hardware T&L, shaders 2.0", TRUE, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0xFFFE0200u, 16, 0x40},
      {"no stencil, shaders 1.1", FALSE, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0xFFFE0101u, 4, 0x40},
      {"shaders 1.0", TRUE, D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0xFFFE0100u, 16, 0x20},
      {"no hardware T&L", TRUE, 0, 0xFFFE0200u, 16, 0x20},
  };
  for (const SCase& c : cases) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    // The bit is cleared first so that a case with devCaps 0 really removes it, while the other
    // default caps survive.
    config.caps.DevCaps = (config.caps.DevCaps & ~D3DDEVCAPS_HWTRANSFORMANDLIGHT) | c.devCaps;
    config.caps.VertexShaderVersion = c.vertexShaders;
    XxxD3DNullConfigure(config);
    ASSERT_EQ(m_Display.Init(c.stencil), XXX_OK) << c.what;
    SW3DisplaySettings settings;
    // The fill pattern exposes any checked field that FillPresentParams fails to write:
    // byMultiSample, for one, would read 0xCD instead of 0.
    std::memset(&settings, 0xCD, sizeof settings);
    ASSERT_EQ(m_Display.FillPresentParams(1280, 1024, 32, TRUE, m_hWindow, &settings), XXX_OK);
    EXPECT_EQ(settings.byDepthCode, c.depthCode) << c.what;
    EXPECT_EQ(settings.dwBehaviour, c.behaviour) << c.what;
    EXPECT_EQ(settings.dwFlags, 2u) << c.what;
    EXPECT_EQ(settings.byMultiSample, 0) << c.what;
    EXPECT_EQ(settings.pAdapter, m_Display.GetAdapter(0)) << c.what;
    EXPECT_EQ(settings.pDeviceType, &m_Display.GetAdapter(0)->hal) << c.what;
    EXPECT_EQ(settings.nWidth, 1280) << c.what;
    EXPECT_EQ(settings.nHeight, 1024) << c.what;
    EXPECT_EQ(settings.dwBitDepth, 32u) << c.what;
    EXPECT_EQ(settings.bWindowed, 1) << c.what;
    EXPECT_EQ(settings.hWindow, m_hWindow) << c.what;
  }
}

TEST_F(W3DisplayTest, ValidationKeepsWhatTheDeviceTypeSupportsAndHandsBackTheRest) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D15S1};  // no D32
  config.multiSampleMask = (1u << 1) | (1u << 2);                                // types 2 and 3
  XxxD3DNullConfigure(config);
  // A depth that cannot be met comes back as 16 bits with the stored code untouched. For example,
  // 32 without stencil finds no D32, so bits become 16 and the code stays 0x80.
  struct SCase {
    BOOL stencil;
    DWORD bitsIn;
    DWORD bitsOut;
    BYTE depthCode;  // the settings' code afterwards (starting at 0x80)
  } cases[] = {
      {FALSE, 16, 16, W3_DEPTH_D16},
      {FALSE, 24, 24, W3_DEPTH_D24X8},
      {FALSE, 32, 16, 0x80},
      {TRUE, 16, 16, W3_DEPTH_D15S1},
      {TRUE, 24, 24, W3_DEPTH_D24S8},
      {TRUE, 32, 16, 0x80},
      {TRUE, 8, 16, 0x80},
  };
  for (const SCase& c : cases) {
    ASSERT_EQ(m_Display.Init(c.stencil), XXX_OK);
    // Refilled after each Init because pAdapter and pDeviceType point into the display's adapter
    // list.
    ASSERT_EQ(m_Display.FillPresentParams(640, 480, 32, TRUE, m_hWindow, &m_Settings), XXX_OK);
    // Must follow FillPresentParams, which writes a depth code of its own and would overwrite this
    // marker.
    m_Settings.byDepthCode = 0x80;
    DWORD bits = c.bitsIn;
    DWORD multiSample = 0;
    EXPECT_EQ(m_Display.ValidateDepthAndMultisample(&bits, &multiSample, &m_Settings), &m_Settings);
    EXPECT_EQ(bits, c.bitsOut) << c.stencil << " " << c.bitsIn;
    EXPECT_EQ(m_Settings.byDepthCode, c.depthCode) << c.stencil << " " << c.bitsIn;
  }
  // The mask holds bits 1 and 2, so 3 and 2 are kept and stored. Type 4 needs bit 3, which is
  // clear: the caller gets 0 and the stored value remains 7. The inputs 0 and 17 probe both ends
  // of the range.
  struct SSampleCase {
    DWORD in, out;
    BYTE stored;
  } samples[] = {{4, 0, 7}, {3, 3, 3}, {2, 2, 2}, {1, 0, 7}, {17, 0, 7}, {0, 0, 7}};
  for (const SSampleCase& c : samples) {
    m_Settings.byMultiSample = 7;
    DWORD bits = 16;
    DWORD multiSample = c.in;
    m_Display.ValidateDepthAndMultisample(&bits, &multiSample, &m_Settings);
    EXPECT_EQ(multiSample, c.out) << c.in;
    EXPECT_EQ(m_Settings.byMultiSample, c.stored) << c.in;
  }
}

TEST_F(W3DisplayTest, FindModeLooksAtEveryAdapter) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  SXxxD3DNullAdapter second = config.adapters[0];
  second.modes = {{1366, 768, 60, D3DFMT_X8R8G8B8}};
  config.adapters[0].modes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
  config.adapters.push_back(second);
  XxxD3DNullConfigure(config);
  OpenDisplay();
  // Settings point at adapter 0, so finding 1366x768, listed only for the second adapter, proves
  // the search goes beyond the selected one.
  ASSERT_EQ(m_Settings.pAdapter->nOrdinal, 0);
  EXPECT_TRUE(m_Display.FindMode(1366, 768, D3DFMT_X8R8G8B8));
  EXPECT_TRUE(m_Display.FindMode(800, 600, D3DFMT_X8R8G8B8));
  EXPECT_FALSE(m_Display.FindMode(1366, 768, D3DFMT_X1R5G5B5));
  // One line short of a listed mode is a miss: sizes must match exactly, with no nearest fit.
  EXPECT_FALSE(m_Display.FindMode(1366, 767, D3DFMT_X8R8G8B8));
}

TEST_F(W3DisplayTest, ASecondCreateDeviceChangesTheModeOfTheFirstDevice) {
  OpenAndCreate();
  CW3Device* first = m_pDevice;
  m_Settings.nWidth = 800;
  m_Settings.nHeight = 600;
  ASSERT_EQ(Create(), XXX_OK);
  EXPECT_EQ(m_pDevice, first);
  // The log covers both creations, so one CreateDevice and one Reset mean the second request
  // reused the device and only reset it to 800x600.
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3D9::CreateDevice").size(), 1u);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Reset").size(), 1u);
  EXPECT_EQ(m_pDevice->GetWidth(), 800);
  EXPECT_EQ(m_pDevice->GetPresentParameters().BackBufferHeight, 600u);
}

}  // namespace
