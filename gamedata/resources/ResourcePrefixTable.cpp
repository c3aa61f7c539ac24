/*
 * Translates long data folder paths into shorter target paths by a fixed table of prefixes, and
 * keeps a list of demo scenario paths with their lengths. XxxMapResourcePrefix walks the table
 * from the top until the row with null texts, takes the first row that fits and builds the target
 * from that row's two flags. The demo list is separate; its lengths are filled in once during
 * static initialisation.
 */
#include "gamedata/resources/ResourcePrefixTable.h"

#include <cstring>

#include "gamedata/resources/ResourceName.h"

namespace {

// No source text here is the beginning of another, so the order of the rows does not matter now;
// it would for a new row that overlaps one, because the first match wins. Each source must end
// with a backslash, which the mapping relies on. Several sources share a target:
// "object\high\cavern\rock.gobj" and "object\high\desert\rock.gobj" both become
// "high\default\rock.gobj".
constexpr SResourcePrefix kPrefixRows[RESOURCE_PREFIX_COUNT + 1] = {
    {1, 0, "object\\high\\catacomb\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\cavern\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\default\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\desert\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\fall\\", "high\\fall\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\icecave\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\ingame\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\lavacave\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\spring\\", "high\\spring\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\summer\\", "high\\summer\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\tunnel\\", "high\\default\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\winter\\", "high\\winter\\", "SEASON OBJECTS\\"},
    {1, 0, "object\\high\\particle\\", "high\\particle\\", "Particle\\"},
    {1, 0, "object\\high\\gui\\", "high\\gui\\", "Gui\\"},
    {0, 0, "texture\\catacomb\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\cavern\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\default\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\desert\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\fall\\", "fall\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\icecave\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\ingame\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\lavacave\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\spring\\", "spring\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\summer\\", "summer\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\tunnel\\", "default\\", "SEASON TEXTURES\\"},
    {0, 0, "texture\\winter\\", "winter\\", "SEASON TEXTURES\\"},
    {0, 1, "texture\\gui\\1280\\common\\", "gui\\1280\\common\\", "Gui\\"},
    {0, 1, "texture\\gui\\1280\\human\\", "gui\\1280\\human\\", "Gui\\"},
    {0, 1, "texture\\gui\\1280\\beast\\", "gui\\1280\\beast\\", "Gui\\"},
    {0, 1, "texture\\gui\\1280\\fallen\\", "gui\\1280\\fallen\\", "Gui\\"},
    {0, 1, "texture\\gui\\1280\\menu\\", "gui\\1280\\", "Gui\\"},
    {0, 1, "texture\\gui\\1280\\ikons\\", "gui\\1280\\ikons\\", "Gui\\ikons\\"},
    {0, 1, "texture\\gui\\1024\\common\\", "gui\\1024\\common\\", "Gui\\"},
    {0, 1, "texture\\gui\\1024\\human\\", "gui\\1024\\human\\", "Gui\\"},
    {0, 1, "texture\\gui\\1024\\beast\\", "gui\\1024\\beast\\", "Gui\\"},
    {0, 1, "texture\\gui\\1024\\fallen\\", "gui\\1024\\fallen\\", "Gui\\"},
    {0, 1, "texture\\gui\\1024\\menu\\", "gui\\1024\\", "Gui\\"},
    {0, 1, "texture\\gui\\1024\\ikons\\", "gui\\1024\\ikons\\", "Gui\\ikons\\"},
    {0, 1, "texture\\gui\\800\\common\\", "gui\\800\\common\\", "Gui\\"},
    {0, 1, "texture\\gui\\800\\human\\", "gui\\800\\human\\", "Gui\\"},
    {0, 1, "texture\\gui\\800\\beast\\", "gui\\800\\beast\\", "Gui\\"},
    {0, 1, "texture\\gui\\800\\fallen\\", "gui\\800\\fallen\\", "Gui\\"},
    {0, 1, "texture\\gui\\800\\menu\\", "gui\\800\\", "Gui\\"},
    {0, 1, "texture\\gui\\800\\ikons\\", "gui\\800\\ikons\\", "Gui\\ikons\\"},
    {0, 1, "texture\\gui\\other\\", "gui\\other\\", "Gui\\other\\"},
    {0, 0, "texture\\particle\\", "particle\\", "Particle\\"},
    {0, 0, nullptr, nullptr, nullptr},
};

// The lengths start at 0 and are set by the initialiser below, which is why this table is not
// constant.
SDemoScenario g_DemoScenarios[DEMO_SCENARIO_COUNT] = {
    {"$InstallPath$\\Scenario\\Demo\\DemoMap02.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\Elven_Forest.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\FakeHoles.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\Interlude.scn", 0},
    {"$InstallPath$\\Scenario\\Custom\\Soccer.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\Units_And_Buildings.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\Volcano.scn", 0},
    {"$InstallPath$\\Scenario\\Demo\\VSP.scn", 0},
};

// Measures the demo paths before the program's entry (no allocation).
const bool g_bDemoScenariosMeasured = [] {
  // Runs as a dynamic initialiser, so static initialisers of other source files may still see
  // lengths of 0. The VSP.scn path, for example, gets 35.
  for (SDemoScenario& demo : g_DemoScenarios) demo.iLength = static_cast<int>(std::strlen(demo.pszPath));
  return true;
}();

}  // namespace

// Walk the rows until pszSource is null; that last row carries no mapping.
const SResourcePrefix* XxxGetResourcePrefixes() { return kPrefixRows; }

// This list has no terminating row, so callers must stop at DEMO_SCENARIO_COUNT.
const SDemoScenario* XxxGetDemoScenarios() { return g_DemoScenarios; }

// On false neither *pResult nor *ppRow is changed. With kept path,
// "texture\gui\1024\ikons\a\b.tga" gives "gui\1024\ikons\a\b"; without it, "texture\fall\a\b.tga"
// gives "fall\b".
bool XxxMapResourcePrefix(const char* pszName, std::string* pResult, const SResourcePrefix** ppRow) {
  if (pszName == nullptr) return false;
  for (const SResourcePrefix* row = kPrefixRows; row->pszSource != nullptr; ++row) {
    const size_t sourceLength = std::strlen(row->pszSource);
    // Compares exact bytes, unlike the name functions of ResourceName, so "Texture\fall\x.tga"
    // fits no row.
    if (std::strncmp(pszName, row->pszSource, sourceLength) != 0) continue;
    const char* rest = pszName + sourceLength;
    // The search cannot come back null: the matched prefix itself contains a backslash.
    const char* fileName = std::strrchr(pszName, '\\') + 1;
    std::string tail(row->bKeepPath ? rest : fileName);
    if (!row->bObject) {
      // A matched texture row settles the result: a name without a texture extension is refused
      // here and no later row is tried.
      if (!XxxIsTextureName(tail.c_str(), static_cast<int>(tail.size()))) return false;
      // The check above has proved that a dot begins the extension, so rfind finds it and the cut
      // takes just the extension.
      tail.resize(tail.rfind('.'));
    }
    *pResult = std::string(row->pszTarget) + tail;
    if (ppRow != nullptr) *ppRow = row;
    return true;
  }
  return false;
}
