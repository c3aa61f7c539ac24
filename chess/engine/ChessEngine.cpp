/*
 * Runs a computer colour's think on a thread of its own and hands the move back through atomic
 * fields of the engine. SetupEngine and then ApplyChessLevel prepare the engine; StartChessThread
 * copies the position and starts ChessThink, which tries the book first and searches otherwise.
 * FinishChessThink stores the move and raises m_bReady last. The thread handle stays set after a
 * think has ended, until StopChessThread (abandons the think) or WaitChessThread (lets it finish)
 * joins it. The plain fields have no lock, so the think's data must be left alone until that join.
 */
#include "chess/engine/ChessEngine.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessSearch.h"
#include "chess/engine/MindLog.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/errors/XxxLog.h"
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

std::atomic<CChessEngine*> g_pChessCurrentEngine{nullptr};
CMindLog g_MindLog;
PFN_ChessThinkHook g_pfnChessThinkHook = nullptr;

// A loading stream is left untouched, its read position included.
void CMindLog::CEntry::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) SaveClassId(stream);
}

namespace {

// The search log's classes, bound here where the engine is linked.
const CVirtualClassCreator s_MindLogEntryCreator("CMindLog::CEntry", &XxxCreateVirtualStruct<CMindLog::CEntry>);
const CVirtualClassCreator s_MindLogStepCreator("CMindLog::CStep", &XxxCreateVirtualStruct<CMindLog::CStep>);
const CVirtualClassCreator s_MindLogStepBackCreator("CMindLog::CStepBack",
                                                    &XxxCreateVirtualStruct<CMindLog::CStepBack>);
const CVirtualClassCreator s_MindLogCutCreator("CMindLog::CCut", &XxxCreateVirtualStruct<CMindLog::CCut>);
const CVirtualClassCreator s_MindLogRateCreator("CMindLog::CRate", &XxxCreateVirtualStruct<CMindLog::CRate>);

// A refused return to normal priority (Linux lets no unprivileged thread
// lower its nice value again) is logged once and otherwise ignored.
std::atomic<bool> g_bChessPriorityRefusalLogged{false};

// m_iPriority changes only when the system accepted the request, so it tells the priority the
// thread really has, not the one last asked for.
void SetChessEnginePriority(CChessEngine& engine, int priority) {
  if (engine.m_hThread == nullptr) return;
  if (SetThreadPriority(engine.m_hThread, priority) == FALSE) {
    if (!g_bChessPriorityRefusalLogged.exchange(true)) XxxLogText("Chess engine: the thread priority was not changed\n");
    // A refused return to normal is not asked for again during this think
    // (the game thread would ask every frame).
    if (priority == kChessPriorityNormal) engine.m_bNormalRefused = true;
    return;
  }
  engine.m_iPriority = priority;
}

void ClearChessThinkStatistics(CChessEngine& engine) {
  std::memset(&engine.m_Stats, 0, sizeof(engine.m_Stats));
  engine.m_dwMovesCounted = 0;
  engine.m_dwRootThinks = 0;
  engine.m_fStatMin = 9999.0f;
  engine.m_fStatMax = -9999.0f;
}

}  // namespace

CChessEngine::CChessEngine() {
  std::memset(m_aucIterationMoves, kChessNoSquare, sizeof(m_aucIterationMoves));
}

// Joins a running thread before the members it works on are destroyed.
CChessEngine::~CChessEngine() { ReleaseEngine(*this); }

// Keeps the pointer to the source position, which must stay valid for every later
// StartChessThread. The think count returns to 0, so the book is open to the engine again. The
// table is deleted here, so no think may be running, and ApplyChessLevel has to follow to give the
// engine one.
void SetupEngine(CChessEngine& engine, const CChessPosition* source, int colour, int depth) {
  engine.m_pSource = source;
  engine.m_ucColour = static_cast<BYTE>(colour & 1);
  engine.m_ucOtherColour = static_cast<BYTE>(1 - (colour & 1));
  engine.m_ucDepth = static_cast<BYTE>(depth);
  engine.m_ucConfiguredDepth = static_cast<BYTE>(depth);
  engine.m_bThinking.store(0, std::memory_order_relaxed);
  engine.m_bReady.store(0, std::memory_order_relaxed);
  engine.m_dwThinkCount = 0;
  delete engine.m_pOwnTable;
  engine.m_pOwnTable = nullptr;
  engine.m_pTransTable = nullptr;
}

