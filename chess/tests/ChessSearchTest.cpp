// The search: mate scores, stalemate, the transposition table's slot,
// depth and bound rules, a table without blocks, ordering, and the root
// shuffle's dependence on the synchronised stream alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "chess/engine/ChessSearch.h"
#include "chess/tests/ChessTestPositions.h"
#include "core/memory/MemoryControl.h"

namespace {

using chess_test::CChessTestSetup;
using chess_test::FromText;

// White to move mates with the queen on a8 (or g7); black's king on h8.
constexpr const char* kMateInOne = ".......k/Q......./......K./......../......../......../......../........";
// Black to move has no move and is not in check.
constexpr const char* kStalemate = ".......k/.....Q../......K./......../......../......../......../........";
// Even material, many equal moves.
constexpr const char* kQuiet = "rnbqkbnr/pppppppp/......../......../......../......../PPPPPPPP/RNBQKBNR";

// The synchronised table of the fixture as the loaded table, for streams.
class CSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bytes follow the layout st_LoadFromBytes reads here: a 4-byte count, a 4-byte scale,
    // then the values. The fixture's 1000 values make 8 + 4 * 1000 = 4008 bytes.
    std::vector<BYTE> bytes(8 + 4 * m_Setup.m_Table.size());
    const DWORD count = static_cast<DWORD>(m_Setup.m_Table.size());
    const DWORD scale = 0xFFFFFFFFu;
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, &scale, 4);
    std::memcpy(bytes.data() + 8, m_Setup.m_Table.data(), 4 * count);
    ASSERT_EQ(CSyncRand::st_LoadFromBytes(bytes.data(), bytes.size()), 0u);
    // A zeroed history adds nothing to the ordering, so a test that wants history scores sets them
    // itself.
    m_History.assign(kChessHistorySize, 0);
  }
  // The loaded table is static state of CSyncRand, so it would outlive the fixture object if it
  // were not released here.
  void TearDown() override { CSyncRand::st_Free(); }

  std::unique_ptr<CChessEngine> MakeEngine(const char* text, int colour, int depth) {
    auto engine = std::make_unique<CChessEngine>();
    engine->m_Position = FromText(text);
    engine->m_ucColour = static_cast<BYTE>(colour);
    engine->m_ucOtherColour = static_cast<BYTE>(1 - colour);
    engine->m_ucDepth = static_cast<BYTE>(depth);
    engine->m_pRandom = &m_Random;
    // All engines of a test share this one stream, and making an engine rewinds it to the same
    // start. Two engines made and searched in turn therefore see equal numbers; a test that wants
    // another start has to call IniMode after MakeEngine.
    m_Random.IniMode(1, 7, 3);
    return engine;
  }

  static CChessSearchContext Context(int depth) {
    CChessSearchContext context{};
    context.ucDepth = static_cast<BYTE>(depth);
    // Odd depths carry an extra of 1 and even ones 0: depth 3 gives 1, depth 2 gives 0. The table
    // compares this extra as well as the depth, so records stored by hand must match it.
    context.ucExtra = (depth & 1) != 0 ? 1 : 0;
    context.bRoot = 1;
    return context;
  }

  CChessTestSetup m_Setup;
  CSyncRand m_Random;
  std::vector<DWORD> m_History;
};

TEST_F(CSearchTest, MateInOneScoresFromBothSides) {
  // Both rounds must give the same scores: 0 searches without the transposition table, 1 with it.
  for (BYTE table : {0, 1}) {
    CChessTransTable transTable;
    transTable.Create(1, 1);
    auto mating = MakeEngine(kMateInOne, 0, 2);
    mating->m_bTransTable = table;
    mating->m_pTransTable = &transTable;
    SChessMove move{};
    EXPECT_EQ(SearchRoot(*mating, m_History.data(), &move), 1975.0f);
    // The move is played on a copy and judged by IsCheckmate, so the test accepts whichever mating
    // move the shuffle brings up first.
    CChessPosition after = mating->m_Position;
    CChessUndo undo{};
    MakeMove(after, move.ucFrom, move.ucTo, undo, nullptr);
    EXPECT_TRUE(IsCheckmate(after, 1));

    // Scores are from the engine's side, so 1975 for one engine is -1975 for its opponent in the
    // same position with the same side to move. Records left by the first engine would carry the
    // wrong sign for the second; the table is built anew.
    transTable.Free();
    transTable.Create(1, 1);
    auto mated = MakeEngine(kMateInOne, 1, 2);
    mated->m_bTransTable = table;
    mated->m_pTransTable = &transTable;
    // The killer moves are global and outlive an engine, so they are cleared before Search is
    // entered directly.
    ClearChessKillers();
    // The engine is colour 1 here while colour 0 is to move, which is why Search is called with an
    // explicit side instead of going through SearchRoot.
    EXPECT_EQ(Search(*mated, Context(2), m_History.data(), 0, -kChessInfinity, kChessInfinity, 0.0f, 1.0f, &move),
              -1975.0f);
  }
}

