// The issue functions of the command container: each trims the entity set
// it is given, thinks about the target where its order needs it and queues
// one command (or a few) of its type.
#include <algorithm>
#include <vector>

#include "chess/ChessComponent.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"

namespace {

// The unique number of the map entity on whose map the chess board stands.
constexpr DWORD kIssueChessMapUnique = 2;
// The path search of weapons that reach another map.
constexpr int kIssueLinkedPathCells = 2;
// Radii of the area searches that spread harvesters.
constexpr int kIssueHarvestRadius = 6;
constexpr int kIssueHarvestRetryRadius = 3;
// A host's occupied and incoming room below this counts.
constexpr LONG kIssueRoomLimit = 999;
// No facing for a formation an issue function builds.
constexpr float kIssueNoFacing = -360.0f;

SEntity* IssueEntityAt(const CEntityRefArray& set, int i) { return NEntityRefs::ToId(set[i]).Resolve(); }

// Returns the first entry that still resolves, or null for a set that is empty or wholly stale.
SEntity* IssueFirstLive(const CEntityRefArray& set) {
  for (int i = 0; i < set.GetCount(); ++i)
    if (SEntity* entity = IssueEntityAt(set, i)) return entity;
  return nullptr;
}

// Removes the entries that were blanked to all zeros. It runs from the back, so a removal shifts
// only entries that were already checked. Callers blank entries in their own loops and compact
// once afterwards, which keeps their indexes steady.
void IssueCompact(CEntityRefArray& set) {
  for (int i = set.GetCount() - 1; i >= 0; --i)
    if (set[i] == SXxxEntityRef{0, 0, 0}) set.RemoveAt(i);
}

bool IssueContains(const CEntityRefArray& set, const SEntity* entity) {
  for (int i = 0; i < set.GetCount(); ++i)
    if (NEntityRefs::ToId(set[i]).SameEntity(entity->Id)) return true;
  return false;
}

bool ChessGameInProgress() { return g_AXChess.IsActive() && g_AXChess.m_bStarted != 0; }

// The chess rules of the orders that move or attack: true when the order
// was turned into a chess move or dropped.
bool IssueTakenByChess(SEntity* first, const Complexid& target, DWORD flags) {
  // Once the game has started, orders with the server flag pass, and any other order is swallowed,
  // becoming a chess move if its target has a map position. Before the start, orders are dropped
  // only when the first entity stands on the chess map. That entity is dereferenced, so callers
  // must trim the set first.
  if (!g_AXChess.IsActive()) return false;
  if (g_AXChess.m_bStarted != 0) {
    if ((flags & kCmdFlagGSCommand) != 0) return false;
    MapPos at;
    if (target.GetMapPos(&at)) GetCommandServices()->ChessHandleMove(first, at);
    return true;
  }
  return first->mpPos.eidMap.uqId == kIssueChessMapUnique;
}

// Only targets that are map positions are tested; an entity target passes here wherever it stands.
bool IssueOutsidePlayableArea(const Complexid& target) {
  return target.kind == Complexid::KIND_MAPPOS && !target.mpPos.IsInPlayableArea(0);
}

}  // namespace

CommandContainer* GetRunningCommandContainer() {
  return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
}

CEntityRefArray CommandContainer::Alone(const SEntity* entity) {
  CEntityRefArray alone;
  alone.Add(NEntityRefs::ToRef(entity->Id));
  return alone;
}

// A null entity gives a default-constructed target instead of a failure.
Complexid CommandContainer::TargetOf(const SEntity* entity) {
  Complexid target;
  if (entity != nullptr) target.AssignEntity(entity);
  return target;
}

