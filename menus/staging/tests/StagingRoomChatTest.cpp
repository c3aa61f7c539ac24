// The staging room's chat, event lines, start check and countdown, on the
// recording device with a fixture layout that holds the chat boxes, over a
// local room and over a loopback pair of managers with a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiScrollBar.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuFrame.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/GameStagingRoom.h"
#include "net/NetGamePeer.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "net/tests/StagingRoomFixture.h"

namespace {

// Runs one or two room managers in one process on the clock m_dwNow, which Pump advances.
// OpenLocal gives a host alone, OpenLoopback a host and a joined guest, each with its own screen.
// Tests then drive the screens or managers directly, call Pump so that messages travel, and read
// the result through Lines and CountContaining or from m_Phases.
class StagingRoomChatTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    SetPlayerColorTable(&m_Colors.table);
    // The LAN and the internet name get the same bytes, so a screen finds the same controls
    // whichever of the two it loads.
    for (const char* name : {STAGINGROOM_LAN_LAYOUT, STAGINGROOM_INET_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/ChatRoom.xml"));
    for (const char* name : {STAGINGROOM_FORCE_LAYOUT, STAGINGROOM_INET_FORCE_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/Force.xml"));
    for (const char* name : {STAGINGROOM_ROW_LAYOUT, STAGINGROOM_INET_ROW_LAYOUT})
      m_Files.Put(name, menus_test::SourceBytes("menus/staging/tests/fixtures/Row.xml"));
    CPlayer::SetMaxNumNormalPlayers(8);
    CPlayer::SetTeamGroupCount(1);
    SRace r;
    std::snprintf(r.szName, sizeof(r.szName), "%s", "Human");
    g_GameData.m_Races.Add(r);
    SStagingRoomExits exits;
    // A start request is recorded instead of leaving the menu, so tests can count the starts and
    // see their phase.
    exits.requestPhase = [this](int phase, CMenuScreen* back) { m_Phases.emplace_back(phase, back); };
    exits.endGame = [] {};
    SetStagingRoomExits(exits);
    // A fixed 9:05 makes the stamp "[09:05]" in every expected line.
    SetChatPanelClock([](int& h, int& m) {
      h = 9;
      m = 5;
    });
  }
  void TearDown() override {
    // The screens go first, because they were attached to managers that the two sides own. The
    // process-wide hooks and tables are cleared after that, so nothing leaks into the next test.
    m_pGuestScreen.reset();
    m_pScreen.reset();
    m_pGuest.reset();
    m_pHost.reset();
    SetChatPanelClock(nullptr);
    SetStagingRoomExits(SStagingRoomExits{});
    SetPlayerColorTable(nullptr);
    CPlayer::SetMaxNumNormalPlayers(0);
    CPlayer::SetTeamGroupCount(0);
    g_GameData.m_Races.Reset();
    MenuFixture::TearDown();
  }
  // The desktop gets a plain pointer while the returned unique_ptr owns the screen. The room is
  // attached before the screen becomes visible, and the fade is stopped so that tests needn't wait
  // for it.
  std::unique_ptr<CStagingRoomMenu> ShowOn(CStagingRoomMgr& mgr, bool skirmish = false, bool internet = false) {
    auto screen = std::make_unique<CStagingRoomMenu>(skirmish, internet);
    GuiGetActiveDesktop()->AddChild(screen.get());
    screen->AttachToRoom(&mgr);
    screen->SetVisible(true);
    g_pGui->m_FadeAnimator.Stop();
    return screen;
  }
  void OpenLocal(int slots, bool skirmish = false) {
    m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", false);
    m_pHost->UseSlots(slots);
    m_pHost->settings.SetType(1);
    ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    m_pScreen = ShowOn(m_pHost->mgr, skirmish);
  }
  // The order matters: both transports open before the join, and the host's screen is up before
  // the guest arrives, so it sees the join event. The guest's screen comes last, when its manager
  // already has a room. A failing ASSERT_ here ends just this helper, not the calling test.
  void OpenLoopback(int slots, const char* guestName = "Brun", bool internet = false) {
    m_pHost = std::make_unique<SStagingSide>(&m_dwNow, "Alda", true);
    m_pGuest = std::make_unique<SStagingSide>(&m_dwNow, guestName, true);
    ASSERT_EQ(m_pHost->mgr.OpenTransport(0), 0u);
    ASSERT_EQ(m_pGuest->mgr.OpenTransport(0), 0u);
    for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()}) {
      side->UseSlots(slots);
      side->settings.SetType(1);
    }
    ASSERT_EQ(m_pHost->mgr.OpenRoom("Evening", -1, "", false, 0, nullptr), 0u);
    m_pScreen = ShowOn(m_pHost->mgr, false, internet);
    ASSERT_EQ(m_pGuest->mgr.JoinRoom(m_pHost->Address().c_str(), nullptr), 0u);
    Pump(20);
    ASSERT_NE(m_pGuest->mgr.m_pRoom, nullptr);
    m_pGuestScreen = ShowOn(m_pGuest->mgr, false, internet);
  }
  // Every side steps, the clock moving by ms each round; the screens get
  // their front-end frame.
  void Pump(int rounds = 8, DWORD ms = 1) {
    for (int i = 0; i < rounds; ++i) {
      // The clock moves once per round, before either side thinks, so both see the same time. The
      // frame event follows, letting the screens react to what this round brought.
      m_dwNow += ms;
      // The host steps before the guest. After OpenLocal there is no guest, hence the null test.
      for (SStagingSide* side : {m_pHost.get(), m_pGuest.get()})
        if (side != nullptr) side->mgr.Think();
      FrontEndFrameEvent().Broadcast<CCollectAll<INT>>();
    }
  }
  // A screen without its own output box gives an empty list, as an internet room with a chat tab
  // does.
  static std::vector<std::string> Lines(CStagingRoomMenu& screen) {
    std::vector<std::string> lines;
    CGuiTextBox* box = screen.GetChatOutput();
    for (DWORD i = 0; box != nullptr && i < box->GetLineCount(); ++i) lines.push_back(box->LineText(i));
    return lines;
  }
  // Counts lines, not hits: a line that holds the part twice still adds one.
  static size_t CountContaining(CStagingRoomMenu& screen, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : Lines(screen)) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  // Replaces whatever the input held, but sends nothing; that takes SendChat.
  static void Type(CStagingRoomMenu& screen, const std::string& text) {
    screen.GetChatInput()->Clear();
    screen.GetChatInput()->AddLine(text.c_str(), '\n');
  }

  SStagingColors m_Colors;
  DWORD m_dwNow = 1000;
  std::unique_ptr<SStagingSide> m_pHost;
  std::unique_ptr<SStagingSide> m_pGuest;
  std::unique_ptr<CStagingRoomMenu> m_pScreen;
  std::unique_ptr<CStagingRoomMenu> m_pGuestScreen;
  // Both screens of a pair write here, so a start on both sides shows as two entries.
  std::vector<std::pair<int, CMenuScreen*>> m_Phases;
};

TEST_F(StagingRoomChatTest, TimeStampGoesAfterALeadingColourEscapeOnly) {
  OpenLocal(2);
  // A full escape is the \b byte and eight characters, nine in all. In the first case the stamp
  // lands between "\bff123456" and "hello"; the fourth case is nothing but the escape, so the
  // stamp ends the line.
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"\bff123456hello", "\bff123456[09:05] hello"},
      // Eight characters: the stamp comes first.
      {"\bff12345", "[09:05] \bff12345"},
      {"abcdefgh", "[09:05] abcdefgh"},
      {"\bff123456", "\bff123456[09:05] "},
      {"", "[09:05] "},
  };
  for (const Case& c : cases) {
    m_pScreen->GetChatOutput()->Clear();
    m_pScreen->AddChatLine(1, c.text.c_str());
    const std::vector<std::string> lines = Lines(*m_pScreen);
    // back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(lines.empty()) << c.text;
    EXPECT_EQ(lines.back(), c.line) << c.text;
  }
}

