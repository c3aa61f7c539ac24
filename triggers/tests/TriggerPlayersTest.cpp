// The player codes, trigger teams, and the player values and actions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerVariables.h"
#include "triggers/elements/PlayerElements.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "world/entities/EntityTypes.h"

namespace {

// The hook lambdas in these tests capture nothing, so whatever they record or answer has to live
// in static storage. These three globals serve that purpose: one collects colour calls, the other
// two are lookup tables that a test fills before it evaluates anything through the hook.
std::vector<std::pair<int, LONG>> g_ColorCalls;
BYTE g_aImpersonated[28];
LONG g_aDifficulty[15];

// Slots 0 to 3 and 12 exist; every relation starts hostile.
class TriggerPlayers : public TriggerGameTest {
 protected:
  // The base fixture is set up first, and everything after it adjusts the global records that the
  // trigger elements work on. A derived fixture has to call this method before it changes records
  // itself.
  void SetUp() override {
    TriggerGameTest::SetUp();
    // Non-zero times are needed for assignments to take effect: the resource assignment test sets
    // both to 0 and expects the same Assign call to change nothing.
    SetTimes(33, 33);
    // The hooks are a global struct that single tests overwrite, so the whole struct is copied
    // here and put back in TearDown.
    m_Saved = g_TriggerPlayerHooks;
    for (int slot : {0, 1, 2, 3, 12}) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    // Starting from hostile everywhere, a player's relation to itself included, makes each later
    // ally or neutral entry attributable to the action under test.
    for (SPlayerRecord& record : g_aPlayerRecords)
      for (BYTE& relation : record.aucRelations) relation = kRelationEnemy;
    // Code 255 stands for the local player, so in these tests it resolves to slot 2.
    g_ucLocalPlayerSlot = 2;
    g_ColorCalls.clear();
  }
  // Runs in the reverse order of SetUp. The hooks must go back even though each test sets its own,
  // because a leftover lambda would answer for the tests that follow.
  void TearDown() override {
    g_TriggerPlayerHooks = m_Saved;
    g_ucLocalPlayerSlot = kNoPlayerSlot;
    TriggerGameTest::TearDown();
  }
  // Reads one direction only, what a holds towards b. The two directions are separate bytes, which
  // is why many tests check both Rel(a, b) and Rel(b, a).
  static BYTE Rel(int a, int b) { return g_aPlayerRecords[a].aucRelations[b]; }
  TriggerTeam& Team(int team) { return g_pScenarioTriggers->GetVariables()->aTeams[team]; }
  // Builds an element from its parameter text alone, without the keyword that would select its
  // type in a trigger file. The template argument takes the place of that keyword, and the caller
  // owns the result and can evaluate it repeatedly.
  template <class T>
  static std::unique_ptr<T> Line(const char* parameters) {
    auto element = std::make_unique<T>();
    ParamCursor cursor(parameters);
    element->ParseParams(cursor);
    return element;
  }
  // Parses and executes in one statement; the element is destroyed right after, so only its effect
  // on the global state can be checked.
  template <class T>
  static void Run(const char* parameters) {
    Line<T>(parameters)->Execute();
  }

