// What the trainer's tests share: a private runtime folder, a stand-in game
// (a forked child of the test program holding six values at known
// addresses), trainer files written by hand, and the boxes the form shows.
#pragma once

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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Win32MessageBox.h"
#include "trainer/modMemory.h"

namespace trainertest {

// The stand-in game's six values (gold, wood, mana and the three integers),
// in the test program's own data: a private writable mapping in the child.
struct SGameValues {
  float afResources[4];
  std::int32_t aiHeadroomMax[3];
};
inline SGameValues g_Values{};
// Read-only data: a mapping the trainer must not touch.
inline const std::int32_t g_kReadOnly[4] = {1, 2, 3, 4};

inline std::string OwnExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// A folder of mode 0700 that goes with the object.
class CRuntimeFolder {
 public:
  CRuntimeFolder() {
    char pattern[] = "/tmp/vorna-trainer-test-XXXXXX";
    m_strPath = mkdtemp(pattern);
    chmod(m_strPath.c_str(), 0700);
  }
  ~CRuntimeFolder() { std::filesystem::remove_all(m_strPath); }
  const std::string& Path() const { return m_strPath; }
  std::string File(const std::string& name) const { return m_strPath + "/" + name; }

 private:
  std::string m_strPath;
};

// A child that waits until it is killed, with the values of g_Values as
// they were at the fork. uid: the child drops to it first (-1 keeps ours).
class CStandInGame {
 public:
  explicit CStandInGame(long uid = -1) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_Pid = fork();
    if (m_Pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test program that died
      if (uid >= 0 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)) _exit(3);
      close(ready[0]);
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
  }
  ~CStandInGame() { Stop(); }
  void Stop() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
  }
  pid_t Pid() const { return m_Pid; }
  // The child's copy of the values.
  SGameValues Values() const {
    SGameValues values{};
    iovec mine{&values, sizeof(values)};
    iovec theirs{const_cast<SGameValues*>(&g_Values), sizeof(values)};
    process_vm_readv(m_Pid, &mine, 1, &theirs, 1, 0);
    return values;
  }

 private:
  pid_t m_Pid = -1;
};

inline std::string Hex(const void* address) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

// The text of a trainer file, written out field by field as the game does.
inline std::string TrainerText(long pid, const std::string& executable, const void* const addresses[6]) {
  const char* keys[6] = {"gold float", "wood float", "mana float", "headroom-0 int32", "headroom-1 int32",
                         "headroom-2 int32"};
  std::string text = "vorna-trainer 1\npid " + std::to_string(pid) + "\nexecutable " + executable + "\nslot 0\n";
  for (int i = 0; i < 6; ++i) text += std::string(keys[i]) + " " + Hex(addresses[i]) + "\n";
  return text;
}
inline std::string TrainerText(long pid, const std::string& executable) {
  const void* addresses[6] = {&g_Values.afResources[0],   &g_Values.afResources[1],   &g_Values.afResources[3],
                              &g_Values.aiHeadroomMax[0], &g_Values.aiHeadroomMax[1], &g_Values.aiHeadroomMax[2]};
  return TrainerText(pid, executable, addresses);
}

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// The boxes shown, their texts in order.
inline std::vector<std::string> g_Boxes;
inline int RecordBox(void*, HWND, LPCSTR text, LPCSTR, UINT) {
  g_Boxes.push_back(text);
  return IDOK;
}
inline std::vector<std::string> g_LogLines;
inline void RecordLog(const char* line) { g_LogLines.push_back(line); }

class CBoxRecorder {
 public:
  CBoxRecorder() {
    g_Boxes.clear();
    g_LogLines.clear();
    XxxSetMessageBoxAnswerer(&RecordBox, nullptr);
    XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
  }
  ~CBoxRecorder() {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
  }
};

inline modMemory::SGameLookup Lookup(const CRuntimeFolder& folder) {
  modMemory::SGameLookup lookup;
  lookup.strRuntimeFolder = folder.Path();
  lookup.strExpectedExecutable = OwnExecutable();
  lookup.pfnLog = &RecordLog;
  return lookup;
}

inline std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}
inline float FloatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace trainertest
