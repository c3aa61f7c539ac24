// The clan screen: what it shows and enables by the rank, the invitations
// and the invite mode; the checks of the clan's texts and their messages;
// the reply lines rebuilding it; the requests of its buttons; Escape and
// Enter.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "menus/ClanPanel.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/PlayerNames.h"
#include "net/tests/FedLobbyConnection.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// The texts are short and distinct, so a test can tell which key was used. {0} and {1} mark where
// the panel puts its limits. A key left out on purpose, such as Menu.Clan.Error.Unheard, shows
// what the panel falls back to.
std::map<std::string, std::string>& ClanTestTexts() {
  static std::map<std::string, std::string> texts = {
      {"Error", "Trouble"},
      {"null", "Unknown"},
      {"Menu.Clan.Ranks.Probationer", "Probationer"},
      {"Menu.Clan.Ranks.Operator", "Operator"},
      {"Menu.Clan.Ranks.Leader", "Leader"},
      {"Menu.Clan.Error.Nameneeded", "Name!"},
      {"Menu.Clan.Error.Namelengtherror", "Name {0}-{1}"},
      {"Menu.Clan.Error.Tagneeded", "Tag!"},
      {"Menu.Clan.Error.Taglenghterror", "Tag {0}-{1}"},
      {"Menu.Clan.Error.Descriptionneeded", "Description!"},
      {"Menu.Clan.Error.Descriptionlengtherror", "Description {0}"},
      {"Menu.Clan.Error.Messagelenghterror", "Message {0}"},
      {"Menu.Clan.Error.Inviteerror", "Invited twice"},
  };
  return texts;
}

// Stands in for the localized lookup and ignores the table. A null key counts as empty, and a
// missing one gives the default text or "", so the result is not null. The pointers lead into the
// static map and stay valid as long as it is not changed.
const char* ClanTestLookup(const CTextTable*, const char* key, const char* defaultText) {
  const auto found = ClanTestTexts().find(key != nullptr ? key : "");
  return found != ClanTestTexts().end() ? found->second.c_str() : (defaultText != nullptr ? defaultText : "");
}

// The panel's outside calls are replaced by recorders: request bodies go to m_Posts, message boxes
// to m_Messages, and the remaining calls to m_Log. A test drives the panel with reply lines,
// clicks and keys and then compares these lists.
class ClanPanelTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The project's own layout is put in place before the panel is made, so the tests also hold
    // that layout to the control names the panel uses.
    m_Files.Put(CLANPANEL_LAYOUT, menus_test::SourceBytes("data/gui/inet/Clan.xml"));
    m_pOldLookup = g_pfnXxxLocalizedTextLookup;
    m_pOldTable = g_pXxxSystem->localizedText;
    g_pfnXxxLocalizedTextLookup = &ClanTestLookup;
    g_pXxxSystem->localizedText = &m_Table;
    SClanPanelCalls calls;
    // The returned code is the test's to choose: 0 lets the post succeed, and a failure code makes
    // the panel report it.
    calls.post = [this](const std::string& body) {
      m_Posts.push_back(body);
      return m_dwPostResult;
    };
    calls.showMessage = [this](const std::string& text, const std::string& caption) {
      m_Messages.push_back(caption + "|" + text);
    };
    // These three share one log, so an empty log proves that none of them was called.
    calls.askLeave = [this](const std::string& text) { m_Log.push_back("ask " + text); };
    calls.refreshOwnRecord = [this] { m_Log.push_back("refresh"); };
    calls.showPreMenu = [this] { m_Log.push_back("pre-menu"); };
    SetClanPanelCalls(calls);
    m_pPanel = std::make_unique<CClanPanel>();
    GuiGetActiveDesktop()->AddChild(m_pPanel.get());
  }
  void TearDown() override {
    // The panel leaves the desktop while it still exists, and the check covers a SetUp that
    // stopped before making it.
    if (m_pPanel) GuiGetActiveDesktop()->RemoveChild(m_pPanel.get());
    m_pPanel.reset();
    // The recorders hold this fixture's address, so they are replaced before it is gone.
    SetClanPanelCalls(SClanPanelCalls{});
    g_pfnXxxLocalizedTextLookup = m_pOldLookup;
    g_pXxxSystem->localizedText = m_pOldTable;
    MenuFixture::TearDown();
  }
  // Showing posts a query and asks for the own record by itself. Both lists are cleared so that a
  // test sees just what its own steps cause; a test of the showing itself calls SetVisible
  // directly.
  void Show() {
    m_pPanel->SetVisible(true);
    m_Posts.clear();
    m_Log.clear();
  }
  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) m_pPanel->HandleReplyLine(line.c_str());
  }
  // AddLine appends, so the old content is cleared first. A '\n' in the text starts a new line of
  // the box.
  static void Type(CGuiTextBox* box, const std::string& text) {
    box->Clear();
    box->AddLine(text.c_str(), '\n');
  }
  // The result is kept in m_iKeyResult: 1 when the panel used the key, 0 when it left it to
  // others.
  void Press(UINT key, bool repeat = false) {
    SGuiKeyEvent event;
    event.dwVirtualKey = key;
    event.bRepeat = repeat ? 1 : 0;
    m_iKeyResult = m_pPanel->OnKeyEvent(event, 1);
  }
  CTextTable m_Table;
  PFN_XXXLOCALIZEDTEXTLOOKUP m_pOldLookup = nullptr;
  CTextTable* m_pOldTable = nullptr;
  std::unique_ptr<CClanPanel> m_pPanel;
  std::vector<std::string> m_Posts;
  std::vector<std::string> m_Messages;
  std::vector<std::string> m_Log;
  DWORD m_dwPostResult = 0;
  INT m_iKeyResult = 0;
};

