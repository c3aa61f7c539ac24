// The runner of action chains: results summed in order, stops, kills,
// failures, unfinished buildings, nesting and its limit.
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityQuery.h"
#include "world/shapes/GridShape.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Each test builds a chain of test elements with Add, runs it against a live test world with Run,
// then compares the summed result with what the elements recorded. The elements write their names
// to one global log as they run, so the log is cleared both before and after a test. They also
// keep the context values they were given, which is how a test sees what the runner passed on.
class ActionChainTest : public ::testing::Test {
 protected:
  // The shape table is made before the fixture's world starts: a table made
  // later would free the one the world's game server set up and points into.
  static void SetUpTestSuite() { EnsureShapeTable(); }
  void SetUp() override {
    ActionTestLog().clear();
    source = w.Spawn(TT_SOLDIER, 3, 3, 1);
    target = w.Spawn(TT_SOLDIER, 5, 3, 2);
  }
  void TearDown() override { ActionTestLog().clear(); }

  // The values are what the element reports when it runs: a and b go into the two sums, flags and
  // byte into the combined flags and result byte. The returned pointer lets a test read the run
  // count and the context seen.
  CTestResultElement* Add(const char* name, float a, float b = 0.0f, DWORD flags = 0, BYTE byte = 0) {
    auto* e = NewTestElement<CTestResultElement>(name, a, b, flags, byte);
    chain.AddElement(e);
    return e;
  }
  // Runs in mode 1 with player byte 7, the values the first test finds again in its elements. The
  // runner must hand back the very result pointer it was given.
  SActionChainResult Run(_TgActElement* what, DWORD kind = 0, SEntity* on = nullptr) {
    SActionChainResult result;
    result.fA = -99.0f;  // overwritten by every run
    EXPECT_EQ(RunActionChain(&result, source, on != nullptr ? on : target, kind, what, 1, 7, 0, 0, 0, nullptr,
                             nullptr),
              &result);
    return result;
  }

  // Members are destroyed in reverse order, so the chain goes while the world still stands.
  CAttributeTestWorld w;
  SEntity* source = nullptr;
  SEntity* target = nullptr;
  _TgActionChain chain;
};

// Traced: 2.0 + 3.5 + 0.25 = 5.75, 1.0 + 0.5 + 0.0 = 1.5 and 0x10 | 0x20 = 0x30. The byte stays 1
// although the third element reports 0, so the last element does not decide it. The floats are
// exact in binary, which lets the sums be compared with EXPECT_EQ.
TEST_F(ActionChainTest, SumsTheElementsInOrderAndFillsTheContext) {
  CTestResultElement* first = Add("first", 2.0f, 1.0f, 0x10, 0);
  CTestResultElement* second = Add("second", 3.5f, 0.5f, 0x20, 1);
  Add("third", 0.25f, 0.0f, 0, 0);
  const SActionChainResult r = Run(&chain, 4);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(r.fA, 5.75f);
  EXPECT_EQ(r.fB, 1.5f);
  EXPECT_EQ(r.dwFlags, 0x30u);
  EXPECT_EQ(r.bByte, 1);
  // The elements saw the run's context, with the entities as handles.
  EXPECT_EQ(first->m_pSeen, second->m_pSeen);
  EXPECT_EQ(first->m_dwSeenMode, 1u);
  EXPECT_EQ(first->m_dwSeenKind, 4u);
  EXPECT_EQ(first->m_bSeenPlayerByte, 7);
  EXPECT_EQ(ResolveActionEntity(first->m_dwSeenTarget), target);
  EXPECT_EQ(ResolveActionEntity(first->m_dwSeenCaster), source);
  EXPECT_EQ(g_iActionContextDepth, 0);
  EXPECT_EQ(GetRunningActionContext(), nullptr);
}

TEST_F(ActionChainTest, AStopFlagEndsTheChainBeforeTheNextElement) {
  for (DWORD stop : {kActionResultStop, kActionResultStopOther}) {
    SCOPED_TRACE(stop);
    ActionTestLog().clear();
    // Without emptying the chain, the second pass would meet the first pass's stopper ahead of its
    // own and end with the wrong flag.
    chain.m_Elements.DeleteAll();
    Add("first", 1.0f);
    Add("stopper", 2.0f, 0.0f, stop);
    CTestResultElement* late = Add("late", 4.0f);
    const SActionChainResult r = Run(&chain);
    EXPECT_EQ(late->m_iRuns, 0);
    // The stopping element itself still counts: 1.0 + 2.0.
    EXPECT_EQ(r.fA, 3.0f);
    EXPECT_EQ(r.dwFlags, stop);
  }
}

