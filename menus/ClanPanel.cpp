/*
 * Shows the player's clan and lets the player create, edit, join, leave or manage one by
 * exchanging requests and text lines with a web page. A button handler builds a request, Send
 * posts it, and the answer comes back line by line through HandleReplyLine, which stores each
 * value and has Update work out the controls again. The rank decides almost everything Update
 * shows, with the invitation slots and the invite mode beside it. Most handlers post first and
 * call Reset afterwards, so the next reply lines fill an empty panel. The query object and the
 * event connections exist only while the panel is shown.
 */
#include "menus/ClanPanel.h"

#include <set>
#include <utility>

#include "core/containers/XxxTextTemplate.h"
#include "core/errors/ErrorMessages.h"
#include "core/system/XxxSystem.h"
#include "gui/GuiInteraction.h"
#include "menus/InetPanel.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuText.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/Lobby.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyRoom.h"
#include "net/lobby/NetPlayerInfo.h"
#include "net/lobby/PlayerNames.h"
#include "net/lobby/WebQuery.h"
#include "platform/win32/Win32Keyboard.h"

CMenuScreen* g_pClanPanel = nullptr;

namespace {

// Replacements for what the panel asks of the rest of the program. A member left unset means the
// panel takes its normal route, so each use tests its member first.
SClanPanelCalls g_ClanPanelCalls;

CMenuScreen* MakeClanPanel() { return new CClanPanel(); }

// Null when the main menu has not been made or is of another type. SetVisible then treats the
// panel as a screen of its own instead of a panel inside that menu.
CInternetMainMenu* ClanMainMenu() { return dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu); }

std::string ClanText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

// A remote text without the bytes below 0x20 (and 0x7F), so that no colour
// escape or line break of a name reaches an item.
std::string ClanPlain(const std::string& text) {
  std::string out;
  // The cast matters where char is signed: the byte 0xE9 would be -23 there, count as below 0x20
  // and be dropped, so accented letters would vanish from names.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
  return out;
}

// The box's lines joined by CR LF.
std::string ClanBoxText(const CGuiTextBox* box) {
  std::string text;
  if (box == nullptr) return text;
  for (DWORD i = 0; i < box->GetLineCount(); ++i) {
    // The break goes before each line but the first, so the lines "a" and "b" give "a\r\nb" with
    // nothing trailing. An empty box gives an empty string, which CheckClanTexts can then report
    // as a missing text.
    if (i > 0) text += "\r\n";
    text += box->LineText(i);
  }
  return text;
}

// Fills the box with the text, a CR LF (or a lone line feed) a line break.
void ClanSetBoxText(CGuiTextBox* box, const std::string& text) {
  if (box == nullptr) return;
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a pair is dropped because its LF makes the break; a CR on its own becomes an LF.
    // "a\r\nb\rc" turns into "a\nb\nc", three lines for AddLine to split, with no blank line
    // between them.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines.push_back(text[i] == '\r' ? '\n' : text[i]);
  }
  box->Clear();
  box->AddLine(lines.c_str(), '\n');
}

// Deletes the items below a root but not the root, which is a member of the panel. The view lets
// go of the root first so that it holds no pointer to an item being deleted, and gets the emptied
// root back at the end.
void ClanEmptyRoot(CGuiItemView* view, CGuiItem& root) {
  if (view != nullptr) view->SetRootItem(nullptr);
  while (root.GetSubItemCount() > 0) {
    CGuiItem* item = root.GetSubItem(0);
    // The item is unlinked on both sides before it is deleted: the root's list no longer holds it,
    // and it no longer points to the root. Taking the first entry each time also shortens the
    // list, which ends the loop.
    root.m_SubItems.erase(root.m_SubItems.begin());
    item->m_pParent = nullptr;
    delete item;
  }
  if (view != nullptr) view->SetRootItem(&root);
}

// True only if the object and all its ancestors are visible: a visible button in a hidden group
// counts as not shown.
bool ClanShown(const CGuiObject* object) {
  for (const CGuiObject* o = object; o != nullptr; o = o->GetParent())
    if (!o->IsVisible()) return false;
  return true;
}

// Does nothing when the state already fits. Update runs after every reply line, so unchanged
// controls are not set again each time. A null object is ignored.
void ClanShow(CGuiObject* object, bool shown) {
  if (object != nullptr && object->IsVisible() != shown) object->SetVisible(shown);
}

// IsDisabled() == enabled means that the present state is the opposite of the wanted one, so
// SetDisabled is called only for a real change.
void ClanEnable(CGuiObject* object, bool enabled) {
  if (object != nullptr && object->IsDisabled() == enabled) object->SetDisabled(!enabled);
}

void ClanShowPreMenu() {
  if (g_ClanPanelCalls.showPreMenu) {
    g_ClanPanelCalls.showPreMenu();
  } else if (CMenuScreen* pre = FindMenuScreen("InetPreMainMenu")) {
    pre->SetVisible(true);
  }
}

