#include "core/system/OsLayer.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "core/system/CoreLocking.h"
#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Environment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

std::atomic<bool> g_bUseCounter{true};

// Holds the handle table's lock for its scope while locking is on.
class CHandleTableLock {
 public:
  CHandleTableLock() : m_pSection(nullptr) {
    CXxxSystem& owner = XxxStaticSystem();
    if (g_pXxxSystem->IsLocking() && owner.sectionInitialised[0]) {
      m_pSection = &owner.sections[0];
      EnterCriticalSection(m_pSection);
    }
  }
  ~CHandleTableLock() {
    if (m_pSection != nullptr) LeaveCriticalSection(m_pSection);
  }
  CHandleTableLock(const CHandleTableLock&) = delete;
  CHandleTableLock& operator=(const CHandleTableLock&) = delete;

 private:
  CRITICAL_SECTION* m_pSection;
};

template <class T>
T Fail(DWORD code, T result) {
  SetLastError(code);
  return result;
}

// The entry of index, or false (with 0x80048002) for index 0, one beyond the
// table or a free entry.
bool FindEntry(DWORD index, SXxxHandleEntry* entry) {
  CHandleTableLock guard;
  CXxxSystem& system = *g_pXxxSystem;
  if (index == 0 || index >= system.capacity || system.handles[index].type == XXX_HANDLE_FREE) {
    SetLastError(XXX_E_INVALIDARG);
    return false;
  }
  *entry = system.handles[index];
  return true;
}

bool FindEntryOf(DWORD index, DWORD type, SXxxHandleEntry* entry) {
  if (!FindEntry(index, entry)) return false;
  if (entry->type != type) {
    SetLastError(XXX_E_INVALIDARG);
    return false;
  }
  return true;
}

void DestroyObject(const SXxxHandleEntry& entry) {
  if (entry.type == XXX_HANDLE_CRITICALSECTION) {
    auto* section = static_cast<CRITICAL_SECTION*>(entry.object);
    DeleteCriticalSection(section);
    GlobalFree(section);
  } else if (entry.type != XXX_HANDLE_FREE) {
    CloseHandle(static_cast<HANDLE>(entry.object));
  }
}

// Puts a made object into the first free entry, growing the table by 64
// entries when it is full. 0 (the object destroyed) when it cannot grow.
DWORD AddEntry(DWORD type, void* object) {
  CHandleTableLock guard;
  CXxxSystem& system = *g_pXxxSystem;
  if (system.inUse + 1 >= system.capacity) {
    const DWORD grown = system.capacity + XXX_HANDLE_GROW;
    auto* table = static_cast<SXxxHandleEntry*>(GlobalAlloc(GPTR, sizeof(SXxxHandleEntry) * grown));
    if (table == nullptr) {
      DestroyObject({type, object});
      return Fail(XXX_E_OUTOFMEMORY, 0u);
    }
    if (system.handles != nullptr) {
      std::memcpy(table, system.handles, sizeof(SXxxHandleEntry) * system.capacity);
      GlobalFree(system.handles);
    }
    system.handles = table;
    system.capacity = grown;
  }
  DWORD index = 1;
  while (system.handles[index].type != XXX_HANDLE_FREE) ++index;
  system.handles[index] = {type, object};
  ++system.inUse;
  return index;
}

DWORD AddHandle(DWORD type, HANDLE handle) {
  if (handle == nullptr) {
    XxxResultFromWin32(GetLastError());
    return 0;
  }
  return AddEntry(type, handle);
}

void LeaveSections(const std::vector<CRITICAL_SECTION*>& sections) {
  for (CRITICAL_SECTION* section : sections) LeaveCriticalSection(section);
}

}  // namespace

DWORD XxxCreateCriticalSection() {
  auto* section = static_cast<CRITICAL_SECTION*>(GlobalAlloc(GPTR, sizeof(CRITICAL_SECTION)));
  if (section == nullptr) return Fail(XXX_E_OUTOFMEMORY, 0u);
  InitializeCriticalSection(section);
  return AddEntry(XXX_HANDLE_CRITICALSECTION, section);
}

DWORD XxxCreateSemaphore(LONG initial, LONG maximum) {
  return AddHandle(XXX_HANDLE_SEMAPHORE, CreateSemaphoreA(nullptr, initial, maximum, nullptr));
}

