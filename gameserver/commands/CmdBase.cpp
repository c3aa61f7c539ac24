/*
 * Runs the orders given to groups of entities, from their making to their deletion. CommandControl
 * makes commands by type number, and its Think takes the active ones in turn: Execute drops the
 * entities that may not obey, offers the rest to the command as a group and, if that is declined,
 * puts the command into the entities' own queues through g_pACommand. A command that nothing
 * refers to afterwards is deleted at once; a queued one lives until its last reference is
 * released. Saved queues find their commands by serial, so serials must stay unique across a load.
 */
#include "gameserver/commands/CmdBase.h"

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "chess/ChessComponent.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/DebugCentre.h"
#include "core/system/Measure.h"
#include "gameserver/debug/DebugPanels.h"
#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldStream.h"

namespace {

// The place in this table is the command's type number, so the names must keep the order of the
// types.
constexpr const char* kCommandTypeNames[kCommandTypeCount] = {
    "eCmdInvalid",       "eCmdActivateWeapon",
    "eCmdAttack",        "eCmdBuild",
    "eCmdBuildWall2",    "eCmdCancelProduction",
    "eCmdFormation",     "eCmdMove",
    "eCmdGarrison",      "eCmdHarvest",
    "eCmdHoldPosition",  "eCmdProduce",
    "eCmdSelfKill",      "eCdmSetAggression",
    "eCmdSetRally",      "eCmdSetWeaponTargetingMode",
    "eCmdStop",          "eCmdUnGarrison",
    "eCmdPatrol",        "eCmdSetAutoCast",
    "eCmdSetAutoRepair", "eCmdWaitForBuildingSite",
    "eCmdSetRelation",   "eCmdSetNation",
    "eCmdBaseRelation",  "eCmdPassiveMove",
    "eCmdPickupItem",    "eCmdPause",
};

// The unique number of the map entity on whose map the chess board stands.
constexpr DWORD kChessMapUnique = 2;

// Null when the entity behind the reference no longer exists, so callers have to check.
SEntity* LiveAt(const CEntityRefArray& array, int i) { return NEntityRefs::ToId(array[i]).Resolve(); }

// An all-zero reference marks a place as dropped; CompactEntities later takes such places out.
void Zero(SXxxEntityRef& ref) { ref = SXxxEntityRef{0, 0, 0}; }

void AppendUnsigned(std::string& text, DWORD value) { text += std::to_string(value); }

}  // namespace

const char* GetCommandTypeName(DWORD type) {
  // Only the low byte counts: 0x103 gives entry 3, "eCmdBuild". A low byte beyond the table gives
  // null.
  const DWORD low = type & 0xFFu;
  return low < static_cast<DWORD>(kCommandTypeCount) ? kCommandTypeNames[low] : nullptr;
}

// The command keeps its own copy of the entity list, without the all-zero references. Both
// entities and target may be null, which leaves the list empty or the target at its default.
CmdBase::CmdBase(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
                 const Complexid* target, BYTE param, DWORD flags)
    : CThinker(control), m_cPlayer(player), m_dwFlags(flags), m_cParam(param), PlayerUid(playerUid) {
  m_Entities.SetGrowStep(32);
  // Room for the whole list at once: a step of 32 would copy a large
  // group's list anew every 32 units.
  if (entities != nullptr) m_Entities.Reserve(entities->GetCount());
  if (entities != nullptr)
    for (const SXxxEntityRef& ref : *entities)
      if (!(ref == SXxxEntityRef{0, 0, 0})) m_Entities.Add(ref);
  if (target != nullptr) m_Target = *target;
  // Without a control the serial is 0, which FindBySerial treats as no command.
  m_dwSerial = control != nullptr ? control->TakeSerial() : 0;
  RiseFrame = XxxGetGameServerFrame();
}

CmdBase::CmdBase(CommandControl* control, BYTE player, const Complexid* target, BYTE param, DWORD flags)
    : CmdBase(control, nullptr, player, 0, target, param, flags) {}

// Takes a serial but leaves player, target, flags and RiseFrame at their member defaults, unlike
// the constructor above, which stamps the current frame.
CmdBase::CmdBase(CommandControl* control) : CThinker(control) {
  m_Entities.SetGrowStep(32);
  m_dwSerial = control != nullptr ? control->TakeSerial() : 0;
}

