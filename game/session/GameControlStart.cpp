// The start of a created game: the measure nodes, the game server and its
// globals, the scenario, the players, the interface, the sound events and
// the visual entities, each in a guarded step, then the first two server
// frames.
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/XxxVersion.h"
#include "files/Console.h"
#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "files/MemoryStream.h"
#include "files/VrnFileException.h"
#include "files/XxxFileHeader.h"
#include "files/XxxLanguage.h"
#include "game/periphery/TrainerLink.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/players/PlayerObserver.h"
#include "game/session/ChessGameWorld.h"
#include "game/session/GameControl.h"
#include "net/NetSystem.h"
#include "game/session/GameControlCalls.h"
#include "game/session/GameControlGuard.h"
#include "game/session/GameControlPreload.h"
#include "game/session/OutOfSyncCheck.h"
#include "game/session/ReplayChecksums.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "game/startup/StartupState.h"
#include "engine/world/W3Config.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerGameStart.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/GameServerGlobals.h"
#include "sound/events/SoundEventHandler.h"
#include "world/entities/EntityTypes.h"
#include "world/lights/StaticLightControl.h"
#include "world/math/FastMath.h"
#include "world/scenario/Scenario.h"
#include "world/visual/W3EntityControl.h"

namespace {

// The loading screen's stage of the start's two halves.
constexpr int kLoadStageInitializing = 6;

void StepText(const char* text) {
  if (g_pLoadProgress != nullptr) g_pLoadProgress->SetStepText(text);
}

void Progress(int point) {
  if (g_pLoadProgress != nullptr) g_pLoadProgress->SetProgress(point);
}

void Stage(const char* name) {
  if (g_pLoadProgress != nullptr) g_pLoadProgress->SetStage(kLoadStageInitializing, name);
}

// A binary entry's bytes (empty when the reader holds no archive or the
// entry is missing).
bool TakeEntry(CGameFileArchive& reader, const char* name, std::vector<BYTE>& bytes) {
  bytes.clear();
  if (!reader.IsOpen()) return false;
  // Binary entries are stored as "name.bin".
  if (!reader.HasEntry(name) && !reader.HasEntry((std::string(name) + ".bin").c_str())) return false;
  CMemoryStream* stream = reader.OpenBinaryEntry(name, true);
  if (stream == nullptr) return false;
  const BYTE* data = stream->GetBuffer();
  const int size = stream->GetSize();
  if (data != nullptr && size > 0) bytes.assign(data, data + size);
  return true;
}

// A required property entry of an open archive (0x80048813 when missing);
// none without an archive.
IPropertyArchive* RequiredEntry(CGameFileArchive& reader, const char* name) {
  return reader.IsOpen() ? reader.OpenEntry(name, false) : nullptr;
}

const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return name;
}

LANGID CurrentLanguage() {
  return g_Startup.pLanguage != nullptr ? g_Startup.pLanguage->langId : XXX_LANG_ENGLISH_US;
}

}  // namespace

DWORD CGameControl::StartGame() {
  std::string text;
  const DWORD code = GameControlRunCaught([&] { StartGameSteps(); }, text);
  if (code == 0) {
    // A game of this machine alone tells the trainer where the local
    // player's values are; a network game withdraws that.
    NoteTrainerGameStarted(IsMultiplayer());
    return 0;
  }
  XxxLog("ERROR: CGameControl::StartGame failed (error: %#010x \"%s\" ; scenario: \"%s\" ; savedgame/replay: \"%s\" ; "
         "campaign: \"%s\")",
         static_cast<unsigned>(code), text.c_str(), m_strScenarioPath.GetText(), m_strSavePath.GetText(),
         m_strCampaignPath.GetText());
  GameControlGuard("StartGame", [&] {
    GameControlCalls().DeleteGameUi();
    EndGame();
  });
  m_dwFlags &= ~GAMECONTROL_FLAG_STARTING;
  SyncSession();
  return code;
}

