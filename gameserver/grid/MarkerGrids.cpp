/*
 * Keeps one marker grid per entity slot and makes or remakes it on lookup. The functions that work
 * on the main grid or on all grids reach them through GetEntityMarkerGrid, so a clearing walk can
 * also create grids. Filling a grid reads the occupants of the walkable grid it was last sized
 * for.
 */
#include "gameserver/grid/MarkerGrids.h"

#include <algorithm>

#include "gameserver/grid/MapGrid.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

SMarkerState g_MarkerState;

void SMarkerGrid::Resize(DWORD width, DWORD height) {
  dwWidth = width;
  dwHeight = height;
  cells.assign(std::size_t{width} * height, 0);
}

void ClearMarkerGrid(SMarkerGrid* grid) {
  if (grid == nullptr || grid->IsEmpty()) return;
  std::fill(grid->cells.begin(), grid->cells.end(), BYTE{0});
}

namespace {

// The grids by entity slot, with the entity and walkable grid each was
// made for.
struct SSlotMarkers {
  DWORD dwEntity = 0;
  SMarkerGrid grid;
};

std::vector<SSlotMarkers>& SlotMarkers() {
  // The vector grows but does not shrink; an entry stays until its slot is looked up for another
  // entity or source.
  static std::vector<SSlotMarkers> slots;
  return slots;
}

}  // namespace

SMarkerGrid* GetEntityMarkerGrid(SEntity* entity) {
  if (entity == nullptr) return nullptr;
  const SOnShelterData* layer = entity->GetOnShelter();
  if (layer == nullptr) return nullptr;
  std::vector<SSlotMarkers>& slots = SlotMarkers();
  const std::size_t slot = entity->Id.wId;
  if (slots.size() <= slot) slots.resize(slot + 1);
  SSlotMarkers& entry = slots[slot];
  const CMapGrid* source = layer->pMapGrid;
  // The full id is compared, not just the slot, so an entity that takes over a used slot starts
  // with zeroed cells instead of its predecessor's marks.
  if (entry.dwEntity != entity->Id.uqId || entry.grid.pSource != source) {
    entry.dwEntity = entity->Id.uqId;
    entry.grid.pSource = source;
    if (source != nullptr)
      entry.grid.Resize(source->m_dwColumns, source->m_dwRows);
    else
      entry.grid.Resize(0, 0);
  }
  return &entry.grid;
}

SMarkerGrid* MainMarkerGrid() {
  SEntitySlotIterator slots(nullptr);
  return GetEntityMarkerGrid(slots.Next());
}

void ClearAllMarkerGrids() {
  SEntitySlotIterator slots(nullptr);
  while (SEntity* entity = slots.Next()) ClearMarkerGrid(GetEntityMarkerGrid(entity));
  g_MarkerState.ucCleared = 1;
}

SMarkerGrid* ClearMarkerBits(BYTE mask) {
  SMarkerGrid* grid = MainMarkerGrid();
  if (grid == nullptr) return nullptr;
  if (!grid->IsEmpty())
    for (BYTE& cell : grid->cells) cell = static_cast<BYTE>(cell & ~mask);
  // Other users' bits survive: mask 0x01 turns 0x03 into 0x02.
  return grid;
}

void MarkOccupiedCells(SMarkerGrid* grid, int layer) {
  if (grid == nullptr || grid->IsEmpty() || grid->pSource == nullptr) return;
  for (DWORD y = 0; y < grid->dwHeight; ++y)
    for (DWORD x = 0; x < grid->dwWidth; ++x) {
      const SMapGridCell* cell = grid->pSource->GetCell(layer, static_cast<LONG>(x), static_cast<LONG>(y));
      BYTE mark = 0;
      if (cell != nullptr && cell->pOccupant != nullptr) mark = cell->pOccupant->Owner != 0 ? 1 : 2;
      *grid->At(x, y) = mark;
    }
}

void MarkAllOccupiedCells(int layer) {
  ClearAllMarkerGrids();
  // The walk below starts with this same entity again; the second fill writes the same bytes.
  MarkOccupiedCells(MainMarkerGrid(), layer);
  SEntitySlotIterator slots(nullptr);
  while (SEntity* entity = slots.Next()) MarkOccupiedCells(GetEntityMarkerGrid(entity), layer);
}

void SetMarkerDisplay(int, int) {}
