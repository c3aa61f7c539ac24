/*
 * Decides whether a confirmed text value may stand in a trigger line and carries accepted renames
 * into the lines that use the old name. The two hooks installed here hand the tree and item to the
 * shared text edit dialog and call its methods. CheckConfirmedValue looks for clashes and, for a
 * variable, also updates the tree, the group trees and the stored trigger text. PropagateRename
 * uses the command catalogue to find which commands refer to the renamed kind of thing. Refusals
 * are reported in a message box.
 */
#include "editor/controls/TriggerValueChecks.h"

#include <strings.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>

#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerVariables.h"
#include "platform/mfc/MfcDialog.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// The pointers are borrowed: nothing here deletes the trees, so an entry must be replaced through
// SetTriggerGroupTrees before its tree goes away.
std::array<CTreeCtrlEx*, kTriggerGroupTreeCount>& GroupTrees() {
  static std::array<CTreeCtrlEx*, kTriggerGroupTreeCount> trees{};
  return trees;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search goes on behind the inserted text, so a replacement that contains the searched text
// does not loop: "a" to "aa" turns "aba" into "aabaa". An empty search text would match at every
// position and is turned away.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// "%s" of a message filled in (the text may be of any length).
void ShowInUse(const char* format, const std::string& text) {
  // Only the first "%s" is filled in, by plain replacement, so percent signs inside the text are
  // shown as they are.
  std::string message = format;
  if (const std::size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, text);
  AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

std::string ItemText(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }

// The quoted name of a line: from its first "ID:" (its start without
// one), the next double quote through the one after it.
std::string QuotedName(const std::string& line) {
  // The quotes stay in the result: ID: "q1" "Title" gives "q1" with its quotes. An empty result
  // means there was no complete pair, which PropagateRename takes as no name.
  std::size_t from = line.find("ID:");
  if (from == std::string::npos) from = 0;
  const std::size_t open = line.find('"', from);
  if (open == std::string::npos) return std::string();
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return std::string();
  return line.substr(open, close - open + 1);
}

// The identifier check of quests and objectives: any item holding the
// identifier, or the placeholder itself, refuses.
bool IdentifierTaken(CTriggerTreeCtrl& tree, HTREEITEM item, const std::string& value, const std::string& newLine,
                     const std::string& openingLine) {
  // The opening line goes back first, because the item's new text would otherwise be found by the
  // scan and refuse itself. After a refusal the item keeps the opening line; otherwise the new
  // line is put in again at the end.
  tree.SetItemText(item, openingLine.c_str());
  bool taken = strcasecmp(value.c_str(), kTextValueQuestPlaceholder) == 0;
  for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr && !taken; at = tree.NextTreeItem()) {
    taken = Contains(ItemText(tree, at), value);
  }
  if (taken) {
    ShowInUse("%s is in use!", value);
    return true;
  }
  tree.SetItemText(item, newLine.c_str());
  return false;
}

// The result is turned round: CheckConfirmedValue returns true for a refused value, the hook true
// for an accepted one.
bool CheckTextValueHook(CTriggerTreeCtrl& tree, HTREEITEM item, const std::string& newLine,
                        const std::string& oldLine, const std::string& value) {
  CTextEditDlg& editor = TheTextEditDlg();
  editor.m_pTree = &tree;
  editor.m_hItem = item;
  return !editor.CheckConfirmedValue(newLine, oldLine, value);
}

void RenameHook(CTriggerTreeCtrl& tree, HTREEITEM item, const char* typeWord, const std::string& newLine,
                const std::string& /*oldLine*/) {
  CTextEditDlg& editor = TheTextEditDlg();
  editor.m_pTree = &tree;
  editor.m_hItem = item;
  // The old name comes from the line as it was when the editor opened, not from the old line
  // handed to the hook.
  editor.PropagateRename(newLine, editor.m_strOpeningLine.GetString(), std::string(), typeWord);
}

}  // namespace

// Clears all entries first, so a shorter or null list leaves no tree of an earlier call behind.
// Entries past kTriggerGroupTreeCount are ignored.
void SetTriggerGroupTrees(CTreeCtrlEx* const* trees, int count) {
  GroupTrees().fill(nullptr);
  for (int i = 0; trees != nullptr && i < count && i < kTriggerGroupTreeCount; ++i) {
    GroupTrees()[static_cast<std::size_t>(i)] = trees[i];
  }
}

void InstallTextValueChecks() {
  SetTextValueChecker(&CheckTextValueHook);
  SetTextValueRenamer(&RenameHook);
}

