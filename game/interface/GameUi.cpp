/*
 * Builds the in-game interface, runs the game's main loop and takes the interface down again. The
 * constructor makes the HUD and installs the hooks, OnGameStarted turns on input and commands,
 * RunGameLoop passes through events, game control, Think and drawing until m_bStop is set, and
 * EndGameUi turns the end code into the loop's result. Confirm boxes are the usual way to that
 * stop: ShowConfirmBox stores the code and the answer sets the flag. LockHud and UnlockHud work as
 * a pair around waiting and frozen phases. Measures, the last shown figures and the loop calls are
 * kept in file-level variables that outlive one interface object.
 */
#include "game/interface/GameUi.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewLinks.h"
#include "game/interface/PlacementSite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/Measure.h"
#include "core/system/MeasureSystem.h"
#include "engine/objects/W3Object.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "game/console/DeveloperDisplays.h"
#include "game/dialogs/HudWindows.h"
#include "game/dialogs/ReplayControlDlg.h"
#include "game/dialogs/ScenarioMessageWindow.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameUiDebugView.h"
#include "game/interface/GameUiTriggerHooks.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiEvents.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "gameserver/server/GameServer.h"
#include "gui/Gui.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "platform/win32/Win32ProcessSignals.h"
#include "platform/win32/Win32Time.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "ui/UiTextTable.h"

// Set by the constructor; the destructor clears it only if it still points to the object being
// destroyed, so a newer interface is not lost when an older one goes later.
GameUI* g_pGameUi = nullptr;

namespace {

// Used whenever no other loop calls are set, so GameUiLoopCalls can return a reference without a
// null case.
IGameUiLoopCalls g_DefaultLoopCalls;
IGameUiLoopCalls* g_pLoopCalls = nullptr;

// The interface's measure nodes, in creation order.
constexpr int kMeasureCount = 10;
// The names are matched by position with the enum below. A new measure needs its place in both
// lists and a higher kMeasureCount.
constexpr const char* kMeasureNames[kMeasureCount] = {"GuiEvents", "GameUi",          "IdleWorkers",    "Scroll",
                                                      "Cursor",    "Waiting",         "ProcessMessages", "FullUpdate",
                                                      "CheckSelFogged", "SuperWeapWin"};
enum : int {
  kMeasureGuiEvents,
  kMeasureGameUi,
  kMeasureIdleWorkers,
  kMeasureScroll,
  kMeasureCursor,
  kMeasureWaiting,
  kMeasureProcessMessages,
  kMeasureFullUpdate,
  kMeasureCheckSelFogged,
  kMeasureSuperWeapWin,
};
// Entries stay null when there is no measure system; CMeasureScope then does nothing.
CMeasure* g_apMeasures[kMeasureCount] = {};

// The last values written into the four resource labels and the game time
// of the last periodic step.
struct SShownResources {
  // While this is false the next update writes all labels, whatever the stored numbers are.
  // Without it a first value of 0 would look unchanged and not be written.
  bool valid = false;
  LONG wood = 0, gold = 0, gem = 0, used = 0, limit = 0;
};
SShownResources g_Shown;
DWORD g_dwLastIdleWorkersTime = 0;
// A flag of its own is needed because 0 is a proper game time and cannot stand for "no step yet".
bool g_bIdleWorkersTimeValid = false;

constexpr const char* kCursorFiles[kCursorCount] = {
    "Gui\\Cursor\\Cursor0.tga", "Gui\\Cursor\\Cursor1.tga", "Gui\\Cursor\\Cursor2.tga",
    "Gui\\Cursor\\Cursor3.tga", "Gui\\Cursor\\Red_000.tga", "Gui\\Cursor\\Yellow_000.tga"};
constexpr DWORD kIdleWorkersPeriodMs = 240;
// The resources of a player's record, by index.
constexpr int kResourceGold = 0;
// A player's record has gold at 0 and wood at 1, while the labels have wood first. The label's
// index therefore cannot be used as the resource's index.
constexpr int kResourceWood = 1;
constexpr int kResourceGem = 2;
// Scroll factor for each millisecond since the last scrolling pass: 50 ms give 1.5.
constexpr float kScrollStepFactor = 0.03f;

// Times a block: the destructor stops the measure on every way out of it, an exception included.
// Copying is deleted because a copy would stop the same measure twice.
class CMeasureScope {
 public:
  explicit CMeasureScope(int index) : m_pMeasure(g_apMeasures[index]) {
    if (m_pMeasure != nullptr) m_pMeasure->Start();
  }
  ~CMeasureScope() {
    if (m_pMeasure != nullptr) m_pMeasure->Stop(1);
  }
  CMeasureScope(const CMeasureScope&) = delete;
  CMeasureScope& operator=(const CMeasureScope&) = delete;

 private:
  CMeasure* m_pMeasure;
};

// The text of the exception may be null and is then logged as empty, since a null for %s is not
// allowed.
void LogCrash(const char* what, CXxxCException& e) {
  const char* text = e.GetText();
  XxxLog("%s [%#010x: %s]", what, static_cast<unsigned>(e.GetCode()), text != nullptr ? text : "");
}

// Runs one step of a pass; a core exception is logged with the text and
// passed on.
template <class F>
void PassGuard(const char* what, F&& step) {
  // Only core exceptions are logged; others go through without a line. The rethrow matters: the
  // caller must not go on with a pass whose step broke off.
  try {
    step();
  } catch (CXxxCException& e) {
    LogCrash(what, e);
    throw;
  }
}

// Controls of the HUD may be missing, so callers hand over the pointer as it is and null is
// skipped here and in DisableObject.
void ShowObject(CGuiObject* object, bool visible) {
  if (object != nullptr) object->SetVisible(visible);
}
void DisableObject(CGuiObject* object, bool disabled) {
  if (object != nullptr) object->SetDisabled(disabled);
}

CXxxString UiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text;
}

