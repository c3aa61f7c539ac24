/*
 * Builds the staging room screen, ties it to the room manager's signals and runs its visits from
 * showing to leaving. The constructor makes the rows and the layout once. AttachToRoom then binds
 * the sinks to a manager, and SetVisible(true) fills the screen from that manager's settings and
 * starts the frame tick. User actions and room signals end up in handlers that either refresh rows
 * or leave. Leaving passes through SetVisible(false), which closes the room once per visit, and
 * then through one of the exit callbacks in g_Exits. The slot range, m_bShown and m_bLeaveAfterBox
 * are the state these steps share.
 */
#include "menus/staging/StagingRoomMenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiTextUtils.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "menus/FrontEnd.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/lobby/HostReport.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "menus/InternetMainMenu.h"
#include "platform/win32/Win32Keyboard.h"

CMenuScreen* g_pSkirmishStagingRoom = nullptr;
CMenuScreen* g_pLanStagingRoom = nullptr;
CMenuScreen* g_pInternetStagingRoom = nullptr;

namespace {

// Until the chat window exists: no chat tabs; the current panel is the
// internet main menu's.
class CNoInternetScreens final : public IInternetScreens {
 public:
  // Tab id 0 means no tab, so SetVisible asks for no chat panel and has no tab to remove when the
  // room is left.
  INT AddChatTab(const char*, const char*) override { return 0; }
  void RemoveChatTab(INT) override {}
  void UpdateCloseButton(INT) override {}
  void SetCurrentPanel(CGuiObject* screen) override {
    // The cast also yields null while the main menu has not been made, so a call that comes too
    // early does nothing.
    auto* main = dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu);
    if (main == nullptr) return;
    if (screen != nullptr)
      main->SetCurrentPanel(dynamic_cast<CMenuScreen*>(screen));
    else
      main->ForgetPanel(main->GetCurrentPanel());
  }
};
CNoInternetScreens g_NoInternetScreens;
IInternetScreens* g_pInternetScreens = nullptr;
SStagingRoomExits g_Exits;

// Indexed by preview number. SelectPreview picks 0, 1 or 2, so the window at index 3 is created
// but stays hidden there.
const char* const kPreviewNames[4] = {"GamePreview_Scenario", "GamePreview_SavedGame", "GamePreview_Replay",
                                      "GamePreview_Campaign"};

CMenuScreen* MakeSkirmishRoom() { return new CStagingRoomMenu(true, false); }
CMenuScreen* MakeLanRoom() { return new CStagingRoomMenu(false, false); }
CMenuScreen* MakeInternetRoom() { return new CStagingRoomMenu(false, true); }

// An unset exit is a no-op, because calling an empty std::function would throw.
void Run(const std::function<void()>& exit) {
  if (exit) exit();
}

}  // namespace

void SetInternetScreens(IInternetScreens* screens) { g_pInternetScreens = screens; }

// The event lists are built on the first call, so a sink can be added no matter in which order the
// program's globals are initialised.
SInternetMainMenuEvents& InternetMainMenuEvents() {
  static SInternetMainMenuEvents events;
  return events;
}
IInternetScreens& GetInternetScreens() {
  return g_pInternetScreens != nullptr ? *g_pInternetScreens : g_NoInternetScreens;
}
// The whole set is copied and replaces the previous one; members left unset here do not keep their
// old callbacks.
void SetStagingRoomExits(const SStagingRoomExits& exits) { g_Exits = exits; }
const SStagingRoomExits& GetStagingRoomExits() { return g_Exits; }

void RegisterStagingRoomMenus() {
  RegisterMenuScreen(&g_pSkirmishStagingRoom, &MakeSkirmishRoom);
  RegisterMenuScreen(&g_pLanStagingRoom, &MakeLanRoom);
  RegisterMenuScreen(&g_pInternetStagingRoom, &MakeInternetRoom);
}

// Null gives an empty string. The limit comes from the player name size, and SetVisible uses the
// same function for the game name in the chat tab's title, so that title follows the player name
// limit too.
std::string StagingCleanName(const char* text) {
  return text != nullptr ? RoomCleanText(text, std::strlen(text), static_cast<size_t>(kPlayerNameSize - 1))
                         : std::string();
}

// Accepts one or two decimal digits with a value up to 26. "7" and "07" both give 7, while "27",
// "-1", "007" and an empty text are refused. On refusal slot keeps the value it had, so the caller
// must look at the result first.
bool StagingParseSlot(const char* text, int& slot) {
  if (text == nullptr || *text == 0 || std::strlen(text) > 2) return false;
  // Checking each character first matters because atoi would read "5x" as 5 and "x" as 0.
  for (const char* p = text; *p != 0; ++p)
    if (*p < '0' || *p > '9') return false;
  const int value = std::atoi(text);
  if (value > 26) return false;
  slot = value;
  return true;
}

// ---------------------------------------------------------------- the rows

