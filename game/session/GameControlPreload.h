// The entity data of a starting game: the preload of every object, texture
// and sound that the entity types the scenario needs name, with the load
// screen's phases and the race's music and announcement ids handed to the
// game's sound, and the passes over the loaded types.
#pragma once

#include "platform/win32/Win32Types.h"

class CScenario;
class CEntityCollection;
class IPreloadProgress;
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
// The progress the game start's preload reports to (null: the load
// screen's step texts).
void SetGameStartPreloadProgress(IPreloadProgress* pProgress);

// The entity collection's start of a game for the scenario, in the game's
// own start: the needed types are marked, what they name is preloaded
// through the GUI's 3-D device and the sound engine's samples (nothing
// without a device) with the race's sound ids written into the game's
// sound, then the item types, the finishing pass, the type checks, the
// server rules and the players' type tables. The preload's failure code,
// else XXX_OK.
DWORD GameControlLoadNeededStuff(CScenario& scenario, bool bTutorial);
// The entity data of the last game start (its needed types).
const CEntityCollection& GameControlEntityCollection();
