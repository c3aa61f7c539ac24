// The scenario a command line names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/shell/EditorCommandLine.h"

namespace {

struct SCommandLineCase {
  const char* line;
  bool found;
  const char* path;
};

TEST(EditorCommandLine, PathOfTheFirstScenario) {
  const SCommandLineCase cases[] = {
      {"\"C:/a b/c.scn\" -x", true, "C:/a b/c.scn"},
      {"-open /x/y.scn", true, "/x/y.scn"},
      {"/x/y.scn", true, "/x/y.scn"},
      {"Editor /a/b c/d.scn", true, "c/d.scn"},
      {"\"/t/a b/x.scn\"", true, "/t/a b/x.scn"},
      // A closing quote without an opening one: from the start.
      {"/q r/x.scn\" -y", true, "/q r/x.scn"},
      // The first ".scn" counts, compared exactly.
      {"a.scn b.scn", true, "a.scn"},
      {"-x A.SCN", false, ""},
      {"-open /x/y.scnx", true, "/x/y.scn"},
      {".scn", true, ".scn"},
      {"-data /d", false, ""},
      {"", false, ""},
      {".sc", false, ""},
  };
  for (const SCommandLineCase& c : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(EditorCommandLinePath(c.line, std::strlen(c.line), &path), c.found) << c.line;
    if (c.found) EXPECT_EQ(path, c.path) << c.line;
  }
}

TEST(EditorCommandLine, ReadsNoFurtherThanItsLength) {
  // The ".scn" lies past the given length: not seen.
  const char text[] = "-open /x/y.scn";
  std::string path;
  EXPECT_FALSE(EditorCommandLinePath(text, sizeof(text) - 3, &path));
  // Without a terminator and with a quote just past the length.
  const char cut[] = {'"', 'a', ' ', 'b', '.', 's', 'c', 'n', '"'};
  ASSERT_TRUE(EditorCommandLinePath(cut, 8, &path));
  EXPECT_EQ(path, "b.scn");
  ASSERT_TRUE(EditorCommandLinePath(cut, 9, &path));
  EXPECT_EQ(path, "a b.scn");
}

TEST(EditorCommandLine, APathStopsAtAZeroByte) {
  // Found by fuzzing: the path reached back over zero bytes, and the opener,
  // taking it as a C string, would have been given "-op" instead.
  const char text[] = {'-', 'o', 'p', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
                       '\xaf', 'y', '.', 's', 'c', 'n'};
  std::string path;
  ASSERT_TRUE(EditorCommandLinePath(text, sizeof(text), &path));
  EXPECT_EQ(path, "\xafy.scn");
  const char quoted[] = {'"', 'a', '\0', 'b', '.', 's', 'c', 'n', '"'};
  ASSERT_TRUE(EditorCommandLinePath(quoted, sizeof(quoted), &path));
  EXPECT_EQ(path, "b.scn");
}

int RecordOpen(void* context, const char* path) {
  static_cast<std::vector<std::string>*>(context)->push_back(path);
  return 0;
}

TEST(EditorCommandLine, OpensTheFoundPathAndTellsWhetherTheStartUpActionRuns) {
  std::vector<std::string> opened;
  SetEditorCommandLineOpener(RecordOpen, &opened);
  const std::string with = "\"/t/a b/x.scn\"";
  const std::string without = "-data /d";
  EXPECT_FALSE(EditorOpenCommandLine(with.data(), with.size()));
  EXPECT_TRUE(EditorOpenCommandLine(without.data(), without.size()));
  SetEditorCommandLineOpener(nullptr, nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"/t/a b/x.scn"});
}

}  // namespace