void CGameControl::StartGameSteps() {
  CGameFileArchive reader;
  CGameFileArchive campaignReader;
  const int mode = m_iGameMode;
  const bool fromFile = mode == GAMECONTROL_MODE_SAVEDGAME || mode == GAMECONTROL_MODE_REPLAY;

  PreStartGame();
  m_dwFlags |= GAMECONTROL_FLAG_STARTBEGUN | GAMECONTROL_FLAG_STARTING;
  SyncSession();
  XxxLog("INFO: CGameControl::StartGame: starting %s (path = %s)", GameModeParams::GetGameModeKey(mode), GetGamePath());
  if (SelectChessScenario(m_GamePreview.GetScenarioUuid())) {
    // The chess component plays on the running game's units.
    InstallChessGameWorld();
    g_AXChess.m_bActive = 1;
  }
  Stage("Initializing");
  StepText("gc create measures");

  GameControlGuard("Init measures", [&] {
    CMeasure* root = g_pMeasureSystem != nullptr ? g_pMeasureSystem->GetRoot() : nullptr;
    m_pmGameControl = new CMeasure("GameControl", root, 0);
    m_pmAiThink = new CMeasure("AiThink", m_pmGameControl, 0x10);
    AISetThinkMeasure(m_pmAiThink);
    m_pmW3EntityThink = new CMeasure("W3EntityThink", m_pmGameControl, 0);
    m_pmNet = new CMeasure("Net", m_pmGameControl, 0);
    m_pmNetPeer = new CMeasure("Net(Peer)", m_pmGameControl, 0);
    m_pmSound = new CMeasure("Sound", m_pmGameControl, 0);
    m_pmDebugCenter = new CMeasure("DebugCenter", m_pmGameControl, 0);
    NetSetupManager(m_pmNet);
  });
  if (mode == GAMECONTROL_MODE_NEWGAME && g_pConsole != nullptr) {
    const int index = g_pConsole->FindVariable("g_Scenario");
    if (index > 0)
      g_pConsole->SetVariableSilent(index, "%s", m_strScenarioPath.GetText());
    else
      g_pConsole->RegisterVariable("g_Scenario", m_strScenarioPath.GetText(), 0, nullptr, nullptr, nullptr);
  }
  // The graphics settings follow what the game's device can do.
  g_W3Config.ApplyDeviceCaps(nullptr);

  GameControlGuard("Save config", [&] {
    StepText("gc save config");
    Progress(0);
    GameControlCalls().SaveConfig();
  });
  GameControlGuard("Open savedgame/replay file", [&] {
    if (!fromFile) return;
    StepText("gc load saved game");
    reader.ReadArchiveHeader(m_strSavePath.GetText());
    if (!IsGameModeCompatible(reader.GetKind(), mode))
      throw CVrnFileException(XXX_E_BADFORMAT, m_strSavePath.GetText());
    SGameControlState state;
    int stage = -1;
    ReadGameControlEntry(*reader.OpenEntry("GameControl", false), &state, nullptr, nullptr, nullptr, nullptr, nullptr,
                         false, &stage, reader.GetFileSize());
    const DWORD kept = GAMECONTROL_FLAG_CUSTOM | GAMECONTROL_FLAG_TUTORIAL | GAMECONTROL_FLAG_CAMPAIGN;
    m_dwFlags = (m_dwFlags & ~kept) | (state.dwFlags & kept);
    if (state.pCampaign != nullptr) SetCampaign(const_cast<CCampaignEntry*>(state.pCampaign), true, stage);
    m_StartParamsBlock = state.startParams;
    m_iTotalNumGSFrames = state.iTotalNumGSFrames;
    SyncSession();
  });
  GameControlGuard("Store start params", [&] {
    StepText("gc start params");
    Progress(1);
    if (m_pStartParams == nullptr) return;
    GameModeParams& params = *m_pStartParams;
    const CXxxAppInfo& app = XxxGameSessionLink().GetAppInfo();
    params.AppVersion = app.version;
    params.AppLowVersion = app.lowVersion;
    params.CustomGame = (m_dwFlags & GAMECONTROL_FLAG_CUSTOM) != 0;
    params.GameMode = m_iGameMode;
    params.GameFilePath = GetGamePathRel();
    if ((m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0) {
      params.CampaignIndex = m_pCampaign != nullptr && m_bCatalogueCampaign != 0 ? m_pCampaign->Index : -1;
      params.CampaignStageIndex = m_iStageIndex;
    } else {
      params.CampaignIndex = -1;
      params.CampaignStageIndex = -1;
    }
    params.GameSettings.CopyFrom(m_GameSettings);
    params.Players.clear();
    if ((m_dwFlags & GAMECONTROL_FLAG_CUSTOM) != 0) {
      CXxxDArrayBase array;
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      for (int id = 0; id < kPlayerNormalCount; ++id) {
        const DWORD result = CPlayer::Get(id)->SaveToStream(stream);
        if (XxxFailed(result)) throw CXxxException(result);
      }
      params.Players.assign(array.items, array.items + array.count);
      params.LocalPlayerId = CPlayer::GetLocalPlayerId();
    } else {
      params.LocalPlayerId = 0;
    }
  });
  GameControlGuard("Reset MeasureSystem", [] {
    if (g_pMeasureSystem == nullptr) return;
    g_pMeasureSystem->Reset();
    g_pMeasureSystem->Resume();
  });
  GameControlGuard("NGameServerGlobals::StartGame", [] {
    InitFastMathTables();
    InitDistanceTable();
    const DWORD result = NGameServerGlobals::Init();
    if (result != 0) throw CXxxException(result);
  });
  GameControlGuard("Create GameServer", [&] {
    new GameServer("GameServerMain", nullptr, 0, m_pmGameControl);
    g_OutOfSyncCheck.Reset(g_pGameServer->m_iFramesPerSecond);
    g_lVisibilityMode = m_GameSettings.GetVisibility();
  });
  GameControlGuard("W3Entity PreStartGame", [] { g_W3EntityControl.PreStartGame(); });

  GameControlGuard("Load scenario", [&] {
    StepText("gc create/load scenario");
    Progress(2);
    std::vector<BYTE> item;
    bool haveItem = false;
    GameControlGuard("Create scenario", [&] {
      // The scenario attaches itself to the game data's sound table: it
      // takes the scenario's own sound descriptors and the custom sound
      // files its package carries (a program that installed a table of its
      // own keeps it).
      if (GetScenarioSoundTable() == nullptr) SetScenarioSoundTable(&g_GameData.m_ScenarioSounds);
      m_pScenario = new CScenario(true);
    });
    GameControlGuard("Get from savedgame/replay file", [&] {
      if (fromFile) haveItem = TakeEntry(reader, "Scenario.scn", item);
    });
    const char* rel = m_strScenarioPathRel.GetText();
    GameControlGuard("Get from campaign file", [&] {
      if (haveItem || (m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) == 0) return;
      if (!(rel[0] == '.' && (rel[1] == '\\' || rel[1] == '/'))) return;
      campaignReader.ReadArchiveHeader(m_strCampaignPath.GetText());
      if (!TakeEntry(campaignReader, rel + 2, item)) throw CXxxException(GAMECONTROL_E_SCENARIOMISSING);
      haveItem = true;
    });
    std::string path;
    GameControlGuard("Set path", [&] {
      path = haveItem ? std::string(rel) : CGameControl::ResolveDataPath(rel);
      const char* name = FileNamePart(path.c_str());
      m_pScenario->m_strPath = path.c_str();
      m_pScenario->m_strFileName = name;
      m_pScenario->m_strFolder = path.substr(0, static_cast<std::size_t>(name - path.c_str())).c_str();
    });
    GameControlGuard("Get from game data", [&] {
      if (haveItem || XxxIsAbsoluteGamePath(path.c_str())) return;
      if (!g_GameData.ReadDataFile(path.c_str(), item)) throw CXxxException(GAMECONTROL_E_SCENARIOMISSING);
      haveItem = true;
    });
    if (haveItem) {
      GameControlGuard("Load from savedgame/replay/campaign file", [&] {
        const DWORD result = m_pScenario->LoadFromMemory(item.data(), static_cast<DWORD>(item.size()), nullptr,
                                                         CurrentLanguage());
        if (XxxFailed(result)) throw CXxxException(result);
      });
    } else {
      GameControlGuard("Load from absolute path", [&] {
        const DWORD result = m_pScenario->LoadFromFile(path.c_str(), nullptr, CurrentLanguage());
        if (XxxFailed(result)) throw CXxxException(result);
      });
    }
    GameControlGuard("Release item", [&] { std::vector<BYTE>().swap(item); });
    campaignReader.Close();
    if ((m_dwFlags & GAMECONTROL_FLAG_STARTBEGUN) != 0) m_pScenario->m_ucUseScenarioSettings = 0;
    Progress(3);
  });
  GameControlGuard("Init weather", [&] {
    StepText("gc init weather");
    m_pScenario->StartVisualState(RequiredEntry(reader, "Weather"), nullptr);
  });
  GameControlGuard("Init players", [&] {
    StepText("gc init players");
    bool exists[kPlayerStartClasses] = {};
    for (int i = 0; i < kPlayerStartClasses && i < kScenarioPlayerSlots; ++i)
      exists[i] = m_pScenario->m_aStartLocations[i].iX != -1;
    SyncSession();
    // A new game read the slots' names with the scenario's player setup
    // when it was created; a saved game's "Players" entry holds the
    // players, not those names, so they come from its scenario here.
    if (mode == GAMECONTROL_MODE_SAVEDGAME) {
      const DWORD names = CPlayer::ReadScenarioNames(m_pScenario->m_PlayerSetup);
      if (XxxFailed(names)) throw CXxxException(names);
    }
    const DWORD result = CPlayer::BuildPlayerList(RequiredEntry(reader, "Players"), exists);
    if (XxxFailed(result)) throw CXxxException(result);
    // A skirmish computer player in a slot the scenario gives a human (the
    // staging room's choice, or a stored player of a replay or saved game)
    // is one in its slot record too, which the computer player reads of
    // its own slot: it plays as the scenario's own computer players do,
    // and a replay starts it as its recorded game did.
    for (int id = 0; id < kPlayerNormalCount; ++id) {
      const CPlayer& player = *CPlayer::Get(id);
      if (player.HasFlag(kPlayerFlagExisting) && player.GetType() == kPlayerTypeSkirmishAI)
        g_aPlayerRecords[id].dwSlotType = kPlayerTypeSkirmishAI;
    }
  });
  GameControlGuard("ui::ShowLoadGameMenu", [] { GameControlCalls().ShowLoadGameMenu(); });
  GameControlGuard("Init gameui", [&] {
    if (mode == GAMECONTROL_MODE_SAVEDGAME && !IsMultiplayer()) {
      int humans = 0;
      for (int id = 0; id < kPlayerTableSize; ++id) {
        const CPlayer& p = *CPlayer::Get(id);
        if ((p.GetType() == kPlayerTypeHuman || p.GetType() == kPlayerTypeHumanOnly) && p.HasFlag(kPlayerFlagStarted))
          ++humans;
      }
      if (humans > 1) throw CXxxException(GAMECONTROL_E_MANYHUMANS);
    }
    const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
    static const char* const kRaces[] = {"Human", "Beast", "Fallen"};
    const LONG race = local != nullptr ? local->GetNationId() : -1;
    if (race >= 0 && race < 3) g_GameData.m_GuiSource.SetRace(kRaces[race]);
    StepText("GameUi hud load");
    IGameControlCalls& calls = GameControlCalls();
    const int width = calls.GetDesktopWidth();
    calls.CreateGameUi(width, GameUiHeightForWidth(width));
    calls.HideHud();
    Progress(4);
  });
  GameControlGuard("Init network", [&] {
    StepText("gc init network");
    // Only a saved game holds a server state.
    if (mode != GAMECONTROL_MODE_SAVEDGAME && reader.IsOpen() &&
        (reader.HasEntry("GameServer") || reader.HasEntry("GameServer.xml") || reader.HasEntry("GameServer.bin")))
      throw CVrnFileException(XXX_E_BADFORMAT, m_strSavePath.GetText());
    std::vector<BYTE> network;
    // Only a replay plays the recorded messages again; a saved game goes on
    // with new ones.
    const bool haveNetwork = mode == GAMECONTROL_MODE_REPLAY && TakeEntry(reader, "Network", network);
    // Without its messages a replay would play a game nobody played.
    if (mode == GAMECONTROL_MODE_REPLAY && reader.IsOpen() && !haveNetwork)
      throw CVrnFileException(kGameFileEntryMissing, m_strSavePath.GetText());
    CMemoryStream stream;
    if (haveNetwork) stream.OpenRead(network.data(), static_cast<int>(network.size()));
    GameControlCalls().PeerStartGame(haveNetwork ? &stream : nullptr);
    // A new game records its frame checksums for its replay; a replay
    // compares its gatherings with them.
    if (mode == GAMECONTROL_MODE_NEWGAME) {
      g_ReplayChecksums.StartRecording();
    } else if (mode == GAMECONTROL_MODE_REPLAY) {
      std::vector<BYTE> bytes;
      std::vector<SReplayChecksum> records;
      if (TakeEntry(reader, "GSReplay", bytes)) {
        const DWORD read = CReplayChecksums::Read(bytes.data(), static_cast<DWORD>(bytes.size()), records);
        if (read != 0) throw CVrnFileException(read, m_strSavePath.GetText());
      }
      g_ReplayChecksums.StartPlayback(std::move(records));
    } else {
      g_ReplayChecksums.Stop();
    }
    Progress(5);
  });
  GameControlGuard("Init GameServer", [&] {
    StepText("gc init gameserver");
    const DWORD types = StartGameEntityTypes(g_GameData);
    m_bEntityTypes = true;
    if (types != 0) throw CXxxException(types);
    const DWORD loaded = GameControlLoadNeededStuff(*m_pScenario, (m_dwFlags & GAMECONTROL_FLAG_TUTORIAL) != 0);
    if (XxxFailed(loaded)) throw CXxxException(loaded);
    Stage("Postinit");
    Progress(0);
    std::vector<BYTE> server;
    const bool haveServer = mode == GAMECONTROL_MODE_SAVEDGAME && TakeEntry(reader, "GameServer", server);
    // A saved game without its server state would start the scenario anew
    // and call that the saved game.
    if (mode == GAMECONTROL_MODE_SAVEDGAME && reader.IsOpen() && !haveServer)
      throw CVrnFileException(kGameFileEntryMissing, m_strSavePath.GetText());
    {
      // While the saved state is read, the game is being loaded; a failure
      // clears the flag too.
      struct SLoadingFlag {
        explicit SLoadingFlag(bool on) { g_bGSLoadingSavedState = on ? 1 : 0; }
        ~SLoadingFlag() { g_bGSLoadingSavedState = 0; }
      } loading(haveServer);
      CXxxMemStream stream;
      if (haveServer)
        stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(server.size()),
                    server.empty() ? nullptr : server.data());
      // The players' type tables lead the entry from file version 1.1 on:
      // the start reads them over the scenario's, the counters once the
      // saved entities are made again.
      std::optional<CSavedTypeTablesLoad> tables;
      const XxxVersion& version = reader.GetHeader().fileInfo.version;
      if (haveServer && (version.m_byMajor > 1 || version.m_byMinor >= kSavedGameTypeTablesMinor)) {
        const DWORD length = XxxReadDword(stream);
        if (length > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
        std::vector<BYTE> bytes(length);
        if (length > 0) stream.Read(bytes.data(), length);
        tables.emplace(bytes.data(), bytes.size(), true);
      }
      g_pGameServer->PostInit(m_pScenario);
      if (tables) tables->EndStart();
      if (haveServer) {
        g_pGameServer->Serialize(stream);
        if (tables) tables->ReadCounters();
      }
    }
    Progress(1);
  });
  GameControlGuard("Post-GameServer player init", [&] {
    StepText("gc player post init");
    std::vector<BYTE> ai;
    // A saved game's computer players are its "AI" entry: without it every
    // script would start again from its first line.
    const bool haveAi = mode == GAMECONTROL_MODE_SAVEDGAME && reader.IsOpen();
    if (haveAi && !TakeEntry(reader, "AI", ai)) throw CVrnFileException(kGameFileEntryMissing, m_strSavePath.GetText());
    CXxxMemStream stream;
    if (haveAi) stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(ai.size()), ai.empty() ? nullptr : ai.data());
    CPlayer::InitAiPlayers(haveAi ? &stream : nullptr);
    if (mode != GAMECONTROL_MODE_REPLAY) GameControlCalls().ContinueStartedGame();
  });
  GameControlGuard("Init replay control", [&] {
    StepText("gc replay control init");
    LookUpViewVariables();
    Progress(2);
  });
  GameControlGuard("Init SoundEventHandler", [&] {
    StepText("gc sound event handler init");
    g_SoundEventHandler.SetGameFlagsSource([] { return g_GameControl.GetFlags(); });
    const DWORD result = g_SoundEventHandler.StartGame();
    if (XxxFailed(result)) throw CXxxException(result);
  });
  GameControlGuard("Postinit scenario", [&] {
    StepText("gc scenario post init");
    m_pScenario->PrepareForGame(CPlayer::GetScenarioIdOf(CPlayer::GetLocalPlayerId()));
    Progress(3);
  });
  GameControlGuard("Init StaticLightControl", [&] {
    StepText("gc static light control");
    // The waiting entities the entry names were made again by the server's
    // state above.
    ReadStaticLightState(m_pScenario->GetFirstMap(), RequiredEntry(reader, "StaticLightControl"));
    Progress(4);
  });
  GameControlGuard("ui::PrepareGameView", [] { GameControlCalls().PrepareGameView(); });
  GameControlGuard("Init W3EntityControl", [&] {
    StepText("gc w3entitycontrol init");
    std::vector<BYTE> visuals;
    const bool haveVisuals = mode == GAMECONTROL_MODE_SAVEDGAME && TakeEntry(reader, "W3EntityControl", visuals);
    if (mode == GAMECONTROL_MODE_SAVEDGAME && reader.IsOpen() && !haveVisuals)
      throw CVrnFileException(kGameFileEntryMissing, m_strSavePath.GetText());
    CXxxMemStream stream;
    if (haveVisuals)
      stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(visuals.size()),
                  visuals.empty() ? nullptr : visuals.data());
    g_W3EntityControl.Init(m_pScenario, haveVisuals ? &stream : nullptr);
    Progress(5);
  });
  GameControlGuard("Init Ui", [&] {
    StepText("gc ui start game");
    std::vector<BYTE> saved;
    const bool haveSaved = mode == GAMECONTROL_MODE_SAVEDGAME && TakeEntry(reader, "UserInterface", saved);
    CMemoryStream stream;
    if (haveSaved) stream.OpenRead(saved.data(), static_cast<int>(saved.size()));
    GameControlCalls().StartGameUi(haveSaved ? &stream : nullptr);
    StepText("End");
  });
  GameControlGuard("Initial GameServer frames", [&] {
    // A saved game's start block holds where the random stream stood at
    // the save; the start's own draws (every scenario entity draws as it
    // is placed) are not the game's, which goes on from there.
    if (mode == GAMECONTROL_MODE_SAVEDGAME && reader.IsOpen()) CSyncRand::st_ReturnToStartPointer();
    StepText("gc GS 1st frame");
    GameControlCalls().BeforeStartFrame();
    g_pGameServer->Think();
    g_ReplayChecksums.AfterFrame();
    StepText("gc GS 2nd frame");
    GameControlCalls().BeforeStartFrame();
    g_pGameServer->Think();
    g_ReplayChecksums.AfterFrame();
  });
  GameControlGuard("Initial W3EntityControl think", [] {
    g_W3EntityControl.Think();
    g_pGameServer->m_fFrameLimit = static_cast<float>(g_pGameServer->m_iServerFrame);
  });
  m_i64LastPassTime = 0;
  m_i64MaxFrameTime = 0;
  m_i64TotalFrameTime = 0;
  reader.Close();
}