TEST_F(ClanPanelTest, ShowingAsksForTheClanAndStartsEmpty) {
  m_pPanel->SetVisible(true);
  EXPECT_EQ(m_Posts, std::vector<std::string>{"query=1"});
  EXPECT_EQ(m_Log, std::vector<std::string>{"refresh"});
  EXPECT_TRUE(m_pPanel->IsVisible());
  // -1 means that no rank line has come yet, which differs from 0, a player without a clan.
  EXPECT_EQ(m_pPanel->GetRank(), -1);
  EXPECT_FALSE(m_pPanel->IsInviteMode());
  // Every control of the screen was made, and the layout kept them.
  for (const char* name : {"ButtonPanel_Clan", "Clan", "MemberPanel", "InvitedyouPanel", "InvitePanel", "RankLabel",
                           "PlayerName", "Rank", "Tag", "Description", "Message", "MembersLabel", "Members", "Kick",
                           "Minus", "Plus", "Leader", "InvitationLabel", "Invitation_Iw", "Accept", "Decline",
                           "InviteMemberIv", "InviteMemberBtn", "CancelInviteBtn", "Create", "Leave", "InviteBtn",
                           "Destroy", "Setdata", "Back", "Refresh"})
    EXPECT_NE(m_pPanel->Control(name), nullptr) << name;
  ASSERT_NE(m_pPanel->GetNameBox(), nullptr);
  EXPECT_EQ(m_pPanel->GetNameBox()->GetParent(), m_pPanel->Control("Clan"));
  // Back shows, opaque, with every window above it.
  for (const CGuiObject* o = m_pPanel->Control("Back"); o != nullptr && o != m_pPanel.get(); o = o->GetParent()) {
    EXPECT_TRUE(o->IsVisible()) << o->GetName().GetText();
    EXPECT_EQ(o->GetTransparency(), 255) << o->GetName().GetText();
  }
  // The two buttons exist and can be clicked from code, as a later test does, but this layout does
  // not show them.
  EXPECT_FALSE(m_pPanel->Control("Destroy")->IsVisible());
  EXPECT_FALSE(m_pPanel->Control("Refresh")->IsVisible());
  // A new showing forgets what the last one showed.
  Lines({"clanrank<6>", "clanid<3>", "clanname<Red+Hand>", "clanmemberstart", "clanmember<Ann<6<42>"});
  // The panel object stays the same, so the empty fields checked below must come from the second
  // showing and not from construction.
  m_pPanel->SetVisible(false);
  m_pPanel->SetVisible(true);
  EXPECT_EQ(m_pPanel->GetRank(), -1);
  EXPECT_EQ(m_pPanel->GetClanId(), 0u);
  EXPECT_EQ(m_pPanel->GetMembers()->GetRowCount(), 0);
  EXPECT_EQ(m_pPanel->GetNameBox()->LineText(0), "");
}