CmdBase::~CmdBase() { ReleaseEntityData(); }

// The path found stays the command's property; callers must not delete it.
CAttackPath* CmdBase::FindEntityData(const SEntity* entity) const {
  if (entity == nullptr) return nullptr;
  for (const SEntityPath& kept : m_EntityData)
    if (kept.entity.SameEntity(entity->Id)) return kept.path;
  return nullptr;
}

// Takes ownership of path in every case: it is deleted when there is no entity to keep it for, and
// it replaces and frees an older path of the same entity.
void CmdBase::KeepEntityData(const SEntity* entity, CAttackPath* path) {
  if (entity == nullptr) {
    delete path;
    return;
  }
  for (SEntityPath& kept : m_EntityData)
    if (kept.entity.SameEntity(entity->Id)) {
      // Storing the same path again must not free it, or the entry would point to deleted memory.
      if (kept.path != path) delete kept.path;
      kept.path = path;
      return;
    }
  m_EntityData.push_back({entity->Id, path});
}

void CmdBase::ReleaseEntityData() {
  for (SEntityPath& kept : m_EntityData) delete kept.path;
  m_EntityData.clear();
}

// Writes a count and then an id and a path per entry. Reading builds a separate list first, so an
// exception on the way leaves the command's present paths as they were.
void CmdBase::SerializeEntityData(CWorldStream& stream) {
  if (stream.IsWriting()) {
    DWORD count = static_cast<DWORD>(m_EntityData.size());
    stream.SerializeU32(count);
    for (SEntityPath& kept : m_EntityData) {
      EntityId id = kept.entity;
      id.Serialize(stream);
      kept.path->Serialize(stream);
    }
    return;
  }
  DWORD count = 0;
  stream.SerializeU32(count);
  // Paths belong to the command's entities, so there cannot be more of them than entities.
  // m_Entities must therefore be loaded before this is called.
  if (count > static_cast<DWORD>(m_Entities.GetCount())) throw CXxxException(XXX_E_BADFORMAT);
  // Read whole before the command takes them.
  std::vector<std::pair<EntityId, std::unique_ptr<CAttackPath>>> read;
  CSavedIdSet named;
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    id.Serialize(stream);
    named.Add(id);
    auto path = std::make_unique<CAttackPath>(id.Resolve());
    path->Serialize(stream);
    read.emplace_back(id, std::move(path));
  }
  ReleaseEntityData();
  // A path is released to the command only when its entity still resolves; the others are freed
  // together with the list.
  for (auto& [id, path] : read)
    if (SEntity* entity = id.Resolve()) KeepEntityData(entity, path.release());
}

bool CmdBase::IsControlClosing() const {
  // The cast gives null for no control or one of another kind, and the answer is then false.
  const CommandControl* owner = dynamic_cast<const CommandControl*>(GetControl());
  return owner != nullptr && owner->IsClosing();
}

bool CmdBase::HasValidEntity() const { return FirstValidEntity() != nullptr; }

SEntity* CmdBase::FirstValidEntity() const {
  for (int i = 0; i < m_Entities.GetCount(); ++i)
    if (SEntity* entity = LiveAt(m_Entities, i)) return entity;
  return nullptr;
}

// Steps through the living entities by m_iCursor, which the caller sets to 0 first. The cursor
// moves on before the return, so the next call starts behind the entity just given.
SEntity* CmdBase::NextValidEntity() {
  while (m_iCursor < m_Entities.GetCount()) {
    SEntity* entity = LiveAt(m_Entities, m_iCursor++);
    if (entity != nullptr) return entity;
  }
  return nullptr;
}

void CmdBase::CompactEntities() {
  // Runs from the back because RemoveAt shifts the later entries down: going forwards, the second
  // of two neighbouring empty places would be passed over.
  for (int i = m_Entities.GetCount() - 1; i >= 0; --i)
    if (m_Entities[i] == SXxxEntityRef{0, 0, 0}) m_Entities.RemoveAt(i);
}

