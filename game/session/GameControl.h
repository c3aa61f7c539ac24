// The game session: the one object that holds the game being prepared,
// started, run, left and ended (g_GameControl), with its flags, the paths
// of its scenario, saved game and campaign, the game-file preview, the game
// settings, the start-parameters block every peer shares, the scenario and
// the session's measure nodes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "core/errors/FatalError.h"
#include "game/gamefiles/GameFile.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "platform/win32/Win32Types.h"

class CMeasure;
class CScenario;
class CStream;
class IPropertyArchive;
class CXxxMemStream;
class GameModeParams;
struct SXxxCountry;

inline constexpr DWORD GAMECONTROL_OK = 0x00048000u;
// "Not available" (also: a game file of an unknown kind).
inline constexpr DWORD GAMECONTROL_E_NOTAVAILABLE = 0x80048003u;
// A game file or game part that is missing, by what was asked for.
inline constexpr DWORD GAMECONTROL_E_GAMEFILEMISSING = 0x8004A801u;
inline constexpr DWORD GAMECONTROL_E_SCENARIOMISSING = 0x8004A802u;
inline constexpr DWORD GAMECONTROL_E_SAVEDGAMEMISSING = 0x8004A803u;
inline constexpr DWORD GAMECONTROL_E_REPLAYMISSING = 0x8004A804u;
inline constexpr DWORD GAMECONTROL_E_STAGEMISSING = 0x8004A805u;
// A single-player saved game of more than one human player.
inline constexpr DWORD GAMECONTROL_E_MANYHUMANS = 0x8004A811u;

// Session flags.
inline constexpr DWORD GAMECONTROL_FLAG_CUSTOM = 0x1u;
inline constexpr DWORD GAMECONTROL_FLAG_TUTORIAL = 0x2u;
inline constexpr DWORD GAMECONTROL_FLAG_CREATED = 0x4u;
inline constexpr DWORD GAMECONTROL_FLAG_RESTART = 0x8u;
inline constexpr DWORD GAMECONTROL_FLAG_BLOCKSTORED = 0x10u;
inline constexpr DWORD GAMECONTROL_FLAG_PRESTARTING = 0x20u;
inline constexpr DWORD GAMECONTROL_FLAG_STARTING = 0x40u;
inline constexpr DWORD GAMECONTROL_FLAG_STARTBEGUN = 0x80u;
inline constexpr DWORD GAMECONTROL_FLAG_PRESTARTED = 0x100u;
inline constexpr DWORD GAMECONTROL_FLAG_RUNNING = 0x200u;
inline constexpr DWORD GAMECONTROL_FLAG_PAUSED_USER = 0x400u;
inline constexpr DWORD GAMECONTROL_FLAG_PAUSED_MESSAGE = 0x800u;
inline constexpr DWORD GAMECONTROL_FLAG_WAITING = 0x1000u;
inline constexpr DWORD GAMECONTROL_FLAG_OUTOFSYNC = 0x2000u;
inline constexpr DWORD GAMECONTROL_FLAG_REPLAYSAVED = 0x4000u;
inline constexpr DWORD GAMECONTROL_FLAG_DECIDED = 0x8000u;
inline constexpr DWORD GAMECONTROL_FLAG_LEAVING = 0x10000u;
inline constexpr DWORD GAMECONTROL_FLAG_ENDING = 0x20000u;
inline constexpr DWORD GAMECONTROL_FLAG_INTERLUDE = 0x40000u;
inline constexpr DWORD GAMECONTROL_FLAG_CAMPAIGN = 0x100000u;
inline constexpr DWORD GAMECONTROL_FLAG_ENDLOOP = 0x2000000u;

// Game modes.
inline constexpr int GAMECONTROL_MODE_NEWGAME = 0;
inline constexpr int GAMECONTROL_MODE_SAVEDGAME = 1;
inline constexpr int GAMECONTROL_MODE_REPLAY = 2;

// A campaign stage's kind: a cinematic is played, the others are games.
inline constexpr int GAMECONTROL_STAGE_CINEMATIC = 2;

// The two scenarios played with the chess engine, by their Uuid's text.
// The mark of the start-parameters block's chess part (after the peer's
// start data; the rule switches that follow without it are 0 or 1).
inline constexpr BYTE kStartParamsChessMark = 0x43;
inline constexpr const char* kChessScenarioUuid0 = "cb3c047a-e2cc-4ef5-88c4-9e9df3d58532";
inline constexpr const char* kChessScenarioUuid1 = "e312dcae-371b-456a-8519-d03f6611735d";

