#include "world/map/MapEnvironment.h"

#include <utility>

#include "core/system/FloatRounding.h"
#include "files/PropertyArchive.h"
#include "world/map/Map.h"

namespace {

float MapEnvLerp(float a, float b, float f) { return a + (b - a) * f; }

DWORD MapEnvLerpTruncated(DWORD a, DWORD b, float f) {
  const float v = MapEnvLerp(static_cast<float>(a), static_cast<float>(b), f);
  // Both ends are counts: the blend stays between them.
  if (!(v >= 0.0f)) return 0;
  if (v >= 4294967040.0f) return 0xFFFFFF00u;
  return static_cast<DWORD>(v);
}

void MapEnvLerpLayer(SEnvWeatherLayer& out, const SEnvWeatherLayer& a, const SEnvWeatherLayer& b, float f) {
  out.dwCount = MapEnvLerpTruncated(a.dwCount, b.dwCount, f);
  out.fX = MapEnvLerp(a.fX, b.fX, f);
  out.fY = MapEnvLerp(a.fY, b.fY, f);
  out.fZ = MapEnvLerp(a.fZ, b.fZ, f);
  out.fValue = MapEnvLerp(a.fValue, b.fValue, f);
  out.fAlpha = MapEnvLerp(a.fAlpha, b.fAlpha, f);
}

template <std::size_t N>
void MapEnvLerpArray(float (&out)[N], const float (&a)[N], const float (&b)[N], float f) {
  for (std::size_t i = 0; i < N; ++i) out[i] = MapEnvLerp(a[i], b[i], f);
}

void MapEnvLerpLight(SEnvLight& out, const SEnvLight& a, const SEnvLight& b, float f) {
  MapEnvLerpArray(out.afAmbient, a.afAmbient, b.afAmbient, f);
  MapEnvLerpArray(out.afDiffuse, a.afDiffuse, b.afDiffuse, f);
  MapEnvLerpArray(out.afSpecular, a.afSpecular, b.afSpecular, f);
  MapEnvLerpArray(out.afDirection, a.afDirection, b.afDirection, f);
}

// The time-line position of the start of key `keys` of a track.
template <typename Key>
DWORD MapEnvKeyStart(const CEnvTrack<Key>& track, DWORD keys) {
  DWORD sum = 0;
  for (DWORD i = 0; i < keys && i < track.GetCount(); ++i) sum += track[i].dwDuration;
  return sum;
}

}  // namespace

DWORD BlendColor(DWORD a, DWORD b, float factor) {
  DWORD out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    const float v = ca + (cb - ca) * factor;
    LONG c = v >= 0.0f ? (v <= 255.0f ? static_cast<LONG>(v) : 255) : 0;
    out |= static_cast<DWORD>(c) << shift;
  }
  return out;
}

CMapEnvironment::CMapEnvironment() {
  m_astrTextures[0] = "particle\\cloud.tga";
  m_astrTextures[1] = "particle\\snow.tga";
  m_astrTextures[2] = "particle\\rain.tga";
  m_astrTextures[3] = "particle\\groundrain.tga";
}

void CMapEnvironment::SetFrameRate(DWORD framesPerSecond) {
  if (framesPerSecond != 0) m_dwFrameLength = 1000 / framesPerSecond;
  if (m_dwFrameLength == 0) m_dwFrameLength = 1;
}

void CMapEnvironment::SetupAfterLoad(CMap* firstMap) {
  m_pFirstMap = firstMap;
  m_dwTotalLength = 0;
  m_dwStopTime = 0;
  if (firstMap != nullptr) {
    const CEnvTrack<SEnvLightSetKey>& keys = firstMap->m_Tracks.m_LightSet;
    m_dwTotalLength = MapEnvKeyStart(keys, keys.GetCount());
    m_dwStopTime = keys.GetCount() != 0 ? m_dwTotalLength - keys[keys.GetCount() - 1].dwDuration : 0;
  }
  m_Entries.clear();
  m_pCurrent = nullptr;
  m_pTracks = nullptr;
  for (CMap* map = firstMap; map != nullptr; map = map->m_pNextMap) {
    MapEnvironmentEntry& entry = m_Entries.emplace_back();
    entry.pMap = map;
  }
  m_bReady = 1;
  m_bResetEntries = 1;
}

