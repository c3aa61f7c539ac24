/*
 * Drives the screen where a team gathers, picks race and maps, and starts an automatic match.
 * Showing it begins a session with CAutoMatch, creates or joins the team, restores the stored
 * choices and connects the sinks; hiding it undoes this and leaves the team. While it is shown,
 * team events change the member rows, whose count decides the mode and so the map list, and
 * UpdateButtons then derives what can be clicked from the team's state. The frame handler polls
 * the map list for a moved caret and for changed check marks. The last previewed row and the last
 * sent mask live outside the class and so outlast one showing.
 */
#include "menus/TeamAutoMatchScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiLabel.h"
#include "menus/AutoMatchGameSetup.h"
#include "menus/AutoMatchTeamRoom.h"
#include "menus/AutoMatchScreenParts.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/CustomGameList.h"
#include "menus/FrontEnd.h"
#include "menus/InetPanel.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetNotices.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuFrame.h"
#include "menus/ScreenEffects.h"
#include "menus/SelectorDlg.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/FriendList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "net/lobby/LobbyRoom.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Time.h"

CMenuScreen* g_pTeamAutoMatchScreen = nullptr;

namespace {

const char kTeamRaceVar[] = "inet_autorace";
const char kTeamModeVar[] = "inet_automode";
const char kTeamMapsVar[] = "inet_automaps";

// The program-wide values: the map row last previewed and the mask last
// sent to the team.
int g_iTeamPreviewedRow = -1;
// -1 stands for a mask not sent yet; ForgetRemembered puts both values back to this state.
DWORD g_dwTeamSentMask = static_cast<DWORD>(-1);

CMenuScreen* MakeTeamAutoMatchScreen() { return new CTeamAutoMatchScreen(); }

// The text shortened with an ellipsis to the width in the control's font.
std::string TeamFitted(const std::string& text, CW3Font* font, INT width) {
  CXxxString fitted(text.c_str());
  if (font != nullptr && width > 0) GuiFitText(fitted, width, font);
  return fitted.GetText();
}

// With a session the lobby is the one the session holds, even if that is null; the online lobby is
// used when there is no session.
NGameNet::CLobby* TeamLobby(const CAutoMatch* automatch) {
  return automatch != nullptr ? automatch->Lobby() : NGameNet::GetOnlineLobby();
}

}  // namespace

void RegisterTeamAutoMatchScreen() { RegisterMenuScreen(&g_pTeamAutoMatchScreen, &MakeTeamAutoMatchScreen); }

// ---- one member's row.

CAutoPlayerRow::CAutoPlayerRow() : CGuiWindow("AutoPlayer", -1, SRect{0, 0, 400, 32}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  SetPropertyByName("FrameSize", static_cast<BYTE>(0));
  SetBackground(nullptr);
  SetClientRect(SRect{0, 0, 400, 32});
  // The children exist with default rectangles before LoadLayout runs, so the layout finds them in
  // place and the row is usable without one.
  m_pName = new CGuiLabel("Name", SRect{0, 0, 210, 32});
  m_pRace = new CGuiComboBox("Race", SRect{210, 0, 330, 32});
  m_pKick = new CGuiButton("Kick", SRect{330, 0, 400, 32});
  AddChild(m_pName);
  AddChild(m_pRace);
  AddChild(m_pKick);
  LoadLayout(AUTOPLAYER_LAYOUT);
  SetName("AutoPlayer");
  AutoMatchFillRaces(m_pRace);
}

// -1 means that no entry is selected, and it is also the value SelectRace falls back to.
int CAutoPlayerRow::Race() const {
  const CGuiItem* item = m_pRace->GetSelectedItem();
  return item != nullptr ? static_cast<int>(item->GetUserData()) : -1;
}

// A race the list does not hold selects the entry whose data is -1, so a value from another player
// cannot leave the previous race standing.
void CAutoPlayerRow::SelectRace(int race) {
  if (!m_pRace->SelectByData(static_cast<DWORD>(race))) m_pRace->SelectByData(static_cast<DWORD>(-1));
}

// The label may show a shortened nick, while m_strNick keeps the full one; the race and kick
// handlers go by the full one.
void CAutoPlayerRow::SetMember(const std::string& nick, DWORD profile, int race) {
  m_strNick = nick;
  m_dwProfile = profile;
  AutoMatchSetText(m_pName, TeamFitted(nick, m_pName->GetFont(), m_pName->GetObjectRect().Width()));
  SelectRace(race);
}

// ---- the screen.

DWORD CTeamAutoMatchScreen::SentMask() { return g_dwTeamSentMask; }
void CTeamAutoMatchScreen::ForgetRemembered() {
  g_iTeamPreviewedRow = -1;
  g_dwTeamSentMask = static_cast<DWORD>(-1);
}

CTeamAutoMatchScreen::CTeamAutoMatchScreen() : CAutoMatchScreen("TeamAutoMatchScreen") {
  // The rows come before Build, which already fills the race box of the first row.
  for (CAutoPlayerRow*& row : m_apRows) row = new CAutoPlayerRow();
  m_pInviteRoot = new CGuiItem();
  Build();
  // Calls the base version on purpose: the screen's own SetVisible(false) would store choices and
  // end a session that was never begun.
  CGuiWindow::SetVisible(false);
  CAutoMatch& automatch = CAutoMatch::Instance();
  // These two sinks stay connected for the screen's whole life, unlike those in Connect, because a
  // hidden screen must still hear that it should be shown or that an invitation came.
  automatch.m_OnShowTeamScreen.Add(&m_ShowSink);
  automatch.m_OnTeamInvitation.Add(&m_InvitationSink);
  m_pTeamRoom = AutoMatchMakeTeamRoom(automatch);
  automatch.SetTeamRoom(m_pTeamRoom.get());
}

