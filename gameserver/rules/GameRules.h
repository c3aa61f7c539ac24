// The game-mode rules that the server steps every frame: the super weapons
// and the capture-the-flag rule.
#pragma once

#include "gameserver/rules/CaptureTheFlag.h"
#include "gameserver/rules/SuperWeapons.h"
