/*
 * Carries an item from one tree to another, or within one, and judges whether it may land there.
 * Prepare remembers the source, OnMove turns it into a running drag, Check judges a target without
 * changing anything, and Drop judges again before it calls the insert function set for the mode.
 * All judging goes through Accepts, which walks a table of rules whose order matters, as later
 * rows rely on what earlier ones have settled. The drag's state lives in one shared object, so one
 * drag is held at a time.
 */
#include "editor/controls/TreeDragDrop.h"

#include <iterator>
#include <string>

#include "editor/controls/TriggerTreeCtrl.h"

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"

namespace {

TreeDragDrop g_TreeDragDrop;

int ItemKind(const CTreeCtrl& tree, HTREEITEM item) {
  return item != nullptr ? static_cast<int>(tree.GetItemData(item)) : -1;
}

std::string ItemText(const CTreeCtrl& tree, HTREEITEM item) {
  return item != nullptr ? tree.GetItemText(item).Str() : std::string();
}

bool OnActionSide(int kind) { return kind == kTriggerItemActionLine || kind == kTriggerItemAction; }
bool OnConditionSide(int kind) { return kind == kTriggerItemConditionLine || kind == kTriggerItemCondition; }

bool StartsWith(const std::string& text, const char* word) { return text.rfind(word, 0) == 0; }

bool Parenthesised(const CTreeCtrl& tree, HTREEITEM item, const std::string& text) {
  const bool operatorWord =
      StartsWith(text, "AND") || StartsWith(text, "OR") || StartsWith(text, "NAND") || StartsWith(text, "NOR");
  // A text with both brackets counts unless it begins with an operator word; then, as for a text
  // without brackets, the parent decides. "Foo(1)" is true anywhere, "AND (x)" only under an
  // action line or block.
  if (!operatorWord && text.find('(') != std::string::npos && text.find(')') != std::string::npos) return true;
  return OnActionSide(ItemKind(tree, tree.GetParentItem(item)));
}

// Some ancestor, from the parent up, has the text.
bool HasAncestorText(const CTreeCtrl& tree, HTREEITEM item, const char* text) {
  for (HTREEITEM up = tree.GetParentItem(item); up != nullptr; up = tree.GetParentItem(up)) {
    if (ItemText(tree, up) == text) return true;
  }
  return false;
}

bool IsAncestor(const CTreeCtrl& tree, HTREEITEM ancestor, HTREEITEM item) {
  for (HTREEITEM up = tree.GetParentItem(item); up != nullptr; up = tree.GetParentItem(up)) {
    if (up == ancestor) return true;
  }
  return false;
}

bool AndNearStart(const std::string& text) {
  const std::size_t at = text.find("AND");
  // "Condition AND" has the word at 10 and passes; "Condition1 AND" has it at 11 and doesn't.
  // "NAND" passes too, with 1.
  return at != std::string::npos && at <= 10;
}

// The catalogue tree: a trigger tree made with its name, or any tree whose
// window carries it.
bool IsCommandTree(const CTreeCtrl& tree) {
  const auto* trigger = dynamic_cast<const CTriggerTreeCtrl*>(&tree);
  if (trigger != nullptr && trigger->GetName() == CString(kCommandTreeName)) return true;
  return TreeControlName(tree) == kCommandTreeName;
}

// One drop (or paste) to be judged: the two items with their kinds, and
// the texts and tests the rows ask for, each worked out once when first
// asked.
class CTreeDropCase {
 public:
  // Only stores its arguments, so null trees and items are allowed here. The functions below
  // dereference the trees and may be called only once row 1 has let the drop through.
  CTreeDropCase(CTreeCtrl* sourceTree, HTREEITEM source, CTreeCtrl* targetTree, HTREEITEM target, int dropMode)
      : S(sourceTree), s(source), T(targetTree), t(target), mode(dropMode) {}

  CTreeCtrl* const S;
  const HTREEITEM s;
  CTreeCtrl* const T;
  const HTREEITEM t;
  const int mode;

