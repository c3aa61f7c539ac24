// The command queues and the Command controller: placement, waking, the
// frame's loop, the finish reports, locks and blocks, and the queue's save
// by command serials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/math/WorldStream.h"

namespace {

class CommandChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.SetFrame(10);
    unit = w.Spawn(TT_SOLDIER, 4, 4);
    queue = g_pACommand->GetQueue(unit);
    ASSERT_NE(queue, nullptr);
  }
  CTestCmd* NewCmd(BYTE type, DWORD flags = 0, DWORD riseFrame = 0) {
    CTestCmd* command = new CTestCmd(type, flags);
    if (riseFrame != 0) command->RiseFrame = riseFrame;
    return command;
  }
  // The types of the queued commands, head first.
  std::vector<int> Types() const {
    std::vector<int> types;
    for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next)
      types.push_back(static_cast<CommandChainItem*>(at)->m_pCommand->GetType());
    return types;
  }
  std::vector<CmdBase*> Commands() const {
    std::vector<CmdBase*> commands;
    for (CXxxLinkItem* at = queue->m_Chain.GetHead(); at != nullptr; at = at->next)
      commands.push_back(static_cast<CommandChainItem*>(at)->m_pCommand);
    return commands;
  }
  DWORD EmptyReports() const { return g_pCAAttack->m_dwCommandsEmptyReports; }

  CAttributeTestWorld w;
  SEntity* unit = nullptr;
  CommandChainList* queue = nullptr;
};

TEST_F(CommandChainTest, AQueueOfMoreThan300IsClearedBeforeTheNextCommand) {
  struct SCase {
    int queued;
    DWORD after;
  };
  for (const SCase& c : {SCase{300, 301}, SCase{301, 1}}) {
    SCOPED_TRACE(c.queued);
    for (int i = 0; i < c.queued; ++i) queue->AddCommand(NewCmd(eCmdMove), 0);
    ASSERT_EQ(queue->GetCount(), static_cast<DWORD>(c.queued));
    g_pACommand->QueueCommand(unit, NewCmd(eCmdStop), 0);
    EXPECT_EQ(g_pACommand->GetQueueLength(unit), c.after);
    EXPECT_EQ(queue->CountOfType(eCmdStop), 1u);
    queue->ClearCommands();
  }
  // Every command given back was destroyed: only the control's own
  // thinkers are left.
  EXPECT_EQ(w.Commands()->GetThinkerCount(), 0u);
}

TEST_F(CommandChainTest, AddingAQueuedCommandAgainChangesNothing) {
  CTestCmd* command = NewCmd(eCmdMove);
  queue->AddCommand(command, 0);
  queue->AddCommand(command, 0);
  queue->AddCommand(command, CommandChainList::kPlaceAtHead);
  EXPECT_EQ(queue->GetCount(), 1u);
  EXPECT_EQ(command->m_iRefCount, 1);
}

TEST_F(CommandChainTest, PlacementByFlagsAndType) {
  // Under way: a move, then a harvest queued behind it.
  queue->AddCommand(NewCmd(eCmdMove, 0, 20), 0);
  queue->AddCommand(NewCmd(eCmdHarvest, 0, 22), 0);
  queue->SetIdle();
  // Next: in front of the first harvest command.
  queue->AddCommand(NewCmd(eCmdBuild, kCmdFlagNext, 21), 0);
  EXPECT_EQ(Types(), (std::vector<int>{eCmdMove, eCmdBuild, eCmdHarvest}));
  EXPECT_EQ(queue->GetState(), CThinker::IDLE);
  // A patrol: right behind the most recently created command (the harvest
  // of frame 22), and the queue is not woken.
  CTestCmd* firstPatrol = NewCmd(eCmdPatrol, kCmdFlagNext, 30);
  queue->AddCommand(firstPatrol, 0);
  EXPECT_EQ(Types(), (std::vector<int>{eCmdMove, eCmdBuild, eCmdHarvest, eCmdPatrol}));
  EXPECT_EQ(queue->GetState(), CThinker::IDLE);
  // Of equal frames the one nearer the head wins.
  CTestCmd* harvest = static_cast<CTestCmd*>(Commands()[2]);
  harvest->RiseFrame = 30;
  CTestCmd* secondPatrol = NewCmd(eCmdPatrol, 0, 30);
  queue->AddCommand(secondPatrol, 0);
  EXPECT_EQ(Commands()[3], secondPatrol);
  EXPECT_EQ(Commands()[4], firstPatrol);
  // Prev: at the head, and being the head it wakes the queue; the move
  // that was under way stays queued behind it.
  w.SetFrame(33);
  queue->AddCommand(NewCmd(eCmdAttack, kCmdFlagPrev), CommandChainList::kPlaceAtHead);
  EXPECT_EQ(Types().front(), eCmdAttack);
  EXPECT_EQ(Types()[1], eCmdMove);
  EXPECT_EQ(queue->GetState(), CThinker::ACTION);
  EXPECT_EQ(queue->m_dwActionFrame, 33u);
}

