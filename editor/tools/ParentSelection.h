// The parent selection tool (button 1832, "Select parent" of the unit
// selection page): while entities are selected, the user clicks the entity
// that becomes the parent of every selected one. Its child links are
// replaced by the ids of the selected entities of every map (in table
// order, never itself) as the undo action "Parent selection", one block of
// a properties record of the parent from before; then the tool that was
// current before comes back.
#pragma once

#include <cstdint>

#include "editor/tools/EditAction.h"

struct SEntity;

inline constexpr int kParentSelectionButton = 1832;
inline constexpr char kParentSelectionActionName[] = "Parent selection";
inline constexpr char kParentSelectionStatus[] = "Select the parent";

class CParentSelectionTool final : public CEditTool {
 public:
  CParentSelectionTool() {
    commandId = kParentSelectionButton;
    flags = kEditToolPalette;
  }
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  // Only with a view and at least one selected entity of any map.
  bool CanSelect(CEditorView* view) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* /*view*/) override { return true; }
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // The parent's child links become the selected entities; false (the
  // links unchanged) when the document refused the action or its block.
  bool MakeParent(CEditorView* view, SEntity* parent);
  int PreviousTool() const { return previous_; }

 private:
  void BackToPrevious();
  int previous_ = 0;
};
CParentSelectionTool& ParentSelectionTool();
