/*
 * Keeps the state of one game session, from setup to teardown, in a flags word, the game mode, the
 * paths and a serialized block of start parameters. A session runs through InitGame, CreateGame,
 * PreStartGame, SetStarted, LeaveGame and EndGame. CreateGame loads the file and sets up the
 * players; the block is then written here or read from outside, so that a game begins from the
 * same parameters wherever it is played. Other code sees the state through g_PlayerSession, a copy
 * that SyncSession has to refresh after changes.
 */
#include "game/session/GameControl.h"
#include "game/periphery/TrainerLink.h"
#include "game/session/ReplayChecksums.h"
#include "ai/player/AIPlayer.h"
#include "net/NetSystem.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <string>
#include <set>

#include "core/containers/TextUtilities.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "files/Console.h"
#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/GamePaths.h"
#include "game/periphery/GameController.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControlCalls.h"
#include "game/session/GameControlGuard.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "sound/events/SoundEventHandler.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"
#include "world/visual/W3EntityControl.h"
#include "chess/ChessComponent.h"

CGameControl g_GameControl;

namespace {

// Custom and tutorial are left out on purpose: InitGame sets them just before it applies this
// mask.
constexpr DWORD kFlagsClearedByInitGame = GAMECONTROL_FLAG_CREATED | GAMECONTROL_FLAG_RESTART |
                                          GAMECONTROL_FLAG_BLOCKSTORED | GAMECONTROL_FLAG_REPLAYSAVED |
                                          GAMECONTROL_FLAG_INTERLUDE;
// Bits 2 to 19.
constexpr DWORD kFlagsClearedByEndGame = 0x000FFFFCu;
// The player slots whose compact records the start-parameters block carries.
constexpr int kBlockPlayers = kPlayerNormalCount;

// The mask may hold several bits; SetFlag passes its argument through unchanged.
void SetBit(DWORD& flags, DWORD bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
}

}  // namespace

CGameControl::CGameControl() : m_FatalExceptionListener(*this) {}

// Release removes the listener too; doing it here as well covers a session that was never
// released, whose listener would otherwise outlive its owner.
CGameControl::~CGameControl() { XxxRemoveFatalExceptionListener(&m_FatalExceptionListener); }

BYTE CGameControl::CFatalListener::OnFatalException(CXxxCException& exception) {
  m_Owner.OnFatalException(exception);
  return 0;
}

// Copies values into the global view, so a change to the flags, mode or settings stays invisible
// there until the next call. It is const because it writes only to the view.
void CGameControl::SyncSession() const {
  SPlayerSessionView& view = g_PlayerSession;
  view.dwFlags = m_dwFlags;
  view.iGameMode = m_iGameMode;
  view.iGameType = m_GameSettings.GetType();
  view.iObservers = m_GameSettings.GetObservers();
  view.bLockTeams = m_GameSettings.IsLockTeams();
  view.bFullSharedUnitControl = m_GameSettings.IsFullSharedUnitControl();
  view.bMultiplayer = IsMultiplayer();
  // The local human takes the current profile's name and identity; the
  // names the table makes (computer players, default names, teams) are
  // texts of the game data's master table.
  view.pszProfileName = g_PlayerProfile.GetName();
  view.profileUuid = g_PlayerProfile.Uuid;
  view.pTexts = &g_GameData.GetMasterTexts();
}

bool CGameControl::IsMultiplayer() const { return GameControlCalls().IsMultiplayer(); }

// ------------------------------------------------------------------ life cycle

