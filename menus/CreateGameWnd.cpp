/*
 * Runs the window where a player picks a scenario, campaign, saved game or replay and turns it
 * into a game, in a single-player, a LAN and an internet form. The request (kind and campaign
 * flag) is static state set before showing; showing the window derives its texts, file mask,
 * folders and preview from it. Picking a file loads it into the preview record of g_GameControl,
 * copies its settings and stores a result code. Pressing create reads that code, then creates the
 * game and either starts it directly or opens a staging room. Hooks set from outside can replace
 * the loading, creating and lobby steps.
 */
#include "menus/CreateGameWnd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GamePaths.h"
#include "game/players/Player.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "menus/InetPanel.h"
#include "menus/MainDesktop.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/lobby/LobbyClient.h"
#include "menus/SinglePlayerMenu.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/StagingRoomMgr.h"
#include "platform/win32/Win32FileSearch.h"
#include "platform/win32/Win32Keyboard.h"

// RegisterCreateGameWnds hands the addresses of these pointers to the menu registry together with
// the makers below; they are null until a window has been made.
CMenuScreen* g_pSinglePlayerCreateGameWnd = nullptr;
CMenuScreen* g_pLanCreateGameWnd = nullptr;
CMenuScreen* g_pInternetCreateGameWnd = nullptr;

// One request shared by the three windows: SetMode writes the kind and the flag, and the next
// showing reads them. The path is emptied at each showing and after a failed selection.
int CCreateGameWnd::s_nKind = CREATEGAME_KIND_SCENARIO;
bool CCreateGameWnd::s_bCampaign = false;
std::string CCreateGameWnd::s_strSelectedPath;

// The order matters: SetVisible computes an index into this list, and the windows are made under
// these names so that the layout can address them.
const char* const CCreateGameWnd::kPreviewNames[4] = {"GamePreview_Scenario", "GamePreview_SavedGame",
                                                      "GamePreview_Replay", "GamePreview_Campaign"};

