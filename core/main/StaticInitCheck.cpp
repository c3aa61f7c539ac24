// static_init_check: the game's rule for static initialisers, that none of
// them allocates, checked on every source at once. The program holds the
// whole of the game's libraries (linked whole, so that every global they
// define is built before main, whether or not a program uses it) and takes
// the allocator's record of what was allocated before main
// (core/memory/EarlyAllocations.h). An allocation whose caller is code of
// this program fails the check, with its stack; one made by a shared library
// (a library's own start-up through the program's operator new) is counted
// and let pass.
//   static_init_check
// Exit status 0 when nothing of ours allocated, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "core/memory/EarlyAllocations.h"
#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/win32/Win32Kernel.h"

namespace {

// One line per frame: address, function, and source line where known.
void PrintFrame(void* frame) {
  const auto address = reinterpret_cast<DWORD64>(frame);
  // A return address points behind its call: the call's line is the one
  // before.
  const DWORD64 lookUp = address > 0 ? address - 1 : address;
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 400] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 400;
  DWORD64 displacement = 0;
  IMAGEHLP_LINE64 line{};
  line.SizeOfStruct = sizeof(line);
  DWORD lineDisplacement = 0;
  std::printf("static_init_check:     %p %s", frame,
              SymFromAddr(GetCurrentProcess(), lookUp, &displacement, symbol) ? symbol->Name : "?");
  if (SymGetLineFromAddr64(GetCurrentProcess(), lookUp, &lineDisplacement, &line))
    std::printf(" (%s:%d)", line.FileName, static_cast<int>(line.LineNumber));
  std::printf("\n");
}

}  // namespace

int main() {
  // First of all, before anything of main allocates.
  static SXxxEarlyAllocations record;
  XxxTakeEarlyAllocations(&record);
  if (record.ours == 0) {
    std::printf("static_init_check: no allocation before main from the program's code (%d from shared libraries)\n",
                record.total);
    return 0;
  }
  SymInitialize(GetCurrentProcess(), "", TRUE);
  SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
  for (int i = 0; i < record.kept; ++i) {
    const SXxxEarlyAllocation& allocation = record.allocations[i];
    std::printf("static_init_check: %zu bytes allocated before main, called from:\n", allocation.size);
    // The stack from the caller of operator new out (the frames before it
    // are the record's own and the operator's).
    bool atCaller = false;
    for (int frame = 0; frame < allocation.frames; ++frame) {
      atCaller |= allocation.stack[frame] == allocation.caller;
      if (atCaller) PrintFrame(allocation.stack[frame]);
    }
    if (!atCaller) PrintFrame(allocation.caller);
  }
  SymCleanup(GetCurrentProcess());
  std::printf("static_init_check: %d allocations before main came from the program's code (the first %d listed): a "
              "static initialiser allocates; a global must get its room on first use\n",
              record.ours, record.kept);
  return 1;
}
