/*
 * Edits the water materials of a document through two combo boxes, five spinners and four colour
 * buttons, and makes each change undoable. The combo boxes hold the selection: CurrentMaterial and
 * CurrentMap read it back whenever a control is filled or a value is stored, so no index is cached
 * here. A change runs Record, then writes to the live material, then End, or Cancel when nothing
 * changed; both spinners and colour picks share the one g_WaterRecording. A replay goes through
 * ApplyUndoData, which exchanges the stored values with the live ones, so the same block serves
 * undo and redo.
 */
#include "editor/terrain/WaterMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/SpinControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/ToolPalette.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"

// The position in this array is the map number: Fill stores it as item data and FieldOf uses it to
// index aLayers, so the order must match the order of the layers.
const char* const kWaterMapNames[kWaterMapCount] = {"Normal map 1", "Normal map 2", "Normal map 3", "Reflection map"};

namespace {

CWaterMaterialAction g_WaterMaterialAction;
// Open from Record until End or Cancel. A spinner drag keeps it open across several messages,
// which is why it lives outside the calls.
UndoRecording g_WaterRecording;
PFNWATERCOLORCHOOSER g_pfnWaterChooser = nullptr;
// The chooser's "Apply immediately" box.
BYTE g_bWaterColorApply = 1;
// The view of the running pick (the chooser's callback has only words).
CEditorView* g_pWaterPickView = nullptr;

// The result points into the document, so callers fetch it again for each message. Null means
// there is no view or no document; an empty list is a separate case, which callers test before
// they index.
std::vector<SWaterMaterial>* MaterialsOf(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  return document != nullptr ? &document->m_WaterMaterials : nullptr;
}

HWND WaterControl(int id) {
  HWND group = g_WaterMaterialAction.window;
  return group != nullptr ? FindPaletteControl(group, id) : nullptr;
}

// Null for an id that is not one of the four colour buttons. PickCallback tests for it because its
// id comes back through the chooser; Refresh and PickColor dereference at once, so they may pass
// only these four ids.
SWaterColor* ColorField(SWaterMaterial& m, int button) {
  switch (button) {
    case kWaterAmbientButton:
      return &m.ambient;
    case kWaterDiffuseButton:
      return &m.diffuse;
    case kWaterSpecularButton:
      return &m.specular;
    case kWaterEmissiveButton:
      return &m.emissive;
    default:
      return nullptr;
  }
}

// The values of one material exchanged with the block's; the name stays.
void ExchangeValues(SWaterMaterial& live, SWaterMaterial& stored) {
  // The swap carries the names along too, so they are put back afterwards: the live material
  // regains its own name, and the block gets back the null that Record stored. Without this an
  // undo would wipe the material's name.
  const char* name = live.pszName;
  std::swap(live, stored);
  stored.pszName = live.pszName;
  live.pszName = name;
}

// The value type must stay float: OnCommand copies the bits of the reported word straight into a
// float. Two decimals are enough to show the finest step used in the rows, 0.01.
SWXControlBinding SpinRow(int id, float minimum, float maximum, float step) {
  SWXControlBinding row;
  row.id = id;
  row.decimals = 2;
  row.minimum = minimum;
  row.maximum = maximum;
  row.step = step;
  row.valueType = WX_VALUE_FLOAT;
  // The texts the controls write themselves are no user's change.
  row.ignoreOwnText = 1;
  return row;
}

SWXControlBinding ColourRow(int id, bool alpha) {
  SWXControlBinding row;
  row.id = id;
  row.decimals = 0xFFFF;
  row.valueType = static_cast<std::uint16_t>(WX_BUTTON_FLOAT_COLOUR | (alpha ? WX_BUTTON_ALPHA : 0));
  row.colour = 0;
  return row;
}

// Runs while the chooser is open and writes the colour into the live material, so the views show
// it before the user has decided. The second word is the button id that PickColor passed as the
// first argument. Outside a pick g_pWaterPickView is null and the call does nothing.
void PickCallback(DWORD colour, DWORD button, DWORD /*unused*/, DWORD /*unused2*/, int /*final*/) {
  std::vector<SWaterMaterial>* materials = MaterialsOf(g_pWaterPickView);
  if (materials == nullptr || materials->empty()) return;
  SWaterMaterial& m = (*materials)[static_cast<std::size_t>(g_WaterMaterialAction.CurrentMaterial(g_pWaterPickView))];
  SWaterColor* field = ColorField(m, static_cast<int>(button));
  if (field == nullptr) return;
  *field = UnpackWaterColor(colour);
  if (HWND control = WaterControl(static_cast<int>(button)))
    SendMessageA(control, WX_BUTTON_SETCOLOR, reinterpret_cast<WPARAM>(&field->fRed), 0);
  if (g_pWaterPickView->GetDocument() != nullptr) g_pWaterPickView->GetDocument()->RedrawViews(false);
}

}  // namespace

