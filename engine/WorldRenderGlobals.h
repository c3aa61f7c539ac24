// The world renderer's switches that the map reads.
#pragma once

class CMap;

// Shading mode of the fog of war: 0 off, 1 soft, other values hard.
extern int g_iShadingMode;
// The map being drawn; null outside a map's drawing.
extern CMap* g_pRenderCurrentMap;
