// The light grid of a lit structure: the corner of the 8 x 8 block of the
// terrain's light under it, from its position, its rotation and the
// object's terrain cell grid, and the block of light minus shadow values
// read from the terrain's vertex grid.
#pragma once

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr LONG kLitStructureBlockSide = 8;

// The block's corner for a structure at world (x, z) turned by rotation
// degrees (rounded to the nearest integer, plus 360 when negative) whose
// object has a cell grid of gridWidth x gridDepth with offsets (offsetX,
// offsetZ).
POINT LitStructureBlockCorner(float x, float z, float rotation, LONG gridWidth, LONG gridDepth, float offsetX,
                              float offsetZ);

// The 8 x 8 block from corner (row by row): light - shadow of each vertex
// of the grid (vertexWidth x vertexHeight values, row-major), 0 where the
// block lies outside the grid.
void LitStructureLightBlock(const float* light, const float* shadow, LONG vertexWidth, LONG vertexHeight, POINT corner,
                            float out[kLitStructureBlockSide * kLitStructureBlockSide]);

// Whether a queued ground decal (by its key: bits 0-1 the kind, bit 16 the
// bases-only flag) is projected onto the lit structures it overlaps: not
// when it belongs on building bases alone, nor the kind that is drawn at
// once rather than queued (3), should one reach the queue.
bool DecalProjectsOntoStructures(DWORD key);
