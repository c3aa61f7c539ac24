/*
 * Finds the one running game of this user and moves four bytes at a time to or from its published
 * addresses. FindGame works from the trainer files to the process: it gathers the files that pass
 * their checks, demands exactly one live process, and then compares its user, executable and
 * mappings. The SGame it fills is what ReadGameMemory and WriteGameMemory take their process and
 * address from. Failures come back as an SRefusal for the user, while details of rejected files
 * and processes go to Log.
 */
#include "trainer/modMemory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <array>
#include <vector>

#include "platform/posix/PosixRuntimeFolder.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32ProcessMemory.h"

namespace modMemory {

namespace {

void Log(const SGameLookup& lookup, const std::string& line) {
  const std::string text = "trainer: " + line;
  if (lookup.pfnLog != nullptr)
    lookup.pfnLog(text.c_str());
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Reads a small file whole, up to limit bytes (one more tells it is longer);
// never follows a symbolic link at the last step when noFollow.
bool ReadSmallFile(const std::string& path, std::size_t limit, bool noFollow, std::string* text) {
  // FindGame has already looked at a trainer file with lstat; O_NOFOLLOW makes the open fail if
  // the name has become a symbolic link since.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return false;
  text->clear();
  // Read straight into the text, 64 KiB at a time (a process's maps are
  // produced a buffer per call).
  for (;;) {
    const std::size_t had = text->size();
    // The text is grown for a full read and then cut back to what arrived; a failed read leaves
    // its earlier length.
    text->resize(had + 65536);
    const ssize_t got = read(fd, text->data() + had, 65536);
    text->resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The limit ends the reading but does not cut the text, so the result may be longer than limit
    // and the answer is still true.
    if (text->size() > limit) break;
  }
  close(fd);
  return true;
}

// Signal 0 sends nothing and just tests for the process. EPERM means that it exists but may not be
// signalled.
bool Alive(DWORD pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The real and effective uid of a process from /proc/<pid>/status ("Uid:"
// real, effective, saved, filesystem).
bool ProcessUids(DWORD pid, long* real, long* effective) {
  std::string status;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/status", 1 << 16, false, &status)) return false;
  // The newline ties the match to the start of a line; the 5 added below steps over "\nUid:".
  const std::size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  long values[2] = {-1, -1};
  if (std::sscanf(status.c_str() + at + 5, "%ld %ld", &values[0], &values[1]) != 2) return false;
  *real = values[0];
  *effective = values[1];
  return true;
}

// Whether each address (4 bytes) lies in a private writable mapping of a
// maps file. The file lists the mappings in address order, so it is read a
// page at a time only as far as the highest address: the game's own data
// comes before the libraries. False with *outside the first address that
// does not (0 when the file cannot be read).
bool CheckMappings(const std::string& path, const std::array<ULONG_PTR, kTrainerValueCount>& addresses,
                   ULONG_PTR* outside) {
  *outside = 0;
  // A file that cannot be opened answers false with *outside still 0, which FindGame reports as a
  // game not running.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // 0 not yet decided, 1 inside, 2 outside.
  std::array<int, kTrainerValueCount> state{};
  int undecided = kTrainerValueCount;
  std::string pending;
  char chunk[4096];
  bool ended = false;
  while (undecided > 0 && !ended) {
    const ssize_t got = read(fd, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
      if (pending.empty()) break;
      // A last line without its newline gets one, so the loop below parses it like the others.
      pending += '\n';
    } else {
      pending.append(chunk, static_cast<std::size_t>(got));
    }
    std::size_t from = 0;
    for (std::size_t newline; undecided > 0 && (newline = pending.find('\n', from)) != std::string::npos; from = newline + 1) {
      SMapsLine mapping;
      if (!ParseMapsLine(std::string_view(pending).substr(from, newline - from), &mapping)) continue;
      for (std::size_t i = 0; i < state.size(); ++i) {
        if (state[i] != 0) continue;
        const ULONG_PTR address = addresses[i];
        // The address lies past this mapping, so a later one decides.
        if (address >= mapping.end) continue;
        // As the mappings are in order, the first one ending past the address settles it. With
        // 0x1000-0x2000 and 0x3000-0x4000, address 0x2800 skips the first and falls short of the
        // second: outside. 0x1ffe is outside too, as its four bytes would end at 0x2002.
        const bool inside = address >= mapping.start && address + 4 <= mapping.end && mapping.readable &&
                            mapping.writable && mapping.priv;
        state[i] = inside ? 1 : 2;  // a mapping past the address: it lies in none
        --undecided;
      }
    }
    // Drops the parsed lines and keeps the start of a line that the next chunk will finish.
    pending.erase(0, from);
    if (pending.size() > 65536) break;  // no line is that long
  }
  close(fd);
  for (std::size_t i = 0; i < state.size(); ++i) {
    // State 0 fails as well: the address lies past the last mapping, or reading stopped early.
    if (state[i] != 1) {
      *outside = addresses[i];
      return false;
    }
  }
  return true;
}

SRefusal Refuse(EGameRefusal kind, DWORD pid, ULONG_PTR address = 0) {
  return SRefusal{kind, RefusalMessage(kind, pid, address)};
}

// The refusal of a move the kernel turned down.
SRefusal MoveRefusal(const SGame& game, ULONG_PTR address) {
  // ESRCH means the process has gone and EPERM that the kernel denied access to it. Other errors,
  // such as an unmapped address, are reported with the address.
  const int error = XxxLastProcessMemoryErrno();
  if (error == ESRCH) return Refuse(EGameRefusal::NotRunning, game.dwProcessId);
  if (error == EPERM) return Refuse(EGameRefusal::PtraceScope, game.dwProcessId);
  return Refuse(EGameRefusal::ChangeRefused, game.dwProcessId, address);
}

}  // namespace

std::string AddressText(ULONG_PTR address) {
  // "0x", up to 16 digits and the ending zero need 19 characters.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(address));
  return text;
}

int PtraceScope() {
  std::string text;
  // A kernel without Yama has no such file; 0 then stands for no added restriction.
  if (!ReadSmallFile("/proc/sys/kernel/yama/ptrace_scope", 64, false, &text)) return 0;
  int scope = 0;
  return std::sscanf(text.c_str(), "%d", &scope) == 1 ? scope : 0;
}

std::string RefusalMessage(EGameRefusal kind, DWORD processId, ULONG_PTR address) {
  switch (kind) {
    case EGameRefusal::None:
      return {};
    case EGameRefusal::NotRunning:
      return kNotRunning;
    case EGameRefusal::MoreThanOne:
      return kMoreThanOne;
    case EGameRefusal::NotTheGame:
      return "Process " + std::to_string(processId) + " is not the game.";
    case EGameRefusal::AnotherUser:
      return "Process " + std::to_string(processId) + " belongs to another user.";
    case EGameRefusal::PtraceScope:
      return "The system does not allow the trainer to reach the game (ptrace scope " + std::to_string(PtraceScope()) +
             "). Start the game with Vorna_Trainer -start.";
    case EGameRefusal::ChangeRefused:
      return "The game did not allow the change at " + AddressText(address) + ".";
  }
  return {};
}

// *game is written after the last check has passed, so on false it keeps its old content and
// *refusal tells why. A bad file is logged and skipped, whereas a failed check of the process ends
// the search.
bool FindGame(const SGameLookup& lookup, SGame* game, SRefusal* refusal) {
  std::string reason;
  std::string folder = lookup.strRuntimeFolder;
  if (folder.empty()) {
    folder = XxxPrivateRuntimeFolder(&reason);
  } else if (!XxxIsPrivateFolder(folder, &reason)) {
    folder.clear();
  }
  if (folder.empty()) {
    Log(lookup, reason);
    *refusal = Refuse(EGameRefusal::NotRunning, 0);
    return false;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    Log(lookup, "the runtime folder \"" + folder + "\" cannot be listed");
    *refusal = Refuse(EGameRefusal::NotRunning, 0);
    return false;
  }
  std::vector<SGame> live;
  while (dirent* entry = readdir(dir)) {
    const DWORD namePid = TrainerFileNamePid(entry->d_name);
    if (namePid == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info {};
    // lstat describes a symbolic link itself rather than its target, so a link fails the plain
    // file test below.
    if (lstat(path.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) {
      Log(lookup, "\"" + path + "\" is not a plain file");
      continue;
    }
    // 077 covers the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
      Log(lookup, "\"" + path + "\" is not private to the user (mode 0600, the user's own)");
      continue;
    }
    std::string text;
    STrainerFile file;
    if (!ReadSmallFile(path, kTrainerFileLimit, true, &text) || !ParseTrainerFile(text, &file, &reason)) {
      Log(lookup, "\"" + path + "\" is refused: " + (text.empty() ? std::string("it cannot be read") : reason));
      continue;
    }
    // The id in the text must repeat the one in the name, since the checks below go by the name's
    // id.
    if (file.dwProcessId != namePid) {
      Log(lookup, "\"" + path + "\" names process " + std::to_string(file.dwProcessId));
      continue;
    }
    // A file left behind by an ended game is passed over here, so it does not count as a second
    // game below.
    if (!Alive(namePid)) {
      Log(lookup, "\"" + path + "\": process " + std::to_string(namePid) + " is gone");
      continue;
    }
    live.push_back(SGame{namePid, file});
  }
  closedir(dir);
  if (live.empty()) {
    *refusal = Refuse(EGameRefusal::NotRunning, 0);
    return false;
  }
  // With two live games there is no telling which one is meant, so neither is touched.
  if (live.size() > 1) {
    *refusal = Refuse(EGameRefusal::MoreThanOne, 0);
    return false;
  }
  const SGame& found = live.front();
  const DWORD pid = found.dwProcessId;
  long real = -1, effective = -1;
  // The status may be unreadable because the process ended meanwhile, so Alive is asked again to
  // choose the refusal.
  if (!ProcessUids(pid, &real, &effective)) {
    Log(lookup, "process " + std::to_string(pid) + " has no readable status");
    *refusal = Refuse(Alive(pid) ? EGameRefusal::AnotherUser : EGameRefusal::NotRunning, pid);
    return false;
  }
  if (real != static_cast<long>(getuid()) || effective != static_cast<long>(getuid())) {
    *refusal = Refuse(EGameRefusal::AnotherUser, pid);
    return false;
  }
  struct stat theirs {}, expected {};
  const std::string procFolder = "/proc/" + std::to_string(pid);
  // stat follows the exe link to the running file. Device and inode are compared instead of path
  // texts, so another path to the same file still matches, while a program file replaced since the
  // game started does not.
  if (stat((procFolder + "/exe").c_str(), &theirs) != 0 || stat(lookup.strExpectedExecutable.c_str(), &expected) != 0 ||
      theirs.st_dev != expected.st_dev || theirs.st_ino != expected.st_ino) {
    Log(lookup, "process " + std::to_string(pid) + " does not run \"" + lookup.strExpectedExecutable + "\"");
    *refusal = Refuse(EGameRefusal::NotTheGame, pid);
    return false;
  }
  ULONG_PTR outside = 0;
  if (!CheckMappings(procFolder + "/maps", found.file.aAddresses, &outside)) {
    if (outside == 0) {
      *refusal = Refuse(EGameRefusal::NotRunning, pid);
    } else {
      Log(lookup, AddressText(outside) + " lies in no private writable mapping of process " + std::to_string(pid));
      *refusal = Refuse(EGameRefusal::ChangeRefused, pid, outside);
    }
    return false;
  }
  *game = found;
  return true;
}

bool ReadGameMemory(const SGame& game, int index, BYTE (&buffer)[4], SRefusal* refusal) {
  // An index outside 0 to 5 answers false and leaves *refusal as it was.
  if (index < 0 || index >= kTrainerValueCount) return false;
  const ULONG_PTR address = game.file.aAddresses[static_cast<std::size_t>(index)];
  HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, game.dwProcessId);
  if (process == nullptr) {
    *refusal = Refuse(EGameRefusal::NotRunning, game.dwProcessId);
    return false;
  }
  // Read into a local array first, so the caller's buffer keeps its bytes when the read fails.
  BYTE read[4] = {};
  SIZE_T done = 0;
  const BOOL ok = ReadProcessMemory(process, reinterpret_cast<const void*>(address), read, sizeof(read), &done);
  // The errno is fetched straight after the failed move, before CloseHandle makes another call.
  if (!ok) *refusal = MoveRefusal(game, address);
  CloseHandle(process);
  if (!ok) return false;
  std::memcpy(buffer, read, sizeof(read));
  return true;
}

bool WriteGameMemory(const SGame& game, int index, const BYTE (&buffer)[4], SRefusal* refusal) {
  if (index < 0 || index >= kTrainerValueCount) return false;
  const ULONG_PTR address = game.file.aAddresses[static_cast<std::size_t>(index)];
  // Writing needs both rights, and the handle is opened for this one move; no handle is kept
  // between calls.
  HANDLE process = OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, game.dwProcessId);
  if (process == nullptr) {
    *refusal = Refuse(EGameRefusal::NotRunning, game.dwProcessId);
    return false;
  }
  SIZE_T done = 0;
  const BOOL ok = WriteProcessMemory(process, reinterpret_cast<void*>(address), buffer, 4, &done);
  if (!ok) *refusal = MoveRefusal(game, address);
  CloseHandle(process);
  return ok != FALSE;
}

}  // namespace modMemory
