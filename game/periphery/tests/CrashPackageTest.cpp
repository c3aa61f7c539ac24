/*
 * Checks the crash package from both sides: packages laid out byte by byte test the reader, and
 * attachments handed to the writer are read back from disk. The layout is two leading words (entry
 * count, directory offset), then the entry blocks, then a directory of offset and size pairs. The
 * writer keeps its slots and its failed flag in process-wide state, so the tests reset that state
 * around themselves. The last two tests run the report and the log flush in a child process and
 * judge it by its exit code and the files it leaves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/FatalError.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/Crc32.h"
#include "core/system/XxxSystem.h"
#include "files/ScrambleStream.h"
#include "game/periphery/CrashPackage.h"
#include "game/periphery/CrashPackageReader.h"
#include "game/periphery/tests/PeripheryTestSupport.h"
#include "game/startup/StartupState.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// The two identifiers as docs/formats.md gives them.
const SArchiveKey kCrashTestEntryKey = {{0x43, 0x72, 0x61, 0x73, 0x68, 0x20, 0x45, 0x6E, 0x74, 0x72, 0x79, 0x9C, 0x4D, 0x17,
                                0xA2, 0x60}};
const SArchiveKey kCrashTestDirectoryKey = {{0x43, 0x72, 0x61, 0x73, 0x68, 0x20, 0x44, 0x69, 0x72, 0x2E, 0x5B, 0xE1, 0x08,
                                    0x3F, 0xC6, 0x2D}};

// Lowest byte first, whatever the machine's byte order: 43 becomes 2B 00 00 00.
void PutPackageWord(std::string& out, unsigned value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
// The length takes two bytes, low byte first. The high one is fixed at 0, so the text may have at
// most 255 characters.
void PutPackageName(std::string& out, const std::string& text) {
  out.push_back(static_cast<char>(text.size()));
  out.push_back(0);
  out += text;
}

// A package of one stored entry "a.log" holding "abc", laid out by hand.
std::string HandMadeCrashPackage() {
  // For "a.log" the run has 31 bytes: 12 for the three words, 7 + 7 + 2 for the names with their
  // lengths, and 3 of data.
  std::string run;
  PutPackageWord(run, 3);                          // stored size
  PutPackageWord(run, 3);                          // original size
  PutPackageWord(run, XxxCrc32("abc", 3, nullptr));  // 0x352441C2
  PutPackageName(run, "a.log");
  PutPackageName(run, "a.log");
  PutPackageName(run, "");
  run += "abc";
  // Sizes, names and data are scrambled together in one pass. The tag is put in front afterwards
  // and stays readable.
  CScrambleKeyStream(kCrashTestEntryKey).Apply(reinterpret_cast<BYTE*>(run.data()), static_cast<int>(run.size()));
  std::string directory;
  PutPackageWord(directory, 8);
  // The size in the directory counts the four tag bytes too: 4 + 31 = 35.
  PutPackageWord(directory, 4 + static_cast<unsigned>(run.size()));
  CScrambleKeyStream(kCrashTestDirectoryKey).Apply(reinterpret_cast<BYTE*>(directory.data()), 8);
  std::string package;
  PutPackageWord(package, 1);
  // The directory follows the single block, at 8 + 4 + 31 = 43. With its 8 bytes the package is 51
  // bytes long.
  PutPackageWord(package, 8 + 4 + static_cast<unsigned>(run.size()));
  package += "raw " + run + directory;
  return package;
}

// The listing is worth reading even when the returned code is not 0: it then holds the entries
// found intact and the problems met.
DWORD ReadPackageBytes(const std::string& bytes, SCrashPackageListing& listing) {
  return ReadCrashPackage(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), listing);
}

std::string BytesText(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string PackageFileText(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The memory block takes a pointer to non-const characters, hence the cast. A call with last set
// ends the report, and the tests read the package after such a call.
void AttachToPackage(const char* name, const std::string& bytes, bool last) {
  CXxxMemBlock block(static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data()));
  AddCrashAttachment(nullptr, name, block, last);
}

// Gives each test a temporary save folder and a writer with all slots free. The reset in TearDown
// matters as much as the one in SetUp, because the plain tests in the same process share the
// state.
class CrashPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCrashPackageState();
    std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s/", m_Folder.Path().c_str());
  }
  void TearDown() override {
    ResetCrashPackageState();
    g_Startup.szSavePath[0] = 0;
  }
  // Returns the listing and leaves the code in m_LastResult, so a test has to call this before it
  // looks at the code. A later call overwrites the code.
  SCrashPackageListing ReadPackage() {
    SCrashPackageListing listing;
    m_LastResult = ReadPackageBytes(PackageFileText(m_Folder.Path() / "crash.dump"), listing);
    return listing;
  }
  CPeripheryTempFolder m_Folder;
  DWORD m_LastResult = 0;
};

}  // namespace

// Comparing with a hand-made package catches an error that reader and writer share; a round trip
// through both would not show it.
TEST(CrashPackageFormat, HandMadePackageReadsAndOurWriterWritesTheSameBytes) {
  const std::string fixture = HandMadeCrashPackage();
  SCrashPackageListing listing;
  ASSERT_EQ(ReadPackageBytes(fixture, listing), 0u);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].strName, "a.log");
  EXPECT_EQ(listing.entries[0].strSource, "a.log");
  EXPECT_STREQ(listing.entries[0].szTag, "raw ");
  EXPECT_EQ(BytesText(listing.entries[0].bytes), "abc");

  // Three bytes do not shrink under zlib: the writer stores them raw.
  CPeripheryTempFolder folder;
  // This test has no fixture, so it resets the writer and restores the empty save path itself.
  ResetCrashPackageState();
  // The path is set without a separator at its end here, unlike in the fixture, so the package
  // must still land inside the folder.
  std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", folder.Path().c_str());
  AttachToPackage("a.log", "abc", true);
  g_Startup.szSavePath[0] = 0;
  ResetCrashPackageState();
  EXPECT_EQ(PackageFileText(folder.Path() / "crash.dump"), fixture);
  EXPECT_EQ(PackageFileText(folder.Path() / "crash.dump.filelist"), "a.log\n");
}

// The tenth call is the one marked last, yet its data is refused for want of a slot. The package
// still has to be finished by it: with the leading words left at 0 the reader would answer
// XXX_E_BADFORMAT instead of 0.
TEST_F(CrashPackageTest, TenAttachmentsKeepTheFirstEightAndListTheirNames) {
  std::string expectedList;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "out" + std::to_string(i) + ".log";
    if (i < 8) expectedList += name + "\n";
    // Length and letter both depend on i, so swapped or mixed entries show up: entry 7 is 207
    // times "h".
    AttachToPackage(name.c_str(), std::string(200 + i, static_cast<char>('a' + i)), i == 9);
  }
  EXPECT_EQ(CrashAttachmentsTaken(), 8);
  const SCrashPackageListing listing = ReadPackage();
  EXPECT_EQ(m_LastResult, 0u);
  ASSERT_EQ(listing.entries.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(listing.entries[i].strName, "out" + std::to_string(i) + ".log");
    EXPECT_STREQ(listing.entries[i].szTag, "zlib") << "200 equal bytes shrink";
    EXPECT_EQ(BytesText(listing.entries[i].bytes), std::string(200 + i, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(PackageFileText(m_Folder.Path() / "crash.dump.filelist"), expectedList);
}

TEST_F(CrashPackageTest, EmptySaveFolderWritesIntoTheCurrentFolder) {
  // This folder must become the process's current one, since an empty save path gives the bare
  // name "crash.dump".
  CPeripheryTempFolder current(true);
  g_Startup.szSavePath[0] = 0;
  AttachToPackage("Debug.log", "line\n", true);
  EXPECT_TRUE(std::filesystem::exists(current.Path() / "crash.dump"));
  EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "crash.dump"));
}

// The new package needs 67 bytes when stored raw: 8 leading, 4 for the tag, 12 for the words, 24
// for the names, 11 of data and 8 for the directory. A size below 100 therefore proves that
// nothing of the 5000 old bytes is left.
TEST_F(CrashPackageTest, ExistingPackageIsReplacedNotAppendedTo) {
  m_Folder.Write("crash.dump", std::string(5000, 'x'));
  AttachToPackage("Debug.log", "new report", true);
  const SCrashPackageListing listing = ReadPackage();
  EXPECT_EQ(m_LastResult, 0u);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_LT(std::filesystem::file_size(m_Folder.Path() / "crash.dump"), 100u);
}

// The failed flag is sticky. The second attachment finds a usable folder again and is still
// refused, so a report that lost its beginning does not leave a package holding just its end.
TEST_F(CrashPackageTest, PackageThatCannotBeOpenedSetsTheFailedFlag) {
  std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s/missing/", m_Folder.Path().c_str());
  AttachToPackage("Debug.log", "one", false);
  EXPECT_TRUE(CrashPackageFailed());
  EXPECT_EQ(CrashAttachmentsTaken(), 0);
  // Later attachments, the last one included, are not taken.
  std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s/", m_Folder.Path().c_str());
  AttachToPackage("Report.txt", "two", true);
  EXPECT_EQ(CrashAttachmentsTaken(), 0);
  EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "crash.dump"));
}

TEST_F(CrashPackageTest, PathOverTheLimitIsRefusedNotCut) {
  // With the ten characters of "crash.dump" this text alone fills the limit. Dropping one "f" for
  // the slash gives exactly kCrashPathLength, which is accepted; keeping it gives one more, which
  // yields the empty string.
  const std::string fits(kCrashPathLength - std::strlen("crash.dump"), 'f');
  EXPECT_EQ(CrashPackagePath((fits.substr(1) + "/").c_str()).size(), static_cast<std::size_t>(kCrashPathLength));
  EXPECT_EQ(CrashPackagePath((fits + "/").c_str()), "");
  EXPECT_EQ(CrashPackagePath(""), "crash.dump");
  // A folder without a separator at its end gets a backslash, whereas an empty folder gets none.
  EXPECT_EQ(CrashPackagePath("a"), "a\\crash.dump");
}

TEST_F(CrashPackageTest, FileListThatCannotBeMadeLeavesThePackageWritten) {
  // A directory that already has the list's name makes creating that file fail while the package
  // itself can still be written.
  std::filesystem::create_directory(m_Folder.Path() / "crash.dump.filelist");
  AttachToPackage("Debug.log", "text", true);
  const SCrashPackageListing listing = ReadPackage();
  EXPECT_EQ(m_LastResult, 0u);
  EXPECT_EQ(listing.entries.size(), 1u);
}

// The eight slots are shared by all reports until the state is reset. The first report takes five,
// so the second keeps "second0" to "second2" and loses two, the one marked last among them. Its
// package replaces the first one instead of extending it.
TEST_F(CrashPackageTest, SecondReportUsesTheSlotsLeft) {
  for (int i = 0; i < 5; ++i) AttachToPackage(("first" + std::to_string(i)).c_str(), "1", i == 4);
  EXPECT_EQ(ReadPackage().entries.size(), 5u);
  for (int i = 0; i < 5; ++i) AttachToPackage(("second" + std::to_string(i)).c_str(), "2", i == 4);
  const SCrashPackageListing second = ReadPackage();
  EXPECT_EQ(m_LastResult, 0u);
  ASSERT_EQ(second.entries.size(), 3u);
  EXPECT_EQ(second.entries[0].strName, "second0");
  EXPECT_EQ(second.entries[2].strName, "second2");
  EXPECT_EQ(CrashAttachmentsTaken(), 8);
  // A third report finds no slot: the second package stays.
  AttachToPackage("third", "3", true);
  // With no slot free the file must not even be opened for writing, or the three entries of the
  // second report would be lost.
  EXPECT_EQ(ReadPackage().entries.size(), 3u);
}

// The entry names are chosen for extraction: ".." would lead out of the target folder and is
// written as "entry1" after its index, and the backslash in "dir\Report.txt" becomes an
// underscore. The third entry is empty and still has to produce a file.
TEST_F(CrashPackageTest, ToolListsAndExtractsByteForByte) {
  std::string binary;
  // Bytes without a pattern zlib could use: stored raw.
  unsigned state = 12345;
  // The low bits of such a generator repeat after short periods, which zlib could use. The shift
  // by 23 takes the byte from bits 23 to 30 instead.
  for (int i = 0; i < 1000; ++i) {
    state = state * 1103515245u + 12345u;
    binary.push_back(static_cast<char>(state >> 23));
  }
  AttachToPackage("Debug.log", std::string(300, 'L') + "end", false);
  AttachToPackage("..", binary, false);
  AttachToPackage("dir\\Report.txt", "", true);
  const std::string package = (m_Folder.Path() / "crash.dump").string();
  const std::filesystem::path out = m_Folder.Path() / "out";
  std::filesystem::create_directory(out);

  char* listed = nullptr;
  std::size_t listedSize = 0;
  FILE* listStream = open_memstream(&listed, &listedSize);
  const char* list[] = {"crashtool", "list", package.c_str()};
  EXPECT_EQ(CrashToolMain(3, list, listStream, stderr), 0);
  // open_memstream makes the buffer and its size valid on a flush or close, so the stream is
  // closed before the text is read. The buffer then belongs to the caller, who frees it.
  std::fclose(listStream);
  EXPECT_EQ(std::string(listed, listedSize),
            "zlib        303 Debug.log\nraw        1000 ..\nraw           0 dir\\Report.txt\n");
  std::free(listed);

  const char* extract[] = {"crashtool", "extract", package.c_str(), out.c_str()};
  EXPECT_EQ(CrashToolMain(4, extract, stdout, stderr), 0);
  EXPECT_EQ(PackageFileText(out / "Debug.log"), std::string(300, 'L') + "end");
  EXPECT_EQ(PackageFileText(out / "entry1"), binary);
  EXPECT_EQ(PackageFileText(out / "dir_Report.txt"), "");

  // The tool tells its failures apart: 2 for a call with too few arguments, 1 for a package it
  // cannot read.
  const char* usage[] = {"crashtool", "list"};
  EXPECT_EQ(CrashToolMain(2, usage, stdout, stderr), 2);
  const char* missing[] = {"crashtool", "list", "/nonexistent/crash.dump"};
  EXPECT_EQ(CrashToolMain(3, missing, stdout, stderr), 1);
}

// Damaged packages: what stays readable and the code.
TEST(CrashPackageFormat, DamagedPackagesListWhatIsIntact) {
  // Two entries built by hand: "a.log" (abc) then "b.log" (xyz).
  const std::string one = HandMadeCrashPackage();
  // Cuts away the two leading words and the directory, 8 bytes each, which leaves the 35 bytes of
  // the block.
  const std::string block = one.substr(8, one.size() - 16);
  std::string second = block;
  {
    // The second block: same layout, other name and bytes.
    std::string run;
    PutPackageWord(run, 3);
    PutPackageWord(run, 3);
    PutPackageWord(run, XxxCrc32("xyz", 3, nullptr));
    PutPackageName(run, "b.log");
    PutPackageName(run, "b.log");
    PutPackageName(run, "");
    run += "xyz";
    CScrambleKeyStream(kCrashTestEntryKey).Apply(reinterpret_cast<BYTE*>(run.data()), static_cast<int>(run.size()));
    second = "raw " + run;
  }
  std::string directory;
  PutPackageWord(directory, 8);
  PutPackageWord(directory, static_cast<unsigned>(block.size()));
  // Both blocks have 35 bytes, so the second starts at 8 + 35 = 43 and the directory at 8 + 70 =
  // 78. The whole package has 94 bytes.
  PutPackageWord(directory, 8 + static_cast<unsigned>(block.size()));
  PutPackageWord(directory, static_cast<unsigned>(second.size()));
  CScrambleKeyStream(kCrashTestDirectoryKey).Apply(reinterpret_cast<BYTE*>(directory.data()), 16);
  std::string two;
  PutPackageWord(two, 2);
  PutPackageWord(two, 8 + static_cast<unsigned>(block.size() + second.size()));
  two += block + second + directory;
  const std::size_t secondAt = 8 + block.size();

  struct Case {
    const char* what;
    std::string bytes;
    DWORD code;
    std::size_t intact;
  };
  std::string badTag = two;
  badTag[secondAt] = 'Z';
  std::string badCrc = two;
  // Past the tag (4), the words (12) and the names (16) lie the three data bytes; the last is at
  // 43 + 34 = 77, directly before the directory at 78.
  badCrc[secondAt + 4 + 12 + 16 + 2] ^= 1;  // the second entry's last data byte
  std::string badCount = two;
  // One entry calls for 8 directory bytes, but 16 follow. Both entries are still expected, so the
  // count must not limit what is listed.
  badCount[0] = 1;  // a directory of 16 bytes for one entry
  std::string zeroWords = two;
  // Count and directory offset are both 0 here, so the entries have to be found by going through
  // the blocks from byte 8.
  std::memset(zeroWords.data(), 0, 8);  // a package whose finish never ran
  // Each case gives the expected code and the number of entries that must survive. The cut at
  // secondAt + 10 = 53 ends inside the second entry's words, so one entry stays; the cut at 27
  // ends inside the first entry's first name, so none does.
  const std::vector<Case> cases = {
      {"whole", two, 0, 2},
      {"empty", "", XXX_E_STREAMREAD, 0},
      {"seven bytes", two.substr(0, 7), XXX_E_STREAMREAD, 0},
      {"cut in the directory", two.substr(0, two.size() - 3), XXX_E_STREAMREAD, 2},
      {"cut in the second entry", two.substr(0, secondAt + 10), XXX_E_STREAMREAD, 1},
      {"cut in the first entry's names", two.substr(0, 8 + 4 + 12 + 3), XXX_E_STREAMREAD, 0},
      {"unknown tag", badTag, XXX_E_BADFORMAT, 1},
      {"data that differs from its CRC", badCrc, XXX_E_BADFORMAT, 1},
      {"count that does not fit the directory", badCount, XXX_E_BADFORMAT, 2},
      {"leading words of 0", zeroWords, XXX_E_BADFORMAT, 2},
  };
  for (const Case& c : cases) {
    SCrashPackageListing listing;
    EXPECT_EQ(ReadPackageBytes(c.bytes, listing), c.code) << c.what;
    EXPECT_EQ(listing.entries.size(), c.intact) << c.what;
    // Problems are reported exactly when the code is not 0, also where both entries could be read.
    EXPECT_EQ(listing.problems.empty(), c.code == 0) << c.what;
    if (!listing.entries.empty()) {
      EXPECT_EQ(BytesText(listing.entries[0].bytes), "abc") << c.what;
    }
  }
}

// The whole path in a child process: the fatal report hands the log's
// outputs to the receivers; the package holds them, and a package that
// cannot be made leaves the report itself on disk.
TEST(CrashPackageDeathTest, FatalReportWritesThePackage) {
  // With the folder present, the log and the nine extra files compete for the eight slots, so
  // eight entries are expected. With it missing, no package can be made and the child ends with
  // status 3.
  struct Case {
    bool folderExists;
    std::size_t entries;
  };
  for (const Case c : {Case{true, 8u}, Case{false, 0u}}) {
    CPeripheryTempFolder folder;
    const std::string save = folder.File(c.folderExists ? "" : "missing/");
    const std::string logFolder = folder.Path().string() + "/";
    // The block runs in a child process, so its log, receivers and message box hooks do not reach
    // the other tests. The answerer replies IDOK in place of a user. _Exit ends the child without
    // exit handlers, and its status carries the failed flag to the parent.
    EXPECT_EXIT(
        {
          std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", save.c_str());
          XxxStaticSystem().log.TearDown();
          XxxKeepLogOnDisk(logFolder.c_str());
          RegisterCrashPackage();
          XxxSetMessageBoxAnswerer([](void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }, nullptr);
          XxxSetMessageBoxLogger([](void*, LPCSTR) {}, nullptr);
          XxxOpenLog();
          for (int i = 1; i < 10; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "extra%d.txt", i);
            XxxAddLogFile(name);
          }
          CXxxException exception(0x80048005u);
          XxxFatalExceptionReport(exception);
          std::_Exit(CrashPackageFailed() ? 3 : 0);
        },
        ::testing::ExitedWithCode(c.folderExists ? 0 : 3), "");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Debug.log")) << "the report itself";
    if (c.folderExists) {
      SCrashPackageListing listing;
      EXPECT_EQ(ReadPackageBytes(PackageFileText(folder.Path() / "crash.dump"), listing), 0u);
      ASSERT_EQ(listing.entries.size(), c.entries);
      EXPECT_EQ(listing.entries[0].strName, "Debug.log");
      // The exception's code has to appear in the packed log, which shows that the log was packed
      // with the report already in it.
      EXPECT_NE(BytesText(listing.entries[0].bytes).find("0x80048005"), std::string::npos);
      EXPECT_EQ(PackageFileText(folder.Path() / "crash.dump.filelist").substr(0, 10), "Debug.log\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder.Path() / "crash.dump"));
    }
  }
}

// A plain end of the program flushes the log to the same receivers: the log
// reaches its file, and the package of an earlier crash stays as it was.
TEST(CrashPackageDeathTest, APlainFlushOfTheLogLeavesTheCrashPackageAlone) {
  CPeripheryTempFolder folder;
  const std::string save = folder.Path().string() + "/";
  {
    // The earlier file is plain text and not a valid package, so a rewrite of any kind changes it
    // visibly.
    std::FILE* earlier = std::fopen((folder.Path() / "crash.dump").c_str(), "wb");
    ASSERT_NE(earlier, nullptr);
    std::fputs("an earlier crash", earlier);
    std::fclose(earlier);
  }
  // Status 0 needs both no slot taken and no failure noted. An attempt that failed would leave the
  // old file untouched as well, and the flag would then give it away.
  EXPECT_EXIT(
      {
        std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s", save.c_str());
        XxxStaticSystem().log.TearDown();
        XxxKeepLogOnDisk(save.c_str());
        RegisterCrashPackage();
        XxxOpenLog();
        XxxLog("a line of a normal run");
        XxxFlushLog();
        std::_Exit(CrashAttachmentsTaken() == 0 && !CrashPackageFailed() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(PackageFileText(folder.Path() / "Debug.log").find("a line of a normal run"), std::string::npos);
  EXPECT_EQ(PackageFileText(folder.Path() / "crash.dump"), "an earlier crash");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "crash.dump.filelist"));
}
