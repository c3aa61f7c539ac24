// The engine player: a think on its own thread hands a legal move over
// through ready, the book's move is played when the position generates it
// and passed over when not, a stopped think is joined and abandoned, and
// the levels set the book limit and the table.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessEngine.h"
#include "chess/engine/ChessSearch.h"
#include "chess/engine/MindLog.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "chess/tests/ChessTestPositions.h"
#include "chess/tests/ChessWorldFixture.h"
#include "platform/win32/Win32Thread.h"

namespace {

using chess_test::CChessTableScope;

class CChessEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Table.m_dwResult, 0u);
    BuildChessHashTables(CSyncRand::st_GetTable().pValues, CSyncRand::st_GetTable().dwCount);
    CreateChessGenerators();
    SetupInitialPosition(m_Start);
    m_Random.IniMode(1, 5, 3);
  }
  void Prepare(CChessEngine& engine, int depth) {
    SetupEngine(engine, &m_Start, 0, depth);
    ApplyChessLevel(engine, depth);
    engine.m_pRandom = &m_Random;
  }
  // Waits for the thread's end by the ready flag (a test's bound only).
  static bool WaitReady(CChessEngine& engine) {
    for (int i = 0; i < 3000 && engine.m_bReady.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return engine.m_bReady.load() != 0;
  }
  // A book of one record for the start position, with a table of zeros
  // (nothing scrambled).
  void MakeBook(CChessBook& book, BYTE from, BYTE to) {
    std::vector<BYTE> data(8);
    BYTE key[kChessBookKeySize];
    ChessBookKey(m_Start, key);
    data.insert(data.end(), key, key + kChessBookKeySize);
    data.push_back(1);
    data.push_back(from);
    data.push_back(to);
    data.push_back(10);
    data.push_back(0);
    const DWORD size = static_cast<DWORD>(data.size() - 8);
    std::memcpy(data.data(), &size, 4);
    const std::vector<DWORD> zeros(25, 0);
    ASSERT_EQ(book.LoadFromBytes(data.data(), data.size(), zeros.data(), 25), 0u);
  }
  bool IsLegal(BYTE from, BYTE to) {
    CChessPosition copy = m_Start;
    std::vector<CChessMoveList> list(1);
    GenerateMoves(copy, list[0], 0, true, false, nullptr);
    return ListContains(list[0], from, to);
  }

  CChessTableScope m_Table;
  CChessPosition m_Start{};
  CSyncRand m_Random;
};

TEST_F(CChessEngineTest, AThinkOnItsThreadHandsALegalMoveOver) {
  CChessEngine engine;
  Prepare(engine, 2);
  ASSERT_TRUE(StartChessThread(engine, true));
  ASSERT_TRUE(WaitReady(engine));
  WaitChessThread(engine);
  EXPECT_EQ(engine.m_bThinking.load(), 0);
  EXPECT_EQ(engine.m_dwThinkCount, 1u);
  EXPECT_TRUE(IsLegal(engine.m_ucMoveFrom.load(), engine.m_ucMoveTo.load()));
  EXPECT_EQ(engine.m_hThread, nullptr);
}

TEST_F(CChessEngineTest, TheBooksMoveIsPlayedWhenLegalAndPassedOverWhenNot) {
  const BYTE from = ChessSquare(4, 6);
  for (BYTE to : {ChessSquare(4, 4), ChessSquare(4, 3)}) {
    CChessBook book;
    MakeBook(book, from, to);
    CChessEngine engine;
    Prepare(engine, 2);
    engine.m_pBook = &book;
    engine.m_Position = m_Start;
    BYTE outFrom = 0;
    BYTE outTo = 0;
    ChessThink(engine, &outFrom, &outTo);
    EXPECT_EQ(engine.m_bReady.load(), 1);
    const bool legal = to == ChessSquare(4, 4);
    EXPECT_EQ(outFrom == from && outTo == to, legal) << static_cast<int>(to);
    EXPECT_TRUE(IsLegal(outFrom, outTo));
    EXPECT_EQ(engine.m_ucMoveFrom.load(), outFrom);
    // Past the book limit the search answers.
    if (legal) {
      engine.m_dwThinkCount = engine.m_dwBookMoveLimit;
      ChessThink(engine, &outFrom, &outTo);
      EXPECT_TRUE(IsLegal(outFrom, outTo));
    }
  }
}

