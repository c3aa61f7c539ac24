/*
 * Drives a CWorldRenderer through whole frames on a null Direct3D 9 device and compares what it
 * did with tables written by hand. The fixture builds display, device and renderer, and DrawFrame
 * runs a frame; m_Passes records each pass as a code and flags and calls an optional hook, which
 * lets a test look at state in the middle of a frame. Console switches are set as text, some
 * before the renderer loads its resources and others between frames. Recorded passes and device
 * calls pile up until they are cleared, so tests that draw several frames clear them first. Tests
 * that rebuild the renderer in a loop delete it before its device.
 */
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/camera/W3Camera.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3RenderTarget.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/ShadowMap.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "files/tests/FilesTestSupport.h"
#include "gameserver/grid/MapGrid.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/win32/Win32Memory.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/VisibleArea.h"
#include "world/terrain/FootprintPool.h"
#include "world/terrain/Terrain.h"

namespace {

using Passes = std::vector<std::pair<int, DWORD>>;

// The frame's table as {code, flags}, written out once more by hand.
const Passes kAllPasses = {
    {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},    {6, 0},    {8, 0},  {7, 0},  {9, 0},  {4, 2},  {10, 0}, {12, 0},
    {36, 0}, {33, 0}, {34, 0}, {14, 0}, {13, 0},   {4, 1},    {5, 1},  {35, 0}, {15, 0}, {6, 0},  {16, 0}, {19, 0},
    {16, 4}, {7, 0},  {9, 0},  {4, 2},  {16, 4},   {29, 0},   {37, 0}, {16, 0}, {27, 0}, {28, 0}, {31, 0}, {32, 0},
    {10, 1}, {14, 16}, {13, 16}, {6, 1}, {16, 1},  {24, 1},   {16, 5}, {19, 1}, {20, 1}, {17, 1}, {7, 1},  {9, 1},
    {4, 3},  {16, 5}, {16, 1},  {21, 0}, {22, 1},  {23, 1},   {17, 9}, {19, 1}, {11, 1}, {25, 1}, {26, 1}, {27, 1},
};

// The passes of the table that the switch of terrain and of entities skip.
const std::set<int> kTerrainCodes = {1, 2, 3, 8, 10, 12, 13, 14, 32, 33, 34, 37};
// Codes 2, 8 and 10 stand in both sets, so either switch removes them. Codes 6, 7, 9, 22, 35 and
// 36 stand in neither and run whichever of the two is on.
const std::set<int> kEntityCodes = {2, 4, 5, 8, 10, 11, 15, 16, 17, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 31};

// Filters by code alone and ignores the flags, so a code that occurs several times in the table
// loses all its entries, while the rest keep their order. Codes 21, 22 and 37 are the silhouette
// passes; each occurs once, so an empty set with silhouettes off leaves 60 - 3 = 57 passes.
Passes Without(const std::set<int>& codes, bool silhouettes) {
  Passes out;
  for (const auto& pass : kAllPasses) {
    if (codes.count(pass.first) != 0) continue;
    if (!silhouettes && (pass.first == 21 || pass.first == 22 || pass.first == 37)) continue;
    out.push_back(pass);
  }
  return out;
}

// The odd start value makes a read that wrote nothing stand out: EXPECT_EQ does not leave the
// function, so the caller still gets a value to compare.
DWORD SamplerState(CW3Device* device, DWORD stage, D3DSAMPLERSTATETYPE state) {
  DWORD value = 0xDEADBEEFu;
  EXPECT_EQ(device->GetSamplerStateCached(stage, state, &value), XXX_OK);
  return value;
}

// Works as SamplerState does, for states that belong to the device as a whole and not to a stage.
DWORD RenderState(CW3Device* device, D3DRENDERSTATETYPE state) {
  DWORD value = 0xDEADBEEFu;
  EXPECT_EQ(device->GetRenderStateCached(state, &value), XXX_OK);
  return value;
}

}  // namespace

// The full table needs both conditions at once: a stencil buffer, which the assertion on the 8
// bits makes sure of, and gfx_DrawHiddenEntities at "1". If either is lacking, the silhouette
// passes drop out and the comparison fails.
TEST_F(WorldRendererFixture, FrameRunsTheSixtyPassesInTableOrder) {
  MakeRenderer();
  ASSERT_EQ(m_pDevice->GetStencilBits(), 8);
  Set("gfx_DrawHiddenEntities", "1");
  DrawFrame();
  EXPECT_EQ(m_Passes.passes, kAllPasses);
  // Ties the constant to the hand-written table as well: a pass added on one side alone shows up
  // here or in the comparison before it.
  EXPECT_EQ(m_Passes.passes.size(), kWorldPassCount);
  EXPECT_TRUE(m_pRenderer->HasStencilSilhouettes());
  EXPECT_FALSE(m_pRenderer->IsDecalPassOpen());
}

// The link from effects to the decal drawer is a global that holds only during the frame. The hook
// reads it at pass 20, which the table has once, hence exactly one value in the list.
TEST_F(WorldRendererFixture, EffectsOfTheFrameLayTheirGroundQuadsThroughItsDecalDrawer) {
  MakeRenderer();
  ASSERT_NE(m_pRenderer->GetDecals(), nullptr);
  std::vector<CGroundDecalRenderer*> seen;
  m_Passes.hook = [&](int code, DWORD) {
    if (code == 20) seen.push_back(CW3EffectLink::GetGroundDecals());
  };
  DrawFrame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], m_pRenderer->GetDecals());
  // Once the frame is over no effect reaches the drawer.
  EXPECT_EQ(CW3EffectLink::GetGroundDecals(), nullptr);
}

