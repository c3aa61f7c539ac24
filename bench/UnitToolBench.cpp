// The unit tool's work on a 256 x 256 map with 3,000 placed objects, each
// beside a baseline loop over the same entities in the same run:
// - a band over the whole map (the screen test of every entity, through a
//   camera that shows the map whole), against a loop that reads each
//   entity's position and tests it against the map's rectangle;
// - a move drag of 500 selected entities by 10 squares (the group's
//   placement check with their own footprints left out, then the move with
//   a change record each), against a loop that sets the same entities'
//   positions through the world (which keeps the occupancy grid right);
//   goal: at most 5 times the baseline;
// - a paste of 500 entities (the kind 1 block read back, the group's
//   placement check, the entities made with their property blocks and
//   recorded), against a loop that makes the same 500 entities at the same
//   squares through the world; goal: at most 8 times the baseline;
// - one drag step's check of the 500 (the interactive budget: under 16 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/EditorBenchWorld.h"
#include "core/errors/ResultCodes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/ScreenSelection.h"
#include "editor/tools/UnitClipboard.h"
#include "editor/tools/UnitTool.h"
#include "platform/d3d9/D3DXMath.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"

namespace {

constexpr LONG kSide = kEditorBenchSide;
constexpr int kEntities = 3000;
constexpr int kGroup = 500;
constexpr float kMove = 10.0f;

SEditorBenchTypes& Types() {
  static SEditorBenchTypes types("vorna-ut-bench-", "Crate", 8800u);
  return types;
}

// 3,000 objects on every fourth square from (6, 6); the group is the first
// 500 of those with x below 200, so that 10 squares to the right is free
// and inside the map.
struct SUnitWorld {
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  CEditorWorldHolder holder;
  DimensionGrid* grid = nullptr;
  std::vector<SEntity*> all;
  std::vector<SEntity*> group;

  SUnitWorld() {
    map = std::make_unique<CMap>(kSide, kSide, &owner);
    holder.Create(false);
    grid = holder.GetWorld()->GetDimensionGrid(holder.GetWorld()->CreateMapDimension(map.get(), true));
    for (LONG y = 6; y < kSide - 6 && static_cast<int>(all.size()) < kEntities; y += 4)
      for (LONG x = 6; x < kSide - 6 && static_cast<int>(all.size()) < kEntities; x += 4) {
        SEntity* e = EditorCreateEntity(grid, 3, static_cast<float>(x), static_cast<float>(y), 0.0f, true, 0.0f, 0,
                                        0, 0, nullptr);
        if (e == nullptr) continue;
        all.push_back(e);
        if (x < 200 && static_cast<int>(group.size()) < kGroup) group.push_back(e);
      }
  }
};

SUnitWorld& World() {
  Types();
  static SUnitWorld world;
  world.holder.MakeCurrent();
  return world;
}

// A camera that shows the whole map in 1,024 x 1,024 pixels, straight down.
ScreenSelectionTest WholeMapBand() {
  D3DXMATRIX view, projection;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&projection);
  projection._11 = 2.0f / static_cast<float>(kSide);
  projection._41 = -1.0f;
  projection._22 = 0.0f;
  projection._32 = 2.0f / static_cast<float>(kSide);
  projection._42 = 1.0f;
  projection._33 = 0.0f;
  projection._43 = 0.5f;
  ScreenSelectionTest test;
  test.Setup(1024, 1024, view, projection, RECT{0, 0, 1024, 1024});
  return test;
}

void BM_BandSelectWholeMap(benchmark::State& state) {
  SUnitWorld& world = World();
  const ScreenSelectionTest test = WholeMapBand();
  long selected = 0;
  for (auto _ : state) {
    selected += SelectEntitiesInBand(test, world.grid, SUnitToolOptions());
    state.PauseTiming();
    for (SEntity* e : world.all) SetEditorEntitySelected(e, false);
    state.ResumeTiming();
  }
  state.counters["selected"] = static_cast<double>(selected) / static_cast<double>(state.iterations());
}

void BM_BaselineWalkWholeMap(benchmark::State& state) {
  SUnitWorld& world = World();
  long inside = 0;
  for (auto _ : state) {
    for (SEntity* e : world.all)
      if (e->fpPos.x >= 0.0f && e->fpPos.y >= 0.0f && e->fpPos.x < kSide && e->fpPos.y < kSide) ++inside;
    benchmark::DoNotOptimize(inside);
  }
  state.counters["entities"] = static_cast<double>(inside) / static_cast<double>(state.iterations());
}

