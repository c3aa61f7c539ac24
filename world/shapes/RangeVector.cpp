/*
 * Lists the cells around a shape in order of rounded distance, so that the cells within a range
 * are a prefix of one array, and keeps these lists in cache files. LoadRangeVector reads the
 * cache, or builds the vector, saves it and reads it back. A built vector owns many separate
 * arrays, while one read from a file has them carved out of a single block; FreeArrays tells the
 * two apart by pBlock. WriteData, MeasureBody and FillBody must agree on the file layout. The disc
 * and arc tangent tables at the end are independent of all this.
 */
#include "world/shapes/RangeVector.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/objects/Crc32.h"
#include "core/objects/XxxDataFile.h"
#include "core/errors/XxxLog.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"

namespace {

// Empty until a folder is set; the environment then decides.
std::string g_RangeVectorCacheFolder;

int ClampRange(int range) { return std::min(std::max(range, 0), kMaxShapeRange); }

// --- building -----------------------------------------------------------

struct SCandidate {
  signed char dx;
  signed char dy;
  LONG rounded;
  float distance;
};

LONG* CopyIndices(const LONG* source, LONG n) {
  if (n <= 0) return nullptr;
  LONG* copy = new LONG[static_cast<size_t>(n)];
  std::memcpy(copy, source, sizeof(LONG) * static_cast<size_t>(n));
  return copy;
}

// Splits the sorted cells into eight sectors of 45 degrees and stores for each cell the line of
// cells leading back toward the origin. It reads pRangeCells and aiCount, so both must be filled
// first. Building the index map backward lets the lowest index win if an offset occurs twice.
void BuildOctants(RangeVector* rv) {
  const LONG count = rv->aiCount[rv->iRange];
  std::map<std::pair<int, int>, LONG> indexOf;
  for (LONG i = count - 1; i >= 0; --i) indexOf[{rv->pRangeCells[i].dx, rv->pRangeCells[i].dy}] = i;

  // The line of every cell, from the cell itself back toward the origin.
  std::vector<std::vector<LONG>> lines(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    const int dx = rv->pRangeCells[i].dx;
    const int dy = rv->pRangeCells[i].dy;
    std::vector<LONG>& line = lines[static_cast<size_t>(i)];
    if (dx == 0 && dy == 0) {
      line.push_back(i);
      continue;
    }
    const int n = std::max(std::abs(dx), std::abs(dy));
    // Steps along the longer axis and rounds the other, halves upward; the origin itself is left
    // out. Cell (4,2) gives (4,2), (3,2), (2,1), (1,1). Cells that are not in the sorted list are
    // skipped.
    for (int v = n; v >= 1; --v) {
      const int x = static_cast<int>(std::floor(0.5f + static_cast<float>(dx * v) / static_cast<float>(n)));
      const int y = static_cast<int>(std::floor(0.5f + static_cast<float>(dy * v) / static_cast<float>(n)));
      auto it = indexOf.find({x, y});
      if (it != indexOf.end()) line.push_back(it->second);
    }
  }

  for (int s = 0; s < 8; ++s) {
    std::vector<LONG> map(static_cast<size_t>(count), -1);
    std::vector<LONG> members;  // sorted-list index of each octant entry
    for (LONG i = 0; i < count; ++i) {
      const Vec2 v{static_cast<float>(rv->pRangeCells[i].dx), static_cast<float>(rv->pRangeCells[i].dy)};
      const float angle = Vec2Angle(&v) + 180.0f;
      if (angle > 45.0f * s && angle <= 45.0f * (s + 1)) {
        map[static_cast<size_t>(i)] = static_cast<LONG>(members.size());
        members.push_back(i);
      }
    }
    const LONG taken = static_cast<LONG>(members.size());
    // A line may run through cells of a neighbouring sector. These are appended behind the
    // sector's own cells, so that the first `taken` entries stay in distance order and each of
    // their lines can be expressed inside the octant.
    for (LONG k = 0; k < taken; ++k) {
      for (LONG index : lines[static_cast<size_t>(members[static_cast<size_t>(k)])]) {
        if (map[static_cast<size_t>(index)] != -1) continue;
        map[static_cast<size_t>(index)] = static_cast<LONG>(members.size());
        members.push_back(index);
      }
    }
    RangeOctant& octant = rv->aOctant[s];
    octant.iTotal = static_cast<LONG>(members.size());
    octant.pEntries = octant.iTotal > 0 ? new RangeLine[static_cast<size_t>(octant.iTotal)]() : nullptr;
    for (LONG k = 0; k < octant.iTotal; ++k) {
      const LONG source = members[static_cast<size_t>(k)];
      const RangeCell& cell = rv->pRangeCells[source];
      std::vector<LONG> line = lines[static_cast<size_t>(source)];
      // Lines of the sector's own cells are renumbered to octant entries. Those of appended cells
      // keep their sorted-list numbers, which is why FillBody accepts indices up to the larger of
      // the two lists.
      if (k < taken) {
        for (LONG& index : line) index = map[static_cast<size_t>(index)];
      }
      RangeLine& entry = octant.pEntries[k];
      entry.dx = cell.dx;
      entry.dy = cell.dy;
      entry.fDistance = cell.fDistance;
      entry.n = static_cast<LONG>(line.size());
      entry.pIndices = CopyIndices(line.data(), entry.n);
      entry.iLink = 0;
    }
    std::memset(octant.aiCount, 0, sizeof octant.aiCount);
    for (LONG k = taken - 1; k >= 0; --k) {
      const LONG t = static_cast<LONG>(octant.pEntries[k].fDistance);
      if (t >= 0 && t < kRangeSlots) octant.aiCount[t] = k + 1;
    }
    // The last slot holds the number of the sector's own entries, replacing what the loop may have
    // put there.
    octant.aiCount[rv->iRange] = taken;
  }
}

// --- the cache file body --------------------------------------------------

// A bounds-checked reader over the body bytes.
struct SBodyCursor {
  const BYTE* data;
  LONG size;
  LONG at;

