/*
 * Checks how g_W3Config registers its graphics settings with the console, finds them again through
 * slot handles, and carries their values over to a 3-D device. The fixture creates a console
 * before each test, and a test registers the settings before it changes or applies them. Expected
 * names, defaults, flags and slot order are kept in tables independent of the code under test.
 * Tests that need device capabilities create a device on the recording backend and make it the
 * default one, which must be detached again before the device goes away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "gamedata/tables/GameDataDevice.h"

namespace {

// One expected console variable; the position in kExpected matters too, since console indices must
// rise in the same order.
struct SExpected {
  const char* name;
  const char* defaultText;
  DWORD flags;  // of 0x20, 0x40, 0x80, 0x100
};

// The settings in the order of registration, written out by hand.
const SExpected kExpected[] = {
    {"gfx_ShadowLevel", "3", 0},
    {"gfx_FogShaderDetail", "0", 0},
    {"gfx_DrawBoundingSpheres", "0", 0x140},
    {"gfx_DrawTrackNodes", "0", 0x140},
    {"gfx_DrawFootStepDebug", "0", 0x140},
    {"gfx_MipBias", "-0.6", 0x140},
    {"gfx_MipBiasForUnitPortrait", "-0.15", 0x140},
    {"gfx_DontDraw", "0", 0x180},
    {"gfx_DontDrawTerrain", "0", 0x180},
    {"gfx_DontDrawEntities", "0", 0x180},
    {"gfx_DrawTerrainGrid", "0", 0x180},
    {"gfx_DrawTerrainVNormals", "0", 0x180},
    {"gfx_DrawTerrainPNormals", "0", 0x180},
    {"gfx_UsePixelShader", "1", 0},
    {"gfx_SetHeightAlphaStart", "0", 0x120},
    {"gfx_SetHeightAlphaLength", "0", 0x120},
    {"gfx_MipLevelForOther", "6", 0x140},
    {"gfx_MipLevelForTerrain", "6", 0x140},
    {"gfx_MipLevelForUnit", "6", 0x140},
    {"gfx_Capture", "0", 0x140},
    {"gfx_CaptureRate", "30", 0x140},
    {"gfx_Multisample", "0", 0},
    {"gfx_Depth", "16", 0},
    {"gfx_UseVSync", "1", 0},
    {"gfx_TextureDetail", "2", 0},
    {"gfx_AllowCapture", "0", 0x140},
    {"gfx_ShadowCameraHeight", "30", 0x180},
    {"gfx_DrawHiddenEntities", "0", 0},
    {"gfx_DrawAirEntityGroundPos", "0", 0},
    {"gfx_DrawPremarkedHighlights", "0", 0},
    {"gfx_CompressTextures", "1", 0},
    {"gfx_TouchObjects", "1", 0x120},
    {"gfx_DrawAllHPLines", "0", 0},
    {"gfx_DrawAllHPLinesAlly", "1", 0},
    {"gfx_DrawAllHPLinesEnemy", "1", 0},
    {"gfx_DrawEntityRanks", "1", 0x100},
    {"gfx_DisableDistanceFog", "0", 0},
    {"gfx_AnimationQuality", "2", 0},
    {"gfx_DisableDieFade", "0", 0x140},
    {"gfx_DisableSelectionMark", "0", 0x40},
    {"gfx_Gamma", "1.0", 0},
    {"gfx_Gf2Compatible", "0", 0},
};

// The record's slots by name, in the record's order.
const char* const kRecordOrder[] = {
    "gfx_Multisample", "gfx_Depth", "gfx_CompressTextures", "gfx_AllowCapture", "gfx_UseVSync", "gfx_TextureDetail",
    "gfx_AnimationQuality", "gfx_FogShaderDetail", "gfx_UsePixelShader", "gfx_ShadowLevel", "gfx_Gamma",
    "gfx_DrawHiddenEntities", "gfx_DrawAirEntityGroundPos", "gfx_DrawPremarkedHighlights", "gfx_DrawAllHPLines",
    "gfx_DrawAllHPLinesAlly", "gfx_DrawAllHPLinesEnemy", "gfx_DrawEntityRanks", "gfx_MipLevelForOther",
    "gfx_MipLevelForUnit", "gfx_MipLevelForTerrain", "gfx_ShadowCameraHeight", "gfx_TouchObjects",
    "gfx_DisableDistanceFog", "gfx_MipBiasForUnitPortrait", "gfx_MipBias", "gfx_SetHeightAlphaStart",
    "gfx_SetHeightAlphaLength", nullptr, "gfx_DisableDieFade", "gfx_DisableSelectionMark", "gfx_DrawBoundingSpheres",
    "gfx_DrawTrackNodes", "gfx_Capture", "gfx_CaptureRate", "gfx_DrawTerrainGrid", "gfx_DontDraw",
    "gfx_DontDrawTerrain", "gfx_DrawFootStepDebug", "gfx_DrawTerrainVNormals", "gfx_DrawTerrainPNormals",
    "gfx_DontDrawEntities",
};

// Keeps each line the console prints, so that a test can read back what a command such as varlist
// reported.
class ConsoleOutput : public IConsoleOutputListener {
 public:
  void OnConsoleOutput(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// The console and g_W3Config are globals shared by all tests, so both are set up and reset around
// each one.
class W3ConfigTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    // The console has to exist before any registration; without it RegisterVariables returns an
    // error.
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_pConsole->GetOutputListeners().Add(&m_Output);
  }
  void TearDown() override {
    // The default device is detached first, because the base class's TearDown comes last and the
    // configuration must not keep a pointer beyond it.
    W3ConfigSetDefaultDevice(nullptr);
    g_W3Config.Reset();
    // A test may itself have shut the console down, which leaves the global pointer null.
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3DeviceFixture::TearDown();
  }
  // Gives 0 for a name that is no variable, so 0 never stands for a registered setting.
  int Index(const char* name) { return g_pConsole->FindVariable(name); }
  std::string Text(const char* name) { return g_pConsole->GetVariableString(Index(name)); }
  // A failed ASSERT here leaves only this helper; the calling test records the failure and runs
  // on.
  void Set(const char* name, const char* text) { ASSERT_EQ(g_pConsole->SetVariableText(Index(name), text), 0u); }
  // A device of the recording backend with the pixel shader version.
  void MakeDevice(DWORD pixelShaderVersion) {
    // The capabilities must be configured before OpenAndCreate, since the device is created
    // against them.
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = pixelShaderVersion;
    XxxD3DNullConfigure(config);
    OpenAndCreate();
    W3ConfigSetDefaultDevice(m_pDevice);
  }

  ConsoleOutput m_Output;
};

}  // namespace

TEST_F(W3ConfigTest, RegistersTheVariablesInOrderWithDefaultsAndFlags) {
  ASSERT_EQ(g_W3Config.Init(), XXX_OK);
  ASSERT_EQ(std::size(kExpected), kW3ConfigVariableCount);
  // Starting at 0 makes the first comparison also reject a variable that was not found.
  int previous = 0;
  for (const SExpected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const int index = Index(e.name);
    ASSERT_GT(index, previous);
    previous = index;
    EXPECT_STREQ(g_pConsole->GetVariableDefault(index), e.defaultText);
    // The mask 0x1E0 is 0x20 + 0x40 + 0x80 + 0x100; other flag bits are left out of the
    // comparison.
    EXPECT_EQ(g_pConsole->GetVariableFlags(index) & 0x1E0u, e.flags);
  }
  // The console's list shows neither the hidden variables nor, outside
  // their modes, the tester and developer ones.
  m_Output.lines.clear();
  g_pConsole->ExecuteScript("varlist gfx_*", "", 0, true, false);
  std::vector<std::string> listed;
  for (const std::string& line : m_Output.lines) {
    // The variable's name stands between the first two quotes of a line; lines without a quote,
    // such as headings, are passed over.
    const std::size_t open = line.find('"');
    if (open == std::string::npos) continue;
    listed.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
  }
  std::vector<std::string> shown;
  for (const SExpected& e : kExpected) {
    // Any of 0x20, 0x40 and 0x80 keeps a variable off the list, while 0x100 alone does not:
    // gfx_DrawEntityRanks is shown, gfx_TouchObjects with 0x120 is not.
    if ((e.flags & 0xE0u) == 0) shown.push_back(e.name);
  }
  EXPECT_EQ(listed, shown);
}

TEST_F(W3ConfigTest, HandlesFollowTheRecordsOrder) {
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  ASSERT_EQ(std::size(kRecordOrder), static_cast<std::size_t>(kW3cSlotCount));
  for (int slot = 0; slot < kW3cSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    // Slot 28 belongs to no variable and must read 0. In the other direction, gfx_Gf2Compatible is
    // registered but has no slot in this table.
    if (kRecordOrder[slot] == nullptr) {
      EXPECT_EQ(g_W3Config.Handle(slot), 0);
    } else {
      EXPECT_EQ(g_W3Config.Handle(slot), Index(kRecordOrder[slot]));
    }
  }
  // Slots just outside the range give the same 0 as an unregistered one instead of reading past
  // the record.
  EXPECT_EQ(g_W3Config.Handle(kW3cSlotCount), 0);
  EXPECT_EQ(g_W3Config.Handle(-1), 0);
}

TEST_F(W3ConfigTest, RegistrationFailuresAreReturned) {
  g_pConsole->Shutdown();
  ASSERT_EQ(GetGameConsole(), nullptr);
  EXPECT_EQ(g_W3Config.RegisterVariables(), 0x80048003u);
  EXPECT_EQ(g_W3Config.Init(), 0x80048003u);
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  // A command already holds the fifth name: its registration is refused.
  struct SHandler {
    static DWORD Run(int, const char**, void*) { return 0; }
  };
  // Commands and variables share one set of names, so this command blocks the variable of the same
  // name.
  ASSERT_EQ(g_pConsole->RegisterCommand("gfx_DrawFootStepDebug", &SHandler::Run, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(g_W3Config.RegisterVariables(), CONSOLE_E_NAMEUSED);
  // Registration runs in order and stops at the first refusal: the fourth variable keeps its
  // handle, the fifth has none, and the sixth, gfx_MipBias, is never reached.
  EXPECT_GT(g_W3Config.Handle(kW3cDrawTrackNodes), 0);
  EXPECT_EQ(g_W3Config.Handle(kW3cDrawFootStepDebug), 0);
  EXPECT_EQ(Index("gfx_MipBias"), 0);
}

TEST_F(W3ConfigTest, AVariableRegisteredBeforeKeepsItsValue) {
  int index = 0;
  ASSERT_EQ(g_pConsole->RegisterVariable("gfx_DisableDieFade", "0", 0x140, nullptr, nullptr, &index), 0u);
  ASSERT_EQ(g_pConsole->SetVariableText(index, "1"), 0u);
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  // The existing variable is adopted under its old index, not refused as a command of that name
  // would be.
  EXPECT_EQ(g_W3Config.Handle(kW3cDisableDieFade), index);
  EXPECT_STREQ(g_pConsole->GetVariableDefault(index), "0");
  // The flag 0x40 is taken off before the value is read, so the check does not depend on how the
  // console treats a variable that carries it.
  g_pConsole->RemoveVariableFlags(index, 0x40);
  EXPECT_STREQ(g_pConsole->GetVariableString(index), "1");
}

TEST_F(W3ConfigTest, TextureDetailIsClampedAndSetsTheLargestTextureSize) {
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  CW3Device device;
  struct SCase {
    const char* text;
    const char* after;
    DWORD size;
  };
  // Only values outside 0 to 2 are written back to the console. "1.7" keeps its text but counts as
  // 1 and gives 512, and "abc" counts as 0 and gives 256. The sizes do not double evenly: level 2
  // jumps to 2048.
  const SCase cases[] = {
      {"-1", "0", 256}, {"5", "2", 2048}, {"1", "1", 512}, {"0", "0", 256},
      {"2", "2", 2048}, {"3", "2", 2048}, {"1.7", "1.7", 512}, {"abc", "abc", 256},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    Set("gfx_TextureDetail", c.text);
    // A size that no level yields, so a call that left the field alone would show.
    device.m_dwMaxTextureSize = 1;
    g_W3Config.ApplyTextureDetail(&device);
    EXPECT_EQ(Text("gfx_TextureDetail"), c.after);
    EXPECT_EQ(device.m_dwMaxTextureSize, c.size);
  }
}

// The game data receiving the 3-D device applies the texture detail to it
// once the settings are set up; without a device nothing is applied.
TEST_F(W3ConfigTest, TheGameDataAppliesTheTextureDetailWhenItReceivesTheDevice) {
  // With no hook set, the first hand-over below must leave the size at 1; after Init the same call
  // applies the detail.
  SetGameDataDeviceHook(nullptr);
  CW3Device device;
  device.m_dwMaxTextureSize = 1;
  SetGameDataW3Device(&device);
  EXPECT_EQ(device.m_dwMaxTextureSize, 1u);
  ASSERT_EQ(g_W3Config.Init(), XXX_OK);
  Set("gfx_TextureDetail", "5");
  SetGameDataW3Device(&device);
  EXPECT_EQ(GetGameDataW3Device(), &device);
  EXPECT_EQ(device.m_dwMaxTextureSize, 2048u);
  EXPECT_EQ(Text("gfx_TextureDetail"), "2");
  Set("gfx_TextureDetail", "-1");
  // Handing over null still replaces the stored device, but the out-of-range "-1" stays unclamped
  // until a device arrives.
  SetGameDataW3Device(nullptr);
  EXPECT_EQ(GetGameDataW3Device(), nullptr);
  EXPECT_EQ(Text("gfx_TextureDetail"), "-1");
  SetGameDataW3Device(&device);
  EXPECT_EQ(device.m_dwMaxTextureSize, 256u);
  EXPECT_EQ(Text("gfx_TextureDetail"), "0");
  // The device is a local of this test, so the global pointer to it and the hook are cleared
  // before it goes out of scope.
  SetGameDataW3Device(nullptr);
  SetGameDataDeviceHook(nullptr);
}

TEST_F(W3ConfigTest, DeviceCapsOverwriteThePixelShaderSettings) {
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  struct SCase {
    DWORD version;
    const char* before;
    const char* shaders;
    const char* gf2;
    const char* noFog;
  };
  // The low word holds major and minor version. 1.1 (0x0101) is the lowest that turns the shaders
  // on; 1.0 is treated like none. The starting values vary to show that the capabilities win over
  // whatever was set before.
  const SCase cases[] = {
      {0xFFFF0000u, "1", "0", "1", "1"}, {0xFFFF0000u, "0", "0", "1", "1"}, {0xFFFF0100u, "1", "0", "1", "1"},
      {0xFFFF0101u, "0", "1", "0", "0"}, {0xFFFF0200u, "1", "1", "0", "0"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.version);
    MakeDevice(c.version);
    Set("gfx_UsePixelShader", c.before);
    Set("gfx_Gf2Compatible", c.before);
    Set("gfx_DisableDistanceFog", c.before);
    // Null selects the default device that MakeDevice has set, as the check of m_bCompatible below
    // confirms.
    EXPECT_EQ(g_W3Config.ApplyDeviceCaps(nullptr), XXX_OK);
    EXPECT_EQ(Text("gfx_UsePixelShader"), c.shaders);
    EXPECT_EQ(Text("gfx_Gf2Compatible"), c.gf2);
    EXPECT_EQ(Text("gfx_DisableDistanceFog"), c.noFog);
    EXPECT_EQ(m_pDevice->m_bCompatible, c.gf2[0] == '1' ? 1 : 0);
    EXPECT_EQ(g_W3Config.UsePixelShaders(m_pDevice), c.shaders[0] == '1');
    // The high word 0xFFFF, which marks a pixel shader version, is cut off: 0xFFFF0101 becomes
    // 0x0101.
    EXPECT_EQ(W3Config::PixelShaderVersion(m_pDevice), c.version & 0xFFFFu);
    // Each round opens its own device, so the old one is detached, shut down and deleted here. The
    // null pointer keeps the fixture from touching it again.
    W3ConfigSetDefaultDevice(nullptr);
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
  }
}

TEST_F(W3ConfigTest, GammaChangesTheDeviceOnlyWithAValue) {
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  MakeDevice(0xFFFF0200u);
  const float before = m_pDevice->GetGamma();
  const char* noValue[2] = {"Set", "gfx_Gamma"};
  // Calls the handler directly with two arguments, the command and the name, so there is no value
  // to apply.
  EXPECT_EQ(W3Config::OnGammaChanged(2, noValue, nullptr), 1u);
  EXPECT_EQ(m_pDevice->GetGamma(), before);
  const char* notANumber[3] = {"Set", "gfx_Gamma", "nan"};
  EXPECT_EQ(W3Config::OnGammaChanged(3, notANumber, nullptr), 1u);
  EXPECT_EQ(m_pDevice->GetGamma(), before);
  // This time the change goes through the console, which proves that the handler is attached to
  // the variable.
  g_pConsole->SetVariable(Index("gfx_Gamma"), "%s", "1.5");
  EXPECT_EQ(m_pDevice->GetGamma(), 1.5f);
  EXPECT_EQ(Text("gfx_Gamma"), "1.5");
  // Without a device the value is kept and nothing else happens.
  W3ConfigSetDefaultDevice(nullptr);
  g_pConsole->SetVariable(Index("gfx_Gamma"), "%s", "0.8");
  EXPECT_EQ(Text("gfx_Gamma"), "0.8");
  // The detached device still has the 1.5 set earlier.
  EXPECT_EQ(m_pDevice->GetGamma(), 1.5f);
}

TEST_F(W3ConfigTest, FogShaderDetailLevelRoundsToTheNearest) {
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  struct SCase {
    const char* text;
    LONG level;
  };
  // Halves round upwards, as floor(x + 0.5) does: 2.5 gives 3, where rounding to even would give
  // 2, and -0.5 gives 0 while -0.6 gives -1. Text that is no number counts as 0.
  const SCase cases[] = {{"0", 0}, {"0.4", 0}, {"0.5", 1}, {"1.5", 2}, {"2.5", 3}, {"-0.5", 0}, {"-0.6", -1}, {"x", 0}};
  for (const SCase& c : cases) {
    Set("gfx_FogShaderDetail", c.text);
    EXPECT_EQ(g_W3Config.FogShaderDetailLevel(), c.level) << c.text;
  }
}