CTeamAutoMatchScreen::~CTeamAutoMatchScreen() {
  Disconnect();
  m_ShowSink.Reconnect(nullptr);
  m_InvitationSink.Reconnect(nullptr);
  // The team room is withdrawn before it is destroyed, and only if CAutoMatch still holds this
  // one, so a room set by someone else stays in place.
  if (CAutoMatch::Instance().GetTeamRoom() == m_pTeamRoom.get()) CAutoMatch::Instance().SetTeamRoom(nullptr);
  m_pTeamRoom.reset();
  if (m_pSetup != nullptr && m_pAutoMatch != nullptr) m_pAutoMatch->SetMatchSetup(nullptr);
  m_ChangeSink.Reconnect(nullptr);
  // Rows out of the tree are the screen's to delete.
  for (CAutoPlayerRow* row : m_apRows)
    if (row->GetParent() == nullptr) delete row;
  if (m_pItems != nullptr) {
    // The root is taken from the view first, so the view does not refer to items while they are
    // being deleted. Each item is dropped from the view and then freed, and the root itself goes
    // last.
    m_pItems->SetRootItem(nullptr);
    while (m_pInviteRoot->GetSubItemCount() > 0) {
      CGuiItem* item = m_pInviteRoot->GetSubItem(m_pInviteRoot->GetSubItemCount() - 1);
      m_pItems->DeleteItem(item);
      delete item;
    }
  }
  delete m_pInviteRoot;
}

void CTeamAutoMatchScreen::Build() {
  m_pMain = new CInetPanel("AutoPlayTeamWait1280", -1, SRect{20, 130, 1000, 900});
  AddChild(m_pMain);
  m_pPreviewHost = AutoMatchAddPreviewHost(m_pMain, SRect{500, 300, 940, 610}, m_Preview, &m_pMinimap);
  AutoMatchFrameScreen(this);
  auto* buttons = new CInetPanel("ButtonPanel_AutoPlayTeam", -1, SRect{1010, 120, 1272, 480});
  AddChild(buttons);
  m_pSelectorPanel = new CInetPanel("selector", -1, SRect{500, 20, 940, 280});
  // Serves as the template for the member rows: PlaceRow takes their position, width and height
  // from this panel's rectangle.
  m_pPlayerPanel = new CInetPanel("AutoPlayer", -1, SRect{20, 20, 460, 52});
  m_pStatus = new CGuiLabel("Status", SRect{20, 620, 940, 650});
  m_pType = new CGuiComboBox("Type", SRect{20, 180, 460, 210});
  m_pMaps = new CGuiCheckListBox("map", SRect{20, 230, 460, 610});
  m_pMain->AddChild(m_pSelectorPanel);
  m_pMain->AddChild(m_pPlayerPanel);
  m_pMain->AddChild(m_pStatus);
  m_pMain->AddChild(m_pType);
  m_pMain->AddChild(m_pMaps);
  for (int n = 0; n < 3; ++n) {
    char name[32];
    std::snprintf(name, sizeof(name), "RefreshListBtn%d", n + 1);
    // Beside the first free member row.
    m_apRefresh[static_cast<size_t>(n)] = new CGuiButton(name, SRect{20, 60 + 32 * n, 220, 88 + 32 * n});
    m_pMain->AddChild(m_apRefresh[static_cast<size_t>(n)]);
  }
  m_pItems = new CGuiItemView("items", SRect{0, 0, 440, 210});
  m_pInvite = new CGuiButton("Invite", SRect{0, 220, 210, 256});
  m_pCancelInvite = new CGuiButton("CancelInviteBtn", SRect{230, 220, 440, 256});
  m_pSelectorPanel->AddChild(m_pItems);
  m_pSelectorPanel->AddChild(m_pInvite);
  m_pSelectorPanel->AddChild(m_pCancelInvite);
  m_pStart = new CGuiButton("Start", SRect{0, 0, 262, 56});
  m_pBack = new CGuiButton("Back", SRect{0, 70, 262, 126});
  m_pLeave = new CGuiButton("Leave", SRect{0, 140, 262, 196});
  buttons->AddChild(m_pStart);
  buttons->AddChild(m_pBack);
  buttons->AddChild(m_pLeave);
  // Loaded once the tree is complete, so the rectangles above are defaults that the layout may
  // replace. The preview is attached after it.
  LoadLayout(TEAMAUTOPLAY_LAYOUT);
  m_Preview.Attach(m_pPreviewHost);
  m_pSelector = new CSelectorDlg();
  AddChild(m_pSelector);
  AutoMatchFillRaces(m_apRows[0]->RaceBox());
  m_pItems->SetRootItem(m_pInviteRoot);
  m_pItems->SetVisible(true);
}

int CTeamAutoMatchScreen::SelectedMode() const {
  const CGuiItem* item = m_pType->GetSelectedItem();
  return item != nullptr ? static_cast<int>(item->GetUserData()) : -1;
}

