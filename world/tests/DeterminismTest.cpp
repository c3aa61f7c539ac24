// The shared determinism scenario: the test world built and run twice from
// the same synchronised random stream must come out the same, bit for bit.
// Later behaviour adds its steps and its pinned values here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "gameserver/server/WeatherControl.h"
#include "files/Console.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/tests/TestWorld.h"
#include "world/worldgrid/OnWorld.h"

namespace {


struct SRunResult {
  ULONGLONG checksum = 0;
  std::vector<DWORD> phaseBits;
};

SRunResult RunScenario() {
  EXPECT_TRUE(LoadTestSyncTable());
  CTestWorld world;
  const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER, TT_BUILDING, TT_TOWER, TT_TREE, TT_GOLDMINE};
  for (int i = 0; i < 24; ++i)
    world.Spawn(kinds[i % 8], static_cast<BYTE>(i % kTestPlayerCount), static_cast<SHORT>(i * 2), static_cast<SHORT>(i));
  // Release a few and fill their slots again.
  for (WORD slot : {7, 12, 20}) world.Manager().ReleaseEntitySlot(&world.Manager().GetTable()[slot]);
  for (int i = 0; i < 4; ++i) world.Spawn(TT_SOLDIER, 1, 30, static_cast<SHORT>(i));
  SRunResult result;
  SSum64 sum;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) {
    Sum64Add(sum, e->Id.GetSum());
    DWORD bits = 0;
    std::memcpy(&bits, &e->fRandomPhase, 4);
    sum.AddUInt32(bits);
    sum.AddUInt32(e->bInThinkChain);
    result.phaseBits.push_back(bits);
  }
  result.checksum = sum.Get();
  CSyncRand::st_Free();
  CSyncRand::st_Global = CSyncRand{};
  return result;
}

TEST(Determinism, TestWorldRunsTheSameTwice) {
  const SRunResult first = RunScenario();
  const SRunResult second = RunScenario();
  EXPECT_EQ(first.checksum, second.checksum);
  EXPECT_EQ(first.phaseBits, second.phaseBits);
  ASSERT_EQ(first.phaseBits.size(), 1u + kTestPlayerCount + 24u - 3u + 4u);
  // Pinned: the map entity draws 0.74 and the first spawned worker 0.751.
  EXPECT_EQ(first.phaseBits[0], 0x3f3d70a4u);
  EXPECT_EQ(first.phaseBits[4], 0x3f40418au);
  EXPECT_EQ(first.checksum, 30357282959ull);
}

// The check values of the main attribute container at every gathering of a
// game run for the frames from a fresh start. Movers take a new target
// every 10 frames, chosen by the synchronised random numbers.
// The occupants of every cell of the world grid in chain order, summed row
// by row.
ULONGLONG GridSum(CWorldAttribute* grid) {
  SSum64 sum;
  for (LONG y = 0; y < grid->GetHeight(); ++y) {
    for (LONG x = 0; x < grid->GetWidth(); ++x) {
      CCellQuery query;
      if (!query.Begin(grid, x, y)) continue;
      while (SEntity* e = query.Next()) {
        sum.AddUInt32(static_cast<DWORD>(x | (y << 16)));
        Sum64Add(sum, e->Id.GetSum());
      }
    }
  }
  return sum.Get();
}

// The map-grid footprints: every entity's cell count and place, by slot.
ULONGLONG FootprintSum() {
  SSum64 sum;
  for (DWORD slot = 1; slot < kEntityTableSize; ++slot) {
    const SEntity& e = g_pEntityTable[slot];
    const auto* footprint = static_cast<const SOnMapData*>(e.apData[ED_ONMAP]);
    if (e.Id.uqId == 0 || footprint == nullptr) continue;
    sum.AddUInt32(slot);
    sum.AddUInt32(static_cast<DWORD>(footprint->iCellCount));
    sum.AddUInt32(static_cast<DWORD>(static_cast<WORD>(footprint->mpStored.sp.x) |
                                     (static_cast<DWORD>(static_cast<WORD>(footprint->mpStored.sp.y)) << 16)));
  }
  return sum.Get();
}

