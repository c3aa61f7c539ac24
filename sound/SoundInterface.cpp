/*
 * Registers the sound console variables, brings the device, channel pool and sample store up and
 * down, and drives the regular update. PreInit ties variables to setters, and Init reads the
 * volumes and mutes again because those setters do nothing without a pool. When the device or the
 * pool cannot be set up, Fail releases everything and a store without a device takes over, so that
 * sound lengths can still be learned. Think, SetListener and Pause act only while sound is active.
 * Just the global object feeds the shared debug service, so other instances leave it alone.
 */
#include "sound/SoundInterface.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <new>

#include <locale.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "engine/camera/W3Camera.h"
#include "files/ConsoleEntries.h"
#include "files/IConsole.h"
#include "gamedata/resources/ResourceSources.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/dsound/DSoundBackend.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundDebug.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/ChannelPool.h"
#include "sound/engine/SampleStore.h"
#include "sound/events/SoundEventHandler.h"
#include "world/scenario/Scenario.h"

namespace se {

CInterface g_Interface;

namespace {

// Made once on first use and kept. Numbers are read through it so that "0.58" does not stop at the
// point under a user locale with a decimal comma.
locale_t SoundCLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The callbacks act only when the assignment carries a value.
const char* AssignedValue(int argc, const char** argv) {
  // The value is the third argument, so a call with fewer than three, such as a plain query,
  // changes nothing.
  return argc > 2 && argv != nullptr && argv[2] != nullptr ? argv[2] : nullptr;
}

// PreInit registers each callback with its own object as the user pointer, which makes this cast
// valid.
CInterface* Self(void* pUser) { return static_cast<CInterface*>(pUser); }

// A count read from a float, truncated and held to the int range.
int TruncateToInt(float fValue) {
  // Only NaN differs from itself; it reads as 0. The upper bound is the largest float below 2^31:
  // the next one is 2^31 itself, whose cast to int would be undefined. The lower bound is exactly
  // INT_MIN.
  if (!(fValue == fValue)) return 0;
  if (fValue >= 2147483520.0f) return INT_MAX;
  if (fValue <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(fValue);
}

// The variables in their order of registration.
struct SSoundVariable {
  const char* pszName;
  const char* pszDefault;
  DWORD dwFlags;
  PFNCONSOLECOMMAND pfnCallback;
};

constexpr DWORD kDevNoArchive = CONSOLE_FLAG_DEVELOPER | CONSOLE_FLAG_NOARCHIVE;

// Reads a variable as a float: its current value, or the default of the
// table when there is no console or no such variable.
float ReadVariable(const char* pszName, const char* pszDefault) {
  if (IGameConsole* console = GetGameConsole(); console != nullptr) {
    // Indices start at 1 here; 0 or less means the variable was not found.
    if (const int index = console->FindVariable(pszName); index > 0) return console->GetVariableFloat(index);
  }
  return SoundValueFloat(pszDefault);
}

// The device the backend choice gives, for the log.
std::string DeviceName() {
  const std::string why = XxxDSoundChoiceText();
  if (XxxGetDSoundBackend() == EXxxDSoundBackend::SDL) return "SDL2 audio \"" + why + "\"";
  return why.empty() ? std::string("null") : "null (" + why + ")";
}

void WriteVariable(const char* pszName, const char* pszValue) {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return;
  // The value goes through "%s" so that a percent sign in it is not taken as a format.
  if (const int index = console->FindVariable(pszName); index > 0) console->SetVariable(index, "%s", pszValue);
}

}  // namespace

float SoundValueFloat(const char* pszText) {
  if (pszText == nullptr) return 0.0f;
  return static_cast<float>(strtod_l(pszText, nullptr, SoundCLocale()));
}

int SoundValueInt(const char* pszText) {
  if (pszText == nullptr) return 0;
  // strtoll_l stops at the first character that is no digit and saturates on overflow, and the
  // checks below then hold the result to int. "3.9" reads as 3, "abc" as 0 and "9999999999" as
  // INT_MAX.
  const long long value = strtoll_l(pszText, nullptr, 10, SoundCLocale());
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

CInterface::CInterface() = default;

CInterface::~CInterface() { Release(); }

// ---------------------------------------------------------------------------
// Console variables.

template <void (CInterface::*pfnSet)(float)>
DWORD CInterface::OnFloat(int argc, const char** argv, void* pUser) {
  // The setter is a template argument, so each variable gets a plain function of its own and the
  // console needs no more than the object pointer.
  if (const char* value = AssignedValue(argc, argv)) (Self(pUser)->*pfnSet)(SoundValueFloat(value));
  return 1;
}

// Compares the value as a float, so "0.5" switches the flag on; the integer form below reads the
// same text as 0 and leaves the flag off.
template <void (CInterface::*pfnSet)(bool)>
DWORD CInterface::OnFloatFlag(int argc, const char** argv, void* pUser) {
  if (const char* value = AssignedValue(argc, argv)) (Self(pUser)->*pfnSet)(SoundValueFloat(value) > 0.0f);
  return 1;
}

template <void (CInterface::*pfnSet)(bool)>
DWORD CInterface::OnIntFlag(int argc, const char** argv, void* pUser) {
  if (const char* value = AssignedValue(argc, argv)) (Self(pUser)->*pfnSet)(SoundValueInt(value) > 0);
  return 1;
}

// The field takes the integer part; the other two stay.
template <float S3DReference::*pField>
DWORD CInterface::On3DReference(int argc, const char** argv, void* pUser) {
  // The change is made on a copy and passed on as a whole, so that the derived distance is
  // computed again. "2.7" assigned to the angle becomes 2, whereas Init passes the fraction on.
  if (const char* value = AssignedValue(argc, argv)) {
    CInterface* self = Self(pUser);
    S3DReference ref = self->m_Ref3D;
    ref.*pField = static_cast<float>(SoundValueInt(value));
    self->Set3DReference(ref.fAngle, ref.fLength, ref.fCameraDistance);
  }
  return 1;
}

// The update rate stays what it is.
DWORD CInterface::OnFps(int, const char**, void*) { return 1; }

void CInterface::SetShowDebug(bool bShow) {
  m_bShowDebug = bShow;
  if (this == &g_Interface) GetEngineSoundDebug().SetDebugOn(bShow);
}

// Variables without a callback are read when needed: the channel counts, the hardware switch and
// the active and failed flags at Init, the movie volume and unit responses at each query. Changing
// one of the first group therefore takes effect at the next Init.
DWORD CInterface::PreInit() {
  const SSoundVariable variables[] = {
      {"snd_SoundVolume", "0.58", 0, &OnFloat<&CInterface::SetMasterSoundVolume>},
      {"snd_MusicVolume", "0.41", 0, &OnFloat<&CInterface::SetMasterMusicVolume>},
      {"snd_TalkVolume", "0.66", 0, &OnFloat<&CInterface::SetMasterTalkVolume>},
      {"snd_MuteSound", "0", 0, &OnFloatFlag<&CInterface::SetMuteSound>},
      {"snd_MuteMusic", "0", 0, &OnFloatFlag<&CInterface::SetMuteMusic>},
      {"snd_MuteTalk", "0", 0, &OnFloatFlag<&CInterface::SetMuteTalk>},
      {"snd_MuteAmbient", "0", 0, &OnFloatFlag<&CInterface::SetMuteAmbient>},
      {"snd_UnitResponses", "1", 0, nullptr},
      {"snd_MovieVolume", "1.0", kDevNoArchive, nullptr},
      {"snd_Fps", "20", kDevNoArchive, &OnFps},
      {"snd_BaseMinVolume_dB", "-100", kDevNoArchive, &OnFloat<&CInterface::SetBaseMinVolume>},
      {"snd_ShowDebug", "0", kDevNoArchive, &OnIntFlag<&CInterface::SetShowDebug>},
      {"snd_UseOnly2DChannels", "0", 0, &OnIntFlag<&CInterface::SetOnly2DChannels>},
      {"snd_3DRefAngle", "2.0", kDevNoArchive, &On3DReference<&S3DReference::fAngle>},
      {"snd_3DRefCameraDistance", "27.0", kDevNoArchive, &On3DReference<&S3DReference::fCameraDistance>},
      {"snd_3DRefLength", "5.0", kDevNoArchive, &On3DReference<&S3DReference::fLength>},
      {"snd_Hardware3D", "0", 0, nullptr},
      {"snd_Max3DChannels", "24", kDevNoArchive, nullptr},
      {"snd_Max2DChannels", "6", kDevNoArchive, nullptr},
      {"snd_Active", "1", CONSOLE_FLAG_DEVELOPER, nullptr},
      {"snd_Failed", "0", CONSOLE_FLAG_SYSTEM, nullptr},
  };
  IGameConsole* console = GetGameConsole();
  // Without a console this succeeds but leaves m_bPreInit false; ReadVariable then falls back to
  // the defaults its callers pass.
  if (console == nullptr) return XXX_OK;
  for (const SSoundVariable& variable : variables) {
    int index = 0;
    const DWORD result =
        console->RegisterVariable(variable.pszName, variable.pszDefault, variable.dwFlags, variable.pfnCallback,
                                  variable.pfnCallback != nullptr ? this : nullptr, &index);
    // The variables registered before the failing one stay registered, and m_bPreInit stays false.
    if (XxxFailed(result)) return result;
  }
  m_bPreInit = true;
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// Start-up and release.

CResourceSource* GameSoundFiles() {
  // Asks the game data's root of the moment; no prefix.
  static CGameDataFolderSource s_Files(&g_GameData.m_pRoot, "");
  return &s_Files;
}

DWORD CInterface::Init(HWND window) {
  return Init(GameSoundFiles(), window);
}

DWORD CInterface::Init(CResourceSource* pSource, HWND window) {
  // Starts from an empty state, so Init may be called again on a running interface.
  Release();
  // 1.
  m_bActive = ReadVariable("snd_Active", "1") > 0.0f;
  // A failed run leaves snd_Failed at 1. With snd_Active 0 and snd_Failed 0 no device is tried.
  // With snd_Active 0 and snd_Failed 1 the device is opened all the same, and success sets
  // snd_Failed back to 0, but m_bActive stays false, so Think does nothing.
  const bool failedBefore = ReadVariable("snd_Failed", "0") > 0.0f;
  // 2.
  if (!m_bActive && !failedBefore) {
    XxxLog("Sound: sound is off (snd_Active 0): no device");
    SetUpSampleStoreOnly(pSource);
    return XXX_OK;
  }
  // 3. and 4.
  m_pChannelPool = new (std::nothrow) CChannelPool;
  if (m_pChannelPool != nullptr) m_pSampleStore = new (std::nothrow) CSampleStore;
  if (m_pChannelPool == nullptr || m_pSampleStore == nullptr) {
    // Fail must run before the fallback store is made: it deletes whichever of the two objects was
    // created, and SetUpSampleStoreOnly returns at once while a store still exists.
    Fail();
    SetUpSampleStoreOnly(pSource);
    return XXX_E_OUTOFMEMORY;
  }
  // 5.
  m_pDevice = new (std::nothrow) CSoundDevice;
  SDeviceFormat format;
  format.dwSampleRate = 44100;
  format.nBitsPerSample = 16;
  format.bStereo = 1;
  format.dwListenerKind = ReadVariable("snd_Hardware3D", "0") > 0.0f ? SE_LISTENER_HARDWARE : SE_LISTENER_SOFTWARE;
  // A failed allocation takes the same path as a device that does not open: both end with XXX_OK
  // and a game without sound.
  const DWORD opened = m_pDevice != nullptr ? m_pDevice->Init(format, window) : XXX_E_OUTOFMEMORY;
  if (XxxFailed(opened)) {
    XxxLog("Sound: (WARNING) the device %s could not be opened (0x%08X): the game plays without sound",
           DeviceName().c_str(), static_cast<unsigned>(opened));
    Fail();
    SetUpSampleStoreOnly(pSource);
    return XXX_OK;
  }
  // 6. A 2-D count past the limit is held to it; the pool holds the 3-D
  // count to its own.
  int n2D = TruncateToInt(ReadVariable("snd_Max2DChannels", "6"));
  // Only the upper end is held here; a negative count goes to the pool as it is. For example, 500
  // becomes 64.
  if (n2D > SE_MAX_2D_CHANNELS) n2D = SE_MAX_2D_CHANNELS;
  const int n3D = TruncateToInt(ReadVariable("snd_Max3DChannels", "24"));
  // The pool gets the opened device, so this cannot move ahead of the device's Init.
  if (XxxFailed(m_pChannelPool->Init(m_pDevice, n2D, n3D))) {
    Fail();
    SetUpSampleStoreOnly(pSource);
    return XXX_OK;
  }
  // 7.
  if (const DWORD result = m_pSampleStore->Init(m_pDevice, pSource); XxxFailed(result)) {
    // Unlike a device or pool failure, this one returns its code to the caller and leaves no store
    // at all.
    Fail();
    return result;
  }
  // 8.
  SetMasterSoundVolume(ReadVariable("snd_SoundVolume", "0.58"));
  SetMasterTalkVolume(ReadVariable("snd_TalkVolume", "0.66"));
  SetMasterMusicVolume(ReadVariable("snd_MusicVolume", "0.41"));
  SetMuteAmbient(ReadVariable("snd_MuteAmbient", "0") > 0.0f);
  SetMuteMusic(ReadVariable("snd_MuteMusic", "0") > 0.0f);
  SetMuteSound(ReadVariable("snd_MuteSound", "0") > 0.0f);
  SetMuteTalk(ReadVariable("snd_MuteTalk", "0") > 0.0f);
  // 9.
  Set3DReference(ReadVariable("snd_3DRefAngle", "2.0"), ReadVariable("snd_3DRefLength", "5.0"),
                 ReadVariable("snd_3DRefCameraDistance", "27.0"));
  // 10. and 11.
  WriteVariable("snd_Failed", "0");
  // The device is new and does not know the range yet. The field holds what the variable's
  // callback stored, perhaps before any device existed.
  SetBaseMinVolume(m_fBaseMinVolume_dB);
  // 12.
  XxxLog("Sound: device %s, 44100 Hz 16-bit stereo%s", DeviceName().c_str(), m_bActive ? "" : " (sound off)");
  m_bInitialised = true;
  m_StartOrder.reserve(SE_START_ORDER_SIZE);
  // Connected last, so the debug service never sees a pool that is only partly set up.
  if (this == &g_Interface) GetEngineSoundDebug().SetChannelPool(m_pChannelPool);
  return XXX_OK;
}

DWORD CInterface::InitWithoutDevice(CResourceSource* pSource) {
  Release();
  m_bActive = false;
  XxxLog("Sound: no device (a run without a window)");
  SetUpSampleStoreOnly(pSource);
  return XXX_OK;
}

void CInterface::Fail() {
  // Release leaves m_bActive alone, so it is cleared separately.
  Release();
  m_bActive = false;
  // m_bInitFailed is set only when snd_Failed was not above 0, so a failure that repeats on the
  // next run is not told again. Success resets the variable, and a later failure is told anew.
  if (!(ReadVariable("snd_Failed", "0") > 0.0f)) {
    m_bInitFailed = true;
    WriteVariable("snd_Failed", "1");
  }
}

void CInterface::SetUpSampleStoreOnly(CResourceSource* pSource) {
  if (m_pSampleStore != nullptr) return;
  m_pSampleStore = new (std::nothrow) CSampleStore;
  if (m_pSampleStore == nullptr) return;
  // The null device makes this the length-only store. m_bSampleStoreOnly is what lets LoadSample
  // use it while sound is inactive.
  if (XxxSucceeded(m_pSampleStore->Init(nullptr, pSource))) {
    m_bSampleStoreOnly = true;
  } else {
    delete m_pSampleStore;
    m_pSampleStore = nullptr;
  }
}

void CInterface::ClearDescriptorSamples() {
  // Every variant that may point at a sample of the store: the table in
  // use and the game data's defaults under it.
  if (CSoundDescTable* table = GetDescTable(); table != nullptr) {
    for (int i = 0;; ++i) {
      // The index is 0-based here, and the first null descriptor marks the end of the table.
      SoundDesc* desc = table->GetByIndex(i);
      if (desc == nullptr) break;
      for (SSoundItem& item : desc->sounds) item.pSample = nullptr;
    }
  }
  // Defaults may have got samples before another table took their place, so they are cleared even
  // when they are not the table in use. If they are, clearing them twice does no harm.
  for (int i = 0; i < g_GameData.m_SoundEvents.GetCount(); ++i) {
    for (SSoundItem& item : g_GameData.m_SoundEvents.GetAt(i)->sounds) item.pSample = nullptr;
  }
}

// The loop counts on the destructor of an instance to take it off the list and move m_pPending on;
// otherwise the next round would delete the same pointer again.
void CInterface::ClearPending() {
  while (m_pPending != nullptr) delete m_pPending;
}

// May be called repeatedly, as each step copes with what is already gone. The order matters: the
// debug service lets go of the pool before it is deleted, and the device goes last because the
// pool and the store were set up with it.
void CInterface::Release() {
  if (this == &g_Interface) GetEngineSoundDebug().SetChannelPool(nullptr);
  delete m_pChannelPool;
  m_pChannelPool = nullptr;
  if (m_pSampleStore != nullptr) {
    delete m_pSampleStore;
    m_pSampleStore = nullptr;
    // The samples are gone with the store, so the descriptors' pointers to them would dangle.
    ClearDescriptorSamples();
  }
  m_bSampleStoreOnly = false;
  ClearPending();
  if (m_pDevice != nullptr) {
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
  }
  m_bInitialised = false;
  m_StartOrder.clear();
}

// ---------------------------------------------------------------------------
// The update and the listener.

void CInterface::Think(const SWorld* pWorldFilter) {
  if (!m_bActive || m_pChannelPool == nullptr) return;
  // The ducking deadline is checked ahead of the rate limit and the pause, so ducking also ends
  // while paused. The signed difference survives the wrap of the tick count: with the deadline at
  // 0x10 and the time at 0xFFFFFFF0 it is -32, so not yet due.
  const DWORD now = GetTickCount();
  // The speech ducking's deadline passed: the game's sound ends it.
  if (m_dwDuckingEnd != 0 && static_cast<LONG>(now - m_dwDuckingEnd) >= 0) {
    // Cleared before the call, so that a new deadline set during it would not be lost.
    m_dwDuckingEnd = 0;
    g_SoundEventHandler.SetSpeechDucking(false, 0, true);
  }
  // In whole numbers 1000 / 30 is 33 ms between updates. The unsigned difference stays right when
  // the tick count wraps. The rate is a divisor and must not be 0.
  if (now - m_dwLastUpdate < 1000 / m_uUpdateRate) return;
  m_dwLastUpdate = now;
  if (m_bPaused) return;
  // Starts come before the pool's update. While they are held, waiting sounds stay in the list and
  // those already playing are still updated.
  if (!m_bHoldStarts) StartPass(pWorldFilter);
  m_pChannelPool->Update(pWorldFilter);
}

void CInterface::SetListener(CW3Camera* pCamera, const INT aCorners[4][2]) {
  // Sound must be active and the device open; a missing camera only puts the listener at height 0.
  if (!m_bActive || m_pDevice == nullptr || aCorners == nullptr) return;
  const INT sumX = aCorners[0][0] + aCorners[1][0] + aCorners[2][0] + aCorners[3][0];
  const INT sumY = aCorners[0][1] + aCorners[1][1] + aCorners[2][1] + aCorners[3][1];
  const float height = pCamera != nullptr ? pCamera->GetEyePosition().y : 0.0f;
  // The factor 0.25 averages the four corners, and its minus sign turns the stored -z back into z:
  // second values of -10, -10, -30 and -30 sum to -80 and give z = 20.
  const D3DVECTOR position{static_cast<float>(sumX) * 0.25f, height, static_cast<float>(sumY) * -0.25f};
  m_pDevice->SetListener(position, m_Ref3D.fDistance / m_Ref3D.fCameraDistance);
  // The position and the distance factor are set first and then committed together.
  m_pDevice->CommitSettings();
  if (this == &g_Interface) GetEngineSoundDebug().SetListener(position.x, position.y, position.z);
}

void CInterface::Pause() {
  if (!m_bActive || m_pChannelPool == nullptr) return;
  m_pChannelPool->PauseAll();
  // Think returns early while this is set, so neither the start pass nor the pool's update runs.
  m_bPaused = true;
}

void CInterface::Resume() {
  if (!m_bActive || m_pChannelPool == nullptr) return;
  m_pChannelPool->ResumeAll();
  m_bPaused = false;
}

// ---------------------------------------------------------------------------
// Volumes and settings.

void CInterface::SetMasterMusicVolume(float fVolume) {
  // Without a pool the value is dropped here, not stored; the console variable keeps it for the
  // next Init.
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMasterVolume(SE_CATEGORY_MUSIC, fVolume);
}

void CInterface::SetMasterSoundVolume(float fVolume) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMasterVolume(SE_CATEGORY_SOUND, fVolume);
}

void CInterface::SetMasterTalkVolume(float fVolume) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMasterVolume(SE_CATEGORY_TALK, fVolume);
}

// The getters ask the pool, so without one they give 0 whatever the console variable says.
float CInterface::GetMasterMusicVolume() const {
  return m_pChannelPool != nullptr ? m_pChannelPool->GetMasterVolume(SE_CATEGORY_MUSIC) : 0.0f;
}

float CInterface::GetMasterSoundVolume() const {
  return m_pChannelPool != nullptr ? m_pChannelPool->GetMasterVolume(SE_CATEGORY_SOUND) : 0.0f;
}

float CInterface::GetMasterTalkVolume() const {
  return m_pChannelPool != nullptr ? m_pChannelPool->GetMasterVolume(SE_CATEGORY_TALK) : 0.0f;
}

void CInterface::SetMuteMusic(bool bMute) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMute(SE_CATEGORY_MUSIC, bMute);
}

void CInterface::SetMuteSound(bool bMute) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMute(SE_CATEGORY_SOUND, bMute);
}