  STriggerPlayerHooks m_Saved;
};

// Each code is resolved twice, first without and then with an impersonation hook. An entry of 27
// leaves the player as it is, so code 0 stays 0. Code 253 becomes slot 12 first and is then looked
// up, giving 1, while 255 becomes 2 and stays 2.
TEST_F(TriggerPlayers, OwnerCodesResolveToRecords) {
  for (BYTE& id : g_aImpersonated) id = 27;
  g_aImpersonated[5] = 7;
  g_aImpersonated[12] = 1;
  const struct {
    BYTE code;
    BYTE plain;
    BYTE impersonated;
  } cases[] = {{255, 2, 2},     {253, 12, 1},    {252, 13, 13}, {5, 5, 7},        {0, 0, 0},
               {27, 27, 27},    {28, 28, 28},    {254, 254, 254}, {251, 251, 251}};
  for (const auto& c : cases) EXPECT_EQ(ResolveTriggerOwner(c.code), c.plain) << int{c.code};
  // The lambda indexes a table of 28 entries without a bounds check. The cases 28, 251 and 254
  // therefore also rely on the resolver returning such codes without calling the hook.
  g_TriggerPlayerHooks.pfnImpersonated = [](int id) { return g_aImpersonated[id]; };
  for (const auto& c : cases) EXPECT_EQ(ResolveTriggerOwner(c.code), c.impersonated) << int{c.code};
}

// ---- Teams ---------------------------------------------------------------------------

TEST_F(TriggerPlayers, AssignAlliesTheNewMemberWithTheMembers) {
  // Members are kept as a bit mask, so player 3 is 1 << 3 = 0x8. With nobody else in the team
  // there is no pair to ally, and the whole row stays hostile.
  Run<TrigActionAssign>("PLAYER 3 TO TEAM 1");
  EXPECT_EQ(Team(1).dwMembers, 0x8u);
  for (int other = 0; other < 15; ++other) EXPECT_EQ(Rel(3, other), kRelationEnemy) << other;
  // Player 0 adds bit 0, 0x8 | 0x1 = 0x9, and is allied in both directions with player 3, who was
  // already there. Its relation to itself and to the non-member 1 must not move.
  Run<TrigActionAssign>("PLAYER 0 TO TEAM 1");
  EXPECT_EQ(Team(1).dwMembers, 0x9u);
  EXPECT_EQ(Rel(0, 3), kRelationAlly);
  EXPECT_EQ(Rel(3, 0), kRelationAlly);
  EXPECT_EQ(Rel(0, 0), kRelationEnemy);
  EXPECT_EQ(Rel(0, 1), kRelationEnemy);
}

TEST_F(TriggerPlayers, AssignAndRemoveIgnoreCodesFrom251AndTeamsPastSixteen) {
  // Code 255 resolves to the local player elsewhere, but team membership takes only plain slots.
  // Player 15 and team 16 are the first values past their ranges; the accepted pair further down,
  // player 14 and team 15, marks the last valid ones.
  for (const char* line : {"PLAYER 255 TO TEAM 2", "PLAYER 254 TO TEAM 2", "PLAYER 251 TO TEAM 2",
                           "PLAYER 1 TO TEAM 16", "PLAYER 15 TO TEAM 2"})
    Run<TrigActionAssign>(line);
  for (int team = 0; team < kTriggerTeamCount; ++team) EXPECT_EQ(Team(team).dwMembers, 0u) << team;
  Run<TrigActionAssign>("PLAYER 14 TO TEAM 15");
  EXPECT_EQ(Team(15).dwMembers, 0x4000u);
  // The mask 0x6 holds players 1 and 2. If 255 were resolved to the local player 2, the removal
  // would leave 0x2 and turn players 1 and 2 neutral, so both the mask and the relation are
  // checked.
  Team(2).dwMembers = 0x6;
  Run<TrigActionRemove>("PLAYER 255 FROM TEAM 2");
  EXPECT_EQ(Team(2).dwMembers, 0x6u);
  EXPECT_EQ(Rel(2, 1), kRelationEnemy);
}

TEST_F(TriggerPlayers, RemoveClearsTheBitThenMakesTheRestNeutral) {
  // Player 3 is the only member, so after its bit is cleared no one remains to become neutral
  // towards.
  Team(4).dwMembers = 0x8;
  Run<TrigActionRemove>("PLAYER 3 FROM TEAM 4");
  EXPECT_EQ(Team(4).dwMembers, 0u);
  for (int other = 0; other < 15; ++other) EXPECT_EQ(Rel(3, other), kRelationEnemy) << other;

  // The mask 0x3 holds players 0 and 1, not 2. Removing a player who is no member leaves the mask
  // alone but still makes that player neutral with both members, in both directions.
  Team(4).dwMembers = 0x3;
  Run<TrigActionRemove>("PLAYER 2 FROM TEAM 4");
  EXPECT_EQ(Team(4).dwMembers, 0x3u);
  for (int member : {0, 1}) {
    EXPECT_EQ(Rel(2, member), kRelationNeutral);
    EXPECT_EQ(Rel(member, 2), kRelationNeutral);
  }
  // The members that stay keep their relation to each other.
  EXPECT_EQ(Rel(0, 1), kRelationEnemy);
}

TEST_F(TriggerPlayers, TeamRelationsSetEveryPairOfDifferentMembers) {
  Team(0).dwMembers = 0x13;  // 0, 1, 4
  // Naming the same team twice covers all pairs inside it. A member is never paired with itself,
  // so the diagonal keeps its starting value. Slot 4 does not exist, yet its relations are
  // written, as the mask alone decides.
  Run<TrigActionSetTeamRelation>("TEAM 0 TO TEAM 0 IS 1");
  for (int a : {0, 1, 4})
    for (int b : {0, 1, 4}) EXPECT_EQ(Rel(a, b), a == b ? kRelationEnemy : kRelationNeutral) << a << " " << b;

  Team(1).dwMembers = 0x3;  // 0, 1
  Team(2).dwMembers = 0x4;  // 2
  Run<TrigActionSetTeamRelation>("TEAM 1 TO TEAM 2 IS 0");
  for (int a : {0, 1}) {
    EXPECT_EQ(Rel(a, 2), kRelationAlly);
    EXPECT_EQ(Rel(2, a), kRelationAlly);
  }
  // Players 0 and 1 are both on the same side of the call, so the neutral relation from the first
  // step must survive the alliance with team 2.
  EXPECT_EQ(Rel(0, 1), kRelationNeutral);
  // Team 16 is out of range and the action does nothing; otherwise the neutral pair 0 and 1 would
  // be at risk of turning allied.
  Run<TrigActionSetTeamRelation>("TEAM 1 TO TEAM 16 IS 0");
  EXPECT_EQ(Rel(0, 1), kRelationNeutral);
}

TEST_F(TriggerPlayers, TeamsTellThePlayerTableAndRefreshColours) {
  // Static so that the lambdas can reach it without a capture, and cleared explicitly because it
  // outlives a single run of the test.
  static std::vector<std::vector<int>> calls;
  calls.clear();
  g_TriggerPlayerHooks.pfnSetRelation = [](int a, int b, BYTE r) { calls.push_back({a, b, r}); };
  g_TriggerPlayerHooks.pfnUpdateDisplayColor = [](int p) { calls.push_back({p}); };
  Team(3).dwMembers = 0x2;
  Run<TrigActionAssign>("PLAYER 0 TO TEAM 3");
  // The order is part of the expectation: new member to old member, then the reverse, then one
  // colour refresh for the new member. Entries with three numbers are relation calls, those with
  // one are colour calls.
  EXPECT_EQ(calls, (std::vector<std::vector<int>>{{0, 1, 0}, {1, 0, 0}, {0}}));
  // With a relation hook installed the change goes to the hook alone, so the record still shows
  // the hostile start value.
  EXPECT_EQ(Rel(0, 1), kRelationEnemy);
}

// ---- Relations, resources, colours ---------------------------------------------------------

TEST_F(TriggerPlayers, PlayerRelationsAreSetBothWays) {
  // One action writes both directions, while the third player's entry stays as it was.
  Run<TrigActionSetPlayerRelation>("PLAYER 0 TO PLAYER 1 IS 1");
  EXPECT_EQ(Rel(0, 1), kRelationNeutral);
  EXPECT_EQ(Rel(1, 0), kRelationNeutral);
  EXPECT_EQ(Rel(0, 2), kRelationEnemy);
  // A relation past 2 is refused by the table.
  Run<TrigActionSetPlayerRelation>("PLAYER 0 TO PLAYER 1 IS 3");
  EXPECT_EQ(Rel(0, 1), kRelationNeutral);
}

TEST_F(TriggerPlayers, EveryPlayerCodesCoverThePairsOfExistingPlayers) {
  // The every-player code expands to the existing slots 0 to 3. That includes player 1 itself, so
  // unlike the team actions this one also sets a player's relation to itself: Rel(1, 1) becomes an
  // alliance.
  Run<TrigActionSetPlayerRelation>("PLAYER 254 TO PLAYER 1 IS 0");
  for (int i = 0; i < 12; ++i) {
    const bool exists = i <= 3;
    EXPECT_EQ(Rel(i, 1), exists ? kRelationAlly : kRelationEnemy) << i;
    EXPECT_EQ(Rel(1, i), exists ? kRelationAlly : kRelationEnemy) << i;
  }
  EXPECT_EQ(Rel(0, 2), kRelationEnemy);
  // Every-player codes on both sides give the full 4 by 4 block, diagonal included, and overwrite
  // the alliances made just before.
  Run<TrigActionSetPlayerRelation>("PLAYER 251 TO PLAYER 254 IS 1");
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      EXPECT_EQ(Rel(a, b), a <= 3 && b <= 3 ? kRelationNeutral : kRelationEnemy) << a << " " << b;
  // Slot 12 exists but is not among the slots 0 to 11.
  EXPECT_EQ(Rel(12, 0), kRelationEnemy);
}

TEST_F(TriggerPlayers, ResourcesAreSetNotAdded) {
  // A non-zero start value tells setting from adding: an added 100 would read 150. It also shows
  // that index 2 is left alone, since GOLD, WOOD and GEM go to indices 0, 1 and 3.
  for (SPlayerRecord& record : g_aPlayerRecords)
    for (float& amount : record.afResources) amount = 50.0f;
  Run<TrigActionSetPlayerResource>("PLAYER 1 GOLD: 100 WOOD: 200 GEM: 300");
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 100.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[1], 200.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[2], 50.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[3], 300.0f);
  // A resource missing from the text is set to 0 and does not keep its old amount, so wood drops
  // from 200 to 0.
  Run<TrigActionSetPlayerResource>("PLAYER 1 GOLD: 7 GEM: 9");
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 7.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[1], 0.0f);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[3], 9.0f);
  Run<TrigActionSetPlayerResource>("PLAYER 255 GOLD: 1 WOOD: 1 GEM: 1");
  EXPECT_EQ(g_aPlayerRecords[2].afResources[0], 1.0f);
}

