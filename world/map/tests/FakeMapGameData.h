// Game data that the map reader can resolve against: tileset 77, a fallback
// tileset and the terrain kinds 1, 500 and 600. Used by the map tests and the
// map fuzz target.
#pragma once

#include "world/map/MapGameData.h"

class CFakeMapGameData : public IMapGameData {
 public:
  const STilesetRecord* FindTileset(DWORD id) override { return id == tileset.dwUniqueId ? &tileset : nullptr; }
  const STilesetRecord* GetDefaultTileset() override { return &fallback; }
  const STerrainKind* FindTerrainKind(DWORD id) override {
    for (const STerrainKind& kind : kinds)
      if (kind.dwUniqueId == id) return &kind;
    return nullptr;
  }

  STilesetRecord tileset{77, 0x00102030};
  STilesetRecord fallback{1, 0x00405060};
  STerrainKind kinds[3] = {{1}, {500}, {600}};
};
