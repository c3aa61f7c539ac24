/*
 * Exercises the preview tool through its one global object, which takes camera files and scenarios
 * from the current folder. The fixture therefore enters a temporary folder and resets the object
 * before and after each test. The usual path is to write files, call Init, then FindScenario, and
 * after that create the game or start the capture. Errors gather in one text that the tests
 * compare whole. A recorder takes the place of the GUI, interface and device, turning their calls
 * into strings whose order can be compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "VornaTestPaths.h"
#include "files/FileMemory.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/resources/ResourceSource.h"
#include "gameserver/players/PlayerRecords.h"
#include "game/periphery/IngameMoviePreview.h"
#include "game/periphery/tests/PeripheryTestSupport.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"

namespace {

// Records what the capture set-up asks of the GUI, the interface and the
// device, with a desktop of the given size.
class CRecordingPreviewCalls : public IIngameMoviePreviewCalls {
 public:
  CRecordingPreviewCalls(int width, int height) : m_iWidth(width), m_iHeight(height) {}
  void SetResolution(int width, int height, bool fullScreen) override {
    m_Calls.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) +
                      (fullScreen ? " full" : " windowed"));
  }
  // Not recorded, unlike the other calls: the list holds only requests that change something.
  void GetDesktopSize(int* width, int* height) override {
    *width = m_iWidth;
    *height = m_iHeight;
  }
  void SetInterfaceWindowSize(int width, int height) override {
    m_Calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
  }
  void SetInterfaceWindowRect(int left, int top, int right, int bottom) override {
    m_Calls.push_back("rect " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
                      std::to_string(bottom));
  }
  void HideHud() override { m_Calls.push_back("hide hud"); }
  // The quotes make an empty folder visible, as in "capture '' 0 0". The folder must not be null,
  // because a std::string is built from it.
  void SetDeviceCapture(const char* folder, int firstRow, int rowCount) override {
    m_Calls.push_back("capture '" + std::string(folder) + "' " + std::to_string(firstRow) + " " +
                      std::to_string(rowCount));
  }
  std::vector<std::string> m_Calls;

 private:
  int m_iWidth;
  int m_iHeight;
};

// The whole text of one error. Several errors follow each other directly, so expected texts are
// joined with a plus.
std::string PreviewError(const std::string& message) { return CIngameMoviePreview::kErrorHead + message + "\n"; }

class IngameMoviePreviewTest : public ::testing::Test {
 protected:
  // The object is global and outlives each test, so a camera number or error text would otherwise
  // carry over.
  void SetUp() override { g_IngameMoviePreview.Reset(); }
  void TearDown() override {
    g_IngameMoviePreview.Reset();
    // A recorder is a local of the test body and is gone by now, so its pointer must not stay
    // behind.
    g_IngameMoviePreview.SetCalls(nullptr);
  }
  // Entered on construction, so it is already the current folder when SetUp runs.
  CPeripheryTempFolder m_Folder{true};
};

}  // namespace

TEST_F(IngameMoviePreviewTest, CameraFilesGiveTheCameraNumberOrErrors) {
  const std::string ambiguous = CIngameMoviePreview::kAmbiguous;
  struct Case {
    std::vector<std::string> files;
    bool on;
    int camera;
    std::string error;
  };
  // The first name in sorted order gives the number: "01_03_abc_01.gobj" yields 3. A later name is
  // ambiguous when its leading "01_03" part differs, while "abc" against "xyz" does not matter.
  // Upper case sorts first, so "AA_12" wins and "aa_12" is reported although both say 12. "x3"
  // fits the pattern but has no leading digit and gives 0. The long name has 245 characters,
  // within the usual limit of 255 for a file name.
  const std::vector<Case> cases = {
      {{"01_03_abc_01.gobj", "01_03_xyz_02.gobj"}, true, 3, ""},
      {{"01_03_abc_01.gobj", "01_03_xyz_02.gobj", "02_04_abc_01.gobj"},
       true, 3, PreviewError(ambiguous + "02_04_abc_01.gobj")},
      // The text grows with each name.
      {{"01_03_abc_01.gobj", "02_04_abc_01.gobj", "03_05_abc_01.gobj"},
       true, 3, PreviewError(ambiguous + "02_04_abc_01.gobj") + PreviewError(ambiguous + "02_04_abc_01.gobj03_05_abc_01.gobj")},
      // Case counts in the order and in the comparison.
      {{"aa_12_abc_01.gobj", "AA_12_abc_01.gobj"}, true, 12, PreviewError(ambiguous + "aa_12_abc_01.gobj")},
      {{"01_x3_abc_01.gobj"}, true, 0, ""},
      {{}, false, -1, PreviewError(CIngameMoviePreview::kNoCamera)},
      // Names that do not match the pattern are not camera files.
      {{"01_03_abc_01.gob", "1_03_abc_01.gobj", "a.gobj", "abcd", std::string(240, 'n') + ".gobj",
        "01_03_abc_0.gobj"},
       false, -1, PreviewError(CIngameMoviePreview::kNoCamera)},
  };
  for (const Case& c : cases) {
    // Entered on top of the fixture's folder and left at the end of the round, so one case's files
    // are not seen by the next.
    CPeripheryTempFolder folder(true);
    // Needed in each round, because the error text grows and would keep the previous case's
    // errors.
    g_IngameMoviePreview.Reset();
    for (const std::string& name : c.files) folder.Write(name, "x");
    g_IngameMoviePreview.Init();
    const std::string what = c.files.empty() ? "no files" : c.files.back();
    EXPECT_EQ(g_IngameMoviePreview.IsOn(), c.on) << what;
    EXPECT_EQ(g_IngameMoviePreview.GetCameraNumber(), c.camera) << what;
    EXPECT_EQ(g_IngameMoviePreview.GetErrorText(), c.error) << what;
  }
}

TEST_F(IngameMoviePreviewTest, ScenarioIsTheFirstOfTheFolderWhileTheToolIsOn) {
  // Starts filled to show that the string is emptied even when the tool is off.
  std::string scenario = "left over";
  g_IngameMoviePreview.FindScenario(scenario);
  EXPECT_EQ(scenario, "");
  EXPECT_EQ(g_IngameMoviePreview.GetErrorText(), "") << "off: no search";

  m_Folder.Write("01_03_abc_01.gobj", "x");
  g_IngameMoviePreview.Init();
  g_IngameMoviePreview.FindScenario(scenario);
  EXPECT_EQ(scenario, "");
  EXPECT_EQ(g_IngameMoviePreview.GetErrorText(), PreviewError(CIngameMoviePreview::kNoScenario));

  // Written in reverse order, so "a.scn" must come from comparing names and not from the order of
  // creation.
  m_Folder.Write("b.scn", "x");
  m_Folder.Write("a.scn", "x");
  g_IngameMoviePreview.FindScenario(scenario);
  EXPECT_EQ(scenario, "a.scn");
}

// The camera files are read from the current folder as plain files: the
// reader is made once, reads a file byte for byte and knows a missing one.
TEST_F(IngameMoviePreviewTest, TheFileReaderReadsPlainFilesOfTheCurrentFolder) {
  // The length is given because the zero byte would end the text early: 4 + 3 + 6 = 13. The
  // literal is split after \xFF since the "ca" of "camera" would be read as more hex digits.
  const std::string bytes("GOBJ\0\x01\xFF" "camera", 13);
  m_Folder.Write("01_03_abc_01.gobj", bytes);
  CFileArchive* reader = g_IngameMoviePreview.GetFileReader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(g_IngameMoviePreview.GetFileReader(), reader);
  EXPECT_TRUE(reader->FileExists("01_03_abc_01.gobj"));
  EXPECT_FALSE(reader->FileExists("01_03_abc_02.gobj"));
  DWORD size = 0;
  DWORD time = 0;
  ASSERT_TRUE(reader->GetFileInfo("01_03_abc_01.gobj", &size, &time));
  EXPECT_EQ(size, bytes.size());
  // The buffer belongs to the caller, who gives it back with XxxFileFree; size receives the number
  // of bytes.
  void* data = reader->ReadFile("01_03_abc_01.gobj", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), bytes);
  XxxFileFree(data);
}

TEST_F(IngameMoviePreviewTest, TheObjectSourceHandsOutTheFolderFilesBytes) {
  // 4 + 2 + 6 = 12 bytes, with the literal split after \x02 for the same reason as in the reader's
  // test.
  const std::string bytes("GOBJ\0\x02" "camera", 12);
  m_Folder.Write("01_03_abc_01.gobj", bytes);
  CResourceSource* source = g_IngameMoviePreview.GetObjectSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(g_IngameMoviePreview.GetObjectSource(), source);
  EXPECT_TRUE(source->Exists("01_03_abc_01.gobj"));
  // Only the folder's own files: no other name, no empty name, nothing
  // from the data set.
  for (const char* name : {"01_03_abc_02.gobj", "", "Gui\\Gameui\\IngameAnim.xml"}) {
    EXPECT_FALSE(source->Exists(name)) << name;
    EXPECT_EQ(source->Open(name), nullptr) << name;
  }
  SResourceData* record = source->Open("01_03_abc_01.gobj");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->references, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->data), static_cast<std::size_t>(record->size)), bytes);
}

namespace {

// The tool's game is made in g_GameControl: its state goes back after each
// case.
class IngameMoviePreviewGameTest : public IngameMoviePreviewTest {
 protected:
  // Puts back the session, players and records, then calls the base version by name, since the
  // override would otherwise skip the preview's own reset.
  void TearDown() override {
    g_GameControl.InitGame(true, false);
    CPlayer::InitGame();
    ResetPlayerRecords();
    IngameMoviePreviewTest::TearDown();
  }
  // An unreadable sample gives an empty string, which a test can check before blaming the game's
  // creation.
  static std::string SampleScenarioBytes() {
    const std::vector<unsigned char> bytes = ReadWholeFile(VornaBuildPath("/data-stage/Scenarios/Sample.scn"));
    return std::string(bytes.begin(), bytes.end());
  }
};

}  // namespace

TEST_F(IngameMoviePreviewGameTest, TheToolCreatesTheGameOfTheScenarioInItsFolder) {
  const std::string scenario = SampleScenarioBytes();
  ASSERT_FALSE(scenario.empty());
  m_Folder.Write("01_03_abc_01.gobj", "camera");
  m_Folder.Write("Preview.scn", scenario);
  g_IngameMoviePreview.Init();
  std::string found;
  g_IngameMoviePreview.FindScenario(found);
  ASSERT_EQ(found, "Preview.scn");
  g_GameControl.InitGame(true, false);
  DWORD failure = 0;
  EXPECT_EQ(CreateIngameMoviePreviewGame(&failure), EIngameMovieGame::Created);
  EXPECT_EQ(failure, XXX_OK);
  EXPECT_NE(g_GameControl.GetFlags() & GAMECONTROL_FLAG_CREATED, 0u);
  EXPECT_EQ(g_GameControl.GetGameMode(), GAMECONTROL_MODE_NEWGAME);
  // The file of the current folder, not the data set's sample.
  const std::string played = g_GameControl.GetScenarioPath().GetText();
  // A backslash and the 11 characters of "Preview.scn" make 12. A shorter path would make the
  // subtraction below wrap and substr throw.
  ASSERT_GE(played.size(), 12u);
  EXPECT_EQ(played.substr(played.size() - 12), "\\Preview.scn") << played;
  // The temporary folder's name is unique, so finding it in the path proves where the scenario
  // came from.
  EXPECT_NE(played.find(m_Folder.Path().filename().string()), std::string::npos) << played;
}

TEST_F(IngameMoviePreviewGameTest, WithoutTheToolOrWithABrokenScenarioNoGameStarts) {
  // The tool off: the menu runs as always, the session is not touched.
  m_Folder.Write("Preview.scn", SampleScenarioBytes());
  // Init was not called, so the tool is off although a good scenario lies in the folder.
  g_GameControl.InitGame(true, false);
  DWORD failure = 0;
  EXPECT_EQ(CreateIngameMoviePreviewGame(&failure), EIngameMovieGame::ToolOff);
  EXPECT_EQ(failure, XXX_OK);
  EXPECT_EQ(g_GameControl.GetFlags() & GAMECONTROL_FLAG_CREATED, 0u);

  // A scenario file that is no scenario: the session's code, no game.
  std::filesystem::remove(m_Folder.File("Preview.scn"));
  m_Folder.Write("01_03_abc_01.gobj", "camera");
  m_Folder.Write("Broken.scn", std::string("VRNx\x01\x02", 6));
  g_IngameMoviePreview.Init();
  std::string found;
  g_IngameMoviePreview.FindScenario(found);
  ASSERT_EQ(found, "Broken.scn");
  // The failure is reported on stderr; capturing it lets the test check that the message names the
  // file.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateIngameMoviePreviewGame(&failure), EIngameMovieGame::Failed);
  const std::string error = testing::internal::GetCapturedStderr();
  // The code was XXX_OK after the first call, so a failing value can only come from the second.
  EXPECT_TRUE(XxxFailed(failure)) << std::hex << failure;
  EXPECT_NE(error.find("Broken.scn"), std::string::npos) << error;
  EXPECT_EQ(g_GameControl.GetFlags() & GAMECONTROL_FLAG_CREATED, 0u);
}

TEST_F(IngameMoviePreviewTest, ScenarioPreviewSetsCameraThree) {
  // Sets the camera without any camera file and without switching the tool on, so IsOn stays
  // false.
  g_IngameMoviePreview.SetScenarioPreview();
  EXPECT_EQ(g_IngameMoviePreview.GetCameraNumber(), 3);
  EXPECT_TRUE(g_IngameMoviePreview.IsScenarioPreview());
  EXPECT_FALSE(g_IngameMoviePreview.IsOn());
}

TEST_F(IngameMoviePreviewTest, CaptureBandOfTheDesktop) {
  struct Case {
    int width, height, top, rows;
  };
  // The band is centred: for 640x480, 480 - 316 leaves 164 rows, and half of them, 82, lie above
  // it. A width of 0 gives no rows and a top at half the height, 240.
  for (const Case c : {Case{640, 480, 82, 316}, Case{800, 600, 102, 396}, Case{1024, 768, 131, 506},
                       Case{1280, 1024, 152, 720}, Case{0, 480, 240, 0}}) {
    // Neither value is a valid result, so an output that is not written fails the comparison.
    int top = -1, rows = -1;
    IngameMovieCaptureBand(c.width, c.height, &top, &rows);
    EXPECT_EQ(top, c.top) << c.width << "x" << c.height;
    EXPECT_EQ(rows, c.rows) << c.width << "x" << c.height;
  }
}

TEST_F(IngameMoviePreviewTest, StartCaptureLetterboxesOnlyWithTheToolOnAndAFolder) {
  CRecordingPreviewCalls calls(640, 480);
  g_IngameMoviePreview.SetCalls(&calls);
  // Off, with a folder ("capture" without "ingame"): nothing.
  g_IngameMoviePreview.SetCaptureFolder("frames");
  g_IngameMoviePreview.StartCapture();
  EXPECT_TRUE(calls.m_Calls.empty());
  // On without a folder: nothing.
  m_Folder.Write("01_03_abc_01.gobj", "x");
  // Reset drops the folder set above, which makes this the case without one. It keeps the
  // recorder, as the calls further down still reach it.
  g_IngameMoviePreview.Reset();
  g_IngameMoviePreview.Init();
  g_IngameMoviePreview.StartCapture();
  EXPECT_TRUE(calls.m_Calls.empty());
  // On with a folder.
  g_IngameMoviePreview.SetCaptureFolder("frames");
  g_IngameMoviePreview.StartCapture();
  // The band for 640x480 starts at 82 and has 316 rows. The calls use 81 as the first row, 398 =
  // 82 + 316 as the bottom and 639 as the right edge. "frames" gains a backslash. The order counts
  // too.
  EXPECT_EQ(calls.m_Calls, (std::vector<std::string>{"resolution 640x480 windowed", "size 640x480", "hide hud",
                                                     "rect 0 81 639 398", "capture 'frames\\' 81 316"}));
  // A folder that ends in a separator keeps it as it is.
  calls.m_Calls.clear();
  g_IngameMoviePreview.SetCaptureFolder("shots/");
  g_IngameMoviePreview.StartCapture();
  EXPECT_EQ(calls.m_Calls.back(), "capture 'shots/' 81 316");
  // The end of the animation stops the capture and keeps the folder.
  calls.m_Calls.clear();
  // Null stops the capture: the device gets an empty folder and no rows, while the stored folder
  // stays readable.
  g_IngameMoviePreview.SetCaptureFolder(nullptr);
  EXPECT_EQ(calls.m_Calls, (std::vector<std::string>{"capture '' 0 0"}));
  EXPECT_EQ(g_IngameMoviePreview.GetCaptureFolder(), "shots/");
}

TEST_F(IngameMoviePreviewTest, StartUpStepEndsWithStatusZeroOnAnError) {
  // Turns the end of the process into an SStartupExit exception, so the test can read the status
  // and go on to the next case.
  SetStartupTerminator(ThrowingStartupTerminator);
  struct Case {
    bool ingame;
    bool vsp;
    const char* capture;
    bool camera;
    bool scenario;
    int exitStatus;  // -1: goes on
  };
  for (const Case c : {Case{true, false, "", false, false, 0}, Case{true, false, "", true, false, 0},
                       Case{true, false, "out", true, true, -1}, Case{false, false, "out", false, false, -1},
                       Case{false, true, "", false, false, -1}}) {
    CPeripheryTempFolder folder(true);
    g_IngameMoviePreview.Reset();
    if (c.camera) folder.Write("07_42_abc_01.gobj", "x");
    if (c.scenario) folder.Write("Movie.scn", "x");
    SStartupCommandLine line;
    line.bIngameTool = c.ingame;
    line.bPreviewSettings = c.vsp;
    std::snprintf(line.szCaptureFolder, sizeof(line.szCaptureFolder), "%s", c.capture);
    // Stays -1 when nothing is thrown, which is the value the table uses for a step that goes on.
    int status = -1;
    testing::internal::CaptureStderr();
    try {
      InitIngameMoviePreviewStep(line);
    } catch (const SStartupExit& exit) {
      status = exit.status;
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.exitStatus) << c.ingame << c.camera << c.scenario;
    const std::string& error = g_IngameMoviePreview.GetErrorText();
    // Holds for the cases that go on as well: there both texts are empty.
    EXPECT_EQ(printed, error);
    if (status == 0) {
      EXPECT_NE(XxxMainLogText().find(error), std::string::npos);
    }
    // The first case lacks both files yet expects only the camera error, so the scenario is not
    // reported missing until a camera is found.
    if (!c.camera && c.ingame) {
      EXPECT_EQ(error, PreviewError(CIngameMoviePreview::kNoCamera));
    }
    if (c.camera && !c.scenario) {
      EXPECT_EQ(error, PreviewError(CIngameMoviePreview::kNoScenario));
    }
    EXPECT_EQ(g_IngameMoviePreview.IsOn(), c.ingame && c.camera);
    // Kept as given, even with the tool off; the separator is added only when the capture starts.
    EXPECT_EQ(g_IngameMoviePreview.GetCaptureFolder(), c.capture);
    // The preview setting gives 3, the file "07_42_abc_01.gobj" gives 42, and otherwise the number
    // stays -1.
    EXPECT_EQ(g_IngameMoviePreview.GetCameraNumber(), c.vsp ? 3 : c.ingame && c.camera ? 42 : -1);
  }
  SetStartupTerminator(nullptr);
}
