/*
 * Turns the main window's command numbers into editor actions and fills the menus that send those
 * numbers. CEditorMainWnd::OnCommand first takes the number ranges for recent files, players and
 * maps, then the commands that need no view, and hands the rest to ViewCommand when a view is
 * active. The actions go through EditorCommandTargets(), either an installed object or the default
 * one, which works on the active view, the current tool and the editor settings. The menu fillers
 * read that same state for their check marks and grey items, so a number has to mean the same in
 * the filler and in the dispatcher. A new view command needs its number in both ViewCommand and
 * IsViewCommand.
 */
#include "editor/shell/EditorCommands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/controlkit/OwnerDrawnMenus.h"
#include "editor/dialogs/EditorDialogCommands.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/tools/EntityPick.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/SelectionCopy.h"
#include "editor/tools/UnitTool.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/ToolPalette.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

// ---------------------------------------------------------------------------
// The targets

// The view's options live in the active view and its flags in the editor
// settings the view reads; without a view the options read 0 and setting
// them does nothing.
namespace {

// The setting behind a view flag (null when the settings lack it).
SSettingValue* ViewFlagSetting(EEditorViewFlag flag) {
  switch (flag) {
    case kViewFlagStartLocations:
      return EditorSetting(20, 80, 130);
    case kViewFlagMapLocations:
      return EditorSetting(20, 80, 90);
    case kViewFlagLights:
      return EditorSetting(20, 100, 60);
    case kViewFlagFollowHeight:
      return EditorSetting(40, 10, 6);
    case kViewFlagSameCamera:
      return EditorSetting(40, 10, 7);
    default:
      return nullptr;
  }
}

// Whatever is neither the grid nor the texture layers gives the pathing bit, so callers pass one
// of the three display options and nothing else.
DWORD ViewDisplayBit(int option) {
  return option == kViewOptionGrid ? kViewShowGrid : option == kViewOptionTextureLayers ? kViewShowTextureLayers
                                                                                        : kViewShowPathing;
}

}  // namespace

// The three display options come back as 0 or 1, the others as the stored number. An unknown
// option reads 0, the same as a missing view, so 0 doesn't prove that a view exists.
int IEditorCommandTargets::ViewOption(int option) {
  CEditorView* view = EditorActiveView();
  if (view == nullptr) return 0;
  const SViewSettings& settings = view->Settings();
  switch (option) {
    case kViewOptionGrid:
    case kViewOptionTextureLayers:
    case kViewOptionPathing:
      return (settings.displayFlags & ViewDisplayBit(option)) != 0 ? 1 : 0;
    case kViewOptionPassability:
      return static_cast<int>(settings.buildabilityMode);
    case kViewOptionEditMode:
      return static_cast<int>(settings.modeWord);
    case kViewOptionPlayer:
      return settings.player;
    default:
      return 0;
  }
}

void IEditorCommandTargets::SetViewOption(int option, int value) {
  CEditorView* view = EditorActiveView();
  if (view == nullptr) return;
  switch (option) {
    case kViewOptionGrid:
    case kViewOptionTextureLayers:
    case kViewOptionPathing:
      // The view toggles these: only a change is handed on.
      if ((ViewOption(option) != 0) != (value != 0)) view->SetOption(option, 0, 0);
      return;
    case kViewOptionPassability:
    case kViewOptionPlayer:
      view->SetOption(option, 0, static_cast<DWORD>(value));
      return;
    case kViewOptionEditMode:
      // The mask spans both mode fields, so value has to carry the bits of both. That is why the
      // mode commands in ViewCommand read the whole word first and replace just the kEditModeMask
      // part.
      view->SetOption(option, kEditModeMask | kEditSecondModeMask, static_cast<DWORD>(value));
      return;
    default:
      return;
  }
}

DWORD IEditorCommandTargets::ViewDisplayFlags() {
  CEditorView* view = EditorActiveView();
  if (view == nullptr) return 0;
  // The bits keep their places in the word, so FillView tests them against the kViewDisplay masks
  // and doesn't compare with 1.
  return view->Settings().displayFlags & (kViewDisplayGrid | kViewDisplayTextureLayers | kViewDisplayPathing);
}

// A flag without a setting reads as off, and setting it is silently dropped. ToggleViewFlag on
// such a flag therefore changes nothing but still redraws.
bool IEditorCommandTargets::ViewFlag(EEditorViewFlag flag) {
  const SSettingValue* value = ViewFlagSetting(flag);
  return value != nullptr && value->number != 0;
}

void IEditorCommandTargets::SetViewFlag(EEditorViewFlag flag, bool on) {
  if (SSettingValue* value = ViewFlagSetting(flag)) value->number = on ? 1 : 0;
}

bool IEditorCommandTargets::GameCamera() { return !EditorFreeCameraMode(); }

// The stored mode is the free camera, the opposite of the parameter, hence the negations. It is
// stored even without a view; an active view is switched as well and rendered.
void IEditorCommandTargets::SetCameraMode(bool game) {
  SetEditorFreeCameraMode(!game);
  if (CEditorView* view = EditorActiveView()) {
    view->SetCameraMode(!game, true);
    view->Render(true);
  }
}

// The tool is recognised by the address of its object. No current tool counts as kToolKindOther,
// which keeps copy, cut and paste grey in FillEdit.
EEditorToolKind IEditorCommandTargets::CurrentToolKind() {
  if (g_pCurrentEditTool != nullptr && g_pCurrentEditTool == &GeneralSelectionTool()) return kToolKindTerrainSelection;
  return g_pCurrentEditTool != nullptr && g_pCurrentEditTool == &UnitTool() ? kToolKindUnits : kToolKindOther;
}

// A terrain selection is looked up in the bytes of the view's map, so without a view there is
// none. The unit tool keeps its own selection and is asked directly, and other tools report none
// here.
bool IEditorCommandTargets::ToolHasSelection() {
  if (CurrentToolKind() == kToolKindTerrainSelection) {
    CEditorView* view = EditorActiveView();
    return view != nullptr && HasGeneralSelection(view, GeneralSelectionBytes(view->GetMap()));
  }
  return CurrentToolKind() == kToolKindUnits && UnitTool().HasSelection();
}