void CMapEnvironment::SelectMap(CMap* map, DWORD now) {
  if (m_bResetEntries != 0) {
    for (MapEnvironmentEntry& entry : m_Entries) entry.iFrame = -1;
    m_bResetEntries = 0;
  }
  m_pCurrent = nullptr;
  for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it)
    if (it->pMap == map) {
      m_pCurrent = &*it;
      break;
    }
  if (m_pCurrent == nullptr) {
    m_Entries.emplace_back().pMap = map;
    m_pCurrent = &m_Entries.back();
  }
  m_pTracks = map != nullptr ? &map->m_Tracks : nullptr;
  if (m_dwTotalLength == 0) return;
  DWORD e = m_dwCurrentTime;
  DWORD frame = m_dwCurrentFrame;
  if (m_bIsPlaying != 0) {
    if (m_bIsFreesPlay != 0) {
      e = now - m_dwStartTime;
      m_fFreePlayRate = static_cast<float>(e) / static_cast<float>(m_dwFreePlayTimeLength);
      if (e >= m_dwFreePlayTimeLength) {
        e = m_dwOffsetTime2;
        m_fFreePlayRate = 1.0f;
        m_bIsPlaying = 0;
      }
    } else {
      e = m_dwOffsetTime1 + (now - m_dwStartTime);
      if (e >= m_dwStopTime) {
        e = m_dwStopTime - 1;
        m_bIsPlaying = 0;
      }
    }
    frame = e / m_dwFrameLength;
  }
  if (frame == m_dwCurrentFrame && static_cast<LONG>(frame) == m_pCurrent->iFrame) return;
  m_dwCurrentTime = e;
  m_dwCurrentFrame = frame;
  m_pCurrent->iFrame = static_cast<LONG>(frame);
  m_pCurrent->dwDirty = kEnvGroupsAll;
}

void CMapEnvironment::StartPlaying(LONG first, LONG last, DWORD start) {
  if (first < 0 || m_dwTotalLength == 0 || m_pFirstMap == nullptr) return;
  const CEnvTrack<SEnvLightSetKey>& keys = m_pFirstMap->m_Tracks.m_LightSet;
  const DWORD count = keys.GetCount();
  if (static_cast<DWORD>(first) >= count || (last >= 0 && static_cast<DWORD>(last) >= count)) return;
  m_bIsPlaying = 1;
  m_dwStartTime = start;
  m_dwOffsetTime1 = MapEnvKeyStart(keys, static_cast<DWORD>(first));
  if (last < 0) {
    m_bIsFreesPlay = 0;
  } else {
    m_bIsFreesPlay = 1;
    m_dwFreePlayTimeLength = keys[static_cast<DWORD>(first)].dwDuration;
    m_dwOffsetTime2 = MapEnvKeyStart(keys, static_cast<DWORD>(last));
  }
  m_bResetEntries = 1;
}

void CMapEnvironment::PlayForward(DWORD now) {
  for (CMap* map = m_pFirstMap; map != nullptr; map = map->m_pNextMap) {
    if (map->m_Tracks.m_LightSet.GetCount() < 2) continue;
    const CEnvTrack<SEnvLightSetKey>& first = m_pFirstMap->m_Tracks.m_LightSet;
    if (first.GetCount() < 2) continue;
    const DWORD d0 = first[0].dwDuration;
    if (m_bIsPlaying != 0 && m_dwOffsetTime2 < m_dwOffsetTime1) {
      std::swap(m_dwOffsetTime1, m_dwOffsetTime2);
      m_dwStartTime = m_dwCurrentTime + now - m_dwFreePlayTimeLength;
    } else if (m_bIsPlaying == 0 && m_dwCurrentTime == 0 && m_dwTotalLength != 0) {
      m_dwStartTime = now;
      m_bIsPlaying = m_bIsFreesPlay = 1;
      m_dwOffsetTime1 = 0;
      m_dwFreePlayTimeLength = d0;
      m_dwOffsetTime2 = d0;
      m_bResetEntries = 1;
    }
  }
}

void CMapEnvironment::PlayBack(DWORD now) {
  for (CMap* map = m_pFirstMap; map != nullptr; map = map->m_pNextMap) {
    if (map->m_Tracks.m_LightSet.GetCount() < 2) continue;
    const CEnvTrack<SEnvLightSetKey>& first = m_pFirstMap->m_Tracks.m_LightSet;
    if (first.GetCount() < 2) continue;
    const DWORD d0 = first[0].dwDuration, d1 = first[1].dwDuration;
    if (m_bIsPlaying != 0 && m_dwOffsetTime1 < m_dwOffsetTime2) {
      std::swap(m_dwOffsetTime1, m_dwOffsetTime2);
      m_dwStartTime = m_dwCurrentTime + now - m_dwFreePlayTimeLength;
    } else if (m_bIsPlaying == 0 && m_dwCurrentTime != 0 && m_dwTotalLength != 0) {
      m_dwStartTime = now;
      m_bIsPlaying = m_bIsFreesPlay = 1;
      m_dwOffsetTime1 = d0;
      m_dwFreePlayTimeLength = d1;
      m_dwOffsetTime2 = 0;
      m_bResetEntries = 1;
    }
  }
}

