// Map blocks and scenario streams made to hurt the readers: bounds that
// overflow when doubled, heights the loaded form cannot hold, scenarios that
// ask for more maps, area or environment keys than the game supports, and
// every truncation of a map block and a scenario stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/tests/CutStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/scenario/Scenario.h"

namespace {

// A chunk stream written item by item; Bytes ends the top level.
class CHostileChunkStream {
 public:
  CHostileChunkStream() {
    m_Stream.OpenWrite(0x1000, 0x10000);
    ar.SetStream(&m_Stream);
    ar.WriteHeader();
  }
  ~CHostileChunkStream() { ar.SetStream(nullptr); }
  std::vector<BYTE> Bytes() {
    m_Stream.WriteByte(CHUNK_TYPE_END);
    return std::vector<BYTE>(m_Stream.GetBuffer(), m_Stream.GetBuffer() + m_Stream.GetSize());
  }
  void Header() {
    const DWORD words[4] = {0, 0, kScenarioLowestReader, kScenarioVersion};
    ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  }
  // A map block holding only its create record.
  void BareMap(LONG width, LONG height) {
    ar.BeginBlock(kMapChunk);
    BYTE record[48] = {};
    std::memcpy(record, &width, 4);
    std::memcpy(record + 4, &height, 4);
    record[12] = 16;
    ar.WriteChunk(kMapChunkCreate, record, sizeof(record));
    ar.EndBlock();
  }
  void Map(CMap& map) { WriteMapChunk(ar, map); }

  CChunkArchive ar;

