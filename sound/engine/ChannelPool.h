// The channel pool: every voice the game can play at once, made at
// start-up in three sets (streams, 2-D, 3-D), and the rules by which a sound
// instance gets one: per-sound limits, the repeat guard, mutes, distance and
// fog of war, then a free channel or one taken from a sound of lower
// priority. Each update moves 3-D sounds with their units, parks looping
// sounds that went out of range and brings them back, and runs the fades.
// Its debug listing calls it "Channel Pool".
//
// Main thread only; the voice operations take the device's lock themselves.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"
#include "sound/engine/SoundInstance.h"

struct SoundDesc;
struct SWorld;

namespace se {

class CSoundDevice;
class CVoice;

// The set kinds.
inline constexpr int SE_SET_2D_MONO = 0;
inline constexpr int SE_SET_2D_STEREO = 1;
inline constexpr int SE_SET_3D_MONO = 2;
// The most 3-D voices the pool makes.
inline constexpr DWORD SE_MAX_3D_CHANNELS = 24;

// The mute categories and the volume categories (the first three).
inline constexpr int SE_CATEGORY_MUSIC = 0;
inline constexpr int SE_CATEGORY_SOUND = 1;
inline constexpr int SE_CATEGORY_TALK = 2;
inline constexpr int SE_CATEGORY_AMBIENT = 3;

// The fast distance: the bit-pattern square root of a squared distance.
float SoundDistance(const D3DVECTOR& a, const D3DVECTOR& b);

class CChannel {
 public:
  CVoice* pVoice = nullptr;  // a counted reference
  DWORD dwFadeStart = 0;     // tick count
  DWORD dwFadeTime = 0;      // ms; 0: no fade running
  bool bFadeOut = false;
  CSoundInstance* pInstance = nullptr;
};

class CChannelSet {
 public:
  DWORD dwBufferParam = 1000;
  DWORD dwRate = 0;
  int iKind = 0;
  DWORD uCount = 0;  // voices asked for
  std::vector<std::unique_ptr<CChannel>> channels;
};

class CChannelType {
 public:
  DWORD dwPriority = 0;
  DWORD dwRate = 0;
  int iKind = 0;
  CChannelSet* pSet = nullptr;
};

// What the sound debug listing shows of one instance. The caller makes it
// (with an empty name) and keeps it; a query fills only what it knows.
struct SSoundDebugInfo {
  float vPosition[3] = {0.0f, 0.0f, 0.0f};
  BYTE b3D = 0;
  float fMinDistance = 0.0f;
  float fMaxDistance = 0.0f;
  float fCutoffDistance = 0.0f;
  CXxxString strName;
  BYTE bConverting = 0;
  float fVolume = 0.0f;
  float fPan = 0.0f;
  LONG nPlayedMs = 0;
  LONG nDurationMs = 0;
};

class CChannelPool {
 public:
  // The sets in the order Init makes them.
  static constexpr int SET_STREAM = 0;
  static constexpr int SET_2D = 1;
  static constexpr int SET_3D = 2;

  CChannelPool();
  CChannelPool(const CChannelPool&) = delete;
  CChannelPool& operator=(const CChannelPool&) = delete;
  ~CChannelPool() { Release(); }

  // Makes the three sets and their voices, then the type table. A voice
  // that cannot be made ends its set, which keeps the voices made so far.
  // A negative 2-D count makes an empty set; the 3-D count is held to 24.
  DWORD Init(CSoundDevice* pDevice, int n2D, int n3D);
  // Drops every instance of both lists (their voices are not stopped),
  // gives back every voice and frees the sets and types.
  void Release();

