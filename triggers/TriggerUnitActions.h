// The trigger actions and values that name one placed unit (or two) by the
// unique number the editor gave it, written "<number-name>" in the trigger
// text, and the unit operations only they use.
//
// A reference keeps the number as read and the id it was found under when
// the line was read. An element read back from a saved game, or copied into
// a running trigger, looks its references up again by number before it
// first acts. An id whose slot no longer holds that unit (it died, or its
// slot was reused) names no unit: the action does nothing and the value
// gives its negative answer.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/VariableValues.h"
#include "world/math/WorldIds.h"

struct SEntity;

struct TriggerUnitRef {
  LONG iNumber = 0;
  EntityId id;

  // Looks the unit up by its number (FindEntityByUniqueNumber).
  void Find();
};
// The saved form of a reference: the number, then the id's kind, slot and
// unique number, each a 32-bit word.
inline constexpr DWORD kTriggerUnitRefSize = 16;
void SerializeTriggerUnitRef(CXxxMemStream& stream, TriggerUnitRef& ref);

// ---- Unit operations.

// The from unit's garrison becomes a teleport to the to unit (its partner);
// the to unit's own link is left as it was. Nothing when either is gone or
// the from unit has no garrison.
void TriggerLinkTeleport(const EntityId& from, const EntityId& to);
// Both living units get the life-link item over the pair (the first one
// shares); nothing when either is gone or both are one unit.
void TriggerLinkUnits(const EntityId& unit, const EntityId& other);
// The unit's fading map lights (its model's light definitions that belong
// to its life) fade in from the present game time (on) or out, on the map
// it stands on (SetStaticLightsFading); nothing for a unit that is gone.
void TriggerUnitLight(const EntityId& unit, bool on);
// The unit joins the game's trap list unless it is there already.
void TriggerAddTrapUnit(const EntityId& unit);
// Every unit of the trap list gets a trap of the kind (1 boulder, 2 poison)
// linked to the unit: the unit's trap chain becomes one trap start of that
// mode over the listed units (SetTrap); then the list is emptied.
void TriggerSetTrapFromList(const EntityId& unit, LONG kind);
// The trap list of the running game (empty outside one).
const std::vector<EntityId>& GetTriggerTrapList();
// The named animation on the unit's visual from the game time (ms). The
// visual side installs the player; null: nothing plays.
using PFN_TRIGGERUNITANIMATION = void (*)(SEntity* unit, const char* name, DWORD gameTimeMs);
extern PFN_TRIGGERUNITANIMATION g_pfnTriggerPlayUnitAnimation;
void TriggerPlayUnitAnimation(const EntityId& unit, const char* name);
// On: the garrison takes its shell's capacity again; off: every occupant
// leaves and the capacity becomes 0.
void TriggerEnableGarrison(const EntityId& unit, bool on);
// The target becomes the target of the unit's primary weapon.
void TriggerTargetUnit(const EntityId& unit, const EntityId& target);
// A new entity of the type (index of the global table) made from the unit's
// place for the player of the code; 0xFE: for every slot in the game that
// plays as itself, 0xFB: for every such slot that takes part. Type index 0
// or 1 makes nothing. Answers how many were made.
LONG TriggerCreateUnit(const EntityId& unit, BYTE code, LONG typeIndex);
// The living entities other than the unit, of the owner (every owner for
// 0xFE and 0xFB) and type, not garrisoned, whose outline distance to the
// unit is at most the range; 0 for a unit that is gone.
LONG TriggerCountNearUnit(const EntityId& unit, BYTE code, LONG typeIndex, float range);

// Sizes of the name fields.
inline constexpr int kTriggerUnitEffectNameSize = 128;
inline constexpr int kTriggerUnitLongNameSize = 256;

// ---- Actions. Every one keeps two references, four numbers and, for
// 111, 131 and 156, a name; its record is the base record, the two
// references, the four numbers and the name's characters.
//   53 "to" player "Type:" kind "from" <unit>: a minimap signal at the unit
//   108, 109 "from:" <unit> "to:" <unit>: a teleport both ways, one way
//   111 name "Type:" <unit>: nothing
//   128 "Type:" <unit>: to the trap list
//   129, 130 "Type:" <unit>: boulder and poison traps from the list
//   131 "Type:" <unit> "AnimationName:" "name"
//   132 "Type:" <unit> "Color:" colour (signed)
//   133 "Type:" <unit> on: the garrison switched
//   134 "Type:" <unit> "WeaponId:" number: the weapon switched on
//   143 "Type:" <unit> "to:" owner
//   146 <unit> "Type:" type id "amount:" n: n production orders
//   147 "Unit1:" <unit> "Unit2:" <unit>: the two share a life link
//   148 "Unit1:" <unit> "Unit2:" <unit> "WeaponId:" w: the second becomes
//       the first's target
//   149, 150 "Type:" <unit> "Item:" item id: an item given, taken
//   151 "Obj:" <unit> on: the unit's activation time set (on) or cleared
//   152 "Type:" <unit> "to:" type id: a morph
//   153 "Type:" <unit> value: nothing
//   154 "Owner:" o "Type:" type id "on" <unit> "pos": a new unit there
//   155 "Owner:" o "Type:" <unit> on: the unit's sight shared
//   156 "ID:" "name" "Type:" <unit>: nothing
//   158 "Type:" <unit> on: the map lights that belong to the unit fade in or out
template <LONG Id>
class TrigActionUnit : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  static constexpr int kNameSize =
      Id == 111 ? kTriggerUnitEffectNameSize : (Id == 131 || Id == 156) ? kTriggerUnitLongNameSize : 0;

  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + 2 * kTriggerUnitRefSize + 16 + kNameSize; }
  void SerializeFields(CXxxMemStream& stream) override;

  TriggerUnitRef m_Unit;
  TriggerUnitRef m_Other;
  LONG m_aiValues[4] = {};
  char m_szName[kTriggerUnitLongNameSize] = {};
};

