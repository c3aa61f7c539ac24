// AddressSanitizer's options of the fuzz targets that need their own. The
// sanitizer reads its options before the program has started, when the
// target is not chosen yet: vorna_fuzz starts itself once more with them in
// front of ASAN_OPTIONS (fuzz/FuzzMain.cpp), whose own values still win.
#pragma once

// game_orc: the XML form is parsed into a tree of many small blocks (about
// 7,000 and 0.9 MB for a 40 KB table). With the default quarantine of 256 MB
// every input ran on memory not touched for hundreds of inputs, and paging it
// in took most of the time; 16 MB still holds the blocks freed by the last
// dozen or more inputs, so a use after free within an input is still caught.
struct SFuzzTargetOptions {
  const char* pszTarget;
  const char* pszOptions;
};
inline constexpr SFuzzTargetOptions kFuzzTargetOptions[] = {
    {"game_orc", "quarantine_size_mb=16"},
};

constexpr bool FuzzSameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The options of the named target ("" when it has none of its own).
constexpr const char* FuzzOptionsOf(const char* target) {
  for (const SFuzzTargetOptions& entry : kFuzzTargetOptions)
    if (FuzzSameName(entry.pszTarget, target)) return entry.pszOptions;
  return "";
}
