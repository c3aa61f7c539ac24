// The harvest scenario of the determinism tests: each of two players has a
// finished home taking wood, felled trees beside it and three workers.
#pragma once

#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

// Workers that carry 8 of each kind and walk 0.35 a frame; trees of
// treeAmount wood, worked by two at a time.
inline void HarvestScenarioTypes(CAttributeTestWorld& w, float treeAmount) {
  SEntityType& worker = w.World().Type(TT_WORKER);
  worker.MoveShell->fPathUnitPerFrame = 0.35f;
  for (int k = 0; k < kHarvestKindCount; ++k) {
    worker.HarvestShell->CarryableAmount[k] = 8.0f;
    worker.HarvestShell->WorkTime[k] = 20.0f;
  }
  OnHarvestShell& tree = *w.World().Type(TT_TREE).OnHarvestShell;
  tree.fResourceAmount = treeAmount;
  tree.fHarvestSpeed = 4.0f;
  tree.cResourceType = kResourceKindWood;
  tree.cWorkSpace = 2;
  w.World().Type(TT_TREE).DieShell->dwDieDuration = 200;
}

// Players 1 and 2 each get a home, treesPerSide felled trees and three
// workers (in that order of creation).
inline void HarvestScenarioPlace(CAttributeTestWorld& w, int treesPerSide, std::vector<SEntity*>& trees,
                                 std::vector<SEntity*>& workers) {
  for (BYTE owner = 1; owner <= 2; ++owner) {
    const SHORT y = owner == 1 ? 20 : 70;
    SEntity* home = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{20, y, 0}, TT_BUILDING,
                                                       owner, nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(home, nullptr);
    if (home == nullptr) continue;
    home->dwFlags2 |= 8u << kResourceKindWood;
    if (OnBuildPart* site = g_pCAOnBuild->GetOnBuildPart(home)) site->Progress = 100.0f;
    for (int i = 0; i < treesPerSide; ++i) {
      SEntity* t = w.World().Manager().CreateEntityAt(
          1, w.World().MapEntity(), CellPos{static_cast<SHORT>(34 + 3 * i), static_cast<SHORT>(y + (i % 2) * 3), 0},
          TT_TREE, 0, nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(t, nullptr);
      if (t == nullptr) continue;
      // Felled at the start: ready once their fall is over.
      g_pCAOnGather->FellDown(t);
      trees.push_back(t);
    }
    for (int i = 0; i < 3; ++i) {
      SEntity* e = w.World().Manager().CreateEntityAt(
          1, w.World().MapEntity(), CellPos{static_cast<SHORT>(26 + 2 * i), static_cast<SHORT>(y + 6), 0}, TT_WORKER,
          owner, nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(e, nullptr);
      if (e != nullptr) workers.push_back(e);
    }
  }
}
