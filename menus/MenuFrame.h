// One frame of the front end, its frame event, and the phase requests that
// end the main menu loop and bring the front end back to a screen.
#pragma once

#include "gui/GuiEventSinks.h"

class CMenuScreen;

// The front end's frame event: every sink is called once per RunMenuFrame.
using CFrontEndFrameList = CEventSinkList<INT>;
using CFrontEndFrameSink = CEventSink<INT>;
CFrontEndFrameList& FrontEndFrameEvent();

// One frame of the front end: the GUI frame drawn; the queued mouse and
// key input dropped unless processInput; the messages pumped; the frame
// event; the network step (when networkStep) and the sound. False when the
// program is closing (a quit was requested, or there is no GUI).
bool RunMenuFrame(bool processInput = true, bool networkStep = true);

// The phases a screen may ask for: start a game, play a cinematic.
inline constexpr int MENU_PHASE_START_GAME = 2;
inline constexpr int MENU_PHASE_CINEMATIC = 6;

// Ends the running main menu loop with the phase (2 or 6; another phase is
// refused, logged, and false); when the front end comes back, the loop
// shows the screen (none: the main menu).
bool RequestMainPhase(int phase, CMenuScreen* returnScreen);
// The screen the next main menu loop shows, taken once (null: none).
CMenuScreen* TakeMenuReturnScreen();
// A screen that goes away is no longer returned to.
void ForgetMenuReturnScreen(const CMenuScreen* screen);
