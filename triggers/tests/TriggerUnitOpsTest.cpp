/*
 * Calls the unit operations behind the trigger lines directly, by entity id and without any
 * parsing, and checks the effect on a soldier and a building of player 1. Each operation must
 * first find the unit from its id, so the tests pass ids of living units next to ids whose slot
 * was reused and expect a negative answer or no change for the latter. Orders are seen through the
 * command counter, and other effects through the unit's fields or the matching query. A morph
 * needs a server step before its result can be counted.
 */
#include "triggers/TriggerUnitOps.h"

#include <gtest/gtest.h>

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandServices.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/death/DieController.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityTypes.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerPlayers.h"

#include <memory>

namespace {

class TriggerUnitOpsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    m_pSoldier = Place(TT_SOLDIER, 1, 21, 21);
    m_pBuilding = Place(TT_BUILDING, 1, 41, 41);
    // A fatal failure here keeps the test body from running, so the tests may use both pointers
    // unchecked.
    ASSERT_NE(m_pSoldier, nullptr);
    ASSERT_NE(m_pBuilding, nullptr);
  }
  DWORD Serial() const { return w->Commands()->GetCommandCounter(); }
  // The id of the unit's slot with another unique number: the unit is gone
  // and its slot holds another.
  static EntityId Reused(const SEntity* unit) {
    EntityId id = unit->Id;
    // The slot stays the same, so an operation that looks at the slot alone would wrongly reach
    // the living unit.
    id.uqId += 1000;
    return id;
  }

  SEntity* m_pSoldier = nullptr;
  SEntity* m_pBuilding = nullptr;
};

TEST_F(TriggerUnitOpsTest, AUnitThatIsGoneGivesTheNegativeAnswer) {
  // The soldier at (21, 21) stands inside this place and the building at (41, 41) outside, which
  // gives the location query one answer of each kind.
  TriggerLocation gate;
  ParseStartLocation("GATE", gate);
  struct Case {
    const char* what;
    EntityId id;
    bool dead;
    bool inGate;
  };
  const Case cases[] = {
      {"living", m_pSoldier->Id, false, true},
      {"slot reused", Reused(m_pSoldier), true, false},
      {"no unique number", EntityId{1, m_pSoldier->Id.wId, 0}, true, false},
      {"empty", EntityId{}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TriggerIsUnitDead(c.id), c.dead);
    // Bites for the dead ids, which must not count as built; for the living soldier it holds
    // either way.
    EXPECT_FALSE(TriggerIsUnitBuilt(c.id) && c.dead);
    EXPECT_EQ(TriggerIsUnitInLocation(c.id, gate), c.inGate);
  }
  // Elsewhere, the unit is not in the place.
  EXPECT_FALSE(TriggerIsUnitInLocation(m_pBuilding->Id, gate));
  // Here the id still fits the unit, so the answer comes from its death and not from a failed
  // lookup.
  g_pCADie->Kill(m_pSoldier, 0, 0, nullptr, kDieNoPlayer);
  EXPECT_TRUE(TriggerIsUnitDead(m_pSoldier->Id));
}

// Command services under which every producer can produce every type.
class CProducingServices : public ICommandServices {
 public:
  // Leaves the amount and the producer's id as the things that decide how many orders go out.
  bool CanProduce(SEntity*, const SEntityType*) override { return true; }
};

TEST_F(TriggerUnitOpsTest, ProductionIsOrderedOncePerAmount) {
  CProducingServices services;
  ICommandServices* previous = SetCommandServices(&services);
  // Each piece is a command of its own, so the counter rises by 3, 0 and 1.
  for (const auto& [amount, orders] : {std::pair{3, 3u}, std::pair{0, 0u}, std::pair{1, 1u}}) {
    SCOPED_TRACE(amount);
    const DWORD before = Serial();
    TriggerUnitProduce(m_pBuilding->Id, TT_SOLDIER, amount);
    EXPECT_EQ(Serial() - before, orders);
  }
  // Nothing for a unit that is gone.
  const DWORD before = Serial();
  TriggerUnitProduce(Reused(m_pBuilding), TT_SOLDIER, 3);
  TriggerUnitBuild(Reused(m_pBuilding), TT_TOWER, TriggerLocation{});
  EXPECT_EQ(Serial(), before);
  SetCommandServices(previous);
}