MapEnvironmentEntry* CMapEnvironment::TakeDirty(DWORD bit) {
  if (m_pCurrent == nullptr || m_pTracks == nullptr || (m_pCurrent->dwDirty & bit) == 0) return nullptr;
  m_pCurrent->dwDirty &= ~bit;
  return m_pCurrent;
}

void CMapEnvironment::UpdateScalarBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupShadow);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_Shadow);
  if (k.pA == nullptr) return;
  e->fShadow = k.iCount == 1 ? k.pA->fBrightness : MapEnvLerp(k.pA->fBrightness, k.pB->fBrightness, k.fFactor);
}

void CMapEnvironment::UpdatePairBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupFactorPair);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_FactorPair);
  if (k.pA == nullptr) return;
  const auto* b = k.iCount == 1 ? k.pA : k.pB;
  const float f = k.iCount == 1 ? 0.0f : k.fFactor;
  e->afFactorPair[0] = MapEnvLerp(k.pA->fFirst, b->fFirst, f);
  e->afFactorPair[1] = MapEnvLerp(k.pA->fSecond, b->fSecond, f);
}

void CMapEnvironment::UpdateFogBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupFog);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_Fog);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->bFogEnable = k.pA->bEnable;
    e->fFogStart = k.pA->fStart;
    e->fFogEnd = k.pA->fEnd;
    e->dwFogColor = k.pA->dwColor;
    return;
  }
  e->fFogStart = MapEnvLerp(k.pA->fStart, k.pB->fStart, k.fFactor);
  e->fFogEnd = MapEnvLerp(k.pA->fEnd, k.pB->fEnd, k.fFactor);
  e->dwFogColor = BlendColor(k.pA->dwColor, k.pB->dwColor, k.fFactor);
  // The enable byte switches where the factor rounds to one.
  e->bFogEnable = XxxFloatToInt(k.fFactor) >= 1 ? k.pB->bEnable : k.pA->bEnable;
}

void CMapEnvironment::UpdateFlagColorBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupFlaggedColor);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_FlaggedColor);
  if (k.pA == nullptr) return;
  const auto* flagKey = k.iCount == 1 ? k.pA : k.pB;
  e->fFlag = flagKey->bFlag != 0 ? 1.0f : 0.0f;
  e->dwFlagColor = k.iCount == 1 ? k.pA->dwColor : BlendColor(k.pA->dwColor, k.pB->dwColor, k.fFactor);
}

void CMapEnvironment::UpdateMixedBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupMixed);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_MixedGroup);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->afMixed[0] = k.pA->fFirst;
    e->afMixed[1] = k.pA->fSecond;
    e->adwMixed[0] = k.pA->dwFirst;
    e->adwMixed[1] = k.pA->dwSecond;
    e->dwMixedColor = k.pA->dwColor;
    return;
  }
  e->afMixed[0] = MapEnvLerp(k.pA->fFirst, k.pB->fFirst, k.fFactor);
  e->afMixed[1] = MapEnvLerp(k.pA->fSecond, k.pB->fSecond, k.fFactor);
  e->adwMixed[0] = MapEnvLerpTruncated(k.pA->dwFirst, k.pB->dwFirst, k.fFactor);
  e->adwMixed[1] = MapEnvLerpTruncated(k.pA->dwSecond, k.pB->dwSecond, k.fFactor);
  e->dwMixedColor = BlendColor(k.pA->dwColor, k.pB->dwColor, k.fFactor);
}

void CMapEnvironment::UpdateAmbientBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupAmbient);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_Ambient);
  if (k.pA == nullptr) return;
  const auto* b = k.iCount == 1 ? k.pA : k.pB;
  const float f = k.iCount == 1 ? 0.0f : k.fFactor;
  e->afAmbient[0] = MapEnvLerp(k.pA->fRed, b->fRed, f);
  e->afAmbient[1] = MapEnvLerp(k.pA->fGreen, b->fGreen, f);
  e->afAmbient[2] = MapEnvLerp(k.pA->fBlue, b->fBlue, f);
}

