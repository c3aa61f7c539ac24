// The sample chess scenario (Scenarios\Chess.scn): its Uuid makes the game a
// chess game, and in the first frames the chess component finds each side's
// marker and palette and maps the board of its units.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/ChessComponent.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace chess_meadow_test {

class ChessMeadowRun : public SimTestRunFixture {
 protected:
  ChessMeadowRun() : SimTestRunFixture("vorna-chessmeadow-") {}
};

TEST_F(ChessMeadowRun, TheComponentSetsTheBoardUpFromTheScenariosUnits) {
  SSimulationOptions options = FolderOptions("Chess.scn", 20);
  options.strScriptText = "";
  const int answer = SimTestInChild([&] {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    if (sink == nullptr) return 98;
    int status = 0;
    {
      CSimulation run(options, sink, sink);
      if (!run.Start()) status = 1;
      while (status == 0 && !run.AtEnd())
        if (!run.Step()) status = 2;
      if (status == 0 && (g_bChessScenario != 1 || g_AXChess.m_bActive == 0)) status = 3;
      if (status == 0 && g_AXChess.m_bStarted != 1) status = 4;
      // Pawn, bishop, knight, rook, queen and king of both sides.
      const DWORD palette[6] = {12, 36, 23, 30, 28, 35};
      for (int c = 0; c < 2 && status == 0; ++c)
        for (int k = 0; k < 6; ++k)
          if (g_AXChess.m_adwPalette[c][k] != palette[k]) {
            std::fprintf(stderr, "colour %d kind %d: %u\n", c, k + 1, g_AXChess.m_adwPalette[c][k]);
            status = 5;
          }
      // The computer's side plays at its difficulty's level.
      if (status == 0 && (g_AXChess.m_aiLevel[0] != 0 || g_AXChess.m_aiLevel[1] < 2)) status = 6;
    }
    std::fclose(sink);
    return status;
  });
  EXPECT_EQ(answer, 0);
}

// The engine's moves of a run: "chess <frame>: colour <c> <f>,<r> to
// <f>,<r> thought from <frame>".
struct SChessMoveLine {
  long frame = 0;
  int colour = -1;
  long thought = 0;
  std::string text;
};

std::vector<SChessMoveLine> ChessMoveLines(const std::string& out) {
  std::vector<SChessMoveLine> moves;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("chess ", 0) != 0) continue;
    SChessMoveLine move;
    move.text = line;
    char from[8] = {};
    char to[8] = {};
    if (std::sscanf(line.c_str(), "chess %ld: colour %d %7s to %7s thought from %ld", &move.frame, &move.colour, from, to,
                    &move.thought) != 5)
      move.colour = -1;
    moves.push_back(move);
  }
  return moves;
}

// Both colours played by the engine at level 4, the move 4 frames after
// its think's start (or once the last move's walk ended): the 40th move is
// made at frame 3,656.
SSimulationOptions EngineGame(SSimulationOptions options) {
  options.strScriptText = "";
  options.dwComputerSlots = 1u << 0;
  options.iChessLevel = 4;
  options.iChessDelayFrames = 4;
  return options;
}

constexpr LONG kEngineGameFrames = 3660;
constexpr LONG kEngineGameDelay = 4;
// How long the slowed machine's engine thread waits before each think.
constexpr LONG kSlowThreadMs = 60;

// Every line names a colour, alternating from colour 0, each move at least
// the delay after its think's start and after the move before.
void ExpectEngineMoves(const std::vector<SChessMoveLine>& moves) {
  long last = 0;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const SChessMoveLine& move = moves[i];
    EXPECT_EQ(move.colour, static_cast<int>(i % 2)) << move.text;
    EXPECT_GE(move.frame, move.thought + kEngineGameDelay) << move.text;
    EXPECT_GT(move.thought, last) << move.text;
    last = move.frame;
  }
}

TEST_F(ChessMeadowRun, EnginesOnBothSidesMoveAtTheSameFramesOnASlowerMachine) {
  // One machine as it comes, the other with its engine thread held back
  // before every think: the second compares every gathering, state and
  // engine move with the first's output and must agree.
  const SRun quick = Run(EngineGame(FolderOptions("Chess.scn", kEngineGameFrames)), "quick");
  ASSERT_EQ(quick.status, kSimExitOk) << quick.errors;
  SSimulationOptions slowed = EngineGame(FolderOptions("Chess.scn", kEngineGameFrames));
  slowed.iChessThreadDelayMs = kSlowThreadMs;
  slowed.strExpectPath = (m_Folder / "quick.out").string();
  const SRun slow = Run(slowed, "slow");
  ASSERT_EQ(slow.status, kSimExitOk) << slow.errors;
  EXPECT_EQ(slow.out, quick.out);
  const std::vector<SChessMoveLine> moves = ChessMoveLines(quick.out);
  int perColour[2] = {0, 0};
  for (const SChessMoveLine& move : moves)
    if (move.colour == 0 || move.colour == 1) ++perColour[move.colour];
  EXPECT_GE(perColour[0], 20);
  EXPECT_GE(perColour[1], 20);
  ExpectEngineMoves(moves);
  // Moves were made on the board: each side lost pieces to the other.
  EXPECT_NE(quick.states.back().find("player 0 units"), std::string::npos);
  EXPECT_EQ(quick.states.back().find("player 0 units 23 "), std::string::npos) << quick.states.back();
  EXPECT_EQ(quick.states.back().find("player 1 units 23 "), std::string::npos) << quick.states.back();
}

