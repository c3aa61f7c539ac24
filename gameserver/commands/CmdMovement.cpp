/*
 * Carries out the movement orders in two stages. ExecuteGroup acts for the whole command and ends
 * it by answering true; otherwise ExecuteOnEntity acts for a single entity, where true keeps the
 * entity on the command and false finishes it. The work itself goes through the table from
 * GetCommandServices, so these classes hold just the order's own values. RegisterMovementCommands
 * supplies the constructors used for loading, after which SerializeRecord fills in the saved
 * fields.
 */
#include "gameserver/commands/CmdMovement.h"

#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/system/Measure.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldStream.h"

namespace {

constexpr const char* kBannerRow =
    "*************************************************************************************\n";

// Both ends are excluded, so -180 and 180 count as no facing, as do the default 1000 and a NaN,
// which fails both comparisons.
bool HasFacing(float dir) { return dir > -180.0f && dir < 180.0f; }

}  // namespace

// --- move -------------------------------------------------------------------

bool CmdMove::ExecuteOnEntity(SEntity* entity) {
  // When the base answers true the entity is finished here and no move is started.
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  const BYTE kind = m_cParam != 0 ? m_cParam : kMoveKindDefault;
  // Bit 0 is added for this call alone: stored flags of 4 are sent as 5, while the record and the
  // checksum keep 4.
  return GetCommandServices()->MoveTo(entity, m_Target, kind, m_dwMoveFlags | 1u, m_fMinRange, m_fMaxRange);
}

void CmdMove::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeU32(m_dwMoveFlags);
  stream.SerializeFloat(m_fMinRange);
  stream.SerializeFloat(m_fMaxRange);
}

void CmdMove::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += " m_dwMoveFlags: ";
  text += std::to_string(m_dwMoveFlags);
  text += " m_fMinRange:";
  AppendDumpFloat(text, m_fMinRange);
  text += " m_fMaxRange:";
  AppendDumpFloat(text, m_fMaxRange);
}

bool CmdPassiveMove::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  GetCommandServices()->StartPassiveMove(entity);
  return true;
}

// --- patrol -----------------------------------------------------------------

bool CmdPatrol::ExecuteGroup() {
  // The return patrols queued below carry Next, so they stop here when they run; without this test
  // each would queue a further patrol.
  if (HasFlag(kCmdFlagNext)) return false;
  CommandContainer* container = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
  CommandControl* owner = dynamic_cast<CommandControl*>(GetControl());
  if (container == nullptr || owner == nullptr) return false;
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) {
    // Every entity gets a command of its own because each has a different place to return to, its
    // position at this moment.
    CEntityRefArray alone = CommandContainer::Alone(entity);
    Complexid back;
    back.AssignMapPos(entity->mpPos);
    container->Queue(new CmdPatrol(owner, &alone, m_cPlayer, PlayerUid, &back, m_cParam, m_dwFlags | kCmdFlagNext));
  }
  return false;
}

bool CmdPatrol::ExecuteOnEntity(SEntity* entity) {
  m_dwFlags |= kCmdFlagNext;
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  // The allowed distance grows with the group: 10 entities give 2.5, while a return patrol with
  // its single entity gives 0.25.
  const float maxRange = static_cast<float>(m_Entities.GetCount()) / 4.0f;
  return GetCommandServices()->MoveTo(entity, m_Target, kMoveKindPatrol, 1, 0.0f, maxRange);
}

// --- formation --------------------------------------------------------------

CmdFormation::~CmdFormation() { ReleaseFormation(); }

// Does nothing without a formation, so it can be called repeatedly. The slots are cleared after
// the group is released, and entities whose id no longer resolves are skipped.
void CmdFormation::ReleaseFormation() {
  if (m_pFormation == nullptr) return;
  ICommandServices* services = GetCommandServices();
  services->ReleaseFormation(m_pFormation);
  m_pFormation = nullptr;
  for (int i = 0; i < m_Entities.GetCount(); ++i)
    if (SEntity* entity = NEntityRefs::ToId(m_Entities[i]).Resolve()) services->ClearFormationSlot(entity);
}

// Drops out with true before touching the present formation when the target is invalid, is the
// sole entity itself, or has no position in the playable area. Otherwise it replaces the
// formation, and also answers true if none could be built, so ExecuteOnEntity is not dispatched
// without one.
bool CmdFormation::ExecuteGroup() {
  CompactEntities();
  if (!m_Target.IsValid()) return true;
  if (m_Entities.GetCount() == 1 && m_Target.kind == Complexid::KIND_ENTITY &&
      NEntityRefs::ToId(m_Entities[0]).SameEntity(m_Target.eid))
    return true;
  MapPos at;
  if (!m_Target.GetMapPos(&at) || !at.IsInPlayableArea(0)) return true;
  ICommandServices* services = GetCommandServices();
  // NextValidEntity continues from the cursor, so it must be reset for the walk to start at the
  // first entity.
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity())
    if (!services->HasMoveData(entity) && services->HasAttackTarget(entity)) services->ClearAttackTarget(entity);
  const bool facing = HasFacing(fDir);
  // The old formation has to go first, since the assignment below overwrites the sole pointer to
  // it.
  ReleaseFormation();
  if (g_pCmdFormSpecialExecute != nullptr) g_pCmdFormSpecialExecute->Start();
  try {
    m_pFormation = services->BuildFormation(m_Entities, m_Target, m_cParam, !HasFlag(kCmdFlagAttackMove), facing,
                                            facing ? fDir : 0.0f);
  } catch (...) {
    // Start and Stop must stay paired, so the measurement is closed here before the exception
    // travels on.
    if (g_pCmdFormSpecialExecute != nullptr) g_pCmdFormSpecialExecute->Stop(1);
    throw;
  }
  if (g_pCmdFormSpecialExecute != nullptr) g_pCmdFormSpecialExecute->Stop(1);
  return m_pFormation == nullptr;
}