// A player in no clan fills the four boxes to create one: the sample
// layout puts a shown label with a text over each, left-aligned with it
// and at most a line's height above it.
TEST_F(ClanPanelTest, APlayerInNoClanSeesALabelOverEachOfTheFourBoxes) {
  Show();
  Lines({"clanrank<0>", "end"});
  ASSERT_EQ(m_pPanel->GetRank(), 0);
  const CGuiObject* boxes[] = {m_pPanel->GetNameBox(), m_pPanel->Control("Tag"), m_pPanel->Control("Description"),
                               m_pPanel->Control("Message")};
  for (const CGuiObject* box : boxes) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    const CGuiObject* parent = box->GetParent();
    // Box and label are children of the same parent, so their rectangles can be compared without
    // conversion.
    const SRect& at = box->GetObjectRect();
    std::string found;
    for (INT i = 0; i < parent->GetChildCount(); ++i) {
      const auto* label = dynamic_cast<const CGuiLabel*>(parent->GetChildAt(i));
      if (label == nullptr || !label->IsVisible() || label->GetText().GetText()[0] == '\0') continue;
      const SRect& over = label->GetObjectRect();
      // With the box's top at 100, a label ending at 80 passes with a gap of 20, one ending at 60
      // is too far off, and one ending at 110 overlaps the box.
      if (over.left == at.left && over.bottom <= at.top && at.top - over.bottom <= 30 && over.right > at.left)
        found = label->GetText().GetText();
    }
    EXPECT_NE(found, "") << box->GetName().GetText() << " has no label over it";
  }
}

TEST_F(ClanPanelTest, TheRankTheInvitationsAndTheInviteModeDecideWhatShowsAndWorks) {
  // Shown: InvitedyouPanel, InvitePanel, MemberPanel, InviteBtn, Leave,
  // Create, Setdata, Kick, Minus, Plus, Leader, PlayerName, Rank.
  const char* const shownNames[] = {"InvitedyouPanel", "InvitePanel", "MemberPanel", "InviteBtn", "Leave",
                                    "Create",          "Setdata",     "Kick",        "Minus",     "Plus",
                                    "Leader",          "PlayerName",  "Rank"};
  // Enabled: Leave, Setdata, the name and tag boxes, Description, Message,
  // Members, Invitation_Iw, Decline, Accept, InviteBtn.
  const char* const enabledNames[] = {"Leave",   "Setdata",       "NameBox", "Tag",    "Description", "Message",
                                      "Members", "Invitation_Iw", "Decline", "Accept", "InviteBtn"};
  const struct {
    const char* rank;  // the rank line, or null for none yet
    int members;
    bool invitation;
    bool inviteMode;
    // One digit for each entry of shownNames, in its order. "0000010000000" has its sixth digit
    // set, so just Create shows.
    const char* shown;
    // One digit for each entry of enabledNames. With an invitation, rank 0 gives "11111101110" and
    // rank 1 "10000011100": a clan member can still decline but not accept. For rank 6 the first
    // digit, Leave, is 1 with one member and 0 with two, so a leader can leave only when alone.
    const char* enabled;
  } cases[] = {
      {nullptr, 0, false, false, "0000000000000", "11110000000"},
      {"clanrank<0>", 0, false, false, "0000010000000", "11111100000"},
      {"clanrank<0>", 0, true, false, "1000010000000", "11111101110"},
      {"clanrank<9>", 0, true, false, "1000010000000", "11111101110"},
      {"clanrank<1>", 0, true, false, "0010100000011", "10000011100"},
      {"clanrank<2>", 2, false, false, "0010100000011", "10000010000"},
      {"clanrank<4>", 2, false, false, "0010100000011", "10000010000"},
      {"clanrank<5>", 2, false, false, "0011101111011", "11001110001"},
      {"clanrank<5>", 2, false, true, "0100101111011", "11001110000"},
      {"clanrank<6>", 1, false, false, "0011101111111", "11001110001"},
      {"clanrank<6>", 2, false, false, "0011101111111", "01001110001"},
      {"clanrank<6>", 2, false, true, "0100101111111", "01001110000"},
      // Invite mode without the rank for it opens nothing.
      {"clanrank<3>", 2, false, true, "0000100000011", "10000010000"},
  };
  Show();
  for (const auto& c : cases) {
    // One panel serves all the cases, so the rank, the members and the invitations of the last one
    // have to go first.
    m_pPanel->Reset();
    // The mode is set both ways, or one case would hand its mode to the next. It is set before the
    // rank line arrives, so the rank must still be able to hold back the invite panel.
    if (c.inviteMode)
      m_pPanel->OnInvite(nullptr);
    else
      m_pPanel->OnCancelInvite(nullptr);
    if (c.invitation) Lines({"invitation0<Red Hand [RH]<7>"});
    if (c.members > 0) Lines({"clanmemberstart", "clanmember<Ann<6<42>"});
    if (c.members > 1) Lines({"clanmember<Bo<2<43>"});
    // The rank comes last and no "end" line follows, so Update is called by hand to bring the
    // controls in step with what was fed.
    if (c.rank != nullptr) Lines({c.rank});
    m_pPanel->Update();
    std::string shown;
    for (const char* name : shownNames) shown += m_pPanel->Control(name)->IsVisible() ? '1' : '0';
    std::string enabled;
    for (const char* name : enabledNames) {
      // "NameBox" is a label of this table and not a name for Control, so that box is fetched by
      // its own getter.
      CGuiObject* object = std::string(name) == "NameBox" ? m_pPanel->GetNameBox() : m_pPanel->Control(name);
      enabled += object->IsDisabled() ? '0' : '1';
    }
    const std::string what = std::string(c.rank != nullptr ? c.rank : "none") + " members " +
                             std::to_string(c.members) + (c.invitation ? " invited" : "") +
                             (c.inviteMode ? " invite mode" : "");
    EXPECT_EQ(shown, c.shown) << what;
    EXPECT_EQ(enabled, c.enabled) << what;
    // Back always shows.
    EXPECT_TRUE(m_pPanel->Control("Back")->IsVisible()) << what;
  }
}

