// Chat lines of other players as the scenario triggers scan them for
// numbers. Input: a player code byte, the keyword up to the first line
// feed, then chat lines, each a sender byte and its text up to the next
// line feed. The lines go into the chat list of a running trigger
// component whose slots 0 to 4 are named N1 to N5; the scan must stay in
// the texts and store only finite numbers.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerVariables.h"

namespace {

bool TriggerChatScanFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  if (NGameServerGlobals::Init() != 0) return false;
  ResetPlayerRecords();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  server->m_iGameTime = 33;
  TriggerVariableTable* table = g_pScenarioTriggers->GetVariables();
  const char* names[5] = {"N1", "N2", "N3", "N4", "N5"};
  for (int i = 0; i < 5; ++i) table->SetName(i, names[i]);
  g_ucLocalPlayerSlot = 1;

  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;
  const char* feed = static_cast<const char*>(std::memchr(text, '\n', length));
  const std::size_t keyLength = feed != nullptr ? static_cast<std::size_t>(feed - text) : length;
  const std::string keyword(text, strnlen(text, keyLength));
  std::size_t at = feed != nullptr ? keyLength + 1 : length;
  while (at < length) {
    const BYTE sender = static_cast<BYTE>(text[at]);
    ++at;
    const char* end = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
    const std::size_t lineLength = end != nullptr ? static_cast<std::size_t>(end - (text + at)) : length - at;
    AddTriggerChatLine(sender, text + at, static_cast<DWORD>(lineLength));
    at += lineLength + 1;
  }
  const std::size_t before = GetTriggerChatList().size();
  const bool matched = ScanChatForNumbers(data[0], keyword.c_str(), names);
  if (matched && !GetTriggerChatList().empty()) std::abort();
  if (!matched && GetTriggerChatList().size() != before) std::abort();
  for (int i = 0; i < 5; ++i)
    if (!std::isfinite(table->afValues[i])) std::abort();
  float number = 0.0f;
  ReadChatNumber(text, length, number);
  if (!std::isfinite(number)) std::abort();
  ClearTriggerChatList();
  delete server;
  NGameServerGlobals::Release();
  g_ucLocalPlayerSlot = kNoPlayerSlot;
  ResetPlayerRecords();
  return true;
}

FuzzBytes TriggerChatScanSeed(BYTE code, const std::string& rest) {
  FuzzBytes bytes{code};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_chat_scan) {
  FuzzRunReader([&] { return TriggerChatScanFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_chat_scan) {
  return {TriggerChatScanSeed(255, "GIVE\n\x01GIVE 1 2.5 -3e2 4 5 6\n\x02GIVE 9"),
          TriggerChatScanSeed(3, "K\n\x03give 1\n\x03K x 1e999 .5"),
          TriggerChatScanSeed(253, "K\n\x0cK"), TriggerChatScanSeed(0, "")};
}
