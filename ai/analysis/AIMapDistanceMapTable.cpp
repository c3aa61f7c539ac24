/*
 * Keeps one byte per 2 x 2 block of grid cells for a map level. Both constructors set the side
 * lengths first and then call AllocateCells, which sizes the buffer from them and fills it with
 * 255; the destructor gives the buffer back.
 */
#include "ai/analysis/AIMapDistanceMapTable.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "world/entities/WorldAccess.h"

namespace {

// The table cells across a level side of that many grid cells.
DWORD AITableSide(LONG gridCells) { return static_cast<DWORD>(gridCells) / CAIMapDistance_MapTable::kCellSize + 1; }

}  // namespace

// A side of 5 grid cells gives 5 / 2 + 1 = 3 table cells, and a side of 0 still gives 1, so the
// buffer holds at least one byte.
CAIMapDistance_MapTable::CAIMapDistance_MapTable(CAIPlayer* player, CMapGrid* level) : m_pLevel(level) {
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  if (access == nullptr || level == nullptr || !access->GetMapGridInfo(level, &info)) info = SMapGridInfo();
  m_dwWidth = AITableSide(info.width > 0 ? info.width : 0);
  m_dwHeight = AITableSide(info.height > 0 ? info.height : 0);
  AllocateCells(player);
}

CAIMapDistance_MapTable::CAIMapDistance_MapTable(const CAIMapDistance_MapTable& other)
    : CAIMassObject(other), m_pLevel(other.m_pLevel), m_dwWidth(other.m_dwWidth), m_dwHeight(other.m_dwHeight) {
  AllocateCells(AICurrentPlayer());
  if (other.m_pCells != nullptr) std::memcpy(m_pCells, other.m_pCells, m_dwCellCount);
}

CAIMapDistance_MapTable::~CAIMapDistance_MapTable() {
  if (m_pCells != nullptr) AIFreeObject(m_pCells);
  m_pCells = nullptr;
}

void CAIMapDistance_MapTable::AllocateCells(CAIPlayer* player) {
  // Multiplied in 64 bits, so a large product is caught by the limit below instead of wrapping to
  // a small count.
  const unsigned long long count = static_cast<unsigned long long>(m_dwWidth) * m_dwHeight;
  if (count > XXX_MAX_ALLOC_SIZE) throw CXxxException(XXX_E_OUTOFMEMORY);
  m_dwCellCount = static_cast<DWORD>(count);
  m_pCells = static_cast<BYTE*>(AIAllocObject(player, m_dwCellCount, AIClassName()));
  std::memset(m_pCells, kUnreached, m_dwCellCount);
}
