// The entry points of the libFuzzer program vorna_fuzz, which holds every
// target (they register themselves by name). The program's name chooses the
// one that receives the inputs: the build links fuzz_<target> to vorna_fuzz
// (fuzz/CMakeLists.txt), and libFuzzer starts its own child processes
// (-fork, -jobs, -merge) under the same name.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzOptions.h"
#include "fuzz/FuzzTarget.h"

namespace {

PFN_FUZZENTRY g_pfnEntry = nullptr;

constexpr const char kFuzzProgramPrefix[] = "fuzz_";

// The target that a program name (a path) chooses: the part after "fuzz_"
// of its last component; empty for any other name.
std::string FuzzTargetOfProgram(const char* pszProgram) {
  const char* pszBase = std::strrchr(pszProgram, '/');
  pszBase = pszBase == nullptr ? pszProgram : pszBase + 1;
  if (std::strncmp(pszBase, kFuzzProgramPrefix, sizeof(kFuzzProgramPrefix) - 1) != 0) return {};
  return pszBase + sizeof(kFuzzProgramPrefix) - 1;
}

void FuzzPrintUsage(const char* pszProgram) {
  std::fprintf(stderr, "fuzz: %s runs the target its name chooses; run it as one of these links beside it:\n",
               pszProgram);
  for (const SFuzzTarget& target : GetFuzzTargets())
    if (target.pfnEntry != nullptr) std::fprintf(stderr, "  %s%s\n", kFuzzProgramPrefix, target.strName.c_str());
}

// AddressSanitizer reads its options before the program starts, when the
// program's name is not known yet. A target with options of its own
// therefore starts the program once more with them in front of ASAN_OPTIONS
// (whose own values, later in the text, still win).
void FuzzApplyTargetOptions(const std::string& strTarget, char** argv) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Set once the target's options are in ASAN_OPTIONS (to its name).
  constexpr const char kFuzzOptionsMark[] = "VORNA_FUZZ_OPTIONS_OF";
  const char* pszOptions = FuzzOptionsOf(strTarget.c_str());
  if (*pszOptions == '\0') return;
  const char* pszMark = std::getenv(kFuzzOptionsMark);
  if (pszMark != nullptr && strTarget == pszMark) return;
  std::string strAll = pszOptions;
  if (const char* pszOld = std::getenv("ASAN_OPTIONS"); pszOld != nullptr && *pszOld != '\0') {
    strAll += ':';
    strAll += pszOld;
  }
  if (setenv("ASAN_OPTIONS", strAll.c_str(), 1) != 0 || setenv(kFuzzOptionsMark, strTarget.c_str(), 1) != 0) {
    std::perror("fuzz: setenv");
    std::abort();
  }
  execv("/proc/self/exe", argv);
  std::perror("fuzz: cannot start the program again with the target's options");
  std::abort();
#endif
#endif
  (void)strTarget;
  (void)argv;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* pszProgram = *argc > 0 ? (*argv)[0] : "vorna_fuzz";
  const std::string strTarget = FuzzTargetOfProgram(pszProgram);
  g_pfnEntry = strTarget.empty() ? nullptr : FuzzSelectTarget(strTarget.c_str());
  if (g_pfnEntry == nullptr) {
    if (!strTarget.empty()) std::fprintf(stderr, "fuzz: no target named %s is linked in\n", strTarget.c_str());
    FuzzPrintUsage(pszProgram);
    std::exit(2);
  }
  FuzzApplyTargetOptions(strTarget, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return g_pfnEntry(data, size); }
