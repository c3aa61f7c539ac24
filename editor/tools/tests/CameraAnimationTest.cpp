// The camera animation player: a synthetic object of 30 frames written by
// the engine's writer, played with a clock of the test's own; the stop at
// the end, the pause that loses no time, the camera put back on
// deactivation, the refusals with their message, the provider's names, and
// the player's own window driven through its controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/tools/CameraAnimation.h"
#include "editor/tools/CameraAnimationDialog.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "platform/win32/Win32CommonControls.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the player's window and turns each call the player makes into a line of text, so a
// test can run without a real dialog. It doesn't own the log: the pointer goes to the fixture's
// vector, which therefore has to outlive the window.
struct SFakeWindow : ICameraAnimationWindow {
  explicit SFakeWindow(std::vector<std::string>* log) : log(log) {}
  void ShowTime(DWORD time, DWORD total) override {
    log->push_back("time " + std::to_string(time) + "/" + std::to_string(total));
  }
  void ShowState(bool playing, bool loaded) override {
    log->push_back(std::string(playing ? "playing" : "stopped") + (loaded ? " loaded" : " empty"));
  }
  void Place(int /*x*/, int /*y*/) override { log->push_back("placed"); }
  std::vector<std::string>* log;
};

// Runs the one shared player tool against a clock and a folder of the test's own. Time stands
// still until a test raises now, so each expected time is exact. SetUp swaps the tool's clock and
// window maker, and TearDown has to swap them back because the tool outlives the fixture.
class CameraAnimationTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the session is used.
    if (HasFatalFailure()) return;
    // The process id keeps two runs of the tests at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("vorna-camera-path-" + std::to_string(getpid()));
    fs::create_directories(folder / "sub");
    tool.clock = [this] { return now; };
    // Both lambdas hold this, so they must not stay in the tool once the fixture is gone.
    tool.makeWindow = [this] { return std::make_unique<SFakeWindow>(&log); };
    // Selecting the player loads the file named here. An empty path makes a test start with
    // nothing loaded, whatever an earlier test left behind.
    g_LastAnimationPath.clear();
    freeCamera = g_EditorFreeCamera;
  }
  void TearDown() override {
    // The tool is left before its hooks are changed, so leaving it still runs with the clock and
    // window maker it was selected with.
    if (g_pCurrentEditTool == &tool) SelectDefaultTool();
    tool.Unload(view);
    tool.InitPalette();
    tool.clock = [] { return GetTickCount(); };
    tool.makeWindow = &MakeCameraAnimationWindow;
    tool.Stop();
    g_LastAnimationPath.clear();
    // With an error code remove_all reports a file system error without throwing, so the base
    // TearDown and the camera's restore below still run.
    std::error_code error;
    fs::remove_all(folder, error);
    ToolSessionTest::TearDown();
    g_EditorFreeCamera = freeCamera;
  }
  // An object whose camera shape runs along x over the frames.
  std::string WritePath(const char* name, LONG frames, const char* trackName, bool camera = true) {
    CW3ModelData model;
    CW3NamedTrack track;
    track.strName = trackName;
    track.iCameraTrack = camera ? 0 : -1;
    model.m_NamedTracks = {track};
    // Under any other name the track goes in twice, so the model has two tracks and neither is the
    // camera shape.
    if (std::string(trackName) != kCameraShapeName) model.m_NamedTracks.push_back(track);
    CW3AnimSet anims;
    SW3Animation animation;
    animation.iFrameCount = frames;
    animation.strName = "path";
    std::vector<SW3CameraRecord> records;
    for (LONG f = 0; f < frames; ++f) {
      SW3CameraRecord record;
      // Only this value changes from frame to frame: 30 frames run from 10 to 39 in steps of 1. A
      // moved eye therefore shows in x, and the tests can compare x alone.
      record.af[0] = 10.0f + static_cast<float>(f);
      record.af[1] = 20.0f;
      record.af[2] = -30.0f;
      record.af[5] = 1.0f;
      record.af[7] = 1.0f;
      record.af[10] = 0.8f;
      record.af[11] = 1.0f;
      record.af[12] = 150.0f;
      records.push_back(record);
    }
    animation.CameraTracks = {records};
    anims.m_Animations = {animation};
    const std::string path = (folder / name).string();
    // An ASSERT can't be used in a function that returns a value, so a failed write is recorded
    // here and the path is still returned.
    EXPECT_EQ(W3WriteGobjFile(path.c_str(), model, anims), XXX_OK);
    return path;
  }
  D3DXVECTOR3 Eye() { return view->Camera().GetEyePosition(); }

  // A reference to the program's single tool, not a tool per test; what one test leaves in it the
  // next one would find.
  CCameraAnimationTool& tool = CameraAnimationTool();
  SEditorFreeCamera freeCamera;
  fs::path folder;
  // The clock starts away from zero, so a player that took the clock's value for the time played
  // would fail the checks.
  DWORD now = 5000;
  std::vector<std::string> log;
};

