/*
 * Runs the gathering round of a worker: walk to a resource, take a place at it, take a portion per
 * step, carry the load home, hand it to the owner, rest, and start again. The worker's part holds
 * this as a state machine. Step runs states in a row until one waits for another part's thinker,
 * sleeps or ends the work, and OnWaitEnd picks the round up after a wait. The controller creates
 * and releases the parts and answers questions about them. A worker is counted at a resource
 * twice, by a claim on an amount and by a reserved place, so code that ends the work has to give
 * both back.
 */
#include "world/attributes/harvest/Harvest.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityInfo.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// MakeCurrent points both globals at one controller, and the destructor resets them only while
// they still point at the controller being destroyed.
CAHarvest* g_pCAHarvest = nullptr;
CAHarvest* g_pHarvestMeasureGroup = nullptr;

namespace {

// GetStateName indexes this table by the action state number, so the entries have to stay in the
// order of the state values. A new state needs an entry here and in the measure names below.
const char* const kHarvestStateNames[kHarvestStateCount] = {
    "eThinkWhereToGo",     "eThinkGoingToResourceNear", "eThinkGoingToResource",        "eThinkTryToHarvest",
    "eThinkRotateToResource", "eThinkAttackResource",   "eThinkGarrisonToResource",     "eThinkHarvesting",
    "eThinkUnGarrisonFromResource", "eThinkGarrisonToHome", "eThinkUnPack",             "eThinkUnGarrisonFromHome"};
const char* const kHarvestMeasureNames[kHarvestStateCount] = {
    "ThinkWhereToGo",     "ThinkGoingToResourceNear", "ThinkGoingToResource",        "ThinkTryToHarvest",
    "ThinkRotateToResource", "ThinkAttackResource",   "ThinkGarrisonToResource",     "ThinkHarvesting",
    "ThinkUnGarrisonFromResource", "ThinkGarrisonToHome", "ThinkUnPack",             "ThinkUnGarrisonFromHome"};

// The most states one step runs through before it waits (a trip that
// finds its home at once passes through about six).
constexpr int kHarvestStatesPerStep = 16;
// The sleep of a worker that has nowhere to go for now.
constexpr DWORD kHarvestRetrySleep = 30;
// The distance below which a worker stands at its home.
constexpr float kHarvestHomeRange = 1.0f;
// The searches for new work: near, then far, and the reference's reach.
constexpr float kHarvestNearSearch = 30.0f;
// Tried only after the near search found nothing, so a worker prefers work close by.
constexpr float kHarvestFarSearch = 99.0f;
constexpr float kHarvestReferenceLimit = 5.0f;
constexpr BYTE kHarvestSearchMode = 2;
// Gold and wood resources with less than this left are replaced when a
// search finds another.
constexpr float kHarvestLowRemainder = 2.0f;

// Without a game server the frame reads as 0.
DWORD HarvestServerFrame() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u;
}

// Turns a kind outside the table into -1. The getters below test for that before they index the
// shell's arrays, so a caller may pass the -1 that stands for no resource.
int HarvestKindIndex(LONG kind) { return kind >= 0 && kind < kHarvestKindCount ? static_cast<int>(kind) : -1; }

DWORD HarvestTypeId(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0u;
}

// While there is no die controller, DeadTime alone decides.
bool HarvestIsAlive(const SEntity* entity) {
  return entity != nullptr && entity->DeadTime == 0 && (g_pCADie == nullptr || !g_pCADie->IsDead(entity));
}

// The outline distance between two entities in cells (two world units).
float HarvestCellDistance(const SEntity* entity, const SEntity* other) {
  // The distance comes in world units and is halved: 3 units apart gives 1.5 cells.
  return DistanceToComplexid(entity, CommandContainer::TargetOf(other), true) * 0.5f;
}

// The owner's resources receive the amounts.
void HarvestGiveToOwner(const SEntity* entity, const float amounts[kHarvestKindCount]) {
  // An owner number past the player slots has no record to credit, so the amounts are dropped
  // here. Deliver empties the load in that case too.
  if (entity->Owner >= kPlayerSlotCount) return;
  CPlayerResources::Add(g_aPlayerRecords[entity->Owner], amounts, kHarvestDeliverReason, entity);
}

// The frames a worker looks again at a resource that is coming down (its
// hit points are gone but its fall has not begun yet).
constexpr DWORD kHarvestFallingLook = 1;

// Starts the felling of a resource that is not ready yet: the worker attacks
// it with its first weapon until it falls. Answers the worker's attack part
// while that attack runs (the one just started or one already under way on
// the resource), else null.
CThinker* HarvestStartFelling(SEntity* self, SEntity* resource) {
  if (g_pCAAttack == nullptr) return nullptr;
  CWeapon* axe = CAAttack::GetWeapon(self, 0);
  if (axe == nullptr) return nullptr;
  const Complexid target = CommandContainer::TargetOf(resource);
  if (!g_pCAAttack->StartAttack(self, target, axe, kAttackOrdered, 0, nullptr, nullptr)) return nullptr;
  CAttackPart* attack = CAAttack::GetAttackPart(self);
  // A started attack can still leave the part idle. Null then tells the caller that there is
  // nothing to wait for, and it sleeps instead.
  return attack != nullptr && attack->GetState() != CThinker::IDLE ? attack : nullptr;
}

// The resource the target names: a live one, or one that was felled and is
// still coming down (a falling tree counts as dead until it lies). The
// worker that felled it keeps it and waits for the fall.
SEntity* HarvestTargetResource(const HarvestTarget* target) {
  if (SEntity* live = target->GetTargetEntity()) return live;
  if (target->target.kind != Complexid::KIND_ENTITY || g_pCAOnGather == nullptr) return nullptr;
  // The target lookup above gave nothing, so the record is fetched straight from the stored id and
  // accepted only while it is falling.
  SEntity* record = target->target.eid.GetRecord();
  return record != nullptr && g_pCAOnGather->IsFalling(record) ? record : nullptr;
}

