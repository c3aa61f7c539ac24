// What of the trigger presentation the game keeps in step and saves: the
// quest list and the in-game animation state, which trigger conditions
// read; and the lines the headless runner prints for what the players were
// shown, so that a scenario's presentation is pinned with its checksums.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;

// The section beside the trigger component's (docs/formats.md, "Trigger
// presentation state"): the in-game animation state (the trigger
// component's flag, animation length and trigger time, the animations
// played and the skip switch) and the quest list. Reading needs a started
// presentation (StartGameTriggerPresentation); a section that ends early
// fails with 0x80048005, bad counts or texts with 0x80048811, and leave the
// state as it was. Reading an animation that plays switches the game
// server's and the sound engine's animation modes on.
void SerializeTriggerPresentationState(CXxxMemStream& stream);

// The lines of what was shown since the last call: per notice
// "notice <frame> <slot>: <text>" (line feeds in the text written as
// "\n"), per quest change "quest <frame> <kind> <key> <state>" with kind
// created, state, objective or changed.
std::vector<std::string> TakeTriggerPresentationLines(LONG frame);
