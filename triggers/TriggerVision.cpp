/*
 * Gives players sight of a place through short-lived marker entities, and counts entities for
 * triggers. TriggerGiveVision picks the point and the players, and MakeMarker creates each marker
 * with a sight range and a limited trigger whose chain holds a CVisionMarkerScript. When that
 * trigger fires, the script compares the elapsed game time with the trigger's interval and kills
 * the marker once it is reached. RestoreVisionMarkerScript puts the chain back on a marker trigger
 * that has none.
 */
#include "triggers/TriggerVision.h"

#include "gameserver/rules/EntityTriggers.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/ActionContext.h"
#include "triggers/TriggerPlayers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"

namespace {

// Builds a new chain on each call, so no two marker triggers share one.
_TgActionChain* MarkerScriptChain() {
  auto* chain = XxxNewStruct<_TgActionChain>(__LINE__);
  chain->AddElement(XxxNewStruct<CVisionMarkerScript>(__LINE__));
  return chain;
}

SEntity* MakeMarker(BYTE player, WORD typeIndex, const TriggerLocation& location, LONG range, DWORD duration) {
  SEntity* parent = location.mpPos.eidMap.Resolve();
  if (parent == nullptr || g_pEntityManager == nullptr) return nullptr;
  // CreateEntity gets a pointer to this copy, so the caller's location, which serves for every
  // player's marker, stays untouched.
  MapPos pos = location.mpPos;
  SEntity* marker =
      g_pEntityManager->CreateEntity(1, parent, pos.sp, typeIndex, player, nullptr, 0, nullptr, &pos, 0.0f);
  if (marker == nullptr) return nullptr;
  if (g_pCASight != nullptr) g_pCASight->SetRange(marker, range);
  if (g_pCAOnTrigger != nullptr) {
    // Counted firings: the first at once, the next once the duration has
    // passed, which ends the marker.
    auto* trigger = new _EntityTriggerElement(nullptr, marker->Id);
    trigger->m_dwFlags = kEntityTriggerLimited;
    // CVisionMarkerScript::Execute reads the interval back as the marker's lifetime.
    trigger->m_iInterval = static_cast<LONG>(duration);
    trigger->m_pActionChain = MarkerScriptChain();
    g_pCAOnTrigger->AddEntityTrigger(marker, trigger, false);
  }
  return marker;
}

}  // namespace

LONG TriggerVisionRange(LONG size) {
  // Whole-number halving: 10 gives 5 if the maximum allows it, while 0 and 1 both give 0, which is
  // taken as "no size" and answered with the maximum.
  const LONG range = size / 2;
  return range == 0 || range > kVisionMarkerMaxRange ? kVisionMarkerMaxRange : range;
}

int TriggerGiveVision(BYTE code, TriggerLocation location, DWORD duration) {
  const bool every = IsTriggerEveryPlayer(code);
  const BYTE player = every ? code : ResolveTriggerOwner(code);
  if (!every && !TriggerPlayerExists(player)) return 0;
  // The location was passed by value, so the drawn point stays in this call. It is drawn once,
  // before the loop, so all players see the same spot.
  RandomPointInTriggerLocation(location);
  const WORD type = GetEntityTypeIndexByUniqueId(kVisionMarkerTypeUniqueId);
  if (type == 0) return 0;
  const LONG range = TriggerVisionRange(location.iRadius);
  int made = 0;
  if (!every) return MakeMarker(player, type, location, range, duration) != nullptr ? 1 : 0;
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
    if (TriggerPlayerExists(slot) && MakeMarker(static_cast<BYTE>(slot), type, location, range, duration) != nullptr)
      ++made;
  return made;
}

float TriggerCountLiveEntities(BYTE code, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = code;
  selection.iTypeIndex = typeIndex;
  selection.bMapTest = false;
  TriggerLocation everywhere;
  everywhere.bAnywhere = 1;
  const LONG count = ForEachEntityInLocation(selection, everywhere, [](SEntity* entity) {
    // Entities still under construction are left out; without the build controller everything the
    // selection finds counts.
    return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity);
  });
  return static_cast<float>(count);
}

float TriggerCountLiveCategory(BYTE code, LONG category, LONG terrain) {
  if (IsTriggerEveryPlayer(code)) return 0.0f;
  STriggerSelection selection;
  selection.ucOwner = code;
  selection.bTypeTest = false;
  selection.bMapTest = false;
  // The selection's own tests are switched off because the callback compares the kind itself.
  selection.bCategoryTest = false;
  TriggerLocation everywhere;
  everywhere.bAnywhere = 1;
  const LONG count = ForEachEntityInLocation(selection, everywhere, [category, terrain](SEntity* entity) {
    if (entity->Id.kind != category) return false;
    if (g_pCADie != nullptr && g_pCADie->IsDead(entity)) return false;
    // Terrain 2 accepts any terrain, even for an entity without a type; any other value needs a
    // type with that terrain index.
    return terrain == 2 || (entity->pType != nullptr && entity->pType->cTerrainIndex == terrain);
  });
  return static_cast<float>(count);
}

bool RestoreVisionMarkerScript(const SEntity* marker, _EntityTriggerElement* trigger) {
  if (marker == nullptr || trigger == nullptr || marker->pType == nullptr ||
      marker->pType->etiIndex.dwUniqueId != kVisionMarkerTypeUniqueId)
    return false;
  // Only a limited trigger with neither definition nor chain is taken, so other triggers on the
  // marker keep their actions, and a second call changes nothing and answers false.
  if (trigger->m_pDefinition != nullptr || trigger->m_pActionChain != nullptr ||
      (trigger->m_dwFlags & kEntityTriggerLimited) == 0)
    return false;
  trigger->m_pActionChain = MarkerScriptChain();
  return true;
}

DWORD CVisionMarkerScript::Execute(SActionContext* context) {
  if (context == nullptr || context->dwMode != 1 || g_pCAOnTrigger == nullptr || g_pCADie == nullptr) return 0;
  // The running trigger is taken from the controller, so the script acts on the marker whose
  // trigger is firing and needs no fields of its own.
  const _EntityTriggerElement* trigger = g_pCAOnTrigger->m_pCurrentTrigger;
  if (trigger == nullptr || trigger->m_pOwner == nullptr) return 0;
  const DWORD now = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
  // With an interval of 5000, an elapsed 4999 does nothing and 5000 kills the marker; an interval
  // of 0 kills it at the first firing. The unsigned subtraction stays right when the clock wraps:
  // from 0xFFFFFF00 to 0x100 is 512.
  if (now - trigger->m_dwStartTime >= static_cast<DWORD>(trigger->m_iInterval))
    g_pCADie->ForceKill(trigger->m_pOwner, 0);
  return 0;
}
