// The items the editor computes for the scenario stream: the base height
// layer (encoding, sparse or dense, the readers' checks), the referenced
// entity types of the trigger text and the per-player types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioChunks.h"
#include "editor/data/tests/EditorMapFakes.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunk.h"

namespace {

// Checks the values the editor computes for the scenario stream: the base height layer, the type
// numbers found in trigger text, and the types each player uses. For the heights, WriteAndRead
// sends a map through WriteBaseHeights into a memory stream and reads the chunks back, so tests
// can compare the id, size and raw bytes. The two readers are fed bytes made by hand instead,
// including sizes and coordinates that do not fit the map. The collecting functions are given
// small lists of entities and text.
struct SWritten {
  DWORD id = 0;
  std::vector<BYTE> bytes;
  int chunks = 0;
};

// The chunks WriteBaseHeights appends, read back with the chunk archive.
SWritten WriteAndRead(const CEditorMap& map) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  WriteBaseHeights(ar, map);
  ar.Close();
  CMemoryStream input;
  // The input reads from the first stream's buffer, so that stream has to stay alive until reading
  // is done.
  input.OpenRead(stream.GetBuffer(), static_cast<int>(stream.GetSize()));
  CChunkArchive reader;
  reader.SetStream(&input);
  SWritten out;
  EXPECT_FALSE(reader.ReadHeader());
  DWORD size = 0;
  // An id of 0 ends the loop. Only the last chunk's id and bytes are kept, so the count is needed
  // to tell none from one or several.
  while (DWORD id = reader.ReadChunkHeader(&size)) {
    ++out.chunks;
    out.id = id;
    out.bytes.resize(reader.GetPendingSize());
    if (!out.bytes.empty()) reader.ReadData(out.bytes.data());
    reader.SkipChunk();
  }
  reader.SetStream(nullptr);
  return out;
}

class EditorBaseHeightsTest : public ::testing::Test {
 protected:
  EditorBaseHeightsTest() : map(64, 64, &scenario) {
    // Heights repeat from 0 to 1.5 in steps of 0.25, and the base starts equal to them. A test
    // therefore begins with no difference and adds only its own.
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i) {
      map.m_pVertices[i].fHeight = 0.25f * static_cast<float>(i % 7);
      map.m_BaseHeights[i] = map.m_pVertices[i].fHeight;
    }
  }
  void Differ(DWORD n) {
    // Raises the base at every third vertex. The last index is (n - 1) * 3, so on the 4225
    // vertices of this map 1409 is the largest n allowed: 1408 * 3 = 4224.
    for (DWORD i = 0; i < n; ++i) map.m_BaseHeights[i * 3] = map.m_pVertices[i * 3].fHeight + 1.0f;
  }
  SEditorMapTestScenario scenario;
  CEditorMap map;
};

TEST(EditorBaseHeightEncoding, ValuesAtTheEndsOfTheRangeAndTheRoundTripLoss) {
  struct SCase {
    float height;
    SHORT stored;
  };
  // A height is scaled by 32767 / 50 and truncated toward zero: 1.0 gives 655.34 and is stored as
  // 655, and 0.0015 gives 0.98 and becomes 0. Decoding 655 returns about 0.99948, so a round trip
  // can lose almost one step of about 0.0015.
  const SCase cases[] = {{50.0f, 32767}, {-50.0f, -32767}, {0.0015f, 0}, {1.0f, 655}, {-1.0f, -655}, {0.0f, 0}};
  for (const SCase& c : cases) EXPECT_EQ(EncodeBaseHeight(c.height), c.stored) << c.height;
  EXPECT_NEAR(DecodeBaseHeight(655), 0.99948f, 0.00001f);
  EXPECT_FLOAT_EQ(DecodeBaseHeight(32767), 32767.0f * 3.0518509e-05f * 50.0f);
  EXPECT_EQ(EncodeBaseHeight(std::numeric_limits<float>::quiet_NaN()), 0);
  // Out of range keeps the low 16 bits of the truncated value.
  EXPECT_EQ(EncodeBaseHeight(100.0f), static_cast<SHORT>(static_cast<WORD>(65534 & 0xFFFF)));
}

