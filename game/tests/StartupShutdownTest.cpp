// The end of the program from any stage, the step guards, the outermost
// handler and the start-up steps that run inside the program's process.
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "core/errors/XxxLog.h"
#include "core/errors/ErrorMessages.h"
#include "core/system/SystemInfo.h"
#include "game/startup/AppPaths.h"
#include "core/system/MeasureSystem.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "ui/LoadProgress.h"
#include "ui/UiTextTable.h"

namespace {

// What the end did, in order.
std::vector<std::string> g_Order;

// Reads the window's own style bit, while IsWindowVisible would also depend on its parents.
// GetWindowLongA gives 0 for a window that no longer exists, so a destroyed window counts as not
// visible.
bool IsVisible(HWND window) { return (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_VISIBLE) != 0; }

// Gives each test its own save folder and puts back the global state it may change: the system
// information, the console's listener, the GUI and the measure system.
class StartupShutdown : public StartupTest {
 protected:
  void SetUp() override {
    // The base comes first because the save folder is made below its m_folder.
    StartupTest::SetUp();
    // Tests overwrite the global system information to play other machines; this copy brings it
    // back.
    m_info = g_XxxSystemInfo;
    g_Order.clear();
    SetUpSaveFolder();
  }
  void TearDown() override {
    g_XxxSystemInfo = m_info;
    // The listener is a member of the fixture and would dangle in a console that outlives the
    // test. Tests that ended the program have no console left, hence the check.
    if (g_pConsole != nullptr) g_pConsole->GetOutputListeners().RemoveValue(&m_output);
    // Runs whether the test created a GUI, had it released by ShutdownApp or had none at all; the
    // same goes for the measure system.
    GuiDone();
    DeleteMeasureSystem();
    StartupTest::TearDown();
  }

  void SetUpSaveFolder() {
    // The closing slash matters, since tests append file names such as "Config.con" directly.
    m_save = m_folder + "/save/";
    std::filesystem::create_directories(m_save);
    SetSavePath(m_save.c_str());
    SetDataPath((m_folder + "/data/").c_str());
  }

  // The console as "Init Console" and "Create app convars&cmds" leave it,
  // with its output collected.
  void StartConsole() {
    InitConsole();
    ASSERT_NE(g_pConsole, nullptr);
    // Added before the application's entries are created, so that anything printed while creating
    // them is collected too.
    g_pConsole->GetOutputListeners().Add(&m_output);
    CreateAppConsoleEntries();
  }

  // `start` must be a length of the log taken earlier; substr throws if it lies beyond the end.
  std::string LogSince(size_t start) const { return XxxMainLogText().substr(start); }

  struct COutput : IConsoleOutputListener {
    void OnConsoleOutput(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
  };

