// The values of the entity property rows read from a placed unit, its type
// and its editor properties, and written back.
#pragma once

#include "editor/dialogs/EntityPropertyRows.h"

struct CEntityAreaBox;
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

// The wall piece that switches between a wall and a gate: a piece of the
// gate kind, or a piece whose type is the long wall (as long as a gate).
inline constexpr BYTE kEntityPieceGateKind = 3;
inline constexpr BYTE kEntityPieceWallKind = 1;
inline constexpr DWORD kEntitySwitchableWallTypeId = 0x0723B2FE;

// The unit's gate value: -1 without a switching piece, 0 a gate, 1 a wall.
int EntityGateOf(const SEntity& entity, const CEntityAreaBox* piece);
// The unique id of the entity type of the piece as a gate or a wall (its
// style's table, its length for a wall).
DWORD EntityPieceTypeId(const CEntityAreaBox& piece, bool gate);

// heightPosition: the unit's height position as the dialog keeps it; piece:
// the unit's wall piece record, or null.
SEntityPropertyValues ReadEntityPropertyValues(const SEntity& entity, const SEntityEditorProps* props,
                                               float heightPosition, const CEntityAreaBox* piece = nullptr);
// Everything but the owner (an owner change is its own step), the gate (a
// switch of the piece and its type, also its own) and the height position
// (heightPosition takes it; the caller places the unit again).
void WriteEntityPropertyValues(const SEntityPropertyValues& values, SEntity& entity, SEntityEditorProps* props,
                               float* heightPosition);
