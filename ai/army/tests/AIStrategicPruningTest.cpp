// The work the strategic army's think leaves out: a hold-node search asks
// only the enemy blocks that were not beyond reach where it last asked them
// all, while its probes stay within the others' slack; and the think asks
// whether its army has a leader without the distances past the first
// member that would be one. Both answer as the full work does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/tactics/tests/AITacticsTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

using CStrategicPruned = CAITactics_Army_Strategic1;

class AIStrategicPruning : public AITacticsWorld {
 protected:
  void SetUp() override {
    AITacticsWorld::SetUp();
    AIEnsureMilitary(&Player())->m_bAttackMode = 0;
  }
};

// Every cell within the slack of a place beyond reach is beyond reach too,
// and the slack is the most: one more cell towards the place along its
// larger axis is not.
TEST_F(AIStrategicPruning, EveryCellWithinTheSlackIsBeyondReachAndOneMoreTowardsThePlaceIsNot) {
  InitDistanceTable();
  CAIP_MilitaryEB* block = EnemyBlock(60, 40, 1);
  SAIMassPlace place(*block);
  std::mt19937 random(20270101u);
  int beyond = 0;
  int near = 0;
  int tight = 0;
  for (int round = 0; round < 160; ++round) {
    place.cell = CellPos{static_cast<SHORT>(random() % 300), static_cast<SHORT>(random() % 300), 0};
    place.fRadius = static_cast<float>(random() % 4000) / 100.0f - (round % 7 == 0 ? 5.0f : 0.0f);
    const float radius = round % 3 == 0 ? CStrategicPruned::kProbeReach : static_cast<float>(random() % 6000) / 100.0f;
    const CellPos cell{static_cast<SHORT>(random() % 300), static_cast<SHORT>(random() % 300), 0};
    const LONG slack = CStrategicPruned::BeyondReachSlack(place, cell, radius);
    ASSERT_EQ(slack >= 0, CStrategicPruned::IsPlaceBeyondReach(place, cell, radius)) << round;
    if (slack < 0) {
      ++near;
      continue;
    }
    ++beyond;
    // The border of the square of the slack around the cell (the cells
    // nearest the place lie on it) and cells inside it.
    std::vector<std::pair<LONG, LONG>> offsets;
    for (LONG a : {-slack, LONG{0}, slack})
      for (LONG b : {-slack, LONG{0}, slack}) offsets.emplace_back(a, b);
    const LONG side = 2 * slack + 1;
    for (int i = 0; i < 24; ++i) {
      const LONG t = static_cast<LONG>(random() % static_cast<unsigned>(side)) - slack;
      offsets.insert(offsets.end(), {{t, -slack}, {t, slack}, {-slack, t}, {slack, t}});
      offsets.emplace_back(static_cast<LONG>(random() % static_cast<unsigned>(side)) - slack,
                           static_cast<LONG>(random() % static_cast<unsigned>(side)) - slack);
    }
    for (const auto& [dx, dy] : offsets) {
      const CellPos other{static_cast<SHORT>(cell.x + dx), static_cast<SHORT>(cell.y + dy), 0};
      ASSERT_TRUE(CStrategicPruned::IsPlaceBeyondReach(place, other, radius))
          << round << ": " << dx << " " << dy << " of slack " << slack;
    }
    // One cell more towards the place along its larger axis.
    const int ax = place.cell.x - cell.x;
    const int ay = place.cell.y - cell.y;
    const bool alongX = (ax < 0 ? -ax : ax) >= (ay < 0 ? -ay : ay);
    const LONG step = slack + 1;
    CellPos closer = cell;
    if (alongX)
      closer.x = static_cast<SHORT>(cell.x + (ax < 0 ? -step : step));
    else
      closer.y = static_cast<SHORT>(cell.y + (ay < 0 ? -step : step));
    if (CStrategicPruned::AxisDistance(closer, place.cell) == CStrategicPruned::AxisDistance(cell, place.cell) - step) {
      EXPECT_FALSE(CStrategicPruned::IsPlaceBeyondReach(place, closer, radius)) << round << " slack " << slack;
      ++tight;
    }
  }
  EXPECT_GT(beyond, 60);
  EXPECT_GT(near, 10);
  EXPECT_GT(tight, 40);
}