TEST_F(TriggerPlayers, AllPlayersReachFifteenRecordsAndPlayingOnlyActiveSlots) {
  // The two every-player codes differ here. 254 writes all fifteen records, whether the slot
  // exists or not. 251 skips players that are out or observing and does not reach slot 12, so only
  // slots 0 and 3 go from 5 to 6.
  g_aPlayerRecords[1].dwFlags |= kTriggerFlagOut;
  g_aPlayerRecords[2].dwFlags |= kTriggerFlagObserver;
  Run<TrigActionSetPlayerResource>("PLAYER 254 GOLD: 5 WOOD: 5 GEM: 5");
  for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(g_aPlayerRecords[slot].afResources[0], 5.0f) << slot;
  Run<TrigActionSetPlayerResource>("PLAYER 251 GOLD: 6 WOOD: 6 GEM: 6");
  for (int slot = 0; slot < 15; ++slot)
    EXPECT_EQ(g_aPlayerRecords[slot].afResources[0], slot == 0 || slot == 3 ? 6.0f : 5.0f) << slot;
}

TEST_F(TriggerPlayers, ColoursGoToEveryExistingPlayerForEveryPlayerCodes) {
  g_TriggerPlayerHooks.pfnSetColorId = [](int player, LONG color) { g_ColorCalls.emplace_back(player, color); };
  Run<TrigActionSetPlayerColor>("PLAYER 254 COLOR: 6");
  // For colours, code 254 is narrower than for resources: only the existing slots 0 to 3 are
  // called, in ascending order, and slot 12 is left out.
  EXPECT_EQ(g_ColorCalls, (std::vector<std::pair<int, LONG>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}}));
  g_ColorCalls.clear();
  Run<TrigActionSetPlayerColor>("PLAYER 255 COLOR: -1");
  // Code 255 arrives at the hook already resolved to slot 2, and the negative colour is passed on
  // unchanged.
  EXPECT_EQ(g_ColorCalls, (std::vector<std::pair<int, LONG>>{{2, -1}}));
}

