// The visual entities the editor makes for placed entities and their
// update without fog or simulation.
#include <gtest/gtest.h>

#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorWorld.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityAnimation.h"
#include "world/visual/W3EntityControl.h"

namespace {

// Takes plain ints so that callers can compute a column; the casts narrow them to the SHORT
// fields, which the small coordinates used here fit.
CellPos VisualCell(int x, int y) {
  CellPos c;
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  return c;
}

// Types 3 to 7 of the kinds 1 to 5.
class EditorVisualsTest : public ::testing::Test {
 protected:
  // Slot 0 of the eight stays unused, as type indexes start at 1. Types 3 to 7 get kind i - 2, so
  // type 3 is kind 1 and type 7 is kind 5; types 1 and 2 are kind 5 as well.
  EditorVisualsTest() : m_Types(8), m_Grid(64, 64) {
    for (WORD i = 1; i <= 7; ++i) {
      m_Types[i].etiIndex.dwUniqueId = 7400u + i;
      m_Types[i].cType = static_cast<BYTE>(i >= 3 ? i - 2 : 5);
      m_Types[i].fP.Hp = 20.0f;
    }
    // Hands over a raw pointer into m_Types and the highest index, 7, not the vector's size. The
    // vector must not grow while it is registered, or the pointer would dangle.
    SetGlobalEntityTypes(m_Types.data(), 7);
  }
  // The world goes first, while the types its entities were made from still exist. The global
  // pointer is cleared here because m_Types is destroyed right after this body.
  ~EditorVisualsTest() override {
    m_Holder.Release();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  // Runs after the constructor, so the types are registered before the world is made. A failed
  // assertion here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(m_Holder.Create(false), 0); }
  SEntity* Place(WORD type, int x) {
    return m_Holder.GetWorld()->CreateEntityAt(&m_Grid, VisualCell(x, 10), type, 0, nullptr, 0.0f, 0.0f);
  }

  std::vector<SEntityType> m_Types;
  CEditorWorldHolder m_Holder;
  DimensionGrid m_Grid;
};

TEST_F(EditorVisualsTest, KindsOneToFourGetOneVisualAndKindFiveNone) {
  // The counters are global and may hold counts from earlier tests, so the test compares their
  // growth, not their value.
  const LONG before = g_W3EntityControl.m_nMobileCreated + g_W3EntityControl.m_nStaticCreated;
  for (WORD type = 3; type <= 6; ++type) {
    SEntity* entity = Place(type, 4 + 2 * type);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->pVisual, nullptr) << "type " << type;
    EXPECT_EQ(g_W3EntityControl.FindVisual(entity->Id), entity->pVisual);
    void* first = entity->pVisual;
    // Asking again for the same id must keep the first visual. The total of before + 4 below also
    // shows that the four repeated calls counted nothing.
    g_W3EntityControl.CreateVisuals(entity->Id);
    EXPECT_EQ(entity->pVisual, first);
  }
  EXPECT_EQ(g_W3EntityControl.m_nMobileCreated + g_W3EntityControl.m_nStaticCreated, before + 4);
  SEntity* kindFive = Place(7, 30);
  ASSERT_NE(kindFive, nullptr);
  EXPECT_EQ(kindFive->pVisual, nullptr);
  // A stale id makes nothing.
  EntityId stale = kindFive->Id;
  // Changes the unique number alone; the rest of the id still matches a live entity, so a lookup
  // must compare that number too.
  stale.uqId += 1000;
  g_W3EntityControl.CreateVisuals(stale);
  EXPECT_EQ(kindFive->pVisual, nullptr);
}

TEST_F(EditorVisualsTest, RemovingAnEntityOrChangingItsIdKeepsTheVisualsInStep) {
  SEntity* unit = Place(3, 10);
  ASSERT_NE(unit, nullptr);
  void* visual = unit->pVisual;
  ASSERT_NE(visual, nullptr);
  ASSERT_TRUE(m_Holder.GetWorld()->SetEntityId(unit, 5000));
  EXPECT_EQ(g_W3EntityControl.FindVisual(unit->Id), visual);
  // A copy, because unit must not be read once RemoveEntity has run.
  const EntityId id = unit->Id;
  m_Holder.GetWorld()->RemoveEntity(unit);
  EXPECT_EQ(g_W3EntityControl.FindVisual(id), nullptr);
}

TEST_F(EditorVisualsTest, TheFlagBitHidesAndAMaximumOfNoHitPointsShowsFullHealth) {
  SEntity* unit = Place(3, 10);
  ASSERT_NE(unit, nullptr);
  auto* visual = static_cast<CW3Entity*>(unit->pVisual);
  ASSERT_NE(visual, nullptr);
  SW3EntityView* view = visual->GetView(0);
  ASSERT_NE(view, nullptr);
  // The unit's maximum is 0 although its type has 20 hit points, so a plain division for the
  // health share would be by zero; the view must show 1 instead.
  visual->Update(kW3UpdHiding | kW3UpdFull);
  EXPECT_EQ(view->bVisible, 1);
  EXPECT_EQ(unit->fMaxHp, 0.0f);
  EXPECT_EQ(view->fHealth, 1.0f);
  unit->dwFlags2 |= 0x80u;
  // The view doesn't follow the entity's flag by itself: an update with the hiding bit has to
  // carry it over.
  visual->Update(kW3UpdHiding);
  EXPECT_EQ(view->bVisible, 0);
}

// The editor's entities stand in cells, as the 3-D world does: a visual
// stands where its entity stands, not at half its place as a game's entity
// in half cells would.
TEST_F(EditorVisualsTest, AVisualStandsAtItsEntitysCell) {
  // Doesn't use Place, which fixes row 10: the row must be known and differ from the column, to
  // tell the two axes apart.
  SEntity* unit = m_Holder.GetWorld()->CreateEntityAt(&m_Grid, VisualCell(22, 16), 3, 0, nullptr, 0.0f, 0.0f);
  ASSERT_NE(unit, nullptr);
  auto* visual = static_cast<CW3Entity*>(unit->pVisual);
  ASSERT_NE(visual, nullptr);
  visual->Update(kW3UpdPlace);
  EXPECT_EQ(visual->m_Pos.x, unit->fpPos.x);
  EXPECT_EQ(visual->m_Pos.y, unit->fpPos.y);
  EXPECT_EQ(visual->m_Centre.x, unit->fpCenterPos.x);
  // The centre is in the 3-D world's axes, where the entity's y runs along negative z, while m_Pos
  // keeps y as it is.
  EXPECT_EQ(visual->m_Centre.z, -unit->fpCenterPos.y);
  // Pins the place in absolute terms: a halved column 22 would give about 11 and fail.
  EXPECT_GE(visual->m_Pos.x, 22.0f);
  EXPECT_GE(-visual->m_Centre.z, 16.0f);
}

TEST_F(EditorVisualsTest, ATypeMarkedForItsMinimapColourShowsIt) {
  m_Types[5].dwFlags2 = 1;
  m_Types[5].dwMinimapColor = 0x00123456u;
  // The world already exists at this point, so the player type tables are rebuilt before placing,
  // for the new entity to be made from the changed type.
  ReleaseEditorPlayerTypeTables();
  InitEditorPlayerTypeTables();
  SEntity* marked = Place(5, 10);
  ASSERT_NE(marked, nullptr);
  auto* visual = static_cast<CW3Entity*>(marked->pVisual);
  ASSERT_NE(visual, nullptr);
  visual->Update(kW3UpdColour);
  EXPECT_EQ(visual->GetView(0)->Colour, 0x00123456u);
}

// The animation shown is the default set's item at the entity's current
// item, the first one when that is past the set's end.
TEST_F(EditorVisualsTest, TheAnimationIsTheDefaultSetsItemAtTheEntitysCurrentItem) {
  CW3ObjectInstance first{nullptr, 0};
  CW3ObjectInstance second{nullptr, 0};
  m_Types[3].vsDefault.items.resize(2);
  m_Types[3].vsDefault.items[0].pObject = &first;
  m_Types[3].vsDefault.items[1].pObject = &second;
  ReleaseEditorPlayerTypeTables();
  InitEditorPlayerTypeTables();
  SEntity* unit = Place(3, 10);
  ASSERT_NE(unit, nullptr);
  auto* visual = static_cast<CW3Entity*>(unit->pVisual);
  ASSERT_NE(visual, nullptr);
  SW3EntityView* view = visual->GetView(0);
  ASSERT_NE(view, nullptr);
  struct SCase {
    BYTE item;
    const CW3ObjectInstance* shown;
  };
  // With two items, 2 is the first index past the end and 255 the largest a BYTE holds; both must
  // fall back to item 0.
  for (const SCase& c : {SCase{1, &second}, SCase{0, &first}, SCase{2, &first}, SCase{255, &first}}) {
    W3AnimBytes(visual, unit)[kW3AnimByteIdle] = c.item;
    // Cleared so that the update has to write it; otherwise a pointer left by the case before
    // could pass, as three cases expect the same object.
    view->pAnim = nullptr;
    visual->Update(kW3UpdAnimation);
    EXPECT_EQ(view->pAnim, c.shown) << "item " << static_cast<int>(c.item);
  }
  // The type's items point at the two local objects, so the entity, the tables and the items are
  // dropped before those go out of scope.
  m_Holder.GetWorld()->RemoveEntity(unit);
  ReleaseEditorPlayerTypeTables();
  m_Types[3].vsDefault.items.clear();
}

TEST(EditorAnimationPhase, SlotsAnimateOutOfStep) {
  // 29 frames: 30 thirtieths of a second, 1000 ms.
  EXPECT_FLOAT_EQ(EditorAnimationPhase(0, 29, 250), 0.25f);
  EXPECT_FLOAT_EQ(EditorAnimationPhase(2, 29, 250), 0.48f);
  // 7000 ms is seven whole rounds of 1000 ms, so the time puts both slots at the same point and
  // the difference comes from the slot number.
  EXPECT_NE(EditorAnimationPhase(5, 29, 7000), EditorAnimationPhase(6, 29, 7000));
  // A last frame of -1 makes a length of zero thirtieths, which can't be divided by; the phase is
  // then 1.
  EXPECT_FLOAT_EQ(EditorAnimationPhase(3, -1, 100), 1.0f);
}

}  // namespace