  SXxxSystemInfo m_info;
  std::string m_save;
  COutput m_output;
};

TEST_F(StartupShutdown, StageNamesAndExitStatus) {
  // Indexed by stage. Stages 10 and 11 have no name, and the check after the loop shows that a
  // negative stage counts as stage 0.
  const char* names[] = {"Console",      "FileHandler", "GameData", "MeasureSystem", "Gui",      "DebugMonitor",
                         "DebugCenter", "GameControl", "W3Config", "SEVorna",       "<unknown>", "<unknown>"};
  for (int stage = 0; stage < 12; ++stage) EXPECT_STREQ(StartupStageName(stage), names[stage]) << stage;
  EXPECT_STREQ(StartupStageName(-1), "Console");
  // The status is the code's low byte: 0x80048806 gives 6 and 0xFFFFFFFF gives 255. A failure
  // whose low byte is 0, such as 0x80048100, gives 1 so that it does not look like success, while
  // 0x48000 has no failure bit and gives 0.
  struct {
    DWORD code;
    int status;
  } statuses[] = {{0, 0},           {0x48000, 0},        {0x80048806u, 6}, {0x80049005u, 5},
                  {0x80048100u, 1}, {0xFFFFFFFFu, 255}, {3, 3},           {0x80048802u, 2}};
  for (const auto& s : statuses) EXPECT_EQ(StartupExitStatus(s.code), s.status) << std::hex << s.code;
}

// A failure code writes the report to the log, and the box follows unless the end is quiet. A code
// without the failure bit writes neither. Stage 12 lies past the named stages and is reported as
// "<unknown>".
TEST_F(StartupShutdown, TheReportAndTheBoxOfAFailure) {
  struct {
    int stage;
    DWORD code;
    bool quiet;
    const char* name;
    bool report;
    bool box;
  } cases[] = {
      {2, 0x80048806u, false, "GameData", true, true},
      {12, 0x80049005u, false, "<unknown>", true, true},
      {10, 0x80049005u, true, "<unknown>", true, false},
      {10, 0x48000, false, "<unknown>", false, false},
      {0, 0x80048802u, false, "Console", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // Cleared for each case, because the number of boxes is checked and the first one is read.
    m_boxes.clear();
    const size_t start = XxxMainLogText().size();
    EXPECT_EQ(ExitStatusOf([&] { ShutdownApp(c.stage, c.code, c.quiet); }), StartupExitStatus(c.code));
    const std::string log = LogSince(start);
    const std::string stars(55, '*');
    const std::string report = "\r\n" + stars + "\r\n* Unrecoverable Error during startup, exiting...  \r\n* Module: " +
                               c.name + ", Error code: " + StartupHexCode(c.code) + "\r\n" + stars +
                               "\r\n\r\n";
    // Comparing two booleans covers both directions: the report must be there for a failure and
    // must be absent otherwise.
    EXPECT_EQ(log.find(report) != std::string::npos, c.report) << log;
    ASSERT_EQ(m_boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(m_boxes[0].text, XxxGetErrorText(c.code));
      // No caption of its own: the system's "Error".
      EXPECT_EQ(m_boxes[0].caption, "Error");
      // The information icon, unlike the error icon that the outermost handler uses for a serious
      // exception.
      EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
    }
  }
}

TEST_F(StartupShutdown, TheReportAndTheBoxNameTheFileAndTheFolderTried) {
  struct Case {
    const char* what;
    const char* file;
    bool folderThere;
    const char* lines;  // after the module line; <folder> stands for the folder
  };
  const Case cases[] = {
      {"a file in a folder", "Game.orc", true, "* File: Game.orc\r\n* Folder: <folder>\r\n"},
      {"a folder that is not there", "Game.orc", false,
       "* File: Game.orc\r\n* Folder: <folder> (it does not exist)\r\n"},
      {"a folder alone", "", true, "* Folder: <folder>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_boxes.clear();
    // Nothing creates "gone", so that case meets a missing folder; "data" is made on each pass,
    // which does no harm when it already exists.
    const std::string folder = m_folder + (c.folderThere ? "/data/" : "/gone/");
    std::filesystem::create_directories(m_folder + "/data");
    // The subject is set ahead of the end and is picked up by ShutdownApp, which has no parameter
    // for it.
    SetStartupFailureSubject(c.file, folder.c_str());
    const size_t start = XxxMainLogText().size();
    EXPECT_EQ(ExitStatusOf([] { ShutdownApp(kStageGameData, 0x80048806u, false); }), 6);
    std::string lines = c.lines;
    // The placeholder is 8 characters long. The loop ends because the folder put in its place does
    // not contain the placeholder.
    for (size_t at; (at = lines.find("<folder>")) != std::string::npos;) lines.replace(at, 8, folder);
    // The subject's lines belong between the module line and the closing row of 55 stars, so both
    // neighbours are part of the text searched for.
    EXPECT_NE(LogSince(start).find("* Module: GameData, Error code: 0x80048806\r\n" + lines + std::string(55, '*')),
              std::string::npos)
        << LogSince(start);
    ASSERT_EQ(m_boxes.size(), 1u);
    // The box shows the log's lines in plainer form. "* File: Game.orc\r\n* Folder: X\r\n" loses
    // its "* " marks, its carriage returns and its last line feed, and becomes "File:
    // Game.orc\nFolder: X".
    std::string box = lines;
    for (size_t at; (at = box.find("* ")) != std::string::npos;) box.erase(at, 2);
    for (size_t at; (at = box.find('\r')) != std::string::npos;) box.erase(at, 1);
    box.pop_back();
    EXPECT_EQ(m_boxes[0].text, std::string("The file could not be opened.\n\n") + box);
  }
  // A code without a subject keeps its bare text.
  SetStartupFailureSubject(nullptr, nullptr);
  m_boxes.clear();
  EXPECT_EQ(ExitStatusOf([] { ShutdownApp(kStageGameData, 0x80048806u, false); }), 6);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "The file could not be opened.");
}

// Ends the program three times to find what each stage releases: stage 0 the console, stage 3 also
// the measure system while hiding the window, stage 4 also the GUI. What an end released is
// created again before the next one.
TEST_F(StartupShutdown, StageZeroReleasesOnlyTheConsoleAndTheNetwork) {
  StartConsole();
  // Taken off by hand, because the end leaves g_pConsole null and TearDown then skips the
  // listener.
  g_pConsole->GetOutputListeners().RemoveValue(&m_output);
  ASSERT_EQ(CreateMeasureSystem(), 0);
  ASSERT_EQ(GuiInit(true, nullptr, nullptr, nullptr, "Morventa", 8, nullptr), GUI_OK);
  const HWND window = g_pGui->m_hWindow;
  ASSERT_NE(window, nullptr);
  // Shown explicitly, so that finding it hidden after stage 3 means something.
  ShowWindow(window, SW_SHOW);
  ASSERT_TRUE(IsVisible(window));
  EXPECT_EQ(ExitStatusOf([] { ShutdownApp(0, 0x80048802u, true); }), 2);
  EXPECT_EQ(g_pConsole, nullptr);
  EXPECT_NE(g_pMeasureSystem, nullptr);
  ASSERT_NE(g_pGui, nullptr);
  EXPECT_EQ(g_pGui->m_hWindow, window);
  EXPECT_TRUE(IsVisible(window));  // stage 0 hides nothing

  // From stage 3 the window is hidden; the GUI goes from stage 4.
  StartConsole();
  g_pConsole->GetOutputListeners().RemoveValue(&m_output);
  EXPECT_EQ(ExitStatusOf([] { ShutdownApp(3, 0x80048001u, true); }), 1);
  // Checked ahead of the visibility, since a destroyed window would also count as not visible.
  ASSERT_NE(g_pGui, nullptr);
  EXPECT_FALSE(IsVisible(window));
  EXPECT_EQ(g_pMeasureSystem, nullptr);
  // Stage 3 released it; without a new one the check after stage 4 would prove nothing.
  ASSERT_EQ(CreateMeasureSystem(), 0);

  // From stage 4 the GUI and the measure system go too.
  StartConsole();
  g_pConsole->GetOutputListeners().RemoveValue(&m_output);
  EXPECT_EQ(ExitStatusOf([] { ShutdownApp(4, 0x80048001u, true); }), 1);
  EXPECT_EQ(g_pConsole, nullptr);
  EXPECT_EQ(g_pMeasureSystem, nullptr);
  EXPECT_EQ(g_pGui, nullptr);
}

// Uses stage 0, the stage that releases the least in the test above.
TEST_F(StartupShutdown, TheLoadingProgressAndTheInterfaceTextsGoAtEveryStage) {
  StartConsole();
  g_pConsole->GetOutputListeners().RemoveValue(&m_output);
  ASSERT_NE(ui::CreateLoadProgress(), nullptr);
  CXxxString text;
  // Getting a text is what brings the table into being, as the next check confirms.
  CUiTextTable::Get(text, 101);
  ASSERT_NE(CUiTextTable::GetInstance(), nullptr);
  EXPECT_EQ(ExitStatusOf([] { ShutdownApp(0, 0x80048802u, true); }), 2);
  EXPECT_EQ(g_pLoadProgress, nullptr);
  EXPECT_EQ(CUiTextTable::GetInstance(), nullptr);
}

// Notes the call and reports success, so the order can be checked without writing a configuration.
DWORD RecordSaveConfig(int, const char**, void*) {
  g_Order.push_back("app_SaveConfig");
  return 0;
}

// The game is ended just when it is both running and a network session; the configuration is saved
// in all three cases.
TEST_F(StartupShutdown, ARunningNetworkGameEndsBeforeTheConfigurationIsSaved) {
  struct {
    bool running;
    bool network;
    std::vector<std::string> order;
  } cases[] = {
      {true, true, {"EndGame", "app_SaveConfig"}},
      {true, false, {"app_SaveConfig"}},
      {false, true, {"app_SaveConfig"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.running) + std::to_string(c.network));
    g_Order.clear();
    // A bare console, since the application's own entries would already contain app_SaveConfig.
    // Each case needs a new one because the end releases it.
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_pConsole->RegisterCommand("app_SaveConfig", RecordSaveConfig, nullptr, 0, nullptr);
    // Static, so that the hooks can read them without a capture. They are assigned on each pass,
    // as an initialiser would run just once.
    static bool running;
    static bool network;
    running = c.running;
    network = c.network;
    SShutdownHooks hooks;
    hooks.isGameRunning = [] { return running; };
    hooks.isNetworkSession = [] { return network; };
    hooks.endGame = [] { g_Order.push_back("EndGame"); };
    SetShutdownHooks(hooks);
    // 0x48000 is an ordinary end: status 0, and no box even though quiet is false.
    EXPECT_EQ(ExitStatusOf([] { ShutdownApp(0, 0x48000, false); }), 0);
    EXPECT_EQ(g_Order, c.order);
  }
}

TEST_F(StartupShutdown, AnExceptionInsideTheEndIsLoggedAsShutdown) {
  SShutdownHooks hooks;
  // Both must say true, or the end would not reach the hook that throws.
  hooks.isGameRunning = [] { return true; };
  hooks.isNetworkSession = [] { return true; };
  hooks.endGame = [] { throw CXxxException(0x80048001u); };
  SetShutdownHooks(hooks);
  const size_t start = XxxMainLogText().size();
  // The exception is logged and then passed on to the caller, not swallowed.
  EXPECT_THROW(ShutdownApp(10, 0x48000, false), CXxxCException);
  EXPECT_NE(LogSince(start).find("Main exception: Shutdown [0x80048001: "), std::string::npos) << LogSince(start);
}

// Each guard writes its step's name on entry. An exception is logged by the innermost guard,
// passed on and logged again by the one around it, until the outermost handler ends the program.
TEST_F(StartupShutdown, AnExceptionIsLoggedByEveryEnclosingGuardInnermostFirst) {
  // The log's first line writes the date and the system information ahead
  // of it: opened here, so that the steps' lines are the first ones after
  // `start` whether or not an earlier test of the process wrote.
  XxxOpenLog();
  g_XxxSystemInfo.osPlatform = 2;
  g_XxxSystemInfo.osKind = 2;  // Windows 95
  const size_t start = XxxMainLogText().size();
  const int status = ExitStatusOf([] {
    try {
      GuardedStep("VornaMain", [] {
        // A step that returns normally leaves just its "Step:" line.
        GuardedStep("Obtain AppInfo", [] {});
        GuardedStep("Warm up", [] { CheckSystemRequirements(); });
      });
    } catch (CXxxCException& e) {
      StartupOutermostHandler(e);
    }
  });
  // The handler ends with 255, not with the code's low byte, which would be 9.
  EXPECT_EQ(status, 255);
  const std::string log = LogSince(start);
  const std::string text = XxxGetErrorText(0x80048009u);
  const std::string expected = "Step: VornaMain\r\nStep: Obtain AppInfo\r\nStep: Warm up\r\n"
                               "Main exception: Warm up [0x80048009: " + text + "]\r\n"
                               "Main exception: VornaMain [0x80048009: " + text + "]\r\n";
  // Just the beginning is compared, as the end of the program may write further lines.
  EXPECT_EQ(log.substr(0, expected.size()), expected) << log;
  // A serious exception: the box with its text and the error icon.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, text);
  EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

// Platform 2 passes from kind 3 and platform 3 from kind 6. The system is checked ahead of the
// mouse: Windows 95 without a mouse reports 0x80048009, not 0x8004800B.
TEST_F(StartupShutdown, SystemRequirements) {
  struct {
    const char* name;
    DWORD platform, kind, flags;
    bool mouse;
    DWORD code;  // 0: passes
  } cases[] = {
      {"Win32s", 1, 0, 0, true, 0x80048009u},
      {"Windows 95", 2, 2, 0, true, 0x80048009u},
      {"Windows 98", 2, 3, 0, true, 0},
      {"Windows Me", 2, 4, 0, true, 0},
      {"NT 4", 3, 5, 0, true, 0x80048009u},
      {"2000", 3, 6, 0, true, 0},
      {"XP", 3, 7, 0, true, 0},
      {"server", 3, 8, 0, true, 0},
      {"safe mode", 3, 7, XXX_OS_SAFEMODE, true, 0x8004800Au},
      {"no mouse", 3, 6, 0, false, 0x8004800Bu},
      {"95 without a mouse", 2, 2, 0, false, 0x80048009u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the saved information, so nothing set by the case before remains.
    g_XxxSystemInfo = m_info;
    g_XxxSystemInfo.osPlatform = c.platform;
    g_XxxSystemInfo.osKind = c.kind;
    g_XxxSystemInfo.osFlags = c.flags;
    g_XxxSystemInfo.mousePresent = c.mouse;
    // Stays 0 when no exception comes, which is how a passing case is written in the table.
    DWORD code = 0;
    try {
      CheckSystemRequirements();
    } catch (CXxxCException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code);
  }
  // The machine as the core describes it here passes.
  g_XxxSystemInfo = m_info;
  XxxGatherSystemInfo(1);
  EXPECT_NO_THROW(CheckSystemRequirements());
}

TEST_F(StartupShutdown, ApplicationInformation) {
  // The log's first line in a process brings the log's own header: written
  // here, before the lines looked at.
  XxxLog("%s", "ApplicationInformation");
  const size_t start = XxxMainLogText().size();
  PrintAppInfo();
  const std::string log = LogSince(start);
  // The identifier and the build time are checked by their form, the versions exactly. The heading
  // ends in a bare line feed while the other lines end in a carriage return and a line feed.
  const std::regex lines(
      "\r\nApplication Information\n\r\n  Name: Morventa\r\n  ShortName: Vorna\r\n"
      "  Uuid: [0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\r\n"
      "  Version: 1\\.0b\\.2762\r\n  LowVersion: 1\\.0b\\.2762\r\n"
      "  Build time: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n\r\n");
  // regex_match needs the whole text to fit, so any extra line in the log fails.
  EXPECT_TRUE(std::regex_match(log, lines)) << log;

  char version[32];
  g_Startup.editorAppInfo.version.Format(version, sizeof(version), true);
  EXPECT_STREQ(version, "1.0b.743");
  EXPECT_STREQ(g_Startup.editorAppInfo.name.GetText(), "Morventa Scenario Editor");
  EXPECT_STREQ(g_Startup.editorAppInfo.shortName, "VornaScnEditor");
  // The editor and the game must not share an identifier.
  EXPECT_NE(std::memcmp(&g_Startup.editorAppInfo.uuid, &g_Startup.appInfo.uuid, sizeof(GUID)), 0);
  // The one the scenario editor writes into its files' headers: the game
  // reads the editor's campaigns by it.
  const GUID editor = {0x4C0C542C, 0x301B, 0x4694, {0xB5, 0x85, 0x87, 0x0E, 0x66, 0x79, 0x26, 0xBC}};
  EXPECT_EQ(std::memcmp(&g_Startup.editorAppInfo.uuid, &editor, sizeof(GUID)), 0);
}

TEST_F(StartupShutdown, ConsoleAtStartUp) {
  StartConsole();
  const int scenario = g_pConsole->FindVariable("g_Scenario");
  // An index above 0 means the variable was found; the test stops otherwise, because the index is
  // used next.
  ASSERT_GT(scenario, 0);
  EXPECT_STREQ(g_pConsole->GetVariableString(scenario), "");
  CBindGroup* common = g_pConsole->FindBindGroup("common");
  ASSERT_NE(common, nullptr);
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(common));
  // Locked: screens that switch their groups leave it on.
  g_pConsole->PushBindGroup(g_pConsole->CreateBindGroup("Screen", nullptr));
  g_pConsole->DeactivateTopLevelGroups();
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(common));

  struct {
    const char* name;
    const char* value;  // null: any
  } variables[] = {{"app_Version", "1.0b.2762"}, {"app_LowVersion", "1.0b.2762"}, {"app_CreateTime", nullptr}};
  for (const auto& v : variables) {
    SCOPED_TRACE(v.name);
    const int index = g_pConsole->FindVariable(v.name);
    ASSERT_GT(index, 0);
    // The changed flag is masked out, so the check holds whether or not it has been set.
    EXPECT_EQ(g_pConsole->GetVariableFlags(index) & ~CONSOLE_FLAG_CHANGED, 0x102u);
    const std::string before = g_pConsole->GetVariableString(index);
    if (v.value != nullptr) EXPECT_EQ(before, v.value);
    // Sent as a user's input, "app_Version 9.9" must be refused and the value must stay as it was.
    EXPECT_TRUE(XxxFailed(g_pConsole->ExecuteAsUser("%s 9.9", v.name)));
    EXPECT_EQ(g_pConsole->GetVariableString(index), before);
  }
  // The build time differs from build to build, so its form is checked and not its value.
  EXPECT_TRUE(std::regex_match(g_pConsole->GetVariableString(g_pConsole->FindVariable("app_CreateTime")),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));

  const int precision = g_pConsole->FindCommand("app_FloatPrecision");
  ASSERT_GT(precision, 0);
  EXPECT_EQ(g_pConsole->GetCommandFlags(precision), CONSOLE_FLAG_TESTER);
  m_output.lines.clear();
  g_pConsole->Execute("app_FloatPrecision");
  ASSERT_FALSE(m_output.lines.empty());
  EXPECT_TRUE(std::regex_search(m_output.lines[0], std::regex("^Floating-point precision is (64|53|24|0) bits")))
      << m_output.lines[0];

  m_output.lines.clear();
  g_pConsole->Execute("app_SaveConfig");
  // The file lands in the test's own folder because SetUp pointed the save path there.
  EXPECT_TRUE(std::filesystem::exists(m_save + "Config.con"));
  ASSERT_FALSE(m_output.lines.empty());
  EXPECT_NE(m_output.lines.back().find("Configuration saved"), std::string::npos);
}

TEST_F(StartupShutdown, StartUpScriptsRunFromTheSaveFolderInOrderAsTypedInput) {
  StartConsole();
  // Both scripts set g_Scenario, so the value left at the end tells which ran last: "second", from
  // Startup.con.
  StartupWriteFile(m_save + "Config.con", "g_LastUserProfile Alice\ng_Scenario first\n");
  StartupWriteFile(m_save + "Startup.con", "g_Scenario second\napp_Version 9.9\n");
  LoadStartupScript();
  const int last = g_pConsole->FindVariable("g_LastUserProfile");
  ASSERT_GT(last, 0);
  EXPECT_EQ(g_pConsole->GetVariableFlags(last) & ~CONSOLE_FLAG_CHANGED, 0x18u);
  EXPECT_STREQ(g_pConsole->GetVariableString(last), "Alice");
  EXPECT_STREQ(g_pConsole->GetVariableString(g_pConsole->FindVariable("g_Scenario")), "second");
  // The script's "app_Version 9.9" had no effect: scripts run with a user's rights and cannot
  // change this variable.
  EXPECT_STREQ(g_pConsole->GetVariableString(g_pConsole->FindVariable("app_Version")), "1.0b.2762");
}

// Missing scripts are no failure: the profile variable is still registered and g_Scenario keeps
// its empty default.
TEST_F(StartupShutdown, StartUpScriptsThatAreMissing) {
  StartConsole();
  LoadStartupScript();
  EXPECT_GT(g_pConsole->FindVariable("g_LastUserProfile"), 0);
  EXPECT_STREQ(g_pConsole->GetVariableString(g_pConsole->FindVariable("g_Scenario")), "");
}

// These are globals because the functions handed to SetDisplayModeFunctions capture nothing.
// g_Tried keeps the widths in the order they were asked for.
std::vector<int> g_Tried;
int g_DesktopWidth = 0;
int g_FailFrom = 0;  // widths at or above it fail

// A first run starts with the largest of 1280, 1024 and 800 that fits the desktop; later runs
// start with ui_Resolution. A width that fails leads to the next smaller one, and the program ends
// with status 5 when none is left.
TEST_F(StartupShutdown, DisplayModeFallsBackToSmallerWidths) {
  struct {
    bool firstRun;
    int desktop;
    const char* setting;  // ui_Resolution before, null: the default
    int failFrom;
    std::vector<int> tried;
    int result;   // ui_Resolution after
    int status;   // -1: no end
  } cases[] = {
      {true, 1100, nullptr, 100000, {1024}, 1024, -1},
      {true, 1100, nullptr, 1024, {1024, 800}, 800, -1},
      {true, 1100, nullptr, 800, {1024, 800}, 800, 5},
      {true, 1920, nullptr, 100000, {1280}, 1280, -1},
      {true, 1280, nullptr, 1280, {1280, 1024}, 1024, -1},
      {true, 1279, nullptr, 100000, {1024}, 1024, -1},
      {true, 1023, nullptr, 100000, {800}, 800, -1},
      {false, 1100, nullptr, 100000, {1280}, 1280, -1},
      {false, 1100, "640", 0, {640}, 640, 5},
  };
  // Replaces both the desktop query and the mode change, so the real display is not touched.
  // 100000 lies above every width tried, which makes them all succeed.
  SetDisplayModeFunctions([] { return g_DesktopWidth; },
                          [](int width) -> DWORD {
                            g_Tried.push_back(width);
                            return width >= g_FailFrom ? 0x80049005u : 0;
                          });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    // Cases that end the program take the console with them; the others leave it for the next
    // case.
    if (g_pConsole == nullptr) StartConsole();
    const int index = g_pConsole->FindVariable("ui_Resolution");
    // A console kept from the last case still holds the width stored there, which would otherwise
    // become this case's setting.
    if (index > 0) g_pConsole->ResetVariable(index);
    if (c.setting != nullptr) {
      // The variable has to exist before its text can be set; on a new console nothing has
      // registered it yet.
      g_pConsole->RegisterVariable("ui_Resolution", "1280", 0, nullptr, nullptr, nullptr);
      g_pConsole->SetVariableText(g_pConsole->FindVariable("ui_Resolution"), c.setting);
    }
    g_Startup.bFirstRun = c.firstRun;
    g_DesktopWidth = c.desktop;
    g_FailFrom = c.failFrom;
    g_Tried.clear();
    const size_t start = XxxMainLogText().size();
    // Stays -1 when InitDisplayMode returns, so both outcomes can be compared with the same
    // column.
    int status = -1;
    try {
      InitDisplayMode();
    } catch (const SStartupExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(g_Tried, c.tried);
    EXPECT_EQ(status, c.status);
    // After an end there is no console to ask, so the result column is compared just for the cases
    // that return.
    if (status >= 0) {
      EXPECT_NE(LogSince(start).find("* Module: <unknown>, Error code: 0x80049005"), std::string::npos);
      EXPECT_EQ(g_pConsole, nullptr);
    } else {
      EXPECT_EQ(g_pConsole->GetVariableFloat(g_pConsole->FindVariable("ui_Resolution")), c.result);
    }
  }
}

}  // namespace
