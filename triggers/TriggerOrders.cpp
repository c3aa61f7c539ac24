/*
 * Turns trigger actions into commands for the units found in a location. An action builds a
 * selection, walks the matching entities and hands each to IssueTriggerOrder with a point drawn
 * for it. That call acts at once for most kinds, but for kinds 7 to 9 it only puts the unit into
 * the caller's CTriggerOrderGroup; after the walk IssueTriggerGroupOrder sends one command for the
 * whole group. Commands go through the game server's container, while stopping, turning and
 * teleporting change the entity directly.
 */
#include "triggers/TriggerOrders.h"

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "triggers/TriggerPlayers.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityRefs.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// A data part that is present stands for an ability, so the orders below test it before they build
// a command the unit could not use.
bool HasData(const SEntity* entity, int kind) { return entity->apData[kind] != nullptr; }

// Takes over the command: without a game server or container it is deleted here, so callers pass a
// new object and keep no pointer to it.
void Queue(CmdBase* command) {
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  if (container == nullptr) {
    delete command;
    return;
  }
  container->Queue(command);
}

CEntityRefArray One(const SEntity* entity) {
  CEntityRefArray list;
  list.Add(NEntityRefs::ToRef(entity->Id));
  return list;
}

Complexid PointOf(const TriggerLocation& location) {
  Complexid target;
  target.AssignMapPos(location.mpPos);
  return target;
}

bool IsPatrolling(const SEntity* entity) {
  return g_pACommand != nullptr && g_pACommand->CountOfType(entity, eCmdPatrol) != 0;
}

void Turn(SEntity* entity, float direction, DWORD mode) {
  // A direction of exactly 0 means no turn, so an order cannot ask for heading 0 itself.
  if (direction != 0.0f && g_pCARotate != nullptr) g_pCARotate->SetDirection(entity, direction, mode);
}

// The weapon identifier of the index in the attack shell of the entity's
// type; -1 when it has none there.
DWORD WeaponValue(const SEntity* entity, LONG index) {
  const SEntityType* type = entity->pType;
  // A negative index is refused before the cast to size_t below, which would make it a huge
  // number. With two weapons in the shell, indexes 0 and 1 can give an identifier and index 2
  // gives 0xFFFFFFFF.
  if (type == nullptr || type->AttackShell == nullptr || index < 0) return static_cast<DWORD>(-1);
  const auto& weapons = type->AttackShell->weapons;
  if (static_cast<size_t>(index) >= weapons.size() || weapons[static_cast<size_t>(index)].pWeapon == nullptr)
    return static_cast<DWORD>(-1);
  return weapons[static_cast<size_t>(index)].pWeapon->dwUniqueId;
}

STriggerSelection Selection(BYTE owner, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  return selection;
}

// Gives each entity with an attack part its own command against one shared target. The command
// carries the entity's owner and not the `owner` argument, which may be a code for several
// players.
void AttackFrom(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon, const Complexid& target) {
  STriggerSelection selection = Selection(owner, typeIndex);
  selection.bCategoryTest = false;
  CommandControl* control = GetCommandControl();
  ForEachEntityInLocation(selection, from, [&](SEntity* entity) {
    if (!HasData(entity, ED_ATTACK) || control == nullptr) return false;
    const CEntityRefArray list = One(entity);
    Queue(new CmdAttack(control, &list, entity->Owner, 0, &target, 0, kCmdFlagScenarioTrigger,
                        WeaponValue(entity, weapon)));
    return true;
  });
}

// The first entity of an area query around the target's half cell that
// the test accepts; null when none does (or the place has no world).
template <typename Accept>
SEntity* FirstAround(const TriggerLocation& to, LONG range, Accept accept) {
  CWorldAttribute* world = GetMapPosWorld(to.mpPos);
  if (world == nullptr) return nullptr;
  const CellPos centre = to.mpPos.GetHalfCell();
  // A negative range is raised to 0, which leaves a query around the centre half cell alone.
  CAreaQuery* query = CAreaQuery::Begin(world, centre.x, centre.y, FindGridShape(0), range < 0 ? 0 : range, nullptr,
                                        true, 1, "TriggerOrder", __LINE__);
  if (query == nullptr) return nullptr;
  SEntity* found = nullptr;
  while (SEntity* candidate = query->Next()) {
    if (accept(candidate)) {
      found = candidate;
      break;
    }
  }
  // The loop breaks on a hit instead of returning, so the query is ended on both ways out.
  query->End();
  return found;
}

// The relation is read from a's side. Callers pass the owner of the garrison host or building site
// first, so that player's view of the unit's owner decides.
bool Hostile(BYTE a, BYTE b) { return TriggerGetRelation(a, b) == 2; }

