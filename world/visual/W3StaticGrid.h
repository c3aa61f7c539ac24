// The static grid: the remembered visual entities of every map, linked
// into the 32 x 32-cell blocks their extents touch, so that the paint and
// the coverage test find them by place; and the radix sorter of the
// drawing order.
#pragma once

#include <vector>

#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CW3Entity;
class CWorldAttribute;

// Block side of the static grid (cells).
inline constexpr LONG kW3GridBlock = 32;

// A rectangle of map cells, left/top inclusive, right/bottom inclusive.
struct SW3CellRect {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// The cells the map view shows: rows first..last and, per row, its first
// and last column (index row - firstRow).
struct SW3ViewRegion {
  LONG firstRow = 0;
  LONG lastRow = -1;
  std::vector<LONG> firstColumn;
  std::vector<LONG> lastColumn;

  bool Contains(LONG x, LONG y) const;
  // The bounding rectangle of the region (empty region: right < left).
  SW3CellRect Bounds() const;
  // A rectangle of rows and columns.
  static SW3ViewRegion Rect(LONG left, LONG top, LONG right, LONG bottom);
};

class W3StaticGrid {
 public:
  explicit W3StaticGrid(int mapCount) : m_nMaps(mapCount) {}
  ~W3StaticGrid();
  W3StaticGrid(const W3StaticGrid&) = delete;
  W3StaticGrid& operator=(const W3StaticGrid&) = delete;

  // A bucket set for the map's world grid (its map entity's id); a map
  // already known is left as it is.
  void AddMap(CWorldAttribute* world);
  // Links a remembered entity into every block its extent touches; an
  // entity of a map without a bucket set gets one from its map's world
  // grid when that exists, else stays out of the blocks.
  void Add(CW3Entity* visual);
  // Unlinks the entity from every block of its map.
  void Remove(CW3Entity* visual);
  // Empties every block (the entities stay on the chain).
  void ClearBlocks();
  // Empties the blocks and the sets, and deletes the remembered entities.
  void Release();

  // The walk over the blocks of a rectangle of cells of a map: each
  // entity once (the caller's Next stamps it with the walk's counter).
  class Walk {
   public:
    Walk(W3StaticGrid& grid, const EntityId& map, const SW3CellRect& cells);
    CW3Entity* Next();

   private:
    struct SBucketSet* m_pSet = nullptr;
    LONG m_Left = 0, m_Right = -1, m_Top = 0, m_Bottom = -1;
    LONG m_Column = 0, m_Row = 0;
    std::size_t m_Node = 0;
    DWORD m_Stamp = 0;
  };

  // The blocks an entity is linked into (tests and checks).
  std::vector<LONG> BlocksOf(const CW3Entity* visual) const;
  int GetMapSetCount() const { return static_cast<int>(m_Sets.size()); }

  _VElementChain m_Chain;
  int m_nMaps;
  DWORD m_WalkCounter = 0;

 private:
  struct SBucketSet* FindSet(const EntityId& map) const;
  std::vector<struct SBucketSet*> m_Sets;
};

// The drawing order: pairs {key, entity} sorted by key with four stable
// counting passes over the key's bytes.
class W3EntitySorter {
 public:
  struct SPair {
    DWORD key;
    CW3Entity* visual;
  };
  // Built empty (a member of a global: nothing is allocated before the
  // program's entry); Reserve makes room for a level's entities.
  W3EntitySorter() = default;
  void Reserve();
  void Clear();
  // The key round(x) + round(y) x 65536 of the entity's position.
  static DWORD KeyOf(const CW3Entity* visual);
  void Add(CW3Entity* visual);
  void Add(DWORD key, CW3Entity* visual);
  // Sorts the pairs in place (the first array) by key.
  void RadixSort();
  const std::vector<SPair>& Pairs() const { return m_First; }
  std::size_t GetCount() const { return m_First.size(); }

 private:
  DWORD m_Counts[512] = {};
  std::vector<SPair> m_First;
  std::vector<SPair> m_Second;
};
