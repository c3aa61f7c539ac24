// The system object: the process-wide state of the core library, prepared
// by XxxInitSystem at start-up and undone by Shutdown.
#pragma once

#include "core/errors/XxxLog.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Types.h"

inline constexpr DWORD XXX_LIBRARY_VERSION_LOW = 0x00000000u;
inline constexpr DWORD XXX_LIBRARY_VERSION_HIGH = 0x01000000u;
// The process environment variable that shutdown resets.
inline constexpr const char* XXX_PRIVATE_ENVIRONMENT_NAME = "Duskmere  -  XxxPrivate";

class CTextTable;

// One entry of the handle table: its kind (XXX_HANDLE_*) and the object.
struct SXxxHandleEntry {
  DWORD type;
  void* object;
};

class CXxxSystem {
 public:
  static constexpr DWORD kInitialised = 0x1;
  static constexpr DWORD kExitHookRegistered = 0x2;
  static constexpr DWORD kThreadSafe = 0x4;

  CXxxSystem();
  CXxxSystem(const CXxxSystem&) = delete;
  CXxxSystem& operator=(const CXxxSystem&) = delete;
  ~CXxxSystem();

  void Shutdown();
  bool IsLocking() const { return (flags & kThreadSafe) != 0; }

  DWORD structSize;
  DWORD version[2];
  DWORD flags;
  DWORD mainThreadId;
  CXxxLog* pLog;
  CRITICAL_SECTION sections[2];
  bool sectionInitialised[2];
  // The handle table of the synchronisation objects (index 0 is never used);
  // guarded by sections[0] of the static instance while locking is on.
  SXxxHandleEntry* handles;
  DWORD capacity;
  DWORD inUse;
  CXxxLog log;
  // The user-visible texts of core code, looked up by key; null until
  // XxxLoadLocalizedText (files/LocalizedText.h) succeeds.
  CTextTable* localizedText;
};

// The system object in use; the static instance unless a program hands in
// its own.
extern CXxxSystem* g_pXxxSystem;
CXxxSystem& XxxStaticSystem();

// 0, or 0x80048003 for a wrong version or a second call, or 0x80048008 when
// the exit hook cannot be registered. Failures are also the last error.
DWORD XxxInitSystem(CXxxSystem** system, DWORD versionLow, DWORD versionHigh);
DWORD XxxGetMainThreadId();
void XxxSeedRandom();
// The table of localized texts is read by the files layer: its loader
// (XxxLoadLocalizedText, files/LocalizedText.h) installs these two with the
// table. The look-up gives the text of a key or the default; the free hook
// releases a table. Null until a table has been loaded.
using PFN_XXXLOCALIZEDTEXTLOOKUP = const char* (*)(const CTextTable* table, const char* key, const char* defaultText);
using PFN_XXXLOCALIZEDTEXTFREE = void (*)(CTextTable* table);
extern PFN_XXXLOCALIZEDTEXTLOOKUP g_pfnXxxLocalizedTextLookup;
extern PFN_XXXLOCALIZEDTEXTFREE g_pfnXxxLocalizedTextFree;
// Takes the system's table of localized texts away and frees it.
void XxxFreeLocalizedText(CXxxSystem& system);
// The text of a key, or defaultText when the table lacks the key; the empty
// text while no table is loaded. "{\n}" and "\n" in a text become line feeds.
CXxxString XxxGetLocalizedText(const CXxxString& key, const CXxxString& defaultText);
CXxxString XxxGetLocalizedTextC(const char* key, const char* defaultText);
