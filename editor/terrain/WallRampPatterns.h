// Wall corners and ramps: small grids of cell conditions on the level stacks
// (which level is on top of a cell, how many levels it holds against the
// others) with the objects placed where a grid fits. Two tables, wall
// corners and ramps, each definition followed by its turns by 90, 180 and
// 270 degrees; the first pattern of a table that fits at a cell wins.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

struct SLevel;
class CMap;

inline constexpr int kPatternMaxSize = 6;
// Cell kinds: the count of the cell against the pattern's base count b.
inline constexpr int kPatternCellFlat = 0;    // count b, any levels
inline constexpr int kPatternCellStep = 1;    // top is the level, count b + 1
inline constexpr int kPatternCellDouble = 2;  // top two are the level, count b + 2
// Any cell; also the base count while it is not known yet.
inline constexpr int kPatternAnyCell = 131313;

struct SPatternPlacement {
  DWORD uniqueId;
  float x;  // cells from the pattern's top-left corner
  float y;
};

struct SPatternCell {
  const SLevel* level;
  int kind;
};

struct SPiecePattern {
  const char* name = nullptr;
  int width = 0;
  int height = 0;
  std::vector<SPatternPlacement> placements;
  float rotation = 0.0f;  // degrees: 0, 90, 180 or 270
  SPatternCell cells[kPatternMaxSize * kPatternMaxSize] = {};  // (x, y) at y * 6 + x

  const SPatternCell& Cell(int x, int y) const { return cells[y * kPatternMaxSize + x]; }
};

using CPatternTable = std::vector<SPiecePattern>;

extern CPatternTable g_WallPatterns;
extern CPatternTable g_RampPatterns;

// The builder: it works on a current table, a current pattern and a cell
// cursor, valid while a table is being filled.
class CPatternBuilder {
 public:
  explicit CPatternBuilder(CPatternTable& table) : m_pTable(&table) {}
  // A new pattern with one placement, the cursor at its first cell.
  void BeginPattern(DWORD uniqueId, int width, int height, const char* name, float x, float y);
  void AddPlacement(DWORD uniqueId, float x, float y);
  // The cell under the cursor: kind 1 for a level, 0 for null; then the
  // cursor moves right, wrapping at the pattern's width.
  void AddCell(const SLevel* level);
  void AddAnyCell();
  // The same with kind 2 for a level.
  void AddDoubleCell(const SLevel* level);
  // Three more patterns, each the one before turned by 90 degrees; the last
  // becomes the current one.
  void AddRotations();

 private:
  void PutCell(const SLevel* level, int kind);

  CPatternTable* m_pTable;
  int m_iCurrent = -1;
  int m_iRow = 0;
  int m_iColumn = 0;
};

// The pattern turned by 90 degrees: cell (x, y) goes to (y, W - 1 - x), a
// placement (px, py) to (py, 2 (W / 2) - px), the rotation up by 90.
SPiecePattern RotatePattern90(const SPiecePattern& pattern);
void ClearPatternTable(CPatternTable& table);
// Both tables from the 40 definitions, with the named levels as they are
// bound now (a missing level makes its cells plain count cells).
void BuildWallAndRampPatterns();

// 0 when the pattern does not fit with its top-left cell at (x, y), else its
// base count + 1. Every cell, any cells too, must lie on the map.
int MatchPattern(const SPiecePattern& pattern, CMap* map, LONG x, LONG y);
// The first pattern of the table that fits at (x, y), or null; baseHeight
// gets the fHeight sum of the lowest b levels of the square at (x, y).
const SPiecePattern* FindPiece(CMap* map, const CPatternTable& table, LONG x, LONG y, float* baseHeight);

// A scan of a whole map with one table: a pattern can fit only where every
// level it names stands on top of a cell inside its window, so a tile where
// no pattern finds its levels is passed over. Built for the stacks as they
// are; FindPiece answers the same as the plain FindPiece.
class CPatternScan {
 public:
  CPatternScan(CMap* map, const CPatternTable& table);
  const SPiecePattern* FindPiece(LONG x, LONG y, float* baseHeight) const;

 private:
  CMap* m_pMap;
  const CPatternTable& m_Table;
  LONG m_iWidth = 0;
  LONG m_iHeight = 0;
  bool m_bFiltered = false;
  // Per named level, (width + 1) x (height + 1) prefix sums of the cells it
  // tops; per pattern the named levels' indexes.
  std::vector<std::vector<int>> m_Sums;
  std::vector<std::vector<int>> m_PatternLevels;
  std::vector<std::size_t> m_Live;  // the patterns whose levels all stand somewhere
  int Count(int level, LONG x0, LONG y0, LONG x1, LONG y1) const;
};

// The definitions as data, in table order: 6 wall corners, then 34 ramps.
struct SPatternDefinition {
  bool wall;
  const char* name;
  int width;
  int height;
  int placementCount;
  SPatternPlacement placements[3];
  // Rows top to bottom separated by '/', cells by spaces: '.' a count cell,
  // '*' any cell, a letter a level with kind 1 (R the ramp), "V2" kind 2.
  const char* cells;
};
inline constexpr int kPatternDefinitionCount = 40;
extern const SPatternDefinition g_PatternDefinitions[kPatternDefinitionCount];
// The level of a cell letter of the definitions (R the ramp), null for a
// letter whose level is missing or unknown.
const SLevel* PatternLetterLevel(char letter);
