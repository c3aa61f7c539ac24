/*
 * Carries out the trigger lines that act on a placed unit or ask about one. Parsing reads the unit
 * numbers and finds their ids; Execute, Compute and Assign pass those ids to the unit operations,
 * and the ones defined here resolve them anew on each call and stop when a needed unit is gone. A
 * set m_bRestored makes the next use repeat the lookup by number. The slots of m_aiValues mean
 * different things for different ids, so the parsing and the use of an id must agree. Trap lines
 * depend on order, as units gather in one shared list until a trap takes them.
 */
#include "triggers/TriggerUnitActions.h"

#include <algorithm>
#include <cstring>

#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/forms/Digging.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/ParamCursor.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/shapes/EntityDistance.h"

void TriggerUnitRef::Find() { id = FindEntityByUniqueNumber(iNumber); }

// Works in both directions: the id's parts are copied into 32-bit locals, passed through the
// stream and copied back. When saving, the copy back changes nothing.
void SerializeTriggerUnitRef(CXxxMemStream& stream, TriggerUnitRef& ref) {
  LONG kind = ref.id.kind;
  LONG slot = ref.id.wId;
  LONG unique = static_cast<LONG>(ref.id.uqId);
  // Four words of 4 bytes make up kTriggerUnitRefSize; the order is part of the saved form.
  for (LONG* field : {&ref.iNumber, &kind, &slot, &unique}) SerializeTriggerLong(stream, *field);
  // The casts undo the widening above. A kind of -1 travels as -1 and comes back as -1, and a slot
  // of 0xFFFF travels as 65535 and comes back whole.
  ref.id.kind = static_cast<signed char>(kind);
  ref.id.wId = static_cast<WORD>(slot);
  ref.id.uqId = static_cast<DWORD>(unique);
}

// ---- Unit operations.

namespace {

// Stands in when no scenario triggers exist, so that the trap functions always have a list to work
// on.
std::vector<EntityId> g_TrapListOutsideGame;

// Gives the list itself, not a copy, so adding and clearing through it change the shared state.
// The choice is made on each call, because the scenario triggers may come or go between calls.
std::vector<EntityId>& TrapList() {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->m_TrapList : g_TrapListOutsideGame;
}

}  // namespace

void TriggerLinkUnits(const EntityId& unit, const EntityId& other) {
  SEntity* first = ResolveTriggerUnit(unit);
  SEntity* second = ResolveTriggerUnit(other);
  // Two different ids can be compared only after resolving; a unit is not linked with itself.
  if (first == nullptr || second == nullptr || first == second) return;
  CEntityList pair;
  // The order counts: the first unit added is the one that shares.
  pair.AddEntity(first);
  pair.AddEntity(second);
  LinkEntities(&pair);
}

void TriggerUnitLight(const EntityId& unit, bool on) {
  const SMapChainOwner* maps = GetTriggerMaps();
  // The unit is resolved just to see that it still exists; the lights are then found by its id,
  // starting from the first map.
  if (maps == nullptr || ResolveTriggerUnit(unit) == nullptr) return;
  SetStaticLightsFading(maps->pFirstMap, unit, on, GetTriggerGameTimeMs());
}

void TriggerLinkTeleport(const EntityId& from, const EntityId& to) {
  SEntity* host = ResolveTriggerUnit(from);
  SEntity* target = ResolveTriggerUnit(to);
  if (host == nullptr || target == nullptr || g_pCAOnGarrison == nullptr) return;
  GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(host);
  if (part == nullptr) return;
  // Linking a partner also points the partner back; a teleport one way
  // keeps the target's own link.
  GarrisonHostPart* targetPart = g_pCAOnGarrison->GetHostPart(target);
  // Saved before LinkPartner, which overwrites it. A target without a garrison part has no link to
  // keep, and the restore below is skipped for it.
  const EntityId targetLink = targetPart != nullptr ? targetPart->m_eidPartner : EntityId{};
  g_pCAOnGarrison->LinkPartner(host, target->Id, 0);
  if (targetPart != nullptr) targetPart->m_eidPartner = targetLink;
}

