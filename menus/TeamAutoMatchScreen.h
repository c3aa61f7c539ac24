// The internet screen of a team's automatic match: the player forms a team
// of two to four in a private team room, invites players of his lobby room
// and his online friends, chooses his race and (as the leader) the maps the
// team accepts, chats with the team and starts the team's search. The team
// itself is the automatch's (CAutoMatch); this screen shows its state and
// hands it the player's choices. Shown as a panel of the internet main
// menu while logged in, else on the desktop by itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiItemView.h"
#include "menus/AutoMatchScreenParts.h"
#include "menus/InternetMainChatPanel.h"
#include "net/lobby/AutoMatch.h"

class CSelectorDlg;
struct SAutoMatchInvitation;

inline constexpr char TEAMAUTOPLAY_LAYOUT[] = "Gui\\inet\\TeamAutoPlay.xml";
inline constexpr char AUTOPLAYER_LAYOUT[] = "Gui\\inet\\AutoPlayer.xml";
// The colour of a member's name in the team chat.
inline constexpr DWORD TEAMAUTOPLAY_NAME_COLOUR = 0xFFE6C054u;
// The text key of an invitation's notice ("%s" the leader).
inline constexpr char TEAMAUTOPLAY_INVITATION_KEY[] = "Menu.Inet.TeamInvitation";
inline constexpr int TEAMAUTOPLAY_ROWS = 4;

// One member of the team: his name, his race and (for the leader) a button
// that removes him.
class CAutoPlayerRow : public CGuiWindow {
 public:
  CAutoPlayerRow();
  CGuiLabel* NameLabel() const { return m_pName; }
  CGuiComboBox* RaceBox() const { return m_pRace; }
  CGuiButton* KickButton() const { return m_pKick; }
  // The race chosen (-1 random).
  int Race() const;
  void SelectRace(int race);
  // The member's whole nick (the label may show it shortened).
  const std::string& Nick() const { return m_strNick; }
  void SetMember(const std::string& nick, DWORD profile, int race);
  DWORD Profile() const { return m_dwProfile; }

 private:
  CGuiLabel* m_pName = nullptr;
  CGuiComboBox* m_pRace = nullptr;
  CGuiButton* m_pKick = nullptr;
  std::string m_strNick;
  DWORD m_dwProfile = 0;
};

class CTeamAutoMatchScreen : public CAutoMatchScreen {
 public:
  CTeamAutoMatchScreen();
  ~CTeamAutoMatchScreen() override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  void UpdateButtons();
  void RefillModes();
  void ResetMembers();
  void AddMember(const std::string& nick, DWORD profile, int race);
  void RemoveMember(int index);
  void FillInviteList();
  void SetMapsFromMask(DWORD mask);

  // The automatch's team events.
  INT OnTeamPlayerJoined(const char* nick, DWORD profile);
  INT OnTeamPlayerLeft(const char* nick, DWORD profile);
  INT OnTeamReset(DWORD code);
  INT OnShowTeamScreen();
  INT OnInvitation(const SAutoMatchInvitation* invitation);
  // The answer of an invitation's notice: Yes accepts the team's
  // invitation (the screen shows when the service has answered).
  static void AnswerInvitation(std::uint64_t team, INT answer);

  INT OnMenuFrame();
  INT OnChange();
  INT OnBack(CGuiButton* button);
  INT OnStart(CGuiButton* button);
  INT OnLeave(CGuiButton* button);
  INT OnKick(CGuiButton* button);
  INT OnInvite(CGuiButton* button);
  INT OnCancelInvite(CGuiButton* button);
  INT OnRefreshList(CGuiButton* button);
  INT OnModeChanged(CGuiComboBox* combo, const char* text);
  INT OnRaceChanged(CGuiComboBox* combo, const char* text);
  INT OnSelectorChoice(const char* name, DWORD data);
  INT OnDisableScreen();
  INT OnEnableScreen();
  INT OnGameStart();
  INT OnLeaderMaps(DWORD mask);
  INT OnMemberRace(const char* nick, int race);
  INT OnTeamChat(const char* nick, const char* text);
  INT OnChatSent(const char* text, INT length);
  INT OnDisconnected(DWORD code, const char* text);
  INT OnLoggedIn(bool relogon);
  INT OnLeavingLobby();

  // For tests and the frame.
  int MemberCount() const { return m_nMembers; }
  CAutoPlayerRow& Row(int index) { return *m_apRows[static_cast<size_t>(index)]; }
  CGuiButton* LeaveButton() const { return m_pLeave; }
  CGuiButton* InviteButton() const { return m_pInvite; }
  CGuiButton* CancelInviteButton() const { return m_pCancelInvite; }
  CGuiButton* RefreshButton(int n) const { return m_apRefresh[static_cast<size_t>(n)]; }
  CGuiItemView* InviteList() const { return m_pItems; }
  CGuiItem& InviteRoot() { return *m_pInviteRoot; }
  CSelectorDlg* Selector() const { return m_pSelector; }
  CInternetMainChatPanel* ChatPanel() const { return m_pChatPanel; }
  DWORD CheckedMask() const;
  static DWORD SentMask();
  static void ForgetRemembered();

