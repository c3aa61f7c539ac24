// Line of sight: the record of the cells a seeing entity makes visible to
// the players who share its view (its sight marker), and the marking of
// those cells octant by octant over the terrain and the tall things
// standing on it, with the per-cell cache of the distance up to which
// everything is known to be visible. Geometry is in terrain cells (2 x 2
// world units); heights stay in world units.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CMap;
class CMapGrid;
class CPlayerVisibilityLayer;
class CWorldAttribute;
struct RangeLine;
struct SCellNode;
struct SEntity;
struct SVisibilityCell;

inline constexpr int kSightOctantCount = 8;
inline constexpr LONG kSightMaxRange = 29;
// Cached nibbles say "visible up to n + 3"; a nibble never passes this.
inline constexpr DWORD kSightCacheMaxNibble = 15;
// The height a tall thing adds to or blocks above its cell.
inline constexpr float kSightTallHeight = 3.0f;
// Type flag of things that never block the view (also the target-height
// test's flag).
inline constexpr DWORD kSightTypeFlagNoBlock = 0x4000u;
// The detector flag of the sight flag word.
inline constexpr DWORD kSightFlagDetector = 0x4u;
// The flag of the shell's flag word that skips the height test.
inline constexpr DWORD kSightFlagNoHeightTest = 0x2u;

// One octant of the sight ray table: counts[r] cells lie within distance r
// (rounded), nearest first; each entry's path lists the cells a ray from
// the eye crosses to it.
struct SSightOctant {
  LONG aiCount[31] = {};
  // The farthest the entries below aiCount[r] lie from the eye along
  // either axis.
  LONG aiReach[31] = {};
  const RangeLine* pEntries = nullptr;
  LONG iTotal = 0;
  // The paths of the octant's own entries (below iTotal) again, as offsets
  // into a square of kSightWindowSide cells centred on the eye, nearest the
  // eye first: entry i's path starts at pPathOffsets[pPathStart[i]];
  // pPathReach[i] is the farthest its path goes from the eye along either
  // axis. Built with the table.
  const LONG* pPathStart = nullptr;
  const BYTE* pPathReach = nullptr;
  const LONG* pPathOffsets = nullptr;
};
// The side of the square of cells around an eye that a marking reads
// through: every cell within the longest range.
inline constexpr LONG kSightWindowSide = 2 * kSightMaxRange + 1;
// The words of bits that an octant of a cell set in place of marking over
// its last marks may hold (the entries of an octant fit in far fewer).
inline constexpr std::size_t kSightOctantWords = 16;
// The table of the one-cell shape's range vector (null before the shape
// table is made). Built once.
const SSightOctant* GetSightOctants();
// The path cell o of an entry, nearest first.
const RangeLine* SightPathCell(const SSightOctant& octant, const RangeLine& entry, LONG o);

// The map layer data of one map level: its grid with the players' views
// and the sight cache words, its map with the terrain heights, and the world
// grid with the entities standing in each cell (none for a carried level
// without one).
struct SSightLayers {
  CMapGrid* pGrid = nullptr;
  CMap* pMap = nullptr;
  CWorldAttribute* pWorld = nullptr;

  bool IsValid() const { return pGrid != nullptr; }
  LONG Width() const;
  LONG Height() const;
  bool IsInside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }
  float TerrainHeight(LONG x, LONG y) const;
  bool operator==(const SSightLayers& other) const { return pGrid == other.pGrid; }
};
SSightLayers GetSightLayers(CWorldAttribute* world);
// The layers of the level an entity holds (a map entity's level, or the
// level a carrier carries): its shelter map and grid, no world grid.
SSightLayers GetEntitySightLayers(const SEntity* levelEntity);

// One bit per entry of each octant's table, the words of the octants one
// after another in one block (a marking reads and clears them together).
struct SSightOctantBits {
  std::vector<DWORD> words;
  std::size_t aStart[kSightOctantCount + 1] = {};

  std::size_t Size(int octant) const { return aStart[octant + 1] - aStart[octant]; }
  // Word w of the octant, 0 past its words.
  DWORD Word(int octant, std::size_t w) const { return w < Size(octant) ? words[aStart[octant] + w] : 0u; }
  DWORD* Data(int octant) { return words.data() + aStart[octant]; }
};

