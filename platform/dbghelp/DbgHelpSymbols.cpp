#include "platform/dbghelp/DbgHelpSymbols.h"

#include <backtrace.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win32/Win32Error.h"

// The allocation-free demangler of libiberty: it reports the name in pieces
// through a callback and keeps its work on the stack, so that the fatal
// report may call it from a signal handler.
extern "C" int cplus_demangle_v3_callback(const char* mangled, int options,
                                          void (*callback)(const char*, size_t, void*), void* opaque);

namespace {

constexpr int kDemangleParams = 1 << 0;  // with the parameter list
constexpr int kDemangleAnsi = 1 << 1;    // with const and volatile

struct SSymbolHandler {
  std::mutex lock;
  backtrace_state* state = nullptr;
  bool initialised = false;
  DWORD options = SYMOPT_UNDNAME;
};

SSymbolHandler& Handler() {
  static auto* handler = new SSymbolHandler;
  return *handler;
}

// Programs without debug information make libbacktrace report errors on
// every look-up; a look-up then simply finds nothing.
void IgnoreError(void*, const char*, int) {}

void CopySymbolText(char* target, size_t size, const char* source) {
  if (size == 0) return;
  size_t length = std::strlen(source);
  if (length >= size) length = size - 1;
  std::memcpy(target, source, length);
  target[length] = '\0';
}

// The innermost function and line that the debug information gives for pc.
struct SLineInfo {
  const char* function = nullptr;
  const char* file = nullptr;
  int line = 0;
  bool found = false;
};

int TakeInnermostLine(void* data, uintptr_t, const char* file, int line, const char* function) {
  auto* info = static_cast<SLineInfo*>(data);
  if (info->found || (file == nullptr && function == nullptr)) return 0;
  info->function = function;
  info->file = file;
  info->line = line;
  info->found = true;
  return 1;
}

struct SSymInfo {
  const char* name = nullptr;
  uintptr_t start = 0;
  uintptr_t size = 0;
};

void TakeSymbol(void* data, uintptr_t, const char* name, uintptr_t start, uintptr_t size) {
  auto* info = static_cast<SSymInfo*>(data);
  info->name = name;
  info->start = start;
  info->size = size;
}

backtrace_state* StateOrError() {
  SSymbolHandler& handler = Handler();
  if (!handler.initialised || handler.state == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handler.state;
}

// The calling thread's stack, once known: the fault handler reads it
// without asking the system (which allocates on the main thread).
thread_local uintptr_t t_stackLow = 0;
thread_local uintptr_t t_stackHigh = 0;

void StackBounds(uintptr_t* low, uintptr_t* high) {
  if (t_stackHigh != 0) {
    *low = t_stackLow;
    *high = t_stackHigh;
    return;
  }
  *low = 0;
  *high = 0;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
    *low = reinterpret_cast<uintptr_t>(base);
    *high = *low + size;
  }
  pthread_attr_destroy(&attributes);
}

// Follows saved frame pointers while they stay inside the stack and climb.
int WalkFramePointers(DWORD64* addresses, int count, int maxCount, uintptr_t framePointer) {
  uintptr_t low, high;
  StackBounds(&low, &high);
  while (count < maxCount) {
    if (framePointer % sizeof(uintptr_t) != 0 || framePointer < low || framePointer + 2 * sizeof(uintptr_t) > high) {
      break;
    }
    const auto* frame = reinterpret_cast<const uintptr_t*>(framePointer);
    const uintptr_t returnAddress = frame[1];
    const uintptr_t next = frame[0];
    if (returnAddress == 0) break;
    addresses[count++] = returnAddress;
    if (next <= framePointer) break;
    framePointer = next;
  }
  return count;
}

// One frame that the unwinder found: its instruction address and its stack
// pointer there (what the unwinder reports as the frame address while it
// visits a frame is the callee's, that is the caller's stack pointer at the
// call).
struct SUnwoundFrame {
  uintptr_t ip;
  uintptr_t sp;
};

struct SUnwindWalk {
  SUnwoundFrame* frames;
  int count;
  int capacity;
};

_Unwind_Reason_Code TakeUnwoundFrame(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<SUnwindWalk*>(data);
  if (walk->count == walk->capacity) return _URC_END_OF_STACK;
  int beforeInstruction = 0;
  const uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
  if (ip == 0) return _URC_END_OF_STACK;
  walk->frames[walk->count++] = {ip, static_cast<uintptr_t>(_Unwind_GetCFA(context))};
  return _URC_NO_REASON;
}

// Collects the output of the demangler into a bounded buffer.
struct SDemangled {
  char* text;
  size_t size;
  size_t length;
  bool cut;
};

void TakeDemangledPiece(const char* piece, size_t length, void* data) {
  auto* out = static_cast<SDemangled*>(data);
  if (out->length + length >= out->size) {
    length = out->size - 1 - out->length;
    out->cut = true;
  }
  std::memcpy(out->text + out->length, piece, length);
  out->length += length;
  out->text[out->length] = '\0';
}

struct SModuleSearch {
  uintptr_t address;
  const char* name = nullptr;
  uintptr_t bias = 0;
  bool found = false;
};

int FindModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<SModuleSearch*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
    if (search->address >= start && search->address < start + header.p_memsz) {
      search->name = info->dlpi_name;
      search->bias = info->dlpi_addr;
      search->found = true;
      return 1;
    }
  }
  return 0;
}

}  // namespace

