#include <gtest/gtest.h>

#include <random>

#include "core/XxxString.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/StringBuffer.h"
#include "files/tests/FilesTestSupport.h"

namespace {

std::vector<unsigned char> Bytes(CMemoryStream& s) {
  return std::vector<unsigned char>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// A small archive: a text, a nested block, an empty chunk.
std::vector<unsigned char> SmallArchive() {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteHeader();
  a.WriteChunk(0x10, "ab", 3);
  a.BeginBlock(0x200);
  a.WriteChunk(5, "xy", 2);
  a.BeginBlock(7);
  a.EndBlock();
  a.EndBlock();
  a.WriteChunk(0x100, nullptr, 0);
  a.Close();
  return Bytes(s);
}

// Walks a whole archive the way owners do, reading every chunk.
int Walk(CChunkArchive& a) {
  int items = 0;
  for (;;) {
    DWORD size = 0;
    DWORD id = a.ReadChunkHeader(&size);
    if (id == 0) return items;
    ++items;
    if (id == 0x200 || id == 7) {
      items += Walk(a);
    } else {
      CStringBuffer text;
      a.ReadStringBuffer(text);
    }
  }
}

}  // namespace

TEST(ChunkArchive, ByteLayouts) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteHeader();
  a.Close();
  EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 2}));

  s.OpenWrite(0, 64);
  a.WriteChunk(0x10, "ab", 3);
  EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0x00, 0x10, 0x03, 0x61, 0x62, 0x00}));

  s.OpenWrite(0, 64);
  a.WriteChunk(0x100, nullptr, 0);
  EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0x04, 0x00, 0x01, 0x00}));

  s.OpenWrite(0, 64);
  a.BeginBlock(0x9010000);
  EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0x3D, 0x00, 0x00, 0x01, 0x09, 0xFF, 0xFF, 0xFF, 0xFF}));
  a.WriteChunk(5, "xy", 2);
  a.EndBlock();
  EXPECT_EQ(s.Tell(), s.GetSize());
  auto bytes = Bytes(s);
  EXPECT_EQ((std::vector<unsigned char>(bytes.begin() + 5, bytes.begin() + 9)),
            (std::vector<unsigned char>{6, 0, 0, 0}));
}

TEST(ChunkArchive, ReaderWalksAndSkipsUnknownBlocks) {
  auto bytes = SmallArchive();
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  ASSERT_FALSE(a.ReadHeader());
  EXPECT_EQ(a.GetVersion(), 1u);
  DWORD size = 0;
  EXPECT_EQ(a.ReadChunkHeader(&size), 0x10u);
  EXPECT_EQ(size, 3u);
  a.SkipChunk();
  EXPECT_EQ(a.ReadChunkHeader(&size), 0x200u);
  EXPECT_EQ(size, 0u);
  a.SkipChunk();  // the whole block, its end marker included
  EXPECT_EQ(a.ReadChunkHeader(&size), 0x100u);
  CXxxString empty("x");
  a.ReadString(empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(a.ReadChunkHeader(&size), 0u);
  a.Close();  // a stream open for reading gets nothing written
  EXPECT_EQ(s.GetMode(), STREAM_CLOSED);
}

TEST(ChunkArchive, HeaderCheck) {
  std::vector<unsigned char> seven = {0xCF, 0x70, 0xFE, 0xED, 9, 0, 0};
  std::vector<unsigned char> eight = {0xCF, 0x70, 0xFE, 0xED, 9, 0, 0, 0};
  CMemoryStream s;
  CChunkArchive a(&s);
  s.OpenRead(seven.data(), 7);
  EXPECT_TRUE(a.ReadHeader());
  s.OpenRead(eight.data(), 8);
  EXPECT_FALSE(a.ReadHeader());
  EXPECT_EQ(a.GetVersion(), 9u);
}

TEST(ChunkArchive, ReadDataToIsBoundedByTheBuffer) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  CChunkArchive a(&s);
  a.WriteChunk(1, "abcdefgh", 8);
  a.WriteChunk(2, "z", 1);
  s.Open(STREAM_READ);
  char small[3] = {0, 0, 0};
  a.ReadChunkHeader(nullptr);
  EXPECT_EQ(a.ReadDataTo(small, 3), 3u);
  EXPECT_EQ(std::string(small, 3), "abc");
  EXPECT_EQ(a.ReadChunkHeader(nullptr), 2u);  // the rest was passed over
}

TEST(ChunkArchive, EveryTruncationAndSeededCorruptionFailsCleanly) {
  auto good = SmallArchive();
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    CMemoryStream s;
    s.OpenRead(cut.data(), static_cast<int>(cut.size()));
    CChunkArchive a(&s);
    if (a.ReadHeader()) {
      EXPECT_LT(n, 8u);
      continue;
    }
    DWORD code = ThrownCode([&] { Walk(a); });
    EXPECT_TRUE(code == 0x80048001u || code == 0x80048811u) << n << " " << std::hex << code;
  }
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    auto bad = good;
    for (int k = 0; k < 3; ++k) bad[8 + random() % (bad.size() - 8)] = static_cast<unsigned char>(random());
    CMemoryStream s;
    s.OpenRead(bad.data(), static_cast<int>(bad.size()));
    CChunkArchive a(&s);
    ASSERT_FALSE(a.ReadHeader());
    DWORD code = ThrownCode([&] { Walk(a); });
    EXPECT_TRUE(code == 0 || code == 0x80048001u || code == 0x80048811u) << round;
  }
}

TEST(ChunkArchive, AllocatedReadOfAHugeSizeIsRefusedBeforeAllocation) {
  // A data chunk that claims 0xFFFFFF bytes in an archive of a few bytes.
  std::vector<unsigned char> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x20, 0x01, 0xFF, 0xFF, 0xFF, 1, 2};
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  ASSERT_FALSE(a.ReadHeader());
  EXPECT_EQ(a.ReadChunkHeader(nullptr), 1u);
  void* p = nullptr;
  EXPECT_EQ(ThrownCode([&] { a.ReadAllocatedData(&p); }), 0x80048811u);
  EXPECT_EQ(p, nullptr);
}