// Copy (40081), cut (40083) and paste (40082) are answered first, by the unit tool or the terrain
// selection tool. Select all (40126), none (14) and invert (15) go to whichever tool has
// kEditToolHasSelection set. With another tool the clipboard numbers match none of the last
// branches and nothing happens.
void IEditorCommandTargets::ToolCommand(UINT command, bool fromKey) {
  CEditTool* tool = g_pCurrentEditTool;
  CEditorView* view = EditorActiveView();
  if (tool != nullptr && tool == &UnitTool() && view != nullptr &&
      (command == 40081 || command == 40083 || command == 40082)) {
    // Copy and cut share one call whose last argument is true for cut. Paste gets the negated
    // fromKey, so a paste from the menu and one from a key reach the unit tool with different
    // values.
    if (command == 40082)
      UnitTool().PasteFromClipboard(view, !fromKey);
    else
      UnitTool().CopyToClipboard(view, command == 40083);
    return;
  }
  if (tool != nullptr && tool == &GeneralSelectionTool() && view != nullptr &&
      (command == 40081 || command == 40083 || command == 40082)) {
    if (command == 40082)
      PasteSelectionFromClipboard(view);
    else
      CopySelectionToClipboard(view, command == 40083);
    return;
  }
  if (tool == nullptr || view == nullptr || (tool->flags & kEditToolHasSelection) == 0) return;
  if (command == 40126)
    tool->SelectAll(view);
  else if (command == 14)
    tool->ClearSelection(view);
  else if (command == 15)
    tool->InvertSelection(view);
}

void IEditorCommandTargets::CameraToolCommand(UINT button, UINT command) {
  // The button number is also the tool's id. For button 115 (0x73) and code 1332 (0x534) the word
  // built below is 0x05340073, which splits back into low word 115 and high word 1332. A wheel
  // command such as 1335 is passed unchanged, and the button then serves just to find the tool.
  CEditTool* tool = FindTool(static_cast<int>(button));
  if (tool == nullptr) return;
  // A hold code comes as the command's high word, a wheel command alone.
  const WPARAM wParam = command == 1332 || command == 1333
                            ? static_cast<WPARAM>(button) | (static_cast<WPARAM>(command) << 16)
                            : static_cast<WPARAM>(command);
  // OnCommand wants a place for its result; the value is not used here. The view handed over is
  // null when no scenario is open.
  LRESULT result = 0;
  tool->OnCommand(WM_COMMAND, wParam, 0, EditorActiveView(), &result);
}

HWND IEditorCommandTargets::ViewWindow() {
  CEditorView* view = EditorActiveView();
  return view != nullptr ? view->GetWindow() : nullptr;
}

namespace {

IEditorCommandTargets g_DefaultTargets;
// Null selects g_DefaultTargets, so SetEditorCommandTargets(nullptr) brings the default behaviour
// back. The pointer isn't owned: an installed object must outlive its use or be taken out first.
IEditorCommandTargets* g_pTargets = nullptr;

DWORD CommandSetting(std::uint32_t block, std::uint32_t tag) {
  const SSettingValue* value = EditorSetting(block, tag);
  return value != nullptr ? value->number : 0;
}

// An index of 0 or less counts as not found and reads 0, like a missing console. The float is cut
// to an int, so a variable at 0.5 reads as 0 and a toggle would turn it to 1.
int CommandConsoleInt(const char* name) {
  if (g_pConsole == nullptr) return 0;
  const int index = g_pConsole->FindVariable(name);
  return index > 0 ? static_cast<int>(g_pConsole->GetVariableFloat(index)) : 0;
}

void SetCommandConsoleInt(const char* name, int value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariable(index, "%d", value);
}

// Zero without a document, so the map commands and the menu can compare the count without testing
// the document.
int DocumentMapCount() { return g_pActiveDocument != nullptr ? g_pActiveDocument->GetMapCount() : 0; }

void RedrawActiveView() {
  if (g_pActiveDocument != nullptr) g_pActiveDocument->RedrawViews(false);
}

void ShowViewMap(CEditorView* view, int index) {
  // The user's switch keeps the current map's camera and shares it with a
  // map of the same size when the setting asks so.
  view->SelectMap(index, true, false, true);
  view->Render(false);
}

// ---------------------------------------------------------------------------
// Draw modes and passability

EntityDrawMode* DrawModeOf(int kind) {
  // The order gives the kinds their numbers: 0 ground units, 1 air units, 2 buildings, 3 objects.
  // The commands from 40088 and from 40219, the names in CycleDrawMode and the submenus in
  // FillView count the same way. SetDrawMode writes through the result, so its kind has to be 0 to
  // 3.
  EntityDrawMode* modes[] = {&g_DrawModeGroundUnits, &g_DrawModeAirUnits, &g_DrawModeBuildings, &g_DrawModeObjects};
  return kind >= 0 && kind < 4 ? modes[kind] : nullptr;
}

void SetDrawMode(int kind, EntityDrawMode mode) {
  *DrawModeOf(kind) = mode;
  // Buildings also drive a console variable. It is written on every change of their mode, so
  // leaving kDrawNone sets it back to 0.
  if (kind == 2) SetCommandConsoleInt("NoBaseDraw", mode == kDrawNone ? 1 : 0);
}

void CycleDrawMode(CEditorView* view, int kind) {
  const char* kinds[] = {"ground units", "air units", "buildings", "objects"};
  const EntityDrawMode now = *DrawModeOf(kind);
  // The cycle runs normal, square, none and back to normal.
  const EntityDrawMode next = now == kDrawNormal ? kDrawSquare : now == kDrawSquare ? kDrawNone : kDrawNormal;
  SetDrawMode(kind, next);
  const char* what = next == kDrawSquare ? "Square drawing is set for" : next == kDrawNone ? "Not drawing"
                                                                                           : "Normal drawing is set for";
  SetStatusTextF(2500, "%s %s", what, kinds[kind]);
  view->Render(false);
}

void SetPassability(int mode) {
  const char* texts[] = {"Turned off drawing.", "Drawing non buildable.", "Drawing non passable.",
                         "Drawing non passable and non buildable."};
  // The mode indexes texts, so a number outside 0 to 3 becomes 0 before it is used. The text order
  // fixes the meaning: 1 is non buildable, 2 non passable, 3 both.
  if (mode < 0 || mode > 3) mode = 0;
  EditorCommandTargets().SetViewOption(kViewOptionPassability, mode);
  SetStatusTextF(2500, "%s", texts[mode]);
  RedrawActiveView();
}

// Suited to on/off options: any value other than 0 becomes 0, which would lose the number held by
// an option such as the player.
void ToggleViewOption(int option) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  targets.SetViewOption(option, targets.ViewOption(option) != 0 ? 0 : 1);
  RedrawActiveView();
}

void ToggleViewFlag(EEditorViewFlag flag, bool render) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  targets.SetViewFlag(flag, !targets.ViewFlag(flag));
  // With render set the view is drawn at once; otherwise, or when there is no view, the redraw
  // goes through the document, which RedrawActiveView tests for null.
  if (render && EditorActiveView() != nullptr) EditorActiveView()->Render(false);
  else RedrawActiveView();
}

