// The HUD's notices of the network and the game server that need no
// world: the colour escape, the chat receiving rule, the chat, pause,
// leave, cheat and save lines (with a peer's forged marks removed), the
// once-per-pass centre texts and the kinds that do nothing.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "game/dialogs/GameMessageBox.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/HudNotices.h"
#include "game/interface/QuestWindow.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/UiSend.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/GuiDesktop.h"
#include "net/NetNotices.h"

namespace {

using gameui_test::GameUiFixture;

TEST(HudColorEscapeTest, ChannelsAreUpperCaseHexDigits) {
  const struct {
    DWORD colour;
    const char* expected;
  } rows[] = {{0x123456, "\bFF123456"}, {0xABCDEF, "\bFFABCDEF"}, {0xFF0000FF, "\bFF0000FF"}, {0, "\bFF000000"}};
  for (const auto& row : rows) {
    std::string out;
    ui::ColorEscape(&out, row.colour);
    EXPECT_EQ(out, row.expected);
  }
}

TEST(HudColorEscapeTest, PeerTextsLoseTheirControlCharacters) {
  EXPECT_EQ(ui::StripControlCharacters("a\bFF00FF00b\nc\td\x1f"), "aFF00FF00bcd");
  EXPECT_EQ(ui::StripControlCharacters(nullptr), "");
  EXPECT_EQ(ui::StripControlCharacters("Gr\xC3\xBC\xC3\x9F"), "Gr\xC3\xBC\xC3\x9F");
}

class HudNoticesTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    ui::HudSoundLog().clear();
    for (int id : {0, 1, 2, 3}) {
      CPlayer* player = CPlayer::Get(id);
      player->SetExisting(true);
    }
    CPlayer::Get(1)->SetName("Anna");
    CPlayer::Get(0)->SetName("Me");
  }
  void TearDown() override {
    // The quest notices made the trigger text windows: they go with the GUI.
    DeleteTriggerTextWindows();
    GameUiFixture::TearDown();
  }
  void Notice(DWORD kind, DWORD sender, DWORD value, const char* text = "") {
    SNetNotice notice;
    notice.dwKind = kind;
    notice.adwValues[0] = sender;
    notice.adwValues[1] = value;
    notice.strText = text;
    g_pGameUi->HandleNetNotice(notice);
  }
  std::string Status() { return g_pGameUi->GetClientMessages()->GetStatusText(); }
};

TEST_F(HudNoticesTest, ChatReachesWhomTheRecipientNames) {
  CPlayer::SetRelation(0, 1, kRelationAlly, false, false);
  CPlayer::SetRelation(1, 0, kRelationAlly, false, false);
  CPlayer::SetRelation(0, 2, kRelationEnemy, false, false);
  CPlayer::SetRelation(2, 0, kRelationEnemy, false, false);
  SetFlags(GAMECONTROL_FLAG_CUSTOM, true);
  ASSERT_TRUE(CPlayer::Get(3)->SetObserver());
  const struct {
    int sender, receiver, recipient;
    bool received;
  } rows[] = {
      {1, 0, 0, true},    {1, 0, 2, false},   {1, 0, 255, true},  {1, 0, 253, true},  {2, 0, 253, false},
      {1, 0, 254, false}, {1, 3, 254, true},  {1, 0, 200, false}, {1, 5, 255, false},
      // An observer reaches players only when the game is decided.
      {3, 0, 255, false}, {3, 0, 0, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ui::ReceivesChat(row.sender, row.receiver, row.recipient), row.received)
        << row.sender << " -> " << row.receiver << " via " << row.recipient;
  }
  SetFlags(GAMECONTROL_FLAG_DECIDED, true);
  EXPECT_TRUE(ui::ReceivesChat(3, 0, 255));
  // Two observers are allies to each other.
  ASSERT_TRUE(CPlayer::Get(2)->SetObserver());
  EXPECT_TRUE(ui::ReceivesChat(3, 2, 253));
}

