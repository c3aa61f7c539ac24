/*
 * Runs builders through their jobs: walking to a site, placing it, building or repairing, and
 * travelling through tunnels. Each builder has a part with a small state machine: Start sets the
 * target and first state, Step runs states until one has to wait, and End gives back what the job
 * took. While a job lasts, the building counts the builder and may list it as a worker, and the
 * builder's footprint may be off the grid. CABuild holds the parts, checks and starts jobs, and
 * answers questions about building for other code.
 */
#include "world/attributes/building/BuildController.h"

#include <cmath>
#include <cstdint>

#include "core/system/FloatRounding.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/math/WorldIds.h"
#include "core/errors/XxxException.h"
#include "core/errors/ResultCodes.h"

// MakeCurrent points both at the same controller; the destructor clears each one only if it still
// points at the controller being destroyed.
CABuild* g_pCABuild = nullptr;
CABuild* g_pBuildMeasureGroup = nullptr;

namespace {

// Indexed by the action state, so the order must follow the state values, as must that of the
// measure names below.
const char* const kBuildStateNames[kBuildStateCount] = {
    "eThinkGoingToBuilding", "eThinkWaitingForFreeBuildingSite", "eThinkPlaceBuildingSite",
    "eThinkTurnToBuilding",  "eThinkBuild",                      "eThinkFinishBuild",
    "eThinkRepair",          "eThinkFinishRepair",               "eThinkGarrisonToBuilding",
    "eThinkBuildTunnel",     "eThinkTeleportToTunnel"};
const char* const kBuildMeasureNames[kBuildStateCount] = {
    "ThinkGoingToBuilding", "ThinkWaitingForFreeSite", "ThinkPlaceBuildingSite", "ThinkTurnToBuilding",
    "ThinkBuild",           "ThinkFinishBuild",        "ThinkRepair",            "ThinkFinishRepair",
    "ThinkGarrisonToBuilding", "ThinkBuildTunnel",     "ThinkTeleportToTunnel"};

// The most states one step runs through before it waits.
constexpr int kBuildStatesPerStep = 16;
// Used for each pause in which a state waits to be tried again, and when a step has used up its
// states.
constexpr DWORD kBuildRetrySleep = 10;
// The reach within which a builder works (cells).
constexpr float kBuildReach = 1.0f;
// DieShell flag: a dead building of the type can still be worked on.
constexpr BYTE kBuildDeadWorkable = 0x08;
// The builder type that keeps building a started site on its own.
constexpr DWORD kBuildOwnTypeId = kOnBuildOwnTypeId;
// Travel time of a tunnel per world unit (frames).
constexpr float kBuildTunnelFramesPerUnit = 5.0f;
// Scores of ChooseBuilder: start values and the weight of queued builds.
constexpr LONG kBuildChooseStartScore = 9999;
constexpr float kBuildChooseStartDistance = 99999.0f;
constexpr LONG kBuildQueuedBuildWeight = 5;
// The kind under which a site's condition chain runs.
constexpr DWORD kBuildConditionKind = 2;

// Frame 0 stands in when no game server exists.
DWORD BuildFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u; }

bool BuildAlive(const SEntity* entity) {
  // Both marks count: the entity's own dead time, and the Die controller's answer if there is one.
  return entity != nullptr && entity->DeadTime == 0 && (g_pCADie == nullptr || !g_pCADie->IsDead(entity));
}

DWORD BuildTypeId(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0u;
}

// The ability to repair has no flag of its own: a repair space above zero grants it.
bool BuildRepairs(const SEntity* builder) {
  const BuildShell* shell =
      builder != nullptr && builder->pType != nullptr ? builder->pType->BuildShell.get() : nullptr;
  return shell != nullptr && shell->fRepairSpace > 0.0f;
}

void BuildPost(BYTE kind, const SEntity* a, const SEntity* b, LONG value1, LONG value2) {
  if (g_pGameServer == nullptr) return;
  // A null entity is sent as an empty id, so the message still goes out.
  const EntityId first = a != nullptr ? a->Id : EntityId();
  const EntityId second = b != nullptr ? b->Id : EntityId();
  g_pGameServer->PostMessage(kind, &first, &second, value1, value2, nullptr);
}

// While it works on a building the builder stands in no footprint of its
// own and takes no room in its area: the builders crowd the site.
void BuildLiftFootprint(SEntity* builder) {
  // The building and repair states call this again on every step of work, so it has to bear being
  // repeated.
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(builder);
  if (g_pAArea != nullptr) g_pAArea->SetRadius(builder, 0.0f);
}

// Whether the builder's footprint is off the map grid, lifted for its work
// and not set down yet. A dead builder or one inside a host stays off.
bool BuildFootprintLifted(const SEntity* builder) {
  const auto* onMap = static_cast<const SOnMapData*>(builder->apData[ED_ONMAP]);
  // A cell count of zero is the sign of a lifted footprint. An entity without a map record is
  // never reported as lifted.
  if (onMap == nullptr || onMap->iCellCount != 0 || builder->DeadTime != 0) return false;
  if (g_pCAGarrison != nullptr && g_pCAGarrison->GetGarrisonedFlag(builder)) return false;
  return builder->pType != nullptr && builder->pType->SquareBaseShell != nullptr;
}

// The builder's lifted footprint goes back where it stands, once.
void BuildPutFootprintBack(SEntity* builder) {
  // The test keeps a footprint that is already on the grid from being placed a second time, so End
  // may call this whether or not work had begun.
  if (g_pCASquareBase != nullptr && BuildFootprintLifted(builder))
    g_pCASquareBase->PlaceFootprint(builder, builder->mpPos);
}

// The work is done: the builder's footprint is back where it stands and its
// area lock goes.
void BuildSetDownFootprint(SEntity* builder) {
  BuildPutFootprintBack(builder);
  if (g_pAArea != nullptr) g_pAArea->Unlock(builder);
}