#if defined(__x86_64__)
__attribute__((noinline)) void RtlCaptureContext(CONTEXT* context) {
  if (context == nullptr) return;
  std::memset(context, 0, sizeof(*context));
  context->ContextFlags = CONTEXT_FULL;
  DWORD64 rbx, r12, r13, r14, r15, flags;
  WORD cs, ds, es, fs, gs, ss;
  asm volatile("mov %%rbx, %0" : "=r"(rbx));
  asm volatile("mov %%r12, %0" : "=r"(r12));
  asm volatile("mov %%r13, %0" : "=r"(r13));
  asm volatile("mov %%r14, %0" : "=r"(r14));
  asm volatile("mov %%r15, %0" : "=r"(r15));
  asm volatile("pushfq\n\tpopq %0" : "=r"(flags));
  asm volatile("mov %%cs, %0" : "=r"(cs));
  asm volatile("mov %%ds, %0" : "=r"(ds));
  asm volatile("mov %%es, %0" : "=r"(es));
  asm volatile("mov %%fs, %0" : "=r"(fs));
  asm volatile("mov %%gs, %0" : "=r"(gs));
  asm volatile("mov %%ss, %0" : "=r"(ss));
  context->Rbx = rbx;
  context->R12 = r12;
  context->R13 = r13;
  context->R14 = r14;
  context->R15 = r15;
  context->EFlags = static_cast<DWORD>(flags);
  context->SegCs = cs;
  context->SegDs = ds;
  context->SegEs = es;
  context->SegFs = fs;
  context->SegGs = gs;
  context->SegSs = ss;
  // Taking the frame address gives this function a frame: its first word is
  // the caller's frame pointer, the second the return address.
  auto* frame = static_cast<DWORD64*>(__builtin_frame_address(0));
  context->Rbp = frame[0];
  context->Rip = reinterpret_cast<DWORD64>(__builtin_return_address(0));
  context->Rsp = reinterpret_cast<DWORD64>(frame + 2);
}

