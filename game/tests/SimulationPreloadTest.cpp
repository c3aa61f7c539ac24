// The sample skirmish's game start preloads through the needed types: each
// object and sound file its types name loads once, and the load
// screen sees the three phases with their counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "VornaTestPaths.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"

namespace {

std::string PreloadTestLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The object files a needed type's visual sets name (heads aside: they
// follow their own switch).
void NamedObjects(const SEntityType& type, std::set<std::string>& names) {
  auto add = [&names](LONG index) {
    const char* path = index > 0 ? g_GameData.GetObjectPath(index) : nullptr;
    if (path != nullptr && *path != '\0') names.insert(PreloadTestLower(path));
  };
  for (const SVisualSet* set : {&type.vsDefault, &type.vsSummon, &type.vsLiving}) {
    for (const SVisualItem& item : set->items) {
      add(item.iW3ObjectIndex);
      for (const SVisualSubItem& sub : item.subItems) add(sub.iW3ObjectIndex);
    }
  }
}

TEST(SimulationPreload, TheSkirmishStartLoadsEachFileOfItsTypesOnceWithTheThreePhases) {
  const int answer = SimTestInChild([] {
    CFakePreloadServices services;
    CRecordingPreloadProgress progress;
    SSimulationOptions options;
    options.strScenario = "Skirmish.scn";
    options.iLastFrame = 2;
    options.pPreloadServices = &services;
    options.pPreloadProgress = &progress;
    std::FILE* sink = std::fopen("/dev/null", "w");
    CHILD_CHECK(sink != nullptr);
    CSimulation game(options, sink, stderr);
    CHILD_CHECK(game.Start());
    const CEntityCollection& collection = game.GetEntityCollection();
    CHILD_CHECK(collection.IsLoaded());

    // Every file once, whatever its letter case.
    std::map<std::string, int> loads;
    for (const auto& load : services.m_ObjectLoads) ++loads[PreloadTestLower(load.strName)];
    CHILD_CHECK(!loads.empty());
    for (const auto& [name, count] : loads) {
      if (count != 1) std::fprintf(stderr, "%s loaded %d times\n", name.c_str(), count);
      CHILD_CHECK(count == 1);
    }
    std::map<std::string, int> samples;
    for (const auto& load : services.m_SampleLoads) ++samples[PreloadTestLower(load.strName)];
    for (const auto& [name, count] : samples) CHILD_CHECK(count == 1);

    // Every object a type the preload registered names is among them (the
    // needed types and those placed on the map).
    std::set<std::string> named;
    int registered = 0;
    for (int index = 1; index <= g_wEntityTypeCount; ++index) {
      if ((g_pEntityTypes[index].dwFlags2 & kEntityTypePreloaded) == 0) continue;
      ++registered;
      NamedObjects(g_pEntityTypes[index], named);
    }
    CHILD_CHECK(registered > 0);
    CHILD_CHECK(!named.empty());
    for (const std::string& name : named) {
      if (loads.count(name) == 0) std::fprintf(stderr, "%s not loaded\n", name.c_str());
      CHILD_CHECK(loads.count(name) == 1);
    }

    // The three phases, the objects counted as they were loaded.
    CHILD_CHECK(progress.m_Lines.size() == 3);
    CHILD_CHECK(progress.m_Lines[0] == "Loading objects " + std::to_string(loads.size()));
    CHILD_CHECK(progress.m_Lines[1].rfind("Loading textures ", 0) == 0);
    CHILD_CHECK(progress.m_Lines[2] == "Finalizing objects " + std::to_string(loads.size()));
    CHILD_CHECK(progress.m_iSteps > 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
