/*
 * Checks wall records, first as bare geometry and then as entities in a running world. The early
 * tests call EntityAreaSinCos and CEntityArea::Create with no world, so ends, type and scale come
 * from the arguments alone. The WallTest cases build a fresh world for each test and hand their
 * records to entities, because joins, deaths and gates depend on neighbours. Order matters there:
 * of a post and a piece, the one made second does the linking, and a kill takes effect only when
 * the Die controller runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

TEST(EntityAreaSinCos, MatchesTheLibraryToSinglePrecisionAndPinsItsBits) {
  // Order-dependent hash of every result, wrapping at 32 bits. Changing the range, the step of
  // 0.37 or the order of sine and cosine changes the pinned value as much as changing the function
  // does.
  DWORD mix = 0;
  float worst = 0.0f;
  // Covers -740 to 740 degrees, a little over two full turns each way, so the reduction of angles
  // beyond one turn is tested for both signs.
  for (int i = -2000; i <= 2000; ++i) {
    const float degrees = static_cast<float>(i) * 0.37f;
    const float a = degrees * 0.017453292f;
    float s = 0.0f;
    float c = 0.0f;
    EntityAreaSinCos(a, &s, &c);
    // The reference is computed in double and only then rounded to float, so the difference
    // measures the function's own error. Floats between 0.5 and 1 lie 2^-24, about 5.96e-8, apart,
    // which is why the limit below passes one step there but not two.
    worst = std::max(worst, std::fabs(s - static_cast<float>(std::sin(static_cast<double>(a)))));
    worst = std::max(worst, std::fabs(c - static_cast<float>(std::cos(static_cast<double>(a)))));
    DWORD bits[2];
    std::memcpy(&bits[0], &s, 4);
    std::memcpy(&bits[1], &c, 4);
    mix = (mix * 31u + bits[0]) * 31u + bits[1];
  }
  // Correctly rounded or one step off.
  EXPECT_LE(worst, 6.0e-8f);
  // The bits every machine and build must give.
  EXPECT_EQ(mix, 1723645196u);
}

TEST(EntityAreaSinCos, QuarterTurnsAndBadAnglesAreExact) {
  // A NaN, an infinity and an angle as large as 3.0e9 are all answered like angle zero: sine 0,
  // cosine 1.
  const struct {
    float radians, sine, cosine;
  } cases[] = {
      {0.0f, 0.0f, 1.0f},
      {-0.0f, -0.0f, 1.0f},
      {NAN, 0.0f, 1.0f},
      {INFINITY, 0.0f, 1.0f},
      {3.0e9f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    // 7 is no possible sine or cosine, so an output that the function leaves unwritten fails the
    // comparison.
    float s = 7.0f;
    float co = 7.0f;
    EntityAreaSinCos(c.radians, &s, &co);
    EXPECT_EQ(s, c.sine) << c.radians;
    EXPECT_EQ(co, c.cosine) << c.radians;
  }
}

TEST(EntityArea, EndsLieHalfTheLengthAlongTheDirection) {
  // Direction 0 points along +y and the given point is the centre: 30 - 5 = 25 for the start and
  // 30 + 5 = 35 for the end.
  std::unique_ptr<CEntityArea> north(CEntityArea::Create(nullptr, 20.0f, 30.0f, 2.0f, 0.0f, 10.0f, 1, 0.0f, 0));
  EXPECT_EQ(north->start.x, 20.0f);
  EXPECT_EQ(north->start.y, 25.0f);
  EXPECT_EQ(north->end.y, 35.0f);
  EXPECT_EQ(north->end.z, 2.0f);
  std::unique_ptr<CEntityArea> east(CEntityArea::Create(nullptr, 20.0f, 30.0f, 0.0f, 90.0f, 10.0f, 1, 0.0f, 0));
  // 90 degrees points along +x. Its radians are rounded in float, so the ends are compared with a
  // tolerance, unlike those of direction 0.
  EXPECT_NEAR(east->start.x, 15.0f, 1e-5f);
  EXPECT_NEAR(east->end.x, 25.0f, 1e-5f);
  EXPECT_NEAR(east->end.y, 30.0f, 1e-5f);
  // A post has no length: both ends on its centre, drawn unstretched.
  std::unique_ptr<CEntityArea> post(CEntityArea::Create(nullptr, 20.0f, 30.0f, 1.0f, 45.0f, 0.0f, 2, 0.0f, 1));
  EXPECT_EQ(post->start.x, 20.0f);
  EXPECT_EQ(post->start.y, 30.0f);
  EXPECT_EQ(post->end.x, 20.0f);
  EXPECT_EQ(post->end.y, 30.0f);
  EXPECT_EQ(post->GetScale(), 1.0f);
  EXPECT_EQ(post->GetTypeId(), 192580009u);
  EXPECT_EQ(post->refCount, 0);
  EXPECT_EQ(post->openLevel, 0.0f);
}

TEST(EntityArea, LengthChoosesTheTypeAndTheScale) {
  // In style 0 a length inside the band around the nominal one is drawn at 1.0; outside it, the
  // scale is the length divided by the nearer band edge. Around 10 the edges are 8.4 and 11.6, so
  // 8 gives 8 / 8.4 and 12 gives 12 / 11.6. Style 1 divides by the nominal length itself: 7.5 at
  // scale 1.25 means a nominal 6.
  const struct {
    BYTE style;
    LONG kind;
    float length;
    DWORD type;
    float scale;
  } cases[] = {
      {0, 1, 4.9f, 192580036u, 1.0f},         // half 2.45: short
      {0, 1, 5.0f, 119780093u, 1.0f},         // half 2.5: medium
      {0, 1, 4.0f, 192580036u, 4.0f / 4.4f},  // short, below the band
      {0, 1, 8.0f, 119780094u, 8.0f / 8.4f},  // long, below the band
      {0, 1, 11.0f, 119780094u, 1.0f},        // within 1.6 of 10
      {0, 1, 11.6f, 119780094u, 1.0f},        // at the band's edge
      {0, 1, 12.0f, 119780094u, 12.0f / 11.6f},
      {0, 3, 4.0f, 73374832u, 4.0f / 8.4f},   // a gate keeps its type
      {1, 1, 7.5f, 192580013u, 1.25f},        // no band in style 1
      {1, 1, 9.0f, 192580017u, 1.0f},
      {1, 2, 0.0f, 192580009u, 1.0f},
      {2, 1, 7.5f, 119780093u, 1.0f},         // an unknown style draws 1.0
  };
  for (const auto& c : cases) {
    std::unique_ptr<CEntityArea> piece(
        CEntityArea::Create(nullptr, 0.0f, 0.0f, 0.0f, 30.0f, c.length, c.kind, 0.0f, c.style));
    // The style is cast because a BYTE would be printed as a character.
    EXPECT_EQ(piece->GetTypeId(), c.type) << int(c.style) << " " << c.length;
    EXPECT_FLOAT_EQ(piece->GetScale(), c.scale) << int(c.style) << " " << c.length;
  }
  // A type id that is not in the style's list gets the nominal length 1.
  EXPECT_EQ(GetWallNominalLength(0, 12345u), 1.0f);
}

// Wall entities standing in the test world.
struct WallTest : ::testing::Test {
  // The shape table is set up once for the suite, before the first world is built.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override { w = std::make_unique<CAttributeTestWorld>(); }
  void TearDown() override { w.reset(); }

  CWorldAttribute* World() { return GetEntityWorld(w->World().MapEntity()); }
  // An entity at the record's position, owning the record.
  SEntity* Make(CEntityArea* area, WORD type = TT_TREE, BYTE owner = 1) {
    // The position is copied before the record is handed to the new entity. The cell comes from
    // cutting off the fraction, so a centre at 26.02 stands in cell 26.
    Vec3 place = area->position;
    const CellPos cell{static_cast<SHORT>(place.x), static_cast<SHORT>(place.y), 0};
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), cell, type, owner, &place, 0, area, 0.0f);
  }
  SEntity* Post(float x, float y) { return Make(CEntityArea::Create(World(), x, y, 0.0f, 0.0f, 0.0f, 2, 0.0f, 0)); }
  // A piece along +x from its start point.
  SEntity* Piece(float startX, float y, float length, LONG kind = 1, BYTE owner = 1) {
    // Create takes the centre, hence the added half length: a start of 21 with length 10 gives
    // centre 26 and ends at 21 and 31.
    return Make(CEntityArea::Create(World(), startX + length * 0.5f, y, 0.0f, 90.0f, length, kind, 0.0f, 0),
                TT_TREE, owner);
  }
  // Runs one step of the Die controller alone; nothing else in the world advances.
  void Step() { g_pCADie->Run(); }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(WallTest, APostJoinsThePieceEndsOnItAndAPieceJoinsThePostsOfItsCells) {
  SEntity* a = Piece(21.0f, 21.0f, 10.0f);  // start on the first post
  SEntity* b = Piece(11.0f, 21.0f, 10.0f);  // end on it
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetEntityArea(a)->startJoined, 0);  // no post yet
  SEntity* post = Post(21.0f, 21.0f);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(GetEntityArea(post)->entity, post);
  // The post counts the piece ends joined to it: the start of a and the end of b.
  EXPECT_EQ(GetEntityArea(post)->refCount, 2);
  EXPECT_EQ(GetEntityArea(a)->startJoined, 1);
  EXPECT_EQ(GetEntityArea(a)->endJoined, 0);
  EXPECT_EQ(GetEntityArea(b)->endJoined, 1);
  // A piece made after the posts joins both of its ends.
  SEntity* second = Post(41.0f, 21.0f);
  EXPECT_EQ(GetEntityArea(second)->refCount, 0);  // a ends at 31
  SEntity* c = Piece(21.0f, 21.0f, 20.0f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetEntityArea(c)->startJoined, 1);
  EXPECT_EQ(GetEntityArea(c)->endJoined, 1);
  // The new piece runs from 21 to 41, so it adds one to each post's count.
  EXPECT_EQ(GetEntityArea(post)->refCount, 3);
  EXPECT_EQ(GetEntityArea(second)->refCount, 1);
}

TEST_F(WallTest, AnEndTwoHundredthsOffIsJoinedOnlyByThePiecesOwnLink) {
  // The post's link: the start is 0.02 away.
  SEntity* piece = Piece(21.02f, 21.0f, 8.0f);
  // Made after the piece, so the post does the linking, and its test of distance is too strict for
  // a gap of 0.02.
  SEntity* post = Post(21.0f, 21.0f);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(GetEntityArea(post)->refCount, 0);
  EXPECT_EQ(GetEntityArea(piece)->startJoined, 0);
  // The piece's link: the same cell is enough.
  SEntity* later = Piece(21.02f, 25.0f, 8.0f);
  SEntity* laterPost = Post(21.0f, 25.0f);
  (void)later;
  EXPECT_EQ(GetEntityArea(laterPost)->refCount, 0);
  // Made after the post, so the piece does the linking: 21.02 falls in cell 21, the post's own.
  // The earlier piece on this row stays unjoined, which leaves the count at 1.
  SEntity* third = Piece(21.02f, 25.0f, 8.0f);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(GetEntityArea(third)->startJoined, 1);
  EXPECT_EQ(GetEntityArea(laterPost)->refCount, 1);
}

TEST_F(WallTest, APostDiesWithItsLastPiece) {
  SEntity* post = Post(21.0f, 21.0f);
  SEntity* a = Piece(21.0f, 21.0f, 10.0f);
  SEntity* b = Piece(11.0f, 21.0f, 10.0f);
  ASSERT_NE(b, nullptr);
  // Ids are kept because the entities are gone after their steps; a stale id resolves to null,
  // while the pointer could no longer be read.
  const EntityId postId = post->Id;
  const EntityId aId = a->Id;
  ASSERT_EQ(GetEntityArea(post)->refCount, 2);

  // The piece dies at the Die controller's step.
  g_pCADie->Kill(a, 0, 0, nullptr, 255);
  EXPECT_TRUE(g_pCADie->IsDying(a));
  // Kill only marks the piece as dying. Its join is given up when the step removes it, so the post
  // still counts both.
  EXPECT_EQ(GetEntityArea(post)->refCount, 2);
  // A second kill of a dying entity changes nothing.
  g_pCADie->Kill(a, 0, 0, nullptr, 255);
  Step();
  EXPECT_EQ(aId.Resolve(), nullptr);
  EXPECT_EQ(GetEntityArea(post)->refCount, 1);
  EXPECT_EQ(post->DeadTime, 0u);
  EXPECT_NE(postId.Resolve(), nullptr);

  // The last piece takes the post with it.
  g_pCADie->Kill(b, 0, 0, nullptr, 255);
  Step();
  EXPECT_EQ(GetEntityArea(post)->refCount, 0);
  // The step that removes the last piece only marks the post as dying, so the post itself needs
  // one more step to go.
  EXPECT_TRUE(g_pCADie->IsDying(post));
  Step();
  EXPECT_EQ(postId.Resolve(), nullptr);
}

TEST_F(WallTest, AFallingPostClearsTheJoinsOfThePiecesOnIt) {
  SEntity* post = Post(21.0f, 21.0f);
  SEntity* a = Piece(21.0f, 21.0f, 10.0f);
  SEntity* b = Piece(11.0f, 21.0f, 10.0f);
  g_pCADie->Kill(post, 0, 0, nullptr, 255);
  Step();
  // The pieces outlive the post, so their flags must not go on naming a join that no longer
  // exists.
  EXPECT_EQ(GetEntityArea(a)->startJoined, 0);
  EXPECT_EQ(GetEntityArea(b)->endJoined, 0);
  EXPECT_EQ(GetEntityArea(a)->endJoined, 0);
}

TEST_F(WallTest, AGateOpensForTheOwnersMoversOnlyAndClosesAgain) {
  SEntity* gate = Piece(36.0f, 41.0f, 10.0f, 3, 1);
  ASSERT_NE(gate, nullptr);
  CEntityArea* area = GetEntityArea(gate);
  ASSERT_EQ(area->kind, kEntityAreaGate);
  // Beside it: another owner's soldier and the owner's tower (no Move data).
  Vec3 near{42.0f, 43.0f, 0.0f};
  SEntity* enemy = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{42, 43, 0}, TT_SOLDIER, 2,
                                                       &near, 0, nullptr, 0.0f);
  SEntity* tower = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{40, 43, 0}, TT_TOWER, 1,
                                                       nullptr, 0, nullptr, 0.0f);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(tower, nullptr);
  // Twelve updates are more than the ten a full opening takes, so even a slow start of an opening
  // would show.
  for (int i = 0; i < 12; ++i) area->UpdateGate();
  EXPECT_EQ(area->openLevel, 0.0f);

  SEntity* friendly = w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{42, 42, 0}, TT_SOLDIER,
                                                          1, &near, 0, nullptr, 0.0f);
  ASSERT_NE(friendly, nullptr);
  // Opening takes ten updates: still below 1 after nine, exactly 1 after the tenth, and held there
  // by the eleventh.
  for (int i = 0; i < 9; ++i) area->UpdateGate();
  EXPECT_LT(area->openLevel, 1.0f);
  area->UpdateGate();
  EXPECT_EQ(area->openLevel, 1.0f);
  area->UpdateGate();
  EXPECT_EQ(area->openLevel, 1.0f);

  CAOnWorld::RemoveFromCells(friendly);
  // At 100,100 the soldier is far from the gate, which then closes at the pace it opened: above 0
  // after nine updates, exactly 0 after ten.
  CAOnWorld::RelocateEntity(friendly, Vec3{100.0f, 100.0f, 0.0f}, nullptr);
  for (int i = 0; i < 9; ++i) area->UpdateGate();
  EXPECT_GT(area->openLevel, 0.0f);
  area->UpdateGate();
  EXPECT_EQ(area->openLevel, 0.0f);
  // A wall piece never opens.
  SEntity* wall = Piece(36.0f, 45.0f, 10.0f, 1, 1);
  GetEntityArea(wall)->UpdateGate();
  EXPECT_EQ(GetEntityArea(wall)->openLevel, 0.0f);
}

TEST_F(WallTest, SetKindRetypesTheEntity) {
  SEntity* piece = Piece(21.0f, 31.0f, 10.0f);
  ASSERT_NE(piece, nullptr);
  // The tower type borrows the gate's unique id, so that the type SetKind looks for exists in the
  // test world's table.
  w->World().Type(TT_TOWER).etiIndex.dwUniqueId = 73374832u;  // style 0's gate
  // The table is installed again after the id was edited. Stepping one back from entry 1 gives the
  // address of entry 0, its start.
  SetGlobalEntityTypes(GetEntityType(1) - 1, kTestTypeCount);
  GetEntityArea(piece)->SetKind(0);
  EXPECT_EQ(GetEntityArea(piece)->kind, kEntityAreaGate);
  // The type index and the type pointer must change together, or the entity would be described by
  // two different types.
  EXPECT_EQ(piece->wTypeIndex, TT_TOWER);
  EXPECT_EQ(piece->pType, GetEntityType(TT_TOWER));
  GetEntityArea(piece)->SetKind(1);
  EXPECT_EQ(GetEntityArea(piece)->kind, kEntityAreaWall);
}

}  // namespace
