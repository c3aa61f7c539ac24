/*
 * Works out which 8 x 8 block of the terrain's vertex grid lies under a turned structure and
 * copies the light there into a small array. The corner from the first function is what the second
 * takes as its start, and it may lie partly or wholly off the grid. The key test stands apart and
 * reads bits of a queued decal.
 */
#include "engine/world/LitStructureGrid.h"

#include "engine/world/GroundDecalRenderer.h"

#include <cmath>

#include "core/system/FloatRounding.h"

POINT LitStructureBlockCorner(float x, float z, float rotation, LONG gridWidth, LONG gridDepth, float offsetX,
                              float offsetZ) {
  // A negative angle gets one full turn, so -90 becomes 270 and takes the last branch. In the
  // second and fourth branches width and depth swap axes.
  LONG a = XxxFloatToInt(rotation);
  if (a < 0) a += 360;
  const float w1 = static_cast<float>((gridWidth + 1) / 2);
  const float d1 = static_cast<float>((gridDepth + 1) / 2);
  const float x0 = x + 1.0f;
  const float y0 = 1.0f - z;
  float cornerX = 0.0f, cornerY = 0.0f;
  if (a < 90) {
    cornerX = x0 + offsetX - w1;
    cornerY = y0 - (d1 + offsetZ);
  } else if (a < 180) {
    cornerX = x0 + offsetZ - d1;
    cornerY = y0 - (w1 + offsetX);
  } else if (a < 270) {
    cornerX = x0 - (w1 + offsetX);
    cornerY = y0 + offsetZ - d1;
  } else {
    cornerX = x0 - (d1 + offsetZ);
    cornerY = y0 + offsetX - w1;
  }
  // Floor also rounds negative corners downwards, where a plain cast would go towards zero. For x
  // 10.5, z -20.5, rotation 0, a 3 x 2 grid and no offsets, 9.5 and 20.5 give (9, 20).
  return POINT{static_cast<LONG>(std::floor(cornerX)), static_cast<LONG>(std::floor(cornerY))};
}

void LitStructureLightBlock(const float* light, const float* shadow, LONG vertexWidth, LONG vertexHeight, POINT corner,
                            float out[kLitStructureBlockSide * kLitStructureBlockSide]) {
  for (LONG row = 0; row < kLitStructureBlockSide; ++row) {
    for (LONG column = 0; column < kLitStructureBlockSide; ++column) {
      // Widened to 64 bits so that adding to an extreme corner cannot overflow before the range
      // test.
      const long long gx = static_cast<long long>(corner.x) + column;
      const long long gy = static_cast<long long>(corner.y) + row;
      float value = 0.0f;
      if (light != nullptr && shadow != nullptr && gx >= 0 && gy >= 0 && gx < vertexWidth && gy < vertexHeight) {
        const long long at = gy * vertexWidth + gx;
        value = light[at] - shadow[at];
      }
      out[row * kLitStructureBlockSide + column] = value;
    }
  }
}

bool DecalProjectsOntoStructures(DWORD key) {
  return (key & kDecalKeyBasesOnly) == 0 && (key & kDecalKeyKindMask) != 3;
}