TEST_F(ActionChainTest, TheKillFlagKillsTheTargetOnceAndEndsTheChain) {
  Add("hit", 10.0f);
  Add("kill", 0.0f, 0.0f, kActionResultKill);
  CTestResultElement* late = Add("late", 4.0f, 0.0f, kActionResultKill);
  const SActionChainResult r = Run(&chain);
  EXPECT_EQ(late->m_iRuns, 0);
  EXPECT_EQ(r.fA, 10.0f);
  EXPECT_EQ(r.dwFlags, kActionResultKill);
  // The kill is only registered during the run; the check on DeadTime comes after g_pCADie->Run()
  // has worked through it.
  EXPECT_TRUE(g_pCADie->IsDying(target));
  g_pCADie->Run();
  EXPECT_NE(target->DeadTime, 0u);
  EXPECT_EQ(source->DeadTime, 0u);
  // A stop in the same element wins: the chain ends without a kill.
  ActionTestLog().clear();
  chain.m_Elements.DeleteAll();
  Add("both", 0.0f, 0.0f, kActionResultKill | kActionResultStop);
  // A fresh target is needed, since the first one already has its DeadTime set.
  SEntity* other = w.Spawn(TT_SOLDIER, 7, 3, 2);
  Run(&chain, 0, other);
  EXPECT_EQ(other->DeadTime, 0u);
}

TEST_F(ActionChainTest, AThrowInTheThirdElementGivesAZeroResultAndCleansUp) {
  Add("first", 5.0f, 1.0f, 0x10, 1);
  Add("second", 7.0f, 1.0f, 0x20, 0);
  chain.AddElement(NewTestElement<CTestThrowElement>(XXX_E_OUTOFMEMORY));
  CTestResultElement* late = Add("late", 4.0f);
  // Queries and mark buffers left open by the failing chain.
  CWorldAttribute* grid = GetEntityWorld(w.World().MapEntity());
  // The query and the mark buffer are opened before the run, so their release afterwards can only
  // come from the failure cleanup.
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(CAreaQuery::Begin(grid, 10, 10, FindGridShape(0), 1, nullptr, true, 1, "test", __LINE__), nullptr);
  ASSERT_EQ(CAreaQuery::GetOpenCount(), 1);
  SQueryMarkBuffer* marks = AcquireQueryMarkBuffer("test", __LINE__);
  ASSERT_NE(marks, nullptr);
  marks->Mark(target);
  w.Server()->m_bCrashHandled = 0;
  const DWORD runs = g_dwActionChainRuns;
  const SActionChainResult r = Run(&chain);
  // The 5.0 and 7.0 already summed are dropped along with the flags and the byte: a failed run
  // reports nothing partial.
  EXPECT_EQ(r.fA, 0.0f);
  EXPECT_EQ(r.fB, 0.0f);
  EXPECT_EQ(r.dwFlags, 0u);
  EXPECT_EQ(r.bByte, 0);
  EXPECT_EQ(late->m_iRuns, 0);
  // A run that fails still counts as a run.
  EXPECT_EQ(g_dwActionChainRuns, runs + 1);
  EXPECT_EQ(w.Server()->m_bCrashHandled, 1);
  EXPECT_EQ(CAreaQuery::GetOpenCount(), 0);
  EXPECT_EQ(marks->bInUse, 0);
  // Taking every buffer in turn shows that none is still held; the reset then gives them all back
  // for later tests.
  for (int i = 0; i < kQueryMarkBufferCount; ++i) EXPECT_NE(AcquireQueryMarkBuffer("after", i), nullptr) << i;
  ResetQueryMarkBuffers();
  EXPECT_EQ(g_iActionContextDepth, 0);
}

