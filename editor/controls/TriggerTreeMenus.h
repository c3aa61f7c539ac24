// The context menus of the trigger trees, by the kind of the clicked item,
// with their edit commands (new items, switching triggers and blocks off
// and on, expand, collapse, cut, copy, paste, delete), and the menu of a
// trigger group's tab (rename, switch off and on).
#pragma once

#include <string>

#include "editor/controls/TriggerTreeCtrl.h"

class CFpmMenu;

// Commands.
inline constexpr int kTreeMenuAdd1 = 1;
inline constexpr int kTreeMenuAdd2 = 2;
inline constexpr int kTreeMenuAdd3 = 3;
inline constexpr int kTreeMenuDisable = 5;
inline constexpr int kTreeMenuEnable = 6;
inline constexpr int kTreeMenuCut = 10;
inline constexpr int kTreeMenuCopy = 11;
inline constexpr int kTreeMenuPaste = 12;
inline constexpr int kTreeMenuDelete = 13;
inline constexpr int kTreeMenuExpand = 18;
inline constexpr int kTreeMenuCollapse = 19;
inline constexpr int kGroupMenuRename = 1;
inline constexpr int kGroupMenuEnable = 2;
inline constexpr int kGroupMenuDisable = 3;

// Images of switched-on and switched-off items.
inline constexpr int kTriggerImageOn = 15;
inline constexpr int kTriggerImageOff = 21;
inline constexpr int kConditionImageOn = 9;
inline constexpr int kConditionImageOff = 24;
inline constexpr int kActionImageOn = 12;
inline constexpr int kActionImageOff = 27;

// The command chosen in a filled menu opened at the screen point (0:
// none). Null restores the menu's own modal tracking.
using PFNTRACKTREEMENU = int (*)(CFpmMenu& menu, int x, int y);
void SetTriggerTreeMenuTracker(PFNTRACKTREEMENU track);
// The "Rename" dialog of trigger groups: shown with the group's name, true
// on OK with the name to store (its star rules applied). Without one the
// rename does nothing.
using PFNRENAMETRIGGERGROUP = bool (*)(const std::string& name, std::string* newName);
void SetTriggerGroupRenamer(PFNRENAMETRIGGERGROUP rename);

// The menu of item (none: the empty area, acting on the root) at the
// screen point, and its command carried out; the chosen command (0: none
// or no menu).
int ShowItemMenu(int x, int y, CTriggerTreeCtrl& tree, HTREEITEM item);
// The menu of the group tab named name: the chosen command; the group's
// new name is left in the trigger editor data's current group name (and
// in newName when given).
int ShowTriggerGroupMenu(int x, int y, const char* name, std::string* newName = nullptr);
