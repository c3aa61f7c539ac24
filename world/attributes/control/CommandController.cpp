/*
 * Gives entities their command queues and passes requests on to them, finding the queue through
 * the entity's ED_COMMAND slot. Requests that change a queue do nothing for an entity without one,
 * while the questions whether it is blocked or busy answer yes. Locks and type blocks are counted
 * on the queue, so several holders can overlap. Going through an entity's targets keeps its
 * position in the controller, so one such pass can run at a time. Saving and loading share a block
 * order that lets the queues find their commands by serial and return to their old stepping order.
 */
#include "world/attributes/control/CommandController.h"

#include "core/system/Measure.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

// Set by MakeCurrent, not by the constructor; the destructor clears it only if it still points to
// the controller being destroyed.
ACommand* g_pACommand = nullptr;
// The command-type measures of the current Command controller.
CMeasure** g_ppCommandTypeMeasures = nullptr;

// While this is null the command page is not refreshed.
PFN_DEBUGSELECTEDENTITY g_pfnDebugSelectedEntity = nullptr;

namespace {

constexpr DWORD kCommandMeasureFlags = 16;
constexpr int kCommandPageLines = 45;
constexpr std::size_t kEntityDumpLimit = 100000;

// The command page: the Command controller's dump of the selected entity.
class CCommandTextInfo : public CDebugNode {
 public:
  CCommandTextInfo(ACommand* controller, CDebugNode* parentNode)
      : CDebugNode("CommandTextInfo", parentNode),
        m_pController(controller),
        m_Text("CommandTextInfo", this, false, kCommandPageLines) {}
  CDebugTextElement* GetText() { return &m_Text; }

  // The early returns come before Clear, so the page keeps its last text when the selection is
  // lost or the selected entity has no queue.
  void Update() override {
    if (!m_Text.IsVisible() || g_pfnDebugSelectedEntity == nullptr) return;
    const EntityId id = g_pfnDebugSelectedEntity();
    const SEntity* entity = id.GetRecord();
    if (entity == nullptr || m_pController->GetQueue(entity) == nullptr) return;
    m_Text.Clear();
    m_Text.Printf("\n\nEntity name: %s, id: %d", entity->strName.GetText() != nullptr ? entity->strName.GetText() : "",
                  static_cast<int>(entity->Id.wId));
    std::string dump;
    m_pController->DumpEntity(entity, dump);
    if (dump.size() > kEntityDumpLimit - 1) dump.resize(kEntityDumpLimit - 1);
    m_Text.Printf("\n Dump info: \n %s", dump.c_str());
  }

 private:
  ACommand* m_pController;
  CDebugTextElement m_Text;
};

}  // namespace

ACommand::ACommand(AttributeContainer* container) : AttributeControl("Command", container) {
  // Without a measure node no measures are made, which is why starting and stopping them tests for
  // null.
  if (measureNode != nullptr) {
    for (int type = 0; type < kCommandTypeCount; ++type)
      m_apTypeMeasures[type] =
          new CMeasure(GetCommandTypeName(static_cast<DWORD>(type)), measureNode, kCommandMeasureFlags);
  }
  if (g_pDebugControl != nullptr) {
    // Under the root: the containers make no pages of their own yet.
    CCommandTextInfo* page = new CCommandTextInfo(this, nullptr);
    m_pDebugPage = page;
    m_pDebugText = page->GetText();
  }
}

ACommand::~ACommand() {
  // The slots are emptied while the parts still exist, so no entity is left pointing to a deleted
  // queue. A slot that holds some other part is left alone.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_COMMAND] == part)
      part->m_pEntity->apData[ED_COMMAND] = nullptr;
  // The queues give their commands back before the measures go.
  DeleteAll();
  // The text element is a member of the page and goes with it, so its pointer is only reset.
  delete m_pDebugPage;
  m_pDebugPage = nullptr;
  m_pDebugText = nullptr;
  for (CMeasure*& measure : m_apTypeMeasures) {
    delete measure;
    measure = nullptr;
  }
  // The global points into this object's own array and must not outlive it. If another controller
  // has become current, its array stays in place.
  if (g_ppCommandTypeMeasures == m_apTypeMeasures) g_ppCommandTypeMeasures = nullptr;
  if (g_pACommand == this) g_pACommand = nullptr;
}