CForceWnd::CForceWnd() : CGuiWindow("ForceWnd", -1, SRect{0, 0, 737, 22}) {
  // The title bar and the frame are turned off before the client area is set, so that the client
  // area can be the full 737 by 22 that the name button covers.
  SetPropertyByName("Sizeable", 0);
  SetPropertyByName("Moveable", 0);
  SetPropertyByName("TitleBarHeight", 0);
  SetPropertyByName("Frame", 0);
  SetClientRect(SRect{0, 0, 737, 22});
  m_pNameBtn = new CGuiButton("NameBtn", SRect{0, 0, 737, 22});
  m_pNameBtn->SetPropertyByName("Font", GuiGetFont("MenuFontNormal"));
  // Without a background the button looks like plain text; the change to white under the mouse is
  // what shows that it can be clicked.
  m_pNameBtn->SetBackground(nullptr);
  m_pNameBtn->SetPropertyByName("FontColor", static_cast<DWORD>(0x0066CCFFu));
  m_pNameBtn->SetPropertyByName("HighlightedFontColor", static_cast<DWORD>(0x00FFFFFFu));
  m_pNameBtn->SetPropertyByName("Sensitive", 1);
  AddChild(m_pNameBtn);
}
CForceWnd::~CForceWnd() = default;

// The controls of a player row come from its layout file. Until BuildLayout has loaded it and
// looked them up, the control pointers are null.
CPlayerSettingsWnd::CPlayerSettingsWnd() : CGuiWindow("PlayerSettingsWnd", -1, SRect{0, 0, 737, 26}) {
  SetPropertyByName("TitleBarHeight", 0);
}
CPlayerSettingsWnd::~CPlayerSettingsWnd() = default;

// ---------------------------------------------------------------- the screen

CStagingRoomMenu::CStagingRoomMenu(bool skirmish, bool internet)
    : CMenuScreen(skirmish ? "SkirmishStagingRoom" : (internet ? "InternetStagingRoom" : "LanStagingRoom")),
      m_bSkirmish(skirmish),
      m_bInternet(internet) {
  // The rows must exist before BuildLayout, which loads their layouts and hangs them into the
  // players panel.
  for (CForceWnd*& row : m_apTeamRows) row = new CForceWnd();
  for (CPlayerSettingsWnd*& row : m_apPlayerRows) row = new CPlayerSettingsWnd();
  BuildLayout();
  // The qualified call skips this class's own SetVisible, whose hiding branch would also stop the
  // host report and bring back the version label although no visit has begun.
  CGuiWindow::SetVisible(false);
}

CStagingRoomMenu::~CStagingRoomMenu() {
  // The sinks are cut off before anything is destroyed, so no signal can reach a half-destroyed
  // screen.
  UnbindRoom();
  m_FrameSink.Reconnect(nullptr);
  m_ChatEnterSink.Reconnect(nullptr);
  m_TabSink.Reconnect(nullptr);
  m_ChatSendSink.Reconnect(nullptr);
  m_TabSentSink.Reconnect(nullptr);
  m_StartSink.Reconnect(nullptr);
  m_CancelSink.Reconnect(nullptr);
  m_HeaderSinks.clear();
  m_ComboSinks.clear();
  ReleaseSwatches();
  // Rows that never reached the players panel are the screen's to delete.
  for (CForceWnd* row : m_apTeamRows)
    if (row != nullptr && row->GetParent() == nullptr) delete row;
  for (CPlayerSettingsWnd* row : m_apPlayerRows)
    if (row != nullptr && row->GetParent() == nullptr) delete row;
}

// The empty background does not count as a hit: a point belongs to the screen only where one of
// its children lies.
bool CStagingRoomMenu::HitTest(const SPoint& point) { return ChildFromPoint(point) != nullptr; }

// The base class gets the key first. Escape then acts as a click on Cancel, on the first press and
// not on auto-repeat; otherwise holding the key could cancel a countdown and go on to leave the
// room. The key counts as handled even when Cancel is disabled.
INT CStagingRoomMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  if (down != 0 && event.dwVirtualKey == VK_ESCAPE && event.bRepeat == 0) {
    if (m_pCancelBtn != nullptr && !m_pCancelBtn->IsDisabled()) m_pCancelBtn->Click();
    return 1;
  }
  return 0;
}

