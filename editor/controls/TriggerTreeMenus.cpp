/*
 * Builds and runs the context menus of the trigger trees and of the trigger group tabs.
 * ShowItemMenu picks entries by the clicked item's kind, adds the common edit entries, tracks the
 * menu and carries out the command: kind-specific commands on the spot, the rest through
 * RunCommonCommand, where cut, paste and delete take an undo snapshot before the tree is touched.
 * ShowTriggerGroupMenu only works out a new group name, in which a leading star means disabled.
 * Both share the hooks that replace the tracking and supply the rename dialog.
 */
#include "editor/controls/TriggerTreeMenus.h"

#include <string>

#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TriggerTree.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "editor/triggereditor/FpmMenu.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/mfc/MfcApp.h"

namespace {

// Process-wide and null until set; a null track makes TrackTreeMenu fall back to the menu's own
// tracking.
struct STreeMenuHooks {
  PFNTRACKTREEMENU track = nullptr;
  PFNRENAMETRIGGERGROUP rename = nullptr;
};
STreeMenuHooks& TreeMenuHooks() {
  static STreeMenuHooks hooks;
  return hooks;
}

// The hook is not given the owner window; just the menu's own tracking uses it.
int TrackTreeMenu(CFpmMenu& menu, int x, int y, HWND owner) {
  if (TreeMenuHooks().track != nullptr) return TreeMenuHooks().track(menu, x, y);
  return menu.Track(x, y, owner, true, false);
}

// A greyed entry gets command 0, which the callers read as nothing chosen, so a disabled Cut
// cannot reach RunCommonCommand even if the menu reports it.
void AddEntry(CFpmMenu& menu, const char* text, int command, bool enabled = true) {
  menu.AddItem(enabled ? 0 : kFpmGrey, text, 0.0f, enabled ? command : 0, -1);
}
void AddSeparator(CFpmMenu& menu) { menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1); }

std::string TreeMenuText(CTreeCtrl& tree, HTREEITEM item) {
  return item != nullptr ? std::string(tree.GetItemText(item).GetString()) : std::string();
}

// ShowItemMenu reads the on or off state of a trigger or group from this image, so SetImages is
// all it takes to switch one.
int ItemImage(CTreeCtrl& tree, HTREEITEM item) {
  int image = 0, selected = 0;
  tree.GetItemImage(item, image, selected);
  return image;
}

// Works out the enabled state of the edit entries for this one item. The catalogue limits apply
// just when tree is the command tree itself; in other trees inside and near stay false, which
// leaves Copy and Delete open there.
void AddCommonEntries(CFpmMenu& menu, CTriggerTreeCtrl& tree, HTREEITEM item, bool line) {
  CTreeCtrl* commands = tree.GetOwner() != nullptr ? tree.GetOwner()->commandTree : nullptr;
  // A command tree that has no owner, or whose owner names none, stands for itself, so the
  // catalogue limits still hold.
  if (commands == nullptr && tree.GetRole() == kTriggerRoleCommands) commands = &tree;
  const bool catalogueTree = commands == &tree;
  const bool inside = catalogueTree && IsInsideCatalogue(commands, item);
  const bool near = catalogueTree && IsNearCatalogueRoot(commands, item);
  if (!line) {
    AddSeparator(menu);
    AddEntry(menu, "Expand", kTreeMenuExpand);
    AddEntry(menu, "Collapse", kTreeMenuCollapse);
  }
  AddSeparator(menu);
  // The root has no parent and cannot be cut, though it can be deleted, because Delete puts a new
  // root in its place.
  AddEntry(menu, "Cut", kTreeMenuCut, !inside && tree.GetParentItem(item) != nullptr);
  AddEntry(menu, "Copy", kTreeMenuCopy, !near);
  CTriggerTreeCtrl* clipboard = tree.GetOwner() != nullptr ? tree.GetOwner()->clipboardTree : nullptr;
  HTREEITEM top = clipboard != nullptr ? clipboard->GetRootItem() : nullptr;
  // The clipboard is itself a tree, and its root is the item to paste; without a root the entry
  // has nothing to name and is greyed.
  if (top == nullptr) {
    AddEntry(menu, "Paste", kTreeMenuPaste, false);
  } else {
    const std::string text = "Paste '" + TreeMenuText(*clipboard, top) + "'";
    // The drop rules are asked here, while the menu is built; the paste command in
    // RunCommonCommand does not ask them again.
    AddEntry(menu, text.c_str(), kTreeMenuPaste,
             AcceptsTreeDrop(clipboard, top, &tree, item, kTreeDropTriggerTrees));
  }
  AddEntry(menu, "Delete", kTreeMenuDelete, !inside);
}