// Whether the footprints of two sites overlap (map cells, corner positions).
bool BuildFootprintsOverlap(const SEntity* a, const SEntity* b) {
  if (g_pCASquareBase == nullptr) return false;
  const LONG ax = a->spPos.x, ay = a->spPos.y, bx = b->spPos.x, by = b->spPos.y;
  // A size of zero or less counts as one cell below. Sites that only touch do not overlap: with a
  // at 10 and 3 wide, b at 13 is clear of it, while b at 12 shares a cell.
  const LONG aw = g_pCASquareBase->GetSizeX(a), ah = g_pCASquareBase->GetSizeY(a);
  const LONG bw = g_pCASquareBase->GetSizeX(b), bh = g_pCASquareBase->GetSizeY(b);
  return ax < bx + (bw > 0 ? bw : 1) && bx < ax + (aw > 0 ? aw : 1) && ay < by + (bh > 0 ? bh : 1) &&
         by < ay + (ah > 0 ? ah : 1);
}

// The damage level of the hit points as the Die part counts it; a level
// that rises is told with message 36.
void BuildRefreshDamageLevel(SEntity* building) {
  CDiePart* die = g_pCADie != nullptr ? g_pCADie->GetDiePart(building) : nullptr;
  if (die == nullptr || building->fMaxHp <= 0.0f) return;
  const DieShell* shell = building->pType != nullptr ? building->pType->DieShell.get() : nullptr;
  // Without fire phases there are four levels. With them there are as many as phases, and one more
  // unless flag 2 is set.
  LONG steps = 4;
  if (shell != nullptr && shell->pDieByFire != nullptr) {
    steps = static_cast<LONG>(shell->pDieByFire->Phases.GetCount());
    if ((shell->pDieByFire->ucFlags & 2) == 0) ++steps;
  }
  LONG level = 0;
  if (building->fHp > 0.0f) {
    // Rounded up, so a building with hit points left has at least level 1. With 4 steps and 1000
    // points at most, 250 points give level 1, 260 give level 2 and 1000 give level 4.
    level = static_cast<LONG>(std::ceil(building->fHp * static_cast<float>(steps) / building->fMaxHp));
    if (level < 1) level = 1;
  }
  // A falling level is stored without a message. The comparison needs the old level, so the new
  // one is stored only at the end.
  if (level > die->m_iDamageLevel && g_pGameServer != nullptr) {
    const EntityId id = building->Id;
    // Stage in the number, game time in the object field (as message 34).
    g_pGameServer->PostMessage(kBuildMsgDamageLevel, &id, nullptr, 0, level,
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(g_pGameServer->m_iGameTime)));
  }
  die->m_iDamageLevel = level;
}

// Within reach of the building: one cell between their cells, or between
// their outlines (in cells of two world units, beyond the cell the builder
// stands in), as the move that brought it ends beside the footprint.
bool BuildInReach(const CAttributeTarget* target, const SEntity* self) {
  // A range of 3 world units gives 0.5, which is in reach; a range of 4 gives exactly 1 and is
  // not, as the second test is strict.
  return target->DistanceToTarget(self) <= kBuildReach || target->TargetRange(self) * 0.5f - 1.0f < kBuildReach;
}

CommandContainer* BuildCommands() { return g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- target

void BuildTarget::Clear() {
  SEntity* self = GetOwnerEntity();
  // The commands are finished while the target still stands, as the flags that ask for it belong
  // to the target. StopBuild then leads to End, which uses ClearTarget and not this method, so the
  // two do not call each other in a circle.
  if ((flags & kBuildTargetFinishCommands) != 0 && self != nullptr && g_pACommand != nullptr)
    g_pACommand->FinishBuildCommands(self);
  ClearTarget();
  if (self != nullptr && g_pCABuild != nullptr) g_pCABuild->StopBuild(self);
}

// ---------------------------------------------------------------- part

CBuildPart::CBuildPart(SEntity* entity, AttributeControl* control, const BuildShell* shell)
    : CAttributePart(entity, control, shell) {
  if (shell != nullptr) {
    m_BuildableTypes = shell->buildableTypes;
    m_ucShellByte = shell->cFlags;
  }
  m_pTarget = new BuildTarget(this);
  auto* build = static_cast<CABuild*>(control);
  // The two helper thinkers run on the controller's automatic controls, not on the controller
  // itself, so those controls must outlive the part.
  m_pRepairThinker = std::make_unique<CEntityThinker>(build != nullptr ? build->GetAutoRepair() : nullptr, entity);
  m_pRepairThinker->SetIdle();
  m_pBuildThinker = std::make_unique<CEntityThinker>(build != nullptr ? build->GetAutoBuild() : nullptr, entity);
  // The repair thinker starts idle and waits to be switched on; the build thinker runs from the
  // start for builders that can repair.
  if (!BuildRepairs(entity)) m_pBuildThinker->SetIdle();
  m_ucActionState = eBuildGoingToBuilding;
  SetIdle();
}

CBuildPart::~CBuildPart() {
  m_pRepairThinker.reset();
  m_pBuildThinker.reset();
}

// Reading and writing share this one sequence, so the order of the calls is the saved layout.
// Saved frames are checked right after each is handled, before later code can count from them.
void CBuildPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeFloat(m_fWorkTime);
  stream.SerializeU32(m_dwLastWorkFrame);
  CheckSavedPastFrame(stream, m_dwLastWorkFrame);
  stream.SerializeU32(m_dwStateFrame);
  CheckSavedPastFrame(stream, m_dwStateFrame);
  stream.SerializeU8(m_ucShellByte);
  stream.SerializeU8(m_ucSaved);
  stream.SerializeU32(GetBuildTarget()->m_dwOrder);
  SerializeMapPos(stream, m_TunnelEnd);
  stream.SerializeU32(m_dwTravelTime);
  // Only a value that was read is tested; one that is too large ends loading with an exception.
  if (!stream.IsWriting() && m_dwTravelTime > kSavedFrameSpanLimit) throw CXxxException(XXX_E_BADFORMAT);
  stream.SerializeU32(m_dwTunnelEntered);
  CheckSavedPastFrame(stream, m_dwTunnelEntered);
  m_eidTunnel.Serialize(stream);
  m_eidBuilding.Serialize(stream);
  SerializeThinkerRecord(stream, *m_pRepairThinker);
  SerializeThinkerRecord(stream, *m_pBuildThinker);
  SerializeThinkerPlace(stream);
}

