// The weather: the emitters' configuration, the count ramps and the tester
// commands that start them, the tile offsets, and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "files/Console.h"
#include "gameserver/server/WeatherControl.h"
#include "particles/physics/PhysicsParticles.h"
#include "particles/physics/WeatherParticleSystem.h"

namespace {

// Drives the weather the way the game does: console commands set a target count and a step on an
// emitter, and each Step of the control moves the count towards it and advances the particles.
// Settings and ramp state are read from the emitter, while velocities, bounds and live particles
// are read from the physics system behind it, which this helper reaches. The control needs a
// console before it is made, since its commands live there, and must go before the console shuts
// down. Rain commands drive two emitters, the ground rain at twice the count.
HPPS Handle(const CWeatherEmitter* e) {
  auto* system = dynamic_cast<CWeatherParticleSystem*>(e->GetSystem());
  return system != nullptr ? system->GetHandle() : nullptr;
}

class Weather : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    // Counted before the control exists, so the tests can measure how many systems it adds and the
    // teardown can tell that all of them were released.
    m_iSystemsBefore = GetPhysicsParticleSystemCount();
    m_pControl = new CWeatherControl();
  }
  void TearDown() override {
    // The control goes first: its release takes its commands off the console, which therefore
    // still has to be there.
    delete m_pControl;
    EXPECT_EQ(GetPhysicsParticleSystemCount(), m_iSystemsBefore);
    g_pConsole->Shutdown();
  }
  // The typed text goes through "%s", so a percent sign in a command is not taken as a format.
  void Run(const char* line) { g_pConsole->Execute("%s", line); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_pControl->Step();
  }

  CWeatherControl* m_pControl = nullptr;
  int m_iSystemsBefore = 0;
};