// The length follows from the frames at 30 a second: 30 frames give 1000 ms, as 60 give 2000 ms in
// the window test below.
TEST_F(CameraAnimationTest, APathOfThirtyFramesLastsASecondAndPlayingToTheEndStopsOnItsStart) {
  const std::string path = WritePath("path.gobj", 30, kCameraShapeName);
  ASSERT_TRUE(tool.LoadAnimation(view, path.c_str()));
  EXPECT_EQ(tool.total, 1000u);
  EXPECT_EQ(g_LastAnimationPath, path);
  // An update before Play already puts the camera on the path's first frame, which gives the start
  // to compare with.
  tool.UpdateFrame(view);
  const D3DXVECTOR3 start = Eye();
  tool.Play();
  now += 500;
  tool.UpdateFrame(view);
  EXPECT_EQ(tool.time, 500u);
  EXPECT_NE(Eye().x, start.x);
  // 500 + 501 = 1001 ms is just past the total of 1000. The update that finds this stops the
  // player, sets the time to 0 and moves the camera back to the start in the same call.
  now += 501;
  tool.UpdateFrame(view);
  EXPECT_FALSE(tool.playing);
  EXPECT_EQ(tool.time, 0u);
  EXPECT_FLOAT_EQ(Eye().x, start.x);
  EXPECT_FLOAT_EQ(Eye().z, start.z);
}

// The time played is followed through a pause: 200 ms before it, 500 ms of clock during it that
// must not count, and 50 ms after it give 250, not 750.
TEST_F(CameraAnimationTest, APauseLosesNoTimeAndStopGoesBackToTheStart) {
  ASSERT_TRUE(tool.LoadAnimation(view, WritePath("path.gobj", 30, kCameraShapeName).c_str()));
  tool.Play();
  now += 200;
  tool.UpdateFrame(view);
  EXPECT_EQ(tool.time, 200u);
  // TogglePause returns the new state, true for paused, so the second call below gives false.
  EXPECT_TRUE(tool.TogglePause());
  now += 500;
  tool.UpdateFrame(view);
  EXPECT_EQ(tool.time, 200u);
  EXPECT_FALSE(tool.TogglePause());
  now += 50;
  tool.UpdateFrame(view);
  EXPECT_EQ(tool.time, 250u);
  // A jump while playing sets a new base for the clock: 10 ms later the time is 900 + 10 = 910.
  tool.SetTime(900);
  now += 10;
  tool.UpdateFrame(view);
  EXPECT_EQ(tool.time, 910u);
  tool.Stop();
  EXPECT_EQ(tool.time, 0u);
  EXPECT_FALSE(tool.playing);
}

// Every case goes through the same checks: the load returns false, no animation, length or
// provider record remains, and one message box names the path. Nothing good is loaded beforehand;
// the window test with the broken file covers a failed load that follows a good one.
TEST_F(CameraAnimationTest, RefusedFilesShowTheMessageAndLeaveNothingLoaded) {
  struct Case {
    std::string path;
  };
  const std::string missing = (folder / "none.gobj").string();
  const std::string garbage = (folder / "garbage.gobj").string();
  std::ofstream(garbage, std::ios::binary) << "not an object at all";
  // In order: no such file, bytes that are no object, a camera track without frames, a shape under
  // another name, the right shape without a camera track, and a folder in place of a file.
  const Case cases[] = {
      {missing},
      {garbage},
      {WritePath("noframes.gobj", 0, kCameraShapeName)},
      {WritePath("othershape.gobj", 30, "cameraShape2")},
      {WritePath("nocamera.gobj", 30, kCameraShapeName, false)},
      {folder.string()},
  };
  for (const Case& c : cases) {
    // The boxes add up over the session, so they are cleared for each case to make the count of
    // one mean this load.
    session.boxes.clear();
    EXPECT_FALSE(tool.LoadAnimation(view, c.path.c_str())) << c.path;
    EXPECT_FALSE(tool.HasAnimation()) << c.path;
    EXPECT_EQ(tool.total, 0u);
    EXPECT_EQ(tool.Provider().RecordCount(), 0u) << c.path;
    ASSERT_EQ(session.boxes.size(), 1u) << c.path;
    EXPECT_EQ(session.boxes[0].text, "Error loading: " + c.path);
  }
}

