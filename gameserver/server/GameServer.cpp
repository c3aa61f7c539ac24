#include "gameserver/server/GameServer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/player/AIPlayer.h"
#include "chess/ChessComponent.h"
#include "core/system/FloatRounding.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "files/IConsole.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/tables/BuildingBaseTable.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/tables/GameData.h"
#include "core/thinkers/StaticInit.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerServerStatistics.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/grid/ClearanceSave.h"
#include "gameserver/pathfinder/SectorGraphSave.h"
#include "gameserver/rules/GameRules.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerDebug.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/WeatherControl.h"
#include "platform/win32/Win32Time.h"
#include "spells/damage/StandardHpModify.h"
#include "triggers/ScenarioTriggers.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/worldgrid/GameEntityGrid.h"

GameServer* g_pGameServer = nullptr;
int g_iGSDestructStep = 0;
PFN_GSFRAMETRACE g_pfnGSFrameTrace = nullptr;
PFN_GSFRAMESTEP g_pfnSiteWaiterStep = nullptr;
PFN_GSFRAMESTEP g_pfnMorphQueueStep = nullptr;
CMeasure* g_pGSMeasure = nullptr;
CMeasure* g_pGSPathFinderMeasure = nullptr;
CMeasure* g_pGSPhysicsMeasure = nullptr;
CMeasure* g_pGSGlobalMeasure = nullptr;
CMeasure* g_pGSMeasureMeasure = nullptr;
CMeasure* g_pGSOtherMeasure = nullptr;

namespace {

constexpr DWORD kMeasureFlags = 16;

void Trace(const char* step, int value) {
  if (g_pfnGSFrameTrace != nullptr) g_pfnGSFrameTrace(step, value);
}

DWORD ReadServerFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0; }

template <typename T, typename... Args>
T* NewOnServer(int line, Args&&... args) {
  return new (__FILE__, line, g_pGSMemoryControl, nullptr) T(static_cast<Args&&>(args)...);
}

void StartMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Start();
}
void StopMeasure(CMeasure* measure) {
  if (measure != nullptr) measure->Stop(1);
}

// Runs one guarded step: a crash marks the frame's crash as handled and
// goes on to the caller's guard.
template <typename F>
void Guarded(GameServer* server, F&& step) {
  try {
    step();
  } catch (CXxxCException&) {
    server->m_bCrashHandled = 1;
    throw;
  }
}

void LogBanner(const char* line) {
  char row[kGSCrashBannerWidth + 1];
  std::memset(row, '*', kGSCrashBannerWidth);
  row[kGSCrashBannerWidth] = '\0';
  XxxLog("%s", row);
  XxxLog("*%*s%-*s*", 20, "", kGSCrashBannerWidth - 22, line);
  XxxLog("%s", row);
}

template <typename T>
void DeleteMember(T*& member) {
  delete member;
  member = nullptr;
}

void DeleteMeasure(CMeasure*& measure) {
  delete measure;
  measure = nullptr;
}

}  // namespace

