// The Horde and the Daravezaz campaign generals and the modules they make:
// the unit queues by produce style, the headquarters upgrade, the build
// module's economy gate, and their records under the base classes' ids
// with a kind byte.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/campaign/AICampaignModules.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AIProduceQueue.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "core/errors/ResultCodes.h"
#include "world/entities/EntityTypes.h"

namespace {

// Fixture for the generals of two races. FillRaceTable makes the race's table answer for the
// entries a test needs, Horde makes a general with known arguments, Items turns a queue into plain
// pairs that can be compared, and Own sets how many buildings or units of a type the player has.
// FillRaceTable has to run before anything that looks its types up.
class AICampaignModules : public AIEconomy {
 protected:
  void TearDown() override {
    for (auto& [type, id] : m_Kept) type->etiIndex.dwUniqueId = id;
    if (!m_Kept.empty()) SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    m_Kept.clear();
    AIEconomy::TearDown();
  }
  // The race's table made again with a fixture type standing for each of
  // the entries: a type whose unique id is the entry's already stands for
  // it, spare types take the other entries' ids while the table is made.
  void FillRaceTable(int race, const std::vector<int>& entries) {
    // A set, because two entries may share one id, and one type is then enough for both.
    std::set<DWORD> wanted;
    for (int entry : entries) wanted.insert(CAIP_RaceTable::GetEntryId(race, entry));
    std::vector<DWORD> missing;
    for (DWORD id : wanted)
      if (CAITestWorld::IndexOf(id) == 0) missing.push_back(id);
    std::vector<std::pair<SEntityType*, DWORD>> changed;
    // Starts at 1, because index 0 is the answer for an id that no type has.
    WORD index = 1;
    // Each missing id gets the next spare type. Types whose own id is wanted are passed over,
    // since renaming one would take away a type that already stands for an entry.
    for (DWORD id : missing) {
      while (index < g_wEntityTypeCount && wanted.count(g_pEntityTypes[index].etiIndex.dwUniqueId) != 0) ++index;
      ASSERT_LT(index, g_wEntityTypeCount);
      // The global type and the players' own versions of it take the new id together, so that they
      // keep agreeing.
      std::vector<SEntityType*> types = {&g_pEntityTypes[index]};
      for (int p = 0; p < kTestPlayerCount; ++p)
        if (SEntityType* type = GetPlayerEntityType(index, p)) types.push_back(type);
      for (SEntityType* type : types) {
        // The old id is noted before it is overwritten, so it can be put back below.
        changed.emplace_back(type, type->etiIndex.dwUniqueId);
        type->etiIndex.dwUniqueId = id;
      }
      ++index;
    }
    // The same array is handed over again so that a search by id sees the lent ids while the table
    // is made. The same call below follows the return of the old ids.
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    // A reference to the player's slot, so the new table made below lands in the player itself.
    // The old table is deleted first.
    CAIP*& table = player->m_apRaceRecords[race];
    if (table != nullptr) table->Delete();
    if (race == kAIRaceHorde) table = AINew<CAIP_RaceTableHorde>(player, player);
    if (race == kAIRaceDaravezaz) table = AINew<CAIP_RaceTableDaravezaz>(player, player);
    for (auto& [type, id] : changed) type->etiIndex.dwUniqueId = id;
    SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
    // The ids are back to normal by now, so this shows that the finished table still gives a type
    // for each entry without them.
    for (int entry : entries) ASSERT_NE(AIRaceType(player, race, entry), nullptr) << entry;
  }
  // The queue's items as (race-table entry, weight).
  std::vector<std::pair<int, float>> Items(const CAIProduceQueue* queue, int race) const {
    std::vector<std::pair<int, float>> items;
    // No queue reads as an empty list, so the styles without a second queue compare equal to an
    // empty expectation.
    if (queue == nullptr) return items;
    for (const auto* node = queue->FirstItem(); node != nullptr;
         node = static_cast<const CAIProduceQueue::CNode*>(node->next)) {
      int found = 0;
      // Goes backwards from a type to its entry by comparing pointers, and stops at the first
      // match. A type that is in no entry stays 0, which none of the expected lists contains.
      for (int entry = CAIP_RaceTable::kFirstEntry; entry <= CAIP_RaceTable::kLastEntry && found == 0; ++entry)
        if (AIRaceType(player, race, entry) == node->m_pType) found = entry;
      // Checked here for each item, so the expected lists need only entry and weight.
      EXPECT_FLOAT_EQ(node->m_fShareLimit, 100.0f);
      items.emplace_back(found, node->m_fWeight);
    }
    return items;
  }
  // The player owns count entities of the type (its alive counter).
  void Own(const SEntityType* type, WORD count) {
    SPlayerRecord& record = *player->GetPlayerRecord();
    // The counters lie in one flat list with a block of kTypeCounterCount for each type, so a type
    // of index 3 has its alive counter at 3 * kTypeCounterCount + kTypeCounterAlive. The list
    // grows if it is too short.
    const std::size_t at = static_cast<std::size_t>(type->etiIndex.index) * kTypeCounterCount + kTypeCounterAlive;
    if (record.awTypeCounters.size() <= at) record.awTypeCounters.resize(at + 1);
    // Sets the count and does not add to it, so a count of 0 takes the type away again.
    record.awTypeCounters[at] = count;
  }
  CAITactics_HC1_General* Horde(BYTE style) {
    // The numbers after the style are, in order, the first-resource time, the resource wait, the
    // military interval, the required power and the two upgrade times. The times are in seconds
    // and reach the modules multiplied by 1000.
    return AINew<CAITactics_HC1_General>(player, player, style, 10u, 20u, 30u, 7u, 400u, 900u);
  }

