// A range-vector cache file ("_RangeVector_<shape>_<range>_.dat"). The
// cache folder is the user's, so its files are outside input. The first
// byte of an input gives the range (mod 31) the file is read for; the rest
// is the file.
#include <cstdlib>
#include <memory>

#include "core/objects/XxxDataFile.h"
#include "fuzz/FuzzSupport.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/FakeWorld.h"

namespace {

bool ReadCache(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  const int range = data[0] % kRangeSlots;
  CXxxDataFile file;
  file.OpenReadBuffer(data + 1, static_cast<DWORD>(size - 1));
  LONG version = 0;
  if (!file.Read(&version, 4) || version != kRangeVectorVersion) return false;
  RangeVector* rv = new RangeVector();
  rv->iShape = 0;
  rv->iRange = range;
  const bool read = rv->ReadData(file, static_cast<LONG>(size - 1));
  if (read) {
    // What the iterators walk: every row span of every range.
    LONG cells = 0;
    for (LONG row = 0; row < rv->aRows[range].iNumRows; ++row) cells += rv->aRows[range].pRows[row].iCount;
    if (cells != rv->aiCount[range]) std::abort();
  }
  ReleaseRangeVector(&rv);
  return read;
}

FuzzBytes CacheImage(int shape, int range) {
  RangeVector* rv = BuildRangeVector(shape, range);
  CXxxDataFile counter;
  counter.OpenWriteBuffer(nullptr, 0, CXxxDataFile::kCountOnly);
  rv->WriteData(counter);
  const LONG size = counter.total;
  counter.Close();
  FuzzBytes image(static_cast<std::size_t>(size) + 9);
  image[0] = static_cast<std::uint8_t>(range);
  CXxxDataFile file;
  file.OpenWriteBuffer(image.data() + 1, static_cast<DWORD>(image.size() - 1), CXxxDataFile::kWrite);
  const LONG version = kRangeVectorVersion;
  file.Write(&version, 4);
  file.Write(&size, 4);
  rv->WriteData(file);
  file.Close();
  ReleaseRangeVector(&rv);
  return image;
}

}  // namespace

VORNA_FUZZ_TARGET(range_vector_cache) {
  FuzzRunReader([&] { return ReadCache(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(range_vector_cache) {
  // The shape table, with its range vectors cached in a folder of its own.
  CFuzzScratchFolder folder;
  EnsureFastMathTables();
  SetRangeVectorCacheFolder(folder.Path("cache").c_str());
  InitGridShapes();
  // The single cell (with its octant lines) at small ranges, and a square.
  FuzzSeeds seeds = {CacheImage(0, 3), CacheImage(0, 7), CacheImage(2, 12)};
  FreeGridShapes();
  SetRangeVectorCacheFolder("");
  return seeds;
}
