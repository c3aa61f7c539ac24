// The GOBJ object file: one 3D object's model lists and animations as a
// chunk archive after the magic "GOBJ". The reader fills a model and an
// animation set from the file's bytes; the writer writes both back in the
// canonical chunk order.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CW3ModelData;
class CW3AnimSet;

inline constexpr DWORD W3_GOBJ_VERSION = 256;

// Reads a GOBJ file from memory into the model and the animation set.
// 0x00048000, or 0x80048811 for a wrong magic or a damaged file (counts
// larger than the data, leaves larger than their fields, more than eight
// layers, indices out of range, a loop of parent nodes), 0x80048816 for a
// version above 256, the stream's code for data that ends early, 0x80048008
// when memory runs out. Lists filled before a failure stay filled.
DWORD W3ReadGobj(const void* pData, UINT uSize, CW3ModelData* pModel, CW3AnimSet* pAnimSet);

// The file's bytes for the model and the animation set.
DWORD W3WriteGobj(const CW3ModelData& model, const CW3AnimSet& animSet, std::vector<BYTE>* pOut);

// Writes the file at pszPath (a program path) in one step: after a failure
// no file of that name is left behind by the write, and an older file
// stays as it was. 0x00048000 or the file layer's write code.
DWORD W3WriteGobjFile(const char* pszPath, const CW3ModelData& model, const CW3AnimSet& animSet);

// The checks of indices that the drawing and the animation set use
// unchecked: corner, triangle, palette and draw-range indices of every mesh,
// bone track columns and parent nodes (in range and without a loop).
// 0x00048000 or 0x80048811.
DWORD W3CheckModelIndices(const CW3ModelData& model, const CW3AnimSet& animSet);
