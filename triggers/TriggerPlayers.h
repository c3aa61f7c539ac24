// What the triggers read and change of the players: the player codes of
// the trigger text, the relations, resources and colours the player actions
// set, and the queries of the player and game-state values.
//
// Player codes are bytes: 0 to 11 a player slot, 0xFF the local player,
// 0xFD slot 12, 0xFC slot 13, 0xFE and 0xFB every player (as each
// operation says), 0xFE and 0xFB also "any owner" where a count says so.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr BYTE kTriggerPlayerLocal = 0xFF;
inline constexpr BYTE kTriggerPlayerAll = 0xFE;
inline constexpr BYTE kTriggerPlayerSlot12 = 0xFD;
inline constexpr BYTE kTriggerPlayerSlot13 = 0xFC;
inline constexpr BYTE kTriggerPlayerPlaying = 0xFB;
inline constexpr int kTriggerSlotNeutralPassive = 12;
inline constexpr int kTriggerSlotNeutralHostile = 13;
inline constexpr int kTriggerNormalSlots = 12;
inline constexpr int kTriggerRecordSlots = 15;
// Record ids run from 0 to 27; 27 names none.
inline constexpr BYTE kPlayerNoneId = 27;
// Bits of a slot record's flags that the triggers test.
inline constexpr DWORD kTriggerFlagStarted = 0x2;
inline constexpr DWORD kTriggerFlagExisting = 0x4;
inline constexpr DWORD kTriggerFlagStatus3 = 0x8;
inline constexpr DWORD kTriggerFlagStatus4 = 0x10;
inline constexpr DWORD kTriggerFlagObserver = 0x100;
inline constexpr DWORD kTriggerFlagWon = 0x200;
inline constexpr DWORD kTriggerFlagOut = 0x400;

// What the player table of the game provides; a null entry falls back to
// the slot records of the game server (relations written as bytes, no
// impersonation, no colour index, difficulty 0, experience 0).
struct STriggerPlayerHooks {
  // The relation of a towards b with the change announced.
  void (*pfnSetRelation)(int a, int b, BYTE relation) = nullptr;
  void (*pfnUpdateDisplayColor)(int player) = nullptr;
  void (*pfnSetColorId)(int player, LONG color) = nullptr;
  // The id a record 0 to 27 impersonates.
  BYTE (*pfnImpersonated)(int player) = nullptr;
  // The slot's type (2 human, 3 and 6 computer, 7 human only, ...).
  DWORD (*pfnSlotType)(int player) = nullptr;
  // The computer player's difficulty.
  LONG (*pfnDifficulty)(int player) = nullptr;
  // The experience the player's units of the type have gained together.
  float (*pfnCollectiveExperience)(int player, WORD typeIndex) = nullptr;
};
extern STriggerPlayerHooks g_TriggerPlayerHooks;

// The code as a record id: 0xFF the local player, 0xFD 12, 0xFC 13; then
// an id below 28 becomes the id its record impersonates. Other codes (0xFE,
// 0xFB and the rest) come back unchanged.
BYTE ResolveTriggerOwner(BYTE code);
bool IsTriggerEveryPlayer(BYTE code);
// A slot 0 to 14 whose record has the existence flag.
bool TriggerPlayerExists(int slot);
// Exists, and neither observer (0x100) nor out of the game (0x400).
bool TriggerPlayerActive(int slot);

void TriggerSetRelation(int a, int b, BYTE relation);
BYTE TriggerGetRelation(int a, int b);
void TriggerUpdateDisplayColor(int player);

// ---- Action bodies.
// Resources 0, 1 and 3 set (not added): 0xFE on slots 0 to 14, 0xFB on the
// active slots 0 to 11, else the one player.
void SetTriggerPlayerResources(BYTE code, float gold, float wood, float gems);
// a→b (every pair of existing slots 0 to 11 that an every-player code on
// either side covers).
void TriggerSetPlayerRelation(BYTE a, BYTE b, BYTE relation);
// The colour index; 0xFE and 0xFB every existing slot 0 to 11.
void TriggerSetPlayerColor(BYTE code, LONG color);

// ---- Value bodies.
float TriggerGetResource(BYTE code, LONG resource);
// 0xFE: slots 0 to 14, 0xFB: slots 0 to 11 (every slot record, as the
// amounts of SetTriggerPlayerResources).
void TriggerSetResource(BYTE code, LONG resource, float value);
float TriggerGetHarvested(BYTE code, LONG resource);
float TriggerGetTypeCounter(BYTE code, WORD typeIndex, int counter);
// The category kill (kills true) or loss counters by terrain type.
float TriggerGetCategoryCount(BYTE code, LONG category, LONG terrain, bool kills);
// The entities of the category the player has produced or had made (the
// "total" counter of every type of that category, not counting types kept
// out of the statistics), by type class: terrain 0 the class-0 types, 1 the
// class-1 types, any other value both (types of other classes count in
// neither).
float TriggerGetProducedCategoryCount(BYTE code, LONG category, LONG terrain);
float TriggerGetNumPlayers(BYTE code, LONG relation);
float TriggerGetCollectiveExperience(BYTE code, WORD typeIndex);
float TriggerPlayerSlotUse(LONG slot, LONG usedBy, LONG difficulty);
float TriggerPlayerSlotStatus(LONG slot, LONG status);
float TriggerGetPlayerRelation(BYTE a, BYTE b, LONG relation);
float TriggerPlayerNation(BYTE code, LONG nation);
float TriggerGetSupplyMax(BYTE code, LONG kind);
void TriggerSetSupplyMax(BYTE code, LONG kind, float value);