namespace {

// Replaceable steps. Each use tests its member first; an empty one falls back to the program's own
// function or the step is left out.
SCreateGameCalls g_CreateCalls;

// The two flags are single player and internet; the LAN window is the one with neither.
CMenuScreen* MakeSingle() { return new CCreateGameWnd(true, false); }
CMenuScreen* MakeLan() { return new CCreateGameWnd(false, false); }
CMenuScreen* MakeInternet() { return new CCreateGameWnd(false, true); }

std::string CreateConsoleString(const char* name) {
  if (g_pConsole == nullptr) return std::string();
  const int index = g_pConsole->FindVariable(name);
  // An index of zero or below counts as not found, so an unknown variable reads as an empty
  // string, just as a missing console does.
  if (index <= 0) return std::string();
  const char* value = g_pConsole->GetVariableString(index);
  return value != nullptr ? value : "";
}

// An empty text counts as blank too, since the loop finds nothing to object to. Other white space,
// such as a line break, makes the text non-blank.
bool IsBlank(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// The program's text of the key; the English text without a table.
std::string Localized(const char* key, const char* english) {
  const std::string text = XxxGetLocalizedTextC(key, english).GetText();
  return text.empty() ? english : text;
}

// Loads into the preview record of g_GameControl, the same record OnFileSelected reads afterwards,
// so a replacement hook has to fill that record as well.
DWORD DefaultLoad(const char* path, int kind, bool campaign) {
  g_GameControl.InitGame(true, false);
  return g_GameControl.GetGamePreview().Load(path, nullptr, kind, -1, false, nullptr, nullptr, nullptr, nullptr,
                                             campaign);
}

DWORD DefaultCreate(const char* path, int kind, GameModeParams* params) {
  const DWORD created = g_GameControl.CreateGame(path, nullptr, kind, -1, params);
  // A new game set up on this machine: this player takes the scenario's
  // first slot and its computer players theirs, as the room then shows
  // them (the room's host is the local human of the table).
  if (!XxxFailed(created) && kind == CREATEGAME_KIND_SCENARIO) CPlayer::TakeScenarioSlots();
  return created;
}

// Counts over the global player table, so the number is meaningful only after a saved game has
// been loaded; empty slots give null and are passed over.
int DefaultHumans() {
  int humans = 0;
  for (int id = 0; id < kPlayerTableSize; ++id) {
    const CPlayer* player = CPlayer::Get(id);
    if (player != nullptr && player->HasFlag(kPlayerFlagActive) && player->IsExistingHuman()) ++humans;
  }
  return humans;
}

// The local player is recognised by the profile's UUID, not by name, so a renamed profile still
// finds its place in the saved game.
bool DefaultLocalInSavedGame() {
  const CPlayer* player = CPlayer::FindByUuid(g_PlayerProfile.Uuid);
  return player != nullptr && player->HasFlag(kPlayerFlagStarted);
}

// The window's own path: inside one of the list's root folders, an
// existing file (not a folder); a path of the data set is a file of its
// archives.
bool IsUsableSelection(const std::string& path, const CGuiFileList* list) {
  if (path.empty() || list == nullptr) return false;
  // One matching root is enough: a campaign list, for instance, has an install folder and a save
  // folder, and a file lies in just one of them.
  bool inside = false;
  for (const CGuiString& root : list->GetRootFolders())
    if (IsPathInsideFolder(path, root.GetText())) inside = true;
  if (!inside) return false;
  // A path that is not absolute cannot be asked of the disk; it is looked up in the archives and
  // refused while no data set is loaded.
  if (!XxxIsAbsoluteGamePath(path.c_str())) return g_GameData.m_pRoot != nullptr && g_GameData.m_pRoot->Exists(path.c_str());
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Describes a loaded saved game or replay for the staging room. The folder is dropped at the last
// separator of either kind, so "D:\Save\a.sav" gives "a.sav"; a path without a separator is taken
// whole.
SStagingStoredGame StoredGameOfRecord(const CGameFile& record, const std::string& path) {
  SStagingStoredGame game;
  game.iKind = record.GetKind();
  game.gameFileUuid = record.GetGameFileUuid();
  game.dwGameFileSize = record.GetGameFileSize();
  const size_t cut = path.find_last_of("\\/");
  game.strFileName = cut == std::string::npos ? path : path.substr(cut + 1);
  return game;
}

void SetCreateGameCalls(const SCreateGameCalls& calls) { g_CreateCalls = calls; }

// Lists one level of a folder inside the archives. False means the folder is null or a disk path,
// and found is left untouched; true with an empty list means nothing was there or no data set is
// loaded. With "Scenario" and the entries "Scenario\Maps\a.scn" and "Scenario\b.scn" it yields the
// folder "Maps" and the file "b.scn".
bool ReadDataSetFolder(const char* folder, CGuiFileList::SFound& found) {
  if (folder == nullptr || XxxIsAbsoluteGamePath(folder)) return false;
  found.clear();
  CResourceRoot* root = g_GameData.m_pRoot;
  if (root == nullptr) return true;
  // Makes names comparable whatever their case or slash direction. The cast to unsigned char is
  // needed because tolower is undefined for negative values, which a plain char above 127 may
  // have.
  const auto fold = [](char c) {
    return c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  std::string prefix;
  for (const char* c = folder; *c != '\0'; ++c) prefix += fold(*c);
  // The closing backslash keeps "Scenario" from matching "ScenarioOld\x". An empty folder stays an
  // empty prefix, which matches every entry and so lists the top level.
  if (!prefix.empty() && prefix.back() != '\\') prefix += '\\';
  std::set<std::string> seen;
  for (int i = 0; i < root->GetArchiveCount(); ++i) {
    for (const SOrkDirectoryEntry& entry : root->GetArchive(i)->GetDirectory()) {
      const std::string& name = entry.strName;
      // Skips an entry that is the folder itself and also guards the loop below, which indexes
      // name up to the prefix length.
      if (name.size() <= prefix.size()) continue;
      bool match = true;
      for (size_t k = 0; match && k < prefix.size(); ++k) match = fold(name[k]) == prefix[k];
      if (!match) continue;
      const std::string rest = name.substr(prefix.size());
      // A separator left in the rest means that the entry lies deeper, so its first piece is a
      // subfolder; without one, cut is npos and the piece is the file name.
      const size_t cut = rest.find_first_of("\\/");
      const std::string piece = rest.substr(0, cut);
      if (piece.empty() || piece == "." || piece == "..") continue;
      const bool isFolder = cut != std::string::npos;
      std::string key;
      for (char c : piece) key += fold(c);
      // Many entries share a subfolder and archives can repeat a file, so each folded name is
      // added once, in the spelling met first. The backslash in the key keeps a folder and a file
      // of the same name apart.
      if (seen.insert(key + (isFolder ? "\\" : "")).second) found.emplace_back(piece, isFolder);
    }
  }
  return true;
}
const SCreateGameCalls& GetCreateGameCalls() { return g_CreateCalls; }

void RegisterCreateGameWnds() {
  RegisterMenuScreen(&g_pSinglePlayerCreateGameWnd, &MakeSingle);
  RegisterMenuScreen(&g_pLanCreateGameWnd, &MakeLan);
  RegisterMenuScreen(&g_pInternetCreateGameWnd, &MakeInternet);
}

// Call this before showing a window: a window already on screen keeps its old title, mask and
// folders, while the loading and creating code would read the new kind at once.
void CCreateGameWnd::SetMode(int kind, bool campaign) {
  s_nKind = kind;
  s_bCampaign = campaign;
}

CCreateGameWnd::CCreateGameWnd(bool singlePlayer, bool internet)
    : CMenuScreen(singlePlayer ? "SinglePlayerCreateGameWnd" : internet ? "InternetCreateGameWnd" : "LanCreateGameWnd"),
      m_bSinglePlayer(singlePlayer),
      m_bInternet(internet),
      m_Decorator(singlePlayer) {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  Build();
  // The base version is named on purpose: this class's own hiding path would also clear the
  // internet screens' current panel, which a window still being made has no claim to.
  CGuiWindow::SetVisible(false);
}

// The sinks are members of this window, so they are disconnected before it goes; an event source
// would otherwise be left pointing at a dead object.
CCreateGameWnd::~CCreateGameWnd() {
  m_LoggedInSink.Reconnect(nullptr);
  m_DisconnectedSink.Reconnect(nullptr);
  m_SelectSink.Reconnect(nullptr);
  m_ActivateSink.Reconnect(nullptr);
  m_CreateSink.Reconnect(nullptr);
  m_CancelSink.Reconnect(nullptr);
  m_TabSink.Reconnect(nullptr);
}

bool CCreateGameWnd::HitTest(const SPoint& point) { return ChildFromPoint(point) != nullptr; }

// Makes the controls first, lets the layout dress them, and only then looks them up by name, so a
// missing layout leaves usable controls at their built-in places. The constructor and each showing
// call it; the flag makes later calls do nothing.
void CCreateGameWnd::Build() {
  if (m_bBuilt) return;
  if (!m_bSinglePlayer) {
    // The nesting is root, settings, basic. LAN and internet previews hang under BasicWnd, so
    // OnTabSelected hides them together with the basic settings.
    m_pRoot = new CGuiWindow(m_bInternet ? "InternetCreateGameWnd" : "GamePreviewBackground", -1, SRect{0, 0, 1280, 1024});
    m_pSettingsWnd = new CGuiWindow("GameSettings", -1, SRect{0, 0, 1280, 1024});
    m_pBasicWnd = new CGuiWindow("BasicWnd", -1, SRect{0, 0, 1280, 1024});
    AddChild(m_pRoot);
    m_pRoot->AddChild(m_pSettingsWnd);
    m_pSettingsWnd->AddChild(m_pBasicWnd);
  }
  // Four preview windows share one m_Preview, which showing attaches to the window that fits the
  // request. Each gets its own minimap label, as a label has one parent.
  for (int i = 0; i < 4; ++i) {
    m_apPreviews[i] = new CGuiWindow(kPreviewNames[i], -1, SRect{700, 120, 1220, 900});
    m_apPreviews[i]->AddChild(new CPreviewMinimapLabel(&m_Preview, "MinimapLbl"));
    if (m_bSinglePlayer) {
      AddChild(m_apPreviews[i]);
    } else {
      m_pBasicWnd->AddChild(m_apPreviews[i]);
    }
  }
  // The internet window groups its buttons in the online screens' container.
  if (m_bInternet) AddChild(new CInetPanel("ButtonPanel_CreateGame", -1, SRect{0, 0, 1280, 1024}));
  // The controls the window needs, in the places of a missing layout.
  auto* list = new CGuiFileList("FileList", SRect{60, 160, 640, 860});
  list->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
  AddChild(list);
  auto* create = new CGuiButton("CreateBtn", SRect{60, 900, 300, 940});
  auto* cancel = new CGuiButton("CancelBtn", SRect{400, 900, 640, 940});
  AddChild(create);
  AddChild(cancel);
  const char* layout = m_bSinglePlayer ? CREATEGAME_SINGLE_LAYOUT : m_bInternet ? CREATEGAME_INET_LAYOUT : CREATEGAME_LAN_LAYOUT;
  if (!LoadLayout(layout)) MenuLogWarning("no create-game layout %s", layout);
  // The title label has a different name depending on the layout; the first name that leads to a
  // label wins and the rest are not searched.
  for (const char* name : {"FilesLbl", "FileListLabel", "CustomGameListLabel_2"}) {
    if (m_pTitleLbl == nullptr) m_pTitleLbl = dynamic_cast<CGuiLabel*>(FindChild(name, true));
  }
  m_pFileList = dynamic_cast<CGuiFileList*>(FindChild("FileList", true));
  m_pCreateBtn = dynamic_cast<CGuiButton*>(FindChild("CreateBtn", true));
  m_pCancelBtn = dynamic_cast<CGuiButton*>(FindChild("CancelBtn", true));
  m_pCreatorLbl = FindChild("GameCreator", true);
  if (m_pFileList != nullptr) {
    m_pFileList->m_OnSelect.Add(&m_SelectSink);
    m_pFileList->m_OnDoubleClick.Add(&m_ActivateSink);
    m_Decorator.Attach(m_pFileList);
    // Lets the list read the data set's folder out of the archives; for absolute folders the
    // reader answers false.
    m_pFileList->SetFolderReader(&ReadDataSetFolder);
  }
  if (m_pCreateBtn != nullptr) m_pCreateBtn->m_Clicked.Add(&m_CreateSink);
  if (m_pCancelBtn != nullptr) m_pCancelBtn->m_Clicked.Add(&m_CancelSink);
  // Tabs exist only if the layout provides a TabPanel. Without one m_Tabs has no window, and
  // showing skips the whole tab setup.
  if (auto* tabs = dynamic_cast<CGuiWindow*>(FindChild("TabPanel", true))) {
    m_Tabs.Attach(tabs, false, false);
    m_Tabs.m_OnTabSelected.Add(&m_TabSink);
  }
  m_bBuilt = true;
}

// The internet window asks the hook, then the online lobby; without either it falls through to the
// profile's name, which the other two windows use directly.
std::string CCreateGameWnd::CreatorName() const {
  if (m_bInternet) {
    if (g_CreateCalls.lobbyPlayerName) return g_CreateCalls.lobbyPlayerName();
    // The program's own: the name the player logged in to the lobby with.
    if (const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) return lobby->m_strOwnNickname;
  }
  return g_PlayerProfile.GetName();
}

// A console value of spaces or tabs counts as unset, so a room is not listed under an invisible
// name.
std::string CCreateGameWnd::HostGameName() const {
  const std::string name = CreateConsoleString("g_GameName");
  return IsBlank(name) ? CreatorName() : name;
}

// These codes name the attempted action, not a failure: their texts serve as the message box
// caption and as the beginning of the create button's tooltip.
DWORD CCreateGameWnd::RequestCode() {
  switch (s_nKind) {
    case CREATEGAME_KIND_SAVEDGAME: return CREATEGAME_CODE_SAVEDGAME;
    case CREATEGAME_KIND_REPLAY: return CREATEGAME_CODE_REPLAY;
    default: return s_bCampaign ? CREATEGAME_CODE_CAMPAIGN : CREATEGAME_CODE_SCENARIO;
  }
}

const char* CCreateGameWnd::MaskOfRequest() {
  switch (s_nKind) {
    case CREATEGAME_KIND_SAVEDGAME: return "*.sav";
    case CREATEGAME_KIND_REPLAY: return "*.rep";
    default: return s_bCampaign ? "*.cmp" : "*.scn";
  }
}

// Returns the root folders as one string with '*' between them. With install folder "C:\G\" and
// save folder "D:\S\", a single-player campaign gives
// "C:\G\Campaign\Singleplayer\*D:\S\Campaign\Singleplayer\". The formats add no separator after
// the link's folders, so those must end in one.
std::string CCreateGameWnd::FolderText() const {
  const IGameSessionLink& link = XxxGameSessionLink();
  const std::string install = link.GetInstallFolder(), save = link.GetSaveFolder();
  char text[1024];
  switch (s_nKind) {
    case CREATEGAME_KIND_SAVEDGAME:
      std::snprintf(text, sizeof(text), m_bSinglePlayer ? "%sSavedGame\\Singleplayer\\" : "%sSavedGame\\Multiplayer\\",
                    link.GetProfileFolder().c_str());
      break;
    case CREATEGAME_KIND_REPLAY: std::snprintf(text, sizeof(text), "%sReplay\\", save.c_str()); break;
    default:
      if (s_bCampaign) {
        std::snprintf(text, sizeof(text),
                      m_bSinglePlayer ? "%sCampaign\\Singleplayer\\*%sCampaign\\Singleplayer\\"
                                      : "%sCampaign\\Multiplayer\\*%sCampaign\\Multiplayer\\",
                      install.c_str(), save.c_str());
      } else {
        // The data set's own scenarios after the two folders of the disk.
        std::snprintf(text, sizeof(text), "%sScenario\\*%sScenario\\*%s", install.c_str(), save.c_str(),
                      CREATEGAME_DATASET_SCENARIOS);
      }
      break;
  }
  return text;
}

// Hiding undoes what showing set up outside the window: the lobby sinks and the current internet
// panel. Showing rebuilds everything that depends on the request, since the kind may have changed
// since last time.
void CCreateGameWnd::SetVisible(bool visible) {
  if (!visible) {
    if (m_bInternet) {
      m_LoggedInSink.Reconnect(nullptr);
      m_DisconnectedSink.Reconnect(nullptr);
      GetInternetScreens().SetCurrentPanel(nullptr);
    }
    m_MessageBox.SetVisible(false);
    CMenuScreen::SetVisible(false);
    return;
  }
  bool switched = false;
  if (m_bSinglePlayer) {
    switched = CMainDesktop::Activate();
    ui::ShowMainMenuButtons(false);
  }
  Build();
  // The create button is usable before a file is picked; this start value makes OnCreate answer
  // such a press with the no-file message.
  m_dwLastResult = CREATEGAME_E_NOFILE;
  s_strSelectedPath.clear();
  if (m_bInternet) {
    GetInternetScreens().SetCurrentPanel(this);
  } else if (GuiGetActiveDesktop() != nullptr && GetParent() != GuiGetActiveDesktop()) {
    // The active desktop may have changed since the last showing, so the window leaves its old
    // parent before it joins the new one.
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    GuiGetActiveDesktop()->AddChild(this);
  }
  auto* profileLbl = dynamic_cast<CGuiLabel*>(FindChild("ProfileNameLbl", true));
  if (profileLbl == nullptr) profileLbl = dynamic_cast<CGuiLabel*>(FindChild("ProfileNameLbl_2", true));
  if (profileLbl != nullptr) SetLabelTextFitted(profileLbl, g_PlayerProfile.GetName());
  static const char* const kTitles[4][2] = {{"Menu.Create.FileListTitle.Scenario", "Scenarios"},
                                            {"Menu.Create.FileListTitle.Campaign", "Campaigns"},
                                            {"Menu.Create.FileListTitle.SavedGame", "Saved games"},
                                            {"Menu.Create.FileListTitle.Replay", "Replays"}};
  static const char* const kButtons[4][2] = {{"Menu.Create.CreateBtn.CreateNewGame", "Create game"},
                                             {"Menu.Create.CreateBtn.LoadCampaign", "Load campaign"},
                                             {"Menu.Create.CreateBtn.LoadSavedGame", "Load saved game"},
                                             {"Menu.Create.CreateBtn.LoadReplay", "Load replay"}};
  static const char* const kFileTabs[4][2] = {{"Menu.Create.Tab.ScnFiles", "Scenarios"},
                                              {"Menu.Create.Tab.CmpFiles", "Campaigns"},
                                              {"Menu.Create.Tab.SavFiles", "Saved games"},
                                              {"Menu.Create.Tab.RepFiles", "Replays"}};
  // Row of the three text tables above: scenario 0, campaign 1, saved game 2, replay 3.
  const int row = s_nKind == CREATEGAME_KIND_SAVEDGAME ? 2 : s_nKind == CREATEGAME_KIND_REPLAY ? 3 : s_bCampaign ? 1 : 0;
  if (m_pTitleLbl != nullptr) m_pTitleLbl->SetPropertyByName("Text", Localized(kTitles[row][0], kTitles[row][1]).c_str());
  if (m_pCreateBtn != nullptr) m_pCreateBtn->SetPropertyByName("Text", Localized(kButtons[row][0], kButtons[row][1]).c_str());
  const std::string creator = CreatorName();
  if (m_pCreatorLbl != nullptr) m_pCreatorLbl->SetPropertyByName("Text", creator.c_str());
  g_GameControl.InitGame(true, false);
  CGameFile& file = g_GameControl.GetGamePreview();
  file.Clear();
  file.SetText(0, creator.c_str());
  for (CGuiWindow* preview : m_apPreviews) preview->SetVisible(false);
  // This index follows kPreviewNames, whose order differs from the text rows: a campaign is row 1
  // above but preview 3 here, a saved game row 2 but preview 1.
  const int preview = s_nKind == CREATEGAME_KIND_SAVEDGAME ? 1 : s_nKind == CREATEGAME_KIND_REPLAY ? 2 : s_bCampaign ? 3 : 0;
  m_Preview.Attach(m_apPreviews[preview]);
  m_Preview.SetGameFile(&file);
  m_apPreviews[preview]->SetVisible(true);
  CGameSettings& settings = g_GameControl.GetGameSettings();
  if (m_bSinglePlayer) {
    settings.SetGameName("");
    settings.SetGameDesc("");
    settings.ResetDefaults(nullptr);
  } else {
    // Kept in members as well, because TakeFileSettings falls back to them when no settings window
    // is attached.
    m_strGameName = HostGameName();
    m_strGameDesc = CreateConsoleString("g_GameDesc");
    settings.SetGameName(m_strGameName.c_str());
    settings.SetGameDesc(m_strGameDesc.c_str());
    settings.ResetDefaults(nullptr);
    if (m_pSettingsWnd != nullptr && m_Settings.Attach(m_pSettingsWnd, s_nKind, s_bCampaign)) {
      m_Settings.Show(true);
      m_Settings.Refresh(nullptr);
    }
  }
  if (m_pFileList != nullptr) {
    m_Decorator.SetSinglePlayer(m_bSinglePlayer);
    m_Decorator.Reset();
    // The + 1 skips the asterisk, so "*.sav" is passed on as ".sav". Mask and root folders are set
    // before Refresh, which lists by them.
    m_pFileList->SetFileMask(AnyCaseMask(MaskOfRequest() + 1).c_str());
    m_pFileList->SetRootFolders(FolderText().c_str());
    m_pFileList->Refresh();
    m_pFileList->SetVisible(true);
  }
  if (m_Tabs.GetWindow() != nullptr) {
    // The first tab's caption depends on the request, so the tabs are made anew at each showing
    // and their numbers stored for OnTabSelected to compare with.
    m_Tabs.RemoveAllTabs();
    m_nFileTab = m_Tabs.AddTab(Localized(kFileTabs[row][0], kFileTabs[row][1]).c_str());
    m_nSettingsTab = m_Tabs.AddTab(Localized("Menu.Create.Tab.GameSettings", "Settings").c_str());
    m_Tabs.SelectTab(m_nFileTab);
    // Called directly so that the right windows are visible even if selecting the tab raises no
    // event.
    OnTabSelected(m_nFileTab);
  }
  if (m_bInternet) {
    // Connected while the window is shown and disconnected on hiding, so a login or disconnect
    // updates the create button only on a visible window.
    InternetMainMenuEvents().m_LoggedIn.Add(&m_LoggedInSink);
    InternetMainMenuEvents().m_Disconnected.Add(&m_DisconnectedSink);
  }
  UpdateCreateButton();
  if (!m_bSinglePlayer && !m_bInternet) PlaceVersionLabel(true);
  CMenuScreen::SetVisible(true);
  if (!m_bInternet) {
    ui::FadeBetweenScreens(switched, true, -1);
    // The focus goes to the list because OnKeyEvent lets Enter press create only while the list
    // has it.
    if (m_pFileList != nullptr) GuiSetFocus(m_pFileList);
  } else {
    GetInternetScreens().UpdateCloseButton(0);
  }
}

// Any tab other than the file tab counts as the settings tab. The parts are found by name on each
// call and may be absent.
INT CCreateGameWnd::OnTabSelected(INT tab) {
  const bool files = tab == m_nFileTab;
  if (CGuiWindow* host = m_Preview.GetHost()) host->SetVisible(files);
  if (CGuiWindow* window = m_Settings.GetWindow()) {
    if (CGuiObject* basic = window->FindChild("BasicWnd", true)) basic->SetVisible(files);
    if (CGuiObject* advanced = window->FindChild("AdvancedWnd", true)) advanced->SetVisible(!files);
  }
  return 0;
}

// The button depends on the lobby state alone, not on the selection; a bad selection is reported
// when the button is pressed. Without the lobbyOffline hook it is enabled.
void CCreateGameWnd::UpdateCreateButton() {
  if (m_pCreateBtn == nullptr) return;
  if (g_CreateCalls.lobbyOffline && g_CreateCalls.lobbyOffline()) {
    m_pCreateBtn->SetDisabled(true);
    // The first text is copied into a string before the second is fetched, because unknown codes
    // share one text buffer.
    const std::string tip = std::string(XxxGetErrorText(RequestCode())) + ": ";
    m_pCreateBtn->SetPropertyByName("ToolTip", (tip + XxxGetErrorText(CREATEGAME_E_NOTONLINE)).c_str());
  } else {
    m_pCreateBtn->SetDisabled(false);
    m_pCreateBtn->SetPropertyByName("ToolTip", "");
  }
}

INT CCreateGameWnd::OnLoggedIn(bool) {
  UpdateCreateButton();
  return 0;
}

INT CCreateGameWnd::OnDisconnected(DWORD, const char*) {
  UpdateCreateButton();
  return 0;
}

// Saved games and replays bring their own settings, which are copied whole and end the method. A
// scenario keeps the name and description entered by the player and takes the remaining values
// from its defaults.
void CCreateGameWnd::TakeFileSettings(const CGameFile& file) {
  CGameSettings& settings = g_GameControl.GetGameSettings();
  if (file.GetKind() != CREATEGAME_KIND_SCENARIO) {
    const CGameSettings& from = file.GetSettings();
    settings.SetGameName(from.GetGameName());
    settings.SetGameDesc(from.GetGameDesc().GetText());
    settings.SetPrivateGame(from.IsPrivateGame());
    settings.SetType(from.GetType());
    settings.SetNumTeams(from.GetNumTeams());
    settings.SetSpeed(from.GetSpeed());
    settings.SetObservers(from.GetObservers());
    settings.SetVisibility(from.GetVisibility());
    settings.SetFullSharedUnitControl(from.IsFullSharedUnitControl());
    // Team melee keeps its teams.
    settings.SetLockTeams(from.IsLockTeams() || from.GetType() == 3);
    settings.SetDifficulty(from.GetDifficulty());
    return;
  }
  settings.SetGameName(m_Settings.IsAttached() ? m_Settings.GetGameName().GetText() : m_strGameName.c_str());
  settings.SetGameDesc(m_Settings.IsAttached() ? m_Settings.GetGameDesc().GetText() : m_strGameDesc.c_str());
  settings.ResetDefaults(&file);
  // Both corrections work on what ResetDefaults has just set, so they must follow it. If the
  // settings hold 4 teams and the scenario allows 2, the number becomes 2.
  if (file.HasScenarioInfo() && settings.GetNumTeams() > file.GetMaxTeams()) settings.SetNumTeams(file.GetMaxTeams());
  if (settings.GetType() == 0 && file.HasScenarioInfo() && !file.ScenarioFixesSettings()) settings.SetType(1);
}

// Returns the window to its state without a file. An earlier selection may have left a saved
// game's name in the settings, so the entered texts are written back before Refresh fills the
// controls from them.
void CCreateGameWnd::AfterFailedSelection() {
  s_strSelectedPath.clear();
  CGameFile& file = g_GameControl.GetGamePreview();
  if (!m_bSinglePlayer && m_Settings.IsAttached()) {
    CGameSettings& settings = g_GameControl.GetGameSettings();
    settings.SetGameName(m_Settings.GetGameName().GetText());
    settings.SetGameDesc(m_Settings.GetGameDesc().GetText());
    m_Settings.Refresh(nullptr);
  }
  UpdateCreateButton();
  file.Clear();
  file.SetText(0, CreatorName().c_str());
  m_Preview.SetGameFile(&file);
}

// Checks the path, loads the file, then applies the rules for saved games; the first failure
// decides the stored code. Both arguments are ignored and the path is read from the list, which is
// why OnCreate can call this to reload the selection.
INT CCreateGameWnd::OnFileSelected(CGuiItemView*, CGuiItem*) {
  s_strSelectedPath = m_pFileList != nullptr ? m_pFileList->GetSelectedItemText().GetText() : "";
  DWORD result = CREATEGAME_E_NOFILE;
  if (IsUsableSelection(s_strSelectedPath, m_pFileList)) {
    CGameFile& file = g_GameControl.GetGamePreview();
    result = g_CreateCalls.loadFile ? g_CreateCalls.loadFile(s_strSelectedPath.c_str(), s_nKind, s_bCampaign)
                              : DefaultLoad(s_strSelectedPath.c_str(), s_nKind, s_bCampaign);
    if (!XxxFailed(result) && s_nKind == CREATEGAME_KIND_SAVEDGAME) {
      // Several players need the local one among the saved players. A single-player game may hold
      // at most one human: a count of 1 passes, 2 is refused.
      if (!m_bSinglePlayer) {
        const bool found = g_CreateCalls.localPlayerInSavedGame ? g_CreateCalls.localPlayerInSavedGame() : DefaultLocalInSavedGame();
        if (!found) result = CREATEGAME_E_NOTINSAVEDGAME;
      } else if ((g_CreateCalls.humanCount ? g_CreateCalls.humanCount() : DefaultHumans()) > 1) {
        result = CREATEGAME_E_MULTIPLEHUMANS;
      }
    }
    if (!XxxFailed(result)) {
      // The settings are taken over before the controls refresh, so that the controls show the new
      // file's values.
      TakeFileSettings(file);
      if (!m_bSinglePlayer && m_Settings.IsAttached()) m_Settings.Refresh(&file);
      UpdateCreateButton();
      file.SetText(0, CreatorName().c_str());
      m_Preview.SetGameFile(&file);
    }
  }
  // The code is stored without a message, so browsing through unusable files stays quiet; OnCreate
  // shows it if the player presses create.
  m_dwLastResult = result;
  if (XxxFailed(result)) AfterFailedSelection();
  return 0;
}

INT CCreateGameWnd::OnFileActivated(CGuiItemView*, CGuiItem*) {
  // Goes through the button rather than calling OnCreate, so a disabled button also blocks the
  // double click.
  if (m_pCreateBtn != nullptr && !m_pCreateBtn->IsDisabled()) m_pCreateBtn->Click();
  return 0;
}

// The shade raised here is taken away in OnMessageBoxClosed, which m_BoxSink delivers when the box
// closes.
void CCreateGameWnd::ShowFailure(DWORD code) {
  RestoreFocus();
  ui::ShowMenuShade();
  // The texts of unknown codes share one buffer: the text is copied first.
  const std::string text = XxxGetErrorText(code);
  const std::string caption = XxxGetErrorText(RequestCode());
  m_MessageBox.Show(text.c_str(), caption.c_str(), MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
}

INT CCreateGameWnd::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

void CCreateGameWnd::ShowStagingRoom() {
  CMenuScreen* screen = m_bSinglePlayer ? g_pSkirmishStagingRoom : m_bInternet ? g_pInternetStagingRoom : g_pLanStagingRoom;
  if (!m_bInternet) ui::FadeScreen(false, true, -1);
  // This window hides before the room appears: in the internet form hiding sets the current panel
  // to null, which would otherwise wipe out a panel set by the room.
  SetVisible(false);
  if (screen != nullptr) screen->SetVisible(true);
}

// Refuses a failed selection, creates the game, then takes one of two ways: a single-player saved
// game or replay goes straight to the start phase, anything else opens a staging room. Failures
// are shown and leave this window open.
INT CCreateGameWnd::OnCreate(CGuiButton*) {
  if (XxxFailed(m_dwLastResult)) {
    ShowFailure(m_dwLastResult);
    return 0;
  }
  if (s_nKind == CREATEGAME_KIND_SCENARIO && s_bCampaign) return 0;
  // Only single player passes the profile's start parameters; the other two windows pass null.
  GameModeParams* params = m_bSinglePlayer ? &g_PlayerProfile.GetStartParams() : nullptr;
  const DWORD created = g_CreateCalls.createGame ? g_CreateCalls.createGame(s_strSelectedPath.c_str(), s_nKind, params)
                                           : DefaultCreate(s_strSelectedPath.c_str(), s_nKind, params);
  if (XxxFailed(created)) {
    ShowFailure(created);
    return 0;
  }
  if (m_bSinglePlayer && s_nKind != CREATEGAME_KIND_SCENARIO) {
    ui::PlayMenuMusic(-1);
    ui::FadeScreen(true, true, -1);
    SetVisible(false);
    RequestMainPhase(MENU_PHASE_START_GAME, this);
    return 0;
  }
  CStagingRoomMgr* mgr = g_CreateCalls.roomMgr ? g_CreateCalls.roomMgr() : GetStagingRoomMgr();
  auto* room = dynamic_cast<CStagingRoomMenu*>(m_bSinglePlayer ? g_pSkirmishStagingRoom
                                               : m_bInternet   ? g_pInternetStagingRoom
                                                               : g_pLanStagingRoom);
  // The room's screen is tied to the manager before the manager opens the room.
  if (room != nullptr) room->AttachToRoom(mgr);
  const CGameSettings& settings = g_GameControl.GetGameSettings();
  // A saved game or replay: the room holds the file, and its start names
  // the file to the guests.
  const CGameFile& record = g_GameControl.GetGamePreview();
  SStagingStoredGame stored;
  const bool fromFile = record.GetKind() == CREATEGAME_KIND_SAVEDGAME || record.GetKind() == CREATEGAME_KIND_REPLAY;
  if (fromFile) stored = StoredGameOfRecord(record, s_strSelectedPath);
  // A missing manager is treated like a failed opening, so the code after the failure branch can
  // rely on mgr. The stored game's pointer is null for a scenario.
  const DWORD opened = mgr != nullptr ? mgr->OpenRoom(settings.GetGameName(), -1, settings.GetGameDesc().GetText(),
                                                      settings.IsPrivateGame(), 0, fromFile ? &stored : nullptr)
                                      : XXX_E_FAIL;
  if (XxxFailed(opened)) {
    XxxLog("ERROR: create game: the staging room did not open (error: %#010x) for \"%s\"",
           static_cast<unsigned>(opened), s_strSelectedPath.c_str());
    // The game was already created at this point, so it is undone in order: close the room,
    // initialise the game again, then reload the selected file. The reload also renews
    // m_dwLastResult and the preview, so the player can press create again.
    CloseStagingRoom();
    g_GameControl.InitGame(true, false);
    OnFileSelected(m_pFileList, nullptr);
    // Said, not only logged: the window stays as it was and tells why.
    ShowFailure(opened);
    return 0;
  }
  // The internet room shows its host by the lobby's nickname, as the
  // listing and the guests' own rows do.
  if (m_bInternet) {
    // An empty nickname leaves the host's name as it is.
    const std::string nick = CreatorName();
    if (CPlayer* host = mgr->Player(mgr->LocalSlot()); host != nullptr && !nick.empty()) host->SetName(nick.c_str());
  }
  // The chosen settings are applied once the room is open and before its screen is shown.
  if (m_Settings.IsAttached()) m_Settings.Apply();
  ShowStagingRoom();
  return 0;
}

// Goes back to the screen that belongs to this form of the window, hiding this one first. The
// internet form changes without a fade, as it does when shown.
INT CCreateGameWnd::OnCancel(CGuiButton*) {
  if (!m_bInternet) ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (m_bSinglePlayer) {
    if (g_pSinglePlayerMenu != nullptr) g_pSinglePlayerMenu->SetVisible(true);
  } else if (m_bInternet) {
    if (g_CreateCalls.showCustomGameList) g_CreateCalls.showCustomGameList();
  } else if (g_CreateCalls.showLanDesktop) {
    g_CreateCalls.showLanDesktop();
  }
  return 0;
}

// The base class has the first say, and a nonzero answer means the key is used up. Releases and
// repeats are ignored, so holding Enter presses create once. Enter is left unhandled unless the
// file list has the focus; Escape is used up even without a cancel button.
INT CCreateGameWnd::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  if (down == 0 || event.bRepeat != 0) return 0;
  if (event.dwVirtualKey == VK_RETURN) {
    if (m_pFileList == nullptr || GuiGetFocus() != m_pFileList) return 0;
    if (m_pCreateBtn == nullptr || m_pCreateBtn->IsDisabled()) return 0;
    m_pCreateBtn->Click();
    return 1;
  }
  if (event.dwVirtualKey == VK_ESCAPE) {
    if (m_pCancelBtn != nullptr) m_pCancelBtn->Click();
    return 1;
  }
  return 0;
}
