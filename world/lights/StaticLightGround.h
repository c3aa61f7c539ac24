// Ground-following parts of lit models: the ground's heights under a placed
// model, sampled in an 8 x 8 grid and turned with the model, by which the
// vertices of such parts are raised before they are lit.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CMap;

inline constexpr LONG kGroundSampleSide = 8;

struct GroundSample {
  // S[row][column]: the ground height less the map's vertex value there.
  float afS[kGroundSampleSide][kGroundSampleSide] = {};
  // The rotation in whole degrees, 0 .. 359.
  LONG iQuarterAngle = 0;
  LONG iOriginX = 0;
  LONG iOriginY = 0;
};

// The sample for a model whose ground grid is width x depth cells with
// offsets (offsetX, offsetY), placed by a world transform with translation
// (translateX, translateZ) and turned by rotation degrees. Points outside
// the map (on any side) read as 0.
GroundSample SampleGround(const CMap& map, float translateX, float translateZ, float rotation, LONG width,
                          LONG depth, float offsetX, float offsetY);

// The sample turned for a part whose own grid is partWidth x partDepth
// cells: (partWidth + 1) x (partDepth + 1) values, read at u + v x
// (partWidth + 1). Empty when the part does not follow the ground
// (partWidth 0) or its grid is larger than the sample.
std::vector<float> TurnGroundSample(const GroundSample& sample, LONG partWidth, LONG partDepth);
