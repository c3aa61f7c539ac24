// The height tools of the heights page: Raise/lower (162), Level (176),
// Smooth (172) and Camera height (165). Each paints with the terrain brush
// in a stroke (one undo action from the press to the release) or works once
// over the terrain selection from its "Modify selection" button. In camera
// mode ("Edit camera height" ticked on a map with a camera heightmap) the
// first three change the camera heights instead of the terrain.
//
// The undo data of a height change is a height record block: a 2-byte
// camera flag, 6 unused bytes, then records {u16 x, u16 y, f32 old value}
// ended by {0xFFFF, 0, 0.0}; 16 + 8n bytes. Camera height writes the same
// records without the header (8 + 8n bytes). A replay swaps each stored
// value with the live one, so one block serves undo, redo and cancel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/tools/BrushWeights.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

class CMap;

inline constexpr int kRaiseToolButton = 162;
inline constexpr int kLevelToolButton = 176;
inline constexpr int kSmoothToolButton = 172;
inline constexpr int kCameraHeightButton = 165;
inline constexpr std::uint32_t kHeightToolFlags = 0x53011;

inline constexpr float kHeightMinimum = -15.0f;
inline constexpr float kHeightMaximum = 15.0f;

// The page's controls of the four groups.
inline constexpr int kRaiseStepBox = 170;
inline constexpr int kRaiseInverseBox = 169;
inline constexpr int kRaiseOnceBox = 178;
inline constexpr int kRaiseHeightEdit = 167;
inline constexpr int kRaiseHeightSpin = 168;
inline constexpr int kRaiseSelectionButton = 175;
inline constexpr int kLevelStepBox = 177;
inline constexpr int kLevelAutoBox = 1224;
inline constexpr int kLevelHeightEdit = 228;
inline constexpr int kLevelHeightSpin = 229;
inline constexpr int kLevelSelectionButton = 262;
inline constexpr int kSmoothStepBox = 173;
inline constexpr int kSmoothLevelBar = 1225;
inline constexpr int kSmoothSelectionButton = 174;
inline constexpr int kEditCameraBox = 163;
inline constexpr int kEnableDepthBox = 164;
inline constexpr int kCameraStepBox = 196;
inline constexpr int kCameraLevelBar = 1229;
inline constexpr int kCameraLevelLabel = 1985;
inline constexpr int kCameraSelectionButton = 263;
inline constexpr int kCameraResetButton = 264;

// The settings of the four groups (the editor's settings reset gives these
// defaults).
struct SHeightOptions {
  BYTE raiseStep = 1;
  BYTE raiseInverse = 1;
  BYTE onceOnly = 0;
  float raiseHeight = 0.6f;
  BYTE levelStep = 1;
  BYTE autoSetHeight = 0;
  float levelHeight = 3.0f;
  BYTE smoothStep = 1;
  int smoothLevel = 0;
  BYTE cameraStep = 1;
  int cameraLevel = 50;
  BYTE enableDepth = 1;
};
SHeightOptions& HeightOptions();
void ResetHeightOptions();

// A float array of the core's allocator: Resize keeps the data when the
// count is unchanged, otherwise frees it and allocates n floats (not
// initialised; none for 0).
class CFloatArray {
 public:
  CFloatArray() = default;
  CFloatArray(const CFloatArray&) = delete;
  CFloatArray& operator=(const CFloatArray&) = delete;
  ~CFloatArray() { Release(); }
  float* Resize(DWORD count);
  void Release();
  float* Data() const { return data_; }
  DWORD Count() const { return count_; }

 private:
  float* data_ = nullptr;
  DWORD count_ = 0;
};

#pragma pack(push, 1)
struct SHeightRecord {
  std::uint16_t x;
  std::uint16_t y;
  float value;
};
struct SHeightBlockHeader {
  std::uint16_t camera;
  std::uint8_t unused[6];
};
#pragma pack(pop)
static_assert(sizeof(SHeightRecord) == 8, "a height record is 8 bytes");
static_assert(sizeof(SHeightBlockHeader) == 8, "the height block header is 8 bytes");
inline constexpr std::uint16_t kHeightRecordEnd = 0xFFFF;

// The sizes of the blocks for n records.
constexpr std::int32_t HeightBlockSize(std::int32_t n) { return 16 + 8 * n; }
constexpr std::int32_t CameraBlockSize(std::int32_t n) { return 8 + 8 * n; }

// A height clamped to -15..15.
float ClampHeight(float value);

// The terrain layer of a map (the editor map's base heights; a plain map's
// shown heights), and the rebuild of the shown heights from the layers with
// the cells recalculated. The rebuild count is for the tests.
float* TerrainLayer(CMap* map);
// vertices: the cells touching them are recalculated (null: all).
void RebuildVertexHeights(CMap* map, const SBrushRect* vertices = nullptr);
int HeightRebuildCount();
void ResetHeightRebuildCount();

// Where an application works: the vertices and their weights.
struct SHeightWorkArea {
  SBrushRect vertices;
  const BrushWeightMap* weights;
  bool stroke;
};
// The brush rectangle widened to its vertices with the brush weights (a
// stroke), or every vertex with the selection weights; false without a map.
bool HeightWorkArea(CEditorView* view, bool stroke, SHeightWorkArea* area);

