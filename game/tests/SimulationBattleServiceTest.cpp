// The battle-simulation service in a headless game of the sample data set:
// four swordsmen of slot 1 against two archers of slot 2, asked for over a
// socket pair, fought out by slot 12's computer player while the game runs
// its frames; the reply comes within the time limit with losses in [0, 1],
// and a fresh process answers the same request with the same 64 bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIBattleSimulation.h"
#include "ai/service/AIBattleService.h"
#include "game/tests/SimulationTestSupport.h"
#include "platform/posix/PosixLocalSocket.h"
#include "world/entities/EntityTypes.h"

namespace {

// Three players on an empty meadow; slots 1 and 2 are enemies.
const char kBattleDescription[] =
    "name Battle Field\n"
    "author Vorna team\n"
    "description An empty meadow for the battle service.\n"
    "players 3\n"
    "map 64 64 1 Meadow\n"
    "start 0 8 8 1\n"
    "start 1 56 8 1\n"
    "start 2 8 56 1\n"
    "player 0 2 100 0\n"
    "player 1 2 100 1\n"
    "player 2 2 100 2\n"
    "force 0 0\n"
    "force 1 1\n"
    "force 2 2\n"
    "unit 1268 0 8 8\n";

constexpr DWORD kSwordsmanId = 12;
constexpr DWORD kArcherId = 22;
constexpr LONG kBattleFrames = 4000;

void PutRequestWord(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

std::vector<BYTE> BattleRequest() {
  std::vector<BYTE> bytes;
  PutRequestWord(bytes, 2);
  const struct {
    DWORD id;
    DWORD count;
  } teams[] = {{kSwordsmanId, 4}, {kArcherId, 2}};
  for (const auto& team : teams) {
    PutRequestWord(bytes, team.count);
    for (DWORD i = 0; i < team.count; ++i) {
      bytes.resize(bytes.size() + 20, 0);
      PutRequestWord(bytes, GetEntityTypeIndexByUniqueId(team.id));
      PutRequestWord(bytes, team.id);
      bytes.resize(bytes.size() + 4, 0);
    }
  }
  return bytes;
}

class SimulationBattleService : public SimTestRunFixture {
 protected:
  SimulationBattleService() : SimTestRunFixture("vorna-battle-service-") {}

  // One fresh process: the game, the request, the frames until the reply;
  // the reply's bytes in hex go to the file (the child's answer says what
  // failed).
  int Battle(const std::string& name) {
    const std::string replyPath = (m_Folder / (name + ".reply")).string();
    SSimulationOptions options = FolderOptions("", kBattleFrames);
    options.strScenario.clear();
    options.strScenarioDescription = kBattleDescription;
    return SimTestInChild([&] {
      std::FILE* out = std::fopen((m_Folder / (name + ".out")).c_str(), "wb");
      std::FILE* err = std::fopen((m_Folder / (name + ".err")).c_str(), "wb");
      CHILD_CHECK(out != nullptr && err != nullptr);
      // A failed check ends the child at once: the reports must be out.
      std::setvbuf(err, nullptr, _IONBF, 0);
      SAIBattleServiceFacts facts;
      facts.pfnIsOneMachine = [] { return true; };
      facts.pfnExit = [] {};
      AISetBattleServiceFacts(&facts);
      CSimulation run(options, out, err);
      CHILD_CHECK(run.Start());
      CHILD_CHECK(GetEntityTypeIndexByUniqueId(kSwordsmanId) != 0);
      CHILD_CHECK(GetEntityTypeIndexByUniqueId(kArcherId) != 0);
      int pair[2];
      CHILD_CHECK(XxxLocalPair(pair) == eXxxLocalOk);
      CAIBattleService service;
      service.Adopt(pair[0], XxxLocalUser());
      const std::vector<BYTE> request = BattleRequest();
      CHILD_CHECK(XxxSendLocal(pair[1], request.data(), request.size(), 1000) == eXxxLocalOk);
      service.Poll();
      CHILD_CHECK(service.IsSimulating());
      CHILD_CHECK(AIIsBattleSimulationRunning());
      // The session's frame runs the server frames back to back while the
      // simulation lasts: one step of the runner holds the whole battle
      // (the runner reports the frames it did not expect).
      const LONG before = run.GetFrame();
      while (AIIsBattleSimulationRunning() && !run.AtEnd()) run.Step();
      std::fprintf(err, "steps %ld\n", static_cast<long>(run.GetFrame() - before));
      CHILD_CHECK(!AIIsBattleSimulationRunning());
      service.Poll();
      std::vector<BYTE> reply(128);
      std::size_t got = 0;
      CHILD_CHECK(XxxReceiveLocal(pair[1], reply.data(), reply.size(), &got) == eXxxLocalOk);
      CHILD_CHECK(got == 64);
      reply.resize(got);
      DWORD words[16];
      std::memcpy(words, reply.data(), sizeof(words));
      CHILD_CHECK(words[0] == 1);
      CHILD_CHECK(words[1] <= 150000);
      float results[12];
      std::memcpy(results, reply.data() + 8, sizeof(results));
      for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 4; ++i) CHILD_CHECK(results[6 * set + i] >= 0.0f && results[6 * set + i] <= 1.0f);
      CHILD_CHECK(words[14] == 0 && words[15] == 0);
      std::FILE* file = std::fopen(replyPath.c_str(), "wb");
      CHILD_CHECK(file != nullptr);
      for (BYTE b : reply) std::fprintf(file, "%02x", b);
      std::fprintf(file, "\nframe %ld duration %u losses %g %g\n", static_cast<long>(run.GetFrame()), words[1],
                   results[0], results[1]);
      std::fclose(file);
      XxxCloseLocal(pair[1]);
      std::fclose(out);
      std::fclose(err);
      return 0;
    });
  }
};

TEST_F(SimulationBattleService, FourSwordsmenAgainstTwoArchersAnswerTheSameInTwoFreshProcesses) {
  ASSERT_EQ(Battle("first"), 0) << SimTestReadText(m_Folder / "first.err");
  ASSERT_EQ(Battle("second"), 0) << SimTestReadText(m_Folder / "second.err");
  const std::string first = SimTestReadText(m_Folder / "first.reply");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, SimTestReadText(m_Folder / "second.reply"));
}

}  // namespace
