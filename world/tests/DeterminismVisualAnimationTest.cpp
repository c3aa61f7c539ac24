// The animation choice and the paint walks read the simulation and never
// write what it computes with: a game that chooses every visual entity's
// animation and walks the whole map after every server frame gives the
// same check values and the same synchronised random numbers as the game
// without them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/W3Object.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/tests/VisualGameSupport.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityAnimation.h"
#include "world/visual/W3EntityControl.h"

namespace {

// What one run leaves behind for comparison: the gathered check values, the random numbers drawn
// after the last frame, and how many animation choices succeeded. The count stays 0 in a run that
// does not animate.
struct SAnimationRun {
  std::vector<ULONGLONG> gathered;
  std::vector<DWORD> random;
  int animated = 0;
};

// An object of one animation of the given frame count.
struct SDvaObject {
  // The instance receives the address of the object beside it, so a copied or moved pair would
  // still refer to the old object.
  explicit SDvaObject(LONG frames) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = frames;
    object.InitFromModel(nullptr, nullptr, "animation", CW3ModelData(), animations, false, 0, nullptr);
  }
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
};

// Replaces whatever the set held with one default item per object. Three walk objects, for
// example, give three items to choose from. The set does not take over the objects, so they must
// outlive its use.
void DvaSet(SVisualSet& set, std::vector<CW3ObjectInstance*> objects) {
  set.items.assign(objects.size(), SVisualItem{});
  for (std::size_t i = 0; i < objects.size(); ++i) set.items[i].pObject = objects[i];
}

// Only the number of successful choices is kept; each choice itself is dropped. The cast requires
// that the chain holds nothing but CW3Entity elements.
int DvaChooseAll(_VElementChain& list) {
  int count = 0;
  for (_VElement* e = list.head; e != nullptr; e = e->next) {
    CW3Entity* visual = static_cast<CW3Entity*>(e);
    SEntity* entity = visual->GetServerEntity();
    // A visual without a server entity has nothing to choose an animation from.
    if (entity == nullptr) continue;
    SW3AnimChoice choice;
    if (ChooseAnimation(visual, entity, &choice)) ++count;
  }
  return count;
}

SAnimationRun RunAnimationScenario(bool animate, int frames) {
  CVisualTestServer game;
  GameServer* server = game.Server();
  SAnimationRun run;
  // Declared outside the block of the world, so they are destroyed after the world whose types
  // point at them.
  SDvaObject stand(9), stand2(14), walk(9), walk2(11), walk3(7), death(29);
  {
    CTestWorld world;
    g_W3EntityControl.PreStartGame();
    g_W3EntityControl.Init(nullptr, nullptr);
    for (WORD type : {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_BUILDING, TT_TREE}) {
      SEntityType& t = world.Type(type);
      DvaSet(t.vsDefault, {&stand.instance, &stand2.instance});
      // Not every type has a move or die shell, hence the null checks.
      if (t.MoveShell != nullptr) DvaSet(t.MoveShell->VisualShell, {&walk.instance, &walk2.instance, &walk3.instance});
      if (t.DieShell != nullptr) DvaSet(t.DieShell->VisualShell, {&death.instance});
    }
    const std::vector<SEntity*> units = SpawnVisualTestUnits(world, 6, 5, 12, 13, 50);
    const SW3ViewRegion region = SW3ViewRegion::Rect(0, 0, kTestMapSize - 1, kTestMapSize - 1);
    for (int frame = 0; frame < frames; ++frame) {
      if (frame == 35) g_pCADie->Kill(units[2], 0, 0, nullptr, 255);
      // New goals go out on frames 0, 20, 40 and so on, six times in 120 frames, in both runs
      // alike.
      if (frame % 20 == 0) SendVisualTestUnitsToRandomGoals(units);
      server->Think();
      g_W3EntityControl.Think();
      // The only difference between the two runs; everything outside this branch must stay common
      // to both.
      if (animate) {
        run.animated += DvaChooseAll(g_W3EntityControl.GetMobileList());
        run.animated += DvaChooseAll(*g_W3EntityControl.GetStaticList());
        g_W3EntityControl.WalkVisible(region, world.MapEntity()->Id, frame % 2);
        g_W3EntityControl.Sort();
      }
      game.Gather(run.gathered);
    }
    // Drawn after the last frame, these show where the stream stands: one extra draw during the
    // animated run would shift them, even if no check value had changed yet.
    for (int i = 0; i < 4; ++i) run.random.push_back(CSyncRand::st_Global.Next());
    g_W3EntityControl.EndGame();
  }
  return run;
}

TEST(DeterminismVisualAnimation, ChoosingAnimationsLeavesCheckValuesAndRandomNumbersAlone) {
  const SAnimationRun plain = RunAnimationScenario(false, 120);
  const SAnimationRun animated = RunAnimationScenario(true, 120);
  // Rules out two empty lists passing as equal.
  ASSERT_EQ(plain.gathered.size(), 4u);
  EXPECT_EQ(plain.gathered, animated.gathered);
  EXPECT_EQ(plain.random, animated.random);
  // Every frame chose animations for the game's entities.
  EXPECT_GT(animated.animated, 120 * 10);
  // Pinned.
  EXPECT_EQ(animated.gathered.back(), 40724595044ull);
}

}  // namespace