// Quietly does nothing without a console or for a name it does not hold; an index of 0 or less
// counts as not found.
void SetConsoleValue(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

// Either kind of pause is enough, the player's or that of a message.
bool IsPaused() {
  return (g_GameControl.GetFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0;
}

// Bind groups by name (null when the console or the group is missing).
CBindGroup* Group(const char* name) { return g_pConsole != nullptr ? g_pConsole->FindBindGroup(name) : nullptr; }
void SetGroup(const char* name, bool active, bool recurse) {
  if (CBindGroup* group = Group(name)) g_pConsole->SetBindGroupActive(group, active, recurse);
}
void PushGroup(const char* name) {
  if (CBindGroup* group = Group(name)) g_pConsole->PushBindGroup(group);
}

// Locks by marking the command internal. The chat command is opened this way when play starts and
// locked again in EndGameUi.
void SetCommandLocked(const char* name, bool locked) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindCommand(name);
  if (index <= 0) return;
  if (locked) {
    g_pConsole->AddCommandFlags(index, CONSOLE_FLAG_INTERNAL);
  } else {
    g_pConsole->RemoveCommandFlags(index, CONSOLE_FLAG_INTERNAL);
  }
}

// The local player's record flags (0 without a local player).
DWORD LocalPlayerFlags() {
  const CPlayer* player = CPlayer::Get(CPlayer::GetLocalPlayerId());
  return player != nullptr ? player->Flags() : 0;
}

// A float amount cut as the labels show it: rounded to the nearest after
// subtracting 0.5.
// The game is played on a desktop of its own, as large as the one before:
// the front end's screens (and their buttons) stay out of play.
constexpr const char* kGameDesktopName = "GameUi";
void ActivateGameDesktop() {
  if (g_pGui == nullptr) return;
  // Read before the activation below, which changes the active desktop; its size is needed
  // afterwards for the new one.
  CGuiDesktop* previous = GuiGetActiveDesktop();
  CGuiDesktop* desktop = GuiActivateDesktop(kGameDesktopName);
  if (desktop == nullptr || std::strcmp(desktop->GetName().GetText(), kGameDesktopName) != 0) {
    // The name is compared because the activation may hand back a desktop other than the one asked
    // for; in that case, or for null, the game's desktop is created.
    desktop = GuiCreateDesktop(kGameDesktopName);
  }
  if (desktop != nullptr && previous != nullptr && previous != desktop) {
    const SRect r = previous->GetObjectRect();
    desktop->SetObjectRect(r.left, r.top, r.right, r.bottom);
    desktop->SetClientRect(previous->GetClientRect());
  }
}

// Forgets a click under way: no object holds the mouse and no button is
// remembered pressed.
void ClearPendingClick() {
  // Called before a confirm box opens and after a "no", so that the press that led there does not
  // carry on once the box is gone.
  SGuiInteraction& state = GuiInteraction();
  state.pCapture = nullptr;
  state.bCaptureWrapsMouse = false;
  state.lastMouse = SGuiMouseEvent{};
}

// The amount cut to its integer part. (Rounding the amount less 0.5 to the
// nearest, halves to even, would show an odd whole amount one less: 35 as
// 34.)
LONG LabelAmount(float amount) { return static_cast<LONG>(std::floor(static_cast<double>(amount))); }

// The player whose figures the top bar shows: the local player, or, for an
// observer without a player record of its own (a replay's viewer), the
// player it watches.
int ShownFiguresPlayer() {
  // Falls back to the local id whenever there is no better one, even if that player has no record;
  // the figures are then left to what the calls give for it.
  const int local = CPlayer::GetLocalPlayerId();
  const CPlayer* player = CPlayer::Get(local);
  if (player == nullptr || player->SlotRecord() != nullptr) return local;
  const CPlayer* watched = CPlayer::Get(player->GetImpersonated());
  return watched != nullptr && watched->SlotRecord() != nullptr ? watched->GetId() : local;
}

// Used and the smaller of the provided and the maximum headroom of the
// player's race.
void HeadCount(int id, LONG& used, LONG& limit) {
  // Both results are zeroed first, so the early returns leave 0/0 and no unset values.
  used = 0;
  limit = 0;
  const CPlayer* player = CPlayer::Get(id);
  const SPlayerRecord* record = player != nullptr ? player->SlotRecord() : nullptr;
  if (record == nullptr) return;
  const LONG nation = player->GetNationId();
  // The nation is the index into the headroom arrays, so a value outside them has to stop here.
  if (nation < 0 || nation >= kHeadroomKindCount) return;
  used = record->aiHeadroomUsed[nation];
  // With 60 provided and a maximum of 50 the limit is 50; with 30 provided it is 30.
  limit = std::min(record->aiHeadroomProvided[nation], record->aiHeadroomMax[nation]);
}

}  // namespace

// ---- the default loop calls ------------------------------------------------

bool IGameUiLoopCalls::PumpMessages() { return GuiPumpMessages(); }
bool IGameUiLoopCalls::StopRequested() { return GuiStopRequested(); }
void IGameUiLoopCalls::GameControlThink() { g_GameControl.Think(); }
void IGameUiLoopCalls::RenderFrame() { GuiRenderFrame(); }
DWORD IGameUiLoopCalls::GameTime() {
  // Time 0 stands for "no server", so callers need no check of their own.
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}
bool IGameUiLoopCalls::GameServerDumped() { return g_pGameServer != nullptr && g_pGameServer->m_bCrashHandled != 0; }

IGameUiLoopCalls& GameUiLoopCalls() { return g_pLoopCalls != nullptr ? *g_pLoopCalls : g_DefaultLoopCalls; }
// Null brings the default calls back. The object is not owned and must live as long as it is set.
void SetGameUiLoopCalls(IGameUiLoopCalls* calls) { g_pLoopCalls = calls; }

// ---- life cycle -------------------------------------------------------------

