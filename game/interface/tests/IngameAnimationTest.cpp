// In-game animations over recorded calls: the map each name plays on, the
// waiting list, what is switched off during an animation and restored after
// it, skipping, and the played list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/periphery/IngameMoviePreview.h"
#include "game/periphery/tests/PeripheryTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gui/Gui.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiRetiredObjects.h"
#include "triggers/ScenarioTriggers.h"

namespace {

using namespace gameui_test;

// Stand-ins for loaded animations: only their addresses are used.
alignas(16) char g_IngameAnimationStandIns[8][16];

class CAnimationCalls : public IIngameAnimationCalls {
 public:
  LONG ServerFrames() override { return frames; }
  CW3Object* LoadAnimation(const char* name) override {
    log.push_back(std::string("load ") + name);
    if (std::string(name).find("missing") != std::string::npos) return nullptr;
    return reinterpret_cast<CW3Object*>(g_IngameAnimationStandIns[loads++ % 8]);
  }
  void ReleaseAnimation(CW3Object*) override { ++releases; }
  LONG AnimationFrames(CW3Object*) override { return 90; }
  void AddAnimationTime(DWORD ms) override { animationTime += ms; }
  void SetAnimationTime(DWORD ms) override { animationTime = ms; }
  std::vector<std::string> MapNames() override { return maps; }
  void RenameMap(int index, const char* name) override { maps[static_cast<std::size_t>(index)] = name; }
  int ShownMap() override { return shown; }
  void ShowMap(int index, bool keepCamera) override {
    shown = index;
    log.push_back("map " + std::to_string(index) + (keepCamera ? " keep" : " move"));
  }
  bool WorldKeepsRunningOn(int index) override { return index != haltingMap; }
  int StartMap() override { return 0; }
  void StartServerAnimation(bool keepsRunning) override {
    log.push_back(keepsRunning ? "server runs" : "server halts");
  }
  bool IsMinimap2Visible() override { return minimap2; }
  void HideHud() override { hud = false; }
  void ShowHud() override { hud = true; }
  void PressSwap() override { log.emplace_back("swap"); }
  SRect GetMapViewRect() override { return viewRect; }
  void SetMapViewRect(const SRect& rect) override { viewRect = rect; }
  void ShowMapView(bool show) override { mapView = show; }
  void ShowAnimationLayout(bool show) override { layout = show; }
  void ClearSelection() override { log.emplace_back("clear selection"); }
  void HideCursor() override {}
  void CancelTargetMode() override {}
  void StartMovie(CW3Object*) override { ++movies; }
  void SetMovieFades(bool in, bool out) override {
    fadeIn = in;
    fadeOut = out;
  }
  void RestoreCamera() override { log.emplace_back("camera back"); }
  void StopMovie() override { log.push_back("movie stopped after " + std::to_string(releases) + " releases"); }
  void DeleteTalkingPortraits() override { log.emplace_back("portraits"); }
  void UpdateSelectionCommands() override {}
  void FadeGuiIn(DWORD) override {}
  void FadeGuiOut(DWORD, BYTE) override {}
  void SetGameSpeed(DWORD s) override {
    speed = s;
    const int index = g_pConsole->FindVariable("g_GameSpeed");
    if (index > 0) g_pConsole->SetVariableSilent(index, "%lu", static_cast<unsigned long>(s));
  }
  bool IsInterlude() override { return false; }
  bool TriggersInAnimationMode() override { return triggersInMode; }
  void SetLocalGameResult() override {}
  void ClearPauseCounter() override {}
  bool IsPaused() override { return false; }
  void ReleasePause() override {}
  void SetInterfaceAnimationRunning(bool running) override { interfaceRunning = running; }
  void ShowConfirmBox(int code, bool ask) override {
    log.push_back("confirm " + std::to_string(code) + (ask ? " ask" : " at once"));
  }

