#include "ui/UiDisplay.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"

namespace {

ui::PFNUILOADFONTFILE g_pfnLoadFontFile = nullptr;
ui::PFNUISETDISPLAYMODE g_pfnSetDisplayMode = nullptr;
ui::PFNUIWINDOWFITS g_pfnWindowFits = nullptr;

bool LoadFontFile(const char* path) {
  const bool loaded = g_pfnLoadFontFile != nullptr ? g_pfnLoadFontFile(path) : GuiLoadFontResources(path);
  if (!loaded) XxxLog("UI: (WARNING) font definitions %s could not be loaded", path);
  return loaded;
}

// A console variable's value as an integer; the fallback while it is not
// registered.
int IntVariable(const char* name, int fallback) {
  if (g_pConsole == nullptr) return fallback;
  const int index = g_pConsole->FindVariable(name);
  if (index <= 0) return fallback;
  return static_cast<int>(std::lround(g_pConsole->GetVariableFloat(index)));
}

int HeightForWidth(int width) {
  switch (width) {
    case 800: return 600;
    case 1024: return 768;
    case 1280: return 1024;
    default: return 0;
  }
}

bool WindowFits(int width, int height) {
  return g_pfnWindowFits != nullptr ? g_pfnWindowFits(width, height) : GuiWindowFitsScreen(width, height);
}

}  // namespace

namespace ui {

const char* FontFileForLanguage(LANGID langId) {
  switch (langId) {
    case 1028:
    case 2052: return UI_FONTS_CHINESE;
    case 1029:
    case 1038:
    case 1045: return UI_FONTS_CENTRAL_EUROPE;
    case 1031:
    case 1036:
    case 1040:
    case 3082: return UI_FONTS_WESTERN_EUROPE;
    default: return UI_FONTS_ENGLISH;
  }
}

void LoadFontsForLanguage(LANGID langId) {
  const char* first = FontFileForLanguage(langId);
  if (!LoadFontFile(first) && std::strcmp(first, UI_FONTS_ENGLISH) != 0) LoadFontFile(UI_FONTS_ENGLISH);
  LoadFontFile(UI_FONTS_SPECIAL_CHARS);
}

void LoadFonts() { LoadFontsForLanguage(g_GameData.m_LanguageSource.GetLangId()); }

bool ApplyDisplayMode(int width) {
  if (width == 0) width = IntVariable("ui_Resolution", 0);
  const int height = HeightForWidth(width);
  const int multiSample = IntVariable("gfx_Multisample", 0);
  const int depth = IntVariable("gfx_Depth", 16);
  const bool vSync = IntVariable("gfx_UseVSync", 1) != 0;
  const bool capture = IntVariable("gfx_AllowCapture", 0) != 0;
  // A framed window that would not fit the screen it opens on (a screen
  // of the mode's own size) is shown full screen instead, so that no row
  // of the interface lies off the screen; when the screen has no such mode
  // the mode cannot be set, and the caller steps down to a smaller one.
  const bool fullScreen = IntVariable("ui_FullScreen", 0) != 0 || !WindowFits(width, height);
  const DWORD result =
      g_pfnSetDisplayMode != nullptr
          ? g_pfnSetDisplayMode(width, height, fullScreen, depth, multiSample, vSync, capture)
          : GuiSetDisplayMode(width, height, fullScreen, depth, multiSample, vSync, capture);
  return !XxxFailed(result);
}

void SetFontFileLoader(PFNUILOADFONTFILE load) { g_pfnLoadFontFile = load; }

void SetDisplayModeSetter(PFNUISETDISPLAYMODE set, PFNUIWINDOWFITS fits) {
  g_pfnSetDisplayMode = set;
  g_pfnWindowFits = fits;
}

}  // namespace ui
