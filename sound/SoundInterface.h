// The sound engine's interface: the one object, se::g_Interface, through
// which the game uses sound. It registers the "snd_" console variables,
// opens the device with rules that keep a broken sound card from stopping
// the game, owns the channel pool, the sample store and the list of sounds
// waiting to start, updates 30 times a second and places the listener with
// the camera. Sounds are sound descriptors, named by their id or by their
// 1-based index in the descriptor table.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "sound/engine/SoundInstance.h"

class CResourceSource;
class CSoundDescTable;
class CW3Camera;
struct SWorld;
struct SoundDesc;

namespace se {

class CChannelPool;
class CSample;
class CSampleStore;
class CSoundDevice;
class CVoice;

// The most 2-D voices Init asks the pool for, whatever "snd_Max2DChannels"
// says (a count typed by a user must not make a voice per number).
inline constexpr int SE_MAX_2D_CHANNELS = 64;
// Entries of the start pass's list.
inline constexpr size_t SE_START_ORDER_SIZE = 64;
// The front-end's sounds: the looping menu music and the menu click.
inline constexpr DWORD SE_MENU_MUSIC_ID = 171019;
inline constexpr DWORD SE_MENU_CLICK_ID = 6612558;
// Degrees to radians as the 3-D reference computes it.
inline constexpr float SE_DEGREES_TO_RADIANS = 0.017453292f;

// The 3-D reference: the listener's distance factor is fDistance /
// fCameraDistance, fDistance = fLength / tan(fAngle degrees).
struct S3DReference {
  float fAngle = 45.0f;
  float fLength = 10.0f;
  float fCameraDistance = 27.0f;
  float fDistance = 0.0f;
};

// One entry of the start pass: an instance and its distance from the
// listener.
struct SStartEntry {
  CSoundInstance* pInstance = nullptr;
  float fDistance = 0.0f;
};

// The files the game's sound plays: the game data's, and the running
// scenario's own ("cs\" names), which its package brought.
CResourceSource* GameSoundFiles();

class CInterface {
 public:
  CInterface();
  CInterface(const CInterface&) = delete;
  CInterface& operator=(const CInterface&) = delete;
  ~CInterface();

  // ---- Start-up and end (SoundInterface.cpp).
  // Registers the console variables in their order; the first failing
  // registration's code, else 0x00048000. Succeeds doing nothing without a
  // console.
  DWORD PreInit();
  // Creates the pool, the store and the device on the window with the
  // sound files of the source. A device that cannot be opened is no error:
  // the game goes on without sound (m_bInitFailed tells the menu once).
  DWORD Init(CResourceSource* pSource, HWND window);
  // The same with the game's sound files (GameSoundFiles below).
  DWORD Init(HWND window);
  // Sound off, with a store that only tells the sounds' lengths: no device
  // is opened (the headless runs).
  DWORD InitWithoutDevice(CResourceSource* pSource);
  // Destroys the pool, the store, every waiting instance and the device,
  // and clears the descriptors' pointers to the destroyed samples.
  void Release();

  // The per-frame update, at most 30 times a second: the start pass over
  // the waiting sounds, then the pool's update, with the world the view
  // shows (null: any).
  void Think(const SWorld* pWorldFilter);
  // The listener above the centre of the visible ground (the four ground
  // corners in sound space, (x, -z) each) at the camera's height.
  void SetListener(CW3Camera* pCamera, const INT aCorners[4][2]);
  // Every playing sound but music pauses; nothing starts or updates until
  // Resume.
  void Pause();
  void Resume();

