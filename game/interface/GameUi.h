// The in-game interface: one object for each game, made while the game
// starts and deleted after it ends. It owns the HUD's controls, the
// cursors, the confirm boxes, the waiting-players box and the message hub
// "GameUI", and it runs the in-game loop, the program's main loop while a
// game is played: each pass pumps the window messages into the GUI, steps
// the session, runs the interface's own think, paints and updates the
// profiler, until the stop flag ends it with a main phase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "core/thinkers/MessageControl.h"
#include "game/dialogs/GameMessageBox.h"
#include "game/interface/GameUiCommandCard.h"
#include "platform/win32/Win32Types.h"

class CClientMessagesWindow;
class CXxxMemStream;
class CGuiButton;
class CMap;
struct SEntity;
struct SGuiMouseEvent;
class CGuiLabel;
class CGuiObject;
class CW3Object;
class CW3Texture;
class QuestControl;
struct MapPos;
struct SEntity;
struct SNetNotice;

// End codes of the interface (why the loop stopped).
inline constexpr int GAMEUI_END_MAINMENU = 0;
inline constexpr int GAMEUI_END_RESTART = 3;
inline constexpr int GAMEUI_END_RESTART_NOW = 4;
inline constexpr int GAMEUI_END_CAMPAIGN = 5;
inline constexpr int GAMEUI_END_QUIT = 6;
inline constexpr int GAMEUI_END_KEEPWATCHING = 7;
inline constexpr int GAMEUI_END_LOADGAME = 8;

// Result kinds of the end-of-scenario message.
inline constexpr int GAMEUI_RESULT_VICTORY = 0;
inline constexpr int GAMEUI_RESULT_DEFEAT = 1;
inline constexpr int GAMEUI_RESULT_FINISHED = 3;
// The four map signal objects, in the order of the signal kinds.
inline constexpr int kGameUiSignalCount = 4;

// Map view modes the interface sets: 1 a drag, 2 an impossible target
// under the mouse, 6 locked, 7 locked with the locked view.
inline constexpr int MAPVIEW_MODE_NORMAL = 0;
inline constexpr int MAPVIEW_MODE_DRAG = 1;
inline constexpr int MAPVIEW_MODE_BADTARGET = 2;
inline constexpr int MAPVIEW_MODE_LOCKED = 6;
inline constexpr int MAPVIEW_MODE_LOCKEDVIEW = 7;

// Minimap draw flags of the two view switches.
inline constexpr DWORD MINIMAP_FLAGS_FULL = 0x18CBF;
inline constexpr DWORD MINIMAP_FLAGS_PLAIN = 0x18;
inline constexpr DWORD MINIMAP_FLAG_UNITS = 0x8;

// The cursors: the normal arrow, three further arrows, an invalid or
// hostile target, a target out of reach.
enum EGameUiCursor : int {
  kCursorNormal = 0,
  kCursor1,
  kCursor2,
  kCursor3,
  kCursorRed,
  kCursorYellow,
  kCursorCount
};

// What the interface asks of the map view (the view itself is a window of
// the desktop; the object that implements this is kept beside it).
class IUiMapView {
 public:
  virtual ~IUiMapView() = default;
  virtual int GetMode() = 0;
  virtual void SetMode(int mode) = 0;
  // A drag, a building placement or a pending pick is under way.
  virtual bool IsOperationInProgress() = 0;
  virtual bool HasEntityUnderMouse() = 0;
  virtual void EndSpellTargeting() = 0;
  // No placement type, no wall builder, no paired type, no paired site.
  virtual void ClearPlacement() = 0;
  // The map of the local player's start; with keepCamera the first map of
  // the local player without moving the camera.
  virtual void ShowStartMap(bool keepCamera) = 0;
  // The camera: moved by sideways and forward steps; locked; turned and
  // zoomed (a copy changed and handed back to the view).
  virtual void MoveCamera(float sideways, float forward) = 0;
  virtual bool IsCameraLocked() = 0;
  virtual void RotateCamera(float yaw, float pitch) = 0;
  virtual void ZoomCamera(float step) = 0;
  virtual void SetBackgroundColor(DWORD argb) = 0;
};

