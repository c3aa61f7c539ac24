// The network side as the program's start and end see it. No network game
// exists yet: the console variables are registered, and leaving and
// releasing have nothing to do.
#pragma once

#include "platform/win32/Win32Types.h"

// Registers net_GamePort ("8871") and net_ForceConnectAddress ("") with
// the console. 0, or the console's failure code (0x8004800C without a
// console).
DWORD NetRegisterConsoleVariables();
// Makes every network object leave its session, then releases the lobby.
void NetLeaveAll();
// Releases the network manager's objects.
void NetRelease();
// Whether a network session is active (none can be yet).
bool NetIsSessionActive();