// The worker's current harvest command takes the resource as its target, so
// that the command names the resource the worker really works.
void HarvestCommandTakes(SEntity* self, const SEntity* resource) {
  // Only a running harvest command is changed. When the worker is busy with another command, that
  // command keeps its own target.
  if (g_pACommand == nullptr) return;
  CmdBase* command = g_pACommand->GetCurrentCommand(self);
  if (command == nullptr || command->GetType() != eCmdHarvest) return;
  command->m_Target = CommandContainer::TargetOf(resource);
}

}  // namespace

// ---------------------------------------------------------------- target

void HarvestTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  stream.SerializeU32(m_dwOrder);
  m_eidResource.Serialize(stream);
}

// Drops the target but keeps its flags, type and two values across ClearTarget, then sends the
// worker back to the start of its round, where it looks for other work.
void HarvestTarget::Clear() {
  const DWORD keptFlags = flags;
  const BYTE keptType = type;
  const DWORD keptValue[2] = {value[0], value[1]};
  ClearTarget();
  flags = keptFlags;
  type = keptType;
  value[0] = keptValue[0];
  value[1] = keptValue[1];
  if (owner != nullptr && g_pCAHarvest != nullptr) g_pCAHarvest->Restart(owner->m_pEntity);
}

// ---------------------------------------------------------------- part

CHarvestPart::CHarvestPart(SEntity* entity, AttributeControl* control, const HarvestShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pResourcePath = new CAttackPath(entity);
  m_pHomePath = new CAttackPath(entity);
  m_pTarget = new HarvestTarget(this);
  for (int k = 0; k < kHarvestKindCount; ++k) {
    const float capacity = shell != nullptr ? shell->CarryableAmount[k] : 0.0f;
    // A kind the worker cannot carry gets 0 instead of a division by zero, so it adds nothing to
    // GetWeightedLoad. A capacity of 20 gives 0.05.
    m_afInverseCapacity[k] = capacity != 0.0f ? 1.0f / capacity : 0.0f;
  }
  m_ucActionState = eHarvestWhereToGo;
  SetIdle();
}

CHarvestPart::~CHarvestPart() {
  delete m_pResourcePath;
  delete m_pHomePath;
}

float CHarvestPart::GetCapacity(int kind) const {
  return GetShell() != nullptr && kind >= 0 && kind < kHarvestKindCount ? GetShell()->CarryableAmount[kind] : 0.0f;
}

// Loading and saving run through the same calls, so the order and width of the fields are the save
// format. Moving or resizing one makes existing saves unreadable.
void CHarvestPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU8(m_cCarringType);
  for (float& load : m_fCarringAmount) stream.SerializeFloat(load);
  stream.SerializeU32(m_dwSaved);
  stream.SerializeU8(m_cType);
  stream.SerializeFloat(m_fHarvestRate);
  stream.SerializeFloat(m_fEmptyRatio);
  stream.SerializeFloat(m_fTripEstimate);
  stream.SerializeU8(m_bReserved);
  m_eidReserved.Serialize(stream);
  m_eidHome.Serialize(stream);
  stream.SerializeU32(m_dwLastStepFrame);
  CheckSavedPastFrame(stream, m_dwLastStepFrame);
  stream.SerializeU8(m_bOutOfWork);
  stream.SerializeU8(m_bClaim);
  stream.SerializeFloat(m_fClaimAmount);
  m_eidClaim.Serialize(stream);
  // The walk to the resource ordered once already, the last search's find
  // and the two ways it found: a loaded worker takes the ways it would have
  // taken (a way searched again can differ) and does not order its walk
  // twice.
  stream.SerializeU8(m_bMoveOrdered);
  // The flag is written as 0 or 1, so a larger value means damaged data and the load is refused.
  if (!stream.IsWriting() && m_bMoveOrdered > 1) throw CXxxException(XXX_E_BADFORMAT);
  stream.SerializeFloat(m_fFoundStep);
  m_pResourcePath->Serialize(stream);
  m_pHomePath->Serialize(stream);
  SerializeThinkerPlace(stream);
  // The thinker that the part was waiting for is not stored here. A part loaded in ACTION
  // therefore has its first Step look that thinker up again from the action state.
  if (!stream.IsWriting()) m_bResumeWait = GetState() == ACTION ? 1 : 0;
}

// Adds up how full the worker is over the kinds, with 1 as a full load. With capacities of 20 and
// 10, loads of 10 and 5 give 0.5 + 0.5 = 1, so the worker counts as full though neither kind is.
float CHarvestPart::GetWeightedLoad() const {
  float sum = 0.0f;
  for (int k = 0; k < kHarvestKindCount; ++k) sum += m_fCarringAmount[k] * m_afInverseCapacity[k];
  return sum;
}

// Hands over the loads of all kinds together, bonus amounts included, and empties them so that a
// second call pays nothing.
void CHarvestPart::Deliver() {
  HarvestGiveToOwner(m_pEntity, m_fCarringAmount);
  for (float& load : m_fCarringAmount) load = 0.0f;
}

// Gives back the place taken in eHarvestTryToHarvest. The flag and id are cleared before the
// resource is told, so a repeated call does nothing. If the resource is gone, only the worker's
// side is cleared.
void CHarvestPart::ReleaseReservation() {
  if (m_bReserved == 0) return;
  m_bReserved = 0;
  SEntity* resource = m_eidReserved.Resolve();
  m_eidReserved = EntityId();
  if (resource != nullptr && g_pCAOnGather != nullptr) g_pCAOnGather->WorkerLeft(resource, m_pEntity);
}

