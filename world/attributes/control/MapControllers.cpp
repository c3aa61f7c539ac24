/*
 * Keeps three kinds of per-entity data in the entity's pointer slots: the footprint on the map
 * grid, the production progress and the AI part. The footprint is a plain record whose cells must
 * leave the grid before it is deleted. The other two are parts that name their controller, and
 * GetPart answers only with a part of the asking controller. Releasing deletes the data and
 * empties the slot, so a second release does nothing.
 */
#include "world/attributes/control/MapControllers.h"

#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"

CAOnMap* g_pCAOnMap = nullptr;
CAOnProduce* g_pCAOnProduce = nullptr;
CAEntityAi* g_pCAEntityAi = nullptr;

namespace {

// Clears the entity pointers of a controller's parts so that no entity
// keeps a part that goes with the controller.
void ForgetControllerParts(AttributeControl* control, int data) {
  // A slot that holds something other than this part is left alone.
  for (CAttributePart* part : control->CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[data] == part) part->m_pEntity->apData[data] = nullptr;
}

template <typename Part>
Part* OwnPart(const AttributeControl* control, void* data) {
  // The data must be null or a CAttributePart, because its controller is read before the part is
  // accepted.
  CAttributePart* part = static_cast<CAttributePart*>(data);
  return part != nullptr && part->GetControl() == control ? static_cast<Part*>(part) : nullptr;
}

}  // namespace

SOnMapData* NewMapFootprint(CGridShape* shape) {
  auto* footprint = new SOnMapData;
  footprint->pShape = shape;
  const CGridShape* sizing = shape;
  // Shapes 0 and 1 reserve the cells of shapes 2 and 3 when those exist, though the footprint
  // still points at the shape it was given. Without a shape, room for one cell is reserved.
  if (shape != nullptr && shape->iNumber < 2)
    if (const CGridShape* larger = FindGridShape(shape->iNumber + 2)) sizing = larger;
  footprint->Reserve(sizing != nullptr ? sizing->iNumCells : 1);
  return footprint;
}

// The OnMap controller.

CAOnMap::~CAOnMap() {
  if (g_pCAOnMap == this) g_pCAOnMap = nullptr;
}

void CAOnMap::MakeCurrent() { g_pCAOnMap = this; }

// Makes the footprint only for entities with a square-base part.
void CAOnMap::OnEntityEvent(SEntity* entity, const SEntityType*) {
  CASquareBase* squareBase = g_pCASquareBase;
  const CSquareBasePart* part = squareBase != nullptr ? squareBase->GetSquareBasePart(entity) : nullptr;
  if (part == nullptr) return;
  auto* existing = static_cast<SOnMapData*>(entity->apData[ED_ONMAP]);
  // A footprint in the grid stays as it is.
  if (existing != nullptr && existing->iCellCount != 0) return;
  CGridShape* shape = part->GetShape();
  // An entity with area data takes the shape chosen for its position; others keep the part's
  // shape.
  if (shape != nullptr && entity->pEntityArea != nullptr) shape = shape->ForPosition(entity->fpPos.x, entity->fpPos.y);
  // An old record reaches this point only with no cells, so it can go without touching the grid.
  delete existing;
  entity->apData[ED_ONMAP] = NewMapFootprint(shape);
  // The new record must already be in its slot, as the placing call receives just the entity and a
  // position. Without the flag the footprint stays empty.
  if ((entity->dwFlagsExtra & kEntityExtraPlaceFootprint) != 0) squareBase->PlaceFootprint(entity, entity->mpPos);
}

void CAOnMap::ReleaseEntityData(SEntity* entity) {
  auto* footprint = static_cast<SOnMapData*>(entity != nullptr ? entity->apData[ED_ONMAP] : nullptr);
  if (footprint == nullptr) return;
  // The cells are taken out while the record still exists; the grid is cleared directly when there
  // is no square-base controller to do it.
  if (footprint->iCellCount != 0) {
    if (g_pCASquareBase != nullptr)
      g_pCASquareBase->RemoveFootprint(entity);
    else
      RemoveEntityFromGridAndFlush(entity);
  }
  delete footprint;
  entity->apData[ED_ONMAP] = nullptr;
}

void* CAOnMap::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONMAP] : nullptr;
}

// The OnProduce controller.

ProducedPart::ProducedPart(SEntity* entity, AttributeControl* control, const OnProduceShell* shell)
    : CAttributePart(entity, control, shell) {
  if (shell != nullptr) m_ucShellByte = shell->cFlags;
}

void ProducedPart::SerializePart(CWorldStream& stream) {
  // The order of these calls is the stored layout: the byte first, then the progress.
  stream.SerializeU8(m_ucShellByte);
  stream.SerializeFloat(m_fProgress);
}

CAOnProduce::~CAOnProduce() {
  // Done in this body because the base class, which the parts are collected through, is destroyed
  // right after it.
  ForgetControllerParts(this, ED_ONPRODUCE);
  // If another controller has been made current meanwhile, the global stays with that one.
  if (g_pCAOnProduce == this) g_pCAOnProduce = nullptr;
}

void CAOnProduce::MakeCurrent() { g_pCAOnProduce = this; }

void CAOnProduce::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // A filled slot is kept, so a repeated call neither replaces nor leaks the part.
  if (entity == nullptr || type == nullptr || !type->OnProduceShell || entity->apData[ED_ONPRODUCE] != nullptr) return;
  entity->apData[ED_ONPRODUCE] = new ProducedPart(entity, this, type->OnProduceShell.get());
}

void CAOnProduce::ReleaseEntityData(SEntity* entity) {
  ProducedPart* part = GetProducedPart(entity);
  if (part == nullptr) return;
  delete part;
  entity->apData[ED_ONPRODUCE] = nullptr;
}

void* CAOnProduce::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONPRODUCE] : nullptr;
}

CAttributePart* CAOnProduce::GetPart(const SEntity* entity) const {
  return OwnPart<CAttributePart>(this, GetEntityData(entity));
}

// Progress counts up to 100, which is set directly here; an entity without the part is ignored.
void CAOnProduce::Complete(SEntity* entity) {
  if (ProducedPart* part = GetProducedPart(entity)) part->m_fProgress = 100.0f;
}

// The EntityAI controller.

EntityAiPart::EntityAiPart(SEntity* entity, AttributeControl* control) : CAttributePart(entity, control, nullptr) {}

CAEntityAi::~CAEntityAi() {
  ForgetControllerParts(this, ED_ENTITYAI);
  if (g_pCAEntityAi == this) g_pCAEntityAi = nullptr;
}

void CAEntityAi::MakeCurrent() { g_pCAEntityAi = this; }

void CAEntityAi::ReleaseEntityData(SEntity* entity) {
  // GetPart answers null for a null entity and for a part of another controller, so neither gets
  // past the check below.
  CAttributePart* part = GetPart(entity);
  if (part == nullptr) return;
  delete part;
  entity->apData[ED_ENTITYAI] = nullptr;
}

void* CAEntityAi::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ENTITYAI] : nullptr;
}

CAttributePart* CAEntityAi::GetPart(const SEntity* entity) const {
  return OwnPart<CAttributePart>(this, GetEntityData(entity));
}