TEST_F(StagingRoomChatTest, OutputFollowsTheBottomOnlyWhenTheReaderIsThere) {
  OpenLocal(2);
  CGuiTextBox* box = m_pScreen->GetChatOutput();
  for (int i = 0; i < 40; ++i) m_pScreen->AddChatLine(1, ("line " + std::to_string(i)).c_str());
  // Content height less view height is the scroll position at which the last line touches the
  // lower edge.
  const INT bottom = static_cast<INT>(box->GetContentHeight()) - box->GetView().Height();
  // If the 40 lines fitted the view, bottom would be 0 or less and the checks below would prove
  // nothing.
  ASSERT_GT(bottom, 0) << box->GetContentHeight() << " " << box->GetView().Height() << " " << box->GetLineCount();
  EXPECT_EQ(box->GetVertPos(), bottom);
  // Two pixels above the bottom still counts as the bottom.
  box->ScrollTo(bottom - 2);
  m_pScreen->AddChatLine(1, "next");
  // Measured again, since the new line made the content taller; the old bottom would now lie above
  // the end.
  const INT bottom2 = static_cast<INT>(box->GetContentHeight()) - box->GetView().Height();
  EXPECT_GT(bottom2, bottom);
  EXPECT_EQ(box->GetVertPos(), bottom2);
  // Further up, the view keeps its lines.
  box->ScrollTo(bottom2 - 40);
  m_pScreen->AddChatLine(1, "more");
  EXPECT_EQ(box->GetVertPos(), bottom2 - 40);
}

