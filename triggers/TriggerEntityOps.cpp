/*
 * Creates, kills, deletes and commands the entities of a trigger place. Creation draws a new
 * random point for each entity and makes it directly through the entity manager. The other
 * operations walk the matching entities with ForEachEntityInLocation, whose callback answers true
 * for an entity that counts. Production, building and attacks are not carried out here: they go as
 * commands to the game server's command container, marked with kCmdFlagScenarioTrigger and issued
 * for the entity's own owner, so without a game server they do nothing.
 */
#include "triggers/TriggerEntityOps.h"

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/grid/CellTests.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPlayers.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// Makes up to amount entities for one slot; false when one found no place.
bool CreateFor(BYTE slot, LONG typeIndex, TriggerLocation& location, LONG amount, LONG& made) {
  // The type comes from the global table, not from a player's copy, and a missing one ends the
  // call before the loop because the place search needs it.
  const SEntityType* type = GetEntityType(static_cast<int>(typeIndex));
  if (type == nullptr || g_pEntityManager == nullptr) return false;
  for (LONG i = 0; i < amount; ++i) {
    // Overwrites the point in the caller's location, so each entity gets a draw of its own. The
    // search below works on the copy in place, which keeps its result out of location.
    RandomPointInTriggerLocation(location);
    SEntity* parent = location.mpPos.eidMap.Resolve();
    MapPos place = location.mpPos;
    if (parent == nullptr || !FindFreePositionNear(place.GetMapGrid(), &place, type, kTriggerCreateSearchRadius))
      return false;
    // Made on the grid: the entity's footprint stands at the place found
    // for it, as a loaded game registers it again.
    SEntity* entity = g_pEntityManager->CreateEntityAt(1, parent, place.sp, static_cast<WORD>(typeIndex), slot, nullptr,
                                                       0, nullptr, 0.0f);
    if (entity == nullptr) return false;
    // Counted through the reference, so entities made before a failure, and those of earlier
    // slots, stay in the total.
    ++made;
  }
  return true;
}

LONG EndEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount, bool forced) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  selection.iAmount = amount;
  // A forced removal also takes what is already on its way out.
  selection.bRemovedTest = !forced;
  // The callback answers true whether or not the entity died, so the amount limits attempts and
  // not deaths: amount 5 may be used up on five protected units that all survive.
  return ForEachEntityInLocation(selection, location, [forced](SEntity* entity) {
    if (!forced)
      TriggerKillEntity(entity);
    else if (g_pCADie != nullptr)
      g_pCADie->ForceKill(entity, kDieCountsInStatistics);
    return true;
  });
}

}  // namespace

LONG TriggerCreateEntities(BYTE owner, LONG typeIndex, TriggerLocation location, LONG amount) {
  if (typeIndex == 0 || typeIndex == 1 || amount <= 0) return 0;
  LONG made = 0;
  if (IsTriggerEveryPlayer(owner)) {
    for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
      if (!TriggerPlayerActive(slot)) continue;
      // A slot that resolves to another owner is passed over; otherwise that owner would be given
      // the amount a second time.
      if (ResolveTriggerOwner(static_cast<BYTE>(slot)) != slot) continue;
      // One failure ends the creation for the later slots too. With amount 3, if the first slot
      // gets all its entities and the second finds no place for its second one, the answer is 3 +
      // 1 = 4 and no third slot is tried.
      if (!CreateFor(static_cast<BYTE>(slot), typeIndex, location, amount, made)) break;
    }
    return made;
  }
  CreateFor(ResolveTriggerOwner(owner), typeIndex, location, amount, made);
  return made;
}

LONG TriggerKillEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount) {
  return EndEntities(owner, typeIndex, location, amount, false);
}

LONG TriggerDeleteEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG amount) {
  return EndEntities(owner, typeIndex, location, amount, true);
}

namespace {

CEntityRefArray EntityOpsOne(const SEntity* entity) {
  CEntityRefArray list;
  list.Add(NEntityRefs::ToRef(entity->Id));
  return list;
}

CommandContainer* EntityOpsCommands() {
  return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
}

Complexid EntityOpsPoint(const TriggerLocation& location) {
  Complexid point;
  // Takes the point as the location holds it. No random point is drawn, so all builders of one
  // call are sent to the same site.
  point.AssignMapPos(location.mpPos);
  return point;
}

STriggerSelection EntityOpsSelection(BYTE owner, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  return selection;
}

}  // namespace

