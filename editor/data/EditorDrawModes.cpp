/*
 * Decides whether an entity belongs to a given draw mode by comparing that mode with the shared
 * setting for its group.
 */
#include "editor/data/EditorDrawModes.h"

#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

EntityDrawMode g_DrawModeGroundUnits = kDrawNormal;
EntityDrawMode g_DrawModeAirUnits = kDrawNormal;
EntityDrawMode g_DrawModeBuildings = kDrawNormal;
EntityDrawMode g_DrawModeObjects = kDrawNormal;

bool IsEntityInDrawMode(const SEntity* entity, EntityDrawMode mode) {
  if (entity == nullptr) return false;
  const SEntityType* type = entity->pType;
  // Tested before the kind, so these types ignore the four settings.
  if (type != nullptr && (type->dwFlags & kAlwaysDrawnTypeFlags) != 0) return mode == kDrawNormal;
  switch (entity->Id.kind) {
    case 1:
      // Without a type, air and ground cannot be told apart, so every mode matches.
      if (type == nullptr) return true;
      return mode == (type->cTerrainIndex == 1 ? g_DrawModeAirUnits : g_DrawModeGroundUnits);
    case 2:
      return mode == g_DrawModeBuildings;
    case 3:
    case 4:
      return mode == g_DrawModeObjects;
    default:
      return true;
  }
}