TEST_F(WorldRendererFixture, TheSunsCameraSpansTheVisibleDiagonalAndTheGroundTakesTheMapFromLevelTwo) {
  struct SCase {
    const char* level;
    bool map;
  };
  for (const SCase& c : {SCase{"1", false}, SCase{"2", true}, SCase{"4", true}}) {
    SCOPED_TRACE(c.level);
    // Must come before MakeRenderer: the shadow map is made while the resources load, so a later
    // change of the switch would not give this renderer another map. Each round therefore builds
    // device and renderer anew.
    Set("gfx_ShadowLevel", c.level);
    MakeRenderer();
    DrawFrame({0.0f, 0.0f, 40.0f, 30.0f});
    CShadowMap* map = m_pRenderer->GetShadowMap();
    ASSERT_EQ(map != nullptr, c.map);
    // Holds for level 1 too, where both sides are null: the terrain must not be given a map the
    // renderer does not have.
    EXPECT_EQ(m_pRenderer->GetTerrain()->GetShadowMap(), map);
    if (map != nullptr) {
      // A 40 x 30 rectangle has a diagonal of 50: the orthographic view is
      // 50 wide and high.
      EXPECT_FLOAT_EQ(map->GetProjection().m[0][0], 2.0f / 50.0f);
      EXPECT_FLOAT_EQ(map->GetProjection().m[1][1], 2.0f / 50.0f);
      EXPECT_FLOAT_EQ(map->GetIntensity(), m_pRenderer->GetShadowIntensity());
    }
    // The renderer is linked into the device's resource list, so it has to go while the device
    // still exists. The pointers are nulled because the next round, or the end of the test, looks
    // at the same members.
    delete m_pRenderer;
    m_pRenderer = nullptr;
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}

// Here the switches are set after the renderer is made, which shows that they are read by the
// frame. The expected list comes from kAllPasses through Without, so the order of the passes that
// remain is checked along with their absence.
TEST_F(WorldRendererFixture, SkipSwitchesAndStencilBitsLeaveOutTheirPasses) {
  struct SCase {
    const char* terrain;
    const char* entities;
    const char* hidden;
    BOOL stencil;
    std::set<int> skipped;
    bool silhouettes;
  };
  const SCase cases[] = {
      {"1", "0", "1", TRUE, kTerrainCodes, true},
      {"0", "1", "1", TRUE, kEntityCodes, true},
      {"0", "0", "0", TRUE, {}, false},
      // No stencil buffer: the silhouettes never run, whatever the switch.
      {"0", "0", "1", FALSE, {}, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.terrain) + c.entities + c.hidden + (c.stencil ? "s" : ""));
    MakeRenderer(c.stencil);
    Set("gfx_DontDrawTerrain", c.terrain);
    Set("gfx_DontDrawEntities", c.entities);
    Set("gfx_DrawHiddenEntities", c.hidden);
    DrawFrame();
    EXPECT_EQ(m_Passes.passes, Without(c.skipped, c.silhouettes));
    delete m_pRenderer;
    m_pRenderer = nullptr;
    // The recorder only appends; without this the next round would compare two frames with a table
    // for one.
    m_Passes.passes.clear();
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
  }
}

// The codes looked for belong to one set only: 4, 5, 16, 17 and 19 to the entities, 1, 3, 13, 14
// and 32 to the terrain. The shared codes 2, 8 and 10 would be gone in both halves and tell
// nothing.
TEST_F(WorldRendererFixture, TerrainSwitchStillRunsTheEntityPassesAndTheOtherWayRound) {
  MakeRenderer();
  Set("gfx_DontDrawTerrain", "1");
  DrawFrame();
  std::set<int> ran;
  for (const auto& pass : m_Passes.passes) ran.insert(pass.first);
  for (int code : {4, 5, 16, 17, 19}) EXPECT_EQ(ran.count(code), 1u) << code;
  Set("gfx_DontDrawTerrain", "0");
  Set("gfx_DontDrawEntities", "1");
  m_Passes.passes.clear();
  DrawFrame();
  ran.clear();
  for (const auto& pass : m_Passes.passes) ran.insert(pass.first);
  for (int code : {1, 3, 13, 14, 32}) EXPECT_EQ(ran.count(code), 1u) << code;
}

// A capture is started first so that the skipped frames have something to leave alone: a frame
// that is not drawn must not act on the capture switch either. The case with frame 10 isolates
// gfx_DontDraw, and those with frames 0 and 1 isolate the server's frame count.
TEST_F(WorldRendererFixture, NothingIsDrawnWhileSwitchedOffOrBeforeTheSecondServerFrame) {
  MakeRenderer();
  ScratchFolder folder;
  m_pRenderer->SetSaveFolder(folder.Path().c_str());
  Set("gfx_Capture", "shot");
  DrawFrame();
  ASSERT_TRUE(m_pRenderer->IsCapturing());
  Set("gfx_Capture", "0");
  struct SCase {
    const char* dontDraw;
    LONG frame;
  };
  for (const SCase& c : {SCase{"1", 10}, SCase{"0", 0}, SCase{"0", 1}}) {
    SCOPED_TRACE(c.frame);
    Set("gfx_DontDraw", c.dontDraw);
    m_pServer->m_iServerFrame = c.frame;
    m_Passes.passes.clear();
    // Cleared right before the frame, so that an empty list afterwards means the frame itself made
    // no device call at all.
    XxxD3DNullClearCalls();
    DrawFrame();
    EXPECT_TRUE(XxxD3DNullCalls().empty());
    EXPECT_TRUE(m_Passes.passes.empty());
    // The capture runs on, although its switch reads "0".
    EXPECT_TRUE(m_pRenderer->IsCapturing());
    EXPECT_NE(m_pDevice->GetCapture(), nullptr);
  }
  Set("gfx_DontDraw", "0");
  // Two is the lowest count that draws. This first real frame finally reads the "0" written to
  // gfx_Capture above and ends the capture.
  m_pServer->m_iServerFrame = 2;
  DrawFrame();
  EXPECT_FALSE(m_pRenderer->IsCapturing());
  EXPECT_EQ(m_pDevice->GetCapture(), nullptr);
}