TEST_F(EditorBaseHeightsTest, BaseEqualToTheHeightsWritesNeitherChunk) {
  const SWritten out = WriteAndRead(map);
  EXPECT_EQ(out.chunks, 0);
}

// A sparse record takes 6 bytes and a dense value 2 for every vertex, and the smaller chunk is
// written. 1408 records take 8448 bytes against 8450 for the dense form, while 1409 would take
// 8454.
TEST_F(EditorBaseHeightsTest, SparseUpTo1408DifferingVerticesDenseFrom1409) {
  ASSERT_EQ(map.m_dwVertexCount, 4225u);
  Differ(1408);
  SWritten out = WriteAndRead(map);
  EXPECT_EQ(out.id, kMapChunkEditorSparse);
  EXPECT_EQ(out.bytes.size(), 8448u);
  Differ(1409);
  out = WriteAndRead(map);
  EXPECT_EQ(out.id, kMapChunkEditorDense);
  EXPECT_EQ(out.bytes.size(), 8450u);
}

TEST_F(EditorBaseHeightsTest, ANaNBaseCountsAsDifferent) {
  // NaN is unequal to every value, itself included, so the vertex counts as differing although no
  // difference can be measured.
  map.m_BaseHeights[5] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(CountDifferingBaseHeights(map), 1u);
}

TEST_F(EditorBaseHeightsTest, SparseRecordsAreXYAndValueInVertexOrder) {
  // Vertex (3, 2) and (0, 4) of the 65-wide rows.
  map.m_BaseHeights[2 * 65 + 3] = 1.0f;
  map.m_BaseHeights[4 * 65 + 0] = -50.0f;
  const SWritten out = WriteAndRead(map);
  ASSERT_EQ(out.id, kMapChunkEditorSparse);
  // Each record is three little-endian 16-bit values: x, y and height. 1.0 is 655 or 0x028F,
  // stored as 8F 02, and -50.0 is -32767 or 0x8001, stored as 01 80.
  const std::vector<BYTE> expected = {3, 0, 2, 0, 0x8F, 0x02, 0, 0, 4, 0, 0x01, 0x80};
  EXPECT_EQ(out.bytes, expected);
}

TEST_F(EditorBaseHeightsTest, HandMadeSparseRecordsSetTheirVerticesAndSkipThoseOutside) {
  // (1, 1) = 655, (65, 0) one past the last column, (0, 65) past the last
  // row, (64, 64) the last vertex = -32767; two spare bytes at the end.
  const std::vector<BYTE> bytes = {1, 0, 1, 0, 0x8F, 0x02, 65, 0, 0, 0, 1, 0, 0, 0, 65, 0, 1, 0,
                                   64, 0, 64, 0, 0x01, 0x80, 9, 9};
  const std::vector<float> before = map.m_BaseHeights;
  // Each coordinate has to be checked on its own: (65, 0) would give index 65, which is a valid
  // vertex, namely (0, 1). The 26 bytes hold four whole records, and the two left over are
  // ignored.
  ReadBaseHeightsSparse(map, bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_NEAR(map.m_BaseHeights[66], 0.99948f, 0.00001f);
  EXPECT_FLOAT_EQ(map.m_BaseHeights[4224], -32767.0f * 3.0518509e-05f * 50.0f);
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
    if (i != 66 && i != 4224) {
      EXPECT_EQ(map.m_BaseHeights[i], before[i]) << i;
    }
}

TEST_F(EditorBaseHeightsTest, HandMadeDenseChunkNeedsExactlyTwoBytesPerVertex) {
  std::vector<BYTE> bytes(8450, 0);
  // The dense form has no coordinates: vertex i takes bytes 2i and 2i + 1, so this sets vertex 10
  // to 655.
  bytes[2 * 10] = 0x8F;
  bytes[2 * 10 + 1] = 0x02;
  EXPECT_TRUE(ReadBaseHeightsDense(map, bytes.data(), static_cast<DWORD>(bytes.size())));
  EXPECT_NEAR(map.m_BaseHeights[10], 0.99948f, 0.00001f);
  EXPECT_EQ(map.m_BaseHeights[11], 0.0f);

  // 8,448 bytes for 4,225 vertices: ignored, the layer keeps its values.
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i) map.m_BaseHeights[i] = 2.0f;
  // Bytes of 0x7F would decode to about 49.8, so even a partly applied chunk would show against
  // the layer filled with 2.0.
  std::vector<BYTE> shorter(8448, 0x7F);
  EXPECT_FALSE(ReadBaseHeightsDense(map, shorter.data(), static_cast<DWORD>(shorter.size())));
  std::vector<BYTE> longer(8452, 0x7F);
  EXPECT_FALSE(ReadBaseHeightsDense(map, longer.data(), static_cast<DWORD>(longer.size())));
  for (DWORD i = 0; i < map.m_dwVertexCount; ++i) ASSERT_EQ(map.m_BaseHeights[i], 2.0f);
  EXPECT_EQ(map.m_BaseHeights.size(), 4225u);
}

