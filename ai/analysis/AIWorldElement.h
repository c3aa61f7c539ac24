// A computer player's picture of where the known units of one world can
// strike: the world element that the entity record of every world's map
// entity holds. It keeps a grid of power cells at half the world's
// resolution into which every registered unit adds its ground and air
// power over the cells it reaches, a coarse grid of 8 x 8 blocks that
// counts the cells of each block that carry power and remembers the blocks
// that need a new scan, and the powers-in-range grid that lists for every
// block the enemy military blocks that reach it, with a danger value cached
// for one think.
//
// Power is kept as exact sums: a unit's weights are 64-bit counts of
// 1/1024, so that taking a unit out returns every cell to what it was bit
// for bit, and a grid rebuilt from saved copies equals the one of the
// uninterrupted game. Readers get the sums as floats.
#pragma once

#include <vector>

#include "ai/objects/AIE.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE_WorldUnit;
class CAIPlayer;
class CDebugGfxElement;
class CWorldAttribute;
struct SAIEntity;
struct SEntity;

// The most cells a unit's power reaches from its half cell.
inline constexpr LONG kAIPowerMaxRange = 30;
// Power counts per 1.0 of weight.
inline constexpr LONGLONG kAIPowerScale = 1024;
// World cells per power cell, per block, and power cells per block side.
inline constexpr LONG kAIPowerCellCells = 2;
inline constexpr LONG kAIPowerBlockCells = 8;
inline constexpr LONG kAIPowerCellsPerBlock = kAIPowerBlockCells / kAIPowerCellCells;
// The shape table the grid is walked in (the circle).
inline constexpr BYTE kAIPowerShape = 0;
// The power kinds.
inline constexpr BYTE kAIPowerGround = 0;
inline constexpr BYTE kAIPowerAir = 1;

// A float weight as its count of 1/1024 (the system's rounding); a count as
// the float a reader sees.
LONGLONG AIPowerCount(float weight);
float AIPowerValue(LONGLONG count);

// A unit's ground and air weights in counts.
struct SAIPowerWeights {
  LONGLONG llGround = 0;
  LONGLONG llAir = 0;
  bool IsZero() const { return llGround == 0 && llAir == 0; }
  bool operator==(const SAIPowerWeights& other) const = default;
};

// What a unit adds to a grid: its half cell, the map entity of its world,
// the grid's shape byte, the inner range (the reach pair) and the outer
// range (the circle), and its weights. A world-unit element holds the
// values it wants and the copy last applied; they are compared field by
// field.
struct SAIUnitPower {
  SHORT sX = 0;
  SHORT sY = 0;
  EntityId eidWorld;
  BYTE ucShape = kAIPowerShape;
  LONG lInner = 0;
  LONG lOuter = 0;
  SAIPowerWeights Weights;
  bool operator==(const SAIUnitPower& other) const;
};

class CAIE_World : public CAIE {
 public:
  // A power cell: the reach and zone pairs, ground and air, in counts.
  struct SCell {
    LONGLONG llReachGround;
    LONGLONG llReachAir;
    LONGLONG llZoneGround;
    LONGLONG llZoneAir;
  };
  // A block's record in the dirty-block list.
  struct SDirtyBlock {
    LONG lX;
    LONG lY;
    BYTE bPending;
  };

