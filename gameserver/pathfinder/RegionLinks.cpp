/*
 * Turns the numbered regions of a sector into the byte lists that a search reads. For links, a
 * region's cells are scanned twice, first with the strict and then with the looser occupant rule,
 * while two mark bits from the query pool keep a neighbour cell from being listed twice. For
 * borders, each side of the sector is cut into runs of the region's cells. Both builders write
 * into a scratch vector, move it into the sector and only then point the regions into it. The
 * region number of each cell must be in place beforehand.
 */
#include "gameserver/pathfinder/RegionLinks.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

PFN_OCCUPANTPASSAGE g_pfnOccupantPassage = nullptr;

namespace {

// Indexed by the direction byte of a link record: 0 is y + 1, 1 is x + 1, 2 is y - 1 and 3 is x -
// 1.
constexpr signed char kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

// How to walk one sector side: its first cell, the step to the next cell, and the offset to the
// touching cell outside. Side 3 starts at (15, 0), steps by (0, 1) and touches the cells at x + 1.
struct SSide {
  LONG firstX, firstY;  // relative to the sector corner
  LONG stepX, stepY;
  LONG nbX, nbY;
};
constexpr SSide kSides[4] = {
    {0, 0, 1, 0, 0, -1}, {0, 0, 0, 1, -1, 0}, {0, 15, 1, 0, 0, 1}, {15, 0, 0, 1, 1, 0}};
constexpr BYTE kOppositeSide[4] = {2, 3, 0, 1};

bool IsPassageOccupant(const SEntity* occupant) {
  return occupant != nullptr && occupant->pType != nullptr && occupant->pType->cType == kPassageOccupantKind;
}

// Low byte first, so 300 is stored as 44, 1. Border records hold map coordinates, which may not
// fit one byte; link records are relative to the sector and do.
void PutShort(std::vector<BYTE>& out, LONG v) {
  out.push_back(static_cast<BYTE>(v & 0xFF));
  out.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}

struct SLinkPass {
  SectorGraph* graph;
  SSectorRecord* sector;
  SSectorRegion* area;
  const SMoveClass* moveClass;
  int classIndex;
  const BYTE* regionBytes;
  std::vector<BYTE>* out;
};

// Appends the entries of one pass: a header with the cell's x and y in the sector and a record
// count, then a record of x, y and direction for each neighbour linked. Each listed neighbour gets
// the mark, so one that touches two cells of the area is listed once, under the cell scanned
// first.
void CollectAreaLinks(const SLinkPass& p, DWORD mark, DWORD excluded, int mode, BYTE* passCounter) {
  const LONG x0 = p.sector->iX * kSectorSize;
  const LONG y0 = p.sector->iY * kSectorSize;
  CMapGrid* grid = p.graph->m_pGrid;
  const int layer = p.moveClass->ucLayer;
  for (LONG i = 0; i < p.area->iCellCount; ++i) {
    const LONG cx = p.area->pCellOffsets[2 * i];
    const LONG cy = p.area->pCellOffsets[2 * i + 1];
    // The header is written at the first link found, so a cell without links adds no bytes. It is
    // kept as an index because push_back may move the buffer.
    size_t header = static_cast<size_t>(-1);
    for (int d = 0; d < 4; ++d) {
      const LONG nx = x0 + cx + kStep[d][0];
      const LONG ny = y0 + cy + kStep[d][1];
      // Neighbours beyond the 16 x 16 sector are left to the border lists.
      if (nx < x0 || nx > x0 + 15 || ny < y0 || ny > y0 + 15) continue;
      SMapGridCell* cell = grid->GetCell(layer, nx, ny);
      if (cell == nullptr) continue;
      if ((cell->dwFlags & (mark | excluded)) != 0) continue;
      if (p.regionBytes[static_cast<size_t>(ny) * grid->m_dwColumns + static_cast<size_t>(nx)] == p.area->ucNumber)
        continue;
      if (!ShapeFitsAt(grid, nx, ny, p.moveClass->ucShape, p.classIndex, layer, mode)) continue;
      if (header == static_cast<size_t>(-1)) {
        header = p.out->size();
        p.out->push_back(static_cast<BYTE>(cx));
        p.out->push_back(static_cast<BYTE>(cy));
        p.out->push_back(0);
        ++p.area->ucLinkEntryCount;
        ++*passCounter;
      }
      cell->dwFlags |= mark;
      p.out->push_back(static_cast<BYTE>(nx - x0));
      p.out->push_back(static_cast<BYTE>(ny - y0));
      p.out->push_back(static_cast<BYTE>(d));
      ++(*p.out)[header + 2];
    }
  }
}

// Clears the marks from the neighbour cells of the link entries in
// [from, end) of the list.
void ClearLinkMarks(const SLinkPass& p, size_t from, DWORD marks) {
  const std::vector<BYTE>& list = *p.out;
  const LONG x0 = p.sector->iX * kSectorSize;
  const LONG y0 = p.sector->iY * kSectorSize;
  size_t at = from;
  // Steps through the layout that CollectAreaLinks writes, so the two must change together. After
  // a header with count 2, the next header lies 3 + 2 * 3 = 9 bytes on.
  while (at + kLinkHeaderSize <= list.size()) {
    const BYTE n = list[at + 2];
    at += kLinkHeaderSize;
    for (BYTE k = 0; k < n; ++k, at += kLinkRecordSize) {
      SMapGridCell* cell = p.graph->m_pGrid->GetCell(p.moveClass->ucLayer, x0 + static_cast<signed char>(list[at]),
                                                     y0 + static_cast<signed char>(list[at + 1]));
      if (cell != nullptr) cell->dwFlags &= ~marks;
    }
  }
}

void BuildAreaLinks(const SLinkPass& p) {
  SSectorRegion* a = p.area;
  if (a->iCellCount == 0) return;
  a->ucLinkEntryCount = a->ucLinkEntriesFirst = a->ucLinkEntriesBoth = 0;
  const size_t start = p.out->size();
  const DWORD m1 = g_QueryStackPool.Acquire(__FILE__, __LINE__);
  // Zero until taken: if the second Acquire throws, the handler adds nothing to the mask and
  // Release ignores the value.
  DWORD m2 = 0;
  try {
    m2 = g_QueryStackPool.Acquire(__FILE__, __LINE__);
    CollectAreaLinks(p, m1, 0, 0, &a->ucLinkEntriesFirst);
    a->dwFirstPassBytes = static_cast<DWORD>(p.out->size() - start);
    // The second count goes on from the first: 5 entries in the first pass and 2 in the second
    // give 5 and 7. A cell may own an entry in both passes.
    a->ucLinkEntriesBoth = a->ucLinkEntriesFirst;
    // Neighbours marked by the first pass are excluded, so this adds only those that mode 0
    // refused and mode 1 accepts.
    CollectAreaLinks(p, m2, m1, 1, &a->ucLinkEntriesBoth);
  } catch (...) {
    ClearLinkMarks(p, start, m1 | m2);
    g_QueryStackPool.Release(m2);
    g_QueryStackPool.Release(m1);
    throw;
  }
  // The marks must go before the bits do, or the next taker would find cells that look already
  // visited.
  ClearLinkMarks(p, start, m1 | m2);
  g_QueryStackPool.Release(m2);
  g_QueryStackPool.Release(m1);
}

void ScanBorderSide(const CMapGrid* grid, const SSectorRecord* sector, SSectorRegion* area, const BYTE* regionBytes,
                    int side, std::vector<BYTE>& out) {
  const SSide& s = kSides[side];
  LONG x = sector->iX * kSectorSize + s.firstX;
  LONG y = sector->iY * kSectorSize + s.firstY;
  const LONG firstNx = x + s.nbX;
  const LONG firstNy = y + s.nbY;
  // Testing one outside cell is enough for the whole side: the others share its coordinate across
  // the side, and along the side they match cells that are tested with IsInside below.
  if (firstNx < 0 || firstNy < 0 || static_cast<DWORD>(firstNx) >= grid->m_dwColumns ||
      static_cast<DWORD>(firstNy) >= grid->m_dwRows)
    return;
  LONG i = 0;
  while (i < 16) {
    // The run length is not known yet, so room for the header is reserved here and either filled
    // in or cut off again after the run.
    const size_t header = out.size();
    out.resize(header + kBorderHeaderSize);
    BYTE n = 0;
    // One run: the side cells from i on that belong to the area.
    while (i + n < 16) {
      const LONG cx = x + n * s.stepX;
      const LONG cy = y + n * s.stepY;
      if (!grid->IsInside(cx, cy) ||
          regionBytes[static_cast<size_t>(cy) * grid->m_dwColumns + static_cast<size_t>(cx)] != area->ucNumber)
        break;
      PutShort(out, cx + s.nbX);
      PutShort(out, cy + s.nbY);
      out.push_back(0);
      out.push_back(static_cast<BYTE>(i + n));
      ++n;
    }
    // If the area holds side cells 2 to 4, i passes 0 and 1 singly, then a run of 3 is written and
    // the scan goes on at 5.
    if (n > 0) {
      out[header] = static_cast<BYTE>(side);
      out[header + 1] = kOppositeSide[side];
      out[header + 2] = n;
      ++area->ucBorderRunCount;
      i += n;
      x += n * s.stepX;
      y += n * s.stepY;
    } else {
      out.resize(header);
      ++i;
      x += s.stepX;
      y += s.stepY;
    }
  }
}

}  // namespace

