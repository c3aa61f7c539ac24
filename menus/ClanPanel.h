// The clan screen of the internet main menu: a logged-in player's clan as
// the statistics web service's clan page answers it (its name, tag,
// description, message of the day, members with their ranks), and what he
// may do by his rank: create a clan, edit its texts, invite players from
// his lobby room and friends list, promote, demote, kick, hand over the
// leadership, accept or decline invitations, leave it. The screen keeps no
// clan data of its own: every showing and every action is a request to the
// page, whose reply lines rebuild the screen (net/lobby/ClanQueries.h).
// Its controls are made in code and dressed by "Gui\inet\Clan.xml".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "net/lobby/ClanQueries.h"

namespace NGameNet {
class CWebQuery;
}
class CInetPanel;

inline constexpr char CLANPANEL_NAME[] = "ClanPanel";
inline constexpr char CLANPANEL_LAYOUT[] = "Gui\\inet\\Clan.xml";
// The answer of the leave question that leaves (the other is 4).
inline constexpr INT CLANPANEL_LEAVE_YES = 3;
inline constexpr INT CLANPANEL_LEAVE_NO = 4;

// What the screen asks of the rest of the program (unset: the web query,
// the front end's message box, the refresh of the local player's record,
// the pre-menu screen).
struct SClanPanelCalls {
  // Posts the body to the clan page: 0 or the failure's result code.
  std::function<DWORD(const std::string& body)> post;
  // Shows a message (text, caption) with one button.
  std::function<void(const std::string& text, const std::string& caption)> showMessage;
  // Asks the leave question (the text); the answer comes to OnLeaveAnswer.
  std::function<void(const std::string& text)> askLeave;
  // Asks the player-information service to refresh the local player's record.
  std::function<void()> refreshOwnRecord;
  std::function<void()> showPreMenu;
};
void SetClanPanelCalls(SClanPanelCalls calls);

// The first check of the clan's texts that fails, in the screen's order
// (create checks name, tag, description and message; set data only the
// two texts): its text key and the numbers for its placeholders.
struct SClanTextCheck {
  const char* pKey = nullptr;
  int aNumbers[2] = {0, 0};
  int iNumbers = 0;
};
// False with the failure; lengths are counted in bytes, line breaks as CR LF.
bool CheckClanTexts(bool create, const std::string& name, const std::string& tag, const std::string& description,
                    const std::string& message, SClanTextCheck& failure);
// The member item's text: the name, a blank and the rank's text in
// parentheses.
std::string ClanMemberItemText(const std::string& name, int rank);
// The rank's shown text: the localised text of its key, the key as default.
std::string ClanRankText(int rank);

class CClanPanel : public CMenuScreen {
 public:
  CClanPanel();
  ~CClanPanel() override;

  // A hit only where a visible child lies.
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  // Escape closes the invite group in invite mode, else presses Back; Enter
  // on the candidate list presses the invite button (presses, not repeats).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Showing asks the page for the player's clan and binds the actions;
  // hiding drops every binding and the web query (a late answer is lost).
  void SetVisible(bool visible) override;

  // Forgets the shown clan: no rank, no clan id, no invitations, the boxes
  // and lists emptied.
  void Reset();
  // Shows, hides, enables and disables the controls by the rank, the
  // invitations and the invite mode; moves a lost focus back to the screen.
  void Update();
  // The invite candidates: the players of the lobby room and the friends
  // with known names, none twice and no listed member.
  void FillInviteCandidates();
  // One reply line of the clan page.
  void HandleReplyLine(const char* line);
  INT OnReplyLine(DWORD query, const char* line);
  INT OnLeaveAnswer(CMenuMessageBox* box, INT result);

  // The controls (each made in code, so never null once built).
  CGuiObject* Control(const char* name) const;
  CGuiTextBox* GetNameBox() const { return m_pNameBox; }
  CGuiTextBox* GetTagBox() const { return m_pTagBox; }
  CGuiTextBox* GetDescriptionBox() const { return m_pDescriptionBox; }
  CGuiTextBox* GetMessageBox() const { return m_pMessageBox; }
  CGuiItemView* GetMembers() const { return m_pMembers; }
  CGuiItemView* GetInvitations() const { return m_pInvitations; }
  CGuiItemView* GetCandidates() const { return m_pCandidates; }
  CGuiButton* GetButton(const char* name) const;
  int GetRank() const { return m_iRank; }
  DWORD GetClanId() const { return m_dwClanId; }
  int GetHighestInvitation() const { return m_iHighestInvitation; }
  bool IsInviteMode() const { return m_bInviteMode; }
  const std::string& GetInvitationText(int slot) const { return m_aInvitations[slot].strText; }
  DWORD GetInvitationClan(int slot) const { return m_aInvitations[slot].dwClan; }

