// Test helpers of the minimap: terrain textures held as plain texel blocks
// in memory, handed out through the minimap's texture source, and cells
// painted with one texture entry.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "gamedata/tables/TilesetTable.h"
#include "platform/d3d9/D3D9Types.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace minimap_test {

// Installed while it lives. Textures are A8R8G8B8 texels.
class CFakeTextureSource : public IMinimapTextureSource {
 public:
  CFakeTextureSource() { m_pBefore = SetMinimapTextureSource(this); }
  ~CFakeTextureSource() override { SetMinimapTextureSource(m_pBefore); }
  CFakeTextureSource(const CFakeTextureSource&) = delete;
  CFakeTextureSource& operator=(const CFakeTextureSource&) = delete;

  // A texture of one colour; mask is its mask byte (0 for a main texture).
  const STerrainTexture* AddPlain(DWORD color, BYTE mask = 0) { return AddTexels(2, 2, {color, color, color, color}, mask); }
  // A texture of width x height texels, row by row.
  const STerrainTexture* AddTexels(LONG width, LONG height, std::vector<DWORD> texels, BYTE mask = 0) {
    auto entry = std::make_unique<SEntry>();
    entry->texture.ucBorderList = mask;
    entry->texels = std::move(texels);
    entry->width = width;
    entry->height = height;
    m_Entries.push_back(std::move(entry));
    return &m_Entries.back()->texture;
  }
  void Repaint(const STerrainTexture* texture, DWORD color) {
    for (auto& entry : m_Entries)
      if (&entry->texture == texture) std::fill(entry->texels.begin(), entry->texels.end(), color);
  }

  bool LockForReading(const STerrainTexture* texture, SMinimapTexels* texels) override {
    if (m_bFail) return false;
    for (auto& entry : m_Entries)
      if (&entry->texture == texture) {
        texels->pBits = reinterpret_cast<const BYTE*>(entry->texels.data());
        texels->dwSize = static_cast<DWORD>(entry->texels.size() * 4);
        texels->iWidth = entry->width;
        texels->iHeight = entry->height;
        texels->iPitch = entry->width * 4;
        texels->dwFormat = D3DFMT_A8R8G8B8;
        ++m_iLocks;
        ++m_iLocked;
        return true;
      }
    return false;
  }
  void Unlock(const STerrainTexture*) override { --m_iLocked; }

  bool m_bFail = false;
  int m_iLocks = 0;
  int m_iLocked = 0;

 private:
  struct SEntry {
    STerrainTexture texture;
    std::vector<DWORD> texels;
    LONG width = 0;
    LONG height = 0;
  };
  std::vector<std::unique_ptr<SEntry>> m_Entries;
  IMinimapTextureSource* m_pBefore = nullptr;
};

// Every cell holds one entry of the texture, fully opaque, at texel (0, 0)
// everywhere (so the bilinear sample, whose weights are 0 there, is the
// texel itself).
inline void PaintCells(CMap& map, const STerrainTexture* texture) {
  const BYTE corners[4][3] = {{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}};
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
    SMapCellRecord& cell = map.m_pCells[i];
    cell.wTexCount = 1;
    cell.aTex[0].pItem = nullptr;
    cell.aTex[0].pTexture = texture;
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) cell.aTex[0].aCorner[c][k] = corners[c][k];
  }
}

}  // namespace minimap_test
