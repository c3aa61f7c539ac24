// The sector graph of a large map grid: the grid is cut into sectors of
// 16 x 16 cells, and for every movement class with a sector layer each
// sector is split into regions (connected cells on which the class can
// stand). Changes of the ground mark sectors dirty; the path-finder control
// list rebuilds them in its update, a sector at most once per 90 frames.
#pragma once

#include <vector>

#include "gameserver/grid/MapGrid.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/server/GameServerComponent.h"

struct SMoveClass;

inline constexpr LONG kSectorSize = 16;
inline constexpr int kSectorLayerCount = 3;
inline constexpr BYTE kNoRegion = 255;
inline constexpr LONG kSectorRebuildDelay = 90;
inline constexpr DWORD kNoSegmentStamp = 0xFFFFFFFFu;

// The segment ends of a border run that leads into one other sector: that
// sector's record (index in the graph's records; -1 for the other runs),
// the stamp of that record they were read with (kNoSegmentStamp: not read
// yet) and the ends, one per step. The segment end of a step is the index
// of the first step after it that leads into another region of that sector
// (or into none, or that has a skip of its own): the steps between lead
// into the region that step found.
struct SBorderRunSegments {
  LONG iNeighbour = -1;
  DWORD dwStamp = kNoSegmentStamp;
  BYTE* pEnds = nullptr;
};

// One region of a sector: what the searches read (the base) and the lists
// that the region builders keep for it.
struct SSectorRegion : SPathRegionEntry {
  LONG iCellStart = 0;           // first cell in the sector's cell lists
  const BYTE* pCellOffsets = nullptr;  // x, y pairs relative to the sector corner
  BYTE aBorderRuns[4][16] = {};  // top, left, bottom, right
  BYTE ucNumber = kNoRegion;

  // Links to other cells of the sector: entries of the first pass, then of
  // the second (3-byte headers, each followed by n 3-byte link records).
  BYTE ucLinkEntryCount = 0;
  BYTE ucLinkEntriesFirst = 0;
  BYTE ucLinkEntriesBoth = 0;
  const BYTE* pLinkList = nullptr;
  DWORD dwLinkBytes = 0;
  DWORD dwFirstPassBytes = 0;
  // Border runs through which the region touches the neighbouring sectors
  // (3-byte headers, each followed by n 6-byte cell records).
  BYTE ucBorderRunCount = 0;
  const BYTE* pBorderList = nullptr;
  DWORD dwBorderBytes = 0;
  // The segment ends of the border runs, one entry per run of pLinks.
  SBorderRunSegments* pLinkSegments = nullptr;
  // The corners of the 4 x 4 blocks of the sector it touches, row by row.
  BYTE ucBlockCount = 0;
  BYTE aBlockList[32] = {};
};

struct SSectorRecord {
  LONG iX = 0;
  LONG iY = 0;
  CMapGrid* pGrid = nullptr;
  LONG iDirtyFrame = 0;
  BYTE ucClass = 0;
  BYTE bDirty = 0;
  BYTE bChained = 0;
  LONG iRegionCount = 0;
  // Per sector one block of each kind, shared by its regions.
  std::vector<SSectorRegion> regions;
  std::vector<CellPos> cells;
  std::vector<BYTE> cellOffsets;
  std::vector<BYTE> linkBlock;
  std::vector<BYTE> borderBlock;
  std::vector<SPathRegionStep> steps;
  std::vector<SPathRegionRun> runs;
  // Per run of `runs` its segment ends (see SBorderRunSegments), and the
  // bytes they are kept in.
  std::vector<SBorderRunSegments> runSegments;
  std::vector<BYTE> segmentEnds;

  void FreeRegions();
};

class SectorGraph : public IPathRegionData, public CPathFinderControlItem {
 public:
  explicit SectorGraph(CMapGrid* grid);
  SectorGraph(const SectorGraph&) = delete;
  SectorGraph& operator=(const SectorGraph&) = delete;
  ~SectorGraph() override;

  void MarkDirty(SSectorRecord* record);
  // A cell of a grid layer changed its passability.
  static void OnCellChanged(SectorGraph* graph, LONG x, LONG y, int layer);
  void Update() override;
  // Sector (x, y) of a movement class's sector layer, or null.
  SSectorRecord* GetRecord(int moveClass, LONG x, LONG y);
  SSectorRecord* GetRecordOfLayer(LONG sectorLayer, LONG x, LONG y);
  // The region byte of a grid cell in a sector layer (255 outside).
  BYTE RegionByte(LONG sectorLayer, LONG x, LONG y) const;
  BYTE* RegionBytes(LONG sectorLayer) { return &m_RegionBytes[static_cast<size_t>(sectorLayer) * m_dwCellsPerLayer]; }

  void RebuildSector(SSectorRecord* record);
  void ComputeBorderRuns(SSectorRecord* record);

  // IPathRegionData.
  SPathRegionEntry* RegionAt(LONG sectorLayer, LONG x, LONG y) final { return RegionOfCell(sectorLayer, x, y); }
  bool IsSectorDirty(LONG sectorX, LONG sectorY) final { return SectorDirtyAt(sectorX, sectorY); }

