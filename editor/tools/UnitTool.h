// The unit tool (button 1354 of the page "Unit selection"): selects placed
// entities by click, Shift-click, double-click (the same type) and rubber
// band under the page's category switches; drags the selection to move it
// or, with Shift, to copy it; turns the turnable ones with the mouse (Ctrl
// or Alt); opens the entity properties dialog for them; deletes them with
// the Delete key; and copies, cuts and pastes them through the editor's
// clipboard (UnitClipboard.h), the pasted group following the cursor until
// a click places it. Every change is one undo action of entity change
// records (EntityChange.h).
//
// The tool works in client pixels of the view and asks the view for the
// square under a pixel where it needs one. A press on an entity is pending
// until the pointer has gone 3 pixels or 500 ms have passed (read from
// GetTickCount on the next mouse message): then it is a drag, else a click.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/tools/EditAction.h"
#include "editor/tools/UnitClipboard.h"
#include "platform/win32/Win32Types.h"

class CMemoryStream;
class DimensionGrid;
struct SEntity;

inline constexpr int kUnitToolButton = 1354;
inline constexpr char kUnitMovingActionName[] = "Unit moving";
inline constexpr char kUnitCopyingActionName[] = "Unit copying";
inline constexpr char kUnitRotatingActionName[] = "Unit rotating";
inline constexpr char kUnitPropertyActionName[] = "Unit property editing";
inline constexpr char kCantPasteHere[] = "Can't paste here!";
inline constexpr char kCantMoveHere[] = "Can't move here!";
inline constexpr char kCantCopyHere[] = "Can't copy here!";
inline constexpr char kClipboardWriteError[] = "The clipboard could not take the selected entities.";

// The page buttons that turn the group being pasted.
inline constexpr int kPasteMirrorHorizontal = 1065;
inline constexpr int kPasteMirrorVertical = 1066;
inline constexpr int kPasteRotateLeft = 1450;
inline constexpr int kPasteRotateRight = 1091;

// A press becomes a drag this far from the press point or this late.
inline constexpr int kUnitDragDistance = 3;
inline constexpr DWORD kUnitDragDelay = 500;

// The page's settings (all on by default).
struct SUnitToolOptions {
  bool buildings = true;
  bool groundUnits = true;
  bool airUnits = true;
  bool objects = true;
  bool ambientSounds = true;
  bool doubleClickSameOwner = true;
  bool rotateFacing = true;
};
SUnitToolOptions& UnitToolOptions();

// The entity properties dialog as the tool runs it: given the selected
// entities with their heights, it changes what the user chose and, for every
// entity it changed, leaves a snapshot of its properties taken before the
// change (owned by the tool afterwards). Its answer: IDOK or IDCANCEL.
struct SEntityPropertyItem {
  SEntity* entity = nullptr;
  float height = 0.0f;
  CMemoryStream* snapshot = nullptr;
};
class IEntityPropertiesDialog {
 public:
  virtual ~IEntityPropertiesDialog() = default;
  virtual int Run(HWND owner, std::vector<SEntityPropertyItem>& items) = 0;
};
// The dialog the tool runs (null: property editing does nothing).
void SetEntityPropertiesDialog(IEntityPropertiesDialog* dialog);

// The clock the pending press reads (null: GetTickCount).
void SetUnitToolClock(DWORD (*clock)());

// Whether the unit tool may select the entity: kinds 1 to 4, type flag
// 0x4000 clear, drawn by the view's edit filter.
bool IsUnitToolSelectable(const SEntity* entity);

// Whether every entity of the group moved by (dx, dy) squares may stand
// there (the placement check), the group's own footprints left out when
// move is set; the heights they would stand at.
bool EntityGroupFits(const std::vector<SEntity*>& group, float dx, float dy, bool move, std::vector<float>* heights);
// The view's placement preview of every entity of the group moved by
// (dx, dy) squares with its own type, owner, variant and facing (an area's
// angle for one with an area), the group's own footprints left out when
// move is set; whether every one may stand there.
bool DrawEntityGroupPlacement(CEditorView* view, const std::vector<SEntity*>& group, float dx, float dy, bool move);
// The group moved by (dx, dy) to the heights EntityGroupFits gave, each
// recorded as moved (kind 2, its old position) when records are given.
void MoveEntityGroup(const std::vector<SEntity*>& group, float dx, float dy, const std::vector<float>& heights,
                     struct SEntityChange* records);
// Selects the entities of the grid inside the band whose category switch is
// on (all of them when every switch is on); the number selected.
class ScreenSelectionTest;
int SelectEntitiesInBand(const ScreenSelectionTest& test, const DimensionGrid* grid, const SUnitToolOptions& options);

class CUnitTool final : public CEditTool {
 public:
  CUnitTool() {
    commandId = kUnitToolButton;
    flags = 0x420001u;
  }
  ~CUnitTool();

