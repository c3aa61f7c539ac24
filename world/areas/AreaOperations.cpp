// The Area controller: the world areas as its thinkers, putting entities
// into them and taking them out, and the per-entity operations over an
// entity's area record.
#include <cstring>

#include "files/DebugCentre.h"
#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/MapGrid.h"
#include "world/areas/AreaDebugPage.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"

namespace {

// Indexed by the kAreaMeasure constants, so the order must match them. The constructor hangs the
// entries from kAreaMeasureThinkMapGroundUnit onward under the ground unit's measure.
constexpr const char* kAreaMeasureNames[kAreaMeasureCount] = {
    "GroundUnit", "PhysicsUnit", "AirUnit", "ThinkMapGroundUnit", "ThinkEffectGroundUnit"};
// The most footprint cells an entity's per-cell obstacles cover.
constexpr int kAreaFootprintCellLimit = 512;
// The entity's flag bit that keeps its footprint point as its area position
// and its footprint down after an unlock.
constexpr DWORD kAreaFootprintPositionFlag = 0x2000;

CSquareBasePart* AreaSquarePart(const SEntity* entity) {
  return g_pCASquareBase != nullptr && entity != nullptr ? g_pCASquareBase->GetSquareBasePart(entity) : nullptr;
}

const SquareBaseShell* AreaSquareShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->SquareBaseShell.get() : nullptr;
}

const MoveShell* AreaMoveShell(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->MoveShell.get() : nullptr;
}

// No square-base part, or a footprint as long as it is wide.
bool AreaHasSquareFootprint(const SEntity* entity) {
  const CSquareBasePart* part = AreaSquarePart(entity);
  return part == nullptr || part->GetSizeX() == part->GetSizeY();
}

// The obstacle and its air twin when the shell gives both radii.
void AreaRemoveEntityObstacle(SEntity* entity) {
  auto* obstacle = static_cast<CAreaObstacle*>(entity->pAreaObstacle);
  if (obstacle == nullptr) return;
  // The owner is read before anything is removed, because the removal below may reuse the
  // obstacle's slot in its list.
  CWorldArea* owner = obstacle->pOwner;
  const SquareBaseShell* shell = AreaSquareShell(entity);
  if (owner != nullptr) {
    // With both radii set, CWorldArea::AddEntity made two obstacles, but the entity's single
    // pointer keeps the ground one. The air one can therefore be found only by searching its list
    // for the entity.
    if (shell != nullptr && shell->fGroundRadius != 0.0f && shell->fAirRadius != 0.0f) {
      owner->m_AirObstacles.RemoveEntity(entity);
    }
    owner->RemoveObstacle(obstacle);
  }
  entity->pAreaObstacle = nullptr;
}

// The map level the entity stands on: the one its map entity carries.
CMap* AreaMapOf(const SEntity* entity) {
  // The position's own map wins. Otherwise the map entity is resolved from its id, and its shelter
  // data gives the level; null comes back when either is missing.
  if (CMap* map = entity->mpPos.GetMap()) return map;
  const SEntity* mapEntity = entity->mpPos.eidMap.Resolve();
  const SOnShelterData* shelter = mapEntity != nullptr ? mapEntity->GetOnShelter() : nullptr;
  return shelter != nullptr ? shelter->pShelterMap : nullptr;
}

// The map position names a map and a cell of it.
bool AreaMapPosIsValid(const SEntity* entity, const CMap* map) {
  if (map == nullptr) return false;
  const CellPos& cell = entity->mpPos.sp;
  // The map's width and height count blocks of two by two cells, hence the doubling: a width of 64
  // allows cell x from 0 to 127.
  return cell.x >= 0 && cell.y >= 0 && cell.x < 2 * map->m_iWidth && cell.y < 2 * map->m_iHeight;
}

void AreaRemoveEntityRecord(SEntity* entity) {
  // The record leaves its area while the entity still points at it, and the pointer is cleared
  // afterwards, so a second call does nothing.
  if (AreaEntity* record = AArea::GetRecord(entity)) record->RemoveFromArea();
  entity->pAreaEntity = nullptr;
}

}  // namespace

SPhysicsBounds* g_pPhysicsBounds = nullptr;

void SetPhysicsBounds(float xmin, float ymin, float xmax, float ymax) {
  // Allocated on the first call and overwritten in place by later ones, so a pointer taken earlier
  // stays good until ClearPhysicsBounds.
  if (g_pPhysicsBounds == nullptr) g_pPhysicsBounds = new SPhysicsBounds;
  *g_pPhysicsBounds = {xmin, ymin, xmax, ymax};
}

void ClearPhysicsBounds() {
  delete g_pPhysicsBounds;
  g_pPhysicsBounds = nullptr;
}

