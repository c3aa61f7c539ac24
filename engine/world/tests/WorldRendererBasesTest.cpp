// The world renderer's frame registers with the decals the building base of
// every visual entity standing on the shown map whose entity has a level of
// its own placed in it, and shifts the decals of a shown level by half its
// link grid.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/GroundDecalRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "engine/world/tests/WorldRendererFixture.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"

namespace {

class WorldRendererBasesTest : public WorldRendererFixture {
 protected:
  void SetUp() override {
    WorldRendererFixture::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    ASSERT_TRUE(LoadTestSyncTable());
    MakeRenderer();
    m_pWorld = std::make_unique<CTestWorld>();
    m_pRenderer->SetMap(m_pWorld->Map());
    m_pRenderer->GetEntities()->SetDrawList(&m_List);
  }
  void TearDown() override {
    for (SEntity* e : m_Spawned) e->pVisual = nullptr, e->apData[ED_ONSHELTER] = nullptr;
    if (m_pRenderer != nullptr && m_pRenderer->GetEntities() != nullptr) m_pRenderer->GetEntities()->SetDrawList(nullptr);
    delete m_pRenderer;
    m_pRenderer = nullptr;
    m_pWorld.reset();
    WorldRendererFixture::TearDown();
  }
  // A visual entity of a new entity at the cell, with the level as its own
  // (none: no shelter data).
  SEntity* Add(SHORT x, SHORT y, CMap* level) {
    SEntity* e = m_pWorld->Spawn(TT_TREE, 1, x, y);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return nullptr;
    m_Visuals.push_back(std::make_unique<CW3Entity>());
    CW3Entity* visual = m_Visuals.back().get();
    visual->m_Id = e->Id;
    e->pVisual = visual;
    m_Spawned.push_back(e);
    if (level != nullptr) {
      m_Shelters.push_back(std::make_unique<SOnShelterData>(SOnShelterData{level, nullptr, EntityId{}, EntityId{}}));
      e->apData[ED_ONSHELTER] = m_Shelters.back().get();
    }
    m_List.push_back(visual);
    return e;
  }

  std::unique_ptr<CTestWorld> m_pWorld;
  std::vector<CW3Entity*> m_List;
  std::vector<std::unique_ptr<CW3Entity>> m_Visuals;
  std::vector<std::unique_ptr<SOnShelterData>> m_Shelters;
  std::vector<SEntity*> m_Spawned;
};

}  // namespace

// A 3 x 2 level with link grid 4 x 6 stands on the shown map: it covers cells
// (2, 3) .. (4, 4); its vertex (0, 2) is marked, so cell (0, 1) of the level,
// the shown map's (2, 4), opens onto the map. A level not placed in a world,
// an entity without a level and one on another map give no base.
TEST_F(WorldRendererBasesTest, TheFrameRegistersTheOwnLevelsOfTheEntitiesOnTheShownMap) {
  CMap level(3, 2, nullptr);
  level.m_LinkGrid.lWidth = 4;
  level.m_LinkGrid.lHeight = 6;
  level.m_LinkGrid.marks.assign(12, 0);
  level.m_LinkGrid.marks[0 + 2 * 4] = 2;
  CMap plain(3, 2, nullptr);
  CMap elsewhere(3, 2, nullptr);
  elsewhere.m_LinkGrid = level.m_LinkGrid;
  SEntity* carrier = Add(10, 10, &level);
  ASSERT_NE(carrier, nullptr);
  carrier->fpPos.z = 1.25f;
  Add(14, 10, &plain);
  Add(18, 10, nullptr);
  SEntity* away = Add(22, 10, &elsewhere);
  ASSERT_NE(away, nullptr);
  away->mpPos.eidMap = EntityId{};
  DrawFrame();
  const std::vector<SDecalBaseEntry>& bases = m_pRenderer->GetDecals()->GetBases();
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].base->map, &level);
  EXPECT_EQ(bases[0].base->level, 1.25f);
  EXPECT_EQ(bases[0].x0, 2);
  EXPECT_EQ(bases[0].y0, 3);
  EXPECT_EQ(bases[0].x1, 4);
  EXPECT_EQ(bases[0].y1, 4);
  struct SCase {
    LONG x, y;
    bool clear;
  };
  const SCase cases[] = {{2, 3, true}, {4, 4, true}, {2, 4, false}, {1, 3, false}, {5, 4, false}};
  for (const SCase& c : cases)
    EXPECT_EQ(m_pRenderer->GetDecals()->IsCellOnClearBase(c.x, c.y), c.clear) << c.x << " " << c.y;
  // The next frame registers them anew, once.
  DrawFrame();
  EXPECT_EQ(m_pRenderer->GetDecals()->GetBases().size(), 1u);
  // Gone from the list, gone from the next frame.
  m_List.clear();
  DrawFrame();
  EXPECT_TRUE(m_pRenderer->GetDecals()->GetBases().empty());
}

TEST_F(WorldRendererBasesTest, AShownLevelPlacedInAWorldShiftsTheDecalsByHalfItsLinkGrid) {
  DrawFrame();
  EXPECT_EQ(m_pRenderer->GetDecals()->GetLevelShiftWidth(), 0);
  EXPECT_EQ(m_pRenderer->GetDecals()->GetLevelShiftHeight(), 0);
  m_pWorld->Map()->m_LinkGrid.lWidth = 4;
  m_pWorld->Map()->m_LinkGrid.lHeight = 6;
  DrawFrame();
  EXPECT_EQ(m_pRenderer->GetDecals()->GetLevelShiftWidth(), 4);
  EXPECT_EQ(m_pRenderer->GetDecals()->GetLevelShiftHeight(), 6);
  m_pWorld->Map()->m_LinkGrid = SMapLinkGrid{};
}
