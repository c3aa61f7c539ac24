/*
 * Lets the user place, pick, move, copy, delete and tune the static lights of a map. Mouse, key
 * and panel events change the lights in the map's stored chunks, and edits that undo must reverse
 * are first written to recording_ as blocks, which ApplyUndoData later plays back. Selection lives
 * in each light, while the current light and the hovered one are indices in the map. After a
 * change of selection or position the manipulator and the panel are brought in line with the
 * current light. Lighting is recalculated once an edit is finished, if the automatic option is on.
 */
#include "editor/tools/LightTool.h"
#include "editor/tools/LightIntensityDialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorStatusText.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/CameraNavTool.h"
#include "editor/tools/LightDrawing.h"
#include "editor/tools/ScreenSelection.h"
#include "engine/camera/W3Camera.h"
#include "engine/world/WorldRenderer.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/math/Vectors.h"

namespace {

CLightTool g_LightTool;
// Shared by the panel, the placing preview and new lights. The bound controls hold pointers into
// it.
SLightToolOptions g_LightOptions;
PFNLIGHTCOLOURCHOOSER g_pfnColourChooser = nullptr;
PFNLIGHTINTENSITYDIALOG g_pfnIntensityDialog = nullptr;

// The stored words are DWORDs that carry a float's bits, so they are copied bitwise; a plain cast
// would convert the number instead.
float LightStoredFloat(const MapLight& light, int slot) {
  float value = 0.0f;
  std::memcpy(&value, &light.adwStored[slot], sizeof(value));
  return value;
}

void LightSetStoredFloat(MapLight& light, int slot, float value) {
  std::memcpy(&light.adwStored[slot], &value, sizeof(value));
}

// The stored words: height correction and ground offset.
constexpr int kHeightCorrection = 0;
constexpr int kGroundOffset = 1;

CEditorMap* LightEditorMapOf(CEditorView* view) {
  return view != nullptr ? static_cast<CEditorMap*>(view->GetMap()) : nullptr;
}

// The map's light state, valid indices only.
LONG& LightCurrentIndex(CMap* map) { return static_cast<CEditorMap*>(map)->m_lCurrentLight; }

// Covers the index -1, which stands for no light, as well as indices left over from a longer list.
bool LightValidIndex(CMap* map, LONG index) {
  const std::vector<MapLight>* lights = MapLightsOf(map);
  return lights != nullptr && index >= 0 && static_cast<std::size_t>(index) < lights->size();
}

// Gives null while the tool has no panel window, and the helpers that show values and limits then
// do nothing.
HWND LightPanelControl(int id) {
  return g_LightTool.window != nullptr ? GetDlgItem(g_LightTool.window, id) : nullptr;
}

void LightShowSpinValue(int id, float value) {
  // The pointer to the local value is good enough, since SendMessage returns after the spinner has
  // handled it.
  if (HWND spinner = LightPanelControl(id)) SendMessageA(spinner, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(&value));
}

float LightSpinValue(LPARAM lParam) {
  const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
  float value = 0.0f;
  if (change != nullptr) std::memcpy(&value, &change->value, sizeof(value));
  return value;
}

bool LightIsPanelSpinner(int control) {
  return control == kLightXSpinner || control == kLightYSpinner || control == kLightZSpinner ||
         control == kLightMinRadiusSpinner || control == kLightMaxRadiusSpinner;
}

// A spinner's lower or upper limit (a float's bits in its row).
void LightSetSpinLimit(int id, bool upper, float limit) {
  HWND spinner = LightPanelControl(id);
  if (spinner == nullptr) return;
  DWORD bits = 0;
  std::memcpy(&bits, &limit, sizeof(bits));
  WXBoundControlProc(spinner, upper ? WX_FIELD_MAXIMUM_RAW : WX_FIELD_MINIMUM_RAW, bits, 0);
}

void LightShowColour(int id, DWORD colour) {
  if (HWND button = LightPanelControl(id)) SendMessageA(button, WX_BUTTON_SETCOLOR, colour, 0);
}

// The radius spinners keep the inner radius at most the outer one.
void LightRefreshRadiusLimits() {
  // The limits come from the options, so the new radii must be stored there before this runs. With
  // radii 1 and 5 the inner spinner goes up to 5 and the outer one down to 1.
  LightSetSpinLimit(kLightMinRadiusSpinner, true, g_LightOptions.defaultMaxRadius);
  LightSetSpinLimit(kLightMaxRadiusSpinner, false, g_LightOptions.defaultMinRadius);
}

// Given to the chooser as its callback while it is open. Colours tried out there are ignored; what
// counts is the colour it returns.
void IgnoreChooserColour(DWORD /*colour*/, DWORD /*button*/, DWORD /*unused*/, DWORD /*unused2*/, int /*final*/) {}

bool LightCursorInView(CEditorView* view, POINT* client) {
  return view != nullptr && view->GetWindow() != nullptr && view->GetCursorClientPoint(client);
}

}  // namespace

CLightTool& LightTool() { return g_LightTool; }
SLightToolOptions& LightToolOptions() { return g_LightOptions; }
void ResetLightToolOptions() { g_LightOptions = SLightToolOptions(); }
// A null chooser brings back the control kit's own one, as OnCommand tests the pointer at each
// use. The intensity dialog's pointer works the same way.
void SetLightColourChooser(PFNLIGHTCOLOURCHOOSER chooser) { g_pfnColourChooser = chooser; }
void SetLightIntensityDialog(PFNLIGHTINTENSITYDIALOG dialog) { g_pfnIntensityDialog = dialog; }

// The selection mark is the low byte of dwSpare. SetLightSelected leaves the other three bytes as
// they were.
bool IsLightSelected(const MapLight& light) { return (light.dwSpare & 0xFFu) != 0; }

void SetLightSelected(MapLight& light, bool selected) {
  light.dwSpare = (light.dwSpare & ~0xFFu) | (selected ? 1u : 0u);
}

