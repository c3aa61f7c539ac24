// The per-entity command queue: the commands an entity carries out one
// after the other, the head being the one under way. Players' orders,
// the server's own (GSCommand), computer players' (AICommand) and scenario
// triggers' commands meet here, told apart by their flags.
#pragma once

#include <string>

#include "core/containers/XxxLinkChain.h"
#include "world/attributes/control/AttributeTarget.h"

class CmdBase;

class CommandChainItem : public CXxxLinkItem {
 public:
  explicit CommandChainItem(CmdBase* queued) : m_pCommand(queued) {}
  CmdBase* m_pCommand;
};

class CommandChainList : public CAttributePart {
 public:
  // Placement bit 1 (value 2) puts a command at the head.
  static constexpr DWORD kPlaceAtHead = 2;

  // Empty, action state 0, idle.
  CommandChainList(SEntity* entity, AttributeControl* controller, const void* shell);
  // Gives every command back.
  ~CommandChainList() override;

  // Queues a command (nothing when it is queued already) and wakes the
  // chain when it became the head or is the same as the head.
  void AddCommand(CmdBase* command, DWORD placement);
  // Starts and retires head commands until one is under way; a finished
  // pause ends the frame's loop.
  void Step() override;
  // Retires the head command (a patrol goes to the tail instead).
  void AdvanceCommand();
  void PopCommand();
  void ClearCommands();
  // ClearCommands, then state 0 and idle.
  void Stop();
  // The selective removals: they neither wake the chain nor tell the
  // Attack controller.
  void KeepGSAttacks();
  void KeepGSOrAIAttacks();
  void RemoveCommand(CmdBase* command);
  void KeepSameCommands(CmdBase* command);
  void RemoveGSCommands();

  DWORD CountOfType(BYTE type) const;
  DWORD CountGSCommands() const;
  DWORD GetCount() const { return static_cast<DWORD>(m_Chain.GetCount()); }
  CmdBase* GetHeadCommand() const;
  CmdBase* GetFirstPlayerCommand() const;
  CmdBase* FindCommandOfType(BYTE type) const;
  bool Holds(const CmdBase* command) const;

  // The part record, the serials of the queued commands head first, and 0.
  // Reading finds the commands by serial among the living ones (unknown
  // serials are skipped) and replaces the queue.
  void SerializePart(CWorldStream& stream) override;
  void Dump(std::string& text) const override;

  CXxxLinkChain m_Chain;
  LONG m_iBusyCount = 0;
  // While above 0 the entity takes no commands.
  LONG m_iLockCount = 0;
  // The second lock counter, raised and lowered in pairs by entity locks.
  LONG m_iSecondLockCount = 0;
  // One bit per command type, set while the type's count is above 0.
  DWORD m_dwBlockMask = 0;
  BYTE m_aBlockCounts[32] = {};

 private:
  void Wake();
  // Gives the item's command back and deletes the item.
  void RemoveItem(CommandChainItem* item);
  void ReportEmpty();
  // Removes every item for which drop answers true (no wake, no report).
  template <typename F>
  void RemoveWhere(F&& drop);
};