void ACommand::MakeCurrent() {
  g_pACommand = this;
  g_ppCommandTypeMeasures = m_apTypeMeasures;
}

// Queues do not step in frames 0 to 2; the first pass is in frame 3.
void ACommand::Think() {
  if (XxxGetGameServerFrame() < 3) return;
  AttributeControl::Think();
}

// A type outside the table is ignored. Each start needs a stop with the same type, so a queue's
// Step reads the type before it executes the command.
void ACommand::StartTypeMeasure(BYTE type) {
  if (type < kCommandTypeCount && m_apTypeMeasures[type] != nullptr) m_apTypeMeasures[type]->Start();
}

void ACommand::StopTypeMeasure(BYTE type) {
  if (type < kCommandTypeCount && m_apTypeMeasures[type] != nullptr) m_apTypeMeasures[type]->Stop(1);
}

void ACommand::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || entity->apData[ED_COMMAND] != nullptr) return;
  // The select shell is preferred and the attack shell is the fallback. A type with neither gets
  // no queue, and its entities therefore count as blocked and busy.
  const void* shell = type->SelectShell != nullptr ? static_cast<const void*>(type->SelectShell.get())
                                                   : static_cast<const void*>(type->AttackShell.get());
  if (shell == nullptr) return;
  entity->apData[ED_COMMAND] = new CommandChainList(entity, this, shell);
}

void ACommand::ReleaseEntityData(SEntity* entity) {
  CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr) return;
  // The slot is emptied first, so whatever the released commands set off no longer finds this
  // queue through the entity. Clearing before the delete also tells the Attack controller that the
  // commands ran out, which the queue's destructor does not do.
  entity->apData[ED_COMMAND] = nullptr;
  queue->ClearCommands();
  delete queue;
}

void* ACommand::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_COMMAND] : nullptr;
}

// A part that belongs to another controller is answered as null.
CAttributePart* ACommand::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void ACommand::QueueCommand(SEntity* entity, CmdBase* command, DWORD placement) {
  CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr) return;
  // The test runs before the command is added, so a queue exactly at the limit still takes one
  // more. The next command then finds it one over, drops all the old ones and stands alone.
  if (queue->GetCount() > kMaxQueuedCommands) queue->ClearCommands();
  queue->AddCommand(command, placement);
}

// Both entities then share one command object, which the second queue holds by its own reference.
// Attacks are not passed on.
void ACommand::CopyCurrentCommand(SEntity* entity, SEntity* source) {
  CmdBase* current = GetCurrentCommand(source);
  if (current != nullptr && current->GetType() != eCmdAttack) QueueCommand(entity, current, 0);
}

// This need not be the head: the server's own commands are skipped, so it can be an order still
// waiting behind them. A computer player's command without the server's flag does count.
CmdBase* ACommand::GetCurrentCommand(const SEntity* entity) const {
  const CommandChainList* queue = GetQueue(entity);
  return queue != nullptr ? queue->GetFirstPlayerCommand() : nullptr;
}

CmdBase* ACommand::GetHeadCommand(const SEntity* entity) const {
  const CommandChainList* queue = GetQueue(entity);
  return queue != nullptr ? queue->GetHeadCommand() : nullptr;
}

// Only the head is looked at; a command of this type further back stays. A finished patrol is
// moved to the tail rather than removed.
void ACommand::FinishIfType(SEntity* entity, BYTE type) {
  CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr) return;
  CmdBase* head = queue->GetHeadCommand();
  if (head != nullptr && head->GetType() == type) queue->AdvanceCommand();
}

