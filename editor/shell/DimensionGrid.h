// The grid of a map's dimension entity: for every cell the list of the
// entities whose footprint covers it, and each entity's footprint
// registration (its anchor cell, one node per shape cell).
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/entities/EntityQuery.h"
#include "world/entities/WorldAccess.h"
#include "world/math/WorldIds.h"

class CMap;

// Cells nearer the edge than this are outside the placement margin.
inline constexpr LONG kDimensionMargin = 2;

// When on, every cell counts as free and nothing conflicts.
extern bool g_bForcePlace;

// The grid is the world record its entities are placed in: the entity
// queries of the shared code reach it through the editor's grid access.
class DimensionGrid : public SWorld {
 public:
  DimensionGrid(LONG width, LONG height);
  DimensionGrid(const DimensionGrid&) = delete;
  DimensionGrid& operator=(const DimensionGrid&) = delete;
  ~DimensionGrid();

  LONG GetWidth() const { return m_iWidth; }
  LONG GetHeight() const { return m_iHeight; }
  // x and z from 2 to width - 3 and height - 3.
  bool IsInsideMargin(LONG x, LONG z) const;
  bool IsOnGrid(LONG x, LONG z) const { return x >= 0 && z >= 0 && x < m_iWidth && z < m_iHeight; }
  // Head of the cell's list; null when empty or off the grid.
  SCellNode* GetCellHead(LONG x, LONG z) const;
  int CountCell(LONG x, LONG z) const;

  // Appends one node per shape cell (anchor + offset) to the cells' lists;
  // the first cell outside the margin stops the registration there (false).
  // An entity registered before is unregistered first.
  bool Register(SEntity* entity, const CellPos& anchor, const std::vector<CellPos>& offsets);
  // Unlinks the entity's nodes; nothing when it is not registered here.
  void Unregister(SEntity* entity);
  bool IsRegistered(const SEntity* entity) const { return m_Footprints.count(entity) != 0; }
  const CellPos* GetAnchor(const SEntity* entity) const;
  const std::vector<CellPos>* GetOffsets(const SEntity* entity) const;
  static DimensionGrid* FromWorld(SWorld* world) { return static_cast<DimensionGrid*>(world); }
  // The map the grid belongs to and its id (none for a grid made without
  // a map).
  CMap* GetMap() const { return m_pMap; }
  DWORD GetMapId() const { return m_dwMapId; }
  void SetMap(CMap* map, DWORD mapId) {
    m_pMap = map;
    m_dwMapId = mapId;
  }
  std::vector<SEntity*> GetRegistered() const;

  // Re-makes the grid at the new size with every registered entity moved
  // by (dx, dz); the entities that no longer fit are unregistered and
  // returned.
  std::vector<SEntity*> Resize(LONG width, LONG height, LONG dx, LONG dz);

  bool IsCellFree(LONG x, LONG z) const;
  bool IsCellFreeForLayer(LONG x, LONG z, BYTE layer) const;
  bool IsShapeOccupied(LONG x, LONG z, const std::vector<CellPos>& offsets, BYTE layer) const;

 private:
  struct SFootprint {
    CellPos anchor;
    std::vector<CellPos> offsets;
    std::vector<SCellNode> nodes;
    size_t linked = 0;
  };
  LONG m_iWidth;
  LONG m_iHeight;
  CMap* m_pMap = nullptr;
  DWORD m_dwMapId = 0;
  std::vector<SCellNode*> m_Heads;
  std::vector<SCellNode*> m_Tails;
  std::unordered_map<const SEntity*, SFootprint> m_Footprints;

  void Link(SCellNode* node, LONG x, LONG z);
  void Unlink(SCellNode* node, LONG x, LONG z);
};

// The entities of an inclusive rectangle of a dimension grid, each once
// (through a query mark buffer), skipping selected entities while the
// switch is set. Without a free mark buffer the query is empty.
class CEditorRectQuery {
 public:
  CEditorRectQuery() = default;
  CEditorRectQuery(const CEditorRectQuery&) = delete;
  CEditorRectQuery& operator=(const CEditorRectQuery&) = delete;
  ~CEditorRectQuery() { End(); }