CWaterMaterialAction& WaterMaterialAction() { return g_WaterMaterialAction; }

void SetWaterColorChooser(PFNWATERCOLORCHOOSER chooser) { g_pfnWaterChooser = chooser; }

DWORD PackWaterColor(const SWaterColor& colour) {
  const float channels[4] = {colour.fRed, colour.fGreen, colour.fBlue, colour.fAlpha};
  return WXPackFloatColour(channels);
}

SWaterColor UnpackWaterColor(DWORD packed) {
  // For example 0x80FF4000 gives red 0, green 64/255 = 0.251, blue 1 and alpha 128/255 = 0.502.
  // The top byte needs no mask, since the shift leaves only its eight bits.
  const float scale = 1.0f / 255.0f;
  return SWaterColor{static_cast<float>(packed & 0xFFu) * scale, static_cast<float>((packed >> 8) & 0xFFu) * scale,
                     static_cast<float>((packed >> 16) & 0xFFu) * scale, static_cast<float>(packed >> 24) * scale};
}

std::vector<SWXControlBinding> WaterMaterialRows() {
  // Only the diffuse colour is given an alpha channel. PickColor makes the same choice when it
  // opens the chooser, so the two must be changed together.
  return {SpinRow(kWaterSharpnessSpin, 0.0f, 1000.0f, 1.0f), SpinRow(kWaterScaleXSpin, 0.0f, 1000.0f, 0.1f),
          SpinRow(kWaterScaleYSpin, 0.0f, 1000.0f, 0.1f),     SpinRow(kWaterDirXSpin, -10.0f, 10.0f, 0.01f),
          SpinRow(kWaterDirYSpin, -10.0f, 10.0f, 0.01f),      ColourRow(kWaterAmbientButton, false),
          ColourRow(kWaterDiffuseButton, true),               ColourRow(kWaterSpecularButton, false),
          ColourRow(kWaterEmissiveButton, false)};
}

// Reads the item data and not the list position, so the answer stays right even if a combo box
// orders its entries differently. With no selection, CB_GETCURSEL gives -1 and the answer falls
// back to 0. It is 0 for an empty list as well, so callers must rule that out before indexing.
int CWaterMaterialAction::CurrentMaterial(CEditorView* view) const {
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  HWND combo = WaterControl(kWaterMaterialCombo);
  if (materials == nullptr || combo == nullptr) return 0;
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  const LRESULT index = at >= 0 ? SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : -1;
  return index >= 0 && static_cast<std::size_t>(index) < materials->size() ? static_cast<int>(index) : 0;
}

int CWaterMaterialAction::CurrentMap() const {
  HWND combo = WaterControl(kWaterMapCombo);
  if (combo == nullptr) return 0;
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  const LRESULT map = at >= 0 ? SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : 0;
  return map >= 0 && map < kWaterMapCount ? static_cast<int>(map) : 0;
}

// Sharpness belongs to the whole material, so it is the same field whichever map is chosen; the
// scales and directions are kept per layer. The map is clamped, so 7 would act as 3. Callers here
// dereference the result directly and may pass only the five spinner ids.
float* CWaterMaterialAction::FieldOf(SWaterMaterial& material, int map, int control) {
  SWaterLayer& layer = material.aLayers[std::clamp(map, 0, kWaterMapCount - 1)];
  switch (control) {
    case kWaterSharpnessSpin:
      return &material.fSpecularSharpness;
    case kWaterScaleXSpin:
      return &layer.fScaleX;
    case kWaterScaleYSpin:
      return &layer.fScaleY;
    case kWaterDirXSpin:
      return &layer.fDirX;
    case kWaterDirYSpin:
      return &layer.fDirY;
    default:
      return nullptr;
  }
}

