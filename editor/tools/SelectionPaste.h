// The selection paste tool (command 1837, no palette button of its own):
// after "&Paste" of a selection copy the cells a paste would cover follow
// the cursor; a left press pastes the copy at the cursor (its first column
// and row on odd cells), the release records the paste as one whole-map
// undo action, and a right press while the left is held takes it back. The
// tool also owns every whole-map snapshot action of the editor (the
// mirroring and the cliff level commands record through it), and its copy
// is the one the "General selection" group's flip and turn buttons turn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/tools/EditAction.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionCopy.h"

class CMapSnapshot;

inline constexpr int kSelectionPasteCommand = 1837;
inline constexpr std::uint32_t kSelectionPasteToolFlags = 0x372051;
inline constexpr const char* kSelectionPasteActionName = "General selection paste";

class CSelectionPasteTool final : public CEditTool {
 public:
  CSelectionPasteTool() {
    flags = kSelectionPasteToolFlags;
    commandId = kSelectionPasteCommand;
  }
  ~CSelectionPasteTool();

  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  void ResetOptions() override;
  void UpdatePalette() override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* /*view*/) override { return true; }
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // The whole-map recording: the snapshot before the change (a pending
  // one is freed first), then after it the comparison, and, when the map
  // changed, one undo action holding the before-snapshot (cancelled at
  // once with cancel, which puts the map back). Nothing is recorded for an
  // unchanged map; when the document refuses the action or its block the
  // map is put back to the before-snapshot. The pending snapshot is freed
  // on every path. True when an action was recorded.
  bool BeginMapSnapshot(CEditorView* view);
  bool FinishMapSnapshot(CEditorView* view, const char* name, bool cancel);
  bool HasPendingSnapshot() const { return pending_ != nullptr; }

  // Makes this the current tool.
  void Select();
  // A flip or turn of the copy (the group's buttons while this tool is
  // current).
  void TransformCopy(int kind);

  CSelectionBuffer buffer;
  std::vector<BYTE> preview;

 private:
  std::unique_ptr<CMapSnapshot> pending_;
};

CSelectionPasteTool& SelectionPasteTool();
