#include "gameserver/commands/WallSegments.h"

namespace {

// The largest count: beyond it (a length from a damaged command) the
// conversion to int would overflow; no owner can pay for such a wall.
constexpr int kWallSegmentLimit = 1 << 30;

}  // namespace

int WallSegmentCount(float length) {
  if (!(length > 0.0f)) return 1;
  const float segments = length * kWallSegmentsPerUnit;
  if (!(segments < static_cast<float>(kWallSegmentLimit))) return kWallSegmentLimit;
  const int whole = static_cast<int>(segments);
  return static_cast<float>(whole) < segments ? whole + 1 : whole;
}