// The checks run in the order name, tag, description, message, and the first failure is the one
// reported. "Ab" with an empty tag gives the name's length error and says nothing of the tag.
TEST_F(ClanPanelTest, TheClansTextsAreCheckedInOrderWithTheirNumbers) {
  // The longest text that passes. One more character makes 1024 and fails, for the description as
  // for the message, though an empty message is accepted.
  const std::string d1023(1023, 'd');
  const struct {
    bool create;
    std::string name, tag, description, message;
    // Null marks a case that passes. Otherwise it is the text key of the expected message, with
    // the count of its numbers and the numbers themselves following.
    const char* key;
    int numbers;
    int a, b;
  } cases[] = {
      {true, "", "", "", "", "Menu.Clan.Error.Nameneeded", 0, 0, 0},
      {true, "Ab", "", "", "", "Menu.Clan.Error.Namelengtherror", 2, 3, 20},
      {true, std::string(21, 'n'), "AB", "d", "", "Menu.Clan.Error.Namelengtherror", 2, 3, 20},
      {true, "Abc", "", "", "", "Menu.Clan.Error.Tagneeded", 0, 0, 0},
      {true, "Abc", "A", "d", "", "Menu.Clan.Error.Taglenghterror", 2, 2, 5},
      {true, "Abc", "ABCDEF", "d", "", "Menu.Clan.Error.Taglenghterror", 2, 2, 5},
      {true, "Abc", "AB", "", "", "Menu.Clan.Error.Descriptionneeded", 0, 0, 0},
      {true, "Abc", "AB", d1023 + "d", "", "Menu.Clan.Error.Descriptionlengtherror", 1, 1023, 0},
      {true, "Abc", "AB", "d", d1023 + "m", "Menu.Clan.Error.Messagelenghterror", 1, 1023, 0},
      {true, "Abc", "AB", d1023, d1023, nullptr, 0, 0, 0},
      {true, std::string(20, 'n'), "ABCDE", "d", "", nullptr, 0, 0, 0},
      // Set data checks only the two texts.
      {false, "", "", "d", "", nullptr, 0, 0, 0},
      {false, "", "", "", "", "Menu.Clan.Error.Descriptionneeded", 0, 0, 0},
      {false, "", "", d1023 + "d", "", "Menu.Clan.Error.Descriptionlengtherror", 1, 1023, 0},
      {false, "", "", "d", d1023 + "m", "Menu.Clan.Error.Messagelenghterror", 1, 1023, 0},
  };
  for (const auto& c : cases) {
    // A fresh result for each case, so a passing check must leave the key null and the numbers 0.
    SClanTextCheck failure;
    const bool ok = CheckClanTexts(c.create, c.name, c.tag, c.description, c.message, failure);
    EXPECT_EQ(ok, c.key == nullptr) << c.name << " " << c.tag;
    EXPECT_STREQ(failure.pKey, c.key) << c.name << " " << c.tag;
    EXPECT_EQ(failure.iNumbers, c.numbers);
    EXPECT_EQ(failure.aNumbers[0], c.a);
    EXPECT_EQ(failure.aNumbers[1], c.b);
  }
}

