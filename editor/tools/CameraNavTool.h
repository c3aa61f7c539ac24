// The camera navigation tools of the status bar: "Rotate", "Move", "Zoom"
// and "Perspective". Selected with their buttons, a left drag steers the
// view's camera and a right press during it puts the camera back; held
// through their key bindings they take over the view's mouse for the length
// of the hold (the navigation override) and leave the current tool as it
// is. The wheel zooms through the "Zoom" tool, the arrow keys pan through
// PanByArrowKeys.
#pragma once

#include <cstdint>

#include "editor/shell/EditorView.h"
#include "editor/tools/EditAction.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Camera;

// The four tools' buttons.
inline constexpr int kNavRotateButton = 115;
inline constexpr int kNavMoveButton = 116;
inline constexpr int kNavZoomButton = 117;
inline constexpr int kNavPerspectiveButton = 118;
// The hold codes of a held key binding (the command's high word) and the
// wheel's commands.
inline constexpr WORD kHoldBegin = 1332;
inline constexpr WORD kHoldEnd = 1333;
inline constexpr WORD kWheelZoomIn = 1335;
inline constexpr WORD kWheelZoomOut = 1336;
// The status bar's camera locks.
inline constexpr int kLockCameraAngleButton = 141;
inline constexpr int kLockCameraRotationButton = 126;
// The tools' cursors (the editor's resources).
inline constexpr WORD kNavMoveCursor = 136;
inline constexpr WORD kNavZoomCursor = 137;
inline constexpr WORD kNavRotateCursor = 138;
inline constexpr WORD kNavPerspectiveCursor = 139;

// What a mouse movement does to the camera.
enum class ECameraNav : std::uint8_t { Rotate, Move, Zoom, Perspective };

class CCameraNavTool final : public CEditTool {
 public:
  CCameraNavTool(ECameraNav kind, WORD cursor);

  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;

  ECameraNav Kind() const { return kind_; }
  WORD Cursor() const { return cursor_; }

  // The screen cursor when the override began, given back at its end.
  POINT savedCursor{0, 0};
  // The square and the terrain point under the cursor when the override
  // began (z negated), and the vertex with its point: the view's picks
  // answer these while the override runs.
  POINT pickCell{-1, -1};
  D3DVECTOR pickWorld{0.0f, 0.0f, 0.0f};
  bool pickHit = false;
  POINT pickCell2{-1, -1};
  D3DVECTOR pickWorld2{0.0f, 0.0f, 0.0f};
  bool pickHit2 = false;
  // The drag changed the camera.
  bool moved = false;
  // The camera values of the drag's start.
  float saved1 = 0.0f;
  float saved2 = 0.0f;

 private:
  // The view's side of the override: it passes the view's mouse on to the
  // tool and answers the view's picks with the tool's.
  class COverride final : public CViewPickLock {
   public:
    explicit COverride(CCameraNavTool* tool) : tool_(tool) {}
    bool OnMouseMove(CEditorView* view, const POINT* client, int x, int y, int dx, int dy, std::uint32_t keys,
                     bool inside) override {
      tool_->overrideMove_ = true;
      const bool taken = tool_->OnMouseMoveEx(view, client, x, y, dx, dy, keys, inside);
      tool_->overrideMove_ = false;
      return taken;
    }
    bool OnLButtonDown(CEditorView* view, const POINT* client, int x, int y, std::uint32_t keys,
                       bool doubleClick) override {
      return tool_->OnLButtonDownEx(view, client, x, y, keys, doubleClick);
    }

   private:
    CCameraNavTool* tool_;
  };

  void BeginOverride(CEditorView* view);
  void EndOverride(CEditorView* view);
  void SaveCamera(CW3Camera& camera);
  bool RestoreCamera(CW3Camera& camera);
  bool Drag(CW3Camera& camera, int dx, int dy);
  // After a change: the viewport recentred and, unless an override runs,
  // the view rendered.
  void Refresh(CEditorView* view);

  ECameraNav kind_;
  WORD cursor_;
  COverride override_;
  // The move comes through the override (a tool that is both the override
  // and the current tool hears of each move twice and drags once).
  bool overrideMove_ = false;
};

// The navigation tool that holds the view's mouse while its key is held,
// or null.
extern CCameraNavTool* g_pNavigationOverride;

// The tool of a button (115 to 118), or null.
CCameraNavTool* CameraNavTool(int button);

// Pans the view's camera by the arrow keys held (2 a refresh), while the
// editor's main window is the foreground window.
void PanByArrowKeys(CEditorView* view);
