#include "editor/controls/TreeDragDrop.h"

#include <cstring>
#include <string>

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

bool Parenthesised(const CTreeCtrl& tree, HTREEITEM item) {
  const std::string text = ItemText(tree, item);
  const bool operatorWord =
      StartsWith(text, "AND") || StartsWith(text, "OR") || StartsWith(text, "NAND") || StartsWith(text, "NOR");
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
  return at != std::string::npos && at <= 10;
}

HCURSOR CursorOf(ETreeDragCursor cursor) {
  HINSTANCE program = GetModuleHandleA(nullptr);
  auto resource = [&](int id, LPCSTR fallback) {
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
  // 1, 2: the item itself, a missing one, and a drop into its own subtree.
  if (S == nullptr || T == nullptr || s == nullptr || t == nullptr) return false;
  if (S->GetSafeHwnd() == nullptr || T->GetSafeHwnd() == nullptr) return false;
  if (S == T && s == t) return false;
  if (S == T && IsAncestor(*S, s, t)) return false;
  const int sk = ItemKind(*S, s);
  const int tk = ItemKind(*T, t);
  // 3, 4: the text tree.
  if (mode == kTreeDropTexts) return !(sk == kTriggerItemFolder && tk == kTriggerItemActionLine);
  // 5: folders onto folders and library roots.
  if (sk == kTriggerItemFolder && (tk == kTriggerItemFolder || tk == 5)) return true;
  // 6, 7: the catalogue's "Basic Commands" part.
  if (TreeControlName(*T) == kCommandTreeName && HasAncestorText(*T, t, kTriggerCatalogueRoot)) return false;
  if (sk < kTriggerItemConditionLine && HasAncestorText(*S, s, kTriggerCatalogueRoot)) return false;
  const std::string sourceText = ItemText(*S, s);
  const int targetParentKind = ItemKind(*T, T->GetParentItem(t));
  // 8 to 12: conditions and actions kept apart.
  if (sk == kTriggerItemConditionLine && OnActionSide(tk) && sourceText.find("AND") != std::string::npos) return false;
  const bool sourceParenthesised = Parenthesised(*S, s);
  if (sourceParenthesised && OnConditionSide(targetParentKind)) return false;
  if (sourceParenthesised && OnConditionSide(tk)) return false;
  if (Parenthesised(*T, t) && AndNearStart(sourceText)) return false;
  if (sk == kTriggerItemActionLine && OnConditionSide(targetParentKind)) return false;
  // 13, 14: lines onto lines.
  if (sk == kTriggerItemConditionLine && tk == kTriggerItemConditionLine) return true;
  if (sk >= kTriggerItemConditionLine && tk >= kTriggerItemConditionLine) return true;
  // 15 to 22: blocks into their holders.
  if (sk == 0 || sk == kTriggerItemFolder) return false;
  if (sk == 5) return true;
  switch (tk) {
    case kTriggerItemTrigger: return sk == kTriggerItemCondition || sk == kTriggerItemAction;
    case kTriggerItemCondition: return sk == kTriggerItemCondition || sk == kTriggerItemConditionLine;
    case kTriggerItemAction: return sk == kTriggerItemAction || sk > 6;
    case kTriggerItemFolder:
    case 5: return sk == kTriggerItemTrigger;
    default: return false;
  }
}

void TreeDragDrop::SetInsert(int mode, PFNTREEDROPINSERT insert) {
  if (mode == kTreeDropTriggers || mode == kTreeDropTexts) m_pfnInsert[mode] = insert;
}

void TreeDragDrop::Drop(CTreeCtrl* targetTree, HTREEITEM targetItem, int mode) {
  if (targetTree == nullptr || m_pSourceTree == nullptr) return;
  if (targetTree->GetSafeHwnd() != nullptr) targetTree->SelectDropTarget(nullptr);
  m_bDragging = false;
  m_bPending = false;
  if (!Accepts(m_pSourceTree, m_SourceItem, targetTree, targetItem, mode)) return;
  const PFNTREEDROPINSERT insert = mode == kTreeDropTexts ? m_pfnInsert[kTreeDropTexts] : m_pfnInsert[kTreeDropTriggers];
  if (insert != nullptr) m_InsertedItem = insert(*m_pSourceTree, m_SourceItem, *targetTree, targetItem);
}
