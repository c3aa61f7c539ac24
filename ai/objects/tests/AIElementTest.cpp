// The element base: an element waits in its owner's chain of new elements
// until the player's next think runs its Init once (an element deleted
// before leaves the chain and never runs it), and answers the geometry of
// its entity.
#include <gtest/gtest.h>

#include "ai/objects/AIE.h"
#include "ai/objects/tests/AITestSupport.h"
#include "world/shapes/EntityDistance.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// A module that keeps elements.
class CAITestElementOwner : public CAIP, public CAIElementOwner {
 public:
  explicit CAITestElementOwner(CAIPlayer* player) : CAIElementOwner(player) { Init(player); }
  static const char* AIClassName() { return "CAITestElementOwner"; }
};

// An element that counts its Init.
class CAITestElement : public CAIE {
 public:
  explicit CAITestElement(CAIElementOwner* owner) : CAIE(owner) {}
  void Init() override { ++m_nInits; }
  int m_nInits = 0;
};

using AIElement = AITest;

TEST_F(AIElement, AnElementRunsItsInitOnceAtTheNextThink) {
  CAIPlayer& player = NewPlayer(1);
  auto* owner = AINew<CAITestElementOwner>(&player, &player);
  auto* first = AINew<CAITestElement>(&player, owner);
  auto* second = AINew<CAITestElement>(&player, owner);
  auto* gone = AINew<CAITestElement>(&player, owner);
  auto* alone = AINew<CAITestElement>(&player, nullptr);
  EXPECT_EQ(owner->GetNewElements().count, 3);
  EXPECT_TRUE(first->IsNew());
  EXPECT_FALSE(alone->IsNew());
  // Deleted before its Init: it leaves the chain.
  gone->Delete();
  EXPECT_EQ(owner->GetNewElements().count, 2);
  ThinkAt(player, 3, 99);
  EXPECT_EQ(first->m_nInits, 1);
  EXPECT_EQ(second->m_nInits, 1);
  EXPECT_EQ(alone->m_nInits, 0);
  EXPECT_EQ(owner->GetNewElements().count, 0);
  EXPECT_FALSE(first->IsNew());
  ThinkAt(player, 6, 198);
  EXPECT_EQ(first->m_nInits, 1);
  // An element made later waits for the next think.
  auto* later = AINew<CAITestElement>(&player, owner);
  EXPECT_EQ(later->m_nInits, 0);
  ThinkAt(player, 9, 297);
  EXPECT_EQ(later->m_nInits, 1);
  for (CAITestElement* element : {first, second, alone, later}) element->Delete();
  // The owner leaves the player's chain of element owners.
  EXPECT_EQ(player.GetElementOwners().count, 1);
  owner->Delete();
  EXPECT_EQ(player.GetElementOwners().count, 0);
}

TEST_F(AIElement, AnOwnerThatGoesDuringTheStepLeavesTheWalkWhole) {
  CAIPlayer& player = NewPlayer(1);
  auto* first = AINew<CAITestElementOwner>(&player, &player);
  auto* second = AINew<CAITestElementOwner>(&player, &player);
  // The first owner's element deletes the second owner during its Init.
  class CDeleting : public CAIE {
   public:
    CDeleting(CAIElementOwner* owner, CAIP* victim) : CAIE(owner), m_pVictim(victim) {}
    void Init() override {
      if (m_pVictim != nullptr) m_pVictim->Delete();
      m_pVictim = nullptr;
    }
    CAIP* m_pVictim;
  };
  auto* deleting = AINew<CDeleting>(&player, first, second);
  auto* orphan = AINew<CAITestElement>(&player, nullptr);
  ThinkAt(player, 3, 99);
  EXPECT_EQ(player.GetElementOwners().count, 1);
  deleting->Delete();
  orphan->Delete();
  first->Delete();
}

TEST_F(AIElement, AnElementAnswersFromItsEntity) {
  CTestWorld world;
  CAIPlayer& player = NewPlayer(1);
  SEntity* unit = world.Spawn(TT_SOLDIER, 1, 12, 14);
  ASSERT_NE(unit, nullptr);
  auto* element = AINew<CAITestElement>(&player, nullptr);
  // No entity: the default radius.
  EXPECT_FLOAT_EQ(element->xmGetRadius(), 0.5f);
  element->m_pEntity = unit;
  MapPos pos;
  element->GetMapPos(&pos);
  EXPECT_TRUE(pos.Equals(unit->mpPos));
  CellPos cell;
  element->xmGetPos(&cell);
  EXPECT_EQ(cell.x, 12);
  EXPECT_EQ(cell.y, 14);
  // With world data, half the entity's footprint; without, 0.5.
  void* onWorld = unit->apData[ED_ONWORLD];
  if (onWorld != nullptr) EXPECT_FLOAT_EQ(element->xmGetRadius(), GetEntityHalfSize(unit));
  unit->apData[ED_ONWORLD] = nullptr;
  EXPECT_FLOAT_EQ(element->xmGetRadius(), 0.5f);
  unit->apData[ED_ONWORLD] = onWorld;
  EXPECT_STREQ(element->GetClassName(), "CAIE");
  element->Delete();
}

}  // namespace
