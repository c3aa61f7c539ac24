/*
 * Writes a small text file that names this process, its executable and the addresses of the local
 * player's values, and removes it again. PublishTrainerFile writes the whole text under a
 * temporary name and then renames it, so a reader of the final name finds no half-written text.
 * The path kept after a successful rename marks the file as this process's own, and withdrawing
 * unlinks exactly that path. One mutex guards the path and the two once-only flags.
 */
#include "game/periphery/TrainerLink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/posix/PosixRuntimeFolder.h"

namespace {

std::mutex g_TrainerLock;
std::string g_strTrainerPath;
bool g_bTrainerFolderLogged = false;
bool g_bTrainerExitHook = false;

std::string Hex(const void* address) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

std::string OwnExecutable() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

// The caller holds g_TrainerLock. The mutex is not recursive, so taking it here again would block
// PublishTrainerFile against itself.
void WithdrawLocked() {
  if (g_strTrainerPath.empty()) return;
  (void)unlink(g_strTrainerPath.c_str());
  g_strTrainerPath.clear();
}

void WithdrawAtExit() {
  std::lock_guard<std::mutex> guard(g_TrainerLock);
  WithdrawLocked();
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is repeated, and a short one moves done forward so that the loop sends
    // the rest.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::string TrainerFileText(DWORD processId, const std::string& executable, int slot) {
  // A slot out of range becomes 0, and the text then says "slot 0" as well, so number and
  // addresses agree.
  if (slot < 0 || slot >= kPlayerSlotCount) slot = 0;
  const SPlayerRecord& record = g_aPlayerRecords[slot];
  std::string text = "vorna-trainer 1\n";
  text += "pid " + std::to_string(processId) + "\n";
  text += "executable " + executable + "\n";
  text += "slot " + std::to_string(slot) + "\n";
  text += "gold float " + Hex(&record.afResources[0]) + "\n";
  text += "wood float " + Hex(&record.afResources[1]) + "\n";
  text += "mana float " + Hex(&record.afResources[3]) + "\n";
  for (int i = 0; i < kHeadroomKindCount; ++i)
    text += "headroom-" + std::to_string(i) + " int32 " + Hex(&record.aiHeadroomMax[i]) + "\n";
  return text;
}

bool PublishTrainerFile() {
  std::lock_guard<std::mutex> guard(g_TrainerLock);
  // The old file goes first: whichever step below fails, no file with outdated contents stays
  // published.
  WithdrawLocked();
  std::string reason;
  const std::string folder = XxxPrivateRuntimeFolder(&reason);
  if (folder.empty()) {
    if (!g_bTrainerFolderLogged) XxxLog("WARNING: no trainer file: %s", reason.c_str());
    g_bTrainerFolderLogged = true;
    return false;
  }
  const std::string executable = OwnExecutable();
  if (executable.empty() || executable[0] != '/') return false;
  const DWORD pid = static_cast<DWORD>(getpid());
  const std::string path = folder + "/vorna-trainer-" + std::to_string(pid);
  const std::string temporary = folder + "/.vorna-trainer-" + std::to_string(pid) + ".new";
  (void)unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    XxxLog("WARNING: no trainer file: \"%s\" cannot be created (%s)", temporary.c_str(), std::strerror(errno));
    return false;
  }
  // The umask can take bits from the mode given to open; fchmod sets 0600 regardless.
  const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, TrainerFileText(pid, executable, g_ucLocalPlayerSlot));
  // Closed outside the condition below, so the descriptor is released after a failed write too.
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    XxxLog("WARNING: no trainer file: \"%s\" cannot be written (%s)", path.c_str(), std::strerror(errno));
    (void)unlink(temporary.c_str());
    return false;
  }
  g_strTrainerPath = path;
  // Later publishes must not register the exit handler again.
  if (!g_bTrainerExitHook) {
    std::atexit(&WithdrawAtExit);
    g_bTrainerExitHook = true;
  }
  return true;
}

void WithdrawTrainerFile() {
  std::lock_guard<std::mutex> guard(g_TrainerLock);
  WithdrawLocked();
}

std::string TrainerFilePath() {
  std::lock_guard<std::mutex> guard(g_TrainerLock);
  return g_strTrainerPath;
}

void NoteTrainerGameStarted(bool multiplayer) {
  if (multiplayer)
    WithdrawTrainerFile();
  else
    (void)PublishTrainerFile();
}