GameServer::GameServer(const char* serverName, ThinkerControl* parent, BYTE mode, CMeasure* parentMeasure)
    : ThinkerControl(serverName, parent, nullptr), m_byMode(mode) {
  g_pGameServer = this;
  g_pfnGameServerFrame = &ReadServerFrame;
  // The game speed: "g_GameSpeed" rounded to a whole number of frames.
  float speed = 0.0f;
  if (IGameConsole* console = GetGameConsole()) {
    const int variable = console->FindVariable("g_GameSpeed");
    if (variable != 0) speed = console->GetVariableFloat(variable);
  }
  const LONG rounded = XxxFloatToInt(speed);
  SetFrameRate(rounded > 0 ? static_cast<DWORD>(rounded) : 0);
  m_dwStartTick = GetTickCount();
  try {
    g_pGSMeasure = NewOnServer<CMeasure>(__LINE__, "GameServer", parentMeasure, kMeasureFlags);
    m_pOwnMeasure = NewOnServer<CMeasure>(__LINE__, serverName, g_pGSMeasure, kMeasureFlags);
    g_pGSPathFinderMeasure = NewOnServer<CMeasure>(__LINE__, "PathFinderControl", g_pGSMeasure, kMeasureFlags);
    g_pGSPhysicsMeasure = NewOnServer<CMeasure>(__LINE__, "Physics", g_pGSMeasure, kMeasureFlags);
    g_pGSGlobalMeasure = NewOnServer<CMeasure>(__LINE__, "Global", g_pGSMeasure, kMeasureFlags);
    g_pGSMeasureMeasure = NewOnServer<CMeasure>(__LINE__, "Measure", g_pGSMeasure, kMeasureFlags);
    g_pGSOtherMeasure = NewOnServer<CMeasure>(__LINE__, "Other", g_pGSMeasure, kMeasureFlags);
    // The components' measures go under the server's own.
    measureNode = m_pOwnMeasure;
    CreateComponents();
    m_pSuperWeaponControl = NewOnServer<CSuperWeaponControl>(__LINE__);
  } catch (...) {
    // A server that could not be made completely is not left half made.
    ReleaseComponents();
    measureNode = nullptr;
    for (CMeasure** node : {&m_pOwnMeasure, &g_pGSPathFinderMeasure, &g_pGSPhysicsMeasure, &g_pGSGlobalMeasure,
                            &g_pGSMeasureMeasure, &g_pGSOtherMeasure, &g_pGSMeasure})
      DeleteMeasure(*node);
    g_pGameServer = nullptr;
    g_pfnGameServerFrame = nullptr;
    throw;
  }
  g_AXChess.ResetState();
}

void GameServer::CreateComponents() {
  m_pMessageControl = NewOnServer<GSMessageControl>(__LINE__);
  m_pWeatherControl = NewOnServer<CWeatherControl>(__LINE__);
  m_pObjectIdTable = NewOnServer<CXxxObjectIdTable>(__LINE__);
  m_pObjectIdTable->Init(g_pGSMemoryControl);
  m_pPathFinderControl = NewOnServer<PathFinderControl>(__LINE__, this);
  m_pWeatherSettings = NewOnServer<CWeatherSettings>(__LINE__);
  m_pEntityContainer = NewOnServer<EntityContainer>(__LINE__, this);
  m_pCommandContainer = NewOnServer<CommandContainer>(__LINE__, this);
  m_pMapControl = NewOnServer<GSMapControl>(__LINE__, this);
  m_pPlayerControl = NewOnServer<GSPlayerControl>(__LINE__, this);
  m_pScenarioTriggers = NewOnServer<ScenarioTriggers>(__LINE__, this);
  m_pAttributeContainer = NewOnServer<AttributeContainer>(__LINE__, this);
  m_pIngameAttributeContainer = NewOnServer<AttributeContainer>(__LINE__, this);
  m_pIngameAttributeContainer->SetIdle();
  // The main container is the current one.
  m_pAttributeContainer->MakeCurrent();
  m_pServerSide = NewOnServer<ServerSide>(__LINE__, this);
  m_pGameServerDebug = NewOnServer<GameServerDebug>(__LINE__, this);
  m_pGameServerCrc = NewOnServer<GameServerCrc>(__LINE__, this);
  m_pPathFinder = NewOnServer<IPathFinder>(__LINE__, this);
  // The rule starts switched off.
  m_pCaptureTheFlag = NewOnServer<CGSCTF>(__LINE__);
  GameServerComponent* order[] = {m_pEntityContainer, m_pCommandContainer, m_pMapControl, m_pPlayerControl,
                                  m_pScenarioTriggers, m_pAttributeContainer, m_pIngameAttributeContainer,
                                  m_pServerSide, m_pGameServerDebug, m_pGameServerCrc, m_pPathFinder};
  static_assert(sizeof(order) / sizeof(order[0]) == kComponentCount);
  for (GameServerComponent* component : order) m_apComponents[m_iComponentCount++] = component;
}

