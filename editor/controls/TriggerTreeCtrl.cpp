/*
 * Turns mouse, keyboard and scroll messages on a trigger tree into edits of its items, and gives
 * its owner default rules for inserting and for closing inline editors. An item's data holds its
 * kind, and that kind decides where an insert goes, what a click does and whether a delete is
 * allowed. A press in the command tree copies the entry into the owner's scenario tree; in a tree
 * with the triggers role it edits the word under the pointer. Pastes collect the names in use,
 * derive a free one, insert, then clear the names. Undo and redo are whole-tree copies held in two
 * child trees.
 */
#include "editor/controls/TriggerTreeCtrl.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "editor/controls/TriggerWordEditing.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr UINT kTriggerTreeKeyF3 = 0x72;
constexpr DWORD kTriggerTreeStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOTOOLTIPS | TVS_TRACKSELECT;
// For the undo and redo trees. They carry WS_VISIBLE, but Create gives them an empty rectangle, so
// they take up no space while still storing items.
constexpr DWORD kTriggerHiddenTreeStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT;

// The kind is the item's data. The -1 for a missing tree or item equals none of the kinds the
// tests below compare with, so they may be called with a null parent.
int KindOf(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return -1;
  return static_cast<int>(tree->GetItemData(item));
}

// Compares the start of the text, with case: "AND" and "AND (x)" match, while "Order(x)" does not
// match "OR".
bool StartsWithGroupOperator(const std::string& text) {
  for (const char* word : {"AND", "OR", "NAND", "NOR"}) {
    if (text.compare(0, std::strlen(word), word) == 0) return true;
  }
  return false;
}

// The name of a text: between its first two double quotes.
std::string NameBetweenQuotes(const std::string& text) {
  // From Trigger: "A", "B" this returns A. With no quote, or just one, the result is empty, which
  // callers cannot tell apart from an empty name "".
  const std::size_t first = text.find('"');
  if (first == std::string::npos) return std::string();
  const std::size_t second = text.find('"', first + 1);
  if (second == std::string::npos) return std::string();
  return text.substr(first + 1, second - first - 1);
}

bool SameTextNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Looks at the top-level items alone and compares with case; the first match wins. A tree without
// a catalogue gives null, which the catalogue tests at the end treat as "not inside".
HTREEITEM CatalogueRoot(CTreeCtrl* tree) {
  if (tree == nullptr) return nullptr;
  for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextSiblingItem(item)) {
    if (tree->GetItemText(item) == CString(kTriggerCatalogueRoot)) return item;
  }
  return nullptr;
}