// A room that records what the screen hands it.
class CRecordingRoom final : public CNetRoom {
 public:
  explicit CRecordingRoom(CStagingRoomMgr& mgr) : CNetRoom(mgr) {}
  void Leave(DWORD, DWORD) override {}
  bool IsHost() const override { return true; }
  // Text and flag are joined into one string, so a single comparison covers both: "az" with flag 0
  // becomes "az|0".
  void SendChat(const char* text, DWORD flag) override { sent.emplace_back(std::string(text) + "|" + std::to_string(flag)); }
  void SetGameKey(int, const char*) override {}
  void SetPlayerKey(int, int, const char*) override {}
  void Kick(const DWORD (&)[2], const char*, DWORD) override {}
  DWORD StartCountdown(DWORD, DWORD, const std::vector<BYTE>&) override { return 0; }
  void CancelCountdown() override {}
  void Think(DWORD) override {}
  std::vector<std::string> sent;
};

TEST_F(StagingRoomChatTest, SendCutsTheInputTo500AndSkipsAnEmptyLine) {
  OpenLocal(2);
  CRecordingRoom recording(m_pHost->mgr);
  CNetRoom* real = m_pHost->mgr.m_pRoom;
  // SendChat now ends in the recorder. The real room must be back before this local object dies,
  // or the manager would keep a dangling pointer; it is restored ahead of the ASSERT_ below, which
  // may return early.
  m_pHost->mgr.m_pRoom = &recording;
  Type(*m_pScreen, std::string(600, 'x'));
  // The result tells whether something was sent: 1 for the long line, 0 for the empty one.
  EXPECT_EQ(m_pScreen->SendChat(), 1);
  Type(*m_pScreen, "");
  EXPECT_EQ(m_pScreen->SendChat(), 0);
  // The local player's own line loses its control bytes too.
  Type(*m_pScreen, "a\b\x07z");
  m_pScreen->SendChat();
  m_pHost->mgr.m_pRoom = real;
  // Three calls but two entries: the empty line never reached the room.
  ASSERT_EQ(recording.sent.size(), 2u);
  EXPECT_EQ(recording.sent[0], std::string(500, 'x') + "|0");
  EXPECT_EQ(recording.sent[1], "az|0");
  EXPECT_EQ(m_pScreen->GetChatInput()->GetLine(0).GetText(), std::string());
}

TEST_F(StagingRoomChatTest, JoinAndKickGiveGreyEventLinesWithTheName) {
  OpenLoopback(3);
  EXPECT_EQ(CountContaining(*m_pScreen, "\bff888888[09:05] * "), 1u);
  EXPECT_EQ(CountContaining(*m_pScreen, "Brun joined"), 1u);
  // The handler is called directly, so player 1 is still in the room and can be named twice. A
  // reason of spaces alone counts as none and adds no brackets.
  m_pScreen->OnPlayerLeft(m_pHost->mgr.Player(1), kRoomKicked, "   ");
  const std::vector<std::string> lines = Lines(*m_pScreen);
  EXPECT_EQ(lines.back(), "\bff888888[09:05] * Brun was kicked.");
  m_pScreen->OnPlayerLeft(m_pHost->mgr.Player(1), 0, "lost");
  EXPECT_EQ(Lines(*m_pScreen).back(), "\bff888888[09:05] * Brun left the game. (lost)");
}

TEST_F(StagingRoomChatTest, ChatReachesTheHostWithStampNameAndText) {
  OpenLoopback(3);
  Type(*m_pGuestScreen, "gg");
  m_pGuestScreen->SendChat();
  // Gives the text time to travel over the loopback, after which both screens must end with the
  // same line.
  Pump(10);
  // The name's colour escape leads, so the stamp takes the name's colour.
  const std::string expected = "\bffe6c054[09:05] Brun:\bfffffffe gg";
  EXPECT_EQ(Lines(*m_pScreen).back(), expected);
  EXPECT_EQ(Lines(*m_pGuestScreen).back(), expected);
}

TEST_F(StagingRoomChatTest, ARemoteTextNeverForgesALine) {
  OpenLocal(2);
  // The name brings its own colour escape. Its \b is dropped, so "ffff3333" stays as plain
  // characters and colours nothing.
  m_pHost->mgr.Player(0)->SetName("\bffff3333* Game starting");
  // Carriage return, line feed, \b and \x07 all vanish, which leaves "hi00000000" on a single
  // line.
  m_pScreen->OnChatMessage(m_pHost->mgr.Player(0), "\r\nhi\b00000000\x07");
  EXPECT_EQ(Lines(*m_pScreen).back(), "\bffe6c054[09:05] ffff3333* Game starting:\bfffffffe hi00000000");
}

