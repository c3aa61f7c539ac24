#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "files/tests/FilesTestSupport.h"

namespace {

SArchiveKey Key(BYTE seed) {
  SArchiveKey k;
  for (int i = 0; i < 16; ++i) k.bytes[i] = static_cast<BYTE>(seed * 31 + i);
  return k;
}

void Register(CPackArchive& a, TestPackers& p) {
  a.AddPacker(&p.zlib);
  a.AddPacker(&p.stored);
}

void AddText(CPackArchive& a, const char* name, const std::string& text, CPacker* packer = nullptr) {
  CMemoryStream in;
  in.OpenRead(text.data(), static_cast<int>(text.size()));
  a.AddFileFromMemory(name, &in, -1, packer);
  a.Flush();
}

std::string Read(CFileArchive& a, const char* name) {
  DWORD size = 0;
  void* p = a.ReadFile(name, &size);
  std::string text(static_cast<const char*>(p), size);
  XxxFileFree(p);
  return text;
}

class Names : public CFileVisitor {
 public:
  void OnFile(const CXxxString& name, DWORD) override { seen.insert(name.GetText()); }
  std::set<std::string> seen;
};

}  // namespace

TEST(PackArchive, NewEmptyArchiveIsHeaderAndEmptyDirectory) {
  ScratchFolder dir;
  TestPackers p;
  CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(a, p);
  a.Flush();
  auto bytes = ReadBytes(dir / "a.ork");
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12),
            (std::vector<unsigned char>{0xC0, 0x01, 0xB4, 0xB3, 2, 0, 0, 0, 2, 0, 0, 0}));
  DWORD count, offset;
  std::memcpy(&count, &bytes[12], 4);
  std::memcpy(&offset, &bytes[16], 4);
  EXPECT_EQ(count ^ XxxArchiveCountMask(Key(1), Key(2)), 0u);
  EXPECT_EQ(offset ^ XxxArchiveOffsetMask(Key(1), Key(2)), 20u);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.ork.tmp"));
}

