// The footprints of entities: a generated box from the entity type's shell
// (size number 99), the box of a wall segment, or the numbered record.
#include <gtest/gtest.h>

#include <map>

#include "world/shapes/EntityAreaBox.h"
#include "world/shapes/GridShape.h"
#include "world/tests/FakeEntityGrid.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

struct SShell {
  BYTE sizeId;
  LONG width;
  LONG height;
};

// The fake grid with footprint shells and rotations per entity.
class CShellGrid : public FakeEntityGrid {
 public:
  using FakeEntityGrid::FakeEntityGrid;
  float GetRotation(const SEntity* e) override { return rotations.count(e) ? rotations[e] : 0.0f; }
  bool GetFootprintShell(const SEntity* e, int kind, BYTE* sizeId, LONG* width, LONG* height) override {
    auto it = shells.find({e, kind});
    if (it == shells.end()) return false;
    *sizeId = it->second.sizeId;
    *width = it->second.width;
    *height = it->second.height;
    return true;
  }
  std::map<const SEntity*, float> rotations;
  std::map<std::pair<const SEntity*, int>, SShell> shells;
};

class EntityShapeTest : public ::testing::Test {
 protected:
  // The boxes these tests add are given back, so that the table holds what
  // the other tests of the program expect.
  void SetUp() override {
    EnsureShapeTable();
    m_lCount = g_GridShapeCount;
  }
  void TearDown() override { g_GridShapeCount = m_lCount; }
  LONG m_lCount = 0;
  FakeWorld fake;
  CShellGrid grid{fake, 64, 64};
};

// A shell of size number 99 gives the generated box of its height (as
// width) by its width (as depth), turned by the entity's rotation; asking
// again finds the same record.
TEST_F(EntityShapeTest, ShellOfSize99GivesAGeneratedBox) {
  SEntity* e = grid.AddEntity(5, {10, 10, 0});
  grid.rotations[e] = 30.0f;
  grid.shells[{e, kFootprintWorld}] = {99, 3, 5};
  grid.shells[{e, kFootprintBase}] = {99, 2, 6};
  CGridShape* world = GetEntityShape(e, 7, kFootprintWorld);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->iKind, GRIDSHAPE_BOX);
  EXPECT_EQ(world, FindOrAddGeneratedShape(30.0f, 5.0f, 3.0f, false));
  const LONG count = g_GridShapeCount;
  EXPECT_EQ(GetEntityShape(e, 7, kFootprintWorld), world);
  EXPECT_EQ(g_GridShapeCount, count);
  CGridShape* base = GetEntityShape(e, 7, kFootprintBase);
  EXPECT_EQ(base, FindOrAddGeneratedShape(30.0f, 6.0f, 2.0f, false));
  EXPECT_NE(base, world);
}

// Any other size number, a footprint kind without shells, no shell, no
// entity or no grid access: the numbered record.
TEST_F(EntityShapeTest, OtherwiseTheNumberedRecord) {
  SEntity* e = grid.AddEntity(5, {10, 10, 0});
  grid.shells[{e, kFootprintWorld}] = {12, 3, 5};
  EXPECT_EQ(GetEntityShape(e, 7, kFootprintWorld), GetGridShape(7));
  EXPECT_EQ(GetEntityShape(e, 7, kFootprintBase), GetGridShape(7));
  grid.shells[{e, 0}] = {99, 3, 5};
  EXPECT_EQ(GetEntityShape(e, 9, 0), GetGridShape(9));
  EXPECT_EQ(GetEntityShape(nullptr, 9, kFootprintWorld), GetGridShape(9));
  EXPECT_EQ(GetEntityShape(e, kGridShapeTableSize, kFootprintWorld), nullptr);
}

// A wall segment's box: thickness 1, 2 or 4 for the shape numbers 96, 97
// and 98 (2 for any other), its length divided by the footprint kind.
TEST_F(EntityShapeTest, WallSegmentsGiveTheirBox) {
  SEntity* e = grid.AddEntity(6, {20, 20, 0});
  CEntityAreaBox segment;
  segment.ucKind = CEntityAreaBox::KIND_SEGMENT;
  segment.fAngle = 45.0f;
  segment.fLength = 8.0f;
  grid.Data(e).wall = segment;
  struct SCase {
    int shape;
    int kind;
    float width;
    float thickness;
  };
  const SCase cases[] = {{96, kFootprintBase, 8.0f, 1.0f}, {97, kFootprintBase, 8.0f, 2.0f},
                         {98, kFootprintBase, 8.0f, 4.0f}, {12, kFootprintBase, 8.0f, 2.0f},
                         {97, kFootprintWorld, 4.0f, 2.0f}, {97, 0, 8.0f, 2.0f}};
  for (const SCase& c : cases) {
    CGridShape* shape = GetEntityShape(e, c.shape, c.kind);
    EXPECT_EQ(shape, FindOrAddGeneratedShape(45.0f, c.width, c.thickness, false)) << c.shape << " " << c.kind;
    EXPECT_EQ(GetSegmentShape(&segment, c.shape, c.kind), shape) << c.shape << " " << c.kind;
  }
  // A shell of size 99 comes before the segment.
  grid.shells[{e, kFootprintWorld}] = {99, 1, 3};
  EXPECT_EQ(GetEntityShape(e, 97, kFootprintWorld), FindOrAddGeneratedShape(0.0f, 3.0f, 1.0f, false));
}

}  // namespace
