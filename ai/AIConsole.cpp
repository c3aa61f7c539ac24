/*
 * Registers the AI's console commands and variables and carries the commands out. The commands
 * write to shared state: the script choices in g_AIConsole, the temporary base plan, and the land
 * display of one player's holder. What they need to know of the running game comes through three
 * optional hooks for the selected entity, the frame number and the several-machines check, so this
 * code works with none installed. Ini needs the console to exist already.
 */
#include "ai/AIConsole.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ai/AIPlayerHolder.h"
#include "files/Console.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"

CAIConsole g_AIConsole;
SAITempBasePlan g_AITempBasePlan;

namespace {

PFN_AISELECTEDENTITY g_pfnSelectedEntity = nullptr;
PFN_AISERVERFRAME g_pfnServerFrame = nullptr;
PFN_AIMANYMACHINES g_pfnManyMachines = nullptr;

// The player record whose computer player the land commands act on.
constexpr int kLandDisplayRecord = 12;
// The first game-server frame on which the land commands act.
constexpr LONG kLandDisplayFirstFrame = 6;

// A decimal number of the whole text; false for anything else.
bool ReadNumber(const char* text, long* value) {
  if (text == nullptr || text[0] == 0) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  // Refuses a number out of range, text without digits and anything left over: "12x" fails because
  // the end pointer stops at the x. Leading blanks pass, as strtol skips them.
  if (errno != 0 || end == text || *end != 0) return false;
  *value = number;
  return true;
}

DWORD LandDisplayOff(int, const char**, void*) {
  // Frames 0 to 5 are ignored; the command first acts on frame 6.
  if (AIServerFrame() < kLandDisplayFirstFrame) return 0;
  if (kLandDisplayRecord >= kPlayerSlotCount) return 0;
  CAIPlayerHolder* holder = g_aPlayerRecords[kLandDisplayRecord].pAIHolder;
  if (holder != nullptr) holder->SetLandShow(0);
  return 0;
}

DWORD TempBasePlan(int, const char**, void*) {
  SEntity* entity = AIGlobalEntity();
  if (entity == nullptr) return 0;
  // A refused position leaves an earlier plan in place.
  if (!AIAcceptTempBasePlan(entity->mpPos)) return 0;
  // The position is copied, so the plan stays where it was set when the entity later moves or
  // dies.
  g_AITempBasePlan.pos = entity->mpPos;
  g_AITempBasePlan.bSet = true;
  return 0;
}

// Player index and script number. The index addresses the script table
// directly; one outside it, or text that is no number, changes nothing and
// is answered with the usage line. In a game of several machines the
// table stays as it is (every machine must start the same strategies).
DWORD SetPlayerScript(int argc, const char** argv, void*) {
  long player = 0;
  long script = 0;
  // The arguments start at index 1, hence the count of three. The range test comes last because
  // the number is only set once ReadNumber has succeeded.
  if (argc < 3 || !ReadNumber(argv[1], &player) || !ReadNumber(argv[2], &script) || player < 0 ||
      player >= kAIScriptTableSize) {
    if (g_pConsole != nullptr)
      g_pConsole->Print("Usage: ai_SetPlayerScript <player 0-%d> <choice 0-%d>", kAIScriptTableSize - 1,
                        kAIScriptHighest);
    return 0;
  }
  if (g_pfnManyMachines != nullptr && g_pfnManyMachines()) {
    if (g_pConsole != nullptr)
      g_pConsole->Print("ai_SetPlayerScript: player %ld keeps its choice in a game of several machines", player);
    return 0;
  }
  // An index out of range is refused, but a choice out of range is pulled in: -3 is stored as 0
  // and 9 as 5.
  if (script < 0) script = 0;
  if (script > kAIScriptHighest) script = kAIScriptHighest;
  g_AIConsole.m_aiScripts[player] = static_cast<int>(script);
  if (g_pConsole != nullptr) g_pConsole->Print("ai_SetPlayerScript: player %ld takes choice %ld", player, script);
  return 0;
}

DWORD ListScripts(int, const char**, void*) { return 0; }

}  // namespace

// One non-zero part of the map's id is enough; the coordinates are not looked at.
bool AIAcceptTempBasePlan(const MapPos& pos) { return pos.eidMap.wId != 0 || pos.eidMap.uqId != 0; }

void AISetSelectedEntityHook(PFN_AISELECTEDENTITY hook) { g_pfnSelectedEntity = hook; }

SEntity* AIGlobalEntity() {
  EntityId selected;
  if (g_pfnSelectedEntity == nullptr || !g_pfnSelectedEntity(&selected)) return nullptr;
  return selected.Resolve();
}

void AISetServerFrameSource(PFN_AISERVERFRAME source) { g_pfnServerFrame = source; }
void AISetManyMachinesCheck(PFN_AIMANYMACHINES check) { g_pfnManyMachines = check; }

LONG AIServerFrame() {
  // An installed source wins even while a game server exists.
  if (g_pfnServerFrame != nullptr) return g_pfnServerFrame();
  return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0;
}

void CAIConsole::ResetScripts() { std::memset(m_aiScripts, 0, sizeof(m_aiScripts)); }

void CAIConsole::Ini() {
  // The texts are emptied before the console check, so this happens without a console too.
  std::memset(m_aszPlayerTexts, 0, sizeof(m_aszPlayerTexts));
  if (g_pConsole == nullptr) return;
  g_pConsole->RegisterCommand("ai_ShowLandUnderCursor", &LandDisplayOff, nullptr, CONSOLE_FLAG_DEVELOPER, nullptr);
  g_pConsole->RegisterCommand("ai_ClearLandShow", &LandDisplayOff, nullptr, CONSOLE_FLAG_DEVELOPER, nullptr);
  g_pConsole->RegisterCommand("ai_TempBasePlan", &TempBasePlan, nullptr, CONSOLE_FLAG_DEVELOPER, nullptr);
  // This command and the next carry no developer flag, unlike the other entries.
  g_pConsole->RegisterCommand("ai_SetPlayerScript", &SetPlayerScript, nullptr, 0, nullptr);
  g_pConsole->RegisterCommand("ai_ListScripts", &ListScripts, nullptr, 0, nullptr);
  const char* const variables[4] = {"ai_ShowSelectedPlayerBrain", "ai_ShowSelectedArmyInfo",
                                    "ai_ShowSelectedBaseInfo", "ai_ShowSelectedBaseInfo2"};
  for (int i = 0; i < 4; ++i) {
    // Starts at 0 for each variable, so a registration that writes no handle leaves 0 rather than
    // the previous variable's handle.
    int index = 0;
    g_pConsole->RegisterVariable(variables[i], "0", CONSOLE_FLAG_DEVELOPER, nullptr, nullptr, &index);
    // The order of the names fixes the places: handle 2 belongs to "ai_ShowSelectedBaseInfo".
    m_aiVariables[i] = index;
  }
}
