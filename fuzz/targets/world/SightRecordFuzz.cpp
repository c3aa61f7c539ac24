// The saved record of a sight part, with the marks of a marked view's
// markers, read into a part without an entity. Whatever the bytes, the read
// ends in the record or in a result code; what was read saves again.
#include <cstring>
#include <vector>

#include "fuzz/FuzzPartRecords.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/sight/SightPart.h"
#include "world/math/WorldStream.h"

VORNA_FUZZ_TARGET(sight_record) {
  static SightShell shell;
  FuzzRunReader([&] {
    CWorldStream reader(0, data, size);
    FuzzReadPartRecord<CSightPart>(reader, &shell);
    return true;
  });
  return 0;
}

namespace {

void SightSeedU32(std::vector<BYTE>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

}  // namespace

VORNA_FUZZ_SEEDS(sight_record) {
  FuzzSeeds seeds;
  // A part without a marked view, then one with two markers.
  for (BYTE marked : {0, 1}) {
    std::vector<BYTE> b;
    SightSeedU32(b, 6);
    SightSeedU32(b, marked != 0 ? 4 : 0);
    for (int i = 0; i < 3; ++i) SightSeedU32(b, 0);
    b.push_back(1);
    for (int i = 1; i < kSightGroupCount; ++i) b.push_back(kSightGroupFree);
    b.push_back(marked);
    const float centre[3] = {21.0f, 33.0f, 0.0f};
    for (float f : centre) {
      DWORD bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      SightSeedU32(b, bits);
    }
    if (marked != 0) {
      b.push_back(2);
      for (BYTE range : {6, 4}) {
        const BYTE eye[4] = {10, 0, 16, 0};
        b.insert(b.end(), eye, eye + 4);
        b.push_back(range);
        for (int k = 0; k < 8; ++k) b.push_back(static_cast<BYTE>(k % 3 == 0 ? 2 : 0));
        SightSeedU32(b, 2);
        const BYTE cells[8] = {2, 0, 1, 1, 3, 0, 2, 3};
        b.insert(b.end(), cells, cells + 8);
        // One carried level (carrier in slot 5, shifted by (1, 1)) with one
        // of the cells.
        SightSeedU32(b, 1);
        const BYTE carrier[8] = {1, 0, 5, 0, 5, 0, 0, 0};
        b.insert(b.end(), carrier, carrier + 8);
        const BYTE shift[4] = {1, 0, 1, 0};
        b.insert(b.end(), shift, shift + 4);
        SightSeedU32(b, 1);
        b.insert(b.end(), cells, cells + 4);
      }
    }
    seeds.push_back(FuzzBytes(b.begin(), b.end()));
  }
  return seeds;
}