// The local player's record follows what the clan screen learns: its clan
// rank decides whether the room and friend popups offer a clan invitation.
void ClanRefreshOwnRecord() {
  if (g_ClanPanelCalls.refreshOwnRecord)
    g_ClanPanelCalls.refreshOwnRecord();
  else
    NGameNet::RefreshLocalPlayerInfo();
}

// Hands back the pointer with its own type, so that Build can add a control and store it in one
// expression. The parent has to exist already, which is why the groups are made before their
// contents.
template <class T>
T* ClanMake(CGuiObject* parent, T* object) {
  parent->AddChild(object);
  return object;
}

}  // namespace

void RegisterClanPanel() { RegisterMenuScreen(&g_pClanPanel, &MakeClanPanel); }
// Replaces the whole set: a member left unset in the new one goes back to the normal route, and a
// default-made set restores them all.
void SetClanPanelCalls(SClanPanelCalls calls) { g_ClanPanelCalls = std::move(calls); }

// The first rule broken ends the check and is the only one reported. The failure is cleared at the
// start, so nothing of an earlier check remains in it. Without create, the name and tag are not
// looked at; the description and message are checked in both cases.
bool CheckClanTexts(bool create, const std::string& name, const std::string& tag, const std::string& description,
                    const std::string& message, SClanTextCheck& failure) {
  failure = SClanTextCheck{};
  // Records the failure and returns false, so that a check can end with a single return. The count
  // says how many of the two numbers CheckTexts puts into the message.
  auto fail = [&failure](const char* key, int count, int a, int b) {
    failure.pKey = key;
    failure.iNumbers = count;
    failure.aNumbers[0] = a;
    failure.aNumbers[1] = b;
    return false;
  };
  const int nameMin = static_cast<int>(NGameNet::kClanNameMin);
  const int nameMax = static_cast<int>(NGameNet::kClanNameMax);
  const int tagMin = static_cast<int>(NGameNet::kClanTagMin);
  const int tagMax = static_cast<int>(NGameNet::kClanTagMax);
  const int textMax = static_cast<int>(NGameNet::kClanTextMax);
  if (create) {
    if (name.empty()) return fail("Menu.Clan.Error.Nameneeded", 0, 0, 0);
    // Both limits are allowed lengths. They count bytes, not letters, so a letter stored as two
    // bytes counts twice.
    if (name.size() < NGameNet::kClanNameMin || name.size() > NGameNet::kClanNameMax)
      return fail("Menu.Clan.Error.Namelengtherror", 2, nameMin, nameMax);
    if (tag.empty()) return fail("Menu.Clan.Error.Tagneeded", 0, 0, 0);
    if (tag.size() < NGameNet::kClanTagMin || tag.size() > NGameNet::kClanTagMax)
      return fail("Menu.Clan.Error.Taglenghterror", 2, tagMin, tagMax);
  }
  if (description.empty()) return fail("Menu.Clan.Error.Descriptionneeded", 0, 0, 0);
  // The lines come joined by CR LF, so each line break uses up two bytes of the limit. The
  // description must not be empty, while the message below has only the upper limit.
  if (description.size() > NGameNet::kClanTextMax) return fail("Menu.Clan.Error.Descriptionlengtherror", 1, textMax, 0);
  if (message.size() > NGameNet::kClanTextMax) return fail("Menu.Clan.Error.Messagelenghterror", 1, textMax, 0);
  return true;
}

// The key serves twice as a fallback: as the default of the lookup, and again when the text found
// is empty. A member's rank therefore still reads as something.
std::string ClanRankText(int rank) {
  const char* key = NGameNet::ClanRankKey(rank);
  const std::string text = XxxGetLocalizedTextC(key, key).GetText();
  // Without a text table the key stands for its text.
  return text.empty() ? key : text;
}

std::string ClanMemberItemText(const std::string& name, int rank) {
  return ClanPlain(name) + " (" + ClanRankText(rank) + ")";
}

CClanPanel::CClanPanel() : CMenuScreen(CLANPANEL_NAME) {
  SetObjectRect(0, 0, 1280, 1024);
  Build();
  // The base class's version is called on purpose. The panel's own SetVisible(false) would go
  // through the main menu and take down connections that were never made.
  CGuiWindow::SetVisible(false);
}

CClanPanel::~CClanPanel() {
  // The connections are cut before the query is destroyed, since m_ReplySink hangs on an event
  // inside it.
  Bind(false);
  m_ReplySink.Reconnect(nullptr);
  m_LeaveAnswerSink.Reconnect(nullptr);
  m_pQuery.reset();
  for (auto [view, root] : {std::pair<CGuiItemView*, CGuiItem*>{m_pMembers, &m_MemberRoot},
                            {m_pInvitations, &m_InvitationRoot},
                            {m_pCandidates, &m_CandidateRoot}}) {
    ClanEmptyRoot(view, *root);
    // ClanEmptyRoot gives the view its root back, so it has to be taken away once more here: the
    // roots are members of this panel and must not be left in a view when they are destroyed.
    if (view != nullptr) view->SetRootItem(nullptr);
  }
}

