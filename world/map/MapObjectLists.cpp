/*
 * Holds a map's thirteen environment tracks and four phase values: sets their defaults, copies and
 * frees them, and stores them as nested blocks with numeric ids. Read lays a file over what the
 * lists already hold: a track's first block normally fills its key 0 and later blocks append keys.
 * Reset therefore belongs before Read, so that each track starts with one default key and values
 * missing from the file keep their defaults. Appended keys draw on a budget that several reads can
 * share, and an exhausted budget ends the read with an exception.
 */
#include "world/map/MapObjectLists.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "world/map/MapChunkIo.h"

namespace {

// The duration of a reset track's single key, and of an appended key until its block supplies
// another.
constexpr DWORD kDefaultKeyDuration = 60000;

// Writes a block of four floats under ids 10, 20, 30 (, 40).
void WriteFloats(CChunkArchive& ar, DWORD blockId, const float* values, int count) {
  ar.BeginBlock(blockId);
  for (int i = 0; i < count; ++i) MapChunkWriteValue(ar, static_cast<DWORD>(10 * (i + 1)), values[i]);
  ar.EndBlock();
}

// Reads a block of floats stored under ids 10, 20, 30 (, 40).
void ReadFloats(CChunkArchive& ar, DWORD size, float* values, int count) {
  // A plain value under the id is ignored, and the array keeps what it held.
  if (!MapChunkIsBlock(ar, size)) return;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD) {
    // The id gives the index: 30 fills values[2]. With a count of 3, id 40 is passed over, so a
    // file cannot write past the array.
    if (id % 10 == 0 && id >= 10 && id <= static_cast<DWORD>(10 * count)) MapChunkReadValue(ar, values[id / 10 - 1]);
  });
}

// Writes into the block the caller has open, and opens none itself. The alpha goes out under 56
// only; 55 is an id that ReadLayer still accepts.
void WriteLayer(CChunkArchive& ar, DWORD duration, const SEnvWeatherLayer& layer) {
  MapChunkWriteValue(ar, 10, duration);
  MapChunkWriteValue(ar, 15, layer.dwCount);
  MapChunkWriteValue(ar, 20, layer.fX);
  MapChunkWriteValue(ar, 30, layer.fY);
  MapChunkWriteValue(ar, 40, layer.fZ);
  MapChunkWriteValue(ar, 50, layer.fValue);
  MapChunkWriteValue(ar, 56, layer.fAlpha);
}

// A field whose id is absent keeps its value, so the key must hold its defaults before this is
// called.
void ReadLayer(CChunkArchive& ar, DWORD& duration, SEnvWeatherLayer& layer) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD) {
    switch (id) {
      case 10: MapChunkReadValue(ar, duration); break;
      case 15: MapChunkReadValue(ar, layer.dwCount); break;
      case 20: MapChunkReadValue(ar, layer.fX); break;
      case 30: MapChunkReadValue(ar, layer.fY); break;
      case 40: MapChunkReadValue(ar, layer.fZ); break;
      case 50: MapChunkReadValue(ar, layer.fValue); break;
      case 55: {
        // Older files keep the alpha in the top byte of a colour.
        DWORD color = 0;
        MapChunkReadValue(ar, color);
        // A colour of 0x80FFFFFF gives 128 / 255, about 0.5; the lower three bytes are not used.
        layer.fAlpha = static_cast<float>(color >> 24) / 255.0f;
        break;
      }
      case 56: MapChunkReadValue(ar, layer.fAlpha); break;
      default: break;
    }
  });
}

// The ids inside the light's block start again at 10 and mean something only there. The three
// colours have four components each, the direction three.
void WriteLight(CChunkArchive& ar, DWORD blockId, const SEnvLight& light) {
  ar.BeginBlock(blockId);
  WriteFloats(ar, 10, light.afAmbient, 4);
  WriteFloats(ar, 20, light.afDiffuse, 4);
  WriteFloats(ar, 30, light.afSpecular, 4);
  WriteFloats(ar, 40, light.afDirection, 3);
  ar.EndBlock();
}

void ReadLight(CChunkArchive& ar, DWORD size, SEnvLight& light) {
  if (!MapChunkIsBlock(ar, size)) return;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD childSize) {
    switch (id) {
      case 10: ReadFloats(ar, childSize, light.afAmbient, 4); break;
      case 20: ReadFloats(ar, childSize, light.afDiffuse, 4); break;
      case 30: ReadFloats(ar, childSize, light.afSpecular, 4); break;
      case 40: ReadFloats(ar, childSize, light.afDirection, 3); break;
      default: break;
    }
  });
}

