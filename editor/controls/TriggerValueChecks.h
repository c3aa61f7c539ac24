// What a confirmed text value of a trigger line goes through before it is
// taken: a trigger name, a quest or objective identifier or a variable's
// display text must not clash with one already in use, and a taken new
// name follows into every line that refers to the old one.
#pragma once

#include "editor/controls/TriggerTree.h"

inline constexpr int kTriggerGroupTreeCount = 6;
inline constexpr char kTextValueQuestPlaceholder[] = "ID: \"text\"";
inline constexpr char kTextValueNoDisplayText[] = "{variabletext}";

// The trigger editor dialog's group trees that a renamed variable's
// display text reaches (null entries are skipped; null trees: none).
void SetTriggerGroupTrees(CTreeCtrlEx* const* trees, int count);
// The text editor's checker and renamer hooks set to the checks and
// renames of CTextEditDlg (the text editor's opening line is the one a
// rejected edit goes back to).
void InstallTextValueChecks();
