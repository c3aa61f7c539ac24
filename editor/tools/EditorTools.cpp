/*
 * Connects the editor's tools, brushes and option variables to the palette at start-up.
 * InstallEditorTools does the work in one pass: it hands over callbacks, registers tool objects
 * under their button or command ids, and assigns procedures to palette pages. The option rows bind
 * controls directly to the variables that the tools read. What is registered is mostly addresses,
 * so the objects behind them must stay alive as long as the palette can use them.
 */
#include "editor/tools/EditorTools.h"

#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/data/CliffFootprintGrid.h"
#include "editor/terrain/BuildingBase.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/CliffSelection.h"
#include "editor/terrain/CliffTool.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/HeightDrag.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/HeightmapSettings.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/Texturing.h"
#include "editor/terrain/VertexColour.h"
#include "editor/terrain/WaterMaterial.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/BrushPreview.h"
#include "editor/tools/EntityBrush.h"
#include "editor/tools/EntityPick.h"
#include "editor/tools/ParentSelection.h"
#include "editor/tools/StartLocations.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/Mirroring.h"
#include "editor/tools/SelectionPaste.h"
#include "editor/tools/TerrainReplace.h"
#include "editor/tools/TerrainSelection.h"
#include "editor/tools/TextureBrush.h"
#include "editor/tools/UnitDeleting.h"
#include "editor/tools/UnitPlacing.h"
#include "editor/tools/UnitTool.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/LightCameraPage.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/MapCameraTool.h"
#include "editor/tools/RangeBrush.h"
#include "editor/tools/CameraAnimation.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/MapLocations.h"
#include "editor/tools/PageProcedures.h"

namespace {

// Sends the active brush a WM_COMMAND as if it came from a control: the command id goes in the low
// word and the notification in the high word. There is no control handle, so lParam is 0, and the
// brush's answer is dropped. Without an active brush the command has no effect.
void BrushResizeCommand(UINT command, int notification) {
  CEditBrush* brush = ActiveEditBrush();
  if (brush == nullptr) return;
  LRESULT result = 0;
  brush->OnCommand(WM_COMMAND, MAKEWPARAM(command, notification), 0, g_pActiveView, &result);
}

// Zero stands for no active brush, so a caller needs no separate null test.
int ActiveBrushKind() { return ActiveEditBrush() != nullptr ? ActiveEditBrush()->BrushKind() : 0; }

void ToggleActiveBrushType(int kind) {
  // The kind must match the active brush; a request meant for another brush leaves the active
  // one's type alone.
  if (ActiveEditBrush() != nullptr && ActiveEditBrush()->BrushKind() == kind) ActiveEditBrush()->ToggleType();
}

// A check box bound to a byte option (the kit shows its state when the
// sheet is bound).
SWXControlBinding OptionBoxRow(int id, bool* option) {
  SWXControlBinding row;
  row.id = id;
  // The row holds the option's address, not a copy of its value, so the bool must outlive the row.
  // The callers here pass globals or members of option objects returned by reference.
  row.variable = option;
  return row;
}

// A push button showing an image of the palette's strip.
SWXControlBinding ImageButtonRow(int id, int image) {
  SWXControlBinding row;
  row.id = id;
  // For a push button the decimals field carries the image index, cut to 16 bits.
  row.decimals = static_cast<std::uint16_t>(image);
  return row;
}

// The option boxes of the selection groups: "Cliff level select mode" in the
// height page's "General settings", the "Levels" group and the "General
// selection" group (with its copy layers); and the map locations group's
// "Range:" spinner.
void BindGroupOptionRows() {
  SetPaletteGroupRows(kTerrainSettingsGroup,
                      {OptionBoxRow(kTerrainCliffLevelCheck, &g_bTerrainCliffLevelSelect)});
  // The group's rows are gathered in one list, the cliff level box first and the water material
  // rows after it, and handed over in a single call.
  std::vector<SWXControlBinding> levels = {OptionBoxRow(kCliffSelectionCliffLevelCheck, &g_bCliffSelectionCliffLevel)};
  for (const SWXControlBinding& row : WaterMaterialRows()) levels.push_back(row);
  SetPaletteGroupRows(kCliffLevelsGroup, std::move(levels));
  std::vector<SWXControlBinding> general;
  // The rows follow the option table, so an entry added to g_GeneralSelectionOptions gets its box
  // here without further change.
  for (const SGeneralSelectionOption& option : g_GeneralSelectionOptions)
    general.push_back(OptionBoxRow(option.control, option.option));
  SetPaletteGroupRows(kGeneralSelectionGroup, std::move(general));
  SetPaletteGroupRows(kMapLocationsGroup, {RangeSpinnerRow(), ImageButtonRow(kMapLocationUpButton, 26),
                                           ImageButtonRow(kMapLocationDownButton, 27),
                                           OptionBoxRow(kShowLocationNameBox, &MapLocationOptions().showName),
                                           OptionBoxRow(kShowLocationCenterBox, &MapLocationOptions().centreOnly)});
  SetPaletteGroupRows(kTexturingGroup, {OptionBoxRow(kTexturingKeepUpperBox, &TexturingOptions().keepUpperLayers),
                                        OptionBoxRow(kTexturingFavouritesBox, &TexturingOptions().showFavourites)});
  // The unit page joins two sets of rows, the page's own options and those of unit placing,
  // because both belong to one group.
  std::vector<SWXControlBinding> unitPage = UnitPageOptionRows();
  for (const SWXControlBinding& row : UnitPlacingOptionRows()) unitPage.push_back(row);
  SetPaletteGroupRows(kUnitPageGroup, std::move(unitPage));
  SetPaletteGroupRows(kLightToolGroup, LightToolOptionRows());
  SetPaletteGroupRows(kPassabilityGroup,
                      {OptionBoxRow(kPassabilityCliffLevelCheck, &PassabilityOptions().cliffLevelMode)});
}

}  // namespace

