// What the dialog tests share: the interface's fixture (GUI on the
// recording backend, console with the bind groups, session flags restored)
// with a switch for the multiplayer flag, the pause messages the dialogs
// send, and a dialog that counts its confirm, cancel and layout calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dialogs/GameDialog.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/session/GameControlCalls.h"
#include "gui/GuiInteraction.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace gamedialog_test {

class CMultiplayerSwitch : public IGameControlCalls {
 public:
  bool IsMultiplayer() override { return multiplayer; }
  bool multiplayer = false;
};

// A dialog that counts what the base calls on it.
class CCountingDialog : public CGameDialog {
 public:
  CCountingDialog(const char* name, DWORD flags, const char* layout = "Gui\\TestDialog.xml")
      : CGameDialog(CXxxString(name), CXxxString(layout), flags) {}
  void OnOk() override {
    ++oks;
    CGameDialog::OnOk();
  }
  void OnCancel() override {
    ++cancels;
    CGameDialog::OnCancel();
  }
  void EnsureLayoutLoaded() override {
    ++layoutCalls;
    CGameDialog::EnsureLayoutLoaded();
  }
  int oks = 0;
  int cancels = 0;
  int layoutCalls = 0;
};

class GameDialogFixture : public gameui_test::GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    SetGameControlCalls(&m_Switch);
    Sent().clear();
    CNetGamePeer::SetMessageSink(&RecordMessage);
  }
  void TearDown() override {
    CNetGamePeer::SetMessageSink(nullptr);
    SetGameControlCalls(nullptr);
    GameUiFixture::TearDown();
  }

  // The pause messages sent: "request <reason>" and "release <reason>".
  static std::vector<std::string>& Sent() {
    static std::vector<std::string> sent;
    return sent;
  }
  static void RecordMessage(BYTE, const BYTE* record, DWORD size, DWORD) {
    if (size != 3 || record[0] != kNetMsgPause) {
      Sent().push_back("other");
      return;
    }
    Sent().push_back(std::string(record[1] != 0 ? "request " : "release ") + std::to_string(record[2]));
  }

  // A game runs with these further session flags.
  void RunGame(bool multiplayer, DWORD more = 0) {
    SetFlags(GAMECONTROL_FLAG_RUNNING | more, true);
    m_Switch.multiplayer = multiplayer;
  }

  static size_t ModalDepth() { return GuiInteraction().modalStack.size(); }
  static bool GroupActive(const char* name) { return g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup(name)); }

  CMultiplayerSwitch m_Switch;
};

}  // namespace gamedialog_test
