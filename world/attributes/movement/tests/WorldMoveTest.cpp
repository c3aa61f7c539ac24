#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/system/Measure.h"
#include "core/thinkers/Thinker.h"
#include "engine/world/DebugShapeRenderer.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/movement/WorldMove.h"
#include "world/attributes/movement/WorldMoveDebugPage.h"
#include "world/attributes/control/ShapePage.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/control/tests/ShapePageDoubles.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// Waits on a world-move part and keeps the codes it is released with.
class FlightWaiter : public CThinker {
 public:
  explicit FlightWaiter(ThinkerControl* control) : CThinker(control) {}
  void OnWaitEnd(CThinker*, DWORD_PTR argument) override { codes.push_back(static_cast<DWORD>(argument)); }
  std::vector<DWORD> codes;
};

// Counts the synchronised random numbers drawn while it is installed.
class FlightCountingRand : public ISyncRandSource {
 public:
  FlightCountingRand() : m_pSaved(g_pSyncRand) { g_pSyncRand = this; }
  ~FlightCountingRand() override { g_pSyncRand = m_pSaved; }
  DWORD Next() override {
    ++draws;
    return 700;
  }
  float GetScale() const override { return 1.0f / 1000.0f; }
  int draws = 0;

 private:
  ISyncRandSource* m_pSaved;
};

// Archers are the projectiles: a move time of 33.333332 gives speed factor
// 1, so a flight of length L takes L frames. The footprints come from the
// shape table, whichever test ran first.
class WorldMoveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureShapeTable(); }
  WorldMoveTest() {
    w.World().Type(TT_ARCHER).WorldMoveShell = std::make_unique<WorldMoveShell>();
    Shell().fMoveTime = kWorldMoveSpeedScale;
    grid = GetEntityWorld(w.World().MapEntity());
    w.SetFrame(static_cast<LONG>(frame));
  }
  WorldMoveShell& Shell() { return *w.World().Type(TT_ARCHER).WorldMoveShell; }
  // An entity on the test map's world grid whose centre stands at the point.
  SEntity* Make(WORD type, float x, float y, float z = 0.0f) {
    SEntity* e = w.Spawn(type, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2));
    CAOnWorld::CreateOnWorldData(e, grid);
    MoveCentre(e, x, y, z);
    return e;
  }
  void MoveCentre(SEntity* e, float x, float y, float z) {
    const COnWorldAttribute* data = GetOnWorld(e);
    const float dx = data != nullptr ? data->m_fCenterOffsetX : 0.0f;
    const float dy = data != nullptr ? data->m_fCenterOffsetY : 0.0f;
    CAOnWorld::PlaceEntity(e, {x - dx, y - dy, z}, false, grid);
  }
  // A standing obstacle in the cell of the point whose top is at the
  // height.
  SEntity* Wall(float x, float y, float top) {
    SEntity* e = w.Spawn(TT_TREE, static_cast<SHORT>(x / 2), static_cast<SHORT>(y / 2));
    CAOnWorld::CreateOnWorldData(e, grid);
    CAOnWorld::PlaceEntity(e, {x, y, 0.0f}, false, grid);
    e->fpCenterPos.z = top;
    return e;
  }
  WorldMovePart* Part(const SEntity* e) { return g_pCAWorldMove->GetWorldMovePart(e); }
  static Complexid Target(const SEntity* e) {
    Complexid id;
    id.AssignEntity(e);
    return id;
  }
  Complexid Point(float x, float y, float z) {
    MapPos pos;
    pos.eidMap = grid->GetMapEntityId();
    pos.fp = {x, y, z};
    Complexid id;
    id.AssignMapPos(pos);
    return id;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      w.SetFrame(static_cast<LONG>(++frame));
      g_pCAWorldMove->Run();
    }
  }
  FlightWaiter& WaitOn(SEntity* e) {
    waiters.push_back(std::make_unique<FlightWaiter>(g_pCAWorldMove));
    waiters.back()->WaitFor(Part(e));
    return *waiters.back();
  }

  CAttributeTestWorld w;
  CWorldAttribute* grid = nullptr;
  DWORD frame = 100;
  std::vector<std::unique_ptr<FlightWaiter>> waiters;
};