void ToggleBar(UINT command) {
  // Anything but 127, 10 and 129 means the palette; OnCommand calls this with those three and 130.
  const EEditorBar bar = command == 127  ? kBarToolbar
                         : command == 10  ? kBarStatusBar
                         : command == 129 ? kBarMinimap
                                          : kBarPalette;
  SetEditorBarShown(bar, !EditorBarShown(bar));
  EditorShowBars();
  // The repaint comes after EditorShowBars, when the minimap has been shown, and is left out when
  // the toggle has just hidden it or no view exists.
  if (bar == kBarMinimap && EditorBarShown(bar) && EditorActiveView() != nullptr) EditorCommandTargets().RepaintMinimap();
}

// The current brush's type toggled and its two type buttons repainted.
void SwitchBrushType(CEditorView* view) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  const int brush = targets.CurrentBrush();
  // One row per brush with two types: its palette sheet, the group control on that sheet and the
  // two buttons inside the group. A brush that isn't listed toggles nothing, yet the cursor cell
  // is still refreshed below.
  const struct {
    int brush, sheet, group, first, second;
  } brushes[] = {{kBrushTerrain, 0, 22, 157, 158}, {kBrushTexture, 1, 1265, 1267, 1268}, {kBrushUnits, 3, 17, 1274, 1275}};
  for (const auto& b : brushes) {
    if (b.brush != brush) continue;
    targets.ToggleBrushType(brush);
    HWND sheet = targets.PaletteSheet(b.sheet);
    HWND group = sheet != nullptr ? GetDlgItem(sheet, b.group) : nullptr;
    // The buttons are children of the group, not of the sheet, so they are looked up in two steps.
    // A sheet or button that doesn't exist is skipped; the type has been toggled by then.
    if (group != nullptr)
      for (int id : {b.first, b.second})
        if (HWND button = GetDlgItem(group, id)) InvalidateRect(button, nullptr, TRUE);
  }
  view->RefreshCursorCell();
}

// The pick on the map the trigger editor's last run ended for (0: none).
int g_PendingTriggerPick = kTriggerEditorClosed;

// Runs the dialog once and acts on how it ended. The pending pick is cleared first, so a pick left
// from an earlier run can't resume this one. A run that ends for a pick records it, selects the
// tool that makes the pick and returns; ResumeTriggerEditor later reopens the dialog for that same
// pick.
void RunTriggerEditor() {
  IEditorCommandTargets& targets = EditorCommandTargets();
  g_PendingTriggerPick = kTriggerEditorClosed;
  bool changed = false;
  const int result = targets.RunTriggerEditor(&changed);
  if (result == kTriggerEditorClosed) {
    if (changed && g_pActiveDocument != nullptr) g_pActiveDocument->MarkModified();
  } else if (result == kTriggerEditorPlaceLocation) {
    g_PendingTriggerPick = result;
    // The pick mode is set before the tool is selected, so the location tool is already in it when
    // it becomes current.
    targets.SetLocationPickForTriggers(true);
    targets.SelectEditTool(kMapLocationButton);
    RedrawActiveView();
  } else if (result == kTriggerEditorPickUnit) {
    g_PendingTriggerPick = result;
    // The pick tool gives the tool of before back when the pick ends.
    const int current = GetCurrentToolId();
    // When the pick tool is already current its id isn't stored as the previous tool, since it
    // would then return to itself when the pick ends.
    if (current != kEntityPickButton) EntityPickTool().SetPreviousTool(current);
    targets.SelectEditTool(kEntityPickButton);
  }
}

void AddMapCommand() {
  // A scenario takes at most two maps here, and FillScenario greys the item by the same count. The
  // dialog comes before the undo question, so cancelling it leaves the undo list alone. The
  // document is used without a test because ViewCommand runs with an active view, and that view
  // comes from the document.
  if (DocumentMapCount() > 1) return;
  IEditorCommandTargets& targets = EditorCommandTargets();
  SEditorNewScenario values;
  if (!targets.NewMapDialog(&values)) return;
  if (!g_pActiveDocument->ConfirmClearUndo("Adding new map")) return;
  targets.AddMap(values);
}

void DeleteMapCommand() {
  // At least two maps are needed, so the last one can't be deleted. Refusing to clear the undo
  // list stops the command before anything changes.
  if (DocumentMapCount() < 2) return;
  if (!g_pActiveDocument->ConfirmClearUndo("Deleting map")) return;
  EditorCommandTargets().DeleteCurrentMap();
}

