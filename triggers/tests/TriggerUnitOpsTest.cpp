#include "triggers/TriggerUnitOps.h"

#include <gtest/gtest.h>

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandServices.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/death/DieController.h"

namespace {

class TriggerUnitOpsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    m_pSoldier = Place(TT_SOLDIER, 1, 21, 21);
    m_pBuilding = Place(TT_BUILDING, 1, 41, 41);
    ASSERT_NE(m_pSoldier, nullptr);
    ASSERT_NE(m_pBuilding, nullptr);
  }
  DWORD Serial() const { return w->Commands()->GetCommandCounter(); }
  // The id of the unit's slot with another unique number: the unit is gone
  // and its slot holds another.
  static EntityId Reused(const SEntity* unit) {
    EntityId id = unit->Id;
    id.uqId += 1000;
    return id;
  }

  SEntity* m_pSoldier = nullptr;
  SEntity* m_pBuilding = nullptr;
};

TEST_F(TriggerUnitOpsTest, AUnitThatIsGoneGivesTheNegativeAnswer) {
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
    EXPECT_FALSE(TriggerIsUnitBuilt(c.id) && c.dead);
    EXPECT_EQ(TriggerIsUnitInLocation(c.id, gate), c.inGate);
  }
  // Elsewhere, the unit is not in the place.
  EXPECT_FALSE(TriggerIsUnitInLocation(m_pBuilding->Id, gate));
  g_pCADie->Kill(m_pSoldier, 0, 0, nullptr, kDieNoPlayer);
  EXPECT_TRUE(TriggerIsUnitDead(m_pSoldier->Id));
}

// Command services under which every producer can produce every type.
class CProducingServices : public ICommandServices {
 public:
  bool CanProduce(SEntity*, const SEntityType*) override { return true; }
};

TEST_F(TriggerUnitOpsTest, ProductionIsOrderedOncePerAmount) {
  CProducingServices services;
  ICommandServices* previous = SetCommandServices(&services);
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
  m_pSoldier->fMaxHp = 80.0f;
  m_pSoldier->fHp = 80.0f;
  m_pSoldier->fMaxMana = 20.0f;
  m_pSoldier->fMana = 10.0f;
  TriggerSetUnitAttribute(m_pSoldier->Id, 0, 50.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 0), 50.0f);
  TriggerSetUnitAttribute(m_pSoldier->Id, 1, 40.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 1), 40.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 0), 40.0f);  // lowered to the new maximum
  TriggerSetUnitAttribute(m_pSoldier->Id, 3, 5.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 3), 5.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 2), 5.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(m_pSoldier->Id, 6), 0.0f);
  EXPECT_EQ(TriggerGetUnitAttribute(Reused(m_pSoldier), 0), 0.0f);
  for (const auto& [kind, value] : {std::pair{0, 0.5f}, std::pair{1, 0.0f}}) {
    SCOPED_TRACE(kind);
    SEntity* unit = Place(TT_SOLDIER, 1, 30 + static_cast<SHORT>(kind) * 4, 30);
    ASSERT_NE(unit, nullptr);
    TriggerSetUnitAttribute(unit->Id, kind, value);
    EXPECT_TRUE(TriggerIsUnitDead(unit->Id));
  }
}

}  // namespace
