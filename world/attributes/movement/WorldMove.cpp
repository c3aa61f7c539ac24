// The World-move controller: the entry points of the flights, the clear
// flight test and the controller's measure nodes.
#include "world/attributes/movement/WorldMove.h"

#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/movement/WorldMoveDebugPage.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/WorldAccess.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Set together by MakeCurrent and cleared together by the destructor, so both are null or both
// belong to the same controller.
CAWorldMove* g_pCAWorldMove = nullptr;
CMeasure* const* g_pWorldMoveMeasureGroup = nullptr;

namespace {

// Indexed by kMeasureWorldMove (0) and kMeasureBouncing (1), so the order here must follow that
// enum.
constexpr const char* kWorldMoveMeasureNames[CAWorldMove::kMeasureCount] = {"ThinkWorldMove", "ThinkBouncing"};

PFN_WORLDMOVEPROJECTILE g_pfnWorldMoveProjectile = nullptr;

// The world grid that holds the target: the aimed entity's level, or the
// level of the position's map entity; none without a target.
CWorldAttribute* WorldMoveTargetWorld(const Complexid& target) {
  // An aimed entity that no longer resolves gives a null world. HasClearFlight then sees a world
  // other than the flier's and answers clear without probing.
  if (target.kind == Complexid::KIND_ENTITY) {
    const SEntity* entity = target.GetEntity();
    return entity != nullptr ? GetEntityWorld(entity) : nullptr;
  }
  if (target.kind == Complexid::KIND_MAPPOS) return GetMapPosWorld(target.mpPos);
  return nullptr;
}

// The height word of an entity's type (that of its move shell), 0 without.
float WorldMoveTypeHeight(const SEntity* entity) {
  const SEntityType* type = entity->pType;
  return type != nullptr && type->MoveShell != nullptr ? GetMoveShellHeight(*type->MoveShell) : 0.0f;
}

const WorldMoveShell* WorldMoveShellOf(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->WorldMoveShell.get() : nullptr;
}

}  // namespace

void SetWorldMoveProjectileSource(PFN_WORLDMOVEPROJECTILE source) { g_pfnWorldMoveProjectile = source; }

SEntity* GetWorldMoveProjectile(const SEntity* entity) {
  return g_pfnWorldMoveProjectile != nullptr && entity != nullptr ? g_pfnWorldMoveProjectile(entity) : nullptr;
}

CAWorldMove::CAWorldMove(AttributeContainer* container) : AttributeControl("WorldMove", container) {
  // Both nodes are made here and deleted by the destructor, so GetMeasure and the published group
  // are valid only while the controller lives.
  for (int i = 0; i < kMeasureCount; ++i) m_apMeasures[i] = new CMeasure(kWorldMoveMeasureNames[i], measureNode, 0);
  if (g_pDebugControl != nullptr) m_pDebugPage = new CWorldMoveDebugPage(this, nullptr);
}

CAWorldMove::~CAWorldMove() {
  // Entities can outlive the controller, so their slots must not keep pointing at its parts. A
  // slot that holds some other part is left alone.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_WORLDMOVE] == part)
      part->m_pEntity->apData[ED_WORLDMOVE] = nullptr;
  // Another controller may have been made current since. Its pointers must survive the end of this
  // one.
  if (g_pCAWorldMove == this) {
    g_pCAWorldMove = nullptr;
    g_pWorldMoveMeasureGroup = nullptr;
  }
  delete m_pDebugPage;
  m_pDebugPage = nullptr;
  for (int i = kMeasureCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void CAWorldMove::MakeCurrent() {
  g_pCAWorldMove = this;
  g_pWorldMoveMeasureGroup = m_apMeasures;
}

// Step can end a flight and set its part idle in the middle of this walk, so a part should not be
// assumed awake after its Step.
void CAWorldMove::Think() {
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) {
    auto* part = dynamic_cast<WorldMovePart*>(static_cast<CThinker*>(item));
    if (part == nullptr) continue;
    // State 1 is timed as bouncing and any other state as world move, so an unexpected state value
    // never indexes past the two measures.
    CMeasure* measure =
        m_apMeasures[part->m_ucActionState == WorldMovePart::eThinkBouncing ? kMeasureBouncing : kMeasureWorldMove];
    if (measure != nullptr) measure->Start();
    part->Step();
    if (measure != nullptr) measure->Stop(1);
  }
}

void CAWorldMove::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An occupied slot is kept as it is, so a second call for the same entity neither leaks the
  // first part nor resets its flight.
  if (entity == nullptr || type == nullptr || type->WorldMoveShell == nullptr ||
      entity->apData[ED_WORLDMOVE] != nullptr)
    return;
  entity->apData[ED_WORLDMOVE] = new WorldMovePart(entity, this, type->WorldMoveShell.get());
}

void CAWorldMove::ReleaseEntityData(SEntity* entity) {
  // The lookup yields only parts of this controller, so a part owned by another one is neither
  // unhooked nor deleted here.
  WorldMovePart* part = GetWorldMovePart(entity);
  if (part == nullptr) return;
  entity->apData[ED_WORLDMOVE] = nullptr;
  delete part;
}

const char* CAWorldMove::GetStateName(BYTE actionState) const {
  // The measure count doubles as the number of state names. Both are 2 and must grow together if a
  // state is added.
  return StateNameFrom(kStateNames, kMeasureCount, actionState);
}

