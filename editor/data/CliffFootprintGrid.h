// The cliff pieces of a map at half its resolution: for every half cell the
// pieces whose footprint touches it and the one piece that claims it, so
// that the cliff placement finds the pieces an edit touches and removes
// those that no longer fit.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/Win32Types.h"

class CEditorMap;
struct SEntity;

// The type flag of a cliff piece.
inline constexpr DWORD kCliffPieceTypeFlag = 0x40000;
// The per-cell data flag that makes the cliff placement rebuild a cell.
inline constexpr BYTE kCliffCellRebuild = 0x02;

// One turn of a piece's shape: its offset from the placement cell, its
// size in cells and, row by row, whether each cell is claimed.
struct SCliffShapeQuadrant {
  LONG iOffsetX = 0;
  LONG iOffsetY = 0;
  LONG iWidth = 0;
  LONG iHeight = 0;
  std::vector<BYTE> claimed;

  bool IsClaimed(LONG column, LONG row) const {
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(iWidth) + static_cast<std::size_t>(column);
    return at < claimed.size() && claimed[at] != 0;
  }
};

// A shape table of a cliff piece's type: one shape per quadrant.
struct SCliffShapeTable {
  SCliffShapeQuadrant aQuadrants[4];
};

// The quadrant of a direction in degrees: the direction plus 1/2046, to the
// nearest whole degree, taken into 0 to 359; below 90 is 0, below 180 1,
// below 270 2, else 3.
int CliffQuadrantOfDirection(float degrees);

// What the grid asks of the terrain tools' cliff placement.
class ICliffPlacement {
 public:
  virtual ~ICliffPlacement() = default;
  virtual void RegisterMap(CEditorMap& map) = 0;
  virtual void UnregisterMap(CEditorMap& map) = 0;
  // After a resize: the old size, the offset and the old per-cell data.
  virtual void ShiftMap(CEditorMap& map, LONG oldWidth, LONG oldHeight, LONG dx, LONG dy,
                        const void* oldCellData) = 0;
  // Whether a piece of that shape and quadrant still fits at the cell.
  virtual bool Fits(CEditorMap& map, LONG column, LONG row, const SCliffShapeTable* table, int quadrant) = 0;
  // Takes a cliff piece off the map.
  virtual void RemovePiece(CEditorMap& map, SEntity* piece) = 0;
  // The shape table a piece of the type at the cell and direction uses;
  // null for none.
  virtual const SCliffShapeTable* QueryShapeTable(CEditorMap& map, LONG column, LONG row, const SEntity* piece) = 0;
};

// The cliff placement the maps talk to (null: none; nothing is asked).
void SetCliffPlacement(ICliffPlacement* placement);
ICliffPlacement* GetCliffPlacement();

struct CliffFootprint {
  LONG iFirstX = 0;
  LONG iFirstY = 0;
  LONG iCellX = 0;
  LONG iCellY = 0;
  SEntity* pEntity = nullptr;
  const SCliffShapeTable* pTable = nullptr;
  int iQuadrant = 0;
  CliffFootprint* pNext = nullptr;
  CliffFootprint* pPrev = nullptr;
};

class CCliffFootprintGrid {
 public:
  CCliffFootprintGrid(LONG mapWidth, LONG mapHeight);
  CCliffFootprintGrid(const CCliffFootprintGrid&) = delete;
  CCliffFootprintGrid& operator=(const CCliffFootprintGrid&) = delete;
  ~CCliffFootprintGrid();

  // Records a piece placed at the cell: every half cell its shape touches
  // lists it once; each claimed cell's half cell is marked with it (a later
  // claimer wins). Cells outside the grid are passed over.
  CliffFootprint* Add(LONG column, LONG row, SEntity* entity, const SCliffShapeTable* table, int quadrant);
  // Unlists the record; every cell it claimed loses its mark and gets the
  // rebuild flag in the map's per-cell data. Returns the record's entity.
  SEntity* Remove(CEditorMap& map, CliffFootprint* record);
  // Whether the cell's half cell is marked; the pieces listed there that no
  // longer fit are removed from the grid and the map.
  bool CheckCell(CEditorMap& map, LONG column, LONG row);
  // Everything released, then every cliff piece of the map recorded again.
  void Rebuild(CEditorMap& map);
  // After a resize by (dx, dy): the grid sized to the map, the pieces that
  // no longer fit at their moved cell removed, then rebuilt.
  void Shift(CEditorMap& map, LONG dx, LONG dy);

  LONG GetHalfWidth() const { return m_iHalfWidth; }
  LONG GetHalfHeight() const { return m_iHalfHeight; }
  DWORD GetRecordCount() const { return m_dwCount; }
  DWORD GetFreeCount() const { return m_dwFreeCount; }
  // The record marking the half cell of a cell, or null (also outside).
  const CliffFootprint* GetMark(LONG column, LONG row) const;
  // The records listed at the half cell of a cell, newest first.
  std::vector<const CliffFootprint*> GetListed(LONG column, LONG row) const;
  CliffFootprint* GetFirst() const { return m_Sentinel.pNext != &m_Sentinel ? m_Sentinel.pNext : nullptr; }

 private:
  struct SNode {
    CliffFootprint* pRecord;
    SNode* pNext;
  };
  CliffFootprint m_Sentinel;
  DWORD m_dwCount = 0;
  CliffFootprint* m_pFree = nullptr;
  DWORD m_dwFreeCount = 0;
  LONG m_iHalfWidth = 0;
  LONG m_iHalfHeight = 0;
  std::vector<CliffFootprint*> m_Marks;
  DWORD m_dwHalfCount = 0;
  std::vector<SNode*> m_Heads;

  // The half-cell index of a cell, or -1 outside the grid.
  long HalfIndex(LONG column, LONG row) const;
  void FreeNodes();
  void ReleaseRecords();
  void Resize(LONG mapWidth, LONG mapHeight);
  void Release(CliffFootprint* record);
};