// Sets the book limit and the table, not the depth. Levels outside 3 to 10 keep the defaults: the
// book for the first think and no table. Level 6, for example, gets the book for 6 thinks and a
// table asked for as 1 block with 32 megabytes. A table that is already on is kept at its size.
void ApplyChessLevel(CChessEngine& engine, int level) {
  engine.m_bAlphaBeta = 1;
  engine.m_bTransTable = 0;
  engine.m_bQuietMoves = 0;
  engine.m_aucSettings[0] = engine.m_aucSettings[1] = 0;
  engine.m_dwBookMoveLimit = 1;
  DWORD blocks = 0;
  DWORD megabytes = 0;
  if (level == 3 || level == 4) {
    engine.m_dwBookMoveLimit = 2;
    blocks = 1;
    megabytes = 8;
  } else if (level == 5 || level == 6) {
    engine.m_dwBookMoveLimit = 6;
    blocks = 1;
    megabytes = 32;
  } else if (level == 7 || level == 8) {
    engine.m_dwBookMoveLimit = 10;
    blocks = 4;
    megabytes = 32;
  } else if (level == 9 || level == 10) {
    engine.m_dwBookMoveLimit = 10;
    blocks = 6;
    megabytes = 32;
  }
  if (blocks == 0) return;
  engine.m_bTransTable = 1;
  if (engine.m_pOwnTable == nullptr) engine.m_pOwnTable = new CChessTransTable();
  engine.m_pTransTable = engine.m_pOwnTable;
  // A table that cannot be had shrinks or is off; the game goes on.
  if (!engine.m_pOwnTable->IsOn()) engine.m_pOwnTable->Create(blocks, megabytes);
}

bool StartChessThread(CChessEngine& engine, bool background) {
  // A handle can also belong to a think that has ended but was not joined; either way it is joined
  // first, so two threads do not share the engine.
  if (engine.m_hThread != nullptr) StopChessThread(engine);
  // The think works on its own copy, so the game may change the source position meanwhile.
  if (engine.m_pSource != nullptr) engine.m_Position = *engine.m_pSource;
  ClearChessThinkStatistics(engine);
  engine.m_bStop.store(false, std::memory_order_relaxed);
  engine.m_bReady.store(0, std::memory_order_relaxed);
  engine.m_qwThreadUser.store(0, std::memory_order_relaxed);
  // Must be set before the thread exists: a quick think could clear it at once, and a later store
  // here would leave it at 1 for good.
  engine.m_bThinking.store(1, std::memory_order_release);
  HANDLE thread = CreateThread(nullptr, kChessThreadStack, ChessThreadProc, &engine, 0, nullptr);
  if (thread == nullptr) {
    engine.m_bThinking.store(0, std::memory_order_release);
    return false;
  }
  // The handle goes in before the priority call, which does nothing without one. A new thread
  // counts as normal, and a refusal met by the previous think is forgotten.
  engine.m_hThread = thread;
  engine.m_iPriority = kChessPriorityNormal;
  engine.m_bNormalRefused = false;
  SetChessEnginePriority(engine, background ? kChessPriorityBackground : kChessPriorityNormal);
  engine.m_Stopwatch.Init(thread);
  engine.m_Stopwatch.Start();
  return true;
}

DWORD g_dwChessThreadDelayMs = 0;

