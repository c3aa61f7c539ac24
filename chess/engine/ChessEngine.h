// The computer player of one chess colour. The chess component owns one
// per colour; when it is a computer colour's turn the engine thinks on a
// thread of its own (book move or fixed-depth search) and hands the move
// back through its ready flag.
//
// The game thread and the engine thread share only the flags thinking,
// ready and stop, the chosen move and the display's figures (progress,
// start tick, the thread's published processor time), all atomic: the
// thread stores the move, then clears thinking, then sets ready (release);
// the game side reads ready (acquire) and only then the move. A think is
// never killed: StopChessThread raises the stop flag, which the search
// polls at every node, and joins the thread.
#pragma once

#include <atomic>

#include "chess/engine/ChessPosition.h"
#include "core/system/Stopwatch.h"
#include "platform/win32/Win32Types.h"

class CSyncRand;
class CChessTransTable;
class CChessBook;

inline constexpr int kChessMaxPly = 10;
inline constexpr int kChessPriorityBackground = -1;
inline constexpr int kChessPriorityNormal = 0;
// The stack the engine thread is made with: the root frame (history table
// and move lists, about 170 KB) and ten nested frames with room to spare.
inline constexpr SIZE_T kChessThreadStack = 1u << 20;

// Counters that feed the thinking display only.
struct SChessSearchStats {
  DWORD adwNodes[kChessMaxPly + 1];
  DWORD dwMovesListed;
  DWORD dwCutoffs;
  DWORD dwTableHits;
  DWORD dwTableMisses;
  DWORD dwEvaluations;
  DWORD dwCheckmates;
};

class CChessEngine {
 public:
  CChessEngine();
  ~CChessEngine();
  CChessEngine(const CChessEngine&) = delete;
  CChessEngine& operator=(const CChessEngine&) = delete;

  // CPU stopwatch bound to the engine thread.
  CXxxStopwatch m_Stopwatch;
  SChessSearchStats m_Stats{};
  // The table the search uses: the engine's own (below) or one lent by a
  // caller.
  CChessTransTable* m_pTransTable = nullptr;
  CChessTransTable* m_pOwnTable = nullptr;
  // The chosen move (255, 255: none). Written by the thread before it
  // clears thinking and sets ready.
  std::atomic<BYTE> m_ucMoveFrom{kChessNoSquare};
  std::atomic<BYTE> m_ucMoveTo{kChessNoSquare};
  // Iteration record: completed depths, configured depth, best moves.
  BYTE m_ucDepthsDone = 0;
  BYTE m_ucConfiguredDepth = 0;
  BYTE m_aucIterationMoves[10][2];
  // The component's position (read at the start of a think, on the game
  // thread's copy made before the thread starts).
  const CChessPosition* m_pSource = nullptr;
  // The engine's private copy, which the search works on.
  CChessPosition m_Position{};
  BYTE m_ucColour = 0;
  BYTE m_ucOtherColour = 1;
  BYTE m_ucDepth = 2;
  DWORD m_dwMovesCounted = 0;
  DWORD m_dwRootThinks = 0;
  // How many of its first moves may come from the book.
  DWORD m_dwBookMoveLimit = 1;
  float m_fStatMin = 9999.0f;
  float m_fStatMax = -9999.0f;
  BYTE m_aucSettings[2] = {0, 0};
  BYTE m_bQuietMoves = 0;
  std::atomic<BYTE> m_bThinking{0};
  std::atomic<BYTE> m_bReady{0};
  // Set by StopChessThread; every search node then answers at once.
  std::atomic<bool> m_bStop{false};
  std::atomic<float> m_fProgress{0.0f};
  HANDLE m_hThread = nullptr;
  int m_iPriority = kChessPriorityNormal;
  // Set when the system refused the thread's return to normal priority.
  bool m_bNormalRefused = false;
  float m_fBestRootValue = 0.0f;
  float m_afRootBest[4] = {-99999.0f, -99999.0f, -99999.0f, -99999.0f};
  BYTE m_bAlphaBeta = 1;
  BYTE m_bTransTable = 0;
  // GetTickCount at the think's start (the game thread's display reads it
  // while the thread runs).
  std::atomic<DWORD> m_dwStartTick{0};
  // The thread's user time since its search started (100-ns units). The
  // thread publishes it itself at the search's start and end and once a
  // millisecond in between, so that the game thread's display reads a
  // number instead of asking the system about another thread every frame.
  std::atomic<ULONGLONG> m_qwThreadUser{0};
  // The engine thread's own: its user time at the search's start, the
  // monotonic clock at the last publication (ns) and the nodes since the
  // clock was last looked at.
  ULONGLONG m_qwOwnUserStart = 0;
  LONGLONG m_llPublishedAtNs = 0;
  DWORD m_dwNodesSinceClock = 0;
  // Moves this engine was asked for in this game.
  DWORD m_dwThinkCount = 0;
  // The engine's own synchronised stream (book choice, root shuffle); the
  // component sets it up on the game thread before each think.
  CSyncRand* m_pRandom = nullptr;
  // The book the think consults (null: none).
  const CChessBook* m_pBook = nullptr;
};

