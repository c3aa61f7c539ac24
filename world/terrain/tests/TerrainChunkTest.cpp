/*
 * Checks the byte format in which a terrain stores its vertex layers, by reading hand-built
 * payloads, comparing written bytes and passing whole map blocks through memory streams. A payload
 * is a palette count, four-byte terrain ids and one record per vertex, x outer and y inner.
 * Helpers build payloads and turn read exceptions into result codes, so that good and damaged
 * input are checked alike. The fixture tests use a full terrain table, while the later ones swap
 * in a partial table or none and restore the previous one afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/tests/TerrainTestTable.h"

namespace {

// Lowest byte first: id 1001 (0x3E9) becomes E9 03 00 00.
void ChunkPutId(std::vector<BYTE>& out, DWORD id) {
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<BYTE>(id >> (8 * b)));
}

// A payload: the palette, then the record bytes as given.
std::vector<BYTE> ChunkPayload(const std::vector<DWORD>& palette, const std::vector<BYTE>& records) {
  // The count is a single byte, so a palette here must stay at 255 ids or fewer.
  std::vector<BYTE> out{static_cast<BYTE>(palette.size())};
  for (DWORD id : palette) ChunkPutId(out, id);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// The result code of reading a payload.
DWORD ChunkRead(CTerrain& terrain, const std::vector<BYTE>& payload) {
  // Only CXxxException becomes a code; any other exception escapes and fails the test.
  try {
    terrain.ReadPayload(payload.data(), payload.size());
    return XXX_OK;
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}

// GoogleTest builds a new fixture for each test, so no test sees changes another made to the
// table.
class TerrainChunkTest : public ::testing::Test {
 protected:
  const STerrain* T(DWORD id) { return table.Get(id); }
  // Replaces the ground list and leaves the upper list alone. Weights go in as given, not
  // normalised, which lets a test check what the writer does with them.
  void SetGround(CTerrain& terrain, LONG x, LONG y, std::vector<std::pair<DWORD, float>> entries) {
    TerrainLayerList& list = terrain.GetVertex(x, y)->Ground;
    list.Clear();
    for (const auto& [id, w] : entries) list.Add(T(id), w);
  }

  CTerrainTestTable table;
};

}  // namespace

TEST_F(TerrainChunkTest, SingleGroundTerrainOfIndexThreeIsByte23) {
  CMap map(1, 1, nullptr);  // four vertices
  const std::vector<BYTE> payload =
      ChunkPayload({kTestTerrainMud, kTestTerrainSand, kTestTerrainDust, kTestTerrainGrass}, {23, 23, 23, 23});
  ASSERT_EQ(ChunkRead(*map.m_pTerrain, payload), XXX_OK);
  EXPECT_EQ(map.m_pTerrain->m_dwState, TERRAIN_STATE_READY);
  EXPECT_EQ(map.m_pTerrain->m_bRecomposeAll, 1);
  for (LONG y = 0; y <= 1; ++y)
    for (LONG x = 0; x <= 1; ++x) {
      const TerrainVertex* v = map.m_pTerrain->GetVertex(x, y);
      ASSERT_EQ(v->Ground.dwCount, 1u);
      EXPECT_EQ(v->Ground.aEntries[0].pTerrain, T(kTestTerrainGrass));
      EXPECT_FLOAT_EQ(v->Ground.aEntries[0].fWeight, 1.0f);
      EXPECT_EQ(v->Upper.dwCount, 0u);
    }
}

TEST_F(TerrainChunkTest, WriterBytesForEveryRecordForm) {
  // Uses: grass 5, mud 4, dust 3, extra 2, extra+1 1: palette indices 0 to 4.
  const DWORD P[5] = {kTestTerrainGrass, kTestTerrainMud, kTestTerrainDust, kTestTerrainExtra, kTestTerrainExtra + 1};
  CMap map(2, 2, nullptr);  // nine vertices, written x outer, y inner
  CTerrain& terrain = *map.m_pTerrain;
  SetGround(terrain, 0, 0, {{P[1], 0.75f}, {P[4], 0.25f}});
  // Each 0.25 is written as trunc(63.75) = 63. Only three weights are stored; the fourth is what
  // remains of 255.
  SetGround(terrain, 0, 1, {{P[0], 0.25f}, {P[1], 0.25f}, {P[2], 0.25f}, {P[3], 0.25f}});
  SetGround(terrain, 0, 2, {{P[0], 0.25f}, {P[1], 0.25f}, {P[2], 0.25f}, {P[3], 0.25f}});
  // The weights sum to 3, so normalising gives a third each, or 85 of 255.
  SetGround(terrain, 1, 0, {{P[0], 1.0f}, {P[1], 1.0f}, {P[2], 1.0f}});
  SetGround(terrain, 1, 1, {{P[0], 1.0f}});
  // A lone entry of 0.5 normalises to 1, which the last check of this test looks for in the live
  // list.
  SetGround(terrain, 1, 2, {{P[0], 0.5f}});
  terrain.GetVertex(1, 2)->Upper.Add(T(kTestTerrainRock), 1.0f);
  // Codes from 30 pack two indices as 30 + first + 10 * second, so 71 is 30 + 1 + 40. Each list
  // stores one weight fewer than it has entries, which is why ground plus upper at the sixth
  // vertex needs none.
  const std::vector<BYTE> expected = ChunkPayload(
      {P[0], P[1], P[2], P[3], P[4], kTestTerrainRock},
      {71, 191,                    // indices 1 and 4, then trunc(0.75 x 255)
       4, 0, 1, 2, 3, 63, 63, 63,  // four entries
       4, 0, 1, 2, 3, 63, 63, 63,
       3, 0, 1, 2, 85, 85,         // three entries: count, indices, two weights
       20,                         // one entry of index 0
       30 + 0 + 10 * 5,            // ground index 0 and upper index 5, no weights
       0, 0, 0});                  // empty lists
  EXPECT_EQ(terrain.WritePayload(), expected);
  // Writing normalised the live lists.
  EXPECT_FLOAT_EQ(terrain.GetVertex(1, 2)->Ground.aEntries[0].fWeight, 1.0f);
}

TEST_F(TerrainChunkTest, TwoEntryCodeReadsBackItsTruncatedWeights) {
  CMap map(1, 1, nullptr);
  // 71 names indices 1 and 4, mud and sand. The stored 191 is mud's share and sand gets the
  // remaining 255 - 191 = 64. The three zeros are empty records for the other vertices.
  const std::vector<BYTE> payload = ChunkPayload(
      {kTestTerrainGrass, kTestTerrainMud, kTestTerrainDust, kTestTerrainExtra, kTestTerrainSand},
      {71, 191, 0, 0, 0});
  ASSERT_EQ(ChunkRead(*map.m_pTerrain, payload), XXX_OK);
  const TerrainLayerList& list = map.m_pTerrain->GetVertex(0, 0)->Ground;
  ASSERT_EQ(list.dwCount, 2u);
  EXPECT_EQ(list.aEntries[0].pTerrain, T(kTestTerrainMud));
  EXPECT_FLOAT_EQ(list.aEntries[0].fWeight, 191.0f / 255.0f);
  EXPECT_EQ(list.aEntries[1].pTerrain, T(kTestTerrainSand));
  EXPECT_FLOAT_EQ(list.aEntries[1].fWeight, 64.0f / 255.0f);
  EXPECT_EQ(map.m_pTerrain->GetVertex(1, 1)->Ground.dwCount, 0u);
}

TEST_F(TerrainChunkTest, UnknownIdsAndIndicesPastThePaletteStandForTheUpperFixedTerrain) {
  CMap map(1, 1, nullptr);
  // Palette of two: an id the data lacks, and grass. Records: index 0,
  // index 1, index 2 (= N, past the palette), index 9.
  const std::vector<BYTE> payload = ChunkPayload({999999u, kTestTerrainGrass}, {20, 21, 22, 29});
  ASSERT_EQ(ChunkRead(*map.m_pTerrain, payload), XXX_OK);
  const STerrain* upper = T(kTerrainIdUpper);
  // The order in which records are stored, so k is also the record's position in the payload.
  const LONG order[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    const TerrainVertex* v = map.m_pTerrain->GetVertex(order[k][0], order[k][1]);
    // Only the second record, code 21, names a terrain the data knows; the other three must fall
    // back.
    if (k == 1) {
      EXPECT_EQ(v->Ground.aEntries[0].pTerrain, T(kTestTerrainGrass));
      continue;
    }
    // The replacement belongs to the upper list, so the ground list stays empty.
    EXPECT_EQ(v->Ground.dwCount, 0u) << k;
    ASSERT_EQ(v->Upper.dwCount, 1u) << k;
    EXPECT_EQ(v->Upper.aEntries[0].pTerrain, upper);
  }
}

TEST_F(TerrainChunkTest, DamagedPayloadsAreFormatErrorsAndChangeNothing) {
  CMap map(1, 1, nullptr);
  CTerrain& terrain = *map.m_pTerrain;
  // Fourteen bytes: a nine-byte palette, then grass, a grass and mud blend (code 40 with weight
  // 128), mud and grass. It holds a record with a weight byte so that the cuts below also fall
  // between a code and its weight.
  const std::vector<BYTE> whole = ChunkPayload({kTestTerrainGrass, kTestTerrainMud}, {20, 30 + 0 + 10, 128, 21, 20});
  struct SCase {
    const char* what;
    std::vector<BYTE> payload;
    DWORD code;
  };
  // Codes 9 and 19 lie between the record forms and 130 lies past the last one. 129 is still
  // valid: 129 - 30 = 99 names index 9 twice, both past the palette, which is no format error.
  std::vector<SCase> cases = {
      {"empty", {}, XXX_E_BADFORMAT},
      {"palette cut", {2, 0xE9, 0x03, 0, 0, 0xEB}, XXX_E_BADFORMAT},
      {"records missing", ChunkPayload({kTestTerrainGrass}, {20, 20, 20}), XXX_E_BADFORMAT},
      {"weight byte missing", ChunkPayload({kTestTerrainGrass, kTestTerrainMud}, {20, 20, 20, 30 + 10}), XXX_E_BADFORMAT},
      {"indices missing", ChunkPayload({kTestTerrainGrass}, {20, 20, 20, 3, 0, 0}), XXX_E_BADFORMAT},
      {"code 9", ChunkPayload({kTestTerrainGrass}, {20, 9, 20, 20}), XXX_E_BADFORMAT},
      {"code 19", ChunkPayload({kTestTerrainGrass}, {20, 19, 20, 20}), XXX_E_BADFORMAT},
      {"code 130", ChunkPayload({kTestTerrainGrass}, {20, 130, 20, 20}), XXX_E_BADFORMAT},
      {"code 129", ChunkPayload({kTestTerrainGrass, kTestTerrainMud}, {20, 129, 200, 20, 20}), XXX_OK},
      {"whole", whole, XXX_OK},
  };
  // Every cut of a good payload short of its end.
  for (std::size_t n = 1; n < whole.size(); ++n)
    cases.push_back({"cut", std::vector<BYTE>(whole.begin(), whole.begin() + n), XXX_E_BADFORMAT});
  for (const SCase& c : cases) {
    // Refilling with dust before each case means a failed read that had already stored vertices
    // would show up as grass or mud.
    terrain.FillWithTerrain(T(kTestTerrainDust));
    // The size is printed because every cut shares the same label.
    EXPECT_EQ(ChunkRead(terrain, c.payload), c.code) << c.what << " " << c.payload.size();
    // A successful read replaces the dust, so the checks that nothing changed don't apply.
    if (c.code == XXX_OK) continue;
    EXPECT_EQ(terrain.GetVertex(0, 1)->Ground.aEntries[0].pTerrain, T(kTestTerrainDust)) << c.what;
    EXPECT_EQ(terrain.m_dwState, TERRAIN_STATE_READY);
  }
  // The spread lock survives a read.
  terrain.GetVertex(1, 1)->bSpreadLock = 1;
  ASSERT_EQ(ChunkRead(terrain, whole), XXX_OK);
  EXPECT_EQ(terrain.GetVertex(1, 1)->bSpreadLock, 1);
}

// Stored weights are truncated, so the first write may lose precision; a second write after
// reading must not lose any more.
TEST_F(TerrainChunkTest, WrittenReadAndWrittenAgainGivesTheSamePayload) {
  CMap map(6, 5, nullptr);
  CTerrain& terrain = *map.m_pTerrain;
  terrain.FillWithTerrain(T(kTestTerrainGrass));
  SetGround(terrain, 1, 1, {{kTestTerrainMud, 0.6f}, {kTestTerrainGrass, 0.4f}});
  SetGround(terrain, 2, 3, {{kTestTerrainDust, 0.3f}, {kTestTerrainSand, 0.3f}, {kTestTerrainGrass, 0.4f}});
  // Covers a vertex with an empty ground list and only an upper entry.
  SetGround(terrain, 4, 4, {});
  terrain.GetVertex(4, 4)->Upper.Add(T(kTestTerrainRock), 1.0f);
  const std::vector<BYTE> first = terrain.WritePayload();
  CMap other(6, 5, nullptr);
  ASSERT_EQ(ChunkRead(*other.m_pTerrain, first), XXX_OK);
  EXPECT_EQ(other.m_pTerrain->WritePayload(), first);
  // Weights come back to within one step of 1/255.
  for (LONG y = 0; y <= 5; ++y)
    for (LONG x = 0; x <= 6; ++x) {
      const TerrainLayerList& a = other.m_pTerrain->GetVertex(x, y)->Ground;
      // WritePayload normalised this list in place, so both sides are compared as normalised
      // weights.
      const TerrainLayerList& b = terrain.GetVertex(x, y)->Ground;
      ASSERT_EQ(a.dwCount, b.dwCount);
      for (DWORD i = 0; i < a.dwCount; ++i) {
        EXPECT_EQ(a.aEntries[i].pTerrain, b.aEntries[i].pTerrain);
        EXPECT_NEAR(a.aEntries[i].fWeight, b.aEntries[i].fWeight, 1.0f / 255.0f);
      }
    }
}

TEST_F(TerrainChunkTest, MapBlockCarriesTheChunkOrBuildsFromItsCells) {
  SMapChainOwner owner;
  CMap map(8, 8, &owner);
  map.m_pTerrain->FillWithTerrain(T(kTestTerrainMud));
  // Returns a complete stream with archive header, map chunk and end byte, the form the read
  // helper below expects.
  auto write = [](CMap& m) {
    CMemoryStream stream;
    stream.OpenWrite(0, 65536);
    CChunkArchive ar(&stream);
    ar.WriteHeader();
    WriteMapChunk(ar, m);
    stream.WriteByte(CHUNK_TYPE_END);
    ar.SetStream(nullptr);
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  };
  auto read = [&](const std::vector<BYTE>& bytes, std::unique_ptr<CMap>* out) {
    CMemoryStream stream;
    stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    CChunkArchive ar(&stream);
    DWORD size = 0;
    CMap* m = nullptr;
    // Starts as a failure so that a bad header or a different first chunk is reported instead of
    // passing unnoticed.
    DWORD result = XXX_E_BADFORMAT;
    if (!ar.ReadHeader() && ar.ReadChunkHeader(&size) == kMapChunk) result = TryReadMapChunk(ar, &owner, &m);
    ar.SetStream(nullptr);
    // Hands the map to the caller's pointer and deletes the one it held; a read that produced no
    // map leaves it null.
    out->reset(m);
    return result;
  };
  std::unique_ptr<CMap> back;
  ASSERT_EQ(read(write(map), &back), XXX_OK);
  EXPECT_EQ(back->m_pTerrain->GetVertex(3, 3)->Ground.aEntries[0].pTerrain, T(kTestTerrainMud));
  EXPECT_EQ(back->m_pTerrain->m_dwState, TERRAIN_STATE_READY);

  // A terrain chunk cut short fails the whole map block.
  const std::vector<BYTE> payload = map.m_pTerrain->WritePayload();
  std::vector<BYTE> bytes = write(map);
  const std::vector<BYTE> pattern = {0x50, 0x07, 0x01, 0x09};  // 0x9010750 little-endian
  auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  // Header: type byte (with the width of the size), id, size; the payload
  // follows.
  const int sizeWidth = ((*(at - 1) >> 4) & 3) + 1;
  const std::size_t payloadAt = static_cast<std::size_t>(at - bytes.begin()) + 4 + sizeWidth;
  // Confirms the computed offset by the palette count before any byte is overwritten.
  ASSERT_EQ(bytes[payloadAt], payload[0]);
  // One palette id makes the palette five bytes long, so offset 5 is the first record.
  bytes[payloadAt + 5] = 1;  // the first record now names one index and needs it
  // Chunk sizes stay as they were, so the failure must come from the records. Code 3 needs three
  // index bytes after it, so the remaining bytes run out long before all 81 vertices have a
  // record.
  std::fill(bytes.begin() + static_cast<long>(payloadAt) + 6, bytes.begin() + static_cast<long>(payloadAt + payload.size()), 3);
  EXPECT_EQ(read(bytes, &back), XXX_E_BADFORMAT);
}

namespace {

// Game data that lacks the fixed terrains: only grass (ground) and rock
// (upper), installed while the object lives.
class CChunkPartialTable {
 public:
  // Installs the table and keeps the previous one for the destructor. A map under test has to be
  // created after this object and destroyed before it.
  CChunkPartialTable() {
    table.SetNumTerrains(2);
    table.GetTerrain(0)->dwId = kTestTerrainGrass;
    table.GetTerrain(0)->ucLayer = 1;
    table.GetTerrain(1)->dwId = kTestTerrainRock;
    table.GetTerrain(1)->ucLayer = 3;
    for (int i = 0; i < 2; ++i) {
      table.GetTerrain(i)->wSqrWidth = 1;
      table.GetTerrain(i)->wSqrHeight = 1;
    }
    table.LinkTerrains();
    previous = SetTerrainTypeTable(&table);
  }
  ~CChunkPartialTable() { SetTerrainTypeTable(previous); }
  // A copy would restore the previous table a second time, possibly while the original is still in
  // use.
  CChunkPartialTable(const CChunkPartialTable&) = delete;
  CChunkPartialTable& operator=(const CChunkPartialTable&) = delete;
  const STerrain* Get(DWORD id) { return table.FindTerrain(id); }

  CTilesetTable table;
  CTilesetTable* previous = nullptr;
};

// Palette: an id no data holds, rock (upper), grass (ground). Records, x
// outer: three entries (unknown, rock, grass) with the upper list's one
// weight byte; grass alone; unknown and rock with one weight byte; an index
// past the palette and rock with one weight byte.
std::vector<BYTE> ChunkPayloadWithUnknownEntries() {
  // The first record has two upper entries and one ground entry, so only the upper list stores a
  // weight, 0x40. A reader that skipped the unknown entry's share would take that byte as the next
  // code: 64 is 30 + 4 + 10 * 3, a valid blend, and every later record would shift.
  return ChunkPayload({999999u, kTestTerrainRock, kTestTerrainGrass},
                      {3, 0, 1, 2, 0x40, 22, 30 + 0 + 10 * 1, 0xC0, 2, 7, 1, 0x80});
}

}  // namespace

// With no fixed upper terrain to stand in, the unknown entries are dropped, but their weight bytes
// must still be consumed to keep the later records aligned.
TEST(TerrainChunkUnknownTest, UnknownTerrainStillHasItsWeightByteReadWhenTheDataLacksTheFixedTerrains) {
  CChunkPartialTable table;
  CMap map(1, 1, nullptr);
  ASSERT_EQ(ChunkRead(*map.m_pTerrain, ChunkPayloadWithUnknownEntries()), XXX_OK);
  const STerrain* grass = table.Get(kTestTerrainGrass);
  const STerrain* rock = table.Get(kTestTerrainRock);
  struct SWant {
    LONG x, y;
    const STerrain* ground;
    const STerrain* upper;
  };
  // In record order. Rock remains wherever it was paired with an unknown terrain, and the second
  // vertex has grass alone.
  const SWant wants[] = {{0, 0, grass, rock}, {0, 1, grass, nullptr}, {1, 0, nullptr, rock}, {1, 1, nullptr, rock}};
  for (const SWant& w : wants) {
    const TerrainVertex* v = map.m_pTerrain->GetVertex(w.x, w.y);
    ASSERT_EQ(v->Ground.dwCount, w.ground != nullptr ? 1u : 0u) << w.x << "," << w.y;
    ASSERT_EQ(v->Upper.dwCount, w.upper != nullptr ? 1u : 0u) << w.x << "," << w.y;
    if (w.ground != nullptr) EXPECT_EQ(v->Ground.aEntries[0].pTerrain, w.ground);
    if (w.upper != nullptr) {
      EXPECT_EQ(v->Upper.aEntries[0].pTerrain, w.upper);
      // Rock was stored with only part of the weight; once its partner is dropped it must be
      // normalised to the whole.
      EXPECT_FLOAT_EQ(v->Upper.aEntries[0].fWeight, 1.0f);
    }
  }
}

TEST(TerrainChunkUnknownTest, WithoutAnyGameDataTheRecordsStillReadToTheirEnd) {
  CTilesetTable* previous = SetTerrainTypeTable(nullptr);
  CMap map(1, 1, nullptr);
  // Ground blends as a writer stores them: two entries and their one weight
  // byte, one entry, two entries by index, three entries and two bytes.
  // Every id is unknown here, so all of them count as upper-list entries.
  const std::vector<BYTE> payload = ChunkPayload({kTestTerrainGrass, kTestTerrainMud, kTestTerrainDust},
                                                 {30 + 0 + 10 * 1, 0x40, 22, 2, 1, 2, 0xC0, 3, 0, 1, 2, 0x10, 0x20});
  EXPECT_EQ(ChunkRead(*map.m_pTerrain, payload), XXX_OK);
  for (LONG x = 0; x <= 1; ++x)
    for (LONG y = 0; y <= 1; ++y) {
      // No entry can be resolved to a terrain, so both lists end up empty although the read
      // succeeds.
      EXPECT_EQ(map.m_pTerrain->GetVertex(x, y)->Ground.dwCount, 0u);
      EXPECT_EQ(map.m_pTerrain->GetVertex(x, y)->Upper.dwCount, 0u);
    }
  // One byte short is still a format error.
  EXPECT_EQ(ChunkRead(*map.m_pTerrain, std::vector<BYTE>(payload.begin(), payload.end() - 1)), XXX_E_BADFORMAT);
  // The checks above are EXPECT, not ASSERT, so a failing one still reaches this restore and later
  // tests keep their table.
  SetTerrainTypeTable(previous);
}

// Reads the same payload as the partial-table test, but here the fixed upper terrain exists, so
// the unknown entry is kept under that terrain with its stored weight.
TEST_F(TerrainChunkTest, UnknownTerrainKeepsItsWeightAsTheUpperFixedTerrain) {
  CMap map(1, 1, nullptr);
  ASSERT_EQ(ChunkRead(*map.m_pTerrain, ChunkPayloadWithUnknownEntries()), XXX_OK);
  const TerrainLayerList& upper = map.m_pTerrain->GetVertex(0, 0)->Upper;
  ASSERT_EQ(upper.dwCount, 2u);
  EXPECT_EQ(upper.aEntries[0].pTerrain, T(kTerrainIdUpper));
  // 0x40 is 64 for the first entry, which leaves 255 - 64 = 191 for rock.
  EXPECT_FLOAT_EQ(upper.aEntries[0].fWeight, 64.0f / 255.0f);
  EXPECT_EQ(upper.aEntries[1].pTerrain, T(kTestTerrainRock));
  EXPECT_FLOAT_EQ(upper.aEntries[1].fWeight, 191.0f / 255.0f);
  // In the last record index 7 lies past the palette and takes the first place, so rock is the
  // second entry.
  EXPECT_EQ(map.m_pTerrain->GetVertex(1, 1)->Upper.aEntries[1].pTerrain, T(kTestTerrainRock));
}