GameUI::GameUI()
    : m_EndScenarioSink(this, &GameUI::OnEndScenarioAnswer),
      m_ConfirmSink(this, &GameUI::OnConfirmBoxAnswer),
      m_ToolTipSink(this, &GameUI::OnToolTip) {
  // Set before the HUD is built, so that code reached from the constructor can already find the
  // interface.
  g_pGameUi = this;
  // A new game has played no animation yet.
  IngameAnimationPlayer().SetPlayed({});
  // Walls laid out while the interface exists fit their pieces through the
  // placement finder.
  InstallWallSiteFit(true);
  // These values outlive an interface; if they were kept, the fresh labels of a new game could be
  // taken for up to date.
  g_Shown = SShownResources{};
  g_bIdleWorkersTimeValid = false;
  g_UiCommander.Reset();
  // The desktop comes first, then the controls, then the layout and after it the hit masks and
  // events, since the later steps work on controls that must exist by then.
  ActivateGameDesktop();
  BuildHud();
  if (g_pGui != nullptr) {
    CXxxString layout;
    GuiReadFile(kGameUiLayoutFile, layout);
    // A layout that cannot be read comes back empty and is left out; the HUD then keeps the form
    // BuildHud gave it.
    if (!layout.IsEmpty()) ApplyHudLayout(layout.GetText());
  }
  SetHudHitMasks();
  BindHudEvents();
  LoadSignalObjects();
  for (int i = 0; i < kCursorCount; ++i) {
    CW3Texture* texture = nullptr;
    // A cursor whose texture fails to load is no error: SetCursor skips an empty entry and keeps
    // the picture shown before.
    if (!XxxFailed(GuiLoadTexture(&texture, kCursorFiles[i], 0, 6))) m_apCursors[i] = texture;
  }
  // The last special button turns the page and gets a code of its own in place of an order.
  if (CGuiButton* pageSwitch = m_Hud.apSpecButtons[SGameUiHud::kSpecButtons - 1]) {
    pageSwitch->SetUserValue(kSpecPageSwitchCode);
  }
  // -1 means that no button is pressed; CancelTargetMode goes back to the same value.
  m_Hud.iPressedSpec = -1;
  m_Hud.iPressedCommand = -1;
  m_Hud.bSpecSecondPage = false;
  m_bWaiting = false;
  for (CGuiButton* button : m_Hud.apMinimapModeButtons) {
    // Raised within their parent, so that siblings added later do not cover these buttons.
    if (button != nullptr && button->GetParent() != nullptr) button->GetParent()->BringChildToTop(button);
  }
  const bool network = CPlayer::Counters().remote != 0;
  if (m_Hud.pRestartButton != nullptr) {
    const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
    const bool allies = local != nullptr && local->CountAllies() != 0;
    // Shown in a network game if the local player has allies, and in a replay. In a game without
    // remote players that is no replay it stays hidden.
    m_Hud.pRestartButton->SetVisible((network && allies) || g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY);
  }
  ShowObject(m_Hud.pAllyWinButton, network);
  CreateMeasures();
  if (m_Hud.pSetFormationButton != nullptr) {
    m_Hud.pSetFormationButton->SetToolTip(UiText(ui::ConsoleNumber("ui_Formation") != 0.0f ? 108 : 109).GetText());
  }
  if (m_Hud.pSwapButton != nullptr) m_Hud.pSwapButton->SetToolTip(UiText(242).GetText());
  // The resource labels are named by the texts the panels and the
  // statistics name the resources by: wood, gold, gem and the supply that
  // the head count shows.
  const int resourceTexts[SGameUiHud::kResourceLabels] = {86, 85, 87, 84};
  for (int i = 0; i < SGameUiHud::kResourceLabels; ++i) {
    if (m_Hud.apResourceLabels[i] != nullptr) m_Hud.apResourceLabels[i]->SetToolTip(UiText(resourceTexts[i]).GetText());
  }
  if (CGuiObject* colours = m_Hud.apMinimapModeButtons[2]) {
    colours->SetToolTip(UiText(ui::ConsoleNumber("ui_AllyColorMode") == 0.0f ? 105 : 106).GetText());
  }
  SetConsoleValue("ui_MinimapView", "0");
  SetConsoleValue("ui_MinimapView2", "0");
  // Replaces the presentation of the game before, and with it the quests, before the hooks below
  // are installed.
  StartGameTriggerPresentation();
  InstallHudTalkingHead(true);
  InstallGameUiTriggerHooks(true);
  InstallGameUiDebugView(true);
  InstallScenarioMessageOpener(true);
}

// The quest control belongs to the presentation, so the pointer is good only until the next start
// or end of that. Ask again instead of keeping it.
QuestControl* GameUI::GetQuestControl() const {
  GameTriggerPresentation* presentation = GetGameTriggerPresentation();
  return presentation != nullptr ? &presentation->Quests() : nullptr;
}

const std::vector<std::string>& GameUI::GetPlayedAnimations() const { return IngameAnimationPlayer().GetPlayed(); }

bool GameUI::HasPlayedAnimation(const char* name) const { return IngameAnimationPlayer().HasPlayedAnimation(name); }

GameUI::~GameUI() {
  // First of all, so no interface event reaches an object that is half taken down. EndGameUi has
  // done this already after a normal end; the destructor also covers an interface whose loop did
  // not run to its end.
  ui::RemoveInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, this);
  InstallHudTalkingHead(false);
  InstallWallSiteFit(false);
  UnsubscribeMessages();
  for (CMeasure*& measure : g_apMeasures) {
    delete measure;
    // Set to null because the array outlives the object and CMeasureScope tests the entries.
    measure = nullptr;
  }
  DeleteConfirmBox();
  for (CGameMessageBox** box : {&m_pWaitingBox, &m_pEndScenarioBox}) {
    if (*box != nullptr) {
      // Taken from the parent before the delete; otherwise the parent would keep a pointer to
      // freed memory.
      if (CGuiObject* parent = (*box)->GetParent()) parent->RemoveChild(*box);
      delete *box;
      *box = nullptr;
    }
  }
  DestroyHudWindows();
  for (int i = 0; i < kGameUiSignalCount; ++i) {
    if (m_apLoadedSignals[i] == nullptr) continue;
    // The signal in use may be the loaded object or another one put in its place. Only the loaded
    // one is released here, and the pointer in use is cleared when it is the same object.
    if (m_apSignalObjects[i] == m_apLoadedSignals[i]) m_apSignalObjects[i] = nullptr;
    m_apLoadedSignals[i]->Release();
    m_apLoadedSignals[i] = nullptr;
  }
  InstallScenarioMessageOpener(false);
  EndGameTriggerPresentation();
  InstallGameUiTriggerHooks(false);
  InstallGameUiDebugView(false);
  if (g_pGameUi == this) g_pGameUi = nullptr;
}

void GameUI::CreateMeasures() {
  // The map view times its frame under the GUI's painting.
  if (auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView))
    view->CreateMeasures(g_pGui != nullptr ? g_pGui->m_pPaintMeasure : nullptr);
  CMeasure* mainLoop = g_pMeasureSystem != nullptr ? g_pMeasureSystem->GetMainLoop() : nullptr;
  // Without a main loop measure there is nothing to hang the nodes under, and the array stays as
  // it is.
  if (mainLoop == nullptr) return;
  for (int i = 0; i < kMeasureCount; ++i) {
    delete g_apMeasures[i];
    // The first two nodes hang under the main loop and the rest under "GameUi". That works because
    // index 1 is made before index 2 asks for it, so the order of the names is part of the design.
    CMeasure* parent = i < 2 ? mainLoop : g_apMeasures[kMeasureGameUi];
    g_apMeasures[i] = new CMeasure(kMeasureNames[i], parent, 0);
  }
}

