// The skirmish expansion tactic: one decision per rule of its table with
// the reason it writes, the idle-harvester timer, the state machine from
// deciding to a building plan, the aborts, the hand-over of a site on
// another land to the island expansion, its saved fields and the codes of
// saved fields no tactic has.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIPlan.h"
#include "ai/production/ResourceRequest.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/expansion/AIIslandExpansion.h"
#include "ai/expansion/tests/AIExpansionTestWorld.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "ai/tests/AITestWorld.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

// Runs CAITactics_SkirmishExpand1 against answers that each test sets for itself. The fixture
// installs SAIExpansionFake before it builds the tactic, whose constructor already depends on the
// strategy. A test then sets the fake's figures, the tactic's settings or the player's clock, and
// calls DecideExpansion for one verdict or Think for one step of the state machine. The clock
// moves only where a test moves it, so waits are read from m_Timer and not waited out. SaveTactic
// and ReadCode take a tactic to bytes and back for the tests of saved fields.
struct SAIExpansionGridTables {
  SAIExpansionGridTables() { EnsureGridTables(); }
};

class AIExpansionTacticTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InstallGameMapSide();
    InitFastMathTables();
    InitDistanceTable();
    // Has to come before the tactic is built below: a strategy that forbids expansion changes the
    // early strength the constructor sets, so the constructor needs the fake's answers in place.
    SAIExpansionFake::Install();
    player = &NewPlayer(kAITestSlot);
    // The times in the tests are counted from this clock: 60001 is one tick ahead, 59999 one tick
    // past, and a penalty pushed ten seconds ahead lands on 70000.
    player->m_dwClock = 60000;
    AIEnsureResMgr(player);
    tactic = AINew<CAITactics_SkirmishExpand1>(player, player);
  }
  void TearDown() override {
    // The records that Worker bound are released while the fake, the map side and the world still
    // stand; the fixture's members are destroyed only after TearDown.
    for (SAIEntity* record : bound) record->ReleaseRecord();
    SAIExpansionFake::Remove();
    RemoveGameMapSide();
    AITest::TearDown();
  }
  SAIExpansionFake& Fake() { return SAIExpansionFake::Get(); }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // Spawns a unit for the test player and binds its record by hand. The record goes into bound so
  // that TearDown releases it; a record bound some other way would need its own release.
  SAIEntity* Worker(SHORT x, SHORT y) {
    SEntity* unit = world.SpawnOf(15, kAITestSlot, x, y);
    SAIEntity* record = player->GetEntityRecord(unit);
    record->Bind(player, unit);
    // The mover element, which the army element of the unit stands beside.
    record->apElements[eAIElementMover] = AICreateMoverElement(*player, *record, unit);
    bound.push_back(record);
    return record;
  }
  // The figures of a decision that reaches the default rule.
  void Ordinary() {
    // Three acceptors keep the rules for few acceptors quiet: the rows below set the count to 1 to
    // reach the time, early and large army rules, and to 0 for the missing acceptor.
    Fake().acceptorCount = 3;
    Fake().basePower = 5000.0f;
    // The value -1 turns early expansion off, the same value the constructor leaves under a
    // strategy that forbids expansion.
    tactic->m_fEarlyStrength = -1.0f;
    tactic->m_fLargeArmyStrength = 2000.0f;
    tactic->m_fSuperiorBase = 500.0f;
    tactic->m_fMaxTimeToExpansion = 700000.0f;
  }
  // Members are constructed in the order they are declared, so the grid tables are set up before
  // world is built. Keep this one above it.
  SAIExpansionGridTables tables;
  CAITestWorld world;
  CAIPlayer* player = nullptr;
  CAITactics_SkirmishExpand1* tactic = nullptr;
  std::vector<SAIEntity*> bound;
};