TEST_F(TriggerPlayers, AgressionRangeReadsItsPlayerAndChangesNothing) {
  auto action = Line<TrigActionSetAgressionRange>("FOR PLAYER 4");
  EXPECT_EQ(action->m_iPlayer, 4);
  // A copy of the record, taken so that the relations and the first resource can be compared after
  // the action has run.
  const SPlayerRecord before = g_aPlayerRecords[4];
  action->Execute();
  EXPECT_EQ(std::memcmp(before.aucRelations, g_aPlayerRecords[4].aucRelations, sizeof before.aucRelations), 0);
  EXPECT_EQ(before.afResources[0], g_aPlayerRecords[4].afResources[0]);
}

// ---- Values -------------------------------------------------------------------------------------

TEST_F(TriggerPlayers, ResourceReadsRoundedDownAndPlayingCodesReadTheLocalPlayer) {
  // The negative case separates rounding down from cutting off the fraction: -0.5 reads as -1,
  // where truncation would give 0.
  const struct {
    float amount;
    float read;
  } cases[] = {{99.9f, 99.0f}, {100.0f, 100.0f}, {0.2f, 0.0f}, {-0.5f, -1.0f}, {1e6f, 1e6f}};
  // All three are parsed once and evaluated for each amount, so a value must be read afresh at
  // every call. None of the codes sums over players here; 251 and 254 read slot 2 just as 255
  // does.
  auto local = Line<TrigValueResource>("PLAYER 255 1");
  auto playing = Line<TrigValueResource>("PLAYER 251 1");
  auto all = Line<TrigValueResource>("PLAYER 254 1");
  for (const auto& c : cases) {
    g_aPlayerRecords[2].afResources[1] = c.amount;
    EXPECT_EQ(local->Evaluate(), c.read) << c.amount;
    EXPECT_EQ(playing->Evaluate(), c.read) << c.amount;
    EXPECT_EQ(all->Evaluate(), c.read) << c.amount;
  }
  // A resource index or player past the range reads as 0.
  EXPECT_EQ(Line<TrigValueResource>("PLAYER 2 4")->Evaluate(), 0.0f);
  EXPECT_EQ(Line<TrigValueResource>("PLAYER 20 1")->Evaluate(), 0.0f);
}

TEST_F(TriggerPlayers, AssigningAResourceWithThePlayingCodeSetsEveryExistingPlayer) {
  auto playing = Line<TrigValueResource>("PLAYER 251 0");
  // With both times at 0 the assignment is dropped, which the unchanged record shows; the same
  // element works once the times are back.
  SetTimes(0, 0);
  playing->Assign(500.0f);
  EXPECT_EQ(g_aPlayerRecords[0].afResources[0], 0.0f);
  SetTimes(33, 33);
  playing->Assign(500.0f);
  for (int slot = 0; slot < 15; ++slot)
    EXPECT_EQ(g_aPlayerRecords[slot].afResources[0], slot <= 3 ? 500.0f : 0.0f) << slot;
  // Assigning through 254 reaches all fifteen records, whereas 251 above stopped at the existing
  // slots 0 to 3 and left slot 12 at 0.
  Line<TrigValueResource>("PLAYER 254 0")->Assign(7.0f);
  for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(g_aPlayerRecords[slot].afResources[0], 7.0f) << slot;
}

TEST_F(TriggerPlayers, KillsOfATypeAddUpOverTheExistingSlots) {
  for (int slot = 0; slot < 12; ++slot) {
    g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    // The counters form one flat array with kTypeCounterCount entries per type, so type 0 uses the
    // first row and the counter constant is directly the index.
    g_aPlayerRecords[slot].awTypeCounters.assign(2 * kTypeCounterCount, 0);
    // Different kill counts per slot make a missing or doubled slot visible in the sum: 1 + 2 +
    // ... + 12 = 78.
    g_aPlayerRecords[slot].awTypeCounters[kTypeCounterKilled] = static_cast<WORD>(slot + 1);
    g_aPlayerRecords[slot].awTypeCounters[kTypeCounterLost] = 2;
  }
  EXPECT_EQ(Line<TrigValueKilledEntityAmount>("PLAYER 254 TYPE: 0")->Evaluate(), 78.0f);
  EXPECT_EQ(Line<TrigValueKilledEntityAmount>("PLAYER 251 TYPE: 0")->Evaluate(), 78.0f);
  EXPECT_EQ(Line<TrigValueKilledEntityAmount>("PLAYER 4 TYPE: 0")->Evaluate(), 5.0f);
  EXPECT_EQ(Line<TrigValueLostEntityAmount>("PLAYER 254 TYPE: 0")->Evaluate(), 24.0f);
  // Slot 11 contributed 12 kills, so without it the sum falls from 78 to 66 although its counters
  // are still filled.
  g_aPlayerRecords[11].dwFlags &= ~kTriggerFlagExisting;
  EXPECT_EQ(Line<TrigValueKilledEntityAmount>("PLAYER 254 TYPE: 0")->Evaluate(), 66.0f);
}

