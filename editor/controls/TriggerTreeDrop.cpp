/*
 * Carries out a drop: copies the dragged item with its subtree into the target tree, or joins its
 * text to an expression line there. Source and target may be the same tree, and then the source
 * item is deleted once its copy is made, which turns the drop into a move. One change record
 * passes through the helpers that edit the target. It is opened by BeginDropNames before the first
 * edit and handed to EndDropNames on each way out after that, so the target's name index can
 * follow the tree.
 */
#include "editor/controls/TriggerTreeDrop.h"

#include <strings.h>

#include <string>
#include <utility>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TriggerTree.h"

namespace {

std::string DropTextOf(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return std::string();
  return tree->GetItemText(item).GetString();
}

bool DropContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A case-sensitive substring search, so NAND and NOR count as well.
bool DropHasOperator(const std::string& text) { return DropContains(text, "AND") || DropContains(text, "OR"); }

int DropKindOf(CTriggerTreeCtrl& tree, HTREEITEM item) { return item != nullptr ? tree.GetItemKind(item) : -1; }

// The text an item of kind gets as a child of parent in T: a condition
// line directly in a condition block starts with its group word.
std::string DropLineFor(CTriggerTreeCtrl& T, HTREEITEM parent, int kind, std::string text) {
  // The parent may be null for a top-level line; its kind is then -1.
  if (kind == kTriggerItemConditionLine && DropKindOf(T, parent) == kTriggerItemCondition) {
    return TriggerConditionLineWithGroupWord(text);
  }
  return text;
}

// The item's images, 0 and 0 when its tree has none.
void DropImagesOf(CTreeCtrl& tree, HTREEITEM item, int* image, int* selected) {
  *image = 0;
  *selected = 0;
  if (tree.GetImageList(TVSIL_NORMAL) != nullptr) tree.GetItemImage(item, *image, *selected);
}

// What one drop did to the target's items, for the target's names: the
// items added and taken away (as text and kind) and how many changes.
struct SDropChanges {
  bool noted = false;
  CTriggerTreeCtrl::NamedItems added;
  CTriggerTreeCtrl::NamedItems removed;
  unsigned count = 0;
};

HTREEITEM DropInsert(CTreeCtrlEx& tree, HTREEITEM parent, HTREEITEM after, const std::string& text, int image,
                     int selected, int kind, SDropChanges& changes) {
  HTREEITEM made = tree.InsertTreeItem(parent != nullptr ? parent : TVI_ROOT, text.c_str(), after, selected, image,
                                       static_cast<LPARAM>(kind));
  // Only an insert that succeeded is recorded, because EndDropNames compares the count with the
  // steps the tree really made.
  if (made != nullptr && changes.noted) {
    changes.added.emplace_back(text, kind);
    ++changes.count;
  }
  return made;
}

// The named items of item's subtree (item first, then depth first).
void DropNamedItemsOf(CTriggerTreeCtrl& tree, HTREEITEM item, CTriggerTreeCtrl::NamedItems* out) {
  const int kind = tree.GetItemKind(item);
  if (kind == kTriggerItemTrigger || kind == kTriggerItemActionLine) out->emplace_back(DropTextOf(&tree, item), kind);
  for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
    DropNamedItemsOf(tree, child, out);
  }
}

