/*
 * Checks the map block by writing maps into memory, reading the bytes back and comparing, and by
 * feeding the reader blocks made by hand. WriteMap and HandMadeMap both return a complete archive,
 * LeafSizes shows which leaves it holds, and ReadMap turns it into a map and a result code. The
 * tests share one chain owner, whose read totals ReadMap clears. Tilesets and stack kinds are
 * resolved through a game data object installed globally, so a test that needs them installs it
 * before reading and has it removed before the object dies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapGameData.h"
#include "world/map/MapGameDataTables.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/tests/FakeMapGameData.h"
#include "world/terrain/tests/TerrainTestTable.h"

namespace {

SMapChainOwner g_Owner;

// Builds a whole archive around one map: the header, the map block and the end byte. The bytes are
// copied out of the stream because its buffer belongs to a local that is gone on return.
std::vector<BYTE> WriteMap(CMap& map) {
  CMemoryStream stream;
  stream.OpenWrite(0, 65536);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  WriteMapChunk(ar, map);
  stream.WriteByte(CHUNK_TYPE_END);
  // The archive lets go of the stream while both are still alive; the helpers below keep the same
  // order.
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Reads the first item of the archive as a map block. Each read into the
// shared owner starts a scenario of its own: the owner's totals of maps read
// would otherwise reach the scenario's limits over the tests of one process.
DWORD ReadMap(const std::vector<BYTE>& bytes, std::unique_ptr<CMap>* out, SMapChainOwner* owner = &g_Owner) {
  // The reset depends on the address of g_Owner, so an owner passed in by the caller keeps adding
  // up its totals from read to read.
  if (owner == &g_Owner) g_Owner.readTotals = SMapReadTotals();
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  CMap* map = nullptr;
  DWORD code = XXX_OK;
  try {
    if (ar.ReadHeader()) return XXX_E_BADFORMAT;
    DWORD size = 0;
    if (ar.ReadChunkHeader(&size) != kMapChunk) return XXX_E_BADFORMAT;
    code = TryReadMapChunk(ar, owner, &map);
  } catch (CXxxException& e) {
    // Reading can fail by a returned code or by an exception. Both end up in code, so that a test
    // compares one value whichever way the damage was found.
    code = e.GetCode();
  }
  ar.SetStream(nullptr);
  // The caller's pointer takes ownership, and a map it held from an earlier read is destroyed
  // here. A null map empties it, which is how the tests see that a refused block left nothing
  // behind.
  out->reset(map);
  return code;
}

// The sizes of the map block's leaves by id (blocks report 0).
std::multimap<DWORD, DWORD> LeafSizes(const std::vector<BYTE>& bytes) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  ar.ReadHeader();
  DWORD size = 0;
  ar.ReadChunkHeader(&size);
  std::multimap<DWORD, DWORD> sizes;
  // Id 0 ends the walk, so nothing stored after it would be seen.
  while (DWORD id = ar.ReadChunkHeader(&size)) {
    sizes.emplace(id, size);
    ar.SkipChunk();
  }
  ar.SetStream(nullptr);
  return sizes;
}

// Installed as the map reader's game data for its lifetime.
class TestGameData : public CFakeMapGameData {
 public:
  // Only one such object may live at a time: the destructor installs null, not whatever was
  // installed before. Maps read meanwhile point at its records, so it is declared ahead of them
  // and outlives them.
  TestGameData() { SetMapGameData(this); }
  ~TestGameData() override { SetMapGameData(nullptr); }
};

// Gives the first count vertices whole values from 1 to 7. None is 0, so exactly count vertices
// are non-zero, and whole values come through the rounding to thousandths. The count must not
// exceed the map's vertices.
void FillHeights(CMap& map, DWORD count) {
  for (DWORD i = 0; i < count; ++i) map.m_pVertices[i].fHeight = 1.0f + static_cast<float>(i % 7);
}

// A 64 x 64 map has 65 * 65 = 4225 vertices, so the dense form takes 4225 * 4 = 16900 bytes, while
// the sparse form takes 8 bytes for each non-zero vertex. With 2112 of them that is 16896, still
// smaller; 2113 would need 16904, so the writer changes to dense.
TEST(MapChunk, SparseAndDenseHeights) {
  struct Case {
    DWORD nonZero;
    DWORD leafSize;
  } cases[] = {{100, 800}, {2112, 16896}, {2113, 16900}};
  for (const Case& c : cases) {
    CMap map(64, 64, &g_Owner);
    FillHeights(map, c.nonZero);
    const std::vector<BYTE> bytes = WriteMap(map);
    auto sizes = LeafSizes(bytes);
    // This must stop the test on failure, because the next line dereferences the iterator that
    // find returns.
    ASSERT_EQ(sizes.count(kMapChunkHeights), 1u);
    EXPECT_EQ(sizes.find(kMapChunkHeights)->second, c.leafSize);
    std::unique_ptr<CMap> back;
    ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
      ASSERT_FLOAT_EQ(back->m_pVertices[i].fHeight, map.m_pVertices[i].fHeight) << i;
  }
}

// A map block made by hand: the create record of a w x h file map, then
// what items writes.
std::vector<BYTE> HandMadeMap(LONG w, LONG h, const std::function<void(CChunkArchive&)>& items) {
  CMemoryStream stream;
  stream.OpenWrite(0, 65536);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  ar.BeginBlock(kMapChunk);
  // The width is at byte 0, the height at 4 and the name at 16. The bytes left at zero also end
  // the name, since "Hand" fills only four of those after byte 16.
  BYTE create[48] = {};
  std::memcpy(create, &w, 4);
  std::memcpy(create + 4, &h, 4);
  create[12] = 16;
  std::memcpy(create + 16, "Hand", 4);
  ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
  // The block is still open here, so whatever items writes lands beside the create record and
  // after it.
  items(ar);
  ar.EndBlock();
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Appends the low width bytes of v, lowest first, whatever the byte order of the machine: 300 is
// 0x012C and gives 2C 01 for a width of 2.
void PutLE(std::vector<BYTE>& out, DWORD v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void PutFloat(std::vector<BYTE>& out, float v) {
  DWORD bits;
  // The bits are copied, not converted: 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F,
  // where a cast would store the number 1.
  std::memcpy(&bits, &v, 4);
  PutLE(out, bits, 4);
}

// The heights leaf is sparse only below the dense size of the file's map: a
// 7 x 7 file map has 64 vertices, exactly half of which fill a sparse leaf
// of the dense size, so a leaf of 256 bytes is dense.
TEST(MapChunk, HeightsLeafOfTheDenseSizeIsDense) {
  // Here 31 stands for a sparse leaf of 31 * 8 = 248 bytes and 32 for a dense one of 64 * 4 = 256
  // bytes, the size that 32 sparse records would have as well.
  for (DWORD records : {31u, 32u}) {
    std::vector<BYTE> leaf;
    if (records == 32) {
      for (DWORD i = 0; i < 64; ++i) PutFloat(leaf, static_cast<float>(i + 1));
    } else {
      for (DWORD i = 0; i < records; ++i) {
        // A sparse record is x, y and the height. Record 10 names vertex (2, 1) and gives it 11,
        // the value the dense leaf has at index 10, so one formula checks both forms.
        PutLE(leaf, i % 8, 2);
        PutLE(leaf, i / 8, 2);
        PutFloat(leaf, static_cast<float>(i + 1));
      }
    }
    ASSERT_EQ(leaf.size(), records * 8);
    std::unique_ptr<CMap> back;
    ASSERT_EQ(ReadMap(HandMadeMap(7, 7, [&](CChunkArchive& ar) {
                        ar.WriteChunk(kMapChunkHeights, leaf.data(), static_cast<DWORD>(leaf.size()));
                      }),
                      &back),
              XXX_OK);
    // The loaded map is rounded up from 7 to 8 cells and so has 9 vertices in a row, while the
    // file's rows have 8.
    ASSERT_EQ(back->m_iWidth, 8);
    for (LONG y = 0; y <= 8; ++y)
      for (LONG x = 0; x <= 8; ++x) {
        // The index counts in the file's rows of 8 vertices. With 31 records, (6, 3) is index 30
        // and holds 31, while (7, 3) is index 31 and stays 0. Column 8 and row 8 lie outside the
        // file and must be 0 in either form.
        const DWORD i = static_cast<DWORD>(x + 8 * y);
        const bool set = x < 8 && y < 8 && i < (records == 32 ? 64u : records);
        EXPECT_FLOAT_EQ(back->GetVertex(x, y)->fHeight, set ? static_cast<float>(i + 1) : 0.0f)
            << records << " " << x << "," << y;
      }
  }
}

// The writer's rule at its limit: 8n below 4 times the count is sparse.
TEST(MapChunk, CellValuesSparseBelowHalfDenseFromHalf) {
  struct Case {
    DWORD nonZero;
    DWORD id;
    DWORD size;
  } cases[] = {{127, kMapChunkCellValuesSparse, 1016}, {128, kMapChunkCellValuesDense, 1024}};
  for (const Case& c : cases) {
    CMap map(16, 16, &g_Owner);
    // Every second cell is used, up to index 254 for 128 values, so that a sparse record has to
    // carry its position and cannot just be counted off.
    for (DWORD i = 0; i < c.nonZero; ++i) map.m_pCells[i * 2].fValue = 0.5f + static_cast<float>(i);
    const std::vector<BYTE> bytes = WriteMap(map);
    auto sizes = LeafSizes(bytes);
    // The sum of the two ids less the expected one is the other id: the writer must store one
    // form, not both.
    EXPECT_EQ(sizes.count(kMapChunkCellValuesSparse + kMapChunkCellValuesDense - c.id), 0u) << c.nonZero;
    ASSERT_EQ(sizes.count(c.id), 1u) << c.nonZero;
    EXPECT_EQ(sizes.find(c.id)->second, c.size);
    std::unique_ptr<CMap> back;
    ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
    // Cell values are compared exactly, since unlike heights they are not rounded on the way.
    for (DWORD i = 0; i < map.m_dwCellCount; ++i) ASSERT_EQ(back->m_pCells[i].fValue, map.m_pCells[i].fValue) << i;
  }
}

// Heights that are not finite or beyond what the loaded map keeps are damage,
// in either form; the largest allowed ones survive the rounding to
// thousandths.
TEST(MapChunk, HeightsOutsideTheRangeAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    DWORD code;
  } cases[] = {{kMapMaxHeight, XXX_OK},
               {-kMapMaxHeight, XXX_OK},
               {std::nextafter(kMapMaxHeight, inf), XXX_E_BADFORMAT},
               {std::nextafter(-kMapMaxHeight, -inf), XXX_E_BADFORMAT},
               {std::numeric_limits<float>::quiet_NaN(), XXX_E_BADFORMAT},
               {inf, XXX_E_BADFORMAT},
               {-inf, XXX_E_BADFORMAT}};
  for (const Case& c : cases) {
    for (bool dense : {false, true}) {
      std::vector<BYTE> leaf;
      if (dense) {
        // An 8 x 8 map has 81 vertices in rows of 9, so index 40 is 4 + 4 * 9, vertex (4, 4). The
        // sparse form names the same vertex, and the check below serves both.
        for (int i = 0; i < 81; ++i) PutFloat(leaf, i == 40 ? c.value : 1.0f);
      } else {
        PutLE(leaf, 4, 2);
        PutLE(leaf, 4, 2);
        PutFloat(leaf, c.value);
      }
      std::unique_ptr<CMap> back;
      EXPECT_EQ(ReadMap(HandMadeMap(8, 8, [&](CChunkArchive& ar) {
                          ar.WriteChunk(kMapChunkHeights, leaf.data(), static_cast<DWORD>(leaf.size()));
                        }),
                        &back),
                c.code)
          << c.value << " dense " << dense;
      if (c.code == XXX_OK) {
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->GetVertex(4, 4)->fHeight, c.value);
      } else {
        // One bad height refuses the whole map; it is not replaced by 0 or left out.
        EXPECT_EQ(back, nullptr);
      }
    }
  }
}

// A stored stack may name only a stack stored before it; the stored
// positions of a 16 x 16 map are (1, 1), (3, 1) ... (13, 1), then (1, 3) ...
TEST(MapChunk, StackCopiesNameOnlyEarlierPositions) {
  TestGameData data;
  struct Case {
    int position;  // of the copying stack, in storing order
    DWORD source;  // the cell index it names
    DWORD code;
  } cases[] = {
      {1, 17, XXX_OK},            // (1, 1), stored first
      {1, 19, XXX_E_BADFORMAT},   // (3, 1) itself
      {1, 21, XXX_E_BADFORMAT},   // (5, 1), stored later
      {1, 18, XXX_E_BADFORMAT},   // (2, 1), no stored position
      {7, 29, XXX_OK},            // (13, 1) from (1, 3)
      {7, 51, XXX_E_BADFORMAT},   // (3, 3), later in the row being stored
      {7, 49, XXX_E_BADFORMAT},   // (1, 3) itself
      {7, 256 + 17, XXX_E_BADFORMAT},  // past the cells
  };
  for (const Case& c : cases) {
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(HandMadeMap(16, 16, [&](CChunkArchive& ar) {
                                 ar.BeginBlock(kMapChunkStacks);
                                 // Positions before the copying one get a full stack, so that
                                 // there is something to copy from. Storage order alone decides
                                 // the position; the blocks carry no coordinates.
                                 for (int k = 0; k <= c.position; ++k) {
                                   ar.BeginBlock(30);
                                   if (k < c.position) {
                                     const BYTE kinds[] = {1, 0xF4, 0x01, 0, 0};  // one kind, 500
                                     ar.WriteChunk(20, kinds, sizeof(kinds));
                                   } else {
                                     ar.WriteChunk(30, &c.source, 4);
                                   }
                                   ar.EndBlock();
                                 }
                                 ar.EndBlock();
                               }),
                               &back);
    EXPECT_EQ(code, c.code) << c.position << " " << c.source;
    if (code != XXX_OK) continue;
    // Turns a storing position into its cell, with seven stored positions in a row: position 1 is
    // (3, 1) and position 7 is (1, 3).
    const LONG x = 1 + 2 * (c.position % 7), y = 1 + 2 * (c.position / 7);
    const SCellStack& copy = back->m_pCellStacks[back->GetCellIndex(x, y)];
    ASSERT_EQ(copy.ucCount, 1) << c.position;
    // Stacks hold pointers to the installed game data's records, so a copy is right only if it
    // points at the very same record, the one found for id 500.
    EXPECT_EQ(copy.apKinds[0], &data.kinds[1]);
  }
}

// The stored minimap layers are kept only when both pictures fill the size
// their leaves 10 and 20 give.
TEST(MapChunk, MinimapLayersKeptOnlyWhole) {
  struct Case {
    WORD width, height;
    int ground, shading;  // leaf sizes, -1 for none
    bool kept;
  } cases[] = {{4, 2, 16, 16, true}, {4, 2, 15, 16, false}, {4, 2, 16, 17, false}, {4, 2, 16, -1, false},
               {4, 2, -1, 16, false}, {0, 2, 0, 0, false},  {4, 0, 0, 0, false}};
  for (const Case& c : cases) {
    std::vector<BYTE> body;
    std::unique_ptr<CMap> back;
    ASSERT_EQ(ReadMap(HandMadeMap(8, 8, [&](CChunkArchive& ar) {
                        ar.BeginBlock(kMapChunkMinimapLayers);
                        ar.WriteChunk(10, &c.width, 2);
                        ar.WriteChunk(20, &c.height, 2);
                        const std::vector<BYTE> pixels(32, 7);
                        // A size of 0 writes an empty leaf, which is not the same as -1, where the
                        // leaf is absent.
                        if (c.ground >= 0) ar.WriteChunk(30, pixels.data(), static_cast<DWORD>(c.ground));
                        if (c.shading >= 0) ar.WriteChunk(40, pixels.data(), static_cast<DWORD>(c.shading));
                        ar.EndBlock();
                      }),
                      &back),
              XXX_OK);
    // The holder of the stored chunks exists even when the layers are dropped, and the next check
    // reads through it.
    ASSERT_NE(back->m_pStoredChunks, nullptr);
    EXPECT_EQ(!back->m_pStoredChunks->minimapLayers.empty(), c.kept)
        << c.width << "x" << c.height << " " << c.ground << " " << c.shading;
  }
}

// The map's own preview picture: its leaves 10 to 40 (width, height, pitch,
// format) and the bytes of leaf 50, which must fill the rows (of 4 x 4
// blocks for a DXT picture) or the stated size.
TEST(MapChunk, PreviewPictureKeptOnlyWithItsRows) {
  struct Case {
    DWORD width, height, pitch, format, bytes;
    bool kept;
  } cases[] = {
      {8, 6, 16, 0x31545844u, 32, true},   // DXT1: 2 rows of blocks of 16 bytes
      {8, 8, 16, 0x31545844u, 32, true},   // 8 high: 2 rows of blocks as well
      {8, 6, 16, 0x31545844u, 31, false},  // a byte short
      {8, 6, 16, 0x31545844u, 96, false},  // the pixel rows' size is no DXT picture's
      {2, 3, 8, 21, 24, true},             // A8R8G8B8: 3 rows of 8 bytes
      {2, 3, 8, 21, 16, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CMap> back;
    // A picture that does not fit its rows does not refuse the map; it only stays incomplete.
    ASSERT_EQ(ReadMap(HandMadeMap(8, 8, [&](CChunkArchive& ar) {
                        ar.BeginBlock(kMapChunkMinimapPicture);
                        ar.WriteChunk(10, &c.width, 4);
                        ar.WriteChunk(20, &c.height, 4);
                        ar.WriteChunk(30, &c.pitch, 4);
                        ar.WriteChunk(40, &c.format, 4);
                        const std::vector<BYTE> pixels(c.bytes, 0x5A);
                        ar.WriteChunk(50, pixels.data(), c.bytes);
                        ar.EndBlock();
                      }),
                      &back),
              XXX_OK);
    EXPECT_EQ(back->m_MinimapPicture.IsComplete(), c.kept) << c.width << "x" << c.height << " " << c.bytes;
    if (c.kept) EXPECT_EQ(back->m_MinimapPicture.m_dwSize, c.bytes);
  }
}

// The first create record makes the map; a later one changes nothing.
TEST(MapChunk, SecondCreateRecordIsIgnored) {
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(HandMadeMap(8, 8, [](CChunkArchive& ar) {
                      // The id is written between the two create records. If the second one made a
                      // new map, 42 would be lost with the first, so this catches a replacement
                      // even where the sizes agree.
                      const DWORD id = 42;
                      ar.WriteChunk(kMapChunkMapId, &id, 4);
                      BYTE create[48] = {16, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 16};
                      std::memcpy(create + 16, "Other", 5);
                      ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
                    }),
                    &back),
            XXX_OK);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_iWidth, 8);
  EXPECT_EQ(back->m_iHeight, 8);
  EXPECT_STREQ(back->m_szName, "Hand");
  EXPECT_EQ(back->m_dwMapId, 42u);
}

// Heights of 0 are what a new map has, so no leaf is stored for them. Diagonals are stored only
// for cells that differ from the automatic choice: one such cell here, in 4 bytes.
TEST(MapChunk, FlatMapStoresNoHeights) {
  CMap map(16, 16, &g_Owner);
  map.GetCell(3, 3)->ucFlags = MAP_CELL_DIAGONAL;  // differs from the automatic choice
  const std::vector<BYTE> bytes = WriteMap(map);
  auto sizes = LeafSizes(bytes);
  EXPECT_EQ(sizes.count(kMapChunkHeights), 0u);
  EXPECT_EQ(sizes.find(kMapChunkDiagonals)->second, 4u);
  EXPECT_EQ(map.GetCell(3, 3)->ucFlags & MAP_CELL_DIAGONAL, 1);  // the writer left the map unchanged
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
  // Comparing the other cells too shows that the reader arrives at the same automatic choice as
  // the writer did.
  for (DWORD i = 0; i < back->m_dwCellCount; ++i)
    EXPECT_EQ(back->m_pCells[i].ucFlags & MAP_CELL_DIAGONAL, map.m_pCells[i].ucFlags & MAP_CELL_DIAGONAL) << i;
}

// The file has 61 vertices in a row and the loaded map 65, so rows have to be moved one by one:
// vertex (7, 33) is index 2020 in the file and 2152 in the map. The vertices added beyond column
// and row 60 stay 0.
TEST(MapChunk, SmallerFileAdaptsRows) {
  CMap file(60, 60, &g_Owner);
  FillHeights(file, file.m_dwVertexCount);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(file), &back), XXX_OK);
  ASSERT_EQ(back->m_iWidth, 64);
  ASSERT_EQ(back->m_iHeight, 64);
  EXPECT_FLOAT_EQ(back->GetVertex(60, 60)->fHeight, file.GetVertex(60, 60)->fHeight);
  EXPECT_FLOAT_EQ(back->GetVertex(7, 33)->fHeight, file.GetVertex(7, 33)->fHeight);
  EXPECT_EQ(back->GetVertex(61, 5)->fHeight, 0.0f);
  EXPECT_EQ(back->GetVertex(5, 64)->fHeight, 0.0f);
}

TEST(MapChunk, HeightsRoundToThousandths) {
  CMap map(8, 8, &g_Owner);
  map.GetVertex(2, 3)->fHeight = 1.23456f;
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  // 1.23456 is rounded to 1235 thousandths and multiplied back. The product need not be the same
  // float as the literal 1.235f, so the exact check repeats the multiplication and the next one
  // allows a tiny difference.
  EXPECT_EQ(back->GetVertex(2, 3)->fHeight, 1235.0f * 0.001f);
  EXPECT_NEAR(back->GetVertex(2, 3)->fHeight, 1.235f, 2e-7f);
}

TEST(MapChunk, PlayableRectHalvesAndDoubles) {
  CMap map(64, 64, &g_Owner);
  std::vector<BYTE> bytes = WriteMap(map);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
  EXPECT_EQ(back->m_PlayRect.x0, 4);
  EXPECT_EQ(back->m_PlayRect.x1, 124);
  EXPECT_EQ(back->m_PlayRect2.y1, 124);
  // The file keeps half of each coordinate, so odd values lose one: 5 is stored as 2 and comes
  // back as 4, and 101 is stored as 50 and comes back as 100.
  map.SetPlayableRect({5, 7, 101, 99});
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_EQ(back->m_PlayRect.x0, 4);
  EXPECT_EQ(back->m_PlayRect.y0, 6);
  EXPECT_EQ(back->m_PlayRect.x1, 100);
  EXPECT_EQ(back->m_PlayRect.y1, 98);
}

// The fields get values that differ from one another, so a value read into the wrong place shows
// up. The game data and the terrain table are declared first because the maps point into them.
TEST(MapChunk, FieldsAndGridsRoundTrip) {
  TestGameData data;
  CTerrainTestTable terrains;
  CMap map(16, 16, &g_Owner);
  map.SetName("Lowlands");
  map.SetTileset(&data.tileset);
  map.m_dwFlags = MAP_FLAG_CAMERA_HEIGHTMAP | MAP_FLAG_CAVE;
  map.m_dwMapId = 1234;
  map.m_dwStoredValueD = 99;
  map.m_dwPreviewRenderFlags = 5;
  map.m_strCameraName = "Intro";
  map.m_afCameraFactors[5] = 2.5f;
  map.GetVertex(1, 1)->fHeight = 2.0f;
  map.GetVertex(1, 1)->fHeight2 = 3.0f;
  map.GetCell(4, 5)->fValue = 0.75f;
  map.m_pCellBytes[17] = 9;
  map.m_pVertexValues[20] = 1.5f;
  map.m_pVertexColors[3] = {0x00112233u, 80, 40};
  // The bit is added to the flags already there, so the cell's other flags stay as the map set
  // them.
  map.GetCell(6, 6)->ucFlags |= 0x80;
  const BYTE pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  map.m_MinimapPicture.Set(2, 1, 8, 21, pixels, 8);
  map.m_pTerrain->FillWithTerrain(terrains.Get(kTestTerrainGrass));
  TerrainLayerList& mixed = map.m_pTerrain->GetVertex(3, 2)->Ground;
  // The vertex already holds grass from the fill. Without clearing it the list would not be just
  // mud and then grass, the order checked below.
  mixed.Clear();
  mixed.Add(terrains.Get(kTestTerrainMud), 0.75f);
  mixed.Add(terrains.Get(kTestTerrainGrass), 0.25f);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_STREQ(back->m_szName, "Lowlands");
  EXPECT_EQ(back->m_pTileset, &data.tileset);
  EXPECT_EQ(back->m_dwTilesetColor, 0xFF102030u);
  EXPECT_EQ(back->m_dwFlags, map.m_dwFlags);
  EXPECT_EQ(back->m_dwMapId, 1234u);
  EXPECT_EQ(back->m_dwStoredValueD, 99u);
  EXPECT_EQ(back->m_dwPreviewRenderFlags, 5u);
  EXPECT_STREQ(back->m_strCameraName.GetText(), "Intro");
  EXPECT_FLOAT_EQ(back->m_afCameraFactors[5], 2.5f);
  EXPECT_FLOAT_EQ(back->GetVertex(1, 1)->fHeight2, 3.0f);
  EXPECT_FLOAT_EQ(back->GetVertex(2, 2)->fHeight2, 0.0f);
  EXPECT_FLOAT_EQ(back->GetCell(4, 5)->fValue, 0.75f);
  EXPECT_EQ(back->m_pCellBytes[17], 9);
  EXPECT_FLOAT_EQ(back->m_pVertexValues[20], 1.5f);
  EXPECT_EQ(back->m_pVertexColors[3].dwColor, 0x00112233u);
  EXPECT_EQ(back->m_pVertexColors[3].ucBlend, 40);
  EXPECT_EQ(back->GetCell(6, 6)->ucFlags & 0x80, 0x80);
  EXPECT_TRUE(back->m_MinimapPicture.IsComplete());
  EXPECT_EQ(back->m_MinimapPicture.m_pPixels[7], 8);
  const TerrainLayerList& mixedBack = back->m_pTerrain->GetVertex(3, 2)->Ground;
  ASSERT_EQ(mixedBack.dwCount, 2u);
  EXPECT_EQ(mixedBack.aEntries[0].pTerrain, terrains.Get(kTestTerrainMud));
  // A weight is stored in one byte: 0.75 * 255 = 191.25 is cut to 191, and reading divides by 255
  // again.
  EXPECT_FLOAT_EQ(mixedBack.aEntries[0].fWeight, 191.0f / 255.0f);
  EXPECT_EQ(back->m_pTerrain->m_dwState, TERRAIN_STATE_READY);
  // A second write of the read map gives the same bytes.
  // Heights are rounded once on reading; from then on the form is stable.
  const std::vector<BYTE> again = WriteMap(*back);
  std::unique_ptr<CMap> third;
  ASSERT_EQ(ReadMap(again, &third), XXX_OK);
  EXPECT_TRUE(WriteMap(*third) == again);
}

TEST(MapChunk, UnknownTilesetFallsBackToDefault) {
  TestGameData data;
  CMap map(8, 8, &g_Owner);
  // Only the id 555 reaches the file, not the record's address. The installed game data has no
  // such id, so the reader takes its fallback.
  STilesetRecord other{555, 0};
  map.SetTileset(&other);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_EQ(back->m_pTileset, &data.fallback);
}

TEST(MapChunk, CellStacksShareEqualOnes) {
  TestGameData data;
  CMap map(16, 16, &g_Owner);
  // Appends the kinds at the stack's current count, so it is meant for a stack that is still
  // empty. Later reads look for the records by address.
  auto fill = [&](LONG x, LONG y, std::vector<int> kinds, BYTE flags) {
    SCellStack& s = map.m_pCellStacks[map.GetCellIndex(x, y)];
    for (int k : kinds) s.apKinds[s.ucCount++] = &data.kinds[k];
    s.ucFlags = flags;
  };
  fill(1, 1, {1, 2}, MAP_STACK_MARK);
  fill(3, 1, {1, 2}, MAP_STACK_MARK);
  // Same kinds as the two before but other flags, so this stack is not equal to them and must keep
  // its own flags.
  fill(5, 1, {1, 2}, 0);
  fill(1, 3, {0}, 0);
  const std::vector<BYTE> bytes = WriteMap(map);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
  // The stack was set at (3, 1) and is looked up at (4, 2): a stored position also supplies the
  // neighbouring even cell. The same holds for (1, 3) and (2, 4) below.
  const SCellStack& second = back->m_pCellStacks[back->GetCellIndex(4, 2)];
  ASSERT_EQ(second.ucCount, 2);
  EXPECT_EQ(second.apKinds[1], &data.kinds[2]);
  EXPECT_EQ(second.ucFlags, MAP_STACK_MARK | MAP_STACK_LOADED);
  EXPECT_EQ(back->m_pCellStacks[back->GetCellIndex(5, 1)].ucFlags, MAP_STACK_LOADED);
  EXPECT_EQ(back->m_pCellStacks[back->GetCellIndex(2, 4)].apKinds[0], &data.kinds[0]);
  // The writer's leaf 30 names the first equal stack: stored bytes hold its index (17).
  const BYTE leaf30[] = {0x00, 30, 4, 17, 0, 0, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(leaf30), std::end(leaf30)), bytes.end());
}

// HandMadeMap cannot be used here, as it starts with a create record. A block that lacks one is
// not an error: the code is XXX_OK and the map is null, so a caller has to check the pointer as
// well.
TEST(MapChunk, BlockWithoutCreateRecordGivesNoMap) {
  CMemoryStream stream;
  stream.OpenWrite(0, 256);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  ar.BeginBlock(kMapChunk);
  DWORD id = 5;
  ar.WriteChunk(kMapChunkMapId, &id, 4);
  ar.EndBlock();
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  std::vector<BYTE> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  std::unique_ptr<CMap> back;
  EXPECT_EQ(ReadMap(bytes, &back), XXX_OK);
  EXPECT_EQ(back, nullptr);
}

TEST(MapChunk, BadCreateSizesAreRefused) {
  // Zero, a negative width, one past the limit and the largest value. The last would overflow if
  // the reader rounded it up or added 1 for the vertices before checking it.
  for (LONG w : {0, -64, kMapMaxCells + 1, 0x7FFFFFFF}) {
    CMap map(8, 8, &g_Owner);
    std::vector<BYTE> bytes = WriteMap(map);
    // The create record's width follows the block header, the leaf header (3 bytes).
    const BYTE create[] = {0x00 | (3 << 2), 0x00, 0x01, 0x01, 0x09};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(create), std::end(create));
    ASSERT_NE(at, bytes.end());
    // Only the width is patched, in a file the writer made, so nothing else can be the reason for
    // the refusal.
    std::memcpy(&*(at + 6), &w, 4);
    std::unique_ptr<CMap> back;
    EXPECT_EQ(ReadMap(bytes, &back), XXX_E_BADFORMAT) << w;
    EXPECT_EQ(back, nullptr);
  }
}

// The map is given heights, flags, a stack with an equal one beside it and a fog key, so that cuts
// and changed bytes fall into many kinds of leaves and blocks.
TEST(MapChunk, TruncationsAndCorruptionsFailCleanly) {
  TestGameData data;
  CMap map(8, 8, &g_Owner);
  FillHeights(map, 40);
  map.m_dwFlags = MAP_FLAG_CAMERA_HEIGHTMAP;
  map.m_pCellStacks[map.GetCellIndex(1, 1)].apKinds[0] = &data.kinds[1];
  map.m_pCellStacks[map.GetCellIndex(1, 1)].ucCount = 1;
  map.m_pCellStacks[map.GetCellIndex(3, 1)] = map.m_pCellStacks[map.GetCellIndex(1, 1)];
  map.m_Tracks.m_Fog.Append()->dwColor = 5;
  const std::vector<BYTE> bytes = WriteMap(map);
  int loaded = 0;
  // Every length below 1200 is tried, then steps of 4999 keep the run short. The full length is
  // never reached, so no cut may load, which the counter confirms after the loop.
  for (std::size_t n = 0; n < bytes.size(); n += (n < 1200 ? 1 : 4999)) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(cut, &back);
    if (code == XXX_OK) ++loaded;
    EXPECT_TRUE(code == XXX_OK || XxxFailed(code)) << n;
  }
  EXPECT_EQ(loaded, 0);
  // The fixed seed makes the rounds the same on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 60; ++round) {
    std::vector<BYTE> bad = bytes;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<BYTE>(random());
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(bad, &back);
    // Up to four bytes change, and they may hit plain values, so a round may well load. What must
    // hold is that the code is a known one and that a failure leaves no map.
    EXPECT_TRUE(code == XXX_OK || XxxFailed(code));
    if (code != XXX_OK) {
      EXPECT_EQ(back, nullptr);
    }
  }
}

// The programs' look-up over a tileset table: tilesets by id with their
// cliff colour, the first as the default, the stacks' kinds by level id
// (1 the ramp); a record keeps its address from call to call.
TEST(MapGameDataTables, TilesetsAndKindsAreFoundByTheirIds) {
  CTilesetTable table;
  table.SetNumTilesets(2);
  table.GetTileset(0)->dwId = 5;
  table.GetTileset(0)->dwCliffMinimapColor = 0x00112233;
  table.GetTileset(1)->dwId = 9;
  table.GetTileset(1)->dwCliffMinimapColor = 0x00445566;
  table.SetNumLevels(1);
  table.GetLevel(0)->dwId = 40;
  CMapGameDataTables data(&table);
  const STilesetRecord* nine = data.FindTileset(9);
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->dwUniqueId, 9u);
  EXPECT_EQ(nine->dwColor, 0x00445566u);
  // The address must stay the same because maps keep the pointer they were given.
  EXPECT_EQ(data.FindTileset(9), nine);
  EXPECT_EQ(data.FindTileset(7), nullptr);
  ASSERT_NE(data.GetDefaultTileset(), nullptr);
  EXPECT_EQ(data.GetDefaultTileset()->dwUniqueId, 5u);
  for (const DWORD id : {1u, 40u}) {
    const STerrainKind* kind = data.FindTerrainKind(id);
    ASSERT_NE(kind, nullptr) << id;
    EXPECT_EQ(kind->dwUniqueId, id);
    EXPECT_EQ(data.FindTerrainKind(id), kind);
  }
  EXPECT_EQ(data.FindTerrainKind(41), nullptr);
  CTilesetTable empty;
  EXPECT_EQ(CMapGameDataTables(&empty).GetDefaultTileset(), nullptr);
}

// A map read back keeps the tileset it was written with (an unknown id
// gives the default tileset); without a look-up installed it has none, and
// a map saved again would name tileset 0.
TEST(MapGameDataTables, AMapReadBackKeepsItsTileset) {
  CTilesetTable table;
  table.SetNumTilesets(2);
  table.GetTileset(0)->dwId = 5;
  table.GetTileset(1)->dwId = 9;
  table.GetTileset(1)->dwCliffMinimapColor = 0x00445566;
  CMapGameDataTables data(&table);
  CTilesetTable other;
  other.SetNumTilesets(1);
  other.GetTileset(0)->dwId = 7;
  CMapGameDataTables written(&other);
  // Id 9 is known to the table used for reading. Id 7 exists only in the other table, so its map
  // must come back with the first tileset of the reading table, id 5.
  for (const auto& [source, expected] : {std::pair{&data, 9u}, std::pair{&written, 5u}}) {
    CMap map(8, 8, &g_Owner);
    map.m_pTileset = source == &data ? data.FindTileset(9) : written.FindTileset(7);
    const std::vector<BYTE> bytes = WriteMap(map);
    SetMapGameData(&data);
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(bytes, &back);
    // Removed before the first assertion: a failed ASSERT returns at once and would leave a
    // pointer to a local object installed for the tests after this one.
    SetMapGameData(nullptr);
    ASSERT_EQ(code, XXX_OK);
    ASSERT_NE(back->m_pTileset, nullptr) << expected;
    EXPECT_EQ(back->m_pTileset->dwUniqueId, expected);
    // The table's cliff colour 0x00445566 arrives in the map with its top byte set to 0xFF.
    if (expected == 9u) EXPECT_EQ(back->m_dwTilesetColor, 0xFF445566u);
  }
  CMap map(8, 8, &g_Owner);
  map.m_pTileset = data.FindTileset(9);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_EQ(back->m_pTileset, nullptr);
}

}  // namespace