void CBuildPart::Start(const Complexid& target, BYTE type, DWORD flags, DWORD word) {
  // The old job must end before its building id is overwritten, or that building would keep a
  // builder counted that has left.
  End();
  BuildTarget* buildTarget = GetBuildTarget();
  SEntity* building = target.kind == Complexid::KIND_ENTITY ? target.GetEntity() : nullptr;
  if (building != nullptr)
    buildTarget->SetTargetEntity(building, type, flags);
  else
    buildTarget->SetTarget(&target, type, flags, nullptr);
  // The order bit is added to whatever word the caller gives; the approach hands the result on to
  // the move controller.
  buildTarget->m_dwOrder = word | kBuildOrderBit;
  if (type == kBuildTargetTunnel) {
    MapPos end;
    if (target.GetMapPos(&end)) m_TunnelEnd = end;
    // The travel time follows from the straight distance between the builder and the tunnel's end,
    // at five frames a unit: 30 across and 40 along make 50 units, so 250 frames.
    const float dx = m_TunnelEnd.fp.x - m_pEntity->fpPos.x;
    const float dy = m_TunnelEnd.fp.y - m_pEntity->fpPos.y;
    m_dwTravelTime = static_cast<DWORD>(XxxFloatToInt(kBuildTunnelFramesPerUnit * FastSqrt(dx * dx + dy * dy)));
    m_eidTunnel = building != nullptr ? building->Id : EntityId();
    // A tunnel job raises no counter and lists no worker, which is why it returns before the steps
    // below.
    SetActionState(eBuildGarrisonToBuilding);
    return;
  }
  m_eidBuilding = building != nullptr ? building->Id : EntityId();
  // Paired with the LowerCounter call in End, which finds the building again through the stored
  // id.
  if (building != nullptr && g_pCAOnBuild != nullptr) g_pCAOnBuild->RaiseCounter(building, 0);
  m_ucRetries = 0;
  SetActionState(eBuildGoingToBuilding);
}

// Gives back what the job holds: the counter, the worker entry, the footprint, the area lock and
// the target. The idle test lets it be called at any time without lowering a counter twice.
void CBuildPart::End() {
  if (GetState() == IDLE) return;
  // The building may be gone by now. Its counter and worker list need no care then, but the
  // builder still has to be set down.
  SEntity* building = m_eidBuilding.Resolve();
  if (building != nullptr && g_pCAOnBuild != nullptr) {
    g_pCAOnBuild->LowerCounter(building, 0);
    // The worker entry exists only once the builder has reached the turning state, and this flag
    // records that.
    if (m_ucSaved != 0) g_pCAOnBuild->RemoveWorker(building, m_pEntity);
  }
  m_ucSaved = 0;
  m_eidBuilding = EntityId();
  // A job broken off mid-work (the order stopped, the building gone, the
  // builder sent to another site) sets the builder down in its footprint
  // as a finished one does.
  BuildPutFootprintBack(m_pEntity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Refresh(m_pEntity);
  if (g_pAArea != nullptr) g_pAArea->Unlock(m_pEntity);
  m_pTarget->ClearTarget();
  m_ucActionState = eBuildGoingToBuilding;
  SetIdle();
}

// False means that there is nothing to wait for, since an idle thinker may never report an end;
// the caller then sleeps and tries again.
bool CBuildPart::WaitForThinker(CThinker* other) {
  if (other == nullptr || other == this || other->GetState() == IDLE) return false;
  WaitFor(other);
  return true;
}

void CBuildPart::OnWaitEnd(CThinker*, DWORD_PTR argument) {
  // A failed path request re-enters the state as an ended move does: the
  // approach counts it, and the builder gives up after its approaches.
  if (argument == 0 || argument == 1 || argument == 5 || argument == 7) Activate();
}

void CBuildPart::FinishCommands(SEntity* self) {
  // Only a job started with this flag finishes commands, so the target must still be set when this
  // is called.
  if ((m_pTarget->flags & kBuildTargetFinishCommands) != 0 && g_pACommand != nullptr)
    g_pACommand->FinishBuildCommands(self);
}

// Turns a planned site into a real one: it gets its area and footprint, leaves the owner's list of
// planned sites, and the owner's other plans that overlap it are killed.
void CBuildPart::PlaceRealSite(SEntity* self, SEntity* site) {
  (void)self;
  if (site->pAreaEntity == nullptr && g_pAArea != nullptr) g_pAArea->PlaceEntity(site, site->pType);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->PlaceFootprint(site, site->mpPos);
  if (g_pCAOnBuild != nullptr) {
    CEntityList* planned = g_pCAOnBuild->GetUnstartedSites(site->Owner);
    if (planned != nullptr) {
      planned->RemoveEntity(site);
      // Collected first and removed afterwards, because removing an entry during the walk would
      // change the list under the node being followed.
      std::vector<SEntity*> overlapping;
      for (CEntityListNode* node = planned->GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
        SEntity* other = node->m_Id.Resolve();
        // Cell positions can be compared only within one world; the same numbers in another world
        // are a different place.
        if (other != nullptr && other != site && GetEntityWorld(other) == GetEntityWorld(site) &&
            BuildFootprintsOverlap(site, other))
          overlapping.push_back(other);
      }
      for (SEntity* other : overlapping) {
        // Taken off the list before it is killed, so the list no longer names the site while its
        // death is handled.
        planned->RemoveEntity(other);
        if (g_pCADie != nullptr) g_pCADie->Kill(other, 0, 0, nullptr, 255);
      }
    }
  }
  if (m_eidTunnel.Resolve() != nullptr) m_eidTunnel = EntityId();
  if (g_pCASight != nullptr) g_pCASight->UpdateReveal(site);
}

// Sends a builder that can also harvest to a resource near the finished building. A builder
// without a harvest part or a registered place in a world is left alone.
void CBuildPart::FindWorkAfterBuild(SEntity* self) {
  if (g_pCAHarvest == nullptr || g_pCAOnGather == nullptr || g_pCAHarvest->GetHarvestPart(self) == nullptr) return;
  const COnWorldAttribute* onWorld = GetOnWorld(self);
  CWorldAttribute* world = GetEntityWorld(self);
  if (onWorld == nullptr || world == nullptr) return;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, FindGridShape(0),
                                        kBuildHarvestRadius, nullptr, true, 1, "BuildHarvestSearch", 380);
  if (query == nullptr) return;
  // The first resource the builder can harvest, unless a later one of mana
  // or gold comes: those kinds are preferred.
  SEntity* found = nullptr;
  while (SEntity* resource = query->Next()) {
    if (g_pCAOnGather->GetPart(resource) == nullptr || g_pCAOnGather->IsEmpty(resource)) continue;
    const LONG kind = g_pCAOnGather->GetResourceKind(resource);
    if (kind < 0 || !g_pCAHarvest->CanHarvestKind(self, kind)) continue;
    // The first match stays unless mana or gold follows, and the last of those wins: another kind,
    // then gold, then another kind gives gold, while gold followed by mana gives mana.
    if (found == nullptr || kind == kResourceKindMana || kind == kResourceKindGold) found = resource;
  }
  // No path leaves the loop above without coming here, so the query that was begun is also ended
  // when nothing was found.
  query->End();
  if (found == nullptr) return;
  // Marks the harvest as the builder's own choice; GetFlag hands the mark to other code.
  m_ucFlag = static_cast<BYTE>(m_ucFlag | kBuildSelfHarvestFlag);
  if (CommandContainer* commands = BuildCommands())
    commands->IssueHarvest(CommandContainer::Alone(self), self->Owner, 0, kCmdFlagGSCommand, CommandContainer::TargetOf(found));
}