// Exchanges the lowest and the third byte and keeps alpha and green: 0x00112233 becomes
// 0x00332211. It is its own inverse, so the same call goes from a light's order to the panel's and
// back.
DWORD SwapLightColour(DWORD colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

std::vector<MapLight>* MapLightsOf(CMap* map) {
  return map != nullptr && map->m_pStoredChunks != nullptr ? &map->m_pStoredChunks->lights : nullptr;
}

// The result points into the map's vector. Adding or erasing a light can make it invalid, so fetch
// it again after such a step.
MapLight* CurrentLightOf(CMap* map) {
  if (map == nullptr) return nullptr;
  const LONG index = LightCurrentIndex(map);
  return LightValidIndex(map, index) ? &(*MapLightsOf(map))[static_cast<std::size_t>(index)] : nullptr;
}

float TerrainHeightUnderLight(const CMap& map, const MapLight& light) {
  // Map rows run along negative z. A light at x 3.7 and z -2.4 stands in column 3, row 2, and gets
  // the height of that cell's one vertex, with no blending between vertices. Off the map, or
  // without cells or a vertex, the ground counts as 0.
  const LONG column = static_cast<LONG>(light.afPos[0]);
  const LONG row = static_cast<LONG>(-light.afPos[2]);
  if (column < 0 || row < 0 || column >= map.m_iWidth || row >= map.m_iHeight || map.m_pCells == nullptr)
    return 0.0f;
  const SMapCellRecord* cell = map.GetCell(column, row);
  return cell->pVertex != nullptr ? cell->pVertex->fHeight : 0.0f;
}

// Keeps x from 0 up to but not including the width, and z from 0 down to but not including minus
// the height, so the light stays over a real cell. A light at x 64 on a map 64 wide moves to just
// inside the edge, while z 0.5 becomes 0. Its height isn't touched.
void ClampLight(MapLight& light, const CMap& map) {
  const float width = static_cast<float>(map.m_iWidth);
  const float height = static_cast<float>(map.m_iHeight);
  if (light.afPos[0] < 0.0f) light.afPos[0] = 0.0f;
  if (light.afPos[0] >= width) light.afPos[0] = width - kLightEdgeMargin;
  if (light.afPos[2] > 0.0f) light.afPos[2] = 0.0f;
  if (-light.afPos[2] >= height) light.afPos[2] = -(height - kLightEdgeMargin);
}

// Keeps the rule that a light's height is the terrain height plus ground offset plus height
// correction. After a move to other ground the correction is dropped and the offset takes up the
// whole difference: height 7 over terrain 5 gives offset 2. The light itself doesn't move.
void RebaseLight(MapLight& light, const CMap& map) {
  LightSetStoredFloat(light, kHeightCorrection, 0.0f);
  LightSetStoredFloat(light, kGroundOffset, light.afPos[1] - TerrainHeightUnderLight(map, light));
}

void ChangeRadii(MapLight& light, int dy, std::uint32_t keyFlags) {
  // A mouse step of 50 changes the radius by 0.5.
  const float d = static_cast<float>(dy) * 0.01f;
  const std::uint32_t keys = keyFlags & (kEditKeyShift | kEditKeyCtrl);
  if (keys == (kEditKeyShift | kEditKeyCtrl)) {
    // With both keys the two radii move together and their distance is kept. At a limit the radius
    // that hits it stops there and the other is set from the span, so the ring's width doesn't
    // shrink.
    const float span = light.fMaxRadius - light.fMinRadius;
    if (light.fMinRadius + d < kLightMinRadiusLimit) {
      light.fMinRadius = kLightMinRadiusLimit;
      light.fMaxRadius = kLightMinRadiusLimit + span;
    } else if (light.fMaxRadius + d > kLightMaxRadiusLimit) {
      light.fMaxRadius = kLightMaxRadiusLimit;
      light.fMinRadius = kLightMaxRadiusLimit - span;
    } else {
      light.fMinRadius += d;
      light.fMaxRadius += d;
    }
  } else if (keys == kEditKeyCtrl) {
    // Ctrl alone moves the inner radius, which stops at the outer one; Shift alone moves the
    // outer, which stops at the inner. With neither key the radii stay as they are.
    light.fMinRadius = std::min(std::max(light.fMinRadius + d, kLightMinRadiusLimit), light.fMaxRadius);
  } else if (keys == kEditKeyShift) {
    light.fMaxRadius = std::min(std::max(light.fMaxRadius + d, light.fMinRadius), kLightMaxRadiusLimit);
  }
  light.ComputeDerived();
}

// --- selection ---

void CLightTool::DeselectAll(CMap* map) {
  if (std::vector<MapLight>* lights = MapLightsOf(map))
    for (MapLight& light : *lights) SetLightSelected(light, false);
  if (map != nullptr) LightCurrentIndex(map) = -1;
  UpdateManipulator(map);
}

// Without toggle the light becomes the sole selected one; with it just this light flips. Force
// then selects it even if the flip turned it off. A selected light becomes current. If the current
// light is switched off, there is no current light, even when others are still selected.
void CLightTool::SelectLight(CMap* map, int index, bool toggle, bool force) {
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr || !LightValidIndex(map, index)) return;
  MapLight& light = (*lights)[static_cast<std::size_t>(index)];
  if (!toggle) {
    for (MapLight& other : *lights) SetLightSelected(other, false);
    SetLightSelected(light, true);
  } else {
    SetLightSelected(light, !IsLightSelected(light));
  }
  if (force) SetLightSelected(light, true);
  if (IsLightSelected(light))
    LightCurrentIndex(map) = index;
  else if (LightCurrentIndex(map) == index)
    LightCurrentIndex(map) = -1;
  UpdateManipulator(map);
}

// Answers the first hit in list order, which need not be the light nearest to the camera. The
// rectangle has no size, so the sphere about the light's centre decides how close the cursor must
// be.
int CLightTool::PickLight(CEditorView* view, POINT client) const {
  std::vector<MapLight>* lights = view != nullptr ? MapLightsOf(view->GetMap()) : nullptr;
  ScreenSelectionTest test;
  if (lights == nullptr || !SetupViewScreenTest(view, RECT{client.x, client.y, client.x, client.y}, &test)) return -1;
  for (std::size_t i = 0; i < lights->size(); ++i) {
    const MapLight& light = (*lights)[i];
    // The test takes map positions: x, the row (-z) and the height.
    if (test.ContainsSphere(Vec3{light.afPos[0], -light.afPos[2], light.afPos[1]}, kLightPickRadius))
      return static_cast<int>(i);
  }
  return -1;
}

