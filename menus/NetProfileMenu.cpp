/*
 * Shows one player's online profile, the user's own for editing or another's for reading. Open
 * picks the mode, rebuilds the controls, binds the sinks and requests the record; the answer
 * reaches OnInfo, which fills the boxes from m_Record. OnSave goes the other way, from the boxes
 * through the checks into m_Record, and the service's answer comes back to OnSaved, which requests
 * the record anew. CloseScreen undoes what Open bound, and m_bOpen tells the handlers whether
 * there is still a screen to fill.
 */
#include "menus/NetProfileMenu.h"

#include <openssl/crypto.h>

#include <vector>

#include "core/system/Countries.h"
#include "core/system/XxxSystem.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/PlayerNames.h"

CMenuScreen* g_pNetProfileMenu = nullptr;

namespace {

CMenuScreen* MakeNetProfileMenu() { return new CNetProfileMenu(); }

// Null when there is no main menu or it is of another class; Open then shows the profile on the
// active desktop by itself.
CInternetMainMenu* ProfileMainMenu() { return dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu); }

// A quoted key's text from the text table (empty when it lacks one).
std::string ProfileText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

// The GUI's translation with the key itself as default.
std::string ProfileGuiText(const char* key) {
  CXxxString text;
  GuiTranslateText(text, key, nullptr);
  return text.GetText();
}

std::string ProfileFirstLine(CGuiTextBox* box) {
  if (box == nullptr || box->GetLineCount() == 0) return "";
  return box->GetLine(0).GetText();
}

void ProfileSetText(CGuiTextBox* box, const std::string& text) {
  if (box == nullptr) return;
  box->Clear();
  box->AddLine(text.c_str(), '\n');
}

// clear() by itself only resets the length and can leave the characters in memory. OPENSSL_cleanse
// overwrites them first, in a way the compiler may not drop as a useless write.
void ProfileWipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

void ProfileShow(CGuiObject* control, bool shown) {
  if (control != nullptr) control->SetVisible(shown);
}

// Takes the positive sense, while the control stores the opposite: enabled true becomes
// SetDisabled(false). A null control is passed over, as the lookups in Load can give null.
void ProfileEnable(CGuiObject* control, bool enabled) {
  if (control != nullptr) control->SetDisabled(!enabled);
}

// A country row's shown name: its localised name, else its code.
std::string ProfileCountryName(const SXxxCountry* row) {
  const std::string name = XxxGetCountryName(row).GetText();
  return name.empty() ? row->code2 : name;
}

}  // namespace

void RegisterNetProfileMenu() { RegisterMenuScreen(&g_pNetProfileMenu, &MakeNetProfileMenu); }

void OpenNetProfile(DWORD profile, CGuiObject* returnWindow) {
  if (auto* screen = dynamic_cast<CNetProfileMenu*>(g_pNetProfileMenu)) {
    screen->Open(profile, returnWindow);
  } else {
    MenuLogWarning("no profile screen to show");
  }
}

CNetProfileMenu::CNetProfileMenu() : CMenuScreen("NetProfile") {
  SetObjectRect(250, 100, 1030, 800);
  SetPropertyByName("Transparency", static_cast<INT>(0));
  SetPropertyByName("BackgroundColor", static_cast<DWORD>(0xFF000000u));
  SetPropertyByName("Sizeable", static_cast<INT>(0));
  SetPropertyByName("Moveable", static_cast<INT>(0));
  SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  m_MessageBox.Create();
  m_Record.Clear();
  // This class's SetVisible(false) only calls CloseScreen, which does nothing for a screen that is
  // not open, so the window is hidden through the base.
  CGuiWindow::SetVisible(false);
}

CNetProfileMenu::~CNetProfileMenu() {
  CloseScreen();
  // The box is a member and not made with new like the other children, so it leaves its parent
  // before the members are destroyed.
  if (m_MessageBox.GetParent() != nullptr) m_MessageBox.GetParent()->RemoveChild(&m_MessageBox);
}

