// The front end: the main menu and the screens around it (credits and
// campaign screens, the load screen, the please-wait screen, picture and
// layout screens, movies), as the start-up and the main phases use them.
//
// The main menu is a desktop "MainMenu" with six buttons: "SinglePlayer"
// (the single-player menu), "Multiplayer" (the multiplayer menu), "Skirmish" (the
// default: Enter presses it), "Load" (enabled once saved games or replays
// exist), "Options" and "Quit". Its layout file "Gui\Menus\MainMenu.xml" places and dresses
// them; without it they keep the places made here.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"

class CGuiDesktop;
class CGuiObject;

// The screens the main menu can open on.
enum EFrontEndScreen : int {
  kFrontEndMainMenu = 0,
  kFrontEndCredits = 1,
  kFrontEndCampaign = 2,
};

// What the menus ask of the game: start the skirmish (the session's start
// code), whether saved games exist, open the load dialog and the options
// over the menu, and the game's own work once a menu frame (retired
// dialogs deleted). Unset members refuse and answer false; without
// openLoad, "Load" ends the menu with the load phase.
struct SFrontEndActions {
  std::function<DWORD()> startSkirmish;
  std::function<bool()> hasSavedGames;
  std::function<void()> openLoad;
  std::function<void()> openOptions;
  std::function<void()> eachFrame;
  // The program's full name from its application record: the main menu's
  // title (empty without it).
  std::string title;
};

inline constexpr char FRONTEND_MAIN_MENU_LAYOUT[] = "Gui\\Menus\\MainMenu.xml";
// The phase code of the menu's buttons.
inline constexpr int FRONTEND_PHASE_QUIT = 1;
inline constexpr int FRONTEND_PHASE_START = 2;
inline constexpr int FRONTEND_PHASE_LOAD = 7;

// Builds the menus' desktops (once; again after ReleaseFrontEnd), makes the
// registered screens that are missing (menus/MenuScreen.h) on the main
// menu's desktop, and makes the main menu the active one. Nothing without a
// GUI.
void BuildMenus();
// Shows the pending message box first (and clears it), starts the menu
// music, then runs front-end frames (RunMenuFrame, menus/MenuFrame.h) on
// the chosen screen until a button or a screen's phase request ends the
// menu; the screen that asked for the last phase is shown again on the main
// menu. Every button click plays the menu click. Its phase
// code; 1 when the GUI quits or there is none. displayModeChanged is set
// when the menu asks for the display mode to be applied (never yet).
int RunMainMenuLoop(bool& displayModeChanged);

namespace ui {

void SetFrontEndActions(const SFrontEndActions& actions);
// Ends the running main menu with the phase code (a dialog over the menu
// started a game: FRONTEND_PHASE_START).
void EndMainMenu(int phase);
// The box "MessageBox" the next main menu shows first (or the running
// menu at its next frame).
void SetPendingMessageBox(const char* text, const char* caption);
bool HasPendingMessageBox();
std::string GetPendingMessageText();
void SetNextMenuScreen(int screen);
int GetNextMenuScreen();
// The menus' looping music: started at the position in ms (-1: from its
// start, and nothing when it plays already); stopped with its fade when a
// game starts.
void PlayMenuMusic(int position);
void StopMenuMusic();
// (1, 0) fades the screen down, (1, 1) up, over the time (-1: 350 ms);
// nothing when both flags are 0.
void FadeScreen(bool fade, bool up, int milliseconds);
void InitUi();
// Forgets the menus' desktops, the pending box and the screen to return to
// (the GUI deletes the desktops and the screens on them).
void ReleaseFrontEnd();
// The main menu's own title and buttons shown or hidden: a screen shown on
// the main menu's desktop covers them (the single-player menu and what it
// leads to) until the player comes back to the main menu.
void ShowMainMenuButtons(bool shown);
// The main menu's desktop, on which the screens stand (null before
// BuildMenus).
CGuiDesktop* GetMainMenuDesktop();
// The load screen of this start (menus/LoadScreen.h) on the load desktop
// "LoadGame", with its progress bar "LoadProgress"; the load's tracker is
// made afresh (a screen and tracker of an earlier start go first).
void InitLoadGameMenu();
// Shows the load desktop with the load screen InitLoadGameMenu made for
// this start (none: nothing is shown); makes the tracker when none is open.
void ShowLoadGameMenu();
// Waits on the shown load screen in a network game, or when
// ui_DontWaitKeypressAfterLoad is 0 (a missing variable waits for nobody),
// then hides and deletes it and goes back to the main menu; the tracker is
// closed.
void HideLoadGameMenu();
// What the load screen calls to open the load's progress tracker (when none
// is open) and to close it; installed by the interface, unset does
// nothing.
using PFNLOADSCREENHOOK = void (*)();
void SetLoadScreenHooks(PFNLOADSCREENHOOK open, PFNLOADSCREENHOOK close);
// The end-game statistics: the window the installed maker makes and fills
// runs on a screen of its own until it disables itself. False without a
// maker or when it makes none (nobody to show); true when the program was
// asked to quit meanwhile.
bool ShowEndGameMenu();
// What makes and fills the end-game statistics window (null: none to show).
// The front end deletes the window.
using PFNMAKEENDGAMEMENU = CGuiObject* (*)();
void SetEndGameMenuMaker(PFNMAKEENDGAMEMENU maker);
// A picture over the whole screen for the time (a key or a click ends it
// early when skippable); false, logged, when the picture cannot be loaded.
bool ShowPictureScreen(const char* picture, int milliseconds, int last);
// A layout on a desktop of its own for the time, dressed by the fill
// callback first; false, logged, when the layout does not load.
using PFNFILLSCREEN = void (*)(CGuiObject* screen);
bool ShowXmlScreen(const char* layout, int milliseconds, int last, PFNFILLSCREEN fill);
// Without video every movie is skipped at once (logged).
void ShowScreenMovie(const char* movie, int minimumMs, bool filmGrain, bool logo);
void ShowPleaseWait();
void HidePleaseWait();
using PFNPLEASEWAITPROGRESS = void (*)(void* context, float progress);
PFNPLEASEWAITPROGRESS GetPleaseWaitProgress();
// One frame of the front end: GUI paint and present, messages pumped.
void UpdateScreenFrame();

}  // namespace ui