DWORD XxxCreateMutex(bool initialOwner) {
  return AddHandle(XXX_HANDLE_MUTEX, CreateMutexA(nullptr, initialOwner ? TRUE : FALSE, nullptr));
}

DWORD XxxCreateEvent(bool manualReset, bool initialState) {
  return AddHandle(XXX_HANDLE_EVENT, CreateEventA(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr));
}

BOOL XxxCloseHandle(DWORD index) {
  SXxxHandleEntry entry{};
  {
    CHandleTableLock guard;
    CXxxSystem& system = *g_pXxxSystem;
    if (index == 0 || index >= system.capacity || system.handles[index].type == XXX_HANDLE_FREE) {
      return Fail(XXX_E_INVALIDARG, FALSE);
    }
    entry = system.handles[index];
    system.handles[index] = {XXX_HANDLE_FREE, nullptr};
    --system.inUse;
  }
  DestroyObject(entry);
  return TRUE;
}

DWORD XxxWait(DWORD index, DWORD timeoutMs) {
  SXxxHandleEntry entry{};
  if (!FindEntry(index, &entry)) return WAIT_FAILED;
  if (entry.type == XXX_HANDLE_CRITICALSECTION) {
    auto* section = static_cast<CRITICAL_SECTION*>(entry.object);
    if (timeoutMs == 0) return TryEnterCriticalSection(section) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    EnterCriticalSection(section);
    return WAIT_OBJECT_0;
  }
  const DWORD result = WaitForSingleObject(static_cast<HANDLE>(entry.object), timeoutMs);
  if (result == WAIT_FAILED) XxxResultFromWin32(GetLastError());
  return result;
}

DWORD XxxWaitMultiple(DWORD count, const DWORD* indices, bool waitAll, DWORD timeoutMs) {
  if (indices == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS) return Fail(XXX_E_INVALIDARG, WAIT_FAILED);
  std::vector<CRITICAL_SECTION*> sections;
  std::vector<HANDLE> handles;
  std::vector<DWORD> positions;
  {
    CHandleTableLock guard;
    CXxxSystem& system = *g_pXxxSystem;
    for (DWORD i = 0; i < count; ++i) {
      const DWORD index = indices[i];
      if (index == 0) continue;
      if (index >= system.capacity) return Fail(XXX_E_INVALIDARG, WAIT_FAILED);
      const SXxxHandleEntry& entry = system.handles[index];
      if (entry.type == XXX_HANDLE_FREE) continue;
      if (entry.type == XXX_HANDLE_CRITICALSECTION) {
        sections.push_back(static_cast<CRITICAL_SECTION*>(entry.object));
      } else {
        handles.push_back(static_cast<HANDLE>(entry.object));
        positions.push_back(i);
      }
    }
  }
  std::vector<CRITICAL_SECTION*> entered;
  for (CRITICAL_SECTION* section : sections) {
    if (timeoutMs == 0) {
      if (!TryEnterCriticalSection(section)) {
        LeaveSections(entered);
        return WAIT_TIMEOUT;
      }
    } else {
      EnterCriticalSection(section);
    }
    entered.push_back(section);
  }
  if (handles.empty()) return WAIT_OBJECT_0;
  const DWORD n = static_cast<DWORD>(handles.size());
  const DWORD result = WaitForMultipleObjects(n, handles.data(), waitAll ? TRUE : FALSE, timeoutMs);
  if (result < WAIT_OBJECT_0 + n) return waitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + positions[result - WAIT_OBJECT_0];
  if (result >= WAIT_ABANDONED && result < WAIT_ABANDONED + n) {
    return waitAll ? WAIT_ABANDONED : WAIT_ABANDONED + positions[result - WAIT_ABANDONED];
  }
  // Nothing was taken: the sections entered for this wait are left again.
  LeaveSections(entered);
  if (result == WAIT_FAILED) XxxResultFromWin32(GetLastError());
  return result;
}

