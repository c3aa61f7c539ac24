// The saved-game entry "Weather": the environment's time line read back
// from a binary property archive.
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "world/map/MapEnvironment.h"

namespace {

bool WeatherEntryRead(const std::uint8_t* data, std::size_t size) {
  return FuzzReadBinArchive(data, size, [](CBinPropertyArchive& ar) {
    // A new environment for each read: fields that an input does not set keep their constructed
    // values and not those of an earlier input.
    CMapEnvironment env;
    env.ReadKeyed(&ar);
  });
}

FuzzBytes WeatherEntryWrite(const CMapEnvironment& env) {
  return FuzzWriteBinArchive([&](CBinPropertyArchive& ar) { env.WriteKeyed(ar, false); });
}

}  // namespace

VORNA_FUZZ_TARGET(weather_entry) {
  FuzzRunReader([&] { return WeatherEntryRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(weather_entry) {
  FuzzSeeds seeds;
  CMapEnvironment env;
  seeds.push_back(WeatherEntryWrite(env));
  // The same object is written a second time, now playing. Its current time of 30000 is 20000 past
  // the start at 10000, which is within the free-play length of 60000.
  env.m_bIsPlaying = env.m_bIsFreesPlay = 1;
  env.m_dwStartTime = 10000;
  env.m_dwOffsetTime2 = 60000;
  env.m_dwFreePlayTimeLength = 60000;
  env.m_fFreePlayRate = 0.5f;
  env.m_dwCurrentTime = 30000;
  env.m_dwCurrentFrame = 600;
  seeds.push_back(WeatherEntryWrite(env));
  return seeds;
}