// The start-parameters block as the staging room sends it: size, data
// (owned by the session) and the mark 1.
struct SStartParamsBlock {
  DWORD dwSize = 0;
  const BYTE* pData = nullptr;
  DWORD dwMark = 0;
};

// The time budget of one pass's frames (us): without and with network
// players.
inline constexpr ULONGLONG kGameControlFrameBudget = 100000;
inline constexpr ULONGLONG kGameControlNetworkFrameBudget = 500000;

// Saved games and replays: no name or an absolute one; a file that could
// not be deleted; the copy to "LastReplay.rep" failed; the rename failed;
// a folder that could not be made.
inline constexpr DWORD GAMECONTROL_E_BADSAVENAME = 0x80048002u;
inline constexpr DWORD GAMECONTROL_E_DELETEFAILED = 0x80048809u;
inline constexpr DWORD GAMECONTROL_E_COPYFAILED = 0x8004880Au;
inline constexpr DWORD GAMECONTROL_E_RENAMEFAILED = 0x8004880Bu;
inline constexpr DWORD GAMECONTROL_E_FOLDERFAILED = 0x80048819u;
// The online connection time-out while a game is being saved (ms).
inline constexpr DWORD kGameControlSaveOnlineTimeout = 120000;

// Longest name of a network save request (the notice's text).
inline constexpr std::size_t kNetworkSaveNameMax = 63;

class CGameControl {
 public:
  CGameControl();
  CGameControl(const CGameControl&) = delete;
  CGameControl& operator=(const CGameControl&) = delete;
  ~CGameControl();

  // Registers the session's console entries, derives the player's country
  // and region and connects the fatal-exception listener. XXX_OK or the
  // first failing registration's code.
  DWORD Init();
  DWORD InitGame(bool bCustomGame, bool bTutorial);
  // Reads the game file (pszPath) and prepares the game; iMode -1 takes the
  // file's own kind, iStageIndex -1 is no campaign stage; pParams (may be
  // null) is filled when the game starts. Never throws.
  DWORD CreateGame(const char* pszPath, const char* pszName, int iMode, int iStageIndex, GameModeParams* pParams);
  // One stage of a campaign (game/session/CampaignGames.cpp): -1, -1
  // continues the campaign being played with its next stage.
  DWORD CreateCampaignGame(int iCampaignIndex, int iStageIndex, GameModeParams* pParams = nullptr);
  DWORD RecreateGame();
  void PreStartGame();
  // The 26 guarded steps from a created game to a running one: 0 when the
  // game is ready, else the failure's code (the session then ended).
  DWORD StartGame();
  void SetStarted();
  // One pass of the running game: the network, the sound and the game
  // controller step once, then the server frames that are due and released
  // run, each followed by the visual entities' think, within the time
  // budget. A pending network save is written first. Throws what its
  // guards pass on.
  void Think();
  void SetPaused(bool bPause, bool bFirstReason);
  void LeaveGame(bool bForce);
  void EndGame();
  void Release();

  // The start-parameters block.
  void SerializeStartParams(bool bStore);
  DWORD GetStartParamsBlock(SStartParamsBlock& out);
  // Bad input (a cut block, trailing bytes, players out of range): the
  // reader's code (0x80048005 or 0x80048811), and the session as InitGame
  // left it.
  DWORD SetStartParamsBlock(const void* pData, DWORD dwSize);
  const std::vector<BYTE>& GetStartParamsBytes() const { return m_StartParamsBlock; }

  // Handler of the network's save requests; false when the request was
  // dropped (a name that is not a bare file name, or one pending).
  bool OnNetworkSaveRequest(int sender, const char* pszName, const GUID& uuid);
  static bool IsSafeSaveName(const char* pszName);
  const CXxxString& GetPendingSave() const { return m_strPendingSave; }
  const GUID& GetPendingSaveUuid() const { return m_PendingSaveUuid; }

