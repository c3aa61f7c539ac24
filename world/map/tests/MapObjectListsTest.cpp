/*
 * Checks the default keys of CMapObjectLists and how its tracks are read from and written to a
 * kMapChunkEnvironment block. ReadBuilt carries the data: a lambda writes a block into a memory
 * stream, the bytes are copied out, and a second archive reads them into the tracks under test.
 * The first test reads the defaults straight from a new object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapObjectLists.h"

namespace {

// Builds a 0x9017000 block with the writer given, then reads it into fresh
// tracks.
template <typename F>
void ReadBuilt(CMapObjectLists& tracks, F build) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  CChunkArchive ar(&stream);
  build(ar);
  ar.SetStream(nullptr);
  std::vector<BYTE> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  CMemoryStream in;
  in.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive reader(&in);
  DWORD size = 0;
  // Read expects the block's header to be consumed already. A failed ASSERT leaves only this
  // helper, so the calling test goes on with tracks that are still at their defaults.
  ASSERT_EQ(reader.ReadChunkHeader(&size), kMapChunkEnvironment);
  tracks.Read(reader);
  reader.SetStream(nullptr);
}

void Leaf32(CChunkArchive& ar, DWORD id, DWORD value) { ar.WriteChunk(id, &value, 4); }

TEST(MapTracks, Defaults) {
  CMapObjectLists tracks;
  EXPECT_EQ(tracks.m_adwPhase[0], 100000000u);
  EXPECT_EQ(tracks.m_adwPhase[3], 60000u);
  EXPECT_EQ(tracks.m_LightSet.GetCount(), 1u);
  EXPECT_EQ(tracks.m_BytePairTrack.GetCount(), 1u);
  EXPECT_EQ(tracks.m_Shadow[0].dwDuration, 60000u);
  EXPECT_FLOAT_EQ(tracks.m_Fog[0].fEnd, 160.0f);
  EXPECT_EQ(tracks.m_FlaggedColor[0].dwColor, 0x00F5EFE6u);
  EXPECT_EQ(tracks.m_MixedGroup[0].dwFirst, 72000u);
  EXPECT_FLOAT_EQ(tracks.m_GroupSet[0].aGroups[3].afValues[3], 1.8734949f);
  EXPECT_FLOAT_EQ(tracks.m_Weather23[0].Layer3.fValue, 0.07f);
  EXPECT_FLOAT_EQ(tracks.m_LightSet[0].Light2.afDirection[1], -0.408f);
}

// The tracks start with one default key. The first block read takes its place and the later ones
// are appended, so three blocks give 3 keys, not 4.
TEST(MapTracks, ThreeLightSetKeys) {
  CMapObjectLists tracks;
  ReadBuilt(tracks, [](CChunkArchive& ar) {
    ar.BeginBlock(kMapChunkEnvironment);
    for (DWORD d : {100u, 200u, 300u}) {
      ar.BeginBlock(110);
      Leaf32(ar, 5, d);
      ar.EndBlock();
    }
    ar.EndBlock();
  });
  ASSERT_EQ(tracks.m_LightSet.GetCount(), 3u);
  EXPECT_EQ(tracks.m_LightSet[0].dwDuration, 100u);
  EXPECT_EQ(tracks.m_LightSet[2].dwDuration, 300u);
  EXPECT_FLOAT_EQ(tracks.m_LightSet[2].Material.fPower, 10.0f);  // appended keys start from the defaults
}

TEST(MapTracks, OldFogAndAlphaForms) {
  CMapObjectLists tracks;
  ReadBuilt(tracks, [](CChunkArchive& ar) {
    ar.BeginBlock(kMapChunkEnvironment);
    ar.BeginBlock(45);  // colour 0: dropped
    // This block sets only item 10 and so has no colour. Were it kept, the count below would be 2
    // and key 0 would not hold 0x00AABBCC.
    Leaf32(ar, 10, 5);
    ar.EndBlock();
    ar.BeginBlock(45);
    Leaf32(ar, 40, 0x00AABBCC);
    ar.EndBlock();
    ar.BeginBlock(90);
    // The top byte carries the alpha: 0x80 is 128, read as 128 / 255.
    Leaf32(ar, 55, 0x80FFFFFF);
    ar.EndBlock();
    ar.BeginBlock(999);  // unknown
    ar.EndBlock();
    ar.EndBlock();
  });
  ASSERT_EQ(tracks.m_Fog.GetCount(), 1u);
  EXPECT_EQ(tracks.m_Fog[0].bEnable, 1);
  EXPECT_EQ(tracks.m_Fog[0].dwColor, 0x00AABBCCu);
  EXPECT_EQ(tracks.m_Fog[0].dwDuration, 60000u);
  EXPECT_FLOAT_EQ(tracks.m_Weather1[0].Layer1.fAlpha, 128.0f / 255.0f);
}

TEST(MapTracks, RoundTripKeepsUnwrittenTracksAtDefaults) {
  CMapObjectLists source;
  source.m_adwPhase[2] = 7;
  // This colour, the mixed group's and Layer3.fValue are changed here but come back as defaults;
  // the other changes survive the trip.
  source.m_FlaggedColor[0].dwColor = 1;
  source.m_MixedGroup[0].dwColor = 2;
  source.m_Weather23[0].Layer3.fValue = 9.0f;
  source.m_Weather23[0].Layer2.dwCount = 4;
  source.m_GroupSet.Append()->aGroups[2].dwValue = 6;
  source.m_ByteTrack[0].ucValue = 3;
  CMapObjectLists tracks;
  ReadBuilt(tracks, [&](CChunkArchive& ar) { source.Write(ar); });
  EXPECT_EQ(tracks.m_adwPhase[2], 7u);
  EXPECT_EQ(tracks.m_FlaggedColor[0].dwColor, 0x00F5EFE6u);
  EXPECT_EQ(tracks.m_MixedGroup[0].dwColor, 0u);
  EXPECT_FLOAT_EQ(tracks.m_Weather23[0].Layer3.fValue, 0.07f);
  EXPECT_EQ(tracks.m_Weather23[0].Layer2.dwCount, 4u);
  ASSERT_EQ(tracks.m_GroupSet.GetCount(), 2u);
  EXPECT_EQ(tracks.m_GroupSet[1].aGroups[2].dwValue, 6u);
  EXPECT_EQ(tracks.m_ByteTrack[0].ucValue, 3);
}

}  // namespace
