// The editor's scenario files against the landed game code of the same
// build, in one run: a 256 x 256 scenario with 2,000 placed entities and
// its base heights (a few differing vertices, written sparse, or every
// vertex, written dense) saved with the editor's CScenario::SaveToFile
// (backups off, the atomic replace included) against the landed
// SaveScenarioPackage of the same scenario, and the saved file loaded with
// the editor's CScenario::LoadFromFile against the landed reader of the
// same file. Goals: the editor's load at most 1.5 times the game's, the
// editor's save at most 1.5 times the landed save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/data/EntityRecords.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

constexpr LONG kSide = 256;
constexpr int kEntities = 2000;

class CBenchSource : public IEditorScenarioSource {
 public:
  const char* GetTriggerText() override { return nullptr; }
  void CollectEntities(std::vector<SEditorEntityInfo>& out) override { out = entities; }
  int GetEntityTypeCount() override { return 8; }
  void WriteTypeOverrides(std::vector<BYTE>& out) override { out.clear(); }
  void WriteEntityList(std::vector<BYTE>& out) override { out = list; }
  void RecalcLights(CEditorMap&) override {}
  bool HasCliffEntityInCell(CEditorMap&, LONG, LONG) override { return false; }
  std::vector<SEditorEntityInfo> entities;
  std::vector<BYTE> list;
};

struct SBenchScenario {
  CScenario scenario{false};
  CBenchSource source;
  std::string path;
  std::string gamePath;

  explicit SBenchScenario(bool dense) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("vorna-es-bench-" + std::to_string(getpid()) + (dense ? "-d" : "-s")))
                                   .string();
    std::filesystem::create_directories(folder);
    path = folder + "/Editor.scn";
    gamePath = folder + "/Game.scn";
    auto* map = new CEditorMap(kSide, kSide, &scenario);
    map->m_dwMapId = 1;
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
      map->m_pVertices[i].fHeight = 0.01f * static_cast<float>(i % 97);
      map->m_BaseHeights[i] = dense || i % 101 == 0 ? map->m_pVertices[i].fHeight + 0.5f : map->m_pVertices[i].fHeight;
    }
    scenario.AppendMap(map);
    std::vector<SEntityRecordData> records(kEntities);
    for (int i = 0; i < kEntities; ++i) {
      SEntityRecordData& r = records[static_cast<std::size_t>(i)];
      r.dwTypeUniqueId = 100u + static_cast<DWORD>(i % 8);
      r.id = {1, static_cast<WORD>(i + 2), static_cast<DWORD>(i + 1)};
      r.ucOwner = static_cast<BYTE>(i % 8);
      r.dwMapId = 1;
      r.cell = {static_cast<SHORT>(i % kSide), static_cast<SHORT>(i / kSide), 0};
      r.position = r.cell.ToFloat();
      r.centre = r.position;
      r.fHp = i % 3 == 0 ? 50.0f : 0.0f;
      source.entities.push_back({r.dwTypeUniqueId, i % 8, static_cast<BYTE>(i % 4), r.ucOwner, 1});
    }
    source.list = WriteEntityList(1, {"", "Unit"}, {1}, records);
    SetEditorScenarioSource(&source);
    SetEditorScenarioBackups(0);
    scenario.SaveToFile(path.c_str());
    SaveScenarioPackage(scenario, gamePath.c_str());
  }
  ~SBenchScenario() {
    SetEditorScenarioSource(nullptr);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
};

SBenchScenario& Scenario(bool dense) {
  static SBenchScenario sparse(false);
  static SBenchScenario full(true);
  return dense ? full : sparse;
}

void BM_EditorSave(benchmark::State& state) {
  SBenchScenario& s = Scenario(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(s.scenario.SaveToFile(s.path.c_str()));
}

void BM_LandedSave(benchmark::State& state) {
  SBenchScenario& s = Scenario(state.range(0) != 0);
  for (auto _ : state) SaveScenarioPackage(s.scenario, s.gamePath.c_str());
}

void BM_EditorLoad(benchmark::State& state) {
  SBenchScenario& s = Scenario(state.range(0) != 0);
  SetEditorScenarioSource(&s.source);
  for (auto _ : state) {
    CScenario loaded(false);
    benchmark::DoNotOptimize(loaded.LoadFromFile(s.path.c_str()));
  }
}

void BM_GameLoad(benchmark::State& state) {
  SBenchScenario& s = Scenario(state.range(0) != 0);
  for (auto _ : state) {
    CScenario loaded(false);
    benchmark::DoNotOptimize(loaded.LoadFromFile(s.path.c_str(), nullptr, 1033));
  }
}

}  // namespace

// Argument 0: sparse base heights; 1: dense.
BENCHMARK(BM_EditorSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandedSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