// The engine being thought with (the transposition table's store reads its
// think count).
extern std::atomic<CChessEngine*> g_pChessCurrentEngine;
// Called on the engine thread at the start of every think (tests slow a
// thread with it); null by default.
using PFN_ChessThinkHook = void (*)(CChessEngine& engine);
extern PFN_ChessThinkHook g_pfnChessThinkHook;

void SetupEngine(CChessEngine& engine, const CChessPosition* source, int colour, int depth);
// Starts the think on a new thread. The source position is copied into the
// engine's own position here, on the calling thread, so that the thread
// never reads the component's position. False (and the engine idle) when
// no thread could be made.
bool StartChessThread(CChessEngine& engine, bool background);
DWORD ChessThreadProc(LPVOID parameter);
// A test hook: the engine thread waits this long (ms, polling the stop
// flag) before each think, so that a machine's thread is slower than the
// game thread. Set before a game starts; it changes no result, only when
// the thread is done.
extern DWORD g_dwChessThreadDelayMs;
void SetPriorityNormal(CChessEngine& engine);
// Stops a think: raises the stop flag, joins the thread and leaves the
// engine idle (ready 0; the chosen move as the think left it). Nothing
// when no thread runs.
void StopChessThread(CChessEngine& engine);
// Waits for a running think to end by itself (the search is depth-limited).
void WaitChessThread(CChessEngine& engine);
// The stop above, then the transposition table freed.
void ReleaseEngine(CChessEngine& engine);
// The think itself (on the engine thread, or called directly by a test):
// the own position must hold the position to think on.
void ChessThink(CChessEngine& engine, BYTE* outFrom, BYTE* outTo);
// User-mode milliseconds of the bound thread since the stopwatch started;
// 0 without a thread.
float GetThreadCpuMs(const CXxxStopwatch& stopwatch);
// The calling thread's own user time in 100-ns units (tests give a clock of
// their own; null: the system's).
using PFN_ChessThreadUserTime = ULONGLONG (*)();
extern PFN_ChessThreadUserTime g_pfnChessThreadUserTime;
// On the thinking thread: its CPU stopwatch restarted (the published time
// 0), and the time published again; the second only when a millisecond
// has passed since the last publication, unless forced.
void RestartChessThreadCpu(CChessEngine& engine);
void PublishChessThreadCpu(CChessEngine& engine, bool force);
// How many search nodes pass between two looks at the clock.
inline constexpr DWORD kChessNodesPerClockLook = 256;
// Called by the search at every node: publishes when the time has come.
inline void PollChessThreadCpu(CChessEngine& engine) {
  if (++engine.m_dwNodesSinceClock >= kChessNodesPerClockLook) {
    engine.m_dwNodesSinceClock = 0;
    PublishChessThreadCpu(engine, false);
  }
}
// On any thread: the user-mode milliseconds of the think's search as its
// thread last published them.
float GetChessThreadCpuMs(const CChessEngine& engine);
// The level's table and book settings (levels 2, 4, 6, 8 in use).
void ApplyChessLevel(CChessEngine& engine, int level);