TEST_F(WorldRendererFixture, CaptureStartsWithABarePrefixAndStopsWithTheResources) {
  MakeRenderer();
  ScratchFolder folder;
  m_pRenderer->SetSaveFolder(folder.Path().c_str());
  const std::string longest(64, 'x');
  const std::string tooLong(65, 'x');
  // Only "shot" and the text of exactly 64 characters start a capture. "0" is the value for off,
  // and "0shot" starts nothing either; the texts with separators or two dots would lead out of the
  // Capture folder, and 65 characters are one too many.
  for (const std::string& text : {std::string("shot"), std::string("0"), std::string(""), std::string("../up"),
                                  std::string("a/b"), std::string("a\\b"), std::string("0shot"), longest, tooLong}) {
    SCOPED_TRACE(text);
    const bool runs = text == "shot" || text == longest;
    Set("gfx_Capture", text.c_str());
    DrawFrame();
    EXPECT_EQ(m_pRenderer->IsCapturing(), runs);
    EXPECT_EQ(m_pDevice->GetCapture() != nullptr, runs);
    if (runs) {
      EXPECT_EQ(m_pRenderer->GetCapturePrefix(), folder.Path() + "\\Capture\\" + text);
    }
    // Ends the capture of this round through a frame, so the next text starts from a stopped state
    // and its result does not depend on the one before.
    Set("gfx_Capture", "0");
    DrawFrame();
    EXPECT_FALSE(m_pRenderer->IsCapturing());
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Capture"));
  Set("gfx_Capture", "shot");
  DrawFrame();
  ASSERT_TRUE(m_pRenderer->IsCapturing());
  // Unlike the switch, which needs a frame to take effect, releasing the resources stops the
  // capture at once. It also writes "0" back; were "shot" left standing, the switch would still
  // ask for a capture after it was stopped.
  m_pRenderer->ReleaseResources();
  EXPECT_FALSE(m_pRenderer->IsCapturing());
  EXPECT_EQ(m_pDevice->GetCapture(), nullptr);
  EXPECT_STREQ(g_W3Config.Text(kW3cCapture), "0");
  // Without a running capture the switch is written "0" as well.
  Set("gfx_Capture", "later");
  m_pRenderer->ReleaseResources();
  EXPECT_STREQ(g_W3Config.Text(kW3cCapture), "0");
}

// With all three levels at "1" the frame leaves the sampler states alone; the third level at "2"
// is already enough to have them set. The desktop width then picks the bias: 1023 still gives
// -0.6, 1024 gives -0.1.
TEST_F(WorldRendererFixture, MipStatesFollowTheThreeLevelsAndTheDesktopWidth) {
  MakeRenderer();
  struct SCase {
    const char* other;
    const char* terrain;
    const char* unit;
    INT desktop;
    bool set;
    float bias;
  };
  const SCase cases[] = {
      {"1", "1", "1", 800, false, 0.0f},   {"1", "1", "1", 1024, false, 0.0f}, {"6", "6", "6", 800, true, -0.6f},
      {"1", "1", "2", 800, true, -0.6f},   {"6", "6", "6", 1024, true, -0.1f}, {"6", "6", "6", 1023, true, -0.6f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.other) + c.terrain + c.unit + " " + std::to_string(c.desktop));
    Set("gfx_MipLevelForOther", c.other);
    Set("gfx_MipLevelForTerrain", c.terrain);
    Set("gfx_MipLevelForUnit", c.unit);
    m_pRenderer->SetDesktopWidth(c.desktop);
    // Marks the two stages so that a frame that leaves them alone shows.
    for (DWORD stage = 0; stage < 2; ++stage) {
      m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, 7);
      m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MIPMAPLODBIAS, 9);
    }
    std::vector<DWORD> seen;
    // Passes 1 and 32 each occur once, the first at the start of the table and the other well into
    // it. Two passes, two stages and two states make eight values, and the same values at both
    // points show that the states last in between.
    m_Passes.hook = [&](int code, DWORD) {
      if (code != 1 && code != 32) return;
      for (DWORD stage = 0; stage < 2; ++stage) {
        seen.push_back(SamplerState(m_pDevice, stage, D3DSAMP_MIPFILTER));
        seen.push_back(SamplerState(m_pDevice, stage, D3DSAMP_MIPMAPLODBIAS));
      }
    };
    DrawFrame();
    // The hook refers to the vector of this round, so it is dropped before that vector goes out of
    // scope.
    m_Passes.hook = nullptr;
    EXPECT_EQ(m_pRenderer->AreMipStatesSet(), c.set);
    // The LOD bias is a float that Direct3D takes in a DWORD, so it is compared by its bits. The 2
    // in the expected list is D3DTEXF_LINEAR.
    const DWORD bias = XxxD3DFloatBits(c.bias);
    const std::vector<DWORD> during =
        c.set ? std::vector<DWORD>{2, bias, 2, bias, 2, bias, 2, bias} : std::vector<DWORD>{7, 9, 7, 9, 7, 9, 7, 9};
    EXPECT_EQ(seen, during);
    for (DWORD stage = 0; stage < 2; ++stage) {
      // After the frame the states are set to 0, not put back to what they were: the marks 7 and 9
      // survive only if the frame never touched the stages.
      EXPECT_EQ(SamplerState(m_pDevice, stage, D3DSAMP_MIPFILTER), c.set ? 0u : 7u);
      EXPECT_EQ(SamplerState(m_pDevice, stage, D3DSAMP_MIPMAPLODBIAS), c.set ? 0u : 9u);
    }
  }
}

// Checks the clear from two sides: the hook at pass 33 reads the cached states once the clear is
// over, and the recorded calls show the states in force when its quad was drawn.
TEST_F(WorldRendererFixture, StencilClearSetsAndRestoresItsStates) {
  MakeRenderer();
  // States the clear must change for its quad.
  m_pDevice->SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESS);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILMASK, 5);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILWRITEMASK, 5);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILREF, 5);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  m_pDevice->SetRenderStateCached(D3DRS_STENCILFUNC, D3DCMP_NEVER);
  // Commits the odd values before the record is emptied further down. As they differ from what the
  // quad needs, the states the clear changes have to appear in the record as calls of their own.
  m_pDevice->CommitRenderStates();
  std::map<int, std::vector<DWORD>> after;
  m_Passes.hook = [&](int code, DWORD) {
    if (code != 33 || after.count(33) != 0) return;
    after[33] = {RenderState(m_pDevice, D3DRS_ZFUNC), RenderState(m_pDevice, D3DRS_ZWRITEENABLE),
                 RenderState(m_pDevice, D3DRS_COLORWRITEENABLE), RenderState(m_pDevice, D3DRS_STENCILENABLE)};
  };
  XxxD3DNullClearCalls();
  DrawFrame();
  EXPECT_EQ(after[33], (std::vector<DWORD>{D3DCMP_LESS, TRUE, 0xF, FALSE}));
  // The states the clear's one quad was drawn with.
  std::map<DWORD, DWORD> states;
  // Replays the record in call order: each SetRenderState overwrites its entry, so at a draw the
  // map holds the values in force at that moment and not those at the end of the frame.
  int quads = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState") states[call.args[0]] = call.args[1];
    if (call.method != "IDirect3DDevice9::DrawPrimitiveUP") continue;
    ++quads;
    EXPECT_EQ(call.args[0], static_cast<DWORD>(D3DPT_TRIANGLESTRIP));
    // Two triangles in a strip are four corners, one rectangle.
    EXPECT_EQ(call.args[1], 2u);
    EXPECT_EQ(states[D3DRS_STENCILENABLE], TRUE);
    EXPECT_EQ(states[D3DRS_STENCILMASK], 0xFFFFFFFFu);
    EXPECT_EQ(states[D3DRS_STENCILWRITEMASK], 0xFFFFFFFFu);
    EXPECT_EQ(states[D3DRS_STENCILREF], 0u);
    // REPLACE together with the reference value 0 and ALWAYS for both tests writes 0 to the
    // stencil of each pixel the quad covers. Colour writes and depth writes are off, so the
    // picture and the depth buffer stay as they are.
    EXPECT_EQ(states[D3DRS_STENCILPASS], static_cast<DWORD>(D3DSTENCILOP_REPLACE));
    EXPECT_EQ(states[D3DRS_STENCILFUNC], static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(states[D3DRS_ZFUNC], static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(states[D3DRS_ZWRITEENABLE], FALSE);
    EXPECT_EQ(states[D3DRS_COLORWRITEENABLE], 0u);
  }
  EXPECT_EQ(quads, 1);
}