void GameServer::ReleaseComponents() {
  g_iGSDestructStep = 101;
  g_iGSDestructStep = 102;
  DeleteMember(m_pCaptureTheFlag);
  g_iGSDestructStep = 103;
  g_AXChess.End();
  g_iGSDestructStep = 500;
  DeleteAll();
  m_iComponentCount = 0;
  m_pScenarioTriggers = nullptr;
  m_pEntityContainer = nullptr;
  m_pAttributeContainer = nullptr;
  m_pIngameAttributeContainer = nullptr;
  m_pCommandContainer = nullptr;
  m_pGameServerCrc = nullptr;
  m_pGameServerDebug = nullptr;
  m_pMapControl = nullptr;
  m_pPlayerControl = nullptr;
  m_pServerSide = nullptr;
  m_pPathFinder = nullptr;
  g_iGSDestructStep = 501;
  DeleteMember(m_pWeatherSettings);
  g_iGSDestructStep = 502;
  DeleteMember(m_pPathFinderControl);
  g_iGSDestructStep = 503;
  DeleteMember(m_pObjectIdTable);
  g_iGSDestructStep = 504;
  DeleteMember(m_pWeatherControl);
  g_iGSDestructStep = 505;
  DeleteMember(m_pMessageControl);
}

GameServer::~GameServer() {
  try {
    g_iGSDestructStep = 0;
    g_iGSDestructStep = 1;
    DeleteMember(m_pSuperWeaponControl);
    ReleaseComponents();
    g_iGSDestructStep = 1001;
    measureNode = nullptr;
    DeleteMeasure(m_pOwnMeasure);
    CMeasure** nodes[] = {&g_pGSMeasure, &g_pGSPathFinderMeasure, &g_pGSPhysicsMeasure,
                          &g_pGSGlobalMeasure, &g_pGSMeasureMeasure, &g_pGSOtherMeasure};
    for (int i = 0; i < 6; ++i) {
      g_iGSDestructStep = 1002 + i;
      DeleteMeasure(*nodes[i]);
    }
    g_iGSDestructStep = 1008;
  } catch (CXxxCException&) {
    char line[64];
    std::snprintf(line, sizeof(line), "GameServer crash destruct at step: %d", g_iGSDestructStep);
    LogBanner(line);
  }
  measureNode = nullptr;
  if (g_pGameServer == this) {
    g_pGameServer = nullptr;
    RemoveGameMapSide();
    RemoveGameEntityGrid();
    RemoveAreaGameHooks();
    StopLocalFogGrid();
    if (g_pSyncRand == CSyncRand::st_GetGlobalSource()) g_pSyncRand = nullptr;
  }
  if (g_pfnGameServerFrame == &ReadServerFrame) g_pfnGameServerFrame = nullptr;
}

void GameServer::SetFrameRate(DWORD framesPerSecond) {
  if (framesPerSecond == 0) framesPerSecond = 30;
  m_iFramesPerSecond = framesPerSecond;
  m_iFrameMs = 1000 / framesPerSecond;
  m_i64FrameLength = 1000000ull / framesPerSecond;
}

namespace {

// The local player's fog grid on the map being played, from what the
// player's view of it sees: the scenario's current (else first) map, or,
// without a scenario, the map of the control's first grid. Nothing without a
// local player.
void StartLocalPlayerFog(GSMapControl* control, CScenario* scenario) {
  if (g_ucLocalPlayerSlot >= kNoPlayerSlot) return;
  CMap* map = nullptr;
  if (scenario != nullptr)
    map = scenario->GetCurrentMap() != nullptr ? scenario->GetCurrentMap() : scenario->GetFirstMap();
  const CMapGrid* grid = control != nullptr && map != nullptr ? control->FindGrid(map) : nullptr;
  if (map == nullptr && control != nullptr) {
    for (CThinker* t = control->GetFirstThinker(); t != nullptr && grid == nullptr; t = t->GetNextInControl())
      grid = dynamic_cast<CMapGrid*>(t);
    map = grid != nullptr ? grid->m_pMap : nullptr;
  }
  if (grid == nullptr && map != nullptr) grid = map->m_pMapGrid;
  StartLocalFogGrid(map, grid, g_ucLocalPlayerSlot);
}

// The entity loader of the game start: the scenario's placed entities.
void LoadStartEntities(CEntityManager& manager, void* context) {
  GameServer* server = g_pGameServer;
  const DWORD result = LoadScenarioEntities(manager, *static_cast<const SScenarioGameStart*>(context));
  if (server != nullptr && server->m_dwStartResult == XXX_OK) server->m_dwStartResult = result;
}

}  // namespace

