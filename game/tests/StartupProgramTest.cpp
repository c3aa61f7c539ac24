// The real program started in a child process, with user folders of its
// own: the order of its start-up, its version switch, a missing data set
// and the single-instance lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32InstanceLock.h"

namespace {

struct SRun {
  int status = -1;  // the exit status, -1 when it did not exit
  std::string out;
  std::string err;
  std::string log;  // Debug.log in the user's state folder
  bool logInWork = false;  // a Debug.log in its working folder
};

class StartupProgram : public StartupTest {
 protected:
  SRun Run(const std::vector<std::string>& arguments, const char* input = nullptr) {
    const std::string work = m_folder + "/work" + std::to_string(m_runs++);
    std::filesystem::create_directories(work);
    std::filesystem::remove(LogPath());
    if (input != nullptr) StartupWriteFile(work + "/stdin.txt", input);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(work.c_str()) != 0) _exit(120);
      const int in = open(input != nullptr ? "stdin.txt" : "/dev/null", O_RDONLY);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(121);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("VORNA_TEST_CRASH");
      std::vector<char*> argv;
      std::string program = VornaBuildPath("/Vorna");
      argv.push_back(program.data());
      std::vector<std::string> words = arguments;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(122);
    }
    SRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = StartupReadFile(work + "/stdout.txt");
    run.err = StartupReadFile(work + "/stderr.txt");
    run.log = StartupReadFile(LogPath());
    run.logInWork = std::filesystem::exists(work + "/Debug.log");
    return run;
  }

  // The log's place: "vorna" in the state folder of the user ($HOME's
  // ".local/state" here).
  std::string LogPath() const { return m_folder + "/home/.local/state/vorna/Debug.log"; }

  static std::vector<std::string> Steps(const std::string& log) {
    std::vector<std::string> steps;
    for (size_t at = log.find("Step: "); at != std::string::npos; at = log.find("Step: ", at + 1)) {
      steps.push_back(log.substr(at + 6, log.find('\r', at) - at - 6));
    }
    return steps;
  }

  int m_runs = 0;
};