CGuiObject* CNetProfileMenu::Control(const char* name) const {
  return const_cast<CNetProfileMenu*>(this)->FindChild(name, true);
}

// Rebuilds all the controls at each opening, because the two modes use different layouts. Pointers
// to the former controls are invalid afterwards: the members are looked up again below, and Open
// has to bind the button sinks after this call.
void CNetProfileMenu::Load(bool other) {
  // Every child goes but the message box, which the screen embeds.
  if (m_MessageBox.GetParent() != nullptr) m_MessageBox.GetParent()->RemoveChild(&m_MessageBox);
  // Gathered first and deleted afterwards: deleting during the walk would remove the very child
  // from which NextChild goes on.
  std::vector<CGuiObject*> children;
  for (CGuiObject* child = FirstChild(); child != nullptr; child = NextChild()) children.push_back(child);
  for (CGuiObject* child : children) delete child;
  // It may point at one of the boxes just deleted, and OnBoxClosed would set the focus to it.
  m_pErrorFocus = nullptr;
  SetName("NetProfileWnd");
  SetPropertyByName("Transparency", static_cast<INT>(other ? 192 : 0));
  // The controls the code needs, at their places of the 1280 x 1024 GUI, which the layout dresses or moves.
  struct SMade {
    const char* name;
    int kind;  // 0 button, 1 label, 2 text box, 3 check box, 4 combo box
    SRect rect;
  };
  // The names are the ones looked up with Control below. A name changed in one place only leaves
  // its member null, unless the layout brings such a control, and the code then skips it.
  static const SMade kMade[] = {
      {"Title_lbl", 1, {20, 16, 760, 56}},        {"_Nick", 1, {20, 80, 240, 110}},
      {"nick", 2, {250, 80, 600, 110}},           {"_Email", 1, {20, 120, 240, 150}},
      {"email", 2, {250, 120, 600, 150}},         {"PublishemailLbl", 1, {640, 120, 740, 150}},
      {"emailpublic", 3, {610, 120, 636, 146}},   {"firstname", 2, {250, 160, 600, 190}},
      {"lastname", 2, {250, 200, 600, 230}},      {"homepage", 2, {250, 240, 600, 270}},
      {"PublishhomepageLbl_2", 1, {640, 240, 740, 270}}, {"homepagepublic", 3, {610, 240, 636, 266}},
      {"country", 4, {250, 280, 600, 310}},       {"Publishcountry_Lbl", 1, {640, 280, 740, 310}},
      {"countrypublic", 3, {610, 280, 636, 306}}, {"_OldPasswd", 1, {20, 340, 240, 370}},
      {"oldpassword", 2, {250, 340, 600, 370}},   {"_Passwd", 1, {20, 380, 240, 410}},
      {"password", 2, {250, 380, 600, 410}},      {"_Confirm", 1, {20, 420, 240, 450}},
      {"confirm", 2, {250, 420, 600, 450}},       {"Refresh", 0, {20, 620, 200, 670}},
      {"Save", 0, {210, 620, 390, 670}},          {"Friend", 0, {400, 620, 580, 670}},
      {"ClanInvite", 0, {400, 560, 580, 610}},    {"Back", 0, {590, 620, 760, 670}},
  };
  for (const SMade& made : kMade) {
    CGuiObject* control = nullptr;
    if (made.kind == 0) control = new CGuiButton(made.name, made.rect);
    if (made.kind == 1) control = new CGuiLabel(made.name, made.rect);
    if (made.kind == 2) control = new CGuiTextBox(made.name, made.rect);
    // The check box is made with an empty string and gets its name afterwards; without it Control
    // could not find it.
    if (made.kind == 3) {
      control = new CGuiCheckBox("", made.rect);
      control->SetName(made.name);
    }
    if (made.kind == 4) control = new CGuiComboBox(made.name, made.rect);
    AddChild(control);
  }
  const char* layout = other ? NETPROFILE_OTHER_LAYOUT : NETPROFILE_OWN_LAYOUT;
  // A missing layout is only reported: the controls made above remain, so the screen still works
  // at these places.
  if (!LoadLayout(layout)) MenuLogWarning("no profile layout %s", layout);
  AddChild(&m_MessageBox);
  // The lookup comes after the layout, so it sees the final controls. The cast gives null for a
  // missing name and also for a control of another kind, hence the null tests throughout.
  m_pRefresh = dynamic_cast<CGuiButton*>(Control("Refresh"));
  m_pSave = dynamic_cast<CGuiButton*>(Control("Save"));
  m_pBack = dynamic_cast<CGuiButton*>(Control("Back"));
  m_pFriend = dynamic_cast<CGuiButton*>(Control("Friend"));
  m_pClanInvite = dynamic_cast<CGuiButton*>(Control("ClanInvite"));
  m_pNickLbl = dynamic_cast<CGuiLabel*>(Control("_Nick"));
  m_pEmailLbl = dynamic_cast<CGuiLabel*>(Control("_Email"));
  m_pOldPasswdLbl = dynamic_cast<CGuiLabel*>(Control("_OldPasswd"));
  m_pPasswdLbl = dynamic_cast<CGuiLabel*>(Control("_Passwd"));
  m_pConfirmLbl = dynamic_cast<CGuiLabel*>(Control("_Confirm"));
  m_pTitle = dynamic_cast<CGuiLabel*>(Control("Title_lbl"));
  m_pPublishEmailLbl = dynamic_cast<CGuiLabel*>(Control("PublishemailLbl"));
  m_pPublishHomepageLbl = dynamic_cast<CGuiLabel*>(Control("PublishhomepageLbl_2"));
  m_pPublishCountryLbl = dynamic_cast<CGuiLabel*>(Control("Publishcountry_Lbl"));
  m_pNick = dynamic_cast<CGuiTextBox*>(Control("nick"));
  m_pEmail = dynamic_cast<CGuiTextBox*>(Control("email"));
  m_pOldPassword = dynamic_cast<CGuiTextBox*>(Control("oldpassword"));
  m_pPassword = dynamic_cast<CGuiTextBox*>(Control("password"));
  m_pConfirm = dynamic_cast<CGuiTextBox*>(Control("confirm"));
  m_pFirstName = dynamic_cast<CGuiTextBox*>(Control("firstname"));
  m_pLastName = dynamic_cast<CGuiTextBox*>(Control("lastname"));
  m_pHomepage = dynamic_cast<CGuiTextBox*>(Control("homepage"));
  m_pEmailPublic = dynamic_cast<CGuiCheckBox*>(Control("emailpublic"));
  m_pHomepagePublic = dynamic_cast<CGuiCheckBox*>(Control("homepagepublic"));
  m_pCountryPublic = dynamic_cast<CGuiCheckBox*>(Control("countrypublic"));
  m_pCountry = dynamic_cast<CGuiComboBox*>(Control("country"));
  // Done after the layout is loaded, so these three are password boxes whatever the layout sets
  // for them.
  for (CGuiTextBox* box : {m_pOldPassword, m_pPassword, m_pConfirm}) {
    if (box == nullptr) continue;
    box->SetPropertyByName("Password", static_cast<INT>(1));
    box->SetPassword(true);
  }
  // Bound here because each Load makes a new combo box; CloseScreen takes the sink off again.
  if (m_pCountry != nullptr) m_pCountry->m_OnChange.Add(&m_CountrySink);
}