// The commands that act on the scenario through its view; false for a
// number that is none of them.
bool ViewCommand(CEditorView* view, UINT command, WORD notification) {
  // The caller guarantees a view. Most actions still go through the targets, while the map switch,
  // the draw modes and the brush switch use the view directly. Numbers returning true here must
  // also be listed in IsViewCommand.
  IEditorCommandTargets& targets = EditorCommandTargets();
  switch (command) {
    case 11: {
      // The new state is worked out once and used for both the view and the toolbar button, so the
      // two agree.
      const bool on = targets.ViewOption(kViewOptionGrid) == 0;
      targets.SetViewOption(kViewOptionGrid, on ? 1 : 0);
      CheckToolbarButton(kIdToolbarGrid, on);
      RedrawActiveView();
      return true;
    }
    case 13:
    case 102:
    case 108: {
      CheckToolbarButton(static_cast<int>(command), true);
      // Commands 13, 102 and 108 select square, vertex and edge mode. The toolbar button has the
      // same id as its command. Masking out kEditModeMask before the new mode is put in keeps the
      // other bits of the mode word, including the second mode.
      const int mode = command == 13 ? kEditModeSquare : command == 102 ? kEditModeVertex : kEditModeEdge;
      targets.SetViewOption(kViewOptionEditMode, (targets.ViewOption(kViewOptionEditMode) & ~kEditModeMask) | mode);
      return true;
    }
    case 14:
    case 15:
    case 40126:
      targets.ToolCommand(command, false);
      return true;
    case 115:
    case 116:
    case 117:
    case 118:
      // The notification code picks the hold code: a click on button 116 with code 0 sends 1333,
      // any other code sends 1332. CameraToolCommand then packs the button and the hold code into
      // one word.
      targets.CameraToolCommand(command, notification != 0 ? 1332 : 1333);
      return true;
    case 1335:
    case 1336:
      // The two wheel commands name no button, so the tool to receive them is fixed as 117.
      targets.CameraToolCommand(117, command);
      return true;
    case 160:
      ForwardPaletteCommand(2, 1355, 160);
      return true;
    case 161:
    case 171:
      ForwardPaletteCommand(0, 22, static_cast<int>(command));
      return true;
    case 162:
    case 175:
      ForwardPaletteCommand(0, 20, static_cast<int>(command));
      return true;
    case 165:
    case 263:
    case 264:
      ForwardPaletteCommand(0, 1013, static_cast<int>(command));
      return true;
    case 172:
    case 174:
      ForwardPaletteCommand(0, 19, static_cast<int>(command));
      return true;
    case 176:
    case 262:
      ForwardPaletteCommand(0, 1012, static_cast<int>(command));
      return true;
    case 211:
    case 213:
    case 214:
    case 215:
    case 219:
    case 221:
      ForwardPaletteCommand(0, 1011, static_cast<int>(command));
      return true;
    case 1278:
      ForwardPaletteCommand(1, 1203, 1278);
      return true;
    case 1371:
      ForwardPaletteCommand(1, 1209, 1371);
      return true;
    case 1280:
      ForwardPaletteCommand(3, 1276, 1280);
      return true;
    case 1354:
    case 1832:
      ForwardPaletteCommand(2, 23, static_cast<int>(command));
      return true;
    case 1358:
      ForwardPaletteCommand(2, 1348, 1358);
      return true;
    case 1314:
      targets.BrushCommand(command, notification);
      return true;
    case 1334:
      SwitchBrushType(view);
      return true;
    case 1323:
    case 1324:
    case 1325:
    case 1326:
    case 1327:
    case 1328:
      // Six consecutive numbers give sheets 0 to 5; 1325, for example, shows sheet 2.
      targets.ShowPaletteSheet(static_cast<int>(command - 1323));
      return true;
    case 1434:
    case 1439:
    case 40020:
    case 40055:
    case 40078:
    case 40104:
    case 40105:
    case 40109:
    case 40111:
    case 40123:
    case 40190:
      // These numbers go on unchanged, so their meaning lies in the targets' RunCommand.
      targets.RunCommand(command);
      return true;
    case 40022:
      ToggleViewFlag(kViewFlagMapLocations, false);
      return true;
    case 40079:
      ToggleViewFlag(kViewFlagStartLocations, false);
      return true;
    case 40098:
      ToggleViewFlag(kViewFlagLights, false);
      return true;
    case 40183:
      ToggleViewFlag(kViewFlagFollowHeight, true);
      // The one flag rendered at once through the view; the other flags ask the document for a
      // redraw.
      return true;
    case 40184:
      ToggleViewFlag(kViewFlagSameCamera, false);
      return true;
    case 40070:
    case 40087: {
      const int count = DocumentMapCount();
      if (count < 2) return true;
      // Stepping back adds count - 1 instead of subtracting 1, which keeps the sum from going
      // negative. With three maps and map 0 shown, back gives (0 + 2) % 3 = 2 and forward gives 1.
      // Fewer than two maps leave nothing to switch to.
      const int step = command == 40070 ? count - 1 : 1;
      ShowViewMap(view, (view->ShownMapIndex() + step) % count);
      return true;
    }
    case 40076:
      ToggleViewOption(kViewOptionTextureLayers);
      return true;
    case 40116:
      ToggleViewOption(kViewOptionPathing);
      return true;
    case 40080:
      targets.SelectEditTool(1345);
      RedrawActiveView();
      return true;
    case 40081:
    case 40082:
    case 40083: {
      // Windows puts 1 in the high word for an accelerator and 0 for a menu choice, so
      // notification tells ToolCommand whether a key was used. The tool kind is tested first, so
      // other tools don't get clipboard commands.
      const EEditorToolKind kind = targets.CurrentToolKind();
      if (kind == kToolKindUnits || kind == kToolKindTerrainSelection) targets.ToolCommand(command, notification != 0);
      return true;
    }
    case kTriggerEditorCommand:
      RunTriggerEditor();
      return true;
    case 40088:
    case 40089:
    case 40090:
    case 40091:
      // 40088 to 40091 are kinds 0 to 3, in the order of DrawModeOf.
      CycleDrawMode(view, static_cast<int>(command - 40088));
      return true;
    case 40097: {
      // The status text names the mode just entered, not the one left.
      const bool game = !targets.GameCamera();
      targets.SetCameraMode(game);
      SetStatusTextF(2000, "%s", game ? "Game camera" : "Free camera");
      return true;
    }
    case 40103:
      SetCommandConsoleInt("gfx_DrawHiddenEntities", CommandConsoleInt("gfx_DrawHiddenEntities") == 0 ? 1 : 0);
      RedrawActiveView();
      return true;
    case 40185:
      // The variable switches the fog off, so its value is the reverse of the "Draw fog" check
      // mark in FillView.
      SetCommandConsoleInt("gfx_DisableDistanceFog", CommandConsoleInt("gfx_DisableDistanceFog") == 0 ? 1 : 0);
      RedrawActiveView();
      return true;
    case 40106: {
      // Steps through 0, 1, 2, 3 and back to 0.
      const int next = targets.ViewOption(kViewOptionPassability) + 1;
      SetPassability(next > 3 ? 0 : next);
      return true;
    }
    case 40186:
      // The four direct choices don't follow the mode order: 40186 is mode 0, but 40187 is 3,
      // 40188 is 2 and 40189 is 1. FillView checks its items by the same pairing.
      SetPassability(0);
      return true;
    case 40187:
      SetPassability(3);
      return true;
    case 40188:
      SetPassability(2);
      return true;
    case 40189:
      SetPassability(1);
      return true;
    case 40110: {
      SScenarioTotals totals;
      // The totals are filled by one target call and shown by another, so an installed target can
      // replace either step.
      targets.ComputeScenarioTotals(&totals);
      targets.ShowScenarioInfo(totals);
      return true;
    }
    case 40112:
      AddMapCommand();
      return true;
    case 40113:
      DeleteMapCommand();
      return true;
    default:
      // Twelve numbers hold four kinds with three modes each. 40226 gives index 7, so kind 7 / 3 =
      // 2 (buildings) and mode 7 % 3 = 1 (square). FillView builds the numbers the opposite way,
      // as 40219 + kind * 3 + mode.
      if (command >= 40219 && command <= 40230) {
        const int index = static_cast<int>(command - 40219);
        SetDrawMode(index / 3, static_cast<EntityDrawMode>(index % 3));
        view->Render(false);
        return true;
      }
      return false;
  }
}

// Every number ViewCommand knows (so that without a view they do nothing
// and are still handled).
bool IsViewCommand(UINT command) {
  // This list has to match the cases of ViewCommand. A number missing here is reported as not
  // handled by OnCommand and doesn't reach ViewCommand, even when a case for it exists there.
  switch (command) {
    case 11: case 13: case 102: case 108: case 14: case 15: case 40126: case 115: case 116: case 117: case 118:
    case 1335: case 1336: case 160: case 161: case 171: case 162: case 175: case 165: case 263: case 264: case 172:
    case 174: case 176: case 262: case 211: case 213: case 214: case 215: case 219: case 221: case 1278: case 1371:
    case 1280: case 1354: case 1832: case 1358: case 1314: case 1334: case 1323: case 1324: case 1325: case 1326:
    case 1327: case 1328: case 1434: case 1439: case 40020: case 40055: case 40078: case 40104: case 40105:
    case 40109: case 40111: case 40123: case 40190: case 40022: case 40079: case 40098: case 40183: case 40184:
    case 40070: case 40087: case 40076: case 40116: case 40080: case 40081: case 40082: case 40083: case 40085:
    case 40088: case 40089: case 40090: case 40091: case 40097: case 40103: case 40185: case 40106: case 40186:
    case 40187: case 40188: case 40189: case 40110: case 40112: case 40113:
      return true;
    default:
      return command >= 40219 && command <= 40230;
  }
}

}  // namespace

