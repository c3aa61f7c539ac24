// Campaign games, the profile's preset game, the game-mode names and the
// files of a movie.
#include "game/session/CampaignGames.h"

#include <cstring>
#include <string>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/Paths.h"
#include "files/TextTable.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/GameControlGuard.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/tables/GameData.h"

namespace {

// A cinematic stage whose video or sound is missing.
constexpr DWORD kMovieMissingCode = 0x80048801u;
// Stage type that additionally sets GAMECONTROL_FLAG_INTERLUDE once its game is created.
constexpr int kStageInterlude = 4;

// Without a text table the key itself is returned, so a caller still has something to show; a null
// or empty key gives an empty string.
std::string LookupText(const char* pszKey) {
  if (pszKey == nullptr || *pszKey == '\0') return std::string();
  const CTextTable* texts = XxxGameSessionLink().GetTexts();
  return texts != nullptr ? std::string(texts->Lookup(pszKey, pszKey)) : std::string(pszKey);
}

// Versions are ordered by major, minor and the two build numbers.
unsigned long long VersionKey(const XxxVersion& v) {
  return (static_cast<unsigned long long>(v.m_byMajor) << 40) | (static_cast<unsigned long long>(v.m_byMinor) << 32) |
         (static_cast<unsigned long long>(v.m_wBuild) << 16) | v.m_wRevision;
}

bool IsZeroVersion(const XxxVersion& v) { return VersionKey(v) == 0; }

bool IsPlainFile(const char* pszPath) { return XxxFileExists(pszPath) && !XxxIsDirectory(pszPath); }

// A stored game-file path names a file: an absolute one a regular file of
// the disk, a relative one (a scenario of the data set, as the session
// stores it) a file of the data folder's resources.
bool GameFileExists(const char* pszStored) {
  const std::string resolved = ResolveDataPath(pszStored);
  // Tested before the split into absolute and relative, so a climbing path is refused in either
  // form.
  if (resolved.empty() || XxxPathClimbs(resolved.c_str())) return false;
  if (XxxIsAbsoluteGamePath(resolved.c_str())) return XxxIsRegularFile(resolved.c_str());
  return g_GameData.m_pRoot != nullptr && g_GameData.m_pRoot->Exists(resolved.c_str());
}

// The campaign of a campaign-stage record: the catalogue's entry, or for
// index -1 the custom campaign read from the record's file. Null with the
// reader's code when it cannot be had.
CCampaignEntry* PresetCampaign(const GameModeParams& params, DWORD* pCode) {
  *pCode = 0;
  // The code stays 0 here, so a null result with code 0 means the catalogue has no such campaign,
  // while a failed file read comes with its own code.
  if (params.CampaignIndex != -1) return g_GameData.m_CampaignRoot.GetStage(params.CampaignIndex);
  // The entry belongs to g_GameControl and is filled anew by each read, so the returned pointer is
  // only good until the next custom campaign is loaded.
  CCampaignEntry& custom = g_GameControl.GetCustomCampaign();
  const std::string path = CGameControl::ExpandPathMacros(params.GameFilePath.GetText());
  *pCode = g_GameControl.GetGamePreview().Load(path.c_str(), nullptr, params.GameMode, -1, false, &custom, nullptr,
                                              nullptr, nullptr, true);
  return XxxFailed(*pCode) ? nullptr : &custom;
}

}  // namespace

// Replaces the movie's extension with one per file kind: "Intro.avi" gives "Intro.ork" under the
// install folder, "Sound\Movie\Intro.ogg" and ".\Movie\Intro.sub". No separator is put after the
// install folder, so that string has to bring its own. Names over 1023 characters are cut, and
// null is treated as an empty name.
SMoviePaths GetMoviePaths(const char* pszMovie) {
  char name[1024];
  std::snprintf(name, sizeof(name), "%s", pszMovie != nullptr ? pszMovie : "");
  if (XxxPathExtension(name) != nullptr) XxxPathRemoveExtension(name);
  SMoviePaths paths;
  paths.video = XxxGameSessionLink().GetInstallFolder() + name + ".ork";
  paths.sound = std::string("Sound\\Movie\\") + name + ".ogg";
  paths.subtitles = std::string(".\\Movie\\") + name + ".sub";
  return paths;
}

std::string GetGameModeName(int iGameMode) { return LookupText(GameModeParams::GetGameModeKey(iGameMode)); }

