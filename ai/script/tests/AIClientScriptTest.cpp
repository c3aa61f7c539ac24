// The script interface: every operation of the four tables called through
// its table in the fixed order, what the operations do for the computer
// player, the neutral answers of empty wrappers, the include rule of the
// source writer, and the script object chosen by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "ai/AIConsole.h"
#include "ai/analysis/AISettings.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmyDestination.h"
#include "ai/economy/tests/AIEconomyTestSupport.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/production/AITacticsResource.h"
#include "ai/script/AIClientScript.h"
#include "ai/script/AIServerScript.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/ResultCodes.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The virtual slot of a member pointer to a virtual function (the
// Itanium C++ ABI both compilers follow here: 1 + the slot's byte offset).
template <typename P>
std::ptrdiff_t SlotOf(P pointer) {
  // A member function pointer is two words here, the function word and the adjustment of the
  // object pointer. Another size stops the build, since the copy below would then not fit.
  static_assert(sizeof(P) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &pointer, sizeof words);
  // For a virtual function the first word is odd: with 8-byte pointers slot 2 is held as 17, and
  // (17 - 1) / 8 gives 2. An even word is the address of a plain function and gives -1, which no
  // expected sequence holds.
  return (words[0] & 1) != 0 ? (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) : -1;
}

template <typename Tuple, std::size_t... I>
std::vector<std::ptrdiff_t> Slots(const Tuple& table, std::index_sequence<I...>) {
  // The pack expands in index order, so element i of the result is the slot of the table's
  // operation i.
  return {SlotOf(std::get<I>(table))...};
}

template <typename Tuple>
std::vector<std::ptrdiff_t> Slots(const Tuple& table) {
  return Slots(table, std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

// Sequence(3) gives 0, 1, 2: the slots of a class whose first three virtual functions are the
// table's operations in the same order.
std::vector<std::ptrdiff_t> Sequence(std::size_t count) {
  std::vector<std::ptrdiff_t> slots;
  for (std::size_t i = 0; i < count; ++i) slots.push_back(static_cast<std::ptrdiff_t>(i));
  return slots;
}

// Whole vectors are compared, so a moved, missing or added operation fails as well as one that is
// no longer virtual. A virtual destructor declared ahead of the operations would fail too, as it
// takes two slots of its own and pushes the others up.
TEST(AIScriptTables, EachTablesOperationsTakeTheFirstVirtualSlotsInTheirOrder) {
  EXPECT_EQ(Slots(kAIClientScriptOperations), Sequence(29));
  EXPECT_EQ(Slots(kAIScriptCompositionOperations), Sequence(3));
  EXPECT_EQ(Slots(kAIScriptUnitOperations), Sequence(4));
  EXPECT_EQ(Slots(kAIScriptBaseOperations), Sequence(9));
}

// Gives each test a new script over the player of the base fixture. The count of calls on empty
// wrappers lies outside the script object, so it is reset on both sides of a test and does not
// carry over into the next one.
class AIClientScriptTest : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    AIResetScriptEmptyWrapperCalls();
    script = std::make_unique<CAIClientScript>(player);
  }
  void TearDown() override {
    // The reverse of SetUp: the script was made over the player, so it goes before the base
    // fixture ends.
    script.reset();
    AIResetScriptEmptyWrapperCalls();
    AIEconomy::TearDown();
  }
  CAIP_Base* Base(SHORT x, SHORT y) { return bases->CreateBase("Base", Cell(x, y), 0); }
  // A peasant that can move (its army element joins armies).
  CAIE_Gatherer* Peasant(SHORT x, SHORT y) {
    CAIE_Gatherer* gatherer = Gatherer(x, y);
    SAIEntity& record = *gatherer->GetRecord();
    record.apElements[eAIElementMover] = AICreateMoverElement(*player, record, gatherer->GetEntity());
    return gatherer;
  }

  std::unique_ptr<CAIClientScript> script;
};

