// The unit placing tool's steps as the placing benchmarks run them on a
// 256 x 256 map: 2,000 trees painted with a size-8 brush (15 x 15 squares
// a step) over 300 steps, each square checked, made and recorded in its
// step's block of change records, the deleting tool's steps over the same
// squares and the replay of the blocks; and the game's side, the same
// entities made and placed by the game's manager. The entity types are the
// benchmark's own (SEditorBenchTypes, type 3 the tree), made before.
#pragma once

#include <memory>
#include <vector>

#include "bench/EditorBenchWorld.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"

namespace place_bench {

inline constexpr LONG kSide = kEditorBenchSide;
inline constexpr int kTrees = 2000;
inline constexpr int kSteps = 300;
inline constexpr int kBrushSquares = 15;  // a size-8 brush

// The brush's centre at each step: along rows, two squares apart, so that
// each step finds most of its squares taken by the steps before.
inline CellPos StepCentre(int step) {
  const int perRow = (kSide - 2 * 12) / 2;
  return CellPos{static_cast<SHORT>(12 + (step % perRow) * 2), static_cast<SHORT>(12 + (step / perRow) * 16), 0};
}

// The cells the editor fills, in the order it fills them (the baseline
// makes the same).
inline std::vector<CellPos> PaintedCells() {
  std::vector<BYTE> taken(static_cast<size_t>(kSide * kSide), 0);
  std::vector<CellPos> cells;
  for (int step = 0; step < kSteps && static_cast<int>(cells.size()) < kTrees; ++step) {
    const CellPos c = StepCentre(step);
    for (int dy = -7; dy <= 7; ++dy)
      for (int dx = -7; dx <= 7; ++dx) {
        const int x = c.x + dx, y = c.y + dy;
        if (static_cast<int>(cells.size()) >= kTrees || taken[static_cast<size_t>(y * kSide + x)] != 0) continue;
        taken[static_cast<size_t>(y * kSide + x)] = 1;
        cells.push_back(CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), 0});
      }
  }
  return cells;
}

struct SGameSide : SGameBenchWorld {
  int Create(const std::vector<CellPos>& cells) {
    int created = 0;
    for (const CellPos& c : cells) {
      if (!PlaceObject(c.x, c.y)) return created;
      ++created;
    }
    return created;
  }
};

struct SEditorSide {
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  CEditorWorldHolder holder;
  DimensionGrid* grid = nullptr;
  std::vector<std::vector<BYTE>> blocks;

  SEditorSide() {
    map = std::make_unique<CMap>(kSide, kSide, &owner);
    holder.Create(false);
    grid = holder.GetWorld()->GetDimensionGrid(holder.GetWorld()->CreateMapDimension(map.get(), true));
  }
  ~SEditorSide() {
    for (std::vector<BYTE>& block : blocks) ReleaseEntityChanges(block.data());
  }
  // One brush step: every square of the brush checked, the free ones made
  // and recorded in one block. The number made.
  int Step(int step, int* total) {
    const CellPos c = StepCentre(step);
    blocks.emplace_back(static_cast<size_t>(EntityChangeBlockSize(kBrushSquares * kBrushSquares)));
    SEntityChange* records = InitEntityChangeBlock(blocks.back().data(), kBrushSquares * kBrushSquares);
    int made = 0;
    for (int dy = -7; dy <= 7; ++dy)
      for (int dx = -7; dx <= 7; ++dx) {
        if (*total >= kTrees) return made;
        const CellPos cell{static_cast<SHORT>(c.x + dx), static_cast<SHORT>(c.y + dy), 0};
        float height = 0.0f;
        if (!CanPlaceEntityType(grid, 3, cell, 0, 0.0f, &height)) continue;
        SEntity* e = EditorCreateEntity(grid, 3, cell.x, cell.y, height, true, 0.0f, 0, 0, 0, &height);
        if (e == nullptr) continue;
        records[made++].SetCreated(e);
        ++*total;
      }
    return made;
  }
  int Paint() {
    holder.MakeCurrent();
    int total = 0;
    for (int step = 0; step < kSteps && total < kTrees; ++step) Step(step, &total);
    return total;
  }
  // The deleting tool's steps over the same squares.
  int Delete() {
    int deleted = 0;
    std::vector<std::vector<BYTE>> kept;
    for (int step = 0; step < kSteps; ++step) {
      const CellPos c = StepCentre(step);
      std::vector<SEntity*> list;
      for (int dy = -7; dy <= 7; ++dy)
        for (int dx = -7; dx <= 7; ++dx)
          for (SCellNode* node = grid->GetCellHead(c.x + dx, c.y + dy); node != nullptr; node = node->pNext)
            list.push_back(node->pEntity);
      if (list.empty()) continue;
      kept.emplace_back(static_cast<size_t>(EntityChangeBlockSize(static_cast<std::int32_t>(list.size()))));
      SEntityChange* records = InitEntityChangeBlock(kept.back().data(), static_cast<std::int32_t>(list.size()));
      for (size_t i = 0; i < list.size(); ++i) {
        EditorDetachEntity(list[i], nullptr);
        records[i].SetDeleted(list[i]);
        holder.GetWorld()->RemoveEntity(list[i]);
        ++deleted;
      }
    }
    for (std::vector<BYTE>& block : kept) ReleaseEntityChanges(block.data());
    return deleted;
  }
  int Replay(bool newestFirst) {
    int replayed = 0;
    if (newestFirst)
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        replayed += ReplayEntityChanges(reinterpret_cast<SEntityChange*>(it->data()));
    else
      for (std::vector<BYTE>& block : blocks) replayed += ReplayEntityChanges(reinterpret_cast<SEntityChange*>(block.data()));
    return replayed;
  }
};

}  // namespace place_bench
