#include "game/session/GameControlPreload.h"

#include <vector>

#include "core/errors/ResultCodes.h"
#include "game/players/Player.h"
#include "game/session/GameControlCalls.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/preload/PreloadDevice.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gui/Gui.h"
#include "sound/SoundInterface.h"
#include "sound/events/SoundEventHandler.h"
#include "world/entities/NeededTypes.h"
#include "world/scenario/Scenario.h"

namespace {

IPreloadServices* g_pGameStartPreloadServices = nullptr;
IPreloadProgress* g_pGameStartPreloadProgress = nullptr;
// Made at the first game start, as the collection's own start needs.
CEntityCollection& GameStartEntities() {
  static CEntityCollection s_Entities;
  return s_Entities;
}

// The load screen shows each phase's text.
class CLoadScreenPreloadProgress : public IPreloadProgress {
 public:
  void BeginPhase(const char* pszText, int) override {
    if (g_pLoadProgress != nullptr) g_pLoadProgress->SetStepText(pszText);
  }
  void Step() override {}
};

}  // namespace

void SetPreloadRaceSoundSlots(SPreloadGame& game, SoundEventHandler& handler) {
  DWORD* const slots[kPreloadRaceSoundSlots] = {
      &handler.m_dwMusic,       &handler.m_dwAnnouncement, &handler.m_dwGemLow,     &handler.m_dwGoldLow,
      &handler.m_dwWoodLow,     &handler.m_dwNoFood,       &handler.m_dwNoGem,      &handler.m_dwNoGold,
      &handler.m_dwNoWood,      &handler.m_dwUpgradeDone,  &handler.m_dwResearchDone, &handler.m_dwCompleted,
      &handler.m_dwUnderAttack, &handler.m_dwCannotBuild};
  for (int i = 0; i < kPreloadRaceSoundSlots; ++i) game.apRaceSoundSlots[i] = slots[i];
}

void SetGameStartPreloadServices(IPreloadServices* pServices) { g_pGameStartPreloadServices = pServices; }

void SetGameStartPreloadProgress(IPreloadProgress* pProgress) { g_pGameStartPreloadProgress = pProgress; }

const CEntityCollection& GameControlEntityCollection() { return GameStartEntities(); }

DWORD GameControlLoadNeededStuff(CScenario& scenario, bool bTutorial) {
  SNeededStuffStart start;
  start.types = NeededTypesOfScenario(scenario);

  // Through the GUI's device and the sound engine's samples, unless a test
  // gave its own; without a device nothing is preloaded. What the records
  // name and their season's folders lack is read from the data folder, as
  // the running game's world reads it.
  CW3Device* device = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
  CDevicePreloadServices deviceServices(device, se::g_Interface.GetSampleStore(), nullptr, nullptr,
                                        g_GameData.m_pRoot);
  IPreloadServices* services = g_pGameStartPreloadServices;
  if (services == nullptr && device != nullptr) services = &deviceServices;

  CLoadScreenPreloadProgress progress;
  SPreloadGame game;
  game.pServices = services;
  game.pProgress = g_pGameStartPreloadProgress != nullptr ? g_pGameStartPreloadProgress : &progress;
  // The descriptors the sound plays from: the scenario's, else the game
  // data's.
  game.pSounds = se::g_Interface.GetDescTable();
  game.dwSeasonId = scenario.m_dwSeason;
  game.iGameKind = 1;
  game.bTutorial = bTutorial;
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  game.iLocalRace = local != nullptr && local->IsValid() ? static_cast<int>(local->GetNationId()) : -1;
  for (int id = 0; id < kPlayerNormalCount; ++id) {
    const CPlayer& player = *CPlayer::Get(id);
    if (!player.IsValid() || !player.HasFlag(kPlayerFlagStarted)) continue;
    const LONG race = player.GetNationId();
    if (race >= 0 && race < 3) game.abRaceInPlay[race] = true;
  }
  game.entityTypeIds = scenario.m_NeededTypeIds;
  game.soundIds = scenario.m_ExtraSoundIds;
  std::vector<DWORD> usedTerrains;
  game.pUsedTerrainIds = &usedTerrains;
  game.iMapCount = scenario.GetMapCount();

  IPreloadServices* kept = GetPreloadServices();
  if (services != nullptr) {
    SetPreloadRaceSoundSlots(game, g_SoundEventHandler);
    start.pfnLoadResources = &PreloadNeededTypes;
    SetNeededTypesPreload(&game);
    SetPreloadServices(services);
  }
  // The entity collection's start: the needed types, the preload, the
  // item types, the finishing pass, the type checks, the server rules and
  // the players' type tables.
  const DWORD result = GameStartEntities().LoadNeededStuff(start);
  SetNeededTypesPreload(nullptr);
  SetPreloadServices(kept);
  return result;
}
