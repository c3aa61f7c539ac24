// A site making progress: the OnBuild controller's build-phase message
// reaches the visual entity with the phase and the time where its reader
// looks.
#include <gtest/gtest.h>

#include <cstddef>

#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/entities/ConstructionShells.h"
#include "world/attributes/building/OnBuild.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

TEST(BuildPhaseMessage, ASiteHalfBuiltShowsItsPhaseAtTheTimeOfTheWork) {
  CW3TestGame game;
  SW3TestObject scaffold(9);
  SBuildPhase phases;
  phases.SetPhaseCount(3, false);
  for (int i = 0; i < 3; ++i) phases.Phases[i].pObject = &scaffold.instance;
  SEntityType& type = game.World().Type(TT_BUILDING);
  type.OnBuildShell->pBuildPhase = &phases;
  type.OnBuildShell->fBuildTime = 3000.0f;
  type.OnBuildShell->fStartPercentage = 0.0f;
  SEntity* site = game.Spawn(TT_BUILDING);
  ASSERT_NE(site, nullptr);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  part->Progress = 0.0f;
  g_W3EntityControl.Think();
  CW3Entity* visual = static_cast<CW3Entity*>(site->pVisual);
  ASSERT_NE(visual, nullptr);
  ASSERT_TRUE(visual->m_BuildTimes.empty());
  // Work at 4,200 ms: the phase reached is stored with that time.
  game.SetTime(4200);
  g_pCAOnBuild->AddProgress(nullptr, site, 1500.0f);
  ASSERT_GE(part->Stage, 0);
  ASSERT_LT(part->Stage, 3);
  g_W3EntityControl.Think();
  ASSERT_EQ(visual->m_BuildTimes.size(), 3u);
  EXPECT_EQ(visual->m_BuildTimes[static_cast<std::size_t>(part->Stage)], 4200u);
  EXPECT_EQ(visual->m_Flags & kW3TypeConstructionFinished, 0);
  type.OnBuildShell->pBuildPhase = nullptr;
}

}  // namespace