// The rules for whether an entity may take this command now. They are asked when the command is
// filtered and again in ExecuteOnEntity, since the entity may have changed while the command
// waited in its queue.
bool CmdBase::CanApplyTo(SEntity* entity) const {
  ICommandServices* services = GetCommandServices();
  const BYTE type = GetType();
  // A building still under construction can just be destroyed or given a rally point.
  if (type != eCmdSelfKill && type != eCmdSetRally && services->IsUnfinishedBuilding(entity)) return false;
  // Until the chess game has started, entities on the board's map take no orders.
  if (g_AXChess.IsActive() && g_AXChess.m_bStarted == 0 && entity->mpPos.eidMap.uqId == kChessMapUnique) return false;
  if (entity->PauseCount != 0 && type != eCmdPause) return false;
  // Asks for the general lock, as command 0; FilterEntities asks separately with the command's own
  // type, and kCmdFlagIgnoreLock does not lift that second check.
  if (!HasFlag(kCmdFlagGSCommand | kCmdFlagIgnoreLock) && g_pACommand != nullptr &&
      g_pACommand->IsCommandBlocked(entity, 0))
    return false;
  if (entity->DeadTime != 0) return false;
  // Decided before the last line, which would turn away garrisoned entities, the very ones that
  // leave by this command.
  if (type == eCmdUnGarrison) return services->GetGarrisonedFlag(entity) || services->IsGarrisonHost(entity);
  return !services->IsGarrisonedIn(entity) || type == eCmdAttack;
}

// Dropped entities are first set to zero and taken out together at the end, so the index stays
// right during the loop.
void CmdBase::FilterEntities() {
  for (int i = 0; i < m_Entities.GetCount(); ++i) {
    SEntity* entity = LiveAt(m_Entities, i);
    if (entity == nullptr) {
      Zero(m_Entities[i]);
      continue;
    }
    // Orders of one peer concern only that player's entities; the server's
    // own and the triggers' orders may move anyone.
    if (!HasFlag(kCmdFlagGSCommand | kCmdFlagScenarioTrigger) && entity->Owner != m_cPlayer) {
      Zero(m_Entities[i]);
      continue;
    }
    // Without g_pACommand nothing can say whether an order is allowed, so all but the server's own
    // orders and cancelled productions are dropped.
    if (!HasFlag(kCmdFlagGSCommand) && GetType() != eCmdCancelProduction &&
        (g_pACommand == nullptr || g_pACommand->IsCommandBlocked(entity, GetType()))) {
      Zero(m_Entities[i]);
      continue;
    }
    if (!CanApplyTo(entity)) {
      Zero(m_Entities[i]);
      continue;
    }
    // An entity already carrying out the same order is not given it twice: it leaves the list and
    // its current command is restarted, except for a weapon activation, which is left to run.
    // m_bActed records that the order had an effect even if the list ends up empty.
    if (g_pACommand != nullptr && IsSameAs(g_pACommand->GetCurrentCommand(entity))) {
      Zero(m_Entities[i]);
      m_bActed = 1;
      if (GetType() != eCmdActivateWeapon) g_pACommand->Restart(entity);
    }
  }
  CompactEntities();
}

void CmdBase::NotifyExecuted() { GetCommandServices()->NotifyCommandExecuted(this); }

// Filters first, then tries the group. If ExecuteGroup returns true the order is done and nothing
// is queued. Listeners are told in all three cases, even when no entity is left.
void CmdBase::Execute() {
  CommandControl* owner = dynamic_cast<CommandControl*>(GetControl());
  CMeasure* timing = owner != nullptr ? owner->GetTimingNode(GetType()) : nullptr;
  if (timing != nullptr) timing->Start();
  FilterEntities();
  if (m_Entities.GetCount() == 0) {
    NotifyExecuted();
  } else if (ExecuteGroup()) {
    NotifyExecuted();
  } else {
    // Told before the dispatch, so listeners hear of the command before it changes any queue.
    NotifyExecuted();
    DispatchToEntities();
  }
  if (timing != nullptr) timing->Stop(1);
}

// Makes room in an entity's queue according to the kind of order, then queues the command. A plain
// order replaces what was waiting; queued orders, attack moves and builds keep some of it.
void CmdBase::DispatchToEntities() {
  if (g_pACommand == nullptr) return;
  m_iCursor = 0;
  while (SEntity* entity = NextValidEntity()) {
    if (HasFlag(kCmdFlagNext | kCmdFlagPrev)) {
      // An order to be queued would otherwise wait behind the server's automatic commands, so a
      // queue holding nothing else is emptied first.
      if (g_pACommand->HasOnlyGSCommands(entity) && !HasFlag(kCmdFlagGSCommand)) g_pACommand->ClearCommands(entity);
    } else if (HasFlag(kCmdFlagAttackMove)) {
      if (HasFlag(kCmdFlagAICommand))
        g_pACommand->KeepGSAttacks(entity);
      else
        g_pACommand->KeepGSOrAIAttacks(entity);
    } else if (GetType() == eCmdBuild) {
      g_pACommand->KeepSameCommands(entity, this);
    } else {
      g_pACommand->ClearCommands(entity);
    }
    // kCmdFlagPrev puts the command before those already waiting; 0 is passed for the others.
    g_pACommand->QueueCommand(entity, this, HasFlag(kCmdFlagPrev) ? CommandChainList::kPlaceAtHead : 0);
  }
}

