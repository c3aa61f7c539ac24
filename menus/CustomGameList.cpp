/*
 * Shows the internet lobby's custom games, previews the selected one and joins its room. Showing
 * the screen builds it once, fills the filter panel from the console variables and sends the lobby
 * a query; the lobby answers with listing events that add, change and remove rows. A selection
 * looks for this computer's own copy of the listed file and previews it beside the texts the host
 * sent. A join runs over several menu frames: the button starts a countdown, the frame handler
 * starts the join, and the manager's result opens the staging room or a failure box. Hiding the
 * screen stops the listing and abandons a join whose box is still open.
 */
#include "menus/CustomGameList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/system/Countries.h"
#include "core/system/XxxSystem.h"
#include "core/containers/TextUtilities.h"
#include "files/Console.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "game/settings/GameSettings.h"
#include "gui/GuiInteraction.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/TeamAutoMatchScreen.h"
#include "menus/CreateGameWnd.h"
#include "menus/CustomGameFilterDlg.h"
#include "menus/InternetMainMenu.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/StagingRoomMgr.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyProtocol.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32Time.h"

CMenuScreen* g_pCustomGameList = nullptr;

// The room keys requested with every listing. Each key the row text and the preview read is among
// them, so a new read there needs its number here too.
const int kCustomGameListKeys[26] = {1, 51, 52, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70,
                                     53, 9, 12, 71, 7, 73, 74, 75, 76, 77, 8, 10, 72};

