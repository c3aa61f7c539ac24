// The world grid of one map level: per cell the chain of nodes that name the
// entities whose footprint covers it, the coarser block lists and row grid,
// the item grid of small linked items and the per-level records the sight
// and area code build on. The map entity of the level owns it.
#pragma once

#include <memory>
#include <vector>

#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/math/Vectors.h"

class CEntityList;
class CGridShape;
class CMap;
class CWorldAttribute;
struct SOnShelterData;

// Cell size of the row grid, in cells.
inline constexpr LONG kRowGridCellSize = 4;
// Cell size of the item grid, in cells.
inline constexpr LONG kItemGridCellSize = 4;
// Side of a block of the block lists, in cells.
inline constexpr LONG kBlockSize = 8;
// Player slots of the targeting-world cache.
inline constexpr int kTargetingCacheSlots = 15;
// CMap flags that tell a level's kind and how fliers stand on it.
inline constexpr DWORD kMapFlagBit1 = 1u << 1;
inline constexpr DWORD kMapFlagBit6 = 1u << 6;
inline constexpr DWORD kMapFlagFlyHeightOnly = 0x2u;
inline constexpr DWORD kMapFlagAirHeightGrid = 0x8u;
// Type flag of the things whose top is not their stack height (cliffs).
inline constexpr DWORD kTypeFlagCliff = 0x4000u;

// Division rounding toward minus infinity (the grids' cell of a cell).
inline LONG GridFloorDiv(LONG value, LONG divisor) {
  LONG q = value / divisor;
  if (value % divisor != 0 && value < 0) --q;
  return q;
}
// A cell as one 32-bit value: x in the low, y in the high 16 bits.
inline DWORD PackCell(LONG x, LONG y) {
  return static_cast<WORD>(x) | (static_cast<DWORD>(static_cast<WORD>(y)) << 16);
}

// A chain of cell nodes: appended at the tail, pushed at the head.
struct SCellChain {
  SCellNode* pHead = nullptr;
  SCellNode* pTail = nullptr;

  void AddTail(SCellNode* node);
  void AddHead(SCellNode* node);
  void Remove(SCellNode* node);
};

// The grid link of a small item of the world: the chain links, the world it
// is linked into (or none), its cell and a value.
struct SGridItem {
  SGridItem* pNext = nullptr;
  SGridItem* pPrev = nullptr;
  CWorldAttribute* pWorld = nullptr;
  SHORT sX = 0;
  SHORT sY = 0;
  DWORD dwValue = 0;
};

// The level's cache of the targeting code: quarter-size grid and one object
// per player slot (their contents come with the targeting code).
struct STargetingWorldCache {
  CWorldAttribute* pWorld = nullptr;
  LONG iColumns = 0;
  LONG iRows = 0;
  LONG iCount = 0;
  std::unique_ptr<BYTE[]> apSlots[kTargetingCacheSlots];
};

class CWorldAttribute {
 public:
  // Width and height in cells must be multiples of 8: anything else throws
  // CXxxException 0x80048811 before anything is made.
  CWorldAttribute(SEntity* mapEntity, LONG width, LONG height);
  CWorldAttribute(const CWorldAttribute&) = delete;
  CWorldAttribute& operator=(const CWorldAttribute&) = delete;
  ~CWorldAttribute();

