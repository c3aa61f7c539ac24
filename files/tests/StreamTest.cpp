/*
 * Exercises file streams and memory streams through the same operations: open, read, write, seek,
 * cut, copy and save. Failures are checked by error code, which ThrownCode takes from the call
 * under test, while TryOpen reports through its return value and an error object. File tests work
 * in a ScratchFolder and compare the bytes on disk after the stream has done its work. The two
 * stream kinds report a read past the end with different codes, 0x8004880C for files and
 * 0x80048001 for memory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/FileStream.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/StringBuffer.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

TEST(FileStream, ModeSixCreatesMissingFileModeTwoFails) {
  ScratchFolder dir;
  CFileStream missing((dir / "none.bin").c_str());
  EXPECT_EQ(ThrownCode([&] { missing.Open(STREAM_READ); }), 0x80048806u);
  EXPECT_EQ(missing.GetMode(), STREAM_CLOSED);

  CFileStream created((dir / "new.bin").c_str());
  created.Open(STREAM_READWRITE);
  EXPECT_EQ(created.GetSize(), 0);
  created.WriteText("ab");
  created.Seek(0, STREAM_SEEK_SET);
  EXPECT_EQ(created.ReadByte(), 'a');
  created.Close();
  // WriteText stores a terminating byte after the text, so "ab" takes three bytes.
  EXPECT_EQ(ReadBytes(dir / "new.bin").size(), 3u);

  CFileStream cannot((dir / "no/such/folder/x.bin").c_str());
  CVrnFileException error;
  // TryOpen returns true on failure and fills the error object instead of throwing.
  EXPECT_TRUE(cannot.TryOpen(STREAM_WRITE, error));
  EXPECT_EQ(error.code, 0x80048805u);
  EXPECT_NE(std::strstr(error.GetText(), "x.bin"), nullptr);
}

TEST(FileStream, ReadPastEndAndEmptyLengths) {
  ScratchFolder dir;
  WriteBytes(dir / "f.bin", {1, 2, 3});
  CFileStream s((dir / "f.bin").c_str());
  s.Open(STREAM_READ);
  char buffer[4];
  // Zero and negative lengths do nothing, even a write on a stream opened for reading. The
  // position stays at 0, or the three-byte read below would fail.
  s.Read(buffer, 0);
  s.Read(buffer, -5);
  s.Write(buffer, 0);
  s.Read(buffer, 3);
  EXPECT_EQ(ThrownCode([&] { s.ReadByte(); }), 0x8004880Cu);
}

// Reads at an offset: up to the file's end exactly, one byte past it is the
// read error, and the stream's own position and buffered reading stay.
TEST(FileStream, ReadAtLeavesThePositionAndStopsAtTheEnd) {
  ScratchFolder dir;
  std::vector<unsigned char> bytes(100000);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: bytes[0] is 0 but
  // bytes[256] is 1, so a read from a wrong block shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  WriteBytes(dir / "f.bin", bytes);
  CFileStream s((dir / "f.bin").c_str());
  s.Open(STREAM_READ);
  s.Seek(10, STREAM_SEEK_SET);
  EXPECT_EQ(s.ReadByte(), bytes[10]);
  struct SCase {
    int offset;
    int length;
    DWORD code;
  };
  const SCase cases[] = {{0, 1, 0},         {99999, 1, 0},           {1000, 99000, 0},       {0, 100000, 0},
                         {5, 0, 0},         {99999, 2, 0x8004880Cu}, {100000, 1, 0x8004880Cu}, {-1, 4, 0x8004880Cu},
                         {0, 100001, 0x8004880Cu}};
  for (const SCase& c : cases) {
    // The extra byte holds 0xEE as a guard; a read that stores more than length bytes would
    // overwrite it.
    std::vector<unsigned char> got(static_cast<size_t>(c.length) + 1, 0xEE);
    EXPECT_EQ(ThrownCode([&] { s.ReadAt(c.offset, got.data(), c.length); }), c.code) << c.offset << "+" << c.length;
    if (c.code == 0) {
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + c.length, bytes.begin() + c.offset)) << c.offset;
      EXPECT_EQ(got[static_cast<size_t>(c.length)], 0xEE);
    }
  }
  EXPECT_EQ(s.Tell(), 11);
  EXPECT_EQ(s.ReadByte(), bytes[11]);
  CFileStream closed((dir / "f.bin").c_str());
  char byte;
  EXPECT_EQ(ThrownCode([&] { closed.ReadAt(0, &byte, 1); }), 0x8004880Cu);
}

TEST(FileStream, CutMovesTailOrTruncates) {
  ScratchFolder dir;
  WriteBytes(dir / "f.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  CFileStream s((dir / "f.bin").c_str());
  s.Open(STREAM_READWRITE);
  s.Seek(2, STREAM_SEEK_SET);
  // Removes bytes 2 to 4 and moves the five tail bytes down to offset 2, which leaves the position
  // at the new end, 2 + 5 = 7.
  s.Cut(3);
  EXPECT_EQ(s.Tell(), 7);
  s.Seek(5, STREAM_SEEK_SET);
  s.Cut(100);  // reaches the end: cut to the position
  EXPECT_EQ(s.Tell(), 5);
  s.Close();
  EXPECT_EQ(ReadBytes(dir / "f.bin"), (std::vector<unsigned char>{0, 1, 5, 6, 7}));
}

TEST(FileStream, ErrnoMapsToWriteCodes) {
  struct Case {
    int err;
    DWORD code;
    DWORD win32;
  };
  const Case cases[] = {{EACCES, 0x8004880Du, 5}, {EROFS, 0x8004880Du, 5}, {ENOSPC, 0x8004881Bu, 112}, {EIO, 0x8004881Bu, 1}};
  for (const Case& c : cases) {
    // The call also sets the last error, which is why GetLastError is read straight after it.
    // ENOSPC and EIO share a code and differ only there.
    EXPECT_EQ(XxxFileWriteErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_EQ(GetLastError(), c.win32) << c.err;
  }
  EXPECT_EQ(XxxWin32ErrorFromErrno(ENOENT), 2u);
}

TEST(MemoryStream, GrowsByStepAndFixedBufferOverflows) {
  CMemoryStream grow;
  grow.OpenWrite(16, 32);
  char data[100] = {};
  grow.Write(data, 100);
  // The new capacity is the needed size plus the step, 100 + 32 = 132, not 16 raised in steps of
  // 32.
  EXPECT_EQ(grow.GetCapacity(), 132);

  char fixed[16];
  CMemoryStream f;
  f.OpenWriteFixed(fixed, 16);
  f.Write(data, 10);
  EXPECT_EQ(ThrownCode([&] { f.Write(data, 7); }), 0x80048001u);
}

TEST(MemoryStream, CloseReopenSeekAndCopy) {
  CMemoryStream s;
  s.OpenWrite(4, 4);
  const char ten[] = "0123456789";
  s.Write(ten, 10);
  s.Close();
  s.Open(STREAM_READ);
  EXPECT_EQ(s.GetSize(), 10);
  char back[10];
  s.Read(back, 10);
  EXPECT_EQ(std::memcmp(back, ten, 10), 0);
  EXPECT_EQ(ThrownCode([&] { s.ReadByte(); }), 0x80048001u);
  s.Seek(10, STREAM_SEEK_SET);
  EXPECT_EQ(ThrownCode([&] { s.Seek(11, STREAM_SEEK_SET); }), 0x80048001u);
  EXPECT_EQ(ThrownCode([&] { s.Seek(-1, STREAM_SEEK_SET); }), 0x80048001u);

  // Both -1 and a length beyond the end copy what remains after the position, 10 - 3 = 7 bytes.
  for (int length : {-1, 100}) {
    CMemoryStream target;
    target.OpenWrite(0, 0);
    s.Seek(3, STREAM_SEEK_SET);
    s.CopyTo(&target, length);
    EXPECT_EQ(target.GetSize(), 7);
  }

  int size = 0, capacity = 0;
  // Detaching hands the buffer to the caller, who must release it with XxxFileFree.
  BYTE* p = s.DetachBuffer(&size, &capacity);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 10);
  XxxFileFree(p);
}

TEST(Stream, ReadTextAndSaveToFile) {
  ScratchFolder dir;
  CMemoryStream s;
  s.OpenWrite(0, 16);
  s.WriteText("hello");
  s.WriteText("");
  s.Seek(0, STREAM_SEEK_SET);
  CStringBuffer text;
  s.ReadText(text);
  EXPECT_STREQ(text, "hello");
  s.SaveToFile((dir / "saved.bin").c_str());
  // Six bytes for "hello" and one for the empty text. The saved file holds both although ReadText
  // has already moved the position past the first.
  EXPECT_EQ(ReadBytes(dir / "saved.bin").size(), 7u);
}
