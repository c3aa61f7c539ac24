// The sample chess scenario (Scenarios\Chess.scn): its Uuid makes the game a
// chess game, and in the first frames the chess component finds each side's
// marker and palette and maps the board of its units.
#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace chess_meadow_test