void CClanPanel::Build() {
  // The groups first, then the labels, the boxes, the member group, the
  // invitation group, the invite group and the general buttons. The
  // rectangles are those of the 1280 x 1024 GUI; the layout may move them.
  m_pButtonPanel = ClanMake(this, new CInetPanel("ButtonPanel_Clan", -1, SRect{1010, 160, 1272, 900}));
  m_pClanWindow = ClanMake(this, new CGuiWindow("Clan", -1, SRect{20, 160, 990, 900}));
  m_pClanWindow->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  m_pMemberPanel = ClanMake(m_pClanWindow, new CInetPanel("MemberPanel", -1, SRect{500, 10, 960, 720}));
  m_pInvitedPanel = ClanMake(m_pClanWindow, new CInetPanel("InvitedyouPanel", -1, SRect{500, 10, 960, 360}));
  m_pInvitePanel = ClanMake(m_pClanWindow, new CInetPanel("InvitePanel", -1, SRect{500, 10, 960, 720}));
  m_pRankLabel = ClanMake(m_pClanWindow, new CGuiLabel("RankLabel", SRect{10, 10, 130, 40}));
  m_pPlayerName = ClanMake(m_pClanWindow, new CGuiLabel("PlayerName", SRect{140, 10, 340, 40}));
  m_pRank = ClanMake(m_pClanWindow, new CGuiLabel("Rank", SRect{350, 10, 490, 40}));
  m_pNameBox = ClanMake(m_pClanWindow, new CGuiTextBox("Clan", SRect{10, 80, 330, 110}));
  m_pTagBox = ClanMake(m_pClanWindow, new CGuiTextBox("Tag", SRect{340, 80, 490, 110}));
  m_pDescriptionBox = ClanMake(m_pClanWindow, new CGuiTextBox("Description", SRect{10, 150, 490, 420}));
  m_pMessageBox = ClanMake(m_pClanWindow, new CGuiTextBox("Message", SRect{10, 460, 490, 720}));
  m_pNameBox->SetMultiline(false);
  m_pTagBox->SetMultiline(false);
  m_pMembersLabel = ClanMake(m_pMemberPanel, new CGuiLabel("MembersLabel", SRect{0, 0, 460, 30}));
  m_pMembers = ClanMake(m_pMemberPanel, new CGuiItemView("Members", SRect{0, 40, 460, 560}));
  m_pKick = ClanMake(m_pMemberPanel, new CGuiButton("Kick", SRect{0, 580, 110, 630}));
  m_pMinus = ClanMake(m_pMemberPanel, new CGuiButton("Minus", SRect{116, 580, 226, 630}));
  m_pPlus = ClanMake(m_pMemberPanel, new CGuiButton("Plus", SRect{232, 580, 342, 630}));
  m_pLeader = ClanMake(m_pMemberPanel, new CGuiButton("Leader", SRect{348, 580, 460, 630}));
  m_pInvitationLabel = ClanMake(m_pInvitedPanel, new CGuiLabel("InvitationLabel", SRect{0, 0, 460, 30}));
  m_pInvitations = ClanMake(m_pInvitedPanel, new CGuiItemView("Invitation_Iw", SRect{0, 40, 460, 280}));
  m_pAccept = ClanMake(m_pInvitedPanel, new CGuiButton("Accept", SRect{0, 290, 220, 340}));
  m_pDecline = ClanMake(m_pInvitedPanel, new CGuiButton("Decline", SRect{240, 290, 460, 340}));
  m_pCandidates = ClanMake(m_pInvitePanel, new CGuiItemView("InviteMemberIv", SRect{0, 40, 460, 560}));
  m_pInviteMember = ClanMake(m_pInvitePanel, new CGuiButton("InviteMemberBtn", SRect{0, 580, 220, 630}));
  m_pCancelInvite = ClanMake(m_pInvitePanel, new CGuiButton("CancelInviteBtn", SRect{240, 580, 460, 630}));
  const char* const general[] = {"Create", "Leave", "InviteBtn", "Destroy", "Setdata", "Back", "Refresh"};
  CGuiButton** const slots[] = {&m_pCreate, &m_pLeave, &m_pInvite, &m_pDestroy, &m_pSetData, &m_pBack, &m_pRefresh};
  // The two arrays run in parallel, so a name and its slot must stay at the same index. The
  // buttons are 63 high and 80 apart, which leaves a gap of 17: "Create" (0) covers 40 to 103,
  // "Refresh" (6) covers 520 to 583.
  for (int i = 0; i < 7; ++i) {
    const INT top = 40 + i * 80;
    *slots[i] = ClanMake(m_pButtonPanel, new CGuiButton(general[i], SRect{0, top, 262, top + 63}));
  }
  // Update does not touch these two buttons, so a change of rank does not bring them back.
  m_pDestroy->SetVisible(false);
  m_pRefresh->SetVisible(false);
  m_pMembers->SetRootItem(&m_MemberRoot);
  m_pInvitations->SetRootItem(&m_InvitationRoot);
  m_pCandidates->SetRootItem(&m_CandidateRoot);
  // A missing layout is only logged; the panel then keeps the rectangles given above.
  if (!LoadLayout(CLANPANEL_LAYOUT)) MenuLogWarning("no clan screen layout %s", CLANPANEL_LAYOUT);
  Reset();
}