  // The readers below do no check of their own, so a call to this must cover the bytes first. The
  // wide type keeps a count times its entry size from overflowing.
  bool Has(long long bytes) const { return bytes >= 0 && size - at >= bytes; }
  LONG Int() {
    LONG v;
    std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
  float Float() {
    float v;
    std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
  signed char Int8() { return static_cast<signed char>(data[at++]); }
};

// Aligns the running offset and reserves space; with a null block it only measures. MeasureBody
// and FillBody must carve the same arrays in the same order, or the block comes out too small. An
// offset of 6 before 4-byte values moves to 8.
template <typename T>
T* Carve(BYTE* block, size_t* used, size_t count) {
  *used = (*used + alignof(T) - 1) / alignof(T) * alignof(T);
  T* p = block ? reinterpret_cast<T*>(block + *used) : nullptr;
  *used += sizeof(T) * count;
  return p;
}

// A distance a cache may hold for a cell within the range: finite, not
// negative, and rounding to at most the range.
bool IsCacheDistance(float distance, LONG range) {
  // A NaN fails the comparisons and is refused too. Range 30 accepts values from 0 up to, but not
  // including, 31.
  return distance >= 0.0f && distance < static_cast<float>(range) + 1.0f;
}

// Measures the body: checks that it holds what its counts say and returns
// the bytes the arrays need, or -1. The cell indices are checked while they
// are copied (FillBody).
long long MeasureBody(const BYTE* body, LONG size, LONG range) {
  // Walks the body without storing anything, so that a damaged count is found before memory is
  // reserved for it. The range comes from the request, not the file, and fixes how many counts are
  // expected.
  SBodyCursor in{body, size, 0};
  size_t used = 0;
  if (!in.Has(4 * (range + 1))) return -1;
  LONG previous = 0;
  for (LONG r = 0; r <= range; ++r) {
    const LONG count = in.Int();
    // The row and extent loops walk the cells up to each count in turn, so counts may not fall.
    // Starting from 0 also refuses negative ones.
    if (count < previous) return -1;
    previous = count;
  }
  const LONG cells = previous;
  if (!in.Has(8ll * cells)) return -1;
  for (LONG i = 0; i < cells; ++i) {
    in.at += 4;
    if (!IsCacheDistance(in.Float(), range)) return -1;
  }
  Carve<RangeCell>(nullptr, &used, static_cast<size_t>(cells));
  for (int s = 0; s < 8; ++s) {
    // The total and its counts, then the entries: each count is checked
    // against the bytes that follow it.
    if (!in.Has(4ll * (range + 2))) return -1;
    const LONG total = in.Int();
    if (total < 0) return -1;
    for (LONG r = 0; r <= range; ++r) {
      const LONG count = in.Int();
      if (count < 0 || count > total) return -1;
    }
    // Checked before the loop, which then takes 20 bytes per entry: offsets and padding, distance,
    // index count, and two words it skips.
    if (!in.Has(static_cast<long long>(kRangeLineFileSize) * total)) return -1;
    Carve<RangeLine>(nullptr, &used, static_cast<size_t>(total));
    long long indices = 0;
    for (LONG k = 0; k < total; ++k) {
      in.at += 4;
      const float distance = in.Float();
      const LONG n = in.Int();
      in.at += 8;
      if (n < 0 || !IsCacheDistance(distance, range)) return -1;
      indices += n;
    }
    if (!in.Has(4 * indices)) return -1;
    in.at += static_cast<LONG>(4 * indices);
    Carve<LONG>(nullptr, &used, static_cast<size_t>(indices));
  }
  // Bytes left over are refused as well as missing ones.
  if (in.at != size) return -1;
  return static_cast<long long>(used);
}

// Fills the record's arrays from a body that MeasureBody accepted, carving
// them from the block. False when a cell index lies outside the vector.
bool FillBody(const BYTE* body, LONG size, RangeVector* rv, BYTE* block) {
  // Relies on the checks of MeasureBody and repeats none of them. On failure the block stays
  // attached to the record, and ReadData releases it.
  SBodyCursor in{body, size, 0};
  const LONG range = rv->iRange;
  size_t used = 0;
  for (LONG r = 0; r <= range; ++r) rv->aiCount[r] = in.Int();
  const LONG cells = rv->aiCount[range];
  // The file form of a range cell is its memory form.
  RangeCell* cellArray = Carve<RangeCell>(block, &used, static_cast<size_t>(cells));
  if (cells > 0) std::memcpy(cellArray, body + in.at, 8 * static_cast<size_t>(cells));
  in.at += 8 * cells;
  rv->pRangeCells = cells > 0 ? cellArray : nullptr;
  for (int s = 0; s < 8; ++s) {
    RangeOctant& octant = rv->aOctant[s];
    const LONG total = in.Int();
    std::memset(octant.aiCount, 0, sizeof octant.aiCount);
    for (LONG r = 0; r <= range; ++r) octant.aiCount[r] = in.Int();
    RangeLine* entries = Carve<RangeLine>(block, &used, static_cast<size_t>(total));
    for (LONG k = 0; k < total; ++k) {
      RangeLine& entry = entries[k];
      entry.dx = in.Int8();
      entry.dy = in.Int8();
      entry.pad[0] = entry.pad[1] = 0;
      in.at += 2;
      entry.fDistance = in.Float();
      entry.n = in.Int();
      in.at += 4;  // the pointer word, meaningless in a file
      entry.iLink = in.Int();
      // The index lists follow after all entries of the octant, so the pointers are set in a
      // second pass.
      entry.pIndices = nullptr;
    }
    octant.iTotal = total;
    octant.pEntries = total > 0 ? entries : nullptr;
    const LONG limit = std::max(total, cells);
    for (LONG k = 0; k < total; ++k) {
      const LONG n = entries[k].n;
      if (n == 0) continue;
      LONG* indices = Carve<LONG>(block, &used, static_cast<size_t>(n));
      std::memcpy(indices, body + in.at, 4 * static_cast<size_t>(n));
      in.at += 4 * n;
      bool inside = true;
      // As an unsigned number a negative index becomes very large, so one comparison covers both
      // ends.
      for (LONG i = 0; i < n; ++i) inside &= static_cast<DWORD>(indices[i]) < static_cast<DWORD>(limit);
      if (!inside) return false;
      entries[k].pIndices = indices;
    }
  }
  return true;
}

// The buffer of the body being read, kept for the next file.
std::vector<BYTE>& BodyScratch() {
  // One buffer per thread. It only grows, and its contents last until the next read on that
  // thread.
  thread_local std::vector<BYTE> scratch;
  return scratch;
}

// Reads a cache file; null when it is missing or does not hold a sound body.
RangeVector* TryReadCache(int shapeNumber, int range) {
  const std::string path = GetRangeVectorCachePath(shapeNumber, range);
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(path, error);
  // 8 bytes are the version and size words that a file must at least hold; the upper bound lets
  // the size fit a LONG.
  if (error || fileSize < 8 || fileSize > 0x7FFFFFFF) return nullptr;
  CXxxDataFile file;
  if (!file.OpenRead(path.c_str())) return nullptr;
  LONG version = 0;
  if (!file.Read(&version, 4) || version != kRangeVectorVersion) return nullptr;
  RangeVector* rv = new RangeVector();
  // Shape and range must be set before ReadData, which lays out the body by iRange and names both
  // in its log line.
  rv->iShape = shapeNumber;
  rv->iRange = range;
  if (!rv->ReadData(file, static_cast<LONG>(fileSize))) {
    ReleaseRangeVector(&rv);
    return nullptr;
  }
  return rv;
}

}  // namespace

// Places the shape at (range, range) so that no tested coordinate is negative, then subtracts the
// range again: side 3 with range 2 tests 0 to 6 and stores offsets -2 to 4. If the table or the
// shape is absent, the result is a vector without cells, not null.
RangeVector* BuildRangeVector(int shapeNumber, int range) {
  range = ClampRange(range);
  RangeVector* rv = new RangeVector();
  rv->iShape = shapeNumber;
  rv->iRange = range;
  CGridShape* shape = FindGridShape(shapeNumber);
  CGridShape* single = FindGridShape(0);
  std::vector<SCandidate> candidates;
  if (shape && single) {
    const CellPos placement{static_cast<SHORT>(range), static_cast<SHORT>(range), 0};
    for (int i = 0; i < shape->ucSizeY + 2 * range; ++i) {
      for (int j = 0; j < shape->ucSizeX + 2 * range; ++j) {
        const CellPos cell{static_cast<SHORT>(i), static_cast<SHORT>(j), 0};
        const float d = ShapeToShapeDistance(placement, shape, cell, single);
        const LONG rounded = XxxFloatToInt(d);
        if (rounded < 0 || rounded > range) continue;
        candidates.push_back({static_cast<signed char>(i - range), static_cast<signed char>(j - range), rounded, d});
      }
    }
  }
  // Ascending rounded distance, equal distances in candidate order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SCandidate& x, const SCandidate& y) { return x.rounded < y.rounded; });
  const size_t count = candidates.size();
  rv->pRangeCells = count > 0 ? new RangeCell[count]() : nullptr;
  for (size_t k = 0; k < count; ++k) {
    rv->pRangeCells[k].dx = candidates[k].dx;
    rv->pRangeCells[k].dy = candidates[k].dy;
    rv->pRangeCells[k].fDistance = candidates[k].distance;
  }
  // Each count includes the smaller distances: rounded distances 0, 1, 1, 2 give 1, 3, 4, so the
  // first aiCount[r] cells are those within r.
  for (int r = 0; r <= range; ++r) {
    rv->aiCount[r] = static_cast<LONG>(std::count_if(candidates.begin(), candidates.end(),
                                                     [r](const SCandidate& c) { return c.rounded <= r; }));
  }
  // Only the single cell gets octants; for other shapes they stay empty.
  if (shapeNumber == 0) BuildOctants(rv);
  rv->BuildAllRows();
  rv->MeasureExtent();
  return rv;
}

namespace {

// Row spans over a growing prefix of the sorted cells.
struct SRowAccumulator {
  static constexpr int kOffset = 128;
  // Rows are indexed by dy + 128, which keeps any signed char inside 256 slots. The minimum and
  // the row bounds start at 0, so row 0 is always present, even for an empty prefix.
  SHORT minDx[256] = {};
  LONG count[256] = {};
  int low = 0;
  int high = 0;

