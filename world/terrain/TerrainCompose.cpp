// Composition of one cell from the lists and overlay weights of its four
// corners into the cell record's texture entries.
#include <algorithm>

#include "gamedata/tables/TilesetTable.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainShared.h"

namespace {

// Overlay weights up to this, about 0.001, count as absent when corners are peeled, and a weight
// within it of 1 counts as full.
constexpr float kComposeEpsilon = 1.0f / 1023.0f;

// Entries with no texture or no terrain share layer 0, so they group together when layers are
// compared.
BYTE ComposeLayerOf(const STerrainTexture* texture) {
  return texture != nullptr && texture->pTerrain != nullptr ? texture->pTerrain->ucLayer : 0;
}

// The strongest corner decides the rank. Unranked terrain gets 0, which sorts it behind weighted
// entries of its own layer and also makes its border pieces fully transparent, since their alpha
// comes from here.
float ComposeRank(const STerrainScratchEntry& e) {
  if (e.pTexture != nullptr && e.pTexture->pTerrain != nullptr && e.pTexture->pTerrain->dwId == kTerrainIdUnranked)
    return 0.0f;
  return std::max({e.afWeight[0], e.afWeight[1], e.afWeight[2], e.afWeight[3]});
}

BYTE ComposeByte(float value) {
  // Written as a negated test so that NaN also gives 0. Fractions are cut off, not rounded: 127.5
  // becomes 127.
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<BYTE>(value);
}

// The local player's view of the map lights the cell now (its first
// visibility byte); without a grid or a view nothing is known and the cell
// counts as seen.
bool ComposeLocalPlayerSees(CMap* map, LONG x, LONG y) {
  CMapGrid* grid = map != nullptr ? map->m_pMapGrid : nullptr;
  CPlayerVisibilityLayer* view = grid != nullptr ? grid->GetPlayerView(g_ucLocalVisionSlot) : nullptr;
  SVisibilityCell* cell = view != nullptr ? view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y)) : nullptr;
  return cell == nullptr || cell->ucLitCount != 0;
}

bool ComposeAppend(const STerrainScratchEntry& entry) {
  STerrainShared& s = g_TerrainShared;
  if (s.iScratchCount >= kTerrainScratchCapacity) return false;
  s.aScratch[s.iScratchCount++] = entry;
  return true;
}

}  // namespace

// Splits the four corner weights into pieces of even weight. Each peel finds the corners still
// present, appends the piece for that mask at their least weight and subtracts it. Weights 1, 1,
// 0.4, 0 give mask 7 at 0.4, then mask 3 at 0.6. True means an opaque full cover was appended, so
// ComposeCell need not look at lower slots.
bool CTerrain::ComposeOverlaySlot(LONG x, LONG y, int slot) {
  STerrainShared& s = g_TerrainShared;
  const STerrain* fixed = s.apFixed[slot];
  if (fixed == nullptr) return false;
  // The corners run round the cell, and bit c of every mask stands for corner c. ComposeCell uses
  // the same order for its lists, alphas and texture coordinates, so they must change together.
  const TerrainVertex* corners[4] = {GetVertex(x, y), GetVertex(x + 1, y), GetVertex(x + 1, y + 1), GetVertex(x, y + 1)};
  float w[4];
  for (int c = 0; c < 4; ++c) w[c] = GetSlotWeight(corners[c], slot);
  float u = std::max({w[0], w[1], w[2], w[3]});
  // Each peel takes away at least one corner: four at most.
  for (int peel = 0; peel < 4 && u > kComposeEpsilon; ++peel) {
    BYTE mask = 0;
    // Starting from 1 limits a peel to full weight even where an overlay sum has grown past 1.
    float least = 1.0f;
    for (int c = 0; c < 4; ++c)
      if (w[c] > kComposeEpsilon) {
        mask = static_cast<BYTE>(mask | (1 << c));
        least = std::min(least, w[c]);
      }
    const STerrainTexture* texture = mask == 15 ? TerrainTextureKey(fixed) : TerrainFirstBorderItem(fixed, mask);
    // ComposeCell writes at most four entries. With three gathered, a border piece that is not
    // opaque may not take the last place, which is left for a lower slot.
    if (s.iScratchCount == 3 && mask != 15 && least < 1.0f - kComposeEpsilon) return false;
    if (texture != nullptr) {
      STerrainScratchEntry entry{fixed, texture, {0, 0, 0, 0}, mask};
      for (int c = 0; c < 4; ++c)
        if ((mask & (1 << c)) != 0) entry.afWeight[c] = least;
      if (!ComposeAppend(entry)) return false;
      if (least > 1.0f - kComposeEpsilon && mask == 15) return true;
    }
    // The strongest corner is in every mask, so taking the same amount off u keeps it the largest
    // remaining weight. This happens without a texture too, or the loop would repeat the same
    // mask.
    u -= least;
    for (int c = 0; c < 4; ++c)
      if ((mask & (1 << c)) != 0) w[c] -= least;
  }
  return false;
}

