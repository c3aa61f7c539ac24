/*
 * Reads and changes the state of entities chosen by owner, type and place: attributes, level,
 * owner, type, items, weapons, colour and highlighting. The public functions fill an
 * STriggerSelection and let ForEachEntityInLocation visit the matches; the callback answers true
 * for an entity that counts. Attribute changes read the present value, apply the operation and
 * write the result back, so an entity without the needed part is skipped at the read. Type
 * attributes take another path, since some of them live in type data shared by all entities of the
 * type. Owner changes and morphs can replace an entity by a new object, so they remember the
 * results to avoid handling them twice. The controllers are globals that may be null, and they are
 * tested before use.
 */
#include "triggers/TriggerEntityState.h"

#include <algorithm>
#include <set>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerTypeAttributes.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

// While this is null, TriggerHighlightEntities highlights nothing, answers 0 and sends no minimap
// signal.
constinit PFN_TRIGGERHIGHLIGHT g_pfnTriggerStartHighlight = nullptr;

namespace {

// A raise that the level table cannot end (a broken table) stops here.
constexpr LONG kMaxRaiseSteps = 100000;
// Kill flags of a trigger kill.
constexpr DWORD kTriggerKillFlags = kDieCountsInStatistics | kDieAtOnce;

STriggerSelection StateSelection(BYTE owner, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  return selection;
}

bool IsLive(const SEntity* entity) {
  // Without a death controller only the id and the death time decide.
  return entity->Id.uqId != 0 && entity->DeadTime == 0 && (g_pCADie == nullptr || !g_pCADie->IsDead(entity));
}

CAttackPart* AttackOf(const SEntity* entity) {
  // A part is given only when the type has attack data. LastLevelIndex relies on this and reads
  // pType and AttackShell without testing them, so call it only after AttackOf gave a part.
  return entity->pType != nullptr && entity->pType->AttackShell != nullptr ? CAAttack::GetAttackPart(entity) : nullptr;
}

LONG LastLevelIndex(const SEntity* entity) {
  // Levels count from 0 and each table entry leads to the next, so the size is itself the last
  // index: with 4 entries m_iLevel can reach 4, which the level attribute reports as 5.
  return static_cast<LONG>(entity->pType->AttackShell->levelUps.size());
}

CDiePart* DieOf(const SEntity* entity) { return g_pCADie != nullptr ? g_pCADie->GetDiePart(entity) : nullptr; }

// One raise step; false when it changed nothing (no further step would).
bool RaiseStep(SEntity* entity, CAttackPart* attack) {
  const LONG level = attack->m_iLevel;
  const float experience = attack->m_fExperience;
  ApplyExperienceStep(entity, kTriggerExperienceStep);
  // Comparing both fields lets the raise loops stop as soon as a step has no effect, instead of
  // running on to kMaxRaiseSteps.
  return attack->m_iLevel != level || attack->m_fExperience != experience;
}

const SEntityType* OwnersType(LONG typeIndex, BYTE owner) {
  // Indexes 0 and 1 name no single type, so there is nothing to look up for them.
  if (typeIndex <= 1) return nullptr;
  return owner == kTriggerPlayerLocal ? GetEntityType(static_cast<int>(typeIndex))
                                      : GetPlayerEntityType(static_cast<int>(typeIndex), owner);
}

DWORD TypeUniqueId(const SEntity* entity) {
  return entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0u;
}

}  // namespace

void TriggerKillEntity(SEntity* entity) {
  // The outcome is not reported: a protection may keep the entity alive, so callers must not
  // assume it is dead afterwards.
  if (g_pCADie != nullptr) g_pCADie->Kill(entity, kDeathKindHeavyLoss, kTriggerKillFlags, entity, kDieNoPlayer);
}

// The level asked for counts from 1 while m_iLevel counts from 0. Level 3 therefore raises until
// m_iLevel is 2, where 2 + 1 < 3 no longer holds. An entity already at or above the level is left
// alone, so this never lowers one. The answer is the number of experience steps, which need not
// equal the levels gained.
LONG RaiseTriggerEntityLevel(SEntity* entity, LONG level) {
  CAttackPart* attack = AttackOf(entity);
  if (attack == nullptr) return 0;
  const LONG last = LastLevelIndex(entity);
  LONG steps = 0;
  while (attack->m_iLevel + 1 < level && attack->m_iLevel < last && steps < kMaxRaiseSteps) {
    ++steps;
    if (!RaiseStep(entity, attack)) break;
  }
  return steps;
}

