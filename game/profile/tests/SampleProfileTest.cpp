#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "files/KeyBinding.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/UiConsole.h"
#include "game/profile/PlayerProfile.h"
#include "game/settings/GameSettings.h"
#include "game/startup/StartupSteps.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The built sample data's default profile: it loads without a name, and
// each of its scripts runs through the console without a refused line.
TEST(SampleProfileTest, TheDefaultProfileOfTheDataLoadsAndItsScriptsRun) {
  const int answer = SimTestInChild([] {
    CPlayerProfile profile;
    try {
      profile.Load();
    } catch (CXxxException&) {
      return 1;
    }
    GUID expected;
    if (!XxxParseGuid(&expected, "3e9d7c20-41b5-4f0a-8a62-5c1d2e3f4a60")) return 2;
    if (profile.GetName()[0] != '\0' || std::memcmp(&profile.Uuid, &expected, sizeof(GUID)) != 0) return 3;
    if (CreateConsole(0, CONSOLE_VERSION) != 0) return 4;
    g_pConsole->CreateBindGroup("common", nullptr);
    // The profile's keys go into the interface's groups.
    ui::InitHotkeyHierarchy();
    // What the program has registered when the profile's scripts run.
    CreateAppConsoleEntries();
    CGameSettings::RegisterConsoleVariables();
    // The interface's commands, those made from the sample types included.
    ui::InitConsoleVariables();
    int line = 10;
    for (const char* script : {"Hotkeys", "Config", "Startup"}) {
      const DWORD ran = g_pConsole->ExecFileFromArchive(g_GameData.m_pRoot, "DefaultProfile\\%s", script);
      if (XxxFailed(ran)) {
        std::fprintf(stderr, "DefaultProfile\\%s: %#010x\n", script, static_cast<unsigned>(ran));
        return line;
      }
      ++line;
    }
    // Esc skips a running in-game animation.
    CXxxString skip;
    g_pConsole->GetBinding(&skip, VK_ESCAPE, BIND_PRESS, "IngameMovie", nullptr, false);
    const char* skipText = skip.GetText() != nullptr ? skip.GetText() : "";
    if (std::strcmp(skipText, "ui_SkipIngameMovie") != 0) {
      std::fprintf(stderr, "Esc in IngameMovie: \"%s\"\n", skipText);
      return 9;
    }
    // The sample types' build, train and research keys.
    const struct {
      WORD key;
      const char* group;
      const char* command;
    } keys[] = {{'B', "Peasant", "set ui_BuildCommand 2"},
                {'B', "BuildCommands_Peasant", "build_Barracks"},
                {'Q', "Town_Hall", "train_Peasant"},
                {'T', "Barracks", "train_Swordsman"},
                {'D', "Barracks", "research_Drill_Training"}};
    for (const auto& key : keys) {
      CXxxString bound;
      g_pConsole->GetBinding(&bound, key.key, BIND_PRESS, key.group, nullptr, false);
      const char* text = bound.GetText() != nullptr ? bound.GetText() : "";
      if (std::strcmp(text, key.command) != 0) {
        std::fprintf(stderr, "%c in %s: \"%s\"\n", key.key, key.group, text);
        return 8;
      }
    }
    for (const char* file : {"Startup.con", "Config.con"}) {
      std::vector<BYTE> bytes;
      if (!g_GameData.ReadDataFile((std::string("DefaultProfile\\") + file).c_str(), bytes)) return line;
      ++line;
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