// Every operation of every table, called through the table on a player
// with nothing: each answers without a fault.
TEST_F(AIClientScriptTest, EveryOperationOfTheTablesAnswersThroughItsTable) {
  // The calls go by position and not by name: std::get<16>(t) is whatever stands at position 16.
  // Moving an operation in the table breaks the build where the signatures differ, or an
  // expectation where the answers do.
  CAIClientScript& s = *script;
  const auto& t = kAIClientScriptOperations;
  SAIScriptCursor cursor;
  EXPECT_FALSE((s.*std::get<0>(t))(0.0f, 0.0f));
  EXPECT_FALSE((s.*std::get<1>(t))(1));
  EXPECT_FALSE((s.*std::get<2>(t))(1, false, false));
  CAIThink* resource = (s.*std::get<3>(t))(0, 50.0f, 10.0f);
  EXPECT_NE(resource, nullptr);
  CAIThink* military = (s.*std::get<4>(t))();
  EXPECT_NE(military, nullptr);
  CAIThink* expansion = (s.*std::get<5>(t))();
  EXPECT_NE(expansion, nullptr);
  EXPECT_EQ((s.*std::get<6>(t))(1), 0);
  EXPECT_EQ((s.*std::get<7>(t))(1), 0);
  EXPECT_EQ((s.*std::get<8>(t))(1), 0);
  EXPECT_FALSE((s.*std::get<9>(t))(1));
  EXPECT_FALSE((s.*std::get<10>(t))(1));
  EXPECT_FALSE((s.*std::get<11>(t))(1));
  EXPECT_FALSE((s.*std::get<12>(t))(1));
  EXPECT_FALSE((s.*std::get<13>(t))(1));
  EXPECT_FALSE((s.*std::get<14>(t))(1));
  EXPECT_FALSE((s.*std::get<15>(t))(1));
  EXPECT_GE((s.*std::get<16>(t))(), 0);
  EXPECT_GE((s.*std::get<17>(t))(), 0);
  EXPECT_GE((s.*std::get<18>(t))(), 0);
  EXPECT_EQ((s.*std::get<19>(t))(), 200);
  EXPECT_EQ((s.*std::get<20>(t))(), player->GetFrameNumber());
  EXPECT_EQ((s.*std::get<21>(t))(), kAITestSlot);
  EXPECT_EQ((s.*std::get<22>(t))(), player->GetRace());
  EXPECT_EQ((s.*std::get<23>(t))(), 0);
  // The range is half open: 2.0 may be drawn, 4.0 may not.
  const float r = (s.*std::get<24>(t))(2.0f, 4.0f);
  EXPECT_GE(r, 2.0f);
  EXPECT_LT(r, 4.0f);
  EXPECT_EQ((s.*std::get<25>(t))(0), 0.0f);
  (s.*std::get<26>(t))(7);
  // The player has no base at this point, as the test creates one further down, so the first step
  // of the walk already ends it.
  cursor = (s.*std::get<27>(t))();
  EXPECT_EQ((s.*std::get<28>(t))(&cursor), nullptr);

  // The three composition operations run as 1, 0, 2. Position 1 fills the wrapper, position 0
  // needs it filled and position 2 empties it again; starting with position 0 would raise the
  // count of empty calls checked at the end.
  CAIScriptComposition& c = *s.GetComposition();
  const auto& ct = kAIScriptCompositionOperations;
  (c.*std::get<1>(ct))();
  ASSERT_NE(c.Get(), nullptr);
  (c.*std::get<0>(ct))(kAIEcoSwordsman, 1.0f, false, 1, 4);
  (c.*std::get<2>(ct))(0);
  EXPECT_EQ(c.Get(), nullptr);

  CAIScriptUnit& u = *s.GetUnit();
  const auto& ut = kAIScriptUnitOperations;
  CAIE_Gatherer* worker = Peasant(10, 10);
  u.Set(worker->GetRecord());
  EXPECT_TRUE((u.*std::get<0>(ut))());
  EXPECT_FALSE((u.*std::get<1>(ut))(nullptr));
  (u.*std::get<2>(ut))(nullptr);
  EXPECT_FALSE((u.*std::get<3>(ut))(nullptr));

  CAIScriptBase& b = *s.GetBase();
  const auto& bt = kAIScriptBaseOperations;
  b.Set(Base(20, 20));
  EXPECT_FALSE((b.*std::get<0>(bt))(kAIEcoSwordsman, false));
  EXPECT_EQ((b.*std::get<1>(bt))(0, false), 0);
  EXPECT_EQ((b.*std::get<2>(bt))(0, 0), nullptr);
  SAIScriptCursor units = (b.*std::get<3>(bt))();
  // The walk finds the peasant, while position 7 below counts 0 units for the same base. The walk
  // and the member count therefore work on different sets, and a unit met in the walk need not be
  // a member.
  EXPECT_EQ((b.*std::get<4>(bt))(&units), worker->GetRecord());
  EXPECT_EQ((b.*std::get<4>(bt))(&units), nullptr);
  EXPECT_GT((b.*std::get<5>(bt))(worker->GetRecord(), false), 0.0f);
  EXPECT_EQ((b.*std::get<6>(bt))(nullptr, false), 0.0f);
  EXPECT_EQ((b.*std::get<7>(bt))(kAIScriptAllTypes), 0);
  EXPECT_EQ((b.*std::get<8>(bt))(0), 0.0f);
  // No wrapper was empty.
  EXPECT_EQ(AIScriptEmptyWrapperCalls(), 0u);
}

