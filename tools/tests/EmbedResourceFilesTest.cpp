// The build helper that embeds files as program resources: what it writes
// for a file, and what it refuses without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/tests/FilesTestSupport.h"
#include "tools/tests/ToolsTestSupport.h"

namespace {

// Runs the EmbedResourceFiles program as a separate process and checks its exit status, its
// messages and the C++ source it writes. The arguments are the output path followed by groups of
// resource type, number and input file. EmbedRun hands back the program's output and passes the
// status out through its pointer, and the tests put paths in single quotes because the arguments
// travel as one command line.
std::string EmbedRun(const std::string& arguments, int* status) {
  return ToolsRunCommand(ToolsProgram("EmbedResourceFiles") + " " + arguments, status);
}

TEST(EmbedResourceFiles, EachFileBecomesItsBytesAndItsRegistration) {
  ScratchFolder folder;
  WriteBytes(folder / "a.bin", {1, 2, 255});
  WriteBytes(folder / "b.png", {7});
  const std::string out = folder / "out.cpp";
  // The start value is neither success nor an expected failure, so a status that was never set
  // cannot pass.
  int status = -1;
  const std::string output =
      EmbedRun("'" + out + "' 2 28001 '" + folder / "a.bin" + "' 1 65535 '" + folder / "b.png" + "'", &status);
  ASSERT_EQ(status, 0) << output;
  const std::vector<unsigned char> bytes = ReadBytes(out);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("// a.bin\nconst unsigned char kEmbedded0[3] = {\n    1,2,255,\n};"), std::string::npos) << text;
  EXPECT_NE(text.find("g_embedded0(2, 28001, kEmbedded0, sizeof(kEmbedded0));"), std::string::npos) << text;
  EXPECT_NE(text.find("kEmbedded1[1] = {\n    7,\n};"), std::string::npos) << text;
  EXPECT_NE(text.find("g_embedded1(1, 65535, kEmbedded1, sizeof(kEmbedded1));"), std::string::npos) << text;
  // The text carries the bare file name a.bin, so the result does not change with the folder the
  // inputs lie in.
  EXPECT_EQ(text.find(folder.Path()), std::string::npos) << "the folder is not named";
}

TEST(EmbedResourceFiles, ABadNumberAMissingOrEmptyFileWritesNothing) {
  ScratchFolder folder;
  WriteBytes(folder / "a.bin", {1});
  WriteBytes(folder / "empty.bin", {});
  const std::string out = folder / "out.cpp";
  struct SCase {
    std::string arguments;
    int status;
    const char* message;
  };
  const std::string a = "'" + folder / "a.bin" + "'";
  // Bad values and unusable files end with status 1, an incomplete group with 2. Both ends of the
  // number range are tried, and 1x shows that a number with trailing characters is refused.
  for (const SCase& c : {SCase{"2 0 " + a, 1, "is not a resource type and number from 1 to 65535"},
                         SCase{"2 65536 " + a, 1, "is not a resource type and number from 1 to 65535"},
                         SCase{"0 7 " + a, 1, "is not a resource type and number from 1 to 65535"},
                         SCase{"2 1x " + a, 1, "is not a resource type and number from 1 to 65535"},
                         SCase{"2 7 '" + folder / "none.bin" + "'", 1, "cannot read"},
                         SCase{"2 7 '" + folder / "empty.bin" + "'", 1, "is empty"},
                         SCase{"2 7", 2, "usage:"}}) {
    SCOPED_TRACE(c.arguments);
    int status = -1;
    const std::string output = EmbedRun("'" + out + "' " + c.arguments, &status);
    EXPECT_EQ(status, c.status) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // The cases share one output path, so a file left by one of them would also fail those after
    // it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
