// The unit deleting tool (button 1280 of the unit page): every entity that
// stands on a square under the entity brush, and whose category is switched
// on, is removed. One press-drag-release is one undo action "Unit deleting";
// each brush step adds one block of entity change records (EntityChange.h),
// so undo brings the entities back with their properties and unique
// numbers, and a right click during the drag brings back everything the
// drag removed. Cliff pieces and types the editor leaves alone are never
// removed.
#pragma once

#include <cstdint>
#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32Types.h"

struct SEntity;

inline constexpr int kUnitDeletingButton = 1280;
// The unit page's "Entities" group (the tree, this tool's button, the boxes).
inline constexpr int kUnitPageGroup = 1276;
inline constexpr char kUnitDeletingActionName[] = "Unit deleting";

// The page's category switches (all on by default).
struct SUnitDeletingOptions {
  bool buildings = true;
  bool groundUnits = true;
  bool airUnits = true;
  bool objects = true;
  bool ambientSounds = true;
};
SUnitDeletingOptions& UnitDeletingOptions();
// The page's boxes: the five switches in the order above, and "Force
// place" (the placement check's flag).
inline constexpr int kUnitDeletingBoxes[5] = {1383, 1384, 1385, 1386, 1387};
inline constexpr int kForcePlaceBox = 1368;
// The boxes bound to the switches and the flag (their group's rows).
std::vector<SWXControlBinding> UnitPageOptionRows();

// Whether the switches let the entity go.
bool IsDeletableEntity(const SEntity* entity, const SUnitDeletingOptions& options);

class CUnitDeletingTool final : public CEditTool {
 public:
  CUnitDeletingTool() {
    commandId = kUnitDeletingButton;
    flags = 0x152041u;
  }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void Activate(CEditorView* view, bool active) override;
  // A click on one of the page's boxes takes its state into its switch.
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // One brush step at the cursor's square: the entities on every square
  // with its four corners marked that the switches let go, recorded in one
  // block and removed. The number removed.
  int DeleteStep(CEditorView* view);
  bool Touched() const { return touched_; }

 private:
  UndoRecording recording_;
  bool touched_ = false;
};
CUnitDeletingTool& UnitDeletingTool();
