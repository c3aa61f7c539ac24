// The debug view's pages of a player with an economy: the selected base's
// threat text and the brain page's producer lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/debug/AIDebugView.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "world/entities/Entity.h"

namespace {

struct SDebugPagesFacts {
  static inline SEntity* pSelected = nullptr;
  static SEntity* Selected() { return pSelected; }
  static bool VariableOn(int) { return true; }
  static const SAIDebugViewFacts& Facts() {
    static const SAIDebugViewFacts facts = {.pfnSelected = &Selected, .pfnVariableOn = &VariableOn};
    return facts;
  }
};

class AIDebugPages : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    SDebugPagesFacts::pSelected = nullptr;
    AISetDebugViewFacts(&SDebugPagesFacts::Facts());
  }
  void TearDown() override {
    AISetDebugViewFacts(nullptr);
    AIEconomy::TearDown();
  }
};

TEST_F(AIDebugPages, TheBrainPageListsEachProducerWithItsText) {
  CAIE_Producer* barracks = Producer(20, 20, 2, {kAIEcoPeasant});
  CAIE_Producer* second = Producer(30, 30, 2, {kAIEcoPeasant});
  second->SetDedicatedType(kAIEcoSwordsman);
  CAIP_DebugView* view = AIGetDebugView(player);
  ASSERT_NE(view, nullptr);
  // All pages on: the unit is in no army and no base, so the brain page.
  SDebugPagesFacts::pSelected = barracks->GetEntity();
  view->Think();
  const std::string expected = view->BrainLine() + " CAIE_Producer Dedicated 0 Waiting 0\n" +
                               " CAIE_Producer Dedicated " + std::to_string(kAIEcoSwordsman) + " Waiting 0\n";
  EXPECT_EQ(view->GetPage(), expected);
}

TEST_F(AIDebugPages, TheBasePageIsTheSelectedBasesThreatText) {
  CAIP_Base* base = bases->CreateBase("T", Cell(10, 10), 0);
  ASSERT_NE(base, nullptr);
  CAIE_Producer* barracks = Producer(12, 12, 1, {kAIEcoPeasant});
  CAIE_Building* building = bases->RegisterBuilding(barracks->GetRecord(), false);
  ASSERT_NE(building, nullptr);
  base->AddMember(building->GetMember());
  ASSERT_EQ(base->GetMemberCount(), 1u);
  ASSERT_EQ(building->GetMember()->GetEntity(), barracks->GetEntity());
  CAIP_DebugView* view = AIGetDebugView(player);
  // All pages on: the unit is in no army, so its base's page.
  SDebugPagesFacts::pSelected = barracks->GetEntity();
  view->Think();
  std::string threats;
  base->DescribeThreats(threats, true);
  EXPECT_EQ(threats, "ThreatList 0 \nAllied Control\n");
  EXPECT_EQ(view->GetPage(), threats);
  // The largest base's page is the same text.
  view->ClearPage();
  EXPECT_TRUE(view->WriteSecondBaseInfo());
  EXPECT_EQ(view->GetPage(), threats);
  // A unit of no base: an empty page and no report.
  SDebugPagesFacts::pSelected = Producer(80, 80, 1, {})->GetEntity();
  EXPECT_FALSE(view->WriteBaseInfo(SDebugPagesFacts::pSelected));
  EXPECT_EQ(view->GetPage(), "");
}

}  // namespace
