// Whether the local player may take an entity into a selection at this
// moment: the entity-side answer that the map view's picking asks of every
// entity it looks at.
#pragma once

#include "platform/win32/Win32Types.h"

class CMap;
struct SEntity;

// The player-side inputs: the map (level) shown, the local player, the
// local player's relation towards the entity's owner (0 own or allied) and
// whether the fog of war is drawn (gfx_Fogshader).
struct SSelectableContext {
  const CMap* pShownMap = nullptr;
  int iLocalPlayer = 0;
  BYTE ucRelationToOwner = 0;
  bool bFogShader = false;
};

// The id is valid; the type has an interface record; the id's kind is below
// 4; the entity is alive (a bridge counts even when dead); a garrisoned
// entity counts only while its host gathers resource kind 3; a foreign
// entity must be visible to the local player while the fog is drawn; and
// the entity stands on the shown map.
bool IsSelectableNow(SEntity* entity, const SSelectableContext& context);
