/*
 * Cuts a map grid into sectors of 16 x 16 cells and keeps, per sector layer, a number for each
 * cell that says which connected region of its sector it belongs to. A changed cell puts the
 * affected sector records on a dirty chain, and Update works through that chain and rebuilds the
 * records that have waited long enough. A rebuild floods the cells into regions, derives the
 * border runs, has the link and border lists built, and finally flattens these into step and run
 * arrays for the searches. Regions hold raw pointers into their record's vectors, so those vectors
 * must not grow once the pointers are taken. Each rebuild also gives the record a new stamp, by
 * which neighbouring sectors notice that the region numbers they read earlier are out of date.
 */
#include "gameserver/pathfinder/SectorGraph.h"

#include <algorithm>
#include <cstdlib>

#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/RegionLinks.h"
#include "gameserver/server/GameServer.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"

namespace {

// The region bits of searches when no game server keeps them.
DWORD g_dwLocalRegionBits = 0;

// Looked up anew on each call. Without a game server the result is null: the graph then stays
// unregistered and region bits come from g_dwLocalRegionBits.
PathFinderControl* Control() { return g_pGameServer != nullptr ? g_pGameServer->m_pPathFinderControl : nullptr; }

// Direction index of the step from a border cell to its neighbour, per side.
constexpr BYTE kSideDirection[4] = {2, 3, 0, 1};

}  // namespace

LONG CurrentServerFrame() { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }

// The regions point into the other vectors, so all of them are emptied together. Position, class
// and dirty state stay, because RebuildSector still needs them to fill the record again.
void SSectorRecord::FreeRegions() {
  regions.clear();
  cells.clear();
  cellOffsets.clear();
  linkBlock.clear();
  borderBlock.clear();
  steps.clear();
  runs.clear();
  runSegments.clear();
  segmentEnds.clear();
  iRegionCount = 0;
}

SectorGraph::SectorGraph(CMapGrid* grid) : m_pGrid(grid) {
  grid->m_pSectorGraph = this;
  // The division drops a partial sector at the right or bottom edge: 100 columns give 6 sectors,
  // and columns 96 to 99 belong to none.
  m_iSectorsAcross = static_cast<LONG>(grid->m_dwColumns) / kSectorSize;
  m_iSectorsDown = static_cast<LONG>(grid->m_dwRows) / kSectorSize;
  m_iSectorsPerLayer = m_iSectorsAcross * m_iSectorsDown;
  m_dwCellsPerLayer = grid->m_dwColumns * grid->m_dwRows;
  // The size is fixed from here on: m_Dirty keeps pointers to the records, and a record's layer
  // and sector are worked out from its distance to the start of the vector.
  m_Records.resize(static_cast<size_t>(m_iSectorsPerLayer) * kSectorLayerCount);
  m_RegionBytes.assign(static_cast<size_t>(m_dwCellsPerLayer) * kSectorLayerCount, kNoRegion);
  m_DirtyLayers.assign(static_cast<size_t>(m_iSectorsPerLayer), 0);
  // Zero differs from kNoSegmentStamp, so a border run is read at its first use even if the sector
  // it leads into has not been built yet.
  m_Stamps.assign(m_Records.size(), 0);
  const LONG frame = CurrentServerFrame();
  for (int c = 0; c < kMoveClassCount; ++c) {
    const SMoveClass* mc = GetMoveClass(c);
    if (mc == nullptr || mc->iLayerB < 0 || mc->iLayerB >= kSectorLayerCount || mc->ucLayer >= grid->m_ucLayerCount)
      continue;
    for (LONG y = 0; y < m_iSectorsDown; ++y)
      for (LONG x = 0; x < m_iSectorsAcross; ++x) {
        SSectorRecord* r = GetRecordOfLayer(mc->iLayerB, x, y);
        r->ucClass = static_cast<BYTE>(c);
        r->iX = x;
        r->iY = y;
        r->pGrid = grid;
        r->iDirtyFrame = frame;
        SetDirty(r, true);
        r->bChained = 1;
        m_Dirty.push_back(r);
      }
  }
  Register();
}

SectorGraph::~SectorGraph() {
  for (SSectorRecord& r : m_Records) r.FreeRegions();
  Unregister();
  // The grid may refer to another graph by now; only a reference to this one is taken back.
  if (m_pGrid != nullptr && m_pGrid->m_pSectorGraph == this) m_pGrid->m_pSectorGraph = nullptr;
}