// The variant list is indexed by the cell's stored variant, so its result is repeatable. Other
// lists with several items are drawn at random in proportion to fChance: with chances 3 and 1, a
// draw of 26214 gives r of about 3.2, which passes the first item and picks the second.
const STerrainTexture* CTerrain::PickTextureItem(const SBorderTextureList* list, LONG x, LONG y) const {
  if (list == nullptr || list->GetCount() == 0) return nullptr;
  const STerrain* variants = g_TerrainShared.pVariantTerrain;
  if (variants != nullptr && list == &variants->BorderTextures[11]) {
    const int index = m_pVariants != nullptr && IsCellInside(x, y) ? m_pVariants[x + y * CellWidth()] : 0;
    return &list->Items[index < list->GetCount() ? index : 0].Texture;
  }
  if (list->GetCount() == 1) return &list->Items[0].Texture;
  float sum = 0.0f;
  for (int i = 0; i < list->GetCount(); ++i) sum += list->Items[i].fChance;
  const float r = static_cast<float>(TerrainRandom()) / 32767.0f * sum;
  float running = 0.0f;
  for (int i = 0; i < list->GetCount(); ++i) {
    running += list->Items[i].fChance;
    if (running > r) return &list->Items[i].Texture;
  }
  // Reached when r equals the whole sum, for instance when all chances are 0.
  return &list->Items[0].Texture;
}

