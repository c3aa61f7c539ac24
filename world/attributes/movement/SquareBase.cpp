/*
 * Tracks which grid shape an entity occupies and swaps that shape for a lifted or a shrunk one and
 * back. The controller puts one part in the entity's ED_SQUAREBASE slot, and its part lookups go
 * through GetPart, so an entity without a part gives zeros, nulls or no action. A part keeps its
 * own shape's number in m_iShapeNumber while m_pShape and the OnMap shape pointer change together,
 * which is how it finds the way back. Shape changes that reach the grid keep one order: take the
 * old footprint out, change shape and position, put the new one in. The free functions at the end
 * serve entity creation and work on the controller that is current.
 */
#include "world/attributes/movement/SquareBase.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/MapControllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/ShapePage.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"

// Set by MakeCurrent, so it follows the container in use; a destroyed controller clears it if it
// is still the one stored here.
CASquareBase* g_pCASquareBase = nullptr;

namespace {

// Null for an entity without OnMap data; the entity itself must not be null.
SOnMapData* SquareBaseOnMap(const SEntity* entity) { return static_cast<SOnMapData*>(entity->apData[ED_ONMAP]); }

// The lifted footprint of shape numbers 0 and 1.
constexpr LONG kLiftedShapeOffset = 2;

}  // namespace

// Without a shell, or when the size id yields no shape, the part falls back to grid shape 0. The
// centre offsets reach OnWorld data only if the entity has it by now, since nothing here sets them
// later.
CSquareBasePart::CSquareBasePart(SEntity* entity, AttributeControl* control, const SquareBaseShell* shell)
    : CAttributePart(entity, control, shell) {
  SetIdle();
  if (shell != nullptr) {
    m_ucHearDistance = shell->cHearDistance;
    m_ucPlaceType = shell->cPlaceType;
    // The first spare byte is the low half: 0x34 and 0x12 give 0x1234.
    m_wShellWord = static_cast<WORD>(shell->acSpare[0] | (shell->acSpare[1] << 8));
    m_pShape = GetEntityShape(entity, shell->cSizeId, kFootprintBase);
  }
  if (m_pShape == nullptr) m_pShape = FindGridShape(0);
  // Remembers the part's own shape. SetShapes leaves this number alone, so Lower and Restore can
  // look the normal shape up again.
  m_iShapeNumber = m_pShape != nullptr ? m_pShape->iNumber : 0;
  if (COnWorldAttribute* onWorld = GetOnWorld(entity); onWorld != nullptr && m_pShape != nullptr) {
    onWorld->m_fCenterOffsetX = m_pShape->fCenterX;
    onWorld->m_fCenterOffsetY = m_pShape->fCenterY;
  }
}

// The state is read into a local copy and checked before the part takes it over, and the check
// runs even when RestoreFootprint has already set the state. Writing ends before any of the load
// steps.
void CSquareBasePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU32(m_dwLastContactFrame);
  CheckSavedPastFrame(stream, m_dwLastContactFrame);
  BYTE state = m_ucState;
  stream.SerializeU8(state);
  if (stream.IsWriting()) return;
  if (state > kSquareBaseBuilt || (state == kSquareBaseLifted && !CanRestoreFootprint(state)))
    throw CXxxException(XXX_E_BADFORMAT);
  if (m_ucFootprintRestored == 0) {
    // A unit that left the grid lifted or shrunk (it went under ground
    // while it fought) comes back to it so in a loaded game too: the state
    // decides what its next lift and lowering do. A unit the grid holds
    // took its state with its footprint; one put back elsewhere starts
    // normal.
    const SOnMapData* onMap = SquareBaseOnMap(m_pEntity);
    // Having OnMap data is not enough to be on the grid: the footprint must cover at least one
    // cell.
    const bool offGrid = onMap == nullptr || onMap->iCellCount == 0;
    const bool takesState = state == kSquareBaseBuilt || offGrid;
    // In mode 3, a saved shrunk state with no cells in the grid stays shrunk, while the same state
    // with 4 cells held becomes normal. A built state is kept in both cases.
    m_ucState = stream.GetMode() == 3 && takesState ? state : kSquareBaseNormal;
    if (m_ucState == kSquareBaseShrunk) SetShapes(FindGridShape(0));
  }
  // The mark counts for one load; the next record read decides the state by itself again.
  m_ucFootprintRestored = 0;
}