TEST_F(CommandChainTest, APatrolOnlyQueueCyclesForEver) {
  CTestCmd* first = NewCmd(eCmdPatrol, 0, 11);
  CTestCmd* second = NewCmd(eCmdPatrol, 0, 12);
  queue->AddCommand(first, 0);
  queue->AddCommand(second, 0);
  for (int i = 0; i < 5; ++i) {
    queue->AdvanceCommand();
    ASSERT_EQ(queue->GetCount(), 2u);
    EXPECT_EQ(queue->GetHeadCommand(), i % 2 == 0 ? second : first);
  }
  EXPECT_EQ(EmptyReports(), 0u);
}

TEST_F(CommandChainTest, FinishingMovesAdvancesAPatrolAndThenTheMove) {
  queue->AddCommand(NewCmd(eCmdPatrol, 0, 11), 0);
  queue->AddCommand(NewCmd(eCmdMove, 0, 5), 0);
  ASSERT_EQ(Types(), (std::vector<int>{eCmdPatrol, eCmdMove}));
  g_pACommand->FinishMoveCommands(unit);
  EXPECT_EQ(Types(), (std::vector<int>{eCmdPatrol}));
  // A report that does not match the head leaves the queue alone.
  queue->AddCommand(NewCmd(eCmdAttack), CommandChainList::kPlaceAtHead);
  g_pACommand->FinishBuildCommands(unit);
  g_pACommand->FinishGarrison(unit);
  EXPECT_EQ(Types(), (std::vector<int>{eCmdAttack, eCmdPatrol}));
  g_pACommand->FinishAttackCommands(unit);
  EXPECT_EQ(Types(), (std::vector<int>{eCmdPatrol}));
}

TEST_F(CommandChainTest, OneFrameRetiresInstantCommandsUntilAPause) {
  w.SetFrame(50);
  CTestCmd* a = NewCmd(eCmdStop);
  CTestCmd* b = NewCmd(eCmdSetRally);
  CTestCmd* pause = NewCmd(eCmdPause);
  CTestCmd* last = NewCmd(eCmdStop);
  for (CTestCmd* command : {a, b, pause, last}) queue->AddCommand(command, 0);
  ASSERT_EQ(queue->GetState(), CThinker::ACTION);
  w.Main()->GetController(0)->Run();
  // a, b and the pause are done; the pause ended the frame's loop and the
  // queue stays awake for the next frame.
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{last}));
  EXPECT_EQ(last->m_iExecuted, 0);
  EXPECT_EQ(queue->GetState(), CThinker::ACTION);
  EXPECT_EQ(EmptyReports(), 0u);
  w.Main()->GetController(0)->Run();
  EXPECT_EQ(queue->GetCount(), 0u);
  EXPECT_EQ(queue->GetState(), CThinker::IDLE);
  EXPECT_EQ(EmptyReports(), 1u);
}

TEST_F(CommandChainTest, ACommandUnderWayStaysAndTheQueueSleeps) {
  w.SetFrame(50);
  CTestCmd* move = NewCmd(eCmdMove);
  move->m_bUnderWay = true;
  queue->AddCommand(move, 0);
  w.Main()->GetController(0)->Run();
  w.Main()->GetController(0)->Run();
  EXPECT_EQ(move->m_iExecuted, 1);
  EXPECT_EQ(queue->GetHeadCommand(), move);
  EXPECT_EQ(queue->GetState(), CThinker::IDLE);
}

