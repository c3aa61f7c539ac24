// The light tool of the lights and cameras page: places coloured point
// lights on the terrain, selects them by click or rubber band, moves or
// copies the selection with the axis manipulator, changes the radii with a
// right-button drag, edits the current light in the "Lights" group, sets the
// colours of the selection, deletes it and recalculates the static
// lighting. Every change is recorded as light undo blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "editor/tools/AxisManipulator.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"
#include "world/map/StaticLight.h"

class CEditorMap;
class CMap;

inline constexpr int kLightToolButton = 1433;
inline constexpr int kLightToolGroup = 1151;
inline constexpr int kLightCalculateButton = 1434;
inline constexpr int kLightIntensityButton = 1439;
inline constexpr int kLightDiffuseButton = 1109;
inline constexpr int kLightSpecularButton = 1069;
inline constexpr int kLightXSpinner = 1071;
inline constexpr int kLightYSpinner = 1073;
inline constexpr int kLightZSpinner = 1075;
inline constexpr int kLightMinRadiusSpinner = 1077;
inline constexpr int kLightMaxRadiusSpinner = 1079;
inline constexpr int kLightShowPlacingBox = 1956;
inline constexpr int kLightAutomaticBox = 1957;
inline constexpr int kLightShowAllRadio = 1451;
inline constexpr int kLightShowMinimumRadio = 1452;
inline constexpr int kLightShowCentreRadio = 1453;
inline constexpr int kLightNoColourRadio = 1454;
inline constexpr int kLightDiffuseColourRadio = 1455;
inline constexpr int kLightSpecularColourRadio = 1456;
inline constexpr UINT kLightDeleteKey = 46;

inline constexpr char kLightAddingName[] = "Light adding";
inline constexpr char kLightCopyingName[] = "Light copying";
inline constexpr char kLightMovingName[] = "Light moving";
inline constexpr char kLightRadiusName[] = "Light radius changing";
inline constexpr char kLightAttributeName[] = "Light attribute changing";
inline constexpr char kLightColourName[] = "Light color changing";
inline constexpr char kLightDeletingName[] = "Light deleting";
inline constexpr char kLightIntensityName[] = "Light intensity changing";

// The radius limits and the size of a light's pick sphere.
inline constexpr float kLightMinRadiusLimit = 0.1f;
inline constexpr float kLightMaxRadiusLimit = 50.0f;
inline constexpr float kLightPickRadius = 0.5f;
// The manipulator's height range.
inline constexpr float kLightLowest = -20.0f;
inline constexpr float kLightHighest = 40.0f;
// Lights keep this far inside the map's far edges.
inline constexpr float kLightEdgeMargin = 0.01f;

// Block flags: the block holds a light state to exchange with the live light
// at its index; that light is (or was) the current light.
inline constexpr std::uint8_t kLightBlockState = 0x1;
inline constexpr std::uint8_t kLightBlockCurrent = 0x2;

// One light undo block. With the state flag and an index: exchange with the
// live light; index -1: the light is to be put back at the end of the list;
// no state flag and an index: the light at the index was added and is to be
// taken out.
struct SLightUndoBlock {
  std::uint8_t flags;
  std::uint8_t unused[3];
  std::int32_t index;
  MapLight light;
};
static_assert(sizeof(MapLight) == 72, "the light record is 72 bytes");
static_assert(sizeof(SLightUndoBlock) == 80, "the light undo block is 80 bytes");

// The editor's selection mark of a light (the low byte of its spare word).
bool IsLightSelected(const MapLight& light);
void SetLightSelected(MapLight& light, bool selected);
// 0x00BBGGRR and 0xAARRGGBB into each other: the lowest and the third byte
// exchanged.
DWORD SwapLightColour(DWORD colour);

// How the renderer draws the lights' radii and colours.
// (A byte each: the panel's radio buttons write them.)
enum class ELightRadiusDisplay : BYTE { kAll, kMinimumOnly, kCentreOnly };
enum class ELightColourDisplay : BYTE { kNone, kDiffuse, kSpecular };

// The panel's defaults and options (the editor options' reset sets them).
struct SLightToolOptions {
  DWORD defaultDiffuse = 0xffffff;   // 0x00BBGGRR
  DWORD defaultSpecular = 0xffffff;  // 0x00BBGGRR
  float defaultMinRadius = 0.1f;
  float defaultMaxRadius = 1.0f;
  bool automaticCalculate = true;
  bool showAtPlacing = true;
  ELightRadiusDisplay radiusDisplay = ELightRadiusDisplay::kAll;
  ELightColourDisplay colourDisplay = ELightColourDisplay::kNone;
};
SLightToolOptions& LightToolOptions();
void ResetLightToolOptions();
// The "Lights" group's bound controls: the two colour buttons, the X, Y, Z
// and radius spinners with their ranges, the two check boxes and the two
// sets of radio buttons.
std::vector<SWXControlBinding> LightToolOptionRows();
// The panel's spinners' ranges: X and Z up to 1000, Y -20 .. 40.
inline constexpr float kLightPanelPositionLimit = 1000.0f;