// The world areas of the main map in build order: each area's thinker
// state and list sizes, and every unit record's entity slot and position.
ULONGLONG AreaSum() {
  SSum64 sum;
  CWorldAreaSet& set = g_pAArea->GetAreas();
  for (int i = 0; i < set.GetCount(); ++i) {
    CWorldArea* area = set.GetAt(i);
    sum.AddUInt32(area->GetState());
    sum.AddUInt32(static_cast<DWORD>(area->m_GroundObstacles.GetCount()));
    sum.AddUInt32(static_cast<DWORD>(area->m_AirObstacles.GetCount()));
    for (AreaEntityList* list : {&area->m_GroundUnits, &area->m_AirUnits, &area->m_PhysicsUnits}) {
      sum.AddUInt32(static_cast<DWORD>(list->GetCount()));
      for (int k = 0; k < list->GetCount(); ++k) {
        const AreaEntity* r = list->GetAt(k);
        DWORD bits[2];
        std::memcpy(bits, r->Position, sizeof bits);
        sum.AddUInt32(r->pOwner != nullptr ? r->pOwner->Id.wId : 0);
        sum.AddUInt32(bits[0]);
        sum.AddUInt32(bits[1]);
      }
    }
  }
  return sum.Get();
}

struct SServerRun {
  std::vector<ULONGLONG> gathered;
  // The world grid's occupants at every gathering.
  std::vector<ULONGLONG> grids;
  // Per player the score and the army samples (peasants, soldiers) at the end.
  std::vector<float> scores;
  std::vector<LONG> armies;
  // The map grid's footprints at every gathering.
  std::vector<ULONGLONG> footprints;
  // The world areas at every gathering, and the unit records placed.
  std::vector<ULONGLONG> areas;
  int records = 0;
  // The units' headings at every gathering (their bit patterns summed), and
  // how many turns went on tracking a moving goal.
  std::vector<ULONGLONG> headings;
  int trackingTurns = 0;
  // Snow and rain particles at the end (the weather is no part of the
  // simulation).
  int weatherParticles = 0;
};