// A command whose run empties its entity's queue (a spell that ends its
// caster's attack) lives until its run returns: it still reads itself
// afterwards, and the queue's emptying is reported.
class CClearingCmd : public CTestCmd {
 public:
  CClearingCmd(CommandChainList* queue, int* runs) : CTestCmd(eCmdStop), m_pQueue(queue), m_piRuns(runs) {}
  bool ExecuteOnEntity(SEntity*) override {
    m_pQueue->ClearCommands();
    ++*m_piRuns;
    return m_bUnderWay;
  }
  CommandChainList* m_pQueue;
  int* m_piRuns;
};

TEST_F(CommandChainTest, ACommandThatClearsItsQueueLivesUntilItsRunReturns) {
  w.SetFrame(50);
  for (const bool underWay : {false, true}) {
    SCOPED_TRACE(underWay);
    int runs = 0;
    auto* clearing = new CClearingCmd(queue, &runs);
    clearing->m_bUnderWay = underWay;
    queue->AddCommand(clearing, 0);
    queue->AddCommand(NewCmd(eCmdMove), 0);
    const DWORD reports = EmptyReports();
    w.Main()->GetController(0)->Run();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue->GetCount(), 0u);
    EXPECT_GT(EmptyReports(), reports);
  }
}

TEST_F(CommandChainTest, TheControllerWaitsForFrameThree) {
  CTestCmd* command = NewCmd(eCmdStop);
  queue->AddCommand(command, 0);
  for (LONG frame : {1, 2}) {
    w.SetFrame(frame);
    w.Main()->GetController(0)->Run();
    EXPECT_EQ(command->m_iExecuted, 0);
  }
  w.SetFrame(3);
  CTestCmd* watch = NewCmd(eCmdStop);
  queue->AddCommand(watch, 0);
  w.Main()->GetController(0)->Run();
  EXPECT_EQ(queue->GetCount(), 0u);
}

TEST_F(CommandChainTest, OnlyEmptyingByFinishingPoppingOrClearingWakesTheAttackController) {
  struct SCase {
    const char* what;
    void (*empty)(CommandChainList*, SEntity*);
    DWORD reports;
  };
  const SCase cases[] = {
      {"advance", [](CommandChainList* q, SEntity*) { q->AdvanceCommand(); }, 1},
      {"pop", [](CommandChainList* q, SEntity*) { q->PopCommand(); }, 1},
      {"clear", [](CommandChainList* q, SEntity*) { q->ClearCommands(); }, 1},
      {"stop", [](CommandChainList* q, SEntity*) { q->Stop(); }, 1},
      {"remove GS", [](CommandChainList* q, SEntity*) { q->RemoveGSCommands(); }, 0},
      {"keep GS attacks", [](CommandChainList* q, SEntity*) { q->KeepGSAttacks(); }, 0},
      {"keep GS or AI attacks", [](CommandChainList* q, SEntity*) { q->KeepGSOrAIAttacks(); }, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    queue->AddCommand(NewCmd(eCmdMove, kCmdFlagGSCommand), 0);
    queue->SetIdle();
    const DWORD before = EmptyReports();
    c.empty(queue, unit);
    EXPECT_EQ(queue->GetCount(), 0u);
    EXPECT_EQ(EmptyReports() - before, c.reports);
    EXPECT_EQ(queue->GetState(), c.reports != 0 && std::string(c.what) != "stop" ? CThinker::ACTION : CThinker::IDLE);
  }
}

TEST_F(CommandChainTest, SelectiveRemovalsKeepWhatTheirRuleKeeps) {
  CTestCmd* gsAttack = NewCmd(eCmdAttack, kCmdFlagGSCommand);
  CTestCmd* aiAttack = NewCmd(eCmdAttack, kCmdFlagAICommand);
  CTestCmd* playerAttack = NewCmd(eCmdAttack);
  CTestCmd* gsMove = NewCmd(eCmdMove, kCmdFlagGSCommand);
  auto fill = [&] {
    queue->ClearCommands();
    for (CTestCmd* command : {gsAttack, aiAttack, playerAttack, gsMove}) {
      command->AddRef(nullptr);  // the test's own reference
      queue->AddCommand(command, 0);
    }
  };
  fill();
  queue->KeepGSAttacks();
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{gsAttack}));
  fill();
  queue->KeepGSOrAIAttacks();
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{gsAttack, aiAttack}));
  fill();
  queue->RemoveGSCommands();
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{aiAttack, playerAttack}));
  EXPECT_EQ(g_pACommand->CountGSCommands(unit), 0u);
  fill();
  EXPECT_EQ(g_pACommand->CountOrderCommands(unit), 2u);
  EXPECT_EQ(g_pACommand->GetCurrentCommand(unit), aiAttack);
  EXPECT_FALSE(g_pACommand->IsHeadPlayerCommand(unit));
  // Iterator A passes over the GS and AI commands.
  g_pACommand->BeginTargets(unit);
  ASSERT_EQ(g_pACommand->NextTarget(unit), &playerAttack->m_Target);
  EXPECT_TRUE(g_pACommand->IsIteratedAttackLike(unit));
  EXPECT_EQ(g_pACommand->NextTarget(unit), nullptr);
  queue->ClearCommands();
}