// Gives back the stored amount rather than working it out again, because the load may have changed
// since the claim was made and the resource's total would then drift.
void CHarvestPart::ReleaseClaim() {
  SEntity* resource = m_bClaim != 0 ? m_eidClaim.Resolve() : nullptr;
  if (resource != nullptr && g_pCAOnGather != nullptr) g_pCAOnGather->ReleaseClaim(resource, m_fClaimAmount);
  m_bClaim = 0;
  m_fClaimAmount = 0.0f;
  m_eidClaim = EntityId();
}

// Claims the room the worker has left for the current kind: with a capacity of 20 and 5 carried it
// claims 15. An older claim goes first, since the part can remember just one. m_cType has to be
// set for this resource before the call.
void CHarvestPart::MakeClaim(SEntity* resource) {
  ReleaseClaim();
  m_bClaim = 1;
  m_fClaimAmount = GetCapacity(m_cType & 3) - m_fCarringAmount[m_cType & 3];
  m_eidClaim = resource->Id;
  if (g_pCAOnGather != nullptr) g_pCAOnGather->AddClaim(resource, m_fClaimAmount);
}

// Points the worker at a resource and begins a new round. The load it carries stays, and a place
// held at an earlier resource is given back when eHarvestWhereToGo runs.
void CHarvestPart::Start(SEntity* resource, BYTE targetType, DWORD targetFlags, DWORD word) {
  m_bOutOfWork = 0;
  ReleaseClaim();
  HarvestTarget* target = GetHarvestTarget();
  target->SetTargetEntity(resource, targetType, targetFlags);
  target->m_dwOrder = word | kHarvestOrderBit;
  target->m_eidResource = resource->Id;
  // Set before the estimate below, which needs the capacity for this kind.
  m_cType = g_pCAOnGather != nullptr ? static_cast<BYTE>(g_pCAOnGather->GetResourceKind(resource)) : 0;
  SEntity* home = GetHome();
  m_fTripEstimate = home != nullptr && g_pCAHarvest != nullptr
                        ? g_pCAHarvest->EstimateRate(m_pEntity, home, resource, GetCapacity(m_cType), 1.0f)
                        : 1.0f;
  SetActionState(eHarvestWhereToGo);
}

// Ends the work and gives back the area lock, the claim and the place. An idle part returns at
// once, so repeated calls are harmless. The load is kept and not delivered.
void CHarvestPart::Stop() {
  if (GetState() == IDLE) return;
  SEntity* self = m_pEntity;
  if (g_pAArea != nullptr) g_pAArea->Unlock(self);
  if (HarvestTypeId(self) == kHarvestFootprintWorkerTypeId && g_pCASquareBase != nullptr) g_pCASquareBase->Refresh(self);
  m_pResourcePath->Reset();
  m_pHomePath->Reset();
  ReleaseClaim();
  ReleaseReservation();
  // ClearTarget is used and not HarvestTarget::Clear, which would restart the very part that is
  // being stopped.
  m_pTarget->ClearTarget();
  m_ucActionState = eHarvestWhereToGo;
  SetIdle();
}

void CHarvestPart::ReleasePlaces() {
  ReleaseClaim();
  ReleaseReservation();
}

// Unlike Stop, this also runs on an idle part, and it leaves the target and the area lock as they
// are.
void CHarvestPart::Clear() {
  ReleaseClaim();
  ReleaseReservation();
  m_pResourcePath->Reset();
  m_pHomePath->Reset();
  m_ucActionState = eHarvestWhereToGo;
  SetIdle();
}

// Answers true when the part now waits, and the calling state must then return false. A missing or
// idle thinker, or the part itself, gives false: there is no end to wait for, so the caller has to
// go on or sleep.
bool CHarvestPart::WaitForThinker(CThinker* other) {
  if (other == nullptr || other == this || other->GetState() == IDLE) return false;
  WaitFor(other);
  return true;
}

void CHarvestPart::OnWaitEnd(CThinker*, DWORD_PTR argument) {
  // A wait the load took up again has ended: the step goes on from here.
  m_bResumeWait = 0;
  // The argument tells how the awaited thinker ended. This first group keeps the action state and
  // runs it again, so a state has to cope with being entered a second time after its own wait.
  switch (argument) {
    case 0:
    case 1:  // a failed path request: the state decides anew
    case 5:
    case 6:
    case 7:
    case kResourceRanOut:
      Activate();
      return;
    case 3:
    case 8:
    case kResourceReady:
      // The resource can be worked now or needs another look. The attack state tests that and goes
      // on to harvesting if it is ready.
      SetActionState(eHarvestAttackResource);
      return;
    case kResourceWorkerLeft:
      // A worker left a full resource. The round starts over, so the choice of resource is made
      // again before this worker tries for the place.
      SetActionState(eHarvestWhereToGo);
      return;
    default:
      return;
  }
}

