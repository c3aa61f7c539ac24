/*
 * Checks the string, path and file helpers against small tables of expected results, from wildcard
 * matching and path splitting to numbered backups, forced delete and copy, and the string buffer
 * with its list. Tests that touch the disk work inside a ScratchFolder, which removes its folder
 * when the test ends, so they share nothing. Failures reported by exception are read through
 * ThrownCode, which gives 0 when nothing was thrown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "files/FileUtils.h"
#include "files/StringBuffer.h"
#include "files/tests/FilesTestSupport.h"

TEST(WildcardMatch, Cases) {
  struct Case {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool match;
  };
  // A star may match nothing, while a question mark needs one character. In "mississippi" the
  // first star can take nothing and the second "issi", which leaves "ppi" for the tail.
  const Case cases[] = {
      {"abc", "a*c", true, true},  {"abc", "a?c", true, true},  {"abc", "*", true, true},
      {"abc", "abc*", true, true}, {"abc", "*bc", true, true},  {"abc", "a*d", true, false},
      {"abc", "ab", true, false},  {"abc", "abcd", true, false}, {"", "", true, true},
      {"", "**", true, true},      {"", "?", true, false},      {"ABC", "a*", false, true},
      {"ABC", "a*", true, false},  {"aXbXc", "*X*c", true, true}, {"mississippi", "m*iss*ppi", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.text, static_cast<int>(std::strlen(c.text)), c.pattern,
                            static_cast<int>(std::strlen(c.pattern)), c.caseSensitive),
              c.match)
        << c.text << " " << c.pattern;
}

TEST(PathParts, Cases) {
  EXPECT_EQ(GetPathDirectory("Maps\\x.scn"), "Maps\\");
  EXPECT_EQ(GetPathFileName("Maps\\x.scn"), "x.scn");
  EXPECT_EQ(GetPathExtension("Maps\\x.scn"), ".scn");
  // Without a separator the file name comes back empty, not as the whole path.
  EXPECT_EQ(GetPathFileName("x.scn"), "");
  // The dot belongs to the folder, so nothing is cut.
  EXPECT_EQ(RemovePathExtension("a.dir\\file"), "a.dir\\file");
  EXPECT_EQ(RemovePathExtension("a\\b.txt"), "a\\b");
  EXPECT_TRUE(PathsEqual("A/b", 3, "a\\B", 3));
  EXPECT_FALSE(PathsEqual("ab", 2, "abc", 3));
}

TEST(Backups, KeepsTheNewestAndNumbersOn) {
  ScratchFolder dir;
  for (const char* name : {"Config.con", "Config.con.1.bkp", "Config.con.2.bkp", "Config.con.3.bkp",
                           "Config.con.7.bkp", "Config.con.0.bkp", "Config.con.x1.bkp"})
    WriteBytes(dir / name, {1});
  // The limit of 3 includes the new backup: 1, 2, 3 and 7 exist, the new one takes 8 (the highest
  // plus one), and 3, 7 and 8 remain. The names with 0 and x1 do not count as backups and are left
  // alone.
  EXPECT_TRUE(CreateBackupFile((dir / "Config.con").c_str(), 3));
  EXPECT_FALSE(std::filesystem::exists(dir / "Config.con"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Config.con.1.bkp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Config.con.2.bkp"));
  for (const char* kept : {"Config.con.3.bkp", "Config.con.7.bkp", "Config.con.8.bkp", "Config.con.0.bkp",
                           "Config.con.x1.bkp"})
    EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;

  WriteBytes(dir / "Other.txt", {1});
  EXPECT_TRUE(CreateBackupFile((dir / "Other.txt").c_str(), 1));
  EXPECT_TRUE(std::filesystem::exists(dir / "Other.txt.1.bkp"));
  EXPECT_FALSE(CreateBackupFile((dir / "Other.txt").c_str(), 1));  // no such file any more
  // The file exists here, so the refusal comes from the limit of 0.
  EXPECT_FALSE(CreateBackupFile((dir / "Other.txt.1.bkp").c_str(), 0));
}

TEST(FileOperations, ForcedDeleteCopyAndFolders) {
  ScratchFolder dir;
  WriteBytes(dir / "ro.txt", {1, 2});
  chmod((dir / "ro.txt").c_str(), 0444);
  DeleteFileForced((dir / "ro.txt").c_str());
  EXPECT_FALSE(FileExists((dir / "ro.txt").c_str()));
  EXPECT_EQ(ThrownCode([&] { DeleteFileForced((dir / "ro.txt").c_str()); }), 0x80048809u);

  WriteBytes(dir / "src.txt", {7, 8, 9});
  // The destination comes first. Its missing folders are created, and backslashes work as
  // separators.
  CopyFileForced((dir / "a\\b\\copy.txt").c_str(), (dir / "src.txt").c_str());
  EXPECT_EQ(ReadBytes(dir / "a/b/copy.txt"), (std::vector<unsigned char>{7, 8, 9}));
  EXPECT_TRUE(DirectoryExists((dir / "a\\b").c_str()));
  EXPECT_FALSE(FileExists((dir / "a").c_str()));
  EXPECT_EQ(ThrownCode([&] { CopyFileForced((dir / "c.txt").c_str(), (dir / "none").c_str()); }), 0x8004880Au);
}

TEST(StringBuffer, GrowthPolicy) {
  // A step of 0 gives exactly the 150 asked for; 50 ends 50 above it and -64 ends 64 above it.
  const int cases[][2] = {{50, 200}, {-64, 214}, {0, 150}};
  for (const auto& c : cases) {
    CStringBuffer b(100, c[0]);
    b.Reserve(150);
    EXPECT_EQ(b.GetSize(), c[1]) << c[0];
  }
}

TEST(StringBuffer, SearchEditAndArg) {
  CStringBuffer x("xxab");
  EXPECT_EQ(x.Find("ab", 0), 2);
  EXPECT_EQ(x.Find("ab", 3), -1);
  // Each Arg call fills every occurrence of the lowest number still present: first both %1, then
  // %2.
  CStringBuffer a("%2 %1 %1");
  a.Arg("x");
  EXPECT_STREQ(a, "%2 x x");
  a.Arg("y");
  EXPECT_STREQ(a, "y x x");
  CStringBuffer t("  ab  ");
  EXPECT_EQ(t.TrimRight(' '), -2);
  EXPECT_EQ(t.TrimLeft(' '), 2);
  EXPECT_STREQ(t, "ab");
  CStringBuffer bin;
  bin.AppendBinary(5, 8, true);
  bin.AppendChar(' ');
  bin.AppendBinary(5, 0, false);
  EXPECT_STREQ(bin, "00000101b 101");
  CStringBuffer lines("a\nb\ncd");
  EXPECT_EQ(lines.LineNumberAt(4), 3);
  EXPECT_EQ(lines.ColumnAt(4), 1);
  EXPECT_EQ(lines.ColumnAt(1), 0);
  CStringBuffer r("one two one");
  EXPECT_EQ(r.ReplaceAll("one", "three"), 2);
  EXPECT_STREQ(r, "three two three");
  CStringBuffer attached;
  // Append cannot write into the attached literal, so the buffer needs storage of its own: 8
  // characters, the added one and the terminator make 10.
  attached.Attach("borrowed");
  attached.Append("!");
  EXPECT_STREQ(attached, "borrowed!");
  EXPECT_EQ(attached.GetSize() >= 10, true);
}

TEST(StringBufferList, SplitAndCommaList) {
  CStringBufferList parts;
  parts.Split("a,,b", ",");
  ASSERT_EQ(parts.GetCount(), 3);
  EXPECT_STREQ(parts[1], "");
  CStringBufferList list;
  // Entries are trimmed, lowered and dropped when empty, unlike with Split, which keeps the empty
  // middle field. "two*" then works as a pattern that ignores case.
  list.SetFromCommaList(" One , ,TWO*,   ");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list[0], "one");
  EXPECT_TRUE(list.MatchesAny("TwoThree"));
  EXPECT_TRUE(list.MatchesNone("three"));
}
