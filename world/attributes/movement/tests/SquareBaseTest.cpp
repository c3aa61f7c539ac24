/*
 * Checks the ground footprint of entities: its shape, its cells in the map grid, its entry with
 * the owning player and its saved state. Entities are created through the entity manager, and the
 * tests then act through g_pCASquareBase or the entity's CSquareBasePart. Three places have to
 * agree afterwards: the part's shape and state, the cell list in SOnMapData, and the entity chains
 * of the grid cells. Shape changes are checked by comparing a snapshot from before with one taken
 * after Restore. The save tests read records in stream modes 0, 1 and 3, and the mode helps decide
 * whether a saved state is taken. A type's shell must be set up before an entity is made from it,
 * as the part gets its shape at creation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/attributes/control/MapControllers.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/math/WorldStream.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"

namespace {

// Entities made through creation, so that they stand in the map grid.
struct SquareBaseTest : ::testing::Test {
  // Runs once, ahead of the first world, since creating an entity with a footprint looks its shape
  // up in this table.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  // Each test gets its own world because the tests rewrite the shells of types, which all entities
  // of a type share.
  void SetUp() override { w = std::make_unique<CAttributeTestWorld>(); }
  void TearDown() override { w.reset(); }

  SEntityType& Type(WORD index) { return w->World().Type(index); }
  // The result may be null when creation fails, so callers assert it before use. Flags reach the
  // manager unchanged and decide, among other things, whether the owner records the entity.
  SEntity* Make(WORD type, SHORT x, SHORT y, BYTE owner = 1, DWORD flags = 0) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr,
                                               flags, nullptr, 0.0f);
  }
  // Null for an entity that has no map footprint; Cells relies on that.
  static SOnMapData* Footprint(const SEntity* e) { return static_cast<SOnMapData*>(e->apData[ED_ONMAP]); }
  // A part's saved record, made by hand: an idle thinker, no action.
  static std::vector<BYTE> PartRecord(DWORD contactFrame, BYTE state) {
    // Two thinker bytes, 4 + 1 for the action, 4 for the contact frame and 1 for the state make 12
    // bytes. The contact frame starts at offset 7 and the state is the last byte, which the
    // truncation test relies on.
    std::vector<BYTE> bytes = {0, 0};  // thinker record
    PutU32(bytes, 0);                  // action frame
    bytes.push_back(0);                // action state
    PutU32(bytes, contactFrame);
    bytes.push_back(state);
    return bytes;
  }
  CSquareBasePart* Part(const SEntity* e) { return g_pCASquareBase->GetSquareBasePart(e); }
  // The grid cells that hold the entity, in registration order.
  static std::vector<SMapGridCell*> Cells(const SEntity* e) {
    // Copies the cell pointers, so a list taken before a removal can still be searched after the
    // footprint has been emptied.
    const SOnMapData* f = Footprint(e);
    return f != nullptr ? std::vector<SMapGridCell*>(f->ppCells, f->ppCells + f->iCellCount)
                        : std::vector<SMapGridCell*>();
  }
  // Whether the entity is on the cell's chain of entities.
  static bool Lists(const SMapGridCell* cell, const SEntity* e) {
    // Looks from the cell's side, independently of the footprint's own list: a removal could empty
    // one and leave the entity in the other.
    for (auto* link = static_cast<const SGridEntityLink*>(cell->pEntities); link != nullptr; link = link->pNext)
      if (link->pEntity == e) return true;
    return false;
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

TEST_F(SquareBaseTest, AnEntityWithoutAFootprintIsSquareWithSizeZero) {
  SEntity* world = w->World().Spawn(TT_WORLD, 0, 10, 10);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(Part(world), nullptr);
  EXPECT_TRUE(g_pCASquareBase->IsSquare(world));
  EXPECT_EQ(g_pCASquareBase->GetHalfSizeX(world), 0.0f);
  EXPECT_EQ(g_pCASquareBase->GetSizeY(world), 0);
  // Filled with 7 so that a write would show: on failure GetCorner returns false and leaves the
  // caller's vector alone.
  Vec3 corner{7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(g_pCASquareBase->GetCorner(world, &corner));
  EXPECT_EQ(corner.x, 7.0f);
  EXPECT_EQ(g_pCASquareBase->GetTypeVisual(nullptr), nullptr);
  // And it gets no map footprint.
  Type(TT_WORLD).OnWorldShell = std::make_unique<OnWorldShell>();
  // An OnWorldShell alone is not enough: the type still has no square base, and the new entity
  // ends up without an SOnMapData.
  SEntity* plain = Make(TT_WORLD, 12, 12, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Footprint(plain), nullptr);
}

TEST_F(SquareBaseTest, ABuildingStandsInTheGridWithItsShapeAndOwner) {
  // The number picks the entry of the shape table, here shape 1, and has to be set before Make.
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 1;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(Part(b), nullptr);
  const CGridShape* shape = FindGridShape(1);
  EXPECT_EQ(Part(b)->GetShape(), shape);
  EXPECT_EQ(g_pCASquareBase->GetSizeX(b), shape->ucSizeX);
  EXPECT_EQ(g_pCASquareBase->GetHalfSizeX(b), shape->ucSizeX * 0.5f);
  EXPECT_EQ(Part(b)->m_ucState, kSquareBaseNormal);
  EXPECT_EQ(Part(b)->GetState(), CThinker::IDLE);
  ASSERT_NE(Footprint(b), nullptr);
  EXPECT_EQ(Footprint(b)->iCellCount, shape->iNumCells);
  // The arrays take the lifted variant, two numbers up.
  EXPECT_GE(Footprint(b)->iCapacity, FindGridShape(3)->iNumCells);
  // The footprint's list and the cells' chains must name each other; checking one side alone would
  // miss a half-made registration.
  for (SMapGridCell* cell : Cells(b)) EXPECT_TRUE(Lists(cell, b));
  EXPECT_TRUE(HasPlayerSquareBase(g_aPlayerRecords[1], b->Id.wId, b->Id.uqId));
  EXPECT_EQ(Part(b)->m_ucRegistration, kSquareBaseRegisteredWithOwner);
  // The corner lies the sizes below and left of the centre; the centre map
  // position half the sizes above the map position.
  Vec3 corner;
  ASSERT_TRUE(g_pCASquareBase->GetCorner(b, &corner));
  EXPECT_EQ(corner.x, b->fpCenterPos.x - shape->ucSizeX);
  EXPECT_EQ(corner.y, b->fpCenterPos.y - shape->ucSizeY);
  MapPos centre;
  g_pCASquareBase->GetCenterMapPos(&centre, b);
  EXPECT_EQ(centre.fp.x, b->mpPos.fp.x + shape->ucSizeX * 0.5f);
  // The cell is found by whole division while the exact position keeps its fraction: a size of 3
  // would give cell 21 beside an offset of 1.5.
  EXPECT_EQ(centre.sp.x, static_cast<SHORT>(20 + shape->ucSizeX / 2));
}

TEST_F(SquareBaseTest, OwnerRegistrationFollowsTheFlagsAndTheShell) {
  // Without flags the owner records the entity even when HeadRoom[1] is 0. With
  // kCreateSquareBaseIfAsked that number decides, and any of the two values tried, 0 or 2, shows
  // one side of it. A site is left out in spite of the 2.
  const struct {
    const char* name;
    DWORD flags;
    signed char side;
    bool registered;
  } cases[] = {
      {"finished", 0, 0, true},
      {"only when asked, not asked", kCreateSquareBaseIfAsked, 0, false},
      {"only when asked, asked", kCreateSquareBaseIfAsked, 2, true},
      {"a site", kCreateSite, 2, false},
  };
  SHORT x = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type(TT_TOWER).SquareBaseShell->HeadRoom[1] = c.side;
    SEntity* t = Make(TT_TOWER, x, 10, 2, c.flags);
    // Six columns apart, so that each tower gets ground of its own.
    x = static_cast<SHORT>(x + 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(HasPlayerSquareBase(g_aPlayerRecords[2], t->Id.wId, t->Id.uqId), c.registered);
  }
  // Registering twice keeps one entry.
  const std::size_t count = g_aPlayerRecords[2].aSquareBases.size();
  // An entry is known by its slot and unique id together. Giving the same pair again must not add
  // a second one, or dropping the entity once would leave a stale entry.
  RegisterPlayerSquareBase(g_aPlayerRecords[2], g_aPlayerRecords[2].aSquareBases[0].wSlot,
                           g_aPlayerRecords[2].aSquareBases[0].dwUniqueId);
  EXPECT_EQ(g_aPlayerRecords[2].aSquareBases.size(), count);
}

TEST_F(SquareBaseTest, ASiteKeepsRegistrationByteZero) {
  SEntity* site = w->World().Manager().CreateBuildSite(1, w->World().MapEntity(), Vec3{30.0f, 30.0f, 0.0f},
                                                       TT_TOWER, 1, nullptr);
  ASSERT_NE(site, nullptr);
  // This value sets a site apart from a building recorded with its owner, which carries
  // kSquareBaseRegisteredWithOwner.
  EXPECT_EQ(Part(site)->m_ucRegistration, kSquareBaseSite);
}

TEST_F(SquareBaseTest, CancelLeavesABuildingsFootprintButNotAUnits) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  SEntity* s = Make(TT_SOLDIER, 30, 30);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(b->Id.kind, 2);
  const std::vector<SMapGridCell*> cells = Cells(b);
  ASSERT_FALSE(cells.empty());
  ASSERT_FALSE(Cells(s).empty());
  // Taken before the cancel, which empties the soldier's own list; the chains have to be searched
  // in the cells it used to hold.
  const std::vector<SMapGridCell*> unitCells = Cells(s);

  g_pCASquareBase->Cancel(b);
  EXPECT_EQ(Cells(b), cells);
  for (SMapGridCell* cell : cells) EXPECT_TRUE(Lists(cell, b));
  // The owner's entry goes although the building still stands in the grid: the two are undone
  // separately.
  EXPECT_FALSE(HasPlayerSquareBase(g_aPlayerRecords[1], b->Id.wId, b->Id.uqId));

  g_pCASquareBase->Cancel(s);
  EXPECT_TRUE(Cells(s).empty());
  for (SMapGridCell* cell : unitCells) EXPECT_FALSE(Lists(cell, s));
}

TEST_F(SquareBaseTest, AnUnfinishedSiteIsNotDroppedFromItsOwner) {
  SEntity* site = w->World().Manager().CreateBuildSite(1, w->World().MapEntity(), Vec3{30.0f, 30.0f, 0.0f},
                                                       TT_TOWER, 1, nullptr);
  ASSERT_NE(site, nullptr);
  // A stand-in entry: the cancel must leave it.
  RegisterPlayerSquareBase(g_aPlayerRecords[1], site->Id.wId, site->Id.uqId);
  // Cancel drops the entry of a finished building, as the test before this one shows, but passes
  // over the entry of a site.
  g_pCASquareBase->Cancel(site);
  EXPECT_TRUE(HasPlayerSquareBase(g_aPlayerRecords[1], site->Id.wId, site->Id.uqId));
}

TEST_F(SquareBaseTest, DistanceToAnEntranceIsNeverNegative) {
  SquareBaseShell& shell = *Type(TT_BUILDING).SquareBaseShell;
  // The first two numbers are the entrance's offset from the centre and the third is its radius,
  // so this entrance lies 2 to the right and is 1.5 wide on each side.
  shell.radii = {SRadius{2.0f, 0.0f, 1.5f}};
  SEntity* b = Make(TT_BUILDING, 20, 20);
  SEntity* s = Make(TT_SOLDIER, 40, 40);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(s, nullptr);
  const float ex = b->fpCenterPos.x + 2.0f;
  const float ey = b->fpCenterPos.y;
  // The result is the distance to the entrance's middle less the radius, held at 0. For (-3, 4)
  // that is 5 - 1.5 = 3.5; for (1, 0) it would be -0.5 and becomes 0.
  const struct {
    float dx, dy, expected;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},    // on the entrance
      {1.0f, 0.0f, 0.0f},    // inside its circle
      {1.5f, 0.0f, 0.0f},    // on the circle
      {0.0f, 4.0f, 2.5f},    // outside
      {-3.0f, 4.0f, 3.5f},   // 5 away
  };
  for (const auto& c : cases) {
    // Moving the centre alone is enough, as the distance is measured from it and not from the grid
    // cell.
    s->fpCenterPos = {ex + c.dx, ey + c.dy, 0.0f};
    EXPECT_FLOAT_EQ(g_pCASquareBase->DistanceToEntrance(s, b, 0), c.expected) << c.dx << ", " << c.dy;
  }
  EXPECT_EQ(g_pCASquareBase->GetEntranceRadius(b, 0), 1.5f);
  // There is only entrance 0. An index beyond the list gives 0 for the radius and for the
  // distance.
  EXPECT_EQ(g_pCASquareBase->GetEntranceRadius(b, 1), 0.0f);
  EXPECT_EQ(g_pCASquareBase->DistanceToEntrance(s, b, 1), 0.0f);
}

TEST_F(SquareBaseTest, ARandomPointDrawsTwoSynchronisedNumbers) {
  Type(TT_BUILDING).SquareBaseShell->fGroundRadius = 10.0f;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  // A copy of the generator foretells the numbers without moving the shared one on.
  CSyncRand copy = CSyncRand::st_Global;
  const float first = static_cast<float>(copy.Next());
  const float second = static_cast<float>(copy.Next());
  Vec3 point;
  g_pCASquareBase->GetRandomPoint(&point, b);
  // Equal pointers prove that exactly two numbers were drawn. One draw more or less would shift
  // each later number of the synchronised sequence.
  EXPECT_EQ(CSyncRand::st_Global.m_dwPointer, copy.m_dwPointer);
  const float scale = copy.m_fRecScale;
  // The first number goes to x and the second to y, each spread over 6 units from 3 below the
  // centre. Swapping the draws would give another point from the same sequence.
  EXPECT_EQ(point.x, b->fpCenterPos.x - 3.0f + first * 6.0f * scale);
  EXPECT_EQ(point.y, b->fpCenterPos.y - 3.0f + second * 6.0f * scale);
  // The height takes no random number: it is the middle of the entity.
  EXPECT_EQ(point.z, b->fpCenterPos.z + Type(TT_BUILDING).fEntityHeight * 0.5f);
  EXPECT_GE(point.x, b->fpCenterPos.x - 3.0f);
  EXPECT_LT(point.x, b->fpCenterPos.x + 3.0f);
}

// Snapshot of what a change of footprint may touch: the part's and the grid record's shape, the
// three forms of the position, and the cells held.
struct SPlacement {
  CGridShape* shape;
  CGridShape* footprintShape;
  CellPos sp;
  Vec3 fp;
  MapPos mp;
  std::vector<SMapGridCell*> cells;
};

// The entity must have its SOnMapData, which is read here without a check, so this is no use for
// entities without a footprint.
SPlacement PlacementOf(SEntity* e, CSquareBasePart* part) {
  return {part->GetShape(), static_cast<SOnMapData*>(e->apData[ED_ONMAP])->pShape, e->spPos, e->fpPos, e->mpPos,
          SquareBaseTest::Cells(e)};
}

void ExpectSamePlacement(const SPlacement& a, const SPlacement& b) {
  EXPECT_EQ(a.shape, b.shape);
  EXPECT_EQ(a.footprintShape, b.footprintShape);
  EXPECT_EQ(a.sp.x, b.sp.x);
  EXPECT_EQ(a.sp.y, b.sp.y);
  EXPECT_EQ(a.fp.x, b.fp.x);
  EXPECT_EQ(a.fp.y, b.fp.y);
  EXPECT_EQ(a.mp.sp.x, b.mp.sp.x);
  EXPECT_EQ(a.mp.sp.y, b.mp.sp.y);
  EXPECT_EQ(a.mp.fp.x, b.mp.fp.x);
  EXPECT_EQ(a.mp.fp.y, b.mp.fp.y);
  // Compares order as well as content, so the same cells registered in another sequence count as a
  // difference.
  EXPECT_EQ(a.cells, b.cells);
}

TEST_F(SquareBaseTest, LiftThenRestoreLeavesEverythingAsItWas) {
  for (LONG number : {0, 1}) {
    SCOPED_TRACE(number);
    Type(TT_BUILDING).SquareBaseShell->cSizeId = number;
    // The first building is still standing in the second round, so the next one goes ten columns
    // further on.
    SEntity* b = Make(TT_BUILDING, static_cast<SHORT>(20 + 10 * number), 20);
    ASSERT_NE(b, nullptr);
    CSquareBasePart* part = Part(b);
    const SPlacement before = PlacementOf(b, part);

    part->Lift(true);
    EXPECT_EQ(part->m_ucState, kSquareBaseLifted);
    // The entity keeps its own shape and position; only the grid holds the
    // lifted footprint, one cell down and left.
    EXPECT_EQ(part->GetShape(), before.shape);
    EXPECT_EQ(Footprint(b)->pShape, before.shape);
    EXPECT_EQ(b->fpPos.x, before.fp.x);
    EXPECT_EQ(b->mpPos.sp.x, before.mp.sp.x);
    // The lifted variant sits two numbers up: shape 0 is held in the grid as 2 and shape 1 as 3.
    const CGridShape* lifted = FindGridShape(number + 2);
    EXPECT_EQ(Footprint(b)->iCellCount, lifted->iNumCells);
    // mpStored is where the grid holds the footprint. It parts from the entity's map position only
    // while lifted, so code that looks for the occupied cells must use it and not mpPos.
    EXPECT_EQ(Footprint(b)->mpStored.sp.x, before.mp.sp.x - 1);
    EXPECT_EQ(Footprint(b)->mpStored.sp.y, before.mp.sp.y - 1);

    part->Restore();
    EXPECT_EQ(part->m_ucState, kSquareBaseNormal);
    // Undoing the lift has to bring back the cells in their first order too, not just the state.
    ExpectSamePlacement(PlacementOf(b, part), before);
    for (SMapGridCell* cell : Cells(b)) EXPECT_TRUE(Lists(cell, b));
  }
}

TEST_F(SquareBaseTest, ShrinkThenRestoreGivesTheOwnShapeBack) {
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 3;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  const SPlacement before = PlacementOf(b, part);
  part->Shrink();
  EXPECT_EQ(part->m_ucState, kSquareBaseShrunk);
  // Unlike a lift, a shrink replaces the part's own shape, so Restore has to find shape 3 again by
  // other means than this pointer.
  EXPECT_EQ(part->GetShape(), FindGridShape(0));
  EXPECT_EQ(Footprint(b)->iCellCount, FindGridShape(0)->iNumCells);
  part->Restore();
  ExpectSamePlacement(PlacementOf(b, part), before);
}

TEST_F(SquareBaseTest, AFootprintRecordIsCopiedOnlyBetweenTwoParts) {
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 3;
  SEntity* large = Make(TT_BUILDING, 20, 20);
  // Changing the shell now does not alter the building already made: its part keeps shape 3, and
  // only the next one gets shape 1.
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 1;
  SEntity* small = Make(TT_BUILDING, 40, 40);
  SEntity* tree = w->World().Spawn(TT_WORLD, 0, 10, 10);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(Part(small)->GetShape(), Part(large)->GetShape());
  // The record's address is the part's own; none without a part.
  EXPECT_EQ(g_pCASquareBase->GetFootprintRecord(small), &Part(small)->m_pShape);
  EXPECT_EQ(g_pCASquareBase->GetFootprintRecord(tree), nullptr);
  // Without a part on either side nothing moves.
  g_pCASquareBase->CopyFootprintRecord(tree, small);
  g_pCASquareBase->CopyFootprintRecord(large, tree);
  EXPECT_EQ(Part(small)->GetShape(), FindGridShape(1));
  EXPECT_EQ(Part(small)->m_iShapeNumber, 1);
  const BYTE sizeX = g_pCASquareBase->GetSizeX(large);
  g_pCASquareBase->CopyFootprintRecord(large, small);
  EXPECT_EQ(Part(small)->GetShape(), FindGridShape(3));
  // The shape's number is copied along with the pointer; with only one of them taken over, the two
  // would name different shapes.
  EXPECT_EQ(Part(small)->m_iShapeNumber, 3);
  EXPECT_EQ(g_pCASquareBase->GetSizeX(small), sizeX);
  EXPECT_EQ(*g_pCASquareBase->GetFootprintRecord(small), FindGridShape(3));
}

// A loaded game gives a part the footprint it had at the save: the grid
// holds it exactly where and as the lifted part held it, the part is
// lifted, and lowering it then ends as it would have.
TEST_F(SquareBaseTest, ARestoredLiftedFootprintStandsAsTheLiftedOneAndLowersTheSame) {
  for (LONG number : {0, 1}) {
    SCOPED_TRACE(number);
    Type(TT_BUILDING).SquareBaseShell->cSizeId = number;
    // The building a is lifted in the ordinary way and serves as the measure for b, which is only
    // given the state. Both stand in the same row, 20 columns apart.
    SEntity* a = Make(TT_BUILDING, 20, static_cast<SHORT>(20 + 10 * number));
    SEntity* b = Make(TT_BUILDING, 40, static_cast<SHORT>(20 + 10 * number));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Part(a)->Lift(true);
    const SPlacement lifted = PlacementOf(a, Part(a));
    const MapPos stored = Footprint(a)->mpStored;
    // b stands as a loaded entity does: normal, its own footprint placed;
    // it takes a's footprint place shifted to its own column.
    MapPos place = stored;
    place.sp.x = static_cast<SHORT>(place.sp.x + 20);
    const SPlacement before = PlacementOf(b, Part(b));
    // The place given is the footprint's, already one cell down and left of the entity, and not
    // the entity's own map position.
    Part(b)->RestoreFootprint(kSquareBaseLifted, place);
    EXPECT_EQ(Part(b)->m_ucState, kSquareBaseLifted);
    EXPECT_EQ(Footprint(b)->iCellCount, Footprint(a)->iCellCount);
    EXPECT_EQ(Footprint(b)->iCellCount, FindGridShape(number + 2)->iNumCells);
    EXPECT_TRUE(Footprint(b)->mpStored.Equals(place));
    for (SMapGridCell* cell : Cells(b)) EXPECT_TRUE(Lists(cell, b));
    // Its own shapes are the normal ones, as after a lift; its position is
    // its own.
    EXPECT_EQ(Part(b)->GetShape(), lifted.shape);
    // The record's shape stays the normal one while the cells held are those of the lifted shape,
    // so the cell count must not be derived from pShape here.
    EXPECT_EQ(Footprint(b)->pShape, lifted.footprintShape);
    EXPECT_EQ(b->fpPos.x, before.fp.x);
    EXPECT_EQ(b->mpPos.sp.x, before.mp.sp.x);
    EXPECT_EQ(b->spPos.x, before.sp.x);
    // Lowered, both stand normal again, b where it stood before.
    Part(a)->Restore();
    Part(b)->Restore();
    EXPECT_EQ(Part(b)->m_ucState, kSquareBaseNormal);
    EXPECT_EQ(Footprint(b)->iCellCount, Footprint(a)->iCellCount);
    // After lowering, b must differ from a by the 20 columns and nothing else, which shows that
    // the given state leads to the same end as a real lift.
    EXPECT_EQ(Footprint(b)->mpStored.sp.x, Footprint(a)->mpStored.sp.x + 20);
    EXPECT_EQ(Footprint(b)->mpStored.sp.y, Footprint(a)->mpStored.sp.y);
    EXPECT_EQ(b->fpPos.x, a->fpPos.x + 20.0f);
    EXPECT_EQ(b->mpPos.sp.x, a->mpPos.sp.x + 20);
    EXPECT_EQ(b->spPos.x, a->spPos.x + 20);
    EXPECT_EQ(b->spPos.y, a->spPos.y);
    w->World().Manager().ReleaseEntitySlot(a);
    w->World().Manager().ReleaseEntitySlot(b);
  }
}

TEST_F(SquareBaseTest, ARestoredShrunkFootprintIsShapeZeroAndRestoresToTheOwnShape) {
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 1;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  const SPlacement before = PlacementOf(b, Part(b));
  // A shrunk footprint lies at the entity's own map position, with no offset as for a lifted one.
  Part(b)->RestoreFootprint(kSquareBaseShrunk, b->mpPos);
  EXPECT_EQ(Part(b)->m_ucState, kSquareBaseShrunk);
  EXPECT_EQ(Part(b)->GetShape(), FindGridShape(0));
  EXPECT_EQ(Footprint(b)->iCellCount, FindGridShape(0)->iNumCells);
  Part(b)->Restore();
  // The part had shape 0 in between; all the same Restore ends with shape 1 and its former cells.
  ExpectSamePlacement(PlacementOf(b, Part(b)), before);
}

// Which kinds a loaded footprint may have: lifted (with the lifted shape
// or the part's own in the grid) only for shapes 0 and 1; a kind that
// cannot be taken changes nothing.
TEST_F(SquareBaseTest, OnlyFootprintStatesThePartCanHaveAreRestored) {
  struct SCase {
    LONG number;
    BYTE state;
    bool can;
  };
  // Shapes 2 and 3 are what 0 and 1 become when lifted, so shape 2 has no lifted form, with either
  // kind of lift. It can still be shrunk, as that goes to shape 0 from any number tried here.
  for (const SCase& k : {SCase{0, kSquareBaseNormal, true}, SCase{0, kSquareBaseLifted, true},
                         SCase{1, kSquareBaseLifted, true}, SCase{2, kSquareBaseLifted, false},
                         SCase{2, kSquareBaseShrunk, true}, SCase{0, kSquareBaseLiftedOwnShape, true},
                         SCase{2, kSquareBaseLiftedOwnShape, false}, SCase{0, 4, false}}) {
    SCOPED_TRACE(testing::Message() << k.number << " " << static_cast<int>(k.state));
    Type(TT_BUILDING).SquareBaseShell->cSizeId = k.number;
    SEntity* b = Make(TT_BUILDING, 30, 30);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Part(b)->CanRestoreFootprint(k.state), k.can);
    if (!k.can) {
      const SPlacement before = PlacementOf(b, Part(b));
      MapPos elsewhere = b->mpPos;
      // Four columns off, so that a footprint moved by mistake would show in the comparison below.
      elsewhere.sp.x = static_cast<SHORT>(elsewhere.sp.x - 4);
      // Called in spite of the answer above: RestoreFootprint has to refuse the state by itself
      // and leave the part, the grid and the positions alone.
      Part(b)->RestoreFootprint(k.state, elsewhere);
      EXPECT_EQ(Part(b)->m_ucState, kSquareBaseNormal);
      ExpectSamePlacement(PlacementOf(b, Part(b)), before);
    }
    w->World().Manager().ReleaseEntitySlot(b);
  }
}

// The part's own record, read after its footprint was given back in the
// same load, keeps the state; read again later it starts normal.
TEST_F(SquareBaseTest, ThePartRecordKeepsARestoredStateOnce) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  CWorldStream out(1);
  // Saved while the part is normal, so a lifted state after the first read can only come from
  // RestoreFootprint and not from this record.
  part->SerializePart(out);
  const std::vector<BYTE> record = out.GetBuffer();
  part->RestoreFootprint(kSquareBaseLifted, b->mpPos);
  CWorldStream first(3, record.data(), record.size());
  part->SerializePart(first);
  EXPECT_EQ(part->m_ucState, kSquareBaseLifted);
  // The first read used up the mark that RestoreFootprint had left; the same bytes in the same
  // mode now put the part back to normal.
  CWorldStream second(3, record.data(), record.size());
  part->SerializePart(second);
  EXPECT_EQ(part->m_ucState, kSquareBaseNormal);
}

TEST_F(SquareBaseTest, LiftOfShapeTwoOrMoreChangesNothing) {
  for (LONG number : {2, 3, 5}) {
    SCOPED_TRACE(number);
    Type(TT_BUILDING).SquareBaseShell->cSizeId = number;
    SEntity* b = Make(TT_BUILDING, 30, 30);
    ASSERT_NE(b, nullptr);
    const SPlacement before = PlacementOf(b, Part(b));
    // Both forms of the call must do nothing, with the grid update and without it.
    Part(b)->Lift(true);
    Part(b)->Lift(false);
    EXPECT_EQ(Part(b)->m_ucState, kSquareBaseNormal);
    ExpectSamePlacement(PlacementOf(b, Part(b)), before);
    // Frees the ground, as the next round builds on the same cells.
    w->World().Manager().ReleaseEntitySlot(b);
  }
}

TEST_F(SquareBaseTest, LowerOfShapeZeroMovesTheWorldAndMapPositionsButNotTheCell) {
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 0;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  // Set by hand with no lift before it, so the positions below show the effect of Lower alone: one
  // up on both axes in the world and on the map.
  part->m_ucState = kSquareBaseLifted;
  const SPlacement before = PlacementOf(b, part);
  part->Lower(false);
  EXPECT_EQ(b->spPos.x, before.sp.x);
  EXPECT_EQ(b->spPos.y, before.sp.y);
  EXPECT_EQ(b->fpPos.x, before.fp.x + 1.0f);
  EXPECT_EQ(b->fpPos.y, before.fp.y + 1.0f);
  EXPECT_EQ(b->mpPos.sp.x, before.mp.sp.x + 1);
  EXPECT_EQ(b->mpPos.fp.y, before.mp.fp.y + 1.0f);
  // Without regrid the grid is untouched.
  EXPECT_EQ(Cells(b), before.cells);
}

TEST_F(SquareBaseTest, ALoadKeepsTheContactFrameAndStartsNormal) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  // Four different bytes make the byte order visible: the record holds 4, 3, 2, 1, low byte first.
  part->m_dwLastContactFrame = 0x01020304;
  CWorldStream out(1);
  part->SerializePart(out);
  // The part record (thinker record, action frame, action state), then the
  // contact frame and the footprint state.
  std::vector<BYTE> expected = out.GetBuffer();
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_EQ(std::vector<BYTE>(expected.end() - 5, expected.end()), (std::vector<BYTE>{4, 3, 2, 1, 0}));

  // Lifted and with another contact frame, so that the read has to replace both values and cannot
  // pass by leaving them.
  part->Lift(true);
  part->m_dwLastContactFrame = 7;
  CWorldStream in(0, expected.data(), expected.size());
  part->SerializePart(in);
  EXPECT_EQ(part->m_dwLastContactFrame, 0x01020304u);
  EXPECT_EQ(part->m_ucState, kSquareBaseNormal);
  EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST_F(SquareBaseTest, ATruncatedRecordIsAStreamReadError) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  const std::vector<BYTE> bytes = PartRecord(99, kSquareBaseNormal);
  // Of the 12 bytes, 11 lack the state, 10 end inside the contact frame, 7 end just before it and
  // 3 end inside the action frame.
  for (std::size_t cut : {11u, 10u, 7u, 3u}) {
    CWorldStream in(0, bytes.data(), cut);
    try {
      Part(b)->SerializePart(in);
      ADD_FAILURE() << cut;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD) << cut;
    }
  }
  // The same record in full still reads after four broken attempts on the same part.
  CWorldStream whole(0, bytes.data(), bytes.size());
  Part(b)->SerializePart(whole);
  EXPECT_EQ(Part(b)->m_dwLastContactFrame, 99u);
}

// A unit that went under ground while it fought left the grid lifted. A
// game loaded meanwhile gives it back that state, so that it comes up and
// lifts and lowers as in the game that was saved: its next lift does
// nothing, its lowering puts its own footprint back.
TEST_F(SquareBaseTest, APartSavedOffTheGridTakesItsStateBackInAGamesLoad) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  const SPlacement normal = PlacementOf(b, part);
  part->Lift(true);
  // Taken out while lifted: the grid then holds nothing that could tell the state, so the part's
  // record has to carry it.
  RemoveEntityFromGrid(b);
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> lifted = out.GetBuffer();
  ASSERT_EQ(lifted.back(), kSquareBaseLifted);
  struct SCase {
    const char* name;
    int mode;
    bool inGrid;
    BYTE state;
  };
  // The saved state is taken only when both conditions hold: stream mode 3 and no footprint in the
  // grid. Each of the other two cases breaks one of them.
  const SCase cases[] = {
      {"a game's load, off the grid", 3, false, kSquareBaseLifted},
      // The grid holds its footprint: the footprint record gave the state.
      {"a game's load, in the grid", 3, true, kSquareBaseNormal},
      // Put back elsewhere, it is placed anew.
      {"put back on its own", 1, false, kSquareBaseNormal},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    part->m_ucState = kSquareBaseNormal;
    // Put in before the read, because the part looks at the grid while it reads its record.
    if (c.inGrid) AddEntityToGrid(b, b->mpPos);
    CWorldStream in(c.mode, lifted.data(), lifted.size());
    part->SerializePart(in);
    EXPECT_EQ(part->m_ucState, c.state);
    EXPECT_EQ(part->GetShape(), normal.shape);
    RemoveEntityFromGrid(b);
  }
  // Loaded lifted, it comes up with its own shape; a lift then changes
  // nothing, and lowering stands it where a lowered unit stands.
  part->m_ucState = kSquareBaseNormal;
  CWorldStream in(3, lifted.data(), lifted.size());
  part->SerializePart(in);
  AddEntityToGrid(b, b->mpPos);
  const std::vector<SMapGridCell*> up = Cells(b);
  // The cells are those of shape 0 and not of the lifted shape 2: being placed anew uses the
  // part's own shape even though its state says lifted.
  ASSERT_EQ(up.size(), static_cast<std::size_t>(FindGridShape(0)->iNumCells));
  // The state already says lifted, so the footprint must not be moved a second time.
  part->Lift(true);
  EXPECT_EQ(Cells(b), up);
  part->Restore();
  EXPECT_EQ(part->m_ucState, kSquareBaseNormal);
  ExpectSamePlacement(PlacementOf(b, part), normal);
}

// A finished building keeps its state in a game's load; the grid holds it.
TEST_F(SquareBaseTest, AFinishedBuildingKeepsItsStateInAGamesLoad) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  CSquareBasePart* part = Part(b);
  part->m_ucState = kSquareBaseBuilt;
  CWorldStream out(1);
  part->SerializePart(out);
  const std::vector<BYTE> built = out.GetBuffer();
  // Mode 3 keeps the built state although the entity is in the grid, where a lifted one would be
  // dropped. Mode 1 resets it to normal.
  for (int mode : {3, 1}) {
    SCOPED_TRACE(mode);
    part->m_ucState = kSquareBaseNormal;
    CWorldStream in(mode, built.data(), built.size());
    part->SerializePart(in);
    EXPECT_EQ(part->m_ucState, mode == 3 ? kSquareBaseBuilt : kSquareBaseNormal);
    EXPECT_EQ(Footprint(b)->iCellCount, FindGridShape(0)->iNumCells);
  }
}

// A shrunk part off the grid keeps the smallest shape, as Shrink left it.
TEST_F(SquareBaseTest, AShrunkPartSavedOffTheGridKeepsShapeZero) {
  Type(TT_BUILDING).SquareBaseShell->cSizeId = 1;
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  const std::vector<BYTE> bytes = PartRecord(0, kSquareBaseShrunk);
  // Off the grid, so that the read takes the state from the record.
  RemoveEntityFromGrid(b);
  CWorldStream in(3, bytes.data(), bytes.size());
  Part(b)->SerializePart(in);
  EXPECT_EQ(Part(b)->m_ucState, kSquareBaseShrunk);
  // The shell still says shape 1, so both pointers must have been changed by the read. If only the
  // part's were, the two would disagree when the entity is placed again.
  EXPECT_EQ(Part(b)->GetShape(), FindGridShape(0));
  EXPECT_EQ(Footprint(b)->pShape, FindGridShape(0));
}

// A state the part cannot have is refused, and the part keeps its own.
TEST_F(SquareBaseTest, AStateThePartCannotHaveIsRefused) {
  struct SCase {
    LONG number;
    BYTE state;
    bool good;
  };
  // Values above kSquareBaseBuilt are no states. Up to it the shape decides: 2 may be shrunk but
  // not lifted, while 5 may still be built.
  const SCase cases[] = {{0, kSquareBaseShrunk, true},  {0, kSquareBaseBuilt, true},
                         {0, kSquareBaseBuilt + 1, false}, {0, 0xFF, false},
                         {1, kSquareBaseLifted, true},  {2, kSquareBaseLifted, false},
                         {2, kSquareBaseShrunk, true},  {5, kSquareBaseBuilt, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " " << static_cast<int>(c.state));
    Type(TT_BUILDING).SquareBaseShell->cSizeId = c.number;
    SEntity* b = Make(TT_BUILDING, 30, 30);
    ASSERT_NE(b, nullptr);
    const std::vector<BYTE> bytes = PartRecord(0, c.state);
    RemoveEntityFromGrid(b);
    CWorldStream in(3, bytes.data(), bytes.size());
    // Stays XXX_OK unless the read throws, so one comparison serves the good and the refused
    // cases.
    DWORD code = XXX_OK;
    try {
      Part(b)->SerializePart(in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.good ? XXX_OK : XXX_E_BADFORMAT);
    // A refusal must come before the state is stored, so the part still has the normal state it
    // was created with.
    EXPECT_EQ(Part(b)->m_ucState, c.good ? c.state : kSquareBaseNormal);
    w->World().Manager().ReleaseEntitySlot(b);
  }
}

TEST_F(SquareBaseTest, APushCountsAsAChangeForThirtyFramesWhenTheShellAsks) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  SEntity* t = Make(TT_TOWER, 30, 30);
  ASSERT_NE(t, nullptr);
  // Set after creation and still effective: the shell is looked at when the question is asked.
  Type(TT_BUILDING).SquareBaseShell->flAttribs = kSquareBaseAttribChangeTest;
  Part(b)->m_dwLastContactFrame = 100;
  Part(t)->m_dwLastContactFrame = 100;
  const struct {
    LONG frame;
    // With the last contact in frame 100, frame 129 is 29 later and still counts; frame 130 is 30
    // later and does not.
    bool changed;
  } cases[] = {{100, true}, {129, true}, {130, false}};
  for (const auto& c : cases) {
    w->SetFrame(c.frame);
    EXPECT_EQ(g_pCASquareBase->ChangedRecently(b), c.changed) << c.frame;
    EXPECT_FALSE(g_pCASquareBase->ChangedRecently(t)) << c.frame;  // its shell does not ask
  }
  EXPECT_FALSE(g_pCASquareBase->ChangedRecently(w->World().MapEntity()));
}

TEST_F(SquareBaseTest, RemoveAndPlaceFootprintMoveTheGridEntries) {
  SEntity* b = Make(TT_BUILDING, 20, 20);
  ASSERT_NE(b, nullptr);
  const std::vector<SMapGridCell*> cells = Cells(b);
  g_pCASquareBase->Register(b);
  g_pCASquareBase->RemoveFootprint(b);
  EXPECT_EQ(Part(b)->m_ucRegistered, 0);
  EXPECT_TRUE(Cells(b).empty());
  for (SMapGridCell* cell : cells) EXPECT_FALSE(Lists(cell, b));
  // Placing at the unchanged map position gives the same cells in the same order, so the removal
  // has left nothing behind that shifts the result.
  g_pCASquareBase->PlaceFootprint(b, b->mpPos);
  EXPECT_EQ(Cells(b), cells);
  // Releasing the entity takes its footprint out of the grid.
  w->World().Manager().ReleaseEntitySlot(b);
  // A link left in a chain would go on naming an entity whose slot has been given up.
  for (SMapGridCell* cell : cells) EXPECT_FALSE(Lists(cell, b));
}

}  // namespace
