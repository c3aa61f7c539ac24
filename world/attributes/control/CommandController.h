// The Command controller: gives every entity that takes orders its command
// queue, steps the queues, and is the door through which commands, targets
// and the other controllers queue, finish, count, lock and block an
// entity's commands. Every operation accepts an entity without a queue.
#pragma once

#include <unordered_map>

#include "files/DebugCentre.h"
#include "gameserver/commands/CmdBase.h"
#include "world/areas/AreaLoadOrder.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/CommandChain.h"

class CMeasure;
class CDebugTextElement;

// The entity the debug pages show: the in-game selection's current one,
// installed by the selection; none without it.
using PFN_DEBUGSELECTEDENTITY = EntityId (*)();
extern PFN_DEBUGSELECTEDENTITY g_pfnDebugSelectedEntity;

// Queues longer than this are cleared before the next command joins.
inline constexpr DWORD kMaxQueuedCommands = 300;

// The stepping order of a block of command queues. Writing: the places of
// the controller's thinkers. Reading: the rank each queue read, applied
// once the block is read.
struct SCommandBlockOrder : SThinkerPlaces {
  std::unordered_map<const CXxxLinkItem*, DWORD> ranks;
  // Reading: the game's commands by serial (the queues name their commands
  // by serial), made once for the block.
  std::unordered_map<DWORD, CmdBase*> commandsBySerial;
};

class ACommand : public AttributeControl {
 public:
  explicit ACommand(AttributeContainer* container);
  ~ACommand() override;

  // Nothing before server frame 3; then every awake queue's step.
  void Think() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // A queue for types with a SelectShell or an AttackShell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE) const override { return "ACommand::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  CommandChainList* GetQueue(const SEntity* entity) const { return static_cast<CommandChainList*>(GetPart(entity)); }
  // The block; read whole, the queues step in their saved order (a load
  // wakes them in the order of the entities).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override;
  // The block's order while it is read or written (null otherwise).
  SCommandBlockOrder* GetBlockOrder() const { return m_pBlockOrder; }

  void QueueCommand(SEntity* entity, CmdBase* command, DWORD placement);
  void CopyCurrentCommand(SEntity* entity, SEntity* source);
  CmdBase* GetCurrentCommand(const SEntity* entity) const;
  CmdBase* GetHeadCommand(const SEntity* entity) const;
  void FinishIfType(SEntity* entity, BYTE type);
  void FinishMoveCommands(SEntity* entity);
  void FinishAttackCommands(SEntity* entity);
  void FinishBuildCommands(SEntity* entity);
  void FinishGarrison(SEntity* entity) { FinishIfType(entity, eCmdGarrison); }
  void FinishUnGarrison(SEntity* entity) { FinishIfType(entity, eCmdUnGarrison); }
  void FinishHarvest(SEntity* entity) { FinishIfType(entity, eCmdHarvest); }
  void FinishWaitForSite(SEntity* entity) { FinishIfType(entity, eCmdWaitForBuildingSite); }
  void FinishPassiveMove(SEntity* entity) { FinishIfType(entity, eCmdPassiveMove); }
  void FinishPause(SEntity* entity) { FinishIfType(entity, eCmdPause); }
  void ClearCommands(SEntity* entity);
  void StopCommands(SEntity* entity);
  void KeepGSAttacks(SEntity* entity);
  void KeepGSOrAIAttacks(SEntity* entity);
  void RemoveGSCommands(SEntity* entity);
  void KeepSameCommands(SEntity* entity, CmdBase* command);
  void Restart(SEntity* entity);
  void LockCommands(SEntity* entity);
  void UnlockCommands(SEntity* entity);
  void BlockType(SEntity* entity, BYTE type);
  void UnblockType(SEntity* entity, BYTE type);
  bool IsCommandBlocked(const SEntity* entity, BYTE type) const;
  bool IsBusy(const SEntity* entity) const;
  DWORD GetQueueLength(const SEntity* entity) const;
  DWORD CountOfType(const SEntity* entity, BYTE type) const;
  DWORD CountGSCommands(const SEntity* entity) const;
  DWORD CountOrderCommands(const SEntity* entity) const;
  bool HasOnlyGSCommands(const SEntity* entity) const;
  bool IsHeadPlayerCommand(const SEntity* entity) const;
  // Whether the entity refuses orders: its garrison order keeps it (on its
  // way in or out, or inside), its move data is pinned, it has no command
  // data, or its commands are locked. True for a null entity.
  static bool RefusesOrders(const SEntity* entity);
  // Iterator A over the entity's queue: the targets of the commands that
  // carry neither GSCommand nor AICommand.
  void BeginTargets(const SEntity* entity);
  const Complexid* NextTarget(const SEntity* entity);
  bool IsIteratedAttackLike(const SEntity* entity) const;

  void StartTypeMeasure(BYTE type);
  void StopTypeMeasure(BYTE type);
  // The command page "CommandTextInfo" (made while the debug centre
  // exists) and its text element of 45 lines.
  CDebugNode* GetDebugPage() const { return m_pDebugPage; }
  CDebugTextElement* GetDebugText() const { return m_pDebugText; }

 private:
  CMeasure* m_apTypeMeasures[kCommandTypeCount] = {};
  CDebugNode* m_pDebugPage = nullptr;
  CDebugTextElement* m_pDebugText = nullptr;
  // Iterator A: the queue and the position of the item it stands on (-1
  // before the first).
  const CommandChainList* m_pIteratedQueue = nullptr;
  int m_iIterA = -1;
  SCommandBlockOrder* m_pBlockOrder = nullptr;
};
extern ACommand* g_pACommand;