// Works like the level raise, but ends at an amount of experience. It moves in steps of
// kTriggerExperienceStep, so the result can lie above the value asked for, and it stops at the
// last level even when the value is not reached.
LONG RaiseTriggerEntityExperience(SEntity* entity, float experience) {
  CAttackPart* attack = AttackOf(entity);
  if (attack == nullptr) return 0;
  const LONG last = LastLevelIndex(entity);
  LONG steps = 0;
  while (attack->m_fExperience < experience && attack->m_iLevel < last && steps < kMaxRaiseSteps) {
    ++steps;
    if (!RaiseStep(entity, attack)) break;
  }
  return steps;
}

// False means the entity lacks the part or controller that holds the attribute, or that the index
// is unknown; value is then left untouched.
bool ReadTriggerEntityAttribute(const SEntity* entity, LONG index, float* value) {
  switch (index) {
    case kTrigAttrHp: *value = entity->fHp; return true;
    case kTrigAttrMaxHp: *value = entity->fMaxHp; return true;
    case kTrigAttrMana: *value = entity->fMana; return true;
    case kTrigAttrMaxMana: *value = entity->fMaxMana; return true;
    case kTrigAttrLevel:
    case kTrigAttrExperience: {
      const CAttackPart* attack = AttackOf(entity);
      if (attack == nullptr) return false;
      *value = index == kTrigAttrLevel ? static_cast<float>(attack->m_iLevel + 1) : attack->m_fExperience;
      return true;
    }
    case kTrigAttrSurvivalHp: {
      const CDiePart* die = DieOf(entity);
      if (die == nullptr) return false;
      *value = die->m_fStandByHp;
      return true;
    }
    case kTrigAttrWeaponRange: {
      // The attack part is tested first, so the primary weapon is only asked for on an entity that
      // can have one.
      const CWeapon* weapon = CAAttack::GetAttackPart(entity) != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
      if (weapon == nullptr) return false;
      *value = weapon->GetRange();
      return true;
    }
    case kTrigAttrSpeed:
      if (g_pCAMove == nullptr || g_pCAMove->GetMovePart(entity) == nullptr) return false;
      *value = g_pCAMove->GetSpeed(entity);
      return true;
    // Scenarios see twice the internal sight range, and the writer halves it again. The halving
    // drops fractions: writing 9 stores 4, which corresponds to 8.
    case kTrigAttrSightRange:
      if (g_pCASight == nullptr || CASight::GetSightPart(entity) == nullptr) return false;
      *value = static_cast<float>(g_pCASight->GetSightRange(entity) * 2);
      return true;
    default:
      return false;
  }
}

namespace {

void SetSightInternal(SEntity* entity, LONG range) {
  // Negative ranges become 0. The sight is updated after the range is set so that it is worked out
  // from the new one. Callers test g_pCASight and the sight part before coming here.
  g_pCASight->SetRange(entity, std::max<LONG>(range, 0));
  g_pCASight->UpdateSight(entity);
}

}  // namespace

