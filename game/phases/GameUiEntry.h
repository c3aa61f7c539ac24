// The in-game interface's entry points as the phase loop calls them.
#pragma once

#include "game/interface/UiGlobals.h"
