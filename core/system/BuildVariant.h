// Which program this build of the shared code belongs to. The scenario
// editor compiles the engine and game-data code a second time with
// VORNA_EDITOR_BUILD=1 (the library vorna_editor_game); everything else is
// the game's build. The differences are written beside the game's code as
// `if constexpr (kXxxEditorBuild)` or as constants chosen from it, so that
// both branches compile in both builds.
#pragma once

#ifndef VORNA_EDITOR_BUILD
#define VORNA_EDITOR_BUILD 0
#endif

inline constexpr bool kXxxEditorBuild = VORNA_EDITOR_BUILD != 0;
