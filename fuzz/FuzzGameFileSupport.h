// The game-file targets' shared seeds: the program that writes them,
// installed as the session's link so that the header checks of saved games,
// replays and campaigns accept them, and the packages they start from.
#pragma once

#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

#include "files/XxxFileHeader.h"
#include "game/settings/GameSessionLink.h"

class CFuzzGameFileLink : public IGameSessionLink {
 public:
  CFuzzGameFileLink() {
    XxxVersion version{};
    version.m_byMajor = 1;
    app.Set("Vorna", "Vorna", GUID{0x6A1B0C2Du, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}}, version, version, 0x1234);
  }
  const CXxxAppInfo& GetAppInfo() const override { return app; }
  const CXxxAppInfo& GetEditorAppInfo() const override { return app; }
  std::string GetInstallFolder() const override { return std::string(); }
  std::string GetDataFolder() const override { return std::string(); }
  std::string GetSaveFolder() const override { return std::string(); }
  CXxxAppInfo app;
};

inline CFuzzGameFileLink& FuzzLink() {
  static CFuzzGameFileLink link;
  return link;
}

class CScopedFuzzLink {
 public:
  CScopedFuzzLink() { XxxSetGameSessionLink(&FuzzLink()); }
  ~CScopedFuzzLink() { XxxSetGameSessionLink(nullptr); }
  CScopedFuzzLink(const CScopedFuzzLink&) = delete;
  CScopedFuzzLink& operator=(const CScopedFuzzLink&) = delete;
};

// A small scenario package ("Fuzz hills").
std::vector<BYTE> FuzzSeedScenarioPackage();
// A game-file package of the header type given ("SavedGame", "Replay") with
// its game control, players and scenario entries; withCampaign marks the
// game as a campaign's.
FuzzBytes FuzzSeedGameFile(const char* type, bool withCampaign);

// A saved game and a replay of the sample skirmish as the game writes them
// (started and saved through the game control at frame 95, in a child
// process with the game data), under the fuzz link's application; both
// empty when the game cannot be played here.
struct SFuzzSkirmishGameFiles {
  FuzzBytes saved;
  FuzzBytes replay;
};
SFuzzSkirmishGameFiles FuzzSkirmishGameFiles();