// The cells one marker marked on one map level, per octant by their index
// in the octant's table. A carried level's cells are the marked ones
// shifted by the set's shift.
struct CSightCellSet {
  CSightCellSet(const SSightLayers& layers, LONG range);
  void Set(SSightOctantBits& bits, int octant, LONG index);
  static bool Test(const SSightOctantBits& bits, int octant, LONG index);
  void Clear();

  SSightLayers layers;
  LONG range;
  SSightOctantBits aSeen;
  SSightOctantBits aDetected;
  LONG shiftX = 0;
  LONG shiftY = 0;
  BYTE empty = 1;
  // For a carried level: the entity that carries it (its layers go with
  // it).
  EntityId eidCarrier;
};

class CLocalFogGrid;

// The views one marking walk writes to: those of the players in the
// entity's share list on one map level (gathered once per walk).
struct SSightViews {
  CMapGrid* pGrid = nullptr;
  int count = 0;
  CPlayerVisibilityLayer* apViews[27] = {};
  BYTE aucPlayers[27] = {};
  CLocalFogGrid* pFog = nullptr;

  // No views gathered (the lists' entries past the count are never read).
  void Reset() {
    pGrid = nullptr;
    count = 0;
    pFog = nullptr;
  }
};

// A marker's marks as a saved game keeps them: the eye's cell, the range,
// each octant's fast range (the first entries of the octant's table up to
// that distance are marked whole) and the marked entries of the own level
// past the fast part, with their seen and detected bits; then the levels
// that carriers in view carry, each with its carrier, the shift from the
// marker's cells to the level's and its marked entries (of the same part of
// the octants' tables).
inline constexpr BYTE kSightSavedSeen = 1;
inline constexpr BYTE kSightSavedDetected = 2;
struct SSightSavedMark {
  BYTE octant = 0;
  BYTE bits = 0;
  WORD index = 0;
};
struct SSightSavedCarried {
  EntityId carrier;
  SHORT shiftX = 0;
  SHORT shiftY = 0;
  std::vector<SSightSavedMark> marks;
};
struct SSightSavedMarks {
  SHORT eyeX = 0;
  SHORT eyeY = 0;
  BYTE range = 0;
  BYTE fast[kSightOctantCount] = {};
  std::vector<SSightSavedMark> marks;
  std::vector<SSightSavedCarried> carried;
};
// The first entry of octant k the marks past the fast part may hold (for a
// range and the octant's fast range), and the end of them.
LONG SightSavedMarksBegin(const SSightOctant& octant, LONG range, LONG fast);

class CSightMarker {
 public:
  // No cells marked, range 0, no cell sets.
  CSightMarker(SEntity* entity, BYTE levelFlag);
  // Withdraws the marks (SightRelease).
  ~CSightMarker();
  CSightMarker(const CSightMarker&) = delete;
  CSightMarker& operator=(const CSightMarker&) = delete;

  // Withdraws the last marks, works out the range and marks again.
  void SightUpdate();
  // Withdraws every mark and clears the cell sets.
  void SightUnmarkAll();
  // SightUnmarkAll, and the cell sets go.
  void SightRelease();
  // The marks as they stand (SSightSavedMarks).
  SSightSavedMarks SaveMarks() const;
  // Withdraws the marks, then marks the saved cells on the level the
  // entity stands on now, as the marker that made them had (no line of
  // sight is worked out: the cells are those the saved game saw), and those
  // of the carried levels whose carriers still carry a level other than
  // the marker's own. The marks must fit the octant table
  // (SightSavedMarksBegin).
  void RestoreMarks(const SSightSavedMarks& saved);

  BYTE m_ucLevel;
  SHORT m_sEyeX = 0;
  SHORT m_sEyeY = 0;
  BYTE m_ucDetector = 0;
  SEntity* m_pEntity;
  CWorldAttribute* m_pWorld = nullptr;
  SSightLayers m_Layers;
  BYTE m_ucNoHeightTest = 0;
  Vec3 m_vEye = {0.0f, 0.0f, 0.0f};
  LONG m_lRange = 0;
  LONG m_alFastRange[kSightOctantCount] = {};
  LONG m_alSlowStart[kSightOctantCount] = {};
  std::vector<std::unique_ptr<CSightCellSet>> m_Sets;
  BYTE m_ucOverflow = 0;
  SHORT m_sTestX = 0;
  SHORT m_sTestY = 0;