TEST_F(ClanPanelTest, CreateSendsNothingAfterAFailedCheckAndTheEncodedTextsAfterAGoodOne) {
  Show();
  Lines({"clanrank<0>"});
  Type(m_pPanel->GetNameBox(), "Red Hand");
  // One character is under the tag's minimum of 2. The name is valid, so the tag is the first
  // check to fail, and its text "Tag {0}-{1}" becomes "Tag 2-5".
  Type(m_pPanel->GetTagBox(), "A");
  Type(m_pPanel->GetDescriptionBox(), "We ride\nat dawn");
  m_pPanel->GetButton("Create")->Click();
  EXPECT_TRUE(m_Posts.empty());
  EXPECT_EQ(m_Messages, std::vector<std::string>{"Trouble|Tag 2-5"});
  // Nothing was reset by the refusal.
  EXPECT_EQ(m_pPanel->GetNameBox()->LineText(0), "Red Hand");
  Type(m_pPanel->GetTagBox(), "RH");
  m_pPanel->GetButton("Create")->Click();
  // Spaces travel as "+" and the line break as "%0d%0a". The empty message is still sent as a
  // field, and query=1 asks for the clan's data along with the command.
  EXPECT_EQ(m_Posts, std::vector<std::string>{"cmd=1&clanname=Red+Hand&clantag=RH&clandesc=We+ride%0d%0aat+dawn"
                                              "&clanmsg=&query=1"});
  // A request that went out resets the screen, unlike the refusal above, and the reply lines fill
  // it again.
  EXPECT_EQ(m_pPanel->GetRank(), -1);
  EXPECT_EQ(m_pPanel->GetNameBox()->LineText(0), "");
  // A description at its limit goes; one past it does not.
  m_Posts.clear();
  m_Messages.clear();
  // The reset took the rank away, so it is given again. Rank 5 is one that may change the texts.
  Lines({"clanrank<5>"});
  Type(m_pPanel->GetDescriptionBox(), std::string(1024, 'd'));
  m_pPanel->GetButton("Setdata")->Click();
  EXPECT_TRUE(m_Posts.empty());
  EXPECT_EQ(m_Messages, std::vector<std::string>{"Trouble|Description 1023"});
  Type(m_pPanel->GetDescriptionBox(), std::string(1023, 'd'));
  Type(m_pPanel->GetMessageBox(), "Hi all");
  m_pPanel->GetButton("Setdata")->Click();
  // cmd=8 carries the two texts and neither name nor tag, in line with the shorter check for
  // setting data.
  EXPECT_EQ(m_Posts, std::vector<std::string>{"cmd=8&clandesc=" + std::string(1023, 'd') + "&clanmsg=Hi+all&query=1"});
}

TEST_F(ClanPanelTest, ARankTheLoadedLocalRecordDoesNotKnowAsksForTheRecordAgain) {
  Show();
  // This record is shared beyond the test, so it is cleared here and again at the end.
  NGameNet::CNetPlayerInfo& local = NGameNet::GetLocalPlayerInfo();
  local.Clear();
  // Not loaded: the record is asked for by the showing only.
  Lines({"clanrank<6>"});
  EXPECT_TRUE(m_Log.empty());
  // Once the record has arrived its rank is compared with the reply's. 6 against 6 asks for
  // nothing, 5 against 6 asks once, and 0 against 5 asks a second time.
  local.m_iWebState = NGameNet::kPlayerInfoArrived;
  local.m_iClanRank = 6;
  Lines({"clanrank<6>", "end"});
  EXPECT_TRUE(m_Log.empty());
  // Made an operator (or no longer in the clan): asked again.
  Lines({"clanrank<5>"});
  EXPECT_EQ(m_Log, std::vector<std::string>{"refresh"});
  local.m_iClanRank = 5;
  Lines({"clanrank<0>"});
  EXPECT_EQ(m_Log, (std::vector<std::string>{"refresh", "refresh"}));
  local.Clear();
}