 private:
  void Build();
  void PreviewMap(const std::string& name);
  int SelectedMode() const;
  void StoreVariables();
  void Connect();
  void Disconnect();
  // Shows the invitation list disabled and empty (Invite and Cancel
  // disabled); empties it.
  void CloseInviteList();
  void EmptyInviteList();
  void PlaceRow(int index);
  void AskTeamPoints();
  void ReturnToGameList();
  std::array<CAutoPlayerRow*, TEAMAUTOPLAY_ROWS> m_apRows{};
  int m_nMembers = 0;
  std::array<CGuiButton*, 3> m_apRefresh{};
  CGuiButton* m_pInvite = nullptr;
  CGuiButton* m_pCancelInvite = nullptr;
  CGuiButton* m_pLeave = nullptr;
  CSelectorDlg* m_pSelector = nullptr;
  CGuiItemView* m_pItems = nullptr;
  CGuiItem* m_pInviteRoot = nullptr;
  CInetPanel* m_pSelectorPanel = nullptr;
  CInetPanel* m_pPlayerPanel = nullptr;
  INT m_nChatTab = 0;
  CInternetMainChatPanel* m_pChatPanel = nullptr;
  // The team the notice of the last invitation asks about.
  CEventSink<INT> m_FrameSink{this, &CTeamAutoMatchScreen::OnMenuFrame};
  CEventSink<INT> m_ChangeSink{this, &CTeamAutoMatchScreen::OnChange};
  CGuiButtonEventSink m_BackSink{this, &CTeamAutoMatchScreen::OnBack};
  CGuiButtonEventSink m_StartSink{this, &CTeamAutoMatchScreen::OnStart};
  CGuiButtonEventSink m_LeaveSink{this, &CTeamAutoMatchScreen::OnLeave};
  CGuiButtonEventSink m_InviteSink{this, &CTeamAutoMatchScreen::OnInvite};
  CGuiButtonEventSink m_CancelInviteSink{this, &CTeamAutoMatchScreen::OnCancelInvite};
  std::array<CGuiButtonEventSink, 3> m_RefreshSinks{{{this, &CTeamAutoMatchScreen::OnRefreshList},
                                                     {this, &CTeamAutoMatchScreen::OnRefreshList},
                                                     {this, &CTeamAutoMatchScreen::OnRefreshList}}};
  std::array<CGuiButtonEventSink, TEAMAUTOPLAY_ROWS> m_KickSinks{{{this, &CTeamAutoMatchScreen::OnKick},
                                                                  {this, &CTeamAutoMatchScreen::OnKick},
                                                                  {this, &CTeamAutoMatchScreen::OnKick},
                                                                  {this, &CTeamAutoMatchScreen::OnKick}}};
  CGuiComboEventSink m_ModeSink{this, &CTeamAutoMatchScreen::OnModeChanged};
  CGuiComboEventSink m_RaceSink{this, &CTeamAutoMatchScreen::OnRaceChanged};
  CEventSink<INT, const char*, DWORD> m_SelectorSink{this, &CTeamAutoMatchScreen::OnSelectorChoice};
  CEventSink<INT> m_DisableSink{this, &CTeamAutoMatchScreen::OnDisableScreen};
  CEventSink<INT> m_EnableSink{this, &CTeamAutoMatchScreen::OnEnableScreen};
  // A request to the service under way disables the screen until its end.
  CEventSink<INT> m_BusySink{this, &CTeamAutoMatchScreen::OnDisableScreen};
  CEventSink<INT> m_IdleSink{this, &CTeamAutoMatchScreen::OnEnableScreen};
  CEventSink<INT> m_GameStartSink{this, &CTeamAutoMatchScreen::OnGameStart};
  CEventSink<INT> m_ReadySink{this, &CTeamAutoMatchScreen::OnGameStart};
  CEventSink<INT, DWORD> m_LeaderMapsSink{this, &CTeamAutoMatchScreen::OnLeaderMaps};
  CEventSink<INT, const char*, int> m_MemberRaceSink{this, &CTeamAutoMatchScreen::OnMemberRace};
  CEventSink<INT, const char*, const char*> m_TeamChatSink{this, &CTeamAutoMatchScreen::OnTeamChat};
  CEventSink<INT, const char*, DWORD> m_JoinedSink{this, &CTeamAutoMatchScreen::OnTeamPlayerJoined};
  CEventSink<INT, const char*, DWORD> m_LeftSink{this, &CTeamAutoMatchScreen::OnTeamPlayerLeft};
  CEventSink<INT, DWORD> m_LostSink{this, &CTeamAutoMatchScreen::OnTeamReset};
  CChatPanelSentSink m_ChatSentSink{this, &CTeamAutoMatchScreen::OnChatSent};
  CEventSink<INT, DWORD, const char*> m_DisconnectedSink{this, &CTeamAutoMatchScreen::OnDisconnected};
  CEventSink<INT, bool> m_LoggedInSink{this, &CTeamAutoMatchScreen::OnLoggedIn};
  CEventSink<INT> m_LeavingSink{this, &CTeamAutoMatchScreen::OnLeavingLobby};
  // Bound for the program's life (the screen shows itself for them).
  CEventSink<INT> m_ShowSink{this, &CTeamAutoMatchScreen::OnShowTeamScreen};
  // The program's automatch team room, for the screen's life.
  std::unique_ptr<IAutoMatchTeamRoom> m_pTeamRoom;
  CEventSink<INT, const SAutoMatchInvitation*> m_InvitationSink{this, &CTeamAutoMatchScreen::OnInvitation};
};

extern CMenuScreen* g_pTeamAutoMatchScreen;
void RegisterTeamAutoMatchScreen();