  void SetMasterMusicVolume(float fVolume);
  void SetMasterSoundVolume(float fVolume);
  void SetMasterTalkVolume(float fVolume);
  float GetMasterMusicVolume() const;
  float GetMasterSoundVolume() const;
  float GetMasterTalkVolume() const;
  void SetMuteMusic(bool bMute);
  void SetMuteSound(bool bMute);
  void SetMuteTalk(bool bMute);
  void SetMuteAmbient(bool bMute);
  void SetBaseMinVolume(float fDecibels);
  void Set3DReference(float fAngle, float fLength, float fCameraDistance);
  void SetOnly2DChannels(bool bOnly2D) { m_bOnly2DChannels = bOnly2D; }
  // The speech ducking ends delay ms from now (0: no deadline).
  void ScheduleDuckingEnd(DWORD dwDelayMs);
  // The movie player's voice: the first of the stream set (null while off).
  CVoice* GetMovieVoice() const;
  float GetMovieVolume() const;
  bool AreUnitResponsesEnabled() const;
  // The sample of the file with one more reference, through the store;
  // null unless sound is on or a device-less store exists.
  CSample* LoadSample(const char* pszName, bool bDeferred, int iScope);
  // While sound is on: the samples of the menu sounds' variants, kept for
  // the run, put off to their first play while "load_Dynamic" is above 0.
  void LoadMenuSounds();

  // The descriptors sounds are named from: the table set here (tools and
  // tests), else the scenario's, else the game data's defaults.
  void SetDescTable(CSoundDescTable* pTable) { m_pDescTable = pTable; }
  CSoundDescTable* GetDescTable();
  // The descriptor of a 1-based index: null for 0 and for any index past
  // the table (indices come from game data and scenarios).
  SoundDesc* GetDesc(int iIndex);

  bool IsPreInitialised() const { return m_bPreInit; }
  bool IsInitialised() const { return m_bInitialised; }
  CChannelPool* GetChannelPool() const { return m_pChannelPool; }
  CSampleStore* GetSampleStore() const { return m_pSampleStore; }
  CSoundDevice* GetDevice() const { return m_pDevice; }
  CSoundInstance* GetPending() const { return m_pPending; }
  const S3DReference& Get3DReference() const { return m_Ref3D; }

  // ---- Playing (SoundInterfacePlay.cpp).
  // The descriptor of the id with a random variant; also without sound
  // when a device-less store can tell the duration.
  void PlaySound(DWORD dwId, const SSoundSource* pSource, DWORD dwOffset, DWORD dwFadeIn, DWORD* pDuration,
                 DWORD dwDelay);
  // iVariant -1 (any negative): random. A variant past the descriptor's
  // plays nothing.
  void PlaySoundIndex(int iIndex, const SSoundSource* pSource, DWORD dwOffset, DWORD* pDuration, int iVariant,
                      DWORD dwFadeIn, DWORD dwDelay);
  // Without a source from where the descriptor's last instance stopped.
  void PlaySoundDefault(DWORD dwId);
  void StopSound(DWORD dwId, bool bFade, DWORD dwFadeMs);
  // Index 0: every descriptor. A source filter matches instances of the
  // same entity only (a position filter matches nothing); with both a
  // descriptor and a source one playing and one parked instance stop.
  void StopVoices(int iIndex, const SSoundSource* pSource, bool bImmediate, bool bNoPark, DWORD dwFadeMs);
  // Nothing left playing, parked or waiting (a game ends or is left).
  void StopAll();
  void ResetSoundVolume(DWORD dwId);
  // Heard in sounds started afterwards; types outside 0 to 7 do nothing.
  void SetGroupVolume(DWORD dwType, float fVolume);
  // The first waiting, the first playing and the first parked instance of
  // the descriptor get the new source.
  void MoveSound(DWORD dwId, const SSoundSource& source);

  // ---- Scenario sounds (SoundInterfaceCalls.cpp): the trigger actions'
  // calls. Each is recorded (one line per call) and played. Sounds are
  // named by their descriptor id, groups by number.
  static constexpr int kGroupCount = 16;
  void PlaySound(LONG sound, LONG offsetMs);
  void PlaySound3D(LONG sound, float x, float y, float z);
  // At a unit, named by its entity slot and unique number.
  void PlaySoundAtUnit(LONG sound, DWORD slot, DWORD unique);
  void AttachSound(LONG sound, DWORD slot, DWORD unique);
  void MoveSound(LONG sound, float x, float y, float z);
  void StopSound(LONG sound, DWORD fadeMs);
  // The sound's volume factor (1 the default), also on its playing sounds.
  void SetSoundVolume(LONG sound, float factor);
  float GetSoundVolume(LONG sound) const;
  // A group's volume; groups outside 0 to 15 are ignored.
  void SetGroupVolume(LONG group, float volume, DWORD rampMs);
  float GetGroupVolume(LONG group) const;
  // On: groups 4 and 5 at half volume and group 7 at full volume, ramped
  // over 1000 ms; off: groups 4 and 5 back to full over 2500 ms and the
  // interrupted music resumed.
  void SetIngameAnimationMode(bool on);
  bool IsIngameAnimationMode() const { return m_bAnimationMode; }
  // A transmission's sound: the one a transmission started before fades
  // out over fadeMs (at once for 0), then entry `variant` of the
  // descriptor at the 1-based index plays (a negative variant: one drawn as
  // for any sound; index 0 or below: nothing new plays).
  void StartTransmissionSample(LONG index, LONG variant, DWORD fadeMs);
  LONG GetTransmissionSound() const { return m_iTransmissionSound; }
  const std::vector<std::string>& GetRecordedCalls() const { return m_Calls; }
  // Forgets the calls and the sound state (a new game).
  void ResetScenarioSounds();

