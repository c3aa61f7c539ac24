// The remaining process services the core wraps: thread-local slots,
// interlocked arithmetic, the process priority class, the current folder,
// starting programs, loaded modules with their image headers, and FILETIME
// conversions.
#pragma once

#include "platform/win32/Win32Types.h"

struct SECURITY_ATTRIBUTES;

// Thread-local slots.
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// Interlocked arithmetic on 32-bit values; each returns what the platform
// call returns (the new value for increment and decrement, the old one for
// the others).
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// The process priority class. The class is kept and reported back; it does
// not change scheduling.
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x40u;
inline constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000u;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20u;
inline constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000u;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x80u;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100u;
// The pseudo handle of the running process.
HANDLE GetCurrentProcess();
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);

// The current folder as a Linux path. Returns the length without the
// terminator, or, when the buffer is too small, the size needed with it.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts a program: application (or, when null, the first word of
// commandLine) with the words of commandLine as its arguments (double quotes
// group words). environment: null for the caller's, else "NAME=value" texts
// each with a terminator and one more terminator at the end. directory: null
// for the caller's. hProcess is waitable and becomes signalled when the
// program ends; hThread is null. FALSE with the last error when the program
// cannot be started.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR directory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInfo);
// The exit code of a started program, STILL_ACTIVE while it runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

// Loaded modules. A module handle is the address at which the module's image
// begins; null names the program itself. Names compare without regard to
// case, with or without the folder.
HMODULE GetModuleHandleA(LPCSTR name);

struct MEMORY_BASIC_INFORMATION {
  LPVOID BaseAddress;
  LPVOID AllocationBase;
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
// Fills AllocationBase with the module whose image holds address (null when
// no module does). Returns the size of the structure written, 0 on failure.
SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T size);

// The image headers of a module, in the fields the core reads. Built from the
// module's program headers: the code size is what the executable segments
// hold in the file, initialised data what the other segments hold, and
// uninitialised data what the writable segments add in memory; the time stamp
// is the module file's last change (seconds since 1970).
inline constexpr WORD IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002u;
inline constexpr WORD IMAGE_FILE_DLL = 0x2000u;
struct IMAGE_FILE_HEADER {
  WORD Machine;
  WORD NumberOfSections;
  DWORD TimeDateStamp;
  DWORD PointerToSymbolTable;
  DWORD NumberOfSymbols;
  WORD SizeOfOptionalHeader;
  WORD Characteristics;
};
struct IMAGE_OPTIONAL_HEADER {
  WORD Magic;
  BYTE MajorLinkerVersion;
  BYTE MinorLinkerVersion;
  DWORD SizeOfCode;
  DWORD SizeOfInitializedData;
  DWORD SizeOfUninitializedData;
};
struct IMAGE_NT_HEADERS {
  DWORD Signature;
  IMAGE_FILE_HEADER FileHeader;
  IMAGE_OPTIONAL_HEADER OptionalHeader;
};
// The headers of the module at base; null with ERROR_INVALID_PARAMETER when
// no module begins there. The headers stay valid for the rest of the run.
const IMAGE_NT_HEADERS* ImageNtHeader(HMODULE base);

// FILETIME (100-ns units since 1601, UTC) to local time and to a calendar
// date; FALSE with ERROR_INVALID_PARAMETER for a null argument or a date the
// calendar cannot hold.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* systemTime);
