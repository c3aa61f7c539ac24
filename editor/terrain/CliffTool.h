// The cliff tool of the terrain page's "Levels" group: the user picks a
// cliff level, one of its cliff sets or "Ramp" in the Levels tree, chooses
// "Decrease Level", "Same Level" or "Increase Level", and paints with the
// cliff brush. A press prepares one level stack from the stack under the
// cursor; the stroke stamps it at the press and at every move, each
// application propagated and rebuilt; the stroke is one undo step.
#pragma once

#include <cstdint>
#include <string>

#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"

class CMap;
class CTilesetTable;
struct SLevel;

inline constexpr int kCliffToolTree = 1210;
inline constexpr int kCliffDecreaseButton = 1365;
inline constexpr int kCliffSameButton = 1366;
inline constexpr int kCliffIncreaseButton = 1367;
inline constexpr const char* kCliffPlacingActionName = "Cliff placing";
inline constexpr const char* kCliffDebugVariable = "DRS";
inline constexpr std::uint32_t kCliffToolFlags = 0x152011u;
// The "Levels" group's level buttons and their actions' names.
inline constexpr int kRemoveBottomLevelButton = 1991;
inline constexpr int kRemoveTopLevelButton = 1992;
inline constexpr int kAddBottomLevelButton = 1993;
inline constexpr const char* kRemoveBottomLevelName = "Remove bottom level";
inline constexpr const char* kRemoveTopLevelName = "Remove top level";
inline constexpr const char* kAddBottomLevelName = "Add bottom level";

// The stack a press stamps: the square under the cursor changed by the level
// mode for the selected level (its base level, twice for a double level),
// with the placed and changed bits (and the alternative look for the
// alternative rock).
SCliffSquare PrepareCliffBrushSquare(const SCliffSquare& under, const SLevel* selected, int levelMode);
// The debug status line of the tile holding cell (x, y).
std::string CliffDebugStatusLine(CMap* map, LONG x, LONG y);
// Whether "DRS" asks for the debug overlay and status line.
bool CliffDebugOverlayOn();
// The "DRS" variable's text read as a whole number; any other text is 0.
int CliffDebugValue(const char* text);

class CCliffTool final : public CEditTool {
 public:
  CCliffTool();

  void InitPalette() override;
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void RegisterVariables() override;
  void OnDocumentLoaded() override;
  void OnTilesetChanged(CEditorView* view) override;
  void OnViewActivated(CEditorView* view, CEditorView* previous) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // One application of the stroke at the cursor cell.
  bool ApplyStroke(CEditorView* view, LONG x, LONG y);
  void RefillLevelsTree(CEditorView* view);
  // The level buttons on the masters of the cliff selection, each one
  // whole-map undo step; true when the map changed and was recorded.
  bool RemoveBottomLevel(CEditorView* view);
  bool RemoveTopLevel(CEditorView* view);
  bool AddBottomLevel(CEditorView* view);
  // The level mode's radio buttons ("Decrease Level", "Same Level",
  // "Increase Level"): a click sets the mode, the buttons show it.
  void SetLevelMode(int mode);
  void ShowLevelMode();
  void ReadTreeSelection();
  void SelectCurrentItem();
  void OnTreeSelection();

  // The selection: -1 nothing, 0 "Ramp", n the level n - 1 of the level
  // table; the cliff set (bit i for cliff set name i), 0 the whole level.
  std::int32_t selectedLevel = -1;
  std::uint32_t cliffSetMask = 0;
  // The level of the selection, null for none.
  const SLevel* SelectedLevel() const;
  // The level table the selection indexes (null: the game data's).
  void SetLevelTable(CTilesetTable* table) { levelTable_ = table; }
  CTilesetTable* LevelTable() const;
  const SCliffSquare& BrushSquare() const { return brushSquare_; }
  bool Recorded() const { return recorded_; }
  // Back to the state of the program's start (tests).
  void Reset();

 private:
  HWND Tree() const;

  SCliffSquare brushSquare_{};
  SCliffStrokeBuffers buffers_;
  bool treeRefilling_ = false;
  bool recorded_ = false;
  LONG lastX_ = -1, lastY_ = -1;
  CTilesetTable* levelTable_ = nullptr;
  UndoRecording recording_;
};

CCliffTool& CliffTool();
