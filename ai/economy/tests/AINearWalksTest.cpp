// The walks kept for one AI step: a later player of the step is answered
// from the first one's list in the walk's order; the list is walked again
// at the next frame, at a second think of one player in a frame, when one
// of its entities has another unique number, and when a player is made;
// outside a think every ask walks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/economy/AINearWalks.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"
#include "world/entities/Entity.h"

namespace {

struct SNearWalksFake {
  static inline std::vector<SEntity*> answer;
  static inline int walks = 0;
  static inline bool fails = false;
  static bool Walk(const SAINearWalkKey&, void (*visit)(SEntity*, void*), void* context) {
    ++walks;
    if (fails) return false;
    for (SEntity* entity : answer) visit(entity, context);
    return true;
  }
};

void NearWalksCollect(SEntity* entity, void* context) { static_cast<std::vector<SEntity*>*>(context)->push_back(entity); }

class AINearWalks : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    for (int i = 0; i < 3; ++i) {
      m_Entities[i].Id.wId = static_cast<WORD>(10 + i);
      m_Entities[i].Id.uqId = static_cast<DWORD>(100 + i);
    }
    SNearWalksFake::answer = {&m_Entities[2], &m_Entities[0], &m_Entities[1]};
    SNearWalksFake::walks = 0;
    SNearWalksFake::fails = false;
    m_pFirst = &NewPlayer(1);
    m_pSecond = &NewPlayer(2);
    AIForgetNearWalks();
    AIResetNearWalkCounts();
    AISetNearWalkChecking(false);
  }
  void TearDown() override {
    AISetNearWalkChecking(false);
    AIForgetNearWalks();
    g_pAICurrentPlayer = nullptr;
    AITest::TearDown();
  }
  // The entities one ask of the player visits (thinking, at the frame).
  std::vector<SEntity*> Ask(CAIPlayer* player, DWORD frame, const SAINearWalkKey& key = {nullptr, 5, 6, 20},
                            bool thinking = true) {
    SAITestClock::dwFrame = frame;
    g_pAICurrentPlayer = player;
    player->m_bThinking = thinking ? 1 : 0;
    std::vector<SEntity*> seen;
    AIWalkNear(key, &SNearWalksFake::Walk, &NearWalksCollect, &seen);
    player->m_bThinking = 0;
    return seen;
  }

  SEntity m_Entities[3];
  CAIPlayer* m_pFirst = nullptr;
  CAIPlayer* m_pSecond = nullptr;
};

TEST_F(AINearWalks, ALaterPlayerOfTheStepGetsTheFirstWalksListInItsOrder) {
  const std::vector<SEntity*> first = Ask(m_pFirst, 30);
  const std::vector<SEntity*> second = Ask(m_pSecond, 30);
  EXPECT_EQ(first, SNearWalksFake::answer);
  EXPECT_EQ(second, SNearWalksFake::answer);
  EXPECT_EQ(SNearWalksFake::walks, 1);
  EXPECT_EQ(AIGetNearWalkCounts().dwWalks, 1u);
  EXPECT_EQ(AIGetNearWalkCounts().dwAnswered, 1u);
  // Another centre, radius or world is a walk of its own.
  for (const SAINearWalkKey key : {SAINearWalkKey{nullptr, 5, 7, 20}, SAINearWalkKey{nullptr, 5, 6, 21},
                                   SAINearWalkKey{reinterpret_cast<const CWorldAttribute*>(&m_Entities[0]), 5, 6, 20}})
    (void)Ask(m_pSecond, 30, key);
  EXPECT_EQ(SNearWalksFake::walks, 4);
}

// What makes the kept list walk again, case by case.
TEST_F(AINearWalks, TheListIsWalkedAgainWhenItMayNoLongerHold) {
  enum EChange { eNextFrame, eOtherUnique, eWalkerAsksAgain, eSameThinkerAgain, ePlayerMade };
  struct SCase {
    const char* what;
    EChange change;
  };
  const SCase cases[] = {
      {"the next frame", eNextFrame},
      {"an entity with another unique number", eOtherUnique},
      {"the player that walked it asking again in its think", eWalkerAsksAgain},
      {"the first player thinking again in the frame", eSameThinkerAgain},
      {"a player made", ePlayerMade},
  };
  for (const SCase& each : cases) {
    SCOPED_TRACE(each.what);
    AIForgetNearWalks();
    m_Entities[1].Id.uqId = 101;
    SNearWalksFake::walks = 0;
    (void)Ask(m_pFirst, 30);
    DWORD frame = 30;
    CAIPlayer* asker = m_pSecond;
    switch (each.change) {
      case eNextFrame:
        frame = 33;
        break;
      case eOtherUnique:
        m_Entities[1].Id.uqId = 777;
        break;
      case eWalkerAsksAgain:
        asker = m_pFirst;
        break;
      case eSameThinkerAgain:
        ++m_pFirst->m_dwPassStamp;
        asker = m_pFirst;
        break;
      case ePlayerMade:
        (void)NewPlayer(3);
        break;
    }
    EXPECT_EQ(Ask(asker, frame), SNearWalksFake::answer);
    EXPECT_EQ(SNearWalksFake::walks, 2);
  }
  // Unchanged, the second player is answered without a walk.
  AIForgetNearWalks();
  SNearWalksFake::walks = 0;
  (void)Ask(m_pFirst, 39);
  (void)Ask(m_pSecond, 39);
  EXPECT_EQ(SNearWalksFake::walks, 1);
}

TEST_F(AINearWalks, OutsideAThinkAndAfterAFailedWalkEveryAskWalks) {
  (void)Ask(m_pFirst, 30, {nullptr, 5, 6, 20}, false);
  (void)Ask(m_pSecond, 30, {nullptr, 5, 6, 20}, false);
  EXPECT_EQ(SNearWalksFake::walks, 2);
  EXPECT_EQ(AIGetNearWalkCounts().dwAnswered, 0u);
  SNearWalksFake::fails = true;
  EXPECT_TRUE(Ask(m_pFirst, 30).empty());
  SNearWalksFake::fails = false;
  EXPECT_EQ(Ask(m_pSecond, 30), SNearWalksFake::answer);
  EXPECT_EQ(SNearWalksFake::walks, 4);
}

TEST_F(AINearWalks, CheckingCountsAKeptListThatDiffersFromANewWalk) {
  AISetNearWalkChecking(true);
  (void)Ask(m_pFirst, 30);
  EXPECT_EQ(Ask(m_pSecond, 30), SNearWalksFake::answer);
  EXPECT_EQ(AIGetNearWalkCounts().dwMismatches, 0u);
  // A world that changed between the players' thinks (which the game's
  // step never does): the kept answer stands, the difference is counted.
  const std::vector<SEntity*> kept = SNearWalksFake::answer;
  SNearWalksFake::answer.pop_back();
  CAIPlayer& third = NewPlayer(4);
  AIForgetNearWalks();
  SNearWalksFake::answer = kept;
  (void)Ask(m_pFirst, 36);
  SNearWalksFake::answer.pop_back();
  EXPECT_EQ(Ask(&third, 36), kept);
  EXPECT_EQ(AIGetNearWalkCounts().dwMismatches, 1u);
}

}  // namespace