void CStagingRoomMenu::BuildLayout() {
  // AttachToRoom and SetVisible call this as well; once the constructor has built the screen,
  // those calls return here, so windows and sinks are not added twice.
  if (m_bBuilt) return;
  // 1. The windows the layout places by name.
  m_pPreviewRoot = new CGuiWindow(m_bInternet ? "InternetStagingRoomWnd" : "PreviewPanel", -1, SRect{0, 0, 400, 600});
  AddChild(m_pPreviewRoot);
  m_pSettingsWnd = new CGuiWindow("GameSettings", -1, SRect{0, 0, 400, 600});
  m_pPreviewRoot->AddChild(m_pSettingsWnd);
  m_pBasicWnd = new CGuiWindow("BasicWnd", -1, SRect{0, 0, 400, 600});
  m_pSettingsWnd->AddChild(m_pBasicWnd);
  for (int i = 0; i < 4; ++i) {
    m_apPreviews[i] = new CGuiWindow(kPreviewNames[i], -1, SRect{0, 0, 400, 400});
    // Each preview window has its own minimap label, but all four share the single m_PreviewPanel,
    // which SelectPreview attaches to the window in use.
    m_apPreviews[i]->AddChild(new CPreviewMinimapLabel(&m_PreviewPanel, GAMEPREVIEW_MINIMAP));
    m_pBasicWnd->AddChild(m_apPreviews[i]);
  }
  // 2. The layout.
  const char* layout = m_bInternet ? STAGINGROOM_INET_LAYOUT : STAGINGROOM_LAN_LAYOUT;
  if (!LoadLayout(layout)) MenuLogWarning("no staging room layout %s", layout);
  // 3. The controls.
  m_pAdvancedWnd = FindChild("AdvancedWnd", true);
  // Names are looked up again after loading, because the layout may hold its own window of that
  // name. If none of the right type is found, the window made above stays in use.
  if (auto* settings = dynamic_cast<CGuiWindow*>(FindChild("GameSettings", true))) m_pSettingsWnd = settings;
  m_pStartBtn = dynamic_cast<CGuiButton*>(FindChild("StartBtn", true));
  m_pCancelBtn = dynamic_cast<CGuiButton*>(FindChild("CancelBtn", true));
  m_pPlayersPanel = FindChild("PlayersPanel", true);
  if (auto* root = dynamic_cast<CGuiWindow*>(FindChild(m_bInternet ? "InternetStagingRoomWnd" : "PreviewPanel", true)))
    m_pPreviewRoot = root;
  m_pChatPanel = FindChild("ChatPanel", true);
  m_pChatOutput = FindChild("ChatOutputTxt", true);
  m_pChatInput = FindChild("ChatInputTxt", true);
  m_pChatSendBtn = FindChild("ChatSendBtn", true);
  // A layout without these controls is logged but not fatal: later code tests both buttons for
  // null, and the panel gets a replacement below.
  if (m_pStartBtn == nullptr || m_pCancelBtn == nullptr || m_pPlayersPanel == nullptr)
    MenuLogWarning("staging room layout %s lacks StartBtn, CancelBtn or PlayersPanel", layout);
  // The team and player rows need a parent. With this fallback the code below can add them without
  // a test.
  if (m_pPlayersPanel == nullptr) {
    m_pPlayersPanel = new CGuiWindow("PlayersPanel", -1, SRect{0, 0, 737, 600});
    AddChild(m_pPlayersPanel);
  }
  // 4. The buttons.
  if (m_pStartBtn != nullptr) m_pStartBtn->m_Clicked.Add(&m_StartSink);
  if (m_pCancelBtn != nullptr) m_pCancelBtn->m_Clicked.Add(&m_CancelSink);
  if (m_pChatInput != nullptr) m_pChatInput->SetPropertyByName("LimitText", STAGINGROOM_CHAT_LIMIT);
  m_pChatOutputBox = dynamic_cast<CGuiTextBox*>(m_pChatOutput);
  m_pChatInputBox = dynamic_cast<CGuiTextBox*>(m_pChatInput);
  if (m_pChatInputBox != nullptr) m_pChatInputBox->m_EnterPressed.Add(&m_ChatEnterSink);
  if (auto* send = dynamic_cast<CGuiButton*>(m_pChatSendBtn)) send->m_Clicked.Add(&m_ChatSendSink);
  // 5. The tabs.
  if (auto* tabs = dynamic_cast<CGuiWindow*>(FindChild("TabPanel", true))) {
    m_Tabs.Attach(tabs, false, false);
    m_bHasTabs = true;
    m_Tabs.m_OnTabSelected.Add(&m_TabSink);
  }
  // 6. The team header rows.
  for (int i = 0; i < STAGINGROOM_TEAM_ROWS; ++i) {
    CForceWnd* row = m_apTeamRows[i];
    row->LoadLayout(m_bInternet ? STAGINGROOM_INET_FORCE_LAYOUT : STAGINGROOM_FORCE_LAYOUT);
    char name[32];
    std::snprintf(name, sizeof(name), "ForceWnd%d", i);
    row->SetName(name);
    m_pPlayersPanel->AddChild(row);
    // The button's event list keeps the sink's plain address. Holding each sink in a unique_ptr
    // keeps that address fixed while the vector grows.
    auto sink = std::make_unique<CGuiButtonEventSink>(this, &CStagingRoomMenu::OnTeamHeaderClicked);
    row->m_pNameBtn->m_Clicked.Add(sink.get());
    m_HeaderSinks.push_back(std::move(sink));
  }
  // 7. The player rows.
  using Handler = INT (CStagingRoomMenu::*)(CGuiComboBox*, const char*);
  for (int i = 0; i < STAGINGROOM_PLAYER_ROWS; ++i) {
    CPlayerSettingsWnd* row = m_apPlayerRows[i];
    row->LoadLayout(m_bInternet ? STAGINGROOM_INET_ROW_LAYOUT : STAGINGROOM_ROW_LAYOUT);
    row->m_pFilesLbl = dynamic_cast<CGuiLabel*>(row->FindChild("HasGameFilesLbl", true));
    row->m_pFilesBar = dynamic_cast<CGuiProgressBar*>(row->FindChild("HasGameFiles", true));
    row->m_pTypeCmb = dynamic_cast<CGuiComboBox*>(row->FindChild("TypeCmb", true));
    row->m_pNationCmb = dynamic_cast<CGuiComboBox*>(row->FindChild("NationCmb", true));
    row->m_pTeamCmb = dynamic_cast<CGuiComboBox*>(row->FindChild("TeamCmb", true));
    row->m_pColorCmb = dynamic_cast<CGuiComboBox*>(row->FindChild("ColorCmb", true));
    row->m_pHandicapCmb = dynamic_cast<CGuiComboBox*>(row->FindChild("HandicapCmb", true));
    // Pairs each box with its handler. Boxes the layout lacks are null and are skipped. A handler
    // receives just the box, and RowOfBox finds the row again by comparing pointers.
    const std::pair<CGuiComboBox*, Handler> boxes[] = {
        {row->m_pTypeCmb, &CStagingRoomMenu::OnTypeChanged},   {row->m_pNationCmb, &CStagingRoomMenu::OnNationChanged},
        {row->m_pTeamCmb, &CStagingRoomMenu::OnTeamChanged},   {row->m_pColorCmb, &CStagingRoomMenu::OnColorChanged},
        {row->m_pHandicapCmb, &CStagingRoomMenu::OnHandicapChanged}};
    for (const auto& [box, handler] : boxes) {
      if (box == nullptr) continue;
      auto sink = std::make_unique<CGuiComboEventSink>(this, handler);
      box->m_OnChange.Add(sink.get());
      m_ComboSinks.push_back(std::move(sink));
    }
    char name[32];
    std::snprintf(name, sizeof(name), "PlayerSettingsWnd%d", i);
    row->SetName(name);
    row->m_nTeamIndex = i;
    m_pPlayersPanel->AddChild(row);
  }
  // 8. The colour swatches.
  BuildSwatches();
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  m_bBuilt = true;
}