// Values are absolute; arithmetic on the present value is done by the callers. False means that
// nothing was written.
bool WriteTriggerEntityAttribute(SEntity* entity, LONG index, float value) {
  switch (index) {
    case kTrigAttrHp:
      entity->SetHp(value);
      return true;
    case kTrigAttrMaxHp:
      // Lowering the maximum pulls the hit points down with it, while raising it heals nothing:
      // 300 of 500 becomes 200 of 200 for value 200, but 300 of 800 for value 800.
      entity->fMaxHp = value;
      if (entity->fHp > value) entity->fHp = value;
      return true;
    case kTrigAttrMana:
      // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined
      // when its bounds are reversed.
      entity->SetMana(std::clamp(value, 0.0f, std::max(entity->fMaxMana, 0.0f)));
      return true;
    case kTrigAttrMaxMana:
      entity->fMaxMana = value;
      if (entity->fMana > value) entity->fMana = value;
      return true;
    case kTrigAttrLevel:
      if (AttackOf(entity) == nullptr) return false;
      // Levels are reached by steps; a value beyond the whole-number range
      // asks for the last level.
      RaiseTriggerEntityLevel(entity, value >= 2147483520.0f ? 0x7FFFFFFF : static_cast<LONG>(value));
      return true;
    case kTrigAttrExperience:
      // Experience can only rise here; a value at or below the present one takes no step, and the
      // answer is still true.
      if (AttackOf(entity) == nullptr) return false;
      RaiseTriggerEntityExperience(entity, value);
      return true;
    case kTrigAttrSurvivalHp:
      if (CDiePart* die = DieOf(entity)) {
        die->m_fStandByHp = value;
        return true;
      }
      return false;
    case kTrigAttrWeaponRange: {
      CWeapon* weapon = CAAttack::GetAttackPart(entity) != nullptr ? CAAttack::GetPrimaryWeapon(entity) : nullptr;
      if (weapon == nullptr) return false;
      weapon->m_fRange = value;
      return true;
    }
    case kTrigAttrSpeed: {
      // With a bonus of 0.5 and a climb factor of 0.8 the factor is 1.5 x 0.8 = 1.2, so asking for
      // speed 6 sets a base of 5.
      MovePart* move = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
      if (move == nullptr) return false;
      // The speed read back is (bonus + 1) x base x climb factor: the base
      // takes what makes it the value.
      const float factor = (move->Speed + 1.0f) * move->ClimbFactor;
      // No base could give the wanted speed with a factor of 0, and the division below would fail.
      if (factor == 0.0f) return false;
      g_pCAMove->SetMoveSpeed(entity, value / factor);
      return true;
    }
    case kTrigAttrSightRange:
      if (g_pCASight == nullptr || CASight::GetSightPart(entity) == nullptr) return false;
      SetSightInternal(entity, static_cast<LONG>(value / 2.0f));
      return true;
    default:
      return false;
  }
}

void TriggerSetEntityLevel(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG level) {
  STriggerSelection selection = StateSelection(owner, typeIndex);
  // Both tests are switched off, which leaves the choice to the callback: only entities of kind 1
  // with attack data are raised and counted.
  selection.bRemovedTest = false;
  selection.bCategoryTest = false;
  ForEachEntityInLocation(selection, location, [level](SEntity* entity) {
    if (entity->Id.kind != 1 || AttackOf(entity) == nullptr) return false;
    RaiseTriggerEntityLevel(entity, level);
    return true;
  });
}

void TriggerSetInvulnerability(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG on) {
  if (g_pCAOnTrigger == nullptr) return;
  STriggerSelection selection = StateSelection(owner, typeIndex);
  selection.bRemovedTest = false;
  ForEachEntityInLocation(selection, location, [on](SEntity* entity) {
    // Looking for the item first makes the switch repeatable: a second "on" adds no second item,
    // and "off" without one does nothing.
    _EntityTriggerElement* held = g_pCAOnTrigger->FindEntityTrigger(entity, kTriggerInvulnerabilityItemId);
    if (on != 0 && held == nullptr)
      g_pCAOnTrigger->AddItemTriggerFor(entity, kTriggerInvulnerabilityItemId, nullptr);
    else if (on == 0 && held != nullptr)
      g_pCAOnTrigger->RemoveEntityTrigger(entity, held);
    return true;
  });
}

namespace {

// The new value of the operation on the present one; false when the
// operation changes nothing.
bool Operate(LONG operation, float present, float value, float* result) {
  switch (operation) {
    case 0: *result = value; return true;
    case 1: *result = present + value; return true;
    case 2: *result = present - value; return true;
    case 3: *result = present * value; return true;
    case 4:
      // Division by zero leaves the entity as it is rather than storing an infinite value.
      if (value == 0.0f) return false;
      *result = present / value;
      return true;
    default:
      return false;
  }
}

// Works in the internal unit, so set, add and subtract take half the scenario's value, while
// multiply and divide use it whole because a ratio has no unit. From an internal 10, adding 6
// gives 13 and multiplying by 1.5 gives 15. The part is not tested for null: the caller's
// successful read has shown that it exists.
void OperateSight(SEntity* entity, LONG operation, float value) {
  const CSightPart* part = CASight::GetSightPart(entity);
  const LONG present = part->m_lSightRange;
  const LONG half = static_cast<LONG>(value / 2.0f);
  switch (operation) {
    case 0: SetSightInternal(entity, half); break;
    case 1: SetSightInternal(entity, present + half); break;
    case 2: SetSightInternal(entity, present - half); break;
    case 3: SetSightInternal(entity, static_cast<LONG>(static_cast<float>(present) * value)); break;
    case 4:
      if (value != 0.0f) SetSightInternal(entity, static_cast<LONG>(static_cast<float>(present) / value));
      break;
    default: break;
  }
}

}  // namespace