// Returns true when the value is refused, after telling the user. The trigger name, quest and
// objective checks come first and fall through when passed; the variable part follows. The value
// is taken by copy because the identifier checks put "ID: " in front of it.
bool CTextEditDlg::CheckConfirmedValue(const std::string& newLine, const std::string& oldLine, std::string value) {
  const std::string opening = m_strOpeningLine.GetString();
  // A line equal to the opening one has nothing new to check and is accepted.
  if (m_pTree == nullptr || m_hItem == nullptr || newLine == opening) return false;
  CTriggerTreeCtrl& tree = *m_pTree;
  if (Contains(newLine, "Trigger: ")) {
    // As in IdentifierTaken, the item shows its opening line during the scan so that it cannot
    // clash with itself. Here whole lines are compared, so a name that merely contains another
    // does not clash.
    tree.SetItemText(m_hItem, opening.c_str());
    for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr; at = tree.NextTreeItem()) {
      if (ItemText(tree, at) == newLine) {
        ShowInUse("%s is in use!", newLine);
        return true;
      }
    }
    tree.SetItemText(m_hItem, newLine.c_str());
  }
  if (Contains(newLine, "CreateQuest")) {
    value = "ID: " + value;
    if (IdentifierTaken(tree, m_hItem, value, newLine, opening)) return true;
  }
  if (Contains(newLine, "AddObjective")) {
    value = "ID: " + value;
    if (IdentifierTaken(tree, m_hItem, value, newLine, opening)) return true;
  }
  TriggerVariableTable* variables = g_pTriggerEditorData != nullptr ? &g_pTriggerEditorData->GetVariables() : nullptr;
  // In a line without a variable word, a value with both braces is a use of a variable, whose
  // display text must already be defined. Without a variable table, any such value is refused.
  if (!Contains(newLine, kScenarioVariableWord) && !Contains(newLine, kCampaignVariableWord)) {
    if (Contains(value, "{") && Contains(value, "}") &&
        (variables == nullptr || !variables->IsVariableTextDefined(value.c_str()))) {
      ShowInUse("Create %s ScenarioVariable before this!", value);
      return true;
    }
    return false;
  }
  if (variables == nullptr) return false;
  // The reference around the edited word, in the new line and the old.
  const std::size_t valueAt = newLine.find(value);
  // The search for the opening parenthesis starts 30 characters before the value, or at the line's
  // start when it is nearer: a value at 50 searches from 20, one at 12 from 0. The test also keeps
  // the unsigned subtraction from wrapping round.
  const std::size_t from = valueAt == std::string::npos || valueAt < 30 ? 0 : valueAt - 30;
  const std::size_t newOpen = newLine.find('(', from);
  // The npos test is needed because npos + 1 is 0, which would search for the closing parenthesis
  // from the line's start.
  const std::size_t newClose = newOpen == std::string::npos ? std::string::npos : newLine.find(')', newOpen + 1);
  const std::size_t oldOpen = oldLine.find('(', from);
  const std::size_t oldClose = oldOpen == std::string::npos ? std::string::npos : oldLine.find(')', oldOpen + 1);
  // A line without a complete reference in both versions is accepted with nothing registered or
  // replaced.
  if (newClose == std::string::npos || oldClose == std::string::npos) return false;
  const std::string newReference = newLine.substr(newOpen + 1, newClose - newOpen - 1);
  const std::string oldReference = oldLine.substr(oldOpen + 1, oldClose - oldOpen - 1);
  const std::size_t braceIn = newReference.find('{');
  const std::size_t braceOut = braceIn == std::string::npos ? std::string::npos : newReference.find('}', braceIn);
  if (braceOut == std::string::npos) return false;
  // The braces belong to the display text: in the reference x {Score}, braceIn is 2 and braceOut
  // 8, which gives the 7 characters {Score}.
  const std::string newDisplay = newReference.substr(braceIn, braceOut - braceIn + 1);
  // The old line reads the same up to the edited word.
  const std::size_t oldBrace = newOpen + 1 + braceIn;
  // Stays empty when the old line has no brace at the same position; the replacements of display
  // text are then skipped.
  std::string oldDisplay;
  if (oldBrace < oldLine.size() && oldLine[oldBrace] == '{') {
    const std::size_t end = oldLine.find('}', oldBrace);
    if (end != std::string::npos) oldDisplay = oldLine.substr(oldBrace, end - oldBrace + 1);
  }
  // Asked before the new reference is registered further down. On a clash the old reference is
  // registered again and the first item showing the new line gets the old line back.
  if (variables->IsVariableTextDefined(newDisplay.c_str())) {
    variables->RegisterVariableReference(oldReference.c_str(), false, false);
    for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr; at = tree.NextTreeItem()) {
      if (ItemText(tree, at) == newLine) {
        tree.SetItemText(at, oldLine.c_str());
        break;
      }
    }
    ShowInUse("Variable %s is in use!", value);
    return true;
  }
  variables->RegisterVariableReference(newReference.c_str(), false, false);
  // The placeholder text is not specific to one variable, so replacing it would also change lines
  // that have not been filled in yet.
  const bool replaceDisplay = !oldDisplay.empty() && oldDisplay != kTextValueNoDisplayText;
  // Lines with a variable word have the whole reference exchanged; in other lines just the display
  // text is replaced. Items whose text comes out the same are not written.
  for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr; at = tree.NextTreeItem()) {
    std::string text = ItemText(tree, at);
    const std::string before = text;
    if (Contains(text, kScenarioVariableWord) || Contains(text, kCampaignVariableWord)) {
      if (!oldReference.empty()) ReplaceAll(text, oldReference, newReference);
    } else if (replaceDisplay) {
      ReplaceAll(text, oldDisplay, value);
    }
    if (text != before) tree.SetItemText(at, text.c_str());
  }
  if (oldDisplay.empty()) return false;
  for (CTreeCtrlEx* group : GroupTrees()) {
    if (group != nullptr) ReplaceDisplayTextInTree(*group, oldDisplay, value);
  }
  // The global pointer needs no test of its own here, because variables was obtained through it
  // and is not null.
  if (replaceDisplay && g_pTriggerEditorData->GetDialog() != nullptr) {
    const char* stored = g_pTriggerEditorData->TriggerStoreText();
    std::string text = stored != nullptr ? stored : "";
    // Replacement is limited to the part from the marker on, so equal text before it stays.
    // Without the marker the text is loaded back unchanged.
    if (const std::size_t data = text.find("<TEXTDATA>"); data != std::string::npos) {
      std::string tail = text.substr(data);
      ReplaceAll(tail, oldDisplay, value);
      text = text.substr(0, data) + tail;
    }
    g_pTriggerEditorData->TriggerLoadText(text.c_str());
  }
  return false;
}