  INT OnCreate(CGuiButton* button);
  INT OnSetData(CGuiButton* button);
  INT OnInvite(CGuiButton* button);
  INT OnCancelInvite(CGuiButton* button);
  INT OnInviteMember(CGuiButton* button);
  INT OnKick(CGuiButton* button);
  INT OnPromote(CGuiButton* button);
  INT OnDemote(CGuiButton* button);
  INT OnMakeLeader(CGuiButton* button);
  INT OnAccept(CGuiButton* button);
  INT OnDecline(CGuiButton* button);
  INT OnLeave(CGuiButton* button);
  INT OnDestroy(CGuiButton* button);
  INT OnRefresh(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnTextChanged(CGuiTextBox* box, const char* text);
  INT OnLobbyDisconnected(DWORD code, const char* text);
  INT OnLeavingLobby();

 private:
  struct SInvitation {
    std::string strText;
    DWORD dwClan = 0;
  };
  void Build();
  void Send(const NGameNet::SClanRequest& request);
  void SendQuery();
  // Shows the validation failure; true when the texts pass.
  bool CheckTexts(bool create, NGameNet::SClanRequest& request);
  // A member command for the selected member.
  void SendForMember(int command);
  void SendForInvitation(int command);
  void ShowError(const std::string& key);
  void LeaveScreen();
  void Bind(bool on);

  CInetPanel* m_pButtonPanel = nullptr;
  CGuiWindow* m_pClanWindow = nullptr;
  CInetPanel* m_pMemberPanel = nullptr;
  CInetPanel* m_pInvitedPanel = nullptr;
  CInetPanel* m_pInvitePanel = nullptr;
  CGuiLabel* m_pRankLabel = nullptr;
  CGuiLabel* m_pPlayerName = nullptr;
  CGuiLabel* m_pRank = nullptr;
  CGuiTextBox* m_pNameBox = nullptr;
  CGuiTextBox* m_pTagBox = nullptr;
  CGuiTextBox* m_pDescriptionBox = nullptr;
  CGuiTextBox* m_pMessageBox = nullptr;
  CGuiLabel* m_pMembersLabel = nullptr;
  CGuiItemView* m_pMembers = nullptr;
  CGuiButton* m_pKick = nullptr;
  CGuiButton* m_pMinus = nullptr;
  CGuiButton* m_pPlus = nullptr;
  CGuiButton* m_pLeader = nullptr;
  CGuiLabel* m_pInvitationLabel = nullptr;
  CGuiItemView* m_pInvitations = nullptr;
  CGuiButton* m_pAccept = nullptr;
  CGuiButton* m_pDecline = nullptr;
  CGuiItemView* m_pCandidates = nullptr;
  CGuiButton* m_pInviteMember = nullptr;
  CGuiButton* m_pCancelInvite = nullptr;
  CGuiButton* m_pCreate = nullptr;
  CGuiButton* m_pLeave = nullptr;
  CGuiButton* m_pInvite = nullptr;
  CGuiButton* m_pDestroy = nullptr;
  CGuiButton* m_pSetData = nullptr;
  CGuiButton* m_pBack = nullptr;
  CGuiButton* m_pRefresh = nullptr;

  CGuiItem m_MemberRoot;
  CGuiItem m_InvitationRoot;
  CGuiItem m_CandidateRoot;
  SInvitation m_aInvitations[NGameNet::kClanInvitationSlots];
  int m_iHighestInvitation = -1;
  bool m_bInviteMode = false;
  std::unique_ptr<NGameNet::CWebQuery> m_pQuery;
  int m_iRank = -1;
  DWORD m_dwClanId = 0;

  CEventSink<INT, DWORD, const char*> m_ReplySink{this, &CClanPanel::OnReplyLine};
  CGuiButtonEventSink m_CreateSink{this, &CClanPanel::OnCreate};
  CGuiButtonEventSink m_SetDataSink{this, &CClanPanel::OnSetData};
  CGuiButtonEventSink m_InviteSink{this, &CClanPanel::OnInvite};
  CGuiButtonEventSink m_CancelInviteSink{this, &CClanPanel::OnCancelInvite};
  CGuiButtonEventSink m_InviteMemberSink{this, &CClanPanel::OnInviteMember};
  CGuiButtonEventSink m_KickSink{this, &CClanPanel::OnKick};
  CGuiButtonEventSink m_PlusSink{this, &CClanPanel::OnPromote};
  CGuiButtonEventSink m_MinusSink{this, &CClanPanel::OnDemote};
  CGuiButtonEventSink m_LeaderSink{this, &CClanPanel::OnMakeLeader};
  CGuiButtonEventSink m_AcceptSink{this, &CClanPanel::OnAccept};
  CGuiButtonEventSink m_DeclineSink{this, &CClanPanel::OnDecline};
  CGuiButtonEventSink m_LeaveSink{this, &CClanPanel::OnLeave};
  CGuiButtonEventSink m_DestroySink{this, &CClanPanel::OnDestroy};
  CGuiButtonEventSink m_RefreshSink{this, &CClanPanel::OnRefresh};
  CGuiButtonEventSink m_BackSink{this, &CClanPanel::OnBack};
  CGuiTextBoxEventSink m_DescriptionSink{this, &CClanPanel::OnTextChanged};
  CGuiTextBoxEventSink m_MessageSink{this, &CClanPanel::OnTextChanged};
  CEventSink<INT, DWORD, const char*> m_DisconnectSink{this, &CClanPanel::OnLobbyDisconnected};
  CEventSink<INT> m_LeavingSink{this, &CClanPanel::OnLeavingLobby};
  CMenuMessageBoxEventSink m_LeaveAnswerSink{this, &CClanPanel::OnLeaveAnswer};
};

// The one clan screen (made by BuildMenus).
extern CMenuScreen* g_pClanPanel;
void RegisterClanPanel();
