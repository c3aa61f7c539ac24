// A scenario's trigger text: loaded into the trigger component of a game
// server, its running set stepped a few times with the game time moving on,
// the component's section saved and read back, and every trigger listed.
// The first input byte chooses the mode (a value of 200 or more previews
// in-game animation byte - 200), the rest is the text.
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"

namespace {

// The table is the same on each call: a few fixed bytes at the front, then 100 bytes from a simple
// pattern. The cast keeps the low eight bits of i * 37, so index 8 gives 296, stored as 40.
std::vector<BYTE> TriggerFuzzTable() {
  std::vector<BYTE> bytes(8 + 100, 0);
  bytes[0] = 25;
  bytes[4] = 0xE8;
  bytes[5] = 0x03;
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 37);
  return bytes;
}

// True means the text was loaded, stepped, saved, read back and listed without a CXxxCException.
// An empty input, a failed Init or that exception gives false.
bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (NGameServerGlobals::Init() != 0) return false;
  ResetPlayerRecords();
  const std::vector<BYTE> table = TriggerFuzzTable();
  // The random state is static, so it is loaded from the same bytes for each input before the
  // server is made. Otherwise draws made for one input could change what the next one does.
  CSyncRand::st_LoadFromBytes(table.data(), table.size());
  CSyncRand::st_Global.IniMode(0, 0, 0);
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  // The text ends at its first zero, as the scenario's does.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  bool ok = false;
  try {
    ScenarioTriggers* triggers = server->m_pScenarioTriggers;
    // A mode byte of 201 passes 1, while 199 or less passes -1. The size check at the top is what
    // lets data[0] be read.
    triggers->LoadTriggerText(text.c_str(), data[0] >= 200 ? data[0] - 200 : -1);
    for (int step = 0; step < 4; ++step) {
      // The time is set before Activate and Think so that both work at this step's value: 1000,
      // 4000, 7000, then 10000.
      server->m_iGameTime = 1000 + step * 3000;
      triggers->Activate();
      triggers->Think();
    }
    // Declared outside the writer's block because the reader below takes its bytes straight from
    // array.items.
    CXxxDArrayBase array;
    {
      // The writer lives in a block of its own, so it is gone before the count and items are used.
      CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
      triggers->Serialize(writer);
    }
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(array.count), array.items);
    // The same component reads back what it has just written, so the section is loaded over
    // triggers that have already run.
    triggers->Serialize(reader);
    std::string listing;
    // The listing itself is not looked at. Dumping after the read back makes Dump walk the
    // triggers as the load left them, first the library's and then the running set's.
    for (ScenarioTrigger* trigger : triggers->GetLibrary()->GetTriggers()) trigger->Dump(listing);
    for (ScenarioTrigger* trigger : triggers->GetRunning()->GetTriggers()) trigger->Dump(listing);
    ok = true;
  } catch (CXxxCException&) {
  }
  // Reached after success and after a caught exception alike. The server goes before the globals,
  // the reverse of the order they were set up in.
  delete server;
  NGameServerGlobals::Release();
  return ok;
}

// Builds the layout that Read takes apart, the mode byte and then the text. No closing zero is
// added, since Read makes its string from the size.
FuzzBytes Seed(std::uint8_t mode, const std::string& text) {
  FuzzBytes bytes{mode};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_text) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_text) {
  FuzzSeeds seeds;
  // Mixes nested and disabled conditions, disabled triggers and actions, triggers that start or
  // destroy one another, an unknown action, an empty action line and text after the last folder.
  const std::string game =
      "VERSION 1\nEDITOR Folder Main\nFOLDER_START SCENARIOTRIGGERS\n"
      "TRIGGER_START \"Opening\" \n"
      "CONDITION_START AND CONDITION\n"
      "AND (GameTimeExact) >= 2\n"
      "CONDITION_START OR INNER\nOR (RndNumber min: 1 max: 6) > 3\nNAND (Check 1) != 2\nCONDITION_END OR INNER\n"
      "CONDITION_END AND CONDITION\n"
      "DISABLEDACTION_START\nDelay 9\nDISABLEDACTION_END\n"
      "ACTION_START Actions\n"
      "(GameTime) += (RndNumber min: 1 max: 6) * 10\n"
      "Delay 3\n"
      "StartTrigger \"Later\"\n"
      "RunTrigger \"Once\" ignore condition: 1\n"
      "ACTION_END\n"
      "TRIGGER_END\n"
      "DISABLEDTRIGGER_START \"Later\"\nACTION_START\n(DelayMs) = 500\nDestroyTrigger \"Opening\"\n"
      "SetScenarioTriggersCallingRate Every: 1\nRestart\nACTION_END\nDISABLEDTRIGGER_END\n"
      "TRIGGER_START \"Once\" *Templates\nCONDITION_START AND CONDITION\nAND (CountdownTimer) < 1\n"
      "CONDITION_END AND CONDITION\nACTION_START\nStartTriggerGroup *Templates\nACTION_END\nTRIGGER_END\n"
      "TRIGGER_START \"unnamed\"\nDISABLEDCONDITION_START AND CONDITION\nDISABLEDCONDITION_END AND CONDITION\n"
      "ACTION_START\nNoSuchAction 1\n\nDelay 0\n(RealTimeExact) = 1\nACTION_END\nTRIGGER_END\n"
      "FOLDER_END SCENARIOTRIGGERS\n<TEXTDATA>\nKey: A text\n";
  seeds.push_back(Seed(0, game));
  const std::string preview =
      "FOLDER_START MAP INITIALIZATION\nTRIGGER_START \"Init\"\nACTION_START\nDelay 1\nACTION_END\nTRIGGER_END\n"
      "FOLDER_END MAP INITIALIZATION\nFOLDER_START INGAME ANIMATIONS\nFOLDER_START \"01\"\n"
      "TRIGGER_START \"Start01\" Group\nCONDITION_START AND CONDITION\nAND (Check 1) == 2\n"
      "CONDITION_END AND CONDITION\nACTION_START\nRestart\nACTION_END\nTRIGGER_END\nFOLDER_END \"01\"\n"
      "FOLDER_END INGAME ANIMATIONS\n";
  seeds.push_back(Seed(201, preview));
  // Cut short on purpose: the trigger's name has no closing quote, the condition's bracket stays
  // open and the last action ends without a newline.
  seeds.push_back(Seed(0, "TRIGGER_START \"Cut\nCONDITION_START AND (CHECK 1\nACTION_START\nDELAY"));
  return seeds;
}