void SetEditorCommandTargets(IEditorCommandTargets* targets) { g_pTargets = targets; }

int PendingTriggerEditorPick() { return g_PendingTriggerPick; }

void ResumeTriggerEditor(int pick) {
  // A pick that the trigger editor didn't ask for, or of the other kind, is ignored, so the pick
  // tools can report each finished pick without knowing who started it.
  if (pick == kTriggerEditorClosed || pick != g_PendingTriggerPick) return;
  // The pick came from the view's or a panel's input: the dialog runs
  // again from the main window's queue, once that input is handled (no
  // modal loop inside a mouse message). Without the window, at once.
  if (HWND main = EditorMainWindow()) {
    // A failed post falls through to the direct call below, so the dialog still comes back.
    if (PostMessageA(main, WM_COMMAND, kTriggerEditorCommand, 0)) return;
  }
  RunTriggerEditor();
}

void IEditorCommandTargets::SetLocationPickForTriggers(bool on) { MapLocationTool().pickMode = on; }

int IEditorCommandTargets::RunTriggerEditor(bool* textsChanged) {
  *textsChanged = false;
  TriggerEditorData* data = g_pTriggerEditorData;
  // Without trigger editor data the run counts as closed with no change, since textsChanged has
  // already been set to false.
  if (data == nullptr) return kTriggerEditorClosed;
  const int result = data->OpenTriggerEditor();
  *textsChanged = data->GetDialog() != nullptr && data->GetDialog()->modified;
  // Any result other than the two picks is folded into closed, so RunTriggerEditor has just three
  // cases to handle.
  return result == kTriggerEditorPlaceLocation || result == kTriggerEditorPickUnit ? result : kTriggerEditorClosed;
}

namespace {
// All hooks start out null. Each is tested on its own before its call, so a partly filled set
// works: a missing current hook reads as brush 0, and a missing command or toggle hook does
// nothing.
SEditorBrushHooks g_BrushHooks;
}  // namespace

void SetEditorBrushHooks(const SEditorBrushHooks& hooks) { g_BrushHooks = hooks; }

void IEditorCommandTargets::BrushCommand(UINT command, int notification) {
  if (g_BrushHooks.command != nullptr) g_BrushHooks.command(command, notification);
}

int IEditorCommandTargets::CurrentBrush() { return g_BrushHooks.current != nullptr ? g_BrushHooks.current() : 0; }

void IEditorCommandTargets::ToggleBrushType(int brush) {
  if (g_BrushHooks.toggle != nullptr) g_BrushHooks.toggle(brush);
}
IEditorCommandTargets& EditorCommandTargets() { return g_pTargets != nullptr ? *g_pTargets : g_DefaultTargets; }

CEditorView* EditorActiveView() { return g_pActiveDocument != nullptr ? g_pActiveDocument->GetView() : nullptr; }

// ---------------------------------------------------------------------------
// The dispatcher

void CEditorMainWnd::OnCommand(WPARAM wParam, bool* notHandled) {
  // The number ranges are tested first, then the commands that need no view, and last the view
  // commands. notHandled becomes true just for a number that none of these know. A view command
  // without a view does nothing but still counts as handled.
  const UINT command = LOWORD(wParam);
  const WORD notification = HIWORD(static_cast<DWORD>(wParam));
  CEditorView* view = EditorActiveView();
  *notHandled = false;
  if (command >= kEditorFirstRecentCommand && command < kEditorFirstRecentCommand + kRecentFileCount) {
    const int index = static_cast<int>(command - kEditorFirstRecentCommand);
    // A result other than 0 drops the entry from the recent list, so a file that didn't open isn't
    // offered again.
    if (EditorOpenScenario(g_RecentFiles[index]) != 0) RemoveRecentFile(index);
    return;
  }
  if (command >= kEditorFirstPlayerCommand && command <= kEditorFirstPlayerCommand + 13) {
    const int slot = static_cast<int>(command - kEditorFirstPlayerCommand);
    // CB_SETCURSEL doesn't send the parent a selection notice, so the combo and the view's player
    // option are set separately. The combo follows even when no view is active. The range covers
    // slots 0 to 13, the 14 lines of FillPlayer.
    if (EditorToolbar().m_hWnd != nullptr)
      if (HWND combo = GetDlgItem(EditorToolbar().m_hWnd, kIdPlayerSelector)) SendMessageA(combo, CB_SETCURSEL, slot, 0);
    if (view != nullptr) EditorCommandTargets().SetViewOption(kViewOptionPlayer, slot);
    return;
  }
  if (command >= kEditorFirstMapCommand && command <= kEditorFirstMapCommand + 49) {
    const int index = static_cast<int>(command - kEditorFirstMapCommand);
    // Fifty numbers are reserved for maps, and those past the current map count are ignored, as
    // from a menu built before a map was deleted.
    if (view != nullptr && index < DocumentMapCount()) ShowViewMap(view, index);
    return;
  }
  // These commands work without a view, or test for the view or document they need themselves.
  switch (command) {
    case 10:
    case 127:
    case 129:
    case 130:
      ToggleBar(command);
      return;
    case 1433:
      EditorCommandTargets().SelectEditTool(1433);
      return;
    case 131:
      // The camera path player has no button: its command selects it.
      if (view != nullptr) EditorCommandTargets().SelectEditTool(131);
      return;
    case 40000:
      EditorNewScenarioDialog();
      return;
    case 40001:
      EditorQuit();
      return;
    case 40002:
      EditorOpenScenario(nullptr);
      return;
    case 40003:
      EditorSaveActive(false);
      return;
    case 40004:
      EditorSaveActive(true);
      return;
    case 40008:
    case 40023:
      EditorCommandTargets().RunCommand(command);
      return;
    case 40009:
      if (g_pActiveDocument != nullptr) g_pActiveDocument->Undo();
      return;
    case 40010:
      if (g_pActiveDocument != nullptr) g_pActiveDocument->Redo();
      return;
    case 40019:
      if (g_pActiveDocument != nullptr) g_pActiveDocument->QuerySaveChanges(true, false, false);
      return;
    case 40021:
      if (g_pActiveDocument != nullptr) {
        // The terrain display is refreshed before the views are redrawn, so that the redraw shows
        // the refreshed state.
        EditorCommandTargets().RefreshTerrainDisplay();
        g_pActiveDocument->RedrawViews(true);
      }
      return;
    case 40102:
      if (g_pActiveDocument != nullptr) EditorCommandTargets().RunCommand(command);
      return;
    case kCampaignEditorCommand:
      EditorCommandTargets().RunCommand(command);
      return;
    case 40107:
      EditorSaveSettings();
      return;
    case 40114:
      EditorSetFullScreen(!EditorFullScreen());
      return;
    case 40120:
      EditorOpenHelp();
      return;
    default:
      break;
  }
  if (!IsViewCommand(command)) {
    *notHandled = true;
    return;
  }
  if (view != nullptr) ViewCommand(view, command, notification);
}