  void Add(const RangeCell& cell) {
    const int row = cell.dy + kOffset;
    minDx[row] = std::min(minDx[row], static_cast<SHORT>(cell.dx));
    ++count[row];
    low = std::min(low, static_cast<int>(cell.dy));
    high = std::max(high, static_cast<int>(cell.dy));
  }
  // Frees the rows it replaces. The cells (-1,0), (0,0), (1,0) and (0,1) give row 0 starting at -1
  // with 3 cells and row 1 starting at 0 with 1.
  void Snapshot(RangeRows* rows) const {
    delete[] rows->pRows;
    rows->iNumRows = high - low + 1;
    rows->pRows = new RangeRow[static_cast<size_t>(rows->iNumRows)];
    for (int k = 0; k < rows->iNumRows; ++k) {
      rows->pRows[k] = {minDx[low + k + kOffset], static_cast<SHORT>(low + k), count[low + k + kOffset]};
    }
  }
};

}  // namespace

void RangeVector::BuildRows(int range) {
  if (range < 0 || range > iRange) return;
  SRowAccumulator rows;
  for (LONG i = 0; i < aiCount[range]; ++i) rows.Add(pRangeCells[i]);
  rows.Snapshot(&aRows[range]);
}

// Adds each cell once and copies the state after each range, instead of starting over per range as
// BuildRows does. This needs counts that do not fall.
void RangeVector::BuildAllRows() {
  SRowAccumulator rows;
  LONG done = 0;
  for (LONG r = 0; r <= iRange; ++r) {
    for (; done < aiCount[r]; ++done) rows.Add(pRangeCells[done]);
    rows.Snapshot(&aRows[r]);
  }
}

// With a block, the cells, entries and indices are parts of it and must not be deleted singly;
// without one, each is its own allocation. The rows are allocated separately in both cases. Totals
// are reset only after the loop that needs them.
void RangeVector::FreeArrays() {
  if (pBlock) {
    std::free(pBlock);
    pBlock = nullptr;
  } else {
    delete[] pRangeCells;
    for (RangeOctant& octant : aOctant) {
      for (LONG k = 0; k < octant.iTotal; ++k) delete[] octant.pEntries[k].pIndices;
      delete[] octant.pEntries;
    }
  }
  pRangeCells = nullptr;
  for (RangeOctant& octant : aOctant) {
    octant.pEntries = nullptr;
    octant.iTotal = 0;
  }
  for (RangeRows& rows : aRows) {
    delete[] rows.pRows;
    rows.pRows = nullptr;
    rows.iNumRows = 0;
  }
}

void ReleaseRangeVector(RangeVector** vector) {
  if (!vector || !*vector) return;
  (*vector)->FreeArrays();
  delete *vector;
  *vector = nullptr;
}

// Writes the body that MeasureBody and FillBody read: the counts, the cells, then per octant its
// total, counts, entries and index lists. A change here needs the same change there and a new
// kRangeVectorVersion. Zeros stand in for padding and pointers, so equal vectors give equal bytes.
void RangeVector::WriteData(CXxxDataFile& file) const {
  auto writeInt = [&file](LONG v) { file.Write(&v, 4); };
  const BYTE zero[2] = {0, 0};
  for (LONG r = 0; r <= iRange; ++r) writeInt(aiCount[r]);
  for (LONG i = 0; i < aiCount[iRange]; ++i) {
    file.Write(&pRangeCells[i].dx, 1);
    file.Write(&pRangeCells[i].dy, 1);
    file.Write(zero, 2);
    file.Write(&pRangeCells[i].fDistance, 4);
  }
  for (const RangeOctant& octant : aOctant) {
    writeInt(octant.iTotal);
    for (LONG r = 0; r <= iRange; ++r) writeInt(octant.aiCount[r]);
    for (LONG k = 0; k < octant.iTotal; ++k) {
      const RangeLine& entry = octant.pEntries[k];
      file.Write(&entry.dx, 1);
      file.Write(&entry.dy, 1);
      file.Write(zero, 2);
      file.Write(&entry.fDistance, 4);
      writeInt(entry.n);
      writeInt(0);
      writeInt(entry.iLink);
    }
    for (LONG k = 0; k < octant.iTotal; ++k) {
      file.Write(octant.pEntries[k].pIndices, static_cast<DWORD>(4 * octant.pEntries[k].n));
    }
  }
}

// aiExtent[r] is the greatest |dx| or |dy| among the cells within r. The maximum carries over from
// range to range, so each cell is looked at once.
void RangeVector::MeasureExtent() {
  if (iRange < 0 || iRange >= kRangeSlots) return;
  LONG extent = 0;
  LONG i = 0;
  for (LONG r = 0; r <= iRange; ++r) {
    // Counts that do not grow with the range leave the rest unmeasured.
    if (aiCount[r] < i || (aiCount[r] > 0 && pRangeCells == nullptr)) return;
    for (; i < aiCount[r]; ++i) {
      const LONG dx = pRangeCells[i].dx;
      const LONG dy = pRangeCells[i].dy;
      extent = std::max({extent, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy});
    }
    aiExtent[r] = extent;
  }
}

bool RangeVector::ReadData(CXxxDataFile& file, LONG fileSize) {
  LONG size = 0;
  // Expects the file to stand just after the version word. Bounding the size by the file length
  // keeps a damaged size from reserving a huge buffer.
  if (!file.Read(&size, 4) || size < 0 || size > fileSize - 8) return false;
  std::vector<BYTE>& body = BodyScratch();
  if (body.size() < static_cast<size_t>(size) + 1) body.resize(static_cast<size_t>(size) + 1);
  if (size > 0 && !file.Read(body.data(), static_cast<DWORD>(size))) return false;
  const long long needed = MeasureBody(body.data(), size, iRange);
  if (needed >= 0) {
    // Every array of the block is filled by FillBody.
    pBlock = std::malloc(static_cast<size_t>(needed > 0 ? needed : 1));
    if (!pBlock) return false;
    if (FillBody(body.data(), size, this, static_cast<BYTE*>(pBlock))) {
      BuildAllRows();
      MeasureExtent();
      return true;
    }
    FreeArrays();
  }
  XxxLog("Range vector cache of shape %d, range %d: damaged body, rebuilt", static_cast<int>(iShape),
         static_cast<int>(iRange));
  return false;
}

// Runs WriteData twice, first only to count the bytes, then into an image with the version and
// size in front. Without octant entries, range 30 and C cells make a body of 124 + 8C + 1024 bytes
// and a file 8 bytes longer.
bool RangeVector::Save() const {
  const std::string path = GetRangeVectorCachePath(iShape, iRange);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  CXxxDataFile file;
  file.OpenWriteBuffer(nullptr, 0, CXxxDataFile::kCountOnly);
  WriteData(file);
  const LONG size = file.total;
  file.Close();
  // The whole file is put together in memory and written in one go.
  std::vector<BYTE> image(static_cast<size_t>(size) + 8);
  file.OpenWriteBuffer(image.data(), static_cast<DWORD>(image.size()), CXxxDataFile::kWrite);
  const LONG version = kRangeVectorVersion;
  file.Write(&version, 4);
  file.Write(&size, 4);
  WriteData(file);
  const bool built = file.total == size + 8;
  file.Close();
  if (!built) return false;
  // Written under a temporary name and renamed, so that a reader never sees
  // a half-written file.
  const std::string temporary = path + "." + std::to_string(static_cast<long>(getpid())) + ".tmp";
  // Past a file size limit the write fails and the table is not kept: the
  // limit's signal would end the program.
  void (*const sizeSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  bool complete = file.OpenWrite(temporary.c_str(), CXxxDataFile::kWrite);
  if (complete) {
    complete = file.Write(image.data(), static_cast<DWORD>(image.size()));
    file.Close();
  }
  // The signal setting belongs to the whole process, so it is put back whether or not the write
  // succeeded.
  if (sizeSignal != SIG_ERR) std::signal(SIGXFSZ, sizeSignal);
  if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  RemoveOtherBuildsCaches();
  return true;
}

// The caller owns the result and frees it with ReleaseRangeVector. After a save the file is read
// back, and the built vector gives way to the single-block form only if that works. With
// secondAttempt set, nothing is saved and the built vector is returned.
RangeVector* LoadRangeVector(int shapeNumber, int range, bool secondAttempt) {
  range = ClampRange(range);
  if (RangeVector* cached = TryReadCache(shapeNumber, range)) return cached;
  RangeVector* built = BuildRangeVector(shapeNumber, range);
  if (!secondAttempt && built->Save()) {
    if (RangeVector* cached = TryReadCache(shapeNumber, range)) {
      ReleaseRangeVector(&built);
      return cached;
    }
  }
  XxxLog("Range vector of shape %d, range %d: cache \"%s\" not usable, kept in memory", shapeNumber, range,
         GetRangeVectorCachePath(shapeNumber, range).c_str());
  return built;
}

void SetRangeVectorCacheFolder(const char* folder) { g_RangeVectorCacheFolder = folder ? folder : ""; }

// The folder that was set comes first, then the two environment variables, then a fixed one.
// Relative values are passed over, as they would make the cache depend on the working directory.
std::string GetRangeVectorCacheFolder() {
  if (!g_RangeVectorCacheFolder.empty()) return g_RangeVectorCacheFolder;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vorna";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/vorna";
  return "/tmp/vorna-cache";
}

namespace {

// The GNU build id of the program (the object that holds this code), as
// bytes; empty when the linker wrote none.
int CollectBuildId(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<std::vector<BYTE>*>(data);
  // The address of this function tells which loaded object is the right one; returning 0 lets
  // dl_iterate_phdr go on to the next.
  const auto self = reinterpret_cast<ElfW(Addr)>(&CollectBuildId);
  bool holdsSelf = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && self >= info->dlpi_addr + ph.p_vaddr &&
        self < info->dlpi_addr + ph.p_vaddr + ph.p_memsz)
      holdsSelf = true;
  }
  if (!holdsSelf) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const BYTE* p = reinterpret_cast<const BYTE*>(info->dlpi_addr + ph.p_vaddr);
    const BYTE* end = p + ph.p_memsz;
    while (end - p >= static_cast<std::ptrdiff_t>(sizeof(ElfW(Nhdr)))) {
      ElfW(Nhdr) note;
      std::memcpy(&note, p, sizeof note);
      const size_t nameSize = (note.n_namesz + 3u) & ~3u;
      const size_t descSize = (note.n_descsz + 3u) & ~3u;
      const BYTE* name = p + sizeof note;
      const BYTE* desc = name + nameSize;
      if (static_cast<size_t>(end - name) < nameSize + descSize) break;
      // The name size of 4 counts the closing zero of "GNU". Name and descriptor are padded to
      // multiples of 4, so 5 bytes would take 8.
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        out->assign(desc, desc + note.n_descsz);
        return 1;
      }
      p = desc + descSize;
    }
  }
  // The object was found but holds no id; going on would visit only other objects.
  return 1;
}

}  // namespace