// weatherLines: console lines run before the first frame (null: none).
SServerRun RunServerScenario(int frames, const char* const* weatherLines = nullptr) {
  // The footprints come from the shape table, whichever test ran first.
  EnsureShapeTable();
  ResetPlayerRecords();
  EXPECT_EQ(NGameServerGlobals::Init(), 0u);
  EXPECT_TRUE(LoadTestSyncTable());
  GameServer* server = new GameServer("GameServerMain", nullptr, 0, nullptr);
  SServerRun run;
  {
    CTestWorld world;
    CWorldAttribute* grid = GetEntityWorld(world.MapEntity());
    const WORD kinds[] = {TT_WORKER, TT_SOLDIER, TT_ARCHER, TT_FLYER, TT_BUILDING, TT_TOWER};
    std::vector<SEntity*> units;
    for (int i = 0; i < 18; ++i) {
      const CellPos cell{static_cast<SHORT>(2 * (3 + i * 3)), static_cast<SHORT>(2 * (5 + (i * 7) % 40)), 0};
      SEntity* unit = world.Manager().CreateEntityAt(1, world.MapEntity(), cell, kinds[i % 6],
                                                     static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr, 0.0f);
      EXPECT_NE(unit, nullptr);
      if (unit == nullptr) break;
      units.push_back(unit);
    }
    // A wall of one piece on one post; the piece is felled on frame 45 and
    // its post falls with it.
    Vec3 postPlace{31.0f, 121.0f, 0.0f};
    Vec3 piecePlace{36.0f, 121.0f, 0.0f};
    SEntity* post = world.Manager().CreateEntityAt(
        1, world.MapEntity(), CellPos{31, 121, 0}, TT_TREE, kEntityOwnerNeutral, &postPlace, 0,
        CEntityArea::Create(grid, postPlace.x, postPlace.y, 0.0f, 0.0f, 0.0f, kEntityAreaPost, 0.0f, 0), 0.0f);
    SEntity* piece = world.Manager().CreateEntityAt(
        1, world.MapEntity(), CellPos{36, 121, 0}, TT_TREE, kEntityOwnerNeutral, &piecePlace, 0,
        CEntityArea::Create(grid, piecePlace.x, piecePlace.y, 0.0f, 90.0f, 10.0f, kEntityAreaWall, 0.0f, 0), 0.0f);
    EXPECT_NE(post, nullptr);
    EXPECT_NE(piece, nullptr);
    const EntityId postId = post != nullptr ? post->Id : EntityId();
    EXPECT_EQ(post != nullptr ? GetEntityArea(post)->refCount : 0, 1);
    DWORD lastGathering = 0;
    for (int frame = 0; frame < frames; ++frame) {
      if (frame == 0 && weatherLines != nullptr) {
        for (const char* const* line = weatherLines; *line != nullptr; ++line) g_pConsole->Execute("%s", *line);
      }
      if (frame == 45 && piece != nullptr) g_pCADie->Kill(piece, 0, 0, nullptr, 255);
      if (frame % 10 == 0) {
        for (SEntity* unit : units) {
          MovePart* part = g_pCAMove->GetMovePart(unit);
          if (part == nullptr) continue;
          SEntity* goal = units[CSyncRand::st_Global.Next() % units.size()];
          part->GetMoveTarget()->SetTargetEntity(goal, 1, 0);
          // The goal's owner harvests a little of one resource.
          CPlayerResources::AddResource(g_aPlayerRecords[goal->Owner], frame / 10 % 4, 10.0f, kResourceFlagHarvested,
                                        nullptr);
          part->SetActionState(CAMove::eThinkMoving);
          unit->SetHp(unit->fHp - 0.25f);
          // The unit turns to face its goal, which may walk on meanwhile.
          g_pCARotate->RotateToEntity(unit, goal, 0);
          if (RotatePart* rotate = g_pCARotate->GetRotatePart(unit)) run.trackingTurns += rotate->Tracking;
        }
      }
      StepTestMoversTowardGoals(units);
      server->Think();
      if (server->m_pGameServerCrc->GetGatherings() != lastGathering) {
        lastGathering = server->m_pGameServerCrc->GetGatherings();
        run.gathered.push_back(server->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
        run.grids.push_back(GridSum(grid));
        run.footprints.push_back(FootprintSum());
        run.areas.push_back(AreaSum());
        ULONGLONG headings = 0;
        for (SEntity* unit : units) {
          DWORD bits = 0;
          std::memcpy(&bits, &unit->Dir, sizeof bits);
          headings += bits;
        }
        run.headings.push_back(headings);
      }
    }
    for (int slot = 0; slot < kTestPlayerCount; ++slot) {
      run.scores.push_back(g_aPlayerRecords[slot].fPoint);
      for (const SArmySample& sample : server->m_pPlayerControl->m_apPlayers[slot]->m_pStatistics->m_Army.Items()) {
        run.armies.push_back(sample.iPeasants);
        run.armies.push_back(sample.iSoldiers);
      }
    }
    EXPECT_EQ(postId.Resolve(), nullptr);
    for (SEntity* unit : units) run.records += AArea::GetRecord(unit) != nullptr ? 1 : 0;
    if (const CWeatherControl* weather = server->m_pWeatherControl) {
      for (const CWeatherEmitter* e : {weather->m_pSnow, weather->m_pRain, weather->m_pGroundRain})
        run.weatherParticles += e != nullptr ? e->GetParticleCount() : 0;
    }
  }
  delete server;
  NGameServerGlobals::Release();
  ResetPlayerRecords();
  return run;
}

TEST(Determinism, TheCheckValuesOfTwoRunsAreEqualAtEveryGathering) {
  const SServerRun firstRun = RunServerScenario(150);
  const SServerRun secondRun = RunServerScenario(150);
  const std::vector<ULONGLONG>& first = firstRun.gathered;
  const std::vector<ULONGLONG>& second = secondRun.gathered;
  // Frames 2 to 151: gatherings on frames 30, 60, 90, 120 and 150.
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first, second);
  for (std::size_t i = 1; i < first.size(); ++i) EXPECT_GT(first[i], first[i - 1]);
  // Pinned: a flag or build type that moves one bit changes it. The units
  // are created on the map entity, so their map positions are grid cells;
  // they stand on square-base footprints, which give their centres and hold
  // their cells in the map grid; a wall of a post and a piece stands beside
  // them until the piece is felled; their turns take target ids.
  EXPECT_EQ(first.back(), 68089630981ull);
  // The entities moved between cells, the same way in both runs.
  ASSERT_EQ(firstRun.grids.size(), 5u);
  EXPECT_EQ(firstRun.grids, secondRun.grids);
  EXPECT_NE(firstRun.grids.front(), firstRun.grids.back());
  // The players earned and sampled their armies alike.
  EXPECT_EQ(firstRun.scores, secondRun.scores);
  EXPECT_EQ(firstRun.armies, secondRun.armies);
  // Pinned: the scores of players 0 to 2 from the harvests, and one army
  // sample each, in the frames 2 to 29.
  EXPECT_EQ(firstRun.scores, (std::vector<float>{103.200005f, 86.4000015f, 91.2000046f}));
  EXPECT_EQ(firstRun.armies.size(), 6u);
  EXPECT_EQ(firstRun.grids.back(), 41616461ull);
  // The buildings' and units' footprints in the map grid, and the wall's
  // post gone with its piece.
  ASSERT_EQ(firstRun.footprints.size(), 5u);
  EXPECT_EQ(firstRun.footprints, secondRun.footprints);
  EXPECT_EQ(firstRun.footprints.back(), 57804057ull);
  // The units walked through the world areas alike.
  ASSERT_EQ(firstRun.areas.size(), 5u);
  EXPECT_EQ(firstRun.areas, secondRun.areas);
  EXPECT_NE(firstRun.areas.front(), firstRun.areas.back());
  EXPECT_EQ(firstRun.records, 12);
  EXPECT_EQ(firstRun.areas.back(), 26764904761ull);
  // The units turned alike, most of them after goals that walk.
  ASSERT_EQ(firstRun.headings.size(), 5u);
  EXPECT_EQ(firstRun.headings, secondRun.headings);
  EXPECT_NE(firstRun.headings.front(), firstRun.headings.back());
  EXPECT_EQ(firstRun.trackingTurns, secondRun.trackingTurns);
  EXPECT_GT(firstRun.trackingTurns, 0);
  EXPECT_EQ(firstRun.headings.back(), 30267020181ull);
  EXPECT_EQ(firstRun.trackingTurns, 113);
}