TEST_F(AIExpansionTacticTest, ConstructionDrawsTheSettingsInTheirRangesAndStartsDeciding) {
  // The settings are drawn at random, so only their bounds can be checked here. Tests that need
  // exact limits overwrite them, mostly through Ordinary.
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_GE(tactic->m_fEarlyStrength, 400.0f);
  EXPECT_LE(tactic->m_fEarlyStrength, 800.0f);
  EXPECT_GE(tactic->m_fMaxTimeToExpansion, 600000.0f);
  EXPECT_LE(tactic->m_fMaxTimeToExpansion, 840000.0f);
  EXPECT_GE(tactic->m_fLargeArmyStrength, 1500.0f);
  EXPECT_LE(tactic->m_fLargeArmyStrength, 2800.0f);
  EXPECT_GE(tactic->m_fSuperiorBase, 400.0f);
  EXPECT_LE(tactic->m_fSuperiorBase, 800.0f);
  EXPECT_TRUE(tactic->IsActive());
  EXPECT_EQ(player->FindThinkNode("CAITactics_SkirmishExpand1"), tactic);
  // A strategy that forbids expansion leaves early expansion off.
  Fake().strategy.bHas = true;
  Fake().strategy.bExpansionAllowed = false;
  // A second tactic is needed because the strategy is looked at during construction; changing the
  // fake afterwards would leave the first tactic's drawn strength as it is.
  auto* off = AINew<CAITactics_SkirmishExpand1>(player, player);
  EXPECT_EQ(off->m_fEarlyStrength, -1.0f);
}

TEST_F(AIExpansionTacticTest, EachRuleOfTheDecisionGivesItsReason) {
  struct SRow {
    const char* reason;
    bool expand;
    // A plain function pointer, which lambdas convert to only when they capture nothing. That is
    // why the fake and the tactic come in as arguments.
    void (*set)(SAIExpansionFake&, CAITactics_SkirmishExpand1&);
  };
  // Each row changes as little as it can from the figures of Ordinary, and many limits are tried
  // from both sides: a base power of 1499 expands, while 1500 falls through to the default.
  const SRow rows[] = {
      {"-Default", false, [](SAIExpansionFake&, CAITactics_SkirmishExpand1&) {}},
      {"-Disabled", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1& t) {
         t.m_dwDisabled = 1;
         // With no acceptor the tactic would otherwise answer +NoAcceptor, so this row also proves
         // that the disabled check comes first. The row for the earliest expansion time does the
         // same.
         f.acceptorCount = 0;
       }},
      {"-MinTimeToExp", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         f.strategy.bHas = true;
         f.strategy.lEarliestExpansion = 60001;
         f.acceptorCount = 0;
       }},
      {"+NoAcceptor", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.acceptorCount = 0; }},
      {"-BuildPenalty", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.penaltyUntil = 60001; }},
      {"-UnexploitedHarvestSpot", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.unexploited = true; }},
      {"-InPrepareState", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.preparing = true; }},
      {"+LowResource", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.basePower = 1499.0f; }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.basePower = 1500.0f; }},
      {"+MaxTimeToExp", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1& t) {
         f.acceptorCount = 1;
         // One tick below the clock of 60000, so the longest wait for an expansion has just run
         // out.
         t.m_fMaxTimeToExpansion = 59999.0f;
       }},
      {"+EarlyExp", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1& t) {
         f.acceptorCount = 1;
         t.m_fEarlyStrength = 400.0f;
         f.battle.fOwnStrength = 401.0f;
       }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1& t) {
         // Early expansion off never fires, whatever the strength.
         f.acceptorCount = 1;
         t.m_fEarlyStrength = -1.0f;
         // Kept under the large army limit of 2000, so that with one acceptor the early rule is
         // the only strength rule that could answer, and -1 must hold it back.
         f.battle.fOwnStrength = 1999.0f;
       }},
      {"+LargeArmy", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         f.acceptorCount = 1;
         f.battle.fOwnStrength = 2001.0f;
         f.battle.fRatio = 0.71f;
       }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         // The same army as in the row before, with one more acceptor: two are already too many
         // for the large army rule.
         f.acceptorCount = 2;
         f.battle.fOwnStrength = 2001.0f;
         f.battle.fRatio = 0.71f;
       }},
      {"+SuperiorArmy", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) { f.battle.fEnemy1 = 801.0f; }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         // A second enemy figure above 0 turns into its negative.
         f.battle.fEnemy1 = 5000.0f;
         // Without this figure the 5000 above would fire +SuperiorArmy, whose limit is 800 with a
         // base of 500 and three acceptors. The row before passes it with 801.
         f.battle.fEnemy2 = 1.0f;
       }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         // Both stocks must lie above their limits, 700 for the first and 200 for the second. 700
         // with 201 fails on the first, 701 with 200 on the second, and only 701 with 201 counts
         // as a flood.
         f.stock[0] = 700.0f;
         f.stock[1] = 201.0f;
       }},
      {"+ResourceFlood", true, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         f.stock[0] = 701.0f;
         f.stock[1] = 201.0f;
       }},
      {"-Default", false, [](SAIExpansionFake& f, CAITactics_SkirmishExpand1&) {
         f.stock[0] = 701.0f;
         f.stock[1] = 200.0f;
       }},
  };
  for (const SRow& row : rows) {
    // The fake starts afresh for each row, but the tactic is the same object throughout. Ordinary
    // restores its strengths and times, and the disabled flag, which Ordinary leaves alone, is
    // cleared separately.
    SAIExpansionFake::Install();
    Ordinary();
    tactic->m_dwDisabled = 0;
    row.set(Fake(), *tactic);
    EXPECT_EQ(tactic->DecideExpansion(), row.expand) << row.reason;
    EXPECT_EQ(tactic->GetReason(), row.reason);
    EXPECT_EQ(tactic->m_alUnread[0], -1);
  }
}