void CStagingRoomMenu::BuildSwatches() {
  // Dropping the old textures first makes a second call rebuild the swatches instead of appending
  // frames to the old list.
  ReleaseSwatches();
  CW3Device* device = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
  const SPlayerColorTable table = GetPlayerColorTable();
  const int n = table.iAll;
  if (device == nullptr || table.pItems == nullptr || n <= 0) return;
  // The width is rounded up to a power of two. With 12 colours the cells need 7 * 12 = 84 texels,
  // so width doubles from 1 to 128. The height of 8 is the next power above the cell's 7.
  UINT width = 1;
  while (width < static_cast<UINT>(STAGINGROOM_SWATCH_CELL * n)) width <<= 1;
  if (XxxFailed(device->CreateTexture(&m_pSwatchTexture, width, 8, D3DFMT_A8R8G8B8, 1))) {
    m_pSwatchTexture = nullptr;
    return;
  }
  SW3TextureLock lock;
  if (XxxFailed(m_pSwatchTexture->LockRect(false, &lock, nullptr)) || lock.pBits == nullptr) return;
  auto* bits = static_cast<BYTE*>(lock.pBits);
  // Clearing goes row by row with the lock's pitch, since a row in memory may be longer than width
  // * 4 bytes. The unused columns and the eighth row stay fully transparent.
  for (int y = 0; y < 8; ++y) std::memset(bits + y * lock.nPitch, 0, static_cast<size_t>(width) * 4);
  for (int i = 0; i < n; ++i) {
    const DWORD rgb = table.pItems[i].dwColor & 0x00FFFFFFu;
    for (int y = 0; y < STAGINGROOM_SWATCH_CELL; ++y) {
      auto* row = reinterpret_cast<DWORD*>(bits + y * lock.nPitch);
      for (int x = 0; x < STAGINGROOM_SWATCH_CELL; ++x) {
        // Texels 1 to 5 in both directions take the colour; the ring around them is opaque black.
        // The alpha byte is set by hand because the table's own top byte was masked off.
        const bool inner = x >= 1 && x <= 5 && y >= 1 && y <= 5;
        row[STAGINGROOM_SWATCH_CELL * i + x] = 0xFF000000u | (inner ? rgb : 0);
      }
    }
  }
  m_pSwatchTexture->UnlockRect(0);
  for (int i = 0; i < n; ++i) {
    // The right and bottom edges are exclusive, so this cuts out the 5 by 5 coloured core without
    // its black ring. For i = 2 the columns run from 15 up to, not including, 20.
    const RECT part{1 + STAGINGROOM_SWATCH_CELL * i, 1, 6 + STAGINGROOM_SWATCH_CELL * i, 6};
    CW3Texture* sub = nullptr;
    if (XxxFailed(m_pSwatchTexture->GetSubTexture(part, &sub))) sub = nullptr;
    // A failed frame is stored as null, so that index i in the list still belongs to colour i of
    // the table.
    m_SwatchFrames.push_back(sub);
  }
}

// The frames are released before the texture they were cut from. Clearing the list and the pointer
// makes a repeated call harmless, which BuildSwatches and the destructor rely on.
void CStagingRoomMenu::ReleaseSwatches() {
  for (CW3Texture* frame : m_SwatchFrames)
    if (frame != nullptr) frame->Release();
  m_SwatchFrames.clear();
  if (m_pSwatchTexture != nullptr) m_pSwatchTexture->Release();
  m_pSwatchTexture = nullptr;
}

