// Who wins and who loses: the result operations the scenario actions call,
// the two standing rules of skirmish games (the end-game rule, which takes
// beaten players out and ends the game when one alliance is left, and the
// anti-hide rule, which reveals the buildings of a team that keeps no main
// building), and the entity trigger that an action puts on every unit and
// building of a map.
//
// Player codes of the result operations: 0 to 14 a slot, -1 (and 255) the
// local player, -3 (253) slot 12, -4 (252) slot 13; -2, -5, 254 and 251
// name no player, and nothing happens for them.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Bits of the game control's flags word that the rules read or set.
inline constexpr DWORD kTriggerGameRunning = 0x200;
inline constexpr DWORD kTriggerGameOver = 0x8000;
inline constexpr DWORD kTriggerGameCinematic = 0x40000;
inline constexpr DWORD kTriggerGameCampaign = 0x100000;

// End-of-scenario message kinds.
inline constexpr LONG kTriggerEndVictory = 0;
inline constexpr LONG kTriggerEndDefeat = 1;
inline constexpr LONG kTriggerEndFinished = 3;

// The entity trigger that EntitiesActionOnMap puts on or takes off.
inline constexpr DWORD kMapEntityTriggerTypeId = 260800113;
// The anti-hide rule: its countdown and how long a revealed building is seen.
inline constexpr LONG kAntiHideCountdownSeconds = 120;
inline constexpr DWORD kAntiHideRevealMs = 1000;
inline constexpr LONG kAntiHideTextSeconds = 10;
inline constexpr int kAntiHideTextNumber = 144;
inline constexpr const char* kAntiHideTextDefault = "Revealing {0}...";
inline constexpr int kMainBuildingTypeCount = 5;
inline constexpr DWORD kMainBuildingTypeIds[kMainBuildingTypeCount] = {98, 213420013, 103320012, 50, 63};

// What the game provides: the game control, the player table, the
// interface and the profile. A null entry falls back to a stand-in: the
// flags word g_dwTriggerGameFlags, the won and out flags of the slot
// records, difficulty 0, the slot's display name, and nothing shown, frozen
// or saved.
struct STriggerGameHooks {
  DWORD (*pfnGameFlags)() = nullptr;
  void (*pfnSetGameFlags)(DWORD bits) = nullptr;
  LONG (*pfnDifficulty)() = nullptr;
  void (*pfnSetOutOfGame)(int player) = nullptr;
  void (*pfnSetWon)(int player) = nullptr;
  // The interface's end-of-scenario message (the box only with showBox).
  void (*pfnShowEndScenarioMessage)(int player, int kind, bool showBox) = nullptr;
  void (*pfnSkipStatistics)() = nullptr;
  // The current stage of the campaign is done (campaign progress).
  void (*pfnCampaignStageDone)() = nullptr;
  // The profile's own writer saves it to its fixed place.
  void (*pfnSaveProfile)() = nullptr;
  void (*pfnFreeze)(bool on) = nullptr;
  std::string (*pfnForceName)(int player) = nullptr;
};
extern STriggerGameHooks g_TriggerGameHooks;
// The stand-in flags word of a game without a game control.
extern DWORD g_dwTriggerGameFlags;

DWORD TriggerGameFlags();
LONG TriggerGameDifficulty();
// The slot a result code names, or -1 for none.
int TriggerResultPlayer(LONG code);

// Result 0 wins, 1 loses (any other result does nothing). Nothing during an
// in-game animation, during a cinematic stage when respectCinematic is set,
// for no player, or for a player that has won or is out already.
void SetPlayerGameResult(LONG code, LONG result, bool quiet, bool skipStatistics, bool respectCinematic);
// Kind 0 a win, 1 and 2 a loss, 3 only the message of kind 3 (other kinds
// do nothing). Nothing during a cinematic stage or for no player; the won
// and out flags are not tested.
void EndScenarioForPlayer(LONG code, LONG kind);

// The end-game rule: true once it has ended the game.
bool MeleeEndGameCheck();
// The anti-hide rule: always false.
bool AntiHideTheFarmCheck();
// Puts the map trigger on (or takes it off) every unit and building of the
// map with that number; nothing for a number that names no map.
void SetEntitiesActionOnMap(LONG map, bool remove);
