/*
 * Measures entities for the counting trigger values by giving ForEachEntityInLocation a selection
 * and a test; the loop returns how many entities passed. The selection covers owner, type, removed
 * state and category, and the test adds what the single count asks for, such as level, visibility,
 * activity or group. Queued production, carried items and garrisons add up a total of their own
 * instead and drop the loop's result. Attribute controllers and selection hooks are globals that
 * may be null: IsFinished then answers yes, while the movement and harvest tests answer no.
 */
#include "triggers/TriggerCountValues.h"

#include "gameserver/commands/CmdBase.h"
#include "triggers/TriggerPlayers.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityVisibility.h"

// The hooks start as null, and a count that needs one returns 0 until it is set.
STriggerSelectionHooks g_TriggerSelectionHooks;

namespace {

// Sets owner and type only; the other tests keep the defaults of STriggerSelection, and callers
// switch off those they do not want.
STriggerSelection CountSelection(BYTE owner, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  return selection;
}

// The owner, type, map and removed tests without the category test.
STriggerSelection LivingSelection(BYTE owner, LONG typeIndex) {
  STriggerSelection selection = CountSelection(owner, typeIndex);
  selection.bCategoryTest = false;
  return selection;
}

// Without the build attribute every entity counts as finished. TriggerCountUnfinished depends on
// that answer.
bool IsFinished(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

bool PassesLevel(const SEntity* entity, LONG relation, LONG level) {
  const CAttackPart* attack = CAAttack::GetAttackPart(entity);
  if (attack == nullptr) return true;
  // The level index against the asked level counted from 1, both without
  // sign: an asked level of 0 stands above every index.
  const DWORD index = static_cast<DWORD>(attack->m_iLevel);
  // Asked level 2 becomes 1, so an entity with level index 1 passes all three relations. Asked
  // level 0 wraps round to 4294967295: "at most" then accepts every index, while "at least" and
  // "exactly" accept no ordinary one.
  const DWORD asked = static_cast<DWORD>(level) - 1u;
  switch (relation) {
    case kTriggerLevelAtLeast: return index >= asked;
    case kTriggerLevelExactly: return index == asked;
    case kTriggerLevelAtMost: return index <= asked;
    default: return false;
  }
}

// The slot a player code names, or -1.
int ViewingSlot(BYTE player) {
  const BYTE resolved = ResolveTriggerOwner(player);
  return resolved < kTriggerRecordSlots ? static_cast<int>(resolved) : -1;
}

using VisibilityTest = bool (*)(SEntity* entity, int player);

// The owner says whose entities are counted, the player whose view is tested. The player code is
// resolved once, before the loop, and a code without a slot must return here, since the tests
// expect a real slot number.
LONG CountByVisibility(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location, VisibilityTest test) {
  const int slot = ViewingSlot(player);
  if (slot < 0) return 0;
  return ForEachEntityInLocation(LivingSelection(owner, typeIndex), location,
                                 [slot, test](SEntity* entity) { return test(entity, slot); });
}

bool IsFogged(SEntity* entity, int player) {
  // Under fog: explored once, not seen now. A place never explored is under
  // the shroud, not the fog.
  return IsEntityInFogForPlayer(entity, player) && !IsEntityUnexploredForPlayer(entity, player);
}

// An attack under way: the attack data aims at an entity or a point.
bool InAttack(const SEntity* entity) { return CAAttack::HasTarget(entity); }
// Together with InAttack this tells two attacks apart: an attack under way without a target entity
// is aimed at a point on the ground.
bool HasTargetEntity(const SEntity* entity) { return CAAttack::GetTargetEntity(entity) != nullptr; }
bool HasHarvestTarget(const SEntity* entity) {
  return g_pCAHarvest != nullptr && g_pCAHarvest->HasValidTarget(entity);
}
bool IsMoving(const SEntity* entity) { return g_pCAMove != nullptr && g_pCAMove->IsMoving(entity); }
bool IsAnchored(const SEntity* entity) { return g_pCAMove != nullptr && g_pCAMove->IsAnchored(entity); }
// The type of the command at the head of the entity's queue; -1 without one.
LONG CurrentCommandType(const SEntity* entity) {
  const CmdBase* command = g_pACommand != nullptr ? g_pACommand->GetCurrentCommand(entity) : nullptr;
  return command != nullptr ? static_cast<LONG>(command->GetType()) : -1;
}
bool AttackMoves(const SEntity* entity) { return (entity->dwFlags2 & kTriggerAttackMoveFlag) != 0; }
// The build data's state while it carries out a build order; -1 without
// data or order.
LONG BuildState(const SEntity* entity) {
  const CBuildPart* part = g_pCABuild != nullptr ? g_pCABuild->GetBuildPart(entity) : nullptr;
  if (part == nullptr || !HasValidTargetRef(part->m_pTarget)) return -1;
  return static_cast<LONG>(part->m_ucActionState);
}

bool TriggerGroupsReadable() { return !TriggerGameHasSeveralHumans(); }

}  // namespace

LONG TriggerCountEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG relation, LONG level) {
  return ForEachEntityInLocation(CountSelection(owner, typeIndex), location, [relation, level](SEntity* entity) {
    // Both tests must pass, so an entity that IsFinished refuses is left out whatever level is
    // asked.
    return IsFinished(entity) && PassesLevel(entity, relation, level);
  });
}

