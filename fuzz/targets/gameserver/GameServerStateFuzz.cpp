// The game server's saved state ("GameServer.bin") and the start-parameters
// block: the first input byte chooses the reader, the rest is its data. The
// server holds one map grid with an own view of a type-2 player, so that the
// map control's section of the state is read too, and that player's
// statistics close the state.
#include <memory>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerAIPending.h"
#include "triggers/TriggerVariables.h"
#include "world/map/Map.h"

namespace {

// A table every run can load: N = 25, S = 1000.
std::vector<BYTE> TableFile() {
  std::vector<BYTE> bytes(8 + 100, 0);
  bytes[0] = 25;
  bytes[4] = 0xE8;
  bytes[5] = 0x03;
  return bytes;
}

// A 4 x 2 map's grid in the map control, with player 1 (type 2) on a view of
// its own. Player 1 takes part with two type rows, so that the state ends
// with its statistics.
void AddStateFuzzGrid(GameServer* server, CMap* map) {
  g_aPlayerRecords[1].dwFlags |= kPlayerFlagActive;
  g_aPlayerRecords[1].awTypeCounters.assign(2 * kTypeCounterCount, 0);
  CMapGrid* grid = server->m_pMapControl->CreateGrid(map);
  if (grid == nullptr) return;
  grid->InitPlayerViews(0x2u);
  g_aPlayerRecords[1].ucKind = 2;
  grid->MarkViewCell(1, 3, 1);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const std::vector<BYTE> table = TableFile();
  if (NGameServerGlobals::Init() != 0) return false;
  ResetPlayerRecords();
  bool ok = false;
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size - 1),
              size == 1 ? nullptr : const_cast<std::uint8_t*>(data + 1));
  if (data[0] % 2 == 0) {
    CSyncRand::st_LoadFromBytes(table.data(), table.size());
    CSyncRand::st_Global.IniMode(0, 0, 0);
    CMap map(4, 2, nullptr);
    GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
    AddStateFuzzGrid(server, &map);
    try {
      server->Serialize(reader);
      server->Think();
      ok = true;
    } catch (CXxxCException&) {
    }
    delete server;
  } else {
    // The start block reads its table through the game data, which the fuzzer
    // does not have: the rule switches and the stream's reads are what run.
    ok = NGameServerGlobals::SyncStartParameters(reader) == 0;
  }
  NGameServerGlobals::Release();
  return ok;
}

}  // namespace

VORNA_FUZZ_TARGET(game_server_state) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_server_state) {
  FuzzSeeds seeds;
  if (NGameServerGlobals::Init() != 0) return seeds;
  ResetPlayerRecords();
  const std::vector<BYTE> table = TableFile();
  CSyncRand::st_LoadFromBytes(table.data(), table.size());
  CSyncRand::st_Global.IniMode(0, 0, 0);
  CMap map(4, 2, nullptr);
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  AddStateFuzzGrid(server, &map);
  for (int frames : {0, 3, -1}) {
    for (int i = 0; i < frames; ++i) server->Think();
    // The last state holds running triggers: one waiting on the game time,
    // one delayed.
    if (frames < 0) {
      server->m_pScenarioTriggers->LoadTriggerText(
          "TRIGGER_START \"WAIT\" G\nCONDITION_START AND CONDITION\nAND (GAMETIMEEXACT) >= 100\n"
          "CONDITION_END AND CONDITION\nACTION_START\nSTARTTRIGGER \"WAIT\"\nACTION_END\nTRIGGER_END\n"
          "TRIGGER_START \"SPLIT\"\nACTION_START\nDELAY 5\nRESTART\nACTION_END\nTRIGGER_END\n");
      server->Think();
      // Named variables, a team, a campaign data item and a trapped unit.
      TriggerVariableTable* variables = server->m_pScenarioTriggers->GetVariables();
      variables->SetName(3, "SEED");
      variables->afValues[3] = 2.5f;
      variables->astrCampaignNames[4] = "CAMPAIGN";
      variables->aTeams[1].dwMembers = 0x5;
      auto item = std::make_unique<TriggerCampaignDataItem>();
      item->strName = "GROUP";
      item->data = {1, 2, 3};
      server->m_pScenarioTriggers->m_CampaignData.push_back(std::move(item));
      // A unit collected for a trap (its part follows the items).
      EntityId trapped;
      trapped.kind = 1;
      trapped.wId = 3;
      trapped.uqId = 9;
      server->m_pScenarioTriggers->m_TrapList.push_back(trapped);
      // Army compositions and places pending for a computer player's task
      // (their part follows the trap list).
      TriggerPendingAILists& pending = server->m_pScenarioTriggers->m_PendingAI;
      pending.army.entries.push_back({3, 2, 0.5f});
      pending.army.fPriority = 1.0f;
      SAILocationEntry place;
      place.iRadius = 14;
      place.iWaitMs = 100;
      place.bHold = 1;
      pending.defend.push_back(place);
      pending.locations[1].push_back(place);
      // A chat line no trigger has read (its part follows the map state's).
      AddTriggerChatLine(1, "TERMS 1 2", 9);
    }
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    server->Serialize(writer);
    FuzzBytes bytes{0};
    bytes.insert(bytes.end(), array.items, array.items + array.count);
    seeds.push_back(bytes);
  }
  delete server;
  ClearTriggerChatList();
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return seeds;
}
