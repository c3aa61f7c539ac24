// The commands of the main window: what the dispatcher reaches beyond the
// shell (the view's options, flags and camera, the current tool and brush,
// the palette, the dialogs and the trigger editor), the main menu rebuilt
// each time it opens, full-screen mode and the help document.
#pragma once

#include <cstdint>

#include "editor/shell/EditorDocument.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Types.h"

struct SEntityType;

class CEditorView;

// The flags the view keeps for the commands that toggle them.
enum EEditorViewFlag {
  kViewFlagStartLocations = 0,
  kViewFlagMapLocations,
  kViewFlagLights,
  kViewFlagFollowHeight,
  kViewFlagSameCamera,
  kViewFlagCount
};

// The view's options: 0 terrain grid, 1 passability drawing mode (0 to 3),
// 2 texture layers, 3 pathing, 4 edit mode (mask 0x7000), 5 current player.
enum EEditorViewOption {
  kViewOptionGrid = 0,
  kViewOptionPassability = 1,
  kViewOptionTextureLayers = 2,
  kViewOptionPathing = 3,
  kViewOptionEditMode = 4,
  kViewOptionPlayer = 5,
  kViewOptionCount = 6
};

// The view's display flags the View menu checks.
inline constexpr DWORD kViewDisplayGrid = 0x01u;
inline constexpr DWORD kViewDisplayTextureLayers = 0x04u;
inline constexpr DWORD kViewDisplayPathing = 0x20u;

// The edit modes of view option 4.
inline constexpr int kEditModeVertex = 0x1000;
inline constexpr int kEditModeSquare = 0x2000;
inline constexpr int kEditModeEdge = 0x4000;
inline constexpr int kEditModeMask = 0x7000;
// The second mode group of the same word (the display modes a tool asks
// for, 0x10 and 0x40).
inline constexpr int kEditSecondModeMask = 0x50;

// The tool kinds the Edit menu and the clipboard commands ask about.
enum EEditorToolKind { kToolKindOther = 0, kToolKindUnits, kToolKindTerrainSelection };

// The brushes of command 1334.
inline constexpr int kBrushTerrain = 1320;
inline constexpr int kBrushTexture = 1321;
inline constexpr int kBrushUnits = 1322;

// Scenario > Trigger editor.
inline constexpr UINT kTriggerEditorCommand = 40085;
// The results of the trigger editor.
inline constexpr int kTriggerEditorClosed = 0;
inline constexpr int kTriggerEditorPlaceLocation = 1;
inline constexpr int kTriggerEditorPickUnit = 2;

// The totals of the "Scenario Info" sheet, per owner (the 16 player slots)
// and per resource kind (0, 1 and 3).
struct SScenarioTotals {
  std::int64_t supplyProvided[16] = {};
  std::int64_t supplyUsed[16] = {};
  std::int64_t resourceAmount[4] = {};
  std::int32_t resourceCount[4] = {};
};
// The unique ids of the type whose supply grows with a research, and of
// that research; the growth of each of its supply values.
inline constexpr DWORD kScenarioSupplyBonusType = 37;
inline constexpr DWORD kScenarioSupplyBonusResearch = 0x1036D974u;
inline constexpr std::int64_t kScenarioSupplyBonus = 5;
// One entity of the owner counted into the totals: each positive supply
// value of its type adds to the owner's supply (plus the bonus when the
// type is the bonus type and bonusResearched), each other value its
// negation to the used supply; a resource adds its amount (truncated) and
// one to its kind 0, 1 or 3: the unit's own amount pfOwnAmount, the type's
// when it is null. Owners outside the 16 slots count no supply.
void CountScenarioEntity(const SEntityType& type, int owner, bool bonusResearched, SScenarioTotals* totals,
                         const float* pfOwnAmount = nullptr);