TEST_F(CSearchTest, StalemateScoresTheStaticEvaluation) {
  auto engine = MakeEngine(kStalemate, 1, 2);
  CChessSearchContext context = Context(2);
  const float evaluation = Evaluate(*engine, -kChessInfinity, context);
  // Black has a bare king against king and queen, and the engine plays black: 0 - 9 = -9.
  EXPECT_EQ(evaluation, -9.0f);
  // The move starts as 1, 1 so that the zeros expected below prove that SearchRoot wrote "no move"
  // itself.
  SChessMove move{1, 1};
  EXPECT_EQ(SearchRoot(*engine, m_History.data(), &move), evaluation);
  EXPECT_EQ(move.ucFrom, 0);
  EXPECT_EQ(move.ucTo, 0);
  EXPECT_EQ(engine->m_Stats.dwCheckmates, 0u);
}

TEST_F(CSearchTest, TableOffNeverProbesOrStores) {
  CChessTransTable transTable;
  ASSERT_EQ(transTable.Create(1, 1), 1u);
  auto engine = MakeEngine(kQuiet, 0, 4);
  // The table is attached and has a block, so the zero counters below can come from the flag alone
  // and not from a missing table.
  engine->m_pTransTable = &transTable;
  engine->m_bTransTable = 0;
  SChessMove move{};
  const float off = SearchRoot(*engine, m_History.data(), &move);
  EXPECT_EQ(transTable.m_dwProbes, 0u);
  EXPECT_EQ(transTable.m_dwStores, 0u);
  // Equal squares mean no move, as in the stalemate test, so this checks that a real one was
  // returned.
  EXPECT_NE(move.ucFrom, move.ucTo);
  // On, the same search stores and finds entries.
  auto on = MakeEngine(kQuiet, 0, 4);
  on->m_pTransTable = &transTable;
  on->m_bTransTable = 1;
  const float value = SearchRoot(*on, m_History.data(), &move);
  EXPECT_GT(transTable.m_dwStores, 0u);
  EXPECT_GT(transTable.m_dwHits, 0u);
  // The table may save work but must not change the result: both searches start from the same
  // stream and the same depth, so their values have to agree exactly.
  EXPECT_EQ(value, off);
}

// Refuses every block after the first n.
class CRationingControl : public CMemoryControl {
 public:
  explicit CRationingControl(int allowed) : m_iAllowed(allowed) {}
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    // The count is tested before it is lowered: with 3 allowed, the calls see 3, 2 and 1 and pass,
    // and the fourth sees 0 and gets null. Freeing a block does not give its turn back.
    if (m_iAllowed-- <= 0) return nullptr;
    return g_pMemoryControl->Alloc(size, flags, file, line, tag);
  }
  // Blocks come from the global control, so they have to go back to it.
  void Free(SXxxBlockHeader* header) override { g_pMemoryControl->Free(header); }
  DWORD BlockSize(void* block) override { return g_pMemoryControl->BlockSize(block); }

 private:
  int m_iAllowed;
};