// Null for an unknown name; a null name is looked up as an empty one.
CGuiObject* CClanPanel::Control(const char* name) const {
  const std::string wanted = name != nullptr ? name : "";
  // "Clan" names the clan window; its name box is GetNameBox.
  if (wanted == "Clan") return m_pClanWindow;
  CGuiObject* const all[] = {m_pButtonPanel, m_pMemberPanel, m_pInvitedPanel, m_pInvitePanel, m_pRankLabel,
                             m_pPlayerName,  m_pRank,        m_pTagBox,       m_pDescriptionBox, m_pMessageBox,
                             m_pMembersLabel, m_pMembers,    m_pKick,         m_pMinus,       m_pPlus,
                             m_pLeader,      m_pInvitationLabel, m_pInvitations, m_pAccept,    m_pDecline,
                             m_pCandidates,  m_pInviteMember, m_pCancelInvite, m_pCreate,     m_pLeave,
                             m_pInvite,      m_pDestroy,     m_pSetData,      m_pBack,        m_pRefresh};
  for (CGuiObject* object : all)
    if (object != nullptr && wanted == object->GetName().GetText()) return object;
  return nullptr;
}

// Null as well when the name belongs to a control that is not a button.
CGuiButton* CClanPanel::GetButton(const char* name) const { return dynamic_cast<CGuiButton*>(Control(name)); }

// Puts the panel in the state of knowing nothing. Rank -1 means not told yet, unlike 0, which
// means no clan and offers "Create". Handlers call this after posting and after reading the boxes
// and the selected item, because the texts are cleared and the items deleted here. The invite mode
// stays as it is, and the controls change only with the next Update.
void CClanPanel::Reset() {
  m_dwClanId = 0;
  m_iRank = -1;
  for (SInvitation& invitation : m_aInvitations) invitation = SInvitation{};
  m_iHighestInvitation = -1;
  SetMenuLabelText(m_pRank, "");
  for (CGuiTextBox* box : {m_pNameBox, m_pTagBox, m_pDescriptionBox, m_pMessageBox})
    if (box != nullptr) box->Clear();
  ClanEmptyRoot(m_pMembers, m_MemberRoot);
  ClanEmptyRoot(m_pInvitations, m_InvitationRoot);
  ClanEmptyRoot(m_pCandidates, m_CandidateRoot);
}

// Derives the controls' state from the rank, the invitations and the invite mode. Rank -1 is
// unknown, 0 is no clan, above 0 is a member; 5 and up may edit, invite, kick and change ranks,
// and only 6 sees "Leader". It writes no texts and can run at any time, also between the lines of
// an unfinished reply.
void CClanPanel::Update() {
  m_iHighestInvitation = -1;
  // A slot with clan 0 is free. With clans in slots 0 and 2 the result is 2, with none it stays
  // -1; the lines below only ask whether it is at least 0.
  for (int i = 0; i < NGameNet::kClanInvitationSlots; ++i)
    if (m_aInvitations[i].dwClan != 0) m_iHighestInvitation = i;
  const int r = m_iRank;
  const int i = m_iHighestInvitation;
  const bool m = m_bInviteMode;
  // These three groups share one area of the window, and their conditions exclude each other. Rank
  // 0 can show the invitations, rank 5 or 6 shows the invite group in invite mode and otherwise
  // the members. Rank 3 shows the members, or nothing while the invite mode is on.
  ClanShow(m_pInvitedPanel, i >= 0 && r == 0);
  ClanShow(m_pInvitePanel, r >= 5 && m);
  ClanShow(m_pMemberPanel, r > 0 && !m);
  ClanShow(m_pInvite, r >= 5 && !m);
  ClanEnable(m_pInvite, r >= 5 && !m);
  ClanShow(m_pLeave, r > 0);
  ClanShow(m_pCreate, r == 0);
  for (CGuiObject* object : {static_cast<CGuiObject*>(m_pSetData), static_cast<CGuiObject*>(m_pKick),
                             static_cast<CGuiObject*>(m_pMinus), static_cast<CGuiObject*>(m_pPlus)})
    ClanShow(object, r >= 5);
  ClanShow(m_pLeader, r == 6);
  ClanShow(m_pBack, true);
  for (CGuiObject* object : {static_cast<CGuiObject*>(m_pPlayerName), static_cast<CGuiObject*>(m_pRankLabel),
                             static_cast<CGuiObject*>(m_pRank)})
    ClanShow(object, r > 0);
  // Rank 6 cannot leave while others are listed: with three entries the button is disabled, with
  // one it is enabled.
  ClanEnable(m_pLeave, !(r == 6 && m_MemberRoot.GetSubItemCount() > 1));
  ClanEnable(m_pSetData, !(r > 0 && r < 5));
  // Name and tag can be typed only as long as no clan is known; afterwards they are fixed.
  // "Setdata" changes the other two texts.
  ClanEnable(m_pNameBox, !(r > 0));
  ClanEnable(m_pTagBox, !(r > 0));
  // Editable at rank 0, for a new clan, and from 5 up. Ranks 1 to 4 only read, and so does -1,
  // where the texts have not arrived yet.
  ClanEnable(m_pDescriptionBox, !(r < 5 && r != 0));
  ClanEnable(m_pMessageBox, !(r < 5 && r != 0));
  ClanEnable(m_pMembersLabel, r > 0);
  ClanEnable(m_pMembers, r > 0);
  ClanEnable(m_pInvitationLabel, i >= 0);
  ClanEnable(m_pInvitations, i >= 0);
  ClanEnable(m_pDecline, i >= 0);
  ClanEnable(m_pAccept, i >= 0 && r == 0);
  // A focus on a control that went away, or on none, returns to the screen.
  if (!IsVisible()) return;
  CGuiObject* focus = GuiGetFocus();
  const CGuiObject* parent = focus != nullptr ? focus->GetParent() : nullptr;
  const bool lost = focus == nullptr || focus->IsDisabled() || !ClanShown(focus) ||
                    (parent != nullptr && parent->IsDisabled());
  if (lost) {
    GuiSetFocus(this);
    RestoreFocus();
  }
}