// Decides which resource to work, the current one or a replacement. Null means there is no work
// left, and the caller then marks the worker as out of work.
SEntity* CHarvestPart::ChooseResource(SEntity* self, SEntity* current) {
  // An empty resource still counts as usable while it has a third value.
  const bool usable = current != nullptr && g_pCAOnGather != nullptr &&
                      (!g_pCAOnGather->IsEmpty(current) || g_pCAOnGather->HasThirdValue(current));
  // An order with the keep bit ties the worker to its resource: it stays as long as that one is
  // usable, and below it gets null instead of a search once it is not.
  if (usable && (GetHarvestTarget()->m_dwOrder & kHarvestOrderKeep) != 0) return current;
  // Gold or wood with 1.5 left is below the limit of 2 and starts a search. Another kind with 1.5
  // left is kept without one.
  const bool low = usable && (m_cType == kResourceKindGold || m_cType == kResourceKindWood) &&
                   g_pCAOnGather->GetAmount(current) < kHarvestLowRemainder && !g_pCAOnGather->HasThirdValue(current);
  if (usable && !low) return current;
  if ((GetHarvestTarget()->m_dwOrder & kHarvestOrderKeep) != 0) return nullptr;
  SEntity* found = nullptr;
  if (m_cType == kResourceKindGold) {
    found = FindGoldMine();
  } else {
    found = FindResource(kHarvestNearSearch, kHarvestSearchMode, current, kHarvestReferenceLimit, 0, m_cType);
    if (found == nullptr)
      found = FindResource(kHarvestFarSearch, kHarvestSearchMode, current, kHarvestReferenceLimit, 1, m_cType);
  }
  // A nearly empty resource is better than none, so the worker finishes it when the search finds
  // no other.
  if (found == nullptr && usable) return current;
  (void)self;
  return found;
}