void TriggerSetEntityAttribute(BYTE owner, LONG index, LONG typeIndex, const TriggerLocation& location,
                               LONG operation, float value) {
  if (operation < 0 || operation > 4) return;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [&](SEntity* entity) {
    if (!IsLive(entity)) return false;
    float present = 0.0f;
    // Also serves as the test that the entity has the attribute at all.
    if (!ReadTriggerEntityAttribute(entity, index, &present)) return false;
    // Sight starts from the range stored in the part, not from the one the controller reports, and
    // so bypasses the common calculation.
    if (index == kTrigAttrSightRange) {
      OperateSight(entity, operation, value);
      return true;
    }
    float next = 0.0f;
    if (!Operate(operation, present, value, &next)) return false;
    // Level and experience go through the raising steps, so a smaller result has no effect: level
    // 5 minus 2 asks for level 3, and the unit stays at 5.
    WriteTriggerEntityAttribute(entity, index, next);
    // Whatever the operation, a unit left below one hit point dies.
    if (index == kTrigAttrHp && entity->fHp < 1.0f) TriggerKillEntity(entity);
    return true;
  });
}

// Answers whether at least one matching entity fulfils the relation, as 1 or 0, not the attribute
// itself. With no matching entity the answer is 0.
float TriggerGetEntityAttribute(BYTE owner, LONG index, LONG typeIndex, const TriggerLocation& location,
                                LONG relation, float x) {
  bool holds = false;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [&](SEntity* entity) {
    float value = 0.0f;
    if (!ReadTriggerEntityAttribute(entity, index, &value)) return false;
    if ((relation == 0 && value >= x) || (relation == 1 && value == x) || (relation == 2 && value <= x)) holds = true;
    return true;
  });
  return holds ? 1.0f : 0.0f;
}