// Failures arrive by two routes: ordinary ones are stored in result and leave the lambda by
// return, thrown ones are turned into code by GameControlRunCaught. An index of -1 means "carry
// on": for the campaign it keeps m_pCampaign, for the stage it takes the one after the current.
DWORD CGameControl::CreateCampaignGame(int iCampaignIndex, int iStageIndex, GameModeParams* pParams) {
  std::string text;
  DWORD result = GAMECONTROL_OK;
  const DWORD code = GameControlRunCaught(
      [&] {
        GameControlGuard("CreateCampaignGame", [&] {
          // Both indices at -1 during a campaign that did not come from the catalogue: the next
          // stage has to be created from the campaign's file instead of a catalogue entry.
          if (iCampaignIndex == -1 && iStageIndex == -1 && (m_dwFlags & GAMECONTROL_FLAG_CAMPAIGN) != 0 &&
              m_bCatalogueCampaign == 0) {
            GameControlGuard("Continue custom campaign", [&] {
              // These values are copied out before InitGame, so that CreateGame does not depend on
              // what the reset leaves in the members.
              GameModeParams* params = m_pStartParams;
              const int next = m_iStageIndex + 1;
              const int mode = m_iGameMode;
              const std::string path = GetGamePathRel();
              InitGame(true, false);
              result = CreateGame(path.c_str(), nullptr, mode, next, params);
            });
            return;
          }
          m_dwFlags |= GAMECONTROL_FLAG_CAMPAIGN;
          if (iCampaignIndex != -1) m_pCampaign = g_GameData.m_CampaignRoot.GetStage(iCampaignIndex);
          m_bCatalogueCampaign = 1;
          // With the session at stage 2, an argument of -1 selects stage 3, while an argument of 0
          // restarts at the first stage.
          m_iStageIndex = iStageIndex != -1 ? iStageIndex : m_iStageIndex + 1;
          // Indices the catalogue does not have leave nothing to create.
          if (m_pCampaign == nullptr) {
            m_dwFlags &= ~GAMECONTROL_FLAG_CREATED;
            result = GAMECONTROL_E_STAGEMISSING;
            return;
          }
          const CCampaignEntry* stage = m_pCampaign->GetStage(m_iStageIndex);
          if (stage == nullptr) {
            m_dwFlags &= ~GAMECONTROL_FLAG_CREATED;
            result = GAMECONTROL_E_SCENARIOMISSING;
            return;
          }
          InitGame(false, false);
          m_iGameMode = GAMECONTROL_MODE_NEWGAME;
          if (stage->Type == GAMECONTROL_STAGE_CINEMATIC) {
            GameControlGuard("Stage = cinematic", [&] {
              // A cinematic needs its video as a file on disk and its sound in the data resources;
              // if either is missing the stage fails. Missing subtitles are not checked and do not
              // stop it.
              const SMoviePaths movie = GetMoviePaths(stage->Path.GetText());
              const bool sound = g_GameData.m_pRoot != nullptr && g_GameData.m_pRoot->Exists(movie.sound.c_str());
              if (!IsPlainFile(movie.video.c_str()) || !sound) result = kMovieMissingCode;
            });
            if (XxxFailed(result)) return;
          } else {
            GameControlGuard("Stage != cinematic", [&] {
              GameControlGuard("Load game preview", [&] {
                result = m_GamePreview.Load(stage->Path.GetText(), nullptr, -1, -1, false, nullptr, nullptr, nullptr,
                                            nullptr, false);
              });
              if (XxxFailed(result)) return;
              GameControlGuard("GetGameSettings().Validate", [&] { m_GameSettings.Validate(&m_GamePreview); });
              GameControlGuard("Set game file paths", [&] {
                // The three paths come from the preview just loaded, so they must be set after the
                // load succeeded and before SyncSession and the creation of the players.
                SetScenarioPath(m_GamePreview.GetText(3).GetText());
                SetSavePath(m_GamePreview.GetGameFilePath().GetText());
                SetCampaignPath(m_GamePreview.GetCampaignPath().GetText());
              });
              SyncSession();
              GameControlGuard("CPlayer::CreateGame", [] { CPlayer::CreateGame(); });
              // Keeps the caller's pointer, not a copy, and hands it on when a custom campaign
              // continues; the parameters must outlive that use.
              m_pStartParams = pParams;
            });
            // The return inside the guard above only leaves its own lambda, so the failure has to
            // be tested again here before the game is marked as created.
            if (XxxFailed(result)) return;
          }
          m_dwFlags &= ~(GAMECONTROL_FLAG_BLOCKSTORED | GAMECONTROL_FLAG_STARTBEGUN);
          m_dwFlags |= GAMECONTROL_FLAG_CREATED;
          if (stage->Type == kStageInterlude) m_dwFlags |= GAMECONTROL_FLAG_INTERLUDE;
          result = GAMECONTROL_OK;
        });
      },
      text);
  // Runs on every outcome, the early returns and caught exceptions included, because the session
  // members may have changed before the failure.
  SyncSession();
  if (code != 0) {
    XxxLog("ERROR: CGameControl::CreateCampaignGame failed (error: %#010x \"%s\")", static_cast<unsigned>(code),
           text.c_str());
    return code;
  }
  return result;
}

