#include "world/attributes/control/CommandChain.h"

#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/commands/CmdBase.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

namespace {

CommandChainItem* ItemOf(CXxxLinkItem* item) { return static_cast<CommandChainItem*>(item); }

// The queue's place among the controller's thinkers; a queue saved on its
// own takes the places as a block would.
DWORD CommandQueueRank(const CommandChainList* queue) {
  auto* control = static_cast<ACommand*>(queue->GetAttributeControl());
  if (control == nullptr) return kAreaNoPlace;
  if (const SCommandBlockOrder* order = control->GetBlockOrder()) return order->PlaceOf(queue).rank;
  SThinkerPlaces own;
  own.TakeThinkers(*control);
  return own.PlaceOf(queue).rank;
}

}  // namespace

CommandChainList::CommandChainList(SEntity* entity, AttributeControl* controller, const void* shell)
    : CAttributePart(entity, controller, shell) {
  m_ucActionState = 0;
  SetIdle();
}

CommandChainList::~CommandChainList() {
  while (CXxxLinkItem* head = m_Chain.GetHead()) RemoveItem(ItemOf(head));
}

bool CommandChainList::Holds(const CmdBase* command) const {
  for (CXxxLinkItem* item = m_Chain.GetHead(); item != nullptr; item = item->next)
    if (ItemOf(item)->m_pCommand == command) return true;
  return false;
}

void CommandChainList::Wake() { SetActionState(0); }

void CommandChainList::RemoveItem(CommandChainItem* item) {
  CmdBase* command = item->m_pCommand;
  m_Chain.Unlink(item);
  delete item;
  if (command != nullptr) command->Release(m_pEntity);
}

void CommandChainList::ReportEmpty() {
  if (g_pCAAttack != nullptr) g_pCAAttack->OnCommandsEmpty(m_pEntity);
}

void CommandChainList::AddCommand(CmdBase* command, DWORD placement) {
  if (command == nullptr || Holds(command)) return;
  command->AddRef(m_pEntity);
  CommandChainItem* item = new CommandChainItem(command);
  const BYTE type = command->GetType();
  if ((placement & kPlaceAtHead) != 0) {
    m_Chain.AddHead(item);
  } else {
    CXxxLinkItem* harvest = nullptr;
    if (command->HasFlag(kCmdFlagNext)) {
      for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr && harvest == nullptr; at = at->next)
        if (ItemOf(at)->m_pCommand->GetType() == eCmdHarvest) harvest = at;
    }
    if (type == eCmdPatrol) {
      // Behind the most recently created queued command (of equal frames
      // the one nearer the head); the chain is not woken.
      CXxxLinkItem* latest = nullptr;
      for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next)
        if (latest == nullptr || ItemOf(at)->m_pCommand->RiseFrame > ItemOf(latest)->m_pCommand->RiseFrame) latest = at;
      if (latest != nullptr && ItemOf(latest)->m_pCommand != command) {
        m_Chain.InsertAfter(latest, item);
        return;
      }
    }
    if (harvest != nullptr)
      m_Chain.InsertBefore(harvest, item);
    else
      m_Chain.AddTail(item);
  }
  CmdBase* head = GetHeadCommand();
  if (head == command || command->IsSameAs(head)) Wake();
}

void CommandChainList::Step() {
  ACommand* controller = dynamic_cast<ACommand*>(GetAttributeControl());
  if (controller == nullptr) return;
  while (CXxxLinkItem* headItem = m_Chain.GetHead()) {
    CmdBase* command = ItemOf(headItem)->m_pCommand;
    const BYTE type = command->GetType();
    controller->StartTypeMeasure(type);
    // What the command sets off may stop the entity's commands (a spell
    // that ends its caster's attack): the command lives until it returns.
    // The hold is no entity's (the entity's own reference is the chain's).
    command->AddRef(nullptr);
    const bool underWay = command->ExecuteOnEntity(m_pEntity);
    controller->StopTypeMeasure(type);
    if (underWay) {
      command->Release(nullptr);
      break;
    }
    // The command may have changed the chain: only its own item goes.
    for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next) {
      if (ItemOf(at)->m_pCommand == command) {
        RemoveItem(ItemOf(at));
        break;
      }
    }
    command->Release(nullptr);
    if (m_Chain.GetCount() == 0) ReportEmpty();
    Wake();
    if (type == eCmdPause) return;
  }
  m_ucActionState = 0;
  SetIdle();
}

