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
#include "gamedata/preload/GamePreload.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "sound/events/SoundEventHandler.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/NeededTypes.h"
#include "world/scenario/Scenario.h"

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

    // Both players of the sample are of race 0 (the race table's first,
    // unique id 100 in the scenario): the types placed on its map load up
    // front (scenery and the buildings whose need the usage table decides
    // aside).
    const CNeededTypes& needed = collection.GetNeededTypes();
    int upFront = 0;
    for (int index = 1; index <= g_wEntityTypeCount; ++index) {
      const SEntityType& type = g_pEntityTypes[index];
      if (needed.GetPlacedCount(index) == 0 || needed.IsPlacedOften(index) || type.cType == 3 ||
          CNeededTypes::IsBuildingLike(type))
        continue;
      ++upFront;
      if (type.ucLoadOnDemand != 0) std::fprintf(stderr, "%s loads on demand\n", type.szName.GetText());
      CHILD_CHECK(type.ucLoadOnDemand == 0);
    }
    CHILD_CHECK(upFront > 0);
    // The local player's race gives its 14 ids to the game's sound in the
    // handler's order.
    const SoundEventHandler& h = g_SoundEventHandler;
    const DWORD ids[kPreloadRaceSoundSlots] = {
        h.m_dwMusic,   h.m_dwAnnouncement, h.m_dwGemLow,      h.m_dwGoldLow,      h.m_dwWoodLow,
        h.m_dwNoFood,  h.m_dwNoGem,        h.m_dwNoGold,      h.m_dwNoWood,       h.m_dwUpgradeDone,
        h.m_dwResearchDone, h.m_dwCompleted, h.m_dwUnderAttack, h.m_dwCannotBuild};
    for (int slot = 0; slot < kPreloadRaceSoundSlots; ++slot) CHILD_CHECK(ids[slot] == g_adwPreloadRaceSounds[slot][0]);
    // The fake's sample handles are no samples: the game's end, which
    // releases the samples of the scenario's sound table, must not see them.
    if (CSoundDescTable* table = GetScenarioSoundTable(); table != nullptr) {
      for (int i = 0; i < table->GetCount(); ++i)
        for (SSoundItem& item : table->GetByIndex(i)->sounds) item.pSample = nullptr;
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
