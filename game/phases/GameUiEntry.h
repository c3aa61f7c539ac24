// The in-game interface's entry points as the phase loop calls them. Until
// the interface is built, entering it answers "return to the main menu"
// (4) at once and the rest does nothing.
#pragma once

namespace ui::globals {

// Runs the in-game interface until the game ends; the next main phase.
int EnterGameUi();
void DeleteGameUi();
// The options dialog object (made before the first main menu).
void GetOptionsDialog();
void DeleteOptionsDialog();

}  // namespace ui::globals