TEST_F(ChessMeadowRun, AnEngineMoveOtherThanTheExpectedOnesIsOutOfSync) {
  // The first engine move of a short run, given another frame in the
  // expected output: the run names it and ends with status 2.
  const SRun first = Run(EngineGame(FolderOptions("Chess.scn", 60)), "first");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  const std::vector<SChessMoveLine> moves = ChessMoveLines(first.out);
  ASSERT_FALSE(moves.empty()) << first.out;
  std::string changed = first.out;
  const std::size_t at = changed.find(moves[0].text);
  ASSERT_NE(at, std::string::npos);
  const std::string moved = "chess " + std::to_string(moves[0].frame + 1) + moves[0].text.substr(moves[0].text.find(':'));
  changed.replace(at, moves[0].text.size(), moved);
  std::ofstream(m_Folder / "changed.out", std::ios::binary) << changed;
  SSimulationOptions compared = EngineGame(FolderOptions("Chess.scn", 60));
  compared.strExpectPath = (m_Folder / "changed.out").string();
  const SRun second = Run(compared, "second");
  EXPECT_EQ(second.status, kSimExitOutOfSync) << second.errors;
  EXPECT_NE(second.errors.find("expected \"" + moved + "\""), std::string::npos) << second.errors;
}

TEST_F(ChessMeadowRun, AGameSavedDuringAThinkCarriesItsMoveOutAtTheSameFrame) {
  // Saved at frame 4, while the first think (started at frame 2) waits for
  // its move at frame 6, and at frame 150, while the second side's think
  // waits for the first move's walk to end; each continued in a fresh
  // process with the uninterrupted run's output to compare with.
  constexpr LONG kFrames = 600;
  SSimulationOptions options = EngineGame(FolderOptions("Chess.scn", kFrames));
  SSimulationOptions saving = options;
  saving.extraSaves.emplace_back(4, "early.sav");
  saving.extraSaves.emplace_back(150, "walking.sav");
  const SRun whole = Run(saving, "whole");
  ASSERT_EQ(whole.status, kSimExitOk) << whole.errors;
  const std::vector<SChessMoveLine> moves = ChessMoveLines(whole.out);
  ASSERT_GE(moves.size(), 4u) << whole.out;
  ExpectEngineMoves(moves);
  for (const LONG saved : {4L, 150L}) {
    // A think of the run is pending at the frame of the save.
    bool pending = false;
    for (const SChessMoveLine& move : moves) pending = pending || (move.thought <= saved && move.frame > saved);
    EXPECT_TRUE(pending) << "no think pending at frame " << saved;
    SSimulationOptions continued = options;
    continued.strScenario.clear();
    continued.strLoadPath = SimTestContinuedSave(m_Folder / (saved == 4 ? "early.sav" : "walking.sav")).string();
    continued.strExpectPath = (m_Folder / "whole.out").string();
    // The continued machine is the slower one.
    continued.iChessThreadDelayMs = kSlowThreadMs;
    const SRun loaded = Run(continued, saved == 4 ? "early" : "walking");
    ASSERT_EQ(loaded.status, kSimExitOk) << loaded.errors;
    std::vector<std::string> expected;
    for (const SChessMoveLine& move : moves)
      if (move.frame > saved) expected.push_back(move.text);
    std::vector<std::string> played;
    for (const SChessMoveLine& move : ChessMoveLines(loaded.out)) played.push_back(move.text);
    EXPECT_EQ(played, expected) << "continued from frame " << saved;
    EXPECT_EQ(loaded.states, std::vector<std::string>(whole.states.begin() + saved / 30, whole.states.end()));
  }
}

TEST_F(ChessMeadowRun, TheSquireVariantSetsItsSevenPiecesUpAndItsEnginesPlay) {
  // Scenarios\ChessSquires.scn: its Uuid plays the variant, whose
  // palettes have the squire seventh and whose pawns of files 1 and 6 are
  // squires; both sides' engines move.
  SSimulationOptions options = EngineGame(FolderOptions("ChessSquires.scn", 420));
  options.iChessLevel = 2;
  const std::string out = (m_Folder / "squires.out").string();
  const int answer = SimTestInChild([&] {
    std::FILE* sink = std::fopen(out.c_str(), "wb");
    if (sink == nullptr) return 98;
    int status = 0;
    {
      CSimulation run(options, sink, sink);
      if (!run.Start()) status = 1;
      // The set-up, before the first engine move is carried out.
      while (status == 0 && g_AXChess.m_bStarted == 0 && !run.AtEnd())
        if (!run.Step()) status = 2;
      if (status == 0 && (g_ucChessOption != 1 || g_AXChess.m_bStarted != 1)) status = 3;
      const DWORD palette[7] = {12, 36, 23, 30, 28, 35, 27};
      for (int c = 0; c < 2 && status == 0; ++c) {
        if (g_AXChess.m_aiLevel[c] != 2) status = 4;
        for (int k = 0; k < 7; ++k)
          if (g_AXChess.m_adwPalette[c][k] != palette[k]) status = 5;
        // Files 1 and 6 of the pawn rank hold squires, the others pawns.
        const int pawnRank = c == 0 ? 6 : 1;
        for (int file = 0; file < 8 && status == 0 && g_AXChess.GetPosition() != nullptr; ++file) {
          const BYTE piece = g_AXChess.GetPosition()->At(ChessSquare(file, pawnRank));
          const int kind = file == 1 || file == 6 ? kChessIPiece : kChessPawn;
          if (piece == 0 || ChessKindOf(piece) != kind || ChessColourOf(piece) != c) status = 6;
        }
      }
      while (status == 0 && !run.AtEnd())
        if (!run.Step()) status = 7;
    }
    std::fclose(sink);
    return status;
  });
  ASSERT_EQ(answer, 0);
  const std::vector<SChessMoveLine> moves = ChessMoveLines(SimTestReadText(out));
  ASSERT_GE(moves.size(), 4u);
  ExpectEngineMoves(moves);
}

}  // namespace chess_meadow_test