TEST_F(ClanPanelTest, ReplyLinesFillTheScreen) {
  Show();
  // The fields of a line are separated by "<" and the line ends with ">". The third name holds the
  // byte 8 before "ff00ff00"; that byte alone is dropped. The literal is split there because the
  // hex digits after it would otherwise join the escape.
  Lines({"clanrank<6>", "clanid<3>", "clanname<Red+Hand>", "clantag<1074012160>", "clandesc<one%0d%0atwo>",
         "clanmsg<hi>", "clanmemberstart", "clanmember<Ann<6<42>", "clanmember<Bo<9<43>",
         "clanmember<C\x08" "ff00ff00x<2<44>", "clanmemberend", "end"});
  EXPECT_EQ(m_pPanel->GetRank(), 6);
  EXPECT_EQ(m_pPanel->GetClanId(), 3u);
  EXPECT_EQ(m_pPanel->GetNameBox()->LineText(0), "Red Hand");
  // The tag travels as a number and is turned back into its letters for the box.
  EXPECT_EQ(m_pPanel->GetTagBox()->LineText(0), "ABC");
  ASSERT_EQ(m_pPanel->GetDescriptionBox()->GetLineCount(), 2u);
  EXPECT_EQ(m_pPanel->GetDescriptionBox()->LineText(1), "two");
  CGuiItem* root = m_pPanel->GetMembers()->GetRootItem();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetSubItemCount(), 3);
  EXPECT_STREQ(root->GetSubItem(0)->GetText().GetText(), "Ann (Leader)");
  // The user data is the member's id, which the buttons later send as the target.
  EXPECT_EQ(root->GetSubItem(0)->GetUserData(), 42u);
  // A rank the service should not send shows as unknown.
  EXPECT_STREQ(root->GetSubItem(1)->GetText().GetText(), "Bo (Unknown)");
  // No colour escape of a name reaches the list.
  EXPECT_STREQ(root->GetSubItem(2)->GetText().GetText(), "Cff00ff00x (Probationer)");
  // A member list again replaces the old one.
  Lines({"clanmemberstart", "clanmember<Ann<6<42>"});
  // The root fetched earlier is still good: a new list replaces its sub-items and keeps the root
  // itself.
  EXPECT_EQ(root->GetSubItemCount(), 1);
  EXPECT_TRUE(m_Messages.empty());
  // Alreadyinvited is shown with the text of Inviteerror. Unheard has no text, so its full key
  // appears in place of one.
  Lines({"error<Alreadyinvited>", "error<Unheard>"});
  EXPECT_EQ(m_Messages, (std::vector<std::string>{"Trouble|Invited twice", "Trouble|Menu.Clan.Error.Unheard"}));
  // Invitations fill their slots; the highest used one counts.
  Lines({"clanrank<0>", "invitation0<Red<7>", "invitation3<Blue<<s<8>"});
  // The value is the highest slot number, not a count: slots 0 and 3 are filled, so it is 3 while
  // the list has two rows. A doubled "<" stands for one inside the text.
  EXPECT_EQ(m_pPanel->GetHighestInvitation(), 3);
  EXPECT_EQ(m_pPanel->GetInvitationText(3), "Blue<s");
  EXPECT_EQ(m_pPanel->GetInvitationClan(3), 8u);
  EXPECT_EQ(m_pPanel->GetInvitations()->GetRootItem()->GetSubItemCount(), 2);
}

TEST_F(ClanPanelTest, TheButtonsSendTheirRequestsForTheSelection) {
  Show();
  Lines({"clanrank<6>", "clanmemberstart", "clanmember<Ann<6<42>", "clanmember<Bo<2<43>"});
  // Without a selection nothing is sent.
  for (const char* name : {"Kick", "Plus", "Minus", "Leader", "Accept", "Decline"}) m_pPanel->GetButton(name)->Click();
  EXPECT_TRUE(m_Posts.empty());
  const struct {
    const char* button;
    const char* body;
  } members[] = {{"Kick", "cmd=10&target=43&query=1"},
                 {"Plus", "cmd=11&target=43&query=1"},
                 {"Minus", "cmd=12&target=43&query=1"},
                 {"Leader", "cmd=3&target=43&query=1"}};
  // Each request empties the panel, so the rank and the members are fed again and the selection is
  // made anew for every button.
  for (const auto& c : members) {
    m_Posts.clear();
    Lines({"clanrank<6>", "clanmemberstart", "clanmember<Ann<6<42>", "clanmember<Bo<2<43>"});
    // Bo is picked by his id 43, and that id must come back as target=43 in the body.
    ASSERT_TRUE(m_pPanel->GetMembers()->SelectItemByData(43));
    m_pPanel->GetButton(c.button)->Click();
    EXPECT_EQ(m_Posts, std::vector<std::string>{c.body}) << c.button;
    // The screen waits for the answer from a clean state.
    EXPECT_EQ(m_pPanel->GetRank(), -1) << c.button;
    EXPECT_EQ(m_pPanel->GetMembers()->GetRowCount(), 0) << c.button;
  }
  for (const auto& c : {std::pair<const char*, const char*>{"Accept", "cmd=6&cid=7&query=1"},
                        {"Decline", "cmd=9&cid=7&query=1"}}) {
    m_Posts.clear();
    // Rank 0 is needed for Accept to work. The invitation's clan id 7 is the user data of its row
    // and goes out as cid.
    Lines({"clanrank<0>", "invitation0<Red<7>"});
    ASSERT_TRUE(m_pPanel->GetInvitations()->SelectItemByData(7));
    m_pPanel->GetButton(c.first)->Click();
    EXPECT_EQ(m_Posts, std::vector<std::string>{c.second});
    // -1 means that no slot is filled, so the request cleared the invitations too.
    EXPECT_EQ(m_pPanel->GetHighestInvitation(), -1);
  }
  m_Posts.clear();
  m_pPanel->GetButton("Destroy")->Click();
  m_pPanel->GetButton("Refresh")->Click();
  EXPECT_EQ(m_Posts, (std::vector<std::string>{"cmd=2&query=1", "query=1"}));
  // Over the whole test the own record is asked for once since the showing; the member and
  // invitation commands do not ask for it.
  EXPECT_EQ(m_Log, std::vector<std::string>{"refresh"});
  // A post that cannot go out is told.
  m_dwPostResult = 0x8004A008u;
  m_Messages.clear();
  m_pPanel->GetButton("Refresh")->Click();
  ASSERT_EQ(m_Messages.size(), 1u);
  // Just the caption is compared, since the rest depends on the text for the error code.
  EXPECT_EQ(m_Messages[0].rfind("Trouble|", 0), 0u);
}

