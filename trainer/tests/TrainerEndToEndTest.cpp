// The built trainer beside the built game: the headless runner plays the
// sample skirmish at the game's pace, started by the trainer (-start), and
// the trainer's key script presses keypad 1 three times and keypad 4 once.
// Player 0 stands (no orders), so its gold after the presses is exactly
// 3000 above a run without the trainer, and nothing else differs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "VornaTestPaths.h"
#include "trainer/TrainerFile.h"
#include "trainer/modMemory.h"
#include "trainer/tests/TrainerX11Keys.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A program of the build, headless, in a private home and runtime folder.
// The program's process id goes to *started when asked, and the run is
// then left to the caller (seconds 0): it waits for it itself.
SRun RunProgram(const fs::path& home, const std::string& program, const std::vector<std::string>& arguments,
                const std::string& keys, int seconds, bool display = false, pid_t* started = nullptr,
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  const fs::path out = home / "out.txt", err = home / "err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(home.c_str()) != 0) _exit(126);
    if (!display) unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (keys.empty())
      unsetenv("VORNA_TRAINER_KEYS");
    else
      setenv("VORNA_TRAINER_KEYS", keys.c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const std::string path = std::string(VORNA_BUILD_DIR) + "/" + program;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  SRun run;
  if (started != nullptr) {
    *started = pid;
    return run;
  }
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (run.status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

std::vector<std::string> StateLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("state ", 0) == 0) lines.push_back(line);
  return lines;
}

// Player 0's gold in a state line, and the line with it taken out.
bool SplitGold(const std::string& line, double* gold, std::string* rest) {
  static const std::regex pattern("^(state [0-9]+: player 0 units [0-9]+ buildings [0-9]+ gold )([0-9.]+)(.*)$");
  std::smatch match;
  if (!std::regex_match(line, match, pattern)) return false;
  *gold = std::stod(match[2]);
  *rest = match[1].str() + match[3].str();
  return true;
}

class TrainerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Home = fs::temp_directory_path() / ("vorna-trainer-e2e-" + std::to_string(getpid()));
    fs::remove_all(m_Home);
    for (const char* folder : {"", "run", "config", "share", "cache"}) fs::create_directories(m_Home / folder);
    chmod((m_Home / "run").c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(m_Home); }
  fs::path m_Home;
};

TEST_F(TrainerEndToEnd, KeysChangeTheRunningGamesGoldAndHeadroom) {
  if (modMemory::PtraceScope() >= 3) GTEST_SKIP() << "the ptrace scope is 3: no process may reach another's memory";
  int probe = 7, copy = 0;
  iovec mine{&copy, sizeof(copy)}, theirs{&probe, sizeof(probe)};
  if (process_vm_readv(getpid(), &mine, 1, &theirs, 1, 0) != sizeof(probe))
    GTEST_SKIP() << "process_vm_readv is not available here (" << std::strerror(errno) << ")";

  const std::vector<std::string> game = {"-simulate", "Skirmish.scn", "-frames", "600", "-local", "0"};
  const SRun alone = RunProgram(m_Home, "Vorna", game, "", 300);
  ASSERT_EQ(alone.status, 0) << alone.err;

  const fs::path keys = m_Home / "keys.txt";
  std::ofstream(keys) << "60 1\n70 1\n80 1\n90 4\n";
  std::vector<std::string> arguments = {"-start"};
  arguments.insert(arguments.end(), game.begin(), game.end());
  arguments.push_back("-realtime");
  const SRun trained = RunProgram(m_Home, "Vorna_Trainer", arguments, keys.string(), 300);
  ASSERT_EQ(trained.status, 0) << trained.err;

  // The three gold presses, each 1000 more, and the headroom press.
  std::smatch match;
  std::vector<int> goldTicks;
  const std::regex line("trainer ([0-9]+) key ([0-9]): (-?[0-9.]+) -> (-?[0-9.]+)");
  for (auto it = std::sregex_iterator(trained.err.begin(), trained.err.end(), line); it != std::sregex_iterator(); ++it) {
    const int tick = std::stoi((*it)[1]);
    const int key = std::stoi((*it)[2]);
    const double before = std::stod((*it)[3]), after = std::stod((*it)[4]);
    if (key == 1) {
      goldTicks.push_back(tick);
      EXPECT_EQ(after, before + 1000) << it->str();
    } else {
      EXPECT_EQ(key, 4);
      EXPECT_EQ(tick, 90);
      EXPECT_EQ(after, std::min(before + 10, 200.0)) << it->str();
    }
  }
  ASSERT_EQ(goldTicks, (std::vector<int>{60, 70, 80})) << trained.err;

  // Every state line is the lone run's, player 0's gold 0 to 3000 higher,
  // rising with the presses; the last ones 3000 higher.
  const std::vector<std::string> a = StateLines(alone.out), b = StateLines(trained.out);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  double last = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double goldA = 0, goldB = 0;
    std::string restA, restB;
    ASSERT_TRUE(SplitGold(a[i], &goldA, &restA)) << a[i];
    ASSERT_TRUE(SplitGold(b[i], &goldB, &restB)) << b[i];
    EXPECT_EQ(restA, restB);
    const double added = goldB - goldA;
    EXPECT_TRUE(added == 0 || added == 1000 || added == 2000 || added == 3000) << b[i];
    EXPECT_GE(added, last) << b[i];
    last = added;
  }
  EXPECT_EQ(last, 3000) << b.back();
  // The game withdrew its file at the end.
  EXPECT_TRUE(fs::is_empty(m_Home / "run"));
}