AArea::AArea(AttributeContainer* container) : AttributeControl("Area", container), m_Areas(this) {
  for (int i = 0; i < kAreaMeasureCount; ++i) {
    // The ground unit measure must come before its children in the index order, since a child
    // reads it here as its parent.
    CMeasure* parent = i < kAreaMeasureThinkMapGroundUnit ? measureNode : m_apMeasures[kAreaMeasureGroundUnit];
    m_apMeasures[i] = new CMeasure(kAreaMeasureNames[i], parent, 0);
  }
  if (g_pDebugControl != nullptr) m_pDebugPage = new CAreaDebugPage(this, nullptr);
}

AArea::~AArea() {
  ClearPhysicsBounds();
  // The globals are reset only when they belong to this controller. The measure group points into
  // this object's own array, so it must not outlive it, while another controller that became
  // current has to keep its own.
  if (g_pAArea == this) {
    g_pAArea = nullptr;
    g_pAreaMeasureGroup = nullptr;
  }
  delete m_pDebugPage;
  m_pDebugPage = nullptr;
  // Children before their parent.
  for (int i = kAreaMeasureCount - 1; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
}

void AArea::MakeCurrent() {
  // Until this runs, g_pAreaMeasureGroup may be null, and CWorldArea::Think then steps its lists
  // untimed.
  g_pAArea = this;
  g_pAreaMeasureGroup = m_apMeasures;
}

// Nothing is handed out through this interface; an entity's area record is reached with GetRecord
// instead.
void* AArea::GetEntityData(const SEntity*) const { return nullptr; }

void AArea::Think() {
  ActiveChain.StartIteration();
  while (CXxxLinkItem* item = ActiveChain.Next()) {
    // The chain's items are seen as thinkers first, and the dynamic cast then passes over those
    // that are not areas.
    if (auto* area = dynamic_cast<CWorldArea*>(static_cast<CThinker*>(item))) area->Think();
  }
}

void AArea::CrashDump(CXxxString& sink) {
  const char* head = "\n Area AttributeControl crash handler \n";
  sink.Append(head, static_cast<int>(std::strlen(head)));
  Dump(sink);
  sink.Append("\n", 1);
}

void AArea::AddGroundObstaclePoint(float x, float y, float radius, CMapGrid* grid) {
  // The point is stored with its radius even without a grid. The obstacle added to the area takes
  // the position alone and gets kAreaPointRadius.
  m_GroundObstaclePoints.push_back({x, y, radius, grid});
  if (grid != nullptr) m_Areas.AddGroundObstaclePoint(grid->m_pMap, {x, y});
}

// The point at which an entity counts for the areas: its centre for movers and for entities
// without a square-base part, its footprint's middle for standing ones. A locked record or the
// position flag forces the footprint even for a mover.
Vec2 AArea::GetAreaPosition(const SEntity* entity) {
  if (entity == nullptr) return {0.0f, 0.0f};
  const CSquareBasePart* part = AreaSquarePart(entity);
  const AreaEntity* record = GetRecord(entity);
  const bool pinned = (record != nullptr && record->IsLockedState()) ||
                      (entity->dwFlags2 & kAreaFootprintPositionFlag) != 0;
  if ((entity->apData[ED_MOVE] != nullptr || part == nullptr) && !pinned) {
    return {entity->fpCenterPos.x, entity->fpCenterPos.y};
  }
  // The footprint position is its low corner, so half the size leads to the middle: cell (10, 20)
  // with size 3 gives (11.5, 21.5). The x size serves both axes, which fits a square footprint.
  const float half = part != nullptr ? static_cast<float>(part->GetSizeX()) * 0.5f : 0.0f;
  return {static_cast<float>(entity->mpPos.sp.x) + half, static_cast<float>(entity->mpPos.sp.y) + half};
}

// Puts an entity into the areas in one of two forms: a single record or obstacle for a square
// footprint, or one obstacle per covered cell for other shapes. An entity that already has a
// record or obstacle pointer is left alone, so repeating the call for it adds no duplicate.
void AArea::PlaceEntity(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr) return;
  if (entity->apData[ED_ONSHELTER] != nullptr || entity->pAreaEntity != nullptr || entity->pAreaObstacle != nullptr)
    return;
  if (!type->SquareBaseShell && !type->PhysicsShell) return;
  const CMap* map = AreaMapOf(entity);
  if (AreaHasSquareFootprint(entity) && GetEntityArea(entity) == nullptr) {
    // Without a physics shell, an entity whose position and centre are equal byte for byte is not
    // placed.
    if (!type->PhysicsShell && std::memcmp(&entity->fpPos, &entity->fpCenterPos, sizeof(Vec3)) == 0) return;
    // AddEntity returns a record for units and physics entities. For a standing entity it returns
    // null and sets pAreaObstacle itself, so a null here does not mean that nothing was placed.
    if (CWorldArea* area = FindArea(map, GetAreaPosition(entity))) entity->pAreaEntity = area->AddEntity(entity, type);
    return;
  }
  // The cell obstacles below name the entity, but the entity gets no pointer to them. The null
  // pAreaObstacle also makes RelocateAreaObstacle leave it alone when such an obstacle moves.
  entity->pAreaEntity = nullptr;
  entity->pAreaObstacle = nullptr;
  CSquareBasePart* part = AreaSquarePart(entity);
  CGridShape* shape = part != nullptr ? part->GetShape() : nullptr;
  if (shape == nullptr) return;
  CellPos cells[kAreaFootprintCellLimit];
  const float position[3] = {entity->fpPos.x, entity->fpPos.y, entity->fpPos.z};
  const int count = shape->PlaceCells(position, cells, kAreaFootprintCellLimit);
  for (int i = 0; i < count; ++i) {
    // Half a cell leads to the cell's middle: cell (4, 7) gives (4.5, 7.5). Each cell looks up its
    // own area, as a long footprint can cross area borders.
    const Vec2 point = {static_cast<float>(cells[i].x) + 0.5f, static_cast<float>(cells[i].y) + 0.5f};
    CWorldArea* area = FindArea(map, point);
    if (area == nullptr) continue;
    CAreaObstacle* obstacle = area->m_GroundObstacles.Add(point, kAreaPointRadius);
    obstacle->pEntity = entity;
    obstacle->pOwner = area;
  }
}