  LONG GetWidth() const { return m_lWidth; }
  LONG GetHeight() const { return m_lHeight; }
  LONG GetCellCount() const { return m_lCellCount; }
  float GetWorldWidth() const { return m_fWorldWidth; }
  float GetWorldHeight() const { return m_fWorldHeight; }
  SEntity* GetMapEntity() const { return m_pMapEntity; }
  const EntityId& GetMapEntityId() const { return m_eidMap; }
  // The world record of this level: the level's map entity is its base map,
  // so positions on two levels belong to two worlds.
  SWorld* GetWorldRecord() { return &m_World; }
  // The live level whose world record this is, or null (a record of no
  // level, or of a level already gone).
  static CWorldAttribute* FromWorldRecord(const SWorld* record);
  bool IsInside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < m_lWidth && y < m_lHeight; }
  // The chain of a cell; callers keep the cell inside.
  SCellChain& Chain(LONG x, LONG y) { return m_Chains[static_cast<size_t>(x + y * m_lWidth)]; }
  SCellNode* GetChainHead(LONG x, LONG y) { return IsInside(x, y) ? Chain(x, y).pHead : nullptr; }

  // Row grid (one level, cells of 4 x 4).
  LONG GetRowColumns() const { return m_lRowColumns; }
  LONG GetRowRows() const { return m_lRowRows; }
  SCellChain& RowChain(LONG column, LONG row) {
    return m_RowChains[static_cast<size_t>(column + row * m_lRowColumns)];
  }
  // Item grid.
  LONG GetItemColumns() const { return m_lItemColumns; }
  LONG GetItemRows() const { return m_lItemRows; }
  SGridItem* GetItemChain(LONG column, LONG row) const {
    return m_ItemHeads[static_cast<size_t>(column + row * m_lItemColumns)];
  }
  // Half grid.
  LONG GetHalfColumns() const { return m_lHalfColumns; }
  LONG GetHalfRows() const { return m_lHalfRows; }
  LONG GetHalfPlayerCount() const { return m_lHalfPlayers; }
  const STargetingWorldCache& GetTargetingCache() const { return m_TargetingCache; }

  DWORD m_dwSavedWord = 0;
  float m_fSightBonus = 0.0f;

  // The saved word after the part record (4 bytes).
  void Serialize(CWorldStream& stream);

  // Block lists: (width / 8) x (height / 8) lists, made on first use.
  bool HasBlockLists() const { return !m_BlockLists.empty(); }
  LONG GetBlockColumns() const { return m_lWidth / kBlockSize; }
  LONG GetBlockRows() const { return m_lHeight / kBlockSize; }
  // The list of the block of a packed cell (x low, y high 16 bits): block
  // (y / 16 x (width / 8) + x / 16); none before the lists exist or outside.
  CEntityList* GetBlockList(DWORD packedCell);
  CEntityList* GetBlock(LONG column, LONG row);
  void AddToBlockLists(SEntity* entity);
  void RemoveFromBlockLists(SEntity* entity);

  // Item grid: links an item at a cell (nothing outside the world), first
  // unlinking it from where it is.
  static void LinkItem(CWorldAttribute* world, DWORD packedCell, DWORD value, SGridItem* item);
  static void LinkItemAtPos(CWorldAttribute* world, const Vec3& position, SGridItem* item);
  static void UnlinkItem(SGridItem* item);

  // The greatest height over the cells of a shape around the cell: terrain
  // or the top of a wall-like thing standing there; -9999 when no cell of
  // the shape lies inside.
  static float GetStackHeight(CWorldAttribute* world, const CellPos& cell, CGridShape* shape, int radius);
  static float GetCellStackHeight(CWorldAttribute* world, DWORD packedCell);
  // True when nothing standing in the position's cell reaches above it.
  static bool IsAboveObstacles(CWorldAttribute* world, const Vec3& position);
  static bool IsMapFlag1(CWorldAttribute* world);
  static bool IsMapFlag6(CWorldAttribute* world);
  static bool IsPlainLevel(CWorldAttribute* world);

 private:
  float CellStackHeight(LONG x, LONG y);
  template <typename F>
  void ForEachBlockOf(SEntity* entity, F&& visit);

  LONG m_lWidth;
  LONG m_lHeight;
  LONG m_lCellCount;
  float m_fWorldWidth;
  float m_fWorldHeight;
  SEntity* m_pMapEntity;
  EntityId m_eidMap;
  SWorld m_World;
  std::vector<SCellChain> m_Chains;
  STargetingWorldCache m_TargetingCache;
  std::vector<DWORD> m_SecondCells;
  std::vector<std::unique_ptr<CEntityList>> m_BlockLists;
  LONG m_lRowColumns;
  LONG m_lRowRows;
  std::vector<SCellChain> m_RowChains;
  LONG m_lItemColumns;
  LONG m_lItemRows;
  std::vector<SGridItem*> m_ItemHeads;
  LONG m_lHalfColumns;
  LONG m_lHalfRows;
  LONG m_lHalfPlayers;
  std::vector<std::vector<BYTE>> m_HalfMatrix;
};

// Every world grid, in the order they were made.
const std::vector<CWorldAttribute*>& GetWorldAttributes();
// The world grid still exists.
bool IsLiveWorld(const CWorldAttribute* world);

// The map the level's entities stand on: the map entity's shelter map.
CMap* GetPlacementMap(CWorldAttribute* world);
SOnShelterData* GetPlacementMapLayer(CWorldAttribute* world);
float GetMapHeightAt(const CMap* map, const Vec3& position);
// The world grid of an entity's level (its pWorldPlace).
inline CWorldAttribute* GetEntityWorld(const SEntity* entity) {
  return static_cast<CWorldAttribute*>(entity->pWorldPlace);
}
// The world record of the level the entity lies on (a map entity: its own
// level), or null when it lies on no live level.
SWorld* GetEntityLevelWorld(const SEntity* entity);