// How many levels item lies below root (0: the root itself; -1: not below
// it).
int LevelsBelow(CTreeCtrl* tree, HTREEITEM root, HTREEITEM item) {
  // Climbs from the item towards the top and counts the steps: a grandchild of root gives 2.
  // Running out of parents means that item lies in another branch.
  int levels = 0;
  for (HTREEITEM at = item; at != nullptr; at = tree->GetParentItem(at), ++levels) {
    if (at == root) return levels;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The owner's defaults

bool CTriggerTreeOwner::MayPaste(CTriggerTreeCtrl& /*target*/, HTREEITEM /*item*/) { return true; }

void CTriggerTreeOwner::InsertItems(CTriggerTreeCtrl& source, HTREEITEM sourceItem, CTriggerTreeCtrl& target,
                                    HTREEITEM item, bool /*paste*/) {
  if (sourceItem == nullptr) return;
  HTREEITEM root = target.GetRootItem();
  // Names are checked for duplicates just when the target's first top-level item is a folder;
  // UniqueTextForPaste makes the same test and otherwise returns the text as it is. CollectNames
  // has to run before that call, because the call reads the target's name index.
  const bool named = root != nullptr && target.GetItemKind(root) == kTriggerItemFolder;
  if (named) target.CollectNames();
  const std::string text = source.UniqueTextForPaste(sourceItem, target);
  // Behind a line, into anything else.
  HTREEITEM parent = item;
  HTREEITEM after = TVI_LAST;
  // Kinds above kTriggerItemForeign take no children here: the copy becomes the next sibling of
  // such an item. For other kinds it becomes the last child, and without an item it goes to the
  // top level.
  if (item != nullptr && target.GetItemKind(item) > kTriggerItemForeign) {
    parent = target.GetParentItem(item);
    after = item;
  }
  int image = 0, selected = 0;
  source.GetItemImage(sourceItem, image, selected);
  HTREEITEM copy = target.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE, text.c_str(), image,
                                     selected, 0, 0, static_cast<LPARAM>(source.GetItemData(sourceItem)),
                                     parent != nullptr ? parent : TVI_ROOT, after);
  if (copy != nullptr) {
    // The selected bit is dropped so that the copy does not show as a second selected item. The
    // children are copied with their texts as they are; the unique name applies to the top item
    // alone.
    target.SetItemState(copy, source.GetItemState(sourceItem, 0xFFu) & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
    if (HTREEITEM child = source.GetChildItem(sourceItem)) CopyTreeItems(source, child, target, copy);
    if (parent != nullptr) target.Expand(parent, TVE_EXPAND);
  }
  if (named) target.ClearNames();
}

// Branches on the state the owner still holds, so the state must be reset after this call and not
// before it, as CloseInlineEditor does.
void CTriggerTreeOwner::ConfirmInlineEditor() {
  if (inlineEditState == kInlineEditNumber) TheValueEditDlg().OnOK();
  if (inlineEditState == kInlineEditText) TheTextEditDlg().OnOK();
}

// ---------------------------------------------------------------------------
// The tree

XXX_BEGIN_MESSAGE_TABLE(CTriggerTreeCtrl, CTreeCtrlEx)
XXX_ON_WM_CREATE()
XXX_ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
XXX_ON_WM_KILLFOCUS()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONUP()
XXX_ON_WM_LBUTTONDBLCLK()
XXX_ON_WM_RBUTTONDOWN()
XXX_ON_WM_MOUSEWHEEL()
XXX_ON_WM_VSCROLL()
XXX_ON_WM_HSCROLL()
XXX_ON_MESSAGE(WM_NCMOUSEMOVE, OnNcMouseMove)
XXX_ON_WM_KEYDOWN()
XXX_ON_WM_KEYUP()
XXX_END_MESSAGE_TABLE()

namespace {

// An accepted drop between trigger trees goes in by the trees' own rules.
HTREEITEM InsertTriggerTreeDrop(CTreeCtrl& sourceTree, HTREEITEM source, CTreeCtrl& targetTree, HTREEITEM target) {
  // Both ends must be trigger trees; with any other tree control the cast gives null and nothing
  // is inserted.
  auto* from = dynamic_cast<CTriggerTreeCtrl*>(&sourceTree);
  auto* to = dynamic_cast<CTriggerTreeCtrl*>(&targetTree);
  return from != nullptr && to != nullptr ? InsertDropped(*from, source, *to, target) : nullptr;
}

}  // namespace

CTriggerTreeCtrl::CTriggerTreeCtrl(const char* name) : m_Name(name != nullptr ? name : "") {
  // The drop function is registered for the whole class of trigger drops. Each new tree sets the
  // same function again, so the order in which trees are constructed does not matter.
  m_pBuildCursor = new CTreeBuildCursor(this);
  TheTreeDragDrop().SetInsert(kTreeDropTriggers, &InsertTriggerTreeDrop);
}

CTriggerTreeCtrl::~CTriggerTreeCtrl() {
  // The list entries are allocated with new in CollectNames and UniqueTextForPaste, and belong to
  // this tree.
  m_Names.DeleteAll();
  delete m_pBuildCursor;
}

// The control takes id, and the undo and redo trees take id + 1 and id + 2, so those must be free
// among the caller's control ids. The tree starts with an empty rectangle and has to be sized
// afterwards.
BOOL CTriggerTreeCtrl::Create(CTriggerTreeOwner* owner, UINT id, int role) {
  m_Role = static_cast<unsigned char>(role);
  m_pOwner = owner;
  CWnd* parent = owner != nullptr ? owner->window : nullptr;
  if (!CTreeCtrl::Create(kTriggerTreeStyle, CRect(0, 0, 0, 0), parent, id)) return FALSE;
  m_UndoTree.Create(kTriggerHiddenTreeStyle, CRect(0, 0, 0, 0), this, id + 1);
  m_RedoTree.Create(kTriggerHiddenTreeStyle, CRect(0, 0, 0, 0), this, id + 2);
  // (The tree record exists before it is bound: what its creation would
  // do is done here.)
  TheLineWordEditor().Create(this);
  return TRUE;
}

int CTriggerTreeCtrl::OnCreate(CREATESTRUCTA* /*create*/) {
  // Returning -1 from WM_CREATE makes Windows destroy the window, so a failure of the control's
  // own creation is passed on.
  if (Default() == -1) return -1;
  TheLineWordEditor().Create(this);
  return 0;
}

int CTriggerTreeCtrl::GetItemKind(HTREEITEM item) const {
  return item != nullptr ? static_cast<int>(GetItemData(item)) : -1;
}

// Must run before the change it is to undo. There is one level: a new snapshot replaces the
// previous one, and clearing m_RedoPending makes the next UndoRedo an undo.
void CTriggerTreeCtrl::TakeUndoSnapshot() {
  m_RedoPending = 0;
  CopyTree(*this, m_UndoTree);
}

void CTriggerTreeCtrl::UndoRedo() {
  // "Undo" and "Redo" both have four letters, so swapping the first four keeps the rest of the
  // label: "Undo paste" becomes "Redo paste". The minimum keeps the replacement inside a shorter
  // label.
  const auto relabel = [this](const char* word) {
    std::string label = m_UndoLabel.GetString();
    label.replace(0, std::min<std::size_t>(4, label.size()), word);
    m_UndoLabel = label.c_str();
  };
  // One command toggles between two states. The undo tree is left untouched by a redo, so the next
  // call goes back to the same snapshot again.
  if (m_RedoPending != 0) {
    m_RedoPending = 0;
    relabel("Undo");
    CopyTree(m_RedoTree, *this);
    return;
  }
  // The present state has to be saved before the snapshot overwrites it. CopyTree empties its
  // target first, so item handles of this tree taken before the call are no longer valid after it.
  CopyTree(*this, m_RedoTree);
  m_RedoPending = 1;
  relabel("Redo");
  CopyTree(m_UndoTree, *this);
}

HTREEITEM CTriggerTreeCtrl::AddFolder(HTREEITEM parent, const char* text) {
  HTREEITEM item = InsertTreeItem(parent, text, TVI_LAST, kTriggerImageFolder, kTriggerImageFolder, kTriggerItemFolder);
  if (item != nullptr) SelectItem(item);
  return item;
}

HTREEITEM CTriggerTreeCtrl::AddTriggerItem(HTREEITEM parent, const char* text) {
  HTREEITEM item = InsertTreeItem(parent, text, TVI_LAST, kTriggerImageTrigger, kTriggerImageTrigger, kTriggerItemTrigger);
  if (item != nullptr) SelectItem(item);
  return item;
}

HTREEITEM CTriggerTreeCtrl::AddConditionBlock(HTREEITEM parent) {
  HTREEITEM item = InsertTreeItem(parent, kTriggerNewConditionBlock, TVI_LAST, kTriggerImageCondition,
                                  kTriggerImageCondition, kTriggerItemCondition);
  if (item == nullptr) return nullptr;
  SelectItem(item);
  // A block appended behind existing action blocks is moved in front of them here.
  SortConditionsFirst(parent);
  return item;
}

HTREEITEM CTriggerTreeCtrl::AddActionBlock(HTREEITEM parent) {
  HTREEITEM item =
      InsertTreeItem(parent, kTriggerNewActionBlock, TVI_LAST, kTriggerImageAction, kTriggerImageAction, kTriggerItemAction);
  if (item != nullptr) SelectItem(item);
  return item;
}

HTREEITEM CTriggerTreeCtrl::AddNewTrigger(HTREEITEM parent) { return AddTriggerTemplate(parent, kTriggerNewTrigger); }

HTREEITEM CTriggerTreeCtrl::AddNewTeamTrigger(HTREEITEM parent) {
  return AddTriggerTemplate(parent, kTriggerNewTeamTrigger);
}

HTREEITEM CTriggerTreeCtrl::AddTriggerTemplate(HTREEITEM parent, const char* text) {
  HTREEITEM trigger = AddTriggerItem(parent, text);
  if (trigger == nullptr) return nullptr;
  // The condition block goes in before the action block, so the sort inside AddConditionBlock
  // finds nothing to move in the new trigger.
  AddConditionBlock(trigger);
  AddActionBlock(trigger);
  if (parent != nullptr) Expand(parent, TVE_EXPAND);
  Expand(trigger, TVE_EXPAND);
  // Adding the two blocks moved the selection to the action block; it is set back to the trigger.
  SelectItem(trigger);
  return trigger;
}

// Moving means copying and deleting, so a moved block gets a new handle; callers have to look it
// up again after the sort.
void CTriggerTreeCtrl::SortConditionsFirst(HTREEITEM item) {
  if (item == nullptr) return;
  // Every condition block that follows an action block moves in front of
  // the first of them; every other order stays.
  std::vector<HTREEITEM> children;
  // The handles are gathered first because the loop below inserts and deletes siblings while it
  // runs.
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) children.push_back(child);
  // The place behind which the next moved block goes. With children A1, C1, A2, C2 (A action, C
  // condition) it starts as TVI_FIRST, C1 lands at the front, C2 lands behind the new C1, and the
  // result is C1, C2, A1, A2.
  HTREEITEM lastBeforeActions = TVI_FIRST;
  bool actionSeen = false;
  HTREEITEM selected = GetSelectedItem();
  for (HTREEITEM child : children) {
    const int kind = GetItemKind(child);
    if (kind == kTriggerItemAction) {
      actionSeen = true;
      continue;
    }
    if (!actionSeen) {
      lastBeforeActions = child;
      continue;
    }
    if (kind != kTriggerItemCondition) continue;
    // Moved: a copy in place, then the old item goes.
    int image = 0, selectedImage = 0;
    GetItemImage(child, image, selectedImage);
    HTREEITEM moved = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE, GetItemText(child).GetString(),
                                 image, selectedImage, 0, 0, static_cast<LPARAM>(GetItemData(child)), item,
                                 lastBeforeActions);
    if (moved == nullptr) continue;
    SetItemState(moved, GetItemState(child, 0xFFu) & ~static_cast<UINT>(TVIS_SELECTED), 0xFFu);
    if (HTREEITEM grandchild = GetChildItem(child)) CopyTreeItems(*this, grandchild, *this, moved);
    // Compared before the delete, since deleting the selected item makes the control choose
    // another selection.
    const bool wasSelected = selected == child;
    DeleteItem(child);
    if (wasSelected) SelectItem(moved);
    lastBeforeActions = moved;
  }
}

