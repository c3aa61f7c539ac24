// Grid shapes: the footprints of things on the map grid. Every footprint is
// one record of the one table g_GridShapes and is named by its number in it:
// squares, diamonds, special shapes read from data files, prebuilt boxes and
// the boxes generated on first use.
#pragma once

#include "world/math/WorldIds.h"

struct RangeVector;
struct CEntityAreaBox;

// Number of records of the shape table.
inline constexpr int kGridShapeTableSize = 1250;
// Record numbers of the fixed parts of the table.
inline constexpr int kFirstDiamondShape = 24;
inline constexpr int kFirstSpecialShape = 48;
inline constexpr int kFirstPrebuiltBox = 96;
inline constexpr int kFirstGeneratedShape = 100;
// Shapes 0..15 get a range vector.
inline constexpr int kRangeVectorShapes = 16;
// The greatest range of a range vector.
inline constexpr int kMaxShapeRange = 30;
// The shell size number that selects a generated box of the shell's size.
inline constexpr int kGeneratedBoxSizeId = 99;

enum EGridShapeKind : LONG {
  GRIDSHAPE_SPECIAL = 0,
  GRIDSHAPE_SQUARE = 1,
  GRIDSHAPE_DIAMOND = 2,
  GRIDSHAPE_BOX = 3,
};

class CGridShape {
 public:
  LONG iKind;
  // Special shapes: the relative file name they were read from.
  char szName[64];
  LONG iNumber;
  LONG iNumCells;
  CellPos* pCells;
  // Three 32-bit integers (x, y, 0) per cell.
  LONG* pIntCells;
  CellPos spCorners[4];
  LONG iMinX;
  LONG iMinY;
  LONG iMaxX;
  LONG iMaxY;
  BYTE ucSizeY;
  BYTE ucSizeX;
  float fCenterX;
  float fCenterY;
  CellPos spCenter;
  // Squares: per cell the direction of the step from the previous cell.
  BYTE* pStepCodes;
  // Per direction 0, 2, ..., 358 degrees the index of the extreme cell. Wider
  // than a byte: the large squares have more than 256 cells.
  WORD ucDirCell[180];
  float fDirDist[180];
  BYTE ucBucketCount;
  BYTE bWantsRangeVector;
  RangeVector* pRangeVector;
  // While set, large squares are not treated as discs.
  BYTE bExact;
  CGridShape* pOffCellVariant;
  float fWidth;
  float fAngle;
  float fDepth;
  float fpHalfVector[3];
  BYTE bThick;

  // Frees the range vector, the integer cells, the step codes and the cells.
  void Release();
  // Squares of side 4 to 24 count as discs unless bExact is set.
  bool IsRound() const { return iNumber >= 3 && iNumber <= 23 && !bExact; }

  CGridShape* GetOffCellVariant();
  CGridShape* ForPosition(float x, float y);
  // Writes the cells of the shape placed at the position (at most maxCount)
  // and returns how many were written.
  int PlaceCells(const float* position, CellPos* out, int maxCount);

  // Footprint queries (FootprintQuery.cpp).
  void NearestCell(CellPos* out, const CellPos& target, BYTE* inside);
  bool IsCellInside(const CellPos& placement, const CellPos& cell) const;
  bool IsOwnCellInside(int index) const;

  // Reads a special-shape text grid (ShapeFiles.cpp).
  void LoadFromText(const char* relativeName);

  // Builders.
  void BuildSquare(int side);
  void BuildDiamond(int parameter);
  void BuildBox(float angle, float width, float depth, const float* keyVector, bool thick);
  void Finalise();
};

extern CGridShape* g_GridShapes;
extern LONG g_GridShapeCount;

// Makes a new table: the squares, diamonds and prebuilt boxes copied from
// the stock (made first when the fast-math tables are filled), the special
// shapes read from the data set.
void InitGridShapes();
void FreeGridShapes();
// Makes the stock of the records that depend on constants only, once for
// the process (the fast-math tables filled first). A process that forks
// games (the tests) makes it before, and every child's table copies it.
void MakeGridShapeStock();
// Counts the tables made so far: a table made again may lie at the address
// of the one it replaces, so what is derived from a table keeps this number
// with it to know whether it is still the table's.
DWORD GetGridShapeGeneration();
// Reads the special-shape name list and the shape files it names into the
// records from g_GridShapeCount on (the table set-up calls it).
void LoadSpecialShapes();
inline CGridShape* GetGridShape(int number) { return &g_GridShapes[number]; }
// GetGridShape with a range check: null for a number outside the table.
CGridShape* FindGridShape(int number);
inline LONG GetShapeNumber(CGridShape* const& shape) { return shape->iNumber; }

// The generated box for these parameters, built on first request. Null when
// the table is full.
CGridShape* FindOrAddGeneratedShape(float angle, float width, float depth, bool thick);
// Normalises box parameters as FindOrAddGeneratedShape searches them.
void NormaliseBoxParameters(float* angle, float* width, float depth, float* keyVector);

// Footprint kinds of GetEntityShape.
inline constexpr int kFootprintBase = 1;
inline constexpr int kFootprintWorld = 2;
CGridShape* GetEntityShape(const SEntity* entity, int shapeNumber, int footprintKind);
CGridShape* GetSegmentShape(const CEntityAreaBox* segment, int shapeNumber, int footprintKind);

CGridShape* GetCoarseShape(const CGridShape* shape, BYTE divisor);
CGridShape* GetCoarseShapeAt(const CGridShape* shape, const CellPos& cell, BYTE divisor);

// Checksum of every field of the records in use (cells, tables, sizes), for
// the tests that pin the table.
ULONGLONG GridShapeTableChecksum();
