// The chess game component on a board made in code: human orders become
// one formation move each or are dropped, castling walks two units, a pawn
// morphs on the last rank, check and mate mark the king, the end waits 5 s
// of game time and gives the results by the colours' slots, a computer
// colour answers through its thread at the frame every machine carries the
// move out at, a save during a think goes on as the uninterrupted game, and
// the saved block's reader refuses what does not fit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "chess/ChessComponent.h"
#include "chess/engine/ChessBook.h"
#include "chess/engine/ChessEngine.h"
#include "chess/tests/ChessTestPositions.h"
#include "chess/tests/ChessWorldFixture.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/containers/XxxDArray.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Time.h"

namespace {

using chess_test::CChessTableScope;
using chess_test::CentreX;
using chess_test::CentreY;
using chess_test::CFakeChessWorld;
using chess_test::FromText;
using chess_test::PaletteType;

void NoSleep(DWORD) {}

// One machine: a world, a component on it.
struct SMachine {
  CFakeChessWorld world;
  CAXChess chess;
  SMachine() { chess.SetWorld(&world); }
  ~SMachine() { chess.End(); }
  // Starts the game: the board placed, active, stepped until started.
  void Start() {
    CChessPosition start;
    SetupInitialPosition(start);
    world.PlacePieces(start);
    chess.m_bActive = 1;
    for (int i = 0; i < 3 && chess.m_bStarted == 0; ++i) Frame();
  }
  void Frame() {
    world.Step();
    chess.Think();
  }
  // The unit on a square.
  EntityId On(BYTE square) {
    CFakeChessWorld::SUnit* unit = world.OnSquare(square);
    return unit != nullptr ? unit->info.id : EntityId();
  }
  void Order(BYTE from, BYTE to) {
    chess.HandleMove(On(from), static_cast<float>(CentreX(to)), static_cast<float>(CentreY(to)), false, false);
  }
  // Puts a position on the board: the units replaced by the palette's.
  void SetPosition(const char* text) {
    *chess.GetPosition() = FromText(text);
    for (auto& unit : world.m_Units)
      if (unit.info.iOwner == 0 || unit.info.iOwner == 1) unit.alive = false;
    const CChessPosition& position = *chess.GetPosition();
    for (int index = 0; index < 64; ++index) {
      const BYTE piece = position.aBoard[index];
      if (piece == 0) continue;
      const BYTE square = ChessSquare(index % 8, index / 8);
      world.Add(PaletteType(ChessColourOf(piece), ChessKindOf(piece) - 1), ChessColourOf(piece), CentreX(square),
                CentreY(square));
    }
    for (int c = 0; c < 2; ++c) chess.m_aKing[c] = On(position.aSide[c].aSlots[kChessSlotKing]);
  }
  // Frames until nothing walks and the idle step cleared the moved units.
  void Settle(int frames = 12) {
    for (int i = 0; i < frames; ++i) Frame();
  }
};

class CChessComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Table.m_dwResult, 0u);
    const DWORD* values = CSyncRand::st_GetTable().pValues;
    BuildChessHashTables(values, CSyncRand::st_GetTable().dwCount);
    CreateChessGenerators();
    g_pfnChessSleep = NoSleep;
    g_pChessBook = new CChessBook();
  }
  void TearDown() override {
    delete g_pChessBook;
    g_pChessBook = nullptr;
    g_pfnChessThinkHook = nullptr;
  }
  CChessTableScope m_Table;
};

TEST_F(CChessComponentTest, TheSetUpMorphsThePiecesIntoThePalettesAndFindsTheKings) {
  SMachine m;
  m.Start();
  ASSERT_EQ(m.chess.m_bStarted, 1);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m.chess.m_adwPalette[c][k], PaletteType(c, k)) << c << " " << k;
  EXPECT_EQ(m.world.m_Morphs.size(), 32u);
  for (int c = 0; c < 2; ++c) {
    const BYTE king = m.chess.GetPosition()->aSide[c].aSlots[kChessSlotKing];
    EXPECT_TRUE(m.chess.m_aKing[c].SameEntity(m.On(king)));
    EXPECT_EQ(m.world.Find(m.On(king))->info.dwTypeUniqueId, PaletteType(c, 5));
  }
}

TEST_F(CChessComponentTest, APawnsDoubleStepIsOneMoveToTheSquaresCentre) {
  SMachine m;
  m.Start();
  const BYTE from = ChessSquare(4, 6);
  const BYTE to = ChessSquare(4, 4);
  const EntityId pawn = m.On(from);
  m.Order(from, to);
  ASSERT_EQ(m.world.m_Moves.size(), 1u);
  EXPECT_TRUE(m.world.m_Moves[0].id.SameEntity(pawn));
  EXPECT_EQ(m.world.m_Moves[0].x, CentreX(to));
  EXPECT_EQ(m.world.m_Moves[0].y, CentreY(to));
  EXPECT_EQ(m.world.m_Moves[0].facing, 180.0f);
  EXPECT_EQ(m.chess.m_ucColourToMove, 1);
  EXPECT_TRUE(m.chess.m_LastMoved.SameEntity(pawn));
}

