#include "world/scenario/ScenarioDescription.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "world/map/Map.h"
#include "world/scenario/QuickInfo.h"
#include "world/scenario/Scenario.h"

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

}  // namespace

bool BuildScenarioFromDescription(const char* pszText, CScenario& scenario, std::string* pError) {
  std::istringstream lines(pszText != nullptr ? pszText : "");
  std::string line;
  CMap* map = nullptr;
  int number = 0;
  DWORD cells = 0;
  auto fail = [&](const char* what) {
    if (pError != nullptr) *pError = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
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
      scenario.AppendMap(map);
    } else if (keyword == "hill") {
      float x, y, radius, height;
      if (map == nullptr) return fail("hill before any map");
      if (!(in >> x >> y >> radius >> height) || radius <= 0.0f) return fail("hill needs x, y, radius > 0, height");
      RaiseHill(*map, x, y, radius, height);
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
    } else if (keyword == "quickname") {
      DWORD language = 0;
      if (!(in >> language)) return fail("quickname needs a language id and a text");
      scenario.m_pQuickInfo->SetName(language, RestOfLine(in).c_str());
    } else {
      return fail("unknown keyword");
    }
  }
  if (scenario.GetFirstMap() == nullptr) return fail("no map");
  // The game refuses a map whose heights its loaded form cannot hold.
  for (CMap* m = scenario.GetFirstMap(); m != nullptr; m = m->m_pNextMap)
    for (DWORD i = 0; i < m->m_dwVertexCount; ++i) {
      const float h = m->m_pVertices[i].fHeight;
      if (!(h >= -kMapMaxHeight && h <= kMapMaxHeight)) {
        if (pError != nullptr) *pError = "map \"" + std::string(m->m_szName) + "\": a height beyond +-2147483";
        return false;
      }
    }
  for (CMap* m = scenario.GetFirstMap(); m != nullptr; m = m->m_pNextMap) m->RecalcCells(nullptr, nullptr);
  return true;
}