TEST_F(WorldMoveTest, OnlyTypesWithTheShellGetAPartAndTheEntryPointsAnswerNeutrallyWithout) {
  Shell().fMoveTime = 10.0f;
  Shell().fSinRepeatX = 3.0f;
  Shell().fSpinY = 0.5f;
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  SEntity* soldier = Make(TT_SOLDIER, 20, 10);
  WorldMovePart* part = Part(arrow);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Part(soldier), nullptr);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(part->SpeedFactor, 33.333332f / 10.0f);
  EXPECT_EQ(part->SinRepeatX, 3.0f);
  EXPECT_EQ(part->SpinY, 0.5f);
  EXPECT_EQ(g_pCAWorldMove->GetSpeedFactor(arrow), part->SpeedFactor);
  EXPECT_FALSE(g_pCAWorldMove->HasShellFlag3(arrow));
  Shell().cFlags = kWorldMoveFlag3;
  EXPECT_TRUE(g_pCAWorldMove->HasShellFlag3(arrow));
  EXPECT_EQ(Part(Make(TT_ARCHER, 12, 12))->Flags, kWorldMoveFlag3);
  Shell().cFlags = 0;
  EXPECT_STREQ(g_pCAWorldMove->GetStateName(0), "eThinkWorldMove");
  EXPECT_STREQ(g_pCAWorldMove->GetStateName(1), "eThinkBouncing");
  EXPECT_STREQ(g_pCAWorldMove->GetStateName(2), AttributeControl::kUnknownStateName);
  ASSERT_NE(g_pWorldMoveMeasureGroup, nullptr);
  EXPECT_STREQ(g_pWorldMoveMeasureGroup[CAWorldMove::kMeasureWorldMove]->GetName(), "ThinkWorldMove");
  EXPECT_STREQ(g_pWorldMoveMeasureGroup[CAWorldMove::kMeasureBouncing]->GetName(), "ThinkBouncing");

  // Without a part: false, 0 and nothing.
  EXPECT_FALSE(g_pCAWorldMove->StartFlight(soldier, Target(arrow), 0, 0, 0.0f));
  EXPECT_FALSE(g_pCAWorldMove->StartFlightToPoint(soldier, 1, 2, 3, 0, 0));
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(soldier));
  EXPECT_EQ(g_pCAWorldMove->GetSpeedFactor(soldier), 0.0f);
  EXPECT_FALSE(g_pCAWorldMove->HasShellFlag3(soldier));
  g_pCAWorldMove->StopFlight(soldier);
  EXPECT_EQ(soldier->dwFlags2 & kWorldMoveLaunchedFlag, 0u);

  // A flight marks the entity launched and wakes the part; a stop clears
  // the target and puts it to rest.
  ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, Target(soldier), 3, 0x10, 0.0f));
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_NE(arrow->dwFlags2 & kWorldMoveLaunchedFlag, 0u);
  EXPECT_EQ(part->GetWorldMoveTarget()->type, 3);
  EXPECT_EQ(part->GetWorldMoveTarget()->flags, 0x10u);
  EXPECT_EQ(g_pCAWorldMove->GetTargetEntity(arrow), soldier);
  EXPECT_EQ(soldier->AttachChain.GetCount(), 1);
  g_pCAWorldMove->StopFlight(arrow);
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_EQ(part->m_pTarget->target.kind, Complexid::KIND_NONE);
  EXPECT_EQ(soldier->AttachChain.GetCount(), 0);

  // The part goes with the entity; the dump names the controller only.
  std::string text;
  g_pCAWorldMove->DumpEntity(arrow, text);
  EXPECT_EQ(text, "\n WorldMove");
  w.World().Manager().ReleaseEntitySlot(arrow);
  EXPECT_EQ(arrow->apData[ED_WORLDMOVE], nullptr);
}

TEST_F(WorldMoveTest, AClearFlightIsTheSameAnswerFromBothEndsOverARidge) {
  // Two units on either side of a ridge; the later slot's type stands
  // higher by its height word, which the line takes from whichever end.
  SEntity* low = Make(TT_SOLDIER, 10, 20);
  SEntity* high = Make(TT_WORKER, 30, 20);
  const float workerHeight = 3.0f;
  std::memcpy(&w.World().Type(TT_WORKER).MoveShell->dwRunTime1, &workerHeight, sizeof workerHeight);
  ASSERT_LT(low->Id.wId, high->Id.wId);
  struct SCase {
    float ridgeTop;
    bool clear;
  };
  // The probe nearest the ridge (x 19, cell 9) flies at 2.5 + 9/20 x 3:
  // 3.85.
  const SCase cases[] = {{0.0f, true}, {3.8f, true}, {3.9f, false}, {20.0f, false}};
  SEntity* ridge = Wall(19, 20, 0.0f);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.ridgeTop);
    ridge->fpCenterPos.z = c.ridgeTop;
    EXPECT_EQ(g_pCAWorldMove->HasClearFlight(low, Target(high)), c.clear);
    EXPECT_EQ(g_pCAWorldMove->HasClearFlight(high, Target(low)), c.clear);
  }
  // Flying over everything.
  w.World().Type(TT_ARCHER).WorldMoveShell->cFlags = kWorldMoveOverEverything;
  SEntity* arrow = Make(TT_ARCHER, 10, 20);
  EXPECT_TRUE(g_pCAWorldMove->HasClearFlight(arrow, Target(high)));
  w.World().Type(TT_ARCHER).WorldMoveShell->cFlags = 0;
  EXPECT_FALSE(g_pCAWorldMove->HasClearFlight(arrow, Target(high)));
}