  void Prepare() { m_bSkipSelected = false; }
  void SetSkipSelected(bool skip) { m_bSkipSelected = skip; }
  // False when no mark buffer was free (the query is then empty). Without
  // a grid the first map's (the dimension in slot 2) is walked.
  bool Begin(const DimensionGrid* grid, LONG left, LONG top, LONG right, LONG bottom);
  SEntity* Next();
  void End();

 private:
  bool m_bSkipSelected = false;
  const DimensionGrid* m_pGrid = nullptr;
  SCellNode* m_pNode = nullptr;
  LONG m_iLeft = 0, m_iTop = 0, m_iRight = -1, m_iBottom = -1;
  LONG m_iColumn = 0, m_iRow = 0;
  bool m_bResume = false;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// The editor's selection of entities (kept beside the table).
bool IsEditorEntitySelected(const SEntity* entity);
void SetEditorEntitySelected(SEntity* entity, bool selected);
// Takes every entity of a table (first, count records) out of the
// selection: a released or emptied table leaves no record marked for the
// entity that takes its place next.
void DeselectEditorEntitiesIn(const SEntity* first, std::size_t count);

// While set, the shape-cell query passes over selected entities (the
// selection tools set it from the Shift key).
extern bool g_QuerySkipSelected;

// The entities on the cells within a range of a footprint placed at a cell
// (every cell whose distance from a footprint cell is at most the range),
// each once through a mark buffer. Without a free buffer the query is
// empty and Begin says so.
class CEditorAreaQuery {
 public:
  CEditorAreaQuery() = default;
  CEditorAreaQuery(const CEditorAreaQuery&) = delete;
  CEditorAreaQuery& operator=(const CEditorAreaQuery&) = delete;
  ~CEditorAreaQuery() { End(); }

  bool Begin(const DimensionGrid* grid, LONG x, LONG z, const std::vector<CellPos>& footprint, LONG range);
  SEntity* Next();
  void End();

 private:
  const DimensionGrid* m_pGrid = nullptr;
  std::vector<CellPos> m_Cells;
  size_t m_uCell = 0;
  SCellNode* m_pNode = nullptr;
  bool m_bInCell = false;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// A row-span shape: its first row, each row's first and last column and
// the number of cells it holds.
struct SRowSpanShape {
  LONG firstRow = 0;
  std::vector<std::pair<LONG, LONG>> rows;
  LONG cellCount = 0;
};

// The entities of a row-span shape's cells, each once; selected ones are
// passed over while g_QuerySkipSelected is set. The caller ends it.
class CEditorShapeCellQuery {
 public:
  CEditorShapeCellQuery() = default;
  CEditorShapeCellQuery(const CEditorShapeCellQuery&) = delete;
  CEditorShapeCellQuery& operator=(const CEditorShapeCellQuery&) = delete;
  ~CEditorShapeCellQuery() { End(); }

  // Without a grid the first map's (the dimension in slot 2) is walked.
  bool Begin(const DimensionGrid* grid, const SRowSpanShape* shape);
  SEntity* Next();
  void End();

 private:
  bool StepCell();

  const DimensionGrid* m_pGrid = nullptr;
  const SRowSpanShape* m_pShape = nullptr;
  LONG m_lVisited = 0;
  LONG m_lColumn = 0;
  LONG m_lRow = 0;
  SCellNode* m_pNode = nullptr;
  bool m_bInCell = false;
  SQueryMarkBuffer* m_pMarks = nullptr;
};

// The shared code's view of the editor's grids: a world record is a
// dimension grid; the wall records are the editor world's.
IEntityGridAccess& GetEditorGridAccess();
// Installs the editor's grid access (the holder does when it makes its
// world current) and takes it out again.
void InstallEditorGridAccess();
void RemoveEditorGridAccess();