TEST_F(AIExpansionTacticTest, TheDecisionPushesTheBuildPenaltyTenSecondsAhead) {
  Ordinary();
  EXPECT_FALSE(tactic->DecideExpansion());
  // The clock of 60000 plus 10000. The push happens even though the verdict is not to expand.
  EXPECT_EQ(Fake().pushedPenalty, 70000u);
  // A decision that stops before the push leaves it.
  Fake().pushedPenalty = 0;
  // The prepare state answers before the push is reached, so the zero set above must survive; a
  // push at the new clock would have written 80000.
  Fake().preparing = true;
  player->m_dwClock = 70000;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(Fake().pushedPenalty, 0u);
}

TEST_F(AIExpansionTacticTest, TheIdleTimerStartsAtEightFiresAfterTenSecondsAndResetsBelow) {
  Ordinary();
  Fake().idle = 8;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->m_dwIdleSince, 60000u);
  // Exactly 10000 after the start is not enough, the time must be exceeded: 70000 still gives the
  // default and 70001 fires.
  player->m_dwClock = 70000;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->GetReason(), "-Default");
  player->m_dwClock = 70001;
  EXPECT_TRUE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->GetReason(), "+ToManyIdleHarvester(10sec)");
  // One decision below the threshold starts it again.
  Fake().idle = 7;
  EXPECT_FALSE(tactic->DecideExpansion());
  // Zero means that the timer is not running. The next count of 8 therefore starts from the clock
  // of that decision, 80000, and not from the old 60000.
  EXPECT_EQ(tactic->m_dwIdleSince, 0u);
  Fake().idle = 8;
  player->m_dwClock = 80000;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->m_dwIdleSince, 80000u);
}