DWORD CGameControl::InitGame(bool bCustomGame, bool bTutorial) {
  GameControlGuard("InitGame", [&] {
    SetBit(m_dwFlags, GAMECONTROL_FLAG_CUSTOM, bCustomGame);
    SetBit(m_dwFlags, GAMECONTROL_FLAG_TUTORIAL, bTutorial);
    for (CXxxString* path : {&m_strScenarioPathRel, &m_strScenarioPath, &m_strSavePathRel, &m_strSavePath,
                             &m_strCampaignPathRel, &m_strCampaignPath})
      *path = "";
    m_strPendingSave = "";
    m_PendingSaveUuid = GUID{};
    // The view is refreshed before CPlayer::InitGame, so the player table is reset with the new
    // custom and tutorial flags in view, and again at the end for the cleared flags and default
    // settings.
    SyncSession();
    GameControlGuard("CPlayer::InitGame", [] { CPlayer::InitGame(); });
    XxxGameSessionLink().SetSessionSettings(&m_GameSettings);
    m_GamePreview.Clear();
    m_GameSettings.ResetDefaults(nullptr);
    m_StartParamsBlock.clear();
    m_dwFlags &= ~kFlagsClearedByInitGame;
    m_bCampaignCompleted = 0;
    m_bAllCampaignsCompleted = 0;
  });
  SyncSession();
  return GAMECONTROL_OK;
}

// Turns a plain open failure into a message that fits what was being opened. A stage index of -1
// means no campaign stage: a new game with -1 reports a missing scenario, with stage 2 a missing
// stage.
DWORD CGameControl::MissingFileCode(int iMode, int iStageIndex) {
  switch (iMode) {
    case GAMECONTROL_MODE_NEWGAME: return iStageIndex == -1 ? GAMECONTROL_E_SCENARIOMISSING : GAMECONTROL_E_STAGEMISSING;
    case GAMECONTROL_MODE_SAVEDGAME: return GAMECONTROL_E_SAVEDGAMEMISSING;
    case GAMECONTROL_MODE_REPLAY: return GAMECONTROL_E_REPLAYMISSING;
    case -1: return GAMECONTROL_E_GAMEFILEMISSING;
    default: return XXX_E_OPENFAILED;
  }
}

// Reports failures as a return code instead of letting them out as exceptions. pszName is not
// used.
DWORD CGameControl::CreateGame(const char* pszPath, const char* pszName, int iMode, int iStageIndex,
                               GameModeParams* pParams) {
  (void)pszName;
  std::string text;
  DWORD code = GameControlRunCaught(
      [&] {
        CreateGameSteps(pszPath, iMode, iStageIndex, pParams);
        SyncSession();
      },
      text);
  if (code == 0) return GAMECONTROL_OK;
  XxxLog("ERROR: CGameControl::CreateGame failed (error: %#010x \"%s\" ; game file: \"%s\")",
         static_cast<unsigned>(code), text.c_str(), pszPath != nullptr ? pszPath : "");
  // The steps may fail halfway, so a session that was created earlier must not go on counting as
  // created.
  m_dwFlags &= ~GAMECONTROL_FLAG_CREATED;
  SyncSession();
  // Only the open failure is translated; other codes go back as they came.
  if (code == XXX_E_OPENFAILED) code = MissingFileCode(iMode, iStageIndex);
  return code;
}

