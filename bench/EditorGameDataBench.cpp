// Loading the sample "Game.orc" (the build's data set: data-stage/Game.orc
// beside the bench folder, or the file VORNA_BENCH_GAME_ORC names) with the
// editor's entity-type reader against the game's, in the same run: every
// table and every entity type from the file's bytes in memory, a fresh
// table set per load. The editor's reader keeps fewer shells (it passes over thirteen
// kinds of block and reads the random entity type shells). Goal: the
// editor's load takes at most 1.2 times the game's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "files/MemoryStream.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"

namespace {

const std::vector<char>& SampleGameOrc() {
  static const std::vector<char> bytes = [] {
    const char* named = std::getenv("VORNA_BENCH_GAME_ORC");
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path path =
        named != nullptr ? std::filesystem::path(named) : exe.parent_path().parent_path() / "data-stage" / "Game.orc";
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void LoadGameOrc(benchmark::State& state, bool bEditorReader) {
  const std::vector<char>& bytes = SampleGameOrc();
  if (bytes.empty()) {
    state.SkipWithError("no Game.orc: build vorna_data or set VORNA_BENCH_GAME_ORC");
    return;
  }
  int types = 0;
  for (auto _ : state) {
    CGameDataTables tables;
    auto table = std::make_unique<CEntityTypeTable>();
    table->m_bEditorReader = bEditorReader;
    tables.SetEntityTypes(std::move(table));
    tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
    CMemoryStream input;
    input.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    if (tables.LoadFromStreamChecked(&input) != 0) {
      state.SkipWithError("the sample Game.orc did not load");
      return;
    }
    types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes())->GetCount();
    benchmark::DoNotOptimize(tables);
  }
  state.counters["types"] = types;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_GameReader(benchmark::State& state) { LoadGameOrc(state, false); }
void BM_EditorReader(benchmark::State& state) { LoadGameOrc(state, true); }

BENCHMARK(BM_GameReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorReader)->Unit(benchmark::kMicrosecond);

}  // namespace
