// A player's visibility layer record: the first input byte chooses the
// layer's size (width 1 to 8, height 1 to 63 cells), the rest is the record
// read into a layer of that size. A layer whose record was refused must be
// unchanged.
#include <cstdlib>
#include <cstring>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/grid/MapGrid.h"

namespace {

DWORD VisibilityFuzzWidth(std::uint8_t choice) { return 1u + choice % 8u; }
DWORD VisibilityFuzzHeight(std::uint8_t choice) { return 1u + (choice / 8u) * 2u; }

bool VisibilityFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const DWORD width = VisibilityFuzzWidth(data[0]);
  const DWORD height = VisibilityFuzzHeight(data[0]);
  CPlayerVisibilityLayer layer(width, height, false);
  layer.SetExplored(0, 0);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size - 1),
              size == 1 ? nullptr : const_cast<std::uint8_t*>(data + 1));
  try {
    layer.Serialize(reader);
  } catch (CXxxCException&) {
    if (!layer.IsExplored(0, 0)) std::abort();  // a refused record changed the layer
    return false;
  }
  // What was read is written back as the same record.
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  layer.Serialize(writer);
  if (static_cast<std::size_t>(array.count) != CPlayerVisibilityLayer::RecordSize(width, height)) std::abort();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(visibility_layer) {
  FuzzRunReader([&] { return VisibilityFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(visibility_layer) {
  FuzzSeeds seeds;
  for (std::uint8_t choice : {std::uint8_t{0}, std::uint8_t{3 + 8 * 4}, std::uint8_t{7 + 8 * 20}, std::uint8_t{255}}) {
    CPlayerVisibilityLayer layer(VisibilityFuzzWidth(choice), VisibilityFuzzHeight(choice), false);
    layer.SetExplored(0, static_cast<LONG>(VisibilityFuzzHeight(choice) - 1));
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    layer.Serialize(writer);
    FuzzBytes bytes{choice};
    bytes.insert(bytes.end(), array.items, array.items + array.count);
    seeds.push_back(bytes);
  }
  return seeds;
}
