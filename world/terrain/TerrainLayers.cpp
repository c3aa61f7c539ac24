/*
 * Maintains the weighted terrain lists of a record and maps a terrain's layer to the slot that
 * holds it. Entries are matched by terrain pointer in a list of fixed capacity. The adding methods
 * leave the sum of the weights as it falls, so Normalise has to run before the weights can be read
 * as shares of 1.
 */
#include "world/terrain/TerrainLayers.h"

#include <cmath>

#include "gamedata/tables/TilesetTable.h"
#include "world/terrain/Terrain.h"

int TerrainSlotOf(const STerrain* terrain) {
  if (terrain == nullptr) return -1;
  // Layers 1 and 2 share the ground slot, 3 is the upper list, and 4 to 7 are the overlays 2 to 5.
  // Layer 0 has no slot.
  static constexpr int kSlots[8] = {-1, 0, 0, 1, 2, 3, 4, 5};
  return terrain->ucLayer <= 7 ? kSlots[terrain->ucLayer] : -1;
}

int TerrainLayerList::Find(const STerrain* terrain) const {
  for (DWORD i = 0; i < Count(); ++i)
    if (aEntries[i].pTerrain == terrain) return static_cast<int>(i);
  return -1;
}

// Does not look for duplicates; AddMax and AddSum do. A full list gives up its smallest entry,
// even to a lighter newcomer.
int TerrainLayerList::Add(const STerrain* terrain, float weight) {
  if (dwCount < kTerrainListCapacity) {
    aEntries[dwCount] = {terrain, weight};
    return static_cast<int>(dwCount++);
  }
  dwCount = kTerrainListCapacity;
  int smallest = 0;
  for (int i = 1; i < kTerrainListCapacity; ++i)
    if (aEntries[i].fWeight < aEntries[smallest].fWeight) smallest = i;
  aEntries[smallest] = {terrain, weight};
  return smallest;
}

int TerrainLayerList::AddMax(const STerrain* terrain, float weight) {
  const int i = Find(terrain);
  if (i < 0) return Add(terrain, weight);
  if (weight > aEntries[i].fWeight) aEntries[i].fWeight = weight;
  return i;
}

int TerrainLayerList::AddSum(const STerrain* terrain, float weight) {
  const int i = Find(terrain);
  if (i < 0) return Add(terrain, weight);
  const float sum = aEntries[i].fWeight + weight;
  aEntries[i].fWeight = sum > 1.0f ? 1.0f : sum;
  return i;
}

void TerrainLayerList::SortByWeight() {
  const DWORD n = Count();
  for (DWORD i = 0; i + 1 < n; ++i) {
    DWORD best = i;
    for (DWORD j = i + 1; j < n; ++j)
      if (aEntries[j].fWeight > aEntries[best].fWeight) best = j;
    if (best != i) {
      const STerrainLayerEntry t = aEntries[i];
      aEntries[i] = aEntries[best];
      aEntries[best] = t;
    }
  }
}

// Gives the kept entry keptWeight and scales the others to share the rest; with kept at -1 all are
// scaled to sum to 1.
void TerrainLayerList::Normalise(int kept, float keptWeight) {
  dwCount = Count();
  if (kept >= static_cast<int>(dwCount)) kept = -1;
  if (kept >= 0 && keptWeight > kTerrainWholeWeight) {
    aEntries[0] = {aEntries[kept].pTerrain, 1.0f};
    dwCount = 1;
    return;
  }
  // The last entry moves into a removed one's place.
  auto remove = [&](int at) {
    const int last = static_cast<int>(dwCount) - 1;
    aEntries[at] = aEntries[last];
    // The kept entry may be the one moved, so its index has to follow.
    if (kept == last) kept = at;
    --dwCount;
  };
  for (int i = 0; i < static_cast<int>(dwCount); ++i)
    for (int j = i + 1; j < static_cast<int>(dwCount);) {
      if (aEntries[j].pTerrain != aEntries[i].pTerrain) {
        ++j;
        continue;
      }
      // Of duplicates the first stays with its own weight; the weights are not added.
      if (kept == j) kept = i;
      remove(j);
    }
  if (kept >= 0) {
    keptWeight = keptWeight < 0.0f ? 0.0f : keptWeight;
    aEntries[kept].fWeight = keptWeight;
  } else {
    keptWeight = 0.0f;
  }
  const float target = 1.0f - keptWeight;
  // Removing a small entry leaves the sum short, so the rest is scaled again until a pass removes
  // nothing.
  for (bool removed = true; removed;) {
    removed = false;
    float sum = 0.0f;
    for (int i = 0; i < static_cast<int>(dwCount); ++i)
      if (i != kept) sum += aEntries[i].fWeight;
    if (sum > 0.0f && std::isfinite(sum)) {
      const float scale = target / sum;
      for (int i = 0; i < static_cast<int>(dwCount); ++i)
        if (i != kept) aEntries[i].fWeight *= scale;
    }
    for (int i = 0; i < static_cast<int>(dwCount);) {
      // Not finite weights (a damaged record) count as too small.
      if (i != kept && !(aEntries[i].fWeight >= kTerrainMinWeight && std::isfinite(aEntries[i].fWeight))) {
        remove(i);
        removed = true;
      } else {
        ++i;
      }
    }
  }
  if (dwCount == 1) aEntries[0].fWeight = 1.0f;
}

// Order counts, so the same entries in another order differ. Weights are compared in thousandths:
// 0.3331 and 0.3334 are equal.
bool TerrainLayerList::Equal(const TerrainLayerList& other) const {
  if (Count() != other.Count()) return false;
  for (DWORD i = 0; i < Count(); ++i) {
    if (aEntries[i].pTerrain != other.aEntries[i].pTerrain) return false;
    if (std::lround(aEntries[i].fWeight * 1000.0f) != std::lround(other.aEntries[i].fWeight * 1000.0f)) return false;
  }
  return true;
}

void TerrainVertex::MarkNeighboursDirty(CTerrain* terrain, LONG x, LONG y) {
  if (terrain == nullptr) return;
  for (LONG dx = -1; dx <= 1; ++dx)
    for (LONG dy = -1; dy <= 1; ++dy) terrain->VertexChanged(x + dx, y + dy);
}
