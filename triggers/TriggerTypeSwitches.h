// What the triggers switch in a player's entity types: whether a type may
// be built, the state of a research, and whether a weapon of a type is
// enabled or cast automatically.
//
// Owner codes as in triggers/TriggerPlayers.h; 0xFE and 0xFB act for every
// slot 0 to 11 in the game, a single code for its player when that player
// is in the game. A type id that names no type (index 0 or 1) changes
// nothing.
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/elements/TriggerElement.h"

// The state words of a player's record of a type.
inline constexpr DWORD kTypeStateAvailable = 0;
inline constexpr DWORD kTypeStateResearched = 1;
inline constexpr DWORD kTypeStateUnavailable = 2;

// State 0 (available) or 2 (not available).
void TriggerSetEntityAvailable(BYTE owner, LONG typeIndex, bool available);
// 0: not available, 1: available, 2: researched, and the research's
// completion chain runs once for the player; other values change nothing.
void TriggerSetResearch(BYTE owner, LONG typeIndex, LONG value);
// The player's flags of the type's weapon with that number (of the type's
// weapon list) are set or cleared, and every living entity of the player
// and type has that weapon enabled or disabled (TriggerSetWeapon), or its
// automatic casting switched (TriggerSetAutoCast). Another player's
// entities of the type keep theirs.
void TriggerSetWeapon(BYTE owner, LONG typeIndex, LONG weaponNumber, bool on);
void TriggerSetAutoCast(BYTE owner, LONG typeIndex, LONG weaponNumber, bool on);
// The player's flags of the type's weapon (kPlayerWeaponEnabled,
// kPlayerWeaponAutoCast); a weapon never switched reads as enabled, with
// the automatic casting its shell gives.
DWORD GetPlayerWeaponSwitches(int player, LONG typeIndex, LONG weaponNumber);

// 112 "Owner:" o "Type:" type id available
// 113 "Owner:" o "Type:" type id "WeaponId:" w on: automatic casting
// 114 "Owner:" o "Type:" type id "WeaponId:" w on: the weapon enabled
// 115 "Owner:" o "Type:" type id value: the research state
// Records: owner, type id, type index, weapon number, switch.
template <LONG Id>
class TrigActionTypeSwitch : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 20; }
  void SerializeFields(CXxxMemStream& stream) override;

  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iWeapon = 0;
  LONG m_iValue = 0;
};
using TrigActionEntityAvailable = TrigActionTypeSwitch<112>;
using TrigActionAutoCast = TrigActionTypeSwitch<113>;
using TrigActionWeapon = TrigActionTypeSwitch<114>;
using TrigActionResearch = TrigActionTypeSwitch<115>;