TEST_F(ActionChainTest, AnOrdinaryHitOnABuildingUnderConstructionNeedsChainKindOne) {
  SEntity* site = w.Spawn(TT_BUILDING, 10, 10, 2);
  OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(site);
  ASSERT_NE(part, nullptr);
  part->Flags = static_cast<BYTE>(part->Flags & ~kOnBuildMade);
  CTestResultElement* hit = Add("hit", 3.0f);
  struct SCase {
    DWORD kind;
    DWORD chainKind;
    bool built;
    int runs;
  };
  // Kind 1 on an unfinished building runs only with chain kind 1. Kind 2 passes with chain kind 0,
  // and so does kind 1 once the building is finished.
  const SCase cases[] = {
      {1, 0, false, 0}, {1, 2, false, 0}, {1, 1, false, 1}, {2, 0, false, 1}, {1, 0, true, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.chainKind << "/" << c.built);
    hit->m_iRuns = 0;
    chain.dwChainKind = c.chainKind;
    // Set or cleared anew for each case, leaving the part's other flag bits as they are.
    part->Flags = static_cast<BYTE>(c.built ? part->Flags | kOnBuildMade : part->Flags & ~kOnBuildMade);
    const SActionChainResult r = Run(&chain, c.kind, site);
    EXPECT_EQ(hit->m_iRuns, c.runs);
    EXPECT_EQ(r.fA, c.runs != 0 ? 3.0f : 0.0f);
  }
}

TEST_F(ActionChainTest, WithoutAChainNothingRunsAndTheEvaluatingRunAnswersTrue) {
  const SActionChainResult r = Run(nullptr);
  EXPECT_EQ(r.fA, 0.0f);
  EXPECT_EQ(r.bByte, 0);
  // Zeroed first because a run with a chain sets this flag to 1, so a reset would show.
  g_ActionElementGlobals.abFlags[1] = 0;
  EXPECT_EQ(RunActionChainKind2(source, target, 1, nullptr), 1);
  // Without a chain the globals are left alone.
  EXPECT_EQ(g_ActionElementGlobals.abFlags[1], 0);
}

TEST_F(ActionChainTest, TheEvaluatingRunResetsTheGlobalsAndAnswersTheResultByte) {
  CTestResultElement* check = Add("check", 1.0f, 1.0f, 0, 0);
  for (BYTE byte : {0, 1}) {
    // Every entry starts non-zero, and flags 1 and 2 start at values other than 1, so each checked
    // value must have been written by the run.
    g_ActionElementGlobals = SActionElementGlobals{{1, 2, 3, 4, 5}, {9, 9, 9}};
    check->m_bByte = byte;
    EXPECT_EQ(RunActionChainKind2(source, target, 1, &chain), byte);
    EXPECT_EQ(check->m_dwSeenMode, 2u);
    for (DWORD word : g_ActionElementGlobals.adwWords) EXPECT_EQ(word, 0u);
    EXPECT_EQ(g_ActionElementGlobals.abFlags[0], 0);
    EXPECT_EQ(g_ActionElementGlobals.abFlags[1], 1);
    EXPECT_EQ(g_ActionElementGlobals.abFlags[2], 1);
  }
}

TEST_F(ActionChainTest, TheModeTwoRunPassesTheWordAndNoBytes) {
  CTestResultElement* check = Add("check", 1.5f);
  SActionChainResult r;
  EXPECT_EQ(RunActionChainMode2(&r, source, target, 3, &chain, 0x1234), &r);
  EXPECT_EQ(r.fA, 1.5f);
  EXPECT_EQ(check->m_dwSeenMode, 2u);
  EXPECT_EQ(check->m_dwSeenKind, 3u);
  EXPECT_EQ(check->m_dwSeenWord, 0x1234u);
  // Unlike Run, which passes 7, this entry point hands the elements a zero player byte.
  EXPECT_EQ(check->m_bSeenPlayerByte, 0);
}

TEST_F(ActionChainTest, ASingleElementOrOneInsideAChainRunsWithTheElementsAfterIt) {
  Add("a", 1.0f);
  CTestResultElement* b = Add("b", 2.0f);
  Add("c", 4.0f);
  // Starting at b skips a: 2.0 + 4.0 = 6.0.
  EXPECT_EQ(Run(b).fA, 6.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"b", "c"}));
  // This element lives on the stack and belongs to no chain, so the runner must neither free it
  // nor look for followers.
  CTestResultElement alone("alone", 8.0f, 0.0f, 0, 0);
  EXPECT_EQ(Run(&alone).fA, 8.0f);
}

