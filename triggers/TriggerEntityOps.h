// What the trigger actions do to the entities of a place: create them, kill
// them (a death that protections survive) and delete them (forced past
// every protection). Owner codes as in triggers/TriggerPlayers.h; type
// indexes of the global entity-type table.
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

// Creates amount entities of the type for the owner (every active slot that
// plays as itself for 0xFE and 0xFB, one after the other), each at a free
// place near a new random point of the location; the first entity without
// a place ends the creation. Type index 0 or 1, or amount 0, creates
// nothing. Answers how many were made.
LONG TriggerCreateEntities(BYTE owner, LONG typeIndex, TriggerLocation location, LONG amount);
// Up to amount (0: all) entities of the owner and type inside the
// location; each one tried counts, whether it died or not. Answers the
// count. A kill is the normal death of TriggerKillEntity, which the
// protections survive; a delete is forced (flags 0x0A, no killer).
LONG TriggerKillEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount);
LONG TriggerDeleteEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount);

// The cells around a point searched for a free place.
inline constexpr float kTriggerCreateSearchRadius = 20.0f;

// Every matching producer inside the location orders amount productions of
// the type (taken from the owner's own type table).
void TriggerProduceEntities(BYTE owner, LONG producedTypeIndex, const TriggerLocation& location,
                            LONG producerTypeIndex, LONG amount);
// Every matching builder inside the at-location is ordered to build the
// building at the to-location's point.
void TriggerBuildEntities(BYTE owner, LONG builderTypeIndex, const TriggerLocation& at, LONG buildingTypeIndex,
                          const TriggerLocation& to);
// The same for a linked building from the from-point to the to-point.
void TriggerBuildLinkedEntities(BYTE owner, LONG builderTypeIndex, const TriggerLocation& at,
                                LONG buildingTypeIndex, const TriggerLocation& from, const TriggerLocation& to);
// Every entity of the owner and type with attack data inside the location
// (everywhere for a whole map) attacks the unit with the weapon index.
void TriggerAttackUnitWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                                   const EntityId& target);
