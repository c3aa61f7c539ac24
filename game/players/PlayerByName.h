// The look-up of players by the names their peers use in a network game.
#pragma once

#include "platform/win32/Win32Types.h"

class CPlayer;

// The player record 0-26 whose name is exactly that text; none for an
// empty or missing name or no match.
CPlayer* FindPlayerByName(const char* name);
// The player record 0-26 that holds that net id; none for 0 or no match.
CPlayer* FindPlayerByNetId(QWORD netId);