TEST(PackArchive, AddReplaceRemoveAndCaseInsensitiveLookUp) {
  ScratchFolder dir;
  TestPackers p;
  {
    CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
    Register(a, p);
    AddText(a, "gameserver.BIN", std::string(5000, 'g'));
    AddText(a, "Stored.txt", "plain", &p.stored);
    AddText(a, "Empty", "");
    EXPECT_EQ(Read(a, "GameServer.bin"), std::string(5000, 'g'));
    DWORD size = 99;
    EXPECT_EQ(a.ReadFile("empty", &size), nullptr);
    EXPECT_EQ(size, 0u);
    AddText(a, "GAMESERVER.bin", "replaced");
    EXPECT_EQ(a.GetFileCount(), 3);
    EXPECT_EQ(a.RemoveFile("stored.txt"), 1);
    EXPECT_EQ(a.RemoveFile("stored.txt"), 0);
  }
  CPackArchive b(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(b, p);
  b.ReadDirectory();
  EXPECT_EQ(b.GetFileCount(), 2);
  EXPECT_EQ(Read(b, "gameserver.bin"), "replaced");
  EXPECT_FALSE(b.FileExists("Stored.txt"));
}

TEST(PackArchive, SameNameTwiceBeforeOneFlushKeepsBothFirstWins) {
  ScratchFolder dir;
  TestPackers p;
  CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(a, p);
  CMemoryStream one, two;
  one.OpenRead("one", 3);
  two.OpenRead("two", 3);
  a.AddFileFromMemory("x", &one, -1, nullptr);
  a.AddFileFromMemory("x", &two, -1, nullptr);
  a.Flush();
  EXPECT_EQ(a.GetFileCount(), 2);
  EXPECT_EQ(Read(a, "X"), "one");
  CPackArchiveReader r(Key(1), Key(2), (dir / "a.ork").c_str());
  r.AddPacker(&p.zlib);
  r.ReadDirectory();
  EXPECT_EQ(Read(r, "x"), "two");  // the reader keeps the later entry
}

TEST(PackArchive, EnumFilesPrefixAndPattern) {
  ScratchFolder dir;
  TestPackers p;
  CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(a, p);
  for (const char* name : {"Maps\\one.scn", "maps\\two.scn", "Maps\\sub\\two.xml", "Other.scn"}) AddText(a, name, "d");
  Names lower, upper;
  a.EnumFiles("Maps\\", 5, "*.scn", 5, &lower);
  a.EnumFiles("Maps\\", 5, "*.SCN", 5, &upper);
  EXPECT_EQ(lower.seen, (std::set<std::string>{"one.scn", "two.scn"}));
  EXPECT_TRUE(upper.seen.empty());
  // The reader gives the same names, the prefix stripped.
  CPackArchiveReader r(Key(1), Key(2), (dir / "a.ork").c_str());
  r.AddPacker(&p.zlib);
  r.ReadDirectory();
  Names read, all;
  r.EnumFiles("Maps\\", 5, "*.scn", 5, &read);
  EXPECT_EQ(read.seen, (std::set<std::string>{"one.scn", "two.scn"}));
  r.EnumFiles(nullptr, 0, "*.scn", 5, &all);
  EXPECT_EQ(all.seen, (std::set<std::string>{"Maps\\one.scn", "maps\\two.scn", "Other.scn"}));
}

TEST(PackArchive, ZlibLevelsFollowTheMode) {
  CZlibPacker z;
  const int cases[][2] = {{0, 1}, {1, -1}, {2, 9}, {7, -1}};
  for (const auto& c : cases) {
    z.SetMode(c[0]);
    EXPECT_EQ(z.GetLevel(), c[1]) << c[0];
  }
  EXPECT_EQ(CPacker().GetId(), 0u);
  EXPECT_EQ(z.GetId(), 1u);
  EXPECT_TRUE(z.IsCompressing());
}

TEST(PackArchive, PackWithMinusOneTakesTheWholeSource) {
  CZlibPacker z;
  std::string data(3000, 'q');
  CMemoryStream in, packed, out;
  in.OpenRead(data.data(), 3000);
  in.Seek(1000, STREAM_SEEK_SET);
  packed.OpenWrite(0, 1024);
  int size = z.Pack(&packed, &in, -1);
  EXPECT_EQ(size, packed.GetSize());
  packed.Open(STREAM_READ);
  out.OpenWrite(0, 1024);
  EXPECT_EQ(z.Unpack(&out, &packed, size), 3000);
}

TEST(PackArchive, EachKeyPairGivesADifferentFileThatReadsBack) {
  ScratchFolder dir;
  TestPackers p;
  std::vector<std::vector<unsigned char>> files;
  const BYTE pairs[][2] = {{1, 2}, {2, 1}, {1, 3}, {4, 2}};
  for (const auto& pair : pairs) {
    std::string path = dir / ("k" + std::to_string(pair[0]) + std::to_string(pair[1]));
    {
      CPackArchive a(Key(pair[0]), Key(pair[1]), path.c_str());
      Register(a, p);
      AddText(a, "Entry.bin", "the same content in every archive");
    }
    CPackArchiveReader r(Key(pair[0]), Key(pair[1]), path.c_str());
    r.AddPacker(&p.zlib);
    r.ReadDirectory();
    EXPECT_EQ(Read(r, "entry.bin"), "the same content in every archive");
    files.push_back(ReadBytes(path));
  }
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j) EXPECT_NE(files[i], files[j]) << i << " " << j;
  // The wrong keys do not read it.
  CPackArchiveReader wrong(Key(9), Key(9), (dir / "k12").c_str());
  wrong.AddPacker(&p.zlib);
  EXPECT_NE(ThrownCode([&] { wrong.ReadDirectory(); Read(wrong, "entry.bin"); }), 0u);
}