TEST_F(TrainerEndToEnd, GameWithARuntimeFolderOpenToOthersPublishesNothing) {
  chmod((m_Home / "run").c_str(), 0755);
  const fs::path keys = m_Home / "keys.txt";
  std::ofstream(keys) << "1 1\n";
  // The trainer starts the game, which publishes no file there.
  const SRun run = RunProgram(m_Home, "Vorna_Trainer", {"-start", "-simulate", "Skirmish.scn", "-frames", "30"},
                              keys.string(), 120);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_empty(m_Home / "run"));
  EXPECT_EQ(run.err.find("trainer 1 key 1"), std::string::npos) << run.err;
  // The game said why, once, in its log.
  const std::string log = ReadText(m_Home / ".local/state/vorna/Debug.log");
  const std::string line = "WARNING: no trainer file: the runtime folder \"" + (m_Home / "run").string() +
                           "\" is open to other users";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line));
}

TEST_F(TrainerEndToEnd, WithoutAGameTheKeyGivesTheNotRunningMessage) {
  const fs::path keys = m_Home / "keys.txt";
  std::ofstream(keys) << "2 1\n";
  const SRun run = RunProgram(m_Home, "Vorna_Trainer", {}, keys.string(), 30);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("Please check that Morventa is running"), std::string::npos) << run.err;
}

TEST_F(TrainerEndToEnd, MalformedKeyScriptStopsTheTrainer) {
  const fs::path keys = m_Home / "keys.txt";
  std::ofstream(keys) << "2 7\n";
  const SRun run = RunProgram(m_Home, "Vorna_Trainer", {}, keys.string(), 30);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Vorna_Trainer: VORNA_TRAINER_KEYS \"" + keys.string() +
                         "\": line 1: not \"<tick 1 to 10000000> <keypad digit 1 to 6>\"\n");
}