// Nearly every issue function calls this first. True means that at least one entry resolves, so
// IssueFirstLive gives a non-null entity right afterwards. The set may still hold stale entries,
// which is why later loops test each entity for null.
bool CommandContainer::TrimIssueSet(CEntityRefArray& entities, BYTE player, DWORD flags) {
  // Server and scenario-trigger orders may command entities of any owner.
  const bool anyOwner = (flags & (kCmdFlagGSCommand | kCmdFlagScenarioTrigger)) != 0;
  for (int i = 0; i < entities.GetCount(); ++i) {
    const SEntity* entity = IssueEntityAt(entities, i);
    // Stale entries stay until the command drops them; only the live
    // entities of another player go here.
    if (entity != nullptr && !anyOwner && entity->Owner != player) entities[i] = SXxxEntityRef{0, 0, 0};
  }
  IssueCompact(entities);
  return IssueFirstLive(entities) != nullptr;
}

void CommandContainer::IssueActivateWeapon(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                           DWORD weaponId) {
  if (!TrimIssueSet(entities, player, flags)) return;
  ICommandServices* services = GetCommandServices();
  bool single = false;
  for (int i = 0; i < entities.GetCount(); ++i) {
    SEntity* entity = IssueEntityAt(entities, i);
    SCmdWeapon weapon;
    // Only entities whose weapon can fire now and is marked for a single caster compete; the
    // others stay in the set untouched. If A, B and C all qualify, A is kept while B and C are
    // blanked. The set cannot become empty, since nothing is blanked until one entity has been
    // kept.
    if (entity == nullptr || !services->FindWeapon(entity, weaponId, &weapon) || !weapon.bCanFire ||
        (weapon.dwFlags & kWeaponFlagSingleCaster) == 0)
      continue;
    if (single) entities[i] = SXxxEntityRef{0, 0, 0};
    single = true;
  }
  IssueCompact(entities);
  Queue(new CmdActivateWeapon(m_pControl, &entities, player, 0, nullptr, param, flags, weaponId));
}

void CommandContainer::IssueAttack(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                   const Complexid& target, DWORD weaponId) {
  if (!TrimIssueSet(entities, player, flags)) return;
  if (!target.IsValid() || IssueOutsidePlayableArea(target)) return;
  SEntity* first = IssueFirstLive(entities);
  if (IssueTakenByChess(first, target, flags)) return;
  if (target.kind == Complexid::KIND_ENTITY) {
    // An entity target must still exist and have a valid position; otherwise the order ends
    // without a command.
    const SEntity* targetEntity = target.GetEntity();
    if (targetEntity == nullptr || !targetEntity->mpPos.IsValid()) return;
  }
  ICommandServices* services = GetCommandServices();
  // The aim is a copy because a linked-map weapon may move it to another map. From here on the
  // filter and the queued command must use the aim, not the target that was passed in.
  Complexid aim = target;
  SCmdWeapon weapon;
  // The weapon of the first live entity decides for the whole group. If the target cannot be moved
  // to the linked map, or that entity has no path near it, nobody attacks.
  if (services->FindWeapon(first, weaponId, &weapon) &&
      (weapon.dwFlags & (kWeaponFlagLinkFirst | kWeaponFlagLinkSecond)) != 0) {
    if (!services->MoveTargetToLinkedMap(&aim, weapon.dwFlags)) return;
    if (!services->HasPathNear(first, aim, kIssueLinkedPathCells)) return;
  }
  // With a named weapon, an entity stays only if it has that weapon and can influence the aim with
  // it. Stale entries go as well, so this branch can leave the set empty, which is checked before
  // queuing.
  if (weaponId != 0) {
    for (int i = 0; i < entities.GetCount(); ++i) {
      SEntity* entity = IssueEntityAt(entities, i);
      SCmdWeapon own;
      if (entity == nullptr || !services->FindWeapon(entity, weaponId, &own) ||
          !services->CanInfluenceTarget(entity, weaponId, aim))
        entities[i] = SXxxEntityRef{0, 0, 0};
    }
  } else if ((flags & kCmdFlagAICommand) == 0) {
    const SEntity* targetEntity = aim.GetEntity();
    // Without a named weapon, and unless the AI gave the order, occupants that can shoot from
    // their host join the attack. The walk runs from the back because occupants are appended to
    // the same set: with 3 entries it visits 2, 1 and 0 and never reaches the added ones. The
    // contains test prevents duplicates, and a host that is itself the target adds nobody.
    for (int i = entities.GetCount() - 1; i >= 0; --i) {
      SEntity* host = IssueEntityAt(entities, i);
      if (host == nullptr || host == targetEntity || !services->IsGarrisonHost(host)) continue;
      const int count = services->GetOccupantCount(host);
      for (int k = 0; k < count; ++k) {
        SEntity* occupant = services->GetOccupant(host, k);
        if (occupant != nullptr && services->OccupantCanShoot(host, occupant) && !IssueContains(entities, occupant))
          entities.Add(NEntityRefs::ToRef(occupant->Id));
      }
    }
  }
  IssueCompact(entities);
  if (entities.GetCount() == 0) return;
  Queue(new CmdAttack(m_pControl, &entities, player, 0, &aim, param, flags, weaponId));
}

