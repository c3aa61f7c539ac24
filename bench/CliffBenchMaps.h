// The cliff benchmarks' ground: the rock and double-rock levels bound for
// the stacks' handles, and a 256 x 256 map terraced by three square rings
// of rock (one, two and three levels towards the middle).
#pragma once

#include <algorithm>
#include <memory>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPieces.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

namespace cliff_bench {

inline constexpr LONG kSide = 256;

struct SBenchLevels {
  SBenchLevels() {
    table.SetNumLevels(2);
    table.SetNumTilesets(1);
    const DWORD ids[2] = {170918u, 232880569u};
    const float heights[2] = {1.5f, 3.0f};
    for (int i = 0; i < 2; ++i) {
      table.GetLevel(i)->dwId = ids[i];
      table.GetLevel(i)->fHeight = heights[i];
      table.GetTileset(0)->LevelReferences.Add(table.GetLevel(i));
    }
    BindCliffTileset(table.GetTileset(0), &table);
    BuildPieceTables(&table);
  }
  ~SBenchLevels() {
    CliffPieceTables().Clear();
    UnbindCliffTileset();
  }
  CTilesetTable table;
};

// Every cliff vertex stacks one rock level per ring it lies inside.
struct STerracedMap {
  SMapChainOwner owner;
  std::unique_ptr<CEditorMap> map;
  STerracedMap() : map(std::make_unique<CEditorMap>(kSide, kSide, &owner)) {
    const LONG radii[3] = {100, 70, 40};
    for (LONG y = 1; y < kSide - 1; y += 2)
      for (LONG x = 1; x < kSide - 1; x += 2) {
        const LONG dx = x + 1 - kSide / 2, dy = y + 1 - kSide / 2;
        const LONG d = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        SCliffSquare* square = MapCliffSquare(map.get(), x, y);
        for (LONG r : radii)
          if (d < r) square->PushHandle(1);
        square->flags = 0;
        CopyMasterToSiblings(map.get(), x, y);
      }
  }
};

}  // namespace cliff_bench