  // ---- State, in the order of the engine's description.
  CSoundDevice* m_pDevice = nullptr;
  CChannelPool* m_pChannelPool = nullptr;
  CSampleStore* m_pSampleStore = nullptr;
  bool m_bActive = false;
  DWORD m_uUpdateRate = 30;
  DWORD m_dwLastUpdate = 0;
  CSoundInstance* m_pPending = nullptr;
  float m_fBaseMinVolume_dB = -100.0f;
  bool m_bShowDebug = false;
  bool m_bInitialised = false;
  bool m_bOnly2DChannels = false;
  S3DReference m_Ref3D;
  bool m_bInitFailed = false;
  bool m_bSampleStoreOnly = false;
  bool m_bPaused = false;
  std::vector<SStartEntry> m_StartOrder;
  DWORD m_dwDuckingEnd = 0;
  // Set by the application while a game starts: Think starts no waiting
  // sound.
  bool m_bHoldStarts = false;

 private:
  // Init's failure step: everything released, sound off, and the failure
  // told once ("snd_Failed" carries it to the next run).
  void Fail();
  // A store without a device that learns only the sounds' lengths.
  void SetUpSampleStoreOnly(CResourceSource* pSource);
  void ClearDescriptorSamples();
  void Recompute3DReference();
  void ClearPending();

  // Play helpers (SoundInterfacePlay.cpp).
  // The variant's index, -1 for none.
  int ChooseVariant(SoundDesc* pDesc, int iVariant);
  void QueueSound(int iIndex, const SSoundSource* pSource, DWORD dwOffset, DWORD dwFadeIn, DWORD* pDuration,
                  int iVariant, DWORD dwDelay);
  void StartPass(const SWorld* pWorldFilter);
  void Record(const std::string& line);
  // The descriptor's volume factor, on its playing sounds too.
  void ApplySoundVolume(LONG sound, float factor);

  // Console variable callbacks: the value read by atof, by atof above 0,
  // by atoi above 0, or by atoi into a field of the 3-D reference.
  template <void (CInterface::*pfnSet)(float)>
  static DWORD OnFloat(int argc, const char** argv, void* pUser);
  template <void (CInterface::*pfnSet)(bool)>
  static DWORD OnFloatFlag(int argc, const char** argv, void* pUser);
  template <void (CInterface::*pfnSet)(bool)>
  static DWORD OnIntFlag(int argc, const char** argv, void* pUser);
  template <float S3DReference::*pField>
  static DWORD On3DReference(int argc, const char** argv, void* pUser);
  static DWORD OnFps(int argc, const char** argv, void* pUser);
  void SetShowDebug(bool bShow);

  bool m_bPreInit = false;
  CSoundDescTable* m_pDescTable = nullptr;

  bool m_bAnimationMode = false;
  // The descriptor index of the last transmission's sound (0: none).
  LONG m_iTransmissionSound = 0;
  float m_afGroupVolume[kGroupCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<std::pair<LONG, float>> m_SoundVolumes;
  std::vector<std::string> m_Calls;
};

extern CInterface g_Interface;

// The number a console value reads as, as atof and atoi read it, in the C
// locale whatever the user's.
float SoundValueFloat(const char* pszText);
int SoundValueInt(const char* pszText);

}  // namespace se
