#include "editor/controls/TriggerTreeDrop.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TriggerTree.h"

namespace {

int DropKindOf(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return -1;
  return static_cast<int>(tree->GetItemData(item));
}

std::string DropTextOf(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return std::string();
  return tree->GetItemText(item).GetString();
}

bool DropContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool DropActionSide(int kind) { return kind == kTriggerItemActionLine || kind == kTriggerItemAction; }
bool DropConditionSide(int kind) { return kind == kTriggerItemConditionLine || kind == kTriggerItemCondition; }

bool DropParenthesised(CTreeCtrl* tree, HTREEITEM item) {
  const std::string text = DropTextOf(tree, item);
  bool operatorFirst = false;
  for (const char* word : {"AND", "OR", "NAND", "NOR"}) {
    if (text.compare(0, std::strlen(word), word) == 0) operatorFirst = true;
  }
  if (!operatorFirst && DropContains(text, "(") && DropContains(text, ")")) return true;
  return DropActionSide(DropKindOf(tree, tree->GetParentItem(item)));
}

bool DropBelowCatalogue(CTreeCtrl* tree, HTREEITEM item) {
  for (HTREEITEM at = tree->GetParentItem(item); at != nullptr; at = tree->GetParentItem(at)) {
    if (tree->GetItemText(at) == CString(kTriggerCatalogueRoot)) return true;
  }
  return false;
}

bool DropIsAncestor(CTreeCtrl* tree, HTREEITEM ancestor, HTREEITEM item) {
  for (HTREEITEM at = tree->GetParentItem(item); at != nullptr; at = tree->GetParentItem(at)) {
    if (at == ancestor) return true;
  }
  return false;
}

bool DropAndNearStart(const std::string& text) {
  const std::size_t at = text.find("AND");
  return at != std::string::npos && at <= 10;
}

bool DropHasOperator(const std::string& text) { return DropContains(text, "AND") || DropContains(text, "OR"); }

// The item's images, 0 and 0 when its tree has none.
void DropImagesOf(CTreeCtrl& tree, HTREEITEM item, int* image, int* selected) {
  *image = 0;
  *selected = 0;
  if (tree.GetImageList(TVSIL_NORMAL) != nullptr) tree.GetItemImage(item, *image, *selected);
}

HTREEITEM DropInsert(CTreeCtrlEx& tree, HTREEITEM parent, HTREEITEM after, const std::string& text, int image,
                     int selected, int kind) {
  return tree.InsertTreeItem(parent != nullptr ? parent : TVI_ROOT, text.c_str(), after, selected, image,
                             static_cast<LPARAM>(kind));
}

// The children of from copied under to, in order and recursively; stops
// at stop (the copy's own top item when it lies inside the copied part).
void DropCopyChildren(CTriggerTreeCtrl& S, HTREEITEM from, CTriggerTreeCtrl& T, HTREEITEM to, HTREEITEM stop) {
  for (HTREEITEM child = S.GetChildItem(from); child != nullptr; child = S.GetNextSiblingItem(child)) {
    if (&S == &T && child == stop) return;
    const std::string text = &S == &T ? DropTextOf(&S, child) : S.UniqueTextForPaste(child, T);
    int image = 0, selected = 0;
    DropImagesOf(S, child, &image, &selected);
    HTREEITEM copy = DropInsert(T, to, TVI_LAST, text, image, selected, DropKindOf(&S, child));
    if (copy == nullptr) return;
    T.SetItemState(copy, S.GetItemState(child, 0xFFu) & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
    DropCopyChildren(S, child, T, copy, stop);
  }
}

}  // namespace

bool AcceptsTreeDrop(CTreeCtrl* S, HTREEITEM s, CTreeCtrl* T, HTREEITEM t, int mode) {
  if (S == nullptr || T == nullptr || s == nullptr || t == nullptr) return false;
  if ((S == T && s == t) || S->GetSafeHwnd() == nullptr || T->GetSafeHwnd() == nullptr) return false;
  if (S == T && DropIsAncestor(T, s, t)) return false;
  const int sk = DropKindOf(S, s);
  const int tk = DropKindOf(T, t);
  if (mode == kTreeDropTextTree) return !(sk == kTriggerItemFolder && tk == kTriggerItemActionLine);
  if (sk == kTriggerItemFolder && (tk == kTriggerItemFolder || tk == kTriggerItemLibraryRoot)) return true;
  const auto* named = dynamic_cast<CTriggerTreeCtrl*>(T);
  if (named != nullptr && named->GetName() == CString("CommandTree") && DropBelowCatalogue(T, t)) return false;
  if (sk < kTriggerItemConditionLine && DropBelowCatalogue(S, s)) return false;
  const std::string sText = DropTextOf(S, s);
  HTREEITEM tParent = T->GetParentItem(t);
  const int tParentKind = DropKindOf(T, tParent);
  if (sk == kTriggerItemConditionLine && DropActionSide(tk) && DropContains(sText, "AND")) return false;
  const bool sParenthesised = DropParenthesised(S, s);
  if (sParenthesised && DropConditionSide(tParentKind)) return false;
  if (sParenthesised && DropConditionSide(tk)) return false;
  if (DropParenthesised(T, t) && DropAndNearStart(sText)) return false;
  if (sk == kTriggerItemActionLine && DropConditionSide(tParentKind)) return false;
  if (sk == kTriggerItemConditionLine && tk == kTriggerItemConditionLine) return true;
  if (sk >= kTriggerItemConditionLine && tk >= kTriggerItemConditionLine) return true;
  if (sk == kTriggerItemCatalogueRoot || sk == kTriggerItemFolder) return false;
  if (sk == kTriggerItemLibraryRoot) return true;
  switch (tk) {
    case kTriggerItemTrigger:
      return sk == kTriggerItemCondition || sk == kTriggerItemAction;
    case kTriggerItemCondition:
      return sk == kTriggerItemCondition || sk == kTriggerItemConditionLine;
    case kTriggerItemAction:
      return sk == kTriggerItemAction || sk > kTriggerItemForeign;
    case kTriggerItemFolder:
    case kTriggerItemLibraryRoot:
      return sk == kTriggerItemTrigger;
    default:
      return false;
  }
}

HTREEITEM InsertDropped(CTriggerTreeCtrl& S, HTREEITEM s, CTriggerTreeCtrl& T, HTREEITEM t) {
  if (s == nullptr || t == nullptr) return nullptr;
  HTREEITEM root = T.GetRootItem();
  const bool named = root != nullptr && T.GetItemKind(root) == kTriggerItemFolder;
  if (named) T.CollectNames();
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
    if (HTREEITEM end = T.FindChildRunEnd(t, kTriggerItemCondition)) after = end;
  }
  if (sk == kTriggerItemConditionLine && !DropHasOperator(x) && !same && !DropContains(x, "(") &&
      !DropContains(x, ")")) {
    x = "(" + x + ")";
  }
  if (x == "(NUMBER)") x = "0";
  if (x == "0" && !DropContains(tText, "(")) {
    if (named) T.ClearNames();
    return nullptr;
  }
  const bool lineTarget = tk >= kTriggerItemConditionLine;
  if (!lineTarget && !DropHasOperator(x) && sk == kTriggerItemCondition) x = "AND " + x;
  std::string name = sText;
  if (!same) {
    name = S.UniqueTextForPaste(s, T);
    if (name == sText) name = x;
  }
  HTREEITEM inserted = nullptr;
  if (lineTarget) {
    if (sk == kTriggerItemActionLine ||
        (sk == kTriggerItemConditionLine && (DropContains(x, "AND") || tk == kTriggerItemActionLine))) {
      inserted = DropInsert(T, T.GetParentItem(t), t, name, image, selected, sk);
    } else {
      HTREEITEM last = t;
      for (HTREEITEM child = T.GetChildItem(t); child != nullptr; child = T.GetNextSiblingItem(child)) last = child;
      const auto fits = [&](HTREEITEM item) {
        return DropTextOf(&T, item).size() + 3 + x.size() <= static_cast<std::size_t>(kTriggerLineLimit);
      };
      HTREEITEM into = fits(last) ? last : nullptr;
      for (HTREEITEM child = T.GetChildItem(t); into == nullptr && child != nullptr; child = T.GetNextSiblingItem(child)) {
        if (fits(child)) into = child;
      }
      if (into != nullptr) {
        T.SetItemText(into, (DropTextOf(&T, into) + " + " + x).c_str());
      } else {
        DropInsert(T, t, TVI_LAST, kTriggerContinuationPrefix + x, 1, 1, kTriggerItemContinuation);
        T.Expand(t, TVE_EXPAND);
      }
      inserted = t;
    }
  } else {
    if (strcasecmp(x.c_str(), kTriggerRootFolder) == 0 && strcasecmp(tText.c_str(), kTriggerRootFolder) == 0 &&
        named) {
      inserted = root;
    } else {
      HTREEITEM parent = sk == kTriggerItemAction && tk == kTriggerItemAction ? T.GetParentItem(t) : t;
      inserted = DropInsert(T, parent, parent == t ? after : TVI_LAST, name, image, selected, sk);
      if (inserted != nullptr) {
        T.SetItemState(inserted, S.GetItemState(s, 0xFFu) & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
      }
    }
    if (inserted != nullptr) DropCopyChildren(S, s, T, inserted, inserted);
    T.Expand(t, TVE_EXPAND);
  }
  if (named) T.ClearNames();
  if (same && s != inserted && s != t) S.DeleteItem(s);
  if (inserted != nullptr) T.SelectItem(inserted);
  return inserted;
}
