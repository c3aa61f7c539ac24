/*
 * Runs the trainer from its checks to its exit status. RunTrainer refuses differing ids, reads the
 * optional key script, forks the game if asked, and then ticks the form until a signal, a closed
 * window, the game's end or the script's end stops it. The script is parsed before the fork, so a
 * refused one leaves no game running. In a tick the loop waits for the due time, presses the
 * scripted keys, calls the form's timer, releases the keys and polls the child. A started game's
 * status becomes the trainer's own.
 */
#include "trainer/TrainerProgram.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win32/Win32Input.h"
#include "trainer/TrainerWindow.h"
#include "trainer/frmMain.h"

namespace {

// The handler just sets this flag, since little else is allowed inside a signal handler; the loop
// in RunTrainer tests it before starting a tick.
volatile sig_atomic_t g_bTrainerStop = 0;
void OnStopSignal(int) { g_bTrainerStop = 1; }

bool Number(std::string_view text, long low, long high, long* value) {
  // Nine digits keep v at 999,999,999 or less, so the sum cannot overflow even a 32-bit long.
  // Signs and spaces fail the digit test, and *value is untouched on failure.
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// The child's exit status as the trainer's own (a signal: 128 + its number).
int StatusOf(int wait) {
  // An exit code of 3 stays 3; a child ended by SIGTERM (15) gives 143.
  if (WIFEXITED(wait)) return WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
  return 1;
}

}  // namespace

bool ParseTrainerKeyScript(std::string_view text, STrainerKeyScript* script, std::string* reason) {
  // Filled apart from *script, so a refused text leaves the caller's script as it was.
  STrainerKeyScript parsed;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    // Without a newline the count is npos and substr takes the rest, so a last line lacking its
    // newline is still parsed.
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++number;
    // Blank and comment lines count here too, because they are skipped further down.
    if (number > kTrainerKeyScriptMaxLines) {
      *reason = "more than " + std::to_string(kTrainerKeyScriptMaxLines) + " lines";
      return false;
    }
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    long tick = 0, digit = 0;
    // Exactly one space may separate the two numbers: in "5  2" the second part is " 2", which
    // Number refuses.
    if (space == std::string_view::npos || !Number(line.substr(0, space), 1, kTrainerKeyScriptMaxTick, &tick) ||
        !Number(line.substr(space + 1), 1, 6, &digit)) {
      *reason = "line " + std::to_string(number) + ": not \"<tick 1 to " + std::to_string(kTrainerKeyScriptMaxTick) +
                "> <keypad digit 1 to 6>\"";
      return false;
    }
    // Lines with the same tick add up: "7 1" and "7 4" hold both keys down in tick 7.
    parsed.keys[static_cast<int>(tick)].push_back(static_cast<int>(digit));
  }
  *script = std::move(parsed);
  return true;
}

std::string TrainerIdRefusal(unsigned realUid, unsigned effectiveUid, unsigned realGid, unsigned effectiveGid) {
  if (realUid == effectiveUid && realGid == effectiveGid) return {};
  return "Vorna_Trainer: the real and effective user or group ids differ (a setuid or setgid install); "
         "the trainer runs only with the user's own ids.";
}

std::string GameBesideTrainer() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  std::string self(path, static_cast<std::size_t>(length));
  const std::size_t slash = self.rfind('/');
  // "/opt/game/Vorna_Trainer" becomes "/opt/game/Vorna": the slash is kept and the name after it
  // replaced.
  return self.substr(0, slash + 1) + "Vorna";
}