TEST_F(HudNoticesTest, ChatLinesGoToTheLogAndTheMessageList) {
  MakeUi();
  CPlayer::SetLocalPlayer(0);
  Notice(kNetNoticeChat, 1, 255, "hi \bFF00FF00there\n");
  ASSERT_EQ(g_pGameUi->GetChatLogLines().size(), 1u);
  EXPECT_EQ(g_pGameUi->GetChatLogLines()[0], "[All] Anna:\bFFFFFFFF hi FF00FF00there");
  ASSERT_EQ(g_pGameUi->GetChatOutputLines().size(), 1u);
  EXPECT_EQ(g_pGameUi->GetChatOutputLines()[0], ui::PlayerColorEscape(1) + "[All] Anna:\bFFFFFFFF hi FF00FF00there");
  // A line to another player is not shown.
  Notice(kNetNoticeChat, 1, 2, "secret");
  EXPECT_EQ(g_pGameUi->GetChatLogLines().size(), 1u);
}

TEST_F(HudNoticesTest, ReceivedChatIsFilteredAndShownOnceThroughTheNetworksNotice) {
  MakeUi();
  CPlayer::SetLocalPlayer(0);
  CPlayer::Get(1)->SetName("Bo\bFFFF0000b");
  g_pGameUi->SubscribeMessages();
  // The GUI's marks (colour, half line, tab stop) go, broken UTF-8 becomes
  // '?', and the text is cut to 255 bytes without splitting a character.
  const std::string longText = std::string(254, 'a') + "\xE2\x82\xAC";
  ASSERT_TRUE(NetPostNotice(kNetNoticeChat, 1, 255, 0, "\bFF00FF00hi\x0B\x0C \xFF"));
  ASSERT_TRUE(NetPostNotice(kNetNoticeChat, 1, 255, 0, longText.c_str()));
  // A line to another player reaches nobody else.
  ASSERT_TRUE(NetPostNotice(kNetNoticeChat, 1, 2, 0, "secret"));
  g_pGameUi->UpdateNotices();
  g_pGameUi->UnsubscribeMessages();
  const std::vector<std::string> expected = {
      "[All] BoFFFF0000b:\bFFFFFFFF FF00FF00hi ?",
      "[All] BoFFFF0000b:\bFFFFFFFF " + std::string(254, 'a'),
  };
  EXPECT_EQ(g_pGameUi->GetChatLogLines(), expected);
  EXPECT_EQ(g_pGameUi->GetChatOutputLines().size(), 2u);
}

// Every control byte of a peer's line goes on the way to the screen, after
// the line was cut to 255 bytes: no line break can start a forged second
// line, no tab or escape reaches the GUI.
TEST_F(HudNoticesTest, ControlBytesOfReceivedChatNeverReachTheScreen) {
  MakeUi();
  CPlayer::SetLocalPlayer(0);
  CPlayer::Get(1)->SetName("Bo");
  std::string pairs;
  for (int i = 0; i < 32768; ++i) pairs += "a\n";
  const struct {
    std::string in;
    std::string shown;
  } cases[] = {
      {"\x01\x02\t\n\r\x1B\x1F", ""},
      {"hi\n[All] Server:\bFFFFFFFF you lost", "hi[All] Server:FFFFFFFF you lost"},
      {"a\tb\rc", "abc"},
      {"\x1B[31mred", "[31mred"},
      {"del\x7F", "del\x7F"},
      {"\x1F\x20", " "},
      {"cut\bFF0", "cutFF0"},
      {std::string(65536, '\n'), ""},
      {pairs, std::string(128, 'a')},
  };
  g_pGameUi->SubscribeMessages();
  for (const auto& c : cases) ASSERT_TRUE(NetPostNotice(kNetNoticeChat, 1, 255, 0, c.in.c_str()));
  g_pGameUi->UpdateNotices();
  g_pGameUi->UnsubscribeMessages();
  const std::vector<std::string> lines = g_pGameUi->GetChatLogLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "[All] Bo:\bFFFFFFFF " + cases[i].shown) << i;
}

