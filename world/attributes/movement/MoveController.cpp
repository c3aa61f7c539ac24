/*
 * Starts, redirects and ends the moves of units, and holds units in place for other controllers.
 * MoveTo refuses or adjusts a request, then hands it to the entity's MovePart, which carries the
 * move on in its own steps. The part hangs in the entity's ED_MOVE slot, and the methods here
 * fetch it through GetMovePart and do nothing for an entity without one. HoldPosition and PinCount
 * block new moves and go with a registration at the square-base and area controllers. Climbs run
 * beside the moves, through a list of entities that Think walks each time.
 */
#include "world/attributes/movement/MoveController.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityType.h"
#include "files/DebugCentre.h"
#include "gamedata/entities/MovementShells.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"

// Set by MakeCurrent and null again once the current controller is destroyed, so users such as
// MoveTarget::Clear test it first.
CAMove* g_pCAMove = nullptr;
namespace {

// The World-move controller's test of a clear flight.
bool MoveWorldMoveClearFlight(SEntity* entity, const Complexid& target) {
  // Without a World-move controller no flight counts as clear, so a MoveTo with
  // kMoveFlagClearFlight starts a move even when the entity is already in range.
  return g_pCAWorldMove != nullptr && g_pCAWorldMove->HasClearFlight(entity, target);
}

}  // namespace

PFN_MOVEHASCLEARFLIGHT g_pfnMoveHasClearFlight = &MoveWorldMoveClearFlight;

namespace {

// Indexed by the state number, so the order must follow the state enum in CAMove. A state added
// there without a name here would leave a null entry.
constexpr const char* kMoveStateNames[CAMove::kStateCount] = {
    "eThinkPathFinding",   "eThinkCheckPath",     "eThinkMoving",
    "eThinkInverseMoving", "eThinkPassiveMoving", "eThinkArrived",
};

// Indexed by EMoveType: entry 0 is eTypeNone, entry 22 eTypeMoveCommand. A new type needs its name
// at the same place.
constexpr const char* kMoveTypeNames[kMoveTypeCount] = {
    "eTypeNone",          "eTypeFormation",        "eTypeBackToFormPos",    "eTypeAttack",
    "eTypeCantAttack",    "eTypeGarrison",         "eTypeRally",            "eTypeOnGarrisonUnLoad",
    "eTypeOnGarrisonInLoad", "eTypeOnGarrisonPickUp", "eTypeBuild",         "eTypeBuildClearSite",
    "eTypeHarvest",       "eTypeAICritter",        "eTypePatrol",           "eTypeRunAway",
    "eTypeMultiCaster",   "eTypeTeleport",         "eTypeTeleportFree",     "eTypeFollow",
    "eTypeDeadTarget",    "eTypePassiveMove",      "eTypeMoveCommand",
};

constexpr DWORD kMoveFollowSleepFrames = 10;

}  // namespace

// The OnBuild controller's answer (no site without it).
bool MoveIsSiteNotStarted(const SEntity* entity) {
  return entity != nullptr && g_pCAOnBuild != nullptr && g_pCAOnBuild->IsSiteNotStarted(entity);
}

// ---- MoveTarget -------------------------------------------------------------

void MoveTarget::Dump(std::string& text) const {
  CAttributeTarget::Dump(text);
  text += "\n    MinRange: ";
  AppendDumpFloat(text, MinRange);
  text += " MaxRange: ";
  AppendDumpFloat(text, MaxRange);
}

void MoveTarget::Serialize(CWorldStream& stream) {
  CAttributeTarget::Serialize(stream);
  stream.SerializeFloat(MinRange);
  stream.SerializeFloat(MaxRange);
}