// Reads the catalogue line by line. Where typeWord occurs, in any case, the line's first word is a
// command that can refer to the renamed thing, and tree items holding both that command and the
// old name get the new one. Because the quotes are part of the names, renaming "Wave1" does not
// touch "Wave10".
void CTextEditDlg::PropagateRename(const std::string& newLine, const std::string& openingLine,
                                   const std::string& /*value*/, const char* typeWord) {
  if (m_pTree == nullptr || typeWord == nullptr || g_pTriggerEditorData == nullptr) return;
  const std::string newName = QuotedName(newLine);
  const std::string oldName = QuotedName(openingLine);
  // The placeholder "text" is no real name, and other lines may still hold it, so it is not
  // followed.
  if (oldName.empty() || newName.empty() || oldName == newName || oldName == "\"text\"") return;
  CTriggerTreeCtrl& tree = *m_pTree;
  std::istringstream catalogue(g_pTriggerEditorData->GetCommandCatalogueText().GetText());
  std::string line;
  while (std::getline(catalogue, line)) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) continue;
    // Stream extraction has already skipped white space; this drops other control characters in
    // front of the command. The cast keeps bytes above 127 from counting as negative and being
    // dropped too.
    std::size_t lead = 0;
    while (lead < command.size() && static_cast<unsigned char>(command[lead]) < '!') ++lead;
    command.erase(0, lead);
    bool names = strcasecmp(command.c_str(), typeWord) == 0;
    for (std::string word; !names && words >> word;) names = strcasecmp(word.c_str(), typeWord) == 0;
    // An empty command would be found in every item's text, so such lines must be skipped.
    if (!names || command.empty()) continue;
    for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr; at = tree.NextTreeItem()) {
      std::string text = ItemText(tree, at);
      if (!Contains(text, command) || !Contains(text, oldName)) continue;
      ReplaceAll(text, oldName, newName);
      tree.SetItemText(at, text.c_str());
    }
  }
}

// Checks for the placeholder itself, because CheckConfirmedValue calls it for the group trees
// without doing so.
void CTextEditDlg::ReplaceDisplayTextInTree(CTreeCtrlEx& tree, const std::string& oldText, const std::string& newText) {
  if (oldText.empty() || oldText == kTextValueNoDisplayText) return;
  for (HTREEITEM at = tree.FirstTreeItem(); at != nullptr; at = tree.NextTreeItem()) {
    std::string text = ItemText(tree, at);
    if (!Contains(text, oldText)) continue;
    ReplaceAll(text, oldText, newText);
    tree.SetItemText(at, text.c_str());
  }
}
