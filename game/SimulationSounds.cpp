/*
 * Turns the sounds and weather of a run into text lines and drives the sound engine by the run's
 * clock instead of the machine's. Open switches the process to the null backend and the run's
 * clock, then registers the object as listener; from there each reported sound start goes through
 * OnSoundFileStarted to FormatSimulationSound and out to the file. AfterFrame does nothing until
 * Open has succeeded, and StartPreload gives null until then. The clock pointer and the remembered
 * backend are file-wide, so the pairing of Open and Close holds for one open object at a time.
 */
#include "game/SimulationSounds.h"

#include "core/errors/ResultCodes.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "game/session/GameControl.h"
#include "gui/Gui.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/SampleStore.h"
#include "world/map/Map.h"
#include "world/map/MapObjectLists.h"
#include "world/scenario/Scenario.h"

namespace {

// The output rate the engine opens the device with.
constexpr ULONGLONG kSimSoundRate = 44100;

// The run's clock the game's millisecond clock follows while a run's sound
// is open (the tick source takes no context).
CSimulationSounds::PFN_Clock g_pfnSimSoundClock = nullptr;

DWORD SimSoundTicks() {
  // Nanoseconds to milliseconds: 2,500,000 ns gives 2. The cast to DWORD wraps after 2^32 ms
  // (about 49.7 days), as a tick count does.
  return g_pfnSimSoundClock != nullptr ? static_cast<DWORD>(static_cast<ULONGLONG>(g_pfnSimSoundClock() / 1000000)) : 0;
}

// The backend chosen before the run opened its own.
EXxxDSoundBackend g_SimSoundBackendBefore = EXxxDSoundBackend::Null;

// The result is joined to a std::string, which must not be given a null pointer.
const char* SimSoundText(const CXxxString& text) {
  const char* chars = text.GetText();
  return chars != nullptr ? chars : "";
}

}  // namespace

std::string FormatSimulationSound(LONG frame, DWORD channelType, DWORD soundId, const char* file) {
  CSoundDescTable* table = se::g_Interface.GetDescTable();
  // 0 stands for "not in the list" as well as for "no table", so only numbers above 0 are looked
  // up. When the lookup gives no descriptor, the line shows 0 and an empty name, but still the id
  // asked for.
  const int number = table != nullptr ? table->FindIndexById(soundId) : 0;
  const SoundDesc* desc = number > 0 ? se::g_Interface.GetDesc(number) : nullptr;
  std::string line = "sound " + std::to_string(frame) + ": " + se::SoundChannelTypeWord(channelType) + " " +
                     std::to_string(soundId) + " " + std::to_string(desc != nullptr ? number : 0) + " \"" +
                     (desc != nullptr ? SimSoundText(desc->pszName) : "") + "\" ";
  // An empty name counts as no file: OnSoundStarted passes "" and its lines end in "-".
  line += file != nullptr && *file != '\0' ? file : "-";
  return line;
}

std::vector<std::string> FormatSimulationWeather(LONG frame) {
  std::vector<std::string> lines;
  const CScenario* scenario = g_GameControl.GetScenario();
  if (scenario == nullptr) return lines;
  for (int index = 0; index < scenario->GetMapCount(); ++index) {
    const CMap* map = scenario->GetMap(index);
    // A missing map is skipped but keeps its index, so the numbers in the lines can have gaps.
    if (map == nullptr) continue;
    const CMapObjectLists& w = map->m_Tracks;
    // Every track holds a key at all times; a map read without one shows
    // zeros rather than nothing.
    const SEnvFogKey fog = w.m_Fog.GetCount() > 0 ? w.m_Fog[0] : SEnvFogKey{};
    const SEnvAmbientKey ambient = w.m_Ambient.GetCount() > 0 ? w.m_Ambient[0] : SEnvAmbientKey{};
    const SEnvWeatherLayer snow = w.m_Weather1.GetCount() > 0 ? w.m_Weather1[0].Layer1 : SEnvWeatherLayer{};
    const SEnvWeatherLayer rain = w.m_Weather23.GetCount() > 0 ? w.m_Weather23[0].Layer2 : SEnvWeatherLayer{};
    const float shadow = w.m_Shadow.GetCount() > 0 ? w.m_Shadow[0].fBrightness : 0.0f;
    char text[400];
    std::snprintf(text, sizeof text,
                  "weather %d: map %d phases %u %u %u %u fog %s %.1f %.1f 0x%08X ambient %.2f %.2f %.2f snow %u "
                  "rain %u %.2f shadow %.2f",
                  static_cast<int>(frame), index, static_cast<unsigned>(w.m_adwPhase[0]),
                  static_cast<unsigned>(w.m_adwPhase[1]), static_cast<unsigned>(w.m_adwPhase[2]),
                  static_cast<unsigned>(w.m_adwPhase[3]), fog.bEnable != 0 ? "on" : "off",
                  static_cast<double>(fog.fStart), static_cast<double>(fog.fEnd), static_cast<unsigned>(fog.dwColor),
                  static_cast<double>(ambient.fRed), static_cast<double>(ambient.fGreen),
                  static_cast<double>(ambient.fBlue), static_cast<unsigned>(snow.dwCount),
                  static_cast<unsigned>(rain.dwCount), static_cast<double>(rain.fAlpha), static_cast<double>(shadow));
    lines.emplace_back(text);
  }
  return lines;
}

