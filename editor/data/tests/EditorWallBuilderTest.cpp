// The editor's wall builder: snapping to the owner's wall ends and
// replacing wall posts.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorWallBuilder.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"

namespace {

// Serves for grid positions as well as for offsets from a cell, so negative values are valid
// input.
CellPos WallCell(int x, int y) {
  CellPos c;
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  return c;
}

// Types: 1 the world, 2 the dimension, 3 a wall piece.
class EditorWallBuilderTest : public ::testing::Test {
 protected:
  // Four entries for three types: index 0 stays at its defaults and the types are counted from 1.
  EditorWallBuilderTest() : m_Types(4), m_Grid(64, 64) {
    for (WORD i = 1; i <= 3; ++i) {
      // The unique ids are 7001 to 7003. They differ from the indices 1 to 3, so passing one where
      // the other is needed does not work by chance.
      m_Types[i].etiIndex.dwUniqueId = 7000u + i;
      m_Types[i].cType = i == 3 ? 2 : 5;
    }
    // The global table is given the vector's own storage and the last index, 3, not the vector's
    // size. The vector must not grow while the table is set, as that would move the types.
    SetGlobalEntityTypes(m_Types.data(), 3);
    InitFastMathTables();
  }
  ~EditorWallBuilderTest() override {
    // The world goes first, while the types its entities were made from are still there. The
    // global table is cleared last, and the vector itself is destroyed only after this body has
    // run.
    m_Holder.Release();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  // The world is created here and not in the constructor because ASSERT macros cannot be used in
  // one. A result of 0 means success.
  void SetUp() override { ASSERT_EQ(m_Holder.Create(false), 0); }
  CEditorWorld& World() { return *m_Holder.GetWorld(); }
  // A wall entity of the owner covering the 3 x 3 cells around the cell.
  SEntity* Wall(int x, int y, BYTE owner, const CEntityAreaBox& box) {
    // These are nine offsets relative to the wall's own cell, from -1 to 1 on both axes, not grid
    // positions.
    std::vector<CellPos> around;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) around.push_back(WallCell(dx, dy));
    SEntity* e = World().CreateEntityAt(&m_Grid, WallCell(x, y), 3, owner, &around, 0, 0);
    // The box is attached in a second step and only to an entity that was created. A failed
    // creation comes back as null, which the tests assert on.
    if (e != nullptr) World().SetAreaBox(e, box);
    return e;
  }
  static CEntityAreaBox Post(float x, float y) {
    CEntityAreaBox box;
    box.fpCenter = {x, y, 0.0f};
    box.ucKind = CEntityAreaBox::KIND_POST;
    return box;
  }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  DimensionGrid m_Grid;
};

TEST_F(EditorWallBuilderTest, AStartNearerThanTheSnapDistanceTakesTheEnd) {
  // Small coordinates: 11.3f - 8 is not below 3.3f, as 43.3f - 40 would be.
  ASSERT_NE(Wall(4, 4, 0, Post(8.0f, 8.0f)), nullptr);
  CEditorWallBuilder builder(World(), m_Grid, 0);
  // At a distance of 3.2 the start takes over the whole end point, height included, so z goes from
  // 7 to 0. At 3.3 the point comes back as it was given, with its z of 7.
  const Vec3 snapped = builder.SnapToWallEnd(11.2f, 8.0f, 7.0f);
  EXPECT_FLOAT_EQ(snapped.x, 8.0f);
  EXPECT_FLOAT_EQ(snapped.y, 8.0f);
  EXPECT_FLOAT_EQ(snapped.z, 0.0f);
  const Vec3 kept = builder.SnapToWallEnd(11.3f, 8.0f, 7.0f);
  EXPECT_FLOAT_EQ(kept.x, 11.3f);
  EXPECT_FLOAT_EQ(kept.z, 7.0f);
}

TEST_F(EditorWallBuilderTest, SegmentEndsAttractAndOtherOwnersNever) {
  CEntityAreaBox segment;
  segment.fpCenter = {40.0f, 40.0f, 0.0f};
  segment.fLength = 4.0f;
  segment.ucKind = CEntityAreaBox::KIND_SEGMENT;
  ASSERT_NE(Wall(20, 20, 1, segment), nullptr);
  // The end is asked from the box itself, so the test does not depend on which way the segment
  // points.
  const Vec3 end = segment.GetEnd(1);
  CEditorWallBuilder mine(World(), m_Grid, 1), theirs(World(), m_Grid, 2);
  // Half a unit on both axes is about 0.71 away, well inside the distance of 3.2 that still snaps.
  const Vec3 near{end.x + 0.5f, end.y + 0.5f, 0.0f};
  const Vec3 snapped = mine.SnapToWallEnd(near.x, near.y, 0.0f);
  EXPECT_FLOAT_EQ(snapped.x, end.x);
  EXPECT_FLOAT_EQ(snapped.y, end.y);
  // World, grid and point are the same as before; only the builder's owner differs, 2 against the
  // wall's 1.
  const Vec3 kept = theirs.SnapToWallEnd(near.x, near.y, 0.0f);
  EXPECT_FLOAT_EQ(kept.x, near.x);
  EXPECT_FLOAT_EQ(kept.y, near.y);
}

TEST_F(EditorWallBuilderTest, OnlyPostsAboveTheValueAreReplacedAtTheirCell) {
  CEntityAreaBox low, high;
  low.ucKind = high.ucKind = CEntityAreaBox::KIND_SEGMENT;
  // The two lengths lie on either side of the limit: the piece of 4.0 is not found even at its own
  // cell, the one of 4.5 is.
  low.fLength = 4.0f;
  high.fLength = 4.5f;
  ASSERT_NE(Wall(10, 10, 0, low), nullptr);
  SEntity* tall = Wall(30, 30, 0, high);
  ASSERT_NE(tall, nullptr);
  // The id is kept because the replacement removes this entity, and the pointer must not be used
  // after that.
  const DWORD tallId = tall->Id.uqId;
  CEditorWallBuilder builder(World(), m_Grid, 0);
  // A cell is passed as one number with the row in the upper 16 bits and the column in the lower
  // 16.
  EXPECT_EQ(builder.FindWallPost((10u << 16) | 10u), nullptr);
  EXPECT_EQ(builder.ReplaceWallPost((10u << 16) | 10u, 3), nullptr);
  EXPECT_EQ(CEditorWallBuilder(World(), m_Grid, 1).FindWallPost((30u << 16) | 30u), nullptr);
  // A negative column in the low half is off the grid.
  EXPECT_EQ(builder.FindWallPost((30u << 16) | 0xFFFFu), nullptr);
  SEntity* piece = builder.ReplaceWallPost((30u << 16) | 30u, 3);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->spPos.x, 30);
  EXPECT_EQ(piece->spPos.y, 30);
  ASSERT_NE(World().GetAreaBox(piece), nullptr);
  EXPECT_EQ(World().GetAreaBox(piece)->ucKind, kWallReplacedPostKind);
  EXPECT_EQ(World().FindById(tallId), nullptr);
  // One entity at the cell means that the new piece was entered and the old one taken out of the
  // grid, not just out of the world.
  EXPECT_EQ(m_Grid.CountCell(30, 30), 1);
}