void TriggerAddTrapUnit(const EntityId& unit) {
  if (ResolveTriggerUnit(unit) == nullptr) return;
  std::vector<EntityId>& list = TrapList();
  // Compared by entity identity, so naming the same unit in several trigger lines lists it once.
  const bool known =
      std::any_of(list.begin(), list.end(), [&unit](const EntityId& id) { return id.SameEntity(unit); });
  if (!known) list.push_back(unit);
}

void TriggerSetTrapFromList(const EntityId& unit, LONG kind) {
  SEntity* holder = ResolveTriggerUnit(unit);
  // Returning here leaves the list as it is, so the units gathered so far go to the next trap
  // whose holder still exists.
  if (holder == nullptr) return;
  CEntityList entities;
  // The ids go in as they were listed, without a check that each unit still lives.
  for (const EntityId& id : TrapList()) entities.AddId(id);
  SetTrap(holder, &entities, static_cast<DWORD>(kind));
  // Emptied only after SetTrap has had the units, so the next trap starts from a new group.
  TrapList().clear();
}

const std::vector<EntityId>& GetTriggerTrapList() { return TrapList(); }

PFN_TRIGGERUNITANIMATION g_pfnTriggerPlayUnitAnimation = nullptr;

void TriggerPlayUnitAnimation(const EntityId& unit, const char* name) {
  SEntity* entity = ResolveTriggerUnit(unit);
  // Without an installed player the call does nothing. A null name is replaced, so the player is
  // given a valid string pointer.
  if (entity != nullptr && g_pfnTriggerPlayUnitAnimation != nullptr)
    g_pfnTriggerPlayUnitAnimation(entity, name != nullptr ? name : "", GetTriggerGameTimeMs());
}

void TriggerEnableGarrison(const EntityId& unit, bool on) {
  SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr || g_pCAOnGarrison == nullptr) return;
  if (on) {
    g_pCAOnGarrison->ResetCapacity(entity);
    return;
  }
  // The occupants leave before the capacity drops to 0, so nobody remains in a garrison that can
  // hold no one.
  g_pCAOnGarrison->EjectEveryone(entity);
  g_pCAOnGarrison->SetCapacity(entity, 0);
}

void TriggerTargetUnit(const EntityId& unit, const EntityId& target) {
  SEntity* entity = ResolveTriggerUnit(unit);
  SEntity* other = ResolveTriggerUnit(target);
  // One null test below covers three cases: the unit is gone, the target is gone, or the unit has
  // no primary weapon.
  CWeapon* weapon = entity != nullptr && other != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
  if (weapon == nullptr) return;
  // The weapon's link takes a Complexid, so the target entity is wrapped in one first.
  Complexid aim;
  aim.AssignEntity(other);
  weapon->m_Link.SetLinkTarget(aim);
}

LONG TriggerCreateUnit(const EntityId& unit, BYTE code, LONG typeIndex) {
  SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr || g_pEntityManager == nullptr || typeIndex <= 1 ||
      GetEntityType(static_cast<int>(typeIndex)) == nullptr)
    return 0;
  // Makes one entity at the unit's place and answers 1 or 0, so that the loop below can add the
  // answers up. worldPos points into the living unit rather than at a copy.
  auto makeFor = [&](BYTE player) {
    SEntityCreateParams params;
    params.createKind = 1;
    params.pos = entity->mpPos;
    params.typeIndex = static_cast<DWORD>(typeIndex);
    params.owner = player;
    params.worldPos = &entity->fpPos;
    return g_pEntityManager->CreateEntityFromParams(params) != nullptr ? 1 : 0;
  };
  if (IsTriggerEveryPlayer(code)) {
    LONG made = 0;
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
      // The two codes for many players differ here: kTriggerPlayerAll asks whether the slot is in
      // the game, the other whether it is active.
      const bool takesPart = code == kTriggerPlayerAll ? TriggerPlayerExists(slot) : TriggerPlayerActive(slot);
      // A slot that resolves to another player is skipped. If slot 3 resolves to 5, slot 3 makes
      // nothing and player 5 gets its entity in its own turn, so nobody gets two.
      if (takesPart && ResolveTriggerOwner(static_cast<BYTE>(slot)) == slot) made += makeFor(static_cast<BYTE>(slot));
    }
    return made;
  }
  const BYTE player = ResolveTriggerOwner(code);
  // The range test comes first, so the slot test is not given a number outside the records.
  if (player >= kTriggerRecordSlots || !TriggerPlayerExists(player)) return 0;
  return makeFor(player);
}