void GameUI::DestroyHudWindows() {
  // The map view is unlinked while it is still alive, before the loop below deletes it.
  if (m_Hud.pMapView != nullptr) LinkMapView(nullptr);
  // The chat input made with the HUD goes even when another took its place;
  // one with a parent goes with it.
  if (m_pMadeChatInput != nullptr && m_pMadeChatInput != m_Hud.pChatInput && m_pMadeChatInput->GetParent() == nullptr) {
    delete m_pMadeChatInput;
  }
  m_pMadeChatInput = nullptr;
  // The minimap-mode buttons lie in the bottom bar: they go before it.
  for (CGuiButton*& button : m_Hud.apMinimapModeButtons) {
    if (button == nullptr) continue;
    // Detached first, so that the bar does not delete the button a second time when it goes.
    if (CGuiObject* parent = button->GetParent()) parent->RemoveChild(button);
    delete button;
    button = nullptr;
  }
  // The table holds the addresses of the members, so the loop can clear each member after its
  // window is deleted. The two bars stand last because other controls lie in them: a window
  // deleted after its bar would already be gone.
  CGuiObject** windows[] = {&m_Hud.pIngameMenu,    &m_Hud.pCameraWheel,     &m_Hud.pMinimap,      &m_Hud.pMinimap2,
                            &m_Hud.pMapView,       &m_Hud.pClientMessages, &m_Hud.pUnitPortrait, &m_Hud.pToolTipWindow,
                            &m_Hud.pIdleButtons,   &m_Hud.pChatLog,        &m_Hud.pAlliedResources,
                            &m_Hud.pChatOutput,    &m_Hud.pChatInput,      &m_Hud.pQuestWindow,  &m_Hud.pAllyWindow,
                            &m_Hud.apScrollAreas[0], &m_Hud.apScrollAreas[1], &m_Hud.apScrollAreas[2],
                            &m_Hud.apScrollAreas[3], &m_Hud.pSuperWeapon,  &m_Hud.pTopBar,
                            &m_Hud.pBottomBar};
  for (CGuiObject** window : windows) {
    if (*window == nullptr) continue;
    if (CGuiObject* parent = (*window)->GetParent()) parent->RemoveChild(*window);
    delete *window;
    *window = nullptr;
  }
  // The menu's dialogs and boxes that ended last.
  FlushRetiredGameObjects();
  // Cleared because ScrollMap, LockHud and others take a non-null pointer as a live map view.
  m_Hud.pMapViewCalls = nullptr;
  // The controls inside the bars went with them.
  for (CGuiLabel*& label : m_Hud.apResourceLabels) label = nullptr;
  for (CGuiButton*& button : m_Hud.apCommandButtons) button = nullptr;
  for (CGuiButton*& button : m_Hud.apSpecButtons) button = nullptr;
  m_Hud.pInfoPanel = nullptr;
  m_Hud.pReplayControl = nullptr;
  m_Hud.pSupplyWindow = nullptr;
  m_Hud.pRestartButton = nullptr;
  m_Hud.pAllyWinButton = nullptr;
  m_Hud.pSetFormationButton = nullptr;
  m_Hud.pSwapButton = nullptr;
}

// ---- the loop ---------------------------------------------------------------

int GameUI::RunGameLoop() {
  // Taken once for the whole loop, so a change by SetGameUiLoopCalls does not reach the running
  // loop, while functions such as ThinkIdleWorkers ask anew on each call.
  IGameUiLoopCalls& calls = GameUiLoopCalls();
  // The front end may have shown its own screen since the interface was
  // made (the load screen gives way to the menu's desktop).
  if (g_pGui != nullptr) GuiActivateDesktop(kGameDesktopName);
  // An exception while entering is logged and play goes on. Inside the loop a core exception is
  // logged and leaves RunGameLoop.
  try {
    if (!m_strWaitingAnimation.empty()) {
      // The in-game animation player plays the waiting one when it comes.
    } else if (!m_bAnimationRunning) {
      ShowHud();
      GuiShowCursor();
    }
    GuiFlushInput();
    // Forced, so the labels carry figures before the first periodic step.
    UpdateResourceLabels(true);
    ShowObject(m_Hud.pUnitPortrait, !m_bAnimationRunning);
  } catch (CXxxCException& e) {
    LogCrash("Gui Enter crash", e);
  }
  CMeasure* mainLoop = g_pMeasureSystem != nullptr ? g_pMeasureSystem->GetMainLoop() : nullptr;
  // Tested only between passes: a pass in which the stop is set still thinks and draws to its end.
  while (!m_bStop) {
    ++m_nPasses;
    if (mainLoop != nullptr) mainLoop->Start();
    {
      CMeasureScope events(kMeasureGuiEvents);
      PassGuard("Gui Event crash", [&] {
        // A false result means that closing was asked for, by the player or by the system.
        if (!calls.PumpMessages()) {
          // The close request is taken here: the box asks, except for a
          // stop the system asked of the process, which ends the program.
          const bool stop = calls.StopRequested();
          // The request is taken back when the player gets a question; left set, it would still
          // stand after a "no". For a stop by the system it stays.
          if (g_pGui != nullptr && !stop) g_pGui->m_bQuit = false;
          if (stop && !m_bStop) XxxLog("INFO: GameUI: stop signal %d: the program ends", XxxGetStopSignal());
          // With a system stop nothing is asked, and ShowConfirmBox sets the stop flag and the end
          // code at once.
          ShowConfirmBox(GAMEUI_END_QUIT, !stop);
        }
      });
    }
    try {
      calls.GameControlThink();
    } catch (CXxxCException& e) {
      // When the game server has already dealt with its own crash, the exception is passed on
      // without a second log line.
      if (!calls.GameServerDumped()) LogCrash("Game Control Loop crash", e);
      throw;
    }
    {
      CMeasureScope ui(kMeasureGameUi);
      PassGuard("Ui Think crash", [&] { Think(); });
    }
    PassGuard("Gui OnPaint crash", [&] { calls.RenderFrame(); });
    PassGuard("Measure crash", [&] { GameDeveloperDisplaysPass(); });
    // Ends the timing of the whole pass that was started at its top, after the guarded steps whose
    // nodes lie under it.
    if (mainLoop != nullptr) mainLoop->Stop(1);
  }
  return EndGameUi();
}

void GameUI::Think() {
  // A box answered in the last pass can go now, since the click that ended it is over.
  DeleteRetiredBox();
  FlushRetiredGameObjects();
  // Target orders go on only while this console value is set; once it is back to 0 with orders
  // counted, the target mode ends.
  if (ui::ConsoleNumber("ui_MultipleCommand") == 0.0f && m_nTargetOrders > 0) CancelTargetMode();
  // OnGameStarted asks for this click, but the button may still be hidden or disabled. The wish
  // stays pending from pass to pass and is carried out once; a tutorial or a running animation
  // holds it back.
  if (m_bPendingMinimapMode && !m_bAnimationRunning && (g_GameControl.GetFlags() & GAMECONTROL_FLAG_TUTORIAL) == 0 &&
      m_Hud.pSwapButton != nullptr && m_Hud.pSwapButton->IsVisible() && !m_Hud.pSwapButton->IsDisabled()) {
    m_Hud.pSwapButton->Click();
    m_bPendingMinimapMode = false;
  }
  {
    CMeasureScope measure(kMeasureProcessMessages);
    UpdateHud();
    UpdateNotices();
    UpdateQuestNotices();
    // Scenario notices and frames over HUD controls whose time is over go.
    if (GameTriggerPresentation* presentation = GetGameTriggerPresentation()) presentation->Think();
  }
  // While an in-game animation runs, the cursor is left alone.
  if (!m_bAnimationRunning) {
    CMeasureScope measure(kMeasureCursor);
    ThinkCursor();
  }
  ThinkToolTip();
  {
    CMeasureScope measure(kMeasureWaiting);
    ShowWaitingPlayersBox();
  }
  {
    CMeasureScope measure(kMeasureScroll);
    ScrollMap();
  }
  // The steps above, such as notices, cursor, waiting box and scrolling, also run in a paused
  // game. What follows shows the state of the game and rests until the pause is over.
  if (IsPaused()) return;
  ThinkIdleWorkers();
  {
    CMeasureScope measure(kMeasureFullUpdate);
    // A live current entry fills the card (which updates the info panel);
    // without a selection the panel updates alone.
    const EntityId current = g_UiCommander.GetCurrent();
    // The id can outlive its entity, so it is resolved as well. If there is a selection but its
    // current entry is gone, neither branch runs and the card stays as it is for this pass.
    if (g_UiCommander.GetSelection().iCount > 0 && current.IsValid() && current.Resolve() != nullptr) {
      FillCommandCard(current);
    } else if (g_UiCommander.GetSelection().iCount == 0) {
      UpdateInfoPanel();
    }
  }
  {
    CMeasureScope measure(kMeasureSuperWeapWin);
  }
  {
    CMeasureScope measure(kMeasureCheckSelFogged);
  }
}

