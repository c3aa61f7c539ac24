// Where the slot walk of the entity table finds its end when no manager
// owns the table: the scenario editor keeps its entities in a world of its
// own and installs the source of its highest used slot here.
#pragma once

#include "platform/win32/Win32Types.h"

using PFN_SLOTWALKHIGHEST = DWORD (*)();
// Null: the walk follows the game's manager (g_pEntityManager).
void SetSlotWalkHighestSource(PFN_SLOTWALKHIGHEST highest);
PFN_SLOTWALKHIGHEST GetSlotWalkHighestSource();