void CStagingRoomMenu::AttachToRoom(CStagingRoomMgr* mgr) {
  // The sinks must be off the previous manager before m_pMgr changes, or signals of the old room
  // would still arrive here.
  UnbindRoom();
  m_pMgr = mgr != nullptr ? mgr : GetStagingRoomMgr();
  BuildLayout();
  BindRoom();
  // The panel is given the manager's live settings before Attach.
  m_SettingsPanel.SetSettings(&m_pMgr->Settings());
  m_SettingsPanel.Attach(m_pSettingsWnd, m_pMgr->m_iGameKind, m_pMgr->m_iCampaignSize > 0);
  // Kind 2 shows the slots from kPlayerFirstExtra on, the other kinds those from 0. The range
  // includes both ends, hence the - 1.
  m_nFirstSlot = m_pMgr->m_iGameKind == 2 ? kPlayerFirstExtra : 0;
  m_nLastSlot = m_nFirstSlot + kPlayerNormalCount - 1;
}

void CStagingRoomMenu::BindRoom() {
  if (m_pMgr == nullptr) return;
  // In the order of the manager's signals; the three that mean nothing to
  // the screen are bound to nothing.
  m_pMgr->m_OnRoomError.Add(&m_ErrorSink);
  m_pMgr->m_OnSignal2.Add(&m_Signal2Sink);
  m_pMgr->m_OnPlayerJoined.Add(&m_JoinedSink);
  m_pMgr->m_OnPlayerLeft.Add(&m_LeftSink);
  m_pMgr->m_OnChatMessage.Add(&m_ChatSink);
  m_pMgr->m_OnSignal6.Add(&m_Signal6Sink);
  m_pMgr->m_OnGameKeysChanged.Add(&m_GameKeysSink);
  m_pMgr->m_OnGameKeyChanged.Add(&m_GameKeySink);
  m_pMgr->m_OnPlayerKeysChanged.Add(&m_KeysSink);
  m_pMgr->m_OnPlayerKeyChanged.Add(&m_KeySink);
  m_pMgr->m_OnRelayResult.Add(&m_RelayResultSink);
  m_pMgr->m_OnRelayLost.Add(&m_RelayLostSink);
  m_pMgr->m_OnSignal13.Add(&m_Signal13Sink);
  m_pMgr->m_OnCountdownStarted.Add(&m_CountdownSink);
  m_pMgr->m_OnCountdownCancelled.Add(&m_CancelledSink);
  m_pMgr->m_OnGameStarts.Add(&m_GameStartsSink);
  // The failed report and the main menu's lobby events concern the internet room alone; a LAN or
  // skirmish room leaves these sinks unattached.
  if (m_bInternet) m_pMgr->m_OnMasterReportFailed.Add(&m_ReportFailedSink);
  m_pMgr->m_OnGameCreated.Add(&m_GameCreatedSink);
  if (m_bInternet) {
    SInternetMainMenuEvents& menu = InternetMainMenuEvents();
    menu.m_LoggedIn.Add(&m_LoggedInSink);
    menu.m_Disconnected.Add(&m_DisconnectedSink);
    menu.m_LeavingLobby.Add(&m_LeavingLobbySink);
  }
}

// The counterpart of BindRoom: each sink attached there must be cut off here. It does not ask
// which sort of room it is, so it also runs over sinks that were not attached. The frame, tab,
// button and chat box sinks belong to the screen, not to the room, and are left alone.
void CStagingRoomMenu::UnbindRoom() {
  m_ErrorSink.Reconnect(nullptr);
  m_KeySink.Reconnect(nullptr);
  m_KeysSink.Reconnect(nullptr);
  m_JoinedSink.Reconnect(nullptr);
  m_LeftSink.Reconnect(nullptr);
  m_CountdownSink.Reconnect(nullptr);
  m_CancelledSink.Reconnect(nullptr);
  for (auto* sink : {&m_Signal2Sink, &m_Signal6Sink, &m_Signal13Sink, &m_GameStartsSink, &m_ReportFailedSink})
    sink->Reconnect(nullptr);
  m_ChatSink.Reconnect(nullptr);
  m_GameKeysSink.Reconnect(nullptr);
  m_GameKeySink.Reconnect(nullptr);
  m_RelayResultSink.Reconnect(nullptr);
  m_RelayLostSink.Reconnect(nullptr);
  m_GameCreatedSink.Reconnect(nullptr);
  m_LoggedInSink.Reconnect(nullptr);
  m_DisconnectedSink.Reconnect(nullptr);
  m_LeavingLobbySink.Reconnect(nullptr);
}

// Cuts the sent event before the panel pointer is dropped. SetVisible calls this before it removes
// the tab, so the event is no longer tied to a panel that may go away with it.
void CStagingRoomMenu::ForgetChatTab() {
  m_TabSentSink.Reconnect(nullptr);
  m_pChatTabPanel = nullptr;
  m_nChatTab = 0;
}