void GameUI::ThinkIdleWorkers() {
  CMeasureScope measure(kMeasureIdleWorkers);
  const DWORD now = GameUiLoopCalls().GameTime();
  // With the last step at 1000 the next comes at 1241, not at 1240. The subtraction is unsigned,
  // so a game time that has jumped back, as from 5000 to 100, gives a huge difference and the step
  // runs at once.
  if (g_bIdleWorkersTimeValid && now - g_dwLastIdleWorkersTime <= kIdleWorkersPeriodMs) return;
  g_dwLastIdleWorkersTime = now;
  g_bIdleWorkersTimeValid = true;
  ++m_nIdleWorkersSteps;
  UpdateResourceLabels(false);
  if (auto* supply = dynamic_cast<CSupplyWindow*>(m_Hud.pSupplyWindow)) supply->Refresh();
  auto* allied = dynamic_cast<CAlliedResourceWindow*>(m_Hud.pAlliedResources);
  if (allied != nullptr && allied->IsVisible()) allied->Refresh();
  const DWORD both = kPlayerFlagObserver | kPlayerFlagExisting;
  // Both flags must be set, not just one. The body makes the control visible, so the condition
  // fails afterwards and the set-up is not repeated in each period.
  if (m_Hud.pReplayControl != nullptr && !m_Hud.pReplayControl->IsVisible() && (LocalPlayerFlags() & both) == both) {
    m_Hud.pReplayControl->SetVisible(true);
    if (auto* replay = dynamic_cast<CReplayControlDlg*>(m_Hud.pReplayControl)) replay->SetObserverMode();
    ShowObject(m_Hud.pRestartButton, true);
    if (allied != nullptr) allied->Rebuild();
  }
}

DWORD GameUI::GetIdleWorkersTime() const { return g_dwLastIdleWorkersTime; }

void GameUI::SetCursor(int cursor, INT hotX, INT hotY, bool show) {
  // The index is used without a check, so callers must pass one of the cursor constants. The hot
  // spot is counted in the cursor's picture.
  if (m_apCursors[cursor] != nullptr) GuiSetCursor(m_apCursors[cursor], hotX, hotY);
  if (show) {
    GuiShowCursor();
    m_iLastCursor = cursor;
  } else {
    GuiHideCursor();
    // One past the last cursor, which means that none is shown.
    m_iLastCursor = kCursorCount;
  }
}

void GameUI::ThinkCursor() {
  if (IsPaused()) {
    SetCursor(kCursorNormal, 0, 0, true);
    return;
  }
  // A slot counts as pressed if it was remembered as pressed or if its button looks so at the
  // moment, whichever comes first.
  const auto pressed = [this](int slot) {
    CGuiButton* button = GetCommandButton(slot);
    return m_Hud.iPressedCommand == slot || (button != nullptr && button->LooksPressed());
  };
  // Command slots 1 "Attack" and 9 "ATG".
  if (!pressed(1) && !pressed(9)) {
    // The cases go by rank: an operation on the map hides the cursor, then a bad target shows
    // yellow, then a mouse without an entity below shows the normal one. With an entity under the
    // mouse the cursor is left as it is.
    IUiMapView* view = m_Hud.pMapViewCalls;
    const bool overView = m_Hud.pMapView != nullptr && GuiGetObjectUnderMouse() == m_Hud.pMapView;
    if (view != nullptr && overView && view->IsOperationInProgress()) {
      SetCursor(kCursorNormal, 0, 0, false);
    } else if (view != nullptr && view->GetMode() == MAPVIEW_MODE_BADTARGET) {
      // The hot spot lies inside this picture, at 16, 16, and not in its corner.
      SetCursor(kCursorYellow, 16, 16, true);
    } else if (view == nullptr || !view->HasEntityUnderMouse()) {
      SetCursor(kCursorNormal, 0, 0, true);
    }
    return;
  }
  // No selection of exactly one attacking unit exists yet.
  SetCursor(kCursorRed, 0, 0, true);
}

int GameUI::EndGameUi() {
  // Undoes what OnGameStarted switched on: event delegate, key groups, chat command, tool tip sink
  // and message subscriptions. Until that is done, input or events could still reach an interface
  // whose game is over.
  ui::RemoveInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, this);
  DeleteGameMeasureGraph();
  SetGroup("Game", false, true);
  SetGroup("Control", false, false);
  SetCommandLocked("Chat", true);
  CancelTargetMode();
  if (g_pDebugMonitor != nullptr) g_pDebugMonitor->ClearAllLines();
  ShowObject(m_Hud.pIngameMenu, false);
  IngameAnimationPlayer().EndWithGame();
  m_bAnimationRunning = false;
  // Between the parts of an interlude the screen is not faded here.
  if ((g_GameControl.GetFlags() & GAMECONTROL_FLAG_INTERLUDE) == 0) ui::FadeScreen(true, false, -1);
  HideHud();
  // One more frame after the HUD is hidden; without it the old picture with the HUD would stay
  // until something else draws.
  GameUiLoopCalls().RenderFrame();
  if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->ShowStartMap(true);
  SetCursor(kCursorNormal, 0, 0, true);
  GuiGetToolTipHooks().Remove(&m_ToolTipSink);
  SetGroup("PrefixKeys", false, false);
  SetGroup("Pause", false, false);
  SetGroup("Game", false, false);
  ui::DisableIngameCommands();
  ui::DeactivateIngameBindGroups();
  UnsubscribeMessages();
  // The server frame reads -1 when there is no server any more.
  XxxLog("INFO: GameUI::EndGameUi: end code %d after %d passes, server frame %ld", m_iEndCode, m_nPasses,
         g_pGameServer != nullptr ? static_cast<long>(g_pGameServer->m_iServerFrame) : -1L);
  // In a preview run every end except a restart gives the same result as quitting.
  if (g_Startup.commandLine.bPreviewSettings && m_iEndCode != GAMEUI_END_RESTART) return 1;
  // The request to load is kept only if this end is the one that loads; otherwise it would be left
  // over for a later game.
  if (m_iEndCode != GAMEUI_END_LOADGAME) SetConsoleValue("ui_LoadGameRequest", "");
  // The results are a numbering of their own and differ from the end codes. "Restart now" needs no
  // case, since ShowConfirmBox turns it into a plain restart.
  switch (m_iEndCode) {
    case GAMEUI_END_MAINMENU: return 4;
    case GAMEUI_END_RESTART: return 3;
    case GAMEUI_END_CAMPAIGN: return 5;
    case GAMEUI_END_QUIT: return 1;
    case GAMEUI_END_LOADGAME: return 7;
    default: return -1;
  }
}

