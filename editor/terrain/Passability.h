// The passability group of the texturing page (tool 1371): three bits of
// each cell's passability byte ("Not buildable" 0x04, "Not passable
// ground" 0x08, "Not passable air" 0x10) chosen in a list, painted on with
// a circle of the page's brush size (Shift takes them off), cleared or
// inverted over the map, or given to the cells of a cliff level.
//
// Undo blocks by their first byte: 0 a stroke step, from offset 2 records
// {i32 x, i32 y, byte old value, 3 unused} ended by an i32 -1 (14 + 12n
// bytes, the last 8 unused); 1 a copy of the whole array from offset 2
// (W x H + 2 bytes); 2 byte 1 the mask an inversion XORed in (2 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/tools/CliffLevelSelection.h"
#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"

class CMap;

inline constexpr int kPassabilityToolButton = 1371;
inline constexpr int kPassabilityGroup = 1209;
inline constexpr int kPassabilityList = 1211;
inline constexpr int kPassabilityClearButton = 1369;
inline constexpr int kPassabilityInvertButton = 1370;
inline constexpr int kPassabilityCliffLevelCheck = 1372;
inline constexpr std::uint32_t kPassabilityToolFlags = 0x53011;

inline constexpr BYTE kPassNotBuildable = 0x04;
inline constexpr BYTE kPassNotGround = 0x08;
inline constexpr BYTE kPassNotAir = 0x10;
// The cell flag that marks a cell recorded in the running stroke.
inline constexpr BYTE kCellPassabilityRecorded = 0x08;
// Takes the stroke's marks off every cell of the map (a stroke's end, its
// cancel and its start).
void ClearPassabilityMarks(CMap* map);

inline constexpr char kPassabilityStrokeName[] = "Passability editing";
inline constexpr char kPassabilityClearName[] = "Passability clearing";
inline constexpr char kPassabilityInvertName[] = "Passability inverting";
inline constexpr char kPassabilityCliffLevelName[] = "Passability cliff level selection";

// Block types.
inline constexpr BYTE kPassBlockRecords = 0;
inline constexpr BYTE kPassBlockArray = 1;
inline constexpr BYTE kPassBlockInvert = 2;

// The overlay's colours: the flagged cells and the circle under the cursor.
inline constexpr DWORD kPassFlaggedColour = 0x60FFFF00u;
inline constexpr DWORD kPassCircleColour = 0x80FFFF00u;

struct SPassabilityOptions {
  BYTE mask = 0;
  bool cliffLevelMode = false;
};
SPassabilityOptions& PassabilityOptions();
void ResetPassabilityOptions();

// Where the editor's settings keep the two (the texturing and cliffs
// sheet's block of the tool settings): tags of this editor's own, one byte
// each.
namespace passability_settings {
inline constexpr std::uint32_t kMask = 150;
inline constexpr std::uint32_t kCliffLevelMode = 155;
}  // namespace passability_settings
// The mask (only its three bits: other bits of a stored byte are dropped)
// and the box from the settings, and back into them.
void LoadPassabilityOptionsFromSettings();
void StorePassabilityOptionsInSettings();

// The cells of the circle of radius r around (x, y) inside a map of
// width x height cells: rows y - r to y + r - 1, columns x - r to x + r - 1,
// those nearer than r to (x, y).
template <typename F>
void ForEachCircleCell(LONG width, LONG height, LONG x, LONG y, int r, F visit) {
  for (LONG cy = y - r; cy <= y + r - 1; ++cy) {
    if (cy < 0 || cy >= height) continue;
    for (LONG cx = x - r; cx <= x + r - 1; ++cx) {
      if (cx < 0 || cx >= width) continue;
      const LONG dx = cx - x, dy = cy - y;
      if (dx * dx + dy * dy < static_cast<LONG>(r) * r) visit(cx, cy);
    }
  }
}

// One recorded cell of a stroke step: its position and old byte.
struct SPassabilityRecord {
  std::int32_t x;
  std::int32_t y;
  BYTE old;
};
// The cells of the circle (their indexes) and, of those not yet recorded in
// the stroke, their records.
void CollectPassabilityCircle(CMap& map, LONG x, LONG y, int r, std::vector<SPassabilityRecord>& records,
                              std::vector<LONG>& cells);
// The size of a stroke step's block of n records, and the block written.
inline std::size_t PassabilityRecordBlockSize(std::size_t n) { return 14 + 12 * n; }
void WritePassabilityRecords(BYTE* block, const std::vector<SPassabilityRecord>& records);
// The records' cells marked as recorded in the stroke.
void MarkPassabilityRecorded(CMap& map, const std::vector<SPassabilityRecord>& records);
// The mask's bits set in (or, clear, taken off) the cells' bytes.
void ApplyPassabilityCells(BYTE* bytes, const std::vector<LONG>& cells, BYTE mask, bool clear);

// The map's passability bytes (null without them).
BYTE* PassabilityBytes(CMap* map);

class CPassabilityLevelHandler final : public CCliffLevelHandler {
 public:
  void Begin(CEditorView* view, bool clear) override;
  void Mark(CEditorView* view, LONG x, LONG y, bool deselect) override;

 private:
  // The assignment was recorded: its marks may change the cells.
  bool active_ = false;
};
CPassabilityLevelHandler& PassabilityLevelHandler();

class CPassabilityTool final : public CEditTool {
 public:
  CPassabilityTool() {
    commandId = kPassabilityToolButton;
    flags = kPassabilityToolFlags;
  }
  void Shutdown() override;
  void ResetOptions() override { ResetPassabilityOptions(); }
  void RegisterVariables() override { LoadPassabilityOptionsFromSettings(); }
  void InitPalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;

  // One step of a stroke at cell (x, y); false when the undo buffer refused
  // the step's block (nothing is then painted and the stroke stops).
  bool PaintCircle(CEditorView* view, LONG x, LONG y, int r, BYTE mask, std::uint32_t keyFlags);
  // The whole map: the mask's bits taken off, or XORed in; false when the
  // document refused the action (nothing changed).
  bool ClearAll(CEditorView* view);
  bool InvertAll(CEditorView* view);
  // The list's selection as the mask.
  void ReadMaskFromList();
  HWND List() const;
};
CPassabilityTool& PassabilityTool();

// Records the whole array under the name as one undo action of the tool;
// false when the document refused it (nothing may then change).
bool RecordWholePassability(CEditorView* view, const char* name);