// Undoes PlaceEntity and picks the form by the same test. The footprint and the entity's area must
// therefore still be what they were at placing, or the wrong branch looks for the obstacles.
void AArea::ReleaseFromAreas(SEntity* entity) {
  if (entity == nullptr) return;
  if (AreaHasSquareFootprint(entity) && GetEntityArea(entity) == nullptr) {
    AreaRemoveEntityObstacle(entity);
    AreaRemoveEntityRecord(entity);
    return;
  }
  entity->pAreaEntity = nullptr;
  entity->pAreaObstacle = nullptr;
  if (entity->pType != nullptr && entity->pType->OnShelterShell) return;
  const CMap* map = AreaMapOf(entity);
  CWorldArea* area = AreaMapPosIsValid(entity, map)
                         ? FindArea(map, {entity->fpCenterPos.x, entity->fpCenterPos.y})
                         : nullptr;
  if (area == nullptr) {
    // The position names no area any more: the footprint's obstacles are
    // looked for everywhere, so that none outlives its entity.
    m_Areas.RemoveEntityEverywhere(entity);
    return;
  }
  // Cell obstacles can lie across a border from the centre, so the neighbours are searched as well
  // as the area that holds the centre.
  area->RemoveEntity(entity);
  for (int slot = 0; slot < kAreaNeighbourSlots; ++slot) {
    if (CWorldArea* n = area->GetNeighbourSlot(slot)) n->RemoveEntity(entity);
  }
}

void AArea::ReleaseEntityData(SEntity* entity) {
  // A unit leaving the areas stops walking first: its move must not steer a
  // record that is gone.
  if (g_pCAMove != nullptr && entity != nullptr) g_pCAMove->Stop(entity);
  ReleaseFromAreas(entity);
}

// The per-entity operations below go through here, so a null entity or one without a record makes
// them do nothing or return a neutral value.
AreaEntity* AArea::GetRecord(const SEntity* entity) {
  return entity != nullptr ? static_cast<AreaEntity*>(entity->pAreaEntity) : nullptr;
}

// Removes what the entity's own two pointers reach. Per-cell footprint obstacles have no such
// pointer and need ReleaseFromAreas; an entity with world-move data stays in its area.
void AArea::RemoveFromAreas(SEntity* entity) {
  if (entity == nullptr || entity->apData[ED_WORLDMOVE] != nullptr) return;
  AreaRemoveEntityObstacle(entity);
  AreaRemoveEntityRecord(entity);
}

void AArea::Lock(SEntity* entity) {
  if (AreaEntity* record = GetRecord(entity)) record->Lock();
}

void AArea::LockSmall(SEntity* entity) {
  if (AreaEntity* record = GetRecord(entity)) {
    record->Lock();
    // Set after Lock, so that 0.5 stands whatever Lock wrote there.
    record->fLockedRadius = 0.5f;
  }
}