void GameServer::PostInit(void* startData) {
  m_pStartData = startData;
  g_bHighResPathFinder = 0;
  // The start data is the game's scenario: its players take their set-up,
  // and the entity container builds the table with its placed entities.
  SScenarioGameStart start;
  start.pScenario = static_cast<CScenario*>(startData);
  if (g_GameData.m_Races.GetCount() > 0) start.pRaces = &g_GameData.m_Races;
  // Game data without player colours refuses none.
  if (g_GameData.GetPlayerColorCount() > 0) start.iColorCount = g_GameData.GetPlayerColorCount();
  m_dwStartResult = XXX_OK;
  // The client frame information starts each game with its flags cleared
  // and its text line made again for the screen.
  g_clFrame.Ini();
  // Map positions read their maps' grids and playable rectangles from here
  // on, the range and footprint queries the levels' entity chains, and the
  // simulation's draws the global synchronised stream.
  InstallGameMapSide();
  InstallGameEntityGrid();
  InstallAreaGameHooks();
  g_pSyncRand = CSyncRand::st_GetGlobalSource();
  if (start.pScenario != nullptr) {
    // The game's types take the building bases of the scenario's season
    // before the players copy them.
    g_BuildingBases.AssignBuildingBases(g_pEntityTypes, g_pEntityTypes != nullptr ? g_wEntityTypeCount + 1 : 0,
                                        SeasonIndexOfId(start.pScenario->m_dwSeason));
    m_dwStartResult = StartScenarioPlayers(start);
  }
  for (int i = 0; i < m_iComponentCount; ++i) {
    GameServerComponent* component = m_apComponents[i];
    if (component == m_pEntityContainer && start.pScenario != nullptr) {
      m_pEntityContainer->MakeCurrent();
      SEntityInitStart entities;
      entities.pfnLoadEntities = &LoadStartEntities;
      entities.pContext = &start;
      m_pEntityContainer->GetEntityManager()->Init(&entities);
      continue;
    }
    component->PostInit(startData);
  }
  // The maps' grids were filled while the start entities were placed; from
  // here on every change to a cell counts for the path finder's clearance.
  if (start.pScenario != nullptr && m_pMapControl != nullptr) m_pMapControl->CompleteFilledGrids();
  // The local player's fog of war on the map the game starts on.
  if (start.pScenario != nullptr) StartLocalPlayerFog(m_pMapControl, start.pScenario);
  if (m_dwStartResult != XXX_OK) XxxLog("GameServer::PostInit: damaged scenario data 0x%08X", m_dwStartResult);
}