std::vector<DWORD> Scan(const char* text) {
  std::vector<DWORD> out;
  ScanTriggerTypeNumbers(text, out);
  return out;
}

TEST(EditorReferencedTypes, TriggerTextMarkers) {
  struct SCase {
    const char* text;
    std::vector<DWORD> expected;
  };
  // A marker needs the space before it and exactly one space before the number, so xType and a
  // double space find nothing. The colon may be missing, trailing letters end the number, and a
  // result of 0 is dropped, which also covers text such as abc. Negative numbers are kept as their
  // unsigned 32-bit value, and repeated numbers stay in the list.
  const SCase cases[] = {
      {"Create Type: 12 in: 3", {12, 3}},
      {"xType: 12", {}},
      {"Create Type:  12", {}},
      {"Create Type: 7", {7}},
      {"a Type 5 b Type 6 c", {5, 6}},
      {"Create Type: 12 Type: 13 end", {12, 13}},
      {" Type: 0 Type: abc Type: -2", {static_cast<DWORD>(-2)}},
      {" Face: 1 Item: 2 Builder: 3 Building: 4 to: 5", {1, 2, 3, 4, 5}},
      {" Type: 9x Type: 9", {9, 9}},
      {"", {}},
      {" Type: ", {}},
  };
  for (const SCase& c : cases) EXPECT_EQ(Scan(c.text), c.expected) << c.text;
  EXPECT_TRUE(Scan(nullptr).empty());
}

TEST(EditorReferencedTypes, TypeThreeEntitiesOnceThenTheTriggerNumbers) {
  std::vector<SEditorEntityInfo> entities = {
      {100, 1, 3, 0, 1}, {200, 2, 1, 0, 1}, {100, 1, 3, 1, 1}, {300, 3, 3, 2, 1}};
  // Entities count when their third value is 3, each type once: 100 appears twice and is listed
  // once, and 200 is passed over. Numbers from the text are appended without that check, so 100
  // comes again at the end.
  EXPECT_EQ(CollectReferencedTypes(entities, " Type: 100"), (std::vector<DWORD>{100, 300, 100}));
  EXPECT_TRUE(CollectReferencedTypes({}, nullptr).empty());
}

TEST(EditorPlayerTypes, OneEntryPerTypeAndPlayer) {
  // The first value is the type id, the second its index in the type table and the fourth the
  // player. The repeated 500 of player 3 is merged, while player 4 gets an entry of its own.
  std::vector<SEditorEntityInfo> entities = {
      {500, 4, 1, 3, 1}, {500, 4, 1, 3, 1}, {500, 4, 1, 4, 1}, {600, 5, 1, 3, 1},
      {700, 6, 1, 3, 6},   // a map entity
      {800, 7, 1, 14, 1},  // no player slot
      {900, 99, 1, 3, 1},  // a type index beyond the table
  };
  std::vector<DWORD> lists[kScenarioPlayerSlots];
  // A leftover entry shows that the lists are emptied first and not added to.
  lists[0] = {1};
  // The table size is 10 here, so index 99 is rejected and 900 appears in no list.
  CollectPlayerTypes(entities, 10, lists);
  EXPECT_EQ(lists[3], (std::vector<DWORD>{500, 600}));
  EXPECT_EQ(lists[4], (std::vector<DWORD>{500}));
  EXPECT_TRUE(lists[0].empty());
  for (int slot : {1, 2, 5, 13}) EXPECT_TRUE(lists[slot].empty()) << slot;
}

}  // namespace