// ---- confirm boxes ------------------------------------------------------------

void GameUI::DeleteConfirmBox() {
  // Clears both places a box can be in: the retired one that waits for the next pass and the open
  // one.
  DeleteRetiredBox();
  if (m_pConfirmBox == nullptr) return;
  CGameMessageBox* box = m_pConfirmBox;
  // The member is cleared before the box is deleted, so anything called on the way finds no box
  // instead of a dying one. DeleteRetiredBox does the same.
  m_pConfirmBox = nullptr;
  if (CGuiObject* parent = box->GetParent()) parent->RemoveChild(box);
  delete box;
}

void GameUI::ShowConfirmBox(int code, bool ask) {
  // The in-game tool ends without a question.
  if (g_Startup.commandLine.bIngameTool) ask = false;
  // At most one question is open: a new request replaces the earlier box, even one for another end
  // code.
  DeleteConfirmBox();
  if (!ask) {
    m_bStop = true;
    m_iEndCode = code;
    return;
  }
  // Asking takes back a stop that was already set, so the loop goes on until the answer comes.
  m_bStop = false;
  ClearPendingClick();
  const char* name = nullptr;
  int text = 0;
  switch (code) {
    case GAMEUI_END_MAINMENU:
      name = "QuitConfirmBox";
      text = 137;
      break;
    case GAMEUI_END_RESTART:
      name = "RestartConfirmBox";
      text = g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY ? 139 : 138;
      break;
    case GAMEUI_END_QUIT:
      name = "ExitConfirmBox";
      text = 137;
      break;
    case GAMEUI_END_RESTART_NOW:
      // Ends at once although a question was allowed, and stores the plain restart code, so that
      // EndGameUi returns 3.
      m_bStop = true;
      m_iEndCode = GAMEUI_END_RESTART;
      return;
    default:
      // Codes without a question of their own, such as the campaign or a loaded game, end at once.
      m_bStop = true;
      m_iEndCode = code;
      return;
  }
  m_pConfirmBox = new CGameMessageBox(name);
  // The sink is a member of the interface, so it lives as long as the box that calls it.
  m_pConfirmBox->m_ResultEvent.Add(&m_ConfirmSink);
  m_pConfirmBox->SetMessage(UiText(text).GetText(), UiText(140).GetText(), UiText(141).GetText(), nullptr);
  m_pConfirmBox->SetVisible(true);
  // Stored before the answer is known. It counts only once the loop has stopped, so a "no" can
  // leave it in place.
  m_iEndCode = code;
}

INT GameUI::OnConfirmBoxAnswer(CGameMessageBox*, INT button) {
  // Button 0, the first of the two, confirms; any other answer goes back to play.
  if (button == 0) {
    m_bStop = true;
  } else {
    ClearPendingClick();
  }
  // The box is inside its own button's click: it is hidden now and
  // deleted at the next pass.
  if (m_pConfirmBox != nullptr) {
    // There is room for one retired box, so an earlier one is deleted before this one takes its
    // place; otherwise its pointer would be lost.
    DeleteRetiredBox();
    m_pRetiredBox = m_pConfirmBox;
    m_pConfirmBox = nullptr;
    m_pRetiredBox->SetVisible(false);
  }
  return 1;
}

void GameUI::DeleteRetiredBox() {
  if (m_pRetiredBox == nullptr) return;
  CGameMessageBox* box = m_pRetiredBox;
  m_pRetiredBox = nullptr;
  if (CGuiObject* parent = box->GetParent()) parent->RemoveChild(box);
  delete box;
}

BYTE GameUI::OnToolTip(const CXxxString* text, CGuiObject* object) { return OnToolTipText(text, object); }

// ---- start of play ------------------------------------------------------------