void CLightTool::UpdateHover(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return;
  POINT client{};
  map->m_lHoverLight = LightCursorInView(view, &client) ? PickLight(view, client) : -1;
}

// The bounds repeat the range of ClampLight, so the handle can't be dragged where the lights can't
// follow. The manipulator doesn't exist before the first activation with a view.
void CLightTool::UpdateManipulator(CMap* map) {
  if (manipulator_ == nullptr || map == nullptr) return;
  const float width = static_cast<float>(map->m_iWidth);
  const float height = static_cast<float>(map->m_iHeight);
  manipulator_->SetBounds(D3DXVECTOR3(0.0f, kLightLowest, -(height - kLightEdgeMargin)),
                          D3DXVECTOR3(width - kLightEdgeMargin, kLightHighest, 0.0f));
  if (const MapLight* current = CurrentLightOf(map))
    manipulator_->Place(D3DXVECTOR3(current->afPos[0], current->afPos[1], current->afPos[2]));
  else
    manipulator_->Hide();
}

// Shows a light and also makes its colours and radii the defaults for the next new light. With
// null the defaults stay as they are and are shown, the positions go to 0 and the light's controls
// are disabled.
void CLightTool::UpdateLightPanel(const MapLight* light) {
  SLightToolOptions& options = g_LightOptions;
  if (light != nullptr) {
    options.defaultDiffuse = SwapLightColour(light->dwDiffuse) & 0x00FFFFFFu;
    options.defaultSpecular = SwapLightColour(light->dwSpecular) & 0x00FFFFFFu;
    options.defaultMinRadius = light->fMinRadius;
    options.defaultMaxRadius = light->fMaxRadius;
    LightShowSpinValue(kLightXSpinner, light->afPos[0]);
    LightShowSpinValue(kLightYSpinner, light->afPos[1]);
    // The panel shows the map row, which is minus z, so the user sees positive numbers.
    LightShowSpinValue(kLightZSpinner, -light->afPos[2]);
  } else {
    for (int id : {kLightXSpinner, kLightYSpinner, kLightZSpinner}) LightShowSpinValue(id, 0.0f);
  }
  for (int id = 1070; id <= 1079; ++id)
    if (HWND control = LightPanelControl(id)) EnableWindow(control, light != nullptr ? TRUE : FALSE);
  LightShowColour(kLightDiffuseButton, options.defaultDiffuse);
  LightShowColour(kLightSpecularButton, options.defaultSpecular);
  // The limits first: a spinner shows its value within them.
  LightRefreshRadiusLimits();
  LightShowSpinValue(kLightMinRadiusSpinner, options.defaultMinRadius);
  LightShowSpinValue(kLightMaxRadiusSpinner, options.defaultMaxRadius);
}

// Sets just the upper limits, which depend on the map's size; the lower ones stay at the 0 given
// in LightToolOptionRows.
void CLightTool::UpdatePositionLimits(CMap* map) {
  if (map == nullptr) return;
  LightSetSpinLimit(kLightXSpinner, true, static_cast<float>(map->m_iWidth) - kLightEdgeMargin);
  LightSetSpinLimit(kLightZSpinner, true, static_cast<float>(map->m_iHeight) - kLightEdgeMargin);
}

// Builds the binding rows for the panel. The colour buttons and boxes write straight into the
// options through their pointers. The spinners have no variable, because their values arrive as
// messages in OnCommand and must be recorded for undo before they are used.
std::vector<SWXControlBinding> LightToolOptionRows() {
  SLightToolOptions& o = g_LightOptions;
  std::vector<SWXControlBinding> rows;
  auto colour = [&rows](int id, DWORD* variable) {
    SWXControlBinding row;
    row.id = id;
    row.decimals = 0xFFFF;
    row.valueType = WX_BUTTON_COLOUR;
    row.variable = variable;
    row.colour = *variable;
    rows.push_back(row);
  };
  auto spin = [&rows](int id, float minimum, float maximum) {
    SWXControlBinding row;
    row.id = id;
    row.decimals = 2;
    row.minimum = minimum;
    row.maximum = maximum;
    row.step = 0.01f;
    row.valueType = WX_VALUE_FLOAT;
    rows.push_back(row);
  };
  auto box = [&rows](int id, void* variable, BYTE value) {
    SWXControlBinding row;
    row.id = id;
    row.variable = variable;
    row.radioValue = value;
    rows.push_back(row);
  };
  colour(kLightDiffuseButton, &o.defaultDiffuse);
  colour(kLightSpecularButton, &o.defaultSpecular);
  spin(kLightXSpinner, 0.0f, kLightPanelPositionLimit);
  spin(kLightYSpinner, kLightLowest, kLightHighest);
  spin(kLightZSpinner, 0.0f, kLightPanelPositionLimit);
  spin(kLightMinRadiusSpinner, kLightMinRadiusLimit, kLightMaxRadiusLimit);
  spin(kLightMaxRadiusSpinner, kLightMinRadiusLimit, kLightMaxRadiusLimit);
  box(kLightShowPlacingBox, &o.showAtPlacing, 1);
  box(kLightAutomaticBox, &o.automaticCalculate, 1);
  const int radius[3] = {kLightShowAllRadio, kLightShowMinimumRadio, kLightShowCentreRadio};
  const int colours[3] = {kLightNoColourRadio, kLightDiffuseColourRadio, kLightSpecularColourRadio};
  // A radio button's place in its array is the value it writes, so the order of both arrays must
  // follow the values of the two display enums.
  for (BYTE i = 0; i < 3; ++i) {
    box(radius[i], &o.radiusDisplay, i);
    box(colours[i], &o.colourDisplay, i);
  }
  return rows;
}

