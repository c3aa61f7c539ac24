/*
 * Turns a click on a word of a trigger line into the right way of changing it. EditClickedWord
 * takes the hovered word from the line word editor and, by its kind, either gets a replacement at
 * once from a menu or dialog, or opens an inline editor that finishes later. A replacement goes
 * into the word first, and the resulting line is then returned and copied to the owner's scenario
 * text. The menus, choosers and entity types come from shared hooks set beforehand through the
 * setters.
 */
#include "editor/controls/TriggerWordEditing.h"

#include "core/errors/XxxLog.h"
#include "editor/controls/InlineValueEditors.h"
#include "editor/controls/LineWordEditor.h"
#include "editor/dialogs/EntityTreeSelectorDlg.h"
#include "editor/dialogs/SoundPickers.h"
#include "editor/triggereditor/FpmMenu.h"
#include "editor/triggereditor/TriggerCommands.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "platform/mfc/MfcApp.h"

namespace {

// The pointers are borrowed and must stay valid while they are set. A chooser left null makes its
// kind of word do nothing when clicked.
struct SWordEditingHooks {
  ITriggerMenuTracker* operatorTracker = nullptr;
  TriggerArgumentMenus* menus = nullptr;
  SEntityType* types = nullptr;
  int typeCount = 0;
  bool typesGiven = false;
  PFNCHOOSELANGUAGETEXT chooseLanguageText = nullptr;
  PFNCHOOSEDATAFILE chooseDataFile = nullptr;
  // Outlasts the click, for GetClickedWordKind, until the next call of EditClickedWord resets it.
  int clickedKind = kWordNone;
};

SWordEditingHooks& Hooks() {
  static SWordEditingHooks hooks;
  return hooks;
}

// A menu of fixed entries shown at the point: the chosen entry's text.
std::string TrackFixedMenu(CFpmMenu& menu, int x, int y) {
  // The entry is looked up in the menu by its command number; the tracker's own text counts just
  // when the menu has no such entry. An empty result means nothing was chosen.
  std::string text;
  int command = 0;
  if (ITriggerMenuTracker* tracker = Hooks().operatorTracker) {
    command = tracker->Track(menu, x, y, &text);
  } else {
    command = menu.Track(x, y, nullptr, true, false);
  }
  if (command == 0) return std::string();
  if (const FpmMenuItem* item = menu.FindItem(command, false)) return item->text;
  return text;
}

// Cuts the first and last character whatever they are: "abc" in quotes gives abc. A word shorter
// than two characters gives an empty text.
std::string WithoutEnds(const std::string& word) { return word.size() >= 2 ? word.substr(1, word.size() - 2) : ""; }

}  // namespace

void SetOperatorMenuTracker(ITriggerMenuTracker* tracker) { Hooks().operatorTracker = tracker; }
void SetWordArgumentMenus(TriggerArgumentMenus* menus) { Hooks().menus = menus; }
void SetWordEntityTypes(SEntityType* types, int count) {
  Hooks().types = types;
  Hooks().typeCount = count;
  // Null types leave the selector dialog with the types it has by itself.
  Hooks().typesGiven = types != nullptr;
}
void SetLanguageTextChooser(PFNCHOOSELANGUAGETEXT choose) { Hooks().chooseLanguageText = choose; }
void SetDataFileChooser(PFNCHOOSEDATAFILE choose) { Hooks().chooseDataFile = choose; }

// False without a chooser or a place for the result, which the caller treats like a cancelled
// choice.
bool ChooseDataFile(const std::string& current, std::string* chosen) {
  if (Hooks().chooseDataFile == nullptr || chosen == nullptr) return false;
  return Hooks().chooseDataFile(current, chosen);
}

int GetClickedWordKind() { return Hooks().clickedKind; }