TEST(Determinism, SnowAndRainLeaveTheCheckValuesAlone) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  const char* const lines[] = {"SnowParticleNumber 3000", "RainParticleNumber 3000", nullptr};
  const SServerRun weather = RunServerScenario(150, lines);
  const SServerRun plain = RunServerScenario(150);
  g_pConsole->Shutdown();
  // 150 frames at 10 a frame for snow and rain and 20 for ground rain.
  EXPECT_EQ(weather.weatherParticles, 1500 + 1500 + 3000);
  EXPECT_EQ(plain.weatherParticles, 0);
  ASSERT_EQ(weather.gathered.size(), 5u);
  EXPECT_EQ(weather.gathered, plain.gathered);
  EXPECT_EQ(weather.grids, plain.grids);
  EXPECT_EQ(weather.footprints, plain.footprints);
  EXPECT_EQ(weather.areas, plain.areas);
  EXPECT_EQ(weather.headings, plain.headings);
  EXPECT_EQ(weather.trackingTurns, plain.trackingTurns);
  EXPECT_EQ(weather.scores, plain.scores);
  EXPECT_EQ(weather.armies, plain.armies);
  EXPECT_EQ(weather.records, plain.records);
}

// A crowd of soldiers crossing through one another, and an exploding
// body whose debris flies into them: the area sums every ten frames.
DWORD g_dwCrowdFrame = 0;
DWORD CrowdFrame() { return g_dwCrowdFrame; }

