/*
 * Picks a move by depth-limited minimax with optional alpha-beta cutoffs, and keeps results in a
 * hash table of positions. SearchRoot resets the killer moves and history, then calls Search,
 * which makes and unmakes moves on the single engine.m_Position and recurses with the colours
 * swapped. At each inner node the table is probed first, moves are then generated, scored by
 * OrderMoves and drawn one at a time by PickNextMove, and the result goes back into the table.
 * Scores are seen from the engine's colour throughout, so its nodes maximise and the opponent's
 * minimise. Since the position is shared, each MakeMove must be matched by an UnmakeMove before a
 * node returns or stores.
 */
#include "chess/engine/ChessSearch.h"

#include <cstring>

#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "gameserver/server/SyncRand.h"

// Two recent cutoff moves per ply, newest in slot 0. The array is per thread, so it must be
// cleared on the thread that searches; a zeroed entry has from equal to to and so matches no real
// move.
thread_local SChessMove g_aChessKillers[kChessMaxPly][2];

void ClearChessKillers() { std::memset(g_aChessKillers, 0, sizeof(g_aChessKillers)); }

namespace {

// Bit 3 of each nibble must be clear, which holds exactly when file and rank are both 0 to 7.
// Square 0x77 passes; 0x80, 0x08 and 255 fail.
bool ValidSquare(BYTE square) { return (square & 0x88) == 0; }

// Ignores a null table, a ply beyond the table and squares off the board, so callers may pass
// kChessNoSquare or run without history.
void AddHistory(DWORD* history, int ply, SChessMove move, int amount) {
  if (history == nullptr || ply >= kChessMaxPly || !ValidSquare(move.ucFrom) || !ValidSquare(move.ucTo)) return;
  history[ChessHistoryIndex(ply, move.ucFrom, move.ucTo)] += static_cast<DWORD>(amount);
}

// floor for the window's bounds (|x| below 2^31).
float FloorOf(float x) {
  // Written as a negated range test so that NaN, which fails both comparisons, is also returned
  // unchanged instead of reaching the integer cast.
  if (!(x > -2147483648.0f && x < 2147483648.0f)) return x;
  const float truncated = static_cast<float>(static_cast<long long>(x));
  // The cast rounds toward zero, so negative fractions need one step down: -2.5 truncates to -2,
  // which is greater than -2.5, and becomes -3.
  return truncated > x ? truncated - 1.0f : truncated;
}

// Rewards pawns whose file is empty all the way to the last rank; neighbouring files are not
// looked at. The fewer the squares left, the larger the share: one square gives 0.8, four give
// 0.2, and six or more give nothing.
float FreePawnSum(const CChessPosition& position, int colour, bool* any) {
  const SChessSide& side = position.aSide[colour];
  const int step = colour == 1 ? 1 : -1;
  float sum = 0.0f;
  for (int slot = 0; slot < 8; ++slot) {
    const BYTE square = side.aSlots[slot];
    if (square == kChessNoSquare) continue;
    *any = true;
    const int file = ChessFile(square);
    int squares = 0;
    bool free = true;
    for (int rank = ChessRank(square) + step; rank >= 0 && rank < 8; rank += step) {
      ++squares;
      if (!ChessIsEmpty(position.At(file, rank))) {
        free = false;
        break;
      }
    }
    // A pawn on its last rank (no free slot to promote into) has no way
    // ahead and gets nothing.
    if (free && squares > 0 && squares <= 5) sum += 0.8f / static_cast<float>(squares);
  }
  return sum;
}

// An entry holds one record per colour to move, because the same placement of pieces has a
// different value for each side.
BYTE* FindRecord(BYTE* entry, int colour) {
  return entry + CChessTransTable::kRecords + CChessTransTable::kRecordSize * (colour & 1);
}

// Copying the bytes avoids any demand on the alignment of the pointer.
DWORD Read32(const BYTE* p) {
  DWORD value;
  std::memcpy(&value, p, 4);
  return value;
}

void Write32(BYTE* p, DWORD value) { std::memcpy(p, &value, 4); }

}  // namespace