TEST_F(Weather, TheEmittersAreConfigured) {
  CWeatherControl& w = *m_pControl;
  EXPECT_EQ(g_pWeatherControl, &w);
  // Four emitters with one system each: snow, rain, ground rain and rain flow. The fifth pointer
  // stays null.
  EXPECT_EQ(GetPhysicsParticleSystemCount(), m_iSystemsBefore + 4);
  EXPECT_EQ(w.m_pFifth, nullptr);
  ASSERT_NE(w.m_pDropList, nullptr);
  EXPECT_EQ(w.m_pDropList->pOwner, &w);
  EXPECT_EQ(w.m_pDropList->chain.GetCount(), 0);

  struct SExpect {
    const CWeatherEmitter* e;
    const char* name;
    BYTE kind;
    int type;
    int mode;
    int placement;
    float velocity[3];
    float spread;
    float gravity[3];
    float bounds[6];  // min x, max x, min y, max y, min z, max z
    float origin[3];
    short tiles[3];  // i, k, j
    BYTE locks[3];
    float sizes[3][2];
    BYTE sizeCount;
    DWORD color;
  };
  // The floats are compared exactly, which works because the same literals are expected to be
  // stored unchanged.
  const SExpect table[] = {
      {w.m_pSnow, "Snow", 2, 1, 0, 2, {-0.017f, -0.042f, -0.1f}, 0.05f, {0, 0, 0}, {0, 15, 0, 10, 0, 15},
       {-20, -20, 0}, {4, 4, 1}, {0, 0, 0}, {{0.04f, 0.04f}, {0.05f, 0.05f}, {0.06f, 0.06f}}, 3, 0xFFFFFFFFu},
      {w.m_pRain, "Rain", 1, 1, 1, 2, {-0.1f, 0.02f, -0.8f}, 0.5f, {0, 0, 0}, {0, 15, 0, 15, 0, 15},
       {-20, -20, 0}, {4, 4, 1}, {0, 1, 1}, {{0.06f, 2.7f}, {0.06f, 3.6f}, {0.06f, 4.5f}}, 3, 0xFFFFFFFFu},
      {w.m_pGroundRain, "GroundRain", 1, 2, 0, 1, {0, 0, 0.15f}, 0.07f, {0, 0, -0.03f}, {-5, 5, -1, 0, -5, 15},
       {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {{0.05f, 0.05f}, {0.07f, 0.07f}, {0.1f, 0.1f}}, 3, 0xFFFFFFFFu},
      // The rain flow keeps what the constructor gives.
      {w.m_pRainFlow, "", 0, 0, 0, 0, {0, 0, 0}, 0.0f, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0}, {1, 1, 1},
       {0, 0, 0}, {{0, 0}, {0, 0}, {0, 0}}, 0, 0u},
  };
  for (const SExpect& x : table) {
    ASSERT_NE(x.e, nullptr) << x.name;
    const CWeatherEmitter& e = *x.e;
    const HPPS s = Handle(&e);
    ASSERT_NE(s, nullptr) << x.name;
    EXPECT_STREQ(e.m_pszName, x.name);
    EXPECT_EQ(e.m_ucKind, x.kind) << x.name;
    EXPECT_EQ(s->iType, x.type) << x.name;
    EXPECT_EQ(s->iVelocityMode, x.mode) << x.name;
    EXPECT_EQ(e.m_iPlacement, x.placement) << x.name;
    EXPECT_EQ(s->fSpread, x.spread) << x.name;
    EXPECT_EQ(s->fRestitution, 0.99f) << x.name;
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(s->afVelocity[a], x.velocity[a]) << x.name;
      // The velocity is held twice, in the system that moves the particles and in the emitter, and
      // the two must agree. The bounds below are checked in both places for the same reason.
      EXPECT_EQ(e.m_afVelocity[a], x.velocity[a]) << x.name;
      EXPECT_EQ(s->afAcceleration[a], x.gravity[a]) << x.name;
      EXPECT_EQ(s->afEmitter[a], 0.0f) << x.name;
      EXPECT_EQ(e.m_afOffset[a], x.origin[a]) << x.name;
      EXPECT_EQ(e.m_asTriple[a], x.tiles[a]) << x.name;
      EXPECT_EQ(e.m_aucAxisLock[a], x.locks[a]) << x.name;
      EXPECT_EQ(e.m_afPairs[a][0], x.sizes[a][0]) << x.name;
      EXPECT_EQ(e.m_afPairs[a][1], x.sizes[a][1]) << x.name;
    }
    ASSERT_NE(s->pBounds, nullptr) << x.name;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(s->pBounds[i], x.bounds[i]) << x.name << " bound " << i;
      EXPECT_EQ(e.m_afBounds[i], x.bounds[i]) << x.name << " bound " << i;
    }
    EXPECT_EQ(e.m_ucPairCount, x.sizeCount) << x.name;
    EXPECT_EQ(e.m_dwColor, x.color) << x.name;
    EXPECT_EQ(GetPhysicsParticleCount(s), 0u) << x.name;
    EXPECT_EQ(e.m_ucRampActive, 0) << x.name;
  }
  // The configured emitters hold no particles: their rings are emptied.
  EXPECT_EQ(Handle(w.m_pSnow)->dwLimit, 0u);
  // The rain flow is not configured, so its ring keeps the full limit although it holds no live
  // particle either.
  EXPECT_EQ(Handle(w.m_pRainFlow)->dwLimit, kPhysicsMaxParticles);
}

TEST_F(Weather, TheCommandsAreTesterCommands) {
  for (const char* name : {"SnowParticleNumber", "RainParticleNumber", "SmokeParticleNumber"}) {
    const int index = g_pConsole->FindCommand(name);
    // FindCommand gives 0 for an unknown name, so a registered command has an index above 0.
    ASSERT_GT(index, 0) << name;
    EXPECT_EQ(g_pConsole->GetCommandFlags(index) & CONSOLE_FLAG_TESTER, CONSOLE_FLAG_TESTER) << name;
  }
  // Typed by a player who is no tester: refused, nothing ramps.
  g_pConsole->ExecuteAsUser("SnowParticleNumber 600");
  // The same command ramps the snow when it comes through Execute, as the later tests do; only the
  // user's path checks the tester flag.
  EXPECT_EQ(m_pControl->m_pSnow->m_ucRampActive, 0);
}