// Returns true when the entity cannot take the command, so nothing was touched, and false when it
// has been made ready.
bool CmdBase::ExecuteOnEntity(SEntity* entity) {
  if (!CanApplyTo(entity)) return true;
  PrepareEntity(entity);
  return false;
}

// Ends what an entity was doing as far as it conflicts with the new order, and does the same for
// those garrisoned in it. The type decides what may go on: an attack keeps its target, a movement
// order its current move and a build order its building.
void CmdBase::PrepareEntity(SEntity* entity) {
  ICommandServices* services = GetCommandServices();
  const BYTE type = GetType();
  // Occupants are prepared in turn; a host inside a host is walked as well.
  std::vector<SEntity*> pending{entity};
  while (!pending.empty()) {
    SEntity* at = pending.back();
    pending.pop_back();
    if (type != eCmdAttack && type != eCmdActivateWeapon && type != eCmdUnGarrison) services->ClearAttackTarget(at);
    if (type != eCmdFormation && type != eCmdMove && type != eCmdPatrol && type != eCmdAttack &&
        type != eCmdPassiveMove)
      services->StopCurrentMove(at);
    // An order from neither the server nor a computer player releases an anchored entity.
    if (!HasFlag(kCmdFlagGSCommand | kCmdFlagAICommand)) services->SetAnchored(at, false);
    services->StopHarvest(at);
    if (type != eCmdBuild) services->StopBuild(at);
    services->CancelGarrisonEntry(at);
    services->CancelHostGarrison(at);
    services->CancelItemTrigger(at);
    if (services->IsGarrisonHost(at)) {
      const int occupants = services->GetOccupantCount(at);
      // The last one pushed is taken first, so pushing from the back prepares occupants in their
      // own order: of three, 2, 1 and 0 go in and 0 comes out first. A host listed as its own
      // occupant is left out, or the walk would not end.
      for (int i = occupants - 1; i >= 0; --i)
        if (SEntity* occupant = services->GetOccupant(at, i); occupant != nullptr && occupant != at)
          pending.push_back(occupant);
    }
  }
}

// Stops everything whatever the next order may be, unlike PrepareEntity, and empties the command
// queue as well. Occupants are not walked.
void StopEntityActivities(SEntity* entity) {
  if (entity == nullptr) return;
  ICommandServices* services = GetCommandServices();
  services->StopHarvest(entity);
  services->ClearAttackTarget(entity);
  services->StopCurrentMove(entity);
  services->StopBuild(entity);
  services->CancelGarrisonEntry(entity);
  services->CancelHostGarrison(entity);
  services->CancelItemTrigger(entity);
  if (g_pACommand != nullptr) g_pACommand->ClearCommands(entity);
  services->Stop(entity);
}

// Tells whether a new order repeats the one in progress. A formation order does not count as a
// repeat. The target is compared when this command has a valid one; otherwise type, flags and
// parameter decide.
bool CmdBase::IsSameAs(const CmdBase* other) const {
  if (other == nullptr || other->GetType() == eCmdFormation || GetType() != other->GetType()) return false;
  if (m_Target.IsValid()) {
    const Complexid& a = m_Target;
    const Complexid& b = other->m_Target;
    if (a.kind != b.kind || !a.eid.SameEntity(b.eid) || !a.mpPos.eidMap.SameEntity(b.mpPos.eidMap) ||
        a.mpPos.sp.x != b.mpPos.sp.x || a.mpPos.sp.y != b.mpPos.sp.y)
      return false;
  }
  // kCmdFlagNext says how an order is queued, not what it asks for, so the same order with and
  // without it is equal.
  return (m_dwFlags & ~kCmdFlagNext) == (other->m_dwFlags & ~kCmdFlagNext) && m_cParam == other->m_cParam;
}