void* CAWorldMove::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_WORLDMOVE] : nullptr;
}

CAttributePart* CAWorldMove::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // The owner check is what GetWorldMovePart relies on for its static cast: the parts this
  // controller creates are WorldMovePart objects.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

bool CAWorldMove::StartFlight(SEntity* entity, const Complexid& target, BYTE targetType, DWORD targetFlags,
                              float scatter) {
  WorldMovePart* part = GetWorldMovePart(entity);
  if (part == nullptr) return false;
  part->Launch(target, targetType, targetFlags, scatter);
  return true;
}

bool CAWorldMove::StartFlightToPoint(SEntity* entity, float x, float y, float z, BYTE targetType,
                                     DWORD targetFlags) {
  if (GetWorldMovePart(entity) == nullptr) return false;
  MapPos pos;
  if (const CWorldAttribute* world = GetEntityWorld(entity)) pos.eidMap = world->GetMapEntityId();
  pos.fp = {x, y, z};
  Complexid target;
  target.AssignMapPos(pos);
  // Scatter 0 aims at the exact point and draws no synchronised random numbers.
  return StartFlight(entity, target, targetType, targetFlags, 0.0f);
}

bool CAWorldMove::IsFlying(const SEntity* entity) const {
  const CAttributePart* part = GetPart(entity);
  // A flight ordered with kWorldMoveGoOn keeps counting as flying after it passes its target,
  // because Step starts a new leg instead of ending it.
  return part != nullptr && part->GetState() == CThinker::ACTION;
}

float CAWorldMove::GetSpeedFactor(const SEntity* entity) const {
  const WorldMovePart* part = GetWorldMovePart(entity);
  return part != nullptr ? part->SpeedFactor : 0.0f;
}

bool CAWorldMove::HasShellFlag3(const SEntity* entity) const {
  const WorldMoveShell* shell = WorldMoveShellOf(entity);
  // This bit has the same value as kWorldMoveReversed, 0x08, so a true answer also means that
  // Launch flies the entity from the target back to its place. The bit is read from the type's
  // shell, not from the part's copy in Flags.
  return GetPart(entity) != nullptr && shell != nullptr && (shell->cFlags & kWorldMoveFlag3) != 0;
}

void CAWorldMove::StopFlight(SEntity* entity) {
  if (WorldMovePart* part = GetWorldMovePart(entity)) part->Stop();
}

bool CAWorldMove::HasClearFlight(const SEntity* entity, const Complexid& target) const {
  if (entity == nullptr) return true;
  // What flies: the entity itself, or the projectile of its first weapon.
  const SEntity* flier = WorldMoveShellOf(entity) != nullptr ? entity : GetWorldMoveProjectile(entity);
  const WorldMoveShell* shell = WorldMoveShellOf(flier);
  // Without a shell on either the entity or its projectile there is no such flag, and the line is
  // probed like that of an ordinary flier.
  if (shell != nullptr && (shell->cFlags & kWorldMoveOverEverything) != 0) return true;
  CWorldAttribute* world = GetEntityWorld(entity);
  // Obstacles can only be probed within one world, so a target in another world, or one without a
  // world, counts as clear.
  if (world != WorldMoveTargetWorld(target)) return true;
  Vec3 from = entity->fpCenterPos;
  Vec3 to = target.GetWorldPos();
  if (const SEntity* other = target.GetEntity()) {
    // Between two entities the line always runs from the lower slot, so
    // that both ask the same question.
    const SEntity* first = entity->Id.wId <= other->Id.wId ? entity : other;
    const SEntity* second = first == entity ? other : entity;
    from = first->fpCenterPos;
    to = second->fpCenterPos;
    // Only the difference in type height tilts the line: with heights 2 for the first and 5 for
    // the second, the far end rises by 3.
    to.z += WorldMoveTypeHeight(second) - WorldMoveTypeHeight(first);
  }
  const Vec3 line = Vec3::Subtract(to, from);
  const float length = Vec3Length(line);
  // Probing stops within one step of the target, so that the target's own place does not block the
  // line. A length of 10 gives a reach of 7 and probes at 3, 6 and 9; a length of 9 gives a reach
  // of 6 and probes at 3 and 6.
  const float reach = length - kWorldMoveProbeStep;
  // Lines of up to one step are clear without a probe. The negated test also catches a length that
  // is not a number, and it keeps the division below away from zero.
  if (!(reach > 0.0f)) return true;
  const float scale = kWorldMoveProbeStep / length;
  const Vec3 step{line.x * scale, line.y * scale, line.z * scale};
  // The lift is added once to the start and carries over to each probe, so the whole probed line
  // runs parallel to the centre line, 2.5 higher.
  Vec3 probe{from.x, from.y, from.z + kWorldMoveProbeLift};
  // The count bounds a line between positions far outside any world,
  // along which the distance covered would stop growing.
  float covered = 0.0f;
  for (int probes = 0; probes < kWorldMoveMaxProbes; ++probes) {
    probe = {probe.x + step.x, probe.y + step.y, probe.z + step.z};
    // The first blocked probe decides. The probes follow the straight line, without the parabolic
    // and sine offsets that GetFlightPos adds.
    if (!CWorldAttribute::IsAboveObstacles(world, probe)) return false;
    covered += kWorldMoveProbeStep;
    if (!(covered < reach)) break;
  }
  return true;
}