// Without a control nothing is chained, and a later MarkDirty of a clean record tries again. The
// control is remembered so that Unregister removes the graph from the same list.
void SectorGraph::Register() {
  if (m_bChained != 0) return;
  m_pControl = Control();
  if (m_pControl != nullptr) m_pControl->Add(this);
}

void SectorGraph::Unregister() {
  // A control that ended first has let go of its items already.
  if (m_bChained != 0 && m_pControl != nullptr) m_pControl->Remove(this);
  m_pControl = nullptr;
}

// Records lie layer by layer, then row by row. With 6 x 5 sectors, layer 1, x 2, y 3 is index 30 +
// 18 + 2 = 50; SetDirty splits the index the same way.
SSectorRecord* SectorGraph::GetRecordOfLayer(LONG sectorLayer, LONG x, LONG y) {
  if (sectorLayer < 0 || sectorLayer >= kSectorLayerCount || x < 0 || y < 0 || x >= m_iSectorsAcross ||
      y >= m_iSectorsDown)
    return nullptr;
  return &m_Records[static_cast<size_t>(sectorLayer * m_iSectorsPerLayer + y * m_iSectorsAcross + x)];
}

SSectorRecord* SectorGraph::GetRecord(int moveClass, LONG x, LONG y) {
  const SMoveClass* mc = GetMoveClass(moveClass);
  // A class without a sector layer has a negative iLayerB, which the range check there turns into
  // null.
  return mc != nullptr ? GetRecordOfLayer(mc->iLayerB, x, y) : nullptr;
}

BYTE SectorGraph::RegionByte(LONG sectorLayer, LONG x, LONG y) const {
  if (sectorLayer < 0 || sectorLayer >= kSectorLayerCount || !m_pGrid->IsInside(x, y)) return kNoRegion;
  return m_RegionBytes[static_cast<size_t>(sectorLayer) * m_dwCellsPerLayer +
                       static_cast<size_t>(y) * m_pGrid->m_dwColumns + static_cast<size_t>(x)];
}

void SectorGraph::MarkDirty(SSectorRecord* record) {
  if (record == nullptr) return;
  // The frame is renewed even when the record is already dirty, so the rebuild waits until the
  // sector has been left alone for kSectorRebuildDelay frames.
  record->iDirtyFrame = CurrentServerFrame();
  if (record->bDirty != 0) return;
  SetDirty(record, true);
  // A record may stand in the chain only once, or Update would rebuild it twice.
  if (record->bChained == 0) {
    record->bChained = 1;
    m_Dirty.push_back(record);
  }
  // Update leaves the control list when its chain runs empty, so a new mark has to bring the graph
  // back.
  Register();
}

void SectorGraph::OnCellChanged(SectorGraph* graph, LONG x, LONG y, int layer) {
  // Negative coordinates must go before the division, which rounds towards zero and would put cell
  // -1 into sector 0.
  if (graph == nullptr || x < 0 || y < 0) return;
  const LONG sx = x / kSectorSize;
  const LONG sy = y / kSectorSize;
  for (int c = 0; c < kMoveClassCount; ++c) {
    const SMoveClass* mc = GetMoveClass(c);
    if (mc == nullptr || mc->iLayerB < 0 || mc->ucLayer != layer) continue;
    graph->MarkDirty(graph->GetRecordOfLayer(mc->iLayerB, sx, sy));
    const CGridShape* shape = FindGridShape(mc->ucShape);
    const LONG w = shape != nullptr ? shape->ucSizeX : 1;
    const LONG h = shape != nullptr ? shape->ucSizeY : 1;
    // A footprint anchored in the last column or row of a sector to the left
    // or above may reach the cell.
    static constexpr LONG kBefore[3][2] = {{-1, 0}, {0, -1}, {-1, -1}};
    for (const auto& d : kBefore) {
      const LONG nsx = sx + d[0];
      const LONG nsy = sy + d[1];
      if (nsx < 0 || nsy < 0) continue;
      // The last anchor column of the sector is 16 * nsx + 15, and a footprint w wide reaches w -
      // 1 cells further. With w = 3, cells 16 and 17 still concern sector 0, cell 18 does not. On
      // an axis where the sector is the cell's own, the test holds for any size of at least 1, so
      // one condition serves all three neighbours.
      if (x < kSectorSize * nsx + w + 15 && y < kSectorSize * nsy + h + 15)
        graph->MarkDirty(graph->GetRecordOfLayer(mc->iLayerB, nsx, nsy));
    }
  }
}