// The last release deletes the command, so a caller that gets 0 must not use it again. A command
// that was not referenced is left alone; Think deletes it.
LONG CmdBase::Release(SEntity*) {
  if (m_iRefCount == 0) return 0;
  const LONG left = --m_iRefCount;
  if (left == 0) delete this;
  return left;
}

ULONGLONG CmdBase::EntitiesCrc() const {
  ULONGLONG sum = 0;
  for (int i = 0; i < m_Entities.GetCount(); ++i) {
    sum += NEntityRefs::ToId(m_Entities[i]).GetSum();
    // The place goes into the sum so that order counts: uniques 7 and 9 add 0*7 + 1*9 = 9, and
    // swapped they add 7. The product is cut to 32 bits.
    sum += static_cast<DWORD>(static_cast<DWORD>(i) * m_Entities[i].dwUnique);
  }
  return sum;
}

// Leaves out the serial, PlayerUid and m_bActed, so commands that differ just in these have the
// same sum.
ULONGLONG CmdBase::GetCrc() const {
  return m_Target.GetSum() + EntitiesCrc() + ULONGLONG(m_cPlayer) + ULONGLONG(RiseFrame) + ULONGLONG(m_dwFlags) +
         ULONGLONG(m_cParam);
}

void CmdBase::Serialize(CXxxMemStream& stream) {
  CThinker::Serialize(stream);
  if (stream.IsSaving()) {
    // Saving goes through a buffer of its own, which is then copied into the stream whole.
    CWorldStream record(1);
    SerializeRecord(record);
    stream.Write(record.GetBuffer().data(), static_cast<DWORD>(record.GetBuffer().size()));
    return;
  }
  // Loading reads straight from the rest of the stream's memory. The stream knows nothing of that,
  // so it is moved on by the bytes used; otherwise the next command's type would be read from the
  // middle of this record.
  CWorldStream record(static_cast<int>(stream.GetMode()), stream.GetBase() + stream.GetPosition(),
                      stream.GetRemaining());
  SerializeRecord(record);
  stream.Skip(static_cast<DWORD>(record.GetPosition()));
}

// The same calls write and read the record, so their order is the saved format and must match on
// both sides.
void CmdBase::SerializeRecord(CWorldStream& stream) {
  stream.SerializeU8(m_cPlayer);
  stream.SerializeU32(m_dwFlags);
  stream.SerializeU8(m_cParam);
  stream.SerializeU32(PlayerUid);
  stream.SerializeU32(RiseFrame);
  stream.SerializeU32(m_dwSerial);
  stream.SerializeU8(m_bActed);
  if (!stream.IsWriting()) {
    // A command of a player slot the game has, made on or before the saved
    // frame; serial 0 names no command (it ends a queue's list of serials).
    if (m_cPlayer >= kPlayerSlotCount || m_dwSerial == 0) throw CXxxException(XXX_E_BADFORMAT);
    CheckSavedPastFrame(stream, RiseFrame);
  }
  NEntityRefs::Serialize(m_Entities, stream);
  m_Target.Serialize(stream);
}

void CmdBase::Dump(std::string& text) const {
  text += "Command dump:    type: ";
  text += GetClassName();
  text += " to player: ";
  text += std::to_string(m_cPlayer);
  text += " \n";
  NEntityRefs::DumpIdSet(m_Entities, text);
  m_Target.Dump(text);
  text += "\nFlags: ";
  const struct {
    const char* label;
    DWORD bit;
  } flags[] = {{"\n  AttackMove: ", kCmdFlagAttackMove}, {"\n  Next: ", kCmdFlagNext},
               {"\n  Prev: ", kCmdFlagPrev},             {"\n  SelfKillAll: ", kCmdFlagSelfKillAll},
               {"\n  AICommand: ", kCmdFlagAICommand},   {"\n  GSCommand: ", kCmdFlagGSCommand},
               {"\n  ScenarioTrigger: ", kCmdFlagScenarioTrigger}};
  for (const auto& flag : flags) {
    text += flag.label;
    text += HasFlag(flag.bit) ? "1" : "0";
  }
  text += " \n";
  text += " PlayerUid: ";
  AppendUnsigned(text, PlayerUid);
  text += " RiseFrame ";
  AppendUnsigned(text, RiseFrame);
  text += "  \n";
}

