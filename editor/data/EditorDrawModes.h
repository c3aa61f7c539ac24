// How each category of entities is drawn in the editor's view, and the
// filter with which the tools leave undrawn entities out of their picks.
#pragma once

#include "platform/win32/Win32Types.h"

struct SEntity;

enum EntityDrawMode : BYTE { kDrawNormal = 0, kDrawSquare = 1, kDrawNone = 2 };

extern EntityDrawMode g_DrawModeGroundUnits;
extern EntityDrawMode g_DrawModeAirUnits;
extern EntityDrawMode g_DrawModeBuildings;
extern EntityDrawMode g_DrawModeObjects;

// Types with any of these flag bits are always drawn normally.
inline constexpr DWORD kAlwaysDrawnTypeFlags = 0x00844000u;

// Whether the entity's category is drawn in the mode: always-drawn types
// only in the normal mode; units by the air or ground setting (flying types
// have terrain index 1), buildings and objects by theirs; any other kind,
// or an entity without a type, in every mode.
bool IsEntityInDrawMode(const SEntity* entity, EntityDrawMode mode);