// The clipboard tree is emptied first, so it holds one copied subtree at a time.
void CTriggerTreeCtrl::CopyTo(CTriggerTreeCtrl& clipboard, HTREEITEM item) {
  clipboard.DeleteAllItems();
  CopyTreeItem(*this, item, clipboard, TVI_ROOT);
}

void CTriggerTreeCtrl::CutTo(CTriggerTreeCtrl& clipboard, HTREEITEM item) {
  CopyTo(clipboard, item);
  if (item != nullptr) DeleteItem(item);
}

// Takes the clipboard's first top-level item and leaves placing and naming to the owner. An empty
// clipboard or a missing owner changes nothing.
void CTriggerTreeCtrl::PasteFrom(CTriggerTreeCtrl& clipboard, HTREEITEM item) {
  HTREEITEM first = clipboard.GetRootItem();
  if (first == nullptr || m_pOwner == nullptr) return;
  m_pOwner->InsertItems(clipboard, first, *this, item, true);
}

// Returns true when a number or text editor was open and has now been confirmed. Several mouse and
// scroll handlers then stop, so that the input closes the editor and does nothing else to the
// tree.
bool CTriggerTreeCtrl::CloseInlineEditor() {
  if (m_pOwner == nullptr) return false;
  const int state = m_pOwner->inlineEditState;
  if (state != kInlineEditNumber && state != kInlineEditText) return false;
  m_pOwner->ConfirmInlineEditor();
  m_pOwner->inlineEditState = kInlineEditNone;
  m_DragPending = false;
  return true;
}

// Returns false exactly when it has reset one of the states 3 and 4; otherwise the state is left
// alone and the result is true.
bool CTriggerTreeCtrl::ClearPickerState() {
  if (m_pOwner != nullptr && (m_pOwner->inlineEditState == 3 || m_pOwner->inlineEditState == 4)) {
    m_pOwner->inlineEditState = kInlineEditNone;
    return false;
  }
  return true;
}

// Last in depth-first order, at whatever depth. The tree has a single walk cursor, so this,
// IsTextUsed and CollectNames must not be called from inside another walk of the same tree.
HTREEITEM CTriggerTreeCtrl::FindLastTrigger() {
  HTREEITEM last = nullptr;
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
    if (GetItemKind(item) == kTriggerItemTrigger) last = item;
  }
  return last;
}