// Worked out once per process. The checksum of the compiler text seeds that of the build id, so a
// change in either gives another folder. The result has 14 characters, the form that
// IsBuildFolderName accepts.
std::string GetRangeVectorBuildStamp() {
  static const std::string stamp = [] {
    // The program's build id, with the compiler and the word size for
    // programs linked without one.
    std::vector<BYTE> id;
    dl_iterate_phdr(&CollectBuildId, &id);
    const std::string compiler = std::string(__VERSION__) + "|" + std::to_string(sizeof(void*)) + "|" +
                                 std::to_string(kRangeVectorVersion);
    DWORD crc = XxxCrc32(compiler.data(), compiler.size(), nullptr);
    if (!id.empty()) crc = XxxCrc32(id.data(), id.size(), &crc);
    char text[24];
    std::snprintf(text, sizeof text, "build-%08x", static_cast<unsigned>(crc));
    return std::string(text);
  }();
  return stamp;
}

namespace {

// "build-" and eight lower-case hexadecimal digits, as the stamp is written.
bool IsBuildFolderName(const std::string& name) {
  if (name.size() != 14 || name.compare(0, 6, "build-") != 0) return false;
  for (std::size_t i = 6; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Collects the folders first and deletes them afterwards, so that the directory is not changed
// while it is being walked. If the cache folder cannot be opened, nothing happens.
void RemoveOtherBuildsCaches() {
  namespace fs = std::filesystem;
  const std::string own = GetRangeVectorBuildStamp();
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(GetRangeVectorCacheFolder(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == own || !IsBuildFolderName(name)) continue;
    // A link of that name is left alone, whatever it points to.
    std::error_code statusError;
    if (fs::is_directory(it->symlink_status(statusError))) stale.push_back(it->path());
  }
  // remove_all removes the links inside a folder, never what they point to.
  for (const fs::path& folder : stale) {
    std::error_code removeError;
    fs::remove_all(folder, removeError);
    if (removeError)
      XxxLog("Range vector cache: old folder \"%s\" not removed: %s", folder.c_str(), removeError.message().c_str());
  }
}

std::string GetRangeVectorCachePath(int shapeNumber, int range) {
  char name[64];
  std::snprintf(name, sizeof name, "_RangeVector_%d_%d_.dat", shapeNumber, range);
  return GetRangeVectorCacheFolder() + "/" + GetRangeVectorBuildStamp() + "/" + name;
}

// --- disc tables and the arc tangent table --------------------------------

SDiscTable g_DiscCellTable;
SDiscTable g_DiscCornerTable;
float g_AtanTable[65536];

namespace {

bool g_bRangeTablesBuilt = false;

// Lists the cells of a disc from the centre outward, measured to each cell's coordinates plus the
// offset. Equal lengths are ordered by angle, where a difference of less than one degree leaves
// the order of creation.
void BuildDiscTable(SDiscTable* table, float offset) {
  std::memset(table, 0, sizeof *table);
  struct SEntry {
    SDiscCell cell;
    float key;
    float angle;
    float length;
  };
  std::vector<SEntry> entries;
  const float limit = 20.00097751710655f;
  for (int i = -kDiscRadius; i <= kDiscRadius; ++i) {
    for (int j = -kDiscRadius; j <= kDiscRadius; ++j) {
      const float x = static_cast<float>(i) + offset;
      const float y = static_cast<float>(j) + offset;
      const float length = std::sqrt(x * x + y * y);
      if (length > limit) continue;
      const Vec2 v{x, y};
      entries.push_back({{static_cast<SHORT>(i), static_cast<SHORT>(j)}, x * x + y * y, Vec2Angle(&v), length});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    return static_cast<int>(a.angle - b.angle) < 0;
  });
  table->iCount = static_cast<LONG>(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    table->aCells[k] = entries[k].cell;
    // Entries come in ascending length, so the last one of a radius has the final word and its
    // slot holds the number of cells up to there. A radius that no entry falls on keeps 0.
    const LONG radius = std::lrintf(entries[k].length + kXxxRoundDownBias);
    if (radius >= 0 && radius < kDiscRadius) table->aiRadiusIndex[radius] = static_cast<LONG>(k + 1);
  }
}

}  // namespace

void InitRangeTables() {
  BuildDiscTable(&g_DiscCellTable, 0.0f);
  BuildDiscTable(&g_DiscCornerTable, 0.5f);
  g_bRangeTablesBuilt = true;
}

// Compares how near the fractional part lies to the cell's low corner and to its middle, which
// comes down to whether the fractions add up to less than 0.5. (3.1, 5.2) gives 0.3 and the cell
// table; (3.4, 5.4) gives 0.8 and the corner table.
const SDiscTable* GetDiscTable(float x, float y) {
  if (!g_bRangeTablesBuilt) InitRangeTables();
  const float c = x - static_cast<float>(XxxFloatToIntDown(x));
  const float d = y - static_cast<float>(XxxFloatToIntDown(y));
  const float toCentre = (c - 0.5f) * (c - 0.5f) + (d - 0.5f) * (d - 0.5f);
  return toCentre > c * c + d * d ? &g_DiscCellTable : &g_DiscCornerTable;
}

void InitAtanTable() {
  // atan2(f, 1) in degrees, f the float whose bit pattern is i << 16: built
  // in double precision with the program's own arc tangent and rounded once.
  for (DWORD i = 0; i < 65536; ++i) {
    // The index is the upper half of the float's bits, sign included: 1.0 has the bits 0x3F800000,
    // so entry 0x3F80 holds 45 degrees.
    g_AtanTable[i] = static_cast<float>(TableAtan(static_cast<double>(FloatFromBits(i << 16))) * 57.29577951);
  }
}