// The three tests run one after the other on a changing head. From formation, patrol, move, the
// formation is removed, the patrol goes to the tail and the move is removed, leaving the patrol.
// From move, formation only the move goes, because the formation test has already passed.
void ACommand::FinishMoveCommands(SEntity* entity) {
  FinishIfType(entity, eCmdFormation);
  FinishIfType(entity, eCmdPatrol);
  FinishIfType(entity, eCmdMove);
}

void ACommand::FinishAttackCommands(SEntity* entity) {
  FinishIfType(entity, eCmdAttack);
  FinishIfType(entity, eCmdActivateWeapon);
}

void ACommand::FinishBuildCommands(SEntity* entity) {
  FinishIfType(entity, eCmdBuild);
  FinishIfType(entity, eCmdBuildWall2);
}

void ACommand::ClearCommands(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->ClearCommands();
}

// Unlike ClearCommands, which wakes the queue with each command it removes, this leaves the queue
// idle.
void ACommand::StopCommands(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->Stop();
}

void ACommand::KeepGSAttacks(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->KeepGSAttacks();
}

void ACommand::KeepGSOrAIAttacks(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->KeepGSOrAIAttacks();
}

void ACommand::RemoveGSCommands(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->RemoveGSCommands();
}

void ACommand::KeepSameCommands(SEntity* entity, CmdBase* command) {
  if (CommandChainList* queue = GetQueue(entity)) queue->KeepSameCommands(command);
}

// The commands stay as they are; with the action state back at 0 the queue wakes and its next step
// executes the head again.
void ACommand::Restart(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) queue->SetActionState(0);
}

// Locks are counted, so two locks need two calls of UnlockCommands before the entity takes
// commands again.
void ACommand::LockCommands(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) ++queue->m_iLockCount;
}

void ACommand::UnlockCommands(SEntity* entity) {
  if (CommandChainList* queue = GetQueue(entity)) --queue->m_iLockCount;
}

void ACommand::BlockType(SEntity* entity, BYTE type) {
  CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr || type >= 32) return;
  // The count is 8 bits: a count at its top stays there rather than wrap
  // to "not blocked".
  if (queue->m_aBlockCounts[type] < 0xFF) ++queue->m_aBlockCounts[type];
  queue->m_dwBlockMask |= 1u << type;
}

void ACommand::UnblockType(SEntity* entity, BYTE type) {
  CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr || type >= 32) return;
  if (queue->m_aBlockCounts[type] > 0) --queue->m_aBlockCounts[type];
  // The bit falls only with the last block: after two blocks of type 5 the first unblock leaves
  // the count at 1 and bit 0x20 set, and the second clears both.
  if (queue->m_aBlockCounts[type] == 0) queue->m_dwBlockMask &= ~(1u << type);
}

bool ACommand::IsCommandBlocked(const SEntity* entity, BYTE type) const {
  const CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr) return true;
  // Type 0 is never tested against the mask, so only a lock or a missing queue blocks it.
  if (type != 0 && type < 32 && (queue->m_dwBlockMask & (1u << type)) != 0) return true;
  return queue->m_iLockCount > 0;
}

bool ACommand::IsBusy(const SEntity* entity) const {
  if (entity == nullptr) return true;
  if (entity->PauseCount != 0) return true;
  // Held in place (pinned) by something that acts on it.
  if (g_pCAMove != nullptr && g_pCAMove->IsPinned(entity)) return true;
  const CommandChainList* queue = GetQueue(entity);
  return queue == nullptr || queue->m_iLockCount > 0;
}

DWORD ACommand::GetQueueLength(const SEntity* entity) const {
  const CommandChainList* queue = GetQueue(entity);
  return queue != nullptr ? queue->GetCount() : 0;
}

DWORD ACommand::CountOfType(const SEntity* entity, BYTE type) const {
  const CommandChainList* queue = GetQueue(entity);
  return queue != nullptr ? queue->CountOfType(type) : 0;
}

