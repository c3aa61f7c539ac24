// The heights page's selection tool (button 161, the default tool): the
// terrain selection tool with one addition. A press on a fully selected
// cell (in vertex mode: a vertex of weight 255) with neither Ctrl nor Alt
// held starts a height drag: moving the mouse up raises the whole
// selection, down lowers it, each vertex by its weight (100 pixels at full
// weight: one cell). Every other press, and all input while the selection
// stroke runs, goes to the terrain selection's own tool.
#pragma once

#include <cstdint>

#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

inline constexpr int kHeightSelectionButton = 161;
inline constexpr std::uint32_t kHeightSelectionFlags = 0x173011;
inline constexpr int kHeightDragCursor = 140;
// A pixel of vertical movement in cells.
inline constexpr float kHeightDragPerPixel = -0.01f;

// The terrain selection's stroke tool as the height drag reaches it: its
// slots, the press that may start a selection stroke (taken: it runs
// until the release), and the hover outline.
class ITerrainSelectStroke {
 public:
  virtual ~ITerrainSelectStroke() = default;
  virtual CEditTool& Tool() = 0;
  virtual bool BeginStroke(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                           bool doubleClick, bool* taken) = 0;
  virtual void DrawHover(CEditorView* view, const POINT* point, int x, int y) = 0;
};
// The selection stroke the tool passes to (null: none; presses that start
// no drag then do nothing).
void SetTerrainSelectStroke(ITerrainSelectStroke* stroke);
ITerrainSelectStroke* TerrainSelectStroke();
// The terrain selection tool (CTerrainSelectTool) as that stroke; the
// editor's tools install it.
ITerrainSelectStroke& TerrainSelectToolStroke();

class CHeightSelectionTool final : public CEditTool {
 public:
  CHeightSelectionTool() {
    flags = kHeightSelectionFlags;
    commandId = kHeightSelectionButton;
  }
  void Shutdown() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void OnRButtonUpEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                     bool inside) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;

  // The cell (in vertex mode the vertex) at x, y is wholly selected.
  static bool IsFullySelectedCell(CEditorView* view, int x, int y);
  // False with Ctrl or Alt held or off a fully selected cell; else the drag
  // cursor is shown.
  static bool SetDragCursorIfSelected(CEditorView* view, int x, int y, std::uint32_t keyFlags);
  // The press: a drag recorded and begun, or the press passed on.
  bool BeginDrag(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags, bool doubleClick);
  // A move of dy pixels during the drag.
  void DragHeights(CEditorView* view, int dy, std::uint32_t keyFlags);

  bool Forwarding() const { return forwarding_; }
  bool Changed() const { return changed_; }

 private:
  // After the drag ends or is cancelled: the brush at the cursor again.
  void CursorAfterDrag(CEditorView* view, int x, int y, bool inside);

  UndoRecording recording_;
  bool forwarding_ = false;
  bool changed_ = false;
};
CHeightSelectionTool& HeightSelectionTool();