// A lifted part without cells in the grid has nothing to compare and counts as plainly lifted. For
// shape number 1 the grid must hold shape 3 to count as lifted; if it holds shape 1, the part was
// placed again with its own shape.
BYTE CSquareBasePart::GetFootprintKind() const {
  if (m_ucState != kSquareBaseLifted) return m_ucState;
  const SOnMapData* onMap = SquareBaseOnMap(m_pEntity);
  const bool liftedInGrid = onMap == nullptr || onMap->iCellCount == 0 ||
                            onMap->pRegisteredShape == FindGridShape(m_iShapeNumber + kLiftedShapeOffset);
  return liftedInGrid ? kSquareBaseLifted : kSquareBaseLiftedOwnShape;
}

bool CSquareBasePart::CanRestoreFootprint(BYTE state) const {
  if (state == kSquareBaseLifted || state == kSquareBaseLiftedOwnShape) return m_iShapeNumber == 0 || m_iShapeNumber == 1;
  return state == kSquareBaseNormal || state == kSquareBaseShrunk;
}

// Does nothing for a kind the part cannot take. Otherwise the old footprint leaves the grid while
// the shape pointers still stand as they were, then the shape for the kind is chosen and placed at
// pos. m_ucState must keep its old value until the end, because the choice of shape compares
// against it.
void CSquareBasePart::RestoreFootprint(BYTE state, const MapPos& pos) {
  if (!CanRestoreFootprint(state)) return;
  SEntity* e = m_pEntity;
  // Placing takes the footprint's cell as the entity's position: the
  // entity keeps the one it was saved with.
  const MapPos keptPos = e->mpPos;
  // The cell position is kept apart from the map position, as both are put back after placing.
  const CellPos keptCell = e->spPos;
  RemoveFromGrid();
  // As Lift and Shrink leave them: the grid holds the lifted or the
  // smallest footprint; a lifted part's own shapes are its normal ones.
  if (state == kSquareBaseLifted) SetShapes(FindGridShape(m_iShapeNumber + kLiftedShapeOffset));
  if (state == kSquareBaseShrunk) SetShapes(FindGridShape(0));
  // Back to normal from another state, or lifted with the part's own shape
  // in the grid: the part's own shape.
  if ((state == kSquareBaseNormal && m_ucState != kSquareBaseNormal) || state == kSquareBaseLiftedOwnShape)
    SetShapes(FindGridShape(m_iShapeNumber));
  // Without OnMap data there is nothing to place, but the shapes and the state are still set.
  if (SquareBaseOnMap(e) != nullptr) AddEntityToGrid(e, pos);
  // The grid has taken the lifted shape by now, so the pointers can return to the part's own. With
  // number 1, shape 3 stays in the grid and the part shows shape 1, which GetFootprintKind reads
  // as lifted.
  if (state == kSquareBaseLifted) SetShapes(FindGridShape(m_iShapeNumber));
  e->mpPos = keptPos;
  e->spPos = keptCell;
  m_ucState = state == kSquareBaseLiftedOwnShape ? kSquareBaseLifted : state;
  m_ucFootprintRestored = 1;
}

BYTE CSquareBasePart::GetSizeX() const { return m_pShape != nullptr ? m_pShape->ucSizeX : 0; }
BYTE CSquareBasePart::GetSizeY() const { return m_pShape != nullptr ? m_pShape->ucSizeY : 0; }

// The two pointers must agree, so shape changes go through here. A null shape, as from a failed
// lookup, leaves both as they were. The OnMap record of what the grid holds, pRegisteredShape, is
// not changed here.
void CSquareBasePart::SetShapes(CGridShape* shape) {
  if (shape == nullptr) return;
  m_pShape = shape;
  if (SOnMapData* onMap = SquareBaseOnMap(m_pEntity)) onMap->pShape = shape;
}

