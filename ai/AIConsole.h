// The console commands and variables with which a developer inspects and
// steers the computer players during a game; registered once at start-up
// (g_AIConsole.Ini).
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// The script number of each player record (one per record, 0 to 27).
inline constexpr int kAIScriptTableSize = 28;
inline constexpr int kAIScriptHighest = 5;
inline constexpr int kAIPlayerTextCount = 27;
inline constexpr int kAIPlayerTextSize = 64;

// The temporary base-plan position of the AI and whether one is set.
struct SAITempBasePlan {
  MapPos pos;
  bool bSet = false;
};
extern SAITempBasePlan g_AITempBasePlan;
// The AI's check of a position for the temporary base plan: a position on
// a map.
bool AIAcceptTempBasePlan(const MapPos& pos);

// The entity selected in the interface (the selection's current entry):
// installed by the game program; false (or no hook) when none is selected.
using PFN_AISELECTEDENTITY = bool (*)(EntityId* entity);
void AISetSelectedEntityHook(PFN_AISELECTEDENTITY hook);
// The entity the game designates (the selected one) while its slot still
// holds it; null when none is.
struct SEntity;
SEntity* AIGlobalEntity();
// The game server's frame number the land commands read (0 without a game
// server); tests may install their own source (null: the game server's).
using PFN_AISERVERFRAME = LONG (*)();
void AISetServerFrameSource(PFN_AISERVERFRAME source);
LONG AIServerFrame();
// Whether a game of several machines runs: "ai_SetPlayerScript" changes
// the strategy choices only while none does (the game installs its
// answer; none: never).
using PFN_AIMANYMACHINES = bool (*)();
void AISetManyMachinesCheck(PFN_AIMANYMACHINES check);

class CAIConsole {
 public:
  // Registers the nine entries (five commands, then four variables), keeps
  // the variables' handles and empties the player texts.
  void Ini();

  int GetScript(int player) const {
    return player >= 0 && player < kAIScriptTableSize ? m_aiScripts[player] : 0;
  }
  void ResetScripts();

  // The handles of "ai_ShowSelectedPlayerBrain", "ai_ShowSelectedArmyInfo",
  // "ai_ShowSelectedBaseInfo" and "ai_ShowSelectedBaseInfo2".
  int m_aiVariables[4] = {};
  char m_aszPlayerTexts[kAIPlayerTextCount][kAIPlayerTextSize] = {};
  int m_aiScripts[kAIScriptTableSize] = {};
};

extern CAIConsole g_AIConsole;