TEST_F(CSearchTest, FailedBlocksCutTheTableAndNoBlockTurnsItOff) {
  {
    CRationingControl control(3);  // the pointer array and two blocks
    CChessTransTable table;
    // Four blocks are asked for and the third block's allocation fails. Create keeps the two it
    // has and returns that number, not the number requested.
    EXPECT_EQ(table.Create(4, 1, &control), 2u);
    EXPECT_EQ(table.m_dwBlockCount, 2u);
    // A record takes 30 bytes, so a block of 1048576 bytes holds 34952 whole records and leaves 16
    // bytes unused. Two blocks give 69904 entries.
    EXPECT_EQ(table.m_dwEntriesPerBlock, 1048576u / 30u);
    EXPECT_EQ(table.m_dwTotalEntries, 2u * (1048576u / 30u));
    EXPECT_TRUE(table.IsOn());
  }
  // With 0 the pointer array itself is refused; with 1 the array is there but has no block to
  // point to. Both must leave the table off.
  for (int allowed : {0, 1}) {
    // The control is declared before the table and so is destroyed after it, which keeps the
    // pointer handed to Create valid for the table's whole life.
    CRationingControl control(allowed);
    CChessTransTable table;
    EXPECT_EQ(table.Create(1, 8, &control), 0u);
    EXPECT_FALSE(table.IsOn());
    // Without entries there is no slot to reduce the key to, as the remainder by a total of 0 is
    // undefined; the answer has to be null.
    EXPECT_EQ(table.EntryOf(12345), nullptr);
    auto engine = MakeEngine(kMateInOne, 0, 2);
    engine->m_bTransTable = 1;
    engine->m_pTransTable = &table;
    SChessMove move{};
    EXPECT_EQ(SearchRoot(*engine, m_History.data(), &move), 1975.0f);
    float value = 0.0f;
    BYTE bound = 0;
    // The 9s show that a failed probe clears the move, so a caller cannot mistake an old value for
    // a hash move.
    SChessMove hash{9, 9};
    EXPECT_FALSE(table.Probe(engine->m_Position, 0, 0, 0, &value, &bound, &hash));
    EXPECT_EQ(hash.ucFrom, 0);
    EXPECT_EQ(hash.ucTo, 0);
    table.Store(engine->m_Position, 1, 0, 0, 1.0f, 0, SChessMove{1, 2}, 1);
    EXPECT_EQ(table.m_dwStores, 0u);
  }
}

TEST_F(CSearchTest, SlotDepthAndKeepRules) {
  CChessTransTable table;
  ASSERT_EQ(table.Create(2, 1), 2u);
  const DWORD perBlock = table.m_dwEntriesPerBlock;
  // The keys cover the edges: the last record of block 0, the first of block 1, and one past the
  // total. With 34952 per block, key 2 * 34952 + 3 = 69907 wraps to 3, which is block 0 at byte
  // 90.
  for (DWORD key : {0u, 5u, perBlock - 1, perBlock, 2 * perBlock + 3, 0xFFFFFFFFu}) {
    const DWORD i = key % table.m_dwTotalEntries;
    EXPECT_EQ(table.EntryOf(key), table.m_ppBlocks[(i / perBlock) % 2] + std::size_t(i % perBlock) * 30) << key;
  }
  CChessPosition position = FromText(kQuiet);
  // The record has depth 4, extra 1, colour 0 and an exact value; the last argument is the think
  // it belongs to.
  table.Store(position, 4, 1, 0, 2.5f, 0, SChessMove{0x16, 0x14}, 7);
  float value = 0.0f;
  BYTE bound = 9;
  SChessMove move{};
  EXPECT_TRUE(table.Probe(position, 4, 1, 0, &value, &bound, &move));
  EXPECT_EQ(value, 2.5f);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(move.ucFrom, 0x16);
  // A stored depth above the one asked for settles it: 4 is more than 3, so the extra of 1 against
  // 2 does not matter.
  EXPECT_TRUE(table.Probe(position, 3, 2, 0, &value, &bound, &move));
  // Not deep enough: the move only.
  move = SChessMove{};
  EXPECT_FALSE(table.Probe(position, 5, 0, 0, &value, &bound, &move));
  // The move of a record that is too shallow is still handed out, since it remains useful for
  // ordering.
  EXPECT_EQ(move.ucTo, 0x14);
  // At equal depth the extra decides, and 1 is less than 2.
  EXPECT_FALSE(table.Probe(position, 4, 2, 0, &value, &bound, &move));
  // The other colour's record is empty.
  EXPECT_FALSE(table.Probe(position, 1, 0, 1, &value, &bound, &move));
  // A shallower store keeps the record; a deeper one replaces it.
  table.Store(position, 2, 0, 0, -1.0f, 1, SChessMove{1, 2}, 7);
  EXPECT_TRUE(table.Probe(position, 4, 1, 0, &value, &bound, &move));
  EXPECT_EQ(value, 2.5f);
  // Depth 6 beats 4, so value, bound, extra and move are all replaced. The extra is now 0, which
  // is why asking for 6 with 1 fails next.
  table.Store(position, 6, 0, 0, -1.0f, 1, SChessMove{1, 2}, 7);
  EXPECT_FALSE(table.Probe(position, 6, 1, 0, &value, &bound, &move));
  EXPECT_TRUE(table.Probe(position, 6, 0, 0, &value, &bound, &move));
  EXPECT_EQ(bound, 1);
  // Another position in the same slot: a collision in the same think.
  CChessPosition other = position;
  // The slot stays the same while the second key differs, so that key is what tells the two
  // positions apart.
  other.dwKey2 ^= 1;
  table.Store(other, 1, 0, 0, 0.0f, 0, SChessMove{3, 4}, 7);
  EXPECT_EQ(table.m_dwCollisions, 1u);
  // The depth 1 record has displaced the depth 6 one: keeping the deeper record applies to the
  // same position, not to a different one.
  EXPECT_FALSE(table.Probe(position, 1, 0, 0, &value, &bound, &move));
  EXPECT_EQ(move.ucFrom, 0);
}