void CLightTool::Recalculate(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return;
  ++recalculations_;
  // Under a wait cursor; the one before comes back after.
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  EditorRecalcLights(*map, {});
  SetCursor(previous);
}

// Called when an edit is complete and not at each step of a drag, as a full recalculation is slow
// enough to need the wait cursor.
void CLightTool::RecalcIfAutomatic(CEditorView* view) {
  if (g_LightOptions.automaticCalculate) Recalculate(view);
}

// --- recording ---

int CLightTool::AddLight(CEditorView* view, float minRadius, float maxRadius, DWORD diffuse, DWORD specular,
                         const D3DXVECTOR3& position, float groundOffset, bool current) {
  // Needs a recording opened by the caller, which also ends it. The new light goes to the end of
  // the list, so existing indices stay valid but pointers to lights may not. Returns the new
  // index, or -1 without a light list.
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr) return -1;
  MapLight light;
  light.afPos[0] = position.x;
  light.afPos[1] = position.y;
  light.afPos[2] = position.z;
  light.fMinRadius = minRadius;
  light.fMaxRadius = maxRadius;
  light.dwDiffuse = diffuse;
  light.dwSpecular = specular;
  LightSetStoredFloat(light, kGroundOffset, groundOffset);
  ClampLight(light, *map);
  // Must follow the clamping, as the terrain is read at the light's final cell. Height 10 with
  // offset 3 over terrain 5 leaves a correction of 2.
  LightSetStoredFloat(light, kHeightCorrection,
                 light.afPos[1] - groundOffset - TerrainHeightUnderLight(*map, light));
  light.ComputeDerived();
  lights->push_back(light);
  const int index = static_cast<int>(lights->size() - 1);
  if (auto* block = recording_.Add<SLightUndoBlock>()) {
    *block = SLightUndoBlock{};
    // A block with a real index and no state flag stands for an added light; undoing it removes
    // the light again.
    block->flags = current ? kLightBlockCurrent : 0;
    block->index = index;
  }
  return index;
}

// Stores full copies of lights before they are changed. The flag all means every selected light,
// otherwise just the current one is taken. On true the recording is still open, and the caller
// makes its change and ends it; on false the caller has to cancel.
bool CLightTool::RecordLights(CEditorView* view, const char* name, bool all) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr || !recording_.Begin(view->GetDocument(), this, name)) return false;
  const LONG current = map->m_lCurrentLight;
  for (std::size_t i = 0; i < lights->size() && recording_.CanChange(); ++i) {
    const bool isCurrent = static_cast<LONG>(i) == current;
    if (all ? !IsLightSelected((*lights)[i]) : !isCurrent) continue;
    if (auto* block = recording_.Add<SLightUndoBlock>()) {
      *block = SLightUndoBlock{};
      block->flags = static_cast<std::uint8_t>(kLightBlockState | (isCurrent ? kLightBlockCurrent : 0));
      block->index = static_cast<std::int32_t>(i);
      block->light = (*lights)[i];
    }
  }
  return recording_.CanChange();
}

// Must run while the lights still have their old colours. The entry can be closed before the new
// ones are set, since the blocks hold the old state and an undo swaps it with whatever is live.
bool CLightTool::RecordIntensityChange(CEditorView* view) {
  if (!RecordLights(view, kLightIntensityName, true)) {
    recording_.Cancel();
    return false;
  }
  recording_.End();
  return true;
}

// Plays one block back and turns it into its own opposite, so the same data serves undo and redo.
// Index -1 means the light is absent and is added; a real index with the state flag swaps the copy
// with the live light; a real index without it removes the light. Calls with null data just do the
// work of the begin and end modes.
bool CLightTool::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (IsBeginMode(mode)) {
    DeselectAll(map);
    reselect_ = -1;
  }
  if (data != nullptr) {
    if (lights == nullptr) return false;
    auto* block = static_cast<SLightUndoBlock*>(data);
    const bool wasCurrent = (block->flags & kLightBlockCurrent) != 0;
    if (block->index == -1) {
      SetLightSelected(block->light, true);
      lights->push_back(block->light);
      lights->back().ComputeDerived();
      block->index = static_cast<std::int32_t>(lights->size() - 1);
      // Dropping the state flag makes the next pass remove this light; with the flag kept it would
      // swap instead. A light brought back stands at the end of the list, whatever its place was
      // before.
      block->flags = wasCurrent ? kLightBlockCurrent : 0;
      if (wasCurrent) reselect_ = block->index;
    } else {
      if (block->index < 0 || static_cast<std::size_t>(block->index) >= lights->size()) return false;
      MapLight& live = (*lights)[static_cast<std::size_t>(block->index)];
      if ((block->flags & kLightBlockState) != 0) {
        // The begin step has deselected everything, so the light is marked here to come back
        // selected.
        SetLightSelected(block->light, true);
        std::swap(block->light, live);
        live.ComputeDerived();
        if (wasCurrent) reselect_ = block->index;
      } else {
        // The copy is taken before the erase, with all edits made since, so that a redo can bring
        // the light back as it was.
        block->light = live;
        lights->erase(lights->begin() + block->index);
        block->index = -1;
      }
    }
  }
  if (IsEndMode(mode) && map != nullptr) {
    UpdateHover(view);
    // The current light is set last, because swaps, additions and removals must all be done before
    // its index can be checked. The valid index also proves that the light list exists.
    if (LightValidIndex(map, reselect_)) {
      SetLightSelected((*lights)[static_cast<std::size_t>(reselect_)], true);
      map->m_lCurrentLight = reselect_;
    }
    UpdateManipulator(map);
    reselect_ = -1;
    UpdateLightPanel(CurrentLightOf(map));
    RecalcIfAutomatic(view);
  }
  return true;
}

// --- the manipulator ---

void CLightTool::MoveSelectedLights(std::uint32_t /*word*/, const float* delta) {
  CEditorMap* map = LightEditorMapOf(g_pActiveView);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr || delta == nullptr) return;
  for (MapLight& light : *lights) {
    if (!IsLightSelected(light)) continue;
    for (int i = 0; i < 3; ++i) light.afPos[i] += delta[i];
    ClampLight(light, *map);
    RebaseLight(light, *map);
  }
}

