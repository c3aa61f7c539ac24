// The unit placing tool (the entity tree 1279 of the unit page): the user
// picks a type in the tree and paints entities of it onto the map with the
// entity brush, aligned to squares or half squares, each with a facing of
// its own (fixed, or drawn between "Min:" and "Max:"), a member drawn from a
// random type shell and a variant drawn from the type's visual set. Ctrl
// with the left button (or Shift with the right) turns the facing with the
// mouse instead. A stroke is one undo action "Unit placing" of entity
// change records (EntityChange.h).
#pragma once

#include "core/controlkit/ControlBinding.h"

#include <cstdint>
#include <memory>

#include "editor/tools/EditAction.h"
#include "editor/tools/UndoRecording.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Types.h"

class CEditorView;
class CEditorWallBuilder;
class CMap;
class CW3Object;
class DimensionGrid;

inline constexpr int kUnitPlacingTree = 1279;
inline constexpr char kUnitPlacingActionName[] = "Unit placing";
// The type the tree never lists.
inline constexpr DWORD kUnitPlacingHiddenType = 75883771u;

// The tree's state images: the editor's bitmap of 14-pixel images.
inline constexpr int kUnitPlacingStateImages = 368;
inline constexpr int kUnitPlacingStateImageWidth = 14;

inline constexpr int kAlignToSquares = 0;
inline constexpr int kAlignToHalfSquares = 1;
inline constexpr int kDontAlign = 2;

// The page's placing settings.
struct SUnitPlacingOptions {
  bool randomFacing = false;
  float facing = 0.0f;  // -360..360, whole degrees
  int minFacing = 0;  // 0..360
  int maxFacing = 360;
  int alignment = kAlignToSquares;
};
SUnitPlacingOptions& UnitPlacingOptions();
// The page's controls: "Rotate" and "No rotate" (random facing on and
// off) and the alignment box with its items in the alignments' order.
inline constexpr int kRotateRadio = 1054;
inline constexpr int kNoRotateRadio = 1055;
inline constexpr int kAlignmentCombo = 1862;
inline constexpr const char* kAlignmentNames[3] = {"Align to squares", "Align to half squares", "Don't align"};
// The spinners (and their edits) of the random range and of the fixed
// facing.
inline constexpr int kMinFacingSpin = 1283;
inline constexpr int kMaxFacingSpin = 1284;
inline constexpr int kFacingSpin = 1285;
inline constexpr int kMinFacingEdit = 1443;
inline constexpr int kMaxFacingEdit = 1444;
inline constexpr int kFacingEdit = 1445;
// The two radio buttons bound to the random facing switch and the three
// facing spinners.
std::vector<SWXControlBinding> UnitPlacingOptionRows();
// A notice of the page's facing spinners: after a change (its value stored
// by the sheet) or a value typed into an edit (stored here) the placing
// tool's selection draws its facing again. False for every other message.
bool UnitPlacingFacingNotice(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view);

// What the next entity will be: item data (low word type index + 1, high
// word variant + 1, 0 choose), the type, the variant and the facing.
struct SEntitySelection {
  DWORD itemData = 0;
  int typeIndex = 0;
  int variant = 0;
  float facing = 0.0f;

  // The type, variant and facing drawn anew from the item data (random
  // numbers from XxxRand): a member of the type's random shell by weight,
  // a weighted variant of its default set (the hole: by the map's cave
  // flags), the facing of a turnable type fixed or between Min and Max,
  // plus the type's own facing steps.
  void Decode(const SUnitPlacingOptions& options, const CMap* map, BYTE owner);
  bool HasType() const { return itemData != 0; }
};

// One coordinate aligned: squares round to the nearest whole, half squares
// to the half below x + 0.25.
float AlignPlacingCoordinate(float value, int alignment);
// The facing after a mouse turn of dx pixels: 0.9 degrees a pixel,
// truncated into 0..359.
int TurnPlacingFacing(float facing, int dx);

class CUnitPlacingTool final : public CEditTool {
 public:
  CUnitPlacingTool();
  ~CUnitPlacingTool();
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void InitPalette() override;
  void UpdatePalette() override;
  void OnTilesetChanged(CEditorView* view) override { FillEntityTree(view); }
  void OnViewActivated(CEditorView* view, CEditorView* /*previous*/) override { FillEntityTree(view); }
  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMoveEx(CEditorView* view, const POINT* point, int x, int y, int dx, int dy, std::uint32_t keyFlags,
                     bool inside) override;
  bool OnMouseLeave(CEditorView* view) override;
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUpEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                     bool inside) override;
  std::int32_t OnRButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                               bool inside) override;
  void OnRButtonUpEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                     bool inside) override;
  // Each frame: "Facing: %d" while turning; the aligned position in the
  // cursor field (the footprint's centre with brush size 1, the line's end
  // in a line); with a larger brush its squares, red where the type is
  // refused, and the cursor cell.
  void GetStatusTextEx(CEditorView* view, const POINT* cursor, int x, int y) override;

  // The tree: every placeable type under the folders of its editor path.
  void FillEntityTree(CEditorView* view);
  void RedrawEntityTree();
  // Selects the type (item data as the tree's) and draws its first entity.
  void Select(CEditorView* view, DWORD itemData);
  // A facing spinner changed: the selection's facing drawn again.
  void FacingOptionsChanged(CEditorView* view);
  const SEntitySelection& Selection() const { return selection_; }
  // The model of the chosen type's variant as the view's player has it
  // (null with nothing chosen or a type without a model).
  CW3Object* ChosenModel(CEditorView* view) const;
  // The map point under the client point with the selection's alignment;
  // false off the map.
  bool AlignedPosition(CEditorView* view, const POINT& point, float position[3]);
  // One placement at the point (brush size 1) or over the brush's squares;
  // the number placed.
  int Place(CEditorView* view, const POINT& point);
  bool Stroking() const { return leftBusy != 0; }
  bool Turning() const { return turning_; }
  int PlacedCount() const { return placed_; }
  // A wall line is being drawn (the wall types are laid as lines of posts
  // and pieces from the press to the release).
  bool LineMode() const { return lineMode_; }

  // The two wall types that are drawn as lines.
  static bool IsLineType(DWORD uniqueId);

 private:
  bool StartTurning(CEditorView* view, const POINT& point);
  void EndTurning();
  // The line's end at the aligned point (half cells).
  void MoveLineEnd(CEditorView* view, const POINT& point);
  // Builds the line and records every entity made as one block.
  void CommitLine(CEditorView* view);
  void CancelLine();
  // Creates, records and counts one entity; false when refused.
  bool PlaceOne(CEditorView* view, DimensionGrid* grid, float x, float y, struct SEntityChange* record);

  SEntitySelection selection_;
  UndoRecording recording_;
  bool changed_ = false;
  int placed_ = 0;
  bool treeReady_ = true;
  bool turning_ = false;
  bool turnByRight_ = false;
  POINT savedCursor_{0, 0};
  POINT lastTurn_{0, 0};
  // The aligned position where turning started; x = -1 when none.
  float turnPosition_[3] = {-1.0f, 0.0f, 0.0f};
  float turnFacing_ = 0.0f;
  bool lineMode_ = false;
  std::unique_ptr<CEditorWallBuilder> line_;
  HIMAGELIST stateImages_ = nullptr;
};
CUnitPlacingTool& UnitPlacingTool();