// Changes the entity's coordinates and not the grid, so callers take the footprint out before and
// put it back after. The float and cell forms move by the same step to stay in agreement.
void CSquareBasePart::Shift(int step, bool cellToo) {
  SEntity* e = m_pEntity;
  const float d = static_cast<float>(step);
  if (cellToo) {
    e->spPos.x = static_cast<SHORT>(e->spPos.x + step);
    e->spPos.y = static_cast<SHORT>(e->spPos.y + step);
  }
  e->fpPos.x += d;
  e->fpPos.y += d;
  e->mpPos.sp.x = static_cast<SHORT>(e->mpPos.sp.x + step);
  e->mpPos.sp.y = static_cast<SHORT>(e->mpPos.sp.y + step);
  e->mpPos.fp.x += d;
  e->mpPos.fp.y += d;
}

void CSquareBasePart::RemoveFromGrid() { RemoveEntityFromGrid(m_pEntity); }

void CSquareBasePart::InsertIntoGrid() {
  if (SquareBaseOnMap(m_pEntity) != nullptr) AddEntityToGrid(m_pEntity, m_pEntity->mpPos);
}

// With regrid, the lifted shape is placed one cell down-left, then Lower(false) returns shape and
// position to the entity without touching the grid. For shape 1 at cell 10, 10, shape 3 is
// inserted at 9, 9 and the entity then moves back by one. Without regrid only the entity changes,
// which Lower uses to undo a lift.
void CSquareBasePart::Lift(bool regrid) {
  if (m_ucState == kSquareBaseLifted || (m_iShapeNumber != 0 && m_iShapeNumber != 1)) return;
  if (regrid) {
    // Must be set before Lower(false) below, which returns at once in the normal state and would
    // leave the entity with the lifted shape.
    m_ucState = kSquareBaseLifted;
    RemoveFromGrid();
  }
  SetShapes(FindGridShape(m_iShapeNumber + kLiftedShapeOffset));
  Shift(-1, true);
  if (regrid) {
    InsertIntoGrid();
    Lower(false);
  }
}

// With regrid, the entity first takes the lifted shape and place again, so that it matches what
// the grid holds when the footprint is taken out. The switch then brings back the own shape and
// position, and that is what goes into the grid.
void CSquareBasePart::Lower(bool regrid) {
  if (m_ucState == kSquareBaseNormal) return;
  if (regrid) {
    // Must come before Lift(false), which does nothing while the state is still lifted.
    m_ucState = kSquareBaseNormal;
    Lift(false);
    RemoveFromGrid();
  }
  switch (m_iShapeNumber) {
    case 0:
      SetShapes(FindGridShape(0));
      Shift(1, false);
      break;
    case 1:
    case 3:
      SetShapes(FindGridShape(1));
      Shift(1, true);
      break;
    default:
      break;
  }
  if (regrid) InsertIntoGrid();
}

// The position stays as it is and the shape number is kept, so Restore can bring the own shape
// back.
void CSquareBasePart::Shrink() {
  if (m_ucState == kSquareBaseShrunk) return;
  RemoveFromGrid();
  SetShapes(FindGridShape(0));
  InsertIntoGrid();
  m_ucState = kSquareBaseShrunk;
}

// The normal and built states have nothing to undo and are left alone.
void CSquareBasePart::Restore() {
  if (m_ucState == kSquareBaseLifted) {
    Lower(true);
  } else if (m_ucState == kSquareBaseShrunk) {
    RemoveFromGrid();
    // The part's own footprint (the shape the shell gave it).
    SetShapes(FindGridShape(m_iShapeNumber));
    InsertIntoGrid();
    m_ucState = kSquareBaseNormal;
  }
}

CASquareBase::CASquareBase(AttributeContainer* container) : AttributeControl("SquareBase", container) {
  if (g_pDebugControl != nullptr) m_pShapePage = new CShapeDebugPage(nullptr);
}

CASquareBase::~CASquareBase() {
  delete m_pShapePage;
  m_pShapePage = nullptr;
  // Clears the slots that point to this controller's parts, so no entity keeps a pointer to one. A
  // slot that holds something else by now is left as it is.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_SQUAREBASE] == part)
      part->m_pEntity->apData[ED_SQUAREBASE] = nullptr;
  if (g_pCASquareBase == this) g_pCASquareBase = nullptr;
}