TEST_F(CameraAnimationTest, LoadingAgainLeavesOneAnimationsFilesAndTheProviderKeepsToItsFolder) {
  const std::string path = WritePath("path.gobj", 30, kCameraShapeName);
  ASSERT_TRUE(tool.LoadAnimation(view, path.c_str()));
  // The number of records after one load is kept instead of a fixed figure; the second load has to
  // replace them, not add to them.
  const std::size_t once = tool.Provider().RecordCount();
  EXPECT_GE(once, 1u);
  ASSERT_TRUE(tool.LoadAnimation(view, path.c_str()));
  EXPECT_EQ(tool.Provider().RecordCount(), once);
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // the provider is asked.
  std::ofstream(folder / "sub" / "skin.tga") << "x";
  // This file really exists beside the folder. The refusal of its ../ path below is thus due to
  // where it lies and not to a missing file.
  std::ofstream(folder.parent_path() / ("vorna-outside-" + std::to_string(getpid()))) << "x";
  CDiskFileProvider& provider = tool.Provider();
  EXPECT_TRUE(provider.Exists("sub/skin.tga"));
  EXPECT_TRUE(provider.Exists("sub\\skin.tga"));
  // A full path is accepted as long as it lies inside the animation's folder; /etc/passwd below is
  // a full path outside it.
  EXPECT_TRUE(provider.Exists(path.c_str()));
  EXPECT_FALSE(provider.Exists("sub"));
  EXPECT_FALSE(provider.Exists(("../vorna-outside-" + std::to_string(getpid())).c_str()));
  EXPECT_FALSE(provider.Exists("sub/../../etc/passwd"));
  EXPECT_FALSE(provider.Exists("/etc/passwd"));
  EXPECT_EQ(provider.Open("/etc/passwd"), nullptr);
  // TearDown removes only the folder, so the file beside it has to go here. Since the file was
  // made only EXPECT checks were used, and these don't leave the test early.
  fs::remove(folder.parent_path() / ("vorna-outside-" + std::to_string(getpid())));
}

TEST_F(CameraAnimationTest, SelectingThePlayerReloadsTheLastFileAndLeavingItPutsTheCameraBack) {
  const std::string path = WritePath("path.gobj", 30, kCameraShapeName);
  g_LastAnimationPath = path;
  // Selecting is enough to load the remembered file, but not to play it; Play is called separately
  // below.
  SelectEditTool(kCameraAnimationCommand);
  ASSERT_EQ(g_pCurrentEditTool, &tool);
  ASSERT_NE(tool.Window(), nullptr);
  EXPECT_TRUE(tool.HasAnimation());
  tool.Play();
  now += 300;
  // Render is used in place of UpdateFrame to show that drawing the view moves the selected player
  // on: 5000 to 5300 on the clock gives 300.
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(tool.time, 300u);
  SelectDefaultTool();
  EXPECT_EQ(tool.Window(), nullptr);
  CW3Camera& camera = view->Camera();
  // The camera returns to the default values, not to the path's first frame.
  EXPECT_FLOAT_EQ(camera.m_fPitch, 55.0f);
  EXPECT_FLOAT_EQ(camera.m_fYaw, 0.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistance, 26.0f);
  EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 32.0f);
  EXPECT_FLOAT_EQ(camera.m_vTarget.y, 0.0f);
  // The view's remembered tool is never the player.
  EXPECT_FALSE(tool.IsAvailable(view));
}

TEST_F(CameraAnimationTest, AViewClosedOnThePathKeepsTheDefaultCameraForTheNextOne) {
  ASSERT_TRUE(tool.LoadAnimation(view, WritePath("path.gobj", 30, kCameraShapeName).c_str()));
  tool.Play();
  now += 400;
  tool.UpdateFrame(view);
  // Guards the last check: if the path hadn't changed the field of view, finding 32 afterwards
  // would prove nothing.
  ASSERT_NE(view->Camera().m_fFieldOfView, 32.0f);
  // Called directly, without the tool being selected, so the reset is the work of this call and
  // not of leaving the tool.
  tool.OnViewClosed(view);
  EXPECT_FALSE(tool.HasAnimation());
  EXPECT_FALSE(tool.playing);
  EXPECT_FLOAT_EQ(view->Camera().m_fDistance, 26.0f);
  EXPECT_FLOAT_EQ(view->Camera().m_fFieldOfView, 32.0f);
}

