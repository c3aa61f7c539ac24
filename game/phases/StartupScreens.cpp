/*
 * Shows a splash picture while the program starts, and later the title screens. ShowSplashScreen
 * checks and loads the picture, then opens a centred SDL window; the window, the bitmap and a mark
 * for the video subsystem stay in globals until CloseSplashScreen gives them back.
 * RunTitleSequence shows its screens in a fixed order through ITitleScreenCalls, with the language
 * code, the first run and a network start deciding the variations. The legal screen takes its
 * layout from the language code, but its texts from the language held in the start-up state.
 */
#include "game/phases/StartupScreens.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/startup/AppPaths.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"
#include "gui/Gui.h"
#include "gui/GuiObject.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Files.h"

namespace {

constexpr LANGID kEnglish = 1033;
constexpr DWORD kErrorInvalidData = 13;
constexpr char kHealthAdvice[] = "Gui\\Frame\\ChinaHealthAdvices8.gtex";
constexpr char kPublisherLogo[] = "Gui\\Logos\\TessalyScreen.gtex";

// These three are filled one after another, each only once its own resource was obtained, so
// CloseSplashScreen can also undo a start that stopped halfway.
SDL_Window* g_pSplashWindow = nullptr;
SDL_Surface* g_pSplashBitmap = nullptr;
bool g_bSplashVideo = false;

// Ends the program as a splash that cannot be had does.
[[noreturn]] void SplashFailed(DWORD error) {
  // Logged before the shutdown begins, since SDL keeps only a last error text and later SDL calls
  // may replace it.
  StartupLog("MAIN: (ERROR) splash screen: %s", SDL_GetError());
  ShutdownApp(kStageEnd, GuiFoldWin32Error(error), false);
}

bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix) {
    // A text shorter than the prefix does not match: "en" fails against "en-". The casts keep
    // characters above 127 from reaching tolower as negative values, which is undefined.
    if (*text == 0 || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

void SetLabel(CGuiObject* screen, const char* name, const char* text) {
  // The cast gives null both for a missing child and for one that is not a label, so a layout
  // without this label is simply left alone.
  auto* label = dynamic_cast<CGuiLabel*>(screen->FindChild(name, true));
  if (label == nullptr) return;
  label->SetPropertyByName("Text", text);
}

std::string Translated(const char* key) {
  CXxxString out;
  GuiTranslateText(out, key, "");
  // Returned as a string of its own, because the text inside out goes away with this function.
  return out.GetText() != nullptr ? out.GetText() : "";
}

class CTitleCalls : public ITitleScreenCalls {
 public:
  void ShowPictureScreen(const char* picture, int milliseconds, int last) override {
    ui::ShowPictureScreen(picture, milliseconds, last);
  }
  void ShowXmlScreen(const char* layout, int milliseconds, int last, void (*fill)(CGuiObject*)) override {
    ui::ShowXmlScreen(layout, milliseconds, last, fill);
  }
  void ShowScreenMovie(const char* movie, int minimumMs, bool filmGrain, bool logo) override {
    ui::ShowScreenMovie(movie, minimumMs, filmGrain, logo);
  }
  // The :: picks the global function; without it this method would call itself.
  void BuildMenus() override { ::BuildMenus(); }
};

}  // namespace

SSplashPlace SplashPlacement(int screenWidth, int screenHeight) {
  // On a 1920 x 1080 display this gives (1920 - 460) / 2 = 730 and (1080 - 336) / 2 = 372. A
  // display smaller than the picture gives negative values, so the picture overhangs on both
  // sides.
  return SSplashPlace{(screenWidth - kSplashWidth) / 2, (screenHeight - kSplashHeight) / 2};
}

void ShowSplashScreen(const char* folder) {
  std::string path;
  if (folder != nullptr) {
    path = folder;
  } else {
    char own[kAppPathSize];
    GetProgramFolder(own, sizeof(own));
    path = own;
  }
  // Either kind of slash counts as an ending. An empty path gets none, so the picture is then
  // looked for in the working directory and not in the root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += kSplashFileName;
  // Opened only to find out whether the system can, and with what error number if not; SDL reads
  // the picture itself below.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A failure names the picture and the program's folder it was looked for
  // in.
  SetStartupFailureSubject(kSplashFileName, path.substr(0, path.size() - std::strlen(kSplashFileName)).c_str());
  if (file == nullptr) {
    const DWORD error = XxxWin32ErrorFromErrno(errno);
    SetLastError(error);
    StartupLog("MAIN: (ERROR) splash picture %s: %s", path.c_str(), std::strerror(errno));
    ShutdownApp(kStageEnd, GuiFoldWin32Error(error), false);
  }
  std::fclose(file);
  g_pSplashBitmap = SDL_LoadBMP(path.c_str());
  // The file could be opened, so a failure here is put down to its contents.
  if (g_pSplashBitmap == nullptr) SplashFailed(kErrorInvalidData);
  // Cleared once the picture is loaded, so that a later failure of the display or window does not
  // name the file.
  SetStartupFailureSubject(nullptr, nullptr);
  // Without a display there is no window to show it in.
  if (XxxGetD3DBackend() == EXxxD3DBackend::Null) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SplashFailed(ERROR_INVALID_HANDLE);
  // Set only after the subsystem has started, so that closing balances exactly this one start.
  g_bSplashVideo = true;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) SplashFailed(ERROR_INVALID_HANDLE);
  const SSplashPlace place = SplashPlacement(mode.w, mode.h);
  const char* title = g_Startup.appInfo.name.GetText();
  g_pSplashWindow = SDL_CreateWindow(title != nullptr ? title : "", place.x, place.y, kSplashWidth, kSplashHeight,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
  if (g_pSplashWindow == nullptr) SplashFailed(ERROR_INVALID_HANDLE);
  // The picture is copied once; the window is not painted again.
  SDL_Surface* surface = SDL_GetWindowSurface(g_pSplashWindow);
  // A window without a surface is not treated as a failure: it stays up without the picture.
  if (surface != nullptr) {
    SDL_BlitSurface(g_pSplashBitmap, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(g_pSplashWindow);
  }
  // No event loop runs here, so the window system's events are handled once by hand.
  SDL_PumpEvents();
}

bool IsSplashScreenShown() { return g_pSplashWindow != nullptr; }
void* GetSplashWindow() { return g_pSplashWindow; }

// The one that Shutdown.h declares: safe at any time, also twice.
void CloseSplashScreen() {
  // The window goes before the video subsystem it belongs to. Its surface is SDL's and is not
  // freed here. Clearing each global is what makes a second call do nothing.
  if (g_pSplashWindow != nullptr) SDL_DestroyWindow(g_pSplashWindow);
  g_pSplashWindow = nullptr;
  if (g_pSplashBitmap != nullptr) SDL_FreeSurface(g_pSplashBitmap);
  g_pSplashBitmap = nullptr;
  if (g_bSplashVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_bSplashVideo = false;
}

ITitleScreenCalls& TitleScreenProgramCalls() {
  static CTitleCalls calls;
  return calls;
}

// The hyphen is part of the match and case is not: "EN-gb" gets the eng layout, "zh-CN" and
// "zh-TW" both get cht, and "fr-FR", a bare "en" or null get eur.
const char* LegalScreenLayout(const char* code) {
  if (code == nullptr) code = "";
  if (StartsWith(code, "en-")) return "Gui\\Legal\\LegalScreen_eng.xml";
  if (StartsWith(code, "zh-")) return "Gui\\Legal\\LegalScreen_cht.xml";
  if (StartsWith(code, "de-")) return "Gui\\Legal\\LegalScreen_ger.xml";
  return "Gui\\Legal\\LegalScreen_eur.xml";
}

void FillLegalTextsFor(CGuiObject* screen, LANGID language) {
  if (screen == nullptr) return;
  SetLabel(screen, "LegalText1_Lbl", Translated("TitleScreen.DevelopedByDuskmere").c_str());
  SetLabel(screen, "LegalText2_Lbl", Translated("TitleScreen.CopyrightByPellacor").c_str());
  // For English the third label is set to a single space and the rating logo is hidden below; for
  // other languages the logo is left as the layout has it.
  SetLabel(screen, "LegalText3_Lbl", language == kEnglish ? " " : Translated("TitleScreen.AllTrademarks").c_str());
  if (language == kEnglish) {
    if (CGuiObject* logo = screen->FindChild("RatingLogo", true)) logo->SetVisible(false);
  }
}

void FillLegalTexts(CGuiObject* screen) {
  // The callback receives only the screen, so the language is read from the start-up state when
  // the screen is filled; English stands in when none is set.
  FillLegalTextsFor(screen, g_Startup.pLanguage != nullptr ? g_Startup.pLanguage->langId : kEnglish);
}

void ShowHealthAdviceScreen(ITitleScreenCalls& calls) { calls.ShowPictureScreen(kHealthAdvice, 9000, -1); }

void ShowPublisherLogoScreen(ITitleScreenCalls& calls) { calls.ShowPictureScreen(kPublisherLogo, 3000, -1); }

void PlayIntroMovie(ITitleScreenCalls& calls, bool firstRun) {
  // Only the first run asks for a minimum time, 4000 against 0.
  calls.ShowScreenMovie("Intro", firstRun ? 4000 : 0, true, false);
}

// The language id is accepted but not used: FillLegalTexts finds the language by itself.
void ShowLegalScreen(ITitleScreenCalls& calls, const char* languageCode, LANGID) {
  calls.BuildMenus();
  calls.ShowXmlScreen(LegalScreenLayout(languageCode), 5000, -1, &FillLegalTexts);
}

void RunTitleSequence(ITitleScreenCalls& calls, const char* languageCode, LANGID language, bool firstRun,
                      bool networkStart) {
  // An exact match with case, unlike the choice of the legal layout: "zh-TW" does not bring up
  // this screen.
  if (languageCode != nullptr && std::strcmp(languageCode, "zh-CN") == 0) ShowHealthAdviceScreen(calls);
  ShowPublisherLogoScreen(calls);
  calls.ShowScreenMovie("DMLogo", 0, false, true);
  // A network start drops only the intro; the logos and the legal screen are still shown.
  if (!networkStart) PlayIntroMovie(calls, firstRun);
  ShowLegalScreen(calls, languageCode, language);
}
