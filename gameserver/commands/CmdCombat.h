// The commands that attack, fire weapons and cast abilities, switch the
// automatic behaviours, set weapon and aggression modes and kill the own
// units.
#pragma once

#include "gameserver/commands/CmdBase.h"

// The caster type that chooses its weapon targets by its own rule and
// whose unused abilities are not reported.
inline constexpr DWORD kSpecialCasterTypeUniqueId = 65;
// The game-server message of an order that never took effect.
inline constexpr BYTE kMsgOrderFailed = 29;
// Death kinds of a self kill.
inline constexpr BYTE kDeathKindSelfKillSite = 4;
inline constexpr BYTE kDeathKindSelfKill = 8;

class CmdAttack : public CmdBase {
 public:
  CmdAttack(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
            const Complexid* target, BYTE param, DWORD flags, DWORD weaponId)
      : CmdBase(control, entities, player, playerUid, target, param, flags), m_dwWeaponId(weaponId) {}
  explicit CmdAttack(CommandControl* control) : CmdBase(control) {}
  // An order that never took effect is reported (message 29) and the
  // entities stop walking.
  ~CmdAttack() override;
  // The base execution, then the group's paths to a target entity.
  void Execute() override;
  // A single-caster weapon: the list becomes the one best caster.
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  // The base record, the weapon id and the group's planned paths.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdAttack; }
  DWORD GetSize() const override { return sizeof(CmdAttack); }
  const char* GetClassName() const override { return "CmdAttack"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_dwWeaponId; }
  // The base comparison and the same weapon.
  bool IsSameAs(const CmdBase* other) const override;

  DWORD m_dwWeaponId = 0;
};

class CmdActivateWeapon : public CmdBase {
 public:
  // Prev is added unless the flags carry Next.
  CmdActivateWeapon(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
                    const Complexid* target, BYTE param, DWORD flags, DWORD weaponId)
      : CmdBase(control, entities, player, playerUid, target, param,
                (flags & kCmdFlagNext) != 0 ? flags : flags | kCmdFlagPrev),
        m_dwWeaponId(weaponId) {}
  explicit CmdActivateWeapon(CommandControl* control) : CmdBase(control) {}
  ~CmdActivateWeapon() override;
  // The cooperative casts; true when one of them took the casters.
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdActivateWeapon; }
  DWORD GetSize() const override { return sizeof(CmdActivateWeapon); }
  const char* GetClassName() const override { return "CmdActivateWeapon"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_dwWeaponId; }

  DWORD m_dwWeaponId = 0;

 private:
  bool TryCooperativeCast(int row);
};

class CmdAutoCast : public CmdBase {
 public:
  // Always Prev.
  CmdAutoCast(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid, BYTE param,
              DWORD flags, DWORD weaponId, BYTE on)
      : CmdBase(control, entities, player, playerUid, nullptr, param, flags | kCmdFlagPrev),
        m_dwWeaponId(weaponId),
        m_bOn(on) {}
  explicit CmdAutoCast(CommandControl* control) : CmdBase(control) {}
  // No base check: parameter 0 switches the weapon's auto-cast, 1 the
  // entity's automatic repairing.
  bool ExecuteOnEntity(SEntity* entity) override;
  // The base record, then the weapon and the switch.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdSetAutoCast; }
  DWORD GetSize() const override { return sizeof(CmdAutoCast); }
  const char* GetClassName() const override { return "CmdAutoCast"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_dwWeaponId + m_bOn; }

  DWORD m_dwWeaponId = 0;
  BYTE m_bOn = 0;
};

class CmdAutoRepair : public CmdBase {
 public:
  // Always Prev.
  CmdAutoRepair(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid, BYTE param,
                DWORD flags, BYTE on)
      : CmdBase(control, entities, player, playerUid, nullptr, param, flags | kCmdFlagPrev), m_bOn(on) {}
  explicit CmdAutoRepair(CommandControl* control) : CmdBase(control) {}
  bool ExecuteGroup() override;
  // The base record, then the switch.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdSetAutoRepair; }
  DWORD GetSize() const override { return sizeof(CmdAutoRepair); }
  const char* GetClassName() const override { return "CmdAutoRepair"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_bOn; }

  BYTE m_bOn = 0;
};

class CmdSetAggresion : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // The level is the parameter byte.
  bool ExecuteGroup() override;
  BYTE GetType() const override { return eCdmSetAggression; }
  DWORD GetSize() const override { return sizeof(CmdSetAggresion); }
  const char* GetClassName() const override { return "CmdSetAggresion"; }
};

class CmdSetWeaponTargetingMode : public CmdBase {
 public:
  CmdSetWeaponTargetingMode(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
                            BYTE param, DWORD flags, BYTE mode, BYTE modeParam, BYTE weaponId)
      : CmdBase(control, entities, player, playerUid, nullptr, param, flags),
        m_cMode(mode),
        m_cModeParam(modeParam),
        m_cWeaponId(weaponId) {}
  explicit CmdSetWeaponTargetingMode(CommandControl* control) : CmdBase(control) {}
  bool ExecuteGroup() override;
  // The base record, the mode and the weapon, then the mode parameter.
  void SerializeRecord(CWorldStream& stream) override;
  void Dump(std::string& text) const override;
  BYTE GetType() const override { return eCmdSetWeaponTargetingMode; }
  DWORD GetSize() const override { return sizeof(CmdSetWeaponTargetingMode); }
  const char* GetClassName() const override { return "CmdSetWeaponTargetingMode"; }
  ULONGLONG GetCrc() const override { return CmdBase::GetCrc() + m_cModeParam + m_cMode + m_cWeaponId; }

  BYTE m_cMode = 0;
  BYTE m_cModeParam = 0;
  BYTE m_cWeaponId = 0;
};

class CmdSelfKill : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // Parameter 2: the unfinished buildings; 1: every entity; 0: the first.
  bool ExecuteGroup() override;
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdSelfKill; }
  DWORD GetSize() const override { return sizeof(CmdSelfKill); }
  const char* GetClassName() const override { return "CmdSelfKill"; }
};

void RegisterCombatCommands();