  bool interfaceRunning = false;
  LONG frames = 10;
  int loads = 0;
  int releases = 0;
  DWORD animationTime = 0;
  std::vector<std::string> maps{"Surface", "Caves", "Depths"};
  int shown = 0;
  int haltingMap = 99;
  bool minimap2 = true;
  bool hud = true;
  SRect viewRect{0, 0, 1280, 800};
  bool mapView = true;
  bool layout = false;
  int movies = 0;
  bool fadeIn = false;
  bool fadeOut = false;
  DWORD speed = 45;
  bool triggersInMode = false;
  std::vector<std::string> log;
};

class IngameAnimationTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    for (const char* name : {"gfx_Fogshader", "gfx_DrawHiddenEntities", "gfx_DrawEntityRanks", "g_GameSpeed"}) {
      if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, "1", 0, nullptr, nullptr, nullptr);
    }
    SetSilent("g_GameSpeed", "45");
    SetIngameAnimationCalls(&m_Calls);
  }
  void TearDown() override {
    m_Player.Reset();
    SetIngameAnimationCalls(nullptr);
    DeleteTriggerTextWindows();
    GuiDeleteRetiredObjects();
    GameUiFixture::TearDown();
  }
  bool Logged(const std::string& line) const {
    for (const std::string& entry : m_Calls.log)
      if (entry == line) return true;
    return false;
  }

  CAnimationCalls m_Calls;
  CIngameAnimationPlayer m_Player;
};

TEST_F(IngameAnimationTest, TheMapOfANameFollowsTheRules) {
  const std::vector<std::string> maps{"Surface", "Caves_intro", "Depths"};
  struct SRow {
    const char* name;
    int map;
    bool extend;
  };
  const SRow rows[] = {
      {"NULL_CAM_Pan_01", kIngameAnimShownMap, false}, {"intro", 1, false}, {"Flight_02", 2, true},
      {"Flight_2", 2, true},   {"Flight_00x", 0, true},  {"Flight_03", kIngameAnimNoMap, false},
      {"Flight_x2", kIngameAnimNoMap, false}, {"Flight", kIngameAnimNoMap, false}, {"Flight_", kIngameAnimNoMap, false},
      {"", kIngameAnimNoMap, false},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    bool extend = true;
    EXPECT_EQ(ChooseIngameAnimationMap(row.name, maps, &extend), row.map);
    EXPECT_EQ(extend, row.extend);
  }
  EXPECT_EQ(IngameAnimationBaseName("Anims\\Sub\\Flight_02"), "Flight_02");
  EXPECT_EQ(IngameAnimationBaseName("Flight_02"), "Flight_02");
  EXPECT_EQ(IngameAnimationNameExtension("Flight_02,slow"), "Flight_02");
}

TEST_F(IngameAnimationTest, ANumberedNamePlaysOnThatMapAndExtendsItsName) {
  m_Player.PlayIngameAnimation("Anims\\Flight_02,slow", false);
  EXPECT_EQ(m_Calls.maps[2], "DepthsFlight_02");
  EXPECT_EQ(m_Calls.shown, 2);
  EXPECT_TRUE(Logged("map 2 keep"));
  bool extend = true;
  EXPECT_EQ(ChooseIngameAnimationMap("Flight_02", m_Calls.maps, &extend), 2);
  EXPECT_FALSE(extend);
}

TEST_F(IngameAnimationTest, NamesPlayOnTheShownMapOrHaltTheServerWithoutOne) {
  m_Calls.shown = 1;
  m_Player.PlayIngameAnimation("NULL_CAM_Pan", false);
  EXPECT_TRUE(Logged("map 1 keep"));
  EXPECT_TRUE(Logged("server runs"));
  m_Player.OnAnimationFinished();
  m_Calls.log.clear();
  m_Player.PlayIngameAnimation("Unplaced", false);
  EXPECT_TRUE(Logged("server halts"));
  EXPECT_TRUE(m_Player.IsRunning());
}

TEST_F(IngameAnimationTest, BeforeTheThirdFrameARequestWaitsForTheLoop) {
  m_Calls.frames = 2;
  m_Player.PlayIngameAnimation("First", false);
  m_Player.PlayIngameAnimation("Second", false);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetWaitingName(), "First");
  EXPECT_EQ(m_Player.GetWaiting(), (std::vector<std::string>{"Second"}));
  m_Calls.frames = 3;
  m_Player.PlayIngameAnimation("", false);
  EXPECT_TRUE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetCurrentName(), "First");
  EXPECT_TRUE(m_Player.GetWaitingName().empty());
}