void CMapEnvironment::UpdateGroupSetBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupGroupSet);
  if (e == nullptr) return;
  const CEnvTrack<SEnvGroupSetKey>& track = m_pTracks->m_GroupSet;
  const auto k = FindKeys(track);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->afGroupSet[0] = k.pA->fFirst;
    e->afGroupSet[1] = k.pA->fSecond;
    for (int g = 0; g < 4; ++g) e->aGroups[g] = k.pA->aGroups[g];
    e->pGroupSetFrom = e->pGroupSetTo = nullptr;
    return;
  }
  e->pGroupSetFrom = k.pA;
  e->pGroupSetTo = k.pB;
  e->fGroupSetFactor = k.fFactor;
  e->afGroupSet[0] = MapEnvLerp(k.pA->fFirst, k.pB->fFirst, k.fFactor);
  e->afGroupSet[1] = MapEnvLerp(k.pA->fSecond, k.pB->fSecond, k.fFactor);
  for (int g = 0; g < 4; ++g) {
    const SEnvGroup &a = k.pA->aGroups[g], &b = k.pB->aGroups[g];
    SEnvGroup& out = e->aGroups[g];
    for (int w : {0, 1, 4}) out.afValues[w] = MapEnvLerp(a.afValues[w], b.afValues[w], k.fFactor);
    // Words 2 and 3 are never blended: they come from the track's first key.
    out.afValues[2] = track[0].aGroups[g].afValues[2];
    out.afValues[3] = track[0].aGroups[g].afValues[3];
    out.dwValue = MapEnvLerpTruncated(a.dwValue, b.dwValue, k.fFactor);
  }
}

void CMapEnvironment::UpdateWeather1Blend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupWeather1);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_Weather1);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->Layer1 = k.pA->Layer1;
    return;
  }
  MapEnvLerpLayer(e->Layer1, k.pA->Layer1, k.pB->Layer1, k.fFactor);
}

void CMapEnvironment::UpdateWeather23Blend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupWeather23);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_Weather23);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->Layer2 = k.pA->Layer2;
    e->Layer3 = k.pA->Layer3;
    return;
  }
  MapEnvLerpLayer(e->Layer2, k.pA->Layer2, k.pB->Layer2, k.fFactor);
  MapEnvLerpLayer(e->Layer3, k.pA->Layer3, k.pB->Layer3, k.fFactor);
}

void CMapEnvironment::UpdateLightBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupLightSet);
  if (e == nullptr) return;
  const auto k = FindKeys(m_pTracks->m_LightSet);
  if (k.pA == nullptr) return;
  if (k.iCount == 1) {
    e->Material = k.pA->Material;
    e->Light1 = k.pA->Light1;
    e->Light2 = k.pA->Light2;
    return;
  }
  const SEnvMaterial &a = k.pA->Material, &b = k.pB->Material;
  MapEnvLerpArray(e->Material.afDiffuse, a.afDiffuse, b.afDiffuse, k.fFactor);
  MapEnvLerpArray(e->Material.afAmbient, a.afAmbient, b.afAmbient, k.fFactor);
  MapEnvLerpArray(e->Material.afSpecular, a.afSpecular, b.afSpecular, k.fFactor);
  MapEnvLerpArray(e->Material.afEmissive, a.afEmissive, b.afEmissive, k.fFactor);
  e->Material.fPower = MapEnvLerp(a.fPower, b.fPower, k.fFactor);
  MapEnvLerpLight(e->Light1, k.pA->Light1, k.pB->Light1, k.fFactor);
  MapEnvLerpLight(e->Light2, k.pA->Light2, k.pB->Light2, k.fFactor);
}

void CMapEnvironment::UpdatePhase() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupPhase);
  if (e == nullptr) return;
  const DWORD* T = m_pTracks->m_adwPhase;
  DWORD t = m_dwCurrentTime;
  e->iPhase = -1;
  if (t < T[0]) return;
  t -= T[0];
  const LONG phases[6] = {1, 2, 3, 2, 1, -1};
  const DWORD lengths[5] = {T[1], T[2], T[3], T[2], T[1]};
  for (int i = 0; i < 5; ++i) {
    if (t < lengths[i]) {
      e->iPhase = phases[i];
      return;
    }
    t -= lengths[i];
  }
}

