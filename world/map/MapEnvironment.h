// The environment of a scenario's maps over game time: one time line for the
// whole scenario and, per map, an entry with the values of its key-frame
// tracks blended for the current time. Groups are blended only when asked
// for, and at most once per environment frame.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"
#include "world/map/MapObjectLists.h"

class CMap;
class IPropertyArchive;
class CWeatherEmitter;

inline constexpr DWORD kEnvGroupShadow = 0x1;
inline constexpr DWORD kEnvGroupFactorPair = 0x2;
inline constexpr DWORD kEnvGroupFog = 0x4;
inline constexpr DWORD kEnvGroupFlaggedColor = 0x8;
inline constexpr DWORD kEnvGroupMixed = 0x10;
inline constexpr DWORD kEnvGroupAmbient = 0x20;
inline constexpr DWORD kEnvGroupGroupSet = 0x40;
inline constexpr DWORD kEnvGroupWeather1 = 0x80;
inline constexpr DWORD kEnvGroupWeather23 = 0x100;
inline constexpr DWORD kEnvGroupLightSet = 0x200;
inline constexpr DWORD kEnvGroupPhase = 0x400;
inline constexpr DWORD kEnvGroupSound = 0x800;
inline constexpr DWORD kEnvGroupObjectLightSet = 0x1000;
inline constexpr DWORD kEnvGroupBytePair = 0x2000;
inline constexpr DWORD kEnvGroupsAll = 0x3FFF;

struct MapEnvironmentEntry {
  float fShadow = 0.0f;
  float afFactorPair[2] = {0.0f, 0.0f};
  BYTE bFogEnable = 0;
  float fFogStart = 0.0f;
  float fFogEnd = 0.0f;
  DWORD dwFogColor = 0;
  float fFlag = 0.0f;
  DWORD dwFlagColor = 0;
  float afMixed[2] = {0.0f, 0.0f};
  DWORD adwMixed[2] = {0, 0};
  DWORD dwMixedColor = 0;
  float afAmbient[3] = {0.0f, 0.0f, 0.0f};
  float afGroupSet[2] = {0.0f, 0.0f};
  SEnvGroup aGroups[4] = {};
  SEnvWeatherLayer Layer1 = {};
  SEnvWeatherLayer Layer2 = {};
  SEnvWeatherLayer Layer3 = {};
  SEnvMaterial Material = {};
  SEnvLight Light1 = {};
  SEnvLight Light2 = {};
  const SEnvGroupSetKey* pGroupSetFrom = nullptr;
  const SEnvGroupSetKey* pGroupSetTo = nullptr;
  float fGroupSetFactor = 0.0f;
  LONG iPhase = 0;
  DWORD adwSound[3] = {0, 0, 0};
  BYTE bObjectLightSetPresent = 0;
  DWORD dwObjectLightSetA = 0;
  DWORD dwObjectLightSetB = 0;
  float fObjectLightSetWeight = 0.0f;
  BYTE ucByteA = 0;
  BYTE ucByteB = 0;
  float fByteWeight = 0.0f;
  LONG iFrame = -1;
  DWORD dwDirty = 0;
  CMap* pMap = nullptr;
};

// The keys around the current time of one track: the earlier A, the later
// B (null when one key applies), the factor and 1 or 2.
template <typename Key>
struct EnvKeyPair {
  const Key* pA = nullptr;
  const Key* pB = nullptr;
  float fFactor = 0.0f;
  int iCount = 0;
};

class CMapEnvironment {
 public:
  CMapEnvironment();

  // Lengths of the time line from the first map's light-set track and one
  // stale entry per map of the chain.
  void SetupAfterLoad(CMap* firstMap);
  bool IsReady() const { return m_bReady != 0; }
  void SetFrameRate(DWORD framesPerSecond);
  void InvalidateEntries() { m_bResetEntries = 1; }
  // Makes the map's entry current (made when missing) and advances the time
  // line to game time now.
  void SelectMap(CMap* map, DWORD now);
  // A run from key first (to the end, last < 0) or a transition from key
  // first to key last, starting at game time start.
  void StartPlaying(LONG first, LONG last, DWORD start);
  // The spells' transitions between the first two keys, for each map of the
  // chain.
  void PlayForward(DWORD now);
  void PlayBack(DWORD now);

  // Group updates: each blends its group when its dirty bit is set.
  void UpdateScalarBlend();
  void UpdatePairBlend();
  void UpdateFogBlend();
  void UpdateFlagColorBlend();
  void UpdateMixedBlend();
  void UpdateAmbientBlend();
  void UpdateGroupSetBlend();
  void UpdateWeather1Blend();
  void UpdateWeather23Blend();
  void UpdateLightBlend();
  void UpdatePhase();
  void UpdateSoundState();
  void UpdateLayerBlend();
  void UpdateBytePairBlend();
  // All of them.
  void UpdateAll();