// Runs the current state once. True means the next state may run in the same step. False means the
// part waits, sleeps, has stopped, or stays in its state until the next step.
bool CHarvestPart::RunState(SEntity* self) {
  HarvestTarget* target = GetHarvestTarget();
  const DWORD now = HarvestServerFrame();
  switch (m_ucActionState) {
    case eHarvestWhereToGo:
      ReleaseReservation();
      // A partly filled worker goes on gathering; a load of 1 or more is taken home first.
      m_ucActionState = GetWeightedLoad() < 1.0f ? eHarvestGoingToResourceNear : eHarvestGarrisonToHome;
      return true;

    case eHarvestGoingToResourceNear: {
      SEntity* resource = HarvestTargetResource(target);
      // The flag says that the near walk was already made. It is read and taken off together, so
      // the run after the walk goes on to the choice below, while a later round may walk again.
      const bool walkedNear = (target->flags & kHarvestTargetWalkedNear) != 0;
      ClearTargetFlags(kHarvestTargetWalkedNear);
      if (resource != nullptr && !walkedNear && target->TargetRange(self) > kHarvestNearRange && g_pCAMove != nullptr &&
          g_pCAMove->MoveTo(self, CommandContainer::TargetOf(resource), eTypeHarvest, target->m_dwOrder, nullptr, 0.0f,
                            kHarvestNearRange) &&
          WaitForThinker(g_pCAMove->GetMovePart(self))) {
        SetTargetFlags(kHarvestTargetWalkedNear);
        return false;
      }
      // The choice comes after the near walk, so it judges what the resource holds on arrival and
      // not what it held when the worker set out.
      SEntity* chosen = ChooseResource(self, resource);
      if (chosen == nullptr) {
        // The worker still brings home what it carries. The flag is looked at after that delivery,
        // in eHarvestUnGarrisonFromHome, and ends the work there.
        m_bOutOfWork = 1;
        m_ucActionState = eHarvestGarrisonToHome;
        return true;
      }
      ReleaseClaim();
      if (chosen != resource) {
        Complexid id = CommandContainer::TargetOf(chosen);
        target->ChangeTarget(&id);
        // Has to come before MakeClaim, which measures the free room by m_cType.
        m_cType = static_cast<BYTE>(g_pCAOnGather->GetResourceKind(chosen));
      }
      HarvestCommandTakes(self, chosen);
      MakeClaim(chosen);
      // Allows the next state one walk order for this choice.
      m_bMoveOrdered = 0;
      m_ucActionState = eHarvestGoingToResource;
      return true;
    }

    case eHarvestGoingToResource: {
      if (g_pAArea != nullptr) g_pAArea->SetRadius(self, 0.5f);
      float reach = 0.0f;
      // The primary weapon's range sets how close the worker must come; without a weapon the reach
      // is 0.
      if (const CWeapon* weapon = CAAttack::GetPrimaryWeapon(self)) reach = weapon->GetRange();
      if (reach < 0.0f) reach = 0.0f;
      SEntity* aimed = HarvestTargetResource(target);
      // One cell is allowed on top of the reach. At 3 world units, or 1.5 cells, 0.5 remains: a
      // worker with reach 0 still has to walk, one with reach 1 has arrived.
      if (aimed != nullptr && HarvestCellDistance(self, aimed) - 1.0f < reach) {
        m_ucActionState = eHarvestTryToHarvest;
        return true;
      }
      // The one walk was already ordered and the worker is still out of reach. It starts the round
      // over after a sleep, so a blocked way does not lead to a new path request in each step.
      if (m_bMoveOrdered != 0) {
        SetTargetFlags(kHarvestTargetWalked);
        m_ucActionState = eHarvestWhereToGo;
        Sleep(kHarvestRetrySleep);
        return false;
      }
      m_bMoveOrdered = 1;
      SEntity* resource = aimed;
      // A path with fewer than two points has no way in it and is not passed on as a hint.
      const CAttackPath* hint = m_pResourcePath->GetPointCount() >= 2 ? m_pResourcePath : nullptr;
      if (resource != nullptr && g_pCAMove != nullptr &&
          g_pCAMove->MoveTo(self, CommandContainer::TargetOf(resource), eTypeHarvest, target->m_dwOrder, hint, 0.0f, reach) &&
          WaitForThinker(g_pCAMove->GetMovePart(self)))
        return false;
      // No walk began. The same state runs again, finds m_bMoveOrdered set, and ends in the sleep
      // above.
      return true;
    }

    case eHarvestTryToHarvest: {
      SEntity* resource = HarvestTargetResource(target);
      if (resource == nullptr || g_pCAOnGather == nullptr) {
        m_ucActionState = eHarvestWhereToGo;
        return true;
      }
      if (g_pCAOnGather->HasRoomFor(resource, self)) {
        // Has to run before m_eidReserved is overwritten, or the earlier resource would go on
        // counting this worker.
        ReleaseReservation();
        m_bReserved = 1;
        m_eidReserved = resource->Id;
        g_pCAOnGather->WorkerJoined(resource, self);
        m_cType = static_cast<BYTE>(g_pCAOnGather->GetResourceKind(resource));
        const float workTime = g_pCAHarvest->GetWorkTime(self, m_cType);
        // The amount taken in one step: a longer work time gives a smaller portion. A work time of
        // 0 gives a rate of 0, and the first harvesting step then ends the work with a take of
        // nothing.
        m_fHarvestRate = workTime > 0.0f ? kHarvestRateFactor / workTime : 0.0f;
        // Read now and kept for the end of the load, where it scales the gathered amount.
        m_fEmptyRatio = g_pCAOnGather->GetEmptyRatio(resource);
        // From here on the queries and DeliverCarried report this kind as the one carried.
        m_cCarringType = m_cType;
        // A resource with garrison data is worked from inside, so the worker enters it. At others
        // it stands outside and turns to face it.
        m_ucActionState = resource->apData[ED_ONGARRISON] != nullptr ? eHarvestGarrisonToResource
                                                                      : eHarvestRotateToResource;
        return true;
      }
      // There is no room, so the worker waits on the resource's part. kResourceWorkerLeft ends
      // that wait and starts the round over.
      if (WaitForThinker(g_pCAOnGather->GetPart(resource))) return false;
      m_ucActionState = eHarvestWhereToGo;
      Sleep(kHarvestRetrySleep);
      return false;
    }

    case eHarvestRotateToResource: {
      m_dwLastStepFrame = now;
      SEntity* resource = HarvestTargetResource(target);
      if (g_pAArea != nullptr) g_pAArea->LockSmall(self);
      if (resource != nullptr && g_pCARotate != nullptr) {
        g_pCARotate->RotateToEntity(self, resource, 0);
        // The state may run again after the turn. Once there is no turn left to wait for, the
        // worker goes on. A lost resource passes through too and is handled by the attack state.
        if (WaitForThinker(g_pCARotate->GetPart(self))) return false;
      }
      m_ucActionState = eHarvestAttackResource;
      return true;
    }

    case eHarvestAttackResource: {
      m_dwLastStepFrame = now;
      SEntity* resource = HarvestTargetResource(target);
      if (resource == nullptr || g_pCAOnGather == nullptr) {
        m_ucActionState = eHarvestWhereToGo;
        return true;
      }
      if (g_pCAOnGather->IsReady(resource)) {
        m_dwActionFrame = now;
        m_ucActionState = eHarvesting;
        return true;
      }
      // A falling resource: the worker waits for it to be ready.
      if (WaitForThinker(g_pCAOnGather->GetPart(resource))) return false;
      // Felled in this frame, its fall not begun yet: look again in the
      // next frame.
      if (resource->fHp <= 0.0f && resource->DeadTime == 0) {
        Sleep(kHarvestFallingLook);
        return false;
      }
      // A standing one is felled first: the worker waits while its attack
      // runs; the attack's end brings it back here.
      if (WaitForThinker(HarvestStartFelling(self, resource))) return false;
      // Nothing fells it now: the worker looks again later.
      Sleep(kHarvestRetrySleep);
      return false;
    }

    case eHarvestGarrisonToResource: {
      SEntity* resource = target->GetTargetEntity();
      // Also the way on after the entry below: when that wait ends, this state runs again and
      // finds the worker inside.
      if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(self, resource)) {
        m_ucActionState = eHarvesting;
        return true;
      }
      // The worker enters the resource and comes out towards its home.
      if (resource != nullptr && g_pCAGarrison != nullptr) {
        Complexid home;
        if (SEntity* homeEntity = GetHome()) home = CommandContainer::TargetOf(homeEntity);
        g_pCAGarrison->EnterHost(self, resource, kGarrisonKindResource, 0, target->m_dwOrder,
                                 home.IsValid() ? &home : nullptr, nullptr, nullptr, 0, 0);
        if (WaitForThinker(g_pCAGarrison->GetPart(self))) return false;
      }
      // Nothing to wait for: the worker tries again later.
      Sleep(kHarvestRetrySleep);
      return false;
    }

    case eHarvesting: {
      if (g_pAArea != nullptr) g_pAArea->LockSmall(self);
      if (HarvestTypeId(self) == kHarvestFootprintWorkerTypeId && g_pCASquareBase != nullptr)
        g_pCASquareBase->Refresh(self);
      m_dwLastStepFrame = now;
      SEntity* resource = target->GetTargetEntity();
      if (resource == nullptr || g_pCAOnGather == nullptr) {
        m_ucActionState = eHarvestWhereToGo;
        return true;
      }
      const int kind = m_cType & 3;
      const float freeCapacity = GetCapacity(kind) - m_fCarringAmount[kind];
      // The portion is the smallest of the rate, the room left and the amount left. With a rate of
      // 0.5, room for 0.3 and 10 in the resource, the worker takes 0.3.
      float take = m_fHarvestRate < freeCapacity ? m_fHarvestRate : freeCapacity;
      // An empty resource with a third value goes on giving, so its amount of nothing must not
      // limit the take.
      const bool endless = g_pCAOnGather->IsEmpty(resource) && g_pCAOnGather->HasThirdValue(resource);
      if (!endless && g_pCAOnGather->GetAmount(resource) < take) take = g_pCAOnGather->GetAmount(resource);
      // A load above the capacity makes the free room negative; without this the worker would give
      // back to the resource.
      if (take < 0.0f) take = 0.0f;
      m_fCarringAmount[kind] += take;
      const DWORD typeId = HarvestTypeId(resource);
      // The bonus comes on top and is not consumed from the resource. A take of 2 adds 0.6 mana at
      // the first type, or 1.2 wood and 0.6 mana at the second. It counts in the weighted load, so
      // it can fill the worker sooner.
      if (typeId == kHarvestManaBonusTypeId) {
        m_fCarringAmount[kResourceKindMana] += 0.3f * take;
      } else if (typeId == kHarvestWoodManaBonusTypeId) {
        m_fCarringAmount[kResourceKindWood] += 0.6f * take;
        m_fCarringAmount[kResourceKindMana] += 0.3f * take;
      }
      g_pCAOnGather->Consume(resource, take);
      // The resource may lose its gathering part when it is consumed. The worker then heads home
      // with its load as it is, without the empty ratio below.
      if (g_pCAOnGather->GetPart(resource) == nullptr) {
        m_ucActionState = eHarvestGarrisonToHome;
        return true;
      }
      // A take of nothing (the resource ran dry) ends the work as a full
      // load does.
      if (GetWeightedLoad() < 1.0f && freeCapacity != 0.0f && take > 0.0f) return false;
      // Scales just the gathered kind, once per finished load: 10 with a ratio of 0.5 becomes 5.
      // Bonus amounts of other kinds keep their size.
      m_fCarringAmount[kind] *= m_fEmptyRatio;
      const bool inside = g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(self, nullptr);
      m_ucActionState = inside ? eHarvestUnGarrisonFromResource : eHarvestGarrisonToHome;
      return true;
    }

    case eHarvestUnGarrisonFromResource:
      if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(self, nullptr)) {
        g_pCAGarrison->LeaveHost(self, kGarrisonFlagAtOnce);
        // Out once the host finds it a cell; until then it waits inside.
        if (g_pCAGarrison->IsGarrisonedIn(self, nullptr) && WaitForThinker(g_pCAGarrison->GetPart(self))) return false;
      }
      m_ucActionState = eHarvestGarrisonToHome;
      return true;

    case eHarvestGarrisonToHome: {
      // The place is given up as soon as the worker turns home, so another can use it during the
      // trip.
      ReleaseReservation();
      CalcHome();
      SEntity* home = GetHome();
      // Without a home the worker keeps its load and asks again after the sleep.
      if (home == nullptr) {
        Sleep(kHarvestRetrySleep);
        return false;
      }
      // Also reached when the walk below has ended and this state runs again. If the worker is
      // still too far off then, it orders another walk.
      if (HarvestCellDistance(self, home) < kHarvestHomeRange) {
        m_ucActionState = eHarvestUnPack;
        return true;
      }
      const CAttackPath* hint = m_pHomePath->GetPointCount() >= 2 ? m_pHomePath : nullptr;
      const bool moving = g_pCAMove != nullptr && g_pCAMove->MoveTo(self, CommandContainer::TargetOf(home), eTypeHarvest,
                                                                    target->m_dwOrder, hint, 0.0f, kHarvestHomeRange);
      if (g_pAArea != nullptr) g_pAArea->SetRadius(self, 0.5f);
      if (moving && WaitForThinker(g_pCAMove->GetMovePart(self))) return false;
      // No way home now: try again later.
      Sleep(kHarvestRetrySleep);
      return false;
    }

    case eHarvestUnPack:
      Deliver();
      SetActionState(eHarvestUnGarrisonFromHome);
      Sleep(kHarvestRetrySleep);
      return false;

    case eHarvestUnGarrisonFromHome: {
      // The rest after a delivery lasts its full length, longer than one
      // sleep can.
      const DWORD rested = now - m_dwActionFrame;
      // With 70 frames of rest left the worker sleeps 30, 30 and then 10. The rest is measured
      // again after each sleep, so being woken early does not shorten it.
      if (rested < kHarvestRestFrames) {
        const DWORD left = kHarvestRestFrames - rested;
        Sleep(left < kHarvestRetrySleep ? left : kHarvestRetrySleep);
        return false;
      }
      if (m_bOutOfWork != 0) {
        // The command is finished before Stop, because the target whose flags are tested here is
        // cleared by Stop.
        if ((target->flags & kHarvestTargetFinishCommand) != 0 && g_pACommand != nullptr)
          g_pACommand->FinishHarvest(self);
        Stop();
        return false;
      }
      m_ucActionState = eHarvestWhereToGo;
      return true;
    }

    // A state number without a case starts a new round instead of leaving the worker stuck.
    default:
      m_ucActionState = eHarvestWhereToGo;
      return true;
  }
}