// Compares whole item texts without regard to case, over items of every kind. The item in except
// is skipped so that a text does not clash with itself; null counts as the empty text.
bool CTriggerTreeCtrl::IsTextUsed(const char* text, HTREEITEM except) {
  const char* wanted = text != nullptr ? text : "";
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
    if (item != except && strcasecmp(GetItemText(item).GetString(), wanted) == 0) return true;
  }
  return false;
}

// A free text comes back unchanged. Otherwise the text is cut at its first "#" and counted up,
// with a closing quote put back: if Trigger: "Foo" is taken, Trigger: "Foo#1" is tried, then
// Trigger: "Foo#2". Starting from "Foo#7" the count also begins at 1.
std::string CTriggerTreeCtrl::MakeTextUnique(const char* text, HTREEITEM except) {
  std::string current = text != nullptr ? text : "";
  const bool quoted = !current.empty() && current.back() == '"';
  std::string stem = current;
  if (const std::size_t hash = stem.find('#'); hash != std::string::npos) {
    stem.erase(hash);
  } else if (quoted) {
    stem.pop_back();
  }
  for (int n = 1; IsTextUsed(current.c_str(), except); ++n) {
    current = stem + "#" + std::to_string(n) + (quoted ? "\"" : "");
  }
  return current;
}

// Tells which items take part in the name check: triggers, and action lines with CreateQuest or
// AddObjective, unless they still carry the placeholder name. Trigger: "Unnamed" is left out, as
// case is ignored; a text without quotes has an empty name and does count.
bool CTriggerTreeCtrl::IsNamedItem(const std::string& text, int kind) {
  if (kind == kTriggerItemTrigger) {
    return text.find("Trigger: ") != std::string::npos && !SameTextNoCase(NameBetweenQuotes(text), "unnamed");
  }
  if (kind == kTriggerItemActionLine) {
    const std::string name = NameBetweenQuotes(text);
    return (text.find("CreateQuest") != std::string::npos && !SameTextNoCase(name, "text")) ||
           (text.find("AddObjective") != std::string::npos && !SameTextNoCase(name, "unnamed"));
  }
  return false;
}

// Adds to what is already listed, so a ClearNames belongs after each use. The list and the index
// receive the same entries.
void CTriggerTreeCtrl::CollectNames() {
  for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
    const std::string text = GetItemText(item).GetString();
    const int kind = GetItemKind(item);
    if (!IsNamedItem(text, kind)) continue;
    m_Names.AddTail(new TriggerNameEntry(text.c_str(), kind));
    m_NameIndex.Add(text, kind);
  }
}

void CTriggerTreeCtrl::ClearNames() {
  m_Names.DeleteAll();
  m_NameIndex.Clear();
}

bool CTriggerTreeCtrl::BeginDropNames() {
  // Names are already in use by someone else: add this tree's names to them, and let the false
  // result tell the caller that this drop's changes cannot be noted.
  if (m_Names.GetCount() != 0 || !m_NameIndex.IsEmpty()) {
    CollectNames();
    return false;
  }
  const unsigned long long stamp = XxxTreeViewContentStamp(GetSafeHwnd());
  // An equal stamp means the content has not changed since the index was kept, so it is taken over
  // without reading the tree. A stamp of 0 counts as "no stamp" and forces a fresh read.
  if (stamp != 0 && stamp == m_KeptStamp) {
    std::swap(m_NameIndex, m_KeptNames);
  } else {
    // Captures nothing, so that it can be passed as a plain function with the index as its void
    // pointer. The kind is tested before the text is copied, which spares a string for each item
    // that cannot be named.
    const auto take = [](const SXxxTreeItemFacts& facts, void* index) {
      const int kind = static_cast<int>(facts.data);
      if (kind != kTriggerItemTrigger && kind != kTriggerItemActionLine) return true;
      const std::string text = facts.text;
      if (IsNamedItem(text, kind)) static_cast<TriggerNameIndex*>(index)->Add(text, kind);
      return true;
    };
    // If the direct visit is refused, the ordinary walk fills the index by the same rules.
    if (!XxxTreeViewVisitItems(GetSafeHwnd(), take, &m_NameIndex)) {
      for (HTREEITEM item = FirstTreeItem(); item != nullptr; item = NextTreeItem()) {
        const int kind = GetItemKind(item);
        if (kind != kTriggerItemTrigger && kind != kTriggerItemActionLine) continue;
        const std::string text = GetItemText(item).GetString();
        if (IsNamedItem(text, kind)) m_NameIndex.Add(text, kind);
      }
    }
  }
  // The kept index is dropped at the start of the drop; EndDropNames stores a new one if it can
  // still vouch for it.
  m_KeptNames.Clear();
  m_KeptStamp = 0;
  m_DropStartStamp = stamp;
  return stamp != 0;
}

void CTriggerTreeCtrl::EndDropNames(bool noted, const NamedItems& removed, const NamedItems& added,
                                    unsigned changes) {
  // noted should be true just when BeginDropNames returned true: then m_Names started empty and
  // holds nothing but the names UniqueTextForPaste added during the drop.
  if (noted) {
    // The names the search added while the drop ran give way to the
    // inserted items themselves.
    for (CXxxLinkItem* link = m_Names.GetHead(); link != nullptr; link = link->next) {
      const auto* entry = static_cast<TriggerNameEntry*>(link);
      m_NameIndex.Remove(entry->fullText.GetText(), entry->kind);
    }
    for (const auto& [text, kind] : removed) {
      if (IsNamedItem(text, kind)) m_NameIndex.Remove(text, kind);
    }
    for (const auto& [text, kind] : added) {
      if (IsNamedItem(text, kind)) m_NameIndex.Add(text, kind);
    }
    const unsigned long long stamp = XxxTreeViewContentStamp(GetSafeHwnd());
    // The stamp must have moved by exactly the drop's own changes: from 40 with 3 changes, the
    // index is kept at 43. Any other value means that something else changed the tree, and the
    // index is discarded.
    if (stamp != 0 && stamp == m_DropStartStamp + changes) {
      std::swap(m_KeptNames, m_NameIndex);
      m_KeptStamp = stamp;
    }
  }
  // After the swap m_NameIndex holds the empty former kept index, so clearing it does not touch
  // the names just kept.
  ClearNames();
}