TEST_F(StartupProgram, AHeadlessStartRunsItsStepsInOrder) {
  const SRun run = Run({"-data", VornaBuildPath("/data"), "-simulate", "Skirmish.scn", "-frames", "30", "-script",
                        VornaSourcePath("/data/scenarios/Skirmish.script")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "VornaMain", "Init MemoryControl", "CVirtualClassType::SControl::Sort",
      "SetErrorMessagesExcelXmlRes (default language)", "CrashTest", "Obtain AppInfo", "ProcessCommandLine",
      "Warm up", "Obtain product version", "Obtain download URL", "Obtain language", "Obtain Kestrom locale",
      "Obtain Kestrom host and port", "SetErrorMessagesExcelXmlRes (selected language)", "Obtain app paths",
      "IsFirstRunByUser", "Init Console", "Create app convars&cmds", "g_GameData.Init", "CreateMeasureSystem",
      "Init Gui", "CreateDebugMonitor", "g_pMeasureSystem->InitDisplay", "CreateDebugCenter", "g_GameControl.Init",
      "g_W3Config.Init", "se::CInterface::PreInit", "CNet::Init", "Init ingame movie preview",
      "ui::InitHotkeyHierarchy", "CGameData::InitConsoleVariables", "Client.InitConsoleCommands",
      "CDynCamera::InitConsoleCommands", "g_AIConsole.Ini", "g_ScenarioTriggerConsoleCmd.Ini", "g_clFrame.Ini",
      "g_ServerSettings.Ini", "g_bBenchmarkLoad.Init", "LoadStartupScript", "LoadPlayerProfile",
      "se::g_Interface.Init", "g_GameData.LoadMenuSounds", "g_GameData.setW3Device", "ui::InitConsoleVariables",
      "CPlayerProfile::Reload", "Main loop", "Main phases", "Exit screen", "Shutdown"};
  EXPECT_EQ(Steps(run.log), expected) << run.log.substr(0, 2000);
  EXPECT_FALSE(run.logInWork);
  EXPECT_NE(run.out.find("state 30: "), std::string::npos) << run.out;
  // The first line names the program from its application record, with the
  // project's release beside it.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Morventa 1.0b.2762, project release " VORNA_VERSION_TEXT);
  // The machine defaults beside the program give the product's version,
  // and the configuration is saved at the end.
  EXPECT_NE(run.log.find("  Version: 1.0b.2762\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(m_folder + "/home/Documents/Morventa/Save/Config.con"));
  // A headless run takes no part in the single-instance lock.
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/run/Morventa running.lock"));
}

// The first start in a fresh save folder makes the first profile with its
// folders there; the second start takes the same profile again.
TEST_F(StartupProgram, TheFirstStartMakesAProfileTheNextTakesIt) {
  const std::string save = m_folder + "/home/Documents/Morventa/Save/";
  std::string first;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    const SRun run = Run({"-data", VornaBuildPath("/data")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.log.find("the save folder had no profile") != std::string::npos, start == 0) << run.log;
    const std::string profile = StartupReadFile(save + "Profile1/Profile.bin");
    EXPECT_FALSE(profile.empty());
    if (start == 0) first = profile;
    EXPECT_EQ(profile, first);
    EXPECT_TRUE(std::filesystem::is_directory(save + "Profile1/SavedGame/Singleplayer"));
    EXPECT_TRUE(std::filesystem::is_directory(save + "Profile1/SavedGame/Multiplayer"));
    EXPECT_TRUE(std::filesystem::is_regular_file(save + "Profile1/Config.con"));
    EXPECT_FALSE(std::filesystem::exists(save + "Profile2"));
    EXPECT_NE(StartupReadFile(save + "Config.con").find("g_LastUserProfile \"Player\""), std::string::npos);
  }
  // Nothing of the player's lands beside the data.
  EXPECT_FALSE(std::filesystem::exists(VornaBuildPath("/data/Profile1")));
}

TEST_F(StartupProgram, TheVersionSwitchWritesTheVersionBeforeTheLock) {
  const SRun run = Run({"-vo"});
  EXPECT_EQ(run.status, 0);
  // The version, the program file's link time and the project's release.
  const std::regex version("Morventa 1\\.0b\\.2762 \\([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\\), project release " +
                           std::string(VORNA_VERSION_TEXT) + "\n");
  EXPECT_TRUE(std::regex_match(run.out, version)) << run.out;
  // Nothing lands in the folder the program was started from.
  EXPECT_FALSE(run.logInWork);
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/run/Morventa running.lock"));
  EXPECT_EQ(Steps(run.log).back(), "ProcessCommandLine");

  // With "vi" as well: written first, then shown (the box is answered and
  // logged on a machine without a display).
  const SRun both = Run({"-vi", "-vo"});
  EXPECT_EQ(both.status, 0);
  EXPECT_TRUE(std::regex_match(both.out, version)) << both.out;
  EXPECT_NE(both.err.find(both.out.substr(0, both.out.size() - 1)), std::string::npos) << both.err;
}

// The movie preview tool in a folder without camera files: its error on
// standard error and in the log, and the end with status 0 right after its
// step.
TEST_F(StartupProgram, TheMoviePreviewWithoutACameraEndsAfterItsStep) {
  const std::string save = m_folder + "/save/";
  std::filesystem::create_directories(save);
  const SRun run = Run({"-data", VornaBuildPath("/data"), "-ps" + save, "-ingame"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\n\nINGAMEMOVIE-PREVIEW TOOL - ERROR!\n\nNo ingame movie camera found. Aborting...\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.log.find("No ingame movie camera found. Aborting..."), std::string::npos);
  EXPECT_EQ(Steps(run.log).back(), "Init ingame movie preview");
}

TEST_F(StartupProgram, AMissingDataSetEndsWithTheFramedReportNamingTheFolder) {
  std::filesystem::create_directories(m_folder + "/empty");
  struct Case {
    const char* what;
    std::string folder;
    const char* there;
  };
  const Case cases[] = {
      {"an empty folder", m_folder + "/empty", ""},
      {"a folder that is not there", m_folder + "/renamed", " (it does not exist)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SRun run = Run({"-pd" + c.folder});
    EXPECT_EQ(run.status, 0x06);  // 0x80048806
    const std::string stars(55, '*');
    const std::string folder = c.folder + "/";
    EXPECT_NE(run.log.find(stars + "\r\n* Unrecoverable Error during startup, exiting...  \r\n"
                                   "* Module: GameData, Error code: 0x80048806\r\n* File: Game.orc\r\n* Folder: " +
                           folder + c.there + "\r\n" + stars),
              std::string::npos)
        << run.log;
    EXPECT_EQ(Steps(run.log).back(), "g_GameData.Init");
    // The box (answered without a display) names the file and the folder.
    EXPECT_NE(run.err.find("MessageBox \"Error\" (type 0x12040): The file could not be opened.\n\nFile: Game.orc\n"
                           "Folder: " + folder + c.there + " -> OK"),
              std::string::npos)
        << run.err;
    // The lock was let go.
    int handle = -1;
    EXPECT_EQ(XxxTakeInstanceLock(kInstanceLockName, &handle), 0u);
    XxxReleaseInstanceLock(handle);
  }
}

TEST_F(StartupProgram, OneCopyAtATime) {
  // This process holds the lock as a first copy would.
  int handle = -1;
  ASSERT_EQ(XxxTakeInstanceLock(kInstanceLockName, &handle), 0u);
  struct stat info{};
  ASSERT_EQ(stat((m_folder + "/run/Morventa running.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second start says so and ends, whatever else its line holds.
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{}, std::vector<std::string>{"-data", VornaBuildPath("/data"), "-lp", "Nobody"}}) {
    SCOPED_TRACE(line.size());
    const SRun second = Run(line);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "Vorna: Morventa is already running (process " + std::to_string(getpid()) +
                              "): this start ends (-mi starts a copy beside it)\n");
    EXPECT_EQ(second.log.find("Step: Warm up"), std::string::npos);
  }
  // A data folder it cannot start from is still reported as the first
  // start would report it.
  const SRun wrong = Run({"-data", m_folder + "/nowhere"});
  EXPECT_EQ(wrong.status, 0x06);
  EXPECT_NE(wrong.err.find("* File: Game.orc\n* Folder: " + m_folder + "/nowhere/ (it does not exist)\n"),
            std::string::npos)
      << wrong.err;
  EXPECT_EQ(wrong.err.find("already running"), std::string::npos) << wrong.err;

  // "mi" runs beside it.
  const SRun beside = Run({"-mi"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_NE(beside.log.find("Step: Shutdown"), std::string::npos);
  XxxReleaseInstanceLock(handle);

  // A lock whose holder was killed does not stay.
  const pid_t holder = fork();
  if (holder == 0) {
    int held = -1;
    if (XxxTakeInstanceLock(kInstanceLockName, &held) != 0) _exit(1);
    pause();
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  // The lock file names the holder once it holds the lock.
  int tries = 0;
  for (; tries < 500 && XxxInstanceLockHolder(kInstanceLockName) != static_cast<DWORD>(holder); ++tries) usleep(2000);
  ASSERT_LT(tries, 500);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  const SRun after = Run({});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(after.log.find("Step: Shutdown"), std::string::npos);
}

TEST_F(StartupProgram, ARegistryStoreThatIsNotAStoreGivesTheDefaults) {
  std::filesystem::create_directories(StoreFolder());
  StartupWriteFile(StoreFolder() + "/HKEY_LOCAL_MACHINE.reg", "VornaRegistry 1\nK Software\nV 1 =Product");
  StartupWriteFile(StoreFolder() + "/HKEY_CURRENT_USER.reg", std::string("\x00\xFF\x10garbage", 10));
  const SRun run = Run({"-mi"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.log.find("  Version: 1.0b.2762\r\n"), std::string::npos);
  EXPECT_NE(run.log.find("Step: Shutdown"), std::string::npos);
}

}  // namespace