// What the commands reach outside the shell. The program installs the
// targets as their parts exist; the defaults hand the view's options to the
// active view and keep its flags in the editor settings, the tool and
// palette defaults go to the palette, and the rest do nothing (a command
// whose target is missing does nothing).
class IEditorCommandTargets {
 public:
  virtual ~IEditorCommandTargets() = default;
  // The view.
  virtual int ViewOption(int option);
  virtual void SetViewOption(int option, int value);
  virtual DWORD ViewDisplayFlags();
  virtual bool ViewFlag(EEditorViewFlag flag);
  virtual void SetViewFlag(EEditorViewFlag flag, bool on);
  virtual bool GameCamera();
  virtual void SetCameraMode(bool game);
  // The window the view's keys and mouse arrive at (null: none).
  virtual HWND ViewWindow();
  virtual void DeleteCurrentMap() {}
  // The new map of the chosen values added to the document, its world and
  // the view, and shown; false when it could not be made. The default adds
  // it to the active document (EditorAddMap).
  virtual bool AddMap(const SEditorNewScenario& values);
  virtual void RefreshTerrainDisplay() {}
  virtual void RepaintMinimap() {}
  // The current tool.
  // The default knows the unit tool (button 1354).
  virtual EEditorToolKind CurrentToolKind();
  virtual DWORD CurrentToolFlags();
  virtual bool ToolHasSelection();
  // Select none (14), invert (15), select all (40126), copy (40081), cut
  // (40083) and paste (40082, told whether a key sent it). The default
  // hands the three selection commands to the current tool when it has a
  // selection (flag 0x20000), with the active view, and the clipboard
  // commands to the unit tool.
  virtual void ToolCommand(UINT command, bool fromKey);
  virtual void SelectEditTool(UINT button);
  // The camera-navigation tool of a status bar button (115 to 118): the
  // hold codes 1332 and 1333 or the wheel's 1335 and 1336. The default
  // hands them to the registry's tool of the button.
  virtual void CameraToolCommand(UINT button, UINT command);
  // The current brush: 1314 with its notification; its kind (0: none) and
  // the toggle of its type flag.
  // The defaults hand them to the brush hooks the tools install.
  virtual void BrushCommand(UINT command, int notification);
  virtual int CurrentBrush();
  virtual void ToggleBrushType(int brush);
  // The location tool's pick mode: its next pick goes to the trigger
  // editor. The default sets the program's location tool.
  virtual void SetLocationPickForTriggers(bool on);
  // The palette.
  virtual void ShowPaletteSheet(int sheet);
  virtual bool PaletteInputHasFocus();
  // A palette sheet's window (0 terrain, 1 texturing, 2 selection, 3 units,
  // 4 lights), null while it does not exist.
  virtual HWND PaletteSheet(int sheet);
  // The dialogs and the tools' one-shot actions by their command: the about
  // box, options, terrain statistics, the property sheets, imports and the
  // minimap export, the start-location actions, the sound editor and the
  // lights.
  // The default shows the shell's own: the about box (40008) and the
  // options (40023).
  virtual void RunCommand(UINT command);
  // The trigger editor: its result and whether the scenario's texts changed.
  // The default opens the trigger editor data's dialog.
  virtual int RunTriggerEditor(bool* textsChanged);
  // The new-map dialog (the new-scenario dialog titled "New map").
  virtual bool NewMapDialog(SEditorNewScenario* values);
  // The default reads the active view's document.
  virtual bool HasStartLocation(int player);
  // The scenario's totals; the "Scenario Info" sheet shows them. The
  // default counts every entity of the editor's world.
  virtual void ComputeScenarioTotals(SScenarioTotals* totals);
  // The default shows the "Scenario Info" sheet (editor/dialogs/ScenarioInfo.h).
  virtual void ShowScenarioInfo(const SScenarioTotals& totals);
};
// The brushes' side of the commands 1314 and 1334 (null members: nothing).
struct SEditorBrushHooks {
  void (*command)(UINT command, int notification) = nullptr;
  int (*current)() = nullptr;
  void (*toggle)(int brush) = nullptr;
};
void SetEditorBrushHooks(const SEditorBrushHooks& hooks);

// The targets the commands use (null: the defaults).
void SetEditorCommandTargets(IEditorCommandTargets* targets);
IEditorCommandTargets& EditorCommandTargets();

// The active document's view, or null.
CEditorView* EditorActiveView();

// The pick on the map the trigger editor waits for since it last ended
// (kTriggerEditorPlaceLocation or kTriggerEditorPickUnit; kTriggerEditorClosed
// when none): its menu command made the location tool (in pick mode) or
// the entity pick tool current.
int PendingTriggerEditorPick();
// The pick is in the triggers: when the trigger editor waits for this kind
// of pick, it runs again as from its menu command (posted to the main
// window, so that it opens once the input that picked is handled; at once
// without the window), its new end code acted on in turn (a further pick,
// or the document marked modified). Otherwise nothing.
void ResumeTriggerEditor(int pick);

// The main menu emptied and filled again with the present state.
void EditorRebuildMainMenu(HMENU menu);
// The bars' context menu's checks.
void EditorCheckContextMenu(HMENU popup);
// The menu text of a command followed by a tab and its key's text.
void EditorMenuLabel(const char* text, UINT command, char* out, std::size_t size);

// Full-screen mode on or off (the window layout's flag).
void EditorSetFullScreen(bool on);
// The tutorial document of the install folder opened by the desktop.
void EditorOpenHelp();

inline constexpr char kEditorHelpDocument[] = "Support\\Morventa_Tutorial.doc";
inline constexpr UINT kEditorFirstRecentCommand = 40056;
inline constexpr UINT kEditorFirstPlayerCommand = 40041;
inline constexpr UINT kEditorFirstMapCommand = 40130;