BOOL XxxRelease(DWORD index, LONG count, LONG* previous) {
  SXxxHandleEntry entry{};
  if (!FindEntry(index, &entry)) return FALSE;
  HANDLE handle = static_cast<HANDLE>(entry.object);
  BOOL done = TRUE;
  switch (entry.type) {
    case XXX_HANDLE_CRITICALSECTION: {
      auto* section = static_cast<CRITICAL_SECTION*>(entry.object);
      if (section->lRecursionCount <= 0 || section->dwOwningThread != GetCurrentThreadId()) {
        XxxResultFromWin32(ERROR_NOT_OWNER);
        return FALSE;
      }
      LeaveCriticalSection(section);
      return TRUE;
    }
    case XXX_HANDLE_SEMAPHORE:
      if (count <= 0) return Fail(XXX_E_INVALIDARG, FALSE);
      done = ReleaseSemaphore(handle, count, previous);
      break;
    case XXX_HANDLE_MUTEX:
      done = ReleaseMutex(handle);
      break;
    default:
      if (count > 0) done = SetEvent(handle);
      if (count < 0) done = ResetEvent(handle);
      break;
  }
  if (!done) XxxResultFromWin32(GetLastError());
  return done;
}

BOOL XxxSetEvent(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntryOf(index, XXX_HANDLE_EVENT, &entry) ? SetEvent(static_cast<HANDLE>(entry.object)) : FALSE;
}

BOOL XxxResetEvent(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntryOf(index, XXX_HANDLE_EVENT, &entry) ? ResetEvent(static_cast<HANDLE>(entry.object)) : FALSE;
}

BOOL XxxPulseEvent(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntryOf(index, XXX_HANDLE_EVENT, &entry) ? PulseEvent(static_cast<HANDLE>(entry.object)) : FALSE;
}

void* XxxGetHandle(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntry(index, &entry) ? entry.object : nullptr;
}

bool XxxIsEvent(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntryOf(index, XXX_HANDLE_EVENT, &entry);
}

bool XxxIsHandle(DWORD index) {
  SXxxHandleEntry entry{};
  return FindEntry(index, &entry);
}

DWORD XxxGetHandleCount() {
  CHandleTableLock guard;
  return g_pXxxSystem->inUse;
}

DWORD XxxGetHandleCapacity() {
  CHandleTableLock guard;
  return g_pXxxSystem->capacity;
}

void XxxReleaseHandleTable(CXxxSystem& system) {
  for (DWORD i = 1; i < system.capacity; ++i) DestroyObject(system.handles[i]);
  if (system.handles != nullptr) GlobalFree(system.handles);
  system.handles = nullptr;
  system.capacity = 0;
  system.inUse = 0;
}

void XxxSetThreadSafe(bool on) {
  if (on) {
    CXxxSystem& owner = XxxStaticSystem();
    // The table's lock must exist before other threads use the table, even
    // in a program that locks before its start-up.
    if (!owner.sectionInitialised[0]) {
      InitializeCriticalSection(&owner.sections[0]);
      owner.sectionInitialised[0] = true;
    }
    g_pXxxSystem->flags |= CXxxSystem::kThreadSafe;
  } else {
    g_pXxxSystem->flags &= ~CXxxSystem::kThreadSafe;
  }
  XxxSetCoreLocking(on);
}

bool XxxIsThreadSafe() { return g_pXxxSystem->IsLocking(); }

ULONGLONG XxxGetTimeUs() {
  LARGE_INTEGER frequency{}, counter{};
  if (!g_bUseCounter.load() || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
      !QueryPerformanceCounter(&counter)) {
    return static_cast<ULONGLONG>(GetTickCount()) * 1000u;
  }
  const unsigned __int128 scaled = static_cast<unsigned __int128>(static_cast<ULONGLONG>(counter.QuadPart)) * 1000000u;
  return static_cast<ULONGLONG>(scaled / static_cast<ULONGLONG>(frequency.QuadPart));
}

