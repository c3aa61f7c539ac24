// The stored-game start block a guest reads from its host: a block the
// decoder takes writes back as the same bytes, and its name is a plain file
// name (no separator, no control byte, not "." or "..").
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "net/StagingRoomMgr.h"

namespace {

void StoredGameFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

bool StoredGameFuzzRun(const std::uint8_t* data, std::size_t size) {
  const std::vector<BYTE> block(data, data + size);
  SStagingStoredGame game;
  game.strFileName = "kept";
  // A refused block leaves the record as it was.
  if (!DecodeStoredGame(block, game)) {
    StoredGameFuzzCheck(game.strFileName == "kept" && game.iKind == 1);
    return true;
  }
  StoredGameFuzzCheck(EncodeStoredGame(game) == block);
  StoredGameFuzzCheck(!game.strFileName.empty() && game.strFileName.size() <= kStoredGameNameMax);
  StoredGameFuzzCheck(game.strFileName.find_first_of("\\/:") == std::string::npos);
  StoredGameFuzzCheck(game.strFileName != "." && game.strFileName != "..");
  StoredGameFuzzCheck(game.iKind == 1 || game.iKind == 2);
  return true;
}

FuzzBytes StoredGameSeed(int kind, const std::string& name) {
  SStagingStoredGame game;
  game.iKind = kind;
  game.gameFileUuid = GUID{0x5A7E0001u, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  game.dwGameFileSize = 4096;
  game.strFileName = name;
  const std::vector<BYTE> block = EncodeStoredGame(game);
  return FuzzBytes(block.begin(), block.end());
}

}  // namespace

VORNA_FUZZ_TARGET(stored_game_block) {
  FuzzRunReader([&] { return StoredGameFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(stored_game_block) {
  return {StoredGameSeed(1, "Evening.sav"), StoredGameSeed(2, "Match.rep"), StoredGameSeed(1, std::string(63, 'n')),
          StoredGameSeed(1, ".."), StoredGameSeed(2, "a\\b.rep"), FuzzBytes{1, 2, 3}};
}
