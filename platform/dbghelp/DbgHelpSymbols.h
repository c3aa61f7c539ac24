// Symbols, source lines and stack walks of the running program. Names and
// lines come from the program's own debug information (DWARF, read with the
// compiler's libbacktrace); C++ names are demangled on request, without
// allocating. The symbol handler is process-wide and not reentrant, as the callers expect.
#pragma once

#include "platform/win32/Win32Types.h"

// The processor state of one thread (x86_64 registers).
struct CONTEXT {
  DWORD ContextFlags;
  DWORD EFlags;
  WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
  DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
  DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
  DWORD64 Rip;
};

inline constexpr DWORD CONTEXT_CONTROL = 0x1;
inline constexpr DWORD CONTEXT_INTEGER = 0x2;
inline constexpr DWORD CONTEXT_SEGMENTS = 0x4;
inline constexpr DWORD CONTEXT_FULL = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

// Fills context with the registers of the caller at the point of the call:
// Rip is the return address, Rsp and Rbp the caller's stack and frame
// pointers. The general registers are those at the call.
void RtlCaptureContext(CONTEXT* context);

// Turns the ucontext_t of a signal handler into a CONTEXT. Async-signal-safe.
void XxxContextFromSignal(const void* signalContext, CONTEXT* context);

// Symbol options.
inline constexpr DWORD SYMOPT_CASE_INSENSITIVE = 0x1;
inline constexpr DWORD SYMOPT_UNDNAME = 0x2;
inline constexpr DWORD SYMOPT_DEFERRED_LOADS = 0x4;
inline constexpr DWORD SYMOPT_LOAD_LINES = 0x10;
inline constexpr DWORD SYMOPT_FAIL_CRITICAL_ERRORS = 0x200;

// A symbol record; the caller allocates MaxNameLen characters for Name.
struct SYMBOL_INFO {
  ULONG SizeOfStruct;
  ULONG TypeIndex;
  DWORD64 Reserved[2];
  ULONG Index;
  ULONG Size;
  DWORD64 ModBase;
  ULONG Flags;
  DWORD64 Value;
  DWORD64 Address;
  ULONG Register;
  ULONG Scope;
  ULONG Tag;
  ULONG NameLen;
  ULONG MaxNameLen;
  CHAR Name[1];
};

struct IMAGEHLP_LINE64 {
  DWORD SizeOfStruct;
  void* Key;
  DWORD LineNumber;
  const char* FileName;  // valid for the life of the process
  DWORD64 Address;
};

// The symbol handler: initialised once per process; the search path is kept
// for the record (the program's debug information is found from its own file).
BOOL SymInitialize(HANDLE process, LPCSTR searchPath, BOOL invadeProcess);
BOOL SymCleanup(HANDLE process);
DWORD SymSetOptions(DWORD options);
DWORD SymGetOptions();
// The function that holds address: its name (demangled with SYMOPT_UNDNAME,
// cut to MaxNameLen - 1 characters), start and the displacement of address
// from it. FALSE with XXX_ERROR_SYMBOL_NOT_FOUND when the address has no symbol,
// ERROR_INVALID_PARAMETER for a null or too small record, ERROR_INVALID_HANDLE
// before SymInitialize.
BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol);
// The source line of address; FALSE with XXX_ERROR_SYMBOL_NOT_FOUND when it has none.
BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line);

// The error of a look-up that finds no symbol or line (ERROR_NOT_FOUND).
inline constexpr DWORD XXX_ERROR_SYMBOL_NOT_FOUND = 1168;

inline constexpr DWORD UNDNAME_COMPLETE = 0x0;
inline constexpr DWORD UNDNAME_NAME_ONLY = 0x1000;
// Demangles a C++ name into output (size characters with the terminator);
// with UNDNAME_NAME_ONLY the parameter list is left out. A name that is not
// mangled is copied as it stands. Returns the length written, 0 on failure.
DWORD UnDecorateSymbolName(LPCSTR name, LPSTR output, DWORD size, DWORD flags);

// Walks the calling thread's stack from context (null: from the caller of
// this function) and stores up to maxCount return addresses, the context's
// own instruction pointer first. Frames above the context are found through
// the unwind tables when the context belongs to a frame on the calling
// thread's stack (a fault's context inside its signal handler, or one taken
// by a function that is still running), else by the frame-pointer chain
// inside the thread's stack bounds. Allocates nothing once the thread's
// stack is remembered, so that a signal handler may call it.
int XxxWalkThreadStack(DWORD64* addresses, int maxCount, const CONTEXT* context);
// Remembers the calling thread's stack bounds for later walks (each thread
// that may fault calls it once).
void XxxRememberThreadStack();

// The module that holds address: its file path and load bias (the value to
// subtract from an address to get the image's virtual address). False for
// an address outside every module.
bool XxxModuleOfAddress(DWORD64 address, char* path, size_t pathSize, DWORD64* loadBias);
