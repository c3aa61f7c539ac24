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

// A shown text as the player reads it, on one line: its colour marks and
// other text marks gone as the interface's text drawing takes them, a
// tab or a right-align mark as a blank, its lines (line feeds and half
// lines) joined by " / " without the empty ones, and each picture of the
// interface fonts (U+E000 to U+E00E) by what it shows: "[gold]", "[wood]",
// "[gem]", "[supply]", "[time]", "[mana]" or "[quest]".
std::string ShownTextAsRead(const std::string& text);

// The lines of what was shown since the last call: per notice with a text
// to read "notice <frame> <slot>: <text>" (ShownTextAsRead; a notice that
// clears its slot shows nothing and has no line), per quest change
// "quest <frame> <kind> <key> <state>" with kind created, state, objective
// or changed.
std::vector<std::string> TakeTriggerPresentationLines(LONG frame);
