// The unit commands: CmdBase is the base of every order given to a group of
// entities, and CommandControl the scheduler that owns the living commands,
// runs each new one once in the next server frame, finds them by serial
// and saves them with the game.
#pragma once

#include <string>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "core/thinkers/ThinkerControl.h"
#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
class CMeasure;
class CommandControl;
class CWorldStream;
class CXxxMemStream;

// Flag bits of CmdBase::m_dwFlags.
inline constexpr DWORD kCmdFlagAttackMove = 0x1;
inline constexpr DWORD kCmdFlagNext = 0x4;
inline constexpr DWORD kCmdFlagPrev = 0x8;
inline constexpr DWORD kCmdFlagSelfKillAll = 0x10;
inline constexpr DWORD kCmdFlagAICommand = 0x20;
inline constexpr DWORD kCmdFlagGSCommand = 0x40;
inline constexpr DWORD kCmdFlagScenarioTrigger = 0x80;
inline constexpr DWORD kCmdFlagIgnoreLock = 0x100;
inline constexpr DWORD kCmdFlagBuildChain = 0x200;
inline constexpr DWORD kCmdFlagGarrison = 0x400;

// Command types.
enum ECommandType : BYTE {
  eCmdInvalid = 0,
  eCmdActivateWeapon = 1,
  eCmdAttack = 2,
  eCmdBuild = 3,
  eCmdBuildWall2 = 4,
  eCmdCancelProduction = 5,
  eCmdFormation = 6,
  eCmdMove = 7,
  eCmdGarrison = 8,
  eCmdHarvest = 9,
  eCmdHoldPosition = 10,
  eCmdProduce = 11,
  eCmdSelfKill = 12,
  eCdmSetAggression = 13,
  eCmdSetRally = 14,
  eCmdSetWeaponTargetingMode = 15,
  eCmdStop = 16,
  eCmdUnGarrison = 17,
  eCmdPatrol = 18,
  eCmdSetAutoCast = 19,
  eCmdSetAutoRepair = 20,
  eCmdWaitForBuildingSite = 21,
  eCmdSetRelation = 22,
  eCmdSetNation = 23,
  eCmdBaseRelation = 24,
  eCmdPassiveMove = 25,
  eCmdPickupItem = 26,
  eCmdPause = 27,
};
inline constexpr int kCommandTypeCount = 28;
// The end mark of a saved command list.
inline constexpr BYTE kCommandListEnd = 252;

// The enumerator name of a type (only its low byte counts); null for 28 to
// 255.
const char* GetCommandTypeName(DWORD type);

class CAttackPath;

class CmdBase : public CThinker {
 public:
  // Registers the command with the control (active), copies the entities
  // without the zeroed entries, takes the control's next serial; RiseFrame
  // is the current server frame. A null target leaves the target clear.
  CmdBase(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
          const Complexid* target, BYTE param, DWORD flags);
  // The same without entities and AI order.
  CmdBase(CommandControl* control, BYTE player, const Complexid* target, BYTE param, DWORD flags);
  // For loading: registered and serialled, every other field read after.
  explicit CmdBase(CommandControl* control);
  ~CmdBase() override;

  // The thinker part, then the command's record (below).
  void Serialize(CXxxMemStream& stream) override;
  // The base record: player, flags, parameter, PlayerUid, RiseFrame,
  // serial, acted byte, the entity ids (count first) and the target. A
  // saved count that the bytes left cannot hold throws 0x80048005.
  virtual void SerializeRecord(CWorldStream& stream);
  // The check-and-prepare step: true when the entity is refused (nothing
  // done), else PrepareEntity and false. Overrides answer true while their
  // action keeps running on the entity, false when it is done.
  virtual bool ExecuteOnEntity(SEntity* entity);
  // Filters the entities, then acts as a group or hands itself to their
  // queues. Called once, in the frame after the command was queued.
  virtual void Execute();
  // True when the command acted on its whole group and needs no queue.
  virtual bool ExecuteGroup() { return false; }
  virtual void Dump(std::string& text) const;
  virtual BYTE GetType() const = 0;
  virtual DWORD GetSize() const { return sizeof(CmdBase); }
  virtual const char* GetClassName() const = 0;
  virtual ULONGLONG GetCrc() const;
  // The same order: type, target (when valid), flags with Next ignored and
  // parameter equal; never a formation command.
  virtual bool IsSameAs(const CmdBase* other) const;
  virtual bool CanApplyTo(SEntity* entity) const;
  // Returns the new count; the command destroys itself when the last
  // reference goes. A count of 0 stays 0.
  virtual LONG Release(SEntity* entity);
  void AddRef(SEntity* entity) { ++m_iRefCount; }