// Runs the current state once. True means that the state has changed and the next one may run at
// once; false means that the part sleeps, waits, has ended, or goes on with the same state at its
// next step.
bool CBuildPart::RunState(SEntity* self) {
  BuildTarget* target = GetBuildTarget();
  const DWORD now = BuildFrame();
  CAOnBuild* onBuild = g_pCAOnBuild;
  switch (m_ucActionState) {
    case eBuildGoingToBuilding: {
      SEntity* building = target->GetTargetEntity();
      if (building == nullptr || onBuild == nullptr) {
        End();
        return false;
      }
      if (BuildInReach(target, self)) {
        if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(self, building, 0);
        // A repair job branches off here and never passes through the site states. The right to
        // repair is asked again, as things may have changed during the walk.
        if (target->type == kBuildTargetRepair || target->type == kBuildTargetAutoRepair) {
          if (!onBuild->CanRepair(building, self)) {
            End();
            return false;
          }
          m_dwStateFrame = now;
          m_ucActionState = eBuildRepair;
          return true;
        }
        // A site not yet started must still be cleared and placed, while one that others have
        // begun can be joined directly.
        if (onBuild->IsSiteNotStarted(building)) {
          if (!onBuild->CanBuild(building, self)) {
            End();
            return false;
          }
          m_ucActionState = eBuildWaitingForFreeSite;
          return true;
        }
        // A building that is already complete takes the waiting state too, which passes it on
        // because its site has started. The building state then finds it built and finishes the
        // job.
        m_ucActionState = onBuild->IsBuilt(building) ? eBuildWaitingForFreeSite : eBuildTurnToBuilding;
        return true;
      }
      // Each entry out of reach counts as an approach, including those after a failed move. Start
      // sets the count back to zero.
      ++m_ucRetries;
      if (m_ucRetries <= kBuildMaxApproaches) {
        // A building that can move is approached with twice the range of a fixed one.
        const float range = building->apData[ED_MOVE] != nullptr ? 1.0f : 0.5f;
        if (g_pCAMove != nullptr &&
            g_pCAMove->MoveTo(self, CommandContainer::TargetOf(building), eTypeBuild, target->m_dwOrder, nullptr, 0.0f, range) &&
            WaitForThinker(g_pCAMove->GetMovePart(self)))
          return false;
        // Reached when the move was refused or its thinker is already idle; without the pause
        // there would be nothing to wake the part.
        Sleep(kBuildRetrySleep);
        return false;
      }
      // Giving up goes through the finishing state and not straight to End, so the build command
      // is finished as well.
      BuildPost(kOnBuildMsgBlocked, self, building, building->Owner, 0);
      m_ucActionState = eBuildFinish;
      return true;
    }

    case eBuildWaitingForFreeSite: {
      SEntity* site = target->GetTargetEntity();
      // Another builder may have started the site during the wait; this one then joins the work
      // and does not place it again.
      if (site == nullptr || onBuild == nullptr || !onBuild->IsSiteNotStarted(site)) {
        m_ucActionState = eBuildTurnToBuilding;
        return true;
      }
      // As long as units are being sent off the site the question is repeated after a pause. Any
      // answer other than sent or free gives the job up.
      switch (onBuild->ClearSite(site, self)) {
        case eClearSiteSent:
          Sleep(kBuildRetrySleep);
          return false;
        case eClearSiteFree:
          m_ucActionState = eBuildPlaceSite;
          return true;
        default:
          m_ucActionState = eBuildFinish;
          return true;
      }
    }

    case eBuildPlaceSite: {
      SEntity* site = target->GetTargetEntity();
      // The builder's own footprint comes off before the grid is tested, so that it does not stand
      // on the ground the site needs.
      BuildLiftFootprint(self);
      if (site == nullptr) {
        m_ucActionState = eBuildFinish;
        return true;
      }
      CMapGrid* grid = site->mpPos.GetMapGrid();
      // Tested once more just before placing, because the ground may have changed since the order
      // was given.
      if (grid != nullptr && site->pType != nullptr && !CanPlaceType(grid, site->mpPos, site->pType, site->Owner, 3, false, true)) {
        BuildPost(kOnBuildMsgBlocked, self, site, site->Owner, 0);
        m_ucActionState = eBuildFinish;
        return true;
      }
      PlaceRealSite(self, site);
      m_ucActionState = eBuildTurnToBuilding;
      return true;
    }

    case eBuildTurnToBuilding: {
      SEntity* building = target->GetTargetEntity();
      if (building == nullptr || onBuild == nullptr) {
        m_ucActionState = eBuildFinish;
        return true;
      }
      // The flag keeps a builder from being entered twice and tells End that there is an entry to
      // remove.
      if (m_ucSaved == 0) {
        onBuild->AddWorker(building, self);
        m_ucSaved = 1;
      }
      // A builder that is one too many looks for another site nearby and is ordered there. If no
      // other site is found it stays and works here.
      if (onBuild->GetWorkerCount(building) > 1 && !onBuild->IsBuilt(building) && !onBuild->NeedsWorker(building, self)) {
        SEntity* other = FindBuildSite(self, kBuildOtherSiteRadius);
        CommandContainer* commands = BuildCommands();
        if (other != nullptr && other != building && commands != nullptr) {
          commands->IssueBuild(CommandContainer::Alone(self), self->Owner, 0, kCmdFlagGSCommand, CommandContainer::TargetOf(other),
                               static_cast<WORD>(other->pType->etiIndex.index), 0);
          End();
          return false;
        }
      }
      if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(self, building, 0);
      // The move is stopped before work begins, so the builder does not walk on while it builds.
      if (g_pCAMove != nullptr) g_pCAMove->Stop(self);
      m_dwStateFrame = now;
      m_ucActionState = eBuild;
      return true;
    }

    case eBuild: {
      SEntity* building = target->GetTargetEntity();
      if (building != nullptr && onBuild != nullptr && !onBuild->IsBuilt(building)) {
        BuildLiftFootprint(self);
        if (g_pCASight != nullptr) {
          g_pCASight->Enable(building);
          g_pCASight->SetRange(building, 1);
        }
        // One step adds the time of one frame, so the state must run once a frame to keep the
        // building's pace.
        m_fWorkTime += kOnBuildFrameMs;
        m_dwLastWorkFrame = now;
        const bool done = onBuild->AddProgress(self, building, kOnBuildFrameMs);
        // Stays in this state until the building is done. A builder of the kBuildOwnTypeId type
        // leaves after a single step, done or not.
        if (!done && BuildTypeId(self) != kBuildOwnTypeId) return false;
      }
      m_ucActionState = eBuildFinish;
      return true;
    }

    case eBuildFinish: {
      // The order matters: FinishCommands needs the target and End clears it, so End comes last.
      BuildSetDownFootprint(self);
      FinishCommands(self);
      if (BuildRepairs(self)) m_pBuildThinker->Activate();
      // A resource kind of zero or more means that the builder still carries something from
      // before, and it is sent to deliver it.
      if (g_pCAHarvest != nullptr && g_pCAHarvest->GetCurrentResource(self) >= 0) g_pCAHarvest->DeliverCarried(self);
      // New work is sought only with an empty command queue, so that waiting orders are not pushed
      // aside.
      if ((g_pACommand == nullptr || g_pACommand->GetQueueLength(self) == 0) && BuildTypeId(self) != kBuildOwnTypeId)
        FindWorkAfterBuild(self);
      End();
      return false;
    }

    case eBuildRepair: {
      BuildLiftFootprint(self);
      m_fWorkTime += kOnBuildFrameMs;
      m_dwLastWorkFrame = now;
      SEntity* building = target->GetTargetEntity();
      // A building that is gone counts as having nothing missing, and both cases end the repair.
      const float missing = building != nullptr ? building->fMaxHp - building->fHp : 0.0f;
      if (building == nullptr || missing <= 0.0f) {
        m_ucActionState = eBuildFinishRepair;
        return true;
      }
      const OnBuildShell* shell = building->pType != nullptr ? building->pType->OnBuildShell.get() : nullptr;
      const float repairTime = shell != nullptr ? shell->fBuildTime : 0.0f;
      // The build time is in seconds and the frame time in milliseconds, hence the 0.001. With
      // 1000 points and 50 seconds, each millisecond restores 0.02 points, so a repair from zero
      // takes the full build time. Without a build time the rest is restored in one step.
      float amount = repairTime > 0.0f ? kOnBuildFrameMs / repairTime * (building->fMaxHp * 0.001f) : missing;
      // The last step is cut to what is missing, so the hit points stop at the maximum and no more
      // is paid for than is restored.
      if (amount > missing) amount = missing;
      float cost[kPlayerResourceCount] = {};
      bool costs = false;
      for (int i = 0; i < kPlayerResourceCount && i < 4 && shell != nullptr; ++i) {
        // Repairing costs half the building's price in proportion to the points restored: 200 of
        // 1000 points at a price of 300 cost 0.2 * 0.5 * 300 = 30.
        cost[i] = amount / building->fMaxHp * 0.5f * shell->resources.af[i];
        costs = costs || cost[i] != 0.0f;
      }
      // A building without a price, or one whose owner lies outside the player table, is repaired
      // for nothing.
      if (costs && building->Owner < kPlayerSlotCount) {
        SPlayerRecord& owner = g_aPlayerRecords[building->Owner];
        BYTE lacking = 0;
        // The price is checked before the hit points rise, so an owner who cannot pay gets no
        // repair from this step.
        if (!CPlayerResources::CanAfford(owner, cost, &lacking)) {
          BuildPost(kBuildMsgCannotPay, self, nullptr, static_cast<LONG>(owner.dwFlags & 0xFF), lacking);
          m_ucActionState = eBuildFinishRepair;
          return true;
        }
        building->SetHp(building->fHp + amount);
        CPlayerResources::Spend(owner, cost, building);
      } else {
        building->SetHp(building->fHp + amount);
      }
      // Follows the change of hit points directly, so that the stored level matches them.
      BuildRefreshDamageLevel(building);
      if (building->apData[ED_MOVE] != nullptr && !BuildInReach(target, self)) {
        // It walks after the building in its own footprint.
        BuildPutFootprintBack(self);
        // The approaches are counted afresh for each time the building moves away. The job keeps
        // its repair type, so the walking state leads back to repairing.
        m_ucRetries = 0;
        m_ucActionState = eBuildGoingToBuilding;
        return true;
      }
      if (building->fMaxHp - building->fHp <= 0.0f) {
        m_ucActionState = eBuildFinishRepair;
        return true;
      }
      // No change of state: the next step repairs the next portion.
      return false;
    }

    case eBuildFinishRepair: {
      BuildSetDownFootprint(self);
      if (SEntity* building = target->GetTargetEntity()) building->DeadTime = 0;
      // Must come before End, which clears the target that carries the flag.
      FinishCommands(self);
      End();
      if (g_pCARotate != nullptr) g_pCARotate->Stop(self);
      // A repair thinker that is switched off stays off; one in use is woken to look for its next
      // job.
      if (m_pRepairThinker->GetState() != IDLE) m_pRepairThinker->Activate();
      return false;
    }

    case eBuildGarrisonToBuilding: {
      SEntity* tunnel = m_eidTunnel.Resolve();
      if (tunnel == nullptr) {
        End();
        return false;
      }
      // Until the builder is inside the tunnel it is sent there again after each pause. Once it is
      // inside, the entry frame is stored and the journey starts.
      if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(self, tunnel)) {
        m_dwTunnelEntered = now;
        if (OnBuildPart* site = onBuild != nullptr ? onBuild->GetOnBuildPart(tunnel) : nullptr) {
          // The tunnel's own part gets the same start frame and duration as the builder.
          site->StageFrame = now;
          site->StageStep = m_dwTravelTime;
        }
        m_ucActionState = eBuildTunnel;
        return true;
      }
      if (onBuild != nullptr) onBuild->SendBuilder(self, tunnel);
      Sleep(kBuildRetrySleep);
      return false;
    }

    case eBuildTunnel:
      // The difference is unsigned, so it stays right if the frame number wraps. Entered at frame
      // 100 with 250 frames of travel, the builder may leave from frame 350 on.
      if (now - m_dwTunnelEntered < m_dwTravelTime) {
        Sleep(kBuildRetrySleep);
        return false;
      }
      // The builder leaves the tunnel at once and comes out at its end.
      if (g_pCAGarrison != nullptr) g_pCAGarrison->LeaveHost(self, kGarrisonFlagAtOnce);
      m_ucActionState = eBuildTeleportToTunnel;
      return true;

    case eBuildTeleportToTunnel: {
      Complexid end;
      end.AssignMapPos(m_TunnelEnd);
      if (g_pCAMove != nullptr) g_pCAMove->MoveTo(self, end, eTypeTeleportFree, 0, nullptr, 0.0f, 0.0f);
      if (g_pACommand != nullptr) g_pACommand->FinishBuildCommands(self);
      m_ucActionState = eBuildGoingToBuilding;
      m_pTarget->ClearTarget();
      // The part goes idle without End, as a tunnel job has raised no counter and listed no worker
      // that would have to be given back.
      SetIdle();
      return false;
    }

    // A state value outside the known ones ends the job and does not leave the part running.
    default:
      End();
      return false;
  }
}