// Adds a copy of each selected light at the same place and moves the selection to the copies, so
// the drag that follows pulls them away and leaves the originals. The caller has opened the
// recording and checked the map.
void CLightTool::CopySelection(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  const LONG current = map->m_lCurrentLight;
  std::vector<int> copies;
  // The copies are appended unselected, so the loop that reads the count
  // again at each step never copies a copy.
  for (std::size_t i = 0; i < lights->size() && recording_.CanChange(); ++i) {
    if (!IsLightSelected((*lights)[i])) continue;
    // Taken by value, because AddLight grows the vector and could leave a reference dangling.
    const MapLight source = (*lights)[i];
    const bool isCurrent = static_cast<LONG>(i) == current;
    const int copy = AddLight(view, source.fMinRadius, source.fMaxRadius, source.dwDiffuse, source.dwSpecular,
                              D3DXVECTOR3(source.afPos[0], source.afPos[1], source.afPos[2]),
                              LightStoredFloat(source, kGroundOffset), isCurrent);
    if (isCurrent)
      copies.insert(copies.begin(), copy);
    else
      copies.push_back(copy);
  }
  DeselectAll(map);
  // Whichever light is selected last becomes current, so the copy of the current light is first in
  // the list and the list is walked backwards. If lights 2, 4 and 6 of ten are selected and 4 is
  // current, the list is 11, 10, 12 and light 11 is selected last.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) SelectLight(map, *it, true, false);
  UpdateLightPanel(CurrentLightOf(map));
  copying_ = true;
}

// --- mouse and keys ---

bool CLightTool::OnLButtonDownEx(CEditorView* view, const POINT* point, int /*x*/, int /*y*/,
                                 std::uint32_t keyFlags, bool /*doubleClick*/) {
  leftBusy = 0;
  copying_ = false;
  CEditorMap* map = LightEditorMapOf(view);
  if (rightBusy != 0 || map == nullptr || point == nullptr || MapLightsOf(map) == nullptr) return false;
  // The handle is asked before the lights, so a press on it starts a drag even with a light behind
  // it. Shift copies the selection, otherwise the selected lights are recorded and moved.
  if (manipulator_ != nullptr && manipulator_->Press(*point)) {
    const bool copy = (keyFlags & kEditKeyShift) != 0;
    const bool opened = copy ? recording_.Begin(view->GetDocument(), this, kLightCopyingName)
                             : RecordLights(view, kLightMovingName, true);
    if (!opened || !recording_.CanChange()) {
      // Refused: nothing is copied or moved.
      manipulator_->EndDrag();
      recording_.Cancel();
      return false;
    }
    if (copy) CopySelection(view);
    map->m_lHoverLight = -1;
    leftBusy = 1;
    return true;
  }
  UpdateHover(view);
  const int picked = PickLight(view, *point);
  if (picked >= 0) {
    // Ctrl adds the light to the selection or takes it out; a plain click selects it alone.
    SelectLight(map, picked, (keyFlags & kEditKeyCtrl) != 0, false);
    UpdateLightPanel(CurrentLightOf(map));
  } else if ((keyFlags & kEditKeyShift) != 0) {
    // Shift on empty ground starts a selection band with no size yet. It sets leftBusy just like a
    // handle drag, and the button's release tells the two apart.
    band_ = RECT{point->x, point->y, point->x, point->y};
    leftBusy = 1;
  } else {
    DeselectAll(map);
    // A new light floats half its outer radius above the ground: radius 8 gives 4. The same lift
    // goes to the terrain pick and to AddLight as ground offset, so the two agree.
    const float lift = g_LightOptions.defaultMaxRadius * 0.5f;
    POINT cell{-1, -1};
    D3DVECTOR hit{};
    const RECT viewport = view->Viewport();
    CWorldRenderer* renderer = view->GetRenderer();
    if (renderer != nullptr &&
        renderer->PickTerrainOfMap(map, point->x, point->y, &cell, &hit, &viewport, false, lift)) {
      // The light is added once the undo entry has really been opened. If that is refused, the
      // click has just cleared the selection.
      if (recording_.Begin(view->GetDocument(), this, kLightAddingName) && recording_.CanChange()) {
        const int index = AddLight(view, g_LightOptions.defaultMinRadius, g_LightOptions.defaultMaxRadius,
                                   SwapLightColour(g_LightOptions.defaultDiffuse) | 0xFF000000u,
                                   SwapLightColour(g_LightOptions.defaultSpecular) | 0xFF000000u,
                                   D3DXVECTOR3(hit.x, hit.y, hit.z), lift, true);
        SelectLight(map, index, false, false);
        UpdateLightPanel(CurrentLightOf(map));
        RecalcIfAutomatic(view);
        recording_.End();
      } else {
        recording_.Cancel();
      }
    }
  }
  return leftBusy != 0;
}

bool CLightTool::OnMouseMoveEx(CEditorView* view, const POINT* point, int /*x*/, int /*y*/, int /*dx*/, int dy,
                               std::uint32_t keyFlags, bool inside) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr || point == nullptr) return true;
  // During a handle drag the manipulator moves the lights through MoveSelectedLights, and what is
  // left to do here is to show the new position.
  if (rightBusy == 0 && manipulator_ != nullptr && manipulator_->Drag(*point)) {
    UpdateLightPanel(CurrentLightOf(map));
    return true;
  }
  map->m_lHoverLight = -1;
  if (rightBusy != 0) {
    // Each selected light gets the same vertical step, but is held to the limits by its own radii.
    // The keys are read at each move, so the user can change from one radius to the other during
    // the drag.
    if (recording_.CanChange())
      if (std::vector<MapLight>* lights = MapLightsOf(map))
        for (MapLight& light : *lights)
          if (IsLightSelected(light)) ChangeRadii(light, dy, keyFlags);
    UpdateLightPanel(CurrentLightOf(map));
  } else if (leftBusy == 0) {
    UpdateHover(view);
  } else if (inside) {
    // Outside the view the band keeps its last corner.
    band_.right = point->x;
    band_.bottom = point->y;
  }
  return true;
}