TEST_F(IngameAnimationTest, DuringAnAnimationTheDisplayIsSwitchedAndAfterItRestored) {
  SetSilent("gfx_DrawHiddenEntities", "0");
  m_Player.PlayIngameAnimation("Intro", false);
  EXPECT_FALSE(m_Calls.hud);
  EXPECT_TRUE(m_Calls.layout);
  for (const char* name : {"gfx_Fogshader", "gfx_DrawHiddenEntities", "gfx_DrawEntityRanks"}) {
    EXPECT_EQ(Value(name), "0");
  }
  EXPECT_EQ(m_Calls.speed, 30u);
  EXPECT_EQ(m_Calls.animationTime, 3000u);
  EXPECT_TRUE(m_Calls.fadeIn && m_Calls.fadeOut);
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("IngameMovie")));
  EXPECT_EQ(FindTriggerTextWindows()->FindWindow(0)->GetAnchor(), 0);
  m_Calls.viewRect = SRect{0, 0, 1280, 1024};
  m_Player.OnAnimationFinished();
  EXPECT_TRUE(m_Calls.hud);
  EXPECT_FALSE(m_Calls.layout);
  EXPECT_EQ(Value("gfx_Fogshader"), "1");
  EXPECT_EQ(Value("gfx_DrawHiddenEntities"), "0");
  EXPECT_EQ(Value("gfx_DrawEntityRanks"), "1");
  EXPECT_EQ(m_Calls.speed, 45u);
  EXPECT_EQ(m_Calls.viewRect, (SRect{0, 0, 1280, 800}));
  EXPECT_TRUE(Logged("swap"));
  EXPECT_TRUE(Logged("portraits"));
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_EQ(FindTriggerTextWindows()->FindWindow(0)->GetAnchor(), 1);
  EXPECT_EQ(m_Player.GetPlayed(), (std::vector<std::string>{"Intro"}));
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("IngameMovie")));
}

TEST_F(IngameAnimationTest, ARequestDuringAnAnimationPlaysAfterItOnItsOwnMap) {
  m_Player.PlayIngameAnimation("Surface", false);
  m_Player.PlayIngameAnimation("Depths", true);
  EXPECT_EQ(m_Calls.shown, 0);
  EXPECT_FALSE(m_Calls.fadeIn || m_Calls.fadeOut);
  EXPECT_TRUE(m_Player.MustRestoreHud());
  m_Player.OnAnimationFinished();
  EXPECT_EQ(m_Player.GetCurrentName(), "Depths");
  EXPECT_EQ(m_Calls.shown, 2);
  EXPECT_EQ(m_Calls.movies, 2);
  EXPECT_TRUE(m_Calls.fadeOut);
  EXPECT_FALSE(m_Calls.fadeIn);
  EXPECT_EQ(m_Calls.animationTime, 6000u);
  // While the triggers are still in their animation mode with nothing
  // waiting, the end waits for them.
  m_Calls.triggersInMode = true;
  m_Player.OnAnimationFinished();
  EXPECT_TRUE(m_Player.IsRunning());
  m_Calls.triggersInMode = false;
  m_Player.OnAnimationFinished();
  EXPECT_FALSE(m_Player.IsRunning());
  // The HUD comes back later: the map view is hidden instead.
  EXPECT_FALSE(m_Calls.hud);
  EXPECT_FALSE(m_Calls.mapView);
  EXPECT_EQ(m_Player.GetPlayed(), (std::vector<std::string>{"Surface", "Depths"}));
}