  int SourceKind() const { return Cached(m_SourceKind, [&] { return ItemKind(*S, s); }); }
  int TargetKind() const { return Cached(m_TargetKind, [&] { return ItemKind(*T, t); }); }
  int TargetParentKind() const { return Cached(m_TargetParentKind, [&] { return ItemKind(*T, T->GetParentItem(t)); }); }
  const std::string& SourceText() const {
    if (!m_HaveSourceText) {
      m_SourceText = ItemText(*S, s);
      m_HaveSourceText = true;
    }
    return m_SourceText;
  }
  bool SourceParenthesised() const {
    return Cached(m_SourceParenthesised, [&] { return Parenthesised(*S, s, SourceText()) ? 1 : 0; }) != 0;
  }
  bool TargetParenthesised() const {
    return Cached(m_TargetParenthesised, [&] { return Parenthesised(*T, t, ItemText(*T, t)) ? 1 : 0; }) != 0;
  }

 private:
  template <typename F>
  static int Cached(int& slot, F work) {
    if (slot == kUnknown) slot = work();
    return slot;
  }
  // Has to differ from -1, which is a valid answer to keep for a missing item, and from the 0 and
  // 1 of the two bracket tests.
  static constexpr int kUnknown = -2;
  mutable int m_SourceKind = kUnknown;
  mutable int m_TargetKind = kUnknown;
  mutable int m_TargetParentKind = kUnknown;
  mutable int m_SourceParenthesised = kUnknown;
  mutable int m_TargetParenthesised = kUnknown;
  mutable std::string m_SourceText;
  mutable bool m_HaveSourceText = false;
};

// A row of the rules: when it applies, its verdict decides.
struct STreeDropRule {
  bool (*applies)(const CTreeDropCase& c);
  bool (*verdict)(const CTreeDropCase& c);
};

bool DropAccepted(const CTreeDropCase& /*c*/) { return true; }
bool DropRefused(const CTreeDropCase& /*c*/) { return false; }

// The rules of both tree families, tried in order; the first row that
// applies decides. Kinds: 0 the catalogue's root, 1 trigger, 2 condition
// block, 3 action block, 4 folder, 5 library root, 6 foreign, 7 condition
// line, 8 action line (in the text tree 4 folder, 8 text), 9 continuation.
constexpr STreeDropRule kTreeDropRules[] = {
    // 1: a missing item or tree, a tree without a window, an item on itself.
    {[](const CTreeDropCase& c) {
       // Has to be first: the null tests run before the window tests, and the rows below use trees
       // and items without checking them. Item handles are compared only when both belong to the
       // same tree.
       return c.S == nullptr || c.T == nullptr || c.s == nullptr || c.t == nullptr || c.S->GetSafeHwnd() == nullptr ||
              c.T->GetSafeHwnd() == nullptr || (c.S == c.T && c.s == c.t);
     },
     DropRefused},
    // 2: into its own subtree.
    {[](const CTreeDropCase& c) { return c.S == c.T && IsAncestor(*c.S, c.s, c.t); }, DropRefused},
    // 3, 4: the text tree takes anything but a folder on a text.
    {[](const CTreeDropCase& c) {
       // This row and the next settle every drop in text mode, so no trigger rule is reached. A
       // text dropped on a text passes.
       return c.mode == kTreeDropTexts && c.SourceKind() == kTriggerItemFolder &&
              c.TargetKind() == kTriggerItemActionLine;
     },
     DropRefused},
    {[](const CTreeDropCase& c) { return c.mode == kTreeDropTexts; }, DropAccepted},
    // 5: folders onto folders and library roots.
    {[](const CTreeDropCase& c) {
       // Has to come before row 16, which refuses a folder on whatever target is left.
       return c.SourceKind() == kTriggerItemFolder &&
              (c.TargetKind() == kTriggerItemFolder || c.TargetKind() == kTriggerItemLibraryRoot);
     },
     DropAccepted},
    // 6, 7: nothing into "Basic Commands", only lines out of it.
    {[](const CTreeDropCase& c) { return IsCommandTree(*c.T) && HasAncestorText(*c.T, c.t, kTriggerCatalogueRoot); },
     DropRefused},
    {[](const CTreeDropCase& c) {
       return c.SourceKind() < kTriggerItemConditionLine && HasAncestorText(*c.S, c.s, kTriggerCatalogueRoot);
     },
     DropRefused},
    // 8 to 12: conditions and actions kept apart.
    {[](const CTreeDropCase& c) {
       // "AND" counts anywhere in the text here, unlike in row 11, where it has to start at
       // position 10 or earlier.
       return c.SourceKind() == kTriggerItemConditionLine && OnActionSide(c.TargetKind()) &&
              c.SourceText().find("AND") != std::string::npos;
     },
     DropRefused},
    {[](const CTreeDropCase& c) { return c.SourceParenthesised() && OnConditionSide(c.TargetParentKind()); },
     DropRefused},
    {[](const CTreeDropCase& c) { return c.SourceParenthesised() && OnConditionSide(c.TargetKind()); }, DropRefused},
    {[](const CTreeDropCase& c) { return c.TargetParenthesised() && AndNearStart(c.SourceText()); }, DropRefused},
    {[](const CTreeDropCase& c) {
       // Only the target's parent is looked at. An action line dropped on a condition block that
       // sits under a trigger is refused by row 19, if row 10 hasn't done so already.
       return c.SourceKind() == kTriggerItemActionLine && OnConditionSide(c.TargetParentKind());
     },
     DropRefused},
    // 13, 14: lines onto lines.
    {[](const CTreeDropCase& c) {
       return c.SourceKind() == kTriggerItemConditionLine && c.TargetKind() == kTriggerItemConditionLine;
     },
     DropAccepted},
    {[](const CTreeDropCase& c) {
       // Both kinds are 7, 8 or 9 here, so a condition line may land on an action line when rows 8
       // to 12 have let it through.
       return c.SourceKind() >= kTriggerItemConditionLine && c.TargetKind() >= kTriggerItemConditionLine;
     },
     DropAccepted},
    // 15 to 17: the catalogue's root and folders stay; library roots go.
    {[](const CTreeDropCase& c) { return c.SourceKind() == kTriggerItemCatalogueRoot; }, DropRefused},
    {[](const CTreeDropCase& c) { return c.SourceKind() == kTriggerItemFolder; }, DropRefused},
    {[](const CTreeDropCase& c) { return c.SourceKind() == kTriggerItemLibraryRoot; }, DropAccepted},
    // 18 to 22: blocks and triggers into their holders.
    {[](const CTreeDropCase& c) { return c.TargetKind() == kTriggerItemTrigger; },
     [](const CTreeDropCase& c) {
       // From here the target's kind picks the row and the source's kind gives the verdict, so a
       // trigger dropped on a trigger is refused at once. Catalogue roots, folders and library
       // roots as sources were settled by rows 15 to 17.
       return c.SourceKind() == kTriggerItemCondition || c.SourceKind() == kTriggerItemAction;
     }},
    {[](const CTreeDropCase& c) { return c.TargetKind() == kTriggerItemCondition; },
     [](const CTreeDropCase& c) {
       return c.SourceKind() == kTriggerItemCondition || c.SourceKind() == kTriggerItemConditionLine;
     }},
    {[](const CTreeDropCase& c) { return c.TargetKind() == kTriggerItemAction; },
     [](const CTreeDropCase& c) { return c.SourceKind() == kTriggerItemAction || c.SourceKind() > kTriggerItemForeign; }},
    {[](const CTreeDropCase& c) {
       // Only a trigger is taken, as folders were already accepted by row 5. A drop that fits no
       // row, such as an action block on an action line, falls to the last one and is refused.
       return c.TargetKind() == kTriggerItemFolder || c.TargetKind() == kTriggerItemLibraryRoot;
     },
     [](const CTreeDropCase& c) { return c.SourceKind() == kTriggerItemTrigger; }},
    {[](const CTreeDropCase& /*c*/) { return true; }, DropRefused},
};
static_assert(std::size(kTreeDropRules) == 22);

HCURSOR CursorOf(ETreeDragCursor cursor) {
  HINSTANCE program = GetModuleHandleA(nullptr);
  auto resource = [&](int id, LPCSTR fallback) {
    // A cursor missing from the program's resources is replaced by a system one. LoadCursor gives
    // shared cursors, which needn't be destroyed, so loading at each call is fine.
    HCURSOR loaded = LoadCursorA(program, MAKEINTRESOURCEA(id));
    return loaded != nullptr ? loaded : LoadCursorA(nullptr, fallback);
  };
  switch (cursor) {
    case ETreeDragCursor::Drag: return resource(kTreeDragCursorDrag, IDC_ARROW);
    case ETreeDragCursor::NoDrop: return resource(kTreeDragCursorNoDrop, IDC_NO);
    case ETreeDragCursor::Grab: return resource(kTreeDragCursorGrab, IDC_ARROW);
    case ETreeDragCursor::Word: return resource(kTreeDragCursorWord, IDC_ARROW);
    case ETreeDragCursor::Splitter: return LoadCursorA(nullptr, IDC_SIZEWE);
    case ETreeDragCursor::Arrow: break;
  }
  return LoadCursorA(nullptr, IDC_ARROW);
}

}  // namespace

