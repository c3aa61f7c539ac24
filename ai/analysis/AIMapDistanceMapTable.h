// The byte table of one map level in which the map distance keeps walking
// distances at half map resolution: (level width ÷ 2 + 1) × (level height ÷
// 2 + 1) cells, row after row, each the scaled walking distance from the
// distance's target (at most 254) or 255 where no walk reached. The bytes
// come from the computer player's memory and go with the table.
#pragma once

#include "ai/objects/AIMassObject.h"
#include "platform/win32/Win32Types.h"

class CAIPlayer;
class CMapGrid;

class CAIMapDistance_MapTable : public CAIMassObject {
 public:
  // The table's cell in grid cells.
  static constexpr DWORD kCellSize = 2;
  // The byte of a cell no walk has reached.
  static constexpr BYTE kUnreached = 255;

  // The table of the level's map grid, every byte 255, built in the
  // player's memory (AINew). Throws CXxxException 0x80048008 when the
  // memory cannot supply the bytes. A level whose grid gives no size is
  // taken as 0 × 0 cells.
  CAIMapDistance_MapTable(CAIPlayer* player, CMapGrid* level);
  // A copy of the bytes in the memory of the current computer player.
  CAIMapDistance_MapTable(const CAIMapDistance_MapTable& other);
  CAIMapDistance_MapTable& operator=(const CAIMapDistance_MapTable&) = delete;
  // Gives the bytes back.
  ~CAIMapDistance_MapTable() override;

  AI_DECLARE_UNREGISTERED_CLASS(CAIMapDistance_MapTable, "CAIMapDistance_MapTable")

  CMapGrid* GetLevel() const { return m_pLevel; }
  DWORD GetWidth() const { return m_dwWidth; }
  DWORD GetHeight() const { return m_dwHeight; }
  DWORD GetCellCount() const { return m_dwCellCount; }
  BYTE* GetCells() const { return m_pCells; }

  CMapGrid* m_pLevel = nullptr;
  DWORD m_dwWidth = 0;
  DWORD m_dwHeight = 0;
  DWORD m_dwCellSize = kCellSize;
  DWORD m_dwCellCount = 0;
  BYTE* m_pCells = nullptr;

 private:
  void AllocateCells(CAIPlayer* player);
};
