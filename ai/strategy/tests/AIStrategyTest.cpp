// Build strategies: the production sequence and its limit, the lists kept
// by due time, the unit mix, the siege part (its start, its level from the
// enemy bases, the building schedule it adds and takes away again, nothing
// for Daravezaz), and the record: read back to the same bytes, without a
// mix, with and without the hook, and refused counts and texts.
#include <gtest/gtest.h>

#include "ai/army/AIMilitary.h"
#include "ai/army/AITeam.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/strategy/AIStrategy.h"
#include "ai/strategy/tests/AIStrategyTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The type ids that the siege part uses for a human player: the unit its composition wants and the
// building it schedules. The siege test looks for exactly these.
constexpr DWORD kAIHumanSiegeUnit = 30;
constexpr DWORD kAIHumanSiegeBuilding = 43;

// Builds the schedule for both the tests and the siege part, which gets it through the maker
// below. The type and count are kept so that a test can check what was ordered.
CAISchedule* AITestNewBuild(CAIPlayer* player, const SAIScheduleArgs& args) {
  auto* schedule = AINew<CAITestSchedule>(player, player, args.dwTime, "CAISchedule_Build");
  schedule->m_pType = args.pType;
  schedule->m_dwWanted = static_cast<DWORD>(args.lCount);
  return schedule;
}

// Gives the player one enemy slot and a list of the strategies made, which are deleted at the end.
// A test that deletes a strategy itself must also clear m_Made, or TearDown deletes it a second
// time.
class AIStrategies : public AIStrategyTest {
 protected:
  void SetUp() override {
    AIStrategyTest::SetUp();
    // Relations are kept per player and per direction, so both records are set.
    g_aPlayerRecords[kAITestSlot].aucRelations[kAITestEnemySlot] = kRelationEnemy;
    g_aPlayerRecords[kAITestEnemySlot].aucRelations[kAITestSlot] = kRelationEnemy;
    // Admits any type, so no test depends on the placement rules. The lambda captures nothing,
    // which lets it serve as a plain function pointer.
    m_BaseFacts.pfnIsAdmitted = [](const CAIPlayer*, const SEntityType*) { return true; };
    AISetBaseFacts(&m_BaseFacts);
    world.TypeOf(kAIHumanSiegeUnit).OnProduceShell = std::make_unique<OnProduceShell>();
  }
  void TearDown() override {
    // The strategies were made for the player, so they go before the base fixture takes its world
    // down. The base facts point into this fixture and are withdrawn before it ends.
    for (CAIStrategy* s : m_Made) s->Delete();
    AISetBaseFacts(nullptr);
    AIStrategyTest::TearDown();
  }
  CAIStrategy* New(const char* name) {
    m_Made.push_back(AINew<CAIStrategy>(player, player, name));
    return m_Made.back();
  }
  // Registers n more enemy barracks with the player's bases. Calls add up, though the positions
  // start at 40 again each time.
  void EnemyBuildings(int n) {
    for (int i = 0; i < n; ++i) bases->RegisterBuilding(&Bind(world.SpawnOf(kAIEcoBarracks, kAITestEnemySlot, 40 + 2 * i, 40)), true);
  }
  // Lists the start times in chain order. The cast is unchecked, so pass only chains that hold
  // schedules.
  std::vector<DWORD> Starts(const _VElementChain& chain) {
    std::vector<DWORD> out;
    for (_VElement* e = chain.head; e != nullptr; e = e->next) out.push_back(static_cast<CAISchedule*>(e)->m_dwStartTime);
    return out;
  }
  std::vector<BYTE> Save(CAIStrategy* s) {
    return Write([&](CXxxMemStream& stream) { s->Serialize(stream); });
  }
  SAIBaseFacts m_BaseFacts;
  CAIScheduleMaker m_BuildMaker{"CAISchedule_Build", &AITestNewBuild};
  std::vector<CAIStrategy*> m_Made;
};

