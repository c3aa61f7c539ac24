// Range vectors: for a grid shape, every cell within a range of it sorted by
// distance, with cumulative counts per integer range, the row spans of each
// range and, for the single cell, the octant line lists that sight walks.
// They are cached in files of the per-user cache folder. Also the disc offset
// tables and the world grid's arc tangent table.
#pragma once

#include <string>

#include "world/math/WorldIds.h"

class CXxxDataFile;

inline constexpr LONG kRangeVectorVersion = 3;
inline constexpr int kRangeSlots = 31;

// A cell within range (also its 8-byte file form).
struct RangeCell {
  signed char dx;
  signed char dy;
  BYTE pad[2];
  float fDistance;
};
static_assert(sizeof(RangeCell) == 8);

// Size of a RangeLine in the file.
inline constexpr int kRangeLineFileSize = 20;

// An octant entry: a cell and the cells on the line from the origin to it.
struct RangeLine {
  signed char dx;
  signed char dy;
  BYTE pad[2];
  float fDistance;
  LONG n;
  LONG* pIndices;
  LONG iLink;
};

struct RangeOctant {
  LONG iTotal;
  LONG aiCount[kRangeSlots];
  RangeLine* pEntries;
};

struct RangeRow {
  SHORT dx;
  SHORT dy;
  LONG iCount;
};

struct RangeRows {
  LONG iNumRows;
  RangeRow* pRows;
};

struct RangeVector {
  LONG iShape;
  LONG iRange;
  // The one block holding every array when read from the cache; null when
  // built in memory.
  void* pBlock;
  LONG aiCount[kRangeSlots];
  RangeCell* pRangeCells;
  RangeOctant aOctant[8];
  RangeRows aRows[kRangeSlots];
  // Per range, the largest |dx| or |dy| of its cells, measured once they
  // are made or read (until then larger than any grid): walks whose square
  // of that reach lies inside their grid skip the bounds of each cell.
  LONG aiExtent[kRangeSlots] = {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
                                0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
                                0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
                                0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF};

  // Writes the cache file; false when it could not be written.
  bool Save() const;
  void WriteData(CXxxDataFile& file) const;
  // Reads the body after the version word; false (and nothing kept) when the
  // body does not hold what its counts say.
  bool ReadData(CXxxDataFile& file, LONG fileSize);
  void BuildRows(int range);
  // The rows of every range 0..iRange in one pass over the cells.
  void BuildAllRows();
  void MeasureExtent();
  void FreeArrays();
};

RangeVector* BuildRangeVector(int shapeNumber, int range);
// Reads the cached range vector; builds (and caches) it when the cache is
// missing, stale or damaged. Never fails: when the cache cannot be written or
// read back, the vector built in memory is returned.
RangeVector* LoadRangeVector(int shapeNumber, int range, bool secondAttempt);
void ReleaseRangeVector(RangeVector** vector);

// The folder of the cache files: a "vorna" folder in XDG_CACHE_HOME or
// ~/.cache, unless set. SetRangeVectorCacheFolder("") returns to that.
void SetRangeVectorCacheFolder(const char* folder);
std::string GetRangeVectorCacheFolder();
// The cache files of one build lie in a subfolder named by this stamp (a
// checksum of the program's build id, the compiler and the word size), so
// that a cache written by another build, whose code or arithmetic may
// differ, is never read: this build writes its own.
std::string GetRangeVectorBuildStamp();
// Removes the subfolders other builds left in the cache folder (folders
// named "build-" and eight hexadecimal digits, not this build's; links are
// neither followed nor removed). Called whenever a cache file is written.
void RemoveOtherBuildsCaches();
// <folder>/<build stamp>/_RangeVector_<shape>_<range>_.dat
std::string GetRangeVectorCachePath(int shapeNumber, int range);

// Disc offset tables: the cells within radius 20, sorted by distance.
inline constexpr int kDiscRadius = 20;
inline constexpr int kDiscMaxCells = 1681;
struct SDiscCell {
  SHORT x;
  SHORT y;
};
struct SDiscTable {
  LONG aiRadiusIndex[kDiscRadius];
  // Also the radius index of radius 20.
  LONG iCount;
  SDiscCell aCells[kDiscMaxCells];
  LONG RadiusIndex(int r) const { return r < kDiscRadius ? aiRadiusIndex[r] : iCount; }
};
extern SDiscTable g_DiscCellTable;
extern SDiscTable g_DiscCornerTable;
void InitRangeTables();
const SDiscTable* GetDiscTable(float x, float y);

extern float g_AtanTable[65536];
void InitAtanTable();
