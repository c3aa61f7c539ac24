// The staging room's chat, its event lines, the game keys it shows and the
// start of the game: the start check, the Start button, the countdown every
// player sees and the hand-over to the main loop.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/containers/XxxTextTemplate.h"
#include "core/errors/ErrorMessages.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "menus/FrontEnd.h"
#include "menus/InternetMainChatPanel.h"
#include "menus/MenuFrame.h"
#include "menus/ScreenEffects.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/lobby/HostReport.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"
#include "platform/win32/Win32Time.h"

namespace {

// The hook OnGameStart calls with the statistics page's name. It stays empty until
// SetStagingStatisticsPost fills it, and OnGameStart tests it first, so without a hook the game
// starts with no request made.
std::function<void(const char*)> g_StatisticsPost;

// The result the statistics page is asked for when an internet game starts.
constexpr char kStatisticsPage[] = "_cusnum.asp";
constexpr DWORD kNotJoinedCode = 0x8004A01Bu;
// Not a result of any call here: OnStart turns it into the second text of the box that tells the
// host why the start was refused.
constexpr DWORD kStartRefusedCode = 0x8004A80Cu;

// The text of the key; the built-in text when no translation knows it.
std::string Text(const char* key, const char* builtIn) {
  // A translation that equals the key counts as missing, and then the built-in text is used. With
  // a null built-in text the key itself comes back, so the caller still has something to show.
  CXxxString text;
  GuiTranslateText(text, key, builtIn);
  if (std::strcmp(text.GetText(), key) == 0 && builtIn != nullptr) return builtIn;
  return text.GetText();
}

// The key's text with {0} set to the argument.
std::string TextWith(const char* key, const char* builtIn, const std::string& arg) {
  // The order matters: the text is parsed into a template before argument 0 is set, and built
  // last. "{0} left the game." with "PlayerA" gives "PlayerA left the game."
  CXxxTextTemplate t{CXxxString(Text(key, builtIn).c_str())};
  t.Parse();
  t.SetArgCopy(CXxxString(arg.c_str()));
  return t.Build().GetText();
}

// Null, empty and text of nothing but spaces and tabs are blank; a line break counts as content.
bool IsBlank(const char* text) {
  if (text == nullptr) return true;
  for (const char* p = text; *p != 0; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

// A null record gives an empty name, so an event line can still be built for a player whose record
// is gone.
std::string PlayerName(const CPlayer* record) {
  return record != nullptr ? StagingCleanName(record->GetName()) : std::string();
}

// Phase 2, the start of a game, with the screen to come back to.
void RequestPhase(CMenuScreen* back) {
  // A phase request set in the room's exits takes the place of the main loop's own. The screen to
  // come back to is passed on as it is and may be null.
  const SStagingRoomExits& exits = GetStagingRoomExits();
  if (exits.requestPhase)
    exits.requestPhase(MENU_PHASE_START_GAME, back);
  else
    RequestMainPhase(MENU_PHASE_START_GAME, back);
}

}  // namespace

// Replaces the hook set before; an empty function turns the request off.
void SetStagingStatisticsPost(std::function<void(const char*)> post) { g_StatisticsPost = std::move(post); }

// ---------------------------------------------------------------- chat lines

std::string StagingMessageLine(const char* name, DWORD nameColor, const char* text, DWORD textColor) {
  // Name and text are cleaned separately before the colour codes are put in, so the codes added
  // here stay intact. "PlayerA" and "hi" read as "PlayerA: hi", with one colour ahead of the name
  // and the other between the colon and the space.
  return ChatPanelEscape(nameColor) + ChatPanelCleanText(name) + ":" + ChatPanelEscape(textColor) + " " +
         ChatPanelCleanText(text);
}

// The one way out for the room's lines. Events come with kind 1 and players' messages with kind 2,
// which matters to the chat tab alone. With neither an output box nor a tab the line is dropped.
void CStagingRoomMenu::AddChatLine(int kind, const char* text) {
  if (text == nullptr) text = "";
  if (m_pChatOutputBox != nullptr) {
    // The time is stamped here for the room's own box; the tab branch below hands over the bare
    // text.
    ChatPanelAppend(*m_pChatOutputBox, ChatPanelStampLine(text, std::strlen(text), ChatPanelTimeStamp()));
    return;
  }
  // Without a chat of its own the room's lines go to its chat tab.
  if (m_pChatTabPanel != nullptr) m_pChatTabPanel->AddLine(kind, text, static_cast<INT>(std::strlen(text)), true);
}

void CStagingRoomMenu::AddChatMessage(const char* name, DWORD nameColor, const char* text, DWORD textColor) {
  // The name is shortened before the line is built, while it holds no colour codes that could be
  // cut in half or measured as letters.
  CXxxString shortName(ChatPanelCleanText(name).c_str());
  // The width must be measured in the font the line will be drawn in, so the box is asked first
  // and then the tab's output, the same order AddChatLine uses. The named font is the last resort.
  CW3Font* font = m_pChatOutputBox != nullptr ? m_pChatOutputBox->GetFont() : nullptr;
  if (font == nullptr && m_pChatTabPanel != nullptr && m_pChatTabPanel->GetOutput() != nullptr)
    font = m_pChatTabPanel->GetOutput()->GetFont();
  if (font == nullptr) font = GuiGetFont("GameFontNormal");
  // The room for a name grows with the desktop: 220 units at a width of 1280, 330 at 1920, 176 at
  // 1024 (whole-number division).
  GuiFitText(shortName, ui::GetDesktopWidth() * 220 / 1280, font);
  const std::string line = StagingMessageLine(shortName.GetText(), nameColor, text, textColor);
  AddChatLine(2, line.c_str());
}

void CStagingRoomMenu::OnChatMessage(CPlayer* sender, const char* text) {
  AddChatMessage(sender != nullptr ? sender->GetName() : "", STAGINGROOM_NAME_COLOR, text, STAGINGROOM_TEXT_COLOR);
}

// Returns 1 when a line was taken from the input box and 0 when there is no box or nothing is left
// after cleaning. The line isn't added to the output here.
INT CStagingRoomMenu::SendChat() {
  if (m_pChatInputBox == nullptr) return 0;
  std::string line = ChatPanelCleanText(m_pChatInputBox->GetLine(0).GetText());
  if (line.empty()) return 0;
  // The limit is applied after cleaning, so characters that were removed don't use up the allowed
  // length.
  if (line.size() > static_cast<size_t>(STAGINGROOM_CHAT_LIMIT)) line.resize(STAGINGROOM_CHAT_LIMIT);
  if (m_pMgr != nullptr && m_pMgr->m_pRoom != nullptr) m_pMgr->m_pRoom->SendChat(line.c_str(), 0);
  // Reached without a room as well: the input is emptied even if there was nobody to send to.
  m_pChatInputBox->Clear();
  return 1;
}

void CStagingRoomMenu::SendTabChat(const char* text) {
  // The chat tab lies outside this screen and can still deliver text while the screen is disabled,
  // so the state is tested here. After that the text gets the same cleaning and limit as in
  // SendChat.
  if (IsDisabled()) return;
  std::string line = ChatPanelCleanText(text);
  if (line.empty()) return;
  if (line.size() > static_cast<size_t>(STAGINGROOM_CHAT_LIMIT)) line.resize(STAGINGROOM_CHAT_LIMIT);
  if (m_pMgr != nullptr && m_pMgr->m_pRoom != nullptr) m_pMgr->m_pRoom->SendChat(line.c_str(), 0);
}

INT CStagingRoomMenu::OnChatEnter(CGuiTextBox*, const char*) { return SendChat(); }
INT CStagingRoomMenu::OnTabChatSent(const char* text, INT) {
  SendTabChat(text);
  return 0;
}

INT CStagingRoomMenu::OnMainMenuLoggedIn(bool relogon) {
  OnLobbyLoggedIn(relogon);
  return 0;
}

INT CStagingRoomMenu::OnMainMenuDisconnected(DWORD code, const char* text) {
  OnLobbyDisconnected(code, text);
  return 0;
}

// The chat window drops its tabs with the lobby: the room forgets its tab.
INT CStagingRoomMenu::OnMainMenuLeavingLobby() {
  ForgetChatTab();
  return 0;
}
INT CStagingRoomMenu::OnChatSendClicked(CGuiButton*) { return SendChat(); }

// ---------------------------------------------------------------- events

void CStagingRoomMenu::OnPlayerJoined(CPlayer* record) {
  const std::string line = STAGINGROOM_EVENT_PREFIX + TextWith("Menu.StagingRoom.Event.PlayerJoined",
                                                               "{0} joined the game.", PlayerName(record));
  AddChatLine(1, line.c_str());
  RefreshRows(record);
  // A new player can change whether the slots are filled, somebody plays and the files are there,
  // so the start check runs again.
  UpdateStartState();
}

void CStagingRoomMenu::OnPlayerLeft(CPlayer* record, DWORD code, const char* detail) {
  std::string line = STAGINGROOM_EVENT_PREFIX;
  // The code decides between a kick and an ordinary leave; the detail, if not blank, follows in
  // brackets for both.
  if (code == kRoomKicked)
    line += TextWith("Menu.StagingRoom.Event.PlayerKicked", "{0} was kicked.", PlayerName(record));
  else
    line += TextWith("Menu.StagingRoom.Event.PlayerLeft", "{0} left the game.", PlayerName(record));
  if (!IsBlank(detail)) line += " (" + ChatPanelCleanText(detail) + ")";
  AddChatLine(1, line.c_str());
  // The name was needed above even from a record no longer valid, but the rows are redrawn only
  // for a valid one. The start check follows in either case, since a leaving player may have to
  // stop a running countdown.
  if (record != nullptr && record->IsValid()) RefreshRows(record);
  UpdateStartState();
}

void CStagingRoomMenu::OnRelayConnected(DWORD code) {
  std::string line = STAGINGROOM_EVENT_PREFIX;
  // The code is a result in the HRESULT manner: the top bit marks failure, so it is negative when
  // read as signed. 0x80004005 takes the failure branch with its error text, 0 the success branch.
  if (static_cast<LONG>(code) < 0)
    line += Text("Menu.StagingRoom.Event.ProxyConnFailed", "Connection to the relay server failed") + " (" +
            XxxGetErrorText(code) + ")";
  else
    line += Text("Menu.StagingRoom.Event.ProxyConnSucceeded", "Connected to the relay server.");
  AddChatLine(1, line.c_str());
}

void CStagingRoomMenu::OnRelayLost(DWORD code) {
  const std::string line = STAGINGROOM_EVENT_PREFIX +
                           Text("Menu.StagingRoom.Event.ProxyDiscon", "Disconnected from the relay server") + " (" +
                           XxxGetErrorText(code) + ")";
  AddChatLine(1, line.c_str());
}

void CStagingRoomMenu::OnLobbyLoggedIn(bool) {
  // The listing concerns the host's game, so guests, and a screen without a room, get no line.
  if (m_pMgr == nullptr || m_pMgr->m_pRoom == nullptr || !IsHost()) return;
  const std::string line = STAGINGROOM_EVENT_PREFIX + Text("Menu.StagingRoom.Event.ReportMasterSucceeded",
                                                           "The game is listed on the game server.");
  AddChatLine(1, line.c_str());
}

void CStagingRoomMenu::OnLobbyDisconnected(DWORD, const char*) {
  if (m_pMgr == nullptr || m_pMgr->m_pRoom == nullptr || !IsHost()) return;
  const std::string line = STAGINGROOM_EVENT_PREFIX + Text("Menu.StagingRoom.Event.ReportMasterFailed",
                                                           "The game could not be listed on the game server.");
  AddChatLine(1, line.c_str());
}

void CStagingRoomMenu::OnReportFailed() {
  // Reports are repeated while the room is open, so the flag lets the failure be told once instead
  // of with every attempt. OnLobbyDisconnected writes the same words without looking at the flag.
  if (m_bReportFailShown) return;
  m_bReportFailShown = true;
  const std::string line = STAGINGROOM_EVENT_PREFIX + Text("Menu.StagingRoom.Event.ReportMasterFailed",
                                                           "The game could not be listed on the game server.");
  AddChatLine(1, line.c_str());
}

// Brings the part of the settings panel that shows the changed key up to date. Keys without a
// control here are ignored.
void CStagingRoomMenu::OnGameKeyChanged(int key, const char*, const char* old) {
  switch (key) {
    case RoomKeys::kNumTeams:
      m_SettingsPanel.FillNumTeams();
      break;
    case RoomKeys::kGameType:
      m_SettingsPanel.FillGameType();
      break;
    case RoomKeys::kSpeed:
      m_SettingsPanel.FillSpeed();
      break;
    case RoomKeys::kObservers: {
      m_SettingsPanel.FillObservers();
      LONG before = 0;
      const bool wasObservers = RoomParseValue(old != nullptr ? old : "", before) && (before == 2 || before == 3);
      (void)wasObservers;
      // The team boxes offer the observer entry only while the game has
      // observers.
      for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s)
        if (CPlayer* p = Record(s)) UpdatePlayerRow(p);
      break;
    }
    case RoomKeys::kVisibility:
      m_SettingsPanel.FillVisibility();
      break;
    case RoomKeys::kSharedUnitControl:
      m_SettingsPanel.RefreshFullSharedUnitControl();
      break;
    case RoomKeys::kLockTeams:
      m_SettingsPanel.RefreshLockTeams();
      break;
    default:
      break;
  }
}

INT CStagingRoomMenu::OnTabSelected(INT tab) {
  // Any tab other than the players' tab counts as the advanced one: the preview and the basic
  // window show together, and the advanced window shows in their place.
  const bool players = tab == m_nPlayersTabId;
  const int kind = GameKind();
  // Kinds 1 and 2 have previews of their own; every other kind uses preview 0.
  CGuiWindow* preview = m_apPreviews[kind == 1 ? 1 : (kind == 2 ? 2 : 0)];
  if (preview != nullptr) preview->SetVisible(players);
  if (m_pBasicWnd != nullptr) m_pBasicWnd->SetVisible(players);
  if (m_pAdvancedWnd != nullptr) m_pAdvancedWnd->SetVisible(!players);
  return 0;
}

// ---------------------------------------------------------------- the manager's signals

INT CStagingRoomMenu::OnNothing(CStagingRoomMgr*) { return 0; }

INT CStagingRoomMenu::OnRoomChatMessage(CStagingRoomMgr*, CPlayer* sender, const char* text) {
  OnChatMessage(sender, text);
  return 0;
}

INT CStagingRoomMenu::OnRoomGameKeyChanged(CStagingRoomMgr*, int key, const char* now, const char* old) {
  OnGameKeyChanged(key, now, old);
  return 0;
}

INT CStagingRoomMenu::OnRoomGameKeysChanged(CStagingRoomMgr*, int count, const int* keys, const char* const*) {
  // The values are passed empty because the refresh is chosen by the key alone. A null key list
  // does nothing, whatever the count.
  for (int i = 0; i < count && keys != nullptr; ++i) OnGameKeyChanged(keys[i], "", "");
  return 0;
}

INT CStagingRoomMenu::OnRoomRelayResult(CStagingRoomMgr*, DWORD code) {
  OnRelayConnected(code);
  return 0;
}

INT CStagingRoomMenu::OnRoomRelayLost(CStagingRoomMgr*, DWORD code) {
  OnRelayLost(code);
  return 0;
}

INT CStagingRoomMenu::OnRoomGameStarts(CStagingRoomMgr*) {
  OnGameStart();
  return 0;
}

INT CStagingRoomMenu::OnRoomReportFailed(CStagingRoomMgr*) {
  OnReportFailed();
  return 0;
}

INT CStagingRoomMenu::OnRoomGameCreated() {
  SelectPreview();
  return 0;
}

// ---------------------------------------------------------------- the start

void CStagingRoomMenu::UpdateStartState() {
  if (m_pMgr == nullptr) return;
  const bool replay = g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY;
  const bool mustFill = m_pMgr->m_bMustFillFilled;
  // A replay has nobody playing in it, so the need for an active player is waived.
  const bool active = replay || m_pMgr->m_bActivePlayersExist;
  const bool files = m_pMgr->m_bPlayersHaveFiles;
  // Worked out for guests too and while a countdown runs; the last step of this method uses it to
  // stop the host's countdown.
  m_bConditionsMet = mustFill && active && files;
  CNetRoom* room = m_pMgr->m_pRoom;
  const bool running = room != nullptr && room->IsCountdownRunning();
  if (IsHost() && !running) {
    // The host's button stays usable even when a condition fails: the click then leads OnStart to
    // show the reason kept in m_strStartErrorKey.
    if (m_pStartBtn != nullptr) m_pStartBtn->SetDisabled(false);
    m_bStartAllowed = false;
    // The first failing condition names the error. With open slots and missing files together, the
    // host is told about the slots first and about the files after those are filled.
    if (!mustFill)
      m_strStartErrorKey = "Menu.StagingRoom.Error.PlayerSlotsMustFill";
    else if (!active)
      m_strStartErrorKey = "Menu.StagingRoom.Error.ActivePlayersNotExist";
    else if (!files)
      m_strStartErrorKey = "Menu.StagingRoom.Error.PlayersNeedFiles";
    else
      m_bStartAllowed = true;
    if (m_bStartAllowed) m_strStartErrorKey.clear();
  } else {
    // Guests cannot start, and a host whose countdown runs must not start a second one.
    m_bStartAllowed = false;
    if (m_pStartBtn != nullptr) m_pStartBtn->SetDisabled(true);
  }
  // A player leaving or a transfer falling back stops the start.
  if (!m_bConditionsMet && running && IsHost()) m_pMgr->CancelCountdown();
}

INT CStagingRoomMenu::OnStart(CGuiButton*) {
  if (m_pMgr == nullptr || !IsHost()) return 1;
  // A click that arrives while the countdown runs is swallowed, so the countdown isn't begun anew.
  if (m_pMgr->m_pRoom != nullptr && m_pMgr->m_pRoom->IsCountdownRunning()) return 1;
  if (m_bStartAllowed) {
    // A skirmish has no other computers to wait for, so it skips the countdown and requests the
    // game phase at once.
    if (m_bSkirmish) {
      ui::PlayMenuMusic(-1);
      ui::FadeScreen(true, true, -1);
      // The game starts with the room's players: the screen goes without
      // leaving the room.
      m_bShown = false;
      CMenuScreen::SetVisible(false);
      const SStagingRoomExits& exits = GetStagingRoomExits();
      RequestPhase(exits.singlePlayerMenu ? exits.singlePlayerMenu() : nullptr);
      return 1;
    }
    m_pMgr->StartCountdown(STAGINGROOM_COUNTDOWN_MS, STAGINGROOM_LOCK_MS);
    // The countdown now runs, so this disables the Start button.
    UpdateStartState();
    return 1;
  }
  RestoreFocus();
  ui::ShowMenuShade();
  // No built-in text is given, so an untranslated reason shows as its key.
  const std::string text = Text(m_strStartErrorKey.c_str(), nullptr);
  m_MessageBox.Show(text.c_str(), XxxGetErrorText(kStartRefusedCode), MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
  return 1;
}

void CStagingRoomMenu::OnCountdownStarted(DWORD ms) {
  // The starting length is the first mark OnCountdownTick compares with, so the first line comes
  // when the remaining time enters the next lower second.
  m_nLastCountdownMs = static_cast<INT>(ms);
  // The room begins the countdown editable; OnCountdownTick locks it when the lock time has
  // passed.
  m_bEditable = true;
  m_bWaitingShown = false;
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) UpdateTeamEnabled(Record(s));
  if (m_bInternet) GetInternetScreens().UpdateCloseButton(m_nChatTab);
}

INT CStagingRoomMenu::OnCountdownTick() {
  // The internet room this computer hosts keeps its listing current.
  if (m_bInternet && m_pMgr != nullptr) {
    const CPlayer* local = m_pMgr->Player(m_pMgr->LocalSlot());
    // A new game is played on its scenario, a saved game or replay from
    // its file.
    const char* file = m_pMgr->m_iGameKind == 0 ? g_GameControl.GetScenarioPath().GetText()
                                                : g_GameControl.GetGamePreview().GetGameFilePath().GetText();
    LobbyReportHostedRoom(*m_pMgr, local != nullptr ? local->GetName() : "", file != nullptr ? file : "");
  }
  // The listing above is kept current with or without a countdown; everything below needs one
  // running.
  if (m_pMgr == nullptr || m_pMgr->m_pRoom == nullptr || !m_pMgr->m_pRoom->IsCountdownRunning()) return 0;
  CNetRoom* room = m_pMgr->m_pRoom;
  const DWORD remaining = room->CountdownRemaining();
  const DWORD elapsed = room->CountdownElapsed();
  const DWORD lock = room->LockTime();
  // A line is written when the whole second changes, not with every tick. From 5000 down to 4990
  // the seconds go from 5 to 4 and the line says 4 + 1 = 5; the next comes at 3999 and says 4.
  // From 999 to 0 the second stays 0, so no further line appears.
  if (m_nLastCountdownMs > 0 && remaining / 1000 != static_cast<DWORD>(m_nLastCountdownMs) / 1000) {
    m_nLastCountdownMs = static_cast<INT>(remaining);
    const std::string number = "\bfffffffe" + std::to_string(remaining / 1000 + 1);
    const std::string line = STAGINGROOM_COUNT_PREFIX +
                             TextWith("Menu.StagingRoom.Event.GameStarting", "Game starting in {0}", number) +
                             "\bffff3333...";
    AddChatLine(1, line.c_str());
  }
  if (remaining == 0) {
    // The time is up but the game hasn't begun. The flag keeps the waiting line to one per
    // countdown; OnCountdownStarted clears it.
    if (elapsed > STAGINGROOM_WAITING_MS && !m_bWaitingShown) {
      m_bWaitingShown = true;
      const std::string line =
          STAGINGROOM_EVENT_PREFIX +
          (IsHost() ? Text("Menu.StagingRoom.Event.WaitingForPlayers", "Waiting for the players")
                    : Text("Menu.StagingRoom.Event.WaitingForHost", "Waiting for the host")) +
          "...";
      AddChatLine(1, line.c_str());
    }
    // If the wait goes on too long, the Cancel button is given back so the player isn't held in
    // the room.
    if (elapsed > STAGINGROOM_CANCEL_AGAIN_MS && m_pCancelBtn != nullptr) m_pCancelBtn->SetDisabled(false);
  }
  // Testing m_bEditable keeps the lock from being applied again with later ticks.
  if (elapsed >= lock && m_bEditable) SetEditable(false);
  return 0;
}

void CStagingRoomMenu::OnCountdownCanceled() {
  const std::string line =
      STAGINGROOM_EVENT_PREFIX + Text("Menu.StagingRoom.Event.GameStartingCanceled", "The start was cancelled.");
  AddChatLine(1, line.c_str());
  // Run again so that the host's Start button and the stored reason fit the state after the
  // cancel.
  UpdateStartState();
  // Still editable means the cancel came before the lock time, so just the team boxes need
  // updating; otherwise the whole lock is undone.
  if (m_bEditable) {
    for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) UpdateTeamEnabled(Record(s));
  } else {
    SetEditable(true);
  }
}

