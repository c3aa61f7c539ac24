/*
 * Runs one entity's garrison order as a state machine. Normally the entity walks to the host, asks
 * for a place, is taken out of the world and rests idle; later it asks for an exit cell, returns
 * to the world and goes to its rally. A host with a partner sends it on to that partner instead of
 * letting it rest. Step runs state after state until one sleeps, waits for a move or goes idle.
 * Whether the entity is inside is told by m_bGarrisoned, not by the state, and the ways of ending
 * an order branch on it.
 */
#include "world/attributes/garrison/GarrisonTarget.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/tracks/TrackController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The most states one step runs through before it waits.
constexpr int kGarrisonStatesPerStep = 12;
// Approach limits: to a host with area data or an area obstacle, else.
constexpr float kGarrisonNearAreaHost = 2.5f;
constexpr float kGarrisonNearOtherHost = 4.0f;
// An entity this close to an entrance stands at it.
constexpr float kGarrisonAtEntrance = 1.0f;
// The climb step of a flyer's height after it came out.
constexpr float kGarrisonClimbStep = 10.0f;
// Frames to milliseconds for the tunnel-wait time.
constexpr float kGarrisonMsPerFrame = 33.333332f;
// The Harvest flag set on a worker the rally targets send to a resource.
constexpr DWORD kGarrisonRallyHarvestFlag2 = 0x8000;
// The rotate flags of the turn away from the host.
constexpr DWORD kGarrisonTurnAway = 6;

// Without a server every stamp is 0, and so is every elapsed time.
DWORD GarrisonFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u; }

bool GarrisonAlive(const SEntity* entity) { return entity != nullptr && entity->DeadTime == 0; }

void GarrisonPost(BYTE kind, const SEntity* entity, const SEntity* host) {
  if (g_pGameServer == nullptr || entity == nullptr) return;
  g_pGameServer->PostMessage(kind, &entity->Id, host != nullptr ? &host->Id : nullptr, 0, 0, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- target

void GarrisonTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  stream.SerializeU32(m_dwApproachFlags);
  m_Rally.Serialize(stream);
}

// An entity inside is put out while the target still names the host, because the exit is asked of
// that host. One that is not inside simply ends its order.
void GarrisonTarget::Clear() {
  SEntity* self = owner != nullptr ? owner->m_pEntity : nullptr;
  auto* part = static_cast<GarrisonPart*>(owner);
  SEntity* host = GetTargetEntity();
  if (self != nullptr && part != nullptr && part->m_bGarrisoned != 0) {
    // Read before the exit, which can run through to the end of the order and drop the target.
    const bool moving = host != nullptr && host->apData[ED_MOVE] != nullptr;
    // Flags 4: out at once, wherever the host puts it.
    part->StartUngarrison(kGarrisonFlagAtOnce);
    if (moving) {
      // Leaving a host that can move costs half the maximum HP: of 100, an entity with 80 keeps
      // 30, and one with 50 or less is killed. The kill is credited to the host's killer, or to
      // owner 255 if there is none.
      self->SetHp(self->fHp - 0.5f * self->fMaxHp);
      if (self->fHp <= 0.0f && g_pCADie != nullptr) {
        SEntity* killer = g_pCADie->GetKiller(host);
        g_pCADie->Kill(self, 8, 0, killer, killer != nullptr ? killer->Owner : 255);
      }
    }
  } else if (part != nullptr) {
    part->LeaveGarrison();
  }
  // LeaveGarrison returns early for an entity that is entering, and the exit above can fail for
  // want of a cell, so the target is dropped here in those cases too.
  ClearTarget();
}

void GarrisonTarget::SetHost(SEntity* host, BYTE kind) {
  // The present flags are passed on, so only the host and the kind change. Teleporting relies on
  // this to keep the order's flags for the exit at the other end.
  SetTargetEntity(host, kind, flags);
}

Complexid GarrisonTarget::GetRallyPos() const { return m_Rally.IsValid() ? m_Rally : Complexid(); }

// ---------------------------------------------------------------- part

GarrisonPart::GarrisonPart(SEntity* entity, AttributeControl* control, const GarrisonShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pTarget = new GarrisonTarget(this);
  m_pWayIn = new CAttackPath(entity);
  m_pWayOut = new CAttackPath(entity);
  // Value 0 starts as the type's size; values 1 and 2 are filled by each EnterHost order of the
  // controller.
  if (shell != nullptr) m_adwShellValues[0] = shell->cOccupiedSpace;
  m_ucActionState = eGarrisonGoingTo;
  SetIdle();
}

GarrisonPart::~GarrisonPart() {
  delete m_pWayIn;
  delete m_pWayOut;
}

void GarrisonPart::SerializePart(CWorldStream& stream) {
  // The order of these calls is the saved layout, for reading and writing alike.
  CAttributePart::SerializePart(stream);
  stream.SerializeU8(m_bGarrisoned);
  stream.SerializeU32(m_dwSwitchFrame);
  CheckSavedPastFrame(stream, m_dwSwitchFrame);
  // The second stamp is the tunnel wait, so that an entity saved in a
  // tunnel comes out at the same frame after loading.
  stream.SerializeU32(m_dwTunnelWaitFrame);
  CheckSavedPastFrame(stream, m_dwTunnelWaitFrame);
  stream.SerializeU8(m_bEntryFlag);
  for (DWORD& value : m_adwShellValues) stream.SerializeU32(value);
  SerializeThinkerPlace(stream);
  // A state the part does not know would leave it stepping nowhere.
  if (!stream.IsWriting() && m_ucActionState >= kGarrisonStateCount) throw CXxxException(XXX_E_BADFORMAT);
  // The saved flag alone does not hide an occupant, and EnterHost does not run again on loading,
  // so its removals are repeated below.
  if (stream.GetMode() != 3 || m_bGarrisoned == 0 || m_pEntity == nullptr) return;
  // A loaded occupant is out of sight, of the square base and of its area
  // again.
  if (g_pCASight != nullptr) g_pCASight->ClearMarks(m_pEntity);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Unregister(m_pEntity);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(m_pEntity);
}

void GarrisonPart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  if (GetState() == IDLE) return;
  text += "\n    ActionState:   ";
  text += GetStateName();
  text += "\n    Garrisoned ";
  text += m_bGarrisoned != 0 ? "1" : "0";
}