LONG TriggerCountNearUnit(const EntityId& unit, BYTE code, LONG typeIndex, float range) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr) return 0;
  STriggerSelection selection;
  selection.ucOwner = code;
  selection.iTypeIndex = typeIndex;
  TriggerLocation everywhere;
  // The location carries just the unit's map position; the range is applied in the callback.
  everywhere.mpPos = entity->mpPos;
  return ForEachEntityInLocation(selection, everywhere, [entity, range](SEntity* other) {
    // The unit itself would match at distance 0, so it is taken out by hand. Both cheap tests run
    // before the outline distance is worked out.
    if (other == entity || IsGarrisonedEntity(other)) return false;
    // The limit is included: with a range of 5, an entity at a distance of exactly 5 counts.
    return EntityOutlineDistance(entity, other, false) <= range;
  });
}

// ---- Actions.

namespace {

// Keeps the low byte as the owner code: 254 gives 0xFE, and -5 gives 0xFB.
BYTE UnitLineCode(LONG value) { return static_cast<BYTE>(value & 0xFF); }
LONG UnitLineTypeIndex(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }

}  // namespace

template <LONG Id>
void TrigActionUnit<Id>::ParseParams(ParamCursor& cursor) {
  // For the lines that name an entity type or item, v[0] is its id as read, v[1] its index and
  // v[2] an amount or an owner. Other lines fill the slots in their own way, as 53 does with the
  // player in v[0] and the signal's kind in v[1].
  LONG* v = m_aiValues;
  if constexpr (Id == 53) {
    cursor.Expect("to").ReadInt(v[0]).Expect("Type:").ReadInt(v[1]).Expect("from").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 108 || Id == 109) {
    cursor.Expect("from:").ReadUnitRef(m_Unit.iNumber).Expect("to:").ReadUnitRef(m_Other.iNumber);
  } else if constexpr (Id == 111) {
    cursor.ReadWord(m_szName, kNameSize).Expect("Type:").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 131) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("AnimationName:").ReadQuoted(m_szName, kNameSize);
  } else if constexpr (Id == 132) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("Color:").ReadIntSigned(v[0]);
  } else if constexpr (Id == 134) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("WeaponId:").ReadInt(v[0]);
  } else if constexpr (Id == 143 || Id == 152) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("to:").ReadInt(v[0]);
  } else if constexpr (Id == 146) {
    cursor.ReadUnitRef(m_Unit.iNumber).Expect("Type:").ReadInt(v[0]).Expect("amount:").ReadInt(v[2]);
  } else if constexpr (Id == 147 || Id == 148) {
    cursor.Expect("Unit1:").ReadUnitRef(m_Unit.iNumber).Expect("Unit2:").ReadUnitRef(m_Other.iNumber);
    if constexpr (Id == 148) cursor.Expect("WeaponId:").ReadInt(v[0]);
  } else if constexpr (Id == 149 || Id == 150) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("Item:").ReadInt(v[0]);
  } else if constexpr (Id == 151) {
    cursor.Expect("Obj:").ReadUnitRef(m_Unit.iNumber).ReadInt(v[0]);
  } else if constexpr (Id == 154) {
    // The owner is read first but stored in v[2], because v[0] and v[1] are needed for the type id
    // and its index.
    cursor.Expect("Owner:").ReadInt(v[2]).Expect("Type:").ReadInt(v[0]).Expect("on").ReadUnitRef(m_Unit.iNumber);
    cursor.Expect("pos");
  } else if constexpr (Id == 155) {
    cursor.Expect("Owner:").ReadInt(v[0]).Expect("Type:").ReadUnitRef(m_Unit.iNumber).ReadInt(v[1]);
  } else if constexpr (Id == 156) {
    cursor.Expect("ID:").ReadQuoted(m_szName, kNameSize).Expect("Type:").ReadUnitRef(m_Unit.iNumber);
  } else {
    // 128, 129, 130, 133, 153, 158: the unit, then one number where there
    // is one.
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber);
    if constexpr (Id == 133 || Id == 153 || Id == 158) cursor.ReadInt(v[0]);
  }
  // A type id also keeps its index.
  if constexpr (Id == 146 || Id == 149 || Id == 150 || Id == 152 || Id == 154) v[1] = UnitLineTypeIndex(v[0]);
  // Both lookups run whatever the id. Lines with one unit leave the second number at 0, and their
  // Execute branch does not use m_Other.
  m_Unit.Find();
  m_Other.Find();
}