  std::vector<std::pair<SEntityType*, DWORD>> m_Kept;
};

// The entries that the styles below use, taken together: style 1 needs 15 to 18 and 51 to 61, and
// style 2 adds 19.
const std::vector<int> kHordeUnitEntries = {15, 16, 17, 18, 19, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};

// The lists are compared in order as well as by content, so the second queue of style 1 must begin
// 51, 54, 57 and not 51, 52, 53. Styles 0 and 3 make no queue at all.
TEST_F(AICampaignModules, TheHordeGeneralsQueuesFollowTheProduceStyle) {
  FillRaceTable(kAIRaceHorde, kHordeUnitEntries);
  using List = std::vector<std::pair<int, float>>;
  struct Case {
    BYTE style;
    List first;
    List second;
  } cases[] = {
      {0, {}, {}},
      {1,
       {{15, 3.0f}, {16, 3.0f}, {17, 3.0f}, {18, 2.0f}},
       {{51, 1.0f}, {54, 1.0f}, {57, 1.0f}, {52, 1.0f}, {55, 1.0f}, {58, 1.0f}, {60, 1.0f}, {61, 1.0f},
        {53, 1.0f}, {56, 1.0f}, {59, 1.0f}}},
      {2, {{19, 3.0f}}, {{54, 1.0f}}},
      {3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    CAITactics_HC1_General* general = Horde(c.style);
    auto* production = dynamic_cast<CAITactics_Campaign_Produce1*>(general->GetProduction());
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(general->GetFirstQueue() != nullptr, !c.first.empty());
    EXPECT_EQ(general->GetSecondQueue() != nullptr, !c.second.empty());
    // The producer uses (and owns) the queues it was handed; without one
    // it has its own empty queue and no second.
    if (!c.first.empty()) {
      EXPECT_EQ(production->GetQueue(), general->GetFirstQueue());
    }
    // For the styles without a second queue this compares null with null.
    EXPECT_EQ(production->GetSecond(), general->GetSecondQueue());
    // Read from the producer and not from the general, so for styles 0 and 3 it shows that the
    // producer's own queue is empty.
    EXPECT_EQ(Items(production->GetQueue(), kAIRaceHorde), c.first);
    EXPECT_EQ(Items(production->GetSecond(), kAIRaceHorde), c.second);
    for (CAIThink* node : {static_cast<CAIThink*>(general->GetMilitary()), static_cast<CAIThink*>(production),
                           static_cast<CAIThink*>(general)})
      node->Delete();
  }
}

TEST_F(AICampaignModules, TheHordeGeneralMakesItsFiveModules) {
  CAITactics_HC1_General* general = Horde(0);
  // The caller activates the general.
  EXPECT_FALSE(general->IsActive());
  EXPECT_EQ(general->m_Timer.m_dwInterval, 1000u);
  EXPECT_EQ(CountThinkNodes<CAITactics_Campaign_Produce1>(), 1);
  ASSERT_EQ(CountThinkNodes<CAITactics_Campaign_Military1>(), 1);
  ASSERT_EQ(CountThinkNodes<CAITactics_HC1_BuildingUpgrade>(), 1);
  EXPECT_EQ(CountThinkNodes<CAITactics_HC1_Build>(), 1);
  EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 1);
  auto* military = FirstThinkNode<CAITactics_Campaign_Military1>();
  EXPECT_EQ(general->GetMilitary(), military);
  // Thirty seconds were passed in; the required power of 7 in the next check is taken over without
  // a factor.
  EXPECT_EQ(military->m_dwInterval, 30000u);
  EXPECT_FLOAT_EQ(military->m_fRequiredPower, 7.0f);
  EXPECT_EQ(military->m_hProduction.id, general->m_hProduction.id);
  auto* upgrade = FirstThinkNode<CAITactics_HC1_BuildingUpgrade>();
  // 400 and 900 seconds become 400000 and 900000 milliseconds, the unit of the player's clock that
  // the upgrade compares them with.
  EXPECT_EQ(upgrade->m_dwSecondLevelTime, 400000u);
  EXPECT_EQ(upgrade->m_dwThirdLevelTime, 900000u);
  EXPECT_EQ(upgrade->m_dwProduceWord1, 0u);
  EXPECT_EQ(upgrade->m_dwProduceWord2, 0u);
  // The first-resource and resource-wait seconds reach the producer in
  // milliseconds.
  auto* production = FirstThinkNode<CAITactics_Campaign_Produce1>();
  EXPECT_EQ(general->GetProduction(), production);
  EXPECT_EQ(production->GetFirstResourceTime(), 10000u);
  EXPECT_EQ(production->GetResourceWaitTime(), 20000u);
}

// The general sets these times when it makes the producer and does not run again here, so they can
// only come back from the producer's own record.
TEST_F(AICampaignModules, TheProducerKeepsTheResourceTimesThroughASave) {
  CAITactics_HC1_General* general = Horde(2);
  auto* production = FirstThinkNode<CAITactics_Campaign_Produce1>();
  ASSERT_NE(production, nullptr);
  ASSERT_EQ(general->GetProduction(), production);
  const std::vector<BYTE> record = Save(production);
  production->Delete();
  DWORD code = 0;
  auto* loaded = dynamic_cast<CAITactics_Campaign_Produce1*>(Load(record, &code));
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetFirstResourceTime(), 10000u);
  EXPECT_EQ(loaded->GetResourceWaitTime(), 20000u);
  EXPECT_EQ(Save(loaded), record);
}