TEST_F(AIStrategies, ANewStrategysFields) {
  CAIStrategy* s = New("Test");
  EXPECT_EQ(s->GetName(), "Test");
  EXPECT_EQ(s->m_LayoutName, "standard");
  EXPECT_EQ(s->m_bExpansionAllowed, 1);
  EXPECT_EQ(s->m_bOption, 1);
  EXPECT_EQ(s->m_bExpansionSite, 1);
  EXPECT_EQ(s->m_bMayGiveWay, 1);
  EXPECT_EQ(s->m_bKeepToPlan, 0);
  // Without the game's facts the difficulty is 2: high.
  EXPECT_EQ(s->m_bHighDifficulty, 1);
  EXPECT_EQ(s->m_afThresholds[1], 30.0f);
  // There is no mix until SetUnitMixParameter makes one, so code that reads it must allow for
  // null.
  EXPECT_EQ(s->m_pUnitMix, nullptr);
  EXPECT_EQ(s->m_pSiege->m_bEnabled, 0);
  // The same 11 and 4 stand in the hand-made record further down. If these defaults change, that
  // record should be looked at too.
  EXPECT_EQ(s->m_pSiege->m_pComposition->m_Queue.dwParameter, 11u);
  EXPECT_EQ(s->m_pSiege->m_pComposition->m_Queue.dwOptions, 4u);
}

// The attack mode is the opposite of the high-difficulty flag. Activate writes it on each call, so
// a second call after a change of the flag turns it round.
TEST_F(AIStrategies, ActivateSetsTheMilitaryPartsFlagByTheDifficulty) {
  CAIStrategy* s = New("Active");
  CAIP_Military* military = AIGetMilitary(player);
  ASSERT_NE(military, nullptr);
  s->m_bHighDifficulty = 1;
  s->Activate();
  EXPECT_EQ(military->m_bAttackMode, 0);
  s->m_bHighDifficulty = 0;
  s->Activate();
  EXPECT_EQ(military->m_bAttackMode, 1);
}

TEST_F(AIStrategies, TheSequenceHoldsThirtyEntries) {
  CAIStrategy* s = New("Waves");
  s->m_Sequence.Append(0, 10, 0);
  s->m_Sequence.Append(3, 2, 0);
  s->m_Sequence.Append(1, 1, 1);
  EXPECT_EQ(s->m_Sequence.lCount, 13);
  // The second argument limits how many entries are looked at, and 100 is fine with just 13
  // present. Class 0 fills places 0 to 9, class 3 places 10 and 11, class 1 place 12. The first 11
  // entries therefore hold one of class 3.
  EXPECT_EQ(s->CountClassInSequence(0, 100), 10);
  EXPECT_EQ(s->CountClassInSequence(0, 4), 4);
  EXPECT_EQ(s->CountClassInSequence(3, 11), 1);
  EXPECT_EQ(s->CountClassInSequence(1, 13), 1);
  EXPECT_EQ(s->m_Sequence.aucCondition[12], 1);
  // 13 + 17 = 30 fills the sequence exactly. The append after it has no room and changes nothing,
  // neither the count nor the entries of class 2.
  s->m_Sequence.Append(2, 17, 0);
  EXPECT_EQ(s->m_Sequence.lCount, 30);
  s->m_Sequence.Append(2, 1, 0);
  EXPECT_EQ(s->m_Sequence.lCount, 30);
  EXPECT_EQ(s->CountClassInSequence(2, 30), 17);
}

