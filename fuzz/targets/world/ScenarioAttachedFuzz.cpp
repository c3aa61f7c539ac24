// A scenario package loaded the way the game loads it: the scenario is the
// one attached to the sound description table, so its "cs\" files go to the
// table's custom files and its sound blocks change the table's sounds.
#include <cstring>
#include <vector>

#include "files/FileMemory.h"
#include "files/TextTable.h"
#include "fuzz/FuzzMapSupport.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"

namespace {

CFakeMapGameData g_GameData;

// The game's sound events: two standard sounds.
CSoundEventTable& GameSounds() {
  static CSoundEventTable events;
  static const bool filled = [] {
    SoundDesc bell;
    bell.dwUniqueId = 500;
    bell.pszName = "Bell";
    events.Add(bell);
    SoundDesc horn;
    horn.dwUniqueId = 501;
    horn.pszName = "Horn";
    events.Add(horn);
    return true;
  }();
  (void)filled;
  return events;
}

CSoundDescTable& SoundTable() {
  static CSoundDescTable table(&GameSounds());
  return table;
}

// A mono 16-bit 22,050 Hz wave file with two samples.
FuzzBytes Wave() {
  return {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
          1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
          'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
}

}  // namespace

VORNA_FUZZ_TARGET(scenario_attached) {
  SetMapGameData(&g_GameData);
  SetScenarioSoundTable(&SoundTable());
  FuzzRunReader([&] {
    CScenario scenario(true);
    CTextTable texts("Scenario");
    const DWORD result = scenario.LoadFromMemory(data, static_cast<DWORD>(size), &texts, XXX_LANG_ENGLISH_US);
    return static_cast<LONG>(result) >= 0;
  });
  SetScenarioSoundTable(nullptr);
  return 0;
}

VORNA_FUZZ_SEEDS(scenario_attached) {
  SetMapGameData(&g_GameData);
  SetScenarioSoundTable(&SoundTable());
  FuzzSeeds seeds;
  {
    CScenario scenario(true);
    FuzzFillScenario(scenario);
    scenario.AppendMap(new CMap(8, 8, &scenario));
    // A changed standard sound, a sound made in the scenario and two custom
    // files (the package writer stores the table's custom files).
    SoundTable().FindByUniqueId(500)->fVolume = 0.5f;
    SoundTable().CreateSound()->pszName = "Drum";
    for (const char* name : {"cs\\drum.wav", "cs\\sub\\horn.wav"}) {
      const FuzzBytes wave = Wave();
      BYTE* copy = static_cast<BYTE*>(XxxFileAlloc(wave.size(), "fuzz"));
      std::memcpy(copy, wave.data(), wave.size());
      SoundTable().AddCustomSoundData(name, copy, static_cast<DWORD>(wave.size()));
    }
    const std::vector<BYTE> package = BuildScenarioPackage(scenario);
    seeds.emplace_back(package.begin(), package.end());
  }
  SetScenarioSoundTable(nullptr);
  return seeds;
}