void GameServer::Think() {
  // Without the synchronised table no peer can compute a frame the others
  // would agree on.
  if (!CSyncRand::st_Global.HasTable()) throw CXxxException(XXX_E_BADROOTKEY);
  m_bCrashHandled = 0;
  StartMeasure(g_pGSMeasure);
  m_bInFrame = 1;
  Guarded(this, [&] {
    if (m_iServerFrame == 1) {
      Trace("FlushGrids", m_iServerFrame);
      if (m_pMapControl != nullptr) m_pMapControl->FlushPendingUpdates();
    }
  });
  Guarded(this, [&] {
    if (m_iServerFrame % 10 == 1) {
      Trace("WeatherSettings", m_iServerFrame);
      StartMeasure(g_pGSOtherMeasure);
      if (m_pWeatherSettings != nullptr) m_pWeatherSettings->Step();
      StopMeasure(g_pGSOtherMeasure);
    }
  });
  ++m_iServerFrame;
  ++m_iFrameCount;
  ++m_iTotalFrames;
  m_iGameTime += kGameTimePerFrame;
  m_iTotalGameTime += kGameTimePerFrame;
  Trace("Advance", m_iServerFrame);
  if (m_pPathFinder != nullptr) m_pPathFinder->ResetSearchObject();
  Guarded(this, [&] {
    Trace("SiteWaiter", m_iServerFrame);
    if (g_pfnSiteWaiterStep != nullptr) g_pfnSiteWaiterStep();
  });
  Guarded(this, [&] {
    if (m_iServerFrame % 10 == 2) {
      Trace("PathFinderControl", m_iServerFrame);
      StartMeasure(g_pGSPathFinderMeasure);
      if (m_pPathFinderControl != nullptr) m_pPathFinderControl->UpdateAll();
      StopMeasure(g_pGSPathFinderMeasure);
    }
  });
  Guarded(this, [&] {
    Trace("Physics", m_iServerFrame);
    StartMeasure(g_pGSPhysicsMeasure);
    if (m_pWeatherControl != nullptr) m_pWeatherControl->Step();
    StopMeasure(g_pGSPhysicsMeasure);
  });
  Guarded(this, [&] {
    Trace("Chess", m_iServerFrame);
    g_AXChess.Think();
  });
  Guarded(this, [&] {
    if (m_pCaptureTheFlag != nullptr && m_pCaptureTheFlag->IsOn()) {
      Trace("CaptureTheFlag", m_iServerFrame);
      m_pCaptureTheFlag->Think();
    }
  });
  Guarded(this, [&] {
    Trace("SuperWeapons", m_iServerFrame);
    if (m_pSuperWeaponControl != nullptr) m_pSuperWeaponControl->Think();
  });
  Guarded(this, [&] {
    Trace("Measure", m_iServerFrame);
    StartMeasure(g_pGSMeasureMeasure);
    StopMeasure(g_pGSMeasureMeasure);
  });
  RunComponents();
  m_bInFrame = 0;
  Guarded(this, [&] {
    Trace("MorphQueue", m_iServerFrame);
    if (g_pfnMorphQueueStep != nullptr) g_pfnMorphQueueStep();
  });
  Guarded(this, [&] {
    Trace("Global", m_iServerFrame);
    StartMeasure(g_pGSGlobalMeasure);
    if (m_pGameServerDebug != nullptr) m_pGameServerDebug->UpdateClockTexts();
    g_AIMessageControl.Step();
    if (g_pfnSoundServerMessages != nullptr) g_pfnSoundServerMessages();
    StopMeasure(g_pGSGlobalMeasure);
  });
  StopMeasure(g_pGSMeasure);
  Guarded(this, [&] { ThinkAIPlayers(); });
}

void GameServer::RunComponents() {
  try {
    StartMeasure(m_pOwnMeasure);
    // The server's own wheel: its sleeping components wake into the chain.
    wheelPos = (wheelPos + 1) % kWheelSlots;
    CXxxLinkChain& slot = sleepWheel[wheelPos];
    while (CXxxLinkItem* item = slot.GetHead()) static_cast<CThinker*>(item)->Activate();
    ActiveChain.StartIteration();
    while (CXxxLinkItem* item = ActiveChain.Next()) {
      GameServerComponent* component = static_cast<GameServerComponent*>(item);
      m_pRunningComponent = component;
      Trace(component->GetName(), 0);
      component->Run();
    }
    m_pRunningComponent = nullptr;
    StopMeasure(m_pOwnMeasure);
  } catch (CXxxCException&) {
    if (m_bCrashHandled == 0) {
      LogBanner("GameServer crash");
      try {
        DumpState();
      } catch (...) {
      }
    }
    m_bCrashHandled = 1;
    m_bInFrame = 0;
    m_pRunningComponent = nullptr;
    throw;
  }
}