void CStagingRoomMenu::SelectPreview() {
  const int kind = GameKind();
  // Kinds 1 and 2 have preview windows of their own; any other kind falls back to window 0. All
  // four are hidden first, so one left over from an earlier game does not stay on screen.
  const int chosen = kind == 1 ? 1 : (kind == 2 ? 2 : 0);
  for (CGuiWindow* preview : m_apPreviews) preview->SetVisible(false);
  m_PreviewPanel.Attach(m_apPreviews[chosen]);
  m_apPreviews[chosen]->SetVisible(true);
  m_PreviewPanel.SetGameFile(&g_GameControl.GetGamePreview());
}

// Hiding ends the visit and showing begins one. The hiding branch may run without a visit, so each
// of its steps must tolerate that; m_bShown guards the closing of the room. The showing branch
// resets what the last visit left behind, fills the screen from the manager and makes it visible
// near the end.
void CStagingRoomMenu::SetVisible(bool visible) {
  if (!visible) {
    CGuiObject* desktop = GetParent();
    if (desktop != nullptr)
      if (CGuiObject* version = desktop->FindChild("AppVersion", true)) version->SetVisible(true);
    if (m_nChatTab != 0) {
      // The id is copied because ForgetChatTab sets m_nChatTab to 0.
      const INT tab = m_nChatTab;
      ForgetChatTab();
      GetInternetScreens().RemoveChatTab(tab);
      GetInternetScreens().SetCurrentPanel(nullptr);
    }
    // Leaving once per visit: the program's manager through its close-once
    // operation, a manager of its own (a test's) directly.
    if (m_bShown) {
      // After Cancel the room has already been left by Leave(), and m_bShown is still set, so this
      // branch runs for that case as well.
      if (m_pMgr == nullptr || m_pMgr == PeekStagingRoomMgr())
        CloseStagingRoom();
      else
        m_pMgr->LeaveRoom(0, STAGINGROOM_LEAVE_RESULT);
    }
    if (m_bInternet) LobbyStopHostReport();
    m_bShown = false;
    // Takes the countdown tick off the frame event; it is added again on the next show.
    m_FrameSink.Reconnect(nullptr);
    m_MessageBox.SetVisible(false);
    CMenuScreen::SetVisible(false);
    return;
  }
  if (m_pMgr == nullptr) AttachToRoom(nullptr);
  // 1.
  BuildLayout();
  // Computed again because the manager's game kind may have changed since AttachToRoom.
  m_nFirstSlot = GameKind() == 2 ? kPlayerFirstExtra : 0;
  m_nLastSlot = m_nFirstSlot + kPlayerNormalCount - 1;
  SelectPreview();
  m_SettingsPanel.Show(true);
  m_SettingsPanel.Refresh(&g_GameControl.GetGamePreview());
  // 2.
  m_nTeamRowCount = GameType() == 2 && GameKind() != 2 ? m_pMgr->Settings().GetNumTeams() : 0;
  // The screen has six header rows, so the count is clamped to 0..6: eight teams give 6. Apart
  // from game type 2 with a kind other than 2, it is 0 from the start.
  if (m_nTeamRowCount > STAGINGROOM_TEAM_ROWS) m_nTeamRowCount = STAGINGROOM_TEAM_ROWS;
  if (m_nTeamRowCount < 0) m_nTeamRowCount = 0;
  // 3. and 4.
  m_bShown = true;
  FillRows();
  if (m_bHasTabs) {
    // The tabs are made anew on each show, which replaces both stored ids and translates the
    // titles again.
    m_Tabs.RemoveAllTabs();
    CXxxString text;
    GuiTranslateText(text, "Menu.StagingRoom.Tab.Players", nullptr);
    m_nPlayersTabId = m_Tabs.AddTab(text.GetText());
    GuiTranslateText(text, "Menu.StagingRoom.Tab.GameSettings", nullptr);
    m_nSettingsTabId = m_Tabs.AddTab(text.GetText());
    m_Tabs.SelectTab(m_nPlayersTabId);
    m_pPreviewRoot->SetVisible(true);
    m_pBasicWnd->SetVisible(true);
    if (m_pAdvancedWnd != nullptr) m_pAdvancedWnd->SetVisible(false);
  }
  // 5. and 6.
  if (m_bInternet) {
    const char* game = m_pMgr->Settings().GetGameName();
    CXxxString tip;
    GuiTranslateText(tip, "Menu.StagingRoom.SendBtn.Tooltip", nullptr);
    const std::string tooltip = std::string(tip.GetText()) + " " + StagingCleanName(game);
    m_nChatTab = GetInternetScreens().AddChatTab(StagingCleanName(game).c_str(), tooltip.c_str());
    // The tab's panel is asked for just when a tab was really made. Its sent event then brings
    // what is typed there to OnTabChatSent.
    m_pChatTabPanel = m_nChatTab != 0 ? GetInternetScreens().ChatTabPanel(m_nChatTab) : nullptr;
    if (m_pChatTabPanel != nullptr) m_TabSentSink.Reconnect(&m_pChatTabPanel->m_Sent);
    GetInternetScreens().UpdateCloseButton(m_nChatTab);
    m_bReportFailShown = false;
    GetInternetScreens().SetCurrentPanel(this);
  } else if (GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) {
    // The internet room becomes a panel of the main menu instead. The other two join the desktop
    // on their first show and keep that parent later.
    GuiGetActiveDesktop()->AddChild(this);
  }
  // 7. and 8.
  m_bLeaveAfterBox = false;
  m_bEditable = true;
  if (m_pStartBtn != nullptr) m_pStartBtn->SetVisible(IsHost());
  if (m_pCancelBtn != nullptr) m_pCancelBtn->SetDisabled(false);
  // 9.
  const bool host = IsHost();
  // A host with game kind 0 passes (false, false), a host with another kind (true, false), and a
  // guest (true, true).
  m_SettingsPanel.SetLocked(!(host && GameKind() == 0), !host);
  // 10.
  UpdateTeamButtons();
  RefreshRows(nullptr);
  // 11.
  if (m_pMgr->m_pRoom != nullptr && m_pMgr->m_pRoom->HasRelay()) {
    CXxxString conn;
    GuiTranslateText(conn, "Menu.StagingRoom.Event.ProxyConn", nullptr);
    // The line consists of the event prefix, the translated text and the relay's cleaned address
    // in quotes, followed by three dots.
    const std::string line = std::string(STAGINGROOM_EVENT_PREFIX) + conn.GetText() + " \"" +
                             ChatPanelCleanText(m_pMgr->m_pRoom->RelayAddress()) + "\"...";
    AddChatLine(1, line.c_str());
  }
  FrontEndFrameEvent().Add(&m_FrameSink);
  UpdateStartState();
  // 12.
  if (!m_bSkirmish && !m_bInternet) PlaceVersionLabel(false);
  // Undoes the SetDisabled(true) of OnRoomError, which would otherwise carry over from a visit
  // that ended with an error.
  SetDisabled(false);
  CMenuScreen::SetVisible(true);
  // Focus goes to the chat input after the screen has become visible, so the player can type at
  // once.
  if (m_pChatInput != nullptr) GuiSetFocus(m_pChatInput);
  if (!m_bInternet) ui::FadeBetweenScreens(false, true, -1);
  // 13.
  if (CGuiObject* desktop = GetParent())
    if (CGuiObject* version = desktop->FindChild("AppVersion", true)) version->SetVisible(false);
}