TEST_F(CSearchTest, BoundsAreUsedOnlyOnTheirSideOfTheWindow) {
  struct SCase {
    int colourToMove;  // the engine is colour 0
    float stored;
    float alpha;
    float beta;
    bool used;
  };
  const SCase cases[] = {
      {0, 5.0f, 10.0f, kChessInfinity, true},     // maximising, value <= alpha
      {0, 5.0f, 5.0f, kChessInfinity, true},
      {0, 5.0f, 0.0f, kChessInfinity, false},     // value > alpha
      {1, 5.0f, -kChessInfinity, 3.0f, true},     // minimising, value >= beta
      {1, 5.0f, -kChessInfinity, 5.0f, true},
      {1, 5.0f, -kChessInfinity, 10.0f, false},   // value < beta
  };
  for (const SCase& c : cases) {
    CChessTransTable table;
    ASSERT_EQ(table.Create(1, 1), 1u);
    auto engine = MakeEngine(kQuiet, 0, 2);
    engine->m_bTransTable = 1;
    engine->m_pTransTable = &table;
    // Depth 2 and extra 0 are just what Context(2) asks for, so the record is deep enough in each
    // case and the window alone decides whether it is used.
    table.Store(engine->m_Position, 2, 0, c.colourToMove, c.stored, 1, SChessMove{0x16, 0x14}, 0);
    SChessMove move{};
    ClearChessKillers();
    const float value = Search(*engine, Context(2), m_History.data(), c.colourToMove, c.alpha, c.beta, 0.0f, 1.0f,
                               &move);
    if (c.used) {
      EXPECT_EQ(value, c.stored);
      // No node counted at index 1 means the stored value answered before any move was tried.
      EXPECT_EQ(engine->m_Stats.adwNodes[1], 0u);
    } else {
      EXPECT_NE(value, c.stored);
      EXPECT_GT(engine->m_Stats.adwNodes[1], 0u);
    }
  }
  // Without the bound flag the value is taken whatever the window.
  CChessTransTable table;
  ASSERT_EQ(table.Create(1, 1), 1u);
  auto engine = MakeEngine(kQuiet, 0, 2);
  engine->m_bTransTable = 1;
  engine->m_pTransTable = &table;
  table.Store(engine->m_Position, 2, 0, 0, 5.0f, 0, SChessMove{0x16, 0x14}, 0);
  SChessMove move{};
  // The value 5 lies above the window of 0 to 1 and is returned as it is, not clipped to beta.
  EXPECT_EQ(Search(*engine, Context(2), m_History.data(), 0, 0.0f, 1.0f, 0.0f, 1.0f, &move), 5.0f);
  EXPECT_EQ(move.ucFrom, 0x16);
}