TEST(PackArchive, VersionOneArchiveReadsPlainAndIsRewrittenScrambled) {
  ScratchFolder dir;
  // Version 1: plain header fields, data and directory; one stored entry.
  std::vector<unsigned char> v1 = {0xC0, 0x01, 0xB4, 0xB3, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 23, 0, 0, 0, 'a', 'b', 'c'};
  const char name[] = "Old.txt";
  v1.insert(v1.end(), name, name + sizeof(name));
  for (DWORD v : {20u, 3u, 3u, 0u, 0u})
    for (int i = 0; i < 4; ++i) v1.push_back(static_cast<unsigned char>(v >> (8 * i)));
  WriteBytes(dir / "v1.ork", v1);
  TestPackers p;
  CPackArchive a(Key(1), Key(2), (dir / "v1.ork").c_str());
  Register(a, p);
  EXPECT_EQ(Read(a, "old.txt"), "abc");
  AddText(a, "New.txt", "new");
  CPackArchiveReader r(Key(1), Key(2), (dir / "v1.ork").c_str());
  r.AddPacker(&p.zlib);
  r.AddPacker(&p.stored);
  r.ReadDirectory();
  EXPECT_EQ(r.GetVersion(), 2u);
  EXPECT_EQ(Read(r, "OLD.TXT"), "abc");
  EXPECT_EQ(Read(r, "new.txt"), "new");
}

TEST(PackArchive, ReaderHashTableGrowsAndFindsEveryEntry) {
  ScratchFolder dir;
  TestPackers p;
  CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(a, p);
  std::vector<std::string> data(130);
  std::vector<CMemoryStream> streams(130);
  for (int i = 0; i < 130; ++i) {
    data[i] = "entry " + std::to_string(i);
    streams[i].OpenRead(data[i].data(), static_cast<int>(data[i].size()));
    a.AddFileFromMemory(("Dir\\File" + std::to_string(i) + ".dat").c_str(), &streams[i], -1, nullptr);
  }
  a.Flush();
  chmod((dir / "a.ork").c_str(), 0444);  // the reader reads a read-only file
  CPackArchiveReader r(Key(1), Key(2), (dir / "a.ork").c_str());
  r.AddPacker(&p.zlib);
  r.ReadDirectory();
  EXPECT_EQ(r.GetBucketCount(), 255);
  for (int i = 0; i < 130; ++i) EXPECT_EQ(Read(r, ("dir\\FILE" + std::to_string(i) + ".DAT").c_str()), data[i]);
  EXPECT_EQ(XxxPackNameHash("Ab"), XxxPackNameHash("aB"));
  EXPECT_EQ(XxxPackNameHash("\x80"), 0xFFFFFF80u);
}