// Runs states one after another until one waits or the part is no longer acting. The limit keeps
// states that keep passing control to each other from holding up the game; the part then sleeps
// and goes on later.
void CBuildPart::Step() {
  SEntity* self = m_pEntity;
  for (int i = 0; i < kBuildStatesPerStep; ++i)
    if (!RunState(self) || GetState() != ACTION) return;
  Sleep(kBuildRetrySleep);
}

void CBuildPart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  if (GetState() == IDLE) return;
  text += "\n    ActionState:   ";
  text += GetStateName();
}

// ---------------------------------------------------------------- controller

CABuild::CABuild(AttributeContainer* container)
    : AttributeControl("Build", container),
      m_pAutoRepair(std::make_unique<AutoRepair>()),
      m_pAutoBuild(std::make_unique<AutoBuild>()) {
  // There is one measure for each state, in the order of the names; the destructor deletes them.
  for (int i = 0; i < kBuildStateCount; ++i) m_apMeasures[i] = new CMeasure(kBuildMeasureNames[i], measureNode, 0);
}

CABuild::~CABuild() {
  // The parts' thinkers live on the automatic controls: the parts go first.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_BUILD] == part)
      part->m_pEntity->apData[ED_BUILD] = nullptr;
  // The global pointers are cleared before the parts are deleted, so code that runs during their
  // deletion does not find this controller through them.
  if (g_pCABuild == this) g_pCABuild = nullptr;
  if (g_pBuildMeasureGroup == this) g_pBuildMeasureGroup = nullptr;
  // Deletes the parts while both automatic controls still exist; only then may the controls go.
  DeleteAll();
  m_pAutoBuild.reset();
  m_pAutoRepair.reset();
  for (int i = kBuildStateCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CABuild::MakeCurrent() {
  g_pCABuild = this;
  g_pBuildMeasureGroup = this;
}

void CABuild::Think() {
  // Both automatic controls run ahead of the parts' own thinking.
  m_pAutoRepair->Run();
  m_pAutoBuild->Run();
  AttributeControl::Think();
}

const char* CABuild::GetStateName(BYTE actionState) const {
  return StateNameFrom(kBuildStateNames, kBuildStateCount, actionState);
}

void* CABuild::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_BUILD] : nullptr;
}

