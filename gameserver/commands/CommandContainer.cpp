/*
 * Takes in new commands, keeps the checksums of accepted orders by origin, and hands running and
 * saving to its control.
 */
#include "gameserver/commands/CommandContainer.h"

#include "core/thinkers/Thinker.h"
#include "core/objects/XxxMemStream.h"

CommandContainer::CommandContainer(GameServer* server)
    : GameServerComponent("CommandContainer", server), m_pControl(new CommandControl(this)) {}

void CommandContainer::Think() {
  if (m_pControl != nullptr) m_pControl->Run();
}

void CommandContainer::Serialize(CXxxMemStream& stream) {
  if (m_pControl != nullptr) m_pControl->Serialize(stream);
}

bool CommandContainer::Queue(CmdBase* command) {
  if (command == nullptr) return false;
  // After a false answer the caller must not touch the command, which may be deleted.
  if (!command->HasFlag(kCmdFlagGSCommand | kCmdFlagAICommand) && command->m_Target.kind == Complexid::KIND_MAPPOS &&
      !command->m_Target.mpPos.IsInPlayableArea(0)) {
    delete command;
    return false;
  }
  const ULONGLONG crc = command->GetCrc() + ULONGLONG(XxxGetGameServerFrame());
  // The AI flag is tested first and therefore wins over the others. A checksum of 500 queued in
  // frame 20 adds 520.
  if (command->HasFlag(kCmdFlagAICommand))
    m_u64AICrc += crc;
  else if (command->HasFlag(kCmdFlagGSCommand | kCmdFlagScenarioTrigger))
    m_u64GSCrc += crc;
  else
    m_u64PlayerCrc += crc;
  if (m_pControl != nullptr) m_pControl->CountQueued(command);
  return true;
}
