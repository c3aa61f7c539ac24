// The component through which every unit command is queued and executed.
#pragma once

#include "gameserver/commands/CmdBase.h"
#include "gameserver/server/GameServerComponent.h"

class CommandContainer : public GameServerComponent {
 public:
  // The control is a thinker of the container and lives as long as it; its
  // command counter starts at 0.
  explicit CommandContainer(GameServer* server);
  // Runs the control: every command queued since the last frame executes.
  void Think() override;
  // The command list of the control.
  void Serialize(CXxxMemStream& stream) override;
  CommandControl* GetControl() const { return m_pControl; }

  // Accepts a newly built command. A player's or trigger's order whose map
  // target lies outside the playable area is destroyed at once and counts
  // in no checksum; otherwise its checksum plus the frame is added to the
  // sum of its origin. Answers false when the command was destroyed.
  bool Queue(CmdBase* command);

  // The three running sums: players' orders, computer players' orders and
  // the server's and triggers' own.
  ULONGLONG GetCrc() const { return m_u64PlayerCrc; }
  ULONGLONG GetAICrc() const { return m_u64AICrc; }
  ULONGLONG GetGSCrc() const { return m_u64GSCrc; }

 private:
  CommandControl* m_pControl;
  ULONGLONG m_u64PlayerCrc = 0;
  ULONGLONG m_u64AICrc = 0;
  ULONGLONG m_u64GSCrc = 0;
};