// Empties the text boxes and refills the country list, but leaves the check boxes as they are.
// Each entry carries its row number in the country table as user data, so OnInfo can select by row
// and OnSave can find the code again without relying on the shown name.
void CNetProfileMenu::ClearFields() {
  for (CGuiTextBox* box : {m_pNick, m_pEmail, m_pOldPassword, m_pPassword, m_pConfirm, m_pFirstName, m_pLastName,
                           m_pHomepage})
    if (box != nullptr) box->Clear();
  if (m_pCountry == nullptr) return;
  // Filled again, one entry per country row with its index: nothing is selected.
  m_pCountry->Clear();
  const SXxxCountry* table = XxxGetCountryTable();
  for (int row = 0; row < XXX_COUNTRY_COUNT; ++row)
    if (CGuiItem* item = m_pCountry->AddItem(ProfileCountryName(&table[row]).c_str(), nullptr))
      item->SetUserData(static_cast<DWORD>(row));
  // Removes the name forced by ShowCountry, which would otherwise stay on view although nothing is
  // selected.
  m_pCountry->SetPropertyByName("ForceText", "");
}

// Sets what is shown and enabled from m_bOther, m_bFriend and the account service. Under an
// account service the e-mail and password rows are hidden, so an own profile keeps the names,
// homepage and country to edit. Another player's profile has those disabled, no publish boxes, and
// the friend button in addition. Call it again after changing m_bFriend.
void CNetProfileMenu::UpdateControls() {
  const bool own = !m_bOther;
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  // The lobby's answer counts if there is one; otherwise the console setting decides, so the
  // screen can also be laid out without a connection.
  const bool account = lobby != nullptr ? lobby->UsesAccountService() : LobbyConsoleText("inet_UseAccountService") == "1";
  if (m_pTitle != nullptr)
    SetMenuLabelText(m_pTitle, ProfileGuiText(own ? "InetPreMainMenu.MyProfile.Text" : "TempPopup.Info.Text").c_str());
  ProfileEnable(m_pNick, false);
  ProfileEnable(m_pEmail, false);
  ProfileShow(m_pEmail, !account);
  ProfileShow(m_pEmailLbl, !account);
  // The element type is spelled out because the list mixes text boxes and labels, from which the
  // compiler could not deduce a common pointer type.
  for (CGuiObject* control : std::initializer_list<CGuiObject*>{m_pOldPassword, m_pOldPasswdLbl, m_pPassword, m_pPasswdLbl,
                                                                m_pConfirm, m_pConfirmLbl})
    ProfileShow(control, own && !account);
  for (CGuiObject* control : std::initializer_list<CGuiObject*>{m_pFirstName, m_pLastName, m_pHomepage, m_pCountry})
    ProfileEnable(control, own);
  ProfileShow(m_pEmailPublic, own && !account);
  ProfileShow(m_pPublishEmailLbl, own && !account);
  for (CGuiObject* control : std::initializer_list<CGuiObject*>{m_pHomepagePublic, m_pPublishHomepageLbl, m_pCountryPublic,
                                                                m_pPublishCountryLbl})
    ProfileShow(control, own);
  ProfileEnable(m_pSave, own);
  ProfileEnable(m_pRefresh, true);
  ProfileShow(m_pFriend, m_bOther);
  if (m_pFriend != nullptr)
    m_pFriend->SetPropertyByName(
        "Text", ProfileGuiText(m_bFriend ? "TempPopup.RemoveFriend.Text" : "TempPopup.AddFriend.Text").c_str());
  ProfileShow(m_pClanInvite, false);
}

