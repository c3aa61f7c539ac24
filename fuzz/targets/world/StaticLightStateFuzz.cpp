// The saved-game entry "StaticLightControl": waiting entities and fading
// lights read back into a chain of two maps.
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"

namespace {

struct StaticLightStateMaps {
  SMapChainOwner owner;
  CMap first{8, 8, &owner};
  CMap second{8, 8, &owner};
  StaticLightStateMaps() {
    first.m_dwMapId = 1;
    second.m_dwMapId = 2;
    first.m_pNextMap = &second;
  }
  // Members are destroyed in reverse order, so second goes before first. Cutting the link here,
  // while both maps still exist, means first never holds a pointer to a destroyed map.
  ~StaticLightStateMaps() { first.m_pNextMap = nullptr; }
};

bool StaticLightStateRead(const std::uint8_t* data, std::size_t size) {
  return FuzzReadBinArchive(data, size, [](CBinPropertyArchive& ar) {
    // Both maps are built anew for each input, so no light or waiting entity from one input is
    // still there for the next.
    StaticLightStateMaps maps;
    ReadStaticLightState(&maps.first, &ar);
    // What was read is updated once, as the first drawn frame would.
    if (maps.second.m_pStaticLights != nullptr) maps.second.m_pStaticLights->Update(100);
  });
}

}  // namespace

VORNA_FUZZ_TARGET(static_light_state) {
  FuzzRunReader([&] { return StaticLightStateRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(static_light_state) {
  FuzzSeeds seeds;
  StaticLightStateMaps maps;
  // The light goes on the second map while the writer below is handed the first, so the state has
  // to be reached through m_pNextMap.
  StaticLightControl& control = GetStaticLightControl(maps.second);
  StaticLight light;
  light.dwLightFlags = kStaticLightFading;
  light.dwFadeType = kStaticLightFadingIn;
  light.dwFadeTime = 300;
  light.core.afPos[0] = 4.0f;
  light.core.afPos[2] = -4.0f;
  light.core.fMinRadius = 1.0f;
  light.core.fMaxRadius = 3.0f;
  light.core.dwDiffuse = 0x00FF8000u;
  control.AddLight(light);
  // A default id in each of the two lists makes both non-empty without any entity having to exist.
  control.GetPending().push_back(EntityId{});
  control.GetBuilding().push_back(EntityId{});
  seeds.push_back(
      FuzzWriteBinArchive([&](CBinPropertyArchive& ar) { WriteStaticLightState(&maps.first, ar, false); }));
  return seeds;
}