void CommandContainer::IssueAutoCast(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, DWORD weaponId,
                                     BYTE on) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdAutoCast(m_pControl, &entities, player, 0, param, flags, weaponId, on));
}

void CommandContainer::IssueAutoRepair(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, BYTE on) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdAutoRepair(m_pControl, &entities, player, 0, param, flags, on));
}

void CommandContainer::IssueBuild(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& site,
                                  WORD entityType, LONG randomObj) {
  if (!TrimIssueSet(entities, player, flags)) return;
  if (SEntity* siteEntity = site.kind == Complexid::KIND_ENTITY ? site.GetEntity() : nullptr) {
    ICommandServices* services = GetCommandServices();
    for (int i = 0; i < entities.GetCount(); ++i) {
      SEntity* entity = IssueEntityAt(entities, i);
      // A worker already building this site is restarted and taken out of the set, so it gets no
      // second command for the same work. Of three workers with two already on the site, only the
      // third goes into the new CmdBuild. If no live entity is left, nothing is queued.
      if (entity == nullptr || services->GetBuildTarget(entity) != siteEntity) continue;
      if (g_pACommand != nullptr) g_pACommand->Restart(entity);
      entities[i] = SXxxEntityRef{0, 0, 0};
    }
    IssueCompact(entities);
    if (IssueFirstLive(entities) == nullptr) return;
  }
  Queue(new CmdBuild(m_pControl, &entities, player, 0, &site, param, flags, entityType, randomObj));
}

void CommandContainer::IssueBuildAt(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                    const Complexid& firstSite, WORD firstType, const Complexid& secondSite,
                                    WORD secondType) {
  if (!TrimIssueSet(entities, player, flags)) return;
  ICommandServices* services = GetCommandServices();
  SEntity* worker = nullptr;
  // One worker does both jobs, so the search takes the first entity that can build both types. The
  // types are looked up for the entity's owner, who can differ from the player when a server or
  // scenario order is given.
  for (int i = 0; i < entities.GetCount() && worker == nullptr; ++i) {
    SEntity* entity = IssueEntityAt(entities, i);
    if (entity == nullptr) continue;
    const SEntityType* first = GetPlayerEntityType(firstType, entity->Owner);
    const SEntityType* second = GetPlayerEntityType(secondType, entity->Owner);
    if (first != nullptr && second != nullptr && services->CanBuildType(entity, first) &&
        services->CanBuildType(entity, second))
      worker = entity;
  }
  if (worker == nullptr) return;
  const CEntityRefArray alone = CommandContainer::Alone(worker);
  // If the first site already exists as an entity, the worker is put on it at once and it is
  // recorded as the last placed site. Otherwise a build command places it.
  if (SEntity* site = firstSite.kind == Complexid::KIND_ENTITY ? firstSite.GetEntity() : nullptr) {
    services->WorkOnSite(worker, site);
    services->SetLastPlacedSite(site->Id);
  } else {
    Queue(new CmdBuild(m_pControl, &alone, player, 0, &firstSite, param, flags | kCmdFlagBuildChain, firstType, 0));
  }
  // The next two commands carry the Next flag and must stay in this order: the join command comes
  // before the one that builds the second type. The join command names no entity type, hence the
  // 0.
  Queue(new CmdBuild(m_pControl, &alone, player, 0, &secondSite, kBuildParamJoinSite, flags | kCmdFlagNext, 0, 0));
  Queue(new CmdBuild(m_pControl, &alone, player, 0, &secondSite, param, flags | kCmdFlagNext | kCmdFlagBuildChain,
                     secondType, 0));
}