TreeDragDrop& TheTreeDragDrop() { return g_TreeDragDrop; }

CString TreeControlName(const CTreeCtrl& tree) {
  CString name;
  if (tree.GetSafeHwnd() != nullptr) tree.GetWindowText(name);
  return name;
}

void TreeDragDrop::Reset() {
  // The flags are cleared first: during a drag ShowCursor would turn the arrow into the no-drop
  // cursor.
  m_bDragging = false;
  m_bPending = false;
  ShowCursor(ETreeDragCursor::Arrow);
}

void TreeDragDrop::Prepare(CTreeCtrl* tree, HTREEITEM item) {
  m_pSourceTree = tree;
  m_SourceItem = item;
  m_bPending = true;
}

void TreeDragDrop::OnMove() {
  if (!m_bPending) return;
  m_bDragging = true;
  ShowCursor(ETreeDragCursor::Drag);
}

void TreeDragDrop::ShowCursor(ETreeDragCursor cursor) {
  if (m_bDragging) {
    // During a drag only the drag and no-drop cursors come through: a request for Word gives Drag,
    // one for Splitter gives NoDrop. m_Shown keeps the result, not the request.
    if (cursor == ETreeDragCursor::Grab || cursor == ETreeDragCursor::Word) cursor = ETreeDragCursor::Drag;
    if (cursor == ETreeDragCursor::Arrow || cursor == ETreeDragCursor::Splitter) cursor = ETreeDragCursor::NoDrop;
  }
  m_Shown = cursor;
  SetCursor(CursorOf(cursor));
}