namespace {

// Replacements for what the screen calls in the rest of the program. Each use tests its member
// first and takes the program's own when it is unset.
SCustomGameListCalls g_ListCalls;

CMenuScreen* MakeCustomGameList() { return new CCustomGameList(); }

// The order matters: Create makes the first nine as the right-hand column, while "OkBtn", the
// last, is made inside the filter panel.
const char* const kListButtons[] = {"BasicOptionsBtn", "FilterBtn",       "PlayGameBtn",   "PlayTeamGameBtn",
                                    "JoinCustomGameBtn", "CreateCustomGameBtn", "LoadSavedGameBtn", "ViewReplayBtn",
                                    "BackBtn",         "OkBtn"};

std::string ListText(const char* key) { return XxxGetLocalizedTextC(key, "").GetText(); }

std::string ListConsoleText(const char* name) {
  if (g_pConsole == nullptr) return "";
  const int index = g_pConsole->FindVariable(name);
  const char* text = index > 0 ? g_pConsole->GetVariableString(index) : nullptr;
  return text != nullptr ? text : "";
}

void ListSetVariable(const char* name, int value) {
  if (g_pConsole == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  g_pConsole->SetVariableText(g_pConsole->FindVariable(name), text);
}

int ListSelectedValue(CGuiComboBox* combo, int fallback) {
  const CGuiItem* item = combo != nullptr ? combo->GetSelectedItem() : nullptr;
  return item != nullptr ? static_cast<int>(item->GetUserData()) : fallback;
}

void AddListValue(CGuiComboBox* combo, const std::string& text, int value) {
  if (CGuiItem* item = combo->AddItem(text.c_str(), nullptr)) item->SetUserData(static_cast<DWORD>(value));
}

// The part of a path after its last "\" or "/".
std::string ListFileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whether the country lies in the region or one below it.
bool ListCountryInRegion(const SXxxCountry& country, DWORD region) {
  // Climbs from the country's own region through its parents until a match or the top, which is 0.
  // A country therefore also belongs to every region above its own.
  for (DWORD r = country.region; r != 0; r = XxxGetRegionParent(r))
    if (r == region) return true;
  return false;
}

}  // namespace

void RegisterCustomGameList() { RegisterMenuScreen(&g_pCustomGameList, &MakeCustomGameList); }
void SetCustomGameListCalls(const SCustomGameListCalls& calls) { g_ListCalls = calls; }

// Builds the lobby's filter text from the choices that are not "any"; with none, the text is empty
// and nothing is filtered. A region whose flag is 4 gives " (region & 4) = 4", and a game type of
// 1 then adds " and ", the name of key 71 and " = 1". The first condition starts with a space, the
// later ones with " and ".
std::string CustomGameFilterQuery(int region, int country, int gameType, int observers) {
  std::string text;
  const SXxxRegion* regions = XxxGetRegionTable();
  if (region > 0 && region < XXX_REGION_COUNT) {
    const std::string code = std::to_string(regions[region].flag);
    text += " (region & " + code + ") = " + code;
  }
  // A country counts only together with a valid region, just as the panel enables its country box
  // only under one.
  if (region > 0 && region < XXX_REGION_COUNT && country > 0 && country < XXX_COUNTRY_COUNT) {
    text += text.empty() ? " " : " and ";
    text += std::string("country = '") + XxxGetCountryTable()[country].code2 + "'";
  }
  if (gameType != -1 && gameType >= 0 && gameType < 3) {
    text += text.empty() ? " " : " and ";
    text += std::string(LobbyRoomKeyName(71)) + " = " + std::to_string(gameType);
  }
  if (observers != -1 && observers >= 0 && observers < 4) {
    text += text.empty() ? " " : " and ";
    text += std::string(LobbyRoomKeyName(74)) + " = " + std::to_string(observers);
  }
  return text;
}

// Looked up once and passed to each row, so that a long listing does not fetch the localized names
// again for every game.
SCustomGameRowNames CustomGameRowNames() {
  SCustomGameRowNames names;
  for (int t = 0; t < 3; ++t) names.gameTypes[t] = CGameSettings::GetGameTypeName(t);
  names.savedGame = ListText("GameMode.SavedGame.Name");
  names.replay = ListText("GameMode.Replay.Name");
  return names;
}

std::string CustomGameRowText(const RoomKeyTable& keys) { return CustomGameRowText(keys, CustomGameRowNames()); }

// A mode of 0 gives, for host "Host1" with 2 of 8 players, key 51 "Evening" and path
// "Maps\Isle.scn": "Host1 - 2/8 - Evening - ", the type's name, " - Isle.scn". Other modes add a
// bracketed word after the host: 1 the saved game's, anything else the replay's. Mode -1 gives an
// empty text.
std::string CustomGameRowText(const RoomKeyTable& keys, const SCustomGameRowNames& names) {
  const int mode = keys.GetInt(52, 0);
  if (mode == -1) return "";
  // Remote texts lose their control bytes (the lobby removed them already).
  const std::string host = LobbyPlainText(keys.GetString(1));
  const int players = keys.GetInt(8, 0);
  const int maximum = keys.GetInt(10, 0);
  const std::string key51 = LobbyPlainText(keys.GetString(51));
  const int type = keys.GetInt(71, -1);
  // A type outside 0-2 has no name.
  const char* typeText = type >= 0 && type < 3 ? names.gameTypes[type].c_str() : "";
  const std::string scenario = LobbyPlainText(ListFileNamePart(keys.GetString(61)));
  // A longer row is cut at kCustomGameRowMax characters, since snprintf never writes past the
  // buffer and always ends the text.
  char row[kCustomGameRowMax + 1];
  if (mode == 0) {
    std::snprintf(row, sizeof(row), "%s - %d/%d - %s - %s - %s", host.c_str(), players, maximum, key51.c_str(),
                  typeText, scenario.c_str());
  } else {
    const std::string& modeText = mode == 1 ? names.savedGame : names.replay;
    std::snprintf(row, sizeof(row), "%s [%s] - %d/%d - %s - %s - %s", host.c_str(), modeText.c_str(), players, maximum,
                  key51.c_str(), typeText, scenario.c_str());
  }
  return row;
}

// A forced address wins over the listed one and gets the game port only if it has none: "myhost"
// with port 8871 becomes "myhost:8871", while "myhost:9000" stays as it is.
std::string CustomGameJoinAddress(const std::string& forced, int gamePort, const std::string& listed) {
  if (forced.empty()) return listed;
  if (forced.find(':') != std::string::npos) return forced;
  return forced + ":" + std::to_string(gamePort);
}

// Logins are listened to from here on, before Create has made any control, so the handlers have to
// cope with a screen that is not built yet.
CCustomGameList::CCustomGameList() : CMenuScreen("CustomGameList") {
  InternetMainMenuEvents().m_LoggedIn.Add(&m_LoggedInSink);
  CGuiWindow::SetVisible(false);
}

// The rows are freed while the list view can still be told to let go of them. Then every sink that
// calls into this object is detached, and last the view gives up m_Root, which belongs to this
// object and must not be reached after it is gone.
CCustomGameList::~CCustomGameList() {
  ClearGames();
  m_ListingSink.Reconnect(nullptr);
  m_FrameSink.Reconnect(nullptr);
  m_JoinSink.Reconnect(nullptr);
  m_BoxSink.Reconnect(nullptr);
  m_LoggedInSink.Reconnect(nullptr);
  m_FilterSink.Reconnect(nullptr);
  m_RegionSink.Reconnect(nullptr);
  m_SelectSink.Reconnect(nullptr);
  m_ActivateSink.Reconnect(nullptr);
  for (auto& sink : m_ButtonSinks) sink->Reconnect(nullptr);
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
}

DWORD CCustomGameList::Now() const { return g_ListCalls.now ? g_ListCalls.now() : GetTickCount(); }

// Null when there is no such child or it is of another type; callers have to test for it. The
// search covers the whole tree, so it also finds controls a layout has moved into another window.
CGuiButton* CCustomGameList::Button(const char* name) const {
  return dynamic_cast<CGuiButton*>(const_cast<CCustomGameList*>(this)->FindChild(name, true));
}
CGuiComboBox* CCustomGameList::Combo(const char* name) const {
  return dynamic_cast<CGuiComboBox*>(const_cast<CCustomGameList*>(this)->FindChild(name, true));
}

// Runs once, at the first show. The controls are made in code, the layout is loaded over them, and
// only then are pointers taken and sinks added, so that these refer to the controls finally in
// use.
void CCustomGameList::Create() {
  if (m_bCreated) return;
  SetObjectRect(0, 0, 1280, 1024);
  m_pMainWnd = new CGuiWindow("MainWnd", -1, SRect{0, 0, 1280, 1024});
  m_pPreview = new CGuiWindow("GamePreview", -1, SRect{600, 130, 990, 700});
  for (CGuiWindow* window : {m_pMainWnd, m_pPreview}) window->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  // The screen-wide window only groups: it draws nothing of its own (a
  // window's transparency would hide its children with it).
  m_pMainWnd->SetBackground(nullptr);
  m_pMainWnd->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
  AddChild(m_pMainWnd);
  m_pMainWnd->AddChild(m_pPreview);
  m_pPreview->AddChild(new CPreviewMinimapLabel(&m_PreviewPanel, GAMEPREVIEW_MINIMAP));
  m_pPreview->SetVisible(false);
  // The controls a layout may move; made first so that none is missing.
  m_pList = new CGuiItemView("CustomGameList", SRect{20, 130, 580, 700});
  m_pMainWnd->AddChild(m_pList);
  m_pFilterPanel = new CGuiWindow("FilterPanel", -1, SRect{600, 130, 990, 700});
  m_pFilterPanel->SetPropertyByName("TitleBarHeight", static_cast<INT>(0));
  m_pMainWnd->AddChild(m_pFilterPanel);
  const char* const combos[] = {"RegionCmb", "CountryCmb", "GameTypeCmb", "ObserversCmb"};
  // The boxes stand 70 apart: the first spans 30 to 60, the last 240 to 270, which leaves room for
  // the panel's button at 320.
  for (int i = 0; i < 4; ++i)
    m_pFilterPanel->AddChild(new CGuiComboBox(combos[i], SRect{20, 30 + 70 * i, 370, 60 + 70 * i}));
  m_pFilterPanel->AddChild(new CGuiButton("OkBtn", SRect{20, 320, 200, 370}));
  // The buttons in a column on the right, where the pre-menu has its own.
  for (int i = 0; i < 9; ++i) {
    // The tops run from 130 to 690, so the ninth button ends at 746.
    const INT top = 130 + i * 70;
    m_pMainWnd->AddChild(new CGuiButton(kListButtons[i], SRect{1010, top, 1272, top + 56}));
  }
  if (!LoadLayout(CUSTOMGAMELIST_LAYOUT)) MenuLogWarning("no custom game list layout %s", CUSTOMGAMELIST_LAYOUT);
  if (g_pInternetMainMenu != nullptr && GetParent() != g_pInternetMainMenu) g_pInternetMainMenu->AddChild(this);
  if (auto* found = dynamic_cast<CGuiItemView*>(FindChild("CustomGameList", true))) m_pList = found;
  if (auto* found = dynamic_cast<CGuiWindow*>(FindChild("FilterPanel", true))) m_pFilterPanel = found;
  if (auto* found = dynamic_cast<CGuiWindow*>(FindChild("GamePreview", true))) m_pPreview = found;
  // The filter boxes are looked for inside the panel only. Any of them may end up null here, which
  // is why the filling and reading code tests each one.
  m_pRegion = m_pFilterPanel != nullptr ? dynamic_cast<CGuiComboBox*>(m_pFilterPanel->FindChild("RegionCmb", true)) : nullptr;
  m_pCountry = m_pFilterPanel != nullptr ? dynamic_cast<CGuiComboBox*>(m_pFilterPanel->FindChild("CountryCmb", true)) : nullptr;
  m_pGameType =
      m_pFilterPanel != nullptr ? dynamic_cast<CGuiComboBox*>(m_pFilterPanel->FindChild("GameTypeCmb", true)) : nullptr;
  m_pObservers =
      m_pFilterPanel != nullptr ? dynamic_cast<CGuiComboBox*>(m_pFilterPanel->FindChild("ObserversCmb", true)) : nullptr;
  for (const char* name : kListButtons) {
    // "OkBtn" is taken from the filter panel first, so a button of the same name elsewhere on the
    // screen is not picked up instead.
    CGuiButton* button = name == std::string("OkBtn") && m_pFilterPanel != nullptr
                             ? dynamic_cast<CGuiButton*>(m_pFilterPanel->FindChild(name, true))
                             : Button(name);
    if (button == nullptr) continue;
    // One sink for each button, all leading to OnButton, which tells them apart by name. Held by
    // pointer, a sink keeps its address when the vector grows, which the buttons' listener lists
    // depend on.
    m_ButtonSinks.push_back(std::make_unique<CGuiButtonEventSink>(this, &CCustomGameList::OnButton));
    button->m_Clicked.Add(m_ButtonSinks.back().get());
  }
  m_pList->m_OnSelect.Add(&m_SelectSink);
  m_pList->m_OnDoubleClick.Add(&m_ActivateSink);
  // The dialog must exist by now to be heard: Create does not run a second time.
  if (auto* filter = dynamic_cast<CCustomGameFilterDlg*>(g_pCustomGameFilterDlg)) filter->m_Closed.Add(&m_FilterSink);
  if (m_pRegion != nullptr) m_pRegion->m_OnChange.Add(&m_RegionSink);
  if (CGuiButton* basic = Button("BasicOptionsBtn")) {
    basic->SetPropertyByName("ToggleButton", static_cast<INT>(1));
    // Called directly to set the starting state: options pressed, filter panel hidden.
    OnButton(basic);
  }
  if (CGuiButton* filter = Button("FilterBtn")) filter->SetPropertyByName("ToggleButton", static_cast<INT>(1));
  m_pList->SetRootItem(&m_Root);
  m_bCreated = true;
}

void CCustomGameList::SetVisible(bool visible) {
  // Cleared on showing and hiding alike, so a join clicked just before the screen went away does
  // not start later.
  m_iJoinCountdown = 0;
  auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
  if (!visible) {
    // An open box may belong to a running or failed join, so hiding the screen gives up that room
    // as well and undoes the shade and the disabling that came with it.
    if (m_MessageBox.IsOpen()) {
      CloseRoom();
      SetDisabled(false);
      ui::HideMenuShade();
      RestoreFocus();
      m_MessageBox.Close(0);
    }
    if (main != nullptr)
      main->HidePanel(this);
    else
      CMenuScreen::SetVisible(false);
    // Without frames neither the join countdown nor the waiting notice advances while the screen
    // is hidden.
    m_FrameSink.Reconnect(nullptr);
    if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->StopListing();
    if (g_pCustomGameFilterDlg != nullptr) g_pCustomGameFilterDlg->SetVisible(false);
    return;
  }
  Create();
  // State left by an earlier visit is reset: nothing is selected, no join is being timed (0 means
  // none) and the controls take input again.
  m_dwPreviewResult = kCustomGameNothingSelected;
  m_dwJoinStart = 0;
  SetDisabled(false);
  FrontEndFrameEvent().Add(&m_FrameSink);
  if (main != nullptr)
    main->ShowPanel(this);
  else
    CMenuScreen::SetVisible(true);
  // Listened to before BuildFilterQuery starts the listing below, so that its first events are not
  // missed.
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->m_OnGameListing.Add(&m_ListingSink);
  if (CGuiObject* search = FindChild("GameNameSearchWnd", true)) search->SetDisabled(true);
  if (CGuiObject* label = FindChild("CustomGameListLabel_2", true)) label->SetDisabled(true);
  // The order counts. The query is read from the boxes, so they are filled first; ShowGameInfo
  // treats a hidden screen as having no selection, so it comes after the showing.
  FillFilterPanel();
  BuildFilterQuery();
  ShowGameInfo();
}

// Only regions without a parent are offered here. A stored region that is not among them cannot be
// selected, and the box falls back to index 0, "any".
void CCustomGameList::FillFilterPanel() {
  if (m_pRegion == nullptr) return;
  const SXxxRegion* regions = XxxGetRegionTable();
  int region = CustomGameFilterVariable("g_InetCustomGameFilter_Region");
  if (region < 0 || region >= XXX_REGION_COUNT) region = 0;
  m_pRegion->Clear();
  for (int k = 0; k < XXX_REGION_COUNT; ++k)
    if (!regions[k].hasParent)
      AddListValue(m_pRegion, k == 0 ? ListText("Region.Any.Name") : XxxGetRegionName(regions[k].flag).GetText(), k);
  if (!m_pRegion->SelectByData(static_cast<DWORD>(region))) m_pRegion->SelectByData(0);
  // Takes the region really selected above, not the stored one, so the countries always fit the
  // box beside them.
  RefillCountries(ListSelectedValue(m_pRegion, 0), CustomGameFilterVariable("g_InetCustomGameFilter_Country"));
  if (m_pGameType != nullptr) {
    const int type = CustomGameFilterGameType(CustomGameFilterVariable("g_InetCustomGameFilter_GameType"));
    m_pGameType->Clear();
    AddListValue(m_pGameType, ListText("GameSettings.Type.Any.Name"), -1);
    for (int t = 0; t <= 2; ++t) AddListValue(m_pGameType, CGameSettings::GetGameTypeName(t), t);
    m_pGameType->SelectByData(static_cast<DWORD>(type));
  }
  if (m_pObservers != nullptr) {
    const int observers = CustomGameFilterObservers(CustomGameFilterVariable("g_InetCustomGameFilter_Observers"));
    m_pObservers->Clear();
    AddListValue(m_pObservers, ListText("GameSettings.Observers.Any.Name"), -1);
    for (int o = 0; o <= 3; ++o) AddListValue(m_pObservers, CGameSettings::GetObserversName(o), o);
    m_pObservers->SelectByData(static_cast<DWORD>(observers));
  }
}

// A country outside the table, or any country without a region, becomes 0, "any". With region 0
// the box holds that single choice and is disabled.
void CCustomGameList::RefillCountries(int region, int country) {
  if (m_pCountry == nullptr) return;
  if (country < 0 || country >= XXX_COUNTRY_COUNT || region <= 0 || region >= XXX_REGION_COUNT) country = 0;
  m_pCountry->Clear();
  AddListValue(m_pCountry, ListText("Country.Any.Name"), 0);
  if (region > 0 && region < XXX_REGION_COUNT) {
    const DWORD flag = XxxGetRegionTable()[region].flag;
    const SXxxCountry* countries = XxxGetCountryTable();
    // Starts at 1 because 0 already stands for "any country".
    for (int c = 1; c < XXX_COUNTRY_COUNT; ++c)
      if (ListCountryInRegion(countries[c], flag)) AddListValue(m_pCountry, XxxGetCountryName(&countries[c]).GetText(), c);
  }
  if (!m_pCountry->SelectByData(static_cast<DWORD>(country))) m_pCountry->SelectByData(0);
  m_pCountry->SetDisabled(region == 0);
}

// The old country may not lie in the new region, so the choice returns to "any". The listing
// itself changes only when the panel's button is pressed.
INT CCustomGameList::OnRegionChanged(CGuiComboBox*, const char*) {
  RefillCountries(ListSelectedValue(m_pRegion, 0), 0);
  return 0;
}

// Stores the boxes' choices in the console variables and starts a listing with the same values.
// The filter text is remembered even when there is no online lobby to send it to.
void CCustomGameList::BuildFilterQuery() {
  const int region = ListSelectedValue(m_pRegion, 0);
  // The region is stored only when one is selected, so an empty box does not overwrite the stored
  // value with the fallback.
  if (m_pRegion != nullptr && m_pRegion->GetSelectedItem() != nullptr)
    ListSetVariable("g_InetCustomGameFilter_Region", region);
  const int country = ListSelectedValue(m_pCountry, 0);
  if (m_pCountry != nullptr) ListSetVariable("g_InetCustomGameFilter_Country", country);
  const int type = ListSelectedValue(m_pGameType, -1);
  if (m_pGameType != nullptr) ListSetVariable("g_InetCustomGameFilter_GameType", type);
  const int observers = ListSelectedValue(m_pObservers, -1);
  if (m_pObservers != nullptr) ListSetVariable("g_InetCustomGameFilter_Observers", observers);
  m_strLastFilter = CustomGameFilterQuery(region, country, type, observers);
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby())
    lobby->StartListing(m_strLastFilter, std::vector<int>(std::begin(kCustomGameListKeys), std::end(kCustomGameListKeys)));
}