  bool HasValidEntity() const;
  SEntity* FirstValidEntity() const;
  // The next live entity from the cursor, or null at the end.
  SEntity* NextValidEntity();
  void ResetCursor() { m_iCursor = 0; }
  // Drops the zeroed entries.
  void CompactEntities();
  const char* GetTypeName() const { return GetCommandTypeName(GetType()); }
  bool HasFlag(DWORD flag) const { return (m_dwFlags & flag) != 0; }
  // The checksum of the entity list.
  ULONGLONG EntitiesCrc() const;
  // The move path planned for the entity with the rest of the group, or
  // null.
  CAttackPath* FindEntityData(const SEntity* entity) const;
  // Keeps the move path planned for the entity; the command owns it from
  // here on (one kept for the entity before is freed).
  void KeepEntityData(const SEntity* entity, CAttackPath* path);
  // Frees every kept move path.
  void ReleaseEntityData();
  // The kept move paths in a record: their count, then per path its
  // entity's id and the route's record, in the order they were kept.
  // Reading refuses (0x80048811) more paths than the command has entities
  // or an entity named twice, and leaves the kept paths as they were; a
  // path whose entity the load did not make again is dropped.
  void SerializeEntityData(CWorldStream& stream);
  LONG GetEntityDataCount() const { return static_cast<LONG>(m_EntityData.size()); }
  // True while the control deletes its commands at the end of a game: the
  // commands' destruction then reports nothing and touches no entity.
  bool IsControlClosing() const;

  DWORD m_dwAiData[2] = {0, 0};
  CEntityRefArray m_Entities;
  BYTE m_cPlayer = 0;
  Complexid m_Target;
  DWORD m_dwFlags = 0;
  BYTE m_cParam = 0;
  DWORD PlayerUid = 0;
  DWORD RiseFrame = 0;
  DWORD m_dwSerial = 0;
  LONG m_iRefCount = 0;
  BYTE m_bActed = 0;
  int m_iCursor = 0;

 private:
  // The group's planned move paths, one per entity that has one; not part
  // of the command's record.
  struct SEntityPath {
    EntityId entity;
    CAttackPath* path;
  };
  std::vector<SEntityPath> m_EntityData;

 protected:
  // Zeroes refused and gone entities; an entity already running the same
  // command is restarted instead.
  void FilterEntities();
  // Ends what the entity (and a host's occupants) was doing before the
  // command acts on it.
  void PrepareEntity(SEntity* entity);
  void DispatchToEntities();
  void NotifyExecuted();
};

// Ends everything the entity does and empties its command queue.
void StopEntityActivities(SEntity* entity);

// The owner of the living commands. The command counter starts at 0 with
// the control, so the first command of a game has serial 1.
class CommandDebugPanel;

class CommandControl : public ThinkerControl {
 public:
  // The running game's control from here on (see GetCommandControl).
  explicit CommandControl(ThinkerControl* parent);
  ~CommandControl() override;
  // Runs every active command once (it goes idle first); a command that no
  // queue holds afterwards is destroyed.
  void Think() override;
  // Writing: the type byte and record of each command that does not carry
  // AICommand (the players', the scenario's and the server's own), oldest
  // first, then 252. Reading: commands up
  // to 252; the counter then stands at least at the highest serial read. A
  // type without a class throws 0x80048811; a failed read destroys the
  // commands it made and throws on.
  void Serialize(CXxxMemStream& stream) override;
  DWORD TakeSerial() { return ++m_dwCommandCounter; }
  DWORD GetCommandCounter() const { return m_dwCommandCounter; }
  // The living command with this serial, or null (0 finds nothing).
  CmdBase* FindBySerial(DWORD serial) const;
  // A command of the type made by its loading constructor, or null for a
  // type without a class.
  CmdBase* CreateCommand(BYTE type);
  // One more for the type's count when the command has a live entity.
  void CountQueued(const CmdBase* command);
  DWORD GetQueuedCount(BYTE type) const { return type < kCommandTypeCount ? m_adwQueued[type] : 0; }
  CMeasure* GetTimingNode(BYTE type) const { return type < kCommandTypeCount ? m_apTiming[type] : nullptr; }
  static const char* GetTypeMeasureName(DWORD type);
  // The thinker dump, the player checksum's low word and each command's
  // dump behind a line of dashes.
  void OutOfSyncDump(std::string& text, ULONGLONG playerCrc);
  bool IsClosing() const { return m_bClosing; }
  // The "CommandControlDebug" page of the debug centre (null without one).
  CommandDebugPanel* GetDebugPanel() const { return m_pDebugPanel; }

 private:
  bool m_bClosing = false;
  CommandDebugPanel* m_pDebugPanel = nullptr;
  DWORD m_dwCommandCounter = 0;
  DWORD m_adwQueued[kCommandTypeCount] = {};
  CMeasure* m_apTiming[kCommandTypeCount] = {};
};

// Makes a command of one type for loading.
using PFN_CREATECOMMAND = CmdBase* (*)(CommandControl* control);
// The classes of the other families register here; null removes.
void RegisterCommandClass(BYTE type, PFN_CREATECOMMAND create);

// The control of the running game, or null.
CommandControl* GetCommandControl();

// The formation measure nodes shared by every control.
extern CMeasure* g_pCmdFormSpecialExecute;
extern CMeasure* g_pCmdFormExecuteEntity;