void CHarvestPart::Step() {
  SEntity* self = m_pEntity;
  // A dead worker gives its place and its claim back.
  if (self->DeadTime != 0) {
    Stop();
    return;
  }
  if (m_bResumeWait != 0) {
    m_bResumeWait = 0;
    // Saved while its move or its entry or exit was under way: it waits for
    // that again instead of ordering it anew.
    CThinker* awaited = nullptr;
    switch (m_ucActionState) {
      case eHarvestGoingToResourceNear:
      case eHarvestGoingToResource:
      case eHarvestGarrisonToHome:
        awaited = g_pCAMove != nullptr ? g_pCAMove->GetMovePart(self) : nullptr;
        break;
      case eHarvestGarrisonToResource:
      case eHarvestUnGarrisonFromResource:
        awaited = g_pCAGarrison != nullptr ? g_pCAGarrison->GetPart(self) : nullptr;
        break;
      default:
        break;
    }
    // If that thinker is no longer running, the step goes on and the state decides anew.
    if (WaitForThinker(awaited)) return;
  }
  // The state is tested as well as the answer, because a call made inside RunState can put the
  // part to sleep or stop it.
  for (int i = 0; i < kHarvestStatesPerStep; ++i)
    if (!RunState(self) || GetState() != ACTION) return;
  // States that keep passing control on without waiting end here, so one worker cannot hold up the
  // frame. It continues after the sleep.
  Sleep(kHarvestRetrySleep);
}