TEST(PackArchive, FailuresGiveTheirCodes) {
  ScratchFolder dir;
  TestPackers p;
  WriteBytes(dir / "bad.ork", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c'});
  WriteBytes(dir / "empty.ork", {});
  CPackArchive bad(Key(1), Key(2), (dir / "bad.ork").c_str());
  Register(bad, p);
  EXPECT_EQ(ThrownCode([&] { bad.ReadDirectory(); }), 0x80048811u);
  // A damaged archive is never written over by a Flush.
  EXPECT_EQ(ThrownCode([&] { bad.Flush(); }), 0x80048811u);
  EXPECT_EQ(ReadBytes(dir / "bad.ork").size(), 10u);

  CPackArchive empty(Key(1), Key(2), (dir / "empty.ork").c_str());
  Register(empty, p);
  empty.ReadDirectory();
  EXPECT_EQ(empty.GetFileCount(), 0);
  CPackArchiveReader emptyReader(Key(1), Key(2), (dir / "empty.ork").c_str());
  EXPECT_EQ(ThrownCode([&] { emptyReader.ReadDirectory(); }), 0x8004880Cu);
  CPackArchiveReader missing(Key(1), Key(2), (dir / "none.ork").c_str());
  missing.ReadDirectory();
  EXPECT_EQ(missing.GetEntryCount(), 0);

  {
    CPackArchive a(Key(1), Key(2), (dir / "z.ork").c_str());
    Register(a, p);
    AddText(a, "x", "zzz");
    EXPECT_EQ(ThrownCode([&] { a.AddFile("y", (dir / "nofile").c_str(), nullptr, false); a.Flush(); }), 0x80048806u);
  }
  CPackArchive onlyStored(Key(1), Key(2), (dir / "z.ork").c_str());
  onlyStored.AddPacker(&p.stored);
  EXPECT_EQ(ThrownCode([&] { onlyStored.ReadDirectory(); }), 0x80048818u);
  chmod((dir / "z.ork").c_str(), 0444);
  if (geteuid() != 0) {
    CPackArchive readOnly(Key(1), Key(2), (dir / "z.ork").c_str());
    Register(readOnly, p);
    EXPECT_EQ(ThrownCode([&] { readOnly.ReadDirectory(); }), 0x80048806u);
  }
  EXPECT_TRUE(CPackArchive::IsPackedArchive((dir / "z.ork").c_str()));
  EXPECT_FALSE(CPackArchive::IsPackedArchive((dir / "bad.ork").c_str()));
  EXPECT_FALSE(CPackArchive::IsPackedArchiveBuffer("\xC0\x01\xB4", 3));
}

TEST(PackArchive, AddFileDeletesItsSourceOnlyAfterSuccess) {
  ScratchFolder dir;
  TestPackers p;
  WriteBytes(dir / "src.bin", {1, 2, 3, 4});
  CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
  Register(a, p);
  a.AddFile("Src.bin", (dir / "src.bin").c_str(), &p.stored, true);
  a.Flush();
  EXPECT_FALSE(std::filesystem::exists(dir / "src.bin"));
  EXPECT_EQ(Read(a, "src.bin"), std::string("\x01\x02\x03\x04", 4));
}

TEST(PackArchive, EveryTruncationAndSeededCorruptionFailsCleanly) {
  ScratchFolder dir;
  TestPackers p;
  std::string path = dir / "good.ork";
  {
    CPackArchive a(Key(1), Key(2), path.c_str());
    Register(a, p);
    AddText(a, "A.txt", std::string(300, 'a') + "tail");
    AddText(a, "B.txt", "stored", &p.stored);
  }
  auto good = ReadBytes(path);
  auto tryRead = [&](const std::vector<unsigned char>& bytes) {
    WriteBytes(dir / "t.ork", bytes);
    CPackArchiveReader r(Key(1), Key(2), (dir / "t.ork").c_str());
    r.AddPacker(&p.zlib);
    r.AddPacker(&p.stored);
    return ThrownCode([&] {
      r.ReadDirectory();
      for (const char* name : {"A.txt", "B.txt"}) {
        DWORD size = 0;
        XxxFileFree(r.ReadFile(name, &size));
      }
    });
  };
  const std::set<DWORD> allowed = {0, 0x80048001u, 0x8004880Cu, 0x80048811u, 0x80048818u};
  for (size_t n = 0; n < good.size(); ++n) {
    DWORD code = tryRead(std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(n)));
    EXPECT_TRUE(allowed.count(code)) << n << " " << std::hex << code;
    if (n > 0) {
      EXPECT_NE(code, 0u) << n;
    }
  }
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    auto bad = good;
    for (int k = 0; k < 2; ++k) bad[random() % bad.size()] = static_cast<unsigned char>(random());
    DWORD code = tryRead(bad);
    EXPECT_TRUE(allowed.count(code)) << round << " " << std::hex << code;
  }
}

