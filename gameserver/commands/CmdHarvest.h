// The commands that send workers to resources, units into and out of
// garrison hosts, and set the rally points of buildings.
#pragma once

#include "gameserver/commands/CmdBase.h"

// The game-server message of a host that cannot take a unit.
inline constexpr BYTE kMsgCannotGarrison = 30;
// The move a worker makes towards a resource it cannot harvest.
inline constexpr BYTE kHarvestWalkParam = 12;
// The move towards a host that a unit of garrison class 1 makes.
inline constexpr BYTE kGarrisonWalkParam = 5;
inline constexpr DWORD kGarrisonWalkFlags = 73;

class CmdHarvest : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // Harvests the target (or the remembered resource), or walks to it.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdHarvest; }
  DWORD GetSize() const override { return sizeof(CmdHarvest); }
  const char* GetClassName() const override { return "CmdHarvest"; }
};

class CmdGarrison : public CmdBase {
 public:
  // The follow-up byte is 1 when every listed entity that exists has
  // garrison class 1.
  CmdGarrison(CommandControl* control, const CEntityRefArray* entities, BYTE player, DWORD playerUid,
              const Complexid* target, BYTE param, DWORD flags);
  explicit CmdGarrison(CommandControl* control) : CmdBase(control) {}
  // Enters the host, takes a shelterless target in, turns the order round
  // for an entity that cannot walk, or reports the refusal.
  bool ExecuteOnEntity(SEntity* entity) override;
  // The base record, then the entered, follow-up and paths-planned bytes
  // and the group's planned entry paths (a planned byte above 1 is refused
  // with 0x80048811).
  void SerializeRecord(CWorldStream& stream) override;
  BYTE GetType() const override { return eCmdGarrison; }
  DWORD GetSize() const override { return sizeof(CmdGarrison); }
  const char* GetClassName() const override { return "CmdGarrison"; }

  BYTE m_bEntered = 0;
  // Not 0 once the group's entry paths are planned.
  DWORD m_dwEntryPrepared = 0;
  BYTE m_bFollowUp = 0;

 private:
  // Message 30 unless the order is the server's own.
  void ReportRefusal(SEntity* entity) const;
};

class CmdUnGarrison : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // A host lets its occupants out towards the target; any other entity
  // leaves its host.
  bool ExecuteOnEntity(SEntity* entity) override;
  BYTE GetType() const override { return eCmdUnGarrison; }
  DWORD GetSize() const override { return sizeof(CmdUnGarrison); }
  const char* GetClassName() const override { return "CmdUnGarrison"; }
};

class CmdSetRally : public CmdBase {
 public:
  using CmdBase::CmdBase;
  // The target becomes each entity's rally point; with Next it is added
  // behind the others.
  bool ExecuteGroup() override;
  BYTE GetType() const override { return eCmdSetRally; }
  DWORD GetSize() const override { return sizeof(CmdSetRally); }
  const char* GetClassName() const override { return "CmdSetRally"; }
};

void RegisterHarvestCommands();
