// The determinism scenario of the flights: projectiles launched again and
// again at walking soldiers and at points, homing, scattered by the
// synchronised random numbers, bent by parabolic and sine offsets and
// spinning, run twice from the same start, and once continued from a save
// taken in mid-flight.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/WorldGrid.h"
#include "world/math/FastMath.h"

namespace {

// The flights draw their scatter from the game's synchronised stream.
class FlightSyncSource : public ISyncRandSource {
 public:
  FlightSyncSource() : m_pSaved(g_pSyncRand) { g_pSyncRand = this; }
  ~FlightSyncSource() override { g_pSyncRand = m_pSaved; }
  DWORD Next() override { return CSyncRand::st_Global.Next(); }
  float GetScale() const override { return CSyncRand::st_Global.m_fRecScale; }

 private:
  ISyncRandSource* m_pSaved;
};

// What a save keeps of a game in mid-flight: the frame, the synchronised
// stream, the projectiles' entity records' moving fields (the entity
// section's part) and the attribute containers' blocks.
struct SFlightSave {
  int frame = 0;
  LONG serverFrame = 0;
  int flying = 0;
  DWORD randPointer = 0;
  DWORD randIncrement = 0;
  std::vector<Vec3> positions;
  std::vector<float> headings;
  std::vector<float> tilts;
  std::vector<DWORD> flags;
  std::vector<BYTE> blocks;
};

struct SFlightRun {
  // Per frame the sum of every projectile's centre, headings, progress and
  // flight state (bit patterns).
  std::vector<ULONGLONG> frames;
  // The main container's check value at every gathering.
  std::vector<ULONGLONG> gathered;
  int launches = 0;
  int landed = 0;
};

constexpr int kFlightProjectiles = 6;
constexpr int kFlightSoldiers = 4;
constexpr int kFlightFrames = 120;

// Runs the scenario to kFlightFrames; saves at frame saveAt into save (when
// given), or starts from resume instead of frame 0.
SFlightRun RunFlightScenario(int saveAt, SFlightSave* save, const SFlightSave* resume) {
  EnsureShapeTable();
  SFlightRun run;
  CAttributeTestWorld w;
  FlightSyncSource source;
  // Arrows home on what they aim at and weave sideways; stones fly high
  // arcs with a wave on top and tumble.
  auto arrow = std::make_unique<WorldMoveShell>();
  arrow->cFlags = kWorldMoveHoming;
  arrow->fMoveTime = 20.0f;
  arrow->fParabolicY = 0.8f;
  arrow->fSinAbsX = 0.2f;
  arrow->fSinRepeatX = 1.5f;
  w.World().Type(TT_ARCHER).WorldMoveShell = std::move(arrow);
  auto stone = std::make_unique<WorldMoveShell>();
  stone->fMoveTime = 30.0f;
  stone->fParabolicY = 2.5f;
  stone->fSinAbsY = 0.3f;
  stone->fSinRepeatY = 2.0f;
  stone->fSpinX = 0.35f;
  stone->fSpinY = -0.6f;
  w.World().Type(TT_FLYER).WorldMoveShell = std::move(stone);
  SEntity* map = w.World().MapEntity();
  std::vector<SEntity*> projectiles;
  std::vector<SEntity*> soldiers;
  for (int i = 0; i < kFlightProjectiles; ++i) {
    const CellPos cell{static_cast<SHORT>(10 + 8 * i), static_cast<SHORT>(20 + (i * 5) % 12), 0};
    SEntity* e = w.World().Manager().CreateEntityAt(1, map, cell, i % 2 == 0 ? TT_ARCHER : TT_FLYER,
                                                    static_cast<BYTE>(i % kTestPlayerCount), nullptr, 0, nullptr,
                                                    0.0f);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return run;
    projectiles.push_back(e);
  }
  for (int i = 0; i < kFlightSoldiers; ++i) {
    const CellPos cell{static_cast<SHORT>(8 + 14 * i), 50, 0};
    SEntity* e = w.World().Manager().CreateEntityAt(1, map, cell, TT_SOLDIER, 2, nullptr, 0, nullptr, 0.0f);
    EXPECT_NE(e, nullptr);
    if (e == nullptr) return run;
    soldiers.push_back(e);
  }
  CWorldAttribute* grid = GetEntityWorld(map);
  int first = 0;
  if (resume != nullptr) {
    first = resume->frame;
    w.SetFrame(resume->serverFrame);
    // The stream walks the new game's table from the saved place.
    CSyncRand::st_Global.m_dwPointer = resume->randPointer;
    CSyncRand::st_Global.m_dwIncrement = resume->randIncrement;
    for (int i = 0; i < kFlightProjectiles; ++i) {
      SEntity* e = projectiles[static_cast<std::size_t>(i)];
      CAOnWorld::PlaceEntity(e, resume->positions[static_cast<std::size_t>(i)], false, grid);
      e->Dir = resume->headings[static_cast<std::size_t>(i)];
      e->HDir = resume->tilts[static_cast<std::size_t>(i)];
      e->dwFlags2 = resume->flags[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), resume->blocks), 0u);
  }
  for (int frame = first; frame < kFlightFrames; ++frame) {
    if (save != nullptr && frame == saveAt) {
      save->frame = frame;
      save->serverFrame = w.Server()->m_iServerFrame;
      for (SEntity* e : projectiles) save->flying += g_pCAWorldMove->IsFlying(e) ? 1 : 0;
      save->randPointer = CSyncRand::st_Global.m_dwPointer;
      save->randIncrement = CSyncRand::st_Global.m_dwIncrement;
      for (SEntity* e : projectiles) {
        save->positions.push_back(e->fpPos);
        save->headings.push_back(e->Dir);
        save->tilts.push_back(e->HDir);
        save->flags.push_back(e->dwFlags2);
      }
      save->blocks = CAttributeTestWorld::Save(w.Main());
    }
    // The soldiers walk east and back, as a function of the frame alone.
    for (int i = 0; i < kFlightSoldiers; ++i) {
      const float x = static_cast<float>(8 + 14 * i) + 0.25f * static_cast<float>(frame % 40);
      CAOnWorld::PlaceEntity(soldiers[static_cast<std::size_t>(i)], {x, 50.0f, 0.0f}, false, grid);
    }
    // Every ten frames each projectile at rest flies again: at a soldier
    // chosen by the stream with scatter 1, or at a point of the stream,
    // before frame 60 leg after leg.
    if (frame % 10 == 5) {
      for (SEntity* e : projectiles) {
        if (g_pCAWorldMove->IsFlying(e)) continue;
        const DWORD pick = CSyncRand::st_Global.Next();
        if (pick % 3 != 0) {
          Complexid target;
          target.AssignEntity(soldiers[pick % kFlightSoldiers]);
          g_pCAWorldMove->StartFlight(e, target, 1, 0, 1.0f);
        } else {
          const float x = static_cast<float>(8 + pick % 48);
          const float y = static_cast<float>(8 + pick / 48 % 48);
          g_pCAWorldMove->StartFlightToPoint(e, x, y, 0.0f, 1, frame < 60 ? kWorldMoveGoOn : 0);
        }
        ++run.launches;
      }
    }
    const int flyingBefore = [&] {
      int n = 0;
      for (SEntity* e : projectiles) n += g_pCAWorldMove->IsFlying(e) ? 1 : 0;
      return n;
    }();
    const DWORD gatherings = w.Server()->m_pGameServerCrc->GetGatherings();
    w.Server()->Think();
    if (w.Server()->m_pGameServerCrc->GetGatherings() != gatherings)
      run.gathered.push_back(w.Server()->m_pGameServerCrc->GetPair(GameServerCrc::kCrcAttributeContainer));
    SSum64 sum;
    int flying = 0;
    for (SEntity* e : projectiles) {
      const WorldMovePart* part = g_pCAWorldMove->GetWorldMovePart(e);
      for (float value : {e->fpCenterPos.x, e->fpCenterPos.y, e->fpCenterPos.z, e->Dir, e->HDir, part->Progress})
        sum.AddUInt32(FloatBits(value));
      const bool isFlying = g_pCAWorldMove->IsFlying(e);
      sum.AddUInt32(isFlying ? 1 : 0);
      flying += isFlying ? 1 : 0;
    }
    run.landed += flyingBefore - flying;
    run.frames.push_back(sum.Get());
  }
  return run;
}