TEST_F(HudNoticesTest, LeavingObserverAndCheatLines) {
  MakeUi();
  Notice(4, 1, 0, "timeout");
  Notice(4, 1, 0, "");
  Notice(kNetNoticeObserver, 1, 0);
  Notice(kNetNoticeCheat, 1, 0);
  Notice(kNetNoticeCheat, 1, 1);
  Notice(kNetNoticeCheat, 1, 2);
  const std::vector<std::string> expected = {
      "Anna has left the game (timeout)",
      "Anna has left the game",
      "Anna is now observer",
      "\bFFFF8080 Anna tried to turn off fog of war! \bFFFFFFFF ",
      "\bFFFF8080 Anna tried to cheat with resources! \bFFFFFFFF ",
      "\bFFFF8080 Anna tried to get control over all units! \bFFFFFFFF ",
  };
  EXPECT_EQ(g_pGameUi->GetChatLogLines(), expected);
  // A forged name cannot carry a line of the game's own.
  CPlayer::Get(1)->SetName("X\n\bFFFF8080 Anna");
  Notice(4, 1, 0, "");
  EXPECT_EQ(g_pGameUi->GetChatLogLines().back(), "XFFFF8080 Anna has left the game");
}

TEST_F(HudNoticesTest, PauseShowsWhoPausedPushesPauseAndResumeUndoesIt) {
  MakeUi();
  CBindGroup* pause = g_pConsole->FindBindGroup("Pause");
  ASSERT_NE(pause, nullptr);
  Notice(kNetNoticePause, 1, 0);
  EXPECT_EQ(Status(), "Game Paused by Anna");
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(pause));
  Notice(kNetNoticeResume, 1, 0);
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(pause));
  Notice(kNetNoticePause, static_cast<DWORD>(CPlayer::GetLocalPlayerId()), 0);
  EXPECT_EQ(Status(), "Game Paused");
  Notice(kNetNoticeResume, 0, 0);
}

TEST_F(HudNoticesTest, AnotherPlayersSaveOpensTheSavingBoxUntilItEnds) {
  MakeUi();
  // The local player's own save shows no box.
  Notice(kNetNoticeSaveRequest, static_cast<DWORD>(CPlayer::GetLocalPlayerId()), 0, "mine");
  EXPECT_EQ(ui::GetNetSavingBox(), nullptr);
  Notice(kNetNoticeSaveRequest, 1, 0, "Castle\b1");
  CGameMessageBox* box = ui::GetNetSavingBox();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->GetName().GetText(), "NetSavingBox");
  EXPECT_EQ(box->GetText(), "Saving, please wait...\nAnna : Castle1");
  // A second request keeps the first box.
  Notice(kNetNoticeSaveRequest, 2, 0, "other");
  EXPECT_EQ(ui::GetNetSavingBox(), box);
  Notice(kNetNoticeSaveResult, 1, 0);
  EXPECT_EQ(ui::GetNetSavingBox(), nullptr);
}

TEST_F(HudNoticesTest, KindsTenAndElevenAndFortyTwoDoNothing) {
  MakeUi();
  Notice(10, 1, 5, "x");
  Notice(11, 1, 5, "x");
  bool invalid = false, garrison = false;
  SHudServerMessageView message;
  message.kind = 42;
  g_pGameUi->HandleServerMessage(message, &invalid, &garrison);
  EXPECT_TRUE(g_pGameUi->GetChatLogLines().empty());
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ui::HudSoundLog().empty());
}

TEST_F(HudNoticesTest, InvalidTargetShowsOncePerPass) {
  MakeUi();
  const BYTE acting = ui::ViewPlayer();
  bool invalid = false, garrison = false;
  SHudServerMessageView message;
  message.kind = 29;
  message.value1 = acting;
  g_pGameUi->HandleServerMessage(message, &invalid, &garrison);
  EXPECT_EQ(Status(), "Invalid target.");
  g_pGameUi->GetClientMessages()->ClearStatusText();
  g_pGameUi->HandleServerMessage(message, &invalid, &garrison);
  EXPECT_EQ(Status(), "");
  // Another player's failure is not shown; the garrison text has its own
  // once.
  message.kind = 30;
  message.value1 = acting + 1;
  g_pGameUi->HandleServerMessage(message, &invalid, &garrison);
  EXPECT_EQ(Status(), "");
  message.value1 = acting;
  g_pGameUi->HandleServerMessage(message, &invalid, &garrison);
  EXPECT_EQ(Status(), "Cannot garrison to target.");
}

