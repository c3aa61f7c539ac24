/*
 * Runs a modal dialog that previews scaled light colours on the live map. ShowLightIntensityDialog
 * copies every light's colours, and IntensityProc scales from those copies at each change, so
 * factors don't pile up. When the dialog closes, the old colours go back first, whatever the
 * answer. After OK the light tool then records them for undo, and the factors are applied once
 * more.
 */
#include "editor/tools/LightIntensityDialog.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/LightTool.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// One light's colours at opening, matched to the light by its index in the map's list.
struct SColourCopy {
  DWORD diffuse;
  DWORD specular;
};

// Lives on the stack of ShowLightIntensityDialog while the modal dialog runs. The bound rows point
// at diffuse and specular, so the object must not move or be copied once the controls are bound.
struct SIntensityState {
  CEditorView* view = nullptr;
  CEditorMap* map = nullptr;
  float diffuse = 1.0f;
  float specular = 1.0f;
  // The colours of every light of the map as the dialog opened.
  std::vector<SColourCopy> copies;
  SWXControlBinding rows[3];
};

SWXControlBinding FactorRow(int id, float* variable) {
  SWXControlBinding row;
  row.id = id;
  row.minimum = kLightIntensityMinimum;
  row.maximum = kLightIntensityMaximum;
  row.step = 0.02f;
  row.decimals = 2;
  row.valueType = WX_VALUE_FLOAT;
  row.variable = variable;
  return row;
}

std::vector<MapLight>* LightsOf(SIntensityState& s) { return MapLightsOf(s.map); }

// The copied colours scaled by the factors onto the selected lights.
void ApplyFactors(SIntensityState& s) {
  std::vector<MapLight>* lights = LightsOf(s);
  if (lights == nullptr) return;
  for (std::size_t i = 0; i < lights->size() && i < s.copies.size(); ++i) {
    MapLight& light = (*lights)[i];
    if (!IsLightSelected(light)) continue;
    // Scales the copy, not the live colour. A byte of 64 goes to 128 at factor 2 and to 192 at
    // factor 3; scaling the live value would multiply the two factors.
    light.dwDiffuse = ScaleLightColour(s.copies[i].diffuse, s.diffuse);
    light.dwSpecular = ScaleLightColour(s.copies[i].specular, s.specular);
    light.ComputeDerived();
  }
}

// Puts back every light, selected or not. For lights that were left alone this writes the same
// colours again.
void RestoreColours(SIntensityState& s) {
  std::vector<MapLight>* lights = LightsOf(s);
  if (lights == nullptr) return;
  for (std::size_t i = 0; i < lights->size() && i < s.copies.size(); ++i) {
    (*lights)[i].dwDiffuse = s.copies[i].diffuse;
    (*lights)[i].dwSpecular = s.copies[i].specular;
    (*lights)[i].ComputeDerived();
  }
}

// The static lighting while the lights are shown: the light tool current
// or "Always show lights" on.
bool LightsShown() {
  return g_pCurrentEditTool == &LightTool() || EditorCommandTargets().ViewFlag(kViewFlagLights);
}

// Skips the costly lighting pass while the lights aren't shown. The refresh button goes round this
// and recalculates in any case.
void RecalcIfShown(SIntensityState& s) {
  if (s.map != nullptr && LightsShown()) EditorRecalcLights(*s.map, {});
}

void Redraw(SIntensityState& s) {
  if (s.view != nullptr && s.view->GetDocument() != nullptr) s.view->GetDocument()->RedrawViews(false);
}

void ReadFactors(HWND dialog, SIntensityState& s) {
  WXReadBoundValues(dialog);
  // A value of 300 is held to 255. A NaN ends up as the minimum, because fmax returns its other
  // argument then.
  s.diffuse = std::fmin(std::fmax(s.diffuse, kLightIntensityMinimum), kLightIntensityMaximum);
  s.specular = std::fmin(std::fmax(s.specular, kLightIntensityMinimum), kLightIntensityMaximum);
}

INT_PTR IntensityProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* s = reinterpret_cast<SIntensityState*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    s->rows[0] = FactorRow(kLightIntensityDiffuseSpin, &s->diffuse);
    s->rows[1] = FactorRow(kLightIntensitySpecularSpin, &s->specular);
    // The result -1 counts as a cancel, since the caller looks for 1.
    if (!WXBindControls(dialog, s->rows)) EndDialog(dialog, -1);
    return TRUE;
  }
  auto* s = reinterpret_cast<SIntensityState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Windows sends some messages before WM_INITDIALOG, when the pointer isn't stored yet.
  if (s == nullptr) return FALSE;
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TRACKCHANGED) {
    ReadFactors(dialog, *s);
    // The new value itself (the control may tell before its variable).
    if (message == WX_SPIN_VALUESET && lParam != 0) {
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      float value = 0.0f;
      std::memcpy(&value, &change->value, sizeof value);
      // A value that isn't finite is dropped, which leaves the factor ReadFactors has just set.
      if (std::isfinite(value)) {
        if (static_cast<int>(wParam) == kLightIntensityDiffuseSpin) s->diffuse = value;
        if (static_cast<int>(wParam) == kLightIntensitySpecularSpin) s->specular = value;
      }
    }
    ApplyFactors(*s);
    RecalcIfShown(*s);
    Redraw(*s);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kLightIntensityRefresh:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      ReadFactors(dialog, *s);
      ApplyFactors(*s);
      if (s->map != nullptr) EditorRecalcLights(*s->map, {});
      Redraw(*s);
      return TRUE;
    case IDOK:
      // OK just takes the last factors. They are applied by the caller, after the undo entry has
      // been made.
      ReadFactors(dialog, *s);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 2);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

DWORD ScaleLightColour(DWORD colour, float factor) {
  DWORD scaled = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float value = static_cast<float>((colour >> shift) & 0xFFu) * factor;
    // NaN and negatives give 0.
    const DWORD byte = value >= 255.0f ? 255u : (value > 0.0f ? static_cast<DWORD>(value) : 0u);
    // Each byte is at most 255 here, so none spills into its neighbour. Alpha is scaled like the
    // rest: 0xFF806432 at 0.5 gives 0x7F403219.
    scaled |= byte << shift;
  }
  return scaled;
}

void ShowLightIntensityDialog(HWND parent, CEditorView* view) {
  SIntensityState state;
  state.view = view;
  state.map = view != nullptr ? static_cast<CEditorMap*>(view->GetMap()) : nullptr;
  std::vector<MapLight>* lights = LightsOf(state);
  if (lights == nullptr) return;
  for (const MapLight& light : *lights) state.copies.push_back({light.dwDiffuse, light.dwSpecular});
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLightIntensityDialog), parent,
                                         IntensityProc, reinterpret_cast<LPARAM>(&state));
  // The order matters: recording must see the old colours, or undo would bring back the scaled
  // ones. If recording is refused, the old colours simply stay.
  RestoreColours(state);
  // The undo entry holds the old colours; the new ones go on after it.
  if (result == 1 && LightTool().RecordIntensityChange(view)) ApplyFactors(state);
  RecalcIfShown(state);
  Redraw(state);
}
