// The cliff squares in the scenario file: each cliff vertex's master square
// is one stored stack of the map block's stack block (0x9010b02), its levels
// by their unique ids from the bottom up and the alternative look as the
// stack's mark; reading gives the master and its three siblings the stack.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/map/MapChunk.h"

struct SCliffSquare;
struct STileset;
class CMap;

// The tileset a map's square handles name: the game data's tileset of the
// map, else the bound one.
const STileset* CliffTilesetOf(const CMap* map);
// A handle's level id in a tileset (1 for the ramp), 0 when it names none.
DWORD LevelIdInTileset(const STileset* tileset, DWORD handle);
// The handle of a level id in a tileset (the ramp's for 1), 0 when the
// tileset does not list it.
DWORD LevelHandleInTileset(const STileset* tileset, DWORD id);

// The stored form of a square: its levels' ids (a handle that names no level
// of the tileset is left out) and the alternative look as the mark.
SStoredCellStack StoredStackOfSquare(const SCliffSquare& square, const STileset* tileset);
// The square of a stored stack: the levels the tileset lists, in order, and
// the alternative look from the mark; the working marks clear. Answers the
// number of ids left out because the tileset does not list them.
int SquareOfStoredStack(const SStoredCellStack& stack, const STileset* tileset, SCliffSquare* square);

// The map's master squares as stored stacks and back (the editor's map block
// extension calls these); PutMasterStack logs the levels it leaves out.
void GetMasterStack(const CMap& map, LONG x, LONG y, SStoredCellStack* stack);
void PutMasterStack(CMap& map, LONG x, LONG y, const SStoredCellStack& stack);