// Builds the list anew from the players in the room and then the friends. The set starts with the
// profiles now in the member list, so those are not offered, and it grows with each entry, so a
// friend who is also in the room appears once, under the room's name.
void CClanPanel::FillInviteCandidates() {
  ClanEmptyRoot(m_pCandidates, m_CandidateRoot);
  std::set<DWORD> taken;
  for (INT n = 0; n < m_MemberRoot.GetSubItemCount(); ++n) taken.insert(m_MemberRoot.GetSubItem(n)->GetUserData());
  auto add = [&](DWORD profile, const std::string& name) {
    // The order of the tests counts: a profile without a name is turned away before it enters the
    // set. If the room has no name for profile 7 but the friend list has one, the friend entry is
    // still added.
    if (profile == 0 || name.empty() || !taken.insert(profile).second) return;
    CGuiItemView::AddItem(&m_CandidateRoot, ClanPlain(name).c_str(), nullptr)->SetUserData(profile);
  };
  if (const NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom()) {
    const DWORD own = room->GetOwnProfile();
    // Only players whose profile the lobby confirmed.
    for (const NGameNet::SLobbyRoomPlayer* player : room->Players())
      if (player != nullptr && player->bConfirmed && player->dwProfile != own)
        add(player->dwProfile, NGameNet::CLobbyRoom::PlayerName(*player));
  }
  if (NGameNet::CFriendList* friends = NGameNet::GetFriendList()) {
    for (int n = 0; n < friends->GetCount(); ++n) {
      const DWORD profile = friends->GetProfile(n);
      std::string name = NGameNet::RememberedPlayerName(profile);
      // The remembered name comes first, then the friend list's nick. With neither, the name stays
      // empty and add skips the friend.
      if (name.empty()) {
        const char* nick = friends->GetNickOfProfile(profile);
        name = nick != nullptr ? nick : "";
      }
      add(profile, name);
    }
  }
  if (m_pCandidates != nullptr) m_pCandidates->SetRootItem(&m_CandidateRoot);
}