void XxxContextFromSignal(const void* signalContext, CONTEXT* context) {
  if (context == nullptr) return;
  std::memset(context, 0, sizeof(*context));
  if (signalContext == nullptr) return;
  const greg_t* r = static_cast<const ucontext_t*>(signalContext)->uc_mcontext.gregs;
  context->ContextFlags = CONTEXT_FULL;
  context->Rax = static_cast<DWORD64>(r[REG_RAX]);
  context->Rbx = static_cast<DWORD64>(r[REG_RBX]);
  context->Rcx = static_cast<DWORD64>(r[REG_RCX]);
  context->Rdx = static_cast<DWORD64>(r[REG_RDX]);
  context->Rsi = static_cast<DWORD64>(r[REG_RSI]);
  context->Rdi = static_cast<DWORD64>(r[REG_RDI]);
  context->Rbp = static_cast<DWORD64>(r[REG_RBP]);
  context->Rsp = static_cast<DWORD64>(r[REG_RSP]);
  context->Rip = static_cast<DWORD64>(r[REG_RIP]);
  context->R8 = static_cast<DWORD64>(r[REG_R8]);
  context->R9 = static_cast<DWORD64>(r[REG_R9]);
  context->R10 = static_cast<DWORD64>(r[REG_R10]);
  context->R11 = static_cast<DWORD64>(r[REG_R11]);
  context->R12 = static_cast<DWORD64>(r[REG_R12]);
  context->R13 = static_cast<DWORD64>(r[REG_R13]);
  context->R14 = static_cast<DWORD64>(r[REG_R14]);
  context->R15 = static_cast<DWORD64>(r[REG_R15]);
  context->EFlags = static_cast<DWORD>(r[REG_EFL]);
  // CSGSFS packs cs, gs and fs into 16 bits each.
  const auto segments = static_cast<DWORD64>(r[REG_CSGSFS]);
  context->SegCs = static_cast<WORD>(segments & 0xFFFF);
  context->SegGs = static_cast<WORD>((segments >> 16) & 0xFFFF);
  context->SegFs = static_cast<WORD>((segments >> 32) & 0xFFFF);
}
#else
#error "The stack walker knows only x86_64 registers."
#endif

