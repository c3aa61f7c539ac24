/*
 * Defines the shared state, starting with soft shading and no map.
 */
#include "engine/WorldRenderGlobals.h"

int g_iShadingMode = 1;
CMap* g_pRenderCurrentMap = nullptr;