// The key a key block fills: key 0 for the first block of the track, else a
// new key with the track's default payload.
// Takes one key of the budget of a read, or refuses the file.
void TakeKey(DWORD& keysLeft) {
  // The test comes before the decrement because the count is unsigned and would wrap from 0 to its
  // largest value.
  if (keysLeft == 0) throw CVrnException(XXX_E_BADFORMAT);
  --keysLeft;
}

// For a track that holds one key, three blocks in the file overwrite key 0 and append two keys,
// which takes 2 from the budget. The first block is free because its key already exists, and that
// key is not set back to its defaults here. The caller keeps blocksRead, one counter per track,
// and fills the returned key before asking for the next.
template <typename K, typename D>
K& NextKey(CEnvTrack<K>& track, int& blocksRead, DWORD& keysLeft, D makeDefault) {
  K* key;
  if (blocksRead == 0 && track.GetCount() > 0) {
    key = &track[0];
  } else {
    TakeKey(keysLeft);
    key = track.Append();
    // The defaults go in before the block is read, so a block that leaves out a value still gives
    // a complete key.
    makeDefault(*key);
  }
  ++blocksRead;
  return *key;
}

// Leaves exactly one key, which CMapEnvironment::FindKeys returns alone, with no second key to
// blend towards.
template <typename K, typename D>
void ResetTrack(CEnvTrack<K>& track, D makeDefault) {
  track.RemoveAll();
  makeDefault(*track.Append());
}

// Calls f with the same track of each of the lists, for the 13 tracks in
// order.
template <typename F, typename... Lists>
void ForEachTrack(F f, Lists&... lists) {
  // With one list f receives a single track, with two the matching pair, as the assignment needs.
  // Destroy, the assignment and GetKeyCount reach the tracks through this list alone, so a new
  // track has to be added here as well as in Reset, which names the tracks itself.
  f(lists.m_Shadow...);
  f(lists.m_FactorPair...);
  f(lists.m_Fog...);
  f(lists.m_FlaggedColor...);
  f(lists.m_MixedGroup...);
  f(lists.m_Ambient...);
  f(lists.m_GroupSet...);
  f(lists.m_Weather1...);
  f(lists.m_Weather23...);
  f(lists.m_LightSet...);
  f(lists.m_ByteTrack...);
  f(lists.m_ObjectLightSet...);
  f(lists.m_BytePairTrack...);
}

// Writes every key of the track as a block of its own; writeKey writes the
// key's values into it.
template <typename K, typename F>
void WriteKeys(CChunkArchive& ar, DWORD blockId, const CEnvTrack<K>& track, F writeKey) {
  // Keys go out in track order, and Read appends them in the order it meets their blocks. That
  // order matters, since FindKeys walks the durations from key 0 onwards.
  for (DWORD i = 0; i < track.GetCount(); ++i) {
    ar.BeginBlock(blockId);
    writeKey(track[i]);
    ar.EndBlock();
  }
}

}  // namespace