TEST_F(IngameAnimationTest, SkippingRecordsEveryWaitingAnimationAndEndsAtOnce) {
  m_Player.SetPlayBegun(true);
  m_Player.PlayIngameAnimation("One", false);
  m_Player.PlayIngameAnimation("Two", false);
  m_Player.PlayIngameAnimation("Three", false);
  m_Player.SkipAnimation();
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_TRUE(m_Player.GetWaiting().empty());
  EXPECT_EQ(m_Calls.animationTime, 0u);
  EXPECT_EQ(m_Player.GetPlayed(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_TRUE(m_Calls.hud);
}

// The default profile binds Esc in the animations' bind group to the skip
// command: pressed while an animation runs, it skips that one and the
// waiting ones; with none running the group is off and Esc is not taken.
TEST_F(IngameAnimationTest, EscInTheAnimationsGroupSkipsTheRunningAnimation) {
  ASSERT_TRUE(XxxSucceeded(g_pConsole->ExecuteAsUser("Bind +Esc IngameMovie ui_SkipIngameMovie")));
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  // The program's player may hold what earlier starts played (the intro):
  // this test starts from none and gives back what it found.
  const std::vector<std::string> found = player.GetPlayed();
  player.SetPlayed({});
  player.SetPlayBegun(true);
  player.PlayIngameAnimation("One", false);
  player.PlayIngameAnimation("Two", false);
  ASSERT_TRUE(player.IsRunning());
  SGuiKeyEvent esc;
  esc.wKey = 1;  // the key code of Esc
  EXPECT_EQ(g_pConsole->DispatchKeyEvent(esc, 1), TRUE);
  EXPECT_FALSE(player.IsRunning());
  EXPECT_TRUE(player.GetWaiting().empty());
  EXPECT_EQ(player.GetPlayed(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(m_Calls.hud);
  EXPECT_EQ(g_pConsole->DispatchKeyEvent(esc, 1), FALSE);
  player.EndWithGame();
  player.SetPlayed(found);
  player.SetPlayBegun(false);
}

TEST_F(IngameAnimationTest, AnAnimationThatDoesNotLoadIsPassedOver) {
  m_Player.PlayIngameAnimation("First", false);
  m_Player.PlayIngameAnimation("missing", false);
  m_Player.OnAnimationFinished();
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_TRUE(m_Calls.hud);
  m_Player.PlayIngameAnimation("missing", false);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_TRUE(m_Calls.hud);
}

TEST_F(IngameAnimationTest, HasPlayedComparesTheEndOfTheNameWithCase) {
  m_Player.SetPlayed({"Intro_01", "Outro"});
  struct SRow {
    const char* name;
    bool played;
  };
  const SRow rows[] = {{"Intro_01", true}, {"Anims\\Intro_01", true}, {"intro_01", false}, {"Intro_0", false},
                       {"MyOutro", true},  {"", false},               {"Outro2", false}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(m_Player.HasPlayedAnimation(row.name), row.played);
  }
}

}  // namespace

namespace {

// The capture calls of the movie preview, as text.
class CAnimationCaptureCalls : public IIngameMoviePreviewCalls {
 public:
  void SetResolution(int, int, bool) override {}
  void GetDesktopSize(int* width, int* height) override {
    *width = 640;
    *height = 480;
  }
  void SetInterfaceWindowSize(int, int) override {}
  void SetInterfaceWindowRect(int, int, int, int) override {}
  // The HUD the capture hides holds the map view.
  void HideHud() override {
    if (mapView != nullptr) *mapView = false;
  }
  void SetDeviceCapture(const char* folder, int firstRow, int rowCount) override {
    log.push_back(std::string(folder) + " " + std::to_string(firstRow) + " " + std::to_string(rowCount));
  }
  std::vector<std::string> log;
  bool* mapView = nullptr;
};

// The movie preview tool on, with two cameras of one prefix in a temporary
// current folder and its capture calls recorded.
class IngameAnimationPreviewTest : public IngameAnimationTest {
 protected:
  void SetUp() override {
    IngameAnimationTest::SetUp();
    for (const char* name : {"gfx_DontDraw", "ui_CameraLock"}) {
      if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, "0", 0, nullptr, nullptr, nullptr);
    }
    SetSilent("gfx_DontDraw", "0");
    SetSilent("ui_CameraLock", "0");
    m_Folder.Write("01_03_abc_01.gobj", "first camera");
    m_Folder.Write("01_03_def_02.gobj", "second camera");
    g_IngameMoviePreview.Reset();
    m_Capture.mapView = &m_Calls.mapView;
    g_IngameMoviePreview.SetCalls(&m_Capture);
    g_IngameMoviePreview.Init();
    g_IngameMoviePreview.SetCaptureFolder("frames");
    ASSERT_TRUE(g_IngameMoviePreview.IsOn());
  }
  void TearDown() override {
    IngameAnimationPlayer().EndWithGame();
    g_IngameMoviePreview.Reset();
    g_IngameMoviePreview.SetCalls(nullptr);
    IngameAnimationTest::TearDown();
  }

  CPeripheryTempFolder m_Folder{true};
  CAnimationCaptureCalls m_Capture;
};

}  // namespace

TEST_F(IngameAnimationPreviewTest, ThePreviewPlaysItsCamerasInTurnAndCapturesWhileTheyRun) {
  m_Calls.frames = 0;
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  StartIngameMoviePreviewAnimations();
  // The first camera at once, under capture in the 640 x 480 band.
  ASSERT_TRUE(player.IsRunning());
  EXPECT_EQ(player.GetCurrentName(), "01_03_abc_01.gobj");
  EXPECT_EQ(player.GetWaiting(), (std::vector<std::string>{"01_03_def_02.gobj"}));
  EXPECT_TRUE(player.HasPlayBegun());
  EXPECT_TRUE(m_Calls.interfaceRunning);
  EXPECT_EQ(m_Capture.log, (std::vector<std::string>{"frames\\ 81 316"}));
  // The capture's hidden HUD took the map view with it: the animation
  // shows it again, or the frames would be black.
  EXPECT_TRUE(m_Calls.mapView);
  // Play begun stays as the start of play left it.
  player.SetPlayBegun(false);
  EXPECT_TRUE(player.HasPlayBegun());

  player.OnAnimationFinished();
  EXPECT_EQ(player.GetCurrentName(), "01_03_def_02.gobj");
  EXPECT_TRUE(player.IsRunning());
  EXPECT_EQ(m_Capture.log.size(), 1u);

  // After the last: the capture stops, the camera stays locked where it
  // ended, and the HUD stays hidden. The map view's movie stops before the
  // last animation is released.
  const int releases = m_Calls.releases;
  player.OnAnimationFinished();
  EXPECT_TRUE(Logged("movie stopped after " + std::to_string(releases) + " releases"));
  EXPECT_EQ(m_Calls.releases, releases + 1);
  EXPECT_FALSE(player.IsRunning());
  EXPECT_FALSE(m_Calls.interfaceRunning);
  EXPECT_EQ(m_Capture.log, (std::vector<std::string>{"frames\\ 81 316", " 0 0"}));
  EXPECT_EQ(Value("ui_CameraLock"), "1");
  EXPECT_FALSE(m_Calls.hud);
  const std::vector<std::string> loads = {"load 01_03_abc_01.gobj", "load 01_03_def_02.gobj"};
  std::vector<std::string> loaded;
  for (const std::string& entry : m_Calls.log)
    if (entry.rfind("load ", 0) == 0) loaded.push_back(entry);
  EXPECT_EQ(loaded, loads);
}

// The program's own calls read the desktop as a new resolution leaves it:
// 640 x 480 gives the band of 316 rows from row 81.
TEST_F(IngameAnimationPreviewTest, TheProgramsCallsReadTheDesktopAsTheResolutionLeftIt) {
  ASSERT_EQ(GuiSetResolution(640, 480, false), GUI_OK);
  IIngameMoviePreviewCalls calls;
  int width = 0;
  int height = 0;
  calls.GetDesktopSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  int top = 0;
  int rows = 0;
  IngameMovieCaptureBand(width, height, &top, &rows);
  EXPECT_EQ(top - 1, 81);
  EXPECT_EQ(rows, 316);
}

// A scenario trigger's animation reaches the interface's player: in the
// preview with the preview's prefix, as a name asked for by the preview.
TEST_F(IngameAnimationPreviewTest, ATriggersAnimationReachesThePreviewsPlayer) {
  MakeUi();
  GameTriggerPresentation presentation;
  presentation.PlayIngameAnimation("_abc_01.gobj", true);
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  ASSERT_TRUE(player.IsRunning());
  EXPECT_EQ(player.GetCurrentName(), "01_03_abc_01.gobj");
  EXPECT_EQ(m_Capture.log, (std::vector<std::string>{"frames\\ 81 316"}));
  // A second one waits for the first.
  presentation.PlayIngameAnimation("_def_02.gobj", false);
  EXPECT_EQ(player.GetWaiting(), (std::vector<std::string>{"01_03_def_02.gobj"}));
}

TEST_F(IngameAnimationPreviewTest, ANameAskedForGetsThePrefixOnce) {
  m_Calls.frames = 0;
  m_Player.PlayIngameAnimation("Anims\\_abc_01.gobj", false);
  EXPECT_EQ(m_Player.GetWaitingName(), "01_03_abc_01.gobj");
  m_Player.PlayIngameAnimation("", false);
  EXPECT_EQ(m_Player.GetCurrentName(), "01_03_abc_01.gobj");
  EXPECT_TRUE(Logged("load 01_03_abc_01.gobj"));
}

TEST_F(IngameAnimationPreviewTest, SkippingRunsThePreviewToItsEndOrEndsTheProgram) {
  m_Player.OnPlayStarted();
  // Nothing to preview any more: the interface ends without asking.
  m_Player.SkipAnimation();
  EXPECT_TRUE(Logged("confirm 6 at once"));

  m_Calls.log.clear();
  m_Player.PlayIngameAnimation("_abc_01.gobj", false);
  ASSERT_TRUE(m_Player.IsRunning());
  // While the triggers hold their animation mode the running one goes on,
  // undrawn at top speed.
  m_Calls.triggersInMode = true;
  m_Player.SkipAnimation();
  EXPECT_EQ(Value("gfx_DontDraw"), "1");
  EXPECT_EQ(m_Calls.speed, 3000u);
  EXPECT_TRUE(m_Player.IsRunning());
  EXPECT_FALSE(Logged("confirm 6 at once"));
  // Its end brings drawing and the normal speed back.
  m_Calls.triggersInMode = false;
  m_Player.OnAnimationFinished();
  EXPECT_EQ(Value("gfx_DontDraw"), "0");
  EXPECT_EQ(m_Calls.speed, 30u);
  EXPECT_FALSE(m_Player.IsRunning());
}

TEST_F(IngameAnimationPreviewTest, TheEndOfTheGameEndsTheRunningPreviewAndItsCapture) {
  m_Calls.frames = 0;
  StartIngameMoviePreviewAnimations();
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  ASSERT_TRUE(player.IsRunning());
  ASSERT_FALSE(player.GetWaiting().empty());
  const int releases = m_Calls.releases;
  player.EndWithGame();
  EXPECT_FALSE(player.IsRunning());
  EXPECT_TRUE(player.GetWaiting().empty());
  EXPECT_EQ(m_Calls.releases, releases + 1);
  EXPECT_TRUE(Logged("camera back"));
  EXPECT_EQ(m_Capture.log, (std::vector<std::string>{"frames\\ 81 316", " 0 0"}));
  // Nothing left to end a second time.
  player.EndWithGame();
  EXPECT_EQ(m_Calls.releases, releases + 1);
}

// The end of an animation waits for the triggers' own animation mode, which
// only their animation action starts. Every animation puts the game server
// into its animation mode (the preview's too, which no trigger ends), so
// that mode must not hold the end back.
TEST(IngameAnimationCallsTest, OnlyTheTriggersAnimationModeHoldsTheEnd) {
  IIngameAnimationCalls calls;
  EXPECT_FALSE(calls.TriggersInAnimationMode());
  NGameServerGlobals::Init();
  {
    auto server = std::make_unique<GameServer>("GameServerMain", nullptr, 0, nullptr);
    ASSERT_NE(g_pScenarioTriggers, nullptr);
    server->StartIngameAnimation(true);
    ASSERT_NE(server->m_bIngameAnimation, 0);
    EXPECT_FALSE(calls.TriggersInAnimationMode());
    g_pScenarioTriggers->m_bIngameAnimation = 1;
    EXPECT_TRUE(calls.TriggersInAnimationMode());
    g_pScenarioTriggers->m_bIngameAnimation = 0;
    server->EndIngameAnimation();
  }
  NGameServerGlobals::Release();
}
