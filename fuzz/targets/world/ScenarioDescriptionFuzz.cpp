// A scenario's readable description (a modder's text) as scenariotool and
// the headless runs read it: every line a keyword with its values, or the
// description refused with the line and its fault. A description that is
// read holds a map whose cells carry the water flag only with a water
// height inside the limits.
#include <cmath>
#include <filesystem>
#include <string>

#include "VornaTestPaths.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"

VORNA_FUZZ_TARGET(scenario_description) {
  FuzzRunReader([&] {
    CScenario scenario(false);
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A refused description is read to its fault: the fault names its line
    // (or the map, or the missing map).
    if (!BuildScenarioFromDescription(text.c_str(), scenario, &error)) {
      if (error.rfind("line ", 0) != 0 && error.rfind("map \"", 0) != 0 && error != "no map") __builtin_trap();
      return true;
    }
    if (!error.empty() || scenario.GetFirstMap() == nullptr) __builtin_trap();
    for (CMap* map = scenario.GetFirstMap(); map != nullptr; map = map->m_pNextMap)
      for (DWORD i = 0; i < map->m_dwCellCount; ++i) {
        const float value = map->m_pCells[i].fValue;
        if (!std::isfinite(value) || std::fabs(value) > kMapMaxHeight) __builtin_trap();
      }
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(scenario_description) {
  FuzzSeeds seeds;
  // The sample data set's descriptions.
  const std::filesystem::path folder = std::filesystem::path(VORNA_SOURCE_DIR) / "data" / "scenarios";
  for (const char* name : {"Sample.txt", "Skirmish.txt", "SpellTrial.txt", "TriggerTrial.txt", "ResearchTrial.txt",
                           "GrimoireTrial.txt", "Chess.txt", "ChessSquires.txt"})
    seeds.push_back(FuzzReadFile((folder / name).string()));
  // Every keyword once on a small map, a trigger block included.
  seeds.push_back(FuzzBytesOf(
      "name N\nauthor A\ndescription D\nplayers 2\nmap 16 16 1 M\nhill 8 8 4 2.0\nwater 1 1 3 2 0.5\n"
      "start 0 2 2 1\nlocation L 4 4 2 1\nquickname 1033 Q\nplayer 0 2 100 0\nplayer 1 3 100 1 Lord\n"
      "force 1 1\nrandomstart 1 0\nunit 1001 0 5 5 45\nunit 1001 1 6.5 7.5\n"
      "uuid cb3c047a-e2cc-4ef5-88c4-9e9df3d58532\ntriggers\n# kept\nendtriggers\n"));
  // Refusals: a pond off the map, reversed corners, a keyword before any
  // map, an unended trigger block.
  seeds.push_back(FuzzBytesOf("map 8 8 1\nwater 0 0 8 3 0\n"));
  seeds.push_back(FuzzBytesOf("map 8 8 1\nwater 4 0 3 3 0\nhill 1 1 0 1\n"));
  seeds.push_back(FuzzBytesOf("unit 1 0 0 0\n"));
  seeds.push_back(FuzzBytesOf("map 8 8 1\ntriggers\nx\n"));
  return seeds;
}