// The default payloads serve both Reset and the keys that Read appends. The 0.5 here equals what
// EnvShadowBrightness returns without an entry; the factor pair and the ambient colour match their
// fallbacks of 1.0 in the same way.
void CMapObjectLists::DefaultShadow(SEnvShadowKey& key) { key = {kDefaultKeyDuration, 0.5f}; }
void CMapObjectLists::DefaultFactorPair(SEnvFactorPairKey& key) { key = {kDefaultKeyDuration, 1.0f, 1.0f}; }
// Fog starts disabled. The colour of 0 also has a use in Read, where it marks an older fog key
// that brought no colour.
void CMapObjectLists::DefaultFog(SEnvFogKey& key) { key = {kDefaultKeyDuration, 0, 130.0f, 160.0f, 0}; }
void CMapObjectLists::DefaultFlaggedColor(SEnvFlaggedColorKey& key) { key = {kDefaultKeyDuration, 0, 0x00F5EFE6u}; }
void CMapObjectLists::DefaultMixedGroup(SEnvMixedGroupKey& key) {
  key = {kDefaultKeyDuration, 0.02f, -0.02f, 72000, 52000, 0};
}
void CMapObjectLists::DefaultAmbient(SEnvAmbientKey& key) { key = {kDefaultKeyDuration, 1.0f, 1.0f, 1.0f}; }
void CMapObjectLists::DefaultGroupSet(SEnvGroupSetKey& key) {
  key.dwDuration = kDefaultKeyDuration;
  key.fFirst = 0.82f;
  key.fSecond = 0.0f;
  // All four groups start alike, so a file with fewer group blocks leaves the remaining ones at
  // these values.
  for (SEnvGroup& group : key.aGroups) group = {{0.0f, 0.0f, 1.3095877f, 1.8734949f, 0.0f}, 2000};
}
void CMapObjectLists::DefaultWeather1(SEnvWeather1Key& key) {
  key = {kDefaultKeyDuration, {0, -0.017f, -0.12f, -0.045f, 0.05f, 1.0f}};
}
void CMapObjectLists::DefaultWeather23(SEnvWeather23Key& key) {
  key = {kDefaultKeyDuration, {0, -0.1f, -0.8f, 0.02f, 0.5f, 1.0f}, {0, 0.0f, 0.15f, 0.0f, 0.07f, 1.0f}};
}
// The three-component directions are not unit vectors: both are about 0.74 long.
void CMapObjectLists::DefaultLightSet(SEnvLightSetKey& key) {
  key.dwDuration = kDefaultKeyDuration;
  key.Material = {{1.0f, 1.0f, 1.0f, 0.0f},
                  {0.764f, 0.764f, 0.764f, 0.0f},
                  {0.698f, 0.698f, 0.698f, 0.0f},
                  {0.0f, 0.0f, 0.0f, 0.0f},
                  10.0f};
  key.Light1 = {{0.49f, 0.466f, 0.43f, 0.0f},
                {0.968f, 0.929f, 0.894f, 0.0f},
                {0.22f, 0.22f, 0.14f, 0.0f},
                {0.457f, -0.515f, 0.271f}};
  key.Light2 = {{0.568f, 0.568f, 0.627f, 0.0f},
                {1.0f, 1.0f, 1.0f, 0.0f},
                {0.078f, 0.07f, 0.062f, 0.0f},
                {0.55f, -0.408f, 0.282f}};
}

// Brings every track to one default key, the state Read builds on. Keys from an earlier load are
// removed, so they cannot mix with those of the next file.
void CMapObjectLists::Reset() {
  ResetTrack(m_Shadow, DefaultShadow);
  ResetTrack(m_FactorPair, DefaultFactorPair);
  ResetTrack(m_Fog, DefaultFog);
  ResetTrack(m_FlaggedColor, DefaultFlaggedColor);
  ResetTrack(m_MixedGroup, DefaultMixedGroup);
  ResetTrack(m_Ambient, DefaultAmbient);
  ResetTrack(m_GroupSet, DefaultGroupSet);
  ResetTrack(m_Weather1, DefaultWeather1);
  ResetTrack(m_Weather23, DefaultWeather23);
  ResetTrack(m_LightSet, DefaultLightSet);
  ResetTrack(m_ByteTrack, [](SEnvByteKey& k) { k = {kDefaultKeyDuration, 0}; });
  ResetTrack(m_ObjectLightSet, [](SEnvValueKey& k) { k = {kDefaultKeyDuration, 0}; });
  ResetTrack(m_BytePairTrack, [](SEnvByteKey& k) { k = {kDefaultKeyDuration, 0}; });
  // Read replaces a phase value only when its id is in the file, so these remain for a file
  // without them.
  m_adwPhase[0] = 100000000;
  m_adwPhase[1] = m_adwPhase[2] = m_adwPhase[3] = 60000;
}

// Only the tracks are freed; the phase values stay as they are.
void CMapObjectLists::Destroy() {
  ForEachTrack([](auto& track) { track.Free(); }, *this);
}

CMapObjectLists& CMapObjectLists::operator=(const CMapObjectLists& other) {
  if (this == &other) return *this;
  // Each track is assigned from its counterpart in the other list. The phase values are not a
  // track and are copied separately below.
  ForEachTrack([](auto& to, const auto& from) { to = from; }, *this, other);
  for (int i = 0; i < 4; ++i) m_adwPhase[i] = other.m_adwPhase[i];
  return *this;
}