// The controls of the HUD. Every pointer may be null: the interface only
// works on the controls that exist.
struct SGameUiHud {
  // Command slots 0 to 15: the 13 buttons stand under their slots (0, 2
  // and 7 have none).
  static constexpr int kCommandButtons = 16;
  static constexpr int kMinimapModeButtons = 5;
  static constexpr int kSpecButtons = 12;
  static constexpr int kScrollAreas = 4;
  static constexpr int kResourceLabels = 4;

  CGuiObject* pMapView = nullptr;
  IUiMapView* pMapViewCalls = nullptr;
  CGuiObject* pMinimap = nullptr;
  CGuiObject* pMinimap2 = nullptr;
  CGuiObject* pTopBar = nullptr;
  CGuiObject* pBottomBar = nullptr;
  // "Wood", "Gold", "Gem", "Head".
  CGuiLabel* apResourceLabels[kResourceLabels] = {};
  CGuiObject* pCameraWheel = nullptr;
  CGuiButton* apCommandButtons[kCommandButtons] = {};
  // The command slot whose button is pressed (-1: none).
  int iPressedCommand = -1;
  CGuiButton* apMinimapModeButtons[kMinimapModeButtons] = {};
  CGuiButton* apSpecButtons[kSpecButtons] = {};
  int iPressedSpec = -1;
  bool bSpecSecondPage = false;
  // "MapScrollLeft", "MapScrollRight", "MapScrollUp", "MapScrollDown".
  CGuiObject* apScrollAreas[kScrollAreas] = {};
  CGuiObject* pClientMessages = nullptr;
  CGuiObject* pChatInput = nullptr;
  CGuiObject* pChatOutput = nullptr;
  CGuiObject* pChatLog = nullptr;
  CGuiObject* pToolTipWindow = nullptr;
  CGuiObject* pUnitPortrait = nullptr;
  CGuiObject* pInfoPanel = nullptr;
  CGuiObject* pSupplyWindow = nullptr;
  CGuiObject* pIdleButtons = nullptr;
  CGuiObject* pAlliedResources = nullptr;
  CGuiObject* pAllyWindow = nullptr;
  CGuiObject* pQuestWindow = nullptr;
  CGuiObject* pIngameMenu = nullptr;
  CGuiObject* pSuperWeapon = nullptr;
  CGuiObject* pReplayControl = nullptr;
  // The top-bar buttons the interface shows or hides itself.
  CGuiButton* pRestartButton = nullptr;
  CGuiButton* pAllyWinButton = nullptr;
  CGuiButton* pSetFormationButton = nullptr;
  CGuiButton* pSwapButton = nullptr;
};

// What the loop calls of the systems around it. The default calls the GUI,
// the session and the game server; tests install their own.
class IGameUiLoopCalls {
 public:
  virtual ~IGameUiLoopCalls() = default;
  // False when the program is to close.
  virtual bool PumpMessages();
  // Whether the close is a stop the system asked of the process (a signal),
  // which is not asked of the player.
  virtual bool StopRequested();
  virtual void GameControlThink();
  virtual void RenderFrame();
  // The game server's clock in milliseconds (0 without a game server).
  virtual DWORD GameTime();
  // Whether the game server wrote its state dump for the failure.
  virtual bool GameServerDumped();
};
IGameUiLoopCalls& GameUiLoopCalls();
// Null brings the default back.
void SetGameUiLoopCalls(IGameUiLoopCalls* calls);

// A game-server message as the HUD reads it (HudNotices.cpp).
struct SHudServerMessageView {
  BYTE kind = 0;
  EntityId first;
  EntityId second;
  LONG value1 = 0;
  LONG value2 = 0;
};

class GameUI;
// Where the clicks of the command card's buttons and the map commands go:
// the command card's own handlers unless a test installs others.
struct SGameUiCardCalls {
  INT (*pCommandButton)(GameUI& ui, CGuiButton* button) = nullptr;
  INT (*pSpecButton)(GameUI& ui, CGuiButton* button) = nullptr;
  void (*pMapCommand)(GameUI& ui, SEntity* entity, const MapPos& pos) = nullptr;
};
// Null brings the command card's own calls back.
void SetGameUiCardCalls(const SGameUiCardCalls* calls);
const SGameUiCardCalls& GameUiCardCalls();

class GameUI {
 public:
  GameUI();
  GameUI(const GameUI&) = delete;
  GameUI& operator=(const GameUI&) = delete;
  ~GameUI();

