// The interface's console variables and commands: ui::InitConsoleVariables
// registers them (a start-up step), and their handlers and change
// callbacks act on the in-game interface when one exists.
#pragma once

#include "platform/win32/Win32Types.h"

namespace ui {

// Registers the variables and commands (a name already registered keeps
// its first registration), then switches the bind groups "Pause" and
// "IngameMovie" off.
void InitConsoleVariables();
// Forgets the registrations (the console they were made in is gone).
void ReleaseConsoleVariables();

// The chat recipient the chat input was last opened for (-1 none).
int GetChatRecipient();
void ResetChatRecipient();

}  // namespace ui