void CNetProfileMenu::Open(DWORD profile, CGuiObject* returnWindow) {
  if (m_bOpen) CloseScreen();
  m_pReturnWindow = returnWindow;
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  // Stays 0 without a lobby or a positive id; a negative id would turn into a huge DWORD. With id
  // 7, Open(0) and Open(7) show the own profile and Open(9) another player's.
  const DWORD self = lobby != nullptr && lobby->m_iProfileId > 0 ? static_cast<DWORD>(lobby->m_iProfileId) : 0;
  if (profile == 0) profile = self;
  m_bOther = profile != self;
  m_bFriend = false;
  if (m_bOther)
    if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) m_bFriend = friends->IsFriend(profile);
  Load(m_bOther);
  ClearFields();
  m_Record.Clear();
  // Set before the sinks are bound and OnInfo is called: OnInfo ignores answers while the screen
  // is closed, and CloseScreen would not unbind anything.
  m_bOpen = true;
  m_Record.Request(profile);
  m_Record.m_OnChange.Add(&m_InfoSink);
  m_Record.m_OnSaved.Add(&m_SavedSink);
  if (m_pBack != nullptr) m_pBack->m_Clicked.Add(&m_BackSink);
  if (m_pRefresh != nullptr) m_pRefresh->m_Clicked.Add(&m_RefreshSink);
  if (m_pSave != nullptr) m_pSave->m_Clicked.Add(&m_SaveSink);
  if (m_pFriend != nullptr) m_pFriend->m_Clicked.Add(&m_FriendSink);
  if (lobby != nullptr) lobby->m_OnDisconnected.Add(&m_DisconnectSink);
  InternetMainMenuEvents().m_LeavingLobby.Add(&m_LeavingSink);
  UpdateControls();
  // An answer that came before the bindings fills the fields now.
  OnInfo();
  // Moves the window to its parent's corner and keeps its size: the constructor's 250, 100, 1030,
  // 800 becomes 0, 0, 780, 700 if the layout left it alone.
  const SRect& rect = GetObjectRect();
  SetObjectRect(0, 0, rect.Width(), rect.Height());
  if (CInternetMainMenu* main = ProfileMainMenu()) {
    main->ShowPanel(this);
  } else {
    if (GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(this);
    // Through the base, since this class's own SetVisible ignores true.
    CMenuScreen::SetVisible(true);
  }
}