DWORD CTeamAutoMatchScreen::CheckedMask() const { return AutoPlayCheckedMask(*m_pMaps); }

void CTeamAutoMatchScreen::SetMapsFromMask(DWORD mask) { AutoPlaySetCheckedMask(*m_pMaps, mask); }

// The game state is set up anew and the old preview file dropped before the next map is shown, and
// the remembered name is cleared so that the same map is not taken as already previewed.
void CTeamAutoMatchScreen::PreviewMap(const std::string& name) {
  g_GameControl.InitGame(false, false);
  m_Preview.SetGameFile(nullptr);
  m_strPreviewed.clear();
  AutoMatchPreviewMap(name, m_Preview, m_strPreviewed);
}

// Refills the map list for the selected mode; when the fill reports that a preview is due, the
// first row is shown. Also called directly with a null text, so it works before the sinks are
// connected and outside a session.
INT CTeamAutoMatchScreen::OnModeChanged(CGuiComboBox*, const char*) {
  const CAutoMatch& automatch = m_pAutoMatch != nullptr ? *m_pAutoMatch : CAutoMatch::Instance();
  if (AutoMatchFillMaps(*m_pMaps, automatch, SelectedMode(), g_iTeamPreviewedRow))
    PreviewMap(m_pMaps->GetRow(0).text);
  return 0;
}

void CTeamAutoMatchScreen::RefillModes() {
  // The box holds at most one entry: two members give mode 5, three give 6 and four give 7. A
  // player alone gets an empty box, and SelectedMode then returns -1.
  m_pType->Clear();
  // The mode follows the team's size.
  const int mode = m_nMembers >= 2 && m_nMembers <= 4 ? m_nMembers + 3 : -1;
  if (mode >= 0) {
    AutoMatchAddItem(m_pType, AutoMatchText(CAutoMatch::GetModeTextKey(mode)), mode);
    m_pType->SelectByData(static_cast<DWORD>(mode));
  }
  OnModeChanged(m_pType, nullptr);
}

// Stacks the rows downward from the template panel. With a panel at 20, 20 to 460, 52, the height
// is 32 and row 2 lies from 84 to 116. The width is cut where the main panel ends, and an empty
// template falls back to a height of 32.
void CTeamAutoMatchScreen::PlaceRow(int index) {
  CAutoPlayerRow* row = m_apRows[static_cast<size_t>(index)];
  const SRect& panel = m_pPlayerPanel->GetObjectRect();
  const INT height = panel.Height() > 0 ? panel.Height() : 32;
  const INT right = m_pMain->GetObjectRect().Width() > panel.left ? m_pMain->GetObjectRect().Width() : panel.right;
  const INT width = right - panel.left < panel.Width() ? right - panel.left : panel.Width();
  row->SetObjectRect(panel.left, panel.top + index * height, panel.left + width, panel.top + (index + 1) * height);
}

// Rows fill from the top, so the first m_nMembers entries are the ones in use. A member beyond the
// last row is ignored. A free row is out of the tree and has to be added again before it is
// placed.
void CTeamAutoMatchScreen::AddMember(const std::string& nick, DWORD profile, int race) {
  if (m_nMembers >= TEAMAUTOPLAY_ROWS) return;
  const int index = m_nMembers++;
  CAutoPlayerRow* row = m_apRows[static_cast<size_t>(index)];
  if (row->GetParent() == nullptr) m_pMain->AddChild(row);
  PlaceRow(index);
  row->SetMember(nick, profile, race);
  row->SetVisible(true);
  RefillModes();
}

// Moves the members' data up instead of the rows, so each row keeps its place and its kick sink.
// Removing index 1 of four copies rows 2 and 3 into 1 and 2, then hides row 3 and takes it out.
// Index 0 is this player and is refused.
void CTeamAutoMatchScreen::RemoveMember(int index) {
  if (index < 1 || index >= m_nMembers) return;
  for (int n = index; n + 1 < m_nMembers; ++n) {
    CAutoPlayerRow* next = m_apRows[static_cast<size_t>(n + 1)];
    m_apRows[static_cast<size_t>(n)]->SetMember(next->Nick(), next->Profile(), next->Race());
  }
  --m_nMembers;
  CAutoPlayerRow* last = m_apRows[static_cast<size_t>(m_nMembers)];
  last->SetVisible(false);
  if (last->GetParent() != nullptr) last->GetParent()->RemoveChild(last);
  RefillModes();
}

// Leaves this player alone in row 0, with race -1 and no kick button; a caller that wants to keep
// the race has to save it first. Adding the row also refills the mode and the maps.
void CTeamAutoMatchScreen::ResetMembers() {
  for (CAutoPlayerRow* row : m_apRows) {
    row->SetVisible(false);
    if (row->GetParent() != nullptr) row->GetParent()->RemoveChild(row);
  }
  m_nMembers = 0;
  NGameNet::CLobby* lobby = TeamLobby(m_pAutoMatch);
  AddMember(lobby != nullptr ? lobby->m_strOwnNickname : std::string(),
            lobby != nullptr && lobby->m_iProfileId > 0 ? static_cast<DWORD>(lobby->m_iProfileId) : 0u, -1);
  m_apRows[0]->KickButton()->SetVisible(false);
}

