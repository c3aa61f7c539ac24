#include "triggers/TriggerUnitOps.h"

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

CommandContainer* Commands() { return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr; }

CEntityRefArray OneUnit(const SEntity* entity) {
  CEntityRefArray list;
  list.Add(NEntityRefs::ToRef(entity->Id));
  return list;
}

}  // namespace

SEntity* ResolveTriggerUnit(const EntityId& unit) {
  if (unit.uqId == 0 || g_pEntityManager == nullptr) return nullptr;
  return g_pEntityManager->Lookup(unit);
}

bool TriggerIsUnitDead(const EntityId& unit) {
  const SEntity* entity = ResolveTriggerUnit(unit);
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
  TriggerLocation place = location;
  // The query of the location's circle, whatever its size.
  if (place.iRadius == 0) place.iRadius = 2;
  STriggerSelection selection;
  selection.ucOwner = 0xFE;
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
  for (LONG i = 0; i < amount; ++i)
    commands->IssueProduce(OneUnit(entity), entity->Owner, 0, kCmdFlagScenarioTrigger, type);
}

void TriggerUnitBuild(const EntityId& unit, LONG typeIndex, TriggerLocation location) {
  SEntity* entity = ResolveTriggerUnit(unit);
  CommandContainer* commands = Commands();
  if (entity == nullptr || commands == nullptr) return;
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
  if (entity == nullptr) return 0.0f;
  switch (kind) {
    case 0: return entity->fHp;
    case 1: return entity->fMaxHp;
    case 2: return entity->fMana;
    case 3: return entity->fMaxMana;
    default: return 0.0f;
  }
}

void TriggerSetUnitAttribute(const EntityId& unit, LONG kind, float value) {
  SEntity* entity = unit.uqId != 0 ? unit.Resolve() : nullptr;
  if (entity == nullptr) return;
  switch (kind) {
    case 0:
    case 1:
      if (value < 1.0f) {
        if (g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, nullptr, kDieNoPlayer);
      } else if (kind == 0) {
        entity->AddHp(value - entity->fHp);
      } else {
        entity->fMaxHp = value;
        if (entity->fHp > value) entity->fHp = value;
      }
      break;
    case 2:
      entity->SetMana(value);
      break;
    case 3:
      entity->fMaxMana = value;
      if (entity->fMana > value) entity->fMana = value;
      break;
    default:
      break;
  }
}
