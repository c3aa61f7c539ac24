// What the trigger actions change on the entities of an owner and a type at
// a place without giving them orders: level, invulnerability, attributes,
// colour, owner, type, items, weapons and the on-screen highlight; and the
// attribute readers of the trigger values. Each runs the selection loop of
// TriggerLocation.h; owner codes as in TriggerPlayers.h, type indexes of the
// global entity-type table (0 or 1: every unit and building).
#pragma once

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

struct SEntity;

// The unique id of the item type whose entity trigger makes its carrier
// invulnerable.
inline constexpr DWORD kTriggerInvulnerabilityItemId = 312450979;
// The experience one raise step adds.
inline constexpr float kTriggerExperienceStep = 50.0f;
// Highlight lengths with and without blinking.
inline constexpr LONG kTriggerHighlightBlinking = 20;
inline constexpr LONG kTriggerHighlightPlain = 3;

// Starts the on-screen highlight marker of an entity with a length; false
// when the entity has no marker. The visual side installs it (null: no
// entity has one).
using PFN_TRIGGERHIGHLIGHT = bool (*)(SEntity* entity, LONG length);
extern PFN_TRIGGERHIGHLIGHT g_pfnTriggerStartHighlight;

// Entity attribute indexes of the trigger lines.
enum ETriggerAttribute : LONG {
  kTrigAttrHp = 0,
  kTrigAttrMaxHp = 1,
  kTrigAttrMana = 2,
  kTrigAttrMaxMana = 3,
  kTrigAttrLevel = 7,
  kTrigAttrSurvivalHp = 8,
  kTrigAttrExperience = 9,
  kTrigAttrWeaponRange = 11,
  kTrigAttrSpeed = 12,
  kTrigAttrSightRange = 13,
};

// Reads the attribute of one entity in the trigger's unit; false when the
// index has no value or the entity lacks the data it needs.
bool ReadTriggerEntityAttribute(const SEntity* entity, LONG index, float* value);
// Writes the attribute of one entity as the set operation does (a level or
// experience is reached by raise steps, never lowered); false when nothing
// could be written. Hit points below 1 are not acted on here.
bool WriteTriggerEntityAttribute(SEntity* entity, LONG index, float value);
// Raise steps until the shown level (level index + 1) reaches level or the
// type's last level; answers the steps taken.
LONG RaiseTriggerEntityLevel(SEntity* entity, LONG level);
// Raise steps while the experience is below the amount and the level is
// below the last one.
LONG RaiseTriggerEntityExperience(SEntity* entity, float experience);
// The normal death of a trigger kill: death kind 3, flags 0x28, the entity
// as its own killer, no killing player.
void TriggerKillEntity(SEntity* entity);

void TriggerSetEntityLevel(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG level);
void TriggerSetInvulnerability(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG on);
// Operation 0 sets, 1 adds, 2 subtracts, 3 multiplies, 4 divides (by 0:
// nothing); others nothing. Hit points left below 1 kill.
void TriggerSetEntityAttribute(BYTE owner, LONG index, LONG typeIndex, const TriggerLocation& location,
                               LONG operation, float value);
// 1 when one selected entity's attribute relates to x as asked (0 at
// least, 1 exactly, 2 at most), else 0.
float TriggerGetEntityAttribute(BYTE owner, LONG index, LONG typeIndex, const TriggerLocation& location,
                                LONG relation, float x);
// The type attributes over every entity of the owner and type on the
// current map: reading gives the last one's value (0 when none).
float TriggerGetEntityTypeAttribute(BYTE owner, LONG index, LONG typeIndex);
void TriggerSetEntityTypeAttribute(BYTE owner, LONG index, LONG typeIndex, float value);
// -1 (any value whose low byte is 255) returns to the owner's colour.
void TriggerSetEntityColor(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG colour);
// Buildings first, then units; answers how many were handed over.
LONG TriggerChangeOwner(BYTE from, BYTE to, LONG typeIndex, const TriggerLocation& location, LONG defaultColour);
LONG TriggerMorphEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG targetTypeIndex);
void TriggerAddItem(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location);
void TriggerRemoveItem(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location);
void TriggerActivateWeapon(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG weaponIndex);
// Up to num (0: all) entities with a visual start their highlight; answers
// how many did. With the signal flag and at least one, the local player
// sees a minimap signal at the place (a whole map: the last match's
// centre).
LONG TriggerHighlightEntities(BYTE owner, LONG typeIndex, TriggerLocation location, LONG num, LONG signal,
                              LONG blinking);
// Selects its entities and changes nothing; answers how many it selected.
LONG TriggerPlayAnimOnEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location);