class CCrowdRand : public ISyncRandSource {
 public:
  DWORD state = 12345;
  DWORD Next() override {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  }
  float GetScale() const override { return 1.0f / 32767.0f; }
};

struct SCrowdRun {
  std::vector<ULONGLONG> areas;
  // Unit steps that some other unit pushed.
  DWORD evades = 0;
  int bodies = 0;
};

SCrowdRun RunCrowdScenario() {
  EnsureShapeTable();
  SCrowdRun run;
  CCrowdRand rand;
  ISyncRandSource* savedRand = g_pSyncRand;
  PFN_XXXGAMESERVERFRAME savedFrame = g_pfnGameServerFrame;
  g_pSyncRand = &rand;
  g_dwCrowdFrame = 1;
  g_pfnGameServerFrame = CrowdFrame;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Type(TT_SOLDIER).MoveShell->fPathUnitPerFrame = 0.3f;
    for (WORD t : {TT_WORKER, TT_ARCHER}) {
      w.World().Type(t).PhysicsShell = std::make_unique<PhysicsShell>();
      w.World().Type(t).PhysicsShell->dwFlags = 0x1;
      w.World().Type(t).PhysicsShell->fBreaking = 0.8f;
      w.World().Type(t).PhysicsShell->fRadius = 0.5f;
    }
    PhysicsShell& bomb = *w.World().Type(TT_ARCHER).PhysicsShell;
    bomb.fExplodeRadius = 2.0f;
    bomb.fExplodePower = 2.0f;
    bomb.etiExplode = {TT_WORKER, 1};
    bomb.cExplodeNumCreate = 4;
    bomb.cExplodeNumCreateRand = 2;
    std::vector<AreaEntity*> unused;
    std::vector<SEntity*> soldiers;
    for (int i = 0; i < 12; ++i) {
      const SHORT x = static_cast<SHORT>(40 + (i % 2) * 12);
      const SHORT y = static_cast<SHORT>(40 + (i / 2) * 2);
      SEntity* e = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, TT_SOLDIER,
                                                      static_cast<BYTE>(1 + i % 2), nullptr, 0, nullptr, 0.0f);
      if (e != nullptr) soldiers.push_back(e);
    }
    SEntity* barrel = w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{46, 44, 0}, TT_ARCHER, 1,
                                                         nullptr, 0, nullptr, 0.0f);
    // Each side walks to the other's start.
    for (SEntity* e : soldiers) {
      if (AreaEntity* r = AArea::GetRecord(e)) r->SetGoal(r->Position[0] < 46.0f ? 54.0f : 38.0f, r->Position[1], 0, 0, 0);
    }
    for (int frame = 1; frame <= 60; ++frame) {
      g_dwCrowdFrame = frame;
      if (frame == 5 && barrel != nullptr) run.bodies = g_pCAPhysics->Explode(barrel);
      g_pAArea->Run();
      for (SEntity* e : soldiers)
        if (const AreaEntity* r = AArea::GetRecord(e))
          run.evades += (r->afSteeringA[0] != 0.0f || r->afSteeringA[1] != 0.0f) ? 1 : 0;
      if (frame % 10 == 0) run.areas.push_back(AreaSum());
    }
  }
  g_pSyncRand = savedRand;
  g_pfnGameServerFrame = savedFrame;
  return run;
}

TEST(Determinism, CrowdsAndDebrisRunTheSameTwice) {
  const SCrowdRun first = RunCrowdScenario();
  const SCrowdRun second = RunCrowdScenario();
  ASSERT_EQ(first.areas.size(), 6u);
  EXPECT_EQ(first.areas, second.areas);
  EXPECT_EQ(first.evades, second.evades);
  EXPECT_GT(first.evades, 0u);  // the crowd did push its way through
  EXPECT_GE(first.bodies, 2);
  EXPECT_EQ(first.bodies, second.bodies);
  EXPECT_NE(first.areas.front(), first.areas.back());
}

}  // namespace