void GarrisonPart::Stamp() { m_dwSwitchFrame = GarrisonFrame(); }

// Touches neither the thinker nor the target, so callers add Activate or SetIdle where needed.
// Clearing m_bEntranceWalk allows the new state one walk to an entrance.
void GarrisonPart::ChangeState(BYTE state) {
  m_ucActionState = state;
  m_dwActionFrame = GarrisonFrame();
  m_bEntranceWalk = 0;
}

// A null rally or way clears the one from the previous order. With the at-once flag there is no
// walk: the host answers TryEnter here, and a refusal ends the order before the call returns.
void GarrisonPart::StartGarrison(SEntity* host, BYTE kind, DWORD flags, DWORD approachFlags, const Complexid* rally,
                                 const CAttackPath* wayIn, const CAttackPath* wayOut) {
  GarrisonTarget* target = GetGarrisonTarget();
  target->SetTargetEntity(host, kind, flags);
  target->m_dwApproachFlags = approachFlags;
  target->m_Rally = rally != nullptr ? *rally : Complexid();
  if (wayIn != nullptr) m_pWayIn->CopyFrom(*wayIn);
  else m_pWayIn->Reset();
  if (wayOut != nullptr) m_pWayOut->CopyFrom(*wayOut);
  else m_pWayOut->Reset();
  // Decided once per order: with the flag set the entity heads for the host's entrances, otherwise
  // for its outline.
  m_bEntryFlag = g_pCAOnGarrison != nullptr && g_pCAOnGarrison->HasShellRadii(host) ? 1 : 0;
  SetActionState(eGarrisonGoingTo);
  m_bEntranceWalk = 0;
  if ((flags & kGarrisonFlagAtOnce) == 0) return;
  if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->TryEnter(host, m_pEntity, kind)) {
    EnterHost(m_pEntity, host);
  } else {
    LeaveGarrison();
  }
}