// The smoothing of the values of a field of (width + 1) x (height + 1)
// vertices over the area by its weights: passes as the smooth level gives
// them (0: one pass at weight >> 3; 1-5: 8L - 7 passes at full weight).
// The row buffers are the caller's, width + 2 floats each at least.
int SmoothPassCount(int level);
void SmoothField(float* values, LONG width, LONG height, const SBrushRect& vertices, const BYTE* weights,
                 bool divide, float* rowA, float* rowB);

// The replay of a height record block (begin and end included) as every
// height tool and the height drag make it.
bool ReplayHeightBlock(CEditorView* view, void* data, int mode);

// The shared stroke of the height tools.
class CHeightToolBase : public CEditTool {
 public:
  CHeightToolBase(int button, std::uint32_t flags_) {
    commandId = button;
    flags = flags_;
  }
  void Shutdown() override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;

  // One application: at the cursor (stroke) or over the selection; false
  // when its undo block or the diagonals' block was refused.
  virtual bool Apply(CEditorView* view, bool stroke, bool lower) = 0;
  // The stroke's undo name in the present mode.
  virtual const char* StrokeName(CEditorView* view) const = 0;
  bool Changed() const { return changed_; }

 protected:
  // The stamp at the cursor with the brush size.
  void StampAt(CEditorView* view, int x, int y);
  // Runs one selection form: its own action, one application, the end.
  bool RunSelection(CEditorView* view, const char* name);
  // A height tool's selection form under its terrain or camera name; the
  // terrain's shown heights rebuilt when it changed them.
  bool RunHeightSelection(CEditorView* view, const char* terrainName, const char* cameraName);
  // The height record block of the area's marked vertices: the values
  // recorded (camera heights or terrain-layer values); false when refused.
  // Its records are those of the marked vertices in row order.
  bool RecordArea(CEditorView* view, const SHeightWorkArea& area, bool camera, bool cameraBlock);
  // After a change: the heights rebuilt and the terrain refreshed; false
  // when the diagonals' block was refused.
  bool RefreshAfter(CEditorView* view, const SHeightWorkArea& area);
  // The end of a stroke whose steps leave the views to be redrawn once, at
  // its end (the colour tools).
  void EndStrokeRedrawn(CEditorView* view);

  UndoRecording recording_;
  bool changed_ = false;
};

class CTerrainRaiseTool final : public CHeightToolBase {
 public:
  CTerrainRaiseTool() : CHeightToolBase(kRaiseToolButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  // The settings were read: the heights page's options take them.
  void RegisterVariables() override;
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void OnRButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  void CaptureStartHeights(CEditorView* view);
  bool RaiseSelection(CEditorView* view);

 private:
  void EndStroke(CEditorView* view);
  CFloatArray startHeights_;
};

class CTerrainLevelTool final : public CHeightToolBase {
 public:
  CTerrainLevelTool() : CHeightToolBase(kLevelToolButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool LevelSelection(CEditorView* view);
  float AutoHeight() const { return autoHeight_; }

 private:
  float autoHeight_ = 0.0f;
};

class CTerrainSmoothTool final : public CHeightToolBase {
 public:
  CTerrainSmoothTool() : CHeightToolBase(kSmoothToolButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool SmoothSelection(CEditorView* view);
};

class CCameraHeightTool final : public CHeightToolBase {
 public:
  CCameraHeightTool() : CHeightToolBase(kCameraHeightButton, kHeightToolFlags | kEditToolCellChangeMoves) {}
  void UpdatePalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  bool Apply(CEditorView* view, bool stroke, bool lower) override;
  const char* StrokeName(CEditorView* view) const override;
  bool ModifySelection(CEditorView* view);
  bool ResetCamera(CEditorView* view);
  // The group follows the map: enabled with "Edit camera height" as the
  // setting says on a camera heightmap, else the setting cleared.
  static void UpdatePaletteState(CEditorView* view);
};

CTerrainRaiseTool& TerrainRaiseTool();
CTerrainLevelTool& TerrainLevelTool();
CTerrainSmoothTool& TerrainSmoothTool();
CCameraHeightTool& CameraHeightTool();

// The undo names of the height tools (terrain / camera mode).
inline constexpr char kRaiseStrokeName[] = "Terrain raising/lowering";
inline constexpr char kRaiseStrokeCameraName[] = "Camera heightmap raising/lowering";
inline constexpr char kRaiseSelectionName[] = "Terrain selection raising/lowering";
inline constexpr char kRaiseSelectionCameraName[] = "Camera heightmap selection raising/lowering";
inline constexpr char kLevelStrokeName[] = "Terrain leveling";
inline constexpr char kLevelStrokeCameraName[] = "Camera heightmap leveling";
inline constexpr char kLevelSelectionName[] = "Terrain selection leveling";
inline constexpr char kLevelSelectionCameraName[] = "Camera heightmap selection leveling";
inline constexpr char kSmoothStrokeName[] = "Terrain smoothing";
inline constexpr char kSmoothStrokeCameraName[] = "Camera heightmap smoothing";
inline constexpr char kSmoothSelectionName[] = "Terrain selection smoothing";
inline constexpr char kSmoothSelectionCameraName[] = "Camera heightmap selection smoothing";
inline constexpr char kCameraStrokeName[] = "Camera to terrain height";
inline constexpr char kCameraSelectionName[] = "Camera to terrain height: modify selection";
inline constexpr char kCameraResetName[] = "Camera to terrain height: reset height";