// The order counts: the campaign must be set before the preview loads, the preview before the
// settings are validated, and the mode settled before the start parameters and player setup are
// chosen. The created flag is set at the end, when nothing can throw any more.
void CGameControl::CreateGameSteps(const char* pszPath, int iMode, int iStageIndex, GameModeParams* pParams) {
  // Provisional; the kind found in the file replaces it below, and then the mode asked for, if
  // there was one.
  m_iGameMode = iMode;
  if (iStageIndex != -1)
    SetCampaign(&m_CustomCampaign, false, iStageIndex);
  else
    m_pCampaign = nullptr;
  GameControlGuard("Load game preview", [&] {
    // A preview that is already loaded is reused for a plain file. A campaign stage is always
    // loaded again.
    if (m_GamePreview.GetKind() != -1 && iStageIndex == -1) return;
    const DWORD result = m_GamePreview.Load(pszPath, nullptr, iMode, iStageIndex, false, m_pCampaign, nullptr,
                                            nullptr, nullptr, false);
    if (XxxFailed(result)) throw CXxxException(result);
  });
  GameControlGuard("m_GameSettings.Validate", [&] { m_GameSettings.Validate(&m_GamePreview); });
  const int kind = m_GamePreview.GetKind();
  // The kind becomes the game mode, so anything outside 0 to 2 has to stop here.
  if (kind < 0 || kind > 2) throw CXxxException(GAMECONTROL_E_NOTAVAILABLE);
  m_iGameMode = kind;
  GameControlGuard("CheckFileGameMode", [&] {
    // With -1 the caller accepts whatever the file is. Otherwise the two must match: a file of
    // kind 1 asked for as mode 2 is refused as a bad format.
    if (iMode == -1) return;
    if (!IsGameModeCompatible(kind, iMode)) throw CVrnFileException(XXX_E_BADFORMAT, pszPath);
    m_iGameMode = iMode;
  });
  GameControlGuard("Set game file paths", [&] {
    SetScenarioPath(m_GamePreview.GetText(3).GetText());
    SetSavePath(m_GamePreview.GetGameFilePath().GetText());
    SetCampaignPath(m_GamePreview.GetCampaignPath().GetText());
  });
  // A saved game or replay brings the start parameters it was started with.
  if (m_iGameMode != GAMECONTROL_MODE_NEWGAME) m_StartParamsBlock = XxxGameSessionLink().GetControlState().startParams;
  SyncSession();
  // A new game set up on this machine starts from the scenario's player
  // settings, a joined staging room has them from its host. A replay plays
  // its game again from the same start: its players come with the start
  // parameters, their scenario settings (which slots take a random start
  // location, ...) from the scenario it carries, as the recorded game read
  // them; without them every slot would draw a random start.
  GameControlGuard("Read player setup", [&] {
    const bool replay = m_iGameMode == GAMECONTROL_MODE_REPLAY;
    if ((m_iGameMode != GAMECONTROL_MODE_NEWGAME && !replay) || !XxxGameSessionLink().IsLocalSetup()) return;
    const DWORD result = CPlayer::ReadScenarioSetup(m_GamePreview.GetPreview().m_PlayerSetup);
    if (XxxFailed(result)) throw CXxxException(result);
  });
  // Comes after the scenario's player settings have been read, so the players are created with
  // them in place.
  GameControlGuard("CPlayer::CreateGame", [] { CPlayer::CreateGame(); });
  // Counts the distinct teams of valid players, leaving out observers: players on teams 1, 1 and 2
  // plus an observer give 2. In a team melee the number in the settings stands.
  if (m_GameSettings.GetType() != kGameTypeTeamMelee) {
    std::set<LONG> teams;
    for (int id = 0; id < kPlayerNormalCount; ++id) {
      const CPlayer& p = *CPlayer::Get(id);
      if (p.IsValid() && p.GetTeam() != kTeamObservers) teams.insert(p.GetTeam());
    }
    m_GameSettings.SetNumTeams(static_cast<int>(teams.size()));
  }
  // A block stored for an earlier game must not make PreStartGame skip its serialization for this
  // one.
  m_dwFlags &= ~GAMECONTROL_FLAG_BLOCKSTORED;
  m_dwFlags |= GAMECONTROL_FLAG_CREATED;
  m_pStartParams = pParams;
  SetBit(m_dwFlags, GAMECONTROL_FLAG_CAMPAIGN, m_pCampaign != nullptr);
  m_dwFlags &= ~GAMECONTROL_FLAG_STARTBEGUN;
}

// Starts the same game over without loading the file again; the preview and settings stay as they
// are.
DWORD CGameControl::RecreateGame() {
  GameControlGuard("RecreateGame", [&] {
    // A restarted saved game begins from its scenario as a new game. With the save paths emptied,
    // GetGamePath falls back to the campaign or scenario path, and PreStartGame writes a new block
    // instead of reading the saved one. A replay stays a replay.
    if (m_iGameMode == GAMECONTROL_MODE_SAVEDGAME) {
      m_strSavePathRel = "";
      m_strSavePath = "";
      m_iGameMode = GAMECONTROL_MODE_NEWGAME;
    }
    SyncSession();
    GameControlGuard("CPlayer::RecreateGame", [] { CPlayer::RecreateGame(); });
    m_dwFlags &= ~GAMECONTROL_FLAG_BLOCKSTORED;
    m_dwFlags |= GAMECONTROL_FLAG_CREATED | GAMECONTROL_FLAG_RESTART;
  });
  SyncSession();
  return GAMECONTROL_OK;
}