TEST_F(CChessComponentTest, OrdersThatAreNoLegalMoveAreDropped) {
  struct SCase {
    const char* name;
    BYTE from;
    BYTE to;
    bool walking;
  };
  const SCase cases[] = {
      {"three squares", ChessSquare(4, 6), ChessSquare(4, 3), false},
      {"the opponent's pawn", ChessSquare(4, 1), ChessSquare(4, 3), false},
      {"onto an own piece", ChessSquare(3, 7), ChessSquare(3, 6), false},
      {"off the board", ChessSquare(4, 6), kChessNoSquare, false},
      {"while a piece walks", ChessSquare(3, 6), ChessSquare(3, 4), true},
  };
  for (const SCase& c : cases) {
    SMachine m;
    m.Start();
    if (c.walking) {
      m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
      m.chess.m_ucColourToMove = 0;
      m.world.m_Moves.clear();
    }
    const CChessPosition before = *m.chess.GetPosition();
    if (c.to == kChessNoSquare)
      m.chess.HandleMove(m.On(c.from), 5.0f, 5.0f, false, false);
    else
      m.Order(c.from, c.to);
    EXPECT_TRUE(m.world.m_Moves.empty()) << c.name;
    EXPECT_EQ(m.chess.m_ucColourToMove, 0) << c.name;
    EXPECT_EQ(std::memcmp(before.aBoard, m.chess.GetPosition()->aBoard, 64), 0) << c.name;
  }
}

TEST_F(CChessComponentTest, CastlingWalksKingThenRookAndSwitchesTheColourOnce) {
  SMachine m;
  m.Start();
  m.SetPosition(chess_test::kCastling);
  m.world.m_Moves.clear();
  const BYTE king = ChessSquare(4, 7);
  const BYTE rook = ChessSquare(7, 7);
  const EntityId kingUnit = m.On(king);
  const EntityId rookUnit = m.On(rook);
  m.Order(king, rook);
  ASSERT_EQ(m.world.m_Moves.size(), 2u);
  EXPECT_TRUE(m.world.m_Moves[0].id.SameEntity(kingUnit));
  EXPECT_EQ(m.world.m_Moves[0].x, CentreX(ChessSquare(6, 7)));
  EXPECT_TRUE(m.world.m_Moves[1].id.SameEntity(rookUnit));
  EXPECT_EQ(m.world.m_Moves[1].x, CentreX(ChessSquare(5, 7)));
  EXPECT_EQ(m.chess.m_ucColourToMove, 1);
  EXPECT_TRUE(m.chess.m_PrevMoved.SameEntity(kingUnit));
  EXPECT_TRUE(m.chess.m_LastMoved.SameEntity(rookUnit));
}

// After a castling both pieces walk: each frame turns every walking piece to
// its owner's facing (a piece that stopped keeps what it has) and asks the
// world about each of the two once.
TEST_F(CChessComponentTest, EachFrameTurnsTheWalkingPiecesAndAsksAboutEachOnce) {
  SMachine m;
  m.world.m_iWalkFrames = 4;
  m.Start();
  m.SetPosition(chess_test::kCastling);
  const EntityId king = m.On(ChessSquare(4, 7));
  const EntityId rook = m.On(ChessSquare(7, 7));
  m.Order(ChessSquare(4, 7), ChessSquare(7, 7));
  CFakeChessWorld::SUnit* units[2] = {m.world.Find(king), m.world.Find(rook)};
  ASSERT_NE(units[0], nullptr);
  ASSERT_NE(units[1], nullptr);
  // The rook walks one frame less than the king.
  units[1]->walkLeft = 3;
  struct SCase {
    bool kingTurned, rookTurned;
    int unitAsks, movingAsks;
  };
  const SCase cases[] = {{true, true, 2, 2}, {true, true, 2, 2}, {true, false, 2, 2}, {false, false, 2, 2}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    for (CFakeChessWorld::SUnit* unit : units) unit->facing = 90.0f;
    m.world.m_iUnitAsks = 0;
    m.world.m_iMovingAsks = 0;
    m.Frame();
    const bool turned[2] = {cases[i].kingTurned, cases[i].rookTurned};
    for (int u = 0; u < 2; ++u)
      EXPECT_EQ(units[u]->facing, turned[u] ? (units[u]->info.iOwner == 0 ? 180.0f : 0.0f) : 90.0f) << u;
    EXPECT_EQ(m.world.m_iUnitAsks, cases[i].unitAsks);
    EXPECT_EQ(m.world.m_iMovingAsks, cases[i].movingAsks);
  }
}

TEST_F(CChessComponentTest, APawnOnTheLastRankMorphsIntoTheMissingRook) {
  SMachine m;
  m.Start();
  // Colour 0's pawn on b1, its queen alive, the rook of a-file gone.
  m.SetPosition("....k.../.P....../......../......../......../......../......../.NBQKBNR");
  m.world.m_Morphs.clear();
  const EntityId pawn = m.On(ChessSquare(1, 1));
  m.Order(ChessSquare(1, 1), ChessSquare(1, 0));
  ASSERT_EQ(m.world.m_Morphs.size(), 1u);
  EXPECT_TRUE(m.world.m_Morphs[0].first.SameEntity(pawn));
  EXPECT_EQ(m.world.m_Morphs[0].second, PaletteType(0, kChessRook - 1));
  EXPECT_EQ(ChessKindOf(m.chess.GetPosition()->At(ChessSquare(1, 0))), kChessRook);
}