int CCustomGameList::FindRow(const SLobbyListedGame* game) const {
  // The set answers for an unknown game without walking the rows, which matters when a long
  // listing adds games one by one. It has to change together with m_Rows, or a listed game would
  // not be found.
  if (m_Listed.count(game) == 0) return -1;
  for (size_t i = 0; i < m_Rows.size(); ++i)
    if (m_Rows[i].game == game) return static_cast<int>(i);
  return -1;
}

std::string CCustomGameList::RowText(size_t row) const {
  return row < m_Rows.size() ? std::string(m_Rows[row].item->GetText().GetText()) : std::string();
}

// Matches the view's selected item against the rows. The result is the listing's own object, not a
// copy, so it must not be kept beyond the event that removes the game or clears the list.
const SLobbyListedGame* CCustomGameList::SelectedGame() const {
  if (m_pList == nullptr) return nullptr;
  const CGuiItem* selected = m_pList->GetSelectedItem();
  for (const SRow& row : m_Rows)
    if (row.item == selected) return row.game;
  return nullptr;
}

void CCustomGameList::SelectRow(size_t row) {
  // Rows added since the last drawing are not in the view yet and could not be selected there.
  FlushView();
  if (m_pList != nullptr && row < m_Rows.size()) m_pList->SelectItem(m_Rows[row].item);
  ShowGameInfo();
}