  // The two look-ups of every region step of a search, inline for the
  // searches that know the grid's graph: the region of a cell (null for
  // region number 255 or a cell outside the whole sectors) and whether a
  // sector of any layer waits for its rebuild (outside: dirty).
  SSectorRegion* RegionOfCell(LONG sectorLayer, LONG x, LONG y) {
    if (sectorLayer < 0 || sectorLayer >= kSectorLayerCount || !m_pGrid->IsInside(x, y)) return nullptr;
    const BYTE number = m_RegionBytes[static_cast<size_t>(sectorLayer) * m_dwCellsPerLayer +
                                      static_cast<size_t>(y) * m_pGrid->m_dwColumns + static_cast<size_t>(x)];
    if (number == kNoRegion) return nullptr;
    const LONG sx = x / kSectorSize;
    const LONG sy = y / kSectorSize;
    if (sx >= m_iSectorsAcross || sy >= m_iSectorsDown) return nullptr;
    SSectorRecord& r = m_Records[static_cast<size_t>(sectorLayer * m_iSectorsPerLayer + sy * m_iSectorsAcross + sx)];
    if (number >= r.regions.size()) return nullptr;
    return &r.regions[number];
  }
  // RegionOfCell for a cell inside the grid, of a valid sector layer, whose
  // sector is one of the whole sectors (SectorDirtyAt reads it clean).
  SSectorRegion* RegionOfWholeSectorCell(LONG sectorLayer, LONG x, LONG y) {
    const BYTE number = m_RegionBytes[static_cast<size_t>(sectorLayer) * m_dwCellsPerLayer +
                                      static_cast<size_t>(y) * m_pGrid->m_dwColumns + static_cast<size_t>(x)];
    if (number == kNoRegion) return nullptr;
    SSectorRecord& r = m_Records[static_cast<size_t>(sectorLayer * m_iSectorsPerLayer + (y / kSectorSize) * m_iSectorsAcross +
                                                     x / kSectorSize)];
    if (number >= r.regions.size()) return nullptr;
    return &r.regions[number];
  }
  // The segment ends of a border run (link of a region of this graph in a
  // sector layer), read again when the sector it leads into was rebuilt
  // since; null for a run that does not lead into one sector.
  const BYTE* BorderSegmentEnds(LONG sectorLayer, const SPathRegionEntry* region, LONG link) {
    const SSectorRegion* r = static_cast<const SSectorRegion*>(region);
    if (r->pLinkSegments == nullptr || link < 0 || link >= r->iLinkCount) return nullptr;
    SBorderRunSegments& segments = r->pLinkSegments[link];
    if (segments.iNeighbour < 0) return nullptr;
    if (segments.dwStamp == m_Stamps[static_cast<size_t>(segments.iNeighbour)]) return segments.pEnds;
    return ReadSegmentEnds(sectorLayer, r->pLinks[link], segments);
  }
  bool SectorDirtyAt(LONG sectorX, LONG sectorY) const {
    if (sectorX < 0 || sectorY < 0 || sectorX >= m_iSectorsAcross || sectorY >= m_iSectorsDown) return true;
    return m_DirtyLayers[static_cast<size_t>(sectorY * m_iSectorsAcross + sectorX)] != 0;
  }
  DWORD TakeRegionBit() override;
  void ReturnRegionBit(DWORD bit) override;

  CMapGrid* m_pGrid;
  LONG m_iSectorsAcross = 0;
  LONG m_iSectorsDown = 0;
  LONG m_iSectorsPerLayer = 0;
  DWORD m_dwCellsPerLayer = 0;
  std::vector<SSectorRecord> m_Records;  // 3 layers x sectors per layer
  std::vector<BYTE> m_RegionBytes;       // 3 x cells per layer
  // Per sector the sector layers whose record of it is dirty (bit k for
  // layer k), read by every region step of a search.
  std::vector<BYTE> m_DirtyLayers;
  std::vector<SSectorRecord*> m_Dirty;   // the dirty chain, in marking order
  PathFinderControl* m_pControl = nullptr;  // the list the graph is chained in
  BYTE m_bBusy = 0;
  LONG m_iUpdateCount = 0;
  LONG m_iRebuilds = 0;
  // Per record a stamp that changes with every rebuild of it (0: never
  // built), the last one given.
  std::vector<DWORD> m_Stamps;
  DWORD m_dwLastStamp = 0;

 private:
  void Register();
  void Unregister();
  void BuildSearchLists(SSectorRecord* record);
  // Sets or clears a record's dirty flag and its bit in m_DirtyLayers.
  void SetDirty(SSectorRecord* record, bool dirty);
  const BYTE* ReadSegmentEnds(LONG sectorLayer, const SPathRegionRun& run, SBorderRunSegments& segments);
};

// The smallest table distance between a cell of the grid and the cells of a
// region of a sector; the index of that cell goes to outIndex when given.
float ClosestRegionCell(const SSectorRegion* region, const SSectorRecord* sector, LONG x, LONG y, LONG* outIndex);

// The current server frame (0 without a game server).
LONG CurrentServerFrame();