// Any earlier table is released first. Returns the number of blocks obtained, which may be less
// than asked for: the table then works with the smaller number, and 0 means there is none.
DWORD CChessTransTable::Create(DWORD blockCount, DWORD megabytes, CMemoryControl* control) {
  Free();
  // The 4000 limit keeps a block's byte size within a DWORD: 4000 * 1048576 is 4194304000, just
  // below 2^32.
  if (blockCount == 0 || megabytes == 0 || megabytes > 4000) return 0;
  const DWORD perBlock = static_cast<DWORD>(static_cast<unsigned long long>(megabytes) * 1048576ull / kEntrySize);
  BYTE** blocks = nullptr;
  try {
    blocks = static_cast<BYTE**>(XxxAlloc(static_cast<DWORD>(sizeof(BYTE*) * blockCount), XXX_ALLOC_ZEROFILL,
                                          "CChessTransTable", 0, control, nullptr));
  } catch (CXxxCException&) {
    return 0;
  }
  if (blocks == nullptr) return 0;
  DWORD obtained = 0;
  for (; obtained < blockCount; ++obtained) {
    void* block = nullptr;
    try {
      block = XxxAlloc(perBlock * kEntrySize, XXX_ALLOC_ZEROFILL, "CChessTransTable", 0, control, nullptr);
    } catch (CXxxCException&) {
      block = nullptr;
    }
    // A thrown exception and a null result end the loop alike; the blocks already obtained are
    // kept.
    if (block == nullptr) break;
    blocks[obtained] = static_cast<BYTE*>(block);
  }
  m_ppBlocks = blocks;
  m_dwBlockCount = obtained;
  // The sizes must describe only the blocks that exist, since EntryOf derives its block index from
  // them.
  m_dwEntriesPerBlock = obtained != 0 ? perBlock : 0;
  m_dwTotalEntries = obtained * m_dwEntriesPerBlock;
  return obtained;
}

// Wipes the entries but keeps the memory, so the table can be used again without another Create.
void CChessTransTable::Clear() {
  if (m_ppBlocks == nullptr) return;
  for (DWORD i = 0; i < m_dwBlockCount; ++i)
    if (m_ppBlocks[i] != nullptr) std::memset(m_ppBlocks[i], 0, static_cast<std::size_t>(m_dwEntriesPerBlock) * m_dwEntrySize);
}

// Blocks go before the array that holds their pointers. Resetting the fields makes a second call
// harmless and makes EntryOf return null.
void CChessTransTable::Free() {
  if (m_ppBlocks != nullptr) {
    for (DWORD i = 0; i < m_dwBlockCount; ++i) XxxFree(m_ppBlocks[i]);
    XxxFree(m_ppBlocks);
  }
  m_ppBlocks = nullptr;
  m_dwBlockCount = 0;
  m_dwEntriesPerBlock = 0;
  m_dwTotalEntries = 0;
}

// Treats the blocks as one long array. With 3 blocks of 1000 entries, key 4500 gives index 1500,
// which is entry 500 of block 1. The zero test also guards the divisions.
BYTE* CChessTransTable::EntryOf(DWORD key1) {
  if (!IsOn() || m_dwTotalEntries == 0) return nullptr;
  const DWORD i = key1 % m_dwTotalEntries;
  const DWORD block = (i / m_dwEntriesPerBlock) % m_dwBlockCount;
  const DWORD entry = i % m_dwEntriesPerBlock;
  return m_ppBlocks[block] + std::size_t(entry) * kEntrySize;
}

