// The army's path over a running game server with enemy power on the
// map: a safe army plans around the power where a plain army walks
// through it, keeps its path while the nodes ahead stay out of reach,
// re-plans the stretch ahead and splices it in when power comes onto it,
// and straightens the stretch ahead as its kind and leader allow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "ai/analysis/AIMapPart.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/analysis/tests/AIPowerUnitSupport.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

using CellList = std::vector<std::pair<int, int>>;

constexpr DWORD kSwordsman = 12;
constexpr DWORD kGlider = 75880018;
constexpr DWORD kClock = 20000;

CellList CellsOf(const std::vector<MapPos>& path) {
  CellList cells;
  for (const MapPos& node : path) cells.emplace_back(node.sp.x, node.sp.y);
  return cells;
}

class AIArmyPath : public AIServerWorldTest {
 protected:
  void SetUp() override {
    AIServerWorldTest::SetUp();
    InstallGameMapSide();
    m_pPlayer = &AIGiveTestWorldElement(NewPlayer(kAITestSlot), *m_pWorld, kAIModeSelfDriven);
    m_pPlayer->m_dwClock = kClock;
    m_pPlayer->m_bThinking = 1;
  }
  void TearDown() override {
    for (CAIP_Army* army : m_Armies) army->Delete();
    m_Armies.clear();
    RemoveGameMapSide();
    AIServerWorldTest::TearDown();
  }
  CAIPlayer& Player() { return *m_pPlayer; }
  CAIE_World& World() { return *AIGetWorldElement(m_pPlayer, Pos(0, 0)); }
  MapPos Pos(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(m_pWorld->MapEntity()->Id, x, y);
    pos.FloatFromCell();
    return pos;
  }
  // Enemy power around the half cell of (x, y), reach and zone power out
  // to the radius in power cells.
  void Power(SHORT x, SHORT y, LONG radius, float ground, float air = 0.0f) {
    World().AddUnitPower(AIPowerTestUnit(Player(), *m_pWorld, x, y, radius, radius, ground, air));
  }
  bool UnderFire(int x, int y, BYTE layer = kAIPowerGround) {
    const CellPos cell{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
    return !World().IsCellBelowPower(cell, layer, false, 0.0f);
  }
  int CellsUnderFire(const std::vector<MapPos>& path, BYTE layer = kAIPowerGround) {
    int n = 0;
    for (const auto& [x, y] : CellsOf(path)) n += UnderFire(x, y, layer) ? 1 : 0;
    return n;
  }
  // An army of the kind with three units of the type in a column from
  // (x, y), its home the lead's position.
  CAIP_Army* Army(BYTE kind, DWORD type, SHORT x, SHORT y) {
    CAIP_Army* army = AINew<CAIP_Army>(&Player(), &Player(), "Column");
    m_Armies.push_back(army);
    for (SHORT i = 0; i < 3; ++i) {
      SEntity* entity = m_pWorld->SpawnOf(type, kAITestSlot, x, static_cast<SHORT>(y + 2 * i - 2));
      EXPECT_NE(entity, nullptr);
      SAIEntity* record = Player().GetEntityRecord(entity);
      record->Bind(&Player(), entity);
      record->SetUpElements();
      EXPECT_NE(AIMoverOf(record), nullptr);
      army->AddUnit(record);
    }
    army->SetFormation(kind);
    army->m_Home.ucKind = kAIRefLead;
    army->m_Center.Refresh(true);
    EXPECT_NE(army->GetLeader(), nullptr);
    return army;
  }
  MapPos Lead(CAIP_Army* army) {
    MapPos lead;
    army->GetLeadMapPos(&lead);
    return lead;
  }
  // A path by hand along a straight row or column.
  static void Straight(std::vector<MapPos>& path, const MapPos& base, SHORT x0, SHORT y0, SHORT x1, SHORT y1) {
    const int dx = x1 > x0 ? 1 : x1 < x0 ? -1 : 0;
    const int dy = y1 > y0 ? 1 : y1 < y0 ? -1 : 0;
    for (SHORT x = x0, y = y0;; x = static_cast<SHORT>(x + dx), y = static_cast<SHORT>(y + dy)) {
      if (path.empty() || path.back().sp.x != x || path.back().sp.y != y) {
        MapPos node = base;
        node.sp = CellPos{x, y, 0};
        node.FloatFromCell();
        path.push_back(node);
      }
      if (x == x1 && y == y1) break;
    }
  }
  // The army has planned the path safely at the clock, and it reached the
  // goal.
  void GivePath(CAIP_Army* army, const std::vector<MapPos>& path) {
    army->m_Path = path;
    army->m_bHasPath = 1;
    army->m_bSafePlanned = 1;
    army->m_bGoalReached = 1;
    army->m_dwLastPlanTime = Player().m_dwClock;
  }

  CAIPlayer* m_pPlayer = nullptr;
  std::vector<CAIP_Army*> m_Armies;
};

TEST_F(AIArmyPath, ASafeArmyPlansAroundThePowerWhereAPlainArmyWalksThrough) {
  Power(32, 32, 6, 2.0f);
  const struct {
    const char* what;
    BYTE kind;
    SHORT y;
    bool around;
  } cases[] = {
      {"safe loose", kAIFormationSafeLoose, 30, true},
      {"safe tight", kAIFormationSafeTight, 36, true},
      {"loose", kAIFormationLoose, 26, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAIP_Army* army = Army(c.kind, kSwordsman, 8, c.y);
    const MapPos goal = Pos(56, c.y);
    army->PlanPath(Lead(army), goal);
    ASSERT_FALSE(army->m_Path.empty());
    EXPECT_EQ(CellsOf(army->m_Path).back(), std::make_pair(56, static_cast<int>(c.y)));
    EXPECT_EQ(army->m_bSafePlanned, c.around ? 1 : 0);
    EXPECT_EQ(army->m_bGoalReached, 1);
    EXPECT_EQ(army->m_dwLastPlanTime, kClock);
    if (c.around)
      EXPECT_EQ(CellsUnderFire(army->m_Path), 0);
    else
      EXPECT_GT(CellsUnderFire(army->m_Path), 20);
  }
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}

TEST_F(AIArmyPath, ASafePathIsKeptWhileItsNextTwentyNodesStayOutOfReach) {
  CAIP_Army* army = Army(kAIFormationSafeLoose, kSwordsman, 8, 50);
  const MapPos goal = Pos(60, 50);
  std::vector<MapPos> path;
  Straight(path, goal, 8, 50, 60, 50);
  // Power on the path past the twentieth node ahead of the lead (node 0):
  // nodes 28 to 40 lie in reach.
  Power(42, 50, 3, 2.0f);
  ASSERT_FALSE(UnderFire(8 + 20, 50));
  ASSERT_TRUE(UnderFire(8 + 30, 50));
  GivePath(army, path);
  Player().m_dwClock += 3000;
  army->PlanPath(Lead(army), goal);
  EXPECT_EQ(CellsOf(army->m_Path), CellsOf(path));
  EXPECT_EQ(army->m_dwLastPlanTime, kClock);
  EXPECT_EQ(army->m_bGoalReached, 1);
}

TEST_F(AIArmyPath, PowerOnTheNextTwentyNodesIsWalkedAroundAndTheRestOfThePathKept) {
  CAIP_Army* army = Army(kAIFormationSafeLoose, kSwordsman, 8, 50);
  const MapPos goal = Pos(60, 50);
  // The old path goes round a bend no new search would take, so that its
  // rest is told from a new path to the goal.
  std::vector<MapPos> path;
  Straight(path, goal, 8, 50, 36, 50);
  Straight(path, goal, 36, 50, 36, 56);
  Straight(path, goal, 36, 56, 50, 56);
  Straight(path, goal, 50, 56, 50, 50);
  Straight(path, goal, 50, 50, 60, 50);
  GivePath(army, path);
  // The enemy comes onto nodes 8 to 16 of the path.
  Power(20, 50, 2, 2.0f);
  ASSERT_TRUE(UnderFire(20, 50));
  ASSERT_FALSE(UnderFire(30, 50));
  Player().m_dwClock += 3000;
  army->PlanPath(Lead(army), goal);
  const CellList cells = CellsOf(army->m_Path);
  const CellList oldCells = CellsOf(path);
  ASSERT_GT(cells.size(), 2u);
  EXPECT_EQ(CellsUnderFire(army->m_Path), 0);
  // The new piece starts at the lead (its first step), leaves the row and comes back to it
  // no nearer than the twentieth node ahead; from where it meets the old
  // path that path goes on, node for node, to its end.
  const MapPos lead = Lead(army);
  EXPECT_LE(std::abs(cells.front().first - lead.sp.x) + std::abs(cells.front().second - lead.sp.y), 2);
  EXPECT_NE(cells, oldCells);
  const CellList rest(oldCells.begin() + kAIArmySafeAhead, oldCells.end());
  ASSERT_GT(cells.size(), rest.size());
  const std::size_t piece = cells.size() - rest.size();
  EXPECT_EQ(CellList(cells.begin() + static_cast<std::ptrdiff_t>(piece), cells.end()), rest);
  int offTheRow = 0;
  for (std::size_t i = 0; i < piece; ++i) offTheRow += cells[i].second != 50 ? 1 : 0;
  EXPECT_GT(offTheRow, 0);
  // The splice is no new plan.
  EXPECT_EQ(army->m_dwLastPlanTime, kClock);
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}

TEST_F(AIArmyPath, APieceThatFindsNoSafeRestOfThePathReplacesIt) {
  CAIP_Army* army = Army(kAIFormationSafeLoose, kSwordsman, 8, 50);
  const MapPos goal = Pos(60, 50);
  // The old path ends three cells short of the goal; every node from the
  // twentieth ahead to its end lies in reach.
  std::vector<MapPos> path;
  Straight(path, goal, 8, 50, 57, 50);
  GivePath(army, path);
  Power(40, 50, 9, 2.0f);
  ASSERT_TRUE(UnderFire(24, 50));
  ASSERT_TRUE(UnderFire(57, 50));
  ASSERT_FALSE(UnderFire(60, 50));
  Player().m_dwClock += 3000;
  army->PlanPath(Lead(army), goal);
  ASSERT_FALSE(army->m_Path.empty());
  const MapPos lead = Lead(army);
  const auto first = CellsOf(army->m_Path).front();
  EXPECT_LE(std::abs(first.first - lead.sp.x) + std::abs(first.second - lead.sp.y), 2);
  EXPECT_EQ(CellsOf(army->m_Path).back(), std::make_pair(60, 50));
  EXPECT_EQ(army->m_dwLastPlanTime, kClock);
  EXPECT_EQ(g_QueryStackPool.m_dwInUse, 0u);
}

TEST_F(AIArmyPath, TheStretchAheadIsStraightenedByKindAndLeader) {
  // Around the power with corners to cut: out to x 4, up to y 54, along
  // it, down x 56.
  Power(32, 32, 6, 2.0f, 2.0f);
  const struct {
    const char* what;
    BYTE kind;
    DWORD type;
    DWORD moveFlags;
    bool straightened;
    BYTE layer;
    bool throughPower;
  } cases[] = {
      {"plain ground army: straightened, also through the power", kAIFormationLoose, kSwordsman, 0, true,
       kAIPowerGround, true},
      {"safe ground army: left alone", kAIFormationSafeLoose, kSwordsman, kAIMoveSafe, false, kAIPowerGround, false},
      {"safe fliers: straightened out of reach", kAIFormationSafeLoose, kGlider, kAIMoveSafe, true, kAIPowerAir,
       false},
      {"safe fliers re-planning quickly: left alone", kAIFormationSafeLoose, kGlider, kAIMoveSafe | kAIMoveQuickReplan,
       false, kAIPowerAir, false},
  };
  SHORT x = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAIP_Army* army = Army(c.kind, c.type, x, 32);
    army->m_dwMoveFlags = c.moveFlags;
    const MapPos base = Pos(0, 0);
    std::vector<MapPos> path;
    Straight(path, base, 8, 32, 4, 32);
    Straight(path, base, 4, 32, 4, 54);
    Straight(path, base, 4, 54, 56, 54);
    Straight(path, base, 56, 54, 56, 32);
    army->m_Path = path;
    MapPos nearPoint;
    MapPos farPoint;
    army->ComputeMovePoints(&nearPoint, &farPoint);
    if (c.straightened)
      EXPECT_LT(army->m_Path.size(), path.size());
    else
      EXPECT_EQ(CellsOf(army->m_Path), CellsOf(path));
    EXPECT_EQ(CellsOf(army->m_Path).back(), std::make_pair(56, 32));
    EXPECT_EQ(CellsUnderFire(army->m_Path, c.layer) > 0, c.throughPower);
    EXPECT_EQ(farPoint.sp.x, 56);
    EXPECT_EQ(farPoint.sp.y, 32);
    x = static_cast<SHORT>(x + 2);
  }
}

}  // namespace
