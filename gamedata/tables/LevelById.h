// The level records by their id: the loaded tileset table's levels, and the
// built-in ramp level (id 1), which no table holds.
#pragma once

#include "platform/win32/Win32Types.h"

struct SLevel;
class CTilesetTable;

// The ramp level: id 1, the default ramp lengths, every other value zero.
SLevel& BuiltInRampLevel();
// The level of the table (null: the game data's) with that id, or null; id 1
// always gives the ramp level.
SLevel* FindLevelById(DWORD dwId, CTilesetTable* table = nullptr);