// The list stays visible but disabled. The disabled buttons are also what OnKeyEvent goes by to
// tell that inviting is over.
void CTeamAutoMatchScreen::CloseInviteList() {
  m_pItems->SetVisible(true);
  m_pItems->SetDisabled(true);
  m_pInvite->SetDisabled(true);
  m_pCancelInvite->SetDisabled(true);
  EmptyInviteList();
}

void CTeamAutoMatchScreen::EmptyInviteList() {
  // The view is given its root back only after the items are gone, so it does not work on a
  // half-emptied tree.
  m_pItems->SetRootItem(nullptr);
  while (m_pInviteRoot->GetSubItemCount() > 0) {
    CGuiItem* item = m_pInviteRoot->GetSubItem(m_pInviteRoot->GetSubItemCount() - 1);
    m_pItems->DeleteItem(item);
    delete item;
  }
  m_pItems->SetRootItem(m_pInviteRoot);
}

void CTeamAutoMatchScreen::FillInviteList() {
  const CGuiItem* selected = m_pItems->GetSelectedItem();
  // The choice is remembered by profile, because the item itself is deleted next. 0 means that
  // nothing was selected.
  const DWORD remembered = selected != nullptr ? selected->GetUserData() : 0;
  EmptyInviteList();
  // EmptyInviteList has put the root back, so it is detached again while the items are added.
  m_pItems->SetRootItem(nullptr);
  NGameNet::CLobby* lobby = TeamLobby(m_pAutoMatch);
  const DWORD own = lobby != nullptr && lobby->m_iProfileId > 0 ? static_cast<DWORD>(lobby->m_iProfileId) : 0u;
  std::vector<DWORD> listed;
  // Turns away unknown profiles, this player, those already in the team and those already listed.
  // A friend who is also in the room therefore appears once, from the room's pass, which runs
  // first.
  auto wanted = [&](DWORD profile) {
    if (profile == 0 || profile == own) return false;
    for (int n = 0; n < m_nMembers; ++n)
      if (m_apRows[static_cast<size_t>(n)]->Profile() == profile) return false;
    for (DWORD one : listed)
      if (one == profile) return false;
    return true;
  };
  auto add = [&](const std::string& text, DWORD profile) {
    CGuiItem* item = CGuiItemView::AddItem(m_pInviteRoot, TeamFitted(text, m_pItems->GetFont(), m_pItems->GetClientRect().Width()).c_str(), nullptr);
    if (item != nullptr) item->SetUserData(profile);
    listed.push_back(profile);
  };
  if (lobby != nullptr)
    if (NGameNet::CLobbyRoom* room = lobby->GetRoom())
      for (const NGameNet::SLobbyRoomPlayer* player : room->Players())
        if (player != nullptr && wanted(player->dwProfile))
          add(player->strNickname.empty() ? NGameNet::CLobbyRoom::PlayerName(*player) : player->strNickname, player->dwProfile);
  if (NGameNet::CFriendList* friends = NGameNet::GetFriendList())
    for (int n = 0; n < friends->GetCount(); ++n) {
      const NGameNet::SFriendRecord* record = friends->GetFriend(n);
      // Friends are listed only with status 1. One without a nick is shown by the profile number.
      if (record == nullptr || friends->GetStatus(n) != 1 || !wanted(record->dwProfile)) continue;
      add(record->strNick.empty() ? std::to_string(record->dwProfile) : record->strNick, record->dwProfile);
    }
  m_pItems->SetRootItem(m_pInviteRoot);
  if (remembered != 0) m_pItems->SelectItemByData(remembered);
}

// Members with profile 0 are left out, and without a known profile no request is made.
void CTeamAutoMatchScreen::AskTeamPoints() {
  if (m_pAutoMatch == nullptr) return;
  std::vector<DWORD> profiles;
  for (int n = 0; n < m_nMembers; ++n)
    if (DWORD profile = m_apRows[static_cast<size_t>(n)]->Profile(); profile != 0) profiles.push_back(profile);
  if (!profiles.empty()) m_pAutoMatch->RequestTeamPoints(profiles);
}