 private:
  CMemoryStream m_Stream;
};

// Reads the first item of the bytes as a map block: the reader's code, and
// the map when it made one.
DWORD ReadHostileMap(const BYTE* bytes, std::size_t size, std::unique_ptr<CMap>* out = nullptr) {
  CMemoryStream stream;
  stream.OpenRead(bytes, static_cast<int>(size));
  CChunkArchive ar(&stream);
  SMapChainOwner owner;
  CMap* map = nullptr;
  DWORD code = XXX_OK;
  try {
    DWORD size = 0;
    if (ar.ReadHeader() || ar.ReadChunkHeader(&size) != kMapChunk) code = XXX_E_BADFORMAT;
    else code = TryReadMapChunk(ar, &owner, &map);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  ar.SetStream(nullptr);
  if (out != nullptr) out->reset(map);
  else delete map;
  return code;
}

DWORD ReadHostileMap(const std::vector<BYTE>& bytes, std::unique_ptr<CMap>* out = nullptr) {
  return ReadHostileMap(bytes.data(), bytes.size(), out);
}

std::vector<BYTE> MapBytes(CMap& map) {
  CHostileChunkStream s;
  s.Map(map);
  return s.Bytes();
}

// ---------------------------------------------------------------- rectangle

// The writer stores each bound halved; the reader refuses a bound outside
// the map before doubling it (a stored 0x40000000 doubled overflowed).
TEST(MapChunkHostile, PlayableRectangleOutsideTheMapIsRefused) {
  struct SCase {
    const char* what;
    LONG stored[4];
    DWORD code;
  };
  const SCase cases[] = {
      {"the whole map", {0, 0, 16, 24}, XXX_OK},
      {"x1 one past the width", {0, 0, 17, 24}, XXX_E_BADFORMAT},
      {"y1 one past the height", {0, 0, 16, 25}, XXX_E_BADFORMAT},
      {"x0 below zero", {-1, 0, 16, 24}, XXX_E_BADFORMAT},
      {"doubling overflows", {0, 0, 0x40000000, 24}, XXX_E_BADFORMAT},
      {"doubling overflows below", {0, -0x40000001, 16, 24}, XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    SMapChainOwner owner;
    CMap map(16, 24, &owner);
    CHostileChunkStream s;
    s.Map(map);
    std::vector<BYTE> bytes = s.Bytes();
    // The rectangle block is the map block's last item: patch its four values.
    const LONG written[4] = {2, 2, 14, 22};
    for (int i = 0; i < 4; ++i) {
      int found = 0;
      for (std::size_t at = bytes.size() - 64; at + 4 <= bytes.size(); ++at) {
        LONG v;
        std::memcpy(&v, &bytes[at], 4);
        if (v == written[i] && bytes[at - 2] == 10 * (i + 1) && bytes[at - 1] == 4) {
          std::memcpy(&bytes[at], &c.stored[i], 4);
          ++found;
          break;
        }
      }
      ASSERT_EQ(found, 1) << c.what << " value " << i;
    }
    std::unique_ptr<CMap> read;
    EXPECT_EQ(ReadHostileMap(bytes, &read), c.code) << c.what;
    if (c.code == XXX_OK) {
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->m_PlayRect.x1, 32) << c.what;
      EXPECT_EQ(read->m_PlayRect.y1, 48) << c.what;
    } else {
      EXPECT_EQ(read, nullptr) << c.what;
    }
  }
}

// ---------------------------------------------------------------- heights

// A map whose vertex 40 has height h (and, with bSecond, second height h);
// the writer rounds nothing, so the stored value is h itself.
DWORD ReadMapWithHeight(float h, bool bSecond, float* pRead = nullptr) {
  SMapChainOwner owner;
  CMap map(16, 16, &owner);
  if (bSecond) {
    map.m_dwFlags |= MAP_FLAG_CAMERA_HEIGHTMAP;
    map.m_pVertices[40].fHeight2 = h;
  } else {
    map.m_pVertices[40].fHeight = h;
  }
  std::unique_ptr<CMap> read;
  const DWORD code = ReadHostileMap(MapBytes(map), &read);
  if (pRead != nullptr && read != nullptr)
    *pRead = bSecond ? read->m_pVertices[40].fHeight2 : read->m_pVertices[40].fHeight;
  return code;
}

// Heights are kept as whole thousandths in 32 bits: 3,000,000 wrapped round
// to -1,294,967.4. The limit is 2,147,483 either way.
TEST(MapChunkHostile, HeightsBeyondTheLoadedFormAreRefused) {
  const float above = std::nextafter(kMapMaxHeight, 1.0e30f);
  const float below = std::nextafter(-kMapMaxHeight, -1.0e30f);
  for (bool second : {false, true}) {
    float read = 0.0f;
    EXPECT_EQ(ReadMapWithHeight(kMapMaxHeight, second, &read), XXX_OK) << second;
    EXPECT_EQ(read, kMapMaxHeight) << second;
    EXPECT_EQ(ReadMapWithHeight(-kMapMaxHeight, second, &read), XXX_OK) << second;
    EXPECT_EQ(read, -kMapMaxHeight) << second;
    EXPECT_EQ(ReadMapWithHeight(above, second), XXX_E_BADFORMAT) << second;
    EXPECT_EQ(ReadMapWithHeight(below, second), XXX_E_BADFORMAT) << second;
    EXPECT_EQ(ReadMapWithHeight(3000000.0f, second), XXX_E_BADFORMAT) << second;
  }
}

// ---------------------------------------------------------------- limits

DWORD LoadStream(CScenario& scenario, const std::vector<BYTE>& bytes) {
  return scenario.Load(bytes.data(), static_cast<DWORD>(bytes.size()));
}

TEST(ScenarioLimits, AtMost32Maps) {
  for (DWORD maps : {kScenarioMaxMaps, kScenarioMaxMaps + 1}) {
    CHostileChunkStream s;
    s.Header();
    for (DWORD i = 0; i < maps; ++i) s.BareMap(8, 8);
    CScenario scenario(false);
    const DWORD code = LoadStream(scenario, s.Bytes());
    if (maps == kScenarioMaxMaps) {
      EXPECT_EQ(code, XXX_OK);
      EXPECT_EQ(scenario.GetMapCount(), 32);
    } else {
      EXPECT_EQ(code, XXX_E_BADFORMAT);
      EXPECT_EQ(scenario.GetMapCount(), 0);
      EXPECT_EQ(scenario.GetCurrentMap(), nullptr);
    }
  }
}

// 60 map blocks of 512 x 512 fit in a few kilobytes; they asked for 2 GB.
// The area is counted at the size the maps are made (rounded up to 8) and
// checked before a map is made.
TEST(ScenarioLimits, TheMapAreaIsBoundedBeforeAllocating) {
  {
    CHostileChunkStream s;
    s.Header();
    for (int i = 0; i < 60; ++i) s.BareMap(512, 512);
    const std::vector<BYTE> bytes = s.Bytes();
    EXPECT_LT(bytes.size(), 5000u);
    CScenario scenario(false);
    EXPECT_EQ(LoadStream(scenario, bytes), XXX_E_BADFORMAT);
    EXPECT_EQ(scenario.GetMapCount(), 0);
  }
  {
    // Exactly the limit: four maps of 512 x 512 (the last stored as 505 x
    // 512, made 512 x 512); then one cell more.
    CHostileChunkStream s;
    s.Header();
    for (int i = 0; i < 3; ++i) s.BareMap(512, 512);
    s.BareMap(505, 512);
    CScenario scenario(false);
    ASSERT_EQ(LoadStream(scenario, s.Bytes()), XXX_OK);
    EXPECT_EQ(scenario.GetMapCount(), 4);
    EXPECT_EQ(scenario.readTotals.dwCells, kScenarioMaxMapCells);
  }
  {
    CHostileChunkStream s;
    s.Header();
    for (int i = 0; i < 4; ++i) s.BareMap(512, 512);
    s.BareMap(1, 1);
    CScenario scenario(false);
    EXPECT_EQ(LoadStream(scenario, s.Bytes()), XXX_E_BADFORMAT);
    EXPECT_EQ(scenario.GetMapCount(), 0);
  }
}

// A map with an environment block of n key blocks of track 11 (object
// light set); the first fills the reset key, each further one appends.
void EnvironmentMap(CHostileChunkStream& s, DWORD blocks) {
  s.ar.BeginBlock(kMapChunk);
  BYTE record[48] = {};
  const LONG side = 8;
  std::memcpy(record, &side, 4);
  std::memcpy(record + 4, &side, 4);
  s.ar.WriteChunk(kMapChunkCreate, record, sizeof(record));
  s.ar.BeginBlock(kMapChunkEnvironment);
  for (DWORD i = 0; i < blocks; ++i) {
    s.ar.BeginBlock(120);
    MapChunkWriteValue(s.ar, 20, i);
    s.ar.EndBlock();
  }
  s.ar.EndBlock();
  s.ar.EndBlock();
}

// The 13 tracks of all maps hold at most kScenarioMaxEnvKeys keys; the 13
// keys of each map's reset count.
TEST(ScenarioLimits, EnvironmentKeysAreBounded) {
  const DWORD atLimit = kScenarioMaxEnvKeys - 13 + 1;
  for (DWORD blocks : {atLimit, atLimit + 1}) {
    CHostileChunkStream s;
    s.Header();
    EnvironmentMap(s, blocks);
    CScenario scenario(false);
    const DWORD code = LoadStream(scenario, s.Bytes());
    if (blocks == atLimit) {
      ASSERT_EQ(code, XXX_OK);
      EXPECT_EQ(scenario.GetFirstMap()->m_Tracks.GetKeyCount(), kScenarioMaxEnvKeys);
      EXPECT_EQ(scenario.GetFirstMap()->m_Tracks.m_ObjectLightSet[atLimit - 1].dwValue, atLimit - 1);
    } else {
      EXPECT_EQ(code, XXX_E_BADFORMAT);
      EXPECT_EQ(scenario.GetMapCount(), 0);
    }
  }
  // Spread over two maps, the keys count together.
  CHostileChunkStream s;
  s.Header();
  EnvironmentMap(s, kScenarioMaxEnvKeys / 2);
  EnvironmentMap(s, kScenarioMaxEnvKeys / 2);
  CScenario scenario(false);
  EXPECT_EQ(LoadStream(scenario, s.Bytes()), XXX_E_BADFORMAT);
  EXPECT_EQ(scenario.GetMapCount(), 0);
}

// A map read alone has the same budget.
TEST(ScenarioLimits, EnvironmentKeysOfAMapReadAlone) {
  CHostileChunkStream s;
  EnvironmentMap(s, kScenarioMaxEnvKeys - 13 + 2);
  EXPECT_EQ(ReadHostileMap(s.Bytes()), XXX_E_BADFORMAT);
}

// ---------------------------------------------------------------- truncation

// The two refusals of cut data: a stated size that runs past the end is
// damage (0x80048811); a header byte the reader needs past the end is the
// memory stream's failed read (0x80048001).
bool IsTruncationRefusal(DWORD code) { return code == XXX_E_BADFORMAT || code == XXX_E_FAIL; }

// Every stream position where an item starts, its payload starts and it
// ends, for every item at every depth.
void CollectCuts(CMemoryStream& stream, CChunkArchive& ar, std::set<int>* cuts) {
  DWORD size = 0;
  for (;;) {
    cuts->insert(stream.Tell());
    const DWORD id = ar.ReadChunkHeader(&size);
    cuts->insert(stream.Tell());
    if (id == 0) return;
    if (MapChunkIsBlock(ar, size)) CollectCuts(stream, ar, cuts);
    ar.SkipChunk();
    cuts->insert(stream.Tell());
  }
}

std::set<int> CutPoints(const std::vector<BYTE>& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  std::set<int> cuts;
  EXPECT_FALSE(ar.ReadHeader());
  CollectCuts(stream, ar, &cuts);
  ar.SetStream(nullptr);
  // Each boundary, and one byte into each header; every cut of the
  // archive header.
  std::set<int> all;
  for (int c : cuts)
    for (int d : {c, c + 1})
      if (d < static_cast<int>(bytes.size())) all.insert(d);
  for (int d = 0; d < 8; ++d) all.insert(d);
  return all;
}

// A map with every grid, its stacks, a camera height map and several keys.
void FillMap(CMap& map) {
  for (DWORD i = 0; i < map.m_dwVertexCount; i += 3) map.m_pVertices[i].fHeight = 0.5f * static_cast<float>(i % 7);
  map.m_dwFlags |= MAP_FLAG_CAMERA_HEIGHTMAP;
  map.m_pVertices[5].fHeight2 = 9.0f;
  for (DWORD i = 0; i < map.m_dwCellCount; i += 5) map.m_pCells[i].fValue = 2.0f;
  map.m_pVertexValues[7] = 1.5f;
  map.m_pVertexColors[9] = {0x00112233u, 50, 50};
  map.GetCell(2, 2)->ucFlags ^= MAP_CELL_DIAGONAL;
  map.m_Tracks.m_Fog.Append()->dwColor = 0x00FF0000u;
  map.m_Tracks.m_LightSet.Append()->dwDuration = 500;
  map.m_strCameraName = "Camera";
}

// A map block cut anywhere before its end is refused, and no map is made.
TEST(MapChunkHostile, EveryTruncationOfAMapBlockIsRefused) {
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  FillMap(map);
  const std::vector<BYTE> bytes = MapBytes(map);
  ASSERT_EQ(ReadHostileMap(bytes), XXX_OK);
  // The map block ends one byte before the top level's end marker.
  const int blockEnd = static_cast<int>(bytes.size()) - 1;
  int tried = 0;
  CCutStream stream(bytes);
  for (int cut : CutPoints(bytes)) {
    if (cut >= blockEnd) continue;
    std::unique_ptr<CMap> read;
    EXPECT_PRED1(IsTruncationRefusal, ReadHostileMap(stream.Cut(cut), cut, &read)) << "cut at " << cut << " of " << bytes.size();
    EXPECT_EQ(read, nullptr) << cut;
    ++tried;
  }
  EXPECT_GT(tried, 100);
}

// A scenario stream cut anywhere before its final end marker fails to load
// and leaves no map; the whole stream loads.
TEST(MapChunkHostile, EveryTruncationOfAScenarioStreamFails) {
  CScenario source(false);
  source.m_strName = "Cut";
  CMap* first = new CMap(8, 8, &source);
  FillMap(*first);
  source.AppendMap(first);
  source.m_Cameras.emplace_back();
  source.m_NeededTypeIds = {4, 5};
  ASSERT_EQ(source.Save(), XXX_OK);
  const std::vector<BYTE> bytes(source.GetSavedData(), source.GetSavedData() + source.GetSavedSize());
  {
    CScenario whole(false);
    ASSERT_EQ(LoadStream(whole, bytes), XXX_OK);
    EXPECT_EQ(whole.GetMapCount(), 1);
  }
  int tried = 0;
  CCutStream stream(bytes);
  for (int cut : CutPoints(bytes)) {
    CScenario scenario(false);
    EXPECT_PRED1(IsTruncationRefusal, scenario.Load(stream.Cut(cut), static_cast<DWORD>(cut)))
        << "cut at " << cut << " of " << bytes.size();
    EXPECT_EQ(scenario.GetMapCount(), 0) << cut;
    EXPECT_EQ(scenario.GetCurrentMap(), nullptr) << cut;
    ++tried;
  }
  EXPECT_GT(tried, 150);
}

}  // namespace
