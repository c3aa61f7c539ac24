// The records of the game data that a map refers to, and the look-ups the
// map uses to find them. The game data installs its look-up with
// SetMapGameData; without one no record is found.
#pragma once

#include "platform/win32/Win32Types.h"

// A tileset record: its unique id and colour.
struct STilesetRecord {
  DWORD dwUniqueId;
  DWORD dwColor;
};

// A terrain-kind record of the cell stacks; it begins with its unique id.
struct STerrainKind {
  DWORD dwUniqueId;
};

// An atlas region divided into tiles; the texture item drawn from it.
struct STextureItem;
struct STextureTileSet {
  float fU;
  float fV;
  float fDU;
  float fDV;
  WORD wNU;
  WORD wNV;
  const STextureItem* pItem;
};

// A texture item: an explicit rectangle of the atlas, or a tile set.
struct STextureItem {
  BYTE bHasRect;
  float fU;
  float fV;
  float fWidth;
  float fHeight;
  const STextureTileSet* pTileSet;
};

class IMapGameData {
 public:
  virtual ~IMapGameData() = default;
  // The tileset with a unique id, or null.
  virtual const STilesetRecord* FindTileset(DWORD dwUniqueId) = 0;
  // The table's default tileset (may be null when the table is empty).
  virtual const STilesetRecord* GetDefaultTileset() = 0;
  // The terrain kind with a unique id (1 names the default kind), or null.
  virtual const STerrainKind* FindTerrainKind(DWORD dwUniqueId) = 0;
};

void SetMapGameData(IMapGameData* data);
IMapGameData* GetMapGameData();