// With kMoveFlagReportFinish the move commands are finished first, so the queue test sees what is
// left after that. The owner stops if a command is still queued or kMoveFlagStopOnLoss is set;
// otherwise it heads for the target's last position. Flags 0x21, for example, both report the
// finish and stop the owner.
void MoveTarget::Clear() {
  SEntity* ownerEntity = GetOwnerEntity();
  // Position and flags are copied before anything else, because finishing commands, stopping and
  // ClearTarget can all change this target.
  SEntity* going = GetTargetEntity();
  MapPos last;
  const bool hasLast = going != nullptr && target.GetMapPos(&last);
  const DWORD moveFlags = flags;
  bool walkOn = false;
  if (ownerEntity != nullptr && g_pCAMove != nullptr) {
    if ((moveFlags & kMoveFlagReportFinish) != 0 && g_pACommand != nullptr) g_pACommand->FinishMoveCommands(ownerEntity);
    const bool queued = g_pACommand != nullptr && g_pACommand->GetHeadCommand(ownerEntity) != nullptr;
    if (queued || (moveFlags & kMoveFlagStopOnLoss) != 0)
      g_pCAMove->Stop(ownerEntity);
    else
      walkOn = hasLast;
  }
  ClearTarget();
  // The owner walks on to where the target was (after the clearing, which
  // would otherwise end the new move at once).
  if (walkOn) {
    Complexid there;
    there.AssignMapPos(last);
    // The new move carries no flags, so it neither reports a finish nor stops on loss. Its target
    // is a plain position, and MoveTo sets FormationId to 2 for this type.
    g_pCAMove->MoveTo(ownerEntity, there, eTypeDeadTarget, 0, nullptr, 0.0f, 0.0f);
  }
}

// ---- CAMove -------------------------------------------------------------------

CAMove::CAMove(AttributeContainer* container)
    : AttributeControl("Move", container),
      m_pFollowControl(std::make_unique<FollowControl>()),
      m_ecFlightHeight("FlightHeight") {
  // The pages exist only with the debug centre. Otherwise both pointers stay null, which the
  // deletes in the destructor accept.
  if (g_pDebugControl != nullptr) {
    m_pPathPage = new CMovePathPage(nullptr);
    m_pFormationPage = new CFormationPage(nullptr);
  }
}

// Another controller may have become current in the meantime, so the global is cleared only if it
// still points here.
CAMove::~CAMove() {
  // What goes with the controller (a formation order that releases its
  // group) must not reach it any more.
  if (g_pCAMove == this) g_pCAMove = nullptr;
  // The parts go with the control's thinkers; their entities must not keep
  // pointers to them.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_MOVE] == part)
      part->m_pEntity->apData[ED_MOVE] = nullptr;
  // The parts' Follow thinkers belong to the follow control: they go first.
  DeleteAll();
  delete m_pPathPage;
  m_pPathPage = nullptr;
  delete m_pFormationPage;
  m_pFormationPage = nullptr;
}

void CAMove::MakeCurrent() { g_pCAMove = this; }

void CAMove::Think() {
  m_pFollowControl->Run();
  AttributeControl::Think();
  // The flight-height list: a stale entry ends the walk for this frame.
  // A stale entry would end every later walk as well: the stale entries
  // go first.
  m_ecFlightHeight.RemoveStale();
  // Finished entries are gathered and removed after the loop, so that no node disappears while the
  // walk still needs its successor.
  std::vector<EntityId> done;
  for (CEntityListNode* node = m_ecFlightHeight.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr) break;
    MovePart* part = GetMovePart(entity);
    if (part != nullptr && part->NeedFlightHeight != 0)
      part->FlightStep();
    else
      done.push_back(node->m_Id);
  }
  for (const EntityId& id : done) m_ecFlightHeight.RemoveId(id);
}

// An occupied slot is left alone, so a second call neither replaces nor leaks a part. The slot
// owns the part until ReleaseEntityData deletes it.
void CAMove::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || type->MoveShell == nullptr || entity->apData[ED_MOVE] != nullptr) return;
  entity->apData[ED_MOVE] = new MovePart(entity, this, type->MoveShell.get());
}

void CAMove::OnEntityEvent(SEntity* entity, const SEntityType*) {
  if (MovePart* part = GetMovePart(entity)) part->OnPlaced();
}

// The list entry and the slot go before the part is deleted, so whatever runs during its
// destruction no longer finds it through the entity.
void CAMove::ReleaseEntityData(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  m_ecFlightHeight.RemoveEntity(entity);
  entity->apData[ED_MOVE] = nullptr;
  delete part;
}

