// How a single-player game was started, so that it can be started again:
// the versions that wrote the record, the game mode, the game file, the
// campaign position, the settings and the player line-up. The profile keeps
// one under "SingleplayerStartParams".
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "core/objects/XxxVersion.h"
#include "game/settings/ArchiveBytes.h"
#include "game/settings/GameSettings.h"

class IPropertyArchive;

class GameModeParams {
 public:
  GameModeParams() = default;
  GameModeParams(const GameModeParams&) = delete;
  GameModeParams& operator=(const GameModeParams&) = delete;

  // Writes the values in id order; the archive's result of the last write
  // (XXX_OK: the archives report failures as exceptions).
  DWORD Save(IPropertyArchive& archive) const;
  // Reads values until the end of the block; a value that does not appear
  // leaves its field. Returns 0; errors of the archive pass on, and a
  // player array longer than the size limit (the size of the data it comes
  // from) throws CVrnException 0x80048811 before anything is taken for it.
  DWORD Load(IPropertyArchive& archive, DWORD dwSizeLimit = kArchiveBytesDefaultLimit);
  void CopyFrom(const GameModeParams& other);
  bool IsSet() const { return GameMode != -1; }

  // "GameMode.NewGame.Name", "GameMode.SavedGame.Name",
  // "GameMode.Replay.Name"; any other mode the empty key.
  static const char* GetGameModeKey(int iGameMode);

  XxxVersion AppVersion = {};
  XxxVersion AppLowVersion = {};
  int GameMode = -1;
  bool CustomGame = false;
  CXxxString GameFilePath;
  int CampaignIndex = -1;
  int CampaignStageIndex = -1;
  CGameSettings GameSettings;
  std::vector<BYTE> Players;
  BYTE LocalPlayerId = 0;
};