// Bit 0 follows gfx_Fogshader and bit 1 gfx_FogShaderDetail, where "0.5" already counts as on. The
// map's no-fog flag clears both, and the case with all other map flags set shows that none of them
// matters. fogOfWarOff is 1 exactly when bit 0 is clear, even if the detail bit is set.
TEST_F(WorldRendererFixture, FogFlagsFollowTheSwitchesAndTheMapsNoFogFlag) {
  MakeRenderer();
  int fogShader = 0;
  ASSERT_EQ(g_pConsole->RegisterVariable("gfx_Fogshader", "0", 0, nullptr, nullptr, &fogShader), 0u);
  CMap map(4, 4, nullptr);
  m_pRenderer->SetMap(&map);
  struct SCase {
    const char* fogShader;
    const char* detail;
    DWORD mapFlags;
    DWORD fogFlags;
    BYTE fogOfWarOff;
  };
  const SCase cases[] = {
      {"1", "0", 0, 1, 0}, {"1", "1", 0, 3, 0}, {"0", "1", 0, 2, 1},
      {"1", "1", kMapFlagNoFog, 0, 1}, {"0", "0", 0, 0, 1}, {"1", "0.5", ~kMapFlagNoFog, 3, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.fogShader) + " " + c.detail + " " + std::to_string(c.mapFlags));
    Set("gfx_Fogshader", c.fogShader);
    Set("gfx_FogShaderDetail", c.detail);
    map.m_dwFlags = c.mapFlags;
    DrawFrame({0, 0, 8, 8}, 2);
    EXPECT_EQ(m_pRenderer->GetFogFlags(), c.fogFlags);
    EXPECT_EQ(fogOfWarOff, c.fogOfWarOff);
    // Only bit 0 of the fog flags is merged into the frame flags passed in, here 2. Fog flags 3
    // give 2 | 1 = 3, while fog flags 2 add nothing and leave 2.
    EXPECT_EQ(m_pRenderer->GetFrameFlags(), 2u | (c.fogFlags & 1u));
    EXPECT_EQ(g_pRenderCurrentMap, &map);
  }
  // The map drawn last is forgotten with the renderer.
  delete m_pRenderer;
  m_pRenderer = nullptr;
  EXPECT_EQ(g_pRenderCurrentMap, nullptr);
}

TEST_F(WorldRendererFixture, WithoutEnvironmentEveryValueTakesItsDefault) {
  MakeRenderer();
  DrawFrame({10.0f, 20.0f, 30.0f, 60.0f});
  EXPECT_EQ(m_pRenderer->GetShadowIntensity(), 0.5f);
  EXPECT_EQ(m_pRenderer->GetUnitLightFactor(), 1.0f);
  EXPECT_EQ(m_pRenderer->GetOtherLightFactor(), 1.0f);
  // -1 stands for no light index, as 0 and above can be real ones.
  EXPECT_EQ(m_pRenderer->GetLightIndex(), -1);
  EXPECT_EQ(m_pRenderer->GetFog().enabled, 0);
  EXPECT_EQ(m_pRenderer->GetFog().colour, 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m_pRenderer->GetLightColor()[i], 1.0f);
  // No terrain under the centre: the middle of the visible rectangle.
  EXPECT_EQ(m_pRenderer->GetShadowTarget().x, 20.0f);
  EXPECT_EQ(m_pRenderer->GetShadowTarget().y, 0.0f);
  // Map rows run towards negative z. The rectangle spans 20 to 60, its middle is 40, and the
  // target lies at -40; the height of 0 is the y value.
  EXPECT_EQ(m_pRenderer->GetShadowTarget().z, -40.0f);
}

