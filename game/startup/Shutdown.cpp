/*
 * Ends the program in a fixed order and reports why. ShutdownApp releases the modules from the
 * stage reached downwards, and both it and StartupOutermostHandler finish in StartupTerminate,
 * which calls a replaceable terminator. The failure subject lies in g_Startup, so a step must set
 * it before calling ShutdownApp, which uses it for the log report and again for the message box.
 * The console outlives the other modules because saving the configuration and releasing the game's
 * interface go through it.
 */
#include "game/startup/Shutdown.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxLog.h"
#include "core/errors/XxxMessageBox.h"
#include "files/Console.h"
#include "files/DebugCentre.h"
#include "game/interface/HotkeyCommands.h"
#include "files/DebugMonitor.h"
#include "core/system/MeasureSystem.h"
#include "game/startup/StartupState.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "menus/MenuText.h"
#include "net/NetSystem.h"
#include "ui/LoadProgress.h"
#include "ui/UiTextTable.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "sound/SoundInterface.h"

namespace {

// The log is flushed first because std::exit does not return here.
void ExitTerminator(int status) {
  XxxFlushLog();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

// Never null: SetStartupTerminator puts ExitTerminator in place of a null, so StartupTerminate
// calls it without a test.
PFNSTARTUPTERMINATE g_pfnTerminate = ExitTerminator;
SShutdownHooks g_Hooks;

constexpr const char* kStars = "*******************************************************";

}  // namespace

const char* StartupStageName(int stage) {
  static const char* const kNames[] = {"Console",      "FileHandler", "GameData",    "MeasureSystem",
                                       "Gui",          "DebugMonitor", "DebugCenter", "GameControl",
                                       "W3Config",     "SEVorna"};
  if (stage < 0) stage = 0;
  return stage < kStageEnd ? kNames[stage] : "<unknown>";
}

int StartupExitStatus(DWORD code) {
  // For example 0x80048802 gives 2. A failed code such as 0x80040000 has a low byte of 0, which
  // the shell would take for success, so it gives 1.
  const int status = static_cast<int>(code & 0xFF);
  if (XxxFailed(code) && status == 0) return 1;
  return status;
}

void SetStartupTerminator(PFNSTARTUPTERMINATE terminate) {
  g_pfnTerminate = terminate != nullptr ? terminate : ExitTerminator;
}

void StartupTerminate(int status) {
  g_pfnTerminate(status);
  // The function is [[noreturn]], so control must not come back to the caller even if a replaced
  // terminator returns. One that throws leaves before this line.
  std::abort();  // a terminator that returned
}

void ThrowingStartupTerminator(int status) { throw SStartupExit{status}; }

void SetShutdownHooks(const SShutdownHooks& hooks) { g_Hooks = hooks; }

void StartupLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // The finished line is passed as an argument, not as the format, so a '%' in a path or message
  // is not read as a conversion. Lines are cut to 1,023 characters.
  XxxLog("%s", line);
  std::fprintf(stderr, "%s\n", line);
}

void LogGuardEntry(const char* text) { XxxLog("Step: %s", text); }

void LogGuardException(const char* text, CXxxCException& exception) {
  const DWORD code = exception.GetCode();
  const char* message = exception.GetText();
  StartupLog("Main exception: %s [%#010x: %s]", text, static_cast<unsigned>(code), message != nullptr ? message : "");
}


void SetStartupFailureSubject(const char* file, const char* folder) {
  // Both fields are written on each call, so a null clears what an earlier step left there.
  CopyTextBounded(g_Startup.szFailedFile, file != nullptr ? file : "", kAppPathSize);
  CopyTextBounded(g_Startup.szFailedFolder, folder != nullptr ? folder : "", kAppPathSize);
}

std::string StartupFailureSubjectText() {
  std::string text;
  if (g_Startup.szFailedFile[0] != '\0') text += std::string("File: ") + g_Startup.szFailedFile + "\n";
  if (g_Startup.szFailedFolder[0] != '\0') {
    struct stat info{};
    // Something other than a folder at this path also counts as not existing.
    const bool there = stat(g_Startup.szFailedFolder, &info) == 0 && S_ISDIR(info.st_mode);
    text += std::string("Folder: ") + g_Startup.szFailedFolder + (there ? "" : " (it does not exist)") + "\n";
  }
  return text;
}