  // Saved games and replays (GameControlSave.cpp). WriteGameArchive writes
  // one packed archive to pszPath (through a temporary name) or, with no
  // path, into pStream; pUuid null gives a new GUID; bXml writes the five
  // property entries as XML. The result is 0x00048000 or the failure's
  // code; a failed save leaves no temporary file and an existing final file
  // as it was unless the rename was reached. Never throws.
  DWORD WriteGameArchive(const char* pszPath, const GUID* pUuid, bool bReplay, bool bXml, CStream* pStream);
  // A saved game under the profile's "SavedGame\Singleplayer" (or
  // "Multiplayer") folder; the result goes out as notice 16 too.
  DWORD SaveGame(const char* pszName, const GUID* pUuid);
  // A replay under the save folder's "Replay"; sets the replay-saved bit.
  DWORD SaveReplay(const char* pszName, const GUID* pUuid);
  // The "GameControl" entry's values (the same for both kinds).
  void GameStartData(IPropertyArchive& archive, bool bReplay);
  // The emergency save of a crash: the frame report into the log and,
  // unless a replay plays, the game as the crash output's "SavedGame.sav".
  void OnFatalException(CXxxCException& exception);
  // The temporary name of a path: "%s.tmp" with an extension, "%ssav.tmp"
  // (or "rep") for one ending in ".", else "%s.sav.tmp" (or ".rep.tmp").
  static std::string GameArchiveTempName(const char* pszPath, bool bReplay);
  // Why a save is not allowed now (0 when it is), by WriteGameArchive's
  // rules.
  DWORD CheckSaveAllowed(bool bReplay) const;
  // The profile's start parameters that a saved game updates (may be null).
  void SetStartParams(GameModeParams* pParams) { m_pStartParams = pParams; }

  // Paths.
  void SetScenarioPath(const char* pszPath);
  void SetSavePath(const char* pszPath);
  void SetCampaignPath(const char* pszPath);
  const char* GetGamePath() const;
  const char* GetGamePathRel() const;
  const CXxxString& GetScenarioPath() const { return m_strScenarioPath; }
  const CXxxString& GetScenarioPathRel() const { return m_strScenarioPathRel; }
  const CXxxString& GetSavePath() const { return m_strSavePath; }
  const CXxxString& GetSavePathRel() const { return m_strSavePathRel; }
  const CXxxString& GetCampaignPath() const { return m_strCampaignPath; }
  const CXxxString& GetCampaignPathRel() const { return m_strCampaignPathRel; }
  static std::string ExpandPathMacros(const char* pszPath);
  static std::string MakePathMacro(const char* pszPath);
  static std::string ResolveDataPath(const char* pszPath);
  static bool IsGameModeCompatible(int iFileKind, int iMode);
  // What a missing file (0x80048806) becomes for the mode and stage asked.
  static DWORD MissingFileCode(int iMode, int iStageIndex);
  // Sets the chess option and the chess-scenario flag when the Uuid is one
  // of the chess scenarios'; true then.
  static bool SelectChessScenario(const GUID& uuid);
  // Whether the scenario is one of the two chess scenarios, and its
  // variant option (0 or 1).
  static bool IsChessScenarioUuid(const GUID& uuid, BYTE* option);
  bool IsMultiplayer() const;

  DWORD GetFlags() const { return m_dwFlags; }
  // The bits that other parts own: waiting for players (network peer),
  // out of sync (the check), game decided (the end-of-game evaluation).
  void SetFlag(DWORD bits, bool bOn);
  int GetGameMode() const { return m_iGameMode; }
  bool LeftLastStage() const { return m_bCampaignCompleted != 0; }
  bool LeftLastCampaign() const { return m_bAllCampaignsCompleted != 0; }
  int GetCampaign() const { return m_pCampaign != nullptr ? m_pCampaign->Index : -1; }
  int GetCurrentStage() const { return m_iStageIndex; }
  // The catalogue entry of the stage being played (null outside a
  // campaign or past its stages).
  const CCampaignEntry* GetCurrentStageEntry() const {
    return m_pCampaign != nullptr ? m_pCampaign->GetStage(m_iStageIndex) : nullptr;
  }
  // The skip-statistics-screen flag a scenario's result sets: the end-game
  // menu takes it (clears it) and shows nothing once.
  void SetSkipStatistics() { m_bSkipStatistics = true; }
  bool TakeSkipStatistics() {
    const bool skip = m_bSkipStatistics;
    m_bSkipStatistics = false;
    return skip;
  }
  int GetStageKind(int stage) const;
  const char* GetStageMovie(int stage) const;
  bool IsChessScenario() const;
  CGameFile& GetGamePreview() { return m_GamePreview; }
  CGameSettings& GetGameSettings() { return m_GameSettings; }
  CScenario* GetScenario() const { return m_pScenario; }
  LONG GetTotalNumGSFrames() const { return m_iTotalNumGSFrames; }
  // The campaign being played (not owned), a catalogue entry or the
  // custom campaign.
  void SetCampaign(CCampaignEntry* pCampaign, bool bCatalogue, int iStageIndex);
  CCampaignEntry& GetCustomCampaign() { return m_CustomCampaign; }
  // The session's measure nodes in creation order (null when none).
  CMeasure* GetMeasure(int index) const;
  static constexpr int kMeasureCount = 7;
  ULONGLONG GetLastPassTime() const { return m_i64LastPassTime; }
  ULONGLONG GetMaxFrameTime() const { return m_i64MaxFrameTime; }
  ULONGLONG GetTotalFrameTime() const { return m_i64TotalFrameTime; }