TEST_F(CChessComponentTest, ACaptureKillsTheUnitOnTheTargetSquare) {
  SMachine m;
  m.Start();
  m.SetPosition("....k.../......../......../...p..../....P.../......../......../....K...");
  const EntityId victim = m.On(ChessSquare(3, 3));
  m.Order(ChessSquare(4, 4), ChessSquare(3, 3));
  EXPECT_EQ(m.world.Find(victim), nullptr);
  ASSERT_EQ(m.world.m_Moves.size(), 1u);
}

TEST_F(CChessComponentTest, CheckMarksTheKingAndTheMarkRunsWhenTheCheckEnds) {
  SMachine m;
  m.Start();
  // Colour 0's rook gives check on the e-file; colour 1 steps aside.
  m.SetPosition("....k.../......../......../......../......../......../......../R...K...");
  m.Order(ChessSquare(0, 7), ChessSquare(0, 0));
  EXPECT_EQ(m.chess.m_ucColourToMove, 1);
  const EntityId king1 = m.chess.m_aKing[1];
  EXPECT_TRUE(m.world.HasItemTrigger(king1, kChessCheckItem));
  EXPECT_FALSE(m.world.HasItemTrigger(king1, kChessMateItem));
  m.Settle();
  m.Order(ChessSquare(4, 0), ChessSquare(4, 1));
  EXPECT_FALSE(m.world.HasItemTrigger(king1, kChessCheckItem));
  bool ran = false;
  for (const std::string& line : m.world.m_Log) ran = ran || line.find(" run ") != std::string::npos;
  EXPECT_TRUE(ran);
}

// A computer colour's level by its player's difficulty, and with slot 0 in
// team 1 and slot 1 in team 0 the colours change players: colour 0's
// level is slot 1's.
TEST_F(CChessComponentTest, EachDifficultyGivesItsLevelToTheColourItsPlayerPlays) {
  const struct {
    int difficulty;
    LONG level;
  } levels[] = {{0, 2}, {1, 4}, {2, 6}, {3, 8}};
  for (const auto& row : levels)
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(std::to_string(row.difficulty) + (swapped ? " swapped" : ""));
      SMachine m;
      m.world.m_aiDifficulty[1] = row.difficulty;
      if (swapped) {
        m.world.m_aiTeam[0] = 1;
        m.world.m_aiTeam[1] = 0;
      }
      m.Start();
      EXPECT_EQ(m.chess.m_aiLevel[swapped ? 0 : 1], row.level);
      EXPECT_EQ(m.chess.m_aiLevel[swapped ? 1 : 0], 0);
    }
}

// Colour 0 mates: the queen to a7 beside the king's own pawns.
constexpr const char* kBeforeMate = ".......k/......pp/......../......../......../......../Q......./....K...";

TEST_F(CChessComponentTest, MateEndsTheGameFiveSecondsAfterTheLastMove) {
  for (bool swapped : {false, true}) {
    SMachine m;
    if (swapped) {
      m.world.m_aiTeam[0] = 1;
      m.world.m_aiTeam[1] = 0;
    }
    m.Start();
    m.SetPosition(kBeforeMate);
    m.Order(ChessSquare(0, 6), ChessSquare(0, 0));
    ASSERT_EQ(m.chess.m_ucColourToMove, 1);
    EXPECT_TRUE(m.world.HasItemTrigger(m.chess.m_aKing[1], kChessMateItem));
    const LONG moved = m.world.m_iTime;
    while (m.world.m_iTime - moved < kChessEndDelayMs - 33) m.Frame();
    EXPECT_EQ(m.chess.m_bGameOver, 0);
    EXPECT_EQ(m.world.m_aiResult[0], -1);
    m.Frame();
    m.Frame();
    EXPECT_EQ(m.chess.m_bGameOver, 1);
    // Colour 1 is mated: its player loses (1), the other wins (0).
    const int mated = swapped ? 0 : 1;
    EXPECT_EQ(m.world.m_aiResult[mated], 1) << swapped;
    EXPECT_EQ(m.world.m_aiResult[1 - mated], 0) << swapped;
  }
}

// The end check remembers a position it found to go on; a move that mates
// after that is found all the same.
TEST_F(CChessComponentTest, AMateAfterAPositionFoundToGoOnIsFound) {
  SMachine m;
  m.Start();
  m.SetPosition(kBeforeMate);
  // Colour 0 to move, no end: checked frame after frame past the 5 s.
  const LONG start = m.world.m_iTime;
  while (m.world.m_iTime - start < kChessEndDelayMs + 500) m.Frame();
  ASSERT_EQ(m.chess.m_bGameOver, 0);
  m.Order(ChessSquare(0, 6), ChessSquare(0, 0));
  ASSERT_EQ(m.chess.m_ucColourToMove, 1);
  const LONG moved = m.world.m_iTime;
  while (m.world.m_iTime - moved < kChessEndDelayMs + 100 && m.chess.m_bGameOver == 0) m.Frame();
  EXPECT_EQ(m.chess.m_bGameOver, 1);
  EXPECT_EQ(m.world.m_aiResult[1], 1);
  EXPECT_EQ(m.world.m_aiResult[0], 0);
}

