/*
 * Writes small meshes into object files, loads and realizes them, and reads the resulting vertex
 * and index buffers back to compare single words at known byte offsets. The usual path runs from a
 * mesh through Realized to a part, whose bytes come back through MeshTestPartBytes and
 * MeshTestWordAt. Order matters: a colour set must be accepted before colours are filled, and an
 * animation frame must be set before morphed vertices are. Several tests sit on exact size limits,
 * where one more corner changes the outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3BufferPool.h"
#include "engine/objects/W3MeshPart.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

// Gives a float's bit pattern, so that floats and packed colours can share one table of expected
// words. Comparisons made this way are exact, with no tolerance.
DWORD MeshTestBits(float f) {
  DWORD bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The bytes of a vertex buffer from byte offset on, read back from the
// recording backend.
std::vector<BYTE> MeshTestBufferBytes(IDirect3DVertexBuffer9* buffer, UINT offset, UINT bytes) {
  void* data = nullptr;
  // Offset and size 0 lock the whole buffer, so the offset is added by hand in the copy below. The
  // range asked for must lie inside the buffer.
  EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  std::vector<BYTE> out(bytes);
  std::memcpy(out.data(), static_cast<const BYTE*>(data) + offset, bytes);
  buffer->Unlock();
  return out;
}

// The vertices of a part as drawn: a static range from its offset, a
// dynamic one from the last fill's base vertex.
std::vector<BYTE> MeshTestPartBytes(const CW3MeshPart& part, UINT stride) {
  CW3VertexRange* range = part.m_pVertexRange;
  // The dynamic base counts vertices and needs the stride to become bytes, while a static range's
  // offset is in bytes already. A dynamic part must have been filled before this is called.
  const UINT offset = part.m_bDynamic != 0 ? static_cast<UINT>(part.m_iDynamicBaseVertex) * stride : range->GetOffset();
  // The buffer holds one vertex per corner, not per position, so the corner count gives the size.
  return MeshTestBufferBytes(range->GetBuffer()->GetBuffer(), offset,
                             static_cast<UINT>(part.m_pMesh->m_Corners.size()) * stride);
}

// The ranges of the device's vertex buffer pool.
int MeshTestPoolRanges(CW3Device* device) {
  // Counts over all blocks, so that a failed realization can be shown to have returned everything
  // it took.
  int count = 0;
  for (CW3BufferPoolBlock* block = device->GetBufferPool()->GetFirstBlock(); block != nullptr; block = block->GetNext()) {
    for (CW3VertexRange* range = block->GetFirstRange(); range != nullptr; range = range->GetNext()) ++count;
  }
  return count;
}

// Reads through memcpy, so the offset need not be aligned; four bytes must remain after it.
DWORD MeshTestWordAt(const std::vector<BYTE>& bytes, std::size_t at) {
  DWORD v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Three corners over three positions, two normals and two texture
// coordinates, one triangle.
CW3Mesh MeshTestTriangle() {
  CW3Mesh mesh;
  mesh.m_Positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  mesh.m_Normals = {{0, 0, 1}, {0, 1, 0}};
  mesh.m_TexCoords = {{0.25f, 0.5f}, {0.75f, 1.0f}};
  // Each corner names a position, a normal and a texture coordinate. Corner 2 is position (7, 8,
  // 9) with normal (0, 0, 1) and texture coordinate (0.75, 1), so mixed-up indices would show in
  // the bytes.
  mesh.m_Corners = {{0, 0, 0}, {1, 1, 1}, {2, 0, 1}};
  mesh.m_Triangles = {{{0, 1, 2}, 0}};
  return mesh;
}

class W3MeshPartTest : public W3ObjectFixture {
 protected:
  // An object read from the GOBJ file of the model and animations, realized.
  std::unique_ptr<CW3Object> Realized(const char* name, const CW3ModelData& model, const CW3AnimSet& anims = {}) {
    // Goes through the file format rather than handing over the model directly, so what a test
    // sets must survive being written and read. The checks do not stop the test, and the object is
    // returned even after a failure.
    m_Main.Put(name, ObjectFileOf(model, anims));
    DWORD result = 0;
    auto object = NewObject(name, &result);
    EXPECT_EQ(result, XXX_OK);
    EXPECT_EQ(object->Realize(), XXX_OK);
    return object;
  }
};

TEST_F(W3MeshPartTest, VertexLayoutsFieldByField) {
  CW3ModelData plainModel;
  plainModel.m_Meshes = {MeshTestTriangle()};

  CW3ModelData gridModel = plainModel;
  CW3Mesh& grid = gridModel.m_Meshes[0];
  // Cell numbers count along rows of width + 1 points: with width 2, the pair (2, 1) becomes 1 * 3
  // + 2 = 5 and (1, 0) becomes 1.
  grid.m_CellPairs = {{0, 0}, {1, 0}, {2, 1}};
  grid.m_iCellWidth = 2;  // height 0: the file's cells are kept

  CW3ModelData skinnedModel = plainModel;
  CW3Mesh& skinned = skinnedModel.m_Meshes[0];
  SW3Bone bone;
  bone.iTrack = 0;
  // Elements 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix.
  bone.afInverseBind[0] = bone.afInverseBind[5] = bone.afInverseBind[10] = bone.afInverseBind[15] = 1.0f;
  skinned.m_Bones = {bone};
  // The three lists cover no influence, two, and five, which is one more than a vertex has room
  // for. In each entry the second value is the weight and the third the index that ends up in the
  // vertex.
  skinned.m_SkinInfluences = {{}, {{0, 0.25f, 3}, {0, 0.75f, 7}}, {{0, 0.1f, 1}, {0, 0.2f, 2}, {0, 0.3f, 3}, {0, 0.4f, 4}, {0, 0.5f, 5}}};
  CW3AnimSet skinnedAnims;
  skinnedAnims.m_Animations = {NodeStepAnimation(2, 1.0f)};

  auto plain = Realized("plain.gobj", plainModel);
  auto gridObject = Realized("grid.gobj", gridModel);
  auto skinnedObject = Realized("skinned.gobj", skinnedModel, skinnedAnims);
  // All layouts begin with 32 bytes: position at 0, normal at 12, texture coordinate at 24. The
  // grid vertex adds its cell at 32. The skinned one adds four indices from 32 and four weights
  // from 48, all stored as floats.
  const std::vector<BYTE> plainBytes = MeshTestPartBytes(*plain->GetPart(0), 32);
  const std::vector<BYTE> gridBytes = MeshTestPartBytes(*gridObject->GetPart(0), 36);
  const std::vector<BYTE> skinnedBytes = MeshTestPartBytes(*skinnedObject->GetPart(0), 64);
  EXPECT_EQ(plain->GetPart(0)->m_pVertexRange->GetStride(), 32u);
  EXPECT_EQ(gridObject->GetPart(0)->m_pVertexRange->GetStride(), 36u);
  EXPECT_EQ(skinnedObject->GetPart(0)->m_pVertexRange->GetStride(), 64u);

  // The coloured layout, of the plain mesh and of the grid mesh.
  const DWORD colours1[3] = {0xFF000001u, 0xFF000002u, 0xFF000003u};
  const DWORD colours2[3] = {0x01000000u, 0x02000000u, 0x03000000u};
  const SW3VertexColourEntry entry{0, 0, colours1, colours2};
  const SW3VertexColourSet set{&entry, 1};
  // The set has to be in place before the fill, and the bytes are read straight afterwards from
  // the base vertex of that fill. The base counts vertices of 44 bytes: the common 32, two colours
  // at 32 and 36, and the cell at 40.
  auto colouredBytes = [&](CW3Object& object) {
    EXPECT_TRUE(object.SetVertexColours(&set));
    EXPECT_TRUE(object.FillVertexColours(0, *object.GetPart(0)->m_pMesh, 1.0f));
    return MeshTestBufferBytes(object.GetVertexColorRange()->GetBuffer()->GetBuffer(),
                               static_cast<UINT>(object.GetColouredBaseVertex()) * 44, 3 * 44);
  };
  const std::vector<BYTE> colouredPlain = colouredBytes(*plain);
  const std::vector<BYTE> colouredGrid = colouredBytes(*gridObject);

  struct SCase {
    const char* layout;
    const std::vector<BYTE>* bytes;
    UINT stride;
    UINT corner;
    UINT offset;
    DWORD expected;
  };
  // Unused skinning slots must hold zero rather than old buffer contents, the fifth influence is
  // dropped, and a coloured vertex from a mesh without cells gets 9.0 in the cell's place.
  const SCase cases[] = {
      {"plain position", &plainBytes, 32, 1, 0, MeshTestBits(4.0f)},
      {"plain position z", &plainBytes, 32, 1, 8, MeshTestBits(6.0f)},
      {"plain normal", &plainBytes, 32, 1, 16, MeshTestBits(1.0f)},
      {"plain texture u", &plainBytes, 32, 2, 24, MeshTestBits(0.75f)},
      {"plain texture v", &plainBytes, 32, 0, 28, MeshTestBits(0.5f)},
      {"grid position", &gridBytes, 36, 2, 4, MeshTestBits(8.0f)},
      {"grid texture v", &gridBytes, 36, 1, 28, MeshTestBits(1.0f)},
      {"grid cell (2, 1) of width 2", &gridBytes, 36, 2, 32, MeshTestBits(5.0f)},
      {"grid cell (1, 0)", &gridBytes, 36, 1, 32, MeshTestBits(1.0f)},
      {"skinned normal", &skinnedBytes, 64, 0, 20, MeshTestBits(1.0f)},
      {"skinned texture u", &skinnedBytes, 64, 1, 24, MeshTestBits(0.75f)},
      {"skinned index 0", &skinnedBytes, 64, 1, 32, MeshTestBits(3.0f)},
      {"skinned index 1", &skinnedBytes, 64, 1, 36, MeshTestBits(7.0f)},
      {"skinned index 2 unused", &skinnedBytes, 64, 1, 40, 0},
      {"skinned weight 1", &skinnedBytes, 64, 1, 52, MeshTestBits(0.75f)},
      {"skinned weight 3 unused", &skinnedBytes, 64, 1, 60, 0},
      {"skinned fourth of five influences", &skinnedBytes, 64, 2, 44, MeshTestBits(4.0f)},
      {"skinned fourth weight", &skinnedBytes, 64, 2, 60, MeshTestBits(0.4f)},
      {"skinned no influence", &skinnedBytes, 64, 0, 48, 0},
      {"coloured position", &colouredPlain, 44, 2, 0, MeshTestBits(7.0f)},
      {"coloured texture u", &colouredPlain, 44, 1, 24, MeshTestBits(0.75f)},
      {"coloured colour 1", &colouredPlain, 44, 1, 32, 0xFF000002u},
      {"coloured colour 2", &colouredPlain, 44, 2, 36, 0x03000000u},
      {"coloured without cells", &colouredPlain, 44, 0, 40, MeshTestBits(9.0f)},
      {"coloured grid cell", &colouredGrid, 44, 2, 40, MeshTestBits(5.0f)},
  };
  for (const SCase& c : cases) {
    // For example, index 1 of skinned corner 1 lies at 1 * 64 + 36 = byte 100.
    EXPECT_EQ(MeshTestWordAt(*c.bytes, c.corner * c.stride + c.offset), c.expected) << c.layout;
  }
}

TEST_F(W3MeshPartTest, MeshWithoutTextureCoordinatesLeavesThoseBytesAlone) {
  CW3Mesh mesh = MeshTestTriangle();
  mesh.m_TexCoords.clear();
  const DWORD colour = 0xFF102030u;
  for (const UINT stride : {32u, 44u}) {
    // The fill value marks bytes that no writer touched; each of the two vertex writers works on
    // this scratch vertex directly, without a buffer.
    std::vector<BYTE> vertex(stride, 0xCD);
    if (stride == 32) {
      W3WriteMeshVertex(mesh, 1, mesh.m_Positions[1], mesh.m_Normals[1], vertex.data());
    } else {
      W3WriteColouredVertex(mesh, 1, colour, colour, vertex.data());
    }
    EXPECT_EQ(MeshTestWordAt(vertex, 20), MeshTestBits(0.0f)) << stride;  // the normal's z is written
    EXPECT_EQ(MeshTestWordAt(vertex, 24), 0xCDCDCDCDu) << stride;
    EXPECT_EQ(MeshTestWordAt(vertex, 28), 0xCDCDCDCDu) << stride;
    if (stride == 44) {
      // Skipping the texture coordinate must not shift what comes after it.
      EXPECT_EQ(MeshTestWordAt(vertex, 32), colour);
    }
  }
}

TEST_F(W3MeshPartTest, MeshWithoutTextureCoordinatesKeepsTheBuffersBytesThere) {
  // A holder keeps the pool's block; the mesh without texture coordinates
  // takes the place another mesh's vertices had, and its texture-coordinate
  // bytes are still that mesh's.
  CW3ModelData textured;
  textured.m_Meshes = {MeshTestTriangle()};
  CW3ModelData bare = textured;
  bare.m_Meshes[0].m_TexCoords.clear();
  auto holder = Realized("holder.gobj", textured);
  auto before = Realized("before.gobj", textured);
  const UINT offset = before->GetPart(0)->m_pVertexRange->GetOffset();
  // The range has to be given back before the next object is realized, or that object would get a
  // different place.
  before.reset();
  auto object = Realized("bare.gobj", bare);
  // The checks below mean something only if the place really was reused, so the test stops here
  // otherwise.
  ASSERT_EQ(object->GetPart(0)->m_pVertexRange->GetOffset(), offset);
  const std::vector<BYTE> bytes = MeshTestPartBytes(*object->GetPart(0), 32);
  EXPECT_EQ(MeshTestWordAt(bytes, 32 + 4), MeshTestBits(5.0f));     // written: corner 1's position
  EXPECT_EQ(MeshTestWordAt(bytes, 32 + 24), MeshTestBits(0.75f));   // left: the earlier mesh's u
  EXPECT_EQ(MeshTestWordAt(bytes, 64 + 28), MeshTestBits(1.0f));    // and v of corner 2
}

TEST_F(W3MeshPartTest, ColouredFillUpToTheBufferSize) {
  // 11,915 corners of 44 bytes stay below 0x80000 bytes; 11,916 reach it.
  for (const auto& [corners, filled] : {std::pair{11915u, true}, std::pair{11916u, false}}) {
    SCOPED_TRACE(corners);
    CW3ModelData model;
    model.m_Meshes.resize(1);
    model.m_Meshes[0].m_Positions = {{1, 2, 3}};
    model.m_Meshes[0].m_Normals = {{0, 1, 0}};
    // The added corners all point at index 0, so a single position and a single normal serve for
    // every one of them.
    model.m_Meshes[0].m_Corners.resize(corners);
    auto object = Realized("many.gobj", model);
    std::vector<DWORD> colours(corners, 0xFF808080u);
    const SW3VertexColourEntry entry{0, 0, colours.data(), colours.data()};
    const SW3VertexColourSet set{&entry, 1};
    // The set is accepted for both sizes; the limit shows only in the fill.
    EXPECT_TRUE(object->SetVertexColours(&set));
    EXPECT_EQ(object->FillVertexColours(0, *object->GetPart(0)->m_pMesh, 1.0f), filled);
  }
}

TEST_F(W3MeshPartTest, VertexColourSetsTakeEffectOnlyOnUnskinnedParts) {
  CW3ModelData model;
  model.m_Meshes = {MeshTestTriangle(), MeshTestTriangle()};
  SW3Bone bone;
  bone.iTrack = 0;
  // Having a bone is what makes the second mesh skinned.
  model.m_Meshes[1].m_Bones = {bone};
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(1, 1.0f)};
  auto object = Realized("two.gobj", model, anims);
  const DWORD colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const SW3VertexColourEntry onSkinned{1, 0, colours, colours};
  const SW3VertexColourEntry onPlain{0, 0, colours, colours};
  // The model has two meshes, so an entry for mesh 5 matches nothing.
  const SW3VertexColourEntry onMissing{5, 0, colours, colours};
  struct SCase {
    std::vector<SW3VertexColourEntry> entries;
    bool active;
  };
  // One entry on an unskinned part is enough to activate the whole set, whatever else is in it.
  const SCase cases[] = {{{onSkinned}, false}, {{onPlain}, true}, {{onMissing}, false}, {{onPlain, onSkinned}, true}};
  for (const SCase& c : cases) {
    const SW3VertexColourSet set{c.entries.data(), static_cast<LONG>(c.entries.size())};
    EXPECT_EQ(object->SetVertexColours(&set), c.active);
    EXPECT_EQ(object->IsVertexColourSetActive(), c.active);
  }
  const SW3VertexColourSet both{cases[3].entries.data(), 2};
  ASSERT_TRUE(object->SetVertexColours(&both));
  // An active set does not help the skinned part: its own fill is still refused.
  EXPECT_FALSE(object->FillVertexColours(1, *object->GetPart(1)->m_pMesh, 1.0f));
  EXPECT_TRUE(object->FillVertexColours(0, *object->GetPart(0)->m_pMesh, 1.0f));
  // A null set switches the colours off, after which the fill that worked just before fails.
  EXPECT_FALSE(object->SetVertexColours(nullptr));
  EXPECT_FALSE(object->FillVertexColours(0, *object->GetPart(0)->m_pMesh, 1.0f));
}

TEST_F(W3MeshPartTest, ColoursTimesBrightnessTruncatePerChannelAndKeepAlpha) {
  struct SCase {
    DWORD colour;
    float brightness;
    DWORD expected;
  };
  // Each of red, green and blue is scaled by itself, and the top byte is copied. In the last row
  // 0xFF doubled stays 0xFF; carrying over would have changed the alpha 0x40.
  const SCase cases[] = {
      {0x80FF7F03u, 0.5f, 0x807F3F01u},  // 127.5, 63.5 and 1.5 truncate
      {0x12345678u, 1.0f, 0x12345678u},
      {0xFF808080u, 0.0f, 0xFF000000u},
      {0x40FF4001u, 2.0f, 0x40FF8002u},  // saturates instead of carrying
  };
  for (const SCase& c : cases) EXPECT_EQ(W3ScaleColour(c.colour, c.brightness), c.expected) << std::hex << c.colour;

  CW3ModelData model;
  model.m_Meshes = {MeshTestTriangle()};
  auto object = Realized("tinted.gobj", model);
  const DWORD colours1[3] = {0x80FF7F03u, 0x80FF7F03u, 0x80FF7F03u};
  // The second colour is scaled as well: 2, 4 and 6 at one half give 1, 2 and 3.
  const DWORD colours2[3] = {0x00020406u, 0x00020406u, 0x00020406u};
  const SW3VertexColourEntry entry{0, 0, colours1, colours2};
  const SW3VertexColourSet set{&entry, 1};
  ASSERT_TRUE(object->SetVertexColours(&set));
  ASSERT_TRUE(object->FillVertexColours(0, *object->GetPart(0)->m_pMesh, 0.5f));
  const std::vector<BYTE> bytes = MeshTestBufferBytes(object->GetVertexColorRange()->GetBuffer()->GetBuffer(),
                                                      static_cast<UINT>(object->GetColouredBaseVertex()) * 44, 3 * 44);
  // Corner 1 starts at byte 44, with its colours 32 and 36 bytes further on.
  EXPECT_EQ(MeshTestWordAt(bytes, 44 + 32), 0x807F3F01u);
  EXPECT_EQ(MeshTestWordAt(bytes, 44 + 36), 0x00010203u);
}

TEST_F(W3MeshPartTest, IndicesKeepTheLowSixteenBitsOfTheirCorners) {
  CW3ModelData model;
  CW3Mesh mesh;
  mesh.m_Positions = {{0, 0, 0}};
  mesh.m_Corners.resize(65540);
  // The first triangle straddles the 16-bit limit: 65535 is kept, 65536 becomes 0 and 65539
  // becomes 3. The second shows that small indices are unchanged.
  mesh.m_Triangles = {{{65535, 65536, 65539}, 0}, {{1, 2, 3}, 0}};
  model.m_Meshes = {mesh};
  auto object = Realized("big.gobj", model);
  IDirect3DIndexBuffer9* indices = object->GetPart(0)->m_pIndexBuffer;
  ASSERT_NE(indices, nullptr);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  std::vector<WORD> words(6);
  std::memcpy(words.data(), data, 12);
  indices->Unlock();
  EXPECT_EQ(words, (std::vector<WORD>{65535, 0, 3, 1, 2, 3}));
  // Two triangles of three 2-byte indices make 12 bytes; 8 is the write-only usage, 101 the 16-bit
  // index format and 0 the default pool.
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateIndexBuffer"),
              ::testing::Contains("IDirect3DDevice9::CreateIndexBuffer(12, 8, 101, 0) -> 0x00000000"));
}

TEST_F(W3MeshPartTest, LowestPaletteIndex) {
  struct SCase {
    bool skinned;
    std::vector<std::vector<SW3SkinInfluence>> influences;
    LONG expected;
  };
  // The lowest index is taken over all influences of the mesh. Above 1024 it is reported as -1,
  // and 1024 itself still counts. 9999 is the result when nothing was looked at: no influences, or
  // a mesh without bones, whose influences are ignored.
  const SCase cases[] = {
      {true, {{{0, 1.0f, 1025}}, {{0, 1.0f, 2000}}, {}}, -1},
      {true, {{{0, 1.0f, 1024}}, {{0, 1.0f, 2000}}, {}}, 1024},
      {true, {{{0, 0.5f, 9}, {0, 0.5f, 3}}, {{0, 1.0f, 5}}, {}}, 3},
      {true, {{}, {}, {}}, 9999},
      {false, {{{0, 1.0f, 2}}, {}, {}}, 9999},
  };
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(1, 1.0f)};
  for (const SCase& c : cases) {
    CW3ModelData model;
    model.m_Meshes = {MeshTestTriangle()};
    model.m_Meshes[0].m_SkinInfluences = c.influences;
    // The bone list alone decides whether the mesh is skinned, and with it whether the part gets a
    // bone palette.
    if (c.skinned) model.m_Meshes[0].m_Bones.resize(1);
    auto object = Realized("palette.gobj", model, anims);
    EXPECT_EQ(object->GetPart(0)->m_iLowestPalette, c.expected) << c.expected;
    EXPECT_EQ(object->GetPart(0)->m_pBonePalette != nullptr, c.skinned);
  }
}

TEST_F(W3MeshPartTest, PartFlagsFollowTheRangesMaterials) {
  // Material 0 draws a texture with alpha (alpha-blended), material 1 none.
  m_Main.Put("glass.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
  CW3Material glass;
  glass.m_iLayerCount = 1;
  glass.m_Layers[0].strTexture = "glass.gtex";
  CW3Material solid;
  auto range = [](LONG material) {
    SW3DrawRange r;
    r.iPrimitiveType = 4;
    r.iPrimitiveCount = 1;
    r.iMaterial = material;
    r.iVertexCount = 3;
    return r;
  };
  struct SCase {
    std::vector<LONG> materials;
    DWORD flags;
  };
  // Bit 0x01 means at least one range is blended, bit 0x02 that no range is unblended. A range
  // without a material (-1) counts as unblended, so {0, -1} gives 0x01. A mesh without ranges
  // meets the second condition trivially and gives 0x02.
  const SCase cases[] = {
      {{0}, 0x03}, {{0, 0}, 0x03}, {{0, 1}, 0x01}, {{1}, 0x00}, {{0, -1}, 0x01}, {{-1}, 0x00}, {{}, 0x02},
  };
  for (const SCase& c : cases) {
    CW3ModelData model;
    model.m_Materials = {glass, solid};
    model.m_Meshes = {MeshTestTriangle()};
    for (LONG m : c.materials) model.m_Meshes[0].m_DrawRanges.push_back(range(m));
    auto object = Realized("flags.gobj", model);
    // Makes sure material 0 really came out as blended, since the expected flags depend on it.
    EXPECT_TRUE(object->GetModel().m_Materials[0].m_dwFlags & W3_MATERIAL_ALPHA_BLENDED);
    EXPECT_EQ(object->GetPart(0)->m_dwFlags, c.flags) << ::testing::PrintToString(c.materials);
  }
}

TEST_F(W3MeshPartTest, VariantMasksReachTheShaderMaskOfEveryNamedMaterial) {
  auto rangeOf = [](LONG material) {
    SW3DrawRange r;
    r.iPrimitiveType = 4;
    r.iPrimitiveCount = 1;
    r.iMaterial = material;
    r.iVertexCount = 3;
    return r;
  };
  CW3ModelData model;
  model.m_Materials.resize(5);
  CW3Mesh plain = MeshTestTriangle();
  // The range with material -1 must be passed over when masks are handed to materials; it has no
  // slot to write to.
  plain.m_DrawRanges = {rangeOf(0), rangeOf(-1)};
  CW3Mesh skinned = MeshTestTriangle();
  skinned.m_Bones.resize(1);
  skinned.m_DrawRanges = {rangeOf(1)};
  CW3Mesh grid = MeshTestTriangle();
  grid.m_CellPairs.resize(3);
  grid.m_DrawRanges = {rangeOf(2), rangeOf(3)};
  CW3Mesh heightAlpha = MeshTestTriangle();
  heightAlpha.m_dwFlags = 0x08;
  heightAlpha.m_DrawRanges = {rangeOf(3)};
  model.m_Meshes = {plain, skinned, grid, heightAlpha};
  CW3AnimSet anims;
  anims.m_Animations = {NodeStepAnimation(1, 1.0f)};
  auto object = Realized("masks.gobj", model, anims);
  // Against the plain 0x29A, the grid adds 0x20 and the height-alpha flag adds 0x40, while a
  // skinned mesh trades 0x10 for 0x01.
  EXPECT_EQ(object->GetPart(0)->m_dwVariantMask, 0x29Au);
  EXPECT_EQ(object->GetPart(1)->m_dwVariantMask, 0x28Bu);
  EXPECT_EQ(object->GetPart(2)->m_dwVariantMask, 0x2BAu);
  EXPECT_EQ(object->GetPart(3)->m_dwVariantMask, 0x2DAu);
  // Material 3 is named by the grid and the height-alpha mesh; material 4
  // by none.
  EXPECT_EQ(object->GetShaderMasks(), (std::vector<DWORD>{0x29A, 0x28B, 0x2BA, 0x2FA, 0}));
}

TEST_F(W3MeshPartTest, MorphMovesPositionsByTheWeightAndNormalisesUnskinnedNormals) {
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned);
    CW3ModelData model;
    CW3Mesh mesh = MeshTestTriangle();
    mesh.m_iMorphWeightTrack = 0;
    SW3MorphTarget target;
    // Position offsets run parallel to the three positions and normal offsets to the two normals,
    // not to the corners.
    target.PositionOffsets = {{2, 0, 0}, {0, 4, 0}, {0, 0, 6}};
    target.NormalOffsets = {{0, 0, 1}, {0, 3, 0}};
    mesh.m_MorphTargets = {target};
    if (skinned) mesh.m_Bones.resize(1);
    model.m_Meshes = {mesh};
    CW3AnimSet anims;
    SW3Animation animation = NodeStepAnimation(2, 1.0f);
    // The weight track has one value per key, so key 1 gives the weight 0.5 used below.
    animation.MorphWeights = {{{0.0f, 0.5f}}};
    anims.m_Animations = {animation};
    auto object = Realized("morph.gobj", model, anims);
    CW3MeshPart& part = *object->GetPart(0);
    EXPECT_EQ(part.m_bDynamic, 1);
    EXPECT_EQ(part.m_pVertexRange->GetSize(), 0x80000u);
    // 0x208 is dynamic plus write-only usage.
    EXPECT_EQ(part.m_pVertexRange->GetBuffer()->GetUsage(), 0x208u);
    // The fill takes its weight from the current frame, so the frame has to be set first.
    ASSERT_EQ(object->SetAnimFrame(0, 1, 0), XXX_OK);
    ASSERT_TRUE(object->FillMorphedVertices(part));
    const UINT stride = skinned ? 64 : 32;
    const std::vector<BYTE> bytes = MeshTestPartBytes(part, stride);
    // Corner 1: position (4, 5, 6) + 0.5 (0, 4, 0); normal (0, 1, 0) + 0.5 (0, 3, 0).
    EXPECT_EQ(MeshTestWordAt(bytes, stride + 4), MeshTestBits(7.0f));
    // The sum is 1 + 0.5 * 3 = 2.5. Unskinned parts bring the normal back to length 1, while
    // skinned ones store it as it is.
    EXPECT_EQ(MeshTestWordAt(bytes, stride + 16), MeshTestBits(skinned ? 2.5f : 1.0f));
    // Corner 2: position (7, 8, 9) + 0.5 (0, 0, 6).
    EXPECT_EQ(MeshTestWordAt(bytes, 2 * stride + 8), MeshTestBits(12.0f));
    // Corner 0: normal (0, 0, 1) + 0.5 (0, 0, 1).
    EXPECT_EQ(MeshTestWordAt(bytes, 20), MeshTestBits(skinned ? 1.5f : 1.0f));
  }
}

TEST_F(W3MeshPartTest, PaletteEntryIsTheTransposedProductOfInverseBindAndNode) {
  CW3ModelData model;
  CW3Mesh mesh = MeshTestTriangle();
  SW3Bone bone;
  bone.iTrack = 0;
  D3DXMATRIX inverseBind;
  D3DXMatrixScaling(&inverseBind, 2.0f, 3.0f, 4.0f);
  // Scaling with a translation makes the product depend on its order, so swapped factors cannot
  // pass unnoticed.
  inverseBind._42 = -1.0f;
  std::memcpy(bone.afInverseBind, inverseBind.m, sizeof(bone.afInverseBind));
  mesh.m_Bones = {bone, bone};
  mesh.m_Bones[1].iTrack = 1;
  model.m_Meshes = {mesh};
  CW3AnimSet anims;
  SW3Animation animation = NodeStepAnimation(3, 1.0f);
  // A copy, because adding to the track list can move its elements.
  SW3NodeTrack still = animation.NodeTracks[0];
  still.strName = "still";
  // The second node stands at z 5 in every key, so the two palette entries must differ.
  for (SW3NodeKey& key : still.Keys) key.vTranslation = D3DXVECTOR3(0.0f, 0.0f, 5.0f);
  animation.NodeTracks.push_back(still);
  anims.m_Animations = {animation};
  auto object = Realized("skin.gobj", model, anims);
  // Taken before the frame is set, so the checks below also show that the palette is updated in
  // place. Key -1 means that no frame has filled it yet.
  const CW3BonePalette& palette = *object->GetPart(0)->m_pBonePalette;
  EXPECT_EQ(palette.iKey, -1);
  ASSERT_EQ(object->SetAnimFrame(0, 2, 0), XXX_OK);
  EXPECT_EQ(palette.iKey, 2);
  ASSERT_EQ(palette.Matrices.size(), 2u);
  // Where the two nodes stand in key 2: the stepping one at x 3, the other at z 5.
  const D3DXVECTOR3 nodeAt[2] = {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}};
  for (int i = 0; i < 2; ++i) {
    D3DXMATRIX node;
    D3DXMatrixTranslation(&node, nodeAt[i].x, nodeAt[i].y, nodeAt[i].z);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &inverseBind, &node);
    D3DXMATRIX expected;
    D3DXMatrixTranspose(&expected, &product);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ((&palette.Matrices[i]._11)[k], (&expected._11)[k]) << i << " " << k;
  }
  // Row 0 of the transposed matrix: 2 in x, then the node's x translation.
  EXPECT_FLOAT_EQ(palette.Matrices[0]._11, 2.0f);
  // The inverse bind applies first, so its scale of 2 does not touch the node's translation; in
  // the opposite order this would be 6. Transposing moves the translation from the last row to the
  // last column.
  EXPECT_FLOAT_EQ(palette.Matrices[0]._14, 3.0f);
}

TEST_F(W3MeshPartTest, MorphingMeshesThatFitTheDynamicRangeMorph) {
  // 16,384 corners of 32 bytes fill the 0x80000 bytes; one more does not
  // fit and is drawn unmorphed from a range of its own.
  for (const auto& [corners, dynamic] : {std::pair{16384u, true}, std::pair{16385u, false}}) {
    SCOPED_TRACE(corners);
    CW3ModelData model;
    CW3Mesh mesh;
    mesh.m_Positions = {{1, 2, 3}};
    mesh.m_Corners.resize(corners);
    mesh.m_iMorphWeightTrack = 0;
    SW3MorphTarget target;
    target.PositionOffsets = {{1, 0, 0}};
    mesh.m_MorphTargets = {target};
    model.m_Meshes = {mesh};
    CW3AnimSet anims;
    SW3Animation animation = NodeStepAnimation(1, 1.0f);
    animation.MorphWeights = {{{1.0f}}};
    anims.m_Animations = {animation};
    auto object = Realized("wide.gobj", model, anims);
    CW3MeshPart& part = *object->GetPart(0);
    EXPECT_EQ(part.m_bDynamic != 0, dynamic);
    // A part that does not fit gets a range of just its own size.
    EXPECT_EQ(part.m_pVertexRange->GetSize(), dynamic ? 0x80000u : corners * 32);
    ASSERT_EQ(object->SetAnimFrame(0, 0, 0), XXX_OK);
    // For the static part the fill reports false and leaves the vertices as they were read.
    EXPECT_EQ(object->FillMorphedVertices(part), dynamic);
    // The last corner's x: moved by the whole offset, or as read.
    const std::vector<BYTE> bytes = MeshTestPartBytes(part, 32);
    // The last corner is the one that would be lost if the fill stopped early. Its x is 1 + 1.0 *
    // 1 = 2 when morphed.
    EXPECT_EQ(MeshTestWordAt(bytes, (corners - 1) * 32), MeshTestBits(dynamic ? 2.0f : 1.0f));
  }
}

TEST_F(W3MeshPartTest, BufferFailureFailsRealizeWithTheDevicesCode) {
  CW3ModelData model;
  model.m_Meshes = {MeshTestTriangle()};
  m_Main.Put("fail.gobj", ObjectFileOf(model));
  DWORD result = 0;
  auto object = NewObject("fail.gobj", &result);
  // Counted after loading but before Realize, so the difference covers only what realization
  // takes.
  const int rangesBefore = MeshTestPoolRanges(m_pDevice);
  // Only the next index buffer creation fails, which lets the second Realize below succeed without
  // any resetting.
  XxxD3DNullFailCall("IDirect3DDevice9::CreateIndexBuffer", 1, D3DERR_INVALIDCALL);
  EXPECT_EQ(object->Realize(), 0x80049002u);
  EXPECT_FALSE(object->IsRealized());
  // The vertex buffers made before the failure went with it.
  EXPECT_EQ(object->GetPart(0)->m_pVertexRange, nullptr);
  EXPECT_EQ(object->GetVertexColorRange(), nullptr);
  EXPECT_EQ(MeshTestPoolRanges(m_pDevice), rangesBefore);
  // The second try makes every buffer.
  ASSERT_EQ(object->Realize(), XXX_OK);
  EXPECT_NE(object->GetPart(0)->m_pIndexBuffer, nullptr);
  EXPECT_NE(object->GetPart(0)->m_pVertexRange, nullptr);
  // A device reset gives the buffers back and makes new ones.
  ASSERT_EQ(object->ReleaseDeviceData(), XXX_OK);
  EXPECT_EQ(object->GetPart(0)->m_pIndexBuffer, nullptr);
  EXPECT_EQ(object->GetPart(0)->m_pVertexRange, nullptr);
  ASSERT_EQ(object->RestoreDeviceData(), XXX_OK);
  EXPECT_NE(object->GetPart(0)->m_pIndexBuffer, nullptr);
}

}  // namespace