// Only style 3 makes a queue, and in the order 17, 13, 15 rather than by entry number. The
// arguments 1 to 6 all differ, so the checks for 1000, 2000 and 3000 would show a swapped time.
TEST_F(AICampaignModules, TheDaravezazGeneralMakesAQueueOnlyForStyleThree) {
  FillRaceTable(kAIRaceDaravezaz, {13, 15, 17});
  for (BYTE style : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* general = AINew<CAITactics_DaravezazCampaign1>(player, player, style, 1u, 2u, 3u, 4u, 5u, 6u);
    auto* production = dynamic_cast<CAITactics_Campaign_Produce1*>(general->GetProduction());
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(general->GetSecondQueue(), nullptr);
    EXPECT_EQ(production->GetSecond(), nullptr);
    const std::vector<std::pair<int, float>> expected =
        style == 3 ? std::vector<std::pair<int, float>>{{17, 5.0f}, {13, 2.0f}, {15, 1.0f}}
                   : std::vector<std::pair<int, float>>{};
    EXPECT_EQ(general->GetFirstQueue() != nullptr, style == 3);
    EXPECT_EQ(Items(production->GetQueue(), kAIRaceDaravezaz), expected);
    EXPECT_EQ(production->GetFirstResourceTime(), 1000u);
    EXPECT_EQ(production->GetResourceWaitTime(), 2000u);
    auto* military = dynamic_cast<CAITactics_Campaign_Military1*>(general->GetMilitary());
    ASSERT_NE(military, nullptr);
    EXPECT_EQ(military->m_dwInterval, 3000u);
    for (CAIThink* node : {static_cast<CAIThink*>(military), static_cast<CAIThink*>(production),
                           static_cast<CAIThink*>(general)})
      node->Delete();
  }
  // No building-upgrade, build or rebuild module for the Daravezaz.
  EXPECT_EQ(CountThinkNodes<CAITactics_HC1_BuildingUpgrade>(), 0);
  EXPECT_EQ(CountThinkNodes<CAITactics_HC1_Build>(), 0);
  EXPECT_EQ(CountThinkNodes<CAITactics_PassiveRebuild>(), 0);
}

