// The player list of a starting game: from the set-up state of a new game
// or from the stored "Players" entry of a saved game or replay.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ai/AIComponent.h"
#include "core/errors/ResultCodes.h"
#include "files/TextTable.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerGameStart.h"
#include "world/scenario/PlayerSetup.h"

bool CPlayer::s_abRacesInPlay[kPlayerRaceCount] = {};

namespace {

std::string ListText(const char* key) {
  if (g_PlayerSession.pTexts == nullptr) return key;
  return g_PlayerSession.pTexts->Lookup(key, key);
}

bool IsZeroGuid(const GUID& guid) {
  const GUID zero{};
  return std::memcmp(&guid, &zero, sizeof(GUID)) == 0;
}

// The local human's name: the current profile's, or the record's default
// name ("Player.<id + 1>.Name") for a profile without one (the default
// profile has none, and an empty name would show nowhere).
std::string LocalHumanName(const CPlayer& player) {
  const char* profile = g_PlayerSession.pszProfileName != nullptr ? g_PlayerSession.pszProfileName : "";
  for (const char* c = profile; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) > ' ') return profile;
  }
  return ListText(("Player." + std::to_string(player.GetId() + 1) + ".Name").c_str());
}

bool IsHumanSlot(DWORD type) { return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly; }

bool IsUndefeatedPlayer(const CPlayer& p) {
  return p.HasFlag(kPlayerFlagExisting) && !p.IsExistingObserver() && !p.HasFlag(kPlayerFlagDefeated);
}

}  // namespace