void CASquareBase::MakeCurrent() { g_pCASquareBase = this; }

// An occupied slot is left alone, so a second call neither replaces nor leaks the first part.
void CASquareBase::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || !type->SquareBaseShell || entity->apData[ED_SQUAREBASE] != nullptr)
    return;
  entity->apData[ED_SQUAREBASE] = new CSquareBasePart(entity, this, type->SquareBaseShell.get());
}

void CASquareBase::ReleaseEntityData(SEntity* entity) {
  CSquareBasePart* part = GetSquareBasePart(entity);
  if (part == nullptr) return;
  delete part;
  entity->apData[ED_SQUAREBASE] = nullptr;
}

void* CASquareBase::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_SQUAREBASE] : nullptr;
}

// A part made by another controller counts as none. An entity of another container is therefore
// ignored by the methods that look up their part here.
CAttributePart* CASquareBase::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

// Sets the part's flag and nothing else; the owner's player record is changed by
// RegisterSquareBaseWithOwner and Cancel.
void CASquareBase::Register(SEntity* entity) {
  if (CSquareBasePart* part = GetSquareBasePart(entity)) part->m_ucRegistered = 1;
}

void CASquareBase::RegisterOther(SEntity* entity) {
  if (CSquareBasePart* part = GetSquareBasePart(entity)) part->m_ucRegistered = 2;
}

void CASquareBase::Unregister(SEntity* entity) {
  if (CSquareBasePart* part = GetSquareBasePart(entity)) part->m_ucRegistered = 0;
}

void CASquareBase::Refresh(SEntity* entity) {
  if (CSquareBasePart* part = GetSquareBasePart(entity)) part->Restore();
}

// Needs no square-base part, just an entity. The variants without a flush let a caller make
// several grid changes and flush them once.
void CASquareBase::PlaceFootprintNoFlush(SEntity* entity, const MapPos& pos) {
  if (entity != nullptr) AddEntityToGrid(entity, pos);
}

void CASquareBase::PlaceFootprint(SEntity* entity, const MapPos& pos) {
  PlaceFootprintNoFlush(entity, pos);
  PendingGridUpdates::Flush();
}

void CASquareBase::RemoveFootprintNoFlush(SEntity* entity) {
  if (entity == nullptr) return;
  Unregister(entity);
  RemoveEntityFromGrid(entity);
}

void CASquareBase::RemoveFootprint(SEntity* entity) {
  RemoveFootprintNoFlush(entity);
  PendingGridUpdates::Flush();
}

// Without an OnBuild controller the entity counts as finished, so the owner drops it.
void CASquareBase::Cancel(SEntity* entity) {
  if (GetSquareBasePart(entity) == nullptr) return;
  const bool unfinishedSite = g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity);
  // An owner number outside the player slots has no record; the test also keeps the array index in
  // range.
  if (!unfinishedSite && entity->Owner < kPlayerSlotCount)
    DropPlayerSquareBase(g_aPlayerRecords[entity->Owner], entity->Id.wId, entity->Id.uqId);
  if (entity->Id.kind != 2) RemoveFootprint(entity);
}

// The target's state and its OnMap shape pointer keep their values.
void CASquareBase::CopyFootprintRecord(const SEntity* from, SEntity* to) {
  const CSquareBasePart* source = GetSquareBasePart(from);
  CSquareBasePart* target = GetSquareBasePart(to);
  if (source == nullptr || target == nullptr || source == target) return;
  target->m_pShape = source->m_pShape;
  target->m_iShapeNumber = source->m_iShapeNumber;
}

// The address lies inside the part, so it is valid as long as the part lives, and what it points
// to changes with each lift, shrink or restore.
CGridShape* const* CASquareBase::GetFootprintRecord(const SEntity* entity) const {
  const CSquareBasePart* part = GetSquareBasePart(entity);
  return part != nullptr ? &part->m_pShape : nullptr;
}

