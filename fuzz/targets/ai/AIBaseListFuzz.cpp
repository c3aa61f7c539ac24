// The base list of a computer player's saved state, read from arbitrary
// bytes in the load of a player that knows no world: members that name no
// building of the player are passed over. A list read is written again and
// must read back (into a new list, the first one gone) to the same bytes.
// The seeds hold lists written by the list's own writer: empty, and with
// two own bases, a base plan, an enemy base and a neutral base.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/math/FastMath.h"

namespace {

// Saved object ids below this one are ids the player's table gave.
constexpr DWORD kBaseFuzzNextId = 4096;

struct SBaseFuzzPlayer {
  SBaseFuzzPlayer() {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  }
  ~SBaseFuzzPlayer() {
    if (list != nullptr) Drop();
    player.reset();
    ResetPlayerRecords();
  }
  SBaseFuzzPlayer(const SBaseFuzzPlayer&) = delete;
  SBaseFuzzPlayer& operator=(const SBaseFuzzPlayer&) = delete;
  CAIP_BaseList* NewList() {
    list = AINew<CAIP_BaseList>(player.get(), player.get());
    // In place of the list the player made.
    if (player->m_pBaseList != nullptr) player->m_pBaseList->Delete();
    player->m_pBaseList = list;
    return list;
  }
  void Drop() {
    player->m_pBaseList = nullptr;
    list->Delete();
    list = nullptr;
  }
  std::unique_ptr<CAIPlayer> player;
  CAIP_BaseList* list = nullptr;
};

std::vector<BYTE> BaseFuzzWrite(CAIPlayer& player, CAIP_BaseList& list) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    player.m_pCurrentArchive = &stream;
    list.SaveLoad(stream);
    player.m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Reads the bytes into the list; false when bytes are left over.
bool BaseFuzzRead(CAIPlayer& player, CAIP_BaseList& list, std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  player.m_pCurrentArchive = &stream;
  bool read = false;
  try {
    list.SaveLoad(stream);
    read = stream.GetRemaining() == 0;
  } catch (...) {
    player.m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    throw;
  }
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  return read;
}

bool BaseFuzzRun(const std::uint8_t* data, std::size_t size) {
  static const bool s_bTables = (InitFastMathTables(), true);
  (void)s_bTables;
  SBaseFuzzPlayer world;
  world.player->GetObjectIdTable().nextId = kBaseFuzzNextId;
  std::vector<BYTE> input(data, data + size);
  const bool read = BaseFuzzRead(*world.player, *world.NewList(), input);
  if (read) {
    // What was read saves again as it reads back.
    const std::vector<BYTE> written = BaseFuzzWrite(*world.player, *world.list);
    world.Drop();
    std::vector<BYTE> copy = written;
    const bool readAgain = BaseFuzzRead(*world.player, *world.NewList(), copy);
    if (!readAgain || BaseFuzzWrite(*world.player, *world.list) != written) std::abort();
  }
  return read;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_base_list) {
  FuzzRunReader([&] { return BaseFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_base_list) {
  FuzzSeeds seeds;
  InitFastMathTables();
  SBaseFuzzPlayer world;
  CAIP_BaseList* list = world.NewList();
  seeds.push_back(BaseFuzzWrite(*world.player, *list));
  MapPos pos;
  pos.sp = CellPos{20, 30, 0};
  list->CreateBase(" AI 1.Base", pos, 0);
  pos.sp = CellPos{40, 12, 0};
  list->CreateBase(" AI 2.Base", pos, kAIBaseKeepEmpty);
  list->CreatePlan(pos, nullptr);
  pos.sp = CellPos{60, 60, 0};
  list->CreateEnemyBase(" AI 1.EnemyBase", pos);
  list->CreateNeutralBase(" AI 1.PNeutralBase", pos);
  list->m_adwValues[3] = 4000;
  list->m_adwValues[4] = 1200;
  seeds.push_back(BaseFuzzWrite(*world.player, *list));
  return seeds;
}
