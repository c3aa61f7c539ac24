// The static lights as the visual entities drive them: the paint's walk
// steps the shown map's lights, a game started on a scenario tells its maps
// of the entities, and a death message takes an entity's lights away.
#include <gtest/gtest.h>

#include "world/lights/StaticLightControl.h"
#include "world/lights/tests/StaticLightTestModels.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/tests/ScenarioFixture.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

SEntity* SlvTree(CW3TestGame& game, const SleModel& model, SHORT x, SHORT y) {
  SEntityType& type = game.World().Type(TT_TREE);
  type.vsDefault.items.assign(1, SVisualItem{});
  type.vsDefault.items[0].pObject = const_cast<CW3ObjectInstance*>(&model.instance);
  return game.World().Manager().CreateEntityAt(1, game.World().MapEntity(), CellPos{x, y, 0}, TT_TREE, 1, nullptr, 0,
                                               nullptr, 0.0f);
}

DWORD SlvDiffuseUnder(CMap& map, const SEntity* e) {
  return GetStaticLightControl(map).GetDiffuse(static_cast<LONG>(e->fpPos.x * 0.5f),
                                               static_cast<LONG>(e->fpPos.y * 0.5f));
}

TEST(StaticLightVisual, ThePaintsWalkStepsTheShownMapsLights) {
  CW3TestGame game;
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = SlvTree(game, lamp, 20, 20);
  CMap& map = *game.World().Map();
  GetStaticLightControl(map).QueueEntity(tree);
  map.m_bChanged = 0;
  game.SetTime(1000);
  g_W3EntityControl.WalkVisible(SW3ViewRegion::Rect(0, 0, 63, 63), game.World().MapEntity()->Id, 0);
  EXPECT_EQ(map.m_bChanged, 1);
  EXPECT_EQ(SlvDiffuseUnder(map, tree), 0xFFFFFFu);
  // Nothing more to do: the next paint leaves the mark alone.
  map.m_bChanged = 0;
  game.SetTime(1100);
  g_W3EntityControl.WalkVisible(SW3ViewRegion::Rect(0, 0, 63, 63), game.World().MapEntity()->Id, 0);
  EXPECT_EQ(map.m_bChanged, 0);
}

TEST(StaticLightVisual, AGameOnAScenarioTellsItsMapsOfTheEntitiesUntilItEnds) {
  // The scenario outlives the game's entity table, as it does in a game.
  CScenario scenario(false);
  AddMap(scenario, 16, 16, 1);
  CW3TestGame game({0, 1, 2}, false);
  g_W3EntityControl.PreStartGame();
  g_W3EntityControl.Init(&scenario, nullptr);
  ASSERT_NE(g_W3ServerHooks.pfnStaticLights, nullptr);

  // A lit entity dies: its lights leave the map at once.
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00FFFFFF)});
  SEntity* tree = SlvTree(game, lamp, 20, 20);
  g_W3EntityControl.Think();
  ASSERT_NE(tree->pVisual, nullptr);
  CMap& map = *game.World().Map();
  GetStaticLightControl(map).OnEntityChanged(tree, true);
  ASSERT_EQ(SlvDiffuseUnder(map, tree), 0xFFFFFFu);
  W3Post(10, tree->Id);
  g_W3EntityControl.Think();
  EXPECT_TRUE(GetStaticLightControl(map).GetLights().empty());
  EXPECT_EQ(SlvDiffuseUnder(map, tree), 0u);

  g_W3EntityControl.EndGame();
  EXPECT_EQ(g_W3ServerHooks.pfnStaticLights, nullptr);
}

}  // namespace
