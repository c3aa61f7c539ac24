// The game's memory as the trainer reaches it. The game is found anew for
// every key press through its trainer file (TrainerFile.h) in the user's
// private runtime folder, and only when every check holds: one live game,
// of the trainer's own user (real and effective uid), whose executable is
// the expected file (the Vorna beside the trainer: same device and inode),
// and whose six published addresses lie in private writable mappings. The
// process is then opened for reading or for writing alone, and only the
// published addresses are touched.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "trainer/TrainerFile.h"

namespace modMemory {

inline constexpr char kNotRunning[] = "Please check that Morventa is running";
inline constexpr char kMoreThanOne[] = "More than one game is running.";

enum class EGameRefusal {
  None = 0,
  NotRunning,       // no usable trainer file, or its process is gone
  MoreThanOne,      // two live trainer files
  NotTheGame,       // the executable is another file
  AnotherUser,      // the process's real or effective uid is not ours
  PtraceScope,      // the kernel's ptrace rule refused the move
  ChangeRefused,    // an address outside a private writable mapping, or a move refused there
};

// Where the game is looked for; the program sets it once, tests their own.
struct SGameLookup {
  std::string strRuntimeFolder;  // empty: $XDG_RUNTIME_DIR, checked
  std::string strExpectedExecutable;
  // Receives the reasons behind a refusal (standard error by default).
  void (*pfnLog)(const char* line) = nullptr;
};

// The game a lookup found.
struct SGame {
  DWORD dwProcessId = 0;
  STrainerFile file;
};

struct SRefusal {
  EGameRefusal kind = EGameRefusal::None;
  std::string strMessage;  // the text the user reads
};

// The message a refusal shows (pid and address fill the texts that name them).
std::string RefusalMessage(EGameRefusal kind, DWORD processId, ULONG_PTR address);
// The Yama ptrace scope (/proc/sys/kernel/yama/ptrace_scope); 0 without Yama.
int PtraceScope();

// Finds and checks the game. False with *refusal set; nothing is touched.
bool FindGame(const SGameLookup& lookup, SGame* game, SRefusal* refusal);

// Reads the 4 bytes of published value index (0 to 5). False with *refusal
// when the process cannot be opened or fewer than 4 bytes were read (the
// buffer then is as it was).
bool ReadGameMemory(const SGame& game, int index, BYTE (&buffer)[4], SRefusal* refusal);
// Writes the 4 bytes at published value index. False with *refusal when the
// write was not made whole.
bool WriteGameMemory(const SGame& game, int index, const BYTE (&buffer)[4], SRefusal* refusal);

// The text of an address in messages and files: "0x" and lower-case hex.
std::string AddressText(ULONG_PTR address);

}  // namespace modMemory