  // Called with each guard's name as the step enters it (tests record).
  static void SetStepTracer(std::function<void(const char*)> tracer);
  // Fails the step of that name with the code as it enters it (tests).
  static void SetStepFailure(const char* pszStep, DWORD code);

  // The country and region found by Init.
  const SXxxCountry* GetCountry() const { return m_pCountry; }

 private:
  class CFatalListener : public CXxxFatalExceptionListener {
   public:
    explicit CFatalListener(CGameControl& owner) : m_Owner(owner) {}
    BYTE OnFatalException(CXxxCException& exception) override;

   private:
    CGameControl& m_Owner;
  };

  void SyncSession() const;
  void WriteGameArchiveSteps(const char* pszPath, const GUID* pUuid, bool bReplay, bool bXml, CStream* pStream,
                             std::string& tempName);
  static DWORD SaveGameCommand(int argc, const char** argv, void* context);
  static DWORD SaveReplayCommand(int argc, const char** argv, void* context);
  void ThinkFrames(ULONGLONG now, ULONGLONG maxFrameTime, ULONGLONG totalFrameTime);
  void SetPathPair(CXxxString& rel, CXxxString& full, const char* pszPath);
  void CreateGameSteps(const char* pszPath, int iMode, int iStageIndex, GameModeParams* pParams);
  void StartGameSteps();
  void ResetToInitGame();
  void DeleteMeasures();
  void InitCountry(std::string& chatRoom, std::string& region);
  DWORD RegisterConsoleEntries(const std::string& chatRoom, const std::string& region);

  DWORD m_dwFlags = 0;
  BYTE m_bCampaignCompleted = 0;
  BYTE m_bAllCampaignsCompleted = 0;
  CXxxString m_strScenarioPathRel, m_strScenarioPath;
  CXxxString m_strSavePathRel, m_strSavePath;
  CXxxString m_strCampaignPathRel, m_strCampaignPath;
  CGameFile m_GamePreview;
  CGameSettings m_GameSettings;
  int m_iGameMode = 0;
  CCampaignEntry m_CustomCampaign;
  CCampaignEntry* m_pCampaign = nullptr;
  BYTE m_bCatalogueCampaign = 0;
  int m_iStageIndex = -1;
  GameModeParams* m_pStartParams = nullptr;
  std::vector<BYTE> m_StartParamsBlock;
  CScenario* m_pScenario = nullptr;
  LONG m_iTotalNumGSFrames = 0;
  CXxxString m_strPendingSave;
  GUID m_PendingSaveUuid = {};
  CMeasure* m_pmGameControl = nullptr;
  CMeasure* m_pmAiThink = nullptr;
  CMeasure* m_pmNet = nullptr;
  CMeasure* m_pmNetPeer = nullptr;
  CMeasure* m_pmSound = nullptr;
  CMeasure* m_pmDebugCenter = nullptr;
  CMeasure* m_pmW3EntityThink = nullptr;
  ULONGLONG m_i64LastPassTime = 0;
  ULONGLONG m_i64MaxFrameTime = 0;
  ULONGLONG m_i64TotalFrameTime = 0;
  CFatalListener m_FatalExceptionListener;
  const SXxxCountry* m_pCountry = nullptr;
  // The game's entity types were made by this start.
  bool m_bEntityTypes = false;
  // A save from the fatal-error handler (no profile update, no copy).
  bool m_bFatalSave = false;
  bool m_bSkipStatistics = false;
};

extern CGameControl g_GameControl;
// The country the program uses for the lobby and the statistics.
extern const SXxxCountry* g_pXxxDefaultCountry;