// Everything goes into one environment block, with one child block per key, so a track of three
// keys becomes three blocks with the same id. The duration is under id 10 in some tracks and under
// 5 in the ambient, group-set and light-set tracks, where 10 already names the first value. Read
// has to keep the same split.
void CMapObjectLists::Write(CChunkArchive& ar) const {
  ar.BeginBlock(kMapChunkEnvironment);
  ar.BeginBlock(10);
  // Indices 0 to 3 become ids 10 to 40; Read turns them back with child / 10 - 1.
  for (int i = 0; i < 4; ++i) MapChunkWriteValue(ar, static_cast<DWORD>(10 * (i + 1)), m_adwPhase[i]);
  ar.EndBlock();
  // Shared by the two byte tracks, which differ only in their block ids, 16 and 130.
  auto writeByteKey = [&ar](const SEnvByteKey& key) {
    MapChunkWriteValue(ar, 10, key.dwDuration);
    MapChunkWriteValue(ar, 20, key.ucValue);
  };
  WriteKeys(ar, 16, m_ByteTrack, writeByteKey);
  WriteKeys(ar, 20, m_Shadow, [&ar](const SEnvShadowKey& key) {
    MapChunkWriteValue(ar, 10, key.dwDuration);
    MapChunkWriteValue(ar, 20, key.fBrightness);
  });
  WriteKeys(ar, 30, m_FactorPair, [&ar](const SEnvFactorPairKey& key) {
    MapChunkWriteValue(ar, 10, key.dwDuration);
    MapChunkWriteValue(ar, 20, key.fFirst);
    MapChunkWriteValue(ar, 30, key.fSecond);
  });
  // Fog keys are written under 40 only; the older id 45 is known to Read alone.
  WriteKeys(ar, 40, m_Fog, [&ar](const SEnvFogKey& key) {
    MapChunkWriteValue(ar, 10, key.dwDuration);
    MapChunkWriteValue(ar, 15, key.bEnable);
    MapChunkWriteValue(ar, 20, key.fStart);
    MapChunkWriteValue(ar, 30, key.fEnd);
    MapChunkWriteValue(ar, 40, key.dwColor);
  });
  WriteKeys(ar, 70, m_Ambient, [&ar](const SEnvAmbientKey& key) {
    MapChunkWriteValue(ar, 5, key.dwDuration);
    MapChunkWriteValue(ar, 10, key.fRed);
    MapChunkWriteValue(ar, 20, key.fGreen);
    MapChunkWriteValue(ar, 30, key.fBlue);
  });
  WriteKeys(ar, 80, m_GroupSet, [&ar](const SEnvGroupSetKey& key) {
    MapChunkWriteValue(ar, 5, key.dwDuration);
    MapChunkWriteValue(ar, 10, key.fFirst);
    MapChunkWriteValue(ar, 20, key.fSecond);
    for (const SEnvGroup& group : key.aGroups) {
      // The group blocks carry no index. Their order is the array order, which Read restores by
      // counting them.
      ar.BeginBlock(30);
      for (int v = 0; v < 5; ++v) MapChunkWriteValue(ar, static_cast<DWORD>(10 * (v + 1)), group.afValues[v]);
      MapChunkWriteValue(ar, 60, group.dwValue);
      ar.EndBlock();
    }
  });
  WriteKeys(ar, 90, m_Weather1, [&ar](const SEnvWeather1Key& key) { WriteLayer(ar, key.dwDuration, key.Layer1); });
  WriteKeys(ar, 100, m_Weather23, [&ar](const SEnvWeather23Key& key) { WriteLayer(ar, key.dwDuration, key.Layer2); });
  WriteKeys(ar, 110, m_LightSet, [&ar](const SEnvLightSetKey& key) {
    MapChunkWriteValue(ar, 5, key.dwDuration);
    // Inside this block 10 to 40 name the material's colours, while one level up 10, 20 and 30
    // name the material and the two lights.
    ar.BeginBlock(10);
    WriteFloats(ar, 10, key.Material.afDiffuse, 4);
    WriteFloats(ar, 20, key.Material.afAmbient, 4);
    WriteFloats(ar, 30, key.Material.afSpecular, 4);
    WriteFloats(ar, 40, key.Material.afEmissive, 4);
    MapChunkWriteValue(ar, 50, key.Material.fPower);
    ar.EndBlock();
    WriteLight(ar, 20, key.Light1);
    WriteLight(ar, 30, key.Light2);
  });
  WriteKeys(ar, 120, m_ObjectLightSet, [&ar](const SEnvValueKey& key) {
    MapChunkWriteValue(ar, 10, key.dwDuration);
    MapChunkWriteValue(ar, 20, key.dwValue);
  });
  WriteKeys(ar, 130, m_BytePairTrack, writeByteKey);
  ar.EndBlock();
}

