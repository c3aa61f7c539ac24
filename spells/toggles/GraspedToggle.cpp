#include "spells/toggles/GraspedToggle.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "spells/context/ActionContext.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"

namespace {

const CVirtualClassCreator s_GraspedCreator("CToggleSpellAction_Grasped", &CToggleSpellAction_Grasped::Create);

// The holder's record of the entity it holds; none without Attack data.
void RecordHeld(const EntityId& holderId, const EntityId& held) {
  SEntity* holder = holderId.Resolve();
  if (holder == nullptr) return;
  if (CAttackPart* part = CAAttack::GetAttackPart(holder)) part->m_HeldEntity = held;
}

bool GraspedIsDead(const SEntity* entity) {
  return entity->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDead(entity));
}

// 10321: an empty toggle, filled by the grasp that gives its item.
_TgActionChain* BuildGrasped(const SActionElementInfo&, CActionParamList&) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(XxxNewStruct<CToggleSpellAction_Grasped>(0));
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

}  // namespace

void CToggleSpellAction_Grasped::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteDword(stream, m_dwHolderTypeIndex);
  XxxWriteDword(stream, m_dwHolderTypeUid);
  SaveImageEntityId(stream, m_Holder);
  m_HolderLock.Save(stream);
}

_VirtualStruct* CToggleSpellAction_Grasped::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kImageBytes);
  auto* toggle = XxxNewStruct<CToggleSpellAction_Grasped>(0);
  toggle->m_dwHolderTypeIndex = XxxReadDword(stream);
  toggle->m_dwHolderTypeUid = XxxReadDword(stream);
  toggle->m_Holder = LoadImageEntityId(stream);
  toggle->m_HolderLock.Load(stream);
  return toggle;
}

void CToggleSpellAction_Grasped::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr) return;
  if (g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_pCurrentTrigger != nullptr)
    g_pCAOnTrigger->m_pCurrentTrigger->m_dwFlags |= kEntityTriggerGrasped;
  // A grip that a loaded game attaches again finds the entity stopped
  // since the grip began: its loaded state stays as saved.
  if (!g_bLoadingGameState) StopEntityActivities(pEntity);
  if (g_pAArea != nullptr) g_pAArea->RemoveFromAreas(pEntity);
  CAOnWorld::RemoveFromCells(pEntity);
  RecordHeld(m_Holder, pEntity->Id);
  // A grip attached again by a loaded game: the holder's blocked command
  // types and attack lock are not kept in its saved record, so its lock is
  // raised again. A new grip is switched on before its holder is locked.
  if (m_HolderLock.m_dwFlags != 0) m_HolderLock.Lock(m_HolderLock.m_Entity.Resolve(), m_HolderLock.m_dwFlags);
}

void CToggleSpellAction_Grasped::Apply(SActionContext* pContext) {
  if (pContext == nullptr) return;
  SEntity* holder = m_Holder.Resolve();
  if (holder == nullptr || holder->pType == nullptr || holder->pType->etiIndex.dwUniqueId != m_dwHolderTypeUid) {
    pContext->dwResultFlags |= kActionResultEndGrip;
    return;
  }
  SEntity* held = GetContextTarget(pContext);
  if (held == nullptr) return;
  const Vec3 facing = Vec3::FromAngle(holder->Dir);
  const float reach = 2.0f * GetEntityHalfSize(holder);
  Vec3 position = holder->fpCenterPos;
  position.x += reach * facing.x;
  position.y += reach * facing.y;
  position.z = kGraspedHeight;
  // Placed without joining the entity grid again: the held entity is found
  // by no range query while the grip lasts.
  CAOnWorld::SetPosition(held, position, nullptr, false);
  if (g_pCASight != nullptr) g_pCASight->UpdateSight(held);
  held->Dir = holder->Dir;
}

void CToggleSpellAction_Grasped::SwitchOff(SEntity* pEntity) {
  RecordHeld(m_Holder, EntityId());
  if (pEntity != nullptr) CAOnWorld::SetPosition(pEntity, pEntity->fpPos, nullptr, true);
  if (m_GraspCount.Resolve() != nullptr && g_pCAAttack != nullptr && g_pCAAttack->m_iGraspCount > 0)
    --g_pCAAttack->m_iGraspCount;
  m_GraspCount = EntityId();
  m_HolderLock.Unlock();
  if (pEntity == nullptr || GraspedIsDead(pEntity)) return;
  CAOnWorld::AddToCells(pEntity);
  if (g_pAArea != nullptr && pEntity->pType != nullptr) g_pAArea->PlaceEntity(pEntity, pEntity->pType);
}

void XxxRegisterGraspedBuilders() { SetActionElementCreator(10321, &BuildGrasped); }