TEST_F(CommandChainTest, LocksAndCountedBlocks) {
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, eCmdMove));
  g_pACommand->BlockType(unit, eCmdMove);
  g_pACommand->BlockType(unit, eCmdMove);
  g_pACommand->UnblockType(unit, eCmdMove);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, eCmdMove));
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, eCmdAttack));
  g_pACommand->UnblockType(unit, eCmdMove);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, eCmdMove));
  // Type 0 ignores the mask but not the lock.
  g_pACommand->BlockType(unit, 0);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, 0));
  g_pACommand->LockCommands(unit);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, 0));
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(unit, eCmdAttack));
  EXPECT_TRUE(g_pACommand->IsBusy(unit));
  g_pACommand->UnlockCommands(unit);
  EXPECT_FALSE(g_pACommand->IsCommandBlocked(unit, eCmdAttack));
  EXPECT_FALSE(g_pACommand->IsBusy(unit));
  // An entity without a queue: blocked, busy, no commands.
  SEntity* building = w.Spawn(TT_BUILDING, 7, 7);
  EXPECT_TRUE(g_pACommand->IsCommandBlocked(building, eCmdMove));
  EXPECT_TRUE(g_pACommand->IsBusy(building));
  EXPECT_EQ(g_pACommand->GetQueueLength(building), 0u);
  EXPECT_EQ(g_pACommand->GetHeadCommand(building), nullptr);
  g_pACommand->QueueCommand(building, NewCmd(eCmdMove), 0);  // dropped: no queue
}

TEST_F(CommandChainTest, TheQueueIsSavedBySerialsAndFoundAgainOnLoading) {
  CTestCmd* patrol = NewCmd(eCmdPatrol, 0, 9);
  CTestCmd* move = NewCmd(eCmdMove, 0, 8);
  queue->AddCommand(patrol, 0);
  queue->AddCommand(move, 0);
  queue->SetIdle();
  CWorldStream out(1);
  queue->SerializePart(out);
  const std::vector<BYTE>& bytes = out.GetBuffer();
  // Part record (7 bytes), the serials head first, the end, the queue's
  // place among the controller's thinkers (none: it rests).
  ASSERT_EQ(bytes.size(), 7u + 12u + 4u);
  std::vector<BYTE> serials(bytes.begin() + 7, bytes.end());
  const std::vector<BYTE> expected = {static_cast<BYTE>(patrol->m_dwSerial),
                                      0, 0, 0, static_cast<BYTE>(move->m_dwSerial), 0, 0, 0, 0, 0, 0, 0,
                                      0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(serials, expected);
  // Loading into a queue that holds other commands: a serial of no live
  // command is skipped; the queue rests as it was saved, a patrol at its
  // head too (waking it would start the patrol over).
  std::vector<BYTE> input(bytes.begin(), bytes.begin() + 7);
  for (DWORD serial : {patrol->m_dwSerial, 999u, move->m_dwSerial, 0u, 0xFFFFFFFFu})
    for (int i = 0; i < 4; ++i) input.push_back(static_cast<BYTE>(serial >> (8 * i)));
  CTestCmd* other = NewCmd(eCmdStop);
  patrol->AddRef(nullptr);
  move->AddRef(nullptr);
  queue->ClearCommands();
  queue->AddCommand(other, 0);
  CWorldStream in(3, input.data(), input.size());
  queue->SerializePart(in);
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{patrol, move}));
  EXPECT_EQ(patrol->m_iRefCount, 2);
  EXPECT_EQ(queue->GetState(), CThinker::IDLE);
  // Saved awake, it loads awake.
  queue->Activate();
  CWorldStream awake(1);
  queue->SerializePart(awake);
  queue->SetIdle();
  CWorldStream again(3, awake.GetBuffer().data(), awake.GetBuffer().size());
  queue->SerializePart(again);
  EXPECT_EQ(queue->GetState(), CThinker::ACTION);
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{patrol, move}));
}