std::string CTriggerTreeCtrl::UniqueTextForPaste(HTREEITEM item, CTriggerTreeCtrl& target) {
  return UniqueTextForPaste(GetItemText(item).GetString(), GetItemKind(item), target);
}

std::string CTriggerTreeCtrl::UniqueTextForPaste(std::string text, int kind, CTriggerTreeCtrl& target) {
  HTREEITEM root = target.GetRootItem();
  // Without a folder as the first top-level item, names in the target are not kept unique.
  if (root == nullptr || target.GetItemKind(root) != kTriggerItemFolder) return text;
  TriggerNameIndex& names = target.GetNameIndex();
  if (kind == kTriggerItemTrigger && text.find("Trigger: ") != std::string::npos) {
    // The first of the name itself, "name#1", "name#2" ... (the name cut
    // at its first "#") that no listed trigger's text contains.
    const std::string oldName = NameBetweenQuotes(text);
    std::string candidate = oldName;
    // With Guard#2 already listed the stem is Guard, and if 1 is the first free counter, Trigger:
    // "Guard#2" becomes Trigger: "Guard#1".
    if (names.AnyTriggerContains(oldName)) {
      const std::string stem = oldName.substr(0, oldName.find('#'));
      candidate = stem + "#" + std::to_string(names.FirstFreeCounter(stem));
    }
    if (candidate != oldName && !oldName.empty()) {
      const std::size_t at = text.find(oldName);
      if (at != std::string::npos) text.replace(at, oldName.size(), candidate);
    }
    // A changed name is listed straight away, so a further call before ClearNames sees it as
    // taken.
    if (candidate != oldName) {
      target.GetNames().AddTail(new TriggerNameEntry(text.c_str(), kTriggerItemTrigger));
      names.Add(text, kTriggerItemTrigger);
    }
    return text;
  }
  if (kind == kTriggerItemActionLine &&
      (text.find("CreateQuest") != std::string::npos || text.find("AddObjective") != std::string::npos)) {
    const char kId[] = "ID: \"";
    const std::size_t at = text.find(kId);
    // Once the target lists a quest or objective line, the pasted line loses its own ID:
    // CreateQuest(ID: "q7") becomes CreateQuest(ID: "text"). The replaced part runs from ID up to
    // and including the closing quote; without a closing quote the line stays as it is.
    if (names.HasLineEntry() && at != std::string::npos) {
      const std::size_t from = at + std::strlen(kId);
      const std::size_t end = text.find('"', from);
      if (end != std::string::npos) text.replace(at, end + 1 - at, "ID: \"text\"");
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// A catalogue entry clicked in the command tree

HTREEITEM CTriggerTreeCtrl::DeepestLastConditionLike(HTREEITEM trigger) {
  // Goes down level by level, taking the last condition or condition line each time. For a block
  // with lines L1 and L2 the result is L2, or the last matching child below it if L2 is a group.
  // Null means the trigger has no condition at all.
  HTREEITEM found = nullptr;
  HTREEITEM at = trigger;
  for (;;) {
    HTREEITEM last = nullptr;
    for (HTREEITEM child = GetChildItem(at); child != nullptr; child = GetNextSiblingItem(child)) {
      if (IsConditionLike(this, child)) last = child;
    }
    if (last == nullptr) return found;
    found = last;
    if (GetChildItem(last) == nullptr) return found;
    at = last;
  }
}

// Looks at direct children alone, so the result is normally a block, and a new entry becomes that
// block's last child.
HTREEITEM CTriggerTreeCtrl::LastActionLikeChild(HTREEITEM trigger) {
  HTREEITEM last = nullptr;
  for (HTREEITEM child = GetChildItem(trigger); child != nullptr; child = GetNextSiblingItem(child)) {
    if (IsActionLike(this, child)) last = child;
  }
  return last;
}

void CTriggerTreeCtrl::AddCatalogueEntry(HTREEITEM entry) {
  if (entry == nullptr || m_pOwner == nullptr || m_pOwner->scenarioTree == nullptr) return;
  const std::string text = GetItemText(entry).GetString();
  HTREEITEM parent = GetParentItem(entry);
  // An entry counts as a command when it has both parentheses and does not start with a group
  // operator. Other entries are accepted just below an action or condition parent, so clicks on
  // catalogue headings do nothing.
  const bool command = !StartsWithGroupOperator(text) && text.find('(') != std::string::npos &&
                       text.find(')') != std::string::npos;
  const bool actionLike = IsActionLike(this, parent);
  const bool conditionLike = IsConditionLike(this, parent);
  if (!command && !actionLike && !conditionLike) return;
  CTriggerTreeCtrl& tree = *m_pOwner->scenarioTree;
  HTREEITEM root = tree.GetRootItem();
  HTREEITEM target = tree.GetSelectedItem();
  // The root folder cannot hold an entry, so it is treated like no selection: the last trigger is
  // used, and if there is none a new one is made below the root.
  if (target == nullptr || target == root) target = tree.FindLastTrigger();
  if (target == nullptr) {
    target = tree.AddNewTrigger(root);
    tree.SelectItem(target);
  }
  if (target == nullptr) return;
  if (actionLike) {
    HTREEITEM found = nullptr;
    // The walk starts at the target itself and runs on to the end of the tree, stopping at the
    // first action block, action line or child of one. If none follows, the root becomes the
    // target, and a folder there is turned away by the kind test below.
    tree.StartWalkAt(target);
    for (HTREEITEM at = target; at != nullptr; at = tree.NextTreeItem()) {
      if (IsActionLike(&tree, at) || IsActionLike(&tree, tree.GetParentItem(at))) {
        found = at;
        break;
      }
    }
    target = found != nullptr ? found : root;
  }
  const int kind = tree.GetItemKind(target);
  if (kind == kTriggerItemTrigger) {
    // The entry's parent decides first. The entry's own kind is asked only when the parent is
    // neither an action nor a condition.
    const bool entryConditionLike = conditionLike || (!actionLike && IsConditionLike(this, entry));
    if (entryConditionLike) {
      HTREEITEM into = tree.DeepestLastConditionLike(target);
      if (into == nullptr) {
        into = tree.InsertTreeItem(target, kTriggerCatalogueConditionBlock, TVI_LAST, kTriggerImageCondition,
                                   kTriggerImageCondition, kTriggerItemCondition);
        tree.Expand(into, TVE_EXPAND);
        tree.SortConditionsFirst(target);
        // (The sort may have moved it.)
        into = tree.DeepestLastConditionLike(target);
      }
      target = into;
    } else {
      HTREEITEM into = tree.LastActionLikeChild(target);
      if (into == nullptr) {
        into = tree.InsertTreeItem(target, kTriggerCatalogueActionBlock, TVI_LAST, kTriggerImageAction,
                                   kTriggerImageAction, kTriggerItemAction);
        tree.Expand(into, TVE_EXPAND);
      }
      target = into;
    }
  } else if (kind != kTriggerItemCondition && kind != kTriggerItemAction && kind != kTriggerItemConditionLine &&
             kind != kTriggerItemActionLine) {
    return;
  }
  // InsertItems now chooses the place from the target's kind: behind a line, or as the last child
  // of a block.
  if (target != nullptr) m_pOwner->InsertItems(*this, entry, tree, target, false);
}

// ---------------------------------------------------------------------------
// Messages

HCURSOR TriggerTreeCursor(int id) {
  // Id 0 asks for the plain arrow, which also stands in when the program's own cursor cannot be
  // loaded.
  if (id != 0) {
    if (HCURSOR own = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(static_cast<WORD>(id)))) return own;
  }
  return LoadCursorA(nullptr, IDC_ARROW);
}

// TRUE ends the processing of WM_SETCURSOR, so Windows does not put the class cursor back over the
// one HoverAt sets.
LRESULT CTriggerTreeCtrl::OnSetCursorMessage(WPARAM, LPARAM) { return TRUE; }

void CTriggerTreeCtrl::OnKillFocus(CWnd* /*other*/) {}

void CTriggerTreeCtrl::HoverAt(CPoint point) {
  UINT flags = 0;
  HTREEITEM item = HitTest(point, &flags);
  CRect text;
  if (item != nullptr) GetItemRect(item, &text, TRUE);
  // The image is taken to lie between 15 and 5 pixels left of the text, both ends excluded: with
  // the text at 60, x from 46 to 54 counts. OnLButtonDown starts drags by the same range, so the
  // two must be changed together.
  const bool onImage = item != nullptr && point.x > text.left - 15 && point.x < text.left - 5;
  SetCursor(TriggerTreeCursor(onImage ? kTriggerCursorImage : 0));
  if (m_Role == kTriggerRoleTriggers) {
    LineWordEditor& words = TheLineWordEditor();
    // With an inline editor or picker active the word row stays as it is, and returning here skips
    // the SetFocus below, which would take the focus from the editor.
    if (m_pOwner != nullptr && m_pOwner->inlineEditState != kInlineEditNone) {
      SetCursor(TriggerTreeCursor(0));
      return;
    }
    // A repeated move at the same point is skipped. OnLButtonDown sets the remembered point to -1
    // after changing a line, so that the next move reads the new text.
    if (point.x == m_LastHoverX && point.y == m_LastHoverY) return;
    m_LastHoverX = point.x;
    m_LastHoverY = point.y;
    if (item == nullptr) {
      words.ClearHoveredWord();
      SetCursor(TriggerTreeCursor(0));
      return;
    }
    if (point.x < text.left - 35) {
      words.ClearHoveredWord();
      words.SetLine(std::string(), GetItemKind(item), POINT{text.left, text.top}, point.x);
      SetCursor(TriggerTreeCursor(0));
      return;
    }
    words.AttachTo(this);
    words.SetLine(GetItemText(item).GetString(), GetItemKind(item), POINT{text.left, text.top}, point.x);
    if (words.GetHoveredWord() != nullptr) SetCursor(TriggerTreeCursor(kTriggerCursorWord));
  }
  // Hovering takes the focus, so that key presses go to the tree under the pointer.
  SetFocus();
}

void CTriggerTreeCtrl::OnMouseMove(UINT flags, CPoint point) {
  Default();
  if ((flags & MK_LBUTTON) != 0 && m_DragPending) {
    // The drag starts with the first move; the words give way to it.
    TheLineWordEditor().HideAll();
    TheTreeDragDrop().OnMove();
    return;
  }
  HoverAt(point);
}

void CTriggerTreeCtrl::OnLButtonDown(UINT /*flags*/, CPoint point) {
  // A press while an editor is open confirms the value and goes no further than the control's
  // default handling.
  if (CloseInlineEditor()) {
    Default();
    return;
  }
  UINT where = 0;
  HTREEITEM item = HitTest(point, &where);
  if (item == nullptr || (where & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) == 0) {
    TheLineWordEditor().HideAll();
    Default();
    return;
  }
  CRect text;
  GetItemRect(item, &text, TRUE);
  // A press on the image prepares a drag, which begins with the first move. The mouse is captured
  // so that the release reaches OnLButtonUp even outside this window.
  if (point.x > text.left - 15 && point.x < text.left - 5) {
    SelectItem(item);
    m_DragPending = true;
    TheTreeDragDrop().Prepare(this, item);
    SetCapture();
    return;
  }
  if (m_Role == kTriggerRoleCommands) {
    AddCatalogueEntry(item);
    Default();
    return;
  }
  if (m_Role != kTriggerRoleTriggers) {
    Default();
    return;
  }
  int image = 0, selected = 0;
  GetItemImage(item, image, selected);
  // The root folder's text holds no words to edit, so it gets the control's normal handling.
  if (strcasecmp(GetItemText(item).GetString(), kTriggerRootFolder) == 0 && image == 0 && selected == 0) {
    Default();
    return;
  }
  // The word row belongs to the line under the point (a press without a
  // move before it finds the row of another line).
  HoverAt(point);
  // An empty result means no new line text. In that case neither the location nor the unit test
  // below can match, since both search this returned line.
  const std::string line = EditClickedWord(this, item);
  if (!line.empty()) {
    SetItemText(item, line.c_str());
    m_LastHoverX = m_LastHoverY = -1;
  }
  // The click may have opened an editor. Its content is selected so that typing replaces it, and
  // the press is not passed on to the tree.
  const int state = m_pOwner != nullptr ? m_pOwner->inlineEditState : kInlineEditNone;
  if (state == kInlineEditNumber) {
    TheValueEditDlg().SelectAll();
    return;
  }
  if (state == kInlineEditText) {
    TheTextEditDlg().SelectAll();
    return;
  }
  if (line.find("UnknownLocation") != std::string::npos) {
    if (m_pOwner != nullptr) m_pOwner->PickLocation();
    return;
  }
  // The clicked word is tested as well, because "Unittypes" may stand elsewhere in the line than
  // under the pointer. The tree handles the press before the picker starts.
  if (line.find("Unittypes") != std::string::npos && GetClickedWordKind() == kWordUnitTypes) {
    Default();
    if (m_pOwner != nullptr) m_pOwner->PickUnits();
    return;
  }
  Default();
}

void CTriggerTreeCtrl::OnLButtonUp(UINT /*flags*/, CPoint point) {
  // Read and cleared first, so that the flag is already down whatever ReleaseCapture and the drop
  // set off. A pending press that never became a drag is just forgotten by Reset.
  const bool pending = m_DragPending;
  m_DragPending = false;
  TreeDragDrop& drag = TheTreeDragDrop();
  if (pending) ReleaseCapture();
  if (pending && drag.IsDragging() && drag.GetSourceTree() == this) {
    // The drop goes to the owner's tree under the pointer.
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    CTriggerTreeCtrl* target = nullptr;
    if (m_pOwner != nullptr) {
      // Because of the capture the point can lie outside this tree, so it is compared in screen
      // coordinates. If both trees contain it the command tree wins, being tested last; if neither
      // does, the drop goes to this tree.
      for (CTriggerTreeCtrl* tree : {m_pOwner->scenarioTree, m_pOwner->commandTree}) {
        CRect area;
        if (tree == nullptr || tree->GetSafeHwnd() == nullptr) continue;
        tree->GetWindowRect(&area);
        if (area.PtInRect(CPoint(screen.x, screen.y))) target = tree;
      }
    }
    if (target == nullptr) target = this;
    POINT inside = screen;
    target->ScreenToClient(&inside);
    drag.Drop(target, target->HitTest(CPoint(inside.x, inside.y)), kTreeDropTriggers);
  } else if (pending) {
    drag.Reset();
  }
  SetCursor(TriggerTreeCursor(0));
}

void CTriggerTreeCtrl::OnLButtonDblClk(UINT /*flags*/, CPoint point) {
  // In the command tree the first press has already added the entry, so the second press of a
  // double click does nothing.
  if (m_Role == kTriggerRoleCommands || CloseInlineEditor()) return;
  if (HTREEITEM item = HitTest(point)) Expand(item, TVE_TOGGLE);
}

void CTriggerTreeCtrl::OnRButtonDown(UINT /*flags*/, CPoint point) {
  SetCursor(TriggerTreeCursor(0));
  m_DragPending = false;
  if (CloseInlineEditor()) return;
  HTREEITEM item = HitTest(point);
  if (item != nullptr) SelectItem(item);
  CPoint screen = point;
  ClientToScreen(&screen);
  // The menu also opens over empty space, with a null item and kind -1; the selection then stays
  // as it was.
  if (m_pOwner != nullptr) m_pOwner->ShowContextMenu(*this, item, GetItemKind(item), screen);
}

BOOL CTriggerTreeCtrl::OnMouseWheel(UINT /*flags*/, short /*delta*/, CPoint /*point*/) {
  // The word row belongs to a line at a fixed place on the screen, which scrolling would move away
  // from under it.
  TheLineWordEditor().HideAll();
  Default();
  return TRUE;
}

void CTriggerTreeCtrl::OnVScroll(UINT /*code*/, UINT /*position*/, CWnd* /*bar*/) {
  TheLineWordEditor().HideAll();
  // With an editor open this scroll request just confirms it; the tree does not scroll until the
  // next one.
  if (CloseInlineEditor()) return;
  Default();
}

void CTriggerTreeCtrl::OnHScroll(UINT /*code*/, UINT /*position*/, CWnd* /*bar*/) {
  TheLineWordEditor().HideAll();
  if (CloseInlineEditor()) return;
  Default();
}

LRESULT CTriggerTreeCtrl::OnNcMouseMove(WPARAM, LPARAM) {
  // The pointer is on the border or a scroll bar and so over no item: the drop highlight is
  // removed.
  SelectDropTarget(nullptr);
  return Default();
}

void CTriggerTreeCtrl::OnKeyUp(UINT key, UINT /*repeat*/, UINT /*flags*/) {
  if (key == VK_CONTROL) {
    m_ControlDown = 0;
    return;
  }
  Default();
}

void CTriggerTreeCtrl::DeleteSelected(HTREEITEM item) {
  const int kind = GetItemKind(item);
  // Kinds and ancestors are read before the delete, because the item's handle is of no use
  // afterwards.
  HTREEITEM parent = GetParentItem(item);
  HTREEITEM grandparent = parent != nullptr ? GetParentItem(parent) : nullptr;
  HTREEITEM greatGrandparent = grandparent != nullptr ? GetParentItem(grandparent) : nullptr;
  HTREEITEM farthest = greatGrandparent != nullptr ? greatGrandparent : grandparent != nullptr ? grandparent : parent;
  const int farthestKind = GetItemKind(farthest);
  // Folders can be deleted. Other items need a parent, and the farthest of up to three ancestors
  // must not be the catalogue root, which protects the entries up to three levels below that root.
  const bool remove = kind == kTriggerItemFolder || (kind != kTriggerItemCatalogueRoot && farthest != nullptr &&
                                                     farthestKind != kTriggerItemCatalogueRoot);
  if (!remove) return;
  DeleteItem(item);
  // Deleting a top-level folder puts an empty root folder back at the top, so that new triggers
  // still have a place to go.
  if (greatGrandparent == nullptr && (farthestKind == kTriggerItemCatalogueRoot || parent == nullptr)) {
    InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_FIRST, kTriggerImageFolder, kTriggerImageFolder, kTriggerItemFolder);
  }
}

void CTriggerTreeCtrl::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/) {
  HTREEITEM selected = GetSelectedItem();
  // Without a selection no key is handled, not even Ctrl or F3.
  if (selected == nullptr) return;
  CTriggerTreeCtrl* clipboard = m_pOwner != nullptr ? m_pOwner->clipboardTree : nullptr;
  switch (key) {
    case VK_CONTROL:
      m_ControlDown = 1;
      return;
    case VK_DELETE:
      // The snapshot comes before the change here, as it does for cut and paste below.
      TakeUndoSnapshot();
      DeleteSelected(selected);
      // The word row may still show the deleted line, so the hover is worked out again from the
      // tree's top left corner.
      HoverAt(CPoint(0, 0));
      return;
    case 'C':
      if (m_ControlDown != 0 && clipboard != nullptr) CopyTo(*clipboard, selected);
      return;
    case 'X':
      if (m_ControlDown != 0 && clipboard != nullptr) {
        TakeUndoSnapshot();
        CutTo(*clipboard, selected);
      }
      return;
    case 'V':
      if (m_ControlDown != 0 && clipboard != nullptr && clipboard->GetRootItem() != nullptr &&
          m_pOwner->MayPaste(*this, selected)) {
        TakeUndoSnapshot();
        PasteFrom(*clipboard, selected);
        // A condition block pasted into a trigger arrives as its last child, behind the actions,
        // and is moved up here.
        SortConditionsFirst(selected);
      }
      return;
    case kTriggerTreeKeyF3:
      if (m_pOwner != nullptr) m_pOwner->FindNextText();
      return;
    case VK_F2:
      return;
    default:
      Default();
  }
}

