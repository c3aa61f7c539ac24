// Opening 10,000 files by name through the mounted resource root (a fresh
// root, so every file is unpacked from its ".ork" archive; and a second
// round that the root's cache answers) against open + read of the same
// files as loose files on disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "gamedata/resources/OrkArchive.h"
#include "gamedata/resources/ResourceRoot.h"

namespace {

// Times three ways of getting at the same generated texts: through a new resource root each round,
// through one root that has already opened them, and with plain open and read calls. One shared
// fixture writes every text twice, into an archive and as a loose file, and keeps both name lists
// in the same order. Each benchmark walks its whole list once per iteration, so its time is for
// 10,000 files while the item rate counts single files.
constexpr int kFiles = 10000;
constexpr int kFileSize = 2048;

// The index seeds the generator, so a file has the same text in every run. The shift by 20 keeps
// the top 12 bits of a 32-bit value, giving ids from 0 to 4095. The loop may overshoot, and the
// final resize cuts the text to exactly 2048 bytes, possibly in the middle of a tag.
std::string FileText(int index) {
  std::string text;
  unsigned x = 0x9E3779B9u + static_cast<unsigned>(index);
  while (static_cast<int>(text.size()) < kFileSize) {
    x = x * 1103515245u + 12345u;
    text += "<item id=\"" + std::to_string(x >> 20) + "\"/>\n";
  }
  text.resize(kFileSize);
  return text;
}

std::string Name(int index) { return "Gui\\Layouts\\Window" + std::to_string(index) + ".xml"; }

struct SFixture {
  std::filesystem::path folder;
  std::string dataPath;
  std::vector<std::string> names;
  std::vector<std::string> loosePaths;

  SFixture() {
    // The process id keeps two runs at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vorna_resource_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Data" / "Gui" / "Layouts");
    dataPath = (folder / "Data").string() + "/";
    COrkArchiveWriter writer;
    for (int i = 0; i < kFiles; ++i) {
      const std::string text = FileText(i);
      names.push_back(Name(i));
      writer.Add(names.back().c_str(), text.data(), static_cast<int>(text.size()), true);
      const std::filesystem::path loose = folder / "Data" / "Gui" / "Layouts" / ("Window" + std::to_string(i) + ".xml");
      FILE* f = std::fopen(loose.c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      loosePaths.push_back(loose.string());
    }
    writer.Write((folder / "Data.ork").c_str());
  }
  ~SFixture() {
    // With an error code, remove_all reports a failed deletion there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

SFixture& Fixture() {
  // The memory controls of the game, as the start-up builds them.
  static const bool s_bSystem = [] {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    return true;
  }();
  (void)s_bSystem;
  // Built on the first call only, after the memory controls above; the benchmarks call this before
  // their timed loops.
  static SFixture fixture;
  return fixture;
}

void BM_RootOpenUnpacked(benchmark::State& state) {
  SFixture& fixture = Fixture();
  for (auto _ : state) {
    state.PauseTiming();
    // A new root each round carries over nothing cached by the last one; its setup and deletion
    // stay untimed.
    auto* root = new CResourceRoot();
    root->SetRoot(fixture.dataPath.c_str());
    state.ResumeTiming();
    for (const std::string& name : fixture.names) {
      SResourceData* item = root->Open(name.c_str());
      benchmark::DoNotOptimize(item->data);
      item->Release();
    }
    state.PauseTiming();
    delete root;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RootOpenUnpacked)->Unit(benchmark::kMillisecond);

void BM_RootOpenCached(benchmark::State& state) {
  SFixture& fixture = Fixture();
  CResourceRoot root;
  root.SetRoot(fixture.dataPath.c_str());
  // An untimed first round opens every file without releasing it.
  for (const std::string& name : fixture.names) root.Open(name.c_str());
  for (auto _ : state) {
    for (const std::string& name : fixture.names) {
      SResourceData* item = root.Open(name.c_str());
      benchmark::DoNotOptimize(item->data);
      item->references = 1;  // stays cached: counts neither up nor away
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RootOpenCached)->Unit(benchmark::kMillisecond);

void BM_LooseOpenRead(benchmark::State& state) {
  SFixture& fixture = Fixture();
  // Sized to hold one whole file, and allocated once outside the timing.
  std::vector<char> buffer(kFileSize);
  for (auto _ : state) {
    for (const std::string& path : fixture.loosePaths) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      ::close(fd);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_LooseOpenRead)->Unit(benchmark::kMillisecond);

}  // namespace
