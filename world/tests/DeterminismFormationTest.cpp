// The determinism scenario of a formation order: ground and air units of
// three priorities ordered to one place together, laid out, started and
// walked to their goals, run twice and compared at every gathering.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/PlayerRecords.h"
#include "gamedata/EntityType.h"
#include "gamedata/FootprintShells.h"
#include "gamedata/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/Controllers.h"
#include "world/attributes/FormationGroup.h"
#include "world/attributes/MoveController.h"
#include "world/attributes/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"

namespace {

struct SFormationRun {
  std::vector<ULONGLONG> gathered;
  // The units' positions (bit patterns summed) at every gathering.
  std::vector<ULONGLONG> positions;
  // The goals the layouts gave (bit patterns summed), the members started
  // and the outcome of both solves.
  ULONGLONG goals = 0;
  int started = 0;
  int ground = 0;
  int air = 0;
  BYTE groundOk = 0;
  BYTE airOk = 0;
};

ULONGLONG FormationBits(const Vec3& v) {
  DWORD x = 0;
  DWORD y = 0;
  std::memcpy(&x, &v.x, sizeof x);
  std::memcpy(&y, &v.y, sizeof y);
  return static_cast<ULONGLONG>(x) + y;
}

SFormationRun RunFormationScenario(int frames) {
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  LoadAttributeSyncTable();
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SFormationRun run;
  {
    CTestWorld world;
    world.Type(TT_SOLDIER).MoveShell->cFormationPriority = 10;
    world.Type(TT_ARCHER).MoveShell->cFormationPriority = 14;
    world.Type(TT_WORKER).MoveShell->cFormationPriority = 21;
    world.Type(TT_FLYER).MoveShell->cFormationPriority = 10;
    world.Type(TT_FLYER).SquareBaseShell->fAirRadius = 0.6f;
    world.Type(TT_ARCHER).SquareBaseShell->fGroundRadius = 0.8f;
    const WORD kinds[] = {TT_SOLDIER, TT_WORKER, TT_ARCHER, TT_FLYER};
    std::vector<SEntity*> units;
    for (int i = 0; i < 12; ++i) {
      const CellPos cell{static_cast<SHORT>(8 + (i * 5) % 24), static_cast<SHORT>(10 + (i * 3) % 14), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 4], 1, nullptr, 0,
                                                     nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit == nullptr) break;
      if (kinds[i % 4] == TT_FLYER) unit->ucLayer = 1;
      units.push_back(unit);
    }
    FormationGroup group;
    for (SEntity* unit : units) group.AddMember(unit);
    MapPos goal;
    goal.FromCell(world.MapEntity()->Id, 60, 70);
    goal.FloatFromCell();
    Complexid target;
    target.AssignMapPos(goal);
    group.SetFormationTarget(target, 1, 1, nullptr);
    run.ground = group.GetGround().GetMemberCount();
    run.air = group.GetAir().GetMemberCount();
    run.groundOk = group.GetGround().m_ucOk;
    run.airOk = group.GetAir().m_ucOk;
    for (SEntity* unit : units) {
      MapPos at;
      if (group.GetMemberGoal(unit, &at)) run.goals += FormationBits(at.fp) + static_cast<ULONGLONG>(at.sp.x * 1000 + at.sp.y);
    }
    DWORD lastGathering = 0;
    for (int frame = 0; frame < frames; ++frame) {
      // The members set off over the first frames, a few each frame.
      if (frame < 4)
        for (std::size_t i = static_cast<std::size_t>(frame); i < units.size(); i += 4)
          run.started += group.StartMemberMove(units[i]) ? 1 : 0;
      // Each started member steps a third of a cell towards its goal.
      for (SEntity* unit : units) {
        MovePart* part = g_pCAMove->GetMovePart(unit);
        if (part == nullptr || part->GetMoveTarget()->target.kind != Complexid::KIND_MAPPOS) continue;
        const Vec3 to = part->GetMoveTarget()->target.mpPos.fp;
        Vec3 pos = unit->fpPos;
        const float step = 1.0f / 3.0f;
        if (to.x > pos.x + step) pos.x += step;
        if (to.x < pos.x - step) pos.x -= step;
        if (to.y > pos.y + step) pos.y += step;
        if (to.y < pos.y - step) pos.y -= step;
        CAOnWorld::PlaceEntity(unit, pos, true, nullptr);
      }
      server->Think();
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
        ULONGLONG positions = 0;
        for (SEntity* unit : units) positions += FormationBits(unit->fpPos);
        run.positions.push_back(positions);
      }
    }
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return run;
}

TEST(Determinism, AFormationOrderOfGroundAndAirUnitsRunsTheSameTwice) {
  const SFormationRun first = RunFormationScenario(90);
  const SFormationRun second = RunFormationScenario(90);
  EXPECT_EQ(first.ground, 9);
  EXPECT_EQ(first.air, 3);
  EXPECT_EQ(first.groundOk, 1);
  EXPECT_EQ(first.airOk, 1);
  EXPECT_EQ(first.started, 12);
  EXPECT_EQ(first.goals, second.goals);
  ASSERT_EQ(first.gathered.size(), 3u);
  EXPECT_EQ(first.gathered, second.gathered);
  EXPECT_EQ(first.positions, second.positions);
  EXPECT_NE(first.positions.front(), first.positions.back());
  // Pinned: a layout, a match or a rounding that moves one bit changes them.
  EXPECT_EQ(first.goals, 26773804078ull);
  EXPECT_EQ(first.gathered.back(), 40629906185ull);
  EXPECT_EQ(first.positions.back(), 26662666045ull);
}

}  // namespace
