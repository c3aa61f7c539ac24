// The computer players' entry of a saved game ("AI"): read into the
// holders of the player records (each script read again, here from a fixed
// text in place of the data set), written again and read back into the
// same holders. A holder's trigger-given tail resolves its rebuilt types
// in a small type table of three records.
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "game/SimulationAi.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

// Every script name reads as this one: five orders of player 1, one of
// another player's (a script for any other slot is refused).
constexpr const char* kAIFuzzScript =
    "40 1 19,20 harvest @37\n90 1 22 build 216,240 Barracks\n300 1 1002*all formation 144,144\n"
    "1380 1 1002*all attack @10\n2200 1 28,29 selfkill\n";

bool AIFuzzReadFile(const char*, std::vector<BYTE>& bytes) {
  bytes.assign(kAIFuzzScript, kAIFuzzScript + std::char_traits<char>::length(kAIFuzzScript));
  return true;
}

std::vector<BYTE> AIFuzzWritten() {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    WriteAIPlayers(stream);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Types 1 to 3; type 3 a research.
SEntityType g_aAIFuzzTypes[4];

void AIFuzzSetTypes() {
  g_aAIFuzzTypes[3].cType = 8;
  SetGlobalEntityTypes(g_aAIFuzzTypes, 3);
}

DWORD AIFuzzRead(std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  return ReadAIPlayers(stream, &ReadAIScriptOrders, nullptr);
}

bool AIFuzzRun(const std::uint8_t* data, std::size_t size) {
  AISetScriptFileReader(&AIFuzzReadFile);
  AIFuzzSetTypes();
  std::vector<BYTE> input(data, data + size);
  const DWORD result = AIFuzzRead(input);
  bool accepted = false;
  if (result == XXX_OK) {
    std::vector<BYTE> again = AIFuzzWritten();
    // A slot map comes back through the load's remap table (none here):
    // the second reading must take what the first wrote.
    if (AIFuzzRead(again) != XXX_OK) std::abort();
    for (const SPlayerRecord& record : g_aPlayerRecords)
      if (record.pAIHolder != nullptr && record.pAIHolder->HasScript() &&
          record.pAIHolder->GetNextOrder() > record.pAIHolder->GetScript()->GetCount())
        std::abort();
    accepted = true;
  } else if (result != XXX_E_STREAMREAD && result != XXX_E_BADFORMAT) {
    std::abort();
  }
  DeleteAIPlayers();
  AISetScriptFileReader(nullptr);
  SetGlobalEntityTypes(nullptr, 0);
  return accepted;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_entry) {
  FuzzRunReader([&] { return AIFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_entry) {
  FuzzSeeds seeds;
  // The neutral slots without scripts, and a computer player in slot 1
  // with its script part way through and its entities' slots.
  ResetPlayerRecords();
  AISetScriptFileReader(&AIFuzzReadFile);
  g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
  g_aPlayerRecords[13].pAIHolder = new CAIPlayerHolder(13, nullptr);
  seeds.push_back(AIFuzzWritten());
  g_aPlayerRecords[1].pAIHolder = new CAIPlayerHolder(1, nullptr);
  (void)g_aPlayerRecords[1].pAIHolder->LoadScript("Scenarios\\Skirmish.ai", &ReadAIScriptOrders, nullptr);
  seeds.push_back(AIFuzzWritten());
  // What the triggers give a campaign player: a general with a ratio, a
  // research time, a patrol with its lists, a base with a protected group
  // and a rebuilt type.
  AIFuzzSetTypes();
  CAIPlayerHolder* holder = g_aPlayerRecords[1].pAIHolder;
  const LONG times[6] = {10, 20, 30, 40, 50, 60};
  holder->AssignHC1General(2, times);
  holder->SetAttackParameters(150000, 60000, 1.5f, 0.25f);
  holder->SetMilitaryUnitRatio(GetPlayerEntityType(2, 1), 0.75f);
  holder->SetMinResearchTime(GetPlayerEntityType(3, 1), 90000);
  SAILocationEntry place;
  place.mpPos.sp = {40, 41, 0};
  place.iRadius = 6;
  SAIArmyComposition army;
  army.entries.push_back({2, 4, 0.5f});
  std::vector<SAILocationEntry> routes[3];
  routes[0] = {place, place};
  DWORD patrol = 0;
  DWORD base = 0;
  holder->MaintainPatrolArmy(place, army, routes, kAITaskTransport, &patrol);
  holder->MaintainBase(place, 1, 0, 999, 7, &base);
  holder->SetProtectGroup(base, place);
  holder->BuildEntity(GetPlayerEntityType(2, 1), place.mpPos);
  seeds.push_back(AIFuzzWritten());
  DeleteAIPlayers();
  AISetScriptFileReader(nullptr);
  SetGlobalEntityTypes(nullptr, 0);
  ResetPlayerRecords();
  return seeds;
}