TEST_F(Weather, RampsMoveTheCountsFrameByFrame) {
  struct SCase {
    const char* line;
    const CWeatherEmitter* emitter;
    int frames;      // until the target is reached
    DWORD target;
  };
  CWeatherControl& w = *m_pControl;
  // Without a rate the step is 10 particles a frame: 600 takes 60 frames. A rate is per second,
  // and 30 a second comes to 1 a frame. Ground rain doubles both target and step, so "300 600"
  // means 600 particles at 40 a frame, done in 15 frames.
  const SCase cases[] = {
      {"SnowParticleNumber 600", w.m_pSnow, 60, 600},
      {"SnowParticleNumber 600 30", w.m_pSnow, 600, 600},
      {"RainParticleNumber 1000", w.m_pRain, 100, 1000},
      {"RainParticleNumber 1000", w.m_pGroundRain, 100, 2000},
      {"RainParticleNumber 300 600", w.m_pGroundRain, 15, 600},
  };
  for (const SCase& c : cases) {
    // A huge rate brings the count to 0 in a single frame, so every case starts empty whatever the
    // one before it left. Both commands are needed because the cases use all three emitters.
    Run("SnowParticleNumber 0 1e30");
    Run("RainParticleNumber 0 1e30");
    Frames(1);
    ASSERT_EQ(c.emitter->GetParticleCount(), 0) << c.line;
    Run(c.line);
    // The division is exact in every case: 10, 1, 10, 20 and 40 particles a frame.
    const int step = static_cast<int>(c.target) / c.frames;
    for (int frame = 1; frame < c.frames; ++frame) {
      Frames(1);
      ASSERT_EQ(c.emitter->GetParticleCount(), step * frame) << c.line << " frame " << frame;
      // The ramp has to stay active on every frame before the target is reached.
      ASSERT_EQ(c.emitter->m_ucRampActive, 1) << c.line;
    }
    Frames(1);
    EXPECT_EQ(c.emitter->GetParticleCount(), static_cast<int>(c.target)) << c.line;
    // More frames after the target must not carry the count past it.
    Frames(5);
    EXPECT_EQ(c.emitter->GetParticleCount(), static_cast<int>(c.target)) << c.line;
  }
}

TEST_F(Weather, ARampDownDropsTheSurplusInRingOrder) {
  CWeatherControl& w = *m_pControl;
  Run("SnowParticleNumber 600");
  Frames(60);
  const HPPS s = Handle(w.m_pSnow);
  ASSERT_EQ(GetPhysicsParticleCount(s), 600u);
  // Every live particle was emitted into the box and moves.
  for (DWORD i = 0; i < 600; ++i) ASSERT_NE(s->aParticles[i].afVelocity[2], 0.0f) << i;
  Run("SnowParticleNumber 100");
  Frames(1);
  // A ramp down uses the same default step: 600 - 10 = 590 after one frame, and 49 more frames
  // take off 490 to reach 100.
  EXPECT_EQ(GetPhysicsParticleCount(s), 590u);
  // The ring's limit shrinks together with the count.
  EXPECT_EQ(s->dwLimit, 590u);
  Frames(49);
  EXPECT_EQ(GetPhysicsParticleCount(s), 100u);
  Frames(5);
  EXPECT_EQ(GetPhysicsParticleCount(s), 100u);
  // Raising it again emits the missing particles into the box.
  Run("SnowParticleNumber 110");
  Frames(1);
  // The ten missing particles equal one default step, so a single frame is enough.
  EXPECT_EQ(GetPhysicsParticleCount(s), 110u);
}

