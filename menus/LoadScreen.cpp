/*
 * Drives the screen that covers a starting game, from the choice of its layouts to the wait before
 * play. A snapshot of the game picks the layouts and maps player slots to row windows when the
 * screen is shown. From then on OnFrame copies the load tracker's numbers into the local row,
 * broadcasts them in a network game and paints the rows, while the peer's events fill the rows of
 * the other machines. WaitForContinue belongs between the load and SetVisible(false), because
 * hiding deletes the tracker and disconnects the frame and peer listeners.
 */
#include "menus/LoadScreen.h"

#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "engine/texture/W3Texture.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "game/players/PlayerByName.h"
#include "gamedata/tables/ColorTable.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/controls/GuiTextBox.h"
#include "menus/MenuText.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "platform/win32/Win32Time.h"
#include "ui/LoadProgress.h"
#include "ui/UiTextTable.h"

XXX_IMPLEMENT_CLASS_TYPE(CLoadProgressRecord, &CXxxObject::s_ClassType);

namespace {

// The local bar when the layout has none: where the landed screen had it.
constexpr SRect kLoadScreenBarRect{340, 900, 940, 920};
constexpr DWORD kLoadScreenBarColour = 0xFF8A6A20u;
constexpr int kLoadStageInterlude = 4;
constexpr int kLoadStageBattle = 3;

// An index of 0 counts as not found, just like a missing console, and gives the caller's default.
bool LoadScreenConsoleFlag(const char* name, bool missing) {
  if (g_pConsole == nullptr) return missing;
  const int index = g_pConsole->FindVariable(name);
  return index > 0 ? g_pConsole->GetVariableFloat(index) != 0.0f : missing;
}

// Null for a null root, a missing child or a child of another class, so callers can pass an empty
// row window straight in.
CGuiLabel* LoadScreenLabel(CGuiObject* root, const char* name) {
  return root != nullptr ? dynamic_cast<CGuiLabel*>(root->FindChild(name, true)) : nullptr;
}

CGuiProgressBar* LoadScreenBar(CGuiObject* root, const char* name) {
  return root != nullptr ? dynamic_cast<CGuiProgressBar*>(root->FindChild(name, true)) : nullptr;
}

// Set by the constructor and cleared by the destructor, which leaves it alone when a newer screen
// has already taken it over.
CLoadScreen* g_pLoadScreen = nullptr;

// The window of the second layout: a plain pane over the whole screen, with
// no title bar, frame or background of its own.
CGuiWindow* MakeLoadSubWindow() {
  auto* window = new CGuiWindow(LOADSCREEN_SUB_WINDOW, -1, SRect{0, 0, 1280, 1024});
  window->SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  window->SetPropertyByName("Frame", "NoFrame");
  window->SetBackground(nullptr);
  window->SetClientRect(SRect{0, 0, 1280, 1024});
  return window;
}

}  // namespace

// ---------------------------------------------------------------- the record

void CLoadProgressRecord::Save(CXxxMemStream* stream) const {
  // Read takes the two numbers back in this same order, and the size must stay equal to kSize.
  XxxWriteDword(*stream, static_cast<DWORD>(m_iTotal));
  XxxWriteDword(*stream, static_cast<DWORD>(m_iValue));
}