TEST_F(CChessComponentTest, StalemateEndsTheGameWithNobodyPutOut) {
  SMachine m;
  m.Start();
  // Colour 0's queen to f7... here: colour 1 to move has no move, no check.
  m.SetPosition(".......k/......../......Q./......../......../......../......../....K...");
  m.Order(ChessSquare(6, 2), ChessSquare(5, 1));
  ASSERT_EQ(m.chess.m_ucColourToMove, 1);
  for (int i = 0; i < 170; ++i) m.Frame();
  EXPECT_EQ(m.chess.m_bGameOver, 1);
  EXPECT_EQ(m.chess.m_bStalemate, 1);
  EXPECT_EQ(m.world.m_aiResult[0], 0);
  EXPECT_EQ(m.world.m_aiResult[1], 0);
}

TEST_F(CChessComponentTest, ShowMovesMarksTheTargetsOfTheSelectedPiece) {
  SMachine m;
  m.Start();
  m.world.m_Selection = m.On(ChessSquare(6, 7));
  m.chess.ShowMoves();
  ASSERT_EQ(m.world.m_Marks.size(), 2u);
  for (const auto& mark : m.world.m_Marks) EXPECT_EQ(mark.colour, 0xFF00FF00u);
  m.world.m_Selection = m.On(ChessSquare(6, 0));
  m.chess.ShowMoves();
  EXPECT_TRUE(m.world.m_Marks.empty());
}

// --- the saved block ---