namespace {

// The place of the type attributes: the whole current map of the game.
TriggerLocation CurrentMapLocation() {
  TriggerLocation location;
  const CScenario* scenario = GetTriggerScenario();
  const CMap* map = scenario != nullptr ? scenario->GetCurrentMap() : nullptr;
  // Without a scenario or a current map, the first map of the list stands in.
  if (map == nullptr && GetTriggerMaps() != nullptr) map = GetTriggerMaps()->pFirstMap;
  if (map != nullptr) location.mpPos.eidMap = map->m_eidOwn;
  return location;
}

bool ReadTypeAttribute(SEntity* entity, LONG index, float* value) {
  SEntityType* type = GetPlayerEntityType(entity->wTypeIndex, entity->Owner);
  if (type == nullptr) return false;
  switch (index) {
    case 0:
    case 4:
    case 5:
    case 6: {
      // Index 0 is kept a thousand times larger than the scenario sees it: a stored 2500 reads as
      // 2.5, and the writer multiplies by 1000 again. The other three pass unscaled.
      const float* field = TriggerTypeFloatField(type, index);
      if (field == nullptr) return false;
      *value = index == 0 ? *field * 0.001f : *field;
      return true;
    }
    case 1:
    case 2:
    case 3: {
      // The byte is stored signed but read as 0 to 255, so a stored -56 gives 200.
      const signed char* field = TriggerTypeByteField(type, index);
      if (field == nullptr) return false;
      *value = static_cast<float>(static_cast<BYTE>(*field));
      return true;
    }
    case 7: *value = 0.0f; return true;
    case 8:
      if (g_pCASight == nullptr || CASight::GetSightPart(entity) == nullptr) return false;
      *value = static_cast<float>(g_pCASight->GetSightRange(entity));
      return true;
    case 9: {
      const GarrisonHostPart* host = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr;
      if (host == nullptr) return false;
      *value = static_cast<float>(static_cast<LONG>(host->m_dwSpare));
      return true;
    }
    case 10:
      if (g_pCAGarrison == nullptr || entity->apData[ED_GARRISON] == nullptr) return false;
      *value = static_cast<float>(static_cast<LONG>(g_pCAGarrison->GetShellValue(entity)));
      return true;
    default:
      return false;
  }
}

// The type of the index in the global table and in every player's copy.
void WriteTypeAttribute(SEntity* entity, LONG index, float value) {
  // The type tables are built anew when a saved game loads: the trigger
  // component saves the fields set here.
  if (IsTriggerTypeAttributeField(index) && g_pScenarioTriggers != nullptr)
    g_pScenarioTriggers->NoteTypeAttribute(entity->wTypeIndex, index);
  // Cases 0 to 6 change data shared by the type, so repeating the call for another entity of that
  // type just writes the same value again. Cases 8 to 10 change only the entity passed in. Index 7
  // is dropped here, in keeping with its constant 0 on reading.
  switch (index) {
    case 0:
    case 4:
    case 5:
    case 6:
      // Shared type data: every owner's entities of the type follow.
      for (SEntityType* type : TriggerEveryCopyOfType(entity->wTypeIndex))
        if (float* field = TriggerTypeFloatField(type, index)) *field = index == 0 ? value * 1000.0f : value;
      break;
    // The fraction is cut off and only the low eight bits are kept, so 200.9 is stored as 200 and
    // 300 as 44.
    case 1:
    case 2:
    case 3:
      for (SEntityType* type : TriggerEveryCopyOfType(entity->wTypeIndex))
        if (signed char* field = TriggerTypeByteField(type, index))
          *field = static_cast<signed char>(static_cast<BYTE>(static_cast<LONG>(value)));
      break;
    // Unlike the sight attribute of a single entity, this one is in the internal unit on both
    // reading and writing, with no factor of 2.
    case 8:
      if (g_pCASight != nullptr && CASight::GetSightPart(entity) != nullptr)
        SetSightInternal(entity, static_cast<LONG>(value));
      break;
    case 9:
      if (GarrisonHostPart* host = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr)
        host->m_dwSpare = static_cast<DWORD>(static_cast<LONG>(value));
      break;
    case 10:
      if (g_pCAGarrison != nullptr && entity->apData[ED_GARRISON] != nullptr)
        g_pCAGarrison->SetShellValue(entity, static_cast<DWORD>(static_cast<LONG>(value)));
      break;
    default:
      break;
  }
}

}  // namespace

float TriggerGetEntityTypeAttribute(BYTE owner, LONG index, LONG typeIndex) {
  // Each readable entity overwrites the value, so the last one visited decides. The answer is 0
  // when none was found or the index is unknown, which looks the same as a real 0.
  float last = 0.0f;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), CurrentMapLocation(), [&](SEntity* entity) {
    float value = 0.0f;
    if (ReadTypeAttribute(entity, index, &value)) last = value;
    return true;
  });
  return last;
}

void TriggerSetEntityTypeAttribute(BYTE owner, LONG index, LONG typeIndex, float value) {
  // The entities found drive the writing: with none of the owner and type on the current map, the
  // shared type data is not changed either.
  ForEachEntityInLocation(StateSelection(owner, typeIndex), CurrentMapLocation(), [&](SEntity* entity) {
    WriteTypeAttribute(entity, index, value);
    return true;
  });
}

void TriggerSetEntityColor(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG colour) {
  // Only the low byte counts, and it is taken as signed: 255 becomes -1, the value SKeptState
  // starts with.
  const auto index = static_cast<signed char>(static_cast<BYTE>(colour & 0xFF));
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [index](SEntity* entity) {
    if (!IsLive(entity)) return false;
    entity->cColorIndex = index;
    return true;
  });
}

