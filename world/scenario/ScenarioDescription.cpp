#include "world/scenario/ScenarioDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/containers/TextUtilities.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/scenario/PlacedEntities.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/TerrainLayers.h"

namespace {

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  const std::size_t start = rest.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : rest.substr(start);
}

void RaiseHill(CMap& map, float cx, float cy, float radius, float height) {
  for (LONG y = 0; y <= map.m_iHeight; ++y)
    for (LONG x = 0; x <= map.m_iWidth; ++x) {
      const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      if (d < radius) map.GetVertex(x, y)->fHeight += height * (1.0f - d / radius);
    }
}

// Floods the cells x0..x1, y0..y1 (inclusive): each gets the water flag
// and the water height, and every corner of them is lowered to at least
// the pond's depth below the surface.
void FloodCells(CMap& map, LONG x0, LONG y0, LONG x1, LONG y1, float height) {
  const float bed = height - kScenarioPondDepth;
  for (LONG y = y0; y <= y1 + 1; ++y)
    for (LONG x = x0; x <= x1 + 1; ++x) {
      float& h = map.GetVertex(x, y)->fHeight;
      h = std::min(h, bed);
    }
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      SMapCellRecord* cell = map.GetCell(x, y);
      cell->ucFlags = static_cast<BYTE>(cell->ucFlags | kTerrainCellWater);
      cell->fValue = height;
    }
}

}  // namespace