// Compatibility is checked in both directions: the record must not be older than the program
// accepts, nor the program older than the record accepts. With a program at 1.5 accepting 1.3 and
// up, a record of 1.4 that needs 1.2 passes, while one of 1.6 that needs 1.6 fails. A zero version
// counts as not filled in.
bool IsPresetGameUsable(const GameModeParams& params) {
  if (!params.IsSet() || IsZeroVersion(params.AppVersion) || IsZeroVersion(params.AppLowVersion)) return false;
  const CXxxAppInfo& app = XxxGameSessionLink().GetAppInfo();
  return VersionKey(params.AppVersion) >= VersionKey(app.lowVersion) &&
         VersionKey(app.version) >= VersionKey(params.AppLowVersion);
}

// Answers by actually loading the game file or custom campaign into g_GameControl's shared
// preview, so a call replaces what that preview held. Only a new game at a catalogue campaign's
// stage is settled without reading a file.
bool CanStartPresetGame(const GameModeParams& params) {
  if (!IsPresetGameUsable(params)) return false;
  try {
    GameControlEnterStep("CanStartPresetGame");
    // Saved games, replays and single scenarios stand on their own file, so being able to load it
    // decides; the campaign lookup below is for new games at a campaign stage.
    if (params.GameMode != GAMECONTROL_MODE_NEWGAME || params.CampaignStageIndex == -1) {
      const std::string path = CGameControl::ExpandPathMacros(params.GameFilePath.GetText());
      if (!GameFileExists(params.GameFilePath.GetText())) return false;
      return !XxxFailed(g_GameControl.GetGamePreview().Load(path.c_str(), nullptr, params.GameMode, -1, false, nullptr,
                                                            nullptr, nullptr, nullptr, false));
    }
    DWORD code = 0;
    const CCampaignEntry* campaign = PresetCampaign(params, &code);
    if (campaign == nullptr || campaign->GetStage(params.CampaignStageIndex) == nullptr) return false;
    if (params.CampaignIndex != -1) return true;
    const std::vector<bool>& present = g_GameControl.GetGamePreview().GetStagePresence();
    const size_t stage = static_cast<size_t>(params.CampaignStageIndex);
    // An empty presence list is taken as no stage being reported absent. With {true, false}, stage
    // 0 can start, stage 1 cannot, and stage 2 is refused by the bounds test.
    return present.empty() || (stage < present.size() && present[stage]);
  } catch (CXxxException&) {
    // An exception of this type just means the game cannot start; the other type below is logged
    // and passed on to the caller.
    return false;
  } catch (CXxxCException& e) {
    GameControlLogException("CanStartPresetGame", e);
    throw;
  }
}