  // The loop: until the stop flag is set; the main phase.
  int RunGameLoop();
  void Think();
  int EndGameUi();
  void ShowConfirmBox(int code, bool ask);
  INT OnConfirmBoxAnswer(CGameMessageBox* box, INT button);
  void OnGameStarted();
  // The interface's state in a saved game ("UserInterface.bin"): written
  // when the stream saves, else read and applied. 0, or the read's code
  // when the bytes are refused (nothing is applied then).
  DWORD Serialize(CXxxMemStream& stream);
  void ShowHud();
  void HideHud();
  void UpdateResourceLabels(bool force);
  void ScrollMap();
  void CancelTargetMode();
  void CreateMeasures();
  void DestroyHudWindows();
  void BuildHud();
  void AddChatLogLine(const char* text);
  // A line in the chat output (the last lines shown over the map).
  void ShowChatOutputLine(const char* text);
  const std::vector<std::string>& GetChatOutputLines() const { return m_ChatOutput; }
  const std::vector<std::string>& GetChatLogLines() const { return m_ChatLog; }

  // The result of one player: the chat line for everyone, and for the
  // local player the end-of-scenario box (or the end of the loop).
  void ShowEndScenarioMessage(int player, int kind, bool showBox);
  INT OnEndScenarioAnswer(CGameMessageBox* box, INT button);
  CGameMessageBox* GetEndScenarioBox() const { return m_pEndScenarioBox; }
  int GetEndScenarioKind() const { return m_iEndScenarioKind; }
  bool MustRestoreHud() const { return m_bRestoreHud; }
  void SetRestoreHud(bool restore) { m_bRestoreHud = restore; }

  // Marks a place on its map for a while (signal kind mod 4), and with
  // message an empty message at the place.
  void ShowMapSignal(int kind, const MapPos& pos, bool message);
  // The signal objects the map signals show (loaded with the HUD), by
  // index in the order Signal1, Signal2, Signal4, Signal3.
  void SetSignalObject(int index, CW3Object* object);
  CW3Object* GetSignalObject(int index) const;
  CClientMessagesWindow* GetClientMessages() const;

  // The waiting-players box and the lock of the HUD.
  void ShowWaitingPlayersBox();
  void LockHud(bool lockedView);
  void UnlockHud();
  // The triggers' freeze: on locks the HUD as LockHud(false) does (the
  // command card hidden, its buttons and the minimaps disabled), off
  // unlocks it.
  void SetFrozen(bool on);

  // ---- The HUD's notices from the game server, the network and the
  // quests (HudNotices.cpp).
  void SubscribeMessages();
  void UnsubscribeMessages();
  // The interface's delegate on the interface event list (from the start of
  // play to the end of the loop): a changed selection or current entry
  // rebuilds the command card and the portrait.
  void OnInterfaceEvent(int kind, void* data, intptr_t value);
  static void InterfaceEventDelegate(int kind, void* data, intptr_t value, void* context);
  void UpdateHud();
  void UpdateNotices();
  void UpdateQuestNotices();
  void HandleServerMessage(const SHudServerMessageView& message, bool* invalidShown, bool* garrisonShown);
  void HandleNetNotice(const SNetNotice& notice);
  // A notice at the entity's centre; whether it was shown.
  bool AddNotice(const std::string& text, const SEntity* at, WORD radius, WORD key, DWORD durationMs);
  void ShowCentreText(const std::string& text);

  // The special button n (0 to 23) pressed by its key.
  void PressSpecButton(int n);
  // ---- The command card of the selection and the map commands
  // (GameUiCommandCard.cpp, GameUiMapCommands.cpp).
  void UpdateSelectionCommands();
  void FillCommandCard(const EntityId& entry);
  // The info panel describes the selection as it is now.
  void UpdateInfoPanel();
  void OnCommandButton(CGuiButton* button);
  void StartBasicCommand(int slot);
  void OnSpecButton(CGuiButton* button);
  void CancelCommand();
  void HandleMapCommand(SEntity* entity, const MapPos& pos);
  // The command button of a slot (found by its name), null without one.
  CGuiButton* GetCommandButton(int slot) const;
  const SGameUiSpecContent& GetSpecContent(int index) const { return m_aSpecContent[index]; }
  // The shell id of the weapon the pressed "Spec" button aims, 0 when none is aimed.
  DWORD AimedWeaponShell() const;
  // The map view's placement and aiming; null: the map view's own (or none).
  void SetCommandView(IUiCommandView* view) { m_pCommandView = view; }
  void SetCommandSounds(IUiCommandSounds* sounds) { m_pCommandSounds = sounds; }
  IUiCommandView* CommandView();
  IUiCommandSounds& CommandSounds();