TEST_F(TriggerPlayers, CategoryCountersFollowTheTerrainType) {
  // Kills and losses share one row of the category table and differ only in their index, so both
  // pointers are the same and the two sets of entries do not overlap.
  WORD* kills = g_aPlayerRecords[1].aawCategoryCounters[3];
  kills[12] = 1;   // every kill
  kills[17] = 10;  // class 1
  kills[22] = 100; // class 0
  WORD* losses = g_aPlayerRecords[1].aawCategoryCounters[3];
  losses[7] = 2;
  losses[27] = 20;
  losses[32] = 200;
  const struct {
    LONG terrain;
    float kills, losses;
  } cases[] = {{0, 100, 200}, {1, 10, 20}, {2, 1, 2}, {7, 1, 2}};
  // For a single player each terrain type picks exactly one counter: 0 gives class 0, 1 gives
  // class 1, and other values such as 2 or 7 give the overall count.
  for (const auto& c : cases) {
    const std::string line = "PLAYER 1 CATEGORY: 3 TERRAINTYPE: " + std::to_string(c.terrain);
    EXPECT_EQ(Line<TrigValueKilledEntityCategory>(line.c_str())->Evaluate(), c.kills) << c.terrain;
    EXPECT_EQ(Line<TrigValueLostEntityCategory>(line.c_str())->Evaluate(), c.losses) << c.terrain;
  }
  // Every player: the first three, two or one counters summed.
  EXPECT_EQ(Line<TrigValueKilledEntityCategory>("PLAYER 254 CATEGORY: 3 TERRAINTYPE: 0")->Evaluate(), 111.0f);
  // The every-player sum takes 1 + 10 here, where player 1 alone read 10. For terrain type 0 it is
  // 1 + 10 + 100 = 111.
  EXPECT_EQ(Line<TrigValueKilledEntityCategory>("PLAYER 254 CATEGORY: 3 TERRAINTYPE: 1")->Evaluate(), 11.0f);
  EXPECT_EQ(Line<TrigValueKilledEntityCategory>("PLAYER 254 CATEGORY: 3 TERRAINTYPE: 4")->Evaluate(), 1.0f);
  // Category 9 is past the table and reads as 0.
  EXPECT_EQ(Line<TrigValueKilledEntityCategory>("PLAYER 1 CATEGORY: 9 TERRAINTYPE: 0")->Evaluate(), 0.0f);
}

// Five types of the global table, their "total" counters in the rows of
// players 1 and 3: by category, type class and the statistics' own flag.
class TriggerProducedCounts : public TriggerPlayers {
 protected:
  struct SType {
    BYTE category, typeClass;
    DWORD flags;
    WORD total1, total3;
  };
  static constexpr SType kTypes[] = {
      {3, 0, 0, 2, 1},                     // 1
      {3, 1, 0, 30, 0},                    // 2
      {3, 0, kTypeFlagNotCounted, 400, 0}, // 3: kept out of the statistics
      {2, 0, 0, 5000, 0},                  // 4: another category
      {3, 2, 0, 7, 0},                     // 5: a class of neither table
  };
  static constexpr WORD kTypeCount = 5;
  // Unique ids start at 7001 for index 1, far from the indices themselves, so an element that
  // mixed up id and index would find no type or the wrong one.
  static DWORD UniqueIdOf(int index) { return 7000 + static_cast<DWORD>(index); }
  void SetUp() override {
    TriggerPlayers::SetUp();
    m_pSavedTypes = g_pEntityTypes;
    m_wSavedCount = g_wEntityTypeCount;
    // Types are filled from index 1, so the vector needs one element more than the type count and
    // entry 0 keeps its default.
    m_Types.resize(kTypeCount + 1);
    for (int slot : {1, 3, 5}) g_aPlayerRecords[slot].awTypeCounters.assign((kTypeCount + 1) * kTypeCounterCount, 0);
    for (int i = 1; i <= kTypeCount; ++i) {
      const SType& t = kTypes[i - 1];
      m_Types[i].etiIndex.dwUniqueId = UniqueIdOf(i);
      m_Types[i].cType = t.category;
      m_Types[i].cSizeType = t.typeClass;
      m_Types[i].dwTypeFlags = t.flags;
      // Row i of the flat counter array belongs to type i, and the constant added selects the
      // column inside that row.
      g_aPlayerRecords[1].awTypeCounters[i * kTypeCounterCount + kTypeCounterTotal] = t.total1;
      g_aPlayerRecords[3].awTypeCounters[i * kTypeCounterCount + kTypeCounterTotal] = t.total3;
      // Slot 5 does not exist: the every-player sums leave it out.
      g_aPlayerRecords[5].awTypeCounters[i * kTypeCounterCount + kTypeCounterTotal] = 900;
      // Other counters are not the produced ones.
      g_aPlayerRecords[1].awTypeCounters[i * kTypeCounterCount + kTypeCounterAlive] = 60;
    }
    // The global table is given a raw pointer into m_Types, so the vector must not be resized
    // while it is installed.
    SetGlobalEntityTypes(m_Types.data(), kTypeCount);
  }
  void TearDown() override {
    // The previous table has to be back before the fixture is destroyed, because m_Types dies with
    // it. The counters live in global records and are emptied so that they do not carry over.
    SetGlobalEntityTypes(m_pSavedTypes, m_wSavedCount);
    for (int slot : {1, 3, 5}) g_aPlayerRecords[slot].awTypeCounters.clear();
    TriggerPlayers::TearDown();
  }
  std::vector<SEntityType> m_Types;
  SEntityType* m_pSavedTypes = nullptr;
  WORD m_wSavedCount = 0;
};