// Gives 13 right after Reset, one key for each track.
DWORD CMapObjectLists::GetKeyCount() const {
  DWORD count = 0;
  ForEachTrack([&count](const auto& track) { count += track.GetCount(); }, *this);
  return count;
}

void CMapObjectLists::Read(CChunkArchive& ar, DWORD* pdwKeysLeft) {
  // Without a shared budget the limit covers this map alone. The 13 taken off stand for the one
  // key each track has after Reset, which NextKey reuses without charge.
  DWORD ownBudget = kScenarioMaxEnvKeys - 13;
  // A reference, so keys taken here also lower the caller's count and the next map read with it
  // has fewer left.
  DWORD& keysLeft = pdwKeysLeft != nullptr ? *pdwKeysLeft : ownBudget;
  // The counters start at 0 in each call, so a second Read without a Reset would overwrite key 0
  // again and append behind the keys of the first.
  int nByte = 0, nShadow = 0, nPair = 0, nFog = 0, nAmbient = 0, nGroup = 0, nWeather1 = 0, nWeather23 = 0;
  int nLightSet = 0, nObjectLight = 0, nBytePair = 0;
  auto byteDefault = [](SEnvByteKey& k) { k = {kDefaultKeyDuration, 0}; };
  auto readByteKey = [&ar](SEnvByteKey& key) {
    MapChunkForEachChild(ar, [&](DWORD id, DWORD) {
      if (id == 10) MapChunkReadValue(ar, key.dwDuration);
      if (id == 20) MapChunkReadValue(ar, key.ucValue);
    });
  };
  // Serves both fog ids. It sets only what the block contains, so the caller's starting values
  // decide the rest.
  auto readFog = [&ar](SEnvFogKey& key) {
    MapChunkForEachChild(ar, [&](DWORD id, DWORD) {
      switch (id) {
        case 10: MapChunkReadValue(ar, key.dwDuration); break;
        case 15: MapChunkReadValue(ar, key.bEnable); break;
        case 20: MapChunkReadValue(ar, key.fStart); break;
        case 30: MapChunkReadValue(ar, key.fEnd); break;
        case 40: MapChunkReadValue(ar, key.dwColor); break;
        default: break;
      }
    });
  };
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    // The ids handled below all name blocks; a plain value at this level is skipped.
    if (!MapChunkIsBlock(ar, size)) return;
    switch (id) {
      case 10:
        MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
          // Id 30 sets m_adwPhase[2]; ids such as 25 or 50 fail the test and cannot index outside
          // the four values.
          if (child % 10 == 0 && child >= 10 && child <= 40) MapChunkReadValue(ar, m_adwPhase[child / 10 - 1]);
        });
        break;
      case 16: readByteKey(NextKey(m_ByteTrack, nByte, keysLeft, byteDefault)); break;
      case 130: readByteKey(NextKey(m_BytePairTrack, nBytePair, keysLeft, byteDefault)); break;
      case 20: {
        SEnvShadowKey& key = NextKey(m_Shadow, nShadow, keysLeft, DefaultShadow);
        MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
          if (child == 10) MapChunkReadValue(ar, key.dwDuration);
          if (child == 20) MapChunkReadValue(ar, key.fBrightness);
        });
        break;
      }
      case 30: {
        SEnvFactorPairKey& key = NextKey(m_FactorPair, nPair, keysLeft, DefaultFactorPair);
        MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
          if (child == 10) MapChunkReadValue(ar, key.dwDuration);
          if (child == 20) MapChunkReadValue(ar, key.fFirst);
          if (child == 30) MapChunkReadValue(ar, key.fSecond);
        });
        break;
      }
      case 40: readFog(NextKey(m_Fog, nFog, keysLeft, DefaultFog)); break;
      case 45: {
        // The older fog key: enabled unless it says otherwise; a key without
        // colour is dropped.
        SEnvFogKey key;
        // The key is built in a local so that it can be judged before it enters the track; a
        // dropped key takes nothing from the budget.
        DefaultFog(key);
        key.bEnable = 1;
        readFog(key);
        // The colour began at 0, so a block that stores 0 is dropped just like one that has no
        // colour.
        if (key.dwColor == 0) break;
        // The first key kept goes into key 0, which must exist, as it does after Reset. A single
        // key already read with colour 0 is replaced too. If that key has a colour, the older key
        // is appended after it.
        if (nFog == 0 || (nFog == 1 && m_Fog[0].dwColor == 0)) {
          m_Fog[0] = key;
          nFog = 1;
        } else {
          // This path appends without NextKey, so it has to charge the budget itself.
          TakeKey(keysLeft);
          *m_Fog.Append() = key;
          ++nFog;
        }
        break;
      }
      case 70: {
        SEnvAmbientKey& key = NextKey(m_Ambient, nAmbient, keysLeft, DefaultAmbient);
        MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
          if (child == 5) MapChunkReadValue(ar, key.dwDuration);
          if (child == 10) MapChunkReadValue(ar, key.fRed);
          if (child == 20) MapChunkReadValue(ar, key.fGreen);
          if (child == 30) MapChunkReadValue(ar, key.fBlue);
        });
        break;
      }
      case 80: {
        SEnvGroupSetKey& key = NextKey(m_GroupSet, nGroup, keysLeft, DefaultGroupSet);
        // Counts the group blocks of this key: the first fills aGroups[0], the fourth aGroups[3],
        // and a fifth is ignored.
        int groups = 0;
        MapChunkForEachChild(ar, [&](DWORD child, DWORD childSize) {
          if (child == 5) MapChunkReadValue(ar, key.dwDuration);
          if (child == 10) MapChunkReadValue(ar, key.fFirst);
          if (child == 20) MapChunkReadValue(ar, key.fSecond);
          if (child == 30 && groups < 4 && MapChunkIsBlock(ar, childSize)) {
            SEnvGroup& group = key.aGroups[groups++];
            MapChunkForEachChild(ar, [&](DWORD v, DWORD) {
              // Ids 10 to 50 map to indices 0 to 4, the reverse of the loop in Write.
              if (v % 10 == 0 && v >= 10 && v <= 50) MapChunkReadValue(ar, group.afValues[v / 10 - 1]);
              if (v == 60) MapChunkReadValue(ar, group.dwValue);
            });
          }
        });
        break;
      }
      case 90: {
        SEnvWeather1Key& key = NextKey(m_Weather1, nWeather1, keysLeft, DefaultWeather1);
        ReadLayer(ar, key.dwDuration, key.Layer1);
        break;
      }
      case 100: {
        SEnvWeather23Key& key = NextKey(m_Weather23, nWeather23, keysLeft, DefaultWeather23);
        ReadLayer(ar, key.dwDuration, key.Layer2);
        break;
      }
      case 110: {
        SEnvLightSetKey& key = NextKey(m_LightSet, nLightSet, keysLeft, DefaultLightSet);
        MapChunkForEachChild(ar, [&](DWORD child, DWORD childSize) {
          if (child == 5) MapChunkReadValue(ar, key.dwDuration);
          if (child == 20) ReadLight(ar, childSize, key.Light1);
          if (child == 30) ReadLight(ar, childSize, key.Light2);
          if (child == 10 && MapChunkIsBlock(ar, childSize)) {
            // The ids are those of the material block: here 20 is the ambient colour, not the
            // first light.
            MapChunkForEachChild(ar, [&](DWORD m, DWORD mSize) {
              if (m == 10) ReadFloats(ar, mSize, key.Material.afDiffuse, 4);
              if (m == 20) ReadFloats(ar, mSize, key.Material.afAmbient, 4);
              if (m == 30) ReadFloats(ar, mSize, key.Material.afSpecular, 4);
              if (m == 40) ReadFloats(ar, mSize, key.Material.afEmissive, 4);
              if (m == 50) MapChunkReadValue(ar, key.Material.fPower);
            });
          }
        });
        break;
      }
      case 120: {
        SEnvValueKey& key = NextKey(m_ObjectLightSet, nObjectLight, keysLeft, [](SEnvValueKey& k) {
          k = {kDefaultKeyDuration, 0};
        });
        MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
          if (child == 10) MapChunkReadValue(ar, key.dwDuration);
          if (child == 20) MapChunkReadValue(ar, key.dwValue);
        });
        break;
      }
      // An unknown block id changes no track and takes no key from the budget.
      default: break;
    }
  });
}