// The player's window (1276) as the program makes it.
class CameraAnimationWindowTest : public CameraAnimationTest {
 protected:
  void SetUp() override {
    CameraAnimationTest::SetUp();
    if (HasFatalFailure()) return;
    // The base SetUp has put in the fake window, so the real maker must be set after it and before
    // a test selects the player.
    tool.makeWindow = &MakeCameraAnimationWindow;
  }
  // Asked for anew on each use, because leaving the player ends its window and selecting it makes
  // another with another handle.
  HWND Dialog() { return CameraAnimationWindowHandle(tool.Window()); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Dialog(), id)) != FALSE; }
  std::string Text(int id) {
    char text[256] = "";
    GetDlgItemTextA(Dialog(), id, text, sizeof text);
    return text;
  }
  void Click(int id) { SendDlgItemMessageA(Dialog(), id, BM_CLICK, 0, 0); }
  LRESULT Slider(UINT message) { return SendDlgItemMessageA(Dialog(), kCameraAnimationSlider, message, 0, 0); }
  // The user drags the slider's thumb to the position.
  void Drag(DWORD position) {
    HWND slider = GetDlgItem(Dialog(), kCameraAnimationSlider);
    // TBM_SETPOS moves the thumb without telling the parent, so the WM_HSCROLL a real drag would
    // cause is sent by hand. The position travels in a 16-bit half of wParam and so must stay
    // below 65536.
    SendMessageA(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
    SendMessageA(Dialog(), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
  }
  // Which controls can be used, in the order of the table below.
  std::vector<bool> Usable() {
    std::vector<bool> usable;
    for (int id : kControls) usable.push_back(Enabled(id));
    return usable;
  }
  // The order is the contract with the expected vectors in the tests: the first value is Load, the
  // last is Close, and the three texts count as controls too.
  static constexpr int kControls[] = {kCameraAnimationLoad,   kCameraAnimationPlay,     kCameraAnimationPause,
                                      kCameraAnimationStop,   kCameraAnimationSlider,   kCameraAnimationFileName,
                                      kCameraAnimationTotal,  kCameraAnimationTime,     kCameraAnimationClose};
};

TEST(CameraAnimationTimeText, SecondsAndTheMillisecondsLeft) {
  // Seconds are the whole thousands and are not split into minutes, so 61250 gives 61 and 250. The
  // rest isn't padded with zeros, and the largest DWORD checks that the sum stays unsigned.
  const struct {
    DWORD time;
    const char* text;
  } cases[] = {{0, "0s 0ms"}, {999, "0s 999ms"}, {1000, "1s 0ms"}, {61250, "61s 250ms"}, {4294967295u, "4294967s 295ms"}};
  for (const auto& c : cases) EXPECT_EQ(FormatAnimationTime(c.time), c.text) << c.time;
}

TEST_F(CameraAnimationWindowTest, WithNothingLoadedOnlyLoadAndCloseCanBeUsedAndCloseHidesTheWindow) {
  // The main window's command selects the player.
  SendMessageA(EditorMainWindow(), WM_COMMAND, kCameraAnimationCommand, 0);
  ASSERT_EQ(g_pCurrentEditTool, &tool);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Dialog()));
  // Only the first and the last value are true, Load and Close; there is no path to reload because
  // SetUp cleared it.
  EXPECT_EQ(Usable(), (std::vector<bool>{true, false, false, false, false, false, false, false, true}));
  EXPECT_EQ(Text(kCameraAnimationFileName), "");
  // Placed at the main window's work area's corner.
  RECT work{};
  GetViewArea(&work);
  POINT corner{work.left, work.top};
  // The view area is in the main window's client coordinates while GetWindowRect answers in screen
  // coordinates, so the corner is converted before comparing.
  ClientToScreen(EditorMainWindow(), &corner);
  RECT placed{};
  GetWindowRect(Dialog(), &placed);
  EXPECT_EQ(placed.left, corner.x);
  EXPECT_EQ(placed.top, corner.y);
  // Close only hides the window and keeps the player selected; the window goes away when the tool
  // is left.
  Click(kCameraAnimationClose);
  EXPECT_FALSE(IsWindowVisible(Dialog()));
  EXPECT_EQ(g_pCurrentEditTool, &tool);
  SelectDefaultTool();
  EXPECT_EQ(tool.Window(), nullptr);
}