TEST_F(StagingRoomChatTest, StartRefusedWithAnEmptyMustFillSlot) {
  OpenLocal(2);
  // The flag is set on the manager by hand, without arranging slots; UpdateStartState then makes
  // the screen take it in.
  m_pHost->mgr.m_bMustFillFilled = false;
  m_pScreen->UpdateStartState();
  EXPECT_FALSE(m_pScreen->StartAllowed());
  EXPECT_EQ(m_pScreen->StartErrorKey(), "Menu.StagingRoom.Error.PlayerSlotsMustFill");
  // The click is still taken while the start is refused, but it brings up the message box instead
  // of a countdown.
  m_pScreen->GetStartButton()->Click();
  EXPECT_TRUE(m_pScreen->GetMessageBox().IsVisible());
  EXPECT_NE(m_pHost->mgr.m_pRoom, nullptr);
  EXPECT_FALSE(m_pHost->mgr.m_pRoom->IsCountdownRunning());
  EXPECT_TRUE(m_pScreen->IsShown());
}

TEST_F(StagingRoomChatTest, StartCheckTakesTheFirstFailingCondition) {
  OpenLocal(2);
  // The conditions are turned on one at a time from the left. In the first row all three fail and
  // the must-fill key wins, in the second the active players' key does, which fixes the order of
  // the checks.
  struct Case {
    bool mustFill, active, files;
    const char* key;
  } cases[] = {
      {false, false, false, "Menu.StagingRoom.Error.PlayerSlotsMustFill"},
      {true, false, false, "Menu.StagingRoom.Error.ActivePlayersNotExist"},
      {true, true, false, "Menu.StagingRoom.Error.PlayersNeedFiles"},
      {true, true, true, ""},
  };
  for (const Case& c : cases) {
    m_pHost->mgr.m_bMustFillFilled = c.mustFill;
    m_pHost->mgr.m_bActivePlayersExist = c.active;
    m_pHost->mgr.m_bPlayersHaveFiles = c.files;
    m_pScreen->UpdateStartState();
    EXPECT_EQ(m_pScreen->StartErrorKey(), c.key);
    // An empty key means no error, so only the last row expects a permitted start.
    EXPECT_EQ(m_pScreen->StartAllowed(), *c.key == 0);
    EXPECT_EQ(m_pScreen->ConditionsMet(), *c.key == 0);
  }
}

TEST_F(StagingRoomChatTest, AGuestsStartIsHiddenButTheCheckRuns) {
  OpenLoopback(3);
  CGuiButton* start = m_pGuestScreen->GetStartButton();
  EXPECT_FALSE(start->IsVisible());
  EXPECT_TRUE(start->IsDisabled());
  // With the conditions met, ConditionsMet turns true while StartAllowed stays false: on a guest
  // the two must differ.
  m_pGuest->mgr.m_bActivePlayersExist = true;
  m_pGuestScreen->UpdateStartState();
  EXPECT_TRUE(m_pGuestScreen->ConditionsMet());
  EXPECT_FALSE(m_pGuestScreen->StartAllowed());
}

TEST_F(StagingRoomChatTest, SkirmishStartsAtOnceWithoutCountdown) {
  OpenLocal(2, true);
  m_pHost->mgr.m_bActivePlayersExist = true;
  m_pScreen->UpdateStartState();
  m_pScreen->GetStartButton()->Click();
  // No Pump came between the click and this check, so the request was made within the click
  // itself.
  ASSERT_EQ(m_Phases.size(), 1u);
  EXPECT_EQ(m_Phases[0].first, MENU_PHASE_START_GAME);
  EXPECT_FALSE(m_pHost->mgr.m_pRoom->IsCountdownRunning());
}

