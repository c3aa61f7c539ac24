/*
 * Checks two debug overlays and the sound debug service. The frame statistics print device
 * counters into a line of the debug monitor and are switched by a console command, so the fixture
 * creates the device, the console and the monitor before each test body. The sound overlay reads a
 * listener and sources from whichever service is registered through SetSoundDebug, and draws
 * through an interface. The tests put a double on both ends: one supplies fixed sources, the other
 * turns each draw call into a string that is compared in order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/world/FrameStatistics.h"
#include "engine/world/SoundDebugOverlay.h"
#include "engine/world/WorldDebugDraw.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "sound/SoundDebug.h"
#include "sound/SoundInterface.h"

namespace {

class WorldOverlaysTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(CreateDebugMonitor(), 0u);
  }
  void TearDown() override {
    // The tests register a CSoundDouble that lives on their own stack and is gone by now, so the
    // global pointer must be cleared before anything could read it.
    se::SetSoundDebug(nullptr);
    ReleaseDebugMonitor();
    // The pointer can be null here: one test shuts the console down itself, and TearDown also runs
    // after a failed assertion in SetUp.
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    W3DeviceFixture::TearDown();
  }
  static std::string LineText(int line) {
    const CDebugMonitor::SLine* l = g_pDebugMonitor->GetLine(line);
    // The marker keeps a missing line apart from a line whose text is empty.
    return l != nullptr ? l->text : "<none>";
  }
};

// Stands for a handler of some other owner, registered under the statistics' command name.
DWORD OtherToggle(int, const char**, void*) { return 0; }

// Sources by index; the listener at (1, 2, 3).
class CSoundDouble : public se::ISoundDebug {
 public:
  bool IsDebugOn() const override { return on; }
  void GetListener(float out[3]) const override {
    out[0] = 1;
    out[1] = 2;
    out[2] = 3;
  }
  int GetSourceCount() const override { return static_cast<int>(sources.size()); }
  bool GetSource(int index, se::SSoundSourceDebug* out) const override {
    if (index < 0 || index >= GetSourceCount()) return false;
    *out = sources[static_cast<std::size_t>(index)];
    return true;
  }
  bool on = true;
  std::vector<se::SSoundSourceDebug> sources;
};

// Logs each call as "what (x y z) colour value". The last number depends on the call: the height
// of a line's end, half the size of a box or cross, a circle's radius, and 0 for text.
class CDrawLog : public IWorldDebugDraw {
 public:
  void Line(const SWorldPoint& a, const SWorldPoint& b, DWORD c) override {
    // Only the height of the end point is kept, so a wrong x or z there would go unnoticed.
    Add("line", a, c, b.y);
  }
  void Box(const SWorldPoint& at, float half, DWORD c) override { Add("box", at, c, half); }
  void Circle(const SWorldPoint& at, float r, int segments, DWORD c) override {
    Add("circle" + std::to_string(segments), at, c, r);
  }
  void Cross(const SWorldPoint& at, float half, DWORD c) override { Add("cross", at, c, half); }
  void Text(const SWorldPoint& at, const char* text, DWORD c, bool shadow) override {
    Add(std::string("text ") + text + (shadow ? " shadowed" : ""), at, c, 0);
  }
  std::vector<std::string> calls;

 private:
  void Add(const std::string& what, const SWorldPoint& at, DWORD colour, float value) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%g %g %g) %08X %g", what.c_str(), at.x, at.y, at.z, colour, value);
    calls.push_back(text);
  }
};

// Places the source at (x, 5, -x), so Source(4, ...) stands at (4, 5, -4). The three distances
// differ, which lets the log show which one each circle used.
se::SSoundSourceDebug Source(float x, bool is3D, const char* name) {
  se::SSoundSourceDebug source;
  source.position[0] = x;
  source.position[1] = 5;
  source.position[2] = -x;
  source.is3D = is3D;
  source.distances[0] = 2;
  source.distances[1] = 6;
  source.distances[2] = 10;
  source.name = name;
  return source;
}

}  // namespace

TEST_F(WorldOverlaysTest, StatisticsPrintTheDevicesCountersWhileShown) {
  CFrameStatistics statistics;
  statistics.Init(m_pDevice);
  const int line = statistics.GetLine();
  ASSERT_GT(line, 0);
  const CDebugMonitor::SLine* l = g_pDebugMonitor->GetLine(line);
  EXPECT_EQ(l->left, 32);
  EXPECT_EQ(l->top, 64);
  // With the corner at (32, 64) this puts the right edge at 1056 and the bottom at 832.
  EXPECT_EQ(l->right - l->left, 1024);
  EXPECT_EQ(l->bottom - l->top, 768);
  m_pDevice->GetFacesCounter()->nLastCount = 1200;
  m_pDevice->GetDPCounter()->nLastCount = 34;
  m_pDevice->GetDrawImageCounter()->nLastCount = 7;
  statistics.m_fEc = 2.5f;
  // Expected below as the integer 12, so the value has to be rounded; cutting it off would give
  // 11.
  statistics.m_fDpcw3 = 11.5f;
  statistics.Print();
  // The statistics start hidden, so printing leaves the line empty until they are toggled.
  EXPECT_EQ(LineText(line), "");
  statistics.ToggleShown();
  statistics.Print();
  char expected[256];
  std::snprintf(expected, sizeof expected, "Ec   :%f\nFc   :%d\nDPc  :%d\nDpcw3:%d\nFps  :%f\nDrawI:%d\n", 2.5, 1200,
                34, 12, static_cast<double>(m_pDevice->GetFrameRate()), 7);
  EXPECT_EQ(LineText(line), expected);
  // Switched off through its console command: the line shows a blank.
  g_pConsole->ExecuteScript("gfx_toggleDebug", "", 0, true, false);
  EXPECT_FALSE(statistics.IsShown());
  EXPECT_EQ(LineText(line), " ");
  // Printing while hidden must leave the blank in place.
  statistics.Print();
  EXPECT_EQ(LineText(line), " ");
}

TEST_F(WorldOverlaysTest, StatisticsNeedTheMonitorAndTheConsole) {
  ReleaseDebugMonitor();
  {
    // The console exists here but the monitor does not: Init must then give no line and register
    // no command, and toggling and printing must still be harmless.
    CFrameStatistics statistics;
    statistics.Init(m_pDevice);
    EXPECT_EQ(statistics.GetLine(), -1);
    EXPECT_FALSE(statistics.OwnsCommand());
    statistics.ToggleShown();
    statistics.Print();
  }
  ASSERT_EQ(CreateDebugMonitor(), 0u);
  // Now the other way round: the monitor is back and the console is gone, which also leaves the
  // statistics without a line.
  g_pConsole->Shutdown();
  CFrameStatistics statistics;
  statistics.Init(m_pDevice);
  EXPECT_EQ(statistics.GetLine(), -1);
}

TEST_F(WorldOverlaysTest, StatisticsRemoveOnlyTheCommandTheyRegistered) {
  {
    CFrameStatistics statistics;
    statistics.Init(m_pDevice);
    EXPECT_TRUE(statistics.OwnsCommand());
    EXPECT_GT(g_pConsole->FindCommand(kFrameStatisticsCommand), 0);
    const int line = statistics.GetLine();
    ASSERT_GT(line, 0);
  }
  EXPECT_EQ(g_pConsole->FindCommand(kFrameStatisticsCommand), 0);
  EXPECT_EQ(g_pDebugMonitor->GetLine(1), nullptr);
  // With the name already taken, Init does not become its owner, and the destructor must leave the
  // foreign command registered.
  ASSERT_EQ(g_pConsole->RegisterCommand(kFrameStatisticsCommand, &OtherToggle, nullptr, 0, nullptr), 0u);
  {
    CFrameStatistics statistics;
    statistics.Init(m_pDevice);
    EXPECT_FALSE(statistics.OwnsCommand());
  }
  EXPECT_GT(g_pConsole->FindCommand(kFrameStatisticsCommand), 0);
}

TEST_F(WorldOverlaysTest, SoundOverlayDrawsTheListenerAndEveryThreeDimensionalSource) {
  CSoundDouble sound;
  sound.sources = {Source(4, true, "drum"), Source(8, false, "music"), Source(-2, true, "horn")};
  se::SetSoundDebug(&sound);
  CDrawLog log;
  CSoundDebugOverlay overlay;
  overlay.Init(nullptr);
  overlay.SetDebugDraw(&log);
  // The result counts all three sources, although "music" is not three-dimensional and draws
  // nothing.
  EXPECT_EQ(overlay.Draw(SWorldView{}, 0), 3);
  // Two calls for the listener and seven for each of the two 3D sources make 16. The listener's
  // box is centred at 1.8 with half size 0.2, so its top is at the listener's height 2; a source's
  // box reaches from 3 to 5 in the same way. The circles come in the order distances[2], [0], [1],
  // that is 10, 2, 6, and the last has no cross.
  const std::vector<std::string> expected = {
      "line (1 -100 3) FFFFFFFF 2",
      "box (1 1.8 3) 99FFFFFF 0.2",
      "box (4 4 -4) 9900FF00 1",
      "circle32 (4 5 -4) 99FFFF00 10",
      "cross (4 5 -4) 99FFFF00 10",
      "circle32 (4 5 -4) 9900FF00 2",
      "cross (4 5 -4) 9900FF00 2",
      "circle32 (4 5 -4) 990000FF 6",
      "text drum shadowed (4 5 -4) FFFF0000 0",
      "box (-2 4 2) 9900FF00 1",
      "circle32 (-2 5 2) 99FFFF00 10",
      "cross (-2 5 2) 99FFFF00 10",
      "circle32 (-2 5 2) 9900FF00 2",
      "cross (-2 5 2) 9900FF00 2",
      "circle32 (-2 5 2) 990000FF 6",
      "text horn shadowed (-2 5 2) FFFF0000 0",
  };
  EXPECT_EQ(log.calls, expected);
}

TEST_F(WorldOverlaysTest, SoundOverlayOffClearsItsLine) {
  CSoundDouble sound;
  sound.on = false;
  sound.sources = {Source(4, true, "drum")};
  se::SetSoundDebug(&sound);
  const int line = g_pDebugMonitor->CreateLine(0, 0, 10, 10);
  // Old text is put in first, so that the clearing can be seen.
  g_pDebugMonitor->PrintLine(line, "%s", "old");
  CDrawLog log;
  CSoundDebugOverlay overlay;
  overlay.Init(nullptr, line);
  overlay.SetDebugDraw(&log);
  EXPECT_EQ(overlay.Draw(SWorldView{}, 0), 0);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(LineText(line), "");
  EXPECT_FALSE(g_pDebugMonitor->GetLine(line)->visible);
  // Without the sound engine nothing happens at all.
  se::SetSoundDebug(nullptr);
  // A service that is off clears and hides the line, while a missing one leaves its text alone.
  g_pDebugMonitor->PrintLine(line, "%s", "kept");
  EXPECT_EQ(overlay.Draw(SWorldView{}, 0), 0);
  EXPECT_EQ(LineText(line), "kept");
}

// Uses no fixture, so no device, console or monitor is created for it.
TEST(SoundDebugTest, TheEnginesServiceHasASwitchAListenerAndNoSources) {
  se::CSoundDebug& debug = se::GetEngineSoundDebug();
  EXPECT_EQ(debug.GetSourceCount(), 0);
  se::SSoundSourceDebug source;
  EXPECT_FALSE(debug.GetSource(0, &source));
  debug.SetListener(1.5f, -2.0f, 3.0f);
  float at[3] = {};
  debug.GetListener(at);
  EXPECT_EQ(at[0], 1.5f);
  EXPECT_EQ(at[1], -2.0f);
  EXPECT_EQ(at[2], 3.0f);
  debug.SetDebugOn(true);
  EXPECT_TRUE(debug.IsDebugOn());
  // The service is a shared object that outlives this test, so the switch and the listener are not
  // left at the test's values.
  debug.SetDebugOn(false);
  debug.SetListener(0, 0, 0);
  // Before the sound engine is set up there is no service.
  if (!se::g_Interface.IsInitialised()) {
    EXPECT_EQ(se::GetSoundDebug(), nullptr);
  }
}
