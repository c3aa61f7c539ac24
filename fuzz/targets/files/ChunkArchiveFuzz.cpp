// The chunk archive walked item by item: blocks are entered, data chunks
// are read by every read call the archive has.
#include <vector>

#include "core/containers/XxxString.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/StringBuffer.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A block met at this depth is not entered: it falls through to the switch and is read like a data
// chunk, which keeps the nesting bounded.
constexpr int kMaxDepth = 64;

// Nesting is tracked by a counter, not by recursion. An id of 0 closes the current block, or ends
// the walk when no block is open.
bool Walk(CChunkArchive& ar) {
  int depth = 0;
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    if (id == 0) {
      if (depth == 0) return true;
      --depth;
      continue;
    }
    // A size of 0 alone does not mean a block: an empty data chunk, such as the seed's chunk 3,
    // has nothing pending and goes on to the switch.
    const bool bBlock = size == 0 && ar.GetPendingSize() != 0;
    if (bBlock && depth < kMaxDepth) {
      ++depth;
      continue;
    }
    // The id picks the read call, so the content need not suit it. In the seed, 0x123456 is
    // 1193046, which leaves 1 and is read as allocated data.
    switch (id % 5) {
      case 0:
        ar.SkipChunk();
        break;
      case 1: {
        void* p = nullptr;
        ar.ReadAllocatedData(&p);
        XxxFileFree(p);
        break;
      }
      case 2: {
        CXxxString text;
        ar.ReadString(text);
        break;
      }
      case 3: {
        BYTE buffer[16];
        ar.ReadDataTo(buffer, sizeof(buffer));
        break;
      }
      default: {
        CStringBuffer text;
        ar.ReadStringBuffer(text);
        break;
      }
    }
  }
}

}  // namespace

VORNA_FUZZ_TARGET(chunk_archive) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar(&stream);
  FuzzRunReader([&] { return !ar.ReadHeader() && Walk(ar); });
  ar.SetStream(nullptr);
  return 0;
}

VORNA_FUZZ_SEEDS(chunk_archive) {
  FuzzSeeds seeds;
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  const char text[] = "chunk text";
  ar.WriteChunk(1, text, sizeof(text));
  ar.BeginBlock(0x1234);
  // Four bytes cut the text to "chun" without its terminating zero, and id 2 sends it to
  // ReadString.
  ar.WriteChunk(2, text, 4);
  ar.WriteChunk(0x123456, text, sizeof(text));
  ar.BeginBlock(5);
  std::vector<BYTE> big(300, 0xA5);
  ar.WriteChunk(0x12345678, big.data(), static_cast<DWORD>(big.size()));
  ar.WriteChunk(3, text, 0);
  ar.EndBlock();
  ar.EndBlock();
  ar.WriteChunk(4, text, sizeof(text));
  // The EndBlock calls match the two blocks; the top level has no such call, so its end mark is
  // written by hand.
  stream.WriteByte(CHUNK_TYPE_END);
  ar.SetStream(nullptr);
  seeds.push_back(FuzzStreamBytes(stream));
  FuzzBytes orc = FuzzMakeGameOrcImage(false);
  if (!orc.empty()) seeds.push_back(orc);
  return seeds;
}