void TriggerProduceEntities(BYTE owner, LONG producedTypeIndex, const TriggerLocation& location,
                            LONG producerTypeIndex, LONG amount) {
  CommandContainer* commands = EntityOpsCommands();
  if (commands == nullptr || amount <= 0) return;
  ForEachEntityInLocation(EntityOpsSelection(owner, producerTypeIndex), location, [&](SEntity* producer) {
    // Looked up for each producer, because the owner code may match several players and each has
    // its own type table.
    const SEntityType* type = GetPlayerEntityType(static_cast<int>(producedTypeIndex), producer->Owner);
    if (type == nullptr) return false;
    // The amount applies to each producer, not to the whole call: three matching producers and
    // amount 2 give six commands.
    for (LONG i = 0; i < amount; ++i)
      commands->IssueProduce(EntityOpsOne(producer), producer->Owner, 0, kCmdFlagScenarioTrigger, type);
    return true;
  });
}

void TriggerBuildEntities(BYTE owner, LONG builderTypeIndex, const TriggerLocation& at, LONG buildingTypeIndex,
                          const TriggerLocation& to) {
  CommandContainer* commands = EntityOpsCommands();
  if (commands == nullptr) return;
  const Complexid site = EntityOpsPoint(to);
  ForEachEntityInLocation(EntityOpsSelection(owner, builderTypeIndex), at, [&](SEntity* builder) {
    // Each builder gets a command of its own with a list of one, so several matching builders are
    // each given the whole order.
    commands->IssueBuild(EntityOpsOne(builder), builder->Owner, 0, kCmdFlagScenarioTrigger, site,
                         static_cast<WORD>(buildingTypeIndex), 0);
    return true;
  });
}

void TriggerBuildLinkedEntities(BYTE owner, LONG builderTypeIndex, const TriggerLocation& at,
                                LONG buildingTypeIndex, const TriggerLocation& from, const TriggerLocation& to) {
  CommandContainer* commands = EntityOpsCommands();
  if (commands == nullptr) return;
  const Complexid first = EntityOpsPoint(from);
  const Complexid second = EntityOpsPoint(to);
  const WORD type = static_cast<WORD>(buildingTypeIndex);
  ForEachEntityInLocation(EntityOpsSelection(owner, builderTypeIndex), at, [&](SEntity* builder) {
    commands->IssueBuildAt(EntityOpsOne(builder), builder->Owner, 0, kCmdFlagScenarioTrigger, first, type, second,
                           type);
    return true;
  });
}

void TriggerAttackUnitWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                                   const EntityId& target) {
  // An id of 0 names no entity and is not resolved. It ends in the same early return as a target
  // that is gone.
  SEntity* victim = target.uqId != 0 ? target.Resolve() : nullptr;
  CommandControl* control = GetCommandControl();
  CommandContainer* commands = EntityOpsCommands();
  if (victim == nullptr || control == nullptr || commands == nullptr) return;
  Complexid aim;
  aim.AssignEntity(victim);
  ForEachEntityInLocation(EntityOpsSelection(owner, typeIndex), from, [&](SEntity* attacker) {
    // The victim may itself match the owner and type, and must not be ordered to attack itself.
    if (attacker == victim || attacker->apData[ED_ATTACK] == nullptr) return false;
    // Stays at all bits set unless the index names a filled weapon entry of the attacker's type.
    // With two weapons, index 2 fails the size test and a negative index fails the test before it;
    // the attack is still queued, with this value.
    DWORD weaponValue = static_cast<DWORD>(-1);
    const SEntityType* type = attacker->pType;
    if (type != nullptr && type->AttackShell != nullptr && weapon >= 0 &&
        static_cast<size_t>(weapon) < type->AttackShell->weapons.size() &&
        type->AttackShell->weapons[static_cast<size_t>(weapon)].pWeapon != nullptr)
      weaponValue = type->AttackShell->weapons[static_cast<size_t>(weapon)].pWeapon->dwUniqueId;
    const CEntityRefArray list = EntityOpsOne(attacker);
    commands->Queue(new CmdAttack(control, &list, attacker->Owner, 0, &aim, 0, kCmdFlagScenarioTrigger, weaponValue));
    return true;
  });
}