void CommandChainList::AdvanceCommand() {
  CXxxLinkItem* headItem = m_Chain.GetHead();
  if (headItem != nullptr && ItemOf(headItem)->m_pCommand->GetType() == eCmdPatrol) {
    m_Chain.Unlink(headItem);
    m_Chain.AddTail(headItem);
  } else if (headItem != nullptr) {
    RemoveItem(ItemOf(headItem));
    if (m_Chain.GetCount() == 0) ReportEmpty();
  }
  Wake();
}

void CommandChainList::PopCommand() {
  CXxxLinkItem* headItem = m_Chain.GetHead();
  if (headItem == nullptr) return;
  RemoveItem(ItemOf(headItem));
  if (m_Chain.GetCount() == 0) ReportEmpty();
  Wake();
}

void CommandChainList::ClearCommands() {
  while (m_Chain.GetHead() != nullptr) PopCommand();
}

void CommandChainList::Stop() {
  ClearCommands();
  m_ucActionState = 0;
  SetIdle();
}

template <typename F>
void CommandChainList::RemoveWhere(F&& drop) {
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr;) {
    CXxxLinkItem* following = at->next;
    if (drop(ItemOf(at)->m_pCommand)) RemoveItem(ItemOf(at));
    at = following;
  }
}

void CommandChainList::KeepGSAttacks() {
  RemoveWhere([](CmdBase* c) { return !(c->GetType() == eCmdAttack && c->HasFlag(kCmdFlagGSCommand)); });
}

void CommandChainList::KeepGSOrAIAttacks() {
  RemoveWhere(
      [](CmdBase* c) { return !(c->GetType() == eCmdAttack && c->HasFlag(kCmdFlagGSCommand | kCmdFlagAICommand)); });
}

void CommandChainList::RemoveCommand(CmdBase* command) {
  RemoveWhere([command](CmdBase* c) { return c == command; });
}

void CommandChainList::KeepSameCommands(CmdBase* command) {
  RemoveWhere([command](CmdBase* c) { return command == nullptr || !command->IsSameAs(c); });
}

void CommandChainList::RemoveGSCommands() {
  RemoveWhere([](CmdBase* c) { return c->HasFlag(kCmdFlagGSCommand); });
}

DWORD CommandChainList::CountOfType(BYTE type) const {
  DWORD count = 0;
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next)
    if (ItemOf(at)->m_pCommand->GetType() == type) ++count;
  return count;
}

DWORD CommandChainList::CountGSCommands() const {
  DWORD count = 0;
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next)
    if (ItemOf(at)->m_pCommand->HasFlag(kCmdFlagGSCommand)) ++count;
  return count;
}

CmdBase* CommandChainList::GetHeadCommand() const {
  CXxxLinkItem* head = m_Chain.GetHead();
  return head != nullptr ? ItemOf(head)->m_pCommand : nullptr;
}

CmdBase* CommandChainList::GetFirstPlayerCommand() const {
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next)
    if (!ItemOf(at)->m_pCommand->HasFlag(kCmdFlagGSCommand)) return ItemOf(at)->m_pCommand;
  return nullptr;
}

CmdBase* CommandChainList::FindCommandOfType(BYTE type) const {
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next)
    if (ItemOf(at)->m_pCommand->GetType() == type) return ItemOf(at)->m_pCommand;
  return nullptr;
}

