// The interface's fonts by language and its display mode from
// ui_Resolution: both run at start-up and again after the main menu asks
// for another display mode.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr char UI_FONTS_ENGLISH[] = "Gui\\Fonts_Unicode_Eng.xml";
inline constexpr char UI_FONTS_CHINESE[] = "Gui\\Fonts_0404.xml";
inline constexpr char UI_FONTS_CENTRAL_EUROPE[] = "Gui\\Fonts_Unicode_HPC.xml";
inline constexpr char UI_FONTS_WESTERN_EUROPE[] = "Gui\\Fonts_Unicode_Eur.xml";
inline constexpr char UI_FONTS_SPECIAL_CHARS[] = "Gui\\SpecialChars.xml";

namespace ui {

// The first font-definition file of a language (English for a language
// without a file of its own).
const char* FontFileForLanguage(LANGID langId);
// Loads the language's file, the English file when that one fails, then
// the special characters (each failure logged).
void LoadFontsForLanguage(LANGID langId);
// The same for the game data's language.
void LoadFonts();

// Width 0 is ui_Resolution's value; the height belongs to the width (800
// 600, 1024 768, 1280 1024, else 0); full screen follows ui_FullScreen
// (windowed while it is not registered), except that a window whose frame
// would not fit the screen is full screen (a mode the screen does not have
// then fails, and the start steps down); gfx_Multisample, gfx_Depth,
// gfx_UseVSync and gfx_AllowCapture as read (their defaults while not
// registered). True when the GUI accepted the mode.
bool ApplyDisplayMode(int width);

// The GUI operations behind the two (tests record them; null restores the
// GUI's own).
using PFNUILOADFONTFILE = bool (*)(const char* path);
using PFNUISETDISPLAYMODE = DWORD (*)(INT width, INT height, bool fullScreen, INT depthBits, INT multiSample,
                                      bool vSync, bool allowCapture);
// Whether a framed window of a client size fits the screen.
using PFNUIWINDOWFITS = bool (*)(int width, int height);
void SetFontFileLoader(PFNUILOADFONTFILE load);
void SetDisplayModeSetter(PFNUISETDISPLAYMODE set, PFNUIWINDOWFITS fits = nullptr);

}  // namespace ui