TEST_F(AIStrategies, ListsKeepTheirDueOrderAndTheMixItsEntries) {
  CAIStrategy* s = New("Lists");
  // Added out of order and with a repeated time. Entries due at the same time are both kept, not
  // merged.
  for (DWORD t : {5000u, 1000u, 5000u, 0u}) s->AddResearch(T(kAIEcoTower), t);
  EXPECT_EQ(Starts(s->m_ResearchList), (std::vector<DWORD>{0, 1000, 5000, 5000}));
  // Creates the mix, which is null in a new strategy; the entries then go into it.
  s->SetUnitMixParameter(22);
  ASSERT_NE(s->m_pUnitMix, nullptr);
  s->SetUnitMixEntry(T(kAIEcoSwordsman), 40.0f, 0, 0.0f);
  s->SetUnitMixEntry(T(22), 50.0f, 2, 80.0f);
  EXPECT_EQ(s->m_pUnitMix->dwParameter, 22u);
  ASSERT_EQ(s->m_pUnitMix->entries.size(), 2u);
  // A limit given as 0 is stored as 101.
  EXPECT_EQ(s->m_pUnitMix->entries[0].fLimit, 101.0f);
  EXPECT_EQ(s->m_pUnitMix->entries[1].dwFlag, 2u);
  EXPECT_EQ(s->m_pUnitMix->entries[1].lNumber, 0);
}

TEST_F(AIStrategies, SiegeStartZeroIsEightMinutes) {
  CAIStrategy* s = New("Siege");
  // Zero stands for the default: 8 minutes * 60 * 1000 = 480000. The value is put in at once, so a
  // saved strategy holds 480000 and not 0.
  s->SetSiege(1, 0);
  EXPECT_EQ(s->m_pSiege->m_lStartTime, player->GetTimeValue(8, 0));
  EXPECT_EQ(s->m_pSiege->m_lStartTime, 480000);
  s->SetSiege(1, 1234);
  EXPECT_EQ(s->m_pSiege->m_lStartTime, 1234);
}

TEST_F(AIStrategies, SiegeLevelFromTheEnemyBases) {
  CAIStrategy* s = New("Level");
  EXPECT_EQ(s->GetSiegeLevel(), 0);
  // The add column is what each step adds, not the total. The totals run 1, 2, 3, 4, 5, 8 and give
  // the levels 2, 2, 3, 3, 4, 4. So the level jumps from 0 straight to 2 at the first building and
  // stays at 4 from five on.
  const struct {
    int add;
    LONG level;
  } steps[] = {{1, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 4}, {3, 4}};
  for (const auto& step : steps) {
    EnemyBuildings(step.add);
    EXPECT_EQ(s->GetSiegeLevel(), step.level);
  }
}

