// The cliff selection: the cells the cliff level commands ("Remove bottom
// level", "Remove top level", "Add bottom level") act on, one byte per cell
// of the editor map (255 selected). Painted with the cell brush in
// odd-aligned 2 x 2 blocks, or chosen by cliff level; not recorded for undo.
#pragma once

#include <cstdint>

#include "editor/tools/CliffLevelSelection.h"
#include "editor/tools/EditAction.h"

class CMap;

inline constexpr int kCliffSelectionButton = 1278;
inline constexpr int kCliffLevelsGroup = 1203;
inline constexpr int kCliffSelectionCliffLevelCheck = 1373;
inline constexpr std::uint32_t kCliffSelectionToolFlags = 0x372051;

// The "Cliff level select mode" box of the "Levels" group.
extern bool g_bCliffSelectionCliffLevel;

class CCliffSelectionTool final : public CEditTool {
 public:
  CCliffSelectionTool() {
    flags = kCliffSelectionToolFlags;
    commandId = kCliffSelectionButton;
  }
  void ResetOptions() override;
  // The cliff squares' handles follow the shown map's tileset.
  void OnDocumentLoaded() override;
  void OnTilesetChanged(CEditorView* view) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;

  // The target of the cliff-level fill.
  void ClearCliffSelection(CEditorView* view, bool clear);
  void MarkCliffBlock(CEditorView* view, LONG x, LONG y, bool erase);
};
CCliffSelectionTool& CliffSelectionTool();

// The fill's receiver: the tool's two operations.
class CCliffSelectionTarget final : public CCliffLevelHandler {
 public:
  void Begin(CEditorView* view, bool clear) override { CliffSelectionTool().ClearCliffSelection(view, clear); }
  void Mark(CEditorView* view, LONG x, LONG y, bool deselect) override {
    CliffSelectionTool().MarkCliffBlock(view, x, y, deselect);
  }
};
CCliffSelectionTarget& CliffSelectionTarget();

// Some cell of the map's cliff selection mask is selected.
bool HasCliffSelection(CMap* map);