// The flags replace those of the entering order. With the at-once flag the step runs inside this
// call, so the entity may be out and its order finished on return; if a live host has no cell, it
// stays inside and tries again later.
void GarrisonPart::StartUngarrison(DWORD flags) {
  GetGarrisonTarget()->SetFlags(flags);
  SetActionState(eGarrisonWantToUnGarrison);
  m_bEntranceWalk = 0;
  if ((flags & kGarrisonFlagAtOnce) == 0) return;
  m_pWayOut->Reset();
  Step();
}

void GarrisonPart::Eject() {
  SEntity* host = GetHost();
  if (m_bGarrisoned != 0 && GarrisonAlive(host)) {
    GetGarrisonTarget()->SetFlags(kGarrisonFlagAtOnce);
    SetActionState(eGarrisonWantToUnGarrison);
    m_bEntranceWalk = 0;
    m_pWayOut->Reset();
    Step();
  }
  // Ends what is left of the order. If the exit found no cell, the entity is still garrisoned,
  // this returns at once and the part goes on trying.
  LeaveGarrison();
}

void GarrisonPart::LeaveGarrison() {
  // An occupant is let out through StartUngarrison or Eject, never by ending its order.
  if (m_bGarrisoned != 0) return;
  SEntity* host = GetHost();
  if (m_ucActionState == eGarrisonInGarrisoning) {
    // The host has already let this entity in, so it is turned round and passes through the
    // leaving states. The order ends when those are done.
    m_ucActionState = eGarrisonWantToUnGarrison;
    return;
  }
  // State 0 is also the resting state. The idle check keeps this from stopping a walk that belongs
  // to some other order.
  if (m_ucActionState == eGarrisonGoingTo && GetState() != IDLE && g_pCAMove != nullptr) g_pCAMove->Stop(m_pEntity);
  if (host != nullptr && g_pCAOnGarrison != nullptr) g_pCAOnGarrison->RemoveComing(host, m_pEntity);
  ReleaseWaiters(kGarrisonWaitOrderEnded);
  ClearPartTarget();
  ChangeState(eGarrisonGoingTo);
  SetIdle();
}

void GarrisonPart::OnWaitEnd(CThinker*, DWORD_PTR argument) {
  // Only a wait that ended with argument 0 moves the order on.
  if (argument != 0) return;
  SEntity* host = GetHost();
  // A host that died or is now in another world ends the order of an entity outside. An occupant
  // is activated in either case, so that RunState can deal with the lost host.
  if (GarrisonAlive(host) && m_pEntity != nullptr && GetEntityWorld(host) == GetEntityWorld(m_pEntity)) {
    Activate();
    return;
  }
  if (m_bGarrisoned == 0) {
    LeaveGarrison();
  } else {
    Activate();
  }
}

void GarrisonPart::Step() {
  SEntity* self = m_pEntity;
  if (self == nullptr) {
    SetIdle();
    return;
  }
  // A state returns true to have the next one run in the same step. An entity already beside a
  // plain host with room goes through approach, point, entering and garrisoned in four rounds and
  // then rests. The limit and the sleep after it keep a circle of states from holding up the
  // frame.
  for (int i = 0; i < kGarrisonStatesPerStep; ++i)
    if (!RunState(self) || GetState() != ACTION) return;
  Sleep(kGarrisonRetryFrames);
}