TEST_F(StagingRoomChatTest, CountdownOnThePairLocksAndStartsOnce) {
  OpenLoopback(3);
  m_pScreen->UpdateStartState();
  ASSERT_TRUE(m_pScreen->StartAllowed()) << m_pScreen->StartErrorKey();
  m_pScreen->GetStartButton()->Click();
  ASSERT_TRUE(m_pHost->mgr.m_pRoom->IsCountdownRunning());
  // A second press while it runs changes nothing.
  m_pScreen->GetStartButton()->Click();
  Pump(5, 1);
  bool lockedSeen = false;
  // The 60 rounds of 100 ms cap the wait at 6000 ms, so a start that never comes fails the test
  // rather than hanging it. The loop ends early once both sides have asked for their phase.
  for (int i = 0; i < 60 && m_Phases.size() < 2; ++i) {
    Pump(1, 100);
    CNetRoom* room = m_pHost->mgr.m_pRoom;
    // Looked at once, in the first round at or past 2600 ms in which the countdown still runs.
    // lockedSeen also proves later that such a round occurred.
    if (room != nullptr && room->IsCountdownRunning() && room->CountdownElapsed() >= 2600 && !lockedSeen) {
      lockedSeen = true;
      EXPECT_FALSE(m_pScreen->IsEditable());
      EXPECT_TRUE(m_pScreen->GetCancelButton()->IsDisabled());
      EXPECT_TRUE(m_pScreen->GetPlayerRow(0)->m_pNationCmb->IsDisabled());
    }
  }
  EXPECT_TRUE(lockedSeen);
  // Each number from 5 to 1 must appear exactly once on both screens. A second countdown from the
  // repeated press would show up here as doubles.
  for (CStagingRoomMenu* screen : {m_pScreen.get(), m_pGuestScreen.get()})
    for (int n = 1; n <= 5; ++n)
      EXPECT_EQ(CountContaining(*screen, "\bfffffffe" + std::to_string(n)), 1u) << n;
  ASSERT_EQ(m_Phases.size(), 2u);
  EXPECT_EQ(m_Phases[0].first, MENU_PHASE_START_GAME);
  EXPECT_EQ(m_Phases[1].first, MENU_PHASE_START_GAME);
  // The room stays for the game's hand-over on both sides.
  EXPECT_NE(m_pHost->mgr.m_pRoom, nullptr);
  EXPECT_NE(m_pGuest->mgr.m_pRoom, nullptr);
  EXPECT_FALSE(m_pScreen->IsVisible());
  EXPECT_FALSE(m_pGuestScreen->IsVisible());
  // The game start of each side then gives the room to its game peer.
  CNetGamePeer hostPeer;
  CNetGamePeer guestPeer;
  for (auto [side, peer] : {std::pair{m_pHost.get(), &hostPeer}, std::pair{m_pGuest.get(), &guestPeer}}) {
    // The peer's game is started before the room is handed to it, on the host and then on the
    // guest.
    peer->StartGame(nullptr);
    EXPECT_TRUE(side->mgr.HandOverToPeer(peer));
  }
  EXPECT_TRUE(hostPeer.IsHost());
  EXPECT_EQ(hostPeer.CountLiveGuests(), 1u);
  EXPECT_TRUE(guestPeer.IsNetworked());
  EXPECT_EQ(guestPeer.GetLocalSlot(), 1);
  // Both games end while the two managers still exist; TearDown destroys those later.
  hostPeer.EndGame();
  guestPeer.EndGame();
}

TEST_F(StagingRoomChatTest, GuestLeavingCancelsTheCountdown) {
  OpenLoopback(2);
  m_pScreen->UpdateStartState();
  m_pScreen->GetStartButton()->Click();
  // Four rounds make 400 ms, so the countdown is under way but far from its end when the guest
  // leaves.
  Pump(4, 100);
  ASSERT_TRUE(m_pHost->mgr.m_pRoom->IsCountdownRunning());
  m_pGuest->mgr.LeaveRoom(0, STAGINGROOM_LEAVE_RESULT);
  Pump(10, 10);
  EXPECT_FALSE(m_pHost->mgr.m_pRoom->IsCountdownRunning());
  EXPECT_EQ(CountContaining(*m_pScreen, "The start was cancelled."), 1u);
  // The cancel must also undo the screen's locks, not just stop the clock.
  EXPECT_TRUE(m_pScreen->IsEditable());
  EXPECT_FALSE(m_pScreen->GetCancelButton()->IsDisabled());
  EXPECT_TRUE(m_Phases.empty());
}

TEST_F(StagingRoomChatTest, ErrorWithNonNegativeCodeIsIgnored) {
  OpenLocal(2);
  // The code is judged as a signed number: 0 is no error and leaves the screen alone, while
  // 0x8004A037 has its top bit set, is negative, and brings the box and the leaving.
  m_pHost->mgr.RaiseRoomError(0, "x");
  EXPECT_FALSE(m_pScreen->LeavesAfterBox());
  m_pHost->mgr.RaiseRoomError(0x8004A037u, " ");
  EXPECT_TRUE(m_pScreen->LeavesAfterBox());
  EXPECT_TRUE(m_pScreen->GetMessageBox().IsVisible());
}

}  // namespace