bool ShapeFitsAt(const CMapGrid* grid, LONG x, LONG y, int shapeIndex, int classIndex, int layer, int mode) {
  const SMoveClass* mc = GetMoveClass(classIndex);
  const CGridShape* shape = FindGridShape(shapeIndex);
  if (grid == nullptr || mc == nullptr) return false;
  // An unknown shape or one without cells gives a count of 0, so no cell is tested and the result
  // is true.
  const LONG count = shape != nullptr && shape->pCells != nullptr ? shape->iNumCells : 0;
  for (LONG i = 0; i < count; ++i) {
    const SMapGridCell* cell = grid->GetCell(layer, x + shape->pCells[i].x, y + shape->pCells[i].y);
    if (cell == nullptr) return false;
    if (cell->ucLevel > mc->ucMaxSlope) return false;
    if (mc->pCodeFactors == nullptr || cell->ucTerrainClass >= kTerrainClassCount ||
        mc->pCodeFactors[cell->ucTerrainClass] == 0.0f)
      return false;
    const bool passageKind = IsPassageOccupant(cell->pOccupant);
    if (mode == 0) {
      if (passageKind) return false;
    } else if (mode == 1) {
      if (passageKind && (g_pfnOccupantPassage == nullptr || g_pfnOccupantPassage(cell->pOccupant) == 0)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Collects the touched blocks in a 16-bit set first, so each is listed once and in row order
// however many cells it holds. Cell (5, 9) lies in block column 1, row 2, sets bit 1 + 4 * 2 = 9
// and is listed as the corner (4, 8).
void BuildBlockList(SSectorRegion* region) {
  WORD bits = 0;
  for (LONG i = 0; i < region->iCellCount; ++i)
    bits |= static_cast<WORD>(1u << ((region->pCellOffsets[2 * i] / 4) + 4 * (region->pCellOffsets[2 * i + 1] / 4)));
  BYTE count = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if ((bits & (1u << (c + 4 * r))) != 0) {
        region->aBlockList[2 * count] = static_cast<BYTE>(4 * c);
        region->aBlockList[2 * count + 1] = static_cast<BYTE>(4 * r);
        ++count;
      }
  region->ucBlockCount = count;
}

void BuildRegionLinks(SectorGraph* graph, SSectorRecord* sector) {
  if (sector->regions.empty()) {
    sector->linkBlock.clear();
    return;
  }
  const SMoveClass* mc = GetMoveClass(sector->ucClass);
  // Leaving here keeps the lists of the previous build as they were.
  if (mc == nullptr || mc->iLayerB < 0) return;
  std::vector<BYTE> scratch;
  std::vector<size_t> starts;
  SLinkPass pass{graph, sector, nullptr, mc, sector->ucClass, graph->RegionBytes(mc->iLayerB), &scratch};
  for (SSectorRegion& a : sector->regions) {
    starts.push_back(scratch.size());
    pass.area = &a;
    BuildAreaLinks(pass);
  }
  sector->linkBlock = std::move(scratch);
  // Pointers are set only now because the buffer could still move while it grew; until then just
  // the start offsets are known. A region's list ends where the next one starts, and the last ends
  // with the block.
  for (size_t i = 0; i < sector->regions.size(); ++i) {
    SSectorRegion& a = sector->regions[i];
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : sector->linkBlock.size();
    a.dwLinkBytes = static_cast<DWORD>(end - starts[i]);
    a.pLinkList = sector->linkBlock.empty() ? nullptr : sector->linkBlock.data() + starts[i];
  }
}

void BuildRegionBorders(SectorGraph* graph, SSectorRecord* sector) {
  if (sector->regions.empty()) {
    sector->borderBlock.clear();
    return;
  }
  const SMoveClass* mc = GetMoveClass(sector->ucClass);
  if (mc == nullptr || mc->iLayerB < 0) return;
  const BYTE* bytes = graph->RegionBytes(mc->iLayerB);
  std::vector<BYTE> scratch;
  std::vector<size_t> starts;
  for (SSectorRegion& a : sector->regions) {
    starts.push_back(scratch.size());
    // ScanBorderSide only adds to this count, over all four sides, so it must start from zero at
    // each build.
    a.ucBorderRunCount = 0;
    for (int side = 0; side < 4; ++side) ScanBorderSide(graph->m_pGrid, sector, &a, bytes, side, scratch);
  }
  sector->borderBlock = std::move(scratch);
  for (size_t i = 0; i < sector->regions.size(); ++i) {
    SSectorRegion& a = sector->regions[i];
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : sector->borderBlock.size();
    a.dwBorderBytes = static_cast<DWORD>(end - starts[i]);
    a.pBorderList = sector->borderBlock.empty() ? nullptr : sector->borderBlock.data() + starts[i];
  }
}
