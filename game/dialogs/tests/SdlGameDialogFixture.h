// What the window tests of the in-game dialogs on OpenGL share: the GUI and
// its driver, a console, a running game whose messages are recorded, the
// player table fresh at the start and the end, and the data set's layouts
// of the 1280 resolution put under the names the dialogs ask for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/tests/DialogDriverFixture.h"
#include "net/NetGamePeer.h"

namespace dialog_driver_test {

class SdlGameDialogFixture : public SdlDialogFixture {
 protected:
  void SetUp() override {
    SdlDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(g_pConsole, nullptr);
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    Sent().clear();
    CNetGamePeer::SetMessageSink(&Record);
    m_dwOldFlags = g_GameControl.GetFlags();
    g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
    CPlayer::InitGame();
    m_bStarted = true;
  }
  void TearDown() override {
    if (m_bStarted) {
      ReleaseDialogs();
      CNetGamePeer::SetMessageSink(nullptr);
      g_GameControl.SetFlag(~0u, false);
      g_GameControl.SetFlag(m_dwOldFlags, true);
      CPlayer::InitGame();
      g_pConsole->Shutdown();
      g_pConsole = nullptr;
    }
    SdlDialogFixture::TearDown();
  }
  // Deletes what the test made, while the console and the GUI still run.
  virtual void ReleaseDialogs() {}

  // Every message sent, whole.
  static std::vector<std::vector<BYTE>>& Sent() {
    static std::vector<std::vector<BYTE>> sent;
    return sent;
  }
  static void Record(BYTE, const BYTE* record, DWORD size, DWORD) { Sent().emplace_back(record, record + size); }

  // The layouts (named "Gui\\...") from the data set's folder of the 1280
  // resolution.
  void PutLayouts1280(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/Gui/1280/" + (name + 4);
      std::replace(path.begin(), path.end(), '\\', '/');
      std::ifstream in(path, std::ios::binary);
      std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(bytes.empty()) << path << " (the sample data set is built first)";
      m_Files.Put(name, bytes);
    }
  }

  DWORD m_dwOldFlags = 0;
  bool m_bStarted = false;
};

}  // namespace dialog_driver_test