void AArea::LockForAttack(SEntity* entity) {
  AreaEntity* record = GetRecord(entity);
  // An idle lock is the stronger one and is not turned into an attack lock, which UnlockAttack
  // could then release.
  if (record == nullptr || record->ucState == eIdleLocked) return;
  if (CSquareBasePart* part = AreaSquarePart(entity)) part->Lift(true);
  record->ucState = eIdleAttackLocked;
}

void AArea::Unlock(SEntity* entity) {
  AreaEntity* record = GetRecord(entity);
  if (record == nullptr || !record->IsLockedState()) return;
  // The radius is updated while the record is still in its locked state; the state changes last.
  record->UpdateRadius();
  // Pairs with the Lift in LockForAttack. An entity with the position flag skips the Lower, and
  // GetAreaPosition goes on using its footprint.
  if ((entity->dwFlags2 & kAreaFootprintPositionFlag) == 0) {
    if (CSquareBasePart* part = AreaSquarePart(entity)) part->Lower(true);
  }
  record->ucState = eIdle;
}

void AArea::UnlockAttack(SEntity* entity) {
  const AreaEntity* record = GetRecord(entity);
  // Releases an attack lock and leaves an idle lock in force.
  if (record != nullptr && record->ucState == eIdleAttackLocked) Unlock(entity);
}

void AArea::SetRadius(SEntity* entity, float radius) {
  if (AreaEntity* record = GetRecord(entity)) record->Radius = radius;
}

void AArea::UpdateRadius(SEntity* entity) {
  if (AreaEntity* record = GetRecord(entity)) record->UpdateRadius();
}

// Writes the record alone: the entity's own position is untouched, and the record stays in its
// present area until CWorldArea::Relocate moves it.
void AArea::SetPosition(SEntity* entity, float x, float y, float z) {
  if (AreaEntity* record = GetRecord(entity)) {
    record->Position[0] = x;
    record->Position[1] = y;
    record->fHeight = z;
  }
}

void AArea::ClearAccelerations(SEntity* entity) {
  if (AreaEntity* record = GetRecord(entity)) {
    // Zero stands for unset: InitAccelerations fills in just the values that are zero.
    record->fAcceleration = 0.0f;
    record->fBraking = 0.0f;
  }
}

void AArea::InitAccelerations(SEntity* entity) {
  AreaEntity* record = GetRecord(entity);
  if (record == nullptr) return;
  const MoveShell* move = AreaMoveShell(entity);
  if (record->fAcceleration == 0.0f) {
    record->fAcceleration = move != nullptr ? 0.001f * move->fAcceleration : 0.0f;
    // An acceleration above 0.3 of the speed limit is dropped to zero. A shell value of 50 gives
    // 0.05: with a limit of 0.2 the bound is 0.06 and it stays, with a limit of 0.1 the bound is
    // 0.03 and it becomes 0.
    if (record->fAcceleration > 0.3f * record->fSpeedLimit) record->fAcceleration = 0.0f;
  }
  if (record->fBraking == 0.0f) record->fBraking = move != nullptr ? move->fBreakAcceleration : 0.0f;
}

void AArea::SetTurnRate(SEntity* entity, float rate) {
  if (AreaEntity* record = GetRecord(entity)) record->fTurnRate = rate;
}

void AArea::ResetTurnRate(SEntity* entity) {
  AreaEntity* record = GetRecord(entity);
  const MoveShell* move = AreaMoveShell(entity);
  // The record is tested first: a record implies an entity, so reading the layer after it cannot
  // hit null. Entities on layer 0 keep their present rate.
  if (record != nullptr && entity->ucLayer != 0 && move != nullptr) record->fTurnRate = move->fTurnRate;
}

float AArea::GetRadius(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr ? record->Radius : 0.0f;
}

float AArea::GetAirRadius(const SEntity* entity) const {
  // Read from the type's shell and not from the record, so it also answers for entities that have
  // no record.
  const SquareBaseShell* shell = AreaSquareShell(entity);
  return shell != nullptr ? shell->fAirRadius : 0.0f;
}

bool AArea::IsLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->IsLockedState();
}

bool AArea::IsIdleLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == eIdleLocked;
}

bool AArea::IsAttackLocked(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == eIdleAttackLocked;
}

bool AArea::IsPassiveMoving(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr && record->ucState == ePassiveMoving;
}

Vec2 AArea::GetVelocity(const SEntity* entity) const {
  const AreaEntity* record = GetRecord(entity);
  return record != nullptr ? Vec2{record->Speed[0], record->Speed[1]} : Vec2{0.0f, 0.0f};
}

void AArea::DumpAreaEntity(const SEntity* entity, std::string& text) const {
  text += "\n Area";
  if (const AreaEntity* record = GetRecord(entity)) {
    record->Dump(text);
  } else {
    text += " No Area Entity!";
  }
}
