// The entry points of one libFuzzer program: every target is linked in (they
// register themselves by name), and VORNA_FUZZ_NAME, defined for this file
// alone, chooses the one that receives the inputs. The targets' own sources
// are compiled once, for these programs, the seed writer and the replay test.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"

#if !defined(VORNA_FUZZ_NAME)
#error VORNA_FUZZ_NAME names the target of the program
#endif

namespace {
PFN_FUZZENTRY g_pfnEntry = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_pfnEntry = FuzzSelectTarget(VORNA_FUZZ_NAME);
  if (g_pfnEntry == nullptr) {
    std::fprintf(stderr, "fuzz: no target named %s is linked in\n", VORNA_FUZZ_NAME);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return g_pfnEntry(data, size); }
