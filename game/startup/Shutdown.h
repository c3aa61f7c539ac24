// The program's one way out: ShutdownApp tears down what start-up built up
// to the stage it reached, reports a failure and ends the process. The
// step guards of start-up and the outermost handler live here too.
#pragma once

#include <string>
#include <utility>

#include "core/errors/XxxException.h"
#include "platform/win32/Win32Types.h"

// Start-up stages: what exists once a stage is reached.
enum EStartupStage : int {
  kStageConsole = 0,
  kStageFileHandler = 1,
  kStageGameData = 2,
  kStageMeasureSystem = 3,
  kStageGui = 4,
  kStageDebugMonitor = 5,
  kStageDebugCenter = 6,
  kStageGameControl = 7,
  kStageW3Config = 8,
  kStageSoundEngine = 9,
  kStageEnd = 10,
};

// The stage's name in the failure report ("Console" ... "SEVorna"; 10 and
// above "<unknown>", below 0 as 0).
const char* StartupStageName(int stage);

// The process's exit status of a code: its low byte, except that a
// negative code whose low byte is 0 gives 1.
int StartupExitStatus(DWORD code);

// What ends the process: by default the log is handed to its sinks (the
// disk's "Debug.log") and std::exit ends with the status. Tests set
// one that throws SStartupExit, so that the end returns to them.
using PFNSTARTUPTERMINATE = void (*)(int status);
void SetStartupTerminator(PFNSTARTUPTERMINATE terminate);
// Ends the process with the status through the terminator.
[[noreturn]] void StartupTerminate(int status);
struct SStartupExit {
  int status;
};
// A terminator that throws SStartupExit{status}.
void ThrowingStartupTerminator(int status);

// What the end asks of parts of the program that are not built yet: whether
// a game runs (session flag 0x200), and ending it. Null members count as
// "no game" and do nothing. Tests set them.
struct SShutdownHooks {
  bool (*isGameRunning)() = nullptr;
  bool (*isNetworkSession)() = nullptr;
  void (*endGame)() = nullptr;
};
void SetShutdownHooks(const SShutdownHooks& hooks);

// Tears down from stage (above 10 as 10) downwards and ends the process with
// code as its status. A negative code writes the framed report to the log
// and, unless quiet, shows the code's text in a message box; both name the
// file and the folder of SetStartupFailureSubject when a step gave them.
[[noreturn]] void ShutdownApp(int stage, DWORD code, bool quiet);

// What a failing step tried to open, for the report and the box of the
// ShutdownApp that follows: the file (may be empty) and the folder it was
// looked for in (may be empty). Null keeps nothing.
void SetStartupFailureSubject(const char* file, const char* folder);
// The lines that name the subject, each ending in '\n' ("File: <file>",
// "Folder: <folder>", with " (it does not exist)" behind a folder that is
// not there); empty without a subject.
std::string StartupFailureSubjectText();

// Writes a line to the program's log and to standard error.
void StartupLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs step inside a guard named text, which the log notes as "Step: <text>"
// first: a core exception is logged as "Main exception: <text> [<code>:
// <text>]" and thrown on.
void LogGuardEntry(const char* text);
void LogGuardException(const char* text, CXxxCException& exception);
template <typename Step>
void GuardedStep(const char* text, Step&& step) {
  LogGuardEntry(text);
  try {
    std::forward<Step>(step)();
  } catch (CXxxCException& exception) {
    LogGuardException(text, exception);
    throw;
  }
}

// The outermost handler: restores the screen saver, then for a serious
// exception shows its text in a message box and ends with -1; otherwise runs
// the exception's fatal handler and ends with -1.
[[noreturn]] void StartupOutermostHandler(CXxxCException& exception);

// Destroys the splash window and frees its picture; safe to call at any
// time, also when neither exists (game/phases/StartupScreens.cpp).
void CloseSplashScreen();
