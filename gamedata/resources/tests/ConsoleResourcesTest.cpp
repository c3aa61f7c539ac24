// The console's reader of the game data's script files is installed by
// every source that can serve the data folder, and by no other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "files/Console.h"
#include "gamedata/resources/ConsoleResources.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/ResourceSources.h"

namespace {

TEST(ConsoleResourceReader, IsInstalledByEverySourceThatCanServeTheDataFolder) {
  // Stays null for the whole test: the sources keep only its address and read it on a request, and
  // constructing them makes none.
  CResourceRoot* root = nullptr;
  struct Case {
    const char* what;
    std::function<std::shared_ptr<void>()> make;
    bool installs;
  } cases[] = {
      {"the resource root", [] { return std::make_shared<CResourceRoot>(); }, true},
      {"a season source", [&] { return std::make_shared<CSeasonSource>(&root, "a\\", "b\\", "c\\", "d\\"); }, true},
      {"a GUI source", [&] { return std::make_shared<CGuiSource>(&root); }, true},
      {"a particle source", [&] { return std::make_shared<CParticleSource>(&root); }, true},
      {"a language source", [&] { return std::make_shared<CLanguageSource>(&root); }, true},
      {"the game data's folder source", [&] { return std::make_shared<CGameDataFolderSource>(&root, "x\\"); }, true},
      {"a plain prefix source", [] { return std::make_shared<CResourceSource>(nullptr, "x\\"); }, false},
  };
  // The hook is global to the program, so its value is saved here and put back at the end for the
  // tests that run after this one.
  const PFN_CONSOLEREADRESOURCE before = g_pfnConsoleReadResource;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each construction; otherwise the hook left by the previous case would hide a
    // source that installs nothing and fail the plain prefix source.
    g_pfnConsoleReadResource = nullptr;
    const std::shared_ptr<void> source = c.make();
    EXPECT_EQ(g_pfnConsoleReadResource, c.installs ? &ReadConsoleResource : nullptr);
  }
  g_pfnConsoleReadResource = before;
}

}  // namespace
