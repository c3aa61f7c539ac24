// The game-wide lists the triggers change that no entity or player table
// keeps: the units collected for the next trap and every player's weapon
// switches (TriggerTypeSwitches.h). The trigger component saves them as an
// optional part of its section, behind the campaign data items; a section
// without the part (nothing collected, nothing switched) keeps the layout
// it had before the part existed, and loads as empty lists.
//
// The part: a tag byte (kTriggerSavedListsTag), then
//   u32 trap count (at most kTriggerSavedTrapLimit), per unit its id as the
//       trigger records write one: i32 kind, i32 slot, u32 unique number;
//   u32 switch count (at most kTriggerSavedSwitchLimit), per player and type
//       with switches, rising by player, then type: u32 player slot (0 to
//       14), u32 type index (2 or above), u32 weapon count (1 to 255), then
//       per weapon its flag word (kPlayerWeaponEnabled and
//       kPlayerWeaponAutoCast, no other bit).
// The tag lies above the highest sleep count (30) that the section holds at
// the same place when the part is missing.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;

inline constexpr BYTE kTriggerSavedListsTag = 0xA7;
inline constexpr DWORD kTriggerSavedTrapLimit = 16000;
inline constexpr DWORD kTriggerSavedSwitchLimit = 15 * 65536;
inline constexpr DWORD kTriggerSavedWeaponLimit = 255;

struct TriggerSavedSwitches {
  DWORD dwPlayer = 0;
  DWORD dwTypeIndex = 0;
  std::vector<DWORD> words;
};

struct TriggerSavedLists {
  std::vector<EntityId> trapList;
  std::vector<TriggerSavedSwitches> switches;

  bool IsEmpty() const { return trapList.empty() && switches.empty(); }
};

// The trap list given and the weapon switches of every player slot.
TriggerSavedLists CollectTriggerSavedLists(const std::vector<EntityId>& trapList);
// The part with its tag.
void WriteTriggerSavedLists(CXxxMemStream& stream, const TriggerSavedLists& lists);
// Whether the stream's next byte is the part's tag.
bool TriggerSavedListsFollow(const CXxxMemStream& stream);
// Reads the part from its tag into `lists` (emptied first). A part that
// ends early fails with 0x80048005; a wrong tag, a count over its limit, a
// player slot past 14, a type index below 2, a weapon count of 0 or above
// 255, entries that do not rise or a flag word with another bit fail with
// 0x80048811.
DWORD ReadTriggerSavedLists(CXxxMemStream& stream, TriggerSavedLists& lists);
// The lists against the game's types: a type the table does not hold, or
// more weapons than the type has, fail with 0x80048811.
DWORD CheckTriggerSavedLists(const TriggerSavedLists& lists);
// The trap list (its ids through the load's remap) and the players'
// weapon switches (every slot's replaced) become the game's.
void ApplyTriggerSavedLists(TriggerSavedLists&& lists, std::vector<EntityId>& trapList);