 private:
  void ReportLackingResource(int resource);
  void ShowStatusText(int number, const char* argument = nullptr);
  void ReturnToFirstPage();
  void EnterTargetMode();
  void HandleSpecMapCommand(SEntity* entity, const MapPos& pos, const Complexid& target, bool multiple);
  void HandleSlotMapCommand(SEntity* entity, const MapPos& pos, Complexid target, bool multiple);
  SGameUiSpecContent m_aSpecContent[SGameUiHud::kSpecButtons];
  IUiCommandView* m_pCommandView = nullptr;
  std::unique_ptr<IUiCommandView> m_pOwnCommandView;
  IUiCommandSounds* m_pCommandSounds = nullptr;

 public:
  void SetMinimapMode(DWORD flags) { m_dwMinimapFlags = flags; }
  DWORD GetMinimapMode() const { return m_dwMinimapFlags; }

  // ---- The HUD's layout and its handlers (GameUiHud.cpp, GameUiBindings.cpp).
  // The layout file applied onto the controls by their names; a control it
  // does not name keeps its place, one it names that is not there is left
  // out. False when the file is missing or did not load.
  bool ApplyHudLayout(const char* text);
  // The bars' hit masks from their backgrounds, the portrait's from
  // "Gui\Hud\UPHitmask.gtex" (threshold 250).
  void SetHudHitMasks();
  // The bindings the constructor makes (the buttons' own are made with them).
  void BindHudEvents();
  void LoadSignalObjects();
  INT OnMenuButton(CGuiButton* button);
  void ShowIngameMenu();
  INT OnQuestButton(CGuiButton* button);
  INT OnSwapButton(CGuiButton* button);
  INT OnAllyButton(CGuiButton* button);
  INT OnChatButton(CGuiButton* button);
  INT OnAlliedResourcesButton(CGuiButton* button);
  INT OnMinimapModeButton(CGuiButton* button);
  INT OnCommandButtonClicked(CGuiButton* button);
  INT OnSpecButtonClicked(CGuiButton* button);
  INT OnIngameMenuQuit(CGuiButton* button);
  bool CanSwapMinimap();
  void SetMinimapFogFlags(DWORD flags);
  void OnMapChanged(CMap* map);
  void OnMinimapView(const MapPos& pos);
  void OnMinimapClick(const MapPos& pos);
  void OnEntityHovered(SEntity* entity);
  BYTE OnToolTipText(const CXxxString* text, CGuiObject* object);
  // Once a pass: the tool-tip window goes when no frame since the last
  // pass gave it a text (the mouse left the control whose tip it showed).
  void ThinkToolTip();
  void OnPanelEntity(SEntity* entity);
  // The mouse over a map-scroll area (the area the event came to).
  INT OnMapScrollArea(CGuiObject* area, const SGuiMouseEvent& event);
  void ForwardMapCommand(SEntity* entity, const MapPos& pos);
  // The cursor the hover handler set last (-1: none since the start).
  int GetHoverCursor() const { return m_iHoverCursor; }

