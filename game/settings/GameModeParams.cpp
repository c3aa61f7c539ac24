#include "game/settings/GameModeParams.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/PropertyArchive.h"
#include "game/settings/ArchiveBytes.h"

namespace {

enum : DWORD {
  kParamsIdAppVersion = 100,
  kParamsIdAppLowVersion = 200,
  kParamsIdGameMode = 300,
  kParamsIdCustomGame = 400,
  kParamsIdGameFilePath = 500,
  kParamsIdCampaignIndex = 600,
  kParamsIdStageIndex = 700,
  kParamsIdGameSettings = 800,
  kParamsIdPlayers = 900,
  kParamsIdLocalPlayerId = 1000,
};

// Version texts are read into 21 characters.
constexpr int kParamsVersionTextSize = 22;

void WriteParamsVersion(IPropertyArchive& archive, DWORD id, const char* key, const XxxVersion& version) {
  char text[64];
  version.Format(text, sizeof(text), true);
  archive.WriteString(id, key, text);
}

void ReadParamsVersion(IPropertyArchive& archive, XxxVersion* version) {
  char text[kParamsVersionTextSize];
  archive.ReadText(text, sizeof(text));
  version->Parse(text);
}

}  // namespace

DWORD GameModeParams::Save(IPropertyArchive& archive) const {
  WriteParamsVersion(archive, kParamsIdAppVersion, "AppVersion", AppVersion);
  WriteParamsVersion(archive, kParamsIdAppLowVersion, "AppLowVersion", AppLowVersion);
  archive.WriteInt32(kParamsIdGameMode, "GameMode", GameMode);
  archive.WriteBool(kParamsIdCustomGame, "CustomGame", CustomGame);
  archive.WriteString(kParamsIdGameFilePath, "GameFilePath", GameFilePath);
  archive.WriteInt32(kParamsIdCampaignIndex, "CampaignIndex", CampaignIndex);
  archive.WriteInt32(kParamsIdStageIndex, "CampaignStageIndex", CampaignStageIndex);
  archive.BeginBlock(kParamsIdGameSettings, "GameSettings");
  GameSettings.Serialize(archive);
  archive.EndBlock();
  if (!Players.empty())
    archive.WriteData(kParamsIdPlayers, "Players", Players.data(), static_cast<DWORD>(Players.size()));
  archive.WriteUInt8(kParamsIdLocalPlayerId, "LocalPlayerId", LocalPlayerId);
  return XXX_OK;
}

DWORD GameModeParams::Load(IPropertyArchive& archive, DWORD dwSizeLimit) {
  for (DWORD id = archive.ReadNextId(); id != 0; id = archive.ReadNextId()) {
    switch (id) {
      case kParamsIdAppVersion: ReadParamsVersion(archive, &AppVersion); break;
      case kParamsIdAppLowVersion: ReadParamsVersion(archive, &AppLowVersion); break;
      case kParamsIdGameMode: GameMode = archive.ReadInt32(); break;
      case kParamsIdCustomGame: CustomGame = archive.ReadBool(); break;
      case kParamsIdGameFilePath: archive.ReadString(GameFilePath); break;
      case kParamsIdCampaignIndex: CampaignIndex = archive.ReadInt32(); break;
      case kParamsIdStageIndex: CampaignStageIndex = archive.ReadInt32(); break;
      case kParamsIdGameSettings: GameSettings.Read(archive); break;
      case kParamsIdPlayers: XxxReadArchiveBytes(archive, Players, dwSizeLimit); break;
      case kParamsIdLocalPlayerId: LocalPlayerId = archive.ReadUInt8(); break;
      default: archive.Skip(); break;
    }
  }
  return 0;
}

void GameModeParams::CopyFrom(const GameModeParams& other) {
  if (&other == this) return;
  AppVersion = other.AppVersion;
  AppLowVersion = other.AppLowVersion;
  GameMode = other.GameMode;
  CustomGame = other.CustomGame;
  GameFilePath = other.GameFilePath;
  CampaignIndex = other.CampaignIndex;
  CampaignStageIndex = other.CampaignStageIndex;
  GameSettings.CopyFrom(other.GameSettings);
  Players = other.Players;
  LocalPlayerId = other.LocalPlayerId;
}

const char* GameModeParams::GetGameModeKey(int iGameMode) {
  switch (iGameMode) {
    case 0: return "GameMode.NewGame.Name";
    case 1: return "GameMode.SavedGame.Name";
    case 2: return "GameMode.Replay.Name";
    default: return "";
  }
}
