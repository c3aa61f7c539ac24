// The game server's grid of one map level: two layers (walkers, fliers) of
// cells at twice the map's resolution, and the players' views of the map.
#pragma once

#include <cstddef>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CMap;
class CXxxMemStream;
class ClearanceSet;
class GSMapControl;
class SectorGraph;
struct SEntity;

inline constexpr int kMapGridLayerCount = 2;
inline constexpr int kMapGridViewCount = 27;
// The clearance layers of a grid's clearance bytes (the clearance set's).
inline constexpr int kMapGridClearanceLayers = 3;

// One link of a cell's chain of the entities registered on it.
struct SGridEntityLink {
  SGridEntityLink* pNext;
  void* pSpare;
  SEntity* pEntity;
};

// One grid cell.
struct SMapGridCell {
  SEntity* pOccupant;
  void* pEntities;
  BYTE ucObstacle;
  BYTE ucTerrainClass;
  BYTE ucLevel;
  BYTE ucClassBits;
  DWORD dwFlags;
  BYTE aFootprintBlocked[3];
};

// The game server's visibility mode: 0 normal, 1 every exploration bit set
// when a view is made, 2 everything explored and every cell visible.
inline constexpr LONG kVisibilityModeNormal = 0;
inline constexpr LONG kVisibilityModeExplored = 1;
inline constexpr LONG kVisibilityModeAllVisible = 2;
extern LONG g_lVisibilityMode;

// The three bytes a player keeps per map cell: how many of the player's
// viewers light it now (the visible count), flags (the detector count in the
// low 7 bits; bit 7 tells that the cell had been explored before it was last
// seen), and the frame stamp of its last lighting.
inline constexpr BYTE kVisibilityDetectorMask = 0x7F;
inline constexpr BYTE kVisibilityExploredBefore = 0x80;
struct SVisibilityCell {
  BYTE ucLitCount;
  BYTE ucFlags;
  BYTE ucStamp;

  BYTE GetDetectorCount() const { return static_cast<BYTE>(ucFlags & kVisibilityDetectorMask); }
};
static_assert(sizeof(SVisibilityCell) == 3, "three bytes per cell");

// Fade stamps run this many frames.
inline constexpr BYTE kVisibilityFadeFrames = 40;

// What one player (or a group sharing vision) has seen of a map level: the
// exploration grid (one row per cell column x, one bit per cell row y) and
// the three bytes of every cell.
class CPlayerVisibilityLayer {
 public:
  CPlayerVisibilityLayer(DWORD dwWidth, DWORD dwHeight, bool bAllSeen);
  CPlayerVisibilityLayer(const CPlayerVisibilityLayer&) = delete;
  CPlayerVisibilityLayer& operator=(const CPlayerVisibilityLayer&) = delete;
  ~CPlayerVisibilityLayer();

  // The save record of the exploration grid: row count (the width), bits
  // per row (the height), then per row its bit count and its 32-bit words.
  // A record whose counts differ from the layer's size, or that is shorter
  // than its counts say, throws 0x80048005 before anything is allocated and
  // changes nothing.
  void Serialize(CXxxMemStream& stream);
  // Reads a record into bits laid out as the layer keeps them (row after
  // row, words per row), checking it as Serialize does; nothing is kept.
  static std::vector<DWORD> ReadRecord(CXxxMemStream& stream, DWORD width, DWORD height);
  // The bytes a record of a width x height layer takes.
  static std::size_t RecordSize(DWORD width, DWORD height);

  // Row x, bit y. IsExplored is false outside the grid.
  bool IsExplored(LONG x, LONG y) const;
  void SetExplored(LONG x, LONG y);
  void MarkExplored(DWORD x, DWORD y) { SetExplored(static_cast<LONG>(x), static_cast<LONG>(y)); }
  // The cell's visibility record; null outside the map. (Inline: line of
  // sight asks it for every cell it marks.)
  SVisibilityCell* GetCell(DWORD x, DWORD y) {
    if (x >= m_dwWidth || y >= m_dwHeight) return nullptr;
    return &m_pCells[static_cast<std::size_t>(y) * m_dwWidth + x];
  }
  const SVisibilityCell* GetCell(DWORD x, DWORD y) const {
    if (x >= m_dwWidth || y >= m_dwHeight) return nullptr;
    return &m_pCells[static_cast<std::size_t>(y) * m_dwWidth + x];
  }

