/*
 * Lets a player choose a mode, a race and maps, searches for an automatic match and enters the
 * matched game. Showing the screen begins an automatch session, refills the boxes from the console
 * variables and then connects the event sinks; hiding disconnects them, stores the choices and
 * ends the session. While shown, the frame event drives the automatch and notices a moved caret or
 * changed ticks, and the automatch's own events refresh the controls or start the game.
 * m_pAutoMatch is set just between showing and hiding, so most handlers test it. The previewed row
 * and the map mask are globals that outlive the screen object.
 */
#include "menus/AutoPlayWaitScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiCheckListBox.h"
#include "gui/controls/GuiLabel.h"
#include "menus/AutoMatchGameSetup.h"
#include "menus/AutoMatchScreenParts.h"
#include "menus/CreateGameWnd.h"
#include "menus/CustomGameList.h"
#include "menus/FrontEnd.h"
#include "menus/InetPanel.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuFrame.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/lobby/AutoMatch.h"
#include "net/lobby/LobbyClient.h"
#include "platform/win32/Win32FileSearch.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32Time.h"

CMenuScreen* g_pAutoPlayWaitScreen = nullptr;

namespace {

// Console variables of the last choices.
const char kAutoPlayRaceVar[] = "inet_autorace";
const char kAutoPlayModeVar[] = "inet_automode";
const char kAutoPlayMapsVar[] = "inet_automaps";

// The program-wide values: the map row last previewed and the mask last
// handed to the automatch.
int g_iAutoPlayPreviewedRow = -1;
// Starts with all 32 bits set; SetVisible replaces it with the restored ticks before the frame
// sink is connected.
DWORD g_dwAutoPlayMask = static_cast<DWORD>(-1);

CMenuScreen* MakeAutoPlayWaitScreen() { return new CAutoPlayWaitScreen(); }

bool AutoPlayFileExists(const std::string& path) {
  // A folder that bears the scenario's name does not count as the file, so AutoPlayMapPath then
  // falls back to the data set.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void RegisterAutoPlayWaitScreen() { RegisterMenuScreen(&g_pAutoPlayWaitScreen, &MakeAutoPlayWaitScreen); }

DWORD AutoPlayCheckedMask(const CGuiCheckListBox& list) {
  DWORD mask = 0;
  // The bit comes from the row's data, not its position: checked rows with data 0, 2 and 5 give 1
  // + 4 + 32 = 37. Data 3 and 35 share bit 3, so rows stay distinct only while their remainders
  // differ. An empty list gives 0.
  for (INT row = 0; row < list.GetRowCount(); ++row)
    if (list.IsRowChecked(row)) mask |= 1u << (list.GetRow(row).dwUserData % 32);
  return mask;
}

void AutoPlaySetCheckedMask(CGuiCheckListBox& list, DWORD mask) {
  // Rows whose bit is clear are unchecked too: mask 5 checks the rows with data 0 and 2 and clears
  // one with data 1. Bits that belong to no row have no effect.
  for (INT row = 0; row < list.GetRowCount(); ++row)
    list.SetRowChecked(row, (mask & (1u << (list.GetRow(row).dwUserData % 32))) != 0);
}

std::string AutoPlayMapPath(const std::string& name) {
  char path[1024];
  // A path longer than the buffer is cut at 1023 characters and still terminated.
  std::snprintf(path, sizeof(path), "%s\\Scenario\\Skirmish\\%s.scn",
                XxxGameSessionLink().GetInstallFolder().c_str(), name.c_str());
  std::string text = path;
  // The install folder ends with its separator already.
  const size_t doubled = text.find("\\\\");
  // Joining "D:\Game\" with the format yields "D:\Game\\Scenario"; dropping one character leaves
  // "D:\Game\Scenario". Just the first doubled pair is reduced.
  if (doubled != std::string::npos) text.erase(doubled, 1);
  if (AutoPlayFileExists(text)) return text;
  // The fallback path is returned without a test for its existence, so the caller learns of a
  // missing scenario only on opening it.
  return std::string(CREATEGAME_DATASET_SCENARIOS) + name + ".scn";
}

std::string AutoPlayRaceName(int race) {
  const SRace* r = g_GameData.m_Races.GetAt(race);
  // A race number without an entry gives an empty name.
  if (r == nullptr) return std::string();
  CXxxString text;
  GuiTranslateText(text, (std::string("Race.") + r->szName).c_str(), r->szName);
  const std::string shown = text.GetText();
  return shown.empty() ? r->szName : shown;
}

DWORD CAutoPlayWaitScreen::RememberedMask() { return g_dwAutoPlayMask; }
void CAutoPlayWaitScreen::ForgetRemembered() {
  g_iAutoPlayPreviewedRow = -1;
  g_dwAutoPlayMask = static_cast<DWORD>(-1);
}

CAutoPlayWaitScreen::CAutoPlayWaitScreen() : CAutoMatchScreen("AutoPlayWaitScreen") {
  Build();
  // The base version is called so that the hiding branch of SetVisible, which stores choices and
  // ends a session, does not run before a session exists.
  CGuiWindow::SetVisible(false);
}

CAutoPlayWaitScreen::~CAutoPlayWaitScreen() {
  // The sinks are detached first, so no event reaches a half-destroyed screen.
  Disconnect();
  // Matters when the screen is destroyed while shown: after a normal hiding m_pAutoMatch is null
  // already. The automatch must not keep a setup that goes away with the screen.
  if (m_pSetup != nullptr && m_pAutoMatch != nullptr) m_pAutoMatch->SetMatchSetup(nullptr);
  m_ChangeSink.Reconnect(nullptr);
}

// Runs once, from the constructor. The races are filled here for good, while the modes and maps
// are filled anew at each showing.
void CAutoPlayWaitScreen::Build() {
  m_pMain = new CInetPanel("AutoPlayWait1280", -1, SRect{40, 120, 1000, 900});
  AddChild(m_pMain);
  m_pPreviewHost = AutoMatchAddPreviewHost(m_pMain, SRect{500, 60, 940, 560}, m_Preview, &m_pMinimap);
  AutoMatchFrameScreen(this);
  auto* buttons = new CInetPanel("ButtonPanel_AutoPlay", -1, SRect{1010, 120, 1272, 400});
  AddChild(buttons);
  auto* settings = new CInetPanel("AutoPlay_PlayerSetting", -1, SRect{20, 20, 460, 120});
  m_pMain->AddChild(settings);
  m_pStart = new CGuiButton("Start", SRect{0, 0, 262, 56});
  m_pBack = new CGuiButton("Back", SRect{0, 70, 262, 126});
  buttons->AddChild(m_pStart);
  buttons->AddChild(m_pBack);
  m_pStatus = new CGuiLabel("Status", SRect{20, 600, 940, 640});
  m_pType = new CGuiComboBox("Type", SRect{20, 140, 460, 170});
  m_pMaps = new CGuiCheckListBox("map", SRect{20, 190, 460, 560});
  m_pMain->AddChild(m_pStatus);
  m_pMain->AddChild(m_pType);
  m_pMain->AddChild(m_pMaps);
  m_pName = new CGuiLabel("Name", SRect{0, 0, 440, 30});
  m_pRace = new CGuiComboBox("Race", SRect{0, 50, 440, 80});
  settings->AddChild(m_pName);
  settings->AddChild(m_pRace);
  LoadLayout(AUTOPLAY_LAYOUT);
  m_Preview.Attach(m_pPreviewHost);
  AutoMatchFillRaces(m_pRace);
}

int CAutoPlayWaitScreen::SelectedMode() const {
  const CGuiItem* item = m_pType->GetSelectedItem();
  // Mode 1 stands in when nothing is selected, the same mode FillModes selects by default.
  return item != nullptr ? static_cast<int>(item->GetUserData()) : 1;
}

void CAutoPlayWaitScreen::FillModes() {
  m_pType->Clear();
  for (int mode = 0; mode <= 4; ++mode)
    AutoMatchAddItem(m_pType, AutoMatchText(CAutoMatch::GetModeTextKey(mode)), mode);
  m_pType->SelectByData(1);
  // Called by hand because SetVisible runs this before Connect, when the box's change event does
  // not reach the screen yet; without it the map list would not match the mode.
  OnModeChanged(m_pType, nullptr);
}

INT CAutoPlayWaitScreen::OnModeChanged(CGuiComboBox*, const char*) {
  // Without a session the shared instance supplies the maps, so the list can be filled at any
  // time.
  const CAutoMatch& automatch = m_pAutoMatch != nullptr ? *m_pAutoMatch : CAutoMatch::Instance();
  if (AutoMatchFillMaps(*m_pMaps, automatch, SelectedMode(), g_iAutoPlayPreviewedRow))
    PreviewMap(m_pMaps->GetRow(0).text);
  return 0;
}

void CAutoPlayWaitScreen::PreviewMap(const std::string& name) {
  g_GameControl.InitGame(true, false);
  AutoMatchPreviewMap(name, m_Preview, m_strPreviewed);
}

INT CAutoPlayWaitScreen::OnMenuFrame() {
  if (m_pAutoMatch != nullptr) m_pAutoMatch->Think(GetTickCount());
  // The caret's row is kept in the global, which is why the row to preview is read from there
  // after the call.
  if (AutoMatchCaretMoved(*m_pMaps, g_iAutoPlayPreviewedRow)) PreviewMap(m_pMaps->GetRow(g_iAutoPlayPreviewedRow).text);
  // At least half of the maps stay accepted.
  if (AutoMatchTakeMask(*m_pMaps, g_dwAutoPlayMask) && m_pAutoMatch != nullptr) m_pAutoMatch->SetMaps(g_dwAutoPlayMask);
  return 0;
}

void CAutoPlayWaitScreen::UpdateControls() {
  // A search locks mode, maps and Back, but the race stays open until a match is being created,
  // since OnRaceChanged can pass a new race to a running search. Start turns into Stop while busy
  // and is disabled without an automatch or with negative experience.
  const CAutoMatch* automatch = m_pAutoMatch;
  const bool busy = automatch != nullptr && (automatch->IsSearching() || automatch->IsCreatingMatch());
  AutoMatchSetText(m_pStart, AutoMatchText(busy ? "Menu.AutoMacth.Button.Stop" : "Menu.AutoMacth.Button.Start"));
  m_pStart->SetDisabled(automatch == nullptr || automatch->GetExperience() < 0);
  m_pRace->SetDisabled(automatch != nullptr && automatch->IsCreatingMatch());
  m_pType->SetDisabled(busy);
  m_pMaps->SetDisabled(busy);
  m_pBack->SetDisabled(busy);
  AutoMatchSetText(m_pStatus, automatch != nullptr ? automatch->GetStatusText() : std::string());
}

INT CAutoPlayWaitScreen::OnChange() {
  UpdateControls();
  return 0;
}

INT CAutoPlayWaitScreen::OnStart(CGuiButton*) {
  // The same button stops: when a running search was cancelled, the click is used up and no new
  // search begins.
  if (m_pAutoMatch == nullptr || AutoMatchCancelSearch(*m_pAutoMatch)) return 0;
  const CGuiItem* race = m_pRace->GetSelectedItem();
  // A missing race selection is passed as -1. The mask is read from the list at this moment, not
  // from the remembered global.
  m_pAutoMatch->Search(SelectedMode(), AutoPlayCheckedMask(*m_pMaps),
                       race != nullptr ? static_cast<int>(race->GetUserData()) : -1, m_pAutoMatch->GetLevel());
  return 0;
}

INT CAutoPlayWaitScreen::OnRaceChanged(CGuiComboBox*, const char*) {
  const CGuiItem* race = m_pRace->GetSelectedItem();
  if (m_pAutoMatch != nullptr && race != nullptr) m_pAutoMatch->SetRace(static_cast<int>(race->GetUserData()));
  return 0;
}

INT CAutoPlayWaitScreen::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // The base class gets the key first; the Start and Back buttons see just what it leaves
  // unhandled.
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, m_pStart, m_pBack) ? 1 : 0;
}

