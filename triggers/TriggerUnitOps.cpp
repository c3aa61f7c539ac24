/*
 * Lets triggers question, order and change one unit named by its id. An operation first turns the
 * id into an entity record and gives up quietly when none comes back, so callers need not check
 * the unit beforehand. Production and building go through the game server's command container as
 * orders marked kCmdFlagScenarioTrigger, while the other changes write the entity or call the
 * attribute controllers directly. The global controller pointers may be null and are tested before
 * use. Nothing is kept here between calls.
 */
#include "triggers/TriggerUnitOps.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/ConstantValues.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/production/MorphController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/worldgrid/OnWorld.h"

namespace {

CommandContainer* Commands() { return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr; }

// The list holds a reference made from the unit's id, not the entity pointer, and is built anew
// for each order.
CEntityRefArray OneUnit(const SEntity* entity) {
  CEntityRefArray list;
  list.Add(NEntityRefs::ToRef(entity->Id));
  return list;
}

}  // namespace

// Null covers three cases that callers treat alike: a unique number of 0, no entity manager, and a
// lookup that finds nothing.
SEntity* ResolveTriggerUnit(const EntityId& unit) {
  if (unit.uqId == 0 || g_pEntityManager == nullptr) return nullptr;
  return g_pEntityManager->Lookup(unit);
}

bool TriggerIsUnitDead(const EntityId& unit) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  // This is the one question here that a missing unit answers with true. Without a Die controller,
  // a unit that does resolve counts as alive.
  if (entity == nullptr) return true;
  return g_pCADie != nullptr && (g_pCADie->IsDead(entity) || g_pCADie->IsDying(entity));
}

bool TriggerIsUnitBuilt(const EntityId& unit) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  return entity != nullptr && g_pCAOnBuild != nullptr && g_pCAOnBuild->IsBuilt(entity);
}

bool TriggerIsUnitInLocation(const EntityId& unit, const TriggerLocation& location) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr) return false;
  // The copy lets a radius of 0 become 2 for the query while the caller's location stays as it
  // was.
  TriggerLocation place = location;
  // The query of the location's circle, whatever its size.
  if (place.iRadius == 0) place.iRadius = 2;
  STriggerSelection selection;
  selection.ucOwner = 0xFE;
  // These four tests are off so that they cannot screen the unit out before the callback compares
  // records; a nonzero result means that this very record was found.
  selection.bTypeTest = false;
  selection.bMapTest = false;
  selection.bRemovedTest = false;
  selection.bCategoryTest = false;
  selection.iAmount = 1;
  return ForEachEntityInLocation(selection, place, [entity](SEntity* c) { return c == entity; }) != 0;
}

void TriggerUnitProduce(const EntityId& unit, LONG typeIndex, LONG amount) {
  SEntity* entity = ResolveTriggerUnit(unit);
  CommandContainer* commands = Commands();
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  if (entity == nullptr || commands == nullptr || type == nullptr) return;
  // Each pass issues a separate order in the name of the unit's present owner: an amount of 3
  // gives three orders, a negative one none.
  for (LONG i = 0; i < amount; ++i)
    commands->IssueProduce(OneUnit(entity), entity->Owner, 0, kCmdFlagScenarioTrigger, type);
}

void TriggerUnitBuild(const EntityId& unit, LONG typeIndex, TriggerLocation location) {
  SEntity* entity = ResolveTriggerUnit(unit);
  CommandContainer* commands = Commands();
  if (entity == nullptr || commands == nullptr) return;
  // The random pick changes the location, which is why it is taken by value, and it must run
  // before the site is read from mpPos.
  RandomPointInTriggerLocation(location);
  Complexid site;
  site.AssignMapPos(location.mpPos);
  commands->IssueBuild(OneUnit(entity), entity->Owner, 0, kCmdFlagScenarioTrigger, site,
                       static_cast<WORD>(typeIndex), 0);
}

void TriggerGate(LONG, LONG, LONG) {}
void TriggerSaveUnit(const char*, const EntityId&) {}
void TriggerLoadUnit(const char*) {}

float TriggerGetUnitAttribute(const EntityId& unit, LONG kind) {
  const SEntity* entity = unit.uqId != 0 ? unit.Resolve() : nullptr;
  // Kinds 4 to 6 and those above 9 never reach the reader; for the others, a reader that reports
  // failure also gives 0.
  if (entity == nullptr || (kind >= 4 && kind <= 6) || kind > 9) return 0.0f;
  float value = 0.0f;
  return ReadTriggerEntityAttribute(entity, kind, &value) ? value : 0.0f;
}

void TriggerSetUnitAttribute(const EntityId& unit, LONG kind, float value) {
  SEntity* entity = unit.uqId != 0 ? unit.Resolve() : nullptr;
  if (entity == nullptr) return;
  switch (kind) {
    case 0:
    case 1:
      // Both kinds share this test, so a maximum of 0.5 kills just as 0.5 hit points do.
      if (value < 1.0f) {
        if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, nullptr, kDieNoPlayer);
      } else if (kind == 0) {
        // Hit points change by the difference: going from 40 to 100 passes 60, going from 100 to
        // 40 passes -60.
        entity->AddHp(value - entity->fHp);
      } else {
        entity->fMaxHp = value;
        // With 80 hit points, a new maximum of 50 leaves 50 of 50; a new maximum of 200 leaves the
        // 80 alone.
        if (entity->fHp > value) entity->fHp = value;
      }
      break;
    case 2:
      entity->SetMana(value);
      break;
    case 3:
      // Mana has no lethal bound: a maximum of 0 takes mana above 0 down to 0 and the unit lives
      // on.
      entity->fMaxMana = value;
      if (entity->fMana > value) entity->fMana = value;
      break;
    case 7:
    case 8:
    case 9:
      WriteTriggerEntityAttribute(entity, kind, value);
      break;
    default:
      break;
  }
}