// ---------------------------------------------------------------------------
// Full screen and help

namespace {
// The window's rectangle taken on entering full screen. It stays all zero until then, and the way
// back tests for that.
RECT g_rcBeforeFullScreen{};
}  // namespace

void EditorSetFullScreen(bool on) {
  SSettingValue* flag = EditorSetting(10, 40);
  // Returning when the state is already right also protects the saved values: a second switch on
  // would otherwise store the full-screen rectangle as the one to go back to.
  if (flag == nullptr || (flag->number != 0) == on) return;
  HWND main = EditorMainWindow();
  HWND client = EditorRenderWnd().m_hWnd;
  if (on) {
    // The placement is taken while the window still has its normal frame, before the style changes
    // below. A hidden window keeps the placement already held in g_EditorPlacement.
    if (main != nullptr && IsWindowVisible(main)) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof(placement);
      if (GetWindowPlacement(main, &placement)) g_EditorPlacement = placement;
    }
    flag->number = 1;
    if (main != nullptr) {
      GetWindowRect(main, &g_rcBeforeFullScreen);
      SetWindowLongA(main, GWL_STYLE,
                     static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE)) & ~(WS_CAPTION | WS_THICKFRAME)));
      if (client != nullptr)
        SetWindowLongA(client, GWL_EXSTYLE,
                       static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(client, GWL_EXSTYLE)) & ~WS_EX_CLIENTEDGE));
      // SetMenu with null detaches the menu without destroying it, so it can be attached again on
      // the way back.
      SetMenu(main, nullptr);
      // A changed frame style takes effect on screen with SWP_FRAMECHANGED. The size is that of
      // the primary screen, placed at its origin.
      SetWindowPos(main, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   SWP_NOZORDER | SWP_FRAMECHANGED);
    }
  } else {
    // (The frame's changes below move the window, which would keep the
    // full-screen place as the normal one.)
    WINDOWPLACEMENT placement = g_EditorPlacement;
    flag->number = 0;
    if (main != nullptr) {
      SetWindowLongA(main, GWL_STYLE,
                     static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE)) | WS_CAPTION | WS_THICKFRAME));
      if (client != nullptr)
        SetWindowLongA(client, GWL_EXSTYLE,
                       static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(client, GWL_EXSTYLE)) | WS_EX_CLIENTEDGE));
      SetMenu(main, EditorMainMenu());
      // The repair works on the local copy, after the caption, border and menu are back, so
      // g_EditorPlacement isn't changed by this line.
      EditorRepairPlacement(&placement);
      // The window goes back to where it was, then takes its placement.
      const RECT& before = g_rcBeforeFullScreen;
      // The rectangle is empty when full screen wasn't entered through the branch above in this
      // run, for example because the setting was already on at start. Position and size are then
      // left alone and just the frame is recalculated.
      if (before.right > before.left)
        SetWindowPos(main, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER | SWP_FRAMECHANGED);
      else
        SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
      // Comes last because the calls above move and resize the window; the placement then decides
      // its final state.
      SetWindowPlacement(main, &placement);
    }
  }
  // Both directions change the client area, so the bars are laid out again either way.
  EditorShowBars();
}

