#include "core/errors/StackTrace.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Thread.h"

namespace {

std::atomic<bool> g_bExceptionStackLog{false};

constexpr int kMaxNameLength = 425;

// The folder of the program file, the symbol handler's search path.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length < MAX_PATH ? length : 0);
  const size_t slash = folder.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

HANDLE CurrentProcess() { return GetCurrentProcess(); }

}  // namespace

int XxxWalkStack(DWORD64* addresses, int maxCount, HANDLE thread, const CONTEXT* context) {
  if (addresses == nullptr || maxCount <= 0 || context == nullptr) return 0;
  (void)thread;
  int stored = 0;
  try {
    SymInitialize(CurrentProcess(), ProgramFolder().c_str(), TRUE);
    // The walk works on a copy of the context.
    CONTEXT copy = *context;
    stored = XxxWalkThreadStack(addresses, maxCount, &copy);
    // Frames without a return address end the walk.
    for (int i = 0; i < stored; ++i) {
      if (addresses[i] == 0) {
        stored = i;
        break;
      }
    }
  } catch (...) {
  }
  SymCleanup(CurrentProcess());
  return stored;
}

void XxxPrintStackTrace(const DWORD64* addresses, int count) {
  if (addresses == nullptr || count <= 0) return;
  try {
    SymInitialize(CurrentProcess(), ProgramFolder().c_str(), TRUE);
    SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
    XxxLog("-------------- Stack Trace Begin --------------");
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + kMaxNameLength];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    for (int i = 0; i < count; ++i) {
      const DWORD64 address = addresses[i];
      XxxLogNoNewline("%08llx: ", static_cast<unsigned long long>(address));
      // A return address points behind the call: its line is the one before.
      const DWORD64 lookUp = address > 0 ? address - 1 : address;
      std::memset(storage, 0, sizeof(storage));
      symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
      symbol->MaxNameLen = kMaxNameLength;
      DWORD64 displacement = 0;
      if (SymFromAddr(CurrentProcess(), lookUp, &displacement, symbol)) XxxLogNoNewline("%-30s  ", symbol->Name);
      IMAGEHLP_LINE64 line{};
      line.SizeOfStruct = sizeof(line);
      DWORD lineDisplacement = 0;
      if ((SymGetOptions() & SYMOPT_LOAD_LINES) != 0 &&
          SymGetLineFromAddr64(CurrentProcess(), lookUp, &lineDisplacement, &line)) {
        XxxLogNoNewline("Line: %4d File: %s", static_cast<int>(line.LineNumber), line.FileName);
      }
      XxxLog("%s", "");
    }
    XxxLog("--------------- Stack Trace End ---------------");
  } catch (...) {
  }
  SymCleanup(CurrentProcess());
}

void XxxLogStackTrace(HANDLE thread, const CONTEXT* context) {
  DWORD64 addresses[XXX_STACK_WALK_MAX];
  const int count = XxxWalkStack(addresses, XXX_STACK_WALK_MAX, thread, context);
  XxxPrintStackTrace(addresses, count);
}

__attribute__((noinline)) void XxxLogCurrentStack() {
  CONTEXT context;
  RtlCaptureContext(&context);
  // Start at the call: the caller's instruction, stack and frame pointers.
  auto* frame = static_cast<DWORD64*>(__builtin_frame_address(0));
  context.Rip = reinterpret_cast<DWORD64>(__builtin_return_address(0));
  context.Rbp = frame[0];
  context.Rsp = reinterpret_cast<DWORD64>(frame + 2);
  XxxLogStackTrace(GetCurrentThread(), &context);
}

int XxxLogExceptionStack(DWORD code, EXCEPTION_POINTERS* pointers) {
  XxxLog("Exception: 0x%8x", static_cast<unsigned>(code));
  if (pointers != nullptr && pointers->ContextRecord != nullptr) {
    XxxLogStackTrace(GetCurrentThread(), pointers->ContextRecord);
  }
  return 1;
}

void XxxEnableExceptionStackLog() {
  // A hardware fault ends the process on this system, so the access
  // violation travels in the form the program gives translated faults.
  try {
    throw CXxxCException(EXCEPTION_ACCESS_VIOLATION, nullptr);
  } catch (...) {
  }
  // Reading the debug information once now keeps the first real trace short.
  SymInitialize(CurrentProcess(), ProgramFolder().c_str(), TRUE);
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + kMaxNameLength] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = kMaxNameLength;
  SymFromAddr(CurrentProcess(), reinterpret_cast<DWORD64>(&XxxEnableExceptionStackLog), nullptr, symbol);
  SymCleanup(CurrentProcess());
  g_bExceptionStackLog = true;
}

bool XxxExceptionStackLogEnabled(DWORD code) { return g_bExceptionStackLog && code != EXCEPTION_BREAKPOINT; }