// A new game at a catalogue campaign's stage goes through CreateCampaignGame; everything else is
// created from the record's file path. The record is passed on by pointer, so it has to stay alive
// beyond this call.
DWORD CreatePresetGame(GameModeParams& params) {
  CGameControl& session = g_GameControl;
  if (!params.CustomGame && params.GameMode == GAMECONTROL_MODE_NEWGAME && params.CampaignStageIndex != -1 &&
      params.CampaignIndex != -1) {
    // This route takes over only the difficulty, whereas a new game from a file copies the whole
    // settings.
    session.GetGameSettings().SetDifficulty(params.GameSettings.GetDifficulty());
    return session.CreateCampaignGame(params.CampaignIndex, params.CampaignStageIndex, &params);
  }
  std::string text;
  DWORD result = GAMECONTROL_OK;
  const DWORD code = GameControlRunCaught(
      [&] {
        GameControlGuard("CreatePresetGame", [&] {
          session.InitGame(params.CustomGame, false);
          const std::string path = CGameControl::ExpandPathMacros(params.GameFilePath.GetText());
          if (params.GameMode == GAMECONTROL_MODE_NEWGAME) {
            GameControlGuard("m_GamePreview.Load", [&] {
              // The preview is loaded before the settings are copied, so a file that cannot be
              // read leaves the session's settings as InitGame left them. The load also receives
              // the session's custom campaign entry.
              result = session.GetGamePreview().Load(path.c_str(), nullptr, params.GameMode, params.CampaignStageIndex,
                                                     false, &session.GetCustomCampaign(), nullptr, nullptr, nullptr,
                                                     false);
            });
            if (XxxFailed(result)) return;
            session.GetGameSettings().CopyFrom(params.GameSettings);
          }
          result = session.CreateGame(path.c_str(), nullptr, params.GameMode, params.CampaignStageIndex, &params);
          if (!params.CustomGame) return;
          GameControlGuard("Deserialize players", [&] {
            CXxxMemStream stream;
            stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(params.Players.size()), params.Players.data());
            for (int id = 0; id < kPlayerNormalCount; ++id) {
              const DWORD read = CPlayer::Get(id)->SaveToStream(stream);
              // Thrown instead of stored in result, so GameControlRunCaught turns it into the code
              // that the final return prefers.
              if (XxxFailed(read)) throw CXxxException(read);
            }
            stream.Close();
            CPlayer::SetLocalPlayer(params.LocalPlayerId);
          });
        });
      },
      text);
  return code != 0 ? code : result;
}

// The tests go from general to specific and their order matters: a replay recorded in a campaign
// stage is still named a replay, and only a record that passes every test keeps the campaign key.
std::string GetPresetGameText(const GameModeParams& params) {
  const char* key = "PresetGame.Campaign.Name";
  if (!IsPresetGameUsable(params)) {
    key = "PresetGame.Default.Name";
  } else if (params.GameMode == GAMECONTROL_MODE_REPLAY) {
    key = "PresetGame.Replay.Name";
  } else if (params.CampaignStageIndex == -1) {
    key = "PresetGame.CustomGame.Name";
  } else if (params.CampaignIndex == -1) {
    key = "PresetGame.CustomCampaign.Name";
  }
  return LookupText(key);
}

std::string GetPresetGameSubtext(const GameModeParams& params) {
  // An unset record gets the default tooltip, a set one with unfitting versions the invalid one;
  // GetPresetGameText gives both the same default name.
  if (!params.IsSet()) return LookupText("PresetGame.Default.Tooltip");
  if (!IsPresetGameUsable(params)) return LookupText("PresetGame.InvalidParams.Tooltip");
  const char* file = XxxPathFileName(params.GameFilePath.GetText());
  if (params.GameMode == GAMECONTROL_MODE_REPLAY) return LookupText("PresetGame.Replay.Tooltip") + " " + file;
  if (params.CampaignStageIndex == -1) {
    return LookupText(params.GameMode == GAMECONTROL_MODE_SAVEDGAME ? "PresetGame.CustomGame.Continue.Tooltip"
                                                                      : "PresetGame.CustomGame.Play.Tooltip") +
           " " + file;
  }
  DWORD code = 0;
  // For a custom campaign this reads the file again, so even asking for the tooltip replaces the
  // shared preview and custom campaign entry.
  const CCampaignEntry* campaign = PresetCampaign(params, &code);
  // Code 0 with no campaign means a catalogue index without an entry, which has no reader's code
  // of its own, so the missing-stage error supplies the text.
  if (campaign == nullptr) return XxxGetErrorText(code != 0 ? code : GAMECONTROL_E_STAGEMISSING);
  // A stage index at or past the count means the campaign is finished: with 5 stages, indices 0 to
  // 4 name a stage to play or continue, and 5 gives the completed text.
  if (params.CampaignStageIndex < campaign->GetStageCount()) {
    const CCampaignEntry* stage = campaign->GetStage(params.CampaignStageIndex);
    return LookupText(params.GameMode == GAMECONTROL_MODE_SAVEDGAME ? "PresetGame.Campaign.Continue.Tooltip"
                                                                    : "PresetGame.Campaign.Play.Tooltip") +
           " " + campaign->GetTitle() + ": " + (stage != nullptr ? stage->GetTitle() : "");
  }
  return LookupText("PresetGame.Campaign.Completed.Tooltip") + " " + campaign->GetTitle();
}
