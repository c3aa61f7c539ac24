// The weather preset archive: the input as a preset's bytes (a registry
// value or a built-in preset file), applied to a fixture map's weather as
// the presets dialog does: either every record applies or none. Each
// applied record keeps at least one key per track, and writing the weather
// and reading it back gives the same bytes. Seeds: two presets from the
// editor's writer (the default weather, and one with changed keys).
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/dialogs/WeatherPresets.h"
#include "editor/terrain/WeatherParameters.h"
#include "fuzz/FuzzTarget.h"

namespace {

bool EveryTrackHasAKey(const SMapWeather& w) {
  return w.m_Shadow.GetCount() > 0 && w.m_FactorPair.GetCount() > 0 && w.m_Fog.GetCount() > 0 &&
         w.m_FlaggedColor.GetCount() > 0 && w.m_MixedGroup.GetCount() > 0 && w.m_Ambient.GetCount() > 0 &&
         w.m_GroupSet.GetCount() > 0 && w.m_Weather1.GetCount() > 0 && w.m_Weather23.GetCount() > 0 &&
         w.m_LightSet.GetCount() > 0 && w.m_ByteTrack.GetCount() > 0 && w.m_ObjectLightSet.GetCount() > 0 &&
         w.m_BytePairTrack.GetCount() > 0;
}

}  // namespace

VORNA_FUZZ_TARGET(editor_weather_preset) {
  std::vector<SMapWeather> records;
  const DWORD result = ReadWeatherPreset(data, static_cast<DWORD>(size), &records);
  if (result != XXX_OK) {
    if (!records.empty()) std::abort();
    return 0;
  }
  FuzzNoteAccepted();
  SMapWeather map;
  map.m_adwPhase[0] = 12345;
  for (const SMapWeather& record : records) {
    map = record;
    if (!EveryTrackHasAKey(map)) std::abort();
  }
  std::vector<BYTE> first;
  if (!WriteWeatherPreset(map, &first)) std::abort();
  std::vector<SMapWeather> again;
  if (ReadWeatherPreset(first.data(), static_cast<DWORD>(first.size()), &again) != XXX_OK || again.size() != 1)
    std::abort();
  std::vector<BYTE> second;
  if (!WriteWeatherPreset(again[0], &second) || second != first) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_weather_preset) {
  FuzzSeeds seeds;
  std::vector<BYTE> bytes;
  SMapWeather weather;
  if (WriteWeatherPreset(weather, &bytes)) seeds.emplace_back(bytes.begin(), bytes.end());
  weather.m_adwPhase[1] = 777;
  weather.m_Fog[0].fStart = 42.0f;
  weather.m_Weather1.Append()->dwDuration = 30000;
  weather.m_LightSet.Append()->dwDuration = 5000;
  if (WriteWeatherPreset(weather, &bytes)) seeds.emplace_back(bytes.begin(), bytes.end());
  return seeds;
}
