/*
 * Exercises one data file object over its different targets: a disk file, a count without output,
 * a caller's buffer and a shared blob. The object is reopened within a test, and the checks centre
 * on the running total and on transfers longer than the target.
 */
#include "core/XxxDataFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/MemoryControl.h"

namespace {

// The file is still created, but stays empty while total adds up 10 + 6 = 16.
TEST(XxxDataFile, CountOnlyWritesNothing) {
  const std::string path = testing::TempDir() + "hG_count_only.dat";
  CXxxDataFile data;
  ASSERT_TRUE(data.OpenWrite(path.c_str(), CXxxDataFile::kCountOnly));
  const BYTE bytes[10] = {};
  EXPECT_TRUE(data.Write(bytes, 10));
  EXPECT_TRUE(data.Write(bytes, 6));
  EXPECT_EQ(data.total, 16);
  data.Close();
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), EOF);
  std::fclose(file);
  unlink(path.c_str());
}

TEST(XxxDataFile, FileRoundTripAndShortReads) {
  const std::string path = testing::TempDir() + "hG_round_trip.dat";
  CXxxDataFile data;
  ASSERT_TRUE(data.OpenWrite(path.c_str(), CXxxDataFile::kWrite));
  DWORD header[2] = {3, 8};
  EXPECT_TRUE(data.Transfer(header, sizeof(header)));
  data.Close();
  ASSERT_TRUE(data.OpenRead(path.c_str()));
  // Filled with ones, so that the 3 found later must have come from the file.
  DWORD back[3] = {1, 1, 1};
  EXPECT_FALSE(data.Read(back, sizeof(back)));  // only 8 bytes are there
  EXPECT_EQ(back[0], 3u);
  // The total counts the 12 bytes asked for, not the 8 found, and restarted at opening: with the 8
  // written before it would be 20.
  EXPECT_EQ(data.total, 12);
  data.Close();
  EXPECT_FALSE(data.OpenRead((path + ".missing").c_str()));
  EXPECT_FALSE(data.Read(back, 4));
  unlink(path.c_str());
}

TEST(XxxDataFile, BuffersAndBlobsNeverPassTheirEnd) {
  BYTE buffer[4] = {};
  CXxxDataFile data;
  data.OpenWriteBuffer(buffer, sizeof(buffer), CXxxDataFile::kWrite);
  const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
  // The four bytes that fit are still written, although the call fails.
  EXPECT_FALSE(data.Write(bytes, 6));
  EXPECT_EQ(buffer[3], 4);

  CXxxSharedBuffer blob;
  blob.data = XxxAlloc(3, XXX_ALLOC_ZEROFILL, "", 1, nullptr, nullptr);
  std::memcpy(blob.data, "abc", 3);
  blob.size = 3;
  // One reference is for the data file to give up in Close, the other for the test's own Release.
  blob.refCount = 2;
  ASSERT_TRUE(data.OpenBlob(&blob));
  char out[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_FALSE(data.Read(out, 5));
  // The part of the output that the blob could not supply is filled with zeros.
  EXPECT_EQ(std::string(out, 5), std::string("abc\0\0", 5));
  data.Close();  // releases one reference: the data stays
  EXPECT_EQ(blob.refCount, 1);
  EXPECT_NE(blob.data, nullptr);
  blob.Release();
  EXPECT_EQ(blob.data, nullptr);
  EXPECT_EQ(blob.size, 0);
}

}  // namespace