TEST_F(TriggerProducedCounts, TheCategoryCountsTheTablesTheTerrainTypeSelects) {
  // Player 1 has 2 in class 0 and 30 in class 1, giving 32 for both. The flagged type's 400 and
  // the 7 of class 2 appear in no result. Code 251 with both classes adds player 3's single unit:
  // 2 + 30 + 1 = 33.
  const struct {
    const char* line;
    float count;
  } cases[] = {
      {"OWNER: 1 CATEGORY: 3 TERRAINTYPE: 0", 2.0f},      // class 0
      {"OWNER: 1 CATEGORY: 3 TERRAINTYPE: 1", 30.0f},     // class 1
      {"OWNER: 1 CATEGORY: 3 TERRAINTYPE: 2", 32.0f},     // both
      {"OWNER: 1 CATEGORY: 3 TERRAINTYPE: 5", 32.0f},     // both
      {"OWNER: 1 CATEGORY: 2 TERRAINTYPE: 0", 5000.0f},
      {"OWNER: 1 CATEGORY: 9 TERRAINTYPE: 0", 0.0f},      // past the categories
      {"OWNER: 1 CATEGORY: -1 TERRAINTYPE: 0", 0.0f},
      {"OWNER: 3 CATEGORY: 3 TERRAINTYPE: 2", 1.0f},
      {"OWNER: 254 CATEGORY: 3 TERRAINTYPE: 0", 3.0f},    // players 1 and 3
      {"OWNER: 251 CATEGORY: 3 TERRAINTYPE: 2", 33.0f},
      {"OWNER: 5 CATEGORY: 3 TERRAINTYPE: 0", 900.0f},    // asked for by its slot
      {"OWNER: 255 CATEGORY: 3 TERRAINTYPE: 1", 0.0f},    // the local player, 2
  };
  for (const auto& c : cases)
    EXPECT_EQ(Line<TrigValueNumProducedEntityCategory>(c.line)->Evaluate(), c.count) << c.line;
}

TEST_F(TriggerProducedCounts, TheTypeCountsItsTotalAndEveryPlayerAddsTheExistingSlots) {
  auto line = [](LONG player, DWORD typeId) {
    return "OWNER: " + std::to_string(player) + " TYPE: " + std::to_string(typeId);
  };
  // The text names a type by its unique id. Type 3 still reports its 400 here, as the flag that
  // keeps it out of the category count does not matter when the type is asked for directly. An
  // unknown id gives 0.
  const struct {
    LONG player;
    DWORD typeId;
    float count;
  } cases[] = {
      {1, UniqueIdOf(1), 2.0f},   {1, UniqueIdOf(3), 400.0f}, {3, UniqueIdOf(1), 1.0f},
      {254, UniqueIdOf(1), 3.0f}, {251, UniqueIdOf(2), 30.0f}, {1, 6999, 0.0f},  // no such type
  };
  for (const auto& c : cases) {
    const std::string text = line(c.player, c.typeId);
    EXPECT_EQ(Line<TrigValueNumProducedEntityType>(text.c_str())->Evaluate(), c.count) << text;
  }
}

// The record of each in an expression section, from the layout: type id,
// operator, restored flag, the three fields, the value when written; read
// back, the fields are the ones written.
TEST_F(TriggerProducedCounts, BothAreSavedAsTheirFieldsAndReadBack) {
  // For the category element the three fields are player, category and terrain type. For the type
  // element they are player, unique id and the table index found for it, so 7001 is stored
  // together with index 1.
  const struct {
    const char* text;
    LONG id, first, second, third;
    float value;
  } cases[] = {
      {"OWNER: 1 CATEGORY: 3 TERRAINTYPE: 1", 89, 1, 3, 1, 30.0f},
      {"OWNER: 254 TYPE: 7001", 90, 254, 7001, 1, 3.0f},
  };
  for (const auto& c : cases) {
    TriggerExpression expression;
    ValueLine* item = CreateTriggerValue(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    ParamCursor cursor(c.text);
    item->ParseParams(cursor);
    expression.Append(item, kTrigOpAssign);
    EXPECT_EQ(expression.Evaluate(), c.value) << c.text;
    ByteWriter fixture;
    fixture.Long(c.id).Byte(11).Byte(1).Long(c.first).Long(c.second).Long(c.third).Float(c.value).Long(0);
    EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { expression.Serialize(s); }), fixture.Bytes()) << c.text;
    TriggerExpression read;
    ASSERT_EQ(ReadSection(fixture.Bytes(), [&](CXxxMemStream& s) { read.Serialize(s); }), 0u) << c.text;
    ASSERT_EQ(read.GetCount(), 1) << c.text;
    EXPECT_EQ(read.GetFirst()->GetTypeId(), c.id);
    // Writing the restored expression again must give the same bytes, which checks all fields and
    // the value at once without reaching into the element.
    EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { read.Serialize(s); }), fixture.Bytes()) << c.text;
  }
}

