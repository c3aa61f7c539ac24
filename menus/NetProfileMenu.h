// The online profile screen: the profile of a player of the internet lobby
// (nickname, e-mail, first and last name, home page, country). For the
// logged-in player's own profile an editor of the names, home page,
// country, which fields are public and the password (checked by the lobby
// service); for another player a read-only view with a button to add or
// remove him as a friend. It is shown as the internet main menu's current
// panel. Layouts: "Gui\inet\NetProfileWnd.xml" (own) and
// "Gui\inet\NetProfile1280.xml" (another player's).
#pragma once

#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "net/lobby/NetPlayerInfo.h"

class CGuiCheckBox;
class CGuiLabel;
class CGuiTextBox;

inline constexpr char NETPROFILE_OWN_LAYOUT[] = "Gui\\inet\\NetProfileWnd.xml";
inline constexpr char NETPROFILE_OTHER_LAYOUT[] = "Gui\\inet\\NetProfile1280.xml";
// The text a friendship request of this screen carries.
inline constexpr char NETPROFILE_FRIEND_TEXT[] = "I Want You!";
// The longest password, names and home page the screen saves.
inline constexpr size_t NETPROFILE_PASSWORD_MAX = 30;
inline constexpr size_t NETPROFILE_NAME_MAX = 30;
inline constexpr size_t NETPROFILE_HOMEPAGE_MAX = 75;

class CNetProfileMenu : public CMenuScreen {
 public:
  CNetProfileMenu();
  ~CNetProfileMenu() override;
  // A hit only where a visible child lies.
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  // Enter clicks "Save" (when shown and enabled), Escape "Back".
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Hiding closes the screen; showing is Open's work.
  void SetVisible(bool visible) override;
  // Shows the profile of the player (0: the logged-in player), coming from
  // the return window (may be null), which the back handler shows again.
  void Open(DWORD profile, CGuiObject* returnWindow);
  bool IsOpen() const { return m_bOpen; }
  bool IsOther() const { return m_bOther; }
  bool IsFriend() const { return m_bFriend; }
  NGameNet::CNetPlayerInfo& GetRecord() { return m_Record; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  // The text key of the last error shown (empty: none yet).
  const std::string& GetLastError() const { return m_strLastError; }
  // The control of that name of the loaded layout (null: none).
  CGuiObject* Control(const char* name) const;

  INT OnInfo();
  INT OnCountry(CGuiComboBox* combo, const char* text);
  INT OnRefresh(CGuiButton* button);
  INT OnSave(CGuiButton* button);
  INT OnFriend(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnDisconnected(DWORD code, const char* text);
  INT OnLeavingLobby();
  INT OnSaved(const char* key);
  INT OnBoxClosed(CMenuMessageBox* box, INT result);

 private:
  void Load(bool other);
  void ClearFields();
  void UpdateControls();
  void ShowCountry(CGuiComboBox* combo, const CGuiItem* item);
  void ShowError(CGuiObject* control, const char* key);
  void EmptyPasswords();
  void CloseScreen();
  bool m_bOpen = false;
  bool m_bOther = false;
  bool m_bFriend = false;
  CGuiObject* m_pReturnWindow = nullptr;
  NGameNet::CNetPlayerInfo m_Record;
  CMenuMessageBox m_MessageBox;
  CGuiObject* m_pErrorFocus = nullptr;
  std::string m_strLastError;
  CGuiButton* m_pRefresh = nullptr;
  CGuiButton* m_pSave = nullptr;
  CGuiButton* m_pBack = nullptr;
  CGuiButton* m_pFriend = nullptr;
  CGuiButton* m_pClanInvite = nullptr;
  CGuiLabel* m_pNickLbl = nullptr;
  CGuiLabel* m_pEmailLbl = nullptr;
  CGuiLabel* m_pOldPasswdLbl = nullptr;
  CGuiLabel* m_pPasswdLbl = nullptr;
  CGuiLabel* m_pConfirmLbl = nullptr;
  CGuiLabel* m_pTitle = nullptr;
  CGuiLabel* m_pPublishEmailLbl = nullptr;
  CGuiLabel* m_pPublishHomepageLbl = nullptr;
  CGuiLabel* m_pPublishCountryLbl = nullptr;
  CGuiTextBox* m_pNick = nullptr;
  CGuiTextBox* m_pEmail = nullptr;
  CGuiTextBox* m_pOldPassword = nullptr;
  CGuiTextBox* m_pPassword = nullptr;
  CGuiTextBox* m_pConfirm = nullptr;
  CGuiTextBox* m_pFirstName = nullptr;
  CGuiTextBox* m_pLastName = nullptr;
  CGuiTextBox* m_pHomepage = nullptr;
  CGuiCheckBox* m_pEmailPublic = nullptr;
  CGuiCheckBox* m_pHomepagePublic = nullptr;
  CGuiCheckBox* m_pCountryPublic = nullptr;
  CGuiComboBox* m_pCountry = nullptr;
  CEventSink<INT> m_InfoSink{this, &CNetProfileMenu::OnInfo};
  CEventSink<INT, const char*> m_SavedSink{this, &CNetProfileMenu::OnSaved};
  CGuiComboEventSink m_CountrySink{this, &CNetProfileMenu::OnCountry};
  CGuiButtonEventSink m_BackSink{this, &CNetProfileMenu::OnBack};
  CGuiButtonEventSink m_RefreshSink{this, &CNetProfileMenu::OnRefresh};
  CGuiButtonEventSink m_SaveSink{this, &CNetProfileMenu::OnSave};
  CGuiButtonEventSink m_FriendSink{this, &CNetProfileMenu::OnFriend};
  CEventSink<INT, DWORD, const char*> m_DisconnectSink{this, &CNetProfileMenu::OnDisconnected};
  CEventSink<INT> m_LeavingSink{this, &CNetProfileMenu::OnLeavingLobby};
  CMenuMessageBoxEventSink m_BoxSink{this, &CNetProfileMenu::OnBoxClosed};
};

// The one profile screen (made by BuildMenus, named "NetProfile").
extern CMenuScreen* g_pNetProfileMenu;
void RegisterNetProfileMenu();
// Opens the profile screen (when there is one) on the player.
void OpenNetProfile(DWORD profile, CGuiObject* returnWindow);