void CommandChainList::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  if (stream.IsWriting()) {
    for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next) {
      DWORD serial = ItemOf(at)->m_pCommand->m_dwSerial;
      stream.SerializeU32(serial);
    }
    DWORD end = 0;
    stream.SerializeU32(end);
    DWORD rank = CommandQueueRank(this);
    stream.SerializeU32(rank);
    return;
  }
  // Every serial is read before the queue changes, so a short stream
  // leaves the queue as it was.
  std::vector<DWORD> serials;
  for (;;) {
    DWORD serial = 0;
    stream.SerializeU32(serial);
    if (serial == 0) break;
    // A queue longer than the limit is cleared before the next command
    // joins it: it never holds more than one over.
    if (serials.size() > kMaxQueuedCommands) throw CXxxException(XXX_E_BADFORMAT);
    serials.push_back(serial);
  }
  // The queue's place in the controller's chain (or its slot of the sleep
  // wheel): the order in which the queues step.
  DWORD rank = kAreaNoPlace;
  stream.SerializeU32(rank);
  CommandControl* commands = GetCommandControl();
  auto* control = static_cast<ACommand*>(GetAttributeControl());
  SCommandBlockOrder* order = control != nullptr ? control->GetBlockOrder() : nullptr;
  std::vector<CmdBase*> found;
  for (DWORD serial : serials) {
    CmdBase* command = nullptr;
    if (order != nullptr) {
      const auto it = order->commandsBySerial.find(serial);
      command = it != order->commandsBySerial.end() ? it->second : nullptr;
    } else if (commands != nullptr) {
      command = commands->FindBySerial(serial);
    }
    if (command == nullptr) continue;
    // Held while the old queue lets go, so that a command in both lives on.
    command->AddRef(m_pEntity);
    found.push_back(command);
  }
  // Queuing the commands again wakes the queue; a queue that was resting
  // while its head command runs (a harvest trip, a garrison, a formation
  // march, a patrol) rests again, or the loaded game would start that
  // command over (a formation's members would be sent off again).
  const BYTE savedState = GetState();
  const BYTE savedActionState = m_ucActionState;
  const DWORD savedActionFrame = m_dwActionFrame;
  // The queue comes back in its saved order: queuing the commands one by
  // one would place them again (a patrol behind the latest command, an
  // order for next before a harvest) and turn a queue those rules built
  // into another one.
  while (CXxxLinkItem* head = m_Chain.GetHead()) RemoveItem(ItemOf(head));
  for (CmdBase* command : found) {
    if (Holds(command)) continue;
    command->AddRef(m_pEntity);
    m_Chain.AddTail(new CommandChainItem(command));
  }
  if (m_Chain.GetCount() != 0) Wake();
  for (CmdBase* command : found) command->Release(m_pEntity);
  if (savedState == IDLE) SetIdle();
  m_ucActionState = savedActionState;
  m_dwActionFrame = savedActionFrame;
  if (order != nullptr) order->ranks[this] = rank;
}

void CommandChainList::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n    ActionState: ";
  text += "\n    CommandChainList:  NumOnCommand: ";
  text += std::to_string(m_Chain.GetCount());
  for (CXxxLinkItem* at = m_Chain.GetHead(); at != nullptr; at = at->next) {
    const CmdBase* command = ItemOf(at)->m_pCommand;
    text += "\n  uid: ";
    text += std::to_string(command->m_dwSerial);
    text += "   ";
    const char* typeName = command->GetTypeName();
    text += typeName != nullptr ? typeName : "";
    if (const SEntity* aimed = command->m_Target.GetEntity()) {
      text += "  target eid: ";
      text += std::to_string(aimed->Id.wId);
      text += ",";
      text += aimed->strName.GetText() != nullptr ? aimed->strName.GetText() : "";
    }
    text += " GSCommand ";
    text += command->HasFlag(kCmdFlagGSCommand) ? "1" : "0";
    text += " AICommand ";
    text += command->HasFlag(kCmdFlagAICommand) ? "1" : "0";
    text += " ScenarioTrigger: ";
    text += command->HasFlag(kCmdFlagScenarioTrigger) ? "1" : "0";
  }
}
