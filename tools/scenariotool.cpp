// scenariotool: makes a scenario package (".scn") from a readable scenario
// description, or reports what a package holds.
//   scenariotool build [-data <Game.orc>] <description.txt> <out.scn>
//   scenariotool check <file.scn>
// With -data the tilesets of that game data are the maps' look-up, so that
// every map of the package names the data set's first tileset.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileUtils.h"
#include "gamedata/tables/GameDataTables.h"
#include "world/map/MapGameData.h"
#include "world/map/MapGameDataTables.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: scenariotool build [-data <Game.orc>] <description.txt> <out.scn>\n"
               "       scenariotool check <file.scn>\n");
  return 2;
}

int Build(const char* source, const char* target, const char* gameData) {
  // Only the tileset section of the game data is read.
  CGameDataTables tables;
  tables.Reset(GAMEDATA_LOAD_TILESETS);
  CMapGameDataTables tilesets(&tables.m_Tilesets);
  if (gameData != nullptr) {
    if (const DWORD code = tables.LoadFromFile(gameData); XxxFailed(code)) {
      std::fprintf(stderr, "scenariotool: cannot read the game data %s [%#010x]\n", gameData, static_cast<unsigned>(code));
      return 1;
    }
    if (tables.m_Tilesets.GetNumTilesets() == 0) {
      std::fprintf(stderr, "scenariotool: the game data %s has no tileset\n", gameData);
      return 1;
    }
    SetMapGameData(&tilesets);
  }
  struct SUninstall {
    bool on;
    ~SUninstall() {
      if (on) SetMapGameData(nullptr);
    }
  } uninstall{gameData != nullptr};
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scenariotool: cannot read %s\n", source);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  CScenario scenario(false);
  std::string error;
  if (!BuildScenarioFromDescription(text.str().c_str(), scenario, &error)) {
    std::fprintf(stderr, "scenariotool: %s: %s\n", source, error.c_str());
    return 1;
  }
  CreateFoldersForPath(target);
  SaveScenarioPackage(scenario, target);
  return 0;
}

int Check(const char* path) {
  std::vector<BYTE> bytes;
  LoadFileToBuffer(path, bytes);
  return static_cast<LONG>(XxxReportScenario(bytes.data(), static_cast<DWORD>(bytes.size()), path)) < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Failures print the text of their code.
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  if (argc < 3) return Usage();
  try {
    if (std::strcmp(argv[1], "build") == 0 && argc == 4) return Build(argv[2], argv[3], nullptr);
    if (std::strcmp(argv[1], "build") == 0 && argc == 6 && std::strcmp(argv[2], "-data") == 0)
      return Build(argv[4], argv[5], argv[3]);
    if (std::strcmp(argv[1], "check") == 0 && argc == 3) return Check(argv[2]);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "scenariotool: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    return 1;
  }
  return Usage();
}
