// The Targa bytes of the minimap export against fixtures written by hand
// from the layout, its size limits, and the atomic write.
#include "editor/dialogs/MinimapTarga.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/VrnFileException.h"

namespace fs = std::filesystem;

namespace {

TEST(MinimapTarga, TwoByTwoPixelsMatchTheHandWrittenFile) {
  // Top row first in memory, 0x??RRGGBB; the file is bottom row first in
  // blue, green, red order.
  const DWORD pixels[4] = {0xFF112233u, 0x00445566u, 0x80778899u, 0x00AABBCCu};
  // Rows follow each other without padding, so the length is 18 + 2 * 2 * 3 = 30 bytes. The first
  // pixel 0xFF112233 loses its top byte and ends up as 33 22 11 at offset 24, behind the six bytes
  // of the bottom row.
  const std::vector<BYTE> expected = {
      0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no identifier, no colour map, type 2, origin 0, 0
      2, 0, 2, 0,                          // width 2, height 2
      24, 0,                               // 24 bits, descriptor 0
      0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA,  // the bottom row
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44,  // the top row
  };
  EXPECT_EQ(EncodeTarga24(pixels, 2, 2), expected);
}

TEST(MinimapTarga, TheHeaderHoldsTheSizeLittleEndianAndTheFileItsTriples) {
  // The low byte of a side comes first: 300 is 0x012C and gives 2C 01, 4096 is 0x1000 and gives 00
  // 10. The 786 bytes of the first case are 18 + 16 * 16 * 3.
  const struct {
    LONG width, height;
    BYTE size[4];
    size_t bytes;
  } cases[] = {{16, 16, {16, 0, 16, 0}, 786},
               {300, 1, {0x2C, 0x01, 1, 0}, 18 + 900},
               {1, 4096, {1, 0, 0x00, 0x10}, 18 + 4096 * 3},
               {kTargaMaxSide, 1, {0xFF, 0xFF, 1, 0}, 18 + 65535 * 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::vector<DWORD> pixels(static_cast<size_t>(c.width) * static_cast<size_t>(c.height), 0x00010203u);
    const std::vector<BYTE> bytes = EncodeTarga24(pixels.data(), c.width, c.height);
    // Fatal on a mismatch, because the slices below index up to byte 20 and would run past a
    // shorter buffer.
    ASSERT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 12, bytes.begin() + 16), std::vector<BYTE>(c.size, c.size + 4));
    EXPECT_EQ(bytes[16], 24);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 18, bytes.begin() + 21), (std::vector<BYTE>{3, 2, 1}));
  }
}

TEST(MinimapTarga, ASizeTheHeaderCannotHoldGivesNoBytes) {
  // Large enough for 65536 x 1, so the first two calls are refused for a side that does not fit 16
  // bits and not for want of pixels.
  const std::vector<DWORD> pixels(65536, 0);
  EXPECT_TRUE(EncodeTarga24(pixels.data(), kTargaMaxSide + 1, 1).empty());
  EXPECT_TRUE(EncodeTarga24(pixels.data(), 1, kTargaMaxSide + 1).empty());
  EXPECT_TRUE(EncodeTarga24(pixels.data(), 0, 1).empty());
  EXPECT_TRUE(EncodeTarga24(pixels.data(), 4, -1).empty());
  EXPECT_TRUE(EncodeTarga24(nullptr, 4, 4).empty());
}

class MinimapTargaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder; the
    // removal clears what an earlier process with the same id may have left.
    folder_ = fs::temp_directory_path() / ("vorna-targa-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(MinimapTargaFileTest, TheFileIsWrittenWholeAndReplacesAnOldOne) {
  // The old text has 44 bytes and the new picture 18 + 3 = 21, so writing over it without cutting
  // would leave an old tail. The inner block closes the stream before the export runs.
  const fs::path path = folder_ / "Map.tga";
  { std::ofstream(path) << "an older and longer picture than the new one"; }
  const DWORD pixels[1] = {0x00102030u};
  WriteTargaFile(path.string().c_str(), EncodeTarga24(pixels, 1, 1));
  std::ifstream in(path, std::ios::binary);
  const std::vector<BYTE> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, EncodeTarga24(pixels, 1, 1));
}

TEST_F(MinimapTargaFileTest, AFolderThatDoesNotExistThrowsWithThePathAndLeavesNoFile) {
  const fs::path path = folder_ / "missing" / "Map.tga";
  const DWORD pixels[1] = {0};
  try {
    WriteTargaFile(path.string().c_str(), EncodeTarga24(pixels, 1, 1));
    FAIL() << "no exception";
  } catch (CVrnFileException& error) {
    EXPECT_EQ(error.m_dwCode, 0x80048805u);
    EXPECT_NE(std::string(error.GetText()).find("Map.tga"), std::string::npos) << error.GetText();
  }
  EXPECT_FALSE(fs::exists(path));
  // Stricter than the check of the path: neither the missing folder nor a temporary file may have
  // been created on the way to the exception.
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
