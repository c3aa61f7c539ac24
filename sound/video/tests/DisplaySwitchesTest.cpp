// The console's "gfx_Gamma" and "gfx_Gf2Compatible" reach the 3-D device
// through their change handlers: the gamma change mark only for a new
// value, the compatibility flag from the value's sign, and the text stored
// whether or not a device exists.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"

namespace {

// Joins the console, the registered graphics variables and a fixture device, so that setting a
// variable as text can be checked on the device itself.
class DisplaySwitchesTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
    OpenAndCreate();
    // This comes after OpenAndCreate because the change handlers act on the default device, which
    // has to exist first.
    W3ConfigSetDefaultDevice(m_pDevice);
  }
  void TearDown() override {
    // Cleared first, so that no variable change can reach the fixture's device while the rest is
    // taken down.
    W3ConfigSetDefaultDevice(nullptr);
    g_W3Config.Reset();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3DeviceFixture::TearDown();
  }
  int Index(const char* name) { return g_pConsole->FindVariable(name); }
  std::string Text(const char* name) { return g_pConsole->GetVariableString(Index(name)); }
  void Set(const char* name, const char* text) { ASSERT_EQ(g_pConsole->SetVariableText(Index(name), text), 0u); }
  // How many gamma ramps the device hands on at its next frame: one when
  // the change mark was raised.
  size_t RampsAtNextFrame() {
    // Earlier calls are dropped so that the count covers this one frame.
    XxxD3DNullClearCalls();
    EXPECT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    return XxxD3DNullCallsOf("IDirect3DDevice9::SetGammaRamp").size();
  }
};

TEST_F(DisplaySwitchesTest, GammaRaisesTheMarkOnlyForANewValue) {
  struct SStep {
    const char* text;
    float gamma;
    size_t ramps;
  };
  // Each step starts from the previous one's value. The first 1.0 raises nothing because it equals
  // the device's starting gamma, and the second 1.2 is a repeat. "bright" reads as 0 and "0.8x" as
  // 0.8, yet the text is stored whole.
  const SStep steps[] = {{"1.0", 1.0f, 0}, {"1.2", 1.2f, 1}, {"1.2", 1.2f, 0}, {"bright", 0.0f, 1},
                         {"0.8x", 0.8f, 1}};
  for (const SStep& s : steps) {
    SCOPED_TRACE(s.text);
    Set("gfx_Gamma", s.text);
    EXPECT_EQ(Text("gfx_Gamma"), s.text);
    EXPECT_EQ(m_pDevice->GetGamma(), s.gamma);
    EXPECT_EQ(RampsAtNextFrame(), s.ramps);
  }
}

TEST_F(DisplaySwitchesTest, CompatibilityFlagFollowsTheValuesSign) {
  struct SStep {
    const char* text;
    BYTE flag;
  };
  // 0.5 must count as positive, so the value can't be cut to a whole number first; 0 and the
  // non-numeric "yes" leave the flag clear.
  const SStep steps[] = {{"0.5", 1}, {"-1", 0}, {"1", 1}, {"0", 0}, {"2", 1}, {"yes", 0}};
  EXPECT_EQ(m_pDevice->m_bCompatible, 0);
  for (const SStep& s : steps) {
    SCOPED_TRACE(s.text);
    Set("gfx_Gf2Compatible", s.text);
    EXPECT_EQ(Text("gfx_Gf2Compatible"), s.text);
    EXPECT_EQ(m_pDevice->m_bCompatible, s.flag);
  }
  Set("gfx_Gf2Compatible", "0");
  g_pConsole->ExecuteScript("Toggle gfx_Gf2Compatible", "", 0, true, false);
  EXPECT_EQ(Text("gfx_Gf2Compatible"), "1");
  EXPECT_EQ(m_pDevice->m_bCompatible, 1);
}

TEST_F(DisplaySwitchesTest, WithoutADeviceTheTextIsStoredAndNothingElseHappens) {
  // The fixture's device still exists but is no longer the default, so the checks at the end can
  // show that it was left untouched.
  W3ConfigSetDefaultDevice(nullptr);
  const char* gamma[3] = {"Set", "gfx_Gamma", "1.7"};
  const char* gf2[3] = {"Set", "gfx_Gf2Compatible", "1"};
  // Called directly, both handlers must return 1 even with no device to act on.
  EXPECT_EQ(W3Config::OnGammaChanged(3, gamma, nullptr), 1u);
  EXPECT_EQ(W3Config::OnGf2CompatibleChanged(3, gf2, nullptr), 1u);
  Set("gfx_Gamma", "1.7");
  Set("gfx_Gf2Compatible", "1");
  EXPECT_EQ(Text("gfx_Gamma"), "1.7");
  EXPECT_EQ(Text("gfx_Gf2Compatible"), "1");
  EXPECT_EQ(m_pDevice->GetGamma(), 1.0f);
  EXPECT_EQ(m_pDevice->m_bCompatible, 0);
  EXPECT_EQ(RampsAtNextFrame(), 0u);
}

}  // namespace
