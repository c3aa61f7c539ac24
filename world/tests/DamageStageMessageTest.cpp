// A building losing hit points: the die part's damage-stage message reaches
// the visual entity with the stage and the time where its reader looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/CombatShells.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// A finished building and its visual entity, made by the creation message.
CW3Entity* DsmBuiltBuilding(CW3TestGame& game, SEntity** entity) {
  SEntity* e = game.Spawn(TT_BUILDING);
  *entity = e;
  if (e == nullptr) return nullptr;
  if (OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(e); part != nullptr) part->Progress = kOnBuildComplete;
  g_W3EntityControl.Think();
  return static_cast<CW3Entity*>(e->pVisual);
}

TEST(DamageStageMessage, ABuildingLosingHitPointsShowsTheStageAtTheTimeOfTheHit) {
  CW3TestGame game;
  SEntity* e = nullptr;
  CW3Entity* visual = DsmBuiltBuilding(game, &e);
  ASSERT_NE(visual, nullptr);
  ASSERT_EQ(visual->m_iDamageStage, -1);
  game.SetTime(2500);
  // 30 % of the hit points on four stages: stage 2, shown as entry 1.
  e->SetHp(e->fMaxHp * 0.3f);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_iDamageStage, 1);
  // The stage's time is the game time of the hit.
  EXPECT_NE(std::find(visual->m_PhaseTimes.begin(), visual->m_PhaseTimes.end(), 2500u), visual->m_PhaseTimes.end());
}

// Killed, the building's die part posts stage 0: the visual entity drops
// its stage times and shows the closing entry of a damage list with flag 2.
TEST(DamageStageMessage, AKilledBuildingReachesStageZeroAndShowsItsDestruction) {
  CW3TestGame game;
  SW3TestObject light(9), heavy(9), destroyed(9);
  SBuildPhase damage;
  damage.SetPhaseCount(3, false);
  damage.ucFlags = 2;
  damage.Phases[0].pStartEffect = &light.instance;
  damage.Phases[1].pStartEffect = &heavy.instance;
  damage.Phases[2].pStartEffect = &destroyed.instance;
  SEntityType& type = game.World().Type(TT_BUILDING);
  ASSERT_NE(type.DieShell, nullptr);
  type.DieShell->pDieByFire = &damage;
  SEntity* e = nullptr;
  CW3Entity* visual = DsmBuiltBuilding(game, &e);
  ASSERT_NE(visual, nullptr);
  // Three stages: 30 % is stage 1, the heavier entry.
  game.SetTime(1000);
  e->SetHp(e->fMaxHp * 0.3f);
  g_W3EntityControl.Think();
  EXPECT_EQ(visual->m_iDamageStage, 1);
  EXPECT_FALSE(visual->m_PhaseTimes.empty());
  EXPECT_EQ(W3Attachments(visual, kW3AttAdded).size(), 1u);
  game.SetTime(2500);
  g_pCADie->Kill(e, 0, 0, nullptr, 255);
  g_W3EntityControl.Think();
  EXPECT_TRUE(visual->m_PhaseTimes.empty());
  const std::vector<CW3EntityDummy*> added = W3Attachments(visual, kW3AttAdded);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0]->pObject, &heavy.instance);
  EXPECT_EQ(added[1]->pObject, &destroyed.instance);
  EXPECT_EQ(added[1]->StartTime, 2500u);
  type.DieShell->pDieByFire = nullptr;
}

}  // namespace