void ShutdownApp(int stage, DWORD code, bool quiet) {
  try {
    CloseSplashScreen();
    if (stage > kStageEnd) stage = kStageEnd;
    if (stage < 0) stage = 0;
    if (XxxFailed(code)) {
      StartupLog("%s", "");
      StartupLog("%s", kStars);
      StartupLog("%s", "* Unrecoverable Error during startup, exiting...  ");
      StartupLog("* Module: %s, Error code: %#010x", StartupStageName(stage), static_cast<unsigned>(code));
      const std::string subject = StartupFailureSubjectText();
      // The subject's lines each end in '\n', so find succeeds for as long as at is inside the
      // text. "File: a\nFolder: b\n" gives two log lines, and the frame stays whole.
      for (size_t at = 0; at < subject.size();) {
        const size_t end = subject.find('\n', at);
        StartupLog("* %s", subject.substr(at, end - at).c_str());
        at = end + 1;
      }
      StartupLog("%s", kStars);
      StartupLog("%s", "");
    }
    // Stage 3 is enough, one below kStageGui, so a window that exists before the GUI stage counts
    // as reached is hidden too. It is destroyed only from stage 4 on.
    if (stage >= kStageMeasureSystem && g_pGui != nullptr && g_pGui->m_hWindow != nullptr) {
      ShowWindow(g_pGui->m_hWindow, SW_HIDE);
    }
    // A network game still running is ended before the configuration is
    // saved; a game of one player is left as it is.
    if (g_Hooks.isGameRunning != nullptr && g_Hooks.isGameRunning() && g_Hooks.isNetworkSession != nullptr &&
        g_Hooks.isNetworkSession() && g_Hooks.endGame != nullptr) {
      g_Hooks.endGame();
    }
    NetLeaveAll();
    if (g_pConsole != nullptr) g_pConsole->Execute("app_SaveConfig");
    XxxReleaseInstanceLock(g_Startup.instanceLock);
    // The field must not keep naming a lock that has been given back.
    g_Startup.instanceLock = -1;
    // The loading progress and the interface's numbered texts go; the
    // front end's interface and the options dialog do not exist yet.
    ui::DeleteLoadProgress();
    CUiTextTable::Shutdown();
    if (g_pGui != nullptr) GuiRestoreScreenSaver();
    se::g_Interface.Release();
    // The modules, from the stage reached downwards. The W3 configuration
    // (8 to 10) holds nothing to release; the game control (7) ends its
    // game and leaves the fatal-exception listeners.
    if (stage >= kStageGameControl) g_GameControl.Release();
    if (stage >= kStageDebugCenter) ReleaseDebugCenter();
    if (stage >= kStageDebugMonitor) ReleaseDebugMonitor();
    if (stage >= kStageGui) {
      if (g_pConsole != nullptr) g_pConsole->ReleaseGameGui(false);
      // The handle is kept in a local because the window is destroyed after GuiDetachWindow and
      // GuiDone have run.
      const HWND window = g_pGui != nullptr ? g_pGui->m_hWindow : nullptr;
      GuiDetachWindow();
      GuiDone();
      if (window != nullptr) DestroyWindow(window);
    }
    if (stage >= kStageMeasureSystem) DeleteMeasureSystem();
    ui::ReleaseHotkeyEntityTypes();
    if (stage >= kStageGameData) g_GameData.Shutdown();
    NetRelease();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    // The in-game texts and the measure node "MainLoop" are not made yet.
    if (XxxFailed(code) && !quiet) {
      XxxMinimizeTopmostWindows(nullptr);
      const char* text = XxxGetErrorText(code);
      std::string message = text != nullptr ? text : "";
      const std::string subject = StartupFailureSubjectText();
      // The subject's last '\n' is cut off so that the box does not end in an empty line.
      if (!subject.empty()) message += "\n\n" + subject.substr(0, subject.size() - 1);
      XxxMessageBox(nullptr, message.c_str(), nullptr, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
    }
  } catch (CXxxCException& exception) {
    LogGuardException("Shutdown", exception);
    // A core exception during the teardown skips the steps after it and the termination below; the
    // caller has to handle it.
    throw;
  }
  StartupTerminate(StartupExitStatus(code));
}

void StartupOutermostHandler(CXxxCException& exception) {
  try {
    if (g_pGui != nullptr) GuiRestoreScreenSaver();
  } catch (...) {
    // Ending the program matters more than the screen saver.
  }
  if (exception.IsSerious()) {
    XxxMinimizeTopmostWindows(nullptr);
    const char* text = exception.GetText();
    XxxMessageBox(nullptr, text != nullptr ? text : "", nullptr,
                  MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  } else {
    exception.FatalExceptionHandler();
  }
  // The low byte of this code is 0xFF, so the process ends with status 255. This line is also
  // reached when FatalExceptionHandler returns.
  StartupTerminate(StartupExitStatus(0xFFFFFFFFu));
}