TEST_F(AIExpansionTacticTest, ADaravezazPlayerCountsItsIdleHarvestersTwice) {
  Ordinary();
  player->m_ucRace = 2;
  // Four harvesters count as 8 and just reach the threshold, while three count as 6 and clear the
  // timer. The field m_dwIdleHarvesters keeps the plain count of 4.
  Fake().idle = 4;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->m_dwIdleSince, 60000u);
  EXPECT_EQ(tactic->m_dwIdleHarvesters, 4u);
  Fake().idle = 3;
  EXPECT_FALSE(tactic->DecideExpansion());
  EXPECT_EQ(tactic->m_dwIdleSince, 0u);
}

TEST_F(AIExpansionTacticTest, TheFlowFoundsTheBaseSendsTheWorkerAndHandsTheBuildingToAPlan) {
  // No acceptor makes the first decision a certain yes, whatever strengths the constructor drew.
  Fake().acceptorCount = 0;
  Fake().centre = CellPos{10, 10, 0};
  Fake().hasLargest = true;
  Fake().largest = Cell(10, 10);
  SEntity* gold = world.SpawnOf(15, kAITestNeutralSlot, 26, 12);
  // The spot and the largest base both lie west of column 32 and so on land 1, which keeps the
  // tactic on the ordinary path instead of the drop expansion.
  Fake().spots.push_back({Cell(24, 12), gold, gold->mpPos, false});
  SAIEntity* worker = Worker(24, 12);
  Fake().builders = {worker};
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kChoosing);
  tactic->Think();
  ASSERT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kPreparing);
  EXPECT_EQ(tactic->m_mpSite.sp.x, 24);
  EXPECT_EQ(tactic->m_bDropExpansion, 0);
  // Taken before the think that leaves the preparing state, because that single step adds the base
  // and raises the resource request.
  const DWORD basesBefore = AIGetBaseList(player)->GetBaseCount();
  tactic->Think();
  ASSERT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kConstructing);
  ASSERT_NE(tactic->GetBase(), nullptr);
  EXPECT_EQ(AIGetBaseList(player)->GetBaseCount(), basesBefore + 1);
  ASSERT_NE(tactic->GetRequest(), nullptr);
  // The worker army: one worker, named, aimed at the site.
  tactic->Think();
  CAIP_Army* army = tactic->GetWorkerArmy();
  ASSERT_NE(army, nullptr);
  EXPECT_STREQ(army->GetName(), "ExpWorkerArmy");
  EXPECT_EQ(Fake().lastBuilderCount, 1u);
  EXPECT_EQ(tactic->m_dwWorkersAssigned, 1u);
  EXPECT_EQ(army->GetMemberCount(), 1u);
  // At the site (its centre taken anew), the request served (no cost):
  // the plan takes over.
  army->m_Center.Refresh(true);
  // The bound of three keeps a tactic that never hands over from looping forever; the assertion
  // after the loop then reports it.
  for (int i = 0; i < 3 && tactic->m_dwState == CAITactics_SkirmishExpand1::kConstructing; ++i) tactic->Think();
  ASSERT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_EQ(tactic->GetRequest(), nullptr);
  EXPECT_EQ(tactic->GetWorkerArmy(), nullptr);
  // Only the request and the worker army are let go at the hand-over. The base stays with the
  // tactic, unlike in an abort, where it is deleted too.
  EXPECT_NE(tactic->GetBase(), nullptr);
  const auto* plan = dynamic_cast<const CAIPlan_Build*>(player->FindThinkNode("CAIPlan_Build"));
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(tactic->m_Timer.m_dwDelay, 180000u);
}

