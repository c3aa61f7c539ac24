// Both plans saved with the computer player's entry and read back: the
// build order finds its plan again, the builder its owner, the waiting
// production plan its producer's queue, and the loaded plans go on.
#include <gtest/gtest.h>

#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/entities/AIEntity.h"
#include "world/entities/EntityManager.h"
#include "world/tests/TestWorld.h"

namespace {

class AIPlanEntry : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    ASSERT_TRUE(LoadTestSyncTable());
    InitDistanceTable();
    SAITestEconomy::Clear();
    AISetEconomyFacts(&SAITestEconomy::Facts());
    SAITestActivity::Clear();
    AISetEntityActivity(&SAITestActivity::Answers());
    AIResetElementFactories();
    AIInstallRecordSteps();
    SBuildableType buildable;
    buildable.eti.dwUniqueId = kAIEcoBarracks;
    world.TypeOf(kAIEcoPeasant).BuildShell->buildableTypes.push_back(buildable);
    g_aPlayerRecords[kAITestSlot].dwFlags = kPlayerFlagActive | kPlayerFlagExisting;
    for (int slot : {12, kAITestSlot}) g_aPlayerRecords[slot].pAIHolder = new CAIPlayerHolder(slot, nullptr);
  }
  void TearDown() override {
    DeleteAIPlayers();
    for (SEntity* entity : marked)
      for (void*& data : entity->apData)
        if (data == &marker) data = nullptr;
    AISetEconomyFacts(nullptr);
    AISetEntityActivity(nullptr);
    SAITestActivity::Clear();
    SAITestEconomy::Clear();
    AITest::TearDown();
    CSyncRand::st_Free();
    CSyncRand::st_Global = CSyncRand{};
  }
  CAIPlayer& Player() { return *g_aPlayerRecords[kAITestSlot].pAIHolder->GetPlayer(); }
  // An entity of the world with the controllers' data named, set up by the
  // player as the game does.
  SEntity* Spawn(DWORD type, SHORT x, SHORT y, std::initializer_list<int> data) {
    SEntity* entity = world.SpawnOf(type, kAITestSlot, x, y);
    for (int d : data) entity->apData[d] = &marker;
    marked.push_back(entity);
    SAIEntity& record = *Player().GetEntityRecord(entity);
    record.Bind(&Player(), entity);
    record.SetUpElements();
    return entity;
  }
  template <typename T>
  static T* Node(CAIPlayer& player) {
    for (_VElement* node = player.GetThinkNodes()->head; node != nullptr; node = node->next)
      if (auto* found = dynamic_cast<T*>(node)) return found;
    return nullptr;
  }

  CAITestWorld world;
  int marker = 0;
  std::vector<SEntity*> marked;
};

TEST_F(AIPlanEntry, BothPlansGoOnAfterTheLoad) {
  SEntity* peasant = Spawn(kAIEcoPeasant, 10, 10, {ED_MOVE, ED_BUILD, ED_HARVEST});
  SEntity* barracks = Spawn(kAIEcoBarracks, 20, 20, {ED_PRODUCE});
  SAITestEconomy::producers[barracks].freePlaces = 3;
  SAITestEconomy::producers[barracks].makes = {kAIEcoSwordsman};
  MapPos site;
  site.FromCell(world.MapEntity()->Id, 40, 40);
  CAIPlan_Build* build =
      Player().NewBuildPlan(1, 0, site, &world.TypeOf(kAIEcoBarracks), nullptr, 240000, 0, 1, 1, 0, nullptr);
  build->SetWantedBuilders(1);
  build->PlaceBuilding();
  ASSERT_EQ(build->GetBuildersSent(), 1u);
  SAITestEconomy::canAfford = false;
  CAIPlan_Produce* produce = Player().NewProducePlan(&world.TypeOf(kAIEcoSwordsman), nullptr, 0, nullptr);
  ASSERT_NE(produce, nullptr);
  ASSERT_NE(AIProducerOf(Player().GetEntityRecord(barracks))->GetWaiting().size(), 0u);
  // As at a game's first think, every player binds and sets up the records
  // of all entities (the load does the same).
  for (int slot : {12, kAITestSlot}) {
    CAIPlayer& each = *g_aPlayerRecords[slot].pAIHolder->GetPlayer();
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      SAIEntity& record = *each.GetEntityRecord(entity);
      record.Bind(&each, entity);
      record.SetUpElements();
    }
  }
  const std::vector<BYTE> entry = WrittenEntry();
  ASSERT_EQ(ReadEntry(entry), XXX_OK);
  EXPECT_EQ(WrittenEntry(), entry);
  CAIPlayer& loaded = Player();
  auto* lbuild = Node<CAIPlan_Build>(loaded);
  auto* lproduce = Node<CAIPlan_Produce>(loaded);
  ASSERT_NE(lbuild, nullptr);
  ASSERT_NE(lproduce, nullptr);
  // The build order's owner and the builder's plan are the loaded plan.
  const CAIOrderPool& events = loaded.GetEvents();
  ASSERT_EQ(events.GetCount(), 1u);
  EXPECT_EQ(events.GetAt(0)->pOwner, static_cast<IAIOrderOwner*>(lbuild));
  auto* builder = dynamic_cast<CAIE_Builder*>(loaded.GetEntityRecord(peasant)->apElements[eAIElementBuilder]);
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->GetOwner(), lbuild);
  EXPECT_EQ(lbuild->GetCurrentBuilders(), 1u);
  // The production plan waits in the barracks' queue again.
  CAIE_Producer* producer = AIProducerOf(loaded.GetEntityRecord(barracks));
  ASSERT_NE(producer, nullptr);
  ASSERT_EQ(producer->GetWaiting().size(), 1u);
  EXPECT_EQ(producer->GetWaiting()[0].id, lproduce->GetHandle().id);
  // Going on: the order places the building, the paid plan orders.
  SEntity* placed = world.SpawnOf(kAIEcoBarracks, kAITestSlot, 40, 40);
  SAITestEconomy::progress[placed] = 0.0f;
  events.GetAt(0)->ucFlags |= kAIOrderExecuted;
  events.GetAt(0)->ucPlaceFlags = kAIBuildPlacedFlags;
  events.GetAt(0)->eidPlacedSite = placed->Id;
  loaded.RetireEvents();
  EXPECT_TRUE(lbuild->HasBuilding());
  SAITestEconomy::canAfford = true;
  EXPECT_TRUE(lproduce->Order());
  EXPECT_NE(lproduce->GetOrder(), 0u);
}

}  // namespace
