// The unit commands: CmdBase is the base of every order given to a group of
// entities, and CommandControl the scheduler that owns the living commands
// and finds them by serial. Only what the entity command queues need is
// here so far: the fields, the reference count, the type names and the
// per-entity step that a command class overrides.
#pragma once

#include "core/Thinker.h"
#include "core/ThinkerControl.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
class CommandControl;

// Flag bits of CmdBase::m_dwFlags.
inline constexpr DWORD kCmdFlagAttackMove = 0x1;
inline constexpr DWORD kCmdFlagNext = 0x4;
inline constexpr DWORD kCmdFlagPrev = 0x8;
inline constexpr DWORD kCmdFlagSelfKillAll = 0x10;
inline constexpr DWORD kCmdFlagAICommand = 0x20;
inline constexpr DWORD kCmdFlagGSCommand = 0x40;
inline constexpr DWORD kCmdFlagScenarioTrigger = 0x80;
inline constexpr DWORD kCmdFlagIgnoreLock = 0x100;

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

// The enumerator name of a type (only its low byte counts); null for 28 to
// 255.
const char* GetCommandTypeName(DWORD type);

class CmdBase : public CThinker {
 public:
  // Registers the command with the control (active) and takes the control's
  // next serial; RiseFrame is the current server frame.
  CmdBase(CommandControl* control, BYTE player, const Complexid* target, BYTE param, DWORD flags);
  ~CmdBase() override = default;

  // The command's step for one entity: true while it is under way, false
  // when it is done (or cannot apply) and leaves the entity's queue.
  virtual bool ExecuteOnEntity(SEntity* entity);
  virtual BYTE GetType() const = 0;
  virtual const char* GetClassName() const = 0;
  // The same order: type, target and flags (Next aside) equal.
  virtual bool IsSameAs(const CmdBase* other) const;
  // Returns the new count; the command destroys itself when the last
  // reference goes. A count of 0 stays 0.
  virtual LONG Release(SEntity* entity);
  void AddRef(SEntity* entity) { ++m_iRefCount; }
  const char* GetTypeName() const { return GetCommandTypeName(GetType()); }
  bool HasFlag(DWORD flag) const { return (m_dwFlags & flag) != 0; }

  DWORD m_dwAiData[2] = {0, 0};
  BYTE m_cPlayer = 0;
  Complexid m_Target;
  DWORD m_dwFlags = 0;
  BYTE m_cParam = 0;
  DWORD PlayerUid = 0;
  DWORD RiseFrame = 0;
  DWORD m_dwSerial = 0;
  LONG m_iRefCount = 0;
  BYTE m_bActed = 0;
};

// The owner of the living commands. The command counter starts at 0 with
// the control, so the first command of a game has serial 1.
class CommandControl : public ThinkerControl {
 public:
  // The running game's control from here on (see GetCommandControl).
  explicit CommandControl(ThinkerControl* parent);
  ~CommandControl() override;
  void Think() override {}
  DWORD TakeSerial() { return ++m_dwCommandCounter; }
  DWORD GetCommandCounter() const { return m_dwCommandCounter; }
  // The living command with this serial, or null (0 finds nothing).
  CmdBase* FindBySerial(DWORD serial) const;

 private:
  DWORD m_dwCommandCounter = 0;
};

// The control of the running game, or null.
CommandControl* GetCommandControl();
