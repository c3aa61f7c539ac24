// The requests of the battle-simulation service as a client's byte stream.
// The first byte chooses in how many writes (1 to 4) the rest arrives; the
// reader collects the requests, and each accepted simulation is checked
// against the side tables of a small fixture game (four types, slots 1 and
// 2 reading the global table) and run by the simulation tactic of a
// computer player to its end: placement, measuring and the reply. The end
// of the stream ends the last request. The seeds: valid, split, cut and
// oversized requests, bad types and several requests in one stream.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "ai/player/AIPlayer.h"
#include "ai/service/AIBattleRequest.h"
#include "ai/service/AISimulateBattle.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

constexpr WORD kBattleFuzzTypes = 4;
constexpr DWORD kBattleFuzzTypeId = 58100;

// The fixture's types (unique ids 58101 to 58104) as the global table,
// the table that stood before put back afterwards.
struct SBattleFuzzGame {
  SBattleFuzzGame() : types(kBattleFuzzTypes + 1) {
    savedTypes = g_pEntityTypes;
    savedCount = g_wEntityTypeCount;
    ResetPlayerRecords();
    for (WORD i = 1; i <= kBattleFuzzTypes; ++i) {
      types[i].etiIndex.index = i;
      types[i].etiIndex.dwUniqueId = kBattleFuzzTypeId + i;
      types[i].fP.MaxHp = types[i].fP.Hp = 40.0f * static_cast<float>(i);
    }
    types[3].AttackShell = std::make_unique<AttackShell>();
    SetGlobalEntityTypes(types.data(), kBattleFuzzTypes);
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
  }
  ~SBattleFuzzGame() {
    player.reset();
    ResetPlayerRecords();
    SetGlobalEntityTypes(savedTypes, savedCount);
    AISetBattleSimulationRunning(false);
  }
  SBattleFuzzGame(const SBattleFuzzGame&) = delete;
  SBattleFuzzGame& operator=(const SBattleFuzzGame&) = delete;

  std::vector<SEntityType> types;
  std::unique_ptr<CAIPlayer> player;
  SEntityType* savedTypes = nullptr;
  WORD savedCount = 0;
};

// Runs one accepted simulation to its end; its reply must be the 64 bytes.
void BattleFuzzSimulate(SBattleFuzzGame& game, const SAIBattleRequest& request) {
  if (AICheckBattleTypes(request, &AIBattleTypeInSideTables) != eAIBattleNoError) return;
  auto* tactic = AINew<CAITactics_SimulateBattle>(game.player.get(), game.player.get());
  BYTE reply[kAIBattleReplyBytes] = {};
  DWORD length = 0;
  tactic->Setup(request, reply, &length);
  for (int i = 0; i < 200 && tactic->GetState() != CAITactics_SimulateBattle::eIdle; ++i) {
    game.player->m_dwClock += 1000;
    tactic->Think();
  }
  if (tactic->GetState() != CAITactics_SimulateBattle::eIdle || length != kAIBattleReplyBytes) std::abort();
  for (int i = 0; i < 4; ++i) {
    float loss = 0.0f;
    std::memcpy(&loss, reply + 8 + 4 * i, sizeof(loss));
    if (!(loss >= 0.0f && loss <= 1.0f)) std::abort();
  }
  tactic->Delete();
}

bool BattleFuzzRun(const BYTE* data, std::size_t size) {
  if (size == 0) return false;
  const std::size_t writes = 1 + data[0] % 4;
  ++data;
  --size;
  // The stream read as one request gives the service's verdict too.
  SAIBattleRequest whole;
  const EAIBattleError verdict = AIParseBattleRequest(data, size, &whole);
  if (verdict == eAIBattleNoError && whole.lCode == kAIBattleCodeSimulate &&
      whole.aTeam1.size() + whole.aTeam2.size() > kAIBattleUnitLimit)
    std::abort();
  SBattleFuzzGame game;
  CAIBattleRequestReader reader;
  const std::size_t piece = size / writes + 1;
  for (std::size_t at = 0; at < size;) {
    const std::size_t end = std::min(size, at + piece);
    while (at < end) {
      std::size_t used = 0;
      const EAIBattleReadState state = reader.Feed(data + at, end - at, &used);
      at += used;
      if (state == eAIBattleReadError) {
        // The service answers and closes the client after a bad count.
        if (reader.GetError() != eAIBattleBadCount) std::abort();
        BYTE reply[kAIBattleErrorReplyBytes];
        AIWriteBattleErrorReply(reader.GetError(), reply);
        return true;
      }
      if (state == eAIBattleReadMore) break;
      const SAIBattleRequest request = reader.Take();
      if (request.lCode == kAIBattleCodeExit) return true;
      if (request.lCode == kAIBattleCodeSimulate) BattleFuzzSimulate(game, request);
    }
  }
  reader.End();
  return true;
}

struct CBattleFuzzBytes {
  CBattleFuzzBytes& Word(LONG value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i)));
    return *this;
  }
  CBattleFuzzBytes& Entry(WORD index) {
    bytes.resize(bytes.size() + 20, 0x5A);
    Word(index);
    Word(static_cast<LONG>(kBattleFuzzTypeId + index));
    bytes.resize(bytes.size() + 4, 0);
    return *this;
  }
  std::vector<BYTE> bytes;
};

}  // namespace

VORNA_FUZZ_TARGET(ai_battle_request) {
  FuzzRunReader([&] { return BattleFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_battle_request) {
  FuzzSeeds seeds;
  auto seed = [&seeds](BYTE writes, const std::vector<BYTE>& bytes) {
    FuzzBytes input{writes};
    input.insert(input.end(), bytes.begin(), bytes.end());
    seeds.push_back(input);
  };
  // The empty simulation, in one write.
  seed(0, CBattleFuzzBytes().Word(2).Word(0).Word(0).bytes);
  // Forces of every type, in three writes, then a code without a reply.
  CBattleFuzzBytes forces;
  forces.Word(2).Word(3).Entry(1).Entry(3).Entry(3).Word(2).Entry(2).Entry(4).Word(3);
  seed(2, forces.bytes);
  // Twelve units against five in four writes, then the exit request.
  CBattleFuzzBytes rows;
  rows.Word(2).Word(12);
  for (int i = 0; i < 12; ++i) rows.Entry(1);
  rows.Word(5);
  for (int i = 0; i < 5; ++i) rows.Entry(3);
  rows.Word(1);
  seed(3, rows.bytes);
  // A type the tables do not hold, and an identifier that is not the
  // type's.
  seed(0, CBattleFuzzBytes().Word(2).Word(1).Word(0).Entry(9).bytes);
  CBattleFuzzBytes wrongId;
  wrongId.Word(2).Word(0).Word(1).Entry(2);
  wrongId.bytes[wrongId.bytes.size() - 8] ^= 1;
  seed(1, wrongId.bytes);
  // Cut inside a count and inside an entry.
  seed(0, CBattleFuzzBytes().Word(2).Word(1).bytes);
  CBattleFuzzBytes cut;
  cut.Word(2).Word(1).Entry(1);
  cut.bytes.resize(cut.bytes.size() - 7);
  seed(1, cut.bytes);
  // Counts past the limit and below 0.
  seed(0, CBattleFuzzBytes().Word(2).Word(2001).bytes);
  seed(0, CBattleFuzzBytes().Word(2).Word(1000).bytes);
  seed(0, CBattleFuzzBytes().Word(2).Word(0).Word(-1).bytes);
  return seeds;
}