CAttributePart* CABuild::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // Data held by a different controller is not taken for a part of this one, so the casts built on
  // this lookup keep to its own parts.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CABuild::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // Only types with a build shell get a part, and an entity that already has one keeps it.
  if (entity == nullptr || type == nullptr || !type->BuildShell || entity->apData[ED_BUILD] != nullptr) return;
  entity->apData[ED_BUILD] = new CBuildPart(entity, this, type->BuildShell.get());
}

void CABuild::ReleaseEntityData(SEntity* entity) {
  CBuildPart* part = GetBuildPart(entity);
  if (part == nullptr) return;
  // Ended before deletion, so the building does not keep counting a builder that no longer exists.
  part->End();
  entity->apData[ED_BUILD] = nullptr;
  delete part;
}

// Checks whether this builder may work on the building, and starts the job only if so. False
// leaves the builder's current job untouched, because Start, which ends it, is called last.
bool CABuild::StartBuild(SEntity* builder, SEntity* building, BYTE type, DWORD flags, DWORD value) {
  CBuildPart* part = GetBuildPart(builder);
  if (building == nullptr || part == nullptr || g_pCAOnBuild == nullptr) return false;
  if (g_pCAOnBuild->GetOnBuildPart(building) == nullptr) return false;
  // A complete building can only be repaired, an incomplete one only built, so each asks its own
  // question.
  const bool allowed = g_pCAOnBuild->IsBuilt(building) ? g_pCAOnBuild->CanRepair(building, builder)
                                                        : g_pCAOnBuild->CanBuild(building, builder);
  if (!allowed) return false;
  // A dead building is refused unless its type's die shell lets dead ones be worked on.
  if (!BuildAlive(building)) {
    const DieShell* die = building->pType != nullptr ? building->pType->DieShell.get() : nullptr;
    if (die == nullptr || (die->cFlags & kBuildDeadWorkable) == 0) return false;
  }
  part->Start(CommandContainer::TargetOf(building), type, flags, value);
  return true;
}

