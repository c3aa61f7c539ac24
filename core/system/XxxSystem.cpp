/*
 * Holds one static system instance and takes it from start-up to shutdown: initialisation checks
 * the version, gathers the machine description, creates the two critical sections and registers an
 * exit hook that runs the shutdown. Other code reaches the current instance through a global
 * pointer, which a caller may redirect during initialisation. Localized text is looked up in that
 * instance's table through two replaceable function pointers.
 */
#include "core/system/XxxSystem.h"

#include <cstdlib>
#include <new>

#include "core/system/OsLayer.h"
#include "core/errors/ResultCodes.h"
#include "core/system/SystemInfo.h"
#include "core/system/TimerThread.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"

namespace {
CXxxSystem g_XxxSystem;
bool g_bShutdownRun = false;

// The exit hook: runs the shutdown of the static instance at most once.
void ShutdownAtExit() {
  // Set before the shutdown starts, so a second entry returns at once.
  if (g_bShutdownRun) return;
  g_bShutdownRun = true;
  g_XxxSystem.Shutdown();
}

DWORD SystemFail(DWORD code) {
  SetLastError(code);
  return code;
}

}  // namespace

// Both start null, and the functions below test them before calling.
PFN_XXXLOCALIZEDTEXTLOOKUP g_pfnXxxLocalizedTextLookup = nullptr;
PFN_XXXLOCALIZEDTEXTFREE g_pfnXxxLocalizedTextFree = nullptr;

void XxxFreeLocalizedText(CXxxSystem& system) {
  CTextTable* table = system.localizedText;
  // Cleared before the table is freed, so a repeated call finds nothing to free.
  system.localizedText = nullptr;
  if (table != nullptr && g_pfnXxxLocalizedTextFree != nullptr) g_pfnXxxLocalizedTextFree(table);
}

CXxxSystem* g_pXxxSystem = &g_XxxSystem;

CXxxSystem& XxxStaticSystem() { return g_XxxSystem; }

CXxxSystem::CXxxSystem()
    : structSize(sizeof(CXxxSystem)), version{XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH}, flags(0),
      mainThreadId(0), pLog(&log), sections{}, sectionInitialised{false, false},
      handles(nullptr), capacity(0), inUse(0), localizedText(nullptr) {}

// The text table is left to Shutdown: at static destruction the memory
// controls it came from may already be gone.
CXxxSystem::~CXxxSystem() {
  for (int i = 0; i < 2; ++i) {
    if (sectionInitialised[i]) DeleteCriticalSection(&sections[i]);
    sectionInitialised[i] = false;
  }
}

// Clearing kInitialised lets XxxInitSystem run again, while kExitHookRegistered stays set so that
// the hook is not registered twice.
void CXxxSystem::Shutdown() {
  flags &= ~kInitialised;
  SetEnvironmentVariableA(XXX_PRIVATE_ENVIRONMENT_NAME, "0x00000000");
  XxxFreeLocalizedText(*this);
  // Forced, so outstanding starts do not keep the thread alive. It comes before the sections and
  // the handle table go.
  XxxStopTimerThread(true);
  for (int i = 0; i < 2; ++i) {
    if (sectionInitialised[i]) DeleteCriticalSection(&sections[i]);
    // Tells the destructor, which runs later, not to delete the section a second time.
    sectionInitialised[i] = false;
  }
  XxxReleaseHandleTable(*this);
  log.TearDown();
}

DWORD XxxInitSystem(CXxxSystem** system, DWORD versionLow, DWORD versionHigh) {
  CXxxSystem& self = g_XxxSystem;
  // A wrong version and a repeated initialisation give the same code. versionLow must fit in 16
  // bits: 0xFFFF passes, 0x10000 is refused.
  if (versionHigh != XXX_LIBRARY_VERSION_HIGH || (versionLow & 0xFFFF0000u) != 0 ||
      (self.flags & CXxxSystem::kInitialised) != 0) {
    return SystemFail(XXX_E_ALREADYINIT);
  }
  XxxGatherSystemInfo(0);
  if (system != nullptr) {
    // In and out: a non-null instance becomes the current one, a null one receives the current
    // pointer. Sections, thread id and flags below still belong to the static instance.
    if (*system != nullptr) {
      g_pXxxSystem = *system;
    } else {
      *system = g_pXxxSystem;
    }
  }
  self.mainThreadId = GetCurrentThreadId();
  for (int i = 0; i < 2; ++i) {
    if (!self.sectionInitialised[i]) InitializeCriticalSection(&self.sections[i]);
    self.sectionInitialised[i] = true;
  }
  if (g_pXxxSystem == &self) {
    self.log.InitLock();
    // Plain allocations already throw 0x80048008 themselves; the handler
    // covers those the standard library still makes (the aligned forms).
    // The C library's malloc has no mode that calls it on failure here.
    std::set_new_handler(&XxxOutOfMemoryHandler);
  }
  if ((self.flags & CXxxSystem::kExitHookRegistered) == 0) {
    if (std::atexit(&ShutdownAtExit) != 0) return SystemFail(XXX_E_OUTOFMEMORY);
    self.flags |= CXxxSystem::kExitHookRegistered;
  }
  XxxSeedRandom();
  // Set last, so a failed hook registration leaves the system uninitialised and a later call can
  // try again.
  self.flags |= CXxxSystem::kInitialised;
  return 0;
}

CXxxString XxxGetLocalizedText(const CXxxString& key, const CXxxString& defaultText) {
  const CTextTable* table = g_pXxxSystem->localizedText;
  if (table == nullptr || g_pfnXxxLocalizedTextLookup == nullptr) return CXxxString();
  CXxxString text(g_pfnXxxLocalizedTextLookup(table, key.GetText(), defaultText.GetText()));
  // The braced form must go first; otherwise the second replacement would leave the braces around
  // the line break.
  text.ReplaceAll("{\\n}", 4, "\n", 1, 0, true);
  text.ReplaceAll("\\n", 2, "\n", 1, 0, true);
  return text;
}

CXxxString XxxGetLocalizedTextC(const char* key, const char* defaultText) {
  // An empty or missing default is the shared empty text.
  const CXxxString fallback =
      defaultText != nullptr && defaultText[0] != 0 ? CXxxString(defaultText) : CXxxString();
  return XxxGetLocalizedText(CXxxString(key != nullptr ? key : ""), fallback);
}

DWORD XxxGetMainThreadId() { return g_XxxSystem.mainThreadId; }

void XxxSeedRandom() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long long us = static_cast<unsigned long long>(now.tv_sec) * 1000000ull +
                                static_cast<unsigned long long>(now.tv_nsec) / 1000ull;
  // The seed is in milliseconds: 2 s and 345678901 ns give 2345678 us and seed 2345. Two calls
  // within the same millisecond start the same sequence.
  std::srand(static_cast<unsigned>(us / 1000ull));
}