// None of the alphas given to the two lights is 1, so a 1.0 read back from a light block can only
// have been put there by the renderer. Each other value is distinct enough to show which field it
// came from.
TEST_F(WorldRendererFixture, EnvironmentGivesLightsFogAndFactorsWithAlphasForcedToOne) {
  MakeRenderer();
  MapEnvironmentEntry env;
  env.fShadow = 0.25f;
  env.afFactorPair[0] = 0.75f;
  env.afFactorPair[1] = 1.5f;
  env.bFogEnable = 1;
  env.fFogStart = 10.0f;
  env.fFogEnd = 90.0f;
  env.dwFogColor = 0x00336699u;
  env.bObjectLightSetPresent = 1;
  env.dwObjectLightSetA = 3;
  env.afAmbient[0] = 0.5f;
  env.afAmbient[1] = 0.25f;
  env.afAmbient[2] = 1.0f;
  env.Light1 = {{0.1f, 0.2f, 0.3f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
  env.Light2 = {{0.4f, 0.4f, 0.4f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.3f}, {0.1f, 0.1f, 0.1f, 0.4f}, {1.0f, 0.0f, 0.0f}};
  env.Material.fPower = 8.0f;
  m_pRenderer->SetEnvironment(&env);
  DrawFrame();
  EXPECT_EQ(m_pRenderer->GetShadowIntensity(), 0.25f);
  EXPECT_EQ(m_pRenderer->GetUnitLightFactor(), 0.75f);
  EXPECT_EQ(m_pRenderer->GetOtherLightFactor(), 1.5f);
  // The index is taken from dwObjectLightSetA, with bObjectLightSetPresent set to 1; without an
  // environment it would be -1.
  EXPECT_EQ(m_pRenderer->GetLightIndex(), 3);
  EXPECT_EQ(m_pRenderer->GetFog().enabled, 1);
  // Fog being on does not make the ground's fog layer height fog: the
  // environment keeps no height byte, so the layer follows the depth.
  EXPECT_EQ(m_pRenderer->GetFog().heightFog, 0);
  EXPECT_EQ(m_pRenderer->GetFog().colour, 0x00336699u);
  EXPECT_EQ(m_pRenderer->GetFog().start, 10.0f);
  EXPECT_EQ(RenderState(m_pDevice, D3DRS_FOGCOLOR), 0x00336699u);
  // Made from the second colour of Light1, (1, 0.5, 0), cut to whole bytes and not rounded: 0.5 *
  // 255 = 127.5 becomes 0x7F. The alpha byte is 0 here, unlike the alphas in the light blocks.
  EXPECT_EQ(m_pRenderer->GetSunColor(), 0x00FF7F00u);
  EXPECT_EQ(m_pRenderer->GetTerrainLightBlock().ambient[3], 1.0f);
  EXPECT_EQ(m_pRenderer->GetEntityLightBlock().diffuse[3], 1.0f);
  EXPECT_EQ(m_pRenderer->GetEntityLightBlock().specular[3], 1.0f);
  EXPECT_EQ(m_pRenderer->GetLightSetA().power, 8.0f);
  EXPECT_EQ(m_pRenderer->GetLightSetA().diffuse[3], 1.0f);
  // The light colour comes from afAmbient, which has three parts; the fourth is filled with 1.
  EXPECT_EQ(m_pRenderer->GetLightColor()[1], 0.25f);
  EXPECT_EQ(m_pRenderer->GetLightColor()[3], 1.0f);
  // Distance fog switched off: the record stays all zero.
  Set("gfx_DisableDistanceFog", "1");
  DrawFrame();
  EXPECT_EQ(m_pRenderer->GetFog().enabled, 0);
  EXPECT_EQ(m_pRenderer->GetFog().colour, 0u);
  EXPECT_EQ(m_pRenderer->GetFog().end, 0.0f);
  // The renderer holds the address of a local entry, so it has to let go before the entry is
  // destroyed.
  m_pRenderer->SetEnvironment(nullptr);
}

// All sets share light 0 of the device. Sets 1 to 3 therefore switch it off before they write
// their own light and switch it on, while set 0 writes straight away. Switching a set off is a
// single LightEnable, and no SetLight.
TEST_F(WorldRendererFixture, LightSetsSelectLightZeroAndTurnTheTerrainLightOffFirst) {
  MakeRenderer();
  struct SCase {
    int set;
    bool on;
    std::vector<std::string> calls;
  };
  const SCase cases[] = {
      {0, true, {"SetLight", "LightEnable1"}},
      {0, false, {"LightEnable0"}},
      {1, true, {"LightEnable0", "SetLight", "LightEnable1"}},
      {2, true, {"LightEnable0", "SetLight", "LightEnable1"}},
      {3, true, {"LightEnable0", "SetLight", "LightEnable1"}},
      {3, false, {"LightEnable0"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.set);
    XxxD3DNullClearCalls();
    m_pRenderer->SelectLightSet(c.set, c.on);
    std::vector<std::string> calls;
    for (const SXxxD3DCall& call : CallsStartingWith("IDirect3DDevice9::")) {
      // The light's index is the first argument of both SetLight and LightEnable; the second
      // argument of LightEnable is the on or off that ends up in the name.
      EXPECT_EQ(call.args[0], 0u);
      if (call.method == "IDirect3DDevice9::SetLight") calls.push_back("SetLight");
      if (call.method == "IDirect3DDevice9::LightEnable") calls.push_back("LightEnable" + std::to_string(call.args[1]));
    }
    EXPECT_EQ(calls, c.calls);
  }
  // Set 2 takes its ambient colour from the light colour of the frame.
  D3DLIGHT9 light = {};
  m_pRenderer->SelectLightSet(2, true);
  ASSERT_EQ(m_pDevice->GetLight(0, &light), XXX_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.z, 1.0f);
  // No environment is set, so the frame's light colour has its default of 1 in each channel.
  EXPECT_EQ(light.Ambient.r, 1.0f);
  EXPECT_EQ(light.Diffuse.a, 1.0f);
}

TEST_F(WorldRendererFixture, LoadResourcesLoadsTheMarksInOrderAndStopsAtAMissingOne) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  m_pRenderer = new CWorldRenderer(m_pDevice);
  m_pRenderer->SetResourceSource(&m_Files);
  m_Files.names.erase(kWorldMarkTextureNames[1]);
  EXPECT_EQ(m_pRenderer->LoadResources(nullptr, 0), W3_E_TEXTUREFILE);
  // The terrain drawer's water textures come first, with the terrain.
  const std::vector<std::string> asked = {kTerrainWaterBumpTexture, kTerrainWaterReflectionTexture,
                                          kWorldMarkTextureNames[0], kWorldMarkTextureNames[1]};
  // The name that cannot be found is still asked for, and it is the last: the third mark and
  // everything behind it are not tried. The null entity drawer below confirms that loading stopped
  // there.
  EXPECT_EQ(m_Files.asked, asked);
  EXPECT_NE(m_pRenderer->GetMarkTexture(0), nullptr);
  EXPECT_EQ(m_pRenderer->GetMarkTexture(1), nullptr);
  EXPECT_EQ(m_pRenderer->GetEntities(), nullptr);
  // What was made before stays until the renderer goes.
  EXPECT_NE(m_pRenderer->GetSprites(), nullptr);
  EXPECT_NE(m_pRenderer->GetTerrain(), nullptr);
  // All there: the three marks, then the debug shapes' texture.
  m_Files.names.insert(kWorldMarkTextureNames[1]);
  m_Files.asked.clear();
  // The second attempt uses a new renderer, because the failed one keeps the sprites and the
  // terrain it had already made. The list of names is emptied so that it holds only this attempt.
  delete m_pRenderer;
  m_pRenderer = new CWorldRenderer(m_pDevice);
  m_pRenderer->SetResourceSource(&m_Files);
  EXPECT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
  // Then the entity drawer's: its three marks, the rank icons of both
  // races and the status bar picture.
  std::vector<std::string> all = {kTerrainWaterBumpTexture,   kTerrainWaterReflectionTexture,
                                  kWorldMarkTextureNames[0],  kWorldMarkTextureNames[1],
                                  kWorldMarkTextureNames[2],  kTrackWaterRingTexture,
                                  kTrackDustTexture,          kTrackNodeTexture,
                                  kWeatherSnowTexture,        kWeatherRainTexture,
                                  kWeatherGroundRainTexture,
                                  kDebugArrowTexture,         kDebugCircleTexture};
  for (const char* name : kEntityMarkTextureNames) all.push_back(name);
  for (const auto& list : kEntityRankIconNames) all.insert(all.end(), std::begin(list), std::end(list));
  all.push_back(kEntityBarTextureName);
  EXPECT_EQ(m_Files.asked, all);
  EXPECT_NE(m_pRenderer->GetEntities(), nullptr);
  EXPECT_EQ(m_pRenderer->GetSprites()->GetQuadCapacity(), 2000);
}

// Memory that runs out after a number of allocations: every later request
// is refused.
int g_iAllocationsLeft = 0;
// True means refused. With 2 left, two requests are granted while the counter goes to 1 and 0; the
// third is refused, and as the counter keeps falling below zero, so are those that follow. The
// size plays no part. The counter is a global because the hook is a plain function pointer.
bool RefuseOnceUsedUp(SIZE_T) { return g_iAllocationsLeft-- <= 0; }

// Wherever memory runs out, loading ends with 0x80048008 (nothing thrown),
// and a new renderer loads once memory is back.
TEST_F(WorldRendererFixture, LoadResourcesEndsWithOutOfMemoryWhereverMemoryRunsOut) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  int allowed = 0;
  int step = 1;
  // Starts as out of memory to enter the loop; the first load that succeeds ends it.
  DWORD result = XXX_E_OUTOFMEMORY;
  while (result == XXX_E_OUTOFMEMORY) {
    m_pRenderer = new CWorldRenderer(m_pDevice);
    m_pRenderer->SetResourceSource(&m_Files);
    bool threw = false;
    // Set after the renderer is built, so the allowance is spent on what LoadResources allocates
    // and not on the renderer itself.
    g_iAllocationsLeft = allowed;
    GlobalAllocSetRefusalHook(&RefuseOnceUsedUp);
    try {
      result = m_pRenderer->LoadResources(nullptr, 0);
    } catch (...) {
      threw = true;
    }
    // Taken out before any assertion runs, since the test's own messages and the cleanup may need
    // memory too.
    GlobalAllocSetRefusalHook(nullptr);
    ASSERT_FALSE(threw) << allowed;
    ASSERT_TRUE(result == XXX_E_OUTOFMEMORY || result == 0u) << allowed << " " << std::hex << result;
    // With nothing granted the load fails before its first objects are in place, which pins down
    // the early end of the sequence.
    if (allowed == 0) {
      EXPECT_EQ(result, XXX_E_OUTOFMEMORY);
      EXPECT_EQ(m_pRenderer->GetTerrain(), nullptr);
      EXPECT_EQ(m_pRenderer->GetSprites(), nullptr);
    }
    delete m_pRenderer;
    m_pRenderer = nullptr;
    allowed += step;
    // The step grows by about half each time, so the allowances run 0, 1, 3, 7, 14, 25, 42: close
    // together for the first allocations, then wide enough to reach a full load in few rounds.
    step = step * 3 / 2 + 1;
  }
  m_pRenderer = new CWorldRenderer(m_pDevice);
  m_pRenderer->SetResourceSource(&m_Files);
  EXPECT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
  EXPECT_NE(m_pRenderer->GetEntities(), nullptr);
}

TEST_F(WorldRendererFixture, AMissingDebugShapeTextureDoesNotFailLoading) {
  // Removed before MakeRenderer, which does the loading. A world mark that is not found ends
  // loading with an error, but this texture is optional; the entity drawer is made late in the
  // sequence, so its presence shows that loading went on.
  m_Files.names.erase(kDebugArrowTexture);
  MakeRenderer();
  EXPECT_NE(m_pRenderer->GetEntities(), nullptr);
}

// The entity drawer's bounding volumes and footprint cubes draw with the
// renderer's own sphere and box meshes.
TEST_F(WorldRendererFixture, TheEntityDrawerGetsTheSphereAndBoxMeshes) {
  MakeRenderer();
  const CEntityRenderer* entities = m_pRenderer->GetEntities();
  ASSERT_NE(entities, nullptr);
  ASSERT_NE(entities->GetSphereShape(), nullptr);
  ASSERT_NE(entities->GetCubeShape(), nullptr);
  EXPECT_EQ(entities->GetSphereShape()->GetKind(), W3_SHAPE_SPHERE);
  EXPECT_EQ(entities->GetCubeShape()->GetKind(), W3_SHAPE_BOX);
}

// Level 2 gives a map 1024 wide, levels 3 and 4 one of 2048, and levels 0 and 1 none. Fractions
// are cut, so "4.9" is 4; values outside 0 to 4, "nan" and "inf" count as 0. In those cases the
// text of the switch stays as written. Only the fallback without render targets changes it: "3"
// becomes level 1 and the switch then reads "1".
TEST_F(WorldRendererFixture, ShadowLevelIsReadOnceAndFallsBackWithoutARenderTarget) {
  struct SCase {
    const char* text;
    bool targets;
    LONG level;
    UINT size;
    const char* after;
  };
  const SCase cases[] = {
      {"0", true, 0, 0, "0"},     {"1", true, 1, 0, "1"},   {"2", true, 2, 1024, "2"}, {"3", true, 3, 2048, "3"},
      {"4", true, 4, 2048, "4"},  {"4.9", true, 4, 2048, "4.9"}, {"5", true, 0, 0, "5"},   {"7", true, 0, 0, "7"},
      {"-1", true, 0, 0, "-1"},   {"nan", true, 0, 0, "nan"}, {"inf", true, 0, 0, "inf"}, {"3", false, 1, 0, "1"},
  };
  OpenDisplay();
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.targets ? "" : " no targets"));
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    if (!c.targets) config.renderTargetFormats.clear();
    // Has to precede Create, so that the new device is made with this round's formats. Each round
    // starts from the default configuration, which undoes an emptied format list.
    XxxD3DNullConfigure(config);
    ASSERT_EQ(Create(), XXX_OK);
    Set("gfx_ShadowLevel", c.text);
    m_pRenderer = new CWorldRenderer(m_pDevice);
    m_pRenderer->SetResourceSource(&m_Files);
    EXPECT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
    EXPECT_EQ(m_pRenderer->GetShadowLevel(), c.level);
    EXPECT_EQ(m_pRenderer->GetShadowMap() != nullptr, c.size != 0);
    if (c.size != 0) {
      EXPECT_EQ(m_pRenderer->GetShadowMap()->GetTarget()->GetWidth(), c.size);
    }
    EXPECT_STREQ(g_W3Config.Text(kW3cShadowLevel), c.after);
    delete m_pRenderer;
    m_pRenderer = nullptr;
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
}

