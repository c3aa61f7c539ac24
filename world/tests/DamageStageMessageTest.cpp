// A building losing hit points: the die part's damage-stage message reaches
// the visual entity with the stage and the time where its reader looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/attributes/OnBuild.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

TEST(DamageStageMessage, ABuildingLosingHitPointsShowsTheStageAtTheTimeOfTheHit) {
  CW3TestGame game;
  SEntity* e = game.Spawn(TT_BUILDING);
  ASSERT_NE(e, nullptr);
  if (OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(e); part != nullptr) part->Progress = kOnBuildComplete;
  g_W3EntityControl.Think();
  CW3Entity* visual = static_cast<CW3Entity*>(e->pVisual);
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

}  // namespace
