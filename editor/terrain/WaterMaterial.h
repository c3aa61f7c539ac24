// The "Water" section of the texturing page's "Levels" group: the
// scenario's water materials, their four colours, specular sharpness and
// the scale and direction of their three normal maps and reflection map.
// One plain action (button 1338) fills the controls, records every change
// as "Water material changing" and replays it.
//
// Undo block: the material's values before the change (all but its name);
// the block's value is the material's index, and a replay exchanges the
// values with that material whichever one the combo box shows then.
#pragma once

#include <cstdint>
#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"

class CEditorDocument;

inline constexpr int kWaterMaterialButton = 1338;
inline constexpr int kWaterMaterialGroup = 1203;
inline constexpr int kWaterMaterialCombo = 1823;
inline constexpr int kWaterMapCombo = 1824;
inline constexpr int kWaterAmbientButton = 1809;
inline constexpr int kWaterDiffuseButton = 1810;
inline constexpr int kWaterSpecularButton = 1811;
inline constexpr int kWaterEmissiveButton = 1814;
inline constexpr int kWaterSharpnessEdit = 1812;
inline constexpr int kWaterSharpnessSpin = 1813;
inline constexpr int kWaterScaleXSpin = 1816;
inline constexpr int kWaterScaleYSpin = 1818;
inline constexpr int kWaterDirXSpin = 1820;
inline constexpr int kWaterDirYSpin = 1822;
inline constexpr char kWaterMaterialActionName[] = "Water material changing";
inline constexpr char kWaterColorCaption[] = "Select color";
inline constexpr int kWaterMapCount = 4;
extern const char* const kWaterMapNames[kWaterMapCount];

// The block of one change.
struct SWaterMaterialBlock {
  SWaterMaterial values;  // the name pointer is not exchanged
};

// Colours as the colour buttons and the chooser hold them: red in the low
// byte, then green, blue and alpha, each rounded from c x 255.
DWORD PackWaterColor(const SWaterColor& colour);
SWaterColor UnpackWaterColor(DWORD packed);

// The chooser the colour buttons open (tests put in their own; null: the
// kit's modal chooser).
using PFNWATERCOLORCHOOSER = DWORD (*)(HWND owner, DWORD colour, BYTE* applyImmediately,
                                       void (*callback)(DWORD, DWORD, DWORD, DWORD, int), DWORD argument1,
                                       DWORD argument2, DWORD argument3, const char* caption, bool alpha);
void SetWaterColorChooser(PFNWATERCOLORCHOOSER chooser);

// The binding rows of the section's spinners and colour buttons.
std::vector<SWXControlBinding> WaterMaterialRows();

class CWaterMaterialAction final : public CEditTool {
 public:
  CWaterMaterialAction() {
    commandId = kWaterMaterialButton;
    flags = 0;  // an action: no view input, never the current tool
  }
  bool CanSelect(CEditorView* /*view*/) override { return false; }
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;

  // Both combo boxes filled from the document's materials, entry 0 chosen.
  void Fill(CEditorView* view);
  // The controls show the current material and map.
  void Refresh(CEditorView* view);
  // The index of the material the combo box shows (0 for one outside the
  // list) and the map (0 to 3).
  int CurrentMaterial(CEditorView* view) const;
  int CurrentMap() const;
  // The field a value control stands for in the material (null for another
  // control).
  static float* FieldOf(SWaterMaterial& material, int map, int control);
  // Opens an undo action with the current material's values; false when
  // the document refused the action or its block.
  bool Record(CEditorView* view);
  // The colour button's field picked with the chooser.
  void PickColor(CEditorView* view, int button);
};
CWaterMaterialAction& WaterMaterialAction();
