// The centre offset of an entity type's OnWorld shell: where the centre of
// an entity of the type lies from its position, written once per type when
// the types are set up and read wherever a type is placed by its centre.
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/shapes/GridShape.h"

namespace {

// Entity class whose entities stand with their centre on their position.
constexpr BYTE kOnWorldCentredClass = 4;

}  // namespace

void CAOnWorld::InitShellCentreOffset(SEntityType& type) {
  OnWorldShell* shell = type.OnWorldShell.get();
  if (shell == nullptr) return;
  float x = 0.0f;
  float y = 0.0f;
  if (type.SquareBaseShell) {
    // A square base: the centre of its footprint as it is.
    if (const CGridShape* shape = type.SquareBaseShell->GetFootprintShape(0.0f)) {
      x = shape->fCenterX;
      y = shape->fCenterY;
    }
  } else if (type.cType != kOnWorldCentredClass) {
    // Otherwise the OnWorld footprint's centre, doubled as the entities'
    // own OnWorld data doubles it.
    if (const CGridShape* shape = shell->GetFootprintShape(0.0f)) {
      x = 2.0f * shape->fCenterX;
      y = 2.0f * shape->fCenterY;
    }
  }
  shell->fpCenterOffsetX = x;
  shell->fpCenterOffsetZ = y;
}