void CAMove::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  part->SerializePart(stream);
  // A loaded anchor is applied again through the controller, which
  // registers the entity with the square-base and area controllers. In a
  // loaded game's block the area record came back with the part, in the
  // state it was saved in (a held unit's record may be idle after a step):
  // only the square base registers it again, since locking the record anew
  // would have its release unlock it and lower its square base where the
  // uninterrupted game did not.
  if (!stream.IsWriting() && stream.GetMode() == 3 && part->HoldPosition != 0) {
    if (GetBlockOrder() != nullptr) {
      if (g_pCASquareBase != nullptr) g_pCASquareBase->Register(entity);
    } else {
      // SetAnchored returns at once when the byte already has the wanted value. The loaded byte is
      // therefore cleared first, so that the call really registers the entity.
      part->HoldPosition = 0;
      SetAnchored(entity, true);
    }
  }
  // A climb or descent in progress goes on.
  if (!stream.IsWriting() && stream.GetMode() == 3 && part->NeedFlightHeight != 0) m_ecFlightHeight.AddUnique(entity);
}

const char* CAMove::GetStateName(BYTE actionState) const {
  return StateNameFrom(kMoveStateNames, kStateCount, actionState);
}

const char* CAMove::GetTypeName(BYTE type) {
  return type < kMoveTypeCount ? kMoveTypeNames[type] : "CAMove::GetTypeName()!";
}

// Returns the slot as it is, whichever controller the part belongs to; GetPart adds that check.
void* CAMove::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_MOVE] : nullptr;
}

CAttributePart* CAMove::GetPart(const SEntity* entity) const {
  // The pointer is this controller's part only while the entity belongs to
  // this controller's container.
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// ---- starting moves -----------------------------------------------------------

bool CAMove::MoveTo(SEntity* entity, const Complexid& targetIn, DWORD typeIn, DWORD moveFlags, const CAttackPath* pathHint,
                    float minRange, float maxRange) {
  // True means that a move was started, that the same order is already running, or that the entity
  // was set to follow its target. False means that nothing was started, either because the entity
  // cannot move or because the target is refused or already in range.
  MovePart* part = GetMovePart(entity);
  const BYTE type = static_cast<BYTE>(typeIn & 0xFF);
  if (part == nullptr || entity->pAreaEntity == nullptr || !targetIn.IsValid()) return false;
  if (IsGarrisonedEntity(entity) || entity->DeadTime != 0 || entity->PauseCount != 0) return false;
  // An anchored or pinned entity is refused, not released: the caller has to lift the hold before
  // ordering a move.
  if (part->HoldPosition != 0 || part->PinCount != 0 || GetSpeed(entity) == 0.0f) return false;
  MoveTarget* moveTarget = part->GetMoveTarget();
  // A repeated order keeps the running move instead of starting it over. Only target, type and
  // flags are compared, not the ranges.
  if (part->GetState() != CThinker::IDLE && moveTarget->target.Equals(targetIn) && moveTarget->type == type &&
      moveTarget->flags == moveFlags)
    return true;
  Complexid target = targetIn;
  const float d = DistanceToComplexid(entity, target, true);
  SEntity* targetEntity = target.kind == Complexid::KIND_ENTITY ? target.GetEntity() : nullptr;
  // Tested with the ranges as passed in, before the default below is chosen. With 0 and 0 only a
  // distance of exactly 0 counts as in range; with 0 and 1 a distance of 0.6 does.
  if (minRange <= d && d <= maxRange) {
    if ((moveFlags & kMoveFlagClearFlight) == 0) {
      // In range there is no way to go. Only formation, rally and follow moves towards an entity
      // still have an effect: the entity turns to the target and its Follow thinker watches it. A
      // Follow thinker that is not idle keeps its own timing.
      if (targetEntity == nullptr) return false;
      if (type != eTypeFormation && type != eTypeRally && type != eTypeFollow) return false;
      if (g_pCARotate != nullptr) g_pCARotate->RotateToEntity(entity, targetEntity, 0);
      part->MoverId = targetEntity->Id;
      part->FollowFlags = moveFlags;
      if (part->GetFollow()->GetState() == CThinker::IDLE) part->GetFollow()->Sleep(kMoveFollowSleepFrames);
      return true;
    }
    // In range with a clear flight no move is needed. If the flight is blocked, or no test is
    // installed, the move goes ahead.
    if (g_pfnMoveHasClearFlight != nullptr && g_pfnMoveHasClearFlight(entity, target)) return false;
  }
  if (targetEntity != nullptr) {
    const bool onBuildSite = MoveIsSiteNotStarted(targetEntity);
    // The target stays an entity if it is in the world areas, is an obstacle, is a site not yet
    // started or is a shelter world. It then needs square-base data, and a dead one is accepted
    // only with ED_ONGATHER data or as a shelter world.
    if (targetEntity->pAreaEntity != nullptr || targetEntity->pAreaObstacle != nullptr || onBuildSite ||
        targetEntity->IsShelterWorld()) {
      if (targetEntity->apData[ED_SQUAREBASE] == nullptr) return false;
      if (targetEntity->DeadTime != 0 && targetEntity->apData[ED_ONGATHER] == nullptr && !targetEntity->IsShelterWorld())
        return false;
      if (IsGarrisonedEntity(targetEntity) || targetEntity == entity) return false;
      // A ground unit sent without a maximum range gets one that fits the target: 1.0 for a ground
      // mover, 0.5 for a target without a Move part, 0 for a flying mover or a site not yet
      // started. A range given by the caller is kept, and so is a flier's 0.
      if (maxRange == 0.0f && entity->ucLayer == 0) {
        if (GetMovePart(targetEntity) != nullptr)
          maxRange = targetEntity->ucLayer == 1 ? 0.0f : 1.0f;
        else
          maxRange = onBuildSite ? 0.0f : 0.5f;
      }
    } else {
      // Any other target is replaced by its present map position, and the move no longer refers to
      // the entity.
      MapPos at = targetEntity->mpPos;
      if (!at.IsValid()) return false;
      target.AssignMapPos(at);
    }
  }
  // A shared path of fewer than two points is no help.
  if (pathHint != nullptr && pathHint->GetPointCount() < 2) pathHint = nullptr;
  // A flier's target lies on its layer: the target's own map position.
  if (entity->ucLayer == 1 && target.kind == Complexid::KIND_MAPPOS) target.mpPos.fp.z = entity->fpCenterPos.z;
  // Types not listed keep the id the part already has.
  switch (type) {
    case eTypeBackToFormPos: part->FormationId = 0; break;
    case eTypeAttack:
    case eTypeHarvest:
    case eTypeRunAway:
    case eTypeFollow: part->FormationId = 1; break;
    case eTypeRally:
    case eTypeDeadTarget:
    case eTypeMoveCommand: part->FormationId = 2; break;
    default: break;
  }
  SetAnchored(entity, false);
  part->GotoTarget(target, type, moveFlags, pathHint, minRange, maxRange);
  return true;
}

bool CAMove::MoveToHost(SEntity* entity, SEntity* host, DWORD moveFlags, const CAttackPath* pathHint) {
  if (host == nullptr) return false;
  Complexid target;
  target.AssignEntity(host);
  // A host with neither area record nor obstacle gets the wider range of 4, since MoveTo may then
  // aim at its map position instead of the host itself.
  const float maxRange = host->pAreaEntity != nullptr || host->pAreaObstacle != nullptr ? 1.0f : 4.0f;
  return MoveTo(entity, target, eTypeGarrison, moveFlags, pathHint, 0.0f, maxRange);
}

void CAMove::Stop(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part != nullptr && entity->pAreaEntity != nullptr) part->Stop();
}

