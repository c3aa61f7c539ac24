// What the player sees while the program starts: the splash window (a
// borderless window with the splash picture, centred on the primary
// display, shown before the graphics device exists) and the title
// sequence once the GUI runs: the health advice for simplified Chinese,
// the publisher's logo, the maker's logo movie, the intro and the legal
// screen.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CGuiObject;

// The splash picture: 460 x 336, "Splash.bmp" beside the program.
inline constexpr int kSplashWidth = 460;
inline constexpr int kSplashHeight = 336;
inline constexpr char kSplashFileName[] = "Splash.bmp";

// Where the splash window goes on a screen of that size.
struct SSplashPlace {
  int x = 0;
  int y = 0;
};
SSplashPlace SplashPlacement(int screenWidth, int screenHeight);

// Start-up step: loads the picture from the folder (the program's own
// when null) and shows it; on the recording backend (no display) nothing
// is shown and that counts as success. A picture or window that cannot be
// had ends the program through ShutdownApp with stage 10 and the last
// system error (folded into 0x8007xxxx).
void ShowSplashScreen(const char* folder = nullptr);
// Whether the splash window is up.
bool IsSplashScreenShown();
// The window of the splash (an SDL window), null when none.
void* GetSplashWindow();

// The title sequence's screens, as the front end shows them; the tests
// record them.
class ITitleScreenCalls {
 public:
  virtual ~ITitleScreenCalls() = default;
  virtual void ShowPictureScreen(const char* picture, int milliseconds, int last) = 0;
  virtual void ShowXmlScreen(const char* layout, int milliseconds, int last, void (*fill)(CGuiObject*)) = 0;
  virtual void ShowScreenMovie(const char* movie, int minimumMs, bool filmGrain, bool logo) = 0;
  virtual void BuildMenus() = 0;
};
ITitleScreenCalls& TitleScreenProgramCalls();

// The layout of the legal screen for a language code ("en-US", ...).
const char* LegalScreenLayout(const char* languageCode);
// The legal screen's texts for the language (1033: English).
void FillLegalTextsFor(CGuiObject* screen, LANGID language);
// The fill callback: the texts for the current language.
void FillLegalTexts(CGuiObject* screen);

// The steps of the sequence.
void ShowHealthAdviceScreen(ITitleScreenCalls& calls);
void ShowPublisherLogoScreen(ITitleScreenCalls& calls);
void PlayIntroMovie(ITitleScreenCalls& calls, bool firstRun);
void ShowLegalScreen(ITitleScreenCalls& calls, const char* languageCode, LANGID language);
// The whole sequence: the language's code and id, whether this is the
// user's first run, and whether a network game was asked for ("host" or
// "join", which skip the intro).
void RunTitleSequence(ITitleScreenCalls& calls, const char* languageCode, LANGID language, bool firstRun,
                      bool networkStart);