void CommandContainer::IssueBuildWall(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                      const MapPos& start, WORD entityType, float length, float dir, float ydiff) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Complexid target;
  target.AssignMapPos(start);
  Queue(new CmdBuildWall(m_pControl, &entities, player, 0, &target, param, flags, entityType, length, dir, ydiff));
}

void CommandContainer::IssueCancelProduction(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                             BYTE index) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdCancelProduction(m_pControl, &entities, player, 0, param, flags, index));
}

void CommandContainer::IssueFormation(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                      const Complexid& target) {
  if (!TrimIssueSet(entities, player, flags)) return;
  if (IssueOutsidePlayableArea(target)) return;
  if (IssueTakenByChess(IssueFirstLive(entities), target, flags)) return;
  Queue(new CmdFormation(m_pControl, &entities, player, 0, &target, param, flags, kIssueNoFacing));
}

void CommandContainer::IssueGarrison(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                     const Complexid& host) {
  if (!TrimIssueSet(entities, player, flags)) return;
  ICommandServices* services = GetCommandServices();
  SEntity* hostEntity = host.kind == Complexid::KIND_ENTITY ? host.GetEntity() : nullptr;
  // With the garrison flag the set is not filtered by what the host accepts, and an empty set is
  // not reported. CmdGarrison then lets refused units of class 1 walk to the host, provided the
  // whole group has that class.
  const bool anyUnit = (flags & kCmdFlagGarrison) != 0;
  // Entities the host cannot take are dropped here, along with stale entries. A target that is no
  // host skips this filter, since CmdGarrison may take it in or turn the order round.
  if (hostEntity != nullptr && services->IsGarrisonHost(hostEntity) && !anyUnit) {
    for (int i = 0; i < entities.GetCount(); ++i) {
      SEntity* entity = IssueEntityAt(entities, i);
      if (entity == nullptr || !services->CanEnter(hostEntity, entity)) entities[i] = SXxxEntityRef{0, 0, 0};
    }
    IssueCompact(entities);
  }
  if (entities.GetCount() == 0) {
    // The refusal names no entity, because none is left in the set.
    if (!anyUnit && g_pGameServer != nullptr)
      g_pGameServer->PostEntityMessage(kMsgCannotGarrison, nullptr, player, nullptr);
    return;
  }
  // Of the entities that cannot walk, the one with the least room taken
  // goes alone.
  SEntity* lightest = nullptr;
  LONG lightestRoom = kIssueRoomLimit;
  for (int i = 0; i < entities.GetCount(); ++i) {
    SEntity* entity = IssueEntityAt(entities, i);
    if (entity == nullptr || services->HasMoveData(entity)) continue;
    // Room already promised to incoming entities counts as taken. An entity with 3 occupied and 1
    // incoming (4) wins over one with 2 and 3 (5), and on a tie the earlier one stays. If none is
    // below the limit, the whole set goes on unchanged.
    const LONG room = services->GetOccupiedRoom(entity) + services->GetIncomingRoom(entity);
    if (room < lightestRoom) {
      lightest = entity;
      lightestRoom = room;
    }
  }
  // This replaces the whole set, including entities that can walk. When the target is no host,
  // CmdGarrison then sends that target to the chosen entity.
  if (lightest != nullptr) entities = CommandContainer::Alone(lightest);
  Queue(new CmdGarrison(m_pControl, &entities, player, 0, &host, param, flags));
}

