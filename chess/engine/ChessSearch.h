// The engine's search: a fixed-depth alpha-beta search seen from the
// engine's colour, with a transposition table, a reduced search for the
// first move, killer moves, a history table, the root moves shuffled by the
// synchronised random stream, and a small static evaluation. Values are
// single-precision floats; nothing here allocates.
#pragma once

#include <atomic>

#include "chess/engine/ChessEngine.h"
#include "chess/engine/ChessPosition.h"
#include "platform/win32/Win32Types.h"

class CSyncRand;
class CMemoryControl;
class CChessTransTable;

inline constexpr float kChessInfinity = 99999.0f;
inline constexpr DWORD kChessHistorySize = 40960;


// Passed by value to every node.
struct CChessSearchContext {
  BYTE ucPly;
  BYTE ucDepth;
  BYTE ucExtra;
  BYTE aucSettings[8];
  BYTE bRoot;
};

struct SChessMove {
  BYTE ucFrom;
  BYTE ucTo;
};

class CChessTransTable {
 public:
  static constexpr DWORD kEntrySize = 30;
  // Offsets inside an entry.
  static constexpr DWORD kKey1 = 0;
  static constexpr DWORD kKey2 = 4;
  static constexpr DWORD kRecords = 8;
  static constexpr DWORD kRecordSize = 9;
  static constexpr DWORD kThink = 26;

  CChessTransTable() = default;
  CChessTransTable(const CChessTransTable&) = delete;
  CChessTransTable& operator=(const CChessTransTable&) = delete;
  ~CChessTransTable() { Free(); }

  // blockCount blocks of megabytes MB each, zero-filled from control (null:
  // the default control). A block that cannot be had ends the list: the
  // table keeps the blocks obtained; with none it is off. Answers the block
  // count.
  DWORD Create(DWORD blockCount, DWORD megabytes, CMemoryControl* control = nullptr);
  void Free();
  // Every entry emptied (the blocks kept).
  void Clear();
  bool IsOn() const { return m_dwBlockCount != 0 && m_dwEntriesPerBlock != 0; }

  // True (a hit) with value, bound and move when the entry holds the
  // position deep enough; otherwise the move only when the keys match, else
  // (0, 0).
  bool Probe(const CChessPosition& position, BYTE depth, BYTE extra, int colour, float* value, BYTE* bound,
             SChessMove* move);
  void Store(const CChessPosition& position, BYTE depth, BYTE extra, int colour, float value, BYTE bound,
             SChessMove move, DWORD thinkCount);
  // The entry of a key (the slot rule); null when the table is off.
  BYTE* EntryOf(DWORD key1);

  DWORD m_dwBlockCount = 0;
  DWORD m_dwEntriesPerBlock = 0;
  DWORD m_dwTotalEntries = 0;
  DWORD m_dwEntrySize = kEntrySize;
  BYTE** m_ppBlocks = nullptr;
  DWORD m_dwStores = 0;
  DWORD m_dwProbes = 0;
  DWORD m_dwHits = 0;
  DWORD m_dwCollisions = 0;
};

// The killer moves of plies 0..9, shared by the engine code.
// (One table per thread: each engine thread searches with its own.)
extern thread_local SChessMove g_aChessKillers[kChessMaxPly][2];
void ClearChessKillers();

float Search(CChessEngine& engine, CChessSearchContext context, DWORD* history, int colour, float alpha, float beta,
             float progressBase, float progressSpan, SChessMove* bestMove);
// The root call: ply 0, the engine's depth, one extra ply for odd depths,
// the full window; killers cleared, history (kChessHistorySize counters)
// cleared.
float SearchRoot(CChessEngine& engine, DWORD* history, SChessMove* bestMove);
float Evaluate(CChessEngine& engine, float alpha, const CChessSearchContext& context);
void OrderMoves(CChessMoveList& list, const DWORD* history, SChessMove hashMove, const CChessPosition& position,
                int colour, const CChessSearchContext& context);
bool PickNextMove(CChessMoveList& list, BYTE* from, BYTE* to);
void ShuffleMoves(CChessMoveList& list, CSyncRand* random);
// The history counter of a move at a ply.
inline DWORD ChessHistoryIndex(int ply, BYTE from, BYTE to) {
  return 4096u * ply + 512u * ChessFile(from) + 64u * ChessRank(from) + 8u * ChessFile(to) + ChessRank(to);
}
