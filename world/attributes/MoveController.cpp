/*
 * Attaches move parts to entities whose type has a move shell and finds them again through the
 * ED_MOVE slot. CreateEntityData fills the slot; ReleaseEntityData and the destructor empty it.
 * The other accessors reach the part through GetPart, so a part made by a different controller
 * counts as no part at all.
 */
#include "world/attributes/MoveController.h"

#include "gamedata/EntityType.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

CAMove* g_pCAMove = nullptr;

namespace {

// Indexed by the action state, so the order must follow the enum in CAMove; a state added there
// needs its name at the same place.
constexpr const char* kMoveStateNames[CAMove::kStateCount] = {
    "eThinkPathFinding",   "eThinkCheckPath",     "eThinkMoving",
    "eThinkInverseMoving", "eThinkPassiveMoving", "eThinkArrived",
};

}  // namespace

void MoveTarget::Dump(std::string& text) const {
  CAttributeTarget::Dump(text);
  text += "\n    MinRange: ";
  AppendDumpFloat(text, MinRange);
  text += " MaxRange: ";
  AppendDumpFloat(text, MaxRange);
}

void MoveTarget::Serialize(CWorldStream& stream) {
  // The same calls read and write, so their order is the record layout: moving a range before the
  // base record would break existing saves.
  CAttributeTarget::Serialize(stream);
  stream.SerializeFloat(MinRange);
  stream.SerializeFloat(MaxRange);
}

MovePart::MovePart(SEntity* entity, AttributeControl* controller, const void* shell)
    : CAttributePart(entity, controller, shell) {
  m_pTarget = new MoveTarget(this);
  SetIdle();
}

void MovePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU8(HoldPosition);
}

void MovePart::Step() {
  // A missing target object and a target of kind none are treated alike.
  if (m_pTarget == nullptr || m_pTarget->target.kind == Complexid::KIND_NONE) SetIdle();
}

CAMove::~CAMove() {
  // The parts go with the control's thinkers; their entities must not keep
  // pointers to them.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_MOVE] == part)
      part->m_pEntity->apData[ED_MOVE] = nullptr;
}

void CAMove::MakeCurrent() { g_pCAMove = this; }

void CAMove::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // A filled slot is left alone, so a second call neither leaks nor replaces the first part.
  if (entity == nullptr || type == nullptr || type->MoveShell == nullptr || entity->apData[ED_MOVE] != nullptr) return;
  // The part keeps a bare pointer to the shell, so the entity type must outlive it.
  entity->apData[ED_MOVE] = new MovePart(entity, this, type->MoveShell.get());
}

void CAMove::ReleaseEntityData(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  // The slot is emptied before the delete, so nothing can reach the part through the entity while
  // it is being destroyed.
  entity->apData[ED_MOVE] = nullptr;
  delete part;
}

const char* CAMove::GetStateName(BYTE actionState) const {
  return StateNameFrom(kMoveStateNames, kStateCount, actionState);
}

void* CAMove::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_MOVE] : nullptr;
}

CAttributePart* CAMove::GetPart(const SEntity* entity) const {
  // The pointer is this controller's part only while the entity belongs to
  // this controller's container.
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

bool CAMove::IsAnchored(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  return part != nullptr && part->HoldPosition != 0;
}

void CAMove::SetAnchored(SEntity* entity, bool anchored) {
  // Without a part the request is dropped, and IsAnchored goes on answering false.
  if (MovePart* part = GetMovePart(entity)) part->HoldPosition = anchored ? 1 : 0;
}
