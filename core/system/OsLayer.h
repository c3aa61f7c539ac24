// The core's thin layer over the operating system: synchronisation objects
// addressed by small indices into the system object's handle table, the
// microsecond clock, thin wrappers with the platform's meaning, module
// information and the clipboard. Failing calls set their code as the
// thread's last error.
#pragma once

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Types.h"

using XxxResult = LONG;

// Codes of this layer.
inline constexpr DWORD XXX_E_INVALIDARG = 0x80048002u;   // invalid argument or handle index
inline constexpr DWORD XXX_E_NOTAVAILABLE = 0x80048003u;
inline constexpr DWORD XXX_E_MOREDATA = 0x80048004u;

// Kinds of handle-table entries.
inline constexpr DWORD XXX_HANDLE_FREE = 0;
inline constexpr DWORD XXX_HANDLE_CRITICALSECTION = 1;
inline constexpr DWORD XXX_HANDLE_SEMAPHORE = 2;
inline constexpr DWORD XXX_HANDLE_MUTEX = 3;
inline constexpr DWORD XXX_HANDLE_EVENT = 4;
// The table grows by this many entries at a time.
inline constexpr DWORD XXX_HANDLE_GROW = 64;

// Each creation returns the index of the new object, or 0 with the code as
// last error when the table cannot grow or the object cannot be made.
DWORD XxxCreateCriticalSection();
DWORD XxxCreateSemaphore(LONG initial, LONG maximum);
DWORD XxxCreateMutex(bool initialOwner);
DWORD XxxCreateEvent(bool manualReset, bool initialState);
BOOL XxxCloseHandle(DWORD index);

// A critical section waited with timeout 0 is tried (258, WAIT_TIMEOUT, when
// another thread holds it); any other timeout enters it. Other objects wait
// as WaitForSingleObject. An invalid index gives 0xFFFFFFFF.
DWORD XxxWait(DWORD index, DWORD timeoutMs);
// Up to 64 indices; index 0 and free entries are skipped. Critical sections
// are entered (or tried) one by one, the others are waited as
// WaitForMultipleObjects, whose WAIT_OBJECT_0 + n names the n-th index of the
// caller's list. With nothing else to wait for the result is 0 or 258.
// 0xFFFFFFFF for no list, a count of 0 or above 64, or an index beyond the
// table.
DWORD XxxWaitMultiple(DWORD count, const DWORD* indices, bool waitAll, DWORD timeoutMs);
// Critical section: leave; semaphore: add count (> 0); mutex: release;
// event: count > 0 sets, < 0 resets, 0 does nothing.
BOOL XxxRelease(DWORD index, LONG count, LONG* previous);
BOOL XxxSetEvent(DWORD index);
BOOL XxxResetEvent(DWORD index);
BOOL XxxPulseEvent(DWORD index);
// The object behind an index: the CRITICAL_SECTION* or the platform HANDLE.
void* XxxGetHandle(DWORD index);
bool XxxIsEvent(DWORD index);
bool XxxIsHandle(DWORD index);
// The number of indices in use and the table's capacity.
DWORD XxxGetHandleCount();
DWORD XxxGetHandleCapacity();

// Locking of the core's shared state: the handle table and the memory
// controls take their locks while it is on.
void XxxSetThreadSafe(bool on);
bool XxxIsThreadSafe();

// Microseconds from the performance counter (GetTickCount() * 1000 without
// one), ms * 1000, and the low 32 bits of the counter's frequency (1000
// without one).
ULONGLONG XxxGetTimeUs();
inline ULONGLONG XxxMsToUs(DWORD ms) { return static_cast<ULONGLONG>(ms) * 1000u; }
DWORD XxxGetTimerFrequency();
// Test tooling: false makes the clock behave as on a machine without a
// performance counter.
void XxxUsePerformanceCounter(bool use);

// Thin wrappers.
DWORD XxxGetPriorityClass();
BOOL XxxSetPriorityClass(DWORD priorityClass);
int XxxGetThreadPriority(HANDLE thread);
BOOL XxxSetThreadPriority(HANDLE thread, int priority);
DWORD XxxGetEnvironmentVariable(const char* name, char* buffer, DWORD size);
BOOL XxxSetEnvironmentVariable(const char* name, const char* value);
void XxxSleep(DWORD ms);
HMODULE XxxGetModuleHandle(const char* name);
DWORD XxxGetModuleFileName(HMODULE module, char* buffer, DWORD size);
BOOL XxxTlsFree(DWORD index);
void* XxxTlsGetValue(DWORD index);
bool XxxTlsSetValue(DWORD index, void* value);
LONG XxxInterlockedIncrement(volatile LONG* target);
LONG XxxInterlockedDecrement(volatile LONG* target);
LONG XxxInterlockedExchange(volatile LONG* target, LONG value);
LONG XxxInterlockedExchangeAdd(volatile LONG* target, LONG value);
LONG XxxInterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
DWORD XxxGetCurrentDirectory(char* buffer, DWORD size);
// 0x48000, or the folded error of the start.
XxxResult XxxCreateProcess(const char* application, char* commandLine, DWORD creationFlags, void* environment,
                           const char* directory, PROCESS_INFORMATION* processInfo);

// Module information from the image in memory.
HMODULE XxxGetModuleOfAddress(const void* address);
bool XxxIsDllModule(HMODULE module);
// The link time as local calendar time; false for an unknown module.
bool XxxGetModuleLinkTime(HMODULE module, SYSTEMTIME* systemTime);
DWORD XxxGetModuleCodeSize(HMODULE module);
DWORD XxxGetModuleInitializedDataSize(HMODULE module);
DWORD XxxGetModuleUninitializedDataSize(HMODULE module);

// Desktop.
int XxxGetDisplayBitsPerPixel();
// The CF_TEXT of the clipboard; empty when there is none or the clipboard
// cannot be opened.
CXxxString XxxGetClipboardText(HWND window);
// Puts a copy of text as CF_TEXT; an empty text does nothing. False when the
// clipboard cannot be opened or the copy cannot be made.
bool XxxSetClipboardText(const char* text, HWND window);

class CXxxSystem;
// Releases every object left in the system object's table and frees it
// (shutdown).
void XxxReleaseHandleTable(CXxxSystem& system);