TEST(DeterminismFlight, FlightsRunTheSameTwiceAndContinueFromASaveInMidFlight) {
  SFlightSave save;
  const SFlightRun firstRun = RunFlightScenario(40, &save, nullptr);
  const SFlightRun secondRun = RunFlightScenario(-1, nullptr, nullptr);
  ASSERT_EQ(firstRun.frames.size(), static_cast<std::size_t>(kFlightFrames));
  EXPECT_EQ(firstRun.frames, secondRun.frames);
  EXPECT_EQ(firstRun.launches, secondRun.launches);
  // The projectiles have Move data: their flights enter the check values.
  ASSERT_EQ(firstRun.gathered.size(), 4u);
  EXPECT_EQ(firstRun.gathered, secondRun.gathered);
  EXPECT_GT(firstRun.launches, kFlightProjectiles);
  EXPECT_GT(firstRun.landed, 0);
  // The save caught flights in progress.
  ASSERT_EQ(save.frame, 40);
  EXPECT_GT(save.flying, 0);
  const SFlightRun resumed = RunFlightScenario(-1, nullptr, &save);
  ASSERT_EQ(resumed.frames.size(), static_cast<std::size_t>(kFlightFrames - 40));
  // The next 60 frames, and the rest, as in the unsaved run.
  for (std::size_t i = 0; i < resumed.frames.size(); ++i) {
    SCOPED_TRACE(40 + i);
    EXPECT_EQ(resumed.frames[i], firstRun.frames[40 + i]);
  }
  // Pinned: a change of the flight formula, the aim or the draws moves it.
  EXPECT_EQ(firstRun.frames.back(), 57735410796ull);
  EXPECT_EQ(firstRun.launches, 14);
  EXPECT_EQ(firstRun.landed, 8);
  EXPECT_EQ(firstRun.gathered.back(), 45234518016ull);
  EXPECT_EQ(save.flying, kFlightProjectiles);
}

}  // namespace
