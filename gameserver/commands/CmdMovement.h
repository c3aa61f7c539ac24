// The commands that move entities, keep them in place or hold their
// queues: move, passive move, patrol, formation, hold position, stop,
// pickup item and pause.
#pragma once

#include "gameserver/commands/CmdBase.h"

// Move kinds the movement commands give the Move controller.
inline constexpr BYTE kMoveKindDefault = 22;
inline constexpr BYTE kMoveKindPatrol = 14;
// Closest outline distance at which an item is picked up.
inline constexpr float kPickupRange = 2.0f;
// The game-server message of a picked-up item.
inline constexpr BYTE kMsgItemPickedUp = 42;

class CmdMove : public CmdBase {
 public:
  CmdMove(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
          const Complexid* target, BYTE param, DWORD flags, DWORD moveFlags, float minRange, float maxRange)
      : CmdBase(control, entities, player, playerUid, target, param, flags),
        m_dwMoveFlags(moveFlags),
        m_fMinRange(minRange),
        m_fMaxRange(maxRange) {}
  explicit CmdMove(CommandControl* control) : CmdBase(control) {}
  // The move with kind = the parameter (22 for 0), the move flags with
  // bit 0 and the two ranges; what the Move controller answers.
  bool ExecuteOnEntity(SEntity* entity) override;
  // The base record, the move flags, then the two ranges (so that a
  // continued game moves as the uninterrupted one).
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdMove; }
  DWORD GetSize() const override { return sizeof(CmdMove); }
  const char* GetClassName() const override { return "CmdMove"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_dwMoveFlags; }

  DWORD m_dwMoveFlags = 0;
  float m_fMinRange = 0.0f;
  float m_fMaxRange = 0.0f;
};

class CmdPassiveMove : public CmdBase {
 public:
  using CmdBase::CmdBase;
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdPassiveMove; }
  DWORD GetSize() const override { return sizeof(CmdPassiveMove); }
  const char* GetClassName() const override { return "CmdPassiveMove"; }
};

class CmdPatrol : public CmdBase {
 public:
  // Always AttackMove.
  CmdPatrol(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
            const Complexid* target, BYTE param, DWORD flags)
      : CmdBase(control, entities, player, playerUid, target, param, flags | kCmdFlagAttackMove) {}
  explicit CmdPatrol(CommandControl* control) : CmdBase(control) {}
  // Without Next: each entity also gets a patrol back to where it stands,
  // queued behind this one.
  bool ExecuteGroup() override;
  // Takes Next, then walks to the target within a quarter of the number
  // of listed entities.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdPatrol; }
  DWORD GetSize() const override { return sizeof(CmdPatrol); }
  const char* GetClassName() const override { return "CmdPatrol"; }
};

class CmdFormation : public CmdBase {
 public:
  CmdFormation(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
               const Complexid* target, BYTE param, DWORD flags, float dir)
      : CmdBase(control, entities, player, playerUid, target, param, flags), fDir(dir) {}
  explicit CmdFormation(CommandControl* control) : CmdBase(control) {}
  // Releases the formation and clears the entities' slots.
  ~CmdFormation() override;
  // Places the group; true (no dispatch) when there is nothing to place.
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  // A command read while objects are made builds its formation anew.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdFormation; }
  DWORD GetSize() const override { return sizeof(CmdFormation); }
  const char* GetClassName() const override { return "CmdFormation"; }
  ULONGLONG GetCrc() const override;
  void* GetFormation() const { return m_pFormation; }

  // Facing in degrees; outside the open range -180 .. 180 none.
  float fDir = 1000.0f;

 private:
  void ReleaseFormation();
  void* m_pFormation = nullptr;
};

class CmdHoldPosition : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // No base check: an entity that is not anchored stops and is anchored.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdHoldPosition; }
  DWORD GetSize() const override { return sizeof(CmdHoldPosition); }
  const char* GetClassName() const override { return "CmdHoldPosition"; }
};

class CmdStop : public CmdBase {
 public:
  using CmdBase::CmdBase;
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdStop; }
  DWORD GetSize() const override { return sizeof(CmdStop); }
  const char* GetClassName() const override { return "CmdStop"; }
};

class CmdPickupItem : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // Picks up the target item when it is within 2.0 of the entity.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdPickupItem; }
  DWORD GetSize() const override { return sizeof(CmdPickupItem); }
  const char* GetClassName() const override { return "CmdPickupItem"; }
};

class CmdPause : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // Parameter 1 ends at once; any other holds the queue.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdPause; }
  DWORD GetSize() const override { return sizeof(CmdPause); }
  const char* GetClassName() const override { return "CmdPause"; }
};

// Puts the loading constructors of these classes in the control's table.
void RegisterMovementCommands();
