#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"

namespace {

// Chunk archive bytes laid out by hand: items with one-byte ids (header
// 0x00 for a value with a one-byte size, 0x31 for a block with its 4-byte
// size), the map block and its lights block with four-byte ids.
using MapLightsBytes = std::vector<BYTE>;

void MapLightsPut32(MapLightsBytes& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

MapLightsBytes MapLightsValue(BYTE id, DWORD v) {
  MapLightsBytes out = {0x00, id, 4};
  MapLightsPut32(out, v);
  return out;
}

MapLightsBytes MapLightsFloat(BYTE id, float f) {
  DWORD v;
  std::memcpy(&v, &f, 4);
  return MapLightsValue(id, v);
}

// A block: its header, its size (every byte after it up to its end
// marker), the items and the end marker.
MapLightsBytes MapLightsBlock(const MapLightsBytes& header, const std::vector<MapLightsBytes>& items) {
  MapLightsBytes body;
  for (const MapLightsBytes& item : items) body.insert(body.end(), item.begin(), item.end());
  body.push_back(0x02);
  MapLightsBytes out = header;
  MapLightsPut32(out, static_cast<DWORD>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

MapLightsBytes MapLightsSmallBlock(BYTE id, const std::vector<MapLightsBytes>& items) {
  return MapLightsBlock({0x31, id}, items);
}

// A whole archive: an 8 x 8 map whose block holds the create record and the
// given lights block.
MapLightsBytes MapLightsArchive(const MapLightsBytes& lights) {
  MapLightsBytes create = {0x0C, 0x00, 0x01, 0x01, 0x09, 48};
  MapLightsBytes record(48, 0);
  record[0] = 8;
  record[4] = 8;
  record[12] = 16;
  create.insert(create.end(), record.begin(), record.end());
  MapLightsBytes out = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00};
  const MapLightsBytes map = MapLightsBlock({0x3D, 0x00, 0x00, 0x01, 0x09}, {create, lights});
  out.insert(out.end(), map.begin(), map.end());
  out.push_back(0x02);
  return out;
}

MapLightsBytes MapLightsListBlock(const std::vector<MapLightsBytes>& items) {
  return MapLightsBlock({0x3D, 0x01, 0x30, 0x01, 0x09}, items);
}

DWORD MapLightsRead(const MapLightsBytes& bytes, std::unique_ptr<CMap>* out) {
  SMapChainOwner owner;
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  CMap* map = nullptr;
  DWORD code = XXX_E_BADFORMAT;
  DWORD size = 0;
  try {
    if (!ar.ReadHeader() && ar.ReadChunkHeader(&size) == kMapChunk) code = TryReadMapChunk(ar, &owner, &map);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  ar.SetStream(nullptr);
  out->reset(map);
  if (map != nullptr) map->m_pScenario = nullptr;
  return code;
}

MapLightsBytes MapLightsOneLight() {
  return MapLightsSmallBlock(
      20, {MapLightsSmallBlock(10, {MapLightsFloat(10, 1.5f), MapLightsFloat(20, 2.5f), MapLightsFloat(30, -3.5f)}),
           MapLightsFloat(20, 1.0f), MapLightsFloat(30, 4.0f), MapLightsValue(40, 0x00FF8040u),
           MapLightsValue(50, 0x00102030u), MapLightsValue(61, 11), MapLightsValue(62, 12),
           // An unknown id is passed over.
           MapLightsValue(99, 0xDEADBEEFu)});
}

TEST(MapLightsChunk, HandMadeListIsRead) {
  const MapLightsBytes bytes = MapLightsArchive(MapLightsListBlock(
      {MapLightsValue(10, 2), MapLightsOneLight(),
       // A light with its position only: everything else stays zero.
       MapLightsSmallBlock(20, {MapLightsSmallBlock(10, {MapLightsFloat(20, 7.0f)})})}));
  std::unique_ptr<CMap> map;
  ASSERT_EQ(MapLightsRead(bytes, &map), XXX_OK);
  const std::vector<MapLight>& lights = map->m_pStoredChunks->lights;
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].afPos[0], 1.5f);
  EXPECT_EQ(lights[0].afPos[1], 2.5f);
  EXPECT_EQ(lights[0].afPos[2], -3.5f);
  EXPECT_EQ(lights[0].fMinRadius, 1.0f);
  EXPECT_EQ(lights[0].fMaxRadius, 4.0f);
  EXPECT_EQ(lights[0].dwDiffuse, 0x00FF8040u);
  EXPECT_EQ(lights[0].dwSpecular, 0x00102030u);
  EXPECT_EQ(lights[0].adwStored[0], 11u);
  EXPECT_EQ(lights[0].adwStored[1], 12u);
  EXPECT_EQ(lights[0].dwSpare, 0u);
  // Derived values wait for the full recalculation.
  EXPECT_EQ(lights[0].fMaxRadiusSq, 0.0f);
  MapLight second;
  second.afPos[1] = 7.0f;
  EXPECT_TRUE(lights[1].StoredEquals(second));
}

TEST(MapLightsChunk, ListRoundTripsAndAnEmptyListWritesNoBlock) {
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  auto write = [&] {
    CMemoryStream stream;
    stream.OpenWrite(0, 65536);
    CChunkArchive ar(&stream);
    ar.WriteHeader();
    WriteMapChunk(ar, map);
    stream.WriteByte(CHUNK_TYPE_END);
    ar.SetStream(nullptr);
    return MapLightsBytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  };
  const MapLightsBytes empty = write();
  const BYTE id[4] = {0x01, 0x30, 0x01, 0x09};
  EXPECT_EQ(std::search(empty.begin(), empty.end(), id, id + 4), empty.end());

  std::unique_ptr<CMap> source;
  ASSERT_EQ(MapLightsRead(MapLightsArchive(MapLightsListBlock({MapLightsValue(10, 1), MapLightsOneLight()})), &source),
            XXX_OK);
  MapLight light = source->m_pStoredChunks->lights[0];
  map.m_pStoredChunks->lights = {light, light};
  map.m_pStoredChunks->lights[1].afPos[0] = -9.25f;
  std::unique_ptr<CMap> back;
  ASSERT_EQ(MapLightsRead(write(), &back), XXX_OK);
  ASSERT_EQ(back->m_pStoredChunks->lights.size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(back->m_pStoredChunks->lights[i].StoredEquals(map.m_pStoredChunks->lights[i]));
}

// The stored count reserves room for the lights, but never more than the
// block can hold: each light takes a block of 7 bytes at least. The body
// below is the count (7 bytes), n empty light blocks and the end marker,
// so it can hold n + 1 blocks.
TEST(MapLightsChunk, CountReservesNoMoreThanTheBlockHolds) {
  struct Case {
    DWORD count;
    std::size_t capacity;
  } const cases[] = {{4, 4}, {5, 5}, {6, 5}, {0xFFFFFFFFu, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<MapLightsBytes> items = {MapLightsValue(10, c.count)};
    for (int i = 0; i < 4; ++i) items.push_back(MapLightsSmallBlock(20, {}));
    std::unique_ptr<CMap> map;
    ASSERT_EQ(MapLightsRead(MapLightsArchive(MapLightsListBlock(items)), &map), XXX_OK);
    EXPECT_EQ(map->m_pStoredChunks->lights.size(), 4u);
    EXPECT_EQ(map->m_pStoredChunks->lights.capacity(), c.capacity);
  }
}

TEST(MapLightsChunk, DamagedListsLoadWhatTheyCanOrFailWithTheReadFailure) {
  // A lights item that is a value, not a block: no lights.
  {
    std::unique_ptr<CMap> map;
    MapLightsBytes leaf = {0x0C, 0x01, 0x30, 0x01, 0x09, 4, 1, 0, 0, 0};
    ASSERT_EQ(MapLightsRead(MapLightsArchive(leaf), &map), XXX_OK);
    EXPECT_TRUE(map->m_pStoredChunks->lights.empty());
  }
  // Light fields given as blocks and a position given as a value are
  // passed over; short values fill only their first bytes.
  {
    std::unique_ptr<CMap> map;
    const MapLightsBytes light = MapLightsSmallBlock(
        20, {MapLightsValue(10, 5), MapLightsSmallBlock(20, {}), MapLightsBytes{0x00, 40, 1, 0x7F}});
    ASSERT_EQ(MapLightsRead(MapLightsArchive(MapLightsListBlock({light})), &map), XXX_OK);
    ASSERT_EQ(map->m_pStoredChunks->lights.size(), 1u);
    MapLight expected;
    expected.dwDiffuse = 0x7F;
    EXPECT_TRUE(map->m_pStoredChunks->lights[0].StoredEquals(expected));
  }
  // Every truncation inside the map block fails with the read failure and
  // gives no map; only the archive's own end marker may be missing.
  const MapLightsBytes whole =
      MapLightsArchive(MapLightsListBlock({MapLightsValue(10, 2), MapLightsOneLight(), MapLightsOneLight()}));
  for (std::size_t n = 8; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    std::unique_ptr<CMap> map;
    const DWORD code = MapLightsRead(MapLightsBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), &map);
    if (n + 1 == whole.size()) {
      ASSERT_EQ(code, XXX_OK);
      EXPECT_EQ(map->m_pStoredChunks->lights.size(), 2u);
    } else {
      EXPECT_EQ(code, XXX_E_FAIL);
      EXPECT_EQ(map, nullptr);
    }
  }
}

}  // namespace