// A loaded queue holds its commands in the saved order, whatever order
// the placement rules would give them queued one by one: patrols of one
// frame each go right behind the head, so queued again they would come
// back the other way round; an order for next that came before a harvest
// put at the head would move in front of it.
TEST_F(CommandChainTest, ALoadedQueueKeepsTheSavedOrderThatPlacementBuilt) {
  struct SStep {
    BYTE type;
    DWORD flags;
    DWORD placement;
  };
  struct SCase {
    const char* name;
    std::vector<SStep> steps;
  };
  const std::vector<SCase> cases = {
      {"formations and patrols of one frame",
       {{eCmdFormation, 0, 0},
        {eCmdPatrol, 0, 0},
        {eCmdFormation, 0, 0},
        {eCmdPatrol, kCmdFlagNext, 0},
        {eCmdFormation, 0, 0},
        {eCmdPatrol, kCmdFlagNext, 0}}},
      {"an order for next behind a harvest put at the head",
       {{eCmdBuild, kCmdFlagNext, 0}, {eCmdHarvest, 0, CommandChainList::kPlaceAtHead}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    queue->ClearCommands();
    for (const SStep& step : c.steps) queue->AddCommand(NewCmd(step.type, step.flags, 10), step.placement);
    queue->SetIdle();
    const std::vector<CmdBase*> saved = Commands();
    ASSERT_EQ(saved.size(), c.steps.size());
    for (CmdBase* command : saved) command->AddRef(nullptr);
    CWorldStream out(1);
    queue->SerializePart(out);
    queue->ClearCommands();
    CWorldStream in(3, out.GetBuffer().data(), out.GetBuffer().size());
    queue->SerializePart(in);
    EXPECT_EQ(Commands(), saved);
    // Saved again at once, the loaded queue writes what it was read from.
    CWorldStream again(1);
    queue->SerializePart(again);
    EXPECT_EQ(again.GetBuffer(), out.GetBuffer());
    for (CmdBase* command : saved) command->Release(nullptr);
  }
}

// A queue holds at most one command over the limit (the next one clears
// it first): a saved list of serials longer than that is refused, and the
// queue keeps what it held.
TEST_F(CommandChainTest, ASavedQueueLongerThanAQueueCanBeIsRefused) {
  CTestCmd* held = NewCmd(eCmdMove);
  queue->AddCommand(held, 0);
  queue->SetIdle();
  CWorldStream out(1);
  queue->SerializePart(out);
  const std::vector<BYTE> part(out.GetBuffer().begin(), out.GetBuffer().begin() + 7);
  const auto read = [&](DWORD serials) -> DWORD {
    std::vector<BYTE> input = part;
    const auto put = [&](DWORD value) {
      for (int i = 0; i < 4; ++i) input.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    // Serials of no live command (skipped when read), the end, no place.
    for (DWORD i = 0; i < serials; ++i) put(1000 + i);
    put(0);
    put(0xFFFFFFFFu);
    CWorldStream in(3, input.data(), input.size());
    try {
      queue->SerializePart(in);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(read(kMaxQueuedCommands + 2), XXX_E_BADFORMAT);
  EXPECT_EQ(Commands(), (std::vector<CmdBase*>{held}));
  EXPECT_EQ(read(kMaxQueuedCommands + 1), 0u);
  EXPECT_TRUE(Commands().empty());
}

// A load wakes the queues that were awake in the order of their entities;
// they step in the order they had in the saved game (the order in which
// they woke), or the commands they run would start in another order.
TEST_F(CommandChainTest, AwakeQueuesStepInTheirSavedOrderAfterALoad) {
  SEntity* second = w.Spawn(TT_SOLDIER, 8, 4);
  SEntity* third = w.Spawn(TT_SOLDIER, 12, 4);
  const std::vector<CommandChainList*> queues = {queue, g_pACommand->GetQueue(second), g_pACommand->GetQueue(third)};
  for (CommandChainList* q : queues) {
    ASSERT_NE(q, nullptr);
    q->AddCommand(NewCmd(eCmdPatrol, 0, 9), 0);
    q->SetIdle();
  }
  const auto awake = [] {
    std::vector<const CXxxLinkItem*> order;
    for (CXxxLinkItem* at = g_pACommand->GetActiveChain().GetHead(); at != nullptr; at = at->next) order.push_back(at);
    return order;
  };
  // Woken last entity first.
  for (auto it = queues.rbegin(); it != queues.rend(); ++it) (*it)->Activate();
  const std::vector<const CXxxLinkItem*> saved = {queues[2], queues[1], queues[0]};
  ASSERT_EQ(awake(), saved);
  const std::vector<BYTE> bytes = CAttributeTestWorld::Save(w.Main());
  // Woken in the order of the entities before the load.
  for (CommandChainList* q : queues) q->SetIdle();
  for (CommandChainList* q : queues) q->Activate();
  ASSERT_EQ(CAttributeTestWorld::Load(w.Main(), bytes), 0u);
  EXPECT_EQ(awake(), saved);
}

TEST_F(CommandChainTest, ACrashInsideAStepDumpsTheRunningControllerAndEntity) {
  class CCrashCmd : public CTestCmd {
   public:
    explicit CCrashCmd(AttributeContainer* container) : CTestCmd(eCmdStop), m_pContainer(container) {}
    bool ExecuteOnEntity(SEntity*) override {
      m_pContainer->CrashDump(m_Text);
      return false;
    }
    AttributeContainer* m_pContainer;
    CXxxString m_Text;
  };
  w.SetFrame(20);
  CCrashCmd* command = new CCrashCmd(w.Main());
  command->AddRef(nullptr);
  queue->AddCommand(command, 0);
  w.Main()->Think();
  const std::string text(command->m_Text.GetText(), static_cast<std::size_t>(command->m_Text.GetLength()));
  EXPECT_EQ(text.find("\n GameServerComponent: AttributeContainer"), 0u);
  EXPECT_NE(text.find("\n Default AttributeControl crash handler \n ThinkerControl name: Command"), std::string::npos);
  EXPECT_NE(text.find("CommandChainList:  NumOnCommand: 1"), std::string::npos);
  command->Release(nullptr);
}

}  // namespace

namespace {

EntityId g_DebugSelection;
EntityId SelectedForDebug() { return g_DebugSelection; }

TEST(CommandDebugPage, ShowsTheSelectedEntitysQueue) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  {
    CAttributeTestWorld w;
    w.SetFrame(10);
    ASSERT_NE(g_pACommand->GetDebugPage(), nullptr);
    SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4);
    g_pACommand->QueueCommand(unit, new CTestCmd(eCmdMove), 0);
    g_DebugSelection = unit->Id;
    g_pfnDebugSelectedEntity = &SelectedForDebug;
    // Not shown: the page leaves its text alone.
    g_pACommand->GetDebugPage()->Update();
    EXPECT_EQ(g_pACommand->GetDebugText()->GetLineCount(), 0);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(g_pACommand->GetDebugPage());
    g_pACommand->GetDebugText()->enabled = 1;
    g_pACommand->GetDebugPage()->Update();
    std::string text;
    g_pACommand->GetDebugPage()->CollectText(text);
    EXPECT_EQ(
        text.find("\n\nEntity name: Soldier, id: " + std::to_string(unit->Id.wId) + "\n\n Dump info: \n \n Command"),
        0u);
    EXPECT_NE(text.find("NumOnCommand: 1\n  uid: "), std::string::npos);
    EXPECT_NE(text.find("   eCmdMove GSCommand 0 AICommand 0 ScenarioTrigger: 0"), std::string::npos);
    // A stale selection changes nothing.
    g_DebugSelection.uqId += 100;
    g_pACommand->GetDebugText()->Printf("kept");
    g_pACommand->GetDebugPage()->Update();
    EXPECT_EQ(g_pACommand->GetDebugText()->GetLineCount(), 3);
    g_pfnDebugSelectedEntity = nullptr;
    g_pDebugControl->SetCurrentPage(nullptr);
  }
  ReleaseDebugCenter();
}

}  // namespace