void CCustomGameList::FlushView() {
  // The selection is read before the refresh and handed to it, so the player's choice survives new
  // rows coming in.
  if (m_bViewStale) RefreshView(m_pList != nullptr ? m_pList->GetSelectedItem() : nullptr);
}

// However many games were added since the last frame, the view takes them here in one go.
INT CCustomGameList::Draw() {
  FlushView();
  return CMenuScreen::Draw();
}

// Giving the view its root again makes it take in the changed rows. The selected item is put back
// afterwards; it must still exist, so a caller that has deleted it passes null.
void CCustomGameList::RefreshView(CGuiItem* selected) {
  m_bViewStale = false;
  if (m_pList == nullptr) return;
  m_pList->SetRootItem(&m_Root);
  if (selected != nullptr) m_pList->SelectItem(selected);
}

void CCustomGameList::ClearGames() {
  // The view lets go of the rows first and takes the empty root once:
  // deleting the rows through the view would lay the list out again for
  // every row, which a listing of a thousand games feels.
  m_bViewStale = false;
  if (m_pList != nullptr) {
    m_pList->ClearSelection();
    m_pList->SetRootItem(nullptr);
  }
  for (SRow& row : m_Rows) {
    // Cut off from the root first, so the item holds no link into the tree while it is deleted.
    // The root's own list of children is emptied in one step after the loop.
    row.item->m_pParent = nullptr;
    delete row.item;
  }
  m_Rows.clear();
  m_Listed.clear();
  // The localized names are read again for the next listing.
  m_bRowNamesRead = false;
  m_Root.m_SubItems.clear();
  if (m_pList != nullptr) m_pList->SetRootItem(&m_Root);
  ShowGameInfo();
}

