// A click on a word of a trigger line: the word's kind decides how its new
// value is chosen (an operator or argument menu, a selector dialog, an
// inline editor over the word), and the line comes back changed.
#pragma once

#include <string>

#include "editor/controls/TriggerTreeCtrl.h"
#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "platform/mfc/MfcGdi.h"

struct SEntityType;

// The operator menu's groups.
inline constexpr int kOperatorComparison = 1;
inline constexpr int kOperatorAssignment = 2;

// The new line (the word under the mouse replaced), or empty when nothing
// changed.
std::string EditClickedWord(CTriggerTreeCtrl* tree, HTREEITEM item);
// The kind of the word the last EditClickedWord clicked (0: none).
int GetClickedWordKind();

std::string ShowOperatorMenu(int x, int y, int groups);
std::string ShowGroupOperatorMenu(int x, int y);
// Both open their inline editor over the word and return the word.
std::string StartTextEdit(CTriggerTreeCtrl* tree, HTREEITEM item, const std::string& word, const RECT& wordRect,
                          int wrapping);
std::string StartNumberEdit(CTriggerTreeCtrl* tree, HTREEITEM item, const std::string& word, POINT wordPosition,
                            bool wholeNumber);

// What the word editing reaches for; null restores the default.
// The tracker of the operator and group menus (default: the menu's own
// modal tracking); the argument menus keep theirs.
void SetOperatorMenuTracker(ITriggerMenuTracker* tracker);
// The argument menus (default: the trigger editor data's).
void SetWordArgumentMenus(TriggerArgumentMenus* menus);
// The entity types the entity selector lists (default: the game data's).
void SetWordEntityTypes(SEntityType* types, int count);

// Until the text editor and the data-file dialog come: the choosers of a
// language text identifier (current without its quotes) and of a data
// file. true with the choice; without a chooser nothing is chosen.
using PFNCHOOSELANGUAGETEXT = bool (*)(const std::string& current, std::string* chosen);
using PFNCHOOSEDATAFILE = bool (*)(const std::string& current, std::string* chosen);
void SetLanguageTextChooser(PFNCHOOSELANGUAGETEXT choose);
void SetDataFileChooser(PFNCHOOSEDATAFILE choose);
bool ChooseDataFile(const std::string& current, std::string* chosen);