// Builds the entries in the shared scratch list, then writes them to the cell record. The scratch
// list belongs to one cell at a time, so nothing called from here may compose another cell.
void CTerrain::ComposeCell(LONG x, LONG y, BYTE force) {
  if (!IsCellInside(x, y) || m_pMap == nullptr || m_pMap->m_pCells == nullptr) return;
  // Unforced, a cell the local player does not see now keeps its entries
  // (unless the live view shows everything).
  if (force == 0 && m_bLiveView == 0 && !ComposeLocalPlayerSees(m_pMap, x, y)) return;
  STerrainShared& s = g_TerrainShared;
  // Cleared only after the visibility test, so a cell skipped as unseen stays dirty and can be
  // composed later.
  m_pDirty[x + y * CellWidth()] = 0;
  s.iScratchCount = 0;
  const TerrainVertex* corners[4] = {GetVertex(x, y), GetVertex(x + 1, y), GetVertex(x + 1, y + 1), GetVertex(x, y + 1)};

  // 1. Gather the entries, top slot first.
  const int top = s.bNoBaseDraw != 0 || s.bReduced != 0 ? 1 : 5;
  for (int slot = top; slot >= 0; --slot) {
    if (slot >= 2) {
      if (ComposeOverlaySlot(x, y, slot)) break;
      continue;
    }
    const TerrainLayerList* lists[4];
    int mask = 0;
    for (int c = 0; c < 4; ++c) {
      lists[c] = GetSlotList(corners[c], slot);
      if (!lists[c]->IsEmpty()) mask |= 1 << c;
    }
    if (mask == 0) continue;
    // Slot 0 is gathered even when some corners are empty, because no slot lies below it. Slot 1
    // comes here only when all four corners have it; otherwise it becomes a border piece.
    if (mask == 15 || slot == 0) {
      for (int c = 0; c < 4; ++c)
        for (DWORD i = 0; i < lists[c]->Count(); ++i) {
          const STerrainLayerEntry& item = lists[c]->aEntries[i];
          const STerrainTexture* key = TerrainTextureKey(item.pTerrain);
          if (key == nullptr) continue;
          int found = -1;
          // Items with the same main texture are merged, so a terrain listed at several corners
          // becomes one entry with a weight for each.
          for (int e = 0; e < s.iScratchCount && found < 0; ++e)
            if (s.aScratch[e].pTexture == key) found = e;
          if (found < 0) {
            const float w = 1.0f / 255.0f;
            // A full scratch list drops this item only; later items may still match an entry
            // already there.
            if (!ComposeAppend({item.pTerrain, key, {w, w, w, w}, 15})) continue;
            found = s.iScratchCount - 1;
          }
          s.aScratch[found].afWeight[c] = item.fWeight;
        }
      // An upper list at all four corners covers the cell, so the ground below is not gathered.
      if (mask == 15) break;
    } else if (s.iScratchCount != 3) {
      const STerrainTexture* texture = TerrainFirstBorderItem(s.apFixed[1], mask);
      if (texture != nullptr) ComposeAppend({s.apFixed[1], texture, {1.0f, 1.0f, 1.0f, 1.0f}, static_cast<BYTE>(mask)});
    }
  }

  // 2. Texture choice: a variant still valid for the cell is kept.
  SMapCellRecord* cell = m_pMap->GetCell(x, y);
  // Read before the record is overwritten. If two entries share a slot, the later one is held.
  const STerrainTexture* held[kTerrainSlots] = {};
  const int present = std::min<int>(cell->wTexCount, 4);
  for (int e = 0; e < present; ++e) {
    const STerrainTexture* t = cell->aTex[e].pTexture;
    const int slot = t != nullptr ? TerrainSlotOf(t->pTerrain) : -1;
    if (slot >= 0) held[slot] = t;
  }
  for (int e = 0; e < s.iScratchCount; ++e) {
    STerrainScratchEntry& entry = s.aScratch[e];
    const STerrainTexture* t = entry.pTexture;
    // Border list 0 marks a main texture, which has no variants to choose from. Other numbers are
    // one-based indexes into BorderTextures.
    if (t == nullptr || t->ucBorderList == 0 || t->pTerrain == nullptr) continue;
    const int slot = TerrainSlotOf(t->pTerrain);
    const STerrainTexture* kept = slot >= 0 ? held[slot] : nullptr;
    // Keeping the held piece stops the random choice from changing the picture at each
    // composition. The list must match too, since a changed corner mask needs another piece.
    if (kept != nullptr && kept->pTerrain == t->pTerrain && kept->ucBorderList == t->ucBorderList) {
      entry.pTexture = kept;
    } else if (t->ucBorderList <= TERRAIN_BORDER_LISTS) {
      const STerrainTexture* picked = PickTextureItem(&t->pTerrain->BorderTextures[t->ucBorderList - 1], x, y);
      if (picked != nullptr) entry.pTexture = picked;
    }
  }

  // 3. Ranking, strongest first; an entry of a lower layer never passes
  // one of a higher layer.
  auto entryLayer = [](const STerrainScratchEntry& e) { return e.pTerrain != nullptr ? e.pTerrain->ucLayer : 0; };
  for (int i = 0; i < s.iScratchCount; ++i)
    for (int j = i + 1; j < s.iScratchCount; ++j)
      if (ComposeRank(s.aScratch[j]) > ComposeRank(s.aScratch[i]) && entryLayer(s.aScratch[j]) >= entryLayer(s.aScratch[i]))
        std::swap(s.aScratch[i], s.aScratch[j]);
  // Only the four front entries are written, so the ranking also decides which ones are lost.
  const int count = std::min(s.iScratchCount, 4);

  // 4. The entries of the lowest layer share each corner.
  if (count > 0) {
    // Dropped entries and the 1/255 filler leave corner sums off 1. Weights 0.5 and 0.3 at a
    // corner become 0.625 and 0.375.
    const BYTE layer = ComposeLayerOf(s.aScratch[count - 1].pTexture);
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      int first = count - 1;
      for (; first >= 0 && ComposeLayerOf(s.aScratch[first].pTexture) == layer; --first) sum += s.aScratch[first].afWeight[c];
      if (sum != 0.0f)
        for (int e = first + 1; e < count; ++e) s.aScratch[e].afWeight[c] /= sum;
    }
  }

  // 5. Write the cell, then reverse: the lowest-ranked entry is drawn first.
  const STerrainTexture* slot2Before = held[2];
  // The share of each corner not yet taken by stronger entries of the layer. Weights 0.5, 0.25,
  // 0.25 give alphas 127, 127, 255: drawn in reverse, the last is opaque and each one above covers
  // half of what lies below it.
  float remaining[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  cell->wTexCount = 0;
  for (int e = 0; e < count; ++e) {
    const STerrainScratchEntry& entry = s.aScratch[e];
    SMapTextureEntry& out = cell->aTex[e];
    out.pItem = nullptr;
    out.pTexture = entry.pTexture;
    if (entry.ucMask == 15) {
      for (int c = 0; c < 4; ++c) {
        const float alpha =
            remaining[c] <= kTerrainMinWeight ? 255.0f : std::min(255.0f, 255.0f * entry.afWeight[c] / remaining[c]);
        out.aCorner[c][0] = ComposeByte(alpha);
        remaining[c] -= entry.afWeight[c];
      }
    } else {
      // The piece was chosen for its mask, so one alpha serves all corners, and it takes nothing
      // from the remaining share.
      const float alpha = 255.0f * ComposeRank(entry);
      for (int c = 0; c < 4; ++c) out.aCorner[c][0] = ComposeByte(alpha);
    }
    // Texture coordinates: a main texture repeats over its terrain's
    // wSqrWidth x wSqrHeight cells; border items cover one cell.
    float u = 0.0f, v = 0.0f, du = 1.0f, dv = 1.0f;
    const STerrain* owner = entry.pTexture != nullptr ? entry.pTexture->pTerrain : nullptr;
    if (entry.pTexture != nullptr && entry.pTexture->ucBorderList == 0 && owner != nullptr) {
      const LONG sw = owner->wSqrWidth != 0 ? owner->wSqrWidth : 1;
      const LONG sh = owner->wSqrHeight != 0 ? owner->wSqrHeight : 1;
      // With a width of 4, cell 6 is the third in its repeat: u runs from 0.5 to 0.75, stored as
      // 127 and 191.
      u = static_cast<float>(x % sw) / static_cast<float>(sw);
      v = static_cast<float>(y % sh) / static_cast<float>(sh);
      du = 1.0f / static_cast<float>(sw);
      dv = 1.0f / static_cast<float>(sh);
    }
    const float us[4] = {u, u + du, u + du, u};
    const float vs[4] = {v, v, v + dv, v + dv};
    for (int c = 0; c < 4; ++c) {
      out.aCorner[c][1] = ComposeByte(255.0f * us[c]);
      out.aCorner[c][2] = ComposeByte(255.0f * vs[c]);
    }
    cell->wTexCount = static_cast<WORD>(e + 1);
    // The next entry starts a lower layer, whose weights are shares of the whole corner again.
    if (e + 1 < count && ComposeLayerOf(s.aScratch[e + 1].pTexture) != ComposeLayerOf(entry.pTexture))
      std::fill(std::begin(remaining), std::end(remaining), 1.0f);
  }
  std::reverse(cell->aTex, cell->aTex + count);
  // The minimap's slot-2 layer follows the slot-2 texture of every cell.
  const STerrainTexture* slot2After = nullptr;
  // Takes the last slot-2 entry, as the held textures did, so an unchanged record compares equal.
  for (int e = 0; e < count; ++e)
    if (cell->aTex[e].pTexture != nullptr && TerrainSlotOf(cell->aTex[e].pTexture->pTerrain) == 2)
      slot2After = cell->aTex[e].pTexture;
  if (slot2After != slot2Before) {
    ++m_dwSlot2Changes;
    if (m_pMap != nullptr && m_pMap->m_pMinimap != nullptr) m_pMap->m_pMinimap->MarkSlot2Dirty();
  }
}
