// The environment of a map as 13 key-frame tracks (fog, light set, weather
// layers and the rest) and four phase durations. Every track holds at least
// one key at all times.
#pragma once

#include <cstring>

#include "core/memory/MemoryControl.h"
#include "platform/win32/Win32Types.h"

class CChunkArchive;

struct SEnvShadowKey { DWORD dwDuration; float fBrightness; };
struct SEnvFactorPairKey { DWORD dwDuration; float fFirst; float fSecond; };
struct SEnvFogKey { DWORD dwDuration; BYTE bEnable; float fStart; float fEnd; DWORD dwColor; };
struct SEnvFlaggedColorKey { DWORD dwDuration; BYTE bFlag; DWORD dwColor; };
struct SEnvMixedGroupKey { DWORD dwDuration; float fFirst; float fSecond; DWORD dwFirst; DWORD dwSecond; DWORD dwColor; };
struct SEnvAmbientKey { DWORD dwDuration; float fRed; float fGreen; float fBlue; };
struct SEnvGroup { float afValues[5]; DWORD dwValue; };
struct SEnvGroupSetKey { DWORD dwDuration; float fFirst; float fSecond; SEnvGroup aGroups[4]; };
struct SEnvWeatherLayer { DWORD dwCount; float fX; float fY; float fZ; float fValue; float fAlpha; };
struct SEnvWeather1Key { DWORD dwDuration; SEnvWeatherLayer Layer1; };
struct SEnvWeather23Key { DWORD dwDuration; SEnvWeatherLayer Layer2; SEnvWeatherLayer Layer3; };
struct SEnvMaterial { float afDiffuse[4]; float afAmbient[4]; float afSpecular[4]; float afEmissive[4]; float fPower; };
struct SEnvLight { float afAmbient[4]; float afDiffuse[4]; float afSpecular[4]; float afDirection[3]; };
struct SEnvLightSetKey { DWORD dwDuration; SEnvMaterial Material; SEnvLight Light1; SEnvLight Light2; };
struct SEnvByteKey { DWORD dwDuration; BYTE ucValue; };
struct SEnvValueKey { DWORD dwDuration; DWORD dwValue; };

// The most keys the 13 tracks of all maps of one scenario may hold together
// (the reset keys included).
inline constexpr DWORD kScenarioMaxEnvKeys = 65536;

// A growable array of keys (grow step 32). Once the array holds more than
// one step it grows by its own size, so that appending n keys copies O(n)
// keys in all.
template <typename T>
class CEnvTrack {
 public:
  CEnvTrack() = default;
  CEnvTrack(const CEnvTrack&) = delete;
  CEnvTrack& operator=(const CEnvTrack& other) {
    if (this == &other) return *this;
    RemoveAll();
    for (DWORD i = 0; i < other.m_dwCount; ++i) *Append() = other.m_pItems[i];
    return *this;
  }
  ~CEnvTrack() { Free(); }

  // Adds a zeroed key at the end and returns it.
  T* Append() {
    if (m_dwCount == m_dwCapacity) {
      const DWORD capacity = m_dwCapacity + (m_dwCapacity > m_dwGrowStep ? m_dwCapacity : m_dwGrowStep);
      T* items = static_cast<T*>(
          XxxAlloc(static_cast<DWORD>(capacity * sizeof(T)), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr));
      if (m_dwCount != 0) std::memcpy(items, m_pItems, m_dwCount * sizeof(T));
      XxxFree(m_pItems);
      m_pItems = items;
      m_dwCapacity = capacity;
    }
    T* key = &m_pItems[m_dwCount++];
    std::memset(key, 0, sizeof(T));
    return key;
  }
  void RemoveAll() { m_dwCount = 0; }
  void Free() {
    XxxFree(m_pItems);
    m_pItems = nullptr;
    m_dwCount = m_dwCapacity = 0;
  }
  DWORD GetCount() const { return m_dwCount; }
  T& operator[](DWORD i) { return m_pItems[i]; }
  const T& operator[](DWORD i) const { return m_pItems[i]; }

 private:
  T* m_pItems = nullptr;
  DWORD m_dwGrowStep = 32;
  DWORD m_dwCount = 0;
  DWORD m_dwCapacity = 0;
};

class CMapObjectLists {
 public:
  CMapObjectLists() { Reset(); }
  CMapObjectLists(const CMapObjectLists& other) { *this = other; }
  CMapObjectLists& operator=(const CMapObjectLists& other);
  ~CMapObjectLists() = default;

  // One key of 60,000 ms with the default payload per track; T0 100,000,000,
  // T1 to T3 60,000.
  void Reset();
  // Frees the keys; the object is empty until the next Reset.
  void Destroy();

  // The default payload of each track.
  static void DefaultShadow(SEnvShadowKey& key);
  static void DefaultFactorPair(SEnvFactorPairKey& key);
  static void DefaultFog(SEnvFogKey& key);
  static void DefaultFlaggedColor(SEnvFlaggedColorKey& key);
  static void DefaultMixedGroup(SEnvMixedGroupKey& key);
  static void DefaultAmbient(SEnvAmbientKey& key);
  static void DefaultGroupSet(SEnvGroupSetKey& key);
  static void DefaultWeather1(SEnvWeather1Key& key);
  static void DefaultWeather23(SEnvWeather23Key& key);
  static void DefaultLightSet(SEnvLightSetKey& key);

  // Map sub-chunk 0x9017000: Write writes the whole block; Read reads the
  // children of the block just entered over the reset tracks. Each key the
  // read appends takes one of *pdwKeysLeft (null: a budget of
  // kScenarioMaxEnvKeys less the 13 reset keys); a key beyond it throws the
  // core's exception with 0x80048811 before anything is allocated for it.
  void Write(CChunkArchive& ar) const;
  void Read(CChunkArchive& ar, DWORD* pdwKeysLeft = nullptr);
  // The keys of all 13 tracks.
  DWORD GetKeyCount() const;

  CEnvTrack<SEnvShadowKey> m_Shadow;            // track 0
  CEnvTrack<SEnvFactorPairKey> m_FactorPair;    // track 1
  CEnvTrack<SEnvFogKey> m_Fog;                  // track 2
  CEnvTrack<SEnvFlaggedColorKey> m_FlaggedColor;  // track 3
  CEnvTrack<SEnvMixedGroupKey> m_MixedGroup;    // track 4
  CEnvTrack<SEnvAmbientKey> m_Ambient;          // track 5
  CEnvTrack<SEnvGroupSetKey> m_GroupSet;        // track 6
  CEnvTrack<SEnvWeather1Key> m_Weather1;        // track 7
  CEnvTrack<SEnvWeather23Key> m_Weather23;      // track 8
  CEnvTrack<SEnvLightSetKey> m_LightSet;        // track 9
  CEnvTrack<SEnvByteKey> m_ByteTrack;           // track 10
  CEnvTrack<SEnvValueKey> m_ObjectLightSet;     // track 11
  CEnvTrack<SEnvByteKey> m_BytePairTrack;       // track 12
  DWORD m_adwPhase[4] = {0, 0, 0, 0};
};

inline constexpr DWORD kMapChunkEnvironment = 0x9017000;
