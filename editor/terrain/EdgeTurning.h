// The square diagonals: the "Turn edges" tool of the heights page (button
// 171), with which the user flips the diagonal of the square under the
// cursor, and the automatic turning after a height edit while "Auto turn
// edges" is ticked, which first records the old diagonals in whatever undo
// action is open.
#pragma once

#include <cstdint>

#include "editor/tools/BrushWeights.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

class CMap;

inline constexpr int kEdgeTurnButton = 171;
inline constexpr char kEdgeTurnActionName[] = "Edge turning";
inline constexpr std::uint32_t kEdgeTurnToolFlags = 0x144011;

// Flags of the recording and the automatic turning (besides the area
// flags 0x1, 0x2 and 0x4).
inline constexpr std::uint32_t kEdgeNoRecord = 0x08;
inline constexpr std::uint32_t kEdgeMayContinue = 0x10;

// One flipped square of a stroke.
struct SEdgeTurnBlock {
  std::uint16_t y;
  std::uint16_t x;
};
static_assert(sizeof(SEdgeTurnBlock) == 4, "an edge turn block is two words");

// A record of the diagonal block; the block ends with a record whose x is
// 0xFFFF. Bit 15 of y holds the square's diagonal bit.
struct SEdgeDiagonalRecord {
  std::uint16_t x;
  std::uint16_t y;
};
inline constexpr std::uint16_t kEdgeRecordEnd = 0xFFFF;
inline constexpr std::uint16_t kEdgeDiagonalBit = 0x8000;

class CEdgeTurnTool final : public CEditTool {
 public:
  CEdgeTurnTool() {
    flags = kEdgeTurnToolFlags;
    commandId = kEdgeTurnButton;
  }
  void Shutdown() override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  void GetStatusText(CEditorView* view, int x, int y) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;

  // Flips the square's diagonal, recorded; false (the stroke ends) when the
  // block was refused.
  bool ToggleEdge(CEditorView* view, int x, int y);
  bool Changed() const { return changed_; }

 private:
  UndoRecording recording_;
  bool changed_ = false;
};
CEdgeTurnTool& EdgeTurnTool();

class CEdgeSnapshotAction final : public CEditAction {
 public:
  // Records the diagonals of the area's squares in the open action; true
  // when nothing was to be recorded, false when the block was refused.
  bool Record(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
};
CEdgeSnapshotAction& EdgeSnapshotAction();

// Re-chooses the diagonals of the area's squares (those with all four
// corners marked, when marks are asked for) from their corner heights,
// leaving squares with the fixed bit alone; false when the snapshot was
// refused.
bool AutoTurnEdges(CEditorView* view, std::uint32_t flags, const SBrushRect* rect);
// The map's turning of the squares (inside the map; with a mask those
// whose four corners are marked), each by its own corners.
void TurnMapEdges(CMap& map, const SBrushRect& squares, const BYTE* vertexMask);

// The six corner indices (0 (x, y), 1 (x + 1, y), 2 (x + 1, y + 1), 3 (x, y +
// 1)) of the hover strip: the outline and the square's diagonal.
void EdgeStripCorners(bool diagonal, int out[6]);
