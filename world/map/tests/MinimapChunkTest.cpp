#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"
#include "world/map/MapChunkIo.h"
#include "world/map/W3Minimap.h"
#include "world/map/tests/MinimapTestSupport.h"

namespace {

using minimap_test::CFakeTextureSource;
using minimap_test::PaintCells;

constexpr DWORD kLayerSide = kMinimapSide;
constexpr DWORD kLayerLeaf = kLayerSide * kLayerSide * 2;

std::vector<BYTE> LayerArchiveBytes(const std::function<void(CChunkArchive&)>& write) {
  CMemoryStream stream;
  stream.OpenWrite(0, 65536);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  write(ar);
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A map block of 16 x 16 cells with a create record and the given items.
std::vector<BYTE> LayersMapWith(const std::function<void(CChunkArchive&)>& items) {
  return LayerArchiveBytes([&](CChunkArchive& ar) {
    ar.BeginBlock(kMapChunk);
    BYTE create[48] = {16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 16};
    ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
    items(ar);
    ar.EndBlock();
  });
}

DWORD ReadLayersMap(const std::vector<BYTE>& bytes, std::unique_ptr<CMap>* out, SMapChainOwner* owner) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive ar(&stream);
  CMap* map = nullptr;
  DWORD code = XXX_E_BADFORMAT;
  DWORD size = 0;
  if (!ar.ReadHeader() && ar.ReadChunkHeader(&size) == kMapChunk) code = TryReadMapChunk(ar, owner, &map);
  ar.SetStream(nullptr);
  out->reset(map);
  return code;
}

// Leaves 10 and 20 (u16 sizes), 30 (the ground) and 40 (the shading).
void StoredLayersBlock(CChunkArchive& ar, WORD width, WORD height, const std::vector<BYTE>& ground,
                 const std::vector<BYTE>& shading) {
  ar.BeginBlock(kMapChunkMinimapLayers);
  ar.WriteChunk(10, &width, 2);
  ar.WriteChunk(20, &height, 2);
  ar.WriteChunk(30, ground.data(), static_cast<DWORD>(ground.size()));
  ar.WriteChunk(40, shading.data(), static_cast<DWORD>(shading.size()));
  ar.EndBlock();
}

// Ground: A1R5G5B5 0xFC00 (alpha bit, red 31) except pixel 0, 0x001F (no
// alpha bit, blue 31); shading: R5G6B5 0x07E0 (green 63).
std::vector<BYTE> StoredGroundBytes(DWORD size) {
  std::vector<BYTE> out(size);
  for (DWORD i = 0; i + 1 < size; i += 2) {
    out[i] = 0x00;
    out[i + 1] = 0xFC;
  }
  if (size >= 2) {
    out[0] = 0x1F;
    out[1] = 0x00;
  }
  return out;
}
std::vector<BYTE> StoredShadingBytes(DWORD size) {
  std::vector<BYTE> out(size);
  for (DWORD i = 0; i + 1 < size; i += 2) {
    out[i] = 0xE0;
    out[i + 1] = 0x07;
  }
  return out;
}

// The reader hands the layers of the minimap's size to the map's minimap;
// a picture of another size or whose leaf is short of its rows is left
// out, and the minimap renders that one instead.
TEST(MinimapChunk, ReaderLoadsStoredLayersOfTheMinimapsSize) {
  struct Case {
    WORD width, height;
    DWORD groundSize, shadingSize;
    bool groundTaken, shadingTaken;
  } cases[] = {
      {192, 192, kLayerLeaf, kLayerLeaf, true, true},       {192, 192, kLayerLeaf - 1, kLayerLeaf, false, true},
      {192, 192, kLayerLeaf, kLayerLeaf - 2, true, false},  {191, 192, 191 * 192 * 2, 191 * 192 * 2, false, false},
      {193, 192, 193 * 192 * 2, 193 * 192 * 2, false, false},
      {192, 191, 192 * 191 * 2, 192 * 191 * 2, false, false},
      {192, 192, kLayerLeaf + 2, kLayerLeaf + 2, true, true},  // longer leaves: the rows are there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.groundSize << " " << c.shadingSize);
    SMapChainOwner owner;
    std::unique_ptr<CMap> map;
    ASSERT_EQ(ReadLayersMap(LayersMapWith([&](CChunkArchive& ar) {
                        StoredLayersBlock(ar, c.width, c.height, StoredGroundBytes(c.groundSize), StoredShadingBytes(c.shadingSize));
                      }),
                      &map, &owner),
              XXX_OK);
    W3Minimap& minimap = map->GetMinimap();
    EXPECT_EQ(minimap.IsScanActive(), !c.groundTaken);
    EXPECT_EQ(minimap.IsShadingDirty(), !c.shadingTaken);
    if (c.groundTaken) {
      EXPECT_EQ(minimap.GetDisplayImage(), minimap.GetLevelImage(3));
      EXPECT_EQ(minimap.GetLevelImage(3)[0], 0x000000F8u);
      EXPECT_EQ(minimap.GetLevelImage(3)[kLayerSide * kLayerSide - 1], 0x80F80000u);
    }
    if (c.shadingTaken) {
      EXPECT_EQ(minimap.GetShadingLayer()[100], 0xFF00FC00u);
    }
  }
}

// With the scenario's skip byte set the stored layers are not read.
TEST(MinimapChunk, SkipByteLeavesTheMinimapToRender) {
  SMapChainOwner owner;
  owner.bSkipStoredMinimapLayers = 1;
  std::unique_ptr<CMap> map;
  ASSERT_EQ(ReadLayersMap(LayersMapWith([&](CChunkArchive& ar) {
                      StoredLayersBlock(ar, 192, 192, StoredGroundBytes(kLayerLeaf), StoredShadingBytes(kLayerLeaf));
                    }),
                    &map, &owner),
            XXX_OK);
  EXPECT_TRUE(map->GetMinimap().IsScanActive());
  EXPECT_TRUE(map->GetMinimap().IsShadingDirty());
}

// The writer draws both layers with a temporary minimap of the whole map:
// the ground (render flags 1) in A1R5G5B5, the shading (0x1000) in R5G6B5;
// read back, the map's minimap shows them without a scan.
TEST(MinimapChunk, WriterDrawsTheLayers) {
  SMapChainOwner owner;
  CMap map(16, 16, &owner);
  CFakeTextureSource source;
  PaintCells(map, source.AddPlain(0xFF808040u));
  std::vector<BYTE> bytes = LayerArchiveBytes([&](CChunkArchive& ar) { WriteMapChunk(ar, map); });
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadLayersMap(bytes, &back, &owner), XXX_OK);
  W3Minimap& minimap = back->GetMinimap();
  EXPECT_FALSE(minimap.IsScanActive());
  EXPECT_FALSE(minimap.IsShadingDirty());
  // 0xFF7E7E3E in A1R5G5B5: 1 01111 01111 00111 -> read back 0x80787838.
  EXPECT_EQ(minimap.GetLevelImage(3)[500], 0x80787838u);
  // Flat shading 0x0080FF80 in R5G6B5 -> 0xFF80FC80.
  EXPECT_EQ(minimap.GetShadingLayer()[500], 0xFF80FC80u);
}

// Where the ground cannot be drawn (no texture can be locked) the layers
// the map was read with are written again.
TEST(MinimapChunk, WriterKeepsReadLayersWhenTheGroundCannotBeDrawn) {
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  ASSERT_EQ(ReadLayersMap(LayersMapWith([&](CChunkArchive& ar) {
                      StoredLayersBlock(ar, 192, 192, StoredGroundBytes(kLayerLeaf), StoredShadingBytes(kLayerLeaf));
                    }),
                    &map, &owner),
            XXX_OK);
  CFakeTextureSource source;
  PaintCells(*map, source.AddPlain(0xFF808040u));
  source.m_bFail = true;
  std::vector<BYTE> bytes = LayerArchiveBytes([&](CChunkArchive& ar) { WriteMapChunk(ar, *map); });
  std::unique_ptr<CMap> back;
  ASSERT_EQ(ReadLayersMap(bytes, &back, &owner), XXX_OK);
  EXPECT_EQ(back->GetMinimap().GetLevelImage(3)[0], 0x000000F8u);
  EXPECT_EQ(back->GetMinimap().GetShadingLayer()[0], 0xFF00FC00u);
}

}  // namespace
