#include "gameserver/commands/CommandServices.h"

#include "gameserver/commands/CmdBase.h"
#include "gameserver/pathfinder/PathFinder.h"

#include "world/attributes/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

bool ICommandServices::HasMoveData(SEntity* entity) {
  return g_pCAMove != nullptr && g_pCAMove->GetMovePart(entity) != nullptr;
}

bool ICommandServices::IsAnchored(SEntity* entity) { return g_pCAMove != nullptr && g_pCAMove->IsAnchored(entity); }

void ICommandServices::SetAnchored(SEntity* entity, bool anchored) {
  if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(entity, anchored);
}

void ICommandServices::StopCurrentMove(SEntity* entity) {
  if (g_pCAMove != nullptr) g_pCAMove->StopForCommand(entity);
}

void ICommandServices::Stop(SEntity* entity) {
  if (g_pCAMove != nullptr) g_pCAMove->Stop(entity);
}

bool ICommandServices::MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, float minRange,
                              float maxRange) {
  return g_pCAMove != nullptr && g_pCAMove->MoveTo(entity, target, kind, flags, nullptr, minRange, maxRange);
}

void ICommandServices::StartPassiveMove(SEntity* entity) {
  if (g_pCAMove == nullptr || entity == nullptr || entity->pAreaEntity == nullptr) return;
  if (MovePart* part = g_pCAMove->GetMovePart(entity)) part->StandPassive();
}

float ICommandServices::OutlineDistance(SEntity* entity, SEntity* other) {
  // Without outlines: the ground distance of the centres.
  const float dx = entity->fpPos.x - other->fpPos.x;
  const float dy = entity->fpPos.y - other->fpPos.y;
  return FastSqrt(dx * dx + dy * dy);
}

namespace {
ICommandServices g_NeutralServices;
ICommandServices* g_pServices = &g_NeutralServices;
}  // namespace

ICommandServices* GetCommandServices() { return g_pServices; }

ICommandServices* SetCommandServices(ICommandServices* services) {
  ICommandServices* old = g_pServices;
  g_pServices = services != nullptr ? services : &g_NeutralServices;
  return old;
}

void ICommandServices::NotifyCommandExecuted(const CmdBase* command) {
  if (command != nullptr) NotifyExecuted(command->m_cPlayer, command->PlayerUid);
}

void ICommandServices::PlanGroupPaths(CmdBase* command) {
  if (g_pPathFinder != nullptr) g_pPathFinder->RequestGroupPaths(command);
}

float ICommandServices::DistanceTo(SEntity* entity, const Complexid& target) {
  if (SEntity* other = target.GetEntity()) return OutlineDistance(entity, other);
  MapPos at;
  if (!target.GetMapPos(&at)) return 0.0f;
  return entity->mpPos.Distance(at);
}
