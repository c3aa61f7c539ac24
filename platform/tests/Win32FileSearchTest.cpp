/*
 * Runs the Win32 file search, attribute, copy, move, delete and folder calls against a real
 * temporary folder on a POSIX host. Each test gets its own folder, fills it through host paths
 * with forward slashes, and then names the same entries in program form with backslashes and often
 * in another case. Results are checked both by the Win32 calls and by reading files directly, and
 * failures by their last-error code.
 */
#include "platform/win32/Win32FileSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"

namespace {

class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a literal pointer, since mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/vorna-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Write permission is given back first, as entries cannot be removed from a folder without it.
    // A failure of either command fails the test.
    std::string command = "chmod -R u+w '" + root_ + "' && rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // Goes around the calls under test, so the name on disk has exactly this case. The stream closes
  // on return, which flushes the content before the next call looks at it.
  void Write(const std::string& relative, const std::string& content) {
    std::ofstream out(root_ + "/" + relative, std::ios::binary);
    out << content;
  }
  std::string Read(const std::string& relative) {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Program path below the temporary root, with backslashes.
  std::string P(const std::string& relative) const { return root_ + "\\" + relative; }

  // Collects the names a pattern matches; an empty list means the search could not start. The
  // first entry comes with the handle, hence the do loop. Names are sorted because folder order is
  // not fixed, and by bytes, so capitals come before small letters: "B.TXT", "Sub", "a.txt".
  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    // Read before FindClose, which could change the last error. It shows that the loop ended at
    // the last entry and not on a failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
};

TEST_F(FileSearchTest, ListsMatchingEntriesWithAttributesAndSizes) {
  ASSERT_EQ(mkdir((root_ + "/Sub").c_str(), 0755), 0);
  Write("a.txt", "12345");
  Write("B.TXT", "");
  Write("noext", "x");

  // "*.*" also matches a name without a dot, such as "noext", and includes the two dot entries.
  EXPECT_EQ(List(P("*.*")), (std::vector<std::string>{".", "..", "B.TXT", "Sub", "a.txt", "noext"}));
  EXPECT_EQ(List(P("*.txt")), (std::vector<std::string>{"B.TXT", "a.txt"}));
  EXPECT_EQ(List(P("?.TxT")), (std::vector<std::string>{"B.TXT", "a.txt"}));
  EXPECT_EQ(List(root_ + "/sub/*.*"), (std::vector<std::string>{".", ".."}));

  WIN32_FIND_DATAA data;
  // A pattern without wildcards looks up a single entry, and the name returned is the one on disk,
  // not the one asked for.
  HANDLE h = FindFirstFileA(P("A.TXT").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "a.txt");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // FILETIME counts 100-nanosecond steps from 1601, so the high half is nonzero for any time more
  // than about seven minutes after that start.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(h);
  h = FindFirstFileA(P("SUB").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(h);
}

TEST_F(FileSearchTest, FailedSearchesReportWhy) {
  WIN32_FIND_DATAA data;
  // A folder that exists without a match and a folder that does not exist give different errors.
  EXPECT_EQ(FindFirstFileA(P("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(P("missing\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An address that no search returned has to be refused as a handle by both calls.
  int notASearch = 0;
  EXPECT_FALSE(FindNextFileA(&notASearch, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(&notASearch));
}

TEST_F(FileSearchTest, AttributesOfFilesFoldersAndMissingPaths) {
  ASSERT_EQ(mkdir((root_ + "/Dir").c_str(), 0755), 0);
  Write("file.bin", "x");
  // Compared as a whole, so any extra attribute bit would fail the test.
  EXPECT_EQ(GetFileAttributesA(P("dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(P("FILE.BIN").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesA(P("file.bin").c_str(), FILE_ATTRIBUTE_READONLY));
  // Only the read-only bit was passed in, yet the archive bit is still reported for an ordinary
  // file.
  EXPECT_EQ(GetFileAttributesA(P("file.bin").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesA(P("file.bin").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(P("file.bin").c_str()), FILE_ATTRIBUTE_ARCHIVE);

  EXPECT_EQ(GetFileAttributesA(P("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(P("no\\such\\thing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSearchTest, CopyMoveAndDeleteFiles) {
  Write("src.txt", "payload");
  // The last argument is "fail if it exists": TRUE protects the target, FALSE replaces it.
  ASSERT_TRUE(CopyFileA(P("SRC.txt").c_str(), P("copy.txt").c_str(), TRUE));
  EXPECT_EQ(Read("copy.txt"), "payload");
  EXPECT_FALSE(CopyFileA(P("src.txt").c_str(), P("copy.txt").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  Write("src.txt", "new");
  ASSERT_TRUE(CopyFileA(P("src.txt").c_str(), P("COPY.TXT").c_str(), FALSE));  // overwrites copy.txt
  EXPECT_EQ(Read("copy.txt"), "new");
  EXPECT_FALSE(CopyFileA(P("gone.txt").c_str(), P("x.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A move never replaces its target here, and it reports ERROR_ALREADY_EXISTS where the copy
  // above reports ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFileA(P("src.txt").c_str(), P("copy.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileA(P("src.txt").c_str(), P("moved.txt").c_str()));
  EXPECT_EQ(GetFileAttributesA(P("src.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Read("moved.txt"), "new");

  // Read-only files are not deleted until they are made writable again.
  ASSERT_TRUE(SetFileAttributesA(P("moved.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA(P("moved.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(P("moved.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(P("Moved.txt").c_str()));
  EXPECT_FALSE(DeleteFileA(P("moved.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSearchTest, CreateAndRemoveFolders) {
  ASSERT_TRUE(CreateDirectoryA(P("Data").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(P("data").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last component is created, so a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryA(P("x\\y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The trailing backslash is accepted, and "DATA" finds the existing "Data" instead of making a
  // second folder.
  ASSERT_TRUE(CreateDirectoryA(P("DATA\\Inner\\").c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesA(P("data\\inner").c_str()), FILE_ATTRIBUTE_DIRECTORY);

  EXPECT_FALSE(DeleteFileA(P("Data").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryA(P("data").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Folders go from the inside out, since one that still holds an entry is refused.
  EXPECT_TRUE(RemoveDirectoryA(P("data\\INNER").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(P("data").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(P("data").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
