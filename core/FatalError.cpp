#include "core/FatalError.h"

#include <execinfo.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/ErrorMessages.h"
#include "core/HardwareFault.h"
#include "core/XxxLog.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

std::atomic<BYTE> g_bInFatalHandler{0};
CXxxFatalExceptionListener* g_listeners[XXX_FATAL_LISTENER_MAX] = {};
int g_nListeners = 0;

// Async-signal-safe output for the fault report.
void Put(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void PutHex(unsigned long long value, int digits) {
  char text[17];
  for (int i = 0; i < digits; ++i) text[i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 0xF];
  text[digits] = '\0';
  Put(text);
}

}  // namespace

bool XxxAddFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  if (listener == nullptr || g_nListeners == XXX_FATAL_LISTENER_MAX) return false;
  g_listeners[g_nListeners++] = listener;
  return true;
}

void XxxRemoveFatalExceptionListener(CXxxFatalExceptionListener* listener) {
  for (int i = 0; i < g_nListeners; ++i) {
    if (g_listeners[i] != listener) continue;
    for (int j = i + 1; j < g_nListeners; ++j) g_listeners[j - 1] = g_listeners[j];
    g_listeners[--g_nListeners] = nullptr;
    return;
  }
}

void XxxFatalExceptionCallbacks(CXxxCException& exception) {
  for (int i = 0; i < g_nListeners; ++i) {
    try {
      g_listeners[i]->OnFatalException(exception);
    } catch (CXxxCException& e) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler: an exception occured in the signal (code: %#08x)",
             static_cast<unsigned>(e.code));
    } catch (...) {
      XxxLog("ERROR: CXxxCException::FatalExceptionHandler: an exception occured in the signal (code: %#08x)",
             static_cast<unsigned>(XXX_E_FAIL));
    }
  }
}

BYTE XxxInFatalHandler() { return g_bInFatalHandler.load(); }

bool XxxFatalExceptionReport(CXxxCException& exception) {
  g_bInFatalHandler = 1;
  char message[256];
  int length = 0;
  try {
    length = exception.FormatFatalMessage(message, sizeof(message));
  } catch (CXxxCException&) {
    length = 0;
  }
  if (length <= 0) {
    g_bInFatalHandler = 0;
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler: failed to get fatal exception message");
    return true;
  }
  try {
    XxxLog("%s", "");
    XxxLog("%s", message);
  } catch (CXxxCException& e) {
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
           static_cast<unsigned>(e.code));
  }
  XxxFatalExceptionCallbacks(exception);
  try {
    XxxFlushLog();
    if (exception.code != XXX_E_NOMESSAGEBOX && exception.FormatFatalMessage(message, sizeof(message)) > 0) {
      // The message carries texts from outside: it is shown as it stands.
      MessageBoxA(nullptr, message, nullptr, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    }
  } catch (CXxxCException& e) {
    XxxLog("ERROR: CXxxCException::FatalExceptionHandler caused an exception (code: %#08x)",
           static_cast<unsigned>(e.code));
  }
  g_bInFatalHandler = 0;
  return false;
}

void XxxFatalFaultReport(DWORD code, int signal, siginfo_t* info, void* context) {
  g_bInFatalHandler = 1;
  Put("\n\nFatal exception in ");
  Put(XxxProgramFileName());
  Put(": 0x");
  PutHex(code, 8);
  Put(": ");
  const char* name = XxxExceptionCodeName(code);
  Put(name != nullptr ? name : "Unknown error");
  Put("\n\r\nAddress           Function\n");
  // backtrace() was called once at installation, so it loads nothing here.
  void* frames[XXX_FATAL_MAX_FRAMES + 4];
  int count = backtrace(frames, XXX_FATAL_MAX_FRAMES + 4);
  int skip = 0;
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  const greg_t* r = uc != nullptr ? uc->uc_mcontext.gregs : nullptr;
  // Frames before the faulting instruction belong to the signal handler.
  if (r != nullptr) {
    for (int i = 0; i < count; ++i) {
      if (reinterpret_cast<greg_t>(frames[i]) == r[REG_RIP]) {
        skip = i;
        break;
      }
    }
  }
#endif
  for (int i = skip, shown = 0; i < count && shown < XXX_FATAL_MAX_FRAMES; ++i, ++shown) {
    PutHex(reinterpret_cast<unsigned long long>(frames[i]), 16);
    Put("\n");
  }
#if defined(__x86_64__)
  if (r != nullptr) {
    struct SReg {
      const char* label;
      int index;
    };
    static const SReg kLines[][5] = {
        {{"rax: ", REG_RAX}, {"  rbx: ", REG_RBX}, {"  rcx: ", REG_RCX}, {"  rdx: ", REG_RDX}, {"  flags: ", REG_EFL}},
        {{"rsi: ", REG_RSI}, {"  rdi: ", REG_RDI}, {"  rbp: ", REG_RBP}, {"  rsp: ", REG_RSP}, {"  rip: ", REG_RIP}},
        {{"r8 : ", REG_R8}, {"  r9 : ", REG_R9}, {"  r10: ", REG_R10}, {"  r11: ", REG_R11}, {"  r12: ", REG_R12}},
        {{"r13: ", REG_R13}, {"  r14: ", REG_R14}, {"  r15: ", REG_R15}, {"  csgsfs: ", REG_CSGSFS}, {nullptr, 0}},
    };
    Put("\r\n");
    for (const auto& line : kLines) {
      for (const SReg& reg : line) {
        if (reg.label == nullptr) break;
        Put(reg.label);
        PutHex(static_cast<unsigned long long>(r[reg.index]), 16);
      }
      Put("\n");
    }
    Put("\r\n\n");
  }
#endif
  (void)signal;
  (void)info;
}

void XxxInstallFatalReport() {
  void* warmUp[2];
  backtrace(warmUp, 2);
  g_pfnXxxFatalExceptionHandler = [](CXxxCException& exception) { XxxFatalExceptionReport(exception); };
  XxxSetFatalFaultHandler(XxxFatalFaultReport);
}