TEST_F(TriggerUnitOpsTest, GateSaveAndLoadChangeNothing) {
  const DWORD before = Serial();
  const float hp = m_pSoldier->fHp;
  TriggerGate(1, 2, 3);
  TriggerSaveUnit("GUARD", m_pSoldier->Id);
  TriggerLoadUnit("GUARD");
  EXPECT_EQ(Serial(), before);
  EXPECT_EQ(m_pSoldier->fHp, hp);
  EXPECT_FALSE(TriggerIsUnitDead(m_pSoldier->Id));
}

TEST_F(TriggerUnitOpsTest, AttributesAreWrittenAndAValueBelowOneKills) {
  // Set by hand so that the numbers below do not depend on the soldier's type.
  m_pSoldier->fMaxHp = 80.0f;
  m_pSoldier->fHp = 80.0f;
  m_pSoldier->fMaxMana = 20.0f;
  m_pSoldier->fMana = 10.0f;
  TriggerSetUnitAttribute(m_pSoldier->Id, 0, 50.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 0), 50.0f);
  TriggerSetUnitAttribute(m_pSoldier->Id, 1, 40.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 1), 40.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 0), 40.0f);  // lowered to the new maximum
  // Kind 3 is the maximum of the mana and kind 2 the mana itself: lowering the maximum from 20 to
  // 5 takes the mana from 10 down to 5, as with the hit points above.
  TriggerSetUnitAttribute(m_pSoldier->Id, 3, 5.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 3), 5.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 2), 5.0f);
  // A kind without a value reads 0, the same answer as for a unit that is gone.
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 6), 0.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(Reused(m_pSoldier), 0), 0.0f);
  // Units of their own are used here, as a value below 1 in either kind kills.
  for (const auto& [kind, value] : {std::pair{0, 0.5f}, std::pair{1, 0.0f}}) {
    SCOPED_TRACE(kind);
    SEntity* unit = Place(TT_SOLDIER, 1, 30 + static_cast<SHORT>(kind) * 4, 30);
    ASSERT_NE(unit, nullptr);
    TriggerSetUnitAttribute(unit->Id, kind, value);
    EXPECT_TRUE(TriggerIsUnitDead(unit->Id));
  }
}

TEST_F(TriggerUnitOpsTest, LevelSurvivalAndExperienceKinds) {
  auto& levels = w->World().Type(TT_SOLDIER).AttackShell->levelUps;
  // Two level-ups with thresholds 100 and 200 make 3 the highest level.
  levels.resize(2);
  levels[0].xpValue = 100.0f;
  levels[1].xpValue = 200.0f;
  // Level counted from 1; raised by steps to the last level, never lowered.
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 7), 1.0f);
  TriggerSetUnitAttribute(m_pSoldier->Id, 7, 9.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 7), 3.0f);
  // Raising the level brings the experience along: at level 3 it reads 200, the last threshold.
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 9), 200.0f);
  TriggerSetUnitAttribute(m_pSoldier->Id, 7, 1.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 7), 3.0f);
  // Experience on another unit: steps until it is reached.
  SEntity* other = Place(TT_SOLDIER, 1, 30, 30);
  ASSERT_NE(other, nullptr);
  TriggerSetUnitAttribute(other->Id, 9, 120.0f);
  // 120 lies between the thresholds 100 and 200. The unit is raised to level 2 and reads 150,
  // halfway between them, so the result can exceed the value asked for.
  EXPECT_EQ(TriggerGetUnitAttribute(other->Id, 9), 150.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(other->Id, 7), 2.0f);
  // A building has no experience data: it reads 0 and is not written.
  TriggerSetUnitAttribute(m_pBuilding->Id, 7, 3.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pBuilding->Id, 7), 0.0f);
  // Survival hit points stored as they are.
  TriggerSetUnitAttribute(m_pSoldier->Id, 8, 4.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 8), 4.0f);
}

