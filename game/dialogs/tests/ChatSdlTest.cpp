// The chat and the ally window of a running game on the OpenGL backend
// (Xvfb in CI), driven as a player does: the key bound to
// "ui_ChatToAllies" opens the HUD's chat input, typed text and Enter send
// the chat message to the allies, and the line coming back as received is
// drawn at the bottom of the chat output and kept in the chat log; clicks
// on a gift button, the check boxes and "OK" send the gift and the
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/Console.h"
#include "files/KeyBinding.h"
#include "game/dialogs/AllyWindow.h"
#include "game/dialogs/ChatInput.h"
#include "game/dialogs/ChatLog.h"
#include "game/dialogs/ChatOutput.h"
#include "game/dialogs/tests/SdlGameDialogFixture.h"
#include "game/interface/HudNotices.h"
#include "net/NetNotices.h"
#include "game/interface/GameUi.h"
#include "game/interface/UiConsole.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/GuiInteraction.h"

namespace {

constexpr WORD kChatScanSpace = 57;

class ChatSdlTest : public dialog_driver_test::SdlGameDialogFixture {
 protected:
  void SetUp() override {
    SdlGameDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gameui_test::CreateGameBindGroups();
    ui::InitConsoleVariables();
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetLocalVision(0);
    const struct {
      int slot;
      const char* name;
      DWORD location;
    } players[] = {{0, "Me", kPlayerLocal}, {1, "Ada", kPlayerRemote}};
    for (const auto& p : players) {
      CPlayer* player = CPlayer::Get(p.slot);
      player->SetType(kPlayerTypeHuman);
      player->SetLocation(p.location);
      player->SetExisting(true);
      player->SetStarted(true);
      player->SetName(p.name);
      player->SetTeam(0);
    }
    CPlayer::SetRelation(0, 1, kRelationAlly, false, false);
    CPlayer::SetRelation(1, 0, kRelationAlly, false, false);
    // A Melee game whose teams may change.
    g_GameControl.GetGameSettings().SetType(0, true);
    g_GameControl.GetGameSettings().SetLockTeams(false, true);
  }
  void ReleaseDialogs() override {
    g_pConsole->ReleaseGameGui(false);
    delete m_pUi;
    m_pUi = nullptr;
    delete m_pAllies;
    m_pAllies = nullptr;
    ui::ReleaseConsoleVariables();
  }
  void PrepareMoreFiles() override { PutLayouts1280({CHATINPUT_LAYOUT, CHATOUTPUT_LAYOUT, CHATLOG_LAYOUT}); }
  std::initializer_list<const char*> SampleFiles() const override {
    static const std::initializer_list<const char*> files = {"Gui\\AllyWindow.xml", "Gui\\AllyWindowRow.xml"};
    return files;
  }