// Takes one line of a reply. Each line carries one value, so the panel fills up step by step, and
// Update runs after every line, also after one of a kind not handled here.
void CClanPanel::HandleReplyLine(const char* line) {
  using NGameNet::EClanReply;
  const NGameNet::SClanReply reply = NGameNet::ParseClanReplyLine(line);
  switch (reply.kind) {
    case EClanReply::Rank:
      m_iRank = reply.iNumber;
      SetMenuLabelText(m_pRank, ClanRankText(reply.iNumber).c_str());
      // A rank the local player's loaded record does not know yet (a clan
      // made, joined or left, a promotion): the record asks again.
      if (const NGameNet::CNetPlayerInfo& local = NGameNet::GetLocalPlayerInfo();
          local.m_iWebState == NGameNet::kPlayerInfoArrived && local.m_iClanRank != reply.iNumber)
        ClanRefreshOwnRecord();
      break;
    case EClanReply::ClanId:
      m_dwClanId = reply.dwId;
      break;
    case EClanReply::Name:
      ClanSetBoxText(m_pNameBox, ClanPlain(reply.strText));
      break;
    case EClanReply::Tag:
      ClanSetBoxText(m_pTagBox, reply.strText);
      break;
    case EClanReply::Description:
      ClanSetBoxText(m_pDescriptionBox, reply.strText);
      break;
    case EClanReply::Message:
      ClanSetBoxText(m_pMessageBox, reply.strText);
      break;
    case EClanReply::MemberStart:
      // A member list starts over here, so a second reply replaces the first instead of adding to
      // it.
      ClanEmptyRoot(m_pMembers, m_MemberRoot);
      break;
    case EClanReply::Member:
      // The id kept with the item is what the member commands send and what FillInviteCandidates
      // excludes; the visible text is never read back.
      CGuiItemView::AddItem(&m_MemberRoot, ClanMemberItemText(reply.strText, reply.iNumber).c_str(), nullptr)
          ->SetUserData(reply.dwId);
      if (m_pMembers != nullptr) m_pMembers->SetRootItem(&m_MemberRoot);
      break;
    case EClanReply::Invitation: {
      // The slot's clan id tells Update that there is an invitation, while the same id on the item
      // is what "Accept" and "Decline" send.
      SInvitation& slot = m_aInvitations[reply.iSlot];
      slot.strText = ClanPlain(reply.strText);
      slot.dwClan = reply.dwId;
      CGuiItemView::AddItem(&m_InvitationRoot, slot.strText.c_str(), nullptr)->SetUserData(reply.dwId);
      if (m_pInvitations != nullptr) m_pInvitations->SetRootItem(&m_InvitationRoot);
      break;
    }
    case EClanReply::Error:
      ShowError(reply.strText);
      break;
    default:
      break;
  }
  Update();
}

INT CClanPanel::OnReplyLine(DWORD, const char* line) {
  HandleReplyLine(line);
  return 0;
}

// The reply names its error by a text key. If no text is found for it, the key itself is shown, so
// the message is never blank for a key that is not.
void CClanPanel::ShowError(const std::string& key) {
  std::string text = XxxGetLocalizedTextC(key.c_str(), key.c_str()).GetText();
  if (text.empty()) text = key;
  const std::string caption = ClanText("Error");
  if (g_ClanPanelCalls.showMessage) {
    g_ClanPanelCalls.showMessage(text, caption);
  } else {
    CMenuMessageBox::ShowOnDesktop(text.c_str(), caption.c_str(), MENUMB_OK);
  }
}

// Posts a request and tells the player if that fails. There is no result for the caller, and code
// 0 only means that the request went out: what the page makes of it comes later as reply lines. A
// request that builds to an empty body is dropped silently.
void CClanPanel::Send(const NGameNet::SClanRequest& request) {
  const std::string body = NGameNet::BuildClanRequest(request);
  if (body.empty()) return;
  DWORD code = 0;
  if (g_ClanPanelCalls.post) {
    // The query exists only while the panel is shown; without it, or a replacement for posting,
    // the request ends as not connected.
    code = g_ClanPanelCalls.post(body);
  } else if (m_pQuery != nullptr) {
    code = NGameNet::WebPostRequest(*m_pQuery, NGameNet::kClanPage, body.c_str());
  } else {
    code = kLobbyNotConnected;
  }
  if (code != 0) {
    MenuLogWarning("the clan request was not sent (%08X)", static_cast<unsigned>(code));
    const char* text = XxxGetErrorText(code);
    const std::string caption = ClanText("Error");
    if (g_ClanPanelCalls.showMessage)
      g_ClanPanelCalls.showMessage(text != nullptr ? text : "", caption);
    else
      CMenuMessageBox::ShowOnDesktop(text != nullptr ? text : "", caption.c_str(), MENUMB_OK);
  }
}

void CClanPanel::SendQuery() {
  Send(NGameNet::SClanRequest{});
}

// Copies the four boxes into the request, even if the check then fails. On false the player has
// already been told why, and the caller only has to stop.
bool CClanPanel::CheckTexts(bool create, NGameNet::SClanRequest& request) {
  request.strName = ClanBoxText(m_pNameBox);
  request.strTag = ClanBoxText(m_pTagBox);
  request.strDescription = ClanBoxText(m_pDescriptionBox);
  request.strMessage = ClanBoxText(m_pMessageBox);
  SClanTextCheck failure;
  if (CheckClanTexts(create, request.strName, request.strTag, request.strDescription, request.strMessage, failure))
    return true;
  CXxxTextTemplate text(XxxGetLocalizedTextC(failure.pKey, ""));
  text.Parse();
  // The numbers go in by order: the minimum, then the maximum for a name or tag, and only the
  // maximum for a description or message.
  for (int n = 0; n < failure.iNumbers; ++n) text.SetArgCopy(CXxxString(std::to_string(failure.aNumbers[n]).c_str()));
  const std::string built = text.Build().GetText();
  const std::string caption = ClanText("Error");
  if (g_ClanPanelCalls.showMessage)
    g_ClanPanelCalls.showMessage(built.empty() ? failure.pKey : built, caption);
  else
    CMenuMessageBox::ShowOnDesktop(built.empty() ? failure.pKey : built.c_str(), caption.c_str(), MENUMB_OK);
  return false;
}