TEST_F(WorldMoveTest, TheClearFlightProbesEveryThreeUnitsShortOfTheLastThree) {
  // From (10, 40) east along y 40 at height 0: the probes fly at 2.5.
  SEntity* shooter = Make(TT_SOLDIER, 10, 40);
  struct SCase {
    const char* what;
    float distance;
    float wallX;
    bool clear;
  };
  const SCase cases[] = {
      // 5 away: one probe at 3 (x 13, cell 6), none at 6.
      {"probe at 3 hits", 5.0f, 13.0f, false},
      {"nothing probed at 6", 5.0f, 16.0f, true},
      // 7 away: probes at 3 and 6.
      {"second probe at 6", 7.0f, 16.0f, false},
      // 3 or nearer: no probe at all, even with a wall in the way.
      {"3 away", 3.0f, 12.0f, true},
      {"2 away", 2.0f, 11.0f, true},
      {"same place", 0.0f, 10.0f, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SEntity* wall = Wall(c.wallX, 40, 10.0f);
    EXPECT_EQ(g_pCAWorldMove->HasClearFlight(shooter, Point(10 + c.distance, 40, 0)), c.clear);
    w.World().Manager().ReleaseEntitySlot(wall);
  }
}

TEST_F(WorldMoveTest, TargetsOnAnotherWorldOrNowhereAreClear) {
  SEntity* shooter = Make(TT_SOLDIER, 10, 40);
  SEntity* wall = Wall(13, 40, 10.0f);
  ASSERT_FALSE(g_pCAWorldMove->HasClearFlight(shooter, Point(15, 40, 0)));
  // A second level of its own on another map entity.
  SEntity* levelEntity = w.Spawn(TT_GROUND, 1, 1);
  CWorldAttribute* level = AWorld::CreateWorld(levelEntity, 16, 16);
  ASSERT_NE(level, nullptr);
  MapPos there;
  there.eidMap = levelEntity->Id;
  there.fp = {15, 40, 0};
  Complexid onLevel;
  onLevel.AssignMapPos(there);
  EXPECT_TRUE(g_pCAWorldMove->HasClearFlight(shooter, onLevel));
  SEntity* elsewhere = Make(TT_SOLDIER, 15, 40);
  elsewhere->pWorldPlace = level;
  EXPECT_TRUE(g_pCAWorldMove->HasClearFlight(shooter, Target(elsewhere)));
  elsewhere->pWorldPlace = grid;
  EXPECT_FALSE(g_pCAWorldMove->HasClearFlight(shooter, Target(elsewhere)));
  EXPECT_TRUE(g_pCAWorldMove->HasClearFlight(shooter, Complexid()));
  AWorld::DeleteWorld(levelEntity);
  w.World().Manager().ReleaseEntitySlot(wall);
}

TEST_F(WorldMoveTest, AParabolicFlightPeaksAtATenthOfItsLengthAndLandsOnTheAimPoint) {
  Shell().fParabolicY = 1.0f;
  SEntity* arrow = Make(TT_ARCHER, 10, 10, 1.0f);
  FlightWaiter& waiter = WaitOn(arrow);
  ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, 30, 10, 1.0f, 0, 0));
  WorldMovePart* part = Part(arrow);
  EXPECT_EQ(part->ParabolicY, 2.0f);
  EXPECT_EQ(part->ProgressRate, 1.0f / 20.0f);
  float peak = 0.0f;
  for (int i = 1; i <= 20; ++i) {
    Frames(1);
    SCOPED_TRACE(i);
    const float rise = arrow->fpCenterPos.z - 1.0f;
    EXPECT_NEAR(rise, 2.0f - 8.0f * (i / 20.0f - 0.5f) * (i / 20.0f - 0.5f), 1e-5f);
    EXPECT_NEAR(arrow->fpCenterPos.x, 10.0f + static_cast<float>(i), 1e-5f);
    if (rise > peak) peak = rise;
    EXPECT_EQ(g_pCAWorldMove->IsFlying(arrow), i < 20);
  }
  EXPECT_EQ(peak, 2.0f);
  EXPECT_EQ(arrow->fpCenterPos.x, 30.0f);
  EXPECT_EQ(arrow->fpCenterPos.y, 10.0f);
  EXPECT_EQ(arrow->fpCenterPos.z, 1.0f);
  const Vec2 east{1.0f, 0.0f};
  EXPECT_EQ(arrow->Dir, Vec2Angle(&east));
  EXPECT_EQ(waiter.codes, std::vector<DWORD>{kWorldMoveFlightEnded});
  // Nothing moves once it landed.
  Frames(3);
  EXPECT_EQ(arrow->fpCenterPos.x, 30.0f);
}