TEST_F(WorldRendererFixture, TheGlobalNamesTheRendererWhileItLives) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  EXPECT_EQ(g_pWorldRenderer, nullptr);
  m_pRenderer = new CWorldRenderer(m_pDevice);
  EXPECT_EQ(g_pWorldRenderer, m_pRenderer);
  EXPECT_EQ(m_pDevice->GetFirstResource(), m_pRenderer);
  // Kept as an address to compare with and never followed, since the object is deleted on the next
  // line.
  const CW3DeviceResource* gone = m_pRenderer;
  delete m_pRenderer;
  m_pRenderer = nullptr;
  EXPECT_EQ(g_pWorldRenderer, nullptr);
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    EXPECT_NE(r, gone);
  }
}

// Two dots are refused anywhere, even inside a name such as "a..b", and so are both slashes and
// the colon. The length limit includes 64, and null is answered with false.
TEST(WorldRendererChecks, CapturePrefixIsABareNameOfAtMost64Characters) {
  struct SCase {
    std::string text;
    bool allowed;
  };
  const SCase cases[] = {
      {"shot", true},  {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"", false},
      {"..", false},   {"a..b", false},               {"a/b", false},                {"a\\b", false},
      {"c:x", false},  {"frame_1", true},
  };
  for (const SCase& c : cases) EXPECT_EQ(CWorldRenderer::IsCapturePrefixAllowed(c.text.c_str()), c.allowed) << c.text;
  EXPECT_FALSE(CWorldRenderer::IsCapturePrefixAllowed(nullptr));
}