// Acts on the selected member and does nothing without one. The id is copied into the request
// before Reset, which deletes the item it came from.
void CClanPanel::SendForMember(int command) {
  const CGuiItem* item = m_pMembers != nullptr ? m_pMembers->GetSelectedItem() : nullptr;
  if (item == nullptr || item->GetParent() != &m_MemberRoot) return;
  NGameNet::SClanRequest request;
  request.iCommand = command;
  request.dwId = item->GetUserData();
  Send(request);
  Reset();
}

void CClanPanel::SendForInvitation(int command) {
  const CGuiItem* item = m_pInvitations != nullptr ? m_pInvitations->GetSelectedItem() : nullptr;
  if (item == nullptr || item->GetParent() != &m_InvitationRoot) return;
  NGameNet::SClanRequest request;
  request.iCommand = command;
  request.dwId = item->GetUserData();
  Send(request);
  Reset();
}

INT CClanPanel::OnCreate(CGuiButton*) {
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanCreate;
  // A failed check returns before Reset, so what the player typed stays in the boxes to be
  // corrected.
  if (!CheckTexts(true, request)) return 0;
  Send(request);
  Reset();
  Update();
  return 0;
}

INT CClanPanel::OnSetData(CGuiButton*) {
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanSetData;
  if (!CheckTexts(false, request)) return 0;
  Send(request);
  Reset();
  FillInviteCandidates();
  Update();
  return 0;
}

INT CClanPanel::OnInvite(CGuiButton*) {
  // The candidates are collected at this moment; players who enter the room later appear only when
  // the list is filled again.
  FillInviteCandidates();
  m_bInviteMode = true;
  Update();
  return 0;
}

INT CClanPanel::OnCancelInvite(CGuiButton*) {
  m_bInviteMode = false;
  Update();
  return 0;
}

INT CClanPanel::OnInviteMember(CGuiButton*) {
  const CGuiItem* item = m_pCandidates != nullptr ? m_pCandidates->GetSelectedItem() : nullptr;
  if (item == nullptr || item->GetParent() != &m_CandidateRoot) return 0;
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanInvite;
  request.dwId = item->GetUserData();
  // No Reset here: the list and the invite mode stay, so several players can be invited one after
  // the other.
  Send(request);
  return 0;
}

INT CClanPanel::OnKick(CGuiButton*) {
  SendForMember(NGameNet::kClanKick);
  return 0;
}
INT CClanPanel::OnPromote(CGuiButton*) {
  SendForMember(NGameNet::kClanPromote);
  return 0;
}
INT CClanPanel::OnDemote(CGuiButton*) {
  SendForMember(NGameNet::kClanDemote);
  return 0;
}
INT CClanPanel::OnMakeLeader(CGuiButton*) {
  SendForMember(NGameNet::kClanMakeLeader);
  return 0;
}
INT CClanPanel::OnAccept(CGuiButton*) {
  SendForInvitation(NGameNet::kClanAccept);
  return 0;
}
INT CClanPanel::OnDecline(CGuiButton*) {
  SendForInvitation(NGameNet::kClanDecline);
  return 0;
}

// Only asks; the request is sent by OnLeaveAnswer. The button's own caption serves as the
// question.
INT CClanPanel::OnLeave(CGuiButton*) {
  const std::string text = m_pLeave != nullptr ? m_pLeave->GetText().GetText() : "";
  if (g_ClanPanelCalls.askLeave) {
    g_ClanPanelCalls.askLeave(text);
  } else {
    m_LeaveAnswerSink.Reconnect(
        &CMenuMessageBox::ShowOnDesktop(text.c_str(), nullptr, CLANPANEL_LEAVE_YES, CLANPANEL_LEAVE_NO));
  }
  return 0;
}

INT CClanPanel::OnLeaveAnswer(CMenuMessageBox*, INT result) {
  m_LeaveAnswerSink.Reconnect(nullptr);
  // An answer given after the panel was hidden is ignored, as is anything but yes.
  if (result != CLANPANEL_LEAVE_YES || !IsVisible()) return 0;
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanLeave;
  Send(request);
  Reset();
  Update();
  return 0;
}

INT CClanPanel::OnDestroy(CGuiButton*) {
  NGameNet::SClanRequest request;
  request.iCommand = NGameNet::kClanDestroy;
  Send(request);
  Reset();
  return 0;
}

INT CClanPanel::OnRefresh(CGuiButton*) {
  SendQuery();
  Reset();
  ClanRefreshOwnRecord();
  return 0;
}

INT CClanPanel::OnBack(CGuiButton*) {
  LeaveScreen();
  return 0;
}

// The common way out for "Back", a lost connection and leaving the lobby: the panel goes first,
// then the menu before it is shown.
void CClanPanel::LeaveScreen() {
  SetVisible(false);
  ClanShowPreMenu();
}

