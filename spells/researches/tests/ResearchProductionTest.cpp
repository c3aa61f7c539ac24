// A research produced in a building from end to end: its tree runs once
// when the production ends, the player's units of the type and the type
// record change, the research counts as done, and a unit made afterwards
// starts with the change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gamedata/actions/ActionDefinition.h"
#include "spells/researches/Researches.h"
#include "world/attributes/production/tests/ProductionTestSupport.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace research_production_test {

// Counts its runs and notes the caster and target of the last one.
class CRunCounter : public _TgActElement {
 public:
  CRunCounter() = default;
  CRunCounter(const CRunCounter&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CRunCounter, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    ++s_iRuns;
    s_pCaster = GetContextCaster(context);
    s_pTarget = GetContextTarget(context);
    return 0;
  }
  static inline int s_iRuns = 0;
  static inline SEntity* s_pCaster = nullptr;
  static inline SEntity* s_pTarget = nullptr;
};

class ResearchProductionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ProductionWorld>();
    world->Type(TT_SOLDIER).fP = {60.0f, 60.0f, 0.0f, 0.0f};
    world->Type(TT_BUILDING).ProduceShell->produceableTypes.push_back({ProductionRef(TT_SOLDIER), 0, 0, 0});
    // The research: the standard finish and, for the soldiers, 50 % more
    // hit points and a faster step.
    const std::string soldier =
        "{" + std::to_string(TestTypeUniqueId(TT_SOLDIER)) + "," + std::to_string(TT_SOLDIER) + "}";
    CActionTreeBuilder builder;
    _TgActElement* tree = builder.BuildFromText(
        ("#10070 4 {9999,0} {9999,0} {9999,0} #20016 3 " + soldier + " 0.5 0").c_str());
    ASSERT_NE(tree, nullptr);
    auto* chain = dynamic_cast<_TgActionChain*>(tree);
    ASSERT_NE(chain, nullptr);
    chain->AddElement(XxxNewStruct<CRunCounter>(0));
    OnProduceShell& research = *world->Type(TT_ARCHER).OnProduceShell;
    DeleteActionChain(&research.OnFinish.pTgAction.pChain);
    research.OnFinish.pTgAction.pChain = chain;
    producer = world->Make(TT_BUILDING, 20, 20);
    ASSERT_NE(producer, nullptr);
    CRunCounter::s_iRuns = 0;
  }
  void TearDown() override { world.reset(); }

  std::unique_ptr<ProductionWorld> world;
  SEntity* producer = nullptr;
};

TEST_F(ResearchProductionTest, TheFinishedResearchChangesUnitsTypeAndLaterUnits) {
  SEntity* before = world->Make(TT_SOLDIER, 10, 10);
  ASSERT_NE(before, nullptr);
  before->fHp = 40.0f;
  before->fMaxHp = 60.0f;
  SEntity* foreign = world->Make(TT_SOLDIER, 12, 10, 2);
  ASSERT_NE(foreign, nullptr);
  foreign->fMaxHp = 60.0f;
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_ARCHER), producer, 0, 0));
  world->Frames(7);
  ASSERT_EQ(g_pCAProduce->GetQueuedCount(producer), 0u);
  // The tree ran once, on the building.
  EXPECT_EQ(CRunCounter::s_iRuns, 1);
  EXPECT_EQ(CRunCounter::s_pCaster, producer);
  EXPECT_EQ(CRunCounter::s_pTarget, producer);
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[TT_ARCHER], 1u);
  // Delta = 1.5 x 60 - 60 = 30.
  EXPECT_FLOAT_EQ(before->fMaxHp, 90.0f);
  EXPECT_FLOAT_EQ(before->fHp, 70.0f);
  EXPECT_FLOAT_EQ(foreign->fMaxHp, 60.0f);
  const SEntityType* record = GetPlayerEntityType(TT_SOLDIER, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->fP.MaxHp, 90.0f);
  // A soldier produced afterwards starts with the new maximum.
  ASSERT_TRUE(g_pCAProduce->Order(producer, &world->Type(TT_SOLDIER), producer, 0, 0));
  world->Frames(8);
  SEntity* after = nullptr;
  SEntitySlotIterator entities(nullptr);
  while (SEntity* e = entities.Next())
    if (e != before && e != foreign && e->Owner == 1 && e->wTypeIndex == TT_SOLDIER) after = e;
  ASSERT_NE(after, nullptr);
  EXPECT_FLOAT_EQ(after->fMaxHp, 90.0f);
  EXPECT_EQ(CRunCounter::s_iRuns, 1);
}

}  // namespace research_production_test
