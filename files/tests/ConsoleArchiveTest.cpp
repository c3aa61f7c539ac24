/*
 * Runs console scripts through resource sources and checks which sources the console accepts. The
 * fixture writes a data folder whose scripts set the variable "a" and may call "depth", so a test
 * reads the outcome from that variable and from the depth kept in a global. Sources that lead to
 * the data folder's archives run; sources with bytes of their own, and the preloaded custom file,
 * are refused before a statement takes effect. The reader hook is global too, so the test that
 * clears it must put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors/ResultCodes.h"
#include "files/tests/ConsoleTestSupport.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSources.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"

namespace {

// A source over bytes of its own, as a scenario's or another player's
// archive would be: it counts the files asked of it.
class CForeignSource : public CResourceSource {
 public:
  using CResourceSource::CResourceSource;
  // Each call hands out the same item, which points into text, so the data is valid only while
  // this source lives and text is unchanged.
  SResourceData* Open(const char*) override {
    ++opened;
    item.data = reinterpret_cast<BYTE*>(text.data());
    item.size = static_cast<int>(text.size());
    ++item.references;
    return &item;
  }
  std::string text = "set a foreign";
  SResourceData item;
  int opened = 0;
};

// -1 means "depth" never ran; 0 could not say so, as it is the depth outside a script.
int g_depthSeen = -1;

DWORD RecordDepth(int, const char**, void*) {
  g_depthSeen = g_pConsole->GetScriptDepth();
  return 0;
}

class ConsoleArchiveTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_EQ(console->RegisterVariable("a", "unset", 0, nullptr, nullptr, nullptr), 0u);
    // Bad.con sets "a" before its unknown command, so a value of 3 shows that statements ahead of
    // a failure keep their effect.
    data.Write("", {{"Scripts\\Auto.con", "set a 7; depth"},
                    {"Scripts\\Sub\\Two.con", "set a 2"},
                    {"Scripts\\Empty.con", ""},
                    {"Scripts\\Bad.con", "set a 3; nosuchcommand"}});
    root.SetPreloadSet(&preloaded);
    root.SetRoot(data.DataPath().c_str());
    // 10 is the length of the text without its terminating zero.
    preloaded.AddPreloaded("cs\\Evil.con", "set a evil", 10);
    g_depthSeen = -1;
    ASSERT_EQ(console->RegisterCommand("depth", RecordDepth, nullptr, 0, nullptr), 0u);
  }
  std::string Value() { return console->GetVariableString(console->FindVariable("a")); }

  CTempDataFolder data;
  CResourcePreloadSet preloaded;
  // Declared after the preload set it points to, so it is destroyed first.
  CResourceRoot root;
  CResourceRoot* pRoot = &root;
};

TEST_F(ConsoleArchiveTest, RunsScriptsOfTheDataFoldersArchives) {
  // The format and its argument give "Scripts\Auto", which finds Auto.con: the extension may be
  // left out.
  EXPECT_EQ(console->ExecFileFromArchive(&root, "Scripts\\%s", "Auto"), XXX_OK);
  EXPECT_EQ(Value(), "7");
  EXPECT_EQ(g_depthSeen, 1);
  EXPECT_EQ(console->GetScriptDepth(), 0);

  // Plain prefix sources over the root and the game data's own folder
  // sources read the same archives.
  CResourceSource scripts(&root, "Scripts\\");
  EXPECT_EQ(console->ExecFileFromArchive(&scripts, "Sub\\Two"), XXX_OK);
  EXPECT_EQ(Value(), "2");
  CGameDataFolderSource folder(&pRoot, "Scripts\\");
  EXPECT_EQ(console->ExecFileFromArchive(&folder, "Sub\\Two.con"), XXX_OK);

  // No such file, an empty file and a failing statement.
  SetLastError(0);
  EXPECT_EQ(console->ExecFileFromArchive(&root, "Scripts\\Missing"), CONSOLE_E_OPEN);
  EXPECT_EQ(GetLastError(), CONSOLE_E_OPEN);
  EXPECT_EQ(console->ExecFileFromArchive(&root, "Scripts\\Empty"), 0u);
  EXPECT_TRUE(XxxFailed(console->ExecFileFromArchive(&root, "Scripts\\Bad")));
  EXPECT_EQ(Value(), "3");
  EXPECT_EQ(console->ExecFileFromArchive(nullptr, "Scripts\\Auto"), CONSOLE_E_BADARG);
}

TEST_F(ConsoleArchiveTest, RefusesScenarioAndForeignArchives) {
  CForeignSource lone;
  // Its parent is the real root, yet its own Open supplies the bytes, so reaching the root is not
  // enough to be accepted.
  CForeignSource overRoot(&root, "");
  CResourceSource orphan;
  CGameDataFolderSource folder(&pRoot, "Scripts\\");
  struct Case {
    const char* what;
    CResourceSource* source;
    const char* path;
  } cases[] = {
      {"another player's archive", &lone, "Scripts\\Auto"},
      {"a source serving its own bytes over the root", &overRoot, "Scripts\\Auto"},
      {"a chain that never reaches the data folder", &orphan, "Scripts\\Auto"},
      {"the scenario's custom file", &folder, "cs\\Evil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(console->ExecFileFromArchive(c.source, "%s", c.path), XXX_E_WIN32_ACCESSDENIED);
    EXPECT_EQ(GetLastError(), XXX_E_WIN32_ACCESSDENIED);
    EXPECT_EQ(Value(), "unset");
    EXPECT_EQ(console->GetScriptDepth(), 0);
  }
  // Refused before anything was read from them.
  EXPECT_EQ(lone.opened + overRoot.opened, 0);
  EXPECT_EQ(g_depthSeen, -1);
}

}  // namespace

// The game data installs the reader of its script files; a console without
// it reads nothing and refuses every source, the data folder's own too.
TEST_F(ConsoleArchiveTest, WithoutTheGameDatasReaderNoSourceServesTheDataFolder) {
  const PFN_CONSOLEREADRESOURCE installed = g_pfnConsoleReadResource;
  ASSERT_NE(installed, nullptr);
  g_pfnConsoleReadResource = nullptr;
  SetLastError(0);
  const DWORD result = console->ExecFileFromArchive(&root, "Scripts\\%s", "Auto");
  const DWORD lastError = GetLastError();
  // Restored before the checks, so a failing one cannot leave later tests without a reader.
  g_pfnConsoleReadResource = installed;
  EXPECT_EQ(result, XXX_E_WIN32_ACCESSDENIED);
  EXPECT_EQ(lastError, XXX_E_WIN32_ACCESSDENIED);
  EXPECT_EQ(Value(), "unset");
  EXPECT_EQ(g_depthSeen, -1);
  // The same call now succeeds, which ties the refusal to the absent reader alone.
  EXPECT_EQ(console->ExecFileFromArchive(&root, "Scripts\\%s", "Auto"), XXX_OK);
  EXPECT_EQ(Value(), "7");
}