// Kind 14: the nearest spot of a spreading search from the target where the
// entity may stand, at most kTriggerTeleportSteps steps out; none found,
// the entity stays.
void Teleport(SEntity* entity, const TriggerLocation& to, float direction) {
  MovePart* move = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
  if (move == nullptr || g_pPathFinder == nullptr || !to.mpPos.IsValid()) return;
  CPlasmaPos* search = CPlasmaPos::Init(__FILE__, __LINE__);
  if (search == nullptr) return;
  MapPos spot;
  bool found = false;
  // The search object has to be released on every way out, so an exception releases it here and is
  // then passed on.
  try {
    const BYTE terrain = entity->pType != nullptr ? entity->pType->cTerrainIndex : BYTE{0};
    search->Start(1, to.mpPos, entity, nullptr, g_pCAMove->GetMoveType(entity), terrain, 15,
                  static_cast<float>(kTriggerTeleportSteps), 1, nullptr);
    MapPos candidate = to.mpPos;
    // Step 0 tests the target itself without calling Next, and steps 1 to 100 each fetch one more
    // candidate, so at most 101 places are tried. Each goes through FloatFromCell before the test,
    // so the spot kept is exactly the position that was accepted.
    for (int step = 0; step <= kTriggerTeleportSteps; ++step) {
      if (step > 0 && !search->Next(&candidate)) break;
      candidate.FloatFromCell();
      if (g_pPathFinder->CanPlaceEntity(entity, candidate, false)) {
        spot = candidate;
        found = true;
        break;
      }
    }
  } catch (...) {
    CPlasmaPos::Release(search);
    throw;
  }
  CPlasmaPos::Release(search);
  // Nothing about the entity has changed up to here. Turning and stopping come after this test so
  // that a failed search leaves the unit at what it was doing.
  if (!found) return;
  Turn(entity, direction, 2);
  StopEntityActivities(entity);
  Complexid target;
  target.AssignMapPos(spot);
  move->Teleport(target, false);
}

}  // namespace

bool CTriggerOrderGroup::Add(const SXxxEntityRef& ref) {
  // Slot and unique number share one 64-bit key: slot 2 with unique 5 gives 0x0000000200000005.
  // The slot is widened before the shift, since a shift by 32 does not fit a 32-bit type.
  const ULONGLONG key = (ULONGLONG{ref.wSlot} << 32) | ref.dwUnique;
  if (!m_Keys.insert(key).second) return false;
  // Doubling storage: the array's own step of 32 would copy the list anew
  // every 32 units.
  if (m_List.GetCount() == m_List.GetCapacity()) m_List.Reserve(m_List.GetCapacity() < 16 ? 32 : 2 * m_List.GetCapacity());
  m_List.Add(ref);
  return true;
}

