// An AI chat message as a peer sends it (game message kind 45): the record
// is read by the game messages' reader, and an accepted one is handed, as
// every peer hands it, to the chat of a computer player of slot 1 whose
// leader is the allied human of slot 0, which then thinks (a record the
// reader let through must never make the chat read past its block). Each
// input gets a small map of its own, made before the record is read and
// taken down after it, so that a signal's position can lie on it and no
// state of another target (the replay program runs them all in one
// process) stands in for it. The seeds hold one record of each order code,
// the signal at two cells of that map among them; the saved regressions
// hold them cut short, with a byte flipped and off the map.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/army/AITeam.h"
#include "ai/chat/AIChat.h"
#include "ai/player/AIPlayer.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "net/NetGameMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"

namespace {

constexpr BYTE kChatFuzzSlot = 1;
constexpr BYTE kChatFuzzLeader = 0;

// An entity table whose map entity shelters a map of 8 x 8 cells (a grid
// of 16 x 16): the reader takes a signal's position only when it lies on
// the grid of a living map entity. Made for one input and taken down after
// it, the globals it set put back to none; a fresh table numbers its map
// entity alike every time, so the seeds' positions name it.
class CAIChatFuzzMap {
 public:
  CAIChatFuzzMap() : m_Types(2) {
    NGameServerGlobals::Init();
    m_pServer = std::make_unique<GameServer>("GameServerMain", nullptr, 0, nullptr);
    m_Types[1].fP.MaxHp = m_Types[1].fP.Hp = 50.0f;
    SetGlobalEntityTypes(m_Types.data(), 1);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    m_pMap = m_Manager.NewEntityOf(root, 1, 12);
    InstallGameMapSide();
    m_pShelterMap = std::make_unique<CMap>(8, 8, nullptr);
    if (m_pMap == nullptr) return;
    m_pShelterMap->m_eidOwn = m_pMap->Id;
    m_pGrid = std::make_unique<CMapGrid>(m_pShelterMap.get());
    m_Shelter = SOnShelterData{m_pShelterMap.get(), m_pGrid.get(), EntityId(), EntityId()};
    m_pMap->apData[ED_ONSHELTER] = &m_Shelter;
  }
  ~CAIChatFuzzMap() {
    if (m_pMap != nullptr) m_pMap->apData[ED_ONSHELTER] = nullptr;
    m_Manager.Release();
    m_pGrid.reset();
    m_pShelterMap.reset();
    RemoveGameMapSide();
    m_pServer.reset();
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
  }
  CAIChatFuzzMap(const CAIChatFuzzMap&) = delete;
  CAIChatFuzzMap& operator=(const CAIChatFuzzMap&) = delete;
  // A cell of the map's grid.
  MapPos Cell(SHORT x, SHORT y) const {
    MapPos pos;
    if (m_pMap != nullptr) pos.eidMap = m_pMap->Id;
    pos.sp = {x, y, 0};
    pos.FloatFromCell();
    return pos;
  }

 private:
  std::vector<SEntityType> m_Types;
  std::unique_ptr<GameServer> m_pServer;
  CEntityManager m_Manager;
  SEntity* m_pMap = nullptr;
  std::unique_ptr<CMap> m_pShelterMap;
  std::unique_ptr<CMapGrid> m_pGrid;
  SOnShelterData m_Shelter{};
};

struct SAIChatFuzzPlayer {
  SAIChatFuzzPlayer() {
    ResetPlayerRecords();
    g_aPlayerRecords[kChatFuzzSlot].aucRelations[kChatFuzzLeader] = kRelationAlly;
    g_aPlayerRecords[kChatFuzzSlot].aucRelations[2] = kRelationEnemy;
    player = std::make_unique<CAIPlayer>(kChatFuzzSlot, nullptr, nullptr);
    AIGetTeam(player.get())->m_nLeader = kChatFuzzLeader;
  }
  ~SAIChatFuzzPlayer() {
    player.reset();
    ResetPlayerRecords();
  }
  SAIChatFuzzPlayer(const SAIChatFuzzPlayer&) = delete;
  SAIChatFuzzPlayer& operator=(const SAIChatFuzzPlayer&) = delete;
  std::unique_ptr<CAIPlayer> player;
};

bool AIChatFuzzRun(const std::uint8_t* data, std::size_t size) {
  const CAIChatFuzzMap map;
  SNetMsgAIChat message;
  if (NetDecode(data, static_cast<DWORD>(size), message) != 0) return false;
  SAIChatFuzzPlayer world;
  CAIP_Chat* chat = AIGetChat(world.player.get());
  // The sender is the answer-to player, as an honest peer's is.
  const BYTE sender = message.payload.size() > 4 ? message.payload[4] : 0;
  chat->OnMessage(sender, message.payload.data(), static_cast<DWORD>(message.payload.size()));
  try {
    chat->Think();
  } catch (CXxxCException&) {
    // The reader lets through only whole orders.
    std::abort();
  }
  return true;
}

std::vector<BYTE> AIChatFuzzRecord(DWORD answerTo, DWORD code, const std::vector<BYTE>& arguments) {
  SNetMsgAIChat message;
  AIChatPutDword(message.payload, kChatFuzzSlot);
  AIChatPutDword(message.payload, answerTo);
  AIChatPutDword(message.payload, code);
  message.payload.insert(message.payload.end(), arguments.begin(), arguments.end());
  return NetEncode(message);
}

}  // namespace

VORNA_FUZZ_TARGET(ai_chat_message) {
  FuzzRunReader([&] { return AIChatFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_chat_message) {
  auto word = [](DWORD value) {
    std::vector<BYTE> out;
    AIChatPutDword(out, value);
    return out;
  };
  auto name = [&](DWORD kind, const std::string& text) {
    std::vector<BYTE> out = word(kind);
    const std::vector<BYTE> length = word(static_cast<DWORD>(text.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
  };
  const CAIChatFuzzMap map;
  auto signal = [&map](SHORT x, SHORT y) {
    std::vector<BYTE> out;
    AIChatPutPos(out, map.Cell(x, y));
    return out;
  };
  std::vector<std::vector<BYTE>> records = {
      AIChatFuzzRecord(kChatFuzzLeader, 1, word(kChatFuzzLeader)),
      AIChatFuzzRecord(kChatFuzzLeader, 2, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 3, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 4, {1}),
      AIChatFuzzRecord(kChatFuzzLeader, 5, word(2)),
      AIChatFuzzRecord(kChatFuzzLeader, 6, name(1, "Rush")),
      AIChatFuzzRecord(kChatFuzzLeader, 6, name(3, "Rush\nExit")),
      AIChatFuzzRecord(kChatFuzzLeader, 7, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 8, signal(3, 5)),
      AIChatFuzzRecord(kChatFuzzLeader, 8, signal(15, 15)),
      AIChatFuzzRecord(kChatFuzzLeader, 17, {0}),
      AIChatFuzzRecord(2, 2, {}),
  };
  for (DWORD code = 9; code <= 16; ++code) records.push_back(AIChatFuzzRecord(kChatFuzzLeader, code, {}));
  FuzzSeeds seeds;
  for (const std::vector<BYTE>& record : records) seeds.emplace_back(record.begin(), record.end());
  return seeds;
}