// Serves the description and the message box. Update changes no text, so it cannot set this off
// again.
INT CClanPanel::OnTextChanged(CGuiTextBox*, const char*) {
  Update();
  return 0;
}

INT CClanPanel::OnLobbyDisconnected(DWORD, const char*) {
  // Without this test a hidden panel would bring up the earlier menu over whatever screen is in
  // use.
  if (IsVisible()) LeaveScreen();
  return 0;
}

INT CClanPanel::OnLeavingLobby() {
  if (IsVisible()) LeaveScreen();
  return 0;
}

// Connects or cuts all the events together. Without a lobby the disconnect event stays
// unconnected. The answer to the leave question is only cut here, as OnLeave connects it when it
// asks.
void CClanPanel::Bind(bool on) {
  const std::pair<CGuiButton*, CGuiButtonEventSink*> buttons[] = {
      {m_pCreate, &m_CreateSink},   {m_pSetData, &m_SetDataSink},
      {m_pInvite, &m_InviteSink},   {m_pCancelInvite, &m_CancelInviteSink},
      {m_pInviteMember, &m_InviteMemberSink}, {m_pKick, &m_KickSink},
      {m_pPlus, &m_PlusSink},       {m_pMinus, &m_MinusSink},
      {m_pLeader, &m_LeaderSink},   {m_pAccept, &m_AcceptSink},
      {m_pDecline, &m_DeclineSink}, {m_pLeave, &m_LeaveSink},
      {m_pDestroy, &m_DestroySink}, {m_pRefresh, &m_RefreshSink},
      {m_pBack, &m_BackSink}};
  for (const auto& [button, sink] : buttons) sink->Reconnect(on && button != nullptr ? &button->m_Clicked : nullptr);
  m_DescriptionSink.Reconnect(on && m_pDescriptionBox != nullptr ? &m_pDescriptionBox->m_TextChanged : nullptr);
  m_MessageSink.Reconnect(on && m_pMessageBox != nullptr ? &m_pMessageBox->m_TextChanged : nullptr);
  NGameNet::CLobby* lobby = on ? NGameNet::GetOnlineLobby() : nullptr;
  m_DisconnectSink.Reconnect(lobby != nullptr ? &lobby->m_OnDisconnected : nullptr);
  m_LeavingSink.Reconnect(on ? &InternetMainMenuEvents().m_LeavingLobby : nullptr);
  if (!on) m_LeaveAnswerSink.Reconnect(nullptr);
}

void CClanPanel::SetVisible(bool visible) {
  if (!visible) {
    Bind(false);
    // The sink lets go before the query and its event are destroyed. Replies still under way then
    // have nowhere to arrive in the hidden panel.
    m_ReplySink.Reconnect(nullptr);
    m_pQuery.reset();
    if (CInternetMainMenu* main = ClanMainMenu())
      main->HidePanel(this);
    else
      CMenuScreen::SetVisible(false);
    return;
  }
  // One of the internet main menu's panels: drawn inside it.
  if (CInternetMainMenu* main = ClanMainMenu(); main != nullptr && GetParent() != main) {
    // The panel leaves its old parent before it joins the main menu, so that it is never the child
    // of two.
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    main->AddChild(this);
  }
  m_pQuery = std::make_unique<NGameNet::CWebQuery>();
  // Connected before the first request goes out, so that no line of the reply is missed.
  m_ReplySink.Reconnect(&m_pQuery->m_OnReplyLine);
  SendQuery();
  Reset();
  ClanRefreshOwnRecord();
  m_bInviteMode = false;
  const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  SetMenuLabelText(m_pPlayerName, lobby != nullptr ? lobby->m_strOwnNickname.c_str() : "");
  // Comes after Reset, so that clearing the boxes of a panel just being opened does not reach
  // OnTextChanged.
  Bind(true);
  SetDisabled(false);
  if (CInternetMainMenu* main = ClanMainMenu())
    main->ShowPanel(this);
  else
    CMenuScreen::SetVisible(true);
  // Last, because Update sees to the focus only once the panel is visible.
  Update();
}

INT CClanPanel::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // Only the first press counts. With repeats, an Escape held down would end the invite mode and
  // then leave the screen as well.
  if (down == 0 || event.bRepeat != 0) return 0;
  if (event.dwVirtualKey == VK_ESCAPE) {
    // Escape goes back one step at a time: out of the invite mode first, and out of the panel with
    // the next press.
    if (m_bInviteMode) {
      if (m_pCancelInvite != nullptr) m_pCancelInvite->Click();
      return 1;
    }
    return MenuPressKeyButton(event, down, nullptr, m_pBack) ? 1 : 0;
  }
  // Enter invites only while the candidate list has the focus; elsewhere it is left unhandled.
  if (event.dwVirtualKey == VK_RETURN && m_pCandidates != nullptr && GuiGetFocus() == m_pCandidates)
    return MenuPressKeyButton(event, down, m_pInviteMember, nullptr) ? 1 : 0;
  return 0;
}