// ---- Values. Each keeps two references, four numbers, a float and, for
// 19, 214 and 215, a name.
//   19 name: 0 during the first 50 ms of game time, else 1 when the named
//      in-game animation has finished
//   135 "Type:" <unit> "Item:" item id: carries the item
//   137 "Obj:" <unit> "Owner:" o "Type:" type id "Radius:" r: how many near
//   138 "Type:" <unit> kind: the attribute, read and written
//   139 "Type:" <unit>: dead (also when gone)
//   140 "Type:" <unit>: built
//   141 "in:" <host> "is" "Type:" <unit>: garrisoned in the host
//   214 "QuestName:" "name" "is" status; 215 "ObjectiveName:" ... status
//   227: a transmission is in progress: always 0
// The unit tests (135, 137, 139 to 141) answer the test when read; an
// assignment only stores it. 19, 214 and 215 ignore assignments.
template <LONG Id>
class TrigValueUnit : public TriggerOwnValue<Id, 2 * kTriggerUnitRefSize + 16 + 4 +
                                                     (Id == 19 ? kTriggerUnitEffectNameSize
                                                      : (Id == 214 || Id == 215) ? kTriggerUnitLongNameSize
                                                                                 : 0)> {
 public:
  static constexpr int kNameSize =
      Id == 19 ? kTriggerUnitEffectNameSize : (Id == 214 || Id == 215) ? kTriggerUnitLongNameSize : 0;

  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float x) override;
  float Evaluate() override;
  float Compute(float x) override;

  TriggerUnitRef m_Unit;
  TriggerUnitRef m_Other;
  LONG m_aiValues[4] = {};
  float m_fValue = 0.0f;
  char m_szName[kTriggerUnitLongNameSize] = {};

 private:
  void FindAgainIfRestored();
};

// Game time below which the in-game animation value reads 0.
inline constexpr DWORD kTriggerAnimationSettleMs = 50;

using TrigActionSendMinimapSignalUnit = TrigActionUnit<53>;
using TrigActionSet2WayTeleport = TrigActionUnit<108>;
using TrigActionSet1WayTeleport = TrigActionUnit<109>;
using TrigActionPlayEffectOnEntities = TrigActionUnit<111>;
using TrigActionAddTrapEntity = TrigActionUnit<128>;
using TrigActionCreateBoulderTrap = TrigActionUnit<129>;
using TrigActionCreatePoisonTrap = TrigActionUnit<130>;
using TrigActionForceUnitPlayAnimation = TrigActionUnit<131>;
using TrigActionSetUnitColor = TrigActionUnit<132>;
using TrigActionEnableGarrison = TrigActionUnit<133>;
using TrigActionActivateWeapon = TrigActionUnit<134>;
using TrigActionChangeUnitOwner = TrigActionUnit<143>;
using TrigActionProduceEntity = TrigActionUnit<146>;
using TrigActionLinkEntity = TrigActionUnit<147>;
using TrigActionLinkEntity2 = TrigActionUnit<148>;
using TrigActionAddItemToUnit = TrigActionUnit<149>;
using TrigActionRemoveItemFromUnit = TrigActionUnit<150>;
using TrigActionActivateUnit = TrigActionUnit<151>;
using TrigActionUnitMorph = TrigActionUnit<152>;
using TrigActionGate = TrigActionUnit<153>;
using TrigActionCreateUnit = TrigActionUnit<154>;
using TrigActionVisionToEntity = TrigActionUnit<155>;
using TrigActionSaveUnit = TrigActionUnit<156>;
using TrigActionEntityLight = TrigActionUnit<158>;

using TrigValueInGameAnimIsFinished = TrigValueUnit<19>;
using TrigValueIsItemOnEntity = TrigValueUnit<135>;
using TrigValueNumEntityNear = TrigValueUnit<137>;
using TrigValueUnitAttribute = TrigValueUnit<138>;
using TrigValueUnitIsDead = TrigValueUnit<139>;
using TrigValueUnitIsBuiltUp = TrigValueUnit<140>;
using TrigValueUnitIsGarrisoned = TrigValueUnit<141>;
using TrigValueQuestStatus = TrigValueUnit<214>;
using TrigValueObjectiveStatus = TrigValueUnit<215>;
using TrigValueTransmissionIsInProgress = TrigValueUnit<227>;
