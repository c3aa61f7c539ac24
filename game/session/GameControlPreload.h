// The resources of a starting game: the preload of every object, texture
// and sound that the entity types the scenario needs name, with the load
// screen's phases and the race's music and announcement ids handed to the
// game's sound.
#pragma once

#include "platform/win32/Win32Types.h"

class CScenario;
class IPreloadServices;
class SoundEventHandler;
struct SPreloadGame;

// Points the game's 14 race-dependent sound slots at the handler's ids, in
// the handler's order (music, announcement, the low and lacking resources,
// upgrade, research, completion, attack, placement refused).
void SetPreloadRaceSoundSlots(SPreloadGame& game, SoundEventHandler& handler);

// The services the game start's preload goes through instead of the GUI's
// device and the sound engine's samples (null: those).
void SetGameStartPreloadServices(IPreloadServices* pServices);

// The game start's preload for the scenario: the needed types are marked
// as the entity collection marks them and what they name is preloaded
// through the GUI's 3-D device and the sound engine's samples, the race's
// sound ids written into the game's sound; nothing without a device. The
// result of the preload.
DWORD GameControlPreload(CScenario& scenario, bool bTutorial);