TEST_F(TriggerUnitOpsTest, ItemsColourOwnerAndVisionOfOneUnit) {
  // A type counts as an item once it has this data, so the gold mine becomes one before the type
  // table is set again.
  w->World().Type(TT_GOLDMINE).EntityItemType = std::make_unique<EntityItemType>();
  SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
  EXPECT_FALSE(TriggerIsItemOnUnit(m_pSoldier->Id, TT_GOLDMINE));
  // Removing an item that the unit does not carry is allowed and does not disturb the later
  // addition.
  TriggerRemoveItemFromUnit(m_pSoldier->Id, TT_GOLDMINE);
  TriggerAddItemToUnit(m_pSoldier->Id, TT_GOLDMINE);
  EXPECT_TRUE(TriggerIsItemOnUnit(m_pSoldier->Id, TT_GOLDMINE));
  TriggerRemoveItemFromUnit(m_pSoldier->Id, TT_GOLDMINE);
  EXPECT_FALSE(TriggerIsItemOnUnit(m_pSoldier->Id, TT_GOLDMINE));
  // Gone units and index 1 do nothing.
  TriggerAddItemToUnit(Reused(m_pSoldier), TT_GOLDMINE);
  TriggerAddItemToUnit(m_pSoldier->Id, 1);
  // The count covers triggers of any type, so it would also reveal an item added under index 1.
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(m_pSoldier), 0);

  TriggerSetUnitColor(m_pSoldier->Id, 6);
  EXPECT_EQ(m_pSoldier->cColorIndex, 6);
  // The colour is a signed value, and -1 is stored as it is.
  TriggerSetUnitColor(m_pSoldier->Id, -1);
  EXPECT_EQ(m_pSoldier->cColorIndex, -1);

  // Slots 0 to 2 are put into the game; without the flag, the change to player 2 would be refused
  // just like the one to 9.
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  EXPECT_TRUE(TriggerChangeUnitOwner(m_pSoldier->Id, 2));
  EXPECT_EQ(m_pSoldier->Owner, 2);
  // A slot that takes no part.
  EXPECT_FALSE(TriggerChangeUnitOwner(m_pSoldier->Id, 9));
  EXPECT_EQ(m_pSoldier->Owner, 2);
  EXPECT_FALSE(TriggerChangeUnitOwner(Reused(m_pSoldier), 1));

  TriggerShareUnitVision(m_pSoldier->Id, 1);
  TriggerShareUnitVision(Reused(m_pSoldier), 0);
  EXPECT_FALSE(TriggerIsUnitGarrisoned(m_pSoldier->Id, m_pBuilding->Id));
}

TEST_F(TriggerUnitOpsTest, AMorphToTypeOneChangesNothing) {
  TriggerMorphUnit(m_pSoldier->Id, 1);
  TriggerMorphUnit(m_pSoldier->Id, 0);
  EXPECT_EQ(m_pSoldier->wTypeIndex, TT_SOLDIER);
  // A valid morph follows so that the test also shows the operation working, and not just
  // refusing.
  TriggerMorphUnit(m_pSoldier->Id, TT_ARCHER);
  w->Server()->Think();
  int archers = 0;
  // Looks through player 1's entities and not at m_pSoldier, so the check holds whether or not the
  // morphed unit is still the same entity.
  SEntityOwnerIterator entities(1);
  while (SEntity* e = entities.Next()) archers += e->wTypeIndex == TT_ARCHER && e->DeadTime == 0 ? 1 : 0;
  EXPECT_EQ(archers, 1);
}

}  // namespace