bool CmdFormation::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  // An exception from the step is logged and goes no further; the false answer ends the command
  // for this entity alone.
  try {
    return GetCommandServices()->GotoFormationTarget(entity, m_pFormation);
  } catch (...) {
    XxxLogText(kBannerRow);
    XxxLogText("*                             AMove->GotoFormationTarget crash                      *\n");
    XxxLogText(kBannerRow);
    return false;
  }
}

void CmdFormation::SerializeRecord(CWorldStream& stream) {
  CmdBase::SerializeRecord(stream);
  stream.SerializeFloat(fDir);
  // The formation's record follows; a command saved with its formation
  // takes it back, one saved without builds it anew. A command saved before
  // it ran (still in the active chain) builds its formation when it runs,
  // as the saved game would have: building it here too would take the
  // formation ids twice.
  void* loaded = stream.IsWriting() ? m_pFormation : nullptr;
  GetCommandServices()->SerializeFormation(stream, &loaded);
  // In the other reading modes the bytes are consumed but no formation is made or replaced.
  if (stream.IsWriting() || stream.GetMode() != 3) return;
  if (loaded != nullptr) {
    ReleaseFormation();
    m_pFormation = loaded;
  } else if (GetState() != CThinker::ACTION) {
    // The answer is ignored: if nothing can be placed, m_pFormation simply stays null.
    ExecuteGroup();
  }
}

void CmdFormation::Dump(std::string& text) const {
  CmdBase::Dump(text);
  text += "  fDir: ";
  AppendDumpFloat(text, fDir);
}

// Adds the bit pattern of fDir and not its rounded value, so the smallest difference in facing
// changes the sum. The default 1000.0 adds 0x447A0000.
ULONGLONG CmdFormation::GetCrc() const {
  DWORD bits = 0;
  std::memcpy(&bits, &fDir, sizeof bits);
  return CmdBase::GetCrc() + bits;
}

// --- hold, stop, pickup, pause ---------------------------------------------------

bool CmdHoldPosition::ExecuteOnEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  // An entity already anchored is left as it is, without a new Stop. The order is over at once
  // either way.
  if (!services->IsAnchored(entity)) {
    services->Stop(entity);
    services->SetAnchored(entity, true);
  }
  return false;
}

bool CmdStop::ExecuteOnEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  // Runs ahead of the base check, so the trigger part is told to stop even when the base ends the
  // order.
  services->OnTriggerStop(entity);
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  // The occupants of a host lose their attack targets too; they are not given a Stop themselves.
  if (services->IsGarrisonHost(entity)) {
    const int occupants = services->GetOccupantCount(entity);
    for (int i = 0; i < occupants; ++i)
      if (SEntity* occupant = services->GetOccupant(entity, i)) services->ClearAttackTarget(occupant);
  }
  services->Stop(entity);
  return false;
}

bool CmdPickupItem::ExecuteOnEntity(SEntity* entity) {
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  try {
    SEntity* item = m_Target.kind == Complexid::KIND_ENTITY ? m_Target.eid.Resolve() : nullptr;
    if (item == nullptr || item->DeadTime != 0) return false;
    ICommandServices* services = GetCommandServices();
    // A distance of exactly 2.0 still counts. Farther away the order just ends, as nothing here
    // walks the entity to the item.
    if (services->OutlineDistance(entity, item) > kPickupRange) return false;
    services->PickupItem(entity, item);
    if (g_pGameServer != nullptr) g_pGameServer->PostMessage(kMsgItemPickedUp, &entity->Id, &item->Id, 0, 0, nullptr);
  } catch (...) {
    // Marks the exception on the server, then passes it on to the caller.
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
  return false;
}

bool CmdPause::ExecuteOnEntity(SEntity* entity) {
  // Tested before the base check, so parameter 1 never reaches the base.
  if (m_cParam == 1) return false;
  if (CmdBase::ExecuteOnEntity(entity)) return false;
  return true;
}

// --- loading ----------------------------------------------------------------

namespace {
// Builds a command from its control alone, leaving the other fields at their defaults until the
// record is read. The caller receives the new object.
template <class T>
CmdBase* Make(CommandControl* control) {
  return new T(control);
}
}  // namespace

// Each code must be the one the class answers from GetType.
void RegisterMovementCommands() {
  RegisterCommandClass(eCmdMove, &Make<CmdMove>);
  RegisterCommandClass(eCmdPassiveMove, &Make<CmdPassiveMove>);
  RegisterCommandClass(eCmdPatrol, &Make<CmdPatrol>);
  RegisterCommandClass(eCmdFormation, &Make<CmdFormation>);
  RegisterCommandClass(eCmdHoldPosition, &Make<CmdHoldPosition>);
  RegisterCommandClass(eCmdStop, &Make<CmdStop>);
  RegisterCommandClass(eCmdPickupItem, &Make<CmdPickupItem>);
  RegisterCommandClass(eCmdPause, &Make<CmdPause>);
}