  // The frames a fade of the cell has run (below 40), 0 without one; a
  // stamp 40 or more frames old is cleared.
  static BYTE GetFadeFrames(SVisibilityCell* cell);
  // The cell becomes seen (or unseen): a running fade continues from where
  // it stands; MarkSeen also sets bit 7 of the flags when explored is set
  // and clears it otherwise.
  static void MarkSeen(SVisibilityCell* cell, BYTE explored);
  static void MarkUnseen(SVisibilityCell* cell);
  // The exploration words of a row (ceil(height / 32) of them).
  DWORD GetWordsPerRow() const { return m_dwWordsPerRow; }
  const DWORD* GetRowWords(DWORD x) const { return m_pExplored + static_cast<std::size_t>(x) * m_dwWordsPerRow; }

  DWORD m_dwWidth;
  DWORD m_dwHeight;
  DWORD m_dwWordsPerRow;
  DWORD* m_pExplored;         // width rows of m_dwWordsPerRow words
  SVisibilityCell* m_pCells;  // one record per map cell, y * width + x
};

class ThinkerControl;

// The map grids among the control's thinkers, in the order of its list of
// thinkers (none without a control).
std::vector<CMapGrid*> GetControlMapGrids(ThinkerControl* control);

// The record of every map grid among the control's thinkers, in the order of
// its list of thinkers (the server's saved state holds them where the map
// control's section goes). Loading reads into the grids the control holds.
void SerializeMapGrids(ThinkerControl* control, CXxxMemStream& stream);

// A thinker of the map control when it has one (null for a grid that the
// map code builds outside a running game server). A grid has one owner: the
// map control that made it, or else its map.
class CMapGrid : public CThinker {
 public:
  explicit CMapGrid(CMap* map, ThinkerControl* parent = nullptr);
  CMapGrid(const CMapGrid&) = delete;
  CMapGrid& operator=(const CMapGrid&) = delete;
  ~CMapGrid() override;

  // Once per server frame, from the map control's frame: steps the ground
  // of the grid's map (its terrain) when it has one. An exception sets the
  // game server's crash mark and passes on.
  void Think();

  // The map lets go of its grid (the map ends or takes another's contents):
  // a grid of the map control goes back to the control, any other is
  // deleted. Either way the map's pointer is cleared.
  void ReleaseFromMap();

  // Views: one own view per player slot whose bit is set in the mask, the
  // shared default view (everything seen) for every other slot. An own view
  // starts as the visibility mode says (g_lVisibilityMode).
  void InitPlayerViews(DWORD dwPlayersWithViews);
  void ReleasePlayerView(int player);
  void CreatePlayerView(int player);
  int CountViewSharers(int player) const;
  void SharePlayerView(int player, int source);
  void MergePlayerView(int player, int source);
  // Sets in the map's explored mask the bit of every player (below 32)
  // whose own view (not the shared default view) has explored a cell of
  // this level: made explored, given another's exploration, or loaded.
  void NoteExploringPlayers();
  void MarkViewCell(int player, DWORD x, DWORD y);
  CPlayerVisibilityLayer* GetPlayerView(int player) const;
  // A player's own view: null for the shared default view (everything
  // seen), which no viewer marks.
  CPlayerVisibilityLayer* GetOwnPlayerView(int player) const {
    CPlayerVisibilityLayer* view = GetPlayerView(player);
    return view != m_pDefaultView ? view : nullptr;
  }
  // The sight cache word of a map cell (8 nibbles, one per octant); null
  // before the views are made or outside the map.
  DWORD* GetSightCacheWord(LONG x, LONG y) const {
    if (m_pCellWords == nullptr || x < 0 || y < 0 || static_cast<DWORD>(x) >= m_dwWidth ||
        static_cast<DWORD>(y) >= m_dwHeight)
      return nullptr;
    return &m_pCellWords[static_cast<std::size_t>(y) * m_dwWidth + static_cast<std::size_t>(x)];
  }

  // The default view, the own view of every player of type 2, then the map's
  // playable rectangle. A failed read throws its result code; the views are
  // only changed when the whole record was read.
  void Serialize(CXxxMemStream& stream) override;