TEST_F(CSearchTest, TheSameStreamGivesTheSameMove) {
  std::set<int> moves;
  for (DWORD start = 0; start < 12; ++start) {
    SChessMove first{};
    SChessMove second{};
    for (SChessMove* out : {&first, &second}) {
      auto engine = MakeEngine(kQuiet, 0, 2);
      // This has to follow MakeEngine, which resets the stream. Start 7, for example, gives
      // pointer 281 and increment 3, the same for both runs.
      m_Random.IniMode(1, 40 * start + 1, 1 + start % 5);
      SearchRoot(*engine, m_History.data(), out);
    }
    EXPECT_EQ(first.ucFrom, second.ucFrom);
    EXPECT_EQ(first.ucTo, second.ucTo);
    // Both squares are bytes, so from * 256 + to gives each move its own number: 0x16 to 0x14 is
    // 22 * 256 + 20 = 5652.
    moves.insert(first.ucFrom * 256 + first.ucTo);
  }
  // Without this check a search that ignored the stream would pass as well.
  EXPECT_GT(moves.size(), 1u);
}

TEST_F(CSearchTest, OrderingPutsHashKillersAndHistoryFirst) {
  CChessPosition position = FromText(kQuiet);
  CChessMoveList list;
  GenerateMoves(position, list, 0, true, false, nullptr);
  // The opening has 16 pawn moves and 4 knight moves.
  ASSERT_EQ(list.dwCount, 20u);
  ClearChessKillers();
  CChessSearchContext context = Context(2);
  // Killers and history are both looked up by ply, so the entries below are written for ply 3 too.
  context.ucPly = 3;
  g_aChessKillers[3][0] = SChessMove{list.aMoves[5].ucFrom, list.aMoves[5].ucTo};
  g_aChessKillers[3][1] = SChessMove{list.aMoves[6].ucFrom, list.aMoves[6].ucTo};
  m_History[ChessHistoryIndex(3, list.aMoves[7].ucFrom, list.aMoves[7].ucTo)] = 20000;
  m_History[ChessHistoryIndex(3, list.aMoves[8].ucFrom, list.aMoves[8].ucTo)] = 12;
  const SChessMove hash{list.aMoves[9].ucFrom, list.aMoves[9].ucTo};
  OrderMoves(list, m_History.data(), hash, position, 0, context);
  EXPECT_EQ(list.aMoves[9].fScore, 5100000.0f);
  EXPECT_EQ(list.aMoves[5].fScore, 5020000.0f);
  EXPECT_EQ(list.aMoves[6].fScore, 5010000.0f);
  // The history of 20000 is capped at 9000, which keeps it below the killers; 12 is under the cap
  // and passes unchanged.
  EXPECT_EQ(list.aMoves[7].fScore, 9000.0f);
  EXPECT_EQ(list.aMoves[8].fScore, 12.0f);
  // These are places in the list. Moves 0 and 1 have equal scores, so they show that ties are
  // taken in list order.
  const int order[] = {9, 5, 6, 7, 8, 0, 1};
  for (int expected : order) {
    BYTE from = 0;
    BYTE to = 0;
    ASSERT_TRUE(PickNextMove(list, &from, &to));
    EXPECT_EQ(from, list.aMoves[expected].ucFrom);
    // A picked move stays in its place and is marked by the score -101, so the indices in this
    // test remain valid.
    EXPECT_EQ(list.aMoves[expected].fScore, -101.0f);
  }
  // Seven moves are already taken, and 13 more make the full 20; the next pick has to fail.
  for (int i = 0; i < 13; ++i) {
    BYTE from = 0;
    BYTE to = 0;
    EXPECT_TRUE(PickNextMove(list, &from, &to));
  }
  BYTE from = 0;
  BYTE to = 0;
  EXPECT_FALSE(PickNextMove(list, &from, &to));
}

