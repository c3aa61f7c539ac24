// The player table's set-up code: binding each record of the table to its
// shared storage and clearing its fields. Shared by the game's new game and
// the editor's table, which keeps the relations in a block of its own.
#pragma once

#include <cstring>

#include "game/players/Player.h"

// The pieces of the extension storage that records 15 to 27 have alone.
extern SPlayerRelations g_aExtraRelations[kPlayerTableSize - kPlayerSlotCount];

// Gives the table's setup code access to the references.
struct CPlayerTableAccess {
  static void Bind(CPlayer& player, int id) {
    player.m_ucId = static_cast<BYTE>(id);
    if (id < kPlayerSlotCount) {
      SPlayerRecord& slot = g_aPlayerRecords[id];
      player.m_pRelations = &slot;
      player.m_pHandicap = slot.afFactors;
      player.m_pResources = &slot;
      player.m_pResourceArea = slot.afResources;
      player.m_pStatisticsArea = &slot;
      player.m_pScenario = &slot.setup;
    } else {
      player.m_pRelations = &g_aExtraRelations[id - kPlayerSlotCount];
      player.m_pHandicap = nullptr;
      player.m_pResources = nullptr;
      player.m_pResourceArea = nullptr;
      player.m_pStatisticsArea = nullptr;
      player.m_pScenario = &player.m_OwnScenario;
    }
  }
  static void ClearFields(CPlayer& player) {
    player.m_szName[0] = '\0';
    player.m_dwType = kPlayerTypeInvalid;
    player.m_dwLocation = kPlayerLocal;
    player.SetNationId(-1);
    player.m_iAiScriptId = 0;
    player.m_iTeam = 0;
    player.m_iColorId = -1;
    player.m_iHandicap = 0;
    player.m_iDifficulty = 0;
    player.FlagWord() = 0;
  }

  // The editor's table: its own relation areas, the counters and the record
  // fields its reset clears.
  static void SetRelations(CPlayer& player, SPlayerRelations* relations) { player.m_pRelations = relations; }
  static void SetAreas(CPlayer& player, float* handicap, void* resources, void* statistics) {
    player.m_pHandicap = handicap;
    player.m_pResourceArea = resources;
    player.m_pStatisticsArea = statistics;
  }
  static void ClearCounters() { CPlayer::s_Counters = SPlayerCounters{}; }
  static void ClearIdentity(CPlayer& player) {
    player.m_Uuid = GUID{};
    player.m_szLobbyId[0] = '\0';
    std::memset(player.m_aiStartClasses, 0, sizeof(player.m_aiStartClasses));
  }
  static void SetObserverFlag(CPlayer& player) {
    if (player.HasFlag(kPlayerFlagObserver)) return;
    player.FlagWord() |= kPlayerFlagObserver;
    player.MoveObserverCounter(+1);
  }
};