// If the screen test can't be set up, the old selection stays. Otherwise it is cleared first,
// which makes the flip below a plain select. The last light found in the band ends up as the
// current one.
void CLightTool::SelectInBand(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  ScreenSelectionTest test;
  if (lights == nullptr || !SetupViewScreenTest(view, band_, &test)) return;
  DeselectAll(map);
  for (std::size_t i = 0; i < lights->size(); ++i) {
    const MapLight& light = (*lights)[i];
    if (!test.ContainsSphere(Vec3{light.afPos[0], -light.afPos[2], light.afPos[1]}, kLightPickRadius)) continue;
    SetLightSelected((*lights)[i], !IsLightSelected(light));
    map->m_lCurrentLight = static_cast<LONG>(i);
    UpdateManipulator(map);
  }
  UpdateLightPanel(CurrentLightOf(map));
}

void CLightTool::OnLButtonUpEx(CEditorView* view, const POINT* /*point*/, int /*x*/, int /*y*/,
                               std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (leftBusy != 0) {
    leftBusy = 0;
    copying_ = false;
    // EndDrag tells whether the manipulator was being dragged. If so the recorded move is
    // complete, otherwise the button was holding a band.
    if (manipulator_ != nullptr && manipulator_->EndDrag()) {
      recording_.End();
      RecalcIfAutomatic(view);
    } else {
      SelectInBand(view);
    }
  }
  UpdateHover(view);
}

std::int32_t CLightTool::OnRButtonDownEx(CEditorView* view, const POINT* /*point*/, int /*x*/, int /*y*/,
                                         std::uint32_t keyFlags, bool inside) {
  CEditorMap* map = LightEditorMapOf(view);
  // A right click during a left drag breaks it off. A band is dropped without selecting anything.
  if (leftBusy != 0) {
    leftBusy = 0;
    copying_ = false;
    // A cancelled drag puts the lights back and leaves no entry.
    if (manipulator_ != nullptr && manipulator_->EndDrag()) recording_.Cancel();
    if (map != nullptr) UpdateManipulator(map);
    return kEditRightReleaseLeft;
  }
  // Starts a change of radii, which needs a key held and a current light. The selected lights are
  // recorded now, before the first mouse move alters them.
  if (inside && (keyFlags & (kEditKeyShift | kEditKeyCtrl)) != 0 && CurrentLightOf(map) != nullptr) {
    if (!RecordLights(view, kLightRadiusName, true)) {
      recording_.Cancel();
      return kEditRightHandled;
    }
    rightBusy = 1;
    // Windows counts these calls, so each hide needs one show. OnRButtonUpEx does that and puts
    // the cursor back where it was, and its test of rightBusy keeps the count even.
    ShowCursor(FALSE);
    GetCursorPos(&savedCursor_);
    return kEditRightCapture;
  }
  return kEditRightNotHandled;
}

void CLightTool::OnRButtonUpEx(CEditorView* view, const POINT* /*point*/, int /*x*/, int /*y*/,
                               std::uint32_t /*keyFlags*/, bool /*inside*/) {
  if (rightBusy == 0) return;
  rightBusy = 0;
  recording_.End();
  SetCursorPos(savedCursor_.x, savedCursor_.y);
  ShowCursor(TRUE);
  UpdateHover(view);
  RecalcIfAutomatic(view);
}

void CLightTool::DeleteSelection(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  // Without a current light nothing is deleted, even if some lights are selected.
  if (lights == nullptr || CurrentLightOf(map) == nullptr) return;
  if (!recording_.Begin(view->GetDocument(), this, kLightDeletingName)) return;
  const LONG current = map->m_lCurrentLight;
  // Goes from the end to the start, so an erase doesn't shift the lights still to be visited. The
  // index is tested before it is lowered: three lights give 2, 1, 0, and the loop ends without
  // using the wrapped value.
  for (std::size_t i = lights->size(); i-- > 0 && recording_.CanChange();) {
    if (!IsLightSelected((*lights)[i])) continue;
    if (auto* block = recording_.Add<SLightUndoBlock>()) {
      *block = SLightUndoBlock{};
      block->flags = static_cast<std::uint8_t>(kLightBlockState |
                                               (static_cast<LONG>(i) == current ? kLightBlockCurrent : 0));
      // Index -1 marks the light as absent from the map, so the first undo adds it from the stored
      // copy.
      block->index = -1;
      block->light = (*lights)[i];
    }
    // Asked between storing and erasing, so a light whose block was refused stays in the map.
    if (!recording_.CanChange()) break;
    lights->erase(lights->begin() + static_cast<std::ptrdiff_t>(i));
  }
  recording_.End();
  DeselectAll(map);
  UpdateHover(view);
  UpdateLightPanel(nullptr);
  RecalcIfAutomatic(view);
}

bool CLightTool::OnKeyDown(CEditorView* view, UINT key) {
  if (key == kLightDeleteKey) DeleteSelection(view);
  return true;
}

bool CLightTool::OnMouseLeave(CEditorView* view) {
  UpdateHover(view);
  return false;
}

void CLightTool::SelectAll(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr) return;
  for (MapLight& light : *lights) SetLightSelected(light, true);
  // A valid current light is kept; otherwise the last light of the list takes its place.
  if (CurrentLightOf(map) == nullptr && !lights->empty()) map->m_lCurrentLight = static_cast<LONG>(lights->size() - 1);
  UpdateManipulator(map);
  UpdateLightPanel(CurrentLightOf(map));
}

void CLightTool::InvertSelection(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  if (lights == nullptr) return;
  // The current light is chosen anew and becomes the selected one with the highest index, or none
  // if the inversion leaves nothing selected.
  map->m_lCurrentLight = -1;
  for (std::size_t i = 0; i < lights->size(); ++i) {
    MapLight& light = (*lights)[i];
    SetLightSelected(light, !IsLightSelected(light));
    if (IsLightSelected(light)) map->m_lCurrentLight = static_cast<LONG>(i);
  }
  UpdateManipulator(map);
  UpdateLightPanel(CurrentLightOf(map));
}