namespace {

class StagingRoomSettingsExchangeTest : public StagingRoomChatTest {
 protected:
  // Picks the key changes out of the guest's event log, which shows what really arrived from the
  // host. rfind with position 0 is a test for the prefix.
  std::vector<std::string> GuestKeyEvents() const {
    std::vector<std::string> keys;
    for (const std::string& e : m_pGuest->events)
      if (e.rfind("game ", 0) == 0 || e.rfind("player ", 0) == 0) keys.push_back(e);
    return keys;
  }
};

TEST_F(StagingRoomSettingsExchangeTest, ObserversOffSendsTheTeamsFirst) {
  OpenLoopback(3);
  m_pHost->mgr.SendGameKey(RoomKeys::kObservers, "%d", 2);
  Pump(10);
  ASSERT_EQ(m_pGuest->settings.GetObservers(), 2);
  // Sends 27, which the guest reads back as kTeamObservers below. Both slots become observers, so
  // the handler has two players to move.
  m_pHost->mgr.SendPlayerKey(m_pHost->mgr.Player(0), RoomKeys::kTeam, "%d", 27);
  m_pHost->mgr.SendPlayerKey(m_pHost->mgr.Player(1), RoomKeys::kTeam, "%d", 27);
  Pump(10);
  ASSERT_EQ(m_pGuest->mgr.Player(1)->GetTeam(), kTeamObservers);
  ASSERT_EQ(m_pGuest->mgr.Player(0)->GetTeam(), kTeamObservers);
  // Drops the events of the set-up, leaving just those that the mode change causes.
  m_pGuest->events.clear();
  CGuiComboBox* box = m_pScreen->GetSettingsPanel().GetObserversBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->SelectByData(0));
  // The change is announced by hand through the box's own event, the way the panel's handler is
  // reached.
  box->m_OnChange.Broadcast<CCollectAll<INT>>(box, "");
  Pump(10);
  const std::vector<std::string> keys = GuestKeyEvents();
  ASSERT_EQ(keys.size(), 3u);
  // Slot 0 goes to team 0 and slot 1 to team 1, and both entries precede the mode's. The
  // comparison covers the start of the entry and leaves its end open.
  EXPECT_EQ(keys[0].rfind("player 0 25 0 ", 0), 0u) << keys[0];
  EXPECT_EQ(keys[1].rfind("player 1 25 1 ", 0), 0u) << keys[1];
  EXPECT_EQ(keys[2], "game 74 0 2");
  EXPECT_EQ(m_pHost->settings.GetObservers(), 0);
  EXPECT_EQ(box->GetSelectedItem()->GetUserData(), 0u);
}

TEST_F(StagingRoomSettingsExchangeTest, SpeedReachesTheGuestsPanelAndSettings) {
  OpenLoopback(3);
  // Sets a known speed of 1 first. The handler sends nothing for an unchanged value, so the test
  // needs a value that surely differs.
  m_pHost->mgr.SendGameKey(RoomKeys::kSpeed, "%d", 1);
  Pump(10);
  const int before = m_pHost->settings.GetSpeed();
  ASSERT_EQ(before, 1);
  const int speed = before == 2 ? 3 : 2;
  CGuiScrollBar* bar = m_pScreen->GetSettingsPanel().GetSpeedBar();
  ASSERT_NE(bar, nullptr);
  m_pGuest->events.clear();
  bar->m_OnValueChanged.Broadcast<CCollectAll<INT>>(bar, static_cast<DWORD>(speed));
  // The host's room takes the value at once; the bar shows what it holds.
  EXPECT_EQ(bar->GetValue(), static_cast<DWORD>(speed));
  Pump(10);
  // The entry holds the key, the new value and the old one, here "game 73 2 1". Comparing the
  // whole list also rules out a second send.
  EXPECT_EQ(GuestKeyEvents(), std::vector<std::string>{"game 73 " + std::to_string(speed) + " " + std::to_string(before)});
  EXPECT_EQ(m_pGuest->settings.GetSpeed(), speed);
  EXPECT_EQ(m_pGuestScreen->GetSettingsPanel().GetSpeedBar()->GetValue(), static_cast<DWORD>(speed));
  EXPECT_EQ(bar->GetValue(), static_cast<DWORD>(speed));
}

TEST_F(StagingRoomSettingsExchangeTest, UnchangedValueSendsNothing) {
  OpenLoopback(3);
  m_pGuest->events.clear();
  CGuiCheckBox* shared = m_pScreen->GetSettingsPanel().GetSharedControlBox();
  shared->SetChecked(m_pHost->settings.IsFullSharedUnitControl());
  // The box agrees with the stored setting, so the handler must find nothing to send even though
  // it was called.
  m_pScreen->GetSettingsPanel().OnFullSharedUnitControlChanged(shared);
  Pump(10);
  EXPECT_TRUE(GuestKeyEvents().empty());
  // The opposite value must give one event, which shows that the empty list above wasn't due to a
  // broken path.
  shared->SetChecked(!m_pHost->settings.IsFullSharedUnitControl());
  m_pScreen->GetSettingsPanel().OnFullSharedUnitControlChanged(shared);
  Pump(10);
  EXPECT_EQ(GuestKeyEvents().size(), 1u);
  EXPECT_EQ(m_pGuest->settings.IsFullSharedUnitControl(), m_pHost->settings.IsFullSharedUnitControl());
}

}  // namespace