// Hiding closes the screen for good. Showing does nothing here, because a profile number is needed
// and only Open takes one.
void CNetProfileMenu::SetVisible(bool visible) {
  if (!visible) CloseScreen();
}

void CNetProfileMenu::CloseScreen() {
  if (!m_bOpen) return;
  // Cleared first, so that a SetVisible(false) coming back from one of the steps below returns at
  // once and nothing is undone twice.
  m_bOpen = false;
  for (auto* sink : {&m_BackSink, &m_RefreshSink, &m_SaveSink, &m_FriendSink}) sink->Reconnect(nullptr);
  m_InfoSink.Reconnect(nullptr);
  m_SavedSink.Reconnect(nullptr);
  m_CountrySink.Reconnect(nullptr);
  m_DisconnectSink.Reconnect(nullptr);
  m_LeavingSink.Reconnect(nullptr);
  if (m_MessageBox.IsOpen()) {
    // The sink comes off before the box is closed, so OnBoxClosed does not run and cannot move the
    // focus into a closing screen. The shade it would have hidden is therefore hidden here.
    m_BoxSink.Reconnect(nullptr);
    m_MessageBox.Close(MENUMB_OK);
    ui::HideMenuShade();
  }
  if (GetParent() != nullptr) GetParent()->RemoveChild(this);
  if (CInternetMainMenu* main = ProfileMainMenu()) main->ForgetPanel(this);
  CMenuScreen::SetVisible(false);
  GuiEndModal(this);
  // Drops the loaded record, so the next opening does not begin with this player's data.
  m_Record.Clear();
}

// Shows the chosen name shortened to the combo box, while the list entries keep their full names.
// A null item shows an empty text.
void CNetProfileMenu::ShowCountry(CGuiComboBox* combo, const CGuiItem* item) {
  if (combo == nullptr) return;
  CXxxString text(item != nullptr ? item->GetText().GetText() : "");
  const CGuiDesktop* desktop = GuiGetActiveDesktop();
  const INT desktopWidth = desktop != nullptr ? desktop->GetObjectRect().Width() : 1280;
  // Keeps 42 pixels of the width free on a 1280 wide desktop, scaled with it: 1920 gives 63. A
  // combo box 350 wide on the 1280 desktop leaves 308 for the name.
  GuiFitText(text, combo->GetObjectRect().Width() - desktopWidth * 42 / 1280, combo->GetFont());
  combo->SetPropertyByName("ForceText", text.GetText());
}