template <LONG Id>
void TrigActionUnit<Id>::Execute() {
  // The flag is cleared after one new lookup, so later runs use the ids found here, even if a unit
  // was not found.
  if (m_bRestored != 0) {
    m_Unit.Find();
    m_Other.Find();
    m_bRestored = 0;
  }
  const EntityId& unit = m_Unit.id;
  const LONG* v = m_aiValues;
  if constexpr (Id == 53) TriggerSendMinimapSignalUnit(UnitLineCode(v[0]), v[1], unit);
  if constexpr (Id == 108) {
    // Both ends must be there before either link is made.
    if (ResolveTriggerUnit(unit) != nullptr && ResolveTriggerUnit(m_Other.id) != nullptr) {
      // With units A and B, the first call points A at B and puts B's old link back. The second
      // points B at A, and then restores A's link as saved, which is B by now, so both ends stay
      // joined.
      TriggerLinkTeleport(unit, m_Other.id);
      TriggerLinkTeleport(m_Other.id, unit);
    }
  }
  if constexpr (Id == 109) TriggerLinkTeleport(unit, m_Other.id);
  if constexpr (Id == 128) TriggerAddTrapUnit(unit);
  // 129 and 130 use up the same list and differ only in the kind. Whichever runs first takes the
  // units.
  if constexpr (Id == 129) TriggerSetTrapFromList(unit, 1);
  if constexpr (Id == 130) TriggerSetTrapFromList(unit, 2);
  if constexpr (Id == 131) TriggerPlayUnitAnimation(unit, m_szName);
  if constexpr (Id == 132) TriggerSetUnitColor(unit, v[0]);
  if constexpr (Id == 133) TriggerEnableGarrison(unit, v[0] != 0);
  if constexpr (Id == 134) TriggerActivateUnitWeapon(unit, v[0]);
  if constexpr (Id == 143) TriggerChangeUnitOwner(unit, UnitLineCode(v[0]));
  // The index is passed, not the id: v[1] was worked out from v[0] while parsing.
  if constexpr (Id == 146) TriggerUnitProduce(unit, v[1], v[2]);
  if constexpr (Id == 147) TriggerLinkUnits(unit, m_Other.id);
  if constexpr (Id == 148) TriggerTargetUnit(unit, m_Other.id);
  if constexpr (Id == 149) TriggerAddItemToUnit(unit, v[1]);
  if constexpr (Id == 150) TriggerRemoveItemFromUnit(unit, v[1]);
  if constexpr (Id == 151) TriggerActivateUnit(unit, v[0] != 0);
  if constexpr (Id == 152) TriggerMorphUnit(unit, v[1]);
  if constexpr (Id == 154) TriggerCreateUnit(unit, UnitLineCode(v[2]), v[1]);
  if constexpr (Id == 155) TriggerShareUnitVision(unit, UnitLineCode(v[0]));
  if constexpr (Id == 158) TriggerUnitLight(unit, v[0] != 0);
  // 111, 153 and 156 change nothing (see the header).
}

template <LONG Id>
const char* TrigActionUnit<Id>::GetName() const {
  // Id is a constant in each instantiation. The default stands for 158, the one instantiated id
  // without its own case.
  switch (Id) {
    case 53: return "SendMinimapSignalUnit";
    case 108: return "Set2WayTeleport";
    case 109: return "Set1WayTeleport";
    case 111: return "PlayEffectOnEntities";
    case 128: return "AddTrapEntity";
    case 129: return "CreateBoulderTrap";
    case 130: return "CreatePoisonTrap";
    case 131: return "ForceUnitPlayAnimation";
    case 132: return "SetUnitColor";
    case 133: return "EnableGarrison";
    case 134: return "ActivateWeapon";
    case 143: return "ChangeUnitOwner";
    case 146: return "ProduceEntity";
    case 147: return "LinkEntity";
    case 148: return "LinkEntity2";
    case 149: return "AddItemToUnit";
    case 150: return "RemoveItemFromUnit";
    case 151: return "ActivateUnit";
    case 152: return "UnitMorph";
    case 153: return "Gate";
    case 154: return "CreateUnit";
    case 155: return "VisionToEntity";
    case 156: return "SaveUnit";
    default: return "EntityLight";
  }
}