void CGameControl::PreStartGame() {
  GameControlGuard("PreStartGame", [&] {
    m_dwFlags |= GAMECONTROL_FLAG_PRESTARTING;
    SyncSession();
    // With the block already exchanged there is nothing to do. Otherwise a new game writes its
    // own, while a saved game or replay applies the one CreateGameSteps fetched. This precedes
    // CPlayer::PreStartGame because it also sets the player records and the random start switch.
    if ((m_dwFlags & GAMECONTROL_FLAG_BLOCKSTORED) == 0) SerializeStartParams(m_iGameMode == GAMECONTROL_MODE_NEWGAME);
    GameControlGuard("CPlayer::PreStartGame", [] { CPlayer::PreStartGame(nullptr); });
    m_dwFlags &= ~GAMECONTROL_FLAG_PRESTARTING;
    m_dwFlags |= GAMECONTROL_FLAG_PRESTARTED;
  });
  SyncSession();
}

void CGameControl::SetFlag(DWORD bits, bool bOn) {
  SetBit(m_dwFlags, bits, bOn);
  SyncSession();
}

void CGameControl::SetStarted() {
  // Both bits change in one assignment, so the session is never seen as neither starting nor
  // running.
  m_dwFlags = (m_dwFlags & ~GAMECONTROL_FLAG_STARTING) | GAMECONTROL_FLAG_RUNNING;
  SyncSession();
}

void CGameControl::SetPaused(bool bPause, bool bFirstReason) {
  // The two reasons have separate bits, so ending one leaves the other's bit alone.
  SetBit(m_dwFlags, bFirstReason ? GAMECONTROL_FLAG_PAUSED_USER : GAMECONTROL_FLAG_PAUSED_MESSAGE, bPause);
  if (g_pMeasureSystem != nullptr) {
    if (bPause)
      g_pMeasureSystem->Pause();
    else
      g_pMeasureSystem->Resume();
  } else {
    // Without a measure system the pause is noted in the global flag alone.
    g_bMeasurePaused = bPause ? 1 : 0;
  }
  SyncSession();
}

// Doesn't set the campaign flag or refresh the session view; CreateGameSteps does both later.
void CGameControl::SetCampaign(CCampaignEntry* pCampaign, bool bCatalogue, int iStageIndex) {
  m_pCampaign = pCampaign;
  m_bCatalogueCampaign = bCatalogue ? 1 : 0;
  m_iStageIndex = iStageIndex;
}