void CTeamAutoMatchScreen::UpdateButtons() {
  const CAutoMatch* automatch = m_pAutoMatch;
  // Creating the match counts as searching, so the buttons locked during a search stay locked
  // until the match exists.
  const bool searching = automatch != nullptr && (automatch->IsSearching() || automatch->IsCreatingMatch());
  const bool creating = automatch != nullptr && automatch->IsCreatingMatch();
  const bool leader = automatch != nullptr && automatch->IsTeamLeader();
  m_pLeave->SetDisabled(searching || m_nMembers <= 1);
  m_pBack->SetDisabled(searching);
  AutoMatchSetText(m_pStart, AutoMatchText(searching ? "Menu.AutoMacth.Button.Stop" : "Menu.AutoMacth.Button.Start"));
  const bool memberOnly = automatch != nullptr && automatch->HasTeamRoom() && !leader;
  // Negative points mean that no rating is known yet, so Start stays disabled until the answer to
  // AskTeamPoints has come.
  const bool unrated = automatch == nullptr || automatch->GetTeamPoints() < 0;
  m_pStart->SetDisabled(m_nMembers < 2 || memberOnly || unrated);
  // A null automatch makes leader false, so the test stops before the pointer is used.
  const bool mayInvite = leader && automatch->HasGamePort() && !searching;
  for (int n = 0; n < 3; ++n) {
    // Shows the one button that stands beside the first free row: with two members that is the
    // second. With four members none is shown.
    m_apRefresh[static_cast<size_t>(n)]->SetVisible(m_nMembers == n + 1);
    m_apRefresh[static_cast<size_t>(n)]->SetDisabled(!mayInvite);
  }
  m_apRows[0]->RaceBox()->SetDisabled(creating);
  // The mode follows from the number of members, so the box is there to be read and not to be
  // changed.
  m_pType->SetDisabled(true);
  m_pMaps->SetDisabled(!(leader && !searching));
  m_pInvite->SetVisible(true);
  m_pCancelInvite->SetVisible(true);
  // Starts at 1 because row 0 is this player, whose kick button ResetMembers has hidden. The
  // others' races are shown but cannot be set here.
  for (int n = 1; n < TEAMAUTOPLAY_ROWS; ++n) {
    CAutoPlayerRow* row = m_apRows[static_cast<size_t>(n)];
    row->RaceBox()->SetDisabled(true);
    row->KickButton()->SetVisible(leader);
    row->KickButton()->SetDisabled(searching);
  }
  AutoMatchSetText(m_pStatus, automatch != nullptr ? automatch->GetStatusText() : std::string());
}

INT CTeamAutoMatchScreen::OnChange() {
  UpdateButtons();
  return 0;
}

// Gives the session its time slice, then polls the map list. The mask is taken for every player,
// but only the leader sends it, so a member's own list causes no traffic.
INT CTeamAutoMatchScreen::OnMenuFrame() {
  if (m_pAutoMatch != nullptr) m_pAutoMatch->Think(GetTickCount());
  if (AutoMatchCaretMoved(*m_pMaps, g_iTeamPreviewedRow)) PreviewMap(m_pMaps->GetRow(g_iTeamPreviewedRow).text);
  // At least half of the maps stay accepted.
  if (AutoMatchTakeMask(*m_pMaps, g_dwTeamSentMask) && m_pAutoMatch != nullptr && m_pAutoMatch->IsTeamLeader())
    m_pAutoMatch->SendTeamMaps(g_dwTeamSentMask);
  return 0;
}

INT CTeamAutoMatchScreen::OnBack(CGuiButton*) {
  ReturnToGameList();
  return 0;
}

// Hiding runs the whole teardown, including leaving the team, before the game list appears.
void CTeamAutoMatchScreen::ReturnToGameList() {
  SetVisible(false);
  if (g_pCustomGameList != nullptr) g_pCustomGameList->SetVisible(true);
}

INT CTeamAutoMatchScreen::OnStart(CGuiButton*) {
  // The same button starts and stops: when a running search was cancelled, the click is used up
  // and no new search begins.
  if (m_pAutoMatch == nullptr || AutoMatchCancelSearch(*m_pAutoMatch)) return 0;
  m_pAutoMatch->Search(SelectedMode(), CheckedMask(), m_apRows[0]->Race(), m_pAutoMatch->GetTeamLevel());
  UpdateButtons();
  return 0;
}

INT CTeamAutoMatchScreen::OnLeave(CGuiButton*) {
  if (m_pAutoMatch == nullptr) return 0;
  // Read before ResetMembers sets the race back to -1, so the player keeps it in the new team.
  const int race = m_apRows[0]->Race();
  m_pAutoMatch->LeaveTeam();
  // The screen works with a team even for one player, so leaving one at once makes a new one.
  m_pAutoMatch->CreateTeam();
  ResetMembers();
  m_apRows[0]->SelectRace(race);
  RefillModes();
  UpdateButtons();
  return 0;
}

// A hidden screen has no team to rebuild. A visible one does the same as for the Leave button,
// whose handler does not use its argument.
INT CTeamAutoMatchScreen::OnTeamReset(DWORD) {
  if (IsVisible()) OnLeave(nullptr);
  return 0;
}

INT CTeamAutoMatchScreen::OnKick(CGuiButton* button) {
  if (m_pAutoMatch == nullptr) return 0;
  // The button identifies the row, as all kick buttons share this handler. Row 0 is not searched,
  // so a player cannot kick himself.
  for (int n = 1; n < m_nMembers; ++n)
    if (m_apRows[static_cast<size_t>(n)]->KickButton() == button) {
      // The service answers; the row goes with the member's leaving.
      m_pAutoMatch->KickTeamMember(m_apRows[static_cast<size_t>(n)]->Nick());
      break;
    }
  RefillModes();
  return 0;
}

// With four members no invitation goes out, but the list is closed either way.
INT CTeamAutoMatchScreen::OnInvite(CGuiButton*) {
  const CGuiItem* item = m_pItems->GetSelectedItem();
  if (m_pAutoMatch != nullptr && m_nMembers <= 3 && item != nullptr)
    m_pAutoMatch->InviteToTeam(std::string(item->GetText().GetText(), item->GetText().GetLength()));
  CloseInviteList();
  UpdateButtons();
  return 0;
}

INT CTeamAutoMatchScreen::OnCancelInvite(CGuiButton*) {
  CloseInviteList();
  UpdateButtons();
  return 0;
}