TEST_F(ActionChainTest, RunsNestWithTheirOwnContexts) {
  _TgActionChain inner;
  CTestResultElement* deep = NewTestElement<CTestResultElement>("deep", 5.0f, 0.0f, 0, 0);
  inner.AddElement(deep);
  auto* nest = NewTestElement<CTestNestElement>(&inner);
  chain.AddElement(nest);
  CTestResultElement* after = Add("after", 0.5f);
  const SActionChainResult r = Run(&chain);
  // The inner run gives 5.0, nest reports 1.0 more than that, and after adds 0.5.
  EXPECT_EQ(r.fA, 6.5f);
  EXPECT_EQ(nest->m_iDepthSeen, 1);
  EXPECT_TRUE(nest->m_bOwnContextOnTop);
  EXPECT_TRUE(nest->m_bOwnContextOnTopAfter);
  // The inner run swapped source and target in its own context.
  EXPECT_EQ(ResolveActionEntity(deep->m_dwSeenCaster), target);
  EXPECT_EQ(ResolveActionEntity(deep->m_dwSeenTarget), source);
  // The outer run's later element gets a different context from the inner one, so nesting does not
  // overwrite the outer context.
  EXPECT_NE(deep->m_pSeen, after->m_pSeen);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"nest", "deep", "after"}));
}

TEST_F(ActionChainTest, ARunDeeperThanTheStackIsRefusedWithAZeroResult) {
  struct SCase {
    int limit;
    DWORD runs;
    BYTE crash;
  };
  // 100 open runs fit; the 101st is refused (counted, nothing run).
  const SCase cases[] = {{100, 100, 0}, {101, 101, 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.limit);
    CTestRecurseElement recurse(c.limit);
    // Cleared per case, so the flag tells whether this very run was refused.
    w.Server()->m_bCrashHandled = 0;
    const DWORD before = g_dwActionChainRuns;
    SActionChainResult r;
    RunActionChain(&r, source, target, 0, &recurse, 1, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(g_dwActionChainRuns - before, c.runs);
    EXPECT_EQ(recurse.m_iDeepest, kActionContextStackSize);
    // Each level adds 1.0 to what the level inside it reported.
    EXPECT_EQ(r.fA, 100.0f);
    EXPECT_EQ(w.Server()->m_bCrashHandled, c.crash);
    EXPECT_EQ(g_iActionContextDepth, 0);
  }
}

TEST_F(ActionChainTest, AddChainResultAndTheFirstHook) {
  SActionChainResult sum{1.0f, 2.0f, 0x1, 0};
  const SActionChainResult other{0.5f, 0.25f, 0x100, 1};
  AddChainResult(&sum, &other);
  EXPECT_EQ(sum.fA, 1.5f);
  EXPECT_EQ(sum.fB, 2.25f);
  EXPECT_EQ(sum.dwFlags, 0x101u);
  EXPECT_EQ(sum.bByte, 1);
  // Adding an all-zero result must not clear a byte that is already 1.
  const SActionChainResult none{};
  AddChainResult(&sum, &none);
  EXPECT_EQ(sum.bByte, 1);
  Add("x", 0.0f);
  Add("y", 0.0f);
  RunChainFirstHook(&chain);
  // A null chain adds nothing to the log. The hook logs its own names, so the list also shows that
  // the elements were not run.
  RunChainFirstHook(nullptr);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"x.refresh", "y.refresh"}));
}

TEST_F(ActionChainTest, ContextHandlesResolveOnlyRecordsOfTheTable) {
  EXPECT_EQ(ResolveActionEntity(ActionEntityHandle(source)), source);
  EXPECT_EQ(ActionEntityHandle(nullptr), 0u);
  EXPECT_EQ(ResolveActionEntity(0), nullptr);
  EXPECT_EQ(ResolveActionEntity(kEntityTableSize - 1), nullptr);  // a free slot
  EXPECT_EQ(ResolveActionEntity(kEntityTableSize), nullptr);
  EXPECT_EQ(ResolveActionEntity(0xFFFFFFFFu), nullptr);
  SEntity outside;
  // An entity that is not a record of the table gets handle 0, the same as null, and 0 resolves to
  // null.
  EXPECT_EQ(ActionEntityHandle(&outside), 0u);
  SActionContext context{};
  context.dwCaster = ActionEntityHandle(source);
  // The acting player comes from the caster's handle: source was spawned for player 1. Without a
  // context the answer is 255.
  EXPECT_EQ(GetActingPlayer(&context), 1);
  SetResultByte(&context, 3);
  // The byte is combined bit by bit: 3 & 1 = 1.
  AndResultByte(&context, 1);
  EXPECT_EQ(GetResultByte(&context), 1);
  EXPECT_EQ(GetActingPlayer(nullptr), 255);
}

}  // namespace