DWORD CPlayer::BuildPlayerList(IPropertyArchive* ar, const bool (&locationExists)[kPlayerStartClasses]) {
  const SPlayerSessionView& session = g_PlayerSession;
  DWORD result = XXX_OK;
  if (ar == nullptr) {
    // 1-3: the local human, its identity, the team leaders.
    if (GetLocalPlayerId() == kPlayerNone) SetLocalPlayer(0);
    CPlayer& first = s_aTable[0];
    if (!first.HasFlag(kPlayerFlagExisting)) {
      first.SetName(LocalHumanName(first).c_str());
      first.SetType(kPlayerTypeHuman);
      first.SetExisting(true);
      first.m_Uuid = session.profileUuid;
      if (first.GetNationId() == -1) first.SetNationId(0);
    }
    CPlayer* local = Get(GetLocalPlayerId());
    if (!session.bMultiplayer && local != nullptr && IsZeroGuid(local->m_Uuid)) local->m_Uuid = session.profileUuid;
    if (session.IsTeamMelee()) {
      for (LONG team = 0; team < 6; ++team) {
        int candidate = -1;
        bool flagged = false;
        for (int id = 0; id < kPlayerNormalCount && !flagged; ++id) {
          const CPlayer& p = s_aTable[id];
          if (!p.HasFlag(kPlayerFlagExisting) || p.GetTeam() != team) continue;
          if (p.HasFlag(kPlayerFlagTeamLeader)) {
            flagged = true;
          } else if (candidate < 0 || (s_aTable[candidate].IsComputer() && IsHumanSlot(p.GetType()))) {
            candidate = id;
          }
        }
        if (!flagged && candidate >= 0) s_aTable[candidate].SetTeamLeader(true);
      }
    }
  } else {
    if (!session.bMultiplayer && session.IsReplay()) {
      // The viewer of a replay watches as record 15.
      CPlayer& viewer = s_aTable[kPlayerFirstExtra];
      SetLocalPlayer(kPlayerFirstExtra);
      viewer.SetName(LocalHumanName(viewer).c_str());
      viewer.SetType(kPlayerTypeHuman);
      viewer.SetTeam(kTeamObservers);
      viewer.SetExisting(true);
    }
    result = ReadStored(*ar);
    if (XxxFailed(result)) return result;
    if (!session.bMultiplayer && !session.IsReplay() && s_ucStoredLocalPlayerId < kPlayerTableSize)
      SetLocalPlayer(s_ucStoredLocalPlayerId);
    if (session.IsReplay()) {
      for (int id = 0; id < kPlayerSlotCount; ++id) {
        CPlayer& p = s_aTable[id];
        if (p.HasFlag(kPlayerFlagStarted)) p.SetExisting(true);
        if (p.GetLocation() == kPlayerRemote) p.SetLocation(kPlayerLocal);
      }
    }
    // (5: a defeated player of a stored block already watches on where
    // observers may: the block's reader sees to it.)
  }
  // 4: an observer sees through the observer vision record.
  if (CPlayer* local = Get(GetLocalPlayerId()); local != nullptr && local->IsExistingObserver())
    g_ucLocalVisionSlot = kPlayerObserverVision;
  // 6: records of the set-up.
  s_aTable[kPlayerNeutralPassive].SetNationId(0);
  s_aTable[kPlayerNeutralHostile].SetNationId(0);
  const bool named = ar == nullptr && (session.dwFlags & kSessionRecreated) == 0;
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& p = s_aTable[id];
    if (named && p.HasFlag(kPlayerFlagExisting) && p.IsComputer()) {
      const char* scenarioName = p.ScenarioDefinition().szName;
      const std::string difficulty = GetDifficultyName(p.m_iDifficulty);
      char name[64];
      if (scenarioName[0] != '\0') {
        if (p.GetType() == kPlayerTypeCampaignAI)
          std::snprintf(name, sizeof(name), "%s", scenarioName);
        else
          std::snprintf(name, sizeof(name), "%s [%s %s]", scenarioName, difficulty.c_str(),
                        ListText("Player.Type.Ai.Name").c_str());
      } else if (p.GetType() == kPlayerTypeCampaignAI) {
        std::snprintf(name, sizeof(name), "%s", ListText("Player.Type.TriggeredAi.Name").c_str());
      } else {
        std::snprintf(name, sizeof(name), "%s %s", difficulty.c_str(), ListText("Player.Type.Ai.Name").c_str());
      }
      p.SetName(name);
    }
    if (p.GetType() == kPlayerTypeHumanOnly) p.SetType(kPlayerTypeHuman);
    if (p.IsValid() && p.HasFlag(kPlayerFlagExisting) && !p.HasFlag(kPlayerFlagStarted)) p.SetStarted(true);
  }
  // 7: observers back on a team of their own, unless they may watch.
  const bool watch = session.iObservers == kObserversFull || session.iObservers == kObserversReferees ||
                     (session.iObservers == kObserversOnDefeat && session.IsSavedGame());
  for (int id = 0; id < kPlayerSlotCount; ++id) {
    CPlayer& p = s_aTable[id];
    if (id != kPlayerObserverVision && !watch && p.HasFlag(kPlayerFlagStarted) && p.IsExistingObserver())
      p.SetTeam(id);
    // The computer player of the slot plays the strategy the staging room
    // (or the saved game) chose for it.
    SetPlayerStrategyChoice(p.GetId(), p.m_iAiScriptId);
  }
  // 8: impersonation.
  for (int id = 0; id < kRelationPlayerCount; ++id) {
    CPlayer& p = s_aTable[id];
    int target = id;
    if (p.IsExistingObserver()) {
      target = kPlayerNone;
      const BYTE stored = s_ucStoredLocalPlayerId;
      if (id == kPlayerObserverVision) {
        target = GetLocalPlayerId();
      } else if (session.IsReplay() && id == GetLocalPlayerId() && stored < kPlayerTableSize &&
                 IsUndefeatedPlayer(s_aTable[stored])) {
        target = stored;
      } else {
        for (int j = 0; j < kPlayerSlotCount; ++j)
          if (IsUndefeatedPlayer(s_aTable[j])) {
            target = j;
            break;
          }
      }
    } else if (session.IsTeamMelee() && id < kPlayerNormalCount) {
      target = FindTeamLeader(p.GetTeam());
    }
    p.SetImpersonated(target);
  }
  // 9: a team member sees through the leader's eyes.
  if (session.IsTeamMelee()) {
    CPlayer* local = Get(GetLocalPlayerId());
    if (local != nullptr && !local->IsExistingObserver()) g_ucLocalVisionSlot = FindTeamLeader(local->GetTeam());
  }
  // 10: per-player records. A saved game's "PlayerExt" blocks were read with
  // the entry; a new game and a replay start every record afresh.
  const bool storedRecords = ar != nullptr && !session.IsReplay();
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& p = s_aTable[id];
    if (!storedRecords) InitRelations(p, nullptr);
    SPlayerRecord* slot = p.SlotRecord();
    if (slot == nullptr) continue;
    InitHandicap(p);
    if (storedRecords) {
      InitPlayerHeadroom(*slot, &g_GameData.m_Races, true);
      continue;
    }
    std::fill(std::begin(slot->afResources), std::end(slot->afResources), 0.0f);
    std::fill(std::begin(slot->afQueuedResources), std::end(slot->afQueuedResources), 0.0f);
    std::fill(std::begin(slot->afUsingResources), std::end(slot->afUsingResources), 0.0f);
    slot->CreateIncomeMeters();
    InitPlayerHeadroom(*slot, &g_GameData.m_Races, false);
    InitStatistics(*slot, nullptr);
  }
  // 11: scenario players.
  if (ar == nullptr || !session.IsSavedGame()) {
    if (GetRandomStartLocations() != 0) {
      AssignRandomStartLocations(locationExists);
    } else {
      for (int j = 0; j < kPlayerScenarioIds; ++j) {
        const CPlayer& p = s_aTable[j];
        s_aiScnIdFromId[j] = p.IsValid() && !p.IsExistingObserver() ? j : kPlayerNone;
      }
    }
    s_aiScnIdFromId[kPlayerNeutralPassive] = kPlayerNeutralPassive;
    s_aiScnIdFromId[kPlayerNeutralHostile] = kPlayerNeutralHostile;
  }
  RebuildIdFromScenarioId();
  // 12: races in play.
  for (int race = 0; race < kPlayerRaceCount; ++race) s_abRacesInPlay[race] = session.IsTeamMelee();
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& p = s_aTable[id];
    const LONG nation = p.GetNationId();
    if (p.HasFlag(kPlayerFlagExisting) && nation >= 0 && nation < kPlayerRaceCount) s_abRacesInPlay[nation] = true;
  }
  return result;
}