void CLightTool::ClearSelection(CEditorView* view) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return;
  DeselectAll(map);
  UpdateLightPanel(nullptr);
}

// Does more than the status text: it also works out the placing preview and draws the lights, the
// band and the manipulator. The preview is switched off first, so it shows just when every
// condition holds in this very call.
void CLightTool::GetStatusText(CEditorView* view, int x, int y) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return;
  map->m_bLightPreviewShown = false;
  if (rightBusy == 0) {
    POINT cell{-1, -1};
    D3DVECTOR hit{};
    const RECT viewport = view->Viewport();
    CWorldRenderer* renderer = view->GetRenderer();
    const float lift = g_LightOptions.defaultMaxRadius * 0.5f;
    if (renderer == nullptr || !renderer->PickTerrainOfMap(map, x, y, &cell, &hit, &viewport, false, lift)) {
      SetStatusField(kViewFieldCursor, nullptr);
    } else {
      SetStatusField(kViewFieldCursor, "x: %0.2f  z: %0.2f  y: %0.2f", hit.x, -hit.z, hit.y);
      POINT client{};
      const bool highlighted = manipulator_ != nullptr && manipulator_->ActiveAxis() != kManipulatorNoAxis;
      // The preview shows where a click would add a light. It is held back while a click would do
      // something else: over a light or a handle, during a drag or band, while navigating, or with
      // the cursor outside the view.
      if (map->m_lHoverLight < 0 && leftBusy == 0 && g_pNavigationOverride == nullptr &&
          LightCursorInView(view, &client) && !highlighted) {
        MapLight& preview = map->m_LightPreview;
        preview = MapLight();
        preview.afPos[0] = hit.x;
        preview.afPos[1] = hit.y;
        preview.afPos[2] = hit.z;
        preview.fMinRadius = g_LightOptions.defaultMinRadius;
        preview.fMaxRadius = g_LightOptions.defaultMaxRadius;
        ClampLight(preview, *map);
        preview.ComputeDerived();
        map->m_bLightPreviewShown = true;
      }
    }
  }
  DrawEditorLights(view);
  // The lights are drawn by now, so a tool without a manipulator still shows them.
  if (manipulator_ == nullptr) return;
  if (manipulator_->IsDragging())
    SetStatusTextF(0, "%s", copying_ ? "Copying" : "Moving");
  else if (leftBusy != 0)
    DrawViewRubberBand(view, band_.left, band_.top, band_.right, band_.bottom);
  const RECT viewport = view->Viewport();
  manipulator_->Draw(CEditorView::Device(), view->Camera().GetViewMatrix(),
                     view->Camera().GetProjectionMatrix(&viewport), viewport.right - viewport.left,
                     viewport.bottom - viewport.top, viewport.left, viewport.top);
}

// --- the panel ---

void CLightTool::ApplyPanelValue(CEditorView* view, int control, float value) {
  CEditorMap* map = LightEditorMapOf(view);
  MapLight* light = CurrentLightOf(map);
  if (light == nullptr) return;
  switch (control) {
    case kLightXSpinner:
      light->afPos[0] = value;
      RebaseLight(*light, *map);
      break;
    case kLightYSpinner:
      // The offset takes the same step as the height and the correction stays: going from 7 to 9
      // turns offset 2 into 4. This must come before the next line, as it needs the old height.
      LightSetStoredFloat(*light, kGroundOffset, LightStoredFloat(*light, kGroundOffset) + (value - light->afPos[1]));
      light->afPos[1] = value;
      break;
    case kLightZSpinner:
      light->afPos[2] = -value;
      RebaseLight(*light, *map);
      break;
    case kLightMinRadiusSpinner:
      light->fMinRadius = value;
      g_LightOptions.defaultMinRadius = value;
      break;
    case kLightMaxRadiusSpinner:
      light->fMaxRadius = value;
      g_LightOptions.defaultMaxRadius = value;
      break;
    default:
      return;
  }
  light->ComputeDerived();
  if (control == kLightXSpinner || control == kLightYSpinner || control == kLightZSpinner) UpdateManipulator(map);
}

// Gives the selected lights one colour. OnCommand calls it with a current light at hand, which
// guarantees the map and its light list.
void CLightTool::ChangeColour(CEditorView* view, bool diffuse, DWORD chosen) {
  CEditorMap* map = LightEditorMapOf(view);
  std::vector<MapLight>* lights = MapLightsOf(map);
  const DWORD colour = SwapLightColour(chosen) | 0xFF000000u;
  bool changed = false;
  for (std::size_t i = 0; i < lights->size(); ++i) {
    MapLight& light = (*lights)[i];
    DWORD& target = diffuse ? light.dwDiffuse : light.dwSpecular;
    if (!IsLightSelected(light) || target == colour) continue;
    // The undo entry is made at the first light that really differs, so choosing the same colour
    // again leaves no empty step. It covers all selected lights at once, hence it is made one time
    // and before the first write.
    if (!changed) {
      if (!RecordLights(view, kLightColourName, true)) {
        recording_.Cancel();
        return;
      }
      recording_.End();
      changed = true;
    }
    target = colour;
    light.ComputeDerived();
  }
  if (const MapLight* current = CurrentLightOf(map)) {
    g_LightOptions.defaultDiffuse = SwapLightColour(current->dwDiffuse) & 0x00FFFFFFu;
    g_LightOptions.defaultSpecular = SwapLightColour(current->dwSpecular) & 0x00FFFFFFu;
  }
  if (changed) RecalcIfAutomatic(view);
}