bool GarrisonPart::GoingToGarrison(SEntity* self, SEntity* host) {
  const bool entrance = m_bEntryFlag != 0 && g_pCASquareBase != nullptr;
  // The distance is taken to entrance 0 or to the host's outline, whichever the walk below aims
  // for.
  const float d = entrance ? g_pCASquareBase->DistanceToEntrance(self, host, 0) : EntityOutlineDistance(self, host, true);
  const float limit =
      host->pAreaEntity != nullptr || host->pAreaObstacle != nullptr ? kGarrisonNearAreaHost : kGarrisonNearOtherHost;
  // At a distance of 3 the entity has arrived at a plain host, limit 4, but walks on towards one
  // with area data, limit 2.5.
  if (d < limit) {
    // Asked again on arrival, since the host may have filled up during the walk.
    if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->CanAccept(host, self)) {
      ChangeState(eGarrisonAtPoint);
      return true;
    }
    LeaveGarrison();
    return false;
  }
  // Announced before the walk, so that the host can count the entity; LeaveGarrison takes it back
  // if the order ends early.
  if (g_pCAOnGarrison != nullptr) g_pCAOnGarrison->AddComing(host, self);
  bool moving = false;
  if (g_pCAMove != nullptr) {
    const GarrisonTarget* target = GetGarrisonTarget();
    if (entrance) {
      MapPos at;
      g_pCASquareBase->GetEntranceMapPos(&at, host, 0);
      Complexid to;
      to.AssignMapPos(at);
      moving = g_pCAMove->MoveTo(self, to, eTypeGarrison, target->m_dwApproachFlags, nullptr, 0.0f,
                                 g_pCASquareBase->GetEntranceRadius(host, 0));
    } else {
      // A way in needs at least two points to be used; otherwise the move gets null.
      moving = g_pCAMove->MoveToHost(self, host, target->m_dwApproachFlags,
                                     m_pWayIn->GetPointCount() >= 2 ? m_pWayIn : nullptr);
    }
  }
  MovePart* move = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(self) : nullptr;
  // An idle move has no end to wait for, so the part waits only for one that is under way.
  if (moving && move != nullptr && move != static_cast<CThinker*>(this) && move->GetState() != IDLE) {
    WaitFor(move);
    return false;
  }
  // No move under way (refused or already over): look again shortly.
  Sleep(kGarrisonRetryFrames);
  return false;
}

// True means that the part now waits for a move and the caller must stay in its state. The same
// state runs again after the wait, finds m_bEntranceWalk set and goes on, even if the entity did
// not get closer.
bool GarrisonPart::WalkToEntrance(SEntity* self, SEntity* host, int entrance) {
  if (m_bEntryFlag == 0 || g_pCASquareBase == nullptr || m_bEntranceWalk != 0) return false;
  if (g_pCASquareBase->DistanceToEntrance(self, host, entrance) < kGarrisonAtEntrance) return false;
  MapPos at;
  g_pCASquareBase->GetEntranceMapPos(&at, host, entrance);
  Complexid to;
  to.AssignMapPos(at);
  const bool moving = g_pCAMove != nullptr &&
                      g_pCAMove->MoveTo(self, to, eTypeGarrison, GetGarrisonTarget()->m_dwApproachFlags, nullptr, 0.0f,
                                        g_pCASquareBase->GetEntranceRadius(host, entrance));
  MovePart* move = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(self) : nullptr;
  // One walk per state: an entrance the move cannot reach closer is passed.
  m_bEntranceWalk = 1;
  if (!moving || move == nullptr || move->GetState() == IDLE) return false;
  WaitFor(move);
  return true;
}

