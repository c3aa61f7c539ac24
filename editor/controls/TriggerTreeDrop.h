// Where a dragged or pasted item may go in the trigger trees, and how it
// is put there: as a new trigger, block or line, as a word joined into an
// existing line (split into "+ " continuation pieces past 200 characters),
// or, for two trees' roots, as a merge of their contents.
#pragma once

#include <string>

#include "editor/controls/TriggerTreeCtrl.h"

inline constexpr int kTriggerLineLimit = 200;
inline constexpr char kTriggerContinuationPrefix[] = "+ ";
inline constexpr int kTreeDropTriggerTrees = 0;
inline constexpr int kTreeDropTextTree = 1;

// A condition block combines each of its lines with those before it by
// the group word the line starts with ("AND", "OR", "NAND", "NOR", any
// case); the game counts a line without one as false, whatever its
// comparison says. The line as it is when it has one, else with "AND " in
// front. Every condition line a drop, paste or catalogue click puts
// directly into a condition block (a copied block's lines too) passes
// through here.
std::string TriggerConditionLineWithGroupWord(const std::string& line);

// The drop rules: whether item s of tree S may be dropped (or pasted) on
// item t of tree T. mode: kTreeDropTriggerTrees or kTreeDropTextTree (the
// text editor's tree, with its kinds: 4 folder, 8 text).
bool AcceptsTreeDrop(CTreeCtrl* S, HTREEITEM s, CTreeCtrl* T, HTREEITEM t, int mode);

// Item s of S with its subtree put at item t of T; a move (s deleted at the
// end) when S is T, a copy otherwise. The item to select afterwards (the
// new item, or the line a word was joined into; none when nothing was
// inserted) is selected and returned.
HTREEITEM InsertDropped(CTriggerTreeCtrl& S, HTREEITEM s, CTriggerTreeCtrl& T, HTREEITEM t);
