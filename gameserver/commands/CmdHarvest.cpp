/*
 * Carries out harvest, garrison, ungarrison and rally orders by asking the command services what
 * each entity can do and starting the matching action. The per-entity methods return false as soon
 * as the base step returns true. An order that cannot be carried out directly may be handed back
 * to the running CommandContainer as a new command for one entity, and is skipped when there is no
 * container. CmdGarrison also keeps state for its whole group, a follow-up byte and a
 * paths-planned mark, which SerializeRecord stores with the command.
 */
#include "gameserver/commands/CmdHarvest.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldStream.h"

namespace {

// The player slot whose hosts admit everyone.
constexpr BYTE kGarrisonOpenSlot = 12;

SEntity* HarvestTargetEntity(const Complexid& target) {
  return target.kind == Complexid::KIND_ENTITY ? target.eid.Resolve() : nullptr;
}

}  // namespace

// --- harvest ----------------------------------------------------------------

bool CmdHarvest::ExecuteOnEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  // The remembered resource is read before the preparation stops the
  // harvesting that remembers it.
  SEntity* resource = HarvestTargetEntity(m_Target);
  if (resource == nullptr) resource = services->GetHarvestResource(entity);
  if (resource == nullptr) return false;
  const BYTE kind = services->GetResourceKind(resource);
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  const BYTE queue = HasFlag(kCmdFlagAttackMove) ? 0 : 2;
  if (services->HasHarvestData(entity) && services->HasGatherData(resource)) {
    // Param 2 gives mode 5, param 1 gives mode 3 and anything else mode 1. IssueHarvest turns
    // param 0 into 2 for a lone entity, so such an order arrives here as mode 5.
    const BYTE mode = m_cParam == 2 ? 5 : m_cParam == 1 ? 3 : 1;
    return services->StartHarvest(entity, resource, kind, mode, queue);
  }
  // Without harvest data on the entity or gather data on the resource, a separate move command is
  // queued instead, and the result is false because no harvest began.
  if (CommandContainer* container = GetRunningCommandContainer())
    container->IssueMove(CommandContainer::Alone(entity), entity->Owner, CommandContainer::TargetOf(resource), kHarvestWalkParam,
                         kCmdFlagPrev, queue, 0.0f, 0.0f);
  return false;
}

// --- garrison ---------------------------------------------------------------

CmdGarrison::CmdGarrison(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
                         const Complexid* target, BYTE param, DWORD flags)
    : CmdBase(control, entities, player, playerUid, target, param, flags) {
  ICommandServices* services = GetCommandServices();
  // Starts at 1 and is cleared by the first resolvable entity of another class. Entities that no
  // longer resolve are skipped, so a list with no live entity keeps the 1.
  m_bFollowUp = 1;
  for (int i = 0; i < m_Entities.GetCount(); ++i)
    if (SEntity* entity = NEntityRefs::ToId(m_Entities[i]).Resolve();
        entity != nullptr && services->GetGarrisonClass(entity) != 1)
      m_bFollowUp = 0;
}

void CmdGarrison::ReportRefusal(SEntity* entity) const {
  if (HasFlag(kCmdFlagGSCommand) || g_pGameServer == nullptr) return;
  g_pGameServer->PostEntityMessage(kMsgCannotGarrison, &entity->Id, m_cPlayer, nullptr);
}