// Opens the list for inviting: the controls are enabled first, then the list is filled from the
// room and the friends.
INT CTeamAutoMatchScreen::OnRefreshList(CGuiButton*) {
  m_pItems->SetVisible(true);
  m_pItems->SetDisabled(false);
  m_pInvite->SetDisabled(false);
  m_pCancelInvite->SetDisabled(false);
  FillInviteList();
  UpdateButtons();
  return 0;
}

INT CTeamAutoMatchScreen::OnRaceChanged(CGuiComboBox*, const char*) {
  if (m_pAutoMatch != nullptr) m_pAutoMatch->SetTeamRace(m_apRows[0]->Race());
  return 0;
}

INT CTeamAutoMatchScreen::OnSelectorChoice(const char* name, DWORD) {
  if (m_pAutoMatch != nullptr && name != nullptr) m_pAutoMatch->InviteToTeam(name);
  return 0;
}

INT CTeamAutoMatchScreen::OnDisableScreen() {
  SetDisabled(true);
  return 0;
}

INT CTeamAutoMatchScreen::OnEnableScreen() {
  SetDisabled(false);
  return 0;
}

INT CTeamAutoMatchScreen::OnGameStart() {
  AutoMatchEnterGame(this);
  return 0;
}

// The remembered mask is read back from the list after the marks are set. OnMenuFrame then
// compares against what the list really shows and does not take the leader's change for one made
// here.
INT CTeamAutoMatchScreen::OnLeaderMaps(DWORD mask) {
  SetMapsFromMask(mask);
  // The leader's choice is the one in force here.
  g_dwTeamSentMask = CheckedMask();
  return 0;
}

// Goes by the full nick, so a race for someone without a row changes nothing.
INT CTeamAutoMatchScreen::OnMemberRace(const char* nick, int race) {
  if (nick == nullptr) return 0;
  for (int n = 0; n < m_nMembers; ++n)
    if (m_apRows[static_cast<size_t>(n)]->Nick() == nick) m_apRows[static_cast<size_t>(n)]->SelectRace(race);
  return 0;
}

INT CTeamAutoMatchScreen::OnTeamChat(const char* nick, const char* text) {
  if (m_pChatPanel == nullptr || nick == nullptr || text == nullptr) return 0;
  m_pChatPanel->AddMessage(nick, static_cast<INT>(std::strlen(nick)), TEAMAUTOPLAY_NAME_COLOUR, text,
                           static_cast<INT>(std::strlen(text)), 0xFFFFFFFEu, true);
  return 0;
}

// The text comes with a length and is copied by it, so it need not end with a zero. Nothing is
// sent without a team room or while the panel is disabled.
INT CTeamAutoMatchScreen::OnChatSent(const char* text, INT length) {
  if (m_pChatPanel == nullptr || m_pChatPanel->IsDisabled() || m_pAutoMatch == nullptr || !m_pAutoMatch->HasTeamRoom() ||
      text == nullptr || length <= 0)
    return 0;
  m_pAutoMatch->SendTeamChat(std::string(text, static_cast<size_t>(length)));
  return 0;
}

INT CTeamAutoMatchScreen::OnTeamPlayerJoined(const char* nick, DWORD profile) {
  NGameNet::CLobby* lobby = TeamLobby(m_pAutoMatch);
  // This player's own joining is reported too and must not add a second row, because row 0 already
  // holds him.
  if (nick != nullptr && (lobby == nullptr || lobby->m_strOwnNickname != nick)) {
    // The race is not known yet; OnMemberRace brings it. Adding the row refills the maps for the
    // new team size, so the mask sent below belongs to the new list.
    AddMember(nick, profile, -1);
    // The newcomer hears this player's race, and the leader's maps.
    if (m_pAutoMatch != nullptr) {
      m_pAutoMatch->SetTeamRace(m_apRows[0]->Race());
      if (m_pAutoMatch->IsTeamLeader()) m_pAutoMatch->SendTeamMaps(CheckedMask());
    }
    AskTeamPoints();
  }
  UpdateButtons();
  return 0;
}

INT CTeamAutoMatchScreen::OnTeamPlayerLeft(const char*, DWORD profile) {
  // Runs from the end because RemoveMember moves later rows up; the indices still to be visited
  // are not touched by that. Row 0 is left out.
  for (int n = m_nMembers - 1; n >= 1; --n)
    if (m_apRows[static_cast<size_t>(n)]->Profile() == profile) RemoveMember(n);
  RefillModes();
  AskTeamPoints();
  UpdateButtons();
  return 0;
}

// Hides the panel in view first, so that two panels of the main menu do not stand over each other.
// When this screen is already shown, its session goes on undisturbed.
INT CTeamAutoMatchScreen::OnShowTeamScreen() {
  if (!IsVisible()) {
    if (auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu))
      if (CMenuScreen* current = main->GetCurrentPanel(); current != nullptr && current != this) current->SetVisible(false);
    SetVisible(true);
  }
  return 0;
}

INT CTeamAutoMatchScreen::OnInvitation(const SAutoMatchInvitation* invitation) {
  if (invitation == nullptr) return 0;
  char text[512];
  std::snprintf(text, sizeof(text), AutoMatchText(TEAMAUTOPLAY_INVITATION_KEY).c_str(), invitation->strLeader.c_str());
  // Copied out because the question is answered later, when the invitation may be gone. The answer
  // goes to a static function, so it does not depend on this screen either.
  const std::uint64_t team = invitation->uTeam;
  GetNoticeQueue().AddQuestion(text, "", [team](INT answer) { AnswerInvitation(team, answer); });
  return 0;
}

