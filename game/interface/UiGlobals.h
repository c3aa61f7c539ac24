// The in-game interface's entry points: the game start creates it, the
// main phase loop runs and deletes it, the saved-game writer saves it, and
// the dialogs, panels and trigger actions of other parts forward their
// requests to it. Every forwarding function does nothing, or answers 0,
// false or null, while no interface exists.
#pragma once

#include "platform/win32/Win32Types.h"

class CGuiDesktop;
class CGuiObject;
class CGuiWindow;
class CMemoryStream;
class COptionsDialog;
class QuestControl;
struct MapPos;

namespace ui::globals {

// Made for the desktop's size (the height that belongs to the width).
void CreateGameUi(int width, int height);
// Runs the in-game loop; the next main phase (4, back to the main menu,
// without an interface).
int EnterGameUi();
void DeleteGameUi();
// The start of play; with a stream, a saved game's interface state is read
// and applied ("UserInterface.bin"; a refused entry throws its code).
void StartGameUi(CMemoryStream* saved);
// Writes the interface's state into a saved game; false without an
// interface.
bool SaveGameUi(CMemoryStream* stream);
void ShowHud();
void HideHud();
// The lock of the HUD (a non-zero value chooses the locked view).
void LockInterface(int value);
void UnlockInterface();
// Code -1 is passed as 0.
void ShowConfirmBox(int code, bool ask);
void SetMinimapMode(DWORD flags);
void ToggleSecondMinimap();
// True when the name ends with one of the played animations' names
// (compared with case over the listed name's length).
bool HasPlayedAnimation(const char* name);
void SetPlayBegun(bool begun);
bool IsAnimationRunning();
void AddChatLogLine(const char* text);
QuestControl* GetQuestControl();
void ShowQuestWindow();
void ShowAllyWindow();
void ToggleLeaderBoard();
void ToggleChatLog();
// The pause toggle of the "Pause" command.
void TogglePause();
// The view looks at the position (the camera's look-at). Does nothing until
// the map view sets its hook; a null hook removes it.
void MoveViewTo(const MapPos& pos);
using PFN_MOVE_VIEW_TO = void (*)(const MapPos& pos);
void SetMoveViewToHook(PFN_MOVE_VIEW_TO hook);

// The options dialog, made on first use and kept across games.
COptionsDialog* GetOptionsDialog();
void DeleteOptionsDialog();
void HideOptionsDialog();
bool IsOptionsDialogVisible();
void BringOptionsDialogToTop();
CGuiWindow* GetOptionsDialogPage();
void ShowOptionsDialog(CGuiDesktop* desktop, int mode);

}  // namespace ui::globals

namespace ui {

// Width of the GUI's current desktop in pixels (its rectangle's right edge
// lies past its last column: 1280 for the 1280 display mode); 0 without a
// GUI.
int GetDesktopWidth();
// The session's calls of the interface: installed by the program, so that
// the game start makes, starts and deletes the interface.
void InstallGameControlCalls();
// The session's default calls again.
void RemoveGameControlCalls();
// A child of the active desktop by name (not searched deeper); null
// without one.
CGuiObject* FindDesktopChild(const char* name);
// The number of a console variable (0 without a console or the variable).
float ConsoleNumber(const char* name);

// The HUD's lock (buttons off, panels hidden, no map input; cinematic
// picks the film's view mode) and its end; nothing without an interface.
void LockHud(bool cinematic);
void UnlockHud();

}  // namespace ui