bool CmdGarrison::ExecuteOnEntity(SEntity* entity) {
  SEntity* host = HarvestTargetEntity(m_Target);
  if (host == nullptr || host->DeadTime != 0 || host == entity) return false;
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ICommandServices* services = GetCommandServices();
  CommandContainer* container = GetRunningCommandContainer();
  if (!services->IsGarrisonHost(host)) {
    if (!services->HasMoveData(entity)) {
      // The entity stays where it is: the target comes in instead.
      if (container != nullptr)
        container->IssueGarrison(CommandContainer::Alone(host), host->Owner, 0, 0, CommandContainer::TargetOf(entity));
      return false;
    }
    if (services->CanTakeIn(entity, host)) return services->TakeIn(entity, m_Target);
    // Either flag is enough here: the entity then walks to the target that is no host, and no
    // refusal is posted.
    if (HasFlag(kCmdFlagGarrison | kCmdFlagGSCommand)) {
      if (container != nullptr)
        container->IssueFormation(CommandContainer::Alone(entity), entity->Owner, 0, 0, CommandContainer::TargetOf(host));
      return false;
    }
    ReportRefusal(entity);
    return false;
  }
  if (services->IsGarrisonedIn(entity)) return true;
  const bool allied = host->Owner == kGarrisonOpenSlot || host->Owner == entity->Owner ||
                      services->GetRelation(entity->Owner, host->Owner) == 0;
  if (!allied) return false;
  if (services->CanAccept(host, entity)) {
    // The paths are planned for the whole group when the first entity is accepted. Later entities
    // find the mark set and only look up their own data, so the planning is not repeated.
    if (m_dwEntryPrepared == 0) {
      services->PlanGroupPaths(this);
      m_dwEntryPrepared = 1;
    }
    const BYTE queue = HasFlag(kCmdFlagAttackMove) ? 0 : 2;
    // The host gets 2 for an attack-move order (0 + 2) and 4 otherwise (2 + 2). A failed entry
    // falls through to the refusal handling below.
    if (services->EnterHost(entity, host, static_cast<BYTE>(queue + 2), services->FindEntityData(this, entity))) {
      m_bEntered = 1;
      m_bActed = 1;
      return true;
    }
  }
  if (services->GetGarrisonClass(entity) != 1) {
    ReportRefusal(entity);
    return false;
  }
  if (m_bFollowUp == 0) return false;
  if (HasFlag(kCmdFlagGarrison)) {
    if (container != nullptr) {
      Complexid to;
      to.SetMapPos(host->mpPos);
      container->IssueMove(CommandContainer::Alone(entity), entity->Owner, to, kGarrisonWalkParam, kGarrisonWalkFlags, 0, 0.0f,
                           0.0f);
    }
    return false;
  }
  ReportRefusal(entity);
  return false;
}

void CmdGarrison::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU8(m_bEntered);
  stream.SerializeU8(m_bFollowUp);
  // The DWORD mark is stored as one byte, 0 or 1. On reading, the member is set only after the
  // byte has been checked and the entity data read, so an exception leaves the old mark in place.
  BYTE prepared = m_dwEntryPrepared != 0 ? 1 : 0;
  stream.SerializeU8(prepared);
  if (!stream.IsWriting() && prepared > 1) throw CXxxException(XXX_E_BADFORMAT);
  SerializeEntityData(stream);
  if (!stream.IsWriting()) m_dwEntryPrepared = prepared;
}

// --- ungarrison and rally -----------------------------------------------------

bool CmdUnGarrison::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  ICommandServices* services = GetCommandServices();
  if (services->IsGarrisonHost(entity)) return services->ReleaseOccupants(entity, m_Target);
  return services->LeaveHost(entity);
}

bool CmdSetRally::ExecuteGroup() {
  ICommandServices* services = GetCommandServices();
  // The whole group is handled in this one call, so the cursor goes back to 0 before
  // NextValidEntity walks the list.
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) services->SetRallyPoint(entity, m_Target, HasFlag(kCmdFlagNext));
  return true;
}

// --- loading ----------------------------------------------------------------

namespace {
template <class T>
CmdBase* MakeHarvestFamily(CommandControl* control) {
  // Only the control is passed; the fields keep their defaults until a record is read into them.
  return new T(control);
}
}  // namespace

void RegisterHarvestCommands() {
  RegisterCommandClass(eCmdHarvest, &MakeHarvestFamily<CmdHarvest>);
  RegisterCommandClass(eCmdGarrison, &MakeHarvestFamily<CmdGarrison>);
  RegisterCommandClass(eCmdUnGarrison, &MakeHarvestFamily<CmdUnGarrison>);
  RegisterCommandClass(eCmdSetRally, &MakeHarvestFamily<CmdSetRally>);
}