// Runs both as the record's change handler and directly from Open, so it first makes sure that an
// answer for a real profile has arrived; until then the boxes stay empty.
INT CNetProfileMenu::OnInfo() {
  if (!m_bOpen || m_Record.m_dwProfile == 0 || m_Record.m_iPresenceState != NGameNet::kPlayerInfoArrived) return 0;
  ClearFields();
  ProfileSetText(m_pNick, m_Record.m_strNick);
  ProfileSetText(m_pEmail, m_Record.m_strEmail);
  ProfileSetText(m_pFirstName, m_Record.m_strFirstName);
  ProfileSetText(m_pLastName, m_Record.m_strLastName);
  ProfileSetText(m_pHomepage, m_Record.m_strHomepage);
  const SXxxCountry* table = XxxGetCountryTable();
  const SXxxCountry* row = XxxFindCountryByCode2(m_Record.m_strCountry.c_str());
  // The distance from the table's start is the row number, the same value ClearFields stored with
  // the entries. A code that is not in the table falls back to row 0.
  const DWORD index = row != nullptr ? static_cast<DWORD>(row - table) : 0;
  if (m_pCountry != nullptr) {
    m_pCountry->SelectByData(index);
    ShowCountry(m_pCountry, m_pCountry->GetSelectedItem());
  }
  // The mask works differently in the two modes. For another player, a field whose bit is missing
  // is emptied again after the filling above; the names have no bit here and stay. For the own
  // profile nothing is hidden, and the bits only set the check boxes.
  const int mask = m_Record.m_iPublicMask;
  if (m_bOther) {
    if ((mask & NGameNet::kPublicHomepage) == 0 && m_pHomepage != nullptr) m_pHomepage->Clear();
    if ((mask & NGameNet::kPublicCountry) == 0 && m_pCountry != nullptr) {
      m_pCountry->SelectByData(0);
      ShowCountry(m_pCountry, m_pCountry->GetSelectedItem());
    }
    if ((mask & NGameNet::kPublicEmail) == 0 && m_pEmail != nullptr) m_pEmail->Clear();
  } else {
    if (m_pHomepagePublic != nullptr) m_pHomepagePublic->SetChecked((mask & NGameNet::kPublicHomepage) != 0);
    if (m_pCountryPublic != nullptr) m_pCountryPublic->SetChecked((mask & NGameNet::kPublicCountry) != 0);
    if (m_pEmailPublic != nullptr) m_pEmailPublic->SetChecked((mask & NGameNet::kPublicEmail) != 0);
  }
  return 0;
}

// Only the shown text follows the choice; the record takes the country when OnSave reads the
// selected entry.
INT CNetProfileMenu::OnCountry(CGuiComboBox* combo, const char*) {
  if (combo != nullptr) ShowCountry(combo, combo->GetSelectedItem());
  return 0;
}

// Unsaved entries are lost: the boxes are emptied at once and filled again by OnInfo when the new
// answer arrives.
INT CNetProfileMenu::OnRefresh(CGuiButton*) {
  ClearFields();
  if (m_Record.m_dwProfile != 0) m_Record.Request(m_Record.m_dwProfile);
  return 0;
}

void CNetProfileMenu::EmptyPasswords() {
  for (CGuiTextBox* box : {m_pOldPassword, m_pPassword, m_pConfirm})
    if (box != nullptr) box->Clear();
}