template <LONG Id>
void TrigActionUnit<Id>::SerializeFields(CXxxMemStream& stream) {
  // The order and sizes must match GetSize: after the base record come two references of 16 bytes,
  // four numbers of 4 and the name. That is 48 bytes for 53, 176 for 111 and 304 for 131.
  ActionLine::SerializeFields(stream);
  SerializeTriggerUnitRef(stream, m_Unit);
  SerializeTriggerUnitRef(stream, m_Other);
  for (LONG& value : m_aiValues) SerializeTriggerLong(stream, value);
  // The buffer holds 256 characters for each id, but just the first kNameSize are saved; ids
  // without a name write none.
  if constexpr (kNameSize > 0) SerializeTriggerChars(stream, m_szName, kNameSize);
}

// The templates are defined in this source file, so an id can be linked from elsewhere only if it
// is listed here.
template class TrigActionUnit<53>;
template class TrigActionUnit<108>;
template class TrigActionUnit<109>;
template class TrigActionUnit<111>;
template class TrigActionUnit<128>;
template class TrigActionUnit<129>;
template class TrigActionUnit<130>;
template class TrigActionUnit<131>;
template class TrigActionUnit<132>;
template class TrigActionUnit<133>;
template class TrigActionUnit<134>;
template class TrigActionUnit<143>;
template class TrigActionUnit<146>;
template class TrigActionUnit<147>;
template class TrigActionUnit<148>;
template class TrigActionUnit<149>;
template class TrigActionUnit<150>;
template class TrigActionUnit<151>;
template class TrigActionUnit<152>;
template class TrigActionUnit<153>;
template class TrigActionUnit<154>;
template class TrigActionUnit<155>;
template class TrigActionUnit<156>;
template class TrigActionUnit<158>;

// ---- Values.

template <LONG Id>
void TrigValueUnit<Id>::ParseParams(ParamCursor& cursor) {
  // The slots follow the actions' habit where a type or item is named: id in v[0], index in v[1],
  // and for 137 the owner in v[2]. For 138, 214 and 215, v[0] holds the plain number that is
  // passed on.
  LONG* v = m_aiValues;
  if constexpr (Id == 19) {
    cursor.ReadWord(m_szName, kNameSize);
  } else if constexpr (Id == 135) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).Expect("Item:").ReadInt(v[0]);
    v[1] = UnitLineTypeIndex(v[0]);
  } else if constexpr (Id == 137) {
    cursor.Expect("Obj:").ReadUnitRef(m_Unit.iNumber).Expect("Owner:").ReadInt(v[2]);
    cursor.Expect("Type:").ReadInt(v[0]).Expect("Radius:").ReadFloat(m_fValue);
    v[1] = UnitLineTypeIndex(v[0]);
  } else if constexpr (Id == 138) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber).ReadInt(v[0]);
  } else if constexpr (Id == 139 || Id == 140) {
    cursor.Expect("Type:").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 141) {
    // The host comes first in the text but goes to m_Other, so that m_Unit is the unit being
    // tested, as in the other values.
    cursor.Expect("in:").ReadUnitRef(m_Other.iNumber).Expect("is").Expect("Type:").ReadUnitRef(m_Unit.iNumber);
  } else if constexpr (Id == 214) {
    cursor.Expect("QuestName:").ReadQuoted(m_szName, kNameSize).Expect("is").ReadInt(v[0]);
  } else if constexpr (Id == 215) {
    cursor.Expect("ObjectiveName:").ReadQuoted(m_szName, kNameSize).Expect("is").ReadInt(v[0]);
  }
  m_Unit.Find();
  m_Other.Find();
}

template <LONG Id>
void TrigValueUnit<Id>::FindAgainIfRestored() {
  // The this-> is required: the base class depends on Id, so a bare m_bRestored would not be found
  // there.
  if (this->m_bRestored == 0) return;
  m_Unit.Find();
  m_Other.Find();
  this->m_bRestored = 0;
}