bool BuildScenarioFromDescription(const char* pszText, CScenario& scenario, std::string* pError) {
  std::istringstream lines(pszText != nullptr ? pszText : "");
  std::string line;
  CMap* map = nullptr;
  int number = 0;
  DWORD cells = 0;
  // The player setup is written from records of its own (the game's
  // records are left alone); the placed entities from their list.
  std::vector<SPlayerRecord> players(kPlayerSlotCount);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    players[static_cast<std::size_t>(slot)].ucSlot = static_cast<BYTE>(slot);
  bool anyPlayer = false;
  // The forces the players are put in (players of different forces are
  // enemies in a running game).
  int forceCount = 1;
  std::vector<SPlacedEntityOut> units;
  auto fail = [&](const char* what) {
    if (pError != nullptr) *pError = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  // The trigger text: the lines between "triggers" and "endtriggers" as
  // written (a "#" in them is the text's own), each ended by a line feed.
  std::string triggers;
  bool inTriggers = false;
  bool hasTriggers = false;
  int triggersLine = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (inTriggers) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      std::string first, more;
      if (words >> first && first == "endtriggers" && !(words >> more)) {
        inTriggers = false;
        continue;
      }
      triggers += line;
      triggers += '\n';
      continue;
    }
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream in(line);
    std::string keyword;
    if (!(in >> keyword)) continue;
    if (keyword == "name") {
      scenario.m_strName = RestOfLine(in).c_str();
    } else if (keyword == "author") {
      scenario.m_strAuthor = RestOfLine(in).c_str();
    } else if (keyword == "description") {
      scenario.m_strDescription = RestOfLine(in).c_str();
    } else if (keyword == "players") {
      scenario.m_strSuggestedPlayers = RestOfLine(in).c_str();
    } else if (keyword == "map") {
      LONG width = 0, height = 0;
      DWORD id = 0;
      if (!(in >> width >> height >> id)) return fail("map needs width, height and map id");
      if (width <= 0 || height <= 0 || width > kMapMaxCells || height > kMapMaxCells || width % 8 != 0 ||
          height % 8 != 0)
        return fail("map sizes are multiples of 8 up to 512");
      if (scenario.GetMapCount() >= static_cast<int>(kScenarioMaxMaps)) return fail("a scenario holds at most 32 maps");
      cells += static_cast<DWORD>(width * height);
      if (cells > kScenarioMaxMapCells) return fail("the maps of a scenario hold at most 1048576 cells in all");
      map = new CMap(width, height, &scenario);
      map->m_dwMapId = id;
      map->SetName(RestOfLine(in).c_str());
      // The map takes the data set's first tileset when the maps' game-data
      // look-up is installed (none without it: the file then names 0).
      if (IMapGameData* data = GetMapGameData()) map->SetTileset(data->GetDefaultTileset());
      scenario.AppendMap(map);
    } else if (keyword == "hill") {
      float x, y, radius, height;
      if (map == nullptr) return fail("hill before any map");
      if (!(in >> x >> y >> radius >> height) || radius <= 0.0f) return fail("hill needs x, y, radius > 0, height");
      RaiseHill(*map, x, y, radius, height);
    } else if (keyword == "water") {
      LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      float height = 0.0f;
      if (map == nullptr) return fail("water before any map");
      if (!(in >> x0 >> y0 >> x1 >> y1 >> height)) return fail("water needs x0, y0, x1, y1 and a height");
      if (x1 < x0 || y1 < y0) return fail("water needs x0 <= x1 and y0 <= y1");
      if (x0 < 0 || y0 < 0 || x1 >= map->m_iWidth || y1 >= map->m_iHeight)
        return fail("water needs a rectangle of cells of the map");
      if (!std::isfinite(height) || height < -kMapMaxHeight || height > kMapMaxHeight)
        return fail("water needs a height within +-2147483");
      FloodCells(*map, x0, y0, x1, y1, height);
    } else if (keyword == "start") {
      int slot;
      SStartLocation start;
      if (!(in >> slot >> start.iX >> start.iY >> start.dwMapId) || slot < 0 || slot >= kScenarioPlayerSlots)
        return fail("start needs a slot 0..13, x, y and map id");
      scenario.m_aStartLocations[slot] = start;
    } else if (keyword == "location") {
      SMapLocation location;
      std::string name;
      int range = 0;
      if (!(in >> name >> location.iX >> location.iY >> range >> location.dwMapId) || range < 0 || range > 255 ||
          name.size() >= sizeof(location.szName))
        return fail("location needs a name, x, y, range 0..255 and map id");
      location.ucRange = static_cast<BYTE>(range);
      std::memcpy(location.szName, name.c_str(), name.size() + 1);
      scenario.m_Locations.push_back(location);
    } else if (keyword == "uuid") {
      // The scenario's identifier (settings leaf of the scenario Uuid); a
      // description without it keeps the zero identifier.
      std::string text, more;
      if (!(in >> text) || (in >> more) || !XxxParseGuid(&scenario.m_ScenarioId, text.c_str()))
        return fail("uuid needs one identifier of the form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
    } else if (keyword == "quickname") {
      DWORD language = 0;
      if (!(in >> language)) return fail("quickname needs a language id and a text");
      scenario.m_pQuickInfo->SetName(language, RestOfLine(in).c_str());
    } else if (keyword == "player") {
      int slot = 0;
      DWORD type = 0;
      LONG race = 0;
      LONG color = 0;
      // The race goes into the file as its unique id (-1: none).
      if (!(in >> slot >> type >> race >> color) || slot < 0 || slot >= kPlayerSetupWrittenPlayers || type > 7 ||
          race < -1 || color < -1 || color > 255)
        return fail("player needs a slot 0..11, a type 0..7, a race id (-1: none) and a colour -1..255");
      SPlayerSetup& setup = players[static_cast<std::size_t>(slot)].setup;
      setup.dwType = type;
      setup.iRace = race;
      setup.iColor = color;
      setup.iForce = 0;
      const std::string name = RestOfLine(in);
      if (name.size() >= sizeof(setup.szName)) return fail("a player name has at most 60 characters");
      std::memcpy(setup.szName, name.c_str(), name.size() + 1);
      anyPlayer = true;
    } else if (keyword == "randomstart") {
      int slot = 0;
      int random = 0;
      if (!(in >> slot >> random) || slot < 0 || slot >= kPlayerSetupWrittenPlayers || random < 0 || random > 1)
        return fail("randomstart needs a slot 0..11 and 0 or 1");
      players[static_cast<std::size_t>(slot)].setup.ucFirstFlag = static_cast<BYTE>(random);
    } else if (keyword == "force") {
      int slot = 0;
      int force = 0;
      if (!(in >> slot >> force) || slot < 0 || slot >= kPlayerSetupWrittenPlayers || force < 0 ||
          force >= kScenarioDescriptionForces)
        return fail("force needs a slot 0..11 and a force 0..3");
      players[static_cast<std::size_t>(slot)].setup.iForce = force;
      forceCount = std::max(forceCount, force + 1);
    } else if (keyword == "unit") {
      SPlacedEntityOut unit;
      int owner = 0;
      float angle = 0.0f;
      if (map == nullptr) return fail("unit before any map");
      // The place is a cell or a point within one (a half cell: 9.5).
      double x = -1.0, y = -1.0;
      if (!(in >> unit.dwType >> owner >> x >> y) || unit.dwType == 0 || owner < 0 || owner >= kPlayerSlotCount ||
          !(x >= 0.0 && y >= 0.0 && x < map->m_iWidth && y < map->m_iHeight))
        return fail("unit needs a type id, an owner 0..14 and a cell of the map");
      unit.cell.x = static_cast<decltype(unit.cell.x)>(std::floor(x));
      unit.cell.y = static_cast<decltype(unit.cell.y)>(std::floor(y));
      if (in >> angle) unit.fOrientation = angle;
      unit.ucOwner = static_cast<BYTE>(owner);
      unit.dwMapId = map->m_dwMapId;
      unit.storedId.kind = 1;
      unit.storedId.uqId = static_cast<DWORD>(units.size()) + 1;
      unit.position = {static_cast<float>(x), static_cast<float>(y), 0.0f};
      unit.centre = {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f};
      units.push_back(unit);
    } else if (keyword == "triggers") {
      std::string more;
      if (in >> more) return fail("triggers stands alone on its line");
      if (hasTriggers) return fail("a second triggers block");
      inTriggers = true;
      hasTriggers = true;
      triggersLine = number;
    } else if (keyword == "endtriggers") {
      return fail("endtriggers without triggers");
    } else {
      return fail("unknown keyword");
    }
  }
  if (inTriggers) {
    number = triggersLine;
    return fail("triggers without endtriggers");
  }
  if (scenario.GetFirstMap() == nullptr) return fail("no map");
  if (anyPlayer) {
    SPlayerSetupTable table(players.data());
    table.forces.resize(static_cast<std::size_t>(forceCount));
    for (int i = 0; i < forceCount; ++i)
      table.forces[static_cast<std::size_t>(i)].m_strName = ("Force " + std::to_string(i + 1)).c_str();
    scenario.m_PlayerSetup = WritePlayerSetup(&scenario, table, 0);
  }
  // The game refuses a map whose heights its loaded form cannot hold.
  for (CMap* m = scenario.GetFirstMap(); m != nullptr; m = m->m_pNextMap)
    for (DWORD i = 0; i < m->m_dwVertexCount; ++i) {
      const float h = m->m_pVertices[i].fHeight;
      if (!(h >= -kMapMaxHeight && h <= kMapMaxHeight)) {
        if (pError != nullptr) *pError = "map \"" + std::string(m->m_szName) + "\": a height beyond +-2147483";
        return false;
      }
    }
  // Each cell's lean byte is its steepest rise, as the cell records
  // compute it: the game's map grid takes it as the slope the movement
  // classes test, the same slope by which the world areas block the cell.
  for (CMap* m = scenario.GetFirstMap(); m != nullptr; m = m->m_pNextMap) {
    m->RecalcCells(nullptr, nullptr);
    if (m->m_pCellBytes == nullptr || m->m_pCellSummaries == nullptr) continue;
    for (DWORD i = 0; i < m->m_dwCellCount; ++i) m->m_pCellBytes[i] = m->m_pCellSummaries[i].ucSlope;
  }
  // A unit stands on the ground at its centre (the game keeps the height a
  // ground unit is stored with).
  for (SPlacedEntityOut& unit : units) {
    const CMap* home = nullptr;
    for (CMap* m = scenario.GetFirstMap(); m != nullptr && home == nullptr; m = m->m_pNextMap)
      if (m->m_dwMapId == unit.dwMapId) home = m;
    if (home == nullptr) continue;
    const float ground = home->GetHeightAt(unit.centre.x, unit.centre.y, 0);
    unit.position.z = ground;
    unit.centre.z = ground;
  }
  if (hasTriggers) scenario.SetTriggerScript(triggers.c_str());
  if (!units.empty()) {
    std::vector<DWORD> mapIds;
    for (CMap* m = scenario.GetFirstMap(); m != nullptr; m = m->m_pNextMap) mapIds.push_back(m->m_dwMapId);
    scenario.m_PlacedEntities = WritePlacedEntityList(mapIds, units);
  }
  return true;
}