// The arithmetic operators are offered whatever groups holds. Command numbers must differ across
// all three tables, because TrackFixedMenu finds the chosen text by its number.
std::string ShowOperatorMenu(int x, int y, int groups) {
  CFpmMenu menu;
  menu.Init(AfxGetInstanceHandle(), -1);
  struct SEntry {
    const char* text;
    int command;
  };
  static const SEntry kArithmetic[] = {{"+", 7}, {"-", 8}, {"*", 9}, {"/", 10}};
  static const SEntry kAssignment[] = {{"=", 11}, {"+=", 12}, {"-=", 13}, {"*=", 14}, {"/=", 15}};
  static const SEntry kComparison[] = {{">", 1}, {">=", 2}, {"==", 3}, {"!=", 4}, {"<=", 5}, {"<", 6}};
  for (const SEntry& entry : kArithmetic) menu.AddItem(0, entry.text, 0.0f, entry.command, -1);
  if ((groups & kOperatorAssignment) != 0) {
    menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1);
    for (const SEntry& entry : kAssignment) menu.AddItem(0, entry.text, 0.0f, entry.command, -1);
  }
  if ((groups & kOperatorComparison) != 0) {
    menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1);
    for (const SEntry& entry : kComparison) menu.AddItem(0, entry.text, 0.0f, entry.command, -1);
  }
  return TrackFixedMenu(menu, x, y);
}

std::string ShowGroupOperatorMenu(int x, int y) {
  CFpmMenu menu;
  menu.Init(AfxGetInstanceHandle(), -1);
  menu.AddItem(0, "AND", 0.0f, 1, -1);
  menu.AddItem(0, "OR", 0.0f, 2, -1);
  menu.AddItem(0, "NAND", 0.0f, 3, -1);
  menu.AddItem(0, "NOR", 0.0f, 4, -1);
  return TrackFixedMenu(menu, x, y);
}

// Returns at once with the word unchanged, while the editor stays open. The callers strip the
// quotes or braces first and say so in wrapping: 1 for quotes, 2 for braces, 0 for plain text. The
// word's right edge is passed with 20 added.
std::string StartTextEdit(CTriggerTreeCtrl* tree, HTREEITEM item, const std::string& word, const RECT& wordRect,
                          int wrapping) {
  TheTextEditDlg().Start(tree, item, word.c_str(), wordRect.left, wordRect.top, wordRect.right + 20, wrapping);
  return word;
}

std::string StartNumberEdit(CTriggerTreeCtrl* tree, HTREEITEM item, const std::string& word, POINT wordPosition,
                            bool wholeNumber) {
  CValueEditDlg& editor = TheValueEditDlg();
  // Set before Start, so that the editor opens already knowing whether it takes whole numbers.
  editor.m_Edit.m_bInteger = wholeNumber ? 1 : 0;
  editor.Start(tree, item, word.c_str(), wordPosition.x, wordPosition.y);
  return word;
}