void GarrisonPart::EnterHost(SEntity* self, SEntity* host) {
  const bool partner = g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetReferencedEntity(host) != nullptr;
  // Set before the clean-up below. Should one of those calls lead back to LeaveGarrison, that
  // returns at once and cannot undo the entry.
  m_bGarrisoned = 1;
  GarrisonPost(kGarrisonMsgEntered, self, host);
  CAOnWorld::RemoveFromCells(self);
  if (g_pCASight != nullptr) g_pCASight->ClearMarks(self);
  ReleaseWaiters(kGarrisonWaitEntered);
  if (g_pCAMove != nullptr) g_pCAMove->Stop(self);
  if (g_pCASquareBase != nullptr) g_pCASquareBase->RemoveFootprint(self);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(self);
  if (g_pCARotate != nullptr) g_pCARotate->Stop(self);
  // An entity that only passes through a tunnel keeps its attack.
  if (!partner) CAAttack::StopAttack(self);
  if (g_pCAHarvest != nullptr) {
    const LONG resource = g_pCAHarvest->GetCurrentResource(self);
    // The host's flag for a resource lies three bits up: resource 0 tests bit 3, resource 28 tests
    // bit 31. The bound of 29 keeps the shift within the 32-bit word.
    if (resource >= 0 && resource < 29 && (host->dwFlags2 & (1u << (3 + resource))) != 0)
      g_pCAHarvest->DeliverCarried(self);
  }
  Stamp();
  const GarrisonTarget* target = GetGarrisonTarget();
  if ((target->flags & kGarrisonFlagReport) != 0 && g_pACommand != nullptr) g_pACommand->FinishGarrison(self);
  if (g_pCATrack != nullptr) {
    g_pCATrack->AddNode(self);
    g_pCATrack->AddEmptyNode(self);
  }
  // A tunnel host starts the wait, a pass-through order heads straight out again unless the host's
  // rally is the host itself, and every other entity rests idle until it is ordered out.
  if (partner) {
    // The tunnel's delay runs from the entry.
    m_dwTunnelWaitFrame = m_dwSwitchFrame;
    ChangeState(eGarrisonTeleporting);
    Activate();
  } else if (target->type == kGarrisonKindPassThrough &&
             !(g_pCAOnGarrison != nullptr && g_pCAOnGarrison->RallyIsSelf(host))) {
    ChangeState(eGarrisonWantToUnGarrison);
    Activate();
  } else {
    ChangeState(eGarrisonGoingTo);
    SetIdle();
  }
}

bool GarrisonPart::Teleporting(SEntity* self, SEntity* host) {
  SEntity* partner = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetReferencedEntity(host) : nullptr;
  const DWORD now = GarrisonFrame();
  if (partner != nullptr && g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(partner) != nullptr &&
      !g_pCAOnBuild->IsBuilt(partner)) {
    // Each look at an unfinished partner restarts the wait, so the full delay runs from the last
    // look before completion, not from the entry.
    m_dwTunnelWaitFrame = now;
    Sleep(kGarrisonRetryFrames);
    return false;
  }
  const DWORD delay = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetTunnelDelay(host) : 0;
  // With a delay of 60 and a stamp at frame 1000, frame 1059 still sleeps and the first look from
  // 1060 on passes.
  if (now - m_dwTunnelWaitFrame < delay) {
    Sleep(kGarrisonRetryFrames);
    return false;
  }
  if (g_pCAOnGarrison == nullptr) return false;
  // Out of this end first; an end that has no cell for it now keeps it a
  // little longer.
  if (!g_pCAOnGarrison->ExitOccupant(host, self, nullptr, kGarrisonKindTunnel)) {
    Sleep(kGarrisonRetryFrames);
    return false;
  }
  // Without a live partner the target stays on this host, and the next state looks for the exit
  // here.
  if (!GarrisonAlive(partner)) {
    m_pWayOut->Reset();
  } else {
    // The target moves to the partner first, since the next state asks GetHost whom to leave. The
    // entity stays garrisoned throughout, so it takes the ordinary exit at the other end.
    GetGarrisonTarget()->SetHost(partner, kGarrisonKindOrdinary);
    if (GarrisonHostPart* partnerPart = g_pCAOnGarrison->GetHostPart(partner)) partnerPart->Admit(self, kGarrisonKindTunnel);
    // Its own occupants travel along.
    if (GarrisonHostPart* own = g_pCAOnGarrison->GetHostPart(self))
      for (SEntity* occupant : own->LiveOccupants()) CAOnWorld::SetEntityPos(occupant, self->mpPos);
  }
  ChangeState(eGarrisonWantToUnGarrison);
  return true;
}