// Leaves the room and ends the game, but neither hides the screen nor chooses the next one;
// OnCancel does both afterwards.
void CStagingRoomMenu::Leave() {
  if (m_pMgr != nullptr) m_pMgr->LeaveRoom(0, STAGINGROOM_LEAVE_RESULT);
  if (g_Exits.endGame)
    g_Exits.endGame();
  else
    g_GameControl.EndGame();
}

INT CStagingRoomMenu::OnCancel(CGuiButton*) {
  // A skirmish room is left at once, without the countdown test below.
  if (m_bSkirmish) {
    Leave();
    ui::FadeScreen(false, true, -1);
    SetVisible(false);
    Run(g_Exits.showSkirmishCreate);
    return 1;
  }
  // While the countdown runs, the host's Cancel stops it and the room stays open; a second click
  // leaves. A guest leaves in either case.
  if (IsHost() && m_pMgr->m_pRoom != nullptr && m_pMgr->m_pRoom->IsCountdownRunning()) {
    m_pMgr->CancelCountdown();
    return 1;
  }
  // Read before Leave(), because IsHost() depends on the manager's room, which may be gone
  // afterwards. An internet host returns to game creation and a guest to the game list.
  const bool host = IsHost();
  Leave();
  if (!m_bInternet) ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (m_bInternet)
    Run(host ? g_Exits.showInternetCreate : g_Exits.showInternetGameList);
  else
    Run(g_Exits.showLanDesktop);
  return 1;
}

INT CStagingRoomMenu::OnRoomError(CStagingRoomMgr*, DWORD code, const char* detail) {
  // The top bit marks a failure. 0x00048000, the result a room is left with, is not negative and
  // is ignored, while 0x80004005 is negative as a LONG and goes on to the message box.
  if (static_cast<LONG>(code) >= 0) return 0;
  if (m_MessageBox.IsVisible()) m_MessageBox.SetVisible(false);
  SetDisabled(true);
  // Tells OnMessageBoxClosed to leave the room once the player has confirmed the message.
  m_bLeaveAfterBox = true;
  RestoreFocus();
  ui::ShowMenuShade();
  std::string text = XxxGetErrorText(code);
  // A detail that is null, empty or made of spaces and tabs adds nothing, which avoids an empty
  // pair of brackets after the error text.
  bool blank = true;
  for (const char* p = detail != nullptr ? detail : ""; *p != 0; ++p)
    if (*p != ' ' && *p != '\t') blank = false;
  if (!blank) text += " (" + ChatPanelCleanText(detail) + ")";
  m_MessageBox.Show(text.c_str(), "", MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
  return 0;
}

// The result is not looked at, as closing the box in any way has the same effect. Leave() is not
// called: SetVisible(false) closes the room, since the visit is still marked as shown.
INT CStagingRoomMenu::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  if (!m_bLeaveAfterBox) {
    RestoreFocus();
    return 0;
  }
  if (!m_bInternet) ui::FadeScreen(false, true, -1);
  SetVisible(false);
  Run(m_bInternet ? g_Exits.showInternetGameList : g_Exits.showLanDesktop);
  return 0;
}

