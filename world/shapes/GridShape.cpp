/*
 * Fills the table of footprint records and turns sizes, angles and positions into cells of the map
 * grid. InitGridShapes replaces the whole table: constant records are copied from a process-wide
 * stock or built in place, then the special shapes are read, and later requests append boxes
 * behind them. A builder writes cells and corners and ends in Finalise, which derives centre,
 * direction tables, bounds and sizes. Records keep their addresses until FreeGridShapes, so
 * pointers into the table must be dropped when it is replaced.
 */
#include "world/shapes/GridShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors/XxxLog.h"
#include "world/math/FastMath.h"
#include "world/shapes/EntityAreaBox.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/RangeVector.h"

CGridShape* g_GridShapes = nullptr;
// One past the last record in use, and so the index that the next generated box takes.
// InitGridShapes leaves it at 100 or more.
LONG g_GridShapeCount = 0;

namespace {
DWORD g_dwGridShapeGeneration = 0;
}  // namespace

DWORD GetGridShapeGeneration() { return g_dwGridShapeGeneration; }

namespace {

// Tolerance of the corner search of the box builder.
constexpr float kCornerTolerance = 0.001f;
// Margin by which the box builder shrinks cells and rectangles.
constexpr float kBoxMargin = 0.1f;

int SignOf(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Replaces the cell array, so pCells must be null or owned by this record. A count of 0 leaves a
// null pointer; new cells start zeroed.
void AllocateCells(CGridShape* shape, int count) {
  delete[] shape->pCells;
  shape->pCells = count > 0 ? new CellPos[static_cast<size_t>(count)]() : nullptr;
  shape->iNumCells = count;
}

CellPos Cell(int x, int y) { return {static_cast<SHORT>(x), static_cast<SHORT>(y), 0}; }

}  // namespace

// iNumCells keeps its value, so the cells must be built again before a loop over them.
// pOffCellVariant is not freed, since it points at a table record.
void CGridShape::Release() {
  ReleaseRangeVector(&pRangeVector);
  delete[] pIntCells;
  pIntCells = nullptr;
  delete[] pStepCodes;
  pStepCodes = nullptr;
  delete[] pCells;
  pCells = nullptr;
}

// Lays the cells out as a snake, with odd rows running backward, so that successive cells are
// neighbours and Finalise can code each step. Side 3 gives (0,0) (1,0) (2,0), then (2,1) (1,1)
// (0,1), then (0,2) and on.
void CGridShape::BuildSquare(int side) {
  iKind = GRIDSHAPE_SQUARE;
  fDepth = static_cast<float>(side);
  ucSizeX = ucSizeY = static_cast<BYTE>(side);
  AllocateCells(this, side * side);
  int k = 0;
  for (int y = 0; y < side; ++y) {
    for (int i = 0; i < side; ++i) {
      const int x = (y % 2 == 0) ? i : side - 1 - i;
      pCells[k++] = Cell(x, y);
    }
  }
  spCorners[0] = Cell(0, 0);
  spCorners[1] = Cell(side - 1, 0);
  spCorners[2] = Cell(0, side - 1);
  spCorners[3] = Cell(side - 1, side - 1);
  Finalise();
}

// Writes the middle cell, then ring i as i steps along each of four diagonals from (0,-i). The
// allocated count must match exactly, as the loops have no bound: parameter 3 gives r = 2 and 4 +
// 9 = 13 cells, which is 1 + 4 + 8.
void CGridShape::BuildDiamond(int parameter) {
  const int r = parameter - 1;
  iKind = GRIDSHAPE_DIAMOND;
  fDepth = static_cast<float>(parameter);
  AllocateCells(this, r * r + parameter * parameter);
  int k = 0;
  pCells[k++] = Cell(0, 0);
  static const int kSteps[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (int i = 1; i <= r; ++i) {
    int x = 0;
    int y = -i;
    for (const auto& step : kSteps) {
      for (int n = 0; n < i; ++n) {
        pCells[k++] = Cell(x, y);
        x += step[0];
        y += step[1];
      }
    }
  }
  spCorners[0] = Cell(r, 0);
  spCorners[1] = Cell(0, r);
  spCorners[2] = Cell(-r, 0);
  spCorners[3] = Cell(0, -r);
  Finalise();
}

// Marks the cells that the turned rectangle around the origin overlaps, by looking for a
// separating line along the grid axes and then along the box axes. At angle 0 the width runs along
// y and the depth along x; a 1 x 1 box has its corners at -0.5 and 0.5 and so covers four cells,
// (-1,-1) to (0,0).
void CGridShape::BuildBox(float angle, float width, float depth, const float* keyVector, bool thick) {
  fWidth = width;
  fAngle = angle;
  fDepth = depth;
  for (int i = 0; i < 3; ++i) fpHalfVector[i] = keyVector[i];
  bThick = thick ? 1 : 0;
  bWantsRangeVector = 0;
  iKind = GRIDSHAPE_BOX;

  const float s = SinDeg(angle);
  const float c = CosDeg(angle);
  const Vec2 w{width * 0.5f * s, width * 0.5f * c};
  const Vec2 u{depth * 0.5f * c, depth * 0.5f * -s};
  const Vec2 corners[4] = {{-w.x - u.x, -w.y - u.y}, {w.x - u.x, w.y - u.y}, {-w.x + u.x, -w.y + u.y},
                           {w.x + u.x, w.y + u.y}};

  LONG minX = static_cast<LONG>(corners[0].x);
  LONG minY = static_cast<LONG>(corners[0].y);
  LONG maxX = minX;
  LONG maxY = minY;
  for (int k = 1; k < 4; ++k) {
    const LONG fx = XxxFloatToIntDown(corners[k].x);
    const LONG fy = XxxFloatToIntDown(corners[k].y);
    minX = std::min(minX, fx);
    maxX = std::max(maxX, fx);
    minY = std::min(minY, fy);
    maxY = std::max(maxY, fy);
  }
  // The marking grid spans the whole marking range, however large the box.
  const LONG x0 = minX - 1;
  // The border gives the thickening room to grow. On the low side it also makes up for corner 0,
  // which is truncated toward zero while the others are rounded down: -3.5 gives -3, and the grid
  // still starts at -4.
  const LONG y0 = minY - 1;
  const LONG cols = maxX + 2 - x0 + 1;
  const LONG rows = maxY + 2 - y0 + 1;
  std::vector<BYTE> marks(static_cast<size_t>(cols * rows), 0);
  auto mark = [&](LONG i, LONG j) -> BYTE& { return marks[static_cast<size_t>((i - x0) * rows + (j - y0))]; };

  const float halfW = width * 0.5f;
  const float halfD = depth * 0.5f;
  for (LONG i = x0; i <= maxX + 2; ++i) {
    for (LONG j = y0; j <= maxY + 2; ++j) {
      const float fi = static_cast<float>(i);
      const float fj = static_cast<float>(j);
      bool below[4] = {true, true, true, true};  // x < i+m, x > i+1-m, y < j+m, y > j+1-m
      // A side separates only if all four box corners lie beyond it. The margin makes a box that
      // merely touches a cell count as apart: with its highest corner at x = 1.0, the cell at i =
      // 1 stays free.
      for (const Vec2& k : corners) {
        below[0] = below[0] && k.x < fi + kBoxMargin;
        below[1] = below[1] && k.x > fi + (1.0f - kBoxMargin);
        below[2] = below[2] && k.y < fj + kBoxMargin;
        below[3] = below[3] && k.y > fj + (1.0f - kBoxMargin);
      }
      bool apart = below[0] || below[1] || below[2] || below[3];
      if (!apart) {
        bool wLow = true, wHigh = true, dLow = true, dHigh = true;
        for (int k = 0; k < 4; ++k) {
          const float px = fi + static_cast<float>(k & 1);
          const float py = fj + static_cast<float>(k >> 1);
          const float pw = px * s + py * c;
          const float pd = px * c - py * s;
          wLow = wLow && pw < -halfW + kBoxMargin;
          wHigh = wHigh && pw > halfW - kBoxMargin;
          dLow = dLow && pd < -halfD + kBoxMargin;
          dHigh = dHigh && pd > halfD - kBoxMargin;
        }
        apart = wLow || wHigh || dLow || dHigh;
      }
      if (!apart) mark(i, j) = 1;
    }
  }
  // Added neighbours get 2, not 1, so the pass does not thicken its own additions. The four cells
  // of the 1 x 1 box at angle 0 become nine.
  if (thick) {
    for (LONG i = x0; i <= maxX + 2; ++i) {
      for (LONG j = y0; j <= maxY + 2; ++j) {
        if (mark(i, j) != 1) continue;
        const LONG neighbours[3][2] = {{i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
        for (const auto& n : neighbours) {
          if (n[0] > maxX + 2 || n[1] > maxY + 2) continue;
          if (mark(n[0], n[1]) == 0) mark(n[0], n[1]) = 2;
        }
      }
    }
  }
  int count = 0;
  for (BYTE m : marks) count += m != 0;
  AllocateCells(this, count);
  int k = 0;
  for (LONG i = x0; i <= maxX + 2; ++i) {
    for (LONG j = y0; j <= maxY + 2; ++j) {
      if (mark(i, j) != 0) pCells[k++] = Cell(i, j);
    }
  }

  float far = 0.0f;
  auto reach = [](const CellPos& p) {
    const float fx = p.x + 0.5f;
    const float fy = p.y + 0.5f;
    return fx * fx + fy * fy;
  };
  for (int n = 0; n < count; ++n) far = std::max(far, reach(pCells[n]));
  int found = 0;
  for (int n = 0; n < count; ++n) found += reach(pCells[n]) > far - kCornerTolerance;
  // Exactly four farthest cells serve as the corners, as for the 4 x 4 box at angle 0: (-2,-2),
  // (-2,1), (1,-2) and (1,1). With another number of them, the computed corners are rounded to
  // cells.
  if (found == 4) {
    int corner = 0;
    for (int n = 0; n < count; ++n) {
      if (reach(pCells[n]) > far - kCornerTolerance) spCorners[corner++] = pCells[n];
    }
  } else {
    for (int n = 0; n < 4; ++n) spCorners[n] = Cell(XxxFloatToInt(corners[n].x), XxxFloatToInt(corners[n].y));
  }
  Finalise();
}

// Derives the rest of the record from its cells, kind and number, so these must be final before
// the call. It can run again on the same record: integer cells and step codes are replaced, a
// range vector already present is kept.
void CGridShape::Finalise() {
  bExact = 0;
  if (iNumCells > 0) {
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int n = 0; n < iNumCells; ++n) {
      sumX += static_cast<float>(pCells[n].x);
      sumY += static_cast<float>(pCells[n].y);
    }
    // The half moves from cell indices to the middle of the area: side 2 has a mean of 0.5 and its
    // centre at 1.0, side 3 a mean of 1 and its centre at 1.5.
    fCenterX = sumX / static_cast<float>(iNumCells) + 0.5f;
    fCenterY = sumY / static_cast<float>(iNumCells) + 0.5f;
  } else {
    // An empty special-shape record: a footprint of nothing at the origin.
    fCenterX = fCenterY = 0.5f;
  }
  spCenter = Cell(XxxFloatToIntDown(fCenterX), XxxFloatToIntDown(fCenterY));

  if (iNumCells > 0) {
    int ex = 0;
    int ey = 0;
    for (int n = 0; n < iNumCells; ++n) {
      ex = std::max(ex, std::abs(static_cast<int>(pCells[n].x)));
      ey = std::max(ey, std::abs(static_cast<int>(pCells[n].y)));
    }
    // Looks at the shape from points on an ellipse around its centre, one every two degrees, and
    // keeps the cell nearest to each. Angle 0 lies toward negative y; of equally near cells the
    // first in the list wins.
    for (int a = 0; a < 360; a += 2) {
      const int index = XxxFloatToInt(static_cast<float>(a) * kAngleStepsPerDegree);
      const float px = fCenterX + static_cast<float>(ex + 1) * g_SinTable[index];
      const float py = fCenterY - static_cast<float>(ey + 1) * g_CosTable[index];
      int best = 0;
      float bestDistance = 0.0f;
      for (int n = 0; n < iNumCells; ++n) {
        const float d = FastSqrt(Vec2DistanceSquared(pCells[n].x, pCells[n].y, px, py));
        if (n == 0 || d < bestDistance) {
          best = n;
          bestDistance = d;
        }
      }
      ucDirCell[a / 2] = static_cast<WORD>(best);
      fDirDist[a / 2] = FastSqrt(Vec2DistanceSquared(fCenterX, fCenterY, pCells[best].x, pCells[best].y));
    }
  }

  delete[] pIntCells;
  pIntCells = iNumCells > 0 ? new LONG[static_cast<size_t>(iNumCells) * 3] : nullptr;
  for (int n = 0; n < iNumCells; ++n) {
    pIntCells[n * 3] = pCells[n].x;
    pIntCells[n * 3 + 1] = pCells[n].y;
    pIntCells[n * 3 + 2] = 0;
  }

  if (iKind == GRIDSHAPE_SQUARE && iNumCells > 0) {
    delete[] pStepCodes;
    pStepCodes = new BYTE[static_cast<size_t>(iNumCells)];
    pStepCodes[0] = 9;
    for (int n = 1; n < iNumCells; ++n) {
      const int sx = SignOf(pCells[n].x - pCells[n - 1].x);
      const int sy = SignOf(pCells[n].y - pCells[n - 1].y);
      // Stays 0 for a step to the next row, the only other step in the snake order.
      BYTE code = 0;
      if (sx == 1 && sy == 0) code = 1;
      if (sx == 0 && sy == -1) code = 2;
      if (sx == -1 && sy == 0) code = 3;
      pStepCodes[n] = code;
    }
  }

  iMinX = iMinY = iMaxX = iMaxY = 0;
  for (int n = 0; n < iNumCells; ++n) {
    if (n == 0 || pCells[n].x < iMinX) iMinX = pCells[n].x;
    if (n == 0 || pCells[n].y < iMinY) iMinY = pCells[n].y;
    if (n == 0 || pCells[n].x > iMaxX) iMaxX = pCells[n].x;
    if (n == 0 || pCells[n].y > iMaxY) iMaxY = pCells[n].y;
  }
  if (iKind != GRIDSHAPE_SPECIAL) {
    ucSizeX = static_cast<BYTE>(iMaxX - iMinX + 1);
    ucSizeY = static_cast<BYTE>(iMaxY - iMinY + 1);
  }

  // LoadRangeVector may have to measure this shape through g_GridShapes, against record 0. So the
  // record must lie in that table with its cells and sizes set, and record 0 must be built before
  // the others.
  if (bWantsRangeVector && !pRangeVector) pRangeVector = LoadRangeVector(iNumber, kMaxShapeRange, false);

  if (iNumCells == 1) {
    ucBucketCount = 1;
  } else {
    const int bx = (static_cast<int>(ucSizeX) - 1) / 4 + 2;
    const int by = (static_cast<int>(ucSizeY) - 1) / 4 + 2;
    ucBucketCount = static_cast<BYTE>(bx * by);
  }
}

namespace {

// The records that InitGridShapes makes from constants alone (the squares,
// the diamonds and the prebuilt boxes, without their range vectors), made
// once for the process and copied into every new table. Null until then.
CGridShape* g_pGridShapeStock = nullptr;

struct SPrebuiltBox {
  float width;
  float depth;
  float key;
};
// For a positive width, NormaliseBoxParameters yields a first key component of 0 or less, so a
// search does not stop at these records; they are reached by number.
constexpr SPrebuiltBox kPrebuiltBoxes[4] = {{1, 1, 0.5f}, {2, 2, 1}, {4, 4, 2}, {2, 2, 1}};

// Builds the constant records into a table of kFirstGeneratedShape records
// (the special shapes' records stay empty).
void BuildConstantShapes(CGridShape* table) {
  for (int n = 0; n < kFirstDiamondShape; ++n) table[n].BuildSquare(n + 1);
  for (int n = kFirstDiamondShape; n < kFirstSpecialShape; ++n) table[n].BuildDiamond(n - 22);
  for (int n = 0; n < 4; ++n) {
    const float key[3] = {kPrebuiltBoxes[n].key, 0.0f, 0.0f};
    table[kFirstPrebuiltBox + n].BuildBox(0.0f, kPrebuiltBoxes[n].width, kPrebuiltBoxes[n].depth, key, false);
  }
}

template <typename T>
T* CopyOfArray(const T* from, LONG count) {
  if (from == nullptr || count <= 0) return nullptr;
  T* to = new T[static_cast<size_t>(count)];
  std::copy(from, from + count, to);
  return to;
}

// A stock record into the table: its own copies of the cells, the integer
// cells and the step codes; the range vector read as the build reads it.
void CopyStockShape(const CGridShape& stock, CGridShape* shape) {
  *shape = stock;
  // The assignment above copied the stock's pointers. Each is replaced, or Release on this table
  // would free arrays that the stock still uses.
  shape->pCells = CopyOfArray(stock.pCells, stock.iNumCells);
  shape->pIntCells = CopyOfArray(stock.pIntCells, stock.iNumCells * 3);
  shape->pStepCodes = stock.iKind == GRIDSHAPE_SQUARE ? CopyOfArray(stock.pStepCodes, stock.iNumCells) : nullptr;
  shape->pRangeVector = nullptr;
  shape->pOffCellVariant = nullptr;
  shape->bWantsRangeVector = shape->iNumber < kRangeVectorShapes ? 1 : 0;
  if (shape->bWantsRangeVector) shape->pRangeVector = LoadRangeVector(shape->iNumber, kMaxShapeRange, false);
}

}  // namespace

// Does nothing after the first call, and the stock lives until the process ends. Its records leave
// bWantsRangeVector at 0, because range vectors are measured on g_GridShapes, which may not exist
// yet.
void MakeGridShapeStock() {
  if (g_pGridShapeStock != nullptr) return;
  InitFastMathTables();
  CGridShape* stock = new CGridShape[kFirstGeneratedShape]();
  for (int n = 0; n < kFirstGeneratedShape; ++n) stock[n].iNumber = n;
  BuildConstantShapes(stock);
  g_pGridShapeStock = stock;
}

void InitGridShapes() {
  FreeGridShapes();
  g_GridShapes = new CGridShape[kGridShapeTableSize]();
  ++g_dwGridShapeGeneration;
  for (int n = 0; n < kGridShapeTableSize; ++n) g_GridShapes[n].iNumber = n;
  // The stock is made with the fast-math tables the records read; a table
  // made before they are filled builds its records itself, as it reads them.
  if (AreFastMathTablesFilled()) MakeGridShapeStock();
  if (g_pGridShapeStock != nullptr) {
    // Ascending order matters: record 0 has to be in place before the range vector of another
    // shape is measured against it.
    for (int n = 0; n < kFirstSpecialShape; ++n) CopyStockShape(g_pGridShapeStock[n], &g_GridShapes[n]);
    for (int n = kFirstPrebuiltBox; n < kFirstGeneratedShape; ++n)
      CopyStockShape(g_pGridShapeStock[n], &g_GridShapes[n]);
  } else {
    for (int n = 0; n < kRangeVectorShapes; ++n) g_GridShapes[n].bWantsRangeVector = 1;
    BuildConstantShapes(g_GridShapes);
  }
  // LoadSpecialShapes appends from this count, so it must be set before the call.
  g_GridShapeCount = kFirstSpecialShape;
  LoadSpecialShapes();
  for (int n = kFirstSpecialShape; n < kFirstPrebuiltBox; ++n) g_GridShapes[n].Finalise();
  // Generated boxes never take the records of the special shapes or the
  // prebuilt boxes, however short the name list.
  if (g_GridShapeCount < kFirstGeneratedShape) g_GridShapeCount = kFirstGeneratedShape;
}

void FreeGridShapes() {
  if (!g_GridShapes) return;
  for (int n = 0; n < kGridShapeTableSize; ++n) g_GridShapes[n].Release();
  delete[] g_GridShapes;
  g_GridShapes = nullptr;
  g_GridShapeCount = 0;
}

CGridShape* FindGridShape(int number) {
  if (!g_GridShapes || number < 0 || number >= kGridShapeTableSize) return nullptr;
  return &g_GridShapes[number];
}

// Brings equal boxes to equal keys. The key is half the width vector, snapped to half cells: angle
// 270 and width 3 become 90 degrees, the vector (-3, 0) and the key (-1.5, 0), and the width read
// back is 3.
void NormaliseBoxParameters(float* angle, float* width, float depth, float* keyVector) {
  if (*width == 0.0f) {
    *angle = 0.0f;
  } else {
    // Bounded so that a huge or invalid angle cannot loop for long.
    for (int i = 0; i < 64 && *angle < 0.0f; ++i) *angle += 180.0f;
    for (int i = 0; i < 64 && *angle >= 180.0f; ++i) *angle -= 180.0f;
  }
  // A width near zero, zero or negative is replaced by the depth, which makes a square box.
  if (*width < 0.001f) *width = depth;
  const float lx = -SinDeg(*angle) * *width;
  const float ly = -CosDeg(*angle) * *width;
  keyVector[0] = static_cast<float>(XxxFloatToInt(lx)) * 0.5f;
  keyVector[1] = static_cast<float>(XxxFloatToInt(ly)) * 0.5f;
  keyVector[2] = 0.0f;
  *width = 2.0f * FastSqrt(keyVector[0] * keyVector[0] + keyVector[1] * keyVector[1]);
  if (*angle != 0.0f && *width != 0.0f) {
    const Vec2 key{keyVector[0], keyVector[1]};
    *angle = Vec2Angle(&key);
  }
}

// Angle and width are not compared, as the key stands for both; the depth has to match exactly.
CGridShape* FindOrAddGeneratedShape(float angle, float width, float depth, bool thick) {
  if (!g_GridShapes) return nullptr;
  float key[3];
  NormaliseBoxParameters(&angle, &width, depth, key);
  const BYTE thickByte = thick ? 1 : 0;
  for (LONG n = 0; n < g_GridShapeCount; ++n) {
    CGridShape& s = g_GridShapes[n];
    if (s.iKind == GRIDSHAPE_BOX && s.fDepth == depth && s.fpHalfVector[0] == key[0] &&
        s.fpHalfVector[1] == key[1] && s.fpHalfVector[2] == key[2] && s.bThick == thickByte) {
      return &s;
    }
  }
  // The table cannot be reallocated to grow, because callers hold pointers into it.
  if (g_GridShapeCount >= kGridShapeTableSize) {
    XxxLog("Grid shapes: table full (%d records), box %g x %g at %g not added", kGridShapeTableSize, width,
           depth, angle);
    return nullptr;
  }
  CGridShape* shape = &g_GridShapes[g_GridShapeCount++];
  shape->BuildBox(angle, width, depth, key, thick);
  return shape;
}

// The thickness matches the depths of prebuilt records 96 to 99, which are 1, 2, 4 and 2. The
// length is divided by the footprint kind: a segment 8 long gives width 4 for kFootprintWorld.
CGridShape* GetSegmentShape(const CEntityAreaBox* segment, int shapeNumber, int footprintKind) {
  float thickness = 2.0f;
  if (shapeNumber == 96) thickness = 1.0f;
  if (shapeNumber == 98) thickness = 4.0f;
  const float divisor = static_cast<float>(footprintKind < 1 ? 1 : footprintKind);
  return FindOrAddGeneratedShape(segment->fAngle, segment->fLength / divisor, thickness, false);
}

// Tries the generated box of the shell or, failing such a shell, of the wall segment, then the
// numbered record. A full table also ends at the number, so null means a number outside the table
// or no table.
CGridShape* GetEntityShape(const SEntity* entity, int shapeNumber, int footprintKind) {
  IEntityGridAccess* access = GetEntityGridAccess();
  if (access && entity) {
    BYTE sizeId = 0;
    LONG width = 0;
    LONG height = 0;
    if ((footprintKind == kFootprintWorld || footprintKind == kFootprintBase) &&
        access->GetFootprintShell(entity, footprintKind, &sizeId, &width, &height) &&
        sizeId == kGeneratedBoxSizeId) {
      CGridShape* box = FindOrAddGeneratedShape(access->GetRotation(entity), static_cast<float>(height),
                                                static_cast<float>(width), false);
      if (box) return box;
    } else if (const CEntityAreaBox* segment = access->GetWallSegment(entity)) {
      CGridShape* box = GetSegmentShape(segment, shapeNumber, footprintKind);
      if (box) return box;
    }
  }
  return FindGridShape(shapeNumber);
}

// Between cells a footprint reaches one more row or column: side 3 at x = 2.5 touches columns 2 to
// 5, hence the square of side 4. Stepping to the next record works only inside the table. The
// answer is kept, including the shape itself when no wider form was found.
CGridShape* CGridShape::GetOffCellVariant() {
  if (pOffCellVariant) return pOffCellVariant;
  CGridShape* variant = this;
  if (iKind == GRIDSHAPE_SQUARE && iNumber < 23) {
    variant = this + 1;
  } else if (iKind == GRIDSHAPE_BOX) {
    CGridShape* box = FindOrAddGeneratedShape(fAngle, fWidth, fDepth, true);
    if (box) variant = box;
  }
  pOffCellVariant = variant;
  return variant;
}

CGridShape* CGridShape::ForPosition(float x, float y) {
  const bool integral = x == static_cast<float>(XxxFloatToInt(x)) && y == static_cast<float>(XxxFloatToInt(y));
  return integral ? this : GetOffCellVariant();
}

// One fractional coordinate is enough to select the wider variant. The single cell at (2.5, 3)
// writes four cells, (2,3) to (3,4), so size the buffer for the variant. A negative maxCount
// writes nothing.
int CGridShape::PlaceCells(const float* position, CellPos* out, int maxCount) {
  CGridShape* shape = ForPosition(position[0], position[1]);
  const int n = std::max(0, std::min(maxCount, static_cast<int>(shape->iNumCells)));
  const LONG ox = XxxFloatToIntDown(position[0]);
  const LONG oy = XxxFloatToIntDown(position[1]);
  for (int k = 0; k < n; ++k) {
    out[k].x = static_cast<SHORT>(shape->pCells[k].x + ox);
    out[k].y = static_cast<SHORT>(shape->pCells[k].y + oy);
    out[k].level = shape->pCells[k].level;
  }
  return n;
}

namespace {

// A square number, kept within the squares.
CGridShape* CoarseSquare(int number) { return GetGridShape(std::min(std::max(number, 0), 23)); }

}  // namespace

// Assumes the shape starts on a block edge: size 9 with divisor 4 gives 8 / 4 = 2, and record 2 is
// the square of side 3.
CGridShape* GetCoarseShape(const CGridShape* shape, BYTE divisor) {
  const int q = divisor == 0 ? 1 : divisor;
  return CoarseSquare(std::max((shape->ucSizeX - 1) / q, (shape->ucSizeY - 1) / q));
}

// Counts the block edges crossed from this cell: size 4 with divisor 4 crosses one at x = 3,
// giving side 2, and none at x = 4, giving side 1.
CGridShape* GetCoarseShapeAt(const CGridShape* shape, const CellPos& cell, BYTE divisor) {
  const int q = divisor == 0 ? 1 : divisor;
  const int nx = (cell.x + shape->ucSizeX - 1) / q - cell.x / q;
  const int ny = (cell.y + shape->ucSizeY - 1) / q - cell.y / q;
  return CoarseSquare(static_cast<BYTE>(std::max(nx, ny)));
}

namespace {

struct SChecksum {
  ULONGLONG value = 1469598103934665603ull;
  void Add(const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (size_t i = 0; i < size; ++i) {
      value ^= bytes[i];
      value *= 1099511628211ull;
    }
  }
  // Takes the bytes of the value itself: an array member such as ucDirCell is added whole, while a
  // pointer would add its address.
  template <typename T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};

}  // namespace

// Adds field by field, since the raw records hold pointers that differ between runs. Without a
// table the sum is 0.
ULONGLONG GridShapeTableChecksum() {
  SChecksum sum;
  if (!g_GridShapes) return 0;
  sum.Add(g_GridShapeCount);
  for (LONG n = 0; n < g_GridShapeCount; ++n) {
    const CGridShape& s = g_GridShapes[n];
    sum.Add(s.iKind);
    sum.Add(s.szName, sizeof s.szName);
    sum.Add(s.iNumber);
    sum.Add(s.iNumCells);
    for (int k = 0; k < s.iNumCells; ++k) {
      sum.Add(s.pCells[k].x);
      sum.Add(s.pCells[k].y);
      sum.Add(s.pIntCells[k * 3]);
      sum.Add(s.pIntCells[k * 3 + 1]);
      if (s.pStepCodes) sum.Add(s.pStepCodes[k]);
    }
    for (const CellPos& c : s.spCorners) {
      sum.Add(c.x);
      sum.Add(c.y);
    }
    const LONG bounds[4] = {s.iMinX, s.iMinY, s.iMaxX, s.iMaxY};
    sum.Add(bounds);
    sum.Add(s.ucSizeX);
    sum.Add(s.ucSizeY);
    sum.Add(s.fCenterX);
    sum.Add(s.fCenterY);
    sum.Add(s.spCenter.x);
    sum.Add(s.spCenter.y);
    sum.Add(s.ucDirCell);
    sum.Add(s.fDirDist);
    sum.Add(s.ucBucketCount);
    sum.Add(s.bWantsRangeVector);
    sum.Add(s.fWidth);
    sum.Add(s.fAngle);
    sum.Add(s.fDepth);
    sum.Add(s.fpHalfVector);
    sum.Add(s.bThick);
  }
  return sum.value;
}