  // State.
  bool IsStopped() const { return m_bStop; }
  void SetStop(bool stop) { m_bStop = stop; }
  int GetEndCode() const { return m_iEndCode; }
  void SetEndCode(int code) { m_iEndCode = code; }
  bool IsAnimationRunning() const { return m_bAnimationRunning; }
  void SetAnimationRunning(bool running) { m_bAnimationRunning = running; }
  // The animations that have played or were skipped (the animation
  // player's list; saved with the interface).
  const std::vector<std::string>& GetPlayedAnimations() const;
  // True when the name ends with a played animation's name (with case).
  bool HasPlayedAnimation(const char* name) const;
  bool HasPlayBegun() const { return m_bPlayBegun; }
  void SetPlayBegun(bool begun) { m_bPlayBegun = begun; }
  int GetTargetOrderCount() const { return m_nTargetOrders; }
  void SetTargetOrderCount(int n) { m_nTargetOrders = n; }
  void SetEdgeScroll(float x, float y) { m_fEdgeSpeedX = x; m_fEdgeSpeedY = y; }
  float GetEdgeScrollX() const { return m_fEdgeSpeedX; }
  float GetEdgeScrollY() const { return m_fEdgeSpeedY; }
  CGameMessageBox* GetConfirmBox() const { return m_pConfirmBox; }
  CGameMessageBox* GetWaitingBox() const { return m_pWaitingBox; }
  CMessageControl& GetMessageHub() { return m_MessageHub; }
  // The game's quests: those the scenario's triggers keep (null before a
  // game's presentation exists).
  QuestControl* GetQuestControl() const;
  SGameUiHud& Hud() { return m_Hud; }
  CW3Texture* GetCursorTexture(int cursor) const { return m_apCursors[cursor]; }
  // The cursor the think set last (kCursorCount: hidden by the think).
  int GetLastCursor() const { return m_iLastCursor; }
  // The game time of the last "IdleWorkers" step and how many ran.
  DWORD GetIdleWorkersTime() const;
  int GetIdleWorkersCount() const { return m_nIdleWorkersSteps; }

 private:
  void SetCursor(int cursor, INT hotX, INT hotY, bool show);
  void ThinkCursor();
  void ThinkIdleWorkers();
  void DeleteConfirmBox();
  void DeleteRetiredBox();
  void DeleteEndScenarioBox();
  BYTE OnToolTip(const CXxxString* text, CGuiObject* object);
  bool MouseOverScrollArea() const;

  bool m_bStop = false;
  int m_iEndCode = 0;
  SGameUiHud m_Hud;
  int m_nTargetOrders = 0;
  bool m_bPendingMinimapMode = false;
  float m_fEdgeSpeedX = 0.0f;
  float m_fEdgeSpeedY = 0.0f;
  DWORD m_dwLastScrollTick = 0;
  bool m_bScrollTickValid = false;
  CW3Texture* m_apCursors[kCursorCount] = {};
  int m_iLastCursor = kCursorNormal;
  bool m_bAnimationRunning = false;
  std::string m_strWaitingAnimation;
  CGameMessageBox* m_pConfirmBox = nullptr;
  CGameMessageBox* m_pWaitingBox = nullptr;
  CGameMessageBox* m_pEndScenarioBox = nullptr;
  int m_iEndScenarioKind = 0;
  CGameMessageBoxEventSink m_EndScenarioSink;
  // The HUD comes back when a box ends an in-game animation.
  bool m_bRestoreHud = false;
  std::vector<std::string> m_ChatOutput;
  std::vector<std::string> m_ChatLog;
  CW3Object* m_apSignalObjects[kGameUiSignalCount] = {};
  CGameMessageBoxEventSink m_ConfirmSink;
  // A confirm box that answered, deleted at the next pass.
  CGameMessageBox* m_pRetiredBox = nullptr;
  CEventSink<BYTE, const CXxxString*, CGuiObject*> m_ToolTipSink;
  CMessageControl m_MessageHub{"GameUI"};
  DWORD m_dwMinimapFlags = MINIMAP_FLAGS_FULL;
  bool m_bPlayBegun = false;
  // The waiting flag last seen, the map view's mode before the lock and
  // whether "MapScrollDown" was visible then.
  bool m_bWaiting = false;
  int m_iModeBeforeLock = MAPVIEW_MODE_NORMAL;
  bool m_bScrollDownWasVisible = false;
  int m_nIdleWorkersSteps = 0;
  // Passes of the loop so far.
  int m_nPasses = 0;
  // The HUD's own bindings (GameUiHud.cpp, GameUiBindings.cpp).
  std::vector<std::unique_ptr<CEventSink<INT, CGuiButton*>>> m_HudButtonSinks;
  int m_iHoverCursor = -1;
  // A frame gave the tool-tip window a text since the last pass.
  bool m_bToolTipGiven = false;
  // The signal objects the interface loaded itself (released with it).
  CW3Object* m_apLoadedSignals[kGameUiSignalCount] = {};
  // The chat input BuildHud made (it has no parent until chat is typed).
  CGuiObject* m_pMadeChatInput = nullptr;
};

extern GameUI* g_pGameUi;
