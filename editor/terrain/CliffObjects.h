// The piece objects the cliff code places: made and removed with an entity
// change record each (ramp pieces without one, since the ramps are laid
// again after every replay), found per cell of the map's entity grid.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"

class CEditAction;
class CEditorDocument;
class CMap;
struct SEntity;

// The type flag of the objects the cliff code counts as its own.
inline constexpr DWORD kCliffObjectTypeFlag = 0x4000;

// The document whose open action takes the records (null: the active one);
// no record is written unless it is recording an action.
void SetCliffRecordingDocument(CEditorDocument* document);
// The action that replays the records.
CEditAction& CliffObjectChangeAction();

// Type index 0 makes nothing. The entity stands neutral at (x, y, z) with
// its facing fmod(angle + 3780, 360) - 180; null when the world refuses.
SEntity* CreateCliffObject(CMap* map, LONG x, LONG y, float z, WORD typeIndex, std::int32_t variant, float angle);
void RemoveCliffObject(CMap* map, SEntity* entity);
// The object's type changed in place, with a type change record; false
// when the world refuses.
bool ChangeCliffObjectType(CMap* map, SEntity* entity, WORD typeIndex);
// The cliff objects registered in the cell, and the first of them.
int CountCliffObjects(CMap* map, LONG x, LONG y, SEntity** first);
// Every cliff object of the cell.
void CellCliffObjects(CMap* map, LONG x, LONG y, std::vector<SEntity*>* out);
// Every entity on the map's grid whose type has one of the flags, each once,
// in the order of the cells.
void MapEntitiesWithTypeFlags(CMap* map, DWORD flags, std::vector<SEntity*>* out);
