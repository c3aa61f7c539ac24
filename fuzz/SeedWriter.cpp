// Writes the seed inputs of every fuzz target, made by the project's own
// writers, into <folder>/<target>/seed-<n>:
//   fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzTarget.h"

// Exits with 2 for wrong usage and 1 at the first target that has no seed maker, makes no seed or
// cannot be written; folders finished before that stay. Each target's folder is emptied before its
// seeds are made, so a shorter set leaves no old files behind: after five seeds and then three,
// seed-3 and seed-4 are gone. Other folders under the root are not touched.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const SFuzzTarget& target : GetFuzzTargets()) {
    if (target.pfnSeeds == nullptr) {
      std::fprintf(stderr, "fuzz_seeds: target %s has no seeds\n", target.strName.c_str());
      return 1;
    }
    const std::filesystem::path folder = root / target.strName;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const FuzzSeeds seeds = target.pfnSeeds();
    if (seeds.empty()) {
      std::fprintf(stderr, "fuzz_seeds: target %s made no seed\n", target.strName.c_str());
      return 1;
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
      if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / ("seed-" + std::to_string(i))).c_str());
        return 1;
      }
    }
  }
  return 0;
}
