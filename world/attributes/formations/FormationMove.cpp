// The Move controller's side of the formations: it builds a group for a
// formation order, starts each member towards its slot, links the member's
// move part to its group and destroys the group when the order goes.
#include <vector>

#include "core/containers/XxxDArray.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"

namespace {

// The formation id of a member that follows a leader entity.
constexpr DWORD kFormationIdFollowsLeader = 2;

}  // namespace

FormationGroup* CAMove::BuildFormation(const CEntityRefArray& entities, const Complexid& target, BYTE kind,
                                       DWORD flags, const float* stopDirection) {
  std::vector<SEntity*> live;
  for (int i = 0; i < entities.GetCount(); ++i)
    if (SEntity* entity = NEntityRefs::ToId(entities[i]).Resolve()) live.push_back(entity);
  if (live.empty()) return nullptr;
  auto* group = new FormationGroup();
  for (SEntity* entity : live) group->AddMember(entity);
  try {
    group->SetFormationTarget(target, kind, flags, stopDirection);
  } catch (...) {
    // A layout that fails passes its exception on and leaves no group.
    delete group;
    throw;
  }
  return group;
}

bool CAMove::SetFormation(SEntity* entity, FormationGroup* formation) {
  if (formation == nullptr || GetMovePart(entity) == nullptr) return false;
  if (!formation->StartMemberMove(entity)) return false;
  // The start may have ended the part's move: it is asked again.
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return true;
  part->FormationId = formation->GetTarget().target.IsLiveEntity() ? kFormationIdFollowsLeader : formation->GetId();
  SetFormationLink(entity, formation);
  return true;
}

void CAMove::SetFormationLink(SEntity* entity, FormationGroup* formation) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr) return;
  part->pFormation = formation;
  part->dwFormationUid = formation != nullptr ? formation->GetId() : 0;
}

FormationGroup* CAMove::GetFormation(const SEntity* entity) const {
  const MovePart* part = GetMovePart(entity);
  if (part == nullptr || part->pFormation == nullptr) return nullptr;
  // The id is looked up, never the pointer: the group may be gone.
  FormationGroup* named = FindFormationGroup(part->dwFormationUid);
  return named == part->pFormation ? named : nullptr;
}

void CAMove::DeleteFormation(FormationGroup* formation) {
  if (formation == nullptr) return;
  for (CEntityListNode* node = formation->GetMembers().GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    MovePart* part = GetMovePart(node->m_Id.Resolve());
    if (part != nullptr && part->pFormation == formation) {
      part->pFormation = nullptr;
      part->dwFormationUid = 0;
    }
  }
  delete formation;
}

void CAMove::ClearFormationSlot(SEntity* entity) {
  MovePart* part = GetMovePart(entity);
  if (part == nullptr || part->pFormation == nullptr || GetFormation(entity) != nullptr) return;
  part->pFormation = nullptr;
  part->dwFormationUid = 0;
}
