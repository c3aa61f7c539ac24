// A temporary save folder and data folder for the profile tests, a console
// whose scripts run from them, and the current profile emptied around each
// test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "files/Console.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "game/profile/PlayerProfile.h"
#include "game/startup/StartupState.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"
#include "gamedata/tables/GameData.h"

// Gives each profile test its own temporary save folder, a fresh console and an archive of
// default-profile files, and puts the replaced global state back afterwards. SetUp points the
// startup save path and the console's script folder at the same directory, then installs an empty
// data archive through WriteData, which a test may call again with its own files. The helpers read
// back what the profile code left on disk or in console variables. The state is global, so a
// console must not already exist when a test starts.
class ProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int s_counter = 0;
    // The process id separates test processes running at once, the counter the tests within one
    // process.
    m_save = std::filesystem::temp_directory_path() /
              ("vorna_prof_" + std::to_string(::getpid()) + "_" + std::to_string(++s_counter));
    std::filesystem::remove_all(m_save);
    std::filesystem::create_directories(m_save);
    std::snprintf(g_Startup.szSavePath, sizeof(g_Startup.szSavePath), "%s/", m_save.string().c_str());
    m_bRemember = g_Startup.commandLine.bRememberProfile;
    g_Startup.commandLine.bRememberProfile = true;
    ASSERT_EQ(g_pConsole, nullptr);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_pConsole->SetScriptFolder(g_Startup.szSavePath);
    g_pConsole->CreateBindGroup("common", nullptr);
    g_pConsole->RegisterVariable("g_LastUserProfile", "", CONSOLE_FLAG_SYSTEM | CONSOLE_FLAG_NORESET, nullptr, nullptr,
                                 nullptr);
    // Must be read before WriteData, which overwrites the global root pointer.
    m_pOldRoot = g_GameData.m_pRoot;
    WriteData({});
    ResetCurrent();
    CPlayerProfile::s_bDisplayModeChange = false;
  }

  void TearDown() override {
    // The root goes back while m_root is still alive, so the global never points at a destroyed
    // object.
    g_GameData.m_pRoot = m_pOldRoot;
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    g_pConsole = nullptr;
    ResetCurrent();
    g_Startup.szSavePath[0] = '\0';
    g_Startup.commandLine.bRememberProfile = m_bRemember;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(m_save, ignored);
  }

  static void ResetCurrent() {
    CPlayerProfile empty;
    g_PlayerProfile.CopyFrom(empty);
  }

  // The data folder's archive with these "DefaultProfile\" files.
  void WriteData(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [name, text] : files) named.emplace_back("DefaultProfile\\" + name, text);
    // An empty list still yields an archive with one unrelated entry, so no "DefaultProfile\" file
    // exists in it.
    if (named.empty()) named.emplace_back("Other\\Empty.txt", "");
    m_data = std::make_unique<CTempDataFolder>();
    m_data->Write("", named);
    m_root = std::make_unique<CResourceRoot>();
    m_root->SetRoot(m_data->DataPath().c_str());
    g_GameData.m_pRoot = m_root.get();
    g_pConsole->SetDataFolder(m_data->DataPath().c_str());
  }

  std::filesystem::path Save(const std::string& relative = "") const { return m_save / relative; }

  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A profile made through Create: its folder.
  std::string Folder(const char* pszName) const {
    CPlayerProfile profile;
    return CPlayerProfile::Find(pszName, &profile) ? profile.GetFolder() : std::string();
  }

  static std::string Variable(const char* pszName) {
    // Index 0 counts as not found, as negative ones do.
    const int index = g_pConsole->FindVariable(pszName);
    return index > 0 ? g_pConsole->GetVariableString(index) : std::string("<none>");
  }

  std::filesystem::path m_save;
  std::unique_ptr<CTempDataFolder> m_data;
  std::unique_ptr<CResourceRoot> m_root;
  CResourceRoot* m_pOldRoot = nullptr;
  bool m_bRemember = true;
};