// True only when the stored search was at least as deep as the one asked for. On false the move
// may still be filled in from a shallower record of the same position, and Search uses it for
// ordering.
bool CChessTransTable::Probe(const CChessPosition& position, BYTE depth, BYTE extra, int colour, float* value,
                             BYTE* bound, SChessMove* move) {
  move->ucFrom = 0;
  move->ucTo = 0;
  BYTE* entry = EntryOf(position.dwKey1);
  if (entry == nullptr) return false;
  ++m_dwProbes;
  // The index uses only key 1 reduced by the table size, so different positions share entries;
  // both full keys must agree.
  if (Read32(entry + kKey1) != position.dwKey1 || Read32(entry + kKey2) != position.dwKey2) return false;
  const BYTE* record = FindRecord(entry, colour);
  move->ucFrom = record[4];
  move->ucTo = record[5];
  const int storedDepth = record[6];
  const int storedExtra = record[7];
  // Both the depth and the total must suffice. A record of 4 + 0 answers a request for 3 + 1 but
  // not one for 4 + 1.
  if (storedDepth < depth || storedDepth + storedExtra < depth + extra) return false;
  std::memcpy(value, record, 4);
  *bound = record[8];
  ++m_dwHits;
  return true;
}

// A different position always takes over the entry, while for the same position a shallower result
// never replaces a deeper one. The position must be the node's own, with any tried move already
// taken back, or the result is filed under the wrong keys.
void CChessTransTable::Store(const CChessPosition& position, BYTE depth, BYTE extra, int colour, float value,
                             BYTE bound, SChessMove move, DWORD thinkCount) {
  BYTE* entry = EntryOf(position.dwKey1);
  if (entry == nullptr) return;
  ++m_dwStores;
  const bool same = Read32(entry + kKey1) == position.dwKey1 && Read32(entry + kKey2) == position.dwKey2;
  // Counts only entries overwritten within the same think; replacing leftovers of an earlier think
  // is not a collision.
  if (!same && Read32(entry + kThink) == thinkCount) ++m_dwCollisions;
  Write32(entry + kThink, thinkCount);
  if (!same) {
    Write32(entry + kKey1, position.dwKey1);
    Write32(entry + kKey2, position.dwKey2);
    // Both colours' records belong to the old position, so both go. Their zero depths also let the
    // test below accept the new result.
    std::memset(entry + kRecords, 0, 2 * kRecordSize);
  }
  BYTE* record = FindRecord(entry, colour);
  if (depth < record[6] || depth + extra < record[6] + record[7]) return;
  std::memcpy(record, &value, 4);
  record[4] = move.ucFrom;
  record[5] = move.ucTo;
  record[6] = depth;
  record[7] = extra;
  record[8] = bound;
}

// Static score for the engine's colour: the material difference, 0.05 for having castled and, from
// think 25 on, a term for free pawns.
float Evaluate(CChessEngine& engine, float alpha, const CChessSearchContext& /*context*/) {
  ++engine.m_Stats.dwEvaluations;
  const CChessPosition& position = engine.m_Position;
  const int own = engine.m_ucColour & 1;
  const int other = engine.m_ucOtherColour & 1;
  float ownValue = position.afMaterial[own];
  float otherValue = position.afMaterial[other];
  if (position.aSide[own].bCastled != 0) ownValue += 0.05f;
  if (position.aSide[other].bCastled != 0) otherValue += 0.05f;
  const float score = ownValue - otherValue;
  // When even the floor of alpha is above the material score, the pawn scan is skipped.
  if (FloorOf(alpha) > score) return score;
  if (engine.m_dwThinkCount < 25) return score;
  bool any = false;
  const float d = FreePawnSum(position, own, &any);
  const float e = FreePawnSum(position, other, &any);
  if (!any || (d == 0.0f && e == 0.0f)) return score;
  // The divisor is never zero: d > e means d is positive, and otherwise e is the larger of two
  // sums that are not both zero. The ratio lies between -1 and 1.
  const float r = d > e ? (d - e) / d : -(e - d) / e;
  // Maps the ratio to 0.45 up to 1.35. With d 0.8 and e 0.2, r is 0.75 and the term 1.2375;
  // swapped, the term is 0.5625.
  const float term = (0.5f * r + 1.0f) * 0.9f;
  return score + term;
}

