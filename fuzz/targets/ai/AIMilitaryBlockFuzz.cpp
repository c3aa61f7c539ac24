// A military unit block of a computer player's saved state, read from
// arbitrary bytes in the load of a player that knows no units and no world:
// members that name no unit of the player are passed over and the block is
// listed on no grid. A block read is written again and must read back to
// the same bytes. The seeds hold blocks written by the block's own writer,
// with a strength record of every class and with none.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/analysis/tests/AIPowerFixture.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

struct SBlockFuzzPlayer {
  SBlockFuzzPlayer() {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  }
  ~SBlockFuzzPlayer() {
    player.reset();
    ResetPlayerRecords();
  }
  SBlockFuzzPlayer(const SBlockFuzzPlayer&) = delete;
  SBlockFuzzPlayer& operator=(const SBlockFuzzPlayer&) = delete;
  // A block of the player, in a list that only links it.
  CAIP_MilitaryEB* NewBlock(const char* name, DWORD kind) {
    return AINew<CAIP_MilitaryEB>(player.get(), player.get(), &list, name, kind);
  }
  std::unique_ptr<CAIPlayer> player;
  CAILinkChain list;
};

std::vector<BYTE> BlockFuzzWrite(CAIPlayer& player, CAIP_MilitaryEB& block) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    block.SaveLoad(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Reads the bytes into the block; false when bytes are left over.
bool BlockFuzzRead(CAIPlayer& player, CAIP_MilitaryEB& block, std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  bool read = false;
  try {
    block.SaveLoad(stream);
    read = stream.GetRemaining() == 0;
  } catch (...) {
    AISetStreamPlayer(nullptr, nullptr);
    throw;
  }
  AISetStreamPlayer(nullptr, nullptr);
  return read;
}

bool BlockFuzzRun(const std::uint8_t* data, std::size_t size) {
  static const bool s_bTables = (InitFastMathTables(), true);
  (void)s_bTables;
  SBlockFuzzPlayer world;
  CAIP_MilitaryEB* block = world.NewBlock(nullptr, 0);
  bool read = false;
  try {
    std::vector<BYTE> input(data, data + size);
    read = BlockFuzzRead(*world.player, *block, input);
    if (read) {
      // What was read saves again as it reads back.
      const std::vector<BYTE> written = BlockFuzzWrite(*world.player, *block);
      CAIP_MilitaryEB* again = world.NewBlock(nullptr, 0);
      std::vector<BYTE> copy = written;
      const bool readAgain = BlockFuzzRead(*world.player, *again, copy);
      const bool same = readAgain && BlockFuzzWrite(*world.player, *again) == written;
      again->Delete();
      if (!same) std::abort();
    }
  } catch (...) {
    block->Delete();
    throw;
  }
  block->Delete();
  return read;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_military_block) {
  FuzzRunReader([&] { return BlockFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_military_block) {
  FuzzSeeds seeds;
  InitFastMathTables();
  CAIPowerTypes types;
  SBlockFuzzPlayer world;
  CAIP_MilitaryEB* empty = world.NewBlock("1Th MEB", kAIBlockGround | kAIBlockMoving);
  seeds.push_back(BlockFuzzWrite(*world.player, *empty));
  CAIP_MilitaryEB* strong = world.NewBlock("12Th MEB", kAIBlockFlying | kAIBlockMoving | kAIBlockHiddenDetected);
  strong->m_Strength = types.Record("12Th MEB", {{eAIPowerSwordsman, 3}, {eAIPowerGlider, 2}, {eAIPowerKnight, 1}});
  strong->m_dwLastFlags = 0x101;
  strong->m_fHalfRange = 13.0f;
  strong->m_Center.m_Center = CellPos{40, 24, 0};
  strong->m_Center.m_fRadius = 3.5f;
  strong->m_CoarseCell = CellPos{5, 3, 0};
  seeds.push_back(BlockFuzzWrite(*world.player, *strong));
  empty->Delete();
  strong->Delete();
  return seeds;
}