  // The renderer's access to one group (one bit of kEnvGroups...): the
  // group brought up to date and the current entry that holds it; null
  // without a current entry or tracks.
  const MapEnvironmentEntry* UpdatedGroup(DWORD bit);

  // Weather layers 1 to 3 brought up to date and handed to the weather's
  // emitters: layer 1 to the first, layer 2 to the second and layer 3 to
  // the fourth (the third is left alone; a null emitter is passed over).
  // Nothing without a current entry.
  void ApplyWeather(CWeatherEmitter* const emitters[4]);

  // The "Weather" entry of saved games and replays.
  void WriteKeyed(IPropertyArchive& archive, bool skip) const;
  void ReadKeyed(IPropertyArchive* archive);

  template <typename Key>
  EnvKeyPair<Key> FindKeys(const CEnvTrack<Key>& track) const;

  MapEnvironmentEntry* GetCurrentEntry() const { return m_pCurrent; }
  const std::vector<MapEnvironmentEntry>& GetEntries() const { return m_Entries; }

  CXxxString m_astrTextures[4];
  BYTE m_bReady = 0;
  DWORD m_dwTotalLength = 0;
  DWORD m_dwStopTime = 0;
  DWORD m_dwFrameLength = 50;
  DWORD m_dwCurrentTime = 0;
  DWORD m_dwCurrentFrame = 0;
  BYTE m_bResetEntries = 0;
  BYTE m_bIsPlaying = 0;
  BYTE m_bIsFreesPlay = 0;
  DWORD m_dwStartTime = 0;
  DWORD m_dwOffsetTime1 = 0;
  DWORD m_dwOffsetTime2 = 0;
  DWORD m_dwFreePlayTimeLength = 0;
  float m_fFreePlayRate = 0.0f;

 private:
  // The current entry with its dirty bit cleared, or null when the group
  // need not (or cannot) be blended.
  MapEnvironmentEntry* TakeDirty(DWORD bit);
  DWORD KeyPosition(DWORD keys) const;

  std::vector<MapEnvironmentEntry> m_Entries;
  MapEnvironmentEntry* m_pCurrent = nullptr;
  const CMapObjectLists* m_pTracks = nullptr;
  CMap* m_pFirstMap = nullptr;
};

// Each channel of two 0xAARRGGBB colours blended, truncated and clamped.
DWORD BlendColor(DWORD a, DWORD b, float factor);

template <typename Key>
EnvKeyPair<Key> CMapEnvironment::FindKeys(const CEnvTrack<Key>& track) const {
  EnvKeyPair<Key> out;
  const DWORD count = track.GetCount();
  if (count == 0) return out;
  if (m_bIsFreesPlay != 0) {
    auto at = [&](DWORD offset) {
      DWORD i = 0;
      for (; i + 1 < count; ++i) {
        if (offset < track[i].dwDuration) break;
        offset -= track[i].dwDuration;
      }
      return &track[i];
    };
    out.pA = at(m_dwOffsetTime1);
    out.pB = at(m_dwOffsetTime2);
    out.fFactor = m_fFreePlayRate;
    out.iCount = 2;
    return out;
  }
  out.iCount = 1;
  out.pA = &track[0];
  if (count == 1) return out;
  DWORD t = m_dwCurrentTime;
  for (DWORD i = 0; i + 1 < count; ++i) {
    if (t < track[i].dwDuration) {
      out.pA = &track[i];
      out.pB = &track[i + 1];
      out.fFactor = static_cast<float>(t) / static_cast<float>(track[i].dwDuration);
      out.iCount = 2;
      return out;
    }
    t -= track[i].dwDuration;
  }
  const Key& last = track[count - 1];
  out.pA = &last;
  if (t >= last.dwDuration) return out;
  out.pB = &track[0];
  out.fFactor = static_cast<float>(t) / static_cast<float>(last.dwDuration);
  out.iCount = 2;
  return out;
}

// The groups the renderer has fixed values for, read from an environment
// (null: none) and brought up to date; without an environment or a
// current entry: shadow brightness 0.5, factor pair 1.0 and 1.0, ambient
// colour white, phase -1.
float EnvShadowBrightness(CMapEnvironment* env);
void EnvFactorPair(CMapEnvironment* env, float out[2]);
void EnvAmbientColor(CMapEnvironment* env, float out[3]);
LONG EnvPhase(CMapEnvironment* env);
