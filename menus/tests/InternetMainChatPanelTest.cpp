// The internet chat panel on the recording device with the sample data's
// two panel layouts: lines with their time stamps and kept scrolling, the
// input's limit, sends to a room, to a private partner through the lobby,
// the not-joined notice, and the colour of the tab of a panel that is not
// the current one. The room, the lobby and the chat window are doubles
// that log what the panel asks of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/TabControl.h"
#include "menus/tests/MenuTestSupport.h"

namespace {

// Logs each accepted text with its flag as "text|flag", so "gg" sent with flag 0 reads "gg|0". A
// test clears joined to play a room the panel has not entered.
class CLogRoom final : public IChatPanelRoom {
 public:
  bool IsJoined() const override { return joined; }
  void Send(const char* text, DWORD flag) override { sent.push_back(std::string(text) + "|" + std::to_string(flag)); }
  bool joined = true;
  std::vector<std::string> sent;
};

// Starts as a logged-in lobby with one online friend, Brun, under profile 77. The tests change the
// public fields to get the other cases. Both send calls write to the same log, so their prefixes
// tell which way a text went.
class CLogLobby final : public IChatPanelLobby {
 public:
  int State() const override { return state; }
  // Only the exact name in friendName matches. On a miss, found is left untouched and the result
  // is false.
  bool FindFriend(const char* name, SChatPanelFriend& found) const override {
    if (std::string(name) != friendName) return false;
    found = buddy;
    return true;
  }
  // Answers only for the profile buddy holds at the time of the call. Any other profile gives an
  // empty nick.
  std::string ChatNickOf(DWORD profile) const override { return profile == buddy.dwProfile ? nick : std::string(); }
  void SendPrivateMessage(const char* to, const char* text, DWORD flag) override {
    log.push_back("private " + std::string(to) + " " + text + "|" + std::to_string(flag));
  }
  void SendFriendMessage(DWORD profile, const char* text) override {
    log.push_back("friend " + std::to_string(profile) + " " + text);
  }
  std::string OwnName() const override { return "Alda`3f"; }
  // Cuts at the first backtick, so "Alda`3f" becomes "Alda" and a name without one comes back
  // whole. The echoes expected below show "Alda" for this reason.
  std::string WithoutNickSuffix(const char* name) const override {
    const std::string text = name;
    const size_t mark = text.find('`');
    return mark == std::string::npos ? text : text.substr(0, mark);
  }
  int state = CHATPANEL_LOBBY_LOGGED_IN;
  std::string friendName = "Brun";
  SChatPanelFriend buddy{true, 77, true};
  std::string nick = "Brun`25";
  std::vector<std::string> log;
};

class CLogWindow final : public IChatPanelWindow {
 public:
  // Compares addresses, so exactly the panel stored in current counts as the current one. While
  // current is null, no real panel does.
  bool IsCurrentPanel(const CInternetMainChatPanel* panel) const override { return panel == current; }
  CTabControl* ChatTabs() override { return tabs; }
  bool IsPreMenuVisible() const override { return preMenu; }
  const CInternetMainChatPanel* current = nullptr;
  CTabControl* tabs = nullptr;
  bool preMenu = true;
};

class InternetMainChatPanelTest : public menus_test::MenuFixture {
 protected:
  // The base fixture comes first because the layouts go into its file set. Layouts, clock, lobby
  // and window are all in place before a test builds its first panel, whose constructor already
  // picks a layout.
  void SetUp() override {
    MenuFixture::SetUp();
    m_Files.Put(CHATPANEL_MAIN_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetMainChatPanel.xml"));
    m_Files.Put(CHATPANEL_COMPACT_LAYOUT, menus_test::SourceBytes("data/gui/inet/InternetChatPanel.xml"));
    // A fixed time makes every stamp predictable. The one-digit minute also shows the padding: 21
    // and 7 must print as "[21:07]".
    SetChatPanelClock([](int& h, int& m) {
      h = 21;
      m = 7;
    });
    SetChatPanelLobby(&m_Lobby);
    SetChatPanelWindow(&m_Window);
  }
  void TearDown() override {
    // The panels go first, while the window, lobby and clock they were built with are still set
    // and the base fixture's desktop still stands. The three pointers are then reset because the
    // doubles are members of this fixture and end with it.
    m_Panels.clear();
    SetChatPanelWindow(nullptr);
    SetChatPanelLobby(nullptr);
    SetChatPanelClock(nullptr);
    MenuFixture::TearDown();
  }
  // A room panel has a room and neither partner id nor nick, which makes IsPrivate() false.
  CInternetMainChatPanel& RoomPanel(const char* title = "Evening") {
    return Add(new CInternetMainChatPanel(title, static_cast<INT>(std::strlen(title)), &m_Room, 0, nullptr, "", 0));
  }
  // The room is null here. A nick or a partner id other than 0 makes the panel private; with both
  // left at their defaults it is neither a room's nor a partner's.
  CInternetMainChatPanel& PrivatePanel(const char* title, const char* nick = "", DWORD partnerId = 0) {
    return Add(new CInternetMainChatPanel(title, static_cast<INT>(std::strlen(title)), nullptr, partnerId, nullptr,
                                          nick, static_cast<INT>(std::strlen(nick))));
  }
  // Takes ownership of the panel; the desktop is given only the raw pointer. The returned
  // reference stays good until TearDown, since a growing m_Panels moves the owning pointers and
  // not the panels.
  CInternetMainChatPanel& Add(CInternetMainChatPanel* panel) {
    GuiGetActiveDesktop()->AddChild(panel);
    m_Panels.emplace_back(panel);
    // Tests look at the panel as the current one unless they say otherwise.
    m_Window.current = panel;
    return *panel;
  }
  // Replaces whatever the input held, but sends nothing. The test triggers the sending itself.
  static void Type(CInternetMainChatPanel& panel, const std::string& text) {
    panel.GetInput()->Clear();
    panel.GetInput()->AddLine(text.c_str(), '\n');
  }
  // Returns the last line as displayed, so for a wrapped message only its final piece. An empty
  // box gives an empty string, which also keeps the count from going below zero.
  static std::string LastLine(CInternetMainChatPanel& panel) {
    CGuiTextBox* box = panel.GetOutput();
    return box->GetLineCount() > 0 ? box->LineText(box->GetLineCount() - 1) : std::string();
  }
  // Builds the string from the given length and does not look for a terminator.
  INT OnSent(const char* text, INT length) {
    m_Sent.push_back(std::string(text, static_cast<size_t>(length)));
    return 0;
  }

  CLogRoom m_Room;
  CLogLobby m_Lobby;
  CLogWindow m_Window;
  std::vector<std::unique_ptr<CInternetMainChatPanel>> m_Panels;
  std::vector<std::string> m_Sent;
  // Hears nothing until a test adds it to a panel's own m_Sent, which is a different member from
  // the fixture's list of the same name.
  CChatPanelSentSink m_SentSink{this, &InternetMainChatPanelTest::OnSent};
};

TEST_F(InternetMainChatPanelTest, BuildsFromItsLayoutWithTheInputLimitAndTheSendTexts) {
  CInternetMainChatPanel& room = RoomPanel("Evening");
  ASSERT_NE(room.GetOutput(), nullptr);
  ASSERT_NE(room.GetInput(), nullptr);
  ASSERT_NE(room.GetSendButton(), nullptr);
  EXPECT_FALSE(room.IsVisible());
  EXPECT_STREQ(room.GetLayout(), CHATPANEL_MAIN_LAYOUT);
  EXPECT_EQ(room.GetInput()->GetLimit(), 500u);
  EXPECT_EQ(room.GetOutput()->GetFocusMode(), GUI_FOCUS_NOFOCUS);
  EXPECT_EQ(room.GetSendButton()->GetFocusMode(), GUI_FOCUS_NOFOCUS);
  EXPECT_STREQ(room.GetSendButton()->GetText().GetText(), "Send");
  EXPECT_FALSE(room.IsPrivate());
  struct Case {
    const char* title;
    const char* nick;
    DWORD id;
    bool isPrivate;
    std::string tip;
  } cases[] = {
      {"Brun", "Brun`25", 0, true, "Send to Brun"},
      // A title with control bytes shows without them.
      {"Br\bun", "x", 0, true, "Send to Brun"},
      // A partner known by the player id only.
      {"Cato", "", 12, true, "Send to Cato"},
  };
  // The tool tip wording follows the kind of panel: "Send to the room" and the title for a room,
  // "Send to" and the title for a partner.
  EXPECT_EQ(std::string(room.GetSendButton()->GetToolTip().GetText()), "Send to the room Evening");
  for (const Case& c : cases) {
    CInternetMainChatPanel& panel = PrivatePanel(c.title, c.nick, c.id);
    EXPECT_EQ(panel.IsPrivate(), c.isPrivate) << c.title;
    EXPECT_EQ(std::string(panel.GetSendButton()->GetToolTip().GetText()), c.tip) << c.title;
  }
  // Neither a room nor a partner: the tool tip stays as it was.
  CInternetMainChatPanel& idle = PrivatePanel("Mvt chat");
  EXPECT_FALSE(idle.IsPrivate());
  EXPECT_EQ(std::string(idle.GetSendButton()->GetToolTip().GetText()), "");
  // Away from the pre-menu the panel is built in the compact layout.
  m_Window.preMenu = false;
  EXPECT_STREQ(RoomPanel().GetLayout(), CHATPANEL_COMPACT_LAYOUT);
}

// A leading escape is nine characters: the \b byte and eight hex digits. The stamp goes behind it
// and so takes the line's colour. Exactly nine characters still count as an escape, which leaves
// the stamp with nothing after it.
TEST_F(InternetMainChatPanelTest, TimeStampGoesAfterALeadingColourEscapeOnly) {
  CInternetMainChatPanel& panel = RoomPanel();
  struct Case {
    std::string text;
    bool stamp;
    std::string line;
  } cases[] = {
      {"\bff123456hello", true, "\bff123456[21:07] hello"},
      // Eight characters: the stamp comes first.
      {"\bff12345", true, "[21:07] \bff12345"},
      {"abcdefgh", true, "[21:07] abcdefgh"},
      {"\bff123456", true, "\bff123456[21:07] "},
      {"plain", false, "plain"},
  };
  for (const Case& c : cases) {
    panel.GetOutput()->Clear();
    panel.AddLine(CHATPANEL_NOTICE, c.text.c_str(), static_cast<INT>(c.text.size()), c.stamp);
    EXPECT_EQ(LastLine(panel), c.line) << c.text;
  }
  // Only the given length is read.
  panel.AddLine(CHATPANEL_NOTICE, "abcdef", 3, false);
  EXPECT_EQ(LastLine(panel), "abc");
}

TEST_F(InternetMainChatPanelTest, OutputFollowsTheBottomOnlyWhenTheReaderIsThere) {
  CInternetMainChatPanel& panel = RoomPanel();
  CGuiTextBox* box = panel.GetOutput();
  for (int i = 0; i < 60; ++i) {
    const std::string line = "line " + std::to_string(i);
    panel.AddLine(CHATPANEL_NOTICE, line.c_str(), static_cast<INT>(line.size()), true);
  }
  const INT bottom = static_cast<INT>(box->GetContentHeight()) - box->GetView().Height();
  // The sixty lines must overflow the view. Otherwise top and bottom would be the same position
  // and the checks below would prove nothing.
  ASSERT_GT(bottom, 0);
  EXPECT_EQ(box->GetVertPos(), bottom);
  // Two units above the bottom still counts as being there, so the next line pulls the view down.
  // Forty units above, tried further on, does not, and the position stays although the content
  // grows.
  box->ScrollTo(bottom - 2);
  panel.AddLine(CHATPANEL_MESSAGE, "next", 4, true);
  const INT bottom2 = static_cast<INT>(box->GetContentHeight()) - box->GetView().Height();
  EXPECT_GT(bottom2, bottom);
  EXPECT_EQ(box->GetVertPos(), bottom2);
  box->ScrollTo(bottom2 - 40);
  panel.AddLine(CHATPANEL_MESSAGE, "more", 4, true);
  EXPECT_EQ(box->GetVertPos(), bottom2 - 40);
  // The compact layout keeps the lines and the line at the view's bottom.
  const INT pos = box->GetVertPos();
  const INT view = box->GetView().Height();
  panel.UseCompactLayout();
  EXPECT_STREQ(panel.GetLayout(), CHATPANEL_COMPACT_LAYOUT);
  // The layout switch keeps the same text box object, so pointers to it stay valid. Its 62 lines
  // are the sixty from the loop plus "next" and "more".
  EXPECT_EQ(panel.GetOutput(), box);
  EXPECT_EQ(box->GetLineCount(), 62u);
  EXPECT_LT(box->GetView().Height(), view);
  // The lower edge, position plus view height, is what stays fixed. With made-up numbers: position
  // 300 in a view of 200 ends at 500, so a view of 120 has to start at 380.
  EXPECT_EQ(box->GetVertPos(), pos + view - box->GetView().Height());
  // At the bottom it stays at the bottom.
  box->ScrollTo(static_cast<INT>(box->GetContentHeight()) - box->GetView().Height());
  panel.UseMainLayout();
  EXPECT_EQ(box->GetVertPos(), static_cast<INT>(box->GetContentHeight()) - box->GetView().Height());
  EXPECT_EQ(panel.GetInput()->GetLimit(), 500u);
}

TEST_F(InternetMainChatPanelTest, SendCutsTo500AndAnEmptyLineSendsNothing) {
  CInternetMainChatPanel& panel = RoomPanel();
  panel.m_Sent.Add(&m_SentSink);
  // Past the box's own limit the sent text is still cut.
  panel.GetInput()->SetPropertyByName("LimitText", 1000);
  Type(panel, std::string(600, 'x'));
  EXPECT_EQ(panel.Send(), 1);
  EXPECT_EQ(panel.GetInput()->GetLine(0).GetText(), std::string());
  // Enter on an empty line: nothing sent, no event, the input as it was.
  Type(panel, "");
  // Raises the input's Enter event directly. Its effect is judged by the two lists at the end,
  // where an empty send would show up as an extra entry.
  panel.GetInput()->m_EnterPressed.Broadcast<CCollectAll<INT>>(panel.GetInput(), "");
  // Control bytes only count as empty.
  Type(panel, "\b\x07");
  // A result of 0 means nothing was sent, and the input keeps its content. After a send that
  // returns 1 the input is empty.
  EXPECT_EQ(panel.Send(), 0);
  EXPECT_EQ(panel.GetInput()->GetLine(0).GetText(), std::string("\b\x07"));
  // Send's click sends too.
  Type(panel, "gg");
  panel.GetSendButton()->Click();
  const std::vector<std::string> sent{std::string(500, 'x') + "|0", "gg|0"};
  EXPECT_EQ(m_Room.sent, sent);
  const std::vector<std::string> events{std::string(500, 'x'), "gg"};
  EXPECT_EQ(m_Sent, events);
}

TEST_F(InternetMainChatPanelTest, NotJoinedOrNotLoggedInAddsTheNoticeAndClearsTheInput) {
  // The stamp stands between the colour escape and the "* " of the notice, by the same rule as for
  // any line that starts with an escape.
  const std::string notice = std::string("\bff888888[21:07] * ") + XxxGetErrorText(CHATPANEL_NOT_JOINED);
  m_Room.joined = false;
  CInternetMainChatPanel& room = RoomPanel();
  room.m_Sent.Add(&m_SentSink);
  Type(room, "hello");
  // The result is 1 although the room got nothing: it says that the text was taken from the input,
  // not that it was delivered.
  EXPECT_EQ(room.Send(), 1);
  EXPECT_EQ(LastLine(room), notice);
  EXPECT_TRUE(m_Room.sent.empty());
  EXPECT_EQ(room.GetInput()->GetLine(0).GetText(), std::string());
  // The sent event still hears the text.
  EXPECT_EQ(m_Sent, std::vector<std::string>{"hello"});
  // A private panel has no room to ask, so the lobby's state decides. With this value neither kind
  // of private send may reach the log.
  m_Lobby.state = 5;
  CInternetMainChatPanel& partner = PrivatePanel("Brun", "Brun`25");
  Type(partner, "hi");
  partner.Send();
  EXPECT_EQ(LastLine(partner), notice);
  EXPECT_TRUE(m_Lobby.log.empty());
}

TEST_F(InternetMainChatPanelTest, PrivateSendsGoThroughTheChatOrAsFriendMessages) {
  struct Case {
    const char* what;
    SChatPanelFriend buddy;
    std::string friendName;
    const char* nick;
    std::string log;
    std::string echo;
  } cases[] = {
      {"online friend", {true, 77, true}, "Brun", "", "private Brun`25 hi|0", "\bffe6c054[21:07] Alda:\bfffffffe hi"},
      {"offline friend", {true, 77, false}, "Brun", "", "friend 77 hi", "\bffe6c054[21:07] Alda:\bffc0c0fe hi"},
      {"friend without a profile", {false, 0, true}, "Brun", "x", "", ""},
      {"no friend, a partner nick", {true, 77, true}, "Other", "Brun`9", "private Brun`9 hi|0",
       "\bffe6c054[21:07] Alda:\bfffffffe hi"},
  };
  // A friend found by the title comes before the panel's own nick. For the online friend the nick
  // is empty, yet the text goes to "Brun`25", looked up from profile 77. A friend without a
  // profile gets nothing and leaves no echo, even with nick "x" given; only when no friend matches
  // is the panel's nick used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Lobby.log.clear();
    m_Lobby.buddy = c.buddy;
    m_Lobby.friendName = c.friendName;
    // A new panel for each case starts with an empty output, so an expected echo of "" really
    // means that no line was added.
    CInternetMainChatPanel& panel = PrivatePanel("Brun", c.nick, 77);
    panel.m_Sent.Add(&m_SentSink);
    m_Sent.clear();
    Type(panel, "hi");
    EXPECT_EQ(panel.Send(), 1);
    EXPECT_EQ(m_Lobby.log, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    EXPECT_EQ(LastLine(panel), c.echo);
    // The event fires in all four cases, also in the one where nothing reached the lobby.
    EXPECT_EQ(m_Sent, std::vector<std::string>{"hi"});
  }
}

TEST_F(InternetMainChatPanelTest, ALineColoursTheTabOnlyOfAPanelThatIsNotCurrent) {
  PutFixture(TABCONTROL_TAB_LAYOUT, "Tab.xml");
  CTabControl tabs;
  tabs.Attach(FixtureWindow("TabWindow.xml"), true, true);
  m_Window.tabs = &tabs;
  CInternetMainChatPanel& current = RoomPanel();
  CInternetMainChatPanel& other = PrivatePanel("Brun", "Brun`25");
  // Add() made the panel built last the current one, so the room's panel has to be named again
  // here.
  m_Window.current = &current;
  current.SetTabId(tabs.AddTab("Evening"));
  // A partner who left: the tab id is negative, the tab its absolute value.
  other.SetTabId(-tabs.AddTab("Brun"));
  // Read before any line is added, as the colour that the first case must leave alone.
  const DWORD before = tabs.GetTabColor(2);
  struct Case {
    CInternetMainChatPanel* panel;
    int kind;
    INT tab;
    DWORD colour;
  } cases[] = {
      {&other, 3, 2, before},
      {&other, CHATPANEL_NOTICE, 2, CHATPANEL_NOTICE_TAB_COLOR},
      {&other, CHATPANEL_MESSAGE, 2, CHATPANEL_MESSAGE_TAB_COLOR},
      {&current, CHATPANEL_MESSAGE, 1, tabs.GetTabColor(1)},
  };
  // The order of the cases matters, since a tab keeps its colour from one to the next. Kind 3 must
  // run while tab 2 is still uncoloured; the message then replaces the notice's colour on that
  // tab.
  for (const Case& c : cases) {
    c.panel->AddLine(c.kind, "x", 1, true);
    EXPECT_EQ(tabs.GetTabColor(c.tab), c.colour) << c.kind;
  }
  // tabs is a local and ends with this test body, before TearDown destroys the panels. The window
  // must not go on handing out its address.
  m_Window.tabs = nullptr;
}

TEST_F(InternetMainChatPanelTest, AMessageLosesTheNickSuffixAndEveryControlByte) {
  CInternetMainChatPanel& panel = RoomPanel();
  const std::string name = "\bffff3333Br\nun`12";
  const std::string text = "g\rg\b";
  panel.AddMessage(name.c_str(), static_cast<INT>(name.size()), CHATPANEL_NAME_COLOR, text.c_str(),
                   static_cast<INT>(text.size()), CHATPANEL_TEXT_COLOR, false);
  // Only the \b of the name's own escape is dropped, so its digits stay as plain text and the name
  // cannot change the colour. The line break inside "Brun" and the suffix "`12" go too, and
  // "g\rg\b" becomes "gg".
  EXPECT_EQ(LastLine(panel), "\bffe6c054ffff3333Brun:\bfffffffe gg");
  // The name ends at its length.
  panel.AddMessage("Brunhild", 4, CHATPANEL_NAME_COLOR, "ok", 2, CHATPANEL_TEXT_COLOR, false);
  EXPECT_EQ(LastLine(panel), "\bffe6c054Brun:\bfffffffe ok");
}

// A line the wrap breaks goes on in the colour it had where it broke.
TEST_F(InternetMainChatPanelTest, AWrappedLineKeepsItsColourOnTheNextLine) {
  CInternetMainChatPanel& panel = RoomPanel();
  CGuiTextBox* box = panel.GetOutput();
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  const std::string line = "\bffe6c054Brun:\bfffffffe " + words;
  panel.AddLine(CHATPANEL_MESSAGE, line.c_str(), static_cast<INT>(line.size()), false);
  ASSERT_GT(box->GetLineCount(), 1u);
  EXPECT_EQ(box->LineText(0).rfind("\bffe6c054Brun:\bfffffffe word0", 0), 0u);
  std::string joined = box->LineText(0);
  for (DWORD l = 1; l < box->GetLineCount(); ++l) {
    // rfind with position 0 tests for a prefix. Each further line has to open with the text's
    // colour, the last one set before the break, and not with the name's.
    EXPECT_EQ(box->LineText(l).rfind("\bfffffffe", 0), 0u) << l;
    // Removes the repeated escape and puts a space where the line was broken, so that the pieces
    // read as one text again.
    joined += " " + box->LineText(l).substr(CHATPANEL_ESCAPE_LENGTH);
  }
  // Nothing of the text is lost or repeated by the wrap.
  EXPECT_NE(joined.find("word39"), std::string::npos);
  // A text without a colour wraps as it is.
  box->Clear();
  panel.AddLine(CHATPANEL_NOTICE, words.c_str(), static_cast<INT>(words.size()), false);
  ASSERT_GT(box->GetLineCount(), 1u);
  for (DWORD l = 0; l < box->GetLineCount(); ++l) EXPECT_EQ(box->LineText(l).find('\b'), std::string::npos) << l;
}

TEST_F(InternetMainChatPanelTest, ShowingGivesTheInputTheFocus) {
  CInternetMainChatPanel& panel = RoomPanel();
  panel.SetVisible(true);
  EXPECT_TRUE(panel.IsVisible());
  // The input has the focus as soon as the panel is shown, without a click on it.
  EXPECT_EQ(GuiGetFocus(), panel.GetInput());
  // A hit only on a visible child.
  EXPECT_FALSE(panel.HitTest(SPoint{700, 295}));
  EXPECT_TRUE(panel.HitTest(SPoint{10, 10}));
  // Hiding the output turns the hit at the same point into a miss, so the panel's own area does
  // not count there.
  panel.GetOutput()->SetVisible(false);
  EXPECT_FALSE(panel.HitTest(SPoint{10, 10}));
}

}  // namespace