  GameUI* m_pUi = nullptr;
  CAllyWindow* m_pAllies = nullptr;
};

TEST_F(ChatSdlTest, TheAlliesKeyOpensTheInputAndTheLineComesBackOnScreen) {
  ASSERT_EQ(GuiSetResolution(1280, 1024, false), GUI_OK);
  m_pUi = new GameUI();
  auto* input = dynamic_cast<CChatInput*>(m_pUi->Hud().pChatInput);
  auto* output = dynamic_cast<CChatOutput*>(m_pUi->Hud().pChatOutput);
  auto* log = dynamic_cast<CChatLog*>(m_pUi->Hud().pChatLog);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  ASSERT_NE(log, nullptr);
  output->SetVisible(true);
  CBindGroup* keys = g_pConsole->CreateBindGroup("ChatSdlKeys", nullptr);
  ASSERT_NE(keys, nullptr);
  g_pConsole->SetBindGroupActive(keys, true, false);
  ASSERT_EQ(g_pConsole->Bind(kChatScanSpace, BIND_KEYCODE | BIND_PRESS, keys, "%s", "ui_ChatToAllies"), 0u);
  g_pConsole->InitGameGui();
  m_pDriver->RunFrames(1);

  m_pDriver->PressKey(EDialogKey::Space);
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return input->IsVisible(); }, 10)) << "the key opened nothing";
  EXPECT_EQ(input->GetRecipient(), 253);
  m_pDriver->RunFrames(1);
  m_pDriver->Type("gg wp");
  m_pDriver->RunFrames(2);
  m_pDriver->PressKey(EDialogKey::Enter);
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return !Sent().empty(); }, 10)) << "Enter sent nothing";
  const std::vector<BYTE> expected = {39, 253, 0, 0, 0, 5, 'g', 'g', ' ', 'w', 'p'};
  const std::vector<BYTE>& chat = Sent().back();
  EXPECT_EQ(chat, expected);
  EXPECT_FALSE(input->IsVisible());

  // The message comes back from the network as the sender's line, through
  // the network's chat notice (which the HUD hears from the start of play
  // and reads in its frame's update), once.
  m_pUi->SubscribeMessages();
  ASSERT_TRUE(NetPostNotice(kNetNoticeChat, 0, 255, 0, "gg wp"));
  m_pUi->UpdateNotices();
  m_pDriver->RunFrames(2);
  const std::string line = "[" + ui::NetRecipientName(255) + "] ";
  const std::string ending = ":\bFFFFFFFF gg wp";
  ASSERT_EQ(output->GetDrawnLines().size(), 1u);
  const std::string drawn = output->GetDrawnLines().back().text;
  EXPECT_NE(drawn.find(line), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - std::min(drawn.size(), ending.size())), ending) << drawn;
  const std::string logged = log->GetLog().GetText();
  EXPECT_EQ(logged.find(ending), logged.rfind(ending)) << logged;
  EXPECT_NE(logged.find(ending), std::string::npos) << logged;
  // Glyph pixels in the output's lowest line: brighter than the map's black.
  const SRect rect = output->GetObjectRect();
  const INT y = rect.top + output->GetDrawnLines().back().y;
  int brightest = 0;
  for (INT dy = 0; dy < 16; ++dy) {
    for (INT x = rect.left; x < rect.left + 200; ++x) {
      const DWORD p = Pixel(x, y + dy);
      brightest = std::max(brightest, static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)));
    }
  }
  EXPECT_GT(brightest, 300) << "no text drawn at the output's bottom line";
}

// Two left clicks on Ada's gold gift mark 200 of the 250 gold, and clicks
// share the vision and the units; "OK" sends the gift (kind 44), then the
// vision (42) and the unit control (43), and closes the window.
TEST_F(ChatSdlTest, GiftClicksAndOkSendTheGift) {
  g_aPlayerRecords[0].afResources[kGiftGold] = 250.0f;
  m_pAllies = new CAllyWindow();
  m_pAllies->BuildRows();
  m_pAllies->SetVisible(true);
  m_pDriver->RunFrames(2);
  CAllyWindowRow* ada = m_pAllies->FindRow(1);
  ASSERT_NE(ada, nullptr);
  const auto clickOn = [&](CGuiObject* object) {
    const SRect& r = object->GetObjectRect();
    const SPoint at = object->LocalToAncestor(SPoint{r.Width() / 2, r.Height() / 2}, nullptr);
    m_pDriver->ClickAt(at.x, at.y);
    m_pDriver->RunFrames(1);
  };
  CGuiObject* gold = ada->GetGift(0);
  for (int i = 0; i < 2; ++i) clickOn(gold);
  // The row's client area is the whole row: the button is where it is drawn.
  EXPECT_EQ(GuiGetObjectUnderMouse(), gold);
  EXPECT_EQ(ada->GetGift(0)->GetAmount(), 200);
  // Allied already: sharing the vision and the units.
  ASSERT_FALSE(ada->GetUnit()->IsDisabled());
  clickOn(ada->GetUnit());
  clickOn(ada->GetVision());
  EXPECT_TRUE(ada->GetUnit()->IsChecked());
  EXPECT_TRUE(ada->GetVision()->IsChecked());
  Sent().clear();
  ASSERT_TRUE(m_pDriver->Click("OK"));
  ASSERT_TRUE(m_pDriver->RunUntil([&] { return !m_pAllies->IsVisible(); }, 10)) << "OK did not close the window";
  std::vector<std::vector<BYTE>> diplomacy;
  for (const std::vector<BYTE>& record : Sent()) {
    if (!record.empty() && record[0] >= 41 && record[0] <= 44) diplomacy.push_back(record);
  }
  const std::vector<std::vector<BYTE>> expected = {{44, 1, 0, 200, 0, 0, 0}, {42, 1, 1}, {43, 1, 1}};
  EXPECT_EQ(diplomacy, expected);
}

}  // namespace
