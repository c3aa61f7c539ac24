// The entry points of the libFuzzer programs, compiled once for all of them:
// every target is linked in (they register themselves by name), and the name
// that the program's own small generated file defines (fuzz/CMakeLists.txt)
// chooses the one that receives the inputs.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

// The name of the target this program runs, from the program's own file.
extern const char g_szFuzzProgramTarget[];

namespace {
PFN_FUZZENTRY g_pfnEntry = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_pfnEntry = FuzzSelectTarget(g_szFuzzProgramTarget);
  if (g_pfnEntry == nullptr) {
    std::fprintf(stderr, "fuzz: no target named %s is linked in\n", g_szFuzzProgramTarget);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return g_pfnEntry(data, size); }
