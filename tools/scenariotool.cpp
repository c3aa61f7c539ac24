// scenariotool: makes a scenario package (".scn") from a readable scenario
// description, or reports what a package holds.
//   scenariotool build [-data <Game.orc> [-require-textures]] <description.txt> <out.scn>
//   scenariotool check <file.scn>
// With -data the tilesets of that game data are the maps' look-up, so that
// every map of the package names the data set's first tileset, and the
// terrain textures those tilesets name are read from the folder of that
// Game.orc ("default\<name>", where the data build stages them): each map's
// preview is drawn from a copy of the map readied as the game readies it
// (bare cells covered with the first terrain), so that it shows that ground;
// the maps themselves are written as built. Without -data, or when a texture
// cannot be read, the tool says so and the previews show the bare cells
// (black land); with -require-textures a texture that cannot be read fails
// the build instead.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/FileUtils.h"
#include "game/interface/WorldFrame.h"
#include "gamedata/tables/GameDataTables.h"
#include "tools/scenario/ScenarioTerrainTextures.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapGameData.h"
#include "world/map/MapGameDataTables.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/terrain/Terrain.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: scenariotool build [-data <Game.orc> [-require-textures]] <description.txt> <out.scn>\n"
               "       scenariotool check <file.scn>\n");
  return 2;
}

// The terrain textures of the game data's tilesets from the folder of its
// file; false (told on standard error) when one of them cannot be read.
bool ScenariotoolReadTextures(CGameDataTables& tables, const char* gameData, CScenarioTerrainTextures& textures,
                              bool required) {
  std::string folder = std::filesystem::path(gameData).parent_path().string();
  if (folder.empty()) folder = ".";
  std::vector<std::string> problems;
  if (textures.Load(tables, folder, &problems)) return true;
  for (const std::string& problem : problems)
    std::fprintf(stderr, "scenariotool: cannot read the terrain texture %s\n", problem.c_str());
  if (!required) std::fprintf(stderr, "scenariotool: the maps' pictures show no ground\n");
  return false;
}

// Each map's preview drawn from a copy of the scenario whose maps are
// readied as the game readies them before it draws them (bare cells covered
// with the first terrain), then given to the scenario's own map, which is
// written as it was built: only its preview shows the ground. False when a
// preview could not be drawn (the maps keep theirs).
bool ScenariotoolDrawPreviews(const std::string& text, CGameDataTables& tables, CScenarioTerrainTextures& textures,
                              CScenario& scenario) {
  CTilesetTable* const before = SetTerrainTypeTable(&tables.m_Tilesets);
  struct SRestore {
    CTilesetTable* before;
    CScenarioTerrainTextures& textures;
    ~SRestore() {
      textures.Uninstall();
      SetTerrainTypeTable(before);
    }
  } restore{before, textures};
  CScenario readied(false);
  std::string error;
  if (!BuildScenarioFromDescription(text.c_str(), readied, &error) ||
      readied.GetMapCount() != scenario.GetMapCount())
    return false;
  textures.Install();
  std::vector<std::vector<BYTE>> previews;
  for (int i = 0; i < readied.GetMapCount(); ++i) {
    CMap* map = readied.GetMap(i);
    if (map == nullptr) return false;
    WorldFramePrepareMap(*map, tables.m_Tilesets.GetTerrain(0));
    previews.emplace_back();
    if (!DrawMapPreviewPicture(*map, previews.back())) return false;
  }
  for (int i = 0; i < scenario.GetMapCount(); ++i) {
    CMap* map = scenario.GetMap(i);
    if (map == nullptr || map->m_pStoredChunks == nullptr) return false;
  }
  for (int i = 0; i < scenario.GetMapCount(); ++i) scenario.GetMap(i)->m_pStoredChunks->preview = std::move(previews[i]);
  return true;
}

int Build(const char* source, const char* target, const char* gameData, bool requireTextures) {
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
  CScenarioTerrainTextures textures;
  const bool ground = gameData != nullptr && ScenariotoolReadTextures(tables, gameData, textures, requireTextures);
  if (gameData != nullptr && !ground && requireTextures) {
    std::fprintf(stderr, "scenariotool: %s is not written (-require-textures)\n", target);
    return 1;
  }
  if (gameData == nullptr)
    std::fprintf(stderr, "scenariotool: %s: no game data (-data): the maps' pictures show no ground\n", source);
  if (ground && !ScenariotoolDrawPreviews(text.str(), tables, textures, scenario)) {
    std::fprintf(stderr, "scenariotool: %s: the maps' previews cannot be drawn: they show no ground\n", source);
    if (requireTextures) return 1;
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
    if (std::strcmp(argv[1], "build") == 0 && argc == 4) return Build(argv[2], argv[3], nullptr, false);
    if (std::strcmp(argv[1], "build") == 0 && argc == 6 && std::strcmp(argv[2], "-data") == 0)
      return Build(argv[4], argv[5], argv[3], false);
    if (std::strcmp(argv[1], "build") == 0 && argc == 7 && std::strcmp(argv[2], "-data") == 0 &&
        std::strcmp(argv[4], "-require-textures") == 0)
      return Build(argv[5], argv[6], argv[3], true);
    if (std::strcmp(argv[1], "check") == 0 && argc == 3) return Check(argv[2]);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "scenariotool: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    return 1;
  }
  return Usage();
}