bool GarrisonPart::CameOut(SEntity* self, SEntity* host) {
  if (g_pCATrack != nullptr) g_pCATrack->AddNode(self);
  GarrisonPost(kGarrisonMsgLeft, self, host);
  Stamp();
  // With the stamp back at 0, readers see no tunnel wait.
  m_dwTunnelWaitFrame = 0;
  if (g_pCASquareBase != nullptr) {
    // Reverses the removals made on entry, now that the entity stands on its exit cell.
    g_pCASquareBase->Register(self);
    g_pCASquareBase->PlaceFootprint(self, self->mpPos);
  }
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(self);
  if (g_pCAMove != nullptr) g_pCAMove->SaveMapPos(self);
  if (self->ucLayer == 1 && g_pCAMove != nullptr)
    g_pCAMove->SetFlightHeight(self, CAOnWorld::GetGroundHeight(self), kGarrisonClimbStep);
  ReleaseWaiters(kGarrisonWaitLeft);
  const GarrisonTarget* target = GetGarrisonTarget();
  // Ends the order before the report and the rally, so an order with both flags does not reach
  // FinishUnGarrison.
  if ((target->flags & kGarrisonFlagStopAfter) != 0) {
    LeaveGarrison();
    return false;
  }
  if ((target->flags & kGarrisonFlagReport) != 0 && g_pACommand != nullptr) g_pACommand->FinishUnGarrison(self);
  ChangeState(eGarrisonGoingToRally);
  return true;
}

void GarrisonPart::GoToRally(SEntity* self, SEntity* host) {
  // Copied first, because LeaveGarrison clears the target that holds it.
  const Complexid rally = GetGarrisonTarget()->GetRallyPos();
  LeaveGarrison();
  // The rally state also runs when the host is gone, so null is expected here. Gathering hosts
  // send nobody on.
  if (host == nullptr || host->apData[ED_ONGATHER] != nullptr) return;
  // The order's own rally takes precedence over the host's target list.
  if (rally.IsValid()) {
    if (g_pACommand != nullptr) g_pACommand->Restart(self);
    return;
  }
  // Further commands are already waiting, and the host's targets must not mix with them.
  if (g_pACommand != nullptr && g_pACommand->GetQueueLength(self) > 1) return;
  CommandContainer* container = GetRunningCommandContainer();
  if (container == nullptr || g_pCAOnGarrison == nullptr) return;
  const bool partner = g_pCAOnGarrison->GetReferencedEntity(host) != nullptr;
  const DWORD approach = GetGarrisonTarget()->m_dwApproachFlags;
  // Each target other than the host itself adds one order, in list order. Harvest is tried first,
  // then building, then garrisoning, with a plain move when none applies; behind a tunnel host
  // every target becomes a plain move.
  for (Complexid t = g_pCAOnGarrison->BeginTargetList(host); t.IsValid(); t = g_pCAOnGarrison->NextTarget(host)) {
    SEntity* targetEntity = t.kind == Complexid::KIND_ENTITY ? t.GetEntity() : nullptr;
    if (targetEntity == host) continue;
    if (g_pCASquareBase != nullptr) g_pCASquareBase->Unregister(self);
    if (targetEntity != nullptr && !partner) {
      if (targetEntity->apData[ED_ONGATHER] != nullptr && self->apData[ED_HARVEST] != nullptr) {
        self->dwFlags2 |= kGarrisonRallyHarvestFlag2;
        container->IssueHarvest(CommandContainer::Alone(self), self->Owner, 0, kCmdFlagNext, t);
        continue;
      }
      // A site at 99 percent still gets a build order; at 100 it is tried as a host instead.
      if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(targetEntity) != nullptr &&
          g_pCAOnBuild->GetProgress(targetEntity) < 100.0f && self->apData[ED_BUILD] != nullptr) {
        container->IssueBuild(CommandContainer::Alone(self), self->Owner, 0, kCmdFlagNext, t, 0, 0);
        continue;
      }
      if (g_pCAOnGarrison->CanAccept(targetEntity, self)) {
        container->IssueGarrison(CommandContainer::Alone(self), self->Owner, 0, kCmdFlagNext, t);
        continue;
      }
    }
    container->IssueMove(CommandContainer::Alone(self), self->Owner, t, eTypeRally, kCmdFlagNext, approach, 0.0f, 0.0f);
  }
}