TEST_F(AIStrategies, TheSiegePartAddsItsBuildingAndTakesOnlyItsOwnAway) {
  CAIStrategy* s = New("Siege");
  // The recipe's own schedule for the siege building.
  s->AddBuildSchedule(AITestNewBuild(player, {600000, T(kAIHumanSiegeBuilding), 1, 0, 2}));
  // The siege part acts when it is enabled, the start time is reached and the team's siege flag is
  // set. The test moves the clock and the flag in turn.
  s->SetSiege(1, 60000);
  CAIP_Team* team = AIGetTeam(player);
  team->m_bSiege = 1;
  EnemyBuildings(3);
  // One millisecond short of the start, so nothing is registered or queued. At exactly 60000 the
  // part begins.
  player->m_dwClock = 59999;
  s->Think();
  EXPECT_FALSE(s->m_pSiege->m_pComposition->IsRegistered());
  EXPECT_TRUE(s->m_pSiege->m_pComposition->m_Queue.entries.empty());
  player->m_dwClock = 60000;
  s->Think();
  // The composition wants L = 3; the recipe's schedule stands, so none is
  // added.
  EXPECT_EQ(s->m_pSiege->m_pComposition->GetWanted(T(kAIHumanSiegeUnit)), 3);
  // m_bOrdered says that the siege part put a schedule in the list itself. It stays 0 here because
  // the building was already scheduled by the recipe.
  EXPECT_EQ(s->m_pSiege->m_bOrdered, 0);
  EXPECT_EQ(s->m_BuildList.count, 1);
  // Without the recipe's schedule the siege part adds one at the front.
  s->m_BuildList.DeleteAll();
  s->AddBuildSchedule(AITestNewBuild(player, {1000, T(kAIEcoTower), 1, 0, 2}));
  s->Think();
  EXPECT_EQ(s->m_pSiege->m_bOrdered, 1);
  ASSERT_EQ(s->m_BuildList.count, 2);
  auto* added = static_cast<CAITestSchedule*>(s->m_BuildList.head);
  // Start 0 puts the schedule ahead of the tower's, which is due at 1000.
  EXPECT_EQ(added->m_dwStartTime, 0u);
  EXPECT_EQ(added->m_pType, T(kAIHumanSiegeBuilding));
  EXPECT_EQ(added->m_dwWanted, 1u);
  // A further think must not add the building again while the first schedule stands.
  s->Think();
  EXPECT_EQ(s->m_BuildList.count, 2);
  // Switched off: its schedule goes, the tower's stays, and the
  // composition wants none.
  team->m_bSiege = 0;
  s->Think();
  EXPECT_EQ(s->m_pSiege->m_bOrdered, 0);
  EXPECT_EQ(Starts(s->m_BuildList), (std::vector<DWORD>{1000}));
  EXPECT_FALSE(s->m_pSiege->m_pComposition->IsRegistered());
  EXPECT_EQ(s->m_pSiege->m_pComposition->GetWanted(T(kAIHumanSiegeUnit)), 0);
  // A recipe schedule for the siege building stays when switched off.
  s->AddBuildSchedule(AITestNewBuild(player, {0, T(kAIHumanSiegeBuilding), 1, 0, 2}));
  s->Think();
  EXPECT_EQ(s->m_BuildList.count, 2);
}

// The conditions that make a human player order its building all hold here: enabled, past the
// start, team flag set, enemy buildings present. The race alone keeps the list and the composition
// empty.
TEST_F(AIStrategies, ADaravezazSiegePartOrdersNothing) {
  player->m_ucRace = 2;
  CAIStrategy* s = New("Dark");
  s->SetSiege(1, 1);
  AIGetTeam(player)->m_bSiege = 1;
  EnemyBuildings(5);
  player->m_dwClock = 100000;
  s->Think();
  EXPECT_EQ(s->m_BuildList.count, 0);
  EXPECT_EQ(s->m_pSiege->m_bOrdered, 0);
  EXPECT_TRUE(s->m_pSiege->m_pComposition->m_Queue.entries.empty());
  EXPECT_FALSE(s->m_pSiege->m_pComposition->IsRegistered());
}