bool CLoadProgressRecord::Read(CXxxMemStream& stream) {
  if (stream.GetRemaining() != kSize) return false;
  try {
    // Both numbers are read into locals first, so a read that throws halfway leaves the record as
    // it was.
    const DWORD total = XxxReadDword(stream);
    const DWORD value = XxxReadDword(stream);
    m_iTotal = static_cast<LONG>(total);
    m_iValue = static_cast<LONG>(value);
  } catch (const CXxxException&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the game

SLoadScreenGame LoadScreenGameOfProgram() {
  SLoadScreenGame game;
  const DWORD flags = g_GameControl.GetFlags();
  game.iGameKind = g_GameControl.GetGameMode();
  game.bTutorial = (flags & GAMECONTROL_FLAG_TUTORIAL) != 0;
  game.bCampaign = (flags & GAMECONTROL_FLAG_CAMPAIGN) != 0;
  game.iCampaign = g_GameControl.GetCampaign();
  game.iStage = g_GameControl.GetCurrentStage();
  // One entry per stage from 0 to the current one, so iStage is a valid index into the list. A
  // stage of -1 leaves the list empty.
  for (int stage = 0; stage <= game.iStage; ++stage) game.stageTypes.push_back(g_GameControl.GetStageKind(stage));
  game.iGameType = g_GameControl.GetGameSettings().GetType();
  game.bNetwork = NetIsMultiplayer();
  // This points at the live player table, not at a copy, so later changes of flags and location
  // are seen during the wait.
  game.pPlayers = CPlayer::s_aTable;
  game.iLocalSlot = CPlayer::GetLocalPlayerId();
  if (g_Startup.pLanguage != nullptr) game.language = g_Startup.pLanguage->cultureName;
  const CScenarioPreview& preview = g_GameControl.GetGamePreview().GetPreview();
  game.title = preview.m_strName.GetText();
  game.preText = preview.m_strLoadingTitle.GetText();
  game.description = preview.m_strDescription.GetText();
  game.bDontWait = LoadScreenConsoleFlag(LOADSCREEN_DONT_WAIT_VARIABLE, true);
  game.dwDropTimeout = net_DropTimeout();
  return game;
}

// Numbers the layout by how many stages of the same sort have come so far, the current one
// included. With campaign 0 and types 3, 3, 4, 3, stage 3 is the third battle and gives
// "Load_hc3.xml", while stage 2 is the first interlude and gives "Load_hci1.xml".
std::string LoadScreenCampaignSubLayout(int campaign, const std::vector<int>& stageTypes, int stage) {
  static const char* const kPrefixes[] = {"hc", "fc", "bc"};
  const int type = stage >= 0 && stage < static_cast<int>(stageTypes.size()) ? stageTypes[stage] : -1;
  // A type other than the interlude is numbered among the battles, though only stages of exactly
  // the battle type add to the count.
  const int counted = type == kLoadStageInterlude ? kLoadStageInterlude : kLoadStageBattle;
  int n = 0;
  for (int i = 0; i <= stage && i < static_cast<int>(stageTypes.size()); ++i) n += stageTypes[i] == counted ? 1 : 0;
  // Numbers start at 1, also for a negative stage or when no stage matched.
  if (stage < 0 || n == 0) n = 1;
  std::string prefix;
  if (campaign >= 0 && campaign < 3) {
    prefix = kPrefixes[campaign];
    if (type == kLoadStageInterlude) prefix += "i";
  }
  return "Gui\\Load\\Load_" + prefix + std::to_string(n) + ".xml";
}

const char* LoadScreenRaceLayout(LONG race) {
  switch (race) {
    case -1: return LOADSCREEN_RANDOM_LAYOUT;
    case 0: return LOADSCREEN_HUMAN_LAYOUT;
    case 1: return LOADSCREEN_BEAST_LAYOUT;
    case 2: return LOADSCREEN_FALLEN_LAYOUT;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- the screen

namespace ui {
CLoadScreen* GetLoadScreen() { return g_pLoadScreen; }
}  // namespace ui

CLoadScreen::CLoadScreen() : CMenuScreen("LoadScreen") {
  // The tracker finds its bar from the start; a layout dresses it.
  auto* bar = new CGuiProgressBar(LOAD_PROGRESS_BAR, kLoadScreenBarRect, 100);
  bar->SetPropertyByName("ProgressColor", kLoadScreenBarColour);
  AddChild(bar);
  // The base version is called on purpose: this class's own SetVisible(false) would delete the
  // load's tracker and draw a frame.
  CGuiWindow::SetVisible(false);
  g_pLoadScreen = this;
}

CLoadScreen::~CLoadScreen() {
  if (g_pLoadScreen == this) g_pLoadScreen = nullptr;
  // A tracker on this screen's bar goes first: the bar goes with the screen.
  if (auto* tracker = dynamic_cast<CLoadProgress*>(g_pLoadProgress)) {
    // Only a tracker that moves this screen's bar is deleted; one bound to another bar stays.
    if (tracker->GetBar() != nullptr && tracker->GetBar() == GetLocalBar()) ui::DeleteLoadProgress();
  }
  if (m_pMapPicture != nullptr) m_pMapPicture->Release();
}

void CLoadScreen::SetGame(const SLoadScreenGame& game) {
  // The structure is copied but its player pointer is not followed, so the caller's table must
  // live as long as the screen uses it.
  m_Game = game;
  m_bGameSet = true;
  SetRowSlots();
}

void CLoadScreen::SetRowSlots() {
  // Rows are counted from this slot: row = slot - first slot. A replay's rows begin at the extra
  // players, other games' at slot 0, and both cover LOADSCREEN_ROWS slots.
  m_iFirstRowSlot = m_Game.iGameKind == 2 ? kPlayerFirstExtra : 0;
  m_iLastRowSlot = m_iFirstRowSlot + LOADSCREEN_ROWS - 1;
}

DWORD CLoadScreen::Now() const { return m_Clock ? m_Clock() : GetTickCount(); }

CNetGamePeer* CLoadScreen::Peer() const { return m_pPeer != nullptr ? m_pPeer : CNet::GetPeer(); }

CPlayer* CLoadScreen::Player(int slot) const {
  if (slot < 0 || slot >= kPlayerTableSize) return nullptr;
  // Without a table of the game's own, the program's player of that slot is used.
  return m_Game.pPlayers != nullptr ? &m_Game.pPlayers[slot] : CPlayer::Get(slot);
}

CGuiProgressBar* CLoadScreen::GetLocalBar() const {
  return dynamic_cast<CGuiProgressBar*>(const_cast<CLoadScreen*>(this)->FindChild(LOAD_PROGRESS_BAR, true));
}

DWORD CLoadScreen::BarColour(const CPlayer& player) const {
  if (m_Game.iGameKind == 2 || player.IsExistingObserver()) return LOADSCREEN_GREY;
  // A colour of 0 means the player has none, and the bar turns grey.
  const DWORD colour = player.GetColorEntry().dwColor;
  return colour == 0 ? LOADSCREEN_GREY : colour;
}

bool CLoadScreen::IsComputer(const CPlayer& player) const {
  return player.HasFlag(kPlayerFlagExisting) &&
         (player.GetType() == kPlayerTypeSkirmishAI || player.GetType() == kPlayerTypeCampaignAI);
}

void CLoadScreen::Prepare() {
  if (g_pLoadProgress == nullptr) ui::CreateLoadProgress();
}

// Windows are handed out without gaps, but m_apRowWindows is indexed by slot. With first slot 0,
// the local player in slot 0 and others in slots 2 and 5, "player1" goes to entry 2 and "player2"
// to entry 5.
void CLoadScreen::BuildRows() {
  for (CGuiObject*& window : m_apRowWindows) window = nullptr;
  CGuiObject* root = m_pSubWindow != nullptr ? static_cast<CGuiObject*>(m_pSubWindow) : this;
  int k = 0;
  for (int slot = m_iFirstRowSlot; slot <= m_iLastRowSlot; ++slot) {
    const CPlayer* player = Player(slot);
    // The local player gets no row here, since the screen's main bar already shows that progress.
    if (player == nullptr || !player->HasFlag(kPlayerFlagExisting) || slot == m_Game.iLocalSlot) continue;
    if (m_Game.iGameType == 0 && player->ScenarioDefinition().ucSecondFlag == 0) continue;
    const std::string name = "player" + std::to_string(k + 1);
    CGuiObject* row = root->FindChild(name.c_str(), true);
    // The number is used up even when the layout lacks that window, so later players keep their
    // own numbers.
    ++k;
    if (row == nullptr) continue;
    m_apRowWindows[slot - m_iFirstRowSlot] = row;
    row->SetVisible(true);
    SetLabelTextFitted(LoadScreenLabel(row, "PlayerName"), player->GetName());
    if (CGuiProgressBar* bar = LoadScreenBar(row, "PlayerLoadProgress")) {
      bar->SetTotal(100);
      bar->SetValue(0);
      bar->ShowPercentText(false);
      bar->SetPropertyByName("ProgressColor", BarColour(*player));
    }
  }
  // Windows beyond the last player are hidden, otherwise the layout's empty rows would show.
  for (int n = k + 1; n <= LOADSCREEN_ROWS; ++n) {
    const std::string name = "player" + std::to_string(n);
    if (CGuiObject* row = root->FindChild(name.c_str(), true)) row->SetVisible(false);
  }
}

void CLoadScreen::SetVisible(bool visible) {
  if (!visible) {
    // The listeners are cut before the tracker goes, so no frame or peer event works on the screen
    // while it is being taken down.
    m_FrameSink.Reconnect(nullptr);
    m_LoadedSink.Reconnect(nullptr);
    m_RecordSink.Reconnect(nullptr);
    m_bPeerListening = false;
    if (g_pLoadProgress != nullptr) g_pLoadProgress->SetStepText("End");
    ui::DeleteLoadProgress();
    CGuiWindow::SetVisible(false);
    // One frame is drawn at once, so the screen leaves the display without waiting for the next
    // regular frame.
    if (g_pGui != nullptr) GuiRenderFrame();
    return;
  }
  if (!m_bGameSet) m_Game = LoadScreenGameOfProgram();
  SetRowSlots();
  // The layout.
  const CPlayer* local = Player(m_Game.iLocalSlot);
  if (m_Game.bTutorial) {
    m_strLayout = LOADSCREEN_TUTORIAL_LAYOUT;
  } else if (m_Game.bCampaign) {
    m_strLayout = LOADSCREEN_CAMPAIGN_LAYOUT;
  } else {
    // The race of the player whose race the local player plays.
    const CPlayer* source = local;
    // A value below kPlayerNone is the slot of another player whose race is used; otherwise the
    // local player's own race counts.
    if (local != nullptr && local->GetImpersonated() < kPlayerNone) source = Player(local->GetImpersonated());
    // With no such player the race is -1, which picks the random layout.
    const char* layout = LoadScreenRaceLayout(source != nullptr ? source->GetNationId() : -1);
    m_strLayout = layout != nullptr ? layout : "";
  }
  if (!m_strLayout.empty() && !LoadLayout(m_strLayout.c_str()))
    MenuLogWarning("no load screen layout %s", m_strLayout.c_str());
  m_strSubLayout.clear();
  if (m_Game.bCampaign) {
    // A second showing would otherwise overwrite the pointer and lose the reference to the first
    // picture.
    if (m_pMapPicture != nullptr) {
      m_pMapPicture->Release();
      m_pMapPicture = nullptr;
    }
    const std::string picture = "Gui\\Frame\\win_LoadScreen_" + m_Game.language + ".gtex";
    // The picture of the current language is tried first, then the one without a language code. If
    // both fail the pointer stays null and the layout keeps its own background.
    if (g_pGui != nullptr && (XxxFailed(GuiLoadTexture(&m_pMapPicture, picture.c_str(), 0, 6)) || m_pMapPicture == nullptr)) {
      m_pMapPicture = nullptr;
      if (XxxFailed(GuiLoadTexture(&m_pMapPicture, "Gui\\Frame\\win_LoadScreen.gtex", 0, 6))) m_pMapPicture = nullptr;
    }
    if (m_pMapPicture != nullptr) {
      if (CGuiObject* place = FindChild("Load_Mapplaceholder", true)) place->SetBackground(m_pMapPicture);
    }
    if (m_pSubWindow == nullptr) m_pSubWindow = MakeLoadSubWindow();
    m_strSubLayout = LoadScreenCampaignSubLayout(m_Game.iCampaign, m_Game.stageTypes, m_Game.iStage);
    // A stage without its own layout shows none.
    m_pSubWindow->LoadLayout(m_strSubLayout.c_str());
    // The sub-window is reused at later showings, so it is added only while it has no parent.
    if (m_pSubWindow->GetParent() == nullptr) AddChild(m_pSubWindow);
  }
  if (m_Game.bTutorial) {
    delete m_pSubWindow;
    m_pSubWindow = nullptr;
  }
  if (!m_Game.bTutorial && !m_Game.bCampaign) {
    if (m_pSubWindow == nullptr) m_pSubWindow = MakeLoadSubWindow();
    m_strSubLayout = LOADSCREEN_REMOTE_PLAYERS_LAYOUT;
    if (!m_pSubWindow->LoadLayout(LOADSCREEN_REMOTE_PLAYERS_LAYOUT))
      MenuLogWarning("no load screen rows layout %s", LOADSCREEN_REMOTE_PLAYERS_LAYOUT);
    if (m_pSubWindow->GetParent() == nullptr) AddChild(m_pSubWindow);
    BuildRows();
  } else {
    // With no row windows OnFrame paints no rows and AllRowsFinished is true at once.
    for (CGuiObject*& window : m_apRowWindows) window = nullptr;
  }
  if (GetParent() == nullptr && g_pGui != nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(this);
  if (!m_Game.bTutorial && !m_Game.bCampaign && local != nullptr) {
    if (CGuiProgressBar* bar = GetLocalBar()) {
      // The contrast is measured with the top byte filled in: grey 0x00BBBBBB is compared as
      // 0xFFBBBBBB. The bar itself gets the colour unchanged.
      const DWORD colour = BarColour(*local) | 0xFF000000u;
      bar->SetPropertyByName("ProgressColor", BarColour(*local));
      // The bar's text stays legible over the player's colour.
      const DWORD text = GuiContrast(colour, 0xFFFFFFFFu) >= GUI_LEGIBLE_CONTRAST ? 0xFFFFFFFFu : 0xFF000000u;
      bar->SetPropertyByName("FontColor", text);
    }
  }
  for (SLoadScreenRow& row : m_aRows) row = SLoadScreenRow{};
  const DWORD now = Now();
  // Silence is counted from the showing. Starting at 0 could make a remote machine look timed out
  // before it had a chance to send.
  for (DWORD& heard : m_adwHeard) heard = now;
  SetLabelTextFitted(LoadScreenLabel(this, "Load_Titlelabel"), m_Game.title.c_str());
  if (auto* box = dynamic_cast<CGuiTextBox*>(FindChild("Load_mapdescription", true))) {
    box->Clear();
    // Other game types leave the box empty; only the scenario's own type shows its texts.
    if (m_Game.iGameType == 0) {
      std::string text;
      if (!m_Game.preText.empty()) text = m_Game.preText + "\n \n";
      text += m_Game.description;
      box->AddLine(text.c_str(), '\n');
    }
    box->SetPropertyByName("Align", static_cast<INT>(5));
  }
  if (m_Game.bNetwork) {
    CNetGamePeer* peer = Peer();
    peer->m_OnPlayerLoaded.Add(&m_LoadedSink);
    peer->m_OnCustomRecord.Add(&m_RecordSink);
    m_bPeerListening = true;
  }
  FrontEndFrameEvent().Add(&m_FrameSink);
  // The children give up the focus and the screen takes it, so that input goes to this class's own
  // handlers rather than to a control of the layout.
  for (INT i = 0; i < GetChildCount(); ++i)
    GetChildAt(i)->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TRANSPARENT));
  SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL));
  m_dwLastSend = 0;
  // A row starts at 0 of 100, so -1 never matches it and the first values count as changed.
  m_iSentTotal = m_iSentValue = -1;
  CMenuScreen::SetVisible(true);
  // Drawn right away, so the screen is visible before the load goes on.
  if (g_pGui != nullptr) GuiRenderFrame();
}

INT CLoadScreen::OnFrame() {
  auto* tracker = dynamic_cast<CLoadProgress*>(g_pLoadProgress);
  const int local = GetLocalRow();
  bool changed = false;
  if (tracker != nullptr && local >= 0 && local < LOADSCREEN_ROWS) {
    const LONG total = tracker->GetRange(), value = tracker->GetPosition();
    SLoadScreenRow& own = m_aRows[local];
    // The row follows the tracker when either number has grown. A tracker at or below the row
    // changes nothing, so a row that WaitForContinue has set full is not pulled back.
    if (own.iTotal < total || own.iValue < value) {
      own.iTotal = total;
      own.iValue = value;
      // Computer players have no machine that reports for them, so their rows take the local
      // numbers.
      for (int row = 0; row < LOADSCREEN_ROWS; ++row) {
        const CPlayer* player = Player(m_iFirstRowSlot + row);
        if (player != nullptr && IsComputer(*player)) {
          m_aRows[row].iTotal = total;
          m_aRows[row].iValue = value;
        }
      }
    }
  }
  if (m_Game.bNetwork && local >= 0 && local < LOADSCREEN_ROWS) {
    const SLoadScreenRow& own = m_aRows[local];
    changed = own.iTotal != m_iSentTotal || own.iValue != m_iSentValue;
    // Unsigned subtraction keeps the interval right when the tick count wraps past zero.
    const DWORD since = Now() - m_dwLastSend;
    // A change 400 ms after the last record waits until 1000 ms have passed. Unchanged values go
    // out again after more than 10000 ms, which also keeps the other machines from taking this one
    // as silent.
    if ((changed && since >= LOADSCREEN_SEND_CHANGED_MS) || since > LOADSCREEN_SEND_UNCHANGED_MS) SendProgress();
  }
  for (int row = 0; row < LOADSCREEN_ROWS; ++row) {
    if (CGuiProgressBar* bar = LoadScreenBar(m_apRowWindows[row], "PlayerLoadProgress")) {
      bar->SetTotal(m_aRows[row].iTotal);
      bar->SetValue(m_aRows[row].iValue);
    }
  }
  return 0;
}

void CLoadScreen::SendProgress() {
  const int local = GetLocalRow();
  if (local < 0 || local >= LOADSCREEN_ROWS) return;
  const SLoadScreenRow& own = m_aRows[local];
  const CLoadProgressRecord record(own.iTotal, own.iValue);
  // Only successful broadcasts are counted, but values and time are noted either way, so a failed
  // one is tried again at the usual pace and not on every frame.
  if (Peer()->BroadcastCustomRecord(record)) ++m_nSent;
  m_iSentTotal = own.iTotal;
  m_iSentValue = own.iValue;
  m_dwLastSend = Now();
}

int CLoadScreen::RowOfNetId(QWORD netId) const {
  CPlayer* player = m_Game.findByNetId ? m_Game.findByNetId(netId) : FindPlayerByNetId(netId);
  if (player == nullptr) return -1;
  int slot = player->GetId();
  // A player inside the game's own table is placed by its position there, not by its stored id.
  // Pointer subtraction gives that index.
  if (m_Game.pPlayers != nullptr && player >= m_Game.pPlayers && player < m_Game.pPlayers + kPlayerTableSize)
    slot = static_cast<int>(player - m_Game.pPlayers);
  const int row = slot - m_iFirstRowSlot;
  return row >= 0 && row < LOADSCREEN_ROWS ? row : -1;
}

INT CLoadScreen::OnCustomRecord(QWORD netId, CXxxMemStream* stream) {
  if (stream == nullptr) return 0;
  CLoadProgressRecord record;
  if (!record.Read(*stream)) return 0;
  const int row = RowOfNetId(netId);
  // The local row is fed by the tracker alone, so a record under this machine's own player is
  // dropped.
  if (row < 0 || row == GetLocalRow()) return 0;
  m_aRows[row].iTotal = record.m_iTotal;
  m_aRows[row].iValue = record.m_iValue;
  // A record renews the row's time even when its numbers are the same as before.
  m_adwHeard[row] = Now();
  return 0;
}

INT CLoadScreen::OnPlayerLoaded(QWORD netId) {
  const int row = RowOfNetId(netId);
  if (row < 0) return 0;
  // Marks the row finished whatever its numbers say, so a lost last progress record cannot hold up
  // the wait.
  m_aRows[row].bDone = true;
  m_adwHeard[row] = Now();
  if (CGuiLabel* name = LoadScreenLabel(m_apRowWindows[row], "PlayerName")) name->SetPropertyByName("FontColor", LOADSCREEN_GREY);
  return 0;
}

bool CLoadScreen::AllRowsFinished() const {
  const DWORD now = Now();
  for (int row = 0; row < LOADSCREEN_ROWS; ++row) {
    // The local player has no row window, so it is passed over here along with the empty slots.
    if (m_apRowWindows[row] == nullptr || m_aRows[row].bDone) continue;
    const CPlayer* player = Player(m_iFirstRowSlot + row);
    if (player == nullptr || !player->HasFlag(kPlayerFlagExisting)) continue;
    if (m_aRows[row].iValue >= m_aRows[row].iTotal) continue;
    // A machine that left or was dropped holds nobody; one silent for the
    // drop time-out is taken as lost.
    if (player->HasFlag(kPlayerFlagLeft) || player->HasFlag(kPlayerFlagDisconnected)) continue;
    // Only remote players can time out. With a time-out of 15000, a machine last heard at 1000 is
    // given up at 16000.
    if (player->GetLocation() == kPlayerRemote && now - m_adwHeard[row] >= m_Game.dwDropTimeout) continue;
    return false;
  }
  return true;
}

// The network flag alone is not enough: with no remote player present the game waits for a key
// like a local one.
bool CLoadScreen::IsRemoteNetworkGame() const {
  if (!m_Game.bNetwork) return false;
  for (int slot = 0; slot < kPlayerTableSize; ++slot) {
    const CPlayer* player = Player(slot);
    if (player != nullptr && player->HasFlag(kPlayerFlagExisting) && player->GetLocation() == kPlayerRemote) return true;
  }
  return false;
}

void CLoadScreen::WaitForContinue() {
  const bool network = IsRemoteNetworkGame();
  // Input left over from the load is thrown away, otherwise a key pressed earlier could end the
  // wait at once.
  if (g_pGui != nullptr) GuiFlushInput();
  CGuiProgressBar* bar = GetLocalBar();
  if (bar != nullptr) {
    CXxxString text;
    CUiTextTable::Get(text, network ? LOADSCREEN_TEXT_WAIT_PLAYERS : LOADSCREEN_TEXT_PRESS_KEY);
    bar->SetText(text.GetText());
    bar->SetValue(bar->GetTotal());
  }
  // The load is over: the local row and the computer players' rows, which
  // follow it, stand full while the screen waits.
  const int local = GetLocalRow();
  if (local >= 0 && local < LOADSCREEN_ROWS) {
    // Filled before the copies and before SendProgress below, so the computer rows and the record
    // sent both carry the full value.
    m_aRows[local].iValue = m_aRows[local].iTotal;
    for (int row = 0; row < LOADSCREEN_ROWS; ++row) {
      const CPlayer* player = Player(m_iFirstRowSlot + row);
      if (row != local && player != nullptr && IsComputer(*player)) m_aRows[row] = m_aRows[local];
    }
  }
  if (network) {
    // This machine is done: the others hear it.
    Peer()->AnnounceLoaded();
    // Sent directly, past OnFrame's interval check, so the others get the full bar without delay.
    SendProgress();
  }
  // Cleared just before the loop, because a key or click during the load may already have set it.
  m_bContinue = false;
  // The game's start made its interface's desktop the active one: the
  // screen's own desktop is shown while it waits.
  CGuiDesktop* before = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  auto* desktop = dynamic_cast<CGuiDesktop*>(GetParent());
  if (desktop != nullptr && desktop != before) GuiActivateDesktop(desktop->GetName().GetText());
  GuiGetKeyHooks().Add(&m_KeyHook);
  while (!m_bContinue) {
    // A false result ends the wait without a key and without the other machines being finished.
    if (!RunMenuFrame(!network, true)) break;
    if (network && AllRowsFinished()) m_bContinue = true;
    bar = GetLocalBar();
    // Blinks by the clock: at 2300 ms the remainder is 300 and the bar is empty, at 2700 ms it is
    // 700 and the bar's value is 100.
    if (bar != nullptr) bar->SetValue(Now() % LOADSCREEN_BLINK_MS < LOADSCREEN_BLINK_MS / 2 ? 0 : 100);
    // Gives up the processor between frames, so the wait does not spin at full load.
    if (!m_bContinue) Sleep(1);
  }
  if (network) SendProgress();
  // The hook comes off with the wait, so keys pressed in the game no longer reach this screen.
  m_KeyHook.Reconnect(nullptr);
  // Gives the display back to the desktop that was active before the wait, unless it is active
  // already.
  if (before != nullptr && g_pGui != nullptr && GuiGetActiveDesktop() != before)
    GuiActivateDesktop(before->GetName().GetText());
}

INT CLoadScreen::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // With remote players each key is swallowed, so nobody can skip the wait for the other machines.
  if (IsRemoteNetworkGame()) return 1;
  // Only a press continues. The release of a key held since the load goes to the base class and
  // does not end the wait.
  if (down != 0) {
    m_bContinue = true;
    return 1;
  }
  return CMenuScreen::OnKeyEvent(event, down);
}

INT CLoadScreen::OnMouseEvent(const SGuiMouseEvent& event) {
  if (IsRemoteNetworkGame()) return 1;
  // Any of the three buttons continues a local game; movement and other mouse events go on to the
  // window.
  if (event.bLeftPressed != 0 || event.bRightPressed != 0 || event.bMiddlePressed != 0) {
    m_bContinue = true;
    return 1;
  }
  return CGuiWindow::OnMouseEvent(event);
}
