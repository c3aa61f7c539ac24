// The lists that the scenario's AI trigger actions collect for the next
// task of a computer player: the army compositions with their two settings,
// the defend places and location lists 1 to 3 (attack and patrol places).
// A task action hands the lists it takes to the computer player and empties
// them; lists no task takes keep their entries.
//
// The lists belong to the trigger component of one game: a new game starts
// with them empty, and the component saves them as an optional part of its
// section, behind the trap list and weapon switches:
//   u8 tag (kTriggerPendingAITag);
//   u32 composition count, per entry i32 type index, i32 number, f32 ratio;
//   f32 maximum resource value, f32 priority;
//   the defend list and location lists 1 to 3, each a u32 count and per
//   entry the place (i32 map kind, i32 map slot, u32 map unique number,
//   i32 cell x, y, level, f32 x, y, z), i32 size, u8 any-where (0 or 1),
//   i32 wait time (ms), u8 hold (0 or 1).
// A section without the part (nothing pending, both settings 0) keeps the
// layout it had before the part existed and loads as empty lists.
#pragma once

#include <vector>

#include "ai/AIPlayerHolder.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

inline constexpr BYTE kTriggerPendingAITag = 0xA8;
// The bytes of one stored entry.
inline constexpr DWORD kTriggerPendingCompositionSize = 12;
inline constexpr DWORD kTriggerPendingLocationSize = kAILocationRecordSize;
inline constexpr int kTriggerLocationLists = 3;

struct TriggerPendingAILists {
  SAIArmyComposition army;
  std::vector<SAILocationEntry> defend;
  std::vector<SAILocationEntry> locations[kTriggerLocationLists];

  bool IsEmpty() const;
  void Clear() { *this = TriggerPendingAILists(); }
};

// The running game's lists; null outside a game.
TriggerPendingAILists* GetTriggerPendingAILists();

// The part with its tag.
void WriteTriggerPendingAILists(CXxxMemStream& stream, const TriggerPendingAILists& lists);
// Whether the stream's next byte is the part's tag.
bool TriggerPendingAIListsFollow(const CXxxMemStream& stream);
// Reads the part from its tag into `lists` (emptied first). A count that
// the bytes left cannot hold, or a part that ends early, fails with
// 0x80048005; a wrong tag, an any-where or hold byte other than 0 and 1 or
// a type index outside 0 to 65535 fails with 0x80048811. The places follow
// their maps through the load's remap.
DWORD ReadTriggerPendingAILists(CXxxMemStream& stream, TriggerPendingAILists& lists);

// A CRC-32 over the lists (in the part's order), continuing crc.
DWORD TriggerPendingAIChecksum(const TriggerPendingAILists& lists, DWORD crc);
