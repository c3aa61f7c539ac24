// The wall's site as the command services make it: the area record of the
// piece, the site of the piece type that record names, and the site's
// registration.
#include <gtest/gtest.h>

#include <memory>

#include "gameserver/commands/CommandServices.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Piece types of the first wall style: the long piece and the post.
constexpr DWORD kLongPieceId = 119780094u;
constexpr DWORD kPostId = 119780092u;

struct WallServices : ::testing::Test {
  void SetUp() override {
    w = std::make_unique<CAttributeTestWorld>();
    w->World().Type(TT_BUILDING).etiIndex.dwUniqueId = kLongPieceId;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    w->World().CellTarget(30, 30).GetMapPos(&start);
  }
  void TearDown() override { w.reset(); }

  std::unique_ptr<CAttributeTestWorld> w;
  MapPos start;
};

TEST_F(WallServices, AWallGetsTheSiteOfItsPieceTypeWithItsAreaAcrossTheCentre) {
  ICommandServices* services = GetCommandServices();
  SEntity* site = services->CreateWall(&w->World().Type(TT_BUILDING), start, 8.0f, 90.0f, 0.0f, 1);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->wTypeIndex, TT_BUILDING);
  EXPECT_EQ(site->Owner, 1);
  const CEntityArea* area = GetEntityArea(site);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->kind, kEntityAreaWall);
  EXPECT_EQ(area->entity, site);
  // Rotation 90: the ends lie 4 units either side along the first axis.
  EXPECT_FLOAT_EQ(area->start.x, start.fp.x - 4.0f);
  EXPECT_FLOAT_EQ(area->end.x, start.fp.x + 4.0f);
  EXPECT_NEAR(area->start.y, start.fp.y, 1e-5f);
  EXPECT_NEAR(area->end.y, start.fp.y, 1e-5f);
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  EXPECT_NE(part->Flags & kOnBuildMade, 0);

  services->RegisterWallSite(site, 1);
  // The site left the world areas but keeps its wall record (a saved game
  // stores it with the site), and it is listed.
  EXPECT_EQ(GetEntityArea(site), area);
  EXPECT_EQ(area->entity, site);
  EXPECT_EQ(site->pAreaEntity, nullptr);
  EXPECT_EQ(site->pAreaObstacle, nullptr);
  CEntityList* planned = g_pCAOnBuild->GetUnstartedSites(1);
  ASSERT_NE(planned, nullptr);
  EXPECT_TRUE(planned->Contains(site));
}

TEST_F(WallServices, APostOfATypeTheGameLacksGivesNoSiteAndLeavesNothing) {
  // No type carries the post's id: the record is freed (the leak check
  // of the test build sees it otherwise).
  ASSERT_EQ(GetEntityTypeIndexByUniqueId(kPostId), 0);
  EXPECT_EQ(GetCommandServices()->CreateWall(&w->World().Type(TT_BUILDING), start, 0.0f, 0.0f, 0.0f, 1), nullptr);
  EXPECT_EQ(GetCommandServices()->CreateWall(&w->World().Type(TT_BUILDING), start, -3.0f, 0.0f, 0.0f, 1), nullptr);
  // A post of a type the game has.
  w->World().Type(TT_TOWER).etiIndex.dwUniqueId = kPostId;
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  SEntity* post = GetCommandServices()->CreateWall(&w->World().Type(TT_BUILDING), start, 0.0f, 0.0f, 0.0f, 2);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->wTypeIndex, TT_TOWER);
  ASSERT_NE(GetEntityArea(post), nullptr);
  EXPECT_EQ(GetEntityArea(post)->kind, kEntityAreaPost);
}

TEST_F(WallServices, AStartOffEveryMapGivesNoSite) {
  MapPos nowhere = start;
  nowhere.eidMap = EntityId();
  EXPECT_EQ(GetCommandServices()->CreateWall(&w->World().Type(TT_BUILDING), nowhere, 8.0f, 0.0f, 0.0f, 1), nullptr);
}

}  // namespace