// Written in a condition as the trigger texts hold them (upper-cased by
// the section reader), both take their fields from the parenthesised text:
// the expression's one element counts what its fields ask.
TEST_F(TriggerProducedCounts, AnExpressionsTextFillsTheirFields) {
  const struct {
    const char* text;
    LONG id, first, second, third;
    float value;
  } cases[] = {
      {"(NUMPRODUCEDENTITYCATEGORY OWNER: 1 CATEGORY: 3 TERRAINTYPE: 1)", 89, 1, 3, 1, 30.0f},
      {"(NUMPRODUCEDENTITYCATEGORY OWNER: 254 CATEGORY: 3 TERRAINTYPE: 0)", 89, 254, 3, 0, 3.0f},
      {"(NUMPRODUCEDENTITYTYPE OWNER: 1 TYPE: 7001)", 90, 1, 7001, 1, 2.0f},
  };
  for (const auto& c : cases) {
    TriggerExpression expression;
    ParseTriggerExpression(expression, c.text);
    ASSERT_EQ(expression.GetCount(), 1) << c.text;
    // This has to be fatal: the casts below trust the type id, and going on with another element
    // type would read fields that are not there.
    ASSERT_EQ(expression.GetFirst()->GetTypeId(), c.id) << c.text;
    LONG fields[3] = {};
    if (c.id == 89) {
      const auto* item = static_cast<const TrigValueNumProducedEntityCategory*>(expression.GetFirst());
      fields[0] = item->m_iPlayer, fields[1] = item->m_iCategory, fields[2] = item->m_iTerrain;
    } else {
      const auto* item = static_cast<const TrigValueNumProducedEntityType*>(expression.GetFirst());
      fields[0] = item->m_iPlayer, fields[1] = item->m_iTypeId, fields[2] = item->m_iTypeIndex;
    }
    EXPECT_EQ(fields[0], c.first) << c.text;
    EXPECT_EQ(fields[1], c.second) << c.text;
    EXPECT_EQ(fields[2], c.third) << c.text;
    // Checks that the parsed fields also drive the result. For player 254, category 3 and terrain
    // type 0 it is 2 + 1 = 3 from players 1 and 3.
    EXPECT_EQ(expression.Evaluate(), c.value) << c.text;
  }
}

TEST_F(TriggerPlayers, RelationQueries) {
  // Only row 0 is written, so player 0 is neutral towards everyone while the others stay hostile
  // towards player 0.
  for (int b = 0; b < 15; ++b) g_aPlayerRecords[0].aucRelations[b] = kRelationNeutral;
  // With an every-player code in second place the query is true only if the relation holds for
  // each existing slot; one deviating slot turns it to 0, as the next steps show.
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 254 IS 1")->Evaluate(), 1.0f);
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 251 IS 1")->Evaluate(), 1.0f);
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 3 IS 1")->Evaluate(), 1.0f);
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 3 IS 2")->Evaluate(), 0.0f);
  // Itself included.
  g_aPlayerRecords[0].aucRelations[0] = kRelationAlly;
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 254 IS 1")->Evaluate(), 0.0f);
  g_aPlayerRecords[0].aucRelations[0] = kRelationNeutral;
  // Slot 5 does not exist: its relation is not asked.
  g_aPlayerRecords[0].aucRelations[5] = kRelationAlly;
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 0 AND PLAYER 254 IS 1")->Evaluate(), 1.0f);
  // Slots 1 to 3 are still hostile towards player 0, and with the every-player code in first place
  // the query gives 0.
  EXPECT_EQ(Line<TrigValueGetPlayerRelation>("BETWEEN PLAYER 254 AND PLAYER 0 IS 1")->Evaluate(), 0.0f);
}

TEST_F(TriggerPlayers, NumPlayersCountsTheOthersInTheRelation) {
  // The count reads what the others hold towards the asked player, not the player's own row.
  // Player 2 is itself hostile to 0 and 1, yet has two allies and no enemies here, since both hold
  // an alliance towards it.
  for (int i = 0; i < 4; ++i) g_aPlayerRecords[i].aucRelations[2] = kRelationAlly;
  // A player who has won is no longer counted, so player 2 gets 0 and 1 but not 3, and itself is
  // left out too.
  g_aPlayerRecords[3].dwFlags |= kTriggerFlagWon;
  // Of the codes above the slots only 255 is resolved; 251 to 254 give 0, as does slot 7, which
  // does not exist.
  const struct {
    const char* line;
    float count;
  } cases[] = {{"PLAYER 2 RELATION: 0", 2},   {"PLAYER 255 RELATION: 0", 2}, {"PLAYER 2 RELATION: 2", 0},
               {"PLAYER 0 RELATION: 2", 2},   {"PLAYER 2 RELATION: 3", 0},   {"PLAYER 251 RELATION: 2", 0},
               {"PLAYER 252 RELATION: 2", 0}, {"PLAYER 253 RELATION: 2", 0}, {"PLAYER 254 RELATION: 2", 0},
               {"PLAYER 7 RELATION: 2", 0}};
  for (const auto& c : cases) EXPECT_EQ(Line<TrigValueGetNumPlayers>(c.line)->Evaluate(), c.count) << c.line;
}