TEST_F(CSearchTest, CaptureScoresAndTheKingPenalty) {
  // The knight on c3 can take the queen on d5 or the pawn on b5; the king's
  // step loses a point.
  CChessPosition position = FromText("....k.../......../......../.p.q..../......../..N...../......../....K...");
  CChessMoveList list;
  GenerateMoves(position, list, 0, false, false, nullptr);
  ASSERT_EQ(list.dwCount, 2u);
  EXPECT_EQ(list.dwCaptureCount, 2u);
  // A capture scores 32 less the attacker's value plus the victim's. The knight on the pawn gives
  // 29.75 and on the queen 37.75, so the dearer victim comes first.
  EXPECT_EQ(list.aMoves[0].fScore, 32.0f - 3.25f + 1.0f);
  EXPECT_EQ(list.aMoves[1].fScore, 32.0f - 3.25f + 9.0f);
  GenerateMoves(position, list, 0, true, false, nullptr);
  OrderMoves(list, m_History.data(), SChessMove{0, 0}, position, 0, Context(2));
  EXPECT_EQ(list.aMoves[list.dwCount - 1].fScore, -1.0f);
}

TEST_F(CSearchTest, ShuffleKeepsEveryEntryWithItsScore) {
  CChessPosition position = FromText("....k.../......../......../.p.q..../......../..N...../......../....K...");
  CChessMoveList list;
  GenerateMoves(position, list, 0, true, false, nullptr);
  CChessMoveList before = list;
  m_Random.IniMode(1, 3, 7);
  ShuffleMoves(list, &m_Random);
  ASSERT_EQ(list.dwCount, before.dwCount);
  bool moved = false;
  for (DWORD i = 0; i < before.dwCount; ++i) {
    moved = moved || list.aMoves[i].ucTo != before.aMoves[i].ucTo || list.aMoves[i].ucFrom != before.aMoves[i].ucFrom;
    int found = 0;
    for (DWORD j = 0; j < list.dwCount; ++j) {
      // Each match adds 1. A sum of 0 means a move was lost or parted from its score, 2 that it
      // was doubled; with equal counts, 1 for every entry makes the result a permutation.
      found += list.aMoves[j].ucFrom == before.aMoves[i].ucFrom && list.aMoves[j].ucTo == before.aMoves[i].ucTo &&
               list.aMoves[j].fScore == before.aMoves[i].fScore;
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_TRUE(moved);
}

TEST_F(CSearchTest, FreePawnTermAfterTwentyFourThinks) {
  // White's pawn on b6 has two free squares ahead; black's pawn none free.
  auto engine = MakeEngine("....k.../.p....../.P....../......../......../......../......P./....K...", 0, 2);
  CChessSearchContext context = Context(2);
  EXPECT_EQ(Evaluate(*engine, -kChessInfinity, context), 1.0f);
  engine->m_dwThinkCount = 25;
  // d: the pawn on g2 (free, 6 squares: nothing), b6 blocked; e: b7 blocked.
  EXPECT_EQ(Evaluate(*engine, -kChessInfinity, context), 1.0f);
  auto free = MakeEngine("....k.../......../.P....../......../......../......../......p./....K...", 0, 2);
  free->m_dwThinkCount = 25;
  // d = 0.8 / 2, e = 0.8 / 1: r = -(e - d) / e = -0.5; term (0.5 r + 1) 0.9.
  const float d = 0.8f / 2.0f;
  // The steps repeat the evaluation in float, because EXPECT_EQ compares without tolerance.
  const float e = 0.8f / 1.0f;
  const float r = -(e - d) / e;
  // Material is level, so the term stands alone: (0.5 * -0.5 + 1) * 0.9 = 0.675.
  EXPECT_EQ(Evaluate(*free, -kChessInfinity, context), 0.0f + (0.5f * r + 1.0f) * 0.9f);
  // A pawn left on its last rank (no slot to promote into) has no square
  // ahead: it adds nothing (0.8 / 0 would make the value infinite).
  auto stuck = MakeEngine(chess_test::kPromotion, 0, 2);
  stuck->m_dwThinkCount = 25;
  CChessUndo undo{};
  ASSERT_EQ(MakeMove(stuck->m_Position, ChessSquare(1, 1), ChessSquare(1, 0), undo, nullptr), 0);
  // The pawn still counts as 1 in white's 32.5; black has a knight of 3.25 and a pawn of 1. The
  // result is 28.25 with no pawn term.
  EXPECT_EQ(Evaluate(*stuck, -kChessInfinity, context), 32.5f - 4.25f);
  // Below alpha's floor the material alone is answered.
  EXPECT_EQ(Evaluate(*free, 1.5f, context), 0.0f);
}

}  // namespace