void SectorGraph::Update() {
  const LONG frame = CurrentServerFrame();
  std::vector<SSectorRecord*> chain;
  // The chain is taken out first, so that records put back or marked during the loop go into
  // m_Dirty without disturbing the iteration.
  chain.swap(m_Dirty);
  for (SSectorRecord* r : chain) {
    // The first update ignores the delay, so a new graph gets its regions at once. Later, a record
    // marked at frame 1000 is put back up to frame 1089 and rebuilt from 1090 on. It keeps its
    // dirty and chained flags meanwhile.
    if (m_iUpdateCount > 0 && frame - r->iDirtyFrame < kSectorRebuildDelay) {
      m_Dirty.push_back(r);
      continue;
    }
    // The flags are cleared before the rebuild, so a mark set while it runs chains the record
    // again instead of being lost.
    SetDirty(r, false);
    r->bChained = 0;
    r->iDirtyFrame = 0;
    RebuildSector(r);
  }
  if (m_Dirty.empty()) Unregister();
  ++m_iUpdateCount;
}

void SectorGraph::RebuildSector(SSectorRecord* record) {
  const SMoveClass* mc = GetMoveClass(record->ucClass);
  if (mc == nullptr || mc->iLayerB < 0) return;
  ++m_iRebuilds;
  // Jumping from the reserved value to 1 keeps both kNoSegmentStamp and 0, the mark of a record
  // not yet built, from being given to a built one.
  if (++m_dwLastStamp == kNoSegmentStamp) m_dwLastStamp = 1;
  m_Stamps[static_cast<size_t>(record - m_Records.data())] = m_dwLastStamp;
  BYTE* bytes = RegionBytes(mc->iLayerB);
  const LONG x0 = record->iX * kSectorSize;
  const LONG y0 = record->iY * kSectorSize;
  const size_t columns = m_pGrid->m_dwColumns;
  auto byteAt = [&](LONG x, LONG y) -> BYTE& { return bytes[static_cast<size_t>(y) * columns + static_cast<size_t>(x)]; };
  // kNoRegion also means "not visited" to the flood below, so old numbers would keep cells out of
  // their new region.
  for (LONG y = y0; y < y0 + kSectorSize; ++y)
    for (LONG x = x0; x < x0 + kSectorSize; ++x) byteAt(x, y) = kNoRegion;

  const CGridShape* shape = FindGridShape(mc->ucShape);
  // The whole shape of the class is tested with the cell as its position, not just the cell
  // itself. This is why a change can matter to sectors to the left and above.
  auto stands = [&](LONG x, LONG y) {
    return CanPlaceAt(m_pGrid, nullptr, CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), 0}, shape, mc->ucLayer,
                      mc->ucClassBit, 4, 0, nullptr);
  };
  std::vector<std::pair<BYTE, BYTE>> cells;
  std::vector<LONG> counts;
  for (LONG y = y0; y < y0 + kSectorSize; ++y)
    for (LONG x = x0; x < x0 + kSectorSize; ++x) {
      // Numbers stop at 254, since 255 means no region. The scan runs row by row, so a region
      // starts at the leftmost cell of its topmost row.
      if (byteAt(x, y) != kNoRegion || counts.size() >= kNoRegion || !stands(x, y)) continue;
      // Flood the connected cells of the sector on which the class stands.
      const BYTE number = static_cast<BYTE>(counts.size());
      const size_t first = cells.size();
      // The number is written when a cell is queued, not when it is taken out, so no cell enters
      // the list twice.
      byteAt(x, y) = number;
      cells.emplace_back(static_cast<BYTE>(x - x0), static_cast<BYTE>(y - y0));
      // The list is both the queue and the result: it grows while it is read, which is why it is
      // walked by index. The cells of a region thus end up side by side.
      for (size_t at = first; at < cells.size(); ++at) {
        const LONG cx = x0 + cells[at].first;
        const LONG cy = y0 + cells[at].second;
        for (const auto& d : {std::pair<int, int>{0, 1}, {1, 0}, {0, -1}, {-1, 0}}) {
          const LONG nx = cx + d.first;
          const LONG ny = cy + d.second;
          // The flood stays inside the sector. Two areas joined only through a neighbouring sector
          // become two regions.
          if (nx < x0 || nx > x0 + 15 || ny < y0 || ny > y0 + 15 || byteAt(nx, ny) != kNoRegion) continue;
          if (!stands(nx, ny)) continue;
          byteAt(nx, ny) = number;
          cells.emplace_back(static_cast<BYTE>(nx - x0), static_cast<BYTE>(ny - y0));
        }
      }
      counts.push_back(static_cast<LONG>(cells.size() - first));
    }

  record->FreeRegions();
  record->iRegionCount = static_cast<LONG>(counts.size());
  record->regions.resize(counts.size());
  record->cellOffsets.reserve(cells.size() * 2);
  record->cells.reserve(cells.size());
  for (const auto& c : cells) {
    record->cellOffsets.push_back(c.first);
    record->cellOffsets.push_back(c.second);
    record->cells.push_back({static_cast<SHORT>(x0 + c.first), static_cast<SHORT>(y0 + c.second), 0});
  }
  LONG start = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    SSectorRegion& r = record->regions[i];
    static_cast<SPathRegionEntry&>(r) = SPathRegionEntry{};
    r.iCellCount = counts[i];
    r.iCellStart = start;
    // Offsets take two bytes per cell. After a first region of 40 cells, the second starts at cell
    // 40 and at offset byte 80. The pointers are taken only now that both lists are complete.
    r.pCellOffsets = record->cellOffsets.data() + 2 * start;
    r.pCells = record->cells.data() + start;
    r.iLayerCellCount = r.iCellCount;
    r.pLayerCells = r.pCells;
    r.fCost = FastSqrt(static_cast<float>(r.iCellCount));
    r.ucNumber = static_cast<BYTE>(i);
    r.sSectorX = static_cast<SHORT>(record->iX);
    r.sSectorY = static_cast<SHORT>(record->iY);
    r.spRepresentative = record->cells[static_cast<size_t>(start)];
    start += counts[i];
    BuildBlockList(&r);
  }
  ComputeBorderRuns(record);
  BuildRegionLinks(this, record);
  BuildRegionBorders(this, record);
  // Has to come last, as it reads the link and border lists of the regions.
  BuildSearchLists(record);
}