  // The blocks that enemy military blocks reach, and their cached danger.
  class CPowersInRange {
   public:
    // The node by which a military block is listed at a block it reaches;
    // the block owns it. The block answers its power against the player's
    // reference type.
    class CNode : public _VElement {
     public:
      explicit CNode(CAIMassObject* block = nullptr) : m_pBlock(block) {}
      CNode(const CNode&) = delete;
      CNode& operator=(const CNode&) = delete;
      ~CNode() override;
      // A member of its block: never copied, saved or deleted alone.
      DWORD CopyTo(void* destination) const override;
      DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CNode)); }
      _VirtualStruct* Clone() const override { return nullptr; }
      void Delete() override {}
      void Serialize(CXxxMemStream& stream) override {}
      // The block's force power against the reference type; 0 here.
      virtual float GetForcePower() const { return 0.0f; }
      // The block's centre distance from the position (xm units).
      virtual float GetDistanceFrom(const MapPos& pos) const;
      // Leaves the entry it is listed at.
      void Unlist();

      CAIMassObject* m_pBlock;
      _VElementChain* m_pChain = nullptr;
    };
    struct SDanger {
      DWORD dwStamp;
      float fDanger;
    };
    struct SEntry {
      CAILinkChain Nodes;
      SDanger Danger{0, 0.0f};
    };

    CPowersInRange() = default;
    CPowersInRange(const CPowersInRange&) = delete;
    CPowersInRange& operator=(const CPowersInRange&) = delete;
    void Init(LONG width, LONG height);
    LONG GetWidth() const { return m_lWidth; }
    LONG GetHeight() const { return m_lHeight; }
    // The entry of the block at the position (its cell / 8); null outside
    // the grid.
    SEntry* NodesAt(const MapPos& pos);
    SEntry* EntryAt(LONG blockX, LONG blockY);
    // Lists the node at the block (it leaves the entry it was at first).
    void AddNode(LONG blockX, LONG blockY, CNode* node);
    // The danger of the block at the position for the player's current
    // think: computed once per think from the block's nodes. Null outside
    // the grid.
    const SDanger* DangerAt(const MapPos& pos, const CAIPlayer* player);

   private:
    LONG m_lWidth = 0;
    LONG m_lHeight = 0;
    std::vector<SEntry> m_Entries;
  };

  // The element of the world entity (its World data gives the size); an
  // entity without World data gets empty grids.
  CAIE_World(SAIEntity* record, SEntity* entity);
  CAIE_World(const CAIE_World&) = delete;
  CAIE_World& operator=(const CAIE_World&) = delete;
  // Every registered unit is removed first, then the element leaves the
  // power part.
  ~CAIE_World() override;

  static const char* AIClassName() { return "CAIE_World"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_World)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The unit's wanted values become its applied ones and its power goes
  // into the grid (an earlier power of it is removed first, from the world
  // it was applied on).
  void AddUnitPower(CAIE_WorldUnit* unit);
  // Takes the unit's applied power out; nothing for a unit not registered.
  void RemoveUnitPower(CAIE_WorldUnit* unit);
  // The circle of radius / 2 power cells around the cell / 2: false when a
  // cell's reach power of the kind (0 ground, 1 air; another kind skips the
  // cell), or its zone power with alsoZone, is above the limit. lastDistance
  // (may be null) gets twice the distance of the last visited cell.
  bool IsAreaBelowPower(float* lastDistance, const CellPos& cell, SHORT layer, LONG radius, BYTE kind, bool alsoZone,
                        float limit) const;
  // The same for the one power cell at cell / 2; true for an unknown kind or
  // a cell outside the grid.
  bool IsCellBelowPower(const CellPos& cell, BYTE kind, bool alsoZone, float limit) const;
  // The largest reach power of each kind over the circle of the range
  // around the power cell.
  void GetMaxPower(SHORT x, SHORT y, LONG range, float* ground, float* air) const;

  void MarkBlockDirty(LONG blockX, LONG blockY);
  // Rescans every pending block in the order they were marked.
  void ProcessDirtyBlocks();
  void RescanBlock(SDirtyBlock& block);
  DWORD GetPendingCount() const { return static_cast<DWORD>(m_Pending.size()); }

  // The debug display: markers for the blocks that carry power and the
  // cells with reach or zone power of the kinds asked, added to the element
  // (the caller clears it first, once for all worlds).
  void ShowEMPBlocks(CDebugGfxElement& element, bool showGround, bool showAir) const;

  LONG GetGridWidth() const { return m_lWidth; }
  LONG GetGridHeight() const { return m_lHeight; }
  LONG GetBlockWidth() const { return m_lBlockWidth; }
  LONG GetBlockHeight() const { return m_lBlockHeight; }
  // The cell at (x, y) of the power grid; null outside.
  const SCell* CellAt(LONG x, LONG y) const;
  DWORD BlockCountAt(LONG x, LONG y) const;
  const CAILinkChain& GetRegisteredUnits() const { return m_Registered; }
  CPowersInRange& GetPowersInRange() { return m_PowersInRange; }
  // The CRC-32 of the power cells and block counters, in grid order.
  DWORD GetGridChecksum() const;

 private:
  // Adds (sign 1) or subtracts (sign -1) the copy's weights over its cells.
  void ApplyPower(const SAIUnitPower& power, int sign);

  LONG m_lWidth = 0;
  LONG m_lHeight = 0;
  LONG m_lBlockWidth = 0;
  LONG m_lBlockHeight = 0;
  CAILinkChain m_Registered;
  std::vector<SCell> m_Cells;
  std::vector<DWORD> m_BlockCounts;
  std::vector<SDirtyBlock> m_Blocks;
  std::vector<DWORD> m_Pending;
  CPowersInRange m_PowersInRange;
};

// The world element of the world the position lies on (the element of the
// record of that world's map entity); null when the player has none.
CAIE_World* AIGetWorldElement(const CAIPlayer* player, const MapPos& pos);
CAIE_World* AIGetWorldElementOfMap(const CAIPlayer* player, const EntityId& map);
// The world element of the world the record's entity is on.
CAIE_World* GetWorldElement(const SAIEntity* record);
// The world element's factory of the element set-up.
CAIE* AICreateWorldElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
