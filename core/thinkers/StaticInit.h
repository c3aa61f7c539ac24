// Globals that exist before the program's entry point, and the small rules
// of time and version that several modules share.
//
// Globals built before the entry point allocate nothing: the memory
// controls exist only once start-up has made them. Each global here is
// constant-initialised, so it is ready before any dynamic initialiser of any
// file runs, whatever the link order.
#pragma once

#include "core/thinkers/MessageControl.h"
#include "platform/win32/Win32Types.h"

// The sound hub, "SoundMessageControl".
extern CMessageControl g_SoundMessageControl;
// What the game server's frame calls to hand its messages to the sound (set
// by the sound when it subscribes; null until then).
using PFN_SoundServerMessages = void (*)();
extern PFN_SoundServerMessages g_pfnSoundServerMessages;

// Milliseconds of game time for a number of frames: frames * 33.333332 in
// single precision, rounded by the program's float-to-integer rule.
LONG XxxGameTimeFromFrames(LONG frames);

// Whether game-file version A (high word, low word) is older than version B:
// a smaller high word, or equal high words and a smaller upper half of the
// low word. The lower 16 bits of the low words are ignored.
bool XxxIsGameVersionOlder(DWORD highA, DWORD lowA, DWORD highB, DWORD lowB);