// Unlike Stop, this also ends a turn and drops the target. A flier is left standing passively,
// where others can push it, while a ground unit leaves the move.
void CAMove::Break(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || entity->pAreaEntity == nullptr) return;
  if (g_pCARotate != nullptr) g_pCARotate->Stop(entity);
  part->GetMoveTarget()->ClearTarget();
  if (entity->ucLayer == 1)
    part->StandPassive();
  else
    part->LeaveMove();
}

// Works without an area record too. SetIdle comes last, so the part ends idle whatever state Stop
// left, and path finding is the state it resumes from.
void CAMove::Halt(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  part->Stop();
  part->GetMoveTarget()->ClearTarget();
  part->m_ucActionState = eThinkPathFinding;
  part->SetIdle();
}

void CAMove::StopForCommand(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  if (entity->pAreaEntity != nullptr) part->Stop();
  // Set even for an entity outside the world areas, where there is no move to stop.
  part->FormationId = 1;
}

void CAMove::SetStopDirection(SEntity* entity, const Complexid* stopTarget, float angle) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  // A live entity is not accepted as the thing to face, only a position or an angle. The part
  // refuses an angle outside -360 to 360 without a position, and that refusal is not reported to
  // the caller.
  if (stopTarget != nullptr && stopTarget->IsLiveEntity()) return;
  part->SetStopDirection(stopTarget, angle);
}

// ---- anchoring and pins -------------------------------------------------------

