/*
 * Checks the shelter data that entities receive from their type's OnShelterShell, and how the two
 * bulk removals treat such entities. The fixture gives the gold mine type a shell before any mine
 * is created; trees serve as the type without one. ReleaseAll takes the shelters and leaves the
 * tree, KillAll does the reverse.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/OnShelter.h"
#include "world/attributes/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

struct OnShelterTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    auto shell = std::make_unique<OnShelterShell>();
    // The three values differ from each other, so a field copied into the wrong place would show.
    shell->wType = 0x1234;
    shell->cMode = 2;
    shell->cFlags = 0x81;
    w->World().Type(TT_GOLDMINE).OnShelterShell = std::move(shell);
  }
  void TearDown() override { w.reset(); }
  SEntity* Make(WORD type, SHORT x, SHORT y) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 12, nullptr, 0,
                                               nullptr, 0.0f);
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(OnShelterTest, AShellWithoutAnInteriorMapGivesDataWithoutMapOrLayer) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  ASSERT_NE(mine, nullptr);
  const CShelterData* data = g_pCAOnShelter->GetShelterData(mine);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->m_wType, 0x1234);
  EXPECT_EQ(data->m_cMode, 2);
  EXPECT_EQ(data->m_cFlags, 0x81);
  // The entity's pointer leads to the layer inside its shelter data and is valid only as long as
  // that data exists.
  ASSERT_EQ(mine->GetOnShelter(), &data->m_Layer);
  EXPECT_EQ(mine->GetOnShelter()->pShelterMap, nullptr);
  EXPECT_EQ(mine->GetOnShelter()->pMapGrid, nullptr);
  EXPECT_FALSE(IsMapEntity(mine));
  EXPECT_FALSE(mine->IsShelterWorld());
  // Types without the shell get none; the map entity's record is not a part.
  EXPECT_EQ(g_pCAOnShelter->GetShelterData(Make(TT_TREE, 30, 30)), nullptr);
  EXPECT_EQ(g_pCAOnShelter->GetShelterData(w->World().MapEntity()), nullptr);
  EXPECT_NE(w->World().MapEntity()->GetOnShelter(), nullptr);
}

TEST_F(OnShelterTest, AtTheEndEveryShelterIsReleasedOnceWithoutADeath) {
  SEntity* a = Make(TT_GOLDMINE, 20, 20);
  SEntity* b = Make(TT_GOLDMINE, 30, 30);
  SEntity* tree = Make(TT_TREE, 40, 40);
  ASSERT_NE(b, nullptr);
  // The ids are copied before the release, because Resolve on a copy tells afterwards whether the
  // entity still exists.
  const EntityId ids[2] = {a->Id, b->Id};
  const EntityId treeId = tree->Id;
  // Counted after all three are created: the two mines leave the active chain and the tree stays,
  // hence active - 2 below.
  const DWORD active = w->World().Manager().GetActiveChain().dwCount;
  g_pCAOnShelter->ReleaseAll();
  EXPECT_EQ(w->World().Manager().GetActiveChain().dwCount, active - 2);
  for (const EntityId& id : ids) EXPECT_EQ(id.Resolve(), nullptr);
  EXPECT_EQ(a->GetOnShelter(), nullptr);
  // The mine is gone without having passed through the Die controller.
  EXPECT_FALSE(g_pCADie->IsDying(a));
  EXPECT_NE(treeId.Resolve(), nullptr);
  EXPECT_EQ(tree->DeadTime, 0u);
  EXPECT_NE(w->World().MapEntity()->GetOnShelter(), nullptr);
  // A second call finds no shelter left and must not lower the count again.
  g_pCAOnShelter->ReleaseAll();
  EXPECT_EQ(w->World().Manager().GetActiveChain().dwCount, active - 2);
}

TEST_F(OnShelterTest, KillAllSkipsSheltersAndMapEntities) {
  SEntity* mine = Make(TT_GOLDMINE, 20, 20);
  SEntity* tree = Make(TT_TREE, 40, 40);
  const EntityId mineId = mine->Id;
  const EntityId treeId = tree->Id;
  const EntityId mapId = w->World().MapEntity()->Id;
  g_pCADie->KillAll();
  // The flag is back at 0 once the call returns, and the tree is already gone without a further
  // frame.
  EXPECT_EQ(g_pCADie->m_bKillAll, 0);
  EXPECT_EQ(treeId.Resolve(), nullptr);
  EXPECT_NE(mineId.Resolve(), nullptr);
  EXPECT_NE(mapId.Resolve(), nullptr);
}

}  // namespace