// Only writes scores; the entries stay where they are and PickNextMove does the choosing. The
// bands keep the order hash move, newer killer, older killer, then the rest by generator score
// plus history.
void OrderMoves(CChessMoveList& list, const DWORD* history, SChessMove hashMove, const CChessPosition& position,
                int /*colour*/, const CChessSearchContext& context) {
  const int ply = context.ucPly;
  const bool killers = ply < kChessMaxPly;
  const DWORD count = list.dwCount < CChessMoveList::kMaxMoves ? list.dwCount : CChessMoveList::kMaxMoves;
  for (DWORD i = 0; i < count; ++i) {
    SChessMoveEntry& entry = list.aMoves[i];
    // Applied before the bands, so a king move that is the hash move or a killer still gets its
    // full band score.
    if (ValidSquare(entry.ucFrom) && ChessKindOf(position.At(entry.ucFrom)) == kChessKing) entry.fScore -= 1.0f;
    if (entry.ucFrom == hashMove.ucFrom && entry.ucTo == hashMove.ucTo) {
      entry.fScore = 5100000.0f;
    } else if (killers && entry.ucFrom == g_aChessKillers[ply][0].ucFrom && entry.ucTo == g_aChessKillers[ply][0].ucTo) {
      entry.fScore = 5020000.0f;
    } else if (killers && entry.ucFrom == g_aChessKillers[ply][1].ucFrom && entry.ucTo == g_aChessKillers[ply][1].ucTo) {
      entry.fScore = 5010000.0f;
    } else if (history != nullptr && killers && ValidSquare(entry.ucFrom) && ValidSquare(entry.ucTo)) {
      DWORD value = history[ChessHistoryIndex(ply, entry.ucFrom, entry.ucTo)];
      if (value != 0) {
        // The cap keeps any history total far below the killer scores.
        if (value > 9000) value = 9000;
        entry.fScore += static_cast<float>(value);
      }
    }
  }
}

// Each call scans for the highest score left, so after a cutoff the remaining moves are never
// sorted. The strict comparison gives ties to the earliest entry, which is how the shuffled order
// takes effect.
bool PickNextMove(CChessMoveList& list, BYTE* from, BYTE* to) {
  const DWORD count = list.dwCount < CChessMoveList::kMaxMoves ? list.dwCount : CChessMoveList::kMaxMoves;
  int best = -1;
  for (DWORD i = 0; i < count; ++i) {
    const float score = list.aMoves[i].fScore;
    if (score > -100.0f && (best < 0 || score > list.aMoves[best].fScore)) best = static_cast<int>(i);
  }
  if (best < 0) return false;
  *from = list.aMoves[best].ucFrom;
  *to = list.aMoves[best].ucTo;
  // Marks the entry as used, as scores of -100 or less are not considered.
  list.aMoves[best].fScore = -101.0f;
  return true;
}

// Draws entries without replacement from a shrinking copy: A, B, C with draws 1, 1, 0 becomes B,
// C, A. Without a generator each draw is 0 and the order is unchanged.
void ShuffleMoves(CChessMoveList& list, CSyncRand* random) {
  const DWORD count = list.dwCount < CChessMoveList::kMaxMoves ? list.dwCount : CChessMoveList::kMaxMoves;
  SChessMoveEntry copy[CChessMoveList::kMaxMoves];
  std::memcpy(copy, list.aMoves, sizeof(SChessMoveEntry) * count);
  DWORD remaining = count;
  for (DWORD i = 0; i < count; ++i) {
    DWORD r = random != nullptr ? random->GetRandom(remaining) : 0;
    if (r >= remaining) r = remaining - 1;
    list.aMoves[i] = copy[r];
    std::memmove(copy + r, copy + r + 1, sizeof(SChessMoveEntry) * (remaining - r - 1));
    --remaining;
  }
}

