/*
 * Supplies the default answers behind the command table, mostly by forwarding to the Move
 * controller, the path finder, the chess component or the AI. The controller and path finder are
 * reached through global pointers that are tested on use, so a command run without them gets
 * false, null or no effect. GetCommandServices hands out the installed table, and the methods are
 * virtual so that another table can replace them.
 */
#include "gameserver/commands/CommandServices.h"

#include "ai/AIPlayerHolder.h"
#include "chess/ChessComponent.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/pathfinder/PathFinder.h"

#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"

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
  // Needs an entity that has its area record as well as a move part; otherwise the order has no
  // effect.
  if (g_pCAMove == nullptr || entity == nullptr || entity->pAreaEntity == nullptr) return;
  if (MovePart* part = g_pCAMove->GetMovePart(entity)) part->StandPassive();
}

void* ICommandServices::BuildFormation(const CEntityRefArray& entities, const Complexid& target, BYTE kind,
                                       bool keepOrder, bool hasFacing, float facing) {
  if (g_pCAMove == nullptr) return nullptr;
  // The facing is passed as the address of this call's own parameter, valid only until the call
  // returns; null means no facing.
  return g_pCAMove->BuildFormation(entities, target, kind, keepOrder ? 1u : 0u, hasFacing ? &facing : nullptr);
}

void ICommandServices::ReleaseFormation(void* formation) {
  auto* group = static_cast<FormationGroup*>(formation);
  // Without the controller no part links the group any more.
  if (g_pCAMove != nullptr)
    g_pCAMove->DeleteFormation(group);
  else
    delete group;
}

void ICommandServices::ClearFormationSlot(SEntity* entity) {
  if (g_pCAMove != nullptr) g_pCAMove->ClearFormationSlot(entity);
}

bool ICommandServices::GotoFormationTarget(SEntity* entity, void* formation) {
  return g_pCAMove != nullptr && g_pCAMove->GotoFormationTarget(entity, static_cast<FormationGroup*>(formation));
}

// On reading, *formation is written only when a record is present and the mode is 3, so the caller
// must set it to null beforehand to tell the cases apart.
void ICommandServices::SerializeFormation(CWorldStream& stream, void** formation) {
  const FormationGroup* group = static_cast<const FormationGroup*>(*formation);
  BYTE present = group != nullptr ? 1 : 0;
  stream.SerializeU8(present);
  if (stream.IsWriting()) {
    if (group != nullptr) group->Write(stream);
    return;
  }
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (present == 0) return;
  SFormationGroupState state;
  // The record is read in every mode, which leaves the stream at the data that follows it.
  FormationGroup::ReadState(stream, &state);
  if (stream.GetMode() == 3) *formation = FormationGroup::FromState(state, 3);
}

// Both entities must be non-null. Differences of 3 and 4 give about 5, the value CmdPickupItem
// compares with its range.
float ICommandServices::OutlineDistance(SEntity* entity, SEntity* other) {
  // Without outlines: the ground distance of the centres.
  const float dx = entity->fpPos.x - other->fpPos.x;
  const float dy = entity->fpPos.y - other->fpPos.y;
  return FastSqrt(dx * dx + dy * dy);
}

void ICommandServices::ChessHandleMove(SEntity* entity, const MapPos& to) {
  if (entity != nullptr) g_AXChess.HandleMove(entity->Id, to.fp.x, to.fp.y, false, false);
}

namespace {

ICommandServices g_NeutralServices;
ICommandServices* g_pServices = &g_NeutralServices;
}  // namespace

ICommandServices* GetCommandServices() { return g_pServices; }

// Neither table is deleted here, so whoever installed one still owns it. The answer is never null
// and can be passed back later to restore the earlier table.
ICommandServices* SetCommandServices(ICommandServices* services) {
  ICommandServices* old = g_pServices;
  g_pServices = services != nullptr ? services : &g_NeutralServices;
  return old;
}

void ICommandServices::NotifyCommandExecuted(const CmdBase* command) {
  if (command == nullptr) return;
  // A computer player's order: its player marks the event done.
  AINotifyCommandExecuted(*command);
  // Goes through the virtual call, so a table that overrides only NotifyExecuted still hears of
  // the order.
  NotifyExecuted(command->m_cPlayer, command->PlayerUid);
}

void ICommandServices::PlanGroupPaths(CmdBase* command) {
  if (g_pPathFinder != nullptr) g_pPathFinder->RequestGroupPaths(command);
}

void* ICommandServices::FindEntityData(CmdBase* command, SEntity* entity) {
  return command != nullptr ? command->FindEntityData(entity) : nullptr;
}

// An entity target is measured by OutlineDistance, other targets from position to position. A
// target with neither gives 0, which a caller cannot tell from having arrived.
float ICommandServices::DistanceTo(SEntity* entity, const Complexid& target) {
  if (SEntity* other = target.GetEntity()) return OutlineDistance(entity, other);
  MapPos at;
  if (!target.GetMapPos(&at)) return 0.0f;
  return entity->mpPos.Distance(at);
}