void CMapEnvironment::UpdateSoundState() { TakeDirty(kEnvGroupSound); }

void CMapEnvironment::UpdateLayerBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupObjectLightSet);
  if (e == nullptr) return;
  const CEnvTrack<SEnvValueKey>& track = m_pTracks->m_ObjectLightSet;
  if (track.GetCount() == 0) {
    e->bObjectLightSetPresent = 0;
    return;
  }
  const auto k = FindKeys(track);
  e->bObjectLightSetPresent = 1;
  e->dwObjectLightSetA = k.pA->dwValue;
  e->dwObjectLightSetB = k.iCount == 1 ? k.pA->dwValue : k.pB->dwValue;
  e->fObjectLightSetWeight = k.iCount == 1 ? 0.0f : 1.0f - k.fFactor;
}

void CMapEnvironment::UpdateBytePairBlend() {
  MapEnvironmentEntry* e = TakeDirty(kEnvGroupBytePair);
  if (e == nullptr) return;
  const CEnvTrack<SEnvByteKey>& track = m_pTracks->m_BytePairTrack;
  if (track.GetCount() == 0) {
    e->ucByteA = e->ucByteB = 0;
    e->fByteWeight = 0.0f;
    return;
  }
  const auto k = FindKeys(track);
  e->ucByteA = k.pA->ucValue;
  if (k.iCount == 1) {
    e->fByteWeight = 0.0f;
    return;
  }
  e->ucByteB = k.pB->ucValue;
  e->fByteWeight = 1.0f - k.fFactor;
}

void CMapEnvironment::UpdateAll() {
  UpdateScalarBlend();
  UpdatePairBlend();
  UpdateFogBlend();
  UpdateFlagColorBlend();
  UpdateMixedBlend();
  UpdateAmbientBlend();
  UpdateGroupSetBlend();
  UpdateWeather1Blend();
  UpdateWeather23Blend();
  UpdateLightBlend();
  UpdatePhase();
  UpdateSoundState();
  UpdateLayerBlend();
  UpdateBytePairBlend();
}

void CMapEnvironment::WriteKeyed(IPropertyArchive& ar, bool skip) const {
  if (skip) return;
  ar.WriteBool(100, "IsPlaying", m_bIsPlaying != 0);
  ar.WriteBool(150, "IsFreesPlay", m_bIsFreesPlay != 0);
  ar.WriteUInt32(200, "StartTime", m_dwStartTime);
  ar.WriteUInt32(300, "OffsetTime1", m_dwOffsetTime1);
  ar.WriteUInt32(350, "OffsetTime2", m_dwOffsetTime2);
  ar.WriteUInt32(360, "FreePlayTimeLength", m_dwFreePlayTimeLength);
  ar.WriteFloat(370, "FreePlayRate", m_fFreePlayRate);
  ar.WriteUInt32(400, "CurrentTime", m_dwCurrentTime);
  ar.WriteUInt32(500, "CurrentFrame", m_dwCurrentFrame);
}

void CMapEnvironment::ReadKeyed(IPropertyArchive* ar) {
  m_bResetEntries = 1;
  if (ar != nullptr) {
    m_bIsFreesPlay = 0;
    for (DWORD id = ar->ReadNextId(); id != 0; id = ar->ReadNextId()) {
      switch (id) {
        case 100: m_bIsPlaying = ar->ReadBool() ? 1 : 0; break;
        case 150: m_bIsFreesPlay = ar->ReadBool() ? 1 : 0; break;
        case 200: m_dwStartTime = ar->ReadUInt32(); break;
        case 300: m_dwOffsetTime1 = ar->ReadUInt32(); break;
        case 350: m_dwOffsetTime2 = ar->ReadUInt32(); break;
        case 360: m_dwFreePlayTimeLength = ar->ReadUInt32(); break;
        case 370: m_fFreePlayRate = ar->ReadFloat(); break;
        case 400: m_dwCurrentTime = ar->ReadUInt32(); break;
        case 500: m_dwCurrentFrame = ar->ReadUInt32(); break;
        default: ar->Skip(); break;
      }
    }
  }
  m_bResetEntries = 1;
}

const MapEnvironmentEntry* CMap::UpdateEnvironment(DWORD now) {
  CMapEnvironment* env = m_pScenario != nullptr ? m_pScenario->pEnvironment : nullptr;
  if (env == nullptr || !env->IsReady()) return nullptr;
  env->SelectMap(this, now);
  env->UpdateLightBlend();
  return env->GetCurrentEntry();
}