void CWaterMaterialAction::Fill(CEditorView* view) {
  HWND materialsCombo = WaterControl(kWaterMaterialCombo);
  HWND mapCombo = WaterControl(kWaterMapCombo);
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  if (materialsCombo != nullptr) {
    SendMessageA(materialsCombo, CB_RESETCONTENT, 0, 0);
    if (materials != nullptr)
      for (std::size_t i = 0; i < materials->size(); ++i) {
        // CB_ADDSTRING needs a string to read, so a material without a name is listed as an empty
        // entry and keeps its place in the list.
        const char* name = (*materials)[i].pszName != nullptr ? (*materials)[i].pszName : "";
        const LRESULT at = SendMessageA(materialsCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at >= 0) SendMessageA(materialsCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
      }
    SendMessageA(materialsCombo, CB_SETCURSEL, 0, 0);
  }
  if (mapCombo != nullptr) {
    SendMessageA(mapCombo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kWaterMapCount; ++i) {
      const LRESULT at = SendMessageA(mapCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kWaterMapNames[i]));
      if (at >= 0) SendMessageA(mapCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    SendMessageA(mapCombo, CB_SETCURSEL, 0, 0);
  }
  // Comes last because Refresh takes the material and the map from the selections just made.
  Refresh(view);
}

void CWaterMaterialAction::Refresh(CEditorView* view) {
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  if (materials == nullptr || materials->empty()) return;
  SWaterMaterial& m = (*materials)[static_cast<std::size_t>(CurrentMaterial(view))];
  const int map = CurrentMap();
  for (int spin : {kWaterSharpnessSpin, kWaterScaleXSpin, kWaterScaleYSpin, kWaterDirXSpin, kWaterDirYSpin})
    if (HWND control = WaterControl(spin))
      SendMessageA(control, WX_SPIN_SETVALUE, 2, reinterpret_cast<LPARAM>(FieldOf(m, map, spin)));
  for (int button : {kWaterAmbientButton, kWaterDiffuseButton, kWaterSpecularButton, kWaterEmissiveButton})
    if (HWND control = WaterControl(button))
      SendMessageA(control, WX_BUTTON_SETCOLOR, reinterpret_cast<WPARAM>(&ColorField(m, button)->fRed), 0);
}

void CWaterMaterialAction::OnViewActivated(CEditorView* view, CEditorView* /*previous*/) {
  if (view != nullptr) Fill(view);
}

// Must run before the material is touched, as the block is a snapshot of the old values. The index
// goes in as the block's value, which is how ApplyUndoData finds the material later. True with no
// block means the change may go ahead without being stored.
bool CWaterMaterialAction::Record(CEditorView* view) {
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  if (materials == nullptr || materials->empty()) return false;
  const int index = CurrentMaterial(view);
  if (!g_WaterRecording.Begin(view->GetDocument(), this, kWaterMaterialActionName)) return false;
  auto* block = g_WaterRecording.Add<SWaterMaterialBlock>(index);
  if (!g_WaterRecording.CanChange()) return false;
  if (block != nullptr) {
    block->values = (*materials)[static_cast<std::size_t>(index)];
    block->values.pszName = nullptr;
  }
  return true;
}

// Records before the chooser opens, because PickCallback may already change the live field while
// it is up. Start and answer are compared as packed words, so a difference too small for a step of
// 1/255 counts as none: 0.501 and 0.502 both pack to 128.
void CWaterMaterialAction::PickColor(CEditorView* view, int button) {
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  if (materials == nullptr || materials->empty() || !Record(view)) return;
  SWaterMaterial& m = (*materials)[static_cast<std::size_t>(CurrentMaterial(view))];
  const DWORD start = PackWaterColor(*ColorField(m, button));
  HWND control = WaterControl(button);
  HWND owner = control != nullptr ? GetAncestor(control, GA_ROOT) : nullptr;
  g_pWaterPickView = view;
  const PFNWATERCOLORCHOOSER chooser = g_pfnWaterChooser != nullptr ? g_pfnWaterChooser : &WXDialogBox;
  const DWORD chosen = chooser(owner, start, &g_bWaterColorApply, &PickCallback, static_cast<DWORD>(button), 0, 0,
                               kWaterColorCaption, button == kWaterDiffuseButton);
  g_pWaterPickView = nullptr;
  if (chosen == start) {
    g_WaterRecording.Cancel();
  } else {
    // What the chooser answered is what the field keeps.
    *ColorField((*materials)[static_cast<std::size_t>(CurrentMaterial(view))], button) = UnpackWaterColor(chosen);
    g_WaterRecording.End();
  }
  Refresh(view);
}

bool CWaterMaterialAction::OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view,
                                     LRESULT* /*result*/) {
  const int id = static_cast<int>(LOWORD(wParam));
  if (message == WM_COMMAND) {
    const int code = HIWORD(wParam);
    // A new choice in either combo box changes only what the controls show, so nothing is
    // recorded.
    if ((id == kWaterMaterialCombo || id == kWaterMapCombo) && code == CBN_SELCHANGE) {
      Refresh(view);
    } else if (code == BN_CLICKED && (id == kWaterAmbientButton || id == kWaterDiffuseButton ||
                                      id == kWaterSpecularButton || id == kWaterEmissiveButton)) {
      PickColor(view, id);
    }
    return false;
  }
  const bool valueControl = id == kWaterSharpnessSpin || id == kWaterScaleXSpin || id == kWaterScaleYSpin ||
                            id == kWaterDirXSpin || id == kWaterDirYSpin;
  if (!valueControl) return false;
  auto store = [&] {
    const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
    std::vector<SWaterMaterial>* materials = MaterialsOf(view);
    if (change == nullptr || materials == nullptr || materials->empty()) return;
    float value = 0.0f;
    // The change carries the float's bits in an integer word, so they are copied and not
    // converted. Infinities and NaN are dropped before they can reach the material.
    std::memcpy(&value, &change->value, sizeof(value));
    if (!std::isfinite(value)) return;
    *FieldOf((*materials)[static_cast<std::size_t>(CurrentMaterial(view))], CurrentMap(), id) = value;
    if (view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(false);
  };
  switch (message) {
    // A drag sends a start, then any number of values, then one closing message. The whole drag
    // thus becomes one undo step, and a drag that ends where it began is cancelled and leaves
    // none.
    case WX_SPIN_TRACKSTART:
      Record(view);
      break;
    case WX_SPIN_VALUESET:
      store();
      break;
    case WX_SPIN_TRACKCHANGED:
      g_WaterRecording.End();
      break;
    case WX_SPIN_TRACKSAME:
      g_WaterRecording.Cancel();
      Refresh(view);
      break;
    case WX_SPIN_TEXTCHANGE: {
      // A step to the value the field holds changes nothing.
      const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
      std::vector<SWaterMaterial>* materials = MaterialsOf(view);
      if (change == nullptr || materials == nullptr || materials->empty()) break;
      float value = 0.0f;
      std::memcpy(&value, &change->value, sizeof(value));
      if (value == *FieldOf((*materials)[static_cast<std::size_t>(CurrentMaterial(view))], CurrentMap(), id)) break;
      // Typed text has no start or closing message of its own here, so each accepted text opens
      // and closes its own undo step.
      if (Record(view)) {
        store();
        g_WaterRecording.End();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

bool CWaterMaterialAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) {
  // The end call comes apart from the block calls, so the controls and views are redrawn there and
  // not for each block.
  if (IsEndMode(mode)) {
    Refresh(view);
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(false);
    return true;
  }
  if (!IsBlockMode(mode) || data == nullptr) return true;
  std::vector<SWaterMaterial>* materials = MaterialsOf(view);
  // The stored index may not fit the present list, so it is checked before use; false reports that
  // the block could not be replayed.
  if (materials == nullptr || value < 0 || static_cast<std::size_t>(value) >= materials->size()) return false;
  ExchangeValues((*materials)[static_cast<std::size_t>(value)], static_cast<SWaterMaterialBlock*>(data)->values);
  return true;
}
