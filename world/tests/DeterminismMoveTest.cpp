// Ordered walks in the determinism scenario: units of the test world walk
// to points and to each other through the Move controller, run twice from
// the same synchronised random stream, and saved, reloaded and continued in
// the middle of their walks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/areas/AreaEntity.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/math/FastMath.h"

namespace {

struct SMoveRun {
  // Per frame: the sum of the bit patterns of the walkers' positions.
  std::vector<ULONGLONG> positions;
  int arrivals = 0;
};

// What a reload puts back besides the attribute container: the walkers'
// places and their area records (which the areas keep themselves).
struct SMoveRunPlaces {
  std::vector<Vec3> pos;
  std::vector<Vec3> centre;
  std::vector<MapPos> mapPos;
  std::vector<CellPos> cell;
  std::vector<float> dir;
  std::vector<AreaEntity> records;
};

enum class EMoveRunBreak { None, HaltOnly, HaltAndReload };

// Eight walkers get orders every 40 frames (points drawn from the
// synchronised stream, or another walker to follow); at frame 30 the run
// may halt every walker and, with reload, load the state saved just before.
SMoveRun RunMoveScenario(int frames, EMoveRunBreak breakAt30) {
  EnsureShapeTable();
  CAttributeTestWorld w;
  InstallGameMapSide();
  w.Main()->MakeCurrent();
  for (WORD type : {TT_WORKER, TT_SOLDIER, TT_ARCHER}) {
    w.World().Type(type).MoveShell->fPathUnitPerFrame = type == TT_WORKER ? 0.35f : 0.5f;
  }
  w.SetFrame(1);
  const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER};
  std::vector<SEntity*> walkers;
  for (int i = 0; i < 8; ++i) {
    const CellPos cell{static_cast<SHORT>(14 + (i % 4) * 20), static_cast<SHORT>(16 + (i / 4) * 50), 0};
    SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), cell, kinds[i % 3],
                                                   static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    if (e != nullptr) walkers.push_back(e);
  }
  SMoveRun run;
  std::vector<BYTE> saved;
  SMoveRunPlaces places;
  const EntityId map = w.World().MapEntity()->Id;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame % 40 == 0) {
      for (std::size_t i = 0; i < walkers.size(); ++i) {
        SEntity* e = walkers[i];
        Complexid target;
        if (i % 4 == 3) {
          target.AssignEntity(walkers[(i + 1) % walkers.size()]);
          g_pCAMove->MoveTo(e, target, eTypeFollow, 0, nullptr, 0.0f, 3.0f);
          continue;
        }
        MapPos to;
        to.eidMap = map;
        to.sp = {static_cast<SHORT>(8 + CSyncRand::st_Global.Next() % 110),
                 static_cast<SHORT>(8 + CSyncRand::st_Global.Next() % 110), 0};
        to.FloatFromCell();
        target.AssignMapPos(to);
        g_pCAMove->MoveTo(e, target, eTypeMoveCommand, kMoveFlagOrdered, nullptr, 0.0f, 0.0f);
      }
    }
    if (frame == 30 && breakAt30 != EMoveRunBreak::None) {
      saved = CAttributeTestWorld::Save(w.Main());
      for (SEntity* e : walkers) {
        places.pos.push_back(e->fpPos);
        places.centre.push_back(e->fpCenterPos);
        places.mapPos.push_back(e->mpPos);
        places.cell.push_back(e->spPos);
        places.dir.push_back(e->Dir);
        places.records.push_back(*AArea::GetRecord(e));
      }
      for (SEntity* e : walkers) g_pCAMove->Halt(e);
      if (breakAt30 == EMoveRunBreak::HaltAndReload) {
        EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), saved), 0u);
        for (std::size_t i = 0; i < walkers.size(); ++i) {
          SEntity* e = walkers[i];
          e->fpPos = places.pos[i];
          e->fpCenterPos = places.centre[i];
          e->mpPos = places.mapPos[i];
          e->spPos = places.cell[i];
          e->Dir = places.dir[i];
          *AArea::GetRecord(e) = places.records[i];
        }
      }
    }
    w.Server()->Think();
    ULONGLONG sum = 0;
    for (SEntity* e : walkers) {
      sum += FloatBits(e->fpPos.x);
      sum += FloatBits(e->fpPos.y) * 3ull;
      if (g_pCAMove->IsIdle(e)) ++run.arrivals;
    }
    run.positions.push_back(sum);
  }
  RemoveGameMapSide();
  return run;
}

TEST(DeterminismMove, OrderedWalksRunTheSameTwice) {
  const SMoveRun first = RunMoveScenario(120, EMoveRunBreak::None);
  const SMoveRun second = RunMoveScenario(120, EMoveRunBreak::None);
  ASSERT_EQ(first.positions.size(), 120u);
  EXPECT_EQ(first.positions, second.positions);
  EXPECT_EQ(first.arrivals, second.arrivals);
  EXPECT_NE(first.positions[10], first.positions[100]) << "the walkers moved";
  EXPECT_GT(first.arrivals, 0);
  // The last values, pinned.
  EXPECT_EQ(first.positions.back(), 35600321800ull);
  EXPECT_EQ(first.arrivals, 59);
}

// Saved in the middle of the walks, halted and loaded again: the next 60
// frames give the positions of the run that was not interrupted; halted
// and not loaded, they do not.
TEST(DeterminismMove, AWalkSavedAndLoadedMidwayGoesOnAsBefore) {
  const SMoveRun plain = RunMoveScenario(91, EMoveRunBreak::None);
  const SMoveRun reloaded = RunMoveScenario(91, EMoveRunBreak::HaltAndReload);
  const SMoveRun halted = RunMoveScenario(91, EMoveRunBreak::HaltOnly);
  const std::vector<ULONGLONG> plainNext(plain.positions.begin() + 30, plain.positions.end());
  const std::vector<ULONGLONG> reloadedNext(reloaded.positions.begin() + 30, reloaded.positions.end());
  const std::vector<ULONGLONG> haltedNext(halted.positions.begin() + 30, halted.positions.end());
  ASSERT_EQ(plainNext.size(), 61u);
  EXPECT_EQ(reloadedNext, plainNext);
  EXPECT_NE(haltedNext, plainNext);
}

}  // namespace
