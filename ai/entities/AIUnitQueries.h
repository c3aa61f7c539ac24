// The small questions the tactics ask of a unit through its element, its
// entity type or its record: its primary weapon (what it hits, how far,
// how hard), how it moves, where it stands, how large and how costly it is.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE;
class CGridShape;
struct SAIEntity;
struct SDamageResistance;
struct SEntity;
struct SEntityType;
struct SWorld;
struct WeaponShell;

// The weapon's media byte: bit 0 hits ground units, bit 1 air units.
inline constexpr BYTE kAIHitsGround = 0x1;
inline constexpr BYTE kAIHitsAir = 0x2;
// What GetTargetKinds answers.
inline constexpr BYTE kAITargetsBoth = 0;
inline constexpr BYTE kAITargetsGround = 1;
inline constexpr BYTE kAITargetsAir = 2;
inline constexpr BYTE kAITargetsNone = 255;
// The most GetHalfRangeCapped answers.
inline constexpr float kAIHalfRangeCap = 13.0f;
// The damage kinds of the game data (the AI numbers them the same way).
inline constexpr LONG kAIDamageKindCount = 12;

// The AI's damage kind of a game damage kind: the same number for 0 to 11,
// -1 for any other.
LONG AIMapDamageKind(LONG kind);

// ---- Entity types.
// The first weapon of the type's attack data; null without.
const WeaponShell* AITypePrimaryWeapon(const SEntityType* type);
bool TypeHasWeapon(const SEntityType* type);
// 0 both, 1 ground only, 2 air only, 255 neither (or no weapon).
BYTE TypeTargetKinds(const SEntityType* type);
// What a fresh weapon of the type's primary weapon shell deals: its damage
// kind (raw, or mapped; -1 without), its average hit and damage per second
// (0 without).
LONG TypeDamageKind(const SEntityType* type, bool raw);
float TypeWeaponValueA(const SEntityType* type);
float TypeWeaponValueB(const SEntityType* type);
// The average hit summed over every weapon of the type's attack data.
float TypeDamageSum(const SEntityType* type);
// The type's two armour values against a damage kind (mapped): the
// armour and the hit percentage of its damage resistance entry; 0 without
// resistances or for a kind outside them.
float TypeArmourA(const SEntityType* type, LONG kind);
float TypeArmourB(const SEntityType* type, LONG kind);

// ---- Elements (the unit's entity and its type).
const WeaponShell* AIPrimaryWeapon(const CAIE* element);
// The primary weapon hits something: its damage values are there.
bool HasDamage(const CAIE* element);
// The primary weapon's average hit damage and damage per second; 0 without.
float GetWeaponValueA(const CAIE* element);
float GetWeaponValueB(const CAIE* element);
// The primary weapon's damage kind, raw or mapped; -1 without.
LONG GetDamageKind(const CAIE* element, bool raw = true);
BYTE GetTargetKinds(const CAIE* element);
bool CanHitAir(const CAIE* element);
bool CanHitGround(const CAIE* element);
// The primary weapon's range; 0 without attack data.
float GetWeaponRange(const CAIE* element);
// min(range / 2, 13).
float GetHalfRangeCapped(const CAIE* element);
// 2 for a flying unit (an air type), 1 otherwise.
BYTE GetMoveClass(const CAIE* element);
MapPos GetMapPos(const CAIE* element);
// The unit's type's armour values against a damage kind (TypeArmourA/B).
float GetArmourA(const CAIE* element, LONG kind);
float GetArmourB(const CAIE* element, LONG kind);

// ---- Records.
const SEntityType* GetType(const SAIEntity* record);
// The radius of the unit's footprint; 0.5 without one.
float GetRadius(const SAIEntity* record);
// The unit's absolute cell and half cell (x, y and level).
CellPos GetCell(const SAIEntity* record);
CellPos GetHalfCell(const SAIEntity* record);
CGridShape* GetFootprintShape(const SAIEntity* record);
// The footprint shape of the movement class the unit's type walks with;
// null without a unit, the class or the shape table.
CGridShape* GetMoveShape(const SAIEntity* record);
// The type's second footprint: the shape of its world footprint (OnWorld
// data), where GetFootprintShape takes the square base first; null
// without one.
CGridShape* GetGridShape2(const SAIEntity* record);
float GetHitPoints(const SAIEntity* record);
bool IsDead(const SAIEntity* record);
// The sum of the four resource amounts of the type's cost (its produce
// data's, else its build data's); 0 without.
DWORD GetValue(const SAIEntity* record);
// The two records' types have the same type id.
bool IsOfType(const SAIEntity* record, const SAIEntity* other);
// The centre of the footprint: the cell plus half the footprint's size.
MapPos GetCentre(const SAIEntity* record);
// The world the unit stands on; null.
SWorld* GetWorld(const SAIEntity* record);
// The type's damage resistance entries (one per damage kind); null when it
// has none.
const SDamageResistance* GetArmourTable(const SAIEntity* record);
// The armour of that entry of the table (the kind mapped); 0 without.
float GetArmour(const SAIEntity* record, LONG kind);
// The unit is the entity the game designates (the interface's selected
// entity, while its slot still holds it); with none designated: the record
// has no entity.
bool IsGlobalSubject(const SAIEntity* record);