namespace {

// What an owner change keeps of an entity and puts into its successor.
struct SKeptState {
  signed char colour = -1;
  DWORD hostValue = 0;
  // Tells a host whose value is 0 from an entity that is no host.
  bool hasHostValue = false;
};

// Must run before the owner changes, because the entity may be replaced by another object and its
// state can then no longer be relied on.
SKeptState Keep(const SEntity* entity) {
  SKeptState kept;
  kept.colour = entity->cColorIndex;
  if (const GarrisonHostPart* host = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(entity) : nullptr) {
    kept.hostValue = host->m_dwSpare;
    kept.hasHostValue = true;
  }
  return kept;
}

void PutBack(SEntity* entity, const SKeptState& kept, LONG defaultColour) {
  if (kept.hasHostValue && g_pCAOnGarrison != nullptr)
    if (GarrisonHostPart* host = g_pCAOnGarrison->GetHostPart(entity)) host->m_dwSpare = kept.hostValue;
  // Any other value of defaultColour leaves the colour that the entity has after the change.
  if (defaultColour == 0) entity->cColorIndex = kept.colour;
}

// The entity made again as its own type for the new owner, with its
// survival hit points; null when the morph was refused or put off.
SEntity* Recreate(SEntity* entity, BYTE to) {
  // Read before the morph, since the old entity may not be used once its successor exists.
  const CDiePart* die = DieOf(entity);
  const float survival = die != nullptr ? die->m_fStandByHp : 0.0f;
  SEntity* made = MorphEntity(entity, TypeUniqueId(entity), nullptr, &to);
  if (made != nullptr)
    if (CDiePart* madeDie = DieOf(made)) madeDie->m_fStandByHp = survival;
  return made;
}

bool ForbidsCapture(const SEntity* entity) {
  // True for a garrison host whose type carries kHostFlagChangesOwner. TriggerChangeOwner passes
  // over such buildings; its pass over the units does not ask.
  const SEntityType* type = entity->pType;
  return entity->apData[ED_ONGARRISON] != nullptr && type != nullptr && type->OnGarrisonShell != nullptr &&
         (type->OnGarrisonShell->dwFlags & kHostFlagChangesOwner) != 0;
}

}  // namespace

LONG TriggerChangeOwner(BYTE from, BYTE to, LONG typeIndex, const TriggerLocation& location, LONG defaultColour) {
  // Holds the entities already handed over, including the new objects made by the morph. If the
  // from code also covers the new owner, a successor can match the selection again and would
  // otherwise be remade and counted twice. Both passes share the set.
  std::set<SEntity*> handed;
  STriggerSelection selection = StateSelection(from, typeIndex);
  // The kind test in each pass does the sorting: 2 for buildings, 1 for units.
  selection.bCategoryTest = false;
  LONG count = 0;
  // Buildings.
  ForEachEntityInLocation(selection, location, [&](SEntity* entity) {
    if (entity->Id.kind != 2 || handed.count(entity) != 0 || !IsLive(entity) || ForbidsCapture(entity)) return false;
    const SKeptState kept = Keep(entity);
    SEntity* result = entity;
    // Without a build controller every building counts as complete and started.
    const bool complete = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsComplete(entity);
    const bool unstarted = g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(entity);
    // Finished buildings are made again as their own type for the new owner. Sites, and buildings
    // whose dwRaceUniqueId is 2, keep their object and only change owner, so result then stays the
    // same entity.
    if (complete && !unstarted && entity->pType != nullptr && entity->pType->dwRaceUniqueId != 2) {
      result = Recreate(entity, to);
      // A refused or postponed morph is neither remembered nor counted, and the walk goes on with
      // the next building.
      if (result == nullptr) return false;
    } else if (g_pCADie != nullptr) {
      g_pCADie->ChangeOwner(entity, to);
    }
    handed.insert(result);
    PutBack(result, kept, defaultColour);
    ++count;
    return true;
  });
  // Units.
  ForEachEntityInLocation(selection, location, [&](SEntity* entity) {
    // Units have no building state, so each one goes through the morph.
    if (entity->Id.kind != 1 || handed.count(entity) != 0 || !IsLive(entity)) return false;
    const SKeptState kept = Keep(entity);
    SEntity* result = Recreate(entity, to);
    if (result == nullptr) return false;
    handed.insert(result);
    PutBack(result, kept, defaultColour);
    ++count;
    return true;
  });
  return count;
}