// Any answer but yes sends nothing.
void CTeamAutoMatchScreen::AnswerInvitation(std::uint64_t team, INT answer) {
  if (answer == MENUMB_YES) CAutoMatch::Instance().AcceptTeamInvitation(team);
}

INT CTeamAutoMatchScreen::OnDisconnected(DWORD, const char*) {
  if (IsVisible()) ReturnToGameList();
  return 0;
}

INT CTeamAutoMatchScreen::OnLoggedIn(bool) { return 0; }

INT CTeamAutoMatchScreen::OnLeavingLobby() {
  if (!IsVisible()) return 0;
  // The chat window goes with the lobby: its tab is forgotten, not removed.
  m_ChatSentSink.Reconnect(nullptr);
  m_nChatTab = 0;
  m_pChatPanel = nullptr;
  ReturnToGameList();
  return 0;
}

INT CTeamAutoMatchScreen::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // Enter invites while the list has the focus and inviting is open, and starts the match
  // otherwise. Escape first closes the invite list and goes back only when that is closed, so one
  // press does not leave the team by accident.
  const bool inList = GuiGetFocus() == m_pItems;
  CGuiButton* enter = inList && !m_pInvite->IsDisabled() && m_pInvite->IsVisible() ? m_pInvite : m_pStart;
  CGuiButton* escape = !m_pCancelInvite->IsDisabled() && m_pCancelInvite->IsVisible() ? m_pCancelInvite : m_pBack;
  return MenuPressKeyButton(event, down, enter, escape) ? 1 : 0;
}

// Needs m_pAutoMatch to be set, as it is used unchecked. A sink added here must also appear in
// Disconnect, or it would keep firing into a hidden screen. The chat sink is missing because its
// panel does not exist yet; SetVisible connects it at the end.
void CTeamAutoMatchScreen::Connect() {
  FrontEndFrameEvent().Add(&m_FrameSink);
  m_pAutoMatch->m_OnDisableScreen.Add(&m_DisableSink);
  m_pAutoMatch->m_OnEnableScreen.Add(&m_EnableSink);
  m_pAutoMatch->m_OnBusy.Add(&m_BusySink);
  m_pAutoMatch->m_OnIdle.Add(&m_IdleSink);
  m_pAutoMatch->m_OnGameStart.Add(&m_GameStartSink);
  m_pAutoMatch->m_OnMatchReady.Add(&m_ReadySink);
  m_pAutoMatch->m_OnLeaderMaps.Add(&m_LeaderMapsSink);
  m_pAutoMatch->m_OnMemberRace.Add(&m_MemberRaceSink);
  m_pAutoMatch->m_OnTeamChat.Add(&m_TeamChatSink);
  m_pAutoMatch->m_OnTeamPlayerJoined.Add(&m_JoinedSink);
  m_pAutoMatch->m_OnTeamPlayerLeft.Add(&m_LeftSink);
  m_pAutoMatch->m_OnTeamRoomLost.Add(&m_LostSink);
  m_pBack->m_Clicked.Add(&m_BackSink);
  m_pStart->m_Clicked.Add(&m_StartSink);
  m_pLeave->m_Clicked.Add(&m_LeaveSink);
  m_pInvite->m_Clicked.Add(&m_InviteSink);
  m_pCancelInvite->m_Clicked.Add(&m_CancelInviteSink);
  for (size_t n = 0; n < m_apRefresh.size(); ++n) m_apRefresh[n]->m_Clicked.Add(&m_RefreshSinks[n]);
  for (size_t n = 0; n < m_apRows.size(); ++n) m_apRows[n]->KickButton()->m_Clicked.Add(&m_KickSinks[n]);
  m_pType->m_OnChange.Add(&m_ModeSink);
  m_apRows[0]->RaceBox()->m_OnChange.Add(&m_RaceSink);
  m_pSelector->m_Selected.Add(&m_SelectorSink);
  if (NGameNet::CLobby* lobby = TeamLobby(m_pAutoMatch)) lobby->m_OnDisconnected.Add(&m_DisconnectedSink);
  InternetMainMenuEvents().m_LoggedIn.Add(&m_LoggedInSink);
  InternetMainMenuEvents().m_LeavingLobby.Add(&m_LeavingSink);
}