void CHarvestPart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  // An idle part shows just the common lines, since its harvest values belong to work that has
  // ended.
  if (GetState() == IDLE) return;
  text += "\n    ActionState:   ";
  text += GetStateName();
  text += "\n    m_cType: ";
  AppendDumpByte(text, m_cType);
  text += " m_fHarvestRate ";
  AppendDumpFloat(text, m_fHarvestRate);
  text += "\n    m_cCarringType: ";
  AppendDumpByte(text, m_cCarringType);
  text += " m_fCarringAmount:";
  for (float load : m_fCarringAmount) {
    text += " ";
    AppendDumpFloat(text, load);
  }
}

// ---------------------------------------------------------------- controller

CAHarvest::CAHarvest(AttributeContainer* container) : AttributeControl("Harvest", container) {
  for (int i = 0; i < kHarvestStateCount; ++i) m_apMeasures[i] = new CMeasure(kHarvestMeasureNames[i], measureNode, 0);
}

CAHarvest::~CAHarvest() {
  // The entities outlive the controller, so their slots are emptied. A slot that meanwhile holds
  // something else is left alone.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_HARVEST] == part)
      part->m_pEntity->apData[ED_HARVEST] = nullptr;
  if (g_pCAHarvest == this) g_pCAHarvest = nullptr;
  if (g_pHarvestMeasureGroup == this) g_pHarvestMeasureGroup = nullptr;
  for (int i = kHarvestStateCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CAHarvest::MakeCurrent() {
  g_pCAHarvest = this;
  g_pHarvestMeasureGroup = this;
}

const char* CAHarvest::GetStateName(BYTE actionState) const {
  return StateNameFrom(kHarvestStateNames, kHarvestStateCount, actionState);
}

void* CAHarvest::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_HARVEST] : nullptr;
}

CAttributePart* CAHarvest::GetPart(const SEntity* entity) const {
  // The slot can hold a part of another controller; that one is treated as no part.
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CAHarvest::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // Types without a harvest shell get no part. An entity that has one keeps it, so a second call
  // neither leaks nor resets it.
  if (entity == nullptr || type == nullptr || !type->HarvestShell || entity->apData[ED_HARVEST] != nullptr) return;
  entity->apData[ED_HARVEST] = new CHarvestPart(entity, this, type->HarvestShell.get());
}

void CAHarvest::ReleaseEntityData(SEntity* entity) {
  CHarvestPart* part = GetHarvestPart(entity);
  if (part == nullptr) return;
  // A worker that leaves the table gives its place and its claim back.
  part->ReleasePlaces();
  entity->apData[ED_HARVEST] = nullptr;
  delete part;
}

bool CAHarvest::StartHarvest(SEntity* entity, SEntity* resource, BYTE targetType, DWORD targetFlags, DWORD word) {
  CHarvestPart* part = GetHarvestPart(entity);
  if (part == nullptr || entity->apData[ED_MOVE] == nullptr || resource == nullptr || resource == entity) return false;
  // Ordering the resource that is already the target answers false and leaves the running round
  // alone, so false does not always mean that the worker stands still.
  if (part->GetHarvestTarget()->GetTargetEntity() == resource || !HarvestIsAlive(entity)) return false;
  part->Start(resource, targetType, targetFlags, word);
  return true;
}

void CAHarvest::StopHarvest(SEntity* entity) {
  if (CHarvestPart* part = GetHarvestPart(entity)) part->Stop();
}

void CAHarvest::ClearPart(SEntity* entity) {
  if (CHarvestPart* part = GetHarvestPart(entity)) part->Clear();
}

// Changes just the state. The first state then returns the place, and the claim is replaced when
// the next resource is chosen.
void CAHarvest::Restart(SEntity* entity) {
  if (CHarvestPart* part = GetHarvestPart(entity)) part->SetActionState(eHarvestWhereToGo);
}

// The test looks at the main carried kind alone; if some of it is there, the amounts of the other
// kinds are handed over with it.
void CAHarvest::DeliverCarried(SEntity* entity) {
  CHarvestPart* part = GetHarvestPart(entity);
  if (part == nullptr || part->m_fCarringAmount[part->m_cCarringType & 3] == 0.0f) return;
  part->Deliver();
}

// Gives -1 when nothing of the main kind is carried, even though m_cCarringType still holds the
// last kind.
LONG CAHarvest::GetCurrentResource(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  if (part == nullptr || part->m_fCarringAmount[part->m_cCarringType & 3] == 0.0f) return -1;
  return part->m_cCarringType;
}

float CAHarvest::GetCarriedAmount(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr ? part->m_fCarringAmount[part->m_cCarringType & 3] : 0.0f;
}

float CAHarvest::GetCarryableAmount(const SEntity* entity, LONG kind) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  const int k = HarvestKindIndex(kind);
  return part != nullptr && k >= 0 ? part->GetCapacity(k) : 0.0f;
}

// A missing part, a missing shell and an unknown kind give 0, which CanHarvestKind reads as unable
// to gather.
float CAHarvest::GetWorkTime(const SEntity* entity, LONG kind) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  const int k = HarvestKindIndex(kind);
  return part != nullptr && k >= 0 && part->GetShell() != nullptr ? part->GetShell()->WorkTime[k] : 0.0f;
}

float CAHarvest::GetWorkSpace(const SEntity* entity, LONG kind) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  const int k = HarvestKindIndex(kind);
  return part != nullptr && k >= 0 && part->GetShell() != nullptr ? part->GetShell()->WorkSpace[k] : 0.0f;
}

bool CAHarvest::CanHarvestKind(const SEntity* entity, LONG kind) const { return GetWorkTime(entity, kind) > 0.0f; }