TEST_F(WorldMoveTest, SineOffsetsMakeTheirNumberOfPeriods) {
  struct SCase {
    const char* what;
    float repeatY;
    float repeatX;
    int periods;
  };
  const SCase cases[] = {{"upward, two periods", 2.0f, 0.0f, 2},
                         {"sideways, two periods", 0.0f, 2.0f, 2},
                         {"upward, three periods", 3.0f, 0.0f, 3}};
  // Speed factor 0.5: 40 frames over 20 units.
  Shell().fMoveTime = 2.0f * kWorldMoveSpeedScale;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Shell().fSinAbsY = c.repeatY != 0.0f ? 1.0f : 0.0f;
    Shell().fSinRepeatY = c.repeatY;
    Shell().fSinAbsX = c.repeatX != 0.0f ? 1.0f : 0.0f;
    Shell().fSinRepeatX = c.repeatX;
    // Northward: the side vector points west.
    SEntity* arrow = Make(TT_ARCHER, 10, 10);
    ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, 10, 30, 0, 0, 0));
    WorldMovePart* part = Part(arrow);
    EXPECT_EQ(part->SinX + part->SinY, 2.0f);
    // Runs of frames above half the amplitude and below minus half.
    int crests = 0;
    int troughs = 0;
    int side = 0;
    float highest = 0.0f;
    for (DWORD f = 0; f <= 40; ++f) {
      const Vec3 pos = part->GetFlightPos(frame + f);
      const float offset = c.repeatY != 0.0f ? pos.z : 10.0f - pos.x;
      if (offset > 1.0f && side != 1) {
        ++crests;
        side = 1;
      } else if (offset < -1.0f && side != -1) {
        ++troughs;
        side = -1;
      }
      if (offset > highest) highest = offset;
    }
    EXPECT_EQ(crests, c.periods);
    EXPECT_EQ(troughs, c.periods);
    EXPECT_NEAR(highest, 2.0f, 1e-3f);
    EXPECT_EQ(part->Progress, 1.0f);
    // Both ends lie on the line.
    EXPECT_NEAR(part->GetFlightPos(frame).z + (10.0f - part->GetFlightPos(frame).x), 0.0f, 1e-6f);
    g_pCAWorldMove->StopFlight(arrow);
  }
}

TEST_F(WorldMoveTest, AFlightWhoseTargetDiesLandsOnTheLastAimPoint) {
  Shell().cFlags = kWorldMoveHoming;
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  SEntity* soldier = Make(TT_SOLDIER, 30, 10);
  const float half = w.World().Type(TT_SOLDIER).fEntityHeight * 0.5f;
  ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, Target(soldier), 0, 0, 0.0f));
  WorldMovePart* part = Part(arrow);
  // Aimed at half the soldier's height.
  EXPECT_EQ(part->FlightVector.z, half);
  Frames(5);
  // The soldier walks north: the flight follows it.
  MoveCentre(soldier, 30, 14, 0);
  Frames(1);
  EXPECT_EQ(part->FlightVector.y, 4.0f);
  const Vec3 lastAim{part->Start.x + part->FlightVector.x, part->Start.y + part->FlightVector.y,
                     part->Start.z + part->FlightVector.z};
  // It dies and is carried away; the flight keeps its last aim.
  g_pCADie->Kill(soldier, 0, 0, nullptr, 255);
  g_pCADie->Run();
  MoveCentre(soldier, 30, 30, 0);
  Frames(40);
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_NEAR(arrow->fpCenterPos.x, lastAim.x, 1e-4f);
  EXPECT_NEAR(arrow->fpCenterPos.y, lastAim.y, 1e-4f);
  EXPECT_NEAR(arrow->fpCenterPos.z, lastAim.z, 1e-4f);
}

TEST_F(WorldMoveTest, AimingAtAnEntityLiftsByHalfItsHeightUnlessOnTerrainOneOrAimedAtTheCentre) {
  struct SCase {
    const char* what;
    BYTE flags;
    BYTE terrain;
    float lift;
  };
  const SCase cases[] = {{"lifted", 0, 0, 1.0f}, {"aimed at the centre", kWorldMoveAimAtCentre, 0, 0.0f},
                         {"terrain 1", 0, 1, 0.0f}};
  w.World().Type(TT_SOLDIER).fEntityHeight = 2.0f;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Shell().cFlags = c.flags;
    w.World().Type(TT_SOLDIER).cTerrainIndex = c.terrain;
    SEntity* arrow = Make(TT_ARCHER, 10, 10);
    SEntity* soldier = Make(TT_SOLDIER, 20, 10, 3.0f);
    ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, Target(soldier), 0, 0, 0.0f));
    EXPECT_EQ(Part(arrow)->FlightVector.z, 3.0f + c.lift);
  }
}

