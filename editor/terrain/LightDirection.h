// The two buttons of the weather panel's "Light" group that turn the
// terrain or the object light direction of the selected Light set by a
// left-button drag in the view, with a gizmo in the view's lower right
// corner showing the direction. A drag is one weather value change.
#pragma once

#include <array>
#include <cstdint>

#include "editor/shell/EditorView.h"
#include "editor/tools/EditAction.h"
#include "platform/d3d9/D3DXMath.h"

class CEditorDocument;

// Where the two directions lie in a Light set's bytes.
inline constexpr int kTerrainLightDirectionOffset = 120;
inline constexpr int kObjectLightDirectionOffset = 180;
// Degrees turned per pixel and the turn's limit for one move.
inline constexpr float kLightTurnPerPixel = 0.4f;
inline constexpr float kLightTurnLimit = 179.0f;

// One mouse move turns the direction: about z by -dx x 0.4 degrees, then
// about x by -dy x 0.4 degrees (each held inside -179 .. 179), then x and z
// held to -1 .. 1 and y to -1 .. -0.1. Whether any component changed.
bool TurnLightDirection(float direction[3], int dx, int dy);

// The gizmo's camera: rotation, angle and perspective in degrees, the
// projection, the back buffer's size and the view's rectangle in it.
struct SDirectionGizmoCamera {
  float rotation = 0.0f;
  float angle = 0.0f;
  float perspective = 0.0f;
  D3DXMATRIX projection;
  float backWidth = 1.0f;
  float backHeight = 1.0f;
  RECT view{0, 0, 1, 1};
};

// The gizmo's eleven screen vertices for a direction (false for a direction
// of no length) and its fifteen lines as index pairs.
bool BuildDirectionGizmo(const float direction[3], const SDirectionGizmoCamera& camera,
                         std::array<SViewScreenVertex, 11>* out);
extern const std::uint16_t kDirectionGizmoLines[30];

// The gizmo drawn for the direction with the view's device.
void DrawDirectionGizmo(CEditorView* view, float x, float y, float z);

class CLightDirectionTool : public CEditTool {
 public:
  CLightDirectionTool() { flags = kEditToolPalette | kEditToolNeutral; }

  // The direction the tool turns in the selected Light set (null without
  // a selected Light set).
  virtual float* GetDirection() = 0;
  // The same direction of the light the environment blended for the
  // preview time (null without one).
  virtual const float* GetLiveDirection(CEditorDocument* document) = 0;

  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  const float* SavedDirection() const { return saved_; }
  // What the gizmo shows: the blended direction while the dissolve test
  // runs, else the selected Light set's (null: no gizmo).
  const float* ShownDirection(CEditorView* view);

 protected:
  ~CLightDirectionTool() = default;

 private:
  float saved_[3] = {0.0f, 0.0f, 0.0f};
};

class CTerrainLightDirectionTool final : public CLightDirectionTool {
 public:
  CTerrainLightDirectionTool() { commandId = 1589; }
  float* GetDirection() override;
  const float* GetLiveDirection(CEditorDocument* document) override;
};

class CObjectLightDirectionTool final : public CLightDirectionTool {
 public:
  CObjectLightDirectionTool() { commandId = 1590; }
  float* GetDirection() override;
  const float* GetLiveDirection(CEditorDocument* document) override;
};

CTerrainLightDirectionTool& TerrainLightDirectionTool();
CObjectLightDirectionTool& ObjectLightDirectionTool();