// Drops what Connect added and the chat sink as well. The destructor runs it too, even if the
// screen was never shown. The sinks that hear of showing and of invitations are left connected on
// purpose.
void CTeamAutoMatchScreen::Disconnect() {
  // The sinks have different types, so each is cast to the common base to fit into one list.
  for (IEventSink<INT>* sink : {static_cast<IEventSink<INT>*>(&m_FrameSink), static_cast<IEventSink<INT>*>(&m_DisableSink),
                                static_cast<IEventSink<INT>*>(&m_EnableSink), static_cast<IEventSink<INT>*>(&m_GameStartSink),
                                static_cast<IEventSink<INT>*>(&m_ReadySink), static_cast<IEventSink<INT>*>(&m_LeavingSink),
                                static_cast<IEventSink<INT>*>(&m_BusySink), static_cast<IEventSink<INT>*>(&m_IdleSink)})
    sink->Reconnect(nullptr);
  for (CGuiButtonEventSink* sink : {&m_BackSink, &m_StartSink, &m_LeaveSink, &m_InviteSink, &m_CancelInviteSink})
    sink->Reconnect(nullptr);
  for (CGuiButtonEventSink& sink : m_RefreshSinks) sink.Reconnect(nullptr);
  for (CGuiButtonEventSink& sink : m_KickSinks) sink.Reconnect(nullptr);
  m_ModeSink.Reconnect(nullptr);
  m_RaceSink.Reconnect(nullptr);
  m_SelectorSink.Reconnect(nullptr);
  m_LeaderMapsSink.Reconnect(nullptr);
  m_MemberRaceSink.Reconnect(nullptr);
  m_TeamChatSink.Reconnect(nullptr);
  m_JoinedSink.Reconnect(nullptr);
  m_LeftSink.Reconnect(nullptr);
  m_LostSink.Reconnect(nullptr);
  m_ChatSentSink.Reconnect(nullptr);
  m_DisconnectedSink.Reconnect(nullptr);
  m_LoggedInSink.Reconnect(nullptr);
}

void CTeamAutoMatchScreen::StoreVariables() {
  AutoMatchStoreChoices(kTeamRaceVar, kTeamModeVar, kTeamMapsVar, m_apRows[0]->RaceBox(), m_pType, *m_pMaps);
}

void CTeamAutoMatchScreen::SetVisible(bool visible) {
  auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
  // Asking for the current state starts and ends nothing; a repeated show is just passed on to the
  // base, so the session is not begun twice.
  if (visible == IsVisible()) {
    if (visible) CMenuScreen::SetVisible(true);
    return;
  }
  if (!visible) {
    // The order matters: the sinks go first, so the reset below raises no handlers, and the
    // choices are stored before ResetMembers clears the race, the mode and the maps.
    Disconnect();
    StoreVariables();
    // Kept in a local, because the member is cleared below while the team still has to be left at
    // the end.
    CAutoMatch* automatch = m_pAutoMatch;
    ResetMembers();
    AutoMatchEndSession(automatch, m_pSetup, m_ChangeSink);
    m_pAutoMatch = nullptr;
    if (m_nChatTab != 0) {
      const INT tab = m_nChatTab;
      // Cleared before the call, so anything that runs during the removal no longer sees the old
      // tab or its panel.
      m_nChatTab = 0;
      m_pChatPanel = nullptr;
      GetInternetScreens().RemoveChatTab(tab);
    }
    AutoMatchHideScreen(this, main);
    // End left the team already; a team made meanwhile goes too.
    if (automatch != nullptr) automatch->LeaveTeam();
    return;
  }
  // 1. and 2.
  m_pAutoMatch = AutoMatchBeginSession(m_pSetup, m_ChangeSink);
  // 3.
  CloseInviteList();
  // 4. A player who accepted an invitation is in the leader's room already.
  if (!m_pAutoMatch->HasTeamRoom()) m_pAutoMatch->CreateTeam();
  // Row 0 must be in place before the others are added. A member who is not the leader then lists
  // those already there, with race -1 until they report their own.
  ResetMembers();
  if (!m_pAutoMatch->IsTeamLeader() && m_pAutoMatch->HasTeamRoom())
    for (const auto& member : m_pAutoMatch->TeamMembers()) AddMember(member.first, member.second, -1);
  RefillModes();
  // 5.
  if (const char* race = AutoMatchVariable(kTeamRaceVar)) m_apRows[0]->RaceBox()->SelectByText(race);
  const char* mode = AutoMatchVariable(kTeamModeVar);
  if (mode != nullptr) m_pType->SelectByText(mode);
  // The map list has to be filled for the mode before the stored check marks can be put back.
  OnModeChanged(m_pType, nullptr);
  AutoMatchRestoreMaps(*m_pMaps, m_pType, mode, AutoMatchVariable(kTeamMapsVar));
  // Takes the restored marks as already known, so the first frame does not see them as a change
  // and send them.
  g_dwTeamSentMask = CheckedMask();
  // 6. and 7.
  UpdateButtons();
  // Connected after the stored choices are back, so restoring them runs no change handlers. That
  // is why the race has to be sent explicitly next.
  Connect();
  // 8.
  m_pAutoMatch->SetTeamRace(m_apRows[0]->Race());
  AskTeamPoints();
  // 9.
  NGameNet::CLobby* lobby = TeamLobby(m_pAutoMatch);
  // The lobby may be missing, and the helper is told so; the main menu pointer can be null as
  // well.
  AutoMatchShowScreen(this, main, lobby != nullptr);
  // 10.
  const std::string title = AutoMatchText("AutoPlayWait1280.TeamLabel.Text");
  m_nChatTab = GetInternetScreens().AddChatTab(title.c_str(), title.c_str());
  // An id of 0 means that no tab was made; the screen then works without team chat, and the chat
  // handlers return early on the null panel.
  m_pChatPanel = m_nChatTab != 0 ? GetInternetScreens().ChatTabPanel(m_nChatTab) : nullptr;
  if (m_pChatPanel != nullptr) m_ChatSentSink.Reconnect(&m_pChatPanel->m_Sent);
  if (m_nChatTab != 0) GetInternetScreens().UpdateCloseButton(m_nChatTab);
}