void CAMove::RegisterHeld(SEntity* entity) {
  // Callers change HoldPosition just before they register or unregister, and only when its value
  // really changes, so each Lock here is matched by one Unlock.
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Register(entity);
  if (g_pAArea != nullptr) g_pAArea->Lock(entity);
}

void CAMove::UnregisterHeld(SEntity* entity) {
  if (g_pCASquareBase != nullptr) g_pCASquareBase->Unregister(entity);
  if (g_pAArea != nullptr) g_pAArea->Unlock(entity);
  CAAttack::WakeTargeting(entity);
}

void CAMove::SetAnchored(SEntity* entity, bool anchored) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || (part->HoldPosition != 0) == anchored) return;
  part->HoldPosition = anchored ? 1 : 0;
  if (anchored)
    RegisterHeld(entity);
  else
    UnregisterHeld(entity);
}

void CAMove::Pin(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  if (entity->pAreaEntity != nullptr) part->Stop();
  // Only the first pin on an unheld entity registers it; later ones just count. Two pins give a
  // count of 2, the first Unpin lowers it to 1 and the entity stays held, the second reaches 0 and
  // releases it.
  if (part->PinCount == 0 && part->HoldPosition == 0) {
    part->HoldPosition = 1;
    RegisterHeld(entity);
  }
  ++part->PinCount;
}

void CAMove::Unpin(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  // An Unpin without a matching Pin is ignored; otherwise the byte would wrap from 0 to 255 and
  // the entity would seem pinned.
  if (part == nullptr || part->PinCount == 0) return;
  --part->PinCount;
  // SetAnchored can have lifted the hold while pins were still counted. The test of HoldPosition
  // then prevents a second unregistering.
  if (part->PinCount == 0 && part->HoldPosition != 0) {
    part->HoldPosition = 0;
    UnregisterHeld(entity);
  }
}

bool CAMove::IsPinned(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->PinCount != 0;
}

// ---- heights, layers, cells -----------------------------------------------------

void CAMove::SetFlightHeight(SEntity* entity, float height, float climbStep) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || height == entity->fpCenterPos.z || entity->DeadTime != 0) return;
  // Target height and step are replaced even during a climb. An entity on its way to 5 that is now
  // sent to 8 keeps its list entry and simply goes on to 8.
  part->ClimbStep = climbStep;
  part->Desired = height;
  if (part->NeedFlightHeight == 0) {
    part->NeedFlightHeight = 1;
    // A climb that ended this frame leaves its entry until the next walk:
    // a new climb takes that entry, or the entity would climb twice a frame
    // (and once after a load, which lists each climber once).
    if (!m_ecFlightHeight.Contains(entity)) m_ecFlightHeight.AddEntity(entity);
  }
}

void CAMove::ChangeLayer(SEntity* entity, BYTE layer) {
  MovePart* part = GetMovePart(entity);
  if (part != nullptr && layer != entity->ucLayer) part->ChangeLayer(layer);
}

void CAMove::ResetLayer(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || entity->pType == nullptr) return;
  // The type decides: a fly height above 0 gives layer 1, anything else layer 0. Unlike
  // ChangeLayer above, the part is called even if the layer stays the same.
  part->ChangeLayer(entity->pType->fFlyHeight > 0.0f ? 1 : 0);
}

bool CAMove::FindFreeCell(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  return part != nullptr && part->FindFreeCell(nullptr);
}

void CAMove::Replan(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  // An idle part has no move to plan and is left idle.
  if (part != nullptr && part->GetState() != CThinker::IDLE) part->SetActionState(eThinkPathFinding);
}

void CAMove::ReenterState(SEntity* entity) {
  // Sets the present state anew, without the test for an idle part that Replan makes.
  if (MovePart* part = GetMovePart(entity)) part->SetActionState(part->m_ucActionState);
}

void CAMove::SaveMapPos(SEntity* entity) {
  if (MovePart* part = GetMovePart(entity)) part->SavedPos = entity->mpPos;
}

void CAMove::UpdateCenterOffset(SEntity* entity) {
  // Measured along x only: a centre at 12.5 and a position at 12.0 give 0.5. The value is a
  // snapshot and does not follow later changes of either.
  if (MovePart* part = GetMovePart(entity)) part->CenterOffset = entity->fpCenterPos.x - entity->fpPos.x;
}