TEST_F(AIExpansionTacticTest, AStrongerEnemyAtTheSiteAbortsWithTheBaseAndRequestDeleted) {
  Fake().centre = CellPos{10, 10, 0};
  tactic->m_mpSite = Cell(24, 12);
  // Site and state are set directly, which skips deciding and choosing. The next think founds the
  // base as if the site had been chosen.
  tactic->m_dwState = CAITactics_SkirmishExpand1::kPreparing;
  Fake().builders = {Worker(24, 12)};
  // Just under even strength; the fake's ordinary ratio of 2 lets construction go on. The base and
  // the worker army still come about in the first two thinks, and the third one aborts.
  Fake().siteRatio = 0.99f;
  tactic->Think();
  CAIP_Base* base = tactic->GetBase();
  ASSERT_NE(base, nullptr);
  const DWORD bases = AIGetBaseList(player)->GetBaseCount();
  tactic->Think();
  ASSERT_NE(tactic->GetWorkerArmy(), nullptr);
  tactic->GetWorkerArmy()->m_Center.Refresh(true);
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_EQ(tactic->GetBase(), nullptr);
  EXPECT_EQ(tactic->GetRequest(), nullptr);
  EXPECT_EQ(AIGetBaseList(player)->GetBaseCount(), bases - 1);
  // The abort must also take the request out of the resource manager's list, not merely drop the
  // tactic's own hold on it.
  EXPECT_EQ(AIGetResMgr(player)->GetRequests().count, 0);
  EXPECT_EQ(tactic->m_Timer.m_dwDelay, 180000u);
  EXPECT_FLOAT_EQ(tactic->m_fSitePower, 0.99f);
}

TEST_F(AIExpansionTacticTest, AWorkerArmyLostAfterWorkersWereAssignedAborts) {
  tactic->m_mpSite = Cell(24, 12);
  tactic->m_dwState = CAITactics_SkirmishExpand1::kPreparing;
  Fake().builders = {Worker(24, 12)};
  tactic->Think();
  tactic->Think();
  CAIP_Army* army = tactic->GetWorkerArmy();
  ASSERT_NE(army, nullptr);
  // Deleted behind the tactic's back. Since a worker had been assigned, the missing army counts as
  // lost and not as one still to be raised, which is the case of the second tactic below.
  AIGetMilitary(player)->DeleteArmy(army);
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_EQ(tactic->GetBase(), nullptr);
  // No builder to pick: only a wait of a second.
  auto* other = AINew<CAITactics_SkirmishExpand1>(player, player);
  other->m_mpSite = Cell(24, 12);
  other->m_dwState = CAITactics_SkirmishExpand1::kConstructing;
  // The fake fills missing builders with null, so a request for one worker now yields a list
  // holding a single null pointer.
  Fake().builders.clear();
  other->Think();
  EXPECT_EQ(other->m_dwState, CAITactics_SkirmishExpand1::kConstructing);
  EXPECT_EQ(other->m_Timer.m_dwDelay, 1000u);
}

TEST_F(AIExpansionTacticTest, ASiteOnTheOtherIslandGoesToTheIslandExpansion) {
  Fake().acceptorCount = 0;
  Fake().centre = CellPos{10, 10, 0};
  Fake().hasLargest = true;
  Fake().largest = Cell(10, 10);
  // Column 48 is land 2 and the largest base at column 10 is land 1. This flag alone decides
  // whether such a spot may be chosen, as the last part of the test shows.
  Fake().reachOtherLands = true;
  SEntity* gold = world.SpawnOf(15, kAITestNeutralSlot, 50, 12);
  Fake().spots.push_back({Cell(48, 12), gold, gold->mpPos, false});
  tactic->Think();
  tactic->Think();
  ASSERT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDropExpansion);
  EXPECT_EQ(tactic->m_bDropExpansion, 1);
  // One think hands the site over and returns to deciding with a wait of four minutes; from there
  // the island tactic carries the site on its own.
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_EQ(tactic->m_bDropExpansion, 0);
  EXPECT_EQ(tactic->m_Timer.m_dwDelay, 240000u);
  auto* island = dynamic_cast<CAITactics_IslandExp2*>(player->FindThinkNode("CAITactics_IslandExp2"));
  ASSERT_NE(island, nullptr);
  EXPECT_EQ(island->m_dwPhase, CAITactics_IslandExp2::kGathering);
  EXPECT_EQ(island->m_mpSite.sp.x, 48);
  // Without the transport the same search finds nothing on this land.
  Fake().reachOtherLands = false;
  tactic->m_dwState = CAITactics_SkirmishExpand1::kChoosing;
  tactic->Think();
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kChoosing);
  EXPECT_EQ(tactic->m_Timer.m_dwDelay, 240000u);
}

