#include <vector>

#include "game/players/tests/PlayerTestSupport.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/tests/GameServerTestSupport.h"

namespace {

// A scripted draw: answers from a list (0 when it runs out, or the last
// position with bLast) and records every range asked for.
struct SScript {
  std::vector<DWORD> answers;
  bool bLast = false;
  std::vector<DWORD> ranges;
  CPlayer::PFN_START_DRAW Draw() {
    return [this](DWORD range) {
      ranges.push_back(range);
      if (bLast) return range - 1;
      const DWORD n = ranges.size() - 1;
      return n < answers.size() ? answers[n] : 0u;
    };
  }
};

class PlayerStartTest : public PlayerTableTest {
 protected:
  // Players 0..count-1 as enemies of each other.
  void Players(int count) {
    for (int id = 0; id < count; ++id) Join(id, kPlayerTypeHuman, id);
    for (int a = 0; a < count; ++a)
      for (int b = 0; b < count; ++b)
        if (a != b) CPlayer::SetRelation(a, b, kRelationEnemy, false, false);
  }
  std::vector<LONG> Table(int count) {
    std::vector<LONG> out;
    for (int id = 0; id < count; ++id) out.push_back(CPlayer::GetScenarioIdOf(id));
    return out;
  }
  bool m_abExists[kPlayerStartClasses] = {true, true, true, true, true, true};
};

TEST_F(PlayerStartTest, DrawsPlaceEachPlayerFromThePoolInDrawOrder) {
  Players(4);
  SScript first;
  CPlayer::AssignRandomStartLocations(m_abExists, first.Draw());
  EXPECT_EQ(Table(4), (std::vector<LONG>{0, 1, 2, 3}));
  // Player, then location: the list sizes as they shrink.
  EXPECT_EQ(first.ranges, (std::vector<DWORD>{4, 6, 3, 5, 2, 4, 1, 3}));
  SScript last;
  last.bLast = true;
  CPlayer::AssignRandomStartLocations(m_abExists, last.Draw());
  EXPECT_EQ(Table(4), (std::vector<LONG>{2, 3, 4, 5}));
  // The same draws give the same table.
  SScript again;
  again.bLast = true;
  CPlayer::AssignRandomStartLocations(m_abExists, again.Draw());
  EXPECT_EQ(Table(4), (std::vector<LONG>{2, 3, 4, 5}));
  EXPECT_EQ(again.ranges, last.ranges);
  EXPECT_EQ(CPlayer::GetScenarioIdOf(12), 27);
  EXPECT_EQ(CPlayer::GetScenarioIdOf(14), 27);
}

TEST_F(PlayerStartTest, AnAllyTakesALocationOfClassTwoTowardsItsTeam) {
  Players(3);
  CPlayer::SetRelation(0, 1, kRelationAlly, false, false);
  CPlayer::SetRelation(1, 0, kRelationAlly, false, false);
  // Location 4 is of class 2 towards location 0, location 2 of class 1.
  P(4).m_aiStartClasses[0] = 2;
  P(2).m_aiStartClasses[0] = 1;
  SScript script;
  CPlayer::AssignRandomStartLocations(m_abExists, script.Draw());
  EXPECT_EQ(CPlayer::GetScenarioIdOf(0), 0);
  EXPECT_EQ(CPlayer::GetScenarioIdOf(1), 4);
  EXPECT_EQ(CPlayer::GetScenarioIdOf(2), 1);
  // Without a class-2 location the class-1 one comes next.
  P(4).m_aiStartClasses[0] = 0;
  CPlayer::AssignRandomStartLocations(m_abExists, script.Draw());
  EXPECT_EQ(CPlayer::GetScenarioIdOf(1), 2);
}

TEST_F(PlayerStartTest, PoolAtTheLimitAndOnePast) {
  Players(3);
  bool two[kPlayerStartClasses] = {true, true};
  bool three[kPlayerStartClasses] = {true, true, true};
  SScript script;
  CPlayer::AssignRandomStartLocations(three, script.Draw());
  EXPECT_EQ(Table(3), (std::vector<LONG>{0, 1, 2}));
  CPlayer::AssignRandomStartLocations(two, script.Draw());
  EXPECT_EQ(Table(3), (std::vector<LONG>{0, 1, 27}));
}

TEST_F(PlayerStartTest, PlayersOutsideTheDrawKeepTheirOwnLocationOrNone) {
  Players(4);
  g_PlayerSession.dwFlags = kSessionCustomGame;
  P(1).ScenarioDefinition().ucFirstFlag = 0;  // fixed start
  ASSERT_TRUE(P(3).SetObserver());
  // Location 1 is not in the pool either.
  SScript script;
  CPlayer::AssignRandomStartLocations(m_abExists, script.Draw());
  EXPECT_EQ(Table(4), (std::vector<LONG>{0, 1, 2, 27}));
}

// The synchronised stream: a fixed table and start give a pinned table, the
// draws take exactly one value each (player, then location, for each of
// four players), and a second run from the same start gives the same
// table.
TEST_F(PlayerStartTest, SynchronisedStreamGivesThePinnedTable) {
  const std::vector<BYTE> file = MakeSyncRandFile(100, 1000);
  ASSERT_EQ(CSyncRand::st_LoadFromBytes(file.data(), file.size()), 0u);
  std::vector<std::vector<LONG>> tables;
  std::vector<DWORD> after;
  for (int run = 0; run < 2; ++run) {
    Players(4);
    CSyncRand::st_Global.IniMode(0, 0, 0);
    CPlayer::AssignRandomStartLocations(m_abExists);
    tables.push_back(Table(4));
    after.push_back(CSyncRand::st_Global.Next());
    CPlayer::InitGame();
  }
  // The same stream without the draw, eight values on.
  CSyncRand::st_Global.IniMode(0, 0, 0);
  for (int i = 0; i < 8; ++i) CSyncRand::st_Global.Next();
  const DWORD eighthOn = CSyncRand::st_Global.Next();
  CSyncRand::st_Free();
  CSyncRand::st_Global.IniMode(0, 0, 0);  // no table left behind
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_EQ(tables[0], (std::vector<LONG>{3, 1, 4, 2}));
  EXPECT_EQ(after[0], after[1]);
  EXPECT_EQ(after[0], eighthOn);
}

}  // namespace