void EditorOpenHelp() {
  const std::string path = std::string(g_EditorFolders.install) + kEditorHelpDocument;
  const HINSTANCE result = ShellExecuteA(EditorMainWindow(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  const INT_PTR code = reinterpret_cast<INT_PTR>(result);
  // ShellExecute reports success with a value above 32. Lower codes are made into an error number
  // for the box: 5 gives 0x80070005. A code of 0 would carry no error, so SE_ERR_FNF (2) stands in
  // for it.
  if (code <= 32) ShowErrorBox(0x80070000u | static_cast<DWORD>(code == 0 ? SE_ERR_FNF : code));
}

// ---------------------------------------------------------------------------
// The main menu

void EditorMenuLabel(const char* text, UINT command, char* out, std::size_t size) {
  // The tab moves the key text to the right-hand column of the menu. The text is cut to size,
  // terminator included, so a long label loses its end, where the key text is.
  std::snprintf(out, size, "%s\t%s", text, CommandKeyText(static_cast<std::uint16_t>(command)).c_str());
}

namespace {

// Appends one item and then adjusts it by its command number, which must therefore be unique
// within the menu and its submenus. The image argument is normally an image number; with
// WX_MENU_SWATCH in flags FillPlayer passes a colour there.
void AddMenuItem(HMENU menu, const char* text, UINT command, DWORD image, bool enabled, bool checked = false,
         BYTE flags = 0) {
  char label[kEditorPathSize + 64];
  EditorMenuLabel(text, command, label, sizeof(label));
  WXAppendMenuItem(menu, label, command, image, flags);
  if (!enabled) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
  if (checked) CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
}

HMENU AddMenuPopup(HMENU menu, const char* text, UINT command, bool enabled) {
  char label[128];
  EditorMenuLabel(text, command, label, sizeof(label));
  // A submenu carries a command number of its own, so it can show a key and be greyed by number
  // like an item. The result can be null, and the callers test it before filling.
  HMENU sub = WXAppendSubMenu(menu, label, command);
  if (!enabled) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
  return sub;
}

// The view parameter says whether a scenario view is active. New, Open, the recent files and Exit
// stay enabled without one.
void FillFile(HMENU menu, bool view) {
  AddMenuItem(menu, "&New...", 40000, 1, true);
  AddMenuItem(menu, "&Open...", 40002, 2, true);
  AddMenuItem(menu, "&Close...", 40019, 0, view);
  WXAppendSeparator(menu);
  AddMenuItem(menu, "&Save", 40003, 3, view);
  AddMenuItem(menu, "Save &as...", 40004, 3, view);
  WXAppendSeparator(menu);
  if (HMENU import = AddMenuPopup(menu, "&Import", 40108, view)) {
    AddMenuItem(import, "&Map...", 40111, 0, view);
    AddMenuItem(import, "&Weather...", 40078, 0, view);
  }
  if (HMENU exportMenu = AddMenuPopup(menu, "&Export", 40099, view)) AddMenuItem(exportMenu, "&Minimap...", 40102, 0, view);
  WXAppendSeparator(menu);
  int count = static_cast<int>(CommandSetting(30, 90));
  // The setting may ask for more entries than g_RecentFiles holds, so the count is capped at the
  // array's size. The loop also stops at the first empty entry, so the list has to be filled
  // without gaps.
  if (count > kRecentFileCount) count = kRecentFileCount;
  int shown = 0;
  for (; shown < count && g_RecentFiles[shown][0] != 0; ++shown) {
    char text[kEditorPathSize + 8];
    // The label counts from 1 and the command from 0: the third file shows as "&3" and sends
    // kEditorFirstRecentCommand + 2, which OnCommand turns back into index 2.
    std::snprintf(text, sizeof(text), "&%d %s", shown + 1, g_RecentFiles[shown]);
    AddMenuItem(menu, text, kEditorFirstRecentCommand + static_cast<UINT>(shown), 0, true);
  }
  if (shown > 0) WXAppendSeparator(menu);
  AddMenuItem(menu, "E&xit...", 40001, 0, true);
}

void FillEdit(HMENU menu, bool view) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  CEditorDocument* document = g_pActiveDocument;
  // The plain words are the labels when no document is open; otherwise the document writes its own
  // labels into the buffers.
  char undo[160] = "&Undo";
  char redo[160] = "&Redo";
  if (document != nullptr) {
    document->UndoLabel(undo, sizeof(undo));
    document->RedoLabel(redo, sizeof(redo));
  }
  AddMenuItem(menu, undo, 40009, 5, view && document->undoCount > 0);
  AddMenuItem(menu, redo, 40010, 6, view && document->redoCount > 0);
  WXAppendSeparator(menu);
  const EEditorToolKind kind = view ? targets.CurrentToolKind() : kToolKindOther;
  // The selection is asked for after the view and tool tests, so it isn't queried for a tool that
  // can't copy.
  const bool copy = view && kind != kToolKindOther && targets.ToolHasSelection();
  AddMenuItem(menu, "&Copy", 40081, 0, copy);
  AddMenuItem(menu, "&Cut", 40083, 0, copy);
  // Paste is offered when the record's kind fits the tool: units (1) for the unit tool, a terrain
  // selection (2) for the terrain selection tool. Units on the clipboard leave the item grey while
  // the terrain tool is current.
  const bool paste = view && ((kind == kToolKindUnits && EditorClipboardHasKind(1)) ||
                              (kind == kToolKindTerrainSelection && EditorClipboardHasKind(2)));
  AddMenuItem(menu, "&Paste", 40082, 0, paste);
  WXAppendSeparator(menu);
  const DWORD flags = view ? targets.CurrentToolFlags() : 0;
  // Each mask here and at the mode items joins the shared bit 0x2 with a bit of its own, and one
  // of them is enough. A tool with flags 0x1000 enables just the vertex mode, while one with 0x2
  // enables the three selection items and all three modes.
  const bool selects = (flags & 0x20002u) != 0;
  AddMenuItem(menu, "Select a&ll", 40126, 0, selects);
  AddMenuItem(menu, "Select &none", 14, 0, selects);
  AddMenuItem(menu, "&Invert selection", 15, 0, selects);
  WXAppendSeparator(menu);
  const int mode = view ? (targets.ViewOption(kViewOptionEditMode) & kEditModeMask) : 0;
  AddMenuItem(menu, "&Vertex mode", 102, 0, (flags & 0x1002u) != 0, mode == kEditModeVertex);
  AddMenuItem(menu, "S&quare mode", 13, 0, (flags & 0x2002u) != 0, mode == kEditModeSquare);
  AddMenuItem(menu, "&Edge mode", 108, 0, (flags & 0x4002u) != 0, mode == kEditModeEdge);
}

void FillView(HMENU menu, bool view) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  const DWORD display = view ? targets.ViewDisplayFlags() : 0;
  AddMenuItem(menu, "Terrain texture &layers", 40076, 0, view, (display & kViewDisplayTextureLayers) != 0);
  AddMenuItem(menu, "Terrain &grid", 11, 0, view, (display & kViewDisplayGrid) != 0);
  if (HMENU passability = AddMenuPopup(menu, "Draw terrain &imbuildability, impassability", 40106, view)) {
    // Without a view this is -1 and not 0, since 0 would put the check mark on "None".
    const int current = view ? targets.ViewOption(kViewOptionPassability) : -1;
    AddMenuItem(passability, "&None", 40186, 0, view, current == 0);
    AddMenuItem(passability, "Non &buildable", 40189, 0, view, current == 1);
    AddMenuItem(passability, "Non &passable", 40188, 0, view, current == 2);
    AddMenuItem(passability, "&Non buildable and non passable", 40187, 0, view, current == 3);
  }
  if (HMENU drawMode = AddMenuPopup(menu, "Draw &mode", 40086, view)) {
    const char* kinds[] = {"&Ground units", "&Air units", "&Buildings", "&Objects"};
    const EntityDrawMode modes[] = {g_DrawModeGroundUnits, g_DrawModeAirUnits, g_DrawModeBuildings, g_DrawModeObjects};
    for (int kind = 0; kind < 4; ++kind) {
      HMENU sub = AddMenuPopup(drawMode, kinds[kind], 40088 + static_cast<UINT>(kind), view);
      if (sub == nullptr) continue;
      const char* texts[] = {"&Normal    ", "&Square    ", "&None      "};
      // The mode value is the item's position, so texts must keep the order normal, square, none.
      // The number built here is the one that ViewCommand splits by 3.
      for (int m = 0; m < 3; ++m)
        AddMenuItem(sub, texts[m], 40219 + static_cast<UINT>(kind * 3 + m), 0, view, modes[kind] == m);
    }
  }
  AddMenuItem(menu, "&Pathing", 40116, 0, view, (display & kViewDisplayPathing) != 0);
  WXAppendSeparator(menu);
  // The bar check marks come from the bars themselves, so they are right even while the items are
  // grey.
  AddMenuItem(menu, "&Toolbar", 127, 0, view, EditorBarShown(kBarToolbar));
  AddMenuItem(menu, "&Statusbar", 10, 0, view, EditorBarShown(kBarStatusBar));
  AddMenuItem(menu, "&Minimap", 129, 0, view, EditorBarShown(kBarMinimap));
  AddMenuItem(menu, "&Edit window", 130, 0, view, EditorBarShown(kBarPalette));
  AddMenuItem(menu, "&Full screen", 40114, 0, view);
  WXAppendSeparator(menu);
  AddMenuItem(menu, "Always show &start locations", 40079, 0, view, view && targets.ViewFlag(kViewFlagStartLocations));
  AddMenuItem(menu, "Always show &map locations", 40022, 0, view, view && targets.ViewFlag(kViewFlagMapLocations));
  AddMenuItem(menu, "Always show &lights", 40098, 0, view, view && targets.ViewFlag(kViewFlagLights));
  AddMenuItem(menu, "Draw hidden &units", 40103, 0, view, CommandConsoleInt("gfx_DrawHiddenEntities") != 0);
  // Checked while the variable is 0, because it disables the fog.
  AddMenuItem(menu, "Draw &fog", 40185, 0, view, CommandConsoleInt("gfx_DisableDistanceFog") == 0);
  WXAppendSeparator(menu);
  AddMenuItem(menu, "Set &camera mode", 40097, 0, view);
  AddMenuItem(menu, "Camera follows terrain &height", 40183, 0, view, view && targets.ViewFlag(kViewFlagFollowHeight));
  AddMenuItem(menu, "&Use same camera for maps with same size", 40184, 0, view,
      view && targets.ViewFlag(kViewFlagSameCamera));
  WXAppendSeparator(menu);
  AddMenuItem(menu, "&Refresh", 40021, 0, view);
}

void FillPlayer(HMENU menu, bool view) {
  IEditorCommandTargets& targets = EditorCommandTargets();
  // With -1 no slot is checked when there is no view, and HasStartLocation below isn't asked about
  // it.
  const int current = view ? targets.ViewOption(kViewOptionPlayer) : -1;
  for (int slot = 0; slot < 14; ++slot) {
    const CPlayer& player = CPlayer::s_aTable[slot];
    const SColorItem& colour = player.GetColorEntry();
    char text[128];
    // Slots 12 and 13 show the player's name without a number, the others their number from 1 and
    // the colour's name, so slot 0 reads "&1" and its colour.
    if (slot == 12 || slot == 13)
      std::snprintf(text, sizeof(text), "&%s", player.GetName());
    else
      std::snprintf(text, sizeof(text), "&%d %s", slot + 1, colour.pszName);
    // (The game data's colours keep red in bits 16 to 23; the swatch is GDI's.)
    const DWORD value = colour.dwColor;
    // Swaps red and blue: 0xFF8000 has red 0xFF, green 0x80 and blue 0, and RGB gives 0x0080FF.
    // The swatch travels in the image argument of AddMenuItem.
    const DWORD swatch = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    AddMenuItem(menu, text, kEditorFirstPlayerCommand + static_cast<UINT>(slot), swatch, view, slot == current,
                WX_MENU_SWATCH);
  }
  WXAppendSeparator(menu);
  const bool start = view && targets.HasStartLocation(current);
  AddMenuItem(menu, "&Go to start location", 40104, 0, start);
  AddMenuItem(menu, "&Delete start location", 40109, 0, start);
  AddMenuItem(menu, "S&et start location", 40080, 0, view);
  WXAppendSeparator(menu);
  AddMenuItem(menu, "&Properties...", 40105, 0, view);
}

void FillScenario(HMENU menu, bool view) {
  AddMenuItem(menu, "M&ap properties...", 40123, 0, view);
  AddMenuItem(menu, "&Properties...", 40055, 0, view);
  AddMenuItem(menu, "&Info...", 40110, 0, view);
  AddMenuItem(menu, "&Terrain statistic...", 40020, 0, view);
  WXAppendSeparator(menu);
  AddMenuItem(menu, "Trigger &editor...", 40085, 0, view);
  AddMenuItem(menu, "&Sound editor...", 40190, 0, view);
  AddMenuItem(menu, "&Campaign editor...", kCampaignEditorCommand, 0, true);
  WXAppendSeparator(menu);
  const int count = DocumentMapCount();
  HMENU maps = AddMenuPopup(menu, "&Map", 40115, view);
  if (maps == nullptr) return;
  // Same limits as AddMapCommand and DeleteMapCommand, which test the count again since a key can
  // send the command without the menu.
  AddMenuItem(maps, "&Add map...", 40112, 0, view && count < 2);
  AddMenuItem(maps, "&Delete map", 40113, 0, view && count >= 2);
  CEditorView* shown = EditorActiveView();
  // Without a view the submenu ends after its two grey items, with neither separator nor map list.
  // Past this point the document exists, as the view came from it.
  if (shown == nullptr) return;
  WXAppendSeparator(maps);
  // The limit of 50 matches the range of map numbers in OnCommand; a higher one would run into
  // numbers outside it.
  for (int i = 0; i < count && i < 50; ++i) {
    const CMap* map = g_pActiveDocument->GetMap(i);
    AddMenuItem(maps, map != nullptr ? map->m_szName : "", kEditorFirstMapCommand + static_cast<UINT>(i), 0, true,
        shown->ShownMapIndex() == i);
  }
}

}  // namespace