void GameServer::ThinkAIPlayers() {
  // Under the game control's "AiThink" measure: the special slots first,
  // then the ordinary ones.
  CMeasure* measure = AIGetThinkMeasure();
  AIStartMeasure(measure);
  try {
    for (int slot : {12, 13}) {
      CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
      if (holder == nullptr) continue;
      Trace("AI", slot);
      holder->Think();
    }
    for (int slot = 0; slot < 12; ++slot) {
      const SPlayerRecord& record = g_aPlayerRecords[slot];
      if (record.pAIHolder == nullptr || record.ucKind == kSpecialPlayerKindA || record.ucKind == kSpecialPlayerKindB)
        continue;
      Trace("AI", slot);
      record.pAIHolder->Think();
    }
  } catch (...) {
    AIStopMeasure(measure);
    throw;
  }
  AIStopMeasure(measure);
}

namespace {

// The standard hit elements of every weapon of the game's entity types and
// of each player's copies, each once, in a fixed order (the global types,
// then players 0 to 14; types by index; weapons and chains in order).
std::vector<_TAE_StandardHpModify*> ServerPendingHitElements() {
  std::vector<_TAE_StandardHpModify*> elements;
  std::set<const _TAE_StandardHpModify*> seen;
  auto collectType = [&](const SEntityType* type) {
    if (type == nullptr || type->AttackShell == nullptr) return;
    for (const SAttackWeapon& weapon : type->AttackShell->weapons) {
      if (weapon.pWeapon == nullptr) continue;
      std::vector<_TAE_StandardHpModify*> found;
      CollectStandardHpModify(weapon.pWeapon->Shot.pTgAC_TargetAction.pChain, found);
      for (_TAE_StandardHpModify* element : found)
        if (seen.insert(element).second) elements.push_back(element);
    }
  };
  for (int index = 0; index < g_wEntityTypeCount; ++index) collectType(GetEntityType(index));
  for (int player = 0; player < kPlayerSlotCount; ++player) {
    const SPlayerRecord& record = g_aPlayerRecords[player];
    if (record.pEntityTypes == nullptr) continue;
    for (int index = 1; index <= record.wEntityTypeCount; ++index) collectType(&record.pEntityTypes[index]);
  }
  return elements;
}

// The amounts the weapons' next hits will deal: each standard hit element
// draws its next amount from the synchronised stream after a hit, and the
// elements belong to the entity types, which a saved game does not hold.
// Without them a loaded game's first hits would deal other amounts than
// the game that saved. Saved as a count and one float an element; a count
// other than the game's elements' or an amount that is not a number is a
// bad format.
void SerializePendingHitAmounts(CXxxMemStream& stream) {
  const std::vector<_TAE_StandardHpModify*> elements = ServerPendingHitElements();
  if (stream.IsSaving()) {
    const DWORD count = static_cast<DWORD>(elements.size());
    stream.Write(&count, 4);
    for (const _TAE_StandardHpModify* element : elements) stream.Write(&element->m_fAmount, 4);
    return;
  }
  DWORD count = 0;
  stream.Read(&count, 4);
  if (count != elements.size()) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<float> amounts(count);
  if (count != 0) stream.Read(amounts.data(), 4 * count);
  for (DWORD i = 0; i < count; ++i)
    if (!std::isfinite(amounts[i])) throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD i = 0; i < count; ++i) elements[i]->m_fAmount = amounts[i];
}

// The count of raised skeletons that picks a raise spell's type: a game
// continued from a save raises what the uninterrupted game raises.
void SerializeRaiseCounter(CXxxMemStream& stream, DWORD& counter) {
  if (stream.IsSaving()) {
    stream.Write(&counter, 4);
    return;
  }
  DWORD value = 0;
  stream.Read(&value, 4);
  counter = value;
}

// Every object the load registered again with its saved id still counted
// the next new id on: the loaded game goes on from the id it was saved with,
// as the saved game would (and saves the counter it read), unless an object
// made during the load holds that id or a later one.
void ResumeObjectIdsAfterLoad(CXxxObjectIdTable& table, DWORD loadedNextId) {
  if (loadedNextId == 0 || table.used == nullptr) return;
  for (auto* node = table.used->head; node != nullptr; node = node->next)
    if (reinterpret_cast<const SXxxObjectIdEntry*>(node)->id >= loadedNextId) return;
  table.nextId = loadedNextId;
}

}  // namespace

