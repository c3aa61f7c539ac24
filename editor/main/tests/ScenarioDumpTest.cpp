// The dump's lines of a chunk stream: texts by line, items of whole words
// as words, others as bytes, rows of 32 bytes, block paths, the maps named
// by their place, the items a save makes anew or undo leaves advanced
// passed over; bytes that are no archive are refused.
#include "editor/main/ScenarioDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

namespace scenario_dump_test {

// Builds an archive in memory, lets the caller write its chunks and returns the dump's lines. The
// parameter is a plain function pointer, so the lambda handed in cannot capture anything. The
// archive is closed before the buffer is read, and a refused dump still returns whatever lines
// there are.
std::vector<std::string> DumpTestLines(void (*write)(CChunkArchive&)) {
  CMemoryStream stream;
  stream.OpenWrite(256, 256);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  write(ar);
  ar.Close();
  std::vector<std::string> lines;
  EXPECT_TRUE(DumpScenarioChunks(stream.GetBuffer(), static_cast<std::size_t>(stream.GetSize()), lines));
  return lines;
}

TEST(ScenarioDump, ItemsByTheirPathsInTheirForms) {
  const std::vector<std::string> lines = DumpTestLines([](CChunkArchive& ar) {
    // Eight bytes make two whole words, printed as hexadecimal words; 0x3F800000 is not turned
    // into a float.
    const DWORD words[2] = {0x3F800000u, 0x00000040u};
    ar.WriteChunk(0x9020000, words, sizeof(words));
    ar.BeginBlock(kScenarioChunkSettings);
    // Both line ends, CR LF and a bare LF, split the text. It ends with one, so a third, empty
    // line is expected after A and B.
    ar.WriteChunk(kSettingsTriggerScript, "A\r\nB\n", 6);
    // Written but missing from the expected lines: the scenario id is one of the items passed
    // over.
    const BYTE guid[16] = {1, 2, 3};
    ar.WriteChunk(kSettingsScenarioId, guid, sizeof(guid));
    // Three bytes are no whole word, so they come out singly. The item number 3001 appears as bb9
    // in its path.
    const BYTE odd[3] = {0x00, 0x7F, 0xFF};
    ar.WriteChunk(3001, odd, sizeof(odd));
    ar.EndBlock();
    // Two blocks with the same id must come out as map0 and map1, numbered in the order they are
    // written.
    for (int map = 0; map < 2; ++map) {
      ar.BeginBlock(kScenarioChunkMap);
      // 36 bytes are nine words, one more than a row of 32 bytes holds. Byte 32 therefore opens
      // the second row at +000020, where map + 1 reads as 00000001 and 00000002.
      BYTE heights[36] = {};
      heights[32] = static_cast<BYTE>(map + 1);
      ar.WriteChunk(kMapChunkHeights, heights, sizeof(heights));
      const BYTE picture[4] = {9, 9, 9, 9};
      ar.WriteChunk(kMapChunkPreview, picture, sizeof(picture));
      ar.WriteChunk(kMapChunkMinimapLayers, picture, sizeof(picture));
      ar.EndBlock();
    }
    const BYTE list[4] = {5, 6, 7, 8};
    // The placed entities and the needed types leave no line in the dump, although they are
    // written like the items around them.
    ar.WriteChunk(kScenarioChunkPlacedEntities, list, sizeof(list));
    ar.WriteChunk(kScenarioChunkNeededTypes, list, sizeof(list));
    // An empty item still gets its size line, but no row of data.
    ar.WriteChunk(kScenarioChunkStartLocations, list, 0);
  });
  const std::vector<std::string> expected = {
      "9020000 size 8",
      "9020000 +000000: 3f800000 00000040",
      "9025000/7d0 size 6",
      "9025000/7d0 | A",
      "9025000/7d0 | B",
      "9025000/7d0 | ",
      "9025000/bb9 size 3",
      "9025000/bb9 +000000: 00 7f ff",
      "map0/9010300 size 36",
      "map0/9010300 +000000: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
      "map0/9010300 +000020: 00000001",
      "map1/9010300 size 36",
      "map1/9010300 +000000: 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000",
      "map1/9010300 +000020: 00000002",
      "90a0000 size 0",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ScenarioDump, RefusesBytesThatAreNoArchive) {
  std::vector<std::string> lines;
  const BYTE text[] = "not a chunk archive at all";
  EXPECT_FALSE(DumpScenarioChunks(text, sizeof(text), lines));
  // No bytes at all are refused like the wrong ones, rather than taken for an archive without
  // chunks.
  EXPECT_FALSE(DumpScenarioChunks(text, 0, lines));
}

}  // namespace scenario_dump_test