// Entries 31 and 32 are the standing headquarters of the second and third level; 49 and 50 are
// what the tactic orders to reach them. The two Start methods are called directly, so the waiting
// times play no part here. Each returns true only when it has placed an order.
TEST_F(AICampaignModules, TheUpgradeOrdersEachLevelOnceAndNeverBelowTheStandingOne) {
  FillRaceTable(kAIRaceHorde, {31, 32, 49, 50});
  const SEntityType* second = AIRaceType(player, kAIRaceHorde, 49);
  const SEntityType* third = AIRaceType(player, kAIRaceHorde, 50);
  auto* upgrade = AINew<CAITactics_HC1_BuildingUpgrade>(player, player, 0u, 0u);
  // A third-level headquarters stands: neither level is ordered.
  Own(AIRaceType(player, kAIRaceHorde, 32), 1);
  EXPECT_FALSE(upgrade->StartSecondLevel());
  EXPECT_FALSE(upgrade->StartThirdLevel());
  // The sum is enough: it is zero only if neither level was ordered.
  EXPECT_EQ(player->CountOwnedGoals(second) + player->CountOwnedGoals(third), 0);
  Own(AIRaceType(player, kAIRaceHorde, 32), 0);
  // A second-level one: only the third level.
  Own(AIRaceType(player, kAIRaceHorde, 31), 1);
  EXPECT_FALSE(upgrade->StartSecondLevel());
  EXPECT_TRUE(upgrade->StartThirdLevel());
  EXPECT_EQ(player->CountOwnedGoals(third), 1);
  // Ordered, it is not ordered again.
  EXPECT_FALSE(upgrade->StartThirdLevel());
  EXPECT_EQ(player->CountOwnedGoals(third), 1);
  Own(AIRaceType(player, kAIRaceHorde, 31), 0);
  // Neither stands: the second level once.
  EXPECT_TRUE(upgrade->StartSecondLevel());
  EXPECT_FALSE(upgrade->StartSecondLevel());
  EXPECT_EQ(player->CountOwnedGoals(second), 1);
}

// The time has to be past, not just reached: at 50000 nothing is ordered, at 50001 the second
// level is.
TEST_F(AICampaignModules, TheUpgradeWaitsForItsTimes) {
  FillRaceTable(kAIRaceHorde, {31, 32, 49, 50});
  const SEntityType* second = AIRaceType(player, kAIRaceHorde, 49);
  const SEntityType* third = AIRaceType(player, kAIRaceHorde, 50);
  auto* upgrade = AINew<CAITactics_HC1_BuildingUpgrade>(player, player, 50000u, 80000u);
  player->m_dwClock = 50000;
  upgrade->Think();
  EXPECT_EQ(player->CountOwnedGoals(second), 0);
  player->m_dwClock = 50001;
  upgrade->Think();
  EXPECT_EQ(player->CountOwnedGoals(second), 1);
  // The second level is under way and the third's time is past: the
  // third level is tried in the same think.
  player->m_dwClock = 80001;
  upgrade->Think();
  // No second-level headquarters was given to the player, so the third level is ordered without
  // one standing.
  EXPECT_EQ(player->CountOwnedGoals(third), 1);
}

// Either limit opens the gate by itself, and both count from the value on: 6 places with 99 pass,
// 5 places with 100 pass, while 5 with 99 do not.
TEST_F(AICampaignModules, TheBuildModuleWaitsForSixPlacesOrAHundredOfTheFirstResource) {
  struct Case {
    DWORD places;
    float amount;
    bool allows;
  } cases[] = {{5, 99.0f, false}, {6, 99.0f, true}, {5, 100.0f, true}, {0, 0.0f, false}, {7, 250.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.places);
    EXPECT_EQ(CAITactics_HC1_Build::EconomyAllows(c.places, c.amount), c.allows);
  }
  // Nothing when the gate is shut: no building plan follows.
  FillRaceTable(kAIRaceHorde, {40});
  auto* build = AINew<CAITactics_HC1_Build>(player, player);
  EXPECT_TRUE(build->IsActive());
  // One below the limit of 100, so the amount in stock does not open the gate.
  SAITestEconomy::stock[0] = 99.0f;
  build->Think();
  EXPECT_EQ(player->CountOwnedGoals(AIRaceType(player, kAIRaceHorde, 40)), 0);
}