// Fills the lists, the mix, the hook and the siege composition with values of their own, so that a
// field lost or swapped in the record shows up.
TEST_F(AIStrategies, AFullStrategyReadsBackToTheSameBytes) {
  CAIStrategy* s = New("HumanTest");
  s->m_DisplayName = "Test";
  s->m_LayoutName = "AllAir";
  s->m_Sequence.Append(0, 3, 0);
  s->m_Sequence.Append(1, 1, 2);
  // The build list takes other schedule classes as well; here it holds a research schedule.
  s->AddBuildSchedule(AINew<CAISchedule_Research>(player, player, 3000u, T(kAIEcoBarracks)));
  s->AddResearch(T(kAIEcoTower), 7000);
  s->SetUnitMixParameter(6);
  s->SetUnitMixEntry(T(kAIEcoSwordsman), 50.0f, 0, 0.0f);
  s->SetSiege(1, 0);
  s->m_pSiege->m_pComposition->AddUnitType(T(kAIHumanSiegeUnit), 2, 0.0f);
  s->m_lLateGame = 1080000;
  s->m_lEarliestExpansion = 360000;
  s->m_lTacticStart = 5;
  s->m_bKeepToPlan = 1;
  // A function pointer can't be stored as such. The record holds 1 for this hook, and loading
  // turns the 1 back into the function.
  s->m_pfnHook = &AIDaravezazEarlyHook;
  const std::vector<BYTE> bytes = Save(s);
  // The record carries the strategy's id, so the original goes before its copy is loaded. Clearing
  // m_Made then keeps TearDown from touching it.
  s->Delete();
  m_Made.clear();
  DWORD code = 0;
  CAIStrategy* loaded = LoadAs<CAIStrategy>(bytes, &code);
  ASSERT_EQ(code, 0u);
  m_Made.push_back(loaded);
  EXPECT_EQ(loaded->m_DisplayName, "Test");
  EXPECT_EQ(loaded->m_Sequence.lCount, 4);
  EXPECT_EQ(loaded->m_pfnHook, &AIDaravezazEarlyHook);
  ASSERT_NE(loaded->m_pUnitMix, nullptr);
  EXPECT_EQ(loaded->m_pUnitMix->entries.size(), 1u);
  EXPECT_EQ(loaded->m_BuildList.count, 1);
  EXPECT_EQ(loaded->m_ResearchList.count, 1);
  EXPECT_EQ(loaded->m_pSiege->m_lStartTime, 480000);
  EXPECT_EQ(loaded->m_pSiege->m_pComposition->GetWanted(T(kAIHumanSiegeUnit)), 2);
  // Saving again also covers the fields that aren't compared one by one above.
  EXPECT_EQ(Save(loaded), bytes);
}

// A strategy record made by hand from its layout: no lists' schedules, no
// mix, the hook value given.
class AIStrategyRecord : public AIStrategies {
 protected:
  // The order of these writes is the record's layout, so a change in what Serialize writes must be
  // followed here. The check counter starts from 0 so that equal arguments give equal bytes.
  std::vector<BYTE> Hand(DWORD hook, LONG count, LONG extra, std::size_t nameLength = 4) {
    m_dwChecks = 0;
    std::vector<BYTE> out;
    U32(out, ClassId("CAIStrategy"));
    Check(out);
    U32(out, 20);  // the strategy's id
    Check(out);
    // The siege composition: its id, its production record and fields.
    Check(out);
    U32(out, 21);
    Check(out);
    Check(out);
    for (DWORD v : {DWORD{11}, DWORD{4}, DWORD{0}, DWORD{0}}) U32(out, v);
    out.insert(out.end(), {0, 0});
    F32(out, 0.0f);
    F32(out, 0.0f);
    U32(out, 0);  // no army
    U32(out, 0);  // no entries
    U32(out, 0);  // no nodes
    Check(out);
    F32(out, 0.0f);
    F32(out, 0.0f);
    out.insert(out.end(), {0, 0});
    U32(out, 0);
    U32(out, 0);  // no hand-over yet
    Check(out);   // no unit waiting
    U32(out, 0);
    Check(out);
    // The siege part's start, ordered, enabled.
    U32(out, 480000);
    out.insert(out.end(), {0, 1});
    Check(out);
    // The sequence.
    U32(out, static_cast<DWORD>(extra));
    U32(out, static_cast<DWORD>(count));
    // All 30 places are written whatever the count says. The first two hold class 3, so a count of
    // 2 gives two entries of that class. The second 30 bytes are the conditions.
    for (int i = 0; i < 30; ++i) out.push_back(i < 2 ? 3 : 0);
    for (int i = 0; i < 30; ++i) out.push_back(0);
    U32(out, 0);  // tactic start
    // The length includes the closing zero: "standard" is stored as 9, an empty text as 1.
    auto text = [&](const std::string& t) {
      Check(out);
      U32(out, static_cast<DWORD>(t.size() + 1));
      out.insert(out.end(), t.begin(), t.end());
      out.push_back(0);
      Check(out);
    };
    // The layout name comes first, then the strategy's name, then the display name.
    text("standard");
    text(std::string(nameLength, 'N'));
    text("");
    for (int list = 0; list < 2; ++list) {
      U32(out, ClassId("CAIChain"));
      U32(out, 0);
    }
    U32(out, 0);  // no mix
    U32(out, 0);  // reserved
    U32(out, hook);
    out.push_back(1);
    U32(out, 360000);
    out.insert(out.end(), {1, 0, 1, 1});
    U32(out, 0);
    out.push_back(1);
    Check(out);
    return out;
  }
};

