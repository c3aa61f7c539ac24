// One timer tick of the trainer with all six keypad keys down, on a forked
// child standing in for the game: the game is found and checked for every
// key (the runtime folder, the trainer file, /proc), then its value is read
// and written. Beside it the baseline: the same six reads and writes with
// process_vm_readv and process_vm_writev on a process already known.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "trainer/frmMain.h"

namespace {

struct SValues {
  float afResources[4];
  std::int32_t aiHeadroomMax[3];
};
SValues g_Values{{250.0f, 100.0f, 0.0f, 40.0f}, {50, 60, 70}};
int g_iBoxes = 0;

std::string Hex(const void* address) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

std::string OwnExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The stand-in game and its trainer file, for the whole run.
struct SBenchGame {
  SBenchGame() {
    char pattern[] = "/tmp/vorna-trainer-bench-XXXXXX";
    folder = mkdtemp(pattern);
    chmod(folder.c_str(), 0700);
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) pause();
    }
    const void* addresses[6] = {&g_Values.afResources[0],   &g_Values.afResources[1],   &g_Values.afResources[3],
                                &g_Values.aiHeadroomMax[0], &g_Values.aiHeadroomMax[1], &g_Values.aiHeadroomMax[2]};
    const char* keys[6] = {"gold float", "wood float", "mana float", "headroom-0 int32", "headroom-1 int32",
                           "headroom-2 int32"};
    std::string text = "vorna-trainer 1\npid " + std::to_string(pid) + "\nexecutable " + OwnExecutable() + "\nslot 0\n";
    for (int i = 0; i < 6; ++i) text += std::string(keys[i]) + " " + Hex(addresses[i]) + "\n";
    const std::string path = folder + "/vorna-trainer-" + std::to_string(pid);
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), 0600);
    for (int i = 0; i < 6; ++i) remote[i] = const_cast<void*>(addresses[i]);
  }
  ~SBenchGame() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  pid_t pid = -1;
  void* remote[6] = {};
};

SBenchGame& Game() {
  static SBenchGame game;
  return game;
}

void BM_TrainerTickSixKeys(benchmark::State& state) {
  SBenchGame& game = Game();
  XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return ++g_iBoxes, IDOK; }, nullptr);
  XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
  modMemory::SGameLookup lookup;
  lookup.strRuntimeFolder = game.folder;
  lookup.strExpectedExecutable = OwnExecutable();
  frmMain form(lookup);
  for (UINT key = VK_NUMPAD1; key <= VK_NUMPAD6; ++key) XxxSetKeyDown(key, true);
  for (auto _ : state) {
    form.Load();  // no cooldown: every tick applies the six keys
    form.Timer();
  }
  for (UINT key = VK_NUMPAD1; key <= VK_NUMPAD6; ++key) XxxSetKeyDown(key, false);
  if (g_iBoxes != 0) state.SkipWithError("the trainer showed a box: the game was not reached");
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  XxxSetMessageBoxLogger(nullptr, nullptr);
}

void BM_SixReadsAndWritesOnAKnownProcess(benchmark::State& state) {
  SBenchGame& game = Game();
  for (auto _ : state) {
    for (void* address : game.remote) {
      std::uint32_t value = 0;
      iovec mine{&value, 4};
      iovec theirs{address, 4};
      if (process_vm_readv(game.pid, &mine, 1, &theirs, 1, 0) != 4) state.SkipWithError("read refused");
      value += 1;
      if (process_vm_writev(game.pid, &mine, 1, &theirs, 1, 0) != 4) state.SkipWithError("write refused");
    }
  }
}

BENCHMARK(BM_TrainerTickSixKeys);
BENCHMARK(BM_SixReadsAndWritesOnAKnownProcess);

}  // namespace

BENCHMARK_MAIN();