INT CAutoPlayWaitScreen::OnBusy() {
  SetDisabled(true);
  return 0;
}

INT CAutoPlayWaitScreen::OnIdle() {
  SetDisabled(false);
  return 0;
}

INT CAutoPlayWaitScreen::OnBack(CGuiButton*) {
  // Hiding comes first, so the choices are stored and the session is ended before the custom game
  // list appears.
  SetVisible(false);
  if (g_pCustomGameList != nullptr) g_pCustomGameList->SetVisible(true);
  return 0;
}

INT CAutoPlayWaitScreen::OnLeave() {
  // Without the visibility test, leaving the lobby would open the custom game list even when this
  // screen was not in use.
  if (IsVisible()) OnBack(nullptr);
  return 0;
}

INT CAutoPlayWaitScreen::OnDisconnected(DWORD, const char*) { return OnLeave(); }

INT CAutoPlayWaitScreen::OnMatchReady() {
  AutoMatchEnterGame(this);
  return 0;
}

// Needs m_pAutoMatch to be set, as it is used here without a test. m_ChangeSink is missing on
// purpose: the session helpers take care of it.
void CAutoPlayWaitScreen::Connect() {
  FrontEndFrameEvent().Add(&m_FrameSink);
  m_pBack->m_Clicked.Add(&m_BackSink);
  m_pStart->m_Clicked.Add(&m_StartSink);
  m_pType->m_OnChange.Add(&m_ModeSink);
  m_pRace->m_OnChange.Add(&m_RaceSink);
  m_pAutoMatch->m_OnBusy.Add(&m_BusySink);
  m_pAutoMatch->m_OnIdle.Add(&m_IdleSink);
  m_pAutoMatch->m_OnMatchReady.Add(&m_ReadySink);
  // Without an online lobby there is no disconnection to listen for.
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->m_OnDisconnected.Add(&m_DisconnectedSink);
  InternetMainMenuEvents().m_LeavingLobby.Add(&m_LeaveSink);
}

