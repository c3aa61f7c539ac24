#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/containers/XxxString.h"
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

// Identifiers and sizes take the smallest width that holds them, at each
// width's limit and one past it.
TEST(ChunkArchive, NumberWidthsAtTheirLimits) {
  struct Case {
    int type;
    DWORD id, size;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {CHUNK_TYPE_DATA, 0xFF, 0xFF, {0x00, 0xFF, 0xFF}},
      {CHUNK_TYPE_DATA, 0x100, 0x100, {0x14, 0x00, 0x01, 0x00, 0x01}},
      {CHUNK_TYPE_DATA, 0xFFFF, 0xFFFF, {0x14, 0xFF, 0xFF, 0xFF, 0xFF}},
      {CHUNK_TYPE_DATA, 0x10000, 0x10000, {0x28, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01}},
      {CHUNK_TYPE_DATA, 0xFFFFFF, 0xFFFFFF, {0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {CHUNK_TYPE_DATA, 0x1000000, 0x1000000, {0x3C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}},
      {CHUNK_TYPE_BLOCK, 0xFF, 1, {0x31, 0xFF, 0x01, 0x00, 0x00, 0x00}},
      {CHUNK_TYPE_BLOCK, 0x100, 1, {0x35, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    CMemoryStream s;
    s.OpenWrite(0, 64);
    CChunkArchive a(&s);
    a.WriteChunkHeader(c.type, c.id, c.size);
    EXPECT_EQ(Bytes(s), c.bytes) << std::hex << c.id;
    a.SetStream(nullptr);
  }
}

// Header bytes no writer makes, and identifier 0, are refused; the same
// items written correctly read.
TEST(ChunkArchive, DamagedItemHeadersAreRefused) {
  struct Case {
    std::vector<unsigned char> item;
    DWORD code;
    DWORD id;
  } cases[] = {
      {{0x02}, 0, 0},                               // a block end
      {{0x06}, 0x80048811u, 0},                     // an end marker with width bits
      {{0x22}, 0x80048811u, 0},                     // an end marker with size bits
      {{0x82}, 0x80048811u, 0},                     // an end marker with a spare bit
      {{0x40, 0x05, 0x00}, 0x80048811u, 0},         // spare bit 6
      {{0x80, 0x05, 0x00}, 0x80048811u, 0},         // spare bit 7
      {{0x03, 0x05, 0x00}, 0x80048811u, 0},         // type 3
      {{0x01, 0x05, 0x00}, 0x80048811u, 0},         // a block with a 1-byte size
      {{0x00, 0x00, 0x00}, 0x80048811u, 0},         // identifier 0
      {{0x3D, 0, 0, 0, 0, 1, 0, 0, 0}, 0x80048811u, 0},  // identifier 0 in 4 bytes
      {{0x00, 0x05, 0x00}, 0, 5},                   // the good data chunk
      {{0x31, 0x05, 0x01, 0, 0, 0, 0x02}, 0, 5},    // the good block
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
    bytes.insert(bytes.end(), c.item.begin(), c.item.end());
    CMemoryStream s;
    s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
    CChunkArchive a(&s);
    ASSERT_FALSE(a.ReadHeader());
    DWORD id = 99;
    EXPECT_EQ(ThrownCode([&] { id = a.ReadChunkHeader(nullptr); }), c.code) << std::hex << int(c.item[0]);
    if (c.code == 0) {
      EXPECT_EQ(id, c.id) << std::hex << int(c.item[0]);
    }
  }
}

// A block whose writer never closed it keeps the placeholder size: it is
// walked item by item, and a skip passes over nothing.
TEST(ChunkArchive, UnclosedBlockIsWalkedNotSkipped) {
  std::vector<unsigned char> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x31, 0x07, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0x00, 0x05, 0x02, 'x', 'y', 0x02, 0x00, 0x06, 0x00, 0x02};
  CMemoryStream s;
  s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CChunkArchive a(&s);
  ASSERT_FALSE(a.ReadHeader());
  DWORD size = 99;
  EXPECT_EQ(a.ReadChunkHeader(&size), 7u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(a.GetPendingSize(), 0u);
  a.SkipChunk();
  EXPECT_EQ(a.ReadChunkHeader(&size), 5u);
  EXPECT_EQ(size, 2u);
  char xy[2] = {};
  a.ReadData(xy);
  EXPECT_EQ(std::string(xy, 2), "xy");
  EXPECT_EQ(a.ReadChunkHeader(&size), 0u);
  EXPECT_EQ(a.ReadChunkHeader(&size), 6u);
  EXPECT_EQ(a.ReadChunkHeader(&size), 0u);
}

// A chunk that ends exactly at the end of the stream reads; one byte more
// than the stream holds is refused before anything is read.
TEST(ChunkArchive, ChunkEndingAtTheStreamEndReads) {
  for (unsigned char size : {3, 4}) {
    std::vector<unsigned char> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x00, 0x01, size, 'a', 'b', 'c'};
    for (int form = 0; form < 2; ++form) {
      CMemoryStream s;
      s.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
      CChunkArchive a(&s);
      ASSERT_FALSE(a.ReadHeader());
      ASSERT_EQ(a.ReadChunkHeader(nullptr), 1u);
      void* p = nullptr;
      CStringBuffer text;
      const DWORD code = ThrownCode([&] {
        if (form == 0) {
          EXPECT_EQ(a.ReadAllocatedData(&p), 3u);
        } else {
          a.ReadStringBuffer(text);
        }
      });
      if (size == 4) {
        EXPECT_EQ(code, 0x80048811u) << form;
        EXPECT_EQ(s.Tell(), 11) << form;
        continue;
      }
      EXPECT_EQ(code, 0u) << form;
      EXPECT_EQ(s.Tell(), 14) << form;
      if (form == 0) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(p), 3), "abc");
        XxxFileFree(p);
      } else {
        // A text without its terminating zero ends within its own bytes.
        ASSERT_EQ(std::string(text.GetText(), static_cast<size_t>(text.GetLength())), "ab");
        EXPECT_EQ(text.GetText()[2], '\0');
      }
    }
  }
}