TEST_F(WorldMoveTest, SpinKeepsTheHeadingsInTheirRanges) {
  struct SCase {
    float spinX;
    float spinY;
  };
  // Speed factor 1: 225 and -2.25 x 100 degrees a frame pass exactly -180
  // and 360; 7.3 turns more than once a frame.
  const SCase cases[] = {{2.25f, 2.25f}, {-2.25f, -2.25f}, {7.3f, -7.3f}, {0.0f, 1.8f}, {1.8f, 0.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.spinX);
    Shell().fSpinX = c.spinX;
    Shell().fSpinY = c.spinY;
    SEntity* arrow = Make(TT_ARCHER, 10, 10);
    arrow->Dir = 0.0f;
    arrow->HDir = 0.0f;
    ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, 70, 10, 0, 0, 0));
    bool sawBoundary = false;
    for (int i = 0; i < 59; ++i) {
      Frames(1);
      EXPECT_GT(arrow->Dir, -180.0f);
      EXPECT_LE(arrow->Dir, 180.0f);
      EXPECT_GE(arrow->HDir, 0.0f);
      EXPECT_LT(arrow->HDir, 360.0f);
      sawBoundary = sawBoundary || arrow->Dir == 180.0f || arrow->HDir == 0.0f;
    }
    if (c.spinX == 2.25f) {
      EXPECT_TRUE(sawBoundary);
    }
    // Without spin X the heading is left alone; without spin Y the tilt.
    if (c.spinX == 0.0f) {
      EXPECT_EQ(arrow->Dir, 0.0f);
    }
    if (c.spinY == 0.0f) {
      EXPECT_EQ(arrow->HDir, 0.0f);
    }
    g_pCAWorldMove->StopFlight(arrow);
  }
}

TEST_F(WorldMoveTest, ScatterZeroDrawsNothingAndAnyOtherDrawsThreeInOrder) {
  struct SCase {
    float scatter;
    int draws;
    Vec3 offset;
  };
  // Each draw is 0.7 of the way from -c to c; the height's range is empty.
  const SCase cases[] = {{0.0f, 0, {0, 0, 0}}, {1.0f, 3, {0.4f, 0.4f, 0.0f}}, {2.0f, 3, {0.8f, 0.8f, 0.0f}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.scatter);
    SEntity* arrow = Make(TT_ARCHER, 10, 10);
    FlightCountingRand counter;
    ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, Point(20, 20, 0), 0, 0, c.scatter));
    EXPECT_EQ(counter.draws, c.draws);
    const WorldMovePart* part = Part(arrow);
    EXPECT_NEAR(part->AimOffset.x, c.offset.x, 1e-6f);
    EXPECT_NEAR(part->AimOffset.y, c.offset.y, 1e-6f);
    EXPECT_EQ(part->AimOffset.z, 0.0f);
    EXPECT_NEAR(part->FlightVector.x, 10.0f + part->AimOffset.x, 1e-5f);
  }
}

TEST_F(WorldMoveTest, ReversedFlightsFlyBackAndFlightsThatGoOnStartANewLeg) {
  // Reversed: the entity stands at the target and flies home.
  Shell().cFlags = kWorldMoveReversed;
  SEntity* boomerang = Make(TT_ARCHER, 10, 10);
  ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(boomerang, 20, 10, 0, 0, 0));
  EXPECT_EQ(boomerang->fpCenterPos.x, 20.0f);
  Frames(10);
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(boomerang));
  EXPECT_EQ(boomerang->fpCenterPos.x, 10.0f);
  const Vec2 west{-1.0f, 0.0f};
  EXPECT_EQ(boomerang->Dir, Vec2Angle(&west));

  // Going on: after each 10-frame leg another starts where it arrived.
  Shell().cFlags = 0;
  SEntity* bolt = Make(TT_ARCHER, 10, 20);
  ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(bolt, 20, 20, 0, 0, kWorldMoveGoOn));
  Frames(10);
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(bolt));
  EXPECT_EQ(Part(bolt)->Start.x, 20.0f);
  EXPECT_EQ(Part(bolt)->StartFrame, frame);
  Frames(5);
  EXPECT_EQ(bolt->fpCenterPos.x, 25.0f);
}