TEST_F(ClanPanelTest, LeaveAsksFirstAndOnlyTheYesAnswerLeaves) {
  Show();
  Lines({"clanrank<3>"});
  // The question is asked with the button's own caption, so the expected text is read from the
  // button rather than written here.
  const std::string text = m_pPanel->GetButton("Leave")->GetText().GetText();
  m_pPanel->GetButton("Leave")->Click();
  EXPECT_EQ(m_Log, std::vector<std::string>{"ask " + text});
  EXPECT_TRUE(m_Posts.empty());
  // The answer is passed in directly, as the question box would do. No keeps the rank, while Yes
  // posts cmd=7 and resets the screen.
  m_pPanel->OnLeaveAnswer(nullptr, CLANPANEL_LEAVE_NO);
  EXPECT_TRUE(m_Posts.empty());
  EXPECT_EQ(m_pPanel->GetRank(), 3);
  m_pPanel->OnLeaveAnswer(nullptr, CLANPANEL_LEAVE_YES);
  EXPECT_EQ(m_Posts, std::vector<std::string>{"cmd=7&query=1"});
  EXPECT_EQ(m_pPanel->GetRank(), -1);
}

TEST_F(ClanPanelTest, EscapeClosesTheInviteGroupFirstAndEnterOnTheCandidatesInvites) {
  Show();
  Lines({"clanrank<5>", "clanmemberstart", "clanmember<Ann<5<42>"});
  m_pPanel->GetButton("InviteBtn")->Click();
  EXPECT_TRUE(m_pPanel->IsInviteMode());
  EXPECT_TRUE(m_pPanel->Control("InvitePanel")->IsVisible());
  // Without a candidate the invite button sends nothing.
  m_pPanel->GetButton("InviteMemberBtn")->Click();
  EXPECT_TRUE(m_Posts.empty());
  // Enter on the candidate list presses the invite button; elsewhere no key.
  GuiSetFocus(m_pPanel->GetCandidates());
  Press(VK_RETURN);
  EXPECT_EQ(m_iKeyResult, 1);
  GuiSetFocus(m_pPanel->GetDescriptionBox());
  Press(VK_RETURN);
  EXPECT_EQ(m_iKeyResult, 0);
  // A repeat does nothing; a press closes the group and keeps the screen.
  Press(VK_ESCAPE, true);
  EXPECT_TRUE(m_pPanel->IsInviteMode());
  Press(VK_ESCAPE);
  EXPECT_EQ(m_iKeyResult, 1);
  EXPECT_FALSE(m_pPanel->IsInviteMode());
  EXPECT_TRUE(m_pPanel->IsVisible());
  // An empty log shows that the first press stopped at the invite group; the second one reaches
  // the pre-menu and hides the screen.
  EXPECT_TRUE(m_Log.empty());
  Press(VK_ESCAPE);
  EXPECT_EQ(m_Log, std::vector<std::string>{"pre-menu"});
  EXPECT_FALSE(m_pPanel->IsVisible());
}

