/*
 * Checks path helpers on plain text and folder operations on a real temporary tree. The text tests
 * pass buffers that the helpers edit in place, so a buffer is refilled before each new input, and
 * both slash kinds count as separators. The folder tests each get a new root under /tmp; they hand
 * backslash paths to the functions and create files through forward-slash paths, so both spellings
 * have to reach the same entry. The search tests pass a callback with a user pointer that carries
 * the test's own vector or counter.
 */
#include "core/system/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Error.h"

namespace {

TEST(PathText, FilePartsAndExtensions) {
  EXPECT_STREQ(XxxPathFileName("C:\\Game\\Data/x.xml"), "x.xml");
  EXPECT_STREQ(XxxPathFileName("plain"), "plain");
  EXPECT_EQ(XxxPathFileName(nullptr), nullptr);
  EXPECT_STREQ(XxxPathExtension("/home/u/a.b/file.txt"), "txt");
  EXPECT_EQ(XxxPathExtension("C:\\v1.2\\Startup"), nullptr);  // the dot is in a folder name

  char ext[8] = "junk";
  EXPECT_EQ(XxxPathGetExtension("a\\b.xml", ext, sizeof(ext)), 3);
  EXPECT_STREQ(ext, "xml");
  // The result is the full length of the extension, not the copied length: "longext" has 7
  // characters, while a size of 4 holds "lon" and the terminator.
  EXPECT_EQ(XxxPathGetExtension("a\\b.longext", ext, 4), 7);
  EXPECT_STREQ(ext, "lon");
  // Without an extension the buffer is emptied and the result is the index of the last separator,
  // 7 here. A bare name gives 0 and a null path -1, so a positive result alone does not prove that
  // an extension was found.
  EXPECT_EQ(XxxPathGetExtension("dir\\sub\\name", ext, sizeof(ext)), 7);
  EXPECT_STREQ(ext, "");
  EXPECT_EQ(XxxPathGetExtension("name", ext, sizeof(ext)), 0);
  EXPECT_EQ(XxxPathGetExtension(nullptr, ext, sizeof(ext)), -1);
}

// Only the last dot of the last path part counts: "a.b.c" loses just ".c", and in "d.x\Startup"
// the dot belongs to the folder, so the new extension is appended.
TEST(PathText, ChangingExtensions) {
  struct Case {
    const char* path;
    const char* replaced;
    const char* set;
    const char* removed;
  } cases[] = {
      {"Startup", "Startup.con", "Startup.con", "Startup"},
      {"a.txt", "a.con", "a.con", "a"},
      {"d.x\\Startup", "d.x\\Startup.con", "d.x\\Startup.con", "d.x\\Startup"},
      {"/tmp/a.b.c", "/tmp/a.b.con", "/tmp/a.b.con", "/tmp/a.b"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.path);
    XxxPathReplaceExtension(buffer, sizeof(buffer), "con");
    EXPECT_STREQ(buffer, c.replaced);
    std::strcpy(buffer, c.path);
    XxxPathSetExtension(buffer, sizeof(buffer), "con");
    EXPECT_STREQ(buffer, c.set);
    std::strcpy(buffer, c.path);
    XxxPathRemoveExtension(buffer);
    EXPECT_STREQ(buffer, c.removed);
  }
  char full[8] = "abcdefg";  // fills its buffer: nothing is appended
  XxxPathReplaceExtension(full, sizeof(full), "con");
  EXPECT_STREQ(full, "abcdefg");
}

TEST(PathText, FoldersAndTrailingSeparators) {
  char buffer[64];
  std::strcpy(buffer, "a\\b/c.txt");
  XxxPathRemoveFileName(buffer);
  EXPECT_STREQ(buffer, "a\\b/");
  std::strcpy(buffer, "nofolder");
  XxxPathRemoveFileName(buffer);
  EXPECT_STREQ(buffer, "");
  char folder[4];
  // A folder too long for the target is cut to fit: three characters of "abcdef\" and the
  // terminator fill the 4 bytes.
  XxxPathGetFolder("abcdef\\x", folder, sizeof(folder));
  EXPECT_STREQ(folder, "abc");

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a\\b\\", "a\\b"}, {"a\\b\\\\ ", "a\\b"}, {"/x/y/", "/x/y"},
               {"a\\b", "a\\b"},   {"a\\b  ", "a\\b  "}, {" \\ / ", ""}, {"", ""}};
  for (const Case& c : cases) {
    std::strcpy(buffer, c.in);
    XxxPathStripTrailingSeparators(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

TEST(PathText, RelativeAndAbsolute) {
  char buffer[64];
  // The base matches with or without its final separator and with either slash.
  for (const char* base : {"C:\\Game\\", "C:\\Game", "C:/Game/"}) {
    std::strcpy(buffer, "C:\\Game\\Data\\x.xml");
    EXPECT_TRUE(XxxPathMakeRelative(buffer, base)) << base;
    EXPECT_STREQ(buffer, ".\\Data\\x.xml");
  }
  // "C:\Ga" is a prefix of the text but ends inside a folder name, so it is no base. A refused
  // call leaves the path unchanged.
  for (const char* base : {"D:\\Other\\", "C:\\Ga", "C:\\Game\\Data\\x.xml.bak"}) {
    std::strcpy(buffer, "C:\\Game\\Data\\x.xml");
    EXPECT_FALSE(XxxPathMakeRelative(buffer, base)) << base;
    EXPECT_STREQ(buffer, "C:\\Game\\Data\\x.xml");
  }
  std::strcpy(buffer, "/a");
  EXPECT_FALSE(XxxPathMakeRelative(buffer, "/"));  // ".\a" would not fit the path's buffer

  // Leading blanks are skipped, and a separator is added when the base lacks one. A path that is
  // already absolute ignores the base.
  EXPECT_STREQ(XxxPathMakeAbsolute("  .\\x.con", "C:\\Scripts\\"), "C:\\Scripts\\x.con");
  EXPECT_STREQ(XxxPathMakeAbsolute(".\\x.con", "C:\\Scripts"), "C:\\Scripts\\x.con");
  EXPECT_STREQ(XxxPathMakeAbsolute("./x.con", "/home/u/"), "/home/u/x.con");
  EXPECT_STREQ(XxxPathMakeAbsolute("  /abs/x", "/home/u/"), "/abs/x");
  // Each result is its own text.
  CXxxString first = XxxPathMakeAbsolute(".\\a", "X\\");
  // The first result is compared only after this call, so a buffer shared between calls would show
  // up as "Y\b" in both.
  CXxxString second = XxxPathMakeAbsolute(".\\b", "Y\\");
  EXPECT_STREQ(first, "X\\a");
  EXPECT_STREQ(second, "Y\\b");
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vorna-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Write permission comes back first, because rm cannot remove entries from a folder that is
    // read-only to its user.
    EXPECT_EQ(std::system(("chmod -R u+w '" + root_ + "'; rm -rf '" + root_ + "'").c_str()), 0);
  }
  std::string P(const std::string& relative) const { return root_ + "\\" + relative; }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next call looks at it. The parent folder must already exist.
  void Write(const std::string& relative) { std::ofstream(root_ + "/" + relative) << relative; }
  std::string root_;
};

TEST_F(FolderTest, CreatePathMakesEveryMissingLevel) {
  ASSERT_EQ(mkdir((root_ + "/a").c_str(), 0755), 0);
  EXPECT_EQ(XxxCreatePath(P("a\\b\\c\\").c_str()), XXX_OK);
  // The folders were made in lower case, so this passes only if the lookup ignores case.
  EXPECT_TRUE(XxxIsDirectory(P("A\\B\\C").c_str()));
  EXPECT_EQ(XxxCreatePath(P("a\\b\\c").c_str()), XXX_OK);  // exists already
  EXPECT_EQ(XxxCreatePath(""), XXX_E_FILENOTFOUND);
  EXPECT_EQ(XxxCreatePath("\\\\"), XXX_E_FILENOTFOUND);
  // A plain file blocks the path both as its last level and as a level in the middle.
  Write("file");
  EXPECT_TRUE(XxxFailed(XxxCreatePath(P("file").c_str())));
  EXPECT_TRUE(XxxFailed(XxxCreatePath(P("file\\sub").c_str())));
}

TEST_F(FolderTest, CopyAndDeleteTrees) {
  ASSERT_EQ(XxxCreatePath(P("src\\inner").c_str()), XXX_OK);
  Write("src/one.txt");
  Write("src/inner/.hidden");
  EXPECT_EQ(XxxCopyTree(P("src").c_str(), P("dst\\deep").c_str()), XXX_OK);
  EXPECT_TRUE(XxxFileExists(P("dst\\deep\\one.txt").c_str()));
  EXPECT_TRUE(XxxFileExists(P("dst\\deep\\inner\\.hidden").c_str()));
  EXPECT_EQ(XxxCopyTree(P("src\\one.txt").c_str(), P("copy.txt").c_str()), XXX_OK);
  EXPECT_TRUE(XxxFileExists(P("copy.txt").c_str()));
  // A blank source counts as success, while a named source that does not exist is a failure.
  EXPECT_EQ(XxxCopyTree("  ", P("x").c_str()), XXX_OK);
  EXPECT_TRUE(XxxFailed(XxxCopyTree(P("missing").c_str(), P("x").c_str())));

  // With the flag false, the read-only file survives and its folder is reported as not empty; with
  // true, it is deleted too.
  chmod((root_ + "/src/inner/.hidden").c_str(), 0444);
  EXPECT_EQ(XxxDeleteTree(P("src").c_str(), false), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(XxxFileExists(P("src\\inner\\.hidden").c_str()));
  EXPECT_EQ(XxxDeleteTree(P("src").c_str(), true), XXX_OK);
  EXPECT_FALSE(XxxFileExists(P("src").c_str()));
  EXPECT_EQ(XxxDeleteTree(P("never").c_str(), false), XXX_OK);
}

bool Collect(const char* path, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(path);
  return true;
}

// Returning false ends the search, and XxxFindFiles then returns false itself.
bool StopAtFirst(const char* path, void* user) {
  ++*static_cast<int*>(user);
  return false;
}

TEST_F(FolderTest, FindFilesIgnoresCaseAndTheNumberTag) {
  ASSERT_EQ(XxxCreatePath(P("Lang\\Deep").c_str()), XXX_OK);
  Write("Lang/Texts {0409}.xml");
  Write("Lang/Deep/texts {1033}.XML");
  Write("Lang/Texts {040e}.xml");
  Write("Lang/Other.xml");

  std::vector<std::string> found;
  // With the last argument true, the tag may also be written in hexadecimal: 0x0409 is 1033, so
  // that file matches, while 0x040e is 1038 and does not.
  EXPECT_TRUE(XxxFindFiles(P("Lang").c_str(), "Texts {1033}.xml", Collect, &found, true));
  // Sorting keeps the check independent of the order in which folders are visited.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{P("Lang\\Deep\\texts {1033}.XML"), P("Lang\\Texts {0409}.xml")}));

  found.clear();
  // Results start with the folder as the caller spelled it, here "lang", and continue with the
  // names on disk. The extra trailing separator is not doubled.
  EXPECT_TRUE(XxxFindFiles((P("lang") + "\\").c_str(), "TEXTS {1033}.xml", Collect, &found, false));
  EXPECT_EQ(found, (std::vector<std::string>{P("lang\\Deep\\texts {1033}.XML")}));

  int calls = 0;
  EXPECT_FALSE(XxxFindFiles(P("Lang").c_str(), "other.xml", StopAtFirst, &calls, false));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(XxxFindFiles(P("nowhere").c_str(), "x", StopAtFirst, &calls, false));
}

}  // namespace
