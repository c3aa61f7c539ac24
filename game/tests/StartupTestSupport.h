// What the start-up's tests share: a fixture whose user folders (HOME and
// the XDG folders, so also the registry store) are a fresh temporary folder,
// with the start-up state reset and a terminator that throws SStartupExit.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "files/ErrorMessageTable.h"
#include "game/interface/UiGlobals.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"
#include "game/startup/StartupSteps.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"

inline std::string StartupReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A code as the reports print it: "0x80048806".
inline std::string StartupHexCode(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof(text), "%#010x", static_cast<unsigned>(code));
  return text;
}

inline void StartupWriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/vorna_startup_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
    std::filesystem::create_directories(m_folder + "/home");
    std::filesystem::create_directories(m_folder + "/run");
    setenv("HOME", (m_folder + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder + "/home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_folder + "/home/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_folder + "/run").c_str(), 1);
    // The boxes show the texts of the program's error messages.
    static const bool messages = XxxLoadErrorMessages(130, 0);
    ASSERT_TRUE(messages);
    ResetStartupState();
    SetStartupTerminator(ThrowingStartupTerminator);
    SetShutdownHooks({});
    RegSetMachineDefaults(nullptr);
    RegSetMachineWritable(TRUE);
    XxxSetMessageBoxAnswerer(&StartupTest::AnswerBox, this);
  }

  void TearDown() override {
    // The options dialog a start made holds its console's bind group: it
    // goes with the console, so the next test makes its own.
    ui::globals::DeleteOptionsDialog();
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    RegSetMachineWritable(FALSE);
    RegSetMachineDefaults(nullptr);
    SetShutdownHooks({});
    SetStartupTerminator(nullptr);
    SetDisplayModeFunctions(nullptr, nullptr);
    ResetStartupState();
    for (size_t i = 0; i < m_saved.size(); ++i) {
      if (m_saved[i].first) {
        setenv(kVariables[i], m_saved[i].second.c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  // The user's registry store folder of this test.
  std::string StoreFolder() const { return m_folder + "/home/.config/vorna/registry"; }

  // Runs body, which must end the program; the status it ended with.
  template <typename Body>
  int ExitStatusOf(Body&& body) {
    try {
      body();
    } catch (const SStartupExit& exit) {
      return exit.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1000;
  }

  static int AnswerBox(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type) {
    auto* self = static_cast<StartupTest*>(context);
    self->m_boxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    return IDOK;
  }

  struct SBox {
    std::string text;
    std::string caption;
    UINT type;
  };

  static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR"};
  std::string m_folder;
  std::vector<std::pair<bool, std::string>> m_saved;
  std::vector<SBox> m_boxes;
};