// Handles the panel in two parts. Buttons and boxes that concern the whole map or the options come
// first and work without a current light; the colour buttons and spinners after them need one. The
// result is false except where a typed value is refused.
bool CLightTool::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return false;
  const int control = static_cast<int>(LOWORD(wParam));
  if (message == WM_COMMAND) {
    switch (control) {
      case kLightCalculateButton:
        Recalculate(view);
        return false;
      case kLightIntensityButton: {
        const std::vector<MapLight>* lights = MapLightsOf(map);
        const bool any = lights != nullptr && std::any_of(lights->begin(), lights->end(), IsLightSelected);
        // With no light selected the dialog isn't opened, as it would have nothing to scale.
        if (any) {
          inDialog_ = true;
          (g_pfnIntensityDialog != nullptr ? g_pfnIntensityDialog : &ShowLightIntensityDialog)(EditorMainWindow(), view);
          inDialog_ = false;
        }
        UpdateLightPanel(CurrentLightOf(map));
        return false;
      }
      case kLightAutomaticBox:
      case kLightShowPlacingBox:
      case kLightShowAllRadio:
      case kLightShowMinimumRadio:
      case kLightShowCentreRadio:
      case kLightNoColourRadio:
      case kLightDiffuseColourRadio:
      case kLightSpecularColourRadio: {
        // The box's state goes into its option.
        HWND box = lParam != 0 ? reinterpret_cast<HWND>(lParam) : LightPanelControl(control);
        if (box != nullptr) WXReadBoundValue(box, nullptr);
        return false;
      }
      default:
        break;
    }
  }
  MapLight* current = CurrentLightOf(map);
  if (current == nullptr) return false;
  if (message == WM_COMMAND && (control == kLightDiffuseButton || control == kLightSpecularButton)) {
    const bool diffuse = control == kLightDiffuseButton;
    // The chooser works in the panel's byte order without alpha. ChangeColour swaps the answer
    // back and sets full alpha.
    const DWORD initial = SwapLightColour(diffuse ? current->dwDiffuse : current->dwSpecular) & 0x00FFFFFFu;
    DWORD chosen = initial;
    if (g_pfnColourChooser != nullptr) {
      if (!g_pfnColourChooser(EditorMainWindow(), initial, &chosen)) return false;
    } else {
      // The control kit's chooser answers the colour it was given when
      // cancelled, which then changes nothing.
      BYTE apply = 0;
      chosen = WXDialogBox(EditorMainWindow(), initial, &apply, &IgnoreChooserColour,
                           static_cast<DWORD>(control), 0, 0, "Select color", false);
    }
    ChangeColour(view, diffuse, chosen & 0x00FFFFFFu);
    LightShowColour(control, chosen & 0x00FFFFFFu);
    return false;
  }
  if (!LightIsPanelSpinner(control)) return false;
  switch (message) {
    case WX_SPIN_TRACKSTART:
      // One drag of a spinner makes one undo step. The entry is opened here, the values that
      // follow change the light within it, and the end of tracking closes it, or cancels it if the
      // value is the same as before. A drag from 2 over 3 and 4 to 5 is undone straight to 2.
      recording_.Cancel();
      spinTracking_ = RecordLights(view, kLightAttributeName, false);
      break;
    case WX_SPIN_VALUESET:
      // While tracking, the entry is already open and lighting waits for the end. A value set
      // outside tracking gets an entry of its own and is finished at once.
      if (spinTracking_) {
        if (recording_.CanChange()) ApplyPanelValue(view, control, LightSpinValue(lParam));
      } else if (RecordLights(view, kLightAttributeName, false)) {
        ApplyPanelValue(view, control, LightSpinValue(lParam));
        recording_.End();
        LightRefreshRadiusLimits();
        RecalcIfAutomatic(view);
      } else {
        recording_.Cancel();
        // The spinner already shows the refused value, so the panel is filled again from the
        // unchanged light.
        UpdateLightPanel(current);
      }
      break;
    case WX_SPIN_TRACKCHANGED:
      spinTracking_ = false;
      if (recording_.IsOpen()) {
        recording_.End();
        RecalcIfAutomatic(view);
      }
      UpdateLightPanel(CurrentLightOf(map));
      break;
    case WX_SPIN_TRACKSAME:
      spinTracking_ = false;
      if (recording_.IsOpen()) recording_.Cancel();
      UpdateLightPanel(CurrentLightOf(map));
      break;
    case WX_SPIN_TEXTCHANGE: {
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      // Kinds WX_SPIN_TYPING and WX_SPIN_SET are left alone here, as is anything that arrives
      // during tracking, where WX_SPIN_VALUESET does the work.
      if (change == nullptr || change->kind == WX_SPIN_TYPING || change->kind == WX_SPIN_SET || spinTracking_)
        break;
      if (!RecordLights(view, kLightAttributeName, false)) {
        recording_.Cancel();
        if (result != nullptr) *result = 1;
        return true;
      }
      ApplyPanelValue(view, control, LightSpinValue(lParam));
      recording_.End();
      LightRefreshRadiusLimits();
      RecalcIfAutomatic(view);
      break;
    }
    default:
      break;
  }
  return false;
}

// --- activation ---

void CLightTool::Activate(CEditorView* view, bool active) {
  CEditorMap* map = LightEditorMapOf(view);
  // Made at the first activation with a view and kept until Shutdown, so changing tools doesn't
  // build it again.
  if (view != nullptr && manipulator_ == nullptr)
    manipulator_ = std::make_unique<CAxisManipulator>(CEditorView::Device(), &CLightTool::MoveSelectedLights);
  if (map != nullptr) map->m_bLightPreviewShown = false;
  if (active && map != nullptr) {
    UpdateHover(view);
    UpdateManipulator(map);
    UpdatePositionLimits(map);
  }
}

void CLightTool::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  CEditorMap* map = LightEditorMapOf(view);
  if (map == nullptr) return;
  // The other view may show another map, so hover, bounds, spinner limits and panel are all taken
  // from it anew.
  UpdateHover(view);
  UpdateManipulator(map);
  UpdatePositionLimits(map);
  UpdateLightPanel(CurrentLightOf(map));
}

// The tool is a global object that outlives the device, so the manipulator made with that device
// has to be let go here and not in a destructor at exit. The busy flags are cleared too, so a
// later activation doesn't start in the middle of a drag.
void CLightTool::Shutdown() {
  recording_.Forget();
  manipulator_.reset();
  leftBusy = rightBusy = 0;
  copying_ = spinTracking_ = false;
}