namespace {

// Turns an index into a type through the table of the unit's present owner, so the same index can
// mean different types for units of different players. Indices up to 1, negative ones included,
// name nothing, and the item and morph operations then do nothing.
const SEntityType* UnitItemType(const SEntity* entity, LONG itemIndex) {
  if (itemIndex <= 1) return nullptr;
  return entity->Owner == kTriggerPlayerLocal ? GetEntityType(static_cast<int>(itemIndex))
                                              : GetPlayerEntityType(static_cast<int>(itemIndex), entity->Owner);
}

}  // namespace

bool TriggerIsItemOnUnit(const EntityId& unit, LONG itemIndex) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  const SEntityType* item = entity != nullptr ? UnitItemType(entity, itemIndex) : nullptr;
  // Carried items are matched by the type's unique id, not by the index; removal uses the same
  // key.
  return item != nullptr && g_pCAOnTrigger != nullptr &&
         g_pCAOnTrigger->FindEntityTrigger(entity, item->etiIndex.dwUniqueId) != nullptr;
}

void TriggerAddItemToUnit(const EntityId& unit, LONG itemIndex) {
  SEntity* entity = ResolveTriggerUnit(unit);
  const SEntityType* item = entity != nullptr ? UnitItemType(entity, itemIndex) : nullptr;
  if (item != nullptr && g_pCAOnTrigger != nullptr)
    g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, nullptr, nullptr);
}

void TriggerRemoveItemFromUnit(const EntityId& unit, LONG itemIndex) {
  SEntity* entity = ResolveTriggerUnit(unit);
  const SEntityType* item = entity != nullptr ? UnitItemType(entity, itemIndex) : nullptr;
  if (item != nullptr && g_pCAOnTrigger != nullptr) g_pCAOnTrigger->RemoveTriggerOfId(entity, item->etiIndex.dwUniqueId);
}

bool TriggerIsUnitGarrisoned(const EntityId& unit, const EntityId& host) {
  const SEntity* entity = ResolveTriggerUnit(unit);
  const SEntity* holder = ResolveTriggerUnit(host);
  return entity != nullptr && holder != nullptr && g_pCAGarrison != nullptr &&
         g_pCAGarrison->IsGarrisonedIn(entity, holder);
}

void TriggerMorphUnit(const EntityId& unit, LONG typeIndex) {
  SEntity* entity = ResolveTriggerUnit(unit);
  const SEntityType* type = entity != nullptr ? UnitItemType(entity, typeIndex) : nullptr;
  if (type != nullptr) MorphEntity(entity, type->etiIndex.dwUniqueId, nullptr, nullptr);
}

void TriggerSetUnitColor(const EntityId& unit, LONG colour) {
  // The low byte is kept as a signed value: -1 stays -1 and 200 becomes -56.
  if (SEntity* entity = ResolveTriggerUnit(unit)) entity->cColorIndex = static_cast<signed char>(colour & 0xFF);
}

bool TriggerChangeUnitOwner(const EntityId& unit, BYTE code) {
  SEntity* entity = ResolveTriggerUnit(unit);
  const BYTE player = ResolveTriggerOwner(code);
  // The slot range is tested before TriggerPlayerActive, so a code that resolves to no normal slot
  // never reaches it.
  if (entity == nullptr || g_pCADie == nullptr || player >= kTriggerNormalSlots || !TriggerPlayerActive(player))
    return false;
  // This refusal must come before ChangeOwner; without a garrison controller it is skipped.
  if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr)) return false;
  g_pCADie->ChangeOwner(entity, player);
  return true;
}

void TriggerShareUnitVision(const EntityId& unit, BYTE code) {
  SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr || g_pCASight == nullptr) return;
  // The two group codes are handled before ResolveTriggerOwner, which yields a single slot.
  // kTriggerPlayerAll includes slots that are not active.
  if (code == kTriggerPlayerAll || code == kTriggerPlayerPlaying) {
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
      if (code == kTriggerPlayerAll || TriggerPlayerActive(slot)) g_pCASight->ShareWith(entity, static_cast<BYTE>(slot));
    return;
  }
  const BYTE player = ResolveTriggerOwner(code);
  if (player < kTriggerNormalSlots) g_pCASight->ShareWith(entity, player);
}

void TriggerActivateUnitWeapon(const EntityId& unit, LONG weaponNumber) {
  SEntity* entity = ResolveTriggerUnit(unit);
  if (entity == nullptr || CAAttack::GetAttackPart(entity) == nullptr) return;
  // The weapon number is translated to an id through the unit's type; -1 means there is no such
  // weapon and nothing is switched.
  const LONG id = CAAttack::GetShellWeaponId(entity->pType, weaponNumber);
  if (id != -1) CAAttack::SetWeaponSwitch(entity, static_cast<DWORD>(id), 1);
}

void TriggerActivateUnit(const EntityId& unit, bool on) {
  COnWorldAttribute* onWorld = GetOnWorld(ResolveTriggerUnit(unit));
  if (onWorld == nullptr) return;
  if (!on) {
    onWorld->m_dwSpecialAnimStart = 0;
    return;
  }
  // Zero stands for not activated, so repeating the activation keeps the first time: on at 5000
  // and again at 8000 leaves 5000.
  if (onWorld->m_dwSpecialAnimStart == 0) onWorld->m_dwSpecialAnimStart = GetTriggerGameTimeMs();
}