// The trainer on the display, beside a game it started: a keypad 1 press
// that another X client sends reaches the trainer's poll through the X
// server's key map, and the game's gold is 1000 higher.
TEST_F(TrainerEndToEnd, KeypadPressOnTheDisplayReachesTheGame) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  if (!X11KeyPressesAvailable(display)) GTEST_SKIP() << "the display has no XTest extension (or the build no libXtst)";
  if (modMemory::PtraceScope() >= 3) GTEST_SKIP() << "the ptrace scope is 3";
  pid_t trainer = -1;
  RunProgram(m_Home, "Vorna_Trainer", {"-start", "-simulate", "Skirmish.scn", "-frames", "30000", "-local", "0"}, "", 0,
             true, &trainer);
  ASSERT_GT(trainer, 0);
  // The game's file, once it runs.
  STrainerFile file;
  bool published = false;
  for (int i = 0; i < 600 && !published; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& entry : fs::directory_iterator(m_Home / "run")) {
      std::string reason;
      published = ParseTrainerFile(ReadText(entry.path()), &file, &reason);
    }
  }
  auto gold = [&]() {
    float value = -1;
    iovec mine{&value, sizeof(value)};
    iovec theirs{reinterpret_cast<void*>(file.aAddresses[0]), sizeof(value)};
    process_vm_readv(static_cast<pid_t>(file.dwProcessId), &mine, 1, &theirs, 1, 0);
    return value;
  };
  float before = -1, after = -1;
  if (published) {
    before = gold();
    // Held for 150 ms: one or two of the trainer's ticks see it, the
    // cooldown keeps it to one press.
    EXPECT_TRUE(PressX11Key(display, "KP_1", 150));
    for (int i = 0; i < 60 && (after = gold()) == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The game ends (killed here): the trainer ends with the game's status.
  if (published) kill(static_cast<pid_t>(file.dwProcessId), SIGKILL);
  else kill(trainer, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 200 && (ended = waitpid(trainer, &status, WNOHANG)) != trainer; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended != trainer) {
    kill(trainer, SIGKILL);
    waitpid(trainer, nullptr, 0);
  }
  ASSERT_TRUE(published) << ReadText(m_Home / "err.txt");
  ASSERT_EQ(ended, trainer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
  EXPECT_EQ(before, 250.0f);
  EXPECT_EQ(after, before + 1000.0f) << ReadText(m_Home / "err.txt");
}

// The desktop as a player has it: the game in its window on the sample
// skirmish (its scripted session: Enter twice from the title screens into
// the skirmish, then the HUD's figures into its record once a second of
// passes at the game's pace), the trainer beside it started with -start
// showing its form, and a keypad 1 press that another X client sends
// through the X server: the gold the HUD shows goes from 250 to 1250 and
// stays there.
TEST_F(TrainerEndToEnd, KeypadPressOnTheDesktopRaisesTheGoldTheHudShows) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  if (!X11KeyPressesAvailable(display)) GTEST_SKIP() << "the display has no XTest extension (or the build no libXtst)";
  if (modMemory::PtraceScope() >= 3) GTEST_SKIP() << "the ptrace scope is 3";
  std::string script = "100 key Return\n200 key Return\n228 hud\n229 pace 33\n";
  for (int pass = 250; pass <= 1000; pass += 30) script += std::to_string(pass) + " hud\n";
  script += "1010 end\n";
  std::ofstream(m_Home / "session.txt") << script;
  pid_t trainer = -1;
  RunProgram(m_Home, "Vorna_Trainer", {"-start", "-data", std::string(VORNA_BUILD_DIR) + "/data", "-mi"}, "", 0, true,
             &trainer,
             {{"VORNA_TEST_SESSION", (m_Home / "session.txt").string()},
              {"VORNA_TEST_SESSION_OUT", (m_Home / "record.txt").string()},
              {"VORNA_TEST_SESSION_DRAW", "shots"},
              {"VORNA_TEST_RACE_TACTICS", "0"},
              {"SDL_AUDIODRIVER", "dummy"}});
  ASSERT_GT(trainer, 0);
  // The gold of each "hud top" line of the record so far.
  auto golds = [&]() {
    std::vector<int> seen;
    const std::string record = ReadText(m_Home / "record.txt");
    static const std::regex top("hud top (-?[0-9]+) ");
    for (auto it = std::sregex_iterator(record.begin(), record.end(), top); it != std::sregex_iterator(); ++it)
      seen.push_back(std::stoi((*it)[1]));
    return seen;
  };
  auto published = [&]() {
    for (const auto& entry : fs::directory_iterator(m_Home / "run")) {
      STrainerFile file;
      std::string reason;
      if (ParseTrainerFile(ReadText(entry.path()), &file, &reason)) return true;
    }
    return false;
  };
  // The game runs (its first HUD line and its trainer file), then the press.
  bool running = false;
  for (int i = 0; i < 1200 && !running && waitpid(trainer, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running = !golds().empty() && published();
  }
  bool pressed = false;
  std::vector<int> seen;
  if (running) {
    const std::size_t before = golds().size();
    // Held for 150 ms: one or two of the trainer's ticks see it, the
    // cooldown keeps it to one press.
    pressed = PressX11Key(display, "KP_1", 150);
    // Two HUD lines after the press's own.
    for (int i = 0; i < 600 && golds().size() < before + 3 && waitpid(trainer, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seen = golds();
  }
  const std::string err = ReadText(m_Home / "err.txt");
  kill(trainer, SIGTERM);
  for (const auto& entry : fs::directory_iterator(m_Home / "run")) {
    STrainerFile file;
    std::string reason;
    if (ParseTrainerFile(ReadText(entry.path()), &file, &reason)) kill(static_cast<pid_t>(file.dwProcessId), SIGKILL);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 200 && (ended = waitpid(trainer, &status, WNOHANG)) != trainer; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended != trainer) {
    kill(trainer, SIGKILL);
    waitpid(trainer, nullptr, 0);
  }
  ASSERT_TRUE(running) << "the game never showed its HUD with its trainer file published\n" << err;
  ASSERT_TRUE(pressed);
  ASSERT_GE(seen.size(), 3u) << err;
  // 250 until the press, 1250 from the line after it on, never anything else.
  EXPECT_EQ(seen.front(), 250);
  EXPECT_EQ(seen.back(), 1250) << ::testing::PrintToString(seen) << "\n" << err;
  EXPECT_EQ(seen[seen.size() - 2], 1250) << ::testing::PrintToString(seen);
  bool raised = false;
  for (int gold : seen) {
    raised = raised || gold == 1250;
    EXPECT_EQ(gold, raised ? 1250 : 250) << ::testing::PrintToString(seen);
  }
}

}  // namespace