// Keeps the rows in step with the lobby, one event for each game. Events that come before Create,
// or of a kind outside 0 to 3, are ignored, as are a second add of a listed game and changes to
// one not listed.
INT CCustomGameList::OnGameListing(const SLobbyListedGame* game, int kind) {
  if (!m_bCreated || kind < 0 || kind > 3) return 0;
  if (kind == kGameListingCleared) {
    ClearGames();
    return 0;
  }
  if (game == nullptr) return 0;
  const int row = FindRow(game);
  if (kind == kGameListingRemoved) {
    if (row < 0) return 0;
    // Both this and the item to keep are worked out before the row goes, since the lookup needs
    // the row. If the removed game was the selected one, nothing is selected again and the preview
    // is cleared.
    const bool selected = SelectedGame() == game;
    CGuiItem* keep = selected ? nullptr : m_pList->GetSelectedItem();
    // The view drops the item before it is freed; the row and the set entry follow, so no pointer
    // to the game stays behind.
    m_pList->DeleteItem(m_Rows[static_cast<size_t>(row)].item);
    delete m_Rows[static_cast<size_t>(row)].item;
    m_Rows.erase(m_Rows.begin() + row);
    m_Listed.erase(game);
    RefreshView(keep);
    if (selected) ShowGameInfo();
    return 0;
  }
  // A mode of -1 has no row text and gets no row. A missing key 52 reads as 0 and is listed.
  if (game->keys.GetInt(52, 0) == -1) return 0;
  if (!m_bRowNamesRead) {
    m_RowNames = CustomGameRowNames();
    m_bRowNamesRead = true;
  }
  const std::string text = CustomGameRowText(game->keys, m_RowNames);
  if (kind == kGameListingAdded) {
    if (row >= 0) return 0;
    SRow added;
    added.item = CGuiItemView::AddItem(&m_Root, text.c_str(), nullptr);
    added.game = game;
    m_Rows.push_back(added);
    m_Listed.insert(game);
    // The first game is shown and selected at once, so the preview has something to show while the
    // rest of the listing comes in. The refresh precedes the selection because the view has to
    // know the item.
    if (m_Rows.size() == 1) {
      RefreshView(m_pList->GetSelectedItem());
      m_pList->SelectItem(added.item);
      ShowGameInfo();
    } else {
      // A listing comes as one event a game: the view takes the new rows
      // once, before it is next drawn or a row is selected.
      m_bViewStale = true;
    }
    return 0;
  }
  // An update changes its own row only.
  if (row < 0) return 0;
  m_Rows[static_cast<size_t>(row)].item->SetText(text.c_str());
  // The preview is rebuilt only for the game it shows; that can mean loading a file, too much for
  // every changed row.
  if (SelectedGame() == game) ShowGameInfo();
  return 0;
}

