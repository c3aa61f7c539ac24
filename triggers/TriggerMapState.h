// What the map actions of the triggers change that no map or entity
// record of a saved game keeps: the game's one physics box
// ("SETPHYSICSMAPBOUNDARIES") and the sight modifier of each map's world
// ("SIGHTRANGEMODIFIER"). The trigger component saves them in an optional
// part of its section behind the type field part; a section without the
// part (no box, every modifier 0) keeps the layout it had before.
//
// The part: a tag byte (kTriggerMapStateTag), then
//   u8 box (0 none, 1 a box follows), with a box f32 x min, y min, x max,
//       y max (finite numbers);
//   u32 modifier count (at most kTriggerMapStateMapLimit), entries rising by
//       map number: u32 map number (a map of the scenario's chain), f32
//       the modifier (a finite number other than 0).
// The tag lies above the highest sleep count (30) that the section holds at
// the same place when the part is missing.
#pragma once

#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/attributes/control/Controllers.h"

class CXxxMemStream;

inline constexpr BYTE kTriggerMapStateTag = 0xAB;
inline constexpr DWORD kTriggerMapStateMapLimit = 256;

struct TriggerMapState {
  bool bBox = false;
  SPhysicsBounds box = {};
  // (map number, modifier), rising by map number.
  std::vector<std::pair<DWORD, float>> sight;
  bool IsEmpty() const { return !bBox && sight.empty(); }
};

// The box and the modifiers (other than 0) as the game holds them now.
TriggerMapState CollectTriggerMapState();
// The part with its tag.
void WriteTriggerMapState(CXxxMemStream& stream, const TriggerMapState& state);
// Whether the stream's next byte is the part's tag.
bool TriggerMapStateFollows(const CXxxMemStream& stream);
// Reads the part from its tag into `state` (emptied first). A part that
// ends early fails with 0x80048005; a wrong tag, a box byte above 1, a
// number that is not finite, a modifier of 0, a count over its limit, map
// numbers that do not rise or name no map fail with 0x80048811.
DWORD ReadTriggerMapState(CXxxMemStream& stream, TriggerMapState& state);
// The game takes the box (none: no box) and the modifiers (every map not
// named: 0).
void ApplyTriggerMapState(const TriggerMapState& state);