TEST_F(EditorWallBuilderTest, BuildCreatesThePlannedRecordsAndEndsTheWall) {
  CEditorWallBuilder builder(World(), m_Grid, 0);
  // The builder takes the unique id, 7003 here, and not the index 3.
  builder.SetWallType(m_Types[3].etiIndex.dwUniqueId);
  builder.m_Start = {20.0f, 20.0f, 0.0f};
  builder.m_End = {40.0f, 20.0f, 0.0f};
  builder.Plan(builder.m_Start, builder.m_End);
  // The number is read before building because Build empties the plan, as the count of 0 further
  // down shows.
  const int planned = builder.GetSegments().iCount;
  ASSERT_GT(planned, 1);
  EXPECT_EQ(builder.Build(), planned);
  EXPECT_FALSE(builder.IsStarted());
  // An x of -1 marks an end that is not set.
  EXPECT_EQ(builder.m_End.x, -1.0f);
  EXPECT_EQ(builder.GetSegments().iCount, 0);
  ASSERT_EQ(builder.GetCreated().size(), static_cast<size_t>(planned));
  int posts = 0;
  for (const EntityId& id : builder.GetCreated()) {
    SEntity* entity = World().FindById(id.uqId);
    ASSERT_NE(entity, nullptr);
    const CEntityAreaBox* record = World().GetAreaBox(entity);
    ASSERT_NE(record, nullptr);
    if (record->IsPost()) ++posts;
    // Records count in half cells, the entity's cell in cells.
    EXPECT_NEAR(entity->fpPos.x, record->fpCenter.x / 2.0f, 1e-4f);
    // The wall runs from 20 to 40 in half cells, which is 10 to 20 in cells. Its line at y 20
    // comes to 10.0, right on the border between two rows, and the entities take row 9; the lower
    // bound of 9 for x leaves the same room.
    EXPECT_GE(entity->spPos.x, 9);
    EXPECT_LE(entity->spPos.x, 20);
    EXPECT_EQ(entity->spPos.y, 9);
  }
  EXPECT_GE(posts, 2);
  // A second wall from near the first one's end starts exactly there.
  const Vec3 snapped = builder.SnapToWallEnd(39.0f, 19.5f, 0.0f);
  EXPECT_FLOAT_EQ(snapped.x, 40.0f);
  EXPECT_FLOAT_EQ(snapped.y, 20.0f);
  // Without a start nothing is built.
  EXPECT_EQ(builder.Build(), 0);
}

}  // namespace
