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

// AddressSanitizer's options of the targets that need their own, read before
// anything else runs (ASAN_OPTIONS may still set other values).
// game_orc: the XML form is parsed into a tree of many small blocks (about
// 7,000 and 0.9 MB for a 40 KB table). With the default quarantine of 256 MB
// every input ran on memory not touched for hundreds of inputs, and paging it
// in took most of the time; 16 MB still holds the blocks freed by the last
// dozen or more inputs, so a use after free within an input is still caught.
struct STargetOptions {
  const char* pszTarget;
  const char* pszOptions;
};
constexpr STargetOptions kTargetOptions[] = {
    {"game_orc", "quarantine_size_mb=16"},
};

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

constexpr const char* OptionsOf(const char* target) {
  for (const STargetOptions& entry : kTargetOptions)
    if (SameText(entry.pszTarget, target)) return entry.pszOptions;
  return "";
}

// Chosen while compiling: the sanitizer asks before the program has started,
// when no library function may be called yet.
constexpr const char* kOptions = OptionsOf(VORNA_FUZZ_NAME);
}  // namespace

extern "C" const char* __asan_default_options() { return kOptions; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_pfnEntry = FuzzSelectTarget(VORNA_FUZZ_NAME);
  if (g_pfnEntry == nullptr) {
    std::fprintf(stderr, "fuzz: no target named %s is linked in\n", VORNA_FUZZ_NAME);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return g_pfnEntry(data, size); }
