/*
 * Drives the rotate controller behind g_pCARotate with soldiers and towers spawned in a
 * CAttributeTestWorld, and checks turns, rolls, bends, tracking and the saved record. A test sets
 * an entity's Dir, gives an order through the controller and steps it with one Run per frame;
 * results are read from the entity, its RotatePart and the codes a waiter has collected. The
 * controller lives only as long as the world, so every call on it needs that world alive. Expected
 * angles and frame counts follow from the rates the fixture writes into the soldier shell, so a
 * change to those rates changes the numbers in the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/XxxException.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/movement/RotateController.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

namespace {

// Waits on a rotate part and keeps the codes it is released with.
class RotateWaiter : public CThinker {
 public:
  explicit RotateWaiter(ThinkerControl* control) : CThinker(control) {}
  // Appends instead of overwriting, so a test can compare the whole history and tell one release
  // from several.
  void OnWaitEnd(CThinker*, DWORD_PTR argument) override { codes.push_back(static_cast<DWORD>(argument)); }
  std::vector<DWORD> codes;
};

class RotateTest : public ::testing::Test {
 protected:
  // Soldiers turn 5 degrees a frame, bank 8 degrees at once and come back
  // at once; they bend 3 degrees at 1 a frame and return at 3 a frame.
  RotateTest() {
    MoveShell& shell = *w.World().Type(TT_SOLDIER).MoveShell;
    shell.fTurnRate = 5.0f;
    // The three numbers are the limit, the step towards it and the step back. A step of 100 is
    // more than the limit of 8, so a bank is complete within one frame; the bend below needs
    // three.
    shell.Phys.prSideRotate = {8.0f, 100.0f, 100.0f};
    shell.Phys.prFrontRotate = {3.0f, 1.0f, 3.0f};
  }
  SEntity* Unit(float x, float y, WORD type = TT_SOLDIER) {
    SEntity* e = w.Spawn(type, static_cast<SHORT>(x), static_cast<SHORT>(y));
    // Replaces the positions Spawn left, so that bearings follow from the arguments alone: from
    // (10, 10) to (20, 10) is due east, 90 degrees.
    e->fpCenterPos = {x, y, 0.0f};
    e->fpPos = e->fpCenterPos;
    return e;
  }
  RotateWaiter& WaitOn(SEntity* e) {
    // The vector holds pointers, so a reference handed out earlier stays good when a later call
    // makes the vector grow. Call this before giving the order to watch, because an order carried
    // out at once releases its waiters within the call.
    waiters.push_back(std::make_unique<RotateWaiter>(g_pCARotate));
    waiters.back()->WaitFor(g_pCARotate->GetRotatePart(e));
    return *waiters.back();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) g_pCARotate->Run();
  }

  CAttributeTestWorld w;
  // Declared after the world so that it is destroyed first: the waiters are thinkers made with
  // g_pCARotate, which goes away with the world.
  std::vector<std::unique_ptr<RotateWaiter>> waiters;
};

TEST_F(RotateTest, ControllerEntryPoints) {
  SEntity* unit = Unit(10, 10);
  RotatePart* part = g_pCARotate->GetRotatePart(unit);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(part->TurnSpeed, 5.0f);

  // The present heading: nothing at all.
  unit->Dir = 30.0f;
  // An unchanged id after the order shows that no new target was set, not merely that an equal one
  // was.
  const DWORD id = part->m_pTarget->uniqueId;
  g_pCARotate->SetDirection(unit, 30.0f, 0);
  EXPECT_EQ(part->m_pTarget->uniqueId, id);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(g_pCARotate->GetAngleLeft(unit), 0.0f);
  EXPECT_EQ(g_pCARotate->GetGoalDirection(unit), 30.0f);

  // A goal 190 degrees above the heading is 170 the other way.
  unit->Dir = -100.0f;
  g_pCARotate->SetDirection(unit, 90.0f, 0);
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  EXPECT_EQ(g_pCARotate->GetAngleLeft(unit), 170.0f);
  EXPECT_EQ(g_pCARotate->GetGoalDirection(unit), 90.0f);
  g_pCARotate->Stop(unit);

  // Angles to things: the entity itself is 0; east of a unit facing north
  // is 90, whichever side.
  Complexid self;
  self.AssignEntity(unit);
  unit->Dir = 0.0f;
  EXPECT_EQ(g_pCARotate->AngleTo(unit, self), 0.0f);
  SEntity* east = Unit(20, 10);
  SEntity* west = Unit(0, 10);
  Complexid other;
  other.AssignEntity(east);
  EXPECT_NEAR(g_pCARotate->AngleTo(unit, other), 90.0f, 0.05f);
  other.AssignEntity(west);
  EXPECT_NEAR(g_pCARotate->AngleTo(unit, other), 90.0f, 0.05f);
  g_pCARotate->RotateTo(unit, self, 0);
  EXPECT_EQ(part->GetRotateTarget()->target.kind, Complexid::KIND_NONE) << "no turn towards itself";

  // The dead turn only when forced.
  struct Case {
    DWORD flags;
    bool turns;
  };
  for (const Case c : {Case{0, false}, Case{kRotateAtOnce, false}, Case{kRotateForced, true}}) {
    SEntity* dead = Unit(4, 4);
    dead->Dir = 0.0f;
    // A non-zero DeadTime is what makes this soldier dead. Each case takes a fresh one, so no turn
    // carries over.
    dead->DeadTime = 100;
    g_pCARotate->RotateToEntity(dead, east, c.flags);
    EXPECT_EQ(g_pCARotate->GetRotatePart(dead)->GetState() == CThinker::ACTION, c.turns) << c.flags;
  }

  // An entity without the part answers neutrally.
  SEntity* tower = Unit(30, 30, TT_TOWER);
  ASSERT_EQ(g_pCARotate->GetRotatePart(tower), nullptr);
  tower->Dir = 12.0f;
  // Orders to an entity without the part are dropped: Dir stays at 12, and the goal reads as the
  // present heading, not as the 40 asked for.
  g_pCARotate->SetDirection(tower, 40.0f, 0);
  g_pCARotate->RotateToEntity(tower, unit, 0);
  g_pCARotate->StartBend(tower);
  EXPECT_EQ(tower->Dir, 12.0f);
  EXPECT_EQ(g_pCARotate->GetGoalDirection(tower), 12.0f);
  EXPECT_EQ(g_pCARotate->GetAngleLeft(tower), 0.0f);
  EXPECT_EQ(g_pCARotate->GetBend(tower), 0.0f);
  EXPECT_EQ(g_pCARotate->GetRoll(tower), 0.0f);
}

TEST_F(RotateTest, LargeTurnsBankToTheirSideAndLevelOutFiveFramesAfter) {
  struct Case {
    float from;
    float to;
    float roll;  // while turning
  };
  // A turn of 15 degrees stays level and one of 20 banks, with the roll's sign opposite to the
  // turn's. From 170 to -170 the difference is -340, which is +20 through the back, so the roll is
  // -8 as it is from 0 to 20.
  const Case cases[] = {
      {0.0f, 10.0f, 0.0f},   {0.0f, 15.0f, 0.0f},    {0.0f, -15.0f, 0.0f},
      {0.0f, 20.0f, -8.0f},  {0.0f, -20.0f, 8.0f},   {170.0f, -170.0f, -8.0f},
  };
  for (const Case& c : cases) {
    SEntity* unit = Unit(10, 10);
    unit->Dir = c.from;
    RotateWaiter& waiter = WaitOn(unit);
    g_pCARotate->SetDirection(unit, c.to, 0);
    int frames = 0;
    // Exact comparison works because whole degrees are covered in steps of 5: a 20 degree turn
    // lands in frame 4. The limit of 20 frames ends the loop if the goal is never met.
    while (unit->Dir != c.to && frames < 20) {
      Frames(1);
      ++frames;
      if (unit->Dir != c.to) {
        EXPECT_EQ(g_pCARotate->GetRoll(unit), c.roll) << c.to << " frame " << frames;
      }
    }
    ASSERT_EQ(unit->Dir, c.to);
    // The turn ended in the last frame: the roll holds 4 more frames and is
    // level in the fifth; only then does the turn report its end.
    for (int i = 1; i <= 4; ++i) {
      Frames(1);
      EXPECT_EQ(g_pCARotate->GetRoll(unit), c.roll) << c.to << " after " << i;
    }
    Frames(1);
    EXPECT_EQ(g_pCARotate->GetRoll(unit), 0.0f) << c.to;
    EXPECT_EQ(waiter.codes, std::vector<DWORD>{kRotateTurnEnded}) << c.to;
    EXPECT_EQ(g_pCARotate->GetRotatePart(unit)->GetState(), CThinker::IDLE) << c.to;
  }
}

TEST_F(RotateTest, HeadingsStayInRangeAndWrapThroughTheBack) {
  SEntity* unit = Unit(10, 10);
  g_pCARotate->GetRotatePart(unit)->TurnSpeed = 1.0f;
  unit->Dir = -179.0f;
  g_pCARotate->SetDirection(unit, 179.0f, 0);
  Frames(1);
  // The difference of 358 becomes -2 the short way. The first frame gives -180; the second would
  // give -181, which wraps to 179.
  EXPECT_EQ(unit->Dir, -180.0f);
  Frames(1);
  EXPECT_EQ(unit->Dir, 179.0f) << "two degrees through the back, not 358 through the front";
  // The first leg, 179 to -170, is 11 degrees and fits into 12 frames. The way to 175 is 15
  // degrees, so it is cut off at 178 and the next order arrives in the middle of a turn.
  for (int i = 0; i < 10; ++i) {
    g_pCARotate->SetDirection(unit, i % 2 == 0 ? -170.0f : 175.0f, 0);
    for (int f = 0; f < 12; ++f) {
      Frames(1);
      EXPECT_GE(unit->Dir, -180.0f);
      EXPECT_LE(unit->Dir, 180.0f);
      // A turn the long way would leave this band around the back and pass through 0.
      EXPECT_TRUE(unit->Dir <= -165.0f || unit->Dir >= 170.0f) << unit->Dir;
    }
  }
}

TEST_F(RotateTest, FacingAnEntityThatCannotMoveIsAFixedTurn) {
  SEntity* unit = Unit(10, 10);
  SEntity* tower = Unit(20, 10, TT_TOWER);
  unit->Dir = 0.0f;
  RotateWaiter& waiter = WaitOn(unit);
  // The bearing to a tower is worked out once and stored as a fixed angle, and the entity itself
  // is not kept as a target.
  g_pCARotate->RotateToEntity(unit, tower, 0);
  RotatePart* part = g_pCARotate->GetRotatePart(unit);
  EXPECT_EQ(part->Tracking, 0);
  EXPECT_EQ(part->GetRotateTarget()->type, RotateTarget::TYPE_FIXED);
  EXPECT_EQ(part->GetRotateTarget()->target.kind, Complexid::KIND_NONE);
  EXPECT_NEAR(part->GetRotateTarget()->fixedAngle, 90.0f, 0.05f);
  // Turning 90 degrees takes 18 frames and levelling out 5 more, so 30 are enough for the part to
  // reach IDLE.
  Frames(30);
  EXPECT_EQ(unit->Dir, part->GoalAngle);
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_EQ(waiter.codes, std::vector<DWORD>{kRotateTurnEnded});
}

TEST_F(RotateTest, FacingAMovingEntityGoesOnUntilStopped) {
  struct Case {
    DWORD flags;
    bool stopRotate;  // else the flag ends it
  };
  for (const Case c : {Case{0, true}, Case{kRotateStopWhenReached, false}}) {
    SEntity* unit = Unit(10, 10);
    SEntity* walker = Unit(20, 10);
    unit->Dir = 0.0f;
    RotateWaiter& waiter = WaitOn(unit);
    g_pCARotate->RotateToEntity(unit, walker, c.flags);
    RotatePart* part = g_pCARotate->GetRotatePart(unit);
    EXPECT_EQ(part->Tracking, 1);
    EXPECT_EQ(part->GetRotateTarget()->type, RotateTarget::TYPE_FACE);
    Frames(30);
    EXPECT_NEAR(unit->Dir, 90.0f, 0.05f);
    if (!c.stopRotate) {
      EXPECT_EQ(part->GetState(), CThinker::IDLE);
      EXPECT_EQ(waiter.codes, std::vector<DWORD>{kRotateTurnEnded});
      continue;
    }
    // On its goal but still tracking, the part sleeps between looks at the walker; its waiters get
    // kRotateTracking in place of the end code.
    EXPECT_EQ(part->GetState(), CThinker::SLEEP);
    ASSERT_FALSE(waiter.codes.empty());
    EXPECT_EQ(waiter.codes.back(), kRotateTracking);
    // The walker goes north of the unit; the next wake turns after it.
    walker->fpCenterPos = {10.0f, 20.0f, 0.0f};
    // These frames must cover the rest of the sleep as well as the 18 frames of turning back from
    // 90 to 0.
    Frames(30);
    EXPECT_NEAR(unit->Dir, 0.0f, 0.05f);
    EXPECT_EQ(waiter.codes.back(), kRotateTracking);
    for (DWORD code : waiter.codes) EXPECT_EQ(code, kRotateTracking);
    g_pCARotate->Stop(unit);
    Frames(11);
    EXPECT_EQ(part->GetState(), CThinker::IDLE);
    EXPECT_EQ(waiter.codes.back(), kRotateTurnEnded);
  }
}

TEST_F(RotateTest, AtOnceAndFacingAway) {
  SEntity* unit = Unit(10, 10);
  unit->Dir = 0.0f;
  RotateWaiter& waiter = WaitOn(unit);
  g_pCARotate->SetDirection(unit, 120.0f, kRotateAtOnce);
  EXPECT_EQ(unit->Dir, 120.0f);
  EXPECT_EQ(waiter.codes, std::vector<DWORD>{kRotateTurnEnded}) << "released within the call";
  EXPECT_EQ(g_pCARotate->GetRotatePart(unit)->GetState(), CThinker::IDLE);

  struct Case {
    float angle;
    float goal;
  };
  // Facing away adds 180 and wraps the sum into range: 30 gives 210, which is -150, and 180 gives
  // 360, which is 0. The starting heading of 90 is none of the goals, so an order that did nothing
  // would show.
  for (const Case c : {Case{30.0f, -150.0f}, Case{-30.0f, 150.0f}, Case{0.0f, 180.0f}, Case{180.0f, 0.0f}}) {
    unit->Dir = 90.0f;
    g_pCARotate->SetDirection(unit, c.angle, kRotateFaceAway | kRotateAtOnce);
    EXPECT_EQ(unit->Dir, c.goal) << c.angle;
  }
}

TEST_F(RotateTest, BendLeansAndReturnsAfterFiveFrames) {
  SEntity* unit = Unit(10, 10);
  g_pCARotate->EndBend(unit);
  EXPECT_EQ(g_pCARotate->GetRotatePart(unit)->GetState(), CThinker::IDLE) << "nothing to return from";
  g_pCARotate->StartBend(unit);
  // Leaning forward counts downwards, one degree a frame, and holds at the limit of 3.
  const float expected[] = {-1.0f, -2.0f, -3.0f, -3.0f};
  for (float e : expected) {
    Frames(1);
    EXPECT_EQ(g_pCARotate->GetBend(unit), e);
  }
  EXPECT_EQ(g_pCARotate->GetRotatePart(unit)->GetState(), CThinker::IDLE) << "settled: the part rests bent";
  g_pCARotate->EndBend(unit);
  g_pCARotate->EndBend(unit);  // the same return pending: nothing new
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    EXPECT_EQ(g_pCARotate->GetBend(unit), -3.0f);
  }
  // The fifth frame after the first EndBend returns the whole 3 degrees in one step; had the
  // second call started the countdown again, this could still be -3.
  Frames(1);
  EXPECT_EQ(g_pCARotate->GetBend(unit), 0.0f);
}

// The saved part of a soldier turning towards a walker, with a pending roll
// return.
std::vector<BYTE> RotateSaved(SEntity* unit) {
  CWorldStream out(1);
  g_pCARotate->SerializeEntityData(unit, out);
  return out.GetBuffer();
}

TEST_F(RotateTest, TheRecordRoundTripsAndATruncatedOneIsRefused) {
  SEntity* unit = Unit(10, 10);
  SEntity* walker = Unit(10, 30);
  unit->Dir = -60.0f;
  g_pCARotate->RotateToEntity(unit, walker, 0);
  g_pCARotate->StartBend(unit);
  Frames(2);
  RotatePart* part = g_pCARotate->GetRotatePart(unit);
  // Sets the roll return by hand, so that the record has a countdown and a pending step to look
  // for.
  part->Roll.SetGoal(0.0f, 2.5f, kRotateReturnDelay);
  part->Bend.padding[1] = 0x55;  // never saved
  const std::vector<BYTE> bytes = RotateSaved(unit);
  // Part record (2 + 58 + 4 + 4 + 1), bend, roll, active, tracking, goal,
  // turn speed, the part's place among the controller's thinkers.
  const std::size_t base = 2 + kAttributeTargetRecordSize + 4 + 4 + 1;
  ASSERT_EQ(bytes.size(), base + 2 * kSmoothedValueSize + 1 + 1 + 4 + 4 + 4);
  float current = 0.0f;
  // base is 69, an odd offset, so floats are copied out instead of being read through a cast
  // pointer.
  std::memcpy(&current, &bytes[base], 4);
  EXPECT_EQ(current, -2.0f) << "bend current";
  float step = 0.0f;
  std::memcpy(&step, &bytes[base + 8], 4);
  EXPECT_EQ(step, 1.0f) << "bend step";
  EXPECT_EQ(bytes[base + 12], 0) << "no bend countdown";
  EXPECT_EQ(bytes[base + 13], 0);
  EXPECT_EQ(bytes[base + 14], 0) << "padding is zero";
  EXPECT_EQ(bytes[base + 15], 0);
  const std::size_t roll = base + kSmoothedValueSize;
  EXPECT_EQ(bytes[roll + 12], kRotateReturnDelay);
  std::memcpy(&step, &bytes[roll + 20], 4);
  EXPECT_EQ(step, 2.5f) << "pending roll step";
  EXPECT_EQ(bytes[roll + kSmoothedValueSize], 1) << "active";
  EXPECT_EQ(bytes[roll + kSmoothedValueSize + 1], 1) << "tracking";
  float speed = 0.0f;
  std::memcpy(&speed, &bytes[bytes.size() - 8], 4);
  EXPECT_EQ(speed, 5.0f);
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 4, bytes.end()), (std::vector<BYTE>{0, 0, 0, 0}))
      << "the only turning part, first of the active chain";

  // Read into another soldier's part (in place) and saved again: the same
  // bytes but its place, second of the active chain after the first part.
  SEntity* copy = Unit(12, 12);
  copy->Dir = -60.0f;
  CWorldStream in(0, bytes.data(), bytes.size());
  g_pCARotate->SerializeEntityData(copy, in);
  EXPECT_EQ(in.GetRemaining(), 0u);
  std::vector<BYTE> again = bytes;
  // The place is stored low byte first, so changing the first of the last four bytes turns 0 into
  // 1.
  again[again.size() - 4] = 1;
  EXPECT_EQ(RotateSaved(copy), again);

  // Each cut of the record is refused with the stream's code.
  for (std::size_t cut : {std::size_t{0}, base, base + 13, bytes.size() - 1}) {
    CWorldStream shortStream(0, bytes.data(), cut);
    DWORD code = 0;
    try {
      g_pCARotate->SerializeEntityData(copy, shortStream);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, 0x80048005u) << cut;
  }
}

TEST_F(RotateTest, TurningPartsTurnInTheirSavedOrderAfterALoad) {
  std::vector<CAttributePart*> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(g_pCARotate->GetRotatePart(Unit(10.0f + 4.0f * i, 10)));
  ExpectPartsStepInTheirSavedOrderAfterALoad(w.Main(), *g_pCARotate, parts);
}

}  // namespace

TEST(RotateControllerLifetime, TheCurrentControllerGoingLeavesNoPointerToIt) {
  {
    CAttributeTestWorld world;
    ASSERT_NE(g_pCARotate, nullptr);
  }
  EXPECT_EQ(g_pCARotate, nullptr);
}