TEST_F(Weather, CommandArgumentsAreTypedInput) {
  struct SCase {
    const char* line;
    bool starts;  // the snow ramp was started
    DWORD target;
    float step;
    int countAfter3;  // particles after three frames from 0
  };
  const float inf = std::numeric_limits<float>::infinity();
  // No argument starts nothing, while text that is not a number counts as 0 and does start a ramp.
  // Counts are held within 0 to 10000, and "12abc" reads as 12, reached as 10, then 12. A
  // negative, nan or unreadable rate gives step 0, so the ramp is active but the count stands
  // still. "1e40" is too large for a float and becomes infinite, which reaches the target in one
  // frame.
  const SCase cases[] = {
      {"SnowParticleNumber", false, 0, 0.0f, 0},
      {"SnowParticleNumber abc", true, 0, 10.0f, 0},
      {"SnowParticleNumber -5", true, 0, 10.0f, 0},
      {"SnowParticleNumber 12abc", true, 12, 10.0f, 12},
      {"SnowParticleNumber 99999999999", true, 10000, 10.0f, 30},
      {"SnowParticleNumber 10000", true, 10000, 10.0f, 30},
      {"SnowParticleNumber 10001", true, 10000, 10.0f, 30},
      {"SnowParticleNumber 600 -3", true, 600, 0.0f, 0},
      {"SnowParticleNumber 600 nan", true, 600, 0.0f, 0},
      {"SnowParticleNumber 600 abc", true, 600, 0.0f, 0},
      {"SnowParticleNumber 600 1e40", true, 600, inf, 600},
      {"SnowParticleNumber 600 60", true, 600, 60.0f * CWeatherControl::kFrameTime, 6},
      {"SmokeParticleNumber 600", false, 0, 0.0f, 0},
  };
  CWeatherEmitter& snow = *m_pControl->m_pSnow;
  for (const SCase& c : cases) {
    // Cleared by hand so that a command which should start nothing cannot pass or fail on the ramp
    // of the case before.
    snow.SetParticleCount(0);
    snow.m_ucRampActive = 0;
    snow.m_dwRampTarget = 0;
    snow.m_fRampStep = 0.0f;
    Run(c.line);
    EXPECT_EQ(snow.m_ucRampActive, c.starts ? 1 : 0) << c.line;
    EXPECT_EQ(snow.m_dwRampTarget, c.target) << c.line;
    // Infinity needs its own check: infinity minus infinity is not a number, so a nearness test
    // would fail.
    if (std::isinf(c.step))
      EXPECT_TRUE(std::isinf(snow.m_fRampStep)) << c.line;
    else
      EXPECT_NEAR(snow.m_fRampStep, c.step, 1e-5f) << c.line;
    Frames(3);
    EXPECT_EQ(snow.GetParticleCount(), c.countAfter3) << c.line;
  }
  // Rain's ground rain asks twice the count, within what a system holds.
  Run("RainParticleNumber 6000");
  EXPECT_EQ(m_pControl->m_pRain->m_dwRampTarget, 6000u);
  // Twice 6000 is 12000, cut to the 10000 a system can hold. 5000 meets that limit exactly, and
  // 4999 gives 9998, just below it.
  EXPECT_EQ(m_pControl->m_pGroundRain->m_dwRampTarget, 10000u);
  Run("RainParticleNumber 5000");
  EXPECT_EQ(m_pControl->m_pGroundRain->m_dwRampTarget, 10000u);
  Run("RainParticleNumber 4999");
  EXPECT_EQ(m_pControl->m_pGroundRain->m_dwRampTarget, 9998u);
}

TEST_F(Weather, TheStepMovesTheParticles) {
  CWeatherControl& w = *m_pControl;
  Run("SnowParticleNumber 10");
  Frames(1);
  const HPPS s = Handle(w.m_pSnow);
  ASSERT_EQ(GetPhysicsParticleCount(s), 10u);
  const DWORD steps = s->dwSteps;
  float before[3], after[3];
  GetPhysicsParticlePosition(s, 0, &before[0], &before[1], &before[2]);
  Frames(1);
  GetPhysicsParticlePosition(s, 0, &after[0], &after[1], &after[2]);
  // One frame of the control is exactly one step of the physics system.
  EXPECT_EQ(s->dwSteps, steps + 1);
  EXPECT_NE(after[2], before[2]);
  for (int i = 0; i < 10; ++i) {
    float p[3];
    GetPhysicsParticlePosition(s, i, &p[0], &p[1], &p[2]);
    // Moving particles must stay in the snow's box, which runs from 0 to 15 on both axes checked
    // here.
    EXPECT_TRUE(p[0] >= 0.0f && p[0] <= 15.0f) << p[0];
    EXPECT_TRUE(p[2] >= 0.0f && p[2] <= 15.0f) << p[2];
  }
}