// ---------------------------------------------------------------------------

namespace {
CommandControl* g_pCommandControl = nullptr;
PFN_CREATECOMMAND g_apfnCreate[kCommandTypeCount] = {};
}  // namespace

CMeasure* g_pCmdFormSpecialExecute = nullptr;
CMeasure* g_pCmdFormExecuteEntity = nullptr;

// Ignores a type outside the table. A type without an entry cannot be made, and CreateCommand
// returns null for it.
void RegisterCommandClass(BYTE type, PFN_CREATECOMMAND create) {
  if (type < kCommandTypeCount) g_apfnCreate[type] = create;
}

CommandControl* GetCommandControl() { return g_pCommandControl; }

const char* CommandControl::GetTypeMeasureName(DWORD type) {
  static constexpr const char* kNames[] = {
      nullptr,
      "CsvCmd_ActivateWeapon",
      "CsvCmd_Attack",
      "CsvCmd_Build",
      "CsvCmd_BuildWall2",
      "CsvCmd_CancelProduction",
      "CsvCmd_Formation",
      "CsvCmd_Move",
      "CsvCmd_Garrison",
      "CsvCmd_Harvest",
      "CsvCmd_HoldPosition",
      "CsvCmd_Produce",
      "CsvCmd_SelfKill",
      "CsvCmd_SetAggression",
      "CsvCmd_SetRally",
      "CsvCmd_SetWeaponTargetingMode",
      "CsvCmd_Stop",
      "CsvCmd_UnGarrison",
      "CsvCmd_Patrol",
      "CsvCmd_SetAutoCast",
  };
  // The table covers types 1 to 19. Type 21 has a name of its own, while type 20 and those from 22
  // on share the fallback.
  if (type >= 1 && type <= 19) return kNames[type];
  if (type == 21) return "CsvCmd_WaitForBuildingSite";
  return "NoNameCommandID";
}

CommandControl::CommandControl(ThinkerControl* parent) : ThinkerControl("CommandControl", parent, nullptr) {
  g_pCommandControl = this;
  // The classes must be registered before any command is made by type, which a load does through
  // CreateCommand.
  RegisterMovementCommands();
  RegisterBuildCommands();
  RegisterCombatCommands();
  RegisterHarvestCommands();
  // Without a measure node no timers are made, and Execute then runs untimed.
  if (measureNode != nullptr) {
    for (int type = 1; type < kCommandTypeCount; ++type)
      m_apTiming[type] = new CMeasure(GetTypeMeasureName(static_cast<DWORD>(type)), measureNode, 0);
    if (g_pCmdFormSpecialExecute == nullptr)
      g_pCmdFormSpecialExecute = new CMeasure("CmdFormSpecialExecute", measureNode, 0);
    if (g_pCmdFormExecuteEntity == nullptr)
      g_pCmdFormExecuteEntity = new CMeasure("CmdFormExecuteEntity", measureNode, 0);
  }
  if (g_pDebugControl != nullptr) m_pDebugPanel = new CommandDebugPanel("CommandControlDebug", nullptr, this);
}

CommandControl::~CommandControl() {
  // Set before anything is deleted, so that commands asking IsControlClosing while they go are
  // told so.
  m_bClosing = true;
  delete m_pDebugPanel;
  m_pDebugPanel = nullptr;
  delete g_pCmdFormSpecialExecute;
  g_pCmdFormSpecialExecute = nullptr;
  delete g_pCmdFormExecuteEntity;
  g_pCmdFormExecuteEntity = nullptr;
  for (CMeasure*& node : m_apTiming) {
    delete node;
    node = nullptr;
  }
  // The commands go before the control's pointer does.
  DeleteAll();
  if (g_pCommandControl == this) g_pCommandControl = nullptr;
}

CmdBase* CommandControl::FindBySerial(DWORD serial) const {
  if (serial == 0) return nullptr;
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
    CmdBase* command = dynamic_cast<CmdBase*>(thinker);
    if (command != nullptr && command->m_dwSerial == serial) return command;
  }
  return nullptr;
}

// Null for a type out of range or without a class; a load takes that as a damaged save.
CmdBase* CommandControl::CreateCommand(BYTE type) {
  if (type >= kCommandTypeCount || g_apfnCreate[type] == nullptr) return nullptr;
  return g_apfnCreate[type](this);
}

