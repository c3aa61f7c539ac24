// What the main menu asks of the game's files: whether anything can be
// loaded, and the load dialog over the menu, whose choice is created as
// the next game (the menu then ends with its start phase) or refused with
// the load's message box over the menu.
#pragma once

#include <functional>

#include "platform/win32/Win32Types.h"

// True when the profile's single-player saved games or the save folder's
// replays hold a file the dialog lists.
bool HasMainMenuGameFiles();

// Creates the chosen file's game: its result code.
using MainMenuCreateGame = std::function<DWORD(const char* path)>;
// Opens the dialog on the active desktop (once: a second call while it is
// open does nothing).
void OpenMainMenuLoadDialog(MainMenuCreateGame create);
// True while the dialog is open.
bool IsMainMenuLoadDialogOpen();
// Closes the dialog without a choice (the menus are released).
void CloseMainMenuLoadDialog();
