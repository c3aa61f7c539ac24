/*
 * Turns fatal signals into Win32 exception codes and ends the process with one line on standard
 * error. XxxInstallHardwareFaultHandler gives the calling thread, and later threads through a
 * start hook, a separate signal stack and registers OnFaultSignal. That handler works out the code
 * and, when a report handler is set, arms a SIGALRM watchdog and calls it. Whether the report
 * returns, overruns its time or was never set, control ends in XxxEndOnFault. The state that
 * signal handlers read is atomic, and text goes out through write alone, because the signal may
 * have interrupted code that holds a lock.
 */
#include "core/errors/HardwareFault.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/win32/Win32Thread.h"

namespace {

std::atomic<PFNXXXFATALFAULTHANDLER> g_pfnFatalFault{nullptr};

// The fault being reported, for the watchdog that ends a report that hangs.
std::atomic<DWORD> g_uReportedCode{0};
std::atomic<int> g_iReportedSignal{0};
std::atomic<unsigned> g_uReportSeconds{60};

constexpr int kFaultSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};

// The paths that end the process from a signal are left uninstrumented:
// AddressSanitizer readies the stack for every call that does not return,
// and that allocates, which hangs when the signal came inside malloc.
#define XXX_FAULT_PATH __attribute__((no_sanitize("address")))

// A fault this close to the stack pointer is taken as running off the stack.
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// The signal stack of one thread, freed when the thread ends.
struct SFaultStack {
  void* memory = nullptr;
  std::size_t size = 0;
  // The stack is taken out of use before its memory is unmapped; in the other order a signal in
  // between would run on an unmapped page. A null memory means this thread never got a stack here,
  // so there is nothing to undo.
  ~SFaultStack() {
    if (memory == nullptr) return;
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    munmap(memory, size);
  }
};
thread_local SFaultStack t_faultStack;

// Loops because write may accept only part of the text.
void WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void WriteText(const char* text) { WriteAll(text, std::strlen(text)); }

// Takes the highest four bits first, by shifts of 28, 24 and so on to 0, so 0xC0000005 keeps its
// leading C and small values keep their zeros. The array has no terminator and is written by its
// size.
void WriteHex(DWORD value) {
  char digits[10] = {'0', 'x'};
  for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
  WriteAll(digits, sizeof(digits));
}

// Fills the array from its end, lowest digit first: -11 stores 1, 1, then the sign, and the last
// three bytes are written. Negating as unsigned keeps the smallest int defined, and 12 bytes hold
// its ten digits and sign.
void WriteDecimal(int value) {
  char digits[12];
  int length = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[sizeof(digits) - 1 - length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[sizeof(digits) - 1 - length++] = '-';
  WriteAll(digits + sizeof(digits) - length, static_cast<std::size_t>(length));
}

// With a null result XxxExceptionCodeFromSignal cannot recognise a stack overflow and reports an
// access violation.
const void* StackPointerOf(void* context) {
#if defined(__x86_64__)
  if (context != nullptr) {
    return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
  }
#endif
  return nullptr;
}

// A report that has not ended the process in time (it waits on a lock the
// faulting code held, say) is cut short: the process ends all the same.
XXX_FAULT_PATH void OnReportOverdue(int) {
  WriteText("The fault report did not finish in time\n");
  XxxEndOnFault(g_uReportedCode.load(), g_iReportedSignal.load());
}

// The code and signal are stored before the alarm starts, since OnReportOverdue has no other way
// to learn them. The alarm is set only once its handler is in place: the default action of SIGALRM
// would end the process without the closing line.
void ArmReportWatchdog(DWORD code, int signal) {
  g_uReportedCode.store(code);
  g_iReportedSignal.store(signal);
  struct sigaction action {};
  action.sa_handler = OnReportOverdue;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGALRM, &action, nullptr) == 0) alarm(g_uReportSeconds.load());
}