// Handles one entity. A unit that lacks the data part its kind asks for, or finds no host,
// resource or site, gets no command, and the caller is not told.
void IssueTriggerOrder(const TriggerOrder& order) {
  SEntity* entity = order.pEntity;
  CommandControl* control = GetCommandControl();
  if (entity == nullptr || control == nullptr) return;
  const CEntityRefArray list = One(entity);
  const Complexid target = PointOf(order.to);
  const BYTE owner = entity->Owner;
  const DWORD flags = kCmdFlagScenarioTrigger;
  const bool moves = HasData(entity, ED_MOVE);
  switch (order.iKind) {
    case 0:
      Queue(new CmdAttack(control, &list, owner, 0, &target, 0, flags, 0));
      break;
    case 1:
    case 2:
      if (moves) Queue(new CmdFormation(control, &list, owner, 0, &target, 0, flags | kCmdFlagAttackMove, 1000.0f));
      break;
    case 3:
      if (moves) Queue(new CmdFormation(control, &list, owner, 0, &target, 0, flags, 1000.0f));
      break;
    case 4:
      // Stopping comes first, so the turn is not among the activities being stopped.
      StopEntityActivities(entity);
      Turn(entity, order.fDirection, 0);
      break;
    case 5:
      if (moves) {
        // A unit that already has a patrol command gets kCmdFlagNext in addition; a unit without
        // one gets the plain patrol.
        const DWORD next = IsPatrolling(entity) ? kCmdFlagNext : 0;
        Queue(new CmdPatrol(control, &list, owner, 0, &target, 0, flags | kCmdFlagAttackMove | next));
      }
      break;
    case 7:
    case 8:
    case 9:
      // Only collects the unit; the command follows from IssueTriggerGroupOrder. Without a group
      // these kinds do nothing, which is why TriggerOrderUnit replaces them before it calls.
      if (moves && order.pGroup != nullptr) order.pGroup->Add(NEntityRefs::ToRef(entity->Id));
      break;
    case 10:
      if (HasData(entity, ED_GARRISON)) {
        // The point names a place and not a building, so the host is looked up within 3 of it: the
        // first entity that can take a garrison and whose owner is not hostile to the unit's
        // owner.
        SEntity* host = FirstAround(order.to, 3, [&](SEntity* c) {
          return HasData(c, ED_ONGARRISON) && !Hostile(c->Owner, owner);
        });
        if (host != nullptr) {
          Complexid hostTarget;
          hostTarget.AssignEntity(host);
          Queue(new CmdGarrison(control, &list, owner, 0, &hostTarget, 0, flags));
        }
      }
      break;
    case 12:
      if (HasData(entity, ED_HARVEST)) {
        // Searches as far as the location's own radius, unlike the fixed 3 for garrison and build,
        // and takes a resource of any owner.
        SEntity* resource = FirstAround(order.to, order.to.iRadius, [](SEntity* c) { return HasData(c, ED_ONGATHER); });
        if (resource != nullptr) {
          Complexid resourceTarget;
          resourceTarget.AssignEntity(resource);
          Queue(new CmdHarvest(control, &list, owner, 0, &resourceTarget, 0, flags));
        }
      }
      break;
    case 14:
      Teleport(entity, order.to, order.fDirection);
      break;
    case 15:
      // The container is tested here because IssueBuild is called on it directly and does not pass
      // through the null check in Queue.
      if (HasData(entity, ED_BUILD) && g_pGameServer != nullptr && g_pGameServer->GetCommandContainer() != nullptr) {
        SEntity* site = FirstAround(order.to, 3, [&](SEntity* c) {
          return HasData(c, ED_ONBUILD) && !Hostile(c->Owner, owner);
        });
        if (site != nullptr) {
          Complexid siteTarget;
          siteTarget.AssignEntity(site);
          g_pGameServer->GetCommandContainer()->IssueBuild(list, owner, 0, flags, siteTarget, site->wTypeIndex, 0);
        }
      }
      break;
    case 11:
      Queue(new CmdUnGarrison(control, &list, owner, 0, nullptr, 0, flags | kCmdFlagAttackMove));
      break;
    case 13:
      if (HasData(entity, ED_ONGARRISON)) Queue(new CmdSetRally(control, &list, owner, 0, &target, 0, flags));
      break;
    case 16:
      if (moves) {
        Queue(new CmdHoldPosition(control, &list, owner, 0, nullptr, 0, flags));
        // The hold command waits in the queue, but the turn is applied to the entity at once.
        Turn(entity, order.fDirection, 2);
      }
      break;
    default:
      // 6 and every kind above 16 give no order.
      break;
  }
}

void IssueTriggerGroupOrder(const CEntityRefArray& group, LONG kind, const TriggerLocation&,
                            const TriggerLocation& to) {
  CommandControl* control = GetCommandControl();
  if (control == nullptr || group.GetCount() == 0 || kind < 7 || kind > 9) return;
  // The first unit stands for the group: its owner goes into the command and its patrol state
  // decides on kCmdFlagNext. If it no longer resolves, the whole group gets no order.
  SEntity* first = NEntityRefs::ToId(group[0]).Resolve();
  if (first == nullptr) return;
  const Complexid target = PointOf(to);
  const DWORD flags = kCmdFlagScenarioTrigger;
  if (kind == 9) {
    const DWORD next = IsPatrolling(first) ? kCmdFlagNext : 0;
    Queue(new CmdPatrol(control, &group, first->Owner, 0, &target, 0, flags | kCmdFlagAttackMove | next));
    return;
  }
  Queue(new CmdFormation(control, &group, first->Owner, 0, &target, 0,
                         kind == 8 ? flags | kCmdFlagAttackMove : flags, 1000.0f));
}

SEntity* FindTargetInLocation(const TriggerLocation& location) {
  STriggerSelection selection = Selection(kTriggerPlayerAll, 0);
  selection.bMapTest = false;
  // With a limit of 1 the walk ends at the first match, so `found` is not overwritten by a later
  // entity.
  selection.iAmount = 1;
  SEntity* found = nullptr;
  ForEachEntityInLocation(selection, location, [&](SEntity* entity) {
    found = entity;
    return true;
  });
  return found;
}

void TriggerOrderEntitiesAmount(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG kind,
                                const TriggerLocation& to, float direction, LONG amount) {
  // Turns single kinds into group kinds: with kind 5 the units are collected as kind 9 and share
  // one patrol. Kind 2 is not converted, so each unit still gets its own command and point. No
  // result (7, 8, 9) is the source of a later line, so a kind changes at most once.
  if (kind == 3) kind = 7;
  if (kind == 1) kind = 8;
  if (kind == 5) kind = 9;
  STriggerSelection selection = Selection(owner, typeIndex);
  selection.iAmount = amount;
  CTriggerOrderGroup group;
  // A working copy, because RandomPointInTriggerLocation changes the location it is given and `to`
  // is const.
  TriggerLocation point = to;
  ForEachEntityInLocation(selection, from, [&](SEntity* entity) {
    RandomPointInTriggerLocation(point);
    IssueTriggerOrder({entity, kind, point, &group, direction});
    return true;
  });
  // The group gets a fresh point drawn after the walk, so its units share one destination and not
  // the points drawn for them singly. An empty group draws one too, but then gets no command.
  RandomPointInTriggerLocation(point);
  IssueTriggerGroupOrder(group.List(), kind, from, point);
}

