// The range-vector cache read from files made by hand from the byte layout:
// a file that holds what its counts say is read, every count is checked
// against the body, and a cache written by another build is not read. Also
// the arc tangent table, pinned by its checksum.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/objects/Crc32.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/ShapeTableFixture.h"

namespace fs = std::filesystem;

namespace {

class RangeVectorCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureShapeTable();
    m_Folder = fs::temp_directory_path() / ("vorna-rvc-" + std::to_string(getpid()));
    fs::remove_all(m_Folder);
    SetRangeVectorCacheFolder(m_Folder.c_str());
  }
  void TearDown() override {
    SetRangeVectorCacheFolder(ShapeTableCacheFolder().c_str());
    fs::remove_all(m_Folder);
  }
  fs::path m_Folder;
};

void PutInt(std::vector<BYTE>& out, LONG v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i)));
}
void PutCacheFloat(std::vector<BYTE>& out, float v) {
  LONG bits;
  std::memcpy(&bits, &v, 4);
  PutInt(out, bits);
}

// A cache file of range 0 by hand: version 3, the body size, aiCount[0],
// the cells (dx, dy, two zero bytes, distance), then per octant its total,
// its count of range 0 and its entries; octant 7 holds lastOctantBytes of
// one entry (20 make it whole: dx, dy, 0, 0, distance, n = 0, pointer, link).
std::vector<BYTE> HandMadeCache(const RangeVector& built, float firstDistance, int lastOctantBytes) {
  std::vector<BYTE> body;
  const LONG cells = built.aiCount[0];
  PutInt(body, cells);
  for (LONG i = 0; i < cells; ++i) {
    body.push_back(static_cast<BYTE>(built.pRangeCells[i].dx));
    body.push_back(static_cast<BYTE>(built.pRangeCells[i].dy));
    body.push_back(0);
    body.push_back(0);
    PutCacheFloat(body, i == 0 ? firstDistance : built.pRangeCells[i].fDistance);
  }
  for (int s = 0; s < 7; ++s) {
    PutInt(body, 0);
    PutInt(body, 0);
  }
  PutInt(body, lastOctantBytes > 0 ? 1 : 0);
  PutInt(body, lastOctantBytes > 0 ? 1 : 0);
  std::vector<BYTE> entry = {1, 0, 0, 0};
  PutCacheFloat(entry, 0.5f);
  PutInt(entry, 0);
  PutInt(entry, 0);
  PutInt(entry, 0);
  body.insert(body.end(), entry.begin(), entry.begin() + lastOctantBytes);
  std::vector<BYTE> file;
  PutInt(file, 3);
  PutInt(file, static_cast<LONG>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST_F(RangeVectorCacheTest, HandMadeFileIsRead) {
  RangeVector* built = BuildRangeVector(1, 0);
  ASSERT_GT(built->aiCount[0], 0);
  const std::vector<BYTE> file = HandMadeCache(*built, 0.25f, 20);
  EXPECT_EQ(file.size(), 8u + 4 + 8 * built->aiCount[0] + 8 * 8 + 20);
  WriteFile(GetRangeVectorCachePath(1, 0), file);
  RangeVector* read = LoadRangeVector(1, 0, false);
  ASSERT_NE(read->pBlock, nullptr);  // read from the file, not built
  EXPECT_EQ(read->aiCount[0], built->aiCount[0]);
  EXPECT_EQ(read->pRangeCells[0].fDistance, 0.25f);  // the file's own value
  EXPECT_EQ(read->aOctant[7].iTotal, 1);
  EXPECT_EQ(read->aOctant[7].pEntries[0].dx, 1);
  EXPECT_EQ(read->aOctant[6].iTotal, 0);
  EXPECT_EQ(read->aiExtent[0], built->aiExtent[0]);
  ReleaseRangeVector(&read);
  ReleaseRangeVector(&built);
}

// The reach of each range is measured from the cells a file holds, not
// assumed from the range: a cell farther out than its range widens it, so
// walks near a grid's edge keep their bounds.
TEST_F(RangeVectorCacheTest, AFilesCellsGiveTheReachOfTheirRange) {
  RangeVector* built = BuildRangeVector(1, 0);
  ASSERT_GT(built->aiCount[0], 0);
  EXPECT_LE(built->aiExtent[0], 1);
  std::vector<BYTE> file = HandMadeCache(*built, 0.25f, 20);
  file[12] = static_cast<BYTE>(-40);  // the first cell's dx
  WriteFile(GetRangeVectorCachePath(1, 0), file);
  RangeVector* read = LoadRangeVector(1, 0, false);
  ASSERT_NE(read->pBlock, nullptr);
  EXPECT_EQ(read->pRangeCells[0].dx, -40);
  EXPECT_EQ(read->aiExtent[0], 40);
  ReleaseRangeVector(&read);
  ReleaseRangeVector(&built);
}

// An octant whose entries run past the body was read past its end (the
// entries were checked from the total on, before its counts). Each case is
// refused, the vector is built anew and its file rewritten.
TEST_F(RangeVectorCacheTest, CountsBeyondTheBodyAreRefused) {
  RangeVector* built = BuildRangeVector(1, 0);
  struct SCase {
    const char* what;
    float distance;
    int entryBytes;
  };
  const SCase cases[] = {{"entry one word short", 0.0f, 16},
                         {"entry one byte short", 0.0f, 19},
                         {"distance past the range", 1.5f, 20},
                         {"negative distance", -0.5f, 20},
                         {"distance not a number", std::nanf(""), 20}};
  const std::string path = GetRangeVectorCachePath(1, 0);
  for (const SCase& c : cases) {
    WriteFile(path, HandMadeCache(*built, c.distance, c.entryBytes));
    RangeVector* read = LoadRangeVector(1, 0, false);
    ASSERT_NE(read, nullptr) << c.what;
    EXPECT_EQ(read->aiCount[0], built->aiCount[0]) << c.what;
    EXPECT_EQ(read->pRangeCells[0].fDistance, built->pRangeCells[0].fDistance) << c.what;
    EXPECT_EQ(read->aOctant[7].iTotal, built->aOctant[7].iTotal) << c.what;
    ReleaseRangeVector(&read);
    EXPECT_NE(fs::file_size(path), HandMadeCache(*built, 0.0f, c.entryBytes).size()) << c.what;  // rewritten
  }
  // Every cut of a sound file, with its size word fixed, is refused too.
  const std::vector<BYTE> whole = HandMadeCache(*built, 0.0f, 20);
  for (std::size_t cut = 8; cut < whole.size(); ++cut) {
    std::vector<BYTE> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const LONG size = static_cast<LONG>(cut - 8);
    std::memcpy(&part[4], &size, 4);
    WriteFile(path, part);
    RangeVector* read = LoadRangeVector(1, 0, false);
    EXPECT_EQ(read->aOctant[7].iTotal, built->aOctant[7].iTotal) << cut;
    ReleaseRangeVector(&read);
  }
  ReleaseRangeVector(&built);
}

// Files lie below a folder named by the build; another build's file is not
// read, whatever it holds.
TEST_F(RangeVectorCacheTest, AnotherBuildsCacheIsNotRead) {
  const std::string stamp = GetRangeVectorBuildStamp();
  EXPECT_EQ(stamp.rfind("build-", 0), 0u);
  EXPECT_NE(GetRangeVectorCachePath(1, 0).find("/" + stamp + "/"), std::string::npos);
  RangeVector* built = BuildRangeVector(1, 0);
  const std::string other = (m_Folder / "build-00000000" / "_RangeVector_1_0_.dat").string();
  WriteFile(other, HandMadeCache(*built, 0.25f, 20));
  RangeVector* read = LoadRangeVector(1, 0, false);
  EXPECT_EQ(read->pRangeCells[0].fDistance, built->pRangeCells[0].fDistance);
  EXPECT_TRUE(fs::exists(GetRangeVectorCachePath(1, 0)));
  ReleaseRangeVector(&read);
  ReleaseRangeVector(&built);
}

// Past a file size limit the cache is not written, and the program goes on
// (the limit's signal would end it): the write answers false and leaves
// neither the file nor its temporary behind.
TEST_F(RangeVectorCacheTest, AFileSizeLimitFailsTheWriteAndEndsNothing) {
  RangeVector* built = BuildRangeVector(1, 30);
  const std::string path = GetRangeVectorCachePath(1, 30);
  EXPECT_EXIT(
      {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
        const bool saved = built->Save();
        std::_Exit(saved ? 1 : fs::exists(path) ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(path));
  for (const auto& entry : fs::recursive_directory_iterator(m_Folder))
    EXPECT_EQ(entry.path().extension(), "") << entry.path() << " was left behind";
  ReleaseRangeVector(&built);
}

// Writing a cache file removes the folders of other builds: exactly the
// folders named "build-" and eight lower-case hexadecimal digits, with
// everything in them, but never what a link points to; links of that name,
// files and other names stay.
TEST_F(RangeVectorCacheTest, WritingRemovesOtherBuildsFolders) {
  const fs::path outside = fs::temp_directory_path() / ("vorna-rvc-outside-" + std::to_string(getpid()));
  fs::remove_all(outside);
  WriteFile((outside / "keep.dat").string(), {1, 2, 3});
  struct SCase {
    const char* name;
    enum { kFolder, kFile, kLink } kind;
    bool removed;
  };
  const SCase cases[] = {{"build-00000000", SCase::kFolder, true},
                         {"build-0123abcd", SCase::kFolder, true},
                         {"build-ffffffff", SCase::kFolder, true},
                         {"build-0000000", SCase::kFolder, false},
                         {"build-000000000", SCase::kFolder, false},
                         {"build-0000000g", SCase::kFolder, false},
                         {"build-ABCDEF01", SCase::kFolder, false},
                         {"Build-00000000", SCase::kFolder, false},
                         {"build-00000000.old", SCase::kFolder, false},
                         {"build-11111111", SCase::kFile, false},
                         {"build-22222222", SCase::kLink, false},
                         {"shapes", SCase::kFolder, false}};
  for (const SCase& c : cases) {
    const fs::path path = m_Folder / c.name;
    if (c.kind == SCase::kFolder) {
      WriteFile((path / "_RangeVector_1_0_.dat").string(), {4, 5, 6});
      fs::create_directory_symlink(outside, path / "link");
    } else if (c.kind == SCase::kFile) {
      WriteFile(path.string(), {7});
    } else {
      fs::create_directory_symlink(outside, path);
    }
  }
  RangeVector* read = LoadRangeVector(1, 0, false);
  ReleaseRangeVector(&read);
  EXPECT_TRUE(fs::exists(GetRangeVectorCachePath(1, 0)));
  for (const SCase& c : cases) {
    const fs::path path = m_Folder / c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.removed) << c.name;
    if (c.kind == SCase::kLink) {
      EXPECT_TRUE(fs::is_symlink(path)) << c.name;
    }
  }
  EXPECT_TRUE(fs::exists(outside / "keep.dat"));
  fs::remove_all(outside);

  // A cache that is read, not written, removes nothing.
  fs::create_directories(m_Folder / "build-00000000");
  read = LoadRangeVector(1, 0, false);
  ReleaseRangeVector(&read);
  EXPECT_TRUE(fs::exists(m_Folder / "build-00000000"));
}

// atan2(f, 1) in degrees for the float f of bit pattern i << 16, built with
// the program's own arc tangent: the same bits on every build. The checksum
// pins the whole table.
TEST(AtanTable, PinnedByItsChecksum) {
  InitAtanTable();
  EXPECT_EQ(XxxCrc32(g_AtanTable, sizeof(g_AtanTable), nullptr), 0xD7DA6BECu);
  auto at = [](float f) {
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return g_AtanTable[bits >> 16];
  };
  EXPECT_EQ(at(0.0f), 0.0f);
  EXPECT_TRUE(std::signbit(at(-0.0f)));
  EXPECT_EQ(at(1.0f), 45.0f);
  EXPECT_EQ(at(-1.0f), -45.0f);
  EXPECT_EQ(at(INFINITY), 90.0f);
  EXPECT_EQ(at(-INFINITY), -90.0f);
  EXPECT_TRUE(std::isnan(g_AtanTable[0x7FC0]));
  // Within a few units in the last place of the library's value.
  for (DWORD i = 0; i < 65536; ++i) {
    DWORD pattern = i << 16;
    float f;
    std::memcpy(&f, &pattern, 4);
    if (!std::isfinite(f)) continue;
    const float expected = static_cast<float>(std::atan(static_cast<double>(f)) * 57.29577951);
    ASSERT_NEAR(g_AtanTable[i], expected, std::fabs(expected) * 3.0e-7f + 1.0e-30f) << i;
  }
}

}  // namespace