void GameUI::OnGameStarted() {
  // In a game with remote players the value is put to 1 if it was 0; other settings stay as they
  // are.
  if (CPlayer::Counters().remote != 0 && ui::ConsoleNumber("gfx_Fogshader") == 0.0f) SetConsoleValue("gfx_Fogshader", "1");
  if ((g_GameControl.GetFlags() & GAMECONTROL_FLAG_TUTORIAL) != 0) {
    // Put to 0 before the click below, so the click starts from a known value whatever the player
    // had set.
    SetConsoleValue("ui_Formation", "0");
    if (m_Hud.pSetFormationButton != nullptr) m_Hud.pSetFormationButton->Click();
  }
  // Only noted here: Think clicks the button as soon as it can be used.
  m_bPendingMinimapMode = true;
  m_bWaiting = false;
  // Locked again in EndGameUi, so the command is open only during play.
  SetCommandLocked("Chat", false);
  if (auto* allies = dynamic_cast<CAllyWindow*>(m_Hud.pAllyWindow); allies != nullptr && allies->GetRows().empty())
    allies->BuildRows();
  if (g_Startup.commandLine.bIngameTool && g_pConsole != nullptr) {
    g_pConsole->ExecuteAsUser("Bind +R Common Restart");
    g_pConsole->ExecuteAsUser("Bind +Esc Common Exit");
  }
  StartIngameMoviePreviewAnimations();
  m_bPlayBegun = true;
  SetConsoleValue("gfx_drawallhplines", "0");
  if (m_Hud.pReplayControl != nullptr) {
    const DWORD both = kPlayerFlagObserver | kPlayerFlagExisting;
    // For an observer whose flags are not set yet at this moment, ThinkIdleWorkers shows the
    // control later.
    m_Hud.pReplayControl->SetVisible(g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY ||
                                     (LocalPlayerFlags() & both) == both);
  }
  if (!m_bAnimationRunning && m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->ShowStartMap(false);
  ShowObject(m_Hud.pMinimap2, false);
  m_bStop = false;
  // Each of these registrations has its counterpart in EndGameUi. A new one needs a removal there,
  // or the sink would be called after the interface is gone.
  GuiGetToolTipHooks().Add(&m_ToolTipSink);
  UpdateSelectionCommands();
  ui::EnableIngameCommands();
  SubscribeMessages();
  ui::AddInterfaceEventDelegate(&GameUI::InterfaceEventDelegate, this);
  // "Game" is switched with its subgroups, "Control" without them; "Game" is then also pushed onto
  // the console's group stack.
  SetGroup("Game", true, true);
  SetGroup("Control", true, false);
  PushGroup("Game");
}

// ---- the HUD ------------------------------------------------------------------

void GameUI::ShowHud() {
  // Shows fewer windows than HideHud hides: the second minimap, the unit portrait, the tool tip
  // and the animation window are opened elsewhere when needed.
  for (CGuiObject* object : {m_Hud.pMapView, m_Hud.pMinimap, m_Hud.pBottomBar, m_Hud.pTopBar, m_Hud.pCameraWheel,
                             m_Hud.pClientMessages, m_Hud.pChatOutput, m_Hud.pSuperWeapon, m_Hud.pIdleButtons}) {
    ShowObject(object, true);
  }
  for (CGuiObject* area : m_Hud.apScrollAreas) ShowObject(area, true);
  for (CGuiButton* button : m_Hud.apMinimapModeButtons) ShowObject(button, true);
  // The portrait shows a live entity of the selection only (none yet).
  ShowObject(m_Hud.pChatInput, false);
}

void GameUI::HideHud() {
  for (CGuiObject* object :
       {m_Hud.pMapView, m_Hud.pMinimap, m_Hud.pMinimap2, m_Hud.pUnitPortrait, m_Hud.pBottomBar, m_Hud.pTopBar,
        m_Hud.pToolTipWindow, m_Hud.pChatOutput, m_Hud.pChatInput, m_Hud.pSuperWeapon, m_Hud.pCameraWheel,
        m_Hud.pClientMessages, m_Hud.pIdleButtons, ui::FindDesktopChild("IngameAnim")}) {
    // Missing windows, and an animation window that the desktop does not hold, arrive as null and
    // are skipped.
    ShowObject(object, false);
  }
  for (CGuiObject* area : m_Hud.apScrollAreas) ShowObject(area, false);
  for (CGuiButton* button : m_Hud.apMinimapModeButtons) ShowObject(button, false);
}

void GameUI::UpdateResourceLabels(bool force) {
  // The player is chosen on each update, so a viewer who turns to another player gets that one's
  // figures at the next step.
  const int player = ShownFiguresPlayer();
  const LONG wood = LabelAmount(CPlayer::GetResource(player, kResourceWood));
  const LONG gold = LabelAmount(CPlayer::GetResource(player, kResourceGold));
  const LONG gem = LabelAmount(CPlayer::GetResource(player, kResourceGem));
  LONG used = 0, limit = 0;
  HeadCount(player, used, limit);
  const bool all = force || !g_Shown.valid;
  char text[64];
  // Writes a label only if its number differs from the one shown, or if all are wanted. This
  // spares setting the text on each periodic step.
  const auto write = [&](int label, LONG value, LONG shown) {
    if (!all && value == shown) return;
    if (m_Hud.apResourceLabels[label] == nullptr) return;
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(value));
    m_Hud.apResourceLabels[label]->SetPropertyByName("Text", static_cast<const char*>(text));
  };
  write(0, wood, g_Shown.wood);
  write(1, gold, g_Shown.gold);
  write(2, gem, g_Shown.gem);
  // The fourth label holds two numbers, so a change of either writes it again.
  if ((all || used != g_Shown.used || limit != g_Shown.limit) && m_Hud.apResourceLabels[3] != nullptr) {
    // The prefix stands before the text only when more is used than the limit allows: 52/50 gets
    // it, 50/50 does not.
    std::snprintf(text, sizeof(text), "%s%ld/%ld", used > limit ? "\bFFFF0000" : "", static_cast<long>(used),
                  static_cast<long>(limit));
    m_Hud.apResourceLabels[3]->SetPropertyByName("Text", static_cast<const char*>(text));
  }
  // Remembered after all comparisons are done; stored earlier, the new values would be compared
  // with themselves.
  g_Shown = SShownResources{true, wood, gold, gem, used, limit};
}

bool GameUI::MouseOverScrollArea() const {
  CGuiObject* under = GuiGetObjectUnderMouse();
  if (under == nullptr) return false;
  for (CGuiObject* area : m_Hud.apScrollAreas) {
    // A control lying inside an area counts as the area too.
    if (area != nullptr && (under == area || under->IsDescendantOf(area))) return true;
  }
  return false;
}

void GameUI::ScrollMap() {
  const float speed = ui::ConsoleNumber("ui_CameraScrollFactor");
  float sideways = 0.0f, forward = 0.0f;
  const bool left = ui::ConsoleNumber("ui_CameraGoLeft") != 0.0f;
  const bool right = ui::ConsoleNumber("ui_CameraGoRight") != 0.0f;
  // Both keys together cancel each other, and so do neither; only one alone gives a speed. Forward
  // and back follow the same rule, with forward as the negative direction.
  if (left != right) sideways = left ? -speed : speed;
  const bool ahead = ui::ConsoleNumber("ui_CameraGoForward") != 0.0f;
  const bool back = ui::ConsoleNumber("ui_CameraGoBack") != 0.0f;
  if (ahead != back) forward = ahead ? -speed : speed;
  if (m_fEdgeSpeedX != 0.0f || m_fEdgeSpeedY != 0.0f) {
    // The edge speeds stay set until someone clears them. This is done here as soon as the mouse
    // leaves the scroll areas or scrolling is disabled; otherwise the map would run on by itself.
    if (ui::ConsoleNumber("ui_DisableMapScroll") != 0.0f || !MouseOverScrollArea()) {
      m_fEdgeSpeedX = 0.0f;
      m_fEdgeSpeedY = 0.0f;
    } else {
      // Scrolling at the edge replaces the keys' direction instead of adding to it. The sign of
      // the vertical speed is turned because the camera counts it the other way.
      sideways = m_fEdgeSpeedX;
      forward = -m_fEdgeSpeedY;
    }
  }
  if (sideways == 0.0f && forward == 0.0f) {
    // After a rest the old tick is worthless: kept, the next scroll would count the whole rest as
    // time and leap.
    m_bScrollTickValid = false;
    return;
  }
  const DWORD now = GetTickCount();
  // The first pass of a scroll moves by one whole speed step, later ones by the time passed: after
  // 20 ms with speed 5 the way is 0.03 x 20 x 5 = 3. Real time is used, so the speed depends
  // neither on the frame rate nor on a pause.
  const float factor = m_bScrollTickValid ? kScrollStepFactor * static_cast<float>(now - m_dwLastScrollTick) : 1.0f;
  if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->MoveCamera(factor * sideways, factor * forward);
  m_dwLastScrollTick = now;
  m_bScrollTickValid = true;
}