DWORD XxxGetTimerFrequency() {
  LARGE_INTEGER frequency{};
  if (!g_bUseCounter.load() || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return 1000;
  return static_cast<DWORD>(frequency.QuadPart);
}

void XxxUsePerformanceCounter(bool use) { g_bUseCounter.store(use); }

DWORD XxxGetPriorityClass() { return GetPriorityClass(GetCurrentProcess()); }
BOOL XxxSetPriorityClass(DWORD priorityClass) { return SetPriorityClass(GetCurrentProcess(), priorityClass); }
int XxxGetThreadPriority(HANDLE thread) { return GetThreadPriority(thread); }
BOOL XxxSetThreadPriority(HANDLE thread, int priority) { return SetThreadPriority(thread, priority); }
DWORD XxxGetEnvironmentVariable(const char* name, char* buffer, DWORD size) {
  return GetEnvironmentVariableA(name, buffer, size);
}
BOOL XxxSetEnvironmentVariable(const char* name, const char* value) { return SetEnvironmentVariableA(name, value); }
void XxxSleep(DWORD ms) { Sleep(ms); }
HMODULE XxxGetModuleHandle(const char* name) { return GetModuleHandleA(name); }
DWORD XxxGetModuleFileName(HMODULE module, char* buffer, DWORD size) {
  // The program's own image is named by null in the platform call.
  if (module != nullptr && module == GetModuleHandleA(nullptr)) module = nullptr;
  return GetModuleFileNameA(module, buffer, size);
}
BOOL XxxTlsFree(DWORD index) { return TlsFree(index); }
void* XxxTlsGetValue(DWORD index) { return TlsGetValue(index); }
bool XxxTlsSetValue(DWORD index, void* value) { return TlsSetValue(index, value) != FALSE; }
LONG XxxInterlockedIncrement(volatile LONG* target) { return InterlockedIncrement(target); }
LONG XxxInterlockedDecrement(volatile LONG* target) { return InterlockedDecrement(target); }
LONG XxxInterlockedExchange(volatile LONG* target, LONG value) { return InterlockedExchange(target, value); }
LONG XxxInterlockedExchangeAdd(volatile LONG* target, LONG value) { return InterlockedExchangeAdd(target, value); }
LONG XxxInterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  return InterlockedCompareExchange(target, exchange, comparand);
}
DWORD XxxGetCurrentDirectory(char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); }

XxxResult XxxCreateProcess(const char* application, char* commandLine, DWORD creationFlags, void* environment,
                           const char* directory, PROCESS_INFORMATION* processInfo) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  if (CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, creationFlags, environment, directory,
                     &startup, processInfo)) {
    return static_cast<XxxResult>(XXX_OK);
  }
  return static_cast<XxxResult>(XxxResultFromWin32(GetLastError()));
}

HMODULE XxxGetModuleOfAddress(const void* address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof(info)) == 0) return nullptr;
  return static_cast<HMODULE>(info.AllocationBase);
}

bool XxxIsDllModule(HMODULE module) {
  const IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  return headers != nullptr && (headers->FileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
}

bool XxxGetModuleLinkTime(HMODULE module, SYSTEMTIME* systemTime) {
  const IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  if (headers == nullptr || systemTime == nullptr) return false;
  const ULONGLONG utc = static_cast<ULONGLONG>(headers->FileHeader.TimeDateStamp) * 10000000ull + 116444736000000000ull;
  FILETIME fileTime = XxxQuadToFileTime(utc), local{};
  return FileTimeToLocalFileTime(&fileTime, &local) && FileTimeToSystemTime(&local, systemTime);
}

DWORD XxxGetModuleCodeSize(HMODULE module) {
  const IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  return headers != nullptr ? headers->OptionalHeader.SizeOfCode : 0;
}

DWORD XxxGetModuleInitializedDataSize(HMODULE module) {
  const IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  return headers != nullptr ? headers->OptionalHeader.SizeOfInitializedData : 0;
}

DWORD XxxGetModuleUninitializedDataSize(HMODULE module) {
  const IMAGE_NT_HEADERS* headers = ImageNtHeader(module);
  return headers != nullptr ? headers->OptionalHeader.SizeOfUninitializedData : 0;
}

int XxxGetDisplayBitsPerPixel() {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (dc == nullptr) return 0;
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  DeleteDC(dc);
  return bits;
}

CXxxString XxxGetClipboardText(HWND window) {
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(window)) return CXxxString();
  CXxxString text;
  if (const char* data = static_cast<const char*>(GetClipboardData(CF_TEXT))) text = CXxxString(data);
  CloseClipboard();
  return text;
}

bool XxxSetClipboardText(const char* text, HWND window) {
  if (text == nullptr || *text == '\0') return true;
  if (!OpenClipboard(window)) return false;
  EmptyClipboard();
  const size_t size = std::strlen(text) + 1;
  void* copy = GlobalAlloc(GMEM_FIXED, size);
  bool done = false;
  if (copy != nullptr) {
    std::memcpy(copy, text, size);
    done = SetClipboardData(CF_TEXT, copy) != nullptr;
    if (!done) GlobalFree(copy);
  }
  CloseClipboard();
  return done;
}