// Every check comes before the first write to m_Record, so a refused entry leaves the record as it
// was. An empty new password means that it is not to be changed, and the confirmation and old
// password are then not looked at.
INT CNetProfileMenu::OnSave(CGuiButton*) {
  if (m_bOther) return 0;
  std::string password = ProfileFirstLine(m_pPassword);
  std::string confirm = ProfileFirstLine(m_pConfirm);
  std::string old = ProfileFirstLine(m_pOldPassword);
  // Has to run on every way out of this method, because the strings' destructors free their memory
  // without overwriting it. It captures by reference, so it wipes these very strings and not
  // copies.
  auto wipe = [&] {
    ProfileWipe(password);
    ProfileWipe(confirm);
    ProfileWipe(old);
  };
  if (!password.empty()) {
    // size() counts bytes, so a character stored in several bytes uses up more of the limit. A
    // password of exactly NETPROFILE_PASSWORD_MAX bytes still passes.
    if (password.size() > NETPROFILE_PASSWORD_MAX) {
      wipe();
      ShowError(m_pPassword, "Menu.GSProfile.Error.PasswordLong");
      return 0;
    }
    if (confirm.empty()) {
      wipe();
      ShowError(m_pConfirm, "Menu.Inet.RepeatPassword");
      return 0;
    }
    // The service checks the old password; an empty one never matches.
    if (old.empty()) {
      wipe();
      EmptyPasswords();
      ShowError(m_pConfirm, NGameNet::kProfileErrPassword);
      return 0;
    }
    // Here, as with a missing old password, the three boxes are emptied too, so the user types
    // them all anew. The two checks before leave the boxes filled, since one correction may be
    // enough.
    if (password != confirm) {
      wipe();
      EmptyPasswords();
      ShowError(m_pPassword, "Menu.Inet.PasswordsNotMatch");
      return 0;
    }
  }
  const std::string first = ProfileFirstLine(m_pFirstName);
  const std::string last = ProfileFirstLine(m_pLastName);
  const std::string homepage = ProfileFirstLine(m_pHomepage);
  const char* refused = nullptr;
  CGuiObject* at = nullptr;
  // The first text that is too long wins: with both names too long, only the first name is
  // reported and gets the focus.
  if (first.size() > NETPROFILE_NAME_MAX) refused = "Menu.GSProfile.Error.FirstNameLong", at = m_pFirstName;
  else if (last.size() > NETPROFILE_NAME_MAX) refused = "Menu.GSProfile.Error.LastNameLong", at = m_pLastName;
  else if (homepage.size() > NETPROFILE_HOMEPAGE_MAX) refused = "Menu.GSProfile.Error.HomePageLong", at = m_pHomepage;
  if (refused != nullptr) {
    wipe();
    ShowError(at, refused);
    return 0;
  }
  // Nick and e-mail are cut to their limits without an error, as their boxes are disabled and the
  // user could not shorten them.
  m_Record.m_strNick = ProfileFirstLine(m_pNick).substr(0, NGameNet::kPlayerInfoNickMax);
  m_Record.m_strEmail = ProfileFirstLine(m_pEmail).substr(0, NGameNet::kPlayerInfoEmailMax);
  // Wiped even when no new password was typed, so that one left from an earlier save is not sent
  // again.
  ProfileWipe(m_Record.m_strNewPassword);
  if (!password.empty()) {
    m_Record.m_strNewPassword = password;
    EmptyPasswords();
  }
  m_Record.m_strFirstName = first;
  m_Record.m_strLastName = last;
  m_Record.m_strHomepage = homepage;
  // The unknown row ("??") names no country: none is sent.
  const CGuiItem* selected = m_pCountry != nullptr ? m_pCountry->GetSelectedItem() : nullptr;
  m_Record.m_strCountry.clear();
  // The row number is checked against both ends before it indexes the table; row 0 and a missing
  // selection leave the country empty.
  if (selected != nullptr && selected->GetUserData() > 0 && selected->GetUserData() < XXX_COUNTRY_COUNT)
    m_Record.m_strCountry = std::string(XxxGetCountryTable()[selected->GetUserData()].code2).substr(0, 2);
  int mask = 0;
  if (m_pHomepagePublic != nullptr && m_pHomepagePublic->IsChecked()) mask |= NGameNet::kPublicHomepage;
  if (m_pCountryPublic != nullptr && m_pCountryPublic->IsChecked()) mask |= NGameNet::kPublicCountry;
  if (m_pEmailPublic != nullptr && m_pEmailPublic->IsChecked()) mask |= NGameNet::kPublicEmail;
  m_Record.m_iPublicMask = mask;
  // A record that has not arrived is not saved; the code below then only empties the boxes and
  // asks for it again.
  if (m_Record.m_dwProfile != 0 && m_Record.m_iPresenceState == NGameNet::kPlayerInfoArrived) {
    // A null result means that the save is under way and OnSaved will finish it. A key means an
    // immediate refusal: it is shown, and the boxes are then loaded afresh.
    const char* key = m_Record.SaveProfile(old.c_str());
    wipe();
    // The answer's handler shows what the service refused and asks again.
    if (key == nullptr) return 0;
    ShowError(key == NGameNet::kProfileErrPassword ? m_pConfirm : nullptr, key);
  }
  wipe();
  ProfileWipe(m_Record.m_strNewPassword);
  ClearFields();
  if (m_Record.m_dwProfile != 0) m_Record.Request(m_Record.m_dwProfile);
  return 0;
}