// Kinds are taken as given here, unlike in TriggerOrderEntitiesAmount: kind 3 sends every unit to
// its own random point, while kind 7 sends them together to one.
void TriggerOrderEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG kind,
                          const TriggerLocation& to, float direction) {
  STriggerSelection selection = Selection(owner, typeIndex);
  CTriggerOrderGroup group;
  TriggerLocation point = to;
  ForEachEntityInLocation(selection, from, [&](SEntity* entity) {
    RandomPointInTriggerLocation(point);
    IssueTriggerOrder({entity, kind, point, &group, direction});
    return true;
  });
  RandomPointInTriggerLocation(point);
  IssueTriggerGroupOrder(group.List(), kind, from, point);
}

void TriggerOrderEntityCategory(BYTE owner, LONG category, LONG terrain, const TriggerLocation& from, LONG kind,
                                const TriggerLocation& to, float direction) {
  STriggerSelection selection = Selection(owner, 0);
  // The selection's type and category tests are switched off, and the callback filters by Id.kind
  // and terrain index instead.
  selection.bTypeTest = false;
  selection.bCategoryTest = false;
  CTriggerOrderGroup group;
  TriggerLocation point = to;
  ForEachEntityInLocation(selection, from, [&](SEntity* entity) {
    if (entity->Id.kind != category) return false;
    // Terrain 2 skips the test, so an entity without a type passes; with another terrain it is
    // left out.
    if (terrain != 2 && (entity->pType == nullptr || entity->pType->cTerrainIndex != terrain)) return false;
    RandomPointInTriggerLocation(point);
    IssueTriggerOrder({entity, kind, point, &group, direction});
    return true;
  });
  RandomPointInTriggerLocation(point);
  IssueTriggerGroupOrder(group.List(), kind, from, point);
}

void TriggerAttackWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                               const TriggerLocation& to) {
  Complexid target = PointOf(to);
  // The target is picked once before the walk, so all attackers share it. With nobody at the
  // location the target remains the point.
  if (SEntity* found = FindTargetInLocation(to)) target.AssignEntity(found);
  AttackFrom(owner, typeIndex, from, weapon, target);
}

void TriggerAttackGroundWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                                     const TriggerLocation& to) {
  // Uses the point even when entities stand there, which is the difference from
  // TriggerAttackWithEntities.
  AttackFrom(owner, typeIndex, from, weapon, PointOf(to));
}

void TriggerSetAggression(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG value) {
  STriggerSelection selection = Selection(owner, typeIndex);
  selection.bCategoryTest = false;
  const BYTE resolved = ResolveTriggerOwner(owner);
  // The selection above gets the code as given, while the commands need a real player slot, so the
  // resolved owner is used for them.
  const bool everyone = IsTriggerEveryPlayer(resolved);
  CommandControl* control = GetCommandControl();
  ForEachEntityInLocation(selection, from, [&](SEntity* entity) {
    if ((entity->Id.kind != 1 && entity->Id.kind != 2) || control == nullptr) return false;
    const CEntityRefArray list = One(entity);
    // Only the low byte counts: 258 (0x102) becomes level 2.
    const BYTE level = static_cast<BYTE>(value & 0xFF);
    if (everyone) {
      // The number of commands is entities times slots: 5 entities with the 12 slots queue 60.
      // Slots without a player are not left out.
      for (int slot = 0; slot < kTriggerNormalSlots; ++slot)
        Queue(new CmdSetAggresion(control, &list, static_cast<BYTE>(slot), 0, nullptr, level,
                                  kCmdFlagScenarioTrigger));
    } else {
      Queue(new CmdSetAggresion(control, &list, resolved, 0, nullptr, level, kCmdFlagScenarioTrigger));
    }
    return true;
  });
}

// `to` is a copy, so drawing the random point does not touch the caller's location.
void TriggerOrderUnit(const EntityId& unit, LONG kind, TriggerLocation to, float direction) {
  if (unit.uqId == 0) return;
  SEntity* entity = unit.Resolve();
  if (entity == nullptr) return;
  // No group exists for a single unit, so the group kinds become their single counterparts: 7 a
  // formation move, 8 one with attack move, 9 a patrol.
  if (kind == 7) kind = 3;
  if (kind == 8) kind = 2;
  if (kind == 9) kind = 5;
  RandomPointInTriggerLocation(to);
  IssueTriggerOrder({entity, kind, to, nullptr, direction});
}