int RunTrainer(int argc, char** argv) {
  const std::string refusal = TrainerIdRefusal(getuid(), geteuid(), getgid(), getegid());
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }
  modMemory::SGameLookup lookup;
  lookup.strExpectedExecutable = GameBesideTrainer();

  // The key script (tests): read before anything starts, refused whole.
  STrainerKeyScript script;
  const char* scriptPath = std::getenv("VORNA_TRAINER_KEYS");
  const bool scripted = scriptPath != nullptr && scriptPath[0] != '\0';
  if (scripted) {
    std::ifstream in(scriptPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string reason;
    if (!in.is_open()) reason = "it cannot be read";
    if (!in.is_open() || !ParseTrainerKeyScript(text.str(), &script, &reason)) {
      std::fprintf(stderr, "Vorna_Trainer: VORNA_TRAINER_KEYS \"%s\": %s\n", scriptPath, reason.c_str());
      return 2;
    }
  }

  // -start [game arguments]: the game as the trainer's child.
  pid_t child = -1;
  if (argc >= 2 && std::strcmp(argv[1], "-start") == 0) {
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(lookup.strExpectedExecutable.c_str()));
    for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
    // execv reads the array up to a null pointer. The first entry points into lookup's string,
    // which must stay unchanged until the exec.
    arguments.push_back(nullptr);
    child = fork();
    if (child < 0) {
      std::perror("Vorna_Trainer: the game cannot be started");
      return 1;
    }
    if (child == 0) {
      execv(arguments[0], arguments.data());
      std::fprintf(stderr, "Vorna_Trainer: \"%s\" cannot be run: %s\n", arguments[0], std::strerror(errno));
      // _exit skips the parent's copied exit handlers and stdio buffers. The parent later collects
      // 127 through childEnded and returns it as its own status.
      _exit(127);
    }
  } else if (argc >= 2) {
    std::fprintf(stderr, "usage: Vorna_Trainer [-start [game arguments]]\n");
    return 2;
  }

  frmMain form(lookup);
  if (scripted) {
    form.SetReadBack([](int tick, int digit, const std::string& before, const std::string& after) {
      std::fprintf(stderr, "trainer %d key %d: %s -> %s\n", tick, digit, before.c_str(), after.c_str());
    });
  }
  int childStatus = -1;
  auto childEnded = [&]() {
    if (child <= 0) return false;
    int wait = 0;
    // WNOHANG keeps the tick from blocking on a running game. Once the child is reaped its id may
    // be reused, so child is reset to -1 and the code after the loop sends it no signal.
    const pid_t done = waitpid(child, &wait, WNOHANG);
    if (done == child) {
      childStatus = StatusOf(wait);
      child = -1;
      return true;
    }
    return false;
  };

  // On a display the form is a window of its own; the loop is the same.
  CTrainerWindow window(form);
  const bool shown = !scripted && window.Open(argc, argv);
  std::signal(SIGTERM, &OnStopSignal);
  std::signal(SIGINT, &OnStopSignal);
  form.Load();
  const auto start = std::chrono::steady_clock::now();
  for (int tick = 1; g_bTrainerStop == 0; ++tick) {
    // Due times are counted from the start, not from the tick before, so delays do not add up:
    // tick 50 is due at 5000 ms however late tick 49 ran.
    const auto due = start + std::chrono::milliseconds(static_cast<long long>(tick) * kTrainerTimerMs);
    if (shown) {
      if (!window.PumpUntil(due)) break;
    } else {
      std::this_thread::sleep_until(due);
    }
    // The keys must be down before Timer, which polls their state, and up again after it. A key
    // scripted during the cooldown is missed: after one applied in tick 5, ticks 6 and 7 are deaf
    // and tick 8 acts.
    const auto pressed = script.keys.find(tick);
    if (pressed != script.keys.end())
      for (int digit : pressed->second) XxxSetKeyDown(VK_NUMPAD1 + static_cast<UINT>(digit - 1), true);
    form.Timer();
    if (pressed != script.keys.end())
      for (int digit : pressed->second) XxxSetKeyDown(VK_NUMPAD1 + static_cast<UINT>(digit - 1), false);
    if (childEnded()) break;
    // Applies when no game was started: the run ends one tick after the script's last. With a
    // child the loop goes on until the game ends.
    if (child < 0 && childStatus < 0 && scripted && tick > script.LastTick()) break;
  }
  window.Close();
  if (child > 0) {
    // The trainer was told to stop: the game it started ends with it.
    // The game is asked to stop; one that goes on after 3 s is ended.
    kill(child, SIGTERM);
    int wait = 0;
    pid_t done = 0;
    // 60 waits of 50 ms make the 3 s; waitpid answers 0 as long as the game still runs.
    for (int i = 0; i < 60 && (done = waitpid(child, &wait, WNOHANG)) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done != child) {
      kill(child, SIGKILL);
      // This wait may block, as SIGKILL cannot be ignored, and it reaps the child so that its
      // status can be read.
      done = waitpid(child, &wait, 0);
    }
    if (done == child) childStatus = StatusOf(wait);
  }
  return childStatus >= 0 ? childStatus : 0;
}