BYTE CASquareBase::GetSizeX(const SEntity* entity) const {
  const CSquareBasePart* part = GetSquareBasePart(entity);
  return part != nullptr ? part->GetSizeX() : 0;
}

BYTE CASquareBase::GetSizeY(const SEntity* entity) const {
  const CSquareBasePart* part = GetSquareBasePart(entity);
  return part != nullptr ? part->GetSizeY() : 0;
}

float CASquareBase::GetHalfSizeX(const SEntity* entity) const { return static_cast<float>(GetSizeX(entity)) * 0.5f; }

bool CASquareBase::IsSquare(const SEntity* entity) const { return GetSizeX(entity) == GetSizeY(entity); }

// Treats the map position as the low corner: at x 10.0 with size 3 the centre is 11.5, and the
// floor gives cell 11. Without a part the size is 0 and the position stays, with its cell taken
// anew from the floats.
void CASquareBase::GetCenterMapPos(MapPos* out, const SEntity* entity) const {
  *out = entity->mpPos;
  out->fp.x += static_cast<float>(GetSizeX(entity)) * 0.5f;
  out->fp.y += static_cast<float>(GetSizeY(entity)) * 0.5f;
  out->CellFromFloatFloor();
}

bool CASquareBase::GetCorner(const SEntity* entity, Vec3* out) const {
  if (GetSquareBasePart(entity) == nullptr) return false;
  *out = {entity->fpCenterPos.x - static_cast<float>(GetSizeX(entity)),
          entity->fpCenterPos.y - static_cast<float>(GetSizeY(entity)), entity->fpCenterPos.z};
  return true;
}