std::vector<BYTE> SaveTactic(CAIPlayer& player, CAIChainElement& object) {
  CXxxDArrayBase array;
  {
    // The stream lives only in this block, so it is closed before the bytes are copied out of the
    // array below.
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    // Done at the start of both saving and reading, so that the two begin alike; a change on one
    // side needs the same on the other.
    AIResetCheckWords(stream);
    AISetStreamPlayer(&stream, &player);
    object.Serialize(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

// The result code of reading the bytes back (0 when they read).
DWORD ReadCode(CAIPlayer& player, std::vector<BYTE> bytes, _VirtualStruct** out = nullptr) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  AIResetCheckWords(stream);
  AISetStreamPlayer(&stream, &player);
  // The player reads its objects' handles from its current archive.
  player.m_pCurrentArchive = &stream;
  DWORD code = 0;
  try {
    _VirtualStruct* object = CVirtualClassType::LoadObjectAs<_VirtualStruct>(stream);
    // A load that gives no object without throwing is reported under the same code as bad data, so
    // callers need to look at one result only.
    if (object == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    // With out given, the caller takes over the object and must delete it. Otherwise it is deleted
    // at once, which lets the same bytes be read again under the same id.
    if (out != nullptr)
      *out = object;
    else
      object->Delete();
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  // Reached after success and after a caught error alike. The stream is local, so a pointer left
  // in the player would dangle.
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  return code;
}

// The offset of the first byte where the two saves differ.
std::size_t FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  // Finds where a field is stored without knowing the layout: save twice with only that field
  // changed and compare. If no byte differs, the result is the length of the shorter save, which
  // callers must rule out before they write there.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST_F(AIExpansionTacticTest, ASavedTacticReadsBackWithItsFieldsAndSavesTheSameBytes) {
  tactic->m_dwState = CAITactics_SkirmishExpand1::kConstructing;
  tactic->m_lPlacementMode = 2;
  tactic->m_mpSite = Cell(24, 12);
  tactic->DecideExpansion();
  // Set after DecideExpansion, because a decision with fewer than eight idle harvesters puts this
  // field back to 0.
  tactic->m_dwIdleSince = 1234;
  tactic->m_dwWorkersAssigned = 1;
  CAIP_Base* base = AIGetBaseList(player)->CreateBase("B", Cell(24, 12), 0);
  tactic->m_hBase = base->GetHandle();
  const std::vector<BYTE> saved = SaveTactic(*player, *tactic);
  // The saved tactic's id is read back: the original goes first.
  const std::string reason = tactic->GetReason();
  // Drawn at random by the constructor, so a match after reading shows that the saved value
  // replaced whatever the new object started with.
  const float maxTime = tactic->m_fMaxTimeToExpansion;
  tactic->Delete();
  tactic = nullptr;
  _VirtualStruct* object = nullptr;
  ASSERT_EQ(ReadCode(*player, saved, &object), 0u);
  auto* read = dynamic_cast<CAITactics_SkirmishExpand1*>(object);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_dwState, CAITactics_SkirmishExpand1::kConstructing);
  EXPECT_EQ(read->m_lPlacementMode, 2);
  EXPECT_EQ(read->m_mpSite.sp.x, 24);
  EXPECT_EQ(read->m_dwIdleSince, 1234u);
  EXPECT_EQ(read->GetBase(), base);
  EXPECT_EQ(read->GetReason(), reason);
  EXPECT_FLOAT_EQ(read->m_fMaxTimeToExpansion, maxTime);
  // Saving once more also covers the fields that are not compared one by one: one that was written
  // but not restored would change the bytes.
  EXPECT_EQ(SaveTactic(*player, *read), saved);
  read->Delete();
}

TEST_F(AIExpansionTacticTest, SavedFieldsNoTacticHasAreRefused) {
  tactic->m_dwState = 3;
  tactic->m_lPlacementMode = 2;
  const std::vector<BYTE> good = SaveTactic(*player, *tactic);
  tactic->m_dwState = 4;
  // The values 3 and 4 differ in their lowest byte, which is stored first, so the offset found is
  // the start of the four-byte field and not a place inside it.
  const std::size_t stateAt = FirstDifference(good, SaveTactic(*player, *tactic));
  tactic->m_dwState = 3;
  tactic->m_lPlacementMode = 3;
  const std::size_t modeAt = FirstDifference(good, SaveTactic(*player, *tactic));
  ASSERT_LT(stateAt, good.size());
  ASSERT_LT(modeAt, good.size());
  tactic->Delete();
  tactic = nullptr;
  auto with = [&](std::size_t at, DWORD value) {
    std::vector<BYTE> bytes = good;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // The values probe the edges: states 1 and 5 are read while 0 and 6 are refused, and placement
  // mode 3 is read while 1 and 4 are refused.
  const struct {
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {{stateAt, 0, XXX_E_BADFORMAT}, {stateAt, 6, XXX_E_BADFORMAT}, {stateAt, 5, 0},
               {stateAt, 1, 0},              {modeAt, 1, XXX_E_BADFORMAT},  {modeAt, 4, XXX_E_BADFORMAT},
               {modeAt, 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(ReadCode(*player, with(c.at, c.value)), c.code) << c.at << "=" << c.value;
  // Bytes that end early.
  std::vector<BYTE> cut(good.begin(), good.end() - 3);
  EXPECT_EQ(ReadCode(*player, cut), XXX_E_STREAMREAD);
}

}  // namespace

namespace {

// The thinks from a tactic in state 3 until its plan takes over, with a
// save and a read of the tactic after the given think (none: -1).
int ThinksToPlan(AIExpansionTacticTest& test, CAIPlayer& player, CAITactics_SkirmishExpand1*& tactic, int saveAfter) {
  int thinks = 0;
  // Ten thinks are the limit for a tactic that never reaches its plan; the count returned then
  // fails the comparison in the caller.
  while (tactic->m_dwState != CAITactics_SkirmishExpand1::kDeciding && thinks < 10) {
    // Nothing else in this loop updates the army's centre, and the tactic needs it to see that the
    // workers stand at the site.
    if (CAIP_Army* army = tactic->GetWorkerArmy()) army->m_Center.Refresh(true);
    tactic->Think();
    ++thinks;
    if (thinks == saveAfter) {
      const std::vector<BYTE> saved = SaveTactic(player, *tactic);
      // Deleting a tactic leaves its base, request and army.
      tactic->Delete();
      _VirtualStruct* object = nullptr;
      EXPECT_EQ(ReadCode(player, saved, &object), 0u);
      // The parameter is a reference to the caller's pointer, so the fixture goes on with the
      // object read back and not with the deleted one.
      tactic = dynamic_cast<CAITactics_SkirmishExpand1*>(object);
      if (tactic == nullptr) return -1;
    }
  }
  (void)test;
  return thinks;
}

}  // namespace

TEST_F(AIExpansionTacticTest, ATacticSavedWhileConstructingContinuesAsTheUninterruptedOne) {
  tactic->m_mpSite = Cell(24, 12);
  tactic->m_dwState = CAITactics_SkirmishExpand1::kPreparing;
  Fake().builders = {Worker(24, 12)};
  const int uninterrupted = ThinksToPlan(*this, *player, tactic, -1);
  // The second run saves after its second think, so the first must take at least three for that
  // save to fall in the middle of construction.
  ASSERT_GT(uninterrupted, 2);
  const CAIThink* firstPlan = player->FindThinkNode("CAIPlan_Build");
  ASSERT_NE(firstPlan, nullptr);
  // Removed so that the search at the end of the test can find only the plan of the second run.
  const_cast<CAIThink*>(firstPlan)->Delete();
  // Again, saved in state 4 with the worker army under way.
  tactic->m_mpSite = Cell(24, 12);
  tactic->m_dwState = CAITactics_SkirmishExpand1::kPreparing;
  // A count left from the first run, together with no army yet, could pass for a lost worker army
  // and abort the second run.
  tactic->m_dwWorkersAssigned = 0;
  Fake().builders = {Worker(24, 12)};
  const int continued = ThinksToPlan(*this, *player, tactic, 2);
  EXPECT_EQ(continued, uninterrupted);
  EXPECT_EQ(tactic->m_dwState, CAITactics_SkirmishExpand1::kDeciding);
  EXPECT_NE(tactic->GetBase(), nullptr);
  EXPECT_NE(player->FindThinkNode("CAIPlan_Build"), nullptr);
}

TEST_F(AIExpansionTacticTest, TheDebugTextCarriesTheFiguresTheConstructionAndTheReason) {
  Ordinary();
  tactic->m_lPlacementMode = 3;
  // The decision comes first because the text shows its figures and its reason. The longest wait
  // of 700000 prints as 11.7 minutes, and the superior army limit as 800.
  EXPECT_FALSE(tactic->DecideExpansion());
  char text[1024];
  tactic->GetDebugText(text, sizeof(text));
  const std::string line = text;
  EXPECT_EQ(line.rfind("(", 0), 0u);
  EXPECT_NE(line.find("(SR,0 POW,0.00) E,-1 L,2000 S,800/0 T,11.7m AllRes(0) Place, 3 Idle 0 (0)"), std::string::npos)
      << line;
  EXPECT_NE(line.find("\n-Default"), std::string::npos);
  EXPECT_EQ(line.find("Construct("), std::string::npos);
  tactic->m_dwState = CAITactics_SkirmishExpand1::kConstructing;
  tactic->m_mpSite = Cell(24, 12);
  tactic->GetDebugText(text, sizeof(text));
  EXPECT_NE(std::string(text).find("\n  Construct(Num 0 Uid,0 pos 0 0 Dist 0 Pow 0.00) 24 12"), std::string::npos) << text;
  // A short buffer takes what fits.
  char small[8];
  // The result is the number of characters written, not the length the whole text would need:
  // eight bytes hold seven characters and the closing zero.
  EXPECT_EQ(tactic->GetDebugText(small, sizeof(small)), 7);
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST_F(AIExpansionTacticTest, AHandleTheTableNeverGaveIsRefused) {
  CAIP_BaseList* bases = AIGetBaseList(player);
  CAIP_Base* a = bases->CreateBase("A", Cell(10, 10), 0);
  CAIP_Base* b = bases->CreateBase("B", Cell(20, 10), 0);
  tactic->m_hBase = a->GetHandle();
  const std::vector<BYTE> withA = SaveTactic(*player, *tactic);
  tactic->m_hBase = b->GetHandle();
  const std::size_t at = FirstDifference(withA, SaveTactic(*player, *tactic));
  // Four bytes are overwritten at this offset, so all of them must lie inside the save.
  ASSERT_LE(at + 4, withA.size());
  tactic->Delete();
  tactic = nullptr;
  std::vector<BYTE> bytes = withA;
  const DWORD never = 0x7FFFFFF0u;
  std::memcpy(&bytes[at], &never, 4);
  EXPECT_EQ(ReadCode(*player, bytes), XXX_E_BADFORMAT);
  // The untouched bytes read well under the same conditions, which pins the refusal above on the
  // handle alone.
  EXPECT_EQ(ReadCode(*player, withA), 0u);
}