void CStagingRoomMenu::OnGameStart() {
  ui::PlayMenuMusic(-1);
  // The second argument is false for an internet game and true for the others.
  ui::FadeScreen(true, !m_bInternet, -1);
  CMenuScreen* back = nullptr;
  if (m_bInternet) {
    // Only a new game (kind 0) is counted, not a saved game or a replay. A throwing hook is
    // swallowed below, so counting can't stop the start.
    if (GameKind() == 0 && g_StatisticsPost) {
      try {
        g_StatisticsPost(kStatisticsPage);
      } catch (...) {
        // The statistics page is told for counting only.
      }
    }
    // Where the exits offer no such screen, the screen to come back to is null; the other two
    // branches do the same.
    back = GetStagingRoomExits().internetMainMenu ? GetStagingRoomExits().internetMainMenu() : nullptr;
  } else if (m_bSkirmish) {
    back = GetStagingRoomExits().singlePlayerMenu ? GetStagingRoomExits().singlePlayerMenu() : nullptr;
  } else {
    back = GetStagingRoomExits().lanDesktop ? GetStagingRoomExits().lanDesktop() : nullptr;
  }
  // The screen goes without leaving the room: its connections are the
  // game's now, and the game start hands them to the game peer. Leaving
  // here would drop them before the start reaches the guests.
  m_bShown = false;
  SetVisible(false);
  // Asked for last, after the screen has been hidden with the room kept.
  RequestPhase(back);
}