void CInterface::SetMuteTalk(bool bMute) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMute(SE_CATEGORY_TALK, bMute);
}

void CInterface::SetMuteAmbient(bool bMute) {
  if (m_pChannelPool != nullptr) m_pChannelPool->SetMute(SE_CATEGORY_AMBIENT, bMute);
}

void CInterface::SetBaseMinVolume(float fDecibels) {
  // Kept even without a device, so that Init can apply it later.
  m_fBaseMinVolume_dB = fDecibels;
  if (m_pDevice != nullptr) m_pDevice->SetVolumeRange(fDecibels);
}

void CInterface::Recompute3DReference() {
  // With the console defaults, 2 degrees and length 5, this gives 5 / 0.03492, about 143.2.
  // SetListener divides it by the camera distance 27, which makes a factor of about 5.3. The angle
  // must not be 0, as its tangent is the divisor.
  m_Ref3D.fDistance = m_Ref3D.fLength / std::tan(m_Ref3D.fAngle * SE_DEGREES_TO_RADIANS);
}

void CInterface::Set3DReference(float fAngle, float fLength, float fCameraDistance) {
  m_Ref3D.fAngle = fAngle;
  m_Ref3D.fLength = fLength;
  m_Ref3D.fCameraDistance = fCameraDistance;
  Recompute3DReference();
}