void SetImages(CTreeCtrl& tree, HTREEITEM item, int image) { tree.SetItemImage(item, image, image); }

// Carries out the commands that do not depend on the item's kind. The text is read up front
// because it goes into the undo label. The word controls are hidden before the tree changes, and
// the snapshot is taken before the change so that it holds the old state. Without a clipboard
// tree, cut, copy and paste do nothing.
void RunCommonCommand(CTriggerTreeCtrl& tree, HTREEITEM item, int command) {
  LineWordEditor& words = TheLineWordEditor();
  const std::string text = TreeMenuText(tree, item);
  CTriggerTreeCtrl* clipboard = tree.GetOwner() != nullptr ? tree.GetOwner()->clipboardTree : nullptr;
  switch (command) {
    case kTreeMenuCut:
      if (clipboard == nullptr) return;
      words.HideAll();
      tree.SetUndoLabel(("Undo Cut '" + text + "'").c_str());
      tree.TakeUndoSnapshot();
      tree.CutTo(*clipboard, item);
      return;
    case kTreeMenuCopy:
      if (clipboard == nullptr) return;
      words.HideAll();
      tree.CopyTo(*clipboard, item);
      return;
    case kTreeMenuPaste: {
      HTREEITEM top = clipboard != nullptr ? clipboard->GetRootItem() : nullptr;
      if (top == nullptr) return;
      words.HideAll();
      tree.SetUndoLabel(("Undo Paste '" + text + "'").c_str());
      tree.TakeUndoSnapshot();
      InsertDropped(*clipboard, top, tree, item);
      // Runs after the insert, so that the pasted item takes part in the sort.
      tree.SortConditionsFirst(item);
      return;
    }
    case kTreeMenuDelete: {
      if (tree.GetItemKind(item) == kTriggerItemCatalogueRoot) return;
      // (The argument group at the clicked word goes first.)
      std::string remaining;
      // A closing parenthesis in the text turns the command into deleting one argument instead of
      // the whole item. That step runs before HideAll, while the words of the line are still up.
      const bool group = text.find(')') != std::string::npos;
      if (group) remaining = words.DeleteClickedArgument();
      words.HideAll();
      tree.SetUndoLabel(("Undo Delete '" + text + "'").c_str());
      tree.TakeUndoSnapshot();
      if (group) {
        // A remainder of five characters or fewer is not kept as a line: "AND " (4) deletes the
        // item, while one of 6 characters becomes its new text.
        if (remaining.size() > 5) {
          tree.SetItemText(item, remaining.c_str());
        } else {
          tree.DeleteItem(item);
        }
        return;
      }
      // Asked before the deletion, after which the item's handle is no longer valid.
      const bool wasRoot = tree.GetParentItem(item) == nullptr;
      tree.DeleteItem(item);
      // A tree without a root would get no menu from ShowItemMenu, so an empty root folder takes
      // the old one's place.
      if (wasRoot) tree.InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, 0, 0, kTriggerItemFolder);
      return;
    }
    case kTreeMenuExpand:
      words.HideAll();
      tree.ExpandAll(item, TVE_EXPAND);
      return;
    case kTreeMenuCollapse:
      words.HideAll();
      tree.ExpandAll(item, TVE_COLLAPSE);
      return;
    default:
      return;
  }
}

}  // namespace