DWORD ACommand::CountGSCommands(const SEntity* entity) const {
  const CommandChainList* queue = GetQueue(entity);
  return queue != nullptr ? queue->CountGSCommands() : 0;
}

// Computer players' commands still count here. Without a queue all three terms are 0.
DWORD ACommand::CountOrderCommands(const SEntity* entity) const {
  return GetQueueLength(entity) - CountOfType(entity, eCmdActivateWeapon) - CountGSCommands(entity);
}

// Also true for an empty queue and for an entity without one, since both counts are then 0.
bool ACommand::HasOnlyGSCommands(const SEntity* entity) const {
  return GetQueueLength(entity) == CountGSCommands(entity);
}

bool ACommand::IsHeadPlayerCommand(const SEntity* entity) const {
  const CmdBase* head = GetHeadCommand(entity);
  return head != nullptr && !head->HasFlag(kCmdFlagGSCommand);
}

void ACommand::BeginTargets(const SEntity* entity) {
  m_pIteratedQueue = GetQueue(entity);
  // NextTarget raises the index before it looks, so -1 makes it begin at the head.
  m_iIterA = -1;
}

namespace {

// Walks from the head on every call and keeps no item between calls, so a removed item cannot be
// left behind in the iteration; the positions of later commands do shift, however.
CmdBase* CommandAt(const CommandChainList* queue, int index) {
  if (queue == nullptr || index < 0) return nullptr;
  CXxxLinkItem* at = queue->m_Chain.GetHead();
  for (int i = 0; at != nullptr && i < index; ++i) at = at->next;
  return at != nullptr ? static_cast<CommandChainItem*>(at)->m_pCommand : nullptr;
}

}  // namespace

const Complexid* ACommand::NextTarget(const SEntity* entity) {
  const CommandChainList* queue = GetQueue(entity);
  // Answers only for the queue that BeginTargets chose last; a pass begun for another entity ends
  // this one.
  if (queue == nullptr || queue != m_pIteratedQueue) return nullptr;
  for (;;) {
    CmdBase* command = CommandAt(queue, ++m_iIterA);
    if (command == nullptr) return nullptr;
    // The target is part of the command, so the pointer holds only as long as the command lives.
    if (!command->HasFlag(kCmdFlagGSCommand | kCmdFlagAICommand)) return &command->m_Target;
  }
}

// Speaks of the command whose target NextTarget gave last. Before the first call the index is -1
// and the answer is false.
bool ACommand::IsIteratedAttackLike(const SEntity* entity) const {
  const CommandChainList* queue = GetQueue(entity);
  if (queue == nullptr || queue != m_pIteratedQueue) return false;
  const CmdBase* command = CommandAt(queue, m_iIterA);
  if (command == nullptr) return false;
  const BYTE type = command->GetType();
  return type == eCmdAttack || type == eCmdFormation || type == eCmdGarrison || type == eCmdHarvest;
}

void ACommand::SerializeBlock(CWorldStream& stream, bool allEntities) {
  SCommandBlockOrder order;
  if (stream.IsWriting()) {
    order.TakeThinkers(*this);
  } else if (const CommandControl* commands = GetCommandControl()) {
    // The commands must already be loaded, since queues are saved as serials only. Serial 0 is
    // left out because it ends a queue's list in the stream.
    for (CThinker* at = commands->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
      if (auto* command = dynamic_cast<CmdBase*>(at); command != nullptr && command->m_dwSerial != 0)
        order.commandsBySerial.emplace(command->m_dwSerial, command);
  }
  {
    // Publishes the order to the queues while the block is handled: when writing they read their
    // rank from it, when reading they look up commands in it and enter their rank.
    const CBlockOrderScope<SCommandBlockOrder> scope(m_pBlockOrder, order);
    AttributeControl::SerializeBlock(stream, allEntities);
  }
  if (stream.IsWriting()) return;
  // Must wait until the whole block is read, because each queue enters its rank only as it is
  // loaded.
  OrderControlByRanks(*this, order.ranks);
}