// The loaded objects must be of their own classes although the records carry the id of a base
// class: the kind byte is what tells them apart. Each node is saved, deleted and loaded in turn
// while the others stay alive.
TEST_F(AICampaignModules, ModulesComeBackAsTheirOwnClassesUnderTheirBasesIds) {
  CAITactics_HC1_General* general = Horde(1);
  general->Activate();
  auto* upgrade = FirstThinkNode<CAITactics_HC1_BuildingUpgrade>();
  auto* build = FirstThinkNode<CAITactics_HC1_Build>();
  ASSERT_NE(upgrade, nullptr);
  ASSERT_NE(build, nullptr);
  // The ids are looked up by name at run time, so the test does not depend on the order in which
  // the classes were registered.
  const WORD tactics = XxxFindVirtualClassType("CAITactics")->GetIndex();
  const WORD builds = XxxFindVirtualClassType("CAITactics_Build")->GetIndex();
  struct Case {
    CAIThink* node;
    WORD classId;
    BYTE kind;
  } cases[] = {{general, tactics, kAITacticsKindHC1General},
               {upgrade, tactics, kAITacticsKindBuildingUpgrade},
               {build, builds, kAIBuildKindHC1Build}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node->GetClassName());
    // Name and handle are copied before the delete, because the node cannot be asked afterwards.
    const std::string name = c.node->GetClassName();
    const DWORD id = c.node->GetHandle().id;
    const std::vector<BYTE> record = Save(c.node);
    ASSERT_GT(record.size(), 5u);
    // The class id takes the first two bytes with the low byte first; the kind byte is at offset
    // 4, which the size check before this makes sure exists.
    EXPECT_EQ(record[0] | record[1] << 8, c.classId);
    EXPECT_EQ(record[4], c.kind);
    c.node->Delete();
    DWORD code = 0;
    CAIThink* loaded = Load(record, &code);
    ASSERT_EQ(code, 0u);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(name, loaded->GetClassName());
    // The same id has to come back, because other modules find this one through their handles.
    EXPECT_EQ(loaded->GetHandle().id, id);
    EXPECT_EQ(Save(loaded), record);
  }
  auto* loadedGeneral = FirstThinkNode<CAITactics_HC1_General>();
  ASSERT_NE(loadedGeneral, nullptr);
  // The general was made with style 1, so it had a first queue. The producer, which owns that
  // queue, was not deleted, and the loaded general has to reach it again.
  EXPECT_NE(loadedGeneral->GetFirstQueue(), nullptr);
  EXPECT_NE(loadedGeneral->GetProduction(), nullptr);
  auto* loadedUpgrade = FirstThinkNode<CAITactics_HC1_BuildingUpgrade>();
  ASSERT_NE(loadedUpgrade, nullptr);
  EXPECT_EQ(loadedUpgrade->m_dwThirdLevelTime, 900000u);
}

TEST_F(AICampaignModules, AKindByteOfNoClassIsRefused) {
  auto* build = AINew<CAITactics_HC1_Build>(player, player);
  // Both records are whole apart from the byte changed below, so a refusal can only come from the
  // kind. The objects they came from are deleted before the loads.
  std::vector<BYTE> buildRecord = Save(build);
  auto* upgrade = AINew<CAITactics_HC1_BuildingUpgrade>(player, player, 1u, 2u);
  std::vector<BYTE> tacticsRecord = Save(upgrade);
  build->Delete();
  upgrade->Delete();
  struct Case {
    std::vector<BYTE>* record;
    BYTE kind;
  } cases[] = {{&buildRecord, 2}, {&buildRecord, 0xFF}, {&tacticsRecord, 5}, {&tacticsRecord, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // A copy for each case, since two cases share one record and must not see each other's change.
    std::vector<BYTE> bytes = *c.record;
    bytes[4] = c.kind;
    DWORD code = 0;
    EXPECT_EQ(Load(bytes, &code), nullptr);
    EXPECT_EQ(code, XXX_E_BADFORMAT);
    // Pins the number itself, so that a changed constant would be noticed too.
    EXPECT_EQ(code, 0x80048811u);
  }
  // A refused load must not leave a half-made object among the player's think nodes.
  EXPECT_EQ(CountThinkNodes<CAITactics_HC1_Build>(), 0);
  EXPECT_EQ(CountThinkNodes<CAITactics_HC1_BuildingUpgrade>(), 0);
}

}  // namespace