TEST_F(CameraAnimationWindowTest, LoadPlaysTheChosenFileAndTheSliderMovesThePausedCameraWithoutResuming) {
  const std::string path = WritePath("flight.gobj", 60, kCameraShapeName);
  SelectEditTool(kCameraAnimationCommand);
  ASSERT_NE(Dialog(), nullptr);
  // The file dialog answers a program path.
  std::string programPath = path;
  std::replace(programPath.begin(), programPath.end(), '/', '\\');
  session.openPath = programPath;
  Click(kCameraAnimationLoad);
  ASSERT_TRUE(tool.HasAnimation());
  // The Load button also starts playing, unlike the load made by selecting the tool.
  EXPECT_TRUE(tool.playing);
  EXPECT_EQ(Text(kCameraAnimationFileName), "flight.gobj");
  EXPECT_EQ(Text(kCameraAnimationTotal), "2s 0ms");
  EXPECT_EQ(Slider(TBM_GETRANGEMAX), 2000);
  EXPECT_EQ(Usable(), (std::vector<bool>(std::size(kControls), true)));
  now += 1250;
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(Text(kCameraAnimationTime), "1s 250ms");
  EXPECT_EQ(Slider(TBM_GETPOS), 1250);
  // Kept as a value before the drag, for the comparison after it.
  const D3DXVECTOR3 at1250 = Eye();
  Click(kCameraAnimationPause);
  EXPECT_TRUE(tool.paused);
  Drag(400);
  EXPECT_EQ(tool.time, 400u);
  EXPECT_EQ(Text(kCameraAnimationTime), "0s 400ms");
  // The clock moves on after the drag, so a player that had resumed would show 700 here instead of
  // 400.
  now += 300;
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(tool.time, 400u);
  EXPECT_TRUE(tool.paused);
  // From 1250 back to 400 is 850 ms, about 25 frames of 1 in x. Asking for a drop of more than 10
  // leaves room for differences between frames but not for a camera that stayed.
  EXPECT_LT(Eye().x, at1250.x - 10.0f);
  Click(kCameraAnimationStop);
  EXPECT_FALSE(tool.playing);
  EXPECT_EQ(tool.time, 0u);
  EXPECT_EQ(Text(kCameraAnimationTime), "0s 0ms");
  // Stopped but loaded: just Pause and Stop are off, and the slider can still be used.
  EXPECT_EQ(Usable(), (std::vector<bool>{true, true, false, false, true, true, true, true, true}));
  Click(kCameraAnimationPlay);
  EXPECT_TRUE(tool.playing);
  // Stop has ended the pause as well, so Play runs at once.
  EXPECT_FALSE(tool.paused);
  // Played past the end, the window shows the stopped state.
  now += 2001;
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_FALSE(tool.playing);
  EXPECT_EQ(Text(kCameraAnimationTime), "0s 0ms");
  EXPECT_FALSE(Enabled(kCameraAnimationStop));
}

TEST_F(CameraAnimationWindowTest, AFailedLoadShowsTheMessageAndLeavesTheWindowEmptyAndReopeningReloadsTheLastFile) {
  const std::string good = WritePath("flight.gobj", 30, kCameraShapeName);
  const std::string bad = (folder / "broken.gobj").string();
  std::ofstream(bad, std::ios::binary) << "not an object";
  SelectEditTool(kCameraAnimationCommand);
  session.openPath = good;
  Click(kCameraAnimationLoad);
  ASSERT_TRUE(tool.HasAnimation());
  session.boxes.clear();
  session.openPath = bad;
  Click(kCameraAnimationLoad);
  // The good animation loaded before is gone too; a failed load doesn't fall back to it.
  EXPECT_FALSE(tool.HasAnimation());
  EXPECT_FALSE(tool.playing);
  ASSERT_EQ(session.boxes.size(), 1u);
  EXPECT_EQ(session.boxes[0].text, "Error loading: " + bad);
  EXPECT_EQ(Usable(), (std::vector<bool>{true, false, false, false, false, false, false, false, true}));
  EXPECT_EQ(Text(kCameraAnimationFileName), "");
  // A cancelled choice loads nothing and keeps the player as it was.
  session.openPath.clear();
  Click(kCameraAnimationLoad);
  // The count is still the one from the failed load, so cancelling shows no message.
  EXPECT_EQ(session.boxes.size(), 1u);
  // The path is remembered even though its load failed.
  EXPECT_EQ(g_LastAnimationPath, bad);
  // The window made again loads the last file the player tried.
  g_LastAnimationPath = good;
  // The tool has to be left first, since it is the new selection that makes the window and loads
  // the file.
  SelectDefaultTool();
  SelectEditTool(kCameraAnimationCommand);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(tool.HasAnimation());
  EXPECT_EQ(Text(kCameraAnimationFileName), "flight.gobj");
  EXPECT_EQ(Text(kCameraAnimationTotal), "1s 0ms");
  EXPECT_TRUE(Enabled(kCameraAnimationPlay));
  // Reopening loads without playing, so Stop stays off while Play can be used.
  EXPECT_FALSE(Enabled(kCameraAnimationStop));
}

}  // namespace