LONG TriggerMorphEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG targetTypeIndex) {
  const SEntityType* target = GetEntityType(static_cast<int>(targetTypeIndex));
  if (target == nullptr || targetTypeIndex <= 1) return 0;
  // The morph takes the type's unique id, not its table index.
  const DWORD targetId = target->etiIndex.dwUniqueId;
  // A result can match the selection again, for instance when the type index covers every type.
  // Remembering it keeps one call from morphing the same unit twice.
  std::set<SEntity*> made;
  return ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [&](SEntity* entity) {
    if (made.count(entity) != 0 || !IsLive(entity)) return false;
    SEntity* result = MorphEntity(entity, targetId, nullptr, nullptr);
    if (result == nullptr) return false;
    made.insert(result);
    return true;
  });
}

void TriggerAddItem(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location) {
  if (g_pCAOnTrigger == nullptr || itemTypeIndex == 0) return;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [itemTypeIndex](SEntity* entity) {
    // Taken for the entity's own owner, so that with several owners each item comes from the right
    // player's table.
    const SEntityType* item = OwnersType(itemTypeIndex, entity->Owner);
    if (item == nullptr) return false;
    g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, nullptr, nullptr);
    return true;
  });
}

void TriggerRemoveItem(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location) {
  if (g_pCAOnTrigger == nullptr) return;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [itemTypeIndex](SEntity* entity) {
    const SEntityType* item = OwnersType(itemTypeIndex, entity->Owner);
    if (item == nullptr) return false;
    // One held item is looked up and removed per entity and call. Entities that do not hold it are
    // not counted.
    _EntityTriggerElement* held = g_pCAOnTrigger->FindEntityTrigger(entity, item->etiIndex.dwUniqueId);
    if (held == nullptr) return false;
    g_pCAOnTrigger->RemoveEntityTrigger(entity, held);
    return true;
  });
}

void TriggerActivateWeapon(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG weaponIndex) {
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [weaponIndex](SEntity* entity) {
    if (!IsLive(entity) || CAAttack::GetAttackPart(entity) == nullptr) return false;
    // The index is turned into a weapon id through the entity's type, so the same index can mean
    // different weapons for different types; -1 means the type has none there.
    const LONG id = CAAttack::GetShellWeaponId(entity->pType, weaponIndex);
    if (id == -1) return false;
    return CAAttack::SetWeaponSwitch(entity, static_cast<DWORD>(id), 1);
  });
}

LONG TriggerHighlightEntities(BYTE owner, LONG typeIndex, TriggerLocation location, LONG num, LONG signal,
                              LONG blinking) {
  // A num of 0 asks for all matches, expressed as a limit of 99999.
  const LONG limit = num == 0 ? 99999 : num;
  const LONG length = blinking != 0 ? kTriggerHighlightBlinking : kTriggerHighlightPlain;
  LONG highlighted = 0;
  SEntity* last = nullptr;
  ForEachEntityInLocation(StateSelection(owner, typeIndex), location, [&](SEntity* entity) {
    // Set before any test, so it names the last entity visited even if that one was not
    // highlighted or came after the limit.
    last = entity;
    if (highlighted >= limit || g_pfnTriggerStartHighlight == nullptr || !IsLive(entity)) return false;
    if (!g_pfnTriggerStartHighlight(entity, length)) return false;
    ++highlighted;
    return true;
  });
  if (highlighted == 0 || signal == 0) return highlighted;
  // A random point on a whole map would point the player nowhere useful, so the signal goes to the
  // last entity visited instead. Inside a smaller area the random point just drawn is used. The
  // location is a parameter by value, so the caller's copy does not move.
  const bool wholeMap = RandomPointInTriggerLocation(location);
  if (wholeMap && last != nullptr) {
    Complexid centre;
    centre.AssignEntity(last);
    location.mpPos = centre.GetCenterMapPos();
  }
  TriggerSendMinimapSignal(kTriggerPlayerLocal, 0, location);
  return highlighted;
}

LONG TriggerPlayAnimOnEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  STriggerSelection selection = StateSelection(owner, typeIndex);
  selection.bRemovedTest = false;
  selection.bCategoryTest = false;
  return ForEachEntityInLocation(selection, location, [](SEntity*) { return true; });
}
