/*
 * Answers the phase loop with code 4, back to the main menu.
 */
#include "game/phases/GameUiEntry.h"

namespace ui::globals {

int EnterGameUi() { return 4; }
void DeleteGameUi() {}
void GetOptionsDialog() {}
void DeleteOptionsDialog() {}

}  // namespace ui::globals