// ---------------------------------------------------------------------------
// Item tests

bool IsBlockOrTrigger(CTreeCtrl* tree, HTREEITEM item) {
  const int kind = KindOf(tree, item);
  // Kinds 0 to 6. The line kinds 7 and 8 fall outside, and so does the -1 for a missing item.
  return kind >= 0 && kind < 7;
}
bool IsConditionLine(CTreeCtrl* tree, HTREEITEM item) { return KindOf(tree, item) == kTriggerItemConditionLine; }
bool IsConditionLike(CTreeCtrl* tree, HTREEITEM item) {
  const int kind = KindOf(tree, item);
  return kind == kTriggerItemConditionLine || kind == kTriggerItemCondition;
}
bool IsActionLike(CTreeCtrl* tree, HTREEITEM item) {
  const int kind = KindOf(tree, item);
  return kind == kTriggerItemActionLine || kind == kTriggerItemAction;
}
bool IsUnderConditionLike(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return false;
  return IsConditionLike(tree, tree->GetParentItem(item));
}
bool IsAssignmentContext(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return false;
  const std::string text = tree->GetItemText(item).GetString();
  // The same command test as in AddCatalogueEntry; a text that fails it still counts when its
  // parent is an action block or action line.
  if (!StartsWithGroupOperator(text) && text.find('(') != std::string::npos && text.find(')') != std::string::npos)
    return true;
  return IsActionLike(tree, tree->GetParentItem(item));
}
bool IsNearCatalogueRoot(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return false;
  HTREEITEM root = CatalogueRoot(tree);
  const int levels = root != nullptr ? LevelsBelow(tree, root, item) : -1;
  // The root itself is level 0, so this covers the root, its children and its grandchildren; -1
  // means no catalogue or another branch.
  return levels >= 0 && levels <= 2;
}
bool IsCatalogueGreatGrandchild(CTreeCtrl* tree, HTREEITEM item) {
  if (tree == nullptr || item == nullptr) return false;
  HTREEITEM root = CatalogueRoot(tree);
  return root != nullptr && LevelsBelow(tree, root, item) == 3;
}
bool IsInsideCatalogue(CTreeCtrl* tree, HTREEITEM item) {
  // Together the two tests cover levels 0 to 3 below the catalogue root; an item nested deeper
  // does not count as inside.
  return IsNearCatalogueRoot(tree, item) || IsCatalogueGreatGrandchild(tree, item);
}
