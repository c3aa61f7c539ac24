// The drag state that every trigger tree and the text editor's folder tree
// share: the item being dragged, the pointer shapes, the rule check that
// tells whether a drop (or a paste) of one item on another is accepted, and
// the drop, which hands an accepted drop to the insertion of the target's
// tree family. Mode 1 is the text tree, mode 0 the trigger trees.
#pragma once

#include "editor/controls/TriggerTree.h"
#include "platform/mfc/MfcTreeCtrl.h"

inline constexpr int kTreeDropTriggers = 0;
inline constexpr int kTreeDropTexts = 1;

// The pointer shapes of a drag (cursor resources by number, the arrow and
// the sizing arrow from the system).
enum class ETreeDragCursor : int { Arrow, Drag, NoDrop, Grab, Word, Splitter };
inline constexpr int kTreeDragCursorDrag = 315;
inline constexpr int kTreeDragCursorNoDrop = 316;
inline constexpr int kTreeDragCursorGrab = 347;
inline constexpr int kTreeDragCursorWord = 351;

inline constexpr char kCommandTreeName[] = "CommandTree";

// Inserts an accepted drop of source (in sourceTree) on target (in
// targetTree); the inserted item is what the drag state keeps.
using PFNTREEDROPINSERT = HTREEITEM (*)(CTreeCtrl& sourceTree, HTREEITEM source, CTreeCtrl& targetTree,
                                        HTREEITEM target);

class TreeDragDrop {
 public:
  // Dragging and pending off, the arrow shown.
  void Reset();
  // A press in an item's image band: the drag starts with the next move.
  void Prepare(CTreeCtrl* tree, HTREEITEM item);
  void OnMove();
  bool IsDragging() const { return m_bDragging; }
  bool IsPending() const { return m_bPending; }

  // Whether the stored source may be dropped on the target.
  bool Check(CTreeCtrl* targetTree, HTREEITEM targetItem, int mode) const;
  static bool Accepts(CTreeCtrl* sourceTree, HTREEITEM sourceItem, CTreeCtrl* targetTree, HTREEITEM targetItem,
                      int mode);
  // The drop of the stored source on the target; the drag ends whatever
  // the rules answer.
  void Drop(CTreeCtrl* targetTree, HTREEITEM targetItem, int mode);

  // The insertion of each mode (null: an accepted drop inserts nothing).
  void SetInsert(int mode, PFNTREEDROPINSERT insert);

  // The pointer shape, shown now (a shape that belongs to moves without a
  // drag is replaced while one is in progress).
  void ShowCursor(ETreeDragCursor cursor);
  ETreeDragCursor GetShownCursor() const { return m_Shown; }

  CTreeCtrl* GetSourceTree() const { return m_pSourceTree; }
  HTREEITEM GetSourceItem() const { return m_SourceItem; }
  HTREEITEM GetInsertedItem() const { return m_InsertedItem; }
  void SetInsertedItem(HTREEITEM item) { m_InsertedItem = item; }

 private:
  CTreeCtrl* m_pSourceTree = nullptr;
  HTREEITEM m_SourceItem = nullptr;
  HTREEITEM m_InsertedItem = nullptr;
  bool m_bDragging = false;
  bool m_bPending = false;
  ETreeDragCursor m_Shown = ETreeDragCursor::Arrow;
  PFNTREEDROPINSERT m_pfnInsert[2] = {nullptr, nullptr};
};

// The one drag state of the editor.
TreeDragDrop& TheTreeDragDrop();

// The name a tree was made with (its window text).
CString TreeControlName(const CTreeCtrl& tree);