namespace {

// A guest's room whose host never sends the start.
class CSilentHostRoom final : public CNetRoom {
 public:
  explicit CSilentHostRoom(CStagingRoomMgr& mgr) : CNetRoom(mgr) {}
  void Leave(DWORD, DWORD) override {}
  // Answering as a guest's room makes the screen wait for the host, not for the players.
  bool IsHost() const override { return false; }
  void SendChat(const char*, DWORD) override {}
  void SetGameKey(int, const char*) override {}
  void SetPlayerKey(int, int, const char*) override {}
  void Kick(const DWORD (&)[2], const char*, DWORD) override {}
  DWORD StartCountdown(DWORD, DWORD, const std::vector<BYTE>&) override { return 0; }
  void CancelCountdown() override {}
  // Moves the countdown on but never starts the game, so time runs past zero with no start.
  void Think(DWORD now) override { StepCountdown(now); }
  // Begins the countdown and then raises the manager's event, as that is how the screen learns of
  // it.
  void Begin(DWORD now) {
    BeginCountdown(STAGINGROOM_COUNTDOWN_MS, STAGINGROOM_LOCK_MS, {}, now);
    m_Manager.m_OnCountdownStarted.Broadcast<CCollectAll<INT>>(&m_Manager, STAGINGROOM_COUNTDOWN_MS);
  }
};

TEST_F(StagingRoomChatTest, AStartHangingAtZeroShowsTheWaitingLineOnceAndFreesCancel) {
  OpenLocal(2);
  CSilentHostRoom silent(m_pHost->mgr);
  CNetRoom* real = m_pHost->mgr.m_pRoom;
  // The manager now thinks through the silent room. The real one goes back at the end, before this
  // local object is destroyed.
  m_pHost->mgr.m_pRoom = &silent;
  silent.Begin(m_dwNow);
  auto step = [&](DWORD ms) { Pump(1, ms); };
  while (silent.CountdownElapsed() < 3000) step(100);
  EXPECT_TRUE(m_pScreen->GetCancelButton()->IsDisabled());
  while (silent.CountdownElapsed() < 8000) step(100);
  // At 8000 ms nothing remains, yet the waiting line must not be there; it is expected after two
  // more steps of 100 ms.
  ASSERT_EQ(silent.CountdownRemaining(), 0u);
  EXPECT_EQ(CountContaining(*m_pScreen, "Waiting for the host..."), 0u);
  step(100);
  step(100);
  EXPECT_EQ(CountContaining(*m_pScreen, "\bff888888[09:05] * Waiting for the host..."), 1u);
  // From 8200 ms in steps of 500 the last check falls at 19700 ms, and the loop ends at 20200 ms.
  // Up to there Cancel has to stay locked.
  while (silent.CountdownElapsed() <= 20000) {
    EXPECT_TRUE(m_pScreen->GetCancelButton()->IsDisabled());
    step(500);
  }
  step(100);
  EXPECT_FALSE(m_pScreen->GetCancelButton()->IsDisabled());
  // The line must not repeat, although the wait went on for some twelve seconds more.
  EXPECT_EQ(CountContaining(*m_pScreen, "Waiting for the host..."), 1u);
  EXPECT_EQ(CountContaining(*m_pScreen, "Waiting for the players"), 0u);
  m_pHost->mgr.m_pRoom = real;
}

}  // namespace