// Returns the node's value and puts its move in bestMove, which is left untouched when the node is
// only evaluated, so callers must initialise it. ucDepth counts plies with all moves; once it is
// 0, ucExtra counts plies searched without quiet moves.
float Search(CChessEngine& engine, CChessSearchContext context, DWORD* history, int colour, float alpha, float beta,
             float progressBase, float progressSpan, SChessMove* bestMove) {
  SChessSearchStats& stats = engine.m_Stats;
  ++stats.adwNodes[context.ucPly < kChessMaxPly ? context.ucPly : kChessMaxPly];
  PollChessThreadCpu(engine);
  CChessPosition& position = engine.m_Position;
  // After a stop the loops above still run on, but each new child returns its static score at
  // once, so every made move is taken back.
  if (context.ucDepth + context.ucExtra == 0 || engine.m_bStop.load(std::memory_order_relaxed))
    return Evaluate(engine, alpha, context);
  const bool quiescence = context.ucDepth == 0;
  const bool maximising = colour == engine.m_ucColour;
  const int depthAndExtra = context.ucDepth + context.ucExtra;
  float best = maximising ? -kChessInfinity : kChessInfinity;
  SChessMove hashMove{0, 0};
  CChessTransTable* table = engine.m_bTransTable != 0 && engine.m_pTransTable != nullptr &&
                                    engine.m_pTransTable->IsOn()
                                ? engine.m_pTransTable
                                : nullptr;
  if (table != nullptr) {
    float value = 0.0f;
    BYTE bound = 0;
    SChessMove move{0, 0};
    if (table->Probe(position, context.ucDepth, context.ucExtra, colour, &value, &bound, &move)) {
      ++stats.dwTableHits;
      if (bound == 0 || (maximising && value <= alpha) || (!maximising && value >= beta)) {
        *bestMove = move;
        return value;
      }
    } else {
      ++stats.dwTableMisses;
    }
    hashMove = move;
  }
  CChessMoveList list;
  GenerateMoves(position, list, colour, !quiescence, false, nullptr);
  // With no move known from the table, a search of the same node two plies shallower supplies one
  // to try first. It repeats inside itself, so depth 5 first searches 3, which first searches 1.
  if (hashMove.ucFrom == hashMove.ucTo && context.ucDepth >= 2) {
    CChessSearchContext reduced = context;
    reduced.ucDepth = static_cast<BYTE>(context.ucDepth - 2);
    // The shallower search also runs at ply 0, and without this it would overwrite
    // m_fBestRootValue.
    reduced.bRoot = 0;
    SChessMove move{0, 0};
    // The negative span stays negative when multiplied down the tree, so this search never touches
    // the progress.
    Search(engine, reduced, history, colour, -kChessInfinity, kChessInfinity, -1.0f, -1.0f, &move);
    hashMove = move;
  }
  SChessMove best_move = hashMove;
  if (context.ucPly == 0 && maximising) ShuffleMoves(list, engine.m_pRandom);
  OrderMoves(list, history, hashMove, position, colour, context);
  stats.dwMovesListed += list.dwCount;

  const int other = 1 - (colour & 1);
  const float count = static_cast<float>(list.dwCount);
  int legal = 0;
  BYTE from = 0;
  BYTE to = 0;
  while (PickNextMove(list, &from, &to)) {
    if (from == kChessNoSquare || from == to) continue;
    CChessUndo undo{};
    MakeMove(position, from, to, undo, nullptr);
    // Legality is tested after the move is made, and the king's square is read from the slot then,
    // so a king move is tested on its new square.
    if (IsSquareAttacked(position, colour, position.aSide[colour & 1].aSlots[kChessSlotKing])) {
      UnmakeMove(position, undo, nullptr);
      continue;
    }
    // Each level refines its parent's share. At the fifth of 20 root moves the base is 4 and the
    // span 20; halfway through that child's 10 moves progress is (4 + 0.5) / 20 = 0.225.
    if (progressSpan > 0.0f) engine.m_fProgress = (progressBase + static_cast<float>(legal) / count) / progressSpan;
    CChessSearchContext child = context;
    child.ucPly = static_cast<BYTE>(context.ucPly + 1);
    if (context.ucDepth > 0)
      child.ucDepth = static_cast<BYTE>(context.ucDepth - 1);
    else
      child.ucExtra = static_cast<BYTE>(context.ucExtra - 1);
    SChessMove childMove{0, 0};
    const float value = Search(engine, child, history, other, alpha, beta, count * progressBase + static_cast<float>(legal),
                               count * progressSpan, &childMove);
    ++legal;
    const SChessMove move{from, to};
    if (maximising) {
      // Strictly greater, so the first of several equal moves stays.
      if (value > best) {
        best = value;
        best_move = move;
        if (context.ucPly == 0 && context.bRoot != 0) engine.m_fBestRootValue = value;
      }
      // With the switch off, alpha and beta never move and the search is plain minimax.
      if (engine.m_bAlphaBeta != 0) {
        if (best > alpha) alpha = best;
        if (alpha >= beta) {
          // Must come before Store, which reads the keys from the shared position.
          UnmakeMove(position, undo, nullptr);
          ++stats.dwCutoffs;
          AddHistory(history, context.ucPly, move, depthAndExtra);
          if (context.ucPly < kChessMaxPly) {
            g_aChessKillers[context.ucPly][1] = g_aChessKillers[context.ucPly][0];
            g_aChessKillers[context.ucPly][0] = move;
          }
          if (table != nullptr)
            table->Store(position, context.ucDepth, context.ucExtra, colour, alpha, 1, best_move, engine.m_dwThinkCount);
          *bestMove = best_move;
          return alpha;
        }
      }
    } else {
      if (value < best) {
        best = value;
        best_move = move;
      }
      if (engine.m_bAlphaBeta != 0) {
        if (best < beta) beta = best;
        if (beta <= alpha) {
          UnmakeMove(position, undo, nullptr);
          ++stats.dwCutoffs;
          AddHistory(history, context.ucPly, move, depthAndExtra);
          if (context.ucPly < kChessMaxPly) {
            g_aChessKillers[context.ucPly][1] = g_aChessKillers[context.ucPly][0];
            g_aChessKillers[context.ucPly][0] = move;
          }
          if (table != nullptr)
            table->Store(position, context.ucDepth, context.ucExtra, colour, beta, 1, best_move, engine.m_dwThinkCount);
          *bestMove = best_move;
          return beta;
        }
      }
    }
    UnmakeMove(position, undo, nullptr);
  }

  if (legal > 0) {
    // Moves chosen with more depth left weigh more in later ordering at this ply.
    AddHistory(history, context.ucPly, best_move, depthAndExtra);
    if (table != nullptr)
      table->Store(position, context.ucDepth, context.ucExtra, colour, best, 0, best_move, engine.m_dwThinkCount);
    *bestMove = best_move;
    return best;
  }
  // Quiet moves were not generated here, so an empty result says nothing about mate.
  if (quiescence) return Evaluate(engine, alpha, context);
  float value;
  if (IsCheckmate(position, colour)) {
    ++stats.dwCheckmates;
    const float ply = static_cast<float>(context.ucPly);
    // The ply term favours quick wins and late losses: mating at ply 1 is worth 1975 and at ply 3
    // 1925, while being mated at ply 2 costs -1950 and at ply 4 -1900.
    value = colour == engine.m_ucColour ? 25.0f * ply - 2000.0f : 2000.0f - 25.0f * ply;
  } else {
    value = Evaluate(engine, alpha, context);
  }
  AddHistory(history, context.ucPly, best_move, depthAndExtra);
  if (table != nullptr)
    table->Store(position, context.ucDepth, context.ucExtra, colour, value, 0, best_move, engine.m_dwThinkCount);
  *bestMove = best_move;
  return value;
}

// Killers and history start empty for each search, but the hash table keeps its entries. A
// non-null history must hold kChessHistorySize values. If no move is found, bestMove keeps from
// equal to to.
float SearchRoot(CChessEngine& engine, DWORD* history, SChessMove* bestMove) {
  ClearChessKillers();
  if (history != nullptr) std::memset(history, 0, sizeof(DWORD) * kChessHistorySize);
  CChessSearchContext context{};
  context.ucPly = 0;
  context.ucDepth = engine.m_ucDepth;
  // Rounds an odd depth up to an even total: 5 becomes 5 + 1, while 4 stays 4 + 0.
  context.ucExtra = (engine.m_ucDepth & 1) != 0 ? 1 : 0;
  context.bRoot = 1;
  bestMove->ucFrom = 0;
  bestMove->ucTo = 0;
  return Search(engine, context, history, engine.m_ucColour, -kChessInfinity, kChessInfinity, 0.0f, 1.0f, bestMove);
}