void SetTriggerTreeMenuTracker(PFNTRACKTREEMENU track) { TreeMenuHooks().track = track; }
void SetTriggerGroupRenamer(PFNRENAMETRIGGERGROUP rename) { TreeMenuHooks().rename = rename; }

// Returns 0 also where no menu is offered: an empty tree, catalogue roots, foreign items, negative
// kinds, and triggers or blocks near the catalogue's root.
int ShowItemMenu(int x, int y, CTriggerTreeCtrl& tree, HTREEITEM item) {
  if (item == nullptr) item = tree.GetRootItem();
  if (item == nullptr) return 0;
  const int kind = tree.GetItemKind(item);
  if (kind == kTriggerItemCatalogueRoot || kind == kTriggerItemForeign || kind < 0) return 0;
  CTreeCtrl* commands = tree.GetOwner() != nullptr ? tree.GetOwner()->commandTree : nullptr;
  if (commands == nullptr && tree.GetRole() == kTriggerRoleCommands) commands = &tree;
  const bool blockLike = kind == kTriggerItemTrigger || kind == kTriggerItemCondition || kind == kTriggerItemAction;
  if (blockLike && commands == &tree && IsNearCatalogueRoot(commands, item)) return 0;
  CFpmMenu menu;
  menu.Init(AfxGetInstanceHandle(), -1);
  // Relies on the order of the kind constants: every kind from kTriggerItemConditionLine up counts
  // as a line and gets no Expand or Collapse.
  const bool line = kind >= kTriggerItemConditionLine;
  const int image = ItemImage(tree, item);
  switch (kind) {
    case kTriggerItemFolder:
    case kTriggerItemLibraryRoot:
      AddEntry(menu, "Add New Scenario Trigger", kTreeMenuAdd1);
      AddEntry(menu, "Add New Team Trigger", kTreeMenuAdd2);
      AddEntry(menu, "Add New Folder", kTreeMenuAdd3);
      break;
    case kTriggerItemTrigger:
      AddEntry(menu, "Add New Condition Group", kTreeMenuAdd1);
      AddEntry(menu, "Add New Action Group", kTreeMenuAdd2);
      break;
    case kTriggerItemCondition:
      AddEntry(menu, "Add New Condition Group", kTreeMenuAdd1);
      break;
    case kTriggerItemAction:
      AddEntry(menu, "Add New Action Group", kTreeMenuAdd1);
      break;
    default:
      break;
  }
  AddCommonEntries(menu, tree, item, line);
  // An item whose image is neither of the two gets no switch and no separator. A trigger with
  // image 15 is offered "Disable Trigger", one with image 21 "Enable Trigger".
  const auto addSwitch = [&](const char* off, int onImage, const char* on, int offImage) {
    if (image != onImage && image != offImage) return;
    AddSeparator(menu);
    if (image == onImage) AddEntry(menu, off, kTreeMenuDisable);
    if (image == offImage) AddEntry(menu, on, kTreeMenuEnable);
  };
  if (kind == kTriggerItemTrigger) addSwitch("Disable Trigger", kTriggerImageOn, "Enable Trigger", kTriggerImageOff);
  if (kind == kTriggerItemCondition) {
    addSwitch("Disable Condition Group", kConditionImageOn, "Enable Condition Group", kConditionImageOff);
  }
  if (kind == kTriggerItemAction) {
    addSwitch("Disable Action Group", kActionImageOn, "Enable Action Group", kActionImageOff);
  }
  const HWND owner = tree.GetSafeHwnd();
  const int command = TrackTreeMenu(menu, x, y, owner);
  if (command == 0) return 0;
  switch (kind) {
    case kTriggerItemFolder:
    case kTriggerItemLibraryRoot:
      if (command == kTreeMenuAdd1) tree.AddNewTrigger(item);
      if (command == kTreeMenuAdd2) tree.AddNewTeamTrigger(item);
      if (command == kTreeMenuAdd3) {
        tree.AddFolder(item, "\"New Folder\"");
        tree.Expand(item, TVE_EXPAND);
      }
      // Kind-specific commands have the low numbers: 1 to 3 end here, while Cut (10) and up go on
      // to RunCommonCommand below. The other kinds test against kTreeMenuEnable (6), because they
      // also have the switches.
      if (command <= kTreeMenuAdd3) return command;
      break;
    case kTriggerItemTrigger:
      if (command == kTreeMenuAdd1) tree.AddConditionBlock(item);
      if (command == kTreeMenuAdd2) tree.AddActionBlock(item);
      if (command == kTreeMenuAdd1 || command == kTreeMenuAdd2) tree.Expand(item, TVE_EXPAND);
      if (command == kTreeMenuDisable) SetImages(tree, item, kTriggerImageOff);
      if (command == kTreeMenuEnable) SetImages(tree, item, kTriggerImageOn);
      if (command <= kTreeMenuEnable) return command;
      break;
    case kTriggerItemCondition:
      if (command == kTreeMenuAdd1) {
        tree.AddConditionBlock(item);
        tree.Expand(item, TVE_EXPAND);
      }
      if (command == kTreeMenuDisable) SetImages(tree, item, kConditionImageOff);
      if (command == kTreeMenuEnable) SetImages(tree, item, kConditionImageOn);
      if (command <= kTreeMenuEnable) return command;
      break;
    case kTriggerItemAction:
      if (command == kTreeMenuAdd1) {
        // The clicked group's parent is asked for the new action group, whereas the condition case
        // above passes the clicked group itself.
        tree.AddActionBlock(tree.GetParentItem(item));
        tree.Expand(item, TVE_EXPAND);
      }
      if (command == kTreeMenuDisable) SetImages(tree, item, kActionImageOff);
      if (command == kTreeMenuEnable) SetImages(tree, item, kActionImageOn);
      if (command <= kTreeMenuEnable) return command;
      break;
    default:
      break;
  }
  RunCommonCommand(tree, item, command);
  return command;
}