LONG TriggerCountCategory(BYTE owner, LONG category, LONG terrain, const TriggerLocation& location) {
  STriggerSelection selection = CountSelection(owner, 0);
  // The type index 0 given above has no effect once the type test is off; the kind comparison in
  // the lambda decides instead. With the removed test off as well, entities already removed are
  // counted too.
  selection.bTypeTest = false;
  selection.bRemovedTest = false;
  selection.bCategoryTest = false;
  return ForEachEntityInLocation(selection, location, [category, terrain](SEntity* entity) {
    if (entity->Id.kind != category || !IsFinished(entity)) return false;
    // Terrain 2 is accepted before the type record is looked at; any other terrain needs that
    // record, so an entity without one is left out. Category 1 with terrain 0 counts finished
    // units whose terrain index is 0.
    return terrain == 2 || (entity->pType != nullptr && entity->pType->cTerrainIndex == terrain);
  });
}

LONG TriggerCountUnfinished(BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  return ForEachEntityInLocation(CountSelection(owner, typeIndex), location, [](SEntity* entity) {
    // The build attribute needs no null test here: without it IsFinished returns true and the &&
    // stops before the call. A different answer from IsFinished in that case would make this line
    // read through a null pointer.
    return !IsFinished(entity) && !g_pCAOnBuild->IsSiteNotStarted(entity);
  });
}

LONG TriggerCountVisible(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  return CountByVisibility(player, owner, typeIndex, location, &IsEntityVisibleToPlayer);
}

LONG TriggerCountFogged(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  return CountByVisibility(player, owner, typeIndex, location, &IsFogged);
}

LONG TriggerCountShrouded(BYTE player, BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  return CountByVisibility(player, owner, typeIndex, location, &IsEntityUnexploredForPlayer);
}