// Right by 10 and back by 10 in turn: each iteration is one drop.
void BM_MoveDrag500(benchmark::State& state) {
  SUnitWorld& world = World();
  std::vector<BYTE> block(static_cast<std::size_t>(EntityChangeBlockSize(kGroup)));
  std::vector<float> heights;
  float dx = kMove;
  long moved = 0;
  for (auto _ : state) {
    SEntityChange* records = InitEntityChangeBlock(block.data(), static_cast<std::int32_t>(world.group.size()));
    if (!EntityGroupFits(world.group, dx, 0.0f, true, &heights)) {
      state.SkipWithError("the group does not fit");
      break;
    }
    MoveEntityGroup(world.group, dx, 0.0f, heights, records);
    moved += static_cast<long>(world.group.size());
    dx = -dx;
  }
  if (dx < 0.0f) {
    EntityGroupFits(world.group, dx, 0.0f, true, &heights);
    MoveEntityGroup(world.group, dx, 0.0f, heights, nullptr);
  }
  state.counters["entities"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
}

void BM_BaselineMove500(benchmark::State& state) {
  SUnitWorld& world = World();
  float dx = kMove;
  for (auto _ : state) {
    for (SEntity* e : world.group)
      g_pEditorWorld->SetEntityPosition(e, Vec3{e->fpPos.x + dx, e->fpPos.y, e->fpPos.z});
    dx = -dx;
  }
  if (dx < 0.0f)
    for (SEntity* e : world.group) g_pEditorWorld->SetEntityPosition(e, Vec3{e->fpPos.x + dx, e->fpPos.y, e->fpPos.z});
}

// The block a copy of the group writes.
std::vector<BYTE> GroupBlock(const SUnitWorld& world) {
  std::vector<SUnitClipRecord> records(world.group.size());
  std::vector<BYTE> properties;
  for (std::size_t i = 0; i < world.group.size(); ++i) WriteUnitClipboardRecord(&records[i], world.group[i], &properties);
  std::vector<BYTE> block(records.size() * kUnitClipRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) PackUnitClipRecord(records[i], block.data() + i * kUnitClipRecordSize);
  block.insert(block.end(), properties.begin(), properties.end());
  return block;
}

void RemoveAll(std::vector<SEntity*>& made) {
  for (SEntity* e : made) g_pEditorWorld->RemoveEntity(e);
  made.clear();
}

void BM_Paste500(benchmark::State& state) {
  SUnitWorld& world = World();
  const std::vector<BYTE> block = GroupBlock(world);
  std::vector<BYTE> changes(static_cast<std::size_t>(EntityChangeBlockSize(kGroup)));
  long made = 0;
  for (auto _ : state) {
    std::vector<SUnitClipRecord> records;
    std::vector<BYTE> properties;
    if (ReadUnitClipboardBlock(block.data(), block.size(), kGroup, &records, &properties) != XXX_OK) {
      state.SkipWithError("the block was refused");
      break;
    }
    std::vector<Vec3> places;
    if (!ClipRecordsFit(world.grid, records, kMove, 0.0f, &places)) {
      state.SkipWithError("the paste does not fit");
      break;
    }
    SEntityChange* recorded = InitEntityChangeBlock(changes.data(), kGroup);
    made += PlaceClipRecords(world.grid, records, properties, places, recorded);
    state.PauseTiming();
    std::vector<SEntity*> pasted;
    for (int i = 0; i < kGroup && recorded[i].kind == kEntityChangeCreated; ++i)
      pasted.push_back(g_pEditorWorld->FindById(recorded[i].id.uqId));
    RemoveAll(pasted);
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}

void BM_BaselineCreate500(benchmark::State& state) {
  SUnitWorld& world = World();
  long made = 0;
  for (auto _ : state) {
    std::vector<SEntity*> created;
    created.reserve(world.group.size());
    for (SEntity* e : world.group) {
      const CellPos cell{static_cast<SHORT>(e->spPos.x + static_cast<SHORT>(kMove)), e->spPos.y, 0};
      SEntity* copy = g_pEditorWorld->CreateEntityAt(world.grid, cell, 3, 0, nullptr, 0.0f, 0.0f);
      if (copy != nullptr) created.push_back(copy);
    }
    made += static_cast<long>(created.size());
    state.PauseTiming();
    RemoveAll(created);
    state.ResumeTiming();
  }
  state.counters["entities"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}

// What one drag step costs: the group's check at the cursor's square.
void BM_DragStepCheck500(benchmark::State& state) {
  SUnitWorld& world = World();
  std::vector<float> heights;
  for (auto _ : state) benchmark::DoNotOptimize(EntityGroupFits(world.group, kMove, 0.0f, true, &heights));
}

}  // namespace

BENCHMARK(BM_BandSelectWholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWalkWholeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveDrag500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMove500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCreate500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepCheck500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