std::vector<BYTE> SavedBlock(SMachine& m) {
  CXxxDArrayBase array;
  CXxxMemStream save(CXxxMemStream::kModeWrite, &array);
  m.chess.Serialize(save);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

DWORD LoadBlock(SMachine& m, const std::vector<BYTE>& bytes) {
  std::vector<BYTE> copy = bytes;
  CXxxMemStream load;
  load.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.data());
  try {
    m.chess.Serialize(load);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

// Runs until the component has carried out the given number of moves.
int PlayMoves(SMachine& m, size_t moves, int limit) {
  int frames = 0;
  while (m.world.m_Moves.size() < moves && frames < limit && m.chess.m_bGameOver == 0) {
    m.Frame();
    ++frames;
  }
  return frames;
}

TEST_F(CChessComponentTest, AComputerColourAnswersAtTheDueFrame) {
  SMachine m;
  m.world.m_aiDifficulty[1] = 0;
  m.Start();
  EXPECT_EQ(m.chess.m_aiLevel[0], 0);
  EXPECT_EQ(m.chess.m_aiLevel[1], 2);
  m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
  const LONG humanFrame = m.world.m_iFrame;
  PlayMoves(m, 2, 200);
  ASSERT_EQ(m.world.m_Moves.size(), 2u);
  EXPECT_EQ(m.world.Find(m.world.m_Moves[1].id)->info.iOwner, 1);
  EXPECT_EQ(m.chess.m_ucColourToMove, 0);
  // The think started once the human's unit stood (idle step) and the move
  // came the move delay later.
  EXPECT_GE(m.world.m_iFrame - humanFrame, kChessDefaultMoveDelay);
  // A human's order for the computer's piece is dropped.
  m.chess.m_ucColourToMove = 1;
  m.world.m_Moves.clear();
  m.Order(ChessSquare(0, 1), ChessSquare(0, 2));
  EXPECT_TRUE(m.world.m_Moves.empty());
}

// The think's monitor line is formatted again only when its text would
// change; each step gives the values, whether the text changed and the text.
TEST(ChessMonitorLine, IsFormattedOnlyWhenItsTextChanges) {
  struct SStep {
    float fProgress;
    float fCpu;
    int iSeconds;
    bool bChanged;
    const char* szText;
  };
  const SStep steps[] = {
      {0.0f, 0.0f, 0, true, "AIThinking 0.00p  CPU,0.0%  (0) "},
      {0.0f, 0.0f, 0, false, "AIThinking 0.00p  CPU,0.0%  (0) "},
      // Below what the line shows: the same text, not formatted again.
      {0.004f, 0.04f, 0, false, "AIThinking 0.00p  CPU,0.0%  (0) "},
      {0.006f, 0.04f, 0, true, "AIThinking 0.01p  CPU,0.0%  (0) "},
      {0.006f, 0.06f, 0, true, "AIThinking 0.01p  CPU,0.1%  (0) "},
      {0.006f, 0.06f, 1, true, "AIThinking 0.01p  CPU,0.1%  (1) "},
      {12.5f, 99.96f, 1, true, "AIThinking 12.50p  CPU,100.0%  (1) "},
      {12.504f, 99.98f, 1, false, "AIThinking 12.50p  CPU,100.0%  (1) "},
      // A tie rounds to even as the formatting does (0.125 and 0.375 are
      // exact in binary).
      {0.125f, 0.0f, 1, true, "AIThinking 0.12p  CPU,0.0%  (1) "},
      {0.375f, 0.0f, 1, true, "AIThinking 0.38p  CPU,0.0%  (1) "},
      // A minus zero is a text of its own.
      {-0.001f, 0.0f, 1, true, "AIThinking -0.00p  CPU,0.0%  (1) "},
      {0.0f, 0.0f, 1, true, "AIThinking 0.00p  CPU,0.0%  (1) "},
  };
  CChessMonitorLine line;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const SStep& step = steps[i];
    char expected[96];
    std::snprintf(expected, sizeof expected, "AIThinking %.2fp  CPU,%.1f%%  (%d) ", step.fProgress, step.fCpu,
                  step.iSeconds);
    EXPECT_EQ(line.Update(step.fProgress, step.fCpu, step.iSeconds), step.bChanged) << "step " << i;
    EXPECT_STREQ(line.Text(), step.szText) << "step " << i;
    if (step.bChanged) {
      EXPECT_STREQ(line.Text(), expected) << "step " << i;
    }
  }
  // After a reset the same values are shown again.
  line.Reset();
  EXPECT_TRUE(line.Update(0.0f, 0.0f, 1));
}

// While the engine thinks the monitor shows its line; the move clears it.
TEST_F(CChessComponentTest, TheMonitorShowsTheThinkAndTheMoveClearsIt) {
  SMachine m;
  m.world.m_aiDifficulty[1] = 0;
  m.Start();
  // The engine's thread is held until the test has seen the line (5 s at
  // most, so that a failing test does not hang at the due frame).
  static std::atomic<bool> s_bRelease;
  s_bRelease = false;
  g_pfnChessThinkHook = [](CChessEngine&) {
    for (int i = 0; i < 5000 && !s_bRelease.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
  bool shown = false;
  for (int frame = 0; frame < 100 && !shown; ++frame) {
    m.Frame();
    shown = m.world.m_Monitor.rfind("AIThinking ", 0) == 0;
  }
  EXPECT_TRUE(shown) << m.world.m_Monitor;
  s_bRelease = true;
  PlayMoves(m, 2, 200);
  ASSERT_EQ(m.world.m_Moves.size(), 2u);
  EXPECT_EQ(m.world.m_Monitor, "");
}

// The clocks of the test below: the tick count and the engine thread's own
// user time (100-ns units), set by the test; the clock's reads are counted.
std::atomic<DWORD> g_dwTestTick{0};
std::atomic<ULONGLONG> g_qwTestThreadUser{0};
std::atomic<int> g_iTestThreadUserReads{0};
std::atomic<int> g_iTestSleptMs{-1};
DWORD TestTick() { return g_dwTestTick.load(); }
ULONGLONG TestThreadUser() {
  ++g_iTestThreadUserReads;
  return g_qwTestThreadUser.load();
}
void RecordSleep(DWORD ms) { g_iTestSleptMs = static_cast<int>(ms); }

// The line's CPU figure is 100 times the user time the thread spent since
// its search started over the milliseconds since its think started, and
// the sleep of a frame with nothing walking is 100 less that figure; both
// take the time the thread published last, within a millisecond.
TEST_F(CChessComponentTest, TheMonitorsCpuFigureIsTheThreadsUserTimeOverTheTimeSinceTheThinkStarted) {
  struct SClocks {
    SClocks() {
      g_dwTestTick = 200000;
      // Time the thread spent before its search: not counted.
      g_qwTestThreadUser = 5000000;
      g_iTestThreadUserReads = 0;
      g_iTestSleptMs = -1;
      XxxSetTickCountSource(TestTick);
      g_pfnChessThreadUserTime = TestThreadUser;
      g_pfnChessSleep = RecordSleep;
    }
    ~SClocks() {
      XxxSetTickCountSource(nullptr);
      g_pfnChessThreadUserTime = nullptr;
      g_pfnChessSleep = NoSleep;
    }
  } clocks;
  SMachine m;
  m.world.m_aiDifficulty[1] = 0;
  m.Start();
  // A search long enough to be watched; the move is not due while it is.
  m.chess.GetEngine(1)->m_ucConfiguredDepth = 7;
  m.chess.m_iMoveDelayFrames = 100000;
  m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
  const EntityId pawn = m.On(ChessSquare(4, 4));
  for (int i = 0; i < 20 && (m.chess.m_iThinkStartFrame < 0 || m.world.IsMoving(pawn)); ++i) m.Frame();
  ASSERT_GE(m.chess.m_iThinkStartFrame, 0);
  ASSERT_FALSE(m.world.IsMoving(pawn));
  CChessEngine& engine = *m.chess.GetEngine(1);
  // The search has started once the thread read its clock.
  for (int i = 0; i < 5000 && g_iTestThreadUserReads.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(g_iTestThreadUserReads.load(), 0);
  ASSERT_EQ(engine.m_dwStartTick.load(), 200000u);
  struct SStep {
    ULONGLONG qwUser;  // since the search started
    DWORD dwElapsed;
    const char* szCpu;
    int iSleep;
  };
  const SStep steps[] = {
      {2630000, 500, "CPU,52.6%  (0) ", 47},
      {4100000, 1250, "CPU,32.8%  (1) ", 67},
      // More than the time since the start (the clocks differ), and all
      // of it: the sleep stays within 1 to 100 ms.
      {30500000, 2000, "CPU,152.5%  (2) ", 53},
      {21000000, 2100, "CPU,100.0%  (2) ", 1},
      {0, 2500, "CPU,0.0%  (2) ", 100},
  };
  for (const SStep& step : steps) {
    g_qwTestThreadUser = 5000000 + step.qwUser;
    const float published = static_cast<float>(step.qwUser) * 0.0001f;
    for (int i = 0; i < 5000 && GetChessThreadCpuMs(engine) != published; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(GetChessThreadCpuMs(engine), published) << step.szCpu;
    ASSERT_NE(engine.m_bThinking.load(), 0);
    g_dwTestTick = 200000 + step.dwElapsed;
    g_iTestSleptMs = -1;
    m.Frame();
    EXPECT_EQ(m.world.m_Monitor.rfind("AIThinking ", 0), 0u) << m.world.m_Monitor;
    EXPECT_NE(m.world.m_Monitor.find(step.szCpu), std::string::npos) << m.world.m_Monitor;
    EXPECT_EQ(g_iTestSleptMs.load(), step.iSleep) << step.szCpu;
  }
}

TEST_F(CChessComponentTest, AnEngineMoveWithoutAUnitOnItsSquareIsNotPlayedAndTheEngineThinksAgain) {
  SMachine m;
  m.world.m_aiDifficulty[1] = 0;
  m.Start();
  m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
  // Colour 1's units are gone from the map (the position still has them).
  for (auto& unit : m.world.m_Units)
    if (unit.info.iOwner == 1) unit.alive = false;
  const size_t moves = m.world.m_Moves.size();
  // The first think starts once the human's unit stands.
  int firstThink = -1;
  for (int i = 0; i < kChessDefaultMoveDelay + 15 && firstThink < 0; ++i) {
    m.Frame();
    firstThink = m.chess.m_iThinkStartFrame;
  }
  ASSERT_GE(firstThink, 0);
  for (int i = 0; i < kChessDefaultMoveDelay + 15; ++i) m.Frame();
  EXPECT_EQ(m.world.m_Moves.size(), moves);
  EXPECT_EQ(m.chess.m_ucColourToMove, 1);
  // A second think was started on the game thread (the engine's own count
  // follows on its thread, whenever that runs).
  EXPECT_GT(m.chess.m_iThinkStartFrame, firstThink);
}

// Slows the thinks of one machine's engines.
CAXChess* g_pSlowed = nullptr;
void SlowHook(CChessEngine& engine) {
  if (g_pSlowed != nullptr && (&engine == g_pSlowed->GetEngine(0) || &engine == g_pSlowed->GetEngine(1)))
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

TEST_F(CChessComponentTest, TwoMachinesCarryEveryEngineMoveOutAtTheSameFrames) {
  SMachine a;
  SMachine b;
  for (SMachine* m : {&a, &b}) {
    m->world.m_aiDifficulty[0] = 1;
    m->world.m_aiDifficulty[1] = 1;
  }
  g_pSlowed = &b.chess;
  g_pfnChessThinkHook = SlowHook;
  a.Start();
  b.Start();
  ASSERT_EQ(a.chess.m_aiLevel[0], 4);
  // Twenty moves of each colour (castling gives two orders for one move).
  for (int frame = 0; frame < 40 * 45 && a.world.m_Moves.size() < 40; ++frame) {
    a.Frame();
    b.Frame();
  }
  g_pfnChessThinkHook = nullptr;
  g_pSlowed = nullptr;
  EXPECT_GE(a.world.m_Moves.size(), 40u);
  // Both machines thought as often, twenty times and more (a think still
  // running is joined first).
  for (SMachine* m : {&a, &b})
    for (int c = 0; c < 2; ++c) StopChessThread(*m->chess.GetEngine(c));
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(a.chess.GetEngine(c)->m_dwThinkCount, b.chess.GetEngine(c)->m_dwThinkCount);
    EXPECT_GE(a.chess.GetEngine(c)->m_dwThinkCount, 19u);
  }
  EXPECT_EQ(a.world.m_Log, b.world.m_Log);
  EXPECT_EQ(std::memcmp(a.chess.GetPosition(), b.chess.GetPosition(), sizeof(CChessPosition)), 0);
}

TEST_F(CChessComponentTest, AGameSavedDuringAThinkGoesOnAsTheUninterruptedOne) {
  SMachine a;
  a.world.m_aiDifficulty[0] = 0;
  a.world.m_aiDifficulty[1] = 0;
  a.Start();
  // Two moves, then a frame where the next think is pending.
  PlayMoves(a, 2, 400);
  while (a.chess.m_iThinkStartFrame < 0) a.Frame();
  a.Frame();
  const std::vector<BYTE> saved = SavedBlock(a);
  // The copy of the world as the save found it, a fresh component.
  SMachine b;
  b.world = a.world;
  b.world.m_Log.clear();
  a.world.m_Log.clear();
  ASSERT_EQ(LoadBlock(b, saved), 0u);
  EXPECT_EQ(b.chess.m_iThinkStartFrame, a.chess.m_iThinkStartFrame);
  for (int frame = 0; frame < 300; ++frame) {
    a.Frame();
    b.Frame();
  }
  EXPECT_FALSE(a.world.m_Log.empty());
  EXPECT_EQ(a.world.m_Log, b.world.m_Log);
  EXPECT_EQ(std::memcmp(a.chess.GetPosition()->aBoard, b.chess.GetPosition()->aBoard, 64), 0);
}

TEST_F(CChessComponentTest, EndDuringAThinkOfAPlayerWhoLeftFreesEverything) {
  SMachine m;
  m.world.m_aiDifficulty[0] = 2;
  m.world.m_aiDifficulty[1] = 2;
  m.Start();
  m.Frame();
  CChessEngine* engine = m.chess.GetEngine(0);
  ASSERT_NE(engine, nullptr);
  EXPECT_GE(m.chess.m_iThinkStartFrame, 0);
  m.world.m_abInGame[1] = false;
  m.chess.End();
  EXPECT_EQ(m.chess.GetEngine(0), nullptr);
  EXPECT_EQ(m.chess.GetEngine(1), nullptr);
  EXPECT_EQ(m.chess.GetPosition(), nullptr);
  EXPECT_EQ(g_pChessBook, nullptr);
  EXPECT_EQ(m.chess.m_bActive, 0);
}

TEST_F(CChessComponentTest, TheSavedBlockIsLaidOutAsDocumented) {
  SMachine m;
  m.Start();
  m.Order(ChessSquare(4, 6), ChessSquare(4, 4));
  const std::vector<BYTE> block = SavedBlock(m);
  ASSERT_EQ(block.size(), 4u + 266u);
  DWORD size;
  std::memcpy(&size, block.data(), 4);
  EXPECT_EQ(size, 266u);
  // Flags: active, started, option, colour to move, game over, stalemate.
  EXPECT_EQ(block[4], 1);
  EXPECT_EQ(block[5], 1);
  EXPECT_EQ(block[7], 1);
  // The board from offset 10: the pawn now on e5 (file 4, rank 4).
  EXPECT_EQ(ChessKindOf(block[10 + 4 + 8 * 4]), kChessPawn);
  EXPECT_EQ(block[10 + 4 + 8 * 6], 0);
  // A game without chess writes nothing; a size of 0 reads as no game.
  SMachine none;
  EXPECT_TRUE(SavedBlock(none).empty());
  EXPECT_EQ(LoadBlock(none, std::vector<BYTE>(4, 0)), 0u);
  EXPECT_EQ(none.chess.m_bActive, 0);
}

// A block written here from the layout: two kings, colour 1 to move, a
// pending think of colour 1 (level 2) that started at frame 40.
std::vector<BYTE> HandMadeBlock() {
  std::vector<BYTE> b;
  auto put = [&](ULONGLONG value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  put(266, 4);
  for (BYTE flag : {1, 1, 0, 1, 0, 0}) b.push_back(flag);
  std::vector<BYTE> board(64, 0);
  board[4 + 8 * 7] = 0x30;  // colour 0's king on (4, 7)
  board[4 + 8 * 0] = 0x70;  // colour 1's king on (4, 0)
  b.insert(b.end(), board.begin(), board.end());
  for (BYTE square : {0x47, 0x40}) {
    for (int slot = 0; slot < 16; ++slot) b.push_back(slot == 15 ? square : 0xFF);
    put(0, 2);
    put(0, 2);
    put(3, 2);  // the king has moved three times
    b.push_back(0);
  }
  for (int c = 0; c < 2; ++c) {
    const DWORD level = c == 1 ? 2 : 0;
    put(level, 4);
    put(c == 1 ? 7 : 0, 4);  // think count
    b.push_back(static_cast<BYTE>(level));
    put(1, 4);
    for (int k = 0; k < 7; ++k) put(PaletteType(c, k), 4);
    put(0, 4);
    put(0, 4);
    put(180, 4);
  }
  put(0, 8);
  put(0, 8);
  put(123456, 4);  // last move time
  put(35, 4);     // last move frame
  put(400, 4);    // frames stepped
  put(17, 4);     // stream pointer
  put(4, 4);      // increment
  put(40, 4);     // the think's start frame
  put(30, 4);     // delay
  return b;
}

TEST_F(CChessComponentTest, AHandMadeBlockLoadsItsStateAndThinksOnAtItsFrame) {
  SMachine m;
  const std::vector<BYTE> block = HandMadeBlock();
  ASSERT_EQ(block.size(), 270u);
  ASSERT_EQ(LoadBlock(m, block), 0u);
  const CChessPosition* position = m.chess.GetPosition();
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(m.chess.m_bActive, 1);
  EXPECT_EQ(m.chess.m_bStarted, 1);
  EXPECT_EQ(m.chess.m_ucColourToMove, 1);
  EXPECT_EQ(position->At(ChessSquare(4, 7)), 0x30);
  EXPECT_EQ(position->aSide[1].aSlots[kChessSlotKing], 0x40);
  EXPECT_EQ(position->aSide[0].wKingMoves, 3);
  EXPECT_EQ(m.chess.m_aiLevel[1], 2);
  EXPECT_EQ(m.chess.m_adwPalette[1][3], PaletteType(1, 3));
  EXPECT_EQ(m.chess.m_dwLastMoveTime, 123456u);
  EXPECT_EQ(m.chess.m_iThinkStartFrame, 40);
  EXPECT_EQ(m.chess.GetEngine(1)->m_dwThinkCount, 7u);
  // The keys are those of the board.
  DWORD key1 = 0;
  DWORD key2 = 0;
  ComputeChessKeys(*position, &key1, &key2);
  EXPECT_EQ(position->dwKey1, key1);
  // It saves back to the same bytes.
  EXPECT_EQ(SavedBlock(m), block);
  // The think starts again at the next frame; its move comes at frame 70.
  m.world.m_iFrame = 60;
  CChessPosition board;
  SetupPositionFromText(board, "....k.../......../......../......../......../......../......../....K...");
  m.world.PlacePieces(board);
  m.chess.m_aKing[0] = m.On(ChessSquare(4, 7));
  m.chess.m_aKing[1] = m.On(ChessSquare(4, 0));
  while (m.world.m_iFrame < 69) m.Frame();
  EXPECT_TRUE(m.world.m_Moves.empty());
  m.Frame();
  ASSERT_EQ(m.world.m_Moves.size(), 1u);
  EXPECT_EQ(m.world.Find(m.world.m_Moves[0].id)->info.iOwner, 1);
  EXPECT_EQ(m.chess.GetEngine(1)->m_dwThinkCount, 8u);
}

TEST_F(CChessComponentTest, TheBlocksReaderRefusesWhatDoesNotFitAndKeepsItsState) {
  SMachine m;
  m.Start();
  const std::vector<BYTE> good = SavedBlock(m);
  struct SCase {
    const char* name;
    size_t offset;  // 0: no change
    BYTE value;
    size_t cut;  // bytes taken off the end
    DWORD size;  // 0: as saved
    DWORD code;
  };
  const size_t board = 10;
  const size_t sides = board + 64;
  const size_t engines = sides + 2 * 23;
  const SCase cases[] = {
      {"cut", 0, 0, 1, 0, XXX_E_STREAMREAD},
      {"size one short", 0, 0, 0, 265, XXX_E_BADFORMAT},
      {"size one more", 0, 0, 0, 267, XXX_E_BADFORMAT},
      {"flag 2", 5, 2, 0, 0, XXX_E_BADFORMAT},
      {"piece bit 7", board + 0, 0xE0, 0, 0, XXX_E_BADFORMAT},
      {"piece kind 0", board + 0, 0x40 | 0x01, 0, 0, XXX_E_BADFORMAT},
      {"extra piece", board + 27, 0x08, 0, 0, XXX_E_BADFORMAT},
      {"slot off the board", sides + 0, 0x08, 0, 0, XXX_E_BADFORMAT},
      {"slot elsewhere", sides + 0, 0x33, 0, 0, XXX_E_BADFORMAT},
      {"level 9", engines + 0, 9, 0, 0, XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    std::vector<BYTE> bytes = good;
    if (c.offset != 0) bytes[4 + c.offset - 4] = c.value;
    if (c.size != 0) std::memcpy(bytes.data(), &c.size, 4);
    bytes.resize(bytes.size() - c.cut);
    SMachine other;
    other.Start();
    other.Order(ChessSquare(4, 6), ChessSquare(4, 4));
    const CChessPosition before = *other.chess.GetPosition();
    EXPECT_EQ(LoadBlock(other, bytes), c.code) << c.name;
    EXPECT_EQ(std::memcmp(&before, other.chess.GetPosition(), sizeof before), 0) << c.name;
    EXPECT_EQ(other.chess.m_ucColourToMove, 1) << c.name;
  }
  // The block's last fields (four bytes each, after the two engines and
  // the moved units, the time, frame and think count), refused past their
  // limits and read at them; a pending think for a colour without an
  // engine (level and depth 0) is refused, none pending is read.
  const size_t tail = engines + 2 * 53 + 8 + 8 + 4 + 4 + 4;
  const size_t pointer = tail, increment = tail + 4, start = tail + 8, delay = tail + 12;
  ASSERT_EQ(delay + 4, good.size());
  const struct {
    const char* name;
    size_t offset;
    LONG value;
    bool humanColour;  // colour 0 without an engine
    DWORD code;
  } words[] = {
      {"increment 0", increment, 0, false, XXX_E_BADFORMAT},
      {"increment 1", increment, 1, false, 0},
      {"increment at its limit", increment, static_cast<LONG>(CSyncRand::kMaxIncrement), false, 0},
      {"increment one past", increment, static_cast<LONG>(CSyncRand::kMaxIncrement) + 1, false, XXX_E_BADFORMAT},
      {"pointer past the table", pointer, -1, false, XXX_E_BADFORMAT},
      {"think start -2", start, -2, false, XXX_E_BADFORMAT},
      {"no think pending", start, -1, false, 0},
      {"delay 0", delay, 0, false, XXX_E_BADFORMAT},
      {"delay 1", delay, 1, false, 0},
      {"delay at its limit", delay, kChessMaxMoveDelayFrames, false, 0},
      {"delay one past", delay, kChessMaxMoveDelayFrames + 1, false, XXX_E_BADFORMAT},
      {"a think pending for a colour without an engine", start, 5, true, XXX_E_BADFORMAT},
      {"no think pending for a colour without an engine", start, -1, true, 0},
  };
  for (const auto& w : words) {
    std::vector<BYTE> bytes = good;
    std::memcpy(bytes.data() + w.offset, &w.value, 4);
    if (w.humanColour) {
      ASSERT_EQ(bytes[7], 0) << "colour 0 to move";
      std::memset(bytes.data() + engines, 0, 4);  // level
      bytes[engines + 8] = 0;                      // depth
    }
    SMachine other;
    other.Start();
    other.Order(ChessSquare(4, 6), ChessSquare(4, 4));
    const CChessPosition before = *other.chess.GetPosition();
    EXPECT_EQ(LoadBlock(other, bytes), w.code) << w.name;
    if (w.code == 0) continue;
    EXPECT_EQ(std::memcmp(&before, other.chess.GetPosition(), sizeof before), 0) << w.name;
    EXPECT_EQ(other.chess.m_ucColourToMove, 1) << w.name;
  }
  // The good block reads back.
  SMachine other;
  other.Start();
  EXPECT_EQ(LoadBlock(other, good), 0u);
}

}  // namespace
