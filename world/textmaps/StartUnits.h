// Small world-grid services: the start units beside a player's start
// building, the cell beside a placed shape, the game server's clock and the
// ambient-sound test of entity types.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CGridShape;
struct SEntity;
struct SEntityType;

// Makes one start unit of the type (by unique id) for the owner at pos and
// answers the new entity (null when none was made).
using PFN_STARTUNITSPAWN = SEntity* (*)(DWORD typeUniqueId, BYTE owner, const MapPos& pos, void* context);

// The start units of b's owner: with game mode value 2 the types 15, 15, 16,
// 16, 74, 75; otherwise by race: 0 five of 15, 1 five of 16, 2 the types 75,
// 74, 75 in a row and one more 75 three rows below the second position;
// other races none. They stand in a row from the cell beyond the building's
// far side, each the next unit's footprint depth plus one further on.
void SpawnStartUnits(SEntity* building);
// The same with the race, mode and the maker given; answers the count made.
int SpawnStartUnitsWith(SEntity* building, LONG race, LONG mode, PFN_STARTUNITSPAWN spawn, void* context);

// The cell beside a shape placed at c on side 0 to 3; any other side gives c.
CellPos ShapeSideCell(const CGridShape* shape, const CellPos& c, SHORT level, int side);

// The running game server's game time in milliseconds and its frame; 0
// without a server.
LONG GetGameTime();
LONG GetServerFrame();

// The type's name holds "AmbientSound".
bool IsAmbientSoundType(const SEntityType* type);