bool CABuild::StartBuildAt(SEntity* builder, const Complexid& target) {
  CBuildPart* part = GetBuildPart(builder);
  if (part == nullptr) return false;
  // The point given is the tunnel's far end. When the target names an entity, Start also takes
  // that as the tunnel to enter.
  part->Start(target, kBuildTargetTunnel, 0, 0);
  return true;
}

void CABuild::StopBuild(SEntity* entity) {
  if (CBuildPart* part = GetBuildPart(entity)) part->End();
}

void CABuild::SetAutoRepair(SEntity* entity, BYTE on) {
  CBuildPart* part = GetBuildPart(entity);
  if (part == nullptr) return;
  // Switching on only wakes the thinker, which then looks for work itself.
  if (on != 0) {
    part->GetRepairThinker()->Activate();
    return;
  }
  part->GetRepairThinker()->SetIdle();
  // Switching off also breaks off a repair that the thinker began. A repair that was ordered has
  // another target type and goes on.
  if (part->GetState() != CThinker::IDLE && part->GetBuildTarget()->type == kBuildTargetAutoRepair) part->End();
}

void CABuild::Touch(SEntity* entity) {
  if (CBuildPart* part = GetBuildPart(entity)) part->SetActionState(part->m_ucActionState);
}

bool CABuild::PlaceBuildingSite(const SEntityType* type, const MapPos& at, SEntity* builder, BYTE testOnly,
                                BYTE siteFlag, SEntity** site) {
  // Cleared first, so the caller finds null after a refusal and after a mere test.
  if (site != nullptr) *site = nullptr;
  if (type == nullptr || type->OnBuildShell == nullptr || builder == nullptr) return false;
  // This is the member, which runs the type's own condition; the global function of the same name
  // two lines below tests the ground.
  if (!CanPlaceType(builder, type)) return false;
  CMapGrid* grid = at.GetMapGrid();
  if (grid == nullptr || !::CanPlaceType(grid, at, type, builder->Owner, 3, false, true)) return false;
  // A test ends here with success: the conditions and the ground have been checked and no site has
  // been made.
  if (testOnly != 0) return true;
  SEntity* map = at.eidMap.Resolve();
  if (g_pEntityManager == nullptr || map == nullptr) return false;
  Vec3 position = at.fp;
  // A float position of exactly (0, 0) is taken as not filled in, and the cell position is used in
  // its place.
  if (position.x == 0.0f && position.y == 0.0f) position = at.sp.ToFloat();
  SEntity* made = g_pEntityManager->CreateBuildSite(3, map, position, static_cast<WORD>(type->etiIndex.index),
                                                    builder->Owner, nullptr);
  if (made == nullptr) return false;
  if (OnBuildPart* part = g_pCAOnBuild != nullptr ? g_pCAOnBuild->GetOnBuildPart(made) : nullptr) {
    part->Flags = static_cast<BYTE>(part->Flags | kOnBuildMade);
    // Progress starts at zero only for a site that is not active and does not build itself.
    if ((part->Flags & kOnBuildSelfBuilding) == 0 && part->Active == 0) part->Progress = 0.0f;
    if (siteFlag != 0) part->Flags = static_cast<BYTE>(part->Flags | kOnBuildWorked);
  }
  if (site != nullptr) *site = made;
  return true;
}

// Picks the living builder with the least to do, the nearer one on a tie. Null comes back when the
// list holds no suitable builder.
SEntity* CABuild::ChooseBuilder(const CEntityRefArray& list, const MapPos& at) const {
  SEntity* best = nullptr;
  LONG bestScore = kBuildChooseStartScore;
  float bestDistance = kBuildChooseStartDistance;
  for (int i = 0; i < list.GetCount(); ++i) {
    SEntity* entity = NEntityRefs::ToId(list[i]).Resolve();
    if (!BuildAlive(entity) || GetBuildPart(entity) == nullptr) continue;
    LONG score = 0;
    // Queued builds weigh extra: three commands with one build among them score 3 + 5 = 8 and lose
    // to six commands without a build, which score 6.
    if (g_pACommand != nullptr)
      score = static_cast<LONG>(g_pACommand->GetQueueLength(entity)) +
              kBuildQueuedBuildWeight * static_cast<LONG>(g_pACommand->CountOfType(entity, eCmdBuild));
    const float distance = entity->mpPos.Distance(at);
    // Both comparisons are strict, so of two equal candidates the earlier in the list stays.
    if (score < bestScore || (score == bestScore && distance < bestDistance)) {
      best = entity;
      bestScore = score;
      bestDistance = distance;
    }
  }
  return best;
}

bool CABuild::CanBuildType(const SEntity* builder, const SEntityType* type) const {
  const CBuildPart* part = GetBuildPart(builder);
  if (part == nullptr || type == nullptr || type->OnBuildShell == nullptr) return false;
  // Types of the open race can be built by any builder that has a part, whatever its own list
  // says.
  if (type->dwRaceUniqueId == kOnBuildOpenRace) return true;
  for (const SBuildableType& item : part->m_BuildableTypes) {
    // The entry is first looked up for the builder's owner and then by unique id. Besides the same
    // record, an equal unique id counts as a match, as the owner's record may be a different one.
    const SEntityType* listed = GetPlayerEntityType(item.eti.index, builder->Owner);
    if (listed == nullptr) listed = GetEntityTypeByUniqueId(item.eti.dwUniqueId);
    if (listed == type || (listed != nullptr && listed->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)) return true;
  }
  return false;
}

namespace {

// The 16-bit key of a build list entry: the index of the type it names,
// found by its unique id (the index it was written with otherwise).
WORD BuildItemKey(const SBuildableType& item) {
  return item.eti.dwUniqueId != 0 ? GetEntityTypeIndexByUniqueId(item.eti.dwUniqueId)
                                  : static_cast<WORD>(item.eti.index);
}

}  // namespace

bool CABuild::HasBuildItem(const SEntity* entity, WORD key) const {
  const CBuildPart* part = GetBuildPart(entity);
  // Key 0 is refused at once, so it cannot match a list entry whose own key comes out as 0.
  if (part == nullptr || key == 0) return false;
  for (const SBuildableType& item : part->m_BuildableTypes)
    if (BuildItemKey(item) == key) return true;
  return false;
}

