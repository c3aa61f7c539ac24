// The chess engine's search (transposition table, reduced search for the
// first move, killers, history, ordering) at depths 2, 4 and 6 from three
// middle-game positions, against a plain alpha-beta of the same depth over
// the same move generator and evaluation without the table, the ordering
// and the history (the baseline), side by side in one run. The counters
// give both node counts, the engine's nodes a second, the time ratio and
// the heap allocations made during the engine's searches (the search makes
// none: its move lists and undo records live on the stack).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessPosition.h"
#include "chess/engine/ChessSearch.h"
#include "gameserver/server/SyncRand.h"

namespace {

std::atomic<long> g_lAllocations{0};

}  // namespace

// Every heap block of the process comes through these (the program's own
// operators take system blocks from them); glibc's allocator serves them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* malloc(std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  g_lAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
}

namespace {

// Three middle games, white (colour 0) to move: an open Italian game, a
// closed queen's pawn game and a position with the queens off.
constexpr const char* kPositions[3] = {
    "r.bq.rk./pppp.ppp/..n..n../..b.p.../..B.P.../...P.N../PPP..PPP/RNBQ.RK.",
    "r..q.rk./pp..bppp/..n.pn../..pp..../...P.B../..P.PN../PP.N.PPP/R..QKB.R",
    "..kr...r/ppp..ppp/..n.bn../....p.../....P.../..N..N../PPP.BPPP/R.B..RK.",
};

std::vector<DWORD> BenchTable() {
  std::vector<DWORD> values(8192);
  DWORD state = 20240601u;
  for (DWORD& v : values) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    v = state & 0x7FFFFFFFu;
  }
  return values;
}

struct SBench {
  std::vector<DWORD> table = BenchTable();
  CSyncRand random;
  CChessTransTable transTable;
  std::vector<DWORD> history = std::vector<DWORD>(kChessHistorySize);
  SBench() {
    BuildChessHashTables(table.data(), static_cast<DWORD>(table.size()));
    CreateChessGenerators();
    SetChessOption(0);
    random.m_pTable = table.data();
    random.m_dwCount = static_cast<DWORD>(table.size());
    random.m_dwScale = 0x80000000u;
    random.m_fRecScale = 1.0f / 2147483648.0f;
    random.m_dwIncrement = 7;
    transTable.Create(1, 32);
  }
};

SBench& Bench() {
  static SBench bench;
  return bench;
}

// The plain search: minimax with alpha-beta cut-offs from the engine's
// side, moves in generation order, the same mate scores and evaluation.
long g_lPlainNodes = 0;
float PlainSearch(CChessEngine& engine, int ply, int depth, int colour, float alpha, float beta) {
  ++g_lPlainNodes;
  CChessSearchContext context{};
  if (depth == 0) return Evaluate(engine, alpha, context);
  CChessPosition& position = engine.m_Position;
  const bool maximising = colour == engine.m_ucColour;
  float best = maximising ? -kChessInfinity : kChessInfinity;
  CChessMoveList list;
  GenerateMoves(position, list, colour, true, false, nullptr);
  int legal = 0;
  for (DWORD i = 0; i < list.dwCount; ++i) {
    CChessUndo undo{};
    MakeMove(position, list.aMoves[i].ucFrom, list.aMoves[i].ucTo, undo, nullptr);
    if (IsSquareAttacked(position, colour, position.aSide[colour].aSlots[kChessSlotKing])) {
      UnmakeMove(position, undo, nullptr);
      continue;
    }
    ++legal;
    const float value = PlainSearch(engine, ply + 1, depth - 1, 1 - colour, alpha, beta);
    UnmakeMove(position, undo, nullptr);
    if (maximising) {
      if (value > best) best = value;
      if (best > alpha) alpha = best;
    } else {
      if (value < best) best = value;
      if (best < beta) beta = best;
    }
    if (alpha >= beta) return best;
  }
  if (legal > 0) return best;
  if (IsCheckmate(position, colour))
    return colour == engine.m_ucColour ? 25.0f * ply - 2000.0f : 2000.0f - 25.0f * ply;
  return Evaluate(engine, alpha, context);
}

void SetUp(CChessEngine& engine, int positionIndex, int depth) {
  SBench& bench = Bench();
  if (!SetupPositionFromText(engine.m_Position, kPositions[positionIndex])) std::abort();
  engine.m_ucColour = 0;
  engine.m_ucOtherColour = 1;
  engine.m_ucDepth = static_cast<BYTE>(depth);
  engine.m_bAlphaBeta = 1;
  engine.m_bTransTable = 1;
  engine.m_pTransTable = &bench.transTable;
  engine.m_pRandom = &bench.random;
  engine.m_dwThinkCount = 1;
}

void ClearTable() {
  CChessTransTable& table = Bench().transTable;
  for (DWORD i = 0; i < table.m_dwBlockCount; ++i)
    std::memset(table.m_ppBlocks[i], 0, std::size_t(table.m_dwEntriesPerBlock) * CChessTransTable::kEntrySize);
}

long EngineNodes(const CChessEngine& engine) {
  long nodes = 0;
  for (DWORD n : engine.m_Stats.adwNodes) nodes += n;
  return nodes;
}

// One think of the engine from each position (the table cleared before
// each), then the plain search of the same positions; the time of each side
// and the ratio.
void BM_ChessSearchAgainstPlain(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  SBench& bench = Bench();
  double engineSeconds = 0.0;
  double plainSeconds = 0.0;
  long engineNodes = 0;
  long plainNodes = 0;
  long allocations = 0;
  for (auto _ : state) {
    for (int p = 0; p < 3; ++p) {
      CChessEngine engine;
      SetUp(engine, p, depth);
      ClearTable();
      bench.random.m_dwPointer = 0;
      SChessMove move{};
      const long before = g_lAllocations.load();
      const auto start = std::chrono::steady_clock::now();
      const float value = SearchRoot(engine, bench.history.data(), &move);
      const auto middle = std::chrono::steady_clock::now();
      allocations += g_lAllocations.load() - before;
      benchmark::DoNotOptimize(value);
      engineNodes += EngineNodes(engine);

      CChessEngine plain;
      SetUp(plain, p, depth);
      g_lPlainNodes = 0;
      const auto plainStart = std::chrono::steady_clock::now();
      const float plainValue = PlainSearch(plain, 0, depth, 0, -kChessInfinity, kChessInfinity);
      const auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(plainValue);
      plainNodes += g_lPlainNodes;
      engineSeconds += std::chrono::duration<double>(middle - start).count();
      plainSeconds += std::chrono::duration<double>(end - plainStart).count();
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["engine_ms"] = 1000.0 * engineSeconds / iterations;
  state.counters["plain_ms"] = 1000.0 * plainSeconds / iterations;
  state.counters["ratio"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;
  state.counters["engine_nodes"] = static_cast<double>(engineNodes) / iterations;
  state.counters["plain_nodes"] = static_cast<double>(plainNodes) / iterations;
  state.counters["engine_nodes_per_s"] = engineSeconds > 0.0 ? engineNodes / engineSeconds : 0.0;
  state.counters["plain_nodes_per_s"] = plainSeconds > 0.0 ? plainNodes / plainSeconds : 0.0;
  state.counters["allocations"] = static_cast<double>(allocations) / iterations;
  if (allocations != 0) state.SkipWithError("the search allocated");
}
BENCHMARK(BM_ChessSearchAgainstPlain)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChessSearchAgainstPlain)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
