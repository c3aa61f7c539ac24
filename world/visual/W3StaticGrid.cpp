/*
 * Files visual entities into square blocks per map, hands them back by rectangle of cells, and
 * orders key/entity pairs with a radix sort. Add finds or creates the map's bucket set and links
 * the entity through the corners of its extent; a Walk then reads the blocks row by row. Grid and
 * walks share a counter whose value is stamped on each returned entity, which keeps one linked
 * into several blocks from coming out twice. The blocks hold bare pointers, so an entity has to be
 * removed before it is deleted.
 */
#include "world/visual/W3StaticGrid.h"

#include <algorithm>

#include "core/system/FloatRounding.h"
#include "world/entities/Entity.h"
#include "world/visual/W3Entity.h"
#include "world/worldgrid/WorldGrid.h"

// ---------------------------------------------------------------- view region

bool SW3ViewRegion::Contains(LONG x, LONG y) const {
  if (y < firstRow || y > lastRow) return false;
  const std::size_t i = static_cast<std::size_t>(y - firstRow);
  // A row without an entry in both column lists counts as outside, so lists shorter than the row
  // range are never read past their end.
  if (i >= firstColumn.size() || i >= lastColumn.size()) return false;
  return x >= firstColumn[i] && x <= lastColumn[i];
}

SW3CellRect SW3ViewRegion::Bounds() const {
  // Right starts below left, so a region whose rows are all empty comes back as an empty
  // rectangle. Rows 5..9 and 3..7 give columns 3..9; top and bottom stay the region's own rows
  // even where the outer ones are empty.
  SW3CellRect r{0, firstRow, -1, lastRow};
  bool any = false;
  for (std::size_t i = 0; i < firstColumn.size() && i < lastColumn.size(); ++i) {
    if (lastColumn[i] < firstColumn[i]) continue;
    r.left = any ? std::min(r.left, firstColumn[i]) : firstColumn[i];
    r.right = any ? std::max(r.right, lastColumn[i]) : lastColumn[i];
    any = true;
  }
  return r;
}

SW3ViewRegion SW3ViewRegion::Rect(LONG left, LONG top, LONG right, LONG bottom) {
  SW3ViewRegion region;
  region.firstRow = top;
  region.lastRow = bottom;
  for (LONG y = top; y <= bottom; ++y) {
    region.firstColumn.push_back(left);
    region.lastColumn.push_back(right);
  }
  return region;
}

// ---------------------------------------------------------------- buckets

// The blocks of one map: its map entity's id, the row length in blocks and
// per block the entities linked into it.
struct SBucketSet {
  EntityId map;
  LONG columns = 0;
  LONG rows = 0;
  std::vector<std::vector<CW3Entity*>> chains;
};

W3StaticGrid::~W3StaticGrid() {
  for (SBucketSet* set : m_Sets) delete set;
}

SBucketSet* W3StaticGrid::FindSet(const EntityId& map) const {
  for (SBucketSet* set : m_Sets) {
    if (set->map.wId == map.wId && set->map.uqId == map.uqId) return set;
  }
  return nullptr;
}

void W3StaticGrid::AddMap(CWorldAttribute* world) {
  if (world == nullptr || world->GetMapEntity() == nullptr) return;
  const EntityId id = world->GetMapEntity()->Id;
  if (FindSet(id) != nullptr) return;
  if (m_Sets.size() == m_Sets.capacity()) m_Sets.reserve(m_Sets.size() + 32);
  SBucketSet* set = new SBucketSet;
  set->map = id;
  // The extra block takes the cells left over by the division: a width of 100 gives 100 / 32 + 1 =
  // 4 blocks, the last one partly used.
  set->columns = world->GetWidth() / kW3GridBlock + 1;
  set->rows = world->GetHeight() / kW3GridBlock + 1;
  set->chains.resize(static_cast<std::size_t>(set->columns * set->rows));
  m_Sets.push_back(set);
}

namespace {

// The block column or row of a cell, clamped to count blocks.
LONG W3sgClamp(LONG cell, LONG count) {
  // With 4 blocks, cell 31 falls in block 0, cell 32 in block 1 and cell 500 in block 3. Negative
  // cells go to block 0, so an extent that hangs over the map's edge still gets valid indices.
  const LONG block = cell < 0 ? 0 : cell / kW3GridBlock;
  return block >= count ? count - 1 : block;
}

// The block index of a cell, clamped to the set.
LONG W3sgBlock(const SBucketSet& set, LONG x, LONG y) {
  return W3sgClamp(y, set.rows) * set.columns + W3sgClamp(x, set.columns);
}

}  // namespace

void W3StaticGrid::Add(CW3Entity* visual) {
  if (visual == nullptr) return;
  SBucketSet* set = FindSet(visual->m_MapId);
  if (set == nullptr) {
    for (CWorldAttribute* world : GetWorldAttributes()) {
      const SEntity* map = world->GetMapEntity();
      if (map != nullptr && map->Id.wId == visual->m_MapId.wId && map->Id.uqId == visual->m_MapId.uqId) AddMap(world);
    }
    set = FindSet(visual->m_MapId);
    if (set == nullptr) return;
  }
  const SW3CellRect r = visual->GetExtent();
  // The corner order lets one comparison drop repeats. With 4 columns, an extent over columns
  // 30..34 and rows 0..5 gives 0, 1, 0, 1: the first two are linked, the others are not above the
  // previous index and are skipped.
  const LONG corners[4] = {W3sgBlock(*set, r.left, r.top), W3sgBlock(*set, r.right, r.top),
                           W3sgBlock(*set, r.left, r.bottom), W3sgBlock(*set, r.right, r.bottom)};
  LONG previous = -1;
  for (LONG index : corners) {
    if (index <= previous) continue;
    set->chains[static_cast<std::size_t>(index)].push_back(visual);
    previous = index;
  }
}