namespace {

// The scenario's player-setup block read into records of their own (so
// that a damaged one changes nothing); the read code.
DWORD ReadSetupRecords(const std::vector<BYTE>& block, DWORD flags, SPlayerRecord* records) {
  for (int id = 0; id < kPlayerSlotCount; ++id) records[id].ucSlot = static_cast<BYTE>(id);
  if (block.empty()) return XXX_OK;
  SPlayerSetupTable table(records);
  if (g_GameData.m_Races.GetCount() > 0) table.pRaces = &g_GameData.m_Races;
  if (g_GameData.GetPlayerColorCount() > 0) table.iColorCount = g_GameData.GetPlayerColorCount();
  table.pTexts = g_PlayerSession.pTexts;
  return ReadPlayerSetup(nullptr, block.data(), static_cast<DWORD>(block.size()), table, flags);
}

}  // namespace

DWORD CPlayer::ReadScenarioNames(const std::vector<BYTE>& block) {
  auto records = std::make_unique<SPlayerRecord[]>(kPlayerSlotCount);
  const DWORD result = ReadSetupRecords(block, kPlayerSetupApplyNames, records.get());
  if (XxxFailed(result)) return result;
  // The scenario's type of each slot stands as a new game of the scenario
  // read it: what reads it after the load reads what the saved game read.
  for (int id = 0; id < kPlayerObserverVision; ++id) {
    g_aPlayerRecords[id].strDisplayName = records[id].strDisplayName;
    g_aPlayerRecords[id].dwSlotType = records[id].dwSlotType;
  }
  return XXX_OK;
}

DWORD CPlayer::ReadScenarioSetup(const std::vector<BYTE>& block) {
  auto records = std::make_unique<SPlayerRecord[]>(kPlayerSlotCount);
  const DWORD result = ReadSetupRecords(block, kPlayerSetupApplyNames | kPlayerSetupApplySetup, records.get());
  if (XxxFailed(result)) return result;
  for (int id = 0; id < kPlayerNone; ++id) {
    CPlayer& p = s_aTable[id];
    if (id < kPlayerObserverVision) {
      const SPlayerRecord& read = records[id];
      SPlayerRecord& slot = g_aPlayerRecords[id];
      slot.setup = read.setup;
      slot.dwSlotType = read.dwSlotType;
      slot.strDisplayName = read.strDisplayName;
      p.m_iScenarioDifficulty = -1;
    }
    if (id < kPlayerNormalCount) p.SetType(p.ScenarioDefinition().dwType);
  }
  // The world's own players are computer players of every game.
  s_aTable[kPlayerNeutralPassive].SetType(kPlayerTypeCampaignAI);
  s_aTable[kPlayerNeutralHostile].SetType(kPlayerTypeCampaignAI);
  return XXX_OK;
}

void CPlayer::TakeScenarioSlots() {
  const SPlayerSessionView& session = g_PlayerSession;
  SetLocalPlayer(0);
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    CPlayer& p = s_aTable[id];
    const SPlayerSetup& definition = p.ScenarioDefinition();
    if (id == 0) {
      p.SetName(LocalHumanName(p).c_str());
      p.SetType(kPlayerTypeHuman);
      p.m_Uuid = session.profileUuid;
    } else if (definition.dwType == kPlayerTypeSkirmishAI || definition.dwType == kPlayerTypeCampaignAI) {
      p.SetType(definition.dwType);
      p.SetName(definition.szName);
    } else {
      continue;
    }
    p.SetExisting(true);
    if (definition.iRace >= 0 && definition.iRace < kPlayerRaceCount) p.SetNationId(definition.iRace);
    if (definition.iColor >= 0) p.SetColorId(definition.iColor);
    if (definition.iForce >= 0) p.SetTeam(definition.iForce);
  }
}