INT CStagingRoomMenu::OnRoomPlayerKeyChanged(CStagingRoomMgr*, CPlayer* record, int key, const char* now,
                                             const char* old) {
  OnPlayerKeyChanged(record, key, now, old);
  UpdateStartState();
  return 0;
}

INT CStagingRoomMenu::OnRoomPlayerKeysChanged(CStagingRoomMgr*, CPlayer* record, int count, const int* keys,
                                              const char* const*) {
  // The new texts are not passed on, so OnPlayerKeyChanged gets empty strings and must take the
  // values from the record. The start state is worked out once after the whole batch, not for each
  // key.
  for (int i = 0; i < count && keys != nullptr; ++i) OnPlayerKeyChanged(record, keys[i], "", "");
  UpdateStartState();
  return 0;
}

INT CStagingRoomMenu::OnRoomPlayerJoined(CStagingRoomMgr*, CPlayer* record) {
  OnPlayerJoined(record);
  return 0;
}

// OnRoomError ignores codes that are not failures, so the local guest leaving with such a code
// brings up no box. The host's own record and other players go to OnPlayerLeft.
INT CStagingRoomMenu::OnRoomPlayerLeft(CStagingRoomMgr* mgr, CPlayer* record, DWORD code, const char* text) {
  // This machine's player was sent away (kicked, the host lost): the room
  // is over for it, as after a room error.
  if (m_pMgr != nullptr && record == Record(m_pMgr->LocalSlot()) && !IsHost()) return OnRoomError(mgr, code, text);
  OnPlayerLeft(record, code, text);
  return 0;
}

INT CStagingRoomMenu::OnRoomCountdown(CStagingRoomMgr*, DWORD ms) {
  OnCountdownStarted(ms);
  return 0;
}

INT CStagingRoomMenu::OnRoomCountdownCancelled(CStagingRoomMgr*) {
  OnCountdownCanceled();
  return 0;
}

void CStagingRoomMenu::SetEditable(bool editable) {
  m_bEditable = editable;
  const bool host = IsHost();
  // With editable false both flags are true even for the host, so the settings are locked for
  // everyone.
  m_SettingsPanel.SetLocked(!(editable && host && GameKind() == 0), !(editable && host));
  // A disabled Cancel also blocks Escape, because OnKeyEvent tests the button before clicking it.
  if (m_pCancelBtn != nullptr) m_pCancelBtn->SetDisabled(!editable);
  UpdateTeamButtons();
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) UpdateAllEnabled(Record(s));
}

// ---------------------------------------------------------------- small queries

CPlayer* CStagingRoomMenu::Record(int slot) const { return m_pMgr != nullptr ? m_pMgr->Player(slot) : nullptr; }
// Without a manager the type is 1 and the kind 0, so IsTeamMeleeNewGame(), which needs type 2, is
// false.
int CStagingRoomMenu::GameType() const {
  return m_pMgr != nullptr ? XxxCorrectGameType(m_pMgr->Settings().GetType()) : 1;
}
int CStagingRoomMenu::GameKind() const { return m_pMgr != nullptr ? m_pMgr->m_iGameKind : 0; }
// Turns false as soon as the manager has no room, even on the machine that was hosting.
bool CStagingRoomMenu::IsHost() const {
  return m_pMgr != nullptr && m_pMgr->m_pRoom != nullptr && m_pMgr->m_pRoom->IsHost();
}

SStagingRole CStagingRoomMenu::LocalRole() const {
  // Slot -1 stands for no local player while there is no manager.
  return SStagingRole{IsHost(), m_pMgr != nullptr ? m_pMgr->LocalSlot() : -1, m_bEditable};
}

CPlayerSettingsWnd* CStagingRoomMenu::RowOf(const CPlayer* record) const {
  // The null test matters because Record() can return null as well, and a null argument would then
  // match a row without a player. The range test drops rows whose slot lies outside the shown
  // slots.
  for (CPlayerSettingsWnd* row : m_apPlayerRows)
    if (Record(row->m_ucSlot) == record && record != nullptr && row->m_ucSlot >= m_nFirstSlot &&
        row->m_ucSlot <= m_nLastSlot)
      return row;
  return nullptr;
}

CPlayerSettingsWnd* CStagingRoomMenu::RowOfBox(CGuiComboBox* box) const {
  // A row may hold null for boxes its layout lacks, so a null argument must be refused or it would
  // match the first such row.
  for (CPlayerSettingsWnd* row : m_apPlayerRows)
    if (box != nullptr && (row->m_pTypeCmb == box || row->m_pNationCmb == box || row->m_pTeamCmb == box ||
                           row->m_pColorCmb == box || row->m_pHandicapCmb == box))
      return row;
  return nullptr;
}

// Goes through the row's current slot on each call instead of a stored record, so it follows the
// manager when a slot gets another player.
CPlayer* CStagingRoomMenu::RecordOfBox(CGuiComboBox* box) const {
  CPlayerSettingsWnd* row = RowOfBox(box);
  return row != nullptr ? Record(row->m_ucSlot) : nullptr;
}
