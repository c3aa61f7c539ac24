// The entity table's section of a saved game followed by the attribute
// controllers' blocks, or one stored entity with its controllers' data, read
// into a small game (a soldier, a worker, a tower site and a wall post, two
// active players). The first byte chooses: even, the section and the
// blocks; odd, the stored entity put back on the root. Whatever the bytes,
// the read ends in the game loaded or in a result code.
#include <vector>

#include "core/errors/XxxException.h"
#include "fuzz/FuzzEntityGame.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool EntitySectionFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CEntityFuzzGame game;
  try {
    return (data[0] & 1) == 0 ? game.LoadGame(data + 1, size - 1) : game.LoadEntity(data + 1, size - 1);
  } catch (CXxxCException&) {
    return false;
  }
}

}  // namespace

VORNA_FUZZ_TARGET(entity_section) {
  FuzzRunReader([&] { return EntitySectionFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(entity_section) {
  FuzzSeeds seeds;
  std::vector<BYTE> game;
  std::vector<BYTE> soldier;
  {
    CEntityFuzzGame source;
    game = source.SaveGame();
    soldier = source.SaveSoldier();
  }
  FuzzBytes first{0};
  first.insert(first.end(), game.begin(), game.end());
  seeds.push_back(first);
  FuzzBytes second{1};
  second.insert(second.end(), soldier.begin(), soldier.end());
  seeds.push_back(second);
  return seeds;
}