TEST_F(WorldMoveTest, FlightsWithoutLengthOrSpeedEndOnTheNextFrame) {
  struct SCase {
    const char* what;
    float moveTime;
    float toX;
  };
  const SCase cases[] = {{"no length", 33.333332f, 10.0f}, {"no move time", 0.0f, 20.0f}, {"negative", -5.0f, 20.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Shell().fMoveTime = c.moveTime;
    Shell().fParabolicY = 1.0f;
    Shell().fSpinX = 1.0f;
    SEntity* arrow = Make(TT_ARCHER, 10, 10);
    ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, c.toX, 10, 0, 0, 0));
    Frames(1);
    EXPECT_FALSE(g_pCAWorldMove->IsFlying(arrow));
    EXPECT_EQ(arrow->fpCenterPos.x, c.toX);
    EXPECT_EQ(arrow->fpCenterPos.z, 0.0f);
    EXPECT_EQ(arrow->Dir, arrow->Dir);  // a number
  }
}

TEST_F(WorldMoveTest, AFlightEndingOnAnotherWorldTakesTheTargetsPosition) {
  SEntity* levelEntity = w.Spawn(TT_GROUND, 1, 1);
  CWorldAttribute* level = AWorld::CreateWorld(levelEntity, 16, 16);
  ASSERT_NE(level, nullptr);
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  MapPos there;
  there.eidMap = levelEntity->Id;
  there.fp = {6, 4, 0};
  there.CellFromFloatFloor();
  Complexid target;
  target.AssignMapPos(there);
  ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, target, 0, 0, 0.0f));
  Frames(30);
  EXPECT_FALSE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_TRUE(arrow->mpPos.Equals(there));
  w.World().Manager().ReleaseEntitySlot(arrow);
  AWorld::DeleteWorld(levelEntity);
}

void PutFlightFloat(std::vector<BYTE>& bytes, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(bytes, bits);
}

TEST_F(WorldMoveTest, TheFlightRecordHasItsByteLayout) {
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  SEntity* soldier = Make(TT_SOLDIER, 20, 10);
  WorldMovePart* part = Part(arrow);
  w.SetFrame(100);
  part->m_pTarget->SetTargetEntity(soldier, 2, kWorldMoveGoOn);
  part->SetActionState(WorldMovePart::eThinkWorldMove);
  part->StartFrame = 0x01020304;
  float next = 1.0f;
  for (float* value : {&part->SpeedFactor, &part->ProgressRate, &part->Start.x, &part->Start.y, &part->Start.z,
                       &part->FlightVector.x, &part->FlightVector.y, &part->FlightVector.z, &part->SideVector.x,
                       &part->SideVector.y, &part->SideVector.z, &part->ParabolicX, &part->ParabolicY, &part->SinX,
                       &part->SinY, &part->SinRepeatX, &part->SinRepeatY, &part->Progress, &part->SpinX,
                       &part->SpinY})
    *value = next++;
  part->Flags = 0x5A;
  part->AimOffset = {21.0f, 22.0f, 23.0f};

  std::vector<BYTE> expected;
  expected.push_back(0);                 // sleep frames
  expected.push_back(CThinker::ACTION);  // thinker state
  PutU32(expected, kWorldMoveGoOn);      // order flags
  expected.push_back(2);                 // order type
  PutU32(expected, part->m_pTarget->uniqueId);
  PutU32(expected, 100);                 // rise frame
  PutU32(expected, 0);                   // value
  PutU32(expected, 0);
  expected.push_back(Complexid::KIND_ENTITY);
  for (int i = 0; i < 28; ++i) expected.push_back(0);  // no map position
  expected.push_back(static_cast<BYTE>(soldier->Id.kind));
  expected.push_back(0);
  expected.push_back(static_cast<BYTE>(soldier->Id.wId));
  expected.push_back(static_cast<BYTE>(soldier->Id.wId >> 8));
  PutU32(expected, soldier->Id.uqId);
  PutU32(expected, 100);  // action-state frame
  expected.push_back(WorldMovePart::eThinkWorldMove);
  PutU32(expected, 0x01020304);  // start frame
  for (int i = 1; i <= 20; ++i) PutFlightFloat(expected, static_cast<float>(i));
  expected.push_back(0x5A);
  for (float v : {21.0f, 22.0f, 23.0f}) PutFlightFloat(expected, v);
  ASSERT_EQ(expected.size(), kWorldMovePartRecordSize);

  CWorldStream out(1);
  g_pCAWorldMove->SerializeEntityData(arrow, out);
  EXPECT_EQ(out.GetBuffer(), expected);

  // Read back into a stopped part (mode 0: into the existing objects).
  g_pCAWorldMove->StopFlight(arrow);
  part->StartFrame = 0;
  part->SpinY = 0.0f;
  part->Flags = 0;
  part->AimOffset = {};
  CWorldStream in(0, expected.data(), expected.size());
  g_pCAWorldMove->SerializeEntityData(arrow, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_EQ(part->StartFrame, 0x01020304u);
  EXPECT_EQ(part->SpinY, 20.0f);
  EXPECT_EQ(part->Flags, 0x5A);
  EXPECT_EQ(part->AimOffset.z, 23.0f);
  CWorldStream again(1);
  g_pCAWorldMove->SerializeEntityData(arrow, again);
  EXPECT_EQ(again.GetBuffer(), expected);
}

TEST_F(WorldMoveTest, TheFlightRecordRestoresAFlightInProgress) {
  Shell().fParabolicY = 1.0f;
  Shell().fSinAbsX = 0.5f;
  Shell().fSinRepeatX = 1.0f;
  Shell().cFlags = kWorldMoveHoming;
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  SEntity* soldier = Make(TT_SOLDIER, 24, 17);
  ASSERT_TRUE(g_pCAWorldMove->StartFlight(arrow, Target(soldier), 0, 0, 1.5f));
  Frames(3);
  WorldMovePart* part = Part(arrow);
  CWorldStream out(1);
  g_pCAWorldMove->SerializeEntityData(arrow, out);
  const std::vector<BYTE> saved = out.GetBuffer();
  ASSERT_EQ(saved.size(), kWorldMovePartRecordSize);

  // The unsaved flight's next positions, the soldier walking meanwhile.
  const Vec3 arrowAt = arrow->fpPos;
  const float dirAt = arrow->Dir;
  auto run = [&] {
    std::vector<Vec3> positions;
    for (int i = 0; i < 12; ++i) {
      MoveCentre(soldier, 24.0f, 17.0f + 0.25f * static_cast<float>(i), 0.0f);
      Frames(1);
      positions.push_back(arrow->fpCenterPos);
      positions.push_back({arrow->Dir, part->Progress, g_pCAWorldMove->IsFlying(arrow) ? 1.0f : 0.0f});
    }
    return positions;
  };
  const std::vector<Vec3> unsaved = run();
  // Back to the saved frame with the part spoiled, then the record read in.
  frame = 103;
  CAOnWorld::PlaceEntity(arrow, arrowAt, false, grid);
  arrow->Dir = dirAt;
  g_pCAWorldMove->StopFlight(arrow);
  part->ParabolicY = 7.0f;
  part->AimOffset = {};
  CWorldStream in(3, saved.data(), saved.size());
  g_pCAWorldMove->SerializeEntityData(arrow, in);
  EXPECT_TRUE(g_pCAWorldMove->IsFlying(arrow));
  EXPECT_EQ(g_pCAWorldMove->GetTargetEntity(arrow), soldier);
  EXPECT_EQ(soldier->AttachChain.GetCount(), 1);
  const std::vector<Vec3> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(loaded[i].Equals(unsaved[i]));
  }
  EXPECT_EQ(unsaved.back().z, 0.0f);  // the flight ended within the run
}