void GameServer::Serialize(CXxxMemStream& stream) {
  const bool saving = stream.IsSaving();
  // A load is going on until the last part is read, or until one throws.
  std::optional<CGameStateLoadingScope> loading;
  if (!saving) loading.emplace();
  // A loaded game's map positions and draws read as a started game's do.
  if (!saving) {
    DropLoadedSectorGraphs();
    DropLoadedClearanceSets();
    InstallGameMapSide();
    InstallGameEntityGrid();
    InstallAreaGameHooks();
    g_pSyncRand = CSyncRand::st_GetGlobalSource();
  }
  if (m_pObjectIdTable != nullptr) m_pObjectIdTable->SerializeCounters(stream);
  const DWORD loadedNextId = m_pObjectIdTable != nullptr ? m_pObjectIdTable->nextId : 0;
  if (saving) {
    stream.Write(&m_iFramesPerSecond, 4);
    stream.Write(&m_iFrameMs, 4);
    stream.Write(&m_iGameTime, 4);
    stream.Write(&m_iServerFrame, 4);
    stream.Write(&m_dwStartTick, 4);
    stream.Write(&m_fFrameLimit, 4);
    stream.Write(&m_fTimeScale, 4);
    stream.Write(&m_i64FrameLength, 8);
    stream.Write(&m_iTotalGameTime, 4);
    stream.Write(&m_iTotalFrames, 4);
  } else {
    // The header is read whole and checked before the server takes it.
    struct {
      DWORD fps, frameMs;
      LONG gameTime, serverFrame;
      DWORD startTick;
      float frameLimit, timeScale;
      ULONGLONG frameLength;
      LONG totalGameTime, totalFrames;
    } h;
    stream.Read(&h.fps, 4);
    stream.Read(&h.frameMs, 4);
    stream.Read(&h.gameTime, 4);
    stream.Read(&h.serverFrame, 4);
    stream.Read(&h.startTick, 4);
    stream.Read(&h.frameLimit, 4);
    stream.Read(&h.timeScale, 4);
    stream.Read(&h.frameLength, 8);
    stream.Read(&h.totalGameTime, 4);
    stream.Read(&h.totalFrames, 4);
    // The frame counts and game times run on from the save; each lies below
    // 2^30, which leaves a continued game twelve days of game time at the
    // least before one of them could overflow.
    constexpr LONG kMaxSavedClock = 0x3FFFFFFF;
    if (h.fps == 0 || h.frameMs != 1000 / h.fps || h.frameLength != 1000000ull / h.fps || h.serverFrame < 1 ||
        h.totalFrames < 1 || h.serverFrame > kMaxSavedClock || h.totalFrames > kMaxSavedClock || h.gameTime < 0 ||
        h.gameTime > kMaxSavedClock || h.totalGameTime < 0 || h.totalGameTime > kMaxSavedClock)
      throw CXxxException(XXX_E_BADFORMAT);
    m_iFramesPerSecond = h.fps;
    m_iFrameMs = h.frameMs;
    m_iGameTime = h.gameTime;
    m_iServerFrame = h.serverFrame;
    m_dwStartTick = h.startTick;
    m_fFrameLimit = h.frameLimit;
    m_fTimeScale = h.timeScale;
    m_i64FrameLength = h.frameLength;
    m_iTotalGameTime = h.totalGameTime;
    m_iTotalFrames = h.totalFrames;
    m_iFrameCount = 0;
  }
  for (int i = 0; i < m_iComponentCount; ++i) {
    m_apComponents[i]->Serialize(stream);
    // The map control's section: the records of its map grids.
    if (m_apComponents[i] == m_pMapControl) {
      SerializeMapGrids(m_pMapControl, stream);
      SerializeSectorGraphs(m_pMapControl, stream);
      SerializeClearanceSets(m_pMapControl, stream);
    }
  }
  if (m_pSuperWeaponControl != nullptr) {
    m_pSuperWeaponControl->Serialize(stream);
    m_pSuperWeaponControl->SerializeBladeStores(stream);
  }
  if (m_pCaptureTheFlag != nullptr) m_pCaptureTheFlag->Serialize(stream);
  SerializePendingHitAmounts(stream);
  SerializeRaiseCounter(stream, m_dwRaiseCounter);
  // The players' statistics last: a loaded game's entities were counted
  // again as they were made, and the saved counts replace those.
  SerializeServerStatistics(stream);
  // The chess game's block, behind everything else: a save written before
  // the block was kept ends here and holds no chess game.
  if (saving || stream.GetRemaining() != 0) g_AXChess.Serialize(stream);
  if (!saving && m_pObjectIdTable != nullptr) ResumeObjectIdsAfterLoad(*m_pObjectIdTable, loadedNextId);
  // The sector graphs take their dirty sectors once the entities stand on
  // the grids again.
  if (!saving) ApplyLoadedSectorGraphs();
  // The clearance blocks that waited for their drawing wait again, showing
  // what they showed.
  if (!saving) ApplyLoadedClearanceSets();
  // A loaded game's local fog grid, as a started game makes it, from the
  // views just loaded.
  if (!saving) StartLocalPlayerFog(m_pMapControl, static_cast<CScenario*>(m_pStartData));
  // Each container made itself current for its block: the running one is
  // current again, so that the controllers' globals name its controllers.
  if (m_pIngameAttributeContainer != nullptr && m_pIngameAttributeContainer->GetState() == ACTION)
    m_pIngameAttributeContainer->MakeCurrent();
  else if (m_pAttributeContainer != nullptr)
    m_pAttributeContainer->MakeCurrent();
  // The save keeps no headroom: what stands again and what is being made
  // take and give it as in the game that was saved.
  if (!saving) CPlayerResources::RecountHeadroom(g_GameData.m_Races.GetCount() > 0 ? &g_GameData.m_Races : nullptr);
}

