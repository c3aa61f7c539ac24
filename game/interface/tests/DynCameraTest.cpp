/*
 * Drives a CDynCamera frame by frame and checks its angles, distance and target after each Update.
 * Requests such as RotateBy, ZoomBy and MoveRelative are stored as pending amounts, which Update
 * pays out over several frames. Timed moves take their progress from a game clock that the tests
 * set by hand, so no test waits for real time. Console commands act on the camera only between
 * binding and unbinding, and the lines they print are captured and compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/Console.h"
#include "game/interface/DynCamera.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "platform/win32/Win32Time.h"

namespace {

using gameui_test::GameUiFixture;

// The clock is passed as a plain function, which cannot hold state of its own, so the time lives
// in a global that the tests set.
DWORD g_dwGameNow = 0;
DWORD TestClock() { return g_dwGameNow; }
// Read only by the idle sway test, which installs its tick source itself. SetUp does not reset
// this value.
DWORD g_dwTicks = 0;
DWORD TestTicks() { return g_dwTicks; }

class DynCameraTest : public GameUiFixture {
 protected:
  // Puts the camera into the state that the tests count from: pitch 55, yaw 0, distance 26, the
  // normal limits and no pending motion.
  void SetUp() override {
    GameUiFixture::SetUp();
    CDynCamera::InitConsoleCommands();
    DynCameraSetGameClock(TestClock);
    g_dwGameNow = 0;
    camera.SetAngles(55.0f, 0.0f);
    camera.SetDistance(26.0f);
    // False selects the normal set. The tests below meet its bounds: pitch 33 to 70, yaw -30 to 30
    // and distance 22 to 28.
    DynCameraApplyLimitSet(&camera, false);
    // Comes last, so that nothing the setters above may have requested is still pending when a
    // test starts.
    camera.ResetMotion();
  }
  // Unbinds the commands while the camera still exists, and takes the test's clock and tick source
  // out again so that later tests do not run on them.
  void TearDown() override {
    camera.UnbindConsoleCommands();
    DynCameraSetGameClock(nullptr);
    XxxSetTickCountSource(nullptr);
    GameUiFixture::TearDown();
  }
  // Tester variables read as their defaults outside tester mode: the test
  // takes the gate off to set one.
  static void SetTester(const char* name, const char* value) {
    g_pConsole->RemoveVariableFlags(g_pConsole->FindVariable(name), CONSOLE_FLAG_TESTER);
    SetSilent(name, value);
  }
  // A typed line, as the user enters it.
  void Type(const char* line) {
    // Earlier output is dropped, so m_Output afterwards holds only what this one line printed.
    m_Output.lines.clear();
    g_pConsole->ExecuteScript(line, "", 0, true, false);
  }

  CDynCamera camera;
};

// Each frame pays out four fifths of what is pending, at most 20 degrees. From 50 that gives 20
// and 20, then 8 of the remaining 10, 1.6 of 2, 0.32 of 0.4 and 0.064 of 0.08. The last 0.016 is
// paid in full, so the motion really ends.
TEST_F(DynCameraTest, PendingYawIsPaidOutInShrinkingSteps) {
  // The request of 50 degrees would otherwise be cut at the yaw limit of 30.
  SetSilent("cam_LimitsEnable", "0");
  ASSERT_EQ(camera.RotateBy(0.0f, 50.0f), 1);
  const float expected[] = {20.0f, 20.0f, 8.0f, 1.6f, 0.32f, 0.064f, 0.016f, 0.0f, 0.0f};
  for (float step : expected) {
    const float before = camera.m_fYaw;
    camera.Update();
    EXPECT_NEAR(camera.m_fYaw - before, step, 1e-4f) << "after " << before;
  }
  // Compared exactly: a tiny remainder would keep the camera moving.
  EXPECT_EQ(camera.m_fPendingRotY, 0.0f);
  EXPECT_NEAR(camera.m_fYaw, 50.0f, 1e-4f);
}

TEST_F(DynCameraTest, WithoutDynamicCameraEverythingHappensInOneFrame) {
  SetSilent("cam_DynamicCamera", "0");
  SetSilent("cam_LimitsEnable", "0");
  camera.SetAngles(55.0f, 20.0f);
  camera.RotateBy(10.0f, 0.0f);
  camera.ZoomBy(3.0f);
  camera.MoveRelative(4.0f, 5.0f);
  camera.Update();
  EXPECT_FLOAT_EQ(camera.m_fPitch, 65.0f);
  EXPECT_FLOAT_EQ(camera.m_fYaw, 20.0f);
  EXPECT_FLOAT_EQ(camera.m_fDistance, 29.0f);
  // The yaw of 20 degrees turns the request before it is applied.
  const float a = -20.0f * 0.017453292f;
  // A request of 4 to the right and 5 forward becomes about 2.05 in x and 6.07 in z at a yaw of 20
  // degrees.
  EXPECT_NEAR(camera.m_vTarget.x, std::cos(a) * 4.0f + std::sin(a) * 5.0f, 1e-5f);
  EXPECT_NEAR(camera.m_vTarget.z, std::cos(a) * 5.0f - std::sin(a) * 4.0f, 1e-5f);
}

TEST_F(DynCameraTest, ZoomingInLowersDistanceAndPitchGoalsAndStopsAtTheMinimum) {
  SetTester("cam_RotateToCenter", "0");
  // The variable stays at 1, as with a key held down, so each further Update zooms again.
  SetSilent("ui_CameraZoomingIn", "1");
  camera.Update();
  // The current value plus the pending amount is the goal that the camera is heading for. One
  // frame lowers it from 26 to 25, and the pitch goal from 55 to 54.
  EXPECT_FLOAT_EQ(camera.m_fDistance + camera.m_fPendingDistance, 25.0f);
  EXPECT_FLOAT_EQ(camera.m_fPitch + camera.m_fPendingRotX, 54.0f);
  // Follows the lowest goal over all the frames, since a goal that dipped below 22 and came back
  // would not show in the final distance.
  float lowest = camera.m_fDistance;
  for (int frame = 0; frame < 60; ++frame) {
    camera.Update();
    lowest = std::fmin(lowest, camera.m_fDistance + camera.m_fPendingDistance);
  }
  EXPECT_FLOAT_EQ(lowest, 22.0f);
  EXPECT_NEAR(camera.m_fDistance, 22.0f, 1e-3f);
}

// A move tilts the view by 0.3 degrees per unit against its direction: 3 forward gives -0.9 in
// pitch and 2 to the right gives -0.6 in yaw.
TEST_F(DynCameraTest, PanningLeansAndSpringsBackToTheRestAngles) {
  ASSERT_EQ(camera.MoveRelative(2.0f, 3.0f), 1);
  EXPECT_FLOAT_EQ(camera.m_fPendingRotX, -0.9f);
  EXPECT_FLOAT_EQ(camera.m_fPendingRotY, -0.6f);
  camera.Update();
  EXPECT_LT(camera.m_fPitch, 55.0f);
  EXPECT_LT(camera.m_fYaw, 0.0f);
  for (int frame = 0; frame < 200; ++frame) camera.Update();
  // Exact comparison: the spring has to land on the rest angles and not just come close to them.
  EXPECT_EQ(camera.m_fPitch, 55.0f);
  EXPECT_EQ(camera.m_fYaw, 0.0f);
  EXPECT_NEAR(camera.m_vTarget.x, 2.0f, 1e-4f);
  EXPECT_NEAR(camera.m_vTarget.z, 3.0f, 1e-4f);
}

// The limits apply to the end point of the move, and each axis is cut on its own. From z 15 a step
// of 9 would reach 24, so 5 remain up to the edge at 20, while the x part stays whole.
TEST_F(DynCameraTest, MoveRelativeIsCutAtTheLimits) {
  struct SCase {
    float startX, startZ, right, forward;
    float pendingX, pendingZ;
  };
  // Limits x 10 to 20, z 10 to 20; yaw 0 (right is +x, forward +z).
  const SCase cases[] = {
      {15, 15, 3, -2, 3, -2},    // inside to inside: whole
      {15, 15, 10, 0, 5, 0},     // to the right edge
      {15, 15, -4, 9, -4, 5},    // over the top edge, x kept
      {15, 15, 5, -5, 5, -5},    // exactly onto the corner
      {25, 15, 1, 0, 0, 0},      // outside to outside: nothing
      {25, 15, -20, 0, 0, 0},    // outside to outside across: nothing either
      {25, 15, -8, 0, -8, 0},    // outside to inside: whole
  };
  for (const SCase& c : cases) {
    // A camera of its own for each case, so that neither pending motion nor limits carry over.
    CDynCamera probe;
    probe.m_vTargetMin = D3DXVECTOR3(10, 0, 10);
    probe.m_vTargetMax = D3DXVECTOR3(20, 0, 20);
    probe.m_vTarget = D3DXVECTOR3(c.startX, 0, c.startZ);
    probe.m_fYaw = 0.0f;
    // The call returns 1 even when the limits leave nothing of the move. Only a locked camera
    // returns 0.
    EXPECT_EQ(probe.MoveRelative(c.right, c.forward), 1);
    EXPECT_FLOAT_EQ(probe.m_fPendingX, c.pendingX) << c.startX << " " << c.right;
    EXPECT_FLOAT_EQ(probe.m_fPendingZ, c.pendingZ) << c.startZ << " " << c.forward;
    // A refused move does not lean either.
    if (c.pendingX == 0.0f && c.pendingZ == 0.0f) { EXPECT_EQ(probe.m_fPendingRotY, 0.0f); }
  }
}

// The move covers 20 in x and 40 in z within 1000 ms, and each Update requests the share for the
// time that has passed.
TEST_F(DynCameraTest, TimedMoveEndsExactlyAtItsTarget) {
  SetSilent("cam_LimitsEnable", "0");
  camera.SetGroundPosition(10.0f, 10.0f);
  g_dwGameNow = 5000;
  ASSERT_EQ(camera.MoveTo(30.0f, 50.0f, 1000), 1);
  EXPECT_TRUE(camera.IsTimedMoveRunning());
  g_dwGameNow = 5250;
  camera.Update();
  // A quarter of the way requested, paid out over the next frames.
  EXPECT_FLOAT_EQ(camera.m_fMoveLeftX, 15.0f);
  EXPECT_FLOAT_EQ(camera.m_fMoveLeftZ, 30.0f);
  EXPECT_EQ(camera.m_dwMoveTimeLeft, 750u);
  g_dwGameNow = 5750;
  camera.Update();
  EXPECT_TRUE(camera.IsTimedMoveRunning());
  // One millisecond past the end. The camera is set onto the target exactly, and what was still
  // pending is dropped so that it cannot carry the camera further.
  g_dwGameNow = 6001;
  camera.Update();
  EXPECT_FALSE(camera.IsTimedMoveRunning());
  EXPECT_EQ(camera.m_vTarget.x, 30.0f);
  EXPECT_EQ(camera.m_vTarget.z, 50.0f);
  EXPECT_EQ(camera.m_fPendingX, 0.0f);
}

// With no time given the camera is already at its target when MoveTo returns, before any Update.
TEST_F(DynCameraTest, TimedMoveWithNoTimeMovesAtOnce) {
  g_dwGameNow = 700;
  ASSERT_EQ(camera.MoveTo(12.0f, 34.0f, 0), 1);
  EXPECT_FALSE(camera.IsTimedMoveRunning());
  EXPECT_EQ(camera.m_vTarget.x, 12.0f);
  EXPECT_EQ(camera.m_vTarget.z, 34.0f);
  camera.Update();
  // Guards against dividing by a remaining time of zero, which would turn the target into NaN or
  // infinity.
  EXPECT_TRUE(std::isfinite(camera.m_vTarget.x));
  EXPECT_EQ(camera.m_vTarget.x, 12.0f);
}

TEST_F(DynCameraTest, TimedMoveWhoseTimeRanOutWithoutTheClockMovingEnds) {
  SetSilent("cam_LimitsEnable", "0");
  g_dwGameNow = 100;
  camera.MoveTo(8.0f, 4.0f, 200);
  g_dwGameNow = 300;  // exactly the whole time: the last step
  camera.Update();
  // No time is left, but the move is closed only by the next Update, which here sees no time pass
  // at all.
  EXPECT_EQ(camera.m_dwMoveTimeLeft, 0u);
  camera.Update();  // the clock stands still (a paused game)
  EXPECT_FALSE(camera.IsTimedMoveRunning());
  EXPECT_EQ(camera.m_vTarget.x, 8.0f);
  EXPECT_EQ(camera.m_vTarget.z, 4.0f);
}

// The return value runs the other way round from the setters: 0 means stopped and 1 means that the
// lock prevented it.
TEST_F(DynCameraTest, StopTimedMoveEndsTheMoveUnlessLocked) {
  g_dwGameNow = 10;
  camera.MoveTo(40.0f, 40.0f, 500);
  EXPECT_EQ(camera.StopTimedMove(), 0);
  EXPECT_FALSE(camera.IsTimedMoveRunning());
  camera.MoveTo(40.0f, 40.0f, 500);
  // Locked only after MoveTo, because a locked camera would refuse to start the move.
  camera.m_bLocked = 1;
  EXPECT_EQ(camera.StopTimedMove(), 1);
  EXPECT_TRUE(camera.IsTimedMoveRunning());
}

// A refusal has to be complete: the call returns 0, and neither the target nor a pending amount
// changes.
TEST_F(DynCameraTest, LockedCameraRefusesEverySetter) {
  camera.m_bLocked = 1;
  const D3DXVECTOR3 target = camera.m_vTarget;
  EXPECT_EQ(camera.RotateBy(5.0f, 5.0f), 0);
  EXPECT_EQ(camera.ZoomBy(1.0f), 0);
  EXPECT_EQ(camera.MoveRelative(1.0f, 1.0f), 0);
  EXPECT_EQ(camera.SetGroundPosition(3.0f, 4.0f), 0);
  EXPECT_EQ(camera.SetHeight(9.0f), 0);
  EXPECT_EQ(camera.MoveTo(3.0f, 4.0f, 100), 0);
  // A time of 0 is tried as well, because that move sets the target directly and does not start a
  // timed move.
  EXPECT_EQ(camera.MoveTo(3.0f, 4.0f, 0), 0);
  EXPECT_EQ(camera.FollowTerrain(), 0);
  EXPECT_TRUE(camera.m_vTarget == target);
  EXPECT_EQ(camera.m_fPendingRotX, 0.0f);
  EXPECT_EQ(camera.m_fPendingDistance, 0.0f);
  EXPECT_EQ(camera.m_fPendingX, 0.0f);
  EXPECT_FALSE(camera.IsTimedMoveRunning());
}

// The sway is computed from the tick count and not from the number of frames, so one fixed tick
// gives one known result. The products of sine and cosine keep it within 1.5 degrees either way.
TEST_F(DynCameraTest, IdleSwayFollowsTheTickCount) {
  SetSilent("cam_IdleMove", "1");
  g_dwTicks = 123456;
  XxxSetTickCountSource(TestTicks);
  camera.Update();
  const double t = 123456.0 * 0.00001;
  const double s = std::sin(59.69026 * t);
  EXPECT_NEAR(camera.m_fIdleRotX, 1.5 * s * std::sin(53.407078 * t), 1e-4);
  EXPECT_NEAR(camera.m_fIdleRotY, 1.5 * s * std::cos(15.707964 * t), 1e-4);
  // The sway tilts the view without changing the stored angles.
  const D3DXQUATERNION swayed = camera.GetOrientation();
  // Built from the stored angles alone. The view has to differ from it, which shows that the sway
  // is added only when the orientation is computed.
  const D3DXQUATERNION plain = W3OrbitOrientation(camera.m_fPitch, camera.m_fYaw);
  EXPECT_GT(std::fabs(swayed.x - plain.x) + std::fabs(swayed.y - plain.y), 1e-3f);
  camera.SetIdleMove(false);
  EXPECT_EQ(Value("cam_IdleMove"), "0");
}

// A pitch of 55 plus 40 would be 95 and is cut to 70, so only 15 stay pending. The yaw request of
// -50 is cut to -30.
TEST_F(DynCameraTest, RotationRequestsAreCutIntoTheLimits) {
  camera.RotateBy(40.0f, -50.0f);
  EXPECT_FLOAT_EQ(camera.m_fPitch + camera.m_fPendingRotX, 70.0f);
  EXPECT_FLOAT_EQ(camera.m_fYaw + camera.m_fPendingRotY, -30.0f);
  // Drops the first request; otherwise the amounts below would be the sum of both.
  camera.ResetMotion();
  // Free rotation lifts the cut even though cam_LimitsEnable is still on.
  SetTester("cam_FreeRotation", "1");
  camera.RotateBy(40.0f, -50.0f);
  EXPECT_FLOAT_EQ(camera.m_fPendingRotX, 40.0f);
  EXPECT_FLOAT_EQ(camera.m_fPendingRotY, -50.0f);
}

// The same line is typed before binding, while bound and after unbinding, and only the middle one
// may print or change the pitch.
TEST_F(DynCameraTest, CommandsAreDisabledUntilBoundAndAfterUnbinding) {
  Type("cam_SetAngle 45 30");
  EXPECT_FALSE(m_Output.Printed("RotX set from"));
  EXPECT_EQ(camera.m_fPitch, 55.0f);
  camera.BindConsoleCommands();
  Type("cam_SetAngle 45 30");
  EXPECT_TRUE(m_Output.Printed("RotX set from"));
  camera.UnbindConsoleCommands();
  Type("cam_SetAngle 50");
  EXPECT_FALSE(m_Output.Printed("RotX set from"));
  EXPECT_EQ(camera.m_fPitch, 45.0f);
  // An unbound handler reached without the checks acts on no camera.
  g_pConsole->Execute("cam_SetAngle 50");
  EXPECT_EQ(camera.m_fPitch, 45.0f);
}

// The second argument is the distance and not the yaw, which stays at 0.
TEST_F(DynCameraTest, SetAnglePrintsBothChangesAndTheDistanceIsClampedLater) {
  camera.BindConsoleCommands();
  // Leaves some motion pending, so that the check for the reset below has something to prove.
  camera.RotateBy(1.0f, 1.0f);
  Type("cam_SetAngle 45 30");
  ASSERT_EQ(m_Output.lines.size(), 2u);
  EXPECT_EQ(m_Output.lines[0], "cam_SetAngle: RotX set from [55.000000] to [45.000000]");
  EXPECT_EQ(m_Output.lines[1], "cam_SetAngle: Distance set from [26.000000] to [30.000000]");
  EXPECT_EQ(camera.m_fPitch, 45.0f);
  EXPECT_EQ(camera.m_fYaw, 0.0f);
  EXPECT_EQ(camera.m_fDistance, 30.0f);
  EXPECT_EQ(camera.m_fPendingRotX, 0.0f);  // motion reset
  // The field keeps the 30 that was typed, while the getter returns it cut to the limit of 28. The
  // line that cam_GetAngle prints shows the cut value too.
  EXPECT_EQ(camera.GetDistance(), 28.0f);
  Type("cam_GetAngle");
  ASSERT_EQ(m_Output.lines.size(), 1u);
  EXPECT_EQ(m_Output.lines[0], "cam_GetAngle: RotX=45.000000 RotY=0.000000 Dist=28.000000");
}

// Numbers that do not fit count as malformed: 3e9 is beyond a 32-bit integer and 1e40 beyond a
// float. The idle commands take exactly three numbers, so two and four are both refused.
TEST_F(DynCameraTest, MalformedCommandLinesPrintTheirMessageAndChangeNothing) {
  camera.BindConsoleCommands();
  struct SCase {
    const char* line;
    // Null means that the command has to stay silent. The messages of cam_HigherLimits begin with
    // cam_SetAngle, and the text is pinned that way.
    const char* message;
  };
  const SCase cases[] = {
      {"cam_SetAngle", "cam_SetAngle: Please specify RotX angle!"},
      {"cam_SetAngle abc", "cam_SetAngle: Please specify RotX angle!"},
      {"cam_HigherLimits", "cam_SetAngle: missing argument: 0/1"},
      {"cam_HigherLimits yes", "cam_SetAngle: missing argument: 0/1"},
      {"cam_SetPos 5", nullptr},
      {"cam_SetPos 5 x", nullptr},
      {"cam_SetPos 3e9 4", nullptr},
      {"cam_SetAngle 1e40", "cam_SetAngle: Please specify RotX angle!"},
      {"cam_SetIdleMoveMaxPos 1 2", nullptr},
      {"cam_SetIdleMoveMaxPos 1 2 3 4", nullptr},
      {"cam_SetIdleMoveMaxAngle 1 2", nullptr},
      {"cam_SetRotationXSensitivity 3", nullptr},
  };
  for (const SCase& c : cases) {
    Type(c.line);
    if (c.message != nullptr) {
      ASSERT_EQ(m_Output.lines.size(), 1u) << c.line;
      EXPECT_EQ(m_Output.lines[0], c.message);
    } else {
      EXPECT_TRUE(m_Output.lines.empty()) << c.line;
    }
    // The same four fields are checked after each line, so a command that changed a value of
    // another one would be noticed as well.
    EXPECT_EQ(camera.m_fPitch, 55.0f) << c.line;
    EXPECT_EQ(camera.m_fDistanceMax, 28.0f) << c.line;
    EXPECT_EQ(camera.m_vTarget.x, 0.0f) << c.line;
    EXPECT_EQ(camera.m_afIdleMaxPos[0], 0.0f) << c.line;
  }
}

// The command writes the limit fields at once, without an Update, and switching back restores the
// normal values.
TEST_F(DynCameraTest, HigherLimitsSwitchTheLimitSets) {
  camera.BindConsoleCommands();
  Type("cam_HigherLimits 1");
  EXPECT_TRUE(m_Output.Printed("cam_SetAngle: higher limits enabled."));
  EXPECT_EQ(camera.m_fPitchMin, 1.0f);
  EXPECT_EQ(camera.m_fPitchMax, 90.0f);
  EXPECT_EQ(camera.m_fYawMin, -40.0f);
  EXPECT_EQ(camera.m_fYawMax, 34.0f);
  EXPECT_EQ(camera.m_fDistanceMin, 12.0f);
  EXPECT_EQ(camera.m_fDistanceMax, 74.0f);
  Type("cam_HigherLimits 0");
  EXPECT_TRUE(m_Output.Printed("cam_SetAngle: higher limits disabled."));
  EXPECT_EQ(camera.m_fPitchMin, 33.0f);
  EXPECT_EQ(camera.m_fYawMax, 30.0f);
  EXPECT_EQ(camera.m_fDistanceMax, 28.0f);
  // A locked camera keeps its limits.
  camera.m_bLocked = 1;
  Type("cam_HigherLimits 1");
  EXPECT_EQ(camera.m_fDistanceMax, 28.0f);
}

TEST_F(DynCameraTest, PositionAndIdleCommands) {
  camera.BindConsoleCommands();
  camera.RotateBy(3.0f, 3.0f);
  Type("cam_SetPos 17.8 23");
  // The position is cut to whole numbers: 17.8 becomes 17 and not 18.
  EXPECT_EQ(camera.m_vTarget.x, 17.0f);
  EXPECT_EQ(camera.m_vTarget.z, 23.0f);
  // Setting a position also drops the rotation requested above.
  EXPECT_EQ(camera.m_fPendingRotX, 0.0f);
  Type("cam_SetIdleMoveMaxPos 1 2.5 3");
  EXPECT_EQ(camera.m_afIdleMaxPos[1], 2.5f);
  Type("cam_SetIdleMovePosSpeed 4 5 6");
  EXPECT_EQ(camera.m_afIdlePosSpeed[2], 6.0f);
}

TEST_F(DynCameraTest, VariablesAreRegisteredWithTheirDefaults) {
  EXPECT_EQ(Value("cam_LimitsEnable"), "1");
  EXPECT_EQ(Value("cam_RotateToCenter"), "1");
  EXPECT_EQ(Value("cam_FreeRotation"), "0");
  EXPECT_EQ(Value("cam_DynamicCamera"), "1");
  EXPECT_EQ(Value("cam_IdleMove"), "0");
  EXPECT_EQ(Value("cam_Distance"), "26.000000");
  // Both bits of the mask have to be set; other flags are ignored.
  EXPECT_EQ(g_pConsole->GetVariableFlags(g_pConsole->FindVariable("cam_RotateToCenter")) & 0x140u, 0x140u);
}

// The fields compared come from separate parts of the state: pending motion, idle settings, rest
// angles and distance. A copy that forgot one of these groups would fail.
TEST_F(DynCameraTest, CopyTakesTheWholeCamera) {
  camera.RotateBy(2.0f, 3.0f);
  camera.m_afIdleMaxPos[2] = 7.0f;
  camera.SetRestRotation(40.0f, 5.0f);
  const CDynCamera copy(camera);
  EXPECT_EQ(copy.m_fPendingRotY, camera.m_fPendingRotY);
  EXPECT_EQ(copy.m_afIdleMaxPos[2], 7.0f);
  EXPECT_EQ(copy.m_fRestRotX, 40.0f);
  EXPECT_EQ(copy.m_fDistance, 26.0f);
}

}  // namespace