// A squared distance q strictly between 0 and 100 gives 1 minus an approximate root of q / 100;
// zero, negative values and everything from 100 up give 0. The expected value is built with the
// same bit steps because the comparison is exact.
TEST(WorldRendererChecks, ProximityOfTheNearestSquaredDistance) {
  // The quick root of 0.36 on the float's bits.
  const float b = 36.0f * 0.01f;
  LONG bits;
  // Copies the bits, as reading the float through a LONG pointer would break the language's
  // aliasing rules.
  std::memcpy(&bits, &b, sizeof bits);
  // Halving the distance from the bits of 1.0 halves the exponent and roughly takes the root. 0.36
  // is 1.44 * 2^-2, an offset of -1.56 exponent steps; half of that is -0.78, which reads as 1.22
  // * 2^-1 = 0.61. The proximity is then about 0.39.
  bits = ((bits - 0x3F800000) >> 1) + 0x3F800000;
  float root;
  std::memcpy(&root, &bits, sizeof root);
  struct SCase {
    float q;
    float value;
  };
  const SCase cases[] = {
      {-1.0f, 0.0f}, {0.0f, 0.0f}, {36.0f, 1.0f - root}, {100.0f, 0.0f}, {100.5f, 0.0f}, {1000.0f, 0.0f},
  };
  for (const SCase& c : cases) EXPECT_EQ(CWorldRenderer::ProximityOfDistance(c.q), c.value) << c.q;
  // Makes sure that the approximation can be told from the true root; otherwise an exact square
  // root in the renderer would pass as well.
  EXPECT_NE(root, 0.6f);
  EXPECT_NEAR(root, 0.6f, 0.05f);
}

TEST_F(WorldRendererFixture, TheFrameSetsTheCamerasProximityAndHandsItTheCamera) {
  MakeRenderer();
  CW3Camera camera;
  // A start value other than 0, so that the 0 found after the frame must have been written by it.
  camera.m_fProximity = 0.7f;
  m_pRenderer->SetCamera(&camera);
  // No entity asks for it: the value is 0.
  DrawFrame();
  EXPECT_EQ(camera.m_fProximity, 0.0f);
  m_pRenderer->SetCamera(nullptr);
}

// The text is "1" in both frames; only the developer flag on the variable differs. With the flag
// the "1" is ignored and the frame runs, without its silhouettes as their switch is off. Once the
// flag is removed, the same text takes effect and nothing is drawn.
TEST_F(WorldRendererFixture, ADeveloperSwitchOutsideItsModeReadsItsDefault) {
  MakeRenderer();
  const int index = g_pConsole->FindVariable("gfx_DontDraw");
  ASSERT_GT(index, 0);
  ASSERT_EQ(g_pConsole->SetVariableText(index, "1"), 0u);
  DrawFrame();
  EXPECT_EQ(m_Passes.passes, Without({}, false));
  g_pConsole->RemoveVariableFlags(index, CONSOLE_FLAG_DEVELOPER);
  m_Passes.passes.clear();
  DrawFrame();
  EXPECT_TRUE(m_Passes.passes.empty());
}

TEST_F(WorldRendererFixture, TheBackgroundObjectIsLoadedOnlyWithEntityHeads) {
  OpenDisplay();
  ASSERT_EQ(Create(), XXX_OK);
  int heads = 0;
  ASSERT_EQ(g_pConsole->RegisterVariable("load_EntityHeads", "0", 0, nullptr, nullptr, &heads), 0u);
  for (const char* value : {"0", "1"}) {
    SCOPED_TRACE(value);
    // Set before LoadResources, which decides whether the background object is made. The variable
    // is registered once and only its text changes between the rounds.
    ASSERT_EQ(g_pConsole->SetVariableText(heads, value), 0u);
    m_pRenderer = new CWorldRenderer(m_pDevice);
    m_pRenderer->SetResourceSource(&m_Files);
    EXPECT_EQ(m_pRenderer->LoadResources(nullptr, 0), 0u);
    // The object is read on first use.
    EXPECT_EQ(m_pRenderer->GetBackgroundObject() != nullptr, value[0] == '1');
    delete m_pRenderer;
    m_pRenderer = nullptr;
  }
}