namespace {

// The identifiers of this computer's files of one kind (0 scenarios,
// 1 saved games, 2 campaigns) and their paths.
struct SOwnFiles {
  // Set after a scan even when it found nothing, so an empty folder is not walked again for every
  // selection.
  bool scanned = false;
  std::map<std::string, std::string> byIdentifier;
};
SOwnFiles g_aOwnFiles[3];

// Joins with one separator and turns all of them forward: "C:\Game" and "Scenario/" give
// "C:/Game/Scenario/". An unset folder stays empty, which the scan skips, instead of becoming a
// relative path.
std::string OwnSubFolder(const std::string& folder, const char* sub) {
  if (folder.empty()) return std::string();
  std::string out = folder;
  if (out.back() != '\\' && out.back() != '/') out += '/';
  out += sub;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Only the file's side is lowered, so the extension passed in must be in lower case: ".SCN" then
// matches ".scn".
bool HasExtension(const std::filesystem::path& path, const char* extension) {
  std::string text = path.extension().string();
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == extension;
}

// Indexes one kind of file by identifier. The kind decides the folders, the extension, how the
// file is loaded and which of its identifiers is taken; saved games come from the profile's
// folder, the other two from the install and save folders.
void ScanOwnFiles(int kind, SOwnFiles& files) {
  const IGameSessionLink& link = XxxGameSessionLink();
  std::vector<std::string> folders;
  const char* extension = ".scn";
  if (kind == 1) {
    folders = {OwnSubFolder(link.GetProfileFolder(), "SavedGame/")};
    extension = ".sav";
  } else if (kind == 2) {
    folders = {OwnSubFolder(link.GetInstallFolder(), "Campaign/"), OwnSubFolder(link.GetSaveFolder(), "Campaign/")};
    extension = ".cmp";
  } else {
    folders = {OwnSubFolder(link.GetInstallFolder(), "Scenario/"), OwnSubFolder(link.GetSaveFolder(), "Scenario/")};
  }
  // Counts the files tried, including those that fail to load, so the limit bounds the work and
  // not just the number of results.
  size_t read = 0;
  const auto keep = [&](const std::string& path) {
    ++read;
    CGameFile file;
    const DWORD loaded = file.Load(path.c_str(), nullptr, kind == 1 ? kGameFileSavedGame : kGameFileScenario, -1,
                                   false, nullptr, nullptr, nullptr, nullptr, kind == 2);
    if (loaded != kGameFileLoaded) return;
    // Has to be the same identifier the lobby lists for this kind, in the same text form, because
    // the lookup compares the strings exactly.
    const GUID& id = kind == 1 ? file.GetGameFileUuid() : kind == 2 ? file.GetCampaignUuid() : file.GetScenarioUuid();
    char text[64] = {};
    XxxFormatGuid(id, text, sizeof(text));
    // The first file of an identifier is the one shown.
    files.byIdentifier.emplace(text, path);
  };
  for (const std::string& folder : folders) {
    // The forms taking an error code are used so that a missing or unreadable folder ends its own
    // scan instead of throwing.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) continue;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (read >= kCustomGameOwnFilesMax) return;
      if (it->is_regular_file(error) && HasExtension(it->path(), extension)) keep(it->path().string());
    }
  }
  // The data set's own scenarios, which the create-game window lists after
  // the disk's: a game of a sample scenario is this computer's too.
  CGuiFileList::SFound found;
  // Only scenarios have a data set folder. It comes after the disk, and the first file of an
  // identifier is kept, so a copy on the disk wins over the archive's.
  if (kind != 0 || !ReadDataSetFolder(CREATEGAME_DATASET_SCENARIOS, found)) return;
  for (const auto& [name, isFolder] : found) {
    if (read >= kCustomGameOwnFilesMax) return;
    if (!isFolder && HasExtension(name, extension)) keep(std::string(CREATEGAME_DATASET_SCENARIOS) + name);
  }
}

// The listed game's number of a key within its range (0 outside).
int ListedNumber(const SLobbyListedGame& game, int key, int low, int high) {
  // A value out of range becomes 0 and is not moved to the nearest limit: 7 in a range of 0 to 4
  // gives 0, not 4. The number comes from another computer and later picks names and settings.
  const int value = game.keys.GetInt(key, 0);
  return value < low || value > high ? 0 : value;
}

// The name of a listed path's last part: the text shown, never opened.
std::string ListedFileName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// The first question about a kind scans its folders, later ones only look in the map. Files that
// appear afterwards are found once CustomGameForgetOwnFiles has dropped the results. Empty means
// no such file here.
std::string CustomGameOwnFile(int kind, const std::string& identifier) {
  if (kind < 0 || kind > 2 || identifier.empty()) return std::string();
  SOwnFiles& files = g_aOwnFiles[kind];
  if (!files.scanned) {
    ScanOwnFiles(kind, files);
    files.scanned = true;
  }
  const auto found = files.byIdentifier.find(identifier);
  return found != files.byIdentifier.end() ? found->second : std::string();
}

void CustomGameForgetOwnFiles() {
  for (SOwnFiles& files : g_aOwnFiles) files = SOwnFiles();
}

// Brings the preview in line with the selection; called after every change to the selection, to
// the selected game or to the screen's visibility on showing. It finds the local file, loads it,
// lays the listed settings over it and then writes the listed texts.
void CCustomGameList::ShowGameInfo() {
  if (m_pList == nullptr) return;
  // A hidden screen counts as having no selection, so events that arrive meanwhile load no files.
  const SLobbyListedGame* game = IsVisible() ? SelectedGame() : nullptr;
  m_strPreviewFile.clear();
  if (game == nullptr) {
    m_dwPreviewResult = kCustomGameNothingSelected;
    m_PreviewPanel.Attach(m_pPreview);
    m_PreviewPanel.SetGameFile(nullptr);
    ShowPreviewWindow();
    return;
  }
  // The file is this computer's own of the listed identifier (keys 65, 68
  // or 62); the listed paths (64, 67, 61) name only the host's files.
  int kind = 0;
  std::string identifier = game->keys.GetString(62);
  // A game with a saved-game path is a saved game even if it names a campaign or scenario too; a
  // campaign path comes next, and the scenario is what remains.
  if (!game->keys.GetString(64).empty()) {
    kind = 1;
    identifier = game->keys.GetString(65);
  } else if (!game->keys.GetString(67).empty()) {
    kind = 2;
    identifier = game->keys.GetString(68);
  }
  std::string path;
  if (!identifier.empty()) path = g_ListCalls.findGameFile ? g_ListCalls.findGameFile(kind, identifier)
                                                           : CustomGameOwnFile(kind, identifier);
  // A game not on this computer still previews (its listed texts) and may
  // be joined.
  m_dwPreviewResult = kCustomGamePreviewDone;
  // The file is loaded into the game control's own record, so the control is set up anew for each
  // previewed game before the record is filled.
  g_GameControl.InitGame(true, false);
  CGameFile& file = g_GameControl.GetGamePreview();
  // Starts as a failure, so a game without a local file takes the same path below as one whose
  // file does not load.
  DWORD loaded = XXX_E_OPENFAILED;
  if (!path.empty()) {
    loaded = g_ListCalls.loadPreview ? g_ListCalls.loadPreview(path, kind)
                                     : file.Load(path.c_str(), nullptr, kind == 1 ? kGameFileSavedGame : kGameFileScenario,
                                                 -1, false, nullptr, nullptr, nullptr, nullptr, kind == 2);
  }
  m_PreviewPanel.Attach(m_pPreview);
  if (loaded == kGameFileLoaded) {
    m_strPreviewFile = path;
    // Another player's game: its settings are not mirrored into the
    // console variables that hold this player's defaults for his own next
    // game (no staging room is open yet, so they would be).
    CGameSettings& settings = g_GameControl.GetGameSettings();
    constexpr bool kNoMirror = true;
    settings.SetGameName(game->keys.GetString(1).c_str(), kNoMirror);
    settings.SetGameDesc(game->keys.GetString(53).c_str(), kNoMirror);
    // The numbers pass through ListedNumber, so the setters get only values within their range
    // whatever the host sent.
    settings.SetType(ListedNumber(*game, 71, 0, 2), kNoMirror);
    settings.SetSpeed(ListedNumber(*game, 73, 0, 4), kNoMirror);
    settings.SetObservers(ListedNumber(*game, 74, 0, 3), kNoMirror);
    settings.SetVisibility(ListedNumber(*game, 75, 0, 2), kNoMirror);
    settings.SetFullSharedUnitControl(game->keys.GetInt(76, 0) != 0, kNoMirror);
    settings.SetLockTeams(game->keys.GetInt(77, 0) != 0, kNoMirror);
    // Handed over after the settings are in place, so that the panel is filled from the listed
    // game's values and not from the file's.
    m_PreviewPanel.SetGameFile(&file);
  } else {
    m_PreviewPanel.SetGameFile(nullptr);
  }
  // Comes last because it writes over labels the panel has just filled.
  ShowListedTexts(*game, loaded == kGameFileLoaded);
  ShowPreviewWindow();
}

// Works on the labels of the attached panel, so Attach has to come first. These texts need no
// local file, which is what lets an absent game still show its name, creator, type and players.
void CCustomGameList::ShowListedTexts(const SLobbyListedGame& game, bool fileShown) {
  const auto label = [this](int control) { return dynamic_cast<CGuiLabel*>(m_PreviewPanel.GetControl(control)); };
  SetLabelTextFitted(label(kPreviewGameName), game.keys.GetString(51).c_str());
  SetLabelTextFitted(label(kPreviewGameCreator), game.keys.GetString(1).c_str());
  SetLabelTextFitted(label(kPreviewGameType), CGameSettings::GetGameTypeName(ListedNumber(game, 71, 0, 2)).c_str());
  char players[32];
  std::snprintf(players, sizeof(players), "%d/%d", ListedNumber(game, 8, 0, 99), ListedNumber(game, 10, 0, 99));
  SetMenuLabelText(label(kPreviewNumPlayers), players);
  SetMenuLabelText(label(kPreviewGameDesc), game.keys.GetString(53).c_str());
  // Without the file the title line names what is absent, picked in the same order as the
  // identifier: saved game, campaign, scenario. "Maps\Isle.scn" shows as "Isle.scn" followed by
  // the localized note.
  if (!fileShown) {
    const std::string listed = !game.keys.GetString(64).empty()   ? game.keys.GetString(64)
                               : !game.keys.GetString(67).empty() ? game.keys.GetString(67)
                                                                  : game.keys.GetString(61);
    const std::string absent = ListedFileName(listed) + " " + ListText("Menu.Inet.Preview.NotPresent");
    SetLabelTextFitted(label(kPreviewScenarioTitle), absent.c_str());
  }
}

void CCustomGameList::ShowPreviewWindow() {
  // The preview shares its place with the filter panel, so it shows only on the options side, and
  // only with a game selected.
  if (m_pPreview != nullptr) m_pPreview->SetVisible(m_bOptionsShown && m_dwPreviewResult == kCustomGamePreviewDone);
}

INT CCustomGameList::OnSelectionChanged(CGuiItemView*, CGuiItem*) {
  ShowGameInfo();
  return 0;
}

// A double click goes through the button, so it does nothing while joining is disabled.
INT CCustomGameList::OnActivated(CGuiItemView*, CGuiItem*) {
  CGuiButton* join = Button("JoinCustomGameBtn");
  if (join != nullptr && !join->IsDisabled()) join->Click();
  return 0;
}

INT CCustomGameList::OnButton(CGuiButton* button) {
  const std::string name = button->GetName().GetText();
  CGuiButton* basic = Button("BasicOptionsBtn");
  CGuiButton* filter = Button("FilterBtn");
  // The two toggles act as a pair: pressing one releases the other, and the preview and the filter
  // panel change places.
  if (name == "BasicOptionsBtn" || name == "FilterBtn") {
    const bool options = name == "BasicOptionsBtn";
    if (basic != nullptr) basic->SetPressed(options);
    m_bOptionsShown = options;
    ShowPreviewWindow();
    if (filter != nullptr) filter->SetPressed(!options);
    if (m_pFilterPanel != nullptr) m_pFilterPanel->SetVisible(!options);
  } else if (name == "JoinCustomGameBtn") {
    // The join starts on the second menu frame from here, counting 2, 1, 0. Another click in
    // between does not start the count again.
    if (m_iJoinCountdown == 0) m_iJoinCountdown = 2;
  } else if (name == "OkBtn") {
    BuildFilterQuery();
  } else if (name == "PlayGameBtn" || name == "PlayTeamGameBtn") {
    SetVisible(false);
    const auto& show = name == "PlayGameBtn" ? g_ListCalls.showAutoMatch : g_ListCalls.showTeamAutoMatch;
    if (show) {
      show();
    } else if (name == "PlayGameBtn" && g_pAutoPlayWaitScreen != nullptr) {
      g_pAutoPlayWaitScreen->SetVisible(true);
    } else if (name == "PlayTeamGameBtn" && g_pTeamAutoMatchScreen != nullptr) {
      g_pTeamAutoMatchScreen->SetVisible(true);
    }
  } else if (name == "CreateCustomGameBtn" || name == "LoadSavedGameBtn" || name == "ViewReplayBtn") {
    SetVisible(false);
    // These are the create-game window's kinds: scenario, saved game, replay. The mode has to be
    // set before that window is shown, because it decides which files are offered.
    const int kind = name == "CreateCustomGameBtn" ? 0 : name == "LoadSavedGameBtn" ? 1 : 2;
    if (g_ListCalls.showCreateGame) {
      g_ListCalls.showCreateGame(kind);
    } else if (g_pInternetCreateGameWnd != nullptr) {
      CCreateGameWnd::SetMode(kind, false);
      g_pInternetCreateGameWnd->SetVisible(true);
    }
  } else if (name == "BackBtn") {
    SetVisible(false);
    if (g_ListCalls.showPreMenu)
      g_ListCalls.showPreMenu();
    else if (CMenuScreen* pre = FindMenuScreen("InetPreMainMenu"))
      pre->SetVisible(true);
  }
  return 0;
}

// The dialog has already stored its choices, so the panel is filled from the variables first and
// the query then built from the panel. A cancelled dialog leaves the listing as it was.
INT CCustomGameList::OnFilterClosed(bool ok) {
  if (ok) {
    FillFilterPanel();
    BuildFilterQuery();
  }
  return 0;
}

INT CCustomGameList::OnLoggedIn(bool relogon) {
  // The lobby may be a new one after a login, so the listing events are hooked up here as well as
  // on showing.
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) lobby->m_OnGameListing.Add(&m_ListingSink);
  // Files may have come or gone since the last session.
  CustomGameForgetOwnFiles();
  // A renewed login needs its listing requested again. At the first login this is left to the
  // showing of the screen.
  if (relogon && m_bCreated) BuildFilterQuery();
  return 0;
}