// A null key stands for success. The boxes are reloaded after a refusal as well, so they do not
// keep values that the service did not take.
INT CNetProfileMenu::OnSaved(const char* key) {
  if (!m_bOpen) return 0;
  if (key != nullptr) {
    // Compared as pointers, not as texts: the password case is recognised only if the caller
    // passes this very constant.
    if (key == NGameNet::kProfileErrPassword) EmptyPasswords();
    ShowError(key == NGameNet::kProfileErrPassword ? m_pConfirm : nullptr, key);
  }
  // The other boxes show what the service keeps now.
  ClearFields();
  if (m_Record.m_dwProfile != 0) m_Record.Request(m_Record.m_dwProfile);
  return 0;
}

INT CNetProfileMenu::OnFriend(CGuiButton*) {
  if (!m_bOther) return 0;
  NGameNet::CFriendList* friends = NGameNet::GetFriendList();
  // Removing needs just the profile number. Adding waits for the arrived record, because the nick
  // is remembered before the request goes out.
  if (m_bFriend) {
    if (friends != nullptr) friends->RemoveFriend(m_Record.m_dwProfile);
  } else if (m_Record.m_dwProfile != 0 && m_Record.m_iPresenceState == NGameNet::kPlayerInfoArrived) {
    NGameNet::RememberPlayerName(m_Record.m_dwProfile, m_Record.m_strNick.c_str());
    if (friends != nullptr) friends->SendFriendRequest(m_Record.m_dwProfile, NETPROFILE_FRIEND_TEXT, true);
  }
  m_bFriend = !m_bFriend;
  UpdateControls();
  return 0;
}

// Takes a key of the text table and keeps that key, not the translated text, in m_strLastError.
// The control gets the focus now and again in OnBoxClosed, after the box has had it; with null the
// focus is not moved either time.
void CNetProfileMenu::ShowError(CGuiObject* control, const char* key) {
  m_strLastError = key;
  const std::string text = ProfileText(key);
  if (control != nullptr) GuiSetFocus(control);
  m_pErrorFocus = control;
  ui::ShowMenuShade();
  // If the text table has no caption, the plain word is used, so the box does not appear without
  // one.
  m_MessageBox.Show(text.c_str(), ProfileText("Error").empty() ? "Error" : ProfileText("Error").c_str(), MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
}

INT CNetProfileMenu::OnBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  // The screen may have been closed in the meantime, so the focus returns only while it is open.
  if (m_pErrorFocus != nullptr && m_bOpen) GuiSetFocus(m_pErrorFocus);
  return 0;
}

INT CNetProfileMenu::OnBack(CGuiButton*) {
  // Closing comes before showing the return window, so the two are not up together. The member is
  // then cleared, and a second call, such as a disconnect after Back, shows nothing.
  CGuiObject* back = m_pReturnWindow;
  CloseScreen();
  m_pReturnWindow = nullptr;
  if (back != nullptr) back->SetVisible(true);
  return 0;
}

// A lost connection leaves the screen just as Back does; OnBack does not use its button, so null
// will do.
INT CNetProfileMenu::OnDisconnected(DWORD, const char*) { return OnBack(nullptr); }

INT CNetProfileMenu::OnLeavingLobby() { return OnBack(nullptr); }

INT CNetProfileMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // Only keys the base did not take get here. If Save is pressed this way for another player's
  // profile, OnSave returns without doing anything.
  return MenuPressKeyButton(event, down, m_pSave, m_pBack) ? 1 : 0;
}
