/*
 * Drives three attribute controllers through their global pointers: the map footprint, the
 * produced-entity record and the entity AI part. The tests prepare an entity type, make entities
 * from it, then call a controller hook directly and read back the part the controller keeps for
 * the entity. The order matters: shells are set or reset on the type before the entity is made,
 * and the footprint flag is set before OnEntityEvent is called. The save tests pass a CWorldStream
 * over given bytes to read and an empty one to collect what is written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

struct MapControllersTest : ::testing::Test {
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override { w = std::make_unique<CAttributeTestWorld>(); }
  void TearDown() override { w.reset(); }

  SEntityType& Type(WORD index) { return w->World().Type(index); }
  // Goes through the manager rather than Spawn so that a test can pass creation flags; with the
  // default 0 the entity comes out finished, with kCreateSite it starts as a site.
  SEntity* Make(WORD type, SHORT x, SHORT y, DWORD flags = 0) {
    return w->World().Manager().CreateEntityAt(1, w->World().MapEntity(), CellPos{x, y, 0}, type, 1, nullptr, flags,
                                               nullptr, 0.0f);
  }

  std::unique_ptr<CAttributeTestWorld> w;
};

// The footprint points at the shape asked for but may take its capacity from another one: for
// number 1, pShape is shape 1 while iCapacity is the cell count of shape 3. Numbers 2 and 5 are
// sized as themselves.
TEST_F(MapControllersTest, AFootprintBelowShapeTwoIsSizedForItsLiftedShape) {
  const struct {
    int number;
    int sizedAs;
  } cases[] = {{0, 2}, {1, 3}, {2, 2}, {5, 5}};
  for (const auto& c : cases) {
    std::unique_ptr<SOnMapData> footprint(NewMapFootprint(FindGridShape(c.number)));
    EXPECT_EQ(footprint->pShape, FindGridShape(c.number)) << c.number;
    EXPECT_EQ(footprint->iCapacity, FindGridShape(c.sizedAs)->iNumCells) << c.number;
    // Capacity is only room; no cell counts as covered until the footprint is placed.
    EXPECT_EQ(footprint->iCellCount, 0) << c.number;
  }
}

TEST_F(MapControllersTest, AnEntityWithoutSquareBaseDataGetsNoFootprint) {
  Type(TT_BUILDING).SquareBaseShell.reset();
  SEntity* b = w->World().Spawn(TT_BUILDING, 1, 20, 20);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(g_pCASquareBase->GetSquareBasePart(b), nullptr);
  g_pCAOnMap->OnEntityEvent(b, b->pType);
  EXPECT_EQ(b->apData[ED_ONMAP], nullptr);
  // The flag must not be enough by itself: with no square base part there is no shape to take
  // cells from, so the slot stays null on this second event too.
  b->dwFlagsExtra |= kEntityExtraPlaceFootprint;
  g_pCAOnMap->OnEntityEvent(b, b->pType);
  EXPECT_EQ(b->apData[ED_ONMAP], nullptr);
}

TEST_F(MapControllersTest, FlagBitThirteenPlacesTheFootprintWhenTheEntityIsPlaced) {
  SEntity* b = w->World().Spawn(TT_BUILDING, 1, 20, 20);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->apData[ED_ONMAP], nullptr);  // made at placement, not creation
  g_pCAOnMap->OnEntityEvent(b, b->pType);
  auto* footprint = static_cast<SOnMapData*>(b->apData[ED_ONMAP]);
  ASSERT_NE(footprint, nullptr);
  EXPECT_EQ(footprint->iCellCount, 0);

  // A second entity on other cells keeps the two cases apart. The flag goes on after Spawn and
  // before the event, because the event is what fills the footprint.
  SEntity* c = w->World().Spawn(TT_BUILDING, 1, 30, 30);
  c->dwFlagsExtra |= kEntityExtraPlaceFootprint;
  g_pCAOnMap->OnEntityEvent(c, c->pType);
  footprint = static_cast<SOnMapData*>(c->apData[ED_ONMAP]);
  ASSERT_NE(footprint, nullptr);
  EXPECT_EQ(footprint->iCellCount, g_pCASquareBase->GetSquareBasePart(c)->GetShape()->iNumCells);
  EXPECT_EQ(footprint->mpStored.sp.x, 30);
}

TEST_F(MapControllersTest, AFinishedProductHasFullProgressAndASiteNone) {
  Type(TT_SOLDIER).OnProduceShell = std::make_unique<OnProduceShell>();
  Type(TT_SOLDIER).OnProduceShell->cFlags = 0x25;
  SEntity* made = Make(TT_SOLDIER, 20, 20);
  SEntity* site = Make(TT_SOLDIER, 30, 30, kCreateSite);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(site, nullptr);
  const ProducedPart* part = g_pCAOnProduce->GetProducedPart(made);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->m_ucShellByte, 0x25);
  EXPECT_EQ(part->m_fProgress, 100.0f);
  EXPECT_EQ(g_pCAOnProduce->GetProducedPart(site)->m_fProgress, 0.0f);
  // TT_ARCHER was given no OnProduceShell, so its entities carry no such part and the getter
  // answers null.
  EXPECT_EQ(g_pCAOnProduce->GetProducedPart(Make(TT_ARCHER, 40, 40)), nullptr);
}

TEST_F(MapControllersTest, TheProducedRecordIsFiveBytesAndRoundTrips) {
  Type(TT_SOLDIER).OnProduceShell = std::make_unique<OnProduceShell>();
  SEntity* s = Make(TT_SOLDIER, 20, 20);
  ASSERT_NE(s, nullptr);
  ProducedPart* part = g_pCAOnProduce->GetProducedPart(s);
  // By hand: the byte, then the progress 37.5 (0x42160000).
  std::vector<BYTE> bytes = {0x07};
  // The exponent bits of 0x42160000 hold 132, so the scale is 2^5 = 32, and 32 * 1.171875 = 37.5.
  // The value is exact in a float, which allows the plain equality checks below.
  PutU32(bytes, 0x42160000u);
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCAOnProduce->SerializeEntityData(s, in);
  EXPECT_EQ(part->m_ucShellByte, 0x07);
  EXPECT_EQ(part->m_fProgress, 37.5f);
  EXPECT_EQ(in.GetRemaining(), 0u);
  CWorldStream out(1);
  g_pCAOnProduce->SerializeEntityData(s, out);
  EXPECT_EQ(out.GetBuffer(), bytes);

  // The cuts end the data before the byte, between the byte and the float, and inside the float.
  for (std::size_t cut : {0u, 1u, 4u}) {
    part->m_fProgress = 5.0f;
    CWorldStream shortStream(0, bytes.data(), cut);
    try {
      g_pCAOnProduce->SerializeEntityData(s, shortStream);
      ADD_FAILURE() << cut;
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD) << cut;
    }
  }
}

TEST_F(MapControllersTest, EntityAiValuesAreNotSaved) {
  SEntity* s = Make(TT_SOLDIER, 20, 20);
  ASSERT_NE(s, nullptr);
  auto* part = new EntityAiPart(s, g_pCAEntityAi);
  s->apData[ED_ENTITYAI] = part;
  part->m_Remembered = s->Id;
  part->m_wValue = 64000;
  EXPECT_EQ(part->m_Target.kind, Complexid::KIND_NONE);
  CWorldStream out(1);
  g_pCAEntityAi->SerializeEntityData(s, out);
  EXPECT_TRUE(out.GetBuffer().empty());
  // The block holds the entity's id and nothing of its values.
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // Changed after the save: had the block carried the value, the load would put 64000 back over
  // this 5.
  part->m_wValue = 5;
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved), 0u);
  EXPECT_EQ(part->m_wValue, 5);
  // The entity's release deletes the part.
  w->World().Manager().ReleaseEntitySlot(s);
  EXPECT_EQ(s->apData[ED_ENTITYAI], nullptr);
}

}  // namespace