// The counterpart is OnBox, which takes the shade away, enables the screen and restores the focus
// once the box is closed.
void CCustomGameList::ShowBox(const std::string& text, const std::string& caption, INT id) {
  RestoreFocus();
  ui::ShowMenuShade();
  m_MessageBox.Show(text.c_str(), caption.c_str(), id);
  m_MessageBox.Run(&m_BoxSink);
}

// Checks that there is something to join, works out the address and starts the join; OnJoinResult
// gets the outcome. A forced connect address from the console works without any selected game.
void CCustomGameList::JoinSelectedGame() {
  // A failed room still waiting to be closed would otherwise look like an open one below and block
  // this join.
  if (m_bCloseRoomPending) CloseRoom();
  const std::string forced = ListConsoleText("net_ForceConnectAddress");
  const SLobbyListedGame* game = SelectedGame();
  if (game == nullptr && !XxxFailed(m_dwPreviewResult)) m_dwPreviewResult = kCustomGameNothingSelected;
  if (XxxFailed(m_dwPreviewResult) && forced.empty()) {
    const std::string caption = XxxGetErrorText(kCustomGameNoSelection);
    const std::string text = XxxGetErrorText(m_dwPreviewResult);
    ShowBox(text, caption, MENUMB_OK);
    return;
  }
  // A room open or being joined already.
  CStagingRoomMgr* existing = g_ListCalls.makeManager ? g_ListCalls.makeManager() : PeekStagingRoomMgr();
  if (existing != nullptr && existing->m_pRoom != nullptr) return;
  // An unset or unreadable port reads as 0 and gives way to 8871.
  const int port = static_cast<int>(std::lround(std::atof(ListConsoleText("net_GamePort").c_str())));
  const std::string address =
      CustomGameJoinAddress(forced, port > 0 ? port : 8871, game != nullptr ? game->strPublicAddress : std::string());
  if (address.empty()) return;
  CStagingRoomMgr* mgr = g_ListCalls.makeManager ? g_ListCalls.makeManager() : GetStagingRoomMgr();
  if (mgr == nullptr) return;
  // The room's screen is attached before the join starts, so that it can follow the room from its
  // first event.
  if (auto* room = dynamic_cast<CStagingRoomMenu*>(g_pInternetStagingRoom)) room->AttachToRoom(mgr);
  // Keeps the player from starting anything else until the result arrives or a box is closed.
  SetDisabled(true);
  m_dwJoinStart = Now();
  // 0 means that no join is being timed, so a clock that happens to read 0 is stored as 1.
  if (m_dwJoinStart == 0) m_dwJoinStart = 1;
  m_pJoining = mgr;
  // Added before JoinRoom, so a result that comes at once is not missed.
  mgr->m_OnResult.Add(&m_JoinSink);
  m_strLastJoinAddress = address;
  // The room's chat tab is titled by the game's name, which the host's room
  // does not send its guests: the listing's name of the game joined (not
  // mirrored: it is not this player's own game's name).
  if (game != nullptr && forced.empty()) mgr->Settings().SetGameName(game->keys.GetString(51).c_str(), true);
  // The room shows the player by the lobby's nickname, as the listing does.
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby(); lobby != nullptr && lobby->m_szNickname[0] != 0)
    if (CPlayer* local = mgr->Player(mgr->LocalSlot())) local->SetName(lobby->m_szNickname);
  // The private address belongs to the selected game, so it is left out when a forced address
  // leads elsewhere.
  const DWORD started = mgr->JoinRoom(address.c_str(), forced.empty() && game != nullptr ? game->privateAddress.data() : nullptr);
  // A join that fails to start takes the same path as one that fails later, so there is one place
  // that shows the box and closes the room.
  if (XxxFailed(started)) OnJoinResult(mgr, started);
}