// The children of from copied under to, in order and recursively; stops
// at stop (the copy's own top item when it lies inside the copied part).
// images: S has an image list (else the copies get images 0 and 0).
void DropCopyChildren(CTriggerTreeCtrl& S, HTREEITEM from, CTriggerTreeCtrl& T, HTREEITEM to, HTREEITEM stop,
                      bool images, SDropChanges& changes) {
  for (HTREEITEM child = S.GetChildItem(from); child != nullptr; child = S.GetNextSiblingItem(child)) {
    // Within one tree the new copy can lie inside the part being copied. Meeting it ends this
    // level; otherwise the walk would go on copying its own output.
    if (&S == &T && child == stop) return;
    TVITEMA fields{};
    fields.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    fields.hItem = child;
    fields.stateMask = 0xFFu;
    // A failed read leaves kind, images and state at 0 instead of half-filled fields.
    if (!S.GetItem(&fields)) fields = TVITEMA{};
    const int kind = static_cast<int>(fields.lParam);
    std::string text = DropTextOf(&S, child);
    if (&S != &T) text = CTriggerTreeCtrl::UniqueTextForPaste(std::move(text), kind, T);
    text = DropLineFor(T, to, kind, std::move(text));
    HTREEITEM copy = DropInsert(T, to, TVI_LAST, text, images ? fields.iImage : 0, images ? fields.iSelectedImage : 0,
                                kind, changes);
    if (copy == nullptr) return;
    // Other states, such as expanded, carry over. The selected bit is dropped because
    // InsertDropped selects one item itself at the end.
    T.SetItemState(copy, fields.state & 0xFFu & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
    DropCopyChildren(S, child, T, copy, stop, images, changes);
  }
}

}  // namespace

// Looks only at the whole first word, ignoring case: "or Life < 5" stays as it is, "Life < 5"
// becomes "AND Life < 5". An empty or all-blank line comes back unchanged.
std::string TriggerConditionLineWithGroupWord(const std::string& line) {
  std::size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return line;
  const std::size_t end = line.find(' ', from);
  const std::string first = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  for (const char* word : {"AND", "OR", "NAND", "NOR"}) {
    if (strcasecmp(first.c_str(), word) == 0) return line;
  }
  return "AND " + line;
}

bool AcceptsTreeDrop(CTreeCtrl* S, HTREEITEM s, CTreeCtrl* T, HTREEITEM t, int mode) {
  // Every mode other than the text tree's is judged by the trigger rules.
  return TreeDragDrop::Accepts(S, s, T, t, mode == kTreeDropTextTree ? kTreeDropTexts : kTreeDropTriggers);
}