void InstallEditorTools() {
  // The hooks look up the active brush each time they run, so they need not be set again when
  // another brush becomes active.
  SEditorBrushHooks hooks;
  hooks.command = BrushResizeCommand;
  hooks.current = ActiveBrushKind;
  hooks.toggle = ToggleActiveBrushType;
  SetEditorBrushHooks(hooks);
  // These add functions rather than values: each writer stores its own tool family's options when
  // the settings are written.
  EditorAddSettingsWriter(StoreBrushOptionsInSettings);
  EditorAddSettingsWriter(StoreHeightOptionsInSettings);
  EditorAddSettingsWriter(StoreTexturingOptionsInSettings);
  EditorAddSettingsWriter(StorePassabilityOptionsInSettings);
  // CameraNavTool takes the button id and returns a pointer, so one call per button supplies the
  // four registrations.
  for (int button : {kNavRotateButton, kNavMoveButton, kNavZoomButton, kNavPerspectiveButton})
    SetRegisteredTool(button, CameraNavTool(button));
  SetRegisteredTool(kMapCameraButton, &MapCameraTool());
  SetRegisteredTool(kLightToolButton, &LightTool());
  SetPaletteSheetProc(kLightCameraPage, LightCameraPageProc);
  SetRegisteredTool(kEdgeTurnButton, &EdgeTurnTool());
  SetRegisteredTool(kGeneralSelectionButton, &GeneralSelectionTool());
  SetRegisteredTool(kSelectionPasteCommand, &SelectionPasteTool());
  // The general selection reaches the paste tool and the mirror sheet through these two callbacks.
  // The lambda ignores the view and passes just the kind on to TransformCopy.
  SetGeneralSelectionReceivers([](CEditorView* /*view*/, int kind) { SelectionPasteTool().TransformCopy(kind); },
                               ShowMirrorSheet);
  SetRegisteredTool(kCliffSelectionButton, &CliffSelectionTool());
  SetRegisteredTool(kCliffToolTree, &CliffTool());
  // Besides its registry entry, the cliff tool needs this placement link handed over separately.
  SetCliffPlacement(&CliffPlacementLink());
  SetRegisteredTool(kHeightSelectionButton, &HeightSelectionTool());
  // The height selection tool likewise comes with a stroke object that is set apart from the
  // registry.
  SetTerrainSelectStroke(&TerrainSelectToolStroke());
  SetRegisteredTool(kRaiseToolButton, &TerrainRaiseTool());
  SetRegisteredTool(kLevelToolButton, &TerrainLevelTool());
  SetRegisteredTool(kSmoothToolButton, &TerrainSmoothTool());
  SetRegisteredTool(kCameraHeightButton, &CameraHeightTool());
  SetRegisteredTool(kVertexColorButton, &VertexColorTool());
  SetRegisteredTool(kVertexColorPickButton, &VertexColorPickTool());
  SetRegisteredTool(kVertexColorSmoothButton, &VertexColorSmoothTool());
  SetRegisteredTool(kTexturingToolButton, &TerrainTexturingTool());
  SetRegisteredTool(kPassabilityToolButton, &PassabilityTool());
  SetRegisteredTool(kBuildingBaseToolButton, &BuildingBaseTool());
  SetRegisteredTool(kWaterMaterialButton, &WaterMaterialAction());
  SetRegisteredTool(kTerrainReplaceButton, &TerrainReplaceTool());
  // The three brushes go into the same registry as the tools, under their own button ids; the
  // entity brush also carries its id in commandId and returns it from BrushKind.
  SetRegisteredTool(kTerrainBrushButton, &TerrainBrush());
  SetRegisteredTool(kTextureBrushButton, &TextureBrush());
  SetRegisteredTool(kEntityBrushButton, &EntityBrush());
  SetRegisteredTool(kUnitDeletingButton, &UnitDeletingTool());
  SetRegisteredTool(kUnitPlacingTree, &UnitPlacingTool());
  SetRegisteredTool(kUnitToolButton, &UnitTool());
  // The first argument is a palette sheet number. The 26 here is unrelated to the button image 26
  // in BindGroupOptionRows.
  SetPaletteSheetProc(26, TerrainBrushPageProc);
  SetPaletteSheetProc(25, TextureBrushPageProc);
  SetPaletteSheetProc(231, EntityBrushPageProc);
  BindGroupOptionRows();
  SetRegisteredTool(kEntityPickButton, &EntityPickTool());
  SetRegisteredTool(kParentSelectionButton, &ParentSelectionTool());
  SetRegisteredTool(kStartLocationButton, &StartLocationTool());
  InstallWeatherPanel();
  SetRegisteredTool(kMapLocationButton, &MapLocationTool());
  SetRegisteredTool(kCameraListButton, &CameraListTool());
  SetPaletteSheetProc(kUnitPage, UnitPageProc);
  SetRegisteredTool(kCameraAnimationCommand, &CameraAnimationTool());
  // This is a single function pointer, so the assignment replaces any earlier callback. It
  // compares the current tool's address with the camera animation tool's, so the animation
  // advances through this hook just while that tool is current; with another tool the call does
  // nothing.
  g_pfnViewFrameUpdate = [](CEditorView* view) {
    if (g_pCurrentEditTool == &CameraAnimationTool()) CameraAnimationTool().UpdateFrame(view);
  };
}
