// The heights page's custom vertex colours: "Modify colors" (button 211)
// paints a colour, a brightness and an opacity into each vertex under the
// terrain brush, or once over the terrain selection ("Modify selection",
// "Clear selection"). Its undo data is a vertex colour block: records
// {u16 x, u16 y, u32 colour word, u32 second word} ended by a u16 0xFFFF,
// 12 + 12n bytes; a replay swaps both words with the vertex's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/controlkit/ControlBinding.h"

#include "editor/terrain/Heightmap.h"
#include "platform/win32/Win32Gdi.h"
#include "world/map/Map.h"

inline constexpr int kVertexColorButton = 211;
inline constexpr int kVertexColorSelectionButton = 213;
inline constexpr int kVertexColorClearButton = 214;
inline constexpr int kVertexColorPickButton = 215;
inline constexpr int kVertexColorSmoothButton = 219;
inline constexpr int kVertexColorSmoothSelectionButton = 221;

// The group's controls.
inline constexpr int kVertexColorOnBox = 197;
inline constexpr int kVertexColorSwatch = 198;
inline constexpr int kVertexColorOverwriteRadio = 199;
inline constexpr int kVertexColorMixRadio = 200;
inline constexpr int kVertexBrightnessOnBox = 201;
inline constexpr int kVertexBrightnessEdit = 202;
inline constexpr int kVertexBrightnessSpin = 203;
inline constexpr int kVertexOpacityOnBox = 204;
inline constexpr int kVertexOpacityEdit = 205;
inline constexpr int kVertexOpacitySpin = 206;
inline constexpr int kVertexOpacityModeFirst = 207;  // 207-210, one per mode
inline constexpr int kVertexPaintStepBox = 212;
inline constexpr int kVertexPickModeFirst = 216;  // 216-218
inline constexpr int kVertexSmoothStepBox = 220;
inline constexpr int kVertexSmoothLevelBar = 1228;
// The labels over the three tool buttons and the smooth level's.
inline constexpr int kVertexModifyLabel = 1230;
inline constexpr int kVertexPickLabel = 1231;
inline constexpr int kVertexSmoothLabel = 1232;
inline constexpr int kVertexSmoothLevelLabel = 1233;

inline constexpr char kVertexColorChooserCaption[] = "Color Selector: Terrain Vertex Color";

// Opacity modes.
inline constexpr int kOpacityOverwrite = 0;
inline constexpr int kOpacityAdd = 1;
inline constexpr int kOpacitySubtract = 2;
inline constexpr int kOpacityLarger = 3;

struct SVertexColorOptions {
  BYTE colorOn = 1;
  COLORREF color = 0xFFFFFF;  // 0x00BBGGRR
  BYTE brightnessOn = 1;
  float brightness = 1.5f;
  BYTE mix = 1;  // 0 overwrite, 1 "Mix colors"
  BYTE opacityOn = 1;
  int opacity = 30;
  BYTE opacityMode = kOpacityLarger;
  BYTE paintStep = 1;
  BYTE pickMode = 0;  // 0 custom, 1 calculated, 2 both
  BYTE smoothStep = 1;
  int smoothLevel = 0;  // 0-4: 2L + 1 passes
};

// The bindings of the group's settings controls (check boxes, radio
// buttons, the colour button and the two spinners) for the page's table.
std::vector<SWXControlBinding> VertexColorPageRows();

// Pick modes.
inline constexpr BYTE kPickCustom = 0;
inline constexpr BYTE kPickCalculated = 1;
inline constexpr BYTE kPickBoth = 2;
SVertexColorOptions& VertexColorOptions();
void ResetVertexColorOptions();

// The colour record a paint or clear at weight w (2 to 255) makes of the
// vertex's: the integer arithmetic of the tool (differences times weight
// over 255 truncated toward zero; scalings by weight over 255 rounded
// down).
SMapVertexColor PaintVertexColor(const SMapVertexColor& old, const SVertexColorOptions& options, int w, bool clear);