// Read from a game's save, a leg may not have started after the save's
// frame: at it the record is read, one after it is refused.
TEST_F(WorldMoveTest, ALegStartedAfterTheSaveIsRefused) {
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, 20, 10, 0, 0, 0));
  Frames(2);
  CWorldStream out(1);
  g_pCAWorldMove->SerializeEntityData(arrow, out);
  const std::vector<BYTE> full = out.GetBuffer();
  const DWORD now = XxxGetGameServerFrame();
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  for (const auto& [frame, code] : {std::pair{now, 0u}, std::pair{now + 1, XXX_E_BADFORMAT}}) {
    std::vector<BYTE> bytes = full;
    for (int i = 0; i < 4; ++i) bytes[65 + static_cast<std::size_t>(i)] = static_cast<BYTE>(frame >> (8 * i));
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD got = 0;
    try {
      g_pCAWorldMove->SerializeEntityData(arrow, in);
    } catch (CXxxException& e) {
      got = e.GetCode();
    }
    EXPECT_EQ(got, code) << frame - now;
  }
  g_pLoadRemap = before;
}

TEST_F(WorldMoveTest, EveryTruncatedFlightRecordFailsWithTheReadError) {
  SEntity* arrow = Make(TT_ARCHER, 10, 10);
  ASSERT_TRUE(g_pCAWorldMove->StartFlightToPoint(arrow, 20, 10, 0, 0, 0));
  Frames(2);
  CWorldStream out(1);
  g_pCAWorldMove->SerializeEntityData(arrow, out);
  const std::vector<BYTE> full = out.GetBuffer();
  ASSERT_EQ(full.size(), kWorldMovePartRecordSize);
  for (std::size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    CWorldStream in(3, full.data(), size);
    try {
      g_pCAWorldMove->SerializeEntityData(arrow, in);
      ADD_FAILURE() << "read a cut record";
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD);
    }
  }
  // Through the container, a cut block leaves every flight as it was.
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w.Main());
  // The blocks up to WorldMove's (the thirteenth), less its terminator.
  CWorldStream upToFlights(1);
  for (int i = 0; i <= 12; ++i) w.Main()->GetController(i)->SerializeBlock(upToFlights, false);
  const std::size_t flightEnd = upToFlights.GetBuffer().size() - 8;
  for (std::size_t cut : {flightEnd - 1, flightEnd - kWorldMovePartRecordSize + 10}) {
    const std::vector<BYTE> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(CAttributeTestWorld::Load(w.Main(), bytes), XXX_E_STREAMREAD);
    EXPECT_EQ(CAttributeTestWorld::Save(w.Main()), saved);
    EXPECT_TRUE(g_pCAWorldMove->IsFlying(arrow));
  }
}

