/*
 * Decides from the room's state whether a given asker may change a given key of a given slot, and
 * changes nothing itself. StagingMayChange first refuses a missing record, a slot outside the
 * room's range and a role that is not editable, then applies the key's own conditions. Those draw
 * on the game kind, the corrected game type, the slot's scenario definition and, where the type is
 * 2, on who leads the slot's team. StagingMayObserve answers separately for the observers' team.
 */
#include "net/StagingRules.h"

#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"

namespace {

// The slot kinds whose type a host may set in a game on the scenario's own
// settings: humans, and skirmish computers the scenario leaves free.
bool ScenarioTypeFree(const SPlayerSetup& setup) {
  return setup.dwType == kPlayerTypeHuman || setup.dwType == kPlayerTypeHumanOnly ||
         (setup.dwType == kPlayerTypeSkirmishAI && setup.iAIScript == kPlayerAIScriptNone);
}

// The nation, colour and handicap rule: the game type's part.
bool LeaderOrFree(const CStagingRoomMgr& mgr, const CPlayer& p, bool scenarioFree) {
  // Type 0 follows the scenario's flag, type 1 leaves the choice open, and type 2 gives it to the
  // team's leader alone; another type locks it.
  switch (XxxCorrectGameType(mgr.Settings().GetType())) {
    case 0:
      return scenarioFree;
    case 1:
      return true;
    case 2:
      return StagingTeamLeader(mgr, p.GetTeam()) == &p;
    default:
      return false;
  }
}

}  // namespace

CPlayer* StagingTeamLeader(const CStagingRoomMgr& mgr, long team) {
  // Both ends of the range count. If two records of a team carried the flag, the lower slot would
  // win, since the first hit returns.
  for (int s = mgr.m_iFirstSlot; s <= mgr.m_iLastSlot; ++s) {
    CPlayer* p = mgr.Player(s);
    if (p != nullptr && p->IsValid() && p->GetTeam() == team && p->HasFlag(kPlayerFlagTeamLeader)) return p;
  }
  return nullptr;
}

bool StagingIsComputer(const CPlayer* player) {
  return player != nullptr && player->HasFlag(kPlayerFlagExisting) &&
         (player->GetType() == kPlayerTypeSkirmishAI || player->GetType() == kPlayerTypeCampaignAI);
}

bool StagingOwnOrHosted(const CStagingRoomMgr& mgr, const SStagingRole& role, int slot) {
  // An asker without a slot has -1, so the second test keeps a slot of -1 from counting as his
  // own.
  if (slot == role.iSlot && role.iSlot >= 0) return true;
  return role.bHost && StagingIsComputer(mgr.Player(slot));
}

bool StagingMayObserve(const CStagingRoomMgr& mgr, int slot) {
  const CPlayer* p = mgr.Player(slot);
  if (p == nullptr || !p->HasFlag(kPlayerFlagExisting) ||
      (p->GetType() != kPlayerTypeHuman && p->GetType() != kPlayerTypeHumanOnly))
    return false;
  if (mgr.m_iGameKind == 2) return true;
  const int observers = mgr.Settings().GetObservers();
  const bool mustFill =
      XxxCorrectGameType(mgr.Settings().GetType()) == 0 && p->ScenarioDefinition().ucHumanPlayable != 0;
  return (observers == 2 || observers == 3) && !mustFill;
}

bool StagingMayChange(const CStagingRoomMgr& mgr, const SStagingRole& role, int slot, int key) {
  const CPlayer* p = mgr.Player(slot);
  if (p == nullptr || slot < mgr.m_iFirstSlot || slot > mgr.m_iLastSlot || !role.bEditable) return false;
  const int kind = mgr.m_iGameKind;
  const int type = XxxCorrectGameType(mgr.Settings().GetType());
  const SPlayerSetup& setup = p->ScenarioDefinition();
  const bool newGame = kind == 0;
  switch (key) {
    case RoomKeys::kType: {
      if (kind == 1 || !role.bHost || slot == role.iSlot) return false;
      if (kind == 2 || type == 1) return true;
      if (type == 2) {
        const CPlayer* leader = StagingTeamLeader(mgr, p->GetTeam());
        // A team without a leader passes, because null is no computer. Under a computer leader,
        // only the leader's own type can be changed.
        return !StagingIsComputer(leader) || leader == p;
      }
      if (type == 0)
        return (setup.ucHumanPlayable == 0 || p->HasFlag(kPlayerFlagExisting)) && ScenarioTypeFree(setup);
      return false;
    }
    case RoomKeys::kNation:
      return newGame && StagingOwnOrHosted(mgr, role, slot) && p->GetTeam() != kTeamObservers &&
             LeaderOrFree(mgr, *p, setup.iRace == -1);
    case RoomKeys::kColor:
      return newGame && StagingOwnOrHosted(mgr, role, slot) && p->GetTeam() != kTeamObservers &&
             LeaderOrFree(mgr, *p, setup.iColor == -1);
    case RoomKeys::kHandicap:
      return newGame && StagingOwnOrHosted(mgr, role, slot) && p->GetTeam() != kTeamObservers &&
             LeaderOrFree(mgr, *p, mgr.m_bScenarioHandicaps);
    case RoomKeys::kTeam: {
      if (!newGame || !StagingOwnOrHosted(mgr, role, slot) || !mgr.m_bTeamChange) return false;
      if (mgr.m_pRoom != nullptr && mgr.m_pRoom->IsCountdownRunning()) return false;
      if (type == 2) {
        const CPlayer* leader = StagingTeamLeader(mgr, p->GetTeam());
        // Under a computer leader the other records stay in the team and only the leader itself
        // may move. With a human leader or none, the change is allowed.
        if (StagingIsComputer(leader)) return leader == p;
      }
      return true;
    }
    default:
      return false;
  }
}