// Returns the whole line after a choice, or as it stands when an inline editor was opened; an
// empty text means that nothing happened. A caller therefore cannot take a returned line as proof
// of a change.
std::string EditClickedWord(CTriggerTreeCtrl* tree, HTREEITEM item) {
  SWordEditingHooks& hooks = Hooks();
  // Reset before the early return, so that a click on no word does not leave the previous kind
  // behind.
  hooks.clickedKind = kWordNone;
  LineWordEditor& words = TheLineWordEditor();
  CColorLabel* hovered = words.GetHoveredWord();
  if (tree == nullptr || item == nullptr || hovered == nullptr) return std::string();
  CRect rect;
  if (hovered->GetSafeHwnd() != nullptr) hovered->GetWindowRect(&rect);
  const int kind = words.GetWordKind(words.GetHoveredIndex());
  const std::string word = words.GetWordText(words.GetHoveredIndex());
  hooks.clickedKind = kind;
  // A continuation piece is judged by the line's first piece; its own
  // text stays the one edited.
  HTREEITEM context = item;
  // Just the operator menu uses the context; the inline editors are still given the clicked piece
  // itself.
  if (tree->GetItemKind(item) == kTriggerItemContinuation && tree->GetParentItem(item) != nullptr)
    context = tree->GetParentItem(item);
  std::string chosen;
  bool changed = false;
  // An inline editor opened: the line stays as it is until it is
  // confirmed.
  bool started = false;
  switch (kind) {
    case kWordLiteral:
      XxxLog("STATICTYPE_TEXT pressed");
      break;
    case kWordText: {
      std::string inner = word;
      StripDoubleQuotes(inner);
      // A quote anywhere in the item's text counts, not just one around this word.
      const bool quoted = std::string(tree->GetItemText(item).GetString()).find('"') != std::string::npos;
      StartTextEdit(tree, item, inner, rect, quoted ? 1 : 0);
      started = true;
      break;
    }
    case kWordLanguageText:
      // The chooser gets the text without its quotes, and they are put back around its answer.
      if (hooks.chooseLanguageText != nullptr && hooks.chooseLanguageText(WithoutEnds(word), &chosen)) {
        chosen = "\"" + chosen + "\"";
        changed = true;
      }
      break;
    case kWordOperator: {
      int groups = 0;
      // The condition test comes first and wins when both would hold. Where neither does, no menu
      // opens and the word stays.
      if (IsUnderConditionLike(tree, context)) {
        groups = kOperatorComparison;
      } else if (IsAssignmentContext(tree, context)) {
        groups = kOperatorAssignment;
      }
      if (groups != 0) {
        chosen = ShowOperatorMenu(rect.left, rect.top, groups);
        changed = !chosen.empty();
      }
      break;
    }
    case kWordGroupOperator:
      chosen = ShowGroupOperatorMenu(rect.left, rect.top);
      changed = !chosen.empty();
      break;
    case kWordWholeNumber:
    case kWordNumber:
      StartNumberEdit(tree, item, word, POINT{rect.left, rect.top}, kind == kWordWholeNumber);
      started = true;
      break;
    case kWordUnitTypes:
      chosen = "<Unittypes>";
      changed = true;
      break;
    case kWordDataFileName:
      // An empty file name counts as no choice, so it cannot blank the word.
      changed = ChooseDataFile(word, &chosen) && !chosen.empty();
      break;
    case kWordColor:
      StartTextEdit(tree, item, word, rect, 0);
      started = true;
      break;
    case kWordVariableText: {
      std::string inner = word;
      StripBraces(inner);
      StartTextEdit(tree, item, inner, rect, 2);
      started = true;
      break;
    }
    case kWordFirstMenu: {
      CEntityTreeSelectorDlg selector(tree);
      if (hooks.typesGiven) selector.SetEntityTypes(hooks.types, hooks.typeCount);
      selector.SetCurrentValue(word.c_str());
      if (selector.Run(false, 0) == IDOK && !selector.GetResultText().empty()) {
        chosen = selector.GetResultText();
        changed = true;
      }
      break;
    }
    case kWordFirstMenu + 1:
      changed = RunSoundListDialog(tree->GetSafeHwnd(), word, &chosen) && !chosen.empty();
      break;
    default:
      // The two kinds before this range have their own cases, so the lowest menu number passed on
      // is 2: kind kWordFirstMenu + 2 opens menu 2.
      if (kind >= kWordFirstMenu + 2 && kind <= 998) {
        TriggerArgumentMenus* menus = hooks.menus;
        // Menus set through SetWordArgumentMenus take precedence over those of the trigger editor
        // data; with neither, the click does nothing.
        if (menus == nullptr && g_pTriggerEditorData != nullptr) menus = &g_pTriggerEditorData->GetArgumentMenus();
        if (menus != nullptr) {
          // Lives on the stack, so it is valid just during the ShowMenu call.
          CTriggerMenuTree menuTree(tree);
          chosen = menus->ShowMenu(kind - kWordFirstMenu, rect.left, rect.top, &menuTree);
          changed = !chosen.empty();
        }
      }
      break;
  }
  if (!changed && !started) return std::string();
  // Must come before GetLineText, so that the line read next contains the chosen word.
  if (changed) words.SetHoveredWordText(chosen);
  const std::string line = words.GetLineText();
  CTriggerTreeOwner* owner = tree->GetOwner();
  if (owner != nullptr && owner->scenarioText != nullptr) owner->scenarioText->SetBlock(line.c_str());
  return line;
}