void GameServer::StartIngameAnimation(bool worldKeepsRunning) {
  m_bIngameAnimation = 1;
  if (!worldKeepsRunning && m_pAttributeContainer != nullptr && m_pIngameAttributeContainer != nullptr) {
    m_pAttributeContainer->SetIdle();
    m_pIngameAttributeContainer->Activate();
  }
  m_iSavedGameTime = m_iGameTime;
  m_iSavedServerFrame = m_iServerFrame;
}

void GameServer::EndIngameAnimation() {
  m_bIngameAnimation = 0;
  if (m_pIngameAttributeContainer == nullptr || m_pIngameAttributeContainer->GetState() != ACTION) return;
  m_pIngameAttributeContainer->SetIdle();
  if (m_pAttributeContainer != nullptr) m_pAttributeContainer->Activate();
  m_iGameTime = m_iSavedGameTime;
  m_iServerFrame = m_iSavedServerFrame;
}

void GameServer::PostMessage(BYTE kind, const EntityId* entity, const EntityId* other, LONG value1, LONG value2,
                             void* object) {
  if (m_pMessageControl != nullptr) m_pMessageControl->PostMessage(kind, entity, other, value1, value2, object);
}

void GameServer::PostEntityMessage(BYTE kind, const EntityId* entity, LONG value, void* object) {
  if (m_pMessageControl != nullptr) m_pMessageControl->PostEntityMessage(kind, entity, value, object);
}

void GameServer::DumpState() {
  m_bCrashHandled = 1;
  CXxxString text;
  AppendText(text, "GameServer state:\n");
  AppendText(text, "ServerFrame:");
  text.AppendInt(m_iServerFrame);
  AppendText(text, " GameTime:");
  text.AppendInt(m_iGameTime);
  AppendText(text, " ms\n");
  if (m_pRunningComponent != nullptr) m_pRunningComponent->CrashDump(text);
  else AppendText(text, "\n Not in a GameServerComponent!");
  XxxLogText(text.GetText());
}