void CGameControl::LeaveGame(bool bForce) {
  GameControlGuard("LeaveGame", [&] {
    m_dwFlags |= GAMECONTROL_FLAG_LEAVING;
    // Only a game that is starting or running has a peer to leave and sounds to stop.
    if ((m_dwFlags & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) != 0) {
      GameControlGuard("CNet::GetPeer()->Leave", [] { GameControlCalls().PeerLeave(); });
      GameControlGuard("g_SoundEventHandler.LeaveGame", [] { g_SoundEventHandler.LeaveGame(); });
    }
    // Cleared before the check, so the answers always belong to the game being left. EndGame
    // doesn't touch them, and they can still be read after it.
    m_bCampaignCompleted = 0;
    m_bAllCampaignsCompleted = 0;
    const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
    const bool victorious = local != nullptr && local->HasFlag(kPlayerFlagVictorious);
    // A campaign is complete when its last stage is won, and bForce counts as a win: with 8 stages
    // only index 7 qualifies. All campaigns are complete only if this one comes from the catalogue
    // and is the last entry there; a custom campaign never sets that.
    if ((bForce || victorious) && (m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0 && m_pCampaign != nullptr &&
        m_iStageIndex == m_pCampaign->GetStageCount() - 1) {
      m_bCampaignCompleted = 1;
      if (m_bCatalogueCampaign != 0 && m_pCampaign->Index == g_GameData.m_CampaignRoot.GetStageCount() - 1)
        m_bAllCampaignsCompleted = 1;
    }
  });
  SyncSession();
}

void CGameControl::DeleteMeasures() {
  // The network manager's groups hang below "Net": they go first.
  NetReleaseManager();
  // The AI's pointer is withdrawn before the measure it refers to is deleted.
  AISetThinkMeasure(nullptr);
  // Holds the addresses of the members, so the loop can both delete each measure and null its
  // pointer; running it again then does nothing.
  CMeasure** nodes[] = {&m_pmAiThink, &m_pmW3EntityThink, &m_pmNet,          &m_pmNetPeer,
                        &m_pmSound,   &m_pmDebugCenter,   &m_pmGameControl};
  for (CMeasure** node : nodes) {
    delete *node;
    *node = nullptr;
  }
}

// Callers choose by position, so this order is fixed: 0 is m_pmGameControl, 6 is m_pmDebugCenter.
// It differs from the order of deletion. An index out of range gives null.
CMeasure* CGameControl::GetMeasure(int index) const {
  const CMeasure* const nodes[kMeasureCount] = {m_pmGameControl, m_pmAiThink, m_pmW3EntityThink, m_pmNet,
                                                 m_pmNetPeer,     m_pmSound,   m_pmDebugCenter};
  return index >= 0 && index < kMeasureCount ? const_cast<CMeasure*>(nodes[index]) : nullptr;
}

void CGameControl::EndGame() {
  WithdrawTrainerFile();
  GameControlGuard("EndGame", [&] {
    m_dwFlags |= GAMECONTROL_FLAG_ENDING;
    // A session that never got as far as starting skips to the flags and measures, which lets
    // Release call EndGame without asking about the state.
    if ((m_dwFlags & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) != 0) {
      GameControlGuard("Save LastReplay", [&] {
        // Kept only for a running new game outside a campaign that isn't chess and whose replay
        // hasn't been saved yet. It has to happen first, while the server and scenario still
        // exist.
        if ((m_dwFlags & GAMECONTROL_FLAG_RUNNING) != 0 && (m_dwFlags & GAMECONTROL_FLAG_REPLAYSAVED) == 0 &&
            (m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) == 0 && m_iGameMode == GAMECONTROL_MODE_NEWGAME &&
            !IsChessScenario())
          (void)GameControlCalls().SaveReplay("LastReplay");
      });
      g_ReplayChecksums.Stop();
      GameControlGuard("g_W3EntityControl.EndGame", [] { g_W3EntityControl.EndGame(); });
      GameControlGuard("CNet::GetPeer()->EndGame", [] { GameControlCalls().PeerEndGame(); });
      GameControlGuard("CPlayer::PreEndGame", [] { CPlayer::PreEndGame(); });
      GameControlGuard("g_SoundEventHandler.EndGame", [] { g_SoundEventHandler.EndGame(); });
      GameControlGuard("Release GameServer", [&] {
        // The server goes before its globals and the entity types, and the scenario after the
        // players have ended, so nothing is released ahead of the steps that come before it here.
        delete g_pGameServer;
        g_pGameServer = nullptr;
        NGameServerGlobals::Release();
        // Released only if this session holds them; the reset keeps a second EndGame from
        // releasing them again.
        if (m_bEntityTypes) ReleaseEntityTypes();
        m_bEntityTypes = false;
      });
      GameControlGuard("CPlayer::EndGame", [] { CPlayer::EndGame(); });
      GameControlGuard("Release scenario", [&] {
        delete m_pScenario;
        m_pScenario = nullptr;
      });
    }
    m_dwFlags &= ~kFlagsClearedByEndGame;
    GameControlGuard("Release measures", [&] { DeleteMeasures(); });
  });
  SyncSession();
}

void CGameControl::Release() {
  EndGame();
  DeleteGameController();
  XxxRemoveFatalExceptionListener(&m_FatalExceptionListener);
}

// -1 means no campaign or no such stage.
int CGameControl::GetStageKind(int stage) const {
  const CCampaignEntry* entry = m_pCampaign != nullptr ? m_pCampaign->GetStage(stage) : nullptr;
  return entry != nullptr ? entry->Type : -1;
}

const char* CGameControl::GetStageMovie(int) const { return ""; }

bool CGameControl::IsChessScenario() const { return g_bChessScenario != 0; }

// Compares the text form without regard to case. The option is 1 for the second scenario and 0 for
// the first, but also 0 for no match, so the return value has to be read with it. It may be null.
bool CGameControl::IsChessScenarioUuid(const GUID& uuid, BYTE* option) {
  char text[64] = {};
  XxxFormatGuid(uuid, text, static_cast<int>(sizeof(text)));
  const bool first = strcasecmp(text, kChessScenarioUuid0) == 0;
  const bool second = strcasecmp(text, kChessScenarioUuid1) == 0;
  if (option != nullptr) *option = second ? 1 : 0;
  return first || second;
}

bool CGameControl::SelectChessScenario(const GUID& uuid) {
  BYTE option = 0;
  const bool found = IsChessScenarioUuid(uuid, &option);
  // Written on every call, so choosing an ordinary scenario also switches off chess left over from
  // an earlier one. The chess option keeps its old value in that case.
  g_bChessScenario = found ? 1 : 0;
  if (found) SetChessOption(option);
  return found;
}

// ----------------------------------------------------------------------- paths

std::string CGameControl::ExpandPathMacros(const char* pszPath) { return ::ExpandPathMacros(pszPath); }
// The leading :: picks the free function of the same name; without it the member would call itself
// without end.
std::string CGameControl::MakePathMacro(const char* pszPath) { return ::MakePathMacro(pszPath); }
std::string CGameControl::ResolveDataPath(const char* pszPath) { return ::ResolveDataPath(pszPath); }

// Kinds 0 to 2 must equal the mode; a kind outside that range is accepted with any mode.
bool CGameControl::IsGameModeCompatible(int iFileKind, int iMode) {
  if (iFileKind >= 0 && iFileKind <= 2) return iFileKind == iMode;
  return true;
}

// Keeps both forms of a path in step whichever one is given: an absolute path yields the macro
// form, anything else is kept as it is and expanded. Null or empty text clears both.
void CGameControl::SetPathPair(CXxxString& rel, CXxxString& full, const char* pszPath) {
  if (pszPath == nullptr || *pszPath == '\0') {
    rel = "";
    full = "";
  } else if (XxxIsAbsoluteGamePath(pszPath)) {
    full = pszPath;
    rel = ::MakePathMacro(pszPath).c_str();
  } else {
    rel = pszPath;
    full = ::ExpandPathMacros(pszPath).c_str();
  }
}

void CGameControl::SetScenarioPath(const char* pszPath) { SetPathPair(m_strScenarioPathRel, m_strScenarioPath, pszPath); }
void CGameControl::SetSavePath(const char* pszPath) { SetPathPair(m_strSavePathRel, m_strSavePath, pszPath); }
void CGameControl::SetCampaignPath(const char* pszPath) { SetPathPair(m_strCampaignPathRel, m_strCampaignPath, pszPath); }

// The most specific file wins: a saved game before the campaign, the campaign before the scenario.
// GetGamePathRel uses the same order, so that both name the same file.
const char* CGameControl::GetGamePath() const {
  for (const CXxxString* path : {&m_strSavePath, &m_strCampaignPath, &m_strScenarioPath})
    if (path->GetLength() > 0) return path->GetText();
  return "";
}

const char* CGameControl::GetGamePathRel() const {
  for (const CXxxString* path : {&m_strSavePathRel, &m_strCampaignPathRel, &m_strScenarioPathRel})
    if (path->GetLength() > 0) return path->GetText();
  return "";
}

// ------------------------------------------------------- start-parameters block

void CGameControl::SerializeStartParams(bool bStore) {
  // The block holds, in order, the begun byte, the player records, the random start byte, the
  // peer's data, for chess a mark with a 4-byte delay, and the data of SyncStartParameters. The
  // reading half below takes them in the same order, so a change here needs its counterpart there.
  if (bStore) {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    const BYTE begun = (m_dwFlags & GAMECONTROL_FLAG_STARTBEGUN) != 0 ? 1 : 0;
    stream.Write(&begun, 1);
    for (int id = 0; id < kBlockPlayers; ++id) {
      // SaveToStream serves both directions: the reading half calls it too, and the stream's mode
      // decides.
      const DWORD result = CPlayer::Get(id)->SaveToStream(stream);
      if (XxxFailed(result)) throw CXxxException(result);
    }
    BYTE randomStart = 1;
    // Random start locations are on unless the console variable exists and is exactly 0; 0.5 still
    // leaves them on.
    const int index = g_pConsole != nullptr ? g_pConsole->FindVariable("plr_RandomStartLocations") : 0;
    if (index > 0 && g_pConsole->GetVariableFloat(index) == 0.0f) randomStart = 0;
    // The writer applies the value to itself as well, so it plays with the same switch as those
    // who read the block.
    CPlayer::SetRandomStartLocations(randomStart);
    stream.Write(&randomStart, 1);
    GameControlCalls().SerializePeerStartData(stream);
    // A chess game: every peer carries the engine's moves out after the
    // host's delay.
    g_iChessMoveDelayFrames = kChessDefaultMoveDelay;
    if (IsChessScenarioUuid(m_GamePreview.GetScenarioUuid(), nullptr)) {
      g_iChessMoveDelayFrames = ReadChessMoveDelayFrames();
      const BYTE mark = kStartParamsChessMark;
      stream.Write(&mark, 1);
      const LONG delay = g_iChessMoveDelayFrames;
      stream.Write(&delay, 4);
    }
    const DWORD sync = NGameServerGlobals::SyncStartParameters(stream);
    if (sync != 0) throw CXxxException(sync);
    // Replaced only once everything has been written, so a failure on the way leaves the former
    // block intact.
    m_StartParamsBlock.assign(array.items, array.items + array.count);
    return;
  }
  // Read from a copy: the block stays as it came.
  std::vector<BYTE> bytes(m_StartParamsBlock);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  // Also catches an empty block, which was opened above with a null pointer and size 0.
  if (stream.GetRemaining() < 1) throw CXxxException(XXX_E_STREAMREAD);
  BYTE begun = 0;
  stream.Read(&begun, 1);
  SetBit(m_dwFlags, GAMECONTROL_FLAG_STARTBEGUN, begun != 0);
  for (int id = 0; id < kBlockPlayers; ++id) {
    const DWORD result = CPlayer::Get(id)->SaveToStream(stream);
    // A bare XXX_E_FAIL says nothing about the cause, so it is reported as a read error.
    if (XxxFailed(result)) throw CXxxException(result == XXX_E_FAIL ? XXX_E_STREAMREAD : result);
  }
  if (stream.GetRemaining() < 1) throw CXxxException(XXX_E_STREAMREAD);
  BYTE randomStart = 0;
  stream.Read(&randomStart, 1);
  if (randomStart > 1) throw CXxxException(XXX_E_BADFORMAT);
  CPlayer::SetRandomStartLocations(randomStart);
  GameControlCalls().SerializePeerStartData(stream);
  // The chess part (a block without it: the default delay); the rule
  // switches that follow otherwise are 0 or 1.
  LONG delay = kChessDefaultMoveDelay;
  // Looks at the next byte without taking it: if it isn't the mark, it belongs to the data that
  // SyncStartParameters reads next and must stay in the stream.
  if (stream.GetRemaining() > 0 && *stream.cursor == kStartParamsChessMark) {
    stream.Skip(1);
    if (stream.GetRemaining() < 4) throw CXxxException(XXX_E_STREAMREAD);
    stream.Read(&delay, 4);
    if (delay < 1 || delay > kChessMaxMoveDelayFrames) throw CXxxException(XXX_E_BADFORMAT);
  }
  const DWORD sync = NGameServerGlobals::SyncStartParameters(stream);
  if (sync != 0) throw CXxxException(sync);
  // Leftover bytes mean that writer and reader disagree about the layout, so the block is refused
  // even though each part could be read.
  if (stream.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
  // Set last, so a refused block leaves the delay alone. The players and the random start switch
  // have been changed by then, which is why SetStartParamsBlock resets the session on failure.
  g_iChessMoveDelayFrames = delay;
}

// Always writes a fresh block from the current state. On failure out is left untouched.
DWORD CGameControl::GetStartParamsBlock(SStartParamsBlock& out) {
  try {
    SerializeStartParams(true);
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  out.dwSize = static_cast<DWORD>(m_StartParamsBlock.size());
  // Points into the session's own buffer, so it holds only until the block is next written,
  // replaced or cleared, for example by InitGame.
  out.pData = m_StartParamsBlock.data();
  out.dwMark = 1;
  // Tells PreStartGame not to serialize again, so the game starts from the very block that was
  // handed out.
  m_dwFlags |= GAMECONTROL_FLAG_BLOCKSTORED;
  SyncSession();
  return GAMECONTROL_OK;
}

void CGameControl::ResetToInitGame() {
  InitGame((m_dwFlags & GAMECONTROL_FLAG_CUSTOM) != 0, (m_dwFlags & GAMECONTROL_FLAG_TUTORIAL) != 0);
}

DWORD CGameControl::SetStartParamsBlock(const void* pData, DWORD dwSize) {
  const DWORD keptFlags = m_dwFlags;
  try {
    const BYTE* bytes = static_cast<const BYTE*>(pData);
    // Null with size 0 passes here as an empty block and is then refused by SerializeStartParams,
    // which needs at least one byte.
    if (bytes == nullptr && dwSize != 0) throw CXxxException(XXX_E_STREAMREAD);
    m_StartParamsBlock.assign(bytes, bytes + dwSize);
    SerializeStartParams(false);
  } catch (CXxxCException& e) {
    DWORD code = e.GetCode();
    // The exception may carry a code that doesn't count as a failure; the caller must still not
    // take a refused block for success.
    if (!XxxFailed(code)) code = XXX_E_BADFORMAT;
    // Nothing half read stays: the session as a new game left it.
    m_dwFlags = keptFlags;
    // Takes custom and tutorial from the flags, so these have to be restored first.
    ResetToInitGame();
    return code;
  }
  m_dwFlags |= GAMECONTROL_FLAG_BLOCKSTORED;
  // Publishes the begun flag that came with the block along with the stored one.
  SyncSession();
  return GAMECONTROL_OK;
}

// ------------------------------------------------------- network save requests

bool CGameControl::IsSafeSaveName(const char* pszName) {
  if (pszName == nullptr || *pszName == '\0') return false;
  // Counting stops one past the limit, which is enough to tell that a name is too long without
  // walking all of it.
  const std::size_t length = strnlen(pszName, kNetworkSaveNameMax + 1);
  if (length > kNetworkSaveNameMax) return false;
  // The name has to be a bare file name: no folder separators and no drive colon. The check below
  // refuses two dots in a row anywhere, so "a..b" fails as well.
  if (std::strpbrk(pszName, "\\/:") != nullptr) return false;
  return std::strstr(pszName, "..") == nullptr;
}

bool CGameControl::OnNetworkSaveRequest(int sender, const char* pszName, const GUID& uuid) {
  if (!IsSafeSaveName(pszName)) {
    XxxLog("WARNING: CGameControl::OnNetworkSaveRequest: save name refused (player %d)", sender);
    return false;
  }
  // One request at a time: while a name is pending, further ones are turned down without a notice.
  // InitGame clears it.
  if (m_strPendingSave.GetLength() > 0) return false;
  std::string shown(pszName);
  // The notice shows the name without its last extension: "round1.sav" becomes "round1" and
  // "a.b.sav" becomes "a.b". A dot in first place is kept, so ".sav" doesn't turn into empty text.
  // The pending name keeps its extension.
  if (const std::size_t dot = shown.rfind('.'); dot != std::string::npos && dot > 0) shown.resize(dot);
  GameControlCalls().PostSaveNotice(sender, shown.c_str());
  m_strPendingSave = pszName;
  m_PendingSaveUuid = uuid;
  return true;
}