TEST(PackArchiveReader, NullNamesFindNothingAndUnknownPackersFailTheOpening) {
  ScratchFolder dir;
  TestPackers p;
  {
    CPackArchive a(Key(1), Key(2), (dir / "a.ork").c_str());
    Register(a, p);
    AddText(a, "Packed.txt", std::string(200, 'p'));
  }
  CPackArchiveReader r(Key(1), Key(2), (dir / "a.ork").c_str());
  r.AddPacker(&p.zlib);
  r.ReadDirectory();
  ASSERT_EQ(r.GetEntryCount(), 1);
  DWORD size = 7, time = 7;
  EXPECT_FALSE(r.FileExists(nullptr));
  EXPECT_FALSE(r.GetFileInfo(nullptr, &size, &time));
  EXPECT_EQ(r.ReadFile(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(r.Find(nullptr), nullptr);
  // A reader without the entry's packer refuses the archive when it opens it.
  CPackArchiveReader storedOnly(Key(1), Key(2), (dir / "a.ork").c_str());
  storedOnly.AddPacker(&p.stored);
  EXPECT_EQ(ThrownCode([&] { storedOnly.ReadDirectory(); }), 0x80048818u);
}

// Entries up to 16 MiB are read whole, larger ones streamed: both are
// unscrambled.
TEST(PackArchiveReader, EntriesAtAndPastTheWholeReadLimitReadBack) {
  ScratchFolder dir;
  TestPackers p;
  const DWORD limit = 16u << 20;
  std::string data(limit + 1, '\0');
  for (DWORD i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131u + (i >> 16));
  {
    CPackArchive a(Key(1), Key(2), (dir / "big.ork").c_str());
    Register(a, p);
    CMemoryStream at, past;
    at.OpenRead(data.data(), static_cast<int>(limit));
    past.OpenRead(data.data(), static_cast<int>(limit + 1));
    a.AddFileFromMemory("At.bin", &at, -1, &p.stored);
    a.AddFileFromMemory("Past.bin", &past, -1, &p.stored);
    a.Flush();
  }
  CPackArchiveReader r(Key(1), Key(2), (dir / "big.ork").c_str());
  r.AddPacker(&p.stored);
  r.ReadDirectory();
  ASSERT_EQ(r.GetVersion(), 2u);
  for (DWORD n : {limit, limit + 1}) {
    const std::string back = Read(r, n == limit ? "at.bin" : "past.bin");
    ASSERT_EQ(back.size(), n);
    EXPECT_TRUE(std::memcmp(back.data(), data.data(), n) == 0) << n;
  }
}

// An entry whose packed bytes give fewer bytes than its directory entry
// states is refused, not handed out with a zero tail.
TEST(PackArchiveReader, ShortUnpackIsAnError) {
  ScratchFolder dir;
  CZlibPacker zlib;
  CMemoryStream in, packed;
  in.OpenRead("abc", 3);
  packed.OpenWrite(0, 256);
  const int packedSize = zlib.Pack(&packed, &in, -1);
  for (DWORD stated : {3u, 4u}) {
    // Version 1: plain header, data and directory; one zlib entry.
    std::vector<unsigned char> v1 = {0xC0, 0x01, 0xB4, 0xB3, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    const DWORD directory = 20 + static_cast<DWORD>(packedSize);
    for (int i = 0; i < 4; ++i) v1.push_back(static_cast<unsigned char>(directory >> (8 * i)));
    v1.insert(v1.end(), packed.GetBuffer(), packed.GetBuffer() + packedSize);
    const char name[] = "A.txt";
    v1.insert(v1.end(), name, name + sizeof(name));
    for (DWORD v : {20u, static_cast<DWORD>(packedSize), stated, 0u, 1u})
      for (int i = 0; i < 4; ++i) v1.push_back(static_cast<unsigned char>(v >> (8 * i)));
    WriteBytes(dir / "v1.ork", v1);
    CPackArchiveReader r(Key(1), Key(2), (dir / "v1.ork").c_str());
    r.AddPacker(&zlib);
    r.ReadDirectory();
    ASSERT_EQ(r.GetEntryCount(), 1);
    std::string text;
    EXPECT_EQ(ThrownCode([&] { text = Read(r, "a.txt"); }), stated == 3 ? 0u : 0x80048001u) << stated;
    if (stated == 3) {
      EXPECT_EQ(text, "abc");
    }
  }
}

// Folder files are enumerated with DOS dates: year since 1980, month 1-12,
// day, hour, minute, second / 2.
TEST(FolderArchive, EnumeratedTimesAreDosDates) {
  class Times : public CFileVisitor {
   public:
    void OnFile(const CXxxString&, DWORD time) override { seen.push_back(time); }
    std::vector<DWORD> seen;
  };
  struct Case {
    int year, month, day, hour, minute, second;
  } cases[] = {{2021, 12, 31, 23, 59, 58}, {2020, 1, 1, 0, 0, 0}, {2009, 7, 15, 12, 30, 31}};
  for (const Case& c : cases) {
    ScratchFolder dir;
    WriteBytes(dir / "f.bin", {1});
    struct tm t = {};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    t.tm_isdst = -1;
    const time_t seconds = mktime(&t);
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f.bin").c_str(), times, 0), 0);
    CFolderArchive f(dir.Path().c_str());
    Times times2;
    f.EnumFiles(nullptr, 0, "*", 1, &times2);
    ASSERT_EQ(times2.seen.size(), 1u);
    const DWORD date = static_cast<DWORD>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    const DWORD clock = static_cast<DWORD>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    EXPECT_EQ(times2.seen[0], (date << 16) | clock) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(FolderArchive, ReadsFilesAndEnumeratesRelativePaths) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir / "Maps/sub");
  WriteBytes(dir / "Maps/one.scn", {'1'});
  WriteBytes(dir / "Maps/sub/two.scn", {'2', '2'});
  CFolderArchive f(dir.Path().c_str());
  EXPECT_TRUE(f.FileExists("Maps\\one.scn"));
  DWORD size = 0, time = 0;
  EXPECT_TRUE(f.GetFileInfo("Maps\\sub\\two.scn", &size, &time));
  EXPECT_EQ(size, 2u);
  EXPECT_GT(time, 1000000000u);
  EXPECT_EQ(Read(f, "maps\\SUB\\two.scn"), "22");
  Names names;
  f.EnumFiles("Maps\\", 5, "*.scn", 5, &names);
  EXPECT_EQ(names.seen, (std::set<std::string>{"one.scn", "sub\\two.scn"}));
  Names none;
  f.EnumFiles("Missing\\", 8, "*", 1, &none);
  EXPECT_TRUE(none.seen.empty());
  EXPECT_EQ(ThrownCode([&] { f.ReadFile("nothing.here", &size); }), 0x80048806u);
}

// The kept start of a key stream gives the same bytes as the stream itself,
// for runs shorter than, as long as and longer than what it keeps, in any
// order of lengths.
TEST(ScrambleKeyCache, GivesTheStreamsBytesAroundItsLimit) {
  constexpr int kLimit = 64;
  CScrambleKeyCache cache(Key(5), kLimit);
  CScrambleKeyCache unlimited(Key(5), 0);
  std::mt19937 random(11);
  for (int length : {0, 1, 7, 8, 9, 33, 63, 64, 65, 200, 5, 64, 1000, 3}) {
    std::vector<BYTE> data(static_cast<size_t>(length) + 1);
    for (BYTE& b : data) b = static_cast<BYTE>(random());
    std::vector<BYTE> expected = data;
    CScrambleKeyStream(Key(5)).Apply(expected.data(), length);
    std::vector<BYTE> got = data;
    cache.Apply(got.data(), length);
    EXPECT_EQ(got, expected) << length;
    got = data;
    unlimited.Apply(got.data(), length);
    EXPECT_EQ(got, expected) << length;
  }
}