BOOL SymInitialize(HANDLE, LPCSTR, BOOL) {
  SSymbolHandler& handler = Handler();
  std::lock_guard<std::mutex> guard(handler.lock);
  // The state lives for the rest of the process: libbacktrace keeps the
  // debug information it has read and cannot release it.
  if (handler.state == nullptr) handler.state = backtrace_create_state(nullptr, 1, IgnoreError, nullptr);
  if (handler.state == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  handler.initialised = true;
  return TRUE;
}

BOOL SymCleanup(HANDLE) {
  SSymbolHandler& handler = Handler();
  std::lock_guard<std::mutex> guard(handler.lock);
  if (!handler.initialised) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  handler.initialised = false;
  return TRUE;
}

DWORD SymSetOptions(DWORD options) {
  Handler().options = options;
  return options;
}

DWORD SymGetOptions() { return Handler().options; }

BOOL SymFromAddr(HANDLE, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol) {
  if (symbol == nullptr || symbol->MaxNameLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  backtrace_state* state = StateOrError();
  if (state == nullptr) return FALSE;
  SSymInfo sym;
  SLineInfo line;
  backtrace_syminfo(state, static_cast<uintptr_t>(address), TakeSymbol, IgnoreError, &sym);
  backtrace_pcinfo(state, static_cast<uintptr_t>(address), TakeInnermostLine, IgnoreError, &line);
  // The debug information names the innermost (perhaps inlined) function,
  // which matches the source line; the symbol table names the outer one.
  const char* name = line.function != nullptr ? line.function : sym.name;
  if (name == nullptr) {
    SetLastError(XXX_ERROR_SYMBOL_NOT_FOUND);
    return FALSE;
  }
  if ((Handler().options & SYMOPT_UNDNAME) != 0) {
    if (UnDecorateSymbolName(name, symbol->Name, symbol->MaxNameLen, UNDNAME_COMPLETE) == 0) {
      CopySymbolText(symbol->Name, symbol->MaxNameLen, name);
    }
  } else {
    CopySymbolText(symbol->Name, symbol->MaxNameLen, name);
  }
  symbol->NameLen = static_cast<ULONG>(std::strlen(symbol->Name));
  symbol->Address = sym.name != nullptr ? sym.start : address;
  symbol->Size = static_cast<ULONG>(sym.size);
  symbol->Value = symbol->Address;
  if (displacement != nullptr) *displacement = address - symbol->Address;
  return TRUE;
}

BOOL SymGetLineFromAddr64(HANDLE, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line) {
  if (line == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  backtrace_state* state = StateOrError();
  if (state == nullptr) return FALSE;
  SLineInfo info;
  backtrace_pcinfo(state, static_cast<uintptr_t>(address), TakeInnermostLine, IgnoreError, &info);
  if (info.file == nullptr || info.line <= 0) {
    SetLastError(XXX_ERROR_SYMBOL_NOT_FOUND);
    return FALSE;
  }
  line->FileName = info.file;
  line->LineNumber = static_cast<DWORD>(info.line);
  line->Address = address;
  if (displacement != nullptr) *displacement = 0;
  return TRUE;
}

DWORD UnDecorateSymbolName(LPCSTR name, LPSTR output, DWORD size, DWORD flags) {
  if (name == nullptr || output == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Demangled on the stack, without allocating: the fatal report of a
  // hardware fault names its frames from inside the signal handler.
  char demangled[4096];
  SDemangled out{demangled, sizeof(demangled), 0, false};
  demangled[0] = '\0';
  const bool mangled = name[0] == '_' && name[1] == 'Z' &&
                       cplus_demangle_v3_callback(name, kDemangleParams | kDemangleAnsi, TakeDemangledPiece, &out) != 0;
  const char* text = mangled ? demangled : name;
  size_t length = std::strlen(text);
  if ((flags & UNDNAME_NAME_ONLY) != 0 && mangled && !out.cut) {
    // Drop the parameter list and what follows it (qualifiers): the last
    // ')' and the '(' that opens it.
    const char* close = std::strrchr(text, ')');
    if (close != nullptr) {
      int depth = 0;
      for (const char* p = close; p >= text; --p) {
        if (*p == ')') ++depth;
        if (*p == '(' && --depth == 0) {
          length = static_cast<size_t>(p - text);
          break;
        }
      }
    }
  }
  if (length >= size) length = size - 1;
  std::memcpy(output, text, length);
  output[length] = '\0';
  return static_cast<DWORD>(length);
}

int XxxWalkThreadStack(DWORD64* addresses, int maxCount, const CONTEXT* context) {
  if (addresses == nullptr || maxCount <= 0) return 0;
  // The unwinder follows the unwind tables, so frames without a frame
  // pointer (system libraries, the signal trampoline) do not end the walk.
  constexpr int kMaxFrames = 256;
  SUnwoundFrame frames[kMaxFrames];
  SUnwindWalk walk{frames, 0, kMaxFrames};
  _Unwind_Backtrace(TakeUnwoundFrame, &walk);
  int first = 1;  // frame 0 is this function
  if (context != nullptr) {
    first = -1;
    // The context of a fault: the faulting instruction is a frame of its
    // own behind the signal trampoline.
    for (int i = 0; i < walk.count && first < 0; ++i) {
      if (frames[i].ip == context->Rip) first = i;
    }
    // A context taken earlier in a function that is still running: its
    // frame is the first whose stack pointer is not below the context's
    // (the frames below it are the walk's own); the context names the
    // instruction within it.
    if (first < 0 && context->Rsp != 0) {
      uintptr_t low, high;
      StackBounds(&low, &high);
      for (int i = 0; i < walk.count && first < 0; ++i) {
        if (frames[i].sp >= context->Rsp && frames[i].sp < high && context->Rsp >= low) {
          first = i;
          frames[i].ip = static_cast<uintptr_t>(context->Rip);
        }
      }
    }
    if (first < 0) {
      addresses[0] = context->Rip;
      return WalkFramePointers(addresses, 1, maxCount, static_cast<uintptr_t>(context->Rbp));
    }
  }
  int stored = 0;
  for (int i = first; i < walk.count && stored < maxCount; ++i) addresses[stored++] = frames[i].ip;
  return stored;
}

void XxxRememberThreadStack() {
  t_stackHigh = 0;
  uintptr_t low, high;
  StackBounds(&low, &high);
  t_stackLow = low;
  t_stackHigh = high;
}

bool XxxModuleOfAddress(DWORD64 address, char* path, size_t pathSize, DWORD64* loadBias) {
  SModuleSearch search{static_cast<uintptr_t>(address)};
  dl_iterate_phdr(FindModule, &search);
  if (!search.found) return false;
  if (loadBias != nullptr) *loadBias = search.bias;
  if (path != nullptr && pathSize > 0) {
    if (search.name == nullptr || search.name[0] == '\0') {
      // The program itself.
      ssize_t length = readlink("/proc/self/exe", path, pathSize - 1);
      path[length > 0 ? length : 0] = '\0';
    } else {
      CopySymbolText(path, pathSize, search.name);
    }
  }
  return true;
}