// A text ends at its first zero; its stored length never reaches past it.
TEST(ChunkArchive, TextsEndWithinTheirOwnBytes) {
  struct Case {
    std::vector<unsigned char> data;
    std::string text;
  } cases[] = {{{'a', 'b', 0}, "ab"}, {{'a', 0, 'c', 0}, "a"}, {{'a', 'b', 'c'}, "ab"}, {{0}, ""}, {{'q'}, ""}};
  for (const Case& c : cases) {
    CMemoryStream s;
    s.OpenWrite(0, 64);
    CChunkArchive a(&s);
    a.WriteChunk(1, c.data.data(), static_cast<DWORD>(c.data.size()));
    a.WriteChunk(2, "z", 1);
    s.Open(STREAM_READ);
    ASSERT_EQ(a.ReadChunkHeader(nullptr), 1u);
    CStringBuffer text;
    text.Assign("old");
    a.ReadStringBuffer(text);
    ASSERT_EQ(std::string(text.GetText(), static_cast<size_t>(text.GetLength())), c.text) << c.text;
    EXPECT_EQ(text.GetText()[text.GetLength()], '\0') << c.text;
    EXPECT_EQ(a.ReadChunkHeader(nullptr), 2u) << c.text;
    a.SetStream(nullptr);
  }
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
  // Eight bytes without the magic (each byte of it damaged in turn).
  for (int k = 0; k < 4; ++k) {
    std::vector<unsigned char> bad = eight;
    bad[k] ^= 0x01;
    s.OpenRead(bad.data(), 8);
    EXPECT_TRUE(a.ReadHeader()) << k;
  }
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