  bool OnCommand(UINT message, WPARAM wParam, LPARAM lParam, CEditorView* view, LRESULT* result) override;
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  void Activate(CEditorView* view, bool active) override;
  bool OnMouseMove(CEditorView* view, int x, int y, int dx, int dy, std::uint32_t keyFlags, bool inside) override;
  bool OnMouseLeave(CEditorView* /*view*/) override { return true; }
  bool OnLButtonDownEx(CEditorView* view, const POINT* point, int x, int y, std::uint32_t keyFlags,
                       bool doubleClick) override;
  void OnLButtonUp(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  std::int32_t OnRButtonDown(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool inside) override;
  void OnRButtonUp(CEditorView* /*view*/, int /*x*/, int /*y*/, std::uint32_t /*keyFlags*/, bool /*inside*/) override {
    rightBusy = 0;
  }
  bool OnKeyDown(CEditorView* view, UINT key) override;
  bool OnKeyUp(CEditorView* view, UINT key) override;
  void SelectAll(CEditorView* view) override;
  void ClearSelection(CEditorView* view) override;
  void InvertSelection(CEditorView* view) override;
  void GetStatusText(CEditorView* view, int x, int y) override;

  // The clipboard. Copy (and cut): the selected entities (cliff pieces
  // left out) written as a kind 1 block; a cut deletes them only once the
  // block is written ("Unit deleting"). False when nothing was written.
  bool CopyToClipboard(CEditorView* view, bool cut);
  // Reads the clipboard's kind 1 block into the paste records and starts
  // pasting; XXX_E_BADFORMAT for a block that fails the reader's checks
  // (nothing kept, status "Can't paste here!"), else XXX_OK.
  DWORD PasteFromClipboard(CEditorView* view, bool centreCursor);
  // Status "Can't paste here!" when the group may not stand at the point
  // (false).
  bool CheckPaste(CEditorView* view, int x, int y);
  // Places the group at the square under the point ("Unit placing"): the
  // number made (0 when any member may not stand there).
  int PlacePaste(CEditorView* view, int x, int y);
  // Mirrors or turns the group being pasted (the page's buttons).
  void TransformPaste(int how);

  // Clears every mode; a rotation is cancelled.
  void ResetModes(CEditorView* view);
  // Deletes the selected entities ("Unit deleting"); the number deleted.
  int DeleteSelection(CEditorView* view);
  // Runs the properties dialog for the selected entities.
  void EditProperties(CEditorView* view);
  // The drop of a move or copy drag at the square; the number moved or
  // copied (0: refused, nothing changed).
  int MoveSelection(CEditorView* view, LONG tx, LONG ty);
  int CopySelection(CEditorView* view, LONG tx, LONG ty);

  // Whether any entity the tool would copy is selected.
  bool HasSelection() const { return !MovableSelection().empty(); }
  bool Pasting() const { return pasting_; }
  bool Moving() const { return moving_; }
  bool Rotating() const { return rotating_; }
  bool PressPending() const { return pending_; }
  const std::vector<SUnitClipRecord>& PasteRecords() const { return pasteRecords_; }
  POINT PasteAnchor() const { return {anchorX_, anchorY_}; }
  float RotationAngle() const { return angle_; }

 private:
  struct SRotating {
    SEntity* entity;
    float facing;
  };
  // The first selectable entity under the client point.
  SEntity* EntityAt(CEditorView* view, int x, int y);
  void ClickSelect(CEditorView* view, int x, int y, std::uint32_t keyFlags, bool doubleClick);
  void BandSelect(CEditorView* view, std::uint32_t keyFlags);
  // The press turned into a drag (the pending press resolved).
  void StartDrag(CEditorView* view);
  void StartRotating(CEditorView* view, int x, int y, bool fromFacing);
  void EndRotating(CEditorView* view, bool commit);
  void UpdateCursor(std::uint32_t keyFlags);
  // The selected entities that may be moved (cliff pieces left out).
  std::vector<SEntity*> MovableSelection() const;
  bool SquareAt(CEditorView* view, int x, int y, LONG* column, LONG* row);
  // The refusal on the status line while it holds, taken away once the
  // group fits again.
  void ShowRefusal(bool refused, const char* text);

  LONG bandLeft_ = 0, bandTop_ = 0, bandRight_ = 0, bandBottom_ = 0;
  LONG anchorX_ = 0, anchorY_ = 0;
  bool moving_ = false;
  bool feedback_ = false;
  bool pasting_ = false;
  bool rotating_ = false;
  // A press on an entity waiting to become a click or a drag.
  bool pending_ = false;
  bool pendingShift_ = false;
  bool pendingDouble_ = false;
  bool refusalShown_ = false;
  // Shift as the press and the key messages since gave it.
  bool shiftHeld_ = false;
  SEntity* pendingEntity_ = nullptr;
  DWORD pendingTick_ = 0;
  POINT savedCursor_{0, 0};
  LONG rotationX_ = 0, rotationY_ = 0;
  float angle_ = 0.0f;
  bool rotateAbsolute_ = false;
  std::vector<SRotating> rotation_;
  std::vector<SUnitClipRecord> pasteRecords_;
  std::vector<BYTE> pasteProperties_;
};
CUnitTool& UnitTool();
