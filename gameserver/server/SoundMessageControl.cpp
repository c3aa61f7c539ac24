/*
 * Defines the one process-wide counter that Step() raises by one.
 */
#include "gameserver/server/SoundMessageControl.h"

CSoundMessageControl g_SoundFrameSteps;
