// The operations the unit actions and values call with one named unit.
// Each first resolves the unit: the record of its slot when that record
// holds the id's unique number (0 never does); a unit that is gone (its slot
// reused, or empty) does nothing and gives the negative answer.
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

struct SEntity;

SEntity* ResolveTriggerUnit(const EntityId& unit);

// Dead or dying; also true for a unit that cannot be resolved.
bool TriggerIsUnitDead(const EntityId& unit);
// Fully built; false for a unit that cannot be resolved.
bool TriggerIsUnitBuilt(const EntityId& unit);
// Among the entities an area query finds in the circle of the location's
// range around its centre.
bool TriggerIsUnitInLocation(const EntityId& unit, const TriggerLocation& location);
// One production order of the type for each of the amount (0: none).
void TriggerUnitProduce(const EntityId& unit, LONG typeIndex, LONG amount);
// A build order of the type at the location (a whole map at a random point).
void TriggerUnitBuild(const EntityId& unit, LONG typeIndex, TriggerLocation location);
// Kept for the elements that name them; they change nothing.
void TriggerGate(LONG a, LONG b, LONG c);
void TriggerSaveUnit(const char* name, const EntityId& unit);
void TriggerLoadUnit(const char* name);

// The attribute of a live unit: 0 hit points, 1 maximum hit points,
// 2 mana, 3 maximum mana, 7 level counted from 1, 8 survival hit points of
// its Die data, 9 experience; 0 for the other kinds, for a unit without
// the data and for a unit that is not live.
float TriggerGetUnitAttribute(const EntityId& unit, LONG kind);
// Writes the attribute of a live unit: a hit-point or maximum value below
// 1 kills it; a maximum lowers the present value to it when above; a level
// or an experience is reached by 50-experience steps, never lowered.
void TriggerSetUnitAttribute(const EntityId& unit, LONG kind, float value);

// Items by index of the unit owner's entity-type table (the global one for
// the neutral owner): carried, given (the controller's kind rules decide
// about a second one) and taken (the first one carried).
bool TriggerIsItemOnUnit(const EntityId& unit, LONG itemIndex);
void TriggerAddItemToUnit(const EntityId& unit, LONG itemIndex);
void TriggerRemoveItemFromUnit(const EntityId& unit, LONG itemIndex);
// Garrisoned in that host; false when either is gone.
bool TriggerIsUnitGarrisoned(const EntityId& unit, const EntityId& host);
// Morphs into the type of the owner's table; index 0 or 1 changes nothing.
void TriggerMorphUnit(const EntityId& unit, LONG typeIndex);
// The colour index (-1: the owner's colour).
void TriggerSetUnitColor(const EntityId& unit, LONG colour);
// To the player of the code when that player takes part and the unit is
// not garrisoned; answers whether it changed hands.
bool TriggerChangeUnitOwner(const EntityId& unit, BYTE code);
// The player shares the unit's sight; 0xFE every one of the 12 slots, 0xFB
// every slot that takes part.
void TriggerShareUnitVision(const EntityId& unit, BYTE code);
// Switches on the weapon with that number of the unit type's weapon list
// when the unit has it.
void TriggerActivateUnitWeapon(const EntityId& unit, LONG weaponNumber);
// On: the unit's activation time (its OnWorld special start, from which
// it shows its special world animation) becomes the game time when none is
// set; off: it is cleared. Nothing for a unit that is gone.
void TriggerActivateUnit(const EntityId& unit, bool on);