  // The cell of a layer at a grid column and row; null outside. (Inline:
  // the path searches ask it for every step.)
  SMapGridCell* GetCell(int layer, LONG column, LONG row) const {
    if (layer < 0 || layer >= m_ucLayerCount || !IsInside(column, row)) return nullptr;
    // The layers lie one after the other in m_pCells, rows of m_dwColumns
    // cells (as the row tables point): computed, not looked up.
    return m_pCells + static_cast<std::size_t>(layer) * m_dwCellsPerLayer +
           static_cast<std::size_t>(row) * m_dwColumns + static_cast<std::size_t>(column);
  }
  // The cell at an index (row * m_dwColumns + column) of a layer, for
  // callers that checked the layer and that the cell lies inside.
  SMapGridCell* CellAtIndex(int layer, std::size_t index) const {
    return m_pCells + static_cast<std::size_t>(layer) * m_dwCellsPerLayer + index;
  }
  bool IsInside(LONG column, LONG row) const {
    return column >= 0 && row >= 0 && static_cast<DWORD>(column) < m_dwColumns && static_cast<DWORD>(row) < m_dwRows;
  }
  // The clearance byte of a cell in a clearance layer (0 to 2); 0 without
  // clearance bytes or outside.
  BYTE GetClearance(int clearanceLayer, LONG column, LONG row) const {
    if (m_pClearance == nullptr || clearanceLayer < 0 || clearanceLayer >= kMapGridClearanceLayers ||
        !IsInside(column, row))
      return 0;
    return m_pClearance[static_cast<std::size_t>(clearanceLayer) * m_dwCellsPerLayer +
                        static_cast<std::size_t>(row) * m_dwColumns + static_cast<std::size_t>(column)];
  }
  // The corner-flag byte of a cell in a clearance layer, and the display
  // byte of a cell; 0 without them or outside.
  BYTE GetCornerFlags(int clearanceLayer, LONG column, LONG row) const;
  BYTE GetDisplayFlags(LONG column, LONG row) const;

  // Whether the map's vertex layer is non-zero at all four corners of map
  // cell (x, y); false without a map or vertex layer, or outside the map.
  bool AreCornersSet(LONG x, LONG y) const;

  SHORT m_sOriginX = 0;
  SHORT m_sOriginY = 0;
  SHORT m_sOriginZ = 0;
  EntityId m_eidMap;
  SMapGridCell* m_pCells = nullptr;
  SMapGridCell*** m_pppLayerRows = nullptr;
  SMapGridCell** m_ppRowTable = nullptr;
  BYTE m_ucLayerCount = kMapGridLayerCount;
  DWORD m_dwWidth = 0;   // map cells
  DWORD m_dwHeight = 0;  // map cells
  DWORD m_dwMapCellCount = 0;
  DWORD m_dwColumns = 0;  // grid cells
  DWORD m_dwRows = 0;
  DWORD m_dwCellsPerLayer = 0;
  LONG m_aBounds[4] = {0, 0, 0, 0};
  CMap* m_pMap = nullptr;
  // The map control that made the grid and deletes it; null when the map
  // owns it.
  GSMapControl* m_pOwner = nullptr;
  CPlayerVisibilityLayer* m_apViews[kMapGridViewCount] = {};
  CPlayerVisibilityLayer* m_pDefaultView = nullptr;
  DWORD* m_pCellWords = nullptr;
  // The clearance set and its bytes (3 x cellsPerLayer), once the grid is
  // complete.
  ClearanceSet* m_pClearanceSet = nullptr;
  BYTE* m_pClearance = nullptr;
  // With the clearance set: per clearance layer one corner-flag byte per
  // cell, and one display byte per cell for the whole grid.
  BYTE* m_pCornerFlags = nullptr;
  BYTE* m_pDisplayPlane = nullptr;
  // The sector graph of a grid wider than 64 columns (made when the grid is
  // completed, deleted with the grid).
  SectorGraph* m_pSectorGraph = nullptr;
  bool m_bWantsSectorGraph = false;
  // While set the grid is being filled: the cell setters only write.
  bool m_bBuilding = false;

 private:
  void DestroyView(CPlayerVisibilityLayer* view);
};