// The track steps read the game server's time, the frame's map and the
// visible area the map view hands the terrain: a print past its time is
// taken out of the pool by the frame, and only when it lies in the area.
namespace {

// The visible area of the map's first side x side cells, every row whole.
CVisibleArea SquareVisibleArea(LONG side) {
  CVisibleArea area;
  // Last row and last column are inclusive: a side of 16 gives 15 for both, 256 cells, and a span
  // from 0 to 15 in each row. The side must not exceed the number of rows that aiSpans has.
  area.iLastRow = side - 1;
  area.iLastX = side - 1;
  area.dwCellTotal = static_cast<DWORD>(side * side);
  for (LONG y = 0; y < side; ++y) {
    area.aiSpans[y][0] = 0;
    area.aiSpans[y][1] = side - 1;
  }
  return area;
}

}  // namespace

// The print is laid at time 1000. At 7001 it is 6001 old and would go, yet it stays as long as the
// terrain has no visible area. With the area set, it survives at 6000, being 5000 old, and is
// removed at 7001. Both conditions are thus tested apart.
TEST_F(WorldRendererFixture, TheTrackStepsAgeThePrintsOfTheVisibleAreaAtTheGameTime) {
  MakeRenderer();
  CMap map(16, 16, nullptr);
  m_pRenderer->SetMap(&map);
  FootprintPool& pool = map.m_pTerrain->GetFootprints();
  ASSERT_NE(pool.Add(0x4, 1000, nullptr, 5.25f, 0.0f, 5.25f, 0.0f), nullptr);
  m_pServer->m_iGameTime = 7001;
  DrawFrame({0, 0, 16, 16}, 2);
  EXPECT_EQ(pool.GetCount(), 1u);  // no visible area: no bucket walked
  const CVisibleArea area = SquareVisibleArea(16);
  m_pRenderer->GetTerrain()->SetVisibleArea(&area);
  m_pServer->m_iGameTime = 6000;
  DrawFrame({0, 0, 16, 16}, 2);
  EXPECT_EQ(pool.GetCount(), 1u);
  m_pServer->m_iGameTime = 7001;
  DrawFrame({0, 0, 16, 16}, 2);
  EXPECT_EQ(pool.GetCount(), 0u);
  // The terrain keeps a pointer to the local area, which ends with this test.
  m_pRenderer->GetTerrain()->SetVisibleArea(nullptr);
}

// With frame flag bit 2 the frame draws one cube for each flagged half-cell
// of the map grid's display plane inside the visible rectangle (doubled to
// half-cells); without it, or without a plane, none.
TEST_F(WorldRendererFixture, TheFootprintGridShowsTheFlaggedHalfCellsOfTheVisibleRectangle) {
  MakeRenderer();
  CMap map(16, 16, nullptr);
  CMapGrid* grid = new CMapGrid(&map);  // the map's from here on
  m_pRenderer->SetMap(&map);
  // One byte per half-cell, row after row, so half-cell (x, y) lies at y * m_dwColumns + x.
  // Halving both numbers gives the cell: (4, 6) and (5, 7) fall in cell (2, 3). Any flag that is
  // set counts, hence the different values.
  std::vector<BYTE> plane(static_cast<std::size_t>(grid->m_dwColumns) * grid->m_dwRows, 0);
  // Half-cells of cells (2, 3) and (5, 5), and one of cell (12, 3) beyond
  // the visible columns 0-9.
  plane[6 * grid->m_dwColumns + 4] = 0x01;
  plane[7 * grid->m_dwColumns + 5] = 0x41;
  plane[11 * grid->m_dwColumns + 10] = 0x08;
  plane[6 * grid->m_dwColumns + 24] = 0x01;
  // Ten columns are half-cells 0 to 19. The mark at half-cell 24 lies outside, which leaves 3 of
  // the 4.
  const CVisibleArea area = SquareVisibleArea(10);
  m_pRenderer->GetTerrain()->SetVisibleArea(&area);
  // The draws of step 15 (the steps after it begin with 16).
  std::size_t atGrid = 0, cubes = 0;
  bool inGrid = false;
  // The hook is called before the pass draws, so the difference between pass 15 and the next 16 is
  // what was drawn in between. Pass 6 lies there too; the 0 expected without a plane shows that it
  // adds nothing here. inGrid stops the later passes with code 16 from counting again.
  m_Passes.hook = [&](int code, DWORD) {
    if (code == 15) atGrid = XxxD3DNullDraws().size(), inGrid = true;
    if (code == 16 && inGrid) cubes = XxxD3DNullDraws().size() - atGrid, inGrid = false;
  };
  auto draws = [&](DWORD flags) {
    XxxD3DNullClearCalls();
    cubes = 0;
    inGrid = false;
    // Direct3D 9 takes draw calls only between BeginScene and EndScene, so the test opens the
    // scene around the frame itself.
    EXPECT_EQ(m_pDevice->GetD3DDevice()->BeginScene(), D3D_OK);
    DrawFrame({0, 0, 10, 10}, flags);
    EXPECT_EQ(m_pDevice->GetD3DDevice()->EndScene(), D3D_OK);
    return cubes;
  };
  EXPECT_EQ(draws(2 | 4), 0u) << "no plane yet";
  grid->m_pDisplayPlane = plane.data();
  EXPECT_EQ(draws(2 | 4), 3u);
  // The plane is still set, so the missing value 4 in the flags is all that turns the cubes off.
  EXPECT_EQ(draws(2), 0u);
  m_Passes.hook = nullptr;
  // The plane's memory belongs to the vector and not to the grid, so it is taken back before
  // either of them is destroyed.
  grid->m_pDisplayPlane = nullptr;
  m_pRenderer->GetTerrain()->SetVisibleArea(nullptr);
}

TEST_F(WorldRendererFixture, TheTrailDrawerComesWithTheResourcesAndGoesWithThem) {
  MakeRenderer();
  ASSERT_NE(m_pRenderer->GetTrails(), nullptr);
  // With the trail nodes shown the frame still runs every pass (no map: the
  // trails find no level and draw nothing).
  Set("gfx_DrawTrackNodes", "1");
  // Needed for the full count of 60, since the silhouette passes would otherwise be left out.
  Set("gfx_DrawHiddenEntities", "1");
  DrawFrame();
  EXPECT_EQ(m_Passes.passes.size(), kWorldPassCount);
  m_pRenderer->ReleaseResources();
  EXPECT_EQ(m_pRenderer->GetTrails(), nullptr);
}