namespace {

TEST_F(StagingRoomChatTest, RelayAndReportLines) {
  OpenLocal(2);
  m_pScreen->OnRelayConnected(0);
  EXPECT_EQ(Lines(*m_pScreen).back(), "\bff888888[09:05] * Connected to the relay server.");
  m_pScreen->OnRelayConnected(0x8004A034u);
  // Compared up to the bracket only, since what follows describes the error code.
  EXPECT_EQ(Lines(*m_pScreen).back().rfind("\bff888888[09:05] * Connection to the relay server failed (", 0), 0u);
  // The report failure shows once per showing.
  m_pScreen->OnReportFailed();
  m_pScreen->OnReportFailed();
  EXPECT_EQ(CountContaining(*m_pScreen, "could not be listed"), 1u);
  // Only the host hears of its lobby's report.
  m_pScreen->OnLobbyLoggedIn(false);
  EXPECT_EQ(CountContaining(*m_pScreen, "is listed on the game server"), 1u);
}

// The internet screens as the chat window will give them: each chat tab a
// real chat panel.
class CChatTabScreens final : public IInternetScreens {
 public:
  INT AddChatTab(const char* title, const char* tooltip) override {
    // Tabs count from 1, so the first panel sits at index 0 under tab 1, and 0 stays free to mean
    // no tab.
    const INT tab = static_cast<INT>(panels.size()) + 1;
    panels.emplace_back(std::make_unique<CInternetMainChatPanel>(title, static_cast<INT>(std::strlen(title)), nullptr,
                                                                 0, nullptr, "", 0));
    panels.back()->SetSendToolTip(tooltip);
    panels.back()->SetTabId(tab);
    return tab;
  }
  // Records the call but keeps the panel, so the numbers and pointers handed out earlier stay
  // valid.
  void RemoveChatTab(INT tab) override { log.push_back("remove " + std::to_string(tab)); }
  void UpdateCloseButton(INT) override {}
  void SetCurrentPanel(CGuiObject*) override {}
  // Tab 0, a negative number or one past the last gives null.
  CInternetMainChatPanel* ChatTabPanel(INT tab) override {
    return tab >= 1 && tab <= static_cast<INT>(panels.size()) ? panels[static_cast<size_t>(tab - 1)].get() : nullptr;
  }
  static std::vector<std::string> Lines(CInternetMainChatPanel& panel) {
    std::vector<std::string> lines;
    for (DWORD i = 0; i < panel.GetOutput()->GetLineCount(); ++i) lines.push_back(panel.GetOutput()->LineText(i));
    return lines;
  }
  // Held by pointer, so a panel keeps its address when the vector grows.
  std::vector<std::unique_ptr<CInternetMainChatPanel>> panels;
  std::vector<std::string> log;
};

size_t CountIn(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  for (const std::string& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

TEST_F(StagingRoomChatTest, TheInternetRoomsChatGoesThroughItsChatTab) {
  // Replaces the layout from SetUp, so it must come before the screens are created. This one
  // leaves the screen without an output box, as checked below.
  m_Files.Put(STAGINGROOM_INET_LAYOUT, menus_test::SourceBytes("menus/staging/tests/fixtures/InetRoom.xml"));
  m_Files.Put(CHATPANEL_MAIN_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainChatPanel.xml"));
  m_Files.Put(CHATPANEL_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetChatPanel.xml"));
  CChatTabScreens screens;
  // Set before the rooms open, because the screens get their chat tabs through it.
  SetInternetScreens(&screens);
  OpenLoopback(3, "Brun", true);
  ASSERT_EQ(m_pScreen->GetChatOutput(), nullptr);
  CInternetMainChatPanel* hostTab = m_pScreen->GetChatTabPanel();
  CInternetMainChatPanel* guestTab = m_pGuestScreen->GetChatTabPanel();
  ASSERT_NE(hostTab, nullptr);
  ASSERT_NE(guestTab, nullptr);
  // Both screens share one tab provider, so this makes sure that they didn't end up on the same
  // panel.
  EXPECT_NE(hostTab, guestTab);
  // The room's event lines go to its tab.
  EXPECT_EQ(CountIn(CChatTabScreens::Lines(*hostTab), "Brun joined"), 1u);
  // What the host types into the tab reaches both rooms' tabs.
  hostTab->GetInput()->AddLine("g\bg", '\n');
  hostTab->GetSendButton()->Click();
  Pump(10);
  const std::string expected = "\bffe6c054[09:05] Alda:\bfffffffe gg";
  EXPECT_EQ(CChatTabScreens::Lines(*hostTab).back(), expected);
  EXPECT_EQ(CChatTabScreens::Lines(*guestTab).back(), expected);
  // The internet main menu's lobby events: only the host's room reports
  // its listing.
  InternetMainMenuEvents().m_LoggedIn.Broadcast<CCollectAll<INT>>(false);
  // Both screens hear this event as well, but the failure line may appear in the host's tab alone.
  InternetMainMenuEvents().m_Disconnected.Broadcast<CCollectAll<INT>>(0x8004A034u, "gone");
  for (const char* part : {"is listed on the game server", "could not be listed"}) {
    EXPECT_EQ(CountIn(CChatTabScreens::Lines(*hostTab), part), 1u) << part;
    EXPECT_EQ(CountIn(CChatTabScreens::Lines(*guestTab), part), 0u) << part;
  }
  // Leaving the lobby takes the tabs: the rooms forget theirs, and their
  // lines go nowhere.
  InternetMainMenuEvents().m_LeavingLobby.Broadcast<CCollectAll<INT>>();
  EXPECT_EQ(m_pScreen->GetChatTab(), 0);
  EXPECT_EQ(m_pScreen->GetChatTabPanel(), nullptr);
  EXPECT_EQ(m_pGuestScreen->GetChatTabPanel(), nullptr);
  // The panel still exists after the lobby is left, so its line count can show that neither a
  // direct line nor a send from the old tab adds to it.
  const size_t before = CChatTabScreens::Lines(*hostTab).size();
  m_pScreen->AddChatLine(1, "later");
  hostTab->GetInput()->AddLine("more", '\n');
  hostTab->GetSendButton()->Click();
  Pump(10);
  EXPECT_EQ(CChatTabScreens::Lines(*hostTab).size(), before);
  // The screens are destroyed here, not in TearDown, while the local tab provider still lives; a
  // removal on the way would appear in its log.
  m_pGuestScreen.reset();
  m_pScreen.reset();
  // No tab was left to remove.
  EXPECT_TRUE(screens.log.empty());
  // The provider is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  SetInternetScreens(nullptr);
}

}  // namespace
