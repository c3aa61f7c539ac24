// The footprints of the entity types' shells, found among the grid shapes:
// the game data holds the size values, the world the shapes they name.
#include "gamedata/entities/FootprintShells.h"
#include "world/shapes/GridShape.h"

namespace {

CGridShape* GetShellFootprintShape(LONG cSizeId, LONG iWidth, LONG iHeight, float fAngle) {
  if (cSizeId == kGeneratedBoxSizeId) {
    return FindOrAddGeneratedShape(fAngle, static_cast<float>(iHeight), static_cast<float>(iWidth), false);
  }
  return FindGridShape(cSizeId);
}

}  // namespace

CGridShape* SquareBaseShell::GetFootprintShape(float fAngle) const {
  return GetShellFootprintShape(cSizeId, iWidth, iHeight, fAngle);
}

CGridShape* OnWorldShell::GetFootprintShape(float fAngle) const {
  return GetShellFootprintShape(cSizeId, iWidth, iHeight, fAngle);
}
