// Counts over the entity table that the game rules ask per player: how many
// living entities of a kind a player still has, and how many other players
// stand to a player in a relation.
#pragma once

#include "platform/win32/Win32Types.h"

// The category filter that lets every category through.
inline constexpr LONG kEntityCountAnyCategory = 2;

// The player's (slot 0 to 14) entities that live and are not dying, whose
// entity kind (the kind of their id) is the kind and, unless the filter is
// kEntityCountAnyCategory, whose category byte (the type's size class,
// copied when the entity was made) equals the filter. 0 for a slot outside
// 0 to 14 or without an entity table.
LONG CountPlayerEntities(int player, BYTE kind, LONG filter);

// The other slots 0 to 11 that take part (flag 0x4), have not lost (flag
// 0x400 clear) and towards which the player stands in the relation.
LONG CountPlayersByRelation(int player, BYTE relation);
