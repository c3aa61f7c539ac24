// One fuzz target per reader of outside data. A target file defines its
// entry with VORNA_FUZZ_TARGET(name) and its seed inputs with
// VORNA_FUZZ_SEEDS(name); the seeds come from the project's own writers.
//
// Every target registers its entry and its seed maker by name, so that one
// program can hold them all: the seed writer (fuzz_seeds), the replay test
// of the saved regressions (fuzz_tests), and the libFuzzer program
// vorna_fuzz, whose entry (FuzzMain.cpp) hands the inputs to the target its
// name selects (the links fuzz_<name>). The targets' sources are compiled
// once for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzBytes = std::vector<std::uint8_t>;
using FuzzSeeds = std::vector<FuzzBytes>;
using PFN_FUZZENTRY = int (*)(const std::uint8_t* data, std::size_t size);
using PFN_FUZZSEEDS = FuzzSeeds (*)();

struct SFuzzTarget {
  std::string strName;
  PFN_FUZZENTRY pfnEntry = nullptr;
  PFN_FUZZSEEDS pfnSeeds = nullptr;
};

bool RegisterFuzzEntry(const char* pszName, PFN_FUZZENTRY pfnEntry);
bool RegisterFuzzSeeds(const char* pszName, PFN_FUZZSEEDS pfnSeeds);
// Every registered target, sorted by name.
std::vector<SFuzzTarget> GetFuzzTargets();
// Marks the input being run as read without a failure of the reader.
void FuzzNoteAccepted();
// Clears the mark and answers whether it was set since the last call.
bool FuzzTakeAccepted();
// Chooses the target that a libFuzzer program runs alone: its entry, or null
// when no target of that name is registered.
PFN_FUZZENTRY FuzzSelectTarget(const char* pszName);
// True in a libFuzzer program once it has selected its target: the target
// runs alone and may keep state from one input to the next (it puts it back
// after each); false beside the other targets (seed writer, replay test).
bool FuzzRunsAlone();
// Runs read on a state of type T: alone in its program one state serves
// every input; beside the other targets each input makes its own, so that no
// state outlives the input.
template <class T, class F>
bool FuzzReadWithState(F read) {
  if (FuzzRunsAlone()) {
    static T state;
    return read(state);
  }
  T state;
  return read(state);
}

#define VORNA_FUZZ_TARGET(Name)                                                                \
  static int FuzzEntryOf_##Name(const std::uint8_t* data, std::size_t size);                   \
  [[maybe_unused]] static const bool g_bFuzzEntry_##Name = RegisterFuzzEntry(#Name, &FuzzEntryOf_##Name); \
  static int FuzzEntryOf_##Name(const std::uint8_t* data, std::size_t size)
#define VORNA_FUZZ_SEEDS(Name)                                                                 \
  static FuzzSeeds FuzzSeedsOf_##Name();                                                       \
  [[maybe_unused]] static const bool g_bFuzzSeeds_##Name = RegisterFuzzSeeds(#Name, &FuzzSeedsOf_##Name); \
  static FuzzSeeds FuzzSeedsOf_##Name()