// Stores for each border position how many cells from there on, without a gap, belong to the
// region. If it holds cells 3 to 6 of the top side, entries 3 to 6 are 4, 3, 2, 1 and the others
// 0. A corner cell counts on both of its sides.
void SectorGraph::ComputeBorderRuns(SSectorRecord* record) {
  const SMoveClass* mc = GetMoveClass(record->ucClass);
  if (mc == nullptr || mc->iLayerB < 0) return;
  const LONG x0 = record->iX * kSectorSize;
  const LONG y0 = record->iY * kSectorSize;
  // First cell and step along each side: top, left, bottom, right.
  static constexpr LONG kSide[4][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 15, 1, 0}, {15, 0, 0, 1}};
  for (SSectorRegion& r : record->regions) {
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < 16; ++i) {
        BYTE run = 0;
        for (int k = i; k < 16; ++k) {
          const LONG x = x0 + kSide[s][0] + k * kSide[s][2];
          const LONG y = y0 + kSide[s][1] + k * kSide[s][3];
          if (RegionByte(mc->iLayerB, x, y) != r.ucNumber) break;
          ++run;
        }
        r.aBorderRuns[s][i] = run;
      }
    }
  }
}

void SectorGraph::BuildSearchLists(SSectorRecord* record) {
  // The searches read the link lists as two runs of steps relative to the
  // sector corner (first pass, second pass), the border runs as runs of
  // absolute neighbour cells.
  struct SPending {
    // Places in the step list are kept as indexes, because the list still grows and may move;
    // pointers are made once it is complete.
    size_t region;
    size_t first;
    LONG count;
    bool border;
  };
  std::vector<SPending> pending;
  std::vector<size_t> regionBase(record->regions.size(), 0);
  record->steps.clear();
  for (size_t i = 0; i < record->regions.size(); ++i) {
    const SSectorRegion& r = record->regions[i];
    regionBase[i] = pending.size();
    for (int pass = 0; pass < 2; ++pass) {
      const DWORD from = pass == 0 ? 0 : r.dwFirstPassBytes;
      const DWORD to = pass == 0 ? r.dwFirstPassBytes : r.dwLinkBytes;
      const size_t first = record->steps.size();
      for (DWORD at = from; at + kLinkHeaderSize <= to;) {
        // An entry is a header with its record count in the third byte, then that many records:
        // with 3-byte headers and records, a count of 2 takes 9 bytes.
        const BYTE n = r.pLinkList[at + 2];
        at += kLinkHeaderSize;
        // The first two bytes of a record are read as signed offsets, so 255 means -1.
        for (BYTE k = 0; k < n; ++k, at += kLinkRecordSize)
          record->steps.push_back({static_cast<SHORT>(static_cast<signed char>(r.pLinkList[at])),
                                   static_cast<SHORT>(static_cast<signed char>(r.pLinkList[at + 1])),
                                   r.pLinkList[at + 2], 1});
      }
      // Both passes get a run even when it is empty, so the border runs of a region start exactly
      // two places after its base.
      pending.push_back({i, first, static_cast<LONG>(record->steps.size() - first), false});
    }
    for (DWORD at = 0; at + kBorderHeaderSize <= r.dwBorderBytes;) {
      const BYTE side = r.pBorderList[at];
      const BYTE n = r.pBorderList[at + 2];
      at += kBorderHeaderSize;
      const size_t first = record->steps.size();
      for (BYTE k = 0; k < n; ++k, at += kBorderRecordSize) {
        // Coordinates are stored low byte first: the bytes 44 and 1 give 44 + 256 = 300.
        const SHORT x = static_cast<SHORT>(r.pBorderList[at] | (r.pBorderList[at + 1] << 8));
        const SHORT y = static_cast<SHORT>(r.pBorderList[at + 2] | (r.pBorderList[at + 3] << 8));
        record->steps.push_back({x, y, kSideDirection[side & 3], 1});
      }
      pending.push_back({i, first, static_cast<LONG>(n), true});
    }
  }
  record->runs.clear();
  record->runs.reserve(pending.size());
  std::vector<LONG> borderRuns(record->regions.size(), 0);
  for (const SPending& p : pending) {
    if (p.border) ++borderRuns[p.region];
    record->runs.push_back({p.count, record->steps.empty() ? nullptr : record->steps.data() + p.first});
  }
  // The border runs that lead into one other sector get room for their
  // segment ends, read at their first use.
  const LONG layer = static_cast<LONG>(record - m_Records.data()) / m_iSectorsPerLayer;
  // Fresh entries carry kNoSegmentStamp, so after a rebuild of this sector its runs are read again
  // too.
  record->runSegments.assign(record->runs.size(), SBorderRunSegments{});
  record->segmentEnds.clear();
  for (size_t k = 0; k < pending.size(); ++k) {
    const SPending& p = pending[k];
    // A segment end can be as large as the step count and is kept in one byte, hence the limit of
    // 255.
    if (!p.border || p.count <= 0 || p.count > 255) continue;
    const SPathRegionStep* steps = record->steps.data() + p.first;
    LONG neighbour = -1;
    for (LONG i = 0; i < p.count; ++i) {
      const LONG x = steps[i].x;
      const LONG y = steps[i].y;
      LONG at = -1;
      if (m_pGrid->IsInside(x, y) && x / kSectorSize < m_iSectorsAcross && y / kSectorSize < m_iSectorsDown)
        at = layer * m_iSectorsPerLayer + (y / kSectorSize) * m_iSectorsAcross + x / kSectorSize;
      // One cell outside the whole sectors, or in a different sector from the cells before it,
      // disqualifies the run, which then keeps iNeighbour at -1.
      if (at < 0 || (i > 0 && at != neighbour)) {
        neighbour = -1;
        break;
      }
      neighbour = at;
    }
    if (neighbour < 0) continue;
    record->runSegments[k].iNeighbour = neighbour;
    // Growing may move the bytes, so pEnds is set in a second loop that visits the same runs in
    // the same order.
    record->segmentEnds.resize(record->segmentEnds.size() + static_cast<size_t>(p.count), 0);
  }
  size_t at = 0;
  for (size_t k = 0; k < pending.size(); ++k) {
    if (record->runSegments[k].iNeighbour < 0) continue;
    record->runSegments[k].pEnds = record->segmentEnds.data() + at;
    at += static_cast<size_t>(pending[k].count);
  }
  for (size_t i = 0; i < record->regions.size(); ++i) {
    SSectorRegion& r = record->regions[i];
    // A region owns a consecutive stretch of runs: first pass, second pass, then its borders. With
    // 3 border runs, region 0 takes runs 0 to 4 and region 1 has base 5.
    const size_t base = regionBase[i];
    r.iNeighbourListCount = 2;
    r.pNeighbourLists = record->runs.data() + base;
    r.iLinkCount = borderRuns[i];
    r.pLinks = r.iLinkCount > 0 ? record->runs.data() + base + 2 : nullptr;
    r.pLinkSegments = r.iLinkCount > 0 ? record->runSegments.data() + base + 2 : nullptr;
  }
}

