// The component through which every unit command is queued and executed.
#pragma once

#include "gameserver/commands/CmdBase.h"
#include "gameserver/server/GameServerComponent.h"

struct SEntityType;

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

  // The issue functions: the entry through which peers, spells, triggers,
  // the chess engine and the units' own behaviours give orders. Each takes
  // the entities (by value), the player and, for most, the parameter byte
  // and the flags; it keeps only the player's own entities (unless the
  // order is the server's or a trigger's), does nothing without a live
  // one, checks and trims the set for its type and queues one command.
  void IssueActivateWeapon(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, DWORD weaponId);
  void IssueAttack(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& target,
                   DWORD weaponId);
  void IssueAutoCast(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, DWORD weaponId, BYTE on);
  void IssueAutoRepair(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, BYTE on);
  void IssueBuild(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& site,
                  WORD entityType, LONG randomObj);
  void IssueBuildAt(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& firstSite,
                    WORD firstType, const Complexid& secondSite, WORD secondType);
  void IssueBuildWall(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const MapPos& start,
                      WORD entityType, float length, float dir, float ydiff);
  void IssueCancelProduction(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, BYTE index);
  void IssueFormation(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& target);
  void IssueGarrison(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& host);
  void IssueHarvest(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& resource);
  void IssueHoldPosition(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags);
  void IssueMove(CEntityRefArray entities, BYTE player, const Complexid& target, BYTE param, DWORD flags,
                 DWORD moveFlags, float minRange, float maxRange);
  void IssuePassiveMove(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags);
  void IssuePatrol(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& point);
  void IssuePause(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags);
  void IssuePickupItem(CEntityRefArray entities, BYTE player, const Complexid& item, BYTE param, DWORD flags);
  void IssueProduce(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const SEntityType* type);
  void IssueSelfKill(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags);
  // The game peer's form: parameter 2 when unfinished is set, else 1 when
  // all is set, else 0; no flags.
  void IssueSelfKill(CEntityRefArray entities, BYTE player, BYTE all, BYTE unfinished);
  void IssueSetAggression(CEntityRefArray entities, BYTE player, BYTE level, DWORD flags);
  void IssueSetRally(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& point);
  void IssueSetWeaponTargetingMode(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, BYTE mode,
                                   BYTE weaponId);
  void IssueStop(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags);
  void IssueUnGarrison(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& target);
  void IssueWaitForBuildingSite(CEntityRefArray entities, BYTE player, BYTE param, DWORD flags, const Complexid& site);

  // An entity as a target.
  static Complexid TargetOf(const SEntity* entity);
  // A list of the one entity, for an order given to it alone.
  static CEntityRefArray Alone(const SEntity* entity);

  // The three running sums: players' orders, computer players' orders and
  // the server's and triggers' own.
  ULONGLONG GetCrc() const { return m_u64PlayerCrc; }
  ULONGLONG GetAICrc() const { return m_u64AICrc; }
  ULONGLONG GetGSCrc() const { return m_u64GSCrc; }

 private:
  // Compacts the set and, unless the flags carry GSCommand or
  // ScenarioTrigger, drops the entities the player does not own; false
  // when no live entity is left.
  static bool TrimIssueSet(CEntityRefArray& entities, BYTE player, DWORD flags);

  CommandControl* m_pControl;
  ULONGLONG m_u64PlayerCrc = 0;
  ULONGLONG m_u64AICrc = 0;
  ULONGLONG m_u64GSCrc = 0;
};

// The running game's command container, or null.
CommandContainer* GetRunningCommandContainer();