void CommandContainer::IssueHarvest(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                    const Complexid& resource) {
  if (!TrimIssueSet(entities, player, flags)) return;
  // A lone entity with param 0 gets param 2. The spreading below issues each worker alone through
  // this same function, so a group order with param 0 ends up with 2 for every worker too.
  if (param == 0 && entities.GetCount() == 1) param = 2;
  SEntity* first = resource.kind == Complexid::KIND_ENTITY ? resource.GetEntity() : nullptr;
  // This also ends the recursion: a set of one is queued directly and never spread.
  if (entities.GetCount() <= 1 || first == nullptr) {
    Queue(new CmdHarvest(m_pControl, &entities, player, 0, &resource, param, flags));
    return;
  }
  ICommandServices* services = GetCommandServices();
  const BYTE kind = services->GetResourceKind(first);
  std::vector<SEntity*> found;
  size_t next = 0;
  // Each search empties the list and starts reading it from the front, always centred on the
  // resource that was ordered.
  auto search = [&](int radius) {
    found.clear();
    next = 0;
    services->FindAround(first, radius, found);
  };
  search(kIssueHarvestRadius);
  SEntity* current = first;
  // With no room at the start, the first worker that has a load above 0 takes its resource from
  // the search. A load of 0 skips the loop and keeps the ordered resource.
  float room = 0.0f;
  CEntityRefArray walkers;
  for (int i = 0; i < entities.GetCount(); ++i) {
    SEntity* entity = IssueEntityAt(entities, i);
    if (entity == nullptr) continue;
    if (!services->HasHarvestData(entity)) {
      walkers.Add(entities[i]);
      continue;
    }
    const float load = services->GetHarvestLoad(entity, kind);
    int runOuts = 0;
    // Resources are filled one after another. With loads of 10 and a resource with 25 free, the
    // first two workers leave 15 and then 5; the third does not fit, so the next resource found is
    // taken and the 5 left over is given up.
    while (room < load) {
      SEntity* candidate = nullptr;
      while (next < found.size() && candidate == nullptr) {
        SEntity* at = found[next++];
        if (at != nullptr && at->DeadTime == 0 && services->GetResourceKind(at) == kind) candidate = at;
      }
      if (candidate == nullptr) {
        // The search starts again once per entity; when it runs out again
        // the entity shares the resource it has (no endless search when no
        // resource has room for a load).
        if (++runOuts > 1) break;
        search(kIssueHarvestRetryRadius);
        continue;
      }
      current = candidate;
      room = services->GetFreeCapacity(candidate);
    }
    // After a failed second search this can go below 0, which makes the next worker search again.
    room -= load;
    IssueHarvest(CommandContainer::Alone(entity), player, param, flags, TargetOf(current));
  }
  // Entities that cannot harvest still go along, as one formation towards the ordered resource.
  if (walkers.GetCount() > 0) IssueFormation(walkers, player, 0, flags, resource);
}

void CommandContainer::IssueHoldPosition(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags) {
  // A started chess game drops this order for every sender; unlike in IssueTakenByChess, the
  // server flag makes no exception. IssuePatrol and IssueStop do the same.
  if (!TrimIssueSet(entities, player, flags) || ChessGameInProgress()) return;
  Queue(new CmdHoldPosition(m_pControl, &entities, player, 0, nullptr, param, flags));
}

void CommandContainer::IssueMove(CEntityRefArray entities, BYTE player, const Complexid& target, BYTE param,
                                 DWORD flags, DWORD moveFlags, float minRange, float maxRange) {
  // No chess or playable-area test is made on this path, which CmdHarvest and CmdGarrison use for
  // the walks they queue while running.
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdMove(m_pControl, &entities, player, 0, &target, param, flags, moveFlags, minRange, maxRange));
}

void CommandContainer::IssuePassiveMove(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdPassiveMove(m_pControl, &entities, player, 0, nullptr, param, flags));
}