TEST_F(HudNoticesTest, QuestSoundsFollowTheHeaderOfTheState) {
  GameUI& ui = MakeUi();
  QuestControl quests;
  quests.CreateQuest("q1", "Title", "Text", 1);
  quests.AddObjective("o1", "q1", "Do it");
  const struct {
    int kind;
    const char* key;
    LONG state;
    const char* sound;
  } rows[] = {{1, "q1", 1, "event 75882201"}, {1, "q1", 2, "event 6612110"}, {1, "q1", 3, "event 6612115"},
              {1, "q1", 4, "event 75882201"}, {3, "o1", 2, "event 75882201"}};
  for (const auto& row : rows) {
    ui::HudSoundLog().clear();
    ui::HandleQuestEvent(ui, quests, QuestControl::Event{row.kind, row.key, row.state});
    ASSERT_EQ(ui::HudSoundLog().size(), 1u) << row.kind << " " << row.state;
    EXPECT_EQ(ui::HudSoundLog()[0], row.sound);
    EXPECT_EQ(quests.GetShownQuest(), "q1");
  }
  // While a saved game's interface state is read no quest notice comes.
  ui::HudSoundLog().clear();
  ui::SetInterfaceRestoring(true);
  ui::HandleQuestEvent(ui, quests, QuestControl::Event{1, "q1", 2});
  ui::HandleQuestEvent(ui, quests, QuestControl::Event{3, "o1", 2});
  ui::SetInterfaceRestoring(false);
  EXPECT_TRUE(ui::HudSoundLog().empty());
  // An unknown key does nothing.
  ui::HandleQuestEvent(ui, quests, QuestControl::Event{1, "nope", 1});
  EXPECT_TRUE(ui::HudSoundLog().empty());
}

TEST_F(HudNoticesTest, AnObjectiveChangeShowsItsQuestUnlessItFailed) {
  GameUI& ui = MakeUi();
  QuestControl quests;
  quests.CreateQuest("q1", "The well", "Text", 1);
  quests.AddObjective("o1", "q1", "Dig it");
  quests.AddObjective("o2", "q1", "Fill it");
  quests.CreateQuest("q2", "Bare", "No objectives", 1);
  // Which quest's status window the event leaves shown ("" for none).
  const auto shown = [&](int kind, const char* key, LONG state) {
    DeleteTriggerTextWindows();
    ui::HandleQuestEvent(ui, quests, QuestControl::Event{kind, key, state});
    const CTriggerTextWindows* windows = FindTriggerTextWindows();
    if (windows == nullptr) return std::string();
    for (const CQuestStatusWindow* window : windows->GetQuestWindows())
      if (window->IsVisible()) return window->GetQuestKey();
    return std::string();
  };
  const struct {
    int kind;
    const char* key;
    LONG state;
    const char* quest;
  } rows[] = {
      // Objective changes: to active, completed or disappeared the quest
      // shows, to failed it does not; an unknown objective shows nothing.
      {3, "o1", 1, "q1"},
      {3, "o2", 2, "q1"},
      {3, "o1", 4, "q1"},
      {3, "o1", 3, ""},
      {3, "o9", 1, ""},
      // A quest's own state shows it only when it has objectives.
      {1, "q1", 2, "q1"},
      {1, "q2", 1, ""},
      // Creations only rebuild the quest window.
      {0, "q1", 1, ""},
      {2, "o1", 1, ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(shown(row.kind, row.key, row.state), row.quest) << row.kind << " " << row.key << " " << row.state;
  // While a saved game's state is read, an objective change shows nothing.
  ui::SetInterfaceRestoring(true);
  EXPECT_EQ(shown(3, "o1", 1), "");
  ui::SetInterfaceRestoring(false);
}

}  // namespace
