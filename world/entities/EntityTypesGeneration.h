// The count of publications of the global entity-type table: a figure
// computed from the table keeps the count it was computed at and is
// computed again once the count moved (the game data was loaded again).
#pragma once

#include "platform/win32/Win32Types.h"

// Raised by every SetGlobalEntityTypes.
DWORD GetEntityTypesGeneration();