LONG CAHarvest::GetTargetResourceKind(const SEntity* entity) const {
  SEntity* resource = GetTargetEntity(entity);
  return resource != nullptr && g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(resource) : -1;
}

SEntity* CAHarvest::GetTargetEntity(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr ? part->GetHarvestTarget()->GetTargetEntity() : nullptr;
}

bool CAHarvest::HasValidTarget(const SEntity* entity) const { return GetTargetEntity(entity) != nullptr; }

SEntity* CAHarvest::GetHomeEntity(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr ? part->GetHome() : nullptr;
}

LONG CAHarvest::GetTargetType(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  if (part == nullptr || part->GetHarvestTarget()->GetTargetEntity() == nullptr) return -1;
  return part->GetHarvestTarget()->type;
}

bool CAHarvest::IsIdle(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part == nullptr || part->GetState() == CThinker::IDLE;
}

// True during the taking itself; walking, turning and felling do not count.
bool CAHarvest::IsHarvesting(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr && part->m_ucActionState == eHarvesting;
}

// The frame is stamped while the worker turns, attacks or harvests, so it stands still on the way
// to and from the resource.
DWORD CAHarvest::GetLastWorkFrame(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr ? part->m_dwLastStepFrame : 0u;
}

// The pointer leads into the part itself: the values change as the worker gathers, and it must not
// be kept after the part is released.
const float* CAHarvest::GetCarryVisual(const SEntity* entity) const {
  const CHarvestPart* part = GetHarvestPart(entity);
  return part != nullptr ? part->m_fCarringAmount : nullptr;
}

// Returns the first building the query offers that has the same owner, is on the same land, is
// finished and has the flag for the kind. Distances are not compared here, so the result depends
// on the query's order.
SEntity* CAHarvest::FindDropSiteNear(const SEntity* entity, const SEntity* centre, LONG kind) const {
  if (entity == nullptr || centre == nullptr) return nullptr;
  const COnWorldAttribute* onWorld = GetOnWorld(centre);
  CWorldAttribute* world = GetEntityWorld(centre);
  if (onWorld == nullptr || world == nullptr) return nullptr;
  CAreaQuery* query = CAreaQuery::Begin(world, onWorld->m_spRegistered.x, onWorld->m_spRegistered.y, FindGridShape(0),
                                        kHarvestDropSiteRadius, nullptr, true, 1, "HarvestDropSite", __LINE__);
  if (query == nullptr) return nullptr;
  const int land = g_EntityInfo.GetLandId(entity);
  SEntity* found = nullptr;
  while (SEntity* other = query->Next()) {
    if (other->Owner != entity->Owner) continue;
    // A building still under construction is passed over. One without a build part counts as
    // finished.
    if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetOnBuildPart(other) != nullptr &&
        g_pCAOnBuild->GetProgress(other) < kOnBuildComplete)
      continue;
    if (!g_EntityInfo.HasFlag(other, kind) || g_EntityInfo.GetLandId(other) != land) continue;
    found = other;
    // Leaves the loop and not the method, so that the query is ended below on this way too.
    break;
  }
  query->End();
  return found;
}

// Measures between the footprints in cells. An entity without a footprint record is measured with
// grid shape 0 instead, and a missing entity gives 0.
float CAHarvest::GetFootprintDistance(const SEntity* entity, const SEntity* other) const {
  if (entity == nullptr || other == nullptr) return 0.0f;
  CGridShape* point = FindGridShape(0);
  auto shapeOf = [point](const SEntity* e) {
    CGridShape* const* record = g_pCASquareBase != nullptr ? g_pCASquareBase->GetFootprintRecord(e) : nullptr;
    return record != nullptr && *record != nullptr ? *record : point;
  };
  return GridShapeCellDistance(entity->spPos, shapeOf(entity), other->spPos, shapeOf(other), 0);
}

float CAHarvest::EstimateRate(const SEntity* harvester, const SEntity* home, const SEntity* resource, float amount,
                              float factor) const {
  if (harvester == nullptr) return 0.0f;
  const float c = amount * factor;
  const float d = GetFootprintDistance(home, resource);
  // The share of a trip that the load makes up, falling as the way grows. With c = 20 and d = 10
  // the way costs 7 * 448.5 = 3139.5, so e = 20 / 6492.8, about 0.0031; with d = 0 it is about
  // 0.0047.
  const float e = c / (c + (d * 0.5f + 2.0f) * 195.0f * 2.0f * 1.15f + 3333.3333f);
  // An unknown kind stays -1, for which GetWorkSpace gives 0, and so the whole estimate is 0.
  const LONG kind = g_pCAOnGather != nullptr ? g_pCAOnGather->GetResourceKind(resource) : -1;
  return e * GetWorkSpace(harvester, kind);
}

CWorldAttribute* HarvestWorldOf(const SEntity* entity) { return entity != nullptr ? GetEntityWorld(entity) : nullptr; }

// Lets a worker hand over its load on reaching a fitting building outside the usual round. The
// action state is not touched, so a later unpacking pays just what was gathered since.
void DeliverOnArrival(SEntity* entity, SEntity* targetEntity) {
  if (entity == nullptr || targetEntity == nullptr || g_pCAHarvest == nullptr) return;
  if (GetPlayerRelation(targetEntity->Owner, entity->Owner) != 0) return;
  if (HarvestCellDistance(entity, targetEntity) > kHarvestDeliverDistance) return;
  const LONG kind = g_pCAHarvest->GetCurrentResource(entity);
  // A negative kind means that nothing is carried; the building must also accept the kind.
  if (kind < 0 || !CanReceiveResource(targetEntity, kind)) return;
  g_pCAHarvest->DeliverCarried(entity);
}
