// The entity-type fields the triggers set ("ENTITYTYPEATTRIBUTE"
// assignments: a type's build time, its three headroom bytes and its
// costs of resources 0, 1 and 3), which belong to the type tables the game
// builds anew from the game data when a saved game loads. The trigger
// component notes which fields the triggers set and saves them, as they
// stand in every copy of the type (the global table and each player's
// own), in an optional part of its section behind the transmission part; a
// section without the part (no field set) keeps the layout it had before.
//
// The part: a tag byte (kTriggerTypeAttributesTag), then
//   u32 entry count (at most kTriggerTypeAttributeLimit), entries rising by
//       type index, then attribute: u32 type index (1 to the global table's
//       count), u32 attribute (0 build time in ms, 1 to 3 headroom bytes,
//       4 to 6 costs of resources 0, 1 and 3), u32 copy count n (1 to 15),
//       then per copy u32 table (a player slot 0 to 14 with a table of his
//       own, 255 the global table) and f32 the field as it stands (a
//       headroom byte as its value 0 to 255).
// The tag lies above the highest sleep count (30) that the section holds at
// the same place when the part is missing.
#pragma once

#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
struct SEntityType;

inline constexpr BYTE kTriggerTypeAttributesTag = 0xAA;
inline constexpr DWORD kTriggerTypeAttributeLimit = 7u * 65536u;
inline constexpr DWORD kTriggerTypeAttributeGlobalTable = 255;

// One type field and its value in each copy of the type.
struct TriggerTypeAttribute {
  DWORD dwTypeIndex = 0;
  DWORD dwAttribute = 0;
  std::vector<std::pair<DWORD, float>> copies;
};

// The field of a type an attribute names: a float (0 the build time in
// ms, 4 to 6 the costs of resources 0, 1 and 3) or a headroom byte (1 to
// 3); null when the type has no such field.
float* TriggerTypeFloatField(SEntityType* type, LONG attribute);
signed char* TriggerTypeByteField(SEntityType* type, LONG attribute);
// The global record of the type and every player's own copy of it.
std::vector<SEntityType*> TriggerEveryCopyOfType(WORD typeIndex);
// Whether the attribute index names a field of the type (0 to 6).
bool IsTriggerTypeAttributeField(LONG attribute);
// The fields noted (type index, attribute; each once), as they stand in
// every copy of the type that has the field; the entries rise.
std::vector<TriggerTypeAttribute> CollectTriggerTypeAttributes(std::vector<std::pair<WORD, BYTE>> noted);
// The part with its tag.
void WriteTriggerTypeAttributes(CXxxMemStream& stream, const std::vector<TriggerTypeAttribute>& entries);
// Whether the stream's next byte is the part's tag.
bool TriggerTypeAttributesFollow(const CXxxMemStream& stream);
// Reads the part from its tag into `entries` (emptied first) and checks it
// against the game's tables. A part that ends early fails with 0x80048005;
// a wrong tag, a count over its limit, entries that do not rise, an
// attribute past 6, a type the global table does not hold, a copy count of
// 0 or above 15, a table that is neither 255 nor a player's own table
// holding the type, a copy without the field, a value that is not a finite
// number or a headroom value that is not a whole number 0 to 255 fail with
// 0x80048811.
DWORD ReadTriggerTypeAttributes(CXxxMemStream& stream, std::vector<TriggerTypeAttribute>& entries);
// Puts the values into the copies and answers the fields as noted.
std::vector<std::pair<WORD, BYTE>> ApplyTriggerTypeAttributes(const std::vector<TriggerTypeAttribute>& entries);