// Drives the join while the screen is shown. A pending close comes first, so a new join does not
// meet the failed room.
INT CCustomGameList::OnMenuFrame() {
  if (m_bCloseRoomPending) CloseRoom();
  if (m_iJoinCountdown != 0) {
    --m_iJoinCountdown;
    if (m_iJoinCountdown == 0) JoinSelectedGame();
  }
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms. The start is cleared with it, so the notice appears once for each join.
  if (m_dwJoinStart != 0 && Now() - m_dwJoinStart > kCustomGameJoinNoticeMs) {
    m_dwJoinStart = 0;
    ShowBox(ListText("Menu.Inet.Login.Initiate"), ListText("Menu.Inet.Login.Caption"), MENUMB_CANCEL);
  }
  return 0;
}

INT CCustomGameList::OnJoinResult(CStagingRoomMgr*, DWORD result) {
  // One result ends the join: the sink comes off and the timer stops, so the waiting notice cannot
  // appear over the outcome.
  m_JoinSink.Reconnect(nullptr);
  m_dwJoinStart = 0;
  if (!XxxFailed(result)) {
    m_pJoining = nullptr;
    ui::HideMenuShade();
    // The box must be closed before SetVisible(false) below, which takes an open box as a join to
    // abandon and would close the room just entered.
    if (m_MessageBox.IsOpen()) m_MessageBox.Close(0);
    SetDisabled(false);
    SetVisible(false);
    if (g_ListCalls.showStagingRoom)
      g_ListCalls.showStagingRoom();
    else if (g_pInternetStagingRoom != nullptr)
      g_pInternetStagingRoom->SetVisible(true);
    return 0;
  }
  // The waiting box, if it is up, makes way for the failure box.
  if (m_MessageBox.IsOpen()) m_MessageBox.Close(0);
  const std::string text = XxxGetErrorText(result);
  ShowBox(text, ListText("Menu.Inet.Join.ConnectFailed"), MENUMB_OK);
  // Only noted here, because this may run inside the manager's own result event. The next menu
  // frame, or the closing of the box, closes the room.
  m_bCloseRoomPending = true;
  return 0;
}

// The join's state is cleared before the room is left, so nothing that follows from leaving finds
// a join in progress. A manager other than the program's own is told to leave its room; in all
// other cases the program's staging room is closed.
void CCustomGameList::CloseRoom() {
  CStagingRoomMgr* joining = m_pJoining;
  m_bCloseRoomPending = false;
  m_JoinSink.Reconnect(nullptr);
  m_pJoining = nullptr;
  m_dwJoinStart = 0;
  if (joining != nullptr && joining != PeekStagingRoomMgr())
    joining->LeaveRoom(0, STAGINGROOM_LEAVE_RESULT);
  else
    CloseStagingRoom();
}

INT CCustomGameList::OnBox(CMenuMessageBox*, INT id) {
  // Cancel gives up a join still under way. OK closes a room only after a failed join; on the box
  // for an empty selection it just hands the screen back.
  if (id == MENUMB_CANCEL || m_bCloseRoomPending) CloseRoom();
  SetDisabled(false);
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

INT CCustomGameList::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // Escape goes back. No button is given for Enter, so a join has to be clicked or double-clicked.
  return MenuPressKeyButton(event, down, nullptr, Button("BackBtn")) ? 1 : 0;
}