// Walks the run backwards so that a step can take over the end of the step after it. Region
// numbers 4, 4, 7, 7, 7 give the ends 2, 2, 5, 5, 5, as long as no skip is above 1. Expects a run
// with a valid iNeighbour, whose cells were checked to lie inside the grid.
const BYTE* SectorGraph::ReadSegmentEnds(LONG sectorLayer, const SPathRegionRun& run, SBorderRunSegments& segments) {
  // The sector led into was rebuilt (or the run is new): its region numbers
  // along the run are read again.
  const BYTE* bytes = RegionBytes(sectorLayer);
  auto numberAt = [&](const SPathRegionStep& s) {
    return bytes[static_cast<size_t>(s.y) * m_pGrid->m_dwColumns + static_cast<size_t>(s.x)];
  };
  BYTE* ends = segments.pEnds;
  BYTE next = kNoRegion;
  for (LONG k = run.count - 1; k >= 0; --k) {
    const BYTE number = numberAt(run.steps[k]);
    // Steps into no region do not join, so each ends right after itself: 4, 255, 255, 4 gives 1,
    // 2, 3, 4.
    const bool joins = k + 1 < run.count && number != kNoRegion && next == number && run.steps[k + 1].skip <= 1;
    ends[k] = joins ? ends[k + 1] : static_cast<BYTE>(k + 1);
    next = number;
  }
  // From now on BorderSegmentEnds returns the stored bytes directly, until a rebuild of the
  // neighbour changes its stamp.
  segments.dwStamp = m_Stamps[static_cast<size_t>(segments.iNeighbour)];
  return ends;
}