TEST_F(AIClientScriptTest, TimePastStretchesTheTimeByTheHandicapsFactor) {
  CAIP_Settings* settings = AIGetSettings(player);
  ASSERT_NE(settings, nullptr);
  // 1.9 minutes and 30.7 seconds: 1 minute 30 seconds.
  const struct {
    float factor;
    DWORD limit;
  } cases[] = {{1.5f, 135000}, {1.2f, 108000}, {1.0f, 90000}};
  // Both arguments are cut to whole numbers before they are added: (1 * 60 + 30) * 1000 = 90000,
  // and the factor 1.5 makes it 135000. Uncut, 1.9 minutes and 30.7 seconds would come to 144700.
  // The stamp must be above the limit: a stamp equal to it is not past yet, one more is.
  for (const auto& c : cases) {
    settings->m_fTimeFactor = c.factor;
    player->m_dwPassStamp = c.limit;
    EXPECT_FALSE(script->TimePast(1.9f, 30.7f)) << c.factor;
    player->m_dwPassStamp = c.limit + 1;
    EXPECT_TRUE(script->TimePast(1.9f, 30.7f)) << c.factor;
  }
}

TEST_F(AIClientScriptTest, CountsReadTheOwnEntitiesAndTheModulesThatMakeTheType) {
  // Two swordsmen stand, a third is being trained.
  for (SHORT x : {10, 12}) Bind(world.SpawnOf(kAIEcoSwordsman, kAITestSlot, x, 10));
  const SEntityType* swordsman = AIScriptEntityType(player, kAIEcoSwordsman);
  ASSERT_NE(swordsman, nullptr);
  // Read back instead of written as 2, so the expectations below are relative to it: GetNumEntity
  // includes the swordsman in training and gives standing + 1, GetNumEntityCompleted leaves him
  // out and gives standing.
  const WORD standing = script->GetNumEntity(kAIEcoSwordsman);
  ASSERT_NE(player->NewProducePlan(swordsman, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(script->GetNumEntity(kAIEcoSwordsman), standing + 1);
  EXPECT_EQ(script->GetNumEntityComeToBorn(kAIEcoSwordsman), 1);
  EXPECT_EQ(script->GetNumEntityCompleted(kAIEcoSwordsman), standing);
  // The two answers do not exclude each other: one swordsman is in the making while others of the
  // type already stand.
  EXPECT_TRUE(script->IsUnderResearch(kAIEcoSwordsman));
  EXPECT_TRUE(script->IsResearched(kAIEcoSwordsman));
  // An id the game data does not hold counts nothing.
  EXPECT_EQ(script->GetNumEntity(987654), 0);
  EXPECT_FALSE(script->IsResearched(987654));
}

TEST_F(AIClientScriptTest, BaseQueryWalksTheOwnBasesAndEndsWithNone) {
  SAIScriptCursor none = script->BaseQuery_Ini();
  EXPECT_EQ(script->BaseQuery_GetNext(&none), nullptr);
  CAIP_Base* first = Base(10, 10);
  CAIP_Base* second = Base(40, 40);
  SAIScriptCursor cursor = script->BaseQuery_Ini();
  // The bases come in the order they were created. After the last one the cursor stays at its end:
  // asking again gives null and does not start over at the first base.
  EXPECT_EQ(script->BaseQuery_GetNext(&cursor), first);
  EXPECT_EQ(script->BaseQuery_GetNext(&cursor), second);
  EXPECT_EQ(script->BaseQuery_GetNext(&cursor), nullptr);
  EXPECT_EQ(script->BaseQuery_GetNext(&cursor), nullptr);
  EXPECT_EQ(script->BaseQuery_GetNext(nullptr), nullptr);
}

TEST_F(AIClientScriptTest, TwoUnitsSentToOneBaseEndInOneArmyAndForgetTheirResource) {
  CAIP_Base* base = Base(50, 50);
  CAIE_Gatherer* a = Peasant(10, 10);
  CAIE_Gatherer* b = Peasant(11, 10);
  // Each peasant gets a resource kind first, 0 and 1, so that the -1 expected further down shows a
  // kind that was forgotten and not one that was never given.
  a->SetAssignedKind(0);
  b->SetAssignedKind(1);
  script->GetBase()->Set(base);
  CAIScriptUnit& unit = *script->GetUnit();
  unit.Set(a->GetRecord());
  unit.GoToBase(script->GetBase());
  unit.Set(b->GetRecord());
  unit.GoToBase(script->GetBase());
  CAIE_Army* first = AIArmyElementOf(a->GetRecord(), false);
  CAIE_Army* second = AIArmyElementOf(b->GetRecord(), false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Needed before the comparison: two units without an army would both give null and compare
  // equal.
  ASSERT_NE(first->GetArmy(), nullptr);
  EXPECT_EQ(first->GetArmy(), second->GetArmy());
  EXPECT_EQ(a->GetAssignedKind(), -1);
  EXPECT_EQ(b->GetAssignedKind(), -1);
  // In an army the unit is no longer free.
  EXPECT_FALSE(unit.IsFree());
  // A new peasant in the same wrapper shows that the answer follows the unit now held and not the
  // one held before.
  unit.Set(Peasant(30, 30)->GetRecord());
  EXPECT_TRUE(unit.IsFree());
  // One army destination tactic leads them.
  int tactics = 0;
  // The player's list holds think nodes of several kinds, so the cast picks out the destination
  // tactics. A count of 2 would mean that the second unit was given a tactic of its own instead of
  // joining the first one's.
  for (_VElement* node = player->GetThinkNodes()->head; node != nullptr; node = node->next)
    if (dynamic_cast<CAITactics_ArmyDestination*>(node) != nullptr) ++tactics;
  EXPECT_EQ(tactics, 1);
}

TEST_F(AIClientScriptTest, HarvestOrdersTheTargetsResourceWithTheWoodFlag) {
  CAIE_Gatherer* worker = Peasant(10, 10);
  script->GetUnit()->Set(worker->GetRecord());
  SAIEntity* mine = Source(14, 10, 0, 5000.0f)->GetRecord();
  SAIEntity* oak = Source(10, 14, 1, 300.0f)->GetRecord();
  SAIEntity* rock = &Bind(world.SpawnOf(kAIEcoTower, kAITestNeutralSlot, 20, 20));
  SAIEntity* empty = Source(20, 10, 0, 0.0f)->GetRecord();
  // Three targets that cannot be harvested: an entity that is no source, a source with 0 left and
  // no target at all. The list of harvest orders must still be empty after them, so a refusal
  // leaves no order behind.
  EXPECT_FALSE(script->GetUnit()->Harvest(rock));
  EXPECT_FALSE(script->GetUnit()->Harvest(empty));
  EXPECT_FALSE(script->GetUnit()->Harvest(nullptr));
  EXPECT_TRUE(Orders(eAIOrderHarvest).empty());
  ASSERT_TRUE(script->GetUnit()->Harvest(oak));
  ASSERT_TRUE(script->GetUnit()->Harvest(mine));
  const std::vector<CAIOrder*> orders = Orders(eAIOrderHarvest);
  ASSERT_EQ(orders.size(), 2u);
  // The orders are listed as they were given, the oak first. ucMode takes the source's kind, 1 for
  // the oak and 0 for the mine, while ucModeParam is the other way round: 0 for the oak and 1 for
  // the mine.
  EXPECT_EQ(orders[0]->ucMode, 1);
  EXPECT_EQ(orders[0]->ucModeParam, 0);
  EXPECT_EQ(orders[1]->ucMode, 0);
  EXPECT_EQ(orders[1]->ucModeParam, 1);
}

TEST_F(AIClientScriptTest, TheStrongestEnemyIsChosenTheFirstOfATieAndNoneGivesSlotZero) {
  EXPECT_EQ(script->GetEnemyNationId(), 0);
  CAIP_Military* military = AIEnsureMilitary(player);
  ASSERT_NE(military, nullptr);
  BYTE* relations = g_aPlayerRecords[kAITestSlot].aucRelations;
  BYTE saved[kRelationPlayerCount];
  // The relations are part of the global player records and outlast the test, so they are saved
  // here and copied back at the end. The checks in between are EXPECTs, which let the test run on
  // to that copy; an ASSERT that failed there would return before it.
  std::memcpy(saved, relations, sizeof saved);
  // With allies in all slots, nothing the fixture set up counts as an enemy. Slot 3 then has the
  // highest power of the test, 9.0, and must still be passed over.
  for (int slot = 0; slot < kRelationPlayerCount; ++slot) relations[slot] = kRelationAlly;
  military->m_PlayerPower[3].Power.m_fValue = 9.0f;
  EXPECT_EQ(script->GetEnemyNationId(), 0);
  relations[5] = kRelationEnemy;
  relations[7] = kRelationEnemy;
  military->m_PlayerPower[5].Power.m_fValue = 4.0f;
  military->m_PlayerPower[7].Power.m_fValue = 4.0f;
  // Slots 5 and 7 tie at 4.0 and the lower slot is kept, so a later slot has to be strictly
  // stronger. With 4.5 slot 7 takes its place.
  EXPECT_EQ(script->GetEnemyNationId(), 5);
  military->m_PlayerPower[7].Power.m_fValue = 4.5f;
  EXPECT_EQ(script->GetEnemyNationId(), 7);
  // An ally stronger than both is no enemy; an enemy of no power still is.
  relations[5] = kRelationNeutral;
  // Slot 7 is now the one enemy, with a power of 0. A search that began with a best power of 0 and
  // asked for more would miss it and answer 0.
  military->m_PlayerPower[7].Power.m_fValue = 0.0f;
  EXPECT_EQ(script->GetEnemyNationId(), 7);
  std::memcpy(relations, saved, sizeof saved);
}

TEST_F(AIClientScriptTest, GetRandomDrawsOneNumberOfThePlayersStream) {
  ASSERT_NE(player->GetRandomStream(), nullptr);
  // Copied before the draw, so the copy's next number is the one GetRandom is about to take.
  CSyncRand copy = *player->GetRandomStream();
  const float drawn = script->GetRandom(10.0f, 20.0f);
  const DWORD next = copy.Next();
  // The number is scaled and stretched over the range: lower end + scale * number * (20 - 10).
  EXPECT_FLOAT_EQ(drawn, 10.0f + copy.m_fRecScale * static_cast<float>(next) * 10.0f);
  // The two streams must still agree here. A second draw inside GetRandom would leave the player's
  // stream one number ahead of the copy.
  EXPECT_EQ(player->GetRandomStream()->Next(), copy.Next());
}

TEST_F(AIClientScriptTest, ProduceEntityAsksForTheCostUnlessTheFirstFlagIsSet) {
  Producer(20, 20, 1, {kAIEcoSwordsman});
  SAITestEconomy::canAfford = false;
  EXPECT_FALSE(script->ProduceEntity(kAIEcoSwordsman, false, false));
  // The count is checked beside the answer: a refused call must not leave a plan behind. With the
  // flag set the same call succeeds and the count rises to 1, although the player still cannot
  // pay.
  EXPECT_EQ(script->GetNumEntityComeToBorn(kAIEcoSwordsman), 0);
  EXPECT_TRUE(script->ProduceEntity(kAIEcoSwordsman, true, false));
  EXPECT_EQ(script->GetNumEntityComeToBorn(kAIEcoSwordsman), 1);
  EXPECT_FALSE(script->ProduceEntity(987654, true, true));
}

TEST_F(AIClientScriptTest, ProduceAtTrainsAtAProducerNearTheBaseAndAsksForTheCostUnlessTheFlagIsSet) {
  CAIP_Base* base = Base(20, 20);
  script->GetBase()->Set(base);
  // The type is known and the cost is waived, so what refuses here is the lack of a producer. Two
  // lines on, a producer stands two cells from the base and the refusal comes from the cost
  // instead.
  EXPECT_FALSE(script->GetBase()->ProduceAt(kAIEcoSwordsman, true));
  Producer(22, 20, 1, {kAIEcoSwordsman});
  SAITestEconomy::canAfford = false;
  EXPECT_FALSE(script->GetBase()->ProduceAt(kAIEcoSwordsman, false));
  EXPECT_EQ(script->GetNumEntityComeToBorn(kAIEcoSwordsman), 0);
  EXPECT_TRUE(script->GetBase()->ProduceAt(kAIEcoSwordsman, true));
  EXPECT_EQ(script->GetNumEntityComeToBorn(kAIEcoSwordsman), 1);
  // A type no producer makes, and one the game data does not hold.
  EXPECT_FALSE(script->GetBase()->ProduceAt(kAIEcoPeasant, true));
  EXPECT_FALSE(script->GetBase()->ProduceAt(987654, true));
}

TEST_F(AIClientScriptTest, SetResourceHarvestRatioMakesATacticWithTheTwoLimits) {
  // The second argument ends up in m_fGemGoldLimit and the third in m_fWoodShareLimit. The first,
  // 99 here and 0 in the later call, does not keep a tactic from being made.
  CAIThink* made = script->SetResourceHarvestRatio(99, 80.0f, 30.0f);
  auto* tactic = dynamic_cast<CAITactics_Resource1*>(made);
  ASSERT_NE(tactic, nullptr);
  EXPECT_EQ(tactic->m_fGemGoldLimit, 80.0f);
  EXPECT_EQ(tactic->m_fWoodShareLimit, 30.0f);
  // A second one is another tactic.
  EXPECT_NE(script->SetResourceHarvestRatio(0, 1.0f, 2.0f), made);
  // Without a player nothing is made.
  CAIClientScript lone(nullptr);
  EXPECT_EQ(lone.SetResourceHarvestRatio(0, 1.0f, 2.0f), nullptr);
  EXPECT_EQ(lone.SetMilitary1Tactics(), nullptr);
  EXPECT_EQ(lone.SetExp1Tactics(), nullptr);
}

TEST_F(AIClientScriptTest, TheCompositionWrapperHoldsOneRegisteredCompositionAndItsItems) {
  CAIScriptComposition& c = *script->GetComposition();
  c.Create();
  CAIArmyComposition* first = c.Get();
  ASSERT_NE(first, nullptr);
  c.Create();
  // From here on the test reads second and leaves first alone: the wrapper holds one composition
  // at a time, so the earlier pointer must not be relied on after another Create.
  CAIArmyComposition* second = c.Get();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsRegistered());
  EXPECT_EQ(second->m_Queue.dwParameter, kAIScriptCompositionChoice);
  const SEntityType* swordsman = AIScriptEntityType(player, kAIEcoSwordsman);
  c.SetType(kAIEcoSwordsman, 2.0f, true, 1, 5);
  SAICompositionEntry* entry = second->m_Queue.Find(swordsman);
  ASSERT_NE(entry, nullptr);
  // The same type set again with zeros takes its entry out: Find gives null and not an entry that
  // holds zeros.
  c.SetType(kAIEcoSwordsman, 0.0f, false, 0, 0);
  EXPECT_EQ(second->m_Queue.Find(swordsman), nullptr);
  c.Release(0);
  EXPECT_EQ(c.Get(), nullptr);
  // Releasing again does nothing and counts no empty call.
  c.Release(0);
  EXPECT_EQ(AIScriptEmptyWrapperCalls(), 0u);
}

TEST_F(AIClientScriptTest, EveryWrapperOperationOnAnEmptyWrapperAnswersItsNeutralValue) {
  CAIScriptComposition& c = *script->GetComposition();
  CAIScriptUnit& u = *script->GetUnit();
  CAIScriptBase& b = *script->GetBase();
  CAIE_Gatherer* worker = Peasant(10, 10);
  c.SetType(kAIEcoSwordsman, 1.0f, false, 1, 1);
  c.Release(0);
  EXPECT_FALSE(u.IsFree());
  EXPECT_FALSE(u.Harvest(worker->GetRecord()));
  // Here the unit wrapper and the base wrapper passed to it are both empty, yet this call and the
  // next add one each to the count checked below, not two.
  u.GoToBase(&b);
  EXPECT_FALSE(u.CanReachBase(&b));
  EXPECT_FALSE(b.ProduceAt(kAIEcoSwordsman, true));
  EXPECT_EQ(b.CountWorkers(0, false), 0);
  EXPECT_EQ(b.GetHarvestSite(0, 1), nullptr);
  SAIScriptCursor cursor = b.FirstUnit();
  EXPECT_EQ(cursor.bSet, 0);
  EXPECT_EQ(b.NextUnit(&cursor), nullptr);
  EXPECT_EQ(b.GetDistanceToUnit(worker->GetRecord(), true), 0.0f);
  EXPECT_EQ(b.GetDistanceToObject(nullptr, true), 0.0f);
  EXPECT_EQ(b.CountUnits(kAIScriptAllTypes), 0);
  EXPECT_EQ(b.GetResourceLeft(0), 0.0f);
  // The Part's own quiet cases (Release, the two distances) are not
  // counted; the other twelve are.
  EXPECT_EQ(AIScriptEmptyWrapperCalls(), 12u);
  // The peasant served as an argument but was not yet set in the unit wrapper, so GoToBase must
  // not have put it into an army. The element is tested for null first, as a peasant without one
  // passes too.
  EXPECT_EQ(AIArmyElementOf(worker->GetRecord(), false) != nullptr &&
                AIArmyElementOf(worker->GetRecord(), false)->GetArmy() != nullptr,
            false);
  // A unit whose entity died reads as none.
  u.Set(worker->GetRecord());
  EXPECT_TRUE(u.IsFree());
  // The record in the wrapper stays the same; a DeadTime other than 0 is enough for Get to answer
  // null. It goes back to 0 below, so the fixture does not end with a dead peasant.
  worker->GetEntity()->DeadTime = 5;
  EXPECT_EQ(u.Get(), nullptr);
  EXPECT_FALSE(u.IsFree());
  worker->GetEntity()->DeadTime = 0;
  // A base that left the player's list reads as none.
  CAIP_Base* base = Base(30, 30);
  b.Set(base);
  EXPECT_EQ(b.Get(), base);
  // Set is not called again after this, so Get has to notice the removal by itself when it is
  // asked.
  bases->RemoveBase(base);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(b.CountUnits(kAIScriptAllTypes), 0);
}

TEST_F(AIClientScriptTest, TheBaseCountsItsWorkersAndDistances) {
  CAIP_Base* base = Base(20, 20);
  script->GetBase()->Set(base);
  CAIE_Gatherer* near = Peasant(22, 20);
  SAITestEconomy::workers[near->GetEntity()].harvesting = 0;
  CAIE_Gatherer* wood = Peasant(18, 20);
  SAITestEconomy::workers[wood->GetEntity()].harvesting = 1;
  // One worker was entered for kind 0 and one for kind 1, so each of these kinds counts 1 and kind
  // 3, which nobody harvests, counts 0.
  EXPECT_EQ(script->GetBase()->CountWorkers(0, false), 1);
  EXPECT_EQ(script->GetBase()->CountWorkers(1, false), 1);
  EXPECT_EQ(script->GetBase()->CountWorkers(3, false), 0);
  const float distance = script->GetBase()->GetDistanceToUnit(near->GetRecord(), false);
  EXPECT_NEAR(distance, base->DistanceTo(near->GetEntity()->mpPos, nullptr), 1e-4f);
  // With the flag set the distance may shrink but not grow, and it does not fall below 0. The test
  // holds it between these bounds and asks for no exact number.
  EXPECT_LE(script->GetBase()->GetDistanceToUnit(near->GetRecord(), true), distance);
  EXPECT_GE(script->GetBase()->GetDistanceToUnit(near->GetRecord(), true), 0.0f);
}

TEST_F(AIClientScriptTest, CountUnitsCountsTheMembersOfEveryStageOfTheType) {
  CAIP_Base* base = Base(20, 20);
  script->GetBase()->Set(base);
  const auto member = [&](DWORD type, SHORT x) {
    SAIEntity& record = Bind(world.SpawnOf(type, kAITestSlot, x, 24));
    base->AddMember(&record);
  };
  member(kAIEcoTower, 10);
  member(kAIEcoTownHall, 14);
  member(kAIEcoTownHall, 18);
  member(kAIEcoBarracks, 22);
  ASSERT_EQ(base->CountMembers(nullptr), 4u);
  // No chain is set yet, so the tower counts for itself alone: 1.
  EXPECT_EQ(script->GetBase()->CountUnits(kAIEcoTower), 1);
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  ASSERT_NE(info, nullptr);
  // The tower becomes the barracks through the town hall as its stage.
  info->SetStageChain3(AIScriptEntityType(player, kAIEcoTower), AIScriptEntityType(player, kAIEcoBarracks),
                       AIScriptEntityType(player, kAIEcoTownHall));
  // With the chain set, either end counts its own members and those of the stage between: 1 tower
  // + 2 town halls = 3, and 1 barracks + 2 town halls = 3. The two ends do not count each other,
  // which would give 4, and the town hall itself stays at 2.
  EXPECT_EQ(script->GetBase()->CountUnits(kAIEcoTower), 3);
  EXPECT_EQ(script->GetBase()->CountUnits(kAIEcoBarracks), 3);
  EXPECT_EQ(script->GetBase()->CountUnits(kAIEcoTownHall), 2);
  EXPECT_EQ(script->GetBase()->CountUnits(kAIScriptAllTypes), 4);
  EXPECT_EQ(script->GetBase()->CountUnits(987654), 0);
}

TEST(AIScriptText, ContainsFindsThePatternAnywhereAndTheEmptyOneAlways) {
  const CAIScriptText text("EntityTypes.ailib");
  EXPECT_TRUE(text.Contains(".ailib"));
  EXPECT_TRUE(text.Contains("Entity"));
  EXPECT_TRUE(text.Contains(""));
  EXPECT_FALSE(text.Contains(".aiscript"));
  EXPECT_FALSE(text.Contains("EntityTypes.ailibs"));
  // A null text behaves as an empty one: the empty pattern is found in it, a pattern of one
  // character is not.
  EXPECT_TRUE(CAIScriptText(nullptr).Contains(""));
  EXPECT_FALSE(CAIScriptText(nullptr).Contains("a"));
}

TEST(AIScriptText, TheIncludeRuleChoosesTheFolderAndRefusesPaths) {
  std::string path = "kept";
  EXPECT_EQ(AIScriptIncludePath("D:\\", "EntityTypes.ailib", &path), XXX_OK);
  EXPECT_EQ(path, "D:\\Ai\\EntityTypes.ailib");
  EXPECT_EQ(AIScriptIncludePath("D:\\", "Orc1.aiscript", &path), XXX_OK);
  EXPECT_EQ(path, "D:\\Ai\\Orc1.aiscript");
  // With neither of the two endings the name goes to the Temp folder.
  EXPECT_EQ(AIScriptIncludePath("D:\\", "Attack", &path), XXX_OK);
  EXPECT_EQ(path, "D:\\Ai\\Temp\\Attack");
  const std::string longest(63, 'a');
  EXPECT_EQ(AIScriptIncludePath("", longest.c_str(), &path), XXX_OK);
  // The limit holds for the name and not for the path: 63 characters pass, though the path is 8 +
  // 63 = 71 long.
  EXPECT_EQ(path, "Ai\\Temp\\" + longest);
  // The marker is set again ahead of the nine refusals below and looked at once after them, so a
  // write by one of them would show.
  path = "kept";
  for (const char* bad : {"..\\x", "a/b", "a\\b", "C:x", "..", "", "x..y"})
    EXPECT_EQ(AIScriptIncludePath("D:\\", bad, &path), XXX_E_BADFORMAT) << bad;
  const std::string tooLong(64, 'a');
  EXPECT_EQ(AIScriptIncludePath("D:\\", tooLong.c_str(), &path), XXX_E_BADFORMAT);
  EXPECT_EQ(AIScriptIncludePath("D:\\", nullptr, &path), XXX_E_BADFORMAT);
  EXPECT_EQ(path, "kept");
}

// ---- The script object and the table of built-in scripts.

DWORD g_dwRuns = 0;
// The added 100 tells a run of this entry from the 0 that Think gives without one. For a script
// made without a player the id reads as 0, so the answer is 100.
DWORD CountingEntry(CAIServerScript& script) {
  ++g_dwRuns;
  return script.GetPlayerId() + 100;
}

TEST(AIServerScript, TheNameRuleTakesOnlyShortPlainNames) {
  EXPECT_TRUE(AIIsScriptName("Sample1"));
  EXPECT_TRUE(AIIsScriptName("a_B_9"));
  EXPECT_TRUE(AIIsScriptName(std::string(63, 'x').c_str()));
  // The last name is one accented letter in UTF-8; both of its bytes lie outside the allowed
  // ranges, whether char is signed or not. A name with its file ending is refused for the dot.
  for (const char* bad : {"../x", "a b", "", "a-b", "a.aiscript", "\xC3\xA9"}) EXPECT_FALSE(AIIsScriptName(bad)) << bad;
  EXPECT_FALSE(AIIsScriptName(std::string(64, 'x').c_str()));
  EXPECT_FALSE(AIIsScriptName(nullptr));
}

TEST(AIServerScript, AScriptNotBuiltInHasNoEntryAndItsThinkAnswersZero) {
  // The first name is well formed but not in the table, the other two are no names. All three
  // still give an object, one without an entry.
  for (const char* name : {"Orc1", "../x", "a b"}) {
    std::unique_ptr<CAIServerScript> script = CompileAIScript(nullptr, name);
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->HasEntry()) << name;
    EXPECT_FALSE(script->IsRedirect());
    EXPECT_EQ(script->Think(), 0u);
    EXPECT_EQ(g_pActiveAIScript, script.get());
  }
  // The last script of the loop ended with the loop's body, and its destructor cleared the
  // pointer.
  EXPECT_EQ(g_pActiveAIScript, nullptr);
  EXPECT_FALSE(CompileAIScript(nullptr, std::string(64, 'S').c_str())->HasEntry());
  // The shipped sample is built in.
  std::unique_ptr<CAIServerScript> sample = CompileAIScript(nullptr, "Sample1");
  EXPECT_TRUE(sample->HasEntry());
  EXPECT_EQ(sample->GetName(), "Sample1");
  EXPECT_FALSE(CompileAIScript(nullptr, "sample1")->HasEntry());
}

TEST(AIServerScript, ThinkRunsTheEntryOfTheTablesScript) {
  const SAIBuiltInScript table[] = {{"Counting", &CountingEntry, nullptr}};
  // Stands after the array it points to: locals end in reverse order, so the former table is back
  // before this one is gone.
  CAIScriptTableOverride replaced(table, 1);
  EXPECT_EQ(AIFindBuiltInScript("Sample1"), nullptr);
  std::unique_ptr<CAIServerScript> script = CompileAIScript(nullptr, "Counting");
  // The counter is shared with other tests that use this entry, so it starts from 0 here.
  g_dwRuns = 0;
  EXPECT_EQ(script->Think(), 100u);
  EXPECT_EQ(script->Think(), 100u);
  EXPECT_EQ(g_dwRuns, 2u);
}

// Chooses the player's script through the console's text for its slot, which has to be set before
// InitStrategy. The texts are global, so they are cleared on both sides of a test.
class AIServerScriptPlayer : public AIEconomy {
 protected:
  void SetUp() override {
    AIEconomy::SetUp();
    std::memset(g_AIConsole.m_aszPlayerTexts, 0, sizeof g_AIConsole.m_aszPlayerTexts);
  }
  void TearDown() override {
    std::memset(g_AIConsole.m_aszPlayerTexts, 0, sizeof g_AIConsole.m_aszPlayerTexts);
    AIEconomy::TearDown();
  }
  void Name(const char* name) {
    // One byte less than the size is copied, and the array was zeroed before, so the last byte
    // stays a terminator. strncpy fills up with zeros after a shorter name, which leaves nothing
    // of an earlier one.
    std::strncpy(g_AIConsole.m_aszPlayerTexts[kAITestSlot], name, kAIPlayerTextSize - 1);
  }
};

TEST_F(AIServerScriptPlayer, ARedirectChainOfNineStopsAfterEight) {
  static const char* const kNames[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"};
  SAIBuiltInScript table[10];
  // Each script hands on to the next and R9 to none, so nine redirects lead on from R0 and eight
  // from R1.
  for (int i = 0; i < 10; ++i) table[i] = {kNames[i], &CountingEntry, i < 9 ? kNames[i + 1] : nullptr};
  CAIScriptTableOverride replaced(table, 10);
  Name("R0");
  player->InitStrategy();
  ASSERT_NE(player->GetScript(), nullptr);
  // The eighth redirect leads to R8. The ninth is not followed, and the player keeps R8 although
  // it names a further script.
  EXPECT_EQ(player->GetScript()->GetName(), "R8");
  EXPECT_TRUE(player->GetScript()->IsRedirect());
  EXPECT_TRUE(player->HasStrategy());
  // A chain of eight ends at its last script.
  delete player->m_pScript;
  // The second InitStrategy runs on the same player, so the pointer to the deleted script is
  // cleared first.
  player->m_pScript = nullptr;
  Name("R1");
  player->InitStrategy();
  ASSERT_NE(player->GetScript(), nullptr);
  EXPECT_EQ(player->GetScript()->GetName(), "R9");
  EXPECT_FALSE(player->GetScript()->IsRedirect());
}

}  // namespace