// The lights of a map (null when it keeps none) and its current light.
std::vector<MapLight>* MapLightsOf(CMap* map);
MapLight* CurrentLightOf(CMap* map);

// The terrain height under a light: the map cell at column trunc(x), row
// trunc(-z) (0 off the map).
float TerrainHeightUnderLight(const CMap& map, const MapLight& light);
// Inside the map: x in 0 .. width - 0.01, z in -(height - 0.01) .. 0.
void ClampLight(MapLight& light, const CMap& map);
// Height correction 0, ground offset the height above the terrain.
void RebaseLight(MapLight& light, const CMap& map);
// A radius drag of dy pixels with the key flags (Shift, Ctrl or both).
void ChangeRadii(MapLight& light, int dy, std::uint32_t keyFlags);

class CLightTool final : public CEditTool {
 public:
  CLightTool() { flags = kEditToolPalette | kEditToolNeutral | kEditToolNoReadOut; }

  void Shutdown() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMoveEx(CEditorView* view, const POINT* point, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                     bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUpEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                     bool inside) override;
  std::int32_t OnRButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                               bool inside) override;
  void OnRButtonUpEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                     bool inside) override;
  bool OnKeyDown(CEditorView* view, UINT key) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;
  // x and y: the cursor's client point.
  void GetStatusText(CEditorView* view, int x, int y) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override {
    if (cursor != nullptr) GetStatusText(view, cursor->x, cursor->y);
  }

  // Appends a light (not selected) clamped to the map with its height
  // correction set, records its block into the open action and answers its
  // index (-1 when the map keeps no lights).
  int AddLight(CEditorView* view, float minRadius, float maxRadius, DWORD diffuse, DWORD specular,
               const D3DXVECTOR3& position, float groundOffset, bool current);
  // Opens the action and records the selected lights (all) or the current
  // one; false when nothing may change.
  bool RecordLights(CEditorView* view, const char* name, bool all);
  // One undo entry holding the selected lights as they are now, before the
  // intensity dialog's factors go onto them; false (nothing recorded) when
  // the undo list refuses.
  bool RecordIntensityChange(CEditorView* view);
  // Selects the light alone, or flips it (toggle); force selects it in any
  // case. A light that ends selected becomes current.
  void SelectLight(CMap* map, int index, bool toggle, bool force);
  // The first light whose pick sphere is under the client point (-1: none).
  int PickLight(CEditorView* view, POINT client) const;
  void UpdateHover(CEditorView* view);
  void UpdateManipulator(CMap* map);
  // The X and Z spinners' maxima: the map's width and height less 0.01.
  void UpdatePositionLimits(CMap* map);
  // The panel shows the light (null: none).
  void UpdateLightPanel(const MapLight* light);
  void RecalcIfAutomatic(CEditorView* view);
  // The manipulator's callback: the selected lights of the active view's
  // map move by the delta.
  static void MoveSelectedLights(std::uint32_t word, const float* delta);

  CAxisManipulator* Manipulator() const { return manipulator_.get(); }
  bool Copying() const { return copying_; }
  const RECT& RubberBand() const { return band_; }
  // The recalculations run so far (tests count what "Automatic calculate"
  // triggers).
  int Recalculations() const { return recalculations_; }

 private:
  void DeselectAll(CMap* map);
  void CopySelection(CEditorView* view);
  void SelectInBand(CEditorView* view);
  void DeleteSelection(CEditorView* view);
  void Recalculate(CEditorView* view);
  void ApplyPanelValue(CEditorView* view, int control, float value);
  void ChangeColour(CEditorView* view, bool diffuse, DWORD chosen);

  UndoRecording recording_;
  bool copying_ = false;
  bool inDialog_ = false;
  std::unique_ptr<CAxisManipulator> manipulator_;
  int reselect_ = -1;
  POINT savedCursor_{0, 0};
  RECT band_{0, 0, 0, 0};
  bool spinTracking_ = false;
  int recalculations_ = 0;
};

CLightTool& LightTool();

// The colour chooser and the colour intensity dialog the tool runs, as
// hooks (null: the control kit's colour chooser; the "Color intensity"
// dialog). The chooser answers false when cancelled; colours
// are 0x00BBGGRR.
using PFNLIGHTCOLOURCHOOSER = bool (*)(HWND owner, DWORD initial, DWORD* chosen);
using PFNLIGHTINTENSITYDIALOG = void (*)(HWND owner, CEditorView* view);
void SetLightColourChooser(PFNLIGHTCOLOURCHOOSER chooser);
void SetLightIntensityDialog(PFNLIGHTINTENSITYDIALOG dialog);