// A colour read back from two computed colour terms (0x00RRGGBB each)
// added channel by channel: sums up to 255 as they are at brightness 1.0;
// above, the brightness takes the excess (at most 2.0) and the channels are
// scaled down by it.
struct SPickedColor {
  DWORD rgb;  // 0x00RRGGBB
  float brightness;
};
SPickedColor PickedColorOfTerms(DWORD first, DWORD second);

// One vertex of a colour smoothing at weight k (2 to 255) from the mean of
// its block of count vertices: the sums of floor(channel x brightness /
// 100) per channel and of the opacities.
SMapVertexColor SmoothVertexColor(const SMapVertexColor& old, const SVertexColorOptions& options, int k,
                                  const int sums[4], int count);

// The colour smoothing's passes for a level (0-4: 1, 3, 5, 7, 9).
int ColorSmoothPassCount(int level);

// One pass of the colour smoothing over the vertex rectangle of a field of
// (width + 1) x (height + 1) colours and as many weights (0 leaves a vertex
// alone, 1 only passes it to touched, 2 and above smooths it): each vertex
// from the mean of its block as it stood before the pass. touched (may be
// empty) sees every weighted vertex before it changes. True when a vertex
// was smoothed. Its two row buffers are the call's own, of the field's
// width.
bool SmoothColorPass(SMapVertexColor* colors, LONG width, LONG height, const SBrushRect& r, const BYTE* weights,
                     const SVertexColorOptions& options,
                     const std::function<void(LONG, LONG, const SMapVertexColor&)>& touched);

// The replay of a colour block (begin and end included) of painting and
// smoothing.
bool ReplayVertexColorBlock(CEditorView* view, void* data, int mode);

class CVertexColorTool final : public CHeightToolBase {
 public:
  CVertexColorTool() : CHeightToolBase(kVertexColorButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool ModifySelection(CEditorView* view);
  bool ClearSelectionColors(CEditorView* view);
  // Enables the group's controls for the palette mode and the settings.
  void UpdateControls();
  // 0 editing, 1 picking, 2 smoothing.
  int PaletteMode() const { return paletteMode_; }
  void SetPaletteMode(int mode) { paletteMode_ = mode; }
  // Shows the settings in the group's controls.
  void ShowSettings();
  // Opens the colour chooser on the colour and keeps its answer.
  void ChooseColor();

 private:
  bool clearing_ = false;
  int paletteMode_ = 0;
};
CVertexColorTool& VertexColorTool();

class CVertexColorPickTool final : public CEditTool {
 public:
  CVertexColorPickTool() {
    commandId = kVertexColorPickButton;
    flags = kEditToolPalette | kEditToolDisplayMode1 | kEditToolVertexMode | kEditToolCellInput |
            kEditToolCellChangeMoves;
  }
  void Activate(CEditorView* view, bool active) override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;
  // Takes the colour, brightness and opacity of the vertex into the
  // settings that are on; false off the map.
  bool PickAt(CEditorView* view, int x, int y);
};
CVertexColorPickTool& VertexColorPickTool();

class CVertexColorSmoothTool final : public CHeightToolBase {
 public:
  CVertexColorSmoothTool()
      : CHeightToolBase(kVertexColorSmoothButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void Activate(CEditorView* view, bool active) override;
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool SmoothSelection(CEditorView* view);
};
CVertexColorSmoothTool& VertexColorSmoothTool();

inline constexpr char kVertexColorStrokeName[] = "Vertex color editing";
inline constexpr char kVertexColorSelectionName[] = "Vertex color selection editing";
inline constexpr char kVertexColorClearName[] = "Vertex color selection clearing";
inline constexpr char kVertexColorSmoothName[] = "Vertex color smoothing";
inline constexpr char kVertexColorSmoothSelectionName[] = "Vertex color selection smoothing";
