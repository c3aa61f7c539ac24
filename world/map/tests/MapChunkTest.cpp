#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/ResultCodes.h"
#include "core/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapGameData.h"
#include "world/map/tests/FakeMapGameData.h"

namespace {

SMapChainOwner g_Owner;

std::vector<BYTE> WriteMap(CMap& map) {
  CMemoryStream stream;
  stream.OpenWrite(0, 65536);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  WriteMapChunk(ar, map);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Reads the first item of the archive as a map block.
DWORD ReadMap(const std::vector<BYTE>& bytes, std::unique_ptr<CMap>* out, SMapChainOwner* owner = &g_Owner) {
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
    code = e.GetCode();
  }
  ar.SetStream(nullptr);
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
  TestGameData() { SetMapGameData(this); }
  ~TestGameData() override { SetMapGameData(nullptr); }
};

void FillHeights(CMap& map, DWORD count) {
  for (DWORD i = 0; i < count; ++i) map.m_pVertices[i].fHeight = 1.0f + static_cast<float>(i % 7);
}

TEST(MapChunk, SparseAndDenseHeights) {
  struct Case {
    DWORD nonZero;
    DWORD leafSize;
  } cases[] = {{100, 800}, {2113, 16900}};
  for (const Case& c : cases) {
    CMap map(64, 64, &g_Owner);
    FillHeights(map, c.nonZero);
    const std::vector<BYTE> bytes = WriteMap(map);
    auto sizes = LeafSizes(bytes);
    ASSERT_EQ(sizes.count(kMapChunkHeights), 1u);
    EXPECT_EQ(sizes.find(kMapChunkHeights)->second, c.leafSize);
    std::unique_ptr<CMap> back;
    ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
      ASSERT_FLOAT_EQ(back->m_pVertices[i].fHeight, map.m_pVertices[i].fHeight) << i;
  }
}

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
  for (DWORD i = 0; i < back->m_dwCellCount; ++i)
    EXPECT_EQ(back->m_pCells[i].ucFlags & MAP_CELL_DIAGONAL, map.m_pCells[i].ucFlags & MAP_CELL_DIAGONAL) << i;
}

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
  map.SetPlayableRect({5, 7, 101, 99});
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_EQ(back->m_PlayRect.x0, 4);
  EXPECT_EQ(back->m_PlayRect.y0, 6);
  EXPECT_EQ(back->m_PlayRect.x1, 100);
  EXPECT_EQ(back->m_PlayRect.y1, 98);
}

TEST(MapChunk, FieldsAndGridsRoundTrip) {
  TestGameData data;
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
  map.GetCell(6, 6)->ucFlags |= 0x80;
  const BYTE pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  map.m_MinimapPicture.Set(2, 1, 8, 21, pixels, 8);
  map.m_pStoredChunks->terrain = {9, 8, 7};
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
  EXPECT_EQ(back->m_pStoredChunks->terrain, (std::vector<BYTE>{9, 8, 7}));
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
  STilesetRecord other{555, 0};
  map.SetTileset(&other);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(WriteMap(map), &back), XXX_OK);
  EXPECT_EQ(back->m_pTileset, &data.fallback);
}

TEST(MapChunk, CellStacksShareEqualOnes) {
  TestGameData data;
  CMap map(16, 16, &g_Owner);
  auto fill = [&](LONG x, LONG y, std::vector<int> kinds, BYTE flags) {
    SCellStack& s = map.m_pCellStacks[map.GetCellIndex(x, y)];
    for (int k : kinds) s.apKinds[s.ucCount++] = &data.kinds[k];
    s.ucFlags = flags;
  };
  fill(1, 1, {1, 2}, MAP_STACK_MARK);
  fill(3, 1, {1, 2}, MAP_STACK_MARK);
  fill(5, 1, {1, 2}, 0);
  fill(1, 3, {0}, 0);
  const std::vector<BYTE> bytes = WriteMap(map);
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadMap(bytes, &back), XXX_OK);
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
  for (LONG w : {0, -64, kMapMaxCells + 1, 0x7FFFFFFF}) {
    CMap map(8, 8, &g_Owner);
    std::vector<BYTE> bytes = WriteMap(map);
    // The create record's width follows the block header, the leaf header (3 bytes).
    const BYTE create[] = {0x00 | (3 << 2), 0x00, 0x01, 0x01, 0x09};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(create), std::end(create));
    ASSERT_NE(at, bytes.end());
    std::memcpy(&*(at + 6), &w, 4);
    std::unique_ptr<CMap> back;
    EXPECT_EQ(ReadMap(bytes, &back), XXX_E_BADFORMAT) << w;
    EXPECT_EQ(back, nullptr);
  }
}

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
  for (std::size_t n = 0; n < bytes.size(); n += (n < 1200 ? 1 : 4999)) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(cut, &back);
    if (code == XXX_OK) ++loaded;
    EXPECT_TRUE(code == XXX_OK || XxxFailed(code)) << n;
  }
  EXPECT_EQ(loaded, 0);
  std::mt19937 random(1234);
  for (int round = 0; round < 60; ++round) {
    std::vector<BYTE> bad = bytes;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<BYTE>(random());
    std::unique_ptr<CMap> back;
    const DWORD code = ReadMap(bad, &back);
    EXPECT_TRUE(code == XXX_OK || XxxFailed(code));
    if (code != XXX_OK) {
      EXPECT_EQ(back, nullptr);
    }
  }
}

}  // namespace