bool TreeDragDrop::Check(CTreeCtrl* targetTree, HTREEITEM targetItem, int mode) const {
  return Accepts(m_pSourceTree, m_SourceItem, targetTree, targetItem, mode);
}

bool TreeDragDrop::Accepts(CTreeCtrl* S, HTREEITEM s, CTreeCtrl* T, HTREEITEM t, int mode) {
  // The case lives for one call, so its kept texts and kinds can't outlast a change to the trees.
  const CTreeDropCase drop(S, s, T, t, mode);
  for (const STreeDropRule& rule : kTreeDropRules) {
    if (rule.applies(drop)) return rule.verdict(drop);
  }
  return false;
}

void TreeDragDrop::SetInsert(int mode, PFNTREEDROPINSERT insert) {
  // The mode is an index into the array, so other values are ignored. With a null function,
  // accepted drops of that mode insert nothing.
  if (mode == kTreeDropTriggers || mode == kTreeDropTexts) m_pfnInsert[mode] = insert;
}

void TreeDragDrop::Drop(CTreeCtrl* targetTree, HTREEITEM targetItem, int mode) {
  if (targetTree == nullptr || m_pSourceTree == nullptr) return;
  if (targetTree->GetSafeHwnd() != nullptr) targetTree->SelectDropTarget(nullptr);
  // The drag ends before the judging, so a refused drop ends it too and the insert function runs
  // outside a drag.
  m_bDragging = false;
  m_bPending = false;
  if (!Accepts(m_pSourceTree, m_SourceItem, targetTree, targetItem, mode)) return;
  // Any mode but texts takes the trigger function, which keeps the index in range. After a refused
  // drop m_InsertedItem still has its earlier value.
  const PFNTREEDROPINSERT insert = mode == kTreeDropTexts ? m_pfnInsert[kTreeDropTexts] : m_pfnInsert[kTreeDropTriggers];
  if (insert != nullptr) m_InsertedItem = insert(*m_pSourceTree, m_SourceItem, *targetTree, targetItem);
}
