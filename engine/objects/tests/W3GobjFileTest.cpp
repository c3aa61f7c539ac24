/*
 * Checks the reader and writer of the .gobj format against files assembled byte by byte. Leaf,
 * Dword and Block encode single chunks, File wraps them in header, magic and end byte, and Read
 * and Write call the code under test. Damaged input has to fail with a result code: BlockSized and
 * LeafSized state sizes that differ from the contents, and other tests cut the file short or break
 * an index. The meaning of an identifier depends on the block it stands in, so the nesting in
 * these tests matters as much as the numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/tests/GobjSamples.h"
#include "files/tests/CutStream.h"
#include "files/tests/FilesTestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

// Files put together byte by byte from the layout: archive header, magic,
// chunks, final end byte.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// Eight bytes of archive header, then the four of the magic.
const Bytes kHead = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00, 'G', 'O', 'B', 'J'};
// The byte that closes a block also closes the file.
const Bytes kEnd = {0x02};

// Least significant byte first. Widths above 4 are filled with zeros, and the test on i avoids
// shifting a 32-bit value by 32 or more.
Bytes Le(DWORD value, int width) {
  Bytes out;
  for (int i = 0; i < width; ++i) out.push_back(i < 4 ? static_cast<BYTE>(value >> (8 * i)) : 0);
  return out;
}
// The fewest bytes that hold the value, and at least one: 0x10 takes 1 and 0x1010 takes 2.
int Width(DWORD value) { return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 4; }

// A leaf is a header byte, the identifier, the size and the data. Bits 2 and 3 of the header hold
// the identifier's width less one, bits 4 and 5 the size's width less one, and bit 0 is clear.
// Identifier 0x1010 with four bytes of data has the header 0x04.
Bytes Leaf(DWORD id, const Bytes& data) {
  const DWORD size = static_cast<DWORD>(data.size());
  Bytes out = {static_cast<BYTE>(((Width(id) - 1) << 2) | ((Width(size) - 1) << 4))};
  return Cat({out, Le(id, Width(id)), Le(size, Width(size)), data});
}
Bytes Dword(DWORD id, DWORD value) { return Leaf(id, Le(value, 4)); }
// Bit 0 marks a block, and 0x30 says that the size takes 4 bytes whatever its value. The size
// includes the closing 0x02, so an empty block has size 1.
Bytes Block(DWORD id, std::initializer_list<Bytes> children) {
  Bytes body = Cat(children);
  body.push_back(0x02);
  Bytes out = {static_cast<BYTE>(1 | ((Width(id) - 1) << 2) | 0x30)};
  return Cat({out, Le(id, Width(id)), Le(static_cast<DWORD>(body.size()), 4), body});
}
Bytes File(std::initializer_list<Bytes> chunks) {
  Bytes out = Cat({kHead, Cat(chunks), kEnd});
  return out;
}

// What one read produced. The model and animations stay available after a failure, so a test can
// check what was filled in.
struct SLoaded {
  CW3ModelData model;
  CW3AnimSet anims;
  DWORD result = 0;
};
SLoaded Read(const Bytes& bytes) {
  SLoaded loaded;
  loaded.result = W3ReadGobj(bytes.data(), static_cast<UINT>(bytes.size()), &loaded.model, &loaded.anims);
  return loaded;
}

// Expects the writer to succeed even for models with broken indices, which the index test depends
// on.
Bytes Write(const CW3ModelData& model, const CW3AnimSet& anims) {
  Bytes out;
  EXPECT_EQ(W3WriteGobj(model, anims, &out), XXX_OK);
  return out;
}

TEST(GobjFile, SmallestFileReadsEmptyAndFailsWithoutItsEndByte) {
  Bytes file = File({});
  // 8 bytes of archive header, 4 of magic and 1 end byte.
  ASSERT_EQ(file.size(), 13u);
  SLoaded loaded = Read(file);
  EXPECT_EQ(loaded.result, XXX_OK);
  EXPECT_TRUE(loaded.model.m_Meshes.empty());
  EXPECT_TRUE(loaded.anims.m_Animations.empty());

  file.pop_back();
  EXPECT_EQ(Read(file).result, XXX_E_FAIL) << "the memory stream's read past the end";
}

TEST(GobjFile, VersionAndMagic) {
  EXPECT_EQ(Read(File({Dword(0x10, 256)})).result, XXX_OK);
  EXPECT_EQ(Read(File({Dword(0x10, 257)})).result, XXX_E_VERSIONTOONEW);
  // As a signed number this would be -1 and pass as an old version.
  EXPECT_EQ(Read(File({Dword(0x10, 0xFFFFFFFFu)})).result, XXX_E_VERSIONTOONEW) << "compared unsigned";
  Bytes reversed = File({});
  // Turns the magic around byte by byte and leaves the archive header alone.
  std::swap(reversed[8], reversed[11]);
  std::swap(reversed[9], reversed[10]);
  EXPECT_EQ(Read(reversed).result, XXX_E_BADFORMAT);
  // Without the archive header the magic is looked for at the start.
  EXPECT_EQ(Read(Bytes{'G', 'O', 'B', 'J', 0x02}).result, XXX_OK);
  // Too short for the magic, which is a failed read and not a wrong format.
  EXPECT_EQ(Read(Bytes{'G', 'O', 'B'}).result, XXX_E_FAIL);
}

TEST(GobjFile, LightSetBlocksAndModelWords) {
  // An empty light-set block leaves the words after it intact.
  SLoaded empty = Read(File({Block(0x1010, {Block(0x10A8, {Dword(0x1010, 0)}), Dword(0x10B0, 0x41), Dword(0x10C0, 7)})}));
  ASSERT_EQ(empty.result, XXX_OK);
  EXPECT_TRUE(empty.model.m_LightSets.empty());
  EXPECT_EQ(empty.model.m_dwFlags, 0x41u);
  EXPECT_EQ(empty.model.m_iValue, 7);

  // The older single light set.
  Bytes set;
  // 0x3F800000 is 1.0f, and 22 of them make the 88 bytes of one set.
  for (int i = 0; i < 22; ++i) set = Cat({set, Le(0x3F800000u, 4)});
  SLoaded old = Read(File({Block(0x1010, {Leaf(0x10A0, set)})}));
  ASSERT_EQ(old.result, XXX_OK);
  ASSERT_EQ(old.model.m_LightSets.size(), 1u);
  EXPECT_EQ(old.model.m_LightSets[0].af[21], 1.0f);

  // A light set larger than its record is refused.
  EXPECT_EQ(Read(File({Block(0x1010, {Leaf(0x10A0, Cat({set, Bytes{0}}))})})).result, XXX_E_BADFORMAT);
}

TEST(GobjFile, MaterialLevelDepthWriteLeaf) {
  auto flagsAfter = [](DWORD value) {
    // In a list block the leaf 0x1010 gives the number of entries and each block 0x1010 is one
    // entry. The first leaf of the material sets its flags to 1.
    SLoaded loaded = Read(File({Block(0x1010, {Block(0x1040, {Dword(0x1010, 1),
                                                                Block(0x1010, {Dword(0x6010, 1), Dword(0x60D0, value)})})})}));
    EXPECT_EQ(loaded.result, XXX_OK);
    return loaded.model.m_Materials.at(0).m_dwFlags;
  };
  // A nonzero value adds the flag 4 to those already read, and 0 adds nothing.
  EXPECT_EQ(flagsAfter(9), 1u | 4u);
  EXPECT_EQ(flagsAfter(0), 1u);
}

TEST(GobjFile, UnknownChunksAreSkippedAtEveryLevel) {
  const Bytes strayLeaf = Leaf(0x7777, {1, 2, 3});
  // Its children have identifiers that mean something elsewhere. If the reader looked inside,
  // 0x1010 could pass for a count of 99 and 0x10 for a version.
  const Bytes strayBlock = Block(0x5555, {Dword(0x1010, 99), Leaf(0x10, {9})});
  Bytes file = File({strayLeaf, strayBlock, Dword(0x10, 256),
                     Block(0x1010, {strayBlock,
                                    Block(0x1010, {Dword(0x1010, 1), strayLeaf,
                                                   Block(0x1010, {strayLeaf, Leaf(0x2010, {'a', 0}), strayBlock,
                                                                  Dword(0x2240, 2)})}),
                                    strayLeaf, Dword(0x10C0, 5)}),
                     strayLeaf});
  SLoaded loaded = Read(file);
  ASSERT_EQ(loaded.result, XXX_OK);
  ASSERT_EQ(loaded.model.m_Meshes.size(), 1u);
  EXPECT_STREQ(loaded.model.m_Meshes[0].m_strName, "a");
  // The mesh level comes after two stray chunks and the value 5 below after a third, so each skip
  // has to end exactly at the next chunk.
  EXPECT_EQ(loaded.model.m_Meshes[0].m_iMeshLevel, 2);
  EXPECT_EQ(loaded.model.m_Meshes[0].m_iVisibilityTrack, -1) << "a new mesh's defaults";
  EXPECT_EQ(loaded.model.m_iValue, 5);
}

TEST(GobjFile, WriterUsesTheFewestIdentifierBytes) {
  CW3ModelData model;
  model.m_dwFlags = 3;
  // Even an empty model gets a version, a light-set block with a count of 0 and its two words.
  const Bytes expected = File({Dword(0x10, 256), Block(0x1010, {Block(0x10A8, {Dword(0x1010, 0)}), Dword(0x10B0, 3),
                                                                 Dword(0x10C0, 0)})});
  EXPECT_EQ(Write(model, CW3AnimSet()), expected);
  // Version leaf: header 0x00, one identifier byte, one size byte.
  EXPECT_EQ(Bytes(expected.begin() + 12, expected.begin() + 15), (Bytes{0x00, 0x10, 0x04}));
  // Body block: header 0x35, two identifier bytes.
  EXPECT_EQ(Bytes(expected.begin() + 19, expected.begin() + 22), (Bytes{0x35, 0x10, 0x10}));
}

TEST(GobjFile, CellPairsAndMorphTargetsAreSizedByTheMesh) {
  // Builds a mesh with three positions and two normals at 12 bytes each, followed by the chunks
  // under test. The counts come first because the later arrays are sized by them.
  auto mesh = [](std::initializer_list<Bytes> extra) {
    Bytes positions(36, 0), normals(24, 0);
    Bytes body = Cat({Dword(0x2040, 3), Leaf(0x2050, positions), Dword(0x2060, 2), Leaf(0x2070, normals), Cat(extra)});
    return File({Block(0x1010, {Block(0x1010, {Dword(0x1010, 1), Block(0x1010, {body})})})});
  };
  // Each of these leaves holds less data than its array takes: one cell pair of three, and a
  // single float of the position offsets. That is accepted.
  SLoaded loaded = Read(mesh({Leaf(0x20C0, {4, 5}), Dword(0x20E0, 1), Leaf(0x20F0, Le(0x3F800000u, 4)),
                             Leaf(0x2100, {})}));
  ASSERT_EQ(loaded.result, XXX_OK);
  const CW3Mesh& m = loaded.model.m_Meshes.at(0);
  ASSERT_EQ(m.m_CellPairs.size(), 3u);
  EXPECT_EQ(m.m_CellPairs[0].x, 4);
  EXPECT_EQ(m.m_CellPairs[0].z, 5);
  // Entries that the short leaf did not reach are zero.
  EXPECT_EQ(m.m_CellPairs[2].x, 0);
  ASSERT_EQ(m.m_MorphTargets.size(), 1u);
  EXPECT_EQ(m.m_MorphTargets[0].PositionOffsets.size(), 3u);
  // Normal offsets follow the normal count, not the position count.
  EXPECT_EQ(m.m_MorphTargets[0].NormalOffsets.size(), 2u);
  EXPECT_EQ(m.m_MorphTargets[0].PositionOffsets[0].x, 1.0f);
  EXPECT_TRUE(m.m_TexCoords.empty());

  // At the mesh's size and one byte past it.
  EXPECT_EQ(Read(mesh({Leaf(0x20C0, Bytes(6, 1))})).result, XXX_OK);
  EXPECT_EQ(Read(mesh({Leaf(0x20C0, Bytes(7, 1))})).result, XXX_E_BADFORMAT);
  // One target takes 3 * 12 = 36 bytes of position offsets and 2 * 12 = 24 of normal offsets.
  EXPECT_EQ(Read(mesh({Dword(0x20E0, 1), Leaf(0x20F0, Bytes(36, 0)), Leaf(0x2100, Bytes(24, 0))})).result, XXX_OK);
  EXPECT_EQ(Read(mesh({Dword(0x20E0, 1), Leaf(0x20F0, Bytes(37, 0)), Leaf(0x2100, Bytes(24, 0))})).result,
            XXX_E_BADFORMAT);
  // Positions counted again after the arrays sized by them.
  EXPECT_EQ(Read(mesh({Leaf(0x20C0, Bytes(6, 1)), Dword(0x2040, 4)})).result, XXX_E_BADFORMAT);
  EXPECT_EQ(Read(mesh({Dword(0x20E0, 1), Leaf(0x20F0, Bytes(36, 0)), Leaf(0x2100, Bytes(24, 0)), Dword(0x2060, 1)})).result,
            XXX_E_BADFORMAT);
  // A position array larger than its count, and a count beyond the data.
  EXPECT_EQ(Read(mesh({Dword(0x2040, 1), Leaf(0x2050, Bytes(13, 0))})).result, XXX_E_BADFORMAT);
  EXPECT_EQ(Read(mesh({Dword(0x2110, 0x10000000)})).result, XXX_E_BADFORMAT);
  EXPECT_EQ(Read(mesh({Dword(0x2110, 0xFFFFFFFFu)})).result, XXX_E_BADFORMAT);
}

TEST(GobjFile, GridHoldsWidthTimesHeightValues) {
  // Wraps the chunks as the only entry of a grid list.
  auto grid = [](std::initializer_list<Bytes> children) {
    return Read(File({Block(0x1010, {Block(0x1050, {Dword(0x1010, 1), Block(0x1010, children)})})}));
  };
  SLoaded loaded = grid({Dword(0x7010, 2), Dword(0x7020, 1), Leaf(0x7030, Cat({Le(5, 4), Le(6, 4)}))});
  ASSERT_EQ(loaded.result, XXX_OK);
  EXPECT_EQ(loaded.model.m_Grids.at(0).Values, (std::vector<DWORD>{5, 6}));
  // An area of 0 needs no values, while the 2 x 1 grid below is refused without them.
  EXPECT_EQ(grid({Dword(0x7010, 2), Dword(0x7020, 0)}).result, XXX_OK);
  EXPECT_EQ(grid({Dword(0x7010, 2), Dword(0x7020, 1)}).result, XXX_E_BADFORMAT) << "values missing";
  EXPECT_EQ(grid({Dword(0x7010, 2), Dword(0x7020, 1), Leaf(0x7030, Bytes(9, 0))}).result, XXX_E_BADFORMAT);
  // The product is 2^32, which wraps to 0 in 32 bits, so a check of the wrapped product would not
  // notice the size.
  EXPECT_EQ(grid({Dword(0x7010, 0x10000), Dword(0x7020, 0x10000), Leaf(0x7030, Bytes(8, 0))}).result,
            XXX_E_BADFORMAT)
      << "refused before the values are allocated";
}

TEST(GobjFile, LayerCountLimit) {
  // Takes the stated count and the number of layer blocks separately, so that they can disagree.
  auto material = [](DWORD count, int blocks) {
    Bytes layers;
    // Within a layer 0x6020 is the mapping; one level up, in the material, the same identifier is
    // the layer count.
    for (int i = 0; i < blocks; ++i) layers = Cat({layers, Block(0x6030, {Dword(0x6020, 1)})});
    return File({Block(0x1010, {Block(0x1040, {Dword(0x1010, 1), Block(0x1010, {Dword(0x6020, count), layers})})})});
  };
  SLoaded eight = Read(material(8, 8));
  ASSERT_EQ(eight.result, XXX_OK);
  EXPECT_EQ(eight.model.m_Materials[0].m_iLayerCount, 8);
  // The eighth layer is the last that fits.
  EXPECT_EQ(eight.model.m_Materials[0].m_Layers[7].dwMapping, 1u);
  // A count of 9 is refused on its own, before any layer block follows.
  EXPECT_EQ(Read(material(9, 0)).result, XXX_E_BADFORMAT);
  // Here the count is allowed, and the ninth block is what goes too far.
  EXPECT_EQ(Read(material(8, 9)).result, XXX_E_BADFORMAT);
}

TEST(GobjFile, LayerHeaderIsReadByPosition) {
  // The leaves 1 to 6 of the header block are told apart by their order. The leaf 0x60D0 is the
  // colour operation in a layer, though it sets the depth-write flag at material level. Leaf
  // 0x60C5 is a 24-byte record whose first word is the kind, 3; the rest is zero.
  Bytes file = File({Block(0x1010, {Block(0x1040, {Dword(0x1010, 1),
      Block(0x1010, {Dword(0x6020, 1), Block(0x6030, {Block(0x6010, {Leaf(0x1, {'<', 's', 'h', 'a', 'd', 'o', 'w', 'm', 'a', 'p', '>', 0}),
                                                                       Dword(0x2, 25), Leaf(0x3, {1}), Leaf(0x4, {1}),
                                                                       Dword(0x5, 1), Dword(0x6, 1234)}),
                                                      Dword(0x60D0, 26), Leaf(0x60C5, Le(3, 24))})})})})});
  SLoaded loaded = Read(file);
  ASSERT_EQ(loaded.result, XXX_OK);
  const SW3MaterialLayer& layer = loaded.model.m_Materials.at(0).m_Layers[0];
  EXPECT_STREQ(layer.strTexture, "<shadowmap>");
  EXPECT_EQ(layer.dwFramesPerSecond, 25u);
  EXPECT_EQ(layer.bLoop, 1);
  EXPECT_EQ(layer.bBackAndForth, 1);
  EXPECT_EQ(layer.dwClock, 1u);
  EXPECT_EQ(layer.dwColorOp, 26u);
  EXPECT_EQ(layer.aAnimated[W3_ANIM_ROTATION].dwKind, 3u);
}

TEST(GobjFile, FullModelRoundTrips) {
  const CW3ModelData model = gobj_samples::SampleModel();
  const CW3AnimSet anims = gobj_samples::SampleAnimSet();
  const Bytes first = Write(model, anims);
  SLoaded loaded = Read(first);
  ASSERT_EQ(loaded.result, XXX_OK);
  // Equal bytes show that nothing the writer puts out is lost or changed by the reader. A field
  // that both of them left out would go unnoticed, so single values are checked below.
  EXPECT_EQ(Write(loaded.model, loaded.anims), first);

  const CW3Mesh& mesh = loaded.model.m_Meshes.at(0);
  EXPECT_STREQ(mesh.m_strName, "body");
  EXPECT_EQ(mesh.m_SkinInfluences.size(), 4u);
  EXPECT_EQ(mesh.m_SkinInfluences[1][1].iPalette, 1);
  EXPECT_EQ(mesh.m_DrawRanges.at(0).Palette, (std::vector<LONG>{0, -1, 1}));
  EXPECT_EQ(mesh.m_iLightSet, 0);
  EXPECT_EQ(loaded.model.m_Meshes.at(1).m_iLightSet, -1);
  const CW3Material& material = loaded.model.m_Materials.at(0);
  ASSERT_TRUE(material.m_pFallback);
  // The fallback is a whole material of its own, with its own layer count.
  EXPECT_EQ(material.m_pFallback->m_iLayerCount, 1);
  EXPECT_EQ(material.m_Layers[2].aAnimated[W3_ANIM_ROTATION].fAmplitude, 2.0f);
  EXPECT_EQ(loaded.model.m_Grids.at(0).Values, (std::vector<DWORD>{1, 2, 3, 4}));
  EXPECT_EQ(loaded.model.m_Records36.at(0).adw[4], 11u);
  ASSERT_EQ(loaded.anims.m_Animations.size(), 2u);
  const SW3Animation& run = loaded.anims.m_Animations[1];
  EXPECT_STREQ(run.strName, "run");
  EXPECT_EQ(run.NodeTracks.at(1).iParent, 0);
  EXPECT_EQ(run.NodeTracks.at(0).Matrices.at(1).af[12], 2.0f);
  EXPECT_EQ(run.ValueTracks.at(0), (std::vector<LONG>{1, 2, 3}));
  // An empty track keeps its place in the list, so the tracks after it do not move up.
  EXPECT_TRUE(run.ValueTracks.at(1).empty());
  EXPECT_EQ(run.MorphWeights.at(0).at(0).at(2), 1.0f);
  EXPECT_EQ(run.TintTracks.at(0).at(1), 2.0f);
}

TEST(GobjFile, EveryTruncationFailsWithACode) {
  const Bytes file = Write(gobj_samples::SampleModel(), gobj_samples::SampleAnimSet());
  CCutStream stream(file);
  // Every length from 0 up to one byte less than the whole file.
  for (std::size_t size = 0; size < file.size(); ++size) {
    SLoaded loaded;
    const DWORD result =
        W3ReadGobj(stream.Cut(size), static_cast<UINT>(size), &loaded.model, &loaded.anims);
    // Either code will do. ASSERT stops at the first length that gives anything else, since the
    // remaining ones would only repeat the message.
    ASSERT_TRUE(result == XXX_E_FAIL || result == XXX_E_BADFORMAT) << "size " << size << " gave " << std::hex << result;
  }
}

// Each case breaks one index of the sample; the reader refuses the file.
TEST(GobjFile, IndicesAreCheckedAtLoad) {
  struct SCase {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*breakIt)(CW3ModelData&, CW3AnimSet&);
  };
  const SCase cases[] = {
      {"corner position", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_Corners[3].iPosition = 4; }},
      {"corner normal", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_Corners[0].iNormal = 2; }},
      {"corner texture coordinate", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_Corners[0].iTexCoord = -1; }},
      {"triangle corner", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_Triangles[1].aiCorners[2] = 4; }},
      {"palette entry", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_DrawRanges[0].Palette[1] = 2; }},
      {"draw-range material", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_DrawRanges[0].iMaterial = 2; }},
      {"draw-range vertices", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_DrawRanges[0].iMinVertex = 1; }},
      {"draw-range indices", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_DrawRanges[1].iStartIndex = 1; }},
      {"primitive type", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_DrawRanges[1].iPrimitiveType = 9; }},
      {"skin lists", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_SkinInfluences.pop_back(); }},
      {"bone track", [](CW3ModelData& m, CW3AnimSet&) { m.m_Meshes[0].m_Bones[1].iTrack = 2; }},
      {"parent out of range", [](CW3ModelData&, CW3AnimSet& a) { a.m_Animations[1].NodeTracks[1].iParent = 2; }},
      {"parent loop", [](CW3ModelData&, CW3AnimSet& a) { a.m_Animations[0].NodeTracks[0].iParent = 1; }},
      {"own parent", [](CW3ModelData&, CW3AnimSet& a) { a.m_Animations[0].NodeTracks[1].iParent = 1; }},
  };
  {
    const CW3ModelData model = gobj_samples::SampleModel();
    const CW3AnimSet anims = gobj_samples::SampleAnimSet();
    // The untouched sample has to pass first; otherwise the cases could fail for a reason other
    // than their own change.
    ASSERT_EQ(W3CheckModelIndices(model, anims), XXX_OK);
  }
  for (const SCase& c : cases) {
    CW3ModelData model = gobj_samples::SampleModel();
    CW3AnimSet anims = gobj_samples::SampleAnimSet();
    c.breakIt(model, anims);
    // The writer puts the broken index into the file as it is, and the reader refuses it.
    EXPECT_EQ(Read(Write(model, anims)).result, XXX_E_BADFORMAT) << c.what;
  }
  // The last corner, vertex and index in range are accepted.
  CW3ModelData edge = gobj_samples::SampleModel();
  // One point from index 3, using vertex 3 alone: start, minimum and counts all end exactly at the
  // limit.
  edge.m_Meshes[0].m_DrawRanges[1].iStartIndex = 3;
  edge.m_Meshes[0].m_DrawRanges[1].iPrimitiveCount = 1;
  edge.m_Meshes[0].m_DrawRanges[1].iMinVertex = 3;
  edge.m_Meshes[0].m_DrawRanges[1].iVertexCount = 1;
  EXPECT_EQ(Read(Write(edge, gobj_samples::SampleAnimSet())).result, XXX_OK);
}

TEST(GobjFile, WriterWritesFileInOneStep) {
  ScratchFolder folder;
  const std::string path = folder / "unit.gobj";
  const CW3ModelData model = gobj_samples::SampleModel();
  ASSERT_EQ(W3WriteGobjFile(path.c_str(), model, CW3AnimSet()), XXX_OK);
  const std::vector<unsigned char> bytes = ReadBytes(path);
  // The file on disk has to be the same as the bytes written to memory, with nothing added.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Write(model, CW3AnimSet()));

  const std::string missing = folder / "no_folder/unit.gobj";
  // A missing folder is an error, and the writer does not create it.
  EXPECT_TRUE(XxxFailed(W3WriteGobjFile(missing.c_str(), model, CW3AnimSet())));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/no_folder"));
  // Only unit.gobj is left, after one successful and one failed write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file left behind";
}

}  // namespace

// Fallback materials nest eight deep (the material and seven fallbacks); one
// more is refused, so a file cannot recurse the reader without end.
TEST(GobjFile, FallbackMaterialsNestAtMostEightDeep) {
  for (const int fallbacks : {7, 8}) {
    CW3ModelData model = gobj_samples::SampleModel();
    // The sample has a fallback already, so new ones are attached to the end of its chain instead
    // of replacing it.
    CW3Material* last = &model.m_Materials.at(0);
    while (last->m_pFallback) last = last->m_pFallback.get();
    int depth = 0;
    // Counts the fallbacks without the material itself, to match the numbers in the loop.
    for (const CW3Material* m = model.m_Materials.at(0).m_pFallback.get(); m != nullptr; m = m->m_pFallback.get()) ++depth;
    for (; depth < fallbacks; ++depth) {
      last->m_pFallback = std::make_unique<CW3Material>();
      last = last->m_pFallback.get();
    }
    // The writer accepts both chains; the limit is the reader's.
    const SLoaded loaded = Read(Write(model, gobj_samples::SampleAnimSet()));
    EXPECT_EQ(loaded.result, fallbacks == 7 ? XXX_OK : XXX_E_BADFORMAT) << fallbacks << " fallbacks";
  }
}

namespace {

// A block whose size word is size, whatever its children take.
Bytes BlockSized(DWORD id, DWORD size, std::initializer_list<Bytes> children) {
  Bytes block = Block(id, children);
  const Bytes word = Le(size, 4);
  std::copy(word.begin(), word.end(), block.begin() + 1 + Width(id));
  return block;
}
// A leaf whose size word (4 bytes) is size, followed by data.
Bytes LeafSized(DWORD id, DWORD size, const Bytes& data) {
  Bytes out = {static_cast<BYTE>(((Width(id) - 1) << 2) | 0x30)};
  return Cat({out, Le(id, Width(id)), Le(size, 4), data});
}

TEST(GobjFile, BlockAndLeafSizesMustMatchWhatTheyHold) {
  // Four materials of one flags leaf each: 7 + 6 bytes apiece, plus the
  // count leaf (4 + 3) and the end byte.
  const Bytes count = Dword(0x1010, 4);
  const Bytes material = Block(0x1010, {Dword(0x6010, 1)});
  // 8 bytes of count leaf, four materials of 16 and the end byte: 8 + 64 + 1 = 73.
  const DWORD exact = static_cast<DWORD>(count.size() + 4 * material.size() + 1);
  auto materials = [&](DWORD size) {
    // The value leaf after the list shows whether reading goes on at the right place.
    return File({Block(0x1010, {BlockSized(0x1040, size, {count, material, material, material, material}),
                                Dword(0x10C0, 5)})});
  };
  // The skipped block holds one leaf of 8 bytes and its end byte, so 9 is right and 8 and 10 are
  // not. The leaf of size 6 has five bytes of data and would swallow the end byte of its block;
  // the eight zeros behind the block mean that the file itself is long enough, so the block's own
  // limit has to stop it.
  struct SCase {
    const char* name;
    Bytes file;
    DWORD want;
  } cases[] = {
      {"material list of its own size", materials(exact), XXX_OK},
      {"material list of size 0", materials(0), XXX_E_BADFORMAT},
      {"material list one byte short", materials(exact - 1), XXX_E_BADFORMAT},
      {"material list one byte long", materials(exact + 1), XXX_E_BADFORMAT},
      {"material list of 0x80000000", materials(0x80000000u), XXX_E_BADFORMAT},
      {"material list never closed", materials(0xFFFFFFFFu), XXX_E_BADFORMAT},
      {"body of 0x80000000", File({BlockSized(0x1010, 0x80000000u, {Dword(0x10C0, 5)})}), XXX_E_BADFORMAT},
      {"skipped block of 0x80000000", File({BlockSized(0x5555, 0x80000000u, {Dword(0x10C0, 5)})}), XXX_E_BADFORMAT},
      {"skipped block one byte short", File({BlockSized(0x5555, 8, {Dword(0x10C0, 5)}), Dword(0x10, 1)}),
       XXX_E_BADFORMAT},
      {"skipped block one byte long", File({BlockSized(0x5555, 10, {Dword(0x10C0, 5)}), Dword(0x10, 1)}),
       XXX_E_BADFORMAT},
      {"skipped block of its own size", File({BlockSized(0x5555, 9, {Dword(0x10C0, 5)}), Dword(0x10, 1)}),
       XXX_OK},
      {"skipped block holding a block of 0", File({Block(0x5555, {BlockSized(0x5556, 0, {})}), Dword(0x10, 1)}),
       XXX_E_BADFORMAT},
      {"leaf past its block's end", File({Block(0x1010, {LeafSized(0x7777, 6, {1, 2, 3, 4, 5})}), Bytes(8, 0)}),
       XXX_E_BADFORMAT},
      {"leaf of 0x80000000", File({Block(0x1010, {LeafSized(0x7777, 0x80000000u, {1})})}), XXX_E_BADFORMAT},
      {"leaf that ends the block", File({Block(0x1010, {LeafSized(0x7777, 5, {1, 2, 3, 4, 5})})}), XXX_OK},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SLoaded loaded = Read(c.file);
    EXPECT_EQ(loaded.result, c.want);
    // The checks below are for refused files only.
    if (c.want == XXX_OK) continue;
    // Nothing read after the damage is taken for the object.
    EXPECT_TRUE(loaded.model.m_Meshes.empty());
  }
  const SLoaded good = Read(materials(exact));
  EXPECT_EQ(good.model.m_Materials.size(), 4u);
  EXPECT_TRUE(good.model.m_Meshes.empty());
  // Read from the leaf behind the list, so the list ended where its size said.
  EXPECT_EQ(good.model.m_iValue, 5);
}

}  // namespace