TEST_F(Weather, TileOffsets) {
  CWeatherControl& w = *m_pControl;
  struct SCase {
    const CWeatherEmitter* e;
    float cx, cy;
    int i, j, k;
    float expect[3];
  };
  // The snow sits at -20 and shifts back by the camera's place within a box: 37 leaves 7 over 15,
  // so x is -27, and tile 1 adds 15 for -12. The box's z size spaces k along the second axis and
  // its y size spaces j along the third, so k = 2 gives -20 - 3 + 30 = 7. A camera at -8 also
  // counts as 7. Ground rain ignores the camera and multiplies tile by upper bound: 2 * 5 and 3 *
  // 15.
  const SCase cases[] = {
      {w.m_pSnow, 37.0f, 0.0f, 0, 0, 0, {-27.0f, -20.0f, 0.0f}},
      {w.m_pRain, 37.0f, 0.0f, 0, 0, 0, {-27.0f, -20.0f, 0.0f}},
      {w.m_pSnow, 37.0f, 3.0f, 1, 0, 2, {-12.0f, 7.0f, 0.0f}},
      {w.m_pSnow, -8.0f, 30.0f, 0, 1, 0, {-27.0f, -20.0f, 10.0f}},
      {w.m_pGroundRain, 37.0f, 3.0f, 2, 1, 3, {10.0f, 45.0f, 0.0f}},
      {w.m_pRainFlow, 37.0f, 3.0f, 2, 1, 3, {0.0f, 0.0f, 0.0f}},
  };
  for (const SCase& c : cases) {
    // Starts at -1 so that an axis left unwritten would show, above all for the rain flow, whose
    // answer is all zeros.
    float out[3] = {-1, -1, -1};
    c.e->GetTileOffset(c.cx, c.cy, c.i, c.j, c.k, out);
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(out[a], c.expect[a]) << c.e->m_pszName << " axis " << a;
  }
  // A camera grid over a box of no size has no place within it.
  w.m_pRainFlow->m_iPlacement = CWeatherEmitter::kPlacementCamera;
  float out[3];
  w.m_pRainFlow->GetTileOffset(37.0f, 3.0f, 1, 1, 1, out);
  // With a box size of 0 the remainder of the camera position has no meaning, so both camera axes
  // must come out as 0.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
}

TEST_F(Weather, ReleaseTakesTheEmittersAndCommandsAway) {
  CWeatherControl& w = *m_pControl;
  w.SetDropTexture(reinterpret_cast<CW3Texture*>(&w));
  EXPECT_EQ(w.m_pDropList->pTexture, reinterpret_cast<CW3Texture*>(&w));
  w.Release();
  EXPECT_EQ(g_pWeatherControl, nullptr);
  EXPECT_EQ(w.m_pSnow, nullptr);
  EXPECT_EQ(w.m_pRainFlow, nullptr);
  EXPECT_EQ(w.m_pDropList, nullptr);
  EXPECT_EQ(GetPhysicsParticleSystemCount(), m_iSystemsBefore);
  for (const char* name : {"SnowParticleNumber", "RainParticleNumber", "SmokeParticleNumber"})
    EXPECT_EQ(g_pConsole->FindCommand(name), 0) << name;
  // After the release the emitters and the drop list are null, and stepping or setting a texture
  // must cope with that.
  w.Step();
  w.SetDropTexture(nullptr);
  w.Release();  // a second release does nothing

  // A second control starts with no system of the first.
  m_pControl->Create();
  // The same count as after the first start: four new systems and none left over.
  EXPECT_EQ(GetPhysicsParticleSystemCount(), m_iSystemsBefore + 4);
  EXPECT_GT(g_pConsole->FindCommand("SnowParticleNumber"), 0);
}

// Runs without the fixture, so there is no control when the handlers are called directly with
// their argument list. They must return 0 and keep nothing for later.
TEST(WeatherWithoutControl, CommandsWithoutAControlDoNothing) {
  const char* argv[] = {"SnowParticleNumber", "600"};
  EXPECT_EQ(g_pWeatherControl, nullptr);
  EXPECT_EQ(CWeatherControl::SnowCommand(2, argv, nullptr), 0u);
  EXPECT_EQ(CWeatherControl::RainCommand(2, argv, nullptr), 0u);
  CWeatherControl control;
  control.Step();
  // The control made afterwards does not pick up the earlier 600: after a step its snow count is
  // still 0.
  EXPECT_EQ(control.m_pSnow->GetParticleCount(), 0);
}

}  // namespace
