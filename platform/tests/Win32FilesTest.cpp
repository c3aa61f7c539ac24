/*
 * Checks how program paths with backslashes and any letter case are mapped to names on a
 * case-sensitive host, and how files opened through them are read, written, sized and positioned.
 * The fixture builds a small folder tree for each test and removes it afterwards. Path tests
 * compare the resolved host path with the tree, while handle tests follow a file from CreateFileA
 * to CloseHandle and check the last error on the way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

// A temporary folder holding "Game Data/SyncRand.dat" (5 bytes) and
// "Game Data/Maps/".
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorna_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    ASSERT_EQ(mkdir((m_root + "/Game Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_root + "/Game Data/Maps").c_str(), 0755), 0);
    FILE* file = std::fopen((m_root + "/Game Data/SyncRand.dat").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Writes five bytes and no terminator; the size and short-read checks count on that.
    std::fputs("hello", file);
    std::fclose(file);
  }
  void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }
  // The root in program form, with backslashes.
  std::string Program(const std::string& rest) const { return m_root + "\\" + rest; }
  std::string m_root;
};

TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToCase) {
  // The expected path is relative to the root, and "exists" is the return value. The path is
  // filled in even when that is false: components found on disk take their real case, and from the
  // first missing one on the given spelling stays, as in "/Game Data/NoSuch/x.DAT". Doubled
  // separators become one, and a trailing one is kept.
  struct SCase {
    const char* given;
    const char* expected;
    bool exists;
  } cases[] = {
      {"GAME DATA\\syncrand.DAT", "/Game Data/SyncRand.dat", true},
      {"Game Data\\SyncRand.dat", "/Game Data/SyncRand.dat", true},
      {"game data\\MAPS\\", "/Game Data/Maps/", true},
      {"game data\\maps\\New.map", "/Game Data/Maps/New.map", false},
      {"GAME DATA\\NoSuch\\x.DAT", "/Game Data/NoSuch/x.DAT", false},
      {"game data/syncrand.dat", "/Game Data/SyncRand.dat", true},
      {"Game Data\\\\SyncRand.dat", "/Game Data/SyncRand.dat", true},
  };
  for (const SCase& c : cases) {
    std::string resolved;
    EXPECT_EQ(XxxResolvePath(Program(c.given).c_str(), &resolved), c.exists) << c.given;
    EXPECT_EQ(resolved, m_root + c.expected) << c.given;
  }
}

TEST_F(FilesTest, ResolveRejectsEmptyPath) {
  // Starts non-empty so that the clearing of the output can be seen.
  std::string resolved = "x";
  EXPECT_FALSE(XxxResolvePath("", &resolved));
  EXPECT_EQ(resolved, "");
  EXPECT_FALSE(XxxResolvePath(nullptr, &resolved));
}

TEST_F(FilesTest, OpensReadsAndSizesAFileNamedInAnotherCase) {
  HANDLE file = CreateFileA(Program("GAME DATA\\syncrand.DAT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Any nonzero start will do; it shows that the high half is really written.
  DWORD high = 9;
  EXPECT_EQ(GetFileSize(file, &high), 5u);
  EXPECT_EQ(high, 0u);
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 3, &read, nullptr));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  // Reading past the end is a short read, then an empty one.
  ASSERT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));
  // Three of the five bytes are already read, so asking for 10 gives the remaining 2.
  EXPECT_EQ(read, 2u);
  ASSERT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));
  // The end of the file is not a failure: the call succeeds and only the count of 0 tells it.
  EXPECT_EQ(read, 0u);
  // Writing to a file opened for reading is refused.
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The count is set to 0 even though the write was refused, so a caller never sees the old 7.
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, DispositionsAndTheirErrors) {
  // The rows depend on their order: OPEN_ALWAYS creates new.dat with ERROR_SUCCESS, and the
  // CREATE_ALWAYS row after it then finds the file and reports ERROR_ALREADY_EXISTS, although it
  // opens.
  struct SCase {
    const char* name;
    DWORD disposition;
    bool opens;
    DWORD error;
  } cases[] = {
      {"game data\\syncrand.dat", CREATE_NEW, false, ERROR_FILE_EXISTS},
      {"game data\\missing.dat", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {"no folder\\missing.dat", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND},
      {"game data\\missing.dat", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {"game data\\maps", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
      {"game data\\x.dat", 0, false, ERROR_INVALID_PARAMETER},
      {"game data\\syncrand.dat", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {"game data\\new.dat", OPEN_ALWAYS, true, ERROR_SUCCESS},
      {"game data\\new.dat", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {"game data\\maps\\other.dat", CREATE_NEW, true, ERROR_SUCCESS},
  };
  for (const SCase& c : cases) {
    // A value that none of the rows expects, so a successful open has to set the error itself,
    // even to ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE file = CreateFileA(Program(c.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0,
                              nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // Looks with the exact host spelling, which shows the new file went into the existing "Maps" and
  // not into a second folder "maps".
  struct stat info;
  EXPECT_EQ(stat((m_root + "/Game Data/Maps/other.dat").c_str(), &info), 0);
}

TEST_F(FilesTest, WriteSeekAndReadBack) {
  HANDLE file = CreateFileA(Program("GAME DATA\\Save.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(written, 10u);
  // Ten bytes minus 4 is position 6. The read then moves to 10, and 3 back from there is 7.
  EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
  char buffer[4];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 4, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "6789");
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_CURRENT), 7u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  // A position before the start is refused and the pointer stays.
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 2u);
  // 64-bit positions through the high half.
  LONG high = 1;
  // The target is 2^32 + 16: the low half is returned and the high half comes back through the
  // pointer.
  EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // 7 is none of the three move methods.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(file);
  std::string resolved;
  // The file was created through "GAME DATA", so this also shows that the folder kept its case
  // while the new name was stored as given.
  EXPECT_TRUE(XxxResolvePath(Program("game data\\save.BIN").c_str(), &resolved));
  EXPECT_EQ(resolved, m_root + "/Game Data/Save.bin");
}

// Needs no files on disk, so it does without the fixture.
TEST(FilesErrors, BadArguments) {
  EXPECT_EQ(CreateFileA("", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD n = 5;
  EXPECT_FALSE(WriteFile(nullptr, "x", 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(XxxWin32ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(XxxWin32ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
}

}  // namespace