XXX_FAULT_PATH void OnFaultSignal(int signal, siginfo_t* info, void* context) {
  int signalCode = info != nullptr ? info->si_code : 0;
  const void* address = info != nullptr ? info->si_addr : nullptr;
  DWORD code = XxxExceptionCodeFromSignal(signal, signalCode, address, StackPointerOf(context));
  if (PFNXXXFATALFAULTHANDLER handler = g_pfnFatalFault.load()) {
    ArmReportWatchdog(code, signal);
    handler(code, signal, info, context);
  }
  XxxEndOnFault(code, signal);
}

}  // namespace

DWORD XxxExceptionCodeFromSignal(int signal, int signalCode, const void* faultAddress, const void* stackPointer) {
  switch (signal) {
    case SIGSEGV: {
      auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
      auto sp = reinterpret_cast<std::uintptr_t>(stackPointer);
      // The distance counts on both sides of the stack pointer. With the pointer at 0x20000, a
      // fault at 0x1FFF8 is 8 bytes away and counts as an overflow, while one at 0x40000 is
      // 0x20000 away and is an access violation. A null address is excluded, so a null dereference
      // stays an access violation.
      bool nearStack = sp != 0 && address != 0 &&
                       (address > sp ? address - sp : sp - address) < kStackOverflowReach;
      return nearStack ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        case FPE_FLTINV:
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGILL:
      return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                   : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGBUS: return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGABRT: return EXCEPTION_FATAL_APP_EXIT;
    default: return EXCEPTION_NONCONTINUABLE_EXCEPTION;
  }
}

void XxxSetFatalFaultHandler(PFNXXXFATALFAULTHANDLER handler) { g_pfnFatalFault.store(handler); }

// Zero becomes 1 because alarm(0) would cancel the alarm instead of setting one.
void XxxSetFaultReportSeconds(unsigned seconds) { g_uReportSeconds.store(seconds > 0 ? seconds : 1); }

XXX_FAULT_PATH void XxxEndOnFault(DWORD code, int signal) {
  WriteText("Fatal hardware fault ");
  WriteHex(code);
  const char* name = XxxExceptionCodeName(code);
  if (name == nullptr) name = XxxStatusCodeText(code);
  if (name != nullptr) {
    WriteText(" (");
    WriteText(name);
    WriteText(")");
  }
  WriteText(", signal ");
  WriteDecimal(signal);
  WriteText("\n");
  // Unlike exit, _exit runs no atexit handlers or static destructors, which could wait on locks or
  // use data that the fault left half changed.
  _exit(XXX_FAULT_EXIT_STATUS);
}

void XxxPrepareFaultStack() {
  // A thread that already has its stack keeps it, so repeated calls are harmless. After a failure
  // memory is still null, and a later call tries again.
  if (t_faultStack.memory != nullptr) return;
  // The fault report walks this thread's stack inside its bounds.
  XxxRememberThreadStack();
  // The larger of 64 KiB and four times SIGSTKSZ: with a SIGSTKSZ of 8192 the product is 32768, so
  // 64 KiB stays.
  std::size_t size = 64 * 1024;
  if (static_cast<std::size_t>(SIGSTKSZ) * 4 > size) size = static_cast<std::size_t>(SIGSTKSZ) * 4;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, size);
    return;
  }
  // Recorded only after sigaltstack has accepted the memory, so the destructor never releases a
  // stack that was not in use.
  t_faultStack.memory = memory;
  t_faultStack.size = size;
}

bool XxxInstallHardwareFaultHandler() {
  XxxPrepareFaultStack();
  XxxSetThreadStartHook(XxxPrepareFaultStack);
  struct sigaction action {};
  action.sa_sigaction = OnFaultSignal;
  // SA_ONSTACK makes a stack overflow reportable, as the overflowed stack has no room for the
  // handler. SA_SIGINFO supplies the si_code, address and context that the mapping needs.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool all = true;
  // sigaction stands left of the && so that the remaining signals are still installed after one
  // has failed.
  for (int signal : kFaultSignals) all = sigaction(signal, &action, nullptr) == 0 && all;
  return all;
}