bool GarrisonPart::RunState(SEntity* self) {
  SEntity* host = GetHost();
  const BYTE state = m_ucActionState;
  if (host == nullptr && state != eGarrisonGoingToRally) {
    // The host is gone: an entity on its way gives up; one still inside
    // has no way out and dies with it, as when a dead host finds no cell.
    if (m_bGarrisoned == 0) {
      LeaveGarrison();
    } else {
      if (g_pCADie != nullptr) g_pCADie->ForceKill(self, 0);
      ChangeState(eGarrisonGoingTo);
      SetIdle();
    }
    return false;
  }
  switch (state) {
    case eGarrisonGoingTo:
      return GoingToGarrison(self, host);

    case eGarrisonAtPoint: {
      const BYTE kind = GetGarrisonTarget()->type;
      // Two refusals are told apart: if CanEnterNow also says no, the order ends with the no-room
      // message, otherwise the entity stays at the point and asks again after a short sleep.
      if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->TryEnter(host, self, kind)) {
        ChangeState(eGarrisonInGarrisoning);
        return true;
      }
      if (g_pCAOnGarrison == nullptr || !g_pCAOnGarrison->CanEnterNow(host, self, kind)) {
        if ((GetGarrisonTarget()->flags & kGarrisonFlagReport) != 0 && g_pACommand != nullptr)
          g_pACommand->FinishGarrison(self);
        GarrisonPost(kGarrisonMsgNoRoom, self, nullptr);
        LeaveGarrison();
        return false;
      }
      Sleep(kGarrisonRetryFrames);
      return false;
    }

    case eGarrisonInGarrisoning:
      // The walk to entrance 1 happens while the entity is still in the world, as EnterHost stops
      // its move and removes it from the cells.
      if (WalkToEntrance(self, host, 1)) return false;
      ChangeState(eGarrisonGarrisoned);
      return true;

    case eGarrisonGarrisoned:
      EnterHost(self, host);
      // EnterHost has chosen the next state. Only the tunnel and pass-through cases leave the
      // thinker active, so an ordinary occupant ends the step here.
      return GetState() == ACTION;

    case eGarrisonTeleporting:
      return Teleporting(self, host);

    case eGarrisonWantToUnGarrison: {
      const Complexid rally = GetGarrisonTarget()->GetRallyPos();
      // An entity turned round while entering was never garrisoned and counts as out without
      // asking the host for a cell.
      const bool out = m_bGarrisoned == 0 ||
                       (g_pCAOnGarrison != nullptr &&
                        g_pCAOnGarrison->ExitOccupant(host, self, rally.IsValid() ? &rally : nullptr,
                                                      GetGarrisonTarget()->type));
      if (!out) {
        // A live host without a free cell is asked again later; an occupant of a dead one has no
        // way out and is killed.
        if (GarrisonAlive(host)) {
          Sleep(kGarrisonExitRetryFrames);
        } else if (g_pCADie != nullptr) {
          g_pCADie->ForceKill(self, 0);
          SetIdle();
        }
        return false;
      }
      ChangeState(eGarrisonUnGarrisoning);
      return true;
    }

    case eGarrisonUnGarrisoning:
      // This state runs a second time after a walk to the entrance. The check makes sure that the
      // entity is turned and put back into the cells and areas only once.
      if (m_bGarrisoned != 0) {
        m_bGarrisoned = 0;
        if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(self, host, kGarrisonTurnAway);
        CAOnWorld::AddToCells(self);
        if (g_pAArea != nullptr && self->pType != nullptr) g_pAArea->PlaceEntity(self, self->pType);
      }
      // Entrance 0 is the outer one on this walk, taken after the return to the cells so that the
      // move starts from inside the world.
      if (WalkToEntrance(self, host, 0)) return false;
      ChangeState(eGarrisonUnGarrisoned);
      return true;

    case eGarrisonUnGarrisoned:
      return CameOut(self, host);

    case eGarrisonGoingToRally:
      GoToRally(self, host);
      return false;

    // A state outside the known ones ends the order instead of stepping on without effect.
    default:
      LeaveGarrison();
      return false;
  }
}
