// The animation items of the weapons of every entity type, by the items'
// identifiers (see CommandButtonRegistry.h for the registries' common
// rules).
#pragma once

#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/entities/VisualSet.h"

// A copy of one animation item of a weapon's visual shell with its names.
struct SWeaponAnimationEntry : SVisualItem {
  CXxxString strPath;
  CXxxString strShortName;
};

class CWeaponAnimationRegistry : public CUniqueIdRegistry<SWeaponAnimationEntry> {
 public:
  // Every animation item of the type's registered weapons; types of cType 3
  // and types without an attack shell register nothing.
  void RegisterEntityType(const SEntityType& type);
};