void W3StaticGrid::Remove(CW3Entity* visual) {
  if (visual == nullptr) return;
  // Every set: the entity may have been linked under a map it no longer
  // names.
  for (SBucketSet* set : m_Sets) {
    for (auto& chain : set->chains) {
      // One entry per chain is erased, which is enough as long as an entity is added once between
      // two removals.
      if (auto it = std::find(chain.begin(), chain.end(), visual); it != chain.end()) chain.erase(it);
    }
  }
}

void W3StaticGrid::ClearBlocks() {
  for (SBucketSet* set : m_Sets) {
    for (auto& chain : set->chains) chain.clear();
  }
}

void W3StaticGrid::Release() {
  for (SBucketSet* set : m_Sets) delete set;
  // The sets go before the chain, so no block still points at an entity while the chain deletes
  // it.
  m_Sets.clear();
  m_Chain.DeleteAll();
}

std::vector<LONG> W3StaticGrid::BlocksOf(const CW3Entity* visual) const {
  std::vector<LONG> out;
  const SBucketSet* set = visual != nullptr ? FindSet(visual->m_MapId) : nullptr;
  if (set == nullptr) return out;
  for (std::size_t i = 0; i < set->chains.size(); ++i) {
    const auto& chain = set->chains[i];
    if (std::find(chain.begin(), chain.end(), visual) != chain.end()) out.push_back(static_cast<LONG>(i));
  }
  return out;
}

W3StaticGrid::Walk::Walk(W3StaticGrid& grid, const EntityId& map, const SW3CellRect& cells) {
  m_Stamp = ++grid.m_WalkCounter;
  m_pSet = grid.FindSet(map);
  if (m_pSet == nullptr || cells.right < cells.left || cells.bottom < cells.top) {
    m_pSet = nullptr;
    return;
  }
  // The rectangle is widened to whole blocks and clamped to the map, so a walk can return entities
  // lying outside the cells asked for; a caller needing an exact hit tests the extent itself.
  m_Left = W3sgClamp(cells.left, m_pSet->columns);
  m_Right = W3sgClamp(cells.right, m_pSet->columns);
  m_Top = W3sgClamp(cells.top, m_pSet->rows);
  m_Bottom = W3sgClamp(cells.bottom, m_pSet->rows);
  m_Column = m_Left;
  m_Row = m_Top;
}

CW3Entity* W3StaticGrid::Walk::Next() {
  if (m_pSet == nullptr) return nullptr;
  while (m_Row <= m_Bottom) {
    const auto& chain = m_pSet->chains[static_cast<std::size_t>(m_Row * m_pSet->columns + m_Column)];
    while (m_Node < chain.size()) {
      CW3Entity* visual = chain[m_Node++];
      // The stamp lives in the entity, not in the walk. Two walks run in turns over the same
      // entities would overwrite each other's stamps and could return an entity again, so finish
      // one before starting the next.
      if (visual->m_WalkStamp == m_Stamp) continue;
      visual->m_WalkStamp = m_Stamp;
      return visual;
    }
    m_Node = 0;
    if (++m_Column > m_Right) {
      m_Column = m_Left;
      ++m_Row;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- sorter

void W3EntitySorter::Reserve() {
  m_First.reserve(1024);
  m_Second.reserve(1024);
}

void W3EntitySorter::Clear() {
  m_First.clear();
  m_Second.clear();
}

DWORD W3EntitySorter::KeyOf(const CW3Entity* visual) {
  const LONG x = XxxFloatToInt(visual->m_Pos.x + 0.000488f);
  const LONG y = XxxFloatToInt(visual->m_Pos.y + 0.000488f);
  // The row fills the upper half, so sorting goes by y first and then by x: x 3, y 2 gives 2 x
  // 65536 + 3 = 131075.
  return static_cast<DWORD>(x) + static_cast<DWORD>(y) * 65536u;
}

void W3EntitySorter::Add(CW3Entity* visual) { Add(KeyOf(visual), visual); }

void W3EntitySorter::Add(DWORD key, CW3Entity* visual) {
  m_First.push_back({key, visual});
  m_Second.push_back({key, visual});
}

void W3EntitySorter::RadixSort() {
  const std::size_t n = m_First.size();
  m_Second.resize(n);
  std::vector<SPair>* from = &m_First;
  std::vector<SPair>* to = &m_Second;
  DWORD* counts = m_Counts;
  DWORD* offsets = m_Counts + 256;
  for (int shift = 0; shift < 32; shift += 8) {
    std::fill(counts, counts + 256, 0u);
    for (const SPair& pair : *from) ++counts[(pair.key >> shift) & 255u];
    DWORD sum = 0;
    for (int d = 0; d < 256; ++d) {
      // Each offset is the first slot of its byte value. Bytes 2, 0, 2 give offset 0 for value 0
      // and 1 for value 2, so the two pairs with 2 land in slots 1 and 2 in their old order. Later
      // passes rely on that order.
      offsets[d] = sum;
      sum += counts[d];
    }
    for (const SPair& pair : *from) (*to)[offsets[(pair.key >> shift) & 255u]++] = pair;
    std::swap(from, to);
  }
  // Four passes end where they began, in the first array.
}