DWORD CSimSoundPreloadServices::LoadObject(CW3Object** ppObject, const char*, CResourceSource*, bool,
                                           CResourceSource*) {
  *ppObject = nullptr;
  // Success with a null object: the caller sees no failure, but must cope with having no object.
  return XXX_OK;
}

se::CSample* CSimSoundPreloadServices::LoadSample(const char* pszName, bool bDynamic) {
  se::CSampleStore* store = se::g_Interface.GetSampleStore();
  return store != nullptr ? store->Load(pszName, bDynamic, 1) : nullptr;
}

void CSimSoundPreloadServices::AddSampleRefs(se::CSample* pSample, int n) { se::CSample::AddRefs(pSample, n); }

IPreloadServices* CSimulationSounds::StartPreload() {
  if (!m_bOpen) return nullptr;
  // With a 3-D device null is returned although the sound is open, so null alone does not mean
  // that Open failed.
  return g_pGui != nullptr && g_pGui->m_pDevice != nullptr ? nullptr : &m_Preload;
}

CSimulationSounds::CSimulationSounds(std::FILE* out, PFN_Clock clock, PFN_Frame frame)
    : m_pOut(out), m_pfnClock(clock), m_pfnFrame(frame) {}

CSimulationSounds::~CSimulationSounds() { Close(); }

bool CSimulationSounds::Open(std::string& reason) {
  if (m_bOpen) return true;
  // Read before the switch to Null on the next line; the other way round, Close would restore Null
  // instead of the earlier choice.
  g_SimSoundBackendBefore = XxxGetDSoundBackend();
  XxxSetDSoundBackend(EXxxDSoundBackend::Null);
  // The engine's clock is the run's from here: fades, delayed starts and
  // the 30 updates a second follow the frames, not the machine.
  g_pfnSimSoundClock = m_pfnClock;
  XxxSetTickCountSource(&SimSoundTicks);
  const DWORD result = se::g_Interface.Init(static_cast<HWND>(nullptr));
  se::CSoundDevice* device = se::g_Interface.GetDevice();
  if (XxxFailed(result) || device == nullptr || !se::g_Interface.IsInitialised()) {
    reason = "the sound engine does not open on the null sound device [" + std::to_string(result) + "]";
    // Close returns at once unless the object counts as open, so the flag is raised for the
    // undoing: without it the run's clock and the null backend would stay in force after a failed
    // Open.
    m_bOpen = true;
    Close();
    return false;
  }
  // The zero point for AfterFrame: time spent in Init is not mixed, and a second Open starts
  // counting afresh.
  m_llOpenedNs = m_pfnClock();
  m_nMixed = 0;
  se::SetSoundStartListener(this);
  m_bOpen = true;
  return true;
}

void CSimulationSounds::Close() {
  if (!m_bOpen) return;
  // A listener that another object has set since is left in place.
  if (se::GetSoundStartListener() == this) se::SetSoundStartListener(nullptr);
  // As a run without a window holds it: lengths only, no device.
  se::g_Interface.InitWithoutDevice(g_GameData.m_pRoot);
  XxxSetTickCountSource(nullptr);
  g_pfnSimSoundClock = nullptr;
  XxxSetDSoundBackend(g_SimSoundBackendBefore);
  m_bOpen = false;
}

void CSimulationSounds::AfterFrame() {
  if (!m_bOpen) return;
  se::CSoundDevice* device = se::g_Interface.GetDevice();
  if (device == nullptr || device->GetDirectSound() == nullptr) return;
  const LONGLONG elapsed = m_pfnClock() - m_llOpenedNs;
  // The total due since the opening, not the share of one frame, so that rounding never adds up.
  // With frames of 33,333,333 ns the total is 1469 after the first and 2939 after the second, so
  // the second call mixes 1470.
  const ULONGLONG due = elapsed > 0 ? static_cast<ULONGLONG>(elapsed) * kSimSoundRate / 1000000000ull : 0;
  if (due > m_nMixed) {
    const ULONGLONG frames = due - m_nMixed;
    const std::vector<SHORT> mixed = XxxDSoundNullRender(device->GetDirectSound(), static_cast<DWORD>(frames));
    // If the device renders nothing the count stays, and the next call asks for the same span
    // again along with its own.
    if (!mixed.empty()) m_nMixed = due;
  }
  // The voices that stream their files take their next part now, as the
  // device's thread would in the time the frame stands for.
  device->UpdateVoices();
}

void CSimulationSounds::OnSoundStarted(DWORD dwChannelType, DWORD dwSoundId) {
  OnSoundFileStarted(dwChannelType, dwSoundId, "");
}

void CSimulationSounds::OnSoundFileStarted(DWORD dwChannelType, DWORD dwSoundId, const char* pszFile) {
  // Without an output file the engine still runs and mixes; just the lines are left out.
  if (m_pOut == nullptr) return;
  std::fprintf(m_pOut, "%s\n", FormatSimulationSound(m_pfnFrame(), dwChannelType, dwSoundId, pszFile).c_str());
}
