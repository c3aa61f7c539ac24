// The command-line tools carry the "ErrorMessages" table: a file they cannot
// open is reported with the table's text of its code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "VornaTestPaths.h"
#include "core/errors/ErrorMessages.h"
#include "files/ErrorMessageTable.h"
#include "core/errors/ResultCodes.h"

namespace {

// Runs a command line and answers what it wrote on both streams, and its
// exit status.
std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "<not started>";
  char chunk[512];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
  *status = pclose(pipe);
  return output;
}

TEST(ToolErrorText, MissingFilesPrintTheTextOfTheirCode) {
  const std::string missing = testing::TempDir() + "vorna-tool-missing-" + std::to_string(getpid());
  const std::string tools = VORNA_BUILD_DIR;
  const std::string commands[] = {
      tools + "/orctool to-bin '" + missing + ".xml' '" + missing + ".orc'",
      tools + "/scenariotool check '" + missing + ".scn'",
      tools + "/packtool 00000000000000000000000000000001 00000000000000000000000000000002 '" + missing +
          ".pak' add entry '" + missing + ".bin'",
  };
  const bool loaded = g_pfnXxxErrorTableLookup != nullptr;
  if (!loaded) {
    ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0));
  }
  const std::string text = XxxGetErrorText(XXX_E_OPENFAILED);
  if (!loaded) XxxReleaseErrorMessages();
  ASSERT_EQ(text.find("Cannot find message"), std::string::npos) << text;
  for (const std::string& command : commands) {
    int status = 0;
    const std::string output = RunCommand(command, &status);
    EXPECT_NE(status, 0) << command;
    EXPECT_NE(output.find(text), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(output.find("Cannot find message"), std::string::npos) << command << "\n" << output;
  }
}

}  // namespace
