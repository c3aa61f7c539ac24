// What the screens show over and between themselves: the shared shade over
// the active desktop (under the front end's message boxes) and the fade
// between two screens.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr char MENU_SHADE_NAME[] = "MenuShade";
inline constexpr BYTE MENU_SHADE_TRANSPARENCY = 170;
// Black as a tint: no alpha, so that the transparency gives it, and not 0,
// which the background drawing takes for "untinted".
inline constexpr DWORD MENU_SHADE_COLOUR = 0x00010101u;

namespace ui {

// The shade window "MenuShade" over the whole active desktop, black at
// transparency 170, in front of the desktop's other windows (made on the
// desktop when it has none). Nothing without a GUI.
void ShowMenuShade();
// Takes the shade off every desktop.
void HideMenuShade();
// The fade of a change of screens: as ui::FadeScreen, (fade out, fade in,
// milliseconds; -1 gives 350).
void FadeBetweenScreens(bool fadeOut, bool fadeIn, int milliseconds);

}  // namespace ui