  // The start rule.
  bool CanStart(CSoundInstance* pInstance);
  // The start rule, then a free channel or one taken from a lower priority;
  // 0x80048001 when refused or no channel can be had (the instance stays
  // where it was), or the voice's failure to play (the instance is then in
  // no list). Either way the caller keeps or destroys it.
  DWORD StartInstance(CSoundInstance* pInstance);
  // Fades the instance out (not immediate, with fade ms or its own fade-out
  // time), or stops it now: parked when it is a parkable loop without
  // m_bNoPark, else destroyed.
  void StopInstance(CSoundInstance* pInstance, bool bImmediate, DWORD dwFadeMs);
  // The per-frame work with the world the view shows (null: any).
  void Update(const SWorld* pWorldFilter);
  // Into the parked list.
  void Park(CSoundInstance* pInstance);

  void SetMasterVolume(int iCategory, float fVolume);
  float GetMasterVolume(int iCategory) const;
  // Stored for sounds started later.
  void SetGroupVolume(DWORD dwType, float fVolume);
  float GetGroupVolume(DWORD dwType) const { return dwType < SE_CHANNEL_TYPE_COUNT ? m_fGroup[dwType] : 0.0f; }
  void SetMute(int iCategory, bool bMute);
  bool IsTypeMuted(DWORD dwType) const { return dwType < SE_CHANNEL_TYPE_COUNT && m_bMute[dwType]; }
  // The volume of the descriptor's instances that hold a voice.
  void SetDescriptorVolume(const SoundDesc* pDesc, float fFactor);
  // Group x master volume of the type's category; 0 beyond type 7.
  float GetEffectiveVolume(DWORD dwType) const;
  void PauseAll();
  void ResumeAll();
  // The first voice of the stream set (the movie player's), or null.
  CVoice* GetStreamVoice() const;

  // Debug queries: read only. The voice fields are read under the device's
  // lock, so they may be one sound-thread pass old but never torn.
  int CountPlaying() const { return CountList(m_pPlaying); }
  int CountParked() const { return CountList(m_pParked); }
  // False when the list is shorter (the record is left as it was).
  bool GetPlayingInfo(int iIndex, SSoundDebugInfo* pInfo) const;
  bool GetParkedInfo(int iIndex, SSoundDebugInfo* pInfo) const;

  int GetSetCount() const { return static_cast<int>(m_Sets.size()); }
  const CChannelSet* GetSet(int i) const { return m_Sets[i].get(); }
  int GetTypeCount() const { return static_cast<int>(m_Types.size()); }
  const CChannelType* GetType(int i) const { return m_Types[i].get(); }
  CSoundInstance* GetPlaying() const { return m_pPlaying; }
  CSoundInstance* GetParked() const { return m_pParked; }
  CSoundDevice* GetDevice() const { return m_pDevice; }

 private:
  CChannelSet* AddSet(DWORD dwRate, int iKind, DWORD uCount);
  void Assign(CChannel* pChannel, CSoundInstance* pInstance, DWORD* pResult);
  // The instance's voice goes: its position is kept, it leaves its list and
  // channel, its count and speech end, and it is parked or destroyed.
  void LoseVoice(CSoundInstance* pInstance);
  // Parked when a parkable loop without m_bNoPark, else destroyed.
  void ParkOrDestroy(CSoundInstance* pInstance);
  void KeepPosition(CSoundInstance* pInstance);
  void BeginSpeech(CSoundInstance* pInstance);
  void EndSpeech(CSoundInstance* pInstance);
  void SetTypeMute(DWORD dwType, bool bMute);
  void PauseMusic(bool bPause);
  bool Is3DSet(const CChannelSet* pSet) const;
  static int CountList(const CSoundInstance* pHead);
  static const CSoundInstance* ListAt(const CSoundInstance* pHead, int iIndex);

  std::vector<std::unique_ptr<CChannelSet>> m_Sets;
  std::vector<std::unique_ptr<CChannelType>> m_Types;
  CSoundDevice* m_pDevice = nullptr;
  CSoundInstance* m_pParked = nullptr;
  CSoundInstance* m_pPlaying = nullptr;
  float m_fMaster[3];
  float m_fGroup[SE_CHANNEL_TYPE_COUNT];
  bool m_bMute[SE_CHANNEL_TYPE_COUNT];
};

}  // namespace se
