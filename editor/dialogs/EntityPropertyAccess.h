// The values of the entity property rows read from a placed unit, its type
// and its editor properties, and written back.
#pragma once

#include "editor/dialogs/EntityPropertyRows.h"

struct SEntity;
struct SEntityType;
struct SEntityEditorProps;

// The type flags of the height rules.
inline constexpr DWORD kEntityTypeHasFacing = 0x100000;
inline constexpr DWORD kEntityTypeFreeHeightAny = 0x6C000;
inline constexpr DWORD kEntityTypeFreeHeightBit = 0x40000;

// Free height: any of the bits 0x6C000 and, with them, the bit 0x40000 or
// no move shell (a type that never moves keeps the height it was put at).
bool IsFreeHeightType(const SEntityType& type);
// cType 2 or 3 and not of free height.
bool IsHeightAdjustableType(const SEntityType& type);

// heightPosition: the unit's height position as the dialog keeps it.
SEntityPropertyValues ReadEntityPropertyValues(const SEntity& entity, const SEntityEditorProps* props,
                                               float heightPosition);
// Everything but the owner (an owner change is its own step) and the height
// position (heightPosition takes it; the caller places the unit again).
void WriteEntityPropertyValues(const SEntityPropertyValues& values, SEntity& entity, SEntityEditorProps* props,
                               float* heightPosition);
