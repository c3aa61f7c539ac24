// The start-parameters block as peers and saved games hand it to the
// session: read into a fresh session. A block that reads whole leaves the
// block stored; a refused one leaves the session as a new game left it.
#include <cstring>
#include <vector>

#include "chess/ChessComponent.h"
#include "core/errors/ResultCodes.h"
#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/resources/ResourceSource.h"
#include "gameserver/server/SyncRand.h"

namespace {

// The synchronised random numbers' table: N = 25, S = 1000.
class CTableSource : public CResourceSource {
 public:
  CTableSource() : m_Bytes(8 + 100, 0) {
    m_Bytes[0] = 25;
    m_Bytes[4] = 0xE8;
    m_Bytes[5] = 0x03;
    m_Data.data = m_Bytes.data();
    m_Data.size = static_cast<int>(m_Bytes.size());
  }
  bool Exists(const char* name) override { return std::strcmp(name, CSyncRand::kFileName) == 0; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Data.references;
    return &m_Data;
  }

 private:
  std::vector<BYTE> m_Bytes;
  SResourceData m_Data;
};

// The session and the globals it touches, put back after each input.
class CSessionScope {
 public:
  CSessionScope() { CSyncRand::st_SetSource(&m_Source); }
  ~CSessionScope() {
    XxxGameSessionLink().SetSessionSettings(nullptr);
    CSyncRand::st_Free();
    CSyncRand::st_Global = CSyncRand{};
    CSyncRand::st_SetSource(nullptr);
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::InitGame();
    ResetPlayerRecords();
    g_iChessMoveDelayFrames = kChessDefaultMoveDelay;
  }
  CGameControl session;

 private:
  CTableSource m_Source;
};

bool Read(const std::uint8_t* data, std::size_t size) {
  CSessionScope scope;
  scope.session.InitGame(true, false);
  const DWORD result = scope.session.SetStartParamsBlock(data, static_cast<DWORD>(size));
  if (result != GAMECONTROL_OK) {
    if (result != 0x80048005u && result != 0x80048811u) __builtin_trap();
    if (scope.session.GetFlags() != GAMECONTROL_FLAG_CUSTOM || !scope.session.GetStartParamsBytes().empty())
      __builtin_trap();
    return false;
  }
  if ((scope.session.GetFlags() & GAMECONTROL_FLAG_BLOCKSTORED) == 0) __builtin_trap();
  if (scope.session.GetStartParamsBytes().size() != size) __builtin_trap();
  return true;
}

// A block of its documented layout: the flag byte, twelve compact records
// (slot 1 a human, the others empty), the random-start switch, the game
// peer's part (with the start table of two machines, or none), a chess
// game's part (or none), ten rule switches and the random numbers'
// position and increment.
FuzzBytes StartBlockSeed(bool table, bool chess) {
  FuzzBytes b = {0};
  auto word = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (DWORD id = 0; id < 12; ++id) {
    if (id == 1) {
      b.insert(b.end(), {4, 'A', 'd', 'a', 0});
      word(1u | 2u << 5 | 1u << 11 | 3u << 14);
      word(1);
    } else {
      b.insert(b.end(), {1, 0});
      word(id | 4u << 5);
      word(0);
    }
    b.push_back(0);
    b.insert(b.end(), 8 + 24 + 24, 0);
  }
  b.push_back(1);
  if (table) {
    b.insert(b.end(), {0x4E, 16 + 216 + 4 + 8, 0});
    b.insert(b.end(), 16, 0x5A);
    for (int slot = 0; slot < 27; ++slot) {
      word(slot < 2 ? 0x100u + static_cast<DWORD>(slot) : 0);
      word(0);
    }
    word(2);
    word(1);
    word(2);
  }
  if (chess) {
    b.push_back(kStartParamsChessMark);
    word(45);
  }
  b.insert(b.end(), 10, 0);
  word(5);
  word(3);
  return b;
}

}  // namespace

VORNA_FUZZ_TARGET(start_params) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(start_params) {
  FuzzSeeds seeds;
  for (int players = 1; players <= 3; ++players) {
    CSessionScope scope;
    scope.session.InitGame(true, false);
    // The sample skirmish's line-up: the local human and computer players.
    CPlayer& human = *CPlayer::Get(0);
    human.SetName("Mira");
    human.SetType(kPlayerTypeHuman);
    human.SetStarted(true);
    human.SetExisting(true);
    for (int id = 1; id < players; ++id) {
      CPlayer& ai = *CPlayer::Get(id);
      ai.SetType(kPlayerTypeSkirmishAI);
      ai.SetTeam(id);
      ai.m_iDifficulty = id;
      ai.SetStarted(true);
      ai.SetExisting(true);
    }
    const DWORD seed = 1234u * static_cast<DWORD>(players);
    CSyncRand::st_SetFixedStartSeed(&seed);
    SStartParamsBlock block;
    const DWORD result = scope.session.GetStartParamsBlock(block);
    CSyncRand::st_SetFixedStartSeed(nullptr);
    if (result != GAMECONTROL_OK) continue;
    seeds.push_back(FuzzBytes(block.pData, block.pData + block.dwSize));
  }
  // Made by hand: without and with the start table of a game between
  // machines, and with a chess game's part.
  seeds.push_back(StartBlockSeed(false, false));
  seeds.push_back(StartBlockSeed(true, false));
  seeds.push_back(StartBlockSeed(false, true));
  seeds.push_back(StartBlockSeed(true, true));
  return seeds;
}