// The codes do not exclude one another: a moving unit that attacks an entity and has no harvest
// target matches both attack and attack move. Codes 0, 1, 6 and 15 do not ask for a unit; the
// other codes that can match do.
bool TriggerEntityPerformsAction(const SEntity* entity, LONG action) {
  const bool unit = entity->Id.kind == 1;
  switch (action) {
    case kTriggerActGroundAttack:
      return InAttack(entity) && !HasTargetEntity(entity);
    case kTriggerActAttack:
      // A valid harvest target rules the attack out, so an entity at harvest is not reported as
      // attacking.
      return InAttack(entity) && HasTargetEntity(entity) && !HasHarvestTarget(entity);
    case kTriggerActMove:
    case kTriggerActMove2:
      // Motion alone is not enough: the unit needs a current command too. A target entity turns
      // the same motion into an attack move.
      return unit && CurrentCommandType(entity) >= 0 && IsMoving(entity) && !AttackMoves(entity) &&
             !HasTargetEntity(entity);
    case kTriggerActAttackMove:
    case kTriggerActAttackMove2:
      if (!unit || !IsMoving(entity)) return false;
      // With a target entity, motion is enough, whatever the command and the flag say.
      if (HasTargetEntity(entity)) return true;
      // Without a target the flag counts only under a formation command. A moving unit with the
      // flag and some other command matches neither this code nor the plain move.
      return CurrentCommandType(entity) == eCmdFormation && AttackMoves(entity);
    // Idle is what remains when the listed activities are ruled out; of the commands only a build
    // order is checked. A unit that stands still under a patrol command can therefore be idle,
    // while the patrol code refuses it because it is not moving.
    case kTriggerActIdle:
      // A builder standing by its build order is at work, not idle.
      return unit && !IsAnchored(entity) && !InAttack(entity) && !IsMoving(entity) && !HasHarvestTarget(entity) &&
             !IsGarrisonedEntity(entity) && CurrentCommandType(entity) != eCmdBuild;
    case kTriggerActPatrol:
    case kTriggerActPatrol2:
      return unit && CurrentCommandType(entity) == eCmdPatrol && IsMoving(entity);
    case kTriggerActGoingToBuild:
      return BuildState(entity) == eBuildGoingToBuilding;
    case kTriggerActGarrisoned:
      return unit && IsGarrisonedEntity(entity);
    case kTriggerActNotGarrisoned:
      return unit && !IsGarrisonedEntity(entity);
    case kTriggerActHarvest:
      return unit && HasHarvestTarget(entity);
    case kTriggerActPlacingSite: {
      const LONG state = BuildState(entity);
      return state == eBuildWaitingForFreeSite || state == eBuildPlaceSite;
    }
    case kTriggerActAnchored:
      return unit && IsAnchored(entity);
    default:
      return false;
  }
}

LONG TriggerCountPerformingAction(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG action) {
  return ForEachEntityInLocation(LivingSelection(owner, typeIndex), location,
                                 [action](SEntity* entity) { return TriggerEntityPerformsAction(entity, action); });
}

LONG TriggerCountQueuedProduction(BYTE owner, LONG productTypeId, const TriggerLocation& location) {
  if (g_pCAProduce == nullptr) return 0;
  // With the type, removed and category tests off, the loop offers all the owner's entities in the
  // place, and the test for production data picks out the producers.
  STriggerSelection selection = CountSelection(owner, 0);
  selection.bTypeTest = false;
  selection.bRemovedTest = false;
  selection.bCategoryTest = false;
  LONG total = 0;
  const SEntityTypeRef product{0, static_cast<DWORD>(productTypeId)};
  ForEachEntityInLocation(selection, location, [&](SEntity* entity) {
    const ProducePart* part = g_pCAProduce->GetProducePart(entity);
    if (part == nullptr) return false;
    // The product is given by its unique type id, not by a table index as in the other counts. A
    // producer that holds 3 of the product and 4 other items adds 3 when asked for that id and 7
    // when asked for 0.
    total += productTypeId == 0 ? static_cast<LONG>(g_pCAProduce->GetQueuedCount(entity))
                                : static_cast<LONG>(part->CountOf(product, 2));
    // The loop counts producers, but the value wanted is the number of items, so its result is
    // dropped and the total is returned.
    return true;
  });
  return total;
}

LONG TriggerCountSelected(BYTE player, LONG typeIndex, const TriggerLocation& location) {
  if (g_TriggerSelectionHooks.pfnIsSelected == nullptr) return 0;
  BYTE code = player;
  // A selection belongs to one player, so the codes for several players are turned into the local
  // player before they are resolved.
  if (code == kTriggerPlayerAll || code == kTriggerPlayerPlaying) code = kTriggerPlayerLocal;
  const BYTE resolved = ResolveTriggerOwner(code);
  if (resolved >= kTriggerNormalSlots) return 0;
  const int slot = static_cast<int>(resolved);
  // The player decides whose selection is read, not who owns the entities: the loop runs over all
  // owners, so selected entities of other players count as well.
  return ForEachEntityInLocation(CountSelection(kTriggerPlayerAll, typeIndex), location, [slot](SEntity* entity) {
    return g_TriggerSelectionHooks.pfnIsSelected(slot, entity);
  });
}

