// The walks around the depots that the computer players of one AI step
// share: in the sample skirmish with both players computer players, every
// answer from a kept list is checked against a walk of its own, and the
// two must never differ.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/economy/AINearWalks.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace {

class SimulationAiNearWalks : public SimTestRunFixture {
 protected:
  SimulationAiNearWalks() : SimTestRunFixture("vorna-ai-near-walks-") {}
};

TEST_F(SimulationAiNearWalks, EveryKeptAnswerEqualsANewWalk) {
  SSimulationOptions options = FolderOptions("Skirmish.scn", 1800);
  options.dwComputerSlots = 1u << 0;
  const std::string counts = (m_Folder / "counts.txt").string();
  const int answer = SimTestInChild([&] {
    std::FILE* out = std::fopen((m_Folder / "run.out").c_str(), "wb");
    std::FILE* err = std::fopen((m_Folder / "run.err").c_str(), "wb");
    if (out == nullptr || err == nullptr) return 98;
    AISetRaceTacticsEnabled(true);
    AISetNearWalkChecking(true);
    AIResetNearWalkCounts();
    int status = kSimExitOk;
    {
      CSimulation run(options, out, err);
      if (!run.Start()) status = kSimExitFailed;
      while (status == kSimExitOk && !run.AtEnd())
        if (!run.Step()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
      if (status == kSimExitOk && !run.Finish()) status = run.Failed() ? kSimExitFailed : kSimExitOutOfSync;
    }
    std::fclose(out);
    std::fclose(err);
    const SAINearWalkCounts made = AIGetNearWalkCounts();
    if (std::FILE* file = std::fopen(counts.c_str(), "wb")) {
      std::fprintf(file, "%u %u %u\n", made.dwWalks, made.dwAnswered, made.dwMismatches);
      std::fclose(file);
    }
    return 10 + status;
  });
  ASSERT_EQ(answer, 10 + kSimExitOk) << SimTestReadText(m_Folder / "run.err");
  unsigned walks = 0, answered = 0, mismatches = 0;
  ASSERT_EQ(std::sscanf(SimTestReadText(counts).c_str(), "%u %u %u", &walks, &answered, &mismatches), 3);
  // Both computer players (and the neutral slots) ask around the same
  // depots once a second: most asks are answered from a kept list.
  EXPECT_GT(walks, 0u);
  EXPECT_GT(answered, walks);
  EXPECT_EQ(mismatches, 0u);
  std::printf("near walks: %u walked, %u answered from kept lists, %u different\n", walks, answered, mismatches);
}

}  // namespace
