// The entity data of a starting game: the entity types the scenario needs,
// and the preload of every object, texture and sound they name, with the
// load screen's phases and the race's music and announcement ids handed to
// the game's sound.
#pragma once

#include "platform/win32/Win32Types.h"

class CEntityCollection;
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

// The game start's CEntityCollection::LoadNeededStuff for the scenario:
// the needed types are collected and their resources preloaded through the
// GUI's 3-D device and the sound engine's samples (nothing is loaded while
// there is no device), the race's sound ids written into the game's sound
// and the players' type tables made. The result of the load.
DWORD GameControlLoadNeededStuff(CScenario& scenario, bool bTutorial);

// The entity collection of the game started last.
const CEntityCollection& GameControlEntities();