// Empties and refills the popups in place, so the menu bar and its handles stay the same. The
// popups are found by position: file, edit, view, player, scenario, options, help. Moving one in
// the bar means changing the order here too.
void EditorRebuildMainMenu(HMENU menu) {
  const bool view = EditorActiveView() != nullptr;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    HMENU popup = GetSubMenu(menu, i);
    // A bar entry without a popup is skipped. DeleteMenu also destroys the submenus nested in an
    // item, so repeated rebuilding doesn't pile up handles.
    if (popup == nullptr) continue;
    while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
  }
  void (*const fills[])(HMENU, bool) = {FillFile, FillEdit, FillView, FillPlayer, FillScenario, nullptr, nullptr};
  // The loop covers the five fillers and stops before the null entries; options and help are
  // filled below because their items don't depend on a view.
  for (int i = 0; i < 5; ++i)
    if (HMENU popup = GetSubMenu(menu, i)) fills[i](popup, view);
  if (HMENU options = GetSubMenu(menu, 5)) {
    AddMenuItem(options, "&Options...", 40023, 7, true);
    AddMenuItem(options, "&Save settings", 40107, 0, true);
  }
  if (HMENU help = GetSubMenu(menu, 6)) {
    AddMenuItem(help, "&Help...", 40120, 0, true);
    AddMenuItem(help, "&About Morventa Scenario Editor...", 40008, 15, true);
  }
}

void EditorCheckContextMenu(HMENU popup) {
  // The position in this array is cast to EEditorBar, so the order must follow that enum's values.
  // This popup isn't rebuilt here, so the unchecked state is written as well, or an old check mark
  // would stay.
  const UINT commands[] = {127, 10, 129, 130};
  for (int i = 0; i < 4; ++i)
    CheckMenuItem(popup, commands[i],
                  MF_BYCOMMAND | (EditorBarShown(static_cast<EEditorBar>(i)) ? MF_CHECKED : MF_UNCHECKED));
}
