// What a headless run hears and the weather it plays in, for runs that ask
// for them (-sounds, -weather): the sound engine opened on the null sound
// device, mixed in step with the run's frames, with a line for each sound
// that gets a voice; and per map of the running scenario the weather its
// tracks hold.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/preload/PreloadServices.h"
#include "platform/win32/Win32Types.h"
#include "sound/engine/SoundHooks.h"

// The line of one sound that got a voice: "sound", the server frame and a
// colon, its channel type's word, its descriptor's id, its number in the
// sound list the game plays from (the number trigger lines name it by; 0
// when the list has none), its name in double quotes and the file the voice
// plays ("-" for none).
std::string FormatSimulationSound(LONG frame, DWORD channelType, DWORD soundId, const char* file);

// The weather lines of a gathering: per map of the running scenario, in
// map order, "weather", the frame and a colon, then "map" and its index and
// the first key of its weather tracks as the game holds them: the four
// phase durations (ms), the fog (on or off, start, end, colour), the
// ambient colour, the snow's particle count (layer 1), the rain's count and
// alpha (layer 2) and the shadow's brightness. None without a scenario.
std::vector<std::string> FormatSimulationWeather(LONG frame);

// A game start's preload that loads only the sound files, into the sound
// engine's store, for a run without the 3-D device the game's own preload
// goes through: objects and textures load as nothing.
class CSimSoundPreloadServices : public IPreloadServices {
 public:
  CW3Texture* GetDefaultTexture() override { return nullptr; }
  CW3Object* GetDefaultObject() override { return nullptr; }
  CW3ObjectInstance* GetDefaultInstance() override { return nullptr; }
  void SetTextureLevel(int) override {}
  void ApplyTextureDetail() override {}
  void SetCompressTextures(bool) override {}
  DWORD LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource, bool bDynamic,
                   CResourceSource* pParticleSource) override;
  LONG GetAnimCount(CW3Object*) override { return 0; }
  CW3ObjectInstance* AddInstance(CW3Object*, LONG) override { return nullptr; }
  void Realize(CW3Object*) override {}
  CW3Texture* LoadTexture(const char*, CResourceSource*, int, bool) override { return nullptr; }
  bool GetTextureSizes(CW3Texture*, SPreloadTextureSizes&) override { return false; }
  // For the running game (scope 1), from the engine's store.
  se::CSample* LoadSample(const char* pszName, bool bDynamic) override;
  void AddSampleRefs(se::CSample* pSample, int n) override;
};

// The sound of one run: Open puts the sound engine on the null device (the
// scenario's samples load into its store at the game's start), hears every
// sound that gets a voice and takes the game's millisecond clock from the
// run's clock, so that what starts and what ends is the same on every run;
// Close gives the engine back as a run without a window holds it (no
// device) and the clocks back to the machine's.
class CSimulationSounds : public se::ISoundStartListener {
 public:
  // clock: the run's clock in nanoseconds; frame: the server frame now.
  using PFN_Clock = LONGLONG (*)();
  using PFN_Frame = LONG (*)();
  CSimulationSounds(std::FILE* out, PFN_Clock clock, PFN_Frame frame);
  ~CSimulationSounds() override;
  CSimulationSounds(const CSimulationSounds&) = delete;
  CSimulationSounds& operator=(const CSimulationSounds&) = delete;

  // False (with the reason) when no null device opens.
  bool Open(std::string& reason);
  void Close();
  bool IsOpen() const { return m_bOpen; }
  // After a frame: the device mixes the output of the time the run's clock
  // has gone on since the opening (44,100 frames a second) and its streamed
  // voices are refilled.
  void AfterFrame();
  // The output frames the device mixed since the opening.
  ULONGLONG GetMixedFrames() const { return m_nMixed; }
  // The preload the game's start goes through for the scenario's sounds:
  // null where the game's own start has a 3-D device and loads its samples
  // into the engine's store by itself; else the sound-only one.
  IPreloadServices* StartPreload();

  void OnSoundStarted(DWORD dwChannelType, DWORD dwSoundId) override;
  void OnSoundFileStarted(DWORD dwChannelType, DWORD dwSoundId, const char* pszFile) override;

 private:
  std::FILE* m_pOut;
  PFN_Clock m_pfnClock;
  PFN_Frame m_pfnFrame;
  bool m_bOpen = false;
  LONGLONG m_llOpenedNs = 0;
  ULONGLONG m_nMixed = 0;
  CSimSoundPreloadServices m_Preload;
};
