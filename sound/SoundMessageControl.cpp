/*
 * Defines the global g_SoundFrameSteps, whose step count starts at 0.
 */
#include "sound/SoundMessageControl.h"

CSoundMessageControl g_SoundFrameSteps;
