// An entity's placement on the world grid of its level: the footprint with
// which it stands in the cell chains and the row grid, the cell it was
// registered at, the offset from its position to its centre, and the words
// other code keeps on the entity.
#pragma once

#include <vector>

#include "world/worldgrid/WorldGrid.h"

class CGridShape;
class CWorldStream;

// Size of the saved OnWorld record.
inline constexpr std::size_t kOnWorldRecordSize = 34;

class COnWorldAttribute {
 public:
  COnWorldAttribute(SEntity* owner, CWorldAttribute* world);
  COnWorldAttribute(const COnWorldAttribute&) = delete;
  COnWorldAttribute& operator=(const COnWorldAttribute&) = delete;
  // Leaves the cells and the row grid.
  ~COnWorldAttribute();

  // The 34-byte record: shell value, six bookkeeping bytes, special
  // animation start and the five words. A short read throws 0x80048005.
  void Serialize(CWorldStream& stream);

  SEntity* m_pOwner;
  float m_fShellValue = 0.0f;
  CGridShape* m_pFootprint = nullptr;
  float m_fCenterOffsetX = 0.0f;
  float m_fCenterOffsetY = 0.0f;
  float m_fHeightWord = 0.0f;
  CWorldAttribute* m_pWorld = nullptr;
  CellPos m_spRegistered;
  std::vector<SCellNode> m_CellNodes;
  BYTE m_bInCells = 0;
  BYTE m_aAnimBytes[6] = {};
  DWORD m_dwSpecialAnimStart = 0;
  DWORD m_dwShellWord = 0;
  DWORD m_dwNoTargetCount = 0;
  DWORD m_dwNoDrawCount = 0;
  DWORD m_dwProtection = 0;
  DWORD m_dwLastDamageFrame = 0;
  DWORD m_dwLastHitTime = 0;
  // Raised and lowered in pairs by entity locks (not in the saved record:
  // the locks raise it again when a load attaches them).
  LONG m_lLockCount = 0;
  void* m_pDamageReaction = nullptr;
  BYTE m_bInBlocks = 0;
  DWORD m_dwStoredType = 0;
  DWORD m_dwStoredTypeFlag = 0;
  LONG m_lRowNodeCount = 0;
  std::vector<SCellNode> m_RowNodes;
  // The row-grid chains the row nodes are in (same order as the nodes).
  std::vector<SCellChain*> m_RowChainsUsed;
  // The cell chains the cell nodes are in (null: that node is not linked).
  std::vector<SCellChain*> m_CellChainsUsed;
};

inline COnWorldAttribute* GetOnWorld(const SEntity* entity) {
  return entity ? static_cast<COnWorldAttribute*>(entity->apData[ED_ONWORLD]) : nullptr;
}

// Map positions on the world grids.
bool IsMapPosValid(const MapPos& pos);
float GetMapPosHeight(const MapPos& pos);
// The world grid of the position's map entity.
CWorldAttribute* GetMapPosWorld(const MapPos& pos);