// On random worlds (enemy blocks of random strength and place, random
// paths that wander and jump, the army at random nodes) the search that
// asks only the open blocks answers as the one that makes every probe's
// estimate from the military part's blocks: the same hold node, ratio,
// direction, end and number of probes.
TEST_F(AIStrategicPruning, TheHoldNodeSearchOnRandomWorldsAnswersAsTheFullSearch) {
  InitDistanceTable();
  CAIP_Army* army = Army("1.StrategicArmy");
  for (int i = 0; i < 3; ++i) Join(Unit(TT_SOLDIER, static_cast<SHORT>(10 + i), 10), army);
  PlaceCentre(army, 10, 10, 2.0f);
  auto* tactic = Tactic<CStrategicPruned>(&Player(), army);
  std::vector<SAIEntity*> own;
  for (int i = 0; i < 4; ++i) own.push_back(Unit(TT_SOLDIER, static_cast<SHORT>(12 + i), 14));
  const MapPos map = Cell(0, 0);
  int differentAnswers = 0;
  int held = 0;
  int reachedEnd = 0;
  LONG firstNode = -1;
  // Eight blocks of one to four units; each world places them anew (their
  // centres and radii) and leaves some far away.
  std::vector<CAIP_MilitaryEB*> blocks;
  for (int b = 0; b < 8; ++b)
    blocks.push_back(EnemyBlock(static_cast<SHORT>(30 + 10 * (b % 4)), static_cast<SHORT>(30 + 10 * (b / 4)), 1 + b % 4));
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed * 7919u);
    for (CAIP_MilitaryEB* block : blocks) {
      const bool away = random() % 3 == 0;
      const CellPos centre = away ? CellPos{1000, 1000, 0}
                                  : CellPos{static_cast<SHORT>(random() % 128), static_cast<SHORT>(random() % 128), 0};
      block->m_Center.m_Center = centre;
      block->m_Center.m_NearestPos.sp = centre;
      block->m_Center.m_fRadius = static_cast<float>(random() % 60) / 10.0f;
    }
    // A path that wanders a cell at a time and now and then jumps.
    tactic->EmptyPath();
    const int nodes = 40 + static_cast<int>(random() % 220);
    int x = static_cast<int>(random() % 128);
    int y = static_cast<int>(random() % 128);
    for (int n = 0; n < nodes; ++n) {
      if (random() % 37 == 0) {
        x = static_cast<int>(random() % 128);
        y = static_cast<int>(random() % 128);
      } else {
        x = std::clamp(x + static_cast<int>(random() % 3) - 1, 0, 127);
        y = std::clamp(y + static_cast<int>(random() % 3) - 1, 0, 127);
      }
      MapPos node = map;
      node.sp = CellPos{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
      tactic->m_Path.AppendPos(node);
    }
    tactic->m_AlliedPower.Reset();
    const int strength = static_cast<int>(random() % 9);
    for (int i = 0; i < strength; ++i) tactic->m_AlliedPower.AddUnit(*own[static_cast<std::size_t>(i % 4)], 1.0f);
    for (int trial = 0; trial < 4; ++trial) {
      const LONG from = static_cast<LONG>(random() % static_cast<unsigned>(nodes));
      const float threshold = static_cast<float>(1 + random() % 30) / 10.0f;
      LONG node[2] = {0, 0};
      float ratio[2] = {0, 0};
      bool forward[2] = {false, false};
      bool end[2] = {false, false};
      DWORD probes[2] = {0, 0};
      for (int full = 0; full < 2; ++full) {
        CStrategicPruned::s_bProbeMemo = full == 0;
        tactic->m_iArmyNode = from;
        tactic->m_dwProbes = 0;
        node[full] = tactic->FindHoldNode(threshold, &ratio[full], &forward[full], &end[full]);
        probes[full] = tactic->m_dwProbes;
      }
      CStrategicPruned::s_bProbeMemo = true;
      EXPECT_EQ(node[0], node[1]) << "seed " << seed << " trial " << trial;
      EXPECT_EQ(ratio[0], ratio[1]) << "seed " << seed << " trial " << trial;
      EXPECT_EQ(forward[0], forward[1]) << "seed " << seed << " trial " << trial;
      EXPECT_EQ(end[0], end[1]) << "seed " << seed << " trial " << trial;
      EXPECT_EQ(probes[0], probes[1]) << "seed " << seed << " trial " << trial;
      if (firstNode < 0) firstNode = node[0];
      differentAnswers += node[0] != firstNode ? 1 : 0;
      held += end[0] ? 0 : 1;
      reachedEnd += end[0] ? 1 : 0;
    }
  }
  // The worlds gave searches of every kind.
  EXPECT_GT(differentAnswers, 20);
  EXPECT_GT(held, 10);
  EXPECT_GT(reachedEnd, 5);
}

// Whether an army has a leader, for armies of ground and flying members,
// of members whose move data is gone and of none.
TEST_F(AIStrategicPruning, AnArmyHasALeaderExactlyWhenItsLeaderSearchFindsOne) {
  struct SCase {
    const char* name;
    std::vector<WORD> types;
    int stopped;
  };
  const std::vector<SCase> cases = {
      {"none", {}, 0},
      {"soldiers", {TT_SOLDIER, TT_SOLDIER, TT_SOLDIER}, 0},
      {"flyers", {TT_FLYER, TT_FLYER}, 0},
      {"mixed", {TT_FLYER, TT_SOLDIER, TT_FLYER, TT_SOLDIER}, 0},
      {"all stopped", {TT_SOLDIER, TT_SOLDIER}, 2},
      {"the first stopped", {TT_SOLDIER, TT_FLYER, TT_SOLDIER}, 1},
      {"the ground ones stopped", {TT_SOLDIER, TT_FLYER}, 1},
  };
  int leaders = 0;
  SHORT row = 10;
  for (const SCase& c : cases) {
    CAIP_Army* army = Army(c.name);
    std::vector<SAIEntity*> members;
    SHORT x = 10;
    for (WORD type : c.types) {
      SAIEntity* record = Unit(type, x, row);
      ASSERT_NE(record, nullptr) << c.name;
      Join(record, army);
      members.push_back(record);
      x = static_cast<SHORT>(x + 3);
    }
    // The first members lose their move data while the army is asked.
    std::vector<void*> moves;
    for (int i = 0; i < c.stopped && i < static_cast<int>(members.size()); ++i) {
      SEntity* entity = members[static_cast<std::size_t>(i)]->pEntity;
      moves.push_back(entity->apData[ED_MOVE]);
      entity->apData[ED_MOVE] = nullptr;
    }
    PlaceCentre(army, 12, row, 3.0f);
    const bool has = army->HasLeader();
    EXPECT_EQ(has, army->GetLeader() != nullptr) << c.name;
    for (std::size_t i = 0; i < moves.size(); ++i) members[i]->pEntity->apData[ED_MOVE] = moves[i];
    leaders += has ? 1 : 0;
    row = static_cast<SHORT>(row + 8);
  }
  EXPECT_GE(leaders, 4);
  EXPECT_LT(leaders, static_cast<int>(cases.size()));
}

}  // namespace