void CInterface::ScheduleDuckingEnd(DWORD dwDelayMs) {
  // The stored value is an absolute tick count, and 0 is kept for no deadline; a new call replaces
  // the earlier one.
  m_dwDuckingEnd = dwDelayMs != 0 ? GetTickCount() + dwDelayMs : 0;
}

CVoice* CInterface::GetMovieVoice() const {
  return m_bActive && m_pChannelPool != nullptr ? m_pChannelPool->GetStreamVoice() : nullptr;
}

float CInterface::GetMovieVolume() const { return ReadVariable("snd_MovieVolume", "1.0"); }

bool CInterface::AreUnitResponsesEnabled() const { return ReadVariable("snd_UnitResponses", "1") > 0.0f; }

CSample* CInterface::LoadSample(const char* pszName, bool bDeferred, int iScope) {
  // Having a store is not enough: it must belong to active sound or be the length-only one.
  if (m_pSampleStore == nullptr || (!m_bActive && !m_bSampleStoreOnly)) return nullptr;
  return m_pSampleStore->Load(pszName, bDeferred, iScope);
}

void CInterface::LoadMenuSounds() {
  if (!m_bActive) return;
  const bool deferred = ReadVariable("load_Dynamic", "0") > 0.0f;
  CSoundDescTable* table = GetDescTable();
  if (table == nullptr) return;
  for (DWORD id : {SE_MENU_MUSIC_ID, SE_MENU_CLICK_ID}) {
    // GetDesc takes the found index as 1-based, so a result of 0 or less gives null and the id is
    // skipped.
    SoundDesc* desc = GetDesc(table->FindIndexById(id));
    if (desc == nullptr) continue;
    // A variant that holds its sample already keeps it (and its reference).
    for (SSoundItem& item : desc->sounds) {
      // Each load takes a reference, so loading over a held sample would leave one too many. A
      // load that gave null is tried again at the next call.
      if (item.pSample == nullptr) item.pSample = LoadSample(item.iSoundIndex.GetText(), deferred, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Descriptors.

CSoundDescTable* CInterface::GetDescTable() {
  // Chosen anew at each call, so the result can change when a scenario brings its table. The
  // wrapper around the game data's defaults is made once, on first use, and therefore this does
  // not return null.
  if (m_pDescTable != nullptr) return m_pDescTable;
  if (CSoundDescTable* scenario = GetScenarioSoundTable(); scenario != nullptr) return scenario;
  static CSoundDescTable s_GameDataTable(&g_GameData.m_SoundEvents);
  return &s_GameDataTable;
}

SoundDesc* CInterface::GetDesc(int iIndex) {
  // Index 0 means no sound. Index 1 is the table's entry 0.
  if (iIndex < 1) return nullptr;
  CSoundDescTable* table = GetDescTable();
  return table != nullptr ? table->GetByIndex(iIndex - 1) : nullptr;
}

}  // namespace se