void GameUI::CancelTargetMode() {
  // -1 stands for "none", so the index is checked before it is used on the array.
  if (m_Hud.iPressedSpec >= 0 && m_Hud.iPressedSpec < SGameUiHud::kSpecButtons &&
      m_Hud.apSpecButtons[m_Hud.iPressedSpec] != nullptr) {
    m_Hud.apSpecButtons[m_Hud.iPressedSpec]->SetPressed(false);
  }
  if (CGuiButton* pressed = GetCommandButton(m_Hud.iPressedCommand)) pressed->SetPressed(false);
  m_Hud.iPressedSpec = -1;
  m_Hud.iPressedCommand = -1;
  m_nTargetOrders = 0;
  SetConsoleValue("ui_BuildCommand", "0");
  SetConsoleValue("ui_FindCommand", "0");
  if (IUiMapView* view = m_Hud.pMapViewCalls) {
    view->EndSpellTargeting();
    // A drag under way is left to finish; the other modes go back to normal and lose their
    // placement.
    if (view->GetMode() != MAPVIEW_MODE_DRAG) {
      view->SetMode(MAPVIEW_MODE_NORMAL);
      view->ClearPlacement();
    }
  }
}

namespace {

// The chat lines kept for the chat windows.
constexpr std::size_t kChatLinesKept = 256;
// Drops the oldest line once 256 are kept, so the list does not grow during a long game. A null
// text is stored as an empty line.
void KeepChatLine(std::vector<std::string>& lines, const char* text) {
  if (lines.size() >= kChatLinesKept) lines.erase(lines.begin());
  lines.emplace_back(text != nullptr ? text : "");
}

}  // namespace

void GameUI::AddChatLogLine(const char* text) {
  // Kept even when the HUD has no chat window to show it in.
  KeepChatLine(m_ChatLog, text);
  if (auto* log = dynamic_cast<CChatLog*>(m_Hud.pChatLog)) log->AddLine(text);
}
void GameUI::ShowChatOutputLine(const char* text) {
  KeepChatLine(m_ChatOutput, text);
  if (auto* output = dynamic_cast<CChatOutput*>(m_Hud.pChatOutput)) output->AddText(text);
}

// ---- waiting box and lock -------------------------------------------------------

void GameUI::ShowWaitingPlayersBox() {
  // Without remote players there is nobody to wait for.
  if (CPlayer::Counters().remote == 0) return;
  const bool waiting = (g_GameControl.GetFlags() & GAMECONTROL_FLAG_WAITING) != 0;
  // Acts only on a change of the state. Called on each pass, it would otherwise lock the HUD again
  // and again and unlock it while another cause holds it.
  if (waiting == m_bWaiting) return;
  m_bWaiting = waiting;
  if (waiting) {
    LockHud(false);
    if (m_pWaitingBox == nullptr) {
      m_pWaitingBox = new CGameMessageBox("WaitingPlayersBox");
    }
    // The box has no buttons, so the player cannot close it; it goes when the waiting flag does.
    m_pWaitingBox->SetMessage(UiText(104).GetText(), nullptr, nullptr, nullptr);
    m_pWaitingBox->SetVisible(true);
  } else {
    UnlockHud();
    if (m_pWaitingBox != nullptr) {
      if (CGuiObject* parent = m_pWaitingBox->GetParent()) parent->RemoveChild(m_pWaitingBox);
      delete m_pWaitingBox;
      m_pWaitingBox = nullptr;
    }
  }
}

void GameUI::LockHud(bool lockedView) {
  for (CGuiButton* button : m_Hud.apSpecButtons) DisableObject(button, true);
  for (CGuiButton* button : m_Hud.apMinimapModeButtons) DisableObject(button, true);
  for (CGuiButton* button : m_Hud.apCommandButtons) ShowObject(button, false);
  if (IUiMapView* view = m_Hud.pMapViewCalls) {
    const int mode = view->GetMode();
    // A second lock finds the view already locked and must not save that as the mode to return to,
    // or UnlockHud would leave the map locked.
    if (mode != MAPVIEW_MODE_LOCKED) m_iModeBeforeLock = mode;
    view->SetMode(MAPVIEW_MODE_LOCKED);
  }
  DisableObject(m_Hud.pMinimap, true);
  DisableObject(m_Hud.pMinimap2, true);
  DisableObject(m_Hud.pUnitPortrait, true);
  ShowObject(m_Hud.pIdleButtons, false);
  ShowObject(m_Hud.pSuperWeapon, false);
  CGuiObject* down = m_Hud.apScrollAreas[3];
  // Read before the loop below hides the areas; afterwards it would be false in any case.
  m_bScrollDownWasVisible = down != nullptr && down->IsVisible();
  for (CGuiObject* area : m_Hud.apScrollAreas) ShowObject(area, false);
  SetGroup("Control", false, false);
  // Set last, so that it takes the place of the plain locked mode from above.
  if (lockedView && m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(MAPVIEW_MODE_LOCKEDVIEW);
}

void GameUI::SetFrozen(bool on) {
  if (on) {
    LockHud(false);
  } else {
    UnlockHud();
  }
}

void GameUI::UnlockHud() {
  // The scroll areas come back according to the console setting and not according to how they were
  // before the lock, so a ban on scrolling set meanwhile is kept.
  const bool scroll = ui::ConsoleNumber("ui_DisableMapScroll") == 0.0f;
  for (CGuiObject* area : m_Hud.apScrollAreas) ShowObject(area, scroll);
  // Goes back to the mode LockHud saved, which makes a lock necessary before each unlock.
  if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(m_iModeBeforeLock);
  DisableObject(m_Hud.pMinimap, false);
  DisableObject(m_Hud.pMinimap2, false);
  DisableObject(m_Hud.pUnitPortrait, false);
  // "Spec12" is the page switch of the special buttons.
  DisableObject(m_Hud.apSpecButtons[SGameUiHud::kSpecButtons - 1], false);
  PushGroup("Game");
  SetGroup("Control", true, false);
  // Once the loop is about to stop, these two stay hidden instead of flashing up in the last pass.
  if (!m_bStop) {
    ShowObject(m_Hud.pIdleButtons, true);
    ShowObject(m_Hud.pSuperWeapon, true);
  }
  for (CGuiButton* button : m_Hud.apMinimapModeButtons) DisableObject(button, false);
  // The command buttons that LockHud hid are not shown here one by one; what the present selection
  // allows is worked out anew.
  UpdateSelectionCommands();
}