// The invite candidates come from the logged-in player's lobby: his friends
// with known names here, none twice and no member of the clan.
class ClanPanelLobbyTest : public ClanPanelTest {
 protected:
  // The base makes the panel first. The lobby then gets its server variable, its fed connection
  // and empty queues before it is created and logged in, so nothing of an earlier login takes
  // part.
  void SetUp() override {
    ClanPanelTest::SetUp();
    if (g_pConsole == nullptr) {
      ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
      m_bConsole = true;
    }
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "127.0.0.1:1");
    NGameNet::CLobby::SetConnectionOpener(&net_test::OpenFedLobbyConnection);
    NGameNet::ForgetPlayerNames();
    net_test::FedLobbyIn().clear();
    net_test::FedLobbyOut().clear();
    m_pLobby = dynamic_cast<NGameNet::CLobby*>(GetLobby());
    ASSERT_NE(m_pLobby, nullptr);
    ASSERT_EQ(m_pLobby->Login("Alda", "alda@example.org", "riverstone", "", false), NGameNet::kLobbyLoginStarted);
    m_pLobby->Think();
    // The login and the chat request are answered in one go, and after that the lobby must count
    // as online.
    Feed({"OK LOGIN profile=7&nick=Alda&email=a&token=0123456789abcdef0123456789abcdef", "OK CHAT password=pw"});
    ASSERT_TRUE(m_pLobby->IsOnline());
  }
  void TearDown() override {
    // The panel listens to the lobby's disconnect event, so it is hidden while the lobby still
    // exists. The base, which destroys the panel, comes last.
    if (m_pPanel) m_pPanel->SetVisible(false);
    ReleaseLobby();
    SetLobbyMaker(nullptr);
    NGameNet::CLobby::SetConnectionOpener(nullptr);
    NGameNet::ForgetPlayerNames();
    g_pConsole->SetVariableText(g_pConsole->FindVariable("inet_LobbyServer"), "");
    if (m_bConsole) g_pConsole->Shutdown();
    ClanPanelTest::TearDown();
  }
  // assign replaces lines that were not read yet, so a call delivers exactly its own lines.
  void Feed(std::vector<std::string> lines) {
    net_test::FedLobbyIn().assign(lines.begin(), lines.end());
    m_pLobby->Think();
  }
  // Each row becomes "name=id", such as "bera=2", so one comparison checks text and user data. A
  // list without a root gives no rows.
  std::vector<std::string> Candidates() const {
    std::vector<std::string> texts;
    const CGuiItem* root = m_pPanel->GetCandidates()->GetRootItem();
    for (INT i = 0; root != nullptr && i < root->GetSubItemCount(); ++i)
      texts.push_back(std::string(root->GetSubItem(i)->GetText().GetText()) + "=" +
                      std::to_string(root->GetSubItem(i)->GetUserData()));
    return texts;
  }
  // Not owned here: the pointer is good until ReleaseLobby in TearDown.
  NGameNet::CLobby* m_pLobby = nullptr;
  bool m_bConsole = false;
};

TEST_F(ClanPanelLobbyTest, FriendsWithNamesAreTheCandidatesAndEnterInvitesTheSelectedOne) {
  // Each entry holds an id, a number and a name, and "%0a" ends it. Entry 5 has an empty name, and
  // entry 6 carries the byte 8 inside its name, which must be listed as "Dag".
  Feed({"OK FRIENDS list=2+0+bera%0a3+1+Cato%0a5+1+%0a6+4+Da%08g%0a"});
  Show();
  EXPECT_EQ(m_pPanel->GetNameBox()->GetParent(), m_pPanel->Control("Clan"));
  EXPECT_STREQ(static_cast<CGuiLabel*>(m_pPanel->Control("PlayerName"))->GetText().GetText(), "Alda");
  // Cato is a member already; 5 has no known name.
  Lines({"clanrank<5>", "clanmemberstart", "clanmember<Alda<5<7>", "clanmember<Cato<2<3>"});
  m_pPanel->GetButton("InviteBtn")->Click();
  EXPECT_EQ(Candidates(), (std::vector<std::string>{"bera=2", "Dag=6"}));
  // Opening the group again lists each once.
  m_pPanel->GetButton("CancelInviteBtn")->Click();
  m_pPanel->GetButton("InviteBtn")->Click();
  EXPECT_EQ(Candidates().size(), 2u);
  ASSERT_TRUE(m_pPanel->GetCandidates()->SelectItemByData(6));
  GuiSetFocus(m_pPanel->GetCandidates());
  Press(VK_RETURN);
  EXPECT_EQ(m_iKeyResult, 1);
  // The invitation uses the selected friend's id and, unlike the other commands, carries no
  // query=1.
  EXPECT_EQ(m_Posts, std::vector<std::string>{"cmd=5&target=6"});
  // A lost connection leaves the screen for the pre-menu.
  m_pLobby->m_OnDisconnected.Broadcast<CCollectAll<INT>>(static_cast<DWORD>(0x8004A034u), "gone");
  EXPECT_FALSE(m_pPanel->IsVisible());
  EXPECT_EQ(m_Log, std::vector<std::string>{"pre-menu"});
}

}  // namespace
