// An AI chat message as a peer sends it (game message kind 45): the record
// is read by the game messages' reader, and an accepted one is handed, as
// every peer hands it, to the chat of a computer player of slot 1 whose
// leader is the allied human of slot 0, which then thinks (a record the
// reader let through must never make the chat read past its block). The
// seeds hold one record of each order code but the signal (no map stands
// here for its position); the saved regressions hold them cut short and
// with a byte flipped, and the signal.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/army/AITeam.h"
#include "ai/chat/AIChat.h"
#include "ai/player/AIPlayer.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "net/NetGameMessages.h"

namespace {

constexpr BYTE kChatFuzzSlot = 1;
constexpr BYTE kChatFuzzLeader = 0;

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
  std::vector<std::vector<BYTE>> records = {
      AIChatFuzzRecord(kChatFuzzLeader, 1, word(kChatFuzzLeader)),
      AIChatFuzzRecord(kChatFuzzLeader, 2, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 3, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 4, {1}),
      AIChatFuzzRecord(kChatFuzzLeader, 5, word(2)),
      AIChatFuzzRecord(kChatFuzzLeader, 6, name(1, "Rush")),
      AIChatFuzzRecord(kChatFuzzLeader, 6, name(3, "Rush\nExit")),
      AIChatFuzzRecord(kChatFuzzLeader, 7, {}),
      AIChatFuzzRecord(kChatFuzzLeader, 17, {0}),
      AIChatFuzzRecord(2, 2, {}),
  };
  for (DWORD code = 9; code <= 16; ++code) records.push_back(AIChatFuzzRecord(kChatFuzzLeader, code, {}));
  FuzzSeeds seeds;
  for (const std::vector<BYTE>& record : records) seeds.emplace_back(record.begin(), record.end());
  return seeds;
}
