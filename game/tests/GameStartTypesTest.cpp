// The entity types of a game start are read afresh from the game data: the
// start-up steps that scale values (the production time into milliseconds,
// the move rates made from the move time) change each value once, however
// many games this process started before.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityTypePasses.h"
#include "world/entities/EntityTypes.h"

namespace {

// The sample's peasant: a move time of 333.333344 and a production time of
// 15 seconds in the game data. Its path rate is made from that time; the
// start-up pass then halves the move time of a unit on the world, once.
constexpr DWORD kPeasant = 1001;

// The peasant as one start makes it: 0 when it is, else the failed check's
// line.
int CheckPeasantOfOneStart() {
  CHILD_CHECK(StartGameEntityTypes(g_GameData) == 0);
  FinishEntityTypesAfterLoad();
  ApplyServerRulesToEntityTypes();
  const SEntityType* peasant = GetEntityTypeByUniqueId(kPeasant);
  CHILD_CHECK(peasant != nullptr && peasant->MoveShell && peasant->OnProduceShell);
  CHILD_CHECK(peasant->MoveShell->fMoveTime == 333.333344f * 0.5f);
  CHILD_CHECK(peasant->MoveShell->fPathUnitPerFrame == kMoveRateScale / 333.333344f);
  CHILD_CHECK(peasant->OnProduceShell->fBuildTime == 15000.0f);
  return 0;
}

TEST(GameStartTypes, ASecondGameFromTheSameDataScalesNothingTwice) {
  const int answer = SimTestInChild([] {
    // A whole short game first, then two starts of the types alone.
    SSimulationOptions options;
    options.strScenario = "Sample.scn";
    options.iLastFrame = 2;
    std::FILE* out = std::fopen("/dev/null", "wb");
    std::FILE* err = std::fopen("/dev/null", "wb");
    CHILD_CHECK(out != nullptr && err != nullptr);
    const int status = RunSimulation(options, out, err);
    std::fclose(out);
    std::fclose(err);
    CHILD_CHECK(status == kSimExitOk);
    for (int start = 0; start < 2; ++start)
      if (const int failed = CheckPeasantOfOneStart(); failed != 0) return failed;
    ReleaseEntityTypes();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