// Returns the chosen command even when the name stays as it was, as after a cancelled rename. A
// null name is treated as an empty one.
int ShowTriggerGroupMenu(int x, int y, const char* name, std::string* newName) {
  const std::string group = name != nullptr ? name : "";
  CFpmMenu menu;
  menu.Init(AfxGetInstanceHandle(), -1);
  // The star is the whole disabled state: disabling "Waves" stores "*Waves", and enabling cuts the
  // first character off again.
  const bool starred = !group.empty() && group[0] == '*';
  AddEntry(menu, "Rename", kGroupMenuRename);
  AddSeparator(menu);
  if (starred) {
    AddEntry(menu, "Enable TriggerGroup", kGroupMenuEnable);
  } else {
    AddEntry(menu, "Disable TriggerGroup", kGroupMenuDisable);
  }
  const int command = TrackTreeMenu(menu, x, y, nullptr);
  std::string stored = group;
  bool changed = false;
  if (command == kGroupMenuRename && TreeMenuHooks().rename != nullptr) {
    changed = TreeMenuHooks().rename(group, &stored);
  } else if (command == kGroupMenuEnable && starred) {
    stored = group.substr(1);
    changed = true;
  } else if (command == kGroupMenuDisable) {
    stored = "*" + group;
    changed = true;
  }
  // Both outputs are written only here, so a dismissed menu or a cancelled rename leaves them
  // untouched.
  if (changed) {
    if (g_pTriggerEditorData != nullptr) g_pTriggerEditorData->GetTriggerGroupName() = stored.c_str();
    if (newName != nullptr) *newName = stored;
  }
  return command;
}
