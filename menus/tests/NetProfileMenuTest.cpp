// The online profile screen against our lobby service on loopback: Alda is
// the program's lobby and uses the screen, Bera a second lobby client of
// this process. The own and the other layout with their rules, the save
// checks at their limits, the password change the service decides, another
// player's private fields, and the friend button pressed twice.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/system/Countries.h"
#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "files/TextTable.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/InetPreMainMenu.h"
#include "menus/NetProfileMenu.h"
#include "menus/tests/MenuTestSupport.h"
#include "net/Lobby.h"
#include "net/NetSystem.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/PlayerNames.h"
#include "net/tests/LobbyTlsTestSupport.h"

namespace {

// A text table of the tests' own with the names of two countries.
const char* ProfileTestLookup(const CTextTable*, const char* key, const char* defaultText) {
  // A null key becomes an empty string first, since building a std::string from a null pointer is
  // undefined. Keys other than these two fall through to the caller's default text, or to an empty
  // string when that is null too.
  const std::string name = key != nullptr ? key : "";
  if (name == "Country.DEU.Name") return "Germany";
  if (name == "Country.NOR.Name") return "Norway";
  return defaultText != nullptr ? defaultText : "";
}

using ProfileLobby = NGameNet::CLobby;

// Two lobby clients share this process and one service: m_pAlda is the lobby GetLobby returns,
// m_Bera an object of the fixture's own. Tests wait through Pump, which calls Think on both, then
// look at the screen's boxes, its record or the service itself. Alda's account is added first and
// Bera's second, and the tests open Bera as profile 2.
class NetProfileMenuTest : public menus_test::MenuFixture {
 protected:
  // The steps build on each other, and a failed ASSERT leaves SetUp at that point. GoogleTest then
  // skips the test body but still runs TearDown, which therefore has to cope with members that
  // were never made.
  void SetUp() override {
    MenuFixture::SetUp();
    for (const char* layout : {"NetProfileWnd.xml", "NetProfile1280.xml"})
      m_Files.Put((std::string("Gui\\inet\\") + layout).c_str(),
                  menus_test::SourceBytes(std::string("data/gui/inet/") + layout));
    // The console has to exist before the two register calls, and the variables before Set looks
    // them up by name further down.
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
    ASSERT_EQ(LobbyRegisterConsoleVariables(), 0u);
    // The certificate is written into the folder that the service is given next; the clients are
    // pointed at cert.pem in the same folder.
    ASSERT_TRUE(LobbydMakeCertificate(m_Folder.Path()));
    m_pService = std::make_unique<CLobbydProcess>(m_Folder.Path());
    for (const char* account : {"Alda", "Bera"})
      ASSERT_EQ(m_pService->Run({"add-account", "--data", m_Folder.Path(), "--iterations", "10", account,
                                 std::string(account) + "@example.org"},
                                "riverstone\n"),
                0);
    // Start is given port 0, so the address for the clients is put together only afterwards, from
    // the port the running service reports.
    ASSERT_TRUE(m_pService->Start(0));
    Set("inet_LobbyServer", "127.0.0.1:" + std::to_string(m_pService->Port()));
    Set("inet_CaFile", m_Folder.Path() + "/cert.pem");
    // The cast gives access to members the tests need, such as Password and Friends. The fixture
    // does not own this lobby: ReleaseLobby in TearDown lets it go, while m_Bera is owned here.
    m_pAlda = dynamic_cast<ProfileLobby*>(GetLobby());
    ASSERT_NE(m_pAlda, nullptr);
    ASSERT_TRUE(LogIn(*m_pAlda, "Alda"));
    m_Bera = std::make_unique<ProfileLobby>();
    ASSERT_TRUE(LogIn(*m_Bera, "Bera"));
    m_pScreen = std::make_unique<CNetProfileMenu>();
    m_pBack = std::make_unique<CGuiWindow>("Before", -1, SRect{0, 0, 10, 10});
    GuiGetActiveDesktop()->AddChild(m_pBack.get());
  }
  // The screen goes first because it was opened with a plain pointer to m_pBack. Bera's client
  // goes before the service it is connected to.
  void TearDown() override {
    m_pScreen.reset();
    // The window belongs to the unique_ptr although the desktop has it as a child, so it is
    // detached before reset destroys it.
    if (m_pBack && m_pBack->GetParent() != nullptr) m_pBack->GetParent()->RemoveChild(m_pBack.get());
    m_pBack.reset();
    m_Bera.reset();
    // There is no console if SetUp stopped before creating it, and then no lobby or service was
    // made either.
    if (g_pConsole != nullptr) {
      NGameNet::GetLocalPlayerInfo().Clear();
      ReleaseLobby();
      SetLobbyMaker(nullptr);
      m_pService.reset();
      g_pConsole->Shutdown();
    }
    NGameNet::ForgetPlayerNames();
    MenuFixture::TearDown();
  }
  static void Set(const char* name, const std::string& value) {
    g_pConsole->SetVariableText(g_pConsole->FindVariable(name), value.c_str());
  }
  // Gives the condition up to 3000 rounds with a sleep of 5 ms after each miss, so false comes
  // after at least 15 seconds. Both clients think before the condition is tested, so it sees the
  // newest state. m_Bera is still null while SetUp logs Alda in.
  bool Pump(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      m_pAlda->Think();
      if (m_Bera) m_Bera->Think();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The lobby has to be one of the two that Pump drives, which is why SetUp stores m_Bera before
  // logging it in. A login that does not start returns false at once, without waiting.
  bool LogIn(ProfileLobby& lobby, const char* nick) {
    if (lobby.Login(nick, (std::string(nick) + "@example.org").c_str(), "riverstone", "", false) !=
        NGameNet::kLobbyLoginStarted)
      return false;
    return Pump([&] { return lobby.IsOnline(); });
  }
  // Opens the profile and waits for it to arrive.
  void OpenAndWait(DWORD profile) {
    m_pScreen->Open(profile, m_pBack.get());
    ASSERT_TRUE(Pump([&] { return m_pScreen->GetRecord().m_iPresenceState == NGameNet::kPlayerInfoArrived; }));
  }
  // Null when the current layout has no such control or it is of another type; callers that expect
  // a box to be missing test for that.
  CGuiTextBox* Box(const char* name) const { return dynamic_cast<CGuiTextBox*>(m_pScreen->Control(name)); }
  CGuiButton* Button(const char* name) const { return dynamic_cast<CGuiButton*>(m_pScreen->Control(name)); }
  std::string Text(const char* name) const {
    CGuiTextBox* box = Box(name);
    return box != nullptr && box->GetLineCount() > 0 ? box->GetLine(0).GetText() : "<none>";
  }
  void Type(const char* name, const std::string& text) {
    CGuiTextBox* box = Box(name);
    ASSERT_NE(box, nullptr) << name;
    box->Clear();
    box->AddLine(text.c_str(), '\n');
  }
  static void Click(CGuiButton* button) {
    ASSERT_NE(button, nullptr);
    // The event goes straight to the button's listeners, with no mouse position or key involved.
    button->m_Clicked.Broadcast<CCollectAll<INT>>(button);
  }
  // Save, and the error box (closed again) it showed: its key, or "" when none came.
  std::string SaveAndAnswer() {
    WatchSaves();
    // The counter runs on through all the saves of a test, so the wait compares it with its value
    // before the click and not with a fixed number.
    const int before = m_iSaved;
    // A box left open from before would end the first wait at once and be taken for the answer to
    // this save.
    m_pScreen->GetMessageBox().Close(MENUMB_OK);
    Click(Button("Save"));
    // A refusal of the screen at once, else the change's answer and the profile asked again after it.
    Pump([&] { return m_pScreen->GetMessageBox().IsOpen() || m_iSaved > before; });
    // Without this second wait a caller could read the boxes and the record before the profile
    // asked for after the save has come in.
    Pump([&] { return m_pScreen->GetRecord().m_iPresenceState == NGameNet::kPlayerInfoArrived; });
    // Noted before Close, which ends the open state. The error key is returned only if a box was
    // up.
    const bool shown = m_pScreen->GetMessageBox().IsOpen();
    m_pScreen->GetMessageBox().Close(MENUMB_OK);
    return shown ? m_pScreen->GetLastError() : "";
  }
  INT OnSaved(const char*) {
    ++m_iSaved;
    return 0;
  }
  // Asks the service over a connection of its own, so the answer tells which password is stored
  // there, whatever m_pAlda remembers. Only the first 9 characters, "OK LOGIN ", are compared, as
  // the rest of the reply may vary. The password is form-encoded so that characters such as &
  // cannot split the request.
  bool LogsIn(const std::string& password) {
    CLobbydClient client(m_pService->Port(), m_Folder.Path() + "/cert.pem");
    client.SetReadTimeout(10);
    return client.Ask("LOGIN nick=Alda&email=alda%40example.org&pass=" + FormEncode(password)).compare(0, 9, "OK LOGIN ") == 0;
  }
  void WatchSaves() { m_pScreen->GetRecord().m_OnSaved.Add(&m_SavedSink); }
  CLobbydFolder m_Folder;
  std::unique_ptr<CLobbydProcess> m_pService;
  ProfileLobby* m_pAlda = nullptr;
  std::unique_ptr<ProfileLobby> m_Bera;
  std::unique_ptr<CNetProfileMenu> m_pScreen;
  std::unique_ptr<CGuiWindow> m_pBack;
  int m_iSaved = 0;
  // A member of the fixture so that it outlives the record it is added to: TearDown destroys the
  // screen before the fixture's members go.
  CEventSink<INT, const char*> m_SavedSink{this, &NetProfileMenuTest::OnSaved};
};

TEST_F(NetProfileMenuTest, TheOwnProfileIsEditableAndAnotherPlayersReadOnly) {
  const DWORD self = static_cast<DWORD>(m_pAlda->m_iProfileId);
  // Profile 0 and the player's own number must both lead to the own layout, and in both cases the
  // record ends up holding the real number.
  for (DWORD opened : {DWORD{0}, self}) {
    OpenAndWait(opened);
    EXPECT_FALSE(m_pScreen->IsOther()) << opened;
    EXPECT_EQ(m_pScreen->GetRecord().m_dwProfile, self);
    EXPECT_STREQ(m_pScreen->GetName().GetText(), "NetProfileWnd");
    EXPECT_EQ(Text("nick"), "Alda");
    EXPECT_EQ(Text("email"), "Alda@example.org");
    // The nick stays locked even in the own profile, while the first name next to it can be
    // edited.
    EXPECT_TRUE(Box("nick")->IsDisabled());
    EXPECT_FALSE(Box("firstname")->IsDisabled());
    for (const char* name : {"oldpassword", "password", "confirm"}) {
      EXPECT_TRUE(Box(name)->IsVisible()) << name;
      EXPECT_TRUE(Box(name)->IsPassword()) << name;
    }
    EXPECT_TRUE(m_pScreen->Control("homepagepublic")->IsVisible());
    EXPECT_FALSE(Button("Save")->IsDisabled());
    EXPECT_FALSE(Button("Friend")->IsVisible());
    EXPECT_FALSE(Button("ClanInvite")->IsVisible());
  }
  // Another player's: read-only, a friend button, see-through.
  OpenAndWait(2);
  EXPECT_TRUE(m_pScreen->IsOther());
  EXPECT_EQ(Text("nick"), "Bera");
  EXPECT_TRUE(Button("Save")->IsDisabled());
  EXPECT_TRUE(Box("firstname")->IsDisabled());
  EXPECT_TRUE(m_pScreen->Control("country")->IsDisabled());
  EXPECT_TRUE(Button("Friend")->IsVisible());
  EXPECT_FALSE(Button("ClanInvite")->IsVisible());
  // Passes whether the other layout leaves these boxes out or only hides them.
  for (const char* name : {"oldpassword", "password", "confirm"})
    EXPECT_FALSE(Box(name) != nullptr && Box(name)->IsVisible()) << name;
  EXPECT_EQ(m_pScreen->GetTransparency(), 192);
  // Back closes it and shows the window it came from.
  m_pBack->SetVisible(false);
  Click(Button("Back"));
  EXPECT_FALSE(m_pScreen->IsOpen());
  EXPECT_FALSE(m_pScreen->IsVisible());
  EXPECT_TRUE(m_pBack->IsVisible());
}

TEST_F(NetProfileMenuTest, TheSaveChecksTheirLimitsInOrderAndAnEmptyPasswordChangesNone) {
  OpenAndWait(0);
  WatchSaves();
  struct SCase {
    const char* what;
    const char* box;
    std::string text;
    const char* error;  // "" when accepted
  };
  const SCase cases[] = {
      {"first name of 30", "firstname", std::string(30, 'f'), ""},
      {"first name of 31", "firstname", std::string(31, 'f'), "Menu.GSProfile.Error.FirstNameLong"},
      {"last name of 30", "lastname", std::string(30, 'l'), ""},
      {"last name of 31", "lastname", std::string(31, 'l'), "Menu.GSProfile.Error.LastNameLong"},
      {"home page of 75", "homepage", "https://" + std::string(67, 'h'), ""},
      {"home page of 76", "homepage", "https://" + std::string(68, 'h'), "Menu.GSProfile.Error.HomePageLong"},
  };
  // The cases run on one open screen, each starting from what the last one left. A first name of
  // 31 still in its box would be refused again in the later cases and hide their own results.
  for (const SCase& c : cases) {
    Type(c.box, c.text);
    EXPECT_EQ(SaveAndAnswer(), c.error) << c.what;
    if (*c.error == 0) {
      EXPECT_EQ(Text(c.box), c.text) << c.what << ": stored and shown again";
    }
    // A refused box keeps its text: it is put right for the next case.
    if (*c.error != 0) Type(c.box, "");
  }
  // The refused 76 characters never reached the record, which still holds the address from the
  // case before.
  EXPECT_EQ(m_pScreen->GetRecord().m_strHomepage.size(), 75u);
  // No password was asked for or changed.
  EXPECT_EQ(m_pAlda->Password(), "riverstone");
  EXPECT_TRUE(LogsIn("riverstone"));
  // The public flags and the country go too.
  dynamic_cast<CGuiCheckBox*>(m_pScreen->Control("countrypublic"))->SetChecked(true);
  auto* country = dynamic_cast<CGuiComboBox*>(m_pScreen->Control("country"));
  // The list keeps the order of the country table, so sub item 5 belongs to table row 5, whose
  // code is what the record must hold after the save.
  ASSERT_TRUE(country->SelectByText(country->GetRoot()->GetSubItem(5)->GetText().GetText()));
  const std::string chosen = XxxGetCountryTable()[5].code2;
  EXPECT_EQ(SaveAndAnswer(), "");
  EXPECT_EQ(m_pScreen->GetRecord().m_strCountry, chosen);
  // Compared with the whole mask, so a flag of another field that was set by mistake would fail
  // here too.
  EXPECT_EQ(m_pScreen->GetRecord().m_iPublicMask, NGameNet::kPublicCountry);
  EXPECT_TRUE(dynamic_cast<CGuiCheckBox*>(m_pScreen->Control("countrypublic"))->IsChecked());
  // The profile has been read again by now: the stored code was turned back into its row, which
  // the item carries as user data.
  EXPECT_EQ(country->GetSelectedItem()->GetUserData(), 5u);
}

TEST_F(NetProfileMenuTest, ThePasswordBoxesAreCheckedAndTheServiceDecidesTheOldPassword) {
  OpenAndWait(0);
  WatchSaves();
  struct SCase {
    const char* what;
    std::string old, password, confirm;
    const char* error;
    // The control that has the focus after the refusal, and whether all three password boxes were
    // emptied.
    const char* focus;
    bool emptied;
  };
  // Each row is wrong in one respect only: the 31 characters are confirmed correctly, and
  // "newstonez" differs from "newstones" in its last letter alone. A password that is too long or
  // not yet confirmed keeps the boxes as typed; a missing old password or a mismatch empties them.
  const SCase cases[] = {
      {"new password of 31", "riverstone", std::string(31, 'p'), std::string(31, 'p'), "Menu.GSProfile.Error.PasswordLong",
       "password", false},
      {"no confirmation", "riverstone", "newstones", "", "Menu.Inet.RepeatPassword", "confirm", false},
      {"no old password", "", "newstones", "newstones", "Menu.GSProfile.Error.Password", "confirm", true},
      {"confirmation differs", "riverstone", "newstones", "newstonez", "Menu.Inet.PasswordsNotMatch", "password", true},
  };
  for (const SCase& c : cases) {
    // All three are typed anew for each case, because some refusals clear the boxes and others
    // leave the old text in them.
    Type("oldpassword", c.old);
    Type("password", c.password);
    Type("confirm", c.confirm);
    EXPECT_EQ(SaveAndAnswer(), c.error) << c.what;
    EXPECT_EQ(GuiGetFocus(), m_pScreen->Control(c.focus)) << c.what;
    if (c.emptied) {
      for (const char* name : {"oldpassword", "password", "confirm"}) EXPECT_EQ(Text(name), "") << c.what << " " << name;
    }
    EXPECT_EQ(m_iSaved, 0) << c.what << ": nothing was sent";
  }
  // A wrong old password: the service refuses, the three boxes are empty, the rest is kept.
  Type("firstname", "Alda Maria");
  // The old password is not empty and the new one matches its confirmation, so the screen has no
  // objection and the refusal comes from the service. It shows the same key as the screen's own
  // answer to an empty old password.
  Type("oldpassword", "riverstones");
  Type("password", "newstones");
  Type("confirm", "newstones");
  EXPECT_EQ(SaveAndAnswer(), "Menu.GSProfile.Error.Password");
  for (const char* name : {"oldpassword", "password", "confirm"}) EXPECT_EQ(Text(name), "") << name;
  EXPECT_EQ(Text("firstname"), "Alda Maria");
  EXPECT_EQ(Text("nick"), "Alda");
  // Neither side has moved on: the client still remembers the old password and the service still
  // accepts it.
  EXPECT_EQ(m_pAlda->Password(), "riverstone");
  EXPECT_TRUE(LogsIn("riverstone"));
  EXPECT_FALSE(LogsIn("newstones"));
  // The right one: only the new password logs in, and the relogon uses it.
  Type("oldpassword", "riverstone");
  Type("password", "newstones");
  Type("confirm", "newstones");
  EXPECT_EQ(SaveAndAnswer(), "");
  EXPECT_EQ(m_pAlda->Password(), "newstones");
  EXPECT_FALSE(LogsIn("riverstone"));
  EXPECT_TRUE(LogsIn("newstones"));
}

TEST_F(NetProfileMenuTest, AnotherPlayersPrivateFieldsStayEmptyAndTheFriendButtonAddsThenRemoves) {
  {
    // A second connection for Bera, closed at the end of this block. m_Bera stays logged in beside
    // it and receives the friend messages below.
    CLobbydClient bera(m_pService->Port(), m_Folder.Path() + "/cert.pem");
    bera.SetReadTimeout(10);
    ASSERT_EQ(bera.Ask("LOGIN nick=Bera&email=bera%40example.org&pass=riverstone").compare(0, 9, "OK LOGIN "), 0);
    // The home page and country are really stored, with a mask that publishes nothing. The empty
    // fields below are thus withheld values and not missing ones.
    ASSERT_EQ(bera.Ask("SETPROFILE homepage=https%3a%2f%2fbera%2eorg&country=DE&mask=0"),
              "OK SETPROFILE homepage=ok&country=ok&mask=ok");
  }
  OpenAndWait(2);
  EXPECT_EQ(Text("email"), "");
  EXPECT_EQ(Text("homepage"), "");
  auto* country = dynamic_cast<CGuiComboBox*>(m_pScreen->Control("country"));
  ASSERT_NE(country->GetSelectedItem(), nullptr);
  // With no country code received, the list rests on the item whose user data is 0.
  EXPECT_EQ(country->GetSelectedItem()->GetUserData(), 0u);
  // The service sent none of them.
  EXPECT_EQ(m_pScreen->GetRecord().m_strEmail, "");
  EXPECT_EQ(m_pScreen->GetRecord().m_strHomepage, "");
  EXPECT_EQ(m_pScreen->GetRecord().m_strCountry, "");
  // Friend: a request, which Bera accepts.
  EXPECT_FALSE(m_pScreen->IsFriend());
  Click(Button("Friend"));
  // The screen counts him as a friend directly after the click, without a Pump in between. The
  // lobby's own friend list has him only once Bera has accepted, which is waited for below.
  EXPECT_TRUE(m_pScreen->IsFriend());
  EXPECT_EQ(NGameNet::RememberedPlayerName(2), "Bera");
  NGameNet::SLobbyFriendMessage message;
  ASSERT_TRUE(Pump([&] { return m_Bera->TakeFriendMessage(message); }));
  EXPECT_EQ(message.eKind, NGameNet::SLobbyFriendMessage::Request);
  EXPECT_EQ(message.strText, NETPROFILE_FRIEND_TEXT);
  ASSERT_EQ(m_Bera->Friends().AnswerRequest(message.dwProfile, true), 0u);
  ASSERT_TRUE(Pump([&] { return m_pAlda->Friends().IsFriend(2); }));
  // Friend again: he is removed.
  Click(Button("Friend"));
  EXPECT_FALSE(m_pScreen->IsFriend());
  ASSERT_TRUE(Pump([&] { return !m_pAlda->Friends().IsFriend(2); }));
  // The same message object is filled again, now with the notice that reaches Bera after the
  // removal.
  ASSERT_TRUE(Pump([&] { return m_Bera->TakeFriendMessage(message); }));
  EXPECT_EQ(message.eKind, NGameNet::SLobbyFriendMessage::Removal);
}

TEST_F(NetProfileMenuTest, TheLostLobbyClosesTheScreenAndKeysPressItsButtons) {
  OpenAndWait(0);
  EXPECT_TRUE(m_pScreen->IsOpen());
  // Enter clicks Save: the unchanged profile goes to the service.
  WatchSaves();
  SGuiKeyEvent enter{};
  enter.dwVirtualKey = 13;
  EXPECT_EQ(m_pScreen->OnKeyEvent(enter, 1), 1);
  EXPECT_TRUE(Pump([&] { return m_iSaved == 1; }));
  // A repeat presses nothing.
  enter.bRepeat = 1;
  EXPECT_EQ(m_pScreen->OnKeyEvent(enter, 1), 0);
  // The save by Enter made the screen ask for the profile again; that is finished before Escape
  // closes it.
  ASSERT_TRUE(Pump([&] { return m_pScreen->GetRecord().m_iPresenceState == NGameNet::kPlayerInfoArrived; }));
  // Escape clicks Back.
  SGuiKeyEvent escape{};
  escape.dwVirtualKey = 27;
  m_pScreen->OnKeyEvent(escape, 1);
  EXPECT_FALSE(m_pScreen->IsOpen());
  OpenAndWait(0);
  // Ends the session from the client's side. The screen must be closed by the time the call
  // returns, as nothing is pumped before the check.
  m_pAlda->CancelLogin();
  EXPECT_FALSE(m_pScreen->IsOpen());
  EXPECT_TRUE(m_pBack->IsVisible());
}

TEST_F(NetProfileMenuTest, ThePreMenusProfileButtonOpensTheOwnProfileAndBackReturnsToIt) {
  auto* pre = new CInetPreMainMenu();
  GuiGetActiveDesktop()->AddChild(pre);
  // OnMyProfile is given no screen, so the global has to point at the fixture's one. It is set
  // back to null before the test ends, because TearDown destroys that screen.
  g_pNetProfileMenu = m_pScreen.get();
  pre->SetVisible(true);
  pre->OnMyProfile(nullptr);
  ASSERT_TRUE(Pump([&] { return m_pScreen->GetRecord().m_iPresenceState == NGameNet::kPlayerInfoArrived; }));
  EXPECT_TRUE(m_pScreen->IsOpen());
  EXPECT_FALSE(m_pScreen->IsOther());
  EXPECT_EQ(Text("nick"), "Alda");
  // Hidden by hand, so that only Back can have made it visible again.
  pre->SetVisible(false);
  Click(Button("Back"));
  EXPECT_FALSE(m_pScreen->IsOpen());
  EXPECT_TRUE(pre->IsVisible());
  g_pNetProfileMenu = nullptr;
  pre->SetVisible(false);
  delete pre;
}

TEST_F(NetProfileMenuTest, TheCountryListShowsTheTextTablesCountryNamesAndTheirCodesWithoutOne) {
  // The table is put back however the test ends.
  struct STextTableSwap {
    // Member initialisers run in order of declaration and before the constructor's body, so both
    // old pointers are saved before the body replaces them.
    PFN_XXXLOCALIZEDTEXTLOOKUP oldLookup = g_pfnXxxLocalizedTextLookup;
    CTextTable* oldTable = g_pXxxSystem->localizedText;
    CTextTable table;
    STextTableSwap() {
      g_pfnXxxLocalizedTextLookup = &ProfileTestLookup;
      g_pXxxSystem->localizedText = &table;
    }
    // The body runs before the members are destroyed, so the system has its old table back before
    // this one is gone. That holds too when a failed ASSERT leaves the test early.
    ~STextTableSwap() {
      g_pfnXxxLocalizedTextLookup = oldLookup;
      g_pXxxSystem->localizedText = oldTable;
    }
  } swap;
  {
    CLobbydClient bera(m_pService->Port(), m_Folder.Path() + "/cert.pem");
    bera.SetReadTimeout(10);
    ASSERT_EQ(bera.Ask("LOGIN nick=Bera&email=bera%40example.org&pass=riverstone").compare(0, 9, "OK LOGIN "), 0);
    ASSERT_EQ(bera.Ask("SETPROFILE country=NO&mask=4"), "OK SETPROFILE country=ok&mask=ok");
  }
  // The screen was constructed in SetUp, before the swap, so the names expected below have to be
  // looked up when it opens or later.
  OpenAndWait(0);
  auto* country = dynamic_cast<CGuiComboBox*>(m_pScreen->Control("country"));
  ASSERT_NE(country, nullptr);
  const SXxxCountry* rows = XxxGetCountryTable();
  // Finds the list item through the distance of the country's row from the start of the table,
  // which relies on the list having the table's order. The code passed must be one the table
  // contains.
  const auto rowText = [&](const char* code2) {
    const SXxxCountry* row = XxxFindCountryByCode2(code2);
    return std::string(country->GetRoot()->GetSubItem(static_cast<INT>(row - rows))->GetText().GetText());
  };
  // Named where the table has a name under the row's key, else its code.
  EXPECT_EQ(rowText("DE"), "Germany");
  EXPECT_EQ(rowText("NO"), "Norway");
  EXPECT_EQ(rowText("FR"), "FR");
  // Picking a named country (as the list's click tells it) shows its name and saves its code.
  ASSERT_TRUE(country->SelectByText("Germany"));
  country->m_OnChange.Broadcast<CCollectAll<INT>>(country, "Germany");
  EXPECT_EQ(country->GetShownText().GetText(), std::string("Germany"));
  EXPECT_EQ(SaveAndAnswer(), "");
  EXPECT_EQ(m_pScreen->GetRecord().m_strCountry, "DE");
  // Another player's public country shows by its name.
  m_pScreen->Open(2, m_pBack.get());
  // The record already held Alda's arrived profile before this opening, so the arrival state is
  // tested together with the profile number.
  ASSERT_TRUE(Pump([&] {
    return m_pScreen->GetRecord().m_dwProfile == 2 && m_pScreen->GetRecord().m_iPresenceState == NGameNet::kPlayerInfoArrived;
  }));
  // Another player's profile uses the other layout, so the list is looked up again and the earlier
  // pointer is not used.
  ASSERT_NE(country = dynamic_cast<CGuiComboBox*>(m_pScreen->Control("country")), nullptr);
  ASSERT_NE(country->GetSelectedItem(), nullptr);
  EXPECT_EQ(std::string(country->GetSelectedItem()->GetText().GetText()), "Norway");
  EXPECT_EQ(country->GetShownText().GetText(), std::string("Norway"));
}

}  // namespace