namespace {

// Entrances belong to the type's shell, so no part is needed. The index is tested for below 0
// first, as the cast to an unsigned size would turn it into a huge number.
const SRadius* EntranceOf(const SEntity* entity, int index) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || !type->SquareBaseShell || index < 0) return nullptr;
  const std::vector<SRadius>& entrances = type->SquareBaseShell->radii;
  return static_cast<std::size_t>(index) < entrances.size() ? &entrances[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

// The building must not be null, since its position is copied before the entrance is looked up.
// The offsets count from the building's centre, and the entrance's fZ goes along the map's y axis.
void CASquareBase::GetEntranceMapPos(MapPos* out, const SEntity* building, int index) const {
  *out = building->mpPos;
  const SRadius* entrance = EntranceOf(building, index);
  if (entrance == nullptr) return;
  out->fp.x = building->fpCenterPos.x + entrance->fX;
  out->fp.y = building->fpCenterPos.y + entrance->fZ;
  out->CellFromFloatFloor();
}

float CASquareBase::GetEntranceRadius(const SEntity* entity, int index) const {
  const SRadius* entrance = EntranceOf(entity, index);
  return entrance != nullptr ? entrance->fRadius : 0.0f;
}

// A result of 0 means inside the circle, but also a missing entity or entrance, so callers that
// must tell these apart check first. With offsets of 3 and 4 and a radius of 2 the distance is
// about 5 - 2 = 3; a radius of 6 would give -1, which becomes 0.
float CASquareBase::DistanceToEntrance(const SEntity* entity, const SEntity* building, int index) const {
  const SRadius* entrance = EntranceOf(building, index);
  if (entity == nullptr || entrance == nullptr) return 0.0f;
  const float dx = entity->fpCenterPos.x - (building->fpCenterPos.x + entrance->fX);
  const float dy = entity->fpCenterPos.y - (building->fpCenterPos.y + entrance->fZ);
  const float d = FastSqrt(dx * dx + dy * dy);
  // The entity's area radius comes with the world areas; until then 0.
  const float areaRadius = 0.0f;
  const float result = d - areaRadius - entrance->fRadius;
  return result < 0.0f ? 0.0f : result;
}

// Layer 1 uses the air radius and the centre's height; other layers use the ground radius and add
// half the type's height. With a radius of 10 and a scaled draw of 0.5, x is c.x - 3 + 3, the
// centre itself; a scaled draw of 0 gives c.x - 3.
void CASquareBase::GetRandomPoint(Vec3* out, const SEntity* entity) const {
  const SEntityType* type = entity->pType;
  const SquareBaseShell* shell = type != nullptr ? type->SquareBaseShell.get() : nullptr;
  const float s = shell == nullptr ? 0.0f : (entity->ucLayer == 1 ? shell->fAirRadius : shell->fGroundRadius);
  const float scale = CSyncRand::st_Global.m_fRecScale;
  // Both draws are made in separate statements, which fixes their order, and also when there is no
  // shell and the radius is 0. The shared generator so moves on by two for each call; skipping or
  // swapping a draw would change the numbers that later users get.
  const float first = static_cast<float>(CSyncRand::st_Global.Next());
  const float second = static_cast<float>(CSyncRand::st_Global.Next());
  const Vec3& c = entity->fpCenterPos;
  out->x = c.x - 0.3f * s + first * 0.6f * s * scale;
  out->y = c.y - 0.3f * s + second * 0.6f * s * scale;
  out->z = entity->ucLayer == 1 ? c.z : c.z + (type != nullptr ? type->fEntityHeight : 0.0f) * 0.5f;
}

bool CASquareBase::ChangedRecently(const SEntity* entity) const {
  const CSquareBasePart* part = GetSquareBasePart(entity);
  if (part == nullptr || part->GetShell() == nullptr || (part->GetShell()->flAttribs & kSquareBaseAttribChangeTest) == 0)
    return false;
  // With a contact in frame 100, frames 100 to 129 count as recent and frame 130 no longer does.
  return XxxGetGameServerFrame() - part->m_dwLastContactFrame < kSquareBaseChangeFrames;
}

CW3ObjectInstance* CASquareBase::GetTypeVisual(const SEntity* entity) const {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  return type != nullptr ? type->vsDefault.GetFirst() : nullptr;
}

// The bytes are signed, so a negative one asks for nothing, just as 0 does.
bool SquareBaseShellAsksRegistration(const SquareBaseShell* shell) {
  if (shell == nullptr) return false;
  for (signed char side : shell->HeadRoom)
    if (side > 0) return true;
  return false;
}

// Looks the part up in the current controller, so the entity's container must be current;
// otherwise no part is found and nothing happens. When the shell does not ask, the registration
// byte stays unchanged too.
void RegisterSquareBaseWithOwner(SEntity* entity, bool onlyWhenAsked) {
  CASquareBase* control = g_pCASquareBase;
  CSquareBasePart* part = control != nullptr ? control->GetSquareBasePart(entity) : nullptr;
  if (part == nullptr) return;
  if (onlyWhenAsked && !SquareBaseShellAsksRegistration(part->GetShell())) return;
  // An entity without a player slot enters no record, yet its part still gets the registration
  // byte below.
  if (entity->Owner < kPlayerSlotCount)
    RegisterPlayerSquareBase(g_aPlayerRecords[entity->Owner], entity->Id.wId, entity->Id.uqId);
  part->m_ucRegistration = kSquareBaseRegisteredWithOwner;
}

void MarkSquareBaseSite(SEntity* entity) {
  auto* container = static_cast<AttributeContainer*>(entity != nullptr ? entity->pContainer : nullptr);
  if (container == nullptr) return;
  // Must come before the global is read, because that pointer belongs to whichever container was
  // made current last. The container stays current after the return.
  container->MakeCurrent();
  CASquareBase* control = g_pCASquareBase;
  if (CSquareBasePart* part = control != nullptr ? control->GetSquareBasePart(entity) : nullptr)
    part->m_ucRegistration = kSquareBaseSite;
}

void CompleteCreatedFootprint(SEntity* entity, bool onlyWhenAsked) {
  auto* container = static_cast<AttributeContainer*>(entity != nullptr ? entity->pContainer : nullptr);
  if (container == nullptr) return;
  // Both globals used below, OnProduce's and the square base's, are meant for this entity's
  // container, so it is made current first.
  container->MakeCurrent();
  if (g_pCAOnProduce != nullptr) g_pCAOnProduce->Complete(entity);
  RegisterSquareBaseWithOwner(entity, onlyWhenAsked);
}