 private:
  // The views of the layers' players (gathered again when the level
  // differs from the last one asked for, and at the start of every walk).
  const SSightViews& ViewsFor(const SSightLayers& layers);
  SSightViews m_Views;
  // The walk over the octants: finds the cells the eye sees (the fast
  // ranges and the cell sets say which) and keeps the cache words; marks
  // nothing.
  void SightFindVisibleCells();
  // Marks what the walk found, the marks of the own level's visible cells
  // too or all but those.
  void SightMarkFoundCells(bool ownSeen);
  // Whether this update may mark over the marks it made last from the
  // same cell (SightRemarkOwnCells) instead of withdrawing them first.
  bool CanRemarkInPlace(const CWorldAttribute* world, const SSightLayers& layers, LONG range) const;
  // The own level's visible cells marked again over the last marks (the
  // fast ranges and visible bits before the walk): the withdrawal of each
  // last mark and then the new marks, cell by cell the same counts,
  // stamps, bits and fog as SightUnmarkAll followed by marking, without
  // touching a cell whose count stays above 0 and below 255 through both.
  void SightRemarkOwnCells(const LONG* fastBefore, const DWORD (*seenBefore)[kSightOctantWords]);
  void MarkCarriedLevels(int octant, LONG index, LONG x, LONG y, const RangeLine& entry, LONG start,
                         bool* stillVisible, LONG* lastIndex, float* lastHeight);
  bool SightRayTest(const Vec3& target, const RangeLine& entry, const SSightOctant& octant, LONG start);
  bool SightHeightTest(LONG x, LONG y, float lower, float higher) const;
  // No entity of the chain blocks a ray passing between the two heights.
  bool SightChainClear(SCellNode* head, float lower, float higher) const;
  void SightMarkCell(const SSightLayers& layers, LONG x, LONG y, bool detector);
  void SightUnmarkCell(const SSightLayers& layers, LONG x, LONG y, bool detector);
  // The first mark of a cell in view i (exploration, seen stamp, fog) and
  // the last one's withdrawal (fog, unseen stamp).
  void SightFirstSeen(const SSightViews& views, int i, SVisibilityCell* cell, LONG x, LONG y);
  void SightLastUnseen(const SSightViews& views, int i, SVisibilityCell* cell, LONG x, LONG y);
  // One more viewer of the cell; a count reaching 255 withdraws the update.
  void SightCountUp(SVisibilityCell* cell);
  // The fast part around the eye: the marks of the first n cells of the
  // octant table that lie inside the grid, the normal ones view after view
  // (the same marks as SightMarkCell and SightUnmarkCell give cell by
  // cell); withdrawing them withdraws a detector's too.
  void SightMarkFastCells(const SSightOctant& table, LONG n);
  void SightUnmarkFastCells(const SSightOctant& table, LONG n);
  void SightDetectFastCells(const SSightOctant& table, LONG n, bool mark);
  CSightCellSet* FindOrAddSet(const SSightLayers& layers);
  // Whether the set's map level still exists (levels and their grids may
  // go before the entities that marked them when a game ends).
  bool AreLayersAlive(const CSightCellSet& set) const;
  // Does this marker's entity test heights (ground, shell flag clear,
  // normal marker)?
  bool ComputeNoHeightTest() const;
};

// The local player's fog grid of a map at the game's start: made for the
// map's size, then told of every cell the player's own view of the grid
// sees already (later marks and unmarks tell it as they come). Answers it.
CLocalFogGrid* StartLocalFogGrid(CMap* map, const CMapGrid* grid, int player);
// The grid StartLocalFogGrid made goes (at the game's end).
void StopLocalFogGrid();

// Whether an entity standing in a cell raises the cell's target height
// (a building of another owner) or blocks a ray there.
bool SightRaisesTarget(const SEntity* standing, const SEntity* seer);
bool SightBlocksRay(const SEntity* standing, const SEntity* seer, float lower, float higher);
