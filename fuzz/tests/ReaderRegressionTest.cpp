// Faults the fuzzing found, pinned down where the replay alone would not
// show them (the test build's sanitizers do not check every conversion).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/Console.h"
#include "files/MemoryStream.h"
#include "world/map/Map.h"
#include "world/map/MapChunk.h"

namespace {

// A 16x16 map whose vertex 40 has height 12.5, written by the map writer;
// then the stored 12.5 is replaced by the height to test (the writer itself
// only stores rounded, finite heights).
DWORD ReadMapWithHeight(float height) {
  constexpr float kMarker = 12.5f;
  SMapChainOwner owner;
  CMap map(16, 16, &owner);
  map.m_pVertices[40].fHeight = kMarker;
  CMemoryStream out;
  out.OpenWrite(0, 65536);
  CChunkArchive writer(&out);
  writer.WriteHeader();
  WriteMapChunk(writer, map);
  out.WriteByte(CHUNK_TYPE_END);
  writer.SetStream(nullptr);
  std::vector<BYTE> bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
  int replaced = 0;
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], &kMarker, 4) == 0) {
      std::memcpy(&bytes[i], &height, 4);
      ++replaced;
    }
  }
  EXPECT_EQ(replaced, 1);

  CMemoryStream in;
  in.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive reader(&in);
  CMap* pMap = nullptr;
  DWORD size = 0;
  DWORD code = XXX_E_FAIL;
  if (!reader.ReadHeader() && reader.ReadChunkHeader(&size) == kMapChunk) code = TryReadMapChunk(reader, &owner, &pMap);
  reader.SetStream(nullptr);
  delete pMap;
  return code;
}

// Heights that are not finite (or too large for the surface math) made the
// normals NaN and their packing undefined; the reader refuses them.
TEST(MapChunkHeights, NonFiniteOrHugeHeightsAreDamage) {
  EXPECT_EQ(ReadMapWithHeight(12.5f), XXX_OK);
  EXPECT_EQ(ReadMapWithHeight(-250.0f), XXX_OK);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 3.0e38f}) {
    EXPECT_EQ(ReadMapWithHeight(bad), XXX_E_BADFORMAT) << bad;
  }
}

int g_nCounted = 0;
DWORD Count(int argc, const char** argv, void* userData) {
  ++g_nCounted;
  return 0;
}

// An alias that runs itself twice took 2^32 runs within the nesting limit;
// one outermost text now runs a bounded number of texts inside itself, and
// the console works normally afterwards.
TEST(ConsoleNestedRuns, SelfDoublingAliasStopsAfterTheBudget) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  CConsole* console = g_pConsole;
  ASSERT_GE(static_cast<LONG>(console->RegisterCommand("Count", &Count, nullptr, 0, nullptr)), 0);
  console->ExecuteScript("Alias Twice \"Count; Twice; Twice\"", "", 0, false, false);
  g_nCounted = 0;
  console->ExecuteScript("Twice", "", 0, false, false);
  EXPECT_GT(g_nCounted, CONSOLE_MAX_NESTING);
  EXPECT_LE(g_nCounted, CONSOLE_MAX_NESTED_RUNS + 1);
  g_nCounted = 0;
  console->ExecuteScript("Count; Count", "", 0, false, false);
  EXPECT_EQ(g_nCounted, 2);
  console->Shutdown();
}

}  // namespace