// Each layer has its own bit, so cleaning one layer leaves the sector dirty while another still
// waits. With 30 sectors per layer, record 50 is sector 20 in layer 1 and uses bit value 2.
void SectorGraph::SetDirty(SSectorRecord* record, bool dirty) {
  record->bDirty = dirty ? 1 : 0;
  const size_t index = static_cast<size_t>(record - m_Records.data());
  const size_t sector = index % static_cast<size_t>(m_iSectorsPerLayer);
  const BYTE bit = static_cast<BYTE>(1u << (index / static_cast<size_t>(m_iSectorsPerLayer)));
  if (dirty) m_DirtyLayers[sector] |= bit;
  else m_DirtyLayers[sector] &= static_cast<BYTE>(~bit);
}

// The caller owns the bit until it gives it back through ReturnRegionBit. Without a control, the
// lowest free one of bits 0 to 30 is handed out, and 0 when all 31 are taken.
DWORD SectorGraph::TakeRegionBit() {
  if (PathFinderControl* c = Control()) {
    const DWORD bit = c->GetFreeSearchBit();
    c->TakeSearchBits(bit);
    return bit;
  }
  for (int b = 0; b < 31; ++b) {
    const DWORD mask = 1u << b;
    if ((g_dwLocalRegionBits & mask) == 0) {
      g_dwLocalRegionBits |= mask;
      return mask;
    }
  }
  return 0;
}

void SectorGraph::ReturnRegionBit(DWORD bit) {
  if (PathFinderControl* c = Control()) c->ReleaseSearchBits(bit);
  else g_dwLocalRegionBits &= ~bit;
}

// Tries every cell of the region. A null argument or an empty region gives 99999 and index -1. The
// index counts within the region's own cells, not the sector's list.
float ClosestRegionCell(const SSectorRegion* region, const SSectorRecord* sector, LONG x, LONG y, LONG* outIndex) {
  float best = 99999.0f;
  LONG bestIndex = -1;
  if (region != nullptr && sector != nullptr) {
    for (LONG i = 0; i < region->iCellCount; ++i) {
      const LONG cx = sector->iX * kSectorSize + region->pCellOffsets[2 * i];
      const LONG cy = sector->iY * kSectorSize + region->pCellOffsets[2 * i + 1];
      // Differences are capped before the table look-up, so 1500 cells away counts as 1023.
      const LONG dx = std::min<LONG>(std::abs(cx - x), 1023);
      const LONG dy = std::min<LONG>(std::abs(cy - y), 1023);
      const float d = CellDistanceLookup(static_cast<int>(dx), static_cast<int>(dy));
      // The strict comparison keeps the first of several equally near cells.
      if (d < best) {
        best = d;
        bestIndex = i;
      }
    }
  }
  if (outIndex != nullptr) *outIndex = bestIndex;
  return best;
}