void CommandControl::CountQueued(const CmdBase* command) {
  if (command != nullptr && command->HasValidEntity() && command->GetType() < kCommandTypeCount)
    ++m_adwQueued[command->GetType()];
}

void CommandControl::Think() {
  CXxxLinkItem* item = ActiveChain.GetHead();
  while (item != nullptr) {
    // Fetched first because the command may leave the active chain or be deleted before the loop
    // moves on.
    CXxxLinkItem* following = item->next;
    CmdBase* command = dynamic_cast<CmdBase*>(static_cast<CThinker*>(item));
    if (command != nullptr) {
      // Made idle before it runs, so it does not run again in the next frame unless something
      // activates it anew.
      command->SetIdle();
      if (SEntity* first = command->FirstValidEntity()) {
        // The first living entity's container is made current before Execute, and for the whole
        // group.
        if (first->pContainer != nullptr) static_cast<AttributeContainer*>(first->pContainer)->MakeCurrent();
        command->Execute();
      }
      // No queue took the command, or it had no living entity to run for, so nothing else would
      // delete it.
      if (command->m_iRefCount == 0) delete command;
    }
    item = following;
  }
}

namespace {

// The commands a saved game carries: the players' and the scenario's, and
// the server's own. Every living command of the server either runs in the
// next frame or waits in an entity's queue (a passive move, the automatic
// attack with the pause and the walk back before it, a worker's move back
// or wait for its site), and the continued game needs each of them: a
// unit asked to make room only gets a passive move while its head command
// is not one already, and the automatic targeting looks only while the
// head command is a move. The computer players' orders are kept too: the
// computer players follow scripts that give each order once, and nothing
// gives a loaded game's units their orders again.
bool CmdControlKeepsOnSave(const CmdBase&) { return true; }

}  // namespace

void CommandControl::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // Oldest first: the load makes them in that order, so the list and the
    // order in which waiting commands run come back as they were.
    std::vector<CmdBase*> saved;
    for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
      CmdBase* command = dynamic_cast<CmdBase*>(thinker);
      if (command != nullptr && CmdControlKeepsOnSave(*command)) saved.push_back(command);
    }
    for (auto at = saved.rbegin(); at != saved.rend(); ++at) {
      BYTE type = (*at)->GetType();
      // The type stands before the record because a load must know which class to make before it
      // can read on; kCommandListEnd takes the place of a type after the last one.
      stream.Write(&type, 1);
      (*at)->Serialize(stream);
    }
    const BYTE end = kCommandListEnd;
    stream.Write(&end, 1);
    return;
  }
  std::vector<CmdBase*> made;
  // The queues find their commands by serial: one serial names one command.
  std::unordered_set<DWORD> serials;
  try {
    for (;;) {
      BYTE type = 0;
      stream.Read(&type, 1);
      if (type == kCommandListEnd) break;
      CmdBase* command = CreateCommand(type);
      if (command == nullptr) throw CXxxException(XXX_E_BADFORMAT);
      // Noted before its record is read, so a command whose reading throws is deleted with the
      // others.
      made.push_back(command);
      // Reading replaces the serial the new command took when it was made with the saved one.
      command->Serialize(stream);
      if (!serials.insert(command->m_dwSerial).second) throw CXxxException(XXX_E_BADFORMAT);
      CountQueued(command);
    }
  } catch (...) {
    // A failed load leaves none of its commands behind in the control.
    for (CmdBase* command : made) delete command;
    throw;
  }
  // New commands must not take the serial of a loaded one: the queues find
  // their commands by serial.
  for (const CmdBase* command : made)
    if (command->m_dwSerial > m_dwCommandCounter) m_dwCommandCounter = command->m_dwSerial;
}

void CommandControl::OutOfSyncDump(std::string& text, ULONGLONG playerCrc) {
  CXxxString own;
  Dump(own);
  if (own.GetText() != nullptr) text += own.GetText();
  text += "\n CommandContainer CRC: ";
  // Prints the low 32 bits of the sum: 0x100000005 appears as 5.
  AppendUnsigned(text, static_cast<DWORD>(playerCrc));
  text += "\n";
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
    const CmdBase* command = dynamic_cast<const CmdBase*>(thinker);
    if (command == nullptr) continue;
    text += std::string(60, '-');
    text += "\n";
    command->Dump(text);
  }
}