// Called on hiding and again by the destructor, so it has to cope with sinks that are detached
// already.
void CAutoPlayWaitScreen::Disconnect() {
  for (IEventSink<INT>* sink : {static_cast<IEventSink<INT>*>(&m_FrameSink), static_cast<IEventSink<INT>*>(&m_BusySink),
                                static_cast<IEventSink<INT>*>(&m_IdleSink), static_cast<IEventSink<INT>*>(&m_ReadySink),
                                static_cast<IEventSink<INT>*>(&m_LeaveSink)})
    sink->Reconnect(nullptr);
  m_BackSink.Reconnect(nullptr);
  m_StartSink.Reconnect(nullptr);
  m_ModeSink.Reconnect(nullptr);
  m_RaceSink.Reconnect(nullptr);
  m_DisconnectedSink.Reconnect(nullptr);
}

void CAutoPlayWaitScreen::StoreVariables() {
  AutoMatchStoreChoices(kAutoPlayRaceVar, kAutoPlayModeVar, kAutoPlayMapsVar, m_pRace, m_pType, *m_pMaps);
}

void CAutoPlayWaitScreen::SetVisible(bool visible) {
  auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
  // A repeated show goes to the base class alone and a repeated hide does nothing, so a session is
  // neither begun nor ended twice.
  if (visible == IsVisible()) {
    if (visible) CMenuScreen::SetVisible(true);
    return;
  }
  if (!visible) {
    Disconnect();
    // Stored while the boxes and the map list still hold the player's choices.
    StoreVariables();
    AutoMatchEndSession(m_pAutoMatch, m_pSetup, m_ChangeSink);
    CAutoMatch* automatch = m_pAutoMatch;
    // Cleared before the screen is hidden, so handlers called from then on find no automatch; the
    // local copy is kept for the final reset.
    m_pAutoMatch = nullptr;
    AutoMatchHideScreen(this, main);
    if (automatch != nullptr) automatch->ResetSession();
    return;
  }
  m_pAutoMatch = AutoMatchBeginSession(m_pSetup, m_ChangeSink);
  m_pAutoMatch->ResetSearchSettings();
  FillModes();
  if (const char* race = AutoMatchVariable(kAutoPlayRaceVar)) m_pRace->SelectByText(race);
  const char* mode = AutoMatchVariable(kAutoPlayModeVar);
  // The stored mode's maps must be listed before AutoMatchRestoreMaps can check them, and no sink
  // is connected yet to do it.
  if (mode != nullptr && m_pType->SelectByText(mode)) OnModeChanged(m_pType, nullptr);
  AutoMatchRestoreMaps(*m_pMaps, m_pType, mode, AutoMatchVariable(kAutoPlayMapsVar));
  g_dwAutoPlayMask = AutoPlayCheckedMask(*m_pMaps);
  UpdateControls();
  // Connected after the restoring, so the selections above do not come back as player input.
  Connect();
  NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  if (lobby != nullptr) {
    CXxxString name(lobby->m_strOwnNickname.c_str());
    // Shortens the nickname to the label's width in its font.
    GuiFitText(name, m_pName->GetObjectRect().Width(), m_pName->GetFont());
    AutoMatchSetText(m_pName, name.GetText());
  }
  AutoMatchShowScreen(this, main, lobby != nullptr);
  // The race was restored before the sinks were connected, so the automatch is told of it here.
  OnRaceChanged(m_pRace, nullptr);
}