WORD CABuild::GetBuildItem(const SEntity* entity, int index) const {
  const CBuildPart* part = GetBuildPart(entity);
  // Zero answers a missing part and an index outside the list alike.
  if (part == nullptr || index < 0 || static_cast<std::size_t>(index) >= part->m_BuildableTypes.size()) return 0;
  return BuildItemKey(part->m_BuildableTypes[static_cast<std::size_t>(index)]);
}

BYTE CABuild::GetFlag(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr ? part->m_ucFlag : 0;
}

DWORD CABuild::GetLastWorkFrame(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr ? part->m_dwLastWorkFrame : 0u;
}

const void* CABuild::GetBuildVisual(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  // Points into the part itself, so the address is good only until the entity's build data is
  // released.
  return part != nullptr ? &part->m_fWorkTime : nullptr;
}

float CABuild::GetBuildSpace(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr && part->GetShell() != nullptr ? part->GetShell()->fBuildSpace : 0.0f;
}

bool CABuild::CanRepair(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr && BuildRepairs(entity);
}

void CABuild::SetSiteReference(SEntity* builder, const SEntity* entity) {
  // A null entity clears the reference.
  if (CBuildPart* part = GetBuildPart(builder)) part->m_eidSiteReference = entity != nullptr ? entity->Id : EntityId();
}

bool CABuild::IsSecondThinkerActive(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr && part->GetBuildThinker()->GetState() != CThinker::IDLE;
}

bool CABuild::CanPlaceType(SEntity* entity, const SEntityType* type) const {
  _TgActElement* chain = type != nullptr && type->OnBuildShell != nullptr ? type->OnBuildShell->pTgAC_Condition.pChain
                                                                          : nullptr;
  // A type without a condition may be placed by anyone. Otherwise the chain runs with the builder
  // in both roles, and a result other than zero allows it.
  if (chain == nullptr) return true;
  return RunActionChainKind2(entity, entity, kBuildConditionKind, chain) != 0;
}

bool CABuild::CanAfford(BYTE owner, const SEntityType* type) const {
  // A type without a build shell, or an owner outside the player table, counts as affordable,
  // since there is no price or no purse to check.
  if (type == nullptr || type->OnBuildShell == nullptr || owner >= kPlayerSlotCount) return true;
  BYTE index = 0;
  return CPlayerResources::CanAfford(g_aPlayerRecords[owner], type->OnBuildShell->resources.af, &index);
}

bool CABuild::IsBuildMenuShown(const SEntityType* type, BYTE owner) const {
  if (type == nullptr || owner >= kPlayerSlotCount) return false;
  const SPlayerRecord& record = g_aPlayerRecords[owner];
  const std::size_t index = static_cast<std::size_t>(type->etiIndex.index);
  // Only state 2 hides the type. A type beyond the end of the player's table has no state and is
  // shown.
  return index >= record.adwTypeState.size() || record.adwTypeState[index] != 2;
}

bool CABuild::IsBuildingOrRepairing(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  // Walking, turning and waiting at the site do not count, although the builder already has a job
  // then.
  return part != nullptr && (part->m_ucActionState == eBuild || part->m_ucActionState == eBuildRepair);
}

SEntity* CABuild::GetTargetEntity(const SEntity* entity) const {
  const CBuildPart* part = GetBuildPart(entity);
  return part != nullptr ? part->GetBuildTarget()->GetTargetEntity() : nullptr;
}

SEntity* CABuild::GetCommandBuildTarget(const SEntity* entity) const {
  if (g_pACommand == nullptr) return nullptr;
  // Reads the current command and not the part's target, so it can name a building before the job
  // starts. A dead building gives null.
  const CmdBase* command = g_pACommand->GetCurrentCommand(entity);
  if (command == nullptr || command->GetType() != eCmdBuild || command->m_Target.kind != Complexid::KIND_ENTITY)
    return nullptr;
  SEntity* named = command->m_Target.eid.Resolve();
  return BuildAlive(named) ? named : nullptr;
}

// Changes one build shell value for a whole type; the pointer to member lets the build and repair
// setters share the steps. An unchanged value returns early, so no worker is taken off and put
// back for nothing.
void CABuild::ChangeSpace(SEntityType* type, float BuildShell::*space, float value, bool activeOnly) {
  if (type == nullptr || type->BuildShell == nullptr || type->BuildShell.get()->*space == value) return;
  // The builders of the type leave their buildings, the value changes, and
  // they join again with the new rate.
  std::vector<std::pair<CBuildPart*, SEntity*>> working;
  for (CAttributePart* p : CollectParts()) {
    auto* part = static_cast<CBuildPart*>(p);
    if (part->m_pEntity == nullptr || part->m_pEntity->pType != type) continue;
    // Idle builders are passed over only when the caller asks for the active ones.
    if (activeOnly && part->GetState() == CThinker::IDLE) continue;
    SEntity* building = part->GetBuildTarget()->GetTargetEntity();
    // Only a builder entered as a worker is taken off. Its flag stays set meanwhile, because the
    // entry is made again below.
    const bool counted = building != nullptr && part->m_ucSaved != 0 && g_pCAOnBuild != nullptr;
    if (counted) g_pCAOnBuild->RemoveWorker(building, part->m_pEntity);
    // Builders without a counted building are kept with a null one, so their repair thinker is
    // still woken below.
    working.emplace_back(part, counted ? building : nullptr);
  }
  type->BuildShell.get()->*space = value;
  for (auto& [part, building] : working) {
    part->GetRepairThinker()->Activate();
    // A building in the list is proof that the controller was there when the worker was taken off,
    // so it is not tested again.
    if (building != nullptr) g_pCAOnBuild->AddWorker(building, part->m_pEntity);
  }
}

void CABuild::SetBuildSpace(SEntityType* type, float value) { ChangeSpace(type, &BuildShell::fBuildSpace, value, false); }

// Unlike the build space, this change leaves idle builders alone, so their repair thinkers are not
// switched on by it.
void CABuild::SetRepairSpace(SEntityType* type, float value) {
  ChangeSpace(type, &BuildShell::fRepairSpace, value, true);
}