TEST_F(TriggerPlayers, SlotUseAndStatus) {
  g_aPlayerRecords[0].dwSlotType = kPlayerTypeHuman;
  g_aPlayerRecords[1].dwSlotType = kPlayerTypeSkirmishAI;
  g_aPlayerRecords[2].dwSlotType = kPlayerTypeCampaignAI;
  g_aPlayerRecords[3].dwSlotType = kPlayerTypeHumanOnly;
  g_aPlayerRecords[3].dwFlags |= kTriggerFlagStarted | kTriggerFlagStatus3;
  g_aPlayerRecords[4].dwSlotType = kPlayerTypeHuman;  // does not exist
  g_TriggerPlayerHooks.pfnDifficulty = [](int slot) { return g_aDifficulty[slot]; };
  // The asked level is not the raw difficulty. A difficulty of 2 matches level 3, and -2 matches
  // level 5; level 0 accepts any difficulty.
  g_aDifficulty[1] = 2;
  g_aDifficulty[2] = -2;
  // Used-by 0 accepts any player, 1 a human of either human slot type, 2 either kind of computer
  // player, and 3 matches nothing. Slots that do not exist, or lie past the records, give 0.
  const struct {
    LONG slot, usedBy, level;
    float use;
  } uses[] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {0, 2, 0, 0}, {3, 1, 0, 1}, {1, 1, 0, 0}, {1, 2, 0, 1},
              {1, 2, 3, 1}, {1, 2, 2, 0}, {2, 2, 5, 1}, {2, 2, 1, 0}, {1, 2, 6, 0}, {4, 0, 0, 0},
              {0, 3, 0, 0}, {15, 0, 0, 0}};
  for (const auto& c : uses) {
    const std::string line = "NR: " + std::to_string(c.slot) + " USEDBY " + std::to_string(c.usedBy) +
                             " AIDIFFICULTY " + std::to_string(c.level);
    EXPECT_EQ(Line<TrigValuePlayerSlotUse>(line.c_str())->Evaluate(), c.use) << line;
  }
  // A player who is out no longer uses the slot, even when any kind of player would do.
  g_aPlayerRecords[1].dwFlags |= kTriggerFlagOut;
  EXPECT_EQ(Line<TrigValuePlayerSlotUse>("NR: 1 USEDBY 0 AIDIFFICULTY 0")->Evaluate(), 0.0f);

  g_aPlayerRecords[2].dwFlags |= kTriggerFlagStatus4;
  // The statuses are not exclusive: slot 0 answers both 0 and 1. Slot 3 has started and so fails
  // status 0, slot 1 is out by now and fails status 1, and the status 4 flag on slot 2 answers to
  // number 3. Number 4 matches nothing.
  const struct {
    LONG slot, status;
    float value;
  } statuses[] = {{0, 0, 1}, {3, 0, 0}, {0, 1, 1}, {1, 1, 0}, {4, 1, 0}, {3, 2, 1},
                  {0, 2, 0}, {2, 3, 1}, {3, 3, 0}, {0, 4, 0}, {15, 0, 0}};
  for (const auto& c : statuses) {
    const std::string line = "NR: " + std::to_string(c.slot) + " STATUS " + std::to_string(c.status);
    EXPECT_EQ(Line<TrigValuePlayerSlotStatus>(line.c_str())->Evaluate(), c.value) << line;
  }
}

TEST_F(TriggerPlayers, NationSupplyExperienceAndAttacks) {
  g_aPlayerRecords[1].iRaceNumber = 2;
  EXPECT_EQ(Line<TrigValuePlayerNation>("PLAYER 1 IS 2")->Evaluate(), 1.0f);
  EXPECT_EQ(Line<TrigValuePlayerNation>("PLAYER 1 IS 1")->Evaluate(), 0.0f);
  EXPECT_EQ(Line<TrigValuePlayerNation>("PLAYER 254 IS 0")->Evaluate(), 0.0f);

  g_aPlayerRecords[2].aiHeadroomMax[1] = 40;
  auto supply = Line<TrigValueSupplyMax>("PLAYER 255 RACE: 1");
  EXPECT_EQ(supply->Evaluate(), 40.0f);
  // The limit is a whole number, so the fraction is cut off and 55.9 is stored as 55.
  supply->Assign(55.9f);
  EXPECT_EQ(g_aPlayerRecords[2].aiHeadroomMax[1], 55);
  // An every-player code has no single limit to read or write: it evaluates to 0, and assigning
  // through it leaves the local player's 55 in place.
  auto all = Line<TrigValueSupplyMax>("PLAYER 254 RACE: 1");
  EXPECT_EQ(all->Evaluate(), 0.0f);
  all->Assign(3.0f);
  EXPECT_EQ(g_aPlayerRecords[2].aiHeadroomMax[1], 55);
  EXPECT_EQ(Line<TrigValueSupplyMax>("PLAYER 6 RACE: 1")->Evaluate(), 0.0f);
  EXPECT_EQ(Line<TrigValueSupplyMax>("PLAYER 2 RACE: 3")->Evaluate(), 0.0f);

  // Returning player + 1 shows which slots are asked: 1 + 2 + 3 + 4 = 10 for slots 0 to 3. Slot 12
  // would add another 13.
  g_TriggerPlayerHooks.pfnCollectiveExperience = [](int player, WORD) { return static_cast<float>(player + 1); };
  auto experience = Line<TrigValueCollectiveExperience>("TO PLAYER 254 TYPE: 0");
  EXPECT_EQ(experience->Evaluate(), 10.0f);
  // Experience is read-only; the assignment is accepted and has no effect.
  experience->Assign(99.0f);
  EXPECT_EQ(experience->Evaluate(), 10.0f);
  EXPECT_EQ(Line<TrigValueCollectiveExperience>("TO PLAYER 3 TYPE: 0")->Evaluate(), 4.0f);

  auto attacked = Line<TrigValueIsEntityAttacked>("BY PLAYER: 1 OWNER: 2 INDIRECTATTACK: 1");
  EXPECT_EQ(attacked->m_iIndirect, 1);
  EXPECT_EQ(attacked->Evaluate(), 0.0f);
  g_aPlayerRecords[1].afResourceGathered[3] = 12.5f;
  // Harvested amounts keep their fraction, unlike the current resources, which are rounded down
  // when read.
  EXPECT_EQ(Line<TrigValueHarvestedResource>("PLAYER 1 3")->Evaluate(), 12.5f);
}

}  // namespace
