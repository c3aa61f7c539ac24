// The attack tests' game with shooting from hosts: archers may enter the
// buildings and shoot from inside them (attack kind 0x1 on both sides).
#pragma once

#include <memory>

#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/ShapeTableFixture.h"

// Every player's archers get a Garrison shell with attack power, every
// player's buildings admit all three size kinds (up to `capacity`) and let
// attack kind 0x1 shoot.
inline void GiveArchersTowerShooting(CAttackTestGame& g, BYTE capacity) {
  for (int player = 0; player < kTestPlayerCount; ++player) {
    for (SEntityType* t : {GetPlayerEntityType(TT_ARCHER, player), &g.w.World().Type(TT_ARCHER)}) {
      if (t == nullptr) continue;
      t->GarrisonShell = std::make_unique<GarrisonShell>();
      t->GarrisonShell->cAttackTypeFlags = 0x1;
      t->GarrisonShell->cAttackPower = 1;
    }
    for (SEntityType* t : {GetPlayerEntityType(TT_BUILDING, player), &g.w.World().Type(TT_BUILDING)}) {
      if (t == nullptr || t->OnGarrisonShell == nullptr) continue;
      t->OnGarrisonShell->cEnterTypeFlags = kHostEnterSize0 | kHostEnterSize1 | kHostEnterSize2;
      t->OnGarrisonShell->cNumMaxGarrisoner = capacity;
      t->OnGarrisonShell->cAttackTypeFlags = 0x1;
    }
  }
}