void CommandContainer::IssuePatrol(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                   const Complexid& point) {
  if (!TrimIssueSet(entities, player, flags) || ChessGameInProgress()) return;
  Queue(new CmdPatrol(m_pControl, &entities, player, 0, &point, param, flags));
}

void CommandContainer::IssuePause(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdPause(m_pControl, &entities, player, 0, nullptr, param, flags));
}

void CommandContainer::IssuePickupItem(CEntityRefArray entities, BYTE player, const Complexid& item, BYTE param,
                                       DWORD flags) {
  if (!TrimIssueSet(entities, player, flags)) return;
  // The order becomes two commands: the walk to the item, then the pickup with the Next flag so
  // that it waits behind the walk.
  Queue(new CmdMove(m_pControl, &entities, player, 0, &item, param, flags, 2, 0.0f, 0.0f));
  Queue(new CmdPickupItem(m_pControl, &entities, player, 0, &item, param, flags | kCmdFlagNext));
}

void CommandContainer::IssueProduce(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                    const SEntityType* type) {
  // The type is tested first because its unique id is read below; the command stores that id, not
  // the pointer.
  if (type == nullptr || !TrimIssueSet(entities, player, flags)) return;
  ICommandServices* services = GetCommandServices();
  for (int i = 0; i < entities.GetCount(); ++i) {
    SEntity* entity = IssueEntityAt(entities, i);
    if (entity == nullptr || !services->CanProduce(entity, type)) entities[i] = SXxxEntityRef{0, 0, 0};
  }
  IssueCompact(entities);
  if (entities.GetCount() == 0) return;
  Queue(new CmdProduce(m_pControl, &entities, player, 0, nullptr, param, flags, type->etiIndex.dwUniqueId));
}

void CommandContainer::IssueSelfKill(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdSelfKill(m_pControl, &entities, player, 0, nullptr, param, flags));
}

void CommandContainer::IssueSelfKill(CEntityRefArray entities, BYTE player, BYTE all, BYTE unfinished) {
  // Unfinished takes precedence over all: with both set the param is 2, with only all set it is 1,
  // and with neither it is 0.
  const BYTE param = unfinished != 0 ? 2 : all != 0 ? 1 : 0;
  // The typed zero selects the overload that takes flags. A plain 0 is an int, which converts
  // equally well to DWORD and BYTE, so the call would be ambiguous.
  IssueSelfKill(std::move(entities), player, param, DWORD{0});
}

void CommandContainer::IssueSetAggression(CEntityRefArray entities, BYTE player, BYTE level, DWORD flags) {
  if (!TrimIssueSet(entities, player, flags)) return;
  // The aggression level travels in the param slot of the command.
  Queue(new CmdSetAggresion(m_pControl, &entities, player, 0, nullptr, level, flags));
}

void CommandContainer::IssueSetRally(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                     const Complexid& point) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdSetRally(m_pControl, &entities, player, 0, &point, param, flags));
}

void CommandContainer::IssueSetWeaponTargetingMode(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                                   BYTE mode, BYTE weaponId) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdSetWeaponTargetingMode(m_pControl, &entities, player, 0, param, flags, mode, 0, weaponId));
}

void CommandContainer::IssueStop(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags) {
  if (!TrimIssueSet(entities, player, flags) || ChessGameInProgress()) return;
  Queue(new CmdStop(m_pControl, &entities, player, 0, nullptr, param, flags));
}

void CommandContainer::IssueUnGarrison(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                       const Complexid& target) {
  if (!TrimIssueSet(entities, player, flags)) return;
  // Hosts and garrisoned units may be mixed in one set, because CmdUnGarrison decides for each
  // entity when it runs. Only hosts make use of the target.
  Queue(new CmdUnGarrison(m_pControl, &entities, player, 0, &target, param, flags));
}

void CommandContainer::IssueWaitForBuildingSite(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags,
                                                const Complexid& site) {
  if (!TrimIssueSet(entities, player, flags)) return;
  Queue(new CmdWaitForBuildingSite(m_pControl, &entities, player, 0, &site, param, flags));
}
