// The palette brushes' common base: a brush is never the current tool; the
// tools call it and make it the view's active brush, which then sees the
// mouse moves first. Its size changes by a drag of the mouse (the "Brush
// resize" binding, command 1314) with the cursor hidden. Also the brushes'
// options and the terrain brush of the heights page (command 1320).
#pragma once

#include <cstdint>

#include "editor/shell/EditorView.h"
#include "editor/tools/BrushWeights.h"
#include "editor/tools/EditAction.h"

inline constexpr int kBrushResizeCommand = 1314;
inline constexpr int kTerrainBrushButton = 1320;
inline constexpr int kTextureBrushButton = 1321;
inline constexpr int kEntityBrushButton = 1322;

inline constexpr int kBrushMaxSize = 40;
inline constexpr int kMapLocationMaxSize = 30;

// The brushes' settings as the options record holds them; the accessors
// below clamp what they read to the ranges.
struct SBrushOptions {
  // Terrain brush (page 26).
  int terrainSize = 8;
  int terrainType = kBrushCircle;
  bool curved = true;
  float pinch = 0.0f;
  float bubble = 0.0f;
  bool autoTurnEdges = true;
  // Texture brush (page 25).
  int textureSize = 4;
  int transition = 4;
  int textureType = kBrushCircle;
  // Entity brush (page 231) and the map locations' range (page 230).
  int entitySize = 1;
  int entityType = kBrushSquare;
  int mapLocationSize = 4;
};
SBrushOptions& BrushOptions();
// The defaults above.
void ResetBrushOptions();
// The options from the settings (the sheets' blocks of the tool settings:
// terrain 30 size, 40 type, 50 curved, 60 pinch, 70 bubble, 80 auto turn
// edges; texturing 20 size, 30 transition, 40 type; units 30 size, 40
// type), clamped to their ranges, and back into them.
void LoadBrushOptionsFromSettings();
void StoreBrushOptionsInSettings();
int TerrainBrushSize();
int TextureBrushSize();
int TextureTransition();
int EntityBrushSize();
int MapLocationSize();
float BrushPinch();
float BrushBubble();

class CEditBrush : public CEditTool, public CViewMouseHook {
 public:
  CEditBrush() { CEditTool::flags = kEditToolPalette; }

  // 1314 pressed (high word non-zero) begins a drag and captures the mouse;
  // released ends it. The command then goes on to the current tool.
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  void OnCaptureChanged(CEditorView* view) override;
  virtual void SetBrushSize(CEditorView* /*view*/, int /*size*/) {}
  virtual void OnBrushDrag(CEditorView* /*view*/, int /*dx*/, int /*dy*/) {}
  // The brush's kind for the brush type switch (1320, 1321, 1322; 0 none).
  virtual int BrushKind() const { return 0; }
  virtual void ToggleType() {}

  // at null: the map position under the cursor.
  void BeginDrag(CEditorView* view, const POINT* at);
  void EndDrag(CEditorView* view);
  bool SizeDragRunning() const { return dragX != 0 || dragY != 0; }
  // A click on one of the page's type buttons (the square's or the
  // circle's) sets the type and restamps the cursor cell; false for another
  // message.
  static bool TypeButtonClicked(UINT message, WPARAM wParam, CEditorView* view, int squareId, int circleId, int* type);

  std::uint8_t dragging = 0;
  std::uint8_t dragCaptured = 0;
  POINT savedCursor{0, 0};
  POINT anchor{0, 0};
  std::int32_t dragX = 0;
  std::int32_t dragY = 0;

 protected:
  ~CEditBrush() = default;
  // A size change runs (guards re-entry).
  bool resizing_ = false;
};

// The brush the view shows and sizes (null: none).
CEditBrush* ActiveEditBrush();
void SetActiveEditBrush(CEditBrush* brush);

class CTerrainBrush final : public CEditBrush {
 public:
  CTerrainBrush() { commandId = kTerrainBrushButton; }
  void SetBrushSize(CEditorView* view, int size) override;
  void OnBrushDrag(CEditorView* view, int dx, int dy) override;
  int BrushKind() const override { return kTerrainBrushButton; }
  void ToggleType() override;
  // The weights of a closed view's map go with it.
  void OnViewClosed(CEditorView* view) override;
  // The settings were read: the options take them.
  void RegisterVariables() override { LoadBrushOptionsFromSettings(); }
};
CTerrainBrush& TerrainBrush();

// The profile of the terrain brush's options.
const BrushProfile& TerrainBrushProfile();
// Built from the options; redraw: the preview is drawn again.
void BuildBrushProfile(bool redraw);
// The terrain brush at x, y into the weights (null: the view's brush
// weights), with the view's mode and the options' type and profile.
void StampBrush(CEditorView* view, LONG x, LONG y, int size, BrushWeightMap* weights, bool erase = false);
void EraseBrush(CEditorView* view, LONG x, LONG y, int size, BrushWeightMap* weights);
// The width of the ring the texture brush draws (cliff and texturing
// tools set it).
void SetBorderRadius(int radius);
int BorderRadius();