TEST_F(AIStrategyRecord, ByHandWithoutAMixAndWithTheHookValue) {
  // The record uses the ids 20 and 21, so the next id to hand out is set above them.
  player->GetObjectIdTable().nextId = 30;
  DWORD code = 0;
  CAIStrategy* s = LoadAs<CAIStrategy>(Hand(1, 2, 0), &code);
  ASSERT_EQ(code, 0u);
  m_Made.push_back(s);
  // The id is taken from the record instead of being drawn new.
  EXPECT_EQ(s->GetHandle().id, 20u);
  EXPECT_EQ(s->GetName(), "NNNN");
  EXPECT_EQ(s->m_pUnitMix, nullptr);
  EXPECT_EQ(s->m_pfnHook, &AIDaravezazEarlyHook);
  EXPECT_EQ(s->m_pSiege->m_bEnabled, 1);
  EXPECT_EQ(s->CountClassInSequence(3, 30), 2);
  EXPECT_EQ(s->m_lEarliestExpansion, 360000);
  EXPECT_EQ(s->m_bKeepToPlan, 1);
  EXPECT_EQ(Save(s), Hand(1, 2, 0));
  s->Delete();
  m_Made.clear();
  // Any other hook value loads without a hook (and saves 0).
  for (DWORD hook : {DWORD{0}, DWORD{2}, DWORD{0xFFFFFFFF}}) {
    s = LoadAs<CAIStrategy>(Hand(hook, 2, 0), &code);
    ASSERT_EQ(code, 0u) << hook;
    EXPECT_EQ(s->m_pfnHook, nullptr);
    EXPECT_EQ(Save(s), Hand(0, 2, 0));
    // Deleted in each round, because the next record brings the same ids again.
    s->Delete();
  }
}

TEST_F(AIStrategyRecord, RefusedCountsAndTexts) {
  player->GetObjectIdTable().nextId = 30;
  // Taken before any load. The count must return to this after each case, so a refused record has
  // to give back what it had already allocated.
  const DWORD blocks = AIBlocksInUse(*player);
  // The limits from both sides: a count of 30 loads, 31 and -1 don't; the extra word may be 1 but
  // not 2; a name of 1024 characters loads, one of 1025 doesn't.
  const struct {
    LONG count;
    LONG extra;
    std::size_t name;
    DWORD code;
  } cases[] = {{30, 1, 4, 0},
               {31, 0, 4, XXX_E_BADFORMAT},
               {-1, 0, 4, XXX_E_BADFORMAT},
               {2, 2, 4, XXX_E_BADFORMAT},
               {2, 0, 1024, 0},
               {2, 0, 1025, XXX_E_BADFORMAT}};
  for (const auto& k : cases) {
    DWORD code = 0;
    CAIStrategy* s = LoadAs<CAIStrategy>(Hand(0, k.count, k.extra, k.name), &code);
    EXPECT_EQ(code, k.code) << k.count << " " << k.extra << " " << k.name;
    if (s != nullptr) s->Delete();
    EXPECT_EQ(AIBlocksInUse(*player), blocks);
  }
  std::vector<BYTE> cut = Hand(0, 2, 0);
  // Drops the last six bytes, so the data ends inside the record. That is reported as a read
  // error, unlike the wrong values above.
  cut.resize(cut.size() - 6);
  DWORD code = 0;
  EXPECT_EQ(LoadAs<CAIStrategy>(cut, &code), nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

}  // namespace