DWORD ChessThreadProc(LPVOID parameter) {
  auto* engine = static_cast<CChessEngine*>(parameter);
  // Holds the think back by about g_dwChessThreadDelayMs, in steps of 1 ms so that a stop request
  // ends the wait early.
  for (DWORD waited = 0; waited < g_dwChessThreadDelayMs && !engine->m_bStop.load(std::memory_order_relaxed); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // These two are dropped; the game thread takes the move from the engine's atomic fields.
  BYTE from = kChessNoSquare;
  BYTE to = kChessNoSquare;
  ChessThink(*engine, &from, &to);
  return 0;
}

// Cheap enough to call every frame: the system is asked only while the priority differs and no
// refusal was noted.
void SetPriorityNormal(CChessEngine& engine) {
  if (engine.m_iPriority != kChessPriorityNormal && !engine.m_bNormalRefused)
    SetChessEnginePriority(engine, kChessPriorityNormal);
}

namespace {

// Waits without a time limit and does not ask the think to stop. Once it returns, all that the
// thread wrote to the engine can be read by the caller. Clearing the handle makes a second call
// return at once.
void JoinChessEngineThread(CChessEngine& engine) {
  if (engine.m_hThread == nullptr) return;
  WaitForSingleObject(engine.m_hThread, INFINITE);
  CloseHandle(engine.m_hThread);
  engine.m_hThread = nullptr;
  engine.m_Stopwatch.Stop();
  engine.m_Stopwatch.Init(nullptr);
}

}  // namespace

void StopChessThread(CChessEngine& engine) {
  if (engine.m_hThread == nullptr) return;
  // The flag must stay set until the join is over, since both the search and FinishChessThink may
  // still have to see it. It is cleared afterwards for a later think run on this engine.
  engine.m_bStop.store(true, std::memory_order_relaxed);
  JoinChessEngineThread(engine);
  engine.m_bStop.store(false, std::memory_order_relaxed);
  // The think counts as abandoned, also one that ended just before.
  engine.m_bThinking.store(0, std::memory_order_relaxed);
  engine.m_bReady.store(0, std::memory_order_relaxed);
}

// Leaves m_bReady and the move as the think set them, unlike StopChessThread.
void WaitChessThread(CChessEngine& engine) { JoinChessEngineThread(engine); }

void ReleaseEngine(CChessEngine& engine) {
  // The thread has to be gone before the table it may be using is deleted. m_pTransTable is
  // cleared only if it points to the engine's own table; one set from elsewhere is neither deleted
  // nor dropped.
  StopChessThread(engine);
  if (engine.m_pTransTable == engine.m_pOwnTable) engine.m_pTransTable = nullptr;
  delete engine.m_pOwnTable;
  engine.m_pOwnTable = nullptr;
  engine.m_bTransTable = 0;
}

namespace {

// A stopped think is abandoned: the move the search was cut off at is not
// kept and ready stays 0.
void FinishChessThink(CChessEngine& engine, BYTE from, BYTE to, BYTE* outFrom, BYTE* outTo) {
  // Read once, so that storing the move and raising ready agree. A stop that arrives after this
  // line still leads to ready 0, as StopChessThread clears it after the join.
  const bool stopped = engine.m_bStop.load(std::memory_order_relaxed);
  if (!stopped) {
    engine.m_ucMoveFrom.store(from, std::memory_order_relaxed);
    engine.m_ucMoveTo.store(to, std::memory_order_relaxed);
  }
  if (outFrom != nullptr) *outFrom = engine.m_ucMoveFrom.load(std::memory_order_relaxed);
  if (outTo != nullptr) *outTo = engine.m_ucMoveTo.load(std::memory_order_relaxed);
  // For a moment both flags are 0, so thinking at 0 alone does not mean that there is a move. The
  // release store of ready comes last, so a thread that reads 1 with acquire order also sees both
  // squares.
  engine.m_bThinking.store(0, std::memory_order_release);
  if (!stopped) engine.m_bReady.store(1, std::memory_order_release);
}

LONGLONG MonotonicClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads the calling thread's time, so the baseline and the later readings must be taken on the
// same thread. A failed reading counts as 0.
ULONGLONG OwnThreadUserTime() {
  if (g_pfnChessThreadUserTime != nullptr) return g_pfnChessThreadUserTime();
  ULONGLONG user = 0;
  return XxxGetThreadUserTime(GetCurrentThread(), &user) != FALSE ? user : 0;
}

// One millisecond.
constexpr LONGLONG kChessPublishIntervalNs = 1000000;

}  // namespace

void ChessThink(CChessEngine& engine, BYTE* outFrom, BYTE* outTo) {
  g_pChessCurrentEngine.store(&engine, std::memory_order_relaxed);
  engine.m_dwStartTick.store(GetTickCount(), std::memory_order_relaxed);
  // Raised before the book test, so the first think has count 1 and a limit of 2 opens the book to
  // thinks 1 and 2.
  ++engine.m_dwThinkCount;
  if (g_pfnChessThinkHook != nullptr) g_pfnChessThinkHook(engine);
  // Book.
  if (engine.m_dwThinkCount <= engine.m_dwBookMoveLimit && engine.m_pBook != nullptr && engine.m_pBook->IsLoaded()) {
    BYTE move[2] = {kChessNoSquare, kChessNoSquare};
    if (engine.m_pBook->Probe(engine.m_Position, move, engine.m_pRandom)) {
      engine.m_ucMoveFrom.store(move[0], std::memory_order_relaxed);
      engine.m_ucMoveTo.store(move[1], std::memory_order_relaxed);
      // The list is held on the heap rather than on the thread's limited stack.
      std::vector<CChessMoveList> list(1);
      GenerateMoves(engine.m_Position, list[0], engine.m_ucColour, true, false, nullptr);
      // The key does not say who is to move, so a book move is taken only if it is among this
      // colour's generated moves. Otherwise the search runs, with the stream already advanced by
      // the book's draw.
      if (ListContains(list[0], move[0], move[1])) {
        FinishChessThink(engine, move[0], move[1], outFrom, outTo);
        return;
      }
    }
  }
  // Also wipes a book move that was refused above, so a search that is stopped leaves no square
  // behind.
  engine.m_ucMoveFrom.store(kChessNoSquare, std::memory_order_relaxed);
  engine.m_ucMoveTo.store(kChessNoSquare, std::memory_order_relaxed);
  RestartChessThreadCpu(engine);
  engine.m_fProgress.store(0.0f, std::memory_order_relaxed);
  for (float& value : engine.m_afRootBest) value = -99999.0f;
  engine.m_ucDepthsDone = 0;
  // Each think starts from an empty table: what it chooses then depends on
  // the position, the stream and the think count alone, so that a game
  // loaded during a think thinks as the uninterrupted one did.
  if (engine.m_pTransTable != nullptr) engine.m_pTransTable->Clear();
  // The history table lives on the thread's stack.
  DWORD history[kChessHistorySize];
  // Each think starts again from the configured depth; a configured 0 keeps the current one.
  engine.m_ucDepth = engine.m_ucConfiguredDepth != 0 ? engine.m_ucConfiguredDepth : engine.m_ucDepth;
  SChessMove best{0, 0};
  SearchRoot(engine, history, &best);
  // Records the final move behind those of the finished depths, with the bound keeping the index
  // within 10 entries. If the search leaves m_ucDepthsDone at 3, the move goes to entry 3 and the
  // count becomes 4.
  if (engine.m_ucDepthsDone < 10) {
    engine.m_aucIterationMoves[engine.m_ucDepthsDone][0] = best.ucFrom;
    engine.m_aucIterationMoves[engine.m_ucDepthsDone][1] = best.ucTo;
  }
  ++engine.m_ucDepthsDone;
  // Forced, so that time used since the last publication is counted before the think is reported
  // as over.
  PublishChessThreadCpu(engine, true);
  FinishChessThink(engine, best.ucFrom, best.ucTo, outFrom, outTo);
}

PFN_ChessThreadUserTime g_pfnChessThreadUserTime = nullptr;

// Must run on the thinking thread, since it takes that thread's user time as the zero point for
// PublishChessThreadCpu.
void RestartChessThreadCpu(CChessEngine& engine) {
  engine.m_qwOwnUserStart = OwnThreadUserTime();
  engine.m_llPublishedAtNs = MonotonicClockNs();
  engine.m_dwNodesSinceClock = 0;
  engine.m_qwThreadUser.store(0, std::memory_order_relaxed);
}

// Without force, a call 0.4 ms after the last publication returns before the thread time is read.
// A reading below the start, such as the 0 of a failed one, publishes 0 instead of wrapping to a
// huge value.
void PublishChessThreadCpu(CChessEngine& engine, bool force) {
  const LONGLONG now = MonotonicClockNs();
  if (!force && now - engine.m_llPublishedAtNs < kChessPublishIntervalNs) return;
  engine.m_llPublishedAtNs = now;
  const ULONGLONG user = OwnThreadUserTime();
  engine.m_qwThreadUser.store(user > engine.m_qwOwnUserStart ? user - engine.m_qwOwnUserStart : 0,
                              std::memory_order_relaxed);
}

// Reads the published value without a system call, so it may lag behind the thread. The unit is
// 100 ns: 2500000 gives 250 ms.
float GetChessThreadCpuMs(const CChessEngine& engine) {
  return static_cast<float>(engine.m_qwThreadUser.load(std::memory_order_relaxed)) * 0.0001f;
}

// Asks the system for the time of the stopwatch's thread, counted from the stopwatch's start
// value. No thread, a failed reading or one below the start gives 0.
float GetThreadCpuMs(const CXxxStopwatch& stopwatch) {
  if (stopwatch.GetThread() == nullptr) return 0.0f;
  // Read every frame of a think: the user time alone, one cheap reading.
  ULONGLONG user = 0;
  if (XxxGetThreadUserTime(stopwatch.GetThread(), &user) == FALSE || user < stopwatch.m_qwUserStart) return 0.0f;
  return static_cast<float>(user - stopwatch.m_qwUserStart) * 0.0001f;
}