template <LONG Id>
float TrigValueUnit<Id>::Compute(float) {
  // Must come before the ids are used, as they may be out of date in an element that was just
  // restored.
  FindAgainIfRestored();
  const EntityId& unit = m_Unit.id;
  const LONG* v = m_aiValues;
  auto truth = [](bool b) { return b ? 1.0f : 0.0f; };
  if constexpr (Id == 19) {
    // At 49 ms the answer is 0 without asking; from 50 ms on the animation's real state counts.
    if (GetTriggerGameTimeMs() < kTriggerAnimationSettleMs) return 0.0f;
    return truth(TriggerIsIngameAnimationFinished(m_szName));
  }
  if constexpr (Id == 135) return truth(TriggerIsItemOnUnit(unit, v[1]));
  // The one unit test here that answers with a count; the others give 1 or 0.
  if constexpr (Id == 137)
    return static_cast<float>(TriggerCountNearUnit(unit, UnitLineCode(v[2]), v[1], m_fValue));
  if constexpr (Id == 138) return TriggerGetUnitAttribute(unit, v[0]);
  if constexpr (Id == 139) return truth(TriggerIsUnitDead(unit));
  if constexpr (Id == 140) return truth(TriggerIsUnitBuilt(unit));
  if constexpr (Id == 141) return truth(TriggerIsUnitGarrisoned(unit, m_Other.id));
  if constexpr (Id == 214) return truth(TriggerQuestStatus(m_szName, v[0]) != 0);
  if constexpr (Id == 215) return truth(TriggerObjectiveStatus(m_szName, v[0]) != 0);
  // Reached by 227, which has no branch above and so reads as 0.
  return 0.0f;
}

template <LONG Id>
void TrigValueUnit<Id>::Assign(float x) {
  // These values describe something that goes on outside the element, so an assignment is dropped
  // and not even stored.
  if constexpr (Id == 19 || Id == 214 || Id == 215) return;
  if constexpr (Id == 138) {
    FindAgainIfRestored();
    // The unit is changed only while trigger writes are allowed; otherwise the assignment has no
    // effect.
    if (TriggerWriteAllowed()) TriggerSetUnitAttribute(m_Unit.id, m_aiValues[0], x);
    return;
  }
  ValueLine::Assign(x);
}

template <LONG Id>
float TrigValueUnit<Id>::Evaluate() {
  // Works the value out anew on each read, so a number stored by Assign does not show up here.
  return Compute(0.0f);
}

template <LONG Id>
const char* TrigValueUnit<Id>::GetName() const {
  // The default stands for 227, the one instantiated value without its own case.
  switch (Id) {
    case 19: return "InGameAnimIsFinished";
    case 135: return "IsItemOnEntity";
    case 137: return "NumEntityNear";
    case 138: return "UnitAttribute";
    case 139: return "UnitIsDead";
    case 140: return "UnitIsBuiltUp";
    case 141: return "UnitIsGarrisoned";
    case 214: return "QuestStatus";
    case 215: return "ObjectiveStatus";
    default: return "TransmissionIsInProgress";
  }
}

template <LONG Id>
void TrigValueUnit<Id>::SerializeFields(CXxxMemStream& stream) {
  // The order must agree with the size given to TriggerOwnValue: 32 bytes of references, 16 of
  // numbers and 4 for the float make 52, then the name. That gives 180 for 19 and 308 for 214 and
  // 215.
  ValueLine::SerializeFields(stream);
  SerializeTriggerUnitRef(stream, m_Unit);
  SerializeTriggerUnitRef(stream, m_Other);
  for (LONG& value : m_aiValues) SerializeTriggerLong(stream, value);
  SerializeTriggerFloat(stream, m_fValue);
  if constexpr (kNameSize > 0) SerializeTriggerChars(stream, m_szName, kNameSize);
}

// As with the actions, a value id exists for other sources only when it is listed here.
template class TrigValueUnit<19>;
template class TrigValueUnit<135>;
template class TrigValueUnit<137>;
template class TrigValueUnit<138>;
template class TrigValueUnit<139>;
template class TrigValueUnit<140>;
template class TrigValueUnit<141>;
template class TrigValueUnit<214>;
template class TrigValueUnit<215>;
template class TrigValueUnit<227>;