TEST_F(CChessEngineTest, StoppingAThinkingEngineJoinsItAndAbandonsTheThink) {
  CChessEngine engine;
  Prepare(engine, 8);
  // Depth 8 from the start position runs far longer than the wait below.
  ASSERT_TRUE(StartChessThread(engine, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(engine.m_bThinking.load(), 1);
  StopChessThread(engine);
  EXPECT_EQ(engine.m_hThread, nullptr);
  EXPECT_EQ(engine.m_bThinking.load(), 0);
  EXPECT_EQ(engine.m_bReady.load(), 0);
  EXPECT_EQ(engine.m_ucMoveFrom.load(), kChessNoSquare);
  EXPECT_EQ(engine.m_ucMoveTo.load(), kChessNoSquare);
  // Stopping an idle engine does nothing; the engine thinks again.
  StopChessThread(engine);
  SetupEngine(engine, &m_Start, 0, 2);
  ASSERT_TRUE(StartChessThread(engine, true));
  EXPECT_TRUE(WaitReady(engine));
  ReleaseEngine(engine);
}

TEST_F(CChessEngineTest, AHeldBackThreadThinksLaterToTheSameMoveAndAStopEndsItsWait) {
  // The same think, once as it comes and once held back before it: the
  // same move. A think held back far longer than the test runs is still
  // thinking with nothing ready, and a stop ends its wait and abandons it.
  struct SDelayScope {
    ~SDelayScope() { g_dwChessThreadDelayMs = 0; }
  } scope;
  BYTE moves[2][2] = {};
  for (int held = 0; held < 2; ++held) {
    g_dwChessThreadDelayMs = held != 0 ? 20 : 0;
    m_Random.IniMode(1, 5, 3);
    CChessEngine engine;
    Prepare(engine, 2);
    ASSERT_TRUE(StartChessThread(engine, true));
    ASSERT_TRUE(WaitReady(engine));
    WaitChessThread(engine);
    moves[held][0] = engine.m_ucMoveFrom.load();
    moves[held][1] = engine.m_ucMoveTo.load();
    EXPECT_TRUE(IsLegal(moves[held][0], moves[held][1]));
  }
  EXPECT_EQ(moves[0][0], moves[1][0]);
  EXPECT_EQ(moves[0][1], moves[1][1]);
  // (A minute: a stop the wait did not see would hold the join that long.)
  g_dwChessThreadDelayMs = 60000;
  CChessEngine engine;
  Prepare(engine, 2);
  ASSERT_TRUE(StartChessThread(engine, true));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(engine.m_bThinking.load(), 1);
  EXPECT_EQ(engine.m_bReady.load(), 0);
  StopChessThread(engine);
  EXPECT_EQ(engine.m_hThread, nullptr);
  EXPECT_EQ(engine.m_bThinking.load(), 0);
  EXPECT_EQ(engine.m_bReady.load(), 0);
  EXPECT_EQ(engine.m_ucMoveFrom.load(), kChessNoSquare);
  EXPECT_EQ(engine.m_ucMoveTo.load(), kChessNoSquare);
}

// The system's nice value of a thread (-100 when it cannot be read).
int NiceOf(DWORD tid) {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  return errno == 0 ? nice : -100;
}

TEST_F(CChessEngineTest, TheThinkingThreadRunsNicerThanTheGameUntilItIsMadeNormal) {
  const int game = NiceOf(GetCurrentThreadId());
  ASSERT_LE(game, 14) << "the test needs room above this thread's nice value";
  CChessEngine engine;
  Prepare(engine, 8);
  ASSERT_TRUE(StartChessThread(engine, true));
  const DWORD tid = GetThreadId(engine.m_hThread);
  EXPECT_EQ(engine.m_iPriority, kChessPriorityBackground);
  EXPECT_EQ(NiceOf(tid), game + 5);
  // Back to normal where the system allows it; a refusal keeps the
  // background priority (and is logged once).
  SetPriorityNormal(engine);
  if (engine.m_iPriority == kChessPriorityNormal) {
    EXPECT_EQ(NiceOf(tid), game);
  } else {
    EXPECT_EQ(engine.m_iPriority, kChessPriorityBackground);
    EXPECT_EQ(NiceOf(tid), game + 5);
    // The refusal is remembered: the game thread, which asks every frame,
    // does not ask the system again during this think.
    EXPECT_TRUE(engine.m_bNormalRefused);
    SetPriorityNormal(engine);
    EXPECT_EQ(engine.m_iPriority, kChessPriorityBackground);
  }
  StopChessThread(engine);
  EXPECT_EQ(engine.m_bReady.load(), 0);
  ReleaseEngine(engine);
}

TEST_F(CChessEngineTest, TheLevelsSetTheBookLimitAndTheTable) {
  struct SCase {
    int level;
    DWORD limit;
    BYTE table;
    DWORD blocks;
  };
  for (const SCase& c : {SCase{2, 1, 0, 0}, SCase{4, 2, 1, 1}, SCase{6, 6, 1, 1}}) {
    CChessEngine engine;
    Prepare(engine, c.level);
    EXPECT_EQ(engine.m_dwBookMoveLimit, c.limit) << c.level;
    EXPECT_EQ(engine.m_bTransTable, c.table) << c.level;
    EXPECT_EQ(engine.m_pTransTable != nullptr ? engine.m_pTransTable->m_dwBlockCount : 0u, c.blocks) << c.level;
    EXPECT_EQ(engine.m_ucConfiguredDepth, c.level);
    EXPECT_EQ(engine.m_ucOtherColour, 1);
  }
}

// While it searches the thread publishes its own user time at least once a
// millisecond of its running: what the game side reads grows while the
// search runs, never passes the time the thread has been running, and stays
// once the thread is stopped. (The system's own reading of the thread is
// taken from another clock and start, so it is not compared.)
TEST_F(CChessEngineTest, TheThreadPublishesItsProcessorTimeWhileItSearches) {
  CChessEngine engine;
  Prepare(engine, 2);
  // A search long enough to be watched (the stop ends it).
  engine.m_ucConfiguredDepth = 7;
  EXPECT_EQ(GetChessThreadCpuMs(engine), 0.0f);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsedMs = [&start] {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_TRUE(StartChessThread(engine, false));
  for (int i = 0; i < 20000 && engine.m_bThinking.load() != 0 && GetChessThreadCpuMs(engine) < 30.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(engine.m_bThinking.load(), 0) << "the search ended before it was watched";
  const float published = GetChessThreadCpuMs(engine);
  ASSERT_GE(published, 30.0f);
  EXPECT_LE(published, elapsedMs() + 1.0f);
  float later = published;
  for (int i = 0; i < 2000 && engine.m_bThinking.load() != 0 && later <= published; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    later = GetChessThreadCpuMs(engine);
  }
  EXPECT_GT(later, published);
  StopChessThread(engine);
  const float last = GetChessThreadCpuMs(engine);
  EXPECT_GE(last, later);
  EXPECT_LE(last, elapsedMs() + 1.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(GetChessThreadCpuMs(engine), last);
  ReleaseEngine(engine);
}

TEST_F(CChessEngineTest, GetThreadCpuMsIsZeroWithoutAThread) {
  CXxxStopwatch stopwatch;
  EXPECT_EQ(GetThreadCpuMs(stopwatch), 0.0f);
}

// The search log's five classes load from their class identifiers alone
// (the positions of their names in the registry: 101 to 105) and save as
// that identifier; the program's log stays empty through a think.
TEST_F(CChessEngineTest, TheSearchLogsClassesLoadFromTheirIdentifiersAndTheLogStaysEmpty) {
  struct SCase {
    const char* name;
    DWORD id;
  };
  const SCase cases[] = {{"CMindLog::CCut", 101},
                         {"CMindLog::CEntry", 102},
                         {"CMindLog::CRate", 103},
                         {"CMindLog::CStep", 104},
                         {"CMindLog::CStepBack", 105}};
  for (const SCase& c : cases) {
    std::vector<BYTE> bytes = {static_cast<BYTE>(c.id), 0, 0, 0};
    CXxxMemStream in;
    in.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    CMindLog::CEntry* entry = CVirtualClassType::LoadObjectAs<CMindLog::CEntry>(in);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_STREQ(entry->GetClassName(), c.name);
    EXPECT_EQ(in.GetRemaining(), 0u) << c.name;
    CXxxDArrayBase array;
    CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
    CVirtualClassType::SaveObject(entry, out);
    EXPECT_EQ(std::vector<BYTE>(array.items, array.items + array.count), bytes) << c.name;
    entry->Delete();
  }
  // Another class's object (an empty element chain) is refused as corrupt.
  const DWORD chainId = g_VirtualClassTypes.FindIndex("_VElementChain");
  std::vector<BYTE> other(8, 0);
  std::memcpy(other.data(), &chainId, 4);
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(other.size()), other.data());
  DWORD code = 0;
  try {
    CVirtualClassType::LoadObjectAs<CMindLog::CEntry>(in);
  } catch (CXxxCException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, 0x80048811u);

  CChessEngine engine;
  Prepare(engine, 2);
  ASSERT_TRUE(StartChessThread(engine, true));
  ASSERT_TRUE(WaitReady(engine));
  WaitChessThread(engine);
  EXPECT_EQ(g_MindLog.GetCount(), 0);
  EXPECT_EQ(g_MindLog.m_Entries.head, nullptr);
}

}  // namespace