bool TriggerGameHasSeveralHumans() {
  int humans = 0;
  // Only the normal slots are asked, and an answer other than 0 counts as one human. One human
  // against several computer players gives false, two humans give true.
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
    if (TriggerPlayerSlotUse(slot, 1, 0) != 0.0f) ++humans;
  return humans > 1;
}

LONG TriggerCountInGroup(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG group) {
  if (group < 0 || g_TriggerSelectionHooks.pfnIsInControlGroup == nullptr || !TriggerGroupsReadable()) return 0;
  // Group numbers above the last one fold into the number that means any group: 9 stays 9 and 15
  // becomes 10, so the hook is asked for 0 to 10 only.
  const LONG asked = group >= kTriggerControlGroups ? kTriggerControlGroups : group;
  return ForEachEntityInLocation(CountSelection(owner, typeIndex), location, [asked](SEntity* entity) {
    return g_TriggerSelectionHooks.pfnIsInControlGroup(entity, asked);
  });
}

LONG TriggerCountInSuperGroup(BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  if (g_TriggerSelectionHooks.pfnIsInSuperGroup == nullptr || !TriggerGroupsReadable()) return 0;
  return ForEachEntityInLocation(CountSelection(owner, typeIndex), location,
                                 [](SEntity* entity) { return g_TriggerSelectionHooks.pfnIsInSuperGroup(entity); });
}

LONG TriggerCountItems(BYTE owner, LONG typeIndex, LONG itemTypeIndex, const TriggerLocation& location) {
  // As entity types, 0 and 1 stand for every unit and building; an item must be one definite type,
  // so both give 0 here.
  if (g_pCAOnTrigger == nullptr || itemTypeIndex <= 1) return 0;
  const SEntityType* item = GetEntityType(static_cast<int>(itemTypeIndex));
  if (item == nullptr) return 0;
  // The caller names the item by table index, but carried items are matched by unique type id, so
  // the index is translated once before the loop.
  const DWORD itemId = item->etiIndex.dwUniqueId;
  LONG total = 0;
  ForEachEntityInLocation(CountSelection(owner, typeIndex), location, [&](SEntity* entity) {
    const int carried = g_pCAOnTrigger->CountEntityTriggers(entity, itemId);
    // Two units that carry 3 and 1 of the item give a total of 4, while the loop itself counts 2
    // entities.
    total += carried;
    return carried != 0;
  });
  return total;
}

LONG TriggerCountGarrisoned(BYTE owner, LONG hostTypeIndex, const TriggerLocation& location,
                            LONG occupantTypeIndex) {
  if (g_pCAGarrison == nullptr || g_pEntityManager == nullptr) return 0;
  const BYTE resolved = ResolveTriggerOwner(owner);
  // The owner code applies twice: the selection uses it for the hosts, and the inner loop compares
  // each occupant with the resolved value. For the every-player codes that second comparison is
  // left out.
  const bool anyOwner = resolved == kTriggerPlayerAll || resolved == kTriggerPlayerPlaying;
  LONG total = 0;
  ForEachEntityInLocation(CountSelection(owner, hostTypeIndex), location, [&](SEntity* host) {
    LONG inside = 0;
    // Occupants are found by asking each active entity whether it sits in this host, so the work
    // grows with the number of hosts times the number of active entities.
    for (const SEntityLink* link = g_pEntityManager->GetActiveChain().pHead; link != nullptr; link = link->pNext) {
      const SEntity* occupant = link->pEntity;
      if (occupant == host || occupant->DeadTime != 0) continue;
      if (!anyOwner && occupant->Owner != resolved) continue;
      if (!TriggerEntityMatchesType(occupant, occupantTypeIndex)) continue;
      if (g_pCAGarrison->IsGarrisonedIn(occupant, host)) ++inside;
    }
    // Three hosts that hold 5, 0 and 2 matching occupants give 7; the loop's own count would be 2.
    total += inside;
    return inside != 0;
  });
  return total;
}