// The boxes of the flight page's colour that the world view draws.
struct FlightBoxes : IDebugShapeTarget {
  void Mesh(int mesh, const D3DVECTOR& p, float, DWORD colour) override {
    if (mesh == 0 && colour == CWorldMoveDebugPage::kPathMarkerColour) at.push_back(p);
  }
  void Decal(int, float, float, float, float, DWORD, float) override {}
  void Circle(const D3DVECTOR&, float, DWORD) override {}
  void Model(LONG, const D3DVECTOR&, float, DWORD) override {}
  void Text(const D3DVECTOR&, const char*, DWORD) override {}
  void Line(const D3DVECTOR&, const D3DVECTOR&, DWORD) override {}
  std::vector<D3DVECTOR> at;
};

SEntity* g_pFlightPageProjectile = nullptr;
SEntity* FlightPageProjectile(const SEntity*) { return g_pFlightPageProjectile; }

TEST_F(WorldMoveTest, TheDebugPageDumpsTheProjectileAndMarksItsFlightToTheCursor) {
  ASSERT_EQ(CreateDebugCenter(), 0);
  {
    CAWorldMove* control = g_pCAWorldMove;
    CWorldMoveDebugPage page(control, nullptr);
    g_pDebugControl->SwitchOn();
    g_pDebugControl->SetCurrentPage(&page);
    page.GetInfo()->ToggleEnabled();
    page.GetDrawing(CWorldMoveDebugPage::kDrawingPath)->ToggleEnabled();
    ShapePageSourceDouble source;  // the selected entity's weapon fires the projectile
    SetShapePageSource(&source);
    SetWorldMoveProjectileSource(FlightPageProjectile);
    SEntity* archer = Make(TT_SOLDIER, 10, 10);
    SEntity* arrow = Make(TT_ARCHER, 40, 40);
    arrow->strName.AssignCStr("Arrow");
    source.selected = archer;
    // Without a projectile nothing happens.
    page.Update();
    EXPECT_EQ(page.GetInfo()->GetLineCount(), 0);
    g_pFlightPageProjectile = arrow;
    source.hasCursor = true;
    source.cursor.eidMap = grid->GetMapEntityId();
    source.cursor.fp = {14, 13, 0};
    page.Update();
    EXPECT_EQ(arrow->fpCenterPos.x, 10.0f);
    std::string text;
    page.GetInfo()->Output(text);
    EXPECT_NE(text.find("Entity name: Arrow, id: " + std::to_string(arrow->Id.wId)), std::string::npos);
    EXPECT_NE(text.find("\n Dump info: \n \n WorldMove"), std::string::npos);
    // 5 units at 1 a frame: the start and five frames, the last on the cursor.
    const std::vector<Vec3>& markers = page.GetPathMarkers();
    ASSERT_EQ(markers.size(), 6u);
    EXPECT_EQ(markers.front().x, 10.0f);
    EXPECT_EQ(markers.back().x, 14.0f);
    EXPECT_EQ(markers.back().y, 13.0f);
    EXPECT_FALSE(g_pCAWorldMove->IsFlying(arrow));
    EXPECT_EQ(Part(arrow)->m_pTarget->target.kind, Complexid::KIND_NONE);
    // The world view boxes every frame of the flight while "Path" is on
    // (cells: half the markers' half cells).
    FlightBoxes boxes;
    CDebugShapeRenderer drawer;
    drawer.SetTarget(&boxes);
    const SWorldView view{0.0f, 0.0f, 64.0f, 64.0f};
    drawer.Draw(view, nullptr);
    ASSERT_EQ(boxes.at.size(), markers.size());
    EXPECT_EQ(boxes.at.front().x, markers.front().x / 2.0f);
    EXPECT_EQ(boxes.at.back().z, -markers.back().y / 2.0f);
    page.GetDrawing(CWorldMoveDebugPage::kDrawingPath)->ToggleEnabled();
    boxes.at.clear();
    drawer.Draw(view, nullptr);
    EXPECT_TRUE(boxes.at.empty());
    g_pDebugControl->SetCurrentPage(nullptr);
    SetWorldMoveProjectileSource(nullptr);
    SetShapePageSource(nullptr);
    g_pFlightPageProjectile = nullptr;
  }
  ReleaseDebugCenter();
}

}  // namespace