HTREEITEM InsertDropped(CTriggerTreeCtrl& S, HTREEITEM s, CTriggerTreeCtrl& T, HTREEITEM t) {
  if (s == nullptr || t == nullptr) return nullptr;
  HTREEITEM root = T.GetRootItem();
  // Names are tracked only when the target's first root item is a folder; for other trees Begin
  // and End are both skipped.
  const bool named = root != nullptr && T.GetItemKind(root) == kTriggerItemFolder;
  SDropChanges changes;
  if (named) changes.noted = T.BeginDropNames();
  int image = 0, selected = 0;
  DropImagesOf(S, s, &image, &selected);
  const int sk = S.GetItemKind(s);
  const int tk = T.GetItemKind(t);
  const std::string tText = DropTextOf(&T, t);
  const std::string sText = DropTextOf(&S, s);
  const bool same = &S == &T;
  std::string x = RegisterLineVariables(sText);
  T.Expand(t, TVE_EXPAND);
  HTREEITEM after = TVI_LAST;
  if (sk == kTriggerItemCondition && tk == kTriggerItemTrigger) {
    // A condition block goes behind the trigger's existing run of condition blocks, so it stays
    // ahead of what follows them. Without such a run it goes last.
    if (HTREEITEM end = T.FindChildRunEnd(t, kTriggerItemCondition)) after = end;
  }
  // An operand from another tree is bracketed so that it stays one unit inside an expression:
  // "Life" becomes "(Life)". Text that already holds a bracket or an operator is left alone.
  if (sk == kTriggerItemConditionLine && !DropHasOperator(x) && !same && !DropContains(x, "(") &&
      !DropContains(x, ")")) {
    x = "(" + x + ")";
  }
  if (x == "(NUMBER)") x = "0";
  // A bare "NUMBER" has become "(NUMBER)" and then "0" by now. It is dropped only on a target
  // whose text has a bracket; elsewhere nothing is inserted.
  if (x == "0" && !DropContains(tText, "(")) {
    if (named) T.EndDropNames(changes.noted, changes.removed, changes.added, changes.count);
    return nullptr;
  }
  // Compares kinds by number, so it relies on the line kinds being numbered from the condition
  // line upwards.
  const bool lineTarget = tk >= kTriggerItemConditionLine;
  if (!lineTarget && !DropHasOperator(x) && sk == kTriggerItemCondition) x = "AND " + x;
  std::string name = sText;
  if (!same) {
    name = S.UniqueTextForPaste(s, T);
    // The adjusted text is used only if the name was already unique; a renamed item keeps its new
    // name without the adjustments.
    if (name == sText) name = x;
  }
  HTREEITEM inserted = nullptr;
  if (lineTarget) {
    // These become lines of their own directly behind the target. Anything else is joined to the
    // target's expression below.
    if (sk == kTriggerItemActionLine ||
        (sk == kTriggerItemConditionLine && (DropContains(x, "AND") || tk == kTriggerItemActionLine))) {
      HTREEITEM parent = T.GetParentItem(t);
      inserted = DropInsert(T, parent, t, DropLineFor(T, parent, sk, name), image, selected, sk, changes);
    } else {
      HTREEITEM last = t;
      for (HTREEITEM child = T.GetChildItem(t); child != nullptr; child = T.GetNextSiblingItem(child)) last = child;
      const auto fits = [&](HTREEITEM item) {
        // The 3 is the length of " + ".
        return DropTextOf(&T, item).size() + 3 + x.size() <= static_cast<std::size_t>(kTriggerLineLimit);
      };
      // The end of the expression is tried first, which is the last child or the line itself if it
      // has none. If that is full, the first child with room takes the text, and failing that a
      // new continuation is added.
      HTREEITEM into = fits(last) ? last : nullptr;
      for (HTREEITEM child = T.GetChildItem(t); into == nullptr && child != nullptr; child = T.GetNextSiblingItem(child)) {
        if (fits(child)) into = child;
      }
      if (into != nullptr) {
        const std::string before = DropTextOf(&T, into);
        const std::string joined = before + " + " + x;
        if (T.SetItemText(into, joined.c_str()) && changes.noted) {
          // A changed text counts as one name gone and one added, but as a single step of the
          // tree.
          changes.removed.emplace_back(before, T.GetItemKind(into));
          changes.added.emplace_back(joined, T.GetItemKind(into));
          ++changes.count;
        }
      } else {
        DropInsert(T, t, TVI_LAST, kTriggerContinuationPrefix + x, 1, 1, kTriggerItemContinuation, changes);
        T.Expand(t, TVE_EXPAND);
      }
      inserted = t;
    }
  } else {
    if (strcasecmp(x.c_str(), kTriggerRootFolder) == 0 && strcasecmp(tText.c_str(), kTriggerRootFolder) == 0 &&
        named) {
      // A root folder dropped on the root folder merges: its children are copied under the
      // existing root, with no second folder nested inside.
      inserted = root;
    } else {
      // An action block dropped on another becomes its sibling, last under the same parent,
      // instead of nesting in it.
      HTREEITEM parent = sk == kTriggerItemAction && tk == kTriggerItemAction ? T.GetParentItem(t) : t;
      inserted = DropInsert(T, parent, parent == t ? after : TVI_LAST, DropLineFor(T, parent, sk, name), image,
                            selected, sk, changes);
      if (inserted != nullptr) {
        T.SetItemState(inserted, S.GetItemState(s, 0xFFu) & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
      }
    }
    if (inserted != nullptr) {
      DropCopyChildren(S, s, T, inserted, inserted, S.GetImageList(TVSIL_NORMAL) != nullptr, changes);
    }
    T.Expand(t, TVE_EXPAND);
  }
  // The source goes last, since the copying above reads from it. It stays when it is itself the
  // target or the result.
  if (same && s != inserted && s != t) {
    // Must run before the deletion, while the texts can still be read. Deleting the whole subtree
    // then counts as one change.
    if (changes.noted) DropNamedItemsOf(S, s, &changes.removed);
    if (S.DeleteItem(s)) ++changes.count;
  }
  if (named) T.EndDropNames(changes.noted, changes.removed, changes.added, changes.count);
  if (inserted != nullptr) T.SelectItem(inserted);
  return inserted;
}
